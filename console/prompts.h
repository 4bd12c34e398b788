// The waits for the user: the MoRE pause, the yes/no question and the choice
// prompt; and the same questions shown with an answer that came from elsewhere
// (a replayed run), so that the screen is the same either way.
#pragma once

#include <string>

// What a question gives when the input (not a terminal) ended before an answer.
inline constexpr int no_answer = -1;

// Shows the MoRE prompt unless a key is waiting, waits for one key, ends the line.
void more_pause();

// Asks yes or no; returns 'Y' or 'N', or no_answer when the input ended first.
int yes_no();

// Asks for one of valid_keys (Enter or blank: default_key); returns it
// upper-cased, or no_answer when the input ended first.
int choice_prompt(char default_key, const std::string& valid_keys, const std::string& label);

// Shows the yes/no question answered with `answer` ('Y' or 'N').
void show_yes_no(char answer);

// Shows the choice prompt answered with `answer`.
void show_choice(char default_key, const std::string& label, char answer);
