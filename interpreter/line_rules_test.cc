// Unit tests of the line readings shared by the run and the checker: the
// keyword test of a working text's head against the plain byte-by-byte rule.
#include "interpreter/line_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/keyword_table.h"

namespace {

// Every keyword against texts made from it: cut short, as it is, followed by
// more bytes, and with each byte of the first 18 set to each value in turn.
// The test of the head's words agrees with starts_with_keyword every time.
TEST(keyword_head, agrees_with_the_byte_rule_for_every_byte_at_every_place) {
  std::size_t matches = 0;
  for (const keyword_test& test : keyword_tests()) {
    const std::string keyword(test.keyword);
    const keyword_words words = words_of(keyword);
    std::vector<std::string> texts = {"", keyword + " +5", keyword + std::string(20, 'X')};
    for (std::size_t n = 0; n <= keyword.size(); ++n) texts.push_back(keyword.substr(0, n));
    const std::string base = keyword + " 1234567890ABCDEF";
    for (std::size_t at = 0; at < 18; ++at) {
      for (int b = 0; b < 256; ++b) {
        std::string text = base;
        text[at] = static_cast<char>(b);
        texts.push_back(text);
      }
    }
    for (const std::string& text : texts) {
      const bool expected = starts_with_keyword(text, keyword);
      ASSERT_EQ(head_starts_with(head_of(text), words), expected) << keyword << " in \"" << text << "\"";
      matches += expected ? 1 : 0;
    }
  }
  EXPECT_GT(matches, 1000u);  // the texts reach the matches, not only their absence
}

}  // namespace
