// zyntest's own options: their names for the command-line parser, and the
// reading of their values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "console/options.h"
#include "tester/player_settings.h"

struct zyntest_options {
  std::optional<std::uint32_t> seed;       // --seed=N
  std::optional<std::string> replay;       // --replay=CHOICES
  std::vector<player_setting> settings;    // every --set, in order
  std::vector<std::string> set_lists;      // the --set values as given (to repeat the run)
  bool trace = false;                      // --trace[=FILE]
  std::string trace_file;                  // empty: standard error
  std::string report_file;                 // --report=FILE; empty: none
  bool check = false;                      // --check: check the scripts, run nothing
  bool warnings_as_errors = false;         // --warnings-as-errors (with --check)
  bool lsp = false;                        // --lsp: the language server on standard input and output
  std::optional<std::uint64_t> explore;    // --explore[=RUNS]: the budget of runs
  std::optional<std::pair<std::uint32_t, std::uint32_t>> seeds;  // --seeds=A-B
  std::optional<std::uint64_t> max_steps;  // --max-steps=S
  bool verbose = false;                    // --verbose (with --explore)
  std::string lcov_file;                   // --lcov=FILE; empty: none
  std::string html_dir;                    // --html=DIR; empty: none
  std::string error;                       // why an option's value is wrong; empty when all are fine
};

// The options zyntest knows besides those both programs share.
std::span<const own_option> zyntest_own_options();

// Reads the values of zyntest's own options, in the order given.
zyntest_options read_zyntest_options(const std::vector<given_option>& given);
