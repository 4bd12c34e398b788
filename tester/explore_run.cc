// One run of an exploration.
#include "tester/explore_run.h"

#include "console/scratch_folder.h"
#include "console/terminal.h"
#include "interpreter/run_loop.h"
#include "tester/run_summary.h"
#include "tester/test_run_start.h"

namespace {

// The place of the last line the run ran, or the start of the script.
script_place last_place(const run_watch& watch, const explore_job& job) {
  if (watch.steps_seen == 0 || watch.coverage.files.empty()) return {job.script_dir + job.file_name, 0};
  const auto& [file, line] = watch.recent[(watch.steps_seen - 1) % recent_steps];
  return {watch.coverage.files[file], line};
}

// The warning's place and text as the problem it is.
problem_key warning_problem(const run_warning& warning) { return {warning.file, warning.line, warning.text}; }

// The final changes of the summary's rows, of the add-on's USER values and of
// the script's variables (from their values at the start of the run).
void tally_changes(explore_tally& tally, const run_state& run, const explore_job& job, const run_ref& ref) {
  const std::vector<summary_change> changes = summary_changes(run);
  for (std::size_t row = 0; row < changes.size(); ++row) {
    const summary_change& change = changes[row];
    if (change.row->text != summary_text::none) continue;
    add_change(tally, row, change.difference, change.changed, ref);
  }
  const std::size_t program = program_row(run);
  for (std::size_t k = 0; k < user_rows; ++k) {
    const std::int64_t change = static_cast<std::int64_t>(run.portals.user_vars[program][k]) -
                                run.snapshot.portals.user_vars[program][k];
    add_change(tally, changes.size() + k, change, change != 0, ref);
  }
  std::array<std::int32_t, variable_rows> start{};
  for (const auto& [index, value] : preset_variables(job.settings)) start[index] = value;
  for (std::size_t k = 0; k < variable_rows; ++k) {
    const std::int64_t change = static_cast<std::int64_t>(run.variables[k]) - start[k];
    add_change(tally, changes.size() + user_rows + k, change, change != 0, ref);
  }
}

}  // namespace

screen_colours current_colours() {
  const console_io& c = console();
  return {c.foreground, c.blink, c.shown_foreground, c.shown_blink};
}

run_state explore_start(const explore_job& job, std::uint32_t seed) {
  run_state run;
  start_test_run(run, seed, job.settings);
  return run;
}

std::vector<decision_taken> play_path(const explore_job& job, const run_state& start, const explore_path& path,
                                      std::uint64_t order, run_watch& watch, explore_tally& tally) {
  console_headless();
  console_io& c = console();
  c.discard = !job.keep_screen;
  c.foreground = job.colours.foreground;
  c.blink = job.colours.blink;
  c.shown_foreground = job.colours.shown_foreground;
  c.shown_blink = job.colours.shown_blink;
  run_state run = start;
  run.decisions.given = path_answers(path);
  run.decisions.after = after_given::first;
  run.decisions.watch_states = true;
  run.decisions.max_taken = explore_max_decisions;

  run_request request = script_request(job.script_dir, job.file_name);
  request.capture_file = job.capture_file;
  request.scratch_capture = true;
  request.capture_memory = job.capture_memory;
  request.preset_variables = preset_variables(job.settings);
  request.watch = &watch;
  watch.max_quiet_steps = job.max_steps;

  ending_kind kind = ending_kind::end_of_file;
  std::string detail;
  try {
    const run_outcome outcome = run_script(run, request);
    if (outcome.step_bound) {
      kind = ending_kind::step_bound;
    } else if (outcome.label_missing) {
      kind = ending_kind::label_missing;
    } else if (outcome.end_commanded) {
      kind = ending_kind::end_command;
      detail = end_reason_text(run);
    }
  } catch (const program_end& end) {
    if (end.cause == "signal") throw;  // Ctrl-C ends the exploration, not the run
    if (end.cause == revisit_cause) {
      kind = ending_kind::revisited;
    } else if (end.cause == decision_bound_cause) {
      kind = ending_kind::decision_bound;
    } else {
      kind = ending_kind::runtime_error;
      detail = end.message;
    }
  }
  // The scratch capture is emptied for the next run (kept, so the next one
  // finds it at once); a memory sink is emptied when the next run starts.
  if (job.capture_memory == nullptr && !run.capture_path.empty()) empty_file(run.capture_path);

  const run_ref ref{order, path.seed, replay_list(run.decisions.taken)};
  ++tally.runs;
  for (const run_warning& warning : run.warnings) {
    if (kind == ending_kind::label_missing && warning.text.find("not found: the run ended there") != std::string::npos) {
      detail = warning.file + ":" + std::to_string(warning.line) + " " + warning.text.substr(0, warning.text.find(" not found"));
    }
    add_problem(tally, warning_problem(warning), ref);
  }
  if (kind == ending_kind::step_bound) {
    const std::vector<script_place> lines = repeated_lines(watch);
    const script_place at = lines.empty() ? last_place(watch, job) : lines.front();
    add_problem(tally, {at.file, at.line, "possible endless loop: " + std::to_string(job.max_steps) +
                                              " steps without a wait for a key"},
                ref, lines);
  } else if (kind == ending_kind::runtime_error) {
    const script_place at = last_place(watch, job);
    add_problem(tally, {at.file, at.line, detail}, ref);
  }
  add_ending(tally, kind, detail, ref);
  tally_changes(tally, run, job, ref);
  add_stretch(tally, watch.longest, false, ref);
  for (const screen_stretch& stretch : watch.long_stretches) add_stretch(tally, stretch, true, ref);
  return decisions_of(run.decisions.taken);
}
