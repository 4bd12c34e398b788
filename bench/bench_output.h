// Line output for the benchmark input files: DOS line ends, counts of lines and
// bytes, and writing in large blocks (or keeping everything, for tests).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// What a written input file holds; the benchmark checks the runs against it.
struct bench_file_facts {
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
};

struct bench_output {
  std::FILE* file = nullptr;  // nullptr: the lines stay in `pending`
  std::string pending;        // bytes not yet written
  bench_file_facts facts;
  bool failed = false;        // a write to `file` failed
};

// Adds one line and its CR LF.
void put_line(bench_output& out, std::string_view line);

// Writes what is pending to the file (nothing without a file); false when any write failed.
bool finish_output(bench_output& out);
