// The colour-coded CP437 text file that the benchmark shows with tintview:
// lines of 0 to 255 bytes with box drawing (bytes 176 to 223), other bytes
// from 128 to 255, words and colour codes, each ended by CR LF.
#pragma once

#include <cstdint>
#include <string_view>

#include "bench/bench_output.h"

// The last line of every file; a run that shows it has shown the whole file.
constexpr std::string_view colour_final_text = "`%End of the benchmark colour file.";

// Writes a file of exactly `bytes` bytes (at least the final line and its CR LF)
// drawn from `seed`; the same arguments give the same bytes.
void write_bench_colour_file(bench_output& out, std::uint64_t bytes, std::uint64_t seed);
