// The language server as a process, fed what clients rarely send: malformed
// JSON, wrong or missing Content-Length, a message split over many reads and
// many in one, a document never opened, a change out of range, a document of
// 100,000 lines, 1,000 changes in a burst, NUL and high bytes. It answers
// with the protocol's errors and goes on: every case ends with a request
// that must still be answered, and the process ends with the status the
// protocol gives. (A bound on the waits catches a hang; nothing is timed.)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "interpreter/keyword_table.h"

using json = nlohmann::json;

namespace {

constexpr int hang_ms = 60000;  // far beyond any answer: only a hang waits so long

std::string framed(const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body; }

struct server_process {
  pid_t pid = -1;
  int to = -1;
  int from = -1;
  std::string received;
  std::vector<json> kept;  // notifications read while waiting for an answer

  server_process() {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      execl(ZYNTEST_BIN, ZYNTEST_BIN, "--lsp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to = in[1];
    from = out[0];
    signal(SIGPIPE, SIG_IGN);
  }

  ~server_process() {
    if (to >= 0) close(to);
    if (from >= 0) close(from);
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  void write_bytes(const std::string& bytes) const {
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t n = write(to, bytes.data() + at, bytes.size() - at);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }

  void send(const json& message) const { write_bytes(framed(message.dump())); }

  // The next message the server sends; null after a hang or the end of its output.
  json next() {
    for (;;) {
      const std::size_t end = received.find("\r\n\r\n");
      if (end != std::string::npos) {
        const std::size_t length = std::stoul(received.substr(received.find(':') + 1, end));
        if (received.size() >= end + 4 + length) {
          json message = json::parse(received.substr(end + 4, length));
          received.erase(0, end + 4 + length);
          return message;
        }
      }
      pollfd ready{from, POLLIN, 0};
      if (poll(&ready, 1, hang_ms) <= 0) return nullptr;
      char block[65536];
      const ssize_t n = read(from, block, sizeof block);
      if (n <= 0) return nullptr;
      received.append(block, static_cast<std::size_t>(n));
    }
  }

  // The answer to the request of the id; the notifications before it are kept for diagnostics().
  json answer(int id) {
    for (json message = next(); !message.is_null(); message = next()) {
      if (message.contains("id") && message["id"] == id) return message;
      if (!message.contains("id")) kept.push_back(std::move(message));
    }
    return nullptr;
  }

  // The next diagnostics published for the URI.
  json diagnostics(const std::string& uri) {
    while (!kept.empty()) {
      json message = std::move(kept.front());
      kept.erase(kept.begin());
      if (message.value("method", "") == "textDocument/publishDiagnostics" && message["params"]["uri"] == uri) {
        return message["params"];
      }
    }
    for (json message = next(); !message.is_null(); message = next()) {
      if (message.value("method", "") == "textDocument/publishDiagnostics" && message["params"]["uri"] == uri) {
        return message["params"];
      }
    }
    return nullptr;
  }

  int wait_exit() {
    close(to);
    to = -1;
    int status = 0;
    for (int waited = 0; waited < hang_ms; waited += 10) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(10000);
    }
    return -1;
  }

  // The server's resident memory in kB.
  long resident_kb() const {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
  }
};

json request(int id, const std::string& method, json params) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

json notification(const std::string& method, json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

const std::string uri = "file:///nonexistent-folder/T.ZYN";

json open_message(const std::string& text) {
  return notification("textDocument/didOpen",
                      {{"textDocument", {{"uri", uri}, {"languageId", "zyn"}, {"version", 1}, {"text", text}}}});
}

json change(int version, int line, int first, int end, const std::string& text) {
  return notification("textDocument/didChange",
                      {{"textDocument", {{"uri", uri}, {"version", version}}},
                       {"contentChanges", {{{"range", {{"start", {{"line", line}, {"character", first}}}, {"end", {{"line", line}, {"character", end}}}}},
                                            {"text", text}}}}});
}

json hover(int id, int line, int character) {
  return request(id, "textDocument/hover", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}});
}

void start(server_process& server) {
  server.send(request(1, "initialize", {{"capabilities", json::object()}}));
  ASSERT_TRUE(server.answer(1).contains("result"));
  server.send(notification("initialized", json::object()));
}

// Each fault is answered with its error (or passed over), and a request after it is answered.
struct fault_case {
  const char* name;
  std::string bytes;
  int error;  // the error code of the answer to the fault; 0 for none
};

const fault_case faults[] = {
    {"malformed_json", framed("{\"jsonrpc\":\"2.0\",\"id\":5,"), -32700},
    {"missing_content_length", "Content-Type: application/vscode-jsonrpc\r\n\r\n{}", -32700},
    {"content_length_too_short", "Content-Length: 5\r\n\r\n{\"jsonrpc\":\"2.0\"}", -32700},
    {"content_length_no_number", "Content-Length: many\r\n\r\n{}", -32700},
    {"not_an_object", framed("42"), -32600},
    {"id_of_the_wrong_kind", framed(R"({"jsonrpc":"2.0","id":{"a":1},"method":"textDocument/hover"})"), -32600},
    {"unknown_request", framed(R"({"jsonrpc":"2.0","id":7,"method":"zyn/unknown"})"), -32601},
    {"bad_params", framed(R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":{"position":"x"}})"), -32602},
    {"document_never_opened",
     framed(R"({"jsonrpc":"2.0","id":7,"method":"textDocument/definition","params":{"textDocument":{"uri":"file:///never.zyn"},"position":{"line":0,"character":0}}})"),
     -32602},
    {"unknown_notification", framed(R"({"jsonrpc":"2.0","method":"zyn/whatever","params":{}})"), 0},
};

class protocol_fault : public testing::TestWithParam<fault_case> {};

TEST_P(protocol_fault, is_answered_and_the_server_goes_on) {
  server_process server;
  start(server);
  server.write_bytes(GetParam().bytes);
  server.send(request(99, "shutdown", nullptr));
  bool fault_answered = GetParam().error == 0;
  json answer;
  for (json message = server.next(); !message.is_null(); message = server.next()) {
    if (message.contains("error") && message["error"]["code"] == GetParam().error) fault_answered = true;
    if (message.contains("id") && message["id"] == 99) {
      answer = message;
      break;
    }
  }
  EXPECT_TRUE(fault_answered);
  EXPECT_TRUE(answer.contains("result")) << answer;
  server.send(notification("exit", nullptr));
  EXPECT_EQ(server.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(cases, protocol_fault, testing::ValuesIn(faults),
                         [](const testing::TestParamInfo<fault_case>& info) { return info.param.name; });

TEST(protocol, a_message_split_over_many_reads_and_many_in_one_read) {
  server_process server;
  start(server);
  std::string bytes = framed(open_message("@GOTO@ @#A\r\n@#A\r\n").dump());
  for (int id = 10; id < 60; ++id) bytes += framed(hover(id, 0, 2).dump());
  // The first half a byte at a time, the rest in one write.
  const std::size_t half = bytes.size() / 2;
  for (std::size_t at = 0; at < half; ++at) server.write_bytes(bytes.substr(at, 1));
  server.write_bytes(bytes.substr(half));
  for (int id = 10; id < 60; ++id) {
    const json answer = server.answer(id);
    ASSERT_TRUE(answer.contains("result")) << id;
  }
}

TEST(protocol, a_change_out_of_range_and_nul_and_high_bytes) {
  server_process server;
  start(server);
  server.send(open_message(std::string("@GOLD@ +5\r\nA\0B \xC3\xBF\xE2\x82\xAC \x7F\r\n", 22)));
  server.send(change(2, 500, 7, 9, "x"));
  server.send(change(3, 0, 900, 1000, "!"));
  server.send(change(4, 1, 5, 2, "backwards"));
  const json published = server.diagnostics(uri);
  ASSERT_FALSE(published.is_null());
  server.send(hover(20, 0, 2));
  EXPECT_TRUE(server.answer(20).contains("result"));
  server.send(request(21, "shutdown", nullptr));
  EXPECT_TRUE(server.answer(21).contains("result"));
  server.send(notification("exit", nullptr));
  EXPECT_EQ(server.wait_exit(), 0);
}

TEST(protocol, a_document_of_100000_lines_and_1000_changes_in_a_burst) {
  server_process server;
  start(server);
  std::string text;
  for (int i = 0; i < 100000; ++i) text += i % 100 == 0 ? "@#L" + std::to_string(i) + "\r\n" : "`2Line " + std::to_string(i) + "\r\n";
  text += "@GOTO@ @#L500\r\n";
  server.send(open_message(text));
  std::string burst;
  // The last change brings a finding, so that its diagnostics differ from the opening's.
  for (int version = 2; version < 1001; ++version) burst += framed(change(version, 1, 0, 2, version % 2 ? "`4" : "`2").dump());
  burst += framed(change(1001, 1, 0, 2, "@GLOD@ ").dump());
  server.write_bytes(burst);
  server.send(hover(30, 100000, 2));
  const json answer = server.answer(30);
  ASSERT_TRUE(answer.contains("result"));
  EXPECT_NE(answer["result"]["contents"]["value"].get<std::string>().find("Finds line 501"), std::string::npos);
  // The diagnostics of the last version come, and the server has not grown without bound.
  json published;
  do {
    published = server.diagnostics(uri);
  } while (!published.is_null() && published["version"] != 1001);
  ASSERT_FALSE(published.is_null());
  bool found = false;
  for (const json& item : published["diagnostics"]) {
    found = found || (item["code"] == "unknown-command" && item["range"]["start"]["line"] == 1);
  }
  EXPECT_TRUE(found) << published["diagnostics"].dump().substr(0, 500);
  EXPECT_LT(server.resident_kb(), 512 * 1024);
}

TEST(protocol, the_end_of_the_input_without_exit_ends_with_status_1) {
  server_process server;
  start(server);
  EXPECT_EQ(server.wait_exit(), 1);
}

TEST(protocol, exit_before_shutdown_ends_with_status_1) {
  server_process server;
  start(server);
  server.send(notification("exit", nullptr));
  EXPECT_EQ(server.wait_exit(), 1);
}

// The Vim syntax file the package installs knows every keyword of the dispatcher.
TEST(editor_files, the_vim_syntax_names_every_keyword) {
  std::ifstream file(ZYN_VIM_SYNTAX);
  const std::string syntax((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(syntax.empty());
  for (const keyword_test& test : keyword_tests()) {
    const std::string keyword(test.keyword);
    if (keyword == "@;@" || keyword == "@#") continue;  // comment and label lines have patterns of their own
    const bool listed = syntax.find("\\|" + keyword + "\\") != std::string::npos || syntax.find("\\%(" + keyword + "\\|") != std::string::npos;
    EXPECT_TRUE(listed) << keyword;
  }
}

}  // namespace
