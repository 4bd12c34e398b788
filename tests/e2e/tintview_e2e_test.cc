// tintview in a real terminal: paging with real keys, the colours of a shown
// line, the error reports, hostile bytes in the shown file, and the command line.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// Starts tintview without waits in the folder on the argument.
testing::AssertionResult start_viewer(term_session& t, const scratch_folder& folder, const std::string& argument) {
  if (folder.path.empty()) return testing::AssertionFailure() << "no temporary folder";
  term_options options;
  options.working_dir = folder.path;
  return term_start(t, TINTVIEW_BIN, {"--no-delay", argument}, options);
}

// Waits until the row starts with the text.
testing::AssertionResult wait_for_row(term_session& t, int row, const std::string& start, int timeout_ms = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (term_row_text(t, row).rfind(start, 0) == 0) return testing::AssertionSuccess();
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) {
      return testing::AssertionFailure() << "row " << row << " never started with \"" << start << "\":\n"
                                         << term_screen_text(t);
    }
    // Short slices: term_pump may take in the awaited bytes before it starts waiting.
    term_pump(t, 20);
  }
}

// The program waits at a pause: nothing more comes while no key is typed.
void expect_waiting(term_session& t) {
  const std::string before = term_output(t);
  term_pump(t, 150);
  EXPECT_EQ(term_output(t), before) << "output went on without a key";
}

// The end of a run: the exit status, the terminal as it was.
void expect_end(term_session& t, int status) {
  ASSERT_TRUE(term_wait_exit(t));
  EXPECT_EQ(term_exit_code(t), status);
  EXPECT_TRUE(term_same_mode(t.initial_mode, term_mode(t)));
}

// The end of a run that showed its file: the closing line, exit code 0.
void expect_orderly_end(term_session& t) { expect_end(t, 0); }

void expect_lines(term_session& t, int first_row, int first_line, int last_line) {
  for (int n = first_line; n <= last_line; ++n) {
    EXPECT_EQ(term_row_text(t, first_row + n - first_line), "line " + std::to_string(n));
  }
}

TEST(tintview_e2e, empty_file_pauses_at_once) {
  scratch_folder folder;
  folder.write("empty.txt", "");
  term_session t;
  ASSERT_TRUE(start_viewer(t, folder, "empty.txt"));
  ASSERT_TRUE(wait_for_row(t, 0, "<MoRE>"));
  expect_waiting(t);
  EXPECT_EQ(term_find(t, "Exiting usage").row, -1);
  term_send(t, "x");
  ASSERT_TRUE(term_wait_for_text(t, "Exiting usage of TintView v1.68 Beta."));
  EXPECT_EQ(term_row_text(t, 2), "  Exiting usage of TintView v1.68 Beta.");
  expect_orderly_end(t);
}

TEST(tintview_e2e, file_of_23_lines_pauses_twice) {
  scratch_folder folder;
  folder.write("pages.txt", numbered_lines(23));
  term_session t;
  ASSERT_TRUE(start_viewer(t, folder, "pages.txt"));
  ASSERT_TRUE(wait_for_row(t, 23, "<MoRE>"));
  expect_lines(t, 0, 1, 23);
  expect_waiting(t);
  term_send(t, key_enter);
  ASSERT_TRUE(wait_for_row(t, 24, "<MoRE>"));  // the final pause right after the page pause
  expect_waiting(t);
  EXPECT_EQ(term_find(t, "Exiting usage").row, -1);
  term_send(t, key_down);  // a cursor key is one key
  ASSERT_TRUE(term_wait_for_text(t, "Exiting usage of TintView v1.68 Beta."));
  expect_orderly_end(t);
}

TEST(tintview_e2e, file_of_24_lines_shows_the_last_line_after_the_pause) {
  scratch_folder folder;
  folder.write("pages.txt", numbered_lines(24));
  term_session t;
  ASSERT_TRUE(start_viewer(t, folder, "pages.txt"));
  ASSERT_TRUE(wait_for_row(t, 23, "<MoRE>"));
  expect_lines(t, 0, 1, 23);
  EXPECT_EQ(term_find(t, "line 24").row, -1);
  expect_waiting(t);
  term_send(t, " ");
  // Line 24 and the final pause scroll the screen up by one row.
  ASSERT_TRUE(wait_for_row(t, 24, "<MoRE>"));
  EXPECT_EQ(term_row_text(t, 23), "line 24");
  EXPECT_EQ(term_row_text(t, 22), "<MoRE>");
  expect_lines(t, 0, 2, 23);
  expect_waiting(t);
  term_send(t, "q");
  ASSERT_TRUE(term_wait_for_text(t, "Exiting usage of TintView v1.68 Beta."));
  expect_orderly_end(t);
}

TEST(tintview_e2e, shown_line_takes_its_colours) {
  scratch_folder folder;
  folder.write("colours.txt", "`4Red `2Green`x `%White `$`\r\n");
  term_session t;
  ASSERT_TRUE(start_viewer(t, folder, "colours.txt"));
  ASSERT_TRUE(wait_for_row(t, 1, "<MoRE>"));
  EXPECT_EQ(term_row_text(t, 0), "Red Green White");
  const std::vector<int> colours = {4, 4, 4, 4, 2, 2, 2, 2, 2, 2, 15, 15, 15, 15, 15};
  for (std::size_t col = 0; col < colours.size(); ++col) {
    EXPECT_EQ(term_cell_colour(t, 0, static_cast<int>(col)), colours[col]) << "column " << col;
  }
  EXPECT_EQ(term_cell_colour(t, 1, 0), 11);  // "<" of the pause
  EXPECT_EQ(term_cell_colour(t, 1, 1), 2);   // "MoRE"
  term_send(t, key_enter);
  expect_orderly_end(t);
}

TEST(tintview_e2e, news_file_is_cleaned_and_shown) {
  scratch_folder folder;
  folder.write("lognow.txt", "`.`0Seth sings`.\r\n `.kept");
  term_session t;
  ASSERT_TRUE(start_viewer(t, folder, "LOGNOW.TXT"));
  ASSERT_TRUE(wait_for_row(t, 2, "<MoRE>"));
  EXPECT_EQ(term_row_text(t, 0), "  Seth sings");
  EXPECT_EQ(term_cell_colour(t, 0, 2), 10);
  EXPECT_EQ(term_row_text(t, 1), " kept");
  term_send(t, key_enter);
  expect_orderly_end(t);
  EXPECT_EQ(folder.read("lognow.txt"), "  `0Seth sings`.\r\n `.kept\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder.path + "/LOGNOW.TMP"));
  EXPECT_FALSE(std::filesystem::exists(folder.path + "/lognow.txX"));
}

// The news file named by a path, absolute or relative, is cleaned in its own
// directory: the lock files and the temporary file stand beside it, and a lock
// file of the same name in the current directory is none of its business.
TEST(tintview_e2e, news_file_given_by_path_is_cleaned_in_its_own_directory) {
  for (const bool absolute : {true, false}) {
    SCOPED_TRACE(absolute ? "absolute path" : "relative path");
    scratch_folder folder;
    std::filesystem::create_directories(folder.path + "/bbs/lord");
    folder.write("bbs/lord/LOGNOW.TXT", "`.`0Seth sings\r\n");
    folder.write("lognow.txX", "");  // another directory's lock: it stays
    term_session t;
    const std::string argument = (absolute ? folder.path + "/" : std::string()) + "bbs/lord/LogNow.txt";
    ASSERT_TRUE(start_viewer(t, folder, argument));
    ASSERT_TRUE(wait_for_row(t, 1, "<MoRE>"));
    EXPECT_EQ(term_row_text(t, 0), "  Seth sings");
    term_send(t, key_enter);
    expect_orderly_end(t);
    EXPECT_EQ(folder.read("bbs/lord/LOGNOW.TXT"), "  `0Seth sings\r\n");
    EXPECT_TRUE(std::filesystem::exists(folder.path + "/lognow.txX"));
    for (const char* name : {"bbs/lord/LOGNOW.TMP", "bbs/lord/lognow.txX", "bbs/lord/lognow.tmX", "LOGNOW.TMP",
                             "lognow.tmX"}) {
      EXPECT_FALSE(std::filesystem::exists(folder.path + "/" + name)) << name << " left behind";
    }
  }
}

// A directory where the temporary file belongs ends the repair with a runtime
// error that names it; the news file stays as it was, the terminal is restored.
TEST(tintview_e2e, directory_in_the_temporary_files_place_is_a_clear_error) {
  scratch_folder folder;
  folder.write("LOGNOW.TXT", "`.news\r\n");
  std::filesystem::create_directory(folder.path + "/LOGNOW.TMP");
  term_session t;
  ASSERT_TRUE(start_viewer(t, folder, "lognow.txt"));
  ASSERT_TRUE(term_wait_exit(t));
  EXPECT_EQ(term_exit_code(t), 2);
  EXPECT_TRUE(term_same_mode(t.initial_mode, term_mode(t)));
  EXPECT_NE(term_screen_text(t).find("Runtime error 21: cannot create the temporary file"), std::string::npos)
      << term_screen_text(t);
  EXPECT_EQ(folder.read("LOGNOW.TXT"), "`.news\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder.path + "/lognow.txX"));
  EXPECT_FALSE(std::filesystem::exists(folder.path + "/lognow.tmX"));
}

// A run of text on one row and the colour of each of its cells.
struct coloured_run {
  int row;
  int col;
  std::string text;
  int colour;
};

TEST(tintview_e2e, missing_file_report) {
  scratch_folder folder;
  term_session t;
  ASSERT_TRUE(start_viewer(t, folder, "missing.txt"));
  expect_end(t, 2);
  std::string rule;
  for (int i = 0; i < 29; ++i) rule += "-=";
  rule += "-";
  const std::vector<std::string> rows = {"",
                                         "     TintView v1.68 Beta by the ZYN tools team.",
                                         "     Maintained by the ZYN tools team.",
                                         "",
                                         "     Compile date:  May 02, 2010.",
                                         "",
                                         rule,
                                         "  ERROR!",
                                         "",
                                         "  File \"MISSING.TXT\" does not exist!",
                                         "  Exiting TINTVIEW.EXE now.",
                                         "",
                                         "",
                                         "tintview: missing.txt: No such file or directory"};
  for (std::size_t row = 0; row < rows.size(); ++row) {
    EXPECT_EQ(term_row_text(t, static_cast<int>(row)), rows[row]) << "row " << row;
  }
  const std::vector<coloured_run> runs = {
      {1, 5, "TintView ", 12},    {1, 14, "v1.68 Beta ", 10}, {1, 25, "by ", 15},
      {1, 28, "the ZYN tools team", 11}, {4, 5, "Compile date:  ", 11}, {4, 20, "May 02, 2010.", 14},
      {7, 2, "ERROR!", 12},       {9, 2, "File ", 15},        {9, 7, "\"MISSING.TXT\"", 11},
      {9, 21, "does not exist!", 15}, {10, 2, "Exiting ", 12}, {10, 10, "TINTVIEW.EXE ", 10},
      {10, 23, "now.", 12}};
  for (const coloured_run& r : runs) {
    for (std::size_t i = 0; i < r.text.size(); ++i) {
      const int col = r.col + static_cast<int>(i);
      EXPECT_EQ(term_cell_colour(t, r.row, col), r.colour) << "\"" << r.text << "\" at row " << r.row;
    }
  }
  for (int col = 0; col < 59; ++col) EXPECT_EQ(term_cell_colour(t, 6, col), col % 2 == 0 ? 2 : 11) << col;
  EXPECT_EQ(term_output(t).find("\x1b[2J"), std::string::npos);  // the error path does not clear the screen
}

TEST(tintview_e2e, missing_argument_report) {
  scratch_folder folder;
  term_session t;
  term_options options;
  options.working_dir = folder.path;
  ASSERT_TRUE(term_start(t, TINTVIEW_BIN, {}, options));
  expect_end(t, 2);
  EXPECT_EQ(term_row_text(t, 9), "  This program needs the filename of the file to display!");
  EXPECT_EQ(term_row_text(t, 10), "  Exiting TINTVIEW.EXE now.");
  EXPECT_EQ(term_row_text(t, 13), "tintview: missing file operand");
}

// Every escape sequence in the output is one of the program's own: a colour
// (SGR) or the clear screen with the cursor home.
testing::AssertionResult only_own_sequences(const std::string& out) {
  for (std::size_t at = out.find('\x1b'); at != std::string::npos; at = out.find('\x1b', at + 1)) {
    std::size_t end = at + 1;
    if (end < out.size() && out[end] == '[') {
      ++end;
      while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';')) ++end;
      if (end < out.size() && (out[end] == 'm' || out[end] == 'H' || out.compare(at, 4, "\x1b[2J") == 0)) continue;
    }
    return testing::AssertionFailure() << "foreign sequence at byte " << at << ": "
                                       << testing::PrintToString(out.substr(at, 12));
  }
  return testing::AssertionSuccess();
}

TEST(tintview_e2e, terminal_sequences_in_the_file_are_shown_not_obeyed) {
  scratch_folder folder;
  const std::string hostile = "\x1b[2J\x1b]0;title\x07\x1b[?1049h\x9b" "31m\x1b" "c\r\n"
                              "\xc9\xcd\xbb" + std::string(1, '\0') + "\x7f\xff\r\n";
  folder.write("hostile.txt", hostile);
  term_session t;
  ASSERT_TRUE(start_viewer(t, folder, "hostile.txt"));
  ASSERT_TRUE(wait_for_row(t, 2, "<MoRE>"));
  EXPECT_EQ(term_row_text(t, 0), "←[2J←]0;title•←[?1049h¢31m←c");
  EXPECT_EQ(term_row_text(t, 1), "╔═╗ ⌂\u00a0");
  term_send(t, key_enter);
  expect_orderly_end(t);
  EXPECT_TRUE(only_own_sequences(term_output(t)));
  EXPECT_EQ(term_output(t).find_first_of(std::string("\x07\x9b", 2)), std::string::npos);
}

TEST(tintview_e2e, binary_file_is_shown_harmlessly) {
  scratch_folder folder;
  std::string bytes;
  unsigned value = 12345;
  for (int i = 0; i < 65536; ++i) {
    value = value * 1103515245u + 12345u;
    const char b = static_cast<char>((value >> 16) & 0xFF);
    bytes += b == 26 ? 'z' : b;  // a Ctrl-Z would end the file early
  }
  folder.write("binary.dat", bytes);
  term_session t;
  ASSERT_TRUE(start_viewer(t, folder, "binary.dat"));
  term_send(t, std::string(400, 'k'));  // keys typed ahead for every pause
  ASSERT_TRUE(term_wait_for_text(t, "Exiting usage of TintView v1.68 Beta.", 20000));
  expect_orderly_end(t);
  EXPECT_TRUE(only_own_sequences(term_output(t)));
}

TEST(tintview_e2e, news_file_of_100_mb_with_long_lines) {
  scratch_folder folder;
  const std::string line = "`." + std::string(99996, 'n') + "\r\n";  // 100,000 bytes
  std::string news;
  news.reserve(line.size() * 1000);
  for (int i = 0; i < 1000; ++i) news += line;
  folder.write("LOGNOW.TXT", news);
  term_session t;
  ASSERT_TRUE(start_viewer(t, folder, "lognow.txt"));
  term_send(t, std::string(50, 'k'));  // 1000 lines: 43 page pauses and the final one
  ASSERT_TRUE(term_wait_for_text(t, "Exiting usage of TintView v1.68 Beta.", 60000));
  expect_orderly_end(t);
  // Each line was shown as its first 255 characters: the two blanks and 253 "n".
  EXPECT_NE(term_find(t, "  " + std::string(78, 'n')).row, -1);
  const std::string cleaned = folder.read("LOGNOW.TXT");
  ASSERT_EQ(cleaned.size(), news.size());
  const std::string cleaned_line = "  " + line.substr(2);
  EXPECT_EQ(cleaned.compare(0, line.size(), cleaned_line), 0);
  EXPECT_EQ(cleaned.compare(cleaned.size() - line.size(), line.size(), cleaned_line), 0);
}

struct command_case {
  const char* name;
  std::vector<std::string> args;
  int exit_code;
  std::string shown;  // a text on the screen
};
void PrintTo(const command_case& c, std::ostream* os) { *os << c.name; }  // the case name in failure messages

class tintview_command_line : public testing::TestWithParam<command_case> {};

TEST_P(tintview_command_line, ends_as_expected) {
  scratch_folder folder;
  folder.write("a.txt", "hello\r\n");
  const command_case& c = GetParam();
  term_session t;
  term_options options;
  options.working_dir = folder.path;
  ASSERT_TRUE(term_start(t, TINTVIEW_BIN, c.args, options));
  ASSERT_TRUE(term_wait_for_text(t, c.shown));
  if (c.shown == "<MoRE>") term_send(t, key_enter);
  ASSERT_TRUE(term_wait_exit(t));
  EXPECT_EQ(term_exit_code(t), c.exit_code);
  EXPECT_TRUE(term_same_mode(t.initial_mode, term_mode(t)));
}

INSTANTIATE_TEST_SUITE_P(
    tintview_e2e, tintview_command_line,
    testing::Values(command_case{"help", {"--help"}, 0, "Usage: tintview [OPTION]... FILE"},
                    command_case{"version", {"--version"}, 0, "tintview (ZYN tools) 1.68 Beta"},
                    command_case{"bad_option", {"--fast", "a.txt"}, 2, "invalid option '--fast'"},
                    command_case{"bad_colour", {"--color=pink", "a.txt"}, 2, "invalid argument 'pink'"},
                    command_case{"end_of_options", {"--no-delay", "--", "--help"}, 2, "\"--HELP\" does not exist!"},
                    command_case{"colour_never", {"--no-delay", "--color=never", "a.txt"}, 0, "<MoRE>"},
                    // A page waits for nothing, not even without --no-delay.
                    command_case{"page_to_the_terminal", {"--html", "a.txt"}, 0, "<pre>"},
                    command_case{"page_without_file", {"--html"}, 2, "tintview: missing file operand"},
                    command_case{"page_of_a_missing_file", {"--html=p.html", "nosuch.txt"}, 2,
                                 "tintview: nosuch.txt: No such file or directory"},
                    command_case{"page_without_name", {"--html=", "a.txt"}, 2, "'--html' needs a file name"}),
    [](const testing::TestParamInfo<command_case>& info) { return std::string(info.param.name); });

}  // namespace
