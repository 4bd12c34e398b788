// The checks of zyntest --check on what a text line shows the player:
// colour-code (a backtick typed for an apostrophe between two letters, or
// one followed by a character that is neither a colour code nor a macro),
// blink (a blinking code that no later code of the line switches off) and
// line-width (a line wider than the 80-column screen once its codes are
// gone and its macros and tokens hold their widest values for the test
// player). Each reads the line as the run's own transforms and the colour
// writer's codes do.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tester/check_diagnostics.h"

// The widest a shown text line can be without wrapping: the run writes a
// blank after it, and the screen has 80 columns.
inline constexpr std::size_t widest_text_line = 79;

// Checks a text as the run shows it; `text` is the line from `column` (from 1) on.
void check_text(std::string_view text, std::uint32_t line, std::uint32_t column, std::vector<diagnostic>& out);

// The width of the text as shown for the test player whose macros and tokens
// are widest (of either sex): the most columns it can take.
std::size_t widest_shown_width(std::string_view text);
