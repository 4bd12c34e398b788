// Every one of the 256 code page 437 glyphs: bytes 128..255 against the C
// library's own CP437 table (the one `iconv -f CP437 -t UTF-8` uses), bytes 1..31
// and 127 against the glyphs the DOS screen showed for the control bytes, and
// the way back from each glyph to its byte.
#include "console/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

// The UTF-8 text the C library's converter makes of the byte; empty when it has none.
std::string converted(iconv_t converter, unsigned char byte) {
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* in_at = in;
  char* out_at = out;
  std::size_t in_left = 1;
  std::size_t out_left = sizeof out;
  if (iconv(converter, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) return "";
  return std::string(out, sizeof out - out_left);
}

// The glyphs of bytes 1..31, in order, and of byte 127.
const char* const control_glyphs[] = {"☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂",
                                      "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§", "▬",
                                      "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
const char* const glyph_127 = "⌂";

}  // namespace

TEST(cp437, upper_half_matches_the_c_library_table) {
  iconv_t converter = iconv_open("UTF-8", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "the C library has no CP437 converter";
  for (int b = 128; b < 256; ++b) {
    const std::string expected = converted(converter, static_cast<unsigned char>(b));
    ASSERT_FALSE(expected.empty()) << "byte " << b;
    EXPECT_EQ(cp437_utf8(static_cast<unsigned char>(b)), expected) << "byte " << b;
  }
  iconv_close(converter);
}

TEST(cp437, control_bytes_show_their_dos_glyphs_and_printable_bytes_themselves) {
  for (int b = 1; b < 32; ++b) EXPECT_EQ(cp437_utf8(static_cast<unsigned char>(b)), control_glyphs[b - 1]) << "byte " << b;
  EXPECT_EQ(cp437_utf8(127), glyph_127);
  for (int b = 32; b < 127; ++b) EXPECT_EQ(cp437_utf8(static_cast<unsigned char>(b)), std::string(1, static_cast<char>(b)));
  EXPECT_EQ(cp437_glyph(0), U' ');
}

TEST(cp437, every_glyph_leads_back_to_its_byte) {
  for (int b = 1; b < 256; ++b) EXPECT_EQ(cp437_byte_of(cp437_glyph(static_cast<unsigned char>(b))), b) << "byte " << b;
  EXPECT_EQ(cp437_byte_of(U'€'), -1);
}
