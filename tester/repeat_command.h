// The zyntest command line that repeats a run exactly: its seed, its --set
// lists, its choices as a --replay list and its script, each word quoted for
// a POSIX shell where it needs it, so that it can be pasted as it stands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The word as it stands when it holds only characters a shell leaves alone,
// else quoted as `ls --quoting-style=shell-escape` does in the C locale:
// printable text in single quotes, control bytes and bytes outside ASCII in
// $'...' escapes ("$'\n'", "$'\033'"), so that the pasted word is the word's
// own bytes and the printed text is plain ASCII, the same in every locale.
std::string shell_word(const std::string& word);

// "PROGRAM --seed=N [--set LIST]... [--replay=CHOICES] SCRIPT"; no --replay
// when there are no choices, and "--" before a script whose name starts with "-".
std::string repeat_command(const std::string& program, std::uint32_t seed, const std::vector<std::string>& set_lists,
                           const std::string& replay, const std::string& script);

// The command broken between its words into lines of at most `width`
// characters where it can be (a longer word keeps its own line), every line
// but the last ended by " \\" so that the lines paste as one command. A
// blank inside single quotes, or after a backslash, is part of its word.
std::vector<std::string> command_lines(const std::string& command, std::size_t width);
