// The checks of --check on the scripts an editor holds.
#include <algorithm>

#include "console/file_snapshot.h"
#include "tester/check_command.h"
#include "tester/check_lines.h"
#include "tester/check_registry.h"
#include "tester/lsp_pieces.h"
#include "tester/lsp_server.h"

namespace {

// Where a finding at the column ends: the piece of the line that starts
// there, a word or an "@...@" keyword written there, or else the line's end
// (a finding about the whole line, such as one never reached).
std::uint32_t end_of_finding(std::string_view line, std::uint32_t column) {
  if (column >= line.size()) return column;
  for (const line_piece& piece : line_pieces(line)) {
    if (piece.column == column && piece.kind != piece_kind::label && piece.kind != piece_kind::comment) {
      return column + piece.length;
    }
  }
  const auto word_character = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  };
  std::uint32_t end = column;
  if (line[column] == '@') {
    const std::size_t close = line.find('@', column + 1);
    if (close != std::string_view::npos) return static_cast<std::uint32_t>(close + 1);
  }
  while (end < line.size() && word_character(line[end])) ++end;
  if (end > column && column > 0) return end;
  return static_cast<std::uint32_t>(line.size());
}

}  // namespace

std::map<std::string, std::vector<lsp_finding>> check_open_documents(lsp_server& server) {
  std::map<std::string, std::vector<lsp_finding>> found;
  if (server.documents.empty()) return found;
  check_request request;
  request.colour = colour_when::never;
  std::map<std::string, std::string> uri_of;  // path -> URI
  std::map<std::string, std::vector<unmapped_character>> unmapped;
  check_outcome outcome;
  {
    // The readers of the checker read the editor's texts, the disk for every other script.
    const file_snapshot_scope snapshot;
    for (auto& [uri, open] : server.documents) {
      preload_snapshot_file(open.document.path, document_bytes(open.document, &unmapped[uri]));
      request.scripts.push_back(open.document.path);
      uri_of[open.document.path] = uri;
    }
    outcome = check_scripts(request);
  }
  for (const diagnostic& item : outcome.diagnostics) {
    if (item.file >= outcome.paths.size()) continue;
    const auto uri = uri_of.find(outcome.paths[item.file]);
    if (uri == uri_of.end()) continue;  // a chained script not open: the editor does not show it
    open_document& open = server.documents[uri->second];
    const script_view& view = view_of(open);
    const std::uint32_t line = item.line - 1;
    const std::string_view text = line < view.lines.size() ? std::string_view(view.lines[line]) : std::string_view();
    const std::uint32_t column = item.column - 1;
    lsp_finding finding{line, column, std::max(column, end_of_finding(text, column)), item.level, item.message, item.check};
    // The text the finding marks, with its caret (a blank after a label).
    if (item.range_first != 0) {
      finding.column = std::min(column, item.range_first - 1);
      finding.end_column = std::max(column + 1, item.range_last);
    }
    for (const diagnostic_note& note : item.notes) {
      if (note.file != item.file || note.line == 0 || note.line > view.lines.size()) continue;
      const std::uint32_t note_column = note.column - 1;
      const std::string_view note_text = view.lines[note.line - 1];
      finding.related.push_back(
          {note.line - 1, note_column, std::max(note_column, end_of_finding(note_text, note_column)), note.message});
    }
    found[uri->second].push_back(std::move(finding));
  }
  // A character the file cannot hold: the editor would write it otherwise than it shows it.
  for (auto& [uri, characters] : unmapped) {
    open_document& open = server.documents[uri];
    const script_view& view = view_of(open);
    for (const unmapped_character& character : characters) {
      if (character.line >= view.lines.size()) continue;
      if (character.line > 0) {
        const std::vector<ignored_check> ignored = ignored_checks(view.lines[character.line - 1]);
        if (std::any_of(ignored.begin(), ignored.end(), [](const ignored_check& c) { return c.name == "encoding"; })) continue;
      }
      const check_entry* encoding = find_check("encoding");
      found[uri].push_back({character.line, character.column, character.column + 1,
                            encoding != nullptr ? encoding->level : severity::warning,
                            "\"" + character.text + "\" is no character of code page 437: the script's file cannot hold it",
                            "encoding"});
    }
  }
  for (auto& [uri, findings] : found) {
    std::stable_sort(findings.begin(), findings.end(), [](const lsp_finding& a, const lsp_finding& b) {
      return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
  }
  return found;
}
