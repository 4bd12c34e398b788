// The diagnostics of zyntest --check: what one says and where, their order,
// their lines in the form compilers use ("FILE:LINE:COLUMN: error: TEXT
// [NAME]"), the source line with a caret under the column, and the count line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class severity { error, warning, note };

struct diagnostic {
  std::uint32_t file = 0;    // index of the script among those checked
  std::uint32_t line = 1;    // from 1
  std::uint32_t column = 1;  // from 1, in bytes
  severity level = severity::warning;
  std::string message;
  std::string check;         // the check's name
};

// "error", "warning" or "note".
std::string_view severity_name(severity level);

// The diagnostic's line (no line end), with GCC's colours when asked.
std::string diagnostic_line(const diagnostic& item, std::string_view file_name, bool colour);

// The source line as the game shows it (each byte its code page 437 glyph)
// and a caret line under the column, each ended by "\n".
std::string caret_lines(std::string_view source, std::uint32_t column, bool colour);

// "1 error, 2 warnings": errors and warnings counted, notes not.
std::string count_line(const std::vector<diagnostic>& diagnostics);

// The same line from the counts.
std::string count_line(int errors, int warnings);

// The text between double quotes, its bytes shown terminal-safe (script text
// enters a message here).
std::string quoted(std::string_view text);

// The word of the list nearest to the word, when it is at most two edits
// away (and is not the word itself); empty when none is.
std::string nearest_word(std::string_view word, const std::vector<std::string_view>& words);
