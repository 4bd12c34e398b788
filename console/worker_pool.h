// A pool of forked workers kept for many tasks: the parent sends a worker a
// task as one message (its length in 8 bytes, then its bytes) over a pipe of
// its own, the worker
// answers with one message over another pipe and waits for the next task; the
// parent waits for the next answer of any busy worker. A worker ends when its
// task pipe is closed. A worker that ends in the middle of a task, or sends
// bytes that are not a message, fails the pool; writing to a worker that is
// gone gives an error, never SIGPIPE.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct pool_worker {
  pid_t pid = -1;
  int tasks = -1;     // the parent's end of the pipe of tasks (to write)
  int answers = -1;   // the parent's end of the pipe of answers (to read)
  bool busy = false;  // a task was sent and its answer not read yet
};

struct worker_pool {
  std::vector<pool_worker> workers;

  worker_pool() = default;
  worker_pool(const worker_pool&) = delete;
  worker_pool& operator=(const worker_pool&) = delete;
  // Kills the workers still there and reaps them (a pool left by an error or a signal).
  ~worker_pool();
};

// What a worker does with a task: the bytes of its answer. `worker` is its
// number in the pool, from 0. Throwing ends the worker as failed.
using task_server = std::function<std::string(std::size_t worker, const std::string& task)>;

// Forks `count` workers that serve tasks until their task pipe closes, then
// end (`_exit`) without exit handlers; each holds its own two pipe ends and
// no other worker's. False when a worker could not be made (the pool is then
// emptied).
bool start_pool(worker_pool& pool, std::size_t count, const task_server& serve);

// Sends a task to an idle worker, which becomes busy; false when it could not
// be sent (the worker is gone).
bool send_task(worker_pool& pool, std::size_t worker, std::string_view task);

struct pool_answer {
  bool ok = false;         // false: a busy worker ended or sent broken bytes, or none was busy
  std::size_t worker = 0;  // the worker that answered (idle again)
  std::string bytes;
};

// Waits for the next answer of a busy worker. A held ending signal that
// interrupts the wait ends the program (end_if_signalled).
pool_answer next_answer(worker_pool& pool);

// Closes the task pipes, so that the workers end, and reaps them; true when
// every worker ended well with nothing left unsaid.
bool end_pool(worker_pool& pool);
