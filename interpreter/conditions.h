// Conditions of "@IF@" and "@IFNOT@": flag words and comparisons of two
// operands, each a number, an attribute name or one arithmetic operation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/attributes.h"
#include "interpreter/run_state.h"

// How a condition word compares, and where its operator stands.
enum class comparison { none, less, greater, not_equal, equal };

struct comparison_split {
  comparison kind = comparison::none;
  std::size_t at = 0;     // position of the operator (from 0)
  std::size_t width = 0;  // 1, or 2 for "<>"
};

// The comparison a condition word makes, by the run's order of rules ("="
// decides last, so "<=" and ">=" compare for equality).
comparison_split split_comparison(std::string_view word);

// True when the rest of the line is to run: the condition word's value for
// sense true, its opposite for sense false. The text is upper case.
bool evaluate_condition(const run_state& run, std::string_view condition_text, bool sense);

// What a condition decided, for the trace: the word, the values it compared
// and its value, and whether the rest of the line runs ("GOLD>9: 36454 > 9:
// true, the rest runs").
std::string describe_condition(const run_state& run, std::string_view condition_text, bool sense);

// The fields a condition word reads, each once, in the order read (the right
// operand first, as it is evaluated first): a flag word's field (the hit
// points and their maximum for "HEALED", the marriage for "MARRIED"), each
// named term's field (gold and bank for "ALLGOLD", the class and its counter
// for "SKILL" and "SKILLUSE").
std::vector<field_id> condition_reads(std::string_view word);

// Value of an operand: one operation when it holds an operator, else a term.
std::int32_t operand_value(const run_state& run, std::string_view operand);

// True when the text holds any of "\", "/", "*", "+" and "-".
bool has_operator(std::string_view operand);

// Where the operation of an operand splits it (from 0): the first "\" if there
// is one, else the first "/", "*", "+" or "-" in that order; npos for none.
std::size_t expression_operator(std::string_view operand);

// Value of one operation on two terms (the operator kind chosen by priority).
std::int32_t expression_value(const run_state& run, std::string_view operand);

// Value of a number or an attribute name, with an optional leading "-".
std::int32_t attribute_value(const run_state& run, std::string_view term);
