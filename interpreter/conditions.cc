// Conditions of "@IF@" and "@IFNOT@".
#include "interpreter/conditions.h"

#include <optional>

#include "console/strings.h"
#include "interpreter/attributes.h"
#include "interpreter/line_rules.h"
#include "interpreter/stat_change.h"

comparison_split split_comparison(std::string_view word) {
  comparison_split split;
  const bool has_less = word.find('<') != std::string_view::npos;
  const bool has_greater = word.find('>') != std::string_view::npos;
  const bool has_equal = word.find('=') != std::string_view::npos;
  if (has_less && !has_greater) split = {comparison::less, word.find('<'), 1};
  if (has_greater && !has_less) split = {comparison::greater, word.find('>'), 1};
  if (word.find("<>") != std::string_view::npos) split = {comparison::not_equal, word.find("<>"), 2};
  if (has_equal) split = {comparison::equal, word.find('='), 1};
  // A word with "<" and ">" apart and no "=" names no comparison.
  return split;
}

bool evaluate_condition(const run_state& run, std::string_view condition_text, bool sense) {
  bool result = false;
  const std::string_view word = condition_word(condition_text);
  if (std::optional<bool> flag = flag_word_value(run, word)) result = *flag;

  const comparison_split split = split_comparison(word);
  if (split.kind != comparison::none) {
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

std::int32_t operand_value(const run_state& run, std::string_view operand) {
  return has_operator(operand) ? expression_value(run, operand) : attribute_value(run, operand);
}

bool has_operator(std::string_view operand) { return operand.find_first_of("\\/*+-") != std::string_view::npos; }

std::size_t expression_operator(std::string_view operand) {
  for (char candidate : {'\\', '/', '*', '+', '-'}) {
    const std::size_t at = operand.find(candidate);
    if (at != std::string_view::npos) return at;
  }
  return std::string_view::npos;
}

std::int32_t expression_value(const run_state& run, std::string_view operand) {
  const std::size_t at = expression_operator(operand);
  if (at == std::string_view::npos) return attribute_value(run, operand);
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

std::int32_t attribute_value(const run_state& run, std::string_view term) {
  bool negate = !term.empty() && term[0] == '-';
  std::string_view rest = negate ? term.substr(1) : term;
  std::int32_t value = condition_operand_value(run, rest).value_or(strict_number(rest));
  return negate ? wrap_subtract(0, value) : value;
}
