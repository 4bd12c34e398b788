// Tests of the text transforms: trims, the macros with their sentence-start
// capitals and the continuation, the "@*@" tokens, the 255-character cut.
#include "interpreter/text_substitution.h"

#include <gtest/gtest.h>

#include <string>

#include "interpreter/run_loop.h"
#include "test_support.h"
#include "interpreter/run_state.h"

namespace {

// A fixed test player for the transforms.
struct text_substitution_test : ::testing::Test {
  run_state run;
  void SetUp() override {
    run = run_state{};
    player_record& p = run.player;
    p.name = "Mira";
    p.armour_name = "Leather Vest";
    p.weapon_name = "Dagger";
    p.sex = 5;
    p.gold = 2000000;
    p.bank = 1234;
    p.armour_num = 1234;
    p.weapon_num = 12;
    p.skill_class = 1;
    p.skill_points = {11, 7, 3};
    p.skill_uses = {1, 2, 4};
    p.hit_points = -5;
    p.charm = 1000;
    run.status.spouse_name = "bob";
    run.program_number = 1;
    run.portals.visits[0] = 20;
    run.portals.user_vars[0] = {1000, 2, 3, 4, -50000};
    run.variables = {10, 20, 30000, 40, 50};
    run.deepwell.cave_searches = 200;
    run.reedmere.drunk_level = -3;
    run.woodshed.forest_searches = 255;
  }
};

TEST_F(text_substitution_test, trims_blanks) {
  EXPECT_EQ(trim_trailing_blanks("Hello   "), "Hello");
  EXPECT_EQ(trim_trailing_blanks("    "), "");
  EXPECT_EQ(trim_trailing_blanks("  a\t "), "  a\t");
  EXPECT_EQ(trim_leading_blanks("   "), " ");
  EXPECT_EQ(trim_leading_blanks(""), "");
  EXPECT_EQ(trim_leading_blanks("  a "), "a ");
}

struct macro_case {
  int sex;
  bool sentence_before;  // the previous text line ended a sentence
  std::string text;
  std::string expected;
};

TEST_F(text_substitution_test, expands_macros_with_sentence_capitals) {
  const macro_case cases[] = {
      {5, false, "`s smiles at `o.", "she smiles at he."},
      {5, true, "`s waves.", "She waves."},
      {0, true, "`s waves.", "He waves."},
      {0, false, "Ouch! `[ arm hurts", "Ouch! His arm hurts"},
      {5, false, "Ouch! `] arm hurts", "Ouch! His arm hurts"},
      {0, false, "Look! `< sees you", "Look! him sees you"},
      {5, false, "Look! `< sees you", "Look! her sees you"},
      {0, false, "Look! `> sees you", "Look! Her sees you"},
      {5, false, "Look! `> sees you", "Look! Him sees you"},
      {5, true, "  `2`s left", "  `2She left"},
      {5, false, "`!`s", "`!She"},
      {0, false, "`!`s", "`!He"},
      {5, false, "What? `o.", "What? He."},
      {5, false, "Hm...`o", "Hm...He"},
      {5, false, "Hi.  `o", "Hi.  He"},      // the "." is the third character back
      {5, false, "Hi.   `o", "Hi.   he"},    // the "." is four characters back
      {5, false, "Hi.    `o", "Hi.    he"},  // the "." is more than three characters back
      {5, true, "`s and `s.", "She and she."},
      {5, true, "`n is here.", "Mira is here."},
      {5, true, "`m is here.", "Bob is here."},
      {5, false, "with `m", "with bob"},
      {5, true, "`u", "0"},
      {5, true, "`a, `w", "Leather Vest, Dagger"},
      {3, false, "`s `o `[ `] `< `>", "he he his his him him"},
      {0, false, "`s `o `[ `] `< `>", "he she his her him her"},
      {5, false, "`s `o `[ `] `< `>", "she he her his her him"},
      {5, true, "`S `N `x", "`S `N `x"},
      {5, false, "ends in a backtick `", "ends in a backtick `"},
      {5, false, "You wait`l", continue_mark + "You wait"},
      {5, false, "`l", continue_mark},
      {5, false, "A`lB`l", "A`lB`l"},
      {5, false, "`n`l", continue_mark + "Mira"},
      {5, false, "", ""},
  };
  for (const macro_case& c : cases) {
    run.player.sex = static_cast<std::int8_t>(c.sex);
    run.sentence_ended = c.sentence_before ? 1 : 0;
    EXPECT_EQ(expand_macros(run, c.text), c.expected) << "text: " << c.text << " sex " << c.sex;
  }
}

TEST_F(text_substitution_test, sentence_flag_changed_by_expansion_stays) {
  run.sentence_ended = 1;
  EXPECT_EQ(expand_macros(run, "and `s"), "and she");
  EXPECT_EQ(run.sentence_ended, 0);
  EXPECT_EQ(expand_macros(run, "Wow! `s"), "Wow! She");
  EXPECT_EQ(run.sentence_ended, 1);
}

TEST_F(text_substitution_test, macros_run_in_table_order_without_reexpansion) {
  // A later macro inside an earlier one's replacement is expanded ...
  run.player.name = "X`aY";
  EXPECT_EQ(expand_macros(run, "`n"), "XLeather VestY");
  run.player.name = "X`sY";
  EXPECT_EQ(expand_macros(run, "`n"), "XsheY");
  // ... an earlier one inside a later one's is not, nor the macro itself.
  run.player.armour_name = "`n";
  EXPECT_EQ(expand_macros(run, "`a"), "`n");
  run.player.name = "`n`n";
  EXPECT_EQ(expand_macros(run, "`n!"), "`n`n!");
  run.random_u1 = 1234;
  EXPECT_EQ(expand_macros(run, "`u"), "1,234");
  run.random_u1 = 65535;
  EXPECT_EQ(expand_macros(run, "`u"), "65,535");
}

TEST_F(text_substitution_test, macro_results_are_cut_at_255) {
  run.player.name = "ABCDEFGHIJKLMNOPQRST";
  const std::string line = std::string(250, 'x') + "`n";
  EXPECT_EQ(expand_macros(run, line), std::string(250, 'x') + "ABCDE");
  run.status.spouse_name = std::string(255, 'm');
  run.sentence_ended = 1;
  EXPECT_EQ(expand_macros(run, "`m`m"), "M" + std::string(254, 'm'));
  EXPECT_EQ(expand_macros(run, std::string(300, 'y')), std::string(255, 'y'));
}

struct token_case {
  std::string text;
  std::string expected;
};

TEST_F(text_substitution_test, substitutes_tokens) {
  const token_case cases[] = {
      {"You have @*@gold@*@ coins", "You have 2,000,000 coins"},
      {"@*@ARMORNUM@*@ @*@ArmourNum@*@", "1234 1234"},
      {"@*@ARMOUR@*@", "Leather Vest"},
      {"@*@FOO@*@ eyes", "FOO eyes"},
      {"@*@", ""},
      {"at the end @*@", "at the end "},
      {"@*@CLASS@*@", "`0Death Knight"},
      {"a@*@USER1@*@b@*@user5@*@", "a1,000b-50,000"},
      {"@*@SKILL@*@/@*@SKILLUSE@*@", "11/1"},
      {"@*@HITPOINTS@*@", "-5"},
      {"@*@SEARCH@*@ @*@FORESTSEARCH@*@ @*@DRUNKLEVEL@*@", "200 255 -3"},
      {"@*@VISITS@*@ @*@VARIABLE3@*@ @*@CHARM@*@", "20 30,000 1,000"},
      {"@*@WEAPON@*@ @*@WEAPONNUM@*@ @*@NAME@*@", "Dagger 12 Mira"},
      {"@*@MARRIED@*@", "bob"},
      {"@*@ALLGOLD@*@", "2,001,234"},
      {"@*@GOLD", "GOLD"},
      {"@*@@*@GOLD@*@", "2,000,000"},
      {"@*@GOLD@*@@*@BANK@*@", "2,000,0001,234"},
      // A token directly followed by another token's name and marker: the
      // closing marker is not taken again as an opening one.
      {"@*@GOLD@*@BANK@*@", "2,000,000BANK"},
      // An unknown name's closing marker opens the next token.
      {"@*@FOO@*@BANK@*@", "FOO1,234"},
      {"@*@GOLDX@*@", "GOLDX"},
      {"@*@9@*@", "9"},
      {"@*@DEFENSE@*@@*@DEFENCE@*@", "00"},
      {"no tokens", "no tokens"},
  };
  for (const token_case& c : cases) EXPECT_EQ(substitute_variables(run, c.text), c.expected) << c.text;
}

TEST_F(text_substitution_test, empty_values_lose_their_markers) {
  run.player.skill_class = 4;
  EXPECT_EQ(substitute_variables(run, "@*@CLASS@*@ @*@SKILL@*@"), "CLASS SKILL");
  run.player.name = "";
  EXPECT_EQ(substitute_variables(run, "@*@NAME@*@!"), "NAME!");
  run.status.spouse_name = " ";
  EXPECT_EQ(substitute_variables(run, "[@*@MARRIED@*@]"), "[ ]");
}

TEST_F(text_substitution_test, class_and_skill_follow_the_class) {
  const std::string by_class[] = {"`0Death Knight 11/1", "`5Magician 7/2", "`!Thief 3/4"};
  for (int c = 1; c <= 3; ++c) {
    run.player.skill_class = static_cast<std::int8_t>(c);
    EXPECT_EQ(substitute_variables(run, "@*@CLASS@*@ @*@SKILL@*@/@*@SKILLUSE@*@"), by_class[c - 1]);
  }
}

TEST_F(text_substitution_test, substituted_values_are_not_searched_again) {
  run.player.name = "@*@GOLD@*@";
  EXPECT_EQ(substitute_variables(run, "@*@NAME@*@"), "@*@GOLD@*@");
  // A token in a macro's replacement is substituted; a macro in a value is not expanded.
  EXPECT_EQ(substitute_variables(run, expand_macros(run, "`n")), "2,000,000");
  run.player.weapon_name = "`n";
  EXPECT_EQ(substitute_variables(run, expand_macros(run, "@*@WEAPON@*@")), "`n");
}

TEST_F(text_substitution_test, all_gold_wraps_in_32_bits) {
  run.player.gold = 2000000000;
  run.player.bank = 2000000000;
  EXPECT_EQ(substitute_variables(run, "@*@ALLGOLD@*@"), "-294,967,296");
}

TEST_F(text_substitution_test, token_results_are_cut_at_255) {
  run.player.name = std::string(20, 'n');
  const std::string line = std::string(245, 'x') + "@*@NAME@*@";
  EXPECT_EQ(substitute_variables(run, line), std::string(245, 'x') + std::string(10, 'n'));
  std::string many;
  for (int i = 0; i < 20; ++i) many += "@*@NAME@*@";
  EXPECT_EQ(substitute_variables(run, many), std::string(255, 'n'));
}

TEST_F(text_substitution_test, odd_bytes_never_break_the_transforms) {
  // Pieces that sit at the edges of the rules, joined in many orders.
  const std::string pieces[] = {"`",  "@*@", "@*", "`l", "`s",    "`n",  "GOLD@*@", "!",
                                " ",  std::string(1, '\0'), "\xff", "`m", "NAME", "`u", "...", "`>"};
  run.player.name = "`m@*@NAME@*@";
  run.status.spouse_name = "`n@*@MARRIED@*@" + std::string(200, 'z');
  std::uint32_t state = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::string line;
    const int length = static_cast<int>(state % 90);
    for (int i = 0; i < length; ++i) {
      state = state * 1103515245u + 12345u;
      line += pieces[(state >> 16) % (sizeof(pieces) / sizeof(pieces[0]))];
    }
    const std::string out = substitute_variables(run, expand_macros(run, trim_trailing_blanks(line)));
    ASSERT_LE(out.size(), 255u) << round;
  }
}

TEST_F(text_substitution_test, script_lines_carry_the_sentence_and_the_continuation) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/LINES.ZYN",
             "Wow!   \r\n`s waves.\r\n\r\n`s waves`l\r\n at `m, @*@gold@*@.\r\n`[ turn?\r\n"
             "  `2`> eyes\r\n");
  record_console("k");
  run_script(run, script_request(dir + "/", "LINES.ZYN"));
  EXPECT_EQ(recorded_output(),
            "Wow! \nShe waves. \n \nshe waves at bob, 2,000,000. \nHer turn? \n  {2}Him eyes \n"
            "{11}<{2}MoRE{11}>{2} \n");
}

}  // namespace
