#include "interpreter/capture.h"

#include <gtest/gtest.h>

#include <string>

#include "console/terminal.h"
#include "interpreter/text_substitution.h"
#include "test_support.h"

namespace {

const std::string separator =
    "     `!-`%=`!-`%=`!-`%=`!-`%=      `!-`%=`!-`%=`!-`%=      `!-`%=`!-`%=`!-`%=     "
    "`!-`%=`!-`%=`!-`%=";

// A run-loop state whose first script is DIR/TAVERN.ZYN.
struct capture_test : ::testing::Test {
  std::string dir;
  run_loop_state loop;

  void SetUp() override {
    record_console();
    dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    loop.directory = dir + "/";
    loop.full_name = "TAVERN.ZYN";
  }
  void TearDown() override { capture_close_all(loop); }

  std::string log() const { return read_file(dir + "/TAVERN.LOG"); }
};

TEST_F(capture_test, path_is_the_first_scripts_base_name) {
  EXPECT_EQ(capture_path(loop), dir + "/TAVERN.LOG");
  loop.full_name = "a.b.zyn";
  EXPECT_EQ(capture_path(loop), dir + "/a.LOG");
  loop.full_name = "plain";
  EXPECT_EQ(capture_path(loop), dir + "/plain.LOG");
  loop.directory = "";
  loop.full_name = ".zyn";
  EXPECT_EQ(capture_path(loop), ".LOG");
}

TEST_F(capture_test, mail_of_two_runs_collects_in_the_file) {
  for (int run = 0; run < 2; ++run) {
    run_loop_state fresh;
    fresh.directory = loop.directory;
    fresh.full_name = loop.full_name;
    command_mail(fresh);
    EXPECT_TRUE(fresh.line_handled);
    EXPECT_TRUE(fresh.capturing);
    EXPECT_TRUE(fresh.mail_open);
    capture_text_line(fresh, "`2Dear `0Mira,");
    capture_text_line(fresh, "");
    command_mailend(fresh);
    EXPECT_FALSE(fresh.capturing);
    EXPECT_FALSE(fresh.mail_open);
    EXPECT_EQ(fresh.capture.fd, -1);
  }
  EXPECT_EQ(log(), "`2Dear `0Mira,\r\n\r\n`2Dear `0Mira,\r\n\r\n");
  EXPECT_EQ(recorded_output(), "");
}

TEST_F(capture_test, continued_line_joins_the_next) {
  command_news(loop);
  capture_text_line(loop, continue_mark + "You wait");
  capture_text_line(loop, " and wait.");
  capture_text_line(loop, continue_mark);
  capture_text_line(loop, "x");
  command_newsend(loop);
  EXPECT_EQ(log(), "You wait and wait.\r\nx\r\n");
}

TEST_F(capture_test, newsline_writes_separator_and_one_blank_line) {
  ASSERT_EQ(separator.size(), 100u);
  command_news(loop);
  capture_text_line(loop, "`0Mira `2found a gem.");
  command_newsline(loop);
  EXPECT_TRUE(loop.line_handled);
  EXPECT_FALSE(loop.news_open);
  EXPECT_FALSE(loop.capturing);
  EXPECT_EQ(loop.capture.fd, -1);
  EXPECT_EQ(log(), "`0Mira `2found a gem.\r\n" + separator + "\r\n \r\n");
}

TEST_F(capture_test, clear_and_space_go_to_each_open_capture) {
  command_mail(loop);
  capture_clear(loop);
  capture_space(loop, "   ");
  capture_text_line(loop, "a");
  command_news(loop);
  EXPECT_EQ(loop.capture.users, 2);
  capture_text_line(loop, "both");
  capture_clear(loop);
  capture_space(loop, "  ");
  command_mailend(loop);
  EXPECT_TRUE(loop.capturing);
  EXPECT_GE(loop.capture.fd, 0);
  capture_text_line(loop, "news");
  command_newsline(loop);
  EXPECT_FALSE(loop.capturing);
  EXPECT_EQ(log(), "`c\r\n   a\r\nboth\r\nboth\r\n`c\r\n`c\r\n    news\r\n" + separator + "\r\n \r\n");
}

TEST_F(capture_test, end_of_file_mark_in_the_last_128_bytes_is_cut) {
  struct mark_case {
    std::string before;
    std::string kept;
  };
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
    command_news(loop);
    command_newsend(loop);
    EXPECT_EQ(log(), c.kept) << "opened and closed";
    write_file(dir + "/TAVERN.LOG", c.before);
    command_mail(loop);
    capture_text_line(loop, "new");
    command_mailend(loop);
    EXPECT_EQ(log(), c.kept + "new\r\n");
  }
}

TEST_F(capture_test, existing_file_in_another_case_is_added_to) {
  write_file(dir + "/tavern.log", "old\r\n");
  command_mail(loop);
  capture_text_line(loop, "new");
  command_mailend(loop);
  EXPECT_EQ(read_file(dir + "/tavern.log"), "old\r\nnew\r\n");
  EXPECT_EQ(log(), "");
}

TEST_F(capture_test, closing_without_capture_and_reopening_do_nothing) {
  command_mailend(loop);
  command_newsend(loop);
  command_newsline(loop);
  EXPECT_TRUE(loop.line_handled);
  EXPECT_FALSE(file_exists(dir + "/TAVERN.LOG"));
  command_news(loop);
  command_news(loop);
  EXPECT_EQ(loop.capture.users, 1);
  EXPECT_TRUE(file_exists(dir + "/TAVERN.LOG"));
  command_newsend(loop);
  EXPECT_EQ(log(), "");
  EXPECT_EQ(recorded_output(), "");
}

TEST_F(capture_test, lines_reach_the_file_while_the_capture_is_open) {
  command_mail(loop);
  command_news(loop);
  capture_text_line(loop, "first");
  EXPECT_EQ(log(), "first\r\nfirst\r\n");
  capture_close_all(loop);
  EXPECT_FALSE(loop.capturing);
  EXPECT_FALSE(loop.mail_open);
  EXPECT_FALSE(loop.news_open);
  EXPECT_EQ(loop.capture.fd, -1);
  EXPECT_EQ(loop.capture.users, 0);
  EXPECT_EQ(log(), "first\r\nfirst\r\n");
}

TEST_F(capture_test, file_that_cannot_be_created_is_a_runtime_error) {
  loop.directory = dir + "/missing/";
  try {
    command_mail(loop);
    FAIL() << "the capture opened in a missing directory";
  } catch (const program_ended& ended) {
    EXPECT_EQ(ended.code, 2);
    EXPECT_EQ(ended.message.rfind("Runtime error ", 0), 0u) << ended.message;
  }
  EXPECT_FALSE(loop.capturing);
  EXPECT_FALSE(loop.mail_open);
}

}  // namespace
