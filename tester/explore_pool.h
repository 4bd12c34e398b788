// The runs of an exploration's waves, played in this process or shared out
// among a pool of workers forked once for the whole exploration: each wave's
// batch is cut into chunks, a chunk goes to whichever worker is idle, and
// the results are taken in the order of the chunks, so that what the
// exploration finds does not depend on the number of workers or their speed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "console/worker_pool.h"
#include "tester/explore_run.h"
#include "tester/explore_tally.h"
#include "tester/explore_tree.h"

// The starts of the runs of the seeds (and settings) played last, kept by each process.
using start_cache = std::map<std::pair<std::uint32_t, std::string>, run_state>;

// Plays the paths as the runs from `first_order` in the order of play.
worker_result play_paths(const explore_job& job, std::span<const explore_path> paths, std::uint64_t first_order,
                         start_cache& starts);

// Takes a result of the paths into the tally, their runs into the frontier
// and what they showed at their probes into `probes` (one for each path);
// false when it does not hold one run for each path.
bool take_result(explore_tally& tally, explore_frontier& frontier, std::span<const explore_path> paths,
                 const worker_result& result, std::span<probe_seen> probes);

// Forks the workers, each capturing into a memory sink of its own (named as
// its file of the scratch folder) and keeping its starts over the chunks;
// false when one could not be made.
bool start_explore_pool(worker_pool& pool, std::size_t workers, const explore_job& job, const std::string& scratch);

// A chunk holds at least this many runs (a batch of fewer is one chunk).
inline constexpr std::size_t fewest_chunk_runs = 8;

// The runs of the next chunk, when `left` runs of the batch are not sent yet.
std::size_t chunk_runs(std::size_t left, std::size_t workers);

// Plays the batch (the runs from `first_order`) in the pool's workers and
// takes their results in (the probes, one for each path of the batch);
// `progress` is called after each chunk taken in; false when a worker failed.
bool play_in_pool(worker_pool& pool, const std::vector<explore_path>& batch, std::uint64_t first_order,
                  explore_tally& tally, explore_frontier& frontier, std::vector<probe_seen>& probes,
                  const std::function<void(std::uint64_t)>& progress);
