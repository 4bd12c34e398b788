// The dispatcher's working text and its head.
#include "interpreter/working_text.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "console/strings.h"

namespace {

// The eight bytes with "a".."z" turned into capitals. For a byte below 128,
// its value plus 0x80 - "a" reaches 0x80 from "a" on, and plus 0x7F - "z"
// from past "z" on: a lower-case letter is the one with the first and not the
// second, and loses its 0x20 bit. A byte of 128 or more is never changed.
// Turning a word twice gives the same word as once.
constexpr std::uint64_t upper_case_word(std::uint64_t word) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  const std::uint64_t heptets = word & low7;
  const std::uint64_t from_a = heptets + ones * (0x80 - 'a');
  const std::uint64_t past_z = heptets + ones * (0x7F - 'z');
  const std::uint64_t lower = (from_a ^ past_z) & ~word & ~low7;
  return word ^ (lower >> 2);
}

constexpr bool upper_case_word_agrees() {
  for (unsigned place = 0; place < 8; ++place) {
    for (std::uint64_t b = 0; b < 256; ++b) {
      const std::uint64_t word = (0x7A617A617A617A61ull & ~(0xFFull << (place * 8))) | (b << (place * 8));
      const std::uint64_t upper_b = (b >= 'a' && b <= 'z') ? b - 0x20 : b;
      const std::uint64_t expected = (0x5A415A415A415A41ull & ~(0xFFull << (place * 8))) | (upper_b << (place * 8));
      if (upper_case_word(word) != expected || upper_case_word(expected) != expected) return false;
    }
  }
  return true;
}
static_assert(upper_case_word_agrees());

std::uint64_t load_word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

void store_word(char* bytes, std::uint64_t word) { std::memcpy(bytes, &word, sizeof word); }

// The `count` (0 to 7) bytes at `bytes` as a word in memory order, zeros
// after them.
std::uint64_t short_word(const char* bytes, std::size_t count) {
  unsigned char room[8] = {};
  for (std::size_t i = 0; i < count; ++i) room[i] = static_cast<unsigned char>(bytes[i]);
  std::uint64_t word;
  std::memcpy(&word, room, sizeof word);
  return word;
}

// The second word of the head of a text of 9 to 15 bytes, from the eight
// bytes that end it: they hold bytes 8 to size - 1 at their far end, shifted
// to the near end with zeros coming in behind them.
std::uint64_t tail_word(std::uint64_t last, std::size_t size) {
  const unsigned shift = static_cast<unsigned>(8 * (16 - size));  // 8 to 56
  return std::endian::native == std::endian::little ? last >> shift : last << shift;
}

}  // namespace

text_head working_head(std::string_view text) {
  const char* const bytes = text.data();
  const std::size_t size = text.size();
  text_head head{{0, 0}, size};
  if (size < 8) {
    head.words[0] = short_word(bytes, size);
    return head;
  }
  head.words[0] = load_word(bytes);
  if (size >= 16) {
    head.words[1] = load_word(bytes + 8);
  } else if (size > 8) {
    head.words[1] = tail_word(load_word(bytes + size - 8), size);
  }
  return head;
}

text_head make_working_text(std::string_view line, std::string& working) {
  // The working text takes the line's bytes as a copy (a resize would
  // first fill what it adds with zeros); then each word is read from the
  // line and written over the copy upper-cased: the working text is never
  // read back, so no load waits for the stores just made, and the head
  // comes from the words in hand.
  const std::size_t size = line.size() < max_text ? line.size() : max_text;
  working.assign(line.data(), size);
  char* const text = working.data();
  const char* const from = line.data();
  text_head head{{0, 0}, size};
  if (size < 8) {
    for (std::size_t i = 0; i < size; ++i) {
      const char c = from[i];
      text[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    head.words[0] = short_word(text, size);
    return head;
  }
  std::size_t i = 0;
  for (; size - i >= 8; i += 8) store_word(text + i, upper_case_word(load_word(from + i)));
  // The rest within the last eight bytes, some of them turned already.
  const std::uint64_t last = upper_case_word(load_word(from + size - 8));
  if (i < size) store_word(text + size - 8, last);
  head.words[0] = upper_case_word(load_word(from));
  if (size >= 16) {
    head.words[1] = upper_case_word(load_word(from + 8));
  } else if (size > 8) {
    head.words[1] = tail_word(last, size);
  }
  return head;
}
