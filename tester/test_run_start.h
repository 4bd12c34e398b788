// The start of a test run: the test player made from the seed (or the clock),
// the --set values applied and the snapshot taken. Every run starts here, the
// one of a normal test and each of an exploration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interpreter/run_state.h"
#include "tester/player_settings.h"

// How the start went: the seed the test player was made from, and an error
// text when a setting could not be made (empty when all were made).
struct test_run_start {
  std::uint32_t seed = 0;
  std::string error;
};

// Makes the test player of the run from the seed (none: the clock), applies
// the settings and takes the snapshot.
test_run_start start_test_run(run_state& run, std::optional<std::uint32_t> seed,
                              const std::vector<player_setting>& settings);

// The pause between a pre-check that passed and the run: the prompt, a key,
// a clear screen.
void pause_before_run();
