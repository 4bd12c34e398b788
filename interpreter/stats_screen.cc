// Placeholder until the stats screen is written.
#include "interpreter/stats_screen.h"

void show_stats() {}
