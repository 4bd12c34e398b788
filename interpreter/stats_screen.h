// The stats screen of the "@STATS@" command.
#pragma once

#include "interpreter/run_state.h"

// Draws the test player's stats screen and waits in the MoRE pause. It sets
// the fairy flag again from the fairy text and strips the spouse's name of
// its colour codes, and draws the day's visits from the random source.
void show_stats(run_state& run);
