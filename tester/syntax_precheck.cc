// The syntax pre-check of zyntest.
#include "tester/syntax_precheck.h"

#include <cerrno>
#include <string>

#include "console/colour_writer.h"
#include "console/files.h"
#include "console/prompts.h"
#include "console/strings.h"
#include "console/terminal.h"
#include "interpreter/run_loop.h"
#include "tester/run_state.h"
#include "tester/run_summary.h"
#include "tester/start_up.h"

namespace {

// Adds to a 16-bit signed counter, wrapping as the 16-bit field does.
void count_up(std::int16_t& counter, int step) {
  counter = static_cast<std::int16_t>(static_cast<std::uint16_t>(counter) + static_cast<std::uint16_t>(step));
}

// Checks one line: the number of errors it drew.
int check_line(const std::string& line) {
  if (line.compare(0, 4, "@IF@") != 0) return 0;
  int errors = 0;
  // A line of exactly "@IF@" has no fifth character, so it draws kind 2 only.
  if (line.size() >= 5 && line[4] != ' ') {
    report_syntax_error(1, "@IF@");
    ++errors;
  }
  if (line.size() > 5) {
    if (line.find(' ', 5) == std::string::npos) {
      report_syntax_error(3, "@IF@");
      ++errors;
    }
  } else {
    report_syntax_error(2, "@IF@");
    ++errors;
  }
  return errors;
}

}  // namespace

void report_syntax_error(int kind, std::string_view command) {
  colour_write("`%ERROR: `2Line `@" + thousands_text(the_run.total_lines) + "`2: ");
  std::string name(command.substr(0, 20));
  switch (kind) {
    case 1: colour_write_line("  Must have a space after command `%" + name); break;
    case 2: colour_write_line("  Command `%" + name + " `2must have parameters"); break;
    default: colour_write_line("  Command `%" + name + " `2requires 2 parameters"); break;
  }
}

int check_script_syntax() {
  show_banner();
  colour_write_line("`%  Please wait, checking syntax...");
  blank_line();
  the_run.code_lines = 0;
  the_run.total_lines = 0;
  std::int16_t error_count = 0;  // the 16-bit count that is shown
  int errors_found = 0;          // the exact count, which decides the refusal

  text_reader reader;
  if (!open_text(reader, the_run.script_path)) runtime_error(errno, "cannot open", the_run.script_path);
  do {
    std::string line = read_text_line(reader);
    count_up(the_run.total_lines, 1);
    count_up(the_run.code_lines, 1);
    if (line.compare(0, 3, "@;@") == 0) count_up(the_run.code_lines, -1);
    int errors = check_line(line);
    errors_found += errors;
    count_up(error_count, errors);
  } while (!text_at_end(reader));
  close_text(reader);

  colour_write_line("  `!" + thousands_text(error_count) + " `0errors found.");
  return errors_found;
}

void syntax_precheck() {
  if (check_script_syntax() > 0) {
    colour_write_line("`#  Errors found, cannot run script.  Please fix them and run again.`%");
    program_exit(0);
  }
  plain_write_line("  Press any key to run program!");
  blank_line();
  more_pause();
  clear_screen();
  run_script(the_run.script_dir, the_run.file_name);
  run_summary();
}
