// Helpers shared by the unit tests: a recording console and temporary folders.
#pragma once

#include <string>

// Puts the console into recording mode with the given keys; colours are
// recorded as "{N}" (blinking "{N*}") and a clear screen as "{clear}".
void record_console(const std::string& keys = "");

// What has been written since the console was put into recording mode.
std::string recorded_output();

// A fresh empty folder below the system's temporary folder; removed at exit.
std::string make_temp_dir();

// Writes bytes to a file (created or emptied).
void write_file(const std::string& path, const std::string& bytes);

// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::string& path);
