// Pieces that both benchmark inputs are made of: words and LORD colour codes.
#pragma once

#include <string>
#include <string_view>

#include "bench/bench_random.h"

// Words of the game's world, for text lines.
extern const std::string_view words[64];

// A recognised colour code: a backtick and one of "1" to "9", "0", "!", "@", "#", "$", "%".
std::string colour_code(bench_random& r);
