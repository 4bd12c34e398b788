// The one table of the names by which a script's conditions read the test
// player: the flag words and the operand names of conditions, each with the
// stored field it reads and how it is set from outside the script (--set,
// and the settings the explorer derives from conditions): a number within
// the field's range, or true or false for a flag word. A name that
// conditions do not know but another place of a script does (a "@*@" token,
// a change command, a change operand) is told apart: where it is known and
// what conditions use instead.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/attributes.h"

// How a flag word is made true or false.
struct flag_setting {
  field_id field = field_id::none;  // the field set; none: the word cannot be set
  std::int32_t when_true = 0;
  std::int32_t when_false = 0;
  bool false_allowed = true;        // a class word cannot be made false: which class would it be?
};

// A name conditions know.
struct condition_name {
  std::string_view name;       // upper case
  field_id number_field;       // set by a number: the stored field the operand reads; none when it reads none alone
  flag_setting flag;           // set by true or false (a flag word); field none when it is no settable flag word
  bool operand = false;        // an operand name of comparisons
  bool flag_word = false;      // a flag word
};

// Every name conditions know, sorted by name.
std::span<const condition_name> condition_names();

// The name's entry (upper case); null when conditions do not know it.
const condition_name* find_condition_name(std::string_view name);

// The names that can be set from outside the script: by a number or as a flag, sorted.
std::vector<std::string> settable_condition_names();

// Where a word that conditions do not know is known instead, and what
// conditions use for it.
struct name_elsewhere {
  std::string places;                    // "\"@*@\" tokens and the \"@DRUNKLEVEL@\" command"
  std::vector<std::string_view> instead; // the condition names of the same field ("DRUNKMETER"); empty for none
};

// Nothing when conditions know the word or no place of a script does.
std::optional<name_elsewhere> known_elsewhere(std::string_view word);

// "it is a name of PLACES, which conditions do not know; conditions call it
// X" (or "conditions use X, Y or Z instead", or "they cannot read it"): the
// explanation for a message about the word.
std::string elsewhere_text(const name_elsewhere& elsewhere);
