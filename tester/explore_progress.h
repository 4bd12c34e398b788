// The progress of a long exploration on standard error, when that is a
// terminal: one line written over itself, with the runs played, the lines
// reached and the time left; taken away at the end. Nothing when standard
// error is not a terminal.
#pragma once

#include <cstdint>
#include <string>

#include "tester/explore_tally.h"

struct explore_progress {
  bool on = false;              // standard error is a terminal
  bool shown = false;           // a line is on the screen
  std::uint64_t budget = 0;     // the runs the exploration may play
  std::int64_t started_ms = 0;
  std::int64_t last_ms = 0;     // when the line was last written
};

// Starts the progress of an exploration of at most `budget` runs.
explore_progress start_progress(std::uint64_t budget);

// The line of progress: runs played, lines reached, and the time left at
// the pace so far for the runs that wait (within the budget).
std::string progress_text(std::uint64_t played, std::uint64_t lines, std::uint64_t waiting, std::uint64_t budget,
                          std::int64_t elapsed_ms);

// Shows the progress after `played` runs with `waiting` paths known but not
// played: at most four times a second.
void show_progress(explore_progress& progress, std::uint64_t played, const explore_tally& tally,
                   std::uint64_t waiting);

// Takes the line away.
void end_progress(explore_progress& progress);
