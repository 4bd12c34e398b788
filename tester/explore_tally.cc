// The tally of an exploration and its bytes.
#include "tester/explore_tally.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "tester/explore_bytes.h"
#include "tester/run_summary.h"

namespace {

// Takes `candidate`'s value into `kept` when it is further out, or as far out and played earlier.
bool better(std::int64_t candidate, const run_ref& candidate_run, std::int64_t kept, const run_ref& kept_run,
            bool lower_wins) {
  // Two equal values are settled by their runs, so the run a span names does not depend on which
  // tally was merged first. With lower_wins, -5 replaces 3; without it, 3 replaces -5.
  if (candidate != kept) return lower_wins ? candidate < kept : candidate > kept;
  return preferred(candidate_run, kept_run);
}

// Takes a span's ends (or a whole span) into another.
void take_span(change_tally& span, std::int64_t lowest, const run_ref& lowest_run, std::int64_t highest,
               const run_ref& highest_run, bool changed, bool out_of_range) {
  // An unseen span holds zeros that stand for no run. Without the test of `seen`, a first change
  // of +7 would leave `lowest` at 0, since 7 is not below it.
  if (!span.seen || better(lowest, lowest_run, span.lowest, span.lowest_run, true)) {
    span.lowest = lowest;
    span.lowest_run = lowest_run;
  }
  if (!span.seen || better(highest, highest_run, span.highest, span.highest_run, false)) {
    span.highest = highest;
    span.highest_run = highest_run;
  }
  // Set only after both ends were tested, since the second test must still find the span unseen
  // when the first run comes in.
  span.seen = true;
  span.changed = span.changed || changed;
  span.out_of_range = span.out_of_range || out_of_range;
}

// The counts add up, but the example, its detail and its lines move together, so that the detail
// describes the run that is named. In a new entry the example is a run that is none, which any
// played run beats.
void take_problem(problem_tally& kept, std::uint64_t runs, const run_ref& example, const std::string& detail,
                  const std::vector<script_place>& lines) {
  kept.runs += runs;
  if (preferred(example, kept.example)) {
    kept.example = example;
    kept.detail = detail;
    kept.lines = lines;
  }
}

void take_stretch(stretch_tally& kept, std::uint64_t lines, std::uint64_t runs, const run_ref& example) {
  kept.runs += runs;
  // A longer stretch wins outright, and `preferred` decides only between equal lengths. The runs
  // above are added either way, so `runs` covers shorter stretches between the same two places
  // too.
  if (lines > kept.lines || (lines == kept.lines && preferred(example, kept.example))) {
    kept.lines = lines;
    kept.example = example;
  }
}

void take_longest(explore_tally& tally, const screen_stretch& stretch, const run_ref& run) {
  // The test for more than 0 lines keeps a run without any screen lines from being named: with
  // both lengths at 0, its reference would otherwise beat the empty one.
  if (stretch.lines > tally.longest.lines ||
      (stretch.lines == tally.longest.lines && stretch.lines > 0 && preferred(run, tally.longest_run))) {
    tally.longest = stretch;
    tally.longest_run = run;
  }
}

// Adds runs per line into others.
void add_counts(std::vector<std::uint64_t>& counts, const std::vector<std::uint64_t>& add) {
  // Grows the list but does not shrink it, so either side may be the longer one: {0, 2} and {0, 1,
  // 4} give {0, 3, 4}.
  if (counts.size() < add.size()) counts.resize(add.size(), 0);
  for (std::size_t line = 0; line < add.size(); ++line) counts[line] += add[line];
}

void take_condition(condition_tally& kept, const condition_tally& from) {
  // Only a new entry takes the text, the sense and the reads; later tallies for the same key add
  // counts and examples. The test must come before the runs are added. `why` and `tried` are not
  // merged here, nor are they among the bytes of a tally.
  if (kept.runs == 0 && kept.text.empty()) {
    kept.text = from.text;
    kept.sense = from.sense;
    kept.reads = from.reads;
  }
  kept.runs += from.runs;
  for (std::size_t k = 0; k < 2; ++k) {
    kept.taken[k] += from.taken[k];
    keep_first(kept.example[k], from.example[k]);
  }
}

void take_question(question_tally& kept, const question_tally& from) {
  kept.runs += from.runs;
  kept.back += from.back;
  kept.unended += from.unended;
  // The jumps belong to the last round of the example's run, so they are replaced only together
  // with it.
  if (preferred(from.example, kept.example)) {
    kept.example = from.example;
    kept.jumps = from.jumps;
  }
}

void write_places(byte_writer& w, const std::vector<script_place>& places) {
  w.number(places.size());
  for (const script_place& place : places) w.place(place);
}

std::vector<script_place> read_places(byte_reader& r) {
  std::vector<script_place> places;
  // Each round tests r.ok, so once the reader has failed the loop ends, however many places the
  // count promised. The other reading loops here do the same.
  for (std::uint64_t k = r.count(); k > 0 && r.ok; --k) places.push_back(r.place());
  return places;
}

// The page estimates and the album's sum of them are not written: the reader gets them again from
// the cells through add_screen.
void write_screens(byte_writer& w, const screen_album& album) {
  w.number(album.screens.size());
  for (const auto& [key, screen] : album.screens) {
    w.number(key.first);
    w.text(key.second);
    w.number(screen.runs);
    w.ref(screen.example);
    w.number(screen.example_index);
    w.place(screen.wait);
    write_places(w, screen.lines);
    w.number(screen.players);
  }
  w.number(album.seen.size());
  for (std::uint64_t hash : album.seen) w.number(hash);
  w.number(album.variants.size());
  for (const auto& [wait, players] : album.variants) {
    w.number(std::get<0>(wait));
    w.number(std::get<1>(wait));
    w.number(std::get<2>(wait));
    w.number(players.size());
    for (const auto& [player, hash] : players) {
      w.number(player);
      w.number(hash);
    }
  }
}

void read_screens(byte_reader& r, screen_album& album) {
  for (std::uint64_t n = r.count(); n > 0 && r.ok; --n) {
    screen_key key;
    key.first = r.number();
    key.second = r.text();
    screen_tally screen;
    screen.runs = r.number();
    screen.example = r.ref();
    screen.example_index = r.small();
    screen.wait = r.place();
    screen.lines = read_places(r);
    screen.players = static_cast<std::uint8_t>(r.number());
    // Going through add_screen rebuilds page_bytes and the album's byte sum, which a plain
    // insertion would leave at 0. A screen whose fields could not all be read is left out.
    if (r.ok) add_screen(album, key, screen);
  }
  // These go in beside the hashes add_screen has already noted, because the set can also hold
  // hashes of screens the album no longer keeps.
  for (std::uint64_t n = r.count(); n > 0 && r.ok; --n) album.seen.insert(r.number());
  for (std::uint64_t n = r.count(); n > 0 && r.ok; --n) {
    const std::uint32_t seed = r.small();
    const std::uint64_t rest = r.number();
    const std::uint32_t index = r.small();
    std::map<std::uint8_t, std::uint64_t>& players = album.variants[{seed, rest, index}];
    for (std::uint64_t k = r.count(); k > 0 && r.ok; --k) {
      const auto player = static_cast<std::uint8_t>(r.number());
      players[player] = r.number();
    }
  }
}

// The bytes carry no field names or tags: the order of the calls is the format. A field added,
// dropped or moved here needs the same change at the same place in read_tally. Maps and lists
// start with their size; arrays of fixed length go without one.
void write_tally(byte_writer& w, const explore_tally& t) {
  w.number(t.runs);
  w.number(t.coverage.size());
  for (const auto& [file, counts] : t.coverage) {
    w.text(file);
    w.number(counts.size());
    for (std::uint64_t c : counts) w.number(c);
  }
  w.number(t.conditions.size());
  for (const auto& [key, c] : t.conditions) {
    w.text(std::get<0>(key));
    w.number(std::get<1>(key));
    w.number(std::get<2>(key));
    w.text(c.text);
    w.number(c.sense ? 1 : 0);
    w.number(c.reads.size());
    for (field_id f : c.reads) w.number(static_cast<std::uint64_t>(f));
    w.number(c.runs);
    for (std::size_t k = 0; k < 2; ++k) {
      w.number(c.taken[k]);
      w.example(c.example[k]);
    }
  }
  w.number(t.variants.size());
  for (const auto& [key, v] : t.variants) {
    w.text(std::get<0>(key));
    w.number(std::get<1>(key));
    w.number(v.varies);
    w.number(v.shown);
    w.example(v.example);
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
    // Signed values travel as their unsigned 64-bit pattern: -100 goes out as 2^64 - 100, and the
    // cast in read_tally turns it back into -100.
    w.number(static_cast<std::uint64_t>(c.lowest));
    w.number(static_cast<std::uint64_t>(c.highest));
    w.ref(c.lowest_run);
    w.ref(c.highest_run);
    // Three flags in one number: a span that is changed and seen, but not out of range, is written
    // as 1 + 2 = 3. read_tally tests the same bits.
    w.number((c.changed ? 1u : 0u) | (c.seen ? 2u : 0u) | (c.out_of_range ? 4u : 0u));
  }
  w.number(t.flag_changes.size());
  for (const auto& [word, f] : t.flag_changes) {
    w.text(word);
    for (std::size_t k = 0; k < 2; ++k) {
      w.number(f.runs[k]);
      w.ref(f.example[k]);
    }
  }
  // No count goes first, since both sides loop over the same user_rows names; a change of
  // user_rows changes the format.
  for (const std::string& name : t.user_names) w.text(name);
  w.number(t.questions.size());
  for (const auto& [key, q] : t.questions) {
    w.text(std::get<0>(key));
    w.number(std::get<1>(key));
    w.number(q.runs);
    w.number(q.back);
    w.number(q.unended);
    w.ref(q.example);
    write_places(w, q.jumps);
  }
  w.number(t.chains.size());
  for (const auto& [key, c] : t.chains) {
    w.text(std::get<0>(key));
    w.number(std::get<1>(key));
    w.number(c.unrun);
    w.number(c.switched);
    w.text(c.target);
    w.ref(c.example);
  }
  w.number(t.problems.size());
  for (const auto& [key, p] : t.problems) {
    w.text(std::get<0>(key));
    w.number(std::get<1>(key));
    w.text(std::get<2>(key));
    w.number(p.runs);
    w.ref(p.example);
    w.text(p.detail);
    write_places(w, p.lines);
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
  write_screens(w, t.screens);
}

// Expects an empty tally: coverage counts and condition reads are appended, so old entries would
// mix with the new ones. decode_result clears its result first. When the reader fails midway, the
// tally stays partly filled.
void read_tally(byte_reader& r, explore_tally& t) {
  t.runs = r.number();
  for (std::uint64_t n = r.count(); n > 0 && r.ok; --n) {
    // The file name must be read before the count that follows it, as write_tally put them. The
    // entry is made even when that count is 0.
    std::vector<std::uint64_t>& counts = t.coverage[r.text()];
    for (std::uint64_t k = r.count(); k > 0 && r.ok; --k) counts.push_back(r.number());
  }
  for (std::uint64_t n = r.count(); n > 0 && r.ok; --n) {
    std::string file = r.text();
    const std::uint32_t line = r.small();
    const std::uint32_t depth = r.small();
    condition_tally& c = t.conditions[{file, line, depth}];
    c.text = r.text();
    c.sense = r.number() != 0;
    for (std::uint64_t k = r.count(); k > 0 && r.ok; --k) c.reads.push_back(static_cast<field_id>(r.number()));
    c.runs = r.number();
    for (std::size_t k = 0; k < 2; ++k) {
      c.taken[k] = r.number();
      c.example[k] = r.example();
    }
  }
  for (std::uint64_t n = r.count(); n > 0 && r.ok; --n) {
    std::string file = r.text();
    variant_tally& v = t.variants[{file, r.small()}];
    v.varies = static_cast<std::uint8_t>(r.number());
    v.shown = static_cast<std::uint8_t>(r.number());
    v.example = r.example();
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
    c.out_of_range = (flags & 4u) != 0;
  }
  for (std::uint64_t n = r.count(); n > 0 && r.ok; --n) {
    flag_change_tally& f = t.flag_changes[r.text()];
    for (std::size_t k = 0; k < 2; ++k) {
      f.runs[k] = r.number();
      f.example[k] = r.ref();
    }
  }
  for (std::string& name : t.user_names) name = r.text();
  for (std::uint64_t n = r.count(); n > 0 && r.ok; --n) {
    std::string file = r.text();
    question_tally& q = t.questions[{file, r.small()}];
    q.runs = r.number();
    q.back = r.number();
    q.unended = r.number();
    q.example = r.ref();
    q.jumps = read_places(r);
  }
  for (std::uint64_t n = r.count(); n > 0 && r.ok; --n) {
    std::string file = r.text();
    chain_tally& c = t.chains[{file, r.small()}];
    c.unrun = r.number();
    c.switched = r.number();
    c.target = r.text();
    c.example = r.ref();
  }
  for (std::uint64_t n = r.count(); n > 0 && r.ok; --n) {
    std::string file = r.text();
    const std::uint32_t line = r.small();
    std::string text = r.text();
    problem_tally& p = t.problems[{file, line, text}];
    p.runs = r.number();
    p.example = r.ref();
    p.detail = r.text();
    p.lines = read_places(r);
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
  read_screens(r, t.screens);
}

}  // namespace

// The four kinds not listed (an end command, the end of the file, a missing label, a runtime
// error) count as real ends. A new kind counts as one too until it is added here.
bool stopped_ending(ending_kind kind) {
  return kind == ending_kind::step_bound || kind == ending_kind::total_bound || kind == ending_kind::revisited ||
         kind == ending_kind::decision_bound || kind == ending_kind::answers_misfit;
}

// Rows are numbered in three blocks, one after the other. If the summary has S rows, row S is
// USER1, row S + 4 is USER5 and row S + 5 is VARIABLE1. A USER row named "Keys" in the header
// gives "Keys (USER1)".
std::string change_row_name(const explore_tally& tally, std::size_t row) {
  const std::size_t summary = summary_rows().size();
  if (row < summary) return std::string(summary_rows()[row].name);
  if (row < summary + user_rows) {
    const std::string variable = "USER" + std::to_string(row - summary + 1);
    const std::string& name = tally.user_names[row - summary];
    return name.empty() ? variable : name + " (" + variable + ")";
  }
  return "VARIABLE" + std::to_string(row - summary - user_rows + 1);
}

// Compares the file first and the line only within one file. add_screen merges its sorted lists by
// this order, so lists handed to it must be sorted the same way.
bool place_before(const script_place& a, const script_place& b) {
  return std::tie(a.file, a.line) < std::tie(b.file, b.line);
}

bool preferred(const run_ref& a, const run_ref& b) {
  constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
  // The highest order number marks a run that is none. A played run beats it, and of two such
  // references neither is preferred, so a kept reference is not replaced by an empty one.
  if (a.order == none || b.order == none) return b.order == none && a.order != none;
  // Settings and replay are compared by the length of their strings, not by their content. With
  // equal seeds, a run with no settings and a replay of 10 characters beats one with "GOLD=99" and
  // no replay. Two identical references give false, so the kept one stays.
  return std::make_tuple(a.seed, a.settings.size(), a.replay.size(), a.order) <
         std::make_tuple(b.seed, b.settings.size(), b.replay.size(), b.order);
}

void keep_first(run_ref& kept, const run_ref& candidate) {
  if (preferred(candidate, kept)) kept = candidate;
}

void keep_first(place_example& kept, const place_example& candidate) {
  // The whole example is replaced, since its decision count and values were taken in that run and
  // mean nothing beside another.
  if (preferred(candidate.run, kept.run)) kept = candidate;
}

// files and counts run in parallel: counts[k] holds the lines of files[k], so there must be a list
// of counts for each file.
void add_coverage(explore_tally& tally, const line_coverage& coverage) {
  for (std::size_t k = 0; k < coverage.files.size(); ++k) {
    add_counts(tally.coverage[coverage.files[k]], coverage.counts[k]);
  }
}

void add_condition(explore_tally& tally, const condition_key& key, const condition_tally& condition) {
  take_condition(tally.conditions[key], condition);
}

void add_variant(explore_tally& tally, const place_key& key, const variant_tally& variant) {
  variant_tally& kept = tally.variants[key];
  // The bits are united rather than counted: bit 1 from one run and bit 2 from another give 3, and
  // taking in the same run again changes nothing.
  kept.varies |= variant.varies;
  kept.shown |= variant.shown;
  keep_first(kept.example, variant.example);
}

void add_ending(explore_tally& tally, ending_kind kind, const std::string& detail, const run_ref& run) {
  ending_tally& ending = tally.endings[{kind, detail}];
  // Each call stands for one run. merge_tally therefore adds the counts of endings itself instead
  // of calling this.
  ++ending.runs;
  keep_first(ending.example, run);
}

void add_change(explore_tally& tally, std::size_t row, std::int64_t change, bool changed, const run_ref& run,
                bool out_of_range) {
  // One run's change is a span whose two ends are the same value and the same run.
  take_span(tally.changes[row], change, run, change, run, changed, out_of_range);
}

void add_flag_change(explore_tally& tally, const std::string& word, bool now, const run_ref& run) {
  flag_change_tally& flag = tally.flag_changes[word];
  ++flag.runs[now ? 1 : 0];
  keep_first(flag.example[now ? 1 : 0], run);
}

void add_problem(explore_tally& tally, const problem_key& key, const run_ref& run, const std::string& detail,
                 const std::vector<script_place>& lines) {
  take_problem(tally.problems[key], 1, run, detail, lines);
}

void add_stretch(explore_tally& tally, const screen_stretch& stretch, bool is_long, const run_ref& run) {
  // Comes before the test of is_long, because a stretch that is not long can still be the longest
  // one so far.
  take_longest(tally, stretch, run);
  if (!is_long) return;
  take_stretch(tally.stretches[{stretch.from.file, stretch.from.line, stretch.to.file, stretch.to.line}],
               stretch.lines, 1, run);
}

// Counts are added and examples chosen by `preferred`, so workers' tallies may come in any order
// without changing the sums or the runs named. `from` is left as it was; entries missing in `into`
// are made on the way.
void merge_tally(explore_tally& into, const explore_tally& from) {
  into.runs += from.runs;
  for (const auto& [file, add] : from.coverage) add_counts(into.coverage[file], add);
  for (const auto& [key, c] : from.conditions) add_condition(into, key, c);
  for (const auto& [key, v] : from.variants) add_variant(into, key, v);
  for (const auto& [key, e] : from.endings) {
    ending_tally& kept = into.endings[key];
    kept.runs += e.runs;
    keep_first(kept.example, e.example);
  }
  for (const auto& [row, c] : from.changes) {
    // An unseen span is skipped, as its zeros are no run's result: they would stretch a span of 5
    // to 9 down to 0.
    if (c.seen) take_span(into.changes[row], c.lowest, c.lowest_run, c.highest, c.highest_run, c.changed, c.out_of_range);
  }
  for (const auto& [word, f] : from.flag_changes) {
    flag_change_tally& kept = into.flag_changes[word];
    for (std::size_t k = 0; k < 2; ++k) {
      kept.runs[k] += f.runs[k];
      keep_first(kept.example[k], f.example[k]);
    }
  }
  for (std::size_t k = 0; k < user_rows; ++k) {
    const std::string& name = from.user_names[k];
    // When two tallies give different names, the one first in string order stays, whichever was
    // merged first. An empty name does not replace a given one.
    if (!name.empty() && (into.user_names[k].empty() || name < into.user_names[k])) into.user_names[k] = name;
  }
  for (const auto& [key, q] : from.questions) take_question(into.questions[key], q);
  for (const auto& [key, c] : from.chains) {
    chain_tally& kept = into.chains[key];
    kept.unrun += c.unrun;
    kept.switched += c.switched;
    if (kept.target.empty()) kept.target = c.target;
    keep_first(kept.example, c.example);
  }
  for (const auto& [key, p] : from.problems) take_problem(into.problems[key], p.runs, p.example, p.detail, p.lines);
  for (const auto& [key, s] : from.stretches) take_stretch(into.stretches[key], s.lines, s.runs, s.example);
  take_longest(into, from.longest, from.longest_run);
  for (const auto& [key, screen] : from.screens.screens) add_screen(into.screens, key, screen);
  // Needed beside the screens above: `from` may have dropped screens past its bound while still
  // holding their hashes, and those count as seen too.
  into.screens.seen.insert(from.screens.seen.begin(), from.screens.seen.end());
  for (const auto& [wait, players] : from.screens.variants) {
    for (const auto& [player, hash] : players) add_screen_variant(into.screens, wait, player, hash);
  }
  // The calls above bound the album only when it has grown past twice its limits, and the hashes
  // were put in without a test, so it is brought down to its limits here.
  bound_screens(into.screens);
}

std::uint64_t screen_page_bytes(const std::string& cells) {
  // The page's head and what it says of the screen, then each cell's glyph
  // (one byte in ASCII, up to three else) and a span at each change of colour.
  std::uint64_t bytes = 3000;
  // No cell has the colour -1, so the first visible glyph is charged for a span. A row of two
  // cells, "A" and "B" in one colour, comes to 3000 + 40 + 2 + 1 = 3043 bytes.
  int colour = -1;
  for (std::size_t at = 0; at < cells.size();) {
    // Each row starts with a byte giving its number of cells, followed by two bytes for each cell,
    // glyph and colour. The cast keeps lengths above 127 from turning negative.
    const std::size_t row = static_cast<unsigned char>(cells[at++]);
    // The second test stops at the end of the cells when a row promises more than there are. Each
    // outer round uses up at least the length byte, so the loop ends on any input.
    for (std::size_t k = 0; k < row && at + 1 < cells.size(); ++k, at += 2) {
      const auto glyph = static_cast<unsigned char>(cells[at]);
      bytes += glyph >= 32 && glyph < 127 ? 1 : 3;
      const int cell_colour = static_cast<unsigned char>(cells[at + 1]);
      // A space is charged its one byte but starts no span, and the colour before it carries on:
      // red, space, red needs one span, not two.
      if (glyph != ' ' && cell_colour != colour) {
        bytes += 40;
        colour = cell_colour;
      }
    }
    ++bytes;
  }
  return bytes;
}

void add_screen(screen_album& album, const screen_key& key, const screen_tally& screen) {
  album.seen.insert(key.first);
  // Finds the entry or makes an empty one. Only a new one adds its page estimate, so album.bytes
  // counts each screen once however many runs showed it.
  auto [entry, fresh] = album.screens.try_emplace(key);
  screen_tally& kept = entry->second;
  if (fresh) {
    kept.page_bytes = screen_page_bytes(key.second);
    album.bytes += kept.page_bytes;
  }
  kept.runs += screen.runs;
  // The index counts among the screens of the example's own run, and the wait is where that run
  // stood, so all three change together.
  if (preferred(screen.example, kept.example)) {
    kept.example = screen.example;
    kept.example_index = screen.example_index;
    kept.wait = screen.wait;
  }
  std::vector<script_place> lines;
  std::merge(kept.lines.begin(), kept.lines.end(), screen.lines.begin(), screen.lines.end(), std::back_inserter(lines),
             place_before);
  lines.erase(std::unique(lines.begin(), lines.end(),
                          [](const script_place& a, const script_place& b) { return a.line == b.line && a.file == b.file; }),
              lines.end());
  // Cut only after merging, so the first places of the union stay. A dropped place has a full list
  // of places before it and could not come back in later, so the order of adding does not matter.
  if (lines.size() > most_screen_lines) lines.resize(most_screen_lines);
  kept.lines = std::move(lines);
  kept.players |= screen.players;
  // Bounding walks the kept screens, so it waits until a limit is passed twice over instead of
  // running at each call. It may erase the entry `kept` refers to, so `kept` must not be used
  // after it.
  if (album.screens.size() > 2 * most_screens || album.bytes > 2 * most_screen_bytes ||
      album.seen.size() > 2 * (most_counted_screens + 1)) {
    bound_screens(album);
  }
}

void add_screen_variant(screen_album& album, const screen_wait_key& wait, std::uint8_t player, std::uint64_t hash) {
  std::map<std::uint8_t, std::uint64_t>& players = album.variants[wait];
  auto [entry, fresh] = players.try_emplace(player, hash);
  // If one kind of player is noted with two hashes at the same wait, the smaller stays, which
  // gives the same result in any order.
  if (!fresh) entry->second = std::min(entry->second, hash);
  if (album.variants.size() > 2 * most_variant_waits) bound_screens(album);
}

// Keeps the front of the map in key order. More screens can only push a dropped one further back,
// so a dropped screen could not have returned within the bound, and its lost counts do not matter.
void bound_screens(screen_album& album) {
  std::size_t count = 0;
  std::uint64_t bytes = 0;
  auto entry = album.screens.begin();
  for (; entry != album.screens.end(); ++entry) {
    ++count;
    bytes += entry->second.page_bytes;
    // Tested after the entry was counted: with small pages the 2001st screen trips it and stays,
    // so 2001 remain. The byte limit works the same way, and a sum exactly at the limit is still
    // within it.
    if (count > most_screens || bytes > most_screen_bytes) {
      ++entry;  // the first past the bound stays
      break;
    }
  }
  album.screens.erase(entry, album.screens.end());
  // The sum covers just the entries left, the one past the bound included, so later additions go
  // on from a true total.
  album.bytes = bytes;
  while (album.seen.size() > most_counted_screens + 1) album.seen.erase(std::prev(album.seen.end()));
  while (album.variants.size() > most_variant_waits) album.variants.erase(std::prev(album.variants.end()));
}

// Leaves out the one extra screen that bound_screens lets stay. The iterators point into the album
// and hold until their entries are erased, so no screens should be added while they are in use.
std::vector<std::map<screen_key, screen_tally>::const_iterator> kept_screens(screen_album& album) {
  bound_screens(album);
  std::vector<std::map<screen_key, screen_tally>::const_iterator> kept;
  std::uint64_t bytes = 0;
  for (auto entry = album.screens.cbegin(); entry != album.screens.cend(); ++entry) {
    bytes += entry->second.page_bytes;
    // Tested before the screen is taken, unlike in bound_screens, so neither limit is exceeded in
    // the list returned.
    if (kept.size() == most_screens || bytes > most_screen_bytes) break;
    kept.push_back(entry);
  }
  return kept;
}

// Writes the tally, then the decisions, then the probes, and decode_result reads them in that
// order. A run without decisions still writes its 0, which keeps the runs in step with the paths
// played.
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
  w.number(result.probes.size());
  for (const probe_seen& probe : result.probes) {
    w.number(probe.reached ? 1 : 0);
    // Goes through 32 bits first, so -1 is written as 4294967295. Widened straight to 64 bits it
    // would no longer fit the 32-bit value that decode_result casts back.
    for (std::int32_t v : probe.values) w.number(static_cast<std::uint32_t>(v));
  }
  // `bytes` is a member of a local object, which a plain return would copy; the move hands over
  // the string.
  return std::move(w.bytes);
}

bool decode_result(const std::string& bytes, worker_result& result) {
  byte_reader r{bytes};
  // Clears whatever the caller's result held, since read_tally and the loops below append. After a
  // false return the result may be partly filled and should not be used.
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
  for (std::uint64_t n = r.count(); n > 0 && r.ok; --n) {
    probe_seen& probe = result.probes.emplace_back();
    probe.reached = r.number() != 0;
    for (std::int32_t& v : probe.values) v = static_cast<std::int32_t>(r.small());
  }
  // Bytes left over count as a failure too: a result followed by even one more byte is not taken
  // as whole.
  return r.ok && r.at == bytes.size();
}
