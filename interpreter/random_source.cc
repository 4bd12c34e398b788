// The random source: the generator, its seeding from the clock and its
// re-seeding from the time of day.
#include "interpreter/random_source.h"

#include "console/terminal.h"

void fix_seed(random_source& random, std::uint32_t seed) {
  random.seed = seed;
  random.fixed = true;
  // Seed 1 gives 134775814 % 8640000 = 5175814. The seed itself is not stepped here, so the first
  // draw still starts from it.
  random.day_time = (seed * 134775813u + 1u) % day_centiseconds;
}

void random_seed_from_clock(random_source& random) {
  if (random.fixed) return;
  auto bits = static_cast<std::uint64_t>(wall_clock_count());
  // Folds the high half of the count into the low half, so that bits above the 32nd still affect
  // the seed.
  random.seed = static_cast<std::uint32_t>(bits ^ (bits >> 32));
}

void random_reseed_time_of_day(random_source& random) {
  random.seed = random.fixed ? random.day_time : static_cast<std::uint32_t>(time_of_day_centiseconds());
}

void pass_virtual_time(random_source& random, std::uint32_t centiseconds) {
  if (!random.fixed) return;
  random.day_time = static_cast<std::uint32_t>((static_cast<std::uint64_t>(random.day_time) + centiseconds) %
                                               day_centiseconds);
}

std::uint32_t random_draw(random_source& random, std::uint32_t n) {
  random.seed = random.seed * 134775813u + 1u;
  // The product needs 64 bits; its high half is below n: a seed of 2^31 with n 6 gives 3.
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(random.seed) * n) >> 32);
}
