// What a watcher of many runs wants to know of each: which lines ran (counted
// once per run, over all runs watched), the steps since the last wait for a
// key (a bound on them stops a run that never waits), the stretches of lines
// written between two waits, and the lines of the last steps (what a run
// stopped at the bound kept repeating).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct run_loop_state;

// A place in a script.
struct script_place {
  std::string file;
  std::uint32_t line = 0;
};

// Lines written to the screen between two waits for a key.
struct screen_stretch {
  std::uint64_t lines = 0;
  script_place from;  // where the last wait before it was (the start of the run: line 0)
  script_place to;    // where the wait that ended it was (the end of the run: the last step)
};

// The lines of every script that ran, with the number of runs that ran each.
struct line_coverage {
  std::vector<std::string> files;                   // in the order first run
  std::vector<std::vector<std::uint64_t>> counts;   // per file, index = line number
  std::vector<std::vector<std::uint32_t>> stamps;   // per file: the run that counted the line last
  std::uint32_t run = 0;                            // the run being watched, from 1
};

// How many of the last steps are kept.
inline constexpr std::size_t recent_steps = 1024;

struct run_watch {
  std::uint64_t max_quiet_steps = 0;  // steps without a wait before the run is stopped; 0: no bound
  std::uint64_t long_stretch = 23;    // stretches longer than this are kept in long_stretches
  line_coverage coverage;

  // Of the run being watched.
  std::uint64_t quiet_steps = 0;
  std::uint64_t waits_seen = 0;
  script_place last_wait;
  screen_stretch longest;
  std::vector<screen_stretch> long_stretches;
  std::array<std::pair<std::uint32_t, std::uint32_t>, recent_steps> recent{};  // file index, line
  std::uint64_t steps_seen = 0;
  std::size_t file_index = 0;         // index of the file of the last line counted
};

// Starts watching a run: its own values afresh, the screen counted from now.
void watch_start_run(run_watch& watch, const run_loop_state& loop);

// Counts a line that the run ran (or a label line that a jump landed on).
void watch_line(run_watch& watch, const std::string& file, std::uint32_t line);

// After each step: notes a stretch that a wait ended. False when the run has
// gone max_quiet_steps steps without a wait.
bool watch_step(run_watch& watch, const run_loop_state& loop);

// At the end of the run, after its closing pause.
void watch_end_run(run_watch& watch, const run_loop_state& loop);

// The distinct lines of the later half of the last steps kept, in file and line order.
std::vector<script_place> repeated_lines(const run_watch& watch);
