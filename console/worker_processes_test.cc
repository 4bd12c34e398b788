#include "console/worker_processes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each worker's bytes come back in the order the workers were started, a
// large answer whole; a worker that fails gives none.
TEST(worker_processes, bytes_come_back_per_worker_and_a_failure_gives_none) {
  std::vector<worker_process> workers;
  const std::string large(1 << 20, 'z');  // more than a pipe holds at once
  for (int k = 0; k < 4; ++k) {
    const std::optional<worker_process> worker = start_worker();
    ASSERT_TRUE(worker.has_value());
    if (worker->child) {
      if (k == 2) fail_worker();
      finish_worker(*worker, k == 3 ? large : "worker " + std::to_string(k));
    }
    workers.push_back(*worker);
  }
  const std::vector<std::optional<std::string>> results = collect_workers(workers);
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0], "worker 0");
  EXPECT_EQ(results[1], "worker 1");
  EXPECT_FALSE(results[2].has_value());
  EXPECT_EQ(results[3], large);
  EXPECT_GE(online_cores(), 1u);
}

}  // namespace
