// Screen output. Every sequence the programs send to a terminal:
//   ESC [ 30..37 m, ESC [ 90..97 m   foreground colour (PC colours 0..7, 8..15)
//   ESC [ 5 m, ESC [ 25 m            blink on, blink off (joined to a colour by ";")
//   ESC [ 2 J ESC [ H                clear the screen, cursor to the top-left corner
//   ESC [ 0 m                        reset the attributes, once at the end (and on a signal)
// Text bytes are never sent as control codes: each byte is shown as its code
// page 437 glyph in UTF-8, or as itself (control bytes as "?") elsewhere.
//
// Output is rendered straight into one buffer of fixed size, from tables made
// at compile time, and written in blocks of 64 KiB (or before a wait).
#include "console/console_output.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "console/cp437.h"
#include "console/pc_colours.h"
#include "console/terminal.h"
#include "console/text_scan.h"

namespace {

// Output waits in the buffer until this much has gathered, or a wait comes.
constexpr std::size_t flush_threshold = 64 * 1024;
// Text is rendered in pieces of at most this many input bytes.
constexpr std::size_t text_piece = 4096;
// A glyph takes at most 3 bytes; its table entry is copied whole (4 bytes).
constexpr std::size_t max_render = text_piece * 3 + 1;
constexpr std::size_t buffer_size = flush_threshold + max_render;

// A byte outside a UTF-8 locale: a control byte shows as "?", any other as itself.
constexpr std::array<utf8_glyph, 256> make_plain_table() {
  std::array<utf8_glyph, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const bool control = b < 32 || b == 127 || (b >= 128 && b < 160);
    table[static_cast<std::size_t>(b)] = {{control ? '?' : static_cast<char>(b), 0, 0}, 1};
  }
  return table;
}
constexpr std::array<utf8_glyph, 256> plain_table = make_plain_table();

// An escape sequence of at most 9 bytes.
struct sgr_text {
  char bytes[9];
  unsigned char size;
};

constexpr void add_text(sgr_text& t, const char* text) {
  while (*text != '\0') t.bytes[t.size++] = *text++;
}

constexpr void add_number(sgr_text& t, int value) {
  if (value >= 10) add_number(t, value / 10);
  t.bytes[t.size++] = static_cast<char>('0' + value % 10);
}

// The sequence for a change of colour (when `colour`), of blink (when `blink`)
// or both: "ESC [" colour ";" blink "m".
constexpr sgr_text make_sgr(int foreground, bool colour, bool blink_changes, bool blink) {
  sgr_text t{{}, 0};
  add_text(t, "\x1b[");
  if (colour) add_number(t, pc_colours[static_cast<std::size_t>(foreground)].sgr_foreground);
  if (blink_changes) {
    if (colour) add_text(t, ";");
    add_text(t, blink ? "5" : "25");
  }
  add_text(t, "m");
  return t;
}

// Index: foreground * 8 + colour changes * 4 + blink changes * 2 + blink.
// Where neither changes the entry is empty, so that it is written without a
// test: nothing is taken of it.
constexpr std::array<sgr_text, 128> make_sgr_table() {
  std::array<sgr_text, 128> table{};
  for (int i = 0; i < 128; ++i) {
    const bool colour = (i & 4) != 0;
    const bool blink_changes = (i & 2) != 0;
    table[static_cast<std::size_t>(i)] =
        colour || blink_changes ? make_sgr(i / 8, colour, blink_changes, (i & 1) != 0) : sgr_text{{}, 0};
  }
  return table;
}
constexpr std::array<sgr_text, 128> sgr_table = make_sgr_table();

// True when each of the eight bytes is printable ASCII (32..126): below 128,
// not below 32 (adding 96 reaches 128) and not 127 (adding 1 reaches 128).
constexpr bool all_printable_ascii(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  const std::uint64_t low7 = word & ~highs;
  return (word & highs) == 0 && ((low7 + ones * 96) & highs) == highs && ((low7 + ones) & highs) == 0;
}

// True when one of the eight bytes is `b`.
constexpr bool has_byte(std::uint64_t word, unsigned char b) {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  const std::uint64_t x = word ^ (ones * b);
  return ((x - ones) & ~x & highs) != 0;
}

// The eight-byte tests agree with the byte rules for every byte value in every place.
constexpr bool word_tests_agree() {
  for (unsigned place = 0; place < 8; ++place) {
    for (std::uint64_t b = 0; b < 256; ++b) {
      const std::uint64_t word = (0x4141414141414141ull & ~(0xFFull << (place * 8))) | (b << (place * 8));
      if (all_printable_ascii(word) != (b >= 32 && b < 127)) return false;
      if (has_byte(word, '`') != (b == '`')) return false;
    }
  }
  return true;
}
static_assert(word_tests_agree());

// True when the byte shows as itself in every table and is no backtick:
// printable ASCII (32..126) other than "`".
constexpr bool plain_byte(unsigned char b) { return b >= 32 && b < 127 && b != '`'; }

#if defined(__SSE2__)
// The plain bytes of the 16 from `p` on, as bits (bit k: byte p[k]).
unsigned plain_bits(const unsigned char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Compared as signed bytes: 128..255 are negative, so below 32 too.
  const __m128i printable =
      _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(31)), _mm_cmplt_epi8(bytes, _mm_set1_epi8(127)));
  const __m128i plain = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('`')), printable);
  return static_cast<unsigned>(_mm_movemask_epi8(plain));
}
#endif

// Copies `size` bytes (fewer than 16) with at most two overlapping copies of
// a fixed size.
void copy_short(char* out, const unsigned char* in, std::size_t size) {
  if (size >= 8) {
    std::memcpy(out, in, 8);
    std::memcpy(out + size - 8, in + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(out, in, 4);
    std::memcpy(out + size - 4, in + size - 4, 4);
  } else {
    for (std::size_t k = 0; k < size; ++k) out[k] = static_cast<char>(in[k]);
  }
}

// Copies the plain bytes of text[from, size) up to the first byte that is not
// plain to `out` and returns how many there were. Sixteen bytes are looked
// at a time (eight without SSE2) and stored whole before the first byte that
// is not plain is known, so `out` needs room for 16 bytes more than it takes
// while 16 or more are left. Fewer than 16 left of a text of 16 or more are
// looked at through the text's last 16 bytes.
std::size_t copy_plain_run(const unsigned char* text, std::size_t size, std::size_t from, char* out) {
  const unsigned char* const in = text + from;
  const std::size_t left = size - from;
  std::size_t i = 0;
#if defined(__SSE2__)
  while (left - i >= 16) {
    const unsigned others = ~plain_bits(in + i) & 0xFFFFu;
    std::memcpy(out + i, in + i, 16);
    if (others != 0) return i + static_cast<std::size_t>(std::countr_zero(others));
    i += 16;
  }
  if (i < left && size >= 16) {
    const std::size_t rest = left - i;  // 1 to 15
    const unsigned stops = ~(plain_bits(text + size - 16) >> (16 - rest)) & ((1u << rest) - 1);
    const std::size_t plain = stops == 0 ? rest : static_cast<std::size_t>(std::countr_zero(stops));
    copy_short(out + i, in + i, plain);
    return i + plain;
  }
#endif
  while (left - i >= 8) {
    std::uint64_t word;
    std::memcpy(&word, in + i, sizeof word);
    if (!all_printable_ascii(word) || has_byte(word, '`')) break;
    std::memcpy(out + i, &word, sizeof word);
    i += 8;
  }
  while (i < left && plain_byte(in[i])) {
    out[i] = static_cast<char>(in[i]);
    ++i;
  }
  return i;
}

// True when every byte of in[0, size) is printable ASCII (32..126). With
// SSE2, a text of 16 bytes or more is looked at 16 bytes at a time, its last
// 16 (which may overlap the ones before) last.
bool printable_ascii_text(const unsigned char* in, std::size_t size) {
  std::size_t i = 0;
#if defined(__SSE2__)
  if (size >= 16) {
    const auto others = [](const unsigned char* p) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i printable =
          _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(31)), _mm_cmplt_epi8(bytes, _mm_set1_epi8(127)));
      return ~static_cast<unsigned>(_mm_movemask_epi8(printable)) & 0xFFFFu;
    };
    unsigned found = others(in + size - 16);
    for (; size - i > 16; i += 16) found |= others(in + i);
    return found == 0;
  }
#endif
  for (; size - i >= 8; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, in + i, sizeof word);
    if (!all_printable_ascii(word)) return false;
  }
  for (; i < size; ++i) {
    if (in[i] < 32 || in[i] >= 127) return false;
  }
  return true;
}

bool recording() { return console().out_fd < 0; }

// Room for `size` more bytes of output; commit() then takes what was written.
char* output_room(std::size_t size) {
  console_io& c = console();
  if (recording()) {
    // A headless run keeps nothing: the room is the output buffer, written
    // over each time (the recording stays empty).
    if (c.discard) {
      if (c.out_buffer.size() < size) c.out_buffer.resize(size);
      return c.out_buffer.data();
    }
    const std::size_t used = c.recorded.size();
    c.recorded.resize(used + size);
    return c.recorded.data() + used;
  }
  if (c.out_buffer.size() < buffer_size) c.out_buffer.resize(buffer_size);
  if (c.out_used + size > c.out_buffer.size()) console_flush();
  return c.out_buffer.data() + c.out_used;
}

// Takes `written` bytes of the room last given (at most its size).
void commit(char* start, std::size_t written) {
  console_io& c = console();
  if (recording()) {
    if (c.discard) return;
    c.recorded.resize(static_cast<std::size_t>(start - c.recorded.data()) + written);
    return;
  }
  c.out_used += written;
  if (c.out_used >= flush_threshold) console_flush();
}

void emit(const char* bytes, std::size_t size) {
  while (size > 0) {
    const std::size_t n = size < max_render ? size : max_render;
    char* out = output_room(n);
    std::memcpy(out, bytes, n);
    commit(out, n);
    bytes += n;
    size -= n;
  }
}

void emit(std::string_view bytes) { emit(bytes.data(), bytes.size()); }

// Appends the decimal digits of a small non-negative number.
void append_number(std::string& out, int value) {
  if (value >= 10) append_number(out, value / 10);
  out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

std::size_t console_text_until(std::string_view bytes, char stop) {
  console_io& c = console();
  if (c.symbolic) {
    const std::size_t end = std::min(bytes.find(stop), bytes.size());
    emit(bytes.data(), end);
    return end;
  }
  const utf8_glyph* table = c.utf8 ? cp437_utf8_table.data() : plain_table.data();
  const auto stop_byte = static_cast<unsigned char>(stop);
  const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  std::size_t done = 0;
  while (left > 0) {
    const std::size_t n = left < text_piece ? left : text_piece;
    char* const start = output_room(n * 3 + 1);
    char* out = start;
    std::size_t i = 0;
    // Eight printable ASCII bytes without the stop byte show as themselves:
    // copied at once. Any other eight go through the table.
    while (n - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, in + i, sizeof word);
      if (!all_printable_ascii(word) || has_byte(word, stop_byte)) break;
      std::memcpy(out, &word, sizeof word);
      out += 8;
      i += 8;
    }
    for (; i < n && in[i] != stop_byte; ++i) {
      const utf8_glyph& g = table[in[i]];
      std::memcpy(out, &g, sizeof g);
      out += g.size;
    }
    commit(start, static_cast<std::size_t>(out - start));
    done += i;
    if (i < n) break;
    in += n;
    left -= n;
  }
  return done;
}

void console_text(std::string_view bytes) {
  console_io& c = console();
  if (c.symbolic) {
    emit(bytes);
    return;
  }
  const utf8_glyph* table = c.utf8 ? cp437_utf8_table.data() : plain_table.data();
  const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    const std::size_t n = left < text_piece ? left : text_piece;
    char* const start = output_room(n * 3 + 1);
    char* out = start;
    for (std::size_t i = 0; i < n; ++i) {
      const utf8_glyph& g = table[in[i]];
      std::memcpy(out, &g, sizeof g);
      out += g.size;
    }
    commit(start, static_cast<std::size_t>(out - start));
    in += n;
    left -= n;
  }
}

namespace {

// The sequence of a colour change, written at `out` (room for a whole table
// entry); the first byte past it.
char* put_colour(console_io& c, char* out, int foreground, bool blink) {
  const bool colour_changes = foreground != c.shown_foreground;
  const bool blink_changes = static_cast<int>(blink) != c.shown_blink;
  const std::size_t index = static_cast<std::size_t>((foreground & 15) * 8 + (colour_changes ? 4 : 0) +
                                                     (blink_changes ? 2 : 0) + (blink ? 1 : 0));
  const sgr_text& seq = sgr_table[index];
  std::memcpy(out, seq.bytes, sizeof seq.bytes);
  return out + seq.size;
}

// The code of the two bytes at a backtick: the current colour is changed,
// and its sequence written when colours are on and it changes what is shown.
char* put_code(console_io& c, char* out, int code) {
  if (code < 0) return out;
  const int foreground = code & 15;
  const bool blink = code >= 16;
  c.foreground = foreground;
  c.blink = blink;
  if (!c.colour) return out;
  out = put_colour(c, out, foreground, blink);
  note_colour_sent();
  c.shown_foreground = foreground;
  c.shown_blink = blink;
  return out;
}

// The output of a scanned text of printable ASCII: the runs between its
// backticks copied by `copy_run` (copy_run(out, from, to) copies bytes
// [from, to) of the text to `out` and gives the first byte past them), each
// code through the table; a lone final backtick is dropped. The first byte
// past it.
template <typename run_copier>
char* put_printable_runs(console_io& c, char* out, std::string_view text, const text_scan& scan,
                         const code_colours& codes, const run_copier& copy_run) {
  const char* const in = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  const std::size_t words = (n + 63) / 64;
  for (std::size_t w = 0; w < words; ++w) {
    for (std::uint64_t bits = scan.backticks[w]; bits != 0; bits &= bits - 1) {
      const std::size_t at = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      if (at < i) continue;  // the code character of the backtick before
      out = copy_run(out, i, at);
      if (at + 1 == n) return out;
      i = at + 2;
      out = put_code(c, out, codes[static_cast<unsigned char>(in[at + 1])]);
    }
  }
  return copy_run(out, i, n);
}

// put_printable_runs with the runs copied 16 bytes a store.
char* put_printable(console_io& c, char* out, std::string_view text, const text_scan& scan,
                    const code_colours& codes) {
  const auto copy_run = [&text, &scan](char* to, std::size_t from, std::size_t end) {
    copy_scanned(to, text.data(), scan, from, end, text.size());
    return to + (end - from);
  };
  return put_printable_runs(c, out, text, scan, codes, copy_run);
}

#if defined(ZYN_WIDE_KERNEL)
// The runs of a text copied by copy_short_text_wide.
struct wide_run_copier {
  const char* text;
  ZYN_WIDE_TARGET char* operator()(char* to, std::size_t from, std::size_t end) const {
    return copy_short_text_wide(to, text + from, end - from);
  }
};

// put_printable_runs with AVX-512: each run between two codes in one masked
// copy. Everything it calls is made a part of it, so that the copies are
// made with the AVX-512 instructions in place.
ZYN_WIDE_TARGET __attribute__((flatten)) char* put_printable_wide(console_io& c, char* out, std::string_view text,
                                                                   const text_scan& scan, const code_colours& codes) {
  return put_printable_runs(c, out, text, scan, codes, wide_run_copier{text.data()});
}
#endif

// Room for `size` more bytes in the output buffer (not a recording).
char* buffer_room(console_io& c, std::size_t size) {
  if (c.out_used + size <= c.out_buffer.size()) return c.out_buffer.data() + c.out_used;
  return output_room(size);
}

// Takes the bytes up to `end` of the room that buffer_room gave.
void buffer_commit(console_io& c, const char* end) {
  c.out_used = static_cast<std::size_t>(end - c.out_buffer.data());
  if (c.out_used >= flush_threshold) console_flush();
}

}  // namespace

bool console_coded_text(std::string_view text, const code_colours& codes, bool end_line) {
  if (text.size() > max_scanned) return console_coded_text_bytewise(text, codes, end_line);
  text_scan scan;
  scan_text(text, scan);
  return console_scanned_text(text, scan, codes, end_line);
}

bool console_scanned_text(std::string_view text, const text_scan& scan, const code_colours& codes, bool end_line) {
  console_io& c = console();
  if (!scan.printable || c.symbolic || recording()) return console_coded_text_bytewise(text, codes, end_line);
  // A code of 2 bytes takes at most a table entry of 9, a byte 1; a run may
  // store 16 bytes past its end; then the line end.
  constexpr std::size_t slack = sizeof(sgr_text::bytes) + 16 + 2;
  const std::size_t n = text.size();
  char* out = buffer_room(c, n * 5 + slack);
#if defined(ZYN_WIDE_KERNEL)
  out = wide_short_texts() ? put_printable_wide(c, out, text, scan, codes) : put_printable(c, out, text, scan, codes);
#else
  out = put_printable(c, out, text, scan, codes);
#endif
  if (end_line) {
    out[0] = ' ';
    out[1] = '\n';
    out += 2;
    ++c.lines_written;
  }
  buffer_commit(c, out);
  return true;
}

bool console_coded_text_bytewise(std::string_view text, const code_colours& codes, bool end_line) {
  console_io& c = console();
  // A byte takes at most 3 bytes of output, a code of 2 bytes at most 9: the
  // room for five a byte fits in one piece, with the 16 bytes that a plain
  // run may store past its end and the line end.
  constexpr std::size_t longest = text_piece / 2;
  constexpr std::size_t slack = sizeof(sgr_text::bytes) + 16 + 2;
  static_assert(longest * 5 + slack <= max_render);
  if (c.symbolic || recording() || text.size() > longest) return false;
  const utf8_glyph* table = c.utf8 ? cp437_utf8_table.data() : plain_table.data();
  const unsigned char* const in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  char* const start = output_room(n * 5 + slack);
  char* out = start;
  // A text of printable ASCII alone (most script lines) is copied in runs
  // between its codes; any other text byte by byte through the table, where
  // looking for runs between glyphs would cost more than it saves.
  const bool in_runs = printable_ascii_text(in, n);
  std::size_t i = 0;
  while (i < n) {
    if (in_runs) {
      const std::size_t run = copy_plain_run(in, n, i, out);
      i += run;
      out += run;
      if (i == n) break;
    }
    if (in[i] != '`') {
      const utf8_glyph& g = table[in[i]];
      std::memcpy(out, &g, sizeof g);
      out += g.size;
      ++i;
      continue;
    }
    if (i + 1 == n) break;  // a lone final backtick is dropped
    const int code = codes[in[i + 1]];
    i += 2;
    out = put_code(c, out, code);
  }
  if (end_line) {
    out[0] = ' ';
    out[1] = '\n';
    out += 2;
    ++c.lines_written;
  }
  commit(start, static_cast<std::size_t>(out - start));
  return true;
}

void console_set_colour(int foreground, bool blink) {
  console_io& c = console();
  c.foreground = foreground;
  c.blink = blink;
  if (!c.colour) return;
  const bool colour_changes = foreground != c.shown_foreground;
  const bool blink_changes = static_cast<int>(blink) != c.shown_blink;
  if (c.symbolic) {
    if (colour_changes || blink_changes) {
      std::string mark = "{";
      append_number(mark, foreground);
      mark += blink ? "*}" : "}";
      emit(mark);
    }
  } else {
    char* const room = output_room(sizeof(sgr_text::bytes));
    commit(room, static_cast<std::size_t>(put_colour(c, room, foreground, blink) - room));
    note_colour_sent();
  }
  c.shown_foreground = foreground;
  c.shown_blink = blink;
}

void console_clear_screen() {
  console_io& c = console();
  if (c.symbolic) {
    emit("{clear}");
  } else if (c.screen_control) {
    emit("\x1b[2J\x1b[H");
  }
}

void console_end_line() {
  ++console().lines_written;
  char* out = output_room(1);
  *out = '\n';
  commit(out, 1);
}

void console_flush() {
  console_io& c = console();
  if (c.out_fd < 0) return;
  std::size_t done = 0;
  while (done < c.out_used) {
    ssize_t n = write(c.out_fd, c.out_buffer.data() + done, c.out_used - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking output that is full: wait until it takes more.
      struct pollfd p {c.out_fd, POLLOUT, 0};
      poll(&p, 1, -1);
      continue;
    }
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      c.out_used = 0;
      if (console_ending()) return;
      if (err == EPIPE && c.quiet_closed_output) end_program(0, "", "output closed");
      end_with_runtime_error(err, "cannot write to", "standard output");
    }
    done += static_cast<std::size_t>(n);
  }
  c.out_used = 0;
}
