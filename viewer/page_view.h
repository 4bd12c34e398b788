// tintview --html: the file shown as one web page instead of on the screen,
// with no waits, no pauses and no prompts; the news file is cleaned first,
// as a start on the screen cleans it.
#pragma once

#include <string>

#include "viewer/viewer.h"

// Runs tintview --html for the argument: the page goes to the output file
// (created, or emptied), or to standard output when `output` is empty. What
// the console writes meanwhile (the cleaner's reports) goes to standard error.
tintview_result run_tintview_page(const std::string& argument, const std::string& output);
