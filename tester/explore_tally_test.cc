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
  // Seed 1 beats seed 2 although its replay is longer and it was played later.
  EXPECT_TRUE(preferred(ref(9, 1, "Y,Y"), ref(2, 2, "")));
  // With equal seeds, one character beats three, despite the later order.
  EXPECT_TRUE(preferred(ref(9, 1, "N"), ref(2, 1, "Y,Y")));
  EXPECT_TRUE(preferred(ref(2, 1, "Y"), ref(9, 1, "N")));
  EXPECT_FALSE(preferred(ref(9, 1, "N"), ref(2, 1, "Y")));
  EXPECT_TRUE(preferred(ref(9, 7, "N"), run_ref{}));
  EXPECT_FALSE(preferred(run_ref{}, ref(9, 7, "N")));
  // Neither of two empty references is preferred, which keeps the comparison strict.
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
  screen_tally screen;
  screen.runs = 2;
  screen.example = ref(0, 9, "Y,3");
  screen.example_index = 4;
  screen.wait = {"a.zyn", 5};
  screen.lines = {{"a.zyn", 1}, {"a.zyn", 5}};
  screen.players = shown_female | shown_class2;
  add_screen(result.tally.screens, {77, std::string("\x02H\x07i\x0f", 5)}, screen);
  add_screen_variant(result.tally.screens, {9, 123, 4}, shown_female | shown_class2, 77);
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
  ASSERT_EQ(back.tally.screens.screens.size(), 1u);
  const auto& [key, kept] = *back.tally.screens.screens.begin();
  EXPECT_EQ(key, (screen_key{77, std::string("\x02H\x07i\x0f", 5)}));
  EXPECT_EQ(kept.runs, 2u);
  EXPECT_EQ(kept.example_index, 4u);
  EXPECT_EQ(kept.wait.line, 5u);
  EXPECT_EQ(kept.lines.size(), 2u);
  EXPECT_EQ(kept.players, shown_female | shown_class2);
  EXPECT_EQ(kept.page_bytes, screen_page_bytes(key.second));
  EXPECT_EQ(back.tally.screens.seen, (std::set<std::uint64_t>{77}));
  EXPECT_EQ(back.tally.screens.variants.at({9, 123, 4}).at(shown_female | shown_class2), 77u);
  ASSERT_EQ(back.decisions.size(), 2u);
  EXPECT_EQ(back.decisions[0][1].state, d.state);
  EXPECT_EQ(back.decisions[0][1].choices, "ABC");
  EXPECT_TRUE(back.decisions[1].empty());

  worker_result refused;
  EXPECT_FALSE(decode_result(bytes.substr(0, bytes.size() - 1), refused));
  EXPECT_FALSE(decode_result(bytes + "x", refused));
  EXPECT_FALSE(decode_result("", refused));
}

// The screens kept are the same however the runs were shared out among
// processes and in whichever order their tallies were merged: those with the
// lowest hashes within the bounds of count and bytes, each with the runs,
// the example and the lines of all the runs that showed it.
TEST(explore_tally, the_screens_kept_do_not_depend_on_how_runs_were_shared_out) {
  // Screens of many sizes (so that the bound of bytes binds before the
  // count does), each shown by up to three runs that name other lines.
  struct shown_screen {
    screen_key key;
    screen_tally tally;
  };
  std::vector<shown_screen> shown;
  std::uint64_t state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  };
  for (std::uint64_t n = 0; n < 2600; ++n) {
    std::string cells;
    const std::size_t widest = next() % 81;
    for (int row = 0; row < 25; ++row) {
      const std::size_t length = next() % (widest + 1);
      cells.push_back(static_cast<char>(length));
      for (std::size_t k = 0; k < length; ++k) {
        cells.push_back(static_cast<char>('A' + next() % 26));
        cells.push_back(static_cast<char>(next() % 32));
      }
    }
    const std::uint64_t hash = next() * 2654435761u + n;
    for (std::uint64_t copy = 0; copy <= n % 3; ++copy) {
      shown_screen s;
      s.key = {hash, cells};
      s.tally.runs = 1;
      s.tally.example = ref(1000 * n + copy, static_cast<std::uint32_t>(next() % 5), "");
      s.tally.lines = {{"a.zyn", static_cast<std::uint32_t>(next() % 100)}};
      s.tally.players = static_cast<std::uint8_t>(1u << (next() % 5));
      shown.push_back(s);
    }
  }
  // The order of the runs: mixed, as workers play them.
  for (std::size_t k = shown.size(); k > 1; --k) std::swap(shown[k - 1], shown[next() % k]);

  const auto shared_out = [&](std::size_t chunk, bool backwards) {
    std::vector<explore_tally> parts((shown.size() + chunk - 1) / chunk);
    for (std::size_t k = 0; k < shown.size(); ++k) add_screen(parts[k / chunk].screens, shown[k].key, shown[k].tally);
    explore_tally whole;
    if (backwards) std::reverse(parts.begin(), parts.end());
    for (const explore_tally& part : parts) merge_tally(whole, part);
    return whole;
  };
  explore_tally one = shared_out(shown.size(), false);
  const auto kept = kept_screens(one.screens);
  ASSERT_FALSE(kept.empty());
  std::uint64_t bytes = 0;
  for (const auto& entry : kept) bytes += entry->second.page_bytes;
  EXPECT_LE(kept.size(), most_screens);
  EXPECT_LE(bytes, most_screen_bytes);
  EXPECT_LT(kept.size(), 2600u) << "the bound did not bind";
  // The lowest hashes, with none left out below the last one kept.
  std::set<std::uint64_t> hashes;
  for (const shown_screen& s : shown) hashes.insert(s.key.first);
  EXPECT_EQ(one.screens.seen, hashes);
  auto lowest = hashes.begin();
  for (const auto& entry : kept) EXPECT_EQ(entry->first.first, *lowest++);
  for (const auto& [chunk, backwards] : {std::pair<std::size_t, bool>{7, false}, {500, true}, {1, false}}) {
    explore_tally many = shared_out(chunk, backwards);
    const auto also = kept_screens(many.screens);
    ASSERT_EQ(also.size(), kept.size()) << chunk;
    for (std::size_t k = 0; k < kept.size(); ++k) {
      EXPECT_EQ(also[k]->first, kept[k]->first) << chunk;
      const screen_tally& a = also[k]->second;
      const screen_tally& b = kept[k]->second;
      EXPECT_EQ(a.runs, b.runs) << chunk;
      EXPECT_EQ(a.example.order, b.example.order) << chunk;
      EXPECT_EQ(a.lines.size(), b.lines.size()) << chunk;
      EXPECT_EQ(a.players, b.players) << chunk;
    }
    EXPECT_EQ(many.screens.seen, hashes) << chunk;
  }
}

}  // namespace
