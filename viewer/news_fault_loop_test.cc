// The news clean with the file layer failing on purpose: operation N of a
// whole clean fails, for every N from the first operation to the last. Every
// failure ends with a runtime error; the news file then holds its old text,
// or its cleaned text when the failure came after the rename, never less; nothing of the clean is left behind but a file
// whose own removal was the operation that failed; no descriptor stays open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "console/file_system.h"
#include "console/terminal.h"
#include "test_support.h"
#include "viewer/news_cleaner.h"

namespace {

struct fault_kind {
  const char* name;
  int error;
  bool torn;             // a failing write stores half its bytes first
  const char* leftover;  // what an earlier run left beside the news file; null: nothing
};

void PrintTo(const fault_kind& kind, std::ostream* os) { *os << kind.name; }

class news_fault_loop : public testing::TestWithParam<fault_kind> {
 protected:
  std::string old_dir;
  void SetUp() override { ASSERT_FALSE(enter_temp_dir(old_dir).empty()); }
  void TearDown() override {
    file_layer_reset();
    ASSERT_EQ(chdir(old_dir.c_str()), 0);
  }
};

// The folder's entries, sorted.
std::vector<std::string> entries() {
  std::vector<std::string> names;
  EXPECT_EQ(fs_list_directory(".", names), 0);
  std::sort(names.begin(), names.end());
  return names;
}

TEST_P(news_fault_loop, every_failing_operation_leaves_old_or_cleaned_news) {
  const fault_kind& kind = GetParam();
  // More than one write block (64 KiB) of news, so that a write fails midway.
  const news_texts texts = numbered_news(3000, 2);
  const std::string& old_news = texts.old_news;
  const std::string& cleaned_news = texts.cleaned_news;

  int failures = 0;
  std::uint64_t at = 1;
  for (;; ++at) {
    SCOPED_TRACE("operation " + std::to_string(at));
    for (const std::string& name : entries()) ASSERT_EQ(::unlink(name.c_str()), 0);
    write_file("LOGNOW.TXT", old_news);
    if (kind.leftover != nullptr) write_file(kind.leftover, "left over");
    const int open_before = open_descriptors();

    record_console();
    console().virtual_clock = true;
    record_file_operations();
    fail_file_operation(at, kind.error, kind.torn);
    bool ended = false;
    try {
      clean_news_file();
    } catch (const program_end& end) {
      ended = true;
      EXPECT_NE(end.code, 0);
      EXPECT_TRUE(end.message.starts_with("Runtime error " + std::to_string(kind.error) + ": ")) << end.message;
    }
    const bool reached = file_layer().count >= at;
    const std::vector<std::string> journal = file_journal({"unlink"});
    bool replaced = false;  // the cleaned copy was renamed over the news file
    for (const std::string& entry : file_journal({"rename"})) replaced = replaced || !entry.ends_with(" failed");
    file_layer_reset();

    const std::string news = read_file("LOGNOW.TXT");
    ASSERT_TRUE(news == old_news || news == cleaned_news) << "the news file is damaged (" << news.size() << " bytes)";
    // Failed before the rename: unchanged; after it (the directory sync): cleaned.
    if (ended) {
      EXPECT_EQ(news == cleaned_news, replaced);
    }
    for (const std::string& name : entries()) {
      if (name == "LOGNOW.TXT") continue;
      // A leftover of an earlier run may stay when an operation failed before
      // the clean got to it (a failed existence test reads as "no news file").
      if (kind.leftover != nullptr && name == kind.leftover && reached) continue;
      EXPECT_TRUE(std::find(journal.begin(), journal.end(), "unlink " + name + " failed") != journal.end())
          << name << " left behind";
    }
    EXPECT_EQ(open_descriptors(), open_before) << "a descriptor left open";
    if (!reached) {
      // The clean needs fewer operations: this one ran to its end untouched.
      EXPECT_FALSE(ended);
      EXPECT_EQ(news, cleaned_news);
      break;
    }
    if (ended) ++failures;
  }
  // The loop went over a whole clean; most failing operations end it.
  EXPECT_GT(at, 25u);
  EXPECT_GT(failures, 15);
  std::cout << "[ fault loop ] " << kind.name << ": " << at - 1 << " operations failed in turn, " << failures
            << " runtime errors\n";
}

INSTANTIATE_TEST_SUITE_P(
    news, news_fault_loop,
    testing::Values(fault_kind{"io_error", EIO, false, nullptr}, fault_kind{"disk_full_torn", ENOSPC, true, nullptr},
                    fault_kind{"io_error_with_a_leftover", EIO, false, "LOGNOW.TMP"},
                    fault_kind{"no_permission_with_a_stale_lock", EACCES, false, "lognow.txX"}),
    [](const testing::TestParamInfo<fault_kind>& info) { return std::string(info.param.name); });

}  // namespace
