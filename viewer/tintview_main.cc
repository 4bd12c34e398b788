// tintview: shows a text file with LORD colour codes 23 lines per screen, and
// first repairs the game's daily news file when it is the one named.
#include <string>

#include "console/options.h"
#include "console/terminal.h"
#include "console/terminal_mode.h"
#include "viewer/page_view.h"
#include "viewer/tintview_options.h"
#include "viewer/viewer.h"

namespace {

// The 23 is written out here and does not follow lines_per_page; the two must be changed together.
const std::string usage_text =
    "Usage: tintview [OPTION]... FILE\n"
    "Shows a text file with LORD colour codes, 23 lines per screen. Given the\n"
    "daily news file LOGNOW.TXT, it first repairs lines that begin with \"`.\".\n"
    "When standard output is no terminal, the file's lines go straight through,\n"
    "with no announcement, pauses or waits.\n"
    "\n"
    "  --color[=WHEN]  use colours: auto (the default), always or never;\n"
    "                  --color alone means always\n"
    "  --no-delay      skip the fixed waits\n"
    "  --html[=PAGE]   write the file as one web page, to PAGE or to standard\n"
    "                  output, instead of showing it (no waits, no pauses)\n"
    "  --help          show this help and end\n"
    "  --version       show the version and end\n"
    "\n"
    "Exit status:\n"
    "  0  the file was shown (also when a reader closed the pipe early)\n"
    "  2  a bad option, no file named, a file that cannot be read, or a failed\n"
    "     file operation (\"Runtime error N: ...\")\n"
    "  128+N  ended by signal N (Ctrl-C: 130)\n"
    "\n" +
    std::string(bug_report_line);

}  // namespace

int main(int argc, char** argv) {
  write_errors_for_file_size_limit();
  const program_options options = parse_options(argc, argv, tintview_own_options());
  // A bad option is reported even when --help or --version is also given, and help wins over
  // version.
  if (!options.error.empty()) return report_bad_usage("tintview", options.error);
  if (options.help) return print_text("tintview", usage_text, options.colour);
  if (options.version) return print_text("tintview", version_text("tintview"), options.colour);
  warn_about_operands("tintview", options, argc, argv, 1);

  const int first = options.first_argument;
  // With no operand the argument becomes "", the same as an empty one typed by the user; both are
  // treated as a missing file below.
  const std::string argument = first < argc ? argv[first] : "";
  // Holds while --html is the only entry in tintview's own options; a second entry would also
  // switch this on.
  const bool page = !options.own.empty();
  // The last --html counts: with --html=a.html --html=b.html the page goes to b.html.
  const std::string page_path = page ? options.own.back().value.value_or("") : "";
  // The optional value tells a plain --html, which means standard output, from "--html=", which
  // names nothing and is refused.
  if (page && options.own.back().value && page_path.empty()) {
    return report_bad_usage("tintview", "option '--html' needs a file name after '='");
  }
  // Without --html an empty argument goes on to run_tintview, which draws its error banner on the
  // screen; with it the report is a plain usage error.
  if (page && argument.empty()) return report_bad_usage("tintview", "missing file operand");

  if (page) {
    console_start("tintview", options.colour, options.no_delay);
    // Needed only when the page itself goes to standard output, where a reader may close the pipe
    // early.
    if (page_path.empty()) end_quietly_when_output_closes();
    const tintview_result result = run_tintview_page(argument, page_path);
    return console_finish(result.exit_code, result.message);
  }
  // Output to a pipe or a file takes the file straight through, as from a
  // pager: no waits, no pauses, no keys read, the terminal's mode untouched.
  const view_mode mode = standard_output_is_terminal() ? view_mode::paged : view_mode::streamed;
  // The last argument is true only when paging, the one mode in which keys are read.
  console_start("tintview", options.colour, options.no_delay, mode == view_mode::paged);
  if (mode == view_mode::streamed) end_quietly_when_output_closes();
  const tintview_result result = run_tintview(argument, mode, options.no_delay);
  return console_finish(result.exit_code, result.message);
}
