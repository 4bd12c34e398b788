// Tests of the label table: ids in the order of adding, exact texts found
// again through collisions and growth.
#include "interpreter/label_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The ids double as a record of which calls really added something: the repeated "@#A" answers 0
// again and leaves the count at 3. The blank at the end of "@#A " makes it another label, and the
// empty text is a label like the rest.
TEST(label_table, adds_each_text_once_and_finds_it_exactly) {
  label_table table;
  EXPECT_EQ(find_label(table, "@#A"), no_label);
  EXPECT_EQ(add_label(table, "@#A"), 0u);
  EXPECT_EQ(add_label(table, ""), 1u);
  EXPECT_EQ(add_label(table, "@#A "), 2u);
  EXPECT_EQ(add_label(table, "@#A"), 0u);
  EXPECT_EQ(label_count(table), 3u);
  EXPECT_EQ(find_label(table, ""), 1u);
  EXPECT_EQ(find_label(table, "@#A "), 2u);
  EXPECT_EQ(find_label(table, "@#a"), no_label);
  EXPECT_EQ(find_label(table, "@#"), no_label);
  EXPECT_EQ(label_at(table, 2), "@#A ");
  EXPECT_TRUE(has_label_of_length(table, 4));
  EXPECT_FALSE(has_label_of_length(table, 5));
  // Lengths 300 and 256 share the last length bit, so the bits cannot tell these two texts apart;
  // only the comparison of the texts can.
  add_label(table, std::string(300, 'X'));
  EXPECT_EQ(find_label(table, std::string(300, 'X')), 3u);
  EXPECT_EQ(find_label(table, std::string(256, 'X')), no_label);
  forget_label_index(table);
  EXPECT_EQ(find_label(table, "@#A"), no_label);
  EXPECT_EQ(label_at(table, 2), "@#A ");
  EXPECT_EQ(add_label(table, "@#B"), 4u);
  EXPECT_EQ(find_label(table, "@#B"), 4u);
}

TEST(label_table, keeps_the_texts_asked_for_under_their_ids) {
  label_table table;
  for (const char* text : {"@#A", "@#BB", "", "@#CCC", "@#D"}) add_label(table, text);
  // The flags go by label id. Dropping ids 0 and 3 leaves 7 bytes, with "@#BB" at offset 0 and
  // "@#D" at offset 4; the others become empty ranges between them.
  keep_label_texts(table, {false, true, true, false, true});
  EXPECT_EQ(label_count(table), 5u);
  EXPECT_EQ(label_at(table, 0), "");
  EXPECT_EQ(label_at(table, 1), "@#BB");
  EXPECT_EQ(label_at(table, 2), "");
  EXPECT_EQ(label_at(table, 3), "");
  EXPECT_EQ(label_at(table, 4), "@#D");
  EXPECT_EQ(table.text, "@#BB@#D");
  EXPECT_EQ(find_label(table, "@#D"), no_label);
}

TEST(label_table, keeps_every_text_through_growth) {
  label_table table;
  for (int i = 0; i < 5000; ++i) EXPECT_EQ(add_label(table, "@#L" + std::to_string(i)), static_cast<std::uint32_t>(i));
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(find_label(table, "@#L" + std::to_string(i)), static_cast<std::uint32_t>(i));
    ASSERT_EQ(label_at(table, static_cast<std::uint32_t>(i)), "@#L" + std::to_string(i));
  }
  EXPECT_EQ(find_label(table, "@#L5000"), no_label);
  // At most three quarters of the slots may be taken, so 5000 labels need at least 6667 slots.
  // Empty slots must remain, as they end the search for an absent text.
  EXPECT_LE(label_count(table) * 4, table.slots.size() * 3);
}

}  // namespace
