// The lcov tracefile of an exploration's coverage: one record per script
// ("SF:" with its absolute path, "DA:LINE,RUNS" for every line, "LF:", "LH:",
// then for each condition "BRDA:LINE,N,0,RUNS" for the runs in which its
// rest ran and "BRDA:LINE,N,1,RUNS" for those in which it was dropped, "-"
// for an outcome no run took, N its place on the line from 0; "BRF:",
// "BRH:", "end_of_record"), which genhtml turns into an HTML report of the
// scripts, with their branches under --branch-coverage.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tester/explore_tally.h"

// One script's lines with the number of runs that ran each (index = line; 0 unused).
struct script_lines {
  std::string path;                  // as the runs named it
  std::vector<std::string> texts;    // index = line; texts[0] unused
  std::vector<std::uint64_t> runs;   // index = line
};

// Reads the lines of each script that the coverage names, with their counts.
std::vector<script_lines> coverage_lines(const std::map<std::string, std::vector<std::uint64_t>>& coverage);

// The tracefile's text, with the branches of the tally's conditions.
std::string lcov_text(const std::vector<script_lines>& scripts, const explore_tally& tally);

// Writes the tracefile; an error text when it cannot be written (empty when it was).
std::string write_lcov(const std::string& path, const std::vector<script_lines>& scripts, const explore_tally& tally);
