#include "console/prompts.h"

#include "console/colour_writer.h"
#include "console/strings.h"
#include "console/terminal.h"

namespace {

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

}  // namespace

void more_pause() {
  if (!key_waiting()) colour_write("`!<`2MoRE`!>`2");
  for (;;) {
    int key = read_key();
    if (key != 0) break;  // a cursor key ends the wait once its second code is read
  }
  blank_line();
}

char yes_no() {
  colour_write("  `2[`#Y`2/`5n`2] `3");
  char answer;
  for (;;) {
    int key = read_answer_key();
    if (key < 0 || key == ' ' || key == 13) key = 'Y';
    answer = upper_key(key);
    if (answer == 'Y' || answer == 'N') break;
  }
  plain_write_line(std::string(1, answer));
  return answer;
}

char choice_prompt(char default_key, const std::string& valid_keys, const std::string& label) {
  blank_line();
  blank_line();
  colour_write_chars("  `9[`$00:00:00`9] ", 0);
  std::string prompt = "`#Your choice, `%" + label + "`2?  [`#" + std::string(1, upper_key(default_key)) + "`2] ";
  colour_write_chars(cut_text(prompt), 0);
  bool default_valid = valid_keys.find(upper_key(default_key)) != std::string::npos;
  int key = 0;
  for (;;) {
    if (valid_keys.find(upper_key(key)) != std::string::npos) break;
    key = read_answer_key();
    if (key < 0) {
      if (!default_valid) end_program(1, console().program + ": the input ended before the choice prompt was answered");
      key = default_key;
    }
    if (key == ' ' || key == 13) key = default_key;
  }
  char chosen = upper_key(key);
  plain_write_line(std::string(1, chosen));
  return chosen;
}
