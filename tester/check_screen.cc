// The checks of the screen along the graph.
#include "tester/check_screen.h"

#include <algorithm>
#include <utility>

#include "interpreter/keyword_table.h"
#include "tester/check_flow.h"

namespace {

// What a step does to the screen in a capture state.
struct screen_effect {
  std::uint32_t writes = 0;       // line ends written for sure
  std::uint32_t before_wait = 0;  // of them, written before its wait (a prompt's blank lines)
  bool waits = false;             // it waits for a key
  bool clears = false;            // it clears the screen (before any wait of its own)
  bool pauses = false;            // it holds the screen a moment without a key ("@DELAY@")
};

screen_effect effect_of(const script_graph& graph, std::uint32_t step_index, bool capturing) {
  const script_step& step = graph.steps[step_index];
  screen_effect effect;
  if (step.keyword == no_keyword) {
    if (!capturing) effect.writes = text_of_step(graph, step_index).writes;
    return effect;
  }
  switch (keyword_tests()[step.keyword].id) {
    case keyword_id::space: effect.writes = capturing ? 0 : 1; break;
    // The healing and the fairy show their lines also while a capture is open.
    case keyword_id::heal: effect.writes = 3; break;
    case keyword_id::fairy: effect.writes = 2; break;
    case keyword_id::more: effect.waits = !capturing; break;
    case keyword_id::delay: effect.pauses = !capturing; break;
    case keyword_id::clear: effect.clears = !capturing; break;
    // The stats screen clears the screen, fills it and waits.
    case keyword_id::stats:
      effect.clears = true;
      effect.waits = true;
      break;
    case keyword_id::yesno: effect.waits = (step.effects & effect_jump) != 0; break;
    case keyword_id::prompt:
      // A prompt without letters is never asked.
      if ((step.effects & effect_jump) != 0) {
        effect.waits = true;
        effect.before_wait = 2;
      }
      break;
    default: break;
  }
  return effect;
}

bool capturing_node(const script_graph& graph, std::uint32_t id) { return node_state(graph, id) != 0; }

// The reached nodes of the walk (steps and fans), ascending.
template <typename Take>
void each_reached_node(const script_graph& graph, const graph_walk& walk, Take take) {
  const std::uint32_t terminals = end_node(graph, 0);
  for (std::uint32_t id = 0; id < terminals; ++id) {
    if (is_step_node(graph, id) && walk.reached[id / nodes_per_step] == 0) {
      id = (id / nodes_per_step + 1) * nodes_per_step - 1;
      continue;
    }
    if (node_reached(walk, id)) take(id);
  }
}

std::string origin_text(std::uint32_t line, bool clears) {
  if (line == 0) return "since the run started";
  return std::string(clears ? "since the screen was cleared at line " : "since the wait for a key at line ") +
         std::to_string(line);
}

std::string crossing_message(std::uint32_t written, std::uint32_t origin_line, bool origin_clears) {
  return std::to_string(written) + " lines are written up to here " + origin_text(origin_line, origin_clears) +
         " on some path, and the screen shows " + std::to_string(screen_text_lines) +
         " above a pause: the first ones scroll away before the player can read them";
}

// screen-length: the most lines written since the last wait, up to one more
// than the screen shows, carried forward to every node; a step where the
// count passes the screen is a crossing.
void find_crossings(const script_graph& graph, const graph_walk& walk, screen_report& report) {
  constexpr std::uint8_t unset = 255;
  constexpr std::uint32_t full = screen_text_lines + 1;
  const std::uint32_t terminals = end_node(graph, 0);
  std::vector<std::uint8_t> count(terminals, unset);
  // The line the fullest count of a step (or fan) started at, with its kind
  // in the top bit: kept by step, not by node, to keep the room small.
  std::vector<std::uint32_t> origin(graph.steps.size() + graph.draws.size(), 0);
  std::vector<std::uint8_t> origin_count(origin.size(), 0);
  auto slot = [&](std::uint32_t id) {
    return is_step_node(graph, id) ? id / nodes_per_step : static_cast<std::uint32_t>(graph.steps.size()) +
                                                  (id - fan_node(graph, 0, 0)) / capture_states;
  };
  std::vector<std::uint32_t> work;
  for (std::uint32_t id : walk.starts) {
    if (id < terminals) {
      count[id] = 0;
      work.push_back(id);
    }
  }
  std::vector<std::pair<std::uint32_t, screen_crossing>> crossings;  // (step, crossing)
  std::vector<std::uint32_t> next;
  // In a loop the run never leaves, the loop is the finding, not its lines.
  const std::vector<bool> never = nodes_that_never_end(graph, walk);
  constexpr std::uint32_t clear_bit = 1u << 31;
  while (!work.empty()) {
    const std::uint32_t id = work.back();
    work.pop_back();
    const std::uint32_t before = count[id];
    std::uint32_t after = before;
    std::uint32_t after_origin = origin[slot(id)];
    if (is_step_node(graph, id)) {
      const std::uint32_t step = node_of(id).step;
      const screen_effect effect = effect_of(graph, step, capturing_node(graph, id));
      const std::uint32_t shown = effect.waits ? effect.before_wait : effect.writes;
      if (!effect.clears && before <= screen_text_lines && before + shown > screen_text_lines && !never[id]) {
        const std::uint32_t from = origin[slot(id)];
        crossings.push_back({step, {step, before, from & ~clear_bit, (from & clear_bit) != 0}});
      }
      if (effect.clears || effect.waits) {
        after = 0;
        after_origin = graph.steps[step].line | (effect.clears && !effect.waits ? clear_bit : 0);
      } else {
        after = std::min(full, before + effect.writes);
      }
    }
    walk_successors(graph, walk, id, next);
    for (std::uint32_t to : next) {
      if (to >= terminals) continue;
      if (count[to] != unset && count[to] >= after) continue;
      count[to] = static_cast<std::uint8_t>(after);
      if (after >= origin_count[slot(to)]) {
        origin_count[slot(to)] = static_cast<std::uint8_t>(after);
        origin[slot(to)] = after_origin;
      }
      work.push_back(to);
    }
  }
  // One crossing a step: the one that passes the screen soonest within it.
  std::sort(crossings.begin(), crossings.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.before > b.second.before;
  });
  for (std::size_t i = 0; i < crossings.size(); ++i) {
    if (i > 0 && crossings[i].first == crossings[i - 1].first) continue;
    const screen_crossing& crossing = crossings[i].second;
    const script_step& step = graph.steps[crossing.step];
    if (step.keyword == no_keyword) {
      report.crossings.push_back(crossing);
      continue;
    }
    const screen_effect effect = effect_of(graph, crossing.step, false);
    const std::uint32_t shown = effect.waits ? effect.before_wait : effect.writes;
    diagnostic item{0, step.line, step.column, severity::warning,
                    crossing_message(crossing.before + shown, crossing.origin_line, crossing.origin_clears),
                    "screen-length"};
    report.found.push_back(std::move(item));
  }
}

// cleared-unread: the nodes from which every path clears the screen before
// any wait for a key (the end of the run and a handover wait too, and a
// path that never gets to either does not clear); text written at a step
// whose every node writing it is such a node is wiped unread.
void find_wiped_text(const script_graph& graph, const graph_walk& walk, screen_report& report) {
  const std::uint32_t terminals = end_node(graph, 0);
  std::vector<std::uint16_t> pending(terminals, 0);  // successors not yet known to clear
  std::vector<bool> clears(terminals, false);
  std::vector<bool> stops(terminals, false);         // a wait, or a clearing itself
  std::vector<std::uint32_t> work;
  std::vector<std::uint32_t> next;
  each_reached_node(graph, walk, [&](std::uint32_t id) {
    if (is_step_node(graph, id)) {
      const screen_effect effect = effect_of(graph, node_of(id).step, capturing_node(graph, id));
      if (effect.clears) {
        clears[id] = true;
        stops[id] = true;
        work.push_back(id);
        return;
      }
      if (effect.waits || effect.pauses) {
        stops[id] = true;
        return;
      }
    }
    distinct_successors(graph, walk, id, next);
    // A node of more successors than the count holds is taken as one that may not clear.
    if (next.size() > UINT16_MAX) {
      stops[id] = true;
      return;
    }
    pending[id] = static_cast<std::uint16_t>(next.size());
  });
  if (work.empty()) return;
  spread_backwards(graph, walk, work, [&](std::uint32_t from) {
    if (stops[from] || clears[from] || pending[from] == 0) return;
    if (--pending[from] == 0) {
      clears[from] = true;
      work.push_back(from);
    }
  });
  // The steps whose text is wiped, by the clearing the first path from them meets.
  std::vector<std::pair<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>>> wiped;  // (clearing step, lines)
  std::vector<bool> seen(terminals, false);  // the nodes the path from the step passed
  std::vector<std::uint32_t> passed;
  for (std::uint32_t s = 0; s < graph.steps.size(); ++s) {
    if (walk.reached[s] == 0) continue;
    const screen_effect effect = effect_of(graph, s, false);
    if (effect.writes == 0 || effect.waits || effect.clears) continue;
    bool writes = false;
    bool all_wiped = true;
    std::uint32_t first_node = 0;
    for (std::uint32_t bit = 0; bit < nodes_per_step; ++bit) {
      const std::uint32_t id = s * nodes_per_step + bit;
      if (!node_reached(walk, id) || capturing_node(graph, id)) continue;
      if (!writes) first_node = id;
      writes = true;
      all_wiped = all_wiped && clears[id];
    }
    if (!writes || !all_wiped) continue;
    std::uint32_t at = first_node;
    for (std::uint32_t id : passed) seen[id] = false;
    passed.clear();
    while (!(is_step_node(graph, at) && effect_of(graph, node_of(at).step, capturing_node(graph, at)).clears)) {
      seen[at] = true;
      passed.push_back(at);
      walk_successors(graph, walk, at, next);
      std::uint32_t chosen = terminals;
      for (std::uint32_t to : next) {
        if (to < terminals && clears[to] && !seen[to]) {
          chosen = to;
          break;
        }
      }
      if (chosen == terminals) break;
      at = chosen;
    }
    if (!is_step_node(graph, at)) continue;
    const step_text text = text_of_step(graph, s);
    const std::uint32_t first = text.first_line != 0 ? text.first_line : graph.steps[s].line;
    const std::uint32_t last = text.last_line != 0 ? text.last_line : graph.steps[s].line;
    wiped.push_back({node_of(at).step, {first, last}});
  }
  std::sort(wiped.begin(), wiped.end());
  for (std::size_t i = 0; i < wiped.size();) {
    const std::uint32_t clearing = wiped[i].first;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> lines;
    for (; i < wiped.size() && wiped[i].first == clearing; ++i) lines.push_back(wiped[i].second);
    const script_step& step = graph.steps[clearing];
    const bool stats = keyword_tests()[step.keyword].id == keyword_id::stats;
    report.found.push_back({0, step.line, step.column, severity::warning,
                            quoted(std::string(keyword_tests()[step.keyword].keyword)) +
                                (stats ? " clears the screen for the stats" : " clears the screen") +
                                " before the player can read what " + line_range_list(lines) +
                                " wrote" +
                                ": no path from there waits for a key first",
                            "cleared-unread"});
  }
}

}  // namespace

screen_report check_screen(const script_graph& graph, const graph_walk& walk) {
  screen_report report;
  report.graph = &graph;
  find_crossings(graph, walk, report);
  find_wiped_text(graph, walk, report);
  std::stable_sort(report.found.begin(), report.found.end(), [](const diagnostic& a, const diagnostic& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  std::sort(report.crossings.begin(), report.crossings.end(),
            [](const screen_crossing& a, const screen_crossing& b) { return a.step < b.step; });
  return report;
}

void screen_diagnostics_at(screen_report& report, std::uint32_t line, std::string_view text,
                           std::vector<diagnostic>& out) {
  while (report.next_found < report.found.size() && report.found[report.next_found].line <= line) {
    out.push_back(report.found[report.next_found++]);
  }
  const script_graph& graph = *report.graph;
  while (report.next_crossing < report.crossings.size()) {
    const screen_crossing& crossing = report.crossings[report.next_crossing];
    const std::uint32_t first = graph.steps[crossing.step].line;
    if (line < first) return;
    if (line == first) report.written = crossing.before;
    if (line > last_run_line(graph, crossing.step)) {
      ++report.next_crossing;  // its lines wrote less than was counted: nothing to report
      continue;
    }
    report.written += text_line_writes(text);
    if (report.written > screen_text_lines) {
      out.push_back({0, line, 1, severity::warning,
                     crossing_message(report.written, crossing.origin_line, crossing.origin_clears), "screen-length"});
      ++report.next_crossing;
    }
    return;
  }
}

void remaining_screen_diagnostics(screen_report& report, std::vector<diagnostic>& out) {
  while (report.next_found < report.found.size()) out.push_back(report.found[report.next_found++]);
}
