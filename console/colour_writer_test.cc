/*
 * Records what the colour writers send to the console and compares it with literal strings. After
 * record_console() a colour change shows as a mark such as {4}, or {14*} with blink; after
 * console_record("", false) the real escape sequences and output bytes are compared. Console state
 * outlives a write, so a test starts a new recording before the output it checks and sets fields
 * such as utf8 after that. While recording, the one-pass output declines, so coded texts here take
 * the piece-by-piece path.
 */
#include "console/colour_writer.h"

#include <gtest/gtest.h>

#include "console/terminal.h"
#include "test_support.h"

namespace {

struct writer_case {
  const char* name;
  std::string text;
  std::string basic;     // colour_write_line
  std::string extended;  // colour_write_chars with end_line 1
};

TEST(colour_writer, codes_are_applied_and_never_shown) {
  // In "`rR`)P`yY" the basic writer drops all three codes. The character writer sends {4*} for
  // "`r", nothing for "`)" because red blinking is already shown, then {14*} for "`y".
  const std::vector<writer_case> cases = {
      {"empty", "", "\n", " \n"},
      {"no backtick, leading code character", "!#$%@1 plain", "!#$%@1 plain\n", "!#$%@1 plain \n"},
      {"red then green", "`4red`2green", "{4}red{2}green\n", "{4}red{2}green \n"},
      {"final lone backtick", "abc`", "abc\n", "abc \n"},
      {"unknown code dropped", "a`xb", "ab\n", "ab \n"},
      {"double backtick consumes the second", "``1", "1\n", "1 \n"},
      {"blink codes only in the character writer", "`rR`)P`yY", "RPY\n", "{4*}RP{14*}Y \n"},
      {"capital R and Y are not codes", "`R`Y.", ".\n", ". \n"},
      {"basic code ends blinking", "`yA`$B", "A{14}B\n", "{14*}A{14}B \n"},
      {"only codes", "`1`2`3", "{1}{2}{3}\n", "{1}{2}{3} \n"},
  };
  for (const auto& c : cases) {
    record_console();
    colour_write_line(c.text);
    EXPECT_EQ(recorded_output(), c.basic) << c.name;
    // Without a new recording the second writer's output would follow the first's.
    record_console();
    colour_write_chars(c.text, 1);
    EXPECT_EQ(recorded_output(), c.extended) << c.name;
  }
}

TEST(colour_writer, colour_outlives_the_call_and_plain_writers_keep_backticks) {
  record_console();
  colour_write("`2green");
  plain_write("`4still green");
  plain_write_line("`!x");
  colour_write("`2");  // same colour again: nothing to send
  EXPECT_EQ(recorded_output(), "{2}green`4still green`!x\n");
  EXPECT_EQ(console().foreground, 2);
}

TEST(colour_writer, character_writer_without_line_end_and_long_text) {
  record_console();
  colour_write_chars("abc", 0);
  // An empty text still gets its blank and line end.
  colour_write_chars("", 1);
  EXPECT_EQ(recorded_output(), "abc \n");

  record_console();
  std::string text(253, 'a');
  // The code takes the last two of 255 bytes, so its colour must be sent though no text follows.
  text += "`5";
  colour_write_line(text);
  EXPECT_EQ(recorded_output(), std::string(253, 'a') + "{5}\n");
}

TEST(colour_writer, blank_line_and_clear_screen) {
  record_console();
  blank_line();
  clear_screen();
  EXPECT_EQ(recorded_output(), " \n{clear}");
}

// The real terminal form: SGR colours and no byte of a text as a control code.
TEST(colour_writer, ansi_output_uses_the_pc_colour_table) {
  // Indexed by PC colour, not by code order: "0" is colour 10, hence 92.
  const int sgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  const char codes[] = "1234567890!@#$%";
  for (int i = 0; codes[i] != '\0'; ++i) {
    // A new recording forgets the blink state shown, so "25" is expected each time.
    console_record("", false);
    colour_write(std::string("`") + codes[i] + "x");
    int colour = basic_code_colour(codes[i]);
    EXPECT_EQ(recorded_output(), "\x1b[" + std::to_string(sgr[colour]) + ";25mx") << codes[i];
  }
  console_record("", false);
  // The second "`0" changes nothing, so "b" and "c" come out together.
  colour_write_chars("`ra`0b`0c", 0);
  EXPECT_EQ(recorded_output(), "\x1b[31;5ma\x1b[92;25mbc");
  console_record("", false);
  clear_screen();
  EXPECT_EQ(recorded_output(), "\x1b[2J\x1b[H");
}

TEST(colour_writer, bytes_show_as_glyphs_or_question_marks) {
  console_record("", false);
  console().utf8 = true;
  // The escape byte becomes an arrow glyph, leaving "[2J" as ordinary text.
  plain_write(std::string("\xC9\xCD\xBB\x1b[2J\x01\x7f", 9) + std::string(1, '\0'));
  EXPECT_EQ(recorded_output(), "\u2554\u2550\u2557\u2190[2J\u263A\u2302 ");

  console_record("", false);
  console().utf8 = false;
  // 0x9B lies in the control range 128 to 159 and becomes "?", while 0xE9 passes unchanged.
  plain_write(std::string("a\x1b]0;x\x07\x9b\xe9\x7f", 10));
  EXPECT_EQ(recorded_output(), "a?]0;x??\xe9?");
}

TEST(colour_writer, without_colour_codes_are_consumed_and_nothing_is_sent) {
  console_record("", false);
  console().colour = false;
  console().screen_control = false;
  colour_write_line("`@ERROR! `%done");
  clear_screen();
  EXPECT_EQ(recorded_output(), "ERROR! done\n");
}

}  // namespace
