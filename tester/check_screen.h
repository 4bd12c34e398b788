// The checks of zyntest --check that follow what the player sees on the
// screen along the script's graph: screen-length (more lines written between
// two waits for a key than the screen shows above a pause, on some path) and
// cleared-unread (text that a clearing of the screen wipes before any wait
// for a key, on every path). Only what a step writes for sure is counted: a
// condition's text may not show, so it counts for nothing.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "interpreter/script_graph.h"
#include "tester/check_diagnostics.h"

// The lines the screen shows above the line of a pause.
inline constexpr std::uint32_t screen_text_lines = 23;

// A place where the count of lines since the last wait passes the screen.
struct screen_crossing {
  std::uint32_t step = 0;
  std::uint32_t before = 0;       // lines written before the step on the fullest path
  std::uint32_t origin_line = 0;  // the line of the wait or clearing that path started at; 0 for the run's start
  bool origin_clears = false;     // ... a clearing of the screen
};

// The screen checks of one walked script, handed out in line order.
struct screen_report {
  const script_graph* graph = nullptr;
  std::vector<diagnostic> found;           // at commands, sorted by line
  std::vector<screen_crossing> crossings;  // inside runs of text lines, by line
  std::size_t next_found = 0;
  std::size_t next_crossing = 0;
  std::uint32_t written = 0;               // lines written so far in the run being counted
};

// The screen checks of the graph over the walk.
screen_report check_screen(const script_graph& graph, const graph_walk& walk);

// Appends the screen diagnostics up to the line (lines in ascending order,
// the text as the run reads it).
void screen_diagnostics_at(screen_report& report, std::uint32_t line, std::string_view text,
                           std::vector<diagnostic>& out);

// Appends those after the last line handed over.
void remaining_screen_diagnostics(screen_report& report, std::vector<diagnostic>& out);
