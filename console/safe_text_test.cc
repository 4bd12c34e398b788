// Terminal-safe text: no byte of a script line or a file name reaches the
// terminal as a control code, in a UTF-8 locale or in the C locale.
#include "console/safe_text.h"

#include <gtest/gtest.h>

#include <string>

#include "console/cp437.h"

namespace {

struct safe_case {
  const char* name;
  std::string bytes;
  std::string utf8;   // shown in a UTF-8 locale
  std::string plain;  // shown in the C locale
};

const safe_case safe_cases[] = {
    {"ascii", "GOLD=1 @#LOOP", "GOLD=1 @#LOOP", "GOLD=1 @#LOOP"},
    {"title_change", "1\x1b]0;T\x07", "1\xe2\x86\x90]0;T\xe2\x80\xa2", "1?]0;T?"},
    {"c1_csi_osc_st", "\x9b" "2J\x9d" "0;pwned\x9c", "\xc2\xa2" "2J\xc2\xa5" "0;pwned\xc2\xa3", "?2J?0;pwned?"},
    {"line_breaks", "a\r\nb", "a\xe2\x99\xaa\xe2\x97\x99" "b", "a??b"},
    {"delete_and_nul", std::string("\x7f\0", 2), "\xe2\x8c\x82 ", "??"},
    {"utf8_bytes_are_cp437", "\xc3\xa9", "\xe2\x94\x9c\xe2\x8c\x90", "??"},
};

}  // namespace

TEST(terminal_safe, shows_each_byte_as_its_glyph_or_a_question_mark) {
  for (const safe_case& c : safe_cases) {
    EXPECT_EQ(terminal_safe(c.bytes, true), c.utf8) << c.name;
    EXPECT_EQ(terminal_safe(c.bytes, false), c.plain) << c.name;
  }
}

TEST(terminal_safe, every_byte_is_printable_ascii_or_a_shown_glyph) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string shown = terminal_safe(byte, true);
    if (b >= 32 && b < 127) {
      EXPECT_EQ(shown, byte) << "byte " << b;
      EXPECT_EQ(terminal_safe(byte, false), byte) << "byte " << b;
      continue;
    }
    EXPECT_EQ(shown, cp437_utf8(static_cast<unsigned char>(b))) << "byte " << b;
    EXPECT_EQ(terminal_safe(byte, false), "?") << "byte " << b;
    // The glyph passes the last guard unchanged: it holds no control code.
    EXPECT_EQ(terminal_clean(shown, true), shown) << "byte " << b;
  }
}

TEST(terminal_clean, keeps_shown_utf8_and_replaces_every_other_byte) {
  const struct {
    const char* name;
    std::string text;
    std::string utf8;
    std::string plain;
  } cases[] = {
      {"glyphs", "\xe2\x94\x9c\xe2\x8c\x90 ok", "\xe2\x94\x9c\xe2\x8c\x90 ok", "?????? ok"},
      {"four_bytes", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "????"},
      {"escape_and_tab", "\x1b[2J\t", "?[2J?", "?[2J?"},
      {"lone_c1", "\x9b" "2J", "?2J", "?2J"},
      {"c1_as_utf8", "\xc2\x9b" "2J", "??2J", "??2J"},
      {"overlong", "\xc0\xaf\xe0\x80\xaf", "?????", "?????"},
      {"surrogate", "\xed\xa0\x80", "???", "???"},
      {"cut_off", "a\xe2\x94", "a??", "a??"},
      {"beyond_unicode", "\xf4\x90\x80\x80", "????", "????"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminal_clean(c.text, true), c.utf8) << c.name;
    EXPECT_EQ(terminal_clean(c.text, false), c.plain) << c.name;
  }
}
