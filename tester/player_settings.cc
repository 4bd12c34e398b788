// --set: the names, the values and their application to the test player.
#include "tester/player_settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "console/strings.h"
#include "interpreter/attributes.h"
#include "interpreter/field_names.h"
#include "tester/start_up.h"

namespace {

// The flag setting of a name; null for a name that is no settable flag word.
const flag_setting* flag_setting_of(std::string_view word) {
  // The pointer returned points into the found condition name, not to a copy.
  const condition_name* name = find_condition_name(word);
  return name != nullptr && name->flag.field != field_id::none ? &name->flag : nullptr;
}

// The stored field a name sets as a number; none for a name without one.
field_id numeric_field(std::string_view word) {
  const condition_name* name = find_condition_name(word);
  return name == nullptr ? field_id::none : name->number_field;
}

// A run whose every field exists, for the ranges of the class counters.
run_state range_model() {
  // A field's range is asked of a run state, and check_setting has none at hand. With a class and
  // a program number set, the answer does not depend on the player being set up.
  run_state run;
  run.player.skill_class = 1;
  run.program_number = 1;
  return run;
}

// Takes its own copy to upper-case, so "True" and "TRUE" read alike. On any other word truth is
// left untouched, and the caller may then try the value as a number.
bool read_truth(std::string value, bool& truth) {
  value = upper_case(value);
  if (value == "TRUE") {
    truth = true;
    return true;
  }
  if (value == "FALSE") {
    truth = false;
    return true;
  }
  return false;
}

// The whole text must be the number: "12x" stops at the x and fails. The empty text is refused
// first, since strtoll would read it as 0 without an error.
bool read_integer(const std::string& value, std::int64_t& number) {
  if (value.empty()) return false;
  char* end = nullptr;
  // strtoll reports overflow only through errno and does not clear it on success, so it is reset
  // before the call.
  errno = 0;
  const long long read = std::strtoll(value.c_str(), &end, 10);
  // strtoll itself would skip a leading space and take a plus sign; both are refused here. A minus
  // sign passes.
  if (*end != '\0' || errno != 0 || value[0] == ' ' || value[0] == '+') return false;
  number = read;
  return true;
}

// Checks one setting; an error text, or empty when it is fine.
std::string check_setting(const player_setting& setting) {
  // One name may be a flag, a number or both. True and false are tried first for a flag, then the
  // value is read as a number.
  const flag_setting* flag = flag_setting_of(setting.name);
  const field_id field = numeric_field(setting.name);
  if (flag == nullptr && field == field_id::none) {
    if (const std::optional<name_elsewhere> elsewhere = known_elsewhere(setting.name)) {
      return "unknown name '" + setting.name + "' for --set, which takes the names of conditions: " +
             elsewhere_text(*elsewhere);
    }
    std::string names;
    for (const std::string& name : settable_names()) names += (names.empty() ? "" : ", ") + name;
    return "unknown name '" + setting.name + "' for --set; the names are: " + names;
  }
  bool truth = false;
  if (flag != nullptr && read_truth(setting.value, truth)) {
    if (!truth && !flag->false_allowed) {
      return "--set " + setting.name + "=false: a class cannot be made false; set another class word true";
    }
    return "";
  }
  // Reached by a name that is only a flag with a value such as "5".
  if (field == field_id::none) return "--set " + setting.name + "=" + setting.value + ": true or false is wanted";
  std::int64_t number = 0;
  const field_range range = range_of(range_model(), field);
  if (!read_integer(setting.value, number)) {
    return "--set " + setting.name + "=" + setting.value + ": a whole number" +
           std::string(flag != nullptr ? " or true/false" : "") + " is wanted";
  }
  // Compared in 64 bits, before apply_player_settings narrows the number to 32.
  if (number < range.lowest || number > range.highest) {
    return "--set " + setting.name + "=" + setting.value + ": out of the range " + std::to_string(range.lowest) +
           " to " + std::to_string(range.highest);
  }
  return "";
}

bool is_script_variable(field_id field) {
  return field == field_id::variable1 || field == field_id::variable2 || field == field_id::variable3 ||
         field == field_id::variable4 || field == field_id::variable5;
}

// Keeps the item names in line with their numbers, as the test player is made.
void name_items(run_state& run, field_id field) {
  // Reads the number back from the run, so it must be called after the field is stored.
  if (field == field_id::weapon_num) {
    run.player.weapon_name = cut_text(starting_weapon_name(static_cast<std::uint8_t>(run.player.weapon_num)), 20);
  }
  if (field == field_id::armour_num) {
    run.player.armour_name = cut_text(starting_armour_name(static_cast<std::uint8_t>(run.player.armour_num)), 20);
  }
}

// The companions of a flag: the fairy's text and the spouse's name follow them.
void follow_flag(run_state& run, const flag_setting& flag, bool truth) {
  // The grant is reset whichever way the flag is set.
  if (flag.field == field_id::fairy) {
    run.status.fairy_text = truth ? "FAIRY YES" : "FAIRY NO";
    run.status.fairy_granted = 0;
  }
  if (flag.field == field_id::married_to) run.status.spouse_name = truth ? "`#Some player" : " ";
}

}  // namespace

std::vector<std::string> settable_names() { return settable_condition_names(); }

std::string numeric_setting_name(field_id field) {
  // In the table none marks a name without a number, so it cannot serve as a field to search for.
  if (field == field_id::none) return "";
  for (const condition_name& name : condition_names()) {
    // A class word or HORSE is set as a flag (FIGHTER=true), not as a number.
    if (name.number_field == field && name.flag.field == field_id::none) return std::string(name.name);
  }
  return "";
}

// Splits the list at commas and checks each item as it is read. In "horse=true,fighter=true" the
// first comma is at 10, so HORSE is stored with "true" and the next item starts at 11. On an
// error, settings already read stay in the vector.
std::string read_player_settings(const std::string& list, std::vector<player_setting>& settings) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const std::size_t equals = item.find('=');
    // Also catches an empty list, a trailing comma and an item with no name, such as "=5".
    if (equals == std::string::npos || equals == 0) {
      return "--set '" + list + "': NAME=VALUE[,NAME=VALUE...] is wanted";
    }
    // Only the first equals sign divides, so any later one belongs to the value. The name is
    // upper-cased, while the value keeps its case for the error texts.
    player_setting setting{upper_case(item.substr(0, equals)), item.substr(equals + 1)};
    if (std::string error = check_setting(setting); !error.empty()) return error;
    settings.push_back(std::move(setting));
    if (comma == std::string::npos) return "";
    start = comma + 1;
  }
}

// Settings are applied in list order, so a later one for the same field wins. A failure returns at
// once and leaves the earlier ones applied.
std::string apply_player_settings(run_state& run, const std::vector<player_setting>& settings) {
  for (const player_setting& setting : settings) {
    const flag_setting* flag = flag_setting_of(setting.name);
    bool truth = false;
    // The same order of trial as in check_setting: a truth word sets the flag, any other value
    // goes on as a number.
    if (flag != nullptr && read_truth(setting.value, truth)) {
      store_field(run, flag->field, truth ? flag->when_true : flag->when_false);
      follow_flag(run, *flag, truth);
      continue;
    }
    const field_id field = numeric_field(setting.name);
    // Script variables are not stored in the run here; preset_variables hands them out separately.
    if (is_script_variable(field)) continue;
    std::int64_t number = 0;
    // The result is not tested because check_setting has already refused values that are no whole
    // number.
    read_integer(setting.value, number);
    if (!store_field(run, field, static_cast<std::int32_t>(number))) {
      return "--set " + setting.name + "=" + setting.value + ": the player's class is none of 1 to 3";
    }
    name_items(run, field);
  }
  return "";
}

std::vector<std::pair<std::size_t, std::int32_t>> preset_variables(const std::vector<player_setting>& settings) {
  static constexpr field_id variables[] = {field_id::variable1, field_id::variable2, field_id::variable3,
                                           field_id::variable4, field_id::variable5};
  std::vector<std::pair<std::size_t, std::int32_t>> presets;
  for (const player_setting& setting : settings) {
    const field_id field = numeric_field(setting.name);
    // The index is zero-based: variable3=7 gives the pair 2, 7. A variable set twice yields two
    // pairs, in list order.
    for (std::size_t k = 0; k < 5; ++k) {
      std::int64_t number = 0;
      if (field == variables[k] && read_integer(setting.value, number)) {
        presets.emplace_back(k, static_cast<std::int32_t>(number));
      }
    }
  }
  return presets;
}
