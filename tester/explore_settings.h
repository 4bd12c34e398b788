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
#include <map>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interpreter/run_state.h"
#include "tester/explore_tally.h"

// The fields that no real player has below 0.
inline constexpr field_id never_negative_fields[] = {field_id::gold, field_id::bank, field_id::gems,
                                                     field_id::experience, field_id::hit_points};

// True for a field of never_negative_fields.
bool never_negative(field_id field);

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

// True when every setting of the list is one a real player can have: no
// gold, bank, gems, experience or hit points below 0, a level from 1 to 12,
// and no value at an end of its field's range (a try of the range's ends).
// Only such runs report the values that no real player has.
bool plausible_settings(const std::string& list);

// The --set list without the settings of the player's sex or class.
std::string without_player_kind(const std::string& list);

// The name and value under which --set gives the field the value; nothing
// when --set cannot (a flag field takes only the values of its flag words).
std::optional<std::pair<std::string, std::string>> setting_for(field_id field, std::int64_t value);

// How far the condition is from its boundary when its reads hold the values:
// the left operand minus the right one (the hit points minus their maximum
// for "HEALED"); nothing for a flag word, which has no boundary.
std::optional<std::int64_t> condition_margin(const condition_tally& condition,
                                             const std::array<std::int32_t, most_condition_reads>& values);

// The margin at which the condition takes the wanted outcome, at its boundary.
std::int64_t wanted_margin(const condition_tally& condition, bool wanted);

// A field that another follows in a script, and the start values of it to
// try: those of a condition that decides whether a change of the other
// runs ("@IF@ LEVEL<>5 @GOLD@ +1": LEVEL=5, LEVEL=4, LEVEL=6), or 0 for a
// field that a change reads ("@GEMS@ =LEVEL%50"), whose tries then follow
// the margin.
struct field_driver {
  field_id field = field_id::none;
  std::vector<std::int64_t> values;
  bool follow = false;
};

// For each field, the fields that its change commands in the lines follow:
// a condition on a field that a script sets from another, or changes under a
// condition on another, is reached by setting the other.
std::map<field_id, std::vector<field_driver>> driver_fields(const std::vector<std::string>& lines);

// One way to try: the start value of a field, then (unless it is a flag)
// start values that follow the margin the runs showed at the condition, by
// the secant through the last two (the script may double the field, or set
// another from it on the way).
struct outcome_try {
  field_id field = field_id::none;
  std::int64_t first = 0;        // the first start value to set
  bool follow = true;            // then follow the margin
  std::int64_t aim = 0;          // the value of the field wanted at the condition (0 when none is known)
  std::size_t runs = 0;          // runs of it played
  std::vector<std::pair<std::int64_t, std::int64_t>> seen;  // start value, margin at the condition
};

// The search for the other outcome of one condition place.
struct outcome_search {
  bool wanted = false;           // the outcome looked for: the rest runs
  place_example from;            // a run of the outcome taken: its reads there
  std::vector<outcome_try> tries;  // best first; the first is being tried
  std::vector<std::string> tried;  // the settings tried, in their words ("GOLD=99")
  std::string note;              // what the tries showed ("GOLD there does not follow its setting")
  std::string base;              // the settings the tries add to: those of the run closest to the outcome yet
  std::int64_t base_distance = -1;  // ... how far its margin was from the wanted one; -1: not known
  std::string pending;           // the settings list of the run being played; empty: none
  std::int64_t start = 0;        // ... the start value it sets
  bool started = false;          // tries were made up
  bool done = false;             // nothing is left to try
};

// Makes up the tries for the search from the condition, the run of the
// outcome taken and the start of that run: for each field it reads, its
// value solved at the condition, corrected by what the script changed
// before; the fields that drive them; the ends of each field's range.
void plan_search(outcome_search& search, const condition_tally& condition, const run_state& start,
                 const std::map<field_id, std::vector<field_driver>>& drivers);

// Takes in what the run of the pending try showed; a run that came closer
// to the outcome than any before becomes the base of the later tries.
void take_try(outcome_search& search, const condition_tally& condition, const probe_seen& seen);

// The settings list of the next run to try (the run's own settings with one
// more); nothing when every try is spent or `most_tries` were made.
std::optional<std::string> next_try(outcome_search& search, const condition_tally& condition, std::size_t most_tries);
