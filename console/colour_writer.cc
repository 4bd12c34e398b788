#include "console/colour_writer.h"

#include <cstdint>

#include "console/console_output.h"
#include "console/terminal.h"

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
constexpr code_colours make_code_colours(bool blinking_codes) {
  code_colours codes{};
  for (int c = 0; c < 256; ++c) {
    const char code = static_cast<char>(c);
    int value = code_colour(code);
    if (value < 0 && blinking_codes && (code == ')' || code == 'r')) value = 4 + 16;
    if (value < 0 && blinking_codes && code == 'y') value = 14 + 16;
    codes[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(value);
  }
  return codes;
}
constexpr code_colours plain_codes = make_code_colours(false);
constexpr code_colours blinking_code_colours = make_code_colours(true);

// Writes the text, applying its colour codes, piece by piece: the text
// between two codes is written in the same pass that finds the next one.
void write_coded_pieces(std::string_view text, bool blinking_codes) {
  std::size_t i = 0;
  while (i < text.size()) {
    i += console_text_until(text.substr(i), '`');
    if (i == text.size()) break;
    if (i + 1 < text.size()) {
      char code = text[i + 1];
      int colour = basic_code_colour(code);
      if (colour >= 0) {
        console_set_colour(colour, false);
      } else if (blinking_codes && (code == ')' || code == 'r')) {
        console_set_colour(4, true);
      } else if (blinking_codes && code == 'y') {
        console_set_colour(14, true);
      }
      i += 2;
    } else {
      i += 1;  // a lone final backtick is dropped
    }
  }
}

// Writes the text, applying its colour codes; `blinking_codes` adds ")", "r"
// and "y". A short text goes out in one pass.
void write_coded(std::string_view text, bool blinking_codes) {
  if (console_coded_text(text, blinking_codes ? blinking_code_colours : plain_codes)) return;
  write_coded_pieces(text, blinking_codes);
}

}  // namespace

int basic_code_colour(char code) { return code_colour(code); }

void colour_write(std::string_view text) { write_coded(text, false); }

void colour_write_line(std::string_view text) {
  write_coded(text, false);
  console_end_line();
}

void colour_write_file_line(std::string_view text) {
  if (!console_coded_text_bytewise(text, plain_codes)) write_coded_pieces(text, false);
  console_end_line();
}

void colour_write_chars(std::string_view text, int end_line) {
  // A short text goes out with its blank and line end in the same pass.
  if (console_coded_text(text, blinking_code_colours, end_line == 1)) return;
  write_coded_pieces(text, true);
  if (end_line == 1) blank_line();
}

void colour_write_scanned_chars(std::string_view text, const text_scan& scan, int end_line) {
  if (console_scanned_text(text, scan, blinking_code_colours, end_line == 1)) return;
  write_coded_pieces(text, true);
  if (end_line == 1) blank_line();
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

blinking_code blinking_code_of(char code) {
  const int value = blinking_code_colours[static_cast<unsigned char>(code)];
  if (value < 0) return {};
  return {value & 15, value >= 16};
}

std::string shown_text(std::string_view text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '`') {
      ++i;  // the code character, or nothing after a final backtick
      continue;
    }
    shown.push_back(text[i]);
  }
  return shown;
}
