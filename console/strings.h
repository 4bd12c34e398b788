// Text helpers: numbers with and without separators, number reading, upper-casing,
// runs of blanks and the removal of colour codes. Texts hold at most 255 characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t max_text = 255;

// The text cut to at most `limit` characters.
std::string cut_text(std::string_view text, std::size_t limit = max_text);

// Cuts the text in its own room to at most `limit` characters.
inline void cut_in_place(std::string& text, std::size_t limit = max_text) {
  if (text.size() > limit) text.resize(limit);
}

// Decimal text of the value, "-" for negatives.
std::string number_text(std::int32_t value);

// Decimal text with "," between groups of three digits; never "," right after "-".
std::string thousands_text(std::int32_t value);

// Room for the longest decimal text: a sign, ten digits and three ",".
inline constexpr std::size_t decimal_room = 14;

// Writes number_text (or thousands_text when `grouped`) of the value at `out`,
// which has room for decimal_room bytes; the number of bytes written.
std::size_t decimal_into(char* out, std::int32_t value, bool grouped);

// Outcome of the conversion rule: a value, or the position (from 1) where it failed.
struct parsed_number {
  bool ok = false;
  std::int32_t value = 0;
  int fail_position = 0;
};

// Converts the whole text (blanks before, sign, decimal or "$" hexadecimal).
parsed_number parse_number(std::string_view text);

// The value at the start of the text; 0 when there is none. Never fails.
std::int32_t text_to_number(std::string_view text);

// The converted value, 0 whenever the conversion fails anywhere.
std::int32_t strict_number(std::string_view text);

// The value of a text of one to nine decimal digits and nothing else (which
// the conversion always takes); false for any other text. Inline: it is the
// quick test in front of the whole conversion on the hot paths.
inline bool short_digits_value(std::string_view text, std::int32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  std::uint32_t digits = 0;
  for (char c : text) {
    const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(c)) - '0';
    if (digit > 9) return false;
    digits = digits * 10 + digit;
  }
  value = static_cast<std::int32_t>(digits);
  return true;
}

// "a".."z" turned into capitals; everything else unchanged.
std::string upper_case(std::string_view text);

// `count` blanks (none for 0 or less, 255 at most).
std::string blanks(int count);

// The text without the blanks (character 32) at its start and end.
std::string_view trimmed_blanks(std::string_view text);

// `count` copies of the character (none for 0 or less, 255 at most).
std::string repeat_char(int count, char c);

// The text without its colour codes (the basic codes and ")").
std::string strip_colour_codes(std::string_view text);

// True when a backtick and this character make a colour code that
// strip_colour_codes removes.
bool is_colour_code_character(char c);
