// Unit tests of the news cleaner: the cleaning rule on whole files, the names
// found whatever their letter case, the lock waits, the news file behind a
// link and other writers at work meanwhile, and delete_with_message.
#include "viewer/news_cleaner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console/file_system.h"
#include "console/files.h"
#include "console/program_end.h"
#include "console/terminal.h"
#include "test_support.h"

namespace {

using clock_type = std::chrono::steady_clock;

// lstat looks at the name itself, so a dangling link still counts as present; stat would miss it.
bool path_exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Runs each test in a fresh empty folder as the current directory, with a recording console.
struct news_folder : testing::Test {
  std::string old_dir;
  std::string dir;
  void SetUp() override {
    dir = enter_temp_dir(old_dir);
    // A fatal failure in SetUp makes the framework skip the test body, so no test writes its bare
    // file names into the directory the program was started in.
    ASSERT_FALSE(dir.empty());
    record_console();
  }
  // The working directory belongs to the whole process, so it must be put back, or the next test
  // would take this folder for its starting point.
  void TearDown() override { ASSERT_EQ(chdir(old_dir.c_str()), 0); }

  // Nothing but the news file is left: no temporary file, no lock.
  void expect_only_news_left() {
    // The temporary file is looked for in both spellings, because a leftover in lower case keeps
    // that spelling when the clean reuses its name. The lock names are built from lower-case
    // constants, so one spelling is enough.
    for (const char* name : {"LOGNOW.TMP", "lognow.tmp", "lognow.txX", "lognow.tmX"}) {
      EXPECT_FALSE(path_exists(name)) << name;
    }
  }
};

// Both texts are whole file contents, so line ends are compared as well; the name becomes part of
// the test's name and must be unique within the table.
struct cleaning_case {
  const char* name;
  std::string before;
  std::string after;
};
void PrintTo(const cleaning_case& c, std::ostream* os) { *os << c.name; }  // the case name in failure messages

// Makes a line of `size` characters, the code included: long_line(5) is "`.cde", since i starts at
// 2. The changing letters let a lost or shifted piece show up in the comparison. A size below 2
// still gives the two code characters.
std::string long_line(std::size_t size) {
  std::string line = "`.";
  for (std::size_t i = 2; i < size; ++i) line += static_cast<char>('a' + i % 26);
  return line;
}

class cleaning_table : public news_folder, public testing::WithParamInterface<cleaning_case> {};

TEST_P(cleaning_table, rewrites_the_news_file) {
  const cleaning_case& c = GetParam();
  write_file("LOGNOW.TXT", c.before);
  clean_news_file();
  EXPECT_EQ(read_file("LOGNOW.TXT"), c.after);
  // A successful clean is silent, so anything recorded here is an error line.
  EXPECT_EQ(recorded_output(), "");
  expect_only_news_left();
}

const std::string line_1000 = long_line(1000);
// Longer than the cleaner's 65536-byte write block: the line is written inside the loop as soon as
// it is complete, and the write after the loop has nothing left to add.
const std::string line_100000 = long_line(100000);

// An empty file becomes "\r\n" because the copy loop runs once before it tests for the end. A lone
// "\n" or "\r" ends a line and comes out as "\r\n", while the byte 0x1a ends the reading. Its
// literal is split before "cd", which would otherwise be read as further hex digits. The binary
// case passes the length 8 because its first byte is a zero, where a plain literal would stop.
INSTANTIATE_TEST_SUITE_P(
    news, cleaning_table,
    testing::Values(
        cleaning_case{"exactly_the_code", "`.\r\n", "  \r\n"},
        cleaning_case{"code_then_colour", "`.`4Red news\r\n", "  `4Red news\r\n"},
        cleaning_case{"blank_before_code", " `.x\r\n", " `.x\r\n"},
        cleaning_case{"code_later_in_line", "abc`.def`.\r\n", "abc`.def`.\r\n"},
        cleaning_case{"only_the_first_pair", "`.`.x\r\n", "  `.x\r\n"},
        cleaning_case{"other_codes_kept", "`x`3ok`\r\n", "`x`3ok`\r\n"},
        cleaning_case{"single_backtick", "`\r\n", "`\r\n"},
        cleaning_case{"empty_file", "", "\r\n"},
        cleaning_case{"empty_lines_kept", "\r\n\r\n", "\r\n\r\n"},
        cleaning_case{"last_line_gets_line_end", "`.one\r\n`.two", "  one\r\n  two\r\n"},
        cleaning_case{"bare_line_ends", "`.a\nb\rc\r\n", "  a\r\nb\r\nc\r\n"},
        cleaning_case{"ctrl_z_ends_reading", "`.kept\r\n\x1a`.lost\r\n", "  kept\r\n"},
        cleaning_case{"ctrl_z_mid_line", "ab\x1a" "cd\r\n", "ab\r\n"},
        cleaning_case{"binary_bytes_kept", std::string("\0\x1b[2J\xff\r\n", 8), std::string("\0\x1b[2J\xff\r\n", 8)},
        cleaning_case{"line_of_1000", line_1000 + "\r\n", "  " + line_1000.substr(2) + "\r\n"},
        cleaning_case{"line_of_100000_without_end", line_100000, "  " + line_100000.substr(2) + "\r\n"}),
    [](const testing::TestParamInfo<cleaning_case>& info) { return std::string(info.param.name); });

TEST_F(news_folder, no_news_file_does_nothing) {
  write_file("OTHER.TXT", "`.x\r\n");
  // With no news file the clean returns before it takes a lock; the other file shows that it
  // touches nothing but the news name.
  clean_news_file();
  EXPECT_EQ(recorded_output(), "");
  EXPECT_FALSE(path_exists("LOGNOW.TXT"));
  EXPECT_EQ(read_file("OTHER.TXT"), "`.x\r\n");
  expect_only_news_left();
}

// Relies on file_exists answering no for a directory, so the clean returns silently instead of
// failing to read it.
TEST_F(news_folder, news_directory_is_no_news_file) {
  ASSERT_EQ(mkdir("LOGNOW.TXT", 0755), 0);
  clean_news_file();
  EXPECT_EQ(recorded_output(), "");
  expect_only_news_left();
}

// The rename goes to the name found on the disk, not to the name asked for; otherwise a second
// file in capitals would appear beside the old one.
TEST_F(news_folder, news_file_in_lower_case_keeps_its_name) {
  write_file("lognow.txt", "`.a\r\n");
  clean_news_file();
  EXPECT_EQ(read_file("lognow.txt"), "  a\r\n");
  EXPECT_FALSE(path_exists("LOGNOW.TXT"));
  expect_only_news_left();
}

// The temporary file is created with O_EXCL, which fails on an existing name, so the leftover has
// to be deleted first.
TEST_F(news_folder, leftover_temporary_file_is_replaced) {
  write_file("LOGNOW.TXT", "`.new\r\n");
  write_file("lognow.tmp", "old leftover of an interrupted run");
  clean_news_file();
  EXPECT_EQ(read_file("LOGNOW.TXT"), "  new\r\n");
  EXPECT_EQ(recorded_output(), "");
  expect_only_news_left();
}

// What an interrupted run may have left under the temporary file's name.
struct leftover_case {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything. A failed ASSERT
  // inside one leaves only the lambda, and the test itself goes on.
  void (*make)();  // makes the leftover "lognow.tmp" in the current directory
};

class leftover_temporary : public news_folder, public testing::WithParamInterface<leftover_case> {};

// The clean examines the leftover with lstat and unlinks it without opening it. That is why a link
// to itself causes no lookup error and a named pipe, whose opening could block, does not hang the
// clean.
TEST_P(leftover_temporary, is_removed_whatever_it_points_to) {
  write_file("LOGNOW.TXT", "`.new\r\n");
  ASSERT_EQ(mkdir("target_dir", 0755), 0);
  write_file("target_file", "kept");
  GetParam().make();
  clean_news_file();
  EXPECT_EQ(read_file("LOGNOW.TXT"), "  new\r\n");
  EXPECT_EQ(recorded_output(), "");
  expect_only_news_left();
  // A link goes, never what it points to.
  EXPECT_EQ(read_file("target_file"), "kept");
  EXPECT_TRUE(path_exists("target_dir"));
}

INSTANTIATE_TEST_SUITE_P(
    news, leftover_temporary,
    testing::Values(leftover_case{"regular_file", [] { write_file("lognow.tmp", "old leftover"); }},
                    leftover_case{"empty_file", [] { write_file("lognow.tmp", ""); }},
                    leftover_case{"dangling_link", [] { ASSERT_EQ(symlink("nowhere", "lognow.tmp"), 0); }},
                    leftover_case{"link_to_a_file", [] { ASSERT_EQ(symlink("target_file", "lognow.tmp"), 0); }},
                    leftover_case{"link_to_a_directory", [] { ASSERT_EQ(symlink("target_dir", "lognow.tmp"), 0); }},
                    leftover_case{"link_to_itself", [] { ASSERT_EQ(symlink("lognow.tmp", "lognow.tmp"), 0); }},
                    leftover_case{"named_pipe", [] { ASSERT_EQ(mkfifo("lognow.tmp", 0600), 0); }}),
    [](const testing::TestParamInfo<leftover_case>& info) { return std::string(info.param.name); });

// The clean stops in remove_leftover, after both locks are taken but before the hold knows of a
// temporary file. Unwinding therefore gives back the two locks and leaves the directory alone.
TEST_F(news_folder, leftover_temporary_directory_is_a_clear_error_and_the_news_stays) {
  write_file("LOGNOW.TXT", "`.new\r\n");
  ASSERT_EQ(mkdir("LOGNOW.TMP", 0755), 0);
  write_file("LOGNOW.TMP/inside", "x");
  try {
    clean_news_file();
    // Reached only when nothing was thrown; without it a clean that ignored the directory would
    // get past the catch unnoticed.
    ADD_FAILURE() << "the clean went on beside a directory";
  } catch (const program_end& end) {
    EXPECT_EQ(end.code, 2);
    EXPECT_EQ(end.message, "Runtime error 21: cannot create the temporary file \"LOGNOW.TMP\": Is a directory");
  }
  EXPECT_EQ(read_file("LOGNOW.TXT"), "`.new\r\n");
  EXPECT_EQ(read_file("LOGNOW.TMP/inside"), "x");
  for (const char* lock : {"lognow.txX", "lognow.tmX"}) EXPECT_FALSE(path_exists(lock)) << lock;
}

// The order durability rests on: the cleaned text is written to the temporary
// file and synced, the temporary file is closed and renamed over the news
// file, and the directory that holds both is synced, all under the locks.
TEST_F(news_folder, clean_syncs_the_copy_before_the_rename_and_the_directory_after) {
  write_file("LOGNOW.TXT", "`.new\r\n");
  // Recording starts after the news file is written, so the journal holds the clean's own
  // operations.
  record_file_operations();
  clean_news_file();
  ASSERT_EQ(read_file("LOGNOW.TXT"), "  new\r\n");
  // Each lock is opened and closed at once, since it is the file's existence that locks and not an
  // open descriptor. The short text fits one write, and the directory appears as "." because the
  // news path is a bare name.
  const std::vector<std::string> expected = {
      "open lognow.txX",  "close lognow.txX", "open lognow.tmX",  "close lognow.tmX",
      "open LOGNOW.TMP",  "write LOGNOW.TMP", "fsync LOGNOW.TMP", "close LOGNOW.TMP",
      "rename LOGNOW.TMP LOGNOW.TXT",         "open .",           "fsync .",
      "close .",          "unlink lognow.txX", "unlink lognow.tmX"};
  std::vector<std::string> seen;
  for (const std::string& entry : file_journal({"open", "write", "fsync", "close", "rename", "unlink"})) {
    // Reading the news file and the existence tests do not count here.
    if (entry.find("LOGNOW.TXT") == std::string::npos || entry.starts_with("rename")) seen.push_back(entry);
  }
  EXPECT_EQ(seen, expected);
}

TEST_F(news_folder, permissions_of_the_news_file_are_kept) {
  write_file("LOGNOW.TXT", "`.a\r\n");
  // 0640 differs from the 0600 the temporary file is created with, so the test fails if the mode
  // is not carried over.
  ASSERT_EQ(chmod("LOGNOW.TXT", 0640), 0);
  clean_news_file();
  struct stat info {};
  ASSERT_EQ(stat("LOGNOW.TXT", &info), 0);
  // The mask removes the file type bits, which st_mode holds as well.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(news_folder, stale_locks_are_removed_after_about_three_seconds_each) {
  write_file("LOGNOW.TXT", "`.a\r\n");
  write_file("lognow.txX", "");
  write_file("lognow.tmX", "");
  const auto start = clock_type::now();
  clean_news_file();
  const double elapsed = seconds_since(start);
  // The locks are awaited one after the other on the real clock, so two waits of about three
  // seconds make about six; the bounds leave room for timing on a busy machine.
  EXPECT_GE(elapsed, 5.8);
  EXPECT_LE(elapsed, 7.5);
  EXPECT_EQ(read_file("LOGNOW.TXT"), "  a\r\n");
  expect_only_news_left();
}

TEST_F(news_folder, lock_released_by_another_program_is_waited_for) {
  write_file("LOGNOW.TXT", "`.first\r\n");
  // Taken before the fork, so the lock surely exists when the cleaner starts. It is a file and not
  // tied to a process, which lets the child release it.
  lock_file("lognow.txt");  // held by the other program below
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    // The other program adds a line under its lock, then lets go after half a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string now = read_file("LOGNOW.TXT");
    write_file("LOGNOW.TXT", now + "`.second\r\n");
    unlock_file("lognow.txt");
    // _exit skips the destructors of static objects; a normal exit would run the child's copy of
    // the temporary folder list and delete the folder the parent is still using.
    _exit(now == "`.first\r\n" ? 0 : 1);  // the cleaner has not touched the file yet
  }
  const auto start = clock_type::now();
  clean_news_file();
  const double elapsed = seconds_since(start);
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the news file changed before the lock was free";
  // Slightly below the child's half second, because the child may start sleeping before the parent
  // reads the clock.
  EXPECT_GE(elapsed, 0.45);
  EXPECT_LE(elapsed, 2.0);
  // The second line is cleaned too, which shows that the news file is read after the lock is
  // obtained and not before.
  EXPECT_EQ(read_file("LOGNOW.TXT"), "  first\r\n  second\r\n");
  expect_only_news_left();
}

// The news file passes the first existence test and is gone at the second, made under the locks.
// The clean must then release both locks without creating a temporary file or a new news file.
TEST_F(news_folder, news_file_removed_while_the_lock_is_awaited_is_left_alone) {
  write_file("LOGNOW.TXT", "`.x\r\n");
  lock_file("lognow.txt");
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const bool removed = unlink("LOGNOW.TXT") == 0;
    unlock_file("lognow.txt");
    _exit(removed ? 0 : 1);
  }
  clean_news_file();
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(path_exists("LOGNOW.TXT"));
  EXPECT_EQ(recorded_output(), "");
  expect_only_news_left();
}

TEST_F(news_folder, delete_with_message_deletes_a_file_silently) {
  write_file("LOGNOW.TMP", "x");
  delete_with_message("LOGNOW.TMP");
  EXPECT_FALSE(path_exists("LOGNOW.TMP"));
  EXPECT_EQ(recorded_output(), "");
}

// A delete that keeps failing is retried for three seconds of the seam's
// clock (virtual here: the test takes no time), then ends the program.
TEST_F(news_folder, delete_that_keeps_failing_ends_after_its_retries) {
  write_file("LOGNOW.TMP", "x");
  console().virtual_clock = true;
  const std::int64_t start = console().clock_ms;
  // Operation 4 is the first unlink, and it and all later operations fail with EBUSY. That error
  // is neither ENOENT, which would count as deleted, nor EINTR, which is retried without a time
  // limit.
  fail_file_operations_from(4, EBUSY);  // the existence test's open, fstat and close succeed
  try {
    delete_with_message("LOGNOW.TMP");
    ADD_FAILURE() << "the delete did not end the program";
  } catch (const program_end& end) {
    EXPECT_EQ(end.message, "Runtime error 16: cannot delete \"LOGNOW.TMP\": Device or resource busy");
  }
  // Ends the injected failures, so that they do not reach later tests.
  file_layer_reset();
  EXPECT_GE(console().clock_ms - start, delete_retry_ms);
  // Each retry sleeps 10 ms, so the delete gives up at about 3000 ms; 100 ms more allows for a few
  // extra steps.
  EXPECT_LT(console().clock_ms - start, delete_retry_ms + 100);
  EXPECT_TRUE(path_exists("LOGNOW.TMP"));
}

TEST_F(news_folder, delete_with_message_reports_a_missing_file) {
  delete_with_message("LOGNOW.TMP");
  EXPECT_EQ(recorded_output(), "Error! Cannot delete LOGNOW.TMP!  File does not actually exist!\n");
}

// file_exists says no to a directory, so the message is the one for a missing file and no delete
// is tried.
TEST_F(news_folder, delete_with_message_reports_a_directory_as_missing) {
  ASSERT_EQ(mkdir("LOGNOW.TXT", 0755), 0);
  delete_with_message("LOGNOW.TXT");
  EXPECT_EQ(recorded_output(), "Error! Cannot delete LOGNOW.TXT!  File does not actually exist!\n");
  EXPECT_TRUE(path_exists("LOGNOW.TXT"));
}

// The news cleaner among the game's other writers: a news file reached
// through a symbolic link is cleaned where it really is, under the locks
// there; a writer that takes the lock for stale and adds a line while the
// clean runs never loses its line.
struct writers_folder : news_folder {
  void TearDown() override {
    interfere_before_operations(nullptr);
    news_folder::TearDown();
  }

  // None of the folders holds a temporary file or a lock.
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
