// The language server of zyntest --lsp, without its input and output: bytes
// from the client go in, framed messages to the client come out. It keeps
// the lifecycle of the protocol (initialize, shutdown, exit), the queue of
// messages read but not yet handled (which $/cancelRequest takes requests
// out of), the open documents with their analyses, and the diagnostics that
// are due after a change.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tester/check_diagnostics.h"
#include "tester/lsp_documents.h"
#include "tester/lsp_framing.h"
#include "tester/lsp_script.h"

// A finding shown in an editor: where it is, in the script's bytes.
// A place of the same document that a finding's note points at.
struct lsp_related {
  std::uint32_t line = 0;          // from 0
  std::uint32_t column = 0;        // from 0, in bytes
  std::uint32_t end_column = 0;    // from 0, after its last character
  std::string message;
};

struct lsp_finding {
  std::uint32_t line = 0;          // from 0
  std::uint32_t column = 0;        // from 0, in bytes (= characters)
  std::uint32_t end_column = 0;    // from 0, after its last character
  severity level = severity::warning;
  std::string message;
  std::string check;
  std::vector<lsp_related> related{};  // the finding's notes
};

// An open document with what the server derived from it.
struct open_document {
  text_document document;
  std::uint64_t view_revision = UINT64_MAX;  // the revision the view was made of
  script_view view;
  std::vector<lsp_finding> findings;         // the latest diagnostics
  std::uint64_t findings_revision = UINT64_MAX;
  std::string published_text;                // what was sent last, empty before the first (not sent again when the same)
};

enum class server_phase { starting, running, shutting_down, exited };

struct lsp_server {
  server_phase phase = server_phase::starting;
  position_encoding encoding = position_encoding::utf16;
  frame_reader reader;
  std::deque<nlohmann::json> queue;             // messages read, not yet handled
  std::map<std::string, open_document> documents;  // by URI
  std::vector<std::string> folders;             // the workspace's folders (paths)
  bool diagnostics_due = false;                 // a change asks for diagnostics to be published
  bool findings_stale = false;                  // the disk may have changed: check even the unchanged texts
  std::chrono::steady_clock::duration last_check{};  // how long the latest check took
  std::string output;                           // framed messages to send
  int exit_status = -1;                         // set by "exit"
};

// The error a handler ends with: a JSON-RPC error code and its message.
struct lsp_error {
  int code = 0;
  std::string message;
};

// JSON-RPC and protocol error codes.
inline constexpr int parse_error = -32700;
inline constexpr int invalid_request = -32600;
inline constexpr int method_not_found = -32601;
inline constexpr int invalid_params = -32602;
inline constexpr int internal_error = -32603;
inline constexpr int server_not_initialized = -32002;
inline constexpr int request_cancelled = -32800;
inline constexpr int request_failed = -32803;

// Takes bytes from the client: whole messages join the queue (a cancellation
// of a queued request answers it at once), framing faults are answered with
// a parse error.
void receive_bytes(lsp_server& server, std::string_view bytes);

// Handles the first queued message; false when the queue is empty.
bool handle_next(lsp_server& server);

// The protocol's diagnostic of a finding of the open document, its notes as
// related information.
nlohmann::json diagnostic_json(const lsp_server& server, const open_document& open, const lsp_finding& finding);

// Checks the open documents and sends the diagnostics that changed.
void publish_diagnostics(lsp_server& server);

// The open document of the URI; null when it is not open.
open_document* find_document(lsp_server& server, const std::string& uri);

// The open document a request's params name; throws lsp_error when it is not open.
open_document& requested_document(lsp_server& server, const nlohmann::json& params);

// The view of an open document for its current text.
const script_view& view_of(open_document& document);

// The current findings of every open document (checked again where its text changed).
void refresh_findings(lsp_server& server);

// Sends a notification.
void send_notification(lsp_server& server, std::string_view method, nlohmann::json params);

// The protocol position of a script place of the document.
nlohmann::json position_json(const lsp_server& server, const text_document& document, std::uint32_t line,
                             std::uint32_t column);

// The protocol range of columns [first, end) of a script line (line from 0).
nlohmann::json range_json(const lsp_server& server, const text_document& document, std::uint32_t line,
                          std::uint32_t first, std::uint32_t end);

// The script place (line from 0, column in bytes) of a protocol position.
std::pair<std::uint32_t, std::uint32_t> place_of(const lsp_server& server, const text_document& document,
                                                 const nlohmann::json& position);

// The script the chain finds, as the run looks for it (the editor's open
// scripts count as files); empty when it finds none.
std::string chained_script(lsp_server& server, const chain_site& chain);

// The request handlers of the features: each takes the params and gives the
// result, or throws lsp_error.
nlohmann::json hover_request(lsp_server& server, const nlohmann::json& params);
nlohmann::json definition_request(lsp_server& server, const nlohmann::json& params);
nlohmann::json references_request(lsp_server& server, const nlohmann::json& params);
nlohmann::json highlight_request(lsp_server& server, const nlohmann::json& params);
nlohmann::json prepare_rename_request(lsp_server& server, const nlohmann::json& params);
nlohmann::json rename_request(lsp_server& server, const nlohmann::json& params);
nlohmann::json document_symbol_request(lsp_server& server, const nlohmann::json& params);
nlohmann::json workspace_symbol_request(lsp_server& server, const nlohmann::json& params);
nlohmann::json completion_request(lsp_server& server, const nlohmann::json& params);
nlohmann::json code_action_request(lsp_server& server, const nlohmann::json& params);
nlohmann::json semantic_tokens_request(lsp_server& server, const nlohmann::json& params);

// The legend of the semantic tokens: their types, in the order of their numbers.
nlohmann::json semantic_token_legend();

// The diagnostics of the open documents, by URI, as --check finds them in
// the scripts the editor holds (and the chained ones, open or on the disk).
std::map<std::string, std::vector<lsp_finding>> check_open_documents(lsp_server& server);
