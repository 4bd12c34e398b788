// Tests of zyntest --check: for each check, scripts where it must fire and
// scripts where it must stay silent, read through the whole checker.
#include "tester/check_command.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "test_support.h"

namespace {

struct check_case {
  const char* name;
  std::vector<std::string> lines;
  const char* check;
  std::vector<std::uint32_t> fires_at;  // the lines it reports, in order; empty: silent
};

std::string script_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

check_outcome check_text(const std::string& dir, const std::string& text, bool first = true) {
  write_file(dir + "/T.ZYN", text);
  (void)first;
  return check_scripts({{dir + "/T.ZYN"}, colour_when::never, false});
}

std::vector<std::uint32_t> lines_of(const check_outcome& outcome, const std::string& check) {
  std::vector<std::uint32_t> lines;
  for (const diagnostic& item : outcome.diagnostics) {
    if (item.check == check && item.file == 0) lines.push_back(item.line);
  }
  return lines;
}

std::string describe(const check_outcome& outcome) {
  std::string text;
  for (const diagnostic& item : outcome.diagnostics) {
    text += diagnostic_line(item, outcome.shown[item.file], false) + "\n";
  }
  return text;
}

const check_case cases[] = {
    {"precheck_fires_on_each_kind", {"@IF@X", "@IF@ FEMALE", "@IF@ ", "@END@"}, "precheck", {1, 1, 2, 3}},
    {"precheck_silent_on_good_and_unexamined_lines", {"@IF@ FEMALE @END@", "@if@ x", " @IF@ X", "@IFNOT@ MALE X"},
     "precheck", {}},
    {"unknown_command_fires", {"@GLOD@ +5", "@IF@ MALE @GOOLD@ +1", "@BANKK@"}, "unknown-command", {1, 2, 3}},
    {"unknown_command_silent_on_tokens_text_and_keywords",
     {"@*@GOLD@*@ coins", "@ the inn @", "Mail me at x@y@", "@gold@ +5", "@;@ @NOPE@", "@#LABEL@"},
     "unknown-command", {}},
    {"missing_label_fires_for_each_jump",
     {"@GOTO@ @#NOWHERE", "@YESNO@", "@##Y", "@PROMPT@ AB", "@##A", "@RANDOM@ 3", "@##1"}, "missing-label", {1, 2, 4, 6}},
    {"missing_label_silent_when_every_target_exists",
     {"@goto@ @#there", "@#THERE", "@YESNO@", "@##y", "@##N", "@RANDOM@ 2", "@##1", "@##2", "@IF@ MALE @GOTO@ @#THERE"},
     "missing-label", {}},
    {"label_blanks_fires_on_the_near_line", {"@GOTO@ @#SHOP", "@#SHOP ", "@END@"}, "label-blanks", {2}},
    {"label_blanks_fires_for_each_jump_and_draw_that_misses",
     {"@RANDOM@ 3", "@##1", "@##2 ", "@GOTO@ @##2", " @##3", "@END@"}, "label-blanks", {3, 3, 5}},
    {"label_blanks_silent_when_the_label_exists", {"@GOTO@ @#SHOP", "@#SHOP", " @#SHOP", "@END@"}, "label-blanks", {}},
    {"unused_label_fires", {"@#NEVER", "@END@"}, "unused-label", {1}},
    {"unused_label_silent_for_random_and_condition_jumps",
     {"@RANDOM@ 2", "@##1", "@IF@ MALE @GOTO@ @#X", "@##2", "@#X"}, "unused-label", {}},
    {"unreachable_fires_once_per_run", {"@END@", "text", "more", "@#X", "@GOTO@ @#Y", "@#Y", "last"}, "unreachable",
     {2}},
    {"unreachable_silent_over_every_branch",
     {"@IF@ MALE @GOTO@ @#B", "a", "@GOTO@ @#C", "@#B", "b", "@#C", "@END@", "@;@ a closing comment"}, "unreachable",
     {}},
    {"never_ends_fires_on_a_loop", {"@#TOP", "text", "@GOTO@ @#TOP"}, "never-ends", {3}},
    {"never_ends_silent_when_a_branch_leaves",
     {"@#TOP", "@YESNO@", "@##Y", "@GOTO@ @#TOP", "@##N", "@GOTO@ @#NONE"}, "never-ends", {}},
    {"condition_fires",
     {"@IF@ GOLD>=5 x", "@IF@ GOLD == 5 x", "@IF@ HORSY x", "@IF@ GOLD<>FOO x", "@IF@ GOLD x", "@IFNOT@ A><B x",
      "@IF@ GOLD+5*2>1 x", "@IF@ DRUNKLEVEL>1 x", "@IF@ MALE=1 x"},
     "condition", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"condition_silent_on_good_conditions",
     {"@IF@ FEMALE x", "@IF@ GOLD>100 x", "@IF@ GOLD>-5 x", "@IF@ -GOLD<0 x", "@IF@ GOLD<BANK+100 x",
      "@IFNOT@ CLEANMODE x", "@IF@ SKILL>99 x", "@IF@ FIGHTER=2 x", "@IF@ GOLD\\2>$10 x"},
     "condition", {}},
    {"condition_rest_fires_when_the_text_would_show", {"@IFNOT@ FEMALE", "@END@"}, "condition-rest", {1}},
    {"condition_rest_silent_with_a_rest", {"@IFNOT@ FEMALE @END@", "@IF@ FEMALE x"}, "condition-rest", {}},
    {"last_line_fires", {"text", "@IF@ MALE @GOLD@ +1"}, "last-line", {2}},
    {"last_line_silent_elsewhere", {"@IF@ MALE @GOLD@ +1", "@END@"}, "last-line", {}},
    {"operand_fires",
     {"@GOLD@ 5", "@GOLD@ +5 ", "@GOLD@ +5x", "@GOLD@ +99999999999", "@GOLD@ +GOLD*2", "@GEMS@ +5*LEVEL", "@GOLD@ +0",
      "@RANDOM@ x", "@SPACE@ 0", "@RANDOMU1@ 65536", "@GOLD@ +LEVEL/0", "@GOLD@", "@DRUNKLEVEL@ +10000*2"},
     "operand", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    {"operand_silent_on_good_operands",
     {"@GOLD@ +5", "@GEMS@ =0", "@GOLD@ -$10", "@EXPERIENCE@ +LEVEL*50", "@GEMS@ +U1", "@CHARM@ =LEVEL%50",
      "@SPACE@ 5", "@RANDOMU1@ 6", "@BANK@ /2"},
     "operand", {}},
    {"capture_fires",
     {"@MAILEND@", "@MAIL@", "@MORE@", "text", "@NEWS@", "@NEWS@", "@NEWSEND@"}, "capture", {1, 2, 5}},
    {"capture_silent_on_closed_captures",
     {"@MAIL@", "text", "@CLEAR@", "@MAILEND@", "@NEWS@", "news", "@NEWSLINE@", "@MORE@", "@END@"}, "capture", {}},
    {"line_length_fires", {std::string(300, 'x'), std::string(255, 'y')}, "line-length", {1}},
    {"encoding_fires_on_tabs_and_utf8", {"a\tb", "Caf\xc3\xa9"}, "encoding", {1, 2}},
    {"encoding_silent_on_code_page_437", {"\xb0\xb1\xb2 box", "plain", "\xda\xc4\xc4\xbf", "\xc4\xbf \xb3"},
     "encoding", {}},
    {"unreachable_inside_a_run_cut_by_a_label", {"@GOTO@ @#MID", "a", "b", "@#MID", "c", "@END@"}, "unreachable",
     {2}},
    {"unreachable_before_a_label_on_the_last_line", {"x", "@GOTO@ @#LAST", "skipped", "@#LAST"}, "unreachable", {3}},
    {"unreachable_after_a_condition_that_ends", {"a", "@IF@ MALE @END@", "b", "@END@", "never", "@;@ c"},
     "unreachable", {5}},
    {"unreachable_silent_on_comments_before_a_found_label", {"@GOTO@ @#L", "@;@ a", "@;@ b", "@#L", "@END@"},
     "unreachable", {}},
    {"unreachable_keeps_the_text_before_comments", {"@GOTO@ @#L", "text", "@;@ b", "@#L", "@END@"}, "unreachable",
     {2}},
    {"unused_label_fires_on_the_duplicate_no_search_finds",
     {"x", "@#A", "y", "@GOTO@ @#A", "@#A", "z", "@#A"}, "unused-label", {2, 7}},
    {"never_ends_fires_on_a_search_that_wraps_to_the_first_line", {"@#A", "x", "@GOTO@ @#A", "y"}, "never-ends", {3}},
    {"never_ends_silent_on_a_jump_to_the_first_line_that_leaves", {"@#TOP", "@IF@ MALE @GOTO@ @#TOP", "@END@"},
     "never-ends", {}},
    {"ignore_comment_silences_the_next_line",
     {"@;@ zyntest: ignore unknown-command operand", "@NOPE@", "@NOPE@"}, "unknown-command", {3}},
};

class check_cases : public testing::TestWithParam<check_case> {};

TEST_P(check_cases, fires_where_it_must) {
  const check_case& c = GetParam();
  const std::string dir = make_temp_dir();
  const check_outcome outcome = check_text(dir, script_of(c.lines));
  EXPECT_EQ(lines_of(outcome, c.check), c.fires_at) << describe(outcome);
}

INSTANTIATE_TEST_SUITE_P(checks, check_cases, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<check_case>& info) { return std::string(info.param.name); });

// The texts of the messages that carry numbers or lists.
TEST(check_command, messages_name_what_is_missing_compactly) {
  const std::string dir = make_temp_dir();
  struct message_case {
    std::vector<std::string> lines;
    std::string message;
  };
  const message_case cases[] = {
      {{"@RANDOM@ 10", "@##1", "@##2", "@##3"},
       "\"@RANDOM@\" draws 1 to 10, but no line is @##4 to @##10: such a draw ends the run"},
      {{"@RANDOM@ 40000", "@##1"},
       "\"@RANDOM@\" draws 1 to 40000, but no line is @##2 to @##32767 or @##-32768 to @##-25536: such a draw ends the "
       "run"},
      {{"@RANDOM@ 5", "@##2", "@##4"}, "\"@RANDOM@\" draws 1 to 5, but no line is @##1, @##3 or @##5: such a draw ends the run"},
      {{"@PROMPT@ ABC", "@##B"}, "no line is \"@##A\" or \"@##C\": that answer ends the run"},
      {{"@RANDOM@ 3", "@##1", "@##2 ", "@GOTO@ @##2"},
       "this line differs from \"@##2\" (the jump at line 4) only in leading or trailing blanks, so the jump does not "
       "find it"},
      {{"x", "@#A", "y", "@GOTO@ @#A"}, "this jump closes a loop the run can never leave: it goes round lines 2 to 4 for ever"},
      {{"@GOTO@ @#MID", "a", "b", "@#MID", "c", "@END@"}, "lines 2 to 3 are never reached"},
      {{"@#A", "a", "b", "@GOTO@ @#B", "x", "@#B", "@IF@ MALE @GOTO@ @#A", "@GOTO@ @#B"},
       "this jump closes a loop the run can never leave: it goes round lines 1 to 4 and 6 to 8 for ever"},
  };
  for (const message_case& c : cases) {
    const check_outcome outcome = check_text(dir, script_of(c.lines));
    ASSERT_FALSE(outcome.diagnostics.empty()) << c.message;
    bool found = false;
    for (const diagnostic& item : outcome.diagnostics) found = found || item.message == c.message;
    EXPECT_TRUE(found) << c.message << "\n" << describe(outcome);
  }
}

TEST(check_command, missing_script_and_chains) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/sub.zyn", "@MAILEND@\r\n@GOTO@ @#GONE\r\n");
  const check_outcome outcome = check_text(dir, "@RUNZYN@ NONE.ZYN\r\n@MAIL@\r\n@RUNZYN@ SUB.ZYN\r\n@;@ x\r\n");
  EXPECT_EQ(lines_of(outcome, "missing-script"), std::vector<std::uint32_t>{1}) << describe(outcome);
  ASSERT_EQ(outcome.shown.size(), 2u) << describe(outcome);
  EXPECT_EQ(outcome.shown[1], dir + "/sub.zyn");
  // The chained script is entered with the mail open: its "@MAILEND@" closes it.
  std::vector<std::string> chained;
  for (const diagnostic& item : outcome.diagnostics) {
    if (item.file == 1) chained.push_back(item.check);
  }
  EXPECT_EQ(chained, std::vector<std::string>{"missing-label"}) << describe(outcome);
}

TEST(check_command, a_chain_the_run_never_carries_out) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/B.ZYN", "b\r\n");
  EXPECT_EQ(lines_of(check_text(dir, "@RUNZYN@ B.ZYN\r\n@END@\r\n"), "chain-never-runs"), std::vector<std::uint32_t>{1});
  EXPECT_EQ(lines_of(check_text(dir, "x\r\n@RUNZYN@ B.ZYN\r\n"), "chain-never-runs"), std::vector<std::uint32_t>{2});
  EXPECT_EQ(lines_of(check_text(dir, "@RUNZYN@ B.ZYN\r\n@;@ then B\r\n"), "chain-never-runs"), std::vector<std::uint32_t>{});
}

TEST(check_command, the_line_after_a_found_chain_runs_and_the_rest_does_not) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/B.ZYN", "b\r\n");
  struct chain_case {
    std::string script;
    std::vector<std::uint32_t> unreachable;
  };
  const chain_case cases[] = {
      {"@RUNZYN@ B.ZYN\r\nnext\r\nafter\r\nmore\r\n", {3}},
      {"a\r\n@RUNZYN@ B.ZYN\r\nnext\r\n@#L\r\nafter\r\n@GOTO@ @#L\r\n", {4}},
      {"@IF@ MALE @RUNZYN@ B.ZYN\r\nnext\r\nafter\r\n", {}},
  };
  for (const chain_case& c : cases) {
    const check_outcome outcome = check_text(dir, c.script);
    EXPECT_EQ(lines_of(outcome, "unreachable"), c.unreachable) << describe(outcome);
  }
  const check_outcome outcome = check_text(dir, cases[0].script);
  ASSERT_FALSE(outcome.diagnostics.empty());
  EXPECT_EQ(outcome.diagnostics[0].message, "lines 3 to 4 are never reached") << describe(outcome);
}

TEST(check_command, chains_that_loop_back_are_checked_once) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/B.ZYN", "@RUNZYN@ T.ZYN\r\nb\r\n");
  const check_outcome outcome = check_text(dir, "@RUNZYN@ B.ZYN\r\nt\r\n");
  EXPECT_EQ(outcome.shown.size(), 2u) << describe(outcome);
  EXPECT_EQ(outcome.status, 0);
}

TEST(check_command, bad_input_gives_diagnostics_not_a_crash) {
  const std::string dir = make_temp_dir();
  std::string binary;
  for (int i = 0; i < 5000; ++i) binary += static_cast<char>((i * 37) % 256);
  check_outcome outcome = check_text(dir, binary);
  EXPECT_EQ(outcome.status, 0);
  std::string many;
  for (int i = 0; i < 100000; ++i) many += (i % 7 == 0 ? "@GOTO@ @#L" + std::to_string(i % 50) : "text") + "\r\n";
  outcome = check_text(dir, many + "@#L1\r\n" + std::string(10000, 'x') + "\r\n");
  EXPECT_FALSE(outcome.diagnostics.empty());
  // A chain to a directory and a script that is a directory.
  outcome = check_text(dir, "@RUNZYN@ .\r\n");
  EXPECT_EQ(lines_of(outcome, "missing-script"), std::vector<std::uint32_t>{1});
  const check_outcome folder = check_scripts({{dir}, colour_when::never, false});
  EXPECT_EQ(folder.status, 2);
}

TEST(check_command, warnings_as_errors_turns_warnings_into_errors) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/T.ZYN", "@NOPE@\r\n@#UNUSED\r\n");
  const check_outcome outcome = check_scripts({{dir + "/T.ZYN"}, colour_when::never, true});
  ASSERT_EQ(outcome.diagnostics.size(), 2u) << describe(outcome);
  EXPECT_EQ(outcome.diagnostics[0].level, severity::error);
  EXPECT_EQ(outcome.diagnostics[1].level, severity::note);
}

}  // namespace
