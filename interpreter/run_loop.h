// The script run loop: reads a script line by line, dispatches commands,
// shows text lines, and carries out jumps, re-processing and chaining.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "interpreter/run_loop_state.h"
#include "interpreter/run_state.h"

// What to run and where its captures go.
struct run_request {
  std::string directory;         // with its final "/", or empty for the current directory
  std::string full_name;         // the first script's file name
  std::string capture_file;      // empty: the .LOG file beside the first script
  bool scratch_capture = false;  // the capture file is thrown away after the run: it is not synced
  std::string* capture_memory = nullptr;  // non-null: captures go into this string (emptied first), no file
  std::uint64_t max_steps = 0;   // a bound on the steps of the run; 0: none
  std::uint64_t max_quiet_steps = 0;  // a bound on the steps since the last wait for a key; 0: none
  run_trace* trace = nullptr;    // where the steps are traced; null: not traced
  run_watch* watch = nullptr;    // who watches the run; null: nobody
  std::vector<std::pair<std::size_t, std::int32_t>> preset_variables;  // script variables (0..4) set at the start
};

// A request to run the script directory + full_name, capturing beside it.
inline run_request script_request(std::string directory, std::string full_name) {
  run_request request;
  request.directory = std::move(directory);
  request.full_name = std::move(full_name);
  return request;
}

// A run given a bound of S steps without a wait for a key is also stopped
// after this many times S steps in all: a loop that waits on its way round
// (a pause) ends too.
inline constexpr std::uint64_t total_step_factor = 10;

// How a run ended.
struct run_outcome {
  std::uint64_t steps = 0;       // steps taken
  bool step_bound = false;       // the run was stopped at a bound on its steps
  bool quiet_bound = false;      // ... at max_quiet_steps (else at max_steps)
  std::string last_file;         // a run stopped at a bound: where its last step was
  std::uint32_t last_line = 0;
  std::string pending_chain;     // a chain asked for that never switched: the run ended first
  std::string chain_file;        // ... where it was asked for
  std::uint32_t chain_line = 0;
  bool end_commanded = false;    // a command ended the run (not the end of the file)
  bool label_missing = false;    // the run ended in a label search that found nothing (not one cut by a bound)
};

// Writes one text line: the transforms, the sentence flag, then the capture
// file or the screen.
void write_text_line(run_loop_state& loop);

// Runs one step on an open script: read (or reuse) a line, switch to a chained
// script, search or dispatch, rewind a search at the end of the file.
void run_step(run_loop_state& loop);

// Runs the script from its first line to its end, then closes any capture and
// waits in the MoRE pause. An ending from inside the run (a failed file
// operation) still puts what was captured on the disk before it goes on up.
run_outcome run_script(run_state& run, const run_request& request);
