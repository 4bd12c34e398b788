// The watch over runs: coverage, screen stretches, recent lines, conditions,
// text lines that depend on the player, changes, chains and wiped text.
#include "interpreter/run_watch.h"

#include <algorithm>

#include "console/strings.h"
#include "console/terminal.h"
#include "interpreter/conditions.h"
#include "interpreter/line_rules.h"
#include "interpreter/run_loop_state.h"
#include "interpreter/text_substitution.h"

namespace {

// The guess is the slot of the line counted before, so a run of lines in one file costs one string
// comparison instead of a search. A file met for the first time gets a new slot at the end, and
// slots already given out keep their numbers.
std::size_t file_slot(run_watch& watch, const std::string& file, std::size_t guess) {
  line_coverage& coverage = watch.coverage;
  if (guess < coverage.files.size() && coverage.files[guess] == file) return guess;
  for (std::size_t k = 0; k < coverage.files.size(); ++k) {
    if (coverage.files[k] == file) return k;
  }
  coverage.files.push_back(file);
  // These tables share the file's slot as their index, so they grow together with the list of
  // files; leaving one out would make line_entry or watch_line reach past its end.
  coverage.counts.emplace_back();
  coverage.stamps.emplace_back();
  watch.condition_lines.emplace_back();
  watch.text_lines.emplace_back();
  return coverage.files.size() - 1;
}

// A wait happened since the last look: the longest stretch it ended is kept.
void take_stretch(run_watch& watch, const run_loop_state& loop, bool at_end) {
  console_io& c = console();
  // Several waits within one step are taken as one stretch, since only the change in the counter
  // is looked at.
  if (c.key_waits == watch.waits_seen) return;
  watch.waits_seen = c.key_waits;
  screen_stretch stretch{c.stretch_ended, watch.last_wait, {loop.step_file, loop.step_line}, at_end};
  c.stretch_ended = 0;
  // The strict comparison keeps the earliest of equally long stretches.
  if (stretch.lines > watch.longest.lines) watch.longest = stretch;
  if (stretch.lines > watch.long_stretch) watch.long_stretches.push_back(stretch);
  watch.last_wait = stretch.to;
  // watch_clear reads this to leave out the line that the wait wrote itself.
  watch.after_wait = true;
}

// Grows a per-line table of the file to hold the line.
template <typename T>
T& line_entry(std::vector<std::vector<T>>& table, std::size_t file, std::uint32_t line) {
  std::vector<T>& lines = table[file];
  if (line >= lines.size()) lines.resize(line + 1);
  return lines[line];
}

// The place of the condition at the step's line and depth, made when first met.
std::uint32_t condition_place(run_watch& watch, std::uint32_t file, std::uint32_t line, std::uint32_t depth,
                              std::string_view condition_text, bool sense) {
  // The places of the line are linked by their numbers (plus one), the
  // first from the line's entry; a new place is linked in at the end.
  const std::uint32_t first = line_entry(watch.condition_lines, file, line);
  // Zero ends the chain, which is why numbers are stored plus one: the place at index 4 is linked
  // as 5. A line has one place for each depth, so a match on depth is enough.
  std::uint32_t last = 0;
  for (std::uint32_t at = first; at != 0; at = watch.conditions[at - 1].next) {
    if (watch.conditions[at - 1].depth == depth) return at - 1;
    last = at;
  }
  watched_condition place;
  place.file = file;
  place.line = line;
  place.depth = depth;
  place.text = std::string(condition_text);
  place.sense = sense;
  place.reads = condition_reads(condition_word(condition_text));
  // watch_condition fills the values of a condition_seen by the same index, so this limit also
  // bounds what it writes there.
  if (place.reads.size() > most_condition_reads) place.reads.resize(most_condition_reads);
  watch.conditions.push_back(std::move(place));
  const auto number = static_cast<std::uint32_t>(watch.conditions.size());
  if (last == 0) {
    line_entry(watch.condition_lines, file, line) = number;
  } else {
    watch.conditions[last - 1].next = number;
  }
  return number - 1;
}

// The file index of the step's file: the one its line was counted in.
std::uint32_t step_file_index(const run_watch& watch) { return static_cast<std::uint32_t>(watch.file_index); }

// Keeps the step when it wrote to the recording; stops the recording past its limit.
void note_output(run_watch& watch, const run_loop_state& loop) {
  console_io& c = console();
  const std::size_t size = c.recorded.size();
  if (size == watch.output_seen) return;
  // The size after the step marks where its output ends; it began at the size of the entry before,
  // or at the start of the run for the first. The entry that crosses the limit is still kept.
  watch.outputs.push_back({size, step_file_index(watch), loop.step_line,
                           static_cast<std::uint32_t>(loop.run.decisions.taken.count)});
  watch.output_seen = size;
  if (size > watch.output_limit) {
    c.discard = true;
    watch.output_cut = true;
  }
}

}  // namespace

// Only what belongs to one run is emptied. Line counts, condition places and text entries carry
// over from run to run, and the console's counters run on too, so their present values become the
// new baseline.
void watch_start_run(run_watch& watch, const run_loop_state& loop) {
  console_io& c = console();
  watch.waits_seen = c.key_waits;
  c.lines_at_wait = c.lines_written;
  c.stretch_ended = 0;
  watch.last_wait = {loop.script_path, 0};
  watch.longest = {};
  watch.long_stretches.clear();
  watch.steps_seen = 0;
  watch.conditions_seen.clear();
  watch.variants_seen.clear();
  watch.wraps.clear();
  watch.changes.clear();
  watch.chains_switched.clear();
  watch.wiped.clear();
  watch.outputs.clear();
  watch.output_seen = c.recorded.size();
  watch.output_cut = false;
  watch.last_condition_step = 0;
  watch.after_wait = false;
  // A new run number makes all stamps of earlier runs stale at once, so no per-line table has to
  // be cleared.
  ++watch.coverage.run;
}

void watch_line(run_watch& watch, const std::string& file, std::uint32_t line) {
  line_coverage& coverage = watch.coverage;
  watch.file_index = file_slot(watch, file, watch.file_index);
  std::vector<std::uint64_t>& counts = coverage.counts[watch.file_index];
  std::vector<std::uint32_t>& stamps = coverage.stamps[watch.file_index];
  if (line >= counts.size()) {
    counts.resize(line + 1, 0);
    stamps.resize(line + 1, 0);
  }
  // The count is of runs that reached the line, not of passes: a line looped over fifty times in
  // one run adds 1.
  if (stamps[line] != coverage.run) {
    stamps[line] = coverage.run;
    ++counts[line];
  }
  // A ring of the latest steps, written before the counter moves on, so the newest entry lies at
  // steps_seen - 1. Writing the whole entry also clears a jump mark left by the step it replaces.
  watch.recent[watch.steps_seen % recent_steps] = {static_cast<std::uint32_t>(watch.file_index), line, false};
  ++watch.steps_seen;
}

// New waits and output are credited to the loop's current step, so this has to be called after the
// step has done its work and before the next step's place is set.
void watch_step(run_watch& watch, const run_loop_state& loop) {
  take_stretch(watch, loop, false);
  if (watch.keep_outputs) note_output(watch, loop);
}

void watch_jump(run_watch& watch) {
  // The mark goes on the step counted last; without the test, a call before the first line would
  // wrap the unsigned index.
  if (watch.steps_seen > 0) watch.recent[(watch.steps_seen - 1) % recent_steps].jump = true;
}

void watch_condition(run_watch& watch, const run_loop_state& loop, std::string_view condition_text, bool sense,
                     bool holds) {
  const std::uint32_t file = step_file_index(watch);
  // The rest of a condition that held runs as the next step on the same line.
  const bool in_rest = watch.last_condition_step != 0 && watch.last_condition_step + 1 == watch.steps_seen &&
                       watch.last_condition_held;
  // With two conditions on one line, the first is judged in step 20 at depth 0 and, if it holds,
  // the second in step 21 at depth 1. A false condition or a step in between starts again at depth
  // 0.
  const std::uint32_t depth = in_rest ? watch.last_condition_depth + 1 : 0;
  watch.last_condition_step = watch.steps_seen;
  watch.last_condition_depth = depth;
  watch.last_condition_held = holds;
  const std::uint32_t index = condition_place(watch, file, loop.step_line, depth, condition_text, sense);
  watched_condition& place = watch.conditions[index];
  // Each outcome has its own stamp, so a condition judged 500 times in a loop adds at most two
  // entries per run, one for false and one for true, each with the values at its first time.
  std::uint32_t& stamp = place.stamps[holds ? 1 : 0];
  if (stamp == watch.coverage.run) return;
  stamp = watch.coverage.run;
  condition_seen seen;
  seen.place = index;
  seen.held = holds;
  seen.decisions = static_cast<std::uint32_t>(loop.run.decisions.taken.count);
  for (std::size_t k = 0; k < place.reads.size(); ++k) seen.values[k] = field_value(loop.run, place.reads[k]).value_or(0);
  watch.conditions_seen.push_back(seen);
}

std::uint8_t text_varies(std::string_view line) {
  // The result is a set of bits, so a line can vary by both sex and class. A backtick that ends
  // the line has no letter after it and stops the scan.
  std::uint8_t varies = 0;
  for (std::size_t at = line.find('`'); at != std::string_view::npos && at + 1 < line.size();
       at = line.find('`', at + 1)) {
    if (is_pronoun_macro(line[at + 1])) varies |= varies_by_sex;
  }
  if (upper_case(line).find("@*@CLASS@*@") != std::string::npos) varies |= varies_by_class;
  return varies;
}

void watch_text(run_watch& watch, const run_loop_state& loop, std::string_view line) {
  const std::uint32_t file = step_file_index(watch);
  text_line_seen& seen = line_entry(watch.text_lines, file, loop.step_line);
  // The line is examined once and the answer is kept across runs, so later showings skip the
  // search and the upper-cased copy.
  if (!seen.known) {
    seen.varies = text_varies(line);
    seen.known = true;
  }
  if (seen.varies == 0) return;
  const player_record& player = loop.run.player;
  std::uint8_t shown = 0;
  // A sex other than 0 or 5 sets no bit, and a class outside 1 to 3 is passed over, which also
  // keeps the shift below in range: class 2 gives shown_class1 shifted by one.
  if ((seen.varies & varies_by_sex) != 0) shown |= player.sex == 0 ? shown_male : player.sex == 5 ? shown_female : 0;
  if ((seen.varies & varies_by_class) != 0 && player.skill_class >= 1 && player.skill_class <= 3) {
    shown |= static_cast<std::uint8_t>(shown_class1 << (player.skill_class - 1));
  }
  if (seen.stamp != watch.coverage.run) {
    seen.stamp = watch.coverage.run;
    seen.shown = 0;
  }
  // Only a showing that adds a form not yet seen in this run is noted. The entry then holds all
  // forms of this showing, including those seen before.
  if ((seen.shown | shown) == seen.shown) return;
  seen.shown |= shown;
  watch.variants_seen.push_back({file, loop.step_line, seen.varies, shown,
                                 static_cast<std::uint32_t>(loop.run.decisions.taken.count)});
}

void watch_change(run_watch& watch, const run_loop_state& loop, field_id field, std::int32_t before,
                  std::int64_t result, std::int32_t stored) {
  const std::uint32_t file = step_file_index(watch);
  // One entry is kept per field and overwritten by each later change, so it tells of the latest
  // change while its position tells which field changed first.
  auto change = std::find_if(watch.changes.begin(), watch.changes.end(),
                             [field](const field_change& c) { return c.field == field; });
  const field_change now{field, file, loop.step_line, before, result, stored};
  if (change == watch.changes.end()) {
    watch.changes.push_back(now);
  } else {
    *change = now;
  }
  // The result is wider than the stored value: 3,000,000,000 cannot fit in 32 bits, so the two
  // differ. Only the first such change of each field goes into the wraps.
  if (result == stored) return;
  const bool known = std::any_of(watch.wraps.begin(), watch.wraps.end(),
                                 [field](const field_change& w) { return w.field == field; });
  if (!known) watch.wraps.push_back(now);
}

void watch_chain(run_watch& watch, const std::string& file, std::uint32_t line) {
  watch.chains_switched.push_back({file, line});
}

void watch_clear(run_watch& watch, const run_loop_state& loop) {
  console_io& c = console();
  // The line that a wait writes itself (the key typed, the pause taken away) was seen.
  const std::uint64_t written = c.lines_written - c.lines_at_wait;
  // After a wait with 13 lines written, 12 count as wiped; with just the wait's own line, none do.
  // A second clear without a wait between takes nothing off, because the flag is dropped below.
  const std::uint64_t lines = watch.after_wait && written > 0 ? written - 1 : written;
  const script_place at{loop.step_file, loop.step_line};
  if (lines > 0) watch.wiped.push_back({lines, watch.last_wait, at});
  watch.after_wait = false;
  // What the screen shows now starts here: a later stretch counts from the clear.
  c.lines_at_wait = c.lines_written;
  watch.last_wait = at;
}

// Catches a wait that came after the last watch_step and marks its stretch as the closing one.
// Lines written with no wait after them give no stretch.
void watch_end_run(run_watch& watch, const run_loop_state& loop) { take_stretch(watch, loop, true); }

std::vector<script_place> repeated_lines(const run_watch& watch) {
  // The later half of the lines kept: what a loop repeats, without the lines
  // that led into it.
  const std::uint64_t kept = std::min<std::uint64_t>(watch.steps_seen, recent_steps);
  // Of 9 steps kept, the last 4 are taken; a single step is still taken although its half is 0.
  // The number cannot exceed steps_seen, so the start of the loop below does not wrap.
  const std::uint64_t taken = std::max<std::uint64_t>(kept / 2, kept == 0 ? 0 : 1);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> lines;
  for (std::uint64_t k = watch.steps_seen - taken; k < watch.steps_seen; ++k) {
    const recent_step& step = watch.recent[k % recent_steps];
    lines.emplace_back(step.file, step.line);
  }
  // Sorting brings equal lines together for unique, so the places come out by file slot and line
  // number, not in the order they ran.
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  std::vector<script_place> places;
  for (const auto& [file, line] : lines) places.push_back({watch.coverage.files[file], line});
  return places;
}

std::vector<script_place> jumps_of_last_round(const run_watch& watch) {
  std::vector<script_place> jumps;
  if (watch.steps_seen == 0) return jumps;
  const std::uint64_t kept = std::min<std::uint64_t>(watch.steps_seen, recent_steps);
  const recent_step& last = watch.recent[(watch.steps_seen - 1) % recent_steps];
  std::vector<recent_step> round;
  for (std::uint64_t back = 2; back <= kept; ++back) {
    const recent_step& step = watch.recent[(watch.steps_seen - back) % recent_steps];
    if (step.file == last.file && step.line == last.line) break;
    if (step.jump) round.push_back(step);
  }
  // The steps were gathered backwards; turning them round gives the order in which the jumps ran,
  // and the search for known places below keeps that order where sorting would lose it.
  std::reverse(round.begin(), round.end());
  for (const recent_step& step : round) {
    const script_place place{watch.coverage.files[step.file], step.line};
    const bool known = std::any_of(jumps.begin(), jumps.end(), [&](const script_place& p) {
      return p.line == place.line && p.file == place.file;
    });
    if (!known) jumps.push_back(place);
  }
  return jumps;
}
