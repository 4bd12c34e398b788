// The one run state of the program, the snapshot and the random source.
#include "tester/run_state.h"

#include <time.h>

#include <chrono>

run_state the_run;

std::size_t program_row() {
  // Rows are numbered from 1; the portals record holds one row, so any other
  // number falls back to it rather than reaching outside the record.
  std::size_t row = the_run.program_number == 0 ? 0 : the_run.program_number - 1u;
  return row < the_run.portals.visits.size() ? row : 0;
}

void take_snapshot() {
  the_run.snapshot.player = the_run.player;
  the_run.snapshot.deepwell = the_run.deepwell;
  the_run.snapshot.reedmere = the_run.reedmere;
  the_run.snapshot.portals = the_run.portals;
  the_run.snapshot.woodshed = the_run.woodshed;
}

void random_seed_from_clock() {
  if (the_run.seed_fixed) return;
  using namespace std::chrono;
  auto ticks = system_clock::now().time_since_epoch().count();
  auto bits = static_cast<std::uint64_t>(ticks);
  the_run.random_seed = static_cast<std::uint32_t>(bits ^ (bits >> 32));
}

void random_reseed_time_of_day() {
  if (the_run.seed_fixed) return;
  // Hundredths of a second since local midnight, as the time of day reads.
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  std::uint32_t of_day = static_cast<std::uint32_t>(local.tm_hour) * 3600u +
                         static_cast<std::uint32_t>(local.tm_min) * 60u +
                         static_cast<std::uint32_t>(local.tm_sec);
  the_run.random_seed = of_day * 100u + static_cast<std::uint32_t>(now.tv_nsec / 10000000L);
}

std::uint32_t random_draw(std::uint32_t n) {
  the_run.random_seed = the_run.random_seed * 134775813u + 1u;
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(the_run.random_seed) * n) >> 32);
}
