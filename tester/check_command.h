// zyntest --check: reads each script and every script it chains to, runs
// nothing, and reports every trap the checks find, one diagnostic a line on
// standard output and the count line on standard error.
#pragma once

#include <string>
#include <vector>

#include "console/terminal.h"

struct check_request {
  std::vector<std::string> scripts;       // as typed
  colour_when colour = colour_when::auto_detect;
  bool warnings_as_errors = false;
};

// Checks the scripts; the exit status: 0 without errors, 1 with errors, 2
// when a script cannot be read.
int run_check(const check_request& request);
