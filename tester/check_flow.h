// The checks of zyntest --check that need the control flow of the script:
// missing-label, label-blanks, unused-label, unreachable, never-ends,
// capture, chain-never-runs, last-line and missing-script, all read off the
// script's graph, and the checks of the screen (check_screen.h).
//
// A capture that can reach the end of the run open is one finding, where it
// opens, with a note at each command it silences; the checks of what the
// author meant (the other captures, the chains, the screen) read a second
// walk in which those openings do nothing, so that a mistake behind the
// open capture still shows. What the run does (lines reached, loops, labels
// found) is read off the run's own walk.
//
// The few diagnostics of the rare traps are found at once; those that can
// come on any line (unreachable lines, unused labels, lines near a missing
// label) are found line by line as the script is read a last time, so that
// nothing is kept per line.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interpreter/script_graph.h"
#include "tester/check_diagnostics.h"
#include "tester/check_screen.h"

// A flow diagnostic with its place among those of the same line and column:
// the checks report in a fixed order (rank), each in its own (order).
struct ranked_diagnostic {
  diagnostic item;
  std::uint32_t rank = 0;
  std::uint64_t order = 0;
};

// What the flow checks of one script read.
struct flow_input {
  const script_graph* graph = nullptr;
  const graph_walk* walk = nullptr;         // the run's walk
  const graph_walk* mended_walk = nullptr;  // with the openings of the captures left open doing nothing
  const graph_entries* entries = nullptr;   // where the run enters the script
  std::uint8_t open_past_chains = 0;        // the captures its chained scripts leave open at the end of the run
  // The jump steps that run only as the scripts switch (and search another script).
  std::vector<std::uint32_t> chaining_only_jumps;
  // The texts of the script's label lines (upper case, blanks trimmed), for suggestions.
  std::vector<std::string> label_lines;
  std::vector<diagnostic> extra;            // diagnostics found elsewhere that belong to the script's lines
};

// The flow diagnostics of one walked script, handed out in line order.
struct flow_report {
  const script_graph* graph = nullptr;
  const graph_walk* walk = nullptr;
  std::vector<ranked_diagnostic> found;       // the rare ones, sorted by place, rank and order
  std::size_t next_found = 0;
  // The labels some jump names and no line is, by their text without leading
  // and trailing blanks: a line that differs from one only in blanks is reported.
  std::vector<std::uint32_t> missing;
  std::vector<bool> found_last;               // per step: the last line of its group is one a reached jump finds
  std::uint32_t next_group = 0;               // the first step of the next line group to look at
  std::uint32_t run_start = 0;                // the first line of the lines never reached being gathered; 0 for none
  bool run_comments = true;                   // they are all comments
  std::deque<std::pair<std::uint32_t, std::uint32_t>> unreached;  // the next ranges to report
  screen_report screen;
  std::string upper;                          // a line upper-cased
};

// Every check of the flow; the graph and the walks must outlive the report.
flow_report check_flow(const flow_input& input);

// Appends the flow diagnostics of the line (lines in ascending order; the
// text as the run reads it), sorted by column, rank and order.
void flow_diagnostics_at(flow_report& report, std::uint32_t line, std::string_view text,
                         std::vector<ranked_diagnostic>& out);

// Appends the flow diagnostics of the lines after the last line handed over.
void remaining_flow_diagnostics(flow_report& report, std::vector<ranked_diagnostic>& out);

// Ranges of lines (first, last), in any order and overlapping or not, as
// "lines 3 to 5", "line 7", "lines 2, 4 and 7 to 9".
std::string line_range_list(std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges);

// The draws of 1 to the count that find no "@##N" line of the graph, as
// "@##4 to @##10" or "@##1, @##3 or @##5" (at most a few pieces, then how
// many more).
std::string missing_draws(const script_graph& graph, std::uint32_t count);

// The captures that can reach the end of the run open, by their opening
// steps (ascending): the root causes that the second walk mends.
std::vector<std::uint32_t> captures_left_open(const script_graph& graph, const graph_walk& walk,
                                              std::uint8_t open_past_chains);
