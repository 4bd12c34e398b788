// Tests of the text transforms: trims, the macros with their sentence-start
// capitals and the continuation, the "@*@" tokens, the 255-character cut.
#include "interpreter/text_substitution.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "console/strings.h"
#include "interpreter/attributes.h"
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

// A pass is left out when its code is not in the line; a replacement that
// brings in a later macro's code (whole, or as the half that completes one)
// must still see that macro expanded.
TEST_F(text_substitution_test, a_replacement_can_bring_in_a_later_macro_code) {
  struct brought_in {
    const char* name;
    std::string player_name;
    std::string weapon;
    std::string line;
    std::string expected;
  };
  run.random_u1 = 1234;
  const std::vector<brought_in> cases = {
      {"a whole code", "X`mY", "Dagger", "`n", "XbobY"},
      {"the code letter after a backtick of the line", "s", "Dagger", "``n!", "she!"},
      {"a backtick before the code letter of the line", "X`", "Dagger", "`ns", "Xshe"},
      {"a chain of two", "`w", "`u", "`n.", "1,234."},
      {"a final continuation", "end`l", "Dagger", "`n", continue_mark + "end"},
      {"a continuation completed by the line", "end`", "Dagger", "`nl", continue_mark + "end"},
      {"an earlier code is not taken up again", "Dagger", "`n", "`w", "`n"},
  };
  for (const brought_in& c : cases) {
    SCOPED_TRACE(c.name);
    run.player.name = c.player_name;
    run.player.weapon_name = c.weapon;
    run.sentence_ended = 0;
    EXPECT_EQ(expand_macros(run, c.line), c.expected);
  }
}

TEST_F(text_substitution_test, lines_full_of_backticks_stay_within_a_text) {
  // A replacement of backticks in a line of backticks: the text and the
  // places of its backticks are cut at 255.
  run.player.name = std::string(100, '`');
  EXPECT_EQ(expand_macros(run, "`n" + std::string(200, '`')), std::string(255, '`'));
  run.player.name = std::string(100, '`') + "s";
  EXPECT_EQ(expand_macros(run, "`n`s" + std::string(200, '`')), std::string(99, '`') + "sheshe" + std::string(150, '`'));
}

// --- The rules, step by step, for random lines -------------------------

// A macro's replacement by the rules: the values and pronouns of the player.
std::string value_by_the_rules(const run_state& run, char code) {
  const bool female = run.player.sex == 5;
  const bool male = run.player.sex == 0;
  const std::pair<char, std::string> values[] = {
      {'n', run.player.name}, {'a', run.player.armour_name}, {'w', run.player.weapon_name},
      {'s', female ? "she" : "he"}, {'o', male ? "she" : "he"}, {'[', female ? "her" : "his"},
      {']', male ? "her" : "his"}, {'m', run.status.spouse_name}, {'<', female ? "her" : "him"},
      {'>', male ? "her" : "him"}, {'u', thousands_text(static_cast<std::int32_t>(run.random_u1))},
  };
  for (const auto& [c, value] : values) {
    if (c == code) return value;
  }
  return "";
}

// The macros by the rules: eleven passes in order, each a search from the
// left; the sentence test on a copy without colour codes and leading blanks.
std::string macros_by_the_rules(run_state& run, std::string text) {
  const char order[] = "nawso[]m<>u";
  const std::string capitalised = "so[]m>";
  text = cut_text(text);
  for (const char* code = order; *code != '\0'; ++code) {
    const std::string macro = std::string("`") + *code;
    std::size_t at = 0;
    while (at < text.size() && (at = text.find(macro, at)) != std::string::npos) {
      std::string value = value_by_the_rules(run, *code);
      if (trim_leading_blanks(strip_colour_codes(text)).compare(0, 2, macro) != 0) run.sentence_ended = 0;
      for (std::size_t i = at >= 3 ? at - 3 : 0; i < at && run.sentence_ended == 0; ++i) {
        if (text[i] == '!' || text[i] == '.' || text[i] == '?') run.sentence_ended = 1;
      }
      if (run.sentence_ended != 0 && capitalised.find(*code) != std::string::npos && !value.empty()) {
        value[0] = upper_case(value.substr(0, 1))[0];
      }
      text = cut_text(text.substr(0, at) + value + text.substr(at + 2));
      at += value.size();
    }
  }
  const std::size_t continuation = text.find("`l");
  if (continuation != std::string::npos && continuation + 2 == text.size()) {
    text = cut_text(continue_mark + text.substr(0, continuation));
  }
  return text;
}

// The tokens by the rules: each "@*@" from the left, the name after it read
// in capitals against every token word of its first letter.
std::string tokens_by_the_rules(const run_state& run, std::string text) {
  std::size_t at = 0;
  while ((at = text.find("@*@", at)) != std::string::npos) {
    const std::string rest = upper_case(text.substr(at + 3));
    std::string value;
    std::size_t name_size = 0;
    for (const attribute_word& entry : attribute_words()) {
      if (entry.token == token_reading::none || rest.compare(0, entry.word.size() + 3, std::string(entry.word) + "@*@") != 0) {
        continue;
      }
      value = token_text(run, entry);
      name_size = entry.word.size();
      break;
    }
    if (value.empty()) {
      text.erase(at, 3);
      continue;
    }
    text = cut_text(text.substr(0, at) + value + text.substr(at + 6 + name_size));
    at += value.size();
  }
  return text;
}

// The line transform of `line`, the sentence flag set before, gives what
// `expected_of` makes of the line without its trailing blanks, and leaves
// the flag as that does.
template <typename rule>
void expect_transform_as(run_state& run, const std::string& line, std::string& buffer, rule expected_of) {
  SCOPED_TRACE(line);
  run.sentence_ended = 1;
  const std::string expected = expected_of(trim_trailing_blanks(line));
  const int flag = run.sentence_ended;
  run.sentence_ended = 1;
  EXPECT_EQ(transform_text_line(run, line, buffer), expected);
  EXPECT_EQ(run.sentence_ended, flag);
}

TEST_F(text_substitution_test, random_lines_come_out_as_the_rules_say) {
  // Pieces that make macros, colour codes, sentence ends, tokens and blanks,
  // and names that bring in more of them.
  const std::string pieces[] = {"`", "n", "a", "w", "s", "o", "[", "]", "m", "<", ">", "u", "l", "`1", "`)", "`!",
                                " ", "  ", ".", "!", "?", "x", "Hero", "@*@", "GOLD@*@", "name@*@", "@", "*", "`n",
                                "`s", "`l", "\xB1", "NAME"};
  std::uint32_t state = 20261224u;
  const auto next = [&state](std::uint32_t below) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % below;
  };
  const auto random_text = [&](std::uint32_t most_pieces) {
    std::string text;
    for (std::uint32_t n = next(most_pieces); n > 0; --n) text += pieces[next(std::size(pieces))];
    return text;
  };
  std::string buffer;
  for (int i = 0; i < 20000; ++i) {
    run.player.name = random_text(6);
    run.player.weapon_name = random_text(4);
    run.status.spouse_name = random_text(3);
    run.player.sex = static_cast<int>(next(3)) == 0 ? 0 : (next(2) == 0 ? 5 : 1);
    run.random_u1 = static_cast<std::uint16_t>(next(70000));
    const std::string line = next(10) == 0 ? std::string(240, 'x') + random_text(12) : random_text(40);
    const int flag = static_cast<int>(next(2));
    run.sentence_ended = flag;
    const std::string expected = macros_by_the_rules(run, line);
    const int expected_flag = run.sentence_ended;
    run.sentence_ended = flag;
    ASSERT_EQ(expand_macros(run, line), expected) << "line " << i << ": " << line << " / name " << run.player.name;
    ASSERT_EQ(run.sentence_ended, expected_flag) << "line " << i << ": " << line;
    ASSERT_EQ(substitute_variables(run, line), tokens_by_the_rules(run, cut_text(line))) << "line " << i << ": " << line;
    // The whole line transform, by the rules.
    run.sentence_ended = flag;
    std::string trimmed = line;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    const std::string whole = tokens_by_the_rules(run, macros_by_the_rules(run, trimmed));
    const int whole_flag = run.sentence_ended;
    run.sentence_ended = flag;
    const std::string padded = line + "  ";
    const std::string_view got = transform_text_line(run, padded, buffer);
    ASSERT_EQ(got, whole) << "line " << i << ": " << line;
    ASSERT_EQ(run.sentence_ended, whole_flag) << "line " << i << ": " << line;
  }
}

// Lines of the usual kind (words, colour codes, blanks, sentence ends and
// macros, none of them right after another) come out as the rules
// say, the sentence flag included. The player's texts are plain or hold a
// colour code.
TEST_F(text_substitution_test, usual_lines_come_out_as_the_rules_say) {
  const std::string pieces[] = {"the", "Hero", "`1", "`%", "`!", ".", "!", "?", "sings", "@*@GOLD@*@", "of",
                                "bard", "gems", "dark", "and", "trolls", "\xB1", "`n", "`s", "`o", "`[", "`]",
                                "`<", "`>", "`a", "`w", "`u", "`m"};
  std::uint32_t state = 20270102u;
  const auto next = [&state](std::uint32_t below) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % below;
  };
  for (int i = 0; i < 4000; ++i) {
    run.player.name = next(2) == 0 ? "Mira" : "`!Test player";
    run.status.spouse_name = next(2) == 0 ? "bob" : " ";
    run.player.sex = next(3) == 0 ? 0 : (next(2) == 0 ? 5 : 1);
    std::string line = next(3) == 0 ? "  " : "";
    for (std::uint32_t n = 1 + next(12); n > 0; --n) line += pieces[next(std::size(pieces))] + " ";
    const int flag = static_cast<int>(next(2));
    run.sentence_ended = flag;
    const std::string expected = macros_by_the_rules(run, line);
    const int expected_flag = run.sentence_ended;
    run.sentence_ended = flag;
    ASSERT_EQ(expand_macros(run, line), expected) << "line " << i << ": " << line;
    ASSERT_EQ(run.sentence_ended, expected_flag) << line;
  }
}

// Lines where the order of the macro codes matters: a code after a
// backtick, a player's text that holds a code or ends in a backtick, a text
// that passes 255, a capital read next to another macro, a line that begins
// with a blank replacement or with a code made past a colour code.
TEST_F(text_substitution_test, lines_whose_macro_order_matters_come_out_as_the_rules_say) {
  struct order_case {
    std::string line;
    std::string name;
    std::string spouse;
  };
  const order_case cases[] = {
      {"``n is here", "Mira", "bob"},
      {"Hello `n", "`s", "bob"},
      {"Hello `n", "ends in a `", "bob"},
      {std::string(240, 'x') + " `n", "a name of twenty-one", "bob"},
      {"`n. `s went", "Mira", "bob"},
      {"`m is here", "Mira", " "},
      {"``1n `n", "Mira", "bob"},
  };
  for (const order_case& c : cases) {
    SCOPED_TRACE(c.line);
    run.player.name = c.name;
    run.status.spouse_name = c.spouse;
    run.sentence_ended = 1;
    const std::string expected = macros_by_the_rules(run, c.line);
    const int expected_flag = run.sentence_ended;
    run.sentence_ended = 1;
    EXPECT_EQ(expand_macros(run, c.line), expected);
    EXPECT_EQ(run.sentence_ended, expected_flag);
  }
}

// A token at every place of lines up to a text's length, and markers that
// are only partly there, are found as the rules find them.
TEST_F(text_substitution_test, a_token_at_every_place_is_found_as_the_rules_say) {
  for (const std::string token : {"@*@GOLD@*@", "@*@gold@*@ @*@", "@*", "@@*@BANK@*@", "@*@NOSUCH@*@"}) {
    for (std::size_t before_it = 0; before_it + token.size() <= max_text + 2; ++before_it) {
      const std::string line = std::string(before_it, 'x') + token + "@";
      ASSERT_EQ(substitute_variables(run, line), tokens_by_the_rules(run, cut_text(line)))
          << before_it << " bytes before " << token;
    }
  }
}

TEST_F(text_substitution_test, replacements_of_every_length_move_the_rest_as_the_rules_say) {
  // A name of 0 to 40 characters (the short copies and the long one), the
  // macro at every place of lines whose rest is 0 to 40 bytes long (moved
  // up or down, less or more than 16 at a time), some lines cut at 255, and
  // a token whose value is shorter or longer than its name.
  for (std::size_t name_size = 0; name_size <= 40; name_size += 3) {
    std::string name;
    for (std::size_t k = 0; k < name_size; ++k) name += static_cast<char>('a' + k % 26);
    run.player.name = name;
    for (const std::size_t before : {std::size_t{0}, std::size_t{5}, std::size_t{17}, std::size_t{230}, std::size_t{250}}) {
      for (std::size_t after = 0; after <= 40; after += 7) {
        std::string line = std::string(before, '.') + "`n";
        for (std::size_t k = 0; k < after; ++k) line += static_cast<char>('A' + k % 26);
        line += "`n@*@GOLD@*@+";
        SCOPED_TRACE(line + " / " + name);
        run.sentence_ended = 0;
        const std::string expected = macros_by_the_rules(run, line);
        run.sentence_ended = 0;
        EXPECT_EQ(expand_macros(run, line), expected);
        EXPECT_EQ(substitute_variables(run, line), tokens_by_the_rules(run, cut_text(line)));
      }
    }
  }
}

TEST_F(text_substitution_test, every_byte_after_a_backtick_is_taken_by_the_line_transform_as_the_rules_say) {
  // The line transform passes over a line when no byte that may be a code
  // follows a backtick: every byte value there, at the start, in the middle
  // and at the end, against the rules.
  std::string buffer;
  for (int b = 0; b < 256; ++b) {
    const std::string code(1, static_cast<char>(b));
    const std::string lines[] = {"`" + code + " rest`1", "The end. `" + code,
                                 std::string(63, '-') + "`" + code + std::string(10, '='),
                                 "`1`2" + std::string(60, '-') + "`" + code + "`3"};
    for (const std::string& line : lines) {
      expect_transform_as(run, line, buffer, [&](const std::string& trimmed) {
        return tokens_by_the_rules(run, macros_by_the_rules(run, trimmed));
      });
    }
  }
}

TEST_F(text_substitution_test, the_line_transform_in_one_buffer_equals_the_three_steps) {
  // Lines that the transforms change, and lines that they leave as they are
  // but for the end (a view of the line is returned): colour codes only, a
  // code or a backtick at the very end, lone markers, overlong lines.
  const std::vector<std::string> lines = {
      std::string(250, 'x') + "`n   ", "Hello! `s   ", "`%Gold: @*@GOLD@*@ `n`l", "", "   ", "plain text",
      "@*@gold@*@ and @*@NOSUCH@*@ `u", "A. `[ `] `< `>", "`1colour `%only `)codes  ", "ends in a code `n",
      "ends in a backtick `", "@*", "*@", "@ * @", "@*@", std::string(300, 'y'), std::string(254, 'z') + "`n",
      std::string(253, 'z') + "`n", "0123456789abcde`n", "`l", "`ll", "x`l  ", "not a token @*@ nor *@*",
      // Codes far into the line.
      std::string(63, 'x') + "`n", std::string(62, 'x') + "`1" + std::string(70, 'y') + "`s",
      std::string(127, 'q') + "`", std::string(64, 'q') + "`1`2`3" + std::string(60, 'r') + "`l",
      std::string(191, 'w') + "`u  ",
  };
  std::string buffer = std::string(300, '#');  // room left from a longer line
  for (const std::string& line : lines) {
    expect_transform_as(run, line, buffer, [&](const std::string& trimmed) {
      return substitute_variables(run, expand_macros(run, trimmed));
    });
  }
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
