// The attributes a script can name: every numeric field of the run with its
// width, the words by which conditions, change operands and "@*@" tokens name
// them (one table, with what differs between those places), the flag words of
// conditions, and the attribute behind each change command.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "console/strings.h"
#include "interpreter/keyword_table.h"
#include "interpreter/run_state.h"

// X(id, place): every numeric field of the run and where it lives in `run`.
#define ZYN_FIELDS(X)                                           \
  X(hit_points, run.player.hit_points)                          \
  X(hit_max, run.player.hit_max)                                \
  X(weapon_num, run.player.weapon_num)                          \
  X(seen_master, run.player.seen_master)                        \
  X(forest_fights, run.player.forest_fights)                    \
  X(player_fights, run.player.player_fights)                    \
  X(gold, run.player.gold)                                      \
  X(bank, run.player.bank)                                      \
  X(defence, run.player.defence)                                \
  X(strength, run.player.strength)                              \
  X(charm, run.player.charm)                                    \
  X(seen_dragon, run.player.seen_dragon)                        \
  X(seth_violet, run.player.seth_violet)                        \
  X(level, run.player.level)                                    \
  X(armour_num, run.player.armour_num)                          \
  X(killed, run.player.killed)                                  \
  X(gems, run.player.gems)                                      \
  X(experience, run.player.experience)                          \
  X(sex, run.player.sex)                                        \
  X(bard_song, run.player.bard_song)                            \
  X(lays, run.player.lays)                                      \
  X(skill_class, run.player.skill_class)                        \
  X(horse, run.player.horse)                                    \
  X(married_to, run.player.married_to)                          \
  X(kids, run.player.kids)                                      \
  X(wins, run.player.wins)                                      \
  X(death_knight_points, run.player.skill_points[death_knight]) \
  X(mystical_points, run.player.skill_points[mystical])         \
  X(thieving_points, run.player.skill_points[thieving])         \
  X(death_knight_uses, run.player.skill_uses[death_knight])     \
  X(mystical_uses, run.player.skill_uses[mystical])             \
  X(thieving_uses, run.player.skill_uses[thieving])             \
  X(kills, run.player.kills)                                    \
  X(weird_event, run.player.weird_event)                        \
  X(high_spirits, run.player.high_spirits)                      \
  X(flirted, run.player.flirted)                                \
  X(fairy, run.status.fairy)                                    \
  X(dead, run.status.dead)                                      \
  X(fairy_granted, run.status.fairy_granted)                    \
  X(rescued_today, run.status.rescued_today)                    \
  X(cave_searches, run.deepwell.cave_searches)                  \
  X(deepwell_kids_adopted, run.deepwell.kids_adopted)           \
  X(drunk_level, run.reedmere.drunk_level)                      \
  X(reedmere_kids_adopted, run.reedmere.kids_adopted)           \
  X(visits, run.portals.visits[program_row(run)])               \
  X(user1, run.portals.user_vars[program_row(run)][0])          \
  X(user2, run.portals.user_vars[program_row(run)][1])          \
  X(user3, run.portals.user_vars[program_row(run)][2])          \
  X(user4, run.portals.user_vars[program_row(run)][3])          \
  X(user5, run.portals.user_vars[program_row(run)][4])          \
  X(portals_kids_adopted, run.portals.kids_adopted)             \
  X(forest_searches, run.woodshed.forest_searches)              \
  X(woodshed_kids_adopted, run.woodshed.kids_adopted)           \
  X(variable1, run.variables[0])                                \
  X(variable2, run.variables[1])                                \
  X(variable3, run.variables[2])                                \
  X(variable4, run.variables[3])                                \
  X(variable5, run.variables[4])                                \
  X(random_u1, run.random_u1)

enum class field_id {
#define ZYN_FIELD_ID(id, place) id,
  ZYN_FIELDS(ZYN_FIELD_ID)
#undef ZYN_FIELD_ID
  skill_of_class,      // the skill points of the player's class (none for another class)
  skill_use_of_class,  // the skill use points of the player's class
  none,                // no stored field
};

// Where a field lives, at its width; monostate when there is none now (a
// class counter of a player whose class is none of 1 to 3).
using field_ref = std::variant<std::monostate, std::int8_t*, std::uint8_t*, std::int16_t*, std::uint16_t*, std::int32_t*>;

// The field of the run.
field_ref field_of(run_state& run, field_id id);

// The field's value widened to 32 bits with its sign (unsigned ones without);
// nothing when there is no such field now.
std::optional<std::int32_t> field_value(const run_state& run, field_id id);

// Stores the value at the field's width (its low bits); false when there is
// no such field now.
bool store_field(run_state& run, field_id id, std::int32_t value);

// The smallest and largest value the field can hold.
struct field_range {
  std::int64_t lowest = 0;
  std::int64_t highest = 0;
};
field_range range_of(const run_state& run, field_id id);

// How a condition operand reads the word's field.
enum class condition_reading {
  none,               // not an operand name of conditions
  value,              // the field's value
  five_as_one,        // 1 when the field is 5, else 0
  set_as_one,         // 1 when the field is not 0, else 0
  class_counter,      // the class counter, at most 100; 0 without a class
  constant_one,       // always 1
  constant_two,       // always 2
  gold_and_bank,      // gold + bank; 2,147,483,647 when the sum comes out negative
};

// How a "@*@" token shows the word.
enum class token_reading {
  none,               // not a token name
  grouped,            // the field with "," between groups of three digits
  plain,              // the field in plain digits
  name,               // the player's name
  weapon_name,        // the weapon's name
  armour_name,        // the armour's name
  spouse_name,        // the spouse's name (one blank when not married)
  class_name,         // the class in its colour; empty for no class
  class_counter,      // the class counter in plain digits; empty for no class
  gold_and_bank,      // gold + bank (wrapping), grouped
};

// A word by which scripts name an attribute.
struct attribute_word {
  std::string_view word;         // upper case
  field_id field;
  condition_reading condition;
  token_reading token;
  bool operand_name;             // looked for in change operands, in table order
};

// Every attribute word. The change-operand names come first, in the order in
// which a change operand is searched for them.
std::span<const attribute_word> attribute_words();

// The change-operand names: the first words of the table, in the order in
// which a change operand is searched for them; none is empty.
std::span<const attribute_word> operand_name_words();

// The length of the longest change-operand name.
inline constexpr std::size_t longest_operand_name = 10;

// The lengths of the change-operand names, as bits (bit n: a name of n characters).
std::uint32_t operand_name_lengths();

// The change-operand names of the given lengths (bit n: n characters), as
// bits of their places in operand_name_words (bit i: the name at place i).
std::uint64_t operand_names_of_lengths(std::uint32_t lengths);

// The word of the table, or null. No word starts with a digit, so a run of
// digits is never one.
const attribute_word* find_attribute_word(std::string_view word);

// The first word with a token reading whose first character is `first` (in
// table order), or null.
const attribute_word* first_token_word(char first);

// The next word with a token reading after `word` (a word of the table) that
// starts with the same character, or null.
const attribute_word* next_token_word(const attribute_word& word);

// The value of a condition operand name; nothing when the word is none.
std::optional<std::int32_t> condition_operand_value(const run_state& run, std::string_view word);

// The text of a token; empty when the token shows nothing.
std::string token_text(const run_state& run, const attribute_word& word);

// The text of a token without a copy: a view of the name it shows, or of its
// number made in `number` (valid while both live and the run is unchanged).
std::string_view token_view(const run_state& run, const attribute_word& word, char (&number)[decimal_room]);

// The test of a flag word of conditions.
enum class flag_test {
  equals,   // the field equals the value
  is_set,   // the field is not 0
  married,  // the spouse's name is anything other than one blank
  healed,   // hit points at least the maximum hit points
  never,    // always false
};

struct flag_word {
  std::string_view word;
  field_id field;
  flag_test test;
  std::int32_t value;
};

// The flag words of conditions.
std::span<const flag_word> flag_words();

// Whether the flag of the table holds for the run.
bool flag_holds(const run_state& run, const flag_word& flag);

// The value of a flag word; nothing when the word is none.
std::optional<bool> flag_word_value(const run_state& run, std::string_view word);

// The attribute an attribute command changes, with its change message.
struct change_command {
  keyword_id keyword;
  field_id field;
  std::string_view label;     // singular; empty: no change message
  bool plural;                // an "s" for amounts of 2 and more
  std::int32_t maximum;       // applied when changes are shown
};

// The change command of a keyword, or null when it is none.
const change_command* change_command_of(keyword_id keyword);
