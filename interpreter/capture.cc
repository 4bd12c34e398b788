// Placeholder until capture is written.
#include "interpreter/capture.h"

void command_mail(run_loop_state& loop) { loop.line_handled = true; }
void command_news(run_loop_state& loop) { loop.line_handled = true; }
void command_mailend(run_loop_state& loop) { loop.line_handled = true; }
void command_newsend(run_loop_state& loop) { loop.line_handled = true; }
void command_newsline(run_loop_state& loop) { loop.line_handled = true; }
void capture_text_line(run_loop_state&, const std::string&) {}
void capture_clear(run_loop_state&) {}
void capture_space(run_loop_state&, const std::string&) {}
void capture_close_all(run_loop_state&) {}
std::string capture_path(const run_loop_state& loop) { return loop.directory + ".LOG"; }
