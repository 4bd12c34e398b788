// The language server's lifecycle, queue, documents and diagnostics.
#include "tester/lsp_server.h"

#include <algorithm>

#include "console/files.h"

using json = nlohmann::json;

namespace {

// A message's bytes as sent: UTF-8 that is not valid (which no text of the
// server holds, but a fault must not end the server) is replaced.
void send(lsp_server& server, const json& message) {
  // The bytes are only appended to the output; whoever drives the server takes them out and clears
  // it, as the tests' take() does. Several answers can wait there one behind the other, each in
  // its own frame.
  server.output += framed(message.dump(-1, ' ', false, json::error_handler_t::replace));
}

void respond(lsp_server& server, const json& id, json result) {
  send(server, json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void respond_error(lsp_server& server, const json& id, int code, const std::string& message) {
  send(server, json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

// Both keys count: a response has an id but no method, a notification a method but no id. For a
// value that is no object contains() is false, so queued entries such as [1,2] can be asked too.
bool is_request(const json& message) { return message.contains("id") && message.contains("method"); }

// A queued request's id equals the cancellation's.
bool same_id(const json& a, const json& b) { return a == b; }

// Builds the answer to initialize and on the way sets what later requests depend on: the position
// encoding and the workspace's folders.
json initialize_result(lsp_server& server, const json& params) {
  const json& capabilities = params.value("capabilities", json::object());
  // The first encoding the client offers that the server speaks; UTF-16 when it offers none.
  std::optional<std::string> chosen;
  // The client's order decides, not the server's: of utf-32, utf-8, utf-16 the first is unknown
  // here, so utf-8 is taken and the later utf-16 is passed over. It may be called twice, as the
  // choice is kept outside it.
  const auto choose = [&](const json& offered) {
    if (!offered.is_array()) return;
    for (const json& name : offered) {
      if (chosen || !name.is_string()) continue;
      if (name == "utf-8" || name == "utf-16") chosen = name.get<std::string>();
    }
  };
  if (const auto general = capabilities.find("general"); general != capabilities.end() && general->is_object()) {
    if (const auto offered = general->find("positionEncodings"); offered != general->end()) choose(*offered);
  }
  // This field stands beside "general" and is read for a choice only when "general" gave none. Its
  // mere presence makes the answer carry offsetEncoding as well.
  const bool clangd_style = capabilities.contains("offsetEncoding");
  if (!chosen && clangd_style) choose(capabilities["offsetEncoding"]);
  // Without a choice the comparison is false, which gives UTF-16, the protocol's default. Every
  // later conversion of a position reads this member, so it must agree with the encoding named in
  // the answer.
  server.encoding = chosen == "utf-8" ? position_encoding::utf8 : position_encoding::utf16;
  const std::string encoding = server.encoding == position_encoding::utf8 ? "utf-8" : "utf-16";
  // The workspace's folders: where workspace symbols are looked for.
  if (const auto folders = params.find("workspaceFolders"); folders != params.end() && folders->is_array()) {
    // An array of folders wins over rootUri even when it is empty; rootUri counts only when the
    // array is absent or is something else, such as null. Entries without a string URI are passed
    // over.
    for (const json& folder : *folders) {
      if (folder.is_object() && folder.contains("uri") && folder["uri"].is_string()) {
        server.folders.push_back(path_of_uri(folder["uri"].get<std::string>()));
      }
    }
  } else if (const auto root = params.find("rootUri"); root != params.end() && root->is_string()) {
    server.folders.push_back(path_of_uri(root->get<std::string>()));
  }
  // Change kind 2 promises incremental changes, which did_change applies by range. A new feature
  // needs its capability here and its row in the requests table: without the first a client will
  // not ask, without the second it gets method_not_found.
  json result = {
      {"capabilities",
       {{"positionEncoding", encoding},
        {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
        {"hoverProvider", true},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"documentHighlightProvider", true},
        {"renameProvider", {{"prepareProvider", true}}},
        {"documentSymbolProvider", true},
        {"workspaceSymbolProvider", true},
        {"completionProvider", {{"triggerCharacters", {"@", "`", "*", "#", " ", "<", ">", "="}}}},
        {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
        {"semanticTokensProvider", {{"legend", semantic_token_legend()}, {"full", true}, {"range", false}}}}},
      {"serverInfo", {{"name", "zyntest"}, {"version", "1.68"}}}};
  if (clangd_style) result["offsetEncoding"] = encoding;
  return result;
}

// at() throws a json::exception when a key is missing, which handle_next turns into invalid_params
// for a request.
std::string uri_param(const json& params) { return params.at("textDocument").at("uri").get<std::string>(); }

void did_open(lsp_server& server, const json& params) {
  const json& item = params.at("textDocument");
  const std::string uri = item.at("uri").get<std::string>();
  open_document& open = server.documents[uri];
  // Opening a URI again starts afresh: the default revisions and the empty published_text drop the
  // old view and findings, so the next publishing sends a list even if it equals the last one
  // sent.
  open = open_document{};
  open.document.uri = uri;
  open.document.path = path_of_uri(uri);
  open.document.version = item.value("version", std::int64_t{0});
  replace_text(open.document, item.at("text").get<std::string>());
  server.diagnostics_due = true;
}

void did_change(lsp_server& server, const json& params) {
  open_document* open = find_document(server, uri_param(params));
  if (open == nullptr) throw lsp_error{invalid_params, "the document is not open"};
  // The changes apply one after the other, and a later range counts in the text the earlier ones
  // left: once "ab" is inserted at character 0 of a line, its old character 3 is character 5.
  for (const json& change : params.at("contentChanges")) {
    // A change without a range carries the whole new text.
    if (!change.contains("range")) {
      replace_text(open->document, change.at("text").get<std::string>());
      continue;
    }
    const json& range = change.at("range");
    const auto position = [](const json& p) {
      return text_position{p.at("line").get<std::uint32_t>(), p.at("character").get<std::uint32_t>()};
    };
    apply_change(open->document, {position(range.at("start")), position(range.at("end"))},
                 change.at("text").get<std::string>(), server.encoding);
  }
  const json& item = params.at("textDocument");
  // The version goes out again with the diagnostics, so the client can tell which text they belong
  // to. A missing or null version leaves the old one.
  if (item.contains("version") && item["version"].is_number_integer()) open->document.version = item["version"].get<std::int64_t>();
  server.diagnostics_due = true;
}

void did_close(lsp_server& server, const json& params) {
  const std::string uri = uri_param(params);
  if (server.documents.erase(uri) == 0) return;
  // The empty list takes the document's marks out of the editor. It has to be sent here, because
  // publish_diagnostics only visits documents that are still open.
  send_notification(server, "textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
  server.diagnostics_due = true;  // a script that chains to it sees the disk's copy again
  // Closing changes no other document's revision, so without this flag refresh_findings would see
  // nothing to do.
  server.findings_stale = true;
}

using request_handler = json (*)(lsp_server&, const json&);

struct request_entry {
  std::string_view method;
  request_handler handler;
};

constexpr request_entry requests[] = {
    {"textDocument/hover", hover_request},
    {"textDocument/definition", definition_request},
    {"textDocument/references", references_request},
    {"textDocument/documentHighlight", highlight_request},
    {"textDocument/prepareRename", prepare_rename_request},
    {"textDocument/rename", rename_request},
    {"textDocument/documentSymbol", document_symbol_request},
    {"workspace/symbol", workspace_symbol_request},
    {"textDocument/completion", completion_request},
    {"textDocument/codeAction", code_action_request},
    {"textDocument/semanticTokens/full", semantic_tokens_request},
};

// The phase is tested before the method is looked up, so before initialize and after shutdown even
// an unknown method gets the phase's error and not method_not_found.
void handle_request(lsp_server& server, const json& message) {
  const json& id = message["id"];
  const std::string method = message["method"].get<std::string>();
  const json params = message.value("params", json::object());
  if (method == "initialize") {
    if (server.phase != server_phase::starting) {
      respond_error(server, id, invalid_request, "initialize was already sent");
      return;
    }
    // The phase moves on only after the answer is built: when the parameters make
    // initialize_result throw, the server stays in the starting phase and takes another
    // initialize.
    respond(server, id, initialize_result(server, params.is_object() ? params : json::object()));
    server.phase = server_phase::running;
    return;
  }
  if (server.phase == server_phase::starting) {
    respond_error(server, id, server_not_initialized, "the server waits for initialize");
    return;
  }
  if (server.phase == server_phase::shutting_down) {
    respond_error(server, id, invalid_request, "the server is shutting down");
    return;
  }
  if (method == "shutdown") {
    server.phase = server_phase::shutting_down;
    // A null result is still a result: JSON-RPC wants the member in every successful answer.
    respond(server, id, nullptr);
    return;
  }
  for (const request_entry& entry : requests) {
    if (entry.method != method) continue;
    // The handler runs to its end before anything is sent. When it throws, no answer has gone out
    // yet, and handle_next sends the error as the only one.
    respond(server, id, entry.handler(server, params));
    return;
  }
  respond_error(server, id, method_not_found, "no such method: " + method);
}

void handle_notification(lsp_server& server, const json& message) {
  const std::string method = message["method"].get<std::string>();
  if (method == "exit") {
    // Must be read before the phase is overwritten: status 0 needs a shutdown request first, from
    // any other phase the status is 1.
    server.exit_status = server.phase == server_phase::shutting_down ? 0 : 1;
    server.phase = server_phase::exited;
    return;
  }
  if (server.phase != server_phase::running) return;  // before initialize (and after shutdown) only exit counts
  const json params = message.value("params", json::object());
  if (method == "textDocument/didOpen") {
    did_open(server, params);
  } else if (method == "textDocument/didChange") {
    did_change(server, params);
  } else if (method == "textDocument/didClose") {
    did_close(server, params);
  } else if (method == "textDocument/didSave" || method == "workspace/didChangeWatchedFiles") {
    server.diagnostics_due = true;  // chained scripts on the disk may have changed
    server.findings_stale = true;
  }
}

// Answers a message that is no request or notification of the protocol.
void refuse(lsp_server& server, const json& message, const std::string& why) {
  // Echoes the id where the client can match it: the fractional id 1.5 is refused but sent back,
  // while an object as id, or a message that is an array, is answered with null.
  const json id = message.is_object() && message.contains("id") && (message["id"].is_number() || message["id"].is_string())
                      ? message["id"]
                      : json(nullptr);
  respond_error(server, id, invalid_request, why);
}

}  // namespace

void receive_bytes(lsp_server& server, std::string_view bytes) {
  // The bytes may end in the middle of a message; the reader belongs to the server and so keeps
  // its state until the next call.
  feed_frames(server.reader, bytes);
  for (;;) {
    frame next = next_frame(server.reader);
    if (next.kind == frame_kind::none) break;
    if (next.kind == frame_kind::error) {
      respond_error(server, nullptr, parse_error, next.body);
      continue;
    }
    // With false as the last argument a syntax error throws nothing and gives a discarded value
    // instead.
    json message = json::parse(next.body, nullptr, false);
    if (message.is_discarded()) {
      respond_error(server, nullptr, parse_error, "the message is no JSON");
      continue;
    }
    // A method that is no string is refused when the message is handled.
    const bool cancel = message.is_object() && message.contains("method") && message["method"].is_string() &&
                        message["method"].get<std::string>() == "$/cancelRequest";
    // Cancellations are dealt with on reading and never queued: in the queue they would come up
    // only after the request they are to stop.
    if (cancel) {
      // A request still queued is answered as cancelled and taken out; one handled already stays answered.
      const json params = message.value("params", json::object());
      if (!params.is_object() || !params.contains("id")) continue;
      const auto queued = std::find_if(server.queue.begin(), server.queue.end(), [&](const json& m) {
        return is_request(m) && same_id(m["id"], params["id"]);
      });
      if (queued != server.queue.end()) {
        // Answered before it is erased, because the id is a reference into the queued message.
        respond_error(server, (*queued)["id"], request_cancelled, "cancelled");
        server.queue.erase(queued);
      }
      continue;
    }
    server.queue.push_back(std::move(message));
  }
}

bool handle_next(lsp_server& server) {
  if (server.queue.empty()) return false;
  // The message leaves the queue before it is handled, so a cancellation read later no longer
  // finds it and the request gets one answer. True is returned even for a refused message, since
  // it was used up.
  const json message = std::move(server.queue.front());
  server.queue.pop_front();
  if (!message.is_object()) {
    refuse(server, message, "a message is a JSON object");
    return true;
  }
  if (message.contains("method") && !message["method"].is_string()) {
    refuse(server, message, "the method is no string");
    return true;
  }
  if (!message.contains("method")) return true;  // a response to nothing the server asked: passed over
  const bool request = message.contains("id");
  if (request && !message["id"].is_number_integer() && !message["id"].is_string()) {
    refuse(server, message, "the id is neither a number nor a string");
    return true;
  }
  // An lsp_error is no std::exception and needs its own clause; json::exception is one and must be
  // caught before it, or bad parameters would be reported as an internal error. Faults of a
  // notification are dropped, as JSON-RPC allows no answer to it.
  try {
    if (request) {
      handle_request(server, message);
    } else {
      handle_notification(server, message);
    }
  } catch (const lsp_error& error) {
    if (request) respond_error(server, message["id"], error.code, error.message);
  } catch (const json::exception& error) {
    if (request) respond_error(server, message["id"], invalid_params, std::string("bad parameters: ") + error.what());
  } catch (const std::exception& error) {
    // A fault of the server answers the one request; the server goes on.
    if (request) respond_error(server, message["id"], internal_error, error.what());
  }
  return true;
}

// The pointer stays good while other documents are opened or closed, as a std::map does not move
// its elements; it ends when this document is closed.
open_document* find_document(lsp_server& server, const std::string& uri) {
  const auto found = server.documents.find(uri);
  return found == server.documents.end() ? nullptr : &found->second;
}

open_document& requested_document(lsp_server& server, const json& params) {
  const std::string uri = uri_param(params);
  open_document* open = find_document(server, uri);
  if (open == nullptr) throw lsp_error{invalid_params, "the document is not open: " + uri};
  return *open;
}

const script_view& view_of(open_document& open) {
  // The view is made once per revision and kept. The reference returned is to the member itself,
  // so its content is replaced by the first call after a change.
  if (open.view_revision == open.document.revision) return open.view;
  std::vector<std::string> bytes;
  bytes.reserve(open.document.lines.size());
  for (const std::string& line : open.document.lines) bytes.push_back(script_bytes(line));
  // The last line of a text that ends with a line end holds nothing: the file has no line there.
  if (bytes.size() > 1 && bytes.back().empty()) bytes.pop_back();
  open.view = view_script(bytes, directory_of(open.document.path));
  open.view_revision = open.document.revision;
  return open.view;
}

void send_notification(lsp_server& server, std::string_view method, json params) {
  send(server, json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

json position_json(const lsp_server& server, const text_document& document, std::uint32_t line, std::uint32_t column) {
  // A line past the end of the document counts as an empty text instead of being read out of
  // bounds.
  const std::string_view text = line < document.lines.size() ? std::string_view(document.lines[line]) : std::string_view();
  return {{"line", line}, {"character", character_of(text, column, server.encoding)}};
}

json range_json(const lsp_server& server, const text_document& document, std::uint32_t line, std::uint32_t first,
                std::uint32_t end) {
  return {{"start", position_json(server, document, line, first)}, {"end", position_json(server, document, line, end)}};
}

std::pair<std::uint32_t, std::uint32_t> place_of(const lsp_server& server, const text_document& document,
                                                 const json& position) {
  const auto line = position.at("line").get<std::uint32_t>();
  const auto character = position.at("character").get<std::uint32_t>();
  // A line past the end is handed back as it came, with column 0, so callers must still compare it
  // with the number of lines.
  if (line >= document.lines.size()) return {line, 0};
  return {line, column_of(document.lines[line], character, server.encoding)};
}

void refresh_findings(lsp_server& server) {
  bool stale = false;
  // One changed text is enough to check all documents again, because a script's findings can
  // depend on another one it chains to.
  for (const auto& [uri, open] : server.documents) stale = stale || open.findings_revision != open.document.revision;
  if (!stale && !server.findings_stale) return;
  const auto start = std::chrono::steady_clock::now();
  std::map<std::string, std::vector<lsp_finding>> found = check_open_documents(server);
  server.last_check = std::chrono::steady_clock::now() - start;
  for (auto& [uri, open] : server.documents) {
    // Indexing makes an empty list for a document the check returned nothing for, which clears its
    // old findings.
    open.findings = std::move(found[uri]);
    open.findings_revision = open.document.revision;
  }
  server.findings_stale = false;
}

json diagnostic_json(const lsp_server& server, const open_document& open, const lsp_finding& finding) {
  // The protocol's severities are 1 for an error, 2 for a warning and 3 for information, which
  // stands for every other level here.
  json item = {{"range", range_json(server, open.document, finding.line, finding.column, finding.end_column)},
               {"severity", finding.level == severity::error ? 1 : finding.level == severity::warning ? 2 : 3},
               {"source", "zyntest"},
               {"code", finding.check},
               {"message", finding.message}};
  // Tag 1 is the protocol's "unnecessary", which lets an editor fade the text out.
  if (finding.check == "unreachable" || finding.check == "unused-label") item["tags"] = json::array({1});
  if (!finding.related.empty()) {
    json related = json::array();
    for (const lsp_related& note : finding.related) {
      related.push_back({{"location",
                          {{"uri", open.document.uri},
                           {"range", range_json(server, open.document, note.line, note.column, note.end_column)}}},
                         {"message", note.message}});
    }
    item["relatedInformation"] = std::move(related);
  }
  return item;
}

void publish_diagnostics(lsp_server& server) {
  server.diagnostics_due = false;
  refresh_findings(server);
  for (auto& [uri, open] : server.documents) {
    json list = json::array();
    for (const lsp_finding& finding : open.findings) list.push_back(diagnostic_json(server, open, finding));
    // The serialised list is compared, positions included, so a finding that moved by one line is
    // sent again. The version is not part of it: a change that leaves the list equal sends
    // nothing.
    const std::string text = list.dump();
    if (text == open.published_text) continue;  // a list's text is never empty: the first is always sent
    open.published_text = text;
    send_notification(server, "textDocument/publishDiagnostics",
                      {{"uri", uri}, {"version", open.document.version}, {"diagnostics", std::move(list)}});
  }
}
