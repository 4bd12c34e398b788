// The web pages of an exploration (zyntest --explore --html=DIR): a small
// static site in a folder of its own. index.html says what the terminal
// report says (the summary, the problems with the commands that repeat
// them, what was not reached and why, the endings and the changes); a page
// for each script shows its source with each line's runs, each condition's
// outcomes, the lines no run reached and the script's colour codes in their
// colours; a page for each screen the runs showed (as a terminal showed it,
// at a wait for a key) names the lines that wrote it and the command of a
// run that showed it, beside the same wait for other kinds of player where
// they saw another screen; screens.html lists the screens.
//
// The folder is made if it is missing. One that exists must be empty or hold
// an earlier report of ours, which the marker file names with every page it
// wrote: pages of the old report that the new one does not write go, and no
// other file of the folder is touched.
#pragma once

#include <string>
#include <vector>

#include "tester/explore_report.h"
#include "tester/explore_tally.h"
#include "tester/lcov_writer.h"

// The marker file of a folder that holds a report.
inline constexpr const char* site_marker = ".zyntest-html";

// Why the pages cannot go into the folder, found before the exploration; empty when they can.
std::string site_folder_error(const std::string& dir);

// Writes the pages into the folder; an error text when they could not all be written (empty when they were).
std::string write_explore_site(const std::string& dir, const explore_facts& facts, explore_tally& tally,
                               const std::vector<script_lines>& scripts);
