// Conditions of "@IF@" and "@IFNOT@".
#include "interpreter/conditions.h"

#include <array>
#include <limits>
#include <optional>
#include <string>

#include "console/strings.h"
#include "interpreter/stat_change.h"
#include "tester/run_state.h"

namespace {

bool is_five(std::int32_t value) { return value == 5; }

// The value of a flag word, or nothing when the word is none.
struct flag_result {
  bool known = false;
  bool value = false;
};

flag_result flag_word(std::string_view word) {
  const player_record& p = the_run.player;
  const player_status& s = the_run.status;
  if (word == "FEMALE") return {true, p.sex == 5};
  if (word == "MALE") return {true, p.sex == 0};
  if (word == "FIGHTER") return {true, p.skill_class == 1};
  if (word == "MAGIC") return {true, p.skill_class == 2};
  if (word == "THIEF") return {true, p.skill_class == 3};
  if (word == "MARRIED") return {true, s.spouse_name != " "};
  if (word == "HORSE") return {true, p.horse == 1};
  if (word == "WEIRDEVENT") return {true, is_five(p.weird_event)};
  if (word == "SPIRITS") return {true, p.high_spirits != 0};
  if (word == "FAIRY") return {true, s.fairy != 0};
  if (word == "CLEANMODE") return {true, false};
  if (word == "HEALED") return {true, p.hit_points >= p.hit_max};
  if (word == "SETHVIOLET") return {true, is_five(p.seth_violet)};
  if (word == "BARDSONG") return {true, is_five(p.bard_song)};
  if (word == "FLIRTED") return {true, is_five(p.flirted)};
  if (word == "SEENMASTER") return {true, is_five(p.seen_master)};
  if (word == "SEENDRAGON") return {true, is_five(p.seen_dragon)};
  return {};
}

// The skill counter of the current class, at most 100; 0 for no class.
std::int32_t class_counter(const std::array<std::int8_t, 3>& counters) {
  std::int8_t c = the_run.player.skill_class;
  if (c < 1 || c > 3) return 0;
  std::int32_t value = counters[static_cast<std::size_t>(c - 1)];
  return value > 100 ? 100 : value;
}

// The value of a name of the operand table; nothing when the name is none.
std::optional<std::int32_t> named_value(std::string_view name) {
  const player_record& p = the_run.player;
  const std::size_t row = program_row();
  static constexpr std::array<std::string_view, 5> users = {"USER1", "USER2", "USER3", "USER4", "USER5"};
  static constexpr std::array<std::string_view, 5> variables = {"VARIABLE1", "VARIABLE2", "VARIABLE3",
                                                                  "VARIABLE4", "VARIABLE5"};
  for (std::size_t i = 0; i < 5; ++i) {
    if (name == users[i]) return the_run.portals.user_vars[row][i];
    if (name == variables[i]) return the_run.variables[i];
  }
  if (name == "VISITS") return the_run.portals.visits[row];
  if (name == "SEARCH") return the_run.deepwell.cave_searches;
  if (name == "FORESTSEARCH") return the_run.woodshed.forest_searches;
  if (name == "DRUNKMETER") return the_run.reedmere.drunk_level;
  if (name == "FOREST") return p.forest_fights;
  if (name == "FIGHTS") return p.player_fights;
  if (name == "KIDS") return p.kids;
  if (name == "DEFENCE" || name == "DEFENSE") return p.defence;
  if (name == "STRENGTH") return p.strength;
  if (name == "EXPERIENCE") return p.experience;
  if (name == "LAYS") return p.lays;
  if (name == "HITPOINTS") return p.hit_points;
  if (name == "HITMAX") return p.hit_max;
  if (name == "GEMS") return p.gems;
  if (name == "GOLD") return p.gold;
  if (name == "BANK") return p.bank;
  if (name == "ALLGOLD") {
    std::int32_t sum = wrap_add(p.gold, p.bank);
    return sum < 0 ? std::numeric_limits<std::int32_t>::max() : sum;
  }
  if (name == "WINS") return p.wins;
  if (name == "CHARM") return p.charm;
  if (name == "WEAPON" || name == "WEAPONNUM") return p.weapon_num;
  if (name == "ARMOUR" || name == "ARMORNUM" || name == "ARMOURNUM") return p.armour_num;
  if (name == "LEVEL") return p.level;
  if (name == "KILLS") return p.kills;
  if (name == "FIGHTER" || name == "MAGIC" || name == "THIEF") return p.skill_class;
  if (name == "MALE") return 1;
  if (name == "FEMALE") return 2;
  if (name == "HORSE") return p.horse;
  if (name == "FLIRTED") return is_five(p.flirted) ? 1 : 0;
  if (name == "SEENMASTER") return is_five(p.seen_master) ? 1 : 0;
  if (name == "SEENDRAGON") return is_five(p.seen_dragon) ? 1 : 0;
  if (name == "BARDSONG") return is_five(p.bard_song) ? 1 : 0;
  if (name == "WEIRDEVENT") return is_five(p.weird_event) ? 1 : 0;
  if (name == "SPIRITS") return p.high_spirits != 0 ? 1 : 0;
  if (name == "FAIRY") return the_run.status.fairy != 0 ? 1 : 0;
  if (name == "SETHVIOLET") return is_five(p.seth_violet) ? 1 : 0;
  if (name == "SKILL") return class_counter(p.skill_points);
  if (name == "SKILLUSE") return class_counter(p.skill_uses);
  return std::nullopt;
}

enum class comparison { none, less, greater, not_equal, equal };

}  // namespace

bool evaluate_condition(std::string_view condition_text, bool sense) {
  bool result = false;
  std::size_t blank = condition_text.find(' ');
  std::string_view word = blank == std::string_view::npos ? std::string_view() : condition_text.substr(0, blank);

  flag_result flag = flag_word(word);
  if (flag.known) result = flag.value;

  bool has_less = word.find('<') != std::string_view::npos;
  bool has_greater = word.find('>') != std::string_view::npos;
  bool has_equal = word.find('=') != std::string_view::npos;
  if (has_less || has_greater || has_equal) {
    comparison kind = comparison::none;
    std::size_t at = 0;
    std::size_t width = 1;
    if (has_less && !has_greater) {
      kind = comparison::less;
      at = word.find('<');
    }
    if (has_greater && !has_less) {
      kind = comparison::greater;
      at = word.find('>');
    }
    if (word.find("<>") != std::string_view::npos) {
      kind = comparison::not_equal;
      at = word.find("<>");
      width = 2;
    }
    if (has_equal) {
      kind = comparison::equal;
      at = word.find('=');
      width = 1;
    }
    // A word with "<" and ">" apart and no "=" names no comparison: false.
    if (kind != comparison::none) {
      std::int32_t right = operand_value(word.substr(at + width));
      std::int32_t left = operand_value(word.substr(0, at));
      switch (kind) {
        case comparison::less: result = left < right; break;
        case comparison::greater: result = left > right; break;
        case comparison::not_equal: result = left != right; break;
        case comparison::equal: result = left == right; break;
        case comparison::none: break;
      }
    }
  }
  return sense ? result : !result;
}

std::int32_t operand_value(std::string_view operand) {
  return has_operator(operand) ? expression_value(operand) : attribute_value(operand);
}

bool has_operator(std::string_view operand) { return operand.find_first_of("\\/*+-") != std::string_view::npos; }

std::int32_t expression_value(std::string_view operand) {
  std::size_t at = std::string_view::npos;
  char op = '\0';
  for (char candidate : {'\\', '/', '*', '+', '-'}) {
    at = operand.find(candidate);
    if (at != std::string_view::npos) {
      op = candidate;
      break;
    }
  }
  if (op == '\0') return attribute_value(operand);
  std::int32_t left = attribute_value(operand.substr(0, at));
  std::int32_t right = attribute_value(operand.substr(at + 1));
  switch (op) {
    case '\\':
    case '/': return safe_divide(left, right);
    case '*': return wrap_multiply(left, right);
    case '+': return wrap_add(left, right);
    default: return wrap_subtract(left, right);
  }
}

std::int32_t attribute_value(std::string_view term) {
  bool negate = !term.empty() && term[0] == '-';
  std::string_view rest = negate ? term.substr(1) : term;
  std::int32_t value = named_value(rest).value_or(strict_number(rest));
  return negate ? wrap_subtract(0, value) : value;
}
