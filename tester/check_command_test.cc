// Tests of zyntest --check: for each check, scripts where it must fire and
// scripts where it must stay silent, read through the whole checker.
#include "tester/check_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <sys/stat.h>

#include "interpreter/script_graph.h"
#include "tester/check_registry.h"
#include "test_support.h"

namespace {

// One row of the table below. The name doubles as the test's name in GoogleTest, so it must be
// unique and hold nothing but letters, digits and underscores.
struct check_case {
  const char* name;
  std::vector<std::string> lines;
  const char* check;
  std::vector<std::uint32_t> fires_at;  // the lines it reports, in order; empty: silent
};

// The head, `count` copies of the line, then the tail.
std::vector<std::string> with_copies(std::vector<std::string> head, int count, const std::string& line,
                                     const std::vector<std::string>& tail) {
  for (int i = 0; i < count; ++i) head.push_back(line);
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Ends each line with CR LF, the last one too, so element i of the list is line i + 1 of the
// script. The bytes go in unchanged, which the encoding rows need for their tabs and high bytes.
std::string script_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Writes the text as T.ZYN and checks that file. A second call with the same directory replaces
// the script but leaves other files there, so a test can write B.ZYN once and run many scripts
// against it. Rows that chain to T.ZYN chain to the very script under test.
check_outcome check_text(const std::string& dir, const std::string& text, bool first = true) {
  write_file(dir + "/T.ZYN", text);
  (void)first;
  // Warnings are not raised to errors here. The tests that compare levels depend on that, and so
  // does the comparison with the registry's severities near the end.
  return check_scripts({{dir + "/T.ZYN"}, colour_when::never, false});
}

// Keeps the report's order and any repeats. Findings in chained scripts are dropped, because file
// 0 is the script given and a line number means nothing without its file.
std::vector<std::uint32_t> lines_of(const check_outcome& outcome, const std::string& check) {
  std::vector<std::uint32_t> lines;
  for (const diagnostic& item : outcome.diagnostics) {
    if (item.check == check && item.file == 0) lines.push_back(item.line);
  }
  return lines;
}

// Renders the outcome as report lines for failure messages. The encoding test also searches this
// text, so it is more than a debugging aid.
std::string describe(const check_outcome& outcome) {
  std::string text;
  for (const diagnostic& item : outcome.diagnostics) {
    // The file number of a diagnostic is an index into the outcome's names, so the two must come
    // from the same outcome.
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
    // The search of "@YESNO@" keeps the restarts of the searches before it: its third wrap ends the run.
    {"never_ends_silent_on_a_question_whose_search_must_wrap", {"@##Y", "@##N", "text", "@YESNO@"}, "never-ends", {}},
    {"never_ends_silent_on_a_jump_to_the_first_line_that_leaves", {"@#TOP", "@IF@ MALE @GOTO@ @#TOP", "@END@"},
     "never-ends", {}},
    {"ignore_comment_silences_the_next_line",
     {"@;@ zyntest: ignore unknown-command operand", "@NOPE@", "@NOPE@"}, "unknown-command", {3}},
    {"unknown_check_fires_on_a_name_that_is_no_check",
     {"@;@ zyntest: ignore unknwn-command operand", "@NOPE@", "@;@ zyntest: ignore encoding never_ends", "a"},
     "unknown-check", {1, 3}},
    {"unknown_check_leaves_what_it_meant_to_silence", {"@;@ zyntest: ignore unknwn-command", "@NOPE@"},
     "unknown-command", {2}},
    {"unknown_check_silent_on_the_names_of_checks",
     {"@;@ zyntest: ignore unknown-command blink  line-width", "@;@ zyntest: ignore", "@;@ zyntest ignore nothing"},
     "unknown-check", {}},
    {"colour_code_fires",
     {"It`s late.", "I don`t know.", "Press `Enter.", "two``1 backticks", "a lone one at the end`",
      "`l in the middle", "they`re here"},
     "colour-code", {1, 2, 3, 4, 5, 6, 7}},
    {"colour_code_silent_on_codes_and_macros",
     {"`0green `2and `%white", "Hello, `n! `s smiles.", "You wait`l", "`rRed `2green", "`[ hand, `] hand, `< `> `m `u",
      "@IF@ MALE `0The rest is shown", "@;@ It`s a comment", "`!`@`#`$`%`1`9`)`y"},
     "colour-code", {}},
    {"colour_code_fires_in_the_rest_of_a_condition", {"@IF@ MALE It`s yours.", "@END@"}, "colour-code", {1}},
    {"blink_fires_when_no_later_code_switches_it_off", {"`rDanger!", "`2calm `yand then blinking", "`r`)x"}, "blink",
     {1, 2, 3}},
    {"blink_silent_when_a_basic_code_follows",
     {"`rDanger `2over", "`y`$yellow", "`rHello, `n", "`r @*@CLASS@*@", "`2plain"}, "blink", {}},
    {"line_width_fires_past_79_columns",
     {std::string(80, 'x'), "`2" + std::string(78, 'y') + "`%zz", "`n" + std::string(70, 'n'),
      "@*@GOLD@*@" + std::string(74, 'g')},
     "line-width", {1, 2, 3, 4}},
    {"line_width_silent_up_to_79_columns",
     {std::string(79, 'x'), "`2" + std::string(77, 'y') + "`%z", std::string(79, 'b') + "      ",
      "@GOLD@ +" + std::string(100, '1'), "@;@ " + std::string(100, 'c')},
     "line-width", {}},
    {"screen_length_fires_past_23_lines", with_copies({"@MORE@"}, 24, "text", {"@END@"}), "screen-length", {25}},
    {"screen_length_fires_before_a_prompt_with_its_blank_lines",
     with_copies({}, 22, "text", {"@PROMPT@ AB", "@##A", "@##B"}), "screen-length", {23}},
    {"screen_length_silent_up_to_23_lines_between_waits",
     with_copies(with_copies({}, 23, "text", {"@MORE@"}), 23, "more", {"@YESNO@", "@##Y", "@##N"}), "screen-length",
     {}},
    {"screen_length_silent_on_text_that_may_not_show", with_copies({}, 30, "@IF@ MALE text", {"@END@"}),
     "screen-length", {}},
    {"screen_length_silent_on_a_cleared_screen", with_copies(with_copies({}, 20, "text", {"@CLEAR@"}), 20, "b", {}),
     "screen-length", {}},
    {"screen_length_fires_on_the_path_that_skips_the_wait",
     with_copies(with_copies({}, 12, "text", {"@IF@ MALE @MORE@"}), 12, "more", {}), "screen-length", {25}},
    {"cleared_unread_fires_on_text_wiped_before_a_wait",
     {"`2Welcome!", "@GOLD@ +1", "@CLEAR@", "`2Next screen", "@MORE@", "@YESNO@", "@##Y", "text", "@STATS@", "@##N"},
     "cleared-unread", {3, 9}},
    {"cleared_unread_silent_when_some_path_waits",
     {"`2Welcome!", "@IF@ MALE @MORE@", "@CLEAR@", "`2Read.", "@MORE@", "@CLEAR@", "`2Shown a moment", "@DELAY@",
      "@CLEAR@", "@MAIL@", "mail text", "@CLEAR@", "@MAILEND@", "@CLEAR@"},
     "cleared-unread", {}},
    {"chain_never_runs_fires_when_the_next_line_ends", {"a", "@RUNZYN@ T.ZYN", "@EXIT@", "b"}, "chain-never-runs", {2}},
    {"chain_never_runs_silent_when_the_next_line_may_go_on", {"@RUNZYN@ T.ZYN", "@IF@ MALE @END@", "b"},
     "chain-never-runs", {}},
};

// Adds nothing to the base class; the parameterized test macros need a named fixture to tie the
// test body to the table.
class check_cases : public testing::TestWithParam<check_case> {};

// Every row gets a directory of its own, so no file of another row can be found by a chain. The
// lists are compared whole: a missing, extra, repeated or reordered line fails the row, and the
// full report is printed with it.
TEST_P(check_cases, fires_where_it_must) {
  const check_case& c = GetParam();
  const std::string dir = make_temp_dir();
  const check_outcome outcome = check_text(dir, script_of(c.lines));
  EXPECT_EQ(lines_of(outcome, c.check), c.fires_at) << describe(outcome);
}

// The function given last turns the row's name into the test's name, so a failing row can be read
// from the test output and run alone by a filter.
INSTANTIATE_TEST_SUITE_P(checks, check_cases, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<check_case>& info) { return std::string(info.param.name); });

// The texts of the messages that carry numbers or lists.
TEST(check_command, messages_name_what_is_missing_compactly) {
  // One directory serves all the rows, since each check_text call overwrites T.ZYN.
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
    // All rows share one test, so the expected message is printed to tell which row failed. This
    // also stops early when the checker found nothing at all.
    ASSERT_FALSE(outcome.diagnostics.empty()) << c.message;
    bool found = false;
    // Looks through every diagnostic instead of the first, since a row's script may set off other
    // checks before the one whose message is wanted.
    for (const diagnostic& item : outcome.diagnostics) found = found || item.message == c.message;
    EXPECT_TRUE(found) << c.message << "\n" << describe(outcome);
  }
}

// Covers the two outcomes of a chain: a name with no file is reported at the chaining line, and a
// found script is read and checked in turn, with the state the chaining script leaves it.
TEST(check_command, missing_script_and_chains) {
  const std::string dir = make_temp_dir();
  // The file is written in small letters and chained to as SUB.ZYN. The name expected below is the
  // one on disk, so the lookup ignores case and reports the file it really opened.
  write_file(dir + "/sub.zyn", "@MAILEND@\r\n@GOTO@ @#GONE\r\n");
  const check_outcome outcome = check_text(dir, "@RUNZYN@ NONE.ZYN\r\n@MAIL@\r\n@RUNZYN@ SUB.ZYN\r\n@;@ x\r\n");
  EXPECT_EQ(lines_of(outcome, "missing-script"), std::vector<std::uint32_t>{1}) << describe(outcome);
  // A script that was not found gets no entry, so there are two names and not three. The size is
  // asserted because the next line indexes the second name.
  ASSERT_EQ(outcome.shown.size(), 2u) << describe(outcome);
  EXPECT_EQ(outcome.shown[1], dir + "/sub.zyn");
  // The chained script is entered with the mail open: its "@MAILEND@" closes it.
  std::vector<std::string> chained;
  for (const diagnostic& item : outcome.diagnostics) {
    if (item.file == 1) chained.push_back(item.check);
  }
  // An exact list of one: a capture finding for the "@MAILEND@" would show up here as an extra
  // entry and fail the test.
  EXPECT_EQ(chained, std::vector<std::string>{"missing-label"}) << describe(outcome);
}

// A chain takes effect after the line that follows it, so it is lost when that line ends the run
// or when there is no such line.
TEST(check_command, a_chain_the_run_never_carries_out) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/B.ZYN", "b\r\n");
  EXPECT_EQ(lines_of(check_text(dir, "@RUNZYN@ B.ZYN\r\n@END@\r\n"), "chain-never-runs"), std::vector<std::uint32_t>{1});
  EXPECT_EQ(lines_of(check_text(dir, "x\r\n@RUNZYN@ B.ZYN\r\n"), "chain-never-runs"), std::vector<std::uint32_t>{2});
  EXPECT_EQ(lines_of(check_text(dir, "@RUNZYN@ B.ZYN\r\n@;@ then B\r\n"), "chain-never-runs"), std::vector<std::uint32_t>{});
}

TEST(check_command, the_line_after_a_found_chain_runs_and_the_rest_does_not) {
  const std::string dir = make_temp_dir();
  // The file has to exist: after a chain to a missing script the run stays in the same script, and
  // the lines below would be reachable.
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
  // T.ZYN holds the last row's script by now, so the first row is checked again to look at its
  // message.
  const check_outcome outcome = check_text(dir, cases[0].script);
  ASSERT_FALSE(outcome.diagnostics.empty());
  EXPECT_EQ(outcome.diagnostics[0].message, "lines 3 to 4 are never reached") << describe(outcome);
}

// T.ZYN chains to B.ZYN, which chains back. Two names, not three, show that the way back leads to
// the entry T.ZYN already has, which is also what lets the reading come to an end.
TEST(check_command, chains_that_loop_back_are_checked_once) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/B.ZYN", "@RUNZYN@ T.ZYN\r\nb\r\n");
  const check_outcome outcome = check_text(dir, "@RUNZYN@ B.ZYN\r\nt\r\n");
  EXPECT_EQ(outcome.shown.size(), 2u) << describe(outcome);
  EXPECT_EQ(outcome.status, 0);
}

// The checker must come through any bytes and any size, and keep content apart from access:
// strange content leaves the status at 0, while a script that cannot be read gives 2.
TEST(check_command, bad_input_gives_diagnostics_not_a_crash) {
  const std::string dir = make_temp_dir();
  std::string binary;
  // 37 is odd and so shares no factor with 256: every 256 steps pass through all byte values once,
  // including NUL, CR, LF and "@". The 5000 bytes hold 19 full rounds of that.
  for (int i = 0; i < 5000; ++i) binary += static_cast<char>((i * 37) % 256);
  check_outcome outcome = check_text(dir, binary);
  EXPECT_EQ(outcome.status, 0);
  std::string many;
  // Every seventh line is a jump, 14286 in all, and their targets run through L0 to L49. Only
  // "@#L1" is added afterwards, so the jumps to the 49 others have no label to find.
  for (int i = 0; i < 100000; ++i) many += (i % 7 == 0 ? "@GOTO@ @#L" + std::to_string(i % 50) : "text") + "\r\n";
  outcome = check_text(dir, many + "@#L1\r\n" + std::string(10000, 'x') + "\r\n");
  EXPECT_FALSE(outcome.diagnostics.empty());
  // A chain to a directory and a script that is a directory.
  outcome = check_text(dir, "@RUNZYN@ .\r\n");
  // A directory counts as no script when it is chained to, though the name exists on disk. Given
  // as the script itself it is a read failure instead, hence status 2 below.
  EXPECT_EQ(lines_of(outcome, "missing-script"), std::vector<std::uint32_t>{1});
  const check_outcome folder = check_scripts({{dir}, colour_when::never, false});
  EXPECT_EQ(folder.status, 2);
}

TEST(check_command, warnings_as_errors_turns_warnings_into_errors) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/T.ZYN", "@NOPE@\r\n@#UNUSED\r\n");
  const check_outcome outcome = check_scripts({{dir + "/T.ZYN"}, colour_when::never, true});
  // Asserted and not merely expected, since the lines below index both elements.
  ASSERT_EQ(outcome.diagnostics.size(), 2u) << describe(outcome);
  EXPECT_EQ(outcome.diagnostics[0].level, severity::error);
  EXPECT_EQ(outcome.diagnostics[1].level, severity::note);
}

}  // namespace

namespace {

// The diagnostics of a check, with their notes' lines.
struct finding {
  std::uint32_t line;
  severity level;
  // The source lines of the notes in the order the diagnostic holds them; their texts are left
  // out, so tests that care about wording look at the diagnostic itself.
  std::vector<std::uint32_t> notes;
  // Compares member by member, which lets a test match a whole list of findings in one
  // expectation, levels and notes included.
  bool operator==(const finding&) const = default;
};

// Like lines_of but with the level and the notes, and for any script of the outcome by its index.
// The default of 0 is the script given.
std::vector<finding> findings_of(const check_outcome& outcome, const std::string& check, std::uint32_t file = 0) {
  std::vector<finding> found;
  for (const diagnostic& item : outcome.diagnostics) {
    if (item.check != check || item.file != file) continue;
    finding f{item.line, item.level, {}};
    for (const diagnostic_note& note : item.notes) f.notes.push_back(note.line);
    found.push_back(f);
  }
  return found;
}

// The pointer leads into the outcome's own list, so the outcome must be a named object that
// outlives it; with a temporary it would dangle. It is null when the check found nothing, so
// callers assert on it before use.
const diagnostic* first_of(const check_outcome& outcome, const std::string& check) {
  for (const diagnostic& item : outcome.diagnostics) {
    if (item.check == check) return &item;
  }
  return nullptr;
}

TEST(check_command, a_capture_left_open_is_one_finding_and_hides_no_other_mistake) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/B.ZYN", "b\r\n");
  const check_outcome outcome = check_text(dir, script_of({"`2Hello", "@MAIL@", "`0A letter never closed.", "@MORE@",
                                                           "@DELAY@", "@RUNZYN@ B.ZYN", "@END@", "after"}));
  // Reported once where it opens, with a note at each command it silences.
  EXPECT_EQ(findings_of(outcome, "capture"), (std::vector<finding>{{2, severity::warning, {4, 5, 7}}}))
      << describe(outcome);
  // Behind it, as if it were closed: the "@END@" after the chain ends the run before the switch.
  const std::vector<finding> chain = findings_of(outcome, "chain-never-runs");
  ASSERT_EQ(chain.size(), 1u) << describe(outcome);
  EXPECT_EQ(chain[0].line, 6u);
  EXPECT_EQ(chain[0].notes, std::vector<std::uint32_t>{2});
  // Closed where it should be, the capture is silent and the chain still never runs.
  const check_outcome mended =
      check_text(dir, script_of({"`2Hello", "@MAIL@", "`0A letter.", "@MAILEND@", "@RUNZYN@ B.ZYN", "@END@"}));
  EXPECT_TRUE(findings_of(mended, "capture").empty()) << describe(mended);
  EXPECT_EQ(findings_of(mended, "chain-never-runs"), (std::vector<finding>{{5, severity::error, {}}}));
}

TEST(check_command, a_command_silenced_by_a_closed_capture_still_warns) {
  const std::string dir = make_temp_dir();
  const check_outcome outcome =
      check_text(dir, script_of({"@MAIL@", "@MORE@", "@MAILEND@", "@NEWS@", "text", "@END@", "news"}));
  const std::vector<finding> found = findings_of(outcome, "capture");
  ASSERT_EQ(found.size(), 2u) << describe(outcome);
  EXPECT_EQ(found[0], (finding{2, severity::warning, {}}));  // the "@MORE@" inside a mail that is closed
  EXPECT_EQ(found[1], (finding{4, severity::warning, {6}}));  // the news left open, which silences "@END@"
}

TEST(check_command, never_ends_points_at_the_jump_that_closes_the_loop) {
  const std::string dir = make_temp_dir();
  const check_outcome outcome =
      check_text(dir, script_of({"start", "@#TOP", "text", "@IF@ MALE @GOTO@ @#MID", "@#MID", "more", "@GOTO@ @#TOP"}));
  EXPECT_EQ(findings_of(outcome, "never-ends"), (std::vector<finding>{{7, severity::error, {2}}})) << describe(outcome);
  const diagnostic* item = first_of(outcome, "never-ends");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->message, "this jump closes a loop the run can never leave: it goes round lines 2 to 7 for ever");
  EXPECT_EQ(item->notes[0].message, "the loop starts here");
}

// A loop that is endless only while a capture is open: a warning naming the
// capture, unless no capture state that reaches the loop can leave it.
TEST(check_command, never_ends_of_a_loop_left_only_without_a_capture_is_a_warning) {
  const std::string dir = make_temp_dir();
  const check_outcome some = check_text(dir, script_of({"@IF@ GOLD>1000 @NEWS@", "@#LOOP", "@EXIT@", "@GOTO@ @#LOOP"}));
  EXPECT_EQ(findings_of(some, "never-ends"), (std::vector<finding>{{4, severity::warning, {2, 3}}})) << describe(some);
  const diagnostic* item = first_of(some, "never-ends");
  ASSERT_NE(item, nullptr);
  EXPECT_NE(item->message.find("while the news capture (opened at line 1) is open"), std::string::npos) << item->message;
  // Without the condition the capture is open on every way into the loop, so "@EXIT@" can never
  // end the run. The lines and notes stay the same and the level rises to error.
  const check_outcome every = check_text(dir, script_of({"@NEWS@", "@#LOOP", "@EXIT@", "@GOTO@ @#LOOP"}));
  EXPECT_EQ(findings_of(every, "never-ends"), (std::vector<finding>{{4, severity::error, {2, 3}}})) << describe(every);
}

struct chained_case {
  // Free text, blanks included: it is only printed on failure and never becomes a test name,
  // unlike the name in check_case.
  const char* name;
  std::string main;
  std::string other;  // OTHER.ZYN; empty for none
  std::vector<std::pair<std::string, std::uint32_t>> in_main;   // (check, line) of MAIN, in order
  std::vector<std::pair<std::string, std::uint32_t>> in_other;  // of OTHER
};

// Keeps the findings of every check in one script, where lines_of looks at a single check. An
// unexpected finding of another kind therefore fails the comparison too.
std::vector<std::pair<std::string, std::uint32_t>> checks_of(const check_outcome& outcome, std::uint32_t file) {
  std::vector<std::pair<std::string, std::uint32_t>> found;
  for (const diagnostic& item : outcome.diagnostics) {
    if (item.file == file) found.emplace_back(item.check, item.line);
  }
  return found;
}

// The jump right after a chain runs while the run switches and searches the
// chained script, as the run does.
TEST(check_command, a_jump_right_after_a_chain_searches_the_chained_script) {
  const chained_case cases[] = {
      {"label in the chained script", "`2main\r\n@RUNZYN@ OTHER.ZYN\r\n@GOTO@ @#X\r\n",
       "`2o\r\n@END@\r\n@#X\r\n`2reached\r\n", {}, {{"unreachable", 1}}},
      {"label only in the first script", "`2main\r\n@RUNZYN@ OTHER.ZYN\r\n@GOTO@ @#X\r\n@#X\r\n`2here\r\n",
       "`2o\r\n", {{"missing-label", 3}, {"unreachable", 4}}, {{"unreachable", 1}}},
      {"a draw searches the chained script", "@RUNZYN@ OTHER.ZYN\r\n@RANDOM@ 2\r\n",
       "`2o\r\n@END@\r\n@##1\r\n`2one\r\n@##2\r\n`2two\r\n", {}, {{"unreachable", 1}}},
      {"a question's answers", "@RUNZYN@ OTHER.ZYN\r\n@YESNO@\r\n", "@END@\r\n@##Y\r\n`2yes\r\n",
       {{"missing-label", 2}}, {{"unreachable", 1}}},
      {"a condition's jump", "@RUNZYN@ OTHER.ZYN\r\n@IF@ MALE @GOTO@ @#X\r\n", "`2o\r\n@END@\r\n@#X\r\n`2x\r\n", {}, {}},
      // The chain on the line after a chain: the chained script's first line
      // runs as the run switches on to OTHER.ZYN.
      {"a chain right after a chain", "@IF@ MALE @RUNZYN@ T.ZYN\r\n@RUNZYN@ OTHER.ZYN\r\n@END@\r\n", "`2o\r\n", {},
       {}},
      // Line 3 runs only as the script switches to itself and lands after
      // line 5 of the new copy; line 4 never runs.
      {"a script that chains to itself", "`2start\r\n@RUNZYN@ T.ZYN\r\n@GOTO@ @#AGAIN\r\n@END@\r\n"
       "@#AGAIN\r\n`2again\r\n", "", {{"unreachable", 4}}, {}},
  };
  for (const chained_case& c : cases) {
    const std::string dir = make_temp_dir();
    // The row that chains to itself needs no second file, so the checks on a second script are
    // left out for it below.
    if (!c.other.empty()) write_file(dir + "/OTHER.ZYN", c.other);
    const check_outcome outcome = check_text(dir, c.main);
    EXPECT_EQ(checks_of(outcome, 0), c.in_main) << c.name << "\n" << describe(outcome);
    if (!c.other.empty()) {
      // A second name must exist before findings are looked up under index 1; otherwise an empty
      // list could pass for a script that was never read.
      ASSERT_EQ(outcome.shown.size(), 2u) << c.name;
      EXPECT_EQ(checks_of(outcome, 1), c.in_other) << c.name << "\n" << describe(outcome);
    }
  }
}

TEST(check_command, the_missing_label_of_a_chained_jump_names_the_chained_script) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/OTHER.ZYN", "`2o\r\n");
  const check_outcome outcome = check_text(dir, "`2main\r\n@RUNZYN@ OTHER.ZYN\r\n@GOTO@ @#X\r\n@#X\r\n");
  const diagnostic* item = first_of(outcome, "missing-label");
  ASSERT_NE(item, nullptr) << describe(outcome);
  EXPECT_NE(item->message.find("no line of \"" + dir + "/OTHER.ZYN\" is \"@#X\""), std::string::npos) << item->message;
  ASSERT_EQ(item->notes.size(), 1u);
  EXPECT_EQ(item->notes[0].line, 2u);
}

TEST(check_command, suggestions_come_from_the_tables_and_only_when_near) {
  const std::string dir = make_temp_dir();
  struct suggestion_case {
    std::vector<std::string> lines;
    const char* check;
    std::string message;
  };
  // Near means a slip of the hand: GLOD finds GOLD and GOLDD finds GOLD, while NOPE finds nothing.
  // CLAS gets no suggestion although CLASS is close, because conditions do not know CLASS either.
  // "@#A" is not offered "@#B", though one letter apart. For "@#SHOP " the message points out the
  // blank at the end instead of proposing the same name again.
  const suggestion_case cases[] = {
      {{"@IF@ CLASS=2 x"}, "condition",
       "\"CLASS\" counts as 0 here: it is a name of \"@*@\" tokens, which conditions do not know; conditions use "
       "FIGHTER, MAGIC or THIEF instead"},
      {{"@IF@ DRUNKLEVEL>2 x"}, "condition",
       "\"DRUNKLEVEL\" counts as 0 here: it is a name of \"@*@\" tokens and the \"@DRUNKLEVEL@\" command, which "
       "conditions do not know; conditions call it DRUNKMETER"},
      {{"@IF@ CLAS>1 x"}, "condition", "conditions know no name \"CLAS\", so it counts as 0"},
      {{"@IF@ GOLDD>1 x"}, "condition", "conditions know no name \"GOLDD\", so it counts as 0 (did you mean \"GOLD\"?)"},
      {{"@IF@ HORSY x"}, "condition", "unknown flag word \"HORSY\": the condition never holds (did you mean \"HORSE\"?)"},
      {{"@GLOD@ +5"}, "unknown-command",
       "unknown command \"@GLOD@\": the line is shown as text (did you mean \"@GOLD@\"?)"},
      {{"@NOPE@"}, "unknown-command", "unknown command \"@NOPE@\": the line is shown as text"},
      {{"@GOTO@ @#RETRUN", "@#RETURN", "@#REST"}, "missing-label",
       "no line is \"@#RETRUN\": the jump searches the script four times over and the run ends there (did you mean "
       "\"@#RETURN\"?)"},
      {{"@GOTO@ @#SHOPE", "@#SHOP", "@#SHOPS", "@#HOPE"}, "missing-label",
       "no line is \"@#SHOPE\": the jump searches the script four times over and the run ends there (did you mean "
       "\"@#SHOP\", \"@#SHOPS\" or \"@#HOPE\"?)"},
      {{"@GOTO@ @#A", "@#B"}, "missing-label",
       "no line is \"@#A\": the jump searches the script four times over and the run ends there"},
      {{"@GOTO@ @#SHOP ", "@#SHOP"}, "missing-label",
       "no line is \"@#SHOP \" (it ends in a blank): the jump searches the script four times over and the run ends "
       "there"},
  };
  for (const suggestion_case& c : cases) {
    const check_outcome outcome = check_text(dir, script_of(c.lines));
    // Takes the first finding of the named check and compares its whole message, so a row should
    // set off that check with the wanted finding first.
    const diagnostic* item = first_of(outcome, c.check);
    ASSERT_NE(item, nullptr) << c.message << "\n" << describe(outcome);
    EXPECT_EQ(item->message, c.message);
  }
}

TEST(check_command, the_caret_of_a_blank_in_a_label_points_at_the_blank) {
  const std::string dir = make_temp_dir();
  const check_outcome outcome = check_text(dir, script_of({"@GOTO@ @#SHOP ", "@#SHOP"}));
  const diagnostic* item = first_of(outcome, "missing-label");
  ASSERT_NE(item, nullptr);
  // Columns count from 1: "@GOTO@" takes 1 to 6, the blank 7, "@#SHOP" 8 to 13, and the blank at
  // its end 14. The range covers the whole operand, and the caret sits on the one character that
  // is wrong.
  EXPECT_EQ(item->column, 14u);
  EXPECT_EQ(item->range_first, 8u);
  EXPECT_EQ(item->range_last, 14u);
  // Seven blanks bring the marks under column 8, six tildes run over "@#SHOP", and the caret takes
  // the place of the last mark.
  EXPECT_EQ(caret_lines("@GOTO@ @#SHOP ", item->column, false, item->range_first, item->range_last),
            "@GOTO@ @#SHOP \n       ~~~~~~^\n");
}

TEST(check_command, every_tab_and_utf8_sequence_of_a_line_is_counted) {
  const std::string dir = make_temp_dir();
  const check_outcome outcome = check_text(dir, script_of({"a\tb\tc\td", "Caf\xc3\xa9 cr\xc3\xa8me", "one\ttab"}));
  std::vector<std::string> messages;
  for (const diagnostic& item : outcome.diagnostics) {
    // Line and column are joined into one string, so a single comparison covers how many findings
    // there are, their order and their places.
    if (item.check == "encoding") messages.push_back(std::to_string(item.line) + ":" + std::to_string(item.column));
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"1:2", "2:4", "3:4"})) << describe(outcome);
  EXPECT_NE(outcome.diagnostics[0].message.find("(and 2 more on this line)"), std::string::npos) << describe(outcome);
  EXPECT_NE(describe(outcome).find("UTF-8 \"\xc3\xa9\": the game shows code page 437, so it appears as "), std::string::npos);
  EXPECT_NE(describe(outcome).find("(and 1 more on this line) [encoding]"), std::string::npos) << describe(outcome);
  EXPECT_EQ(describe(outcome).find("one\ttab (and"), std::string::npos);
}

// The draws of "@RANDOM@" go through one fan of the "@##N" lines: a wide
// range costs no label and no edge of its own.
TEST(check_command, draws_cost_what_the_labels_cost_not_what_the_range_does) {
  script_graph graph;
  std::vector<std::string> lines;
  // Makes 2000 draws, half of them with the widest range, above the 1000 labels. If each draw had
  // an edge to each label it can hit, the 1000 wide ones alone would need a million.
  for (int i = 0; i < 2000; ++i) lines.push_back(i % 2 == 0 ? "@RANDOM@ 65535" : "@RANDOM@ -1");
  for (int k = 1; k <= 1000; ++k) lines.push_back("@##" + std::to_string(k));
  for (const std::string& line : lines) add_graph_line(graph, line);
  // All lines are added before the first is matched, since the draws stand above the labels they
  // go to. Line numbers start at 1 and the list at 0, hence the i + 1.
  for (std::uint32_t i = 0; i < lines.size(); ++i) match_graph_line(graph, i + 1, lines[i]);
  finish_graph(graph);
  // Only the labels that exist are counted, although the draws name up to 65535 numbers.
  EXPECT_EQ(label_count(graph.labels), 1000u);
  const graph_walk walk = walk_graph(graph, 1);
  // With 3000 lines the limit is 30000 edges. It grows with the length of the script and not with
  // the range or with draws times labels.
  EXPECT_LT(walk.reverse_edges.size(), 10 * lines.size());
  // The same lines then go through the whole checker, to show that the shared fan still gives an
  // exact message. The function is called on the spot so that the outcome can be const.
  const check_outcome outcome = [&] {
    const std::string dir = make_temp_dir();
    return check_text(dir, script_of(lines));
  }();
  const diagnostic* item = first_of(outcome, "missing-label");
  ASSERT_NE(item, nullptr);
  // Labels 1 to 1000 exist, so the gap starts at 1001. Draws from 32768 on are named by their
  // signed 16-bit value, and the last, 65535, is -1.
  EXPECT_EQ(item->message,
            "\"@RANDOM@\" draws 1 to 65535, but no line is @##1001 to @##32767 or @##-32768 to @##-1: such a draw ends "
            "the run");
}

// A script that is no regular file is refused as the run refuses it, without
// waiting for a writer or reading for ever.
TEST(check_command, what_is_no_regular_file_is_refused) {
  const std::string dir = make_temp_dir();
  // Opening a pipe for reading normally blocks until something opens it for writing, so a checker
  // that did so would hang here. The creation is asserted because a path that does not exist could
  // be refused too, and the test would then show nothing.
  ASSERT_EQ(::mkfifo((dir + "/PIPE.ZYN").c_str(), 0644), 0);
  // Three ways not to be a regular file: a pipe that nobody writes to, a device whose data never
  // ends, and a directory.
  for (const std::string& path : {dir + "/PIPE.ZYN", std::string("/dev/zero"), dir}) {
    const check_outcome outcome = check_scripts({{path}, colour_when::never, false});
    EXPECT_EQ(outcome.status, 2) << path;
    // A script that cannot be read shows in the status alone; there is no text a diagnostic could
    // point into.
    EXPECT_TRUE(outcome.diagnostics.empty()) << path;
  }
  // A chain to them is a missing script.
  const check_outcome chained = check_text(dir, "@RUNZYN@ PIPE.ZYN\r\n@RUNZYN@ ../../dev/zero\r\n");
  // Both lines are reported, since a chain that finds no script leaves the run where it is and the
  // next line is still checked.
  EXPECT_EQ(lines_of(chained, "missing-script"), (std::vector<std::uint32_t>{1, 2})) << describe(chained);
}

// Every diagnostic names a check of the registry, with its severity or a
// milder one (a loop that only a capture keeps going is a warning).
TEST(check_command, every_diagnostic_names_a_check_of_the_registry) {
  const std::string dir = make_temp_dir();
  // Goes over the rows' scripts for all their findings, not just those of the check a row is
  // about, so side findings are held to the registry as well.
  for (const check_case& c : cases) {
    const check_outcome outcome = check_text(dir, script_of(c.lines));
    for (const diagnostic& item : outcome.diagnostics) {
      const check_entry* entry = find_check(item.check);
      // A null entry would be read on the next line, so the test stops here and prints the unknown
      // name.
      ASSERT_NE(entry, nullptr) << item.check;
      // The levels are numbered from the severest down, so a greater number is a milder one. This
      // holds because check_text leaves warnings as they are; raising them to errors would put
      // findings above their entry's level.
      EXPECT_GE(static_cast<int>(item.level), static_cast<int>(entry->level)) << item.check << ": " << item.message;
    }
  }
}

}  // namespace

namespace {

// --help lists every check with its severity, in lines of at most 79 columns.
TEST(check_command, the_help_list_holds_every_check) {
  const std::string list = check_list_text();
  std::istringstream lines(list);
  std::vector<std::string> named;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 79u) << line;
    // A line with exactly two leading blanks starts an entry, and deeper ones continue the one
    // before. The name ends at the next blank: in "  operand (" that blank is at index 9, so the 9
    // - 2 = 7 characters from index 2 on are taken.
    if (line.rfind("  ", 0) == 0 && line[2] != ' ') named.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  std::vector<std::string> registry;
  for (const check_entry& entry : check_registry()) registry.emplace_back(entry.name);
  // Compares the lists whole, so the help must keep the registry's order, with no check left out,
  // repeated or invented.
  EXPECT_EQ(named, registry);
  for (const check_entry& entry : check_registry()) {
    // The severity has to follow the name on the same line, in brackets, which ties the printed
    // word to the entry's own level.
    EXPECT_NE(list.find("  " + std::string(entry.name) + " (" + std::string(severity_name(entry.level)) + ")"),
              std::string::npos)
        << entry.name;
  }
}

}  // namespace
