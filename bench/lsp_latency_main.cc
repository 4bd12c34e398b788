// lsp_latency: drives `zyntest --lsp` as an editor would and measures it.
//
//   lsp_latency ZYNTEST SCRIPT
//
// Opens SCRIPT, then: the time from a change to the diagnostics of its
// version (each change makes the diagnostics differ, so that each is
// published), the time of hover, definition and completion requests, and
// the server's resident memory after 1,000 and after 10,000 edits of the
// document. Prints one row each (medians and the 90th percentile) with its goal.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

using json = nlohmann::json;
using clock_type = std::chrono::steady_clock;

namespace {

// A child process and the parent's ends of its two pipes. `received` keeps bytes read past the
// current message, so the next read starts with them.
struct server {
  pid_t pid = -1;
  int to = -1;
  int from = -1;
  std::string received;
};

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "lsp_latency: %s\n", why.c_str());
  std::exit(1);
}

// Forks and runs the program with its standard input and output on two pipes, leaving its standard
// error shared with this process.
server start(const char* program) {
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) fail("no pipe");
  server s;
  s.pid = fork();
  if (s.pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execl(program, program, "--lsp", static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit leaves the parent's copied stdio buffers unflushed, and
    // the parent then notices the closed pipe.
    _exit(127);
  }
  // The parent drops the child's ends: while it held out[1] itself, a read from the server would
  // never report the end of output.
  close(in[0]);
  close(out[1]);
  s.to = in[1];
  s.from = out[0];
  return s;
}

void send(server& s, const json& message) {
  const std::string body = message.dump();
  const std::string bytes = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  // A pipe may take only part of a large message, such as the whole script in didOpen, so the rest
  // is sent in further rounds.
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = write(s.to, bytes.data() + at, bytes.size() - at);
    if (n <= 0) fail("the server went away");
    at += static_cast<std::size_t>(n);
  }
}

// Returns the next whole message, reading more only when the buffer lacks one. The length is the
// number after the first colon: with "Content-Length: 17", `end` is 18, the body starts at 22 and
// the message is complete at 39 bytes.
json next(server& s) {
  for (;;) {
    const std::size_t end = s.received.find("\r\n\r\n");
    if (end != std::string::npos) {
      const std::size_t length = std::stoul(s.received.substr(s.received.find(':') + 1, end));
      if (s.received.size() >= end + 4 + length) {
        json message = json::parse(s.received.substr(end + 4, length));
        s.received.erase(0, end + 4 + length);
        return message;
      }
    }
    pollfd ready{s.from, POLLIN, 0};
    // The limit applies to each wait for more bytes, not to the message as a whole.
    if (poll(&ready, 1, 30000) <= 0) fail("no answer within 30 s");
    char block[65536];
    const ssize_t n = read(s.from, block, sizeof block);
    if (n <= 0) fail("the server closed its output");
    s.received.append(block, static_cast<std::size_t>(n));
  }
}

// Drops whatever arrives before the reply, such as diagnostics, so only one request may be
// outstanding at a time.
json answer(server& s, int id) {
  for (;;) {
    json message = next(s);
    if (message.contains("id") && message["id"] == id) return message;
  }
}

// Diagnostics of earlier versions are passed over; waiting for a version that gets none ends in
// the timeout of next().
void diagnostics_of_version(server& s, int version) {
  for (;;) {
    json message = next(s);
    if (message.value("method", "") == "textDocument/publishDiagnostics" && message["params"]["version"] == version) return;
  }
}

long resident_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // stol skips the blanks after the colon and stops at the unit, which the kernel gives as kB.
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

double ms_since(clock_type::time_point start) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// The median and the 90th percentile.
std::pair<double, double> spread(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // `values` must not be empty. With 50 samples these are the sorted entries 25 and 45, with 200
  // the entries 100 and 180.
  return {values[values.size() / 2], values[values.size() * 9 / 10]};
}

// The goal is held against the 90th percentile, not the median.
void row(const char* name, const std::vector<double>& times, double goal) {
  const auto [median, p90] = spread(times);
  std::printf("%-34s %8.2f ms %8.2f ms   <= %.0f ms  %s\n", name, median, p90, goal, p90 <= goal ? "met" : "NOT MET");
}

// Replaces characters 0 to `end_character` of one line with `text`; an end of 0 makes it a pure
// insertion.
json change(const std::string& uri, int version, int line, const std::string& text, int end_character) {
  return {{"jsonrpc", "2.0"},
          {"method", "textDocument/didChange"},
          {"params",
           {{"textDocument", {{"uri", uri}, {"version", version}}},
            {"contentChanges", {{{"range", {{"start", {{"line", line}, {"character", 0}}}, {"end", {{"line", line}, {"character", end_character}}}}},
                                 {"text", text}}}}}}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: lsp_latency ZYNTEST SCRIPT\n", stderr);
    return 2;
  }
  // With the signal ignored, writing to a server that has ended returns an error, which send()
  // reports, instead of killing this program.
  signal(SIGPIPE, SIG_IGN);
  std::ifstream file(argv[2], std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  std::string text;
  // Each byte above 0x7F becomes one "?", since dump() throws on invalid UTF-8; one byte per
  // character also keeps the positions simple.
  for (const char c : bytes.str()) text += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : std::string("?");
  const std::string uri = "file:///nonexistent-bench-folder/BENCH.ZYN";
  // A line above the script's own: "@GOLD@ +1" and "@GLOD@ +1" in turn, so
  // that each change brings diagnostics of its own.
  text = "@GOLD@ +1\r\n" + text;
  server s = start(argv[1]);
  send(s, {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}});
  answer(s, 1);
  send(s, {{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  send(s, {{"jsonrpc", "2.0"},
           {"method", "textDocument/didOpen"},
           {"params", {{"textDocument", {{"uri", uri}, {"languageId", "zyn"}, {"version", 1}, {"text", text}}}}}});
  diagnostics_of_version(s, 1);
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));

  std::vector<double> diagnostics;
  int version = 1;
  for (int i = 0; i < 60; ++i) {
    ++version;
    const auto start = clock_type::now();
    // Both words are six characters long, so the same range fits every round; version 2 writes
    // "@GLOD@", version 3 puts "@GOLD@" back.
    send(s, change(uri, version, 0, version % 2 == 0 ? "@GLOD@" : "@GOLD@", 6));
    diagnostics_of_version(s, version);
    if (i >= 10) diagnostics.push_back(ms_since(start));  // the first ones warm up
  }

  // The requests: on the first "@GOTO@" line, its label, and a keyword's start.
  int goto_line = 0;
  {
    std::istringstream in(text);
    std::string line;
    for (int n = 0; std::getline(in, line); ++n) {
      if (line.rfind("@GOTO@", 0) == 0) {
        goto_line = n;
        break;
      }
    }
  }
  const auto timed = [&](const char* method, int line, int character) {
    std::vector<double> times;
    for (int i = 0; i < 210; ++i) {
      // Ids repeat from one method to the next, which is harmless because each reply is read
      // before another request goes out.
      const int id = 1000 + i;
      const auto start = clock_type::now();
      send(s, {{"jsonrpc", "2.0"}, {"id", id}, {"method", method},
               {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}}}});
      const json reply = answer(s, id);
      // An error reply may come back faster than real work, so it ends the run rather than
      // counting as a time.
      if (reply.contains("error")) fail(std::string(method) + " failed: " + reply.dump());
      if (i >= 10) times.push_back(ms_since(start));
    }
    return times;
  };
  std::printf("%-34s %11s %11s   %s\n", ("zyntest --lsp, " + std::to_string(lines) + " lines").c_str(), "median", "90th pct", "goal");
  row("diagnostics after a change", diagnostics, 20);
  row("hover on a keyword", timed("textDocument/hover", goto_line, 2), 5);
  // "@GOTO@ " takes characters 0 to 6, so character 9 lies inside the label.
  row("definition of a jump", timed("textDocument/definition", goto_line, 9), 5);
  row("completion after \"@\"", timed("textDocument/completion", 0, 1), 5);

  // Memory over 10,000 edits: typing into a line and taking it out again.
  long after_1000 = 0;
  for (int i = 1; i <= 10000; ++i) {
    ++version;
    // Odd rounds delete the first character of the middle line and even rounds insert an "x"
    // there, so the text does not grow and a rising figure comes from what the server retains.
    send(s, change(uri, version, lines / 2, i % 2 == 0 ? "x" : "", i % 2 == 0 ? 0 : 1));
    // The reply shows that the server has worked through the edits so far, and waiting for it
    // drains the diagnostics; left unread, they could fill the pipe and block both sides.
    if (i % 500 == 0) {
      send(s, {{"jsonrpc", "2.0"}, {"id", 90000 + i}, {"method", "textDocument/hover"},
               {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", goto_line}, {"character", 2}}}}}});
      answer(s, 90000 + i);
    }
    // Round 1000 is also a multiple of 500, so the memory is read just after a reply, as it is
    // after round 10000.
    if (i == 1000) after_1000 = resident_kb(s.pid);
  }
  const long after_10000 = resident_kb(s.pid);
  const double growth = static_cast<double>(after_10000) / static_cast<double>(after_1000);
  std::printf("%-34s %8.1f MiB %7.1f MiB   growth %.2f (<= 1.10 flat)  %s\n", "memory after 1,000 / 10,000 edits",
              after_1000 / 1024.0, after_10000 / 1024.0, growth, growth <= 1.10 ? "met" : "NOT MET");
  // The protocol has the server exit with 0 only if shutdown came before exit.
  send(s, {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}});
  answer(s, 2);
  send(s, {{"jsonrpc", "2.0"}, {"method", "exit"}});
  int status = 0;
  waitpid(s.pid, &status, 0);
  // The result reflects how the server ended; a missed goal shows only in the printed rows.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
