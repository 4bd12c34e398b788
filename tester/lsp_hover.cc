// Hovers: the language reference of keywords and names, what a jump finds,
// what reaches a label, the script a chain finds.
#include <algorithm>

#include "console/colour_codes.h"
#include "console/colour_writer.h"
#include "console/strings.h"
#include "interpreter/attributes.h"
#include "tester/check_lines.h"
#include "tester/check_registry.h"
#include "tester/lsp_pieces.h"
#include "tester/lsp_reference.h"
#include "tester/lsp_server.h"

using json = nlohmann::json;

namespace {

// Answers a hover request with markdown about the place under the cursor. The request is turned
// into a line and column, and a check named in an ignore comment is answered at once. Otherwise
// the checks of current findings there come first, followed by the text for the piece of the line,
// which is chosen by its kind. The helpers return an empty string when they have nothing to say,
// and a hover left without text becomes a null answer.
std::string code_block(const std::string& text) { return "```zyn\n" + text + "\n```"; }

// A keyword's entry of the language reference: syntax, text and an example.
std::string keyword_text(const keyword_test& test) {
  // A keyword without an entry in the reference still gets a hover, showing just its name.
  const command_reference* entry = find_command(built_in_reference(), test.keyword);
  if (entry == nullptr) return code_block(std::string(test.keyword));
  std::string syntax;
  for (const std::string& line : entry->syntax) syntax += (syntax.empty() ? "" : "\n") + line;
  std::string text = code_block(syntax) + "\n\n" + entry->text;
  if (!entry->example.empty()) text += "\n\nExample:\n\n" + code_block(entry->example);
  return text;
}

// What a line of the script is, for a list of lines.
std::string line_list(const std::vector<std::uint32_t>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The last item is joined with "and", the others with commas: 3, 5 and 9 give "3, 5 and 9", a
    // single line just its number.
    if (i > 0) text += i + 1 == lines.size() ? " and " : ", ";
    text += std::to_string(lines[i]);
  }
  return text;
}

// What a jump's search finds.
std::string jump_text(const script_view& view, const jump_site& jump) {
  std::string text;
  std::vector<std::uint32_t> found;
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < jump.labels.size(); ++i) {
    // `targets` runs parallel to `labels`. A target is a line number from 1, and 0 means that the
    // label was not found, which is why lines are read at the number minus 1.
    if (jump.targets[i] != 0) {
      found.push_back(jump.targets[i]);
    } else {
      missing.push_back(why_not_found(view, jump.labels[i]));
    }
  }
  // A goto shows the first line found together with its text; other jumps list the numbers of all
  // the lines found.
  if (jump.keyword->id == keyword_id::goto_ && !found.empty()) {
    text = "Finds line " + std::to_string(found.front()) + ": " + code_span(bytes_as_text(view.lines[found.front() - 1]));
  } else if (!found.empty()) {
    std::sort(found.begin(), found.end());
    // std::unique removes only neighbouring duplicates, so the sort must come first. Labels that
    // lead to the same line are then listed once.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    text = "Finds line" + std::string(found.size() == 1 ? " " : "s ") + line_list(found);
  }
  // A jump can find some labels and miss others, so each missing one gets its own paragraph after
  // the lines found.
  for (const std::string& why : missing) text += std::string(text.empty() ? "" : "\n\n") + "Finds no line: " + bytes_as_text(why) + ".";
  return text;
}

std::string label_line_text(const script_view& view, std::uint32_t line) {
  std::vector<std::uint32_t> from;
  for (const jump_site* jump : jumps_to_line(view, line)) {
    // Several jump sites can share a line; each line is named once, in the order the jumps come.
    if (std::find(from.begin(), from.end(), jump->line) == from.end()) from.push_back(jump->line);
  }
  if (from.empty()) return "Label line. No jump of the script finds it.";
  return "Label line, found by the jump" + std::string(from.size() == 1 ? " at line " : "s at lines ") + line_list(from) + ".";
}

std::string range_text(const attribute_word& word) {
  if (word.field == field_id::none) return "";
  run_state run;
  run.player.skill_class = 1;  // a class, so that the class counters have their field
  const field_range range = range_of(run, word.field);
  // A range of 0 to 0 is taken as no range and adds nothing to the hover.
  if (range.lowest == 0 && range.highest == 0) return "";
  return "\n\nRange: " + std::to_string(range.lowest) + " to " + std::to_string(range.highest) + ".";
}

std::string name_text(std::string_view section, std::string_view name) {
  const name_reference* entry = find_name(built_in_reference(), section, name);
  if (entry == nullptr) return "";
  std::string names;
  for (const std::string& each : entry->names) names += (names.empty() ? "" : ", ") + code_span(each);
  return names + ": " + entry->text;
}

std::string colour_text(char code) {
  const std::string own = name_text("COLOUR CODES", std::string("`") + code);
  if (!own.empty()) return own;
  // A blinking code: the colour of the basic code of the same colour number, blinking.
  const int value = blinking_codes[static_cast<unsigned char>(code)];
  // The search goes through the printable ASCII characters after the space. A basic code of the
  // right colour but without a reference entry is passed over and the search goes on.
  for (char basic = 33; basic < 127; ++basic) {
    if (basic_code_colour(basic) != value % 16) continue;
    const name_reference* entry = find_name(built_in_reference(), "COLOUR CODES", std::string("`") + basic);
    if (entry != nullptr) return code_span(std::string("`") + code) + ": " + entry->text + ", blinking (in text lines and prompts)";
  }
  return "";
}

// `line` counts from 1 here, unlike in the request, while the piece's column counts from 0 within
// that line.
std::string piece_text(lsp_server& server, const script_view& view, std::uint32_t line, const line_piece& piece) {
  const std::string& text = view.lines[line - 1];
  switch (piece.kind) {
    case piece_kind::keyword: {
      std::string hover = keyword_text(*piece.keyword);
      // A keyword that belongs to a jump shows its reference entry first, then what this
      // particular jump finds.
      if (const jump_site* jump = jump_at(view, line, piece.column)) hover += "\n\n---\n\n" + jump_text(view, *jump);
      return hover;
    }
    case piece_kind::jump_target:
      if (const jump_site* jump = jump_at(view, line, piece.column)) return jump_text(view, *jump);
      return "";
    case piece_kind::label: return label_line_text(view, line);
    case piece_kind::file_name: {
      const chain_site* chain = chain_at(view, line, piece.column);
      if (chain == nullptr) return "";
      const std::string path = chained_script(server, *chain);
      // An empty path means that no script was found, and the hover then tells what the run does
      // instead.
      if (!path.empty()) return "Chains to " + code_span(bytes_as_text(path)) + ".";
      return "The run finds no script " + code_span(bytes_as_text(chain->path)) + ": the chain is dropped and the script goes on.";
    }
    case piece_kind::name:
      // The same word can be described in two sections; where the piece stands decides which one
      // is searched.
      return name_text(piece.in_condition ? "Operand names" : "Named operands", piece.word->word) + range_text(*piece.word);
    case piece_kind::token: return name_text("Tokens", piece.word->word) + range_text(*piece.word);
    case piece_kind::flag_word: return name_text("Flag words", piece.flag->word);
    // The code is the character after the backquote that starts the piece.
    case piece_kind::colour_code: return colour_text(text[piece.column + 1]);
    case piece_kind::macro: return name_text("Macros", text.substr(piece.column, 2));
    // The header is looked up by everything from the start of the line to the end of the piece, in
    // upper case.
    case piece_kind::header: return name_text("HEADER LINES", upper_case(text.substr(0, piece.column + piece.length)));
    case piece_kind::unknown_name:
      return code_span(bytes_as_text(text.substr(piece.column, piece.length))) + " names nothing here and counts as 0.";
    default: return "";
  }
}

// A check of the registry: its name, severity, summary and the reference's paragraph.
std::string check_text(const check_entry& check) {
  return "**" + std::string(check.name) + "** (" + std::string(severity_name(check.level)) + "): " +
         std::string(check.summary) + "\n\n" + std::string(check.reference);
}

// The check named where the column is in an ignore comment; null for none.
const check_entry* ignored_check_at(std::string_view line, std::uint32_t column, std::uint32_t& first, std::uint32_t& end) {
  if (ignored_checks(line).empty()) return nullptr;
  // The word around the column is widened to the spaces on both sides. `column` must not exceed
  // the line's length, since the character before it is read. Both bounds are written even when
  // the word names no check.
  first = column;
  while (first > 0 && line[first - 1] != ' ') --first;
  end = column;
  while (end < line.size() && line[end] != ' ') ++end;
  return find_check(line.substr(first, end - first));
}

}  // namespace

json hover_request(lsp_server& server, const json& params) {
  open_document& open = requested_document(server, params);
  const script_view& view = view_of(open);
  const auto [line, column] = place_of(server, open.document, params.at("position"));
  // A line that the view does not have gives a null answer; the lines are indexed without a check
  // from here on.
  if (line >= view.lines.size()) return nullptr;
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  if (const check_entry* check = ignored_check_at(view.lines[line], column, first, end)) {
    return {{"contents", {{"kind", "markdown"}, {"value", check_text(*check)}}},
            {"range", range_json(server, open.document, line, first, end)}};
  }
  // The checks of the findings here (as far as they are of this text: a
  // hover does not wait for a check), then what the piece here is.
  std::string text;
  // Findings carry columns of the text they were made from, so after an edit they could point at
  // other words and are left out.
  const bool current = open.findings_revision == open.document.revision;
  for (const lsp_finding& finding : current ? open.findings : std::vector<lsp_finding>()) {
    // A column equal to end_column still counts, so a cursor just behind the finding shows it too.
    if (finding.line != line || column < finding.column || column > finding.end_column) continue;
    const check_entry* check = find_check(finding.check);
    // Two findings of the same check can overlap here; searching the text gathered so far keeps
    // its paragraph from appearing twice.
    if (check != nullptr && text.find(check_text(*check)) == std::string::npos) text += check_text(*check) + "\n\n---\n\n";
  }
  // The vector must outlive `piece`, which points into it.
  const std::vector<line_piece> pieces = line_pieces(view.lines[line]);
  const line_piece* piece = piece_at(pieces, column);
  if (piece != nullptr) {
    // The helper counts lines from 1, the request from 0.
    text += piece_text(server, view, line + 1, *piece);
    first = piece->column;
    end = piece->column + piece->length;
  } else {
    // With no piece under the cursor the range is empty, and only the texts of the findings can be
    // shown.
    first = end = column;
  }
  while (text.size() >= 7 && text.compare(text.size() - 7, 7, "\n\n---\n\n") == 0) text.resize(text.size() - 7);
  // The separator that followed the last check has been cut off by now if no piece text came after
  // it.
  if (text.empty()) return nullptr;
  return {{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", range_json(server, open.document, line, first, end)}};
}
