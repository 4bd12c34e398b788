// Player event and item commands: healing, fairy, horse and the other toggles,
// death with and without a fairy's rescue, and the weapon and armour names.
// Each handler marks the line handled.
#pragma once

#include <cstdint>
#include <string>

#include "interpreter/run_loop_state.h"

// The toggled fields of the player.
enum class toggle_field { horse, sex, spirits, weird_event, seth_violet, bard_song, flirted, seen_master, seen_dragon };

// "@HEAL@": hit points up to the maximum, with the healing messages.
void command_heal(run_loop_state& loop);

// "@FAIRY@": gains or loses the fairy.
void command_fairy(run_loop_state& loop);

// The toggles "@HORSE@", "@SEX@", "@SPIRITS@", "@WEIRDEVENT@" ... "@SEENDRAGON@".
void command_toggle(run_loop_state& loop, toggle_field field);

// "@KILL@": the player dies and the run ends (not while capturing).
void command_kill(run_loop_state& loop);

// "@KILLSAVE@": the player dies; a fairy may rescue them.
void command_killsave(run_loop_state& loop);

// "@WEAPON@", "@WEAPONNUM@": the weapon name from the command weapon table.
void command_weapon_name(run_loop_state& loop);

// "@ARMOUR@", "@ARMORNUM@", "@ARMOURNUM@": the armour name from the command armour table.
void command_armour_name(run_loop_state& loop);

// The command item tables (low 8 bits of the number select the row).
std::string command_weapon_name_of(std::uint8_t number);
std::string command_armour_name_of(std::uint8_t number);
