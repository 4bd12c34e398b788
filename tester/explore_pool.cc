// The waves' runs, in this process or in a pool of workers.
#include "tester/explore_pool.h"

#include <algorithm>
#include <optional>

#include "console/terminal_mode.h"
#include "tester/explore_chunk.h"
#include "tester/explore_report.h"

namespace {

// A chunk holds at most this many runs ...
constexpr std::size_t most_chunk_runs = 1024;
// ... and a share of the runs not sent yet: the chunks get smaller towards
// the end of the batch, so that the workers end it together.
constexpr std::size_t chunks_per_worker = 2;

// At most this many starts are kept; then the cache starts afresh.
constexpr std::size_t kept_starts = 64;

}  // namespace

worker_result play_paths(const explore_job& job, std::span<const explore_path> paths, std::uint64_t first_order,
                         start_cache& starts) {
  worker_result result;
  run_watch watch;
  watch_findings findings;
  watch.long_stretch = screen_rows;
  watch.keep_outputs = job.read_screens;
  std::optional<terminal_model> screens;
  if (job.read_screens) screens.emplace();
  for (std::size_t k = 0; k < paths.size(); ++k) {
    const explore_path& path = paths[k];
    auto start = starts.find({path.seed, path.settings});
    if (start == starts.end()) {
      if (starts.size() > kept_starts) starts.clear();
      start = starts.emplace(std::make_pair(path.seed, path.settings), explore_start(job, path.seed, path.settings)).first;
    }
    played_run played = play_path(job, start->second, path, first_order + k, watch, findings, result.tally,
                                  screens ? &*screens : nullptr);
    result.decisions.push_back(std::move(played.decisions));
    result.probes.push_back(played.probe);
  }
  add_coverage(result.tally, watch.coverage);
  add_findings(result.tally, watch, findings);
  return result;
}

bool take_result(explore_tally& tally, explore_frontier& frontier, std::span<const explore_path> paths,
                 const worker_result& result, std::span<probe_seen> probes) {
  if (result.decisions.size() != paths.size() || result.probes.size() != paths.size() ||
      probes.size() != paths.size()) {
    return false;
  }
  merge_tally(tally, result.tally);
  for (std::size_t k = 0; k < paths.size(); ++k) {
    absorb_run(frontier, paths[k], result.decisions[k]);
    probes[k] = result.probes[k];
  }
  return true;
}

namespace {

// In a worker: plays the chunks it is sent, keeping its starts over them, until the pool ends.
[[noreturn]] void serve_chunks(const pool_start& worker, explore_job job, const std::string& scratch) {
  job.capture_file = scratch + "/worker" + std::to_string(worker.worker + 1) + ".LOG";
  std::string captured;  // the worker's memory sink: nothing reads a run's captures back
  job.capture_memory = &captured;
  start_cache starts;
  try {
    for (;;) {
      explore_chunk chunk;
      if (!decode_chunk(next_task(worker), chunk)) fail_worker();
      send_answer(worker, encode_result(play_paths(job, chunk.paths, chunk.first_order, starts)));
    }
  } catch (...) {
    fail_worker();
  }
}

}  // namespace

bool start_explore_pool(worker_pool& pool, std::size_t workers, const explore_job& job, const std::string& scratch) {
  const pool_start started = start_pool(pool, workers);
  if (started.in_worker) serve_chunks(started, job, scratch);
  return started.ok;
}

std::size_t chunk_runs(std::size_t left, std::size_t workers) {
  const std::size_t share = (left + workers * chunks_per_worker - 1) / (workers * chunks_per_worker);
  return std::min(left, std::clamp(share, fewest_chunk_runs, most_chunk_runs));
}

bool play_in_pool(worker_pool& pool, const std::vector<explore_path>& batch, std::uint64_t first_order,
                  explore_tally& tally, explore_frontier& frontier, std::vector<probe_seen>& probes,
                  const std::function<void(std::uint64_t)>& progress) {
  probes.assign(batch.size(), {});
  struct chunk {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::optional<worker_result> result;
  };
  const std::span<const explore_path> all(batch);
  std::vector<chunk> chunks;  // those sent so far, in the order of the batch
  std::vector<std::size_t> chunk_of(pool.workers.size());
  std::size_t sent = 0;       // runs
  std::size_t running = 0;
  std::size_t taken = 0;      // chunks
  const auto send_next = [&](std::size_t worker) {
    const std::size_t size = chunk_runs(batch.size() - sent, pool.workers.size());
    chunks.push_back({sent, sent + size, std::nullopt});
    chunk_of[worker] = chunks.size() - 1;
    ++running;
    sent += size;
    return send_task(pool, worker, encode_chunk(all.subspan(sent - size, size), first_order + (sent - size)));
  };
  for (std::size_t worker = 0; worker < pool.workers.size() && sent < batch.size(); ++worker) {
    if (!send_next(worker)) return false;
  }
  while (running > 0) {
    const pool_answer answer = next_answer(pool);
    if (!answer.ok) return false;
    --running;
    // The worker gets its next chunk before its answer is read.
    const std::size_t done = chunk_of[answer.worker];
    if (sent < batch.size() && !send_next(answer.worker)) return false;
    if (!decode_result(answer.bytes, chunks[done].result.emplace())) return false;
    end_if_signalled();
    // The chunks done so far without a gap are taken in while the workers play on.
    for (; taken < chunks.size() && chunks[taken].result; ++taken) {
      const chunk& next = chunks[taken];
      const std::size_t size = next.end - next.begin;
      if (!take_result(tally, frontier, all.subspan(next.begin, size),
                       *next.result, std::span<probe_seen>(probes).subspan(next.begin, size))) {
        return false;
      }
      chunks[taken].result.reset();
      progress(next.end);
    }
  }
  return taken == chunks.size() && sent == batch.size();
}
