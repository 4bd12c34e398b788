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

// The exit status when there is no file to show.
constexpr int missing_file_status = 2;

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

namespace {

void open_shown_file(text_reader& reader, const std::string& name) {
  if (!open_text(reader, name)) end_with_runtime_error(errno, "cannot open", name);
}

// Writes the rest of the file's lines, pausing after every `page` lines when
// `page` is not 0.
void show_lines(text_reader& reader, int page) {
  int count = 0;
  std::string line;  // one buffer for every line
  while (!text_at_end(reader)) {
    read_text_line_into(reader, line);
    colour_write_line(line);
    if (++count == page) {
      more_pause();
      count = 0;
    }
  }
}

}  // namespace

void page_file(const std::string& name) {
  text_reader reader;
  open_shown_file(reader, name);
  clear_screen();
  show_lines(reader, lines_per_page);
  more_pause();  // always, also after a full last page and for an empty file
  close_text(reader);
}

void stream_file(const std::string& name) {
  text_reader reader;
  open_shown_file(reader, name);
  show_lines(reader, 0);
  close_text(reader);
}

namespace {

// The program steps; the value is the exit status.
int tintview_steps(const std::string& argument, view_mode mode, bool no_delay) {
  // The report on the screen is the game's; standard error and the status
  // tell a shell or a script that nothing was shown.
  if (argument.empty()) {
    write_error_banner();
    colour_write_line("`%  This program needs the filename of the file to display!");
    write_exit_notice();
    end_program(missing_file_status, console().program + ": missing file operand", "no file");
  }
  if (const std::string found = file_for(argument); !file_exists(found)) {
    write_error_banner();
    colour_write_line(cut_text("`%  File `!\"" + upper_case(argument) + "\" `%does not exist! "));
    write_exit_notice();
    end_program(missing_file_status, console().program + ": " + argument + ": " + unreadable_reason(found), "no file");
  }

  if (mode == view_mode::streamed) {
    if (is_news_file_argument(argument)) clean_news_file(argument);
    stream_file(file_for(argument));
    return 0;
  }

  blank_line();
  colour_write_line(std::string("  `0Running `!TintView ") + tintview_version + " `0by `!the ZYN tools team`0.");
  blank_line();
  // Without the wait there are no seconds to count.
  colour_write_line(no_delay ? "  `0Displaying content of file: "
                                       : "  `0Displaying content of file in `%3 `0seconds: ");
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

tintview_result run_tintview(const std::string& argument, view_mode mode, bool no_delay) {
  try {
    const int code = tintview_steps(argument, mode, no_delay);
    console_flush();
    return {code, ""};
  } catch (const program_end& end) {
    return {end.code, end.message};
  }
}
