// The player settings an exploration derives for the outcomes of conditions.
#include "tester/explore_settings.h"

#include <algorithm>
#include <cmath>

#include "interpreter/attributes.h"
#include "interpreter/conditions.h"
#include "interpreter/line_rules.h"
#include "tester/player_settings.h"

namespace {

// At most this many values at the condition are kept for one read field.
constexpr std::size_t kept_targets = 2;

// A run that holds the values the condition read, and every field it may store.
struct condition_model {
  run_state run;

  condition_model() {
    run.program_number = 1;
    run.player.skill_class = 1;
    run.status.spouse_name = " ";
  }
  void set(field_id field, std::int32_t value) {
    store_field(run, field, value);
    if (field == field_id::married_to) run.status.spouse_name = value == -1 ? " " : "`#Some player";
  }
  void set_all(const condition_tally& condition, const std::array<std::int32_t, most_condition_reads>& values) {
    for (std::size_t k = 0; k < condition.reads.size(); ++k) set(condition.reads[k], values[k]);
  }
  bool outcome(const condition_tally& condition) const { return evaluate_condition(run, condition.text, condition.sense); }
};

const run_state& range_model() {
  static const condition_model model;
  return model.run;
}

bool fits(field_id field, std::int64_t value) {
  const field_range range = range_of(range_model(), field);
  return value >= range.lowest && value <= range.highest;
}

// The values a flag field takes through the flag words of --set.
std::vector<std::int64_t> flag_values(field_id field) {
  std::vector<std::int64_t> values;
  for (const flag_setting& flag : flag_settings()) {
    if (flag.field != field) continue;
    for (std::int64_t v : {std::int64_t{flag.when_true}, std::int64_t{flag.when_false}}) {
      if (v == flag.when_false && !flag.false_allowed) continue;
      if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
    }
  }
  return values;
}

bool is_flag_field(field_id field) { return !flag_values(field).empty(); }

// The field a --set name sets.
field_id field_of_name(std::string_view name) {
  for (const flag_setting& flag : flag_settings()) {
    if (flag.word == name) return flag.field;
  }
  const attribute_word* word = find_attribute_word(name);
  return word == nullptr ? field_id::none : word->field;
}

// Where the read field appears in an operand: the values that the operand
// must have turned into values of the field, for each value of the operand.
void solve_operand(const condition_model& model, std::string_view operand, field_id field,
                   const std::vector<std::int64_t>& wanted, std::vector<std::int64_t>& out) {
  const std::size_t at = expression_operator(operand);
  // A term's value in terms of the field: the field, its negation, or for
  // ALLGOLD the field plus the other of gold and bank.
  const auto term_to_field = [&](std::string_view term, std::int64_t value, std::vector<std::int64_t>& values) {
    const bool negated = !term.empty() && term[0] == '-';
    if (negated) {
      term.remove_prefix(1);
      value = -value;
    }
    const attribute_word* word = find_attribute_word(term);
    if (word == nullptr) return false;
    if (word->condition == condition_reading::gold_and_bank && (field == field_id::gold || field == field_id::bank)) {
      const field_id other = field == field_id::gold ? field_id::bank : field_id::gold;
      values.push_back(value - field_value(model.run, other).value_or(0));
      return true;
    }
    if (word->field != field) return false;
    values.push_back(value);
    return true;
  };
  for (std::int64_t target : wanted) {
    if (at == std::string_view::npos) {
      term_to_field(operand, target, out);
      continue;
    }
    const std::string_view left = operand.substr(0, at);
    const std::string_view right = operand.substr(at + 1);
    const char op = operand[at];
    const std::int64_t l = attribute_value(model.run, left);
    const std::int64_t r = attribute_value(model.run, right);
    // The left term when the field is there, else the right one.
    std::vector<std::int64_t> terms;
    switch (op) {
      case '+': terms = {target - r}; break;
      case '-': terms = {target + r}; break;
      case '*':
        if (r != 0) terms = {target / r, target / r + 1, target / r - 1};
        break;
      default:  // "\" and "/": truncating division
        terms = {target * r, target * r + (r > 0 ? r - 1 : -r - 1), target * r - (r > 0 ? r - 1 : -r - 1)};
        break;
    }
    std::vector<std::int64_t> values;
    for (std::int64_t t : terms) term_to_field(left, t, values);
    if (values.empty()) {
      switch (op) {
        case '+': terms = {target - l}; break;
        case '-': terms = {l - target}; break;
        case '*':
          if (l != 0) terms = {target / l, target / l + 1, target / l - 1};
          break;
        default:
          if (target != 0) terms = {l / target, l / target + 1, l / target - 1};
          break;
      }
      for (std::int64_t t : terms) term_to_field(right, t, values);
    }
    out.insert(out.end(), values.begin(), values.end());
  }
}

std::string_view word_of(const condition_tally& condition) { return condition_word(condition.text); }

}  // namespace

bool outcome_with(const condition_tally& condition, const std::array<std::int32_t, most_condition_reads>& values) {
  condition_model model;
  model.set_all(condition, values);
  return model.outcome(condition);
}

bool always_the_same(const condition_tally& condition) { return condition.reads.empty(); }

std::string constant_reason(const condition_tally& condition) {
  const bool holds = outcome_with(condition, {});
  const std::string_view word = word_of(condition);
  std::string why;
  if (word.empty()) {
    why = "the condition word is empty: no blank follows it";
  } else if (word == "CLEANMODE") {
    why = "CLEANMODE: the test player has no clean mode";
  } else if (split_comparison(word).kind == comparison::none) {
    why = std::string(word) + " is neither a flag word nor a comparison";
  } else {
    why = "it compares no field of the player";
  }
  return std::string(holds ? "always true" : "always false") + " (" + why + ")";
}

std::vector<std::int64_t> target_values(const condition_tally& condition,
                                        const std::array<std::int32_t, most_condition_reads>& values, std::size_t k,
                                        bool wanted) {
  const field_id field = condition.reads[k];
  condition_model model;
  model.set_all(condition, values);
  std::vector<std::int64_t> solved;  // from the boundaries, best first
  std::vector<std::int64_t> searched;
  if (is_flag_field(field)) {
    solved = flag_values(field);
  } else {
    const std::string_view word = word_of(condition);
    const comparison_split split = split_comparison(word);
    if (split.kind != comparison::none) {
      const std::string_view left = word.substr(0, split.at);
      const std::string_view right = word.substr(split.at + split.width);
      // The boundaries of each side from the other's value, the field solved in it.
      for (const auto& [side, other] : {std::pair{left, right}, std::pair{right, left}}) {
        const std::int64_t b = operand_value(model.run, other);
        solve_operand(model, side, field, {b - 1, b, b + 1}, solved);
      }
    }
    // The values of the other fields it reads (a field compared with another, "HEALED").
    for (std::size_t j = 0; j < condition.reads.size(); ++j) {
      if (j == k) continue;
      for (std::int64_t d : {-1, 0, 1}) searched.push_back(std::int64_t{values[j]} + d);
    }
    const field_range range = range_of(range_model(), field);
    for (std::int64_t v : {range.lowest, range.highest, std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}}) {
      searched.push_back(v);
    }
    for (int bit = 0; bit < 31; ++bit) {
      const std::int64_t step = std::int64_t{1} << bit;
      searched.push_back(values[k] + step);
      searched.push_back(values[k] - step);
    }
    std::stable_sort(searched.begin(), searched.end(), [&](std::int64_t a, std::int64_t b) {
      return std::llabs(a - values[k]) < std::llabs(b - values[k]);
    });
  }
  std::vector<std::int64_t> targets;
  for (const std::vector<std::int64_t>* list : {&solved, &searched}) {
    for (std::int64_t t : *list) {
      if (!fits(field, t) || std::find(targets.begin(), targets.end(), t) != targets.end()) continue;
      model.set(field, static_cast<std::int32_t>(t));
      if (model.outcome(condition) == wanted) targets.push_back(t);
    }
  }
  return targets;
}

std::string with_setting(const std::string& list, const std::string& name, const std::string& value) {
  const field_id field = field_of_name(name);
  std::string out;
  for (const std::string& item : split_replay_list(list)) {
    const std::size_t equals = item.find('=');
    if (equals != std::string::npos && field_of_name(item.substr(0, equals)) == field) continue;
    out += (out.empty() ? "" : ",") + item;
  }
  return out + (out.empty() ? "" : ",") + name + "=" + value;
}

std::optional<std::pair<std::string, std::string>> setting_for(field_id field, std::int64_t value) {
  if (is_flag_field(field)) {
    for (const flag_setting& flag : flag_settings()) {
      if (flag.field == field && flag.when_true == value) return std::pair{std::string(flag.word), std::string("true")};
    }
    for (const flag_setting& flag : flag_settings()) {
      if (flag.field == field && flag.false_allowed && flag.when_false == value) {
        return std::pair{std::string(flag.word), std::string("false")};
      }
    }
    return std::nullopt;
  }
  const std::string name = numeric_setting_name(field);
  if (name.empty() || !fits(field, value)) return std::nullopt;
  return std::pair{name, std::to_string(value)};
}

void plan_search(outcome_search& search, const condition_tally& condition) {
  search.started = true;
  for (std::size_t k = 0; k < condition.reads.size(); ++k) {
    const field_id field = condition.reads[k];
    const std::vector<std::int64_t> targets = target_values(condition, search.from.values, k, search.wanted);
    if (is_flag_field(field)) {
      for (std::int64_t t : targets) search.tries.push_back({k, t, false, {}});
      continue;
    }
    for (std::size_t n = 0; n < std::min(targets.size(), kept_targets); ++n) {
      search.tries.push_back({k, targets[n], true, {}});
    }
  }
  // Last, the ends of each numeric field's range as they stand: a script may
  // change a field in ways that no correction follows.
  for (std::size_t k = 0; k < condition.reads.size(); ++k) {
    const field_id field = condition.reads[k];
    if (is_flag_field(field)) continue;
    const field_range range = range_of(range_model(), field);
    for (std::int64_t v : {range.lowest, range.highest}) search.tries.push_back({k, v, false, {}});
  }
  if (search.tries.empty()) search.done = true;
}

void take_try(outcome_search& search, const probe_seen& seen) {
  search.pending.clear();
  if (search.tries.empty()) return;
  outcome_try& current = search.tries.front();
  if (!current.corrected || !seen.reached) {
    search.tries.erase(search.tries.begin());
    return;
  }
  current.seen.emplace_back(search.start, seen.values[current.read]);
}

std::optional<std::string> next_try(outcome_search& search, const condition_tally& condition, const run_state& start,
                                    std::size_t most_tries) {
  while (!search.tries.empty() && search.tried.size() < most_tries) {
    outcome_try& current = search.tries.front();
    const field_id field = condition.reads[current.read];
    std::int64_t value = current.target;
    if (current.corrected) {
      if (current.seen.empty()) {
        current.seen.emplace_back(field_value(start, field).value_or(0), search.from.values[current.read]);
      }
      const auto [s2, v2] = current.seen.back();
      if (current.seen.size() == 1) {
        value = s2 + (current.target - v2);
      } else {
        const auto [s1, v1] = current.seen[current.seen.size() - 2];
        if (v2 == v1 || current.seen.size() > 3) {
          if (v2 == v1) search.note = "the script sets " + numeric_setting_name(field) + " before the condition";
          search.tries.erase(search.tries.begin());
          continue;
        }
        const long double slope = static_cast<long double>(s2 - s1) / static_cast<long double>(v2 - v1);
        value = s2 + static_cast<std::int64_t>(std::llround(slope * static_cast<long double>(current.target - v2)));
      }
    }
    const auto setting = setting_for(field, value);
    const std::string text = setting ? setting->first + "=" + setting->second : "";
    if (!setting || std::find(search.tried.begin(), search.tried.end(), text) != search.tried.end()) {
      search.tries.erase(search.tries.begin());
      continue;
    }
    search.tried.push_back(text);
    search.read = current.read;
    search.start = value;
    search.pending = with_setting(search.from.run.settings, setting->first, setting->second);
    return search.pending;
  }
  search.done = true;
  return std::nullopt;
}
