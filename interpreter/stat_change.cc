// Attribute arithmetic of the change commands.
#include "interpreter/stat_change.h"

#include <array>
#include <limits>

#include "console/colour_writer.h"
#include "console/strings.h"
#include "tester/run_state.h"

namespace {

constexpr std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();

// The names an operand may hold, in the order in which they are looked for.
enum class operand_name {
  level, u1, variable1, variable2, variable3, variable4, variable5, gems, kids, lays, gold, bank, wins, charm,
  kills, forest, fights, hitmax, defence, defense, strength, hitpoints, experience
};

struct name_entry {
  std::string_view text;
  operand_name name;
};

constexpr std::array<name_entry, 23> operand_names = {{
    {"LEVEL", operand_name::level},         {"U1", operand_name::u1},
    {"VARIABLE1", operand_name::variable1}, {"VARIABLE2", operand_name::variable2},
    {"VARIABLE3", operand_name::variable3}, {"VARIABLE4", operand_name::variable4},
    {"VARIABLE5", operand_name::variable5}, {"GEMS", operand_name::gems},
    {"KIDS", operand_name::kids},           {"LAYS", operand_name::lays},
    {"GOLD", operand_name::gold},           {"BANK", operand_name::bank},
    {"WINS", operand_name::wins},           {"CHARM", operand_name::charm},
    {"KILLS", operand_name::kills},         {"FOREST", operand_name::forest},
    {"FIGHTS", operand_name::fights},       {"HITMAX", operand_name::hitmax},
    {"DEFENCE", operand_name::defence},     {"DEFENSE", operand_name::defense},
    {"STRENGTH", operand_name::strength},   {"HITPOINTS", operand_name::hitpoints},
    {"EXPERIENCE", operand_name::experience},
}};

std::int32_t value_of(operand_name name) {
  const player_record& p = the_run.player;
  switch (name) {
    case operand_name::level: return p.level;
    case operand_name::u1: return the_run.random_u1;
    case operand_name::variable1: return the_run.variables[0];
    case operand_name::variable2: return the_run.variables[1];
    case operand_name::variable3: return the_run.variables[2];
    case operand_name::variable4: return the_run.variables[3];
    case operand_name::variable5: return the_run.variables[4];
    case operand_name::gems: return p.gems;
    case operand_name::kids: return p.kids;
    case operand_name::lays: return p.lays;
    case operand_name::gold: return p.gold;
    case operand_name::bank: return p.bank;
    case operand_name::wins: return p.wins;
    case operand_name::charm: return p.charm;
    case operand_name::kills: return p.kills;
    case operand_name::forest: return p.forest_fights;
    case operand_name::fights: return p.player_fights;
    case operand_name::hitmax: return p.hit_max;
    case operand_name::defence:
    case operand_name::defense: return p.defence;
    case operand_name::strength: return p.strength;
    case operand_name::hitpoints: return p.hit_points;
    case operand_name::experience: return p.experience;
  }
  return 0;
}

// The term of one name: the sign character and the computed value; empty when
// the character after the name is not an arithmetic operator.
std::string term_of(std::string_view working, std::size_t position, std::size_t name_length, std::int32_t value) {
  std::string text(working);
  std::size_t end = position + name_length;  // position (from 1) of the name's last character
  if (text.size() == end) text += "*1";
  if (position == 0 || position > text.size() || end >= text.size()) return "";
  char sign = text[position - 1];
  char op = text[end];
  std::int32_t k = strict_number(std::string_view(text).substr(end + 1));
  std::int32_t r = 0;
  switch (op) {
    case '+': r = wrap_add(value, k); break;
    case '-': r = wrap_subtract(value, k); break;
    case '*': r = wrap_multiply(value, k); break;
    case '/':
    case '\\': r = safe_divide(value, k); break;
    case '%': {
      auto q = static_cast<std::uint16_t>(safe_divide(100, k));
      r = safe_divide(value, q);
      break;
    }
    default: return "";
  }
  return std::string(1, sign) + number_text(r);
}

}  // namespace

std::int32_t safe_divide(std::int32_t dividend, std::int32_t divisor) {
  if (divisor == 0) return 0;
  if (dividend == int32_min && divisor == -1) return int32_min;
  return dividend / divisor;
}

std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t wrap_subtract(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

std::int32_t wrap_multiply(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

operand_rewrite resolve_operand(std::string_view working, std::uint8_t position) {
  operand_rewrite result;
  for (const name_entry& entry : operand_names) {
    std::size_t found = working.find(entry.text);
    if (found == std::string_view::npos || found < 3) continue;
    std::string term = term_of(working, position, entry.text.size(), value_of(entry.name));
    if (term.empty()) continue;
    result.rewritten = true;
    result.operand = cut_text(term);
  }
  return result;
}

std::int32_t stat_change(std::int32_t current, std::string_view operand, std::string_view label, bool plural,
                         std::int32_t maximum) {
  bool message_due = true;
  bool loss = false;
  std::int32_t result = current;
  std::int32_t amount = 0;
  char op = operand.empty() ? '\0' : operand[0];
  std::int32_t k = operand.empty() ? 0 : strict_number(operand.substr(1));

  switch (op) {
    case '=':
      result = k;
      message_due = false;
      break;
    case '+':
    case '-':
    case '*':
    case '\\':
    case '/':
      if (k > 0) {
        if (op == '+') result = wrap_add(current, k);
        if (op == '-') result = wrap_subtract(current, k);
        if (op == '*') result = wrap_add(current, wrap_multiply(current, k));
        if (op == '\\' || op == '/') result = safe_divide(current, k);
        loss = op == '-' || op == '\\' || op == '/';
        if (result < 1) result = 0;
        amount = wrap_subtract(current, result);
      } else {
        result = k;
        message_due = false;
      }
      break;
    default:
      // No operator this command knows: the value stays as it is.
      message_due = false;
      break;
  }

  if (the_run.show_changes == 0) return result;
  if (message_due) {
    blank_line();
    if (!label.empty()) colour_write_line(change_message(label, plural ? "s" : "", amount, loss));
  }
  if (result >= maximum) {
    result = maximum;
    blank_line();
    colour_write("`0You have the maximum `%" + thousands_text(maximum));
    colour_write_line(cut_text(" `0" + std::string(label) + (plural ? "s!" : "!")));
  }
  return result;
}

std::string change_message(std::string_view label, std::string_view plural, std::int32_t amount, bool loss) {
  std::int32_t magnitude = amount == int32_min ? 0 : (amount < 0 ? -amount : amount);
  if (magnitude < 2) plural = "";
  return cut_text("`0You " + std::string(loss ? "LOSE" : "GAIN") + " `%" + thousands_text(magnitude) + " `0" +
                  std::string(label) + std::string(plural) + "!");
}
