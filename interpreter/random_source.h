// The random source of a run: a linear congruential generator, seeded from the
// clock once and re-seeded from the time of day by the random jump commands,
// unless a fixed seed was given.
#pragma once

#include <cstdint>

struct random_source {
  std::uint32_t seed = 0;      // seed = seed * 134775813 + 1 (mod 2^32) before each draw
  bool fixed = false;          // --seed given: the time of day is a virtual one
  std::uint32_t day_time = 0;  // the virtual time of day, hundredths of a second since midnight
};

// Hundredths of a second in a day.
inline constexpr std::uint32_t day_centiseconds = 8640000;

// Fixes the seed (--seed=N): the source starts at N and its time of day
// starts at ((N * 134775813 + 1) mod 2^32) mod 8,640,000.
void fix_seed(random_source& random, std::uint32_t seed);

// Seeds the source from the clock (unless the seed is fixed).
void random_seed_from_clock(random_source& random);

// Re-seeds from the time of day, as the random jump commands do: the real
// one, or the virtual one of a fixed seed.
void random_reseed_time_of_day(random_source& random);

// Moves the virtual time of day on (a fixed seed only), wrapping at midnight.
void pass_virtual_time(random_source& random, std::uint32_t centiseconds);

// Draws 0..n-1 ((seed * n) >> 32 after the step); n 0 gives 0.
std::uint32_t random_draw(random_source& random, std::uint32_t n);
