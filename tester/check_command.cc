// zyntest --check.
#include "tester/check_command.h"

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
#include "tester/start_up.h"

namespace {

// One script being checked.
struct checked_script {
  std::string shown;   // the name in the diagnostics
  std::string path;    // the file read
  bool first = false;  // given on the command line: the pre-check reads it
  bool readable = true;
  int read_error = 0;  // errno of a failed reading
  script_graph graph;
  std::uint8_t start_states = 0;
  std::uint8_t walked_states = 0;
  graph_walk walk;
};

struct check_run {
  std::deque<checked_script> scripts;
  std::unordered_map<std::string, std::uint32_t> index;  // path -> place in scripts
};

// Reads the script twice to build its graph: the steps, then the lines its labels find.
bool read_script(checked_script& script) {
  text_reader reader;
  std::string spill;  // a line that the reader's block does not hold whole
  if (!open_text(reader, script.path, check_line_limit)) return false;
  do {
    const std::string_view line = read_text_line_view(reader, spill);
    add_graph_line(script.graph, line.substr(0, max_text));
  } while (!text_at_end(reader));
  close_text(reader);

  if (!open_text(reader, script.path, check_line_limit)) return false;
  std::uint32_t number = 0;
  do {
    const std::string_view line = read_text_line_view(reader, spill);
    match_graph_line(script.graph, ++number, line.substr(0, max_text));
  } while (!text_at_end(reader) && number < script.graph.line_count);
  close_text(reader);
  finish_graph(script.graph);
  // No text is looked up from here on (the report finds labels by their
  // lines), and only missing labels are named.
  keep_missing_label_texts(script.graph);
  return true;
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

// Looks for the scripts the chains of the script ask for, as the run does.
void find_chains(check_run& run, std::uint32_t at, std::vector<std::uint32_t>& targets) {
  checked_script& script = run.scripts[at];
  targets.assign(script.graph.chains.size(), UINT32_MAX);
  for (std::size_t c = 0; c < script.graph.chains.size(); ++c) {
    script_chain& chain = script.graph.chains[c];
    const std::string path = find_file_case(chain.path);
    chain.found = file_exists(path);
    if (chain.found) targets[c] = add_script(run, path, path, false, run.scripts[at].graph.directory);
  }
}

// Walks every script from the capture states it can be entered in, until the
// states handed over by the chains no longer grow.
void walk_scripts(check_run& run, const std::vector<std::vector<std::uint32_t>>& targets) {
  bool changed = true;
  while (changed) {
    changed = false;
    for (std::uint32_t i = 0; i < run.scripts.size(); ++i) {
      checked_script& script = run.scripts[i];
      if (script.start_states == script.walked_states && script.walked_states != 0) continue;
      // A script that only unreachable lines chain to is walked as the run would start it.
      const std::uint8_t states = script.start_states != 0 ? script.start_states : 1;
      if (states == script.walked_states) continue;
      script.walk = walk_graph(script.graph, states);
      script.walked_states = states;
      for (std::size_t c = 0; c < targets[i].size(); ++c) {
        if (targets[i][c] == UINT32_MAX) continue;
        checked_script& target = run.scripts[targets[i][c]];
        const std::uint8_t grown = target.start_states | script.walk.chain_states[c];
        if (grown != target.start_states) {
          target.start_states = grown;
          changed = true;
        }
      }
    }
  }
}

// Hands the diagnostics of one script to the sink in the report's order.
struct script_reporter {
  const check_request& request;
  const checked_script& script;
  std::uint32_t file = 0;
  const diagnostic_sink& sink;
  std::vector<std::string> ignored;  // the checks silenced on the line being reported

  void emit(diagnostic item, std::string_view source) const {
    for (const std::string& name : ignored) {
      if (name == item.check) return;
    }
    item.file = file;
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
void report_script(const check_request& request, const checked_script& script, std::uint32_t file,
                   const diagnostic_sink& sink) {
  script_reporter reporter{request, script, file, sink, {}};
  if (!script.readable) {
    reporter.emit({0, 1, 1, severity::error, "the script cannot be read: " + std::string(std::strerror(script.read_error)),
                   "missing-script"},
                  "");
  }
  flow_report flow = check_flow(script.graph, script.walk);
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

check_outcome stream_check(const check_request& request, const diagnostic_sink& sink) {
  check_outcome outcome;
  check_run run;
  std::vector<std::vector<std::uint32_t>> targets;
  for (const std::string& argument : request.scripts) {
    const std::string path = file_exists(argument) ? argument : find_file_case(argument);
    text_reader probe;
    if (!open_text(probe, path, check_line_limit)) {
      error_line("zyntest: cannot read " + argument + ": " + std::strerror(errno));
      outcome.status = 2;
      continue;
    }
    close_text(probe);
    const std::uint32_t at = add_script(run, argument, path, true, directory_of(argument));
    run.scripts[at].start_states = 1;
  }
  // Every script found is read and its chains looked for; new ones join the end.
  for (std::uint32_t at = 0; at < run.scripts.size(); ++at) {
    checked_script& script = run.scripts[at];
    if (!read_script(script)) {
      script.readable = false;
      script.read_error = errno;
      script.graph = script_graph{};
      add_graph_line(script.graph, "");
      match_graph_line(script.graph, 1, "");
      finish_graph(script.graph);
    }
    targets.emplace_back();
    find_chains(run, at, targets.back());
  }
  walk_scripts(run, targets);
  for (std::uint32_t at = 0; at < run.scripts.size(); ++at) report_script(request, run.scripts[at], at, sink);
  for (const checked_script& script : run.scripts) {
    outcome.shown.push_back(script.shown);
    outcome.paths.push_back(script.path);
  }
  return outcome;
}

check_outcome check_scripts(const check_request& request) {
  std::vector<diagnostic> all;
  check_outcome outcome =
      stream_check(request, [&](const diagnostic& item, std::string_view, std::string_view) { all.push_back(item); });
  outcome.diagnostics = std::move(all);
  return outcome;
}

int run_check(const check_request& request) {
  const bool colour = standard_output_colour(request.colour);
  std::string out;
  int errors = 0;
  int warnings = 0;
  const check_outcome outcome =
      stream_check(request, [&](const diagnostic& item, std::string_view shown, std::string_view source) {
        if (item.level == severity::error) ++errors;
        if (item.level == severity::warning) ++warnings;
        out += diagnostic_line(item, shown, colour) + "\n";
        if (colour) out += caret_lines(source, item.column, colour);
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
