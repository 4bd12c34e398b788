// The key decoder: turns the bytes a keyboard sends into the keys the programs
// read, from a byte source that is either a descriptor or a string, so
// that the decoding is tested and fuzzed without a terminal.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

// Where input bytes come from: a descriptor, or the bytes of a string.
struct byte_source {
  int fd = -1;               // -1: the bytes come from `bytes`
  std::string bytes;         // the string source
  std::size_t pos = 0;       // next byte of the string source
  int pushed_back = -1;      // a byte read too far, handed out again first
};

// The source of standard input.
inline byte_source standard_input() {
  byte_source source;
  source.fd = 0;
  return source;
}

// What byte_read answers besides a byte.
inline constexpr int no_byte_in_time = -1;
inline constexpr int input_has_ended = -2;

// Reads one byte, waiting at most timeout_ms for a descriptor (-1: no limit).
// A string source that is used up has ended.
int byte_read(byte_source& source, int timeout_ms);

// True when a byte can be read at once. The bytes of a string source count
// as typed when they are read, so only a pushed-back byte is waiting there.
bool byte_ready(byte_source& source);

// How the bytes are to be read.
enum class key_input {
  byte_stream,    // a pipe or a file: every byte is a key, a line feed is Enter
  terminal,       // a terminal in raw mode: escape sequences are cursor and function keys
  terminal_utf8,  // as terminal, and UTF-8 characters become their code page 437 byte
};

// Reads one key press and appends its keys to `keys`: one byte, or 0 and the
// PC scan code for a cursor or function key. False when the input has ended
// before a key came; `ended` is also set when it ends right after one.
bool decode_key_press(byte_source& source, key_input input, std::deque<int>& keys, bool& ended);
