// Code page 437: the glyph of every byte, as the DOS screen showed it.
#pragma once

#include <string>

// The Unicode code point of the byte's glyph (byte 0 gives a blank).
char32_t cp437_glyph(unsigned char byte);

// The byte's glyph encoded as UTF-8.
std::string cp437_utf8(unsigned char byte);

// The byte whose glyph is the code point, or -1 when no byte has it.
int cp437_byte_of(char32_t code_point);
