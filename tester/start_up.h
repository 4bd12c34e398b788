// Start-up of zyntest: the banner, the two start-up error reports, the script
// path split into directory, name and extension, the random test player, and
// the hand-over to the syntax pre-check.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view version_text = " `0v1.68 Beta";
inline constexpr std::string_view compile_date = "May 02, 2010.";
inline constexpr std::string_view author_name = "the ZYN tools team";

// Writes the start-up banner.
void show_banner();

// Which part of a path split_path gives.
enum class path_part { name, extension };

// The name (before the first dot) or the extension (after the last dot) of
// the path's last component, by the backwards scan that stops at "/".
std::string split_path(std::string_view path, path_part part);

// The path up to and including its last "/"; empty for a bare name.
std::string directory_of(std::string_view path);

// The last component of the path, as typed.
std::string last_component(std::string_view path);

// The starting item tables (the low 8 bits of the number select the row).
std::string starting_weapon_name(std::uint8_t number);
std::string starting_armour_name(std::uint8_t number);

// Fills the player record, player status and add-on data with a new random
// test player, and empties the header values.
void make_test_player();

// Fills home_dir from the program's own path.
void set_home_dir(std::string_view program_path);

// Fills script_path, script_dir, file_name and file_ext from the argument.
void set_script_values(std::string_view argument);

// The report for a missing argument; ends the program with exit code 0.
[[noreturn]] void report_missing_argument();

// The report for a script file that does not exist; ends with exit code 0.
[[noreturn]] void report_missing_file(std::string_view argument);

// Runs the start-up with the program's path and the first argument (null when
// there is none): ends the program with a report, or makes the test player and
// goes on to the pre-check, the run and the summary. Never returns.
[[noreturn]] void start_up(std::string_view program_path, const char* argument);
