// Worker processes: a forked child does a share of the work and hands its
// result back as bytes through a pipe; the parent collects every child's
// bytes and whether it ended well.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

struct worker_process {
  pid_t pid = -1;     // in the parent: the child; in the child: 0
  int fd = -1;        // the parent's end of the pipe to read, or the child's end to write
  bool child = false; // true in the child
};

// The number of processors online (at least 1).
unsigned online_cores();

// Forks a worker; nothing when no process could be made. The child goes on
// from here with `child` set and must end with finish_worker.
std::optional<worker_process> start_worker();

// In the child: sends the bytes to the parent and ends the process at once
// (no exit handlers, nothing flushed).
[[noreturn]] void finish_worker(const worker_process& worker, const std::string& bytes);

// In the child: ends the process as failed.
[[noreturn]] void fail_worker();

// In the parent: a descriptor of its own that no worker started later may
// hold (each child closes it as it starts); release it before closing it.
void keep_from_workers(int fd);
void release_from_workers(int fd);

// In the parent: reads every worker's bytes until each has ended and reaps
// it; the bytes of a worker that failed (or that could not be read) are none.
std::vector<std::optional<std::string>> collect_workers(const std::vector<worker_process>& workers);
