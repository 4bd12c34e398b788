// What an exploration found, summed over its runs: the runs that ran each
// line, each condition place with the runs that took each outcome, the text
// lines that depend on the player with the players they were shown for, the
// endings, the smallest and largest change of each attribute and the flags
// that changed, the questions met, the chains asked for, the problems, the
// stretches of screen lines without a wait. Each finding keeps one run that
// showed it, the same one however the runs were shared out among workers:
// the lowest seed, then the fewest settings, then the shortest replay list,
// then the first in the order of play. Every count of runs counts a run
// once. Tallies travel between processes as bytes.
//
// The tally is the exploration's result as data: the text report and the
// lcov file are written from it, and so can any other report.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "interpreter/decision_source.h"
#include "interpreter/run_watch.h"

// A run that showed a finding: its place in the order of play, its seed, the
// settings the explorer gave its player (a --set list, empty for none), its
// replay list, and the bound on its steps that stopped it (0: none).
struct run_ref {
  std::uint64_t order = std::numeric_limits<std::uint64_t>::max();
  std::uint32_t seed = 0;
  std::string settings;
  std::string replay;
  std::uint64_t max_steps = 0;
};

// True when run `a` is the one to name rather than `b`: a lower seed, then
// fewer settings, then a shorter replay list, then earlier in the order of
// play (a run that is none comes last).
bool preferred(const run_ref& a, const run_ref& b);

// Keeps the candidate when it is preferred to the kept run.
void keep_first(run_ref& kept, const run_ref& candidate);

// The ways a run can end, in the order the report lists them.
enum class ending_kind : std::uint8_t {
  end_command,     // "@END@", "@GETROOM@", "@PRISON@", "@EXIT@", a death: the detail is the summary's word
  end_of_file,
  label_missing,   // detail: where the jump was and the label
  step_bound,      // the steps without a wait for a key
  total_bound,     // the steps in all
  revisited,       // back at a decision in a state it was in, answering as then
  decision_bound,
  answers_misfit,  // a given answer did not fit its decision: the settings changed the way there
  runtime_error,   // detail: the message
};

// True for the endings that are no end of the run: it was stopped.
bool stopped_ending(ending_kind kind);

struct ending_tally {
  std::uint64_t runs = 0;
  run_ref example;
};

struct change_tally {
  std::int64_t lowest = 0;
  std::int64_t highest = 0;
  run_ref lowest_run;
  run_ref highest_run;
  bool changed = false;   // some run changed it
  bool seen = false;      // some run was tallied
  bool out_of_range = false;  // some run ended with a value no real player has (see the problems)
};

// A flag word that some run changed: to yes, to no.
struct flag_change_tally {
  std::array<std::uint64_t, 2> runs{};  // [0]: became no, [1]: became yes
  std::array<run_ref, 2> example;
};

struct problem_tally {
  std::uint64_t runs = 0;
  run_ref example;
  std::string detail;               // what the example showed ("from 63,984 to -100"); may be empty
  std::vector<script_place> lines;  // an endless loop: the lines its example kept repeating; a
                                    // question no answer leaves: the jumps that lead back
};

struct stretch_tally {
  std::uint64_t lines = 0;  // the most lines seen between the two places
  std::uint64_t runs = 0;
  run_ref example;          // the first run with that many
};

// A run that met a place, and how far it was then: its decisions before it.
struct place_example {
  run_ref run;
  std::uint32_t decisions = 0;
  std::array<std::int32_t, most_condition_reads> values{};  // a condition's reads then
};

// Keeps the candidate when its run is preferred to the kept one's.
void keep_first(place_example& kept, const place_example& candidate);

// A condition place: the runs that evaluated it and those that took each
// outcome (the rest ran: [1], or was dropped: [0]), with a run of each.
struct condition_tally {
  std::string text;            // the condition text, as the first run evaluated it
  bool sense = true;           // "@IF@" (true) or "@IFNOT@"
  std::vector<field_id> reads; // the fields it reads (values[k] of the examples is reads[k])
  std::uint64_t runs = 0;
  std::array<std::uint64_t, 2> taken{};
  std::array<place_example, 2> example;
  // For an outcome no run took, once the exploration has ended: why
  // ("always false (...)", "no player setting found", "budget spent"), and
  // the settings tried for it ("GOLD=99").
  std::array<std::string, 2> why;
  std::array<std::vector<std::string>, 2> tried;
};

// A text line that depends on the player: for which players it was shown, a
// run that showed it.
struct variant_tally {
  std::uint8_t varies = 0;     // text_variance bits
  std::uint8_t shown = 0;      // shown_for bits, over all runs
  place_example example;
};

// A question: the runs that met it, those that ended back at it (stopped
// there in a state it was in, or at the bound of decisions), those that
// never reached an end at all.
struct question_tally {
  std::uint64_t runs = 0;
  std::uint64_t back = 0;
  std::uint64_t unended = 0;
  run_ref example;                  // a run that ended back at it
  std::vector<script_place> jumps;  // the jumps of its last round
};

// A chain: the runs that asked for it and ended before it switched, and those in which it switched.
struct chain_tally {
  std::uint64_t unrun = 0;
  std::uint64_t switched = 0;
  std::string target;
  run_ref example;
};

// True when place `a` comes before `b` in file and line order.
bool place_before(const script_place& a, const script_place& b);

// A screen that runs showed at a wait for a key (for the web pages): the
// runs that showed it (each once), the run to name for it and which of that
// run's screens it was, where that run waited, the lines that wrote it (the
// first most_screen_lines in file and line order, over all runs), and the
// players it was shown to (shown_for bits).
struct screen_tally {
  std::uint64_t runs = 0;
  run_ref example;
  std::uint32_t example_index = 0;
  script_place wait;                // line 0: the pause that ends the run
  std::vector<script_place> lines;
  std::uint8_t players = 0;
  std::uint64_t page_bytes = 0;     // the estimate of its page (screen_page_bytes), made when it is added
};

// At most this many screens are kept, and their pages at most this many bytes (by estimate) ...
inline constexpr std::size_t most_screens = 2000;
inline constexpr std::uint64_t most_screen_bytes = 6u << 20;
// ... at most this many distinct screens are counted ...
inline constexpr std::size_t most_counted_screens = 100000;
// ... and at most this many lines are kept of each screen, and waits of runs that differ only in the player.
inline constexpr std::size_t most_screen_lines = 64;
inline constexpr std::size_t most_variant_waits = 20000;

using screen_key = std::pair<std::uint64_t, std::string>;  // the hash of the screen's cells, its cells
// A wait of a run: its seed, a hash of the rest of the run's identity up to
// the wait without what sets the player's sex or class (its other settings,
// its answers by then), and its place among the run's waits.
using screen_wait_key = std::tuple<std::uint32_t, std::uint64_t, std::uint32_t>;

// The screens the runs showed, bounded by their content alone, so that the
// same ones are kept however the runs were shared out among processes: in
// the order of their hashes, as many as most_screens and most_screen_bytes
// allow, with the first one past the bound (which a process must keep so
// that the union of what processes kept bounds the same way). Beside them
// the hashes of the screens seen (the lowest most_counted_screens + 1), and
// for waits of runs that differ only in the player's sex or class, the
// screen each kind of player saw there (the lowest most_variant_waits keys).
struct screen_album {
  std::map<screen_key, screen_tally> screens;
  std::uint64_t bytes = 0;  // the estimated bytes of their pages
  std::set<std::uint64_t> seen;
  std::map<screen_wait_key, std::map<std::uint8_t, std::uint64_t>> variants;  // shown_for bits: the screen's hash
};

// The estimated bytes of a screen's page, from its cells.
std::uint64_t screen_page_bytes(const std::string& cells);

// Takes in what runs found of a screen; the album is bounded again when it has grown.
void add_screen(screen_album& album, const screen_key& key, const screen_tally& screen);

// Notes the screen (its hash) that a kind of player (shown_for bits) saw at a wait.
void add_screen_variant(screen_album& album, const screen_wait_key& wait, std::uint8_t player, std::uint64_t hash);

// Bounds the album now.
void bound_screens(screen_album& album);

// The screens within the bound (bounded first), in the order of their hashes.
std::vector<std::map<screen_key, screen_tally>::const_iterator> kept_screens(screen_album& album);

using place_key = std::tuple<std::string, std::uint32_t>;
using condition_key = std::tuple<std::string, std::uint32_t, std::uint32_t>;             // file, line, depth
using problem_key = std::tuple<std::string, std::uint32_t, std::string>;              // file, line, text
using stretch_key = std::tuple<std::string, std::uint32_t, std::string, std::uint32_t>;  // from, to

// The rows of the change spans: those of the summary's change table, then
// the add-on's USER1 to USER5 and the script's VARIABLE1 to VARIABLE5.
inline constexpr std::size_t user_rows = 5;
inline constexpr std::size_t variable_rows = 5;

struct explore_tally {
  std::uint64_t runs = 0;
  std::map<std::string, std::vector<std::uint64_t>> coverage;  // file: runs per line (index = line)
  std::map<condition_key, condition_tally> conditions;
  std::map<place_key, variant_tally> variants;
  std::map<std::pair<ending_kind, std::string>, ending_tally> endings;
  std::map<std::size_t, change_tally> changes;                // by row of the summary's change table
  std::map<std::string, flag_change_tally> flag_changes;      // by flag word
  std::array<std::string, user_rows> user_names;              // the names the script's header gave USER1 to USER5
  std::map<place_key, question_tally> questions;
  std::map<place_key, chain_tally> chains;
  std::map<problem_key, problem_tally> problems;
  std::map<stretch_key, stretch_tally> stretches;             // the long ones
  screen_stretch longest;
  run_ref longest_run;
  screen_album screens;   // kept only when the runs' output is read (web pages)
};

// The name of a row of the change spans; a USER row under the name the header gave it, if any.
std::string change_row_name(const explore_tally& tally, std::size_t row);

// Adds the counts of a watch's coverage.
void add_coverage(explore_tally& tally, const line_coverage& coverage);

// Takes in what runs found at a condition place (its counts and the runs it names).
void add_condition(explore_tally& tally, const condition_key& key, const condition_tally& condition);

// Takes in what runs found at a text line that depends on the player (for whom it was shown, the run it names).
void add_variant(explore_tally& tally, const place_key& key, const variant_tally& variant);

// Counts an ending.
void add_ending(explore_tally& tally, ending_kind kind, const std::string& detail, const run_ref& run);

// Takes a final change of the attribute of the row into its span.
void add_change(explore_tally& tally, std::size_t row, std::int64_t change, bool changed, const run_ref& run,
                bool out_of_range = false);

// Counts a flag word's change to yes or to no.
void add_flag_change(explore_tally& tally, const std::string& word, bool now, const run_ref& run);

// Counts a problem at a place (once per run: the caller counts each run's problems once).
void add_problem(explore_tally& tally, const problem_key& key, const run_ref& run, const std::string& detail = "",
                 const std::vector<script_place>& lines = {});

// Takes in a stretch of screen lines: the longest; a long one counts its run
// once for its places (the caller hands each run's long stretches once).
void add_stretch(explore_tally& tally, const screen_stretch& stretch, bool is_long, const run_ref& run);

// Adds a tally into another.
void merge_tally(explore_tally& into, const explore_tally& from);

// What a run showed at the condition place its path probes (a try of a
// setting): whether it reached it, and the values of its reads the first time.
struct probe_seen {
  bool reached = false;
  std::array<std::int32_t, most_condition_reads> values{};
};

// A worker's answer: its tally and, for each path it played (in order), the
// decisions taken and what it showed at the path's probe.
struct worker_result {
  explore_tally tally;
  std::vector<std::vector<decision_taken>> decisions;
  std::vector<probe_seen> probes;
};

// The bytes of a worker's result.
std::string encode_result(const worker_result& result);

// Reads a worker's result back; false when the bytes are not a whole result.
bool decode_result(const std::string& bytes, worker_result& result);
