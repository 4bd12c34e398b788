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
      {"a worker killed", "(" + explore + " & sleep 1; kill -KILL $(pgrep -P $! | head -n 1); wait $!)", "status=2",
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
