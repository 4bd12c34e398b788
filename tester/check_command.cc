// zyntest --check.
#include "tester/check_command.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <set>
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
  script_graph graph;
  flow_notes notes;
  std::vector<diagnostic> found;
  std::map<std::uint32_t, std::vector<std::string>> ignored;  // line -> the checks silenced there
  std::uint8_t start_states = 0;
  std::uint8_t walked_states = 0;
  graph_walk walk;
};

struct check_run {
  std::deque<checked_script> scripts;
  std::unordered_map<std::string, std::uint32_t> index;  // path -> place in scripts
};

// Reads the script twice: the lines and their checks, then the labels.
bool read_script(checked_script& script) {
  text_reader reader;
  if (!open_text(reader, script.path, check_line_limit)) return false;
  std::uint32_t number = 0;
  do {
    const std::string line = read_text_line(reader);
    const std::string_view text = std::string_view(line).substr(0, max_text);
    ++number;
    add_graph_line(script.graph, text);
    check_line(script.graph, {number, text, line.size(), script.first}, script.found);
    note_line(script.notes, text);
    if (std::vector<std::string> names = ignored_checks(text); !names.empty()) {
      script.ignored[number + 1] = std::move(names);
    }
  } while (!text_at_end(reader));
  close_text(reader);

  const std::vector<std::string> trimmed = trimmed_labels(script.graph);
  if (!open_text(reader, script.path, check_line_limit)) return false;
  number = 0;
  do {
    const std::string line = read_text_line(reader);
    const std::string_view text = std::string_view(line).substr(0, max_text);
    match_graph_line(script.graph, ++number, text);
    note_near_label(script.notes, trimmed, number, text);
  } while (!text_at_end(reader) && number < script.graph.line_count);
  close_text(reader);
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

// The lines of a script that the diagnostics show, read once more.
std::unordered_map<std::uint32_t, std::string> source_lines(const std::string& path,
                                                            const std::set<std::uint32_t>& wanted) {
  std::unordered_map<std::uint32_t, std::string> lines;
  text_reader reader;
  if (wanted.empty() || !open_text(reader, path, check_line_limit)) return lines;
  std::uint32_t number = 0;
  do {
    std::string line = read_text_line(reader);
    if (wanted.count(++number) != 0) lines[number] = line.substr(0, max_text);
  } while (!text_at_end(reader) && number < *wanted.rbegin());
  return lines;
}

bool silenced(const checked_script& script, const diagnostic& item) {
  auto it = script.ignored.find(item.line);
  if (it == script.ignored.end()) return false;
  for (const std::string& name : it->second) {
    if (name == item.check) return true;
  }
  return false;
}

}  // namespace

check_outcome check_scripts(const check_request& request) {
  check_outcome outcome;
  check_run run;
  int status = 0;
  std::vector<std::vector<std::uint32_t>> targets;
  for (const std::string& argument : request.scripts) {
    const std::string path = file_exists(argument) ? argument : find_file_case(argument);
    text_reader probe;
    if (!open_text(probe, path, check_line_limit)) {
      error_line("zyntest: cannot read " + argument + ": " + std::strerror(errno));
      status = 2;
      continue;
    }
    close_text(probe);
    const std::uint32_t at = add_script(run, argument, path, true, directory_of(argument));
    run.scripts[at].start_states = 1;
  }
  // Every script found is read and its chains looked for; new ones join the end.
  for (std::uint32_t at = 0; at < run.scripts.size(); ++at) {
    if (!read_script(run.scripts[at])) {
      run.scripts[at].found.push_back({0, 1, 1, severity::error,
                                       std::string("the script cannot be read: ") + std::strerror(errno),
                                       "missing-script"});
      run.scripts[at].graph = script_graph{};
      add_graph_line(run.scripts[at].graph, "");
    }
    targets.emplace_back();
    find_chains(run, at, targets.back());
  }
  walk_scripts(run, targets);

  std::vector<diagnostic> all;
  for (std::uint32_t at = 0; at < run.scripts.size(); ++at) {
    checked_script& script = run.scripts[at];
    check_flow(script.graph, script.walk, script.notes, script.found);
    for (diagnostic& item : script.found) {
      if (silenced(script, item)) continue;
      item.file = at;
      if (request.warnings_as_errors && item.level == severity::warning) item.level = severity::error;
      all.push_back(std::move(item));
    }
  }
  sort_diagnostics(all);
  outcome.diagnostics = std::move(all);
  outcome.status = status;
  for (const checked_script& script : run.scripts) {
    outcome.shown.push_back(script.shown);
    outcome.paths.push_back(script.path);
  }
  return outcome;
}

int run_check(const check_request& request) {
  const check_outcome outcome = check_scripts(request);
  const std::vector<diagnostic>& all = outcome.diagnostics;
  const bool colour = standard_output_colour(request.colour);
  std::vector<std::unordered_map<std::uint32_t, std::string>> sources(outcome.paths.size());
  if (colour) {
    std::vector<std::set<std::uint32_t>> wanted(outcome.paths.size());
    for (const diagnostic& item : all) wanted[item.file].insert(item.line);
    for (std::uint32_t at = 0; at < outcome.paths.size(); ++at) sources[at] = source_lines(outcome.paths[at], wanted[at]);
  }
  std::string out;
  for (const diagnostic& item : all) {
    out += diagnostic_line(item, outcome.shown[item.file], colour) + "\n";
    if (colour) out += caret_lines(sources[item.file][item.line], item.column, colour);
    if (out.size() > 65536) {
      write_standard_output(out);
      out.clear();
    }
  }
  write_standard_output(out);
  error_line(count_line(all));
  if (outcome.status != 0) return outcome.status;
  for (const diagnostic& item : all) {
    if (item.level == severity::error) return 1;
  }
  return 0;
}
