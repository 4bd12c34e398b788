// Fault tests of the news cleaner: a cleaner killed at random moments never
// leaves the news file missing or partial, and lines another program adds
// under the lock protocol while the cleaner runs are never lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "console/files.h"
#include "console/terminal.h"
#include "test_support.h"
#include "viewer/news_cleaner.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Each test runs in an empty folder as the current directory.
struct fault_folder : testing::Test {
  std::string old_dir;
  void SetUp() override {
    ASSERT_FALSE(enter_temp_dir(old_dir).empty());
    record_console();
  }
  void TearDown() override { ASSERT_EQ(chdir(old_dir.c_str()), 0); }
};

// Starts a process that cleans the news file of the current directory and ends.
pid_t start_cleaner() {
  const pid_t pid = fork();
  if (pid == 0) {
    record_console();
    clean_news_file();
    _exit(0);
  }
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST_F(fault_folder, killed_cleaner_leaves_old_or_cleaned_news) {
  // About 8 MB of news, every third line with the code to repair.
  const news_texts texts = numbered_news(150000, 3);
  const std::string& old_news = texts.old_news;
  const std::string& cleaned_news = texts.cleaned_news;

  // How long one whole cleaning takes, from the start of the process to its end.
  write_file("LOGNOW.TXT", old_news);
  auto start = clock_type::now();
  const pid_t first = start_cleaner();
  ASSERT_GT(first, 0);
  const int first_status = wait_for(first);
  ASSERT_TRUE(WIFEXITED(first_status) && WEXITSTATUS(first_status) == 0);
  const auto whole_us = std::chrono::duration_cast<std::chrono::microseconds>(clock_type::now() - start).count();
  ASSERT_EQ(read_file("LOGNOW.TXT"), cleaned_news);

  std::random_device device;
  const unsigned seed = device();
  SCOPED_TRACE("seed " + std::to_string(seed) + ", whole cleaning " + std::to_string(whole_us) + " us");
  std::mt19937 random(seed);
  // Kill moments spread over the whole run and as long again after it, so that
  // a slower run under load still sees kills before and after the replacement.
  std::uniform_int_distribution<long> moment(0, whole_us * 2);

  int old_seen = 0;
  int cleaned_seen = 0;
  for (int round = 0; round < 40; ++round) {
    write_file("LOGNOW.TXT", old_news);
    const pid_t cleaner = start_cleaner();
    ASSERT_GT(cleaner, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(cleaner, SIGKILL);
    wait_for(cleaner);

    const std::string news = read_file("LOGNOW.TXT");
    ASSERT_TRUE(file_exists("LOGNOW.TXT")) << "round " << round;
    if (news == old_news) {
      ++old_seen;
    } else {
      ASSERT_EQ(news.size(), cleaned_news.size()) << "partial news file in round " << round;
      ASSERT_TRUE(news == cleaned_news) << "damaged news file in round " << round;
      ++cleaned_seen;
    }
    // A killed cleaner leaves its locks and temporary file; the next run would
    // wait three seconds for each lock, so they go here.
    for (const char* leftover : {"lognow.txX", "lognow.tmX", "LOGNOW.TMP"}) ::unlink(leftover);
  }
  // The kills fell both before and after the news file was replaced.
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(cleaned_seen, 0);
}

// Another program of the board: adds lines to the news file, each under the lock.
void append_news_lines(int count) {
  for (int i = 0; i < count; ++i) {
    lock_file("lognow.txt");
    const int fd = ::open("LOGNOW.TXT", O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) _exit(10);  // the news file was missing
    const std::string line = "`.added line " + std::to_string(i) + "\r\n";
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(11);
    ::close(fd);
    unlock_file("lognow.txt");
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

TEST_F(fault_folder, lines_added_under_the_lock_while_cleaning_are_kept) {
  std::string news;
  for (int i = 0; i < 20000; ++i) news += "`.old line " + std::to_string(i) + "\r\n";
  write_file("LOGNOW.TXT", news);

  constexpr int added = 100;
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    record_console();
    append_news_lines(added);
    _exit(0);
  }
  int cleanings = 0;
  int status = 0;
  for (;;) {
    clean_news_file();
    ++cleanings;
    const pid_t done = waitpid(other, &status, WNOHANG);
    if (done == other) break;
    ASSERT_EQ(done, 0);
    // A short gap between two cleanings, as between two runs of the viewer:
    // without it the other program would hardly ever find the lock free.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(WIFEXITED(status)) << "the other program did not end normally";
  ASSERT_EQ(WEXITSTATUS(status), 0) << "10: the news file was missing; 11: a write failed";
  EXPECT_GE(cleanings, 3) << "the cleanings did not overlap the additions";
  clean_news_file();

  // Every line is there once, in order, cleaned.
  std::string expected;
  for (int i = 0; i < 20000; ++i) expected += "  old line " + std::to_string(i) + "\r\n";
  for (int i = 0; i < added; ++i) expected += "  added line " + std::to_string(i) + "\r\n";
  EXPECT_TRUE(read_file("LOGNOW.TXT") == expected) << "lines lost, doubled or out of order";
  EXPECT_EQ(recorded_output(), "");
}

}  // namespace
