// Tests of the eight-bytes-at-a-time helpers against the bytes they stand for.
#include "console/byte_words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A text of `size` bytes of every kind: printable, backticks, stars, controls, high bytes.
std::string mixed_text(std::size_t size) {
  const char bytes[] = {'a', '`', '*', ' ', '\x01', '\xB1', '~', '\x7F', '0', '`'};
  std::string text;
  for (std::size_t i = 0; i < size; ++i) text += bytes[(i * 7 + size) % sizeof bytes];
  return text;
}

}  // namespace

// The word at every place of texts of 1 to 20 bytes holds the bytes from
// there on, the first lowest, and zeros past the text's end.
TEST(byte_words, the_word_at_a_place_holds_the_bytes_from_there_and_zeros_past_the_end) {
  for (std::size_t size = 1; size <= 20; ++size) {
    const std::string text = mixed_text(size);
    for (std::size_t at = 0; at < size; ++at) {
      std::uint64_t expected = 0;
      for (std::size_t k = 0; k < 8 && at + k < size; ++k) {
        expected |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[at + k])) << (8 * k);
      }
      EXPECT_EQ(word_at(text.data(), at, size), expected) << "size " << size << ", at " << at;
    }
  }
}

// The marks of a word, read through first_marked, find the bytes in order;
// a stored word gives back its bytes.
TEST(byte_words, marks_find_the_marked_bytes_in_order) {
  const std::string text = mixed_text(8);
  const std::uint64_t word = load_word(text.data());
  std::string backticks;
  for (std::uint64_t marks = byte_marks(word, '`'); marks != 0; marks &= marks - 1) {
    backticks += std::to_string(first_marked(marks));
  }
  std::string expected_backticks;
  std::string unprintable;
  for (std::size_t k = 0; k < 8; ++k) {
    if (text[k] == '`') expected_backticks += std::to_string(k);
    const auto b = static_cast<unsigned char>(text[k]);
    if (b < 32 || b >= 127) unprintable += std::to_string(k);
  }
  EXPECT_EQ(backticks, expected_backticks);
  std::string found_unprintable;
  for (std::uint64_t marks = unprintable_marks(word); marks != 0; marks &= marks - 1) {
    found_unprintable += std::to_string(first_marked(marks));
  }
  EXPECT_EQ(found_unprintable, unprintable);
  char stored[8];
  store_word(stored, word);
  EXPECT_EQ(std::string(stored, 8), text);
}
