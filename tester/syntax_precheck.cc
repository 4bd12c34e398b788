// The syntax pre-check of zyntest.
#include "tester/syntax_precheck.h"

#include <cerrno>
#include <vector>

#include "console/colour_writer.h"
#include "console/files.h"
#include "console/line_scan.h"
#include "console/parallel_line_scan.h"
#include "console/strings.h"
#include "console/terminal.h"
#include "interpreter/line_rules.h"
#include "tester/banner.h"

namespace {

// Adds to a 16-bit signed counter, wrapping as the 16-bit field does.
void count_up(std::int16_t& counter, int step) {
  counter = static_cast<std::int16_t>(static_cast<std::uint16_t>(counter) + static_cast<std::uint16_t>(step));
}

// A line count as the 16-bit counter holds it: the count modulo 65536, read as signed.
std::int16_t wrapped(std::uint64_t count) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(count)); }

// Sets total_lines and code_lines (the lines that are no comment) from the counts.
void set_line_counts(run_state& run, std::uint64_t lines, std::uint64_t comment_lines) {
  run.total_lines = wrapped(lines);
  run.code_lines = wrapped(lines - comment_lines);
}

// An error found in a line, its number counted from the start of the part
// of the script that the tally covers.
struct found_error {
  std::uint64_t number;
  precheck_error kind;
};

// What the lines of a part of the script hold.
struct precheck_tally {
  std::uint64_t comment_lines = 0;
  std::vector<found_error> errors;
};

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
  std::uint64_t comment_lines = 0;
  set_line_counts(run, 0, 0);

  text_reader reader;
  if (!open_text(reader, path)) end_with_runtime_error(errno, "cannot open", path);
  line_scan scan;
  scan.max_line = reader.max_line;
  // Only the lines that start with "@" are looked at: the comments and the
  // "@IF@" lines are among them. They may be looked at on worker threads,
  // into a tally of their own part of the script; the errors are reported
  // in order.
  const auto look = [](precheck_tally& tally, std::uint64_t number, std::string_view line) {
    if (line.size() < 3) return;
    if (line[1] == ';') {
      if (line[2] == '@') ++tally.comment_lines;
      return;
    }
    if (line[1] != 'I' || line.size() < 4 || line[2] != 'F' || line[3] != '@') return;  // no "@IF@" line
    const line_errors errors = precheck_line(line);
    for (int i = 0; i < errors.count; ++i) tally.errors.push_back({number, errors.kinds[static_cast<std::size_t>(i)]});
  };
  const auto take = [&](precheck_tally& tally, std::uint64_t lines_before) {
    comment_lines += tally.comment_lines;
    for (const found_error& error : tally.errors) {
      report_syntax_error(error.kind, "@IF@", wrapped(lines_before + error.number));
    }
    const int count = static_cast<int>(tally.errors.size());
    errors_found += count;
    count_up(error_count, count);
    tally.comment_lines = 0;
    tally.errors.clear();
  };
  // The counts of the lines read so far stand while the next block is
  // fetched, as they stood when the script was read line by line.
  const auto note = [&](std::uint64_t lines) { set_line_counts(run, lines, comment_lines); };
  const std::uint64_t lines = scan_text_file<precheck_tally>(reader, scan, look, take, note);
  set_line_counts(run, lines, comment_lines);
  close_text(reader);

  colour_write_line("  `!" + thousands_text(error_count) + " `0errors found.");
  return errors_found;
}

void refuse_script() {
  colour_write_line("`#  Errors found, cannot run script.  Please fix them and run again.`%");
}
