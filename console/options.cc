#include "console/options.h"

#include <getopt.h>

#include <cstdio>
#include <string_view>

#include "console/colour_writer.h"
#include "console/safe_text.h"

program_options parse_options(int argc, char** argv, std::span<const own_option> own) {
  enum option_id { opt_color = 1, opt_no_delay, opt_help, opt_version, opt_own };
  std::vector<struct option> table = {{"color", optional_argument, nullptr, opt_color},
                                      {"no-delay", no_argument, nullptr, opt_no_delay},
                                      {"help", no_argument, nullptr, opt_help},
                                      {"version", no_argument, nullptr, opt_version}};
  std::vector<std::string> own_names;  // getopt wants C strings that live as long as the table
  own_names.reserve(own.size());
  for (const own_option& o : own) own_names.emplace_back(o.name);
  for (std::size_t i = 0; i < own.size(); ++i) {
    const int kind = !own[i].takes_value ? no_argument : own[i].value_optional ? optional_argument : required_argument;
    table.push_back({own_names[i].c_str(), kind, nullptr, opt_own + static_cast<int>(i)});
  }
  table.push_back({nullptr, 0, nullptr, 0});

  program_options result;
  optind = 0;  // 0 makes getopt start afresh, also after an earlier parse
  opterr = 0;
  int option;
  while (result.error.empty() && (optopt = 0, option = getopt_long(argc, argv, "+", table.data(), nullptr)) != -1) {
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
      case opt_help: result.help = true; break;
      case opt_version: result.version = true; break;
      case '?':
      case ':': {
        std::string given = optind > 0 && optind <= argc ? argv[optind - 1] : "?";
        if (optopt >= opt_own && optopt < opt_own + static_cast<int>(own.size())) {
          // getopt names the option both when its value is missing and when it takes none.
          const auto index = static_cast<std::size_t>(optopt - opt_own);
          result.error = "option '--" + own_names[index] + (own[index].takes_value ? "' requires a value"
                                                                                 : "' doesn't allow an argument");
        } else if (optopt > ' ' && optopt < 127) {
          result.error = std::string("invalid option -- '") + static_cast<char>(optopt) + "'";  // a short option
        } else {
          result.error = "invalid option '" + given + "'";
        }
        break;
      }
      default: {
        const auto index = static_cast<std::size_t>(option - opt_own);
        given_option given{own_names[index], std::nullopt};
        if (optarg != nullptr) given.value = optarg;
        result.own.push_back(std::move(given));
        break;
      }
    }
  }
  result.first_argument = optind;
  return result;
}

int report_bad_usage(const std::string& program, const std::string& error) {
  // The error quotes what was typed: its bytes are shown, never obeyed by the terminal.
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.c_str(), terminal_safe(error).c_str(),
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
