// The checks of what a command line holds after its keyword: the condition
// word of "@IF@" and "@IFNOT@" (condition, condition-rest), the operand of an
// attribute change and the numeric operand of "@RANDOM@", "@RANDOMU1@" and
// "@SPACE@" (operand). Each finds what the run would read otherwise than it
// is written, by the run's own readings.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "interpreter/keyword_table.h"
#include "tester/check_diagnostics.h"

// Where a keyword stands: the line and the column of the keyword's "@".
struct keyword_place {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
};

// Checks the condition of a condition keyword; `working` is the upper-cased
// text from the keyword on. An empty condition word is left to the pre-check
// when `precheck_reported` is set.
void check_condition(std::string_view working, const keyword_test& test, keyword_place place, bool precheck_reported,
                     std::vector<diagnostic>& out);

// Checks the operand of an attribute change command.
void check_change_operand(std::string_view working, const keyword_test& test, keyword_place place,
                          std::vector<diagnostic>& out);

// Checks a numeric operand that a range or a count is made of.
void check_numeric_operand(std::string_view working, const keyword_test& test, keyword_place place,
                           std::vector<diagnostic>& out);

// Why the text is no number by the strict conversion ("a trailing blank",
// "text after the number", "a number too large", "no number"); empty when it is one.
std::string number_failure(std::string_view text);
