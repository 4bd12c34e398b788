/*
 * Runs the waits for the user against a recorded console: record_console supplies the keys, the
 * question reads them, and recorded_output gives the screen text with colour changes as numbers in
 * braces. Keys still unread afterwards show how much a question consumed. Tests set fields of the
 * shared console() after preparing it, to imitate a key typed ahead or a terminal; the last test
 * checks counters on a headless console instead.
 */
#include "console/prompts.h"

#include <gtest/gtest.h>

#include "console/colour_writer.h"
#include "console/terminal.h"
#include "test_support.h"

namespace {

constexpr const char* more_prompt = "{11}<{2}MoRE{11}>{2}";

TEST(more_pause, shows_prompt_and_consumes_a_cursor_key_whole) {
  record_console(std::string("\0H", 2) + "x");
  more_pause();
  EXPECT_EQ(recorded_output(), std::string(more_prompt) + " \n");
  EXPECT_EQ(read_key(), 'x');
}

// The pending key is read before the recorded ones, so the pause takes 'z' and leaves 'a'.
// Recorded keys alone do not count as waiting and would not hide the prompt.
TEST(more_pause, key_typed_ahead_hides_the_prompt) {
  record_console("a");
  console().pending.push_back('z');  // a key already waiting
  more_pause();
  EXPECT_EQ(recorded_output(), " \n");
  EXPECT_EQ(read_key(), 'a');
}

TEST(more_pause, returns_when_the_input_has_ended) {
  record_console("");
  more_pause();
  EXPECT_EQ(recorded_output(), std::string(more_prompt) + " \n");
}

TEST(yes_no, answers) {
  const std::string prompt = "  {2}[{13}Y{2}/{5}n{2}] {3}";
  struct yes_no_case {
    std::string keys;
    char answer;
    std::string left_over;
  } cases[] = {
      {"\r", 'Y', ""},   {" ", 'Y', ""},     {"n", 'N', ""},     {"N", 'N', ""},
      {"x\x1b" "5y", 'Y', ""},                 {"nq", 'N', "q"},
      {std::string("\0N", 2) + "n", 'N', ""},  // the second code of a cursor key is not an answer
  };
  for (const auto& c : cases) {
    record_console(c.keys);
    EXPECT_EQ(yes_no(), c.answer) << c.keys;
    EXPECT_EQ(recorded_output(), prompt + c.answer + "\n") << c.keys;
    std::string rest;
    // Reads on to the end of the input, where read_key turns negative. For "\0Nn" nothing may be
    // left: had the N been taken as the answer, "n" would remain.
    for (int k; (k = read_key()) >= 0;) rest += static_cast<char>(k);
    EXPECT_EQ(rest, c.left_over);
  }
}

// Only the typed key is upper-cased, not the valid keys, so with "aBQ" the keys "ab" give 'B'. A
// default outside the valid keys is no answer either: with 'Z', Enter and the blank are passed
// over until b.
TEST(choice_prompt, answers) {
  struct choice_case {
    char default_key;
    std::string valid;
    std::string keys;
    char answer;
  } cases[] = {
      {'A', "ABQ", "\r", 'A'}, {'A', "ABQ", "b", 'B'}, {'A', "ABQ", "z q", 'A'},
      {'a', "ABQ", "\r", 'A'}, {'A', "aBQ", "ab", 'B'}, {'Z', "ABQ", "\r b", 'B'},
      {'A', "ABP", std::string("\0P", 2) + "b", 'B'},
  };
  for (const auto& c : cases) {
    record_console(c.keys);
    EXPECT_EQ(choice_prompt(c.default_key, c.valid, "`!Test player"), c.answer) << c.keys;
  }
}

TEST(choice_prompt, screen_text) {
  record_console("c");
  choice_prompt('a', "ABC", "`!Test player");
  EXPECT_EQ(recorded_output(),
            " \n \n  {9}[{14}00:00:00{9}] {13}Your choice, {15}{11}Test player{2}?  [{13}A{2}] C\n");
}

TEST(questions, piped_input_that_ends_leaves_them_unanswered) {
  record_console("x");
  EXPECT_EQ(yes_no(), no_answer);
  EXPECT_EQ(recorded_output(), "  {2}[{13}Y{2}/{5}n{2}] {3}");  // no answer is echoed
  record_console("z");
  EXPECT_EQ(choice_prompt('A', "ABC", "me"), no_answer);
  record_console("");
  EXPECT_EQ(choice_prompt('Z', "ABC", "me"), no_answer);
}

TEST(questions, the_end_of_a_terminal_answers_with_enter) {
  for (const char* keys : {"", "x"}) {
    record_console(keys);
    console().in_tty = true;
    EXPECT_EQ(yes_no(), 'Y');
    record_console(keys);
    console().in_tty = true;
    EXPECT_EQ(choice_prompt('b', "ABC", "me"), 'B');
    record_console(keys);
    console().in_tty = true;
    // An invalid default must be refused once the input has ended: Z never matches "ABC", so
    // taking it would only lead to another read, without end.
    EXPECT_EQ(choice_prompt('Z', "ABC", "me"), no_answer);  // no default to take
  }
}

// The show_ functions write the question by their own calls, so a change to how a question is
// asked must be repeated there.
TEST(questions, shown_with_a_given_answer_look_as_if_typed) {
  record_console("n");
  yes_no();
  const std::string typed = recorded_output();
  record_console();
  show_yes_no('N');
  EXPECT_EQ(recorded_output(), typed);
  record_console("c");
  choice_prompt('a', "ABC", "`!Test player");
  const std::string chosen = recorded_output();
  record_console();
  show_choice('a', "`!Test player", 'C');
  EXPECT_EQ(recorded_output(), chosen);
}


// Every way of waiting for a key ends a stretch of lines: the longest one
// that ended is kept until taken, and headless output is counted, not kept.
TEST(screen_watch, each_wait_ends_a_stretch_and_headless_output_is_only_counted) {
  struct wait_case {
    const char* name;
    void (*wait)();
    std::uint64_t stretch;  // the three lines, and the blank lines the question puts before itself
  };
  const wait_case cases[] = {
      {"more_pause", [] { more_pause(); }, 3},
      {"yes_no", [] { (void)yes_no(); }, 3},
      {"choice_prompt", [] { (void)choice_prompt('A', "AB", "Tester"); }, 5},
      {"show_yes_no", [] { show_yes_no('N'); }, 3},
      {"show_choice", [] { show_choice('A', "Tester", 'B'); }, 5},
  };
  for (const wait_case& c : cases) {
    SCOPED_TRACE(c.name);
    console_headless();
    console().in_tty = true;  // an ended terminal input answers the questions
    plain_write_line("one");
    plain_write_line("two");
    plain_write_line("three");
    c.wait();
    EXPECT_EQ(console().key_waits, 1u);
    EXPECT_EQ(console().stretch_ended, c.stretch);
    EXPECT_TRUE(console().recorded.empty());
    // The longest stretch is kept until taken, so without this reset the 3 or 5 of the first wait
    // would hide the 2 expected below.
    console().stretch_ended = 0;
    plain_write_line("four");
    more_pause();
    EXPECT_EQ(console().key_waits, 2u);
    EXPECT_EQ(console().stretch_ended, 2u);  // the line after the answer and "four"
  }
}

}  // namespace
