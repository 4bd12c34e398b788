// Screen output. Every sequence the programs send to a terminal:
//   ESC [ 30..37 m, ESC [ 90..97 m   foreground colour (PC colours 0..7, 8..15)
//   ESC [ 5 m, ESC [ 25 m            blink on, blink off (joined to a colour by ";")
//   ESC [ 2 J ESC [ H                clear the screen, cursor to the top-left corner
//   ESC [ 0 m                        reset the attributes, once at the end (and on a signal)
// Text bytes are never sent as control codes: each byte is shown as its code
// page 437 glyph in UTF-8, or as itself (control bytes as "?") elsewhere.
#include "console/console_output.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "console/cp437.h"
#include "console/terminal.h"

namespace {

// Output waits in the buffer until this much has gathered, or a key is read.
constexpr std::size_t flush_threshold = 8192;

bool recording() { return console().out_fd < 0; }

void emit(std::string_view bytes) {
  console_io& c = console();
  if (recording()) {
    if (!c.discard) c.recorded.append(bytes);
    return;
  }
  c.out_buffer.append(bytes);
  if (c.out_buffer.size() >= flush_threshold) console_flush();
}

// Appends the decimal digits of a small non-negative number.
void append_number(std::string& out, int value) {
  if (value >= 10) append_number(out, value / 10);
  out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

void console_text(std::string_view bytes) {
  console_io& c = console();
  if (c.symbolic) {
    emit(bytes);
    return;
  }
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (unsigned char b : bytes) {
    if (b >= 32 && b < 127) {
      out += static_cast<char>(b);
    } else if (c.utf8) {
      out += cp437_utf8(b);
    } else {
      bool control = b < 32 || b == 127 || (b >= 128 && b < 160);
      out += control ? '?' : static_cast<char>(b);
    }
  }
  emit(out);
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
    // PC colour number to SGR foreground.
    static constexpr int sgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    if (colour_changes || blink_changes) {
      std::string seq = "\x1b[";
      if (colour_changes) append_number(seq, sgr[foreground & 15]);
      if (blink_changes) {
        if (colour_changes) seq += ';';
        seq += blink ? "5" : "25";
      }
      seq += 'm';
      emit(seq);
    }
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
  emit("\n");
}

void console_flush() {
  console_io& c = console();
  if (c.out_fd < 0) return;
  std::size_t done = 0;
  while (done < c.out_buffer.size()) {
    ssize_t n = write(c.out_fd, c.out_buffer.data() + done, c.out_buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking output that is full: wait until it takes more.
      struct pollfd p {c.out_fd, POLLOUT, 0};
      poll(&p, 1, -1);
      continue;
    }
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      c.out_buffer.clear();
      if (console_ending()) return;
      end_with_runtime_error(err, "cannot write to", "standard output");
    }
    done += static_cast<std::size_t>(n);
  }
  c.out_buffer.clear();
}
