// The flow of one zyntest run.
#include "tester/zyntest_flow.h"

#include <string.h>

#include "console/colour_writer.h"
#include "console/prompts.h"
#include "console/safe_text.h"
#include "console/terminal.h"
#include "interpreter/run_loop.h"
#include "interpreter/trace.h"
#include "tester/run_report.h"
#include "tester/repeat_command.h"
#include "tester/run_summary.h"
#include "tester/start_up.h"
#include "tester/syntax_precheck.h"
#include "tester/test_run_start.h"

namespace {

// Exit statuses.
constexpr int status_refused = 1;
constexpr int status_stopped = 1;  // a bound on the steps stopped the run

// What ends a run stopped by --max-steps, on standard error.
std::string step_bound_message(const std::string& program, const run_outcome& outcome, std::uint64_t max_steps) {
  const std::string bound = outcome.quiet_bound
                                ? std::to_string(max_steps) + " steps without a wait for a key"
                                : std::to_string(max_steps * total_step_factor) + " steps in all";
  return program + ": " + terminal_safe(outcome.last_file) + ":" + std::to_string(outcome.last_line) +
         ": the run was stopped after " +
         bound + " (--max-steps=" + std::to_string(max_steps) + "): a possible endless loop";
}

// The width a closing line keeps within (less the indent of the command).
constexpr std::size_t seed_line_width = 78;

// What the steps leave for the end.
struct flow_state {
  std::optional<test_script> script;
  std::uint32_t seed = 0;
  bool run_started = false;  // the run of the script began (its seed then tells how it went)
  std::string ended = "summary";
};

// Makes the test player from the seed (or the clock), applies --set and
// takes the snapshot. Gives an error text when a setting cannot be made.
std::string prepare_player(run_state& run, const zyntest_request& request, flow_state& flow) {
  test_run_start start = start_test_run(run, request.seed, request.settings);
  // Stored before the error is looked at, so a report on a bad setting still carries the seed.
  flow.seed = start.seed;
  return start.error;
}

// The steps of the run; the value is the exit status.
int zyntest_steps(run_state& run, const zyntest_request& request, flow_state& flow, run_trace& trace) {
  const char* argument = request.script ? request.script->c_str() : nullptr;
  flow.script = find_test_script(request.program_path, argument);
  if (console().in_tty && !console().out_tty) {
    // One line that fits a screen of 80 columns.
    error_line(console().program + ": standard output is not a terminal; the run still waits for your keys");
  }
  // The report is written at the end: a file that cannot take it is
  // found out now, as the trace's is, not after the whole run.
  if (!request.report_file.empty()) {
    if (const int error = writable_error(request.report_file); error != 0) {
      end_with_runtime_error(error, "cannot create", request.report_file);
    }
  }
  if (request.trace) {
    if (request.trace_file.empty()) {
      trace_to_standard_error(trace);
    } else {
      trace_to_file(trace, request.trace_file);
    }
  }
  clear_screen();
  if (std::string error = prepare_player(run, request, flow); !error.empty()) {
    end_program(2, console().program + ": " + error, "bad setting");
  }

  if (check_script_syntax(run, flow.script->script_path) > 0) {
    refuse_script();
    flow.ended = "refused";
    return status_refused;
  }
  pause_before_run();

  run_request what = script_request(flow.script->script_dir, flow.script->file_name);
  what.preset_variables = preset_variables(request.settings);
  if (request.trace) what.trace = &trace;
  what.max_quiet_steps = request.max_steps;
  what.max_steps = request.max_steps * total_step_factor;
  run.decisions.given = request.replay;
  flow.run_started = true;
  const run_outcome outcome = run_script(run, what);
  if (outcome.step_bound) {
    trace_flush(trace);
    end_program(status_stopped, step_bound_message(console().program, outcome, request.max_steps), "step bound");
  }
  run_summary(run);
  trace_flush(trace);
  return 0;
}

// The end-of-run warnings on standard error.
void write_warnings(const run_state& run) {
  console_flush();
  const std::string program = console().program;
  for (const run_warning& warning : run.warnings) {
    error_line(program + ": " + warning.file + ":" + std::to_string(warning.line) + ": warning: " + warning.text);
  }
}

// The seed of an unseeded run that began, and the command that repeats it on
// a line of its own, broken between words to fit a screen of 80 columns.
std::vector<std::string> seed_lines(const run_state& run, const zyntest_request& request, const flow_state& flow) {
  if (request.seed || !flow.run_started || flow.ended == "signal") return {};
  const std::string program = console().program;
  std::vector<std::string> lines = {program + ": the seed was " + std::to_string(flow.seed) +
                                    "; repeat this run exactly with:"};
  const std::string command = repeat_command(program, flow.seed, request.set_lists, replay_list(run.decisions.taken),
                                             request.script.value_or(""), request.max_steps);
  for (const std::string& line : command_lines(command, seed_line_width)) lines.push_back("  " + line);
  return lines;
}

}  // namespace

zyntest_result run_zyntest(run_state& run, const zyntest_request& request) {
  flow_state flow;
  zyntest_result result;
  {
    run_trace trace;
    try {
      result.exit_code = zyntest_steps(run, request, flow, trace);
      console_flush();
      if (flow.ended == "summary") write_warnings(run);
    } catch (const program_end& end) {
      result = {end.code, end.message, {}};
      flow.ended = end.cause.empty() ? "error" : end.cause;
    }
  }
  result.seed_lines = seed_lines(run, request, flow);
  if (!request.report_file.empty() && flow.script) {
    report_facts facts;
    facts.script = request.script.value_or("");
    facts.seed = flow.seed;
    facts.seed_given = request.seed.has_value();
    facts.ended = flow.ended;
    facts.exit_status = result.exit_code;
    facts.message = result.message.empty() ? "" : with_program_name(result.message);
    if (flow.ended == "signal") facts.message = std::string("ended by signal: ") + strsignal(result.exit_code - 128);
    try {
      write_run_report(request.report_file, run, facts);
    } catch (const program_end& end) {
      if (result.exit_code == 0) {
        result.exit_code = end.code;
        result.message = end.message;
      }
    }
  }
  return result;
}
