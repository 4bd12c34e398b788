// Screen output of the console: text bytes shown as glyphs, colours, the clear
// screen and line ends, buffered and written to the terminal in large blocks.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Writes text bytes: each byte is shown as a character (code page 437 glyph in
// a UTF-8 locale, "?" for a control byte otherwise); never as a control code.
void console_text(std::string_view bytes);

// Sets the foreground colour (0..15) and the blink flag; the background stays.
void console_set_colour(int foreground, bool blink);

// What each code character after a "`" does: the colour (0..15), plus 16
// for blink; -1 for a code that changes nothing.
using code_colours = std::array<std::int8_t, 256>;

// Writes a colour-coded text: the bytes between its codes as console_text
// writes them, each code as console_set_colour would set it (a lone final
// "`" is dropped); with `end_line`, then one blank and a line end.
void console_coded_text(std::string_view text, const code_colours& codes, bool end_line = false);

// Clears the screen and puts the cursor in the top-left corner.
void console_clear_screen();

// Ends the current screen line.
void console_end_line();

// Sends everything buffered to the terminal.
void console_flush();
