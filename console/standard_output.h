// Plain reports on standard output: whether it is a terminal that takes
// colours, and the writing of bytes to it as they are (for output that is
// read by editors and other programs, not shown as game text).
#pragma once

#include <string_view>

#include "console/terminal.h"

// True when the colours and the other terminal-only output are wanted on
// standard output: always, never, or (auto) when it is a terminal that is not
// "dumb" and NO_COLOR is not set.
bool standard_output_colour(colour_when when);

// Writes the bytes to standard output as they are; false when it failed.
bool write_standard_output(std::string_view bytes);
