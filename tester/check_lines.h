// The checks of zyntest --check that one line shows by itself: the pre-check
// of "@IF@" lines (precheck), keyword-like words no keyword matches
// (unknown-command), lines the run cuts (line-length), tabs and UTF-8
// (encoding), and the operands and conditions of each step of the line; and
// the comment that silences checks for the next line, whose names must be
// those of checks (unknown-check).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/script_graph.h"
#include "tester/check_diagnostics.h"

// One line as the checker read it.
struct checked_line {
  std::uint32_t number = 1;     // from 1
  std::string_view text;        // as the run reads it: at most 255 characters
  std::size_t length = 0;       // the line's length in the file (cut at the reader's limit)
  bool first_script = true;     // the pre-check reads this script
};

// The longest line the checker reads whole; a longer one is reported as at least this long.
inline constexpr std::size_t check_line_limit = 65536;

// Checks the line; `steps` is room for the steps of the line.
void check_line(const checked_line& line, std::vector<script_step>& steps, std::vector<diagnostic>& out);

// A name of a "@;@ zyntest: ignore NAME..." comment and where it stands.
struct ignored_check {
  std::string name;
  std::uint32_t column = 1;  // from 1
};

// The names of an ignore comment; empty for any other line.
std::vector<ignored_check> ignored_checks(std::string_view line);
