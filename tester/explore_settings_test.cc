// The settings derived for condition outcomes: solved from the comparison,
// in the words and ranges of --set.
#include "tester/explore_settings.h"

#include <gtest/gtest.h>

#include "interpreter/conditions.h"
#include "interpreter/line_rules.h"

namespace {

condition_tally condition_of(const std::string& text, bool sense = true) {
  condition_tally condition;
  condition.text = text;
  condition.sense = sense;
  condition.reads = condition_reads(condition_word(text));
  return condition;
}

// The values a read field must have at the condition: the boundary solved by
// the inverse of the operation comes first, and each holds (or fails) as wanted.
TEST(explore_settings, values_at_the_condition_for_each_kind) {
  const struct {
    const char* text;
    bool sense;
    std::array<std::int32_t, most_condition_reads> values;  // of the reads, in their order
    std::size_t read;
    bool wanted;
    std::int64_t first;  // the best value
  } rows[] = {
      {"GOLD<100 X", true, {36000}, 0, true, 99},
      {"GOLD<100 X", true, {5}, 0, false, 100},
      {"GOLD>100 X", true, {5}, 0, true, 101},
      {"GOLD=1050 X", true, {5}, 0, true, 1050},
      {"GOLD<>7 X", true, {7}, 0, true, 6},
      {"USER1>0 X", true, {0}, 0, true, 1},
      {"USER1>0 X", false, {0}, 0, false, 1},  // @IFNOT@: its rest drops when the word holds
      {"GOLD\\2>10 X", true, {4}, 0, true, 22},
      {"GOLD/3<10 X", true, {400}, 0, true, 27},
      {"GOLD*3>30 X", true, {1}, 0, true, 11},
      {"GOLD+50>100 X", true, {1}, 0, true, 51},
      {"GOLD-50>100 X", true, {1}, 0, true, 151},
      {"100-GOLD>90 X", true, {50}, 0, true, 9},
      {"-GOLD<0 X", true, {-5}, 0, true, 1},
      {"GOLD<BANK+100 X", true, {2000, 5000}, 1, true, 2099},  // reads: BANK, GOLD
      {"GOLD<BANK+100 X", true, {2000, 5000}, 0, true, 4901},  // ... or the bank solved
      {"ALLGOLD>1000 X", true, {10, 20}, 0, true, 981},
      {"HEALED X", true, {50, 100}, 0, true, 100},
      {"FEMALE X", true, {0}, 0, true, 5},
      {"MARRIED X", true, {-1}, 0, true, 0},
      {"SEENMASTER=1 X", true, {0}, 0, true, 5},
      {"MAGIC X", true, {1}, 0, true, 2},
  };
  for (const auto& row : rows) {
    const condition_tally condition = condition_of(row.text, row.sense);
    const std::vector<std::int64_t> targets = target_values(condition, row.values, row.read, row.wanted);
    ASSERT_FALSE(targets.empty()) << row.text;
    EXPECT_EQ(targets.front(), row.first) << row.text;
    for (std::int64_t t : targets) {
      std::array<std::int32_t, most_condition_reads> values = row.values;
      values[row.read] = static_cast<std::int32_t>(t);
      EXPECT_EQ(outcome_with(condition, values), row.wanted) << row.text << " at " << t;
    }
  }
}

// No value of a field in its range can make some conditions hold; a
// condition that reads no field is always the same, and says why.
TEST(explore_settings, conditions_no_setting_changes) {
  EXPECT_TRUE(target_values(condition_of("SKILL>100 X"), {1, 50}, 1, true).empty());
  EXPECT_TRUE(target_values(condition_of("GOLD>2147483647 X"), {5}, 0, true).empty());
  const struct {
    const char* text;
    bool sense;
    const char* reason;
  } rows[] = {
      {"CLEANMODE X", true, "always false (CLEANMODE: the test player has no clean mode)"},
      {"CLEANMODE X", false, "always true (CLEANMODE: the test player has no clean mode)"},
      {"FEMALE", true, "always false (the condition word is empty: no blank follows it)"},
      {"FOO X", true, "always false (FOO is neither a flag word nor a comparison)"},
      {"FOO=0 X", true, "always true (it compares no field of the player)"},
      {"GOLD>=5 X", true, "always false (it compares no field of the player)"},
  };
  for (const auto& row : rows) {
    const condition_tally condition = condition_of(row.text, row.sense);
    EXPECT_TRUE(always_the_same(condition)) << row.text;
    EXPECT_EQ(constant_reason(condition), row.reason) << row.text;
  }
  EXPECT_FALSE(always_the_same(condition_of("GOLD<5 X")));
}

// Settings in the words of --set, within each field's range; a setting of a
// field replaces the one it had; a flag takes the values of its words only.
TEST(explore_settings, settings_in_the_words_of_set) {
  const struct {
    field_id field;
    std::int64_t value;
    const char* setting;  // "" for none
  } rows[] = {
      {field_id::gold, 99, "GOLD=99"},
      {field_id::gold, 2147483648LL, ""},
      {field_id::charm, 32767, "CHARM=32767"},
      {field_id::charm, 32768, ""},
      {field_id::cave_searches, -1, ""},
      {field_id::cave_searches, 255, "SEARCH=255"},
      {field_id::user3, 7, "USER3=7"},
      {field_id::variable2, -4, "VARIABLE2=-4"},
      {field_id::sex, 5, "FEMALE=true"},
      {field_id::sex, 0, "MALE=true"},
      {field_id::sex, 3, ""},
      {field_id::skill_class, 3, "THIEF=true"},
      {field_id::married_to, -1, "MARRIED=false"},
      {field_id::fairy, 1, "FAIRY=true"},
      {field_id::seen_master, 0, "SEENMASTER=false"},
  };
  for (const auto& row : rows) {
    const auto setting = setting_for(row.field, row.value);
    EXPECT_EQ(setting ? setting->first + "=" + setting->second : "", row.setting) << row.setting;
  }
  EXPECT_EQ(with_setting("", "GOLD", "5"), "GOLD=5");
  EXPECT_EQ(with_setting("GOLD=5,FEMALE=true", "GOLD", "7"), "FEMALE=true,GOLD=7");
  EXPECT_EQ(with_setting("FEMALE=true,GOLD=5", "MALE", "true"), "GOLD=5,MALE=true");  // both set the sex
  EXPECT_EQ(with_setting("DEFENCE=3", "DEFENSE", "4"), "DEFENSE=4");
  EXPECT_TRUE(plausible_settings("GOLD=0,LEVEL=12,FEMALE=true,VARIABLE1=-5"));
  for (const char* list : {"GOLD=-1", "LEVEL=0", "LEVEL=13", "CHARM=32767", "GEMS=-32768", "HITPOINTS=-2"}) {
    EXPECT_FALSE(plausible_settings(list)) << list;
  }
}

// The margin of a comparison is its left side minus its right; the wanted
// margin is the boundary on the side of the outcome.
TEST(explore_settings, margins) {
  EXPECT_EQ(condition_margin(condition_of("GOLD<100 X"), {150}), 50);
  EXPECT_EQ(condition_margin(condition_of("GOLD\\2>BANK X"), {9, 30}), 30 / 2 - 9);  // reads: BANK, GOLD
  EXPECT_EQ(condition_margin(condition_of("HEALED X"), {40, 100}), -60);
  EXPECT_FALSE(condition_margin(condition_of("FEMALE X"), {5}).has_value());
  EXPECT_EQ(wanted_margin(condition_of("GOLD<100 X"), true), -1);
  EXPECT_EQ(wanted_margin(condition_of("GOLD<100 X"), false), 0);
  EXPECT_EQ(wanted_margin(condition_of("GOLD<100 X", false), true), 0);  // @IFNOT@
  EXPECT_EQ(wanted_margin(condition_of("GOLD=5 X"), false), 1);
  EXPECT_EQ(wanted_margin(condition_of("HEALED X"), false), -1);
}

// A field that a change sets from another follows that one; a field changed
// in the rest of a condition follows the fields the condition reads, at its
// boundaries.
TEST(explore_settings, the_fields_a_field_follows) {
  const std::map<field_id, std::vector<field_driver>> drivers = driver_fields({
      "@GEMS@ =LEVEL%50",
      "@IF@ LEVEL<>5 @GOLD@ +1",
      "@GOLD@ +5",
      "@BANK@ +GOLD%50",
      "@;@ @CHARM@ =LEVEL",
      "@gems@ +kids*2",
  });
  ASSERT_EQ(drivers.count(field_id::gems), 1u);
  const std::vector<field_driver>& gems = drivers.at(field_id::gems);
  ASSERT_EQ(gems.size(), 2u);
  EXPECT_EQ(gems[0].field, field_id::level);
  EXPECT_TRUE(gems[0].follow);
  EXPECT_EQ(gems[1].field, field_id::kids);
  const std::vector<field_driver>& gold = drivers.at(field_id::gold);
  ASSERT_EQ(gold.size(), 1u);
  EXPECT_EQ(gold[0].field, field_id::level);
  EXPECT_FALSE(gold[0].follow);
  EXPECT_EQ(gold[0].values, (std::vector<std::int64_t>{0, 5, 4}));
  EXPECT_EQ(drivers.at(field_id::bank)[0].field, field_id::gold);
  EXPECT_EQ(drivers.count(field_id::charm), 0u);  // a comment changes nothing
}

}  // namespace
