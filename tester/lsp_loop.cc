// The language server's loop: reads the client's bytes as they come, handles
// the queued messages one at a time (reading again before each, so that a
// cancellation can still reach a queued request), and checks the open
// documents once the client has been quiet for a moment after a change.
#include "tester/lsp_loop.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "console/files.h"
#include "tester/lsp_server.h"

namespace {

// How long the client must be quiet after a change before the check runs:
// as long as the latest check took (a check that takes long is not started
// while the client still types), within 1 to 50 ms.
int quiet_ms(const lsp_server& server) {
  const auto taken = std::chrono::duration_cast<std::chrono::milliseconds>(server.last_check).count();
  return static_cast<int>(std::clamp<long long>(taken, 1, 50));
}

// Reads what the client has sent within the wait; false when its end is closed.
bool read_client(lsp_server& server, int wait_ms) {
  pollfd input{0, POLLIN, 0};
  const int ready = poll(&input, 1, wait_ms);
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  char block[65536];
  const ssize_t got = read(0, block, sizeof block);
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  if (got == 0) return false;
  receive_bytes(server, std::string_view(block, static_cast<std::size_t>(got)));
  return true;
}

bool flush(lsp_server& server, int out) {
  if (server.output.empty()) return true;
  const int error = write_fully(out, server.output);
  server.output.clear();
  return error == 0;
}

}  // namespace

int run_language_server() {
  // The protocol has standard output to itself: whatever else would write
  // there goes to standard error.
  const int out = dup(1);
  if (out < 0 || dup2(2, 1) < 0) return 2;
  std::signal(SIGPIPE, SIG_IGN);  // a client gone is a failed write, not a signal
  lsp_server server;
  bool open = true;
  for (;;) {
    if (server.exit_status >= 0) break;
    if (!server.queue.empty()) {
      if (open) open = read_client(server, 0);
      handle_next(server);
      if (!flush(server, out)) return 1;
      continue;
    }
    if (!open) return 1;  // the client went away without "exit"
    const bool waiting = server.diagnostics_due && server.phase == server_phase::running;
    const std::size_t queued = server.queue.size();
    const std::size_t pending = server.reader.buffer.size();
    open = read_client(server, waiting ? quiet_ms(server) : -1);
    const bool quiet = server.queue.size() == queued && server.reader.buffer.size() == pending;
    if (!flush(server, out)) return 1;
    if (waiting && quiet && open) {
      publish_diagnostics(server);
      if (!flush(server, out)) return 1;
    }
  }
  close(out);
  return server.exit_status;
}
