// Both programs as a shell uses them: exit statuses that a `&&` can trust,
// messages on standard error headed by the program's name, output to a file
// or a pipe, operands and options that are not what they seem, the version
// and help texts.
#include <string>
#include <vector>

#include "harness.h"

namespace {

std::string zyntest() { return std::string("'") + ZYNTEST_BIN + "'"; }
std::string tintview() { return std::string("'") + TINTVIEW_BIN + "'"; }

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Numbered DOS lines "line 1" to "line COUNT", each ended by CR LF.
std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// Starts a shell command line in a terminal of its own, in the folder.
testing::AssertionResult start_shell(term_session& t, const scratch_folder& folder, const std::string& shell,
                                     const std::string& command) {
  term_options options;
  options.working_dir = folder.path;
  return term_start(t, shell, {"-c", command}, options);
}

// Nothing to run or show: the report stays on standard output, and standard
// error and the status tell the shell, so that the next step does not run.
TEST(command_line_e2e, a_missing_script_or_file_stops_the_next_step) {
  scratch_folder folder;
  const struct {
    std::string program;
    std::string operand;
    std::string error;
    std::string report;  // a piece of the report on standard output
  } cases[] = {
      {zyntest(), "nosuch.zyn", "zyntest: nosuch.zyn: No such file or directory", "does not exist!"},
      {zyntest(), "", "zyntest: missing script operand", "needs the filename of an ZYN"},
      {zyntest(), ".", "zyntest: .: Is a directory", "does not exist!"},
      {zyntest(), "-", "zyntest: -: No such file or directory", "does not exist!"},
      {tintview(), "nosuch.txt", "tintview: nosuch.txt: No such file or directory", "does not exist!"},
      {tintview(), "-", "tintview: -: No such file or directory", "does not exist!"},
      {tintview(), ".", "tintview: .: Is a directory", "does not exist!"},
      {tintview(), "", "tintview: missing file operand", "needs the filename of the file to display"},
  };
  for (const auto& c : cases) {
    const std::string command = c.program + " --no-delay " + c.operand;
    const piped_run r = run_in_folder(folder, "{ " + command + " && echo next-step; }");
    EXPECT_EQ(r.status, 2) << command;
    EXPECT_EQ(r.errors, c.error + "\n") << command;
    EXPECT_NE(r.output.find(c.report), std::string::npos) << command << "\n" << r.output;
    EXPECT_EQ(r.output.find("next-step"), std::string::npos) << command;
  }
}

// To a file tintview writes the file's lines and nothing else: no pauses, no
// prompts, no announcement, and no wait for a key that would never come.
TEST(command_line_e2e, tintview_writes_a_file_straight_into_a_file) {
  scratch_folder folder;
  std::string text;
  std::string expected;
  for (int i = 1; i <= 60; ++i) {
    text += "`2line " + std::to_string(i) + "\r\n";
    expected += "line " + std::to_string(i) + "\n";
  }
  folder.write("long.txt", text);
  folder.write("LOGNOW.TXT", "`.`4first news\r\n");
  const piped_run r = run_in_folder(folder, "{ timeout 10 " + tintview() + " long.txt > out.txt; }");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(folder.read("out.txt"), expected);
  // The news file is repaired first, as on a terminal.
  const piped_run news = run_in_folder(folder, "{ timeout 10 " + tintview() + " lognow.txt > news.txt; }");
  EXPECT_EQ(news.status, 0) << news.errors;
  EXPECT_EQ(folder.read("news.txt"), "  first news\n");
  EXPECT_EQ(folder.read("LOGNOW.TXT"), "  `4first news\r\n");
}

// A reader that stops early (head, or q in less) ends tintview quietly, with
// status 0, as it ends cat: the file shown, and its web page.
TEST(command_line_e2e, a_closed_pipe_ends_tintview_quietly) {
  struct piped_case {
    std::string options;
    std::string head;         // the reader that stops early
    std::string first_lines;  // what it read
  };
  const piped_case cases[] = {{"--color=always", "head -n 2", "line 1\nline 2\n"},
                              {"--html", "head -n 1", "<!DOCTYPE html>\n"}};
  scratch_folder folder;
  folder.write("big.txt", numbered_lines(200000));
  for (const piped_case& c : cases) {
    SCOPED_TRACE(c.options);
    const piped_run r = run_in_folder(folder, "{ { timeout 10 " + tintview() + " " + c.options +
                                                  " big.txt 2>viewer.err; echo $? >viewer.status; } | " + c.head + "; }");
    EXPECT_EQ(r.output, c.first_lines);
    EXPECT_EQ(folder.read("viewer.status"), "0\n");
    EXPECT_EQ(folder.read("viewer.err"), "");
  }
}

// In a terminal, tintview piped into a pager reads no keys and leaves the
// terminal's mode to the pager: the pipeline ends without a key typed.
TEST(command_line_e2e, tintview_piped_from_a_terminal_takes_no_keys) {
  scratch_folder folder;
  folder.write("many.txt", numbered_lines(100));
  term_session t;
  ASSERT_TRUE(start_shell(t, folder, "/bin/bash", tintview() + " many.txt | head -n 3; echo \"viewer ${PIPESTATUS[0]}\""));
  ASSERT_TRUE(term_wait_exit(t));
  EXPECT_EQ(term_exit_code(t), 0);
  EXPECT_EQ(term_row_text(t, 0), "line 1");
  EXPECT_EQ(term_row_text(t, 2), "line 3");
  EXPECT_EQ(term_row_text(t, 3), "viewer 0");
  EXPECT_EQ(term_find(t, "<MoRE>").row, -1);
  EXPECT_TRUE(term_same_mode(t.initial_mode, term_mode(t)));
}

// zyntest keeps its waits with output to a file (the keys may come from a
// pipe), but from a terminal it says once that it waits for them.
TEST(command_line_e2e, zyntest_to_a_file_from_a_terminal_says_it_waits_for_keys) {
  scratch_folder folder;
  folder.write_lines("hello.zyn", {"Hello there", "@MORE@", "after the pause"});
  term_session t;
  ASSERT_TRUE(start_shell(t, folder, "/bin/sh", zyntest() + " --no-delay --seed=1 hello.zyn > out.txt"));
  const std::string said = "zyntest: standard output is not a terminal; the run still waits for your keys";
  ASSERT_TRUE(term_wait_for_text(t, said));
  term_send(t, "    ");  // the pause before the run, @MORE@, the two of the summary
  ASSERT_TRUE(term_wait_exit(t));
  EXPECT_EQ(term_exit_code(t), 0);
  const std::string screen = term_screen_text(t);
  EXPECT_EQ(screen.find(said), screen.rfind(said)) << "said more than once:\n" << screen;
  EXPECT_NE(folder.read("out.txt").find("after the pause"), std::string::npos);

  // Keys from a pipe: nothing to say.
  folder.write("keys", "    ");
  const piped_run piped = run_in_folder(folder, zyntest() + " --no-delay --seed=1 hello.zyn");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.errors, "");
}

// Operands past the one used are named, and a colour word taken for the
// script after a bare --color gets the option that was meant.
TEST(command_line_e2e, extra_operands_and_a_stray_colour_word_are_named) {
  scratch_folder folder;
  folder.write_lines("demo.zyn", {"Hello"});
  folder.write_lines("tavern.zyn", {"Tavern"});
  folder.write("keys", "    ");
  const piped_run extra = run_in_folder(folder, zyntest() + " --no-delay --seed=1 demo.zyn tavern.zyn x.zyn");
  EXPECT_EQ(extra.status, 0);
  EXPECT_NE(extra.output.find("Hello"), std::string::npos);
  EXPECT_EQ(extra.output.find("Tavern"), std::string::npos);
  EXPECT_EQ(extra.errors,
            "zyntest: extra operand 'tavern.zyn' ignored\n"
            "zyntest: extra operand 'x.zyn' ignored\n");

  const piped_run stray = run_in_folder(folder, zyntest() + " --color never demo.zyn");
  EXPECT_EQ(stray.status, 2);
  EXPECT_EQ(stray.errors,
            "zyntest: a bare --color means always, and 'never' is taken as the operand; did you mean "
            "--color=never?\n"
            "zyntest: extra operand 'demo.zyn' ignored\n"
            "zyntest: never: No such file or directory\n");

  const piped_run viewer = run_in_folder(folder, tintview() + " --color auto demo.zyn");
  EXPECT_EQ(viewer.status, 2);
  EXPECT_EQ(lines_of(viewer.errors).at(0),
            "tintview: a bare --color means always, and 'auto' is taken as the operand; did you mean --color=auto?");
}

// --version in the shape of GNU programs, --help ending with where to report
// bugs, and an abbreviation that fits several options named with them.
TEST(command_line_e2e, version_help_and_ambiguous_options) {
  scratch_folder folder;
  for (const std::string program : {"zyntest", "tintview"}) {
    const std::string path = program == "zyntest" ? zyntest() : tintview();
    const piped_run version = run_in_folder(folder, path + " --version");
    EXPECT_EQ(version.status, 0);
    const std::vector<std::string> lines = lines_of(version.output);
    ASSERT_EQ(lines.size(), 5u) << version.output;
    EXPECT_EQ(lines[0], program + " (ZYN tools) 1.68 Beta");
    EXPECT_EQ(lines[1].rfind("Copyright (C) ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("the ZYN tools authors"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("Expat"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[4], "There is NO WARRANTY, to the extent permitted by law.");

    const piped_run help = run_in_folder(folder, path + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(lines_of(help.output).back(), "Report bugs through the issue tracker of the ZYN tools project page.");
    EXPECT_NE(help.output.find("Exit status:\n"), std::string::npos) << program;
  }
  const piped_run ambiguous = run_in_folder(folder, zyntest() + " --s=1 demo.zyn");
  EXPECT_EQ(ambiguous.status, 2);
  EXPECT_EQ(ambiguous.errors,
            "zyntest: option '--s=1' is ambiguous; possibilities: '--seed' '--set' '--seeds'\n"
            "Try 'zyntest --help' for more information.\n");
}

// A file that cannot take the report or the coverage is found out before the
// run, which would otherwise wait for every key first; the message names the
// program.
TEST(command_line_e2e, unwritable_report_and_coverage_end_before_the_run) {
  scratch_folder folder;
  folder.write_lines("asks.zyn", {"@YESNO@", "@##Y", "@##N"});
  const struct {
    std::string args;
    std::string error;
  } cases[] = {
      {"--seed=1 --report=nodir/r.json asks.zyn",
       "zyntest: Runtime error 2: cannot create \"nodir/r.json\": No such file or directory"},
      {"--seed=1 --report=. asks.zyn", "zyntest: Runtime error 21: cannot create \".\": Is a directory"},
      {"--explore --seeds=1-2 --lcov=nodir/c.info asks.zyn",
       "zyntest: cannot write the lcov file nodir/c.info: No such file or directory"},
  };
  for (const auto& c : cases) {
    const piped_run r = run_in_folder(folder, "timeout 10 " + zyntest() + " " + c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.output, "") << c.args;
    EXPECT_EQ(r.errors, c.error + "\n") << c.args;
  }
}

// Every message of a failed file operation is headed by the program's name.
TEST(command_line_e2e, runtime_errors_name_the_program) {
  scratch_folder folder;
  folder.write("LOGNOW.TXT", "`.news\r\n");
  folder.write_lines("e.zyn", {"@NEWS@", "Headline", "@NEWSEND@"});
  ASSERT_EQ(run_in_folder(folder, "mkdir LOGNOW.TMP e.LOG").status, 0);
  const piped_run viewer = run_in_folder(folder, tintview() + " --no-delay lognow.txt");
  EXPECT_EQ(viewer.status, 2);
  EXPECT_EQ(viewer.errors.rfind("tintview: Runtime error 21: cannot create the temporary file", 0), 0u)
      << viewer.errors;
  folder.write("keys", "    ");
  const piped_run tester = run_in_folder(folder, zyntest() + " --no-delay --seed=1 e.zyn");
  EXPECT_EQ(tester.status, 2);
  EXPECT_EQ(tester.errors.rfind("zyntest: Runtime error 21: ", 0), 0u) << tester.errors;
}

// An unseeded run whose piped keys end at a question names its seed and the
// command that repeats it, which gives the same screens.
TEST(command_line_e2e, an_unseeded_run_ended_at_a_question_names_its_seed) {
  scratch_folder folder;
  folder.write_lines("asks.zyn", {"@RANDOM@ 3", "@##1", "One", "@##2", "Two", "@##3", "Three", "@YESNO@", "@##Y", "@##N"});
  folder.write("keys", " ");
  const piped_run first = run_in_folder(folder, zyntest() + " --no-delay --color=never asks.zyn");
  EXPECT_EQ(first.status, 1);
  const std::vector<std::string> lines = lines_of(first.errors);
  ASSERT_EQ(lines.size(), 3u) << first.errors;
  EXPECT_EQ(lines[0], "zyntest: asks.zyn:8: input ended at a question (@YESNO@)");
  const std::string lead = "zyntest: the seed was ";
  ASSERT_EQ(lines[1].rfind(lead, 0), 0u) << lines[1];
  const std::string seed = lines[1].substr(lead.size(), lines[1].find(';') - lead.size());
  EXPECT_EQ(lines[1], lead + seed + "; repeat this run exactly with:");
  ASSERT_EQ(lines[2].rfind("  zyntest --seed=" + seed + " --replay=", 0), 0u) << lines[2];
  EXPECT_TRUE(lines[2].ends_with(" asks.zyn")) << lines[2];

  const std::string replay = lines[2].substr(lines[2].find("--replay="), lines[2].rfind(' ') - lines[2].find("--replay="));
  const piped_run again =
      run_in_folder(folder, zyntest() + " --no-delay --color=never --seed=" + seed + " " + replay + " asks.zyn");
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.output, first.output);
  EXPECT_EQ(again.errors, lines[0] + "\n");
}

}  // namespace
