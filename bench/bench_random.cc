/*
 * Steps a 64-bit state and returns a mixed copy of it; the other draws reduce that result to a
 * range.
 */
#include "bench/bench_random.h"

std::uint64_t next_bits(bench_random& r) {
  r.state += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = r.state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint32_t draw(bench_random& r, std::uint32_t n) {
  if (n == 0) return 0;
  return static_cast<std::uint32_t>(next_bits(r) % n);
}

std::uint32_t draw_between(bench_random& r, std::uint32_t low, std::uint32_t high) {
  // For 20 to 80 this draws one of 61 values, 0 to 60, and adds 20.
  return low + draw(r, high - low + 1);
}

bool chance(bench_random& r, std::uint32_t per_mille) { return draw(r, 1000) < per_mille; }
