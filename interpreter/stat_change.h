// Attribute arithmetic of the change commands: rewriting an operand that names
// an attribute into a number, applying an operand to a value with the gain,
// loss and maximum messages, and the message text itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "interpreter/run_loop_state.h"
#include "interpreter/run_state.h"

// Outcome of resolve_operand.
struct operand_rewrite {
  bool rewritten = false;
  std::string operand;  // the sign character and the value, such as "+250"
};

// Looks for attribute names in the working text (upper case) and, for the
// operand whose operator character stands at `position` (from 1), makes the
// term of the last name that applies.
operand_rewrite resolve_operand(const run_state& run, std::string_view working, std::uint8_t position);

// Where a change-operand name first occurs in the working text (from 0);
// npos when it does not, or only within the first three characters.
std::size_t operand_name_position(std::string_view working, std::string_view name);

struct attribute_word;

// The change-operand name whose term replaces the operand at `position`: the
// last of the list that occurs and makes a term; null when none does.
const attribute_word* operand_term_word(std::string_view working, std::uint8_t position);

// Applies the operand to the current value; shows the messages and applies
// the maximum when show_changes is set. Returns the new value.
std::int32_t stat_change(const run_state& run, std::int32_t current, std::string_view operand,
                         std::string_view label, bool plural, std::int32_t maximum);

// An attribute command ("@GOLD@" ... "@FORESTSEARCH@"): rewrites a named
// operand, applies it and stores the result at the attribute's width.
void command_change(command_call& call);

// The gain or loss message for the amount (current minus new value).
std::string change_message(std::string_view label, std::string_view plural, std::int32_t amount, bool loss);

// The quotient truncated toward zero; 0 for a divisor of 0, and the dividend
// itself for INT32_MIN / -1.
std::int32_t safe_divide(std::int32_t dividend, std::int32_t divisor);

// Sum, difference and product keeping the low 32 bits.
std::int32_t wrap_add(std::int32_t a, std::int32_t b);
std::int32_t wrap_subtract(std::int32_t a, std::int32_t b);
std::int32_t wrap_multiply(std::int32_t a, std::int32_t b);
