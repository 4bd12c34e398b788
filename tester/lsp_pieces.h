// The pieces of a script line as the run reads them, for the editor: the
// keywords the dispatcher's tests find (with the condition text they leave
// for the tests after a condition), labels and jump targets, comments and
// header lines, the condition words' names, numbers and operators, change
// operands, and in text the colour codes, macros and "@*@" tokens.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "interpreter/attributes.h"
#include "interpreter/keyword_table.h"

enum class piece_kind : std::uint8_t {
  keyword,      // a command keyword
  label,        // a label line's text
  jump_target,  // the label a "@GOTO@" searches for
  file_name,    // the script of a "@RUNZYN@"
  choices,      // the letters of a "@PROMPT@"
  comment,      // a comment line's text
  header,       // a header word ("@NAME@" ...) of a comment line
  flag_word,    // a flag word of a condition
  name,         // an attribute name of a condition or a change operand
  unknown_name, // a word of a condition that names nothing
  number,
  operator_sign,
  colour_code,  // "`" and a code character
  macro,        // "`" and a macro character
  token,        // "@*@NAME@*@"
};

struct line_piece {
  std::uint32_t column = 0;  // from 0, in bytes
  std::uint32_t length = 0;
  piece_kind kind = piece_kind::keyword;
  const keyword_test* keyword = nullptr;      // keyword: its test
  const attribute_word* word = nullptr;       // name, token: the attribute word
  const flag_word* flag = nullptr;            // flag_word
  bool in_condition = false;                  // name: in a condition (else in a change operand)
};

// The pieces of the line (code page 437 bytes, at most 255), in column order.
std::vector<line_piece> line_pieces(std::string_view line);

// The piece that holds the column (its end included); null for none.
const line_piece* piece_at(const std::vector<line_piece>& pieces, std::uint32_t column);
