/*
 * Checks the random source, the snapshot and the row lookup against the one global `the_run`.
 * State carries over between tests, so each sets the fields it relies on before it calls anything.
 * The expected draws follow from stepping the seed first and then scaling it to the range.
 */
#include "tester/run_state.h"

#include <gtest/gtest.h>

TEST(random_source, follows_the_linear_congruence) {
  the_run.random_seed = 0;
  the_run.seed_fixed = true;
  // seed 0 -> 1 -> 134775814 -> 3698175007 -> 870078620 -> 1172187917
  EXPECT_EQ(random_draw(1000), 0u);
  // 134775814 * 1000 / 2^32 is 31.38, cut to 31.
  EXPECT_EQ(random_draw(1000), 31u);
  EXPECT_EQ(random_draw(1000), 861u);
  EXPECT_EQ(the_run.random_seed, 3698175007u);
  EXPECT_EQ(random_draw(6), 1u);
  EXPECT_EQ(random_draw(65535), 17885u);
}

TEST(random_source, range_zero_still_steps_the_seed) {
  the_run.random_seed = 1;
  EXPECT_EQ(random_draw(0), 0u);
  EXPECT_EQ(the_run.random_seed, 134775814u);
}

TEST(random_source, fixed_seed_is_not_reseeded) {
  the_run.random_seed = 777;
  the_run.seed_fixed = true;
  random_seed_from_clock();
  random_reseed_time_of_day();
  EXPECT_EQ(the_run.random_seed, 777u);
  // Later tests share the_run, and a seed left fixed would turn both reseed functions into no-ops
  // there.
  the_run.seed_fixed = false;
}

TEST(run_state, snapshot_copies_player_and_addon_records) {
  the_run = run_state{};
  the_run.player.gold = 1234;
  the_run.player.name = "x";
  the_run.deepwell.cave_searches = 9;
  the_run.portals.visits[0] = 20;
  the_run.woodshed.forest_searches = 3;
  the_run.reedmere.drunk_level = 4;
  take_snapshot();
  the_run.player.gold = 1;
  EXPECT_EQ(the_run.snapshot.player.gold, 1234);
  EXPECT_EQ(the_run.snapshot.player.name, "x");
  EXPECT_EQ(the_run.snapshot.deepwell.cave_searches, 9);
  EXPECT_EQ(the_run.snapshot.portals.visits[0], 20);
  EXPECT_EQ(the_run.snapshot.woodshed.forest_searches, 3);
  EXPECT_EQ(the_run.snapshot.reedmere.drunk_level, 4);
}

TEST(run_state, program_row_is_row_one_whatever_the_number) {
  // Number 2 would be index 1, beyond the single row, and so falls back to 0.
  for (int number : {0, 1, 2, 255}) {
    the_run.program_number = static_cast<std::uint8_t>(number);
    EXPECT_EQ(program_row(), 0u) << number;
  }
}
