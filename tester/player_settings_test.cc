// Tests of --set against the conditions that read the names it sets: the
// names are the conditions' own (one table), a flag word set true or false
// makes the condition's flag word hold or fail, a number set is the value the
// condition's operand reads.
#include "tester/player_settings.h"

#include <gtest/gtest.h>

#include "interpreter/attributes.h"
#include "interpreter/field_names.h"
#include "tester/start_up.h"

namespace {

run_state test_player() {
  run_state run;
  make_test_player(run);
  return run;
}

TEST(player_settings, the_names_are_those_conditions_know) {
  for (const std::string& name : settable_names()) {
    const condition_name* entry = find_condition_name(name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_TRUE(entry->operand || entry->flag_word) << name;
  }
  // Names of tokens and commands only are not among them, and say what conditions use.
  for (const char* other : {"DRUNKLEVEL", "CLASS", "NAME", "U1"}) {
    std::vector<player_setting> settings;
    const std::string error = read_player_settings(std::string(other) + "=1", settings);
    EXPECT_NE(error.find("which conditions do not know"), std::string::npos) << other << ": " << error;
  }
  std::vector<player_setting> settings;
  EXPECT_EQ(read_player_settings("DRUNKMETER=7", settings), "");
}

TEST(player_settings, a_flag_word_set_true_or_false_makes_the_condition_hold_or_fail) {
  int flags = 0;
  for (const condition_name& name : condition_names()) {
    if (name.flag.field == field_id::none) continue;
    ++flags;
    for (const bool truth : {true, false}) {
      if (!truth && !name.flag.false_allowed) continue;
      run_state run = test_player();
      std::vector<player_setting> settings;
      ASSERT_EQ(read_player_settings(std::string(name.name) + "=" + (truth ? "true" : "false"), settings), "")
          << name.name;
      ASSERT_EQ(apply_player_settings(run, settings), "") << name.name;
      EXPECT_EQ(flag_word_value(run, name.name), std::optional<bool>(truth)) << name.name << " set " << truth;
    }
  }
  EXPECT_GE(flags, 15);
}

TEST(player_settings, a_number_set_is_what_the_condition_reads) {
  int numbers = 0;
  for (const condition_name& name : condition_names()) {
    if (name.number_field == field_id::none || name.number_field == field_id::variable1 ||
        name.number_field == field_id::variable2 || name.number_field == field_id::variable3 ||
        name.number_field == field_id::variable4 || name.number_field == field_id::variable5) {
      continue;  // the script variables are set as the run starts
    }
    const attribute_word* word = find_attribute_word(name.name);
    ASSERT_NE(word, nullptr) << name.name;
    if (word->condition != condition_reading::value) continue;
    ++numbers;
    run_state run = test_player();
    std::vector<player_setting> settings;
    ASSERT_EQ(read_player_settings(std::string(name.name) + "=7", settings), "") << name.name;
    ASSERT_EQ(apply_player_settings(run, settings), "") << name.name;
    EXPECT_EQ(condition_operand_value(run, name.name), std::optional<std::int32_t>(7)) << name.name;
  }
  EXPECT_GE(numbers, 30);
}

TEST(player_settings, names_known_elsewhere_say_what_conditions_use) {
  const std::optional<name_elsewhere> drunk = known_elsewhere("DRUNKLEVEL");
  ASSERT_TRUE(drunk.has_value());
  EXPECT_EQ(drunk->instead, (std::vector<std::string_view>{"DRUNKMETER"}));
  EXPECT_EQ(drunk->places, "\"@*@\" tokens and the \"@DRUNKLEVEL@\" command");
  const std::optional<name_elsewhere> kind = known_elsewhere("CLASS");
  ASSERT_TRUE(kind.has_value());
  EXPECT_EQ(kind->instead, (std::vector<std::string_view>{"FIGHTER", "MAGIC", "THIEF"}));
  EXPECT_FALSE(known_elsewhere("GOLD").has_value());
  EXPECT_FALSE(known_elsewhere("FOO").has_value());
}

}  // namespace
