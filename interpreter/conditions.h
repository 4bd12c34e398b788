// Conditions of "@IF@" and "@IFNOT@": flag words and comparisons of two
// operands, each a number, an attribute name or one arithmetic operation.
#pragma once

#include <cstdint>
#include <string_view>

// True when the rest of the line is to run: the condition word's value for
// sense true, its opposite for sense false. The text is upper case.
bool evaluate_condition(std::string_view condition_text, bool sense);

// Value of an operand: one operation when it holds an operator, else a term.
std::int32_t operand_value(std::string_view operand);

// True when the text holds any of "\", "/", "*", "+" and "-".
bool has_operator(std::string_view operand);

// Value of one operation on two terms (the operator kind chosen by priority).
std::int32_t expression_value(std::string_view operand);

// Value of a number or an attribute name, with an optional leading "-".
std::int32_t attribute_value(std::string_view term);
