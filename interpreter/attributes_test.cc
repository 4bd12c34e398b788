// Unit tests of the attribute tables' lookups.
#include "interpreter/attributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The token words of each first character, walked through the groups, are
// those of the whole table with a token reading and that first character, in
// the table's order; a character that starts none gives none.
TEST(token_words, groups_by_first_character_keep_the_table_order) {
  int grouped = 0;
  for (int c = 0; c < 256; ++c) {
    const char first = static_cast<char>(c);
    std::vector<std::string> expected;
    for (const attribute_word& entry : attribute_words()) {
      if (entry.token != token_reading::none && !entry.word.empty() && entry.word[0] == first) {
        expected.emplace_back(entry.word);
      }
    }
    std::vector<std::string> walked;
    for (const attribute_word* word = first_token_word(first); word != nullptr; word = next_token_word(*word)) {
      EXPECT_NE(word->token, token_reading::none);
      walked.emplace_back(word->word);
    }
    EXPECT_EQ(walked, expected) << "first character " << c;
    grouped += static_cast<int>(walked.size());
  }
  EXPECT_GT(grouped, 0);
  EXPECT_EQ(first_token_word('a'), nullptr);  // words are kept in capitals
}

}  // namespace
