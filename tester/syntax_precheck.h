// The syntax pre-check: reads the script once, counts its lines and code
// lines, and reports every malformed "@IF@" line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "interpreter/run_state.h"

// What is wrong with an "@IF@" line.
enum class precheck_error {
  no_blank_after_command = 1,  // the fifth character is not a blank
  no_parameters = 2,           // nothing after the command and its blank
  one_parameter = 3,           // no blank between the condition and what it runs
};

// The errors that one line draws, in the order in which they are reported.
struct line_errors {
  std::array<precheck_error, 2> kinds{};
  int count = 0;
};

// The errors of one line: only a line that starts with "@IF@" (exactly, in
// capitals) is examined.
line_errors precheck_line(std::string_view line);

// Writes the error line of the kind for the line number.
void report_syntax_error(precheck_error kind, std::string_view command, std::int16_t line_number);

// Shows the banner, reads the script at `path`, counts its lines into
// total_lines and code_lines, reports each bad "@IF@" line and writes the
// error count (as a 16-bit count); returns the exact number of errors, so that
// a count that wrapped to 0 or below still refuses the script.
int check_script_syntax(run_state& run, const std::string& path);

// The line that refuses a script with errors.
void refuse_script();
