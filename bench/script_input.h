// The ZYN script that the benchmark runs: text lines with colour codes, macros
// and "@*@" tokens, attribute commands, conditions, comments, and jumps whose
// labels lie a few lines ahead. Nothing in it waits for a key that could block
// or ends the run early, so the whole file is run.
#pragma once

#include <cstdint>
#include <string_view>

#include "bench/bench_output.h"

// The last two lines of every script: a value set nowhere else, then a text line.
// A run that shows the text and ends with this value has run every line.
constexpr std::string_view script_final_command = "@CHARM@ =31337";
constexpr std::string_view script_final_text = "`%End of the benchmark script: every line ran.";

// The fewest lines a script can have (the header lines and the final two).
constexpr std::uint64_t script_min_lines = 8;

// Writes a script of exactly `lines` lines (at least script_min_lines) drawn
// from `seed`; the same arguments give the same bytes.
void write_bench_script(bench_output& out, std::uint64_t lines, std::uint64_t seed);
