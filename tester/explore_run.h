// One run of an exploration: the test player of the path's seed, the path's
// answers given and every later decision answered by its first choice, no
// key read and nothing shown (the screen's lines only counted), captures into
// a memory sink of the process (or a scratch file); what the run did goes into
// the tally.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/run_state.h"
#include "interpreter/run_watch.h"
#include "tester/explore_tally.h"
#include "tester/explore_tree.h"
#include "tester/player_settings.h"

// A run that takes more decisions than this is stopped.
inline constexpr std::size_t explore_max_decisions = 1000;

// The colours the console shows when a run starts, as the pre-check and the
// pause before the run leave them.
struct screen_colours {
  int foreground = 7;
  bool blink = false;
  int shown_foreground = -1;
  int shown_blink = -1;
};

// What every run of an exploration shares.
struct explore_job {
  std::string script_dir;             // with its final "/", or empty
  std::string file_name;              // the first script
  std::vector<player_setting> settings;
  std::uint64_t max_steps = 1000000;  // steps without a wait for a key
  std::string capture_file;           // the scratch capture file of this process (the sink's name)
  std::string* capture_memory = nullptr;  // non-null: captures go into this string instead of the file
  bool keep_screen = false;           // keep what the run writes in console().recorded (tests)
  screen_colours colours;             // at the start of each run
};

// The colours of the console now.
screen_colours current_colours();

// The start of every run of the seed: its test player with the settings, and the snapshot.
run_state explore_start(const explore_job& job, std::uint32_t seed);

// Plays the path from `start` (the run state of its seed) as the run of the
// given place in the order of play; tallies it and gives its decisions.
std::vector<decision_taken> play_path(const explore_job& job, const run_state& start, const explore_path& path,
                                      std::uint64_t order, run_watch& watch, explore_tally& tally);
