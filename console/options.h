// The command line shared by both programs: --color[=WHEN], --no-delay,
// --help, --version (and --seed=N for zyntest), parsed with getopt_long.
#pragma once

#include <cstdint>
#include <string>

#include "console/terminal.h"

struct program_options {
  colour_when colour = colour_when::auto_detect;
  bool no_delay = false;
  bool seed_given = false;
  std::uint32_t seed = 0;
  bool help = false;
  bool version = false;
  int first_argument = 0;  // index in argv of the first argument after the options
  std::string error;       // why the command line is wrong; empty when it is fine
};

// Parses the options before the first argument (`--` ends them). The seed
// option is known only when `accept_seed` is set.
program_options parse_options(int argc, char** argv, bool accept_seed);

// Reports a bad command line on standard error; returns the exit status 2.
int report_bad_usage(const std::string& program, const std::string& error);

// Writes the text (lines ending in "\n") plainly; returns the exit status 0.
int print_text(const std::string& program, const std::string& text, colour_when when);
