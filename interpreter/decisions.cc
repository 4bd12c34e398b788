// The decision seam.
#include "interpreter/decisions.h"

#include "console/prompts.h"
#include "console/strings.h"
#include "console/terminal.h"
#include "interpreter/state_fingerprint.h"

namespace {

// An answered question moves a fixed seed's time of day on by a second.
constexpr std::uint32_t question_centiseconds = 100;

std::string location(const run_loop_state& loop) {
  return loop.script_path + ":" + std::to_string(loop.line_number);
}

// The next given answer, or nothing when the list has run out.
const std::string* next_given(run_loop_state& loop) {
  decision_source& source = loop.run.decisions;
  if (source.next >= source.given.size()) return nullptr;
  return &source.given[source.next++];
}

// next_given has already moved `next` on, so it is the entry's number counted from 1. Callers go
// on to use the answer without a further test, which is sound only because this does not return.
[[noreturn]] void misfit(const run_loop_state& loop, const std::string& entry, const std::string& what,
                         const std::string& wanted) {
  end_program(2, console().program + ": " + location(loop) + ": replay entry " +
                     std::to_string(loop.run.decisions.next) + " \"" + entry + "\" does not fit " + what + ": " +
                     wanted + " is wanted",
              misfit_cause);
}

[[noreturn]] void input_ended(const run_loop_state& loop, const std::string& what) {
  end_program(1, console().program + ": " + location(loop) + ": input ended at a question (" + what + ")",
              "input ended");
}

// A given letter answer: one character, upper-cased.
bool letter_entry(const std::string& entry, char& letter) {
  // On a wrong length `letter` keeps its old value; a given "y" comes out as 'Y'.
  if (entry.size() != 1) return false;
  letter = upper_case(entry)[0];
  return true;
}

// The state before a decision, when the source watches states; a run past
// its decision bound stops here.
std::uint64_t state_before(run_loop_state& loop) {
  // Called before anything about the decision changes the loop, so that the fingerprint is of the
  // state in which it was met. The bound is tested against the decisions already recorded: with
  // max_taken 3 the fourth one stops the run.
  const decision_source& source = loop.run.decisions;
  if (source.max_taken != 0 && source.taken.count >= source.max_taken) end_program(0, "", decision_bound_cause);
  return source.watch_states ? state_fingerprint(loop) : 0;
}

// A first answer in a state that an earlier decision of the run was in, with
// the same answer, goes round for ever: the run stops.
void stop_if_revisited(run_loop_state& loop, std::uint64_t state, const std::string& answer) {
  // Must run before record(), or the decision would find itself among the earlier ones. Given
  // answers do not come through here, so a replayed path may pass through the same state twice.
  const decision_source& source = loop.run.decisions;
  if (source.watch_states && decided_before(source.taken, state, answer)) end_program(0, "", revisit_cause);
}

void record(run_loop_state& loop, decision_kind kind, std::string answer, std::string choices, std::uint32_t range,
            const std::string& what, std::uint64_t state) {
  decision_place place;
  place.kind = kind;
  place.what = what;
  place.file = loop.script_path;
  place.line = loop.line_number;
  place.choices = std::move(choices);
  place.range = range;
  decision_source& source = loop.run.decisions;
  record_decision(source.taken, place, answer, source.watch_states, state);
}

}  // namespace

// Takes the state, finds an answer, moves the clock on and records, in that order. The answer
// comes from the given list first, then by the `after` rule: 'Y' without asking, or the keyboard.
char decide_yes_no(run_loop_state& loop) {
  const std::string what = "@YESNO@";
  const std::uint64_t state = state_before(loop);
  char answer = 'Y';
  if (const std::string* entry = next_given(loop)) {
    if (!letter_entry(*entry, answer) || (answer != 'Y' && answer != 'N')) misfit(loop, *entry, what, "Y or N");
    show_yes_no(answer);
  } else if (loop.run.decisions.after == after_given::first) {
    stop_if_revisited(loop, state, std::string(1, answer));
    show_yes_no(answer);
  } else {
    const int key = yes_no();
    if (key == no_answer) input_ended(loop, what);
    answer = static_cast<char>(key);
  }
  // The clock moves by the same amount whether the answer was given, assumed or typed, so that
  // later draws seeded from a fixed time of day agree between a run and its replay.
  pass_virtual_time(loop.run.random, question_centiseconds);
  record(loop, decision_kind::yes_no, std::string(1, answer), "YN", 2, what, state);
  return answer;
}

char decide_letter(run_loop_state& loop, char default_key, const std::string& valid_keys, const std::string& label) {
  const std::string what = "@PROMPT@";
  const std::uint64_t state = state_before(loop);
  // The default key is upper-cased to match valid_keys: 'b' with "ABC" starts from 'B', while 'x'
  // falls back to 'A'. valid_keys must hold at least one letter for there to be a usable fallback.
  const char default_letter = upper_case(std::string(1, default_key))[0];
  char answer = valid_keys.find(default_letter) != std::string::npos ? default_letter : valid_keys[0];
  if (const std::string* entry = next_given(loop)) {
    // The entry is upper-cased but valid_keys is not, so a lower-case letter in valid_keys could
    // not be matched by a given answer.
    if (!letter_entry(*entry, answer) || valid_keys.find(answer) == std::string::npos) {
      misfit(loop, *entry, what + " " + valid_keys, "one of the letters " + valid_keys);
    }
    show_choice(default_key, label, answer);
  } else if (loop.run.decisions.after == after_given::first) {
    stop_if_revisited(loop, state, std::string(1, answer));
    show_choice(default_key, label, answer);
  } else {
    const int key = choice_prompt(default_key, valid_keys, label);
    if (key == no_answer) input_ended(loop, what);
    answer = static_cast<char>(key);
  }
  pass_virtual_time(loop.run.random, question_centiseconds);
  record(loop, decision_kind::letter, std::string(1, answer), valid_keys, static_cast<std::uint32_t>(valid_keys.size()),
         what, state);
  return answer;
}

// Draws first and looks at the given list afterwards. A given number replaces the result but not
// the generator's step, which keeps the draws that follow in line.
std::uint16_t decide_number(run_loop_state& loop, std::uint16_t range, bool reseed, const std::string& what) {
  const std::uint64_t state = state_before(loop);
  random_source& random = loop.run.random;
  // Must come before the draw, which starts from the new seed.
  if (reseed) random_reseed_time_of_day(random);
  const std::uint32_t drawn = random_draw(random, range);
  // The draw counts from 0, so one is added: with range 6 a draw of 5 gives 6. Range 0 still makes
  // its draw but answers 1.
  std::uint16_t answer = static_cast<std::uint16_t>(range == 0 ? 1u : drawn + 1u);
  const std::uint32_t highest = range == 0 ? 1u : range;
  if (const std::string* entry = next_given(loop)) {
    const parsed_number number = parse_number(*entry);
    // Digits alone are accepted, so "+3" or " 3" is a misfit whatever parse_number makes of it.
    // With the check against `highest`, at most 65535, the cast below loses nothing.
    const bool digits_only = !entry->empty() && entry->find_first_not_of("0123456789") == std::string::npos;
    if (!digits_only || !number.ok || number.value < 1 || static_cast<std::uint32_t>(number.value) > highest) {
      misfit(loop, *entry, what + " " + std::to_string(range), "a number from 1 to " + std::to_string(highest));
    }
    answer = static_cast<std::uint16_t>(number.value);
  } else if (loop.run.decisions.after == after_given::first) {
    answer = 1;
    stop_if_revisited(loop, state, "1");
  }
  // The number is stored as decimal text because record_decision reads it back with std::stoul.
  record(loop, decision_kind::number, std::to_string(answer), "", range, what, state);
  return answer;
}
