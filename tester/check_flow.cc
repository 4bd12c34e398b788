// The checks of the control flow.
#include "tester/check_flow.h"

#include <algorithm>
#include <tuple>

#include "console/strings.h"
#include "interpreter/keyword_table.h"
#include "interpreter/line_rules.h"

namespace {

// The ranks: the order in which the checks report at one place.
enum flow_rank : std::uint32_t {
  // The rank decides only between reports with the same line and column; before compares it after
  // these two.
  rank_jump = 1,  // missing-label, with the label-blanks of each jump
  rank_unused_label,
  rank_unreachable,
  rank_never_ends,
  rank_capture,
  rank_chain,
  rank_last_line,
};

// Strips spaces only, so a tab stays part of the text. The result is a view into the argument,
// which must outlive it.
std::string_view trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  // For blanks alone the start would be npos, and substr would throw on it.
  if (start == std::string_view::npos) return "";
  return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

void add(flow_report& report, std::uint32_t rank, std::uint64_t order, std::uint32_t line, std::uint32_t column,
         severity level, std::string message, const char* check) {
  report.found.push_back({{0, line, column, level, std::move(message), check}, rank, order});
}

// The next order within a rank reported in one go.
std::uint64_t next_order(const flow_report& report) { return report.found.size(); }

std::string keyword_of_step(const script_step& step) {
  // The sentinel is no index into the keyword table, so it must be caught first.
  return step.keyword == no_keyword ? std::string() : std::string(keyword_tests()[step.keyword].keyword);
}

// Runs of consecutive numbers: "a to b" pieces.
template <typename Show>
std::string ranges(const std::vector<std::uint32_t>& values, Show show, std::string_view joiner) {
  // Expects ascending values. For 2, 3, 5 the pieces are "2 to 3" and "5", and the joiner " or "
  // gives "2 to 3 or 5"; commas stand between earlier pieces.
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

// A draw shown as its label; draws above 32767 are negative, so a run stops there.
struct show_draw {
  // The cast to 16 bits comes first, so a draw of 40000 shows as "@##-25536".
  std::string operator()(std::uint32_t r) const { return random_target(static_cast<std::uint16_t>(r)); }
  bool same_run(std::uint32_t a, std::uint32_t b) const { return (a > 32767) == (b > 32767); }
};

// Reports a jump at most once, at its keyword, however many of its labels are missing. The wording
// follows the kind of jump, since a missing label means a failed search for one kind and a lost
// answer or draw for another.
void check_jump(const script_graph& graph, std::uint32_t index, flow_report& report) {
  const script_jump& jump = graph.jumps[index];
  const script_step& step = graph.steps[jump.step];
  const std::vector<std::uint32_t> labels = jump_labels(graph, jump);
  // Positions are kept rather than label ids, because for a random jump position i is the target
  // of draw i + 1.
  std::vector<std::uint32_t> missing;  // indexes into labels
  for (std::uint32_t i = 0; i < labels.size(); ++i) {
    if (!label_found(graph, labels[i])) missing.push_back(i);
  }
  if (missing.empty()) return;
  std::string what;
  switch (jump.kind) {
    case jump_kind::label: {
      const std::string_view label = label_at(graph.labels, labels[0]);
      what = label.empty() ? "\"@GOTO@\" without a label looks for an empty line, and there is none"
                           : "no line is " + quoted(label) + ": the jump reads the script four times over and ends the run";
      break;
    }
    case jump_kind::yes_no:
    case jump_kind::choices: {
      std::vector<std::string> names;
      for (std::uint32_t i : missing) names.push_back(quoted(label_at(graph.labels, labels[i])));
      std::string list;
      for (std::size_t i = 0; i < names.size(); ++i) list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
      what = "no line is " + list + ": that answer ends the run";
      break;
    }
    case jump_kind::random: {
      std::vector<std::uint32_t> draws;
      for (std::uint32_t i : missing) draws.push_back(i + 1);
      // A range of 0 counts as 1, the same rule that add_near_lines applies to the draws.
      const std::uint32_t top = std::max<std::uint32_t>(jump.range, 1);
      what = "\"@RANDOM@\" draws 1 to " + std::to_string(top) + ", but no line is " +
             ranges(draws, show_draw{}, " or ") + ": such a draw ends the run";
      break;
    }
  }
  // The jump's index fills the upper half, leaving the lower half for the label-blanks reports of
  // the same jump, which start at + 1. So a jump's error sorts before its near lines, and both
  // before the next jump at that place.
  const std::uint64_t order = static_cast<std::uint64_t>(index) << 32;
  add(report, rank_jump, order, step.line, step.column, severity::error, what, "missing-label");
}

// Orders label ids by their trimmed texts, and finds a text among them.
struct by_trimmed_text {
  // Held by reference, so the table must outlive the comparer. The sort uses the overload for two
  // ids; equal_range needs the two mixed ones, since it compares an id with a text in either
  // order.
  const label_table& labels;
  bool operator()(std::uint32_t label, std::string_view text) const { return trimmed(label_at(labels, label)) < text; }
  bool operator()(std::string_view text, std::uint32_t label) const { return text < trimmed(label_at(labels, label)); }
  bool operator()(std::uint32_t a, std::uint32_t b) const {
    return trimmed(label_at(labels, a)) < trimmed(label_at(labels, b));
  }
};

// The labels that jumps name and no line is, sorted by their trimmed texts.
std::vector<std::uint32_t> missing_labels(const script_graph& graph) {
  // One flag for each label id, so a label named by many jumps enters the result once.
  std::vector<bool> named(label_count(graph.labels), false);
  for (const script_jump& jump : graph.jumps) {
    for (std::uint32_t label : jump_labels(graph, jump)) named[label] = named[label] || !label_found(graph, label);
  }
  std::vector<std::uint32_t> missing;
  for (std::uint32_t label = 0; label < named.size(); ++label) {
    if (named[label]) missing.push_back(label);
  }
  // flow_diagnostics_at searches this list by binary search with the same comparer, so the order
  // must stay by trimmed text.
  std::stable_sort(missing.begin(), missing.end(), by_trimmed_text{graph.labels});
  return missing;
}

// The label-blanks reports of a line whose trimmed text is that of the
// missing labels given: one for each jump that names one of them, in the
// order of the jumps and of their labels.
void add_near_lines(const flow_report& report, std::uint32_t line, const std::vector<std::uint32_t>& labels,
                    std::vector<ranked_diagnostic>& out) {
  // Works backwards from the labels to the jumps that name them, so a near line can be explained
  // by the line of each jump that misses it.
  const script_graph& graph = *report.graph;
  // 0 means that no draw leads to the label; otherwise the number is its place in random_labels
  // plus one.
  std::vector<std::uint32_t> draws(labels.size(), 0);  // the draw each label is the target of, if any
  for (std::size_t k = 0; k < labels.size(); ++k) {
    const auto at = std::find(graph.random_labels.begin(), graph.random_labels.end(), labels[k]);
    if (at != graph.random_labels.end()) draws[k] = static_cast<std::uint32_t>(at - graph.random_labels.begin()) + 1;
  }
  std::vector<std::pair<std::uint64_t, std::uint32_t>> found;  // (order, label)
  for (std::uint32_t j = 0; j < graph.jumps.size(); ++j) {
    const script_jump& jump = graph.jumps[j];
    // The + 1 steps past the order used by the jump's own missing-label error.
    const std::uint64_t order = (static_cast<std::uint64_t>(j) << 32) + 1;
    found.clear();
    if (jump.kind == jump_kind::random) {
      for (std::size_t k = 0; k < labels.size(); ++k) {
        // Comparing the draw with the range spares building the label list of a random jump. With
        // "@RANDOM@ 3" and the line "@##2 ", draw 2 is within 3 and gets order + 1; under
        // "@RANDOM@ 1" the same line would not be reported.
        if (draws[k] != 0 && draws[k] <= std::max<std::uint32_t>(jump.range, 1)) found.emplace_back(order + draws[k] - 1, labels[k]);
      }
    } else {
      const std::vector<std::uint32_t> named = jump_labels(graph, jump);
      for (std::uint32_t i = 0; i < named.size(); ++i) {
        // The position in the jump's own list sets the order, so the answers are reported as the
        // jump lists them.
        if (std::find(labels.begin(), labels.end(), named[i]) != labels.end()) found.emplace_back(order + i, named[i]);
      }
    }
    // Needed for the random branch, which goes through the labels in the caller's order and not by
    // draw.
    std::sort(found.begin(), found.end());
    for (const auto& [at, label] : found) {
      out.push_back({{0, line, 1, severity::warning,
                      "this line differs from " + quoted(label_at(graph.labels, label)) + " (the jump at line " +
                          std::to_string(graph.steps[jump.step].line) +
                          ") only in leading or trailing blanks, so the jump does not find it",
                      "label-blanks"},
                     rank_jump, at});
    }
  }
}

// The line groups whose last line the search of a reached jump finds: the
// walk reaches that line too. (A line a search finds ends its group: the
// jump lands on the next one.)
std::vector<bool> lines_found(const script_graph& graph, const graph_walk& walk) {
  // Indexed like the steps, but set only at the index group_of_line gives, the one next_unreached
  // reads.
  std::vector<bool> found(graph.steps.size(), false);
  for (const script_jump& jump : graph.jumps) {
    // A jump that is never reached never searches, so it must not make its target count as
    // reached.
    if (walk.reached[jump.step] == 0) continue;
    const std::uint32_t from = graph.steps[jump.step].line;
    for (std::uint32_t label : jump_labels(graph, jump)) {
      // The search depends on where the jump stands: with two equal labels, jumps on different
      // lines can find different ones. The answer 0 means that no line matches.
      const std::uint32_t target = label_target(graph, label, from);
      if (target == 0) continue;
      found[group_of_line(graph, target)] = true;
    }
  }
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

void check_never_ends(const script_graph& graph, const graph_walk& walk, flow_report& report) {
  const std::vector<bool> never = nodes_that_never_end(graph, walk);
  if (std::find(never.begin(), never.end(), true) == never.end()) return;
  // One error for each loop, not for each step in it.
  for (const std::vector<std::uint32_t>& loop : endless_loops(graph, never)) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> lines;
    for (std::uint32_t s : loop) {
      const script_step& step = graph.steps[s];
      lines.emplace_back(step.line, last_run_line(graph, s));
      // The label lines the loop's jumps find belong to it too.
      if ((step.effects & effect_jump) == 0) continue;
      for (std::uint32_t label : jump_labels(graph, jump_of(graph, s))) {
        const std::uint32_t target = label_target(graph, label, step.line);
        // A label on the last line has no line after it to land on. The binary search needs the
        // loop's steps in ascending order.
        if (target != 0 && target < graph.line_count &&
            std::binary_search(loop.begin(), loop.end(), first_step_of_line(graph, target + 1))) {
          lines.emplace_back(target, target);
        }
      }
    }
    // Read before the list is moved into the message on the next lines.
    const std::uint32_t first = std::min_element(lines.begin(), lines.end())->first;
    add(report, rank_never_ends, next_order(report), first, 1, severity::error,
        "the run can never end from here: it goes round " + line_range_list(std::move(lines)) + " for ever",
        "never-ends");
  }
}

void check_captures(const script_graph& graph, const graph_walk& walk, flow_report& report) {
  // The first pass reports captures at the line that opens them; the second goes over the steps
  // and looks at what a keyword meets when it runs.
  for (const open_capture& open : unclosed_captures(graph, walk)) {
    const script_step& step = graph.steps[open.step];
    const bool mail = open.capture == capture_mail;
    std::string where;
    if (open.reaches_end) where = "the end of the run";
    // UINT32_MAX marks that no second opening is reached. Both ways to lose a capture can hold at
    // once, and then they are joined with "or".
    if (open.reopened_at != UINT32_MAX) {
      if (!where.empty()) where += " or ";
      where += "another " + std::string(mail ? "\"@MAIL@\"" : "\"@NEWS@\"") + " (line " +
               std::to_string(graph.steps[open.reopened_at].line) + ")";
    }
    add(report, rank_capture, next_order(report), step.line, step.column, severity::warning,
        std::string(mail ? "the mail" : "the news") + " opened here can reach " + where + " without " +
            (mail ? "\"@MAILEND@\"" : "\"@NEWSEND@\" or \"@NEWSLINE@\""),
        "capture");
  }
  for (std::uint32_t s = 0; s < graph.steps.size(); ++s) {
    const std::uint8_t reached = walk.reached[s];
    if (reached == 0) continue;
    const script_step& step = graph.steps[s];
    // Gathers the capture states of every path to this step into one bit each, so the tests below
    // can tell "on some paths" from "on every path".
    std::uint8_t states = 0;  // the capture states the step is reached in
    for (std::uint8_t state = 0; state < capture_states; ++state) {
      // The walk keeps two bits for each state. For state 2 the mask is 3 << 4 = 48, and either of
      // these bits sets bit 2 of states.
      if ((reached & (3u << (state * 2))) != 0) states |= static_cast<std::uint8_t>(1u << state);
    }
    // State 0 is the one with no capture open, so the other three bits mean that some path arrives
    // with one, and a clear bit 0 means that all do.
    const bool ever_capturing = (states & 0b1110) != 0;
    const bool always_capturing = (states & 1) == 0;
    for (const auto& [closes, capture, name] :
         {std::tuple{effect_close_mail, capture_mail, "mail"}, std::tuple{effect_close_news, capture_news, "news"}}) {
      if ((step.effects & closes) == 0) continue;
      bool ever_open = false;
      for (std::uint8_t state = 0; state < capture_states; ++state) {
        // A state is itself a set of flags, so one state can have mail and news open together.
        ever_open = ever_open || ((states & (1u << state)) != 0 && (state & capture) != 0);
      }
      // One path with the capture open is enough to stay silent, since the keyword then does
      // something there.
      if (!ever_open) {
        add(report, rank_capture, next_order(report), step.line, step.column, severity::warning,
            quoted(keyword_of_step(step)) + " without an open " + name + " capture does nothing", "capture");
      }
    }
    if ((step.effects & effect_suppressed) != 0 && ever_capturing) {
      add(report, rank_capture, next_order(report), step.line, step.column, severity::warning,
          quoted(keyword_of_step(step)) + " does nothing while a mail or news capture is open (" +
              (always_capturing ? "on every path here" : "on some paths here") + ")",
          "capture");
    }
  }
}

void check_chains(const script_graph& graph, const graph_walk& walk, flow_report& report) {
  // The index also selects the chain's entry in walk.chain_states, so the two lists must stay
  // parallel.
  for (std::size_t c = 0; c < graph.chains.size(); ++c) {
    const script_chain& chain = graph.chains[c];
    const script_step& step = graph.steps[chain.step];
    if (chain.found) {
      // Reached, yet nothing is handed over: the run ends before it switches.
      if (walk.reached[chain.step] == 0 || walk.chain_states[c] != 0) continue;
      add(report, rank_chain, next_order(report), step.line, step.column, severity::warning,
          step.line == graph.line_count
              ? "a chain on the last line: the run ends before it switches, so " + quoted(chain.path) + " never runs"
              : "line " + std::to_string(step.line + 1) + " ends the run before the switch, so " + quoted(chain.path) +
                    " never runs",
          "unreachable");
      continue;
    }
    // This branch does not ask whether the chain is reached, so a script that is not found is
    // reported even on a line that never runs.
    add(report, rank_chain, next_order(report), step.line, step.column, severity::error,
        "the run would not find the script " + quoted(chain.path) + ": the chain is dropped", "missing-script");
  }
}

void check_last_line(const script_graph& graph, flow_report& report) {
  if (!graph.last_line_condition) return;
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

}  // namespace

// Runs the checks that need the whole script now and prepares the rest, which flow_diagnostics_at
// makes line by line. The report keeps pointers to the graph and the walk, so both must outlive
// it.
flow_report check_flow(const script_graph& graph, const graph_walk& walk) {
  flow_report report;
  report.graph = &graph;
  report.walk = &walk;
  for (std::uint32_t j = 0; j < graph.jumps.size(); ++j) check_jump(graph, j, report);
  check_never_ends(graph, walk, report);
  check_captures(graph, walk, report);
  check_chains(graph, walk, report);
  check_last_line(graph, report);
  // flow_diagnostics_at reads this list front to back by line, which works only once it is sorted.
  // Reports of one rank have different orders, so no ties are left for an unstable sort to
  // shuffle.
  std::sort(report.found.begin(), report.found.end(), before);
  report.missing = missing_labels(graph);
  // Must be filled before next_unreached, which reads it for each group.
  report.found_last = lines_found(graph, walk);
  next_unreached(report);
  return report;
}

// Meant to be called with rising line numbers: the place in the sorted list and the ranges only
// move forward. New reports go behind whatever out already holds.
void flow_diagnostics_at(flow_report& report, std::uint32_t line, std::string_view text,
                         std::vector<ranked_diagnostic>& out) {
  const std::size_t first = out.size();
  // Takes reports of earlier lines as well, so one for a line that was passed over is not lost.
  while (report.next_found < report.found.size() && report.found[report.next_found].item.line <= line) {
    out.push_back(report.found[report.next_found++]);
  }
  if (!report.missing.empty()) {
    // Kept in the report because key is a view into it. Upper case lets a line match a label
    // whatever its case.
    report.upper = upper_case(text);
    const std::string_view key = trimmed(report.upper);
    const auto [first, last] =
        std::equal_range(report.missing.begin(), report.missing.end(), key, by_trimmed_text{report.graph->labels});
    // These two names hide the outer first inside this block; the sort below uses the outer one.
    if (first != last) add_near_lines(report, line, std::vector<std::uint32_t>(first, last), out);
  }
  // The text must begin with "@#" in column 1, so a label with a leading blank gets no note.
  // "@##1" begins so too and is tested like other labels.
  if (text.substr(0, 2) == "@#" && unused_label(report, line)) {
    out.push_back({{0, line, 1, severity::note, "no jump of the script finds this label", "unused-label"},
                   rank_unused_label, 0});
  }
  while (!report.unreached.empty() && report.unreached.front().first <= line) add_unreached(report, out);
  // Sorts only what this call added. The sources above are appended one after another, so their
  // reports can be out of order among themselves.
  std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                   [](const ranked_diagnostic& a, const ranked_diagnostic& b) { return before(a, b); });
}

// For use after the last line: drains the sorted list and the ranges still to come. With no line
// text here, it adds no label-blanks or unused-label reports.
void remaining_flow_diagnostics(flow_report& report, std::vector<ranked_diagnostic>& out) {
  const std::size_t first = out.size();
  while (report.next_found < report.found.size()) out.push_back(report.found[report.next_found++]);
  while (!report.unreached.empty()) add_unreached(report, out);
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
