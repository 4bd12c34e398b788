// The flow of one script for the language server.
#include "tester/lsp_script.h"

#include <algorithm>
#include <tuple>

#include "console/strings.h"
#include "interpreter/line_rules.h"
#include "tester/check_diagnostics.h"

namespace {

// Its two characters are also the distance from the start of a label line to the label's name.
constexpr std::string_view label_keyword = "@#";

// The test of the jump or chain keyword in the step's text, with its offset in it.
keyword_match flow_keyword(std::string_view step_text, flow_kind flow) {
  // The first match of the wanted kind wins. Without one the result is empty, and the callers
  // check its test for null.
  for (const keyword_match& match : matching_keywords(upper_case(step_text))) {
    if (match.test->flow == flow) return match;
  }
  return {};
}

// The columns of a keyword of a step: (keyword, operand).
std::pair<std::uint32_t, std::uint32_t> keyword_columns(const script_view& view, const script_step& step,
                                                        flow_kind flow, const keyword_test*& test) {
  const std::string& text = view.lines[step.line - 1];
  // Steps count columns from 1 and the sites from 0. The bound keeps a column past the end from
  // making substr throw.
  const std::size_t step_start = std::min<std::size_t>(step.column - 1, text.size());
  const keyword_match match = flow_keyword(std::string_view(text).substr(step_start), flow);
  test = match.test;
  const std::size_t keyword = step_start + match.offset;
  // The operand position counts from 1 at the keyword's first character: a keyword at column 3
  // with position 8 has its operand at column 10. A line that ends earlier puts the operand at its
  // end.
  const std::size_t operand = test == nullptr ? keyword : std::min(text.size(), keyword + test->operand_position - 1);
  return {static_cast<std::uint32_t>(keyword), static_cast<std::uint32_t>(operand)};
}

// The targets of every jump, in order.
std::vector<std::vector<std::uint32_t>> all_targets(const script_view& view) {
  std::vector<std::vector<std::uint32_t>> targets;
  for (const jump_site& jump : view.jumps) targets.push_back(jump.targets);
  return targets;
}

}  // namespace

script_view view_script(const std::vector<std::string>& lines, const std::string& directory) {
  script_view view;
  for (const std::string& line : lines) {
    // The text before the byte is still a line of the script; the lines after it are dropped.
    const std::size_t end = line.find('\x1a');  // a byte 26 ends the file
    view.lines.push_back(cut_text(std::string_view(line).substr(0, end)));
    if (end != std::string::npos) break;
  }
  // A view has at least one line, even for an empty file.
  if (view.lines.empty()) view.lines.emplace_back();
  view.graph.directory = directory;
  // The graph is built in a fixed order: all lines are added, then each is matched with its number
  // from 1, then the graph is finished. The jumps and chains below are read from the finished
  // graph.
  for (const std::string& line : view.lines) add_graph_line(view.graph, line);
  for (std::uint32_t i = 0; i < view.lines.size(); ++i) match_graph_line(view.graph, i + 1, view.lines[i]);
  finish_graph(view.graph);

  for (const script_jump& jump : view.graph.jumps) {
    const script_step& step = view.graph.steps[jump.step];
    jump_site site;
    site.line = step.line;
    std::tie(site.keyword_column, site.operand_column) = keyword_columns(view, step, flow_kind::jump, site.keyword);
    site.end_column = static_cast<std::uint32_t>(view.lines[step.line - 1].size());
    site.labels = jump_labels(view.graph, jump);
    // The targets stay parallel to the labels: an entry is added for each label, also when the
    // search finds nothing.
    for (const std::uint32_t label : site.labels) site.targets.push_back(label_target(view.graph, label, step.line));
    // Each site in the view has a keyword, so later code may read through it without a check. A
    // dropped site also means that an index into these jumps need not fit the graph's own list.
    if (site.keyword != nullptr) view.jumps.push_back(std::move(site));
  }
  for (const script_chain& chain : view.graph.chains) {
    const script_step& step = view.graph.steps[chain.step];
    chain_site site;
    site.line = step.line;
    // A chain site does not store its keyword; the test only decides whether the site is kept.
    const keyword_test* test = nullptr;
    std::tie(site.keyword_column, site.operand_column) = keyword_columns(view, step, flow_kind::chain, test);
    site.end_column = static_cast<std::uint32_t>(view.lines[step.line - 1].size());
    site.path = chain.path;
    if (test != nullptr) view.chains.push_back(std::move(site));
  }
  return view;
}

bool is_script_name(std::string_view name) {
  // The length test excludes a name that is nothing but the extension.
  return name.size() > 4 && upper_case(name.substr(name.size() - 4)) == ".ZYN";
}

// Two characters are enough to decide, and a shorter or empty line is handled by the cut as well.
bool is_label_line(std::string_view text) { return starts_with_keyword(upper_case(text.substr(0, 2)), label_keyword); }

const jump_site* jump_at(const script_view& view, std::uint32_t line, std::uint32_t column) {
  for (const jump_site& jump : view.jumps) {
    // The end column is included, so a cursor just behind the last character still belongs to the
    // jump.
    if (jump.line == line && column >= jump.keyword_column && column <= jump.end_column) return &jump;
  }
  return nullptr;
}

const chain_site* chain_at(const script_view& view, std::uint32_t line, std::uint32_t column) {
  for (const chain_site& chain : view.chains) {
    if (chain.line == line && column >= chain.keyword_column && column <= chain.end_column) return &chain;
  }
  return nullptr;
}

std::string_view label_text(const script_view& view, std::uint32_t label) { return label_at(view.graph.labels, label); }

// The pointers lead into the view's own jumps and hold only while the view stays unchanged;
// rename_label compares their addresses. The line must be a real one from 1, since a target of 0
// stands for a search that found nothing.
std::vector<const jump_site*> jumps_to_line(const script_view& view, std::uint32_t line) {
  std::vector<const jump_site*> found;
  for (const jump_site& jump : view.jumps) {
    if (std::find(jump.targets.begin(), jump.targets.end(), line) != jump.targets.end()) found.push_back(&jump);
  }
  return found;
}

std::vector<std::uint32_t> lines_differing_in_blanks(const script_view& view, std::string_view label) {
  std::vector<std::uint32_t> lines;
  const std::string_view core = trimmed_blanks(label);
  for (std::uint32_t i = 0; i < view.lines.size(); ++i) {
    const std::string upper = upper_case(view.lines[i]);
    // The label is expected in capitals. For "@#DONE" a line "@#Done " with a blank at its end is
    // listed, while "@#Done" is equal and left out. A label of blanks alone would match every
    // blank line, so it matches none.
    if (upper != label && trimmed_blanks(upper) == core && !core.empty()) lines.push_back(i + 1);
  }
  return lines;
}

std::string why_not_found(const script_view& view, std::uint32_t label) {
  const std::string_view text = label_text(view, label);
  std::string why = "no line of the script is " + quoted(text) + ", so the search reads the script four times over and ends the run";
  const std::vector<std::uint32_t> near = lines_differing_in_blanks(view, text);
  // Only the first such line is named in the message.
  if (!near.empty()) {
    why += "; line " + std::to_string(near.front()) + " differs from it only in blanks at its start or end";
  }
  return why;
}

rename_plan prepare_label_rename(const script_view& view, std::uint32_t line) {
  rename_plan plan;
  // The range is tested before the line is read, as the line number may come from outside the
  // script.
  if (line == 0 || line > view.lines.size() || !is_label_line(view.lines[line - 1])) {
    plan.refusal = "only a label line (one that starts with \"@#\") and the jumps to it can be renamed";
    return plan;
  }
  plan.name_column = static_cast<std::uint32_t>(label_keyword.size());
  for (const jump_site* jump : jumps_to_line(view, line)) {
    // A rename rewrites the operand of each jump to the line, so a single jump of another kind
    // refuses the whole rename.
    if (jump->keyword->id != keyword_id::goto_) {
      plan.refusal = "line " + std::to_string(line) + " is the target of " + std::string(jump->keyword->keyword) +
                     " at line " + std::to_string(jump->line) + ", whose label comes from its answer or its draw";
      return plan;
    }
  }
  return plan;
}

rename_plan rename_label(const script_view& view, std::uint32_t line, std::string_view new_name) {
  rename_plan plan = prepare_label_rename(view, line);
  if (!plan.refusal.empty()) return plan;
  // "@#NEW" and "NEW" ask for the same label; the prefix already in the line is not replaced.
  if (new_name.substr(0, 2) == label_keyword) new_name.remove_prefix(2);
  // The empty name is ruled out first because the later tests read its first and last character.
  // The length test counts the prefix too.
  if (new_name.empty()) {
    plan.refusal = "a label needs a name after \"@#\"";
  } else if (new_name.find_first_of("\r\n") != std::string_view::npos) {
    plan.refusal = "a label is one line";
  } else if (new_name.front() == ' ' || new_name.back() == ' ') {
    plan.refusal = "a blank at the end of a label is part of it, so a jump written without it would not find it";
  } else if (std::string(label_keyword) .append(new_name).size() > max_text) {
    plan.refusal = "a line holds at most 255 characters";
  }
  if (!plan.refusal.empty()) return plan;

  const std::vector<const jump_site*> renamed = jumps_to_line(view, line);
  // The edits are made on this copy as well as in the plan, so that the result can be tried before
  // it is offered.
  std::vector<std::string> lines = view.lines;
  // Replaces the rest of the line from the given column. The end column is taken from the
  // unchanged view, because the edits apply to the text the view was made from.
  const auto edit = [&](std::uint32_t at_line, std::uint32_t from) {
    plan.edits.push_back({at_line, from, static_cast<std::uint32_t>(view.lines[at_line - 1].size()), std::string(new_name)});
    std::string& text = lines[at_line - 1];
    text = text.substr(0, from) + std::string(new_name);
  };
  edit(line, plan.name_column);
  for (const jump_site* jump : renamed) {
    // The operand equals the label line in capitals, so its name starts as far in.
    edit(jump->line, jump->operand_column + plan.name_column);
  }
  // Reads the renamed script from scratch, so that each search runs over the new texts. This shows
  // a jump that would now stop at another line with the new name, or one that now finds the
  // renamed line.
  const script_view after = view_script(lines, view.graph.directory);
  const std::vector<std::vector<std::uint32_t>> before_targets = all_targets(view);
  // Jumps are paired by their place in the two views.
  for (std::size_t j = 0; j < view.jumps.size() && j < after.jumps.size(); ++j) {
    const bool is_renamed = std::find(renamed.begin(), renamed.end(), &view.jumps[j]) != renamed.end();
    const std::vector<std::uint32_t>& now = after.jumps[j].targets;
    // A renamed jump must still have the label line among its targets; any other jump must keep
    // exactly the targets it had.
    const bool same = is_renamed ? std::find(now.begin(), now.end(), line) != now.end() : now == before_targets[j];
    if (same) continue;
    // Names the first line found for the message and passes over the zeros of failed searches.
    const auto found = [](const std::vector<std::uint32_t>& targets) {
      const auto it = std::find_if(targets.begin(), targets.end(), [](std::uint32_t t) { return t != 0; });
      return it == targets.end() ? std::string("no line") : "line " + std::to_string(*it);
    };
    // A refused plan carries no edits, so a caller cannot apply half of a rename.
    plan.edits.clear();
    plan.refusal = "the jump at line " + std::to_string(view.jumps[j].line) + " would then find " + found(now) +
                   " instead of " + found(is_renamed ? std::vector<std::uint32_t>{line} : before_targets[j]);
    return plan;
  }
  return plan;
}
