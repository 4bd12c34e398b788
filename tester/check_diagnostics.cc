// The diagnostics of zyntest --check.
#include "tester/check_diagnostics.h"

#include <algorithm>
#include <iterator>

#include "console/safe_text.h"

namespace {

// Turns findings into the lines shown on a terminal, and picks the near words offered as
// suggestions. The line builders make file names, messages and source text safe first and put the
// colour codes in last, around the finished pieces. For suggestions, near_words takes its limit
// from near_limit, measures each candidate with edit_distance and sorts by the result;
// did_you_mean then quotes the words and joins them with spoken_list. The functions share only
// constant tables, so they can be called in any order.
constexpr std::string_view bold = "\033[01m";
constexpr std::string_view reset = "\033[m";
constexpr std::string_view caret_colour = "\033[01;32m";

// Each severity's name and colour, in the order of the enum.
struct severity_look {
  std::string_view name;
  std::string_view colour;
};
constexpr severity_look severity_looks[] = {
    {"error", "\033[01;31m"},
    {"warning", "\033[01;35m"},
    {"note", "\033[01;36m"},
};
// The enum value indexes the table without a range check, so each severity needs its row; the
// count here relies on note staying the last enumerator.
static_assert(static_cast<std::size_t>(severity::note) + 1 == std::size(severity_looks));

std::string_view level_colour(severity level) { return severity_looks[static_cast<std::size_t>(level)].colour; }

std::string plural(int count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

}  // namespace

std::string_view severity_name(severity level) { return severity_looks[static_cast<std::size_t>(level)].name; }

std::string diagnostic_line(const diagnostic& item, std::string_view file_name, bool colour) {
  const std::string place =
      terminal_safe(file_name) + ":" + std::to_string(item.line) + ":" + std::to_string(item.column) + ":";
  // Script text entered the message through quoted(), already shown safely;
  // this is the last guard against a control byte that came in another way.
  const std::string message = terminal_clean(item.message);
  const std::string level = std::string(severity_name(item.level)) + ":";
  if (!colour) return place + " " + level + " " + message + " [" + item.check + "]";
  const std::string_view tint = level_colour(item.level);
  return std::string(bold) + place + std::string(reset) + " " + std::string(tint) + level + std::string(reset) + " " +
         message + " [" + std::string(tint) + item.check + std::string(reset) + "]";
}

std::string note_line(const diagnostic_note& note, std::string_view file_name, bool colour) {
  const std::string place =
      terminal_safe(file_name) + ":" + std::to_string(note.line) + ":" + std::to_string(note.column) + ":";
  const std::string message = terminal_clean(note.message);
  if (!colour) return place + " note: " + message;
  // A note carries no severity or check name, so its label is fixed and the line ends with the
  // message.
  return std::string(bold) + place + std::string(reset) + " " + std::string(level_colour(severity::note)) + "note:" +
         std::string(reset) + " " + message;
}

std::string caret_lines(std::string_view source, std::uint32_t column, bool colour, std::uint32_t range_first,
                        std::uint32_t range_last) {
  const std::string shown = terminal_safe(source);
  // One mark a byte, since each byte is shown as one glyph: blanks before the range
  // (or the caret), "~" under the range and "^" at the column.
  const std::uint32_t caret_at = column > 0 ? column : 1;
  std::uint32_t first = caret_at;
  std::uint32_t last = caret_at;
  // A range that ends before it starts is ignored, leaving the caret alone. Otherwise the marks
  // stretch to take in both: column 5 with range 3 to 7 gives two blanks and "~~^~~".
  if (range_first != 0 && range_last >= range_first) {
    first = std::min(first, range_first);
    last = std::max(last, range_last);
  }
  std::string marks(first - 1, ' ');
  for (std::uint32_t at = first; at <= last; ++at) marks += at == caret_at ? '^' : '~';
  // The cut is made by position, so it must come before any colour code is in the string; the
  // leading blanks stay uncoloured.
  if (colour) marks = marks.substr(0, first - 1) + std::string(caret_colour) + marks.substr(first - 1) + std::string(reset);
  return shown + "\n" + marks + "\n";
}

std::string count_line(int errors, int warnings) {
  return plural(errors, "error") + ", " + plural(warnings, "warning");
}

std::string quoted(std::string_view text) {
  std::string result;
  result.reserve(text.size() + 2);
  result.push_back('"');
  result.append(terminal_safe(text));
  result.push_back('"');
  return result;
}

std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t limit) {
  // Each insert or delete changes the length by one, so the difference in length is the least
  // possible distance. The larger size comes first because the sizes are unsigned.
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return limit + 1;
  // Three rows of the table of the optimal string alignment distance.
  std::vector<std::size_t> before(b.size() + 1), row(b.size() + 1), next(b.size() + 1);
  // Making the first j characters out of an empty word takes j inserts.
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    next[0] = i;
    std::size_t smallest = next[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Swapped neighbours cost one edit on top of the row two back: "ab" to "ba" gives before[0]
      // + 1 = 1, where the line above gives 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) next[j] = std::min(next[j], before[j - 2] + 1);
      smallest = std::min(smallest, next[j]);
    }
    // Later rows cannot come back under the limit: even a swap, which skips this row, adds one to
    // a value that is already at least the limit.
    if (smallest > limit) return limit + 1;
    // The two swaps rotate the buffers: row becomes before, next becomes row, and the oldest is
    // overwritten in the next round.
    std::swap(before, row);
    std::swap(row, next);
  }
  return std::min(row[b.size()], limit + 1);
}

std::size_t near_limit(std::size_t length) {
  if (length < 3) return 0;
  if (length < 6) return 1;
  return length < 10 ? 2 : 3;
}

std::vector<std::string> near_words(std::string_view word, const std::vector<std::string_view>& words,
                                    std::size_t most) {
  const std::size_t limit = near_limit(word.size());
  std::vector<std::pair<std::size_t, std::string_view>> found;  // (distance, word), in the list's order
  if (limit == 0) return {};
  for (std::string_view candidate : words) {
    const std::size_t distance = edit_distance(word, candidate, limit);
    if (distance == 0 || distance > limit) continue;
    // A word listed twice would otherwise take two of the places.
    if (std::any_of(found.begin(), found.end(), [&](const auto& f) { return f.second == candidate; })) continue;
    found.emplace_back(distance, candidate);
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string> near;
  // Cut only after sorting, since the nearest word may stand last in the list. The strings are
  // copies, so the result does not depend on the caller's views.
  for (std::size_t i = 0; i < found.size() && i < most; ++i) near.emplace_back(found[i].second);
  return near;
}

std::string nearest_word(std::string_view word, const std::vector<std::string_view>& words) {
  const std::vector<std::string> near = near_words(word, words, 1);
  return near.empty() ? std::string() : near[0];
}

std::string spoken_list(const std::vector<std::string>& items, std::string_view last) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? std::string(last) : ", ";
    text += items[i];
  }
  return text;
}

std::string did_you_mean(const std::vector<std::string>& words) {
  if (words.empty()) return "";
  std::vector<std::string> shown;
  // The words are quoted here, so callers pass them bare.
  for (const std::string& word : words) shown.push_back(quoted(word));
  return " (did you mean " + spoken_list(shown, " or ") + "?)";
}
