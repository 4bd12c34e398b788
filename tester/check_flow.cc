// The checks of the control flow.
#include "tester/check_flow.h"

#include <algorithm>
#include <set>

#include "console/strings.h"
#include "interpreter/keyword_table.h"
#include "interpreter/line_rules.h"

namespace {

std::string trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return "";
  return std::string(text.substr(start, text.find_last_not_of(' ') - start + 1));
}

void add(std::vector<diagnostic>& out, std::uint32_t line, std::uint32_t column, severity level, std::string message,
         const char* check) {
  out.push_back({0, line, column, level, std::move(message), check});
}

std::string keyword_of_step(const script_step& step) {
  return step.keyword == UINT8_MAX ? std::string() : std::string(keyword_tests()[step.keyword].keyword);
}

// Runs of consecutive numbers: "a to b" pieces.
template <typename Show>
std::string ranges(const std::vector<std::uint32_t>& values, Show show, std::string_view joiner) {
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < values.size();) {
    std::size_t j = i;
    while (j + 1 < values.size() && values[j + 1] == values[j] + 1 && show.same_run(values[j], values[j + 1])) ++j;
    pieces.push_back(j == i ? show(values[i]) : show(values[i]) + " to " + show(values[j]));
    i = j + 1;
  }
  std::string text;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) text += i + 1 == pieces.size() ? std::string(joiner) : ", ";
    text += pieces[i];
  }
  return text;
}

struct show_number {
  std::string operator()(std::uint32_t n) const { return std::to_string(n); }
  bool same_run(std::uint32_t, std::uint32_t) const { return true; }
};

// A draw shown as its label; draws above 32767 are negative, so a run stops there.
struct show_draw {
  std::string operator()(std::uint32_t r) const { return random_target(static_cast<std::uint16_t>(r)); }
  bool same_run(std::uint32_t a, std::uint32_t b) const { return (a > 32767) == (b > 32767); }
};

void check_jump(const script_graph& graph, const script_jump& jump, const flow_notes& notes,
                std::vector<diagnostic>& out) {
  const script_step& step = graph.steps[jump.step];
  const std::vector<std::uint32_t> labels = jump_labels(graph, jump);
  std::vector<std::uint32_t> missing;  // indexes into labels
  for (std::uint32_t i = 0; i < labels.size(); ++i) {
    if (graph.label_lines[labels[i]].empty()) missing.push_back(i);
  }
  if (missing.empty()) return;
  std::string what;
  switch (jump.kind) {
    case jump_kind::label: {
      const std::string& label = graph.labels[labels[0]];
      what = label.empty() ? "\"@GOTO@\" without a label looks for an empty line, and there is none"
                           : "no line is " + quoted(label) + ": the jump reads the script four times over and ends the run";
      break;
    }
    case jump_kind::yes_no:
    case jump_kind::choices: {
      std::vector<std::string> names;
      for (std::uint32_t i : missing) names.push_back(quoted(graph.labels[labels[i]]));
      std::string list;
      for (std::size_t i = 0; i < names.size(); ++i) list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
      what = "no line is " + list + ": that answer ends the run";
      break;
    }
    case jump_kind::random: {
      std::vector<std::uint32_t> draws;
      for (std::uint32_t i : missing) draws.push_back(i + 1);
      const std::uint32_t top = std::max<std::uint32_t>(jump.range, 1);
      what = "\"@RANDOM@\" draws 1 to " + std::to_string(top) + ", but no line is " +
             ranges(draws, show_draw{}, " or ") + ": such a draw ends the run";
      break;
    }
  }
  add(out, step.line, step.column, severity::error, what, "missing-label");
  for (std::uint32_t i : missing) {
    const std::string& label = graph.labels[labels[i]];
    auto near = notes.near_lines.find(trimmed(label));
    if (near == notes.near_lines.end()) continue;
    for (std::uint32_t line : near->second) {
      add(out, line, 1, severity::warning,
          "this line differs from " + quoted(label) + " (the jump at line " + std::to_string(step.line) +
              ") only in leading or trailing blanks, so the jump does not find it",
          "label-blanks");
    }
  }
}

// The lines the walk reaches: by running a step of them, or as the label a search finds.
std::vector<bool> reached_lines(const script_graph& graph, const graph_walk& walk) {
  std::vector<bool> reached(graph.line_count, false);
  for (std::uint32_t s = 0; s < graph.steps.size(); ++s) {
    if (walk.reached[s] == 0) continue;
    const script_step& step = graph.steps[s];
    reached[step.line - 1] = true;
    if ((step.effects & effect_jump) == 0) continue;
    for (std::uint32_t label : jump_labels(graph, graph.jumps[step.jump])) {
      if (const std::uint32_t target = label_target(graph, label, step.line); target != 0) reached[target - 1] = true;
    }
  }
  return reached;
}

void check_unreachable(const script_graph& graph, const graph_walk& walk, const flow_notes& notes,
                       std::vector<diagnostic>& out) {
  const std::vector<bool> reached = reached_lines(graph, walk);
  for (std::uint32_t line = 1; line <= graph.line_count;) {
    if (reached[line - 1]) {
      ++line;
      continue;
    }
    std::uint32_t last = line;
    bool only_comments = notes.comment[line - 1];
    while (last < graph.line_count && !reached[last]) {
      only_comments = only_comments && notes.comment[last];
      ++last;
    }
    // Comments do nothing wherever they stand.
    if (!only_comments) {
      add(out, line, 1, severity::warning,
          last == line ? "line " + std::to_string(line) + " is never reached"
                       : "lines " + std::to_string(line) + " to " + std::to_string(last) + " are never reached",
          "unreachable");
    }
    line = last + 1;
  }
}

void check_unused_labels(const script_graph& graph, std::vector<diagnostic>& out) {
  std::vector<bool> used(graph.line_count, false);
  for (const script_jump& jump : graph.jumps) {
    for (std::uint32_t label : jump_labels(graph, jump)) {
      if (const std::uint32_t target = label_target(graph, label, graph.steps[jump.step].line); target != 0) {
        used[target - 1] = true;
      }
    }
  }
  for (std::uint32_t line : graph.label_like_lines) {
    if (!used[line - 1]) add(out, line, 1, severity::note, "no jump of the script finds this label", "unused-label");
  }
}

void check_never_ends(const script_graph& graph, const graph_walk& walk, std::vector<diagnostic>& out) {
  const std::vector<bool> never = nodes_that_never_end(graph, walk);
  if (std::find(never.begin(), never.end(), true) == never.end()) return;
  for (const std::vector<std::uint32_t>& loop : endless_loops(graph, never)) {
    std::vector<std::uint32_t> lines;
    for (std::uint32_t s : loop) {
      const script_step& step = graph.steps[s];
      lines.push_back(step.line);
      // The label lines the loop's jumps find belong to it too.
      if ((step.effects & effect_jump) == 0) continue;
      for (std::uint32_t label : jump_labels(graph, graph.jumps[step.jump])) {
        const std::uint32_t target = label_target(graph, label, step.line);
        if (target != 0 && target < graph.line_count &&
            std::binary_search(loop.begin(), loop.end(), graph.line_steps[target])) {
          lines.push_back(target);
        }
      }
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    add(out, lines.front(), 1, severity::error,
        "the run can never end from here: it goes round " + line_list(lines) + " for ever", "never-ends");
  }
}

void check_captures(const script_graph& graph, const graph_walk& walk, std::vector<diagnostic>& out) {
  for (const open_capture& open : unclosed_captures(graph, walk)) {
    const script_step& step = graph.steps[open.step];
    const bool mail = open.capture == capture_mail;
    std::string where;
    if (open.reaches_end) where = "the end of the run";
    if (open.reopened_at != UINT32_MAX) {
      if (!where.empty()) where += " or ";
      where += "another " + std::string(mail ? "\"@MAIL@\"" : "\"@NEWS@\"") + " (line " +
               std::to_string(graph.steps[open.reopened_at].line) + ")";
    }
    add(out, step.line, step.column, severity::warning,
        std::string(mail ? "the mail" : "the news") + " opened here can reach " + where + " without " +
            (mail ? "\"@MAILEND@\"" : "\"@NEWSEND@\" or \"@NEWSLINE@\""),
        "capture");
  }
  for (std::uint32_t s = 0; s < graph.steps.size(); ++s) {
    const std::uint8_t reached = walk.reached[s];
    if (reached == 0) continue;
    const script_step& step = graph.steps[s];
    std::uint8_t states = 0;  // the capture states the step is reached in
    for (std::uint8_t state = 0; state < capture_states; ++state) {
      if ((reached & (3u << (state * 2))) != 0) states |= static_cast<std::uint8_t>(1u << state);
    }
    const bool ever_capturing = (states & 0b1110) != 0;
    const bool always_capturing = (states & 1) == 0;
    for (const auto& [closes, capture, name] :
         {std::tuple{effect_close_mail, capture_mail, "mail"}, std::tuple{effect_close_news, capture_news, "news"}}) {
      if ((step.effects & closes) == 0) continue;
      bool ever_open = false;
      for (std::uint8_t state = 0; state < capture_states; ++state) {
        ever_open = ever_open || ((states & (1u << state)) != 0 && (state & capture) != 0);
      }
      if (!ever_open) {
        add(out, step.line, step.column, severity::warning,
            quoted(keyword_of_step(step)) + " without an open " + name + " capture does nothing", "capture");
      }
    }
    if ((step.effects & effect_suppressed) != 0 && ever_capturing) {
      add(out, step.line, step.column, severity::warning,
          quoted(keyword_of_step(step)) + " does nothing while a mail or news capture is open (" +
              (always_capturing ? "on every path here" : "on some paths here") + ")",
          "capture");
    }
  }
}

void check_chains(const script_graph& graph, const graph_walk& walk, std::vector<diagnostic>& out) {
  for (std::size_t c = 0; c < graph.chains.size(); ++c) {
    const script_chain& chain = graph.chains[c];
    const script_step& step = graph.steps[chain.step];
    if (chain.found) {
      // Reached, yet nothing is handed over: the run ends before it switches.
      if (walk.reached[chain.step] == 0 || walk.chain_states[c] != 0) continue;
      add(out, step.line, step.column, severity::warning,
          step.line == graph.line_count
              ? "a chain on the last line: the run ends before it switches, so " + quoted(chain.path) + " never runs"
              : "line " + std::to_string(step.line + 1) + " ends the run before the switch, so " + quoted(chain.path) +
                    " never runs",
          "unreachable");
      continue;
    }
    add(out, step.line, step.column, severity::error,
        "the run would not find the script " + quoted(chain.path) + ": the chain is dropped", "missing-script");
  }
}

void check_last_line(const script_graph& graph, std::vector<diagnostic>& out) {
  const script_step& step = graph.steps[graph.line_steps[graph.line_count - 1]];
  if ((step.effects & effect_condition) == 0) return;
  add(out, step.line, step.column, severity::warning,
      "a condition on the last line: the run ends before its rest can run", "last-line");
}

}  // namespace

void note_line(flow_notes& notes, std::string_view text) { notes.comment.push_back(text.substr(0, 3) == "@;@"); }

std::vector<std::string> trimmed_labels(const script_graph& graph) {
  std::vector<std::string> labels;
  for (std::uint32_t id = 0; id < graph.labels.size(); ++id) {
    if (graph.label_lines[id].empty()) labels.push_back(trimmed(graph.labels[id]));
  }
  std::sort(labels.begin(), labels.end());
  return labels;
}

void note_near_label(flow_notes& notes, const std::vector<std::string>& trimmed_labels, std::uint32_t line,
                     std::string_view text) {
  if (trimmed_labels.empty()) return;
  const std::string key = trimmed(upper_case(text));
  if (std::binary_search(trimmed_labels.begin(), trimmed_labels.end(), key)) notes.near_lines[key].push_back(line);
}

void check_flow(const script_graph& graph, const graph_walk& walk, const flow_notes& notes,
                std::vector<diagnostic>& out) {
  for (const script_jump& jump : graph.jumps) check_jump(graph, jump, notes, out);
  check_unused_labels(graph, out);
  check_unreachable(graph, walk, notes, out);
  check_never_ends(graph, walk, out);
  check_captures(graph, walk, out);
  check_chains(graph, walk, out);
  check_last_line(graph, out);
}

std::string line_list(const std::vector<std::uint32_t>& lines) {
  return (lines.size() == 1 ? "line " : "lines ") + ranges(lines, show_number{}, " and ");
}
