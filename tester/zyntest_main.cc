// zyntest: runs a ZYN script against a random test player and reports what it did.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/colour_writer.h"
#include "console/terminal.h"
#include "tester/run_state.h"
#include "tester/start_up.h"

namespace {

constexpr std::string_view usage_text =
    "Usage: zyntest [OPTION]... SCRIPT.ZYN\n"
    "Tests a ZYN script against a random test player and shows what it changed.\n"
    "\n"
    "  --color[=WHEN]  use colours: auto (the default), always or never;\n"
    "                  --color alone means always\n"
    "  --no-delay      skip the fixed waits of the script\n"
    "  --seed=N        make the test player and every random draw from N\n"
    "  --help          show this help and end\n"
    "  --version       show the version and end\n";

[[noreturn]] void bad_usage(const std::string& message) {
  if (!message.empty()) std::fprintf(stderr, "zyntest: %s\n", message.c_str());
  std::fprintf(stderr, "Try 'zyntest --help' for more information.\n");
  program_exit(2);
}

// Writes plain lines through the console and ends the program.
[[noreturn]] void print_and_exit(std::string_view text, colour_when when) {
  console_start("zyntest", when, true);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    plain_write_line(text.substr(start, end - start));
    start = end + 1;
  }
  program_exit(0);
}

bool parse_seed(const char* text, std::uint32_t& seed) {
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (text[0] == '\0' || text[0] == '-' || *end != '\0' || errno != 0 || value > 0xFFFFFFFFull) return false;
  seed = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  enum option_id { opt_color = 1, opt_no_delay, opt_seed, opt_help, opt_version };
  static const struct option options[] = {
      {"color", optional_argument, nullptr, opt_color},  {"no-delay", no_argument, nullptr, opt_no_delay},
      {"seed", required_argument, nullptr, opt_seed},    {"help", no_argument, nullptr, opt_help},
      {"version", no_argument, nullptr, opt_version},    {nullptr, 0, nullptr, 0}};

  colour_when when = colour_when::auto_detect;
  bool no_delay = false;
  bool help = false;
  bool version = false;
  int option;
  while ((option = getopt_long(argc, argv, "+", options, nullptr)) != -1) {
    switch (option) {
      case opt_color: {
        std::string_view value = optarg == nullptr ? "always" : optarg;
        if (value == "always") {
          when = colour_when::always;
        } else if (value == "never") {
          when = colour_when::never;
        } else if (value == "auto") {
          when = colour_when::auto_detect;
        } else {
          bad_usage("invalid argument '" + std::string(value) + "' for '--color' (auto, always or never)");
        }
        break;
      }
      case opt_no_delay: no_delay = true; break;
      case opt_seed:
        if (!parse_seed(optarg, the_run.random_seed)) bad_usage("invalid seed '" + std::string(optarg) + "'");
        the_run.seed_fixed = true;
        break;
      case opt_help: help = true; break;
      case opt_version: version = true; break;
      default: bad_usage("");  // getopt_long has said what was wrong
    }
  }
  if (help) print_and_exit(usage_text, when);
  if (version) print_and_exit("zyntest 1.68 Beta\n", when);

  console_start("zyntest", when, no_delay);
  start_up(argv[0], optind < argc ? argv[optind] : nullptr);
}
