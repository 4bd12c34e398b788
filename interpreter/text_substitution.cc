// The transforms of a script text line: the trailing-blank trim, the backtick
// macros (player values and pronouns, capitalised at a sentence start, and the
// final "`l" that keeps the cursor on the screen line) and the "@*@" tokens
// that name player attributes and script variables.
#include "interpreter/text_substitution.h"

#include <cstdint>

#include "console/strings.h"
#include "interpreter/attributes.h"

namespace {

// One backtick macro: its code character, its replacement and whether it takes
// a capital at the start of a sentence.
struct macro_entry {
  char code;
  bool capitalised;
};

// The macros in the order in which they are expanded.
constexpr macro_entry macros[] = {
    {'n', false}, {'a', false}, {'w', false}, {'s', true},  {'o', true},  {'[', true},
    {']', true},  {'m', true},  {'<', false}, {'>', true},  {'u', false},
};

// The replacement of a macro for the test player as it is now.
std::string macro_value(const run_state& run, char code) {
  const player_record& p = run.player;
  const bool is_female = p.sex == 5;
  const bool is_male = p.sex == 0;
  switch (code) {
    case 'n': return p.name;
    case 'a': return p.armour_name;
    case 'w': return p.weapon_name;
    case 's': return is_female ? "she" : "he";
    case 'o': return is_male ? "she" : "he";
    case '[': return is_female ? "her" : "his";
    case ']': return is_male ? "her" : "his";
    case 'm': return run.status.spouse_name;
    case '<': return is_female ? "her" : "him";
    case '>': return is_male ? "her" : "him";
    case 'u': return thousands_text(static_cast<std::int32_t>(run.random_u1));
    default: return "";
  }
}

bool ends_sentence(char c) { return c == '!' || c == '.' || c == '?'; }

// Sentence-start test for the occurrence of `macro` at `at`: clears the flag
// unless the line (colour codes and leading blanks aside) begins with the
// macro, then sets it when one of the three characters before ends a sentence.
void update_sentence_start(run_state& run, const std::string& text, std::size_t at, const std::string& macro) {
  const std::string view = trim_leading_blanks(strip_colour_codes(text));
  if (view.compare(0, macro.size(), macro) != 0) run.sentence_ended = 0;
  if (run.sentence_ended != 0) return;
  const std::size_t from = at >= 3 ? at - 3 : 0;
  for (std::size_t i = from; i < at; ++i) {
    if (ends_sentence(text[i])) {
      run.sentence_ended = 1;
      return;
    }
  }
}

// Expands every occurrence of one macro, left to right.
void expand_macro(run_state& run, std::string& text, const macro_entry& entry) {
  const std::string macro = std::string(1, '`') + entry.code;
  std::size_t search = 0;
  while (search < text.size()) {
    const std::size_t at = text.find(macro, search);
    if (at == std::string::npos) return;
    std::string value = macro_value(run, entry.code);
    update_sentence_start(run, text, at, macro);
    if (run.sentence_ended != 0 && entry.capitalised && !value.empty() && value[0] >= 'a' &&
        value[0] <= 'z') {
      value[0] = static_cast<char>(value[0] - 'a' + 'A');
    }
    text.replace(at, macro.size(), value);
    if (text.size() > max_text) text.resize(max_text);
    search = at + value.size();
  }
}

// --- "@*@" tokens ---

const std::string token_marker = "@*@";

// The token whose name and closing marker follow the opening marker at
// `after`, or nullptr. Only names of the group of the first letter can match.
const attribute_word* token_at(const std::string& text, std::size_t after) {
  if (after >= text.size()) return nullptr;
  const char first = upper_case(std::string(1, text[after]))[0];
  for (const attribute_word& entry : attribute_words()) {
    if (entry.token == token_reading::none || entry.word[0] != first) continue;
    const std::string wanted = std::string(entry.word) + token_marker;
    if (upper_case(std::string_view(text).substr(after, wanted.size())) == wanted) return &entry;
  }
  return nullptr;
}

}  // namespace

std::string trim_trailing_blanks(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.substr(0, n));
}

std::string trim_leading_blanks(std::string_view text) {
  if (text.empty()) return "";
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  if (start == text.size()) return " ";
  return std::string(text.substr(start));
}

std::string expand_macros(run_state& run, std::string_view text) {
  std::string result = cut_text(text);
  for (const macro_entry& entry : macros) expand_macro(run, result, entry);
  const std::size_t continuation = result.find("`l");
  if (continuation != std::string::npos && continuation + 2 == result.size()) {
    result.resize(continuation);
    result.insert(0, continue_mark);
    if (result.size() > max_text) result.resize(max_text);
  }
  return result;
}

std::string substitute_variables(const run_state& run, std::string_view text) {
  std::string result = cut_text(text);
  std::size_t search = 0;
  while (search < result.size()) {
    const std::size_t at = result.find(token_marker, search);
    if (at == std::string::npos) break;
    const std::size_t after = at + token_marker.size();
    const attribute_word* entry = token_at(result, after);
    const std::string value = entry == nullptr ? "" : token_text(run, *entry);
    if (value.empty()) {
      // Unknown or empty: only the opening marker goes; the name stays as text.
      result.erase(at, token_marker.size());
      search = at;
      continue;
    }
    const std::size_t token_length = token_marker.size() * 2 + entry->word.size();
    result.replace(at, token_length, value);
    if (result.size() > max_text) result.resize(max_text);
    search = at + value.size();
  }
  return result;
}
