// zyntest from the pre-check to the summary in a real terminal: a clean run,
// a refused script, yes/no and choice answered by keys, a jump back with a
// rewind, a chain to a file named in other case, repeatable seeds, and a run
// fed through a pipe.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Starts zyntest on the script in the folder and passes the pre-check's key prompt.
void start_run(term_session& t, const scratch_folder& folder, const std::string& script,
               std::vector<std::string> extra = {}) {
  // An ASSERT leaves only this helper, not the test, so the tests wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop there too.
  ASSERT_FALSE(folder.path.empty());
  term_options options;
  options.working_dir = folder.path;
  std::vector<std::string> args = {"--no-delay"};
  // Extra options go before the script name, which stays the last argument.
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(script);
  ASSERT_TRUE(term_start(t, ZYNTEST_BIN, args, options));
  ASSERT_TRUE(term_wait_for_text(t, "Press any key to run program!"));
  ASSERT_TRUE(term_wait_for_text(t, "<MoRE>"));
  // The key goes out only when both texts are on the screen, so it answers this prompt and does
  // not arrive ahead of it.
  term_send(t, "x");
}

// Answers the closing pause of the run and of the summary; the program must end with 0.
void finish_run(term_session& t) {
  ASSERT_TRUE(term_wait_for_text(t, "ZYN Testing Done."));
  ASSERT_TRUE(term_wait_for_text(t, "Number of programs run:"));
  // One key is sent, for the pause after the summary. The caller must already have answered the
  // last <MoRE> of the run, or the waits above do not see the summary.
  term_send(t, " ");
  ASSERT_TRUE(term_wait_exit(t));
  EXPECT_EQ(term_exit_code(t), 0);
  // The program must hand the terminal back in the mode it found it in.
  EXPECT_TRUE(term_same_mode(t.initial_mode, term_mode(t)));
}

// The row on which the text stands, or -1.
int row_of(term_session& t, const std::string& text) { return term_find(t, text).row; }

}  // namespace

TEST(zyntest_run_e2e, clean_run_with_precheck_run_and_summary) {
  scratch_folder folder;
  // Both lines that begin with @;@ count as comments, so the summary reports 5 lines in total and
  // 5 - 2 = 3 code lines. The first of them still gives the script the name that the summary
  // shows.
  folder.write_lines("clean.zyn", {"@;@@NAME@ Clean Run", "@;@ a comment", "`4Red text `0and green", "@SHOW@", "@GOLD@ +100"});
  term_session t;
  ASSERT_NO_FATAL_FAILURE(start_run(t, folder, "clean.zyn", {"--seed=3"}));
  ASSERT_TRUE(term_wait_for_text(t, "You GAIN 100 Gold Coins!"));
  term_pos red = term_find(t, "Red text");
  ASSERT_EQ(red.row, 0) << "the run starts on a cleared screen";
  EXPECT_EQ(term_cell_colour(t, red.row, 0), 4);
  // The colour codes take no cells: "Red text " fills columns 0 to 8 and "and " 9 to 12, so column
  // 13 is the g of "green", in the colour that `0 sets.
  EXPECT_EQ(term_cell_colour(t, red.row, 13), 10);
  term_pos gain = term_find(t, "You GAIN 100");
  EXPECT_EQ(term_cell_colour(t, gain.row, 0), 10);
  // "You GAIN " is nine cells long, so column 9 is the first digit of the amount, which has its
  // own colour.
  EXPECT_EQ(term_cell_colour(t, gain.row, 9), 15);
  ASSERT_TRUE(term_wait_for_text(t, "<MoRE>"));
  term_send(t, key_enter);
  ASSERT_TRUE(term_wait_for_text(t, "ZYN Script ends on normal Exit."));
  EXPECT_NE(row_of(t, "Summary for Script \"Clean Run\":"), -1);
  EXPECT_NE(row_of(t, "Total Lines:  5"), -1);
  EXPECT_NE(row_of(t, "Total code lines (not commented):  3"), -1);
  term_pos gold = term_find(t, "Gold in Hand changed from ");
  ASSERT_NE(gold.row, -1);
  std::string line = term_row_text(t, gold.row);
  // Only the change in brackets is compared, so the test does not depend on how much gold the
  // player starts with. The row holds at least the text just found, so the subtraction cannot go
  // below zero.
  EXPECT_EQ(line.substr(line.size() - 5), "(100)");
  EXPECT_EQ(term_cell_colour(t, gold.row, 2), 11);
  ASSERT_NO_FATAL_FAILURE(finish_run(t));
}

TEST(zyntest_run_e2e, refused_script_lists_errors_in_colour) {
  scratch_folder folder;
  folder.write_lines("bad.zyn", {"@IF@", "fine", "@IF@ HORSE", "@IF@X"});
  term_session t;
  term_options options;
  options.working_dir = folder.path;
  // start_run does not fit here: it waits for the key prompt, which a refused script never
  // reaches.
  ASSERT_TRUE(term_start(t, ZYNTEST_BIN, {"--no-delay", "bad.zyn"}, options));
  ASSERT_TRUE(term_wait_exit(t));
  EXPECT_EQ(term_exit_code(t), 1);  // refused, as a compiler refuses
  int first = row_of(t, "ERROR: Line 1:   Command @IF@ must have parameters");
  ASSERT_NE(first, -1) << term_screen_text(t);
  EXPECT_EQ(term_row_text(t, first + 1), "ERROR: Line 3:   Command @IF@ requires 2 parameters");
  EXPECT_EQ(term_row_text(t, first + 2), "ERROR: Line 4:   Must have a space after command @IF@");
  EXPECT_EQ(term_row_text(t, first + 3), "ERROR: Line 4:   Command @IF@ must have parameters");
  EXPECT_EQ(term_row_text(t, first + 4), "  4 errors found.");
  EXPECT_EQ(term_row_text(t, first + 5), "  Errors found, cannot run script.  Please fix them and run again.");
  EXPECT_EQ(term_cell_colour(t, first, 0), 15);   // "ERROR:"
  EXPECT_EQ(term_cell_colour(t, first, 7), 2);    // "Line"
  EXPECT_EQ(term_cell_colour(t, first, 12), 12);  // the number
  EXPECT_EQ(term_cell_colour(t, first, 25), 15);  // the command
  EXPECT_EQ(term_cell_colour(t, first, 30), 2);
  EXPECT_EQ(term_cell_colour(t, first + 4, 2), 11);  // the count
  EXPECT_EQ(term_cell_colour(t, first + 4, 4), 10);
  EXPECT_EQ(term_cell_colour(t, first + 5, 2), 13);
  EXPECT_EQ(row_of(t, "Press any key"), -1);
}

namespace {

const std::vector<std::string> question_script = {
    "@YESNO@", "@##Y", "Said yes", "@GOTO@ @#P", "@##N", "Said no", "@#P", "@PROMPT@ ABC",
    "@##a",    "Chose A", "@END@", "@##B",       "Chose B", "@END@", "@##C", "Chose C"};

}  // namespace

TEST(zyntest_run_e2e, yes_no_and_prompt_answered_by_lower_case_keys) {
  scratch_folder folder;
  folder.write_lines("ask.zyn", question_script);
  term_session t;
  ASSERT_NO_FATAL_FAILURE(start_run(t, folder, "ask.zyn", {"--seed=1"}));
  ASSERT_TRUE(term_wait_for_text(t, "[Y/n]"));
  term_send(t, "x");  // not an answer
  term_send(t, "n");
  // The echo is the capital of the key typed. It must follow the prompt directly, so an echo of
  // the rejected x would fail this wait.
  ASSERT_TRUE(term_wait_for_text(t, "[Y/n] N"));
  ASSERT_TRUE(term_wait_for_text(t, "Said no"));
  ASSERT_TRUE(term_wait_for_text(t, "[00:00:00] Your choice, Test player?  [A]"));
  term_send(t, "z");  // not a choice
  term_send(t, "c");
  ASSERT_TRUE(term_wait_for_text(t, "[A] C"));
  ASSERT_TRUE(term_wait_for_text(t, "Chose C"));
  // The branches not taken are looked for only after "Chose C", the last line of the script, when
  // their text would already have been printed.
  EXPECT_EQ(row_of(t, "Said yes"), -1);
  EXPECT_EQ(row_of(t, "Chose A"), -1);
  ASSERT_TRUE(term_wait_for_text(t, "<MoRE>"));
  term_send(t, key_enter);
  ASSERT_NO_FATAL_FAILURE(finish_run(t));
}

TEST(zyntest_run_e2e, enter_takes_the_defaults) {
  scratch_folder folder;
  folder.write_lines("ask.zyn", question_script);
  term_session t;
  ASSERT_NO_FATAL_FAILURE(start_run(t, folder, "ask.zyn", {"--seed=1"}));
  ASSERT_TRUE(term_wait_for_text(t, "[Y/n]"));
  // Enter takes yes here, and the choice in square brackets, A, at the prompt below.
  term_send(t, key_enter);
  ASSERT_TRUE(term_wait_for_text(t, "Said yes"));
  ASSERT_TRUE(term_wait_for_text(t, "Your choice, Test player?  [A]"));
  term_send(t, key_enter);
  ASSERT_TRUE(term_wait_for_text(t, "Chose A"));
  EXPECT_EQ(row_of(t, "Said no"), -1);
  ASSERT_TRUE(term_wait_for_text(t, "<MoRE>"));
  term_send(t, key_enter);
  ASSERT_NO_FATAL_FAILURE(finish_run(t));
}

TEST(zyntest_run_e2e, jump_to_a_label_above_rewinds_the_script) {
  scratch_folder folder;
  // VARIABLE1 is 1, 2 and 3 at the test in turn. The jump is taken at 1 and at 2, so "Round" is
  // printed three times before "Finished". The jump names @#top while the label is @#TOP, so this
  // also covers a label in other case.
  folder.write_lines("loop.zyn", {"@#TOP", "Round", "@VARIABLE1@ +1", "@IF@ VARIABLE1<3 @GOTO@ @#top", "Finished"});
  term_session t;
  ASSERT_NO_FATAL_FAILURE(start_run(t, folder, "loop.zyn"));
  ASSERT_TRUE(term_wait_for_text(t, "Finished"));
  EXPECT_EQ(term_row_text(t, 0), "Round");
  EXPECT_EQ(term_row_text(t, 1), "Round");
  EXPECT_EQ(term_row_text(t, 2), "Round");
  EXPECT_EQ(term_row_text(t, 3), "Finished");
  ASSERT_TRUE(term_wait_for_text(t, "<MoRE>"));
  term_send(t, key_enter);
  ASSERT_NO_FATAL_FAILURE(finish_run(t));
}

TEST(zyntest_run_e2e, chain_finds_a_lower_case_file_named_in_capitals) {
  scratch_folder folder;
  // The chain command stands first, yet "First script" must be printed before the second file's
  // text: the rest of the script runs before the chain is followed.
  folder.write_lines("first.zyn", {"@RUNZYN@ Second.Zyn", "First script"});
  folder.write_lines("second.zyn", {"Second script", "@GEMS@ =3"});
  term_session t;
  ASSERT_NO_FATAL_FAILURE(start_run(t, folder, "first.zyn"));
  ASSERT_TRUE(term_wait_for_text(t, "Second script"));
  EXPECT_EQ(term_row_text(t, 0), "First script");
  EXPECT_EQ(term_row_text(t, 1), "Second script");
  ASSERT_TRUE(term_wait_for_text(t, "<MoRE>"));
  term_send(t, key_enter);
  ASSERT_TRUE(term_wait_for_text(t, "Number of programs run:  2"));
  ASSERT_TRUE(term_wait_for_text(t, "Gems changed from"));
  ASSERT_NO_FATAL_FAILURE(finish_run(t));
}

namespace {

// The summary screen of a run of the script with the seed.
std::string summary_with_seed(const scratch_folder& folder, const std::string& seed) {
  term_session t;
  start_run(t, folder, "seeded.zyn", {"--seed=" + seed});
  // ASSERT macros need a function that returns void, so a failed wait gives an empty string here,
  // and the caller's checks on the content then fail.
  if (!term_wait_for_text(t, "Seeded run done")) return "";
  term_send(t, key_enter);
  if (!term_wait_for_text(t, "Number of programs run:")) return "";
  // Text can still arrive after the count line, so keep reading for a while before taking the
  // snapshot.
  term_pump(t, 300);
  std::string screen = term_screen_text(t);
  term_send(t, key_enter);
  EXPECT_TRUE(term_wait_exit(t));
  // Cut off what the run itself left above the summary, so that only summaries are compared.
  std::size_t start = screen.find("ZYN Testing Done.");
  return start == std::string::npos ? "" : screen.substr(start);
}

}  // namespace

TEST(zyntest_run_e2e, a_seed_repeats_the_test_player_and_the_summary) {
  scratch_folder folder;
  // The seed shows in two places: the random amount in U1 that is added to the gold, and which one
  // of gems, charm or kids the three-way branch raises. The first two branches jump to @#E and the
  // third falls into it, so a run changes exactly one of the three.
  folder.write_lines("seeded.zyn", {"@RANDOMU1@ 30000", "@GOLD@ +U1", "@RANDOM@ 3", "@##1", "@GEMS@ +1", "@GOTO@ @#E",
                              "@##2", "@CHARM@ +1", "@GOTO@ @#E", "@##3", "@KIDS@ +1", "@#E", "@HITPOINTS@ =1", "Seeded run done"});
  std::string first = summary_with_seed(folder, "42");
  std::string second = summary_with_seed(folder, "42");
  std::string other = summary_with_seed(folder, "43");
  // Two empty strings would compare equal, so first make sure that there is a real summary.
  ASSERT_NE(first.find("Gold in Hand changed from"), std::string::npos) << first;
  ASSERT_NE(first.find("Hit Points changed from"), std::string::npos) << first;
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);
}

// Runs zyntest on x.zyn of the folder with the keys piped in; gives the
// exit status and what it wrote to standard output and standard error.
using piped_result = shell_output;

// The caller writes x.zyn first. Colour is forced because the output is not a terminal and the
// escape sequences are checked. The time limit turns a program that waits forever into a failed
// status.
piped_result run_piped_keys(const scratch_folder& folder, const std::string& keys) {
  folder.write("keys", keys);
  return run_in_folder(folder, "timeout 20 " + std::string(ZYNTEST_BIN) + " --color=always --seed=7 x.zyn");
}

TEST(zyntest_run_e2e, piped_run_ends_by_itself) {
  scratch_folder folder;
  folder.write_lines("x.zyn", question_script);
  // x passes the pre-check pause, the first \r takes yes, a picks A and the last \r passes the
  // closing <MoRE>. Nothing is left for the pause after the summary, and the run must still end
  // with 0.
  const piped_result r = run_piped_keys(folder, "x\ra\r");
  EXPECT_EQ(r.status, 0) << r.output << r.errors;
  EXPECT_NE(r.output.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(r.output.find("\x1b[96m"), std::string::npos);  // light cyan
  EXPECT_NE(r.output.find("Said yes"), std::string::npos);
  EXPECT_NE(r.output.find("Chose A"), std::string::npos);
  EXPECT_NE(r.output.find("ZYN Testing Done."), std::string::npos);
  EXPECT_EQ(r.output.find("Said no"), std::string::npos);
  EXPECT_EQ(r.errors, "");
}

TEST(zyntest_run_e2e, piped_input_that_ends_at_a_question_ends_the_run) {
  scratch_folder folder;
  folder.write_lines("x.zyn", question_script);
  struct end_case {
    std::string keys;
    std::string error;
  } cases[] = {
      {"", "zyntest: x.zyn:1: input ended at a question (@YESNO@)\n"},
      {"x\r", "zyntest: x.zyn:8: input ended at a question (@PROMPT@)\n"},
  };
  for (const end_case& c : cases) {
    const piped_result r = run_piped_keys(folder, c.keys);
    EXPECT_EQ(r.status, 1) << c.keys;
    EXPECT_EQ(r.errors, c.error) << c.keys;
    // The run stops at the question and must not go on to print a summary.
    EXPECT_EQ(r.output.find("ZYN Testing Done."), std::string::npos) << c.keys;
  }
}

TEST(zyntest_run_e2e, script_named_in_other_case_is_found) {
  scratch_folder folder;
  folder.write_lines("quest.zyn", {"`2Found me."});
  term_session t;
  // The file on disk is quest.zyn, so an exact lookup on a case-sensitive file system would not
  // find this name.
  ASSERT_NO_FATAL_FAILURE(start_run(t, folder, "QUEST.ZYN"));
  ASSERT_TRUE(term_wait_for_text(t, "Found me."));
  ASSERT_TRUE(term_wait_for_text(t, "<MoRE>"));
  term_send(t, " ");
  ASSERT_NO_FATAL_FAILURE(finish_run(t));
}

TEST(zyntest_run_e2e, bundled_demo_runs_to_its_summary) {
  // A copy, so that the news the demo captures lands beside the copy.
  scratch_folder folder;
  // With an empty path the copy below would go to the root folder.
  ASSERT_FALSE(folder.path.empty());
  std::filesystem::copy_file(std::string(E2E_SCRIPTS_DIR) + "/../../../examples/demo.zyn", folder.path + "/demo.zyn");
  term_session t;
  ASSERT_NO_FATAL_FAILURE(start_run(t, folder, "demo.zyn", {"--seed=11"}));
  ASSERT_TRUE(term_wait_for_text(t, "Welcome to the ZYN demo!"));
  ASSERT_TRUE(term_wait_for_text(t, "<MoRE>"));
  term_send(t, " ");
  ASSERT_TRUE(term_wait_for_text(t, "[Y/n]"));
  term_send(t, "y");
  ASSERT_TRUE(term_wait_for_text(t, "You GAIN 500 Gold Coins!"));
  ASSERT_TRUE(term_wait_for_text(t, "Your choice, Test player?  [C]"));
  // The prompt offers C as its default, so g shows that a typed key overrides it.
  term_send(t, "g");
  ASSERT_TRUE(term_wait_for_text(t, "Well done, Test player!  "));
  ASSERT_TRUE(term_wait_for_text(t, "see demo.LOG beside this script."));
  ASSERT_TRUE(term_wait_for_text(t, "<MoRE>"));
  term_send(t, " ");
  ASSERT_TRUE(term_wait_for_text(t, "Test player's Stats ... "));
  ASSERT_TRUE(term_wait_for_text(t, "<MoRE>"));
  term_send(t, " ");
  ASSERT_TRUE(term_wait_for_text(t, "That is all.  Goodbye!"));
  ASSERT_TRUE(term_wait_for_text(t, "<MoRE>"));
  term_send(t, key_enter);
  ASSERT_TRUE(term_wait_for_text(t, "Summary for Script \"Demo of the ZYN tools\":"));
  ASSERT_TRUE(term_wait_for_text(t, "Script is for:  The Woodshed"));
  ASSERT_TRUE(term_wait_for_text(t, "Gems changed from"));
  ASSERT_TRUE(term_wait_for_text(t, "Gold in Hand changed from"));
  ASSERT_TRUE(term_wait_for_text(t, "Bank Gold changed from"));
  ASSERT_NO_FATAL_FAILURE(finish_run(t));

  // The capture is read after the program has ended, when the file is complete, and in binary so
  // that its \r\n can be checked.
  std::ifstream log(folder.path + "/demo.LOG", std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string captured((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  // Position 0 means that the file starts with this text. The comparison stops before the amount
  // of gold, which is not fixed here.
  EXPECT_EQ(captured.find("`0`!Test player `2tried the `%ZYN demo `2and left with `$"), 0u) << captured;
  EXPECT_NE(captured.find("`2gold.\r\n     `!-`%=`!-`%="), std::string::npos) << captured;
}
