// zyntest --explore as an author runs it: the report on standard output, the
// exit status, the lcov file that genhtml renders, the author's capture file
// left alone, and a reported replay command that shows the run it names.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Runs the command in the folder with two workers.
piped_run run_in(const scratch_folder& folder, const std::string& command) {
  return run_in_folder(folder, "ZYNTEST_WORKERS=2 timeout 60 " + command);
}

const std::vector<std::string> question_script = {
    "Welcome in.", "@YESNO@", "@##Y", "Yes, then.", "@END@", "@##N", "@NEWS@", "news of a no", "@GOTO@ @#MISSING",
};

// The command of the report's first problem, with the program as built.
std::string problem_command(const std::string& report) {
  const std::size_t problems = report.find("\nProblems\n");
  if (problems == std::string::npos) return "";
  const std::size_t start = report.find("\n    zyntest ", problems);
  if (start == std::string::npos) return "";
  const std::size_t end = report.find('\n', start + 1);
  return report.substr(start + 5, end - start - 5);
}

// A problem's replay command shows exactly what the run shows when its
// answers are typed; the capture goes to a scratch file, not the author's.
TEST(zyntest_explore_e2e, a_problem_names_the_command_that_shows_it) {
  scratch_folder folder;
  folder.write_lines("x.zyn", question_script);
  const piped_run explored = run_in(folder, std::string(ZYNTEST_BIN) + " --explore --seed=4 x.zyn");
  EXPECT_EQ(explored.status, 1) << explored.output << explored.errors;
  EXPECT_EQ(explored.errors, "");
  EXPECT_NE(explored.output.find("x.zyn:9: label \"@#MISSING\" not found: the run ended there (1 run)"),
            std::string::npos)
      << explored.output;
  EXPECT_NE(explored.output.find("x.zyn:7: news capture still open at the end of the run (1 run)"), std::string::npos)
      << explored.output;
  EXPECT_FALSE(std::filesystem::exists(folder.path + "/x.LOG"));
  EXPECT_FALSE(std::filesystem::exists(folder.path + "/X.LOG"));

  const std::string command = problem_command(explored.output);
  ASSERT_EQ(command, "zyntest --seed=4 --replay=N x.zyn") << explored.output;
  folder.write("keys", "xab");  // the three pauses; the question is answered by the list
  const piped_run replayed = run_in(folder, std::string(ZYNTEST_BIN) + command.substr(7));
  EXPECT_EQ(replayed.status, 0) << replayed.errors;
  EXPECT_NE(replayed.errors.find("x.zyn:9: warning: label \"@#MISSING\" not found"), std::string::npos)
      << replayed.errors;
  std::filesystem::remove(folder.path + "/x.LOG");

  folder.write("keys", "xNab");  // the same keys, and the answer typed
  const piped_run typed = run_in(folder, std::string(ZYNTEST_BIN) + " --seed=4 x.zyn");
  EXPECT_EQ(typed.status, 0) << typed.errors;
  EXPECT_EQ(typed.output, replayed.output);
  EXPECT_NE(typed.output.find("Welcome in."), std::string::npos);
}

// The tracefile renders with genhtml; a clean exploration ends with 0, bad
// options with 2 and a message.
TEST(zyntest_explore_e2e, lcov_file_and_exit_statuses) {
  scratch_folder folder;
  folder.write_lines("clean.zyn", {"@RANDOM@ 2", "@##1", "one", "@END@", "@##2", "two"});
  const piped_run clean =
      run_in(folder, std::string(ZYNTEST_BIN) + " --explore=50 --seeds=1-3 --lcov=cov.info clean.zyn");
  EXPECT_EQ(clean.status, 0) << clean.output << clean.errors;
  EXPECT_NE(clean.output.find("6 runs played, seeds 1-3"), std::string::npos) << clean.output;
  const std::string lcov = folder.read("cov.info");
  EXPECT_NE(lcov.find("DA:1,6\nDA:2,3\nDA:3,3\nDA:4,3\nDA:5,3\nDA:6,3\nLF:6\nLH:6\nend_of_record\n"),
            std::string::npos)
      << lcov;

  struct bad_case {
    const char* options;
    const char* message;
  } bad[] = {
      {"--explore=0", "invalid number of runs '0' for --explore"},
      {"--seeds=1-2", "option '--seeds' needs --explore"},
      {"--explore --seeds=5-1", "invalid seed range '5-1'"},
      {"--explore --max-steps=x", "invalid step bound 'x' for --max-steps"},
  };
  for (const bad_case& c : bad) {
    const piped_run r = run_in(folder, std::string(ZYNTEST_BIN) + " " + c.options + " clean.zyn");
    EXPECT_EQ(r.status, 2) << c.options;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.options << ": " << r.errors;
    EXPECT_EQ(r.output, "") << c.options;
  }
  const piped_run missing = run_in(folder, std::string(ZYNTEST_BIN) + " --explore none.zyn");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.errors.find("cannot open the script \"none.zyn\""), std::string::npos) << missing.errors;

  if (system("command -v genhtml >/dev/null 2>&1") != 0) GTEST_SKIP() << "genhtml (Debian's lcov) is not installed";
  const piped_run html = run_in(folder, "genhtml --quiet --output-directory html cov.info");
  EXPECT_EQ(html.status, 0) << html.output << html.errors;
  EXPECT_TRUE(std::filesystem::exists(folder.path + "/html/index.html"));
}

// The command the report names for a condition outcome reached with
// settings: the line after "FILE:LINE: @IF@ ..." in its section.
std::string settings_command(const std::string& report, const std::string& place) {
  const std::size_t section = report.find("\nReached with player settings\n");
  if (section == std::string::npos) return "";
  const std::size_t at = report.find("\n  " + place + ": ", section);
  if (at == std::string::npos) return "";
  const std::size_t start = report.find("\n    zyntest ", at + 1);
  const std::size_t end = report.find('\n', start + 1);
  return start == std::string::npos ? "" : report.substr(start + 5, end - start - 5);
}

// A branch that only a player the test player of the seed is not can reach
// is reached by the default exploration, and the command it names, run as a
// plain run, shows the branch's text: for each kind of setting.
TEST(zyntest_explore_e2e, each_kind_of_setting_reaches_its_branch) {
  const struct {
    const char* name;
    std::vector<std::string> script;
    std::string place;  // the condition whose rest shows the text
    const char* setting;
    const char* text;
  } rows[] = {
      {"a user variable above 0", {"@IF@ USER1>0 `2Welcome back.", "`2First visit."}, "b.zyn:1", "USER1=1",
       "Welcome back."},
      {"gold below the test player's least", {"@IF@ GOLD<100 `2You are poor.", "end"}, "b.zyn:1", "GOLD=",
       "You are poor."},
      {"a flag that starts false", {"@IF@ HORSE `2You ride on.", "end"}, "b.zyn:1", "HORSE=true", "You ride on."},
      {"a value after a change", {"@GOLD@ +50", "@GOLD@ *2", "@IF@ GOLD=3000 `2Exactly three thousand.", "end"},
       "b.zyn:3", "GOLD=950", "Exactly three thousand."},
      {"a comparison of two fields", {"@IF@ BANK>GOLD+60000 `2The bank is far ahead.", "end"}, "b.zyn:1", "BANK=",
       "The bank is far ahead."},
      {"an operation", {"@IF@ GOLD\\3>100000 `2A third is plenty.", "end"}, "b.zyn:1", "GOLD=300003",
       "A third is plenty."},
  };
  for (const auto& row : rows) {
    scratch_folder folder;
    folder.write_lines("b.zyn", row.script);
    const piped_run explored = run_in(folder, std::string(ZYNTEST_BIN) + " --explore --seed=5 b.zyn");
    EXPECT_EQ(explored.status, 0) << row.name << "\n" << explored.output << explored.errors;
    EXPECT_NE(explored.output.find("  Every path was played.\n"), std::string::npos) << row.name << explored.output;
    const std::string command = settings_command(explored.output, row.place);
    ASSERT_EQ(command.rfind("zyntest --seed=5 --set ", 0), 0u) << row.name << "\n" << explored.output;
    EXPECT_NE(command.find(row.setting), std::string::npos) << row.name << ": " << command;
    const piped_run plain =
        run_in(folder, std::string(ZYNTEST_BIN) + " --color=never --no-delay" + command.substr(7) + " </dev/null");
    EXPECT_EQ(plain.status, 0) << row.name << ": " << command << "\n" << plain.errors;
    EXPECT_NE(plain.output.find(row.text), std::string::npos) << row.name << ": " << command << "\n" << plain.output;
  }
}

// The branch records of the tracefile render with genhtml --branch-coverage:
// each outcome taken with its runs, one never taken as not executed.
TEST(zyntest_explore_e2e, branch_records_render_with_genhtml) {
  if (system("command -v genhtml >/dev/null 2>&1") != 0) GTEST_SKIP() << "genhtml (Debian's lcov) is not installed";
  scratch_folder folder;
  folder.write_lines("c.zyn", {"@IF@ USER1>0 `2Back.", "@IF@ CLEANMODE `2Clean.", "end"});
  const piped_run explored = run_in(folder, std::string(ZYNTEST_BIN) + " --explore --seed=2 --lcov=c.info c.zyn");
  EXPECT_EQ(explored.status, 0) << explored.output << explored.errors;
  EXPECT_NE(folder.read("c.info").find("BRDA:1,0,0,1\nBRDA:1,0,1,1\nBRDA:2,0,0,-\nBRDA:2,0,1,2\nBRF:4\nBRH:3\n"),
            std::string::npos)
      << folder.read("c.info");
  const piped_run html = run_in(folder, "genhtml --branch-coverage --quiet --output-directory html c.info");
  EXPECT_EQ(html.status, 0) << html.output << html.errors;
  const std::string page = folder.read("html/" + std::filesystem::path(folder.path).filename().string() + "/c.zyn.gcov.html");
  EXPECT_NE(page.find("title=\"Branch 0 was taken 1 time\""), std::string::npos) << page.substr(0, 2000);
  EXPECT_NE(page.find("title=\"Branch 0 was not executed\""), std::string::npos);
  EXPECT_NE(folder.read("html/index.html").find("Branches"), std::string::npos);
}

// A loop that passes a pause is bounded too: the exploration ends, naming
// the loop, and the command it names ends as well, with a message and 1;
// so does a plain run of a loop without a wait under --max-steps.
TEST(zyntest_explore_e2e, every_run_is_bounded) {
  scratch_folder folder;
  folder.write_lines("p.zyn", {"@#L", "@MORE@", "@GOTO@ @#L"});
  folder.write_lines("q.zyn", {"Start", "@#TOP", "again", "@GOTO@ @#TOP"});
  const piped_run explored = run_in(folder, std::string(ZYNTEST_BIN) + " --explore --seed=1 --max-steps=2000 p.zyn");
  EXPECT_EQ(explored.status, 1) << explored.output << explored.errors;
  EXPECT_NE(explored.output.find("p.zyn:1: possible endless loop: 20,000 steps in all, waiting for keys on the way "
                                 "round (1 run)\n"),
            std::string::npos)
      << explored.output;
  const std::string command = problem_command(explored.output);
  ASSERT_EQ(command, "zyntest --seed=1 --max-steps=2000 p.zyn") << explored.output;
  const piped_run replayed = run_in(folder, std::string(ZYNTEST_BIN) + " --color=never" + command.substr(7));
  EXPECT_EQ(replayed.status, 1) << replayed.errors;
  EXPECT_EQ(replayed.errors,
            "zyntest: p.zyn:2: the run was stopped after 20000 steps in all (--max-steps=2000): a possible endless "
            "loop\n");
  const piped_run quiet = run_in(folder, std::string(ZYNTEST_BIN) + " --color=never --seed=1 --max-steps=500 q.zyn");
  EXPECT_EQ(quiet.status, 1) << quiet.errors;
  EXPECT_NE(quiet.errors.find("the run was stopped after 500 steps without a wait for a key (--max-steps=500): a "
                              "possible endless loop\n"),
            std::string::npos)
      << quiet.errors;
  EXPECT_LT(quiet.output.size(), 10000u);
  // Unseeded, the command that repeats it carries the bound, so that it stops as well.
  const piped_run unseeded = run_in(folder, std::string(ZYNTEST_BIN) + " --color=never --max-steps=500 q.zyn");
  EXPECT_EQ(unseeded.status, 1) << unseeded.errors;
  EXPECT_NE(unseeded.errors.find(" --max-steps=500 q.zyn\n"), std::string::npos) << unseeded.errors;
}

// The scripts are read into one copy that every worker shares, or, when a
// script is too large for it, by blocks as a normal run reads them: the peak
// memory of an exploration of a 64 MB script with four workers is near that
// of a small one.
TEST(zyntest_explore_e2e, memory_is_flat_in_the_script_size) {
  scratch_folder folder;
  folder.write_lines("small.zyn", {"@YESNO@", "@##Y", "yes", "@##N", "no"});
  const piped_run made = run_in(folder, "cp small.zyn large.zyn && truncate -s 64M large.zyn");
  ASSERT_EQ(made.status, 0) << made.errors;
  const std::string explore = "ZYNTEST_WORKERS=4 " + std::string(ZYNTEST_BIN) + " --explore --seeds=1-16 ";
  const piped_run small = run_in_folder(folder, explore + "small.zyn");
  const piped_run large = run_in_folder(folder, explore + "large.zyn");
  EXPECT_EQ(small.status, 0) << small.errors;
  EXPECT_EQ(large.status, 0) << large.errors;
  EXPECT_NE(large.output.find("32 runs played, seeds 1-16"), std::string::npos) << large.output;
  EXPECT_LT(large.max_rss_kb - small.max_rss_kb, 24 * 1024) << small.max_rss_kb << " KB, then " << large.max_rss_kb;
}

// On a terminal, standard error shows the progress (runs, lines reached,
// time left) and takes it away at the end; piped, it shows nothing.
TEST(zyntest_explore_e2e, progress_on_a_terminal_only) {
  scratch_folder folder;
  folder.write_lines("m.zyn", {"@RANDOMU1@ 12", "@YESNO@", "@RANDOMU1@ 12", "@YESNO@", "@##Y", "yes", "@##N", "no"});
  term_session t;
  term_options options;
  options.working_dir = folder.path;
  options.env = {"ZYNTEST_WORKERS=2"};
  ASSERT_TRUE(term_start(t, ZYNTEST_BIN, {"--explore", "--seed=3", "m.zyn"}, options));
  ASSERT_TRUE(term_wait_exit(t, 20000));
  EXPECT_EQ(term_exit_code(t), 0);
  const std::string& raw = term_output(t);
  const std::size_t progress = raw.find("\rzyntest: exploring: ");
  ASSERT_NE(progress, std::string::npos) << raw.substr(0, 400);
  EXPECT_NE(raw.find(" lines reached", progress), std::string::npos);
  EXPECT_NE(raw.find("\r\x1b[K", progress), std::string::npos) << "the line is taken away";
  EXPECT_EQ(term_screen_text(t).find("zyntest: exploring:"), std::string::npos) << term_screen_text(t);
  const std::size_t report = raw.find("Exploration of m.zyn: 24 runs played, seed 3\r\n");
  ASSERT_NE(report, std::string::npos) << raw.substr(0, 400);
  EXPECT_GT(report, progress) << "the report comes after the progress";

  const piped_run piped = run_in(folder, std::string(ZYNTEST_BIN) + " --explore --seed=3 m.zyn");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.errors, "");
}

}  // namespace

// Ctrl-C (SIGINT to the whole process group, as a terminal sends it) ends a
// long exploration at once: the workers end, the scratch folder goes and
// the parent ends by the signal. So does SIGTERM sent to the parent alone:
// it kills the workers, which were not signalled. A worker killed on its own
// fails the exploration (status 2), and the others go with it.
TEST(zyntest_explore_e2e, ctrl_c_ends_the_workers_and_leaves_no_scratch_folder) {
  scratch_folder folder;
  folder.write_lines("long.zyn", {"@#TOP", "@YESNO@", "@##Y", "@GOLD@ +1", "@GOTO@ @#TOP", "@##N",
                                  "@RANDOMU1@ 5000", "@YESNO@", "@RANDOMU1@ 5000", "@YESNO@", "@RANDOMU1@ 5000"});
  const std::string explore = std::string(ZYNTEST_BIN) + " --explore=100000000 --seeds=1-100000 long.zyn";
  const struct {
    const char* name;
    std::string run;  // the exploration, ended after a second
    const char* status;
    const char* error;
  } rows[] = {
      {"SIGINT to the group", "timeout --preserve-status -s INT 1 " + explore, "status=130", ""},
      {"SIGTERM to the parent", "timeout --foreground --preserve-status -s TERM 1 " + explore, "status=143", ""},
      // A worker is looked for until one is there (at most 10 seconds), so that a slow start is no hang.
      {"a worker killed",
       "(" + explore + " & p=$!; sleep 1; n=0; until w=$(pgrep -P $p | head -n 1) && [ -n \"$w\" ] || [ $n -ge 100 ]; "
       "do n=$((n + 1)); sleep 0.1; done; kill -KILL $w; wait $p)", "status=2",
       "zyntest: a worker of the exploration failed\n"},
  };
  for (const auto& row : rows) {
    const piped_run r = run_in_folder(folder, "rm -rf tmp && mkdir tmp && export TMPDIR=$PWD/tmp ZYNTEST_WORKERS=3 && { " +
                                                  row.run + "; } 2>explore-errors; echo status=$?; pgrep -f '^" +
                                                  explore + "' >/dev/null && echo workers-left; ls tmp");
    EXPECT_NE(r.output.find(row.status), std::string::npos) << row.name << ": " << r.output << r.errors;
    EXPECT_EQ(folder.read("explore-errors"), row.error) << row.name;
    EXPECT_EQ(r.output.find("workers-left"), std::string::npos) << row.name << ": " << r.output;
    EXPECT_EQ(r.output.find("Exploration of"), std::string::npos) << row.name << ": " << r.output;
    EXPECT_EQ(r.output.find("zyntest-explore-"), std::string::npos)
        << row.name << ": a scratch folder was left: " << r.output;
  }
}
