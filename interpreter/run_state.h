// The run state: the test player, the add-on data, the script's header values,
// counters and shared working values of one zyntest run, the random source and
// the snapshot that the summary compares with. A run is a value: whoever runs
// a script makes one and hands it to every function that reads or changes it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/decision_source.h"
#include "interpreter/random_source.h"

// Index of the three skill classes in skill_points and skill_uses.
enum skill_index { death_knight = 0, mystical = 1, thieving = 2 };

struct player_record {
  std::string name;            // at most 20
  std::int16_t hit_points = 0;
  std::int16_t hit_max = 0;
  std::int16_t weapon_num = 0;
  std::string weapon_name;     // at most 20
  std::int16_t seen_master = 0;
  std::int16_t forest_fights = 0;
  std::int16_t player_fights = 0;
  std::int32_t gold = 0;
  std::int32_t bank = 0;
  std::int16_t defence = 0;
  std::int16_t strength = 0;
  std::int16_t charm = 0;
  std::int16_t seen_dragon = 0;
  std::int16_t seth_violet = 0;
  std::int16_t level = 0;
  std::string armour_name;     // at most 20
  std::int16_t armour_num = 0;
  std::uint8_t killed = 0;
  std::int16_t gems = 0;
  std::int32_t experience = 0;
  std::int8_t sex = 0;
  std::int8_t bard_song = 0;
  std::int16_t lays = 0;
  std::int8_t skill_class = 0;
  std::int16_t horse = 0;
  std::int16_t married_to = 0;
  std::int16_t kids = 0;
  std::int16_t wins = 0;
  std::array<std::int8_t, 3> skill_points{};  // death knight, mystical, thieving
  std::array<std::int8_t, 3> skill_uses{};
  std::int16_t kills = 0;
  std::int16_t weird_event = 0;
  std::uint8_t high_spirits = 0;
  std::uint8_t flirted = 0;
};

struct player_status {
  std::uint8_t fairy = 0;
  std::uint8_t dead = 0;
  std::string fairy_text;      // at most 30
  std::uint8_t fairy_granted = 0;
  std::uint8_t rescued_today = 0;
  std::string spouse_name;     // at most 255; one blank: not married
};

struct deepwell_record {
  std::uint8_t cave_searches = 0;
  std::int16_t kids_adopted = 0;
};

struct reedmere_record {
  std::int8_t drunk_level = 0;
  std::int16_t kids_adopted = 0;
};

struct portals_record {
  std::array<std::int8_t, 1> visits{};                      // one program row
  std::array<std::array<std::int32_t, 5>, 1> user_vars{};   // USER1..USER5 of each row
  std::int16_t kids_adopted = 0;
};

struct woodshed_record {
  std::uint8_t forest_searches = 0;
  std::int16_t kids_adopted = 0;
};

struct snapshot_record {
  player_record player;
  player_status status;  // for the events the summary reports: only those that did not hold at the start
  deepwell_record deepwell;
  reedmere_record reedmere;
  portals_record portals;
  woodshed_record woodshed;
};

// Something the run did that a careful author would want to know.
struct run_warning {
  std::string file;
  std::uint32_t line = 0;
  std::string text;
};

struct run_state {
  player_record player;
  player_status status;
  deepwell_record deepwell;
  reedmere_record reedmere;
  portals_record portals;
  woodshed_record woodshed;
  std::uint8_t program_number = 0;   // program row, 1-based

  // Header values.
  std::string program_id;       // at most 8
  std::string program_version;
  std::string script_name;
  std::string script_version;

  // Counters and results.
  std::int16_t total_lines = 0;
  std::int16_t code_lines = 0;
  std::uint16_t programs_run = 0;
  std::uint8_t end_reason = 0;

  // Working values.
  std::array<std::int32_t, 5> variables{};
  std::array<std::string, 5> variable_names;  // at most 13 each
  std::uint16_t random_u1 = 0;
  std::uint8_t show_changes = 0;
  std::uint8_t sentence_ended = 0;

  snapshot_record snapshot;

  random_source random;
  decision_source decisions;            // the answers to questions and draws, and those taken
  std::string capture_path;             // the capture file, once a capture was opened
  std::uint64_t capture_bytes = 0;      // bytes written to it by this run
  std::vector<run_warning> warnings;    // what a careful author would want to know, in the order found
};

// Index into portals.visits / user_vars of the current program row.
std::size_t program_row(const run_state& run);

// Copies the player record and the four add-on records into the snapshot.
void take_snapshot(run_state& run);

// The run as it stood at the snapshot: its player and add-on records, so that
// the values then read through the same fields as the run's own.
run_state state_at_snapshot(const run_state& run);
