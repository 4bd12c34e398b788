// tintview: shows a text file with LORD colour codes 23 lines per screen, and
// first repairs the game's daily news file when it is the one named.
#include <array>
#include <string>

#include "console/options.h"
#include "console/terminal.h"
#include "viewer/page_view.h"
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
    "  --html[=PAGE]   write the file as one web page, to PAGE or to standard\n"
    "                  output, instead of showing it (no waits, no pauses)\n"
    "  --help          show this help and end\n"
    "  --version       show the version and end\n";

}  // namespace

int main(int argc, char** argv) {
  constexpr std::array<own_option, 1> own_options = {{{"html", true, true}}};
  const program_options options = parse_options(argc, argv, own_options);
  if (!options.error.empty()) return report_bad_usage("tintview", options.error);
  if (options.help) return print_text("tintview", usage_text, options.colour);
  if (options.version) return print_text("tintview", "tintview 1.68 Beta\n", options.colour);

  const int first = options.first_argument;
  const std::string argument = first < argc ? argv[first] : "";
  const bool page = !options.own.empty();
  const std::string page_path = page ? options.own.back().value.value_or("") : "";
  if (page && options.own.back().value && page_path.empty()) {
    return report_bad_usage("tintview", "option '--html' needs a file name after '='");
  }
  if (page && argument.empty()) return report_bad_usage("tintview", "missing file operand");

  console_start("tintview", options.colour, options.no_delay);
  const tintview_result result = page ? run_tintview_page(argument, page_path) : run_tintview(argument);
  return console_finish(result.exit_code, result.message);
}
