// zyntest: runs a ZYN script against a random test player and reports what it did.
#include <string>

#include "console/options.h"
#include "console/terminal.h"
#include "tester/run_state.h"
#include "tester/start_up.h"

namespace {

const std::string usage_text =
    "Usage: zyntest [OPTION]... SCRIPT.ZYN\n"
    "Tests a ZYN script against a random test player and shows what it changed.\n"
    "\n"
    "  --color[=WHEN]  use colours: auto (the default), always or never;\n"
    "                  --color alone means always\n"
    "  --no-delay      skip the fixed waits of the script\n"
    "  --seed=N        make the test player and every random draw from N\n"
    "  --help          show this help and end\n"
    "  --version       show the version and end\n";

}  // namespace

int main(int argc, char** argv) {
  const program_options options = parse_options(argc, argv, true);
  if (!options.error.empty()) bad_usage("zyntest", options.error);
  if (options.help) print_and_exit("zyntest", usage_text, options.colour);
  if (options.version) print_and_exit("zyntest", "zyntest 1.68 Beta\n", options.colour);
  if (options.seed_given) {
    the_run.random_seed = options.seed;
    the_run.seed_fixed = true;
  }
  console_start("zyntest", options.colour, options.no_delay);
  start_up(argv[0], options.first_argument < argc ? argv[options.first_argument] : nullptr);
}
