// The flow of one zyntest run.
#include "tester/zyntest_flow.h"

#include "console/colour_writer.h"
#include "console/prompts.h"
#include "console/terminal.h"
#include "interpreter/run_loop.h"
#include "tester/run_summary.h"
#include "tester/start_up.h"
#include "tester/syntax_precheck.h"

namespace {

// Makes the test player from the seed (or the clock) and takes its snapshot.
void prepare_player(run_state& run, const zyntest_request& request) {
  if (request.seed) {
    run.random.seed = *request.seed;
    run.random.fixed = true;
  }
  random_seed_from_clock(run.random);
  make_test_player(run);
  take_snapshot(run);
}

// The steps of the run; the value is the exit status.
int zyntest_steps(run_state& run, const zyntest_request& request) {
  const char* argument = request.script ? request.script->c_str() : nullptr;
  const std::optional<test_script> script = find_test_script(request.program_path, argument);
  if (!script) return 0;
  clear_screen();
  prepare_player(run, request);

  if (check_script_syntax(run, script->script_path) > 0) {
    refuse_script();
    return 0;
  }
  plain_write_line("  Press any key to run program!");
  blank_line();
  more_pause();
  clear_screen();

  run_request what;
  what.directory = script->script_dir;
  what.full_name = script->file_name;
  run_script(run, what);
  run_summary(run);
  return 0;
}

}  // namespace

zyntest_result run_zyntest(run_state& run, const zyntest_request& request) {
  try {
    const int code = zyntest_steps(run, request);
    console_flush();
    return {code, ""};
  } catch (const program_end& end) {
    return {end.code, end.message};
  }
}
