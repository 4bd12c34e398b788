// Tests of the file snapshot: a file read from it gives the very lines the
// disk gives, without a file operation; lookups are kept, missing names too;
// a failed read is reported as without the snapshot and keeps nothing.
#include "console/file_snapshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/file_system.h"
#include "console/files.h"
#include "console/program_end.h"
#include "test_support.h"

namespace {

constexpr std::size_t block = 64 * 1024;  // the text reader's block

// The lines of the file, read as the run loop reads a script (viewing or
// copying); `copied` receives whether the reader served them from the snapshot.
std::vector<std::string> read_lines(const std::string& path, std::size_t max_line, bool view, bool& copied) {
  text_reader reader;
  EXPECT_TRUE(open_text(reader, path, max_line)) << path;
  copied = reader.copy != nullptr;
  std::vector<std::string> lines;
  std::string spill;
  while (!text_at_end(reader)) {
    if (view) {
      lines.emplace_back(read_text_line_view(reader, spill));
    } else {
      lines.push_back(read_text_line(reader));
    }
  }
  EXPECT_EQ(read_text_line(reader), "");
  return lines;
}

struct snapshot_test : testing::Test {
  std::string dir = make_temp_dir();
  void SetUp() override { file_layer_reset(); }
  void TearDown() override {
    stop_file_snapshot();
    file_layer_reset();
  }
};

// Whatever the line ends, byte 26, blocks and long lines, the copy gives the
// disk's lines, with no file operation; so does a copy kept by a reader that
// was closed after its first line (it read the rest first).
TEST_F(snapshot_test, a_copy_reads_as_the_disk_reads) {
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"every line end", "a\r\nb\rc\nd\n\re\r\r\nf"},
      {"empty", ""},
      {"byte 26 in a line", "one\r\ntwo\x1Athree\r\nfour\r\n"},
      {"byte 26 at the end", "one\r\n\x1A"},
      {"NUL bytes", std::string("n\0l\r\n\0", 6)},
      {"long lines", std::string(300, 'L') + "\r\n" + std::string(255, 'M') + "\r\nshort"},
      {"CR ends the first block, LF starts the next", std::string(block - 1, 'a') + "\r\nb\r\n"},
      {"a line across the block boundary", std::string(block + 100, 'b') + "\nlast"},
      {"exactly one block", std::string(block - 2, 'z') + "\r\n"},
      {"byte 26 in the second block", std::string(block + 10, 'c') + "\r\nx\x1Ay\r\n" + std::string(block, 'd')},
  };
  for (const auto& c : cases) {
    for (const std::size_t max_line : {std::size_t{255}, std::size_t{0}}) {
      for (const bool early_close : {false, true}) {
        const std::string path = dir + "/s.zyn";
        write_file(path, c.content);
        bool copied = false;
        const std::vector<std::string> disk = read_lines(path, max_line, false, copied);
        start_file_snapshot();
        if (early_close) {
          text_reader first;
          ASSERT_TRUE(open_text(first, path, max_line));
          read_text_line(first);
        } else {
          EXPECT_EQ(read_lines(path, max_line, true, copied), disk) << c.name << ", from the disk";
          EXPECT_FALSE(copied) << c.name;
        }
        ASSERT_EQ(unlink(path.c_str()), 0);  // the copy alone is left
        const std::uint64_t operations = file_layer().count;
        for (const bool view : {false, true}) {
          EXPECT_EQ(read_lines(path, max_line, view, copied), disk)
              << c.name << ", max " << max_line << ", view " << view << ", early close " << early_close;
          EXPECT_TRUE(copied) << c.name;
        }
        EXPECT_EQ(file_layer().count, operations) << c.name << ": a copy was read with file operations";
        stop_file_snapshot();
      }
    }
  }
}

// The snapshot is off until started and forgets everything when stopped.
TEST_F(snapshot_test, only_a_started_snapshot_keeps_files) {
  const std::string path = dir + "/s.zyn";
  write_file(path, "old\r\n");
  bool copied = true;
  EXPECT_EQ(read_lines(path, 255, false, copied), std::vector<std::string>{"old"});
  EXPECT_FALSE(copied);
  EXPECT_EQ(snapshot_contents(path), nullptr);
  start_file_snapshot();
  read_lines(path, 255, false, copied);
  ASSERT_NE(snapshot_contents(path), nullptr);
  EXPECT_EQ(*snapshot_contents(path), "old\r\n");
  write_file(path, "new\r\n");
  EXPECT_EQ(read_lines(path, 255, false, copied), std::vector<std::string>{"old"});
  stop_file_snapshot();
  EXPECT_EQ(snapshot_contents(path), nullptr);
  EXPECT_EQ(read_lines(path, 255, false, copied), std::vector<std::string>{"new"});
  EXPECT_FALSE(copied);
}

// The answers of file_exists and find_file_case are kept, a missing name's
// too, and asked of the disk again once the snapshot stops.
TEST_F(snapshot_test, lookups_are_kept_missing_names_too) {
  write_file(dir + "/chain.zyn", "x\r\n");
  start_file_snapshot();
  EXPECT_EQ(find_file_case(dir + "/CHAIN.ZYN"), dir + "/chain.zyn");
  EXPECT_TRUE(file_exists(dir + "/chain.zyn"));
  EXPECT_EQ(find_file_case(dir + "/LATER.ZYN"), dir + "/LATER.ZYN");
  EXPECT_FALSE(file_exists(dir + "/LATER.ZYN"));
  const std::uint64_t operations = file_layer().count;
  ASSERT_EQ(rename((dir + "/chain.zyn").c_str(), (dir + "/later.zyn").c_str()), 0);
  EXPECT_EQ(find_file_case(dir + "/CHAIN.ZYN"), dir + "/chain.zyn");
  EXPECT_TRUE(file_exists(dir + "/chain.zyn"));
  EXPECT_EQ(find_file_case(dir + "/LATER.ZYN"), dir + "/LATER.ZYN");
  EXPECT_FALSE(file_exists(dir + "/LATER.ZYN"));
  EXPECT_EQ(file_layer().count, operations) << "a kept answer was asked of the disk";
  stop_file_snapshot();
  EXPECT_EQ(find_file_case(dir + "/CHAIN.ZYN"), dir + "/CHAIN.ZYN");
  EXPECT_FALSE(file_exists(dir + "/chain.zyn"));
  EXPECT_EQ(find_file_case(dir + "/LATER.ZYN"), dir + "/later.zyn");
}

// A failed first read ends the program as without the snapshot and keeps
// nothing: the next reader reads the disk (and keeps the file then). A
// failure while a reader closed early reads the rest keeps nothing either,
// without a word.
TEST_F(snapshot_test, a_failed_read_is_reported_and_keeps_nothing) {
  const std::string path = dir + "/s.zyn";
  write_file(path, "one\r\ntwo\r\n");
  std::string without;
  for (const bool on : {false, true}) {
    if (on) start_file_snapshot();
    text_reader reader;
    ASSERT_TRUE(open_text(reader, path));
    fail_file_operation(1, EIO);  // the first read
    try {
      read_text_line(reader);
      ADD_FAILURE() << "the failed read went unreported, snapshot " << on;
    } catch (const program_end& end) {
      if (!on) without = end.message;
      EXPECT_EQ(end.message, without);
      EXPECT_NE(end.message.find("cannot read"), std::string::npos) << end.message;
    }
  }
  EXPECT_EQ(snapshot_contents(path), nullptr);
  bool copied = true;
  EXPECT_EQ(read_lines(path, 255, false, copied), (std::vector<std::string>{"one", "two"}));
  EXPECT_FALSE(copied);
  ASSERT_NE(snapshot_contents(path), nullptr);

  const std::string other = dir + "/t.zyn";
  write_file(other, "one\r\n" + std::string(block, 't'));
  {
    text_reader reader;
    ASSERT_TRUE(open_text(reader, other));
    EXPECT_EQ(read_text_line(reader), "one");
    fail_file_operation(1, EIO);  // the read of the rest, at the close
  }
  EXPECT_EQ(snapshot_contents(other), nullptr);
}

}  // namespace

// A preloaded file is read, exists and is found by its name in any case,
// whether or not the disk holds it, and only while the snapshot is on.
TEST(file_snapshot, serves_preloaded_files_as_the_disk_would) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/shop.zyn", "on the disk\r\n");
  {
    const file_snapshot_scope snapshot;
    preload_snapshot_file(dir + "/shop.zyn", "in the editor\r\n");
    preload_snapshot_file(dir + "/New.zyn", "not saved yet\r\n");
    text_reader reader;
    ASSERT_TRUE(open_text(reader, dir + "/shop.zyn"));
    EXPECT_EQ(read_text_line(reader), "in the editor");
    EXPECT_TRUE(file_exists(dir + "/New.zyn"));
    EXPECT_EQ(find_file_case(dir + "/NEW.ZYN"), dir + "/New.zyn");
    EXPECT_EQ(find_file_case(dir + "/SHOP.ZYN"), dir + "/shop.zyn");
  }
  EXPECT_FALSE(file_exists(dir + "/New.zyn"));
  EXPECT_EQ(find_file_case(dir + "/NEW.ZYN"), dir + "/NEW.ZYN");
}
