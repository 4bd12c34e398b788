// The snapshot of the test player and the program row.
#include "interpreter/run_state.h"

std::size_t program_row(const run_state& run) {
  // Rows are numbered from 1; the portals record holds one row, so any other
  // number falls back to it rather than reaching outside the record.
  std::size_t row = run.program_number == 0 ? 0 : run.program_number - 1u;
  return row < run.portals.visits.size() ? row : 0;
}

void take_snapshot(run_state& run) {
  run.snapshot.player = run.player;
  run.snapshot.status = run.status;
  run.snapshot.deepwell = run.deepwell;
  run.snapshot.reedmere = run.reedmere;
  run.snapshot.portals = run.portals;
  run.snapshot.woodshed = run.woodshed;
}

run_state state_at_snapshot(const run_state& run) {
  run_state then;
  then.player = run.snapshot.player;
  then.status = run.snapshot.status;
  then.deepwell = run.snapshot.deepwell;
  then.reedmere = run.snapshot.reedmere;
  then.portals = run.snapshot.portals;
  then.woodshed = run.snapshot.woodshed;
  then.program_number = run.program_number;
  return then;
}
