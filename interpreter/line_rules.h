// How the run reads the parts of a script line: a command's operand, a numeric
// operand, the condition word, and the label search's rule with the targets
// of the jump commands. The run and the checker share these readings.
#pragma once

#include <bit>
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

// The first 16 bytes of a text in two words (in memory order), zeros past
// its end, and its size: what a keyword test of at most 16 bytes reads.
struct text_head {
  std::uint64_t words[2];
  std::size_t size;
};

// A keyword of at most 16 bytes as the two words of its bytes and the masks
// of the bytes it has.
struct keyword_words {
  std::uint64_t words[2];
  std::uint64_t masks[2];
  std::size_t size;
};

// The head of a text.
text_head head_of(std::string_view text);

// The words of a keyword of at most 16 bytes, laid out as head_of lays out
// a text's bytes.
constexpr keyword_words words_of(std::string_view keyword) {
  keyword_words k{{0, 0}, {0, 0}, keyword.size()};
  for (std::size_t i = 0; i < keyword.size() && i < 16; ++i) {
    const unsigned shift = std::endian::native == std::endian::little ? 8 * (i % 8) : 8 * (7 - i % 8);
    k.words[i / 8] |= std::uint64_t{static_cast<unsigned char>(keyword[i])} << shift;
    k.masks[i / 8] |= std::uint64_t{0xFF} << shift;
  }
  return k;
}

// starts_with_keyword for a keyword of at most 16 bytes, read as two
// compares of words.
inline bool head_starts_with(const text_head& head, const keyword_words& keyword) {
  return head.size >= keyword.size &&
         (((head.words[0] ^ keyword.words[0]) & keyword.masks[0]) | ((head.words[1] ^ keyword.words[1]) & keyword.masks[1])) == 0;
}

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
