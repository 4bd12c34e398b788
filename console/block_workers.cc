// The worker threads of a block ring.
#include "console/block_workers.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <system_error>

namespace {

// Runs the jobs of the slots handed over until the workers close.
void work(block_workers& workers) {
  std::unique_lock<std::mutex> hold(workers.lock);
  for (;;) {
    workers.handed.wait(hold, [&] { return workers.closing || !workers.queue.empty(); });
    if (workers.queue.empty()) return;  // closing, and nothing left to do
    const std::size_t slot = workers.queue.front();
    workers.queue.pop_front();
    hold.unlock();
    workers.job(slot);
    hold.lock();
    workers.busy[slot] = 0;
    workers.finished.notify_all();
  }
}

}  // namespace

block_workers::~block_workers() { stop_block_workers(*this); }

std::size_t block_worker_count() {
  // The processors that this process may run on (fewer than the machine's
  // under a CPU set). Two share too much to gain: a worker then only takes
  // turns with the caller. Up to six beside the caller's: more gain next to
  // nothing.
  static const std::size_t count = [] {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const std::size_t processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                                       ? static_cast<std::size_t>(CPU_COUNT(&allowed))
                                       : std::thread::hardware_concurrency();
    return processors < 3 ? std::size_t{0} : std::min<std::size_t>(6, processors - 1);
  }();
  return count;
}

bool start_block_workers(block_workers& workers, std::size_t count, std::size_t slots,
                         std::function<void(std::size_t slot)> job) {
  workers.job = std::move(job);
  workers.busy.assign(slots, 0);
  workers.closing = false;
  // The threads start with every signal blocked: they inherit the mask.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  if (pthread_sigmask(SIG_SETMASK, &all, &before) != 0) return false;
  for (std::size_t i = 0; i < count; ++i) {
    try {
      workers.threads.emplace_back(work, std::ref(workers));
    } catch (const std::system_error&) {
      break;  // fewer threads, or none
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return !workers.threads.empty();
}

void hand_over_slot(block_workers& workers, std::size_t slot) {
  {
    const std::lock_guard<std::mutex> hold(workers.lock);
    workers.busy[slot] = 1;
    workers.queue.push_back(slot);
  }
  workers.handed.notify_one();
}

void wait_for_slot(block_workers& workers, std::size_t slot) {
  std::unique_lock<std::mutex> hold(workers.lock);
  workers.finished.wait(hold, [&] { return workers.busy[slot] == 0; });
}

void stop_block_workers(block_workers& workers) {
  {
    const std::lock_guard<std::mutex> hold(workers.lock);
    workers.closing = true;
  }
  workers.handed.notify_all();
  for (std::thread& thread : workers.threads) thread.join();
  workers.threads.clear();
}
