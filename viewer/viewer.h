// The tintview program: the error banner and its two reports, the program
// steps from the checks of the argument to the closing line, and the paging of
// a colour-coded file 23 lines at a time.
#pragma once

#include <string>

// The version text shown after the program's name, and the build date.
inline constexpr const char* tintview_version = "`0v1.68 Beta";
inline constexpr const char* tintview_build_date = "May 02, 2010.";

// Lines shown between two pauses.
inline constexpr int lines_per_page = 23;

// The fixed waits of the program steps, in milliseconds.
inline constexpr int announce_wait_ms = 3000;
inline constexpr int cleaning_wait_ms = 2500;
inline constexpr int closing_wait_ms = 2000;

// Writes the banner that heads both error reports.
void write_error_banner();

// True when the argument names the daily news file: its last component is the
// news file's name in any letter case, with or without a directory in front.
bool is_news_file_argument(const std::string& argument);

// Shows the file from a cleared screen, pausing after every 23 lines and once at the end.
void page_file(const std::string& name);

// Writes the file's lines through the colour writer without a pause, for
// output to a pipe or a file.
void stream_file(const std::string& name);

// How the program ends.
struct tintview_result {
  int exit_code = 0;
  std::string message;  // for standard error; empty for none
};

// How the file is shown: paged on a terminal, with the announcement, the
// pauses and the closing line; or streamed to a pipe or a file, as pagers
// do, with nothing but the file's lines (a news file is still cleaned first).
enum class view_mode { paged, streamed };

// Runs the program for the argument ("" when none was given); `no_delay`:
// --no-delay was given, so the announcement counts no seconds. An ending from
// deep inside (a failed file operation) comes back as the result.
tintview_result run_tintview(const std::string& argument, view_mode mode = view_mode::paged, bool no_delay = false);
