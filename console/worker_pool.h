// A pool of forked workers kept for many tasks, and the count of the
// processors it is sized from. The parent sends a worker a task as one
// message (its length in 8 bytes, then its bytes) over a pipe of its own,
// the worker answers with one message over another pipe and waits for the
// next task; the parent waits for the next answer of any busy worker. A
// worker ends when its task pipe is closed. A worker that ends in the middle
// of a task, or sends bytes that are not a message, fails the pool; writing
// to a worker that is gone gives an error, never SIGPIPE.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The processors this process may run on: the count of its CPU set (fewer
// than the machine has under taskset, a container's cpuset or a batch
// system), or the processors online when the set cannot be read; at least 1.
// Every pool is sized from it.
unsigned usable_cores();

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

// What start_pool gives: in the parent, whether every worker was made; in a
// worker (the fork returns there too), its number and its two pipe ends.
struct pool_start {
  bool ok = false;         // in the parent: every worker was made (else the pool is emptied)
  bool in_worker = false;  // true in a worker
  std::size_t worker = 0;  // in a worker: its number in the pool, from 0
  int tasks = -1;          // in a worker: its end of the pipe of tasks (to read)
  int answers = -1;        // in a worker: its end of the pipe of answers (to write)
};

// Forks `count` workers; each holds its own two pipe ends and no other
// worker's, and goes on from here with `in_worker` set: it takes each task
// with next_task and answers it with send_answer, or ends with fail_worker.
pool_start start_pool(worker_pool& pool, std::size_t count);

// In a worker: waits for the next task. When the pipe of tasks closes, the
// worker ends at once (no exit handlers), as failed when it closed inside a task.
std::string next_task(const pool_start& worker);

// In a worker: sends the answer to the task it took; ends the worker as
// failed when the parent is gone.
void send_answer(const pool_start& worker, std::string_view answer);

// In a worker: ends it at once as failed (no exit handlers, nothing flushed).
[[noreturn]] void fail_worker();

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
