// The command dispatcher and the flow, header and screen commands.
#include "interpreter/dispatcher.h"

#include <array>
#include <cstdint>
#include <string>

#include "console/colour_writer.h"
#include "console/prompts.h"
#include "console/strings.h"
#include "console/terminal.h"
#include "interpreter/capture.h"
#include "interpreter/conditions.h"
#include "interpreter/player_events.h"
#include "interpreter/stat_change.h"
#include "interpreter/stats_screen.h"
#include "tester/run_state.h"

namespace {

constexpr std::int32_t big_maximum = 2000000000;
constexpr std::int32_t small_maximum = 32000;
constexpr std::int32_t skill_maximum = 100;

// The text from `position` (counted from 1) to the end; empty when the text is shorter.
std::string from_position(std::string_view text, std::size_t position) {
  if (position == 0 || position > text.size()) return "";
  return std::string(text.substr(position - 1));
}

bool starts_with(std::string_view text, std::string_view keyword) { return text.substr(0, keyword.size()) == keyword; }

// "@IF@" and "@IFNOT@": the working text becomes the condition text; a true
// condition hands the rest of the line to the next step.
void condition_command(run_loop_state& loop, std::string& working, std::size_t position, bool sense) {
  working = from_position(working, position);
  if (evaluate_condition(working, sense)) {
    loop.current_line = from_position(loop.current_line, position);
    std::size_t blank = loop.current_line.find(' ');
    if (blank != std::string::npos) loop.current_line.erase(0, blank + 1);
    loop.reuse_line = true;
  } else {
    loop.line_handled = true;
  }
}

// An attribute command: rewrites a named operand, applies it through
// stat_change and stores the result at the field's width. A null field (a
// skill command without a valid class) changes nothing.
template <typename T>
void change_attribute(run_loop_state& loop, std::string& working, std::string_view keyword, std::uint8_t position,
                      T* field, std::string_view label, bool plural, std::int32_t maximum) {
  operand_rewrite rewrite = resolve_operand(working, position);
  if (rewrite.rewritten) working = cut_text(std::string(keyword) + " " + rewrite.operand);
  if (field != nullptr) {
    std::int32_t current = *field;  // widened with the sign of the field's type
    std::int32_t result = stat_change(current, from_position(working, position), label, plural, maximum);
    *field = static_cast<T>(static_cast<std::uint32_t>(result));
  }
  loop.line_handled = true;
}

// The counter of the player's class, or null when the class is none of 1 to 3.
std::int8_t* class_counter(std::array<std::int8_t, 3>& counters) {
  std::int8_t c = the_run.player.skill_class;
  if (c < 1 || c > 3) return nullptr;
  return &counters[static_cast<std::size_t>(c - 1)];
}

std::int32_t* user_variable(std::size_t index) { return &the_run.portals.user_vars[program_row()][index]; }

// "@;@": comments and the header lines.
void header_line(run_loop_state& loop, const std::string& working) {
  const std::string& line = loop.current_line;
  if (starts_with(working, "@;@@PROGRAM@ ")) {
    the_run.program_id = cut_text(from_position(working, 14), 8);
  } else if (starts_with(working, "@;@@VERSION@ ")) {
    the_run.program_version = from_position(working, 14);
  } else if (starts_with(working, "@;@@NAME@ ")) {
    the_run.script_name = from_position(line, 11);
  } else if (starts_with(working, "@;@@SCRIPTVERSION@ ")) {
    the_run.script_version = from_position(line, 20);
  } else {
    for (std::size_t k = 0; k < 5; ++k) {
      if (starts_with(working, "@;@@VARIABLE" + std::to_string(k + 1) + "@ ")) {
        the_run.variable_names[k] = cut_text(from_position(line, 16), 13);
        break;
      }
    }
  }
  loop.line_handled = true;
}

// The operand's number by the strict rule, reduced to its low 16 bits.
std::uint16_t operand_low_bits(const std::string& working, std::size_t position) {
  return static_cast<std::uint16_t>(strict_number(from_position(working, position)));
}

// A draw from 1 to the range after re-seeding from the time of day; a range of
// 0 still takes its draw and gives 1.
std::uint16_t random_from_one(std::uint16_t range) {
  random_reseed_time_of_day();
  std::uint32_t drawn = random_draw(range);
  return static_cast<std::uint16_t>(range == 0 ? 1u : drawn + 1u);
}

void start_search(run_loop_state& loop, std::string label, bool reset_rewinds) {
  loop.jump_label = cut_text(label);
  loop.searching = true;
  if (reset_rewinds) loop.rewind_count = 0;
  loop.line_handled = true;
}

void space_command(run_loop_state& loop, const std::string& working) {
  auto count = static_cast<std::int16_t>(operand_low_bits(working, 9));
  std::string spaces = blanks(count);
  if (loop.capturing) {
    capture_space(loop, spaces);
  } else {
    plain_write_line(spaces);
  }
  loop.line_handled = true;
}

void random_jump(run_loop_state& loop, const std::string& working) {
  auto drawn = static_cast<std::int16_t>(random_from_one(operand_low_bits(working, 10)));
  start_search(loop, "@##" + number_text(drawn), true);
}

void prompt_jump(run_loop_state& loop, const std::string& working) {
  std::string keys = from_position(working, 10);
  if (keys.empty()) {
    // No choice letters: no key could ever answer, so there is no prompt and no jump.
    loop.line_handled = true;
    return;
  }
  char key = choice_prompt(keys[0], keys, the_run.player.name);
  start_search(loop, std::string("@##") + key, true);
}

void ending_command(run_loop_state& loop, std::uint8_t reason) {
  if (!loop.capturing) {
    loop.end_requested = true;
    the_run.end_reason = reason;
  }
  loop.line_handled = true;
}

void chain_command(run_loop_state& loop, const std::string& working) {
  loop.pending_script = loop.directory + from_position(working, 10);
  ++the_run.programs_run;
  loop.line_handled = true;
}

void mark(run_loop_state& loop) { loop.line_handled = true; }

void set_show_changes(run_loop_state& loop, bool show) {
  the_run.show_changes = show ? 1 : 0;
  mark(loop);
}

void random_u1_command(run_loop_state& loop, const std::string& working) {
  the_run.random_u1 = random_from_one(operand_low_bits(working, 12));
  mark(loop);
}

void stats_command(run_loop_state& loop) {
  mark(loop);
  show_stats();
}

void clear_command(run_loop_state& loop) {
  if (loop.capturing) {
    capture_clear(loop);
  } else {
    clear_screen();
  }
  mark(loop);
}

void more_command(run_loop_state& loop) {
  if (!loop.capturing) more_pause();
  mark(loop);
}

void delay_command(run_loop_state& loop) {
  if (!loop.capturing) wait_ms(250);
  mark(loop);
}

void end_command(run_loop_state& loop) {
  the_run.end_reason = 0;
  if (!loop.capturing) loop.end_requested = true;
  mark(loop);
}

}  // namespace

// The keyword tests in their order: number, keyword, and what the dispatcher
// does when the working text starts with the keyword. `keyword`, `working`,
// `loop` and `p` are in scope where the actions run.
#define ZYN_KEYWORD_TESTS(X)                                                                                       \
  X(1, "@IF@", condition_command(loop, working, 6, true))                                                          \
  X(2, "@IFNOT@", condition_command(loop, working, 9, false))                                                      \
  X(3, "@FOREST@", change_attribute(loop, working, keyword, 10, &p.forest_fights, "Forest Fight", true, small_maximum)) \
  X(4, "@FIGHTS@", change_attribute(loop, working, keyword, 10, &p.player_fights, "Player Fight", true, small_maximum)) \
  X(5, "@KIDS@", change_attribute(loop, working, keyword, 8, &p.kids, "Kid", true, small_maximum))                 \
  X(6, "@DEFENSE@", change_attribute(loop, working, keyword, 11, &p.defence, "Defense point", true, small_maximum)) \
  X(7, "@STRENGTH@", change_attribute(loop, working, keyword, 12, &p.strength, "Strength point", true, small_maximum)) \
  X(8, "@EXPERIENCE@",                                                                                             \
    change_attribute(loop, working, keyword, 14, &p.experience, "Experience point", true, big_maximum))            \
  X(9, "@LAYS@", change_attribute(loop, working, keyword, 8, &p.lays, "Lay", true, small_maximum))                 \
  X(10, "@SKILL@",                                                                                                 \
    change_attribute(loop, working, keyword, 9, class_counter(p.skill_points), "Skill point", true, skill_maximum)) \
  X(11, "@SKILLUSE@",                                                                                              \
    change_attribute(loop, working, keyword, 12, class_counter(p.skill_uses), "Skill Use point", true, skill_maximum)) \
  X(12, "@HITPOINTS@", change_attribute(loop, working, keyword, 13, &p.hit_points, "Hitpoint", true, small_maximum)) \
  X(13, "@HITMAX@", change_attribute(loop, working, keyword, 10, &p.hit_max, "Max Hitpoint", true, small_maximum)) \
  X(14, "@CHARM@", change_attribute(loop, working, keyword, 9, &p.charm, "Charm point", true, small_maximum))      \
  X(15, "@GOLD@", change_attribute(loop, working, keyword, 8, &p.gold, "Gold Coin", true, big_maximum))            \
  X(16, "@BANK@", change_attribute(loop, working, keyword, 8, &p.bank, "Bank Gold", false, big_maximum))           \
  X(17, "@GEMS@", change_attribute(loop, working, keyword, 8, &p.gems, "Gem", true, small_maximum))                \
  X(18, "@KILLS@", change_attribute(loop, working, keyword, 9, &p.kills, "Player Kill", true, small_maximum))      \
  X(19, "@VARIABLE1@", change_attribute(loop, working, keyword, 13, &the_run.variables[0], "", false, big_maximum)) \
  X(20, "@VARIABLE2@", change_attribute(loop, working, keyword, 13, &the_run.variables[1], "", false, big_maximum)) \
  X(21, "@VARIABLE3@", change_attribute(loop, working, keyword, 13, &the_run.variables[2], "", false, big_maximum)) \
  X(22, "@VARIABLE4@", change_attribute(loop, working, keyword, 13, &the_run.variables[3], "", false, big_maximum)) \
  X(23, "@VARIABLE5@", change_attribute(loop, working, keyword, 13, &the_run.variables[4], "", false, big_maximum)) \
  X(24, "@USER1@", change_attribute(loop, working, keyword, 9, user_variable(0), "VariableName[1]", true, small_maximum)) \
  X(25, "@USER2@", change_attribute(loop, working, keyword, 9, user_variable(1), "VariableName[2]", true, small_maximum)) \
  X(26, "@USER3@", change_attribute(loop, working, keyword, 9, user_variable(2), "VariableName[3]", true, small_maximum)) \
  X(27, "@USER4@", change_attribute(loop, working, keyword, 9, user_variable(3), "VariableName[4]", true, small_maximum)) \
  X(28, "@USER5@", change_attribute(loop, working, keyword, 9, user_variable(4), "VariableName[5]", true, small_maximum)) \
  X(29, "@VISITS@",                                                                                                \
    change_attribute(loop, working, keyword, 10, &the_run.portals.visits[program_row()], "Visit", true, small_maximum)) \
  X(30, "@SEARCH@",                                                                                                \
    change_attribute(loop, working, keyword, 10, &the_run.deepwell.cave_searches, "Cave Search", true, small_maximum)) \
  X(31, "@DRUNKLEVEL@",                                                                                            \
    change_attribute(loop, working, keyword, 14, &the_run.reedmere.drunk_level, "Drunkedness point", true,         \
                     small_maximum))                                                                               \
  X(32, "@FORESTSEARCH@",                                                                                          \
    change_attribute(loop, working, keyword, 16, &the_run.woodshed.forest_searches, "Forest Search", true,         \
                     small_maximum))                                                                               \
  X(33, "@NOSHOW@", set_show_changes(loop, false))                                                        \
  X(34, "@SHOW@", set_show_changes(loop, true))                                                          \
  X(35, "@RANDOMU1@", random_u1_command(loop, working))           \
  X(36, "@HEAL@", command_heal(loop))                                                                              \
  X(37, "@FAIRY@", command_fairy(loop))                                                                            \
  X(38, "@HORSE@", command_toggle(loop, toggle_field::horse))                                                      \
  X(39, "@SEX@", command_toggle(loop, toggle_field::sex))                                                          \
  X(40, "@SPIRITS@", command_toggle(loop, toggle_field::spirits))                                                  \
  X(41, "@WEIRDEVENT@", command_toggle(loop, toggle_field::weird_event))                                           \
  X(42, "@SETHVIOLET@", command_toggle(loop, toggle_field::seth_violet))                                           \
  X(43, "@BARDSONG@", command_toggle(loop, toggle_field::bard_song))                                               \
  X(44, "@FLIRTED@", command_toggle(loop, toggle_field::flirted))                                                  \
  X(45, "@SEENMASTER@", command_toggle(loop, toggle_field::seen_master))                                           \
  X(46, "@SEENDRAGON@", command_toggle(loop, toggle_field::seen_dragon))                                           \
  X(47, "@;@", header_line(loop, working))                                                                         \
  X(48, "@#", mark(loop))                                                                                          \
  X(49, "@STATS@", stats_command(loop))                                                                     \
  X(50, "@CLEAR@", clear_command(loop))                            \
  X(51, "@SPACE@", space_command(loop, working))                                                                   \
  X(52, "@GOTO@", start_search(loop, from_position(working, 8), true))                                             \
  X(53, "@MAILEND@", command_mailend(loop))                                                                        \
  X(54, "@NEWSLINE@", command_newsline(loop))                                                                      \
  X(55, "@NEWSEND@", command_newsend(loop))                                                                        \
  X(56, "@RUNZYN@", chain_command(loop, working))                                                                  \
  X(57, "@MORE@", more_command(loop))                                            \
  X(58, "@DELAY@", delay_command(loop))                                           \
  X(59, "@END@", end_command(loop)) \
  X(60, "@KILL@", command_kill(loop))                                                                              \
  X(61, "@KILLSAVE@", command_killsave(loop))                                                                      \
  X(62, "@EXIT@", ending_command(loop, 3))                                                                         \
  X(63, "@PRISON@", ending_command(loop, 2))                                                                       \
  X(64, "@GETROOM@", ending_command(loop, 1))                                                                      \
  X(65, "@WEAPON@", command_weapon_name(loop))                                                                     \
  X(66, "@ARMOUR@", command_armour_name(loop))                                                                     \
  X(67, "@WEAPONNUM@", command_weapon_name(loop))                                                                  \
  X(68, "@ARMORNUM@", command_armour_name(loop))                                                                   \
  X(68, "@ARMOURNUM@", command_armour_name(loop))                                                                  \
  X(69, "@YESNO@", start_search(loop, std::string("@##") + yes_no(), false))                                      \
  X(70, "@MAIL@", command_mail(loop))                                                                              \
  X(71, "@NEWS@", command_news(loop))                                                                              \
  X(72, "@RANDOM@", random_jump(loop, working))                                                                    \
  X(73, "@PROMPT@", prompt_jump(loop, working))

namespace {

#define ZYN_TEST_ENTRY(number, text, action) {number, text},
constexpr keyword_test test_table[] = {ZYN_KEYWORD_TESTS(ZYN_TEST_ENTRY)};
#undef ZYN_TEST_ENTRY

}  // namespace

std::span<const keyword_test> keyword_tests() { return test_table; }

void dispatch_command(run_loop_state& loop) {
  std::string working = cut_text(upper_case(loop.current_line));
  player_record& p = the_run.player;
#define ZYN_TEST_RUN(number, text, action)       \
  if (starts_with(working, text)) {              \
    [[maybe_unused]] constexpr std::string_view keyword = text; \
    action;                                      \
  }
  ZYN_KEYWORD_TESTS(ZYN_TEST_RUN)
#undef ZYN_TEST_RUN
}
