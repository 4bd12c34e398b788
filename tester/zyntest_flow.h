// The flow of one zyntest run, as one function whose steps return: prepare
// the script and the test player, pre-check, the pause, the run, the summary,
// then the end-of-run warnings and the report. An ending from deep inside
// comes back as the result, never as an exit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interpreter/run_state.h"
#include "tester/player_settings.h"

// What the command line asked for.
struct zyntest_request {
  std::string program_path;            // argv[0]
  std::optional<std::string> script;   // the script argument; none when missing
  std::optional<std::uint32_t> seed;   // --seed
  std::vector<std::string> replay;     // --replay entries, in order
  std::vector<player_setting> settings;  // --set, in order
  std::vector<std::string> set_lists;  // the --set values as given, for the command that repeats the run
  bool trace = false;                  // --trace
  std::string trace_file;              // empty: standard error
  std::string report_file;             // --report; empty: none
};

// How the program ends.
struct zyntest_result {
  int exit_code = 0;
  std::string message;  // for standard error; empty for none
  std::vector<std::string> seed_lines;  // for standard error after the message: the seed of an unseeded run
};

// Runs zyntest on the run state (which the caller owns and may read after).
zyntest_result run_zyntest(run_state& run, const zyntest_request& request);
