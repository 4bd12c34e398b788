// Placeholder until the event commands are written: every handler only marks its line handled.
#include "interpreter/player_events.h"

void command_heal(run_loop_state& loop) { loop.line_handled = true; }
void command_fairy(run_loop_state& loop) { loop.line_handled = true; }
void command_toggle(run_loop_state& loop, toggle_field) { loop.line_handled = true; }
void command_kill(run_loop_state& loop) { loop.line_handled = true; }
void command_killsave(run_loop_state& loop) { loop.line_handled = true; }
void command_weapon_name(run_loop_state& loop) { loop.line_handled = true; }
void command_armour_name(run_loop_state& loop) { loop.line_handled = true; }
std::string command_weapon_name_of(std::uint8_t) { return "Titanium Sword"; }
std::string command_armour_name_of(std::uint8_t) { return "Diamond Armour"; }
