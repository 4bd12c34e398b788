#include "console/prompts.h"

#include "console/colour_writer.h"
#include "console/strings.h"
#include "console/terminal.h"

namespace {

const std::string more_text = "`!<`2MoRE`!>`2";
const std::string yes_no_text = "  `2[`#Y`2/`5n`2] `3";
const std::string clock_text = "  `9[`$00:00:00`9] ";

char upper_key(int key) {
  return (key >= 'a' && key <= 'z') ? static_cast<char>(key - 'a' + 'A') : static_cast<char>(key);
}

// Reads a key for a question; a cursor or function key is passed over whole,
// so that its second code cannot answer the question. -1: the input has ended.
int read_answer_key() {
  for (;;) {
    int key = read_key();
    if (key != 0) return key;
    if (read_key() < 0) return -1;
  }
}

// The end of a terminal's input (a hang-up) answers with Enter, as it always
// did; the end of piped input leaves the question unanswered.
bool ended_input_answers() { return console().in_tty; }

// Shows a prompt and remembers it, so that it is shown again after Ctrl-Z and fg.
void show_prompt(const std::string& text, bool blinking_codes) {
  take_continued();  // a stop before this prompt needs no second showing
  if (blinking_codes) {
    colour_write_chars(text, 0);
  } else {
    colour_write(text);
  }
  console().waiting_prompt = text;
  console().waiting_prompt_blinks = blinking_codes;
}

void forget_prompt() { console().waiting_prompt.clear(); }

// The line of the choice prompt after its two blank lines and the clock.
std::string choice_text(char default_key, const std::string& label) {
  return cut_text("`#Your choice, `%" + label + "`2?  [`#" + std::string(1, upper_key(default_key)) + "`2] ");
}

void show_choice_question(char default_key, const std::string& label) {
  blank_line();
  blank_line();
  colour_write_chars(clock_text, 0);
  show_prompt(choice_text(default_key, label), true);
}

}  // namespace

void more_pause() {
  if (!key_waiting()) show_prompt(more_text, false);
  note_key_wait();
  for (;;) {
    int key = read_key();
    if (key != 0) break;  // a cursor key ends the wait once its second code is read
  }
  forget_prompt();
  blank_line();
}

int yes_no() {
  show_prompt(yes_no_text, false);
  note_key_wait();
  char answer;
  for (;;) {
    int key = read_answer_key();
    if (key < 0) {
      if (!ended_input_answers()) {
        forget_prompt();
        return no_answer;
      }
      key = 'Y';
    }
    if (key == ' ' || key == 13) key = 'Y';
    answer = upper_key(key);
    if (answer == 'Y' || answer == 'N') break;
  }
  forget_prompt();
  plain_write_line(std::string(1, answer));
  return answer;
}

int choice_prompt(char default_key, const std::string& valid_keys, const std::string& label) {
  show_choice_question(default_key, label);
  note_key_wait();
  bool default_valid = valid_keys.find(upper_key(default_key)) != std::string::npos;
  int key = 0;
  for (;;) {
    if (valid_keys.find(upper_key(key)) != std::string::npos) break;
    key = read_answer_key();
    if (key < 0) {
      if (!ended_input_answers() || !default_valid) {
        forget_prompt();
        return no_answer;
      }
      key = default_key;
    }
    if (key == ' ' || key == 13) key = default_key;
  }
  forget_prompt();
  char chosen = upper_key(key);
  plain_write_line(std::string(1, chosen));
  return chosen;
}

void show_yes_no(char answer) {
  colour_write(yes_no_text);
  note_key_wait();
  plain_write_line(std::string(1, answer));
}

void show_choice(char default_key, const std::string& label, char answer) {
  blank_line();
  blank_line();
  colour_write_chars(clock_text, 0);
  colour_write_chars(choice_text(default_key, label), 0);
  note_key_wait();
  plain_write_line(std::string(1, answer));
}
