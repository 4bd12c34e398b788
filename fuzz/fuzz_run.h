// The whole zyntest run of a fuzzed script that the script and report targets
// make: the syntax pre-check, the run and the summary of DIR/FUZZ.ZYN, with
// the keys typed, a fixed seed, the virtual clock and a step budget, so that
// a script's own endless loop ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/program_end.h"
#include "interpreter/run_state.h"

// The seed of the test player of every fuzzed run.
inline constexpr std::uint32_t fuzz_seed = 1;

// Runs DIR/FUZZ.ZYN on the recording console; the ending that stopped it
// (the keys ran out, a file operation failed), or nothing.
std::optional<program_end> run_fuzzed_script(run_state& run, const std::string& dir, std::string keys);
