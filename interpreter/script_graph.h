// The control flow of one script as the run moves through it: every step the
// run can take on a line (the line itself, and the rest of each condition on
// it), with every edge the run can follow from it: the next line, a true or a
// false condition, each target of a jump, a chained script, the end of the
// run. Steps are walked together with the state of the mail and news
// captures, since ending commands do not act while a capture is open.
//
// The graph is built from the lines as the run reads them (add_graph_line),
// then the lines are handed over a second time so that the jump targets can
// be found by the run's label search (match_graph_line); it keeps a few bytes
// per line, not the lines themselves.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "interpreter/keyword_table.h"

// What a step does, as bits.
enum step_effect : std::uint16_t {
  effect_ends = 1 << 0,        // an ending command: the run ends unless a capture is open
  effect_may_end = 1 << 1,     // "@KILLSAVE@": the run may end (unless a capture is open)
  effect_jump = 1 << 2,        // a label search starts
  effect_chain = 1 << 3,       // "@RUNZYN@"
  effect_condition = 1 << 4,   // a condition: the rest runs in the next step when it holds
  effect_may_hold = 1 << 5,    // the condition can hold
  effect_may_fail = 1 << 6,    // the condition can fail
  effect_open_mail = 1 << 7,
  effect_open_news = 1 << 8,
  effect_close_mail = 1 << 9,
  effect_close_news = 1 << 10,
  effect_suppressed = 1 << 11, // a command that does nothing while a capture is open
  effect_text = 1 << 12,       // no command: the line is shown as text
};

// Capture states: a bit for each open capture.
inline constexpr std::uint8_t capture_mail = 1;
inline constexpr std::uint8_t capture_news = 2;
inline constexpr int capture_states = 4;

// What a jump can search for.
enum class jump_kind { label, yes_no, choices, random };

struct script_jump {
  jump_kind kind = jump_kind::label;
  std::uint32_t step = 0;         // the step that jumps
  std::uint32_t first_label = 0;  // its labels: label_refs[first_label ...] (all but random)
  std::uint32_t label_count = 0;
  std::uint32_t range = 0;        // random: draws 1 to range (a range of 0 draws 1)
};

struct script_step {
  std::uint32_t line = 0;       // from 1
  std::uint16_t column = 1;     // from 1: where the step's text starts in the line
  std::uint16_t effects = 0;
  std::uint32_t jump = UINT32_MAX;   // index in jumps, when the step jumps
  std::uint32_t chain = UINT32_MAX;  // index in chains, when the step chains
  std::uint8_t keyword = UINT8_MAX;  // index in the keyword table of the last keyword it passed
};

// A chain command: the path it asks for, and whether the run would find it.
struct script_chain {
  std::uint32_t step = 0;
  std::string path;   // the first script's directory and the operand
  bool found = false; // set by the caller once it has looked for the file
};

struct script_graph {
  std::string directory;                  // of the first script: chained paths start there
  std::uint32_t line_count = 0;
  std::vector<script_step> steps;         // in line order; a condition's rest follows it
  std::vector<std::uint32_t> line_steps;  // first step of each line (index line - 1), then the step count
  std::vector<script_jump> jumps;
  std::vector<script_chain> chains;
  std::vector<std::uint32_t> label_refs;  // label ids of the jumps
  std::vector<std::string> labels;        // label id -> the text searched for (upper case)
  std::unordered_map<std::string, std::uint32_t> label_ids;
  std::vector<std::uint32_t> random_labels;  // label id of "@##r" at r - 1
  std::vector<std::vector<std::uint32_t>> label_lines;  // label id -> lines equal to it, ascending
  std::vector<std::uint32_t> label_like_lines;          // lines starting "@#"
};

// The keyword tests a step's text passes, in the dispatcher's order, with the
// offset (from 0, in the text) of the working text each was tested against: a
// condition leaves its condition text for the tests after it.
struct keyword_match {
  const keyword_test* test = nullptr;
  std::size_t offset = 0;
};
std::vector<keyword_match> matching_keywords(std::string_view upper_text);

// Adds the next line of the script (as the run reads it: at most 255 characters).
void add_graph_line(script_graph& graph, std::string_view line);

// Hands a line over again (line from 1), so that jumps can find it.
void match_graph_line(script_graph& graph, std::uint32_t line, std::string_view text);

// The labels a jump searches for (label ids).
std::vector<std::uint32_t> jump_labels(const script_graph& graph, const script_jump& jump);

// The line a search for the label started at the line finds: the first line
// equal to it after `from`, wrapping to the start; 0 when there is none.
std::uint32_t label_target(const script_graph& graph, std::uint32_t label, std::uint32_t from);

// A node of the walk: a step with the capture state before it, and whether
// the step is the one that runs in the old script while a chain switches.
// Past the steps come the ends of the run and the handovers to a chained
// script, one for each capture state.
struct walk_node {
  std::uint32_t step = 0;
  std::uint8_t state = 0;
  bool chaining = false;
};
std::uint32_t node_id(const walk_node& node);
walk_node node_of(std::uint32_t id);
std::uint32_t end_node(const script_graph& graph, std::uint8_t state);
std::uint32_t chain_node(const script_graph& graph, std::uint8_t state);
bool is_end_node(const script_graph& graph, std::uint32_t id);
bool is_chain_node(const script_graph& graph, std::uint32_t id);
std::uint8_t terminal_state(const script_graph& graph, std::uint32_t id);

// The nodes the run can go to from the node, as ids.
void node_successors(const script_graph& graph, std::uint32_t id, std::vector<std::uint32_t>& out);

// A walk from the first line: every node reached, and the edges between them.
struct graph_walk {
  std::vector<std::uint8_t> reached;       // per step: a bit for each (state, chaining) pair
  std::vector<std::pair<std::uint32_t, std::uint32_t>> reverse_edges;  // (to, from), sorted
  std::vector<bool> terminal_reached;      // per terminal (ends, then handovers)
  std::vector<std::uint8_t> chain_states;  // per chain: the capture states it hands over
};

// Walks the graph from the first line, entered in each capture state of the mask.
graph_walk walk_graph(const script_graph& graph, std::uint8_t start_states);

// The predecessors of a node in the walk: a range of reverse_edges.
std::span<const std::pair<std::uint32_t, std::uint32_t>> predecessors(const graph_walk& walk, std::uint32_t id);

// True when the walk reached the node.
bool node_reached(const graph_walk& walk, std::uint32_t id);

// Every node of the walk from which no path reaches an end of the run or a
// chained script: a per-node-id flag.
std::vector<bool> nodes_that_never_end(const script_graph& graph, const graph_walk& walk);

// The loops the run can never leave: each is a set of steps that the run goes
// round for ever once it is in it (ascending lines).
std::vector<std::vector<std::uint32_t>> endless_loops(const script_graph& graph, const std::vector<bool>& never_ends);

// A capture opened at a step that can reach the end of the run, or another
// opening of the same capture, without its closing command.
struct open_capture {
  std::uint32_t step = 0;        // the opening step
  std::uint8_t capture = 0;      // capture_mail or capture_news
  bool reaches_end = false;
  std::uint32_t reopened_at = 0; // a step that opens it again; UINT32_MAX for none
};
std::vector<open_capture> unclosed_captures(const script_graph& graph, const graph_walk& walk);
