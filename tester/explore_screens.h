// The screens of an exploration's runs, for its web pages: what a run wrote,
// as a terminal receives it, read through a terminal model (libvterm's) of
// 80 x 25 cells and taken at each of the run's waits for a key, the wait's
// prompt shown; then each screen into the tally by its content, with the run
// that showed it, the lines that wrote it and, for a wait where a line that
// names the player's sex or class wrote, the screen that this kind of player
// saw there.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

#include "interpreter/run_watch.h"
#include "tester/explore_tally.h"

struct VTerm;

inline constexpr int terminal_rows = 25;
inline constexpr int terminal_columns = 80;

// A screen's cells as bytes: for each of its 25 rows the number of its cells
// up to the last one that is not blank, then two bytes for each of those
// cells: its code page 437 byte, and its colour (the foreground colour, plus
// 16 when it blinks; 0 for a blank, whose colour shows nothing).
using screen_cells = std::string;

// The cell of a row of screen cells.
struct screen_cell {
  unsigned char glyph = ' ';
  int foreground = 0;
  bool blink = false;
};

// The rows of a screen's cells, each with its cells (blanks at its end left out).
std::vector<std::vector<screen_cell>> screen_rows_of(const screen_cells& cells);

// The hash of a screen's cells (FNV-1a, 64 bits): the same in every process.
std::uint64_t screen_hash(std::string_view cells);

// The terminal model that reads the runs of one process, made once, with
// the screens it showed last by a hash of all that led to each (the output
// of a run up to the wait, from its start): many runs begin alike, and a
// screen met again needs no reading.
struct terminal_model {
  VTerm* vt = nullptr;
  std::unordered_map<std::uint64_t, screen_cells> known;
  terminal_model();
  ~terminal_model();
  terminal_model(const terminal_model&) = delete;
  terminal_model& operator=(const terminal_model&) = delete;
};

// A screen that a run showed at a wait for a key.
struct run_screen {
  screen_cells cells;
  std::uint32_t index = 0;      // which of the run's waits it was
  std::uint32_t wait_file = 0;  // the step that waited (a file of the watch's coverage) ...
  std::uint32_t wait_line = 0;  // ... its line; 0: the pause that ends the run
  std::uint32_t decisions = 0;  // the decisions the run had taken by the end of that step
  std::vector<std::pair<std::uint32_t, std::uint32_t>> writers;  // the steps that wrote it (file, line), sorted, each once
};

// The colours that the terminal shows when a run starts: the foreground
// colour last sent (-1: none, the terminal's own) and the blink (-1: none sent).
struct start_pen {
  int foreground = -1;
  int blink = -1;
};

// The screens of a run: its output (the bytes a terminal got), where its
// waits for a key were in it, what its steps wrote (as the watch kept them),
// the decisions it took in all, and the pen of its start, on a screen that
// the start of the run cleared.
std::vector<run_screen> read_screens(terminal_model& model, std::string_view output,
                                     const std::vector<std::size_t>& waits, const std::vector<step_output>& steps,
                                     std::uint32_t decisions, start_pen pen);

// What every screen of one run shares: the run, its kind of player
// (shown_for bits: its sex and its class), and its identity without what
// sets the sex or class (its other settings).
struct screen_run {
  run_ref ref;
  std::uint8_t player = 0;
  std::string other_settings;
};

// Takes the run's screens into the tally's album: each by its content (a
// screen the run showed twice counts the run once), and for each wait whose
// screen a line that names the player's sex or class wrote, the screen this
// kind of player saw there.
void tally_screens(screen_album& album, const std::vector<run_screen>& screens, const run_watch& watch,
                   const screen_run& run);
