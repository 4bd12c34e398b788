#include "tester/explorer.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>
#include <set>
#include <sstream>

#include "console/terminal.h"
#include "console/worker_pool.h"
#include "test_support.h"
#include "tester/explore_run.h"
#include "tester/syntax_precheck.h"
#include "tester/test_run_start.h"
#include "tester/zyntest_flow.h"

namespace {

// A three-way draw, then a question.
const std::string branches =
    "@RANDOM@ 3\r\n@##1\r\none\r\n@GOTO@ @#ASK\r\n@##2\r\ntwo\r\n@GOTO@ @#ASK\r\n@##3\r\nthree\r\n"
    "@#ASK\r\n@YESNO@\r\n@##Y\r\n@GOLD@ +100\r\n@END@\r\n@##N\r\nno\r\n";

struct explored {
  explore_result result;
  std::map<std::uint32_t, std::uint64_t> runs;  // line: runs, from the lcov file
  std::string lcov;
};

struct explorer : testing::Test {
  std::string dir = make_temp_dir();

  explored explore(const std::string& script, std::uint32_t first, std::uint32_t last, unsigned workers = 1,
                   std::uint64_t max_steps = 1000000, std::uint64_t runs = 10000) {
    write_file(dir + "/s.zyn", script);
    explore_request request;
    request.script = dir + "/s.zyn";
    request.seed_given = true;
    request.first_seed = first;
    request.last_seed = last;
    request.workers = workers;
    request.max_steps = max_steps;
    request.runs = runs;
    request.lcov_file = dir + "/s.info";
    explored e;
    e.result = run_explorer(request);
    e.lcov = read_file(dir + "/s.info");
    std::istringstream lines(e.lcov);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("DA:", 0) != 0) continue;
      const std::size_t comma = line.find(',');
      e.runs[static_cast<std::uint32_t>(std::stoul(line.substr(3, comma - 3)))] = std::stoull(line.substr(comma + 1));
    }
    return e;
  }

  // The first seed in 1..200 whose test player is (or is not) female.
  std::uint32_t seed_of(bool female) {
    explore_job job;
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
      if ((explore_start(job, seed).player.sex == 5) == female) return seed;
    }
    return 0;
  }
};

// Every branch of the draw and of the question is played; the runs that
// reach the question in the same state are not followed twice; the counts of
// the tracefile are exact.
TEST_F(explorer, every_branch_of_a_draw_and_a_question_is_reached) {
  const explored e = explore(branches, 5, 5);
  EXPECT_EQ(e.result.exit_code, 0) << e.result.report << e.result.message;
  const std::map<std::uint32_t, std::uint64_t> expected = {
      {1, 4}, {2, 2}, {3, 2},  {4, 2},  {5, 1},  {6, 1},  {7, 1},  {8, 1},
      {9, 1}, {10, 4}, {11, 4}, {12, 3}, {13, 3}, {14, 3}, {15, 1}, {16, 1}};
  EXPECT_EQ(e.runs, expected);
  EXPECT_NE(e.lcov.find("SF:" + dir + "/s.zyn\n"), std::string::npos) << e.lcov;
  EXPECT_NE(e.lcov.find("\nLF:16\nLH:16\nend_of_record\n"), std::string::npos) << e.lcov;
  const std::string& report = e.result.report;
  EXPECT_NE(report.find("4 runs played, seed 5\n  Every path was played; 2 runs met a question"), std::string::npos)
      << report;
  EXPECT_NE(report.find("         3  ended by a command: normal Exit.\n         1  at the end of the file\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("  Gold in Hand: from 0 to +100\n    smallest: zyntest --seed=5 --replay=1,N "),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("    largest:  zyntest --seed=5 --replay=1,Y "), std::string::npos) << report;
  EXPECT_NE(report.find("  No problem found.\n"), std::string::npos) << report;
}

// A line behind a condition that one seed's player never meets is unreached
// for that seed, and reached over a range of seeds that has both players.
TEST_F(explorer, a_line_behind_a_condition_is_reached_over_seeds) {
  const std::uint32_t male = seed_of(false);
  const std::uint32_t female = seed_of(true);
  ASSERT_NE(male, 0u);
  ASSERT_NE(female, 0u);
  const std::string script = "@IF@ FEMALE @GOTO@ @#HER\r\n@END@\r\n@#HER\r\nFor her only.\r\n";
  const explored alone = explore(script, male, male);
  EXPECT_EQ(alone.runs, (std::map<std::uint32_t, std::uint64_t>{{1, 1}, {2, 1}, {3, 0}, {4, 0}}));
  EXPECT_NE(alone.result.report.find("    Not reached:\n      lines 3-4:\n        @#HER\n        For her only.\n"),
            std::string::npos)
      << alone.result.report;
  const std::uint32_t low = std::min(male, female);
  const std::uint32_t high = std::max(male, female);
  const explored both = explore(script, low, high);
  EXPECT_GT(both.runs.at(4), 0u);
  EXPECT_EQ(both.runs.at(1), high - low + 1);
  EXPECT_EQ(both.result.report.find("Not reached"), std::string::npos) << both.result.report;
}

// A loop that never waits for a key is stopped at the step bound and reported
// as a problem with the lines it kept repeating; its screen stretch is long.
TEST_F(explorer, a_loop_without_a_wait_is_reported_with_its_lines) {
  const explored e = explore("Start\r\n@#TOP\r\nagain\r\n@GOTO@ @#TOP\r\n", 1, 1, 1, 500);
  EXPECT_EQ(e.result.exit_code, 1);
  const std::string& report = e.result.report;
  const std::string file = dir + "/s.zyn";
  EXPECT_NE(report.find("  " + file + ":2: possible endless loop: 500 steps without a wait for a key (1 run)\n"
                        "    the lines it kept repeating:\n      " + file + ":2  @#TOP\n      " + file +
                        ":3  again\n      " + file + ":4  @GOTO@ @#TOP\n    zyntest --seed=1 "),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("         1  at the step bound (500 steps without a wait)\n"), std::string::npos) << report;
  // "Start", then one "again" in every four steps (the label, the text, the
  // jump, the line passed over by the search) up to step 500.
  EXPECT_NE(report.find("Longer than 23 lines (they scroll away unread):\n    126 lines from the start of " + file),
            std::string::npos)
      << report;
}

// Captures (one left open), chains (one to a missing script) and a label
// search that starts the script again; t.zyn is the chained script.
const std::string captures_and_chains =
    "@GOTO@ @#START\r\n@#BACK\r\n@RUNZYN@ t.zyn\r\nnot shown\r\n@#START\r\n@YESNO@\r\n@##Y\r\n@MAIL@\r\n"
    "Dear you\r\n@MAILEND@\r\n@GOTO@ @#BACK\r\n@##N\r\n@NEWS@\r\nnews\r\n@NEWSLINE@\r\n@RANDOM@ 2\r\n@##1\r\n"
    "@RUNZYN@ gone.zyn\r\n@##2\r\n@MAIL@\r\nleft open\r\n";
const std::string chained = "@YESNO@\r\n@##Y\r\n@MAIL@\r\nin the chain\r\n@MAILEND@\r\n@##N\r\nno\r\n";

// Draws and questions in a row: many paths per seed, of different lengths.
const std::string nested =
    "@RANDOMU1@ 3\r\n@YESNO@\r\n@##Y\r\n@GOLD@ +5\r\n@GOTO@ @#TWO\r\n@##N\r\n@GEMS@ +1\r\n@#TWO\r\n"
    "@RANDOM@ 2\r\n@##1\r\none\r\n@END@\r\n@##2\r\ntwo\r\n";

// The report and the tracefile are the same whatever the number of workers,
// with every path played and with a budget that binds; an exploration leaves
// no descriptor open and no child behind.
TEST_F(explorer, results_do_not_depend_on_the_number_of_workers) {
  const struct {
    const char* name;
    const std::string& script;
    std::uint32_t last_seed;
    std::uint64_t runs;
    const char* summary;  // in the one-worker report
    int exit_code;
  } rows[] = {
      {"every path", branches, 40, 10000, "160 runs played, seeds 1-40\n  Every path was played", 0},
      {"a budget", branches, 40, 70, "The budget of 70 runs was spent", 0},
      {"nested", nested, 30, 10000, "360 runs played, seeds 1-30\n  Every path was played", 0},
      {"nested, a budget", nested, 30, 100, "The budget of 100 runs was spent; 139 paths were left unplayed", 0},
      {"captures and chains", captures_and_chains, 30, 10000, "s.zyn:20: mail capture still open at the end of the run (60 runs)", 1},
  };
  write_file(dir + "/t.zyn", chained);
  for (const auto& row : rows) {
    const explored one = explore(row.script, 1, row.last_seed, 1, 1000000, row.runs);
    EXPECT_EQ(one.result.exit_code, row.exit_code) << row.name << one.result.message;
    EXPECT_NE(one.result.report.find(row.summary), std::string::npos) << row.name << one.result.report;
    for (unsigned workers : {2u, 3u, 7u}) {
      const std::set<int> descriptors = descriptors_open();
      const explored many = explore(row.script, 1, row.last_seed, workers, 1000000, row.runs);
      EXPECT_EQ(many.result.exit_code, one.result.exit_code) << row.name << ", workers " << workers;
      EXPECT_EQ(many.result.report, one.result.report) << row.name << ", workers " << workers;
      EXPECT_EQ(many.lcov, one.lcov) << row.name << ", workers " << workers;
      EXPECT_EQ(descriptors_open(), descriptors) << row.name << ", workers " << workers;
      EXPECT_TRUE(no_child_left()) << row.name << ", workers " << workers;
    }
  }
  EXPECT_EQ(explore(branches, 1, 40).runs.at(1), 160u);
}

// What an explored run shows is what the normal run replayed with its answers shows.
TEST_F(explorer, a_replayed_run_shows_the_explored_run_screens) {
  write_file(dir + "/s.zyn", branches);
  explore_job job;
  job.script_dir = dir + "/";
  job.file_name = "s.zyn";
  job.capture_file = dir + "/scratch.LOG";
  job.keep_screen = true;
  record_console();
  run_state checked;
  ASSERT_EQ(check_script_syntax(checked, dir + "/s.zyn"), 0);
  pause_before_run();
  job.colours = current_colours();
  const run_state start = explore_start(job, 9);
  explore_path path;
  path.seed = 9;
  path.shared = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"2", "Y"});
  path.shared_length = 1;
  path.last = "N";
  run_watch watch;
  explore_tally tally;
  const std::vector<decision_taken> taken = play_path(job, start, path, 0, watch, tally);
  const std::string explored_screen = console().recorded;
  ASSERT_EQ(replay_list(taken), "2,N");
  EXPECT_NE(explored_screen.find("two"), std::string::npos);
  EXPECT_NE(explored_screen.find("no"), std::string::npos);

  record_console();
  zyntest_request request;
  request.program_path = "zyntest";
  request.script = dir + "/s.zyn";
  request.seed = 9;
  request.replay = {"2", "N"};
  run_state run;
  const zyntest_result result = run_zyntest(run, request);
  EXPECT_EQ(result.exit_code, 0) << result.message;
  const std::string normal = recorded_output();
  EXPECT_NE(normal.find(explored_screen), std::string::npos) << explored_screen << "\n---\n" << normal;
}

// A chained script that is missing is a problem of the run that asked for it.
TEST_F(explorer, a_missing_chained_script_is_a_problem) {
  const explored e = explore("@YESNO@\r\n@##N\r\n@RUNZYN@ nothere.zyn\r\nafter\r\n", 2, 2);
  EXPECT_EQ(e.result.exit_code, 1);
  const std::string& report = e.result.report;
  EXPECT_NE(report.find(dir + "/s.zyn:3: chained script \"" + dir + "/NOTHERE.ZYN\" not found: it was dropped (1 run)\n"
                        "    zyntest --seed=2 --replay=N "),
            std::string::npos)
      << report;
  EXPECT_EQ(e.runs.at(4), 1u);  // the run goes on after the dropped chain (Y finds no label)
}

// The add-on's USER values and the script's variables are changes too.
TEST_F(explorer, user_values_and_script_variables_are_changes) {
  const explored e = explore("@YESNO@\r\n@##Y\r\n@USER1@ +2\r\n@VARIABLE2@ +9\r\n@END@\r\n@##N\r\n", 3, 3);
  const std::string& report = e.result.report;
  EXPECT_NE(report.find("  USER1: from 0 to +2\n    smallest: zyntest --seed=3 --replay=N "), std::string::npos) << report;
  EXPECT_NE(report.find("  VARIABLE2: from 0 to +9\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("VARIABLE1"), std::string::npos) << report;
}

// ZYNTEST_WORKERS sets the workers when it is a whole number from 1 to 1024.
TEST(explorer_workers, the_environment_sets_the_number) {
  const unsigned cores = usable_cores();
  const struct {
    const char* value;
    unsigned workers;
  } rows[] = {{"3", 3}, {"1024", 1024}, {"0", cores}, {"1025", cores}, {"2x", cores}, {"", cores}, {"-2", cores}};
  for (const auto& row : rows) {
    setenv("ZYNTEST_WORKERS", row.value, 1);
    EXPECT_EQ(default_workers(), row.workers) << row.value;
  }
  unsetenv("ZYNTEST_WORKERS");
  EXPECT_EQ(default_workers(), cores);
}

// A missing script and a refused one are told apart from a clean exploration.
TEST_F(explorer, missing_and_refused_scripts) {
  explore_request request;
  request.script = dir + "/none.zyn";
  const explore_result missing = run_explorer(request);
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.message, "zyntest: cannot open the script \"" + dir + "/none.zyn\"");
  const explored refused = explore("@IF@\r\n", 1, 1);
  EXPECT_EQ(refused.result.exit_code, 1);
  EXPECT_NE(refused.result.message.find("the pre-check found 1 error in the @IF@ lines"), std::string::npos) << refused.result.message;
  EXPECT_TRUE(refused.result.report.empty());
}

}  // namespace
