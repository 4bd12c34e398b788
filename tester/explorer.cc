// The explorer: the set-up that every run shares, then the waves of runs.
#include "tester/explorer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/file_snapshot.h"
#include "console/files.h"
#include "console/program_end.h"
#include "console/scratch_folder.h"
#include "console/terminal.h"
#include "console/worker_pool.h"
#include "console/terminal_mode.h"
#include "tester/explore_pool.h"
#include "tester/explore_report.h"
#include "tester/explore_run.h"
#include "tester/explore_tree.h"
#include "tester/start_up.h"
#include "tester/syntax_precheck.h"
#include "tester/test_run_start.h"

namespace {

// At most this many runs are played between two looks at the tree.
constexpr std::size_t wave_runs = 65536;

}  // namespace

unsigned default_workers() {
  if (const char* given = getenv("ZYNTEST_WORKERS"); given != nullptr) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(given, &end, 10);
    if (given[0] >= '0' && given[0] <= '9' && *end == '\0' && n >= 1 && n <= 1024) return static_cast<unsigned>(n);
  }
  return usable_cores();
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
  // The coverage is written at the end: a file that cannot take it is found
  // out before the exploration, not after it.
  if (!request.lcov_file.empty()) {
    if (const int error = writable_error(request.lcov_file); error != 0) {
      return {2, "", program + ": cannot write the lcov file " + request.lcov_file + ": " + std::strerror(error)};
    }
  }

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
  // Nothing reads a run's captures back: they go into memory, and the
  // scripts are read from the disk once (in each worker) and then from memory.
  std::string captured;
  job.capture_memory = &captured;
  const file_snapshot_scope snapshot;

  explore_frontier frontier;
  // Seeds past the budget could not be played anyway: their first runs are not even made.
  const std::uint64_t seeds = std::uint64_t{facts.last_seed} - facts.first_seed + 1;
  const std::uint64_t started = std::min(seeds, request.runs);
  add_roots(frontier, facts.first_seed, static_cast<std::uint32_t>(facts.first_seed + (started - 1)));
  explore_tally tally;
  std::uint64_t played = 0;
  // Ctrl-C (held by the caller) ends the exploration between waves, or while
  // it waits for the workers (which it kills): the pool and then the scratch
  // folder go with the return.
  try {
    // The workers are forked once, while the parent is small; more than the
    // budget could keep busy are not made. With one worker, this process plays.
    const std::string failed = program + ": a worker of the exploration failed";
    const unsigned workers = request.workers != 0 ? request.workers : default_workers();
    const std::uint64_t useful = (request.runs + fewest_chunk_runs - 1) / fewest_chunk_runs;
    worker_pool pool;
    if (workers > 1 && useful > 1 &&
        !start_explore_pool(pool, static_cast<std::size_t>(std::min<std::uint64_t>(workers, useful)), job,
                            scratch.path)) {
      return {2, "", failed};
    }
    start_cache starts;
    while (waiting_paths(frontier) > 0 && played < request.runs) {
      end_if_signalled();
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(request.runs - played, wave_runs));
      const std::vector<explore_path> batch = take_batch(frontier, count, request.runs - played);
      if (!pool.workers.empty()) {
        if (!play_in_pool(pool, batch, played, tally, frontier)) {
          end_if_signalled();
          return {2, "", failed};
        }
      } else {
        take_result(tally, frontier, batch, play_paths(job, batch, played, starts));
      }
      played += batch.size();
    }
    if (!pool.workers.empty() && !end_pool(pool)) return {2, "", failed};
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
