// The tally of an exploration and its bytes.
#include "tester/explore_tally.h"

#include <cstring>
#include <tuple>

#include "tester/explore_bytes.h"
#include "tester/run_summary.h"

namespace {

// Takes `candidate`'s value into `kept` when it is further out, or as far out and played earlier.
bool better(std::int64_t candidate, const run_ref& candidate_run, std::int64_t kept, const run_ref& kept_run,
            bool lower_wins) {
  // The value decides alone here, so a later run with a further value still wins; the run counts
  // in a tie alone.
  if (candidate != kept) return lower_wins ? candidate < kept : candidate > kept;
  return preferred(candidate_run, kept_run);
}

// Writes the fields in exactly the order in which read_tally takes them; nothing in the bytes
// names a field, so a change here needs the same change there. Each map or list goes out as its
// size and then its entries. The maps are sorted, so equal tallies give equal bytes.
void write_tally(byte_writer& w, const explore_tally& t) {
  w.number(t.runs);
  w.number(t.coverage.size());
  for (const auto& [file, counts] : t.coverage) {
    w.text(file);
    w.number(counts.size());
    for (std::uint64_t c : counts) w.number(c);
  }
  w.number(t.endings.size());
  for (const auto& [key, e] : t.endings) {
    w.number(static_cast<std::uint64_t>(key.first));
    w.text(key.second);
    w.number(e.runs);
    w.ref(e.example);
  }
  w.number(t.changes.size());
  for (const auto& [row, c] : t.changes) {
    w.number(row);
    // The cast keeps all 64 bits of a negative change: -5 goes out as 2^64 - 5 and the cast back
    // in read_tally makes it -5 again.
    w.number(static_cast<std::uint64_t>(c.lowest));
    w.number(static_cast<std::uint64_t>(c.highest));
    w.ref(c.lowest_run);
    w.ref(c.highest_run);
    // Both flags share one number: a row seen but unchanged gives 2, one seen and changed gives 3.
    w.number((c.changed ? 1u : 0u) | (c.seen ? 2u : 0u));
  }
  w.number(t.problems.size());
  for (const auto& [key, p] : t.problems) {
    w.text(std::get<0>(key));
    w.number(std::get<1>(key));
    w.text(std::get<2>(key));
    w.number(p.runs);
    w.ref(p.example);
    w.number(p.lines.size());
    for (const script_place& place : p.lines) w.place(place);
  }
  w.number(t.stretches.size());
  for (const auto& [key, s] : t.stretches) {
    w.text(std::get<0>(key));
    w.number(std::get<1>(key));
    w.text(std::get<2>(key));
    w.number(std::get<3>(key));
    w.number(s.lines);
    w.number(s.runs);
    w.ref(s.example);
  }
  w.number(t.longest.lines);
  w.place(t.longest.from);
  w.place(t.longest.to);
  w.ref(t.longest_run);
}

// Fills a tally that must be empty, since the lists are appended to. Every loop also stops once
// r.ok is false, so a bad count cannot keep it running; the tally is then left half filled and
// decode_result reports the failure.
void read_tally(byte_reader& r, explore_tally& t) {
  t.runs = r.number();
  for (std::uint64_t n = r.count(); n > 0 && r.ok; --n) {
    std::vector<std::uint64_t>& counts = t.coverage[r.text()];
    for (std::uint64_t k = r.count(); k > 0 && r.ok; --k) counts.push_back(r.number());
  }
  for (std::uint64_t n = r.count(); n > 0 && r.ok; --n) {
    const auto kind = static_cast<ending_kind>(r.number());
    std::string detail = r.text();
    ending_tally& e = t.endings[{kind, detail}];
    e.runs = r.number();
    e.example = r.ref();
  }
  for (std::uint64_t n = r.count(); n > 0 && r.ok; --n) {
    change_tally& c = t.changes[static_cast<std::size_t>(r.number())];
    c.lowest = static_cast<std::int64_t>(r.number());
    c.highest = static_cast<std::int64_t>(r.number());
    c.lowest_run = r.ref();
    c.highest_run = r.ref();
    const std::uint64_t flags = r.number();
    c.changed = (flags & 1u) != 0;
    c.seen = (flags & 2u) != 0;
  }
  for (std::uint64_t n = r.count(); n > 0 && r.ok; --n) {
    std::string file = r.text();
    const std::uint32_t line = r.small();
    std::string text = r.text();
    // The key's three parts precede the entry in the bytes, so they are read before the entry is
    // made.
    problem_tally& p = t.problems[{file, line, text}];
    p.runs = r.number();
    p.example = r.ref();
    for (std::uint64_t k = r.count(); k > 0 && r.ok; --k) p.lines.push_back(r.place());
  }
  for (std::uint64_t n = r.count(); n > 0 && r.ok; --n) {
    std::string from = r.text();
    const std::uint32_t from_line = r.small();
    std::string to = r.text();
    const std::uint32_t to_line = r.small();
    stretch_tally& s = t.stretches[{from, from_line, to, to_line}];
    s.lines = r.number();
    s.runs = r.number();
    s.example = r.ref();
  }
  t.longest.lines = r.number();
  t.longest.from = r.place();
  t.longest.to = r.place();
  t.longest_run = r.ref();
}

}  // namespace

// With S summary rows, rows S to S+4 are USER1 to USER5 and row S+5 is VARIABLE1: the names count
// from 1, the rows from 0.
std::string change_row_name(std::size_t row) {
  const std::size_t summary = summary_rows().size();
  if (row < summary) return std::string(summary_rows()[row].name);
  if (row < summary + user_rows) return "USER" + std::to_string(row - summary + 1);
  return "VARIABLE" + std::to_string(row - summary - user_rows + 1);
}

bool preferred(const run_ref& a, const run_ref& b) {
  constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
  // The largest order marks a run that is none. It needs its own test because its seed is 0, which
  // would otherwise beat every higher seed. Two such runs give false.
  if (a.order == none || b.order == none) return b.order == none && a.order != none;
  // The tuples compare part by part, the length being that of the replay text in characters. The
  // comparison is strict, so a run is not preferred to itself and a full tie leaves the kept run
  // in place.
  return std::make_tuple(a.seed, a.replay.size(), a.order) < std::make_tuple(b.seed, b.replay.size(), b.order);
}

// A fresh entry holds a run that is none, so the first real candidate gets in without a special
// case.
void keep_first(run_ref& kept, const run_ref& candidate) {
  if (preferred(candidate, kept)) kept = candidate;
}

// Adds line by line, files[k] going with counts[k]. It leaves tally.runs alone, as the other add
// functions do; the caller counts the runs.
void add_coverage(explore_tally& tally, const line_coverage& coverage) {
  for (std::size_t k = 0; k < coverage.files.size(); ++k) {
    std::vector<std::uint64_t>& counts = tally.coverage[coverage.files[k]];
    const std::vector<std::uint64_t>& add = coverage.counts[k];
    // Grows the list but does not shrink it: counts {1,2} plus {0,1,1} become {1,3,1}.
    if (counts.size() < add.size()) counts.resize(add.size(), 0);
    for (std::size_t line = 0; line < add.size(); ++line) counts[line] += add[line];
  }
}

void add_ending(explore_tally& tally, ending_kind kind, const std::string& detail, const run_ref& run) {
  ending_tally& ending = tally.endings[{kind, detail}];
  ++ending.runs;
  keep_first(ending.example, run);
}

void add_change(explore_tally& tally, std::size_t row, std::int64_t change, bool changed, const run_ref& run) {
  change_tally& span = tally.changes[row];
  // An entry not seen yet holds zeros that are no real changes. Without this test a first change
  // of 100 would leave the lowest at 0.
  if (!span.seen || better(change, run, span.lowest, span.lowest_run, true)) {
    span.lowest = change;
    span.lowest_run = run;
  }
  if (!span.seen || better(change, run, span.highest, span.highest_run, false)) {
    span.highest = change;
    span.highest_run = run;
  }
  // Set after both ends are taken: set between them, a first change of -5 would be compared with
  // the initial 0 and the highest would stay 0.
  span.seen = true;
  span.changed = span.changed || changed;
}

void add_problem(explore_tally& tally, const problem_key& key, const run_ref& run,
                 const std::vector<script_place>& lines) {
  problem_tally& problem = tally.problems[key];
  ++problem.runs;
  // The lines belong to the example, so both are replaced together, even when the new run brings
  // no lines.
  if (preferred(run, problem.example)) {
    problem.example = run;
    problem.lines = lines;
  }
}

void add_stretch(explore_tally& tally, const screen_stretch& stretch, bool is_long, const run_ref& run) {
  // The longest stretch is updated before the test of is_long, so short ones compete for it too.
  // The test for more than 0 lines keeps a tie at zero from naming a run for an empty stretch.
  if (stretch.lines > tally.longest.lines ||
      (stretch.lines == tally.longest.lines && stretch.lines > 0 && preferred(run, tally.longest_run))) {
    tally.longest = stretch;
    tally.longest_run = run;
  }
  if (!is_long) return;
  stretch_tally& kept = tally.stretches[{stretch.from.file, stretch.from.line, stretch.to.file, stretch.to.line}];
  ++kept.runs;
  // Stretches with the same two places share an entry, which keeps the greatest length and the
  // preferred run among those that reached it.
  if (stretch.lines > kept.lines || (stretch.lines == kept.lines && preferred(run, kept.example))) {
    kept.lines = stretch.lines;
    kept.example = run;
  }
}

// Applies the same choices as the add functions, with whole entries in place of single runs:
// counts are summed, and extremes and examples are chosen again. This makes the result independent
// of the order of merging, as long as each run has its own order number. A new rule in an add
// function belongs here too.
void merge_tally(explore_tally& into, const explore_tally& from) {
  into.runs += from.runs;
  for (const auto& [file, add] : from.coverage) {
    std::vector<std::uint64_t>& counts = into.coverage[file];
    if (counts.size() < add.size()) counts.resize(add.size(), 0);
    for (std::size_t line = 0; line < add.size(); ++line) counts[line] += add[line];
  }
  for (const auto& [key, e] : from.endings) {
    ending_tally& kept = into.endings[key];
    kept.runs += e.runs;
    keep_first(kept.example, e.example);
  }
  for (const auto& [row, c] : from.changes) {
    // Skipped before the lookup, so that an unseen row neither creates an entry nor brings its
    // zeros into a span.
    if (!c.seen) continue;
    change_tally& span = into.changes[row];
    if (!span.seen || better(c.lowest, c.lowest_run, span.lowest, span.lowest_run, true)) {
      span.lowest = c.lowest;
      span.lowest_run = c.lowest_run;
    }
    if (!span.seen || better(c.highest, c.highest_run, span.highest, span.highest_run, false)) {
      span.highest = c.highest;
      span.highest_run = c.highest_run;
    }
    span.seen = true;
    span.changed = span.changed || c.changed;
  }
  for (const auto& [key, p] : from.problems) {
    problem_tally& kept = into.problems[key];
    kept.runs += p.runs;
    // As in add_problem, the lines follow the example they came from and are not joined.
    if (preferred(p.example, kept.example)) {
      kept.example = p.example;
      kept.lines = p.lines;
    }
  }
  for (const auto& [key, s] : from.stretches) {
    stretch_tally& kept = into.stretches[key];
    kept.runs += s.runs;
    if (s.lines > kept.lines || (s.lines == kept.lines && preferred(s.example, kept.example))) {
      kept.lines = s.lines;
      kept.example = s.example;
    }
  }
  if (from.longest.lines > into.longest.lines ||
      (from.longest.lines == into.longest.lines && from.longest.lines > 0 &&
       preferred(from.longest_run, into.longest_run))) {
    into.longest = from.longest;
    into.longest_run = from.longest_run;
  }
}

// The tally comes first, then each path's decisions behind their count. A path without decisions
// is written as a count of 0, which keeps the later paths at their positions.
std::string encode_result(const worker_result& result) {
  byte_writer w;
  write_tally(w, result.tally);
  w.number(result.decisions.size());
  for (const std::vector<decision_taken>& run : result.decisions) {
    w.number(run.size());
    for (const decision_taken& d : run) {
      w.number(static_cast<std::uint64_t>(d.kind));
      w.text(d.answer);
      w.text(d.choices);
      w.number(d.range);
      w.text(d.what);
      w.text(d.file);
      w.number(d.line);
      w.number(d.state);
    }
  }
  // A member is not moved out by a plain return, so the move saves copying the bytes.
  return std::move(w.bytes);
}

bool decode_result(const std::string& bytes, worker_result& result) {
  byte_reader r{bytes};
  // Clears what the caller passed in, because read_tally and the loops below append. After a
  // failure the result may hold part of the data and must not be used.
  result = {};
  read_tally(r, result.tally);
  for (std::uint64_t n = r.count(); n > 0 && r.ok; --n) {
    std::vector<decision_taken>& run = result.decisions.emplace_back();
    for (std::uint64_t k = r.count(); k > 0 && r.ok; --k) {
      decision_taken& d = run.emplace_back();
      d.kind = static_cast<decision_kind>(r.number());
      d.answer = r.text();
      d.choices = r.text();
      d.range = r.small();
      d.what = r.text();
      d.file = r.text();
      d.line = r.small();
      d.state = r.number();
    }
  }
  // Reading without an error is not enough: bytes left over after the last decision also mean that
  // this is not one whole result.
  return r.ok && r.at == bytes.size();
}
