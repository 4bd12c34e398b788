// Counts the allocations of a test binary: operator new is replaced there, so
// a test can show that a path allocates nothing per line.
#pragma once

#include <cstdint>

// Allocations made by operator new since the program started.
std::uint64_t allocations_so_far();
