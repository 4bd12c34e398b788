// The run summary: why the script ended, its header values and counts, every
// attribute of the test player that changed against the snapshot, and the
// special events that the script granted.
#pragma once

#include <cstdint>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "interpreter/attributes.h"
#include "interpreter/run_state.h"

// Width of a field, which decides how a difference is taken.
enum class field_width { bits8, bits16, bits32 };

// How the numbers of a change line are written.
enum class number_form { plain, thousands };

// One row of the summary's change table.
enum class summary_text { none, weapon_name, armour_name };

struct summary_row {
  std::string_view label;  // as written on the screen, colour codes included
  std::string_view name;   // the plain name
  field_id field;          // the numeric field; none for the two name rows
  number_form form;
  summary_text text;       // the two name rows compare texts
};

// The change table in its order.
std::span<const summary_row> summary_rows();

// A row with the snapshot's value and the run's value.
struct summary_change {
  const summary_row* row = nullptr;
  bool changed = false;
  field_width width = field_width::bits32;
  std::int32_t old_value = 0;
  std::int32_t new_value = 0;
  std::int32_t difference = 0;
  std::string old_text;    // the name rows
  std::string new_text;
};

// Every row of the change table, changed or not.
std::vector<summary_change> summary_changes(const run_state& run);

// The special events the summary reports.
enum class summary_event { fairy, high_spirits, horse, killed, weird_event, flirted };

// The events the script granted: those that hold now and did not when the
// snapshot was taken.
std::vector<summary_event> granted_events(const run_state& run);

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
