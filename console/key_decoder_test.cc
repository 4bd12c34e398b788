#include "console/key_decoder.h"

#include "console/cp437.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Every key that the bytes decode to, read as the given kind of input.
std::vector<int> decode_all(const std::string& bytes, key_input input) {
  byte_source source;
  source.bytes = bytes;
  std::deque<int> keys;
  bool ended = false;
  while (decode_key_press(source, input, keys, ended)) {
  }
  EXPECT_TRUE(ended);
  return {keys.begin(), keys.end()};
}

TEST(key_decoder, terminal_sequences_become_scan_codes) {
  struct key_case {
    std::string bytes;
    std::vector<int> keys;
  } cases[] = {
      {"\x1b[A\x1b[B\x1b[D\x1b[C", {0, 72, 0, 80, 0, 75, 0, 77}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~", {0, 71, 0, 79, 0, 71, 0, 79, 0, 71, 0, 79}},
      {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {0, 73, 0, 81, 0, 82, 0, 83}},
      {"\x1bOP\x1bOS\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~", {0, 59, 0, 62, 0, 63, 0, 64, 0, 68, 0, 133, 0, 134}},
      {"\x1b[Z", {0, 15}},                 // Shift-Tab
      {"\x1b[1;5A", {0, 72}},              // with a modifier
      {"\x1b[200~a", {'a'}},               // an unknown sequence leaves nothing behind
      {"\x1b[12", {}},                     // a sequence cut off by the end of the input
      {"\x1b", {27}},                      // a lone Escape
      {"\x1bx", {'x'}},                    // Alt and a key
      {"\r", {13}},
      {"\n", {10}},                        // a terminal in raw mode sends its own Enter
      {"\xc3\xa9", {0x82}},                // é typed on a UTF-8 terminal: its code page 437 byte
      {"\xe2\x95\x94", {0xC9}},            // ╔
      {"\xe2\x82\xac", {}},                // € has no code page 437 byte
      {"\xc3" "a", {'a'}},                 // a broken character: the byte after it is a key of its own
  };
  for (const auto& c : cases) EXPECT_EQ(decode_all(c.bytes, key_input::terminal_utf8), c.keys) << c.bytes;
}

// A glyph typed on a UTF-8 terminal is a character, never a control key:
// "♪" (the glyph of 13) is no Enter, "←" (27) no Escape, "◘" (8) no Backspace,
// "⌂" (127) no Delete. The glyphs of bytes 128..255 are those bytes.
TEST(key_decoder, typed_glyphs_never_become_control_keys) {
  for (int b = 1; b < 256; ++b) {
    if (b >= 32 && b < 127) continue;  // typed as themselves
    const std::string typed = cp437_utf8(static_cast<unsigned char>(b));
    // The "x" after it shows that nothing of the glyph is left behind.
    const std::vector<int> expected = b >= 128 ? std::vector<int>{b, 'x'} : std::vector<int>{'x'};
    EXPECT_EQ(decode_all(typed + "x", key_input::terminal_utf8), expected) << "glyph of byte " << b;
  }
}

// A NUL typed at a terminal (Ctrl-Space) is the PC's key 0 with scan code 3,
// never a lone 0 that would take the next key for its scan code.
TEST(key_decoder, a_typed_nul_is_a_key_with_its_scan_code) {
  for (key_input input : {key_input::terminal, key_input::terminal_utf8}) {
    EXPECT_EQ(decode_all(std::string("\0H\0", 3), input), (std::vector<int>{0, 3, 'H', 0, 3}));
    EXPECT_EQ(decode_all(std::string("\x1b\0a", 3), input), (std::vector<int>{0, 3, 'a'}));  // Alt with Ctrl-@
  }
}

TEST(key_decoder, outside_a_utf8_terminal_bytes_above_127_are_keys) {
  EXPECT_EQ(decode_all("\xc3\xa9", key_input::terminal), (std::vector<int>{0xC3, 0xA9}));
}

TEST(key_decoder, plain_input_bytes_are_keys_and_line_feed_is_enter) {
  EXPECT_EQ(decode_all("y\n\x1b[A\xc3\xa9", key_input::byte_stream), (std::vector<int>{'y', 13, 27, '[', 'A', 0xC3, 0xA9}));
}

TEST(key_decoder, one_press_at_a_time) {
  byte_source source;
  source.bytes = "\x1b[Aq";
  std::deque<int> keys;
  bool ended = false;
  ASSERT_TRUE(decode_key_press(source, key_input::terminal, keys, ended));
  EXPECT_EQ(keys, (std::deque<int>{0, 72}));
  EXPECT_FALSE(ended);
  EXPECT_TRUE(decode_key_press(source, key_input::terminal, keys, ended));
  EXPECT_EQ(keys.back(), 'q');
  EXPECT_FALSE(decode_key_press(source, key_input::terminal, keys, ended));
  EXPECT_TRUE(ended);
}

TEST(key_decoder, a_string_source_has_nothing_waiting_but_a_pushed_back_byte) {
  byte_source source;
  source.bytes = "abc";
  EXPECT_FALSE(byte_ready(source));
  EXPECT_EQ(byte_read(source, -1), 'a');
  source.pushed_back = 'z';
  EXPECT_TRUE(byte_ready(source));
  EXPECT_EQ(byte_read(source, 0), 'z');
  EXPECT_EQ(byte_read(source, 0), 'b');
  EXPECT_EQ(byte_read(source, 0), 'c');
  EXPECT_EQ(byte_read(source, 0), input_has_ended);
}

}  // namespace
