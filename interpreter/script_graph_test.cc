// Tests of the control-flow graph: the steps of a line, the edges of each
// kind of command, and the walk with the capture states.
#include "interpreter/script_graph.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

script_graph graph_of(const std::vector<std::string>& lines) {
  script_graph graph;
  for (const std::string& line : lines) add_graph_line(graph, line);
  for (std::uint32_t i = 0; i < lines.size(); ++i) match_graph_line(graph, i + 1, lines[i]);
  finish_graph(graph);
  return graph;
}

// The lines (from 1) the walk runs a step of, in any state.
std::vector<std::uint32_t> run_lines(const script_graph& graph, const graph_walk& walk) {
  std::vector<std::uint32_t> lines;
  for (std::uint32_t s = 0; s < graph.steps.size(); ++s) {
    if (walk.reached[s] == 0) continue;
    for (std::uint32_t line = graph.steps[s].line; line <= last_line_of(graph, s); ++line) lines.push_back(line);
  }
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  return lines;
}

TEST(script_graph, a_condition_line_has_a_step_for_its_rest) {
  const script_graph graph = graph_of({"@IF@ MALE @IFNOT@ FAIRY @GOTO@ @#X", "@#x"});
  ASSERT_EQ(graph.steps.size(), 4u);
  EXPECT_EQ(graph.steps[1].column, 11);
  EXPECT_EQ(graph.steps[2].column, 25);
  EXPECT_NE(graph.steps[2].effects & effect_jump, 0);
  EXPECT_EQ(label_target(graph, graph.label_refs[0], 1), 2u);
}

TEST(script_graph, the_dispatcher_tests_later_keywords_against_the_condition_text) {
  const std::vector<keyword_match> matches = matching_keywords("@IF@ @GOTO@ @#A");
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[1].test->id, keyword_id::goto_);
  EXPECT_EQ(matches[1].offset, 5u);
}

TEST(script_graph, label_search_wraps_to_the_first_match_after_the_jump) {
  const script_graph graph = graph_of({"@#A", "@GOTO@ @#A", "@#A", "@GOTO@ @#A"});
  const std::uint32_t label = find_label(graph.labels, "@#A");
  EXPECT_EQ(label_target(graph, label, 2), 3u);
  EXPECT_EQ(label_target(graph, label, 4), 1u);
}

TEST(script_graph, walk_follows_every_branch_and_stops_at_ends) {
  const script_graph graph =
      graph_of({"@YESNO@", "@##Y", "@END@", "@##N", "@RANDOM@ 2", "@##1", "@KILL@", "@##2", "left", "@END@", "never"});
  const graph_walk walk = walk_graph(graph, 1);
  EXPECT_EQ(run_lines(graph, walk), (std::vector<std::uint32_t>{1, 3, 5, 7, 9, 10}));
  const std::vector<bool> never = nodes_that_never_end(graph, walk);
  EXPECT_EQ(std::count(never.begin(), never.end(), true), 0);
}

TEST(script_graph, an_end_inside_a_capture_does_not_end_the_run) {
  const script_graph graph = graph_of({"@MAIL@", "@END@", "after", "@MAILEND@"});
  const graph_walk walk = walk_graph(graph, 1);
  EXPECT_EQ(run_lines(graph, walk), (std::vector<std::uint32_t>{1, 2, 3, 4}));
  EXPECT_TRUE(unclosed_captures(graph, walk).empty());
}

TEST(script_graph, an_endless_loop_is_found_with_its_steps) {
  const script_graph graph = graph_of({"start", "@#TOP", "text", "@GOTO@ @#TOP"});
  const graph_walk walk = walk_graph(graph, 1);
  const std::vector<std::vector<std::uint32_t>> loops = endless_loops(graph, nodes_that_never_end(graph, walk));
  ASSERT_EQ(loops.size(), 1u);
  std::vector<std::uint32_t> lines;
  for (std::uint32_t s : loops[0]) lines.push_back(graph.steps[s].line);
  EXPECT_EQ(lines, (std::vector<std::uint32_t>{3, 4}));
}

TEST(script_graph, a_found_chain_hands_over_after_the_next_line) {
  script_graph graph = graph_of({"@RUNZYN@ B.ZYN", "@END@", "after"});
  graph.chains[0].found = true;
  const graph_walk walk = walk_graph(graph, 1);
  EXPECT_EQ(run_lines(graph, walk), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_FALSE(walk.terminal_reached[capture_states]);  // the "@END@" ends the run before the switch
}

}  // namespace
