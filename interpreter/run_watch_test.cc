#include "interpreter/run_watch.h"

#include <gtest/gtest.h>

#include "console/terminal.h"
#include "interpreter/run_loop.h"
#include "interpreter/run_state.h"
#include "test_support.h"

namespace {

struct watched_run : testing::Test {
  std::string dir = make_temp_dir() + "/";
  run_watch watch;
  std::uint64_t max_quiet_steps = 0;

  run_outcome run(const std::string& bytes, run_state& state, std::vector<std::string> answers = {}) {
    write_file(dir + "w.zyn", bytes);
    console_headless();
    state.random.fixed = true;
    state.decisions.given = std::move(answers);
    state.decisions.after = after_given::first;
    state.decisions.watch_states = true;
    run_request request = script_request(dir, "w.zyn");
    request.watch = &watch;
    request.max_quiet_steps = max_quiet_steps;
    return run_script(state, request);
  }
};

// Each line that runs is counted once per run, over every run watched; a
// label line counts when a jump lands on it, lines passed over do not.
TEST_F(watched_run, lines_are_counted_once_per_run) {
  const std::string script = "@GOTO@ @#B\r\nskipped\r\n@#B\r\n@#A\r\n@GOTO@ @#C\r\n@#C\r\nend\r\n";
  for (int k = 0; k < 2; ++k) {
    run_state state;
    run(script, state);
  }
  ASSERT_EQ(watch.coverage.files, std::vector<std::string>{dir + "w.zyn"});
  EXPECT_EQ(watch.coverage.counts[0], (std::vector<std::uint64_t>{0, 2, 0, 2, 2, 2, 2, 2}));
  EXPECT_EQ(console().recorded, "");  // headless: nothing kept
}

// The bound on steps without a wait stops a loop that never waits and spares
// one that waits in each round; the lines it kept repeating are the loop's.
TEST_F(watched_run, a_loop_without_a_wait_meets_the_bound) {
  max_quiet_steps = 200;
  run_state endless;
  const run_outcome stopped = run("first\r\n@#TOP\r\nagain\r\n@GOTO@ @#TOP\r\n", endless);
  EXPECT_TRUE(stopped.step_bound);
  EXPECT_EQ(stopped.steps, 200u);
  const std::vector<script_place> lines = repeated_lines(watch);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].line, 2u);
  EXPECT_EQ(lines[2].line, 4u);

  run_state waiting;
  const run_outcome paused = run("@#TOP\r\n@MORE@\r\n@GOLD@ +1\r\n@IF@ GOLD<300 @GOTO@ @#TOP\r\ndone\r\n", waiting);
  EXPECT_FALSE(paused.step_bound);
  EXPECT_EQ(waiting.player.gold, 300);
}

// The stretches of lines between two waits: the longest, and those longer
// than the screen, with the places of the waits around them.
TEST_F(watched_run, stretches_between_waits) {
  watch.long_stretch = 3;
  std::string script = "a\r\nb\r\n@MORE@\r\n";
  for (int k = 0; k < 5; ++k) script += "line\r\n";
  script += "@MORE@\r\nlast\r\n";
  run_state state;
  run(script, state);
  // The line ending the first pause counts into the second stretch.
  EXPECT_EQ(watch.longest.lines, 6u);
  EXPECT_EQ(watch.longest.from.line, 3u);
  EXPECT_EQ(watch.longest.to.line, 9u);
  ASSERT_EQ(watch.long_stretches.size(), 1u);
  EXPECT_EQ(watch.long_stretches[0].lines, 6u);
}

// Past its given answers, a run that meets a question again in a state it
// was in, with the same answer, stops; one that is given another answer
// there goes on. A run past its bound of decisions stops too.
TEST_F(watched_run, a_question_met_again_in_the_same_state_stops_the_run) {
  const std::string menu = "@#TOP\r\n@PROMPT@ AQ\r\n@##A\r\n@GOTO@ @#TOP\r\n@##Q\r\n@END@\r\n";
  run_state looping;
  try {
    run(menu, looping);
    ADD_FAILURE() << "the run went on";
  } catch (const program_end& end) {
    EXPECT_EQ(end.cause, revisit_cause);
  }
  // The first round came in from the top, the second by the jump, which left
  // its rewind count behind: the third round is the second's again.
  EXPECT_EQ(replay_list(looping.decisions.taken), "A,A");

  run_state leaving;
  run(menu, leaving, {"A", "A", "Q"});
  EXPECT_EQ(replay_list(leaving.decisions.taken), "A,A,Q");
  const std::vector<decision_taken> left = decisions_of(leaving.decisions.taken);
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[1].state, left[2].state);

  run_state bounded;
  bounded.decisions.max_taken = 3;
  try {
    run("@#TOP\r\n@GOLD@ +1\r\n@YESNO@\r\n@##Y\r\n@GOTO@ @#TOP\r\n", bounded);
    ADD_FAILURE() << "the run went on";
  } catch (const program_end& end) {
    EXPECT_EQ(end.cause, decision_bound_cause);
  }
  const std::vector<decision_taken> bound = decisions_of(bounded.decisions.taken);
  EXPECT_EQ(bound.size(), 3u);
  EXPECT_NE(bound[0].state, bound[1].state);  // the gold differs
}

}  // namespace
