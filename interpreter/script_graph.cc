// The control flow of one script, built from the keyword table and the line
// rules that the run itself uses.
#include "interpreter/script_graph.h"

#include <algorithm>

#include "console/strings.h"
#include "interpreter/line_rules.h"

namespace {

constexpr int bits_per_step = 8;  // capture state (4) x chaining (2)

std::uint32_t intern_label(script_graph& graph, const std::string& label) {
  auto [it, added] = graph.label_ids.try_emplace(label, static_cast<std::uint32_t>(graph.labels.size()));
  if (added) {
    graph.labels.push_back(label);
    graph.label_lines.emplace_back();
  }
  return it->second;
}

// The label id of the line a draw of r jumps to.
std::uint32_t random_label(script_graph& graph, std::uint32_t r) {
  while (graph.random_labels.size() < r) {
    const auto next = static_cast<std::uint16_t>(graph.random_labels.size() + 1);
    graph.random_labels.push_back(intern_label(graph, random_target(next)));
  }
  return graph.random_labels[r - 1];
}

void add_jump(script_graph& graph, script_step& step, jump_kind kind, const std::vector<std::string>& labels,
              std::uint32_t range) {
  script_jump jump;
  jump.kind = kind;
  jump.step = static_cast<std::uint32_t>(graph.steps.size());
  jump.range = range;
  jump.first_label = static_cast<std::uint32_t>(graph.label_refs.size());
  jump.label_count = static_cast<std::uint32_t>(labels.size());
  for (const std::string& label : labels) graph.label_refs.push_back(intern_label(graph, label));
  if (kind == jump_kind::random) {
    for (std::uint32_t r = 1; r <= std::max<std::uint32_t>(range, 1); ++r) random_label(graph, r);
  }
  step.jump = static_cast<std::uint32_t>(graph.jumps.size());
  step.effects |= effect_jump;
  graph.jumps.push_back(jump);
}

// The letters a prompt can return: the default (the first letter) and every
// other letter but the blank, which answers with the default.
std::vector<std::string> choice_labels(std::string_view keys) {
  std::vector<std::string> labels;
  std::string seen;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const char key = keys[i];
    if ((i > 0 && key == ' ') || seen.find(key) != std::string::npos) continue;
    seen += key;
    labels.push_back(answer_target(key));
  }
  return labels;
}

// Fills in what the keyword does in the step.
void add_effects(script_graph& graph, script_step& step, const keyword_test& test, std::string_view working) {
  const std::size_t position = test.operand_position;
  switch (test.flow) {
    case flow_kind::ends: step.effects |= effect_ends; break;
    case flow_kind::may_end: step.effects |= effect_may_end; break;
    case flow_kind::condition: {
      step.effects |= effect_condition;
      const bool sense = test.id == keyword_id::if_;
      // An empty condition word is false whatever the player is.
      if (condition_word(operand_at(working, position)).empty()) {
        step.effects |= sense ? effect_may_fail : effect_may_hold;
      } else {
        step.effects |= effect_may_hold | effect_may_fail;
      }
      break;
    }
    case flow_kind::jump:
      if (test.id == keyword_id::goto_) {
        add_jump(graph, step, jump_kind::label, {cut_text(operand_at(working, position))}, 0);
      } else if (test.id == keyword_id::yesno) {
        add_jump(graph, step, jump_kind::yes_no, {answer_target('Y'), answer_target('N')}, 0);
      } else if (test.id == keyword_id::random) {
        add_jump(graph, step, jump_kind::random, {}, numeric_operand(working, position));
      } else if (!operand_at(working, position).empty()) {
        // A prompt without letters can never be answered: no prompt, no jump.
        add_jump(graph, step, jump_kind::choices, choice_labels(operand_at(working, position)), 0);
      }
      break;
    case flow_kind::chain:
      step.effects |= effect_chain;
      step.chain = static_cast<std::uint32_t>(graph.chains.size());
      graph.chains.push_back({static_cast<std::uint32_t>(graph.steps.size()),
                              chain_path(graph.directory, working, position), false});
      break;
    case flow_kind::next: break;
  }
  if (test.capture == capture_kind::suppressed) step.effects |= effect_suppressed;
  switch (test.id) {
    case keyword_id::mail: step.effects |= effect_open_mail; break;
    case keyword_id::news: step.effects |= effect_open_news; break;
    case keyword_id::mailend: step.effects |= effect_close_mail; break;
    case keyword_id::newsline:
    case keyword_id::newsend: step.effects |= effect_close_news; break;
    default: break;
  }
}

std::uint32_t first_step_of_line(const script_graph& graph, std::uint32_t line) { return graph.line_steps[line - 1]; }

// The capture state after the step: closings come before openings in the test order.
std::uint8_t state_after(const script_step& step, std::uint8_t state) {
  std::uint8_t after = state;
  if ((step.effects & effect_close_mail) != 0) after &= static_cast<std::uint8_t>(~capture_mail);
  if ((step.effects & effect_close_news) != 0) after &= static_cast<std::uint8_t>(~capture_news);
  if ((step.effects & effect_open_mail) != 0) after |= capture_mail;
  if ((step.effects & effect_open_news) != 0) after |= capture_news;
  return after;
}

// The captures the step closes.
std::uint8_t closed_by(const script_step& step) {
  return static_cast<std::uint8_t>(((step.effects & effect_close_mail) != 0 ? capture_mail : 0) |
                                   ((step.effects & effect_close_news) != 0 ? capture_news : 0));
}

// The successors of a step run in the ordinary way.
void plain_successors(const script_graph& graph, std::uint32_t step_index, std::uint8_t state,
                      std::vector<std::uint32_t>& out) {
  const script_step& step = graph.steps[step_index];
  const bool last = step.line == graph.line_count;
  const std::uint8_t after = state_after(step, state);
  // The ending commands come after the closings and before the openings in
  // the test order, so they see the state once the closings are done.
  const auto at_ending = static_cast<std::uint8_t>(state & ~closed_by(step));
  const std::uint32_t end = end_node(graph, after);
  auto next_line = [&](std::vector<std::uint32_t>& into) {
    into.push_back(last ? end : node_id({first_step_of_line(graph, step.line + 1), after, false}));
  };

  if ((step.effects & effect_ends) != 0 && at_ending == 0) {
    out.push_back(end);
    return;
  }
  if ((step.effects & effect_may_end) != 0 && at_ending == 0) out.push_back(end);
  if ((step.effects & effect_jump) != 0) {
    for (std::uint32_t label : jump_labels(graph, graph.jumps[step.jump])) {
      const std::uint32_t target = label_target(graph, label, step.line);
      if (target == 0 || target == graph.line_count) {
        out.push_back(end);  // a missing label ends the run; so does a label on the last line
      } else {
        out.push_back(node_id({first_step_of_line(graph, target + 1), after, false}));
      }
    }
    return;
  }
  if ((step.effects & effect_chain) != 0 && graph.chains[step.chain].found) {
    out.push_back(last ? end : node_id({first_step_of_line(graph, step.line + 1), after, true}));
    return;
  }
  if ((step.effects & effect_condition) != 0) {
    // A true condition on the last line ends the run before its rest runs.
    if ((step.effects & effect_may_hold) != 0) out.push_back(last ? end : node_id({step_index + 1, after, false}));
    if ((step.effects & effect_may_fail) != 0) next_line(out);
    return;
  }
  next_line(out);
}

// The chain that a step running while the switch happens belongs to: the
// found chain of the line before.
std::uint32_t chain_before(const script_graph& graph, std::uint32_t step_index) {
  const std::uint32_t line = graph.steps[step_index].line;
  if (line < 2) return UINT32_MAX;
  for (std::uint32_t s = first_step_of_line(graph, line - 1); s < first_step_of_line(graph, line); ++s) {
    const script_step& step = graph.steps[s];
    if ((step.effects & effect_chain) != 0 && graph.chains[step.chain].found) return step.chain;
  }
  return UINT32_MAX;
}

}  // namespace

std::vector<keyword_match> matching_keywords(std::string_view upper_text) {
  std::vector<keyword_match> matches;
  std::size_t offset = 0;
  for (const keyword_test& test : keyword_tests()) {
    const std::string_view working = upper_text.substr(offset);
    if (!starts_with_keyword(working, test.keyword)) continue;
    matches.push_back({&test, offset});
    // A condition leaves its condition text for the tests after it.
    if (test.flow == flow_kind::condition) offset = std::min(upper_text.size(), offset + test.operand_position - 1);
  }
  return matches;
}

void add_graph_line(script_graph& graph, std::string_view line) {
  const std::uint32_t number = ++graph.line_count;
  graph.line_steps.push_back(static_cast<std::uint32_t>(graph.steps.size()));
  if (line.substr(0, 2) == "@#") graph.label_like_lines.push_back(number);
  std::size_t column = 0;
  std::string_view text = line;
  for (;;) {
    const std::string upper = upper_case(text);
    script_step step;
    step.line = number;
    step.column = static_cast<std::uint16_t>(column + 1);
    std::size_t rest = std::string_view::npos;
    const std::vector<keyword_match> matches = matching_keywords(upper);
    for (const keyword_match& match : matches) {
      add_effects(graph, step, *match.test, std::string_view(upper).substr(match.offset));
      step.keyword = static_cast<std::uint8_t>(match.test - keyword_tests().data());
      if (match.test->flow == flow_kind::condition && rest == std::string_view::npos) {
        rest = condition_rest_start(text, match.test->operand_position);
      }
    }
    if (matches.empty()) step.effects |= effect_text;
    graph.steps.push_back(step);
    const bool holds = (step.effects & effect_may_hold) != 0;
    if (rest == std::string_view::npos || !holds || (step.effects & (effect_jump | effect_ends)) != 0) break;
    column += rest;
    text = text.substr(rest);
  }
}

void match_graph_line(script_graph& graph, std::uint32_t line, std::string_view text) {
  auto it = graph.label_ids.find(upper_case(text));
  if (it == graph.label_ids.end()) return;
  if (line_matches_label(text, graph.labels[it->second])) graph.label_lines[it->second].push_back(line);
}

std::vector<std::uint32_t> jump_labels(const script_graph& graph, const script_jump& jump) {
  if (jump.kind == jump_kind::random) {
    const std::uint32_t draws = std::max<std::uint32_t>(jump.range, 1);
    return {graph.random_labels.begin(), graph.random_labels.begin() + draws};
  }
  return {graph.label_refs.begin() + jump.first_label, graph.label_refs.begin() + jump.first_label + jump.label_count};
}

std::uint32_t label_target(const script_graph& graph, std::uint32_t label, std::uint32_t from) {
  const std::vector<std::uint32_t>& lines = graph.label_lines[label];
  if (lines.empty()) return 0;
  auto after = std::upper_bound(lines.begin(), lines.end(), from);
  return after != lines.end() ? *after : lines.front();
}

std::uint32_t node_id(const walk_node& node) {
  return node.step * bits_per_step + static_cast<std::uint32_t>(node.state) * 2 + (node.chaining ? 1 : 0);
}

walk_node node_of(std::uint32_t id) {
  return {id / bits_per_step, static_cast<std::uint8_t>((id % bits_per_step) / 2), (id % 2) != 0};
}

std::uint32_t end_node(const script_graph& graph, std::uint8_t state) {
  return static_cast<std::uint32_t>(graph.steps.size()) * bits_per_step + state;
}

std::uint32_t chain_node(const script_graph& graph, std::uint8_t state) {
  return end_node(graph, 0) + capture_states + state;
}

bool is_end_node(const script_graph& graph, std::uint32_t id) {
  return id >= end_node(graph, 0) && id < end_node(graph, 0) + capture_states;
}

bool is_chain_node(const script_graph& graph, std::uint32_t id) { return id >= chain_node(graph, 0); }

std::uint8_t terminal_state(const script_graph& graph, std::uint32_t id) {
  return static_cast<std::uint8_t>((id - end_node(graph, 0)) % capture_states);
}

void node_successors(const script_graph& graph, std::uint32_t id, std::vector<std::uint32_t>& out) {
  out.clear();
  if (id >= end_node(graph, 0)) return;
  const walk_node node = node_of(id);
  if (!node.chaining) {
    plain_successors(graph, node.step, node.state, out);
    return;
  }
  // The old script's line runs while the run switches files: unless this very
  // step ends the run, the run goes on in the chained script (the end of the
  // file and any search are those of the new script).
  const script_step& step = graph.steps[node.step];
  const std::uint8_t after = state_after(step, node.state);
  const bool capturing = (node.state & ~closed_by(step)) != 0;
  if ((step.effects & (effect_ends | effect_may_end)) != 0 && !capturing) out.push_back(end_node(graph, after));
  if ((step.effects & effect_ends) == 0 || capturing) out.push_back(chain_node(graph, after));
}

graph_walk walk_graph(const script_graph& graph, std::uint8_t start_states) {
  graph_walk walk;
  walk.reached.assign(graph.steps.size(), 0);
  walk.terminal_reached.assign(2 * capture_states, false);
  walk.chain_states.assign(graph.chains.size(), 0);
  const std::uint32_t terminals = end_node(graph, 0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;  // (to, from)
  std::vector<std::uint32_t> work;
  auto visit = [&](std::uint32_t id) {
    if (id >= terminals) {
      walk.terminal_reached[id - terminals] = true;
      return;
    }
    const walk_node node = node_of(id);
    const auto bit = static_cast<std::uint8_t>(1u << (id % bits_per_step));
    if ((walk.reached[node.step] & bit) != 0) return;
    walk.reached[node.step] |= bit;
    work.push_back(id);
  };
  if (!graph.steps.empty()) {
    for (std::uint8_t state = 0; state < capture_states; ++state) {
      if ((start_states & (1u << state)) != 0) visit(node_id({0, state, false}));
    }
  }
  std::vector<std::uint32_t> next;
  while (!work.empty()) {
    const std::uint32_t id = work.back();
    work.pop_back();
    node_successors(graph, id, next);
    for (std::uint32_t to : next) {
      edges.emplace_back(to, id);
      if (is_chain_node(graph, to)) {
        const std::uint32_t chain = chain_before(graph, node_of(id).step);
        if (chain != UINT32_MAX) walk.chain_states[chain] |= static_cast<std::uint8_t>(1u << terminal_state(graph, to));
      }
      visit(to);
    }
  }
  // The reverse edges, grouped by the node they lead to.
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  edges.shrink_to_fit();
  walk.reverse_edges = std::move(edges);
  return walk;
}

std::span<const std::pair<std::uint32_t, std::uint32_t>> predecessors(const graph_walk& walk, std::uint32_t id) {
  const auto& edges = walk.reverse_edges;
  auto first = std::lower_bound(edges.begin(), edges.end(), std::pair<std::uint32_t, std::uint32_t>{id, 0});
  auto last = std::lower_bound(first, edges.end(), std::pair<std::uint32_t, std::uint32_t>{id + 1, 0});
  return {edges.data() + (first - edges.begin()), static_cast<std::size_t>(last - first)};
}

bool node_reached(const graph_walk& walk, std::uint32_t id) {
  const std::uint32_t step = id / bits_per_step;
  if (step >= walk.reached.size()) return walk.terminal_reached[id - walk.reached.size() * bits_per_step];
  return (walk.reached[step] & (1u << (id % bits_per_step))) != 0;
}

std::vector<bool> nodes_that_never_end(const script_graph& graph, const graph_walk& walk) {
  const std::uint32_t terminals = end_node(graph, 0);
  std::vector<bool> can_end(terminals + 2 * capture_states, false);
  std::vector<std::uint32_t> work;
  for (std::uint32_t t = 0; t < 2 * capture_states; ++t) {
    if (walk.terminal_reached[t]) {
      can_end[terminals + t] = true;
      work.push_back(terminals + t);
    }
  }
  while (!work.empty()) {
    const std::uint32_t id = work.back();
    work.pop_back();
    for (const auto& [to, from] : predecessors(walk, id)) {
      if (!can_end[from]) {
        can_end[from] = true;
        work.push_back(from);
      }
    }
  }
  std::vector<bool> never(terminals, false);
  for (std::uint32_t id = 0; id < terminals; ++id) never[id] = node_reached(walk, id) && !can_end[id];
  return never;
}

std::vector<std::vector<std::uint32_t>> endless_loops(const script_graph& graph, const std::vector<bool>& never_ends) {
  // Tarjan's strongly connected components over the nodes that never end,
  // without recursion; a component with no edge out of it is a loop the run
  // cannot leave.
  const std::size_t count = never_ends.size();
  constexpr std::uint32_t unseen = UINT32_MAX;
  // Only the nodes that never end take part: they are numbered densely.
  std::vector<std::uint32_t> stuck;
  for (std::uint32_t id = 0; id < count; ++id) {
    if (never_ends[id]) stuck.push_back(id);
  }
  auto dense = [&](std::uint32_t id) {
    return static_cast<std::size_t>(std::lower_bound(stuck.begin(), stuck.end(), id) - stuck.begin());
  };
  std::vector<std::uint32_t> index_of(stuck.size(), unseen), low_of(stuck.size(), 0), component_of(stuck.size(), unseen);
  std::vector<bool> on_stack_of(stuck.size(), false);
  auto index = [&](std::uint32_t id) -> std::uint32_t& { return index_of[dense(id)]; };
  auto low = [&](std::uint32_t id) -> std::uint32_t& { return low_of[dense(id)]; };
  auto component = [&](std::uint32_t id) -> std::uint32_t& { return component_of[dense(id)]; };
  auto on_stack = [&](std::uint32_t id) { return on_stack_of[dense(id)]; };
  std::vector<std::uint32_t> stack;
  struct frame {
    std::uint32_t id;
    std::vector<std::uint32_t> next;
    std::size_t at;
  };
  std::vector<frame> frames;
  std::uint32_t counter = 0;
  std::uint32_t components = 0;
  std::vector<std::vector<std::uint32_t>> members;
  for (std::uint32_t root : stuck) {
    if (index(root) != unseen) continue;
    auto open = [&](std::uint32_t id) {
      index(id) = low(id) = counter++;
      stack.push_back(id);
      on_stack(id) = true;
      frame f{id, {}, 0};
      node_successors(graph, id, f.next);
      frames.push_back(std::move(f));
    };
    open(root);
    while (!frames.empty()) {
      frame& f = frames.back();
      if (f.at < f.next.size()) {
        const std::uint32_t to = f.next[f.at++];
        if (to >= count || !never_ends[to]) continue;
        if (index(to) == unseen) {
          open(to);
        } else if (on_stack(to)) {
          low(f.id) = std::min(low(f.id), index(to));
        }
        continue;
      }
      const std::uint32_t id = f.id;
      frames.pop_back();
      if (!frames.empty()) low(frames.back().id) = std::min(low(frames.back().id), low(id));
      if (low(id) == index(id)) {
        members.emplace_back();
        for (;;) {
          const std::uint32_t member = stack.back();
          stack.pop_back();
          on_stack(member) = false;
          component(member) = components;
          members.back().push_back(member);
          if (member == id) break;
        }
        ++components;
      }
    }
  }
  std::vector<std::vector<std::uint32_t>> loops;
  std::vector<std::uint32_t> next;
  for (std::uint32_t c = 0; c < components; ++c) {
    bool leaves = false;
    for (std::uint32_t id : members[c]) {
      node_successors(graph, id, next);
      for (std::uint32_t to : next) leaves = leaves || to >= count || !never_ends[to] || component(to) != c;
    }
    if (leaves) continue;
    std::vector<std::uint32_t> steps;
    for (std::uint32_t id : members[c]) steps.push_back(node_of(id).step);
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    loops.push_back(std::move(steps));
  }
  std::sort(loops.begin(), loops.end());
  return loops;
}

std::vector<open_capture> unclosed_captures(const script_graph& graph, const graph_walk& walk) {
  const std::uint32_t terminals = end_node(graph, 0);
  std::vector<open_capture> found;
  for (std::uint8_t capture : {capture_mail, capture_news}) {
    const std::uint16_t opens = capture == capture_mail ? effect_open_mail : effect_open_news;
    std::unordered_map<std::uint32_t, std::size_t> openers;  // opening step -> its entry in found
    // Backwards from where the open capture leads (the end of the run, or
    // another opening of it) through the nodes inside the capture, to the
    // steps that opened it. A node is passed once for each of the two goals.
    auto spread = [&](std::vector<std::pair<std::uint32_t, std::uint32_t>>& work, std::vector<bool>& seen,
                      bool to_end) {
      while (!work.empty()) {
        const auto [id, origin] = work.back();
        work.pop_back();
        for (const auto& [to, from] : predecessors(walk, id)) {
          const walk_node node = node_of(from);
          if ((node.state & capture) == 0) {
            auto [at, added] = openers.try_emplace(node.step, found.size());
            if (added) found.push_back({node.step, capture, false, UINT32_MAX});
            open_capture& opener = found[at->second];
            if (to_end) opener.reaches_end = true;
            if (!to_end && opener.reopened_at == UINT32_MAX) opener.reopened_at = origin;
            continue;
          }
          if (seen[from]) continue;
          seen[from] = true;
          work.emplace_back(from, origin);
        }
      }
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> work;
    std::vector<bool> seen(terminals, false);
    for (std::uint8_t state = 0; state < capture_states; ++state) {
      const std::uint32_t end = end_node(graph, state);
      if ((state & capture) != 0 && walk.terminal_reached[end - terminals]) work.emplace_back(end, 0);
    }
    spread(work, seen, true);
    std::fill(seen.begin(), seen.end(), false);
    for (std::uint32_t s = 0; s < graph.steps.size(); ++s) {
      if ((graph.steps[s].effects & opens) == 0 || walk.reached[s] == 0) continue;
      for (std::uint8_t state = 0; state < capture_states; ++state) {
        if ((state & capture) == 0) continue;
        for (bool chaining : {false, true}) {
          const std::uint32_t id = node_id({s, state, chaining});
          if (!node_reached(walk, id) || seen[id]) continue;
          seen[id] = true;
          work.emplace_back(id, s);
        }
      }
      spread(work, seen, false);
    }
  }
  std::sort(found.begin(), found.end(), [](const open_capture& a, const open_capture& b) {
    return a.step != b.step ? a.step < b.step : a.capture < b.capture;
  });
  return found;
}
