// The report of an exploration, plain text in a fixed order: coverage,
// endings, changes, screens, problems, each finding with the command that
// replays a run that showed it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tester/explore_tally.h"
#include "tester/lcov_writer.h"

// What the report says about the exploration as a whole.
struct explore_facts {
  std::string program = "zyntest";
  std::string script;                  // as typed
  std::vector<std::string> set_lists;  // --set values as given
  std::uint32_t first_seed = 0;
  std::uint32_t last_seed = 0;
  std::uint64_t budget = 0;            // RUNS
  std::uint64_t max_steps = 0;
  std::uint64_t left = 0;              // paths found but not played when the budget ran out
  std::uint64_t merged = 0;            // runs that met a decision in a state another run had been in
  bool tries_left = false;             // settings were still to be tried when the budget ran out
  bool verbose = false;                // list every line, every condition and the screens
};

// Lines without a wait longer than this scroll away unread.
inline constexpr std::uint64_t screen_rows = 23;

// The shell command that replays the run.
std::string replay_command(const explore_facts& facts, const run_ref& run);

// A number with "," between groups of three digits.
std::string grouped(std::int64_t value);

// The whole report.
std::string explore_report(const explore_facts& facts, const explore_tally& tally,
                           const std::vector<script_lines>& scripts);
