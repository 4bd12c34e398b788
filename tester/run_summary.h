// The run summary: why the script ended, its header values and counts, every
// attribute of the test player that changed against the snapshot, and the
// special events that the script granted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "interpreter/run_state.h"

// Width of a field, which decides how a difference is taken.
enum class field_width { bits8, bits16, bits32 };

// How the numbers of a change line are written.
enum class number_form { plain, thousands };

// New minus old at the field's width: exact for 8 bits, 16-bit signed for
// 16 bits, 32-bit signed wrap for 32 bits.
std::int32_t width_difference(std::int32_t old_value, std::int32_t new_value, field_width width);

// One numeric change line: label, old, " `0to `@", new, " `0(`@", difference, "`0)".
std::string numeric_change_line(std::string_view label, std::int32_t old_value, std::int32_t new_value,
                                field_width width, number_form form);

// The end-reason text for end_reason and the dead flag.
std::string end_reason_text(const run_state& run);

// The add-on title line for program_id.
std::string program_title(const run_state& run);

// Writes the whole summary up to (not including) the closing pause.
void write_summary(const run_state& run);

// Writes the summary, waits for a key and writes the closing line.
void run_summary(const run_state& run);
