// zyntest --explore: plays every branch of a script, headless, for each seed:
// every answer of its questions and draws, and for each condition outcome
// that no run took a player setting that should give it, and each text line
// that depends on the player for both sexes and each class; until every path
// is played or the budget of runs is spent, on every core (forked workers,
// each capturing into memory and reading the scripts from one copy in
// memory); and reports what no single run shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tester/explore_report.h"
#include "tester/explore_tally.h"
#include "tester/lcov_writer.h"
#include "tester/player_settings.h"

// What to explore.
struct explore_request {
  std::string script;                  // the script argument, as typed
  std::uint32_t first_seed = 0;
  std::uint32_t last_seed = 0;
  bool seed_given = false;             // --seed or --seeds; otherwise one seed from the clock
  std::uint64_t runs = 10000;          // the budget, over all seeds
  std::uint64_t max_steps = 1000000;   // steps without a wait for a key
  std::vector<player_setting> settings;
  std::vector<std::string> set_lists;  // the --set values as given
  std::string lcov_file;               // empty: none
  std::string html_dir;                // the folder of the web pages; empty: none
  bool verbose = false;                // the report lists every line
  unsigned workers = 0;                // 0: one per online core (or ZYNTEST_WORKERS)
};

// The result of an exploration: the report, and the findings it was written
// from, for any other report.
struct explore_result {
  int exit_code = 0;     // 0: no problem found, 1: a problem found (or the script refused), 2: a bad request
  std::string report;    // for standard output
  std::string message;   // for standard error; empty for none
  explore_facts facts;   // the exploration as a whole
  explore_tally tally;   // what its runs found
  std::vector<script_lines> scripts;  // the lines of every script that ran, with their counts
};

// The number of workers: ZYNTEST_WORKERS when it is a whole number from 1 to
// 1024, else the processors this process may run on (usable_cores).
unsigned default_workers();

// Explores the script. The console is left in its headless mode.
explore_result run_explorer(const explore_request& request);
