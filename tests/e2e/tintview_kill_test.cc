// The built tintview killed (SIGKILL) at random moments while it cleans a large
// news file: afterwards the news file is always there, with its old content or
// with its cleaned content, never partial.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

using clock_type = std::chrono::steady_clock;

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Starts tintview on the news file in the folder, without a terminal or waits.
pid_t start_viewer(const std::string& folder) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd < 0 || chdir(folder.c_str()) != 0) _exit(127);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    execl(TINTVIEW_BIN, TINTVIEW_BIN, "--no-delay", "--color=never", "lognow.txt", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST(tintview_kill, news_file_survives_kill_at_any_moment) {
  scratch_folder temp;
  ASSERT_FALSE(temp.path.empty());
  const std::string& folder = temp.path;
  const std::string news_path = folder + "/LOGNOW.TXT";

  std::string old_news;
  std::string cleaned_news;
  for (int i = 0; i < 120000; ++i) {
    const std::string text = "`2A red dragon flew over the town, sighting " + std::to_string(i) + "\r\n";
    old_news += (i % 2 == 0 ? "`." : "  ") + text;
    cleaned_news += "  " + text;
  }

  // One whole run gives the time span to spread the kills over.
  write_bytes(news_path, old_news);
  const auto start = clock_type::now();
  const int whole_status = wait_for(start_viewer(folder));
  const auto whole_us = std::chrono::duration_cast<std::chrono::microseconds>(clock_type::now() - start).count();
  ASSERT_TRUE(WIFEXITED(whole_status) && WEXITSTATUS(whole_status) == 0);
  ASSERT_TRUE(read_bytes(news_path) == cleaned_news);

  std::random_device device;
  const unsigned seed = device();
  SCOPED_TRACE("seed " + std::to_string(seed) + ", whole run " + std::to_string(whole_us) + " us");
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(0, whole_us);

  int old_seen = 0;
  int cleaned_seen = 0;
  for (int round = 0; round < 30; ++round) {
    write_bytes(news_path, old_news);
    const pid_t viewer = start_viewer(folder);
    ASSERT_GT(viewer, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(viewer, SIGKILL);
    wait_for(viewer);

    ASSERT_TRUE(std::filesystem::is_regular_file(news_path)) << "news file missing in round " << round;
    const std::string news = read_bytes(news_path);
    if (news == old_news) {
      ++old_seen;
    } else {
      ASSERT_TRUE(news == cleaned_news) << "partial or damaged news file in round " << round << " (" << news.size()
                                        << " bytes)";
      ++cleaned_seen;
    }
    // The locks and the temporary file of a killed run are stale; a new run
    // would wait three seconds for each lock.
    for (const char* leftover : {"lognow.txX", "lognow.tmX", "LOGNOW.TMP"}) {
      std::filesystem::remove(folder + "/" + leftover);
    }
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(cleaned_seen, 0);
}

}  // namespace
