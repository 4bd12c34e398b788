// The checks of conditions and operands.
#include "tester/check_operands.h"

#include <string>

#include "console/strings.h"
#include "interpreter/attributes.h"
#include "interpreter/conditions.h"
#include "interpreter/field_names.h"
#include "interpreter/line_rules.h"
#include "interpreter/stat_change.h"

namespace {

// Warns where the run would read a condition or an operand otherwise than it is written, by
// putting the text through the interpreter's own readings. check_condition sorts out the condition
// word and hands the two sides of a real comparison to check_side, which splits them into terms
// for check_term. check_change_operand looks for a name term first, then for an operator, then for
// a plain number, and stops at the first stage that settles the operand. number_failure words the
// reason wherever a number does not parse. Offsets count from 0 at the keyword's "@", and adding
// the keyword's column gives the reported column.
void add(std::vector<diagnostic>& out, keyword_place place, std::size_t offset, std::string message, const char* check) {
  out.push_back({0, place.line, static_cast<std::uint32_t>(place.column + offset), severity::warning, std::move(message),
                 check});
}

std::vector<std::string_view> flag_names() {
  std::vector<std::string_view> names;
  for (const flag_word& flag : flag_words()) names.push_back(flag.word);
  return names;
}

// The operand names of conditions.
std::vector<std::string_view> operand_names() {
  std::vector<std::string_view> names;
  for (const condition_name& name : condition_names()) {
    // A table entry not marked as an operand has no value in a comparison, so it must not be
    // suggested for one.
    if (name.operand) names.push_back(name.name);
  }
  return names;
}

bool is_condition_name(std::string_view word) {
  const condition_name* name = find_condition_name(word);
  // Being in the table is not enough: the entry must also be usable as an operand.
  return name != nullptr && name->operand;
}

// The near names of the list, nearest first.
std::string suggestion(std::string_view word, const std::vector<std::string_view>& names) {
  return did_you_mean(near_words(word, names));
}

// A term of a comparison: a number or a name, with an optional leading "-".
void check_term(std::string_view term, keyword_place place, std::size_t offset, std::vector<diagnostic>& out) {
  std::string_view rest = term;
  std::size_t at = offset;
  // The sign is dropped from the name and `at` moves with it, so messages about the rest point
  // behind the "-".
  if (!rest.empty() && rest[0] == '-') {
    rest.remove_prefix(1);
    ++at;
  }
  // Tested before names and numbers, so that a word standing for a constant gets its own message
  // and is neither accepted nor called unknown.
  if (const attribute_word* entry = find_attribute_word(rest); entry != nullptr &&
      (entry->condition == condition_reading::constant_one || entry->condition == condition_reading::constant_two)) {
    add(out, place, at,
        quoted(rest) + " in a comparison is the constant " +
            (entry->condition == condition_reading::constant_one ? "1" : "2") +
            ", not the player's sex (the flag word alone tests the sex)",
        "condition");
    return;
  }
  if (is_condition_name(rest) || parse_number(rest).ok) return;
  if (rest.empty()) {
    // Also reached by a lone "-", so the message points at the start of the term, not behind the
    // sign.
    add(out, place, offset, "an empty term counts as 0", "condition");
  } else if (has_operator(rest)) {
    // check_side splits a side once, so an operator still present here is a second one, as in a
    // side with two additions.
    add(out, place, at, quoted(rest) + " counts as 0: an operand makes only one operation", "condition");
  } else if (rest.find_first_of("0123456789") == 0 || rest[0] == '$') {
    // A leading digit or "$" shows that a number was meant, so this comes before any guess at
    // names. The rest is not empty here, which makes rest[0] valid.
    add(out, place, at, quoted(rest) + " is no number (" + number_failure(rest) + ") and counts as 0", "condition");
  } else if (const std::optional<name_elsewhere> elsewhere = known_elsewhere(rest)) {
    add(out, place, at, quoted(rest) + " counts as 0 here: " + elsewhere_text(*elsewhere), "condition");
  } else {
    add(out, place, at,
        "conditions know no name " + quoted(rest) + ", so it counts as 0" + suggestion(rest, operand_names()),
        "condition");
  }
}

// One side of a comparison: one operation on two terms, or a term.
void check_side(std::string_view side, std::string_view which, keyword_place place, std::size_t offset,
                std::vector<diagnostic>& out) {
  // For example the right side of "GOLD>", where nothing follows the sign.
  if (side.empty()) {
    add(out, place, offset, "the " + std::string(which) + " side of the comparison is empty and counts as 0",
        "condition");
    return;
  }
  const std::size_t op = expression_operator(side);
  if (op == std::string_view::npos) {
    check_term(side, place, offset, out);
    return;
  }
  // "-5" is the operation 0 - 5: an empty left term is meant there.
  if (!(op == 0 && side[0] == '-')) check_term(side.substr(0, op), place, offset, out);
  // In "GOLD+5" at offset 6 the operator has index 4, so the right term is reported from offset
  // 11.
  check_term(side.substr(op + 1), place, offset + op + 1, out);
}

}  // namespace

std::string number_failure(std::string_view text) {
  const parsed_number parsed = parse_number(text);
  if (parsed.ok) return "";
  // Counts from 1, so the character that failed is at index at - 1.
  const auto at = static_cast<std::size_t>(parsed.fail_position);
  if (text.find_first_of("0123456789") == std::string_view::npos) return "no number";
  // A position past the end means that no single character was refused. This must come before the
  // blank test, whose search from the end of the text would find nothing and call it a trailing
  // blank.
  if (at > text.size()) return "a number too large";
  if (text.find_first_not_of(' ', at - 1) == std::string_view::npos) return "a trailing blank";
  // For "12X" failing at position 3 the part before it, "12", parses by itself, so the fault is
  // what follows. A failure at position 1 has no such part.
  if (at > 1 && parse_number(text.substr(0, at - 1)).ok) return "text after the number";
  return "no number";
}

void check_condition(std::string_view working, const keyword_test& test, keyword_place place, bool precheck_reported,
                     std::vector<diagnostic>& out) {
  // Operand positions count from 1, so position 6 is offset 5.
  const std::size_t start = test.operand_position - 1;  // offset of the condition text
  const std::string_view text = operand_at(working, test.operand_position);
  const std::string_view word = condition_word(text);
  // True for "@IF@"; with "@IFNOT@" the same empty condition has the opposite effect.
  const bool sense = test.id == keyword_id::if_;
  if (word.empty()) {
    // Only this message is held back after a pre-check report; the one below about the shown text
    // is a separate finding.
    if (!precheck_reported) {
      add(out, place, start,
          "no blank after the condition word, so the condition is empty and " +
              std::string(sense ? "never holds" : "always holds"),
          "condition");
    }
    if (!sense) {
      add(out, place, start,
          "nothing follows the condition: when it holds, its own text " + quoted(text) + " is shown as a text line",
          "condition-rest");
    }
    return;
  }
  // A flag word must match whole, and then there is nothing more to check.
  for (const flag_word& flag : flag_words()) {
    if (flag.word == word) return;
  }
  const comparison_split split = split_comparison(word);
  if (split.kind == comparison::none) {
    // A condition word that is not empty has a blank after it, so skipping one more character
    // stays inside the text.
    const std::string_view after = text.substr(word.size() + 1);
    if (word.find('<') != std::string_view::npos) {
      add(out, place, start, quoted(word) + " names no comparison (\"<\" and \">\" apart): the condition never holds",
          "condition");
    } else if (!after.empty() && std::string_view("<>=").find(after[0]) != std::string_view::npos) {
      // In "GOLD > 500" the word is "GOLD" and the text after the blank starts with ">". This must
      // be tested before the attribute names, or the message would miss the blanks that cause it.
      add(out, place, start,
          "blanks inside the comparison: the condition word is only " + quoted(word) + ", which never holds",
          "condition");
    } else if (is_condition_name(word)) {
      add(out, place, start,
          quoted(word) + " is an attribute, not a flag word: the condition never holds (compare it, as in " +
              std::string(word) + ">0)",
          "condition");
    } else if (const std::optional<name_elsewhere> elsewhere = known_elsewhere(word)) {
      add(out, place, start,
          quoted(word) + " is no flag word, so the condition never holds: " + elsewhere_text(*elsewhere),
          "condition");
    } else {
      add(out, place, start, "unknown flag word " + quoted(word) + ": the condition never holds" +
                                 suggestion(word, flag_names()),
          "condition");
    }
    return;
  }
  for (std::string_view pair : {"<=", ">=", "=<", "=>", "=="}) {
    const std::size_t at = word.find(pair);
    if (at == std::string_view::npos) continue;
    // In "GOLD>=500" the pair is at index 4 of the word. The return keeps the spoiled term from
    // being reported a second time by the side checks.
    add(out, place, start + at,
        quoted(pair) + " is no comparison: the \"=\" compares for equality and the other sign spoils the term beside it, "
                       "which counts as 0",
        "condition");
    return;
  }
  check_side(word.substr(0, split.at), "left", place, start, out);
  // With start 5, "GOLD>500" has its sign at index 4 with width 1, so the right side begins at
  // offset 10.
  check_side(word.substr(split.at + split.width), "right", place, start + split.at + split.width, out);
}

void check_change_operand(std::string_view working, const keyword_test& test, keyword_place place,
                          std::vector<diagnostic>& out) {
  const std::size_t position = test.operand_position;
  const std::size_t start = position - 1;
  const std::string_view operand = operand_at(working, position);
  const std::string keyword(test.keyword);
  const auto at = static_cast<std::uint8_t>(position);
  // A result means that the run takes the operand as a term built on an attribute name, so the
  // plain number checks further down do not apply and this branch returns.
  if (const attribute_word* term = operand_term_word(working, at)) {
    const std::size_t found = operand_name_position(working, term->word);
    // The search covers the keyword too, so a hit before the operand lies inside the command's own
    // name.
    if (found < start) {
      add(out, place, found,
          quoted(term->word) + " inside " + quoted(keyword) + " is read as a name of the operand, so the run replaces " +
              quoted(operand) + " with a term of " + std::string(term->word),
          "operand");
    } else if (found != position) {
      // `position` counts from 1, so used as an offset it is the character after the operator.
      // With the operator at offset 7, position is 8 and a name that follows directly is found at
      // 8.
      add(out, place, found,
          quoted(term->word) + " does not follow the operator directly, so its term is made of other characters",
          "operand");
    } else {
      // Drops the operator and the name, leaving the second sign and its number; a bare name
      // leaves nothing and is accepted.
      const std::string_view after = operand.substr(1 + term->word.size());
      const std::string_view number = after.empty() ? std::string_view() : after.substr(1);
      if (!after.empty() && (after[0] == '/' || after[0] == '\\' || after[0] == '%')) {
        const std::int32_t k = strict_number(number);
        // "%100" passes, while "%101" is reported like a divisor of 0.
        if (k == 0 || (after[0] == '%' && k > 100)) {
          add(out, place, found + term->word.size(), "the term divides by 0 and comes out as 0", "operand");
        }
      } else if (!after.empty() && !number_failure(number).empty()) {
        // Also reported when the sign has no number behind it, since an empty text is no number.
        add(out, place, found + term->word.size() + 1,
            quoted(number) + " is no number (" + number_failure(number) + "), so the term uses 0", "operand");
      }
    }
    return;
  }
  // The empty test comes first because operand[0] needs a character.
  if (operand.empty() || std::string_view("=+-*\\/").find(operand[0]) == std::string_view::npos) {
    add(out, place, start,
        operand.empty() ? "no operand: " + quoted(keyword) + " changes nothing"
                        : "the operand does not start with an operator (= + - * \\ /): " + quoted(keyword) +
                              " changes nothing",
        "operand");
    return;
  }
  const std::string_view number = operand.substr(1);
  for (const attribute_word& word : attribute_words()) {
    // Reached only when no term was found, as in "@GOLD@ +GOLD", where the name stands right after
    // the operator but the keyword holds it as well.
    if (!word.operand_name || number.substr(0, word.word.size()) != word.word) continue;
    add(out, place, start + 1,
        quoted(word.word) + " is never seen as a name here: " + quoted(keyword) +
            " already holds it, so the operand is no number and the value becomes 0",
        "operand");
    return;
  }
  for (const attribute_word& word : attribute_words()) {
    const std::size_t found = word.operand_name ? operand_name_position(working, word.word) : std::string_view::npos;
    // A hit before the operand belongs to the keyword and says nothing about the operand, so it is
    // passed over.
    if (found == std::string_view::npos || found < start) continue;
    add(out, place, found,
        quoted(word.word) + " makes no term here (a name follows the operator directly, as in " +
            std::string(1, operand[0]) + std::string(word.word) + "*2): the operand counts as 0",
        "operand");
    return;
  }
  const std::string failure = number_failure(number);
  const parsed_number parsed = parse_number(number);
  if (!failure.empty()) {
    // Unlike a missing operator, which changes nothing, an operator with a bad number sets the
    // value to 0.
    add(out, place, start, quoted(operand) + " is read as no number (" + failure + "), so the value becomes 0",
        "operand");
  } else if (operand[0] != '=' && parsed.value <= 0) {
    // In "+0" the parsed value is 0, so the run sets 0 where adding nothing was written. "=" is
    // left out because setting the value is what it says.
    add(out, place, start,
        quoted(operand) + " sets the value to " + std::to_string(parsed.value) + " instead of changing it by " +
            std::to_string(parsed.value),
        "operand");
  }
}

void check_numeric_operand(std::string_view working, const keyword_test& test, keyword_place place,
                           std::vector<diagnostic>& out) {
  // Any other value is used as it is; only 0 needs a reason.
  if (numeric_operand(working, test.operand_position) != 0) return;
  const std::string_view operand = operand_at(working, test.operand_position);
  const std::string failure = number_failure(operand);
  // The empty operand is tested first, since number_failure would also give a reason for it. An
  // operand "0" parses without failure and gets the middle wording.
  const std::string why = operand.empty()    ? "no operand"
                          : failure.empty() ? quoted(operand) + " converts to 0"
                                            : quoted(operand) + " is read as 0 (" + failure + ")";
  const std::string effect = test.id == keyword_id::space ? "no blanks are shown" : "the draw is always 1";
  add(out, place, test.operand_position - 1, why + ": " + effect, "operand");
}
