#include "tester/explorer.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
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
  EXPECT_NE(report.find("4 runs played, seed 5\n  Lines reached:      16 of 16\n  Condition outcomes: 0 of 0\n"
                        "  Problems found:     none\n  Every path was played.\n"
                        "  2 runs met a question in a state seen before: not followed on.\n\nProblems\n"),
            std::string::npos)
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

// A line behind a flag word that the seed's player lacks is reached by a run
// of the same seed with the flag set, which the report names; over a range
// of seeds that has both players no setting is needed.
TEST_F(explorer, a_line_behind_a_condition_is_reached_with_a_setting_or_over_seeds) {
  const std::uint32_t male = seed_of(false);
  const std::uint32_t female = seed_of(true);
  ASSERT_NE(male, 0u);
  ASSERT_NE(female, 0u);
  const std::string script = "@IF@ FEMALE @GOTO@ @#HER\r\n@END@\r\n@#HER\r\nFor her only.\r\n";
  const explored alone = explore(script, male, male);
  EXPECT_EQ(alone.runs, (std::map<std::uint32_t, std::uint64_t>{{1, 2}, {2, 1}, {3, 1}, {4, 1}}));
  const std::string file = dir + "/s.zyn";
  const std::string seed = std::to_string(male);
  EXPECT_NE(alone.result.report.find("\nReached with player settings\n  " + file +
                                     ":1: @IF@ FEMALE: its rest ran with --set FEMALE=true\n    zyntest --seed=" +
                                     seed + " --set FEMALE=true " + file + "\n"),
            std::string::npos)
      << alone.result.report;
  EXPECT_EQ(alone.result.report.find("Not reached"), std::string::npos) << alone.result.report;
  const std::uint32_t low = std::min(male, female);
  const std::uint32_t high = std::max(male, female);
  const explored both = explore(script, low, high);
  EXPECT_GT(both.runs.at(4), 0u);
  EXPECT_EQ(both.runs.at(1), high - low + 1);
  EXPECT_EQ(both.result.report.find("Not reached"), std::string::npos) << both.result.report;
  EXPECT_EQ(both.result.report.find("Reached with player settings"), std::string::npos) << both.result.report;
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
  EXPECT_NE(report.find("    zyntest --seed=1 --max-steps=500 " + file + "\n"), std::string::npos) << report;
  // What the stopped run wrote ("Start", then one "again" in every four
  // steps up to step 500) is no screen: the run never got to a wait.
  EXPECT_EQ(report.find("a screen of more than"), std::string::npos) << report;
  EXPECT_NE(report.find("  Problems found:     1\n"), std::string::npos) << report;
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

// Conditions that each need a setting of the player, a question, and lines
// that name the player's sex and class.
const std::string returning =
    "@;@@PROGRAM@ PORTALS\r\n@IF@ USER1>0 @GOTO@ @#BACK\r\n@USER1@ +1\r\n@IF@ GOLD<100 `2Poor.\r\n"
    "@IF@ FAIRY `2A fairy.\r\n@GOLD@ *2\r\n@IF@ GOLD=3000 `2Three thousand.\r\n@YESNO@\r\n@##Y\r\n"
    "`s says yes, @*@CLASS@*@.\r\n@END@\r\n@##N\r\n@IF@ GOLD<BANK+100 `2Less.\r\n@END@\r\n@#BACK\r\n"
    "@IF@ GOLD\\2>10000 `2Back and rich.\r\n@END@\r\n";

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
      {"every path", branches, 40, 10000, "160 runs played, seeds 1-40\n  Lines reached:      16 of 16\n", 0},
      {"a budget", branches, 40, 70, "The budget of 70 runs was spent before every path was played:\n", 0},
      {"nested", nested, 30, 10000, "360 runs played, seeds 1-30\n  Lines reached:      14 of 14\n", 0},
      {"nested, a budget", nested, 30, 100,
       "The budget of 100 runs was spent before every path was played:\n"
       "    139 branches were found and not played (more may lie beyond).\n",
       0},
      {"captures and chains", captures_and_chains, 30, 10000, "s.zyn:20: mail capture still open at the end of the run (60 runs)", 1},
      {"settings", returning, 4, 10000, "  Condition outcomes: 12 of 12\n  Problems found:     none\n  Every path", 0},
      {"settings, a budget", returning, 4, 12, "The budget of 12 runs was spent", 0},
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
  watch_findings findings;
  explore_tally tally;
  const std::vector<decision_taken> taken = play_path(job, start, path, 0, watch, findings, tally).decisions;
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

namespace {

// Each problem that only all the runs show, in a script that has it (exit 1)
// and in a near one that does not (exit 0, no problem).
TEST_F(explorer, problems_an_author_would_fix) {
  write_file(dir + "/t.zyn", "in t\r\n");
  std::string long_screen;
  for (int k = 0; k < 24; ++k) long_screen += "line\r\n";
  const struct {
    const char* name;
    std::string script;
    std::string problem;  // "" for none
    std::string detail;
  } rows[] = {
      {"gold below 0", "@GOLD@ =-5\r\n", ":1: GOLD ends below 0, which no real player has (1 run)",
       "    this change took it from "},
      {"gold at 0", "@GOLD@ =0\r\n", "", ""},
      {"a wrapped charm", "@CHARM@ =32000\r\n@CHARM@ +1000\r\n", ":2: CHARM wrapped at its width of 16 bits (1 run)",
       "    this change made 33,000 of 32,000, and the field keeps -32,536\n"},
      {"the maximum holds the charm", "@SHOW@\r\n@CHARM@ =32000\r\n@CHARM@ +1000\r\n", "", ""},
      {"hit points above the maximum", "@HITPOINTS@ =30000\r\n@HITMAX@ =100\r\n",
       ":1: HITPOINTS ends above HITMAX, which no real player has (1 run)", "    30,000 hit points of at most 100\n"},
      {"hit points at the maximum", "@HITPOINTS@ =100\r\n@HITMAX@ =100\r\n", "", ""},
      {"a question no answer leaves", "@#Q\r\n@YESNO@\r\n@##Y\r\n@GOTO@ @#Q\r\n@##N\r\n@GOTO@ @#Q\r\n",
       ":2: no answer leaves this question: every one leads back to it (3 runs)",
       "    the jumps that lead back:\n      " + dir + "/s.zyn:4  @GOTO@ @#Q\n"},
      {"a question one answer leaves", "@#Q\r\n@YESNO@\r\n@##Y\r\n@GOTO@ @#Q\r\n@##N\r\n@END@\r\n", "", ""},
      {"a chain that never runs", "text\r\n@RUNZYN@ t.zyn\r\n",
       ":2: the chain to " + dir + "/T.ZYN never runs: the run ends before the switch on every path (1 run)", ""},
      {"a chain that runs", "@RUNZYN@ t.zyn\r\nafter\r\n", "", ""},
      {"a screen of 24 lines", long_screen,
       ":1: a screen of more than 23 lines before the wait at " + dir + "/s.zyn:24: its first lines scroll away "
       "unread (1 run)",
       "    24 lines from the start of the run\n"},
      {"a screen of 23 lines", long_screen.substr(6), "", ""},
      {"text a clear wipes", "text\r\n@CLEAR@\r\nmore\r\n",
       ":2: @CLEAR@ wipes text that no wait for a key showed: the player never sees it (1 run)",
       "    1 line written since the start\n"},
      {"text a pause shows first", "text\r\n@MORE@\r\n@CLEAR@\r\nmore\r\n", "", ""},
  };
  for (const auto& row : rows) {
    const explored e = explore(row.script, 2, 2);
    const std::string& report = e.result.report;
    if (row.problem.empty()) {
      EXPECT_EQ(e.result.exit_code, 0) << row.name << "\n" << report;
      EXPECT_NE(report.find("  Problems found:     none\n"), std::string::npos) << row.name << "\n" << report;
      continue;
    }
    EXPECT_EQ(e.result.exit_code, 1) << row.name << "\n" << report;
    EXPECT_NE(report.find("\nProblems\n  " + dir + "/s.zyn" + row.problem + "\n" + row.detail), std::string::npos)
        << row.name << "\n" << report;
  }
}

// A stretch of lines that a loop writes again and again counts its run once;
// so does a problem that a run meets more than once.
TEST_F(explorer, counts_of_runs_are_counts_of_runs) {
  std::string script = "@#TOP\r\n";
  for (int k = 0; k < 30; ++k) script += "line\r\n";
  script += "@MORE@\r\n@VARIABLE1@ +1\r\n@IF@ VARIABLE1<5 @GOTO@ @#TOP\r\n@RANDOM@ 2\r\n@##1\r\nend\r\n";
  const explored e = explore(script, 3, 3);
  const std::string& report = e.result.report;
  EXPECT_NE(report.find("2 runs played"), std::string::npos) << report;
  EXPECT_NE(report.find(":32: a screen of more than 23 lines before the wait at " + dir + "/s.zyn:32: its first lines "
                        "scroll away unread (2 runs)"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(":1: a screen of more than 23 lines before the wait at " + dir + "/s.zyn:32: its first lines "
                        "scroll away unread (2 runs)"),
            std::string::npos)
      << report;
}

// Every condition outcome that can be taken is, and the report says so; one
// that never can is named with its reason, and one no setting gave with what
// was tried; the wording counts one as one.
TEST_F(explorer, outcomes_not_taken_and_why) {
  const explored clean = explore("@IF@ USER2>3 `2Back.\r\n@IFNOT@ CLEANMODE `2Always.\r\nend\r\n", 1, 1);
  EXPECT_EQ(clean.result.exit_code, 0);
  const std::string file = dir + "/s.zyn";
  EXPECT_NE(clean.result.report.find("  Condition outcomes: 3 of 4\n  Problems found:     none\n  Every path was played.\n"),
            std::string::npos)
      << clean.result.report;
  EXPECT_NE(clean.result.report.find("\nNot reached\n  " + file +
                                     ":2: @IFNOT@ CLEANMODE: its rest always ran: always true (CLEANMODE: the test "
                                     "player has no clean mode)\n"),
            std::string::npos)
      << clean.result.report;
  EXPECT_NE(clean.result.report.find("\nReached with player settings\n  " + file +
                                     ":1: @IF@ USER2>3: its rest ran with --set USER2=4\n    zyntest --seed=1 --set "
                                     "USER2=4 " + file + "\n"),
            std::string::npos)
      << clean.result.report;

  const explored never = explore("@IF@ SKILL>100 `2Never.\r\nend\r\n", 1, 1);
  EXPECT_NE(never.result.report.find("  Not every line and condition outcome was reached: see \"Not reached\".\n"),
            std::string::npos)
      << never.result.report;
  EXPECT_NE(never.result.report.find(":1: @IF@ SKILL>100: its rest never ran: no player setting found\n      tried SKILL="),
            std::string::npos)
      << never.result.report;

  const explored one = explore("@YESNO@\r\n@##Y\r\nyes\r\n@END@\r\n@##N\r\nno\r\n", 1, 1, 1, 1000000, 1);
  EXPECT_NE(one.result.report.find("    1 branch was found and not played (more may lie beyond).\n"), std::string::npos)
      << one.result.report;
}

// The summary's lines fit an 80-column terminal, a long name of the script shortened from its start.
TEST_F(explorer, the_summary_fits_80_columns) {
  const std::string deep = dir + "/" + std::string(60, 'f') + "/" + std::string(60, 'g');
  std::filesystem::create_directories(deep);
  write_file(deep + "/s.zyn", "@YESNO@\r\n@##Y\r\ntext\r\n");
  explore_request request;
  request.script = deep + "/s.zyn";
  request.seed_given = true;
  request.first_seed = request.last_seed = 4000000000u;
  request.runs = 1;
  request.workers = 1;
  const explore_result result = run_explorer(request);
  std::istringstream lines(result.report);
  std::string line;
  int count = 0;
  while (std::getline(lines, line) && !line.empty()) {
    EXPECT_LE(line.size(), 80u) << line;
    ++count;
  }
  EXPECT_GE(count, 5);
  EXPECT_NE(result.report.find("Exploration of ..."), std::string::npos) << result.report;
  EXPECT_NE(result.report.find("g/s.zyn: 1 run played, seed 4000000000\n"), std::string::npos) << result.report;
}

// A line that names the player's sex or class is shown for both sexes and
// each class; one behind a condition on the sex only for that sex, which the
// full listing says.
TEST_F(explorer, lines_for_each_kind_of_player) {
  explore_request request;
  write_file(dir + "/s.zyn", "`s waves, @*@CLASS@*@.\r\n@IF@ FEMALE `2Only `s.\r\nend\r\n");
  request.script = dir + "/s.zyn";
  request.seed_given = true;
  request.first_seed = request.last_seed = 6;
  request.workers = 1;
  request.verbose = true;
  const explore_result result = run_explorer(request);
  const variant_tally& both = result.tally.variants.at({dir + "/s.zyn", 1});
  EXPECT_EQ(both.shown, shown_male | shown_female | shown_class1 | shown_class2 | shown_class3);
  const variant_tally& hers = result.tally.variants.at({dir + "/s.zyn", 2});
  EXPECT_EQ(hers.shown, shown_female);
  EXPECT_NE(result.report.find("\nPlayers (text lines that name the sex or class)\n  " + dir +
                               "/s.zyn:2: never shown to a male player\n"),
            std::string::npos)
      << result.report;
}

}  // namespace
