// One run of an exploration: the test player of the path's seed with the
// path's settings, the path's answers given and every later decision
// answered by its first choice, no key read and nothing shown (the screen's
// lines only counted), captures into a memory sink of the process (or a
// scratch file); what the run did goes into the tally.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/run_state.h"
#include "interpreter/run_watch.h"
#include "tester/explore_screens.h"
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
  std::vector<player_setting> settings;  // --set, for every run
  std::uint64_t max_steps = 1000000;  // steps without a wait for a key (and ten times as many in all)
  std::string capture_file;           // the scratch capture file of this process (the sink's name)
  std::string* capture_memory = nullptr;  // non-null: captures go into this string instead of the file
  bool keep_screen = false;           // keep what the run writes in console().recorded (tests)
  bool read_screens = false;          // read the screens each run shows into the tally (web pages)
  screen_colours colours;             // at the start of each run
};

// The colours of the console now.
screen_colours current_colours();

// The settings of a run's player: the job's, then the list given (a --set
// list; empty for none).
std::vector<player_setting> run_settings(const explore_job& job, const std::string& settings);

// The start of every run of the seed with the settings (a --set list given
// after those of the job; empty for none): its test player, and the snapshot.
run_state explore_start(const explore_job& job, std::uint32_t seed, const std::string& settings = "");

// What the runs that one watch watched found at the places it numbers
// (condition places, text lines that depend on the player), kept by those
// numbers while the runs are played and put into a tally at the end.
struct watch_findings {
  std::vector<condition_tally> conditions;            // by index of the watch's conditions
  std::vector<std::uint32_t> condition_stamps;         // the run that last counted each
  std::vector<std::vector<variant_tally>> variants;   // by file index of the watch's coverage, and line
};

// Puts the findings into the tally, under the files and lines they stand for.
void add_findings(explore_tally& tally, const run_watch& watch, const watch_findings& findings);

// What a played run gives back besides its tally: its decisions, and what
// it met at its path's probe.
struct played_run {
  std::vector<decision_taken> decisions;
  probe_seen probe;
};

// Plays the path from `start` (the run state of its seed and settings) as the
// run of the given place in the order of play; tallies it, and the screens
// it showed when a terminal model is given (the job's read_screens, with a
// watch that keeps its steps' output).
played_run play_path(const explore_job& job, const run_state& start, const explore_path& path, std::uint64_t order,
                     run_watch& watch, watch_findings& findings, explore_tally& tally,
                     terminal_model* screens = nullptr);
