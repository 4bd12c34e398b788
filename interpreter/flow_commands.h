// The flow commands (conditions, jumps, chaining, ending), the comment and
// header lines, and the screen commands. Each handler is called by the
// dispatcher when the working text starts with its keyword.
#pragma once

#include <span>
#include <string_view>

#include "interpreter/run_loop_state.h"

// "@IF@", "@IFNOT@": the working text becomes the condition text; a true
// condition hands the rest of the line to the next step.
void command_if(command_call& call);
void command_ifnot(command_call& call);

// "@NOSHOW@", "@SHOW@": change messages off and on.
void command_noshow(command_call& call);
void command_show(command_call& call);

// "@RANDOMU1@": draws the number that "`u" and "U1" read.
void command_randomu1(command_call& call);

// The starts of the header lines ("@;@@NAME@ " ...), in the order "@;@" tests them.
std::span<const std::string_view> header_starts();

// "@;@": comments, and the header lines that name the script and its variables.
void command_comment(command_call& call);

// "@#": a label line; nothing happens.
void command_label(command_call& call);

// "@STATS@", "@CLEAR@", "@SPACE@": the stats screen, a clear screen, a line of blanks.
void command_stats(command_call& call);
void command_clear(command_call& call);
void command_space(command_call& call);

// "@GOTO@", "@RANDOM@", "@YESNO@", "@PROMPT@": start a label search.
void command_goto(command_call& call);
void command_random(command_call& call);
void command_yesno(command_call& call);
void command_prompt(command_call& call);

// "@RUNZYN@": the next step switches to another script.
void command_runzyn(command_call& call);

// "@MORE@", "@DELAY@": the pause and the quarter-second wait.
void command_more(command_call& call);
void command_delay(command_call& call);

// "@END@", "@EXIT@", "@PRISON@", "@GETROOM@": the run ends after this step.
void command_end(command_call& call);
void command_exit(command_call& call);
void command_prison(command_call& call);
void command_getroom(command_call& call);

// Notes that an ending command did not act because a capture was open.
void note_ignored_ending(command_call& call);
