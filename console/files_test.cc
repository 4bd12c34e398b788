// Unit tests of the file utilities and the DOS text-line reader.
#include "console/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/terminal.h"
#include "test_support.h"

namespace {

using clock_type = std::chrono::steady_clock;

// lstat looks at the name itself and does not follow a link, so a link that points to nothing
// still counts as existing. The writable_error test needs this to see that a link stays while its
// target is gone.
bool path_exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Reads the whole file the way the callers do: while not at the end, read a
// line. The viewing reader must give the very same lines as the copying one.
std::vector<std::string> read_all_lines(const std::string& path, std::size_t max_line) {
  text_reader reader;
  // An ASSERT would not compile here, as it returns without a value and this function gives one. A
  // failed open is therefore noted and the function goes on to read.
  EXPECT_TRUE(open_text(reader, path, max_line));
  std::vector<std::string> lines;
  while (!text_at_end(reader)) lines.push_back(read_text_line(reader));
  EXPECT_EQ(read_text_line(reader), "");  // nothing more once at the end
  EXPECT_TRUE(text_at_end(reader));
  close_text(reader);

  EXPECT_TRUE(open_text(reader, path, max_line));
  // Strings and not views are gathered, so each line is copied out before the next read can change
  // what the view points to.
  std::vector<std::string> viewed;
  // One spill string serves all lines and starts with text in it, so old content that leaked into
  // a line would make the two lists differ.
  std::string spill = "left over";
  while (!text_at_end(reader)) viewed.emplace_back(read_text_line_view(reader, spill));
  EXPECT_EQ(read_text_line_view(reader, spill), "");
  EXPECT_TRUE(text_at_end(reader));
  close_text(reader);
  EXPECT_EQ(viewed, lines) << "the viewing reader differs";
  return lines;
}

// Since 7 is odd, i * 7 alone would repeat every 256 bytes. The i / 256 term shifts each run by
// one: byte 0 is 0, byte 256 is 1 and byte 2048 is 8. A block copied twice, left out or swapped
// with its neighbour therefore shows up in a comparison.
std::string pattern_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) % 256);
  return bytes;
}

// ---------------------------------------------------------------- text reader

struct reader_case {
  const char* name;
  std::string content;
  // The most bytes a line may give; the rest of a longer line is dropped up to its end. 0 means no
  // limit.
  std::size_t max_line;
  std::vector<std::string> lines;
};

TEST(TextReaderTest, LineEndsCtrlZLongLinesAndNulBytes) {
  const std::string x255(255, 'x');
  // A CR takes one LF after it and no more: "\r\r\n" is two ends with an empty line between, and
  // so is "\n\r". Bytes past the limit are dropped, but the reader still looks for a line end or
  // byte 26 among them: 255 x and 45 y give 255 x, and the next line is "next". Where a byte 26
  // comes before letters such as "abc", the literal is split, as the hex escape would swallow
  // them.
  const std::vector<reader_case> cases = {
      {"crlf", "abc\r\ndef\r\n", 255, {"abc", "def"}},
      {"cr", "abc\rdef\r", 255, {"abc", "def"}},
      {"lf", "abc\ndef\n", 255, {"abc", "def"}},
      {"mixed", "a\r\nb\rc\nd", 255, {"a", "b", "c", "d"}},
      {"no end at the end", "abc", 255, {"abc"}},
      {"cr cr lf", "abc\r\r\ndef", 255, {"abc", "", "def"}},
      {"lf cr", "abc\n\rdef", 255, {"abc", "", "def"}},
      {"empty lines", "\r\n\r\n", 255, {"", ""}},
      {"lone cr", "\r", 255, {""}},
      {"ctrl-z ends the file", "abc\r\ndef\x1Aghi\r\njkl\r\n", 255, {"abc", "def"}},
      {"ctrl-z after a line end", "abc\r\n\x1A", 255, {"abc"}},
      {"ctrl-z first", "\x1A" "abc\r\n", 255, {}},
      {"ctrl-z between cr and lf", "abc\r\x1A\n", 255, {"abc"}},
      {"nul bytes", std::string("a\0b\r\n\0\r\n", 8), 255, {std::string("a\0b", 3), std::string(1, '\0')}},
      {"high bytes", "\xB0\xB1\xB2\r\n\xFF", 255, {"\xB0\xB1\xB2", "\xFF"}},
      {"exactly 255", x255 + "\r\nnext\r\n", 255, {x255, "next"}},
      {"long line cut", x255 + std::string(45, 'y') + "\r\nnext\r\n", 255, {x255, "next"}},
      {"long line at the end", x255 + "yyy", 255, {x255}},
      {"long line with lf", x255 + "yyy\nnext", 255, {x255, "next"}},
      {"long line with cr", x255 + "yyy\rnext", 255, {x255, "next"}},
      {"ctrl-z in the cut rest", x255 + "yyy\x1Anext\r\n", 255, {x255}},
      {"small limit", "abcdefgh\r\nij\r\n", 4, {"abcd", "ij"}},
      {"no limit", std::string(1000, 'z') + "\r\nend", 0, {std::string(1000, 'z'), "end"}},
  };
  const std::string dir = make_temp_dir();
  for (const auto& c : cases) {
    // Puts the name of the case into each failure message, including those raised inside
    // read_all_lines.
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/case.txt";
    write_file(path, c.content);
    EXPECT_EQ(read_all_lines(path, c.max_line), c.lines);
  }
}

// The end must be known as soon as the last line is taken, without another read. Otherwise a loop
// that tests text_at_end before reading would get one empty line too many after a final CR LF.
TEST(TextReaderTest, AtEndRightAfterTheLastLine) {
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/last.txt";
  write_file(path, "first\r\nabc\r\n");
  text_reader reader;
  ASSERT_TRUE(open_text(reader, path));
  EXPECT_FALSE(text_at_end(reader));
  EXPECT_EQ(read_text_line(reader), "first");
  EXPECT_FALSE(text_at_end(reader));
  EXPECT_EQ(read_text_line(reader), "abc");
  EXPECT_TRUE(text_at_end(reader));
  EXPECT_TRUE(reader.eof_seen);
  // The two flags tell the reasons for the end apart: here the bytes ran out, and no byte 26 was
  // met.
  EXPECT_FALSE(reader.ctrl_z_seen);
  close_text(reader);
}

// A loop that asks text_at_end first gets no line from an empty file, while a caller that reads
// without asking gets an empty string and not an error.
TEST(TextReaderTest, EmptyFileIsAtEndAtOnceAndGivesOneEmptyLine) {
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/empty.txt";
  write_file(path, "");
  text_reader reader;
  ASSERT_TRUE(open_text(reader, path));
  EXPECT_TRUE(text_at_end(reader));
  EXPECT_EQ(read_text_line(reader), "");
  EXPECT_TRUE(text_at_end(reader));
  close_text(reader);
}

TEST(TextReaderTest, CtrlZSetsItsFlag) {
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/z.txt";
  // "abc" has no line end of its own, yet it counts as a line because byte 26 closes it. "rest"
  // must never come out, not even when the caller reads on.
  write_file(path, "abc\x1Arest");
  text_reader reader;
  ASSERT_TRUE(open_text(reader, path));
  EXPECT_EQ(read_text_line(reader), "abc");
  EXPECT_TRUE(text_at_end(reader));
  EXPECT_TRUE(reader.ctrl_z_seen);
  EXPECT_EQ(read_text_line(reader), "");
  close_text(reader);
}

TEST(TextReaderTest, LineEndsAcrossBlockBoundaries) {
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/blocks.txt";
  // A carriage return as the last byte of the first 64 KiB block, its line feed
  // as the first byte of the next one; then a line spanning two blocks.
  const std::size_t block = 64 * 1024;
  // The first line fills offsets 0 to 65534, so the CR sits at 65535 and the LF at 65536. A reader
  // that forgot the CR when it fetched the next block would give an extra empty line here.
  std::string content = std::string(block - 1, 'a') + "\r\n";
  // This line starts at offset 65537 and its LF is at 131173, past the second boundary at 131072,
  // so it has to be put together from two blocks.
  const std::size_t spanning = block + 100;
  content += std::string(spanning, 'b') + "\nlast";
  write_file(path, content);
  const std::vector<std::string> unlimited = read_all_lines(path, 0);
  ASSERT_EQ(unlimited.size(), 3u);
  EXPECT_EQ(unlimited[0], std::string(block - 1, 'a'));
  EXPECT_EQ(unlimited[1], std::string(spanning, 'b'));
  EXPECT_EQ(unlimited[2], "last");
  // With a limit, the dropped rest of both long lines runs across a boundary, so the skipping has
  // to carry on into the next block too.
  const std::vector<std::string> cut = read_all_lines(path, 255);
  EXPECT_EQ(cut, (std::vector<std::string>{std::string(255, 'a'), std::string(255, 'b'), "last"}));
}

// The lines of a file by the plain rules: CR, LF or CR LF end a line, a
// byte 26 ends the file, and a last line without an end still counts.
std::vector<std::string> lines_by_the_rules(const std::string& content) {
  std::vector<std::string> lines;
  std::string line;
  // Set by a byte that belongs to a line and cleared by a line end. A file that stops right after
  // a line end thus gives no extra empty line, while "abc" without an end is still pushed after
  // the loop.
  bool open_line = false;
  for (std::size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    // Leaving the loop keeps what has been gathered, so text in front of byte 26 is still pushed
    // as the last line.
    if (c == '\x1A') break;
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open_line = false;
      // Steps over the LF of a CR LF pair. In "a\r\nb" the CR at index 1 ends the line, index 2 is
      // skipped and "b" starts the next one. An LF followed by a CR gets no such treatment and
      // makes two ends.
      if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
      continue;
    }
    line += c;
    open_line = true;
  }
  if (open_line) lines.push_back(line);
  return lines;
}

// Bytes of every value but the three line-end bytes, starting at `seed`.
std::string line_bytes(std::size_t size, std::size_t seed) {
  std::string bytes;
  // The loop runs until enough bytes are kept, not for a fixed number of values, so the result has
  // exactly `size` bytes. Size 8 from seed 7 gives 7, 8, 9, 11, 12, 14, 15, 16, with 10 and 13
  // left out.
  for (std::size_t v = seed; bytes.size() < size; ++v) {
    const char c = static_cast<char>(v % 256);
    if (c != '\r' && c != '\n' && c != '\x1A') bytes += c;
  }
  return bytes;
}

// The reader is compared with the slow, simple rules above, with a line end placed at each chosen
// offset. 99 offsets, 6 ends and 4 gaps make 2376 files, and read_all_lines reads each one by both
// ways of reading.
TEST(TextReaderTest, LineEndsAtEveryOffsetAndAcrossTheBlockBoundary) {
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/ends.txt";
  const std::size_t block = 64 * 1024;
  const std::string ends[] = {"\r", "\n", "\r\n", "\n\r", "\x1A", "\r\r"};
  std::vector<std::size_t> offsets;
  for (std::size_t at = 0; at < 40; ++at) offsets.push_back(at);
  for (std::size_t at = 56; at <= 72; ++at) offsets.push_back(at);    // about the first 64 bytes marked at once
  for (std::size_t at = 120; at <= 136; ++at) offsets.push_back(at);  // and the second
  for (std::size_t at = block - 12; at <= block + 12; ++at) offsets.push_back(at);
  for (const std::string& end : ends) {
    for (std::size_t at : offsets) {
      // A second line end a few bytes on, in the same eight-byte word or the next.
      for (std::size_t gap : {0, 1, 3, 8}) {
        // The first end lies exactly at offset `at`. With gap 0 the added LF touches it, so a lone
        // CR becomes a CR LF pair and counts once. The last 20 bytes have no line end, which tests
        // the open last line as well.
        const std::string content = line_bytes(at, at) + end + line_bytes(gap, 7) + "\n" + line_bytes(20, 3);
        write_file(path, content);
        // ASSERT stops at the first difference, which keeps one fault from printing thousands of
        // long byte strings.
        ASSERT_EQ(read_all_lines(path, 0), lines_by_the_rules(content))
            << "end " << static_cast<int>(end[0]) << "/" << end.size() << " at " << at << " gap " << gap;
      }
    }
  }
}

TEST(TextReaderTest, OneBufferForEveryLineHoldsEachLineAlone) {
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/reuse.txt";
  // A long line comes before a short and an empty one, so bytes left from an earlier line would be
  // seen in the later ones.
  write_file(path, std::string(200, 'l') + "\r\nshort\r\n\r\nx");
  text_reader reader;
  ASSERT_TRUE(open_text(reader, path));
  std::string line = "left over";
  std::vector<std::string> lines;
  while (!text_at_end(reader)) {
    read_text_line_into(reader, line);
    lines.push_back(line);
  }
  // Reading past the end must also clear the string; otherwise "x" would still stand in it.
  read_text_line_into(reader, line);
  EXPECT_EQ(line, "");
  EXPECT_EQ(lines, (std::vector<std::string>{std::string(200, 'l'), "short", "", "x"}));
}

TEST(TextReaderTest, ReadsALargeFileQuickly) {
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/large.txt";
  const std::string line = "`2This is a line of a rather large news file, number ......\r\n";
  const std::size_t count = 300000;  // about 19 MB
  {
    // The inner block frees this large string before the reading starts.
    std::string content;
    content.reserve(line.size() * count);
    for (std::size_t i = 0; i < count; ++i) content += line;
    write_file(path, content);
  }
  // The clock starts after the file is written, so the limit below covers opening and reading
  // alone.
  const auto start = clock_type::now();
  text_reader reader;
  ASSERT_TRUE(open_text(reader, path));
  std::size_t lines = 0;
  std::size_t bytes = 0;
  while (!text_at_end(reader)) {
    bytes += read_text_line(reader).size();
    ++lines;
  }
  close_text(reader);
  EXPECT_EQ(lines, count);
  // The 2 taken off each line are its CR and LF, which the reader does not hand out.
  EXPECT_EQ(bytes, (line.size() - 2) * count);
  EXPECT_LT(seconds_since(start), 5.0);
}

TEST(TextReaderTest, OpenFailsForMissingFilesAndDirectories) {
  const std::string dir = make_temp_dir();
  text_reader reader;
  EXPECT_FALSE(open_text(reader, dir + "/missing.txt"));
  EXPECT_FALSE(open_text(reader, dir));
  // After a failed open the reader must act as one at its end, so that a caller who ignores the
  // result gets no lines and does not loop for ever.
  EXPECT_TRUE(text_at_end(reader));
  EXPECT_EQ(read_text_line(reader), "");
}

TEST(TextReaderTest, ReopenStartsAfresh) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/one.txt", "one\r\ntwo\r\n");
  text_reader reader;
  ASSERT_TRUE(open_text(reader, dir + "/one.txt"));
  EXPECT_EQ(read_text_line(reader), "one");
  // Closed with "two" still unread. After the second open the first line must be "one" again, so
  // neither the position nor buffered bytes may outlive the close.
  close_text(reader);
  ASSERT_TRUE(open_text(reader, dir + "/one.txt"));
  EXPECT_EQ(read_text_line(reader), "one");
  EXPECT_EQ(read_text_line(reader), "two");
  EXPECT_TRUE(text_at_end(reader));
  close_text(reader);
}

// ---------------------------------------------------------------- file_exists

TEST(FileExistsTest, RegularFilesOnly) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/there.txt", "x");
  write_file(dir + "/empty.txt", "");
  EXPECT_TRUE(file_exists(dir + "/there.txt"));
  EXPECT_TRUE(file_exists(dir + "/empty.txt"));
  EXPECT_FALSE(file_exists(dir + "/missing.txt"));
  EXPECT_FALSE(file_exists(dir + "/no-such-dir/there.txt"));
  EXPECT_FALSE(file_exists(dir));
  EXPECT_FALSE(file_exists(dir + "/"));
  EXPECT_FALSE(file_exists(""));
  // A plain open of a named pipe for reading waits until somebody writes to it, so a check that
  // simply opened the name would hang here.
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0666), 0);
  EXPECT_FALSE(file_exists(dir + "/fifo"));  // and does not block
}

TEST(FileExistsTest, FileWithoutReadPermission) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "runs as root, and root can read a file without read permission, so there is no unreadable "
                    "file to test with";
  }
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/secret.txt";
  write_file(path, "secret");
  // The file is there but nobody except root may open it: file_exists has to answer whether the
  // file can be read, not just whether the name is taken.
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  EXPECT_FALSE(file_exists(path));
  ::chmod(path.c_str(), 0644);
}

// Why a name is no file to read, in the system's words.
TEST(FileExistsTest, UnreadableReasonNamesWhatTheNameIs) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/there.txt", "x");
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0666), 0);
  const struct {
    std::string name;
    // Empty means the file can be read. The texts for a missing name, a path below a file and a
    // directory are the C library's words for ENOENT, ENOTDIR and EISDIR, so the test depends on
    // that wording.
    std::string reason;
  } cases[] = {
      {dir + "/there.txt", ""},
      {dir + "/missing.txt", "No such file or directory"},
      {dir + "/there.txt/below", "Not a directory"},
      {dir, "Is a directory"},
      {dir + "/fifo", "Not a regular file"},
      {"/dev/null", "Not a regular file"},
      {"", "No such file or directory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unreadable_reason(c.name), c.reason) << c.name;
    // Ties the two functions together: file_exists must be true exactly where unreadable_reason
    // has nothing to say.
    EXPECT_EQ(file_exists(c.name), c.reason.empty()) << c.name;
  }
}

// ---------------------------------------------------------------- writable_error

// A file the program writes at its end is tested before: an existing one is
// opened and left as it was, a new one is made and removed again.
TEST(WritableTest, TellsWhetherTheFileCanBeWrittenAndLeavesItAsItWas) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/old.json", "kept");
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0666), 0);
  // The link is relative, so it names a file in the same directory, and that file does not exist
  // yet. Testing the link for writing creates the target, which must be removed again while the
  // link itself stays.
  ASSERT_EQ(::symlink("made-later.json", (dir + "/link.json").c_str()), 0);
  const struct {
    std::string name;
    // 0 when the file can be written, otherwise the errno value of the failure.
    int error;
  } cases[] = {
      {dir + "/old.json", 0},
      {dir + "/new.json", 0},
      {dir + "/link.json", 0},  // the write makes the file the link names
      {dir, EISDIR},
      {dir + "/no-such-dir/new.json", ENOENT},
      {dir + "/old.json/new.json", ENOTDIR},
      {dir + "/fifo", ENXIO},  // a named pipe nobody reads: said at once, not waited on
  };
  for (const auto& c : cases) EXPECT_EQ(writable_error(c.name), c.error) << c.name;
  EXPECT_EQ(read_file(dir + "/old.json"), "kept");
  EXPECT_FALSE(path_exists(dir + "/new.json"));
  EXPECT_FALSE(path_exists(dir + "/made-later.json"));
  EXPECT_TRUE(path_exists(dir + "/link.json"));
}

// A read-only folder takes no new file (for a user without root's rights).
TEST(WritableTest, ReadOnlyFolderTakesNoNewFile) {
  const std::string dir = make_temp_dir();
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  // The test runs in a child process because giving up root's rights cannot be undone, and later
  // tests may need them.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The folder's mode is changed while the process still has the right to do so. The change
    // outlives the child, which is why the parent sets 0755 again afterwards.
    if (::chmod(dir.c_str(), 0555) != 0) _exit(2);
    // The group goes first: once the user id is no longer root's, setgid would be refused. Exit
    // codes 2 and 3 mark a failed preparation, and 1 a wrong answer from writable_error.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(3);
    // _exit ends the child at once, without the exit handlers and buffered output it inherited
    // from the test program.
    _exit(writable_error(dir + "/new.json") == EACCES ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::chmod(dir.c_str(), 0755);
}

// ---------------------------------------------------------------- find_file_case

TEST(FindFileCaseTest, FindsNamesWithoutRegardToCase) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/lognow.txt", "news");
  EXPECT_EQ(find_file_case(dir + "/lognow.txt"), dir + "/lognow.txt");
  EXPECT_EQ(find_file_case(dir + "/LOGNOW.TXT"), dir + "/lognow.txt");
  EXPECT_EQ(find_file_case(dir + "/LogNow.Txt"), dir + "/lognow.txt");
  EXPECT_EQ(find_file_case(dir + "/LOGNOW.TMP"), dir + "/LOGNOW.TMP");  // no match
  // A name that is merely the beginning of an existing one is no match. Without a match the name
  // comes back as it was given, capitals included, so the caller can still use it to create a file
  // or report an error.
  EXPECT_EQ(find_file_case(dir + "/LOGNOW.TX"), dir + "/LOGNOW.TX");
  EXPECT_EQ(find_file_case(dir + "/nodir/LOGNOW.TXT"), dir + "/nodir/LOGNOW.TXT");
  EXPECT_EQ(find_file_case(""), "");
}

TEST(FindFileCaseTest, TwoMatchesGiveTheFirstInByteOrder) {
  const std::string dir = make_temp_dir();
  // The three names differ in case alone, so this test needs a file system that tells capitals
  // from small letters.
  write_file(dir + "/readme.txt", "lower");
  write_file(dir + "/ReadMe.txt", "mixed");
  write_file(dir + "/README.txt", "upper");
  // "README.txt" exists exactly and is returned as it is.
  EXPECT_EQ(find_file_case(dir + "/README.txt"), dir + "/README.txt");
  // Otherwise: "README.txt" < "ReadMe.txt" < "readme.txt" in byte order.
  EXPECT_EQ(find_file_case(dir + "/README.TXT"), dir + "/README.txt");
  ::unlink((dir + "/README.txt").c_str());
  // Two candidates are left, and "R" (82) sorts before "r" (114). The answer must not depend on
  // the order in which the directory lists its names, nor on the case asked for, as the next line
  // shows.
  EXPECT_EQ(find_file_case(dir + "/README.TXT"), dir + "/ReadMe.txt");
  EXPECT_EQ(find_file_case(dir + "/readme.TXT"), dir + "/ReadMe.txt");
}

TEST(FindFileCaseTest, OnlyAsciiLettersAreFolded) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/caf\xE9.txt", "x");
  // The letters around the high byte are folded while the byte itself must be equal. E9 and C9 are
  // the small and capital form of one letter in Latin-1, yet they are treated as different below.
  EXPECT_EQ(find_file_case(dir + "/CAF\xE9.TXT"), dir + "/caf\xE9.txt");
  EXPECT_EQ(find_file_case(dir + "/CAF\xC9.TXT"), dir + "/CAF\xC9.TXT");
}

TEST(FindFileCaseTest, NameWithoutDirectoryLooksInTheCurrentDirectory) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/tintview.dat", "x");
  char old_dir[PATH_MAX];
  ASSERT_NE(::getcwd(old_dir, sizeof old_dir), nullptr);
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  // The current directory belongs to the whole process, so both answers are stored and checked
  // after it is set back. A bare name must come back bare, without "./" in front.
  const std::string found = find_file_case("TINTVIEW.DAT");
  const std::string missing = find_file_case("OTHER.DAT");
  ASSERT_EQ(::chdir(old_dir), 0);
  EXPECT_EQ(found, "tintview.dat");
  EXPECT_EQ(missing, "OTHER.DAT");
}

// ---------------------------------------------------------------- copy and delete

TEST(CopyFileTest, CopiesByteForByte) {
  const std::string dir = make_temp_dir();
  // 2047, 2048 and 2049 lie around one 2048-byte block, 4096 is two full blocks and 5000 is two
  // blocks and a rest of 904. 0 and 1 are the smallest files.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2047}, std::size_t{2048},
                           std::size_t{2049}, std::size_t{4096}, std::size_t{5000}}) {
    SCOPED_TRACE(size);
    const std::string source = dir + "/source.bin";
    const std::string destination = dir + "/copy.bin";
    const std::string bytes = pattern_bytes(size);
    write_file(source, bytes);
    // Longer than the largest size in the list, so an old tail would remain if the destination
    // were not cut.
    write_file(destination, std::string(9000, 'o'));  // emptied first
    copy_file(source, destination);
    EXPECT_EQ(read_file(destination), bytes);
    EXPECT_EQ(read_file(source), bytes);
  }
}

TEST(CopyFileTest, CreatesAMissingDestination) {
  const std::string dir = make_temp_dir();
  // Byte 26 and the CR LF pairs must arrive unchanged: the copy works on bytes and does not follow
  // the rules of the text reader.
  write_file(dir + "/news.txt", "line one\r\nline two\r\n\x1A");
  copy_file(dir + "/news.txt", dir + "/news.tmp");
  EXPECT_EQ(read_file(dir + "/news.tmp"), "line one\r\nline two\r\n\x1A");
}

TEST(CopyFileTest, MissingSourceEndsTheProgram) {
  // With the console recorded, the end of the program arrives as a program_end exception that the
  // test can catch.
  record_console();
  const std::string dir = make_temp_dir();
  EXPECT_THROW(copy_file(dir + "/missing.txt", dir + "/copy.txt"), program_end);
  // The source has to be opened before the destination is made, or a failed copy would leave an
  // empty file behind.
  EXPECT_FALSE(path_exists(dir + "/copy.txt"));
  try {
    // The call is repeated because EXPECT_THROW does not hand out the exception, and its code and
    // message are checked here.
    copy_file(dir + "/missing.txt", dir + "/copy.txt");
    ADD_FAILURE() << "copy_file returned";
  } catch (const program_end& ended) {
    EXPECT_NE(ended.code, 0);
    // rfind with position 0 can match at the very start alone, so this tests that the message
    // begins with the error number.
    EXPECT_EQ(ended.message.rfind("Runtime error " + std::to_string(ENOENT), 0), 0u) << ended.message;
  }
}

TEST(CopyFileTest, UnwritableDestinationEndsTheProgram) {
  record_console();
  const std::string dir = make_temp_dir();
  write_file(dir + "/source.txt", "abc");
  EXPECT_THROW(copy_file(dir + "/source.txt", dir + "/no-such-dir/copy.txt"), program_end);
  EXPECT_THROW(copy_file(dir, dir + "/copy.txt"), program_end);  // a directory as source
}

TEST(DeleteIfExistsTest, DeletesFilesAndIgnoresMissingOnes) {
  record_console();
  const std::string dir = make_temp_dir();
  write_file(dir + "/gone.txt", "x");
  delete_if_exists(dir + "/gone.txt");
  EXPECT_FALSE(path_exists(dir + "/gone.txt"));
  EXPECT_NO_THROW(delete_if_exists(dir + "/gone.txt"));
  EXPECT_NO_THROW(delete_if_exists(dir + "/no-such-dir/gone.txt"));
  EXPECT_NO_THROW(delete_if_exists(dir));  // a directory is no file: left alone
  EXPECT_TRUE(path_exists(dir));
  EXPECT_EQ(recorded_output(), "");
}

// ---------------------------------------------------------------- locks

TEST(LockFileTest, LockNames) {
  EXPECT_EQ(lock_name("lognow.txt"), "lognow.txX");
  // The last character is replaced, not added to, so the name keeps its length. The .txt and .tmp
  // files get different locks because they already differ one character earlier.
  EXPECT_EQ(lock_name("lognow.tmp"), "lognow.tmX");
  EXPECT_EQ(lock_name("LOGNOW.TXT"), "LOGNOW.TXX");
  EXPECT_EQ(lock_name("dir/a"), "dir/X");
}

TEST(LockFileTest, TimerTicksAdvanceAt18Point2PerSecond) {
  const std::int64_t start = timer_ticks();
  std::this_thread::sleep_for(std::chrono::milliseconds(550));
  const std::int64_t passed = timer_ticks() - start;
  // 0.55 seconds at 18.2 ticks a second are about 10 ticks. The range leaves room for a start in
  // the middle of a tick and for a sleep that lasts too long.
  EXPECT_GE(passed, 9);
  EXPECT_LE(passed, 12);
}

TEST(LockFileTest, TakenAtOnceWithoutALock) {
  const std::string dir = make_temp_dir();
  const std::string name = dir + "/lognow.txt";
  const auto start = clock_type::now();
  lock_file(name);
  EXPECT_LT(seconds_since(start), 0.3);
  EXPECT_TRUE(file_exists(dir + "/lognow.txX"));
  EXPECT_EQ(read_file(dir + "/lognow.txX"), "");
  // The lock stands beside the name it protects; the file itself need not exist and is not
  // created.
  EXPECT_FALSE(path_exists(name));
  unlock_file(name);
  EXPECT_FALSE(path_exists(dir + "/lognow.txX"));
  EXPECT_NO_THROW(unlock_file(name));  // no lock: nothing happens
}

TEST(LockFileTest, WaitsForALockThatIsRemovedWithinASecond) {
  const std::string dir = make_temp_dir();
  const std::string name = dir + "/lognow.txt";
  const std::string lock = dir + "/lognow.txX";
  write_file(lock, "");
  // This thread plays the other program that holds the lock and gives it back after half a second.
  std::thread other([lock] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::unlink(lock.c_str());
  });
  const auto start = clock_type::now();
  lock_file(name);
  const double waited = seconds_since(start);
  // Joined before the checks, as a thread that is destroyed while still joinable ends the whole
  // process.
  other.join();
  // The thread starts its sleep before the clock is read, so the measured wait can be a little
  // under 0.5 seconds.
  EXPECT_GE(waited, 0.45);
  EXPECT_LT(waited, 1.5);  // well before the lock would count as stale
  EXPECT_TRUE(file_exists(lock));
  unlock_file(name);
  EXPECT_FALSE(path_exists(lock));
}

TEST(LockFileTest, StaleLockIsRemovedAfterAboutThreeSeconds) {
  const std::string dir = make_temp_dir();
  const std::string name = dir + "/lognow.tmp";
  const std::string lock = dir + "/lognow.tmX";
  // The text marks the old lock. Finding the file empty later proves that it was replaced and not
  // just taken over.
  write_file(lock, "left behind");
  const auto start = clock_type::now();
  lock_file(name);
  const double waited = seconds_since(start);
  EXPECT_GE(waited, 2.8);
  EXPECT_LE(waited, 4.0);
  EXPECT_TRUE(file_exists(lock));
  EXPECT_EQ(read_file(lock), "");  // our own, new lock
  unlock_file(name);
  EXPECT_FALSE(path_exists(lock));
}

TEST(LockFileTest, MissingDirectoryEndsTheProgram) {
  record_console();
  const std::string dir = make_temp_dir();
  EXPECT_THROW(lock_file(dir + "/no-such-dir/lognow.txt"), program_end);
}

// Each process takes the lock again and again; while it holds it, it appends a
// start and an end record to a shared file. With exclusion the records come in
// unbroken start/end pairs of one process.
TEST(LockFileTest, TwoProcessesNeverHoldTheLockTogether) {
  record_console();  // a failure in a child throws instead of running exit handlers
  const std::string dir = make_temp_dir();
  const std::string name = dir + "/lognow.txt";
  const std::string journal = dir + "/journal.txt";
  const int rounds = 150;
  const int processes = 2;

  // Nothing is ever written to this pipe. A child's read returns when the last write end is
  // closed, so each child first closes its own copy; otherwise it would wait for itself.
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      try {
        ::close(gate[1]);
        char byte;
        (void)!::read(gate[0], &byte, 1);  // wait until the parent opens the gate
        const std::string me = std::to_string(::getpid());
        // The process id as seed gives the children different pauses of 100 to 1099 microseconds
        // between rounds, so they meet at the lock in changing order.
        std::srand(static_cast<unsigned>(::getpid()));
        for (int round = 0; round < rounds && status == 0; ++round) {
          lock_file(name);
          const int fd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
          if (fd < 0) {
            status = 4;
            break;
          }
          const std::string begin = "S " + me + "\n";
          const std::string end = "E " + me + "\n";
          // The pause after this record keeps the lock held for a while between start and end,
          // which gives a second holder time to write in between and be noticed.
          if (::write(fd, begin.data(), begin.size()) != static_cast<ssize_t>(begin.size())) status = 5;
          ::usleep(500);
          if (::write(fd, end.data(), end.size()) != static_cast<ssize_t>(end.size())) status = 5;
          ::close(fd);
          unlock_file(name);
          ::usleep(static_cast<useconds_t>(100 + std::rand() % 1000));
        }
      } catch (...) {
        // No exception may leave the child's branch, or the child would go on running the parent's
        // tests. The codes tell failures apart: 3 an exception, 4 a failed open, 5 a short write.
        status = 3;
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);  // both children start at once

  for (pid_t child : children) {
    int status = 0;
    // Both children must have ended before the journal is read, or its last records could be
    // missing.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }

  std::istringstream records(read_file(journal));
  std::string kind;
  std::string pid;
  std::string holder;
  int pairs = 0;
  while (records >> kind >> pid) {
    if (kind == "S") {
      // `holder` is the process whose start record has no end yet. The order "S 7", "S 8" fails at
      // the second record, because 7 still stands there.
      EXPECT_EQ(holder, "") << "process " << pid << " took the lock held by " << holder;
      holder = pid;
    } else {
      EXPECT_EQ(kind, "E");
      EXPECT_EQ(holder, pid);
      holder.clear();
      ++pairs;
    }
  }
  EXPECT_EQ(holder, "");
  // 150 rounds of 2 processes make 300 pairs, so a lost round is noticed even if the records that
  // are there alternate properly.
  EXPECT_EQ(pairs, rounds * processes);
  EXPECT_FALSE(path_exists(dir + "/lognow.txX"));
}

}  // namespace
