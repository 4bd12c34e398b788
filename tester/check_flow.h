// The checks of zyntest --check that need the control flow of the script:
// missing-label, label-blanks, unused-label, unreachable, never-ends,
// capture, last-line and missing-script, all read off the script's graph.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "interpreter/script_graph.h"
#include "tester/check_diagnostics.h"

// What the checker notes of the lines besides the graph.
struct flow_notes {
  std::vector<bool> comment;  // per line (index line - 1): a "@;@" line
  // Lines equal to a label but for leading or trailing blanks: trimmed label -> lines.
  std::unordered_map<std::string, std::vector<std::uint32_t>> near_lines;
};

// Notes the line (from 1) of the first reading.
void note_line(flow_notes& notes, std::string_view text);

// Notes, in the second reading, a line that equals a label of the graph but
// for blanks (before the graph's own labels are needed).
void note_near_label(flow_notes& notes, const std::vector<std::string>& trimmed_labels, std::uint32_t line,
                     std::string_view text);

// The labels of the graph without their leading and trailing blanks, as the
// second reading looks for them.
std::vector<std::string> trimmed_labels(const script_graph& graph);

// Every check of the flow for the graph walked from its first line.
void check_flow(const script_graph& graph, const graph_walk& walk, const flow_notes& notes,
                std::vector<diagnostic>& out);

// "lines 3 to 5", "line 7", "lines 2, 4 and 7 to 9".
std::string line_list(const std::vector<std::uint32_t>& lines);
