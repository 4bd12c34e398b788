// The progress of an exploration on standard error.
#include "tester/explore_progress.h"

#include <algorithm>

#include "console/terminal.h"
#include "console/terminal_mode.h"
#include "tester/explore_report.h"

namespace {

// The line is written again at most this often.
constexpr std::int64_t progress_interval_ms = 250;

}  // namespace

explore_progress start_progress(std::uint64_t budget) {
  explore_progress progress;
  progress.on = error_is_terminal();
  progress.budget = budget;
  progress.started_ms = steady_ms();
  return progress;
}

std::string progress_text(std::uint64_t played, std::uint64_t lines, std::uint64_t waiting, std::uint64_t budget,
                          std::int64_t elapsed_ms) {
  std::string text = "zyntest: exploring: " + grouped(static_cast<std::int64_t>(played)) +
                     (played == 1 ? " run, " : " runs, ") + grouped(static_cast<std::int64_t>(lines)) +
                     (lines == 1 ? " line reached" : " lines reached");
  // Only the waiting paths that still fit in the budget count towards the time left; the test
  // before the subtraction keeps a spent budget at 0 instead of wrapping.
  const std::uint64_t left = std::min(waiting, budget > played ? budget - played : 0);
  if (played == 0 || left == 0) return text;
  // The pace so far is carried on: 10 runs in 2,000 ms with 30 left give 2000 * 30 / 10 / 1000 = 6
  // s, cut down to whole seconds.
  const std::int64_t seconds = static_cast<std::int64_t>(static_cast<double>(elapsed_ms) *
                                                         static_cast<double>(left) / static_cast<double>(played) / 1000.0);
  return text + (seconds < 1 ? ", under a second left" : ", about " + grouped(seconds) + " s left");
}

void show_progress(explore_progress& progress, std::uint64_t played, const explore_tally& tally,
                   std::uint64_t waiting) {
  if (!progress.on) return;
  const std::int64_t now = steady_ms();
  // The first line is written at once, whatever last_ms holds; after that, a call that comes too
  // soon returns before the coverage is counted.
  if (progress.shown && now - progress.last_ms < progress_interval_ms) return;
  std::uint64_t lines = 0;
  for (const auto& [file, counts] : tally.coverage) {
    // Slot 0 stands for no line of the script and is skipped; an empty list has no slot to skip.
    lines += static_cast<std::uint64_t>(std::count_if(counts.begin() + (counts.empty() ? 0 : 1), counts.end(),
                                                      [](std::uint64_t runs) { return runs > 0; }));
  }
  error_progress(progress_text(played, lines, waiting, progress.budget, now - progress.started_ms));
  progress.shown = true;
  progress.last_ms = now;
}

void end_progress(explore_progress& progress) {
  // Nothing is written when no line is on the screen, so a second call does nothing.
  if (progress.shown) error_progress("");
  progress.shown = false;
}
