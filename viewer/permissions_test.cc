// Files the viewer may not read and files the cleaner may not delete. Each
// check runs in a child process without privileges, so that the permissions
// hold also when the tests run as root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "console/strings.h"
#include "console/terminal.h"
#include "test_support.h"
#include "viewer/news_cleaner.h"
#include "viewer/viewer.h"

namespace {

constexpr uid_t nobody = 65534;

// Gives up root in a child process; false when that fails.
bool drop_privileges() {
  if (geteuid() != 0) return true;
  return setgid(nobody) == 0 && setuid(nobody) == 0;
}

// Exit codes of the children: 0 when what they saw was right.
enum child_result { child_ok = 0, child_no_drop = 1, child_returned = 2, child_wrong = 3 };

int status_of(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

struct locked_folder : testing::Test {
  std::string dir;
  void SetUp() override {
    dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);  // the unprivileged child must reach it
  }
};

TEST_F(locked_folder, unreadable_file_is_reported_as_missing) {
  const std::string secret = dir + "/secret.txt";
  write_file(secret, "hidden\r\n");
  ASSERT_EQ(chmod(secret.c_str(), 0), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!drop_privileges()) _exit(child_no_drop);
    record_console();
    console().program = "tintview";
    const tintview_result ended = run_tintview(secret);
    const std::string report = "{15}  File {11}\"" + upper_case(secret) + "\" {15}does not exist! \n";
    const bool said = ended.message == "tintview: " + secret + ": Permission denied";
    _exit(ended.exit_code == 2 && said && recorded_output().find(report) != std::string::npos ? child_ok : child_wrong);
  }
  EXPECT_EQ(status_of(child), child_ok);
}

TEST_F(locked_folder, undeletable_file_ends_with_a_runtime_error_after_a_while) {
  const std::string sub = dir + "/ro";
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  const std::string news = sub + "/LOGNOW.TMP";
  write_file(news, "the news\r\n");
  ASSERT_EQ(chmod(sub.c_str(), 0555), 0);  // nobody may delete in it
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!drop_privileges()) _exit(child_no_drop);
    record_console();
    const auto start = std::chrono::steady_clock::now();
    try {
      delete_with_message(news);
    } catch (const program_end& ended) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const std::string expected = "Runtime error 13: cannot delete \"" + news + "\"";
      const bool right = ended.code == 2 && ended.message.rfind(expected, 0) == 0 && seconds >= 2.9 &&
                         seconds <= 4.5 && recorded_output().empty();
      _exit(right ? child_ok : child_wrong);
    }
    _exit(child_returned);
  }
  EXPECT_EQ(status_of(child), child_ok);
  EXPECT_EQ(read_file(news), "the news\r\n");
  chmod(sub.c_str(), 0755);
}

}  // namespace
