// The pool of workers over fork and pipes.
#include "console/worker_pool.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "console/files.h"
#include "console/terminal_mode.h"
#include "console/worker_processes.h"

namespace {

// A length past this is not a message of the pool (broken bytes).
constexpr std::uint64_t longest_message = std::uint64_t{1} << 32;

using length_bytes = char[sizeof(std::uint64_t)];

// Writes every byte with SIGPIPE held back, so that a reader that is gone
// gives EPIPE instead of ending the process; 0 or the error number.
int write_without_sigpipe(int fd, std::string_view first, std::string_view second = {}) {
  sigset_t pipe_signal;
  sigset_t before;
  sigset_t pending;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigprocmask(SIG_BLOCK, &pipe_signal, &before);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  int error = write_fully(fd, first);
  if (error == 0 && !second.empty()) error = write_fully(fd, second);
  if (error == EPIPE && !was_pending) {
    // The SIGPIPE of this write is taken, so that it does not arrive when the mask is restored.
    const timespec at_once{};
    while (sigtimedwait(&pipe_signal, nullptr, &at_once) < 0 && errno == EINTR) {
    }
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return error;
}

// Reads exactly `size` bytes; false at the end of the pipe or on an error.
// An interrupted read is retried, after `on_interrupt`.
bool read_exactly(int fd, char* into, std::size_t size, void (*on_interrupt)()) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, into + done, size - done);
    if (got < 0 && errno == EINTR) {
      if (on_interrupt != nullptr) on_interrupt();
      continue;
    }
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// Reads one message; nothing at the end of the pipe before a message (`clean_end`
// set), or when the pipe ends inside one or its length is broken.
std::optional<std::string> read_message(int fd, bool& clean_end, void (*on_interrupt)()) {
  clean_end = false;
  length_bytes raw;
  const ssize_t first = [&] {
    for (;;) {
      const ssize_t got = read(fd, raw, sizeof raw);
      if (got >= 0 || errno != EINTR) return got;
      if (on_interrupt != nullptr) on_interrupt();
    }
  }();
  if (first == 0) clean_end = true;
  if (first <= 0) return std::nullopt;
  const auto have = static_cast<std::size_t>(first);
  if (!read_exactly(fd, raw + have, sizeof raw - have, on_interrupt)) return std::nullopt;
  std::uint64_t length = 0;
  std::memcpy(&length, raw, sizeof length);
  if (length > longest_message) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  if (!read_exactly(fd, bytes.data(), bytes.size(), on_interrupt)) return std::nullopt;
  return bytes;
}

// Sends the bytes as one message.
int send_message(int fd, std::string_view bytes) {
  const std::uint64_t length = bytes.size();
  length_bytes raw;
  std::memcpy(raw, &length, sizeof length);
  return write_without_sigpipe(fd, std::string_view(raw, sizeof raw), bytes);
}

}  // namespace

worker_pool::~worker_pool() {
  if (workers.empty()) return;
  for (const pool_worker& worker : workers) kill(worker.pid, SIGKILL);
  end_pool(*this);
}

pool_start start_pool(worker_pool& pool, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    int tasks[2];
    if (pipe(tasks) != 0) break;
    // The write end stays with the parent alone: a worker holding it (its own or
    // another's) would never see its task pipe close.
    keep_from_workers(tasks[1]);
    const std::optional<worker_process> started = start_worker();
    if (!started) {
      release_from_workers(tasks[1]);
      close(tasks[0]);
      close(tasks[1]);
      break;
    }
    if (started->child) return {true, true, k, tasks[0], started->fd};
    close(tasks[0]);
    pool.workers.push_back({started->pid, tasks[1], started->fd, false});
  }
  if (pool.workers.size() == count) return {true};
  for (const pool_worker& worker : pool.workers) kill(worker.pid, SIGKILL);
  end_pool(pool);
  return {};
}

std::string next_task(const pool_start& worker) {
  bool clean_end = false;
  std::optional<std::string> task = read_message(worker.tasks, clean_end, nullptr);
  if (!task) _exit(clean_end ? 0 : 3);
  return std::move(*task);
}

void send_answer(const pool_start& worker, std::string_view answer) {
  if (send_message(worker.answers, answer) != 0) _exit(3);
}

bool send_task(worker_pool& pool, std::size_t worker, std::string_view task) {
  pool_worker& w = pool.workers[worker];
  if (w.tasks < 0 || send_message(w.tasks, task) != 0) return false;
  w.busy = true;
  return true;
}

pool_answer next_answer(worker_pool& pool) {
  std::vector<pollfd> polls;
  std::vector<std::size_t> which;
  for (;;) {
    polls.clear();
    which.clear();
    for (std::size_t k = 0; k < pool.workers.size(); ++k) {
      if (!pool.workers[k].busy) continue;
      polls.push_back({pool.workers[k].answers, POLLIN, 0});
      which.push_back(k);
    }
    if (polls.empty()) return {};
    if (poll(polls.data(), polls.size(), -1) < 0) {
      if (errno != EINTR) return {};
      end_if_signalled();
      continue;
    }
    for (std::size_t p = 0; p < polls.size(); ++p) {
      if ((polls[p].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) continue;
      // The worker has begun its answer: the rest follows at once (or the pipe ends).
      pool_worker& worker = pool.workers[which[p]];
      worker.busy = false;
      bool clean_end = false;
      std::optional<std::string> bytes = read_message(worker.answers, clean_end, end_if_signalled);
      if (!bytes) return {false, which[p], {}};
      return {true, which[p], std::move(*bytes)};
    }
  }
}

bool end_pool(worker_pool& pool) {
  std::vector<worker_process> ending;
  for (pool_worker& worker : pool.workers) {
    release_from_workers(worker.tasks);
    close(worker.tasks);
    ending.push_back({worker.pid, worker.answers, false});
  }
  pool.workers.clear();
  bool ok = true;
  for (const std::optional<std::string>& left : collect_workers(ending)) ok = ok && left && left->empty();
  return ok;
}
