// One look at a short text (a script text holds at most 255 characters):
// where its backticks are, whether it holds a "*" and whether every byte is
// printable ASCII, and a copy of its bytes with room to read 16 past any
// place, so that the transforms and the output need not look again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The longest text a scan covers.
constexpr std::size_t max_scanned = 256;

// What one scan of a text found.
struct text_scan {
  std::array<std::uint64_t, max_scanned / 64> backticks{};  // bit k % 64 of word k / 64: byte k is "`"
  bool star = false;                                         // some byte is "*"
  bool printable = true;                                     // every byte is 32..126
  // The text's bytes (fast scan only), then at least 16 bytes that may hold anything.
  alignas(16) char bytes[max_scanned + 16];
};

// Scans a text of at most max_scanned bytes, 16 bytes at a time where SSE2
// is there, and keeps a copy of its bytes.
void scan_text(std::string_view text, text_scan& scan);

// The same scan byte by byte (the copy aside): the rule the fast scan keeps to.
void scan_text_bytewise(std::string_view text, text_scan& scan);

// Copies bytes [from, to) of the scanned text (`size` bytes at `text`) to
// `out` 16 bytes a store, so `out` needs room for 16 bytes past them. The 16
// bytes come from the text itself while they lie inside it, else from the
// scan's copy, which can be read past the text's end.
inline void copy_scanned(char* out, const char* text, const text_scan& scan, std::size_t from, std::size_t to,
                         std::size_t size) {
  const std::size_t length = to - from;
  std::size_t k = 0;
  do {
    const std::size_t at = from + k;
    std::memcpy(out + k, at + 16 <= size ? text + at : scan.bytes + at, 16);
    k += 16;
  } while (k < length);
}
