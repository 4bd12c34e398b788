// Start-up of zyntest: the two start-up error reports, the script path split
// into directory, name and extension, and the random test player.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/files.h"  // directory_of, last_component
#include "interpreter/run_state.h"

// Where the script under test is, as the start-up found it.
struct test_script {
  std::string home_dir;      // the program's own directory
  std::string script_path;   // the script as found (the argument, or its case-blind match)
  std::string script_dir;    // directory with its final "/", or empty for the current one
  std::string file_name;     // last path component as found
  std::string file_ext;
};

// Which part of a path split_path gives.
enum class path_part { name, extension };

// The name (before the first dot) or the extension (after the last dot) of
// the path's last component, by the backwards scan that stops at "/".
std::string split_path(std::string_view path, path_part part);

// The starting item tables (the low 8 bits of the number select the row).
std::string starting_weapon_name(std::uint8_t number);
std::string starting_armour_name(std::uint8_t number);

// Fills the player record, player status and add-on data of the run with a
// new random test player drawn from the run's random source, and empties the
// header values.
void make_test_player(run_state& run);

// The program's own directory, from its running executable (else its path).
std::string own_directory(std::string_view program_path);

// The script values of a path: the path, its directory, name and extension.
test_script script_values(std::string_view argument);

// The report for a missing argument.
void report_missing_argument();

// The report for a script file that does not exist.
void report_missing_file(std::string_view argument);

// Checks the argument (null when there is none) and gives the script. For a
// missing argument or a missing file it writes the report and ends the
// program (program_end, status 2, cause "no script") with a line for
// standard error: "zyntest: NAME: the system's reason".
test_script find_test_script(std::string_view program_path, const char* argument);
