// Attribute arithmetic of the change commands.
#include "interpreter/stat_change.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

#include "console/colour_writer.h"
#include "console/strings.h"
#include "interpreter/attributes.h"
#include "interpreter/line_rules.h"

namespace {

constexpr std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();

// The operator of the term that a name of `name_length` characters makes at
// the operand's `position` (counted from 1): the character after it, or "*"
// when the text ends right there (it reads as if "*1" followed); '\0' when
// that is not an arithmetic operator.
char term_operator(std::string_view working, std::size_t position, std::size_t name_length) {
  const std::size_t end = position + name_length;  // position (from 1) of the name's last character
  const bool ends_there = working.size() == end;
  const std::size_t size = ends_there ? end + 2 : working.size();
  if (position == 0 || position > size || end >= size) return '\0';
  const char op = ends_there ? '*' : working[end];
  switch (op) {
    case '+':
    case '-':
    case '*':
    case '/':
    case '\\':
    case '%': return op;
    default: return '\0';
  }
}

// Room for a term: its sign character and a number.
constexpr std::size_t term_room = 1 + decimal_room;

// The term of one name written at `out` (term_room bytes): the sign character
// and the computed value; its length, 0 when the character after the name is
// not an arithmetic operator.
std::size_t term_into(char* out, std::string_view working, std::size_t position, std::size_t name_length,
                      std::int32_t value) {
  const char op = term_operator(working, position, name_length);
  if (op == '\0') return 0;
  const std::size_t end = position + name_length;
  const char sign = working[position - 1];
  const std::int32_t k = strict_number(working.size() == end ? std::string_view("1") : working.substr(end + 1));
  std::int32_t r = 0;
  switch (op) {
    case '+': r = wrap_add(value, k); break;
    case '-': r = wrap_subtract(value, k); break;
    case '*': r = wrap_multiply(value, k); break;
    case '%': {
      auto q = static_cast<std::uint16_t>(safe_divide(100, k));
      r = safe_divide(value, q);
      break;
    }
    default: r = safe_divide(value, k); break;  // "/" and "\\"
  }
  out[0] = sign;
  return 1 + decimal_into(out + 1, r, false);
}

// The room of a change message: its fixed words, the number, and the label
// and plural ending each cut to a text's length; the message itself is then
// cut to max_text.
struct message_room {
  std::array<char, 32 + decimal_room + 2 * max_text> bytes;
};

// Copies the piece to `out`; the first byte past it.
char* put(char* out, std::string_view piece) {
  std::memcpy(out, piece.data(), piece.size());
  return out + piece.size();
}

// The change message in `room`, made in one pass without an allocation.
std::string_view make_change_message(message_room& room, std::string_view label, std::string_view plural,
                                     std::int32_t amount, bool loss) {
  std::int32_t magnitude = amount == int32_min ? 0 : (amount < 0 ? -amount : amount);
  if (magnitude < 2) plural = "";
  char* const start = room.bytes.data();
  char* out = put(start, loss ? "`0You LOSE `%" : "`0You GAIN `%");
  out += decimal_into(out, magnitude, true);
  out = put(out, " `0");
  out = put(out, label.substr(0, max_text));
  out = put(out, plural.substr(0, max_text));
  *out++ = '!';
  return {start, std::min(static_cast<std::size_t>(out - start), max_text)};
}

// Operator characters of a term after a name, by byte value.
constexpr std::array<bool, 256> make_term_operators() {
  std::array<bool, 256> table{};
  for (char c : std::string_view("+-*/\\%")) table[static_cast<unsigned char>(c)] = true;
  return table;
}
constexpr std::array<bool, 256> term_operators = make_term_operators();

// The name lengths (bit n: n characters, 1 to longest_operand_name) for which
// term_operator gives an operator at the operand's `position`: the length
// that reaches the text's end exactly, and each length whose next character
// is an operator. Read in one pass over those few characters.
std::uint32_t term_lengths_at(std::string_view working, std::size_t position) {
  const std::size_t size = working.size();
  if (position == 0 || position >= size) return 0;
  std::uint32_t lengths = 0;
  const std::size_t left = size - position;
  if (left <= longest_operand_name) lengths |= std::uint32_t{1} << left;
  const std::size_t last = std::min(size - 1, position + longest_operand_name);
  for (std::size_t end = position + 1; end <= last; ++end) {
    if (term_operators[static_cast<unsigned char>(working[end])]) lengths |= std::uint32_t{1} << (end - position);
  }
  return lengths;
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

std::size_t operand_name_position(std::string_view working, std::string_view name) {
  const std::size_t found = working.find(name);
  return found == std::string_view::npos || found < 3 ? std::string_view::npos : found;
}

const attribute_word* operand_term_word(std::string_view working, std::uint8_t position) {
  // Whether a term can be made depends on the characters at the operand's
  // place alone, not on the name or its value: the name lengths that make one
  // are told first, and most operands ("+5") have none.
  const std::span<const attribute_word> names = operand_name_words();
  const std::uint32_t term_lengths = term_lengths_at(working, position) & operand_name_lengths();
  if (term_lengths == 0) return nullptr;
  // The last name of the list that occurs, among those of those lengths.
  std::uint64_t candidates = operand_names_of_lengths(term_lengths);
  while (candidates != 0) {
    const auto i = static_cast<std::size_t>(std::bit_width(candidates) - 1);
    if (operand_name_position(working, names[i].word) != std::string_view::npos) return &names[i];
    candidates &= ~(std::uint64_t{1} << i);
  }
  return nullptr;
}

namespace {

// The term that replaces the operand at `position`, made in `room` (term_room
// bytes); empty when no name makes one (a term always has its sign).
std::string_view named_term(const run_state& run, std::string_view working, std::uint8_t position, char* room) {
  const attribute_word* entry = operand_term_word(working, position);
  if (entry == nullptr) return {};
  return {room, term_into(room, working, position, entry->word.size(), field_value(run, entry->field).value_or(0))};
}

}  // namespace

operand_rewrite resolve_operand(const run_state& run, std::string_view working, std::uint8_t position) {
  operand_rewrite result;
  char room[term_room];
  const std::string_view term = named_term(run, working, position, room);
  if (term.empty()) return result;
  result.rewritten = true;
  result.operand = cut_text(term);
  return result;
}

std::int32_t stat_change(const run_state& run, std::int32_t current, std::string_view operand,
                         std::string_view label, bool plural, std::int32_t maximum) {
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

  if (run.show_changes == 0) return result;
  if (message_due) {
    blank_line();
    if (!label.empty()) {
      message_room room;
      colour_write_line(make_change_message(room, label, plural ? "s" : "", amount, loss));
    }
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
  message_room room;
  return std::string(make_change_message(room, label, plural, amount, loss));
}

void command_change(command_call& call) {
  run_loop_state& loop = call.loop;
  const change_command* change = change_command_of(call.keyword.id);
  const auto position = static_cast<std::uint8_t>(call.keyword.operand_position);
  char room[term_room];
  const std::string_view term = named_term(loop.run, call.working, position, room);
  if (!term.empty()) {
    // Made in the working text's own room.
    call.working.assign(call.keyword.keyword);
    call.working += ' ';
    call.working += term;
    cut_in_place(call.working);
  }
  // A class counter of a player without a valid class changes nothing.
  if (change != nullptr) {
    if (std::optional<std::int32_t> current = field_value(loop.run, change->field)) {
      const std::int32_t result = stat_change(loop.run, *current, operand_at(call.working, position), change->label,
                                              change->plural, change->maximum);
      store_field(loop.run, change->field, result);
      if (loop.watch != nullptr) {
        watch_change(*loop.watch, loop, change->field, *current, result,
                     field_value(loop.run, change->field).value_or(result));
      }
      if (loop.trace != nullptr) {
        // The name of the keyword, in lower case: "gold" for "@GOLD@".
        std::string name;
        for (char c : call.keyword.keyword) {
          if (c != '@') name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        trace_detail(loop, name + " " + std::to_string(*current) + " -> " +
                               std::to_string(field_value(loop.run, change->field).value_or(0)));
      }
    }
  }
  loop.line_handled = true;
}
