/*
 * Checks the console's keyboard, its recording mode, its way out and its clock without a real
 * terminal. Keys come from a string or through a pipe whose read end takes the place of standard
 * input, so the decoding runs on real descriptors. The tests share the one global console, so
 * those that use it start it afresh with record_console and only then set the fields they need.
 */
#include "console/terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/file_system.h"
#include "test_support.h"

namespace {

// Feeds bytes to the console's keyboard through a pipe, as a terminal or a
// plain input would deliver them.
struct piped_keys {
  int fds[2] = {-1, -1};
  // The console is started afresh first, since that would undo the descriptor and terminal flag
  // set below. The bytes are written before anything reads them, so they must fit in the pipe's
  // buffer.
  piped_keys(const std::string& bytes, bool as_terminal, bool close_after = true) {
    record_console();
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    if (close_after) close_writer();
    console().input.fd = fds[0];
    console().in_tty = as_terminal;
  }
  // May be called twice: the -1 keeps the destructor from closing a descriptor that a test has
  // closed already.
  void close_writer() {
    if (fds[1] >= 0) close(fds[1]);
    fds[1] = -1;
  }
  ~piped_keys() {
    close_writer();
    close(fds[0]);
  }
};

// Needs the writer closed: on an open, empty pipe read_key would wait instead of returning -1.
std::vector<int> all_keys() {
  std::vector<int> keys;
  for (int k; (k = read_key()) >= 0;) keys.push_back(k);
  return keys;
}

// The writer stays open, so the end of input cannot be what settles that the escape stands alone.
TEST(keyboard, lone_escape_is_told_by_a_short_wait) {
  piped_keys keys("\x1b", true, false);
  std::int64_t start = steady_ms();
  EXPECT_EQ(read_key(), 27);
  EXPECT_LT(steady_ms() - start, 1000);
  keys.close_writer();
  EXPECT_EQ(read_key(), -1);
}

TEST(keyboard, plain_input_bytes_are_keys_and_line_feed_is_enter) {
  piped_keys keys("y\n\x1b[A", false);
  EXPECT_EQ(all_keys(), (std::vector<int>{'y', 13, 27, '[', 'A'}));
  EXPECT_TRUE(console().input_ended);
}

TEST(keyboard, a_key_is_waiting_exactly_when_input_is_unread) {
  piped_keys keys("k", false, false);
  EXPECT_TRUE(key_waiting());
  EXPECT_EQ(read_key(), 'k');
  EXPECT_FALSE(key_waiting());  // open but empty
  keys.close_writer();
  EXPECT_FALSE(key_waiting());  // ended
  EXPECT_EQ(read_key(), -1);
}

TEST(program_end, runtime_error_names_number_action_and_file) {
  try {
    end_with_runtime_error(2, "cannot open", "GAME.ZYN");
    FAIL();
  } catch (const program_end& e) {
    EXPECT_EQ(e.code, 2);
    EXPECT_EQ(e.message, "Runtime error 2: cannot open \"GAME.ZYN\": No such file or directory");
  }
}

TEST(recording, starts_every_piece_of_console_state_afresh) {
  record_console("ab");
  console().input.pushed_back = 'x';
  console().pending.push_back('y');
  console().input_ended = true;
  // 99 is only a number for the list, which the fresh start must empty before anything syncs it.
  register_open_output(99);
  console().foreground = 3;
  record_file_operations();
  fail_file_operation(2, EIO);
  record_console("k");
  EXPECT_EQ(file_layer().fault.at, 0u);
  EXPECT_FALSE(file_layer().recording);
  EXPECT_EQ(console().input.pushed_back, -1);
  EXPECT_TRUE(console().pending.empty());
  EXPECT_FALSE(console().input_ended);
  EXPECT_EQ(open_output_count(), 0);
  EXPECT_EQ(console().foreground, 7);
  EXPECT_EQ(read_key(), 'k');
}

// An output still open when the program ends (a capture file) reaches the
// disk before the exit: the ending syncs every registered output.
TEST(recording, the_way_out_syncs_every_open_output) {
  record_console();
  const std::string path = make_temp_dir() + "/out";
  const int fd = fs_open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  register_open_output(fd);
  record_file_operations();
  EXPECT_EQ(console_finish(3, ""), 3);
  EXPECT_EQ(file_journal({"fsync"}), std::vector<std::string>{"fsync fd " + std::to_string(fd)});
  // Taken off the list before it is closed, so that the list holds no closed descriptor.
  unregister_open_output(fd);
  fs_close(fd);
  record_console();
}

TEST(clock, virtual_time_moves_only_by_the_waits) {
  record_console();
  console().virtual_clock = true;
  console().clock_ms = 1000;
  console().day_centiseconds = 4242;
  sleep_ms(3500);
  EXPECT_EQ(steady_ms(), 4500);
  EXPECT_EQ(time_of_day_centiseconds(), 4242);
  // With no_delay set, wait_ms would add to slept_ms and return before moving the clock; now 4500
  // + 250 gives 4750.
  console().no_delay = false;
  wait_ms(250);
  EXPECT_EQ(steady_ms(), 4750);
}

TEST(clock, waits_are_skipped_with_no_delay_but_counted) {
  record_console();
  std::int64_t start = steady_ms();
  wait_ms(3000);
  EXPECT_LT(steady_ms() - start, 500);
  EXPECT_EQ(console().slept_ms, 3000);
  console().no_delay = false;
  start = steady_ms();
  wait_ms(60);
  // steady_ms cuts to whole milliseconds, so a 60 ms wait may read slightly short.
  EXPECT_GE(steady_ms() - start, 55);
}

}  // namespace
