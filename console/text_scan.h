// One look at a short text (a script text holds at most 255 characters):
// where its backticks are, whether it holds a "*" and whether every byte is
// printable ASCII, and a copy of its bytes with room to read 16 past any
// place, so that the transforms and the output need not look again; and the
// choice of the kernel that goes through short texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZYN_WIDE_KERNEL 1  // the wide kernel can be built here
#endif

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

// The ways of going through a short text: 16 bytes a step (SSE2, or byte by
// byte without it), or in steps of 64 bytes whose last one is masked to the
// text's end (AVX-512 with its byte instructions), so that a text of any
// length up to 64 takes one step and no branch on its length.
enum class short_text_kernel { narrow, wide };

// True when the processor has the kernel.
bool short_text_kernel_available(short_text_kernel kernel);

// The kernel that the text scan and the coded output use: the wide one where
// the processor has it.
short_text_kernel short_text_kernel_in_use();

// Makes the text scan and the coded output use `kernel`, which must be
// available (tests run every kernel the processor has).
void use_short_text_kernel(short_text_kernel kernel);

namespace text_scan_detail {
extern bool wide_in_use;  // the wide kernel is in use
}

// True when the wide kernel is in use (asked on every text, so inline).
inline bool wide_short_texts() { return text_scan_detail::wide_in_use; }

#if defined(ZYN_WIDE_KERNEL)
// What a function that uses the wide kernel's instructions is made for.
#define ZYN_WIDE_TARGET __attribute__((target("avx512f,avx512bw")))

// The mask of the first `count` bytes of a 64-byte step (all of them from 64 on).
ZYN_WIDE_TARGET __attribute__((always_inline)) inline __mmask64 first_bytes(std::size_t count) {
  return count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
}

// Copies the `size` bytes at `from` to `out` in steps of 64 bytes, the last
// one masked to their end, so that up to 64 bytes take one step and no
// branch on their number; no byte past them is read or written. Only while
// the wide kernel is in use, from a function made for it. The first byte
// past them.
ZYN_WIDE_TARGET __attribute__((always_inline)) inline char* copy_short_text_wide(char* out, const char* from,
                                                                                 std::size_t size) {
  for (; size > 64; size -= 64, from += 64, out += 64) _mm512_storeu_si512(out, _mm512_loadu_si512(from));
  const __mmask64 in_text = first_bytes(size);
  _mm512_mask_storeu_epi8(out, in_text, _mm512_maskz_loadu_epi8(in_text, from));
  return out + size;
}
#endif

// Scans a text of at most max_scanned bytes with the kernel in use, and
// keeps a copy of its bytes.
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
