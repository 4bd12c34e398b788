// Counts the allocations of a program that is built with allocation_counter.cc
// (operator new is replaced there), so that a benchmark or a test can show
// that a path allocates nothing per line; and a console that writes to
// /dev/null through its buffer, as in a run on a UTF-8 terminal with colours.
#pragma once

#include <cstdint>
#include <functional>

// Allocations made by operator new since the program started.
std::uint64_t allocations_so_far();

// Starts the console afresh, writing to /dev/null with colours and UTF-8
// glyphs, its input ended (every pause returns).
void console_to_null();

// Writes out what is buffered, closes /dev/null and starts the console afresh.
void console_done();

// The allocations that `work` makes with the console writing to /dev/null.
std::uint64_t allocations_of(const std::function<void()>& work);
