// The news cleaner among the game's other writers: a news file reached
// through a symbolic link is cleaned where it really is, under the locks
// there; a writer that takes the lock for stale and adds a line while the
// clean runs never loses its line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "console/file_system.h"
#include "console/files.h"
#include "console/program_end.h"
#include "console/terminal.h"
#include "test_support.h"
#include "viewer/news_cleaner.h"

namespace {

bool path_exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Each test runs in a fresh folder as the current directory, with a recording console.
struct writers_folder : testing::Test {
  std::string old_dir;
  std::string dir;
  void SetUp() override {
    dir = enter_temp_dir(old_dir);
    ASSERT_FALSE(dir.empty());
    record_console();
  }
  void TearDown() override {
    interfere_before_operations(nullptr);
    ASSERT_EQ(chdir(old_dir.c_str()), 0);
  }

  // Neither folder holds a temporary file or a lock.
  void expect_nothing_left(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
      for (const char* name : {"LOGNOW.TMP", "lognow.tmp", "lognow.txX", "lognow.tmX"}) {
        EXPECT_FALSE(path_exists(folder + name)) << folder + name;
      }
    }
  }
};

// Links to the news file, each made in the current folder.
struct link_case {
  const char* name;
  std::string real;                                        // the news file the links lead to
  std::vector<std::pair<std::string, std::string>> links;  // (link, what it points to), made in order
};

void PrintTo(const link_case& c, std::ostream* os) { *os << c.name; }  // the case name in failure messages

class linked_news : public writers_folder, public testing::WithParamInterface<link_case> {};

TEST_P(linked_news, is_cleaned_where_the_link_leads_under_the_locks_there) {
  ASSERT_EQ(mkdir("game", 0755), 0);
  ASSERT_EQ(mkdir("other", 0755), 0);
  const link_case& c = GetParam();
  write_file(c.real, "`.first\r\nsecond\r\n");
  for (auto [link, target] : c.links) {
    if (target.starts_with("{dir}")) target.replace(0, 5, dir);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
  }
  record_file_operations();
  clean_news_file();
  EXPECT_EQ(read_file(c.real), "  first\r\nsecond\r\n");
  struct stat info {};
  ASSERT_EQ(lstat("LOGNOW.TXT", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced by a file";
  // The locks and the copy were in the real file's folder, where its writers look.
  const std::string real_dir = dir + "/" + directory_of(c.real);
  const std::vector<std::string> locks = file_journal({"open"});
  for (const char* lock : {"lognow.txX", "lognow.tmX", "LOGNOW.TMP"}) {
    EXPECT_NE(std::find(locks.begin(), locks.end(), "open " + real_dir + lock), locks.end()) << lock;
  }
  expect_nothing_left({"", "game/", "other/"});
}

INSTANTIATE_TEST_SUITE_P(
    news, linked_news,
    testing::Values(link_case{"to_another_folder", "game/LOGNOW.TXT", {{"LOGNOW.TXT", "game/LOGNOW.TXT"}}},
                    link_case{"through_two_links", "game/news.txt",
                              {{"other/news", "../game/news.txt"}, {"LOGNOW.TXT", "other/news"}}},
                    link_case{"to_another_name_beside_it", "today.txt", {{"LOGNOW.TXT", "today.txt"}}},
                    link_case{"to_an_absolute_path", "game/LOGNOW.TXT", {{"LOGNOW.TXT", "{dir}/game/LOGNOW.TXT"}}}),
    [](const testing::TestParamInfo<link_case>& info) { return std::string(info.param.name); });

// The writer of the tests, at the moment the cleaner puts its copy on the
// disk: one that adds its line to LOGNOW.TXT ignoring the locks, or one that
// takes the news lock for stale, puts its own in its place and adds its line
// only when the cleaner next tries the lock (as a slow writer would), then
// gives its lock back.
enum class writer_kind { ignores_the_lock, takes_the_lock_for_stale };
writer_kind writer = writer_kind::ignores_the_lock;
int lines_added = 0;
int additions_wanted = 0;
bool holding_the_lock = false;

void add_news_line() {
  std::ofstream news("LOGNOW.TXT", std::ios::binary | std::ios::app);
  news << "`.added " << ++lines_added << "\r\n";
}

void writer_at_work(const char* op, const std::string& what) {
  const std::string operation = op;
  if (holding_the_lock && operation == "open" && what == "lognow.txX") {
    add_news_line();
    ::unlink("lognow.txX");
    holding_the_lock = false;
    return;
  }
  if (operation != "fsync" || what != "LOGNOW.TMP" || lines_added >= additions_wanted) return;
  if (writer == writer_kind::ignores_the_lock) {
    add_news_line();
    return;
  }
  ::unlink("lognow.txX");
  ::close(::open("lognow.txX", O_WRONLY | O_CREAT | O_EXCL, 0666));
  holding_the_lock = true;
}

// Starts the writer, with the journal kept so that it sees the paths.
void start_writer(writer_kind kind, int additions) {
  writer = kind;
  lines_added = 0;
  additions_wanted = additions;
  holding_the_lock = false;
  record_file_operations();
  interfere_before_operations(writer_at_work);
}

class writer_meanwhile : public writers_folder, public testing::WithParamInterface<writer_kind> {};

// The line added while the copy was made is in the news file, cleaned with
// the others: the clean noticed the change (the news file's size and time,
// or a lock no longer its own) and started again from the new content.
TEST_P(writer_meanwhile, line_added_during_the_clean_is_kept) {
  write_file("LOGNOW.TXT", "`.first\r\n");
  start_writer(GetParam(), 1);
  clean_news_file();
  EXPECT_EQ(lines_added, 1);
  EXPECT_EQ(read_file("LOGNOW.TXT"), "  first\r\n  added 1\r\n");
  EXPECT_EQ(file_journal({"rename"}).size(), 1u);
  expect_nothing_left({""});
}

INSTANTIATE_TEST_SUITE_P(news, writer_meanwhile,
                         testing::Values(writer_kind::ignores_the_lock, writer_kind::takes_the_lock_for_stale),
                         [](const testing::TestParamInfo<writer_kind>& info) {
                           return info.param == writer_kind::ignores_the_lock ? "ignoring_the_lock"
                                                                              : "taking_the_lock_for_stale";
                         });

// A news file that changes under every clean is left as it is, with every
// added line, and the failure is reported.
TEST_F(writers_folder, news_that_keeps_changing_is_left_alone_and_reported) {
  write_file("LOGNOW.TXT", "`.first\r\n");
  console().program = "tintview";
  start_writer(writer_kind::ignores_the_lock, 1000);
  try {
    clean_news_file();
    ADD_FAILURE() << "a clean over a changing news file was reported as done";
  } catch (const program_end& end) {
    EXPECT_EQ(end.code, 2);
    EXPECT_EQ(end.message, "tintview: LOGNOW.TXT kept changing while it was cleaned (5 times): it is left as it was");
  }
  EXPECT_EQ(lines_added, 5);
  std::string expected = "`.first\r\n";
  for (int i = 1; i <= 5; ++i) expected += "`.added " + std::to_string(i) + "\r\n";
  EXPECT_EQ(read_file("LOGNOW.TXT"), expected);
  EXPECT_TRUE(file_journal({"rename"}).empty());
  expect_nothing_left({""});
}

}  // namespace
