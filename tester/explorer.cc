// The explorer: the waves of runs, shared out among forked workers.
#include "tester/explorer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "console/files.h"
#include "console/program_end.h"
#include "console/scratch_folder.h"
#include "console/worker_processes.h"
#include "console/terminal.h"
#include "console/terminal_mode.h"
#include "tester/explore_report.h"
#include "tester/explore_run.h"
#include "tester/explore_tree.h"
#include "tester/start_up.h"
#include "tester/syntax_precheck.h"
#include "tester/test_run_start.h"

namespace {

// At most this many runs are played between two looks at the tree.
constexpr std::size_t wave_runs = 65536;

// A batch is shared out only when each worker gets at least this many runs.
constexpr std::size_t runs_per_worker = 16;

// Plays a slice of the batch (the runs of the order from `first_order`).
worker_result play_slice(const explore_job& job, const std::vector<explore_path>& batch, std::size_t begin,
                         std::size_t end, std::uint64_t first_order) {
  worker_result result;
  run_watch watch;
  watch.long_stretch = screen_rows;
  std::map<std::uint32_t, run_state> starts;
  for (std::size_t k = begin; k < end; ++k) {
    const explore_path& path = batch[k];
    auto start = starts.find(path.seed);
    if (start == starts.end()) {
      if (starts.size() > 64) starts.clear();
      start = starts.emplace(path.seed, explore_start(job, path.seed)).first;
    }
    result.decisions.push_back(play_path(job, start->second, path, first_order + k, watch, result.tally));
  }
  add_coverage(result.tally, watch.coverage);
  return result;
}

// Plays the batch in forked workers, each on a contiguous slice; their
// results come back in the order of the slices. False when a worker failed.
bool play_in_workers(explore_job job, const std::string& scratch, const std::vector<explore_path>& batch,
                     std::uint64_t first_order, unsigned workers, std::vector<worker_result>& results) {
  std::vector<worker_process> started;
  for (unsigned w = 0; w < workers; ++w) {
    const std::optional<worker_process> worker = start_worker();
    if (!worker) break;
    if (worker->child) {
      const std::size_t begin = batch.size() * w / workers;
      const std::size_t end = batch.size() * (w + 1) / workers;
      job.capture_file = scratch + "/worker" + std::to_string(w + 1) + ".LOG";
      try {
        finish_worker(*worker, encode_result(play_slice(job, batch, begin, end, first_order)));
      } catch (...) {
        fail_worker();
      }
    }
    started.push_back(*worker);
  }
  bool ok = started.size() == workers;
  for (std::optional<std::string>& bytes : collect_workers(started)) {
    worker_result result;
    if (!bytes || !decode_result(*bytes, result)) ok = false;
    results.push_back(std::move(result));
  }
  return ok;
}

}  // namespace

unsigned default_workers() {
  if (const char* given = getenv("ZYNTEST_WORKERS"); given != nullptr) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(given, &end, 10);
    if (given[0] >= '0' && given[0] <= '9' && *end == '\0' && n >= 1 && n <= 1024) return static_cast<unsigned>(n);
  }
  return online_cores();
}

explore_result run_explorer(const explore_request& request) {
  explore_result result;
  const std::string program = console().program;
  console_headless();
  const std::string found = find_file_case(request.script);
  if (request.script.empty() || !file_exists(found)) {
    return {2, "", program + ": cannot open the script \"" + request.script + "\""};
  }
  const test_script script = script_values(found);

  explore_job job;
  job.script_dir = script.script_dir;
  job.file_name = script.file_name;
  job.settings = request.settings;
  job.max_steps = request.max_steps;

  explore_facts facts;
  facts.program = program;
  facts.script = request.script;
  facts.set_lists = request.set_lists;
  facts.budget = request.runs;
  facts.max_steps = request.max_steps;
  facts.first_seed = request.first_seed;
  facts.last_seed = request.last_seed;
  if (!request.seed_given) {
    run_state clock_run;
    random_seed_from_clock(clock_run.random);
    facts.first_seed = facts.last_seed = clock_run.random.seed;
  }

  // The settings and the pre-check, once, as a normal run makes them.
  {
    run_state first;
    if (std::string error = start_test_run(first, facts.first_seed, job.settings).error; !error.empty()) {
      return {2, "", program + ": " + error};
    }
    try {
      const int errors = check_script_syntax(first, script.script_path);
      if (errors > 0) {
        return {1, "", program + ": " + request.script + ": the pre-check found " + std::to_string(errors) +
                           (errors == 1 ? " error" : " errors") +
                           " in the @IF@ lines, so the script cannot run (run it without --explore to see them)"};
      }
      pause_before_run();
      job.colours = current_colours();
    } catch (const program_end& end) {
      return {2, "", end.message};
    }
  }

  scratch_folder scratch;
  if (!make_scratch_folder(scratch, "zyntest-explore")) {
    return {2, "", program + ": cannot make a scratch folder: " + std::strerror(errno)};
  }
  job.capture_file = scratch.path + "/worker0.LOG";

  const unsigned workers = request.workers != 0 ? request.workers : default_workers();
  explore_frontier frontier;
  // Seeds past the budget could not be played anyway: their first runs are not even made.
  const std::uint64_t seeds = std::uint64_t{facts.last_seed} - facts.first_seed + 1;
  const std::uint64_t started = std::min(seeds, request.runs);
  add_roots(frontier, facts.first_seed, static_cast<std::uint32_t>(facts.first_seed + (started - 1)));
  explore_tally tally;
  std::uint64_t played = 0;
  // Ctrl-C (held by the caller) ends the exploration between waves, or when
  // the workers it killed come back: the scratch folder goes with the return.
  try {
    while (waiting_paths(frontier) > 0 && played < request.runs) {
      end_if_signalled();
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(request.runs - played, wave_runs));
      const std::vector<explore_path> batch = take_batch(frontier, count, request.runs - played);
      std::vector<worker_result> results;
      const unsigned shares = static_cast<unsigned>(std::min<std::size_t>(workers, batch.size() / runs_per_worker));
      if (shares > 1) {
        if (!play_in_workers(job, scratch.path, batch, played, shares, results)) {
          end_if_signalled();
          return {2, "", program + ": a worker of the exploration failed"};
        }
      } else {
        results.push_back(play_slice(job, batch, 0, batch.size(), played));
      }
      std::size_t next = 0;
      for (const worker_result& part : results) {
        merge_tally(tally, part.tally);
        for (const std::vector<decision_taken>& taken : part.decisions) absorb_run(frontier, batch[next++], taken);
      }
      played += batch.size();
    }
  } catch (const program_end& end) {
    if (end.cause != "signal") throw;
    return {end.code, "", ""};
  }
  console_headless();
  facts.left = waiting_paths(frontier) + (seeds - started);
  facts.merged = frontier.merged;

  const std::vector<script_lines> scripts = coverage_lines(tally.coverage);
  result.report = explore_report(facts, tally, scripts);
  result.exit_code = tally.problems.empty() ? 0 : 1;
  if (!request.lcov_file.empty()) {
    if (std::string error = write_lcov(request.lcov_file, scripts); !error.empty()) {
      result.exit_code = 2;
      result.message = program + ": " + error;
    }
  }
  return result;
}
