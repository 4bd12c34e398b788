// The command that repeats a run.
#include "tester/repeat_command.h"

#include "console/safe_text.h"

std::string shell_word(const std::string& word) {
  const bool safe = !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                            "0123456789_-.,/=+:@%") == std::string::npos;
  if (safe) return word;
  // The word is a row of pieces that the shell joins: '...' for shown text,
  // \' for a quote, $'...' for the bytes that must not be shown raw.
  enum class piece { none, single, dollar };
  piece open = piece::none;
  std::string quoted;
  const auto enter = [&](piece kind) {
    if (open == kind) return;
    if (open != piece::none) quoted += '\'';
    if (kind == piece::single) quoted += '\'';
    if (kind == piece::dollar) quoted += "$'";
    open = kind;
  };
  for (const char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\'') {
      enter(piece::none);
      quoted += "\\'";
    } else if (byte >= 32 && byte < 127) {
      enter(piece::single);
      quoted += c;
    } else {
      enter(piece::dollar);
      quoted += escaped_byte(byte);
    }
  }
  if (open != piece::none) quoted += '\'';
  return quoted.empty() ? "''" : quoted;
}

std::string repeat_command(const std::string& program, std::uint32_t seed, const std::vector<std::string>& set_lists,
                           const std::string& replay, const std::string& script) {
  std::string command = program + " --seed=" + std::to_string(seed);
  for (const std::string& list : set_lists) command += " --set " + shell_word(list);
  if (!replay.empty()) command += " --replay=" + shell_word(replay);
  // A script whose name starts with "-" would be read as an option.
  return command + (script.starts_with('-') ? " -- " : " ") + shell_word(script);
}

std::vector<std::string> command_lines(const std::string& command, std::size_t width) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;   // inside '...'
  bool escaped = false;  // after a backslash outside quotes
  for (char c : command) {
    if (escaped) {
      escaped = false;
    } else if (c == '\\' && !quoted) {
      escaped = true;
    } else if (c == '\'') {
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      continue;
    }
    word += c;
  }
  if (!word.empty()) words.push_back(std::move(word));

  constexpr std::string_view continuation = " \\";
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& next = words[i];
    // Every line but the last keeps room for its continuation mark.
    const std::size_t mark = i + 1 < words.size() ? continuation.size() : 0;
    if (!line.empty() && line.size() + 1 + next.size() + mark > width) {
      lines.push_back(line + std::string(continuation));
      line.clear();
    }
    line += (line.empty() ? "" : " ") + next;
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}
