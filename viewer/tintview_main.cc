// tintview: shows a text file with LORD colour codes 23 lines per screen, and
// first repairs the game's daily news file when it is the one named.
#include <string>

#include "console/options.h"
#include "console/terminal.h"
#include "console/terminal_mode.h"
#include "viewer/viewer.h"

namespace {

constexpr const char* usage_text =
    "Usage: tintview [OPTION]... FILE\n"
    "Shows a text file with LORD colour codes, 23 lines per screen. Given the\n"
    "daily news file LOGNOW.TXT, it first repairs lines that begin with \"`.\".\n"
    "\n"
    "  --color[=WHEN]  use colours: auto (the default), always or never;\n"
    "                  --color alone means always\n"
    "  --no-delay      skip the fixed waits\n"
    "  --help          show this help and end\n"
    "  --version       show the version and end\n";

}  // namespace

int main(int argc, char** argv) {
  write_errors_for_file_size_limit();
  const program_options options = parse_options(argc, argv);
  if (!options.error.empty()) return report_bad_usage("tintview", options.error);
  if (options.help) return print_text("tintview", usage_text, options.colour);
  if (options.version) return print_text("tintview", "tintview 1.68 Beta\n", options.colour);

  console_start("tintview", options.colour, options.no_delay);
  const int first = options.first_argument;
  const tintview_result result = run_tintview(first < argc ? argv[first] : "");
  return console_finish(result.exit_code, result.message);
}
