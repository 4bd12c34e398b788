// The start of a test run.
#include "tester/test_run_start.h"

#include "console/colour_writer.h"
#include "console/prompts.h"
#include "tester/start_up.h"

test_run_start start_test_run(run_state& run, std::optional<std::uint32_t> seed,
                              const std::vector<player_setting>& settings) {
  test_run_start start;
  if (seed) fix_seed(run.random, *seed);
  random_seed_from_clock(run.random);
  // Read back after both calls, so the caller gets the seed in force even when none was passed in.
  start.seed = run.random.seed;
  make_test_player(run);
  start.error = apply_player_settings(run, settings);
  // Taken after the settings, and also when one failed, so the caller must check the error before
  // going on.
  take_snapshot(run);
  return start;
}

void pause_before_run() {
  plain_write_line("  Press any key to run program!");
  blank_line();
  more_pause();
  clear_screen();
}
