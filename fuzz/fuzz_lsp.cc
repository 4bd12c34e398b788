// Fuzz target: the language server's message reader and its dispatch. The
// input is the bytes a client sends, handed over in pieces whose sizes come
// from the first byte; with its second bit set the conversation starts with
// an initialize and an open document, so that the features get the rest.
// Checked: everything the server sends is framed JSON-RPC 2.0 (a response
// with an id and a result or an error, or a notification with a method),
// and what the reader keeps stays within its limits.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "tester/lsp_server.h"

using json = nlohmann::json;

namespace {

const std::string start_of_conversation =
    framed(R"({"jsonrpc":"2.0","id":"i","method":"initialize","params":{"capabilities":{"general":{"positionEncodings":["utf-8"]}},"rootUri":"file:///nonexistent-zyn-folder"}})") +
    framed(R"({"jsonrpc":"2.0","method":"initialized","params":{}})") +
    framed(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///nonexistent-zyn-folder/T.ZYN","languageId":"zyn","version":1,"text":"@IF@ GOLD>5 @GOTO@ @#A\r\n@GLOD@ +1\r\n@#A\r\n`4Hi @*@GOLD@*@ `n\r\n@YESNO@\r\n@##Y\r\n@MAIL@\r\n@RUNZYN@ B.ZYN\r\n"}}})");

// Checks what the server sent and forgets it.
void check_output(lsp_server& server) {
  frame_reader reader;
  feed_frames(reader, server.output);
  server.output.clear();
  for (frame next = next_frame(reader); next.kind != frame_kind::none; next = next_frame(reader)) {
    if (next.kind != frame_kind::message) finding("the server sent bytes that are no message: " + next.body);
    const json message = json::parse(next.body, nullptr, false);
    if (message.is_discarded() || !message.is_object()) finding("the server sent no JSON object: " + next.body);
    if (message.value("jsonrpc", "") != "2.0") finding("a message without \"jsonrpc\": \"2.0\"");
    if (message.contains("id")) {
      if (message.contains("result") == message.contains("error")) finding("a response needs a result or an error");
    } else if (!message.contains("method")) {
      finding("a notification without a method");
    }
  }
  if (!reader.buffer.empty()) finding("the server sent a message cut short");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned control = data[0];
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  lsp_server server;
  if ((control & 2) != 0) {
    receive_bytes(server, start_of_conversation);
    while (handle_next(server)) {
    }
    check_output(server);
  }
  const std::size_t piece = 1 + (control >> 2);
  while (!input.empty()) {
    const std::size_t n = std::min(piece, input.size());
    receive_bytes(server, input.substr(0, n));
    input.remove_prefix(n);
    if (server.reader.buffer.size() > max_message_body + max_header_block + piece) finding("the reader keeps too much");
    while (handle_next(server)) {
    }
    check_output(server);
  }
  if ((control & 1) != 0 && server.phase == server_phase::running) publish_diagnostics(server);
  check_output(server);
  return 0;
}
