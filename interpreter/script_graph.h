// The control flow of one script as the run moves through it: its steps,
// with every edge the run can follow from each: the next line, a true or a
// false condition, each target of a jump, a chained script, the end of the
// run. Steps are walked together with the state of the mail and news
// captures, since ending commands do not act while a capture is open.
//
// A step is what the run does on a line (the line itself, and the rest of
// each condition on it), except that a run of lines that only pass the run
// on to the next line, and that no jump lands in, is one step: its first
// line stands for all of them. (A command that clears the screen or writes
// lines of its own is a step of its own, for the checks of the screen.) Such lines after a line that always jumps
// belong to the jump's step, which never runs them. So the graph keeps a few
// bytes for each jump, label and command that steers the run, and nothing
// for plain lines.
//
// A draw of "@RANDOM@" can land after each "@##N" line of its range: the
// walk takes the draws of every random jump through one shared chain of fan
// nodes, a node for each such line (in the order of N), so that a script of
// many draws and many such lines costs no more than its lines.
//
// The graph is built in two readings of the lines: add_graph_line in the
// first (the steps, the jumps and the texts they search for), then
// match_graph_line in the second (the lines those texts find, which cut the
// runs of plain lines where a jump lands), then finish_graph. Between the
// two, add_entry_label makes a text that another script's jump searches for
// in this one (the jump on the line after a chain runs as the scripts
// switch) known to the second reading.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interpreter/keyword_table.h"
#include "interpreter/label_table.h"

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

// The effects of a line that only passes the run on to the next line.
inline constexpr std::uint16_t plain_effects = effect_condition | effect_may_hold | effect_may_fail | effect_text;

// Capture states: a bit for each open capture.
inline constexpr std::uint8_t capture_mail = 1;
inline constexpr std::uint8_t capture_news = 2;
inline constexpr int capture_states = 4;

// What a jump can search for.
enum class jump_kind : std::uint8_t { label, yes_no, choices, random };

struct script_jump {
  std::uint32_t step = 0;         // the step that jumps
  std::uint32_t first_label = 0;  // "@GOTO@": its label; yes/no and choices: label_refs[first_label ...]
  std::uint16_t range = 0;        // random: draws 1 to range (a range of 0 draws 1)
  std::uint8_t label_count = 0;   // a prompt's letters are at most as many as a line's characters
  jump_kind kind = jump_kind::label;
};

// The draws a range gives: 1 to the range, and 1 for a range of 0.
std::uint32_t draw_count(std::uint16_t range);

// What is noted of the lines of a step for the reports of lines never
// reached (comments do nothing wherever they stand) and of unused labels.
enum step_lines : std::uint8_t {
  lines_comments_before_last = 1,  // every line of the step but its last (and a jump's own) is a comment
  lines_last_comment = 2,          // its last line is a comment
  lines_last_found = 4,            // its last line is a label that a jump of the script finds
};

// Eight bytes: a line holds at most 255 characters, the keyword table fewer than 127 keywords.
struct script_step {
  std::uint32_t line = 0;             // from 1; a run of plain lines starts here
  std::uint32_t column : 9 = 1;       // from 1: where the step's text starts in the line
  std::uint32_t effects : 13 = 0;     // step_effect bits; none for a run of plain lines
  std::uint32_t keyword : 7 = 127;    // index in the keyword table of the last keyword it passed; 127 for none
  std::uint32_t lines : 3 = 0;        // step_lines bits of the first step of a line
};
static_assert(sizeof(script_step) == 8);
inline constexpr std::uint32_t no_keyword = 127;

// What the steps write on the screen for sure, for the checks of the
// screen: the line ends of their text lines (a run of plain lines: each text
// line but one that continues on the same screen line), and the first such
// line.
struct step_text {
  std::uint32_t writes = 0;      // line ends written when no capture is open
  std::uint32_t first_line = 0;  // the first line that writes one; 0 for none
  std::uint32_t last_line = 0;   // the last one
};

// The line ends a text line writes for sure when the run shows it: 1, or 0
// for a line that continues on the same screen line ("`l" at its end) or
// that is no text line.
std::uint32_t text_line_writes(std::string_view line);

// A chain command: the path it asks for, and whether the run would find it.
struct script_chain {
  std::uint32_t step = 0;
  std::string path;   // the first script's directory and the operand
  bool found = false; // set by the caller once it has looked for the file
};

// What the graph holds only while it is built.
struct graph_building {
  std::vector<script_step> line;  // the steps of the line being added
  bool run_open = false;          // the last step is a run of plain lines that the next one may join
  std::uint32_t run_stops = 0;    // a line that must start a step (the one after a chain's next line)
  std::uint32_t cursor = 0;       // second reading: the first step not before the line
  bool label_before = false;      // second reading: the line before is one a search finds
  std::vector<std::uint32_t> cuts;      // lines inside runs where a jump lands (after a found line)
  std::vector<std::uint8_t> cut_lines;  // the step_lines of the group each cut starts
  std::uint8_t current = 0;             // step_lines of the line group being read
  std::uint32_t group_step = 0;         // its first step, unless it starts at a cut
  bool group_cut = false;               // it starts at the last cut
  std::uint32_t group_first_line = 1;   // the first line of the group
  bool group_counts = false;            // its lines are plain lines that run (their text is counted)
  step_text group_text;                 // what the lines of the group write
  std::vector<std::pair<std::uint32_t, step_text>> group_texts;  // (first line of the group, its text)
  std::vector<bool> draws_seen;         // first reading: per draw, a "@##N" line of it
  bool draws_wanted = false;            // some jump draws: the "@##N" lines are labels
  std::string upper;                // the line upper-cased
};

struct script_graph {
  std::string directory;                  // of the first script: chained paths start there
  std::uint32_t line_count = 0;
  // In blocks, which grow without copying what is there (a copy of a long
  // array would hold it twice at once).
  std::deque<script_step> steps;          // in line order; a condition's rest follows it
  std::deque<script_jump> jumps;          // in step order
  std::vector<script_chain> chains;       // in step order
  std::vector<std::uint32_t> label_refs;  // label ids of the jumps to answers
  label_table labels;                     // the texts searched for (upper case)
  // The "@##N" lines a draw can find, once each, ascending by the draw (a
  // draw above 32767 is a negative N): the draw and its label id.
  std::vector<std::uint16_t> draws;
  std::vector<std::uint32_t> draw_labels;
  std::vector<bool> draw_more_lines;      // per draw: its label is more than one line (found after finish_graph)
  std::vector<std::uint32_t> entry_labels;  // labels other scripts' jumps search for here
  std::uint32_t entry_draws = 0;          // the most draws other scripts' draws search for here
  // The steps that write text for sure (runs of plain lines), ascending.
  std::vector<std::pair<std::uint32_t, step_text>> texts;
  // The lines equal to each label: most labels have one, so the first line
  // of each is kept by label id (0 for none), and every further line as a
  // (label id, line) pair, sorted. A line's entry is its label id for a first
  // line, the label count and its place among the pairs otherwise.
  std::vector<std::uint32_t> label_first_line;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> label_more_lines;
  bool last_line_condition = false;       // the last line starts with a condition
  graph_building building;
};

// The keyword tests a step's text passes, in the dispatcher's order, with the
// offset (from 0, in the text) of the working text each was tested against: a
// condition leaves its condition text for the tests after it.
struct keyword_match {
  const keyword_test* test = nullptr;
  std::size_t offset = 0;
};
std::vector<keyword_match> matching_keywords(std::string_view upper_text);

// The steps of one line as the run takes them, with their effects and
// columns, numbered with the line; no jump or chain is noted anywhere.
void line_steps(std::string_view line, std::uint32_t number, std::vector<script_step>& out);

// Adds the next line of the script (as the run reads it: at most 255 characters).
void add_graph_line(script_graph& graph, std::string_view line);

// Hands a line over again (line from 1, in order), so that jumps can find it.
void match_graph_line(script_graph& graph, std::uint32_t line, std::string_view text);

// Ends the building once every line was handed over again.
void finish_graph(script_graph& graph);

// Frees the label index and the texts of the labels some line is, for a
// reader that looks no text up any more and shows only missing labels.
void keep_missing_label_texts(script_graph& graph);

// The label a line is the target of a search for (upper-cased into `upper`); no_label for none.
std::uint32_t label_of_line(const script_graph& graph, std::string_view text, std::string& upper);

// Adds a text that a jump of another script searches for in this one,
// between the first and the second reading; its label id.
std::uint32_t add_entry_label(script_graph& graph, std::string_view text);

// Makes the "@##N" lines labels, for a draw of the range by another script
// that searches this one (between the first and the second reading).
void add_entry_draws(script_graph& graph, std::uint16_t range);

// What the step writes for sure, when it is a run of plain lines; nothing otherwise.
step_text text_of_step(const script_graph& graph, std::uint32_t step);

// The labels a jump searches for (label ids): for a draw, the "@##N" lines
// of its range that exist.
std::vector<std::uint32_t> jump_labels(const script_graph& graph, const script_jump& jump);

// How many of the script's draw lines lie in the range (they come first in draws).
std::uint32_t draws_in_range(const script_graph& graph, std::uint16_t range);

// True when some draw of the range finds no line.
bool draw_misses(const script_graph& graph, std::uint16_t range);

// The draw a line is the target of ("@##N" for N of 1 to 32767 or -32768 to
// -1, as a draw writes it); 0 for none.
std::uint16_t draw_of_line(std::string_view text);

// Hands each line that a search finds to `found`: the searches of the jumps
// that `takes` accepts, from their lines; those of the labels and of the
// draws up to `entry_draws` that searches of other scripts make, from the
// first line (a line may come more than once).
void each_found_line(const script_graph& graph, const std::function<bool(const script_jump&)>& takes,
                     std::uint32_t entry_draws, const std::vector<std::uint32_t>& entry_labels,
                     const std::function<void(std::uint32_t line)>& found);

// True when some line equals the label.
bool label_found(const script_graph& graph, std::uint32_t label);

// The first step of the line group that holds the line: the steps of the
// line that starts it, or of the run of plain lines it is in.
std::uint32_t group_of_line(const script_graph& graph, std::uint32_t line);

// The line a search for the label started at the line finds: the first line
// equal to it after `from`, wrapping to the start; 0 when there is none.
std::uint32_t label_target(const script_graph& graph, std::uint32_t label, std::uint32_t from);

// The jump of a step that jumps, the chain of one that chains.
const script_jump& jump_of(const script_graph& graph, std::uint32_t step);
const script_chain& chain_of(const script_graph& graph, std::uint32_t step);
std::uint32_t chain_index(const script_graph& graph, std::uint32_t step);

// The first step of a line that starts a step.
std::uint32_t first_step_of_line(const script_graph& graph, std::uint32_t line);

// The last line of a step: the run of plain lines it stands for ends there.
std::uint32_t last_line_of(const script_graph& graph, std::uint32_t step);

// The last line the run takes in a step: the last line, but a jump's own
// line for a jump, whose step holds lines that are never run after it.
std::uint32_t last_run_line(const script_graph& graph, std::uint32_t step);

// A node of the walk: a step with the capture state before it, and whether
// the step is the one that runs in the old script while a chain switches.
// After the steps come the fan nodes of the draws (one for each draw line
// and capture state), then the ends of the run and the handovers to a
// chained script, one for each capture state.
struct walk_node {
  std::uint32_t step = 0;
  std::uint8_t state = 0;
  bool chaining = false;
};
// The nodes of a step: capture state (4) x chaining (2), the step's id times
// this the first of them.
inline constexpr std::uint32_t nodes_per_step = 8;
std::uint32_t node_id(const walk_node& node);
walk_node node_of(std::uint32_t id);
// The fan node of the draw lines from the first to the index, in the state.
std::uint32_t fan_node(const script_graph& graph, std::uint32_t index, std::uint8_t state);
bool is_fan_node(const script_graph& graph, std::uint32_t id);
bool is_step_node(const script_graph& graph, std::uint32_t id);
std::uint32_t end_node(const script_graph& graph, std::uint8_t state);
std::uint32_t chain_node(const script_graph& graph, std::uint8_t state);
bool is_chain_node(const script_graph& graph, std::uint32_t id);
std::uint8_t terminal_state(const script_graph& graph, std::uint32_t id);
// The capture state of any node.
std::uint8_t node_state(const script_graph& graph, std::uint32_t id);

// Where the run enters a script: at its first line, or (the jump right after
// a chain of another script) after the line a search for a label finds, or
// after a draw's line; each in some capture states (bits of the states).
struct graph_entries {
  std::uint8_t start_states = 0;
  // At the first line, which runs as the run switches again: the chain on the
  // line after a chain sets the next switch while the first is made.
  std::uint8_t chaining_states = 0;
  std::vector<std::pair<std::uint32_t, std::uint8_t>> labels;  // (label id, states)
  std::vector<std::pair<std::uint16_t, std::uint8_t>> draws;   // (range, states)

  bool operator==(const graph_entries&) const = default;
};

// The nodes the entries start at.
std::vector<std::uint32_t> entry_nodes(const script_graph& graph, const graph_entries& entries);

// A walk from the entries: every node reached, and the edges between them.
struct graph_walk {
  std::vector<std::uint8_t> reached;       // per step: a bit for each (state, chaining) pair
  std::vector<std::uint8_t> fan_reached;   // per draw line: a bit for each state
  // (to, from), sorted: the edges but those to the next step in the same state.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> reverse_edges;
  std::vector<bool> terminal_reached;      // per terminal (ends, then handovers)
  // Per chain: the capture states it hands over in, with the chained script
  // entered at its first line, and with the jump of the line after the chain
  // searching it.
  std::vector<std::uint8_t> chain_states;
  std::vector<std::uint8_t> chain_jump_states;
  // ... and with the chained script's first line running as the run switches
  // on to the script the chain of the line after this chain names.
  std::vector<std::uint8_t> chain_relay_states;
  // The same for the first line entered as the run switches (an entry's
  // chaining_states): handed on to the script the switch goes to.
  std::uint8_t onward_states = 0;
  std::uint8_t onward_jump_states = 0;
  std::uint8_t onward_relay_states = 0;
  std::vector<std::uint32_t> starts;       // the nodes the walk started at
  std::vector<std::uint32_t> mended;       // the steps whose openings of a capture the walk took as doing nothing
};

// Walks the graph from its first line, entered in each capture state of the mask.
graph_walk walk_graph(const script_graph& graph, std::uint8_t start_states);

// Walks the graph from the entries; the openings of captures at the steps of
// `mended` (ascending) are taken as doing nothing.
graph_walk walk_graph(const script_graph& graph, const graph_entries& entries,
                      const std::vector<std::uint32_t>& mended = {});

// The predecessors of a node in the walk, as ids.
void predecessors(const script_graph& graph, const graph_walk& walk, std::uint32_t id, std::vector<std::uint32_t>& out);

// The successors of a node in the walk (with its mended openings), as ids.
void walk_successors(const script_graph& graph, const graph_walk& walk, std::uint32_t id,
                     std::vector<std::uint32_t>& out);

// The same, each once and ascending: the edges of the node.
void distinct_successors(const script_graph& graph, const graph_walk& walk, std::uint32_t id,
                         std::vector<std::uint32_t>& out);

// Takes the nodes of `work` until none is left and hands each predecessor
// of each to `take`, which may add nodes to `work`: a search backwards.
void spread_backwards(const script_graph& graph, const graph_walk& walk, std::vector<std::uint32_t>& work,
                      const std::function<void(std::uint32_t from)>& take);

// True when the walk reached the node.
bool node_reached(const graph_walk& walk, std::uint32_t id);

// Every node of the walk from which no path reaches an end of the run or a
// chained script: a per-node-id flag (steps and fans).
std::vector<bool> nodes_that_never_end(const script_graph& graph, const graph_walk& walk);

// A loop the run can never leave once it is in it: its nodes (steps and
// fans, ascending ids) and its steps (ascending).
struct endless_loop {
  std::vector<std::uint32_t> nodes;
  std::vector<std::uint32_t> steps;
};
std::vector<endless_loop> endless_loops(const script_graph& graph, const graph_walk& walk,
                                        const std::vector<bool>& never_ends);

// A capture opened at a step that can reach the end of the run, or another
// opening of the same capture, without its closing command.
struct open_capture {
  std::uint32_t step = 0;        // the opening step
  std::uint8_t capture = 0;      // capture_mail or capture_news
  bool reaches_end = false;
  std::uint32_t reopened_at = 0; // a step that opens it again; UINT32_MAX for none
};
// `open_past_chains`: the captures (bits) that a chained script leaves open
// at the end of the run when it is entered with them open; a handover with
// one of them open reaches the end of the run too.
std::vector<open_capture> unclosed_captures(const script_graph& graph, const graph_walk& walk,
                                            std::uint8_t open_past_chains = 0);
