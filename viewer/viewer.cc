// The tintview program steps: the checks of the argument with their error
// reports, the announcement, the cleaning of the news file, the paging and the
// closing line.
#include "viewer/viewer.h"

#include <cerrno>

#include "console/colour_writer.h"
#include "console/files.h"
#include "console/prompts.h"
#include "console/strings.h"
#include "console/terminal.h"
#include "viewer/news_cleaner.h"

namespace {

void write_exit_notice() {
  colour_write_line("`@  Exiting `0TINTVIEW.EXE `@now. `%");
  blank_line();
}

// The file to open for the argument. The files come from a case-blind system,
// so a name that does not exist exactly is found whatever its letter case.
std::string file_for(const std::string& argument) { return find_file_case(argument); }

}  // namespace

void write_error_banner() {
  blank_line();
  colour_write_line(std::string("     `@TintView ") + tintview_version + " `%by `!the ZYN tools team.");
  colour_write_line("     `%Maintained by `!the ZYN tools team`%.");
  blank_line();
  colour_write_line(std::string("     `!Compile date:  `$") + tintview_build_date);
  blank_line();
  colour_write("`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=");
  colour_write_line("`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-`!=`2-");
  colour_write_line("  `@ERROR!");
  blank_line();
}

bool is_news_file_argument(const std::string& argument) {
  return upper_case(last_component(argument)) == news_file_name;
}

void page_file(const std::string& name) {
  text_reader reader;
  if (!open_text(reader, name)) end_with_runtime_error(errno, "cannot open", name);
  clear_screen();
  int count = 0;
  std::string line;  // one buffer for every line
  while (!text_at_end(reader)) {
    read_text_line_into(reader, line);
    colour_write_line(line);
    if (++count == lines_per_page) {
      more_pause();
      count = 0;
    }
  }
  more_pause();  // always, also after a full last page and for an empty file
  close_text(reader);
}

namespace {

// The program steps; the value is the exit status.
int tintview_steps(const std::string& argument) {
  if (argument.empty()) {
    write_error_banner();
    colour_write_line("`%  This program needs the filename of the file to display!");
    write_exit_notice();
    return 0;
  }
  if (!file_exists(file_for(argument))) {
    write_error_banner();
    colour_write_line(cut_text("`%  File `!\"" + upper_case(argument) + "\" `%does not exist! "));
    write_exit_notice();
    return 0;
  }

  blank_line();
  colour_write_line(std::string("  `0Running `!TintView ") + tintview_version + " `0by `!the ZYN tools team`0.");
  blank_line();
  colour_write_line("  `0Displaying content of file in `%3 `0seconds: ");
  colour_write_line(cut_text("    `!" + argument));
  blank_line();
  wait_ms(announce_wait_ms);

  if (is_news_file_argument(argument)) {
    colour_write_line("  `0Stripping invalid LORD Color codes from LOGNOW.TXT file.");
    clean_news_file(argument);
    blank_line();
    wait_ms(cleaning_wait_ms);
  }

  page_file(file_for(argument));

  blank_line();
  colour_write_line(std::string("  `0Exiting usage of `!TintView ") + tintview_version + ".");
  blank_line();
  wait_ms(closing_wait_ms);
  return 0;
}

}  // namespace

tintview_result run_tintview(const std::string& argument) {
  try {
    const int code = tintview_steps(argument);
    console_flush();
    return {code, ""};
  } catch (const program_end& end) {
    return {end.code, end.message};
  }
}
