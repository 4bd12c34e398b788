#include "interpreter/conditions.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/run_state.h"
#include "text_cases.h"

namespace {

// A female mystical player of level 5 with 150 gold and 2000 in the bank.
run_state fixed_player() {
  run_state run;
  player_record& p = run.player;
  p.sex = 5;
  p.skill_class = 2;
  p.skill_points = {10, 120, 30};
  p.skill_uses = {1, 2, 3};
  p.level = 5;
  p.gold = 150;
  p.bank = 2000;
  p.hit_points = 100;
  p.hit_max = 100;
  p.horse = 1;
  p.seen_master = 5;
  p.weapon_num = 3;
  run.status.spouse_name.assign(1, ' ');  // not married
  run.program_number = 1;
  run.portals.visits[0] = 20;
  run.portals.user_vars[0][2] = -7;
  run.deepwell.cave_searches = 200;
  run.variables[0] = std::numeric_limits<std::int32_t>::min();
  return run;
}

struct condition_case {
  const char* text;
  bool holds;  // the value for "@IF@"; "@IFNOT@" must give the opposite
};

}  // namespace

TEST(evaluate_condition, flag_words_and_comparisons) {
  const condition_case rows[] = {
      {"FEMALE @GOLD@ +5", true},
      {"MALE X", false},
      {"FEMALE", false},  // no blank: the condition word is empty
      {"", false},
      {"MAGIC X", true},
      {"FIGHTER X", false},
      {"THIEF X", false},
      {"MARRIED X", false},
      {"HORSE X", true},
      {"HEALED X", true},
      {"SEENMASTER X", true},
      {"SEENDRAGON X", false},
      {"CLEANMODE X", false},
      {"FAIRY X", false},
      {"GOLD X", false},  // a bare attribute name
      {"NONSENSE X", false},
      {"GOLD>100 X", true},
      {"100<GOLD X", true},
      {"GOLD>150 X", false},
      {"LEVEL<>5 X", false},
      {"LEVEL<>4 X", true},
      {"LEVEL=5 X", true},
      {"GOLD>=0 X", true},    // compares 0 with 0
      {"GOLD>=150 X", false},
      {"GOLD<=150 X", false},
      {"MALE=1 X", true},
      {"FEMALE=2 X", true},
      {"FIGHTER=2 X", true},
      {"SKILL>99 X", true},
      {"SKILL=100 X", true},
      {"SKILLUSE=2 X", true},
      {"GOLD<BANK+100 X", true},
      {"GOLD+BANK>1000 X", true},
      {"ALLGOLD=2150 X", true},
      {"GOLD/2>74 X", true},
      {"GOLD\\2=75 X", true},
      {"GOLD>-5 X", true},
      {"-GOLD<0 X", true},
      {"FOO=0 X", true},
      {"GOLD > 100", false},
      {"GOLD+5*2=0 X", true},    // splits at "*": (GOLD+5 is no term) 0 * 2
      {"GOLD\\0=0 X", true},     // division by 0 gives 0
      {"GOLD/0>1 X", false},
      {"VARIABLE1/-1=VARIABLE1 X", true},
      {"A><B X", false},          // no comparison kind applies
      {"VISITS=20 X", true},
      {"USER3=-7 X", true},
      {"SEARCH=200 X", true},
      {"WEAPON=3 X", true},
      {"SEENMASTER=1 X", true},
      {"HORSE=1 X", true},
      {"$10=16 X", true},
      {"GOLD=150  X", true},
  };
  for (const condition_case& row : rows) {
    const run_state run = fixed_player();
    EXPECT_EQ(evaluate_condition(run, row.text, true), row.holds) << row.text;
    EXPECT_EQ(evaluate_condition(run, row.text, false), !row.holds) << row.text;
  }
}

TEST(evaluate_condition, follows_the_player) {
  run_state run = fixed_player();
  run.player.sex = 0;
  EXPECT_TRUE(evaluate_condition(run, "MALE X", true));
  EXPECT_FALSE(evaluate_condition(run, "FEMALE X", true));
  run.player.gold = 100;
  EXPECT_FALSE(evaluate_condition(run, "GOLD>100 X", true));
  run.player.gold = -5;
  EXPECT_FALSE(evaluate_condition(run, "GOLD>-5 X", true));
  run.player.gold = -4;
  EXPECT_TRUE(evaluate_condition(run, "GOLD>-5 X", true));
  run.player.gold = 2000000000;
  run.player.bank = 2000000000;
  EXPECT_TRUE(evaluate_condition(run, "ALLGOLD=2147483647 X", true));
  run.player.skill_class = 0;
  EXPECT_TRUE(evaluate_condition(run, "SKILL=0 X", true));
  run.status.spouse_name = "`#Some player";
  EXPECT_TRUE(evaluate_condition(run, "MARRIED X", true));
  run.player.hit_points = 99;
  EXPECT_FALSE(evaluate_condition(run, "HEALED X", true));
}

TEST(operands, values_of_terms_and_operations) {
  run_state run = fixed_player();
  struct case_row {
    const char* text;
    std::int32_t value;
  };
  const case_row rows[] = {
      {"GOLD", 150},      {"-GOLD", -150},     {"-5", -5},          {"12", 12},        {"12X", 0},
      {"", 0},            {"GOLD+BANK", 2150}, {"GOLD-BANK", -1850}, {"BANK\\GOLD", 13}, {"GOLD*2", 300},
      {"2-GOLD*3", 0},    {"--5", 5},          {"LEVEL+", 5},       {"MALE", 1},       {"FEMALE", 2},
      {"2147483647+1", std::numeric_limits<std::int32_t>::min()},
  };
  for (const case_row& row : rows) EXPECT_EQ(operand_value(run, row.text), row.value) << row.text;
  EXPECT_TRUE(has_operator("A\\B"));
  EXPECT_TRUE(has_operator("-"));
  EXPECT_FALSE(has_operator("GOLD%2"));
  EXPECT_EQ(attribute_value(run, "-VARIABLE1"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(expression_value(run, "GOLD-5*2"), 0);
}

namespace {

// The comparison of a word by the plain rules, one search for each operator.
comparison_split split_by_the_rules(std::string_view word) {
  comparison_split split;
  const bool has_less = word.find('<') != std::string_view::npos;
  const bool has_greater = word.find('>') != std::string_view::npos;
  if (has_less && !has_greater) split = {comparison::less, word.find('<'), 1};
  if (has_greater && !has_less) split = {comparison::greater, word.find('>'), 1};
  if (word.find("<>") != std::string_view::npos) split = {comparison::not_equal, word.find("<>"), 2};
  if (word.find('=') != std::string_view::npos) split = {comparison::equal, word.find('='), 1};
  return split;
}

// The operation's operator by the plain rules: a search for each operator in turn.
std::size_t operator_by_the_rules(std::string_view operand) {
  for (char candidate : {'\\', '/', '*', '+', '-'}) {
    const std::size_t at = operand.find(candidate);
    if (at != std::string_view::npos) return at;
  }
  return std::string_view::npos;
}

// Every word of up to four characters of an alphabet that holds every
// operator, and longer random ones: the one-pass searches find what a search
// for each operator finds.
TEST(operands, one_pass_searches_agree_with_a_search_for_each_operator) {
  const std::string alphabet = "<>=\\/*+-A1 ";
  std::vector<std::string> words = every_text_up_to(alphabet, 4);
  std::uint32_t state = 7;
  for (int n = 0; n < 5000; ++n) {
    std::string word;
    for (int k = 0; k < 12; ++k) {
      state = state * 1664525u + 1013904223u;
      word += alphabet[(state >> 8) % alphabet.size()];
    }
    words.push_back(word);
  }
  for (const std::string& word : words) {
    const comparison_split got = split_comparison(word);
    const comparison_split expected = split_by_the_rules(word);
    ASSERT_EQ(got.kind, expected.kind) << word;
    ASSERT_EQ(got.at, expected.at) << word;
    ASSERT_EQ(got.width, expected.width) << word;
    ASSERT_EQ(expression_operator(word), operator_by_the_rules(word)) << word;
    ASSERT_EQ(has_operator(word), word.find_first_of("\\/*+-") != std::string_view::npos) << word;
  }
}

}  // namespace

namespace {

// Operands of digits, signs, names and operators, of every length up to
// three from a small alphabet and runs of digits around nine long: the value
// of an operand is that of its operation when it holds an operator, else that
// of its term.
TEST(operands, value_is_the_operation_or_the_term) {
  run_state run = fixed_player();
  std::vector<std::string> operands = every_text_up_to("09-+*/\\GOLD%$ ", 3);
  for (const char* digits : {"99999999", "999999999", "1000000000", "2147483647", "2147483648", "000000007",
                             "0000000007", "GOLD", "LEVEL", "1GOLD"}) {
    operands.emplace_back(digits);
    operands.push_back(std::string(digits) + "+1");
    operands.push_back("-" + std::string(digits));
  }
  for (const std::string& operand : operands) {
    const std::int32_t expected = has_operator(operand) ? expression_value(run, operand) : attribute_value(run, operand);
    ASSERT_EQ(operand_value(run, operand), expected) << '"' << operand << '"';
  }
}

}  // namespace

// The fields a condition word reads, each once, the right operand first.
TEST(condition_reads, the_fields_of_each_kind_of_word) {
  const struct {
    const char* word;
    std::vector<field_id> reads;
  } rows[] = {
      {"FEMALE", {field_id::sex}},
      {"HORSE", {field_id::horse}},
      {"MARRIED", {field_id::married_to}},
      {"HEALED", {field_id::hit_points, field_id::hit_max}},
      {"CLEANMODE", {}},
      {"", {}},
      {"FOO", {}},
      {"GOLD", {}},  // a bare name is no condition
      {"GOLD<100", {field_id::gold}},
      {"100<GOLD", {field_id::gold}},
      {"GOLD<BANK+100", {field_id::bank, field_id::gold}},
      {"GOLD\\2>10", {field_id::gold}},
      {"-GOLD<0", {field_id::gold}},
      {"GOLD+GOLD>BANK", {field_id::bank, field_id::gold}},
      {"ALLGOLD>1000", {field_id::gold, field_id::bank}},
      {"SKILL>99", {field_id::skill_class, field_id::skill_of_class}},
      {"SEENMASTER=1", {field_id::seen_master}},
      {"FIGHTER=2", {field_id::skill_class}},
      {"MALE=1", {}},
      {"FOO=0", {}},
      {"USER1>0", {field_id::user1}},
      {"GOLD>=100", {}},  // "GOLD>" is no name: the comparison reads nothing
  };
  for (const auto& row : rows) EXPECT_EQ(condition_reads(row.word), row.reads) << row.word;
}
