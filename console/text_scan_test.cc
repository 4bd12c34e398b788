// Tests of the one-pass scan of a short text, with every kernel the
// processor has, against the same scan made byte by byte: every byte value
// at every place of texts of every length, and texts made of backticks,
// stars and glyphs alone.
#include "console/text_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The kernels that the processor has.
std::vector<short_text_kernel> kernels() {
  std::vector<short_text_kernel> all;
  for (const short_text_kernel kernel : {short_text_kernel::narrow, short_text_kernel::wide}) {
    if (short_text_kernel_available(kernel)) all.push_back(kernel);
  }
  return all;
}

// The scan with every kernel and the byte-by-byte scan agree on what they
// found and on the copy of the text. The text lies at the end of its own
// room, so that a read past it is an error under the address sanitizer.
void expect_same_scan(const std::string& text) {
  const std::unique_ptr<char[]> room(new char[text.size()]);
  std::memcpy(room.get(), text.data(), text.size());
  const std::string_view at_end(room.get(), text.size());
  text_scan plain;
  scan_text_bytewise(text, plain);
  const short_text_kernel before = short_text_kernel_in_use();
  for (const short_text_kernel kernel : kernels()) {
    use_short_text_kernel(kernel);
    text_scan fast;
    scan_text(at_end, fast);
    const std::string which = "kernel " + std::to_string(static_cast<int>(kernel)) + ", size " + std::to_string(text.size());
    ASSERT_EQ(fast.backticks, plain.backticks) << which;
    ASSERT_EQ(fast.star, plain.star) << which;
    ASSERT_EQ(fast.printable, plain.printable) << which;
    const std::size_t kept = std::min(text.size(), max_scanned);
    ASSERT_EQ(std::memcmp(fast.bytes, text.data(), kept), 0) << which;
  }
  use_short_text_kernel(before);
  const std::size_t kept = std::min(text.size(), max_scanned);
  ASSERT_EQ(std::memcmp(plain.bytes, text.data(), kept), 0) << "size " << text.size();
}

// Every length up to 40 (the short loads and the first blocks), then the
// lengths around each block and word of the masks up to the longest.
std::vector<std::size_t> lengths_tried() {
  std::vector<std::size_t> sizes;
  for (std::size_t size = 0; size <= 40; ++size) sizes.push_back(size);
  for (std::size_t size : {47u, 48u, 49u, 63u, 64u, 65u, 100u, 127u, 128u, 129u, 191u, 192u, 193u, 240u, 255u, 256u}) {
    sizes.push_back(size);
  }
  return sizes;
}

TEST(text_scan, every_byte_at_every_place_of_texts_of_many_lengths_is_found_as_byte_by_byte) {
  for (std::size_t size : lengths_tried()) {
    std::string base(size, ' ');
    for (std::size_t i = 0; i < size; ++i) base[i] = static_cast<char>('a' + i % 26);
    expect_same_scan(base);
    for (std::size_t at = 0; at < size; ++at) {
      for (int b = 0; b < 256; ++b) {
        std::string text = base;
        text[at] = static_cast<char>(b);
        expect_same_scan(text);
      }
    }
  }
}

TEST(text_scan, texts_of_codes_stars_and_glyphs_alone_are_found_as_byte_by_byte) {
  const char kinds[] = {'`', '*', '\x1A', '\x7F', '\xB0', ' '};
  for (std::size_t size = 0; size <= max_scanned; ++size) {
    for (char kind : kinds) {
      expect_same_scan(std::string(size, kind));
      // Every other byte of that kind, beginning at either place.
      for (std::size_t offset : {0u, 1u}) {
        std::string text(size, 'x');
        for (std::size_t i = offset; i < size; i += 2) text[i] = kind;
        expect_same_scan(text);
      }
    }
  }
}

TEST(text_scan, a_longer_text_is_scanned_up_to_the_longest_length) {
  std::string text(max_scanned + 40, 'a');
  text[max_scanned - 1] = '`';
  text[max_scanned] = '`';
  text[max_scanned + 1] = '*';
  text[max_scanned + 2] = '\x01';
  text_scan scan;
  scan_text(text, scan);
  EXPECT_EQ(scan.backticks[3], std::uint64_t{1} << 63);
  EXPECT_FALSE(scan.star);
  EXPECT_TRUE(scan.printable);
  expect_same_scan(text);
}

}  // namespace
