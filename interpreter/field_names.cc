// The names conditions read the test player by.
#include "interpreter/field_names.h"

#include <algorithm>
#include <iterator>

#include "interpreter/keyword_table.h"

namespace {

// How each flag word of conditions is set, by word: the values that make
// its test hold or fail.
struct flag_values {
  // Must match the word in flag_words() exactly, since make_names pairs the two lists by text.
  std::string_view word;
  flag_setting setting;
};

// Each setting gives the field, its value for true, its value for false, and whether false is
// allowed. FEMALE and MALE share one field with mirrored values: FEMALE false stores 0, just as
// MALE true does. A flag word without a row here keeps field none and cannot be set as a flag.
constexpr flag_values flag_setting_table[] = {
    {"FEMALE", {field_id::sex, 5, 0, true}},
    {"MALE", {field_id::sex, 0, 5, true}},
    {"FIGHTER", {field_id::skill_class, 1, 0, false}},
    {"MAGIC", {field_id::skill_class, 2, 0, false}},
    {"THIEF", {field_id::skill_class, 3, 0, false}},
    {"MARRIED", {field_id::married_to, 0, -1, true}},
    {"HORSE", {field_id::horse, 1, 0, true}},
    {"WEIRDEVENT", {field_id::weird_event, 5, 0, true}},
    {"SPIRITS", {field_id::high_spirits, 1, 0, true}},
    {"FAIRY", {field_id::fairy, 1, 0, true}},
    {"SETHVIOLET", {field_id::seth_violet, 5, 0, true}},
    {"BARDSONG", {field_id::bard_song, 5, 0, true}},
    {"FLIRTED", {field_id::flirted, 5, 0, true}},
    {"SEENMASTER", {field_id::seen_master, 5, 0, true}},
    {"SEENDRAGON", {field_id::seen_dragon, 5, 0, true}},
};

// The stored field an operand name reads by itself, as a number to set;
// none for a constant, a sum, or a working value of the run.
field_id settable_field(const attribute_word& word) {
  // The random number is excluded by name because it does have a field. Constants and sums need no
  // test of their own when their field is already none.
  if (word.condition == condition_reading::none || word.field == field_id::random_u1) return field_id::none;
  return word.field;
}

std::vector<condition_name> make_names() {
  std::vector<condition_name> names;
  // Finds or adds the entry, so a word that is both operand and flag word gets one entry with both
  // marks. The reference lasts only until the next call, as adding an entry may move the vector's
  // storage.
  auto entry = [&](std::string_view name) -> condition_name& {
    for (condition_name& known : names) {
      if (known.name == name) return known;
    }
    return names.emplace_back(condition_name{name, field_id::none, {}, false, false});
  };
  for (const attribute_word& word : attribute_words()) {
    if (word.condition == condition_reading::none) continue;
    condition_name& known = entry(word.word);
    known.operand = true;
    known.number_field = settable_field(word);
  }
  for (const flag_word& flag : flag_words()) {
    condition_name& known = entry(flag.word);
    known.flag_word = true;
    for (const flag_values& values : flag_setting_table) {
      if (values.word == flag.word) known.flag = values.setting;
    }
  }
  // find_condition_name searches by halves and relies on this order.
  std::sort(names.begin(), names.end(), [](const condition_name& a, const condition_name& b) { return a.name < b.name; });
  return names;
}

const std::vector<condition_name>& names() {
  // Built on the first call and not changed afterwards, so the spans and pointers handed out stay
  // valid.
  static const std::vector<condition_name> table = make_names();
  return table;
}

// The items joined by ", ", the last two by `last_joiner` (" and ", " or ").
template <typename Text>
std::string listed(const std::vector<Text>& items, std::string_view last_joiner) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Three items with " or " give "A, B or C", two give "A or B", and a single item gets no
    // joiner.
    if (i > 0) text += i + 1 == items.size() ? last_joiner : std::string_view(", ");
    text += items[i];
  }
  return text;
}

}  // namespace

std::span<const condition_name> condition_names() { return names(); }

const condition_name* find_condition_name(std::string_view name) {
  const auto& table = names();
  const auto at = std::lower_bound(table.begin(), table.end(), name,
                                   [](const condition_name& entry, std::string_view n) { return entry.name < n; });
  // lower_bound stops at the first name not less than the one sought, which may be a different
  // name or the end, so both are checked.
  return at != table.end() && at->name == name ? &*at : nullptr;
}

std::vector<std::string> settable_condition_names() {
  std::vector<std::string> settable;
  for (const condition_name& name : names()) {
    if (name.number_field != field_id::none || name.flag.field != field_id::none) settable.emplace_back(name.name);
  }
  return settable;
}

std::optional<name_elsewhere> known_elsewhere(std::string_view word) {
  if (find_condition_name(word) != nullptr) return std::nullopt;
  const attribute_word* entry = find_attribute_word(word);
  if (entry == nullptr) return std::nullopt;
  std::vector<std::string> places;
  if (entry->token != token_reading::none) places.emplace_back("\"@*@\" tokens");
  if (entry->operand_name) places.emplace_back("change operands");
  for (const keyword_test& test : keyword_tests()) {
    const change_command* change = change_command_of(test.id);
    // The command must change the same field and also be spelled as the word between two "@"
    // signs.
    if (change != nullptr && change->field == entry->field && test.keyword == "@" + std::string(word) + "@") {
      places.push_back("the \"" + std::string(test.keyword) + "\" command");
    }
  }
  name_elsewhere elsewhere;
  elsewhere.places = listed(places, " and ");
  // Without this test, a word with no field would match every other value word that has none.
  if (entry->field != field_id::none) {
    for (const attribute_word& other : attribute_words()) {
      // The word itself cannot turn up here: had it a condition reading, find_condition_name would
      // have found it above.
      if (other.field != entry->field || other.condition != condition_reading::value) continue;
      elsewhere.instead.push_back(other.word);
    }
  }
  return elsewhere;
}

std::string elsewhere_text(const name_elsewhere& elsewhere) {
  std::string text = "it is a name of " + elsewhere.places + ", which conditions do not know";
  if (elsewhere.instead.empty()) return text + "; they cannot read it";
  if (elsewhere.instead.size() == 1) return text + "; conditions call it " + std::string(elsewhere.instead[0]);
  return text + "; conditions use " + listed(elsewhere.instead, " or ") + " instead";
}
