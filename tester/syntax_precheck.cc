// The syntax pre-check of zyntest.
#include "tester/syntax_precheck.h"

#include <cerrno>

#include "console/colour_writer.h"
#include "console/files.h"
#include "console/strings.h"
#include "console/terminal.h"
#include "interpreter/line_rules.h"
#include "tester/banner.h"

namespace {

// Adds to a 16-bit signed counter, wrapping as the 16-bit field does.
void count_up(std::int16_t& counter, int step) {
  counter = static_cast<std::int16_t>(static_cast<std::uint16_t>(counter) + static_cast<std::uint16_t>(step));
}

}  // namespace

line_errors precheck_line(std::string_view line) {
  line_errors errors;
  if (!starts_with_keyword(line, "@IF@")) return errors;
  // A line of exactly "@IF@" has no fifth character, so it draws the second kind only.
  if (line.size() >= 5 && line[4] != ' ') errors.kinds[errors.count++] = precheck_error::no_blank_after_command;
  if (line.size() > 5) {
    if (line.find(' ', 5) == std::string_view::npos) errors.kinds[errors.count++] = precheck_error::one_parameter;
  } else {
    errors.kinds[errors.count++] = precheck_error::no_parameters;
  }
  return errors;
}

void report_syntax_error(precheck_error kind, std::string_view command, std::int16_t line_number) {
  colour_write("`%ERROR: `2Line `@" + thousands_text(line_number) + "`2: ");
  std::string name(command.substr(0, 20));
  switch (kind) {
    case precheck_error::no_blank_after_command: colour_write_line("  Must have a space after command `%" + name); break;
    case precheck_error::no_parameters: colour_write_line("  Command `%" + name + " `2must have parameters"); break;
    case precheck_error::one_parameter: colour_write_line("  Command `%" + name + " `2requires 2 parameters"); break;
  }
}

int check_script_syntax(run_state& run, const std::string& path) {
  show_banner();
  colour_write_line("`%  Please wait, checking syntax...");
  blank_line();
  std::int16_t error_count = 0;  // the 16-bit count that is shown
  int errors_found = 0;          // the exact count, which decides the refusal
  run.total_lines = 0;
  run.code_lines = 0;

  text_reader reader;
  if (!open_text(reader, path)) end_with_runtime_error(errno, "cannot open", path);
  std::string line_copy;  // a line that runs across two blocks of the reader
  // At least one line is read: an empty file is one empty line. The counts
  // stand at the lines read so far should a read fail.
  do {
    const std::string_view line = read_text_line_view(reader, line_copy);
    count_up(run.total_lines, 1);
    if (!line.starts_with("@;@")) count_up(run.code_lines, 1);
    const line_errors errors = precheck_line(line);
    for (int i = 0; i < errors.count; ++i) {
      report_syntax_error(errors.kinds[static_cast<std::size_t>(i)], "@IF@", run.total_lines);
    }
    errors_found += errors.count;
    count_up(error_count, errors.count);
  } while (!text_at_end(reader));
  close_text(reader);

  colour_write_line("  `!" + thousands_text(error_count) + " `0errors found.");
  return errors_found;
}

void refuse_script() {
  colour_write_line("`#  Errors found, cannot run script.  Please fix them and run again.`%");
}
