// Screen output of the console: text bytes shown as glyphs, colours, the clear
// screen and line ends, buffered and written to the terminal in large blocks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/text_scan.h"

// Writes text bytes: each byte is shown as a character (code page 437 glyph in
// a UTF-8 locale, "?" for a control byte otherwise); never as a control code.
void console_text(std::string_view bytes);

// Writes text bytes as console_text does, up to the first `stop` byte (which
// is not written); the number of bytes written.
std::size_t console_text_until(std::string_view bytes, char stop);

// Sets the foreground colour (0..15) and the blink flag; the background stays.
void console_set_colour(int foreground, bool blink);

// What each code character after a "`" does: the colour (0..15), plus 16
// for blink; -1 for a code that changes nothing.
using code_colours = std::array<std::int8_t, 256>;

// Writes a short colour-coded text in one pass, as console_text_until and
// console_set_colour would for its pieces and codes (a lone final "`" is
// dropped), and with `end_line` then one blank and a line end as
// console_text(" ") and console_end_line would; false, with nothing written,
// where that pass does not apply (a recording, or a text too long for one
// piece of output).
bool console_coded_text(std::string_view text, const code_colours& codes, bool end_line = false);

// As console_coded_text, for a text of at most max_scanned bytes whose scan
// is at hand: a text of printable ASCII goes out from the scan's backticks
// without its bytes being looked at again.
bool console_scanned_text(std::string_view text, const text_scan& scan, const code_colours& codes,
                          bool end_line = false);

// As console_coded_text, every byte looked at in turn: the rule the scanned
// output keeps to.
bool console_coded_text_bytewise(std::string_view text, const code_colours& codes, bool end_line = false);

// Clears the screen and puts the cursor in the top-left corner.
void console_clear_screen();

// Ends the current screen line.
void console_end_line();

// Sends everything buffered to the terminal.
void console_flush();
