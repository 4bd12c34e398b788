#include "interpreter/run_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/file_snapshot.h"
#include "console/file_system.h"
#include "console/files.h"
#include "console/terminal.h"
#include "interpreter/text_substitution.h"
#include "test_support.h"
#include "interpreter/run_state.h"

namespace {

const std::string more = "{11}<{2}MoRE{11}>{2} \n";

struct run_loop : testing::Test {
  run_state state;
  std::string dir = make_temp_dir() + "/";

  // Sex 5 makes the FEMALE condition hold and MALE fail. The fixed flag keeps the clock and the
  // real time of day out of the random source.
  void SetUp() override {
    state = run_state{};
    state.player.sex = 5;
    state.player.gold = 100;
    state.program_number = 1;
    state.random.seed = 1;
    state.random.fixed = true;
  }

  // Runs the script of the given bytes (named a.zyn) and gives its output.
  std::string run(const std::string& bytes, const std::string& keys = "") {
    // The state is not renewed between two calls in one test: run_script resets the script
    // variables and counters, while the player's gold carries over.
    write_file(dir + "a.zyn", bytes);
    record_console(keys);
    run_script(state, script_request(dir, "a.zyn"));
    return recorded_output();
  }
};

}  // namespace

TEST_F(run_loop, empty_script_shows_one_blank_line_then_the_pause) {
  // The loop looks for the end of the file after a step, not before, so even an empty file takes
  // one step, which shows an empty text line.
  EXPECT_EQ(run(""), " \n" + more);
  EXPECT_EQ(state.programs_run, 1);
  EXPECT_EQ(state.end_reason, 0);
}

TEST_F(run_loop, text_lines_in_colour_and_commands_unseen) {
  EXPECT_EQ(run("`4red `2green\r\n@GOLD@ +5\r\n\r\nend!   \r\n"), "{4}red {2}green \n \nend! \n" + more);
  EXPECT_EQ(state.player.gold, 105);
  EXPECT_EQ(state.sentence_ended, 1);
}

TEST_F(run_loop, run_values_are_reset_at_the_start) {
  state.variables[2] = 9;
  state.variable_names[0] = "old";
  state.end_reason = 3;
  state.sentence_ended = 1;
  run("@#only a label");
  EXPECT_EQ(state.variables[2], 0);
  EXPECT_EQ(state.variable_names[0], "");
  EXPECT_EQ(state.end_reason, 0);
  EXPECT_EQ(state.sentence_ended, 0);
}

TEST_F(run_loop, long_lines_are_cut_to_255) {
  EXPECT_EQ(run(std::string(300, 'a') + "\r\nnext\r\n"), std::string(255, 'a') + " \nnext \n" + more);
}

// A holding condition leaves its rest as the current line, which the next step dispatches without
// reading. The third line thus takes three steps: two conditions, then the gold command that makes
// 100 into 101.
TEST_F(run_loop, condition_rest_runs_in_the_next_step) {
  EXPECT_EQ(run("@IF@ FEMALE Shown Text\r\n@IF@ MALE Hidden\r\n@IF@ FEMALE @IF@ GOLD>50 @GOLD@ +1\r\nx\r\n"),
            "Shown Text \nx \n" + more);
  EXPECT_EQ(state.player.gold, 101);
}

// The reader is already at its end when the condition's step is over, so the loop stops before the
// held rest gets a step.
TEST_F(run_loop, true_condition_on_the_last_line_does_not_run) {
  EXPECT_EQ(run("@IF@ FEMALE Shown"), more);
}

// VARIABLE1 is 1 on the first pass, so the search passes over End, restarts the file and finds the
// label. On the second pass it is 2, the condition fails and End is shown.
TEST_F(run_loop, jump_to_a_label_above_rewinds_once) {
  const char* script =
      "@#TOP\r\n"
      "Line\r\n"
      "@VARIABLE1@ +1\r\n"
      "@IF@ VARIABLE1<2 @GOTO@ @#top\r\n"
      "End\r\n";
  EXPECT_EQ(run(script), "Line \nLine \nEnd \n" + more);
}

// A search begun on the last line restarts the file within the same step, before the loop can stop
// at the end. VARIABLE1 reaches 3 on the third pass, where @END@ comes before the text.
TEST_F(run_loop, jump_from_the_last_line_restarts_the_file) {
  EXPECT_EQ(run("@#BACK\r\n@VARIABLE1@ +1\r\n@IF@ VARIABLE1>2 @END@\r\nshown\r\n@GOTO@ @#BACK"),
            "shown \nshown \n" + more);
}

TEST_F(run_loop, jump_passes_over_lines_and_label_case_is_free) {
  EXPECT_EQ(run("@goto@ @#here\r\nskipped\r\n@GOLD@ +50\r\n@#Here\r\nafter\r\n"), "after \n" + more);
  EXPECT_EQ(state.player.gold, 100);
}

TEST_F(run_loop, label_with_a_trailing_blank_is_not_found) {
  EXPECT_EQ(run("@GOTO@ @#A\r\n@#A \r\nnot shown\r\n"), more);
}

TEST_F(run_loop, jump_to_a_missing_label_ends_the_run) {
  EXPECT_EQ(run("first\r\n@GOTO@ @#NOWHERE\r\nsecond\r\n"), "first \n" + more);
  EXPECT_EQ(state.end_reason, 0);
}

TEST_F(run_loop, missing_label_passes_over_the_file_four_times) {
  // Four lines: the jump in line 2, then the rest (2 lines) and three restarts
  // of all four lines, one step each.
  write_file(dir + "a.zyn", "a\r\n@GOTO@ @#NOWHERE\r\nb\r\nc\r\n");
  record_console();
  run_loop_state loop{state};
  loop.directory = dir;
  loop.script_path = dir + "a.zyn";
  ASSERT_TRUE(open_text(loop.script_file, loop.script_path));
  int steps = 0;
  do {
    run_step(loop);
    ++steps;
  } while (!text_at_end(loop.script_file) && !loop.end_requested && steps < 100);
  close_text(loop.script_file);
  EXPECT_EQ(steps, 4 + 3 * 4);
  // A restart is allowed while the count is at most 2, so the third one leaves it at 3, and the
  // next end of the file stops the run with the search still open.
  EXPECT_EQ(loop.rewind_count, 3);
  EXPECT_TRUE(loop.searching);
}

TEST_F(run_loop, empty_jump_label_stops_at_an_empty_line) {
  EXPECT_EQ(run("@GOTO@\r\nskipped\r\n\r\nafter\r\n"), "after \n" + more);
}

TEST_F(run_loop, label_on_the_last_line_ends_the_run) {
  EXPECT_EQ(run("@GOTO@ @#END\r\nskipped\r\n@#END"), more);
}

// The step after the command reads one more line of the old file, switches, and only then runs
// that line, so it shows before the new script's first line.
TEST_F(run_loop, chain_switches_after_the_next_line) {
  write_file(dir + "next.zyn", "New line\r\n");
  EXPECT_EQ(run("@RUNZYN@ next.zyn\r\nOld line\r\nNot reached\r\n"), "Old line \nNew line \n" + more);
  EXPECT_EQ(state.programs_run, 2);
}

TEST_F(run_loop, chain_on_the_last_line_does_nothing) {
  write_file(dir + "next.zyn", "New line\r\n");
  EXPECT_EQ(run("Only\r\n@RUNZYN@ NEXT.ZYN"), "Only \n" + more);
  // The count goes up with the command, not with the switch: the run ends here before another step
  // could open the file.
  EXPECT_EQ(state.programs_run, 2);
}

TEST_F(run_loop, chain_to_a_missing_file_goes_on) {
  EXPECT_EQ(run("@RUNZYN@ nope.zyn\r\nStill here\r\nEnd\r\n"), "Still here \nEnd \n" + more);
  EXPECT_EQ(state.programs_run, 2);
}

// Variables are reset once per run, not when a chained script is opened. The chain is asked for at
// 1 and 2 but not at 3, so programs_run ends at 1 + 2.
TEST_F(run_loop, chain_to_itself_keeps_its_variables) {
  const char* script =
      "@VARIABLE1@ +1\r\n"
      "@IF@ VARIABLE1<3 @RUNZYN@ a.zyn\r\n"
      "Pass\r\n";
  EXPECT_EQ(run(script), "Pass \nPass \nPass \n" + more);
  EXPECT_EQ(state.programs_run, 3);
  EXPECT_EQ(state.variables[0], 3);
}

TEST_F(run_loop, end_takes_effect_after_its_step) {
  EXPECT_EQ(run("one\r\n@END@\r\ntwo\r\n"), "one \n" + more);
  EXPECT_EQ(state.end_reason, 0);
  EXPECT_EQ(run("@GETROOM@\r\nno\r\n"), more);
  EXPECT_EQ(state.end_reason, 1);
}

TEST_F(run_loop, yes_no_and_prompt_jumps) {
  const char* script =
      "@YESNO@\r\n"
      "@##Y\r\n"
      "yes\r\n"
      "@PROMPT@ AB\r\n"
      "@##a\r\n"
      "chose A\r\n"
      "@END@\r\n"
      "@##B\r\n"
      "chose B\r\n";
  // Enter takes the offered Y, and b the second choice. The search for @##B passes over @END@
  // without running it, so the run goes on.
  std::string out = run(script, "\rb");
  EXPECT_NE(out.find("  {2}[{13}Y{2}/{5}n{2}] {3}Y\nyes \n") , std::string::npos) << out;
  EXPECT_NE(out.find("] B\nchose B \n" + more), std::string::npos) << out;
  EXPECT_EQ(out.find("chose A"), std::string::npos);
}

TEST_F(run_loop, text_line_continues_after_the_continue_mark) {
  run_loop_state loop{state};
  record_console();
  // The temporary string dies with this statement, so the loop must keep its own copy for
  // write_text_line to read.
  hold_line(loop, continue_mark + "Hi");
  write_text_line(loop);
  hold_line(loop, "there.");
  write_text_line(loop);
  EXPECT_EQ(recorded_output(), "Hithere. \n");
  EXPECT_EQ(state.sentence_ended, 1);
  hold_line(loop, "");
  write_text_line(loop);
  EXPECT_EQ(state.sentence_ended, 0);
}

TEST_F(run_loop, any_bytes_run_to_the_end) {
  // Pseudo-random bytes, NULs and control bytes included, in long and short lines.
  std::string bytes;
  // A fixed start gives the same bytes every time, so a failure can be repeated.
  std::uint32_t s = 99;
  for (int i = 0; i < 200000; ++i) {
    s = s * 1103515245u + 12345u;
    bytes += static_cast<char>(s >> 24);
  }
  bytes += std::string(10000, 'x') + "\r\n" + std::string(3, '\0') + "\r\n";
  std::string out;
  ASSERT_NO_THROW(out = run(bytes));
  EXPECT_EQ(out.substr(out.size() - more.size()), more);
}

TEST_F(run_loop, a_hundred_thousand_lines) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += (i % 2 ? "@GOLD@ +1\r\n" : "@#L\r\n");
  EXPECT_EQ(run(bytes), more);
  EXPECT_EQ(state.player.gold, 100 + 50000);
}

TEST_F(run_loop, runs_that_end_in_a_runtime_error_leave_no_descriptor_open) {
  // Each kind of failure a run can end in, with both captures open where a
  // capture is involved.
  struct failure_case {
    const char* name;
    std::string script;
    std::string capture_file;
    bool script_missing;
  };
  const std::string capture_dir = dir + "capture-dir";
  ASSERT_TRUE(std::filesystem::create_directory(capture_dir));
  // A directory already fails when the capture is opened, while /dev/full opens and then refuses
  // the writes, so the second case fails with a capture under way.
  const failure_case cases[] = {
      {"capture path is a directory", "@MAIL@\r\nx\r\n", capture_dir, false},
      {"capture write fails", "@MAIL@\r\n@NEWS@\r\nx\r\ny\r\n", "/dev/full", false},
      {"script cannot be opened", "", "", true},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir + "f.zyn", c.script);
    run_request request = script_request(dir, c.script_missing ? "missing.zyn" : "f.zyn");
    request.capture_file = c.capture_file;
    const int before = open_descriptors();
    for (int i = 0; i < 50; ++i) {
      record_console();
      state = run_state{};
      EXPECT_THROW(run_script(state, request), program_end);
    }
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(open_output_count(), 0);
  }
}

// Each pass takes three steps and one restart, so a thousand steps need far more than three
// restarts: that limit must hold for each jump, not for the whole run.
TEST_F(run_loop, a_step_bound_stops_an_endless_run) {
  write_file(dir + "loop.zyn", "@#TOP\r\nagain\r\n@GOTO@ @#TOP\r\n");
  record_console();
  run_request request = script_request(dir, "loop.zyn");
  request.max_steps = 1000;
  const run_outcome outcome = run_script(state, request);
  EXPECT_TRUE(outcome.step_bound);
  EXPECT_EQ(outcome.steps, 1000u);
  request.max_steps = 0;
  write_file(dir + "short.zyn", "a\r\nb\r\n");
  request.full_name = "short.zyn";
  request.max_steps = 2;
  EXPECT_FALSE(run_script(state, request).step_bound);  // it ended on its own in the last step
}

TEST_F(run_loop, a_checker_ignore_comment_is_an_unseen_comment) {
  // zyntest --check reads "@;@ zyntest: ignore NAME" as an instruction; the run, as any comment.
  EXPECT_EQ(run("@;@ zyntest: ignore unknown-command\r\n@NOPE@\r\n"), "@NOPE@ \n" + more);
}

// A failed first read of the script ends the run with the same runtime error
// whether the file snapshot is on or not; the snapshot keeps nothing then,
// and the next run reads the script from the disk and keeps it.
TEST_F(run_loop, a_failed_first_read_of_the_script_is_reported_with_the_snapshot_too) {
  write_file(dir + "a.zyn", "one\r\ntwo\r\n");
  record_console();
  record_file_operations();
  run_script(state, script_request(dir, "a.zyn"));
  std::uint64_t first_read = 0;
  const std::vector<std::string>& journal = file_layer().journal;
  for (std::size_t k = 0; k < journal.size() && first_read == 0; ++k) {
    if (journal[k] == "read " + dir + "a.zyn") first_read = k + 1;
  }
  ASSERT_NE(first_read, 0u) << "the script was not read: " << testing::PrintToString(journal);
  std::string without;
  // The pass without the snapshot comes first, as its message is what the second is compared with.
  // Both use the position found above, so the script's first read must come equally late in
  // either.
  for (const bool on : {false, true}) {
    record_console();
    if (on) start_file_snapshot();
    fail_file_operation(first_read, EIO);
    try {
      run_script(state, script_request(dir, "a.zyn"));
      ADD_FAILURE() << "the failed read went unreported, snapshot " << on;
    } catch (const program_end& end) {
      if (!on) without = end.message;
      EXPECT_NE(end.message.find("cannot read"), std::string::npos) << end.message;
      EXPECT_EQ(end.message, without) << "snapshot " << on;
    }
  }
  EXPECT_EQ(snapshot_contents(dir + "a.zyn"), nullptr);
  record_console();
  run_script(state, script_request(dir, "a.zyn"));
  EXPECT_EQ(recorded_output(), "one \ntwo \n" + more);
  EXPECT_NE(snapshot_contents(dir + "a.zyn"), nullptr);
  stop_file_snapshot();
}

// A line that ends at, just before or just after the end of a read block: a
// holding condition's rest still runs whole in the next step, and a line read
// just before a chain still runs once the other script is open.
TEST_F(run_loop, lines_at_a_block_end_stay_whole) {
  constexpr std::size_t block = 64 * 1024;
  const std::string filler = "`1" + std::string(61, 'x') + "\r\n";  // 65 bytes
  // With the two-byte line end, a shift of 1 puts the block's end between its bytes; a negative
  // shift makes the following line cross it.
  for (const std::string end : {"\r\n", "\r", "\n"}) {
    for (int shift = -4; shift <= 4; ++shift) {
      // `shift` bytes off the end of the block that ends at `end_of_block`.
      const auto off = [shift](std::size_t end_of_block) {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(end_of_block) + shift);
      };
      const std::string condition = "@IF@ GOLD>0 `2the rest" + end;
      // The filler loop leaves over 8 bytes spare, more than the largest downward shift of 4, so
      // the unsigned length of the padding line cannot wrap below zero.
      std::string script;
      while (script.size() + filler.size() + condition.size() + end.size() + 8 < block) script += filler;
      // The condition line (with its line end) ends `shift` bytes off the block's end.
      script += std::string(off(block) - (script.size() + end.size() + condition.size()), 'p') + end + condition;
      ASSERT_EQ(script.size(), off(block));
      const std::string chain = "@RUNZYN@ B.ZYN" + end;
      // The chain's line ends as far off the next block's end; a long comment fills the gap.
      script += "@;@" + std::string(off(2 * block) - script.size() - 3 - end.size() - chain.size(), 'q') + end;
      script += chain;
      ASSERT_EQ(script.size(), off(2 * block));
      // The first of these lines may be a view into the old file's block, so hold_line must copy
      // it before the switch closes that file; the second must stay unread.
      script += "`3read before the chain" + end + "never" + end;
      write_file(dir + "B.ZYN", "`4other\r\n");
      const std::string out = run(script);
      const std::string label = "line end " + std::to_string(end.size()) + ", shift " + std::to_string(shift);
      EXPECT_NE(out.find("{2}the rest \n"), std::string::npos) << label;
      EXPECT_NE(out.find("{3}read before the chain \n{4}other \n"), std::string::npos) << label;
      EXPECT_EQ(out.find("never"), std::string::npos) << label;
    }
  }
}

// The bound on the steps since the last wait for a key stops a loop that
// never waits, not one that waits in each round; the bound on all steps
// stops that one too. Where it stopped is told.
TEST_F(run_loop, the_two_bounds_on_steps) {
  write_file(dir + "quiet.zyn", "@#TOP\r\nagain\r\n@GOTO@ @#TOP\r\n");
  write_file(dir + "pause.zyn", "@#TOP\r\n@MORE@\r\n@GOTO@ @#TOP\r\n");
  write_file(dir + "count.zyn", "@#TOP\r\n@MORE@\r\n@GOLD@ +1\r\n@IF@ GOLD<400 @GOTO@ @#TOP\r\nend\r\n");
  const struct {
    const char* script;
    std::uint64_t quiet;
    std::uint64_t total;
    bool stopped;
    bool quiet_bound;
    std::uint64_t steps;
  } rows[] = {
      {"quiet.zyn", 100, 0, true, true, 100},
      {"count.zyn", 100, 0, false, false, 0},
      {"pause.zyn", 100, 1000, true, false, 1000},
      {"quiet.zyn", 100, 1000, true, true, 100},
  };
  for (const auto& row : rows) {
    console_headless();
    run_request request = script_request(dir, row.script);
    request.max_quiet_steps = row.quiet;
    request.max_steps = row.total;
    run_state run;
    const run_outcome outcome = run_script(run, request);
    EXPECT_EQ(outcome.step_bound, row.stopped) << row.script;
    EXPECT_EQ(outcome.quiet_bound, row.quiet_bound) << row.script;
    if (!row.stopped) {
      EXPECT_EQ(run.player.gold, 400) << row.script;
      continue;
    }
    EXPECT_EQ(outcome.steps, row.steps) << row.script;
    EXPECT_EQ(outcome.last_file, dir + row.script);
    EXPECT_GE(outcome.last_line, 1u);
  }
}

// A bound that stops the run in the middle of a label search is no search
// that found nothing: no warning says so, and the run is stopped, not ended
// by the search.
TEST_F(run_loop, a_bound_inside_a_label_search_finds_no_missing_label) {
  write_file(dir + "loop.zyn", "@#TOP\r\nagain\r\n@GOTO@ @#TOP\r\nlast\r\n");
  for (std::uint64_t bound = 490; bound < 510; ++bound) {
    console_headless();
    run_request request = script_request(dir, "loop.zyn");
    request.max_quiet_steps = bound;
    run_state run;
    const run_outcome outcome = run_script(run, request);
    EXPECT_TRUE(outcome.step_bound) << bound;
    EXPECT_FALSE(outcome.label_missing) << bound;
    EXPECT_TRUE(run.warnings.empty()) << bound << ": " << run.warnings.front().text;
  }
}
