// The worker threads of a block ring.
#include "console/block_workers.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace {

// How long a thread that waits spins before it sleeps.
constexpr std::chrono::microseconds spin_time{200};

// Tells the processor that this is a spin loop (it then spends less power
// and leaves the core to its other thread).
void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Spins until `ready` holds (true) or the spin time is over (false).
template <typename condition>
bool spin_until(const condition& ready) {
  const auto until = std::chrono::steady_clock::now() + spin_time;
  for (unsigned i = 1;; ++i) {
    if (ready()) return true;
    if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) return false;
    relax();
  }
}

// Runs the jobs of the slots handed over until the workers close.
void work(block_workers& workers) {
  for (;;) {
    spin_until([&] { return workers.queued.load() != 0 || workers.closing.load(); });
    std::unique_lock<std::mutex> hold(workers.lock);
    while (workers.queue.empty() && !workers.closing.load()) {
      ++workers.sleepers;
      workers.handed.wait(hold);
      --workers.sleepers;
    }
    if (workers.queue.empty()) return;  // closing, and nothing left to do
    const std::size_t slot = workers.queue.front();
    workers.queue.pop_front();
    workers.queued.fetch_sub(1);
    hold.unlock();
    workers.job(slot);
    // The caller looks at the slot before it sleeps, and this thread at the
    // caller after the slot: one of them sees the other.
    workers.busy[slot].store(0);
    if (workers.caller_asleep.load()) {
      const std::lock_guard<std::mutex> wake(workers.lock);
      workers.finished.notify_all();
    }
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
  workers.busy = std::vector<std::atomic<unsigned char>>(slots);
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
  bool wake = false;
  {
    const std::lock_guard<std::mutex> hold(workers.lock);
    workers.busy[slot].store(1);
    workers.queue.push_back(slot);
    workers.queued.fetch_add(1);
    wake = workers.sleepers != 0;
  }
  if (wake) workers.handed.notify_one();
}

void wait_for_slot(block_workers& workers, std::size_t slot) {
  const auto done = [&] { return workers.busy[slot].load() == 0; };
  if (spin_until(done)) return;
  std::unique_lock<std::mutex> hold(workers.lock);
  workers.caller_asleep.store(true);
  workers.finished.wait(hold, done);
  workers.caller_asleep.store(false);
}

void stop_block_workers(block_workers& workers) {
  {
    const std::lock_guard<std::mutex> hold(workers.lock);
    workers.closing.store(true);
  }
  workers.handed.notify_all();
  for (std::thread& thread : workers.threads) thread.join();
  workers.threads.clear();
}
