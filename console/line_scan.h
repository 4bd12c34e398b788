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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Where the scan stands between two blocks.
struct line_scan {
  char mark = '@';               // the first byte of the lines handed over
  std::size_t max_line = 255;    // their longest length, as the reader cuts them (0: no limit)
  std::uint64_t line_ends = 0;   // line ends seen (a CR LF is one)
  bool ended = false;            // a byte 26 ended the text
  // What the last byte seen leaves for the next block: a new line, the middle
  // of a line, or a CR whose LF may come first in the next block.
  enum class after : unsigned char { line_start, line_middle, carriage_return };
  after next = after::line_start;
  // A marked line that runs on past the last block (open), or that the CR at
  // the last block's end ended (complete: the reader hands it over only once
  // it has fetched the next block, to see whether an LF follows).
  enum class held : unsigned char { none, open, complete };
  held pending = held::none;
  std::uint64_t pending_number = 0;  // its line number (from 1)
  std::string spill;                 // its bytes, cut
};

namespace line_scan_detail {

constexpr std::size_t chunk = 64;
constexpr char carriage_return = '\r';
constexpr char line_feed = '\n';
constexpr char ctrl_z = 26;

// True for the bytes 0 to 26, among which are the three that end a line.
inline bool is_low(char c) { return static_cast<unsigned char>(c) <= static_cast<unsigned char>(ctrl_z); }

// The bytes 0 to 26 of the `size` (at most 64) bytes at `p`, one bit each.
inline std::uint64_t low_bits_of_part(const char* p, std::size_t size) {
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < size; ++k) {
    if (is_low(p[k])) bits |= std::uint64_t{1} << k;
  }
  return bits;
}

// The bytes 0 to 26 of the 64 bytes at `p`, one bit each: one unsigned
// minimum and one compare for sixteen bytes where the vector compares exist.
inline std::uint64_t low_bits(const char* p) {
#if defined(__SSE2__)
  const __m128i top = _mm_set1_epi8(ctrl_z);
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < chunk; k += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, top), bytes);
    bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(low))) << k;
  }
  return bits;
#else
  return low_bits_of_part(p, chunk);
#endif
}

// What the byte leaves for the next one.
inline line_scan::after after_byte(char c) {
  if (c == line_feed) return line_scan::after::line_start;
  if (c == carriage_return) return line_scan::after::carriage_return;
  return line_scan::after::line_middle;
}

}  // namespace line_scan_detail

// Scans the next block of the text: calls visit(line_number, line) for each
// marked line that it ends, in order. False once a byte 26 has ended the text
// (the blocks after it are not to be scanned).
template <typename visitor>
bool scan_text_block(line_scan& scan, std::string_view block, visitor&& visit) {
  using namespace line_scan_detail;
  if (scan.ended) return false;
  if (block.empty()) return true;
  const char* const p = block.data();
  const std::size_t n = block.size();
  const std::size_t limit = scan.max_line == 0 ? static_cast<std::size_t>(-1) : scan.max_line;

  if (scan.pending == line_scan::held::complete) {
    visit(scan.pending_number, std::string_view(scan.spill));
    scan.pending = line_scan::held::none;
  }
  // The marked line open in this block: where it starts, or `spilled` when it
  // began in an earlier block (its bytes are in the spill), or `none`.
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  constexpr std::size_t spilled = none - 1;
  std::size_t open_at = scan.pending == line_scan::held::open ? spilled : none;
  std::uint64_t open_number = scan.pending_number;
  std::uint64_t line_ends = scan.line_ends;

  // A line starts at `j`: it is marked when its first byte is the mark.
  const auto start_line = [&](std::size_t j) {
    if (j < n && p[j] == scan.mark) {
      open_at = j;
      open_number = line_ends + 1;
    }
  };
  // A line end at `i`: the marked line open ends there. Held, it waits for
  // the next block.
  const auto end_line = [&](std::size_t i, bool hold) {
    if (open_at == none) return;
    if (open_at != spilled && !hold) {
      visit(open_number, std::string_view(p + open_at, std::min(i - open_at, limit)));
      open_at = none;
      return;
    }
    if (open_at == spilled) {
      scan.spill.append(p, std::min(i, limit - std::min(limit, scan.spill.size())));
    } else {
      scan.spill.assign(p + open_at, std::min(i - open_at, limit));
    }
    open_at = none;
    scan.pending_number = open_number;
    scan.pending = hold ? line_scan::held::complete : line_scan::held::none;
    if (!hold) visit(open_number, std::string_view(scan.spill));
  };

  std::uint64_t skip = 0;  // bit 0 of the next 64 bytes: an LF already taken with its CR
  if (scan.next == line_scan::after::carriage_return) {
    if (p[0] == line_feed) {
      skip = 1;
      start_line(1);
    } else {
      start_line(0);
    }
  } else if (scan.next == line_scan::after::line_start) {
    start_line(0);
  }

  for (std::size_t base = 0; base < n; base += chunk) {
    std::uint64_t bits = n - base >= chunk ? low_bits(p + base) : low_bits_of_part(p + base, n - base);
    bits &= ~skip;
    skip = 0;
    while (bits != 0) {
      const std::size_t i = base + static_cast<std::size_t>(std::countr_zero(bits));
      bits &= bits - 1;
      const char c = p[i];
      if (c == line_feed) {
        ++line_ends;
        end_line(i, false);
        start_line(i + 1);
      } else if (c == carriage_return) {
        ++line_ends;
        if (i + 1 == n) {
          end_line(i, true);
        } else {
          end_line(i, false);
          if (p[i + 1] == line_feed) {
            // The LF is the lowest bit left, or bit 0 of the next 64 bytes.
            if (i + 1 - base < chunk) {
              bits &= bits - 1;
            } else {
              skip = 1;
            }
            start_line(i + 2);
          } else {
            start_line(i + 1);
          }
        }
      } else if (c == ctrl_z) {
        end_line(i, false);
        scan.line_ends = line_ends;
        scan.ended = true;
        if (i > 0) scan.next = after_byte(p[i - 1]);
        return false;
      }
    }
  }

  if (open_at == spilled) {
    scan.spill.append(p, std::min(n, limit - std::min(limit, scan.spill.size())));
  } else if (open_at != none) {
    scan.spill.assign(p + open_at, std::min(n - open_at, limit));
    scan.pending = line_scan::held::open;
    scan.pending_number = open_number;
  }
  scan.line_ends = line_ends;
  scan.next = after_byte(p[n - 1]);
  return true;
}

// The lines that the line reader has handed over so far, between two blocks:
// a line whose CR ends the last block is not yet among them.
inline std::uint64_t lines_given(const line_scan& scan) {
  return scan.line_ends - (scan.next == line_scan::after::carriage_return ? 1 : 0);
}

// Ends the scan once no block is left: hands over the marked line still held
// and gives the number of lines, as many as the line reader reads while the
// text is not at its end (at least one, even for an empty text; a line end
// right before the end adds no empty line).
template <typename visitor>
std::uint64_t finish_line_scan(line_scan& scan, visitor&& visit) {
  if (scan.pending != line_scan::held::none) {
    scan.pending = line_scan::held::none;
    visit(scan.pending_number, std::string_view(scan.spill));
  }
  const bool ends_with_line_end = scan.line_ends > 0 && scan.next != line_scan::after::line_middle;
  return 1 + scan.line_ends - (ends_with_line_end ? 1 : 0);
}
