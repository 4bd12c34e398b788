/*
 * Checks the random source, the snapshot and the program row on small states set by hand, and pins
 * the types of numeric fields at compile time. The random tests start from a known seed or clock
 * and compare both the draws and the seed or virtual time left behind. The run state tests fill in
 * a few fields, call the function and read the result back. The static assertions run no code: a
 * listed field whose type changes stops this test from compiling.
 */
#include "interpreter/run_state.h"

#include <gtest/gtest.h>

#include "console/terminal.h"
#include "test_support.h"

#include <type_traits>

// The expected draws equal the stepped seed times the range, divided by 2^32 and rounded down:
// 134775814 * 1000 / 4294967296 is 31.4, which gives 31. The calls cannot be reordered, because
// each expectation rests on the seed that the draw before it left.
TEST(random_source, follows_the_linear_congruence) {
  run_state state;
  state.random.seed = 0;
  state.random.fixed = true;
  // seed 0 -> 1 -> 134775814 -> 3698175007 -> 870078620 -> 1172187917
  EXPECT_EQ(random_draw(state.random, 1000), 0u);
  EXPECT_EQ(random_draw(state.random, 1000), 31u);
  EXPECT_EQ(random_draw(state.random, 1000), 861u);
  EXPECT_EQ(state.random.seed, 3698175007u);
  // 870078620 * 6 / 2^32 is 1.2, so 1: another range changes the scaling but not the sequence of
  // seeds.
  EXPECT_EQ(random_draw(state.random, 6), 1u);
  EXPECT_EQ(random_draw(state.random, 65535), 17885u);
}

// The result is 0 whatever the seed, so the step shows only in the seed itself: 1 * 134775813 + 1
// is 134775814.
TEST(random_source, range_zero_still_steps_the_seed) {
  run_state state;
  state.random.seed = 1;
  EXPECT_EQ(random_draw(state.random, 0), 0u);
  EXPECT_EQ(state.random.seed, 134775814u);
}

TEST(random_source, a_fixed_seed_reseeds_from_a_virtual_time_of_day) {
  random_source random;
  fix_seed(random, 7);
  EXPECT_EQ(random.seed, 7u);
  // 7 * 134775813 + 1 is 943430692, which fits in 32 bits; its remainder by 8640000, the
  // hundredths of a second in a day, is 1670692.
  EXPECT_EQ(random.day_time, (7u * 134775813u + 1u) % 8640000u);
  random_seed_from_clock(random);
  EXPECT_EQ(random.seed, 7u);  // the clock does not touch a fixed seed
  const std::uint32_t start = random.day_time;
  random_reseed_time_of_day(random);
  EXPECT_EQ(random.seed, start);
  const std::uint32_t first = random_draw(random, 1000);
  // The draw above moved the seed on, so the same draw comes back only if the seed is taken from
  // day_time again.
  random_reseed_time_of_day(random);
  EXPECT_EQ(random_draw(random, 1000), first);  // no time passed: the same draw, as in an unseeded run
  // From 1670692 this passes 6969313 hundredths and reaches 8640005, five past the end of the day.
  pass_virtual_time(random, 8640000u - start + 5u);
  EXPECT_EQ(random.day_time, 5u);  // wraps at midnight
}

TEST(random_source, an_unfixed_seed_reseeds_from_the_clock_and_ignores_virtual_time) {
  random_source random;
  random.seed = 1;
  pass_virtual_time(random, 100);
  EXPECT_EQ(random.day_time, 0u);
  record_console();
  // The console's clock is set by hand so that the seed expected below is an exact number, not the
  // real time of day.
  console().virtual_clock = true;
  console().day_centiseconds = 123456;
  random_reseed_time_of_day(random);
  EXPECT_EQ(random.seed, 123456u);
}

// The numbers all differ, so a value copied into the wrong record would show.
TEST(run_state, snapshot_copies_player_and_addon_records) {
  run_state state;
  state.player.gold = 1234;
  state.player.name.assign(1, 'x');
  state.deepwell.cave_searches = 9;
  state.portals.visits[0] = 20;
  state.woodshed.forest_searches = 3;
  state.reedmere.drunk_level = 4;
  take_snapshot(state);
  // The run changes after the snapshot was taken, so 1234 survives only if the snapshot holds a
  // copy of its own.
  state.player.gold = 1;
  EXPECT_EQ(state.snapshot.player.gold, 1234);
  EXPECT_EQ(state.snapshot.player.name, "x");
  EXPECT_EQ(state.snapshot.deepwell.cave_searches, 9);
  EXPECT_EQ(state.snapshot.portals.visits[0], 20);
  EXPECT_EQ(state.snapshot.woodshed.forest_searches, 3);
  EXPECT_EQ(state.snapshot.reedmere.drunk_level, 4);
}

TEST(run_state, program_row_is_row_one_whatever_the_number) {
  run_state state;
  // 0 has no row before it, 1 is the row itself, and 2 and 255 would give indexes 1 and 254,
  // outside the single entry of visits. 255 is the largest number the field can hold.
  for (int number : {0, 1, 2, 255}) {
    state.program_number = static_cast<std::uint8_t>(number);
    EXPECT_EQ(program_row(state), 0u) << number;
  }
}

// Width and signedness of every numeric field, as the scripts and the summary
// see them: a store keeps the low bits of its field.
namespace {
// Holds only for the very same type, so a field of the right width but the other signedness fails.
template <typename Field, typename Expected>
constexpr bool is = std::is_same_v<Field, Expected>;
using i8 = std::int8_t;
using u8 = std::uint8_t;
using i16 = std::int16_t;
using u16 = std::uint16_t;
using i32 = std::int32_t;
// The width decides how a large value wraps: 40000 stored in a signed 16-bit field reads back as
// -25536, while gold, bank and experience keep it whole in 32 bits.
static_assert(is<decltype(player_record::hit_points), i16> && is<decltype(player_record::hit_max), i16> &&
              is<decltype(player_record::weapon_num), i16> && is<decltype(player_record::seen_master), i16> &&
              is<decltype(player_record::forest_fights), i16> && is<decltype(player_record::player_fights), i16> &&
              is<decltype(player_record::gold), i32> && is<decltype(player_record::bank), i32> &&
              is<decltype(player_record::defence), i16> && is<decltype(player_record::strength), i16> &&
              is<decltype(player_record::charm), i16> && is<decltype(player_record::seen_dragon), i16> &&
              is<decltype(player_record::seth_violet), i16> && is<decltype(player_record::level), i16> &&
              is<decltype(player_record::armour_num), i16> && is<decltype(player_record::killed), u8> &&
              is<decltype(player_record::gems), i16> && is<decltype(player_record::experience), i32> &&
              is<decltype(player_record::sex), i8> && is<decltype(player_record::bard_song), i8> &&
              is<decltype(player_record::lays), i16> && is<decltype(player_record::skill_class), i8> &&
              is<decltype(player_record::horse), i16> && is<decltype(player_record::married_to), i16> &&
              is<decltype(player_record::kids), i16> && is<decltype(player_record::wins), i16> &&
              is<decltype(player_record::skill_points)::value_type, i8> &&
              is<decltype(player_record::skill_uses)::value_type, i8> && is<decltype(player_record::kills), i16> &&
              is<decltype(player_record::weird_event), i16> && is<decltype(player_record::high_spirits), u8> &&
              is<decltype(player_record::flirted), u8>);
// user_vars is an array of arrays, so value_type is taken twice to reach the number. visits is
// signed with 8 bits and holds at most 127.
static_assert(is<decltype(deepwell_record::cave_searches), u8> && is<decltype(reedmere_record::drunk_level), i8> &&
              is<decltype(portals_record::visits)::value_type, i8> &&
              is<decltype(portals_record::user_vars)::value_type::value_type, i32> &&
              is<decltype(woodshed_record::forest_searches), u8> && is<decltype(deepwell_record::kids_adopted), i16> &&
              is<decltype(reedmere_record::kids_adopted), i16> && is<decltype(portals_record::kids_adopted), i16> &&
              is<decltype(woodshed_record::kids_adopted), i16>);
// The elements of variables have the same type as those of user_vars, so a value fits either
// without losing bits.
static_assert(is<decltype(run_state::program_number), u8> && is<decltype(run_state::total_lines), i16> &&
              is<decltype(run_state::code_lines), i16> && is<decltype(run_state::programs_run), u16> &&
              is<decltype(run_state::end_reason), u8> && is<decltype(run_state::variables)::value_type, i32> &&
              is<decltype(run_state::random_u1), u16>);
}  // namespace
