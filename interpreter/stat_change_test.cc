/*
 * Runs the change-command arithmetic on tables of cases and compares values, console text and
 * rewritten operands. The message cases build a fresh run state, start recording the console,
 * apply one operand and then read back what was written, in that order, so a row sees only its own
 * output. The operand cases share one prepared run state instead. The name lookup is also compared
 * with a slower, literal statement of its rule over many generated texts, and the wrapping and
 * division helpers are checked at the limits of 32 bits.
 */
#include "interpreter/stat_change.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"
#include "interpreter/attributes.h"
#include "interpreter/run_state.h"

namespace {

// Both serve as the maximum argument. 1999999999 with "+5" gives 2000000004, which still fits 32
// bits, so that row tests the cut to the maximum and not a wrap.
constexpr std::int32_t big = 2000000000;
constexpr std::int32_t small = 32000;

struct change_case {
  std::int32_t current;
  const char* operand;
  const char* label;
  bool plural;
  std::int32_t maximum;
  std::int32_t result;
  // The colour codes show up as numbers in braces: "`0" as {10} and "`%" as {15}. A code that
  // repeats the current colour leaves no mark, which is why a maximum message right after a gain
  // starts without {10}.
  const char* output;  // with show_changes set
};

}  // namespace

TEST(stat_change, gains_losses_and_maxima_with_messages) {
  // The amount shown is current minus result after the floor at 0 but before the maximum: 2 with
  // "-5" reports a loss of 2, while 31990 with "+20" reports 20 although only 10 fit. "*2" adds
  // twice the value, so 10 becomes 30. After an arithmetic operator, a number that is not above 0
  // replaces the value silently: "+-5" stores -5, and "+5 " stores 0 because the trailing space
  // spoils the number.
  const change_case rows[] = {
      {1000, "+500", "Gold Coin", true, big, 1500, " \n{10}You GAIN {15}500 {10}Gold Coins!\n"},
      {10, "-3", "Gem", true, small, 7, " \n{10}You LOSE {15}3 {10}Gems!\n"},
      {2, "-5", "Gem", true, small, 0, " \n{10}You LOSE {15}2 {10}Gems!\n"},
      {10, "+1", "Gem", true, small, 11, " \n{10}You GAIN {15}1 {10}Gem!\n"},
      {10, "\\1", "Gem", true, small, 10, " \n{10}You LOSE {15}0 {10}Gem!\n"},
      {100, "+50", "Bank Gold", false, big, 150, " \n{10}You GAIN {15}50 {10}Bank Gold!\n"},
      {10, "*2", "Gem", true, small, 30, " \n{10}You GAIN {15}20 {10}Gems!\n"},
      {10, "\\3", "Gem", true, small, 3, " \n{10}You LOSE {15}7 {10}Gems!\n"},
      {10, "/3", "Gem", true, small, 3, " \n{10}You LOSE {15}7 {10}Gems!\n"},
      {10, "=25", "Gem", true, small, 25, ""},
      {10, "=-5", "Gem", true, small, -5, ""},
      {10, "+0", "Gem", true, small, 0, ""},
      {10, "+abc", "Gem", true, small, 0, ""},
      {10, "-0", "Gem", true, small, 0, ""},
      {10, "\\0", "Gem", true, small, 0, ""},
      {10, "+-5", "Gem", true, small, -5, ""},
      {10, "+5 ", "Gem", true, small, 0, ""},
      {31990, "+20", "Charm point", true, small, 32000,
       " \n{10}You GAIN {15}20 {10}Charm points!\n \nYou have the maximum {15}32,000 {10}Charm points!\n"},
      {10, "=32000", "Charm point", true, small, 32000, " \n{10}You have the maximum {15}32,000 {10}Charm points!\n"},
      {1999999999, "+5", "", false, big, big, " \n \n{10}You have the maximum {15}2,000,000,000 {10}!\n"},
      {0, "+5", "VariableName[1]", true, small, 5, " \n{10}You GAIN {15}5 {10}VariableName[1]s!\n"},
      {20, "+250", "Visit", true, small, 270, " \n{10}You GAIN {15}250 {10}Visits!\n"},
      {12000, "+12000", "Hitpoint", true, small, 24000, " \n{10}You GAIN {15}12,000 {10}Hitpoints!\n"},
      // An operand without a known operator leaves the value and says nothing.
      {10, "5", "Gem", true, small, 10, ""},
      {10, "", "Gem", true, small, 10, ""},
      {40000, "7", "Gem", true, small, small, " \n{10}You have the maximum {15}32,000 {10}Gems!\n"},
      // A gain that wraps below 1 becomes 0; the operator, not the outcome, makes it a gain.
      {std::numeric_limits<std::int32_t>::max(), "+1", "Gold Coin", true, std::numeric_limits<std::int32_t>::max(), 0,
       " \n{10}You GAIN {15}2,147,483,647 {10}Gold Coins!\n"},
  };
  for (const change_case& row : rows) {
    SCOPED_TRACE(std::string(row.operand) + " on " + std::to_string(row.current));
    run_state run;
    // Needed for both the messages and the maximum; with 0 the function returns before either.
    run.show_changes = 1;
    record_console();
    EXPECT_EQ(stat_change(run, row.current, row.operand, row.label, row.plural, row.maximum), row.result);
    EXPECT_EQ(recorded_output(), row.output);
  }
}

TEST(stat_change, silent_without_show_changes_and_no_maximum) {
  struct silent_case {
    std::int32_t current;
    const char* operand;
    std::int32_t result;
  };
  // The maximum passed is 32000, yet 33000 and 99999 come back uncut, since the early return
  // precedes that check. The floor at 0 belongs to the operator step and still holds: 10 with
  // "-20" gives 0.
  const silent_case rows[] = {{32000, "+1000", 33000}, {10, "+500", 510}, {10, "=99999", 99999}, {10, "-20", 0}};
  for (const silent_case& row : rows) {
    run_state run;
    run.show_changes = 0;
    record_console();
    EXPECT_EQ(stat_change(run, row.current, row.operand, "Charm point", true, small), row.result);
    EXPECT_EQ(recorded_output(), "");
  }
}

TEST(change_message, magnitude_and_plural) {
  // Gains arrive as negative amounts (current minus new), so the sign is dropped and the flag
  // alone picks the word.
  EXPECT_EQ(change_message("Gold Coin", "s", -1500, false), "`0You GAIN `%1,500 `0Gold Coins!");
  EXPECT_EQ(change_message("Gem", "s", 1, true), "`0You LOSE `%1 `0Gem!");
  EXPECT_EQ(change_message("Gem", "s", 0, true), "`0You LOSE `%0 `0Gem!");
  // The smallest 32-bit value has no positive counterpart, so its magnitude is shown as 0, which
  // also drops the plural.
  EXPECT_EQ(change_message("Gem", "s", std::numeric_limits<std::int32_t>::min(), false), "`0You GAIN `%0 `0Gem!");
  EXPECT_EQ(change_message("Gem", "s", -std::numeric_limits<std::int32_t>::max(), false),
            "`0You GAIN `%2,147,483,647 `0Gems!");
}

// A message longer than a text keeps its first 255 characters, wherever the
// cut falls: in the label, in its plural "s" or at the final "!".
TEST(change_message, a_long_message_is_cut_at_255) {
  const std::string head = "`0You GAIN `%12 `0";
  // The head takes 18 characters. A label of 235 makes exactly 255 with "s!"; 236 loses the "!",
  // 237 the "s" too, and from 238 on the label itself is cut.
  for (std::size_t label_size : {200u, 235u, 236u, 237u, 238u, 300u}) {
    const std::string label(label_size, 'x');
    EXPECT_EQ(change_message(label, "s", 12, false), (head + label + "s!").substr(0, 255)) << label_size;
  }
  // A plural ending of any length is cut the same way.
  for (std::size_t plural_size : {1u, 236u, 237u, 300u}) {
    const std::string plural(plural_size, 's');
    EXPECT_EQ(change_message("Gem", plural, 12, true), ("`0You LOSE `%12 `0Gem" + plural + "!").substr(0, 255))
        << plural_size;
    // The label alone passes the limit here, so no plural, whatever its length, can show.
    EXPECT_EQ(change_message(std::string(300, 'x'), plural, 12, true), ("`0You LOSE `%12 `0" + std::string(300, 'x')).substr(0, 255))
        << plural_size;
  }
}

TEST(resolve_operand, names_become_terms) {
  run_state run;
  run.player.level = 5;
  run.player.gold = 1000;
  run.player.gems = 40;
  run.random_u1 = 7;
  run.variables[0] = std::numeric_limits<std::int32_t>::min();
  run.variables[1] = std::numeric_limits<std::int32_t>::max();
  struct case_row {
    const char* working;
    // Counted from 1 and naming the sign character: in "@GEMS@ +LEVEL" the "+" is the eighth
    // character.
    std::uint8_t position;
    bool rewritten;
    const char* operand;
  };
  // "%" divides by the whole quotient of 100 and the number: GOLD%30 is 1000 / 3 = 333, and
  // GOLD%200 divides by 0, giving 0. "+GOLD" after "@GOLD@" fails because the first occurrence
  // lies inside the keyword's first three characters. "LEVEL" at the end counts as "*1", but
  // "LEVEL*" has an empty number, read as 0. The sign is copied before the result, hence "+-90".
  const case_row rows[] = {
      {"@EXPERIENCE@ +LEVEL*50", 14, true, "+250"},
      {"@GEMS@ +LEVEL", 8, true, "+5"},
      {"@GEMS@ =LEVEL%50", 8, true, "=2"},
      {"@GEMS@ -LEVEL/2", 8, true, "-2"},
      {"@GEMS@ -LEVEL\\2", 8, true, "-2"},
      {"@GOLD@ +GOLD*2", 8, false, ""},
      {"@GEMS@ +U1", 8, true, "+7"},
      {"@GEMS@ +5", 8, false, ""},
      {"@GEMS@ +5*LEVEL", 8, false, ""},
      {"@GEMS@ +LEVELX", 8, false, ""},
      {"@GEMS@ +GOLD%30", 8, true, "+333"},
      {"@GEMS@ +GOLD%40", 8, true, "+500"},
      {"@GEMS@ +GOLD%60", 8, true, "+1000"},
      {"@GEMS@ +GOLD%0", 8, true, "+0"},
      {"@GEMS@ +GOLD%200", 8, true, "+0"},
      {"@GEMS@ +GOLD%-1", 8, true, "+0"},
      {"@GEMS@ +LEVEL/0", 8, true, "+0"},
      {"@GEMS@ +LEVEL-95", 8, true, "+-90"},
      {"@GEMS@ +LEVEL*", 8, true, "+0"},
      {"@GEMS@ =BANK/2", 8, true, "=0"},
      {"@GEMS@ +VARIABLE1/-1", 8, true, "+-2147483648"},
      {"@GEMS@ +VARIABLE2*2", 8, true, "+-2"},
      {"@GEMS@ +VARIABLE2+1", 8, true, "+-2147483648"},
      {"@GOLD@ +GEMS", 8, true, "+40"},
      {"@KIDS@ +LEVEL*2 GEMS", 8, true, "+0"},
      {"@GEMS@ +", 8, false, ""},
      {"@GEMS@", 8, false, ""},
  };
  for (const case_row& row : rows) {
    operand_rewrite result = resolve_operand(run, row.working, row.position);
    EXPECT_EQ(result.rewritten, row.rewritten) << row.working;
    EXPECT_EQ(result.operand, row.operand) << row.working;
  }
}

// The term word by the plain rule: of the change-operand names in table
// order, the last that occurs in the working text past its first three
// characters and is followed, at the operand's place, by an arithmetic
// operator (or by the text's end, which reads as "*1").
const attribute_word* term_word_by_the_rule(std::string_view working, std::size_t position) {
  const attribute_word* chosen = nullptr;
  for (const attribute_word& entry : attribute_words()) {
    if (!entry.operand_name) continue;
    const std::size_t found = working.find(entry.word);
    if (found == std::string_view::npos || found < 3) continue;
    // As the position counts from 1, this sum is the index from 0 of the character after the name:
    // 8 + 5 = 13 is the "*" in "@GEMS@ +LEVEL*50".
    const std::size_t end = position + entry.word.size();
    if (position == 0 || end > working.size()) continue;
    const char op = end == working.size() ? '*' : working[end];
    if (std::string_view("+-*/\\%").find(op) == std::string_view::npos) continue;
    // Later entries overwrite earlier ones, so the last match wins. The test compares addresses,
    // so this must point at the table's own entry, not at a copy.
    chosen = &entry;
  }
  return chosen;
}

// Every operand name, and pieces that are none, at the operand's place and
// after it, followed by each operator and by other characters: the term word found through the
// name lengths that make a term is the one the plain rule finds.
TEST(resolve_operand, the_term_word_is_the_one_the_plain_rule_finds) {
  std::vector<std::string> heads = {"", "X", "LEVE", "GOLDBANK", "U", "VARIABLE", "EXPERIENC"};
  for (const attribute_word& entry : attribute_words()) heads.emplace_back(entry.word);
  // Keywords with names inside them ("SEARCH" is none, "VARIABLE1" is one)
  // as well as plain ones.
  const std::string keywords[] = {"@GEMS@ ", "@EXPERIENCE@ ", "@GOLD@ ", "@FORESTSEARCH@ ", "@VARIABLE1@ "};
  std::size_t terms = 0;
  for (const std::string& keyword : keywords) {
    for (const std::string& head : heads) {
      for (const char* sign : {"+", "=", ""}) {
        // The six operators come first, then characters that must not make a term. "\xFF" is
        // negative where char is signed, so it exercises the unsigned cast in the operator table's
        // index.
        for (char c : std::string_view("+-*/\\%=<>@ A5.\x01\xFF")) {
          for (const char* tail : {"", "5", "LEVEL", "2 GOLD", "123456789+1", "U1*"}) {
            const std::string working = keyword + sign + head + std::string(1, c) + tail;
            // The true operand place, one before it, the invalid 0, and the text's last character,
            // after which no name fits.
            for (std::size_t position : {keyword.size() + 1, keyword.size(), std::size_t{0}, working.size()}) {
              const attribute_word* expected = term_word_by_the_rule(working, position);
              // The position is narrowed to 8 bits for the call but not for the plain rule, so the
              // generated texts must stay under 256 characters.
              ASSERT_EQ(operand_term_word(working, static_cast<std::uint8_t>(position)), expected)
                  << working << " at " << position;
              if (expected != nullptr) ++terms;
            }
            // Without a following character, a name as head reaches the text's end exactly, the
            // case read as "*1".
            const std::string ending = keyword + sign + head;
            ASSERT_EQ(operand_term_word(ending, static_cast<std::uint8_t>(keyword.size() + 1)),
                      term_word_by_the_rule(ending, keyword.size() + 1))
                << ending;
          }
        }
      }
    }
  }
  EXPECT_GT(terms, 1000u);  // the cases reach the terms, not only their absence
}

TEST(arithmetic, wraps_and_guards_division) {
  constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(wrap_add(max, 1), min);
  EXPECT_EQ(wrap_subtract(min, 1), max);
  // The product is 2 to the power 32, whose low 32 bits are 0.
  EXPECT_EQ(wrap_multiply(65536, 65536), 0);
  EXPECT_EQ(safe_divide(7, 0), 0);
  // The true quotient, 2147483648, does not fit; a plain division would be undefined.
  EXPECT_EQ(safe_divide(min, -1), min);
  // Truncation toward zero gives -3, where rounding down would give -4.
  EXPECT_EQ(safe_divide(-7, 2), -3);
}
