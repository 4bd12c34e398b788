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
    for (std::uint32_t line = graph.steps[s].line; line <= last_run_line(graph, s); ++line) lines.push_back(line);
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
  EXPECT_EQ(label_target(graph, graph.jumps[0].first_label, 1), 2u);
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
  const std::vector<endless_loop> loops = endless_loops(graph, walk, nodes_that_never_end(graph, walk));
  ASSERT_EQ(loops.size(), 1u);
  std::vector<std::uint32_t> lines;
  for (std::uint32_t s : loops[0].steps) lines.push_back(graph.steps[s].line);
  EXPECT_EQ(lines, (std::vector<std::uint32_t>{3, 4}));
}

TEST(script_graph, a_found_chain_hands_over_after_the_next_line) {
  script_graph graph = graph_of({"@RUNZYN@ B.ZYN", "@END@", "after"});
  graph.chains[0].found = true;
  const graph_walk walk = walk_graph(graph, 1);
  EXPECT_EQ(run_lines(graph, walk), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_FALSE(walk.terminal_reached[capture_states]);  // the "@END@" ends the run before the switch
}

// The first line of each step.
std::vector<std::uint32_t> step_lines(const script_graph& graph) {
  std::vector<std::uint32_t> lines;
  for (const script_step& step : graph.steps) lines.push_back(step.line);
  return lines;
}

TEST(script_graph, plain_lines_are_one_step_until_a_line_where_the_run_can_land) {
  struct shape_case {
    std::vector<std::string> lines;
    std::vector<std::uint32_t> steps;  // the first line of each step
  };
  const shape_case cases[] = {
      // The lines after a jump join its step, up to where a jump lands (after its label).
      {{"a", "b", "@GOTO@ @#X", "c", "@#x", "d", "e"}, {1, 3, 6}},
      // A label in the middle of a run of plain lines cuts it.
      {{"a", "@IF@ MALE @GOTO@ @#X", "b", "@#X", "c"}, {1, 2, 2, 3, 5}},
      // A condition whose rest only shows text passes the run on like text.
      {{"a", "@IF@ MALE text", "@IFNOT@ MALE", "b"}, {1}},
      // One whose rest steers the run is a step, and its rest another.
      {{"a", "@IF@ MALE @END@", "b"}, {1, 2, 2, 3}},
      // The line after a chain runs while the scripts switch: a step of its own.
      {{"@RUNZYN@ B.ZYN", "x", "y", "z"}, {1, 2, 3}},
      // A label on the last line: nothing can land after it.
      {{"@GOTO@ @#END", "a", "@#END"}, {1}},
      // Duplicate labels: a jump lands after each.
      {{"@#A", "a", "@#A", "b", "@GOTO@ @#A"}, {1, 2, 4, 5}},
  };
  for (const shape_case& c : cases) {
    const script_graph graph = graph_of(c.lines);
    EXPECT_EQ(step_lines(graph), c.steps) << c.lines[0];
    ASSERT_FALSE(graph.steps.empty());
    EXPECT_EQ(last_line_of(graph, static_cast<std::uint32_t>(graph.steps.size() - 1)), c.lines.size());
  }
}

TEST(script_graph, steps_keep_their_jumps_and_chains_once_runs_are_cut) {
  script_graph graph = graph_of({"a", "@#B", "b", "@RUNZYN@ X.ZYN", "@#C", "c", "@GOTO@ @#B", "@IF@ MALE @GOTO@ @#C"});
  EXPECT_EQ(step_lines(graph), (std::vector<std::uint32_t>{1, 3, 4, 5, 6, 7, 8, 8}));
  ASSERT_EQ(graph.jumps.size(), 2u);
  EXPECT_EQ(graph.steps[graph.jumps[0].step].line, 7u);
  EXPECT_EQ(graph.jumps[1].step, 7u);
  ASSERT_EQ(graph.chains.size(), 1u);
  EXPECT_EQ(graph.steps[graph.chains[0].step].line, 4u);
  EXPECT_EQ(&jump_of(graph, graph.jumps[1].step), &graph.jumps[1]);
  EXPECT_EQ(label_target(graph, find_label(graph.labels, "@#C"), 8), 5u);
  EXPECT_TRUE(graph.last_line_condition);
  // Line 1 runs on to the chain: "a", "@#B" and "b" are reached, the rest after the switch is not.
  graph.chains[0].found = true;
  const graph_walk walk = walk_graph(graph, 1);
  EXPECT_EQ(run_lines(graph, walk), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
}

TEST(script_graph, a_search_wraps_to_the_first_line_and_a_label_on_the_last_line_ends_the_run) {
  const script_graph graph = graph_of({"@#TOP", "x", "@IF@ MALE @GOTO@ @#TOP", "@GOTO@ @#LAST", "skipped", "@#LAST"});
  const std::uint32_t top = find_label(graph.labels, "@#TOP");
  EXPECT_EQ(label_target(graph, top, 3), 1u);
  const graph_walk walk = walk_graph(graph, 1);
  EXPECT_EQ(run_lines(graph, walk), (std::vector<std::uint32_t>{1, 2, 3, 4}));
  EXPECT_TRUE(walk.terminal_reached[0]);
}

}  // namespace
