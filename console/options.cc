#include "console/options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "console/colour_writer.h"

namespace {

bool parse_seed(const char* text, std::uint32_t& seed) {
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (text[0] < '0' || text[0] > '9' || *end != '\0' || errno != 0 || value > 0xFFFFFFFFull) return false;
  seed = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

program_options parse_options(int argc, char** argv, bool accept_seed) {
  enum option_id { opt_color = 1, opt_no_delay, opt_seed, opt_help, opt_version };
  static const struct option with_seed[] = {
      {"color", optional_argument, nullptr, opt_color}, {"no-delay", no_argument, nullptr, opt_no_delay},
      {"help", no_argument, nullptr, opt_help},         {"version", no_argument, nullptr, opt_version},
      {"seed", required_argument, nullptr, opt_seed},   {nullptr, 0, nullptr, 0}};
  static const struct option without_seed[] = {
      {"color", optional_argument, nullptr, opt_color}, {"no-delay", no_argument, nullptr, opt_no_delay},
      {"help", no_argument, nullptr, opt_help},         {"version", no_argument, nullptr, opt_version},
      {nullptr, 0, nullptr, 0}};

  program_options result;
  optind = 0;  // 0 makes getopt start afresh, also after an earlier parse
  opterr = 0;
  int option;
  while (result.error.empty() &&
         (optopt = 0, option = getopt_long(argc, argv, "+", accept_seed ? with_seed : without_seed, nullptr)) != -1) {
    switch (option) {
      case opt_color: {
        std::string_view value = optarg == nullptr ? "always" : optarg;
        if (value == "always" || value == "yes" || value == "force") {
          result.colour = colour_when::always;
        } else if (value == "never" || value == "no" || value == "none") {
          result.colour = colour_when::never;
        } else if (value == "auto" || value == "tty" || value == "if-tty") {
          result.colour = colour_when::auto_detect;
        } else {
          result.error = "invalid argument '" + std::string(value) + "' for '--color' (use auto, always or never)";
        }
        break;
      }
      case opt_no_delay: result.no_delay = true; break;
      case opt_seed:
        if (parse_seed(optarg, result.seed)) {
          result.seed_given = true;
        } else {
          result.error = "invalid seed '" + std::string(optarg) + "' (use a whole number from 0 to 4294967295)";
        }
        break;
      case opt_help: result.help = true; break;
      case opt_version: result.version = true; break;
      default: {
        std::string given = optind > 0 && optind <= argc ? argv[optind - 1] : "?";
        if (optopt == opt_seed) {
          result.error = "option '--seed' requires a number";
        } else if (optopt > ' ' && optopt < 127) {
          result.error = std::string("invalid option -- '") + static_cast<char>(optopt) + "'";  // a short option
        } else {
          result.error = "invalid option '" + given + "'";
        }
        break;
      }
    }
  }
  result.first_argument = optind;
  return result;
}

int report_bad_usage(const std::string& program, const std::string& error) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.c_str(), error.c_str(),
               program.c_str());
  return 2;
}

int print_text(const std::string& program, const std::string& text, colour_when when) {
  console_start(program, when, true);
  try {
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      plain_write_line(std::string_view(text).substr(start, end - start));
      start = end + 1;
    }
    console_flush();
  } catch (const program_end& end) {
    return console_finish(end.code, end.message);
  }
  return console_finish(0);
}
