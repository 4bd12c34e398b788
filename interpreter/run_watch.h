// What a watcher of many runs wants to know of each: which lines ran (counted
// once per run, over all runs watched), the stretches of lines written
// between two waits, and the lines of the last steps (what a run stopped at a
// bound on its steps kept repeating, and the jumps among them); each
// condition it evaluated (its place, the fields it read and their values,
// whether the rest ran), the text lines whose words depend on the player's
// sex or class (and for which player they were shown), the changes of the
// player's fields (a value that wrapped at the field's width, the line of
// the last change of each), the chains that switched, and text that a clear
// of the screen wiped before any wait for a key.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interpreter/attributes.h"

struct run_loop_state;

// A place in a script.
struct script_place {
  std::string file;
  std::uint32_t line = 0;
};

// Lines written to the screen between two waits for a key (or a clear of the screen).
struct screen_stretch {
  std::uint64_t lines = 0;
  script_place from;  // where the last wait before it was (the start of the run: line 0)
  script_place to;    // where the wait that ended it was (the end of the run: the last step)
  bool at_end = false;  // the pause at the end of the run ended it
};

// The lines of every script that ran, with the number of runs that ran each.
struct line_coverage {
  std::vector<std::string> files;                   // in the order first run
  std::vector<std::vector<std::uint64_t>> counts;   // per file, index = line number
  std::vector<std::vector<std::uint32_t>> stamps;   // per file: the run that counted the line last
  std::uint32_t run = 0;                            // the run being watched, from 1
};

// How many of the last steps are kept.
inline constexpr std::size_t recent_steps = 1024;

// A step among the last ones: its file (an index of coverage.files), its
// line, and whether it started a label search.
struct recent_step {
  std::uint32_t file = 0;
  std::uint32_t line = 0;
  bool jump = false;
};

// At most this many field values are kept of one evaluation of a condition.
inline constexpr std::size_t most_condition_reads = 8;

// A condition place as the watch numbers them: its file and line and, since a
// condition's rest can hold another, its depth on the line (0 for the first).
struct watched_condition {
  std::uint32_t file = 0;
  std::uint32_t line = 0;
  std::uint32_t depth = 0;
  std::string text;            // the condition text as evaluated (upper case; its word comes first)
  bool sense = true;           // "@IF@" (true) or "@IFNOT@"
  std::vector<field_id> reads; // the fields it reads, in order
  std::uint32_t next = 0;      // the next place on the same line, plus one; 0: none
  std::array<std::uint32_t, 2> stamps{};  // the run that last met each outcome (failed, held)
};

// An outcome of a condition met for the first time in the run being watched.
struct condition_seen {
  std::uint32_t place = 0;          // index of watched_condition
  bool held = false;                // the rest ran
  std::uint32_t decisions = 0;      // decisions the run had taken before it
  std::array<std::int32_t, most_condition_reads> values{};  // of its reads
};

// What the words of a text line depend on, as bits.
enum text_variance : std::uint8_t {
  varies_by_sex = 1,    // a pronoun macro
  varies_by_class = 2,  // the class token
};

// Which player a text line was shown for, as bits: the sex, then the class.
enum shown_for : std::uint8_t {
  shown_male = 1,
  shown_female = 2,
  shown_class1 = 4,
  shown_class2 = 8,
  shown_class3 = 16,
};

// A text line that depends on the player, shown for a kind of player for the
// first time in the run being watched.
struct variant_seen {
  std::uint32_t file = 0;
  std::uint32_t line = 0;
  std::uint8_t varies = 0;     // text_variance bits
  std::uint8_t shown = 0;      // shown_for bits of this showing
  std::uint32_t decisions = 0;
};

// A change command's store into a field, at a line of a file (an index of
// coverage.files): the value before, what the change made, and what the
// field keeps at its width (another value when it wrapped).
struct field_change {
  field_id field = field_id::none;
  std::uint32_t file = 0;
  std::uint32_t line = 0;
  std::int32_t before = 0;
  std::int64_t result = 0;
  std::int32_t after = 0;
};

// Text that a clear of the screen wiped before any wait for a key.
struct wiped_text {
  std::uint64_t lines = 0;
  script_place from;            // where the last wait before the text was
  script_place at;              // the clear
};

// What a step wrote to the screen, when the watch keeps it: where its output
// ends in the console's recording, its place (a file of coverage.files), and
// the decisions the run had taken by its end.
struct step_output {
  std::size_t end = 0;
  std::uint32_t file = 0;
  std::uint32_t line = 0;
  std::uint32_t decisions = 0;
};

// What the watch knows of a line as a text line.
struct text_line_seen {
  std::uint8_t varies = 0;   // text_variance bits
  bool known = false;        // varies was found
  std::uint8_t shown = 0;    // shown_for bits of the run that showed it last
  std::uint32_t stamp = 0;   // that run
};

struct run_watch {
  std::uint64_t long_stretch = 23;    // stretches longer than this are kept in long_stretches
  // Keep the steps that wrote to the console's recording (which keeps what
  // it is sent): once the recording holds more than output_limit bytes it
  // keeps nothing more, so that a run that writes without end stays small.
  bool keep_outputs = false;
  std::size_t output_limit = 4u << 20;
  line_coverage coverage;
  std::vector<watched_condition> conditions;          // every condition place met, over all runs
  std::vector<std::vector<std::uint32_t>> condition_lines;  // per file, per line: the first place there, plus one
  std::vector<std::vector<text_line_seen>> text_lines;  // per file, per line

  // Of the run being watched.
  std::uint64_t waits_seen = 0;
  script_place last_wait;
  screen_stretch longest;
  std::vector<screen_stretch> long_stretches;
  std::array<recent_step, recent_steps> recent{};
  std::uint64_t steps_seen = 0;
  std::size_t file_index = 0;         // index of the file of the last line counted
  std::vector<condition_seen> conditions_seen;
  std::vector<variant_seen> variants_seen;
  std::vector<field_change> wraps;    // the first that wrapped, of each field
  std::vector<field_change> changes;  // the last, of each field
  std::vector<script_place> chains_switched;  // where the chains that switched were asked for
  std::vector<wiped_text> wiped;
  std::vector<step_output> outputs;   // the steps that wrote, when kept
  std::size_t output_seen = 0;        // the recording's size after the last of them
  bool output_cut = false;            // the recording stopped at output_limit
  bool after_wait = false;            // the screen was last left by a wait for a key, which wrote its own line
  std::uint64_t last_condition_step = 0;  // the step of the last condition, and its depth and outcome
  std::uint32_t last_condition_depth = 0;
  bool last_condition_held = false;
};

// Starts watching a run: its own values afresh, the screen counted from now.
void watch_start_run(run_watch& watch, const run_loop_state& loop);

// Counts a line that the run ran (or a label line that a jump landed on).
void watch_line(run_watch& watch, const std::string& file, std::uint32_t line);

// After each step: notes a stretch that a wait ended (and what the step wrote, when kept).
void watch_step(run_watch& watch, const run_loop_state& loop);

// Marks the last step counted as one that started a label search.
void watch_jump(run_watch& watch);

// Notes a condition the step evaluated (its condition text, "@IF@" or
// "@IFNOT@") and whether the rest runs.
void watch_condition(run_watch& watch, const run_loop_state& loop, std::string_view condition_text, bool sense,
                     bool holds);

// Notes a text line about to be shown (before its transforms).
void watch_text(run_watch& watch, const run_loop_state& loop, std::string_view line);

// Notes a change command's store into the field: the value before, the
// result of the change, the value stored.
void watch_change(run_watch& watch, const run_loop_state& loop, field_id field, std::int32_t before,
                  std::int64_t result, std::int32_t stored);

// Notes a chain that switched scripts, asked for at the place.
void watch_chain(run_watch& watch, const std::string& file, std::uint32_t line);

// Notes a clear of the screen by the step.
void watch_clear(run_watch& watch, const run_loop_state& loop);

// At the end of the run, after its closing pause.
void watch_end_run(run_watch& watch, const run_loop_state& loop);

// The distinct lines of the later half of the last steps kept, in file and line order.
std::vector<script_place> repeated_lines(const run_watch& watch);

// The jumps of the last round of a loop that came back to the place of the
// last step: the label searches started since the step before it at that
// place (among the steps kept), in the order run, each once.
std::vector<script_place> jumps_of_last_round(const run_watch& watch);

// What the words of a text line depend on (text_variance bits).
std::uint8_t text_varies(std::string_view line);
