// A fingerprint of everything that decides how a run goes on from where it
// stands: the test player, the add-on data, the script's variables and flags,
// and the place in the script with its open captures and pending jumps. Two
// runs at the same place with the same fingerprint go on alike (what only the
// screen shows, such as the generator's state for the stats screen, is left
// out).
#pragma once

#include <cstdint>

#include "interpreter/run_loop_state.h"

// The fingerprint of the run's state at this point (a 64-bit hash).
std::uint64_t state_fingerprint(const run_loop_state& loop);
