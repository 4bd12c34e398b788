// The transforms of a script text line: the trailing-blank trim, the backtick
// macros (player values and pronouns, capitalised at a sentence start, and the
// final "`l" that keeps the cursor on the screen line) and the "@*@" tokens
// that name player attributes and script variables.
#include "interpreter/text_substitution.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "console/byte_words.h"
#include "console/strings.h"
#include "interpreter/attributes.h"

namespace {

// One backtick macro: its code character, whether it takes a capital at the
// start of a sentence, and for a pronoun its word when the player's sex is
// `of_sex` and its word otherwise (no words: the player's text or number).
struct macro_entry {
  char code;
  bool capitalised;
  std::string_view word_of_sex = {};
  std::string_view other_word = {};
  int of_sex = 0;
};

// The macros in the order in which they are expanded. "`s", "`[" and "`<"
// are the player's own pronouns, "`o", "`]" and "`>" those of the other sex.
constexpr macro_entry macros[] = {
    {'n', false}, {'a', false}, {'w', false},
    {'s', true, "she", "he", 5},   {'o', true, "she", "he", 0},
    {'[', true, "her", "his", 5},  {']', true, "her", "his", 0},
    {'m', true},
    {'<', false, "her", "him", 5}, {'>', true, "her", "him", 0},
    {'u', false},
};

// The code characters of `macros`, in order.
constexpr std::array<char, std::size(macros)> make_macro_code_list() {
  std::array<char, std::size(macros)> codes{};
  for (std::size_t i = 0; i < std::size(macros); ++i) codes[i] = macros[i].code;
  return codes;
}
constexpr std::array<char, std::size(macros)> macro_code_list = make_macro_code_list();

// The code character of the continuation, kept apart from the macros.
constexpr char continuation_code = 'l';

// The replacement of a macro for the test player as it is now; the number of
// "`u" is made in `number` (room for decimal_room bytes: never an allocation).
std::string_view macro_value(const run_state& run, const macro_entry& macro, char* number) {
  switch (macro.code) {
    case 'n': return run.player.name;
    case 'a': return run.player.armour_name;
    case 'w': return run.player.weapon_name;
    case 'm': return run.status.spouse_name;
    case 'u': return {number, decimal_into(number, static_cast<std::int32_t>(run.random_u1), true)};
    default: return run.player.sex == macro.of_sex ? macro.word_of_sex : macro.other_word;
  }
}

// The bit of a code character among the macro codes (in table order) and the
// continuation; 0 for any other.
constexpr unsigned code_bit(char code) {
  for (std::size_t i = 0; i < std::size(macros); ++i) {
    if (macros[i].code == code) return 1u << i;
  }
  return code == continuation_code ? 1u << std::size(macros) : 0;
}

constexpr unsigned continuation_bit = code_bit(continuation_code);

constexpr std::array<std::uint16_t, 256> make_code_bits() {
  std::array<std::uint16_t, 256> bits{};
  for (int c = 0; c < 256; ++c) bits[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(code_bit(static_cast<char>(c)));
  return bits;
}
constexpr std::array<std::uint16_t, 256> code_bits = make_code_bits();

// The macros of a text in order: where each stands and which it is (its
// place in the table); the bits of the codes that follow a backtick; and
// whether the text holds a "*" (without one it holds no token). A text of
// 255 characters holds at most 127 macros.
struct macro_places {
  std::array<std::uint8_t, max_text / 2 + 1> at;
  std::array<std::uint8_t, max_text / 2 + 1> macro;
  std::size_t count = 0;
  unsigned codes = 0;
  bool star = false;
};

// The code bits of all the macros, "l" left out.
constexpr unsigned all_macros = (1u << std::size(macros)) - 1;

// Finds the macros of the text, eight bytes at a time. The backticks are
// colour codes and macros in no order that a branch could foresee: each is
// noted without one, and counted only when it is a macro's.
void find_macros(std::string_view text, macro_places& places) {
  const char* const p = text.data();
  const std::size_t n = text.size();
  std::size_t count = 0;
  unsigned codes = 0;
  std::uint64_t stars = 0;
  for (std::size_t i = 0; i < n; i += 8) {
    const std::uint64_t word = word_at(p, i, n);
    stars |= byte_marks(word, '*');
    for (std::uint64_t marks = byte_marks(word, '`'); marks != 0; marks &= marks - 1) {
      const std::size_t at = i + first_marked(marks);
      const unsigned bit = code_bits[at + 1 < n ? static_cast<unsigned char>(p[at + 1]) : 0];
      codes |= bit;
      places.at[count] = static_cast<std::uint8_t>(at);
      places.macro[count] = static_cast<std::uint8_t>(std::countr_zero((bit & all_macros) | 1u << 15));
      count += (bit & all_macros) != 0 ? 1 : 0;
    }
  }
  places.count = count;
  places.codes = codes;
  places.star = stars != 0;
}

// Moves the places after number k by the change of length at it (a macro of
// 2 characters became `size`), and drops those that the cut of the text to
// `text_size` leaves incomplete.
void move_places_after(macro_places& places, std::size_t k, std::size_t size, std::size_t text_size) {
  std::size_t kept = k + 1;
  for (std::size_t j = k + 1; j < places.count; ++j) {
    const std::size_t at = places.at[j] + size - 2;
    if (at + 1 >= text_size) break;
    places.at[kept] = static_cast<std::uint8_t>(at);
    places.macro[kept] = places.macro[j];
    ++kept;
  }
  places.count = kept;
}

bool ends_sentence(char c) { return c == '!' || c == '.' || c == '?'; }

// True when the text, its colour codes and then its leading blanks left
// out, begins with the backtick and the code character.
bool begins_with_macro(std::string_view text, char code) {
  char first[2] = {0, 0};
  std::size_t got = 0;
  for (std::size_t i = 0; i < text.size() && got < 2;) {
    if (text[i] == '`' && i + 1 < text.size() && is_colour_code_character(text[i + 1])) {
      i += 2;
      continue;
    }
    const char c = text[i++];
    if (got == 0 && c == ' ') continue;
    first[got++] = c;
  }
  return got == 2 && first[0] == '`' && first[1] == code;
}

// The sentence-start test for the occurrence of the macro at `at`: clears
// the flag unless the line (colour codes and leading blanks aside) begins
// with the macro, then sets it when one of the three characters before the
// occurrence ends a sentence.
void update_sentence_start(run_state& run, std::string_view text, std::size_t at, char code) {
  if (!begins_with_macro(text, code)) run.sentence_ended = 0;
  for (std::size_t i = at >= 3 ? at - 3 : 0; i < at && run.sentence_ended == 0; ++i) {
    if (ends_sentence(text[i])) run.sentence_ended = 1;
  }
}

// A text being transformed, in a room of a text's length: every change is
// cut to that length at once, so that the text never needs more.
struct working_text {
  char* data;
  std::size_t size;
  std::string_view view() const { return {data, size}; }
};

// A working copy of the text, cut to a text's length, in `room` (max_text bytes).
working_text working_copy(std::string_view text, char* room) {
  working_text copy{room, std::min(text.size(), max_text)};
  if (copy.size != 0) std::memcpy(room, text.data(), copy.size);
  return copy;
}

// Replaces the `removed` characters at `at` with `value` and cuts the text
// to a text's length: what the replace and the cut of a string would leave.
void splice(working_text& text, std::size_t at, std::size_t removed, std::string_view value) {
  const std::size_t kept = std::min(text.size - removed + value.size(), max_text);
  const std::size_t value_end = at + value.size();
  if (value_end < kept) std::memmove(text.data + value_end, text.data + at + removed, kept - value_end);
  if (!value.empty()) std::memcpy(text.data + at, value.data(), std::min(value.size(), kept - at));
  text.size = kept;
}

// What a replacement can bring into the text: a macro code or "l" of its
// own (one of its backticks is followed, within it, by such a code, or ends
// it, so that the text after it gives the code; a colour code in a player's
// name brings none), and a "*".
struct value_facts {
  bool codes = false;
  bool star = false;
};

value_facts facts_of(std::string_view value) {
  value_facts facts;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '*') facts.star = true;
    if (value[i] == '`' && (i + 1 == value.size() || code_bits[static_cast<unsigned char>(value[i + 1])] != 0)) {
      facts.codes = true;
    }
  }
  return facts;
}

// Expands every occurrence of macro number `pass`, from left to right; the
// search goes on after each replacement, so a replacement is not expanded
// again by its own macro. The places are kept up to date, and found again
// after a replacement that may have made new codes: one that brings codes
// in, or follows a backtick (its first character becomes a code).
void expand_macro(run_state& run, working_text& text, std::size_t pass, macro_places& places) {
  const macro_entry& macro = macros[pass];
  char number[decimal_room];
  std::string_view value;  // the same for every occurrence: made at the first
  bool made = false;
  value_facts facts;
  std::size_t search = 0;
  std::size_t k = 0;  // the place looked at
  while (k < places.count) {
    const std::size_t at = places.at[k];
    if (places.macro[k] != pass || at < search) {
      ++k;
      continue;
    }
    if (!made) {
      value = macro_value(run, macro, number);
      facts = facts_of(value);
      made = true;
    }
    update_sentence_start(run, text.view(), at, macro.code);
    const bool new_codes = facts.codes || (at > 0 && text.data[at - 1] == '`');
    splice(text, at, 2, value);
    if (run.sentence_ended != 0 && macro.capitalised && !value.empty() && value[0] >= 'a' && value[0] <= 'z' &&
        at < text.size) {
      text.data[at] = static_cast<char>(value[0] - 'a' + 'A');
    }
    search = at + value.size();
    if (new_codes) {
      find_macros(text.view(), places);  // and on from the first place, passing over those before `search`
      k = 0;
    } else {
      move_places_after(places, k, value.size(), text.size);
      places.star = places.star || facts.star;
      ++k;
    }
  }
}

// The macros in place, one pass for each macro in table order, and then the
// final "`l". A pass whose macro does not occur is passed over.
void expand_in_place(run_state& run, working_text& text, macro_places& places) {
  // From one macro that occurs to the next (a pass can bring in the codes
  // of later ones).
  for (unsigned pass = 0;; ++pass) {
    const unsigned due = places.codes & all_macros & ~((1u << pass) - 1);
    if (due == 0) break;
    pass = static_cast<unsigned>(std::countr_zero(due));
    expand_macro(run, text, pass, places);
  }
  if ((places.codes & continuation_bit) == 0) return;
  if (ends_in_continuation(text.view())) {
    text.size -= 2;
    splice(text, 0, 0, continue_mark);
  }
}

// --- "@*@" tokens ---

constexpr std::string_view token_marker = "@*@";

char upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The token whose name and closing marker follow the opening marker at
// `after`, or nullptr. Only names of the group of the first letter can match;
// the name is read without regard to case.
const attribute_word* token_at(std::string_view text, std::size_t after) {
  if (after >= text.size()) return nullptr;
  for (const attribute_word* word = first_token_word(upper_char(text[after])); word != nullptr;
       word = next_token_word(*word)) {
    const attribute_word& entry = *word;
    const std::size_t size = entry.word.size();
    if (text.size() - after < size + token_marker.size()) continue;
    bool same = text.substr(after + size, token_marker.size()) == token_marker;
    for (std::size_t i = 1; same && i < size; ++i) same = upper_char(text[after + i]) == entry.word[i];
    if (same) return &entry;
  }
  return nullptr;
}

// The first "@*@" that starts at `from` or later, found by its "*", the
// rarest of its characters in a text; npos when there is none.
std::size_t find_token_marker(std::string_view text, std::size_t from) {
  std::size_t star = from + 1;
  while (star + 1 < text.size()) {
    const void* found = std::memchr(text.data() + star, '*', text.size() - 1 - star);
    if (found == nullptr) return std::string::npos;
    star = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    if (text[star - 1] == '@' && text[star + 1] == '@') return star - 1;
    ++star;
  }
  return std::string::npos;
}

// The tokens in place.
void substitute_in_place(const run_state& run, working_text& text) {
  char number[decimal_room];  // a token's number
  std::size_t search = 0;
  while (search < text.size) {
    const std::size_t at = find_token_marker(text.view(), search);
    if (at == std::string::npos) break;
    const std::size_t after = at + token_marker.size();
    const attribute_word* entry = token_at(text.view(), after);
    const std::string_view value = entry == nullptr ? std::string_view() : token_view(run, *entry, number);
    if (value.empty()) {
      // Unknown or empty: only the opening marker goes; the name stays as text.
      splice(text, at, token_marker.size(), {});
      search = at;
      continue;
    }
    const std::size_t token_length = token_marker.size() * 2 + entry->word.size();
    splice(text, at, token_length, value);
    search = at + value.size();
  }
}

}  // namespace

std::string trim_trailing_blanks(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.substr(0, n));
}

std::string trim_leading_blanks(std::string_view text) {
  if (text.empty()) return "";
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  if (start == text.size()) return " ";
  return std::string(text.substr(start));
}

std::string expand_macros(run_state& run, std::string_view text) {
  char room[max_text];
  working_text result = working_copy(text, room);
  macro_places places;
  find_macros(result.view(), places);
  expand_in_place(run, result, places);
  return std::string(result.view());
}

std::string substitute_variables(const run_state& run, std::string_view text) {
  char room[max_text];
  working_text result = working_copy(text, room);
  substitute_in_place(run, result);
  return std::string(result.view());
}

std::string_view transform_text_line(run_state& run, std::string_view line, std::string& text) {
  std::size_t n = line.size();
  while (n > 0 && line[n - 1] == ' ') --n;
  const std::string_view trimmed = line.substr(0, std::min(n, max_text));
  macro_places places;
  find_macros(trimmed, places);
  // A line without a macro, a "`l" or a token stays as it is.
  if (places.codes == 0 && (!places.star || find_token_marker(trimmed, 0) == std::string::npos)) return trimmed;
  if (text.size() < max_text) text.resize(max_text);
  working_text result = working_copy(trimmed, text.data());
  expand_in_place(run, result, places);
  if (places.star) substitute_in_place(run, result);
  return result.view();
}

std::string_view macro_codes() { return {macro_code_list.data(), macro_code_list.size()}; }

const attribute_word* token_after_marker(std::string_view text, std::size_t after) { return token_at(text, after); }

bool ends_in_continuation(std::string_view text) {
  const std::size_t continuation = text.find("`l");
  return continuation != std::string_view::npos && continuation + 2 == text.size();
}

bool is_macro_code(char code) { return macro_codes().find(code) != std::string_view::npos; }

bool is_pronoun_macro(char code) {
  for (const macro_entry& macro : macros) {
    if (macro.code == code) return !macro.word_of_sex.empty();
  }
  return false;
}
