// zyntest --check: reads each script and every script it chains to, runs
// nothing, and reports every trap the checks find, one diagnostic a line on
// standard output and the count line on standard error.
#pragma once

#include <functional>
#include <string>
#include <string_view>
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

// Takes each diagnostic as it is found, in the report's order, with the name
// of its script and its source line (as the run reads it).
using diagnostic_sink = std::function<void(const diagnostic& item, std::string_view shown, std::string_view source)>;

// Checks the scripts and their chains, handing the diagnostics to the sink
// (the outcome's own list stays empty); writes nothing but read errors.
// Each diagnostic carries the name of its check (a name of the registry)
// and its notes, which lie in the same script.
check_outcome stream_check(const check_request& request, const diagnostic_sink& sink);

// The same into the outcome given, whose names and paths of the scripts are
// complete before the sink is first called.
void stream_check(const check_request& request, check_outcome& outcome, const diagnostic_sink& sink);

// Checks the scripts and their chains, writing nothing.
check_outcome check_scripts(const check_request& request);

// The list of the checks for --help: a line each with its name, its
// severity and its summary.
std::string check_list_text();

// Checks the scripts and writes the report; the exit status: 0 without errors, 1 with errors, 2
// when a script cannot be read.
int run_check(const check_request& request);
