// The checks of what a text line shows.
#include "tester/check_text.h"

#include <algorithm>
#include <array>
#include <string>

#include "console/colour_writer.h"
#include "console/strings.h"
#include "interpreter/attributes.h"
#include "interpreter/random_source.h"
#include "interpreter/run_state.h"
#include "interpreter/text_substitution.h"
#include "tester/start_up.h"

namespace {

// The test players the widths are measured with.
constexpr std::uint32_t sampled_players = 64;

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A test player whose every field holds the value of the widest text among
// those of many test players, for a player of the sex given (the pronouns
// differ), with the widest number of "@RANDOMU1@".
run_state widest_player(std::int8_t sex) {
  std::vector<run_state> samples(sampled_players);
  for (std::uint32_t seed = 0; seed < sampled_players; ++seed) {
    fix_seed(samples[seed].random, seed + 1);
    make_test_player(samples[seed]);
  }
  run_state widest = samples[0];
  for (const attribute_word& word : attribute_words()) {
    if (word.token == token_reading::none) continue;
    const run_state* best = &samples[0];
    std::size_t best_width = 0;
    for (const run_state& sample : samples) {
      const std::size_t width = shown_text(token_text(sample, word)).size();
      if (width > best_width) {
        best_width = width;
        best = &sample;
      }
    }
    switch (word.token) {
      case token_reading::name: widest.player.name = best->player.name; break;
      case token_reading::weapon_name: widest.player.weapon_name = best->player.weapon_name; break;
      case token_reading::armour_name: widest.player.armour_name = best->player.armour_name; break;
      case token_reading::spouse_name: widest.status.spouse_name = best->status.spouse_name; break;
      case token_reading::class_name: widest.player.skill_class = best->player.skill_class; break;
      default:
        const auto value = field_value(*best, word.field);
        if (value.has_value() && word.token != token_reading::class_counter) store_field(widest, word.field, *value);
        break;
    }
  }
  // The counters of the class chosen for its name: the widest of any class.
  for (const field_id counter : {field_id::skill_of_class, field_id::skill_use_of_class}) {
    std::int32_t most = 0;
    for (const run_state& sample : samples) most = std::max(most, field_value(sample, counter).value_or(0));
    store_field(widest, counter, most);
  }
  widest.random_u1 = UINT16_MAX;
  widest.player.sex = sex;
  widest.sentence_ended = 0;
  return widest;
}

// The widest test players, female and male.
const std::array<run_state, 2>& widest_players() {
  static const std::array<run_state, 2> players = {widest_player(5), widest_player(0)};
  return players;
}

// What the player reads of a text: its transforms for the player (a copy,
// which the macros may change), then what the colour writer shows.
std::string shown_for(run_state player, std::string_view text) {
  std::string shown = shown_text(substitute_variables(player, expand_macros(player, text)));
  if (shown.substr(0, continue_mark.size()) == continue_mark) shown.erase(0, continue_mark.size());
  return shown;
}

// What the widest players read of a text; the two when they differ.
std::vector<std::string> read_as(std::string_view text) {
  std::vector<std::string> readings;
  for (const run_state& player : widest_players()) {
    std::string shown = shown_for(player, text);
    if (std::find(readings.begin(), readings.end(), shown) == readings.end()) readings.push_back(std::move(shown));
  }
  return readings;
}

std::string either(const std::vector<std::string>& texts) {
  std::vector<std::string> shown;
  for (const std::string& text : texts) shown.push_back(quoted(text));
  return spoken_list(shown, " or ");
}

// The word around the pair at `at` (a backtick and its character): the
// letters before it and after it.
std::string_view word_around(std::string_view text, std::size_t at) {
  std::size_t first = at;
  while (first > 0 && letter(text[first - 1])) --first;
  std::size_t last = at + 2;
  while (last < text.size() && letter(text[last])) ++last;
  return text.substr(first, last - first);
}

// What the colour writer and the macros make of a backtick and the code character.
std::string what_code_does(char code) {
  const std::string pair = quoted(std::string("`") + code);
  if (is_macro_code(code)) return pair + " is a macro";
  const blinking_code effect = blinking_code_of(code);
  if (effect.colour >= 0) return pair + " is a colour code" + (effect.blinks ? " that turns on blinking" : "");
  return pair + " is no colour code and no macro, so both characters vanish";
}

void add(std::vector<diagnostic>& out, std::uint32_t line, std::size_t column, std::size_t length, severity level,
         std::string message, const char* check) {
  diagnostic item{0, line, static_cast<std::uint32_t>(column), level, std::move(message), check};
  if (length > 1) {
    item.range_first = item.column;
    item.range_last = static_cast<std::uint32_t>(column + length - 1);
  }
  out.push_back(std::move(item));
}

// colour-code and blink over the pairs of the text, as the colour writer
// takes them: a backtick and the character after it.
void check_codes(std::string_view text, std::uint32_t line, std::uint32_t column, std::vector<diagnostic>& out) {
  const bool continues = ends_in_continuation(text);
  std::size_t blink_at = std::string_view::npos;  // the last blinking code no later code switched off
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '`') {
      // A token's text may bring a colour code (the class's name): it may switch blinking off.
      if (text.substr(at, 3) == "@*@") {
        const std::string rest = upper_case(text.substr(at + 3, 6));
        if (rest.rfind("CLASS", 0) == 0) blink_at = std::string_view::npos;
      }
      continue;
    }
    const std::size_t place = column + at;
    if (at + 1 == text.size()) {
      add(out, line, place, 1, severity::warning,
          "a backtick at the end of the line shows nothing: the colour writer drops it", "colour-code");
      break;
    }
    const char code = text[at + 1];
    const bool continuation = code == 'l' && continues && at + 2 == text.size();
    if (at > 0 && letter(text[at - 1]) && letter(code) && !continuation) {
      const std::string_view word = word_around(text, at);
      add(out, line, place, 2, severity::warning,
          "a backtick between two letters, as if typed for an apostrophe: the player reads " + either(read_as(word)) +
              " for " + quoted(word) + " (" + what_code_does(code) + ")",
          "colour-code");
      ++at;
      continue;
    }
    if (code == '`') {
      add(out, line, place, 2, severity::warning,
          "two backticks: the second is taken as the code character of the first, so both vanish", "colour-code");
    } else if (code == 'l' && !continuation) {
      add(out, line, place, 2, severity::warning,
          "\"`l\" keeps the screen line only as the last two characters of the line (and the first \"`l\" of it): "
          "here the colour writer drops it",
          "colour-code");
    } else if (!is_macro_code(code) && code != 'l') {
      const blinking_code effect = blinking_code_of(code);
      if (effect.colour < 0) {
        add(out, line, place, 2, severity::warning,
            what_code_does(code) + ": the player reads " + either(read_as(word_around(text, at))) + " here",
            "colour-code");
      } else {
        blink_at = effect.blinks ? at : std::string_view::npos;
      }
    } else if (code == 'n' || code == 'm') {
      // A name may hold a colour code that switches blinking off.
      blink_at = std::string_view::npos;
    }
    ++at;
  }
  if (blink_at != std::string_view::npos) {
    const std::string pair = quoted(text.substr(blink_at, 2));
    add(out, line, column + blink_at, 2, severity::note,
        pair + " turns on blinking and no later code of the line switches it off, so the blinking runs on into the "
               "next lines",
        "blink");
  }
}

}  // namespace

std::size_t widest_shown_width(std::string_view text) {
  // Without backticks and tokens the line shows as it is, less its trailing blanks.
  if (text.find('`') == std::string_view::npos && text.find("@*@") == std::string_view::npos) {
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? 0 : end + 1;
  }
  const std::string trimmed = trim_trailing_blanks(text);
  std::size_t widest = 0;
  for (const run_state& player : widest_players()) widest = std::max(widest, shown_for(player, trimmed).size());
  return widest;
}

void check_text(std::string_view text, std::uint32_t line, std::uint32_t column, std::vector<diagnostic>& out) {
  if (text.find('`') != std::string_view::npos) check_codes(trim_trailing_blanks(text), line, column, out);
  const std::size_t width = widest_shown_width(text);
  if (width > widest_text_line) {
    add(out, line, column, 1, severity::warning,
        "this text line is " + std::to_string(width) +
            " columns wide as shown (codes removed, names and numbers at their widest), so it wraps on the "
            "80-column screen",
        "line-width");
  }
}
