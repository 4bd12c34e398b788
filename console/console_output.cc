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

#include <array>
#include <cstdint>
#include <cstring>

#include "console/byte_words.h"
#include "console/cp437.h"
#include "console/pc_colours.h"
#include "console/terminal.h"

namespace {

// Output waits in the buffer until this much has gathered, or a wait comes.
constexpr std::size_t flush_threshold = 64 * 1024;
// Text is rendered in pieces of at most this many input bytes.
constexpr std::size_t text_piece = 2048;
// The room that `size` bytes of coded text need: a byte takes at most 3
// bytes of output and a code of 2 bytes at most 9, so 5 a byte; eight text
// bytes, a glyph's table entry (4 bytes) and a colour's (9 bytes) are stored
// whole past what they take; then the blank and the line end.
constexpr std::size_t coded_room(std::size_t size) { return size * 5 + 16; }
// A piece and the code character that may follow it.
constexpr std::size_t buffer_size = flush_threshold + coded_room(text_piece + 1);

// A byte outside a UTF-8 locale: a control byte shows as "?", any other as itself.
constexpr std::array<utf8_glyph, 256> make_single_byte_table() {
  std::array<utf8_glyph, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const bool control = b < 32 || b == 127 || (b >= 128 && b < 160);
    table[static_cast<std::size_t>(b)] = {{control ? '?' : static_cast<char>(b), 0, 0}, 1};
  }
  return table;
}
constexpr std::array<utf8_glyph, 256> single_byte_table = make_single_byte_table();

// A byte of a symbolic recording (tests): every byte as itself.
constexpr std::array<utf8_glyph, 256> make_raw_table() {
  std::array<utf8_glyph, 256> table{};
  for (int b = 0; b < 256; ++b) table[static_cast<std::size_t>(b)] = {{static_cast<char>(b), 0, 0}, 1};
  return table;
}
constexpr std::array<utf8_glyph, 256> raw_table = make_raw_table();

// The glyphs the console shows the bytes as.
const utf8_glyph* glyph_table(const console_io& c) {
  if (c.symbolic) return raw_table.data();
  return c.utf8 ? cp437_utf8_table.data() : single_byte_table.data();
}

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

// The mark of a colour in a symbolic recording: "{N}", "{N*}" when it blinks.
constexpr std::array<sgr_text, 32> make_mark_table() {
  std::array<sgr_text, 32> table{};
  for (int i = 0; i < 32; ++i) {
    sgr_text& t = table[static_cast<std::size_t>(i)];
    t = {{}, 0};
    add_text(t, "{");
    add_number(t, i & 15);
    add_text(t, i >= 16 ? "*}" : "}");
  }
  return table;
}
constexpr std::array<sgr_text, 32> mark_table = make_mark_table();

// True when every byte of in[0, size) is printable ASCII (32..126), which
// shows as itself in every table: most script text. The last bytes of a
// text of eight or more are looked at through its last eight.
bool printable_ascii(const unsigned char* in, std::size_t size) {
  if (size < 8) {
    for (std::size_t i = 0; i < size; ++i) {
      if (in[i] < 32 || in[i] >= 127) return false;
    }
    return true;
  }
  std::uint64_t marks = unprintable_marks(load_word(in + size - 8));
  for (std::size_t i = 0; size - i >= 8; i += 8) marks |= unprintable_marks(load_word(in + i));
  return marks == 0;
}

// Copies the bytes of in[from, size) up to the first backtick to `out` and
// gives the backtick's place (`size` when there is none). Eight bytes are
// looked at and stored a time, before it is known how many of them count:
// `out` needs room for 8 bytes past them.
std::size_t copy_to_backtick(char*& out, const unsigned char* in, std::size_t from, std::size_t size) {
  const char* const text = reinterpret_cast<const char*>(in);
  for (std::size_t at = from; at < size; at += 8) {
    const std::uint64_t word = word_at(text, at, size);
    store_word(out + (at - from), word);
    if (const std::uint64_t marks = byte_marks(word, '`'); marks != 0) {
      out += at + first_marked(marks) - from;
      return at + first_marked(marks);
    }
  }
  out += size - from;
  return size;
}

// Writes the glyphs of in[from, size) up to the first backtick at `out`
// (each glyph's table entry is stored whole: 4 bytes) and gives the
// backtick's place (`size` when there is none).
std::size_t put_glyphs_to_backtick(char*& out, const unsigned char* in, std::size_t from, std::size_t size,
                                   const utf8_glyph* table) {
  for (; from < size && in[from] != '`'; ++from) {
    const utf8_glyph& g = table[in[from]];
    std::memcpy(out, &g, sizeof g);
    out += g.size;
  }
  return from;
}

// Sets the colour of a code (what code_colours holds; -1 changes nothing)
// and writes its sequence at `out` (room for a whole table entry) when
// colours are on and it changes what is shown; the first byte past it.
char* put_code(console_io& c, char* out, int code) {
  if (code < 0) return out;
  const int foreground = code & 15;
  const bool blink = code >= 16;
  c.foreground = foreground;
  c.blink = blink;
  if (!c.colour) return out;
  const bool colour_changes = foreground != c.shown_foreground;
  const bool blink_changes = static_cast<int>(blink) != c.shown_blink;
  c.shown_foreground = foreground;
  c.shown_blink = blink;
  if (c.symbolic) {
    if (!colour_changes && !blink_changes) return out;
    const sgr_text& mark = mark_table[static_cast<std::size_t>(code & 31)];
    std::memcpy(out, mark.bytes, sizeof mark.bytes);
    return out + mark.size;
  }
  note_colour_sent();
  const std::size_t index = static_cast<std::size_t>(foreground * 8 + (colour_changes ? 4 : 0) +
                                                     (blink_changes ? 2 : 0) + (blink ? 1 : 0));
  const sgr_text& seq = sgr_table[index];
  std::memcpy(out, seq.bytes, sizeof seq.bytes);
  return out + seq.size;
}

bool recording() { return console().out_fd < 0; }

// Room for `size` more bytes of output (at most a piece's); commit() then
// takes what was written.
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

// Takes the bytes from `start` (the room last given) up to `end`.
void commit(char* start, const char* end) {
  console_io& c = console();
  const auto written = static_cast<std::size_t>(end - start);
  if (recording()) {
    if (c.discard) return;
    c.recorded.resize(static_cast<std::size_t>(start - c.recorded.data()) + written);
    return;
  }
  c.out_used += written;
  if (c.out_used >= flush_threshold) console_flush();
}

void emit(std::string_view bytes) {
  char* const out = output_room(bytes.size());
  std::memcpy(out, bytes.data(), bytes.size());
  commit(out, out + bytes.size());
}

}  // namespace

void console_text(std::string_view bytes) {
  const utf8_glyph* const table = glyph_table(console());
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t left = bytes.size(); left > 0;) {
    const std::size_t n = left < text_piece ? left : text_piece;
    char* const start = output_room(n * 3 + 1);
    char* out = start;
    if (printable_ascii(in, n)) {
      std::memcpy(out, in, n);
      out += n;
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        const utf8_glyph& g = table[in[i]];
        std::memcpy(out, &g, sizeof g);
        out += g.size;
      }
    }
    commit(start, out);
    in += n;
    left -= n;
  }
}

void console_coded_text(std::string_view text, const code_colours& codes, bool end_line) {
  console_io& c = console();
  const utf8_glyph* const table = glyph_table(c);
  const auto* const in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  do {
    // One piece: its last code may take one byte past it.
    const std::size_t piece_end = size - i < text_piece ? size : i + text_piece;
    const bool printable = printable_ascii(in + i, piece_end - i);
    char* const start = output_room(coded_room(piece_end - i + 1));
    char* out = start;
    while (i < piece_end) {
      i = printable ? copy_to_backtick(out, in, i, piece_end) : put_glyphs_to_backtick(out, in, i, piece_end, table);
      if (i == piece_end) break;
      if (i + 1 == size) {
        i = size;  // a lone final backtick is dropped
        break;
      }
      out = put_code(c, out, codes[in[i + 1]]);
      i += 2;
    }
    if (end_line && i >= size) {
      out[0] = ' ';
      out[1] = '\n';
      out += 2;
      ++c.lines_written;
    }
    commit(start, out);
  } while (i < size);
}

void console_set_colour(int foreground, bool blink) {
  char* const start = output_room(sizeof(sgr_text::bytes));
  commit(start, put_code(console(), start, (foreground & 15) + (blink ? 16 : 0)));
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
  emit("\n");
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
