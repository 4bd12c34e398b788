// The checks of the control flow.
#include "tester/check_flow.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "console/strings.h"
#include "interpreter/keyword_table.h"
#include "interpreter/line_rules.h"

namespace {

// The ranks: the order in which the checks report at one place.
enum flow_rank : std::uint32_t {
  rank_jump = 1,  // missing-label, with the label-blanks of each jump
  rank_unused_label,
  rank_unreachable,
  rank_never_ends,
  rank_capture,
  rank_chain,
  rank_last_line,
  rank_screen,
  rank_extra,
};

void add(flow_report& report, std::uint32_t rank, std::uint64_t order, diagnostic item) {
  report.found.push_back({std::move(item), rank, order});
}

void add(flow_report& report, std::uint32_t rank, std::uint64_t order, std::uint32_t line, std::uint32_t column,
         severity level, std::string message, const char* check) {
  add(report, rank, order, {0, line, column, level, std::move(message), check});
}

// The next order within a rank reported in one go.
std::uint64_t next_order(const flow_report& report) { return report.found.size(); }

std::string keyword_of_step(const script_step& step) {
  // The sentinel is no index into the keyword table, so it must be caught first.
  return step.keyword == no_keyword ? std::string() : std::string(keyword_tests()[step.keyword].keyword);
}

bool reached_plainly(const graph_walk& walk, std::uint32_t step) { return (walk.reached[step] & 0x55) != 0; }

// The column (from 1) where the operand of the step's keyword starts.
std::uint32_t operand_column(const script_step& step) {
  if (step.keyword == no_keyword) return step.column;
  return static_cast<std::uint32_t>(step.column + keyword_tests()[step.keyword].operand_position - 1);
}

// Label lines near the label (blanks trimmed), nearest first; none when a
// line differs from it only in blanks (label-blanks tells of that one).
std::vector<std::string> near_labels(std::string_view label, const std::vector<std::string>& lines) {
  const std::string_view key = trimmed_blanks(label);
  constexpr std::string_view mark = "@#";
  std::vector<std::string_view> names;
  for (const std::string& line : lines) {
    if (line == key) return {};
    if (line.substr(0, mark.size()) == mark && key.substr(0, mark.size()) == mark) {
      names.push_back(std::string_view(line).substr(mark.size()));
    }
  }
  if (key.substr(0, mark.size()) != mark) return {};
  std::vector<std::string> near = near_words(key.substr(mark.size()), names);
  for (std::string& name : near) name = std::string(mark) + name;
  return near;
}

// The diagnostic of a "@GOTO@" whose label no line is: the caret at a blank
// that keeps the label from being found, the label marked.
diagnostic missing_goto_label(const script_step& step, std::string_view label, const std::vector<std::string>& lines) {
  diagnostic item{0, step.line, operand_column(step), severity::error, "", "missing-label"};
  if (label.empty()) {
    item.message = "\"@GOTO@\" without a label looks for an empty line, and there is none";
    return item;
  }
  item.range_first = item.column;
  item.range_last = static_cast<std::uint32_t>(item.column + label.size() - 1);
  std::string blanks;
  if (label.back() == ' ') {
    const std::size_t last = label.find_last_not_of(' ');
    item.column += static_cast<std::uint32_t>(last == std::string_view::npos ? 0 : last + 1);
    blanks = " (it ends in a blank)";
  } else if (label.front() == ' ') {
    blanks = " (it starts with a blank)";
  }
  item.message = "no line is " + quoted(label) + blanks +
                 ": the jump searches the script four times over and the run ends there" +
                 did_you_mean(near_labels(label, lines));
  return item;
}

void check_jump(const flow_input& input, std::uint32_t index, std::map<std::uint16_t, std::string>& draw_texts,
                flow_report& report) {
  const script_graph& graph = *input.graph;
  const script_jump& jump = graph.jumps[index];
  const script_step& step = graph.steps[jump.step];
  if (std::binary_search(input.chaining_only_jumps.begin(), input.chaining_only_jumps.end(), jump.step)) return;
  const std::uint64_t order = static_cast<std::uint64_t>(index) << 32;
  switch (jump.kind) {
    case jump_kind::label:
      if (!label_found(graph, jump.first_label)) {
        const std::string_view label = label_at(graph.labels, jump.first_label);
        add(report, rank_jump, order, missing_goto_label(step, label, input.label_lines));
      }
      return;
    case jump_kind::yes_no:
    case jump_kind::choices: {
      std::vector<std::string> names;
      for (std::uint32_t label : jump_labels(graph, jump)) {
        if (!label_found(graph, label)) names.push_back(quoted(label_at(graph.labels, label)));
      }
      if (names.empty()) return;
      add(report, rank_jump, order, step.line, step.column, severity::error,
          "no line is " + spoken_list(names, " or ") + ": that answer ends the run", "missing-label");
      return;
    }
    case jump_kind::random: {
      if (!draw_misses(graph, jump.range)) return;
      auto [at, added] = draw_texts.try_emplace(jump.range);
      if (added) at->second = missing_draws(graph, draw_count(jump.range));
      add(report, rank_jump, order, step.line, step.column, severity::error,
          "\"@RANDOM@\" draws 1 to " + std::to_string(draw_count(jump.range)) + ", but no line is " + at->second +
              ": such a draw ends the run",
          "missing-label");
      return;
    }
  }
}

// Orders label ids by their trimmed texts, and finds a text among them.
struct by_trimmed_text {
  const label_table& labels;
  bool operator()(std::uint32_t label, std::string_view text) const { return trimmed_blanks(label_at(labels, label)) < text; }
  bool operator()(std::string_view text, std::uint32_t label) const { return text < trimmed_blanks(label_at(labels, label)); }
  bool operator()(std::uint32_t a, std::uint32_t b) const {
    return trimmed_blanks(label_at(labels, a)) < trimmed_blanks(label_at(labels, b));
  }
};

// The labels that jumps (but draws, and jumps that search another script)
// name and no line is, sorted by their trimmed texts.
std::vector<std::uint32_t> missing_labels(const flow_input& input) {
  const script_graph& graph = *input.graph;
  std::vector<bool> named(label_count(graph.labels), false);
  for (const script_jump& jump : graph.jumps) {
    if (jump.kind == jump_kind::random) continue;
    if (std::binary_search(input.chaining_only_jumps.begin(), input.chaining_only_jumps.end(), jump.step)) continue;
    for (std::uint32_t label : jump_labels(graph, jump)) named[label] = named[label] || !label_found(graph, label);
  }
  std::vector<std::uint32_t> missing;
  for (std::uint32_t label = 0; label < named.size(); ++label) {
    if (named[label]) missing.push_back(label);
  }
  std::stable_sort(missing.begin(), missing.end(), by_trimmed_text{graph.labels});
  return missing;
}

std::string near_line_message(std::string_view label, std::uint32_t jump_line) {
  return "this line differs from " + quoted(label) + " (the jump at line " + std::to_string(jump_line) +
         ") only in leading or trailing blanks, so the jump does not find it";
}

// The label-blanks reports of a line whose trimmed text is that of the
// missing labels given, or of a draw that finds no line: one for each jump
// that names one of them, in the order of the jumps and of their labels.
void add_near_lines(const flow_report& report, std::uint32_t line, const std::vector<std::uint32_t>& labels,
                    std::uint16_t draw, std::vector<ranked_diagnostic>& out) {
  const script_graph& graph = *report.graph;
  for (std::uint32_t j = 0; j < graph.jumps.size(); ++j) {
    const script_jump& jump = graph.jumps[j];
    const std::uint64_t order = (static_cast<std::uint64_t>(j) << 32) + 1;
    const std::uint32_t jump_line = graph.steps[jump.step].line;
    if (jump.kind == jump_kind::random) {
      if (draw != 0 && draw <= draw_count(jump.range)) {
        out.push_back({{0, line, 1, severity::warning, near_line_message(random_target(draw), jump_line), "label-blanks"},
                       rank_jump, order + draw - 1});
      }
      continue;
    }
    const std::vector<std::uint32_t> named = jump_labels(graph, jump);
    for (std::uint32_t i = 0; i < named.size(); ++i) {
      if (std::find(labels.begin(), labels.end(), named[i]) == labels.end()) continue;
      out.push_back({{0, line, 1, severity::warning, near_line_message(label_at(graph.labels, named[i]), jump_line),
                      "label-blanks"},
                     rank_jump, order + i});
    }
  }
}

// The line groups whose last line the search of a reached jump finds, or a
// search of another script's jump that enters this one: the walk reaches
// that line too. (A line a search finds ends its group: the jump lands on
// the next one.)
std::vector<bool> lines_found(const flow_input& input, const graph_entries& entries) {
  const script_graph& graph = *input.graph;
  const graph_walk& walk = *input.walk;
  std::vector<bool> found(graph.steps.size(), false);
  std::uint32_t entry_draws = 0;
  for (const auto& [range, states] : entries.draws) entry_draws = std::max(entry_draws, draw_count(range));
  std::vector<std::uint32_t> entry_labels;
  for (const auto& [label, states] : entries.labels) entry_labels.push_back(label);
  each_found_line(
      graph, [&](const script_jump& jump) { return reached_plainly(walk, jump.step); }, entry_draws, entry_labels,
      [&](std::uint32_t line) { found[group_of_line(graph, line)] = true; });
  return found;
}

// Finds the next ranges of lines never reached that hold more than comments
// (report.unreached; empty when none is left), a line group at a time. A
// step stands for all its lines; only the last line of a group can be
// reached by a search alone; a jump's step runs only the jump's line.
void next_unreached(flow_report& report) {
  const script_graph& graph = *report.graph;
  const std::deque<script_step>& steps = graph.steps;
  auto close = [&](std::uint32_t end) {
    // A run of comments alone is dropped. The reset below happens either way, so the next run
    // starts afresh.
    if (report.run_start != 0 && !report.run_comments) report.unreached.emplace_back(report.run_start, end);
    report.run_start = 0;
    report.run_comments = true;
  };
  auto open = [&](std::uint32_t line, bool comments) {
    if (report.run_start == 0) report.run_start = line;
    // One line that is no comment makes the whole run worth reporting, and later comments do not
    // change that.
    report.run_comments = report.run_comments && comments;
  };
  while (report.unreached.empty() && report.next_group < steps.size()) {
    const std::uint32_t group = report.next_group;
    // Steps on the same line form one group, and the walk's answer for the first of them stands
    // for the line.
    std::uint32_t next = group + 1;
    while (next < steps.size() && steps[next].line == steps[group].line) ++next;
    report.next_group = next;
    const std::uint32_t first = steps[group].line;
    // A group extends to the line before the next one, and the final group to the end of the
    // script.
    const std::uint32_t last = next < steps.size() ? steps[next].line - 1 : graph.line_count;
    const bool reached = report.walk->reached[group] != 0;
    const bool found = report.found_last[group];
    const bool jump = (steps[group].effects & effect_jump) != 0;
    std::uint32_t line = first;  // the first line of the group not yet looked at
    if (jump) {
      // The jump's own line, then the lines after it, which are never run.
      if (reached || (found && last == first)) {
        // The jump's own line was reached, so a run from earlier lines stops just before it.
        close(first - 1);
      } else {
        open(first, false);
      }
      line = first + 1;
      // The jump was the group's only line, so there is nothing more to open or close.
      if (line > last) continue;
    } else if (reached) {
      close(first - 1);
      continue;
    }
    // Takes the lines before the last together, because the last one needs its own answer: a
    // search may find it although the lines above are skipped.
    if (last > line) open(line, (steps[group].lines & lines_comments_before_last) != 0);
    if (found) {
      // Only the found line counts as reached. A run that started in an earlier group also ends
      // here; with no run open, close merely resets.
      close(last - 1);
    } else {
      open(last, (steps[group].lines & lines_last_comment) != 0);
    }
  }
  // No later group can end a run that lasts to the end of the script. If a range is still waiting,
  // this is left to the call that add_unreached makes after removing it.
  if (report.unreached.empty() && report.next_group >= steps.size() && report.run_start != 0) {
    close(graph.line_count);
  }
}

std::string capture_name(std::uint8_t states) {
  if (states == capture_mail) return "the mail capture";
  if (states == capture_news) return "the news capture";
  return "a mail or news capture";
}

// The one reached step that opens the capture; UINT32_MAX when there are more or none.
std::uint32_t only_opening(const script_graph& graph, const graph_walk& walk, std::uint8_t capture) {
  const std::uint16_t opens = capture == capture_mail ? effect_open_mail : capture == capture_news ? effect_open_news : 0;
  std::uint32_t found = UINT32_MAX;
  for (std::uint32_t s = 0; s < graph.steps.size(); ++s) {
    if ((graph.steps[s].effects & opens) == 0 || walk.reached[s] == 0) continue;
    if (found != UINT32_MAX) return UINT32_MAX;
    found = s;
  }
  return found;
}

// Finds the loops the run can never leave; the ending commands it notes as
// silenced by a capture go into `noted` (their own finding is the loop's).
void check_never_ends(const flow_input& input, flow_report& report, std::vector<bool>& noted) {
  const script_graph& graph = *input.graph;
  const graph_walk& walk = *input.walk;
  const std::vector<bool> never = nodes_that_never_end(graph, walk);
  if (std::find(never.begin(), never.end(), true) == never.end()) return;
  for (const endless_loop& loop : endless_loops(graph, walk, never)) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> lines;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> jumps;  // (step, the loop's lines it finds: the first of them)
    std::uint8_t states = 0;
    for (std::uint32_t id : loop.nodes) states |= node_state(graph, id);
    bool leaves_otherwise = false;  // a step of the loop can end when reached in another capture state
    std::uint32_t widest = 0;       // draws in range of the loop's draws
    for (std::uint32_t s : loop.steps) {
      const script_step& step = graph.steps[s];
      lines.emplace_back(step.line, last_run_line(graph, s));
      for (std::uint32_t bit = 0; bit < nodes_per_step; ++bit) {
        const std::uint32_t id = s * nodes_per_step + bit;
        if (node_reached(walk, id) && !never[id]) leaves_otherwise = true;
      }
      if ((step.effects & effect_jump) == 0) continue;
      const script_jump& jump = jump_of(graph, s);
      std::uint32_t lowest = UINT32_MAX;
      auto take = [&](std::uint32_t label) {
        const std::uint32_t target = label_target(graph, label, step.line);
        if (target != 0 && target < graph.line_count &&
            std::binary_search(loop.steps.begin(), loop.steps.end(), first_step_of_line(graph, target + 1))) {
          lines.emplace_back(target, target);
          lowest = std::min(lowest, target);
        }
      };
      if (jump.kind == jump_kind::random) {
        const std::uint32_t in_range = draws_in_range(graph, jump.range);
        for (std::uint32_t i = widest; i < in_range; ++i) take(graph.draw_labels[i]);
        widest = std::max(widest, in_range);
      } else {
        for (std::uint32_t label : jump_labels(graph, jump)) take(label);
      }
      jumps.emplace_back(s, lowest);
    }
    const std::uint32_t first = std::min_element(lines.begin(), lines.end())->first;
    // The jump that closes the loop: the last one back to its first line, or else its last jump.
    std::uint32_t closing = UINT32_MAX;
    for (const auto& [s, lowest] : jumps) {
      if (lowest == first || lowest + 1 == first) closing = s;
    }
    if (closing == UINT32_MAX && !jumps.empty()) closing = jumps.back().first;
    const script_step& at = graph.steps[closing == UINT32_MAX ? loop.steps.front() : closing];
    const std::string round = line_range_list(lines);
    diagnostic item{0, at.line, at.column, severity::error, "", "never-ends"};
    if (leaves_otherwise) {
      item.level = severity::warning;
      std::string opened;
      const std::uint32_t opening = only_opening(graph, walk, states);
      if (opening != UINT32_MAX) opened = " (opened at line " + std::to_string(graph.steps[opening].line) + ")";
      item.message = "while " + capture_name(states) + opened +
                     " is open, the run can never leave this loop: it goes round " + round +
                     " for ever, since the ending commands do nothing then";
    } else {
      const std::string what = closing == UINT32_MAX ? "the run can never leave this loop"
                                                     : "this jump closes a loop the run can never leave";
      item.message = what + ": it goes round " + round + " for ever";
    }
    item.notes.push_back({0, first, 1, "the loop starts here"});
    for (std::uint32_t s : loop.steps) {
      const script_step& step = graph.steps[s];
      if ((step.effects & effect_suppressed) == 0 || (step.effects & (effect_ends | effect_may_end)) == 0) continue;
      noted[s] = true;
      item.notes.push_back({0, step.line, step.column,
                            quoted(keyword_of_step(step)) + " does nothing while " + capture_name(states) + " is open"});
    }
    add(report, rank_never_ends, next_order(report), std::move(item));
  }
}

// The capture states (bits of the states) a step is reached in.
std::uint8_t reached_states(const graph_walk& walk, std::uint32_t step) {
  const std::uint8_t reached = walk.reached[step];
  std::uint8_t states = 0;
  for (std::uint8_t state = 0; state < capture_states; ++state) {
    if ((reached & (3u << (state * 2))) != 0) states |= static_cast<std::uint8_t>(1u << state);
  }
  return states;
}

// True when the step is reached in a state that holds the capture.
bool reached_with(const graph_walk& walk, std::uint32_t step, std::uint8_t capture) {
  const std::uint8_t states = reached_states(walk, step);
  for (std::uint8_t state = 0; state < capture_states; ++state) {
    if ((states & (1u << state)) != 0 && (state & capture) != 0) return true;
  }
  return false;
}

// `noted`: the silenced commands already noted under another finding.
void check_captures(const flow_input& input, flow_report& report, std::vector<bool>& noted) {
  const script_graph& graph = *input.graph;
  const graph_walk& walk = *input.walk;
  const graph_walk& mended = *input.mended_walk;
  for (const open_capture& open : unclosed_captures(graph, walk, input.open_past_chains)) {
    const script_step& step = graph.steps[open.step];
    const bool mail = open.capture == capture_mail;
    std::string where;
    if (open.reaches_end) where = "the end of the run";
    if (open.reopened_at != UINT32_MAX) {
      if (!where.empty()) where += " or ";
      where += "another " + std::string(mail ? "\"@MAIL@\"" : "\"@NEWS@\"") + " (line " +
               std::to_string(graph.steps[open.reopened_at].line) + ")";
    }
    diagnostic item{0, step.line, step.column, severity::warning,
                    std::string(mail ? "the mail" : "the news") + " opened here can reach " + where + " without " +
                        (mail ? "\"@MAILEND@\"" : "\"@NEWSEND@\" or \"@NEWSLINE@\""),
                    "capture"};
    if (open.reaches_end) {
      // The commands it silences, which the rest of the checks take as acting.
      for (std::uint32_t s = 0; s < graph.steps.size(); ++s) {
        const script_step& silenced = graph.steps[s];
        if ((silenced.effects & effect_suppressed) == 0 || noted[s] || !reached_with(walk, s, open.capture)) continue;
        if ((reached_states(mended, s) & 0b1110) != 0) continue;  // another capture silences it too
        noted[s] = true;
        item.notes.push_back({0, silenced.line, silenced.column,
                              quoted(keyword_of_step(silenced)) + " does nothing while " +
                                  std::string(mail ? "this mail" : "this news") + " is open"});
      }
    }
    add(report, rank_capture, next_order(report), std::move(item));
  }
  for (std::uint32_t s = 0; s < graph.steps.size(); ++s) {
    const script_step& step = graph.steps[s];
    if (walk.reached[s] != 0) {
      for (const auto& [closes, capture, name] :
           {std::tuple{effect_close_mail, capture_mail, "mail"}, std::tuple{effect_close_news, capture_news, "news"}}) {
        if ((step.effects & closes) == 0 || reached_with(walk, s, capture)) continue;
        add(report, rank_capture, next_order(report), step.line, step.column, severity::warning,
            quoted(keyword_of_step(step)) + " without an open " + name + " capture does nothing", "capture");
      }
    }
    if (mended.reached[s] == 0 || (step.effects & effect_suppressed) == 0 || noted[s]) continue;
    const std::uint8_t states = reached_states(mended, s);
    if ((states & 0b1110) == 0) continue;
    add(report, rank_capture, next_order(report), step.line, step.column, severity::warning,
        quoted(keyword_of_step(step)) + " does nothing while a mail or news capture is open (" +
            ((states & 1) == 0 ? "on every path here" : "on some paths here") + ")",
        "capture");
  }
}

void check_chains(const flow_input& input, flow_report& report) {
  const script_graph& graph = *input.graph;
  const graph_walk& walk = *input.walk;
  const graph_walk& mended = *input.mended_walk;
  for (std::size_t c = 0; c < graph.chains.size(); ++c) {
    const script_chain& chain = graph.chains[c];
    const script_step& step = graph.steps[chain.step];
    if (!chain.found) {
      diagnostic item{0, step.line, operand_column(step), severity::error,
                      "the run would not find the script " + quoted(chain.path) + ": the chain is dropped",
                      "missing-script"};
      const std::size_t name = chain.path.size() - std::min(chain.path.size(), graph.directory.size());
      if (name > 0) {
        item.range_first = item.column;
        item.range_last = static_cast<std::uint32_t>(item.column + name - 1);
      }
      add(report, rank_chain, next_order(report), std::move(item));
      continue;
    }
    // Reached, yet nothing is handed over: the run ends before it switches.
    // A chain that runs as the scripts switch is carried out at the switch after.
    auto hands_over = [&](const graph_walk& w) {
      return w.chain_states[c] != 0 || w.chain_jump_states[c] != 0 || w.chain_relay_states[c] != 0 ||
             (w.reached[chain.step] & 0xAA) != 0;
    };
    if (mended.reached[chain.step] == 0 || hands_over(mended)) continue;
    diagnostic item{0, step.line, step.column, severity::error,
                    step.line == graph.line_count
                        ? "a chain on the last line: the run ends before it switches, so " + quoted(chain.path) +
                              " never runs"
                        : "line " + std::to_string(step.line + 1) + " ends the run before the switch, so " +
                              quoted(chain.path) + " never runs",
                    "chain-never-runs"};
    if (hands_over(walk)) {
      for (std::uint32_t opening : mended.mended) {
        const bool mail = (graph.steps[opening].effects & effect_open_mail) != 0;
        item.notes.push_back({0, graph.steps[opening].line, graph.steps[opening].column,
                              std::string("while the ") + (mail ? "mail" : "news") +
                                  " opened here stays open, the ending commands do nothing and the switch is made; "
                                  "once it is closed, the chain never runs"});
      }
    }
    add(report, rank_chain, next_order(report), std::move(item));
  }
}

// A condition on the last line, unless the line runs only as the scripts
// switch (the end of the file is then the chained script's).
void check_last_line(const script_graph& graph, const graph_walk& walk, flow_report& report) {
  if (!graph.last_line_condition) return;
  const std::uint32_t step = first_step_of_line(graph, graph.line_count);
  if (step < walk.reached.size() && walk.reached[step] != 0 && !reached_plainly(walk, step)) return;
  add(report, rank_last_line, next_order(report), graph.line_count, 1, severity::warning,
      "a condition on the last line: the run ends before its rest can run", "last-line");
}

// The one order for all flow reports: place first, then rank, then the order within the rank. The
// sort in check_flow and the later merges must agree on it.
bool before(const ranked_diagnostic& a, const ranked_diagnostic& b) {
  return std::tie(a.item.line, a.item.column, a.rank, a.order) < std::tie(b.item.line, b.item.column, b.rank, b.order);
}

// The "@#" line is a label no jump of the script finds: a line a jump finds
// ends its group, which is marked.
bool unused_label(const flow_report& report, std::uint32_t line) {
  const script_graph& graph = *report.graph;
  const std::uint32_t next = first_step_of_line(graph, line + 1);
  // Only the last line of a group can be marked as found. A label inside a group is therefore
  // unused at once, without a look at the flags.
  const bool ends_group = next == graph.steps.size() ? line == graph.line_count : graph.steps[next].line == line + 1;
  return !ends_group || (graph.steps[group_of_line(graph, line)].lines & lines_last_found) == 0;
}

void add_unreached(flow_report& report, std::vector<ranked_diagnostic>& out) {
  // Copies the pair, so it stays valid after pop_front. The list must not be empty on entry.
  const auto [first, last] = report.unreached.front();
  report.unreached.pop_front();
  out.push_back({{0, first, 1, severity::warning,
                  first == last ? "line " + std::to_string(first) + " is never reached"
                                : "lines " + std::to_string(first) + " to " + std::to_string(last) + " are never reached",
                  "unreachable"},
                 rank_unreachable, 0});
  // Refills the list when it has run empty, so the callers' loops see the next range or the end.
  next_unreached(report);
}

// A draw shown as its label.
std::string draw_text(std::uint32_t r) { return random_target(static_cast<std::uint16_t>(r)); }

}  // namespace

std::string missing_draws(const script_graph& graph, std::uint32_t count) {
  // Runs of missing draws: between the draw lines that exist, and split where
  // the draws turn negative (above 32767).
  constexpr std::size_t shown_pieces = 4;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pieces;
  std::uint64_t missing = 0;
  std::uint32_t next = 1;  // the first draw not yet looked at
  std::size_t at = 0;      // the first draw line not below it
  auto add_run = [&](std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t from = first; from <= last;) {
      const std::uint32_t to = from <= 32767 ? std::min<std::uint32_t>(last, 32767) : last;
      missing += to - from + 1;
      if (pieces.size() <= shown_pieces) pieces.emplace_back(from, to);
      from = to + 1;
    }
  };
  while (next <= count) {
    // The draw lines from `at` on that follow one another without a gap, found by halving.
    std::size_t low = at;
    std::size_t high = graph.draws.size();
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (graph.draws[middle] == next + (middle - at)) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    next += static_cast<std::uint32_t>(low - at);
    at = low;
    if (next > count) break;
    const std::uint32_t gap_end = at < graph.draws.size() ? std::min<std::uint32_t>(graph.draws[at] - 1, count) : count;
    add_run(next, gap_end);
    next = gap_end + 1;
    if (pieces.size() > shown_pieces && at < graph.draws.size()) {
      // Only the count of the rest is wanted: every draw line from here to the count is one that is not missing.
      const auto present = static_cast<std::uint64_t>(
          std::upper_bound(graph.draws.begin() + static_cast<std::ptrdiff_t>(at), graph.draws.end(), count) -
          (graph.draws.begin() + static_cast<std::ptrdiff_t>(at)));
      missing += (count - next + 1) - present;
      next = count + 1;
    }
  }
  std::string text;
  const std::size_t shown = std::min(pieces.size(), shown_pieces);
  std::uint64_t listed = 0;
  for (std::size_t i = 0; i < shown; ++i) {
    const auto [first, last] = pieces[i];
    listed += last - first + 1;
    if (i > 0) text += i + 1 == shown && pieces.size() <= shown_pieces ? " or " : ", ";
    text += first == last ? draw_text(first) : draw_text(first) + " to " + draw_text(last);
  }
  if (missing > listed) text += " and " + std::to_string(missing - listed) + " more";
  return text;
}

std::vector<std::uint32_t> captures_left_open(const script_graph& graph, const graph_walk& walk,
                                              std::uint8_t open_past_chains) {
  std::vector<std::uint32_t> steps;
  for (const open_capture& open : unclosed_captures(graph, walk, open_past_chains)) {
    if (open.reaches_end) steps.push_back(open.step);
  }
  std::sort(steps.begin(), steps.end());
  steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
  return steps;
}

flow_report check_flow(const flow_input& input) {
  const script_graph& graph = *input.graph;
  flow_report report;
  report.graph = &graph;
  report.walk = input.walk;
  std::map<std::uint16_t, std::string> draw_texts;
  for (std::uint32_t j = 0; j < graph.jumps.size(); ++j) check_jump(input, j, draw_texts, report);
  std::vector<bool> noted(graph.steps.size(), false);
  check_never_ends(input, report, noted);
  check_captures(input, report, noted);
  check_chains(input, report);
  check_last_line(graph, *input.walk, report);
  for (const diagnostic& item : input.extra) add(report, rank_extra, next_order(report), item);
  std::sort(report.found.begin(), report.found.end(), before);
  report.missing = missing_labels(input);
  report.found_last = lines_found(input, input.entries != nullptr ? *input.entries : graph_entries{});
  report.screen = check_screen(graph, *input.mended_walk);
  next_unreached(report);
  return report;
}

void flow_diagnostics_at(flow_report& report, std::uint32_t line, std::string_view text,
                         std::vector<ranked_diagnostic>& out) {
  const std::size_t first = out.size();
  while (report.next_found < report.found.size() && report.found[report.next_found].item.line <= line) {
    out.push_back(report.found[report.next_found++]);
  }
  const std::string_view key = trimmed_blanks(text);
  const std::uint16_t draw = key.size() != text.size() ? draw_of_line(key) : 0;
  const bool draw_missing =
      draw != 0 && !std::binary_search(report.graph->draws.begin(), report.graph->draws.end(), draw);
  if (!report.missing.empty() || draw_missing) {
    report.upper = upper_case(text);
    const auto [from, to] = std::equal_range(report.missing.begin(), report.missing.end(), trimmed_blanks(report.upper),
                                             by_trimmed_text{report.graph->labels});
    if (from != to || draw_missing) {
      add_near_lines(report, line, std::vector<std::uint32_t>(from, to), draw_missing ? draw : 0, out);
    }
  }
  if (text.substr(0, 2) == "@#" && unused_label(report, line)) {
    out.push_back({{0, line, 1, severity::note, "no jump of the script finds this label", "unused-label"},
                   rank_unused_label, 0});
  }
  while (!report.unreached.empty() && report.unreached.front().first <= line) add_unreached(report, out);
  std::vector<diagnostic> screen;
  screen_diagnostics_at(report.screen, line, text, screen);
  for (diagnostic& item : screen) out.push_back({std::move(item), rank_screen, 0});
  std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                   [](const ranked_diagnostic& a, const ranked_diagnostic& b) { return before(a, b); });
}

void remaining_flow_diagnostics(flow_report& report, std::vector<ranked_diagnostic>& out) {
  const std::size_t first = out.size();
  while (report.next_found < report.found.size()) out.push_back(report.found[report.next_found++]);
  while (!report.unreached.empty()) add_unreached(report, out);
  std::vector<diagnostic> screen;
  remaining_screen_diagnostics(report.screen, screen);
  for (diagnostic& item : screen) out.push_back({std::move(item), rank_screen, 0});
  std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                   [](const ranked_diagnostic& a, const ranked_diagnostic& b) { return before(a, b); });
}

std::string line_range_list(std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges) {
  std::sort(ranges.begin(), ranges.end());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  for (const auto& range : ranges) {
    // The + 1 also joins ranges that merely touch: 1 to 4 and 5 to 6 become 1 to 6.
    if (!runs.empty() && range.first <= runs.back().second + 1) {
      // The maximum matters when a range lies inside the run: 3 to 3 must not shorten 1 to 4.
      runs.back().second = std::max(runs.back().second, range.second);
    } else {
      runs.push_back(range);
    }
  }
  std::string text = runs.size() == 1 && runs[0].first == runs[0].second ? "line " : "lines ";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) text += i + 1 == runs.size() ? " and " : ", ";
    text += std::to_string(runs[i].first);
    if (runs[i].second != runs[i].first) text += " to " + std::to_string(runs[i].second);
  }
  return text;
}
