// The LORD colour codes: what each code character after a backtick does in
// the writers' two tables (the basic codes of every colour-coded text, and
// the basic codes with the blinking ones of script text), and the one walk
// that splits a coded text into its runs of text and its codes, for every
// writer of coded text (the terminal's and the web page's) and for a view of
// the source that shows the codes themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/console_output.h"

namespace colour_code_detail {

// The colour of a basic code character; -1 for any other.
constexpr int basic_colour(char code) {
  if (code >= '1' && code <= '9') return code - '0';
  switch (code) {
    case '0': return 10;
    case '!': return 11;
    case '@': return 12;
    case '#': return 13;
    case '$': return 14;
    case '%': return 15;
    default: return -1;
  }
}

// The table of every code character, with or without the blinking codes
// ")" and "r" (red) and "y" (yellow).
constexpr code_colours make_table(bool blinking) {
  code_colours codes{};
  for (int c = 0; c < 256; ++c) {
    const char code = static_cast<char>(c);
    int value = basic_colour(code);
    if (value < 0 && blinking && (code == ')' || code == 'r')) value = 4 + 16;
    if (value < 0 && blinking && code == 'y') value = 14 + 16;
    codes[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(value);
  }
  return codes;
}

}  // namespace colour_code_detail

// The basic codes: "1" to "9", "0", "!", "@", "#", "$" and "%" (colours 1 to 15).
inline constexpr code_colours basic_codes = colour_code_detail::make_table(false);

// The basic codes and the blinking ones of script text: ")" and "r" blinking
// red, "y" blinking yellow.
inline constexpr code_colours blinking_codes = colour_code_detail::make_table(true);

// Walks a colour-coded text from left to right as its source reads:
// on_text(run) for each run of text between two codes (never empty), and
// on_code(code, value) for each code as it stands in the text (the "`" and
// its character; a lone final "`" alone) with what it does: its colour plus
// 16 for blink, or -1 for a code that changes nothing.
template <typename text_fn, typename code_fn>
void walk_coded_source(std::string_view text, const code_colours& codes, text_fn&& on_text, code_fn&& on_code) {
  while (!text.empty()) {
    const void* tick = std::memchr(text.data(), '`', text.size());
    if (tick == nullptr) {
      on_text(text);
      return;
    }
    const auto at = static_cast<std::size_t>(static_cast<const char*>(tick) - text.data());
    if (at > 0) on_text(text.substr(0, at));
    if (at + 1 == text.size()) {  // a lone final backtick
      on_code(text.substr(at), -1);
      return;
    }
    on_code(text.substr(at, 2), static_cast<int>(codes[static_cast<unsigned char>(text[at + 1])]));
    text.remove_prefix(at + 2);
  }
}

// Walks a colour-coded text from left to right as a writer shows it:
// on_text(run) for each run of text between two codes (never empty),
// on_code(foreground, blink) for each code that the table knows. An unknown
// code and a lone final "`" are dropped.
template <typename text_fn, typename code_fn>
void split_coded_text(std::string_view text, const code_colours& codes, text_fn&& on_text, code_fn&& on_code) {
  walk_coded_source(text, codes, on_text, [&on_code](std::string_view, int value) {
    if (value >= 0) on_code(value & 15, value >= 16);
  });
}
