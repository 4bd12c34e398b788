// zyntest: runs a ZYN script against a random test player and reports what it did.
#include <string>

#include "console/files.h"
#include "console/options.h"
#include "console/terminal.h"
#include "tester/explorer.h"
#include "tester/zyntest_flow.h"
#include "tester/zyntest_options.h"

namespace {

const std::string usage_text =
    "Usage: zyntest [OPTION]... SCRIPT.ZYN\n"
    "Tests a ZYN script against a random test player and shows what it changed.\n"
    "\n"
    "  --color[=WHEN]  use colours: auto (the default), always or never;\n"
    "                  --color alone means always\n"
    "  --no-delay      skip the fixed waits of the script\n"
    "  --seed=N        make the test player and every random draw from N\n"
    "  --explore[=RUNS]  play every branch of the script headless (at most RUNS\n"
    "                  runs, 10000 by default) and report coverage, endings,\n"
    "                  changes, screens and problems; exit status 1 on a problem\n"
    "  --seeds=A-B     with --explore: explore the test players of seeds A to B\n"
    "  --max-steps=S   with --explore: stop a run after S steps without a wait\n"
    "                  for a key (1000000 by default)\n"
    "  --lcov=FILE     with --explore: also write the coverage as an lcov tracefile\n"
    "  --help          show this help and end\n"
    "  --version       show the version and end\n";

}  // namespace

int main(int argc, char** argv) {
  const program_options options = parse_options(argc, argv, zyntest_own_options());
  if (!options.error.empty()) return report_bad_usage("zyntest", options.error);
  const zyntest_options own = read_zyntest_options(options.own);
  if (!own.error.empty()) return report_bad_usage("zyntest", own.error);
  if (options.help) return print_text("zyntest", usage_text, options.colour);
  if (options.version) return print_text("zyntest", "zyntest 1.68 Beta\n", options.colour);

  if (own.explore) {
    explore_request explore;
    if (options.first_argument < argc) explore.script = argv[options.first_argument];
    explore.runs = *own.explore;
    if (own.seeds) {
      explore.seed_given = true;
      explore.first_seed = own.seeds->first;
      explore.last_seed = own.seeds->second;
    } else if (own.seed) {
      explore.seed_given = true;
      explore.first_seed = explore.last_seed = *own.seed;
    }
    if (own.max_steps) explore.max_steps = *own.max_steps;
    explore.settings = own.settings;
    explore.set_lists = own.set_lists;
    explore.lcov_file = own.lcov_file;
    if (explore.script.empty()) return report_bad_usage("zyntest", "--explore needs a script");
    const explore_result result = run_explorer(explore);
    if (!result.report.empty() && write_fully(1, result.report) != 0) return 2;
    if (!result.message.empty()) error_line(result.message);
    return result.exit_code;
  }

  zyntest_request request;
  request.program_path = argv[0];
  if (options.first_argument < argc) request.script = argv[options.first_argument];
  request.seed = own.seed;
  if (own.replay) request.replay = split_replay_list(*own.replay);
  request.settings = own.settings;
  request.set_lists = own.set_lists;
  request.trace = own.trace;
  request.trace_file = own.trace_file;
  request.report_file = own.report_file;

  console_start("zyntest", options.colour, options.no_delay);
  run_state run;
  const zyntest_result result = run_zyntest(run, request);
  return console_finish(result.exit_code, result.message);
}
