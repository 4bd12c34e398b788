// The command line of both programs: the options they share (--color[=WHEN],
// --no-delay, --help, --version) and the program's own options, parsed with
// getopt_long; the program reads its own options' values from the result.
// Also the texts both programs share: the --version text, the closing lines
// of --help, the warnings about operands that are not used.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal.h"

// An option of one program only.
struct own_option {
  std::string_view name;    // the long name, without "--"
  bool takes_value = false; // --name=VALUE or --name VALUE
  bool value_optional = false;  // --name alone is allowed too
};

// One of the program's own options as given.
struct given_option {
  std::string name;
  std::optional<std::string> value;
};

struct program_options {
  colour_when colour = colour_when::auto_detect;
  bool no_delay = false;
  bool help = false;
  bool version = false;
  std::vector<given_option> own;  // the program's own options, in the order given
  int first_argument = 0;  // index in argv of the first argument after the options
  bool bare_colour_last = false;  // the last option before the operands was --color without a value
  std::string error;       // why the command line is wrong; empty when it is fine
};

// The options both programs take: --color[=WHEN], --no-delay, --help, --version.
std::span<const own_option> shared_options();

// The words --color takes: auto, always and never first, then their synonyms.
std::span<const std::string_view> colour_words();

// Parses the options before the first argument (`--` ends them).
program_options parse_options(int argc, char** argv, std::span<const own_option> own = {});

// Reports a bad command line on standard error; returns the exit status 2.
int report_bad_usage(const std::string& program, const std::string& error);

// Writes the text (lines ending in "\n") plainly; returns the exit status 0.
int print_text(const std::string& program, const std::string& text, colour_when when);

// The --version text: program, package and version, copyright, licence and
// warranty, in the shape GNU programs use.
std::string version_text(const std::string& program);

// The last line of every --help text: where to report bugs.
inline constexpr const char* bug_report_line = "Report bugs through the issue tracker of the ZYN tools project page.\n";

// Warns on standard error about every operand past the first `used` ones
// (they are ignored), and about a first operand that is one of --color's
// words right after a bare --color, which took it for an operand.
void warn_about_operands(const std::string& program, const program_options& options, int argc, char** argv,
                         int used);
