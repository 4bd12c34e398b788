// The examples of the language's manual page, zyn(5), run as they stand:
// each case is a short script made of the example, the lines the page says
// it shows, and the values it says it leaves (shown by tokens), so that the
// page and the program cannot part.
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Runs short scripts through the zyntest program in a scratch folder and compares the exit status
// and the visible lines with written expectations. The rows of one table reach a single test body
// as parameters; it builds the command line, feeds the keys through a pipe and passes the raw
// output through a line filter before comparing. Three separate tests cover what a row cannot
// state: the bytes of a capture file, a chain to a second script, and one script run twice with
// different answers. Every run passes a fixed seed and turns delays and colours off, so that the
// text can be compared exactly.
struct manual_case {
  // Also becomes the last part of the test's name, so it must be unique in the table and hold
  // nothing but letters, digits and underscores, as GoogleTest demands of parameter names.
  const char* name;                  // where the page gives the example
  std::vector<std::string> script;   // lines of t.zyn
  // Leading blanks count, since the filter strips trailing ones alone: a question is expected as "
  // [Y/n] Y" with its two blanks.
  std::vector<std::string> shown;    // the run's lines, blank ones left out
  // One entry is one argument, so an option with a separate value takes two entries, as in
  // "--set", "GOLD=150". The fields are filled by position: a row that sets keys but needs no
  // options still writes {} here.
  std::vector<std::string> options = {};  // more options (--set, --replay)
  // The first character is spent on the pause, so " \r" means a blank for the pause and then Enter
  // for the question.
  std::string keys = " ";            // the pause before the run, then the answers
  // The exit status expected of the program. The two rows whose scripts are refused expect 1
  // together with an empty list of lines.
  int status = 0;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as manual_case.
void PrintTo(const manual_case& c, std::ostream* os) { *os << c.name; }  // the case name in failure messages

// The lines the run showed, between the pause before it and the summary,
// without their trailing blanks, blank lines and the prompts of its pauses.
std::vector<std::string> run_lines(const std::string& output) {
  std::vector<std::string> lines;
  // Nothing is collected until the pause line has been seen, so output that never reaches the
  // pause gives an empty list.
  bool inside = false;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    // A last line without a newline still counts: end becomes the size, start then passes it and
    // the loop stops.
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    start = end + 1;
    // For an empty or all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole line is erased. This must come before the comparisons below, which expect no trailing
    // blanks.
    line.erase(line.find_last_not_of(' ') + 1);
    // The marker is matched whole, with its two leading blanks, and is not collected itself. A
    // change to the program's wording here would leave every list empty.
    if (line == "  Press any key to run program!") {
      inside = true;
    } else if (line == "  ZYN Testing Done.") {
      // Closes the window, so the statistics that follow the summary's heading stay out of the
      // result.
      inside = false;
    } else if (inside && !line.empty() && line != "<MoRE>") {
      lines.push_back(line);
    }
  }
  return lines;
}

// Holds no state; it gives the test body GetParam(). The plain tests further down use the same
// word as their suite name without clashing, because the table's suite is registered with the
// prefix zyn5/.
class manual_example : public testing::TestWithParam<manual_case> {};

TEST_P(manual_example, runs_as_the_page_says) {
  const manual_case& c = GetParam();
  scratch_folder folder;
  folder.write_lines("t.zyn", c.script);
  std::vector<std::string> args = {"--seed=1", "--no-delay", "--color=never"};
  // The row's options go after the fixed ones and before the script name, which stays the last
  // argument.
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back("t.zyn");
  const piped_run r = run_with_keys(folder, ZYNTEST_BIN, args, c.keys);
  EXPECT_EQ(r.status, c.status) << r.errors;
  // Compares the whole list, so a missing line, an extra one or a changed order fails, and the raw
  // output is then printed.
  EXPECT_EQ(run_lines(r.output), c.shown) << r.output;
}

// The player of seed 1 made known where a case reads it.
const std::vector<std::string> gold_100 = {"--set", "GOLD=100,BANK=1000,LEVEL=5"};

// In the first row "\x1a" and "after" are separate literals because a hex escape would swallow the
// a and f as further digits. Some expected numbers follow from arithmetic: times 2 gives 100 +
// 100*2 = 300; a draw of 40000 jumps to 40000 - 65536 = -25536; and the shares of 60 fit
// whole-number division by 100/p, where 30 percent gives 100/30 = 3 and 60/3 = 20, while 60
// percent gives 100/60 = 1 and 60/1 = 60.
INSTANTIATE_TEST_SUITE_P(
    zyn5, manual_example,
    testing::Values(
        // Lines, letter case, numbers.
        manual_case{"ctrl_z_ends_the_file", {"before", "\x1a" "after"}, {"before"}},
        manual_case{"misspelt_keyword_is_shown", {"@GLOD@ +5"}, {"@GLOD@ +5"}},
        manual_case{"keywords_in_any_case", {"@gold@ +5", "=@*@GOLD@*@"}, {"=105"}, gold_100},
        manual_case{"macros_and_codes_are_case_sensitive", {"A`NB`Rc"}, {"ABc"}},
        manual_case{"hex_number_is_a_32_bit_pattern", {"@GOLD@ =$FFFFFFFF", "=@*@GOLD@*@"}, {"=-1"}},
        manual_case{"text_that_is_no_number_counts_as_0", {"@GOLD@ =12a", "=@*@GOLD@*@"}, {"=0"}, gold_100},
        // Operands: the separator and the blanks.
        manual_case{"operand_plus_5", {"@GOLD@ +5", "=@*@GOLD@*@"}, {"=105"}, gold_100},
        manual_case{"blanks_before_the_number_are_skipped", {"@GOLD@ + 5", "=@*@GOLD@*@"}, {"=105"}, gold_100},
        manual_case{"a_second_blank_spoils_the_operand", {"@GOLD@  +5", "=@*@GOLD@*@"}, {"=100"}, gold_100},
        manual_case{"no_blank_takes_the_sign_as_separator", {"@GOLD@+5", "=@*@GOLD@*@"}, {"=100"}, gold_100},
        manual_case{"a_trailing_blank_sets_0", {"@GOLD@ +5 ", "=@*@GOLD@*@"}, {"=0"}, gold_100},
        // The order of the tests.
        manual_case{"ifnot_end_ends_in_the_same_step", {"@IFNOT@ @END@ Bye", "after"}, {}},
        // Jumps and questions.
        manual_case{"random_counts_by_16_bits", {"@RANDOM@ 40000", "@##1", "one", "@##-25536", "last"}, {"last"},
                    {"--replay=40000"}},
        manual_case{"random_of_no_number_jumps_to_1", {"@RANDOM@ x", "@##2", "two", "@##1", "one"}, {"one"}},
        manual_case{"two_draws_in_a_row_repeat_under_a_seed",
                    {"@RANDOMU1@ 1000000", "@GOLD@ =U1", "@RANDOMU1@ 1000000", "@IF@ GOLD=U1 same", "@GOLD@ -U1",
                     "=@*@GOLD@*@"},
                    {"=0"}},
        manual_case{"yesno_enter_answers_yes", {"@YESNO@", "@##Y", "yes", "@END@", "@##N", "no"}, {"  [Y/n] Y", "yes"},
                    {}, " \r"},
        manual_case{"prompt_takes_its_letters_in_capitals",
                    {"@PROMPT@ ABC", "@##A", "a", "@END@", "@##C", "c"},
                    {"  [00:00:00] Your choice, Test player?  [A] C", "c"}, {}, " c"},
        manual_case{"prompt_without_letters_asks_nothing", {"@PROMPT@", "after"}, {"after"}},
        manual_case{"goto_finds_a_label_in_small_letters", {"@GOTO@ @#DONE", "skipped", "@#done", "found"}, {"found"}},
        manual_case{"label_with_a_trailing_blank_is_not_found",
                    {"@GOTO@ @#DONE", "skipped", "@#DONE ", "after"}, {}},
        manual_case{"goto_without_a_label_stops_at_an_empty_line", {"@GOTO@", "skipped", "", "after"}, {"after"}},
        manual_case{"a_missing_chained_script_is_passed_over", {"@RUNZYN@ NOWHERE.ZYN", "after"}, {"after"}},
        // Attribute commands, their messages and their widths.
        manual_case{"gain_and_loss_messages", {"@SHOW@", "@GOLD@ +500", "@GEMS@ -1", "@CHARM@ +40000"},
                    {"You GAIN 500 Gold Coins!", "You LOSE 1 Gem!", "You GAIN 40,000 Charm points!",
                     "You have the maximum 32,000 Charm points!"}},
        manual_case{"charm_beyond_16_bits_reads_negative", {"@CHARM@ =32767", "@CHARM@ +1", "=@*@CHARM@*@"},
                    {"=-32,768"}},
        manual_case{"eight_bit_visits_wrap", {"@SHOW@", "@VISITS@ +250", "=@*@VISITS@*@"},
                    {"You GAIN 250 Visits!", "=14"}},
        manual_case{"times_2_triples", {"@GOLD@ *2", "=@*@GOLD@*@"}, {"=300"}, gold_100},
        manual_case{"a_result_below_1_becomes_0", {"@GOLD@ -500", "=@*@GOLD@*@"}, {"=0"}, gold_100},
        manual_case{"any_other_operator_changes_nothing", {"@GOLD@ x5", "=@*@GOLD@*@"}, {"=100"}, gold_100},
        // Named operands.
        manual_case{"level_times_50", {"@EXPERIENCE@ =0", "@EXPERIENCE@ +LEVEL*50", "=@*@EXPERIENCE@*@"}, {"=250"},
                    gold_100},
        manual_case{"a_tenth_of_the_bank", {"@GOLD@ -BANK%10", "=@*@GOLD@*@"}, {"=50"}, {"--set", "GOLD=150,BANK=1000"}},
        manual_case{"shares_of_percent",
                    {"@VARIABLE1@ =60", "@VARIABLE2@ +VARIABLE1%50", "@VARIABLE3@ +VARIABLE1%30",
                     "@VARIABLE4@ +VARIABLE1%40", "@VARIABLE5@ +VARIABLE1%60",
                     "@*@VARIABLE2@*@ @*@VARIABLE3@*@ @*@VARIABLE4@*@ @*@VARIABLE5@*@"},
                    {"30 20 30 60"}},
        manual_case{"division_by_0_in_a_term_gives_0", {"@GOLD@ =GEMS/0", "=@*@GOLD@*@"}, {"=0"}, gold_100},
        manual_case{"number_before_a_name_reads_as_0", {"@GOLD@ +5*LEVEL", "=@*@GOLD@*@"}, {"=0"}, gold_100},
        manual_case{"own_name_in_the_keyword_is_never_seen", {"@GOLD@ +GOLD*2", "=@*@GOLD@*@"}, {"=0"}, gold_100},
        manual_case{"drunklevel_sees_the_level", {"@DRUNKLEVEL@ =0", "@DRUNKLEVEL@ +12345", "=@*@DRUNKLEVEL@*@"},
                    {"=5"}, gold_100},
        manual_case{"u1_in_an_attribute_command", {"@RANDOMU1@ 1", "@GOLD@ =U1", "=@*@GOLD@*@"}, {"=1"}},
        // Conditions.
        manual_case{"if_without_a_rest_in_small_letters_is_false", {"@if@ FEMALE", "after"}, {"after"},
                    {"--set", "FEMALE=true"}},
        manual_case{"ifnot_without_a_rest_shows_its_word", {"@IFNOT@ FEMALE", "after"}, {"FEMALE", "after"}},
        manual_case{"an_if_without_its_rest_refuses_the_script",
                    {"before", "@IF@ FEMALE"},
                    {},
                    {},
                    " ",
                    1},
        manual_case{"an_if_without_its_blank_refuses_the_script", {"@IF@GOLD>5 Hi"}, {}, {}, " ", 1},
        manual_case{"only_one_operation", {"@IF@ GOLD+5*2=0 zero", "end"}, {"zero", "end"}, gold_100},
        manual_case{"leading_minus", {"@GOLD@ =-4", "@IF@ -GOLD<0 positive", "@IF@ GOLD>-5 above", "end"},
                    {"above", "end"}},
        manual_case{"minus_of_a_positive_gold", {"@IF@ -GOLD<0 positive", "end"}, {"positive", "end"}, gold_100},
        manual_case{"unknown_name_is_0", {"@IF@ FOO=0 zero", "end"}, {"zero", "end"}},
        manual_case{"u1_is_no_name_of_conditions", {"@RANDOMU1@ 1", "@IF@ U1=0 zero", "@IF@ U1=1 one", "end"},
                    {"zero", "end"}},
        manual_case{"division_by_0_gives_0", {"@IF@ GOLD/0=0 zero", "@IF@ GOLD\\0=0 also", "end"}, {"zero", "also", "end"},
                    gold_100},
        manual_case{"greater_or_equal_is_an_equality", {"@IF@ GOLD>=100 more", "@IF@ GOLD>=0 always", "end"}, {"always", "end"},
                    {"--set", "GOLD=150"}},
        manual_case{"both_signs_apart_are_no_comparison", {"@IF@ 1><2 holds", "@IFNOT@ 1><2 fails", "end"}, {"fails", "end"}},
        manual_case{"blanks_end_the_word", {"@IF@ GOLD > 100 rest", "after"}, {"after"}, {"--set", "GOLD=150"}},
        manual_case{"male_and_female_are_constants", {"@IF@ MALE=1 one", "@IF@ FEMALE=2 two", "end"}, {"one", "two", "end"},
                    {"--set", "FEMALE=true"}},
        manual_case{"class_words_give_the_class",
                    {"@IF@ THIEF=2 thief", "@IF@ FIGHTER=2 fighter", "@IF@ MAGIC magic", "end"},
                    {"thief", "fighter", "magic", "end"}, {"--set", "MAGIC=true"}},
        manual_case{"allgold_of_a_negative_sum",
                    {"@GOLD@ =-5", "@BANK@ =0", "@IF@ ALLGOLD=2147483647 most", "=@*@ALLGOLD@*@"},
                    {"most", "=-5"}},
        manual_case{"allgold_past_the_maximum",
                    {"@GOLD@ =2147483647", "@BANK@ =1", "@IF@ ALLGOLD=2147483647 most", "=@*@ALLGOLD@*@"},
                    {"most", "=-2,147,483,648"}},
        manual_case{"cleanmode_is_false", {"@IF@ CLEANMODE clean", "@IFNOT@ CLEANMODE not", "end"}, {"not", "end"}},
        manual_case{"a_condition_on_the_last_line", {"first", "@IF@ FOO=0 never"}, {"first"}},
        // Chaining, text lines, macros, tokens.
        manual_case{"continued_line", {"You wait`l", " and wait."}, {"You wait and wait."}},
        manual_case{"unknown_token_loses_its_first_mark", {"@*@FOO@*@X @*@"}, {"FOOX"}},
        manual_case{"tokens_are_grouped", {"@GOLD@ =1234567", "@*@gold@*@"}, {"1,234,567"}}),
    [](const testing::TestParamInfo<manual_case>& info) { return std::string(info.param.name); });

// The capture file: an end-of-file mark within its last 128 bytes is cut
// off before a run adds to it; with both captures open each line goes in
// twice.
TEST(manual_example, capture_cuts_the_end_of_file_mark) {
  scratch_folder folder;
  // Mail is opened while news is still open, so the single text line falls inside both captures.
  folder.write_lines("t.zyn", {"@NEWS@", "@MAIL@", "new", "@MAILEND@", "@NEWSEND@"});
  // The file is 20 bytes long, which puts the mark well within the last 128. Joining two strings
  // keeps the a of "after" out of the hex escape.
  folder.write("t.LOG", std::string("old\r\n\x1a") + "after the mark");
  const piped_run r = run_with_keys(folder, ZYNTEST_BIN, {"--seed=1", "--no-delay", "--color=never", "t.zyn"}, " ");
  EXPECT_EQ(r.status, 0) << r.errors;
  // The old line survives, the mark and all text behind it are gone, and "new" stands there twice,
  // once for each open capture.
  EXPECT_EQ(folder.read("t.LOG"), "old\r\nnew\r\nnew\r\n");
}

// A chain: the line after @RUNZYN@ still runs from the old script, then the
// new script from its first line.
TEST(manual_example, the_line_after_runzyn_still_runs) {
  scratch_folder folder;
  // The script asks for B.ZYN while the file is b.zyn, so the test also needs a lookup that
  // ignores letter case. "never" is the second line after the chain command and must not appear.
  folder.write_lines("t.zyn", {"@RUNZYN@ B.ZYN", "still", "never"});
  folder.write_lines("b.zyn", {"in b"});
  const piped_run r = run_with_keys(folder, ZYNTEST_BIN, {"--seed=1", "--no-delay", "--color=never", "t.zyn"}, " ");
  EXPECT_EQ(r.status, 0) << r.errors;
  // The extra parentheses keep the macro from taking the comma inside the braces as a separator
  // between its arguments.
  EXPECT_EQ(run_lines(r.output), (std::vector<std::string>{"still", "in b"}));
}

// The page's closing example, answered both ways.
TEST(manual_example, the_old_well) {
  // The question jumps to @##Y or @##N, and the draw of 2 to @##1 or @##2. Both results of the
  // draw go on to @#END by a jump, while the N branch simply runs into it, so each path reaches
  // the news entry.
  const std::vector<std::string> well = {
      "@;@@NAME@ The old well", "@;@@PROGRAM@ DEEPWELL", "@SHOW@", "`%You find an old well.  Throw a coin in?",
      "@YESNO@", "@##Y", "@GOLD@ -1", "@RANDOM@ 2", "@##1", "`0The well grants you a gem!", "@GEMS@ +1",
      "@GOTO@ @#END", "@##2", "`8Nothing happens.", "@GOTO@ @#END", "@##N", "`2You walk on.", "@#END",
      "@IF@ GEMS>99 `$You are rich in gems!", "@NEWS@", "`0`n `2visited the old well.", "@NEWSLINE@", "@END@"};
  scratch_folder folder;
  folder.write_lines("well.zyn", well);
  // With 5 gems at the start and at most one gained, GEMS>99 stays false and the line about being
  // rich is expected in neither run.
  const std::vector<std::string> base = {"--seed=1", "--no-delay", "--color=never", "--set", "GOLD=10,GEMS=5"};
  // Each run extends its own copy, so the answers given to one cannot leak into the other.
  std::vector<std::string> no = base;
  no.push_back("well.zyn");
  // The blank ends the pause before the run and n answers the question.
  const piped_run walked = run_with_keys(folder, ZYNTEST_BIN, no, " n");
  EXPECT_EQ(walked.status, 0) << walked.errors;
  // No gold or gem message may appear here, since the N branch skips both commands.
  EXPECT_EQ(run_lines(walked.output),
            (std::vector<std::string>{"You find an old well.  Throw a coin in?", "  [Y/n] N", "You walk on."}));
  // `n has become the player's name with its colour code `! in front. The check stands before the
  // second run, which uses the same folder, so the entry found must come from this one.
  EXPECT_NE(folder.read("well.LOG").find("`0`!Test player `2visited the old well.\r\n"), std::string::npos);

  std::vector<std::string> yes = base;
  // Y answers the question and 1 is the result of the draw, so the gem branch is taken whatever
  // the seed would have drawn.
  yes.push_back("--replay=Y,1");
  yes.push_back("well.zyn");
  // One blank for the pause is enough, as the answer to the question comes from the replay list.
  const piped_run granted = run_with_keys(folder, ZYNTEST_BIN, yes, " ");
  EXPECT_EQ(granted.status, 0) << granted.errors;
  // The messages appear because the script turns them on with @SHOW@, and they use the singular
  // for an amount of 1.
  EXPECT_EQ(run_lines(granted.output),
            (std::vector<std::string>{"You find an old well.  Throw a coin in?", "  [Y/n] Y", "You LOSE 1 Gold Coin!",
                                      "The well grants you a gem!", "You GAIN 1 Gem!"}));
}

}  // namespace
