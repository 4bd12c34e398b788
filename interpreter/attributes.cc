// The attribute tables and the readings of fields through them.
#include "interpreter/attributes.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <tuple>
#include <type_traits>

#include "console/strings.h"
#include "interpreter/char_groups.h"

namespace {

constexpr std::int32_t big_maximum = 2000000000;
constexpr std::int32_t small_maximum = 32000;
constexpr std::int32_t skill_maximum = 100;

using cr = condition_reading;
using tr = token_reading;
using f = field_id;

constexpr attribute_word words[] = {
    // The change-operand names, in their search order.
    {"LEVEL", f::level, cr::value, tr::grouped, true},
    {"U1", f::random_u1, cr::none, tr::none, true},
    {"VARIABLE1", f::variable1, cr::value, tr::grouped, true},
    {"VARIABLE2", f::variable2, cr::value, tr::grouped, true},
    {"VARIABLE3", f::variable3, cr::value, tr::grouped, true},
    {"VARIABLE4", f::variable4, cr::value, tr::grouped, true},
    {"VARIABLE5", f::variable5, cr::value, tr::grouped, true},
    {"GEMS", f::gems, cr::value, tr::grouped, true},
    {"KIDS", f::kids, cr::value, tr::grouped, true},
    {"LAYS", f::lays, cr::value, tr::grouped, true},
    {"GOLD", f::gold, cr::value, tr::grouped, true},
    {"BANK", f::bank, cr::value, tr::grouped, true},
    {"WINS", f::wins, cr::value, tr::grouped, true},
    {"CHARM", f::charm, cr::value, tr::grouped, true},
    {"KILLS", f::kills, cr::value, tr::grouped, true},
    {"FOREST", f::forest_fights, cr::value, tr::grouped, true},
    {"FIGHTS", f::player_fights, cr::value, tr::grouped, true},
    {"HITMAX", f::hit_max, cr::value, tr::grouped, true},
    {"DEFENCE", f::defence, cr::value, tr::grouped, true},
    {"DEFENSE", f::defence, cr::value, tr::grouped, true},
    {"STRENGTH", f::strength, cr::value, tr::grouped, true},
    {"HITPOINTS", f::hit_points, cr::value, tr::grouped, true},
    {"EXPERIENCE", f::experience, cr::value, tr::grouped, true},
    // Names of conditions and tokens only.
    {"USER1", f::user1, cr::value, tr::grouped, false},
    {"USER2", f::user2, cr::value, tr::grouped, false},
    {"USER3", f::user3, cr::value, tr::grouped, false},
    {"USER4", f::user4, cr::value, tr::grouped, false},
    {"USER5", f::user5, cr::value, tr::grouped, false},
    {"VISITS", f::visits, cr::value, tr::grouped, false},
    {"SEARCH", f::cave_searches, cr::value, tr::grouped, false},
    {"FORESTSEARCH", f::forest_searches, cr::value, tr::grouped, false},
    {"DRUNKMETER", f::drunk_level, cr::value, tr::none, false},
    {"DRUNKLEVEL", f::drunk_level, cr::none, tr::grouped, false},
    {"ALLGOLD", f::none, cr::gold_and_bank, tr::gold_and_bank, false},
    {"WEAPON", f::weapon_num, cr::value, tr::weapon_name, false},
    {"WEAPONNUM", f::weapon_num, cr::value, tr::plain, false},
    {"ARMOUR", f::armour_num, cr::value, tr::armour_name, false},
    {"ARMORNUM", f::armour_num, cr::value, tr::plain, false},
    {"ARMOURNUM", f::armour_num, cr::value, tr::plain, false},
    {"FIGHTER", f::skill_class, cr::value, tr::none, false},
    {"MAGIC", f::skill_class, cr::value, tr::none, false},
    {"THIEF", f::skill_class, cr::value, tr::none, false},
    {"MALE", f::none, cr::constant_one, tr::none, false},
    {"FEMALE", f::none, cr::constant_two, tr::none, false},
    {"HORSE", f::horse, cr::value, tr::none, false},
    {"FLIRTED", f::flirted, cr::five_as_one, tr::none, false},
    {"SEENMASTER", f::seen_master, cr::five_as_one, tr::none, false},
    {"SEENDRAGON", f::seen_dragon, cr::five_as_one, tr::none, false},
    {"BARDSONG", f::bard_song, cr::five_as_one, tr::none, false},
    {"WEIRDEVENT", f::weird_event, cr::five_as_one, tr::none, false},
    {"SPIRITS", f::high_spirits, cr::set_as_one, tr::none, false},
    {"FAIRY", f::fairy, cr::set_as_one, tr::none, false},
    {"SETHVIOLET", f::seth_violet, cr::five_as_one, tr::none, false},
    {"SKILL", f::skill_of_class, cr::class_counter, tr::class_counter, false},
    {"SKILLUSE", f::skill_use_of_class, cr::class_counter, tr::class_counter, false},
    {"CLASS", f::skill_class, cr::none, tr::class_name, false},
    {"MARRIED", f::none, cr::none, tr::spouse_name, false},
    {"NAME", f::none, cr::none, tr::name, false},
};

constexpr flag_word flags[] = {
    {"FEMALE", f::sex, flag_test::equals, 5},
    {"MALE", f::sex, flag_test::equals, 0},
    {"FIGHTER", f::skill_class, flag_test::equals, 1},
    {"MAGIC", f::skill_class, flag_test::equals, 2},
    {"THIEF", f::skill_class, flag_test::equals, 3},
    {"MARRIED", f::none, flag_test::married, 0},
    {"HORSE", f::horse, flag_test::equals, 1},
    {"WEIRDEVENT", f::weird_event, flag_test::equals, 5},
    {"SPIRITS", f::high_spirits, flag_test::is_set, 0},
    {"FAIRY", f::fairy, flag_test::is_set, 0},
    {"CLEANMODE", f::none, flag_test::never, 0},
    {"HEALED", f::none, flag_test::healed, 0},
    {"SETHVIOLET", f::seth_violet, flag_test::equals, 5},
    {"BARDSONG", f::bard_song, flag_test::equals, 5},
    {"FLIRTED", f::flirted, flag_test::equals, 5},
    {"SEENMASTER", f::seen_master, flag_test::equals, 5},
    {"SEENDRAGON", f::seen_dragon, flag_test::equals, 5},
};

using k = keyword_id;

constexpr change_command changes[] = {
    {k::forest, f::forest_fights, "Forest Fight", true, small_maximum},
    {k::fights, f::player_fights, "Player Fight", true, small_maximum},
    {k::kids, f::kids, "Kid", true, small_maximum},
    {k::defense, f::defence, "Defense point", true, small_maximum},
    {k::strength, f::strength, "Strength point", true, small_maximum},
    {k::experience, f::experience, "Experience point", true, big_maximum},
    {k::lays, f::lays, "Lay", true, small_maximum},
    {k::skill, f::skill_of_class, "Skill point", true, skill_maximum},
    {k::skilluse, f::skill_use_of_class, "Skill Use point", true, skill_maximum},
    {k::hitpoints, f::hit_points, "Hitpoint", true, small_maximum},
    {k::hitmax, f::hit_max, "Max Hitpoint", true, small_maximum},
    {k::charm, f::charm, "Charm point", true, small_maximum},
    {k::gold, f::gold, "Gold Coin", true, big_maximum},
    {k::bank, f::bank, "Bank Gold", false, big_maximum},
    {k::gems, f::gems, "Gem", true, small_maximum},
    {k::kills, f::kills, "Player Kill", true, small_maximum},
    {k::variable1, f::variable1, "", false, big_maximum},
    {k::variable2, f::variable2, "", false, big_maximum},
    {k::variable3, f::variable3, "", false, big_maximum},
    {k::variable4, f::variable4, "", false, big_maximum},
    {k::variable5, f::variable5, "", false, big_maximum},
    {k::user1, f::user1, "VariableName[1]", true, small_maximum},
    {k::user2, f::user2, "VariableName[2]", true, small_maximum},
    {k::user3, f::user3, "VariableName[3]", true, small_maximum},
    {k::user4, f::user4, "VariableName[4]", true, small_maximum},
    {k::user5, f::user5, "VariableName[5]", true, small_maximum},
    {k::visits, f::visits, "Visit", true, small_maximum},
    {k::search, f::cave_searches, "Cave Search", true, small_maximum},
    {k::drunklevel, f::drunk_level, "Drunkedness point", true, small_maximum},
    {k::forestsearch, f::forest_searches, "Forest Search", true, small_maximum},
};

// The skill counter of the player's class, or none.
template <typename counters>
field_ref class_counter_of(run_state& run, counters& array) {
  const std::int8_t c = run.player.skill_class;
  if (c < 1 || c > 3) return std::monostate{};
  return &array[static_cast<std::size_t>(c - 1)];
}

bool is_five(std::int32_t value) { return value == 5; }

std::int32_t gold_and_bank(const run_state& run) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(run.player.gold) +
                                   static_cast<std::uint32_t>(run.player.bank));
}

}  // namespace

field_ref field_of(run_state& run, field_id id) {
  switch (id) {
#define ZYN_FIELD_CASE(id, place) \
  case field_id::id: return &(place);
    ZYN_FIELDS(ZYN_FIELD_CASE)
#undef ZYN_FIELD_CASE
    case field_id::skill_of_class: return class_counter_of(run, run.player.skill_points);
    case field_id::skill_use_of_class: return class_counter_of(run, run.player.skill_uses);
    case field_id::none: break;
  }
  return std::monostate{};
}

namespace {

// Where a stored field lives in a run_state and how the four bytes read for
// it give its value: the field's bytes are moved to the top of the word and
// back down, with its sign or with zeros.
struct field_place {
  std::uint32_t offset = 0;       // of the field's first byte
  std::uint32_t load_at = 0;      // of the four bytes read, all within the run_state
  std::uint8_t width = 0;         // 1, 2 or 4
  std::uint8_t shift_left = 0;    // brings the field's top byte to the word's top
  std::uint8_t shift_right = 0;   // brings it back down to the low bits
  bool is_signed = false;
};

// The fields with a place of their own: all before the class counters.
constexpr std::size_t placed_field_count = static_cast<std::size_t>(field_id::skill_of_class);

// A field's place does not depend on the program row while there is one row.
static_assert(std::tuple_size_v<decltype(portals_record::visits)> == 1 &&
                  std::tuple_size_v<decltype(portals_record::user_vars)> == 1,
              "the field places are taken once, for the one program row");

template <typename stored>
field_place place_of(const run_state& run, const stored* field) {
  static_assert(std::is_integral_v<stored> && (sizeof(stored) == 1 || sizeof(stored) == 2 || sizeof(stored) == 4));
  field_place place;
  place.offset = static_cast<std::uint32_t>(reinterpret_cast<const char*>(field) - reinterpret_cast<const char*>(&run));
  place.width = sizeof(stored);
  place.load_at = place.offset + 4 <= sizeof(run_state) ? place.offset : place.offset + place.width - 4;
  const std::uint32_t first = place.offset - place.load_at;  // the field's first byte within the four
  place.shift_left = static_cast<std::uint8_t>(std::endian::native == std::endian::little ? 32 - 8 * (first + place.width)
                                                                                          : 8 * first);
  place.shift_right = static_cast<std::uint8_t>(32 - 8 * place.width);
  place.is_signed = std::is_signed_v<stored>;
  return place;
}

// The place of every field that has one, taken from a run_state of the
// program itself.
std::array<field_place, placed_field_count> make_field_places() {
  const auto probe = std::make_unique<const run_state>();
  const run_state& run = *probe;
  std::array<field_place, placed_field_count> places{};
#define ZYN_FIELD_PLACE(id, place) places[static_cast<std::size_t>(field_id::id)] = place_of(run, &(place));
  ZYN_FIELDS(ZYN_FIELD_PLACE)
#undef ZYN_FIELD_PLACE
  return places;
}

// Taken when the program starts (a run_state holds only plain members and
// library types, none of which needs another file's objects to be made), so
// that a read makes no test of whether the table is made yet.
const std::array<field_place, placed_field_count> field_place_table = make_field_places();

// The value of a field at its place: one load and two shifts, with no branch
// on the field or its width.
std::int32_t value_at(const run_state& run, const field_place& place) {
  std::uint32_t word = 0;
  std::memcpy(&word, reinterpret_cast<const char*>(&run) + place.load_at, sizeof word);
  word <<= place.shift_left;
  const std::int32_t with_sign = static_cast<std::int32_t>(word) >> place.shift_right;
  const auto with_zeros = static_cast<std::int32_t>(word >> place.shift_right);
  return place.is_signed ? with_sign : with_zeros;
}

// The value of a class counter (nothing for a player of no class), or of
// a field id with no field: kept apart, so that the read of a placed field
// stays short.
[[gnu::noinline]] std::optional<std::int32_t> class_counter_value(const run_state& run, field_id id) {
  if (id != field_id::skill_of_class && id != field_id::skill_use_of_class) return std::nullopt;
  const std::int8_t c = run.player.skill_class;
  if (c < 1 || c > 3) return std::nullopt;
  const auto& counters = id == field_id::skill_of_class ? run.player.skill_points : run.player.skill_uses;
  return static_cast<std::int32_t>(counters[static_cast<std::size_t>(c - 1)]);
}

}  // namespace

std::optional<std::int32_t> field_value(const run_state& run, field_id id) {
  // Read through the table of places: this runs for every change command and
  // most condition operands, and a switch over the fields would take a jump
  // that depends on the field.
  const auto index = static_cast<std::size_t>(id);
  if (index < placed_field_count) return value_at(run, field_place_table[index]);
  return class_counter_value(run, id);
}

bool store_field(run_state& run, field_id id, std::int32_t value) {
  const auto index = static_cast<std::size_t>(id);
  if (index < placed_field_count) {
    // The low bits at the field's width, written over its bytes.
    const field_place& place = field_place_table[index];
    char* const at = reinterpret_cast<char*>(&run) + place.offset;
    const auto bits = static_cast<std::uint32_t>(value);
    if (place.width == 1) {
      const auto low = static_cast<std::uint8_t>(bits);
      std::memcpy(at, &low, sizeof low);
    } else if (place.width == 2) {
      const auto low = static_cast<std::uint16_t>(bits);
      std::memcpy(at, &low, sizeof low);
    } else {
      std::memcpy(at, &bits, sizeof bits);
    }
    return true;
  }
  const field_ref ref = field_of(run, id);
  return std::visit(
      [value](auto pointer) {
        if constexpr (std::is_same_v<decltype(pointer), std::monostate>) {
          return false;
        } else {
          using stored = std::remove_pointer_t<decltype(pointer)>;
          *pointer = static_cast<stored>(static_cast<std::uint32_t>(value));  // the low bits
          return true;
        }
      },
      ref);
}

field_range range_of(const run_state& run, field_id id) {
  const field_ref ref = field_of(const_cast<run_state&>(run), id);
  return std::visit(
      [](auto pointer) -> field_range {
        if constexpr (std::is_same_v<decltype(pointer), std::monostate>) {
          return {};
        } else {
          using stored = std::remove_pointer_t<decltype(pointer)>;
          return {std::numeric_limits<stored>::min(), std::numeric_limits<stored>::max()};
        }
      },
      ref);
}

std::span<const attribute_word> attribute_words() { return words; }

namespace {

// The number of change-operand names at the start of the table, checked to
// be all of them, none empty and none longer than longest_operand_name.
constexpr std::size_t count_operand_names() {
  std::size_t count = 0;
  while (count < std::size(words) && words[count].operand_name) ++count;
  for (std::size_t i = 0; i < std::size(words); ++i) {
    if (words[i].operand_name != (i < count)) return 0;
    if (i < count && (words[i].word.empty() || words[i].word.size() > longest_operand_name)) return 0;
  }
  return count;
}
constexpr std::size_t operand_name_count = count_operand_names();
static_assert(operand_name_count > 0, "the change-operand names come first, none empty or too long");

constexpr std::uint32_t lengths_of_operand_names() {
  std::uint32_t lengths = 0;
  for (std::size_t i = 0; i < operand_name_count; ++i) lengths |= std::uint32_t{1} << words[i].word.size();
  return lengths;
}

// The change-operand names of each length, as bits of their places.
static_assert(operand_name_count <= 64, "a name's place is a bit of a 64-bit word");
constexpr std::array<std::uint64_t, longest_operand_name + 1> make_operand_names_by_length() {
  std::array<std::uint64_t, longest_operand_name + 1> by_length{};
  for (std::size_t i = 0; i < operand_name_count; ++i) by_length[words[i].word.size()] |= std::uint64_t{1} << i;
  return by_length;
}
constexpr std::array<std::uint64_t, longest_operand_name + 1> operand_names_by_length = make_operand_names_by_length();

}  // namespace

std::span<const attribute_word> operand_name_words() { return {words, operand_name_count}; }

std::uint64_t operand_names_of_lengths(std::uint32_t lengths) {
  std::uint64_t names = 0;
  for (std::size_t length = 1; length <= longest_operand_name; ++length) {
    if ((lengths >> length & 1) != 0) names |= operand_names_by_length[length];
  }
  return names;
}

std::uint32_t operand_name_lengths() { return lengths_of_operand_names(); }

namespace {

constexpr std::size_t word_count = std::size(words);
static_assert(word_count < 255);

// The character an entry of a word table is grouped under: its first; -1
// for an empty word, which no lookup finds.
constexpr int first_character(std::string_view word) {
  return word.empty() ? -1 : int{static_cast<unsigned char>(word[0])};
}

// The words with a token reading grouped by their first character.
constexpr char_groups<word_count> token_group_table = make_char_groups<word_count>(
    [](std::size_t i) { return words[i].token == token_reading::none ? -1 : first_character(words[i].word); });

const attribute_word* token_word_at(std::size_t index) { return index < word_count ? &words[index] : nullptr; }

}  // namespace

const attribute_word* first_token_word(char first) {
  return token_word_at(token_group_table.first[static_cast<unsigned char>(first)]);
}

const attribute_word* next_token_word(const attribute_word& word) {
  return token_word_at(token_group_table.next[static_cast<std::size_t>(&word - words)]);
}

namespace {

// The entries of a word table grouped by their first character.
template <typename entry_type, std::size_t count>
constexpr char_groups<count> make_word_groups(const entry_type (&table)[count]) {
  return make_char_groups<count>([&table](std::size_t i) { return first_character(table[i].word); });
}

// The first entry of the table (in its order) whose word is `word`, looked
// for among those of its first character only; null when none is.
template <typename entry_type, std::size_t count>
const entry_type* find_in_groups(const entry_type (&table)[count], const char_groups<count>& groups,
                                 std::string_view word) {
  if (word.empty()) return nullptr;
  for (std::size_t i = groups.first[static_cast<unsigned char>(word[0])]; i < count; i = groups.next[i]) {
    if (table[i].word == word) return &table[i];
  }
  return nullptr;
}

constexpr char_groups<std::size(words)> attribute_word_groups = make_word_groups(words);
constexpr char_groups<std::size(flags)> flag_word_groups = make_word_groups(flags);

// No word of either table is empty: an empty word finds nothing in them.
constexpr bool no_empty_words() {
  for (const attribute_word& entry : words) {
    if (entry.word.empty()) return false;
  }
  for (const flag_word& entry : flags) {
    if (entry.word.empty()) return false;
  }
  return true;
}
static_assert(no_empty_words());

// No attribute word starts with a digit: a condition operand of digits alone
// is read as a number without a lookup.
constexpr bool no_word_starts_with_a_digit() {
  for (const attribute_word& entry : words) {
    if (entry.word[0] >= '0' && entry.word[0] <= '9') return false;
  }
  return true;
}
static_assert(no_word_starts_with_a_digit());

}  // namespace

const attribute_word* find_attribute_word(std::string_view word) {
  return find_in_groups(words, attribute_word_groups, word);
}

std::optional<std::int32_t> condition_operand_value(const run_state& run, std::string_view word) {
  const attribute_word* entry = find_attribute_word(word);
  if (entry == nullptr) return std::nullopt;
  switch (entry->condition) {
    case condition_reading::none: return std::nullopt;
    case condition_reading::value: return field_value(run, entry->field).value_or(0);
    case condition_reading::five_as_one: return is_five(field_value(run, entry->field).value_or(0)) ? 1 : 0;
    case condition_reading::set_as_one: return field_value(run, entry->field).value_or(0) != 0 ? 1 : 0;
    case condition_reading::class_counter: {
      const std::int32_t value = field_value(run, entry->field).value_or(0);
      return value > 100 ? 100 : value;
    }
    case condition_reading::constant_one: return 1;
    case condition_reading::constant_two: return 2;
    case condition_reading::gold_and_bank: {
      const std::int32_t sum = gold_and_bank(run);
      return sum < 0 ? std::numeric_limits<std::int32_t>::max() : sum;
    }
  }
  return std::nullopt;
}

std::string token_text(const run_state& run, const attribute_word& word) {
  char number[decimal_room];
  return std::string(token_view(run, word, number));
}

namespace {

// The decimal text of the value made in `number`'s own room, without a
// string of its own.
std::string_view number_in(char (&number)[decimal_room], std::int32_t value, bool grouped) {
  return {number, decimal_into(number, value, grouped)};
}

}  // namespace

std::string_view token_view(const run_state& run, const attribute_word& word, char (&number)[decimal_room]) {
  const player_record& p = run.player;
  switch (word.token) {
    case token_reading::none: return "";
    case token_reading::grouped: return number_in(number, field_value(run, word.field).value_or(0), true);
    case token_reading::plain: return number_in(number, field_value(run, word.field).value_or(0), false);
    case token_reading::name: return p.name;
    case token_reading::weapon_name: return p.weapon_name;
    case token_reading::armour_name: return p.armour_name;
    case token_reading::spouse_name: return run.status.spouse_name;
    case token_reading::class_name:
      switch (p.skill_class) {
        case 1: return "`0Death Knight";
        case 2: return "`5Magician";
        case 3: return "`!Thief";
        default: return "";
      }
    case token_reading::class_counter: {
      const std::optional<std::int32_t> value = field_value(run, word.field);
      if (!value) return "";
      return number_in(number, *value, false);
    }
    case token_reading::gold_and_bank: return number_in(number, gold_and_bank(run), true);
  }
  return "";
}

std::span<const flag_word> flag_words() { return flags; }

bool flag_holds(const run_state& run, const flag_word& flag) {
  switch (flag.test) {
    case flag_test::equals: return field_value(run, flag.field).value_or(0) == flag.value;
    case flag_test::is_set: return field_value(run, flag.field).value_or(0) != 0;
    case flag_test::married: return run.status.spouse_name != " ";
    case flag_test::healed: return run.player.hit_points >= run.player.hit_max;
    case flag_test::never: return false;
  }
  return false;
}

std::optional<bool> flag_word_value(const run_state& run, std::string_view word) {
  if (const flag_word* found = find_in_groups(flags, flag_word_groups, word)) return flag_holds(run, *found);
  return std::nullopt;
}

namespace {

constexpr std::size_t keyword_count = std::size(keyword_table);

// The change command of each keyword by its number: its place in `changes`,
// or the number of changes for a keyword that is none.
constexpr std::array<std::uint8_t, keyword_count> make_change_places() {
  static_assert(std::size(changes) < 255);
  std::array<std::uint8_t, keyword_count> places{};
  places.fill(static_cast<std::uint8_t>(std::size(changes)));
  for (std::size_t i = std::size(changes); i-- > 0;) places[static_cast<std::size_t>(changes[i].keyword)] = static_cast<std::uint8_t>(i);
  return places;
}
constexpr std::array<std::uint8_t, keyword_count> change_places = make_change_places();

}  // namespace

const change_command* change_command_of(keyword_id keyword) {
  const std::size_t place = change_places[static_cast<std::size_t>(keyword)];
  return place < std::size(changes) ? &changes[place] : nullptr;
}
