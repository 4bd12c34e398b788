// Code page 437: the glyph of every byte, as the DOS screen showed it.
#pragma once

#include <array>
#include <string>

// The Unicode code point of the byte's glyph (byte 0 gives a blank).
char32_t cp437_glyph(unsigned char byte);

// The UTF-8 bytes of one glyph (one to three of them).
struct utf8_glyph {
  char bytes[3];
  unsigned char size;
};

// The UTF-8 form of every byte's glyph, indexed by the byte.
extern const std::array<utf8_glyph, 256> cp437_utf8_table;

// The byte's glyph encoded as UTF-8.
std::string cp437_utf8(unsigned char byte);

// The byte whose glyph is the code point, or -1 when no byte has it.
int cp437_byte_of(char32_t code_point);
