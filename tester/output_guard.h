// The files a zyntest run writes by name (--trace, --report, --lcov) checked
// against the scripts it reads: an output that is one of them, under any of
// its names (the same device and inode), is refused before anything is
// opened for writing, so that a slip of the command line never empties the
// script under test.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// An output file named by an option.
struct named_output {
  std::string_view option;  // "--trace", ...
  std::string path;         // empty: the option was not given
};

// The script as the run finds it (the name, or its case-blind match) and
// every script its "@RUNZYN@" lines can chain to, from whichever line, that
// exists: the files a run or an exploration of it may read.
std::vector<std::string> scripts_read(const std::string& script);

// Why an output may not be written: the first output that is one of the
// scripts, named in an error text; empty when none is.
std::string output_over_script(const std::string& script, const std::vector<named_output>& outputs);
