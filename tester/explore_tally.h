// What an exploration found, summed over its runs: the runs that ran each
// line, the endings, the smallest and largest change of each attribute, the
// problems, the stretches of screen lines without a wait. Each finding keeps
// one run that showed it, the same one however the runs were shared out
// among workers: the lowest seed, then the shortest replay list, then the
// first in the order of play. Tallies travel
// between processes as bytes.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "interpreter/decision_source.h"
#include "interpreter/run_watch.h"

// A run that showed a finding: its place in the order of play, its seed and
// its replay list.
struct run_ref {
  std::uint64_t order = std::numeric_limits<std::uint64_t>::max();
  std::uint32_t seed = 0;
  std::string replay;
};

// True when run `a` is the one to name rather than `b`: a lower seed, then a
// shorter replay list, then earlier in the order of play (a run that is none
// comes last).
bool preferred(const run_ref& a, const run_ref& b);

// Keeps the candidate when it is preferred to the kept run.
void keep_first(run_ref& kept, const run_ref& candidate);

// The ways a run can end, in the order the report lists them.
enum class ending_kind : std::uint8_t {
  end_command,     // "@END@", "@GETROOM@", "@PRISON@", "@EXIT@", a death: the detail is the summary's word
  end_of_file,
  label_missing,   // detail: where the jump was and the label
  step_bound,
  revisited,       // back at a decision in a state it was in, answering as then
  decision_bound,
  runtime_error,   // detail: the message
};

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
};

struct problem_tally {
  std::uint64_t runs = 0;
  run_ref example;
  std::vector<script_place> lines;  // an endless loop: the lines its example kept repeating
};

struct stretch_tally {
  std::uint64_t lines = 0;  // the most lines seen between the two places
  std::uint64_t runs = 0;
  run_ref example;          // the first run with that many
};

using place_key = std::tuple<std::string, std::uint32_t>;
using problem_key = std::tuple<std::string, std::uint32_t, std::string>;              // file, line, text
using stretch_key = std::tuple<std::string, std::uint32_t, std::string, std::uint32_t>;  // from, to

struct explore_tally {
  std::uint64_t runs = 0;
  std::map<std::string, std::vector<std::uint64_t>> coverage;  // file: runs per line (index = line)
  std::map<std::pair<ending_kind, std::string>, ending_tally> endings;
  std::map<std::size_t, change_tally> changes;                // by row of the summary's change table
  std::map<problem_key, problem_tally> problems;
  std::map<stretch_key, stretch_tally> stretches;             // the long ones
  screen_stretch longest;
  run_ref longest_run;
};

// The rows of the change spans: those of the summary's change table, then
// the add-on's USER1 to USER5 and the script's VARIABLE1 to VARIABLE5.
inline constexpr std::size_t user_rows = 5;
inline constexpr std::size_t variable_rows = 5;

// The name of a row of the change spans.
std::string change_row_name(std::size_t row);

// Adds the counts of a watch's coverage.
void add_coverage(explore_tally& tally, const line_coverage& coverage);

// Counts an ending.
void add_ending(explore_tally& tally, ending_kind kind, const std::string& detail, const run_ref& run);

// Takes a final change of the attribute of the row into its span.
void add_change(explore_tally& tally, std::size_t row, std::int64_t change, bool changed, const run_ref& run);

// Counts a problem at a place.
void add_problem(explore_tally& tally, const problem_key& key, const run_ref& run,
                 const std::vector<script_place>& lines = {});

// Takes in a stretch of screen lines; the long ones are counted by their places.
void add_stretch(explore_tally& tally, const screen_stretch& stretch, bool is_long, const run_ref& run);

// Adds a tally into another.
void merge_tally(explore_tally& into, const explore_tally& from);

// A worker's answer: its tally and, for each path it played (in order), the decisions taken.
struct worker_result {
  explore_tally tally;
  std::vector<std::vector<decision_taken>> decisions;
};

// The bytes of a worker's result.
std::string encode_result(const worker_result& result);

// Reads a worker's result back; false when the bytes are not a whole result.
bool decode_result(const std::string& bytes, worker_result& result);
