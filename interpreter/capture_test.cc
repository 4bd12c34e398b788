// Tests of the mail and news capture: the file's bytes, the shared writer, the
// Ctrl-Z cut, and whole scripts whose captures suppress the flow commands.
#include "interpreter/capture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "console/file_system.h"
#include "console/files.h"
#include "console/program_end.h"
#include "console/terminal.h"
#include "interpreter/dispatcher.h"
#include "interpreter/run_loop.h"
#include "interpreter/text_substitution.h"
#include "test_support.h"
#include "interpreter/run_state.h"

namespace {

// The copy in capture.cc has internal linkage, so the text is spelled out again here; a change to
// either must be made in both.
const std::string separator =
    "     `!-`%=`!-`%=`!-`%=`!-`%=      `!-`%=`!-`%=`!-`%=      `!-`%=`!-`%=`!-`%=     "
    "`!-`%=`!-`%=`!-`%=";

// A run-loop state whose first script is DIR/TAVERN.ZYN.
struct capture_test : ::testing::Test {
  run_state state;
  std::string dir;
  // Built from state and working on it by reference, so state must be declared first; the tests
  // read capture_bytes and capture_path back from state.
  run_loop_state loop{state};

  void SetUp() override {
    state = run_state{};
    record_console();
    dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    loop.directory = dir + "/";
    loop.full_name = "TAVERN.ZYN";
  }
  // Also runs after tests that closed their captures themselves or never opened one: with no
  // descriptor held, close_writer just resets the flags and the count.
  void TearDown() override { capture_close_all(loop); }

  // Reads the file anew at each call and gives an empty string when there is none, so an empty
  // result alone does not prove that the file exists.
  std::string log() const { return read_file(dir + "/TAVERN.LOG"); }
};

// The name is cut at its first dot, so "a.b.zyn" gives "a"; without a dot the whole name stays,
// and ".zyn" leaves an empty base. Nothing is opened here, so the directories need not exist.
TEST_F(capture_test, path_is_the_first_scripts_base_name) {
  EXPECT_EQ(capture_path(loop), dir + "/TAVERN.LOG");
  loop.full_name = "a.b.zyn";
  EXPECT_EQ(capture_path(loop), dir + "/a.LOG");
  loop.full_name = "plain";
  EXPECT_EQ(capture_path(loop), dir + "/plain.LOG");
  loop.directory = "";
  loop.full_name = ".zyn";
  EXPECT_EQ(capture_path(loop), ".LOG");
  // A long directory is kept whole, so the capture still lands beside the script.
  loop.directory = std::string(249, 'd') + "/";
  // 249 letters, the slash and the 6 characters of "AB.LOG" make 256, one more than a path cut at
  // 255 could hold.
  loop.full_name = "AB.ZYN";
  EXPECT_EQ(capture_path(loop), loop.directory + "AB.LOG");
}

TEST_F(capture_test, mail_of_two_runs_collects_in_the_file) {
  for (int run = 0; run < 2; ++run) {
    // A new loop state holds no descriptor, so the second pass has to open the file the first one
    // left and add to it.
    run_loop_state fresh{state};
    fresh.directory = loop.directory;
    fresh.full_name = loop.full_name;
    run_keyword(fresh, keyword_id::mail);
    EXPECT_TRUE(fresh.line_handled);
    EXPECT_TRUE(fresh.capturing);
    EXPECT_TRUE(fresh.mail_open);
    capture_text_line(fresh, "`2Dear `0Mira,");
    capture_text_line(fresh, "");
    run_keyword(fresh, keyword_id::mailend);
    EXPECT_FALSE(fresh.capturing);
    EXPECT_FALSE(fresh.mail_open);
    // The mail was the sole user of the writer, so its end closes the descriptor instead of just
    // lowering the count.
    EXPECT_EQ(fresh.capture.fd.get(), -1);
  }
  EXPECT_EQ(log(), "`2Dear `0Mira,\r\n\r\n`2Dear `0Mira,\r\n\r\n");
  EXPECT_EQ(recorded_output(), "");
}

TEST_F(capture_test, continued_line_joins_the_next) {
  run_keyword(loop, keyword_id::news);
  // The mark at the front is removed and stands for "no line end": this writes "You wait", and the
  // next line's text follows directly. The mark alone, two lines down, writes no bytes at all.
  capture_text_line(loop, continue_mark + "You wait");
  capture_text_line(loop, " and wait.");
  capture_text_line(loop, continue_mark);
  capture_text_line(loop, "x");
  run_keyword(loop, keyword_id::newsend);
  EXPECT_EQ(log(), "You wait and wait.\r\nx\r\n");
}

TEST_F(capture_test, newsline_writes_separator_and_one_blank_line) {
  // Checks the copy in this file, so that a slip in its blanks shows here rather than as a
  // puzzling difference in the log.
  ASSERT_EQ(separator.size(), 100u);
  run_keyword(loop, keyword_id::news);
  capture_text_line(loop, "`0Mira `2found a gem.");
  // The command clears the news flag before it writes the separator, so it writes straight to the
  // descriptor, once; going through the open captures would count none and lose the text.
  run_keyword(loop, keyword_id::newsline);
  EXPECT_TRUE(loop.line_handled);
  EXPECT_FALSE(loop.news_open);
  EXPECT_FALSE(loop.capturing);
  EXPECT_EQ(loop.capture.fd.get(), -1);
  EXPECT_EQ(log(), "`0Mira `2found a gem.\r\n" + separator + "\r\n \r\n");
}

// Two open captures share one file, so a piece sent to both stands there twice in a row, not once
// in each of two places.
TEST_F(capture_test, clear_and_space_go_to_each_open_capture) {
  run_keyword(loop, keyword_id::mail);
  capture_clear(loop);
  capture_space(loop, "   ");
  capture_text_line(loop, "a");
  run_keyword(loop, keyword_id::news);
  EXPECT_EQ(loop.capture.users, 2);
  capture_text_line(loop, "both");
  capture_clear(loop);
  // Written twice without a line end, the two blanks become four, and they stand before "news" in
  // the expected text.
  capture_space(loop, "  ");
  run_keyword(loop, keyword_id::mailend);
  EXPECT_TRUE(loop.capturing);
  // Ending the mail lowers the count from 2 to 1; the descriptor must stay open for the news.
  EXPECT_GE(loop.capture.fd.get(), 0);
  capture_text_line(loop, "news");
  run_keyword(loop, keyword_id::newsline);
  EXPECT_FALSE(loop.capturing);
  EXPECT_EQ(log(), "`c\r\n   a\r\nboth\r\nboth\r\n`c\r\n`c\r\n    news\r\n" + separator + "\r\n \r\n");
}

TEST_F(capture_test, end_of_file_mark_in_the_last_128_bytes_is_cut) {
  struct mark_case {
    std::string before;
    std::string kept;
  };
  // 129 bytes with the mark first: the search starts at 129 - 128 = 1 and misses it. With an "x"
  // before it, the search starts at 2 and the mark is at 1, again missed. The case with 127
  // letters is 128 bytes long, the search starts at 0, and the whole content goes.
  const std::string far_mark = std::string(1, '\x1a') + std::string(128, 'a');
  const mark_case cases[] = {
      {"old\r\n\x1a", "old\r\n"},
      {"old\r\n\x1a\x1a\x1a", "old\r\n"},
      {"old\r\n\x1agarbage\x1a", "old\r\n"},
      {"\x1a", ""},
      {far_mark, far_mark},
      {"x" + far_mark, "x" + far_mark},
      {std::string(1, '\x1a') + std::string(127, 'b'), ""},
      {"no mark\r\n", "no mark\r\n"},
  };
  for (const mark_case& c : cases) {
    write_file(dir + "/TAVERN.LOG", c.before);
    // Opening alone makes the cut, even when no line follows. Where several marks lie in the
    // window, the first one decides, so the text between them goes too.
    run_keyword(loop, keyword_id::news);
    run_keyword(loop, keyword_id::newsend);
    EXPECT_EQ(log(), c.kept) << "opened and closed";
    write_file(dir + "/TAVERN.LOG", c.before);
    run_keyword(loop, keyword_id::mail);
    capture_text_line(loop, "new");
    run_keyword(loop, keyword_id::mailend);
    EXPECT_EQ(log(), c.kept + "new\r\n");
  }
  // A memory sink is cut the same way when a capture opens on what it holds.
  std::string memory;
  // From here on the openings take the memory branch. The pointer outlives the string when the
  // test ends; TearDown can still close the capture because closing resets flags and never touches
  // the bytes.
  loop.capture.memory = &memory;
  for (const mark_case& c : cases) {
    memory = c.before;
    run_keyword(loop, keyword_id::news);
    run_keyword(loop, keyword_id::newsend);
    EXPECT_EQ(memory, c.kept) << "opened and closed";
    memory = c.before;
    run_keyword(loop, keyword_id::mail);
    capture_text_line(loop, "new");
    run_keyword(loop, keyword_id::mailend);
    EXPECT_EQ(memory, c.kept + "new\r\n");
  }
}

// A memory sink holds what the file would hold, counts the same bytes and
// names the same file, and no file is made.
TEST_F(capture_test, a_memory_sink_holds_what_the_file_would) {
  // One sequence for both sinks, so that any difference in the result comes from the sink and not
  // from the steps.
  const auto captures = [](run_loop_state& l) {
    run_keyword(l, keyword_id::mail);
    capture_clear(l);
    capture_space(l, "   ");
    // The continue mark counts just at the start of a line; here it is plain text, and the line
    // gets its CR LF. The Ctrl-Z is written like any other byte.
    capture_text_line(l, std::string("mark \x1a") + continue_mark + "x");
    run_keyword(l, keyword_id::news);
    capture_text_line(l, continue_mark + "both");
    run_keyword(l, keyword_id::mailend);
    capture_text_line(l, "news");
    run_keyword(l, keyword_id::newsline);
    run_keyword(l, keyword_id::mail);
    // capture_space passes its bytes on unchanged, which puts a Ctrl-Z 5 bytes before the end,
    // well inside the window for the next opening.
    capture_space(l, "\x1a tail");
    run_keyword(l, keyword_id::mailend);
    run_keyword(l, keyword_id::mail);  // opened again on the mark: the cut
    capture_text_line(l, "again");
    // Opened while the mail is still open, this joins the writer without another cut, and both
    // captures are left open for the caller.
    run_keyword(l, keyword_id::news);
  };
  captures(loop);
  // Must be read before capture_close_all, which clears the flag.
  const bool open_at_end = loop.capturing;
  capture_close_all(loop);
  const std::string in_file = log();
  // Counts the bytes written, not the size of the file: bytes that a later opening cuts off stay
  // in the count.
  const std::uint64_t file_bytes = state.capture_bytes;
  EXPECT_EQ(in_file.find(" tail"), std::string::npos) << in_file;
  // The file must be gone before the second half, or the check that the memory sink makes none
  // would prove nothing.
  ASSERT_EQ(unlink((dir + "/TAVERN.LOG").c_str()), 0);

  // A run state of its own starts the byte count afresh, so the two totals can be compared.
  run_state other;
  run_loop_state sunk{other};
  sunk.directory = loop.directory;
  sunk.full_name = loop.full_name;
  std::string memory;
  sunk.capture.memory = &memory;
  captures(sunk);
  EXPECT_EQ(sunk.capturing, open_at_end);
  EXPECT_EQ(sunk.capture.users, 2);
  capture_close_all(sunk);
  EXPECT_FALSE(sunk.capture.memory_open);
  EXPECT_EQ(memory, in_file);
  EXPECT_EQ(other.capture_bytes, file_bytes);
  // The memory sink takes the plain path and skips the search for a name in another case; the two
  // agree here because the directory held no such file.
  EXPECT_EQ(other.capture_path, state.capture_path);
  EXPECT_FALSE(file_exists(dir + "/TAVERN.LOG"));
  // With both flags cleared there is no open capture to write for, so the line is dropped without
  // an error.
  capture_text_line(sunk, "after the end");
  EXPECT_EQ(memory, in_file) << "a closed sink took a line";
}

TEST_F(capture_test, existing_file_in_another_case_is_added_to) {
  write_file(dir + "/tavern.log", "old\r\n");
  run_keyword(loop, keyword_id::mail);
  capture_text_line(loop, "new");
  run_keyword(loop, keyword_id::mailend);
  EXPECT_EQ(read_file(dir + "/tavern.log"), "old\r\nnew\r\n");
  // No second file was made under the upper-case name. This needs a file system that tells case
  // apart; elsewhere both names would lead to the same text.
  EXPECT_EQ(log(), "");
}

TEST_F(capture_test, closing_without_capture_and_reopening_do_nothing) {
  run_keyword(loop, keyword_id::mailend);
  run_keyword(loop, keyword_id::newsend);
  // Without an open news capture not even the separator is written, and no file is created.
  run_keyword(loop, keyword_id::newsline);
  EXPECT_TRUE(loop.line_handled);
  EXPECT_FALSE(file_exists(dir + "/TAVERN.LOG"));
  run_keyword(loop, keyword_id::news);
  // Returns before the writer is counted again. A count of 2 would keep the descriptor open after
  // the single @NEWSEND@.
  run_keyword(loop, keyword_id::news);
  EXPECT_EQ(loop.capture.users, 1);
  EXPECT_TRUE(file_exists(dir + "/TAVERN.LOG"));
  run_keyword(loop, keyword_id::newsend);
  EXPECT_EQ(log(), "");
  EXPECT_EQ(recorded_output(), "");
}

TEST_F(capture_test, lines_reach_the_file_while_the_capture_is_open) {
  run_keyword(loop, keyword_id::mail);
  run_keyword(loop, keyword_id::news);
  capture_text_line(loop, "first");
  // Read before any close: each piece has already been handed to the system with its own write.
  EXPECT_EQ(log(), "first\r\nfirst\r\n");
  // One call ends both captures, whatever the count, where the end commands would take two.
  capture_close_all(loop);
  EXPECT_FALSE(loop.capturing);
  EXPECT_FALSE(loop.mail_open);
  EXPECT_FALSE(loop.news_open);
  EXPECT_EQ(loop.capture.fd.get(), -1);
  EXPECT_EQ(loop.capture.users, 0);
  EXPECT_EQ(log(), "first\r\nfirst\r\n");
}

TEST_F(capture_test, file_that_cannot_be_created_is_a_runtime_error) {
  // The look finds no file, so creation is tried and fails because the folder itself is missing.
  loop.directory = dir + "/missing/";
  try {
    run_keyword(loop, keyword_id::mail);
    FAIL() << "the capture opened in a missing directory";
  } catch (const program_end& ended) {
    EXPECT_EQ(ended.code, 2);
    EXPECT_EQ(ended.message.rfind("Runtime error ", 0), 0u) << ended.message;
  }
  // The flags are set after the writer has opened, so the thrown error leaves them as they were.
  EXPECT_FALSE(loop.capturing);
  EXPECT_FALSE(loop.mail_open);
}

// A folder the user may not write (a script run where it was installed) is
// told apart: the message says what to do.
TEST_F(capture_test, folder_that_takes_no_file_names_the_way_out) {
  for (const int error : {EACCES, EROFS, ENOSPC}) {
    file_layer_reset();
    // The look before the opening finds no file, whether or not it fails itself, so the error
    // names creation rather than opening.
    fail_file_operations_from(1, error);  // every operation, so the opening of the capture too
    try {
      run_keyword(loop, keyword_id::mail);
      FAIL() << "the capture opened";
    } catch (const program_end& ended) {
      // The layer must work again before the checks and the next round; the same loop state can be
      // used because a failed opening leaves no capture open.
      file_layer_reset();
      EXPECT_EQ(ended.code, 2);
      EXPECT_EQ(ended.message.rfind("Runtime error " + std::to_string(error) + ": cannot create \"", 0), 0u)
          << ended.message;
      const bool advised =
          ended.message.ends_with("(the capture file lands beside the script: copy the script into a folder you can "
                                  "write and run it there)");
      EXPECT_EQ(advised, error != ENOSPC) << ended.message;
    }
  }
}

// Whole scripts run through the run loop, with the capture file beside them.
struct capture_script_test : ::testing::Test {
  run_state state;
  std::string dir;

  void SetUp() override {
    state = run_state{};
    state.player.name = "Mira";
    state.player.gold = 1500;
    state.player.hit_points = 20;
    state.player.hit_max = 20;
    state.player.sex = 5;
    state.status.spouse_name = " ";
    state.program_number = 1;
    dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
  }

  // Runs the script (lines joined with CR LF); returns what the screen shows.
  std::string run(const std::string& script, const std::string& keys = "k") {
    write_file(dir + "/TAVERN.ZYN", script);
    // A new recording starts with each run, so the returned text is that of this run alone, while
    // state and the log carry over.
    record_console(keys);
    // The directory needs its closing slash, since the capture path is joined from its parts
    // without adding one.
    run_script(state, script_request(dir + "/", "TAVERN.ZYN"));
    return recorded_output();
  }

  std::string log() const { return read_file(dir + "/TAVERN.LOG"); }
};

const std::string closing_pause = "{11}<{2}MoRE{11}>{2} \n";

TEST_F(capture_script_test, a_mail_run_twice_gives_both_runs) {
  // Names and values are filled in before the text is captured, so the gold of 1500 becomes
  // "1,500", while codes such as `2 stay in the log as they are.
  const std::string script =
      "@MAIL@\r\n`2Dear `0`n,\r\n`2you owe @*@GOLD@*@ coins.\r\n@MAILEND@\r\nSent.\r\n";
  const std::string mail = "`2Dear `0Mira,\r\n`2you owe 1,500 coins.\r\n";
  EXPECT_EQ(run(script), "Sent. \n" + closing_pause);
  EXPECT_EQ(log(), mail);
  EXPECT_EQ(run(script), "Sent. \n" + closing_pause);
  EXPECT_EQ(log(), mail + mail);
}

TEST_F(capture_script_test, news_entry_with_separator) {
  // The `l at the line's end drops its CR LF, so the next line's text runs on after "seen".
  run("@NEWS@\r\n  `0`n `2was seen`l\r\n at the inn.\r\n@NEWSLINE@\r\nafter\r\n");
  EXPECT_EQ(log(), "  `0Mira `2was seen at the inn.\r\n" + separator + "\r\n \r\n");
}

TEST_F(capture_script_test, flow_and_death_commands_do_not_act_inside_a_capture) {
  // Had @END@ or a kill command acted, the last line would not be shown. Of the commands inside
  // the mail, just @CLEAR@ and @SPACE@ leave something: a `c line and three blanks before "body".
  const std::string shown = run(
      "@MAIL@\r\n@MORE@\r\n@DELAY@\r\n@END@\r\n@KILL@\r\n@KILLSAVE@\r\n@CLEAR@\r\n"
      "@SPACE@ 3\r\nbody\r\n@MAILEND@\r\nstill running\r\n");
  EXPECT_EQ(shown, "still running \n" + closing_pause);
  EXPECT_EQ(log(), "`c\r\n   body\r\n");
  EXPECT_EQ(state.status.dead, 0);
  EXPECT_EQ(state.player.hit_points, 20);
  EXPECT_EQ(state.end_reason, 0);
  EXPECT_EQ(console().slept_ms, 0);
}

TEST_F(capture_script_test, kill_after_the_capture_ends_the_run) {
  // The same command twice: the first falls inside the news and does nothing, the second ends the
  // run before the last line.
  const std::string shown = run("@NEWS@\r\n@KILL@\r\n@NEWSEND@\r\n@KILL@\r\nnever shown\r\n");
  EXPECT_EQ(shown, " \n{10}   Oh, dear!  You seem to have gotten yourself killed!\n \n" + closing_pause);
  EXPECT_EQ(state.status.dead, 1);
  EXPECT_EQ(state.end_reason, 3);
  EXPECT_EQ(log(), "");
}

TEST_F(capture_script_test, file_ending_in_an_end_of_file_mark_is_continued) {
  write_file(dir + "/TAVERN.LOG", "first run\r\n\x1a");
  run("@NEWS@\r\nsecond run\r\n@NEWSEND@\r\n");
  EXPECT_EQ(log(), "first run\r\nsecond run\r\n");
}

TEST_F(capture_script_test, capture_left_open_reaches_the_file) {
  // @NEWSLINE@ closes the news alone, so the separator appears once and the last line goes to the
  // mail, which has no end command.
  run("@MAIL@\r\n@NEWS@\r\nto both\r\n@NEWSLINE@\r\nmail only\r\n");
  EXPECT_EQ(log(), "to both\r\nto both\r\n" + separator + "\r\n \r\nmail only\r\n");
}

}  // namespace

namespace {

// What stands under the capture file's name before the capture opens.
struct capture_place_case {
  // Becomes part of the test's name, so it may hold letters, digits and underscores and must
  // differ from case to case.
  const char* name;
  // Returns void because the ASSERT macros inside leave their function with a plain return.
  void (*make)(const std::string& log);  // makes it under the path `log`
  std::string refused;                   // the runtime error's reason; empty: the capture goes ahead
};

// GoogleTest finds this through the type's namespace; without it, a failing case would be printed
// as raw bytes.
void PrintTo(const capture_place_case& c, std::ostream* os) { *os << c.name; }

class capture_place : public capture_test, public ::testing::WithParamInterface<capture_place_case> {};

}  // namespace

// Only a regular file takes a capture, a link followed to one: anything else
// is a runtime error when the capture opens, before a line is written to it.
TEST_P(capture_place, only_a_regular_file_takes_the_capture) {
  const capture_place_case& c = GetParam();
  const std::string path = dir + "/TAVERN.LOG";
  // Made before the entry under test, so that a link to it leads to a real file.
  write_file(dir + "/target.txt", "old\r\n");
  c.make(path);
  if (c.refused.empty()) {
    run_keyword(loop, keyword_id::mail);
    capture_text_line(loop, "Dear Mira,");
    run_keyword(loop, keyword_id::mailend);
    EXPECT_EQ(read_file(dir + "/target.txt"), "old\r\nDear Mira,\r\n");
    return;
  }
  try {
    run_keyword(loop, keyword_id::mail);
    ADD_FAILURE() << "the capture opened on " << c.name;
  } catch (const program_end& end) {
    EXPECT_EQ(end.code, 2);
    // The number and its text are those of EINVAL, which the capture code chooses itself; the
    // opening of a pipe or device need not have failed.
    EXPECT_EQ(end.message,
              "Runtime error 22: cannot capture into \"" + path + "\": Invalid argument (" + c.refused + ")");
  }
  // A descriptor that turns out to be no regular file is closed before the writer takes it over.
  EXPECT_EQ(loop.capture.fd.get(), -1);
  EXPECT_EQ(read_file(dir + "/target.txt"), "old\r\n");
  // A link that leads nowhere is opened without the flag for creating, so its target does not come
  // into being.
  EXPECT_FALSE(file_exists(dir + "/nowhere"));
}

// The relative link targets are resolved from the folder of the link, which is the test's own
// directory.
INSTANTIATE_TEST_SUITE_P(
    capture, capture_place,
    ::testing::Values(
        capture_place_case{"link_to_a_file",
                           [](const std::string& log) { ASSERT_EQ(symlink("target.txt", log.c_str()), 0); }, ""},
        capture_place_case{"named_pipe", [](const std::string& log) { ASSERT_EQ(mkfifo(log.c_str(), 0600), 0); },
                           "it is a named pipe, not a regular file"},
        capture_place_case{"link_to_a_device",
                           [](const std::string& log) { ASSERT_EQ(symlink("/dev/zero", log.c_str()), 0); },
                           "it is a device, not a regular file"},
        capture_place_case{"link_to_nothing",
                           [](const std::string& log) { ASSERT_EQ(symlink("nowhere", log.c_str()), 0); },
                           "it is a symbolic link that leads to no file, not a regular file"}),
    [](const ::testing::TestParamInfo<capture_place_case>& info) { return std::string(info.param.name); });
