// Eight bytes of a text at a time: the bytes of a 64-bit word that are a
// given byte (a backtick), or that are not printable ASCII, marked by their top bit (0x80
// in each marked byte, 0 in the others), so that the first of them is found
// by counting the word's trailing zeros. The texts of scripts are mostly
// printable ASCII with a colour code every few bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace byte_words {

constexpr std::uint64_t ones = 0x0101010101010101ull;
constexpr std::uint64_t highs = 0x8080808080808080ull;
constexpr std::uint64_t low7s = 0x7F7F7F7F7F7F7F7Full;

// The marks of the bytes that are zero. Each byte's low seven bits plus 0x7F
// reach its top bit unless they are all zero, and no sum carries into the
// next byte.
constexpr std::uint64_t zero_marks(std::uint64_t word) { return ~(((word & low7s) + low7s) | word | low7s); }

}  // namespace byte_words

// The marks of the bytes of the word that are `b`.
constexpr std::uint64_t byte_marks(std::uint64_t word, unsigned char b) {
  return byte_words::zero_marks(word ^ (byte_words::ones * b));
}

// The marks of the bytes that are not printable ASCII (32..126): a top bit,
// low seven bits below 32 (adding 0x60 stays below 0x80) or all set (adding
// 1 reaches 0x80).
constexpr std::uint64_t unprintable_marks(std::uint64_t word) {
  using namespace byte_words;
  const std::uint64_t low7 = word & low7s;
  return (word & highs) | (~(low7 + ones * 0x60) & highs) | ((low7 + ones) & highs);
}

// The marks agree with the byte rules for every byte value in every place.
constexpr bool byte_marks_agree() {
  for (unsigned place = 0; place < 8; ++place) {
    for (std::uint64_t b = 0; b < 256; ++b) {
      const std::uint64_t word = (0x4141414141414141ull & ~(0xFFull << (place * 8))) | (b << (place * 8));
      const std::uint64_t mark = 0x80ull << (place * 8);
      if (byte_marks(word, '`') != (b == '`' ? mark : 0)) return false;
      if (unprintable_marks(word) != (b >= 32 && b < 127 ? 0 : mark)) return false;
    }
  }
  return true;
}
static_assert(byte_marks_agree());

// The eight bytes at `p` as a word, the first byte lowest.
inline std::uint64_t load_word(const void* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// Stores the word's eight bytes at `p`, the lowest first.
inline void store_word(void* p, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(p, &word, sizeof word);
}

// The bytes of text[at, size) from `at` on (at < size) as a word, the first
// lowest: eight of them, or those left and zeros above them. The last ones
// of a text of eight bytes or more are read through its last eight bytes,
// without a loop; no byte past the text is read.
inline std::uint64_t word_at(const char* text, std::size_t at, std::size_t size) {
  const std::size_t left = size - at;
  if (left >= 8) return load_word(text + at);
  if (size >= 8) return load_word(text + size - 8) >> (8 * (8 - left));
  std::uint64_t word = 0;
  for (std::size_t k = 0; k < left; ++k) word |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[at + k])) << (8 * k);
  return word;
}

// The place in its word of the first marked byte (marks not 0).
constexpr std::size_t first_marked(std::uint64_t marks) { return static_cast<std::size_t>(std::countr_zero(marks)) / 8; }
