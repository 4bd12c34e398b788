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

#include "console/strings.h"
#include "console/text_scan.h"
#include "interpreter/attributes.h"

namespace {

// One backtick macro: its code character, its replacement and whether it takes
// a capital at the start of a sentence.
struct macro_entry {
  char code;
  bool capitalised;
};

// The macros in the order in which they are expanded.
constexpr macro_entry macros[] = {
    {'n', false}, {'a', false}, {'w', false}, {'s', true},  {'o', true},  {'[', true},
    {']', true},  {'m', true},  {'<', false}, {'>', true},  {'u', false},
};

// The pronouns, each in 16 bytes that may all be read.
alignas(16) constexpr char pronoun_room[5][16] = {"she", "he", "her", "his", "him"};

// For each macro (in the order of `macros`), its pronoun for a female, a male
// and any other player (a place in pronoun_room); text_kind for a player's
// text, number_kind for the number of "`u".
constexpr std::int8_t text_kind = -1;
constexpr std::int8_t number_kind = -2;
constexpr std::int8_t pronoun_of[std::size(macros)][3] = {
    {text_kind, text_kind, text_kind},  // n
    {text_kind, text_kind, text_kind},  // a
    {text_kind, text_kind, text_kind},  // w
    {0, 1, 1},                          // s: she, he
    {1, 0, 1},                          // o
    {2, 3, 3},                          // [: her, his
    {3, 2, 3},                          // ]
    {text_kind, text_kind, text_kind},  // m
    {2, 4, 4},                          // <: her, him
    {4, 2, 4},                          // >
    {number_kind, number_kind, number_kind},  // u
};

// The kind of replacement of macro number `pass` for the test player as it
// is now: a place in pronoun_room, text_kind or number_kind.
int replacement_kind(const run_state& run, std::size_t pass) {
  const int sex = run.player.sex == 5 ? 0 : (run.player.sex == 0 ? 1 : 2);
  return pronoun_of[pass][sex];
}

// The player's text of a macro of text_kind.
std::string_view player_text(const run_state& run, std::size_t pass) {
  switch (macros[pass].code) {
    case 'n': return run.player.name;
    case 'a': return run.player.armour_name;
    case 'w': return run.player.weapon_name;
    default: return run.status.spouse_name;
  }
}

// The replacement of macro number `pass` for the test player as it is now;
// the number of "`u" is made in `number` (room for decimal_room bytes: never
// an allocation).
std::string_view macro_value(const run_state& run, std::size_t pass, char* number) {
  const int kind = replacement_kind(run, pass);
  if (kind >= 0) return {pronoun_room[kind], kind == 1 ? 2u : 3u};
  if (kind == number_kind) return {number, decimal_into(number, static_cast<std::int32_t>(run.random_u1), true)};
  return player_text(run, pass);
}

bool ends_sentence(char c) { return c == '!' || c == '.' || c == '?'; }

// The first two characters of a text with its colour codes and then its
// leading blanks left out, as far as the text has them, and how many bytes
// from its start decide them: a change from there on leaves them as they are.
struct text_start {
  char first[2] = {0, 0};
  std::size_t got = 0;
  std::size_t decided_by = 0;  // 0: not known (every change may alter them)
  std::size_t first_at = 0;    // where the first of them stands, when there is one
};

text_start start_of(std::string_view text) {
  text_start start;
  std::size_t i = 0;
  while (i < text.size() && start.got < 2) {
    if (text[i] == '`' && i + 1 < text.size() && is_colour_code_character(text[i + 1])) {
      i += 2;
      continue;
    }
    const char c = text[i++];
    if (start.got == 0 && c == ' ') continue;
    if (start.got == 0) start.first_at = i - 1;
    start.first[start.got++] = c;
  }
  // Past the bytes looked at (the last one's follower was looked at too);
  // a text that ran out before two characters depends on every change.
  start.decided_by = start.got == 2 ? i + 1 : 0;
  return start;
}

// True when one of the (up to) three characters before `at` ends a sentence.
bool sentence_end_before(std::string_view text, std::size_t at) {
  for (std::size_t i = at >= 3 ? at - 3 : 0; i < at; ++i) {
    if (ends_sentence(text[i])) return true;
  }
  return false;
}

// Sentence-start test for the occurrence of the macro at `at`: clears the flag
// unless the line (colour codes and leading blanks aside) begins with the
// macro, then sets it when one of the three characters before ends a sentence.
// `start` is the text's start as start_of gives it, made again when it is not
// known.
void update_sentence_start(run_state& run, std::string_view text, std::size_t at, char code, text_start& start) {
  if (start.decided_by == 0) start = start_of(text);
  const bool begins = start.got == 2 && start.first[0] == '`' && start.first[1] == code;
  if (!begins) run.sentence_ended = 0;
  if (run.sentence_ended != 0) return;
  if (sentence_end_before(text, at)) run.sentence_ended = 1;
}

// A text being transformed, in a room of a text's length: every change is
// cut to that length at once, so that the text never needs more.
struct working_text {
  char* data;
  std::size_t size;
  std::string_view view() const { return {data, size}; }
};

// Replaces the `removed` characters at `at` with `value` and cuts the text
// to a text's length: what the replace and the cut of a string would leave.
void splice(working_text& text, std::size_t at, std::size_t removed, std::string_view value) {
  const std::size_t kept = std::min(text.size - removed + value.size(), max_text);
  const std::size_t value_end = at + value.size();
  if (value_end < kept) std::memmove(text.data + value_end, text.data + at + removed, kept - value_end);
  if (!value.empty()) std::memcpy(text.data + at, value.data(), std::min(value.size(), kept - at));
  text.size = kept;
}

// Where the backticks of a text are (a text holds at most 255 characters)
// and which codes follow them, as bits of code_bit.
struct backticks {
  std::array<std::uint8_t, max_text> at;
  std::size_t count = 0;
  std::uint16_t codes = 0;
};

// The bit of a code character among the macro codes and "l"; 0 for any other.
constexpr std::uint16_t code_bit(char code) {
  for (std::size_t i = 0; i < std::size(macros); ++i) {
    if (macros[i].code == code) return static_cast<std::uint16_t>(1u << i);
  }
  return code == 'l' ? static_cast<std::uint16_t>(1u << std::size(macros)) : 0;
}
static_assert(std::size(macros) < 16);

constexpr std::array<std::uint16_t, 256> make_code_bits() {
  std::array<std::uint16_t, 256> bits{};
  for (int c = 0; c < 256; ++c) bits[static_cast<std::size_t>(c)] = code_bit(static_cast<char>(c));
  return bits;
}
constexpr std::array<std::uint16_t, 256> code_bits = make_code_bits();

// The codes after the backticks found, as bits of code_bit.
std::uint16_t codes_after(std::string_view text, const backticks& found) {
  std::uint16_t codes = 0;
  for (std::size_t k = 0; k < found.count; ++k) {
    const std::size_t next = found.at[k] + 1u;
    if (next < text.size()) codes = static_cast<std::uint16_t>(codes | code_bits[static_cast<unsigned char>(text[next])]);
  }
  return codes;
}

// Marks (0x80) the bytes of the word that are backticks, and only those:
// a backtick becomes zero after the exclusive or, and a byte whose low seven
// bits plus 0x7F stay below 0x80 and whose own top bit is clear is zero.
constexpr std::uint64_t backtick_marks(std::uint64_t word) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
  const std::uint64_t x = word ^ 0x6060606060606060ull;
  return ~(((x & low7) + low7) | x | low7);
}

constexpr bool backtick_marks_agree() {
  for (unsigned place = 0; place < 8; ++place) {
    for (std::uint64_t b = 0; b < 256; ++b) {
      const std::uint64_t word = (0x6060606060606060ull & ~(0xFFull << (place * 8))) | (b << (place * 8));
      const std::uint64_t others = 0x8080808080808080ull & ~(0xFFull << (place * 8));
      if (backtick_marks(word) != (b == '`' ? 0x8080808080808080ull : others)) return false;
    }
  }
  return true;
}
static_assert(backtick_marks_agree());

// Adds the backticks of text[from, to) to the list, in order; eight bytes at a time.
void add_backticks(std::string_view text, std::size_t from, std::size_t to, backticks& found) {
  const char* const base = text.data();
  std::size_t count = found.count;
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    for (; to - i >= 8; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, base + i, sizeof word);
      for (std::uint64_t marks = backtick_marks(word); marks != 0; marks &= marks - 1) {
        found.at[count++] = static_cast<std::uint8_t>(i + static_cast<std::size_t>(std::countr_zero(marks)) / 8);
      }
    }
  }
  for (; i < to; ++i) {
    if (base[i] == '`') found.at[count++] = static_cast<std::uint8_t>(i);
  }
  found.count = count;
}

// The list of the backticks of a scanned text (at most a text's length) and
// the codes after them, read from the scan's bits in one pass: most lines
// hold only colour codes, and for them the list is never read.
void backticks_of_scan(std::string_view text, const text_scan& scan, backticks& found) {
  std::size_t count = 0;
  std::uint16_t codes = 0;
  const std::size_t words = (text.size() + 63) / 64;
  for (std::size_t w = 0; w < words; ++w) {
    for (std::uint64_t bits = scan.backticks[w]; bits != 0; bits &= bits - 1) {
      const std::size_t at = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      found.at[count++] = static_cast<std::uint8_t>(at);
      if (at + 1 < text.size()) codes = static_cast<std::uint16_t>(codes | code_bits[static_cast<unsigned char>(text[at + 1])]);
    }
  }
  found.count = count;
  found.codes = codes;
}

// Brings the list up to date after the two characters at `at` (the
// backtick found there, number k of the list, and its code) became `size`
// others and the text was cut to a text's length: the backticks before stay,
// those of the replacement are added (none when `plain`: the replacement
// holds no backtick), those after move on. The codes keep those that may have
// gone with the cut and add the ones the replacement brings in (its own
// backticks', and a backtick's just before it, whose code is now its first
// character): a code more than the text holds only costs a pass that finds
// nothing.
void update_backticks(std::string_view text, std::size_t at, std::size_t size, std::size_t k, bool plain,
                      backticks& found) {
  backticks inserted;
  if (!plain) add_backticks(text, at, std::min(at + size, text.size()), inserted);
  // found.at[k] is the macro's own backtick: the ones after it move. Those
  // that the cut left out of the text are dropped: the rest stand at distinct
  // places after the others, so that they fit in the list.
  const std::size_t tail = std::min(k < found.count ? found.count - (k + 1) : 0, max_text - (k + inserted.count));
  // The lists are short: moved one by one (from the end when they move up).
  std::uint8_t* const at_list = found.at.data();
  if (inserted.count > 1) {
    for (std::size_t j = tail; j > 0; --j) at_list[k + inserted.count + j - 1] = at_list[k + j];
  } else {
    for (std::size_t j = 0; j < tail; ++j) at_list[k + inserted.count + j] = at_list[k + 1 + j];
  }
  for (std::size_t j = 0; j < inserted.count; ++j) at_list[k + j] = inserted.at[j];
  found.count = k + inserted.count;
  for (std::size_t j = 0; j < tail; ++j) {
    const std::size_t moved = found.at[found.count] + size - 2;
    if (moved >= text.size()) break;
    found.at[found.count++] = static_cast<std::uint8_t>(moved);
  }
  std::uint16_t brought = plain ? 0 : codes_after(text, inserted);
  if (at > 0 && at < text.size() && text[at - 1] == '`') {
    brought = static_cast<std::uint16_t>(brought | code_bits[static_cast<unsigned char>(text[at])]);
  }
  found.codes = static_cast<std::uint16_t>(found.codes | brought);
}

// True when the text holds the character (a replacement: a few bytes).
bool holds(std::string_view text, char c) {
  for (const char b : text) {
    if (b == c) return true;
  }
  return false;
}

// Expands every occurrence of one macro, left to right, from the backticks
// found in the text; after a replacement they are found again. `start` is
// the text's start for the sentence-start test, kept while no change reaches
// it. True when a replacement brought in a "*".
bool expand_macro(run_state& run, working_text& text, const macro_entry& entry, backticks& found, text_start& start) {
  char number[decimal_room];
  std::string_view value;  // the same for every occurrence: made at the first
  bool made = false;
  bool plain = true;  // the value holds no backtick
  std::size_t search = 0;  // the first place an occurrence may start
  std::size_t next = 0;    // the first backtick not yet looked at
  while (search < text.size) {
    while (next < found.count && (found.at[next] < search || found.at[next] + 1u >= text.size ||
                                  text.data[found.at[next] + 1u] != entry.code)) {
      ++next;
    }
    if (next == found.count) break;
    if (!made) {
      value = macro_value(run, static_cast<std::size_t>(&entry - macros), number);
      plain = !holds(value, '`');
      made = true;
    }
    const std::size_t at = found.at[next];
    update_sentence_start(run, text.view(), at, entry.code, start);
    splice(text, at, 2, value);
    if (at < start.decided_by) start.decided_by = 0;
    if (run.sentence_ended != 0 && entry.capitalised && !value.empty() && value[0] >= 'a' && value[0] <= 'z' &&
        at < text.size) {
      text.data[at] = static_cast<char>(value[0] - 'a' + 'A');
    }
    search = at + value.size();
    // The backticks before `at` stand before the next search too.
    update_backticks(text.view(), at, value.size(), next, plain, found);
  }
  return made && holds(value, '*');
}

// The code bits of all the macros (code_bit), "l" left out.
constexpr unsigned all_macros = (1u << std::size(macros)) - 1;

// The macros in place by the passes in order, from one code that occurs to
// the next: a pass can bring in codes of the passes after it, which the
// codes then show. True when a replacement brought in a "*".
bool expand_macros_by_passes(run_state& run, working_text& text, backticks& found) {
  bool star = false;
  text_start start;
  for (std::size_t i = 0;; ++i) {
    const unsigned due = found.codes & all_macros & ~((1u << i) - 1);
    if (due == 0) break;
    i = static_cast<std::size_t>(std::countr_zero(due));
    star = expand_macro(run, text, macros[i], found, start) || star;
  }
  return star;
}

// The replacements that a walk has made, one for each pass: their bytes,
// and as bits of the passes, those at which 16 bytes may be read. They are
// kept as plain arrays and bits, not as records, so that nothing is stored
// in parts and then read back whole.
struct walk_values {
  const char* data[std::size(macros)];
  std::uint8_t size[std::size(macros)];
  unsigned padded = 0;
  bool star = false;  // one of them holds a "*"
};

// True when no backtick of a player's text can make a code: each is
// followed, within it, by a character that is neither a macro code nor "l"
// (a colour code, most often). Notes a "*" in `star`.
bool inert_text(std::string_view value, bool& star) {
  bool inert = true;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '*') star = true;
    if (value[i] == '`' && (i + 1 == value.size() || code_bits[static_cast<unsigned char>(value[i + 1])] != 0)) {
      inert = false;
    }
  }
  return inert;
}

// Makes the replacement of macro number `pass` in `values`; the number of
// "`u" is made in `number`, with 16 bytes to spare. False when it is not
// inert.
bool make_walk_value(const run_state& run, unsigned pass, char* number, walk_values& values) {
  const std::string_view value = macro_value(run, pass, number);
  if (value.size() > max_text) return false;  // a cut would fall in between
  values.data[pass] = value.data();
  values.size[pass] = static_cast<std::uint8_t>(value.size());
  // A pronoun or a number lies in 16 bytes that may be read.
  if (replacement_kind(run, pass) != text_kind) {
    values.padded |= 1u << pass;
    return true;
  }
  return inert_text(value, values.star);
}

// One macro of a text: where its backtick stands and the number of its pass.
struct macro_place {
  std::uint8_t at;
  std::uint8_t pass;
};

// The macros in one walk from left to right, written to `out` (room for a
// text), when that is sure to come out as the passes in order would make it:
// - every replacement is inert and no macro follows a backtick, so no
//   replacement can make a code;
// - the replacements never take the text past a text's length, so no cut
//   falls in between;
// - the sentence test of each macro whose capital it decides reads only
//   characters of the text as it was, which every order leaves in place;
// - a macro that begins the line is the first macro, and its replacement
//   has a character of its own where the line's start is then read (not
//   only colour codes and blanks, which would move the start further on),
//   and that is not a backtick.
// The state that the passes carry into the macro that begins the line and
// leave after the last one is taken from the macro that the passes would
// have done just before. `in` is the scanned text (at most a text's length);
// `out` has room for a text and 16 bytes. Returns the size written, or npos
// when the walk is not sure (the run is then untouched).
template <typename walk_copier>
std::size_t walk_macros(run_state& run, std::string_view in, const text_scan& scan, const backticks& found, char* out,
                        bool& star, const walk_copier& copy) {
  std::array<macro_place, max_text / 2 + 1> places;
  std::size_t count = 0;
  char number[decimal_room + 16];
  walk_values values;  // those of the passes present
  std::size_t longest = in.size();
  // The backticks are colour codes and macros in no order that a branch
  // could foresee: each is taken without one. The scan's copy may be read a
  // byte past the text; a byte that is not the text's counts as no code.
  const char* const bytes = scan.bytes;
  const std::size_t n = in.size();
  unsigned present = 0;
  bool after_backtick = false;
  for (std::size_t k = 0; k < found.count; ++k) {
    const std::size_t at = found.at[k];
    const unsigned char next = at + 1 < n ? static_cast<unsigned char>(bytes[at + 1]) : 0;
    const unsigned bits = code_bits[next] & all_macros;
    after_backtick |= (bits != 0) & (at > 0) & (bytes[at > 0 ? at - 1 : 0] == '`');
    places[count] = {static_cast<std::uint8_t>(at), static_cast<std::uint8_t>(std::countr_zero(bits | (1u << 15)))};
    count += bits != 0 ? 1 : 0;
    present |= bits;
  }
  if (after_backtick) return std::string::npos;
  for (unsigned due = present; due != 0; due &= due - 1) {
    if (!make_walk_value(run, static_cast<unsigned>(std::countr_zero(due)), number, values)) return std::string::npos;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t size = values.size[places[i].pass];
    longest += size > 2 ? size - 2 : 0;
  }
  if (longest > max_text) return std::string::npos;

  const text_start start = start_of(in);
  const bool first_begins = count > 0 && start.got == 2 && start.first[0] == '`';
  if (first_begins) {
    const unsigned pass = places[0].pass;
    const text_start value_start = start_of({values.data[pass], values.size[pass]});
    if (places[0].at != start.first_at || value_start.got == 0 || value_start.first[0] == '`') {
      return std::string::npos;
    }
  }
  // The sentence state after the macro at place i as the passes leave it:
  // only the characters before it decide, and they stay as they were when
  // no other macro stands within them.
  const auto reads_the_text = [&](std::size_t i) { return i == 0 || places[i].at - places[i - 1].at >= 5; };
  const auto state_after = [&](std::size_t i) -> std::uint8_t {
    // The three bytes before the macro, without a branch on any of them.
    const std::size_t at = places[i].at;
    unsigned ended = 0;
    for (std::size_t back = 1; back <= 3; ++back) {
      const char c = bytes[at >= back ? at - back : 0];
      ended |= static_cast<unsigned>(at >= back) & static_cast<unsigned>((c == '!') | (c == '.') | (c == '?'));
    }
    return static_cast<std::uint8_t>(ended);
  };
  // The macro done last, and the one done just before the first one: the
  // rightmost of the highest pass, overall and below the first one's.
  std::size_t last = 0;
  std::size_t before_first = std::string::npos;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned pass = places[i].pass;
    if (pass >= places[last].pass) last = i;
    if (pass < places[0].pass && (before_first == std::string::npos || pass >= places[before_first].pass)) {
      before_first = i;
    }
  }
  std::uint8_t first_state = 0;
  if (first_begins) {
    std::uint8_t carried = run.sentence_ended;
    if (before_first != std::string::npos) {
      if (!reads_the_text(before_first)) return std::string::npos;
      carried = state_after(before_first);
    }
    first_state = carried != 0 ? carried : state_after(0);
  }
  const auto state_of = [&](std::size_t i) { return first_begins && i == 0 ? first_state : state_after(i); };

  std::size_t size = 0;
  std::size_t from = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = places[i].at;
    const unsigned pass = places[i].pass;
    const char* const value = values.data[pass];
    const std::size_t value_size = values.size[pass];
    const bool may_capitalise = macros[pass].capitalised && value_size != 0 && value[0] >= 'a' && value[0] <= 'z';
    bool capital = false;
    if (may_capitalise) {
      if (!(first_begins && i == 0) && !reads_the_text(i)) return std::string::npos;
      capital = state_of(i) != 0;
    }
    copy.bytes(out + size, from, at);
    size += at - from;
    copy.value(out + size, value, value_size, (values.padded >> pass & 1u) != 0);
    if (capital) out[size] = static_cast<char>(value[0] - 'a' + 'A');
    size += value_size;
    from = at + 2;
  }
  if (count > 0 && !(first_begins && last == 0) && !reads_the_text(last)) return std::string::npos;
  copy.bytes(out + size, from, in.size());
  size += in.size() - from;
  if (count > 0) run.sentence_ended = state_of(last);
  star = values.star;
  return size;
}

// The copies of a walk, 16 bytes a store: the text's bytes [from, to) from
// the text itself while they lie inside it, else from the scan's copy; a
// pronoun or a number in one store, a player's text with a library call.
struct narrow_walk_copier {
  std::string_view text;
  const text_scan& scan;
  void bytes(char* out, std::size_t from, std::size_t to) const {
    copy_scanned(out, text.data(), scan, from, to, text.size());
  }
  static void value(char* out, const char* bytes, std::size_t size, bool padded) {
    if (padded) {
      std::memcpy(out, bytes, 16);
    } else if (size != 0) {
      std::memcpy(out, bytes, size);
    }
  }
};

std::size_t macros_in_one_walk(run_state& run, std::string_view in, const text_scan& scan, const backticks& found,
                               char* out, bool& star) {
  return walk_macros(run, in, scan, found, out, star, narrow_walk_copier{in, scan});
}

#if defined(ZYN_WIDE_KERNEL)
// The copies of a walk with AVX-512: each in masked 64-byte steps.
struct wide_walk_copier {
  const char* text;
  ZYN_WIDE_TARGET void bytes(char* out, std::size_t from, std::size_t to) const {
    copy_short_text_wide(out, text + from, to - from);
  }
  ZYN_WIDE_TARGET static void value(char* out, const char* bytes, std::size_t size, bool) {
    copy_short_text_wide(out, bytes, size);
  }
};

// macros_in_one_walk with AVX-512. Everything it calls is made a part of it,
// so that the copies are made with the AVX-512 instructions in place.
ZYN_WIDE_TARGET __attribute__((flatten)) std::size_t macros_in_one_walk_wide(run_state& run, std::string_view in,
                                                                            const text_scan& scan,
                                                                            const backticks& found, char* out,
                                                                            bool& star) {
  return walk_macros(run, in, scan, found, out, star, wide_walk_copier{in.data()});
}
#endif

// macros_in_one_walk with the kernel in use.
std::size_t walk_with_kernel_in_use(run_state& run, std::string_view in, const text_scan& scan, const backticks& found,
                                    char* out, bool& star) {
#if defined(ZYN_WIDE_KERNEL)
  if (wide_short_texts()) return macros_in_one_walk_wide(run, in, scan, found, out, star);
#endif
  return macros_in_one_walk(run, in, scan, found, out, star);
}

// The scanned text (at most a text's length) with its macros and its final
// "`l" in `result`, whose room holds a text and 16 bytes: in one walk when
// that is sure to give what the passes give, else a copy and the passes. A
// pass whose code does not occur is passed over; the codes are looked for
// again after every replacement, since a replacement can bring in a code.
// True when a replacement brought in a "*".
bool expand_macros_into(run_state& run, std::string_view text, const text_scan& scan, backticks& found,
                        working_text& result) {
  bool star = false;
  std::size_t walked = std::string::npos;
  if ((found.codes & all_macros) != 0) walked = walk_with_kernel_in_use(run, text, scan, found, result.data, star);
  if (walked != std::string::npos) {
    result.size = walked;
  } else {
    copy_scanned(result.data, text.data(), scan, 0, text.size(), text.size());
    result.size = text.size();
    if ((found.codes & all_macros) != 0) star = expand_macros_by_passes(run, result, found);
  }
  constexpr std::uint16_t continuation_bit = code_bit('l');
  if ((found.codes & continuation_bit) == 0) return star;
  if (ends_in_continuation(result.view())) {
    result.size -= 2;
    splice(result, 0, 0, continue_mark);
  }
  return star;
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

#if defined(ZYN_WIDE_KERNEL)
// find_token_marker with AVX-512: the "@"s and "*"s of 64 bytes at a time
// (the last step masked to the text's end) as bits, and a marker where an
// "@", a "*" and an "@" follow one another. A marker may start at the first
// 62 bytes of a step, and the next step starts there: one that starts later
// lies whole in the next step.
ZYN_WIDE_TARGET std::size_t find_token_marker_wide(std::string_view text, std::size_t from) {
  const char* const p = text.data();
  const std::size_t n = text.size();
  for (std::size_t at = from; at + 3 <= n; at += 62) {
    const __mmask64 in_text = first_bytes(n - at);
    const __m512i bytes = _mm512_maskz_loadu_epi8(in_text, p + at);
    const std::uint64_t signs = _mm512_mask_cmpeq_epi8_mask(in_text, bytes, _mm512_set1_epi8('@'));
    const std::uint64_t stars = _mm512_mask_cmpeq_epi8_mask(in_text, bytes, _mm512_set1_epi8('*'));
    const std::uint64_t starts = signs & (stars >> 1) & (signs >> 2) & ((std::uint64_t{1} << 62) - 1);
    if (starts != 0) return at + static_cast<std::size_t>(std::countr_zero(starts));
  }
  return std::string::npos;
}
#endif

// The first "@*@" that starts at `from` or later, found by its "*", the
// rarest of its characters in a text; npos when there is none.
std::size_t find_token_marker(std::string_view text, std::size_t from) {
#if defined(ZYN_WIDE_KERNEL)
  if (wide_short_texts()) return find_token_marker_wide(text, from);
#endif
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

// The tokens in place. `first` is where the first "@*@" is when it is
// known already, else npos.
void substitute_in_place(const run_state& run, working_text& text, std::size_t first = std::string::npos) {
  char number[decimal_room];  // a token's number
  std::size_t search = 0;
  while (search < text.size) {
    const std::size_t at = first != std::string::npos ? first : find_token_marker(text.view(), search);
    first = std::string::npos;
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

// A working copy of the text, cut to a text's length, in `room`.
working_text working_copy(std::string_view text, char* room) {
  working_text copy{room, std::min(text.size(), max_text)};
  if (copy.size != 0) std::memcpy(room, text.data(), copy.size);
  return copy;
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
  const std::string_view cut = text.substr(0, std::min(text.size(), max_text));
  text_scan scan;
  scan_text(cut, scan);
  backticks found;
  backticks_of_scan(cut, scan, found);
  char room[max_text + 16]{};  // zeroed: GCC 12 warns that the bytes past the copy may be read
  working_text result{room, 0};
  expand_macros_into(run, cut, scan, found, result);
  return std::string(result.view());
}

std::optional<std::string> expand_macros_in_one_walk(run_state& run, std::string_view text) {
  const std::string_view cut = text.substr(0, std::min(text.size(), max_text));
  text_scan scan;
  scan_text(cut, scan);
  backticks found;
  backticks_of_scan(cut, scan, found);
  char out[max_text + 16];
  bool star = false;
  const std::size_t size = walk_with_kernel_in_use(run, cut, scan, found, out, star);
  if (size == std::string::npos) return std::nullopt;
  return std::string(out, size);
}

std::string substitute_variables(const run_state& run, std::string_view text) {
  char room[max_text]{};  // zeroed: GCC 12 warns that the bytes past the copy may be read
  working_text result = working_copy(text, room);
  substitute_in_place(run, result);
  return std::string(result.view());
}

std::string_view transform_text_line(run_state& run, std::string_view line, std::string& text) {
  text_scan scan;
  bool scan_holds = false;
  return transform_text_line(run, line, text, scan, scan_holds);
}

std::string_view transform_text_line(run_state& run, std::string_view line, std::string& text, text_scan& scan,
                                     bool& scan_holds) {
  std::size_t n = line.size();
  while (n > 0 && line[n - 1] == ' ') --n;
  const std::string_view trimmed = line.substr(0, std::min(n, max_text));
  scan_text(trimmed, scan);
  // A line without a macro, a final "`l" or a token stays as it is.
  backticks found;
  backticks_of_scan(trimmed, scan, found);
  const std::uint16_t codes = found.codes;
  // Without a macro the first token marker of the line is that of the text
  // that the token pass starts from.
  const std::size_t first_token = codes == 0 && scan.star ? find_token_marker(trimmed, 0) : std::string::npos;
  scan_holds = codes == 0 && first_token == std::string::npos;
  if (scan_holds) return trimmed;
  // The transforms work in the buffer's room, kept at a text's length and
  // 16 bytes more, so that the line goes there 16 bytes a store: from the
  // line itself while they lie inside it, else from the scan's copy.
  constexpr std::size_t room = max_text + 16;
  if (text.size() != room) text.resize(room);
  working_text result{text.data(), 0};
  const bool star_brought = expand_macros_into(run, trimmed, scan, found, result);
  // Without a "*" there is no token to look for.
  if (scan.star || star_brought) substitute_in_place(run, result, first_token);
  return result.view();
}

bool ends_in_continuation(std::string_view text) {
  const std::size_t continuation = text.find("`l");
  return continuation != std::string_view::npos && continuation + 2 == text.size();
}

bool is_macro_code(char code) {
  return std::any_of(std::begin(macros), std::end(macros), [code](const macro_entry& m) { return m.code == code; });
}
