// Worker processes over fork and pipes.
#include "console/worker_processes.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "console/files.h"
#include "console/terminal_mode.h"

namespace {

// The parent's pipe ends of the workers started so far: a new child closes them.
std::vector<int> parent_ends;

}  // namespace

void keep_from_workers(int fd) { parent_ends.push_back(fd); }

// Erases by value, so a descriptor that is not in the list, such as the -1 of an unset end,
// changes nothing.
void release_from_workers(int fd) { std::erase(parent_ends, fd); }

unsigned online_cores() {
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  return cores > 0 ? static_cast<unsigned>(cores) : 1;
}

std::optional<worker_process> start_worker() {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return std::nullopt;
  }
  worker_process worker;
  worker.pid = pid;
  if (pid == 0) {
    // With its own read end still open, the child would get no error on writing after the parent
    // is gone.
    close(fds[0]);
    for (int fd : parent_ends) close(fd);
    parent_ends.clear();
    worker.fd = fds[1];
    worker.child = true;
    default_ending_signals();  // the parent tidies up and ends by the signal
    return worker;
  }
  // While the parent held this write end, reading the pipe would never give 0 and collect_workers
  // would wait forever.
  close(fds[1]);
  worker.fd = fds[0];
  keep_from_workers(fds[0]);
  return worker;
}

void finish_worker(const worker_process& worker, const std::string& bytes) {
  _exit(write_fully(worker.fd, bytes) == 0 ? 0 : 3);
}

void fail_worker() { _exit(3); }

// Drains all pipes together before any waitpid: a child whose answer is larger than a pipe holds
// stays blocked in write until someone reads. Results keep the order of `workers`.
std::vector<std::optional<std::string>> collect_workers(const std::vector<worker_process>& workers) {
  std::vector<std::string> bytes(workers.size());
  std::vector<int> fds;
  for (const worker_process& worker : workers) fds.push_back(worker.fd);
  std::vector<bool> failed(workers.size(), false);
  std::size_t open = fds.size();
  std::vector<pollfd> polls(fds.size());
  char block[65536];
  while (open > 0) {
    // A finished pipe has -1 here, which poll skips, so index k means the same worker in every
    // array.
    for (std::size_t k = 0; k < fds.size(); ++k) polls[k] = {fds[k], POLLIN, 0};
    if (poll(polls.data(), polls.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t k = 0; k < fds.size(); ++k) {
      if (fds[k] < 0 || (polls[k].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t n = read(fds[k], block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      // A hangup can come with bytes still unread, so only a read of 0 ends a pipe: 1 MiB takes at
      // least 16 reads of 65536, then one more.
      if (n > 0) {
        bytes[k].append(block, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0) failed[k] = true;
      close(fds[k]);
      fds[k] = -1;
      --open;
    }
  }
  std::vector<std::optional<std::string>> results;
  for (std::size_t k = 0; k < workers.size(); ++k) {
    if (fds[k] >= 0) {
      close(fds[k]);
      failed[k] = true;
    }
    release_from_workers(workers[k].fd);
    int status = 0;
    while (waitpid(workers[k].pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit status of 0 with no bytes gives an empty string, not nullopt; end_pool relies on
    // that difference.
    if (failed[k] || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      results.emplace_back();
    } else {
      results.emplace_back(std::move(bytes[k]));
    }
  }
  return results;
}
