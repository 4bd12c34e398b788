// The random source of a run: a linear congruential generator, seeded from the
// clock once and re-seeded from the time of day by the random jump commands,
// unless a fixed seed was given.
#pragma once

#include <cstdint>

struct random_source {
  std::uint32_t seed = 0;   // seed = seed * 134775813 + 1 (mod 2^32) before each draw
  bool fixed = false;       // --seed given: no re-seeding from the clock
};

// Seeds the source from the clock (unless the seed is fixed).
void random_seed_from_clock(random_source& random);

// Re-seeds from the time of day, as the random jump commands do (unless fixed).
void random_reseed_time_of_day(random_source& random);

// Draws 0..n-1 ((seed * n) >> 32 after the step); n 0 gives 0.
std::uint32_t random_draw(random_source& random, std::uint32_t n);
