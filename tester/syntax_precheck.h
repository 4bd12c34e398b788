// The syntax pre-check: reads the script once, counts its lines and code
// lines, reports malformed "@IF@" lines, and either refuses the script or runs
// it and ends with the summary.
#pragma once

#include <cstdint>
#include <string_view>

// Writes the error line of the given kind (1, 2 or 3) for line total_lines.
void report_syntax_error(int kind, std::string_view command);

// Shows the banner, reads the script at script_path, counts its lines into
// total_lines and code_lines, reports each bad "@IF@" line and writes the
// error count (as a 16-bit count); returns the exact number of errors, so that
// a count that wrapped to 0 or below still refuses the script.
int check_script_syntax();

// Runs the check; refuses a script with errors (exit code 0), otherwise waits
// for a key, runs the script and writes the summary. Never returns.
[[noreturn]] void syntax_precheck();
