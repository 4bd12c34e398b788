// The record of a run's decisions: compact, and read back as it was taken.
#include "interpreter/decision_source.h"

#include <gtest/gtest.h>

namespace {

decision_place place(decision_kind kind, const std::string& what, std::uint32_t line, std::string choices,
                     std::uint32_t range) {
  decision_place p;
  p.kind = kind;
  p.what = what;
  p.file = "quest.zyn";
  p.line = line;
  p.choices = std::move(choices);
  p.range = range;
  return p;
}

// A question answered again and again keeps two bytes a decision and its
// place once; a draw of a large number takes a byte more for each 7 bits.
TEST(decision_record, a_decision_takes_a_byte_or_two) {
  decision_record record;
  const decision_place question = place(decision_kind::yes_no, "@YESNO@", 2, "YN", 2);
  for (int k = 0; k < 10000; ++k) record_decision(record, question, k % 3 == 0 ? "N" : "Y", false, 0);
  EXPECT_EQ(record.count, 10000u);
  EXPECT_EQ(record.places.size(), 1u);
  EXPECT_EQ(record.bytes.size(), 2u * 10000);
  EXPECT_TRUE(record.states.empty());

  decision_record draws;
  const decision_place draw = place(decision_kind::number, "@RANDOMU1@", 7, "", 65535);
  const struct {
    const char* answer;
    std::size_t bytes;  // the place's number, then the number
  } rows[] = {{"1", 2}, {"127", 2}, {"128", 3}, {"16383", 3}, {"16384", 4}, {"65535", 4}};
  for (const auto& row : rows) {
    const std::size_t before = draws.bytes.size();
    record_decision(draws, draw, row.answer, false, 0);
    EXPECT_EQ(draws.bytes.size() - before, row.bytes) << row.answer;
  }
  EXPECT_EQ(replay_list(draws), "1,127,128,16383,16384,65535");
}

// Read back, each decision has its place, its answer and its state; the
// replay list and the answers are its answers; an earlier decision in a state
// with an answer is found.
TEST(decision_record, decisions_read_back_as_taken) {
  decision_record record;
  const decision_place question = place(decision_kind::yes_no, "@YESNO@", 2, "YN", 2);
  const decision_place prompt = place(decision_kind::letter, "@PROMPT@", 5, "ABC", 3);
  const decision_place draw = place(decision_kind::number, "@RANDOM@", 9, "", 300);
  record_decision(record, question, "Y", true, 11);
  record_decision(record, prompt, "B", true, 22);
  record_decision(record, draw, "300", true, 33);
  record_decision(record, question, "N", true, 11);
  EXPECT_EQ(record.places.size(), 3u);
  const std::vector<decision_taken> all = decisions_of(record);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1].kind, decision_kind::letter);
  EXPECT_EQ(all[1].answer, "B");
  EXPECT_EQ(all[1].choices, "ABC");
  EXPECT_EQ(all[1].line, 5u);
  EXPECT_EQ(all[2].answer, "300");
  EXPECT_EQ(all[2].range, 300u);
  EXPECT_EQ(all[2].what, "@RANDOM@");
  EXPECT_EQ(all[3].file, "quest.zyn");
  EXPECT_EQ(all[3].state, 11u);
  EXPECT_EQ(decisions_of(record, 2).size(), 2u);
  EXPECT_EQ(replay_list(record), "Y,B,300,N");
  EXPECT_EQ(answers_of(record), (std::vector<std::string>{"Y", "B", "300", "N"}));
  EXPECT_TRUE(decided_before(record, 11, "N"));
  EXPECT_TRUE(decided_before(record, 22, "B"));
  EXPECT_FALSE(decided_before(record, 22, "A"));
  EXPECT_FALSE(decided_before(record, 44, "Y"));
}

}  // namespace
