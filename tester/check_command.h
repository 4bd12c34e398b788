// zyntest --check: reads each script and every script it chains to, runs
// nothing, and reports every trap the checks find, one diagnostic a line on
// standard output and the count line on standard error.
#pragma once

#include <string>
#include <vector>

#include "console/terminal.h"
#include "tester/check_diagnostics.h"

struct check_request {
  std::vector<std::string> scripts;       // as typed
  colour_when colour = colour_when::auto_detect;
  bool warnings_as_errors = false;
};

// What a check found: the diagnostics in their order, the scripts by index.
struct check_outcome {
  std::vector<diagnostic> diagnostics;
  std::vector<std::string> shown;  // the name of each script in the diagnostics
  std::vector<std::string> paths;  // the file read for each
  int status = 0;                  // 2 when a script given cannot be read
};

// Checks the scripts and their chains, writing nothing.
check_outcome check_scripts(const check_request& request);

// Checks the scripts and writes the report; the exit status: 0 without errors, 1 with errors, 2
// when a script cannot be read.
int run_check(const check_request& request);
