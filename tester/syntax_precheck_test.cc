#include "tester/syntax_precheck.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <string>
#include <vector>

#include "console/file_snapshot.h"
#include "console/file_system.h"
#include "console/program_end.h"
#include "console/terminal.h"
#include "test_support.h"
#include "interpreter/run_state.h"
#include "tester/zyntest_flow.h"

namespace {

const std::string kind1 = "  Must have a space after command {15}@IF@";
const std::string kind2 = "  Command {15}@IF@ {2}must have parameters";
const std::string kind3 = "  Command {15}@IF@ {2}requires 2 parameters";

struct precheck : testing::Test {
  std::string dir = make_temp_dir();
  run_state state;

  // Checks a script of the given bytes; gives the error count and the output.
  int check(const std::string& bytes) {
    write_file(dir + "/s.zyn", bytes);
    state = run_state{};
    record_console();
    return check_script_syntax(state, dir + "/s.zyn");
  }

  // Runs zyntest on a script of the folder with a fixed seed.
  int run_program(const std::string& name) {
    zyntest_request request;
    request.program_path = "zyntest";
    request.script = dir + "/" + name;
    request.seed = 1;
    state = run_state{};
    return run_zyntest(state, request).exit_code;
  }
};

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(syntax_error_line, reads_as_written) {
  record_console();
  report_syntax_error(precheck_error::one_parameter, "@IF@", 12);
  EXPECT_EQ(recorded_output(), "{15}ERROR: {2}Line {12}12{2}:   Command {15}@IF@ {2}requires 2 parameters\n");
  record_console();
  report_syntax_error(precheck_error::no_blank_after_command, "@IF@", 1234);
  EXPECT_EQ(recorded_output(), "{15}ERROR: {2}Line {12}1,234{2}:   Must have a space after command {15}@IF@\n");
}

TEST_F(precheck, error_kinds_of_each_line) {
  struct case_row {
    const char* line;
    std::vector<int> kinds;
  };
  const case_row rows[] = {
      {"@IF@ HORSE LABEL", {}}, {"@IF@ HORSE", {3}},   {"@IF@ ", {2}},   {"@IF@X", {1, 2}},
      {"@IF@XY", {1, 3}},       {"@IF@X Y", {1}},      {"@IF@  X", {}},  {"@IF@", {2}},
      {"@IFNOT@ X", {}},        {"@if@ x", {}},        {" @IF@ X", {}},  {"@IF@\tX", {1, 3}},
  };
  for (const case_row& row : rows) {
    int errors = check(std::string(row.line) + "\r\n");
    std::string out = recorded_output();
    SCOPED_TRACE(row.line);
    EXPECT_EQ(errors, static_cast<int>(row.kinds.size()));
    std::size_t expected[4] = {};
    for (int kind : row.kinds) ++expected[kind];
    EXPECT_EQ(count_of(out, kind1), expected[1]);
    EXPECT_EQ(count_of(out, kind2), expected[2]);
    EXPECT_EQ(count_of(out, kind3), expected[3]);
    EXPECT_NE(out.find("{11}" + std::to_string(row.kinds.size()) + " {10}errors found.\n"), std::string::npos);
  }
}

TEST_F(precheck, counts_lines_and_code_lines) {
  struct case_row {
    std::string bytes;
    int total;
    int code;
  };
  const case_row rows[] = {
      {"", 1, 1},
      {"@;@ a\r\n@;@@NAME@ b\r\n@;@", 3, 0},
      {"one\r\n@;@ two\r\nthree\r\n", 3, 2},
      {"a\nb\nc", 3, 3},
      {"a\r\nb\x1a" "after the end\r\n", 2, 2},
  };
  for (const case_row& row : rows) {
    EXPECT_EQ(check(row.bytes), 0);
    EXPECT_EQ(state.total_lines, row.total);
    EXPECT_EQ(state.code_lines, row.code);
  }
}

TEST_F(precheck, line_number_with_separator_in_a_long_script) {
  std::string bytes;
  for (int i = 1; i <= 1500; ++i) bytes += (i == 1234 ? "@IF@ HORSE" : "text") + std::string("\r\n");
  EXPECT_EQ(check(bytes), 1);
  EXPECT_NE(recorded_output().find("Line {12}1,234{2}:"), std::string::npos);
  EXPECT_EQ(state.total_lines, 1500);
}

TEST_F(precheck, counters_wrap_in_sixteen_bits) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += "x\r\n";
  EXPECT_EQ(check(bytes), 0);
  EXPECT_EQ(state.total_lines, -31072);  // 100000 - 65536 = 34464, read as signed 16 bits
  EXPECT_EQ(state.code_lines, -31072);
}

TEST_F(precheck, refuses_a_script_with_errors) {
  // One error is already enough to refuse the script.
  const struct {
    const char* script;
    int errors;
  } rows[] = {{"ok\r\n@IF@ HORSE\r\n", 1}, {"@IF@\r\nok\r\n@IF@X\r\n", 3}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.script);
    write_file(dir + "/bad.zyn", row.script);
    record_console("x");
    EXPECT_EQ(run_program("bad.zyn"), 1);
    std::string out = recorded_output();
    EXPECT_NE(out.find("{11}" + std::to_string(row.errors) + " {10}errors found.\n"
                       "{13}  Errors found, cannot run script.  Please fix them and run again.{15}\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Press any key"), std::string::npos);
    EXPECT_EQ(out.find("ZYN Testing Done."), std::string::npos);
  }
}

TEST_F(precheck, a_clean_script_is_run_and_summed_up) {
  write_file(dir + "/good.zyn", "Hello\r\n");
  record_console("abc");
  EXPECT_EQ(run_program("good.zyn"), 0);
  std::string out = recorded_output();
  std::size_t press = out.find("{11}0 {10}errors found.\n  Press any key to run program!\n \n{11}<{2}MoRE{11}>{2} \n{clear}");
  std::size_t text = out.find("Hello \n");
  std::size_t done = out.find("ZYN Testing Done.");
  ASSERT_NE(press, std::string::npos) << out;
  ASSERT_NE(text, std::string::npos);
  ASSERT_NE(done, std::string::npos);
  EXPECT_LT(press, text);
  EXPECT_LT(text, done);
}

// Past 32,767 lines the line number in an error wraps as the 16-bit counter
// does, and so do the counts of lines and of code lines.
TEST_F(precheck, line_numbers_past_32767_wrap) {
  const struct {
    int line;
    const char* shown;
  } rows[] = {{32767, "32,767"}, {32768, "-32,768"}, {65535, "-1"}, {65536, "0"}, {65537, "1"}, {70000, "4,464"}};
  std::string bytes;
  for (int i = 1; i <= 70000; ++i) {
    bool bad = false;
    for (const auto& row : rows) bad = bad || row.line == i;
    // Every other line up to 40,000 a comment: the code lines wrap apart from the lines.
    bytes += bad ? "@IF@ HORSE" : (i % 2 == 0 && i <= 40000 ? "@;@ note" : "x");
    bytes += "\r\n";
  }
  EXPECT_EQ(check(bytes), 6);
  const std::string out = recorded_output();
  std::size_t at = 0;
  for (const auto& row : rows) {
    const std::size_t found = out.find("Line {12}" + std::string(row.shown) + "{2}:", at);
    ASSERT_NE(found, std::string::npos) << row.line << " in order";
    at = found + 1;
  }
  EXPECT_EQ(state.total_lines, 70000 - 65536);
  // 19,999 comments (line 32,768 is a bad line): 50,001 code lines, read as signed 16 bits.
  EXPECT_EQ(state.code_lines, 50001 - 65536);
}

// A script of many blocks of the line reader: every error is reported, in
// order, with its line's number, and the counts take in every line and
// comment.
TEST_F(precheck, a_long_script_reports_every_error_in_order) {
  std::string bytes;
  record_console();
  int bad = 0;
  int comments = 0;
  for (int i = 1; i <= 120000; ++i) {
    if (i % 997 == 0 || i == 119999) {
      bytes += "@IF@ HORSE";
      report_syntax_error(precheck_error::one_parameter, "@IF@", static_cast<std::int16_t>(i));
      ++bad;
    } else if (i % 11 == 0) {
      bytes += "@;@ a comment of the script";
      ++comments;
    } else {
      bytes += "`2some text of line " + std::to_string(i);
    }
    bytes += i % 5 == 0 ? "\n" : "\r\n";
  }
  const std::string expected = recorded_output();
  ASSERT_GT(bytes.size(), 2u << 20);
  EXPECT_EQ(check(bytes), bad);
  // The output goes on in the colour the line before set: the first
  // report's colour is not written again.
  EXPECT_NE(recorded_output().find(expected.substr(expected.find("ERROR"))), std::string::npos);
  EXPECT_EQ(state.total_lines, static_cast<std::int16_t>(120000 - 65536));
  EXPECT_EQ(state.code_lines, static_cast<std::int16_t>(120000 - comments - 65536));
}

// The pre-check of a script that the snapshot holds reads its copy, with
// the very reports and counts of the disk; and a read that fails leaves the
// counts of the lines read until then (the line whose CR ends the first
// block is not yet among them, nor reported).
TEST_F(precheck, a_snapshot_copy_and_a_failed_read) {
  constexpr std::size_t block = 64 * 1024;
  std::string bytes;
  int lines = 0;
  int bad_lines = 0;
  int comments = 0;
  while (bytes.size() + 12 < block - 7) {
    if (++lines % 3 == 0) {
      bytes += "@;@ comment\r\n";
      ++comments;
    } else {
      bytes += "@IF@ X\r\n";
      ++bad_lines;
    }
  }
  bytes += std::string(block - 7 - bytes.size(), 'a') + "\r\n";  // the line ends 5 bytes before the block's end
  ++lines;
  bytes += "@IF@\r\n@IF@ bad";  // the CR of this "@IF@" is the first block's last byte
  ASSERT_EQ(bytes[block - 1], '\r');
  const int disk_errors = check(bytes);
  const std::string disk_out = recorded_output();
  const run_state disk_state = state;
  EXPECT_EQ(disk_errors, bad_lines + 2);
  EXPECT_EQ(disk_state.total_lines, lines + 2);
  {
    const file_snapshot_scope snapshot;
    EXPECT_EQ(check(bytes), disk_errors);
    ASSERT_NE(snapshot_contents(dir + "/s.zyn"), nullptr);
    write_file(dir + "/s.zyn", "");  // the copy alone counts now
    EXPECT_EQ(check_script_syntax(state = run_state{}, dir + "/s.zyn"), disk_errors);
    EXPECT_EQ(recorded_output(), disk_out + disk_out);
    EXPECT_EQ(state.total_lines, disk_state.total_lines);
    EXPECT_EQ(state.code_lines, disk_state.code_lines);
  }

  write_file(dir + "/s.zyn", bytes);
  state = run_state{};
  record_console();
  file_layer_reset();
  fail_file_operation(4, EIO);  // open, fstat, the first read, the second
  EXPECT_THROW(check_script_syntax(state, dir + "/s.zyn"), program_end);
  file_layer_reset();
  EXPECT_EQ(state.total_lines, lines);
  EXPECT_EQ(state.code_lines, lines - comments);
  const std::string out = recorded_output();
  EXPECT_EQ(count_of(out, kind3), static_cast<std::size_t>(bad_lines));
  EXPECT_EQ(count_of(out, kind2), 0u);
}

// A script that cannot be opened ends the pre-check with the counts at 0,
// whatever they were before.
TEST_F(precheck, a_script_that_cannot_be_opened_leaves_the_counts_at_0) {
  state = run_state{};
  state.total_lines = 7;
  state.code_lines = 5;
  record_console();
  EXPECT_THROW(check_script_syntax(state, dir + "/missing.zyn"), program_end);
  EXPECT_EQ(state.total_lines, 0);
  EXPECT_EQ(state.code_lines, 0);
}
