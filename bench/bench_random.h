// A small seeded random source for the benchmark inputs: the same seed gives
// the same files on every machine and with every compiler.
#pragma once

#include <cstdint>
#include <string_view>

struct bench_random {
  std::uint64_t state = 0;
};

// The next 64 random bits (splitmix64).
std::uint64_t next_bits(bench_random& r);

// A number from 0 to n - 1; 0 when n is 0.
std::uint32_t draw(bench_random& r, std::uint32_t n);

// A number from low to high, both included (low <= high).
std::uint32_t draw_between(bench_random& r, std::uint32_t low, std::uint32_t high);

// True with a chance of `per_mille` in 1000.
bool chance(bench_random& r, std::uint32_t per_mille);

// One entry of a list, drawn uniformly.
template <std::size_t n>
std::string_view pick(bench_random& r, const std::string_view (&list)[n]) {
  return list[draw(r, static_cast<std::uint32_t>(n))];
}
