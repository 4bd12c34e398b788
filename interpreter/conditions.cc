// Conditions of "@IF@" and "@IFNOT@".
#include "interpreter/conditions.h"

#include <array>
#include <optional>

#include "console/strings.h"
#include "interpreter/attributes.h"
#include "interpreter/line_rules.h"
#include "interpreter/stat_change.h"

namespace {

// The comparison characters by byte value: 1 for "<", 2 for ">", 3 for "=",
// 0 for every other.
constexpr std::array<std::uint8_t, 256> make_comparison_characters() {
  std::array<std::uint8_t, 256> table{};
  table['<'] = 1;
  table['>'] = 2;
  table['='] = 3;
  return table;
}
constexpr std::array<std::uint8_t, 256> comparison_characters = make_comparison_characters();

}  // namespace

comparison_split split_comparison(std::string_view word) {
  // The first place of each operator, found in one pass; most characters are
  // none of them and cost one look in the table.
  constexpr std::size_t none = std::string_view::npos;
  std::size_t less = none;
  std::size_t greater = none;
  std::size_t equal = none;
  std::size_t not_equal = none;
  const std::size_t size = word.size();
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t kind = comparison_characters[static_cast<unsigned char>(word[i])];
    if (kind == 0) continue;
    if (kind == 1) {
      if (less == none) less = i;
      if (not_equal == none && i + 1 < size && word[i + 1] == '>') not_equal = i;
    } else if (kind == 2) {
      if (greater == none) greater = i;
    } else if (equal == none) {
      equal = i;
    }
  }
  comparison_split split;
  if (less != none && greater == none) split = {comparison::less, less, 1};
  if (greater != none && less == none) split = {comparison::greater, greater, 1};
  if (not_equal != none) split = {comparison::not_equal, not_equal, 2};
  if (equal != none) split = {comparison::equal, equal, 1};
  // A word with "<" and ">" apart and no "=" names no comparison.
  return split;
}

bool evaluate_condition(const run_state& run, std::string_view condition_text, bool sense) {
  bool result = false;
  const std::string_view word = condition_word(condition_text);
  // A comparison decides on its own: the flag word is looked up only for a
  // word that is none (a flag word holds no comparison character anyway).
  const comparison_split split = split_comparison(word);
  if (split.kind == comparison::none) {
    if (std::optional<bool> flag = flag_word_value(run, word)) result = *flag;
  } else {
    std::int32_t right = operand_value(run, word.substr(split.at + split.width));
    std::int32_t left = operand_value(run, word.substr(0, split.at));
    switch (split.kind) {
      case comparison::less: result = left < right; break;
      case comparison::greater: result = left > right; break;
      case comparison::not_equal: result = left != right; break;
      case comparison::equal: result = left == right; break;
      case comparison::none: break;
    }
  }
  return sense ? result : !result;
}

std::string describe_condition(const run_state& run, std::string_view condition_text, bool sense) {
  const std::string_view word = condition_word(condition_text);
  const bool holds = evaluate_condition(run, condition_text, true);
  std::string text = word.empty() ? std::string("(no condition word)") : std::string(word);
  const comparison_split split = split_comparison(word);
  if (split.kind != comparison::none) {
    static constexpr const char* signs[] = {"", "<", ">", "<>", "="};
    text += ": " + std::to_string(operand_value(run, word.substr(0, split.at))) + " " +
            signs[static_cast<int>(split.kind)] + " " +
            std::to_string(operand_value(run, word.substr(split.at + split.width)));
  } else if (!flag_word_value(run, word)) {
    text += ": neither a flag word nor a comparison";
  }
  text += holds ? ": true" : ": false";
  text += holds == sense ? ", the rest runs" : ", the rest is dropped";
  return text;
}

namespace {

// The rank of an operator character among "\\", "/", "*", "+", "-" (0..4);
// 5 for any other character; by byte value.
constexpr std::array<std::uint8_t, 256> make_operator_ranks() {
  std::array<std::uint8_t, 256> ranks{};
  ranks.fill(5);
  const char order[] = {'\\', '/', '*', '+', '-'};
  for (std::size_t rank = 0; rank < std::size(order); ++rank) {
    ranks[static_cast<unsigned char>(order[rank])] = static_cast<std::uint8_t>(rank);
  }
  return ranks;
}
constexpr std::array<std::uint8_t, 256> operator_ranks = make_operator_ranks();

constexpr std::size_t operator_rank(char c) { return operator_ranks[static_cast<unsigned char>(c)]; }

}  // namespace

bool has_operator(std::string_view operand) {
  for (char c : operand) {
    if (operator_rank(c) < 5) return true;
  }
  return false;
}

std::size_t expression_operator(std::string_view operand) {
  // One pass from the front: the first place of the best-ranked operator so
  // far; a later one of the same rank does not replace it, and "\\" (rank 0)
  // cannot be beaten.
  std::size_t best_rank = 5;
  std::size_t at = std::string_view::npos;
  for (std::size_t i = 0; i < operand.size(); ++i) {
    const std::size_t rank = operator_rank(operand[i]);
    if (rank < best_rank) {
      best_rank = rank;
      at = i;
      if (rank == 0) break;
    }
  }
  return at;
}

namespace {

// The operation of an operand split at `at` (an operator found by expression_operator).
std::int32_t operation_value(const run_state& run, std::string_view operand, std::size_t at) {
  const char op = operand[at];
  std::int32_t left = attribute_value(run, operand.substr(0, at));
  std::int32_t right = attribute_value(run, operand.substr(at + 1));
  switch (op) {
    case '\\':
    case '/': return safe_divide(left, right);
    case '*': return wrap_multiply(left, right);
    case '+': return wrap_add(left, right);
    default: return wrap_subtract(left, right);
  }
}

}  // namespace

std::int32_t expression_value(const run_state& run, std::string_view operand) {
  const std::size_t at = expression_operator(operand);
  return at == std::string_view::npos ? attribute_value(run, operand) : operation_value(run, operand, at);
}

std::int32_t operand_value(const run_state& run, std::string_view operand) {
  // Up to nine plain digits (most right-hand operands): no operator, no
  // attribute word (none starts with a digit), and a number that converts.
  if (std::int32_t digits = 0; short_digits_value(operand, digits)) return digits;
  // has_operator is true exactly when expression_operator finds an operator:
  // one search tells both.
  const std::size_t at = expression_operator(operand);
  return at == std::string_view::npos ? attribute_value(run, operand) : operation_value(run, operand, at);
}

std::int32_t attribute_value(const run_state& run, std::string_view term) {
  bool negate = !term.empty() && term[0] == '-';
  std::string_view rest = negate ? term.substr(1) : term;
  // The number is read only when the term names no attribute.
  const std::optional<std::int32_t> named = condition_operand_value(run, rest);
  const std::int32_t value = named ? *named : strict_number(rest);
  return negate ? wrap_subtract(0, value) : value;
}

namespace {

void add_read(std::vector<field_id>& reads, field_id field) {
  if (field == field_id::none) return;
  for (field_id read : reads) {
    if (read == field) return;
  }
  reads.push_back(field);
}

// The fields a term reads.
void term_reads(std::string_view term, std::vector<field_id>& reads) {
  if (!term.empty() && term[0] == '-') term.remove_prefix(1);
  const attribute_word* word = find_attribute_word(term);
  if (word == nullptr) return;
  switch (word->condition) {
    case condition_reading::none:
    case condition_reading::constant_one:
    case condition_reading::constant_two: return;
    case condition_reading::gold_and_bank:
      add_read(reads, field_id::gold);
      add_read(reads, field_id::bank);
      return;
    case condition_reading::class_counter:
      add_read(reads, field_id::skill_class);
      add_read(reads, word->field);
      return;
    case condition_reading::value:
    case condition_reading::five_as_one:
    case condition_reading::set_as_one: add_read(reads, word->field); return;
  }
}

void operand_reads(std::string_view operand, std::vector<field_id>& reads) {
  const std::size_t at = expression_operator(operand);
  if (at == std::string_view::npos) {
    term_reads(operand, reads);
    return;
  }
  term_reads(operand.substr(0, at), reads);
  term_reads(operand.substr(at + 1), reads);
}

}  // namespace

std::vector<field_id> condition_reads(std::string_view word) {
  std::vector<field_id> reads;
  const comparison_split split = split_comparison(word);
  if (split.kind != comparison::none) {
    operand_reads(word.substr(split.at + split.width), reads);
    operand_reads(word.substr(0, split.at), reads);
    return reads;
  }
  for (const flag_word& flag : flag_words()) {
    if (flag.word != word) continue;
    if (flag.test == flag_test::healed) {
      add_read(reads, field_id::hit_points);
      add_read(reads, field_id::hit_max);
    } else if (flag.test == flag_test::married) {
      add_read(reads, field_id::married_to);
    } else {
      add_read(reads, flag.field);
    }
  }
  return reads;
}
