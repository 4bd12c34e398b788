// The command dispatcher: one handler for each row of the keyword table, in
// the table's order, generated from the table itself.
#include "interpreter/dispatcher.h"

#include <string>

#include "console/strings.h"
#include "interpreter/capture.h"
#include "interpreter/flow_commands.h"
#include "interpreter/line_rules.h"
#include "interpreter/player_events.h"
#include "interpreter/stat_change.h"

namespace {

using command_handler = void (*)(command_call&);

// The handler of each keyword test, in the order of keyword_table.
constexpr command_handler handlers[] = {
#define ZYN_KEYWORD_HANDLER(number, id, text, operand, flow, capture, handler) handler,
    ZYN_KEYWORDS(ZYN_KEYWORD_HANDLER)
#undef ZYN_KEYWORD_HANDLER
};
static_assert(std::size(handlers) == std::size(keyword_table));

}  // namespace

void dispatch_command(run_loop_state& loop) {
  std::string working = cut_text(upper_case(loop.current_line));
  // Every test is made, whether an earlier one matched or not: a condition
  // leaves its condition text for the later tests.
  for (std::size_t i = 0; i < std::size(keyword_table); ++i) {
    const keyword_test& test = keyword_table[i];
    if (!starts_with_keyword(working, test.keyword)) continue;
    command_call call{loop, working, test};
    handlers[i](call);
  }
}

void run_keyword(run_loop_state& loop, keyword_id id) {
  std::string working = cut_text(upper_case(loop.current_line));
  command_call call{loop, working, keyword_of(id)};
  handlers[static_cast<std::size_t>(id)](call);
}
