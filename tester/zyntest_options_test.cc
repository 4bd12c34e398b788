/*
 * Feeds read_zyntest_options with hand-made lists of given options, so the command-line parser
 * takes no part, and compares the error text and the values that come back. Each test walks a
 * table of rows, and the second then makes two more calls to look at parsed values. Error texts
 * are compared word for word, so a change of wording in zyntest_options.cc has to be made here
 * too.
 */
#include "tester/zyntest_options.h"

#include <gtest/gtest.h>

namespace {

// Covers both ends of the 32-bit range and the first number past it. The rows with a sign or a
// leading blank are forms that strtoull alone would accept, so they guard the test of the first
// character in parse_seed.
TEST(zyntest_options, seed_values) {
  struct case_row {
    const char* value;
    bool ok;
    std::uint32_t seed;
  } rows[] = {
      {"0", true, 0},        {"7", true, 7},      {"4294967295", true, 4294967295u},
      {"-1", false, 0},      {"12a", false, 0},   {"4294967296", false, 0},
      {"", false, 0},        {" 5", false, 0},    {"+5", false, 0},
  };
  for (const case_row& row : rows) {
    const zyntest_options o = read_zyntest_options({{"seed", std::string(row.value)}});
    // EXPECT_EQ lets the loop go on after a failure, and the streamed value tells which row it
    // was.
    EXPECT_EQ(o.error.empty(), row.ok) << row.value;
    if (row.ok) {
      // Compares an optional with a plain number: an unset seed equals no number, so this also
      // proves that the seed was set.
      EXPECT_EQ(o.seed, row.seed) << row.value;
    } else {
      EXPECT_EQ(o.error, "invalid seed '" + std::string(row.value) + "' (use a whole number from 0 to 4294967295)");
    }
  }
}


// The options of an exploration: their values, and the combinations that make no sense.
TEST(zyntest_options, explore_values_and_combinations) {
  // Each row holds the options in command-line order. A nullopt value stands for an option given
  // without a value, which differs from an empty text: the budget row relies on the first, the
  // empty file rows on the second.
  struct case_row {
    const char* name;
    std::vector<given_option> given;
    std::string error;  // empty: accepted
  } rows[] = {
      {"budget by default", {{"explore", std::nullopt}}, ""},
      {"budget given", {{"explore", "250"}}, ""},
      {"zero runs", {{"explore", "0"}}, "invalid number of runs '0' for --explore (use a whole number from 1)"},
      {"word for runs", {{"explore", "many"}}, "invalid number of runs 'many' for --explore (use a whole number from 1)"},
      {"seed range", {{"explore", std::nullopt}, {"seeds", "3-9"}}, ""},
      {"one-seed range", {{"explore", std::nullopt}, {"seeds", "4-4"}}, ""},
      {"reversed range", {{"explore", std::nullopt}, {"seeds", "9-3"}},
       "invalid seed range '9-3' (use A-B, two seeds from 0 to 4294967295 with A <= B)"},
      {"range without dash", {{"explore", std::nullopt}, {"seeds", "9"}},
       "invalid seed range '9' (use A-B, two seeds from 0 to 4294967295 with A <= B)"},
      {"range too high", {{"explore", std::nullopt}, {"seeds", "1-4294967296"}},
       "invalid seed range '1-4294967296' (use A-B, two seeds from 0 to 4294967295 with A <= B)"},
      {"step bound", {{"explore", std::nullopt}, {"max-steps", "500"}}, ""},
      {"zero step bound", {{"explore", std::nullopt}, {"max-steps", "0"}},
       "invalid step bound '0' for --max-steps (use a whole number from 1)"},
      {"lcov file", {{"explore", std::nullopt}, {"lcov", "out.info"}}, ""},
      {"empty lcov file", {{"explore", std::nullopt}, {"lcov", ""}}, "option '--lcov' requires a file name"},
      {"seeds alone", {{"seeds", "1-2"}}, "option '--seeds' needs --explore"},
      {"max-steps of a plain run", {{"max-steps", "5"}}, ""},
      {"verbose", {{"explore", std::nullopt}, {"verbose", std::nullopt}}, ""},
      {"verbose alone", {{"verbose", std::nullopt}}, "option '--verbose' needs --explore"},
      {"lcov alone", {{"lcov", "x"}}, "option '--lcov' needs --explore"},
      {"pages", {{"explore", std::nullopt}, {"html", "report"}}, ""},
      {"empty pages folder", {{"explore", std::nullopt}, {"html", ""}}, "option '--html' requires a folder name"},
      {"pages alone", {{"html", "report"}}, "option '--html' needs --explore"},
      {"seed and seeds", {{"explore", std::nullopt}, {"seed", "1"}, {"seeds", "1-2"}},
       "options '--seed' and '--seeds' cannot be combined"},
      {"replay", {{"explore", std::nullopt}, {"replay", "Y"}}, "options '--replay' and '--explore' cannot be combined"},
      {"trace", {{"explore", std::nullopt}, {"trace", ""}}, "options '--trace' and '--explore' cannot be combined"},
  };
  for (const case_row& row : rows) {
    const zyntest_options o = read_zyntest_options(row.given);
    // An accepted row expects the empty text, so one comparison serves both kinds. It says nothing
    // about the values read, which the calls below look at.
    EXPECT_EQ(o.error, row.error) << row.name;
  }
  // Without a number the budget must be default_explore_runs, so this figure changes together with
  // that constant and the help text.
  const zyntest_options plain = read_zyntest_options({{"explore", std::nullopt}});
  EXPECT_EQ(plain.explore, 10000u);
  // Every value differs from its default, so an option that was accepted but not stored would show
  // up.
  const zyntest_options full = read_zyntest_options(
      {{"explore", "250"}, {"seeds", "3-9"}, {"max-steps", "500"}, {"lcov", "out.info"}, {"html", "pages"}});
  EXPECT_EQ(full.explore, 250u);
  // The pair is made of unsigned numbers to match the 32-bit pair inside the optional; 3-9 keeps
  // both ends as given.
  EXPECT_EQ(full.seeds, std::make_pair(3u, 9u));
  EXPECT_EQ(full.max_steps, 500u);
  EXPECT_EQ(full.lcov_file, "out.info");
  EXPECT_EQ(full.html_dir, "pages");
}

}  // namespace
