// Tests of the screen output against the rules: every byte value at
// every place of a line against the glyph table, every colour and blink
// change against the SGR rule, and the buffered path to a real descriptor.
#include "console/console_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/colour_writer.h"
#include "console/cp437.h"
#include "console/terminal.h"
#include "test_support.h"

namespace {

// The UTF-8 encoding of a code point below 0x10000, written out by the rule.
std::string utf8_of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// What one byte shows as: its glyph in UTF-8, or outside a UTF-8 locale the
// byte itself with every control byte as "?".
std::string shown_as(unsigned char b, bool utf8) {
  if (utf8) return utf8_of(cp437_glyph(b));
  const bool control = b < 32 || b == 127 || (b >= 128 && b < 160);
  return control ? "?" : std::string(1, static_cast<char>(b));
}

// A line of `size` printable bytes of several kinds around the place tested.
std::string filler(std::size_t size) {
  std::string text(size, ' ');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('A' + i % 26);
  return text;
}

TEST(console_output, every_byte_at_every_place_of_a_line_shows_as_its_glyph) {
  constexpr std::size_t line_size = 255;
  const std::string base = filler(line_size);
  for (bool utf8 : {true, false}) {
    for (int b = 0; b < 256; ++b) {
      for (std::size_t at = 0; at < line_size; ++at) {
        console_record("", false);
        console().utf8 = utf8;
        std::string line = base;
        line[at] = static_cast<char>(b);
        console_text(line);
        const std::string expected =
            base.substr(0, at) + shown_as(static_cast<unsigned char>(b), utf8) + base.substr(at + 1);
        ASSERT_EQ(console().recorded, expected) << "byte " << b << " at " << at << (utf8 ? " (UTF-8)" : "");
      }
    }
  }
}

// The SGR rule: "ESC [", the colour's number when the colour changes, ";"
// between the two, "5" or "25" when the blink changes, "m"; nothing without a change.
std::string sgr_rule(int shown_foreground, int shown_blink, int foreground, bool blink) {
  static const int numbers[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  const bool colour_changes = foreground != shown_foreground;
  const bool blink_changes = static_cast<int>(blink) != shown_blink;
  if (!colour_changes && !blink_changes) return "";
  std::string seq = "\x1b[";
  if (colour_changes) seq += std::to_string(numbers[foreground]);
  if (colour_changes && blink_changes) seq += ";";
  if (blink_changes) seq += blink ? "5" : "25";
  return seq + "m";
}

TEST(console_output, every_colour_and_blink_change_follows_the_sgr_rule) {
  for (bool symbolic : {false, true}) {
    for (int shown = -1; shown < 16; ++shown) {
      for (int shown_blink = -1; shown_blink <= 1; ++shown_blink) {
        for (int foreground = 0; foreground < 16; ++foreground) {
          for (bool blink : {false, true}) {
            console_record("", symbolic);
            console().shown_foreground = shown;
            console().shown_blink = shown_blink;
            console_set_colour(foreground, blink);
            std::string expected = sgr_rule(shown, shown_blink, foreground, blink);
            if (symbolic && !expected.empty()) expected = "{" + std::to_string(foreground) + (blink ? "*}" : "}");
            ASSERT_EQ(console().recorded, expected)
                << "from " << shown << "/" << shown_blink << " to " << foreground << "/" << blink;
            EXPECT_EQ(console().shown_foreground, foreground);
            EXPECT_EQ(console().shown_blink, static_cast<int>(blink));
          }
        }
      }
    }
  }
}

// A coded text by the rules: a backtick and the character after it set
// a colour (the basic codes; with blinking codes also ")", "r" and "y") and
// are never shown, a final lone backtick is dropped, every other byte shows
// as its glyph.
std::string coded_by_the_rules(const std::string& text, bool blinking_codes, int& shown, int& shown_blink) {
  const std::string basic = "1234567890!@#$%";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '`') {
      out += shown_as(static_cast<unsigned char>(text[i]), true);
      continue;
    }
    if (i + 1 == text.size()) break;
    const char code = text[++i];
    int colour = -1;
    bool blink = false;
    if (basic.find(code) != std::string::npos) {
      colour = code == '0' ? 10 : static_cast<int>(basic.find(code)) + 1;  // "1".."9" are 1..9, "!".."%" 11..15
    } else if (blinking_codes && (code == ')' || code == 'r')) {
      colour = 4;
      blink = true;
    } else if (blinking_codes && code == 'y') {
      colour = 14;
      blink = true;
    }
    if (colour < 0) continue;
    out += sgr_rule(shown, shown_blink, colour, blink);
    shown = colour;
    shown_blink = blink ? 1 : 0;
  }
  return out;
}

// One random coded text and whether it is written with the blinking codes.
struct coded_text {
  std::string text;
  bool blinking_codes;
};

// 20,000 random coded texts made of pieces that hold every kind of code, of
// text and of glyph; with `long_ones`, one in a hundred has up to 600 pieces.
std::vector<coded_text> random_coded_texts(std::uint32_t seed, bool long_ones) {
  const std::string pieces[] = {"`", "`1", "`9", "`0", "`!", "`%", "`)", "`r", "`y", "`x", "``", "abcdefgh", "A",
                                " ", "\xB1\xB2", "\x01", "\x7F", "0123456789abcdef", "\xFF", "~"};
  std::uint32_t state = seed;
  const auto next = [&state](std::uint32_t below) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % below;
  };
  std::vector<coded_text> texts(20000);
  for (coded_text& t : texts) {
    const std::uint32_t count = long_ones && next(100) == 0 ? next(600) : next(30);
    for (std::uint32_t n = count; n > 0; --n) t.text += pieces[next(std::size(pieces))];
    t.blinking_codes = next(2) == 0;
  }
  return texts;
}

TEST(console_output, random_coded_texts_come_out_as_the_rules_say) {
  const std::vector<coded_text> texts = random_coded_texts(437u, false);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string& text = texts[i].text;
    const bool blinking_codes = texts[i].blinking_codes;
    console_record("", false);
    console().utf8 = true;
    int shown = -1;
    int shown_blink = -1;
    const std::string expected = coded_by_the_rules(text, blinking_codes, shown, shown_blink);
    if (blinking_codes) {
      colour_write_chars(text, 0);
    } else {
      colour_write(text);
    }
    ASSERT_EQ(console().recorded, expected) << "text " << i << ": " << text;
  }
}

// Sends the console's output (in UTF-8, not recorded) to a new file at
// `path`; its descriptor, or -1.
int output_to_file(const std::string& path) {
  console_record("", false);
  console().utf8 = true;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  console().out_fd = fd;
  return fd;
}

// Flushes the output into the file, closes it and records again; what the file holds.
std::string output_of_file(int fd, const std::string& path) {
  console_flush();
  close(fd);
  console_record();
  return read_file(path);
}

// Written to a real descriptor, the same random coded texts, and some longer
// than one piece of output, come out as the rules say, one after
// another with the colour carried over.
TEST(console_output, random_coded_texts_to_a_descriptor_come_out_as_the_rules_say) {
  const std::string path = make_temp_dir() + "/coded.out";
  const int fd = output_to_file(path);
  ASSERT_GE(fd, 0);
  int shown = -1;
  int shown_blink = -1;
  std::string expected;
  for (const auto& [text, blinking_codes] : random_coded_texts(1987u, true)) {
    expected += coded_by_the_rules(text, blinking_codes, shown, shown_blink);
    if (blinking_codes) {
      colour_write_chars(text, 0);
    } else {
      colour_write(text);
    }
  }
  const std::string got = output_of_file(fd, path);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

// A text of the length of many pieces of output, with codes at the ends of
// the pieces, comes out as the rules say.
TEST(console_output, a_text_of_many_pieces_with_codes_at_their_ends_follows_the_rules) {
  for (std::size_t at : {2046u, 2047u, 2048u, 2049u}) {
    console_record("", false);
    console().utf8 = true;
    std::string text = filler(5000);
    for (std::size_t k = at; k + 1 < text.size(); k += 2048) {
      text[k] = '`';
      text[k + 1] = k % 3 == 0 ? '1' : 'y';
    }
    int shown = -1;
    int shown_blink = -1;
    const std::string expected = coded_by_the_rules(text, true, shown, shown_blink) + " \n";
    colour_write_chars(text, 1);
    ASSERT_EQ(console().recorded, expected) << at;
  }
}

// Printable text is copied eight bytes at a time up to the first byte that
// needs the table or is a code: every byte value at every place of texts
// shorter and longer than such blocks, with and without the line end, comes
// out as the rules say.
TEST(console_output, every_byte_at_every_place_of_a_coded_text_follows_the_rules) {
  const std::string path = make_temp_dir() + "/bytes.out";
  const int fd = output_to_file(path);
  ASSERT_GE(fd, 0);
  int shown = -1;
  int shown_blink = -1;
  std::string expected;
  const std::uint64_t lines_before = console().lines_written;
  std::uint64_t line_ends = 0;
  // Shorter than eight bytes, and longer, the last bytes of the text looked
  // at through its last eight.
  for (std::size_t size : {5u, 8u, 15u, 16u, 17u, 31u, 43u}) {
    const std::string base = filler(size);
    for (int b = 0; b < 256; ++b) {
      for (std::size_t at = 0; at < size; ++at) {
        std::string text = base;
        text[at] = static_cast<char>(b);
        const bool end_line = at % 2 == 0;
        expected += coded_by_the_rules(text, true, shown, shown_blink);
        if (end_line) {
          expected += " \n";
          ++line_ends;
        }
        colour_write_chars(text, end_line ? 1 : 0);
      }
    }
  }
  EXPECT_EQ(console().lines_written - lines_before, line_ends);
  const std::string got = output_of_file(fd, path);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

// Every code character (and a second backtick, and a lone final one) at
// every place of printable texts of many lengths, with colours on and off,
// comes out as the rules say.
TEST(console_output, every_code_at_every_place_of_a_printable_text_follows_the_rules) {
  const std::string codes = "1234567890!@#$%)ry`x ";
  for (bool colour : {true, false}) {
    const std::string path = make_temp_dir() + "/printable.out";
    const int fd = output_to_file(path);
    ASSERT_GE(fd, 0);
    console().colour = colour;
    int shown = -1;
    int shown_blink = -1;
    std::string expected;
    for (std::size_t size : {2u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 33u, 63u, 64u, 65u, 127u, 254u, 255u, 256u}) {
      const std::string base = filler(size);
      for (std::size_t at = 0; at < size; ++at) {
        for (char code : codes) {
          std::string text = base;
          text[at] = '`';
          if (at + 1 < size) text[at + 1] = code;
          // A second code further on, when there is room.
          if (at + 5 < size) text[at + 4] = '`';
          std::string one;
          if (colour) {
            one = coded_by_the_rules(text, true, shown, shown_blink);
          } else {
            // Without colours every code only goes: a backtick and the byte after it.
            for (std::size_t i = 0; i < text.size(); ++i) {
              if (text[i] == '`') {
                ++i;
              } else {
                one += text[i];
              }
            }
          }
          expected += one + " \n";
          colour_write_chars(text, 1);
        }
      }
    }
    const std::string got = output_of_file(fd, path);
    ASSERT_EQ(got.size(), expected.size()) << "colour " << colour;
    EXPECT_TRUE(got == expected) << "colour " << colour;
  }
}

TEST(console_output, buffered_output_reaches_the_descriptor_whole_and_in_order) {
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/screen.out";
  // Text of every byte value in pieces of several sizes, with colours and line
  // ends between them: far more than one buffer holds.
  std::string expected;
  console_record("", false);
  console().utf8 = true;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  console().out_fd = fd;
  for (std::size_t piece = 1; piece < 300; piece += 7) {
    std::string text(piece * 41, ' ');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>((i * 31 + piece) % 256);
    console_text(text);
    for (unsigned char b : text) expected += shown_as(b, true);
    const int colour = static_cast<int>(piece % 16);
    expected += sgr_rule(console().shown_foreground, console().shown_blink, colour, piece % 3 == 0);
    console_set_colour(colour, piece % 3 == 0);
    console_end_line();
    expected += "\n";
  }
  console_flush();
  close(fd);
  console_record();
  EXPECT_GT(expected.size(), 4u * 64 * 1024);
  EXPECT_EQ(read_file(path), expected);
}

}  // namespace
