// Code actions: the quick fixes of the findings where a check knows the fix.
#include <algorithm>

#include "console/strings.h"
#include "tester/check_lines.h"
#include "tester/check_registry.h"
#include "tester/lsp_pieces.h"
#include "tester/lsp_server.h"

using json = nlohmann::json;

namespace {

struct action_maker {
  lsp_server& server;
  open_document& open;
  const script_view& view;
  json actions = json::array();

  json edit(std::uint32_t line, std::uint32_t first, std::uint32_t end, const std::string& bytes_text) const {
    return {{"range", range_json(server, open.document, line, first, end)}, {"newText", bytes_as_text(bytes_text)}};
  }

  // An edit that puts a new line before the line (from 0).
  json insert_line(std::uint32_t line, const std::string& text) const {
    if (line >= open.document.lines.size()) {
      const auto last = static_cast<std::uint32_t>(open.document.lines.size() - 1);
      const auto end = character_count(open.document.lines[last]);
      return {{"range", range_json(server, open.document, last, end, end)}, {"newText", open.document.line_end + text}};
    }
    return {{"range", range_json(server, open.document, line, 0, 0)}, {"newText", text + open.document.line_end}};
  }

  void add(const std::string& title, const lsp_finding& finding, json edits, bool preferred = false) {
    json action = {{"title", title},
                   {"kind", "quickfix"},
                   {"diagnostics", json::array({diagnostic_json(server, open, finding)})},
                   {"edit", {{"changes", {{open.document.uri, std::move(edits)}}}}}};
    if (preferred) action["isPreferred"] = true;
    actions.push_back(std::move(action));
  }
};

// The name a "did you mean" of the message offers; empty for none.
std::string suggested_name(const std::string& message) {
  constexpr std::string_view marker = "did you mean \"";
  const std::size_t at = message.rfind(marker);
  if (at == std::string::npos) return "";
  const std::size_t start = at + marker.size();
  const std::size_t end = message.find("\"?", start);
  return end == std::string::npos ? "" : message.substr(start, end - start);
}

void did_you_mean(action_maker& maker, const lsp_finding& finding) {
  const std::string name = suggested_name(finding.message);
  if (name.empty()) return;
  std::uint32_t first = finding.column;
  std::uint32_t end = finding.end_column;
  // A label's suggestion replaces the jump's operand.
  if (const jump_site* jump = jump_at(maker.view, finding.line + 1, finding.column); jump != nullptr && finding.check == "missing-label") {
    first = jump->operand_column;
    end = jump->end_column;
  }
  maker.add("Change to \"" + bytes_as_text(name) + "\"", finding, json::array({maker.edit(finding.line, first, end, name)}), true);
}

// A label line that differs from a jump's label only in blanks: both without them.
void stray_blanks(action_maker& maker, const lsp_finding& finding) {
  const std::uint32_t line = finding.line + 1;
  if (line > maker.view.lines.size()) return;
  const std::string& text = maker.view.lines[line - 1];
  const std::string core(trimmed_blanks(upper_case(text)));
  json edits = json::array();
  for (const jump_site& jump : maker.view.jumps) {
    if (jump.keyword->id != keyword_id::goto_) continue;
    const std::string_view operand = std::string_view(maker.view.lines[jump.line - 1]).substr(jump.operand_column);
    if (trimmed_blanks(upper_case(operand)) != core || upper_case(operand) == upper_case(text) ||
        trimmed_blanks(operand) == operand) {
      continue;
    }
    edits.push_back(maker.edit(jump.line - 1, jump.operand_column, jump.end_column, std::string(trimmed_blanks(operand))));
  }
  if (trimmed_blanks(text) != std::string_view(text)) {
    edits.push_back(maker.edit(finding.line, 0, static_cast<std::uint32_t>(text.size()), std::string(trimmed_blanks(text))));
  }
  if (!edits.empty()) maker.add("Remove the stray blanks", finding, std::move(edits), true);
}

// A capture that reaches the end open: its closing command after its text.
void close_capture(action_maker& maker, const lsp_finding& finding) {
  const bool mail = finding.message.find("\"@MAILEND@\"") != std::string::npos;
  const bool news = finding.message.find("\"@NEWSEND@\"") != std::string::npos;
  if (mail == news) return;
  std::uint32_t at = finding.line + 1;  // from 0: the line after the opening one
  for (; at < maker.view.lines.size(); ++at) {
    // The capture's body: text lines and the commands that write into it.
    bool body = true;
    for (const line_piece& piece : line_pieces(maker.view.lines[at])) {
      if (piece.kind != piece_kind::keyword) continue;
      body = body && piece.keyword->capture == capture_kind::captured;
    }
    if (!body) break;
  }
  const std::string command = mail ? "@MAILEND@" : "@NEWSEND@";
  maker.add("Close the " + std::string(mail ? "mail" : "news") + " with " + command, finding,
            json::array({maker.insert_line(at, command)}), true);
}

// An ignore comment for the finding's check on the line before it.
void ignore_comment(action_maker& maker, const lsp_finding& finding) {
  if (find_check(finding.check) == nullptr || finding.line >= maker.view.lines.size()) return;
  if (finding.line > 0) {
    const std::string& before = maker.view.lines[finding.line - 1];
    if (!ignored_checks(before).empty()) {
      const auto end = static_cast<std::uint32_t>(before.size());
      maker.add("Ignore \"" + finding.check + "\" on this line", finding,
                json::array({maker.edit(finding.line - 1, end, end, " " + finding.check)}));
      return;
    }
    // A chain switches scripts after the line that follows it: a comment
    // there would take that line's place.
    for (const chain_site& chain : maker.view.chains) {
      if (chain.line == finding.line) return;
    }
  }
  maker.add("Ignore \"" + finding.check + "\" on this line", finding,
            json::array({maker.insert_line(finding.line, "@;@ zyntest: ignore " + finding.check)}));
}

}  // namespace

json code_action_request(lsp_server& server, const json& params) {
  open_document& open = requested_document(server, params);
  refresh_findings(server);
  const script_view& view = view_of(open);
  const json& range = params.at("range");
  const auto first_line = range.at("start").at("line").get<std::uint32_t>();
  const auto last_line = range.at("end").at("line").get<std::uint32_t>();
  action_maker maker{server, open, view};
  for (const lsp_finding& finding : open.findings) {
    if (finding.line < first_line || finding.line > last_line) continue;
    did_you_mean(maker, finding);
    if (finding.check == "label-blanks") stray_blanks(maker, finding);
    if (finding.check == "capture") close_capture(maker, finding);
    ignore_comment(maker, finding);
  }
  return maker.actions;
}
