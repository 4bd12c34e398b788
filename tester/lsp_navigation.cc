// Definitions, references, highlights, renames and symbols of labels and chains.
#include <algorithm>
#include <set>

#include "console/file_snapshot.h"
#include "console/file_system.h"
#include "console/files.h"
#include "console/strings.h"
#include "tester/check_lines.h"
#include "tester/lsp_server.h"

using json = nlohmann::json;

namespace {

// The lines of the label that a place names: the label line itself, or the
// lines a jump there finds.
std::vector<std::uint32_t> label_lines_at(const script_view& view, std::uint32_t line, std::uint32_t column) {
  // A jump under the column is tried before the line itself, so on a jump the answer is where it
  // leads, even when that line is also a target. Lines count from 1 here; callers add 1 to the
  // protocol's line.
  if (const jump_site* jump = jump_at(view, line, column)) {
    std::vector<std::uint32_t> lines;
    for (const std::uint32_t target : jump->targets) {
      // A target of 0 stands for no line and is dropped. Repeats are dropped too, so targets 4, 0,
      // 4, 9 give 4, 9.
      if (target != 0 && std::find(lines.begin(), lines.end(), target) == lines.end()) lines.push_back(target);
    }
    return lines;
  }
  if (line >= 1 && line <= view.lines.size()) {
    // A line that is no label line still counts when some jump lands on it.
    if (is_label_line(view.lines[line - 1]) || !jumps_to_line(view, line).empty()) return {line};
  }
  return {};
}

json line_range(const lsp_server& server, const open_document& open, std::uint32_t line) {
  // The document's lines are UTF-8 while columns count code page 437 bytes, one for each
  // character, so the length is a character count and not the string's size.
  const std::uint32_t length = line - 1 < open.document.lines.size() ? character_count(open.document.lines[line - 1]) : 0;
  return range_json(server, open.document, line - 1, 0, length);
}

// Every place of the label lines: (line, first column, end column, is the label line).
struct label_place {
  // The line counts from 1 and the columns from 0, with the end one past the last byte. Users
  // subtract 1 from the line before they build a range.
  std::uint32_t line;
  std::uint32_t first;
  std::uint32_t end;
  bool declaration;
};

// The lines must exist in the view, as they index it unchecked; label_lines_at gives only the
// lines of jump targets and lines it has checked against the view.
std::vector<label_place> places_of(const script_view& view, const std::vector<std::uint32_t>& lines) {
  std::vector<label_place> places;
  std::set<std::pair<std::uint32_t, std::uint32_t>> seen;
  for (const std::uint32_t line : lines) {
    places.push_back({line, 0, static_cast<std::uint32_t>(view.lines[line - 1].size()), true});
    for (const jump_site* jump : jumps_to_line(view, line)) {
      // A jump with several targets turns up once for each of their lines. Its line and keyword
      // column identify it, so it is listed only the first time.
      if (!seen.insert({jump->line, jump->keyword_column}).second) continue;
      places.push_back({jump->line, jump->keyword_column, jump->end_column, false});
    }
  }
  std::sort(places.begin(), places.end(), [](const label_place& a, const label_place& b) {
    return a.line != b.line ? a.line < b.line : a.first < b.first;
  });
  return places;
}

std::string uri_of_script(lsp_server& server, const std::string& path) {
  for (const auto& [uri, open] : server.documents) {
    // An open document is answered with the URI it is filed under, so that the client gets back
    // the spelling it knows; a URI is built from the path only for other scripts.
    if (open.document.path == path) return uri;
  }
  return uri_of_path(path);
}

// Where the label's name starts in a place's line: after "@#" in the label
// line, after the operand's "@#" in a jump.
std::uint32_t name_column(const script_view& view, const label_place& place) {
  if (place.declaration) return 2;
  // The place keeps only the keyword's column, so the jump is looked up again there to get at its
  // operand.
  const jump_site* jump = jump_at(view, place.line, place.first);
  return jump == nullptr ? place.first : jump->operand_column + 2;
}

// The label line a rename at the place is about; 0 for none.
std::uint32_t rename_line(const script_view& view, std::uint32_t line, std::uint32_t column) {
  const std::vector<std::uint32_t> lines = label_lines_at(view, line, column);
  // A jump that leads to two different lines gives 0, since one rename could not tell which label
  // is meant. Targets 4 and 4 have already become a single 4 and pass.
  return lines.size() == 1 ? lines.front() : 0;
}

// What a rename request is about: its document, the place (line from 0,
// column in bytes) and the label line there; throws when it is about none.
struct rename_target {
  // The document and the view are held by reference, so a target must not outlive the request that
  // made it.
  open_document& open;
  const script_view& view;
  std::uint32_t line;
  std::uint32_t column;
  // Counts from 1, unlike the line above, and is never 0 in a target that rename_target_of
  // returns.
  std::uint32_t label;
};

rename_target rename_target_of(lsp_server& server, const json& params) {
  open_document& open = requested_document(server, params);
  const script_view& view = view_of(open);
  const auto [line, column] = place_of(server, open.document, params.at("position"));
  const std::uint32_t label = rename_line(view, line + 1, column);
  if (label == 0) throw lsp_error{request_failed, "only a label line and the jumps that find it can be renamed here"};
  return {open, view, line, column, label};
}

// The symbol kind of a label line: Function, the places the run jumps to.
json symbol_kind_of_label() { return 12; }

// A range on one line, in the protocol's units already.
json units_range(std::uint32_t line, std::uint32_t first, std::uint32_t end) {
  return {{"start", {{"line", line}, {"character", first}}}, {"end", {{"line", line}, {"character", end}}}};
}

// The lines of a script file as the run reads them.
std::vector<std::string> read_script_lines(const std::string& path) {
  std::vector<std::string> lines;
  text_reader reader;
  // A script that cannot be opened gives no lines, and so no symbols, instead of failing the whole
  // request.
  if (!open_text(reader, path)) return lines;
  do {
    // The end is tested after the read, so an opened file gives at least one line. The limit of
    // 1000000 lines bounds the memory one file can take.
    lines.push_back(read_text_line(reader));
  } while (!text_at_end(reader) && lines.size() < 1000000);
  close_text(reader);
  return lines;
}

}  // namespace

std::string chained_script(lsp_server& server, const chain_site& chain) {
  // The scope has to stand until the function returns, as the lookups below are meant to run
  // within it.
  const file_snapshot_scope snapshot;
  // The open documents are entered with empty contents because only the existence and spelling of
  // a path matter here, not the text.
  for (auto& [uri, open] : server.documents) preload_snapshot_file(open.document.path, "");
  const std::string path = find_file_case(chain.path);
  return file_exists(path) ? path : "";
}

json definition_request(lsp_server& server, const json& params) {
  open_document& open = requested_document(server, params);
  const script_view& view = view_of(open);
  const auto [line, column] = place_of(server, open.document, params.at("position"));
  // The chain is tested first; only a place without one goes on to the jump lookup.
  if (const chain_site* chain = chain_at(view, line + 1, column)) {
    const std::string path = chained_script(server, *chain);
    if (path.empty()) return nullptr;
    // A chained script opens at its very start. Column 0 is the same in every encoding, so the
    // range needs no conversion.
    return json{{"uri", uri_of_script(server, path)}, {"range", units_range(0, 0, 0)}};
  }
  const jump_site* jump = jump_at(view, line + 1, column);
  // Without this test a request on a label line would get that line itself back, since
  // label_lines_at also accepts label lines.
  if (jump == nullptr) return nullptr;
  json locations = json::array();
  for (const std::uint32_t target : label_lines_at(view, line + 1, column)) {
    locations.push_back({{"uri", open.document.uri}, {"range", line_range(server, open, target)}});
  }
  // This is a jump whose targets were all 0. The answer is null and not an empty array; a single
  // target is sent as a bare location, several as an array.
  if (locations.empty()) return nullptr;
  return locations.size() == 1 ? locations[0] : locations;
}

json references_request(lsp_server& server, const json& params) {
  open_document& open = requested_document(server, params);
  const script_view& view = view_of(open);
  const auto [line, column] = place_of(server, open.document, params.at("position"));
  // A request without a context, or without the flag in it, gets the label line as well.
  const bool declaration = params.value("context", json::object()).value("includeDeclaration", true);
  json locations = json::array();
  for (const label_place& place : places_of(view, label_lines_at(view, line + 1, column))) {
    if (place.declaration && !declaration) continue;
    locations.push_back({{"uri", open.document.uri},
                         {"range", range_json(server, open.document, place.line - 1, place.first, place.end)}});
  }
  return locations;
}

json highlight_request(lsp_server& server, const json& params) {
  open_document& open = requested_document(server, params);
  const script_view& view = view_of(open);
  const auto [line, column] = place_of(server, open.document, params.at("position"));
  json highlights = json::array();
  for (const label_place& place : places_of(view, label_lines_at(view, line + 1, column))) {
    // In the protocol 3 marks a write and 2 a read: the label line counts as the place that
    // defines the name, the jumps as its uses.
    highlights.push_back({{"range", range_json(server, open.document, place.line - 1, place.first, place.end)},
                          {"kind", place.declaration ? 3 : 2}});
  }
  return highlights;
}

json prepare_rename_request(lsp_server& server, const json& params) {
  const rename_target target = rename_target_of(server, params);
  open_document& open = target.open;
  const script_view& view = target.view;
  const std::uint32_t line = target.line;
  const std::uint32_t column = target.column;
  const std::uint32_t label = target.label;
  const rename_plan plan = prepare_label_rename(view, label);
  // A refusal is reported here, before the user types a name; rename_request tests its own plan
  // again, as that one also depends on the new name.
  if (!plan.refusal.empty()) throw lsp_error{request_failed, plan.refusal};
  // The name where the request stands: the label line's, or the jump's operand.
  label_place place{label, 0, static_cast<std::uint32_t>(view.lines[label - 1].size()), true};
  // On a jump the range must cover the operand under the cursor, not the label line elsewhere, so
  // the place is replaced.
  if (const jump_site* jump = jump_at(view, line + 1, column)) place = {jump->line, jump->keyword_column, jump->end_column, false};
  // A line of one byte would have its name start at column 2, past its end at 1. The minimum makes
  // that an empty range.
  const std::uint32_t first = std::min(name_column(view, place), place.end);
  const std::string& text = open.document.lines[place.line - 1];
  // Columns count characters, but the text is UTF-8, so both ends are converted before cutting. In
  // "@#é1" columns 2 to 4 become offsets 2 to 5, and the placeholder is "é1".
  const std::size_t from = utf8_offset(text, first);
  return {{"range", range_json(server, open.document, place.line - 1, first, place.end)},
          {"placeholder", text.substr(from, utf8_offset(text, place.end) - from)}};
}

json rename_request(lsp_server& server, const json& params) {
  const rename_target target = rename_target_of(server, params);
  open_document& open = target.open;
  const script_view& view = target.view;
  const std::uint32_t label = target.label;
  const std::string new_name = params.at("newName").get<std::string>();
  std::vector<unmapped_character> unmapped;
  const std::string bytes = script_bytes(new_name, 0, &unmapped);
  // The script is stored in code page 437, so a name with a character outside it is refused as a
  // whole; the message names the first such character.
  if (!unmapped.empty()) throw lsp_error{request_failed, "\"" + unmapped.front().text + "\" is no character of code page 437"};
  const rename_plan plan = rename_label(view, label, bytes);
  if (!plan.refusal.empty()) throw lsp_error{request_failed, plan.refusal};
  json edits = json::array();
  for (const line_edit& edit : plan.edits) {
    // The client gets the name as it typed it, in UTF-8; the converted bytes serve only the plan.
    // One leading "@#" is taken off, so "@#end" and "end" both insert "end".
    std::string text = new_name;
    if (text.substr(0, 2) == "@#") text.erase(0, 2);
    edits.push_back({{"range", range_json(server, open.document, edit.line - 1, edit.first_column, edit.end_column)},
                     {"newText", text}});
  }
  return {{"changes", {{open.document.uri, edits}}}};
}

json document_symbol_request(lsp_server& server, const json& params) {
  open_document& open = requested_document(server, params);
  const script_view& view = view_of(open);
  json symbols = json::array();
  for (std::uint32_t i = 0; i < view.lines.size(); ++i) {
    const std::string& bytes = view.lines[i];
    const std::string shown = bytes_as_text(bytes);
    const json range = range_json(server, open.document, i, 0, static_cast<std::uint32_t>(bytes.size()));
    if (is_label_line(bytes)) {
      // The view's jumps count lines from 1, hence i + 1, while the range above takes i from 0.
      // The detail reads "no jump finds it", "1 jump" or "3 jumps".
      const std::size_t reached = jumps_to_line(view, i + 1).size();
      symbols.push_back({{"name", shown},
                         {"detail", reached == 0 ? std::string("no jump finds it")
                                                 : std::to_string(reached) + (reached == 1 ? " jump" : " jumps")},
                         {"kind", symbol_kind_of_label()},
                         {"range", range},
                         {"selectionRange", range}});
    } else if (upper_case(bytes.substr(0, 10)) == "@;@@NAME@ ") {
      // The prefix is 10 bytes long, so the name is what follows it. Kind 2 is the protocol's
      // Module.
      symbols.push_back({{"name", bytes_as_text(bytes.substr(10))}, {"detail", "the script's name"}, {"kind", 2},
                         {"range", range}, {"selectionRange", range}});
    }
  }
  return symbols;
}

json workspace_symbol_request(lsp_server& server, const json& params) {
  // Both the query and the labels are compared in upper case, and an empty query matches every
  // label.
  const std::string query = upper_case(params.value("query", std::string()));
  std::set<std::string> folders(server.folders.begin(), server.folders.end());
  for (const auto& [uri, open] : server.documents) {
    const std::string folder = directory_of(open.document.path);
    // The last character goes because the paths below are joined with a "/" of their own. A
    // document without a folder is looked up in the current one.
    folders.insert(folder.empty() ? "." : folder.substr(0, folder.size() - 1));
  }
  std::map<std::string, std::vector<std::string>> scripts;  // path -> lines
  // Open documents go in first, so labels not yet saved are found; the loop below reads from disk
  // only paths that are not in the map yet.
  for (auto& [uri, open] : server.documents) scripts[open.document.path] = view_of(open).lines;
  for (const std::string& folder : folders) {
    std::vector<std::string> names;
    // A folder that cannot be listed is passed over, and the others still give their symbols.
    if (fs_list_directory(folder, names) != 0) continue;
    for (const std::string& name : names) {
      const std::string path = folder + "/" + name;
      if (is_script_name(name) && scripts.find(path) == scripts.end() && file_exists(path)) scripts[path] = read_script_lines(path);
    }
  }
  json symbols = json::array();
  // The limit is for all scripts together. They are visited in path order, so the labels of the
  // last paths are the ones left out.
  constexpr std::size_t most = 2000;
  for (const auto& [path, lines] : scripts) {
    for (std::uint32_t i = 0; i < lines.size() && symbols.size() < most; ++i) {
      const std::string line = cut_text(lines[i]);
      if (!is_label_line(line)) continue;
      const std::string shown = bytes_as_text(line);
      if (!query.empty() && upper_case(shown).find(query) == std::string::npos) continue;
      // A script read from disk has no document for range_json, so the length is worked out here.
      // "@#é" is 4 units in UTF-8 and 3 otherwise, as each code page 437 character takes a single
      // UTF-16 unit.
      const auto length = static_cast<std::uint32_t>(server.encoding == position_encoding::utf8 ? shown.size() : character_count(shown));
      const std::string uri = uri_of_script(server, path);
      symbols.push_back({{"name", shown},
                         {"kind", symbol_kind_of_label()},
                         {"containerName", last_component(path)},
                         {"location", {{"uri", uri}, {"range", units_range(i, 0, length)}}}});
    }
  }
  return symbols;
}
