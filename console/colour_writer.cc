#include "console/colour_writer.h"

#include "console/colour_codes.h"
#include "console/console_output.h"
#include "console/terminal.h"

namespace {

// Writes the text, applying its colour codes, run by run: the fallback of a
// text that the one-pass output does not take.
void write_coded_pieces(std::string_view text, const code_colours& codes) {
  split_coded_text(
      text, codes, [](std::string_view run) { console_text(run); },
      [](int foreground, bool blink) { console_set_colour(foreground, blink); });
}

// Writes the text, applying its colour codes. A short text goes out in one pass.
void write_coded(std::string_view text, const code_colours& codes) {
  if (console_coded_text(text, codes)) return;
  write_coded_pieces(text, codes);
}

}  // namespace

int basic_code_colour(char code) { return basic_codes[static_cast<unsigned char>(code)]; }

void colour_write(std::string_view text) { write_coded(text, basic_codes); }

void colour_write_line(std::string_view text) {
  write_coded(text, basic_codes);
  console_end_line();
}

void colour_write_file_line(std::string_view text) {
  if (!console_coded_text_bytewise(text, basic_codes)) write_coded_pieces(text, basic_codes);
  console_end_line();
}

void colour_write_chars(std::string_view text, int end_line) {
  // A short text goes out with its blank and line end in the same pass.
  if (console_coded_text(text, blinking_codes, end_line == 1)) return;
  write_coded_pieces(text, blinking_codes);
  if (end_line == 1) blank_line();
}

void colour_write_scanned_chars(std::string_view text, const text_scan& scan, int end_line) {
  if (console_scanned_text(text, scan, blinking_codes, end_line == 1)) return;
  write_coded_pieces(text, blinking_codes);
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
  const int value = blinking_codes[static_cast<unsigned char>(code)];
  if (value < 0) return {};
  return {value & 15, value >= 16};
}

std::string shown_text(std::string_view text) {
  std::string shown;
  split_coded_text(
      text, blinking_codes, [&](std::string_view run) { shown.append(run); }, [](int, bool) {});
  return shown;
}
