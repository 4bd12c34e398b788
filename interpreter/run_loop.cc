// The script run loop.
#include "interpreter/run_loop.h"

#include <cerrno>
#include <cstdint>

#include "console/colour_writer.h"
#include "console/files.h"
#include "console/prompts.h"
#include "console/strings.h"
#include "console/terminal.h"
#include "console/terminal_mode.h"
#include "interpreter/capture.h"
#include "interpreter/dispatcher.h"
#include "interpreter/line_rules.h"
#include "interpreter/text_substitution.h"

namespace {

void open_script(run_loop_state& loop, const std::string& path) {
  if (!open_text(loop.script_file, path)) end_with_runtime_error(errno, "cannot open", path);
  loop.script_path = path;
  loop.line_number = 0;
  loop.step_file_is_path = false;
}

// A detail traced at a line other than the current one.
void trace_at(run_loop_state& loop, const std::string& file, std::uint32_t line, std::string_view text) {
  if (loop.trace != nullptr) trace_line(*loop.trace, file, line, "  " + std::string(text));
}

void warn_at(run_loop_state& loop, const std::string& file, std::uint32_t line, std::string text) {
  loop.run.warnings.push_back({file, line, std::move(text)});
}

void reset_run_values(run_loop_state& loop) {
  run_state& run = loop.run;
  run.variables = {};
  for (std::string& name : run.variable_names) name.clear();
  run.programs_run = 1;
  run.end_reason = 0;
  run.sentence_ended = 0;
  loop.pending_script.clear();
  loop.capturing = false;
  loop.reuse_line = false;
  loop.news_open = false;
  loop.mail_open = false;
  loop.end_requested = false;
  loop.searching = false;
  loop.rewind_count = 0;
}

// The switch to a chained script, whose name came in capitals: it is looked
// up without regard to case; a missing file is dropped, with a warning for
// the end of the run.
void switch_to_pending(run_loop_state& loop) {
  std::string path = find_file_case(loop.pending_script);
  const std::string asked = loop.pending_script;
  loop.pending_script.clear();
  if (!file_exists(path)) {
    trace_at(loop, loop.chain_file, loop.chain_line, asked + " not found: dropped");
    warn_at(loop, loop.chain_file, loop.chain_line, "chained script \"" + asked + "\" not found: it was dropped");
    return;
  }
  trace_at(loop, loop.chain_file, loop.chain_line, "chained to " + path);
  close_text(loop.script_file);
  open_script(loop, path);
}

// What is worth a word once the run has ended.
void note_the_end(run_loop_state& loop) {
  if (loop.searching) {
    const std::string text = "label \"" + loop.jump_label + "\" not found after 3 restarts: the run ends";
    trace_at(loop, loop.jump_file, loop.jump_line, text);
    warn_at(loop, loop.jump_file, loop.jump_line, "label \"" + loop.jump_label + "\" not found: the run ended there");
  }
  if (loop.reuse_line && !loop.end_requested) {
    add_warning(loop, "the condition holds on the last line, so what follows it never runs");
  }
  if (loop.capturing) {
    warn_at(loop, loop.capture_file_opened, loop.capture_line_opened,
            std::string(loop.mail_open ? "mail" : "news") + " capture still open at the end of the run");
  }
}

}  // namespace

void write_text_line(run_loop_state& loop) {
  const std::string_view text = transform_text_line(loop.run, loop.current_line, loop.text);
  const char last = text.empty() ? '\0' : text.back();
  loop.run.sentence_ended = (last == '!' || last == '.' || last == '?') ? 1 : 0;
  if (loop.capturing) {
    capture_text_line(loop, text);
  } else if (text.starts_with(continue_mark)) {
    colour_write_chars(text.substr(continue_mark.size()), 0);
  } else {
    colour_write_chars(text, 1);
  }
}

void run_step(run_loop_state& loop) {
  end_if_signalled();  // a run that never waits still ends by a held Ctrl-C
  loop.line_handled = false;
  if (!loop.reuse_line) {
    loop.current_line = read_text_line_view(loop.script_file, loop.line_copy);
    ++loop.line_number;
  }
  loop.reuse_line = false;
  // The chain switches files before this step's line is looked at, so the
  // step keeps the place of the line it read (a copy only then).
  std::string chained_from;
  const std::string* file_of_line = &loop.script_path;
  const std::uint32_t line = loop.line_number;

  if (!loop.pending_script.empty()) {
    hold_line(loop, loop.current_line);  // the old file's block goes with the switch
    chained_from = loop.script_path;
    file_of_line = &chained_from;
    switch_to_pending(loop);
  }
  const std::string& file = *file_of_line;

  if (loop.searching) {
    // Lines passed over by a search are neither run nor shown, the label line included.
    if (line_matches_label(loop.current_line, loop.jump_label)) {
      if (loop.watch != nullptr) watch_line(*loop.watch, file, line);
      // The trace's text is made only for a traced run.
      if (loop.trace != nullptr) {
        trace_at(loop, loop.jump_file, loop.jump_line,
                 "label \"" + loop.jump_label + "\" found at line " + std::to_string(line) +
                     (file == loop.jump_file ? "" : " of " + file));
      }
      loop.searching = false;
      loop.jump_label.clear();
    }
  } else {
    if (loop.trace != nullptr) trace_line(*loop.trace, file, line, loop.current_line);
    // The place of the step is copied only when its file is another than
    // the last step's.
    if (file_of_line != &loop.script_path || !loop.step_file_is_path) {
      loop.step_file = file;
      loop.step_file_is_path = file_of_line == &loop.script_path;
    }
    loop.step_line = line;
    if (loop.watch != nullptr) watch_line(*loop.watch, file, line);
    dispatch_command(loop);
    if (!loop.line_handled && !loop.reuse_line) write_text_line(loop);
  }

  if (loop.searching && text_at_end(loop.script_file) && loop.rewind_count <= 2) {
    std::string path = loop.script_path;
    close_text(loop.script_file);
    open_script(loop, path);
    ++loop.rewind_count;
  }
}

void hold_line(run_loop_state& loop, std::string_view text) {
  const auto copy = reinterpret_cast<std::uintptr_t>(loop.line_copy.data());
  const auto at = reinterpret_cast<std::uintptr_t>(text.data());
  if (at >= copy && at <= copy + loop.line_copy.size()) {
    // Already in the copy: its head is cut off, in place.
    const std::size_t head = at - copy;
    loop.line_copy.erase(0, head);
    loop.line_copy.resize(text.size());
  } else {
    loop.line_copy.assign(text);
  }
  loop.current_line = loop.line_copy;
}

void trace_detail(run_loop_state& loop, std::string_view text) {
  trace_at(loop, loop.step_file, loop.step_line, text);
}

void add_warning(run_loop_state& loop, std::string text) { warn_at(loop, loop.step_file, loop.step_line, std::move(text)); }

run_outcome run_script(run_state& run, const run_request& request) {
  run_loop_state loop{run};
  loop.directory = request.directory;
  loop.full_name = request.full_name;
  loop.capture_file = request.capture_file;
  loop.trace = request.trace;
  loop.watch = request.watch;
  loop.capture.sync = !request.scratch_capture;
  loop.capture.memory = request.capture_memory;
  loop.line_copy.reserve(max_text);  // a held line never needs more
  if (request.capture_memory != nullptr) request.capture_memory->clear();  // its room is kept
  run_outcome outcome;
  try {
    // The path the pre-check read: the directory as typed and the last
    // component as typed, so the run reads the very same file.
    open_script(loop, request.directory + request.full_name);
    reset_run_values(loop);
    if (loop.watch != nullptr) watch_start_run(*loop.watch, loop);
    for (const auto& [index, value] : request.preset_variables) run.variables[index] = value;
    do {
      run_step(loop);
      ++outcome.steps;
      if (request.max_steps != 0 && outcome.steps >= request.max_steps) {
        outcome.step_bound = !text_at_end(loop.script_file) && !loop.end_requested;
        break;
      }
      if (loop.watch != nullptr && !watch_step(*loop.watch, loop)) {
        outcome.step_bound = !text_at_end(loop.script_file) && !loop.end_requested;
        if (outcome.step_bound) break;
      }
    } while (!text_at_end(loop.script_file) && !loop.end_requested);
    outcome.end_commanded = loop.end_requested;
    outcome.label_missing = loop.searching;
    note_the_end(loop);
    close_text(loop.script_file);
    capture_close_all(loop);
  } catch (const program_end&) {
    capture_close_quietly(loop);
    throw;
  }
  more_pause();
  if (loop.watch != nullptr) watch_end_run(*loop.watch, loop);
  return outcome;
}
