// Helpers shared by the unit tests: a recording console and temporary folders.
#pragma once

#include <chrono>
#include <set>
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

// Makes a fresh temporary folder the current directory and returns it ("" on
// failure); `old_dir` receives the directory that was current before.
std::string enter_temp_dir(std::string& old_dir);

// A news file of numbered lines, every `every`th beginning with the code the
// cleaner repairs ("`.") and the others with "`2", and the same text cleaned.
struct news_texts {
  std::string old_news;
  std::string cleaned_news;
};
news_texts numbered_news(int lines, int every);

// How many descriptors the process has open.
int open_descriptors();

// The numbers of the descriptors the process has open.
std::set<int> descriptors_open();

// True when the process has no child left, running or unreaped.
bool no_child_left();

// Seconds since the steady-clock instant.
double seconds_since(std::chrono::steady_clock::time_point start);
