// The watch over runs: coverage, quiet steps, screen stretches, recent lines.
#include "interpreter/run_watch.h"

#include <algorithm>

#include "console/terminal.h"
#include "interpreter/run_loop_state.h"

namespace {

// The guess is the slot of the line counted before, so a search is needed only when the script
// changes. It is checked against the size because file_index is already 0 while files is still
// empty.
std::size_t file_slot(line_coverage& coverage, const std::string& file, std::size_t guess) {
  if (guess < coverage.files.size() && coverage.files[guess] == file) return guess;
  for (std::size_t k = 0; k < coverage.files.size(); ++k) {
    if (coverage.files[k] == file) return k;
  }
  // files, counts and stamps share one index, so the three must grow together.
  coverage.files.push_back(file);
  coverage.counts.emplace_back();
  coverage.stamps.emplace_back();
  return coverage.files.size() - 1;
}

// A wait happened since the last look: the longest stretch it ended is kept.
void take_stretch(run_watch& watch, const run_loop_state& loop) {
  console_io& c = console();
  if (c.key_waits == watch.waits_seen) return;
  watch.waits_seen = c.key_waits;
  watch.quiet_steps = 0;
  screen_stretch stretch{c.stretch_ended, watch.last_wait, {loop.step_file, loop.step_line}};
  c.stretch_ended = 0;
  // Of equally long stretches the first stays the longest.
  if (stretch.lines > watch.longest.lines) watch.longest = stretch;
  if (stretch.lines > watch.long_stretch) watch.long_stretches.push_back(stretch);
  watch.last_wait = stretch.to;
}

}  // namespace

void watch_start_run(run_watch& watch, const run_loop_state& loop) {
  console_io& c = console();
  watch.quiet_steps = 0;
  // Waits and lines from before the run are taken as already seen, or they would count into its
  // first stretch.
  watch.waits_seen = c.key_waits;
  c.lines_at_wait = c.lines_written;
  c.stretch_ended = 0;
  watch.last_wait = {loop.script_path, 0};
  watch.longest = {};
  watch.long_stretches.clear();
  watch.steps_seen = 0;
  // A new run number makes every stamp stale at once, so the counts of earlier runs stay and
  // nothing is cleared. The first run is 1, so the 0 of a fresh stamp does not match it.
  ++watch.coverage.run;
}

void watch_line(run_watch& watch, const std::string& file, std::uint32_t line) {
  line_coverage& coverage = watch.coverage;
  watch.file_index = file_slot(coverage, file, watch.file_index);
  // The references are taken after file_slot, which may grow the outer vectors and move their
  // elements.
  std::vector<std::uint64_t>& counts = coverage.counts[watch.file_index];
  std::vector<std::uint32_t>& stamps = coverage.stamps[watch.file_index];
  if (line >= counts.size()) {
    counts.resize(line + 1, 0);
    stamps.resize(line + 1, 0);
  }
  if (stamps[line] != coverage.run) {
    stamps[line] = coverage.run;
    ++counts[line];
  }
  // A ring: the line after the first 1024 overwrites entry 0.
  watch.recent[watch.steps_seen % recent_steps] = {static_cast<std::uint32_t>(watch.file_index), line};
  ++watch.steps_seen;
}

bool watch_step(run_watch& watch, const run_loop_state& loop) {
  // The reset comes before the count, so a step that waited leaves quiet_steps at 1. With a bound
  // of 200, the step that brings it to 200 returns false.
  take_stretch(watch, loop);
  ++watch.quiet_steps;
  return watch.max_quiet_steps == 0 || watch.quiet_steps < watch.max_quiet_steps;
}

void watch_end_run(run_watch& watch, const run_loop_state& loop) { take_stretch(watch, loop); }

std::vector<script_place> repeated_lines(const run_watch& watch) {
  // The later half of the lines kept: what a loop repeats, without the lines
  // that led into it.
  const std::uint64_t kept = std::min<std::uint64_t>(watch.steps_seen, recent_steps);
  // With 2000 lines seen, 1024 are kept and 512 taken, numbers 1488 to 1999. A single line is
  // still taken, though half of 1 rounds to 0. A loop of more than 512 lines shows only in part.
  const std::uint64_t taken = std::max<std::uint64_t>(kept / 2, kept == 0 ? 0 : 1);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> lines;
  for (std::uint64_t k = watch.steps_seen - taken; k < watch.steps_seen; ++k) lines.push_back(watch.recent[k % recent_steps]);
  // unique drops only equal neighbours, so the sort must come first. Files are ordered by index,
  // which is the order they first ran in, not by name.
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  std::vector<script_place> places;
  for (const auto& [file, line] : lines) places.push_back({watch.coverage.files[file], line});
  return places;
}
