// Player event and item commands: healing, fairy, horse and the other toggles,
// death with and without a fairy's rescue, and the weapon and armour names.
// Each handler marks the line handled.
#pragma once

#include <cstdint>
#include <string>

#include "interpreter/run_loop_state.h"

// "@HEAL@": hit points up to the maximum, with the healing messages.
void command_heal(command_call& call);

// "@FAIRY@": gains or loses the fairy.
void command_fairy(command_call& call);

// The toggles "@HORSE@", "@SEX@", "@SPIRITS@", "@WEIRDEVENT@" ... "@SEENDRAGON@",
// each switching the field of its keyword.
void command_toggle(command_call& call);

// "@KILL@": the player dies and the run ends (not while capturing).
void command_kill(command_call& call);

// "@KILLSAVE@": the player dies; a fairy may rescue them.
void command_killsave(command_call& call);

// "@WEAPON@", "@WEAPONNUM@": the weapon name from the command weapon table.
void command_weapon(command_call& call);

// "@ARMOUR@", "@ARMORNUM@", "@ARMOURNUM@": the armour name from the command armour table.
void command_armour(command_call& call);

// The command item tables (low 8 bits of the number select the row).
std::string command_weapon_name_of(std::uint8_t number);
std::string command_armour_name_of(std::uint8_t number);
