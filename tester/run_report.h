// --report=FILE: a JSON document of the run that a machine can read and a
// person can diff: its keys always stand in the same order.
#pragma once

#include <cstdint>
#include <string>

#include "interpreter/run_state.h"

// What the run's frame knows besides the run state.
struct report_facts {
  std::string script;          // the script as given
  std::uint32_t seed = 0;      // the seed the test player was made from
  bool seed_given = false;     // --seed
  std::string ended;           // how the program ended: "summary", "refused", "runtime error", ...
  int exit_status = 0;
  std::string message;         // what went to standard error at the end; empty for none
};

// The report lists at most this many decisions one by one (the replay list
// and the count hold them all), so that its size is bounded for a run of
// millions of decisions.
inline constexpr std::size_t report_decisions = 1000;

// The report as JSON text (ending with a line feed).
std::string run_report_json(const run_state& run, const report_facts& facts);

// Writes the report into the file (created or emptied); a failure ends the
// program with the run-time error report.
void write_run_report(const std::string& path, const run_state& run, const report_facts& facts);
