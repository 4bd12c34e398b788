// Unit tests of the tintview program steps on a recording console: the error
// reports, the announcement and closing, the news cleaning, and the paging.
#include "viewer/viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/file_system.h"
#include "console/terminal.h"
#include "test_support.h"

namespace {

// The error banner as recorded: colours as "{N}", line ends as "\n".
std::string banner_output() {
  std::string rule;
  // The 29 pairs and the closing dash make a rule of 59 columns. The program writes it with two
  // calls, which join on one line because the first writes no line end.
  for (int i = 0; i < 29; ++i) rule += "{2}-{11}=";
  // A blank line is recorded as one space and a line end, not as an empty line. The {10} before
  // the version comes from tintview_version, which carries its own colour code.
  return " \n"
         "     {12}TintView {10}v1.68 Beta {15}by {11}the ZYN tools team.\n"
         "     {15}Maintained by {11}the ZYN tools team{15}.\n"
         " \n"
         "     {11}Compile date:  {14}May 02, 2010.\n"
         " \n" +
         rule + "{2}-\n" +
         "  {12}ERROR!\n"
         " \n";
}

// The white set at the end of the notice comes before its line end, and the blank line follows in
// that colour without a new mark.
const std::string exit_notice = "{12}  Exiting {10}TINTVIEW.EXE {12}now. {15}\n \n";

std::string announcement(const std::string& argument) {
  // A colour is recorded only when it changes. The program also sends `0 before "by" and before
  // "Displaying", but green is already set there, so no {10} appears at those places.
  return " \n"
         "  {10}Running {11}TintView {10}v1.68 Beta by {11}the ZYN tools team{10}.\n"
         " \n"
         "  Displaying content of file in {15}3 {10}seconds: \n"
         "    {11}" + argument + "\n"
         " \n";
}

const std::string cleaning_notice = "  {10}Stripping invalid LORD Color codes from LOGNOW.TXT file.\n \n";
// A pause leaves the colour at 2, so text after it that has no code of its own is recorded without
// a mark.
const std::string pause_output = "{11}<{2}MoRE{11}>{2} \n";
const std::string closing = " \n  {10}Exiting usage of {11}TintView {10}v1.68 Beta.\n \n";

// Each test runs in an empty folder as the current directory.
struct viewer_folder : testing::Test {
  std::string old_dir;
  void SetUp() override {
    // Leaves old_dir for TearDown to return to. No recording starts here, so each test must begin
    // one, by itself or through run_with_message, before it reads the output.
    ASSERT_FALSE(enter_temp_dir(old_dir).empty());
  }
  void TearDown() override { ASSERT_EQ(chdir(old_dir.c_str()), 0); }

  // Runs the program on the argument with the keys; returns the exit code.
  int run(const std::string& argument, const std::string& keys = "") {
    const tintview_result result = run_with_message(argument, keys);
    // For runs that should succeed: a message for standard error fails the test even when the exit
    // code is as expected.
    EXPECT_EQ(result.message, "");
    return result.exit_code;
  }

  tintview_result run_with_message(const std::string& argument, const std::string& keys = "",
                                   view_mode mode = view_mode::paged, bool no_delay = false) {
    // Starts an empty recording on each call, which lets a test run several cases in a loop and
    // compare each output alone.
    record_console(keys);
    // tintview_steps puts this name in front of its messages for standard error, so the expected
    // texts depend on it.
    console().program = "tintview";
    return run_tintview(argument, mode, no_delay);
  }
};

TEST_F(viewer_folder, no_argument_is_reported) {
  const tintview_result result = run_with_message("");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.message, "tintview: missing file operand");
  EXPECT_EQ(recorded_output(),
            banner_output() + "{15}  This program needs the filename of the file to display!\n" + exit_notice);
  // The report comes before the announcement, so a script that forgot the file name is not held up
  // by the fixed waits.
  EXPECT_EQ(console().slept_ms, 0);
}

struct missing_case {
  const char* name;
  std::string argument;
  // The argument in capitals, as the screen shows it; standard error gets the argument as it was
  // typed.
  std::string shown;
  std::string reason;  // the system's words on standard error
};
void PrintTo(const missing_case& c, std::ostream* os) { *os << c.name; }  // the case name in failure messages

class missing_file : public viewer_folder, public testing::WithParamInterface<missing_case> {};

TEST_P(missing_file, is_reported_in_capitals) {
  // Lets "folder/news.ans" fail on the file rather than on its folder, and is itself the argument
  // of the directory case.
  ASSERT_EQ(mkdir("folder", 0755), 0);
  const tintview_result result = run_with_message(GetParam().argument);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.message, "tintview: " + GetParam().argument + ": " + GetParam().reason);
  EXPECT_EQ(recorded_output(),
            banner_output() + "{15}  File {11}\"" + GetParam().shown + "\" {15}does not exist! \n" + exit_notice);
  EXPECT_EQ(console().slept_ms, 0);
}

// The screen says "does not exist" in all five cases, though the directory and the device do
// exist; only the reason on standard error tells them apart. The missing news file must be refused
// before any cleaning, so its case expects no cleaning notice.
INSTANTIATE_TEST_SUITE_P(
    viewer, missing_file,
    testing::Values(missing_case{"lower_case_name", "missing.txt", "MISSING.TXT", "No such file or directory"},
                    missing_case{"with_directory", "folder/news.ans", "FOLDER/NEWS.ANS", "No such file or directory"},
                    missing_case{"a_directory", "folder", "FOLDER", "Is a directory"},
                    missing_case{"missing_news_file", "lognow.txt", "LOGNOW.TXT", "No such file or directory"},
                    missing_case{"a_device", "/dev/null", "/DEV/NULL", "Not a regular file"}),
    [](const testing::TestParamInfo<missing_case>& info) { return std::string(info.param.name); });

TEST_F(viewer_folder, shows_a_file_in_colour_between_announcement_and_closing) {
  // Neither `x nor `. sets a colour, and both are dropped from the output together with their
  // letter. The second line would be changed by the cleaner if this were the news file.
  write_file("show.txt", "`4Red `2green`x\r\n`.not news\r\n");
  EXPECT_EQ(run("show.txt"), 0);
  EXPECT_EQ(recorded_output(), announcement("show.txt") + "{clear}{4}Red {2}green\nnot news\n" + pause_output + closing);
  EXPECT_EQ(read_file("show.txt"), "`4Red `2green`x\r\n`.not news\r\n");  // only the news file is cleaned
  // The waits of the announcement and the closing, 5000 ms together; the 2500 ms after a cleaning
  // must not be among them.
  EXPECT_EQ(console().slept_ms, 3000 + 2000);
}

// Without its waits the announcement names no seconds to wait.
TEST_F(viewer_folder, announcement_under_no_delay_counts_no_seconds) {
  write_file("show.txt", "`4text\r\n");
  EXPECT_EQ(run_with_message("show.txt", "", view_mode::paged, true).exit_code, 0);
  std::string expected = announcement("show.txt");
  const std::string counted = " in {15}3 {10}seconds: ";
  // Takes the count out of the normal announcement, which leaves "Displaying content of file: ".
  // Everything around it must stay the same in both forms.
  expected.replace(expected.find(counted), counted.size(), ": ");
  EXPECT_EQ(recorded_output(), expected + "{clear}{4}text\n" + pause_output + closing);
}

// To a pipe or a file the lines go straight through: no announcement, no
// clear screen, no pause, no wait, no closing line; a news file is still
// cleaned first.
TEST_F(viewer_folder, streamed_file_is_its_lines_alone) {
  write_file("show.txt", "`4Red `2green`x\r\n`.not news\r\n");
  std::string many;
  // Fifty lines pass both 23 and 46, so a pause made by mistake while streaming would show up
  // twice.
  for (int i = 1; i <= 50; ++i) many += "line " + std::to_string(i) + "\r\n";
  write_file("many.txt", many);
  // The lower-case name is also the name read back below, so cleaning must keep the file's own
  // spelling when it replaces it.
  write_file("lognow.txt", "`.`4Dragon news\r\n");
  const struct {
    const char* argument;
    std::string shown;
    std::string file_after;
  } cases[] = {
      {"show.txt", "{4}Red {2}green\nnot news\n", "`4Red `2green`x\r\n`.not news\r\n"},
      {"lognow.txt", "  {4}Dragon news\n", "  `4Dragon news\r\n"},
      {"many.txt", "", many},
  };
  for (const auto& c : cases) {
    const tintview_result result = run_with_message(c.argument, "", view_mode::streamed);
    EXPECT_EQ(result.exit_code, 0) << c.argument;
    EXPECT_EQ(result.message, "") << c.argument;
    std::string shown = c.shown;
    // An empty text marks the case of many lines; its output is built here, with the CR LF of the
    // file turned into single line ends.
    if (shown.empty()) {
      for (int i = 1; i <= 50; ++i) shown += "line " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(recorded_output(), shown) << c.argument;
    EXPECT_EQ(read_file(c.argument), c.file_after) << c.argument;
    EXPECT_EQ(console().slept_ms, 0) << c.argument;
    // No key may be waited for, since a script that streams a file has nobody to press one.
    EXPECT_EQ(console().key_waits, 0u) << c.argument;
  }
}

struct news_argument_case {
  const char* name;
  std::string argument;
  // Whether the argument counts as the news file; the notice, the shown text, the file afterwards
  // and the waits all follow from it.
  bool cleaned;
};
void PrintTo(const news_argument_case& c, std::ostream* os) { *os << c.name; }  // the case name in failure messages

class news_argument : public viewer_folder, public testing::WithParamInterface<news_argument_case> {};

TEST_P(news_argument, is_cleaned_with_or_without_a_directory) {
  write_file("lognow.txt", "`.`4Dragon news\r\n");
  // Has the news file's name as its beginning, so a comparison of the first letters alone would
  // wrongly clean it.
  write_file("lognow.txt.bak", "`.`4Dragon news\r\n");
  // Needed by "sub/../lognow.txt", which cannot be opened unless sub exists.
  ASSERT_EQ(mkdir("sub", 0755), 0);
  const news_argument_case& c = GetParam();
  EXPECT_EQ(is_news_file_argument(c.argument), c.cleaned);
  EXPECT_EQ(run(c.argument), 0);
  // Cleaning turns the code into two blanks, which are visible; left in place, the code draws
  // nothing and the line starts with "Dragon".
  const std::string shown = c.cleaned ? "  {4}Dragon news\n" : "{4}Dragon news\n";
  // The announcement repeats the argument as typed, directory and letter case included, not the
  // name of the file that was found.
  EXPECT_EQ(recorded_output(),
            announcement(c.argument) + (c.cleaned ? cleaning_notice : "") + "{clear}" + shown + pause_output + closing);
  EXPECT_EQ(read_file("lognow.txt"), c.cleaned ? "  `4Dragon news\r\n" : "`.`4Dragon news\r\n");
  EXPECT_EQ(read_file("lognow.txt.bak"), "`.`4Dragon news\r\n");
  // 7500 ms with the cleaning and 5000 ms without it.
  EXPECT_EQ(console().slept_ms, c.cleaned ? 3000 + 2500 + 2000 : 3000 + 2000);
}

INSTANTIATE_TEST_SUITE_P(
    viewer, news_argument,
    testing::Values(news_argument_case{"lower_case", "lognow.txt", true},
                    news_argument_case{"capitals", "LOGNOW.TXT", true},
                    news_argument_case{"mixed_case", "LogNow.Txt", true},
                    news_argument_case{"current_directory", "./lognow.txt", true},
                    news_argument_case{"current_directory_in_capitals", "./LOGNOW.TXT", true},
                    news_argument_case{"through_a_sub_directory", "sub/../lognow.txt", true},
                    news_argument_case{"other_name", "./lognow.txt.bak", false}),
    [](const testing::TestParamInfo<news_argument_case>& info) { return std::string(info.param.name); });

// The function looks at the name only, so no files are needed. The whole last component must
// match: a letter in front, a missing letter, a blank at the end or a slash after the name each
// make it another name.
TEST(viewer_names, news_file_argument) {
  EXPECT_FALSE(is_news_file_argument(""));
  EXPECT_FALSE(is_news_file_argument("lognow.tx"));
  EXPECT_FALSE(is_news_file_argument("lognow.txt "));
  EXPECT_FALSE(is_news_file_argument("LOGNOW.TMP"));
  EXPECT_FALSE(is_news_file_argument("dir/LOGNOW.TXT/"));
  EXPECT_FALSE(is_news_file_argument("dir/xLOGNOW.TXT"));
  EXPECT_FALSE(is_news_file_argument("LOGNOW.TXT/dir"));
  EXPECT_TRUE(is_news_file_argument("dir/LOGNOW.TXT"));
  EXPECT_TRUE(is_news_file_argument("/bbs/lord/LogNow.txt"));
}

// The news file given by a path is cleaned in its own directory: its lock
// files and its temporary file stand beside it, not in the current directory.
TEST_F(viewer_folder, news_file_given_by_path_is_cleaned_in_its_own_directory) {
  ASSERT_EQ(mkdir("bbs", 0755), 0);
  ASSERT_EQ(mkdir("bbs/lord", 0755), 0);
  write_file("bbs/lord/LOGNOW.TXT", "`.`4Dragon news\r\n");
  // A stale lock beside the news file is waited for (about three seconds of
  // the virtual clock) and removed; one in the current directory is not ours.
  write_file("bbs/lord/lognow.txX", "");
  write_file("lognow.tmX", "");
  // Not done through run_with_message, because the virtual clock has to be switched on between the
  // start of the recording and the run.
  record_console();
  // The wait for the stale lock is counted on this clock instead of being slept through, which
  // keeps the test fast and its bounds exact.
  console().virtual_clock = true;
  record_file_operations();
  const tintview_result result = run_tintview("bbs/lord/lognow.txt");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(read_file("bbs/lord/LOGNOW.TXT"), "  `4Dragon news\r\n");
  EXPECT_GE(console().clock_ms, 3000);
  // The bounds leave no room for the fixed waits of 3000, 2500 and 2000 ms, so this clock must
  // show the wait for the lock alone.
  EXPECT_LT(console().clock_ms, 4000);
  EXPECT_EQ(read_file("lognow.tmX"), "");  // still there: another directory's lock
  struct stat info {};
  // The last two names are in the current directory, where a cleaner that dropped the path would
  // have left its files.
  for (const char* name : {"bbs/lord/lognow.txX", "bbs/lord/lognow.tmX", "bbs/lord/LOGNOW.TMP", "LOGNOW.TMP",
                           "lognow.txX"}) {
    EXPECT_NE(lstat(name, &info), 0) << name << " left behind";
  }
  // The first unlink removes the stale lock and the seventh entry the program's own. Both locks
  // are held from before the temporary file is opened until after the rename, so nobody who
  // respects them sees the file half done.
  const std::vector<std::string> expected = {
      "unlink bbs/lord/lognow.txX", "open bbs/lord/lognow.txX", "open bbs/lord/lognow.tmX", "open bbs/lord/LOGNOW.TMP",
      "rename bbs/lord/LOGNOW.TMP bbs/lord/LOGNOW.TXT", "open bbs/lord/",
      "unlink bbs/lord/lognow.txX", "unlink bbs/lord/lognow.tmX"};
  std::vector<std::string> seen;
  for (const std::string& entry : file_journal({"open", "rename", "unlink"})) {
    if (entry.ends_with(" failed")) continue;  // the attempts on the held lock
    // The comparison depends on letter case: opening LOGNOW.TXT itself matches neither name and is
    // left out, while the rename is kept for its LOGNOW.TMP. The folder is compared in full
    // because every path inside it begins the same way.
    if (entry.find("lognow.t") != std::string::npos || entry.find("LOGNOW.TMP") != std::string::npos ||
        entry == "open bbs/lord/") {
      seen.push_back(entry);
    }
  }
  EXPECT_EQ(seen, expected);
}

// Paging: which lines come before which pause.
struct paging_case {
  const char* name;
  int lines;
  // A number may stand twice, for two pauses in a row, and 0 means a pause before any line. The
  // list must not be empty, as the test reads its first element.
  std::vector<int> pauses_after;  // line numbers followed by a pause, the final one included
};
void PrintTo(const paging_case& c, std::ostream* os) { *os << c.name; }  // the case name in failure messages

class paging : public viewer_folder, public testing::WithParamInterface<paging_case> {};

TEST_P(paging, pauses_every_23_lines_and_at_the_end) {
  const paging_case& c = GetParam();
  std::string file;
  for (int i = 1; i <= c.lines; ++i) file += "line " + std::to_string(i) + "\r\n";
  write_file("pages.txt", file);

  std::string expected = "{clear}";
  std::size_t next_pause = 0;
  if (c.pauses_after.front() == 0) {
    expected += pause_output;
    ++next_pause;
  }
  for (int i = 1; i <= c.lines; ++i) {
    expected += "line " + std::to_string(i) + "\n";
    // A loop and not a single test: {23, 23} needs two pauses after the same line.
    while (next_pause < c.pauses_after.size() && c.pauses_after[next_pause] == i) {
      expected += pause_output;
      ++next_pause;
    }
  }
  // Guards the table itself: numbers out of order or past the last line would otherwise be skipped
  // in silence and weaken the case.
  ASSERT_EQ(next_pause, c.pauses_after.size());

  record_console();
  page_file("pages.txt");
  EXPECT_EQ(recorded_output(), expected);
}

// The count starts again after each pause, and the pause at the end comes regardless of it. So 23
// lines give one pause for the full page and one more for the end, while 24 lines give pauses
// after 23 and 24.
INSTANTIATE_TEST_SUITE_P(
    viewer, paging,
    testing::Values(paging_case{"empty", 0, {0}},
                    paging_case{"one_line", 1, {1}},
                    paging_case{"22_lines", 22, {22}},
                    paging_case{"23_lines", 23, {23, 23}},
                    paging_case{"24_lines", 24, {23, 24}},
                    paging_case{"46_lines", 46, {23, 46, 46}},
                    paging_case{"47_lines", 47, {23, 46, 47}}),
    [](const testing::TestParamInfo<paging_case>& info) { return std::string(info.param.name); });

TEST_F(viewer_folder, every_pause_waits_for_one_key) {
  write_file("pages.txt", std::string(30 * 2, '\n'));  // 60 empty lines: pauses after 23, 46 and at the end
  // The length is given because the text holds a zero byte; without it the string would end after
  // "ab".
  record_console(std::string("ab\0Pz", 5));  // a cursor key (0, then its code) counts as one key
  page_file("pages.txt");
  // Three pauses take four bytes: one each for 'a' and 'b', and two for the cursor key.
  EXPECT_EQ(console().input.pos, 4u);  // 'a', 'b' and cursor down were read; "z" is left over
  // Half a cursor key left here would be taken as the answer to the next pause.
  EXPECT_TRUE(console().pending.empty());
}

TEST_F(viewer_folder, lines_of_colour_codes_only_count_as_lines) {
  std::string file;
  // The digits run from 1 to 9 and start again, so neighbouring lines differ in colour and each
  // one leaves a mark in the recording.
  for (int i = 0; i < 23; ++i) file += std::string{'`', "123456789"[i % 9], '\r', '\n'};
  file += "last\r\n";
  write_file("codes.txt", file);
  record_console();
  page_file("codes.txt");
  std::string expected = "{clear}";
  for (int i = 0; i < 23; ++i) expected += std::string{'{', "123456789"[i % 9], '}', '\n'};
  // The pause comes before "last" only if all 23 lines without visible text were counted. It also
  // changes the colour from 5 to 2, so "last" has no mark of its own.
  expected += pause_output + "last\n" + pause_output;
  EXPECT_EQ(recorded_output(), expected);
}

TEST_F(viewer_folder, long_lines_show_their_first_255_characters) {
  std::string line;
  // The letters run through the alphabet, so a cut at the wrong place shows: the 255th character
  // has index 254, and 254 % 26 = 20 gives 'u'.
  for (int i = 0; i < 100000; ++i) line += static_cast<char>('a' + i % 26);
  write_file("long.txt", line + "\r\nnext\r\n");
  record_console();
  page_file("long.txt");
  // The rest of the long line is dropped, not shown as further lines, and "next" follows directly.
  // Both lines fit on one page, so the only pause is the one at the end.
  EXPECT_EQ(recorded_output(), "{clear}" + line.substr(0, 255) + "\nnext\n" + pause_output);
}

TEST_F(viewer_folder, ctrl_z_ends_the_shown_file) {
  // The Ctrl-Z stands in the middle of a line: the text before it is still shown, as a last line
  // with its own line end.
  write_file("z.txt", "one\r\ntwo\x1athree\r\n");
  record_console();
  page_file("z.txt");
  EXPECT_EQ(recorded_output(), "{clear}one\ntwo\n" + pause_output);
}

TEST_F(viewer_folder, file_gone_after_the_checks_is_a_runtime_error) {
  record_console();
  try {
    // Called directly, past the check in tintview_steps, to stand for a file that disappears
    // between that check and the opening.
    page_file("gone.txt");
    // Without this a normal return would skip the handler and its checks.
    ADD_FAILURE() << "page_file returned";
  } catch (const program_end& ended) {
    EXPECT_EQ(ended.code, 2);
    // Only the beginning is compared; the full text is printed when it differs.
    EXPECT_EQ(ended.message.rfind("Runtime error 2: cannot open \"gone.txt\"", 0), 0u) << ended.message;
  }
  // The file is opened before the screen is cleared, so a failed opening leaves what was on the
  // screen.
  EXPECT_EQ(recorded_output(), "");
}

}  // namespace
