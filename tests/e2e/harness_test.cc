// Tests of the harness itself, on small /bin/sh commands whose output is known.
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

// Starts /bin/sh -c with the command.
testing::AssertionResult start_sh(term_session& t, const std::string& command, const term_options& options = {}) {
  // The shell is the program itself, so $$ in a command is t.pid.
  return term_start(t, "/bin/sh", {"-c", command}, options);
}

// Prints one X per colour code, so that the column of a cell is also its index in the table of
// cases.
TEST(harness, colour_sequences_map_to_pc_colours) {
  struct colour_case {
    int sgr;
    int pc;
  };
  const std::vector<colour_case> cases = {
      {30, 0},  {31, 4},  {32, 2},  {33, 6},  {34, 1},  {35, 5},  {36, 3},  {37, 7},
      {90, 8},  {91, 12}, {92, 10}, {93, 14}, {94, 9},  {95, 13}, {96, 11}, {97, 15},
  };
  std::string command = "printf '";
  for (const colour_case& c : cases) command += "\\033[" + std::to_string(c.sgr) + "mX";
  // The N after the reset lands in column 16, right behind the 16 coloured cells. "done" comes
  // last, so once it shows, the row above is complete.
  command += "\\033[0mN\\n'; echo done";
  term_session t;
  ASSERT_TRUE(start_sh(t, command));
  ASSERT_TRUE(term_wait_for_text(t, "done"));
  ASSERT_EQ(term_row_text(t, 0), std::string(cases.size(), 'X') + "N");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(term_cell_colour(t, 0, static_cast<int>(i)), cases[i].pc) << "SGR " << cases[i].sgr;
  }
  EXPECT_EQ(term_cell_colour(t, 0, static_cast<int>(cases.size())), -1) << "after SGR 0";
  // Black that was asked for is 0, which must stay distinct from the default colour, -1.
  EXPECT_EQ(term_cell_colour(t, 0, 0), 0);
}

TEST(harness, cells_show_characters_blink_and_positions) {
  term_session t;
  // The cursor jumps five cells after "ab", leaving columns 2 to 6 unwritten and putting "xy" at
  // 7. The second row is U+2554 as three octal bytes, a blinking B and a plain N.
  ASSERT_TRUE(start_sh(t, "printf 'ab\\033[5Cxy\\n\\342\\225\\224\\033[5mB\\033[25mN\\n'; echo done"));
  ASSERT_TRUE(term_wait_for_text(t, "done"));
  term_pos p = term_find(t, "xy");
  EXPECT_EQ(p.row, 0);
  EXPECT_EQ(p.col, 7);
  EXPECT_EQ(term_cell_char(t, 0, 2), U'\0') << "a cell never written to";
  EXPECT_EQ(term_cell_char(t, 1, 0), U'\u2554');
  EXPECT_EQ(term_row_text(t, 1), "\u2554BN");
  EXPECT_EQ(term_find(t, "BN").col, 1) << "columns count cells, not bytes";
  EXPECT_TRUE(term_cell_blink(t, 1, 1));
  EXPECT_FALSE(term_cell_blink(t, 1, 2));
  EXPECT_EQ(term_find(t, "nowhere").row, -1);
  // The screen shows no escape sequences, so this one can only come from the raw bytes.
  EXPECT_NE(term_output(t).find("\x1b[5m"), std::string::npos);
}

TEST(harness, exit_status_and_signal) {
  struct exit_case {
    const char* command;
    int code;
    int signal;
  };
  const std::vector<exit_case> cases = {
      {"exit 0", 0, 0},
      {"exit 3", 3, 0},
      {"kill -TERM $$", -1, SIGTERM},
      {"kill -INT $$", -1, SIGINT},
  };
  for (const exit_case& c : cases) {
    SCOPED_TRACE(c.command);
    // Declared inside the loop, so that the destructor closes one run before the next starts.
    term_session t;
    ASSERT_TRUE(start_sh(t, c.command));
    ASSERT_TRUE(term_wait_exit(t));
    EXPECT_EQ(term_exit_code(t), c.code);
    EXPECT_EQ(term_exit_signal(t), c.signal);
  }
}

TEST(harness, typed_keys_reach_the_program) {
  term_session t;
  // The terminal echoes the typed "hello" too; the prefix "got:" shows that the text went through
  // the program.
  ASSERT_TRUE(start_sh(t, "read line; echo \"got:$line\""));
  term_send(t, "hello");
  term_send(t, key_enter);
  ASSERT_TRUE(term_wait_for_text(t, "got:hello"));
  ASSERT_TRUE(term_wait_exit(t));
  EXPECT_EQ(term_exit_code(t), 0);
}

TEST(harness, ctrl_c_interrupts_the_program) {
  term_session t;
  // exec makes sleep the program itself, so the signal that ends it is the one reported, with no
  // shell in between.
  ASSERT_TRUE(start_sh(t, "echo ready; exec sleep 30"));
  ASSERT_TRUE(term_wait_for_text(t, "ready"));
  term_send(t, key_ctrl_c);
  ASSERT_TRUE(term_wait_exit(t));
  EXPECT_EQ(term_exit_signal(t), SIGINT);
}

TEST(harness, ctrl_z_stops_the_program_and_continue_resumes_it) {
  term_session t;
  ASSERT_TRUE(start_sh(t, "echo ready; read line; echo \"got:$line\""));
  ASSERT_TRUE(term_wait_for_text(t, "ready"));
  term_send(t, key_ctrl_z);
  // Continuing before the stop has happened would let SIGCONT pass without effect and leave the
  // program stopped afterwards.
  ASSERT_TRUE(term_wait_stopped(t));
  term_continue(t);
  term_send(t, "on\r");
  ASSERT_TRUE(term_wait_for_text(t, "got:on"));
  ASSERT_TRUE(term_wait_exit(t));
  EXPECT_EQ(term_exit_code(t), 0);
}

TEST(harness, environment_size_and_folder) {
  struct env_case {
    std::vector<std::string> env;
    std::string expected;
  };
  // In order: the defaults, replaced locale entries, a variable that is otherwise filtered out
  // plus another TERM, and a bare name that removes its entry.
  const std::vector<env_case> cases = {
      {{}, "[xterm-256color|C.UTF-8|C.UTF-8|unset]"},
      {{"LC_ALL=C", "LANG=C"}, "[xterm-256color|C|C|unset]"},
      {{"NO_COLOR=1", "TERM=dumb"}, "[dumb|C.UTF-8|C.UTF-8|1]"},
      {{"LC_ALL"}, "[xterm-256color|C.UTF-8||unset]"},
  };
  for (const env_case& c : cases) {
    SCOPED_TRACE(c.expected);
    term_session t;
    term_options options;
    options.env = c.env;
    // ${NO_COLOR-unset} prints "unset" only for a missing variable, whereas a removed LC_ALL
    // prints as nothing between the bars.
    ASSERT_TRUE(start_sh(t, "echo \"[$TERM|$LANG|$LC_ALL|${NO_COLOR-unset}]\"", options));
    ASSERT_TRUE(term_wait_exit(t));
    EXPECT_EQ(term_row_text(t, 0), c.expected);
  }

  term_session t;
  term_options options;
  options.working_dir = "/tmp";
  ASSERT_TRUE(start_sh(t, "stty size; pwd", options));
  ASSERT_TRUE(term_wait_exit(t));
  // stty prints rows before columns; these are the defaults of term_options.
  EXPECT_EQ(term_row_text(t, 0), "25 80");
  EXPECT_EQ(term_row_text(t, 1), "/tmp");
}

TEST(harness, terminal_mode_is_read_during_and_after_the_run) {
  term_session t;
  ASSERT_TRUE(start_sh(t, "stty raw -echo; echo ready; read x"));
  // "ready" is printed after stty has run, so the mode read next is the changed one.
  ASSERT_TRUE(term_wait_for_text(t, "ready"));
  EXPECT_FALSE(term_is_raw(t.initial_mode));
  EXPECT_TRUE(term_is_raw(term_mode(t)));
  EXPECT_FALSE(term_same_mode(t.initial_mode, term_mode(t)));
  term_send(t, "\n");  // raw mode: a carriage return no longer ends the line
  ASSERT_TRUE(term_wait_exit(t));
  // Nothing restored the mode, and the harness still sees it after the end.
  EXPECT_TRUE(term_is_raw(term_mode(t)));

  term_session cooked;
  // Turns echo off and on again, so the final mode must equal the initial one in each compared
  // field.
  ASSERT_TRUE(start_sh(cooked, "stty -echo; stty echo"));
  ASSERT_TRUE(term_wait_exit(cooked));
  EXPECT_TRUE(term_same_mode(cooked.initial_mode, term_mode(cooked)));
}

TEST(harness, waits_fail_clearly_and_in_time) {
  term_session running;
  ASSERT_TRUE(start_sh(running, "echo shown; exec sleep 30"));
  ASSERT_TRUE(term_wait_for_text(running, "shown"));
  testing::AssertionResult missing = term_wait_for_text(running, "never shown", 200);
  EXPECT_FALSE(missing);
  EXPECT_NE(std::string(missing.message()).find("did not appear within 200 ms"), std::string::npos);
  // The dump numbers rows with a width of two, hence the blank before the 0.
  EXPECT_NE(std::string(missing.message()).find(" 0|shown"), std::string::npos) << missing.message();
  EXPECT_FALSE(term_wait_exit(running, 100));

  term_session ended;
  ASSERT_TRUE(start_sh(ended, "echo bye"));
  // Uses the default timeout of 5000 ms, but the end of the program is what stops the wait, with a
  // message of its own.
  testing::AssertionResult gone = term_wait_for_text(ended, "never shown");
  EXPECT_FALSE(gone);
  EXPECT_NE(std::string(gone.message()).find("ended without showing"), std::string::npos) << gone.message();
}

TEST(harness, closing_kills_a_running_program) {
  term_session t;
  ASSERT_TRUE(start_sh(t, "echo ready; exec sleep 30"));
  ASSERT_TRUE(term_wait_for_text(t, "ready"));
  pid_t pid = t.pid;
  term_close(t);
  EXPECT_TRUE(t.ended);
  EXPECT_EQ(term_exit_signal(t), SIGKILL);
  EXPECT_NE(kill(pid, 0), 0) << "the program is gone";
}

TEST(harness, a_program_that_cannot_start_exits_127) {
  term_session t;
  // Starting succeeds here, because the process is forked and reported before execve is tried.
  ASSERT_TRUE(term_start(t, "/nonexistent/program", {}));
  ASSERT_TRUE(term_wait_exit(t));
  EXPECT_EQ(term_exit_code(t), 127);
  // Works after the end as well, since the screen is kept until term_close.
  EXPECT_TRUE(term_wait_for_text(t, "cannot run the program"));
}

}  // namespace
