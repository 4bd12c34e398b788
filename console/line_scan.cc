// The marking of the bytes 0 to 26 for the line scan: byte by byte, sixteen
// bytes a step (SSE2) or thirty-two (AVX2, where the processor has it).
#include "console/line_scan.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define ZYN_X86_KERNELS 1
#endif

namespace {

using line_scan_detail::chunk;
using line_scan_detail::ctrl_z;

// The bits of the `size` (at most 64) bytes at `p`.
std::uint64_t plain_word(const char* p, std::size_t size) {
  // Bit k stands for p[k], so "a\n" gives 2. The unsigned casts keep bytes from 128 up, negative
  // where char is signed, from counting as low.
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < size; ++k) {
    if (static_cast<unsigned char>(p[k]) <= static_cast<unsigned char>(ctrl_z)) bits |= std::uint64_t{1} << k;
  }
  return bits;
}

// Fills one word per started chunk: 130 bytes take three words, the last holding two bytes with
// its upper bits 0. The caller provides room for them all.
void mark_plain(const char* p, std::size_t size, std::uint64_t* words) {
  for (std::size_t w = 0; w * chunk < size; ++w) words[w] = plain_word(p + w * chunk, std::min(chunk, size - w * chunk));
}

#if defined(ZYN_X86_KERNELS)

// A byte is at most 26 when the unsigned minimum of it and 26 is the byte.
void mark_sse2(const char* p, std::size_t size, std::uint64_t* words) {
  const __m128i top = _mm_set1_epi8(ctrl_z);
  // Only whole chunks are loaded as vectors. The tail goes through plain_word, so nothing past p +
  // size is read.
  const char* const whole_end = p + (size - size % chunk);
  for (; p != whole_end; p += chunk, ++words) {
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < chunk; k += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
      const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, top), bytes);
      // Each load yields 16 bits, moved to their place in the word: byte 3 of the load at k = 32
      // becomes bit 35.
      bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(low))) << k;
    }
    *words = bits;
  }
  if (size % chunk != 0) *words = plain_word(p, size % chunk);
}

// The target attribute allows AVX2 instructions in this function alone, so it may run only where
// has_avx2() is true.
__attribute__((target("avx2"))) void mark_avx2(const char* p, std::size_t size, std::uint64_t* words) {
  const __m256i top = _mm256_set1_epi8(ctrl_z);
  const char* const whole_end = p + (size - size % chunk);
  for (; p != whole_end; p += chunk, ++words) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    // Byte 31 sets the sign bit of the int mask. Without the unsigned cast, widening would spread
    // it over the 32 bits of the second half.
    const unsigned low_first =
        static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(first, top), first)));
    const unsigned low_second =
        static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(second, top), second)));
    *words = std::uint64_t{low_first} | std::uint64_t{low_second} << 32;
  }
  if (size % chunk != 0) *words = plain_word(p, size % chunk);
}

bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

#endif

}  // namespace

bool low_byte_kernel_available(low_byte_kernel kernel) {
  switch (kernel) {
    case low_byte_kernel::plain: return true;
#if defined(ZYN_X86_KERNELS)
    case low_byte_kernel::sse2: return __builtin_cpu_supports("sse2");
    case low_byte_kernel::avx2: return has_avx2();
#else
    default: return false;
#endif
  }
  return false;
}

// The caller checks low_byte_kernel_available first, as nothing here stops an AVX2 call on a
// processor without it.
void mark_low_bytes_with(low_byte_kernel kernel, const char* p, std::size_t size, std::uint64_t* words) {
  switch (kernel) {
#if defined(ZYN_X86_KERNELS)
    case low_byte_kernel::sse2: mark_sse2(p, size, words); return;
    case low_byte_kernel::avx2: mark_avx2(p, size, words); return;
#endif
    default: mark_plain(p, size, words); return;
  }
}

void mark_low_bytes(const char* p, std::size_t size, std::uint64_t* words) {
#if defined(ZYN_X86_KERNELS)
  if (has_avx2()) {
    mark_avx2(p, size, words);
  } else {
    mark_sse2(p, size, words);
  }
#else
  mark_plain(p, size, words);
#endif
}

// Returns the index of the first carriage return, line feed or Ctrl-Z, or size when there is none.
// Marking goes segment by segment, so an early line end spares the rest.
std::size_t first_line_end(const char* p, std::size_t size) {
  std::uint64_t words[line_scan_detail::segment / chunk];
  for (std::size_t from = 0; from < size; from += line_scan_detail::segment) {
    const std::size_t part = std::min(line_scan_detail::segment, size - from);
    mark_low_bytes(p + from, part, words);
    for (std::size_t w = 0; w * chunk < part; ++w) {
      // Clearing the lowest set bit visits the marks in ascending order. Other low bytes are
      // marked too, hence the test below: "ab\tc\n" gives 20, the tab at 2 is passed over, and 16
      // remains for index 4.
      for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
        const std::size_t at = from + w * chunk + static_cast<std::size_t>(std::countr_zero(bits));
        if (p[at] == line_scan_detail::carriage_return || p[at] == line_scan_detail::line_feed || p[at] == ctrl_z) {
          return at;
        }
      }
    }
  }
  return size;
}
