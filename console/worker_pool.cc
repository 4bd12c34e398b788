// The pool of workers over fork and pipes.
#include "console/worker_pool.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "console/files.h"
#include "console/terminal_mode.h"

namespace {

// The parent's ends of the pipes of the workers started so far: a new
// worker closes them, so that it holds no other worker's pipe (a worker that
// held another's task pipe would keep that one from seeing its pipe close).
// Process-wide state (see GLOSSARY.md): empty whenever no pool is alive.
std::vector<int> parent_ends;

void release_from_workers(int fd) { std::erase(parent_ends, fd); }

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

// Reads and drops what the workers still send until each closes its pipe of
// answers, then reaps them; true when every one ended with status 0 and
// nothing left unsaid. The pipes are read side by side, so that a worker
// that still writes never waits for the parent to read another's.
bool drain_and_reap(const std::vector<pool_worker>& ending) {
  std::vector<pollfd> polls;
  for (const pool_worker& worker : ending) polls.push_back({worker.answers, POLLIN, 0});
  bool ok = true;
  std::size_t open = polls.size();
  char block[65536];
  while (open > 0) {
    if (poll(polls.data(), polls.size(), -1) < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    for (pollfd& p : polls) {
      if (p.fd < 0 || (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) continue;
      const ssize_t n = read(p.fd, block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        ok = false;  // an answer nobody asked for
        continue;
      }
      if (n < 0) ok = false;
      close(p.fd);
      p.fd = -1;
      --open;
    }
  }
  for (std::size_t k = 0; k < ending.size(); ++k) {
    if (polls[k].fd >= 0) close(polls[k].fd);
    release_from_workers(ending[k].answers);
    int status = 0;
    while (waitpid(ending[k].pid, &status, 0) < 0 && errno == EINTR) {
    }
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok;
}

}  // namespace

unsigned usable_cores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&allowed));
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

void fail_worker() { _exit(3); }

worker_pool::~worker_pool() {
  if (workers.empty()) return;
  for (const pool_worker& worker : workers) kill(worker.pid, SIGKILL);
  end_pool(*this);
}

pool_start start_pool(worker_pool& pool, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    int tasks[2];
    int answers[2];
    if (pipe(tasks) != 0) break;
    if (pipe(answers) != 0) {
      close(tasks[0]);
      close(tasks[1]);
      break;
    }
    const pid_t pid = fork();
    if (pid < 0) {
      for (int fd : {tasks[0], tasks[1], answers[0], answers[1]}) close(fd);
      break;
    }
    if (pid == 0) {
      close(tasks[1]);
      close(answers[0]);
      for (int fd : parent_ends) close(fd);
      parent_ends.clear();
      default_ending_signals();  // the parent tidies up and ends by the signal
      return {true, true, k, tasks[0], answers[1]};
    }
    close(tasks[0]);
    close(answers[1]);
    parent_ends.push_back(tasks[1]);
    parent_ends.push_back(answers[0]);
    pool.workers.push_back({pid, tasks[1], answers[0], false});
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
  for (pool_worker& worker : pool.workers) {
    release_from_workers(worker.tasks);
    close(worker.tasks);
  }
  const std::vector<pool_worker> ending = std::move(pool.workers);
  pool.workers.clear();
  return drain_and_reap(ending);
}
