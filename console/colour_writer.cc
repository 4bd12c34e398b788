#include "console/colour_writer.h"

#include <cstdint>

#include "console/console_output.h"

namespace {

// The colour of a basic code character; -1 for any other.
constexpr int code_colour(char code) {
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

// What each code does, with or without the blinking codes ")", "r" and "y".
constexpr code_colours make_code_colours(bool with_blinking) {
  code_colours codes{};
  for (int c = 0; c < 256; ++c) {
    const char code = static_cast<char>(c);
    int value = code_colour(code);
    if (value < 0 && with_blinking && (code == ')' || code == 'r')) value = 4 + 16;
    if (value < 0 && with_blinking && code == 'y') value = 14 + 16;
    codes[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(value);
  }
  return codes;
}
constexpr code_colours basic_codes = make_code_colours(false);
constexpr code_colours blinking_codes = make_code_colours(true);

}  // namespace

int basic_code_colour(char code) { return code_colour(code); }

void colour_write(std::string_view text) { console_coded_text(text, basic_codes); }

void colour_write_line(std::string_view text) {
  console_coded_text(text, basic_codes);
  console_end_line();
}

void colour_write_chars(std::string_view text, int end_line) {
  console_coded_text(text, blinking_codes, end_line == 1);
}

void plain_write(std::string_view text) { console_text(text); }

void plain_write_line(std::string_view text) {
  console_text(text);
  console_end_line();
}

void clear_screen() { console_clear_screen(); }

void blank_line() {
  console_text(" ");
  console_end_line();
}
