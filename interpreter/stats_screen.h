// The stats screen of the "@STATS@" command.
#pragma once

// Draws the test player's stats screen and waits in the MoRE pause.
void show_stats();
