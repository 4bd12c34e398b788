/*
 * Writes coded and plain texts through the console's calls, choosing the basic or the blinking
 * code table, and answers lookups from the same tables.
 */
#include "console/colour_writer.h"

#include "console/colour_codes.h"
#include "console/console_output.h"

// The cast keeps a byte of 128 or more from indexing below zero where char is signed.
int basic_code_colour(char code) { return basic_codes[static_cast<unsigned char>(code)]; }

void colour_write(std::string_view text) { console_coded_text(text, basic_codes); }

void colour_write_line(std::string_view text) {
  console_coded_text(text, basic_codes);
  console_end_line();
}

// An end_line other than 1, such as 2 or -1, leaves the line open.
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

blinking_code blinking_code_of(char code) {
  const int value = blinking_codes[static_cast<unsigned char>(code)];
  if (value < 0) return {};
  // A value of 20 gives colour 4 and blink.
  return {value & 15, value >= 16};
}

std::string shown_text(std::string_view text) {
  std::string shown;
  split_coded_text(
      text, blinking_codes, [&](std::string_view run) { shown.append(run); }, [](int, bool) {});
  return shown;
}
