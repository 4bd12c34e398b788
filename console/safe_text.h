// Text from outside the program (script lines, file names, option values)
// made safe to show on a terminal: none of its bytes can reach the terminal as
// a control code, so a script or a file name cannot clear the screen, move the
// cursor or set the window title of whoever reads the message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The bytes as a terminal may show them: printable ASCII as itself, every
// other byte as its code page 437 glyph in UTF-8 where the locale is UTF-8,
// "?" elsewhere.
std::string terminal_safe(std::string_view bytes);

// As terminal_safe, for a locale given by the caller (true: UTF-8).
std::string terminal_safe(std::string_view bytes, bool utf8);

// The length of the well-formed UTF-8 character at `at` whose code point a
// terminal shows as a character (U+00A0 and above); 0 when there is none
// there (an ASCII byte, a C1 control, a stray or cut-off sequence).
std::size_t shown_utf8_length(std::string_view text, std::size_t at);

// A message that may already hold UTF-8 glyphs made safe as a last guard:
// printable ASCII and, where the locale is UTF-8, the characters that
// shown_utf8_length finds stay; every other byte becomes "?".
std::string terminal_clean(std::string_view text);

// As terminal_clean, for a locale given by the caller (true: UTF-8).
std::string terminal_clean(std::string_view text, bool utf8);

// The C escape of a byte, as a shell's $'...' and C read it: "\a", "\b",
// "\t", "\n", "\v", "\f", "\r", else a backslash and three octal digits
// ("\033").
std::string escaped_byte(unsigned char byte);
