// Mail and news capture: while a capture is open, text lines go to the capture
// file beside the first script instead of to the screen.
#pragma once

#include <string>

#include "interpreter/run_loop_state.h"

// "@MAIL@", "@NEWS@": opens the capture (added to the end of an existing file).
void command_mail(run_loop_state& loop);
void command_news(run_loop_state& loop);

// "@MAILEND@", "@NEWSEND@": closes the capture.
void command_mailend(run_loop_state& loop);
void command_newsend(run_loop_state& loop);

// "@NEWSLINE@": writes the news separator and a one-blank line, closes the news capture.
void command_newsline(run_loop_state& loop);

// Writes one transformed text line to each open capture (mail first, then news).
void capture_text_line(run_loop_state& loop, const std::string& line);

// "@CLEAR@" while capturing: a "`c" line to each open capture.
void capture_clear(run_loop_state& loop);

// "@SPACE@" while capturing: the blanks, without a line end, to each open capture.
void capture_space(run_loop_state& loop, const std::string& spaces);

// Closes whatever capture is still open (end of the run); nothing written is lost.
void capture_close_all(run_loop_state& loop);

// The capture file's path: directory + full_name before its first "." + ".LOG".
std::string capture_path(const run_loop_state& loop);
