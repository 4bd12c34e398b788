// The waits for the user: the MoRE pause, the yes/no question and the choice prompt.
#pragma once

#include <string>

// Shows the MoRE prompt unless a key is waiting, waits for one key, ends the line.
void more_pause();

// Asks yes or no; returns 'Y' or 'N'.
char yes_no();

// Asks for one of valid_keys (Enter or blank: default_key); returns it upper-cased.
char choice_prompt(char default_key, const std::string& valid_keys, const std::string& label);
