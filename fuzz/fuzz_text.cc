// Fuzz target: the text transforms, the number conversion, the conditions and
// the stat changes on one test player. The first byte picks the player's
// seed; the rest is the text. Checked: every text stays within 255
// characters, a number converts back to itself, the two senses of a
// condition are opposites, a change never passes its maximum.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "console/program_end.h"
#include "console/strings.h"
#include "console/terminal.h"
#include "fuzz/fuzz_support.h"
#include "interpreter/conditions.h"
#include "interpreter/random_source.h"
#include "interpreter/run_state.h"
#include "interpreter/stat_change.h"
#include "interpreter/text_substitution.h"
#include "tester/start_up.h"

namespace {

void check_length(const std::string& text, const char* what) {
  if (text.size() > max_text) finding(std::string(what) + " gave " + std::to_string(text.size()) + " characters");
}

// The numbers' texts convert back to the number.
void check_number_round_trip(std::int32_t value) {
  const std::string text = number_text(value);
  const parsed_number parsed = parse_number(text);
  if (!parsed.ok || parsed.value != value) finding("\"" + text + "\" does not convert back");
  if (strict_number(text) != value || text_to_number(text) != value) finding("\"" + text + "\" reads back wrong");
  if (strip_colour_codes(thousands_text(value)).find(",,") != std::string::npos) finding("a doubled separator");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  console_record();
  run_state run;
  fix_seed(run.random, data[0]);
  random_seed_from_clock(run.random);
  make_test_player(run);
  const std::string text = cut_text(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

  check_length(trim_trailing_blanks(text), "trim_trailing_blanks");
  check_length(trim_leading_blanks(text), "trim_leading_blanks");
  check_length(upper_case(text), "upper_case");
  check_length(strip_colour_codes(text), "strip_colour_codes");
  run.sentence_ended = (data[0] & 1) != 0;
  const std::string expanded = expand_macros(run, text);
  check_length(expanded, "expand_macros");
  check_length(substitute_variables(run, expanded), "substitute_variables");
  check_length(substitute_variables(run, text), "substitute_variables");

  // Numbers: what the text reads as, and any 32-bit value taken from it.
  check_number_round_trip(text_to_number(text));
  const parsed_number parsed = parse_number(text);
  if (parsed.ok) check_number_round_trip(parsed.value);
  if (size >= 5) {
    std::int32_t raw = 0;
    std::memcpy(&raw, data + 1, sizeof raw);
    check_number_round_trip(raw);
  }

  // Conditions: the two senses of one condition never agree.
  const std::string condition = upper_case(text);
  if (evaluate_condition(run, condition, true) == evaluate_condition(run, condition, false)) {
    finding("both senses of \"" + condition + "\" agree");
  }
  (void)describe_condition(run, condition, true);
  (void)operand_value(run, condition);

  // Stat changes with and without the messages: a value that was within the
  // maximum stays within it.
  const std::int32_t maximum = (data[0] & 2) != 0 ? 2000000000 : 32000;
  const std::int32_t current = run.player.gold % (maximum + 1);
  for (bool show : {false, true}) {
    run.show_changes = show;
    const std::int32_t result = stat_change(run, current, text, "Gold Coin", true, maximum);
    if (show && result > maximum) finding("a change passed its maximum");
  }
  for (std::uint8_t position = 1; position <= 4; ++position) {
    const operand_rewrite rewrite = resolve_operand(run, condition, position);
    check_length(rewrite.operand, "resolve_operand");
  }
  return 0;
}
