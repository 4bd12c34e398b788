// Mail and news capture: while a capture is open, text lines go to the capture
// file beside the first script (or to the run's memory sink) instead of to the
// screen.
#pragma once

#include <string>

#include "interpreter/run_loop_state.h"

// "@MAIL@", "@NEWS@": opens the capture (added to the end of an existing file).
void command_mail(command_call& call);
void command_news(command_call& call);

// "@MAILEND@", "@NEWSEND@": closes the capture.
void command_mailend(command_call& call);
void command_newsend(command_call& call);

// "@NEWSLINE@": writes the news separator and a one-blank line, closes the news capture.
void command_newsline(command_call& call);

// Writes one transformed text line to each open capture (mail first, then news).
void capture_text_line(run_loop_state& loop, std::string_view line);

// "@CLEAR@" while capturing: a "`c" line to each open capture.
void capture_clear(run_loop_state& loop);

// "@SPACE@" while capturing: the blanks, without a line end, to each open capture.
void capture_space(run_loop_state& loop, const std::string& spaces);

// Closes whatever capture is still open (end of the run) and puts it on the
// disk; a failure ends the program with the run-time error report.
void capture_close_all(run_loop_state& loop);

// Puts whatever capture is still open on the disk and closes it, without a
// word about failures (a run that is ending already).
void capture_close_quietly(run_loop_state& loop);

// The capture file's path: the run's capture file when it names one, else
// directory + full_name before its first "." + ".LOG".
std::string capture_path(const run_loop_state& loop);
