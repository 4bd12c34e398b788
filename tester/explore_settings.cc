// The player settings an exploration derives for the outcomes of conditions.
#include "tester/explore_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "interpreter/attributes.h"
#include "interpreter/conditions.h"
#include "interpreter/field_names.h"
#include "interpreter/line_rules.h"
#include "console/strings.h"
#include "interpreter/script_graph.h"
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

// A flag word of --set and how it sets its field.
struct settable_flag {
  std::string_view word;
  flag_setting flag;
};

// The flag words of --set, from the one table of condition names.
const std::vector<settable_flag>& settable_flags() {
  static const std::vector<settable_flag> flags = [] {
    std::vector<settable_flag> all;
    for (const condition_name& name : condition_names()) {
      if (name.flag.field != field_id::none) all.push_back({name.name, name.flag});
    }
    return all;
  }();
  return flags;
}

// The values a flag field takes through the flag words of --set.
std::vector<std::int64_t> flag_values(field_id field) {
  std::vector<std::int64_t> values;
  for (const auto& [word, flag] : settable_flags()) {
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
  const condition_name* entry = find_condition_name(name);
  if (entry == nullptr) return field_id::none;
  return entry->flag.field != field_id::none ? entry->flag.field : entry->number_field;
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

// At most this many runs follow the margin of one try.
constexpr std::size_t most_follows = 8;

// The next start value of a try that follows the margin: the secant through
// its last two, or, where the margin stood still (the field is held at a
// bound on the way, as a loss that would go below 1 gives 0), the middle of
// the nearest two start values whose margins lie on both sides of the wanted
// one; nothing when neither is to be had.
std::optional<std::int64_t> follow_margin(const outcome_try& attempt, std::int64_t wanted) {
  if (attempt.runs >= most_follows || attempt.seen.size() < 2) return std::nullopt;
  const auto [s1, d1] = attempt.seen[attempt.seen.size() - 2];
  const auto [s2, d2] = attempt.seen.back();
  if (d2 != d1) {
    const long double slope = static_cast<long double>(s2 - s1) / static_cast<long double>(d2 - d1);
    const long double step = slope * static_cast<long double>(wanted - d2);
    return s2 + static_cast<std::int64_t>(std::clamp<long double>(std::round(step), -1e12L, 1e12L));
  }
  std::optional<std::pair<std::int64_t, std::int64_t>> best;  // the two start values, nearest first
  for (const auto& [sa, da] : attempt.seen) {
    for (const auto& [sb, db] : attempt.seen) {
      if (!(da < wanted && db > wanted)) continue;
      if (!best || std::llabs(sa - sb) < std::llabs(best->first - best->second)) best = std::pair{sa, sb};
    }
  }
  if (!best || std::llabs(best->first - best->second) < 2) return std::nullopt;
  return best->first + (best->second - best->first) / 2;
}

}  // namespace

bool never_negative(field_id field) {
  return std::find(std::begin(never_negative_fields), std::end(never_negative_fields), field) !=
         std::end(never_negative_fields);
}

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

std::string without_player_kind(const std::string& list) {
  std::string out;
  for (const std::string& item : split_replay_list(list)) {
    const std::size_t equals = item.find('=');
    const field_id field = field_of_name(item.substr(0, equals == std::string::npos ? item.size() : equals));
    if (field == field_id::sex || field == field_id::skill_class) continue;
    out += (out.empty() ? "" : ",") + item;
  }
  return out;
}

bool plausible_settings(const std::string& list) {
  for (const std::string& item : split_replay_list(list)) {
    const std::size_t equals = item.find('=');
    if (equals == std::string::npos) continue;
    const field_id field = field_of_name(item.substr(0, equals));
    if (is_flag_field(field)) continue;
    char* end = nullptr;
    const long long value = std::strtoll(item.c_str() + equals + 1, &end, 10);
    const field_range range = range_of(range_model(), field);
    if (value == range.lowest || value == range.highest) return false;
    if (field == field_id::level && (value < 1 || value > 12)) return false;
    if (value < 0 && never_negative(field)) return false;
  }
  return true;
}

std::optional<std::pair<std::string, std::string>> setting_for(field_id field, std::int64_t value) {
  if (is_flag_field(field)) {
    for (const auto& [word, flag] : settable_flags()) {
      if (flag.field == field && flag.when_true == value) return std::pair{std::string(word), std::string("true")};
    }
    for (const auto& [word, flag] : settable_flags()) {
      if (flag.field == field && flag.false_allowed && flag.when_false == value) {
        return std::pair{std::string(word), std::string("false")};
      }
    }
    return std::nullopt;
  }
  const std::string name = numeric_setting_name(field);
  if (name.empty() || !fits(field, value)) return std::nullopt;
  return std::pair{name, std::to_string(value)};
}

std::optional<std::int64_t> condition_margin(const condition_tally& condition,
                                             const std::array<std::int32_t, most_condition_reads>& values) {
  condition_model model;
  model.set_all(condition, values);
  const std::string_view word = word_of(condition);
  const comparison_split split = split_comparison(word);
  if (split.kind != comparison::none) {
    return std::int64_t{operand_value(model.run, word.substr(0, split.at))} -
           operand_value(model.run, word.substr(split.at + split.width));
  }
  if (word == "HEALED") return std::int64_t{model.run.player.hit_points} - model.run.player.hit_max;
  return std::nullopt;
}

std::int64_t wanted_margin(const condition_tally& condition, bool wanted) {
  // The word's own value that gives the outcome.
  const bool holds = condition.sense ? wanted : !wanted;
  const std::string_view word = word_of(condition);
  switch (split_comparison(word).kind) {
    case comparison::less: return holds ? -1 : 0;
    case comparison::greater: return holds ? 1 : 0;
    case comparison::equal: return holds ? 0 : 1;
    case comparison::not_equal: return holds ? 1 : 0;
    case comparison::none: break;
  }
  return holds ? 0 : -1;  // "HEALED": the hit points at least the maximum
}

std::map<field_id, std::vector<field_driver>> driver_fields(const std::vector<std::string>& lines) {
  std::map<field_id, std::vector<field_driver>> drivers;
  const auto add = [&](field_id followed, field_driver driver) {
    if (driver.field == followed || driver.field == field_id::random_u1 || driver.field == field_id::none) return;
    std::vector<field_driver>& list = drivers[followed];
    for (const field_driver& known : list) {
      if (known.field == driver.field && known.values == driver.values) return;
    }
    list.push_back(std::move(driver));
  };
  for (const std::string& line : lines) {
    std::string text = upper_case(line);
    std::vector<condition_tally> conditions;  // those the commands of the line's rest run under
    for (;;) {
      const std::vector<keyword_match> matches = matching_keywords(text);
      std::size_t rest = std::string::npos;
      for (const keyword_match& match : matches) {
        const std::string_view working = std::string_view(text).substr(match.offset);
        if (match.test->flow == flow_kind::condition && rest == std::string::npos) {
          condition_tally condition;
          condition.text = std::string(working.substr(std::min(working.size(), match.test->operand_position - 1)));
          condition.sense = match.test->id == keyword_id::if_;
          condition.reads = condition_reads(condition_word(condition.text));
          conditions.push_back(std::move(condition));
          rest = condition_rest_start(text, match.test->operand_position);
          continue;
        }
        const change_command* change = change_command_of(match.test->id);
        if (change == nullptr) continue;
        // The names of the operand as the change reads them: their first place in its text, past the keyword.
        for (const attribute_word& name : operand_name_words()) {
          const std::size_t at = working.find(name.word);
          if (at != std::string_view::npos && at >= 3) add(change->field, {name.field, {0}, true});
        }
        // The conditions the change runs under: their boundaries, false first.
        for (const condition_tally& condition : conditions) {
          for (std::size_t k = 0; k < condition.reads.size(); ++k) {
            // Also 0: a field that starts at nothing stays low when the script adds to it.
            field_driver driver{condition.reads[k], {0}, false};
            for (const bool wanted : {false, true}) {
              for (std::int64_t v : target_values(condition, {}, k, wanted)) {
                if (driver.values.size() < 3 && v != 0) driver.values.push_back(v);
                break;
              }
            }
            add(change->field, std::move(driver));
          }
        }
      }
      if (rest == std::string::npos || rest >= text.size()) break;
      text = text.substr(rest);
    }
  }
  return drivers;
}

void plan_search(outcome_search& search, const condition_tally& condition, const run_state& start,
                 const std::map<field_id, std::vector<field_driver>>& drivers) {
  search.started = true;
  search.base = search.from.run.settings;
  const std::optional<std::int64_t> margin = condition_margin(condition, search.from.values);
  const auto add = [&](field_id field, std::int64_t first, bool follow, std::int64_t aim = 0) {
    outcome_try attempt{field, first, follow && margin.has_value(), aim, 0, {}};
    if (attempt.follow) attempt.seen.emplace_back(field_value(start, field).value_or(0), *margin);
    search.tries.push_back(std::move(attempt));
  };
  for (std::size_t k = 0; k < condition.reads.size(); ++k) {
    const field_id field = condition.reads[k];
    const std::vector<std::int64_t> targets = target_values(condition, search.from.values, k, search.wanted);
    if (is_flag_field(field)) {
      for (std::int64_t t : targets) add(field, t, false);
      continue;
    }
    // The value wanted at the condition, from the start value corrected by what the script changed.
    const std::int64_t now = search.from.values[k];
    const std::int64_t begin = field_value(start, field).value_or(0);
    for (std::size_t n = 0; n < std::min(targets.size(), kept_targets); ++n) {
      add(field, begin + (targets[n] - now), true, targets[n]);
    }
  }
  // A start value that a real player can have goes before one that none has.
  std::stable_partition(search.tries.begin(), search.tries.end(), [](const outcome_try& attempt) {
    const auto setting = setting_for(attempt.field, attempt.first);
    return !setting || plausible_settings(setting->first + "=" + setting->second);
  });
  // The fields that the script changes the read fields from, or under.
  for (field_id read : condition.reads) {
    const auto found = drivers.find(read);
    if (found == drivers.end()) continue;
    for (const field_driver& driver : found->second) {
      for (std::int64_t v : driver.values) add(driver.field, v, driver.follow);
    }
  }
  // Last, the ends of each numeric field's range as they stand.
  for (field_id field : condition.reads) {
    if (is_flag_field(field)) continue;
    const field_range range = range_of(range_model(), field);
    for (std::int64_t v : {range.lowest, range.highest}) add(field, v, false);
  }
  if (search.tries.empty()) search.done = true;
}

void take_try(outcome_search& search, const condition_tally& condition, const probe_seen& seen) {
  if (search.tries.empty()) {
    search.pending.clear();
    return;
  }
  outcome_try& current = search.tries.front();
  const std::optional<std::int64_t> margin =
      seen.reached ? condition_margin(condition, seen.values) : std::optional<std::int64_t>{};
  if (margin) {
    const std::int64_t distance = std::llabs(wanted_margin(condition, search.wanted) - *margin);
    if (search.base_distance < 0) {
      const std::optional<std::int64_t> first = condition_margin(condition, search.from.values);
      if (first) search.base_distance = std::llabs(wanted_margin(condition, search.wanted) - *first);
    }
    if (search.base_distance >= 0 && distance <= search.base_distance) {
      search.base = search.pending;
      search.base_distance = distance;
    }
  }
  search.pending.clear();
  if (!current.follow || !margin) {
    search.tries.erase(search.tries.begin());
    return;
  }
  current.seen.emplace_back(search.start, *margin);
}

std::optional<std::string> next_try(outcome_search& search, const condition_tally& condition, std::size_t most_tries) {
  while (!search.tries.empty() && search.tried.size() < most_tries) {
    outcome_try& current = search.tries.front();
    std::int64_t value = current.first;
    if (current.runs > 0) {
      const std::optional<std::int64_t> next = follow_margin(current, wanted_margin(condition, search.wanted));
      if (!next) {
        search.note = "the value there does not follow " + numeric_setting_name(current.field);
        search.tries.erase(search.tries.begin());
        continue;
      }
      value = *next;
    }
    // A field that no real player has below 0 is not set below 0 on the way to a value of 0 or more there.
    if (current.follow && current.aim >= 0 && value < 0 && never_negative(current.field)) value = 0;
    const auto setting = setting_for(current.field, value);
    const std::string text = setting ? setting->first + "=" + setting->second : "";
    if (!setting || std::find(search.tried.begin(), search.tried.end(), text) != search.tried.end()) {
      search.tries.erase(search.tries.begin());
      continue;
    }
    ++current.runs;
    search.tried.push_back(text);
    search.start = value;
    search.pending = with_setting(search.base, setting->first, setting->second);
    return search.pending;
  }
  search.done = true;
  return std::nullopt;
}
