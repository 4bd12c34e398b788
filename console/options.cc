#include "console/options.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/colour_writer.h"
#include "console/safe_text.h"
#include "console/terminal_mode.h"

namespace {

// The options both programs take, in the order of parse_options' ids (the
// names are string literals, so their data ends in a NUL as getopt wants).
constexpr own_option shared_option_list[] = {
    {"color", true, true}, {"no-delay", false, false}, {"help", false, false}, {"version", false, false}};

// The words of --color: the canonical three, then their synonyms.
constexpr std::string_view colour_word_list[] = {"auto", "always", "never", "yes", "force", "no", "none", "tty", "if-tty"};

// The options of the table whose long names start with what `given` names
// ("--NAME" or "--NAME=VALUE"): more than one when the abbreviation is
// ambiguous, none when no option starts so.
std::vector<std::string> options_starting(std::string_view given, const std::vector<struct option>& table) {
  std::string_view name = given.substr(2);
  name = name.substr(0, name.find('='));
  std::vector<std::string> found;
  for (const struct option& o : table) {
    if (o.name == nullptr) break;
    const std::string_view candidate = o.name;
    if (candidate == name) return {std::string(candidate)};
    if (candidate.starts_with(name)) found.emplace_back(candidate);
  }
  return found;
}

}  // namespace

std::span<const std::string_view> colour_words() { return colour_word_list; }

std::span<const own_option> shared_options() { return shared_option_list; }

program_options parse_options(int argc, char** argv, std::span<const own_option> own) {
  // The ids of the shared options follow the order of shared_option_list.
  enum option_id { opt_color = 1, opt_no_delay, opt_help, opt_version, opt_own };
  std::vector<struct option> table;
  std::vector<std::string> own_names;  // getopt wants C strings that live as long as the table
  own_names.reserve(own.size());
  for (const own_option& o : own) own_names.emplace_back(o.name);
  const auto kind_of = [](const own_option& o) {
    return !o.takes_value ? no_argument : o.value_optional ? optional_argument : required_argument;
  };
  for (std::size_t i = 0; i < std::size(shared_option_list); ++i) {
    table.push_back({shared_option_list[i].name.data(), kind_of(shared_option_list[i]), nullptr,
                     opt_color + static_cast<int>(i)});
  }
  for (std::size_t i = 0; i < own.size(); ++i) {
    table.push_back({own_names[i].c_str(), kind_of(own[i]), nullptr, opt_own + static_cast<int>(i)});
  }
  table.push_back({nullptr, 0, nullptr, 0});

  program_options result;
  optind = 0;  // 0 makes getopt start afresh, also after an earlier parse
  opterr = 0;
  int option;
  while (result.error.empty() && (optopt = 0, option = getopt_long(argc, argv, "+", table.data(), nullptr)) != -1) {
    result.bare_colour_last = option == opt_color && optarg == nullptr;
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
        } else if (const std::vector<std::string> candidates = given.starts_with("--")
                                                                   ? options_starting(given, table)
                                                                   : std::vector<std::string>{};
                   candidates.size() > 1) {
          result.error = "option '" + given + "' is ambiguous; possibilities:";
          for (const std::string& candidate : candidates) result.error += " '--" + candidate + "'";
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
  // "--color -- never": the operand was marked as one.
  if (optind > 0 && optind <= argc && std::strcmp(argv[optind - 1], "--") == 0) result.bare_colour_last = false;
  return result;
}

std::string version_text(const std::string& program) {
  return program +
         " (ZYN tools) 1.68 Beta\n"
         "Copyright (C) 2026-2027 the ZYN tools authors.\n"
         "License Expat (the MIT licence) <https://spdx.org/licenses/MIT.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

void warn_about_operands(const std::string& program, const program_options& options, int argc, char** argv,
                         int used) {
  const int first = options.first_argument;
  if (options.bare_colour_last && first < argc) {
    const std::string_view operand = argv[first];
    for (std::string_view word : colour_word_list) {
      if (operand == word) {
        error_line(program + ": a bare --color means always, and '" + std::string(operand) +
                   "' is taken as the operand; did you mean --color=" + std::string(word) + "?");
        break;
      }
    }
  }
  for (int i = first + used; i < argc; ++i) error_line(program + ": extra operand '" + argv[i] + "' ignored");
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
    // A "\n" at the end adds no empty line: "a\n" writes "a" and leaves start at 2, the text's
    // size. "a\n\nb" does write the empty line between.
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      plain_write_line(std::string_view(text).substr(start, end - start));
      start = end + 1;
    }
    // Flushed inside the try, so that a program_end thrown here also reaches console_finish.
    console_flush();
  } catch (const program_end& end) {
    return console_finish(end.code, end.message);
  }
  return console_finish(0);
}
