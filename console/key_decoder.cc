// The key decoder. Sequences it knows (any other escape sequence is dropped
// whole, so an unknown key leaves nothing behind):
//   ESC [ A / B / C / D    Up 72, Down 80, Right 77, Left 75 (also with ";N" modifiers)
//   ESC [ H, ESC [ F, ESC O H, ESC O F, ESC [ 1 ~, ESC [ 4 ~, ESC [ 7 ~, ESC [ 8 ~
//                          Home 71, End 79
//   ESC [ 2 ~ / 3 ~ / 5 ~ / 6 ~   Insert 82, Delete 83, Page Up 73, Page Down 81
//   ESC O P..S, ESC [ 11~..15~    F1..F5 59..63; ESC [ 17~..21~ F6..F10 64..68;
//   ESC [ 23~ / 24~               F11 133, F12 134
//   ESC [ Z                Shift-Tab 15
//   ESC alone              Escape 27; ESC and another key: Alt with the key, the key itself
//   NUL (Ctrl-Space, Ctrl-@)  0 and scan code 3, as the PC keyboard gives it, so
//                          that a key 0 is always followed by a scan code
//   UTF-8 characters (UTF-8 terminal only): the code page 437 byte of the glyph,
//                          when that byte is printable (a glyph is never a control key)
#include "console/key_decoder.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>

#include "console/cp437.h"
#include "console/terminal_mode.h"

namespace {

// The scan code the PC keyboard gives with the character 0 (Ctrl-@).
constexpr int ctrl_at_scan_code = 3;

// How long to wait for the rest of a key sequence after its first byte.
constexpr int sequence_wait_ms = 40;

// PC scan code of a cursor or function key sequence, or -1 when unknown.
int scan_code_of(char kind, const std::string& params, char final_byte) {
  switch (final_byte) {
    case 'A': return 72;
    case 'B': return 80;
    case 'C': return 77;
    case 'D': return 75;
    case 'H': return 71;
    case 'F': return 79;
    case 'Z': return 15;
    default: break;
  }
  if (kind == 'O') {
    switch (final_byte) {
      case 'P': return 59;
      case 'Q': return 60;
      case 'R': return 61;
      case 'S': return 62;
      default: return -1;
    }
  }
  if (final_byte != '~') return -1;
  int number = std::atoi(params.c_str());
  switch (number) {
    case 1: case 7: return 71;
    case 4: case 8: return 79;
    case 2: return 82;
    case 3: return 83;
    case 5: return 73;
    case 6: return 81;
    case 11: case 12: case 13: case 14: case 15: return 59 + number - 11;
    case 17: case 18: case 19: case 20: case 21: return 64 + number - 17;
    case 23: return 133;
    case 24: return 134;
    default: return -1;
  }
}

// A byte typed at a terminal as its key: a NUL is 0 and its scan code.
void push_typed_byte(std::deque<int>& keys, int b) {
  keys.push_back(b);
  if (b == 0) keys.push_back(ctrl_at_scan_code);
}

// Reads the rest of an escape sequence and turns it into keys.
void decode_escape_sequence(byte_source& source, std::deque<int>& keys, bool& ended) {
  int next = byte_read(source, sequence_wait_ms);
  if (next == input_has_ended) ended = true;
  if (next < 0) {
    keys.push_back(27);
    return;
  }
  if (next != '[' && next != 'O') {
    push_typed_byte(keys, next);  // Alt with a key: the key itself
    return;
  }
  std::string params;
  int final_byte = -1;
  for (int i = 0; i < 32; ++i) {
    int b = byte_read(source, sequence_wait_ms);
    if (b == input_has_ended) ended = true;
    if (b < 0) break;
    if (next == 'O' || (b >= 0x40 && b <= 0x7E)) {
      final_byte = b;
      break;
    }
    params += static_cast<char>(b);
  }
  if (final_byte < 0) return;  // a broken sequence is dropped whole
  int code = scan_code_of(static_cast<char>(next), params, static_cast<char>(final_byte));
  if (code < 0) return;
  keys.push_back(0);
  keys.push_back(code);
}

// Reads the rest of a UTF-8 character and keeps its code page 437 byte, when
// it has one.
void decode_utf8_character(byte_source& source, int lead, std::deque<int>& keys, bool& ended) {
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  char32_t code = static_cast<char32_t>(lead & (0x3F >> extra));
  for (int i = 0; i < extra; ++i) {
    int b = byte_read(source, sequence_wait_ms);
    if (b == input_has_ended) ended = true;
    if (b < 0) return;
    if ((b & 0xC0) != 0x80) {
      source.pushed_back = b;  // a broken character: the byte after it is a key of its own
      return;
    }
    code = (code << 6) | static_cast<char32_t>(b & 0x3F);
  }
  // A glyph that stands for a control byte on the DOS screen is typed as a
  // character, never as that control key: only printable bytes are kept.
  const int byte = cp437_byte_of(code);
  if (byte >= 32 && byte != 127) keys.push_back(byte);
}

}  // namespace

int byte_read(byte_source& source, int timeout_ms) {
  if (source.pushed_back >= 0) {
    int b = source.pushed_back;
    source.pushed_back = -1;
    return b;
  }
  if (source.fd < 0) {
    if (source.pos >= source.bytes.size()) return input_has_ended;
    return static_cast<unsigned char>(source.bytes[source.pos++]);
  }
  for (;;) {
    if (timeout_ms >= 0) {
      struct pollfd p {source.fd, POLLIN, 0};
      int r = poll(&p, 1, timeout_ms);
      if (r < 0 && errno == EINTR) {
        end_if_signalled();
        continue;
      }
      if (r <= 0) return no_byte_in_time;
    }
    unsigned char b;
    ssize_t n = read(source.fd, &b, 1);
    if (n == 1) return b;
    if (n < 0 && errno == EINTR) {
      end_if_signalled();
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking input: wait for it instead of spinning.
      if (timeout_ms >= 0) return no_byte_in_time;
      struct pollfd p {source.fd, POLLIN, 0};
      if (poll(&p, 1, -1) < 0) end_if_signalled();
      continue;
    }
    return input_has_ended;
  }
}

bool byte_ready(byte_source& source) {
  if (source.pushed_back >= 0) return true;
  if (source.fd < 0) return false;
  struct pollfd p {source.fd, POLLIN, 0};
  int r;
  do {
    r = poll(&p, 1, 0);
  } while (r < 0 && errno == EINTR);
  return r > 0;
}

bool decode_key_press(byte_source& source, key_input input, std::deque<int>& keys, bool& ended) {
  const std::size_t before = keys.size();
  while (keys.size() == before) {
    if (ended) return false;
    int b = byte_read(source, -1);
    if (b < 0) {
      ended = true;
      return false;
    }
    if (input == key_input::byte_stream) {
      keys.push_back(b == 10 ? 13 : b);
    } else if (b == 27) {
      decode_escape_sequence(source, keys, ended);
    } else if (b >= 0xC0 && input == key_input::terminal_utf8) {
      decode_utf8_character(source, b, keys, ended);
    } else {
      push_typed_byte(keys, b);
    }
  }
  return true;
}
