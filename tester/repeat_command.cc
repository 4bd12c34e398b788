// The command that repeats a run.
#include "tester/repeat_command.h"

std::string shell_word(const std::string& word) {
  const bool safe = !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                            "0123456789_-.,/=+:@%") == std::string::npos;
  if (safe) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string repeat_command(const std::string& program, std::uint32_t seed, const std::vector<std::string>& set_lists,
                           const std::string& replay, const std::string& script, std::uint64_t max_steps) {
  std::string command = program + " --seed=" + std::to_string(seed);
  for (const std::string& list : set_lists) command += " --set " + shell_word(list);
  if (!replay.empty()) command += " --replay=" + shell_word(replay);
  if (max_steps != 0) command += " --max-steps=" + std::to_string(max_steps);
  return command + " " + shell_word(script);
}
