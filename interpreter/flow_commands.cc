// The flow, header and screen commands.
#include "interpreter/flow_commands.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "console/colour_writer.h"
#include "console/prompts.h"
#include "console/strings.h"
#include "console/terminal.h"
#include "interpreter/capture.h"
#include "interpreter/conditions.h"
#include "interpreter/decisions.h"
#include "interpreter/line_rules.h"
#include "interpreter/stats_screen.h"

namespace {

void mark(command_call& call) { call.loop.line_handled = true; }

std::string operand(const command_call& call) {
  return std::string(operand_at(call.working, call.keyword.operand_position));
}

// Keeps the text from `position` (counted from 1) on, as operand_at reads it, in place.
void drop_keyword(std::string& text, std::size_t position) {
  if (position == 0 || position > text.size()) {
    text.clear();
  } else {
    text.erase(0, position - 1);
  }
}

// The working text becomes the condition text; a true condition hands the
// rest of the line, as written, to the next step.
void condition(command_call& call, bool sense) {
  run_loop_state& loop = call.loop;
  const std::size_t position = call.keyword.operand_position;
  drop_keyword(call.working, position);
  const bool holds = evaluate_condition(loop.run, call.working, sense);
  if (loop.trace != nullptr) trace_detail(loop, std::string(call.keyword.keyword) + " " + describe_condition(loop.run, call.working, sense));
  if (holds) {
    // The rest after the condition word, as written; a rest with no blank
    // leaves the whole condition text, upper-cased as it was tested.
    const std::size_t rest = condition_rest_start(loop.current_line, position);
    // Held in the loop's line_copy: the next step runs it without a read, and
    // the reader's block may be refilled before.
    if (rest + 1 == position) {
      hold_line(loop, call.working);
    } else {
      hold_line(loop, loop.current_line.substr(rest));
    }
    loop.reuse_line = true;
  } else {
    loop.line_handled = true;
  }
}

// A draw of a random command from 1 to its operand's range, after re-seeding
// from the time of day; a range of 0 still takes its draw and gives 1.
std::uint16_t random_from_one(command_call& call) {
  const std::uint16_t range = numeric_operand(call.working, call.keyword.operand_position);
  const std::string what(call.keyword.keyword);
  const std::uint16_t drawn = decide_number(call.loop, range, true, what);
  if (call.loop.trace != nullptr) trace_detail(call.loop, what + " " + std::to_string(range) + " -> " + std::to_string(drawn));
  return drawn;
}

void start_search(command_call& call, std::string label, bool reset_rewinds) {
  run_loop_state& loop = call.loop;
  loop.jump_label = cut_text(label);
  loop.searching = true;
  loop.jump_file = loop.step_file;
  loop.jump_line = loop.step_line;
  if (reset_rewinds) loop.rewind_count = 0;
  loop.line_handled = true;
}

// The ending commands other than "@END@": not while capturing.
void end_run(command_call& call, std::uint8_t reason) {
  run_loop_state& loop = call.loop;
  if (!loop.capturing) {
    loop.end_requested = true;
    loop.run.end_reason = reason;
  } else {
    note_ignored_ending(call);
  }
  mark(call);
}

}  // namespace

void command_if(command_call& call) { condition(call, true); }

void command_ifnot(command_call& call) { condition(call, false); }

void command_noshow(command_call& call) {
  call.loop.run.show_changes = 0;
  mark(call);
}

void command_show(command_call& call) {
  call.loop.run.show_changes = 1;
  mark(call);
}

void command_randomu1(command_call& call) {
  call.loop.run.random_u1 = random_from_one(call);
  mark(call);
}

void command_comment(command_call& call) {
  run_state& run = call.loop.run;
  const std::string& working = call.working;
  const std::string_view line = call.loop.current_line;
  // Every header line starts so: a plain comment is passed over on one test.
  if (!starts_with_keyword(working, "@;@@")) {
    mark(call);
    return;
  }
  if (starts_with_keyword(working, "@;@@PROGRAM@ ")) {
    run.program_id = cut_text(operand_at(working, 14), 8);
  } else if (starts_with_keyword(working, "@;@@VERSION@ ")) {
    run.program_version = std::string(operand_at(working, 14));
  } else if (starts_with_keyword(working, "@;@@NAME@ ")) {
    run.script_name = std::string(operand_at(line, 11));
  } else if (starts_with_keyword(working, "@;@@SCRIPTVERSION@ ")) {
    run.script_version = std::string(operand_at(line, 20));
  } else {
    constexpr std::string_view variable_headers[] = {"@;@@VARIABLE1@ ", "@;@@VARIABLE2@ ", "@;@@VARIABLE3@ ",
                                                      "@;@@VARIABLE4@ ", "@;@@VARIABLE5@ "};
    for (std::size_t k = 0; k < std::size(variable_headers); ++k) {
      if (starts_with_keyword(working, variable_headers[k])) {
        run.variable_names[k] = cut_text(operand_at(line, 16), 13);
        break;
      }
    }
  }
  mark(call);
}

void command_label(command_call& call) { mark(call); }

void command_stats(command_call& call) {
  mark(call);
  show_stats(call.loop.run);
}

void command_clear(command_call& call) {
  if (call.loop.capturing) {
    capture_clear(call.loop);
  } else {
    clear_screen();
  }
  mark(call);
}

void command_space(command_call& call) {
  auto count = static_cast<std::int16_t>(numeric_operand(call.working, call.keyword.operand_position));
  std::string spaces = blanks(count);
  if (call.loop.capturing) {
    capture_space(call.loop, spaces);
  } else {
    plain_write_line(spaces);
  }
  mark(call);
}

void command_goto(command_call& call) { start_search(call, operand(call), true); }

void command_random(command_call& call) { start_search(call, random_target(random_from_one(call)), true); }

void command_yesno(command_call& call) {
  const char answer = decide_yes_no(call.loop);
  if (call.loop.trace != nullptr) trace_detail(call.loop, "@YESNO@ -> " + std::string(1, answer));
  start_search(call, answer_target(answer), false);
}

void command_prompt(command_call& call) {
  std::string keys = operand(call);
  if (keys.empty()) {
    // No choice letters: no key could ever answer, so there is no prompt and no jump.
    mark(call);
    return;
  }
  const char key = decide_letter(call.loop, keys[0], keys, call.loop.run.player.name);
  if (call.loop.trace != nullptr) trace_detail(call.loop, "@PROMPT@ " + keys + " -> " + std::string(1, key));
  start_search(call, answer_target(key), true);
}

void command_runzyn(command_call& call) {
  run_loop_state& loop = call.loop;
  loop.pending_script = chain_path(loop.directory, call.working, call.keyword.operand_position);
  loop.chain_file = loop.step_file;
  loop.chain_line = loop.step_line;
  ++loop.run.programs_run;
  mark(call);
}

void command_more(command_call& call) {
  if (!call.loop.capturing) more_pause();
  mark(call);
}

void command_delay(command_call& call) {
  if (!call.loop.capturing) {
    wait_ms(250);
    pass_virtual_time(call.loop.run.random, 25);  // a quarter of a second, also when the wait is skipped
  }
  mark(call);
}

void command_end(command_call& call) {
  call.loop.run.end_reason = 0;
  if (!call.loop.capturing) {
    call.loop.end_requested = true;
  } else {
    note_ignored_ending(call);
  }
  mark(call);
}

void note_ignored_ending(command_call& call) {
  add_warning(call.loop, std::string(call.keyword.keyword) + " did not end the run: a capture was open");
}

void command_exit(command_call& call) { end_run(call, 3); }

void command_prison(command_call& call) { end_run(call, 2); }

void command_getroom(command_call& call) { end_run(call, 1); }
