// The command dispatcher: decides for one script line which commands it
// holds and carries them out; the flow commands (conditions, jumps, chaining,
// ending), header lines and screen commands live here.
#pragma once

#include <span>
#include <string_view>

#include "interpreter/run_loop_state.h"

// One keyword test of the dispatcher, in the order in which they are made.
struct keyword_test {
  int number;               // 1 to 73; test 68 has two keywords
  std::string_view keyword;
};

// The keyword tests in their order.
std::span<const keyword_test> keyword_tests();

// Tests every keyword against the upper-cased current line and runs the
// handler of each one that matches.
void dispatch_command(run_loop_state& loop);
