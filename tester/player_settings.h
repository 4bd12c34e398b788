// --set: the test player the author needs. Names are those of conditions
// (their operand names and flag words, from the one table of
// interpreter/field_names.h), case-blind; values are numbers within the
// field's range, or true/false for the flag words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/attributes.h"
#include "interpreter/run_state.h"

// One NAME=VALUE of --set, as given.
struct player_setting {
  std::string name;   // upper case
  std::string value;
};

// The name under which --set gives the field a number ("GOLD", "USER1"), the
// first of the names that set it by a number and not as a flag; empty when
// there is none.
std::string numeric_setting_name(field_id field);

// Reads "NAME=VALUE[,NAME=VALUE...]" into `settings`; an error text when the
// list is malformed, a name unknown or a value out of range (empty when fine).
std::string read_player_settings(const std::string& list, std::vector<player_setting>& settings);

// Every name --set accepts, sorted, for messages and --help.
std::vector<std::string> settable_names();

// Sets the fields of the test player (before its snapshot is taken), in the
// order given; the script variables are left for the start of the run, which
// clears them. An error text when a setting cannot be made (a class counter
// of a player whose class is none of 1 to 3); empty when all were made.
std::string apply_player_settings(run_state& run, const std::vector<player_setting>& settings);

// The script variables the settings give, as (index 0..4, value) pairs.
std::vector<std::pair<std::size_t, std::int32_t>> preset_variables(const std::vector<player_setting>& settings);
