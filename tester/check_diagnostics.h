// The diagnostics of zyntest --check: what one says and where, with the notes
// that belong to it (each at its own place, as data), their lines in the form
// compilers use ("FILE:LINE:COLUMN: error: TEXT [NAME]", a note's line
// "FILE:LINE:COLUMN: note: TEXT" after it), the source line with a caret
// under the column and "~" under the rest of a marked range, the count line,
// and the suggestions of near words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class severity { error, warning, note };

// A note of a diagnostic: a place that belongs to the same finding.
struct diagnostic_note {
  std::uint32_t file = 0;    // index of the script among those checked
  std::uint32_t line = 1;    // from 1
  std::uint32_t column = 1;  // from 1, in bytes
  std::string message;
};

struct diagnostic {
  std::uint32_t file = 0;    // index of the script among those checked
  std::uint32_t line = 1;    // from 1
  std::uint32_t column = 1;  // from 1, in bytes: where the caret points
  severity level = severity::warning;
  std::string message;
  std::string check;         // the check's name (a name of the registry of checks)
  // The columns (from 1, in bytes, both included) of the text the finding is
  // about, marked with "~" beside the caret; 0 and 0 for the caret alone.
  std::uint32_t range_first = 0;
  std::uint32_t range_last = 0;
  std::vector<diagnostic_note> notes{};  // in the order they are shown
};

// "error", "warning" or "note".
std::string_view severity_name(severity level);

// The diagnostic's line (no line end), with GCC's colours when asked.
std::string diagnostic_line(const diagnostic& item, std::string_view file_name, bool colour);

// A note's line (no line end), with GCC's colours when asked.
std::string note_line(const diagnostic_note& note, std::string_view file_name, bool colour);

// The source line shown terminal-safe (each byte that is no printable ASCII
// as its code page 437 glyph, or "?" outside a UTF-8 locale) and a caret
// line under the column, with "~" under the rest of the range
// (columns, both included; 0 and 0 for none), each ended by "\n".
std::string caret_lines(std::string_view source, std::uint32_t column, bool colour, std::uint32_t range_first = 0,
                        std::uint32_t range_last = 0);

// "1 error, 2 warnings": the errors and warnings counted (notes are not).
std::string count_line(int errors, int warnings);

// The text between double quotes, its bytes shown terminal-safe (script text
// enters a message here).
std::string quoted(std::string_view text);

// The edits (insert, delete, replace, swap two neighbours) that make one
// word the other; any count above the limit comes out as limit + 1.
std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t limit);

// The most edits by which a word of this length is still near another: one
// for four characters, two from six on, three from ten on; none below three.
std::size_t near_limit(std::size_t length);

// The words of the list near the word (within near_limit of its length, and
// not the word itself), nearest first, at most `most` of them; words as near
// as each other keep the list's order.
std::vector<std::string> near_words(std::string_view word, const std::vector<std::string_view>& words,
                                    std::size_t most = 3);

// The nearest of them; empty when none is near.
std::string nearest_word(std::string_view word, const std::vector<std::string_view>& words);

// The items as one says them: "A", "A or B", "A, B or C" (with `last` before
// the last one, " or " or " and ").
std::string spoken_list(const std::vector<std::string>& items, std::string_view last);

// " (did you mean "A"?)", " (did you mean "A" or "B"?)" for the words given,
// nearest first; empty for none.
std::string did_you_mean(const std::vector<std::string>& words);
