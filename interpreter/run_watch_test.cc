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

namespace {

// Each condition place is numbered once, the one in a condition's rest by
// its depth on the line; a run notes the first of each outcome with the
// values of the fields the condition read and the decisions taken before.
TEST_F(watched_run, conditions_are_noted_with_their_reads) {
  const std::string script =
      "@IF@ GOLD>10 @IF@ GEMS<BANK @GEMS@ +1\r\n@#TOP\r\n@YESNO@\r\n@##Y\r\n@GOLD@ -1\r\n@IFNOT@ GOLD<50 @GOTO@ @#TOP\r\nend\r\n";
  run_state state;
  state.player.gold = 52;
  state.player.gems = 3;
  state.player.bank = 9;
  run(script, state, {"Y", "Y", "Y"});
  ASSERT_EQ(watch.conditions.size(), 3u);
  const watched_condition& first = watch.conditions[0];
  const watched_condition& nested = watch.conditions[1];
  const watched_condition& loop = watch.conditions[2];
  EXPECT_EQ(first.line, 1u);
  EXPECT_EQ(first.depth, 0u);
  EXPECT_EQ(nested.line, 1u);
  EXPECT_EQ(nested.depth, 1u);
  EXPECT_EQ(nested.text, "GEMS<BANK @GEMS@ +1");
  EXPECT_EQ(nested.reads, (std::vector<field_id>{field_id::bank, field_id::gems}));
  EXPECT_EQ(loop.line, 6u);
  ASSERT_EQ(watch.conditions_seen.size(), 4u);
  const condition_seen& nested_seen = watch.conditions_seen[1];
  EXPECT_EQ(nested_seen.place, 1u);
  EXPECT_TRUE(nested_seen.held);
  EXPECT_EQ(nested_seen.values[0], 9);
  EXPECT_EQ(nested_seen.values[1], 3);
  // The loop goes round at 51 and 50 and ends at 49 (after three answers): one note for each outcome.
  EXPECT_FALSE(loop.sense);
  EXPECT_TRUE(watch.conditions_seen[2].held);
  EXPECT_EQ(watch.conditions_seen[2].values[0], 51);
  EXPECT_EQ(watch.conditions_seen[2].decisions, 1u);
  EXPECT_FALSE(watch.conditions_seen[3].held);
  EXPECT_EQ(watch.conditions_seen[3].values[0], 49);
  EXPECT_EQ(watch.conditions_seen[3].decisions, 3u);
}

// A text line that names the sex or the class is noted for the kind of
// player it was shown to, once a run; one that names neither is not.
TEST_F(watched_run, text_lines_for_a_kind_of_player) {
  EXPECT_EQ(text_varies("`s smiles at `<."), varies_by_sex);
  EXPECT_EQ(text_varies("A @*@class@*@ here"), varies_by_class);
  EXPECT_EQ(text_varies("`n and `w, `%colour"), 0);
  run_state state;
  state.player.sex = 5;
  state.player.skill_class = 3;
  run("`s waves.\r\n@SEX@\r\n`s waves.\r\nplain\r\n@*@CLASS@*@ and `o\r\n", state);
  ASSERT_EQ(watch.variants_seen.size(), 3u);
  EXPECT_EQ(watch.variants_seen[0].line, 1u);
  EXPECT_EQ(watch.variants_seen[0].shown, shown_female);
  EXPECT_EQ(watch.variants_seen[1].shown, shown_male);  // "@SEX@" made him male
  EXPECT_EQ(watch.variants_seen[2].varies, varies_by_sex | varies_by_class);
  EXPECT_EQ(watch.variants_seen[2].shown, shown_male | shown_class3);
}

// A change command that keeps only the low bits of its result is a wrap,
// noted once a field; the last change of each field is kept with its line.
TEST_F(watched_run, changes_and_wraps) {
  run_state state;
  run("@CHARM@ =32000\r\n@CHARM@ +1000\r\n@CHARM@ +1000\r\n@GOLD@ -5\r\n@SHOW@\r\n@CHARM@ =32000\r\n@CHARM@ +5\r\n", state);
  ASSERT_EQ(watch.wraps.size(), 1u);
  EXPECT_EQ(watch.wraps[0].field, field_id::charm);
  EXPECT_EQ(watch.wraps[0].line, 2u);
  EXPECT_EQ(watch.wraps[0].before, 32000);
  EXPECT_EQ(watch.wraps[0].result, 33000);
  EXPECT_EQ(watch.wraps[0].after, -32536);
  ASSERT_EQ(watch.changes.size(), 2u);
  EXPECT_EQ(watch.changes[0].field, field_id::charm);
  EXPECT_EQ(watch.changes[0].line, 7u);  // with the changes shown the maximum holds it: no wrap
  EXPECT_EQ(watch.changes[0].after, 32000);
  EXPECT_EQ(watch.changes[1].line, 4u);
}

// Text that a clear wipes before any wait for a key is noted, the line a
// wait writes itself aside; a clear right after a wait wipes nothing.
TEST_F(watched_run, text_a_clear_wipes) {
  const struct {
    const char* script;
    std::uint64_t wiped;  // 0: nothing noted
  } rows[] = {
      {"one\r\ntwo\r\n@CLEAR@\r\n", 2},
      {"one\r\n@MORE@\r\n@CLEAR@\r\n", 0},
      {"one\r\n@MORE@\r\ntwo\r\n@CLEAR@\r\n", 1},
      {"@CLEAR@\r\none\r\n@CLEAR@\r\n", 1},
      {"@YESNO@\r\n@##Y\r\n@CLEAR@\r\n", 0},
  };
  for (const auto& row : rows) {
    run_state state;
    run(row.script, state);
    if (row.wiped == 0) {
      EXPECT_TRUE(watch.wiped.empty()) << row.script;
    } else {
      ASSERT_EQ(watch.wiped.size(), 1u) << row.script;
      EXPECT_EQ(watch.wiped[0].lines, row.wiped) << row.script;
    }
  }
}

// The jumps of a loop's last round back to a question are its label
// searches since the question was last met, each once.
TEST_F(watched_run, the_jumps_of_the_last_round) {
  run_state state;
  try {
    run("@#Q\r\n@YESNO@\r\n@##Y\r\n@GOTO@ @#AGAIN\r\n@##N\r\n@#AGAIN\r\n@GOTO@ @#Q\r\n", state);
    ADD_FAILURE() << "the run went on";
  } catch (const program_end& end) {
    EXPECT_EQ(end.cause, revisit_cause);
  }
  const std::vector<script_place> jumps = jumps_of_last_round(watch);
  ASSERT_EQ(jumps.size(), 2u);
  EXPECT_EQ(jumps[0].line, 4u);
  EXPECT_EQ(jumps[1].line, 7u);
}

}  // namespace
