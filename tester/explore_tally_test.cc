#include "tester/explore_tally.h"

#include <gtest/gtest.h>

namespace {

run_ref ref(std::uint64_t order, std::uint32_t seed, std::string replay) {
  run_ref r;
  r.order = order;
  r.seed = seed;
  r.replay = std::move(replay);
  return r;
}

// The run a finding names: the lowest seed, then the shortest replay list,
// then the one played first; a run that is none is never named.
TEST(explore_tally, the_run_a_finding_names) {
  EXPECT_TRUE(preferred(ref(9, 1, "Y,Y"), ref(2, 2, "")));
  EXPECT_TRUE(preferred(ref(9, 1, "N"), ref(2, 1, "Y,Y")));
  EXPECT_TRUE(preferred(ref(2, 1, "Y"), ref(9, 1, "N")));
  EXPECT_FALSE(preferred(ref(9, 1, "N"), ref(2, 1, "Y")));
  EXPECT_TRUE(preferred(ref(9, 7, "N"), run_ref{}));
  EXPECT_FALSE(preferred(run_ref{}, ref(9, 7, "N")));
  EXPECT_FALSE(preferred(run_ref{}, run_ref{}));
}

// Two halves of the runs tallied apart and merged give what one tally of all
// of them gives, whichever half comes first: each finding names the same run.
TEST(explore_tally, merged_halves_equal_the_whole_in_either_order) {
  auto first_half = [](explore_tally& t) {
    add_ending(t, ending_kind::end_command, "normal Exit.", ref(3, 1, "Y"));
    add_change(t, 10, 100, true, ref(3, 1, "Y"));
    add_problem(t, {"a.zyn", 4, "label \"@##2\" not found"}, ref(3, 1, "2"), "", {{"a.zyn", 4}});
    add_stretch(t, {30, {"a.zyn", 0}, {"a.zyn", 9}}, true, ref(3, 1, "Y"));
    t.runs += 1;
  };
  auto second_half = [](explore_tally& t) {
    add_ending(t, ending_kind::end_command, "normal Exit.", ref(1, 1, "N"));
    add_ending(t, ending_kind::end_of_file, "", ref(2, 2, ""));
    add_change(t, 10, -5, true, ref(1, 1, "N"));
    add_change(t, 10, 100, true, ref(2, 2, ""));  // as high, played earlier, but a higher seed
    add_problem(t, {"a.zyn", 4, "label \"@##2\" not found"}, ref(7, 2, "2,N"));
    add_stretch(t, {30, {"a.zyn", 0}, {"a.zyn", 9}}, true, ref(2, 2, ""));
    t.runs += 2;
  };
  explore_tally whole;
  first_half(whole);
  second_half(whole);
  explore_tally a, b, ab, ba;
  first_half(a);
  second_half(b);
  merge_tally(ab, a);
  merge_tally(ab, b);
  merge_tally(ba, b);
  merge_tally(ba, a);
  for (const explore_tally* t : {&whole, &ab, &ba}) {
    EXPECT_EQ(t->runs, 3u);
    const ending_tally& exits = t->endings.at({ending_kind::end_command, "normal Exit."});
    EXPECT_EQ(exits.runs, 2u);
    EXPECT_EQ(exits.example.replay, "N");
    const change_tally& gold = t->changes.at(10);
    EXPECT_EQ(gold.lowest, -5);
    EXPECT_EQ(gold.highest, 100);
    EXPECT_EQ(gold.highest_run.order, 3u);
    const problem_tally& missing = t->problems.at({"a.zyn", 4, "label \"@##2\" not found"});
    EXPECT_EQ(missing.runs, 2u);
    EXPECT_EQ(missing.example.order, 3u);
    EXPECT_EQ(missing.lines.size(), 1u);
    const stretch_tally& long_one = t->stretches.at({"a.zyn", 0, "a.zyn", 9});
    EXPECT_EQ(long_one.runs, 2u);
    EXPECT_EQ(long_one.example.order, 3u);
    EXPECT_EQ(t->longest.lines, 30u);
    EXPECT_EQ(t->longest_run.order, 3u);
  }
}

// A worker's result survives its trip through bytes; cut or padded bytes are refused.
TEST(explore_tally, a_result_travels_as_bytes) {
  worker_result result;
  result.tally.runs = 2;
  result.tally.coverage["a.zyn"] = {0, 2, 1};
  add_ending(result.tally, ending_kind::label_missing, "a.zyn:3 label \"@#X\"", ref(0, 9, "Y,3"));
  add_change(result.tally, 4, -2000000000, true, ref(1, 9, ""));
  add_problem(result.tally, {"a.zyn", 3, "possible endless loop"}, ref(1, 9, ""), "", {{"a.zyn", 2}, {"a.zyn", 3}});
  add_stretch(result.tally, {40, {"a.zyn", 0}, {"b.zyn", 7}}, true, ref(0, 9, "Y,3"));
  decision_taken d;
  d.kind = decision_kind::letter;
  d.answer = "B";
  d.choices = "ABC";
  d.range = 3;
  d.what = "@PROMPT@";
  d.file = "a.zyn";
  d.line = 5;
  d.state = 0xFEEDFACECAFEBEEFull;
  result.decisions = {{d, d}, {}};

  const std::string bytes = encode_result(result);
  worker_result back;
  ASSERT_TRUE(decode_result(bytes, back));
  EXPECT_EQ(encode_result(back), bytes);
  EXPECT_EQ(back.tally.coverage.at("a.zyn"), (std::vector<std::uint64_t>{0, 2, 1}));
  EXPECT_EQ(back.tally.changes.at(4).lowest, -2000000000);
  EXPECT_EQ(back.tally.problems.begin()->second.lines.size(), 2u);
  ASSERT_EQ(back.decisions.size(), 2u);
  EXPECT_EQ(back.decisions[0][1].state, d.state);
  EXPECT_EQ(back.decisions[0][1].choices, "ABC");
  EXPECT_TRUE(back.decisions[1].empty());

  worker_result refused;
  EXPECT_FALSE(decode_result(bytes.substr(0, bytes.size() - 1), refused));
  EXPECT_FALSE(decode_result(bytes + "x", refused));
  EXPECT_FALSE(decode_result("", refused));
}

}  // namespace
