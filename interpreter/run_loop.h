// The script run loop: reads a script line by line, dispatches commands,
// shows text lines, and carries out jumps, re-processing and chaining.
#pragma once

#include <string>

#include "interpreter/run_loop_state.h"

// Writes one text line: the transforms, the sentence flag, then the capture
// file or the screen.
void write_text_line(run_loop_state& loop);

// Runs one step on an open script: read (or reuse) a line, switch to a chained
// script, search or dispatch, rewind a search at the end of the file.
void run_step(run_loop_state& loop);

// Runs the script directory + full_name from its first line to its end, then
// closes any capture and waits in the MoRE pause.
void run_script(const std::string& directory, const std::string& full_name);
