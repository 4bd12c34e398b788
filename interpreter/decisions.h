// The decision seam: every point where a run branches on the user or on
// chance asks here, "yes or no", "which letter" or "which number from 1 to N".
// A given answer (a replayed list, the explorer) is taken first and shown as
// if it had been typed; otherwise the keyboard or the generator answers.
#pragma once

#include <cstdint>
#include <string>

#include "interpreter/run_loop_state.h"

// "@YESNO@": 'Y' or 'N'. Input that ended at the question ends the run.
char decide_yes_no(run_loop_state& loop);

// "@PROMPT@": one of the letters of valid_keys (upper case).
char decide_letter(run_loop_state& loop, char default_key, const std::string& valid_keys, const std::string& label);

// A draw from 1 to range (range 0 gives 1). With `reseed` the generator is
// first re-seeded from the time of day, as the random jump commands do. The
// generator takes its step also when the answer is given, so that a replayed
// run draws everything else the same.
std::uint16_t decide_number(run_loop_state& loop, std::uint16_t range, bool reseed, const std::string& what);
