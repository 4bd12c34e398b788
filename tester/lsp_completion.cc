// Completions: keywords after "@", names in conditions and change operands,
// token names in "@*@", colour codes and macros after a backtick, labels
// after a jump, script files after "@RUNZYN@".
#include <algorithm>
#include <set>

#include "console/colour_codes.h"
#include "console/file_system.h"
#include "console/files.h"
#include "console/strings.h"
#include "interpreter/attributes.h"
#include "interpreter/conditions.h"
#include "interpreter/line_rules.h"
#include "interpreter/script_graph.h"
#include "interpreter/text_substitution.h"
#include "tester/check_registry.h"
#include "tester/lsp_reference.h"
#include "tester/lsp_server.h"

using json = nlohmann::json;

namespace {

// Completion item kinds of the protocol.
constexpr int kind_variable = 6;
constexpr int kind_file = 17;
constexpr int kind_keyword = 14;
constexpr int kind_color = 16;
constexpr int kind_reference = 18;
constexpr int kind_enum_member = 20;
constexpr int kind_constant = 21;

// One request's answer under construction: the complete_ functions append to items through add(),
// which builds each edit from first and end as they stand at that moment. A caller that needs a
// wider range must therefore move first before it adds the first item.
struct completion_place {
  lsp_server& server;
  const text_document& document;
  std::uint32_t line;   // from 0
  std::uint32_t first;  // the column the completed text starts at
  std::uint32_t end;    // the cursor's column
  json items = json::array();

  void add(const std::string& label, int kind, const std::string& detail, const std::string& documentation = "",
           const std::string& insert = "") {
    // An empty insert means that the label itself is inserted. The filter text stays the label
    // even where the inserted text carries more, such as a closing "@*@" or a trailing blank, so
    // that the editor matches what was typed against the name alone.
    json item = {{"label", label},
                 {"kind", kind},
                 {"textEdit", {{"range", range_json(server, document, line, first, end)}, {"newText", insert.empty() ? label : insert}}},
                 {"filterText", label}};
    if (!detail.empty()) item["detail"] = detail;
    if (!documentation.empty()) item["documentation"] = {{"kind", "markdown"}, {"value", documentation}};
    items.push_back(std::move(item));
  }
};

bool word_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Where the word that ends at the column starts.
std::uint32_t word_start(std::string_view text, std::uint32_t column) {
  while (column > 0 && word_character(text[column - 1])) --column;
  // With no word before the column this is the column itself, so the edit replaces nothing and
  // only inserts.
  return column;
}

// Where the step that the column is in starts: past each condition whose word and blank lie before it.
std::uint32_t step_start(std::string_view text) {
  std::size_t start = 0;
  for (;;) {
    // Matched afresh on the rest of the line, so that a condition behind another condition is
    // found too.
    const std::string upper = upper_case(text.substr(start));
    const keyword_test* condition = nullptr;
    for (const keyword_test& test : keyword_tests()) {
      if (test.flow == flow_kind::condition && starts_with_keyword(upper, test.keyword)) condition = &test;
    }
    if (condition == nullptr) return static_cast<std::uint32_t>(start);
    // Operand positions count from 1 at the keyword's start. With start 0 and an operand position
    // of 6 the word begins at column 5; if its blank is at column 8, the next step starts at
    // column 9.
    const std::size_t word = start + condition->operand_position - 1;
    const std::size_t blank = text.find(' ', std::min(word, text.size()));
    // The condition's word is not finished before the cursor, so the cursor is still inside this
    // step.
    if (word > text.size() || blank == std::string_view::npos) return static_cast<std::uint32_t>(start);
    start = blank + 1;
  }
}

void complete_keywords(completion_place& place) {
  for (const keyword_test& test : keyword_tests()) {
    const command_reference* entry = find_command(built_in_reference(), test.keyword);
    const std::string keyword(test.keyword);
    // A keyword with an operand is inserted with a blank behind it, so that the operand can be
    // typed straight on; label and comment keywords go in without one.
    const bool takes_operand = test.operand != operand_kind::none && test.id != keyword_id::label;
    place.add(keyword, kind_keyword, entry != nullptr ? entry->syntax.front() : keyword, entry != nullptr ? entry->text : "",
              takes_operand && test.id != keyword_id::comment ? keyword + " " : keyword);
  }
}

void complete_condition_names(completion_place& place) {
  for (const flag_word& flag : flag_words()) place.add(std::string(flag.word), kind_enum_member, "flag word");
  // A word can be both a flag word and an attribute word; the set keeps it from being offered
  // twice.
  std::set<std::string_view> flags;
  for (const flag_word& flag : flag_words()) flags.insert(flag.word);
  for (const attribute_word& word : attribute_words()) {
    if (word.condition != condition_reading::none && flags.count(word.word) == 0) {
      place.add(std::string(word.word), kind_variable, "operand name");
    }
  }
}

void complete_operand_names(completion_place& place) {
  for (const attribute_word& word : operand_name_words()) place.add(std::string(word.word), kind_variable, "operand name");
}

// closed tells that "@*@" already follows the cursor. The edit ends at the cursor and leaves that
// text in place, so adding the closing again would double it.
void complete_tokens(completion_place& place, bool closed) {
  for (const attribute_word& word : attribute_words()) {
    if (word.token == token_reading::none) continue;
    place.add(std::string(word.word), kind_variable, "token", "", std::string(word.word) + (closed ? "" : "@*@"));
  }
}

void complete_codes(completion_place& place) {
  for (char code = 33; code < 127; ++code) {
    // A negative entry marks a character that is no colour code; entries from 16 up are shown as
    // blinking.
    if (blinking_codes[static_cast<unsigned char>(code)] >= 0) {
      const std::string text = std::string("`") + code;
      place.add(text, kind_color, blinking_codes[static_cast<unsigned char>(code)] >= 16 ? "blinking colour code" : "colour code");
    }
  }
  for (const char code : macro_codes()) place.add(std::string("`") + code, kind_constant, "macro");
  place.add("`l", kind_constant, "macro: the next output goes on on the same screen line");
}

void complete_labels(completion_place& place, const script_view& view) {
  // Labels that differ only in case are offered once, in the spelling that comes first in the
  // script.
  std::set<std::string> seen;
  for (const std::string& line : view.lines) {
    if (!is_label_line(line) || !seen.insert(upper_case(line)).second) continue;
    place.add(bytes_as_text(line), kind_reference, "label");
  }
}

void complete_scripts(completion_place& place, const std::string& directory) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  // A directory that cannot be listed adds no names, but the open documents below are still
  // offered.
  if (fs_list_directory(directory.empty() ? "." : directory, names) == 0) {
    // Sorting makes the order, and which of two spellings that differ only in case is kept,
    // independent of the order of the listing.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      if (is_script_name(name) && seen.insert(upper_case(name)).second) {
        place.add(bytes_as_text(name), kind_file, "script");
      }
    }
  }
  for (const auto& [uri, open] : place.server.documents) {
    const std::string name = last_component(open.document.path);
    // The directory is compared first, so a script open from elsewhere does not enter seen. What
    // remains are open scripts that the listing did not give, such as one not yet saved.
    if (directory_of(open.document.path) == directory && seen.insert(upper_case(name)).second) place.add(name, kind_file, "script (open)");
  }
}

void complete_checks(completion_place& place) {
  for (const check_entry& check : check_registry()) {
    place.add(std::string(check.name), kind_enum_member, std::string(check.summary), std::string(check.reference));
  }
}

// True when the text before the cursor is an ignore comment's list of checks.
bool in_ignore_comment(std::string_view before) {
  constexpr std::string_view marker = "zyntest: ignore ";
  if (before.substr(0, 3) != "@;@") return false;
  const std::size_t at = before.find(marker);
  // Only blanks may stand between "@;@" and the marker: in "@;@ zyntest: ignore cap" the marker is
  // at 4 and the one character between is a blank. The marker cannot start within "@;@", so at - 3
  // does not wrap.
  return at != std::string_view::npos && before.substr(3, at - 3).find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

// Tries the contexts from the most specific to the most general and answers with the first that
// fits: an ignore comment, a token, a backtick, a keyword's start, then the operand of the last
// keyword before the cursor. Only the text up to the cursor decides, except for a token's closing.
json completion_request(lsp_server& server, const json& params) {
  open_document& open = requested_document(server, params);
  const script_view& view = view_of(open);
  const auto [line, column] = place_of(server, open.document, params.at("position"));
  if (line >= view.lines.size()) return json::array();
  const std::string& text = view.lines[line];
  // A column past the line's end is drawn back to it, which keeps the substrings and indexes below
  // in range.
  const std::uint32_t cursor = std::min<std::uint32_t>(column, static_cast<std::uint32_t>(text.size()));
  const std::string_view before = std::string_view(text).substr(0, cursor);
  completion_place place{server, open.document, line, word_start(before, cursor), cursor};

  // The names of an ignore comment: the checks.
  if (in_ignore_comment(before)) {
    while (place.first > 0 && text[place.first - 1] == '-') place.first = word_start(before, place.first - 1);
    // Check names hold hyphens, where word_start stops. For "label-bl" the loop has moved first
    // from the "b" back to the "l" of "label", so the whole name is replaced.
    complete_checks(place);
    return place.items;
  }
  // "@*@" and a token name's start.
  if (place.first >= 3 && before.substr(place.first - 3, 3) == "@*@") {
    complete_tokens(place, std::string_view(text).substr(cursor, 3) == "@*@");
    return place.items;
  }
  // A backtick: a colour code or a macro.
  if (cursor >= 1 && before[cursor - 1] == '`') {
    // The labels carry the backtick themselves, so the edit has to cover the one already typed.
    place.first = cursor - 1;
    complete_codes(place);
    return place.items;
  }
  const std::uint32_t start = step_start(before);
  const std::string_view step = before.substr(start);
  // "@" and a keyword's start at the start of a step.
  if (!step.empty() && step[0] == '@' && std::all_of(step.begin() + 1, step.end(), [](char c) { return word_character(c) || c == ';' || c == '#'; })) {
    // The range takes in the "@", since the inserted keyword brings its own. Once a closing "@" is
    // typed the test above fails and the operand cases below apply.
    place.first = start;
    complete_keywords(place);
    return place.items;
  }
  const std::string upper = upper_case(step);
  const std::vector<keyword_match> matches = matching_keywords(upper);
  if (matches.empty()) return place.items;
  const keyword_test& test = *matches.back().test;
  // Match offsets count from the step, not from the line: a step at 9 with offset 0 and operand
  // position 7 puts the operand at column 15.
  const std::uint32_t operand = start + static_cast<std::uint32_t>(matches.back().offset + test.operand_position - 1);
  if (cursor < operand) return place.items;
  switch (test.operand) {
    case operand_kind::condition: {
      // Within the condition word: a name after its start or after an operator.
      if (before.substr(operand).find(' ') != std::string_view::npos) break;
      // first is still the start of the word at the cursor, so a name after an operator replaces
      // only itself and not the condition before it.
      complete_condition_names(place);
      break;
    }
    case operand_kind::change:
      // At the operand's first column nothing is offered; names come once a character of the
      // operand stands before the cursor.
      if (cursor > operand) complete_operand_names(place);
      break;
    case operand_kind::label:
      // A label may hold blanks and other characters that end a word, so everything from the
      // operand's start to the cursor is replaced.
      place.first = operand;
      complete_labels(place, view);
      break;
    case operand_kind::file_name:
      // As with labels: in "RUN.ZY" the word at the cursor starts after the dot, and an edit from
      // there would leave "RUN." in front of the inserted name.
      place.first = operand;
      complete_scripts(place, directory_of(open.document.path));
      break;
    default: break;
  }
  return place.items;
}
