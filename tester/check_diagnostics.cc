// The diagnostics of zyntest --check.
#include "tester/check_diagnostics.h"

#include <algorithm>
#include <iterator>

#include "console/safe_text.h"

namespace {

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
static_assert(static_cast<std::size_t>(severity::note) + 1 == std::size(severity_looks));

std::string_view level_colour(severity level) { return severity_looks[static_cast<std::size_t>(level)].colour; }

// Levenshtein distance, given up once it exceeds the limit.
std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t limit) {
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return limit + 1;
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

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

std::string caret_lines(std::string_view source, std::uint32_t column, bool colour) {
  const std::string shown = terminal_safe(source);
  std::string caret(column > 0 ? column - 1 : 0, ' ');
  caret += colour ? std::string(caret_colour) + "^" + std::string(reset) : "^";
  return shown + "\n" + caret + "\n";
}

std::string count_line(const std::vector<diagnostic>& diagnostics) {
  int errors = 0;
  int warnings = 0;
  for (const diagnostic& item : diagnostics) {
    if (item.level == severity::error) ++errors;
    if (item.level == severity::warning) ++warnings;
  }
  return count_line(errors, warnings);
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

std::string nearest_word(std::string_view word, const std::vector<std::string_view>& words) {
  std::string best;
  std::size_t best_distance = 3;
  for (std::string_view candidate : words) {
    const std::size_t distance = edit_distance(word, candidate, 2);
    if (distance == 0) return "";
    if (distance < best_distance) {
      best_distance = distance;
      best = std::string(candidate);
    }
  }
  return best;
}
