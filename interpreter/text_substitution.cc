// The transforms of a script text line: the trailing-blank trim, the backtick
// macros (player values and pronouns, capitalised at a sentence start, and the
// final "`l" that keeps the cursor on the screen line) and the "@*@" tokens
// that name player attributes and script variables.
#include "interpreter/text_substitution.h"

#include <cstdint>

#include "console/strings.h"
#include "tester/run_state.h"

namespace {

// One backtick macro: its code character, its replacement and whether it takes
// a capital at the start of a sentence.
struct macro_entry {
  char code;
  bool capitalised;
};

// The macros in the order in which they are expanded.
constexpr macro_entry macros[] = {
    {'n', false}, {'a', false}, {'w', false}, {'s', true},  {'o', true},  {'[', true},
    {']', true},  {'m', true},  {'<', false}, {'>', true},  {'u', false},
};

bool is_female() { return the_run.player.sex == 5; }
bool is_male() { return the_run.player.sex == 0; }

// The replacement of a macro for the test player as it is now.
std::string macro_value(char code) {
  const player_record& p = the_run.player;
  switch (code) {
    case 'n': return p.name;
    case 'a': return p.armour_name;
    case 'w': return p.weapon_name;
    case 's': return is_female() ? "she" : "he";
    case 'o': return is_male() ? "she" : "he";
    case '[': return is_female() ? "her" : "his";
    case ']': return is_male() ? "her" : "his";
    case 'm': return the_run.status.spouse_name;
    case '<': return is_female() ? "her" : "him";
    case '>': return is_male() ? "her" : "him";
    case 'u': return thousands_text(static_cast<std::int32_t>(the_run.random_u1));
    default: return "";
  }
}

bool ends_sentence(char c) { return c == '!' || c == '.' || c == '?'; }

// Sentence-start test for the occurrence of `macro` at `at`: clears the flag
// unless the line (colour codes and leading blanks aside) begins with the
// macro, then sets it when one of the three characters before ends a sentence.
void update_sentence_start(const std::string& text, std::size_t at, const std::string& macro) {
  const std::string view = trim_leading_blanks(strip_colour_codes(text));
  if (view.compare(0, macro.size(), macro) != 0) the_run.sentence_ended = 0;
  if (the_run.sentence_ended != 0) return;
  const std::size_t from = at >= 3 ? at - 3 : 0;
  for (std::size_t i = from; i < at; ++i) {
    if (ends_sentence(text[i])) {
      the_run.sentence_ended = 1;
      return;
    }
  }
}

// Expands every occurrence of one macro, left to right.
void expand_macro(std::string& text, const macro_entry& entry) {
  const std::string macro = std::string(1, '`') + entry.code;
  std::size_t search = 0;
  while (search < text.size()) {
    const std::size_t at = text.find(macro, search);
    if (at == std::string::npos) return;
    std::string value = macro_value(entry.code);
    update_sentence_start(text, at, macro);
    if (the_run.sentence_ended != 0 && entry.capitalised && !value.empty() && value[0] >= 'a' &&
        value[0] <= 'z') {
      value[0] = static_cast<char>(value[0] - 'a' + 'A');
    }
    text.replace(at, macro.size(), value);
    if (text.size() > max_text) text.resize(max_text);
    search = at + value.size();
  }
}

// --- "@*@" tokens ---

// What a token names.
enum class token_value {
  all_gold, armour_num, armour_name, bank, charm, skill_class_name, defence, drunk_level,
  experience, player_fights, forest_fights, forest_searches, gems, gold, hit_points, hit_max,
  kids, kills, lays, level, spouse_name, name, cave_searches, strength, skill, skill_use,
  user1, user2, user3, user4, user5, variable1, variable2, variable3, variable4, variable5,
  visits, weapon_name, weapon_num, wins,
};

struct token_entry {
  const char* name;
  token_value value;
};

constexpr token_entry tokens[] = {
    {"ALLGOLD", token_value::all_gold},
    {"ARMORNUM", token_value::armour_num},
    {"ARMOURNUM", token_value::armour_num},
    {"ARMOUR", token_value::armour_name},
    {"BANK", token_value::bank},
    {"CHARM", token_value::charm},
    {"CLASS", token_value::skill_class_name},
    {"DEFENCE", token_value::defence},
    {"DEFENSE", token_value::defence},
    {"DRUNKLEVEL", token_value::drunk_level},
    {"EXPERIENCE", token_value::experience},
    {"FIGHTS", token_value::player_fights},
    {"FOREST", token_value::forest_fights},
    {"FORESTSEARCH", token_value::forest_searches},
    {"GEMS", token_value::gems},
    {"GOLD", token_value::gold},
    {"HITPOINTS", token_value::hit_points},
    {"HITMAX", token_value::hit_max},
    {"KIDS", token_value::kids},
    {"KILLS", token_value::kills},
    {"LAYS", token_value::lays},
    {"LEVEL", token_value::level},
    {"MARRIED", token_value::spouse_name},
    {"NAME", token_value::name},
    {"SEARCH", token_value::cave_searches},
    {"STRENGTH", token_value::strength},
    {"SKILL", token_value::skill},
    {"SKILLUSE", token_value::skill_use},
    {"USER1", token_value::user1},
    {"USER2", token_value::user2},
    {"USER3", token_value::user3},
    {"USER4", token_value::user4},
    {"USER5", token_value::user5},
    {"VARIABLE1", token_value::variable1},
    {"VARIABLE2", token_value::variable2},
    {"VARIABLE3", token_value::variable3},
    {"VARIABLE4", token_value::variable4},
    {"VARIABLE5", token_value::variable5},
    {"VISITS", token_value::visits},
    {"WEAPON", token_value::weapon_name},
    {"WEAPONNUM", token_value::weapon_num},
    {"WINS", token_value::wins},
};

const std::string token_marker = "@*@";

// Index of the player's class in the skill arrays, or -1 for no valid class.
int class_index() {
  const int c = the_run.player.skill_class;
  return c >= 1 && c <= 3 ? c - 1 : -1;
}

std::int32_t user_var(std::size_t k) { return the_run.portals.user_vars[program_row()][k]; }

// The text that replaces a token; empty when the value has no text.
std::string token_text(token_value value) {
  const player_record& p = the_run.player;
  const int skill = class_index();
  switch (value) {
    case token_value::all_gold:
      return thousands_text(static_cast<std::int32_t>(static_cast<std::uint32_t>(p.gold) +
                                                      static_cast<std::uint32_t>(p.bank)));
    case token_value::armour_num: return number_text(p.armour_num);
    case token_value::armour_name: return p.armour_name;
    case token_value::bank: return thousands_text(p.bank);
    case token_value::charm: return thousands_text(p.charm);
    case token_value::skill_class_name:
      switch (p.skill_class) {
        case 1: return "`0Death Knight";
        case 2: return "`5Magician";
        case 3: return "`!Thief";
        default: return "";
      }
    case token_value::defence: return thousands_text(p.defence);
    case token_value::drunk_level: return thousands_text(the_run.reedmere.drunk_level);
    case token_value::experience: return thousands_text(p.experience);
    case token_value::player_fights: return thousands_text(p.player_fights);
    case token_value::forest_fights: return thousands_text(p.forest_fights);
    case token_value::forest_searches: return thousands_text(the_run.woodshed.forest_searches);
    case token_value::gems: return thousands_text(p.gems);
    case token_value::gold: return thousands_text(p.gold);
    case token_value::hit_points: return thousands_text(p.hit_points);
    case token_value::hit_max: return thousands_text(p.hit_max);
    case token_value::kids: return thousands_text(p.kids);
    case token_value::kills: return thousands_text(p.kills);
    case token_value::lays: return thousands_text(p.lays);
    case token_value::level: return thousands_text(p.level);
    case token_value::spouse_name: return the_run.status.spouse_name;
    case token_value::name: return p.name;
    case token_value::cave_searches: return thousands_text(the_run.deepwell.cave_searches);
    case token_value::strength: return thousands_text(p.strength);
    case token_value::skill:
      return skill < 0 ? "" : number_text(p.skill_points[static_cast<std::size_t>(skill)]);
    case token_value::skill_use:
      return skill < 0 ? "" : number_text(p.skill_uses[static_cast<std::size_t>(skill)]);
    case token_value::user1: return thousands_text(user_var(0));
    case token_value::user2: return thousands_text(user_var(1));
    case token_value::user3: return thousands_text(user_var(2));
    case token_value::user4: return thousands_text(user_var(3));
    case token_value::user5: return thousands_text(user_var(4));
    case token_value::variable1: return thousands_text(the_run.variables[0]);
    case token_value::variable2: return thousands_text(the_run.variables[1]);
    case token_value::variable3: return thousands_text(the_run.variables[2]);
    case token_value::variable4: return thousands_text(the_run.variables[3]);
    case token_value::variable5: return thousands_text(the_run.variables[4]);
    case token_value::visits: return thousands_text(the_run.portals.visits[program_row()]);
    case token_value::weapon_name: return p.weapon_name;
    case token_value::weapon_num: return number_text(p.weapon_num);
    case token_value::wins: return thousands_text(p.wins);
  }
  return "";
}

// The token whose name and closing marker follow the opening marker at
// `after`, or nullptr. Only names of the group of the first letter can match.
const token_entry* token_at(const std::string& text, std::size_t after) {
  if (after >= text.size()) return nullptr;
  const char first = upper_case(std::string(1, text[after]))[0];
  for (const token_entry& entry : tokens) {
    if (entry.name[0] != first) continue;
    const std::string wanted = std::string(entry.name) + token_marker;
    if (upper_case(std::string_view(text).substr(after, wanted.size())) == wanted) return &entry;
  }
  return nullptr;
}

}  // namespace

std::string trim_trailing_blanks(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.substr(0, n));
}

std::string trim_leading_blanks(std::string_view text) {
  if (text.empty()) return "";
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  if (start == text.size()) return " ";
  return std::string(text.substr(start));
}

std::string expand_macros(std::string_view text) {
  std::string result = cut_text(text);
  for (const macro_entry& entry : macros) expand_macro(result, entry);
  const std::size_t continuation = result.find("`l");
  if (continuation != std::string::npos && continuation + 2 == result.size()) {
    result.resize(continuation);
    result.insert(0, continue_mark);
    if (result.size() > max_text) result.resize(max_text);
  }
  return result;
}

std::string substitute_variables(std::string_view text) {
  std::string result = cut_text(text);
  std::size_t search = 0;
  while (search < result.size()) {
    const std::size_t at = result.find(token_marker, search);
    if (at == std::string::npos) break;
    const std::size_t after = at + token_marker.size();
    const token_entry* entry = token_at(result, after);
    const std::string value = entry == nullptr ? "" : token_text(entry->value);
    if (value.empty()) {
      // Unknown or empty: only the opening marker goes; the name stays as text.
      result.erase(at, token_marker.size());
      search = at;
      continue;
    }
    const std::size_t token_length = token_marker.size() * 2 + std::char_traits<char>::length(entry->name);
    result.replace(at, token_length, value);
    if (result.size() > max_text) result.resize(max_text);
    search = at + value.size();
  }
  return result;
}
