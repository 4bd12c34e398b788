// The lcov tracefile of an exploration's coverage: one record per script
// ("SF:" with its absolute path, "DA:LINE,RUNS" for every line, "LF:", "LH:",
// "end_of_record"), which genhtml turns into an HTML report of the scripts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One script's lines with the number of runs that ran each (index = line; 0 unused).
struct script_lines {
  std::string path;                  // as the runs named it
  std::vector<std::string> texts;    // index = line; texts[0] unused
  std::vector<std::uint64_t> runs;   // index = line
};

// Reads the lines of each script that the coverage names, with their counts.
std::vector<script_lines> coverage_lines(const std::map<std::string, std::vector<std::uint64_t>>& coverage);

// The tracefile's text.
std::string lcov_text(const std::vector<script_lines>& scripts);

// Writes the tracefile; an error text when it cannot be written (empty when it was).
std::string write_lcov(const std::string& path, const std::vector<script_lines>& scripts);
