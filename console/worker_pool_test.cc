#include "console/worker_pool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <stdexcept>
#include <string>

#include "test_support.h"

namespace {

// The core count is that of the process's CPU set: the whole set as the
// system counts it, and 1 once the process is held to one processor.
TEST(worker_pool, the_usable_cores_are_those_of_the_cpu_set) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(usable_cores(), static_cast<unsigned>(CPU_COUNT(&allowed)));
  int first = 0;
  while (!CPU_ISSET(first, &allowed)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(usable_cores(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
}

// Starts a pool whose workers answer each task with `answer` until the pool
// ends; false when a worker could not be made.
bool start_serving(worker_pool& pool, std::size_t count, std::string (*answer)(std::size_t, const std::string&)) {
  const pool_start started = start_pool(pool, count);
  if (started.in_worker) {
    try {
      for (;;) send_answer(started, answer(started.worker, next_task(started)));
    } catch (...) {
      fail_worker();
    }
  }
  return started.ok;
}

// Each task comes back whole from the worker it was sent to: an empty one, a
// short one, and ones longer than a pipe holds, some of them at once in two
// workers, over many tasks of the same workers.
TEST(worker_pool, messages_come_back_whole_from_their_workers) {
  worker_pool pool;
  ASSERT_TRUE(start_serving(pool, 2, [](std::size_t worker, const std::string& task) {
    return task == "who" ? "worker " + std::to_string(worker) : task;
  }));
  std::string binary(3 << 20, '\0');
  for (std::size_t k = 0; k < binary.size(); ++k) binary[k] = static_cast<char>(k * 7 % 251);
  const struct {
    std::size_t worker;
    std::string task;
    std::string answer;
  } rows[] = {
      {0, "", ""},
      {1, "who", "worker 1"},
      {0, "who", "worker 0"},
      {1, std::string(1 << 20, 'z'), std::string(1 << 20, 'z')},
      {0, binary, binary},
      {1, "", ""},
  };
  // Two tasks out at a time: the answers are told apart by their workers.
  for (std::size_t k = 0; k + 1 < std::size(rows); k += 2) {
    ASSERT_TRUE(send_task(pool, rows[k].worker, rows[k].task));
    ASSERT_TRUE(send_task(pool, rows[k + 1].worker, rows[k + 1].task));
    for (int answers = 0; answers < 2; ++answers) {
      const pool_answer answer = next_answer(pool);
      ASSERT_TRUE(answer.ok);
      const auto& row = rows[k + (answer.worker == rows[k].worker ? 0 : 1)];
      ASSERT_EQ(answer.worker, row.worker);
      EXPECT_EQ(answer.bytes.size(), row.answer.size()) << "row " << k;
      EXPECT_TRUE(answer.bytes == row.answer) << "row " << k;
    }
  }
  EXPECT_FALSE(next_answer(pool).ok) << "no worker is busy";
  EXPECT_TRUE(end_pool(pool));
  EXPECT_TRUE(no_child_left());
}

// A worker that dies in the middle of a task, or whose task throws, is
// reported as failed at once; a task then sent to it is an error, not a
// SIGPIPE that ends this process; the other worker goes on.
TEST(worker_pool, a_worker_that_ends_in_a_task_is_failed_without_a_hang) {
  const struct {
    const char* how;
    bool ends_well;  // the worker's own end, as end_pool sees it
  } rows[] = {{"kill", false}, {"throw", false}, {"exit", true}};
  for (const auto& row : rows) {
    worker_pool pool;
    ASSERT_TRUE(start_serving(pool, 2, [](std::size_t, const std::string& task) -> std::string {
      if (task == "kill") raise(SIGKILL);
      if (task == "throw") throw std::runtime_error("no");
      if (task == "exit") _exit(0);
      return task;
    }));
    ASSERT_TRUE(send_task(pool, 0, row.how));
    const pool_answer failed = next_answer(pool);
    EXPECT_FALSE(failed.ok) << row.how;
    EXPECT_EQ(failed.worker, 0u) << row.how;
    EXPECT_FALSE(send_task(pool, 0, std::string(1 << 20, 'x'))) << row.how;
    ASSERT_TRUE(send_task(pool, 1, "still here"));
    const pool_answer other = next_answer(pool);
    EXPECT_TRUE(other.ok && other.worker == 1 && other.bytes == "still here") << row.how;
    EXPECT_EQ(end_pool(pool), row.ends_well) << row.how;
    EXPECT_TRUE(no_child_left()) << row.how;
  }
}

// The pipe ends open in this process, each as its pipe's inode and whether
// it is the write end: "INODE r" or "INODE w".
std::multiset<std::string> pipe_ends() {
  std::multiset<std::string> ends;
  for (int fd : descriptors_open()) {
    struct stat facts {};
    if (fstat(fd, &facts) != 0 || !S_ISFIFO(facts.st_mode)) continue;
    const bool write_end = (fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY;
    ends.insert(std::to_string(facts.st_ino) + (write_end ? " w" : " r"));
  }
  return ends;
}

std::string lines_of(const std::multiset<std::string>& ends) {
  std::string lines;
  for (const std::string& end : ends) lines += end + "\n";
  return lines;
}

// The inode of the pipe of the descriptor.
std::string pipe_of(int fd) {
  struct stat facts {};
  return fstat(fd, &facts) == 0 ? std::to_string(facts.st_ino) : "none";
}

// A worker holds the descriptors it was started with and just the ends of
// its own two pipes that it uses (the read end of its tasks, the write end
// of its answers), nothing of another worker's pipes; when the pool ends,
// the parent holds what it held before.
TEST(worker_pool, no_descriptor_is_held_where_it_does_not_belong) {
  const std::set<int> before = descriptors_open();
  const std::multiset<std::string> ends_before = pipe_ends();
  worker_pool pool;
  ASSERT_TRUE(start_serving(pool, 3, [](std::size_t, const std::string&) {
    return std::to_string(descriptors_open().size()) + "\n" + lines_of(pipe_ends());
  }));
  for (std::size_t k = 0; k < pool.workers.size(); ++k) {
    ASSERT_TRUE(send_task(pool, k, "list"));
    const pool_answer answer = next_answer(pool);
    ASSERT_TRUE(answer.ok);
    std::multiset<std::string> ends = ends_before;
    ends.insert({pipe_of(pool.workers[k].tasks) + " r", pipe_of(pool.workers[k].answers) + " w"});
    EXPECT_EQ(answer.bytes, std::to_string(before.size() + 2) + "\n" + lines_of(ends)) << "worker " << k;
  }
  EXPECT_TRUE(end_pool(pool));
  EXPECT_EQ(descriptors_open(), before);
  EXPECT_TRUE(no_child_left());
}

// A pool dropped while a worker is busy (as an error or Ctrl-C leaves it)
// kills that worker and reaps every worker.
TEST(worker_pool, a_dropped_pool_ends_its_busy_workers) {
  const std::set<int> before = descriptors_open();
  {
    worker_pool pool;
    ASSERT_TRUE(start_serving(pool, 2, [](std::size_t, const std::string&) -> std::string {
      for (;;) pause();
    }));
    ASSERT_TRUE(send_task(pool, 1, "forever"));
  }
  EXPECT_TRUE(no_child_left());
  EXPECT_EQ(descriptors_open(), before);
}

}  // namespace
