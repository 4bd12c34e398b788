// Unit tests of the dispatcher's working text and its head.
#include "interpreter/working_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/strings.h"

namespace {

void expect_same_head(const text_head& got, const text_head& expected, const std::string& what) {
  ASSERT_EQ(got.size, expected.size) << what;
  ASSERT_EQ(got.words[0], expected.words[0]) << what;
  ASSERT_EQ(got.words[1], expected.words[1]) << what;
}

// Every byte value at every place of lines of every length up to 40, and
// lines around the length of a text: the working text is the line cut and
// upper-cased by the plain rule, its head is head_of of that text, and the
// head of the raw line is head_of of the line.
TEST(working_text, is_the_cut_upper_cased_line_with_its_head) {
  const std::string base = "@gOlD@ +5 xyzABC`0{}az@Z[a]\x80\xE1z 12345678901234567890";
  std::vector<std::string> lines;
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string line = (base + base).substr(0, length);
    lines.push_back(line);
    for (std::size_t place = 0; place < length; ++place) {
      for (int b = 0; b < 256; ++b) {
        std::string changed = line;
        changed[place] = static_cast<char>(b);
        lines.push_back(changed);
      }
    }
  }
  for (std::size_t length : {247u, 248u, 249u, 254u, 255u, 256u, 257u, 263u, 300u}) {
    std::string line;
    while (line.size() < length) line += base;
    lines.push_back(line.substr(0, length));
  }
  std::string working = "left over from an earlier line, longer than most";
  for (const std::string& line : lines) {
    const std::string expected = upper_case(cut_text(line));
    const text_head head = make_working_text(line, working);
    ASSERT_EQ(working, expected) << line;
    expect_same_head(head, head_of(expected), line);
    expect_same_head(working_head(line), head_of(line), line);
  }
}

}  // namespace
