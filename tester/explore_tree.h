// The tree of an exploration: each run is a path of answers to its decision
// points; a played run shows every point it met and the choices there, so its
// untried siblings become new paths. The paths waiting to be played are taken
// in batches: all of them while the budget lasts (newest first: depth
// first), else the least tried choices first (every point's choices once
// before any twice), and among equals the shorter path, then the newest. A decision met in a state that another run
// was already in at that point is not expanded again.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "interpreter/decision_source.h"

// A run to play: the seed of its test player, the settings of its player (a
// --set list given after the exploration's own; empty for none) and the
// answers it is given: the first `shared_length` answers of a list that its
// siblings share (the run it was found in), then its own last answer.
struct explore_path {
  std::uint32_t seed = 0;
  std::string settings;
  std::shared_ptr<const std::vector<std::string>> shared;  // null for a root
  std::size_t shared_length = 0;
  std::string last;          // empty for a root
  std::string choice;        // the point and answer it tries ("FILE:LINE COMMAND=ANSWER"); a root: "seed N"
  bool probes = false;       // a try of a setting: the run tells what it met at the condition place
  std::string probe_file;    // ... its place
  std::uint32_t probe_line = 0;
  std::uint32_t probe_depth = 0;
  bool probe_wanted = false;  // ... and the outcome looked for (the explorer's own: not sent to a worker)
  std::uint64_t order = 0;   // when it was found; later ones are played first among equals
};

// The numbers of the label lines "@##N" of each script, as draws of "@RANDOM@" reach them (1 to 65535).
struct label_cache {
  std::map<std::string, std::vector<std::uint16_t>> draws;  // sorted
};

// The draws 1..65535 whose "@RANDOM@" target exists as a line of the file.
const std::vector<std::uint16_t>& label_draws(label_cache& labels, const std::string& file);

// The answers worth trying at a decision: Y and N; each letter of a choice;
// for "@RANDOM@" one draw per label line in range plus one draw without a
// label; for other draws every number up to 12, else 1, 2, N/2, N-1 and N.
std::vector<std::string> decision_choices(const decision_taken& decision, label_cache& labels);

// Where a decision was taken and by which command: "FILE:LINE COMMAND".
std::string decision_point(const decision_taken& decision);

struct state_key_hash {
  std::size_t operator()(const std::pair<std::uint32_t, std::uint64_t>& key) const {
    return static_cast<std::size_t>(key.second ^ (static_cast<std::uint64_t>(key.first) * 0x9E3779B97F4A7C15ull));
  }
};

struct explore_frontier {
  std::vector<explore_path> pending;
  // The roots not made yet: seeds next_root to last_root. They wait as if in
  // `pending`, with the orders that add_roots gave them, and are made only
  // when taken, so that a wide range of seeds costs no memory up front.
  std::uint32_t next_root = 0;
  std::uint32_t last_root = 0;
  std::uint64_t roots_left = 0;
  std::uint64_t root_order = 0;  // the order of the root of last_root; lower seeds come later
  std::unordered_map<std::string, std::uint64_t> tried;  // "POINT=ANSWER": how many runs took it
  std::unordered_set<std::pair<std::uint32_t, std::uint64_t>, state_key_hash> seen;  // seed, state at a point
  std::uint64_t next_order = 0;
  std::uint64_t merged = 0;  // runs whose later decisions were not expanded: another run was there in that state
  label_cache labels;
};

// How many answers the path gives.
std::size_t path_length(const explore_path& path);

// The answers the path gives, in order.
std::vector<std::string> path_answers(const explore_path& path);

// Adds the first run of each seed, the lowest seed to be played first.
void add_roots(explore_frontier& frontier, std::uint32_t first_seed, std::uint32_t last_seed);

// How many paths wait to be played, the roots not made yet included.
std::uint64_t waiting_paths(const explore_frontier& frontier);

// Takes up to `count` paths to play, in the order in which they are to be
// played: the newest while `budget` (the runs left) covers every path
// waiting, else by how often their choices were tried.
std::vector<explore_path> take_batch(explore_frontier& frontier, std::size_t count, std::uint64_t budget);

// A path of the seed and settings that gives the first answers of the list (all of them when
// `length` is at least its size); `choice` says what it tries.
explore_path path_with_answers(std::uint32_t seed, std::string settings, const std::vector<std::string>& answers,
                               std::size_t length, std::string choice);

// Takes in what a played path's run decided: counts its choices and adds the
// untried siblings of each decision past its given answers (with the path's settings).
void absorb_run(explore_frontier& frontier, const explore_path& path, const std::vector<decision_taken>& taken);
