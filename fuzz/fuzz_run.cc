// The run of a fuzzed script.
#include "fuzz/fuzz_run.h"

#include "console/terminal.h"
#include "interpreter/random_source.h"
#include "interpreter/run_loop.h"
#include "tester/run_summary.h"
#include "tester/start_up.h"
#include "tester/syntax_precheck.h"

namespace {

// Passed to the run alone, through its request; the syntax check is not given it.
constexpr std::uint64_t step_budget = 500;

}  // namespace

std::optional<program_end> run_fuzzed_script(run_state& run, const std::string& dir, std::string keys) {
  console_record(std::move(keys));
  console().virtual_clock = true;
  fix_seed(run.random, fuzz_seed);
  random_seed_from_clock(run.random);
  make_test_player(run);
  take_snapshot(run);
  try {
    // A nonzero result skips both run and summary, and the caller then gets nullopt, just as after
    // a run that finished.
    if (check_script_syntax(run, dir + "FUZZ.ZYN") == 0) {
      run_request request = script_request(dir, "FUZZ.ZYN");
      request.max_steps = step_budget;
      run_script(run, request);
      run_summary(run);
    }
  } catch (const program_end& end) {
    // Endings thrown by the check, the run or the summary land here; the caller's run_state keeps
    // what it held by then.
    return end;
  }
  return std::nullopt;
}
