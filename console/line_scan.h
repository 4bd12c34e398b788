// A pass over a DOS text given block by block (as read_text_block gives it)
// that counts its lines by the text reader's rule (CR, LF and CR LF end a
// line; the first byte 26 ends the text) and hands over each line that starts
// with a chosen byte, cut as the reader cuts it. The bytes are marked 64 at a
// time; only the control bytes and the first byte of each line are looked at
// one by one, and only a marked line is taken out.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Where the scan stands between two blocks.
struct line_scan {
  char mark = '@';               // the first byte of the lines handed over (above 26)
  std::size_t max_line = 255;    // their longest length, as the reader cuts them (0: no limit)
  std::uint64_t line_ends = 0;   // line ends seen (a CR LF is one)
  bool ended = false;            // a byte 26 ended the text
  // What the last byte seen leaves for the next block: a new line, the middle
  // of a line, or a CR whose line end is counted only with the next block (an
  // LF there belongs to it; the line reader fetches that block before it
  // hands the line over).
  enum class after : unsigned char { line_start, line_middle, carriage_return };
  after next = after::line_start;
  bool pending = false;              // a marked line runs on from the last block
  std::uint64_t pending_number = 0;  // its line number (from 1)
  std::string spill;                 // its bytes so far, cut
};

// The ways of marking the bytes 0 to 26 (the line ends among them).
enum class low_byte_kernel { plain, sse2, avx2 };

// True when the processor has the kernel.
bool low_byte_kernel_available(low_byte_kernel kernel);

// Marks the bytes 0 to 26 of the `size` bytes at `p`, one bit each, 64 bytes
// a word (bit k of word w: byte 64 w + k; bits past `size` are 0), with the
// fastest kernel the processor has.
void mark_low_bytes(const char* p, std::size_t size, std::uint64_t* words);

// The same with a chosen kernel, which must be available.
void mark_low_bytes_with(low_byte_kernel kernel, const char* p, std::size_t size, std::uint64_t* words);

namespace line_scan_detail {

constexpr std::size_t chunk = 64;       // bytes of one mask word
constexpr std::size_t segment = 4096;   // bytes marked before their lines are looked at
constexpr char carriage_return = '\r';
constexpr char line_feed = '\n';
constexpr char ctrl_z = 26;
constexpr std::size_t none = static_cast<std::size_t>(-1);  // no limit

// What the byte leaves for the next one.
inline line_scan::after after_byte(char c) {
  if (c == line_feed) return line_scan::after::line_start;
  if (c == carriage_return) return line_scan::after::carriage_return;
  return line_scan::after::line_middle;
}

// Appends the bytes to the spill, as far as the cut allows.
inline void spill_more(line_scan& scan, const char* p, std::size_t size, std::size_t limit) {
  scan.spill.append(p, std::min(size, limit - std::min(limit, scan.spill.size())));
}

}  // namespace line_scan_detail

// The offset of the first CR, LF or byte 26 of the `size` bytes at `p`, or `size`.
std::size_t first_line_end(const char* p, std::size_t size);

// Scans the next block of the text: calls visit(line_number, line) for each
// marked line that it ends, in order. False once a byte 26 has ended the text
// (the blocks after it are not to be scanned).
template <typename visitor>
bool scan_text_block(line_scan& scan, std::string_view block, visitor&& visit) {
  using namespace line_scan_detail;
  if (scan.ended) return false;
  if (block.empty()) return true;
  const char* const p = block.data();
  const char* const stop = p + block.size();
  const std::size_t limit = scan.max_line == 0 ? none : scan.max_line;
  const char mark = scan.mark;
  std::uint64_t line_ends = scan.line_ends;
  std::uint64_t skip = 0;  // bit 0 of the block: an LF already taken with its CR

  // The marked line that runs on from the last block ends at the first line
  // end here; the CR that ended the last block ended it already.
  if (scan.pending) {
    bool ends_here = true;
    if (scan.next != line_scan::after::carriage_return) {
      const std::size_t end = first_line_end(p, block.size());
      spill_more(scan, p, end, limit);
      // A CR as the block's last byte ends the line with the next block.
      ends_here = end < block.size() && !(p[end] == carriage_return && end + 1 == block.size());
    }
    if (ends_here) {
      scan.pending = false;
      visit(scan.pending_number, std::string_view(scan.spill));
    }
  }
  const char* start = scan.next == line_scan::after::line_middle ? stop : p;
  if (scan.next == line_scan::after::carriage_return) {
    ++line_ends;  // the CR that ended the last block
    if (*p == line_feed) {
      skip = 1;
      ++start;
    }
  }
  // The lines that end in the block are noted as they end, whether or not
  // they are marked (a note is kept only for a marked one, without a branch),
  // and handed over a batch at a time: the test of a line's first byte
  // decides no jump of the loop that finds the line ends.
  struct ended_line {
    const char* start;
    const char* end;
    std::uint64_t number;
  };
  constexpr std::size_t batch = 256;
  ended_line ended[batch + 1];
  std::size_t noted = 0;
  const auto hand_over = [&] {
    for (std::size_t k = 0; k < noted; ++k) {
      const ended_line& line = ended[k];
      visit(line.number, std::string_view(line.start, std::min(static_cast<std::size_t>(line.end - line.start), limit)));
    }
    noted = 0;
  };
  // The start of the line in progress: `stop` while it started in the last
  // block (its first byte was looked at there).
  const char* line_start = start;

  std::uint64_t words[segment / chunk];
  for (const char* from = p; from < stop; from += segment) {
    const std::size_t size = std::min(segment, static_cast<std::size_t>(stop - from));
    mark_low_bytes(from, size, words);
    words[0] &= ~skip;
    skip = 0;
    // A CR as the block's last byte is counted with the next block.
    if (from + size == stop && stop[-1] == carriage_return) {
      words[(size - 1) / chunk] &= ~(std::uint64_t{1} << ((size - 1) % chunk));
    }
    const std::uint64_t* const last_word = words + (size + chunk - 1) / chunk;
    const char* q = from;
    for (const std::uint64_t* word = words; word != last_word; ++word, q += chunk) {
      std::uint64_t bits = *word;
      while (bits != 0) {
        const char* const at = q + static_cast<unsigned>(std::countr_zero(bits));
        bits &= bits - 1;
        const char c = *at;
        const char* next = at + 1;
        if (c == carriage_return) {
          if (*next == line_feed) {
            // The LF's bit is the lowest one left; when the CR is the word's
            // last byte, its bits are all taken, and the LF's is bit 0 of the
            // next word (then seen right after its CR, below).
            ++next;
            bits &= bits - 1;
          }
        } else if (c == line_feed) {
          if (at != p && at[-1] == carriage_return) continue;  // taken with its CR
        } else {
          if (c != ctrl_z) continue;  // another control byte, inside a line
          if (line_start != stop && *line_start == mark) ended[noted++] = {line_start, at, line_ends + 1};
          hand_over();
          scan.line_ends = line_ends;
          scan.ended = true;
          if (at != p) scan.next = after_byte(at[-1]);
          return false;
        }
        // The line from line_start ends at `at`; its first byte is inside
        // the block unless it started in the last one.
        ended[noted] = {line_start, at, line_ends + 1};
        noted += static_cast<std::size_t>(line_start != stop && *line_start == mark);
        if (noted == batch) hand_over();
        ++line_ends;
        line_start = next;
      }
    }
  }
  hand_over();

  // A marked line still open runs on into the next block (without the CR
  // that may end this one).
  if (line_start != stop && *line_start == mark) {
    const char* const end = stop[-1] == carriage_return ? stop - 1 : stop;
    scan.spill.assign(line_start, std::min(static_cast<std::size_t>(end - line_start), limit));
    scan.pending = true;
    scan.pending_number = line_ends + 1;
  }
  scan.line_ends = line_ends;
  scan.next = line_scan_detail::after_byte(stop[-1]);
  return true;
}

// Where a block can be cut so that its rest is scanned apart, by a line scan
// of its own: just past its first LF (a line start, with no CR before it
// whose line end is still to be counted), or the block's size when it holds
// no LF.
inline std::size_t first_line_start(std::string_view block) {
  const std::size_t lf = block.find(line_scan_detail::line_feed);
  return lf == std::string_view::npos ? block.size() : lf + 1;
}

// Takes over what a fresh scan (`rest`, of the same mark and cut) found in the
// bytes that follow those `scan` has seen, when `scan` stands at a line start
// with nothing pending (as after a block cut at first_line_start): the line
// numbers of `rest` count on from those of `scan`.
inline void append_line_scan(line_scan& scan, line_scan& rest) {
  if (rest.pending) scan.pending_number = scan.line_ends + rest.pending_number;
  scan.line_ends += rest.line_ends;
  scan.ended = rest.ended;
  scan.next = rest.next;
  scan.pending = rest.pending;
  scan.spill.swap(rest.spill);
}

// The lines that the line reader has handed over so far, between two blocks.
inline std::uint64_t lines_given(const line_scan& scan) { return scan.line_ends; }

// Ends the scan once no block is left: hands over the marked line still open
// and gives the number of lines, as many as the line reader reads while the
// text is not at its end (at least one, even for an empty text; a line end
// right before the end adds no empty line).
template <typename visitor>
std::uint64_t finish_line_scan(line_scan& scan, visitor&& visit) {
  if (!scan.ended && scan.next == line_scan::after::carriage_return) {
    ++scan.line_ends;
    scan.next = line_scan::after::line_start;
  }
  if (scan.pending) {
    scan.pending = false;
    visit(scan.pending_number, std::string_view(scan.spill));
  }
  const bool ends_with_line_end = scan.line_ends > 0 && scan.next != line_scan::after::line_middle;
  return 1 + scan.line_ends - (ends_with_line_end ? 1 : 0);
}
