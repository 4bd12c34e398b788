// The player settings an exploration derives: for a condition place whose
// other outcome no run took, the settings of the test player (in the words
// and ranges of --set) that should give it that outcome, tried one run at a
// time and checked by the run:
// - a flag word (FEMALE, HORSE, FAIRY, ...): the flag's other value;
// - a comparison (GOLD<100, GOLD<BANK+100, GOLD\2>10): for each field it
//   reads in turn, the value the field must have when the condition is
//   evaluated, solved from the boundary (C - 1, C, C + 1 of the other side)
//   by the inverse of the operation, kept when the condition itself, computed
//   with the values the run read, takes the outcome; the setting is the
//   field's start value corrected by what the script changed before the
//   condition (its value there minus its start value), and when the run shows
//   another value there, corrected again from the two values seen (the
//   script may double it); where no solution holds, a small search over the
//   field's range;
// - a condition that reads no field of the player always takes its outcome.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interpreter/run_state.h"
#include "tester/explore_tally.h"

// The outcome of the condition when the fields it reads hold the values
// (values[k] for reads[k]).
bool outcome_with(const condition_tally& condition, const std::array<std::int32_t, most_condition_reads>& values);

// True when the condition reads no field of the player: its outcome is always the same.
bool always_the_same(const condition_tally& condition);

// Why a condition that reads no field never takes the other outcome: "always false (...)".
std::string constant_reason(const condition_tally& condition);

// The values the read field k must have when the condition is evaluated so
// that it takes the wanted outcome, the others held at `values`: the
// solutions of the boundaries first, then values of a search over the
// field's range; each within the field's range and checked against the
// condition.
std::vector<std::int64_t> target_values(const condition_tally& condition,
                                        const std::array<std::int32_t, most_condition_reads>& values, std::size_t k,
                                        bool wanted);

// A settings list with the setting of one field put in (replacing any
// earlier setting of the same field): "GOLD=99,FEMALE=true".
std::string with_setting(const std::string& list, const std::string& name, const std::string& value);

// The name and value under which --set gives the field the value; nothing
// when --set cannot (a flag field takes only the values of its flag words).
std::optional<std::pair<std::string, std::string>> setting_for(field_id field, std::int64_t value);

// One way to try: a value of a read field at the condition, reached by
// correcting its start value (a numeric field), or a start value as it
// stands (a flag field, or the last tries of a search).
struct outcome_try {
  std::size_t read = 0;          // index into the condition's reads
  std::int64_t target = 0;       // the value wanted at the condition, or the start value to set
  bool corrected = true;         // target is at the condition: the start value is derived
  std::vector<std::pair<std::int64_t, std::int64_t>> seen;  // start value, value at the condition
};

// The search for the other outcome of one condition place.
struct outcome_search {
  bool wanted = false;           // the outcome looked for: the rest runs
  place_example from;            // a run of the outcome taken: its reads there
  std::vector<outcome_try> tries;  // best first; the first is being tried
  std::vector<std::string> tried;  // the settings tried, in their words ("GOLD=99")
  std::string note;              // what the tries showed ("the script sets GOLD before the condition")
  std::string pending;           // the settings list of the run being played; empty: none
  std::size_t read = 0;          // ... the read it sets, and the start value it sets
  std::int64_t start = 0;
  bool started = false;          // tries were made up
  bool done = false;             // nothing is left to try
};

// Makes up the tries for the search: from the condition and the run of the outcome taken.
void plan_search(outcome_search& search, const condition_tally& condition);

// Takes in what the run of the pending try showed.
void take_try(outcome_search& search, const probe_seen& seen);

// The settings list of the next run to try (the run's own settings with one
// more), given the start of the run it comes from; nothing when every try
// is spent. `start` holds the player the settings of `search.from` make.
std::optional<std::string> next_try(outcome_search& search, const condition_tally& condition, const run_state& start,
                                    std::size_t most_tries);
