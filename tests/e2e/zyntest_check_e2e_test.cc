// End-to-end tests of zyntest --check: the built program on scripts, its exact
// output, its count line and its exit status.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "harness.h"

namespace {

// Each test fills a fresh scratch folder, runs the built program inside it through run_zyntest,
// and compares standard output, standard error and exit status exactly. This reader supplies the
// expected text and the example copies. It opens in binary so that the \r\n line ends stay as they
// are, and an unreadable file gives an empty string instead of an error, so a caller that depends
// on the content must check for that itself.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs zyntest in the folder with the blank-separated arguments.
piped_run run_zyntest(const scratch_folder& dir, const std::string& args) {
  std::vector<std::string> words;
  std::istringstream in(args);
  // Words split at white space with no quoting, so a single argument here cannot hold a blank.
  for (std::string word; in >> word;) words.push_back(word);
  return run_with_keys(dir, ZYNTEST_BIN, words, "");
}

const std::string examples = std::string(E2E_SCRIPTS_DIR) + "/../../../examples";

// A scratch folder with copies of the bundled example scripts, so that no
// test writes into the source tree.
void copy_examples(const scratch_folder& dir) {
  for (const char* name : {"mistakes.zyn", "demo.zyn", "tavern.zyn"}) dir.write(name, read_all(examples + "/" + name));
}

TEST(zyntest_check, mistakes_give_the_output_the_readme_shows) {
  scratch_folder dir;
  copy_examples(dir);
  const piped_run run = run_zyntest(dir, "--check mistakes.zyn");
  const std::string expected = read_all(std::string(E2E_SCRIPTS_DIR) + "/../expected/mistakes.check.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(run.output, expected);
  // The count line counts the errors and warnings of the listing (notes not).
  int errors = 0;
  int warnings = 0;
  std::istringstream listing(expected);
  for (std::string line; std::getline(listing, line);) {
    if (line.find(": error: ") != std::string::npos) ++errors;
    if (line.find(": warning: ") != std::string::npos) ++warnings;
  }
  const std::string count = std::to_string(errors) + " errors, " + std::to_string(warnings) + " warnings";
  EXPECT_EQ(run.errors, count + "\n");
  EXPECT_EQ(run.status, 1);
  // The README shows the same lines, indented as a code block.
  const std::string readme = read_all(examples + "/../README.md");
  std::istringstream lines(expected);
  for (std::string line; std::getline(lines, line);) EXPECT_NE(readme.find("    " + line + "\n"), std::string::npos) << line;
  EXPECT_NE(readme.find("\"" + count + "\""), std::string::npos);
  EXPECT_FALSE(std::ifstream(dir.path + "/mistakes.LOG").good()) << "--check wrote a capture file";
}

TEST(zyntest_check, bundled_examples_are_clean) {
  scratch_folder dir;
  copy_examples(dir);
  const piped_run run = run_zyntest(dir, "--check --warnings-as-errors demo.zyn tavern.zyn");
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "0 errors, 0 warnings\n");
  EXPECT_EQ(run.status, 0);
}

TEST(zyntest_check, colours_and_carets_on_request) {
  scratch_folder dir;
  // The blank after +5 is the mistake. "@GOLD@ " fills columns 1 to 7, so the operand is at column
  // 8, and the caret line has seven blanks before its mark.
  dir.write("a.zyn", "text\r\n@GOLD@ +5 \r\n");
  const piped_run run = run_zyntest(dir, "--check --color=always a.zyn");
  EXPECT_EQ(run.output,
            "\033[01ma.zyn:2:8:\033[m \033[01;35mwarning:\033[m \"+5 \" is read as no number (a trailing blank), so "
            "the value becomes 0 [\033[01;35moperand\033[m]\n"
            "@GOLD@ +5 \n"
            "       \033[01;32m^\033[m\n");
  EXPECT_EQ(run.errors, "0 errors, 1 warning\n");
  EXPECT_EQ(run.status, 0);
}

TEST(zyntest_check, exit_statuses) {
  scratch_folder dir;
  dir.write("bad.zyn", "@IF@ FEMALE\r\n@END@\r\n");
  dir.write("warn.zyn", "@NOPE@\r\n");
  // A FIFO and a device, which the run refuses: refused without waiting or reading for ever.
  ASSERT_EQ(::mkfifo((dir.path + "/pipe.zyn").c_str(), 0644), 0);
  struct status_case {
    const char* args;
    int status;
    const char* err;
  };
  const status_case cases[] = {
      {"--check bad.zyn", 1, "1 error, 0 warnings\n"},
      {"--check warn.zyn", 0, "0 errors, 1 warning\n"},
      {"--check --warnings-as-errors warn.zyn", 1, "1 error, 0 warnings\n"},
      {"--check missing.zyn", 2, "zyntest: cannot read missing.zyn: No such file or directory\n0 errors, 0 warnings\n"},
      {"--check .", 2, "zyntest: cannot read .: Is a directory\n0 errors, 0 warnings\n"},
      {"--check pipe.zyn", 2, "zyntest: cannot read pipe.zyn: Not a regular file\n0 errors, 0 warnings\n"},
      {"--check /dev/zero", 2, "zyntest: cannot read /dev/zero: Not a regular file\n0 errors, 0 warnings\n"},
      {"--check", 2, nullptr},
      {"--warnings-as-errors warn.zyn", 2, nullptr},
  };
  for (const status_case& c : cases) {
    const piped_run run = run_zyntest(dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    if (c.err != nullptr) {
      EXPECT_EQ(run.errors, c.err) << c.args;
    }
  }
}

}  // namespace
