// zyntest: runs a ZYN script against a random test player and reports what it did.
#include <string>

#include "console/files.h"
#include "console/options.h"
#include "console/terminal.h"
#include "console/terminal_mode.h"
#include "tester/check_command.h"
#include "tester/explorer.h"
#include "tester/lsp_loop.h"
#include "tester/output_guard.h"
#include "tester/zyntest_flow.h"
#include "tester/zyntest_options.h"

namespace {

// One string made of adjacent literals, which the language joins, so each line needs its own \n at
// the end. Some numbers here are written by hand and must follow the code: 10000 runs is
// default_explore_runs in zyntest_options.cc, and the exit statuses are those that main and
// run_zyntest give back.
const std::string usage_text =
    "Usage: zyntest [OPTION]... SCRIPT.ZYN\n"
    "  or:  zyntest --check [--warnings-as-errors] [--color[=WHEN]] SCRIPT.ZYN...\n"
    "  or:  zyntest --explore[=RUNS] [--seed=N | --seeds=A-B] [--set ...]\n"
    "               [--html=DIR] SCRIPT.ZYN\n"
    "  or:  zyntest --lsp\n"
    "Tests a ZYN script against a random test player and shows what it changed.\n"
    "\n"
    "  --color[=WHEN]     use colours: auto (the default), always or never;\n"
    "                     --color alone means always\n"
    "  --no-delay         skip the fixed waits of the script\n"
    "  --seed=N           make the test player and every random draw from N\n"
    "  --set NAME=VALUE[,NAME=VALUE]...\n"
    "                     set fields of the test player before the run: GOLD,\n"
    "                     LEVEL, USER1 to USER5, VARIABLE1 to VARIABLE5, ... and the\n"
    "                     flags (MARRIED, FAIRY, HORSE, ...) as true or false;\n"
    "                     may be given more than once\n"
    "  --replay=CHOICES   answer the run's decisions in order from the list:\n"
    "                     a key for a question, a number for a draw (Y,B,3,N)\n"
    "  --trace[=FILE]     write each step of the run and what it decided to\n"
    "                     standard error or FILE\n"
    "  --report=FILE      write a JSON report of the run into FILE\n"
    "  --check            run nothing: report every trap the checks find in the\n"
    "                     scripts and the scripts they chain to, as\n"
    "                     FILE:LINE:COLUMN: error|warning|note: MESSAGE [CHECK]\n"
    "  --warnings-as-errors  with --check: every warning counts as an error\n"
    "  --explore[=RUNS]   play every branch of the script headless, every answer\n"
    "                     and draw and the player settings that give each\n"
    "                     condition its other outcome (at most RUNS runs, 10000\n"
    "                     by default); report coverage, branches, endings,\n"
    "                     changes and problems\n"
    "  --seeds=A-B        with --explore: explore the test players of seeds A to B\n"
    "  --max-steps=S      stop a run after S steps without a wait for a key, or\n"
    "                     after 10 times S steps in all (a possible endless\n"
    "                     loop: status 1); with --explore 1000000 by default\n"
    "  --verbose          with --explore: also list every line with its runs\n"
    "  --lcov=FILE        with --explore: also write the coverage and the\n"
    "                     branches as an lcov tracefile\n"
    "  --html=DIR         with --explore: also write the report as web pages\n"
    "                     into the folder DIR (made, or an empty one, or one\n"
    "                     of an earlier report): the summary, each script with\n"
    "                     its runs and outcomes, every screen the runs showed\n"
    "  --lsp              serve the Language Server Protocol on standard input\n"
    "                     and output, for an editor: the checks, hovers,\n"
    "                     jumps to labels, completion and quick fixes\n"
    "  --help             show this help and end\n"
    "  --version          show the version and end\n"
    "\n"
    "Example: zyntest --seed=7 --set GOLD=0,MARRIED=true --replay=Y,2 quest.zyn\n"
    "\n"
    "Exit status:\n"
    "  0  the script ran to its end\n"
    "  1  the script was refused by the syntax check, the input ended\n"
    "     where an answer was needed, or --max-steps stopped the run\n"
    "  2  a bad option, no script named, a script that cannot be read, a\n"
    "     replay entry that does not fit its decision, or a failed file\n"
    "     operation (\"Runtime error N: ...\")\n"
    "  128+N  ended by signal N (Ctrl-C: 130)\n"
    "With --check: 0 when no error was found (warnings and notes allowed),\n"
    "1 when one was, 2 for a bad option or a script that cannot be read.\n"
    "With --explore: 0 when no problem was found, 1 when one was, 2 for a bad\n"
    "option.\n";

// The help: the usage, the checks of --check from their registry, and where to report bugs.
std::string help_text() {
  // The list of checks is put together when help is asked for, so it stays out of usage_text and
  // needs no edit there when the checks change.
  return usage_text + "\nThe checks of --check (silenced for the next line by\n\"@;@ zyntest: ignore CHECK...\"):\n" +
         check_list_text() + "\n" + bug_report_line;
}

}  // namespace

// Reads the options in two passes, then takes one of four ways: language server, check,
// exploration or plain run. The first three return from inside their own block, so whatever
// reaches the bottom is a plain run. Their order hides no conflict, since read_zyntest_options has
// already refused --lsp, --check and --explore in pairs.
int main(int argc, char** argv) {
  write_errors_for_file_size_limit();
  // The parser is given the table of zyntest's own options and hands back those it met in
  // options.own, unread; their values are read two lines further down.
  const program_options options = parse_options(argc, argv, zyntest_own_options());
  if (!options.error.empty()) return report_bad_usage("zyntest", options.error);
  const zyntest_options own = read_zyntest_options(options.own);
  // Both error tests stand before --help and --version, so a wrong value that was found is
  // reported even when help was asked for too.
  if (!own.error.empty()) return report_bad_usage("zyntest", own.error);
  if (options.help) return print_text("zyntest", help_text(), options.colour);
  if (options.version) return print_text("zyntest", version_text("zyntest"), options.colour);
  // --check reads every script named; the other modes the first.
  warn_about_operands("zyntest", options, argc, argv, own.check ? argc : 1);

  if (own.lsp) {
    // first_argument is the index in argv of the first operand. It is below argc exactly when a
    // script was named, and the modes below rely on the same test.
    if (options.first_argument < argc) return report_bad_usage("zyntest", "--lsp takes no script (the editor sends them)");
    return run_language_server();
  }

  if (own.check) {
    if (options.first_argument >= argc) return report_bad_usage("zyntest", "--check needs at least one script");
    check_request check;
    // Takes every operand up to the end of argv: with argc 4 and first_argument 2, the scripts are
    // argv[2] and argv[3].
    for (int i = options.first_argument; i < argc; ++i) check.scripts.emplace_back(argv[i]);
    check.colour = options.colour;
    check.warnings_as_errors = own.warnings_as_errors;
    return run_check(check);
  }

  // Tests whether the option was given, not its number; a budget of 0 never gets here because
  // parse_count refuses it.
  if (own.explore) {
    explore_request explore;
    if (options.first_argument < argc) explore.script = argv[options.first_argument];
    explore.runs = *own.explore;
    // Either option becomes a range with both ends included: --seeds=3-9 gives 3 and 9, --seed=7
    // gives 7 and 7. Both at once were refused by check_explore_options, so the else drops
    // nothing. With neither, seed_given and the two ends keep the defaults of explore_request.
    if (own.seeds) {
      explore.seed_given = true;
      explore.first_seed = own.seeds->first;
      explore.last_seed = own.seeds->second;
    } else if (own.seed) {
      explore.seed_given = true;
      explore.first_seed = explore.last_seed = *own.seed;
    }
    // Copied only when given, so that the default bound of explore_request stays in force
    // otherwise.
    if (own.max_steps) explore.max_steps = *own.max_steps;
    explore.settings = own.settings;
    explore.set_lists = own.set_lists;
    explore.lcov_file = own.lcov_file;
    explore.html_dir = own.html_dir;
    explore.verbose = own.verbose;
    // Tested on the text and not on first_argument, so an empty operand is refused like a missing
    // one.
    if (explore.script.empty()) return report_bad_usage("zyntest", "--explore needs a script");
    // Asked before the first run, so a refusal costs no exploration. --trace and --report need no
    // entry in the list, as they cannot be combined with --explore.
    if (std::string error = output_over_script(explore.script, {{"--lcov", explore.lcov_file}}); !error.empty()) {
      return report_bad_usage("zyntest", error);
    }
    hold_ending_signals();  // Ctrl-C: the workers end, the scratch folder goes, then the signal ends it
    const explore_result result = run_explorer(explore);
    // Stands before the output: when a signal was held during the exploration the process ends
    // here, and neither the report nor the message is written.
    end_by_held_signal();
    // Descriptor 1 is standard output. A report that cannot be written in full gives status 2 in
    // place of the exploration's own status, and the message is then left out.
    if (!result.report.empty() && write_fully(1, result.report) != 0) return 2;
    if (!result.message.empty()) error_line(result.message);
    return result.exit_code;
  }

  zyntest_request request;
  request.program_path = argv[0];
  // Without an operand the script stays unset, which zyntest_steps passes on to find_test_script
  // as a null pointer.
  if (options.first_argument < argc) request.script = argv[options.first_argument];
  request.seed = own.seed;
  if (own.replay) request.replay = split_replay_list(*own.replay);
  request.settings = own.settings;
  request.set_lists = own.set_lists;
  request.trace = own.trace;
  request.trace_file = own.trace_file;
  request.report_file = own.report_file;
  if (own.max_steps) request.max_steps = *own.max_steps;
  if (request.script) {
    // An empty name here means no file: the trace then goes to standard error or is off, and the
    // report is not wanted.
    const std::vector<named_output> outputs = {{"--trace", request.trace_file}, {"--report", request.report_file}};
    if (std::string error = output_over_script(*request.script, outputs); !error.empty()) {
      return report_bad_usage("zyntest", error);
    }
  }

  // Must come before run_zyntest, whose steps read console() for the program name and for whether
  // input and output are terminals. Usage errors above do without it and pass the name themselves.
  console_start("zyntest", options.colour, options.no_delay);
  // With a report to write, Ctrl-C and the ending signals end the run in
  // order: the report is written, then the process ends by the signal.
  if (!request.report_file.empty()) hold_ending_signals();
  run_state run;
  const zyntest_result result = run_zyntest(run, request);
  // The console is finished first and the message goes with it; the seed lines follow, so the
  // command that repeats the run comes last.
  const int code = console_finish(result.exit_code, result.message);
  for (const std::string& line : result.seed_lines) error_line(line);
  // May not come back, so it stands after everything that has to be written; the report was
  // already written inside run_zyntest. Without a held signal the program goes on to return the
  // code.
  end_by_held_signal();
  return code;
}
