// zyntest --check.
#include "tester/check_command.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "console/files.h"
#include "console/standard_output.h"
#include "console/strings.h"
#include "console/terminal_mode.h"
#include "interpreter/script_graph.h"
#include "tester/check_flow.h"
#include "tester/check_lines.h"
#include "tester/check_registry.h"
#include "tester/start_up.h"

namespace {

constexpr std::uint32_t none = UINT32_MAX;

// A chain of a script and what it hands over.
struct checked_chain {
  std::uint32_t target = none;       // the script it switches to; none when the run would not find it
  std::uint32_t jump = none;         // the jump on the line after it (an index of the graph's jumps), none for none
  std::vector<std::uint32_t> labels; // that jump's labels in the target's graph
};

// One script being checked.
struct checked_script {
  std::string shown;   // the name in the diagnostics
  std::string path;    // the file read
  bool first = false;  // given on the command line: the pre-check reads it
  bool readable = true;
  int read_error = 0;  // errno of a failed reading
  script_graph graph;
  std::vector<checked_chain> chains;  // per chain of the graph
  // When the first line runs as the run switches on (the line after a chain
  // held a chain too): the scripts the switch goes on to, the jump of the
  // first line, and its labels in each of those scripts.
  std::vector<std::uint32_t> onward;
  std::uint32_t first_jump = none;
  std::vector<std::vector<std::uint32_t>> onward_labels;
  // Where the run enters it, and where it does once the captures left open
  // are mended; each as last walked.
  graph_entries entries;
  graph_entries walked_entries;
  bool walked = false;
  graph_walk walk;
  graph_entries mended_entries;
  graph_entries mended_walked_entries;
  bool mended_walked = false;
  graph_walk mended_walk;
  std::vector<std::uint32_t> left_open;  // the steps that open a capture that can reach the end of the run
  std::uint8_t open_at_end = 0;          // the captures that can be open at the end of the run, from here on
  std::uint8_t open_past_chains = 0;     // ... of the scripts it chains to
  std::vector<diagnostic> extra;         // the diagnostics of its jumps that search another script
};

struct check_run {
  std::deque<checked_script> scripts;
  std::unordered_map<std::string, std::uint32_t> index;  // path -> place in scripts
};

bool add_unique(std::vector<std::uint32_t>& items, std::uint32_t item) {
  if (std::find(items.begin(), items.end(), item) != items.end()) return false;
  items.push_back(item);
  return true;
}

// The graph's jumps and chains stand in the order of their steps, and so of
// their lines: the first of them on a line or after it, found by halving.
template <typename Items>
std::uint32_t first_from_line(const script_graph& graph, const Items& items, std::uint32_t line) {
  const auto at = std::partition_point(items.begin(), items.end(),
                                       [&](const auto& item) { return graph.steps[item.step].line < line; });
  return static_cast<std::uint32_t>(at - items.begin());
}

// The last jump on the line, an index of the graph's jumps; none for none.
std::uint32_t last_jump_on(const script_graph& graph, std::uint32_t line) {
  const std::uint32_t after = first_from_line(graph, graph.jumps, line + 1);
  if (after == 0 || graph.steps[graph.jumps[after - 1].step].line != line) return none;
  return after - 1;
}

// The found chain of the line, an index of the script's chains; none for none.
std::uint32_t found_chain_at(const checked_script& script, std::uint32_t line) {
  const script_graph& graph = script.graph;
  for (std::uint32_t c = first_from_line(graph, graph.chains, line);
       c < script.chains.size() && graph.steps[graph.chains[c].step].line == line; ++c) {
    if (script.chains[c].target != none) return c;
  }
  return none;
}

// Where the first lines that run as the run switches on hand over: a chain
// on the line after a found chain makes the first script's first line run
// toward its own target, and so on when that line is a chain again.
void find_onward_switches(check_run& run) {
  for (checked_script& script : run.scripts) {
    for (std::uint32_t c = 0; c < script.chains.size(); ++c) {
      if (script.chains[c].target == none) continue;
      const std::uint32_t line = script.graph.steps[script.graph.chains[c].step].line;
      const std::uint32_t before = line > 1 ? found_chain_at(script, line - 1) : none;
      if (before != none) add_unique(run.scripts[script.chains[before].target].onward, script.chains[c].target);
    }
  }
  bool grown = true;
  while (grown) {
    grown = false;
    for (checked_script& script : run.scripts) {
      const std::uint32_t first = found_chain_at(script, 1);
      if (first == none) continue;
      for (std::uint32_t next : std::vector<std::uint32_t>(script.onward)) {
        grown = add_unique(run.scripts[next].onward, script.chains[first].target) || grown;
      }
    }
  }
  for (checked_script& script : run.scripts) script.first_jump = last_jump_on(script.graph, 1);
}

// Adds more states to the states; true when that added any.
bool add_states(std::uint8_t& states, std::uint8_t more) {
  const auto grown = static_cast<std::uint8_t>(states | more);
  const bool added = grown != states;
  states = grown;
  return added;
}

// Adds the states to the entry at the key; true when that added any.
template <typename Key>
bool add_entry(std::vector<std::pair<Key, std::uint8_t>>& entries, Key key, std::uint8_t states) {
  if (states == 0) return false;
  for (auto& [k, s] : entries) {
    if (k == key) return add_states(s, states);
  }
  entries.emplace_back(key, states);
  return true;
}

// Why a script given cannot be read, in the system's words (as the run
// says it: a FIFO or a device is no regular file); empty when it can.
std::string unreadable(const std::string& path) {
  if (!file_exists(path)) {
    const std::string reason = unreadable_reason(path);
    return reason.empty() ? std::strerror(ENOENT) : reason;
  }
  text_reader probe;
  if (open_text(probe, path, check_line_limit)) return "";
  return std::strerror(errno);
}

// The first reading of a script: its steps, jumps, chains and labels.
bool first_reading(checked_script& script) {
  text_reader reader;
  std::string spill;  // a line that the reader's block does not hold whole
  if (!open_text(reader, script.path, check_line_limit)) return false;
  do {
    const std::string_view line = read_text_line_view(reader, spill);
    add_graph_line(script.graph, line.substr(0, max_text));
  } while (!text_at_end(reader));
  close_text(reader);
  return true;
}

// The second reading: the lines its labels find.
bool second_reading(checked_script& script) {
  text_reader reader;
  std::string spill;
  if (!open_text(reader, script.path, check_line_limit)) return false;
  std::uint32_t number = 0;
  do {
    const std::string_view line = read_text_line_view(reader, spill);
    match_graph_line(script.graph, ++number, line.substr(0, max_text));
  } while (!text_at_end(reader) && number < script.graph.line_count);
  close_text(reader);
  finish_graph(script.graph);
  return true;
}

// A script that cannot be read is one empty line.
void mark_unreadable(checked_script& script) {
  script.readable = false;
  script.read_error = errno;
  std::string directory = std::move(script.graph.directory);
  script.graph = script_graph{};
  script.graph.directory = std::move(directory);
  script.chains.clear();
  add_graph_line(script.graph, "");
  match_graph_line(script.graph, 1, "");
  finish_graph(script.graph);
}

// Adds a script to the run (once for each path); its index.
std::uint32_t add_script(check_run& run, const std::string& shown, const std::string& path, bool first,
                         const std::string& directory) {
  if (auto it = run.index.find(path); it != run.index.end()) {
    if (first) run.scripts[it->second].first = true;
    return it->second;
  }
  const auto at = static_cast<std::uint32_t>(run.scripts.size());
  run.index[path] = at;
  checked_script& script = run.scripts.emplace_back();
  script.shown = shown;
  script.path = path;
  script.first = first;
  script.graph.directory = directory;
  return at;
}

// Looks for the scripts the chains of the script ask for, as the run does,
// and for the jump on the line after each chain.
void find_chains(check_run& run, std::uint32_t at) {
  checked_script& script = run.scripts[at];
  script.chains.assign(script.graph.chains.size(), {});
  for (std::size_t c = 0; c < script.graph.chains.size(); ++c) {
    script_chain& chain = script.graph.chains[c];
    const std::string path = find_file_case(chain.path);
    chain.found = file_exists(path);
    run.scripts[at].chains[c].jump = last_jump_on(script.graph, script.graph.steps[chain.step].line + 1);
    if (chain.found) {
      const std::uint32_t target = add_script(run, path, path, false, run.scripts[at].graph.directory);
      run.scripts[at].chains[c].target = target;
    }
  }
}

// The labels of the jump in the script they search (a draw: its lines made labels).
std::vector<std::uint32_t> entry_labels_of(const script_graph& from, const script_jump& jump, script_graph& target) {
  std::vector<std::uint32_t> labels;
  if (jump.kind == jump_kind::random) {
    add_entry_draws(target, jump.range);
    return labels;
  }
  for (std::uint32_t label : jump_labels(from, jump)) {
    labels.push_back(add_entry_label(target, label_at(from.labels, label)));
  }
  return labels;
}

// Makes the labels of the jumps right after the chains (and of first lines
// that run as the run switches on) known to the scripts they search, before
// those are read a second time.
void add_chain_entry_labels(check_run& run) {
  for (checked_script& script : run.scripts) {
    if (script.first_jump != none) {
      for (std::uint32_t next : script.onward) {
        script.onward_labels.push_back(
            entry_labels_of(script.graph, script.graph.jumps[script.first_jump], run.scripts[next].graph));
      }
    }
    for (checked_chain& chain : script.chains) {
      if (chain.target == none || chain.jump == none) continue;
      chain.labels = entry_labels_of(script.graph, script.graph.jumps[chain.jump], run.scripts[chain.target].graph);
    }
  }
}

// Hands a switch to the target over: entered at its first line, at its
// first line running as the run switches on, or where the jump lands.
bool hand_to(graph_entries& entries, std::uint8_t start, std::uint8_t relay, std::uint8_t jumping,
             const script_jump* jump, const std::vector<std::uint32_t>& labels) {
  bool grown = add_states(entries.start_states, start);
  grown = add_states(entries.chaining_states, relay) || grown;
  if (jumping == 0 || jump == nullptr) return grown;
  if (jump->kind == jump_kind::random) return add_entry(entries.draws, jump->range, jumping) || grown;
  for (std::uint32_t label : labels) grown = add_entry(entries.labels, label, jumping) || grown;
  return grown;
}

// Hands what a walk of the script passes on to the scripts it chains to;
// true when an entry grew.
bool hand_over(check_run& run, const checked_script& script, const graph_walk& walk, bool mended) {
  bool grown = false;
  auto entries_of = [&](std::uint32_t at) -> graph_entries& {
    return mended ? run.scripts[at].mended_entries : run.scripts[at].entries;
  };
  for (std::size_t c = 0; c < script.chains.size(); ++c) {
    const checked_chain& chain = script.chains[c];
    if (chain.target == none) continue;
    const script_jump* jump = chain.jump == none ? nullptr : &script.graph.jumps[chain.jump];
    grown = hand_to(entries_of(chain.target), walk.chain_states[c], walk.chain_relay_states[c],
                    walk.chain_jump_states[c], jump, chain.labels) ||
            grown;
  }
  const script_jump* first = script.first_jump == none ? nullptr : &script.graph.jumps[script.first_jump];
  for (std::size_t i = 0; i < script.onward.size(); ++i) {
    const std::vector<std::uint32_t> no_labels;
    grown = hand_to(entries_of(script.onward[i]), walk.onward_states, walk.onward_relay_states,
                    walk.onward_jump_states, first, i < script.onward_labels.size() ? script.onward_labels[i] : no_labels) ||
            grown;
  }
  return grown;
}

// Walks every script from the entries the chains hand over, until they no
// longer grow; a script that only unreachable lines chain to is walked as
// the run would start it. With `mended`, the openings of the captures left
// open do nothing.
void walk_scripts(check_run& run, bool mended) {
  bool changed = true;
  while (changed) {
    changed = false;
    for (checked_script& script : run.scripts) {
      graph_entries& entries = mended ? script.mended_entries : script.entries;
      graph_entries& walked = mended ? script.mended_walked_entries : script.walked_entries;
      bool& done = mended ? script.mended_walked : script.walked;
      graph_entries used = entries;
      if (used.start_states == 0 && used.chaining_states == 0 && used.labels.empty() && used.draws.empty()) {
        used.start_states = 1;
      }
      if (done && used == walked) continue;
      graph_walk& walk = mended ? script.mended_walk : script.walk;
      walk = walk_graph(script.graph, used, mended ? script.left_open : std::vector<std::uint32_t>{});
      walked = used;
      done = true;
      changed = hand_over(run, script, walk, mended) || changed;
    }
  }
}

// The captures each script can leave open at the end of the run: those
// open at its own ends, and those its chains hand over open to a script
// that leaves them so.
void find_captures_open_at_end(check_run& run) {
  for (checked_script& script : run.scripts) {
    for (std::uint8_t state = 0; state < capture_states; ++state) {
      if (script.walk.terminal_reached[state]) script.open_at_end |= state;
    }
  }
  bool grown = true;
  while (grown) {
    grown = false;
    for (checked_script& script : run.scripts) {
      auto pass_on = [&](std::uint32_t target, std::uint8_t handed) {
        const std::uint8_t leaves = run.scripts[target].open_at_end;
        std::uint8_t open = 0;
        for (std::uint8_t state = 0; state < capture_states; ++state) {
          if ((handed & (1u << state)) != 0) open |= static_cast<std::uint8_t>(state & leaves);
        }
        script.open_past_chains |= open;
        grown = add_states(script.open_at_end, open) || grown;
      };
      const graph_walk& walk = script.walk;
      for (std::size_t c = 0; c < script.chains.size(); ++c) {
        if (script.chains[c].target == none) continue;
        pass_on(script.chains[c].target, static_cast<std::uint8_t>(walk.chain_states[c] | walk.chain_jump_states[c] |
                                                                   walk.chain_relay_states[c]));
      }
      for (std::uint32_t next : script.onward) {
        pass_on(next, static_cast<std::uint8_t>(walk.onward_states | walk.onward_jump_states | walk.onward_relay_states));
      }
    }
  }
}

// What the jump misses of the script it searches as the run switches to it;
// empty when it finds all.
std::string missing_in(const checked_script& target, const script_jump& jump, const std::vector<std::uint32_t>& labels) {
  const script_graph& graph = target.graph;
  if (jump.kind == jump_kind::random) {
    if (!draw_misses(graph, jump.range)) return "";
    return "\"@RANDOM@\" draws 1 to " + std::to_string(draw_count(jump.range)) + ", but no line of " +
           quoted(target.shown) + " is " + missing_draws(graph, draw_count(jump.range)) + ": such a draw ends the run";
  }
  std::vector<std::string> missing;
  for (std::uint32_t label : labels) {
    if (!label_found(graph, label)) missing.push_back(quoted(label_at(graph.labels, label)));
  }
  if (missing.empty()) return "";
  return "no line of " + quoted(target.shown) + " is " + spoken_list(missing, " or ") +
         ": the jump searches that script, which the run switches to here, and the run ends there";
}

// The diagnostics of the jumps right after chains, which search the chained
// script as the run switches to it; and those jumps that run only so.
void check_chained_jumps(const check_run& run, checked_script& script, std::vector<std::uint32_t>& chaining_only) {
  for (std::size_t c = 0; c < script.chains.size(); ++c) {
    const checked_chain& chain = script.chains[c];
    if (chain.target == none || chain.jump == none) continue;
    const script_jump& jump = script.graph.jumps[chain.jump];
    const std::uint8_t reached = script.walk.reached[jump.step];
    if (reached != 0 && (reached & 0x55) == 0) chaining_only.push_back(jump.step);
    if (script.walk.chain_jump_states[c] == 0) continue;
    const checked_script& target = run.scripts[chain.target];
    const script_step& step = script.graph.steps[jump.step];
    const std::string what = missing_in(target, jump, chain.labels);
    if (what.empty()) continue;
    diagnostic item{0, step.line, step.column, severity::error, what, "missing-label"};
    const script_step& chaining = script.graph.steps[script.graph.chains[c].step];
    item.notes.push_back({0, chaining.line, chaining.column,
                          "the run switches to " + quoted(target.shown) + " as the line after this one runs"});
    script.extra.push_back(std::move(item));
  }
  if (script.first_jump != none && script.walk.onward_jump_states != 0) {
    const script_jump& jump = script.graph.jumps[script.first_jump];
    const std::uint8_t reached = script.walk.reached[jump.step];
    if ((reached & 0x55) == 0) chaining_only.push_back(jump.step);
    for (std::size_t i = 0; i < script.onward.size(); ++i) {
      const checked_script& target = run.scripts[script.onward[i]];
      const std::string what = missing_in(target, jump, i < script.onward_labels.size() ? script.onward_labels[i]
                                                                                        : std::vector<std::uint32_t>{});
      if (what.empty()) continue;
      const script_step& step = script.graph.steps[jump.step];
      script.extra.push_back({0, step.line, step.column, severity::error, what, "missing-label"});
    }
  }
  std::sort(chaining_only.begin(), chaining_only.end());
  chaining_only.erase(std::unique(chaining_only.begin(), chaining_only.end()), chaining_only.end());
}

// The texts of the script's label lines (upper case, blanks trimmed), read
// once more when some jump misses its label: the suggestions come from them.
std::vector<std::string> label_lines(const checked_script& script) {
  std::vector<std::string> lines;
  bool wanted = false;
  for (const script_jump& jump : script.graph.jumps) {
    wanted = wanted || (jump.kind == jump_kind::label && !label_found(script.graph, jump.first_label));
  }
  text_reader reader;
  if (!wanted || !script.readable || !open_text(reader, script.path, check_line_limit)) return lines;
  std::string spill;
  do {
    const std::string_view line = read_text_line_view(reader, spill).substr(0, max_text);
    const std::string_view label = trimmed_blanks(line);
    if (label.substr(0, 2) != "@#") continue;
    std::string text = upper_case(label);
    if (std::find(lines.begin(), lines.end(), text) == lines.end()) lines.push_back(std::move(text));
  } while (!text_at_end(reader));
  close_text(reader);
  return lines;
}

// Hands the diagnostics of one script to the sink in the report's order.
struct script_reporter {
  const check_request& request;
  const checked_script& script;
  std::uint32_t file = 0;
  const diagnostic_sink& sink;
  std::vector<ignored_check> ignored;  // the checks silenced on the line being reported

  void emit(diagnostic item, std::string_view source) const {
    for (const ignored_check& name : ignored) {
      if (name.name == item.check) return;
    }
    assert(find_check(item.check) != nullptr);
    item.file = file;
    for (diagnostic_note& note : item.notes) note.file = file;
    if (request.warnings_as_errors && item.level == severity::warning) item.level = severity::error;
    sink(item, script.shown, source);
  }

  // The checks of one line first where they share a column with the flow's.
  void emit_line(std::vector<diagnostic>& of_line, std::vector<ranked_diagnostic>& of_flow, std::string_view source) {
    std::stable_sort(of_line.begin(), of_line.end(),
                     [](const diagnostic& a, const diagnostic& b) { return a.column < b.column; });
    std::size_t j = 0;
    for (const diagnostic& item : of_line) {
      for (; j < of_flow.size() && of_flow[j].item.column < item.column; ++j) emit(std::move(of_flow[j].item), source);
      emit(item, source);
    }
    for (; j < of_flow.size(); ++j) emit(std::move(of_flow[j].item), source);
  }
};

// Reads the script a last time: the checks of each line as it comes, with
// the flow's diagnostics of the line.
void report_script(const check_request& request, checked_script& script, std::uint32_t file,
                   std::vector<std::uint32_t> chaining_only, std::vector<std::string> labels,
                   const diagnostic_sink& sink) {
  script_reporter reporter{request, script, file, sink, {}};
  if (!script.readable) {
    reporter.emit({0, 1, 1, severity::error, "the script cannot be read: " + std::string(std::strerror(script.read_error)),
                   "missing-script"},
                  "");
  }
  flow_input input;
  input.graph = &script.graph;
  input.walk = &script.walk;
  input.mended_walk = script.left_open.empty() && script.walked_entries == script.mended_walked_entries
                          ? &script.walk
                          : &script.mended_walk;
  input.entries = &script.walked_entries;
  input.open_past_chains = script.open_past_chains;
  input.chaining_only_jumps = std::move(chaining_only);
  input.label_lines = std::move(labels);
  input.extra = std::move(script.extra);
  flow_report flow = check_flow(input);
  text_reader reader;
  bool reading = script.readable && open_text(reader, script.path, check_line_limit);
  std::vector<diagnostic> of_line;
  std::vector<ranked_diagnostic> of_flow;
  std::vector<script_step> steps;
  std::string spill;
  for (std::uint32_t number = 1; number <= script.graph.line_count; ++number) {
    const std::string_view line = reading ? read_text_line_view(reader, spill) : std::string_view();
    const std::string_view text = line.substr(0, max_text);
    of_line.clear();
    of_flow.clear();
    if (reading) check_line({number, text, line.size(), script.first}, steps, of_line);
    flow_diagnostics_at(flow, number, text, of_flow);
    reporter.emit_line(of_line, of_flow, text);
    reporter.ignored = ignored_checks(text);
    if (reading && text_at_end(reader)) {
      close_text(reader);
      reading = false;
    }
  }
  if (reading) close_text(reader);
  of_flow.clear();
  remaining_flow_diagnostics(flow, of_flow);
  reporter.ignored.clear();
  for (ranked_diagnostic& item : of_flow) reporter.emit(std::move(item.item), "");
}

}  // namespace

void stream_check(const check_request& request, check_outcome& outcome, const diagnostic_sink& sink) {
  check_run run;
  for (const std::string& argument : request.scripts) {
    const std::string path = file_exists(argument) ? argument : find_file_case(argument);
    if (const std::string reason = unreadable(path); !reason.empty()) {
      error_line("zyntest: cannot read " + argument + ": " + reason);
      outcome.status = 2;
      continue;
    }
    const std::uint32_t at = add_script(run, argument, path, true, directory_of(argument));
    run.scripts[at].entries.start_states = 1;
    run.scripts[at].mended_entries.start_states = 1;
  }
  // Every script found is read and its chains looked for; new ones join the
  // end. Then the labels other scripts search for are added, and each is
  // read a second time.
  for (std::uint32_t at = 0; at < run.scripts.size(); ++at) {
    if (!first_reading(run.scripts[at])) mark_unreadable(run.scripts[at]);
    find_chains(run, at);
  }
  find_onward_switches(run);
  add_chain_entry_labels(run);
  for (checked_script& script : run.scripts) {
    if (script.readable && !second_reading(script)) mark_unreadable(script);
  }
  walk_scripts(run, false);
  find_captures_open_at_end(run);
  bool any_left_open = false;
  for (checked_script& script : run.scripts) {
    script.left_open = captures_left_open(script.graph, script.walk, script.open_past_chains);
    any_left_open = any_left_open || !script.left_open.empty();
  }
  if (any_left_open) {
    walk_scripts(run, true);
  } else {
    for (checked_script& script : run.scripts) script.mended_walked_entries = script.walked_entries;
  }
  std::vector<std::vector<std::uint32_t>> chaining_only(run.scripts.size());
  std::vector<std::vector<std::string>> labels(run.scripts.size());
  for (std::uint32_t at = 0; at < run.scripts.size(); ++at) {
    check_chained_jumps(run, run.scripts[at], chaining_only[at]);
    labels[at] = label_lines(run.scripts[at]);
  }
  // No text is looked up from here on (the report finds labels by their
  // lines), and only missing labels are named.
  for (checked_script& script : run.scripts) keep_missing_label_texts(script.graph);
  for (const checked_script& script : run.scripts) {
    outcome.shown.push_back(script.shown);
    outcome.paths.push_back(script.path);
  }
  for (std::uint32_t at = 0; at < run.scripts.size(); ++at) {
    report_script(request, run.scripts[at], at, std::move(chaining_only[at]), std::move(labels[at]), sink);
  }
}

check_outcome stream_check(const check_request& request, const diagnostic_sink& sink) {
  check_outcome outcome;
  stream_check(request, outcome, sink);
  return outcome;
}

check_outcome check_scripts(const check_request& request) {
  std::vector<diagnostic> all;
  check_outcome outcome =
      stream_check(request, [&](const diagnostic& item, std::string_view, std::string_view) { all.push_back(item); });
  outcome.diagnostics = std::move(all);
  return outcome;
}

std::string check_list_text() {
  constexpr std::size_t indent = 28;
  constexpr std::size_t width = 79;
  std::string text;
  for (const check_entry& entry : check_registry()) {
    std::string line = "  " + std::string(entry.name) + " (" + std::string(severity_name(entry.level)) + ")";
    line.resize(std::max(line.size() + 1, indent), ' ');
    // The summary's words, on as many lines as the width needs.
    std::string_view rest = entry.summary;
    bool first_word = true;
    while (!rest.empty()) {
      const std::size_t end = std::min(rest.find(' '), rest.size());
      const std::string_view word = rest.substr(0, end);
      if (!first_word && line.size() + 1 + word.size() > width) {
        text += line + "\n";
        line = std::string(indent, ' ');
        first_word = true;
      }
      if (!first_word) line.push_back(' ');
      line.append(word);
      first_word = false;
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    text += line + "\n";
  }
  return text;
}

int run_check(const check_request& request) {
  const bool colour = standard_output_colour(request.colour);
  std::string out;
  int errors = 0;
  int warnings = 0;
  check_outcome outcome;
  stream_check(request, outcome, [&](const diagnostic& item, std::string_view shown, std::string_view source) {
    if (item.level == severity::error) ++errors;
    if (item.level == severity::warning) ++warnings;
    out += diagnostic_line(item, shown, colour) + "\n";
    if (colour) out += caret_lines(source, item.column, colour, item.range_first, item.range_last);
    for (const diagnostic_note& note : item.notes) out += note_line(note, outcome.shown[note.file], colour) + "\n";
    if (out.size() > 65536) {
      write_standard_output(out);
      out.clear();
    }
  });
  write_standard_output(out);
  error_line(count_line(errors, warnings));
  if (outcome.status != 0) return outcome.status;
  return errors > 0 ? 1 : 0;
}
