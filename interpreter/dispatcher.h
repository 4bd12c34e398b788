// The command dispatcher: decides for one script line which commands it
// holds and runs the handler of each, in the order of the keyword table.
#pragma once

#include "interpreter/keyword_table.h"
#include "interpreter/run_loop_state.h"

// Tests every keyword against the upper-cased current line and runs the
// handler of each one that matches.
void dispatch_command(run_loop_state& loop);

// Runs the handler of one keyword on the current line, as the dispatcher does
// when the line starts with that keyword.
void run_keyword(run_loop_state& loop, keyword_id id);
