// How the run reads the parts of a script line: a command's operand, a numeric
// operand, the condition word, and the label search's rule with the targets
// of the jump commands. The run and the checker share these readings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The text from `position` (counted from 1) to the end; empty when the text is shorter.
std::string_view operand_at(std::string_view text, std::size_t position);

// A numeric operand: the strict conversion of the text from `position`
// (0 when it fails anywhere, a trailing blank included), reduced to its low 16 bits.
std::uint16_t numeric_operand(std::string_view working, std::size_t position);

// True when the working text starts with the keyword (the dispatcher's test).
bool starts_with_keyword(std::string_view working, std::string_view keyword);

// Where the rest of a condition line starts (from 0) once its condition holds:
// after the condition word and its blank, or at the condition text itself
// (`position`, from 1) when that holds no blank.
std::size_t condition_rest_start(std::string_view line, std::size_t position);

// The script a chain command asks for: the first script's directory and the
// operand (upper case).
std::string chain_path(std::string_view directory, std::string_view working, std::size_t position);

// The condition word of a condition text: the part before its first blank;
// empty when the text holds no blank.
std::string_view condition_word(std::string_view condition_text);

// True when the line is the target of a search for the label: the line,
// upper-cased, equals the label exactly (blanks included).
bool line_matches_label(std::string_view line, std::string_view label);

// The label line a draw of "@RANDOM@" jumps to: "@##" and the number read as
// a 16-bit signed value (a draw above 32767 is negative).
std::string random_target(std::uint16_t drawn);

// The label line an answer of "@YESNO@" or "@PROMPT@" jumps to: "@##" and the key.
std::string answer_target(char key);
