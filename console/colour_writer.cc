#include "console/colour_writer.h"

#include "console/terminal.h"

namespace {

// Writes the text, applying its colour codes; `blinking_codes` adds ")", "r" and "y".
// The text between two codes is written in the same pass that finds the next one.
void write_coded(std::string_view text, bool blinking_codes) {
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

}  // namespace

int basic_code_colour(char code) {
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

void colour_write(std::string_view text) { write_coded(text, false); }

void colour_write_line(std::string_view text) {
  write_coded(text, false);
  console_end_line();
}

void colour_write_chars(std::string_view text, int end_line) {
  write_coded(text, true);
  if (end_line == 1) {
    console_text(" ");
    console_end_line();
  }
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
