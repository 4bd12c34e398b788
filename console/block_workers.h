// A few threads that run a job for each slot of a ring that the caller hands
// over to them, while the caller fills the next slots; the caller waits for
// the slots in the order it handed them over. The threads block every
// signal, so that signals stay with the caller's thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The threads, the slots handed over and not yet done, and the job. A
// thread that waits spins for a short while before it sleeps: a job takes
// about a tenth of a millisecond, and waking a sleeping thread costs about as
// much as the wait itself.
struct block_workers {
  std::function<void(std::size_t slot)> job;  // must not throw
  std::vector<std::thread> threads;
  std::mutex lock;
  std::condition_variable handed;    // a slot was handed over, or the threads are to end
  std::condition_variable finished;  // a slot's job is done
  std::deque<std::size_t> queue;     // slots handed over and not yet taken
  std::size_t sleepers = 0;          // threads asleep on `handed`
  std::atomic<std::size_t> queued{0};  // the queue's length, for the threads that spin
  std::atomic<bool> closing{false};
  std::atomic<bool> caller_asleep{false};  // the caller sleeps on `finished`
  std::vector<std::atomic<unsigned char>> busy;  // per slot: handed over and its job not yet done

  block_workers() = default;
  block_workers(const block_workers&) = delete;
  block_workers& operator=(const block_workers&) = delete;
  ~block_workers();  // stops the threads
};

// The worker threads worth starting beside the caller's on the processors
// that this process may run on (0 when it has fewer than three).
std::size_t block_worker_count();

// Starts `count` threads for a ring of `slots` slots; false (and no thread
// left running) when none could start.
bool start_block_workers(block_workers& workers, std::size_t count, std::size_t slots,
                         std::function<void(std::size_t slot)> job);

// Hands the slot over to the threads: its job runs on one of them.
void hand_over_slot(block_workers& workers, std::size_t slot);

// Waits until the job of the slot, if it was handed over, is done.
void wait_for_slot(block_workers& workers, std::size_t slot);

// Lets the jobs handed over finish and ends the threads; a second call does nothing.
void stop_block_workers(block_workers& workers);
