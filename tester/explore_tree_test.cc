#include "tester/explore_tree.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

decision_taken decision(decision_kind kind, std::string what, std::string answer, std::string choices,
                        std::uint32_t range, std::string file = "", std::uint32_t line = 1, std::uint64_t state = 0) {
  decision_taken d;
  d.kind = kind;
  d.what = std::move(what);
  d.answer = std::move(answer);
  d.choices = std::move(choices);
  d.range = range;
  d.file = std::move(file);
  d.line = line;
  d.state = state;
  return d;
}

// The answers tried at each kind of decision point; "@RANDOM@" counts one
// draw per label line it can reach and one for "no such label".
TEST(explore_tree, choices_of_each_kind_of_decision) {
  const std::string dir = make_temp_dir();
  const std::string script = dir + "/labels.zyn";
  // Labels 1, 2, 5, 40000 (written -25536), a 0 and a non-canonical 007 that no draw reaches.
  write_file(script, "@##1\r\n@##2\r\ntext\r\n@##5\r\n@##-25536\r\n@##0\r\n@##007\r\n@##2\r\n");
  struct case_row {
    const char* name;
    decision_taken d;
    std::vector<std::string> choices;
  } rows[] = {
      {"yes or no", decision(decision_kind::yes_no, "@YESNO@", "Y", "YN", 2), {"Y", "N"}},
      {"letters, once each", decision(decision_kind::letter, "@PROMPT@", "A", "ABAC", 4), {"A", "B", "C"}},
      {"random of 3: two labels and a missing one", decision(decision_kind::number, "@RANDOM@", "1", "", 3, script),
       {"1", "2", "3"}},
      {"random of 2: both labels, none missing", decision(decision_kind::number, "@RANDOM@", "1", "", 2, script),
       {"1", "2"}},
      {"random of 65535: every label and one missing", decision(decision_kind::number, "@RANDOM@", "1", "", 65535, script),
       {"1", "2", "3", "5", "40000"}},
      {"random of 0 draws 1", decision(decision_kind::number, "@RANDOM@", "1", "", 0, script), {"1"}},
      {"random in a script without labels", decision(decision_kind::number, "@RANDOM@", "1", "", 9, dir + "/none.zyn"),
       {"1"}},
      {"small draw: every number", decision(decision_kind::number, "@RANDOMU1@", "1", "", 4), {"1", "2", "3", "4"}},
      {"large draw: the edges and the middle", decision(decision_kind::number, "@RANDOMU1@", "1", "", 1000),
       {"1", "2", "500", "999", "1000"}},
      {"the fairy's draw", decision(decision_kind::number, "@KILLSAVE@", "1", "", 2), {"1", "2"}},
  };
  label_cache labels;
  for (const case_row& row : rows) {
    EXPECT_EQ(decision_choices(row.d, labels), row.choices) << row.name;
  }
}

// A played run's untried siblings become paths, the deepest first; a state
// met before at a decision is not expanded again; the budget, when it binds,
// goes to the least tried choices, the shorter path first among equals.
TEST(explore_tree, siblings_dedup_and_the_order_of_play) {
  explore_frontier frontier;
  add_roots(frontier, 4, 6);
  std::vector<explore_path> roots = take_batch(frontier, 10, 100);
  ASSERT_EQ(roots.size(), 3u);
  EXPECT_EQ(roots[0].seed, 4u);  // the lowest seed first
  EXPECT_EQ(roots[2].seed, 6u);

  const std::vector<decision_taken> taken = {
      decision(decision_kind::yes_no, "@YESNO@", "Y", "YN", 2, "a.zyn", 3, 11),
      decision(decision_kind::letter, "@PROMPT@", "A", "ABC", 3, "a.zyn", 9, 12),
  };
  absorb_run(frontier, roots[0], taken);
  ASSERT_EQ(frontier.pending.size(), 3u);  // N at line 3; B and C at line 9
  std::vector<explore_path> next = take_batch(frontier, 10, 100);
  ASSERT_EQ(next.size(), 3u);
  EXPECT_EQ(path_answers(next[0]), (std::vector<std::string>{"Y", "B"}));
  EXPECT_EQ(path_answers(next[1]), (std::vector<std::string>{"Y", "C"}));
  EXPECT_EQ(path_answers(next[2]), (std::vector<std::string>{"N"}));
  EXPECT_EQ(next[2].choice, "a.zyn:3 @YESNO@=N");

  // The run of N meets line 9 in the state seen before: nothing new.
  absorb_run(frontier, next[2], {decision(decision_kind::yes_no, "@YESNO@", "N", "YN", 2, "a.zyn", 3, 11),
                                 decision(decision_kind::letter, "@PROMPT@", "A", "ABC", 3, "a.zyn", 9, 12)});
  EXPECT_TRUE(frontier.pending.empty());
  EXPECT_EQ(frontier.merged, 1u);
  // The same state under another seed is another player's: expanded.
  explore_path other = roots[1];
  absorb_run(frontier, other, taken);
  EXPECT_EQ(frontier.pending.size(), 3u);

  // A budget smaller than what waits: a choice never tried goes before one tried already.
  frontier.tried["a.zyn:9 @PROMPT@=B"] = 5;
  const std::vector<explore_path> few = take_batch(frontier, 2, 2);
  ASSERT_EQ(few.size(), 2u);
  EXPECT_EQ(path_answers(few[0]), (std::vector<std::string>{"Y", "C"}));  // C never tried
  EXPECT_EQ(path_answers(few[1]), (std::vector<std::string>{"N"}));       // N tried once, B five times
  ASSERT_EQ(frontier.pending.size(), 1u);
  EXPECT_EQ(path_answers(frontier.pending[0]), (std::vector<std::string>{"Y", "B"}));
}

// A wide range of seeds costs nothing up front: each root is made when a
// batch takes it, in the order the roots would have had, lowest seed first,
// whether the budget covers every path or not.
TEST(explore_tree, roots_are_made_only_when_taken) {
  explore_frontier frontier;
  add_roots(frontier, 1, 4000000000u);
  EXPECT_TRUE(frontier.pending.empty());
  EXPECT_EQ(waiting_paths(frontier), 4000000000u);
  const std::vector<explore_path> first = take_batch(frontier, 3, 5000000000u);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].seed, 1u);
  EXPECT_EQ(first[2].seed, 3u);
  EXPECT_EQ(first[0].choice, "seed 1");
  EXPECT_GT(first[0].order, first[1].order);  // the lower seed is the newer root

  // A binding budget: an untried root still goes before a path with answers.
  absorb_run(frontier, first[0], {decision(decision_kind::yes_no, "@YESNO@", "Y", "YN", 2, "a.zyn", 3, 11)});
  ASSERT_EQ(frontier.pending.size(), 1u);
  const std::vector<explore_path> few = take_batch(frontier, 2, 10);
  ASSERT_EQ(few.size(), 2u);
  EXPECT_EQ(few[0].seed, 4u);
  EXPECT_EQ(few[1].seed, 5u);
  EXPECT_EQ(waiting_paths(frontier), 4000000000u - 5 + 1);  // the sibling N of seed 1 waits too
}

}  // namespace
