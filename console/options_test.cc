/*
 * Feeds made-up command lines to parse_options and compares the fields of the program_options that
 * come back. Most tests walk a table of cases, each a word list starting with a program name, as
 * argv does, and the expected outcome. The parse helper turns the words into an argv for a program
 * whose one own option is --seed. The test of abbreviations builds its argv itself, because it
 * needs several own options that start alike.
 */
#include "console/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr own_option seed_option[] = {{"seed", true, false}};
constexpr own_option seed_options[] = {{"seed", true, false}, {"set", true, false}, {"seeds", true, false}};

// The words are taken by value because argv points into their own storage, which has to be
// writable and to outlast the call. They are gone on return, so a test can only use what the
// result holds itself.
program_options parse(std::vector<std::string> words, bool accept_seed = true) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  // A null pointer ends the array, as in main's argv; the count passed on leaves it out.
  argv.push_back(nullptr);
  return parse_options(static_cast<int>(words.size()), argv.data(),
                       accept_seed ? std::span<const own_option>(seed_option) : std::span<const own_option>());
}

TEST(options, colour_delay_seed_and_the_first_argument) {
  struct option_case {
    std::vector<std::string> words;
    colour_when colour;
    bool no_delay;
    bool seed_given;
    std::uint32_t seed;
    // Counted with the program name as 0: "--seed 4294967295 a.zyn" gives 3, and a `--` is stepped
    // over, so "-- --color" gives 2.
    int first_argument;
  } cases[] = {
      {{"zyntest", "a.zyn"}, colour_when::auto_detect, false, false, 0, 1},
      {{"zyntest", "--color", "a.zyn"}, colour_when::always, false, false, 0, 2},
      {{"zyntest", "--color=never", "--no-delay", "a.zyn"}, colour_when::never, true, false, 0, 3},
      {{"zyntest", "--color=auto", "--seed=7", "a.zyn"}, colour_when::auto_detect, false, true, 7, 3},
      {{"zyntest", "--seed", "4294967295", "a.zyn"}, colour_when::auto_detect, false, true, 4294967295u, 3},
      {{"zyntest", "--", "--color"}, colour_when::auto_detect, false, false, 0, 2},
      {{"zyntest", "a.zyn", "--color"}, colour_when::auto_detect, false, false, 0, 1},  // options come first
  };
  for (const auto& c : cases) {
    program_options o = parse(c.words);
    EXPECT_EQ(o.error, "") << c.words[1];
    EXPECT_EQ(o.colour, c.colour) << c.words[1];
    EXPECT_EQ(o.no_delay, c.no_delay) << c.words[1];
    // An assertion that ends the test, since own[0] is read next and must exist.
    ASSERT_EQ(o.own.size(), c.seed_given ? 1u : 0u) << c.words[1];
    if (c.seed_given) {
      EXPECT_EQ(o.own[0].value, std::to_string(c.seed)) << c.words[1];
    }
    EXPECT_EQ(o.first_argument, c.first_argument) << c.words[1];
  }
}

TEST(options, help_and_version) {
  EXPECT_TRUE(parse({"x", "--help"}).help);
  EXPECT_TRUE(parse({"x", "--version"}).version);
}

TEST(options, bad_command_lines_are_reported) {
  const std::vector<std::vector<std::string>> bad = {
      {"x", "--color=sometimes"}, {"x", "--bogus"}, {"x", "--seed"}, {"x", "--no-delay=3"}};
  // A last --seed finds no word to take as its value, and --no-delay=3 gives a value to an option
  // that takes none.
  for (const auto& words : bad) EXPECT_NE(parse(words).error, "") << words[1];
  EXPECT_NE(parse({"x", "--seed=3"}, false).error, "");  // tintview has no seed
  // Only the letter is named, not the rest of the word.
  EXPECT_EQ(parse({"x", "--no-delay", "-q.zyn"}).error, "invalid option -- 'q'");
  EXPECT_EQ(parse({"x", "--bogus=1"}).error, "invalid option '--bogus=1'");
  EXPECT_EQ(parse({"x", "--seed"}).error, "option '--seed' requires a value");
}

// An abbreviation that fits several options is named with all of them, as
// getopt_long names them; one that fits a single option, or names one whole,
// is that option.
TEST(options, ambiguous_abbreviations_name_their_candidates) {
  // --seed is also the start of --seeds, yet written whole it is no abbreviation and gives no
  // error. --see rules out --set, and --n fits only the shared --no-delay.
  const struct {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"x", "--s=1", "a"}, "option '--s=1' is ambiguous; possibilities: '--seed' '--set' '--seeds'"},
      {{"x", "--see", "1", "a"}, "option '--see' is ambiguous; possibilities: '--seed' '--seeds'"},
      {{"x", "--seed=1", "a"}, ""},
      {{"x", "--seeds=1-2", "a"}, ""},
      {{"x", "--se=1", "a"}, "option '--se=1' is ambiguous; possibilities: '--seed' '--set' '--seeds'"},
      {{"x", "--n", "a"}, ""},
      {{"x", "--sx", "a"}, "invalid option '--sx'"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = c.words;
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // The error is compared even when empty, so the accepted spellings are checked too.
    EXPECT_EQ(parse_options(static_cast<int>(words.size()), argv.data(), seed_options).error, c.error) << c.words[1];
  }
}

// A bare --color takes no value, so a colour word after it is an operand:
// the parse marks it, for the warning that names the option meant.
TEST(options, a_bare_colour_before_the_operands_is_marked) {
  const struct {
    std::vector<std::string> words;
    bool marked;
  } cases[] = {
      {{"x", "--color", "never"}, true},
      {{"x", "--col", "auto", "a.zyn"}, true},
      {{"x", "--color", "--no-delay", "never"}, false},
      {{"x", "--color=always", "never"}, false},
      {{"x", "--color", "--", "never"}, false},
      {{"x", "never"}, false},
  };
  for (const auto& c : cases) {
    const program_options o = parse(c.words);
    EXPECT_EQ(o.error, "");
    // The whole word list is printed, because several cases share the same first option.
    EXPECT_EQ(o.bare_colour_last, c.marked) << testing::PrintToString(c.words);
  }
  EXPECT_EQ(std::vector<std::string_view>(colour_words().begin(), colour_words().begin() + 3),
            (std::vector<std::string_view>{"auto", "always", "never"}));
}

}  // namespace
