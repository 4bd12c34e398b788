// Screen output of the console: text bytes shown as glyphs, colours, the clear
// screen and line ends, buffered and written to the terminal in large blocks.
#pragma once

#include <cstddef>
#include <string_view>

// Writes text bytes: each byte is shown as a character (code page 437 glyph in
// a UTF-8 locale, "?" for a control byte otherwise); never as a control code.
void console_text(std::string_view bytes);

// Writes text bytes as console_text does, up to the first `stop` byte (which
// is not written); the number of bytes written.
std::size_t console_text_until(std::string_view bytes, char stop);

// Sets the foreground colour (0..15) and the blink flag; the background stays.
void console_set_colour(int foreground, bool blink);

// Clears the screen and puts the cursor in the top-left corner.
void console_clear_screen();

// Ends the current screen line.
void console_end_line();

// Sends everything buffered to the terminal.
void console_flush();
