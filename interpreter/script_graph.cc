// The control flow of one script, built from the keyword table and the line
// rules that the run itself uses.
#include "interpreter/script_graph.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "console/strings.h"
#include "interpreter/line_rules.h"
#include "interpreter/text_substitution.h"

namespace {

// What the bit fields of a step must hold.
static_assert(keyword_tests().size() < no_keyword);
static_assert(lines_comments_before_last + lines_last_comment + lines_last_found < (1u << 3));
static_assert(max_text + 1 < (1u << 9));

std::uint32_t intern_label(script_graph& graph, const std::string& label) { return add_label(graph.labels, label); }

void add_jump(script_graph& graph, std::uint32_t step_index, jump_kind kind, const std::vector<std::string>& labels,
              std::uint16_t range) {
  script_jump jump;
  jump.kind = kind;
  jump.step = step_index;
  jump.range = range;
  jump.label_count = static_cast<std::uint8_t>(labels.size());
  if (kind == jump_kind::label) {
    jump.first_label = intern_label(graph, labels[0]);  // most jumps name one label: kept in the jump
  } else {
    jump.first_label = static_cast<std::uint32_t>(graph.label_refs.size());
    for (const std::string& label : labels) graph.label_refs.push_back(intern_label(graph, label));
  }
  if (kind == jump_kind::random) graph.building.draws_wanted = true;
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

// Fills in what the keyword does in the step; with a graph, its jump and its
// chain are added to it too (the step gets index step_index).
void add_effects(script_graph* graph, std::uint32_t step_index, script_step& step, const keyword_test& test,
                 std::string_view working) {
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
    case flow_kind::jump: {
      // A prompt without letters can never be answered: no prompt, no jump.
      if (test.id != keyword_id::goto_ && test.id != keyword_id::yesno && test.id != keyword_id::random &&
          operand_at(working, position).empty()) {
        break;
      }
      step.effects |= effect_jump;
      if (graph == nullptr) break;
      if (test.id == keyword_id::goto_) {
        add_jump(*graph, step_index, jump_kind::label, {cut_text(operand_at(working, position))}, 0);
      } else if (test.id == keyword_id::yesno) {
        add_jump(*graph, step_index, jump_kind::yes_no, {answer_target('Y'), answer_target('N')}, 0);
      } else if (test.id == keyword_id::random) {
        add_jump(*graph, step_index, jump_kind::random, {}, numeric_operand(working, position));
      } else {
        add_jump(*graph, step_index, jump_kind::choices, choice_labels(operand_at(working, position)), 0);
      }
      break;
    }
    case flow_kind::chain:
      step.effects |= effect_chain;
      if (graph != nullptr) graph->chains.push_back({step_index, chain_path(graph->directory, working, position), false});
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

// The bytes that keywords start with (upper case), from the keyword table.
struct keyword_starts {
  std::array<bool, 256> byte{};
  bool empty_keyword = false;
  keyword_starts() {
    for (const keyword_test& test : keyword_tests()) {
      if (test.keyword.empty()) empty_keyword = true;
      if (!test.keyword.empty()) byte[static_cast<unsigned char>(test.keyword[0])] = true;
    }
  }
};

// False when no keyword test can pass on the text (upper-cased or not).
bool may_start_keyword(std::string_view text) {
  static const keyword_starts starts;
  if (starts.empty_keyword) return true;
  if (text.empty()) return false;
  char c = text[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return starts.byte[static_cast<unsigned char>(c)];
}

// The steps of a line; with a graph, their jumps and chains are added to it
// as if the steps were added from index first_index on.
void read_steps(script_graph* graph, std::uint32_t first_index, std::string_view line, std::uint32_t number,
                std::vector<script_step>& out) {
  out.clear();
  std::size_t column = 0;
  std::string_view text = line;
  for (;;) {
    if (!may_start_keyword(text)) {
      // No command: the text is shown (quickly told, since most lines are text).
      out.push_back(script_step{number, static_cast<std::uint32_t>(column + 1), effect_text, no_keyword, 0});
      break;
    }
    const std::string upper = upper_case(text);
    script_step step;
    step.line = number;
    step.column = static_cast<std::uint16_t>(column + 1);
    std::size_t rest = std::string_view::npos;
    const std::vector<keyword_match> matches = matching_keywords(upper);
    const auto index = static_cast<std::uint32_t>(first_index + out.size());
    for (const keyword_match& match : matches) {
      add_effects(graph, index, step, *match.test, std::string_view(upper).substr(match.offset));
      step.keyword = static_cast<std::uint8_t>(match.test - keyword_tests().data());
      if (match.test->flow == flow_kind::condition && rest == std::string_view::npos) {
        rest = condition_rest_start(text, match.test->operand_position);
      }
    }
    if (matches.empty()) step.effects |= effect_text;
    out.push_back(step);
    const bool holds = (step.effects & effect_may_hold) != 0;
    if (rest == std::string_view::npos || !holds || (step.effects & (effect_jump | effect_ends)) != 0) break;
    column += rest;
    text = text.substr(rest);
  }
}

// A step whose command clears the screen or writes lines of its own (not
// a text line): a step of its own, for the checks of the screen.
bool changes_screen(const script_step& step) {
  if (step.keyword == no_keyword) return false;
  switch (keyword_tests()[step.keyword].id) {
    case keyword_id::clear:
    case keyword_id::stats:
    case keyword_id::space:
    case keyword_id::heal:
    case keyword_id::fairy: return true;
    default: return false;
  }
}

// A comment line: one the comment keyword starts (it does nothing wherever it stands).
bool is_comment(std::string_view line) { return starts_with_keyword(line, keyword_of(keyword_id::comment).keyword); }

// The further lines of a label (after its first), ascending.
std::pair<const std::pair<std::uint32_t, std::uint32_t>*, const std::pair<std::uint32_t, std::uint32_t>*> more_lines(
    const script_graph& graph, std::uint32_t label) {
  const auto& more = graph.label_more_lines;
  const auto first = std::lower_bound(more.begin(), more.end(), std::pair<std::uint32_t, std::uint32_t>{label, 0});
  const auto last = std::upper_bound(first, more.end(), std::pair<std::uint32_t, std::uint32_t>{label, UINT32_MAX});
  return {more.data() + (first - more.begin()), more.data() + (last - more.begin())};
}

// The entry of the line a search for the label started at the line finds; UINT32_MAX for none.
std::uint32_t target_entry(const script_graph& graph, std::uint32_t label, std::uint32_t from) {
  const std::uint32_t first = graph.label_first_line[label];
  if (first == 0) return UINT32_MAX;
  if (first > from) return label;
  const auto [begin, end] = more_lines(graph, label);
  const auto after = std::upper_bound(begin, end, std::pair<std::uint32_t, std::uint32_t>{label, from});
  if (after == end) return label;  // the search wraps to the start
  return static_cast<std::uint32_t>(label_count(graph.labels) + (after - graph.label_more_lines.data()));
}

// The line of an entry.
std::uint32_t entry_line(const script_graph& graph, std::uint32_t entry) {
  const std::uint32_t labels = label_count(graph.labels);
  return entry < labels ? graph.label_first_line[entry] : graph.label_more_lines[entry - labels].second;
}

// The first reading is over: every label is known, so that the lines can be
// matched. The "@##N" lines become labels when some jump draws. (Its arrays
// keep the room they grew: what is not written of it takes no memory, and a
// copy to size would hold them twice at once.)
void end_first_reading(script_graph& graph) {
  graph_building& b = graph.building;
  b.line = std::vector<script_step>();
  if (b.draws_wanted) {
    for (std::uint32_t r = 1; r < b.draws_seen.size(); ++r) {
      if (!b.draws_seen[r]) continue;
      graph.draws.push_back(static_cast<std::uint16_t>(r));
      graph.draw_labels.push_back(add_label(graph.labels, random_target(static_cast<std::uint16_t>(r))));
    }
  }
  b.draws_seen = std::vector<bool>();
  b.draws_wanted = false;
  graph.label_first_line.assign(label_count(graph.labels), 0);
  // A jump lands after each line a label is: mostly one line a label.
  b.cuts.reserve(label_count(graph.labels));
  b.cut_lines.reserve(label_count(graph.labels));
}

// Moves the steps of the graph apart so that a run of plain lines starts at
// every cut, with the step_lines noted for it.
void apply_cuts(script_graph& graph) {
  graph_building& b = graph.building;
  std::deque<script_step>& steps = graph.steps;
  // The jumps and chains move by the cuts before them.
  auto moved = [&](std::uint32_t step, std::size_t& cut) {
    while (cut < b.cuts.size() && b.cuts[cut] < steps[step].line) ++cut;
    return static_cast<std::uint32_t>(step + cut);
  };
  std::size_t cut = 0;
  for (script_jump& jump : graph.jumps) jump.step = moved(jump.step, cut);
  cut = 0;
  for (script_chain& chain : graph.chains) chain.step = moved(chain.step, cut);
  const std::size_t old_size = steps.size();
  steps.resize(old_size + b.cuts.size());
  std::size_t from = old_size;
  std::size_t cuts_left = b.cuts.size();
  for (std::size_t to = steps.size(); cuts_left > 0;) {
    --to;
    if (from > 0 && steps[from - 1].line > b.cuts[cuts_left - 1]) {
      steps[to] = steps[--from];
    } else {
      --cuts_left;
      const std::uint32_t lines = cuts_left < b.cut_lines.size() ? b.cut_lines[cuts_left] : 0;
      steps[to] = script_step{b.cuts[cuts_left], 1, 0, no_keyword, lines};
    }
  }
}

// Notes the step_lines of the line group read so far on its first step, or
// apart for a cut, whose step is made at the end; and what its lines write.
void close_group(script_graph& graph, std::uint32_t first_line) {
  graph_building& b = graph.building;
  if (b.group_cut) {
    b.cut_lines.push_back(b.current);
  } else if (b.group_step < graph.steps.size()) {
    graph.steps[b.group_step].lines = b.current;
  }
  if (b.group_counts && b.group_text.writes > 0) b.group_texts.emplace_back(first_line, b.group_text);
}

// A step that stands for a run of plain lines.
bool plain_run_step(const script_step& step) { return step.effects == 0 && step.keyword == no_keyword; }

// Which lines equal to a label a jump finds: each ends its line group (the
// jump lands on the next line), which is marked.
void mark_used_labels(script_graph& graph) {
  std::sort(graph.label_more_lines.begin(), graph.label_more_lines.end());
  graph.draw_more_lines.assign(graph.draws.size(), false);
  for (std::uint32_t i = 0; i < graph.draws.size(); ++i) {
    const auto [begin, end] = more_lines(graph, graph.draw_labels[i]);
    graph.draw_more_lines[i] = begin != end;
  }
  each_found_line(
      graph, [](const script_jump&) { return true; }, graph.entry_draws, graph.entry_labels,
      [&](std::uint32_t line) { graph.steps[group_of_line(graph, line)].lines |= lines_last_found; });
}

// The capture state after the step: closings come before openings in the
// test order. A mended opening does nothing.
std::uint8_t state_after(const script_step& step, std::uint8_t state, bool mended) {
  std::uint8_t after = state;
  if ((step.effects & effect_close_mail) != 0) after &= static_cast<std::uint8_t>(~capture_mail);
  if ((step.effects & effect_close_news) != 0) after &= static_cast<std::uint8_t>(~capture_news);
  if (mended) return after;
  if ((step.effects & effect_open_mail) != 0) after |= capture_mail;
  if ((step.effects & effect_open_news) != 0) after |= capture_news;
  return after;
}

// The captures the step closes.
std::uint8_t closed_by(const script_step& step) {
  return static_cast<std::uint8_t>(((step.effects & effect_close_mail) != 0 ? capture_mail : 0) |
                                   ((step.effects & effect_close_news) != 0 ? capture_news : 0));
}

// The node the run goes on at after a search finds the line, in the state:
// the step of the next line, or the end of the run after the last line.
std::uint32_t after_found_line(const script_graph& graph, std::uint32_t line, std::uint8_t state) {
  if (line == 0 || line == graph.line_count) return end_node(graph, state);
  return node_id({first_step_of_line(graph, line + 1), state, false});
}

// The successors of a draw of the range from the line: the shared fan of the
// draw lines in range, the draw lines of more than one line directly, and
// the end of the run for a draw that finds no line.
void draw_successors(const script_graph& graph, std::uint16_t range, std::uint32_t from, std::uint8_t state,
                     std::vector<std::uint32_t>& out) {
  const std::uint32_t in_range = draws_in_range(graph, range);
  if (in_range > 0) out.push_back(fan_node(graph, in_range - 1, state));
  for (std::uint32_t i = 0; i < in_range; ++i) {
    if (!graph.draw_more_lines[i]) continue;
    out.push_back(after_found_line(graph, label_target(graph, graph.draw_labels[i], from), state));
  }
  if (draw_misses(graph, range)) out.push_back(end_node(graph, state));
}

// The successors of a step run in the ordinary way.
void plain_successors(const script_graph& graph, std::uint32_t step_index, std::uint8_t state, bool mended,
                      std::vector<std::uint32_t>& out) {
  const script_step& step = graph.steps[step_index];
  const std::uint32_t last_line = last_line_of(graph, step_index);
  const bool last = last_line == graph.line_count;
  const std::uint8_t after = state_after(step, state, mended);
  // The ending commands come after the closings and before the openings in
  // the test order, so they see the state once the closings are done.
  const auto at_ending = static_cast<std::uint8_t>(state & ~closed_by(step));
  const std::uint32_t end = end_node(graph, after);
  auto next_line = [&](std::vector<std::uint32_t>& into) {
    into.push_back(last ? end : node_id({first_step_of_line(graph, last_line + 1), after, false}));
  };

  if ((step.effects & effect_ends) != 0 && at_ending == 0) {
    out.push_back(end);
    return;
  }
  if ((step.effects & effect_may_end) != 0 && at_ending == 0) out.push_back(end);
  if ((step.effects & effect_jump) != 0) {
    const script_jump& jump = jump_of(graph, step_index);
    if (jump.kind == jump_kind::random) {
      draw_successors(graph, jump.range, step.line, after, out);
      return;
    }
    // A missing label ends the run; so does a label on the last line. The
    // search of "@YESNO@" keeps the count of restarts from the searches
    // before it: one that must wrap round may find the count used up.
    for (std::uint32_t label : jump_labels(graph, jump)) {
      const std::uint32_t target = label_target(graph, label, step.line);
      out.push_back(after_found_line(graph, target, after));
      if (jump.kind == jump_kind::yes_no && target != 0 && target <= step.line) out.push_back(end);
    }
    return;
  }
  if ((step.effects & effect_chain) != 0 && chain_of(graph, step_index).found) {
    out.push_back(last ? end : node_id({first_step_of_line(graph, last_line + 1), after, true}));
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

// The successors of a step of the line after a chain, which runs while the
// run switches files: unless it ends the run, the run goes on in the chained
// script (the end of the file and any search are those of the new script):
// its first line, or where the line's jump lands. The rest of a true
// condition runs in the new script's first step, still before any of its
// lines.
void chaining_successors(const script_graph& graph, std::uint32_t step_index, std::uint8_t state, bool mended,
                         std::vector<std::uint32_t>& out) {
  const script_step& step = graph.steps[step_index];
  const std::uint8_t after = state_after(step, state, mended);
  const bool capturing = (state & ~closed_by(step)) != 0;
  if ((step.effects & (effect_ends | effect_may_end)) != 0 && !capturing) out.push_back(end_node(graph, after));
  if ((step.effects & effect_ends) != 0 && !capturing) return;
  if ((step.effects & effect_condition) != 0 && (step.effects & effect_jump) == 0) {
    if ((step.effects & effect_may_hold) != 0 && step_index + 1 < graph.steps.size() &&
        graph.steps[step_index + 1].line == step.line) {
      out.push_back(node_id({step_index + 1, after, true}));
    }
    if ((step.effects & effect_may_fail) != 0) out.push_back(chain_node(graph, after));
    return;
  }
  out.push_back(chain_node(graph, after));
}

// The chain that a step running while the switch happens belongs to: the
// found chain of the line before.
std::uint32_t chain_before(const script_graph& graph, std::uint32_t step_index) {
  const std::uint32_t line = graph.steps[step_index].line;
  if (line < 2) return UINT32_MAX;
  for (std::uint32_t s = first_step_of_line(graph, line - 1); s < first_step_of_line(graph, line); ++s) {
    const script_step& step = graph.steps[s];
    if ((step.effects & effect_chain) != 0 && chain_of(graph, s).found) return chain_index(graph, s);
  }
  return UINT32_MAX;
}

// The index of the first item whose field is at least the value, in items sorted by it.
template <typename Items, typename Item>
std::uint32_t first_at_least(const Items& items, std::uint32_t value, std::uint32_t Item::*field) {
  const auto at = std::lower_bound(items.begin(), items.end(), value,
                                   [field](const Item& item, std::uint32_t v) { return item.*field < v; });
  return static_cast<std::uint32_t>(at - items.begin());
}

bool is_mended(const std::vector<std::uint32_t>* mended, std::uint32_t step) {
  return mended != nullptr && std::binary_search(mended->begin(), mended->end(), step);
}

// The successors of any node, with the mended openings given.
void successors_of(const script_graph& graph, std::uint32_t id, const std::vector<std::uint32_t>* mended,
                   std::vector<std::uint32_t>& out) {
  out.clear();
  if (is_fan_node(graph, id)) {
    const std::uint32_t index = (id - fan_node(graph, 0, 0)) / capture_states;
    const std::uint8_t state = node_state(graph, id);
    if (!graph.draw_more_lines[index]) {
      out.push_back(after_found_line(graph, graph.label_first_line[graph.draw_labels[index]], state));
    }
    if (index > 0) out.push_back(fan_node(graph, index - 1, state));
    return;
  }
  if (!is_step_node(graph, id)) return;
  const walk_node node = node_of(id);
  if (node.chaining) {
    chaining_successors(graph, node.step, node.state, is_mended(mended, node.step), out);
  } else {
    plain_successors(graph, node.step, node.state, is_mended(mended, node.step), out);
  }
}

}  // namespace

std::uint32_t draw_count(std::uint16_t range) { return range == 0 ? 1 : range; }

std::uint32_t text_line_writes(std::string_view line) {
  // Most lines start with no keyword's first byte: text without a look at the keywords.
  if (may_start_keyword(line) && !matching_keywords(upper_case(line)).empty()) return 0;
  const std::size_t end = line.find_last_not_of(' ');
  return ends_in_continuation(line.substr(0, end == std::string_view::npos ? 0 : end + 1)) ? 0 : 1;
}

std::vector<keyword_match> matching_keywords(std::string_view upper_text) {
  std::vector<keyword_match> matches;
  // No test can pass when no keyword starts with the first byte (the working
  // text moves only after a test passed).
  if (!may_start_keyword(upper_text)) return matches;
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

void line_steps(std::string_view line, std::uint32_t number, std::vector<script_step>& out) {
  read_steps(nullptr, 0, line, number, out);
}

void add_graph_line(script_graph& graph, std::string_view line) {
  const std::uint32_t number = ++graph.line_count;
  graph_building& b = graph.building;
  read_steps(&graph, static_cast<std::uint32_t>(graph.steps.size()), line, number, b.line);
  graph.last_line_condition = (b.line.front().effects & effect_condition) != 0;
  if (const std::uint16_t draw = draw_of_line(line); draw != 0) {
    if (b.draws_seen.empty()) b.draws_seen.assign(1u << 16, false);
    b.draws_seen[draw] = true;
  }
  bool plain = true;
  bool chains = false;
  for (const script_step& step : b.line) {
    plain = plain && (step.effects & ~plain_effects) == 0 && !changes_screen(step);
    chains = chains || (step.effects & effect_chain) != 0;
  }
  if (plain) {
    // The line joins the run of plain lines before it, unless it must start a step.
    if (!b.run_open || number == b.run_stops) graph.steps.push_back(script_step{number, 1, 0, no_keyword, 0});
    b.run_open = true;
    return;
  }
  graph.steps.insert(graph.steps.end(), b.line.begin(), b.line.end());
  // The plain lines after a line that always jumps are reached only where a
  // jump lands among them: until then they join the jump's step.
  b.run_open = (b.line.front().effects & effect_jump) != 0;
  // The line after a chain runs while the run switches scripts: it is a step of its own.
  if (chains) b.run_stops = number + 2;
}

std::uint32_t add_entry_label(script_graph& graph, std::string_view text) {
  const std::uint32_t label = add_label(graph.labels, text);
  if (std::find(graph.entry_labels.begin(), graph.entry_labels.end(), label) == graph.entry_labels.end()) {
    graph.entry_labels.push_back(label);
  }
  return label;
}

void add_entry_draws(script_graph& graph, std::uint16_t range) {
  graph.building.draws_wanted = true;
  graph.entry_draws = std::max(graph.entry_draws, draw_count(range));
}

void match_graph_line(script_graph& graph, std::uint32_t line, std::string_view text) {
  graph_building& b = graph.building;
  if (line == 1) end_first_reading(graph);
  while (b.cursor < graph.steps.size() && graph.steps[b.cursor].line < line) ++b.cursor;
  const bool starts = b.cursor < graph.steps.size() && graph.steps[b.cursor].line == line;
  // A jump that finds the line before lands on this one.
  const bool cut = !starts && b.label_before && line <= graph.line_count;
  if (cut) b.cuts.push_back(line);
  const bool comment = is_comment(text);
  if (starts || cut || line == 1) {
    if (line > 1) close_group(graph, b.group_first_line);
    b.group_cut = cut;
    b.group_step = b.cursor;
    b.group_first_line = line;
    // A run of plain lines (or a piece of one after a cut) runs its lines;
    // the lines after a jump in its step run only from a cut on.
    b.group_counts = cut || (starts && plain_run_step(graph.steps[b.cursor]));
    b.group_text = {};
    // A jump's own line is left out of what the lines after it in its step are.
    const bool jump = starts && (graph.steps[b.cursor].effects & effect_jump) != 0;
    b.current = static_cast<std::uint8_t>(lines_comments_before_last | (comment || jump ? lines_last_comment : 0));
  } else {
    const bool before_last = (b.current & lines_comments_before_last) != 0 && (b.current & lines_last_comment) != 0;
    b.current = static_cast<std::uint8_t>((before_last ? lines_comments_before_last : 0) |
                                          (comment ? lines_last_comment : 0));
  }
  if (b.group_counts && !comment) {
    const std::uint32_t writes = text_line_writes(text);
    if (writes > 0 && b.group_text.first_line == 0) b.group_text.first_line = line;
    if (writes > 0) b.group_text.last_line = line;
    b.group_text.writes += writes;
  }
  b.label_before = false;
  const std::uint32_t label = label_of_line(graph, text, b.upper);
  if (label == no_label) return;
  if (graph.label_first_line[label] == 0) {
    graph.label_first_line[label] = line;
  } else {
    graph.label_more_lines.emplace_back(label, line);
  }
  b.label_before = true;
}

void finish_graph(script_graph& graph) {
  graph_building& b = graph.building;
  if (graph.line_count > 0) close_group(graph, b.group_first_line);
  if (graph.label_first_line.size() != label_count(graph.labels)) end_first_reading(graph);
  b.upper = std::string();
  apply_cuts(graph);
  for (const auto& [line, text] : b.group_texts) graph.texts.emplace_back(first_step_of_line(graph, line), text);
  graph.building = graph_building{};
  graph.chains.shrink_to_fit();
  graph.label_more_lines.shrink_to_fit();
  mark_used_labels(graph);
}

std::uint32_t label_of_line(const script_graph& graph, std::string_view text, std::string& upper) {
  if (!has_label_of_length(graph.labels, text.size())) return no_label;
  upper.assign(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const std::uint32_t label = find_label(graph.labels, upper);
  if (label == no_label || !line_matches_label(text, label_at(graph.labels, label))) return no_label;
  return label;
}

std::uint16_t draw_of_line(std::string_view text) {
  if (text.size() < 4 || text.size() > 9 || text.substr(0, 3) != "@##") return 0;
  const parsed_number parsed = parse_number(text.substr(3));
  if (!parsed.ok || parsed.value == 0) return 0;
  const auto draw = static_cast<std::uint16_t>(parsed.value);
  // As a draw writes it: "@##" and the draw read as a 16-bit signed number.
  return random_target(draw) == text ? draw : 0;
}

std::uint32_t draws_in_range(const script_graph& graph, std::uint16_t range) {
  const auto top = static_cast<std::uint16_t>(draw_count(range));
  return static_cast<std::uint32_t>(std::upper_bound(graph.draws.begin(), graph.draws.end(), top) - graph.draws.begin());
}

bool draw_misses(const script_graph& graph, std::uint16_t range) {
  // The draws are distinct, so they miss none of 1 to the range only when as many lie in it.
  return draws_in_range(graph, range) < draw_count(range);
}

step_text text_of_step(const script_graph& graph, std::uint32_t step) {
  const auto at = std::lower_bound(graph.texts.begin(), graph.texts.end(), step,
                                   [](const auto& entry, std::uint32_t s) { return entry.first < s; });
  return at != graph.texts.end() && at->first == step ? at->second : step_text{};
}

void each_found_line(const script_graph& graph, const std::function<bool(const script_jump&)>& takes,
                     std::uint32_t entry_draws, const std::vector<std::uint32_t>& entry_labels,
                     const std::function<void(std::uint32_t line)>& found) {
  auto mark = [&](std::uint32_t label, std::uint32_t from) {
    if (const std::uint32_t target = label_target(graph, label, from); target != 0) found(target);
  };
  // The draws of the widest range find every "@##N" line up to it; a draw
  // line that is more than one line is found by each jump's own search.
  std::uint32_t widest = entry_draws > 0 ? draws_in_range(graph, static_cast<std::uint16_t>(entry_draws)) : 0;
  for (std::uint32_t i = 0; i < widest; ++i) {
    if (graph.draw_more_lines[i]) mark(graph.draw_labels[i], 0);
  }
  for (const script_jump& jump : graph.jumps) {
    if (!takes(jump)) continue;
    const std::uint32_t from = graph.steps[jump.step].line;
    if (jump.kind != jump_kind::random) {
      for (std::uint32_t label : jump_labels(graph, jump)) mark(label, from);
      continue;
    }
    const std::uint32_t in_range = draws_in_range(graph, jump.range);
    widest = std::max(widest, in_range);
    for (std::uint32_t i = 0; i < in_range; ++i) {
      if (graph.draw_more_lines[i]) mark(graph.draw_labels[i], from);
    }
  }
  for (std::uint32_t i = 0; i < widest; ++i) {
    if (!graph.draw_more_lines[i]) mark(graph.draw_labels[i], 0);
  }
  for (std::uint32_t label : entry_labels) mark(label, 0);
}

std::vector<std::uint32_t> jump_labels(const script_graph& graph, const script_jump& jump) {
  if (jump.kind == jump_kind::random) {
    return {graph.draw_labels.begin(), graph.draw_labels.begin() + draws_in_range(graph, jump.range)};
  }
  if (jump.kind == jump_kind::label) return {jump.first_label};
  return {graph.label_refs.begin() + jump.first_label, graph.label_refs.begin() + jump.first_label + jump.label_count};
}

void keep_missing_label_texts(script_graph& graph) {
  std::vector<bool> missing(label_count(graph.labels));
  for (std::uint32_t id = 0; id < missing.size(); ++id) missing[id] = !label_found(graph, id);
  keep_label_texts(graph.labels, missing);
}

bool label_found(const script_graph& graph, std::uint32_t label) { return graph.label_first_line[label] != 0; }

std::uint32_t group_of_line(const script_graph& graph, std::uint32_t line) {
  const std::uint32_t after = first_step_of_line(graph, line + 1);
  return first_step_of_line(graph, graph.steps[after - 1].line);
}

std::uint32_t label_target(const script_graph& graph, std::uint32_t label, std::uint32_t from) {
  const std::uint32_t entry = target_entry(graph, label, from);
  return entry == UINT32_MAX ? 0 : entry_line(graph, entry);
}

const script_jump& jump_of(const script_graph& graph, std::uint32_t step) {
  return graph.jumps[first_at_least(graph.jumps, step, &script_jump::step)];
}

std::uint32_t chain_index(const script_graph& graph, std::uint32_t step) {
  return first_at_least(graph.chains, step, &script_chain::step);
}

const script_chain& chain_of(const script_graph& graph, std::uint32_t step) {
  return graph.chains[chain_index(graph, step)];
}

std::uint32_t first_step_of_line(const script_graph& graph, std::uint32_t line) {
  return first_at_least(graph.steps, line, &script_step::line);
}

std::uint32_t last_run_line(const script_graph& graph, std::uint32_t step) {
  return (graph.steps[step].effects & effect_jump) != 0 ? graph.steps[step].line : last_line_of(graph, step);
}

std::uint32_t last_line_of(const script_graph& graph, std::uint32_t step) {
  if (step + 1 >= graph.steps.size()) return graph.line_count;
  const std::uint32_t next = graph.steps[step + 1].line;
  return next > graph.steps[step].line ? next - 1 : graph.steps[step].line;
}

std::uint32_t node_id(const walk_node& node) {
  return node.step * nodes_per_step + static_cast<std::uint32_t>(node.state) * 2 + (node.chaining ? 1 : 0);
}

walk_node node_of(std::uint32_t id) {
  return {id / nodes_per_step, static_cast<std::uint8_t>((id % nodes_per_step) / 2), (id % 2) != 0};
}

std::uint32_t fan_node(const script_graph& graph, std::uint32_t index, std::uint8_t state) {
  return static_cast<std::uint32_t>(graph.steps.size()) * nodes_per_step + index * capture_states + state;
}

bool is_step_node(const script_graph& graph, std::uint32_t id) { return id < graph.steps.size() * nodes_per_step; }

bool is_fan_node(const script_graph& graph, std::uint32_t id) {
  return !is_step_node(graph, id) && id < end_node(graph, 0);
}

std::uint32_t end_node(const script_graph& graph, std::uint8_t state) {
  return fan_node(graph, static_cast<std::uint32_t>(graph.draws.size()), state);
}

std::uint32_t chain_node(const script_graph& graph, std::uint8_t state) {
  return end_node(graph, 0) + capture_states + state;
}

bool is_chain_node(const script_graph& graph, std::uint32_t id) { return id >= chain_node(graph, 0); }

std::uint8_t terminal_state(const script_graph& graph, std::uint32_t id) {
  return static_cast<std::uint8_t>((id - end_node(graph, 0)) % capture_states);
}

std::uint8_t node_state(const script_graph& graph, std::uint32_t id) {
  if (is_step_node(graph, id)) return node_of(id).state;
  return static_cast<std::uint8_t>((id - fan_node(graph, 0, 0)) % capture_states);
}

void walk_successors(const script_graph& graph, const graph_walk& walk, std::uint32_t id,
                     std::vector<std::uint32_t>& out) {
  successors_of(graph, id, walk.mended.empty() ? nullptr : &walk.mended, out);
}

void distinct_successors(const script_graph& graph, const graph_walk& walk, std::uint32_t id,
                         std::vector<std::uint32_t>& out) {
  walk_successors(graph, walk, id, out);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

std::vector<std::uint32_t> entry_nodes(const script_graph& graph, const graph_entries& entries) {
  std::vector<std::uint32_t> nodes;
  if (graph.steps.empty()) return nodes;
  for (std::uint8_t state = 0; state < capture_states; ++state) {
    const auto bit = static_cast<std::uint8_t>(1u << state);
    if ((entries.start_states & bit) != 0) nodes.push_back(node_id({0, state, false}));
    if ((entries.chaining_states & bit) != 0) nodes.push_back(node_id({0, state, true}));
    // A search of the new script starts at its first line.
    for (const auto& [label, states] : entries.labels) {
      if ((states & bit) != 0) nodes.push_back(after_found_line(graph, label_target(graph, label, 0), state));
    }
    for (const auto& [range, states] : entries.draws) {
      if ((states & bit) != 0) draw_successors(graph, range, 0, state, nodes);
    }
  }
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  return nodes;
}

graph_walk walk_graph(const script_graph& graph, std::uint8_t start_states) {
  graph_entries entries;
  entries.start_states = start_states;
  return walk_graph(graph, entries);
}

graph_walk walk_graph(const script_graph& graph, const graph_entries& entries, const std::vector<std::uint32_t>& mended) {
  graph_walk walk;
  walk.mended = mended;
  walk.reached.assign(graph.steps.size(), 0);
  walk.fan_reached.assign(graph.draws.size(), 0);
  walk.terminal_reached.assign(2 * capture_states, false);
  walk.chain_states.assign(graph.chains.size(), 0);
  walk.chain_jump_states.assign(graph.chains.size(), 0);
  walk.chain_relay_states.assign(graph.chains.size(), 0);
  const std::uint32_t terminals = end_node(graph, 0);
  const std::uint32_t fans = fan_node(graph, 0, 0);
  std::vector<std::uint32_t> work;
  auto visit = [&](std::uint32_t id) {
    if (id >= terminals) {
      walk.terminal_reached[id - terminals] = true;
      return;
    }
    std::uint8_t& bits = id >= fans ? walk.fan_reached[(id - fans) / capture_states] : walk.reached[id / nodes_per_step];
    const auto bit = static_cast<std::uint8_t>(1u << (id >= fans ? (id - fans) % capture_states : id % nodes_per_step));
    if ((bits & bit) != 0) return;
    bits |= bit;
    work.push_back(id);
  };
  walk.starts = entry_nodes(graph, entries);
  for (std::uint32_t id : walk.starts) visit(id);
  std::vector<std::uint32_t> next;
  while (!work.empty()) {
    const std::uint32_t id = work.back();
    work.pop_back();
    walk_successors(graph, walk, id, next);
    for (std::uint32_t to : next) {
      if (is_chain_node(graph, to) && is_step_node(graph, id)) {
        const walk_node node = node_of(id);
        const script_step& step = graph.steps[node.step];
        const std::uint32_t chain = chain_before(graph, node.step);
        const auto bit = static_cast<std::uint8_t>(1u << terminal_state(graph, to));
        const bool jumps = (step.effects & effect_jump) != 0;
        // A found chain on the line that runs as the scripts switch sets the next switch.
        const bool relays = node.chaining && (step.effects & effect_chain) != 0 && chain_of(graph, node.step).found;
        if (chain != UINT32_MAX) {
          (jumps ? walk.chain_jump_states : relays ? walk.chain_relay_states : walk.chain_states)[chain] |= bit;
        } else if (node.chaining) {
          (jumps ? walk.onward_jump_states : relays ? walk.onward_relay_states : walk.onward_states) |= bit;
        }
      }
      visit(to);
    }
  }
  work = std::vector<std::uint32_t>();
  // The reverse edges, grouped by the node they lead to: counted first, so
  // that they take no more room than they need.
  auto each_edge = [&](auto&& take) {
    auto edges_of = [&](std::uint32_t id) {
      // A draw or an answer whose label is missing ends the run like another: one edge.
      distinct_successors(graph, walk, id, next);
      for (std::uint32_t to : next) take(to, id);
    };
    for (std::uint32_t s = 0; s < walk.reached.size(); ++s) {
      for (std::uint32_t bit = 0; walk.reached[s] != 0 && bit < nodes_per_step; ++bit) {
        if ((walk.reached[s] & (1u << bit)) != 0) edges_of(s * nodes_per_step + bit);
      }
    }
    for (std::uint32_t f = 0; f < walk.fan_reached.size(); ++f) {
      for (std::uint32_t state = 0; walk.fan_reached[f] != 0 && state < capture_states; ++state) {
        if ((walk.fan_reached[f] & (1u << state)) != 0) edges_of(fans + f * capture_states + state);
      }
    }
  };
  // An edge between steps to the next step in the same state is not kept:
  // predecessors finds it again from the step before.
  auto kept = [&](std::uint32_t to, std::uint32_t from) { return !(to == from + nodes_per_step && to < fans); };
  std::size_t count = 0;
  each_edge([&](std::uint32_t to, std::uint32_t from) { count += kept(to, from) ? 1 : 0; });
  walk.reverse_edges.reserve(count);
  each_edge([&](std::uint32_t to, std::uint32_t from) {
    if (kept(to, from)) walk.reverse_edges.emplace_back(to, from);
  });
  std::sort(walk.reverse_edges.begin(), walk.reverse_edges.end());
  walk.reverse_edges.erase(std::unique(walk.reverse_edges.begin(), walk.reverse_edges.end()), walk.reverse_edges.end());
  return walk;
}

void predecessors(const script_graph& graph, const graph_walk& walk, std::uint32_t id, std::vector<std::uint32_t>& out) {
  out.clear();
  bool from_before = false;
  if (is_step_node(graph, id) && id >= nodes_per_step && node_reached(walk, id - nodes_per_step)) {
    walk_successors(graph, walk, id - nodes_per_step, out);
    from_before = std::find(out.begin(), out.end(), id) != out.end();
    out.clear();
  }
  if (from_before) out.push_back(id - nodes_per_step);
  const auto& edges = walk.reverse_edges;
  auto first = std::lower_bound(edges.begin(), edges.end(), std::pair<std::uint32_t, std::uint32_t>{id, 0});
  for (; first != edges.end() && first->first == id; ++first) out.push_back(first->second);
}

void spread_backwards(const script_graph& graph, const graph_walk& walk, std::vector<std::uint32_t>& work,
                      const std::function<void(std::uint32_t from)>& take) {
  std::vector<std::uint32_t> before;
  while (!work.empty()) {
    const std::uint32_t id = work.back();
    work.pop_back();
    predecessors(graph, walk, id, before);
    for (std::uint32_t from : before) take(from);
  }
}

bool node_reached(const graph_walk& walk, std::uint32_t id) {
  const auto steps = static_cast<std::uint32_t>(walk.reached.size()) * nodes_per_step;
  if (id < steps) return (walk.reached[id / nodes_per_step] & (1u << (id % nodes_per_step))) != 0;
  const auto fans = static_cast<std::uint32_t>(walk.fan_reached.size()) * capture_states;
  if (id < steps + fans) {
    return (walk.fan_reached[(id - steps) / capture_states] & (1u << ((id - steps) % capture_states))) != 0;
  }
  return walk.terminal_reached[id - steps - fans];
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
  spread_backwards(graph, walk, work, [&](std::uint32_t from) {
    if (can_end[from]) return;
    can_end[from] = true;
    work.push_back(from);
  });
  // The same bits turned into the answer: reached and unable to end.
  std::vector<bool>& never = can_end;
  never.resize(terminals);
  for (std::uint32_t id = 0; id < terminals; ++id) never[id] = node_reached(walk, id) && !never[id];
  return never;
}

std::vector<endless_loop> endless_loops(const script_graph& graph, const graph_walk& walk,
                                        const std::vector<bool>& never_ends) {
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
      walk_successors(graph, walk, id, f.next);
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
  std::vector<endless_loop> loops;
  std::vector<std::uint32_t> next;
  for (std::uint32_t c = 0; c < components; ++c) {
    bool leaves = false;
    for (std::uint32_t id : members[c]) {
      walk_successors(graph, walk, id, next);
      for (std::uint32_t to : next) leaves = leaves || to >= count || !never_ends[to] || component(to) != c;
    }
    if (leaves) continue;
    endless_loop loop;
    loop.nodes = members[c];
    std::sort(loop.nodes.begin(), loop.nodes.end());
    for (std::uint32_t id : loop.nodes) {
      if (is_step_node(graph, id)) loop.steps.push_back(node_of(id).step);
    }
    loop.steps.erase(std::unique(loop.steps.begin(), loop.steps.end()), loop.steps.end());
    if (!loop.steps.empty()) loops.push_back(std::move(loop));
  }
  std::sort(loops.begin(), loops.end(),
            [](const endless_loop& a, const endless_loop& b) { return a.steps < b.steps; });
  return loops;
}

std::vector<open_capture> unclosed_captures(const script_graph& graph, const graph_walk& walk,
                                            std::uint8_t open_past_chains) {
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
      std::vector<std::uint32_t> before;
      while (!work.empty()) {
        const auto [id, origin] = work.back();
        work.pop_back();
        predecessors(graph, walk, id, before);
        for (std::uint32_t from : before) {
          if ((node_state(graph, from) & capture) == 0) {
            const std::uint32_t step = node_of(from).step;
            auto [at, added] = openers.try_emplace(step, found.size());
            if (added) found.push_back({step, capture, false, UINT32_MAX});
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
      if ((state & capture) == 0) continue;
      const std::uint32_t end = end_node(graph, state);
      if (walk.terminal_reached[end - terminals]) work.emplace_back(end, 0);
      const std::uint32_t handover = chain_node(graph, state);
      if ((open_past_chains & capture) != 0 && walk.terminal_reached[handover - terminals]) work.emplace_back(handover, 0);
    }
    spread(work, seen, true);
    std::fill(seen.begin(), seen.end(), false);
    for (std::uint32_t s = 0; s < graph.steps.size(); ++s) {
      if ((graph.steps[s].effects & opens) == 0 || walk.reached[s] == 0) continue;
      if (is_mended(&walk.mended, s)) continue;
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
