#include "console/terminal.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Feeds bytes to the console's keyboard through a pipe, as a terminal or a
// plain input would deliver them.
struct piped_keys {
  int fds[2] = {-1, -1};
  piped_keys(const std::string& bytes, bool as_terminal, bool close_after = true) {
    record_console();
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    if (close_after) close_writer();
    console().in_fd = fds[0];
    console().in_tty = as_terminal;
  }
  void close_writer() {
    if (fds[1] >= 0) close(fds[1]);
    fds[1] = -1;
  }
  ~piped_keys() {
    close_writer();
    close(fds[0]);
  }
};

std::vector<int> all_keys() {
  std::vector<int> keys;
  for (int k; (k = read_key()) >= 0;) keys.push_back(k);
  return keys;
}

TEST(keyboard, terminal_sequences_become_scan_codes) {
  struct key_case {
    std::string bytes;
    std::vector<int> keys;
  } cases[] = {
      {"\x1b[A\x1b[B\x1b[D\x1b[C", {0, 72, 0, 80, 0, 75, 0, 77}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~", {0, 71, 0, 79, 0, 71, 0, 79, 0, 71, 0, 79}},
      {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {0, 73, 0, 81, 0, 82, 0, 83}},
      {"\x1bOP\x1bOS\x1b[15~\x1b[17~\x1b[21~", {0, 59, 0, 62, 0, 63, 0, 64, 0, 68}},
      {"\x1b[1;5A", {0, 72}},             // with a modifier
      {"\x1b[200~a", {'a'}},               // an unknown sequence leaves nothing behind
      {"\x1b", {27}},                      // a lone Escape
      {"\x1bx", {'x'}},                    // Alt and a key
      {"\r", {13}},
      {"\xc3\xa9", {0x82}},                // é typed on a UTF-8 terminal: its code page 437 byte
  };
  for (const auto& c : cases) {
    piped_keys keys(c.bytes, true);
    console().utf8 = true;
    EXPECT_EQ(all_keys(), c.keys) << c.bytes;
  }
}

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
  record_console();
  try {
    runtime_error(2, "cannot open", "GAME.ZYN");
    FAIL();
  } catch (const program_ended& e) {
    EXPECT_EQ(e.code, 2);
    EXPECT_EQ(e.message, "Runtime error 2: cannot open \"GAME.ZYN\": No such file or directory");
  }
  EXPECT_THROW(program_exit(0), program_ended);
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
  EXPECT_GE(steady_ms() - start, 55);
}

}  // namespace
