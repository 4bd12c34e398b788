// Tests of the line scan: its marking kernels against the plain rule, and the
// whole scan against the line reader's loop (read a line while the text is
// not at its end) on the disk and on the snapshot's copy, including what
// both have counted and handed over when a read fails.
#include "console/line_scan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/file_snapshot.h"
#include "console/file_system.h"
#include "console/files.h"
#include "console/parallel_line_scan.h"
#include "console/program_end.h"
#include "test_support.h"

namespace {

constexpr std::size_t block = 64 * 1024;  // the text reader's block

// The line count and the marked lines (number and bytes) of a text, and,
// after a failed read, how far the reading had come.
struct scan_result {
  std::uint64_t lines = 0;
  std::vector<std::pair<std::uint64_t, std::string>> marked;
  bool failed = false;
  bool operator==(const scan_result&) const = default;
};

std::ostream& operator<<(std::ostream& out, const scan_result& r) {
  out << "lines " << r.lines << (r.failed ? " (failed)" : "") << ", marked:";
  for (const auto& [number, line] : r.marked) out << " " << number << ":" << line.size() << ":" << line.substr(0, 12);
  return out;
}

// Opens the file, plans the failing read (0: none) and reads it with `read`
// (given the reader and the result); a read that fails marks the result.
template <typename reading>
scan_result read_file_with(const std::string& path, std::size_t max_line, std::uint64_t failing_read, reading&& read) {
  scan_result result;
  text_reader reader;
  EXPECT_TRUE(open_text(reader, path, max_line));
  if (failing_read != 0) fail_file_operation(failing_read, EIO);
  try {
    read(reader, result);
  } catch (const program_end&) {
    result.failed = true;
  }
  if (failing_read != 0) file_layer_reset();
  return result;
}

// The reference: the line reader's loop, a view of each line, counting every
// line read and keeping those that start with "@". A read that fails leaves
// the count of the lines read until then.
scan_result by_line_reader(const std::string& path, std::size_t max_line, std::uint64_t failing_read) {
  return read_file_with(path, max_line, failing_read, [](text_reader& reader, scan_result& result) {
    std::string spill;
    do {
      const std::string_view line = read_text_line_view(reader, spill);
      ++result.lines;
      if (!line.empty() && line[0] == '@') result.marked.emplace_back(result.lines, line);
    } while (!text_at_end(reader));
  });
}

// The same by the line scan, block by block.
scan_result by_line_scan(const std::string& path, std::size_t max_line, std::uint64_t failing_read) {
  return read_file_with(path, max_line, failing_read, [max_line](text_reader& reader, scan_result& result) {
    line_scan scan;
    scan.max_line = max_line;
    const auto keep = [&](std::uint64_t number, std::string_view line) { result.marked.emplace_back(number, line); };
    for (;;) {
      result.lines = lines_given(scan);
      const std::string_view bytes = read_text_block(reader);
      if (bytes.empty()) break;
      if (!scan_text_block(scan, bytes, keep)) {
        end_text_at_ctrl_z(reader);
        break;
      }
    }
    result.lines = finish_line_scan(scan, keep);
  });
}

// The same by the whole-file scan, whose blocks past the first few are
// scanned on `workers` worker threads (from three on they also read them):
// the marked lines are kept in tallies, each numbered from the start of its
// part, and taken over in order.
scan_result by_file_scan(const std::string& path, std::size_t max_line, std::uint64_t failing_read,
                         std::size_t workers) {
  return read_file_with(path, max_line, failing_read, [max_line, workers](text_reader& reader, scan_result& result) {
    using tally = std::vector<std::pair<std::uint64_t, std::string>>;
    line_scan scan;
    scan.max_line = max_line;
    const auto look = [](tally& part, std::uint64_t number, std::string_view line) { part.emplace_back(number, line); };
    const auto take = [&](tally& part, std::uint64_t lines_before) {
      for (auto& [number, line] : part) result.marked.emplace_back(lines_before + number, std::move(line));
      part.clear();
    };
    const auto note = [&](std::uint64_t lines) { result.lines = lines; };
    result.lines = scan_text_file<tally>(reader, scan, look, take, note, workers);
  });
}

// Random text rich in what the scan must get right: every line end, byte
// 26, marked lines of every kind, blanks and tabs, long lines; often placed
// so that it crosses the end of the first block.
std::string random_text(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "\r", "\n", "\r\n", "\r\n", "\r\n", "\n\r", "@", "@;@", "@;", "@IF@", "@if@", "@If@", "@IF@ X Y", "@IF@X",
      "@IF@ HORSE", "@IFNOT@ X", " ", "\t", "a", "text", "@@", "\x01", "\x1b", "\x7f", "\xff", "`2",
  };
  std::string text;
  const unsigned shape = random() % 8;
  if (shape < 4) {
    // Up to a block's end, less a few bytes, in lines of text.
    const std::size_t reach = block - random() % 300;
    while (text.size() < reach) text += "filler line\r\n";
    text.resize(reach);
  }
  const std::size_t count = random() % 200;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned kind = random() % 100;
    if (kind == 0) {
      text += '\x1a';
    } else if (kind < 4) {
      text += std::string(200 + random() % 120, 'L');  // about the cut of 255
    } else if (kind == 4 && shape == 7) {
      text += std::string(block + random() % 2000, 'B');  // a line over a block
    } else {
      text += pieces[random() % pieces.size()];
    }
  }
  if (shape == 6) text.clear();
  return text;
}

// `count` times `c`, then `tail`: built by an append, since GCC 12 takes the
// sum of a long string and a literal for an overflow when it inlines it.
std::string run_then(std::size_t count, char c, std::string_view tail) {
  std::string text(count, c);
  text.append(tail);
  return text;
}

// A text of about `size` bytes: mostly plain and marked lines in CR LF, with
// the random texts' pieces put in now and then (a byte 26 only when `ends`),
// so that every case falls in some block of a long text, near its ends too.
std::string long_random_text(std::mt19937& random, std::size_t size, bool ends) {
  static const std::vector<std::string> lines = {"plain text line\r\n", "@IF@ X Y\r\n", "@;@ note\r\n", "`2colour\r\n",
                                                 "@\r\n", "\r\n", "lf only\n", "@cr only\r"};
  std::string text;
  while (text.size() < size) {
    const unsigned kind = random() % 1000;
    if (kind < 3) {
      std::string piece = random_text(random);
      if (!ends) std::erase(piece, '\x1a');
      // Only its tail: the head of a random text is often a block of filler.
      text += piece.substr(piece.size() - std::min<std::size_t>(piece.size(), 400 + random() % 400));
    } else if (kind < 5) {
      // A line over a block's end, of "@" now and then: a scan that took
      // a place inside it for a line start would find a marked line there.
      text += std::string(random() % 70000, kind == 4 ? '@' : 'L');
    } else {
      text += lines[random() % lines.size()];
    }
  }
  return text;
}

}  // namespace

// Every byte value at every position of a word, and at the ends of a part
// word, is marked exactly when it is 0 to 26, by every kernel there is.
TEST(line_scan, kernels_mark_the_bytes_up_to_26) {
  for (const low_byte_kernel kernel : {low_byte_kernel::plain, low_byte_kernel::sse2, low_byte_kernel::avx2}) {
    if (!low_byte_kernel_available(kernel)) continue;
    for (const std::size_t size : {std::size_t{64}, std::size_t{128}, std::size_t{1}, std::size_t{63}, std::size_t{100}}) {
      for (unsigned value = 0; value < 256; ++value) {
        for (std::size_t at = 0; at < size; ++at) {
          std::string bytes(size + 64, 'x');  // bytes past `size` are low, and must not be marked
          for (std::size_t k = size; k < bytes.size(); ++k) bytes[k] = '\n';
          bytes[at] = static_cast<char>(value);
          std::uint64_t words[3] = {7, 7, 7};
          mark_low_bytes_with(kernel, bytes.data(), size, words);
          for (std::size_t w = 0; w * 64 < size; ++w) {
            std::uint64_t expected = 0;
            if (value <= 26 && at / 64 == w) expected = std::uint64_t{1} << (at % 64);
            ASSERT_EQ(words[w], expected) << "kernel " << static_cast<int>(kernel) << ", size " << size << ", byte "
                                          << value << " at " << at;
          }
        }
      }
    }
  }
}

// The first line end of a text: the first CR, LF or byte 26, past tabs and
// the other low bytes, also beyond a segment of marks.
TEST(line_scan, first_line_end_of_texts) {
  const struct {
    std::string text;
    std::size_t end;
  } cases[] = {
      {"", 0},          {"abc", 3},      {"ab\rc", 2},   {"\nab", 0},
      {"a\x1a\r", 1},   {"\t\x01\x19\x1b@\n", 5},    {run_then(5000, 'w', "\r\n"), 5000},
      {run_then(4095, 'w', "\x1a"), 4095},          {std::string(9000, '\t'), 9000},
  };
  for (const auto& c : cases) EXPECT_EQ(first_line_end(c.text.data(), c.text.size()), c.end) << c.text.size();
}

// Small texts with a known answer: the counts of the line reader's loop,
// the marked lines with their numbers, cut to 255 bytes.
TEST(line_scan, counts_and_marked_lines_of_small_texts) {
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/s.zyn";
  using marked = std::vector<std::pair<std::uint64_t, std::string>>;
  const struct {
    const char* name;
    std::string text;
    std::uint64_t lines;
    marked lines_marked;
  } cases[] = {
      {"empty", "", 1, {}},
      {"one line without an end", "@a", 1, {{1, "@a"}}},
      {"a line end at the end adds no line", "a\r\n", 1, {}},
      {"an empty line before the end", "a\r\n\r\n", 2, {}},
      {"every line end", "a\rb\nc\r\nd\n\re", 6, {}},
      {"byte 26 first", "\x1a@after", 1, {}},
      {"a line end before byte 26", "@x\r\n\x1a@y\r\n", 1, {{1, "@x"}}},
      {"byte 26 ends a marked line", "a\n@x\x1a@y", 2, {{2, "@x"}}},
      {"marked lines only at line starts", "a@b\r\n@c\r @d\n@\r\n", 4, {{2, "@c"}, {4, "@"}}},
      {"a long marked line is cut", "@" + std::string(300, 'x') + "\r\n@", 2, {{1, "@" + std::string(254, 'x')}, {2, "@"}}},
      {"tabs and other low bytes inside lines", "@\t\x01\x19\x1b\r\n", 1, {{1, "@\t\x01\x19\x1b"}}},
  };
  for (const auto& c : cases) {
    write_file(path, c.text);
    const scan_result expected{c.lines, c.lines_marked, false};
    EXPECT_EQ(by_line_reader(path, 255, 0), expected) << c.name << " (the reference itself)";
    EXPECT_EQ(by_line_scan(path, 255, 0), expected) << c.name;
  }
}

// Seeded random texts: the scan gives what the line reader's loop gives,
// with and without the cut, on the disk and on the snapshot's copy.
TEST(line_scan, random_texts_as_the_line_reader_reads_them) {
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/s.zyn";
  std::mt19937 random(20261224);
  for (int round = 0; round < 400; ++round) {
    const std::string text = random_text(random);
    write_file(path, text);
    for (const std::size_t max_line : {std::size_t{255}, std::size_t{0}}) {
      const scan_result expected = by_line_reader(path, max_line, 0);
      ASSERT_EQ(by_line_scan(path, max_line, 0), expected) << "round " << round << ", max " << max_line;
      {
        const file_snapshot_scope snapshot;
        ASSERT_EQ(by_line_scan(path, max_line, 0), expected) << "round " << round << ", read into the snapshot";
        ASSERT_NE(snapshot_contents(path), nullptr);
        const std::uint64_t operations = file_layer().count;
        ASSERT_EQ(by_line_scan(path, max_line, 0), expected) << "round " << round << ", from the snapshot's copy";
        EXPECT_EQ(file_layer().count, operations);
      }
    }
  }
}

// Long texts, past the blocks that are scanned without workers: the
// whole-file scan gives what the line reader's loop gives, with and without
// the cut, with a byte 26 in a block read ahead, on the disk and on the
// snapshot's copy.
TEST(line_scan, long_texts_scanned_on_workers_as_the_line_reader_reads_them) {
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/s.zyn";
  std::mt19937 random(20270102);
  for (int round = 0; round < 24; ++round) {
    const bool ends = round % 3 == 2;
    std::string text = long_random_text(random, 40 * block + random() % block, ends);
    if (round % 6 == 1) text.resize(text.size() - text.size() % block);  // whole blocks
    if (round % 6 == 3) text.insert(17 * block + random() % block, 1, '\x1a');  // past the first blocks
    write_file(path, text);
    for (const std::size_t workers : {std::size_t{1}, std::size_t{3}}) {
      for (const std::size_t max_line : {std::size_t{255}, std::size_t{0}}) {
        const scan_result expected = by_line_reader(path, max_line, 0);
        ASSERT_EQ(by_file_scan(path, max_line, 0, workers), expected)
            << "round " << round << ", max " << max_line << ", workers " << workers;
      }
    }
    const scan_result expected = by_line_reader(path, 255, 0);
    const file_snapshot_scope snapshot;
    ASSERT_EQ(by_file_scan(path, 255, 0, 3), expected) << "round " << round << ", read into the snapshot";
    ASSERT_NE(snapshot_contents(path), nullptr);
    // What is kept is the text, up to its byte 26 at least.
    const std::string& kept = *snapshot_contents(path);
    EXPECT_EQ(text.substr(0, kept.size()), kept) << "round " << round;
    EXPECT_GE(kept.size(), std::min(text.size(), text.find('\x1a'))) << "round " << round;
    ASSERT_EQ(by_file_scan(path, 255, 0, 3), expected) << "round " << round << ", from the snapshot's copy";
  }
}

// A look at a line that throws, on a worker, ends the scan with that
// exception on the caller's thread, once the lines before are taken.
TEST(line_scan, a_throwing_look_on_a_worker_reaches_the_caller) {
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/s.zyn";
  std::string text;
  while (text.size() < 30 * block) text += "@line\r\n";
  text.resize(25 * block + 3);
  text += "\r\n@boom\r\n@after\r\n";
  write_file(path, text);
  text_reader reader;
  ASSERT_TRUE(open_text(reader, path));
  line_scan scan;
  using tally = std::vector<std::string>;
  std::size_t taken = 0;
  const auto look = [](tally& part, std::uint64_t, std::string_view line) {
    if (line == "@boom") throw std::runtime_error("boom");
    part.emplace_back(line);
  };
  const auto take = [&](tally& part, std::uint64_t) {
    taken += part.size();
    part.clear();
  };
  EXPECT_THROW(scan_text_file<tally>(reader, scan, look, take, [](std::uint64_t) {}, 3), std::runtime_error);
  EXPECT_GT(taken, 20 * block / 7);
}

// A read that fails on a long text, before or after the workers start,
// leaves what the line reader's loop leaves; one past a byte 26 is never
// made, nor is it reported, though the blocks are read ahead.
TEST(line_scan, a_failed_read_of_a_long_text_leaves_what_the_line_reader_leaves) {
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/s.zyn";
  std::mt19937 random(5);
  std::string text = long_random_text(random, 30 * block, false);
  for (const std::size_t stop : {std::size_t{0}, 18 * block + 100, 20 * block - 1}) {
    std::string with_end = text;
    if (stop != 0) with_end.insert(stop, 1, '\x1a');
    write_file(path, with_end);
    // Operation k, counted once the file is open, reads block k - 1.
    for (const std::uint64_t failing : {5, 18, 19, 20, 21, 23, 27, 31}) {
      const scan_result expected = by_line_reader(path, 255, failing);
      EXPECT_EQ(expected.failed, stop == 0 || failing <= 1 + stop / block) << stop << " " << failing;
      for (const std::size_t workers : {std::size_t{1}, std::size_t{3}}) {
        ASSERT_EQ(by_file_scan(path, 255, failing, workers), expected)
            << "byte 26 at " << stop << ", operation " << failing << ", workers " << workers;
      }
    }
  }
}

// A read that fails leaves the same count of lines read and the same marked
// lines handed over as the line reader's loop leaves: a line that runs on,
// or whose CR ends a block, is not yet handed over.
TEST(line_scan, a_failed_read_leaves_what_the_line_reader_leaves) {
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/s.zyn";
  const auto lines_up_to = [](std::size_t size) {
    std::string text;
    while (text.size() < size) text += "@line\r\n";
    text.resize(size);
    return text;
  };
  const std::string ends_with_cr = lines_up_to(block - 4) + "@ab\r\nnext\r\n";  // the CR is the first block's last byte
  const std::string ends_with_lf = lines_up_to(block - 5) + "@ab\r\nnext\r\n";  // its LF is
  const std::string inside = lines_up_to(block - 2) + "@runs on\r\n";
  std::mt19937 random(7);
  std::vector<std::string> texts = {ends_with_cr, ends_with_lf, inside, "", "@x"};
  for (int i = 0; i < 40; ++i) texts.push_back(random_text(random) + random_text(random));
  for (const std::string& text : texts) {
    write_file(path, text);
    for (std::uint64_t failing = 1; failing <= 3; ++failing) {
      const scan_result expected = by_line_reader(path, 255, failing);
      ASSERT_EQ(by_line_scan(path, 255, failing), expected) << "size " << text.size() << ", read " << failing;
    }
  }
}
