// The zyntest command line that repeats a run exactly: its seed, its --set
// lists, its choices as a --replay list and its script, each word quoted for
// a POSIX shell where it needs it, so that it can be pasted as it stands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The word as it stands when it holds only characters a shell leaves alone,
// else in single quotes.
std::string shell_word(const std::string& word);

// "PROGRAM --seed=N [--set LIST]... [--replay=CHOICES] [--max-steps=S]
// SCRIPT"; no --replay when there are no choices, no --max-steps for 0.
std::string repeat_command(const std::string& program, std::uint32_t seed, const std::vector<std::string>& set_lists,
                           const std::string& replay, const std::string& script, std::uint64_t max_steps = 0);
