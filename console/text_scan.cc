// The scan of a short text: 16 bytes a step (or 64 with AVX-512, the last
// step masked to the text's end) give the backticks' bits and add to two
// running tests (a "*" seen, every byte printable). With 16 bytes a step, a
// text's last bytes are looked at through its last 16 bytes, or through two
// overlapping loads when it is shorter, so that nothing past the text is
// read; the bytes loaded are stored to the scan's copy on the way.
#include "console/text_scan.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool printable_byte(unsigned char b) { return b >= 32 && b < 127; }

#if defined(__SSE2__)
// The backticks' bits of a text of `size` bytes (one to two times the size
// of `half_word`), seen as its first and its last bytes of that size side by
// side, over and over to fill 16: every byte looked at is one of the text's.
// The text goes to `copy` on the way.
template <typename half_word, typename look_type>
  requires(sizeof(half_word) == 4 || sizeof(half_word) == 8)
inline unsigned short_text_marks(const char* p, std::size_t size, char* copy, look_type& look) {
  constexpr std::size_t half = sizeof(half_word);
  half_word first;
  half_word last;
  std::memcpy(&first, p, half);
  std::memcpy(&last, p + size - half, half);
  std::memcpy(copy, &first, half);
  std::memcpy(copy + size - half, &last, half);
  __m128i block;
  if constexpr (half == 8) {
    block = _mm_set_epi64x(static_cast<long long>(last), static_cast<long long>(first));
  } else {
    block = _mm_set_epi32(static_cast<int>(last), static_cast<int>(first), static_cast<int>(last), static_cast<int>(first));
  }
  const unsigned m = look(block);
  constexpr unsigned low = (1u << half) - 1;
  return (m & low) | (m >> half & low) << (size - half);
}
#endif

}  // namespace

void scan_text_bytewise(std::string_view text, text_scan& scan) {
  scan.backticks = {};
  scan.star = false;
  scan.printable = true;
  for (std::size_t k = 0; k < text.size() && k < max_scanned; ++k) {
    const auto b = static_cast<unsigned char>(text[k]);
    scan.bytes[k] = static_cast<char>(b);
    if (b == '`') scan.backticks[k / 64] |= std::uint64_t{1} << (k % 64);
    if (b == '*') scan.star = true;
    if (!printable_byte(b)) scan.printable = false;
  }
}

#if defined(ZYN_WIDE_KERNEL)
namespace {

// The scan with AVX-512: each 64 bytes in one load, the last ones masked to
// the text's end, so that no byte past it is read; the copy takes the whole
// 64 bytes of each step (those past the end are zeros).
ZYN_WIDE_TARGET void scan_text_wide(std::string_view text, text_scan& scan) {
  const char* const p = text.data();
  const std::size_t size = text.size() < max_scanned ? text.size() : max_scanned;
  static_assert(sizeof scan.bytes >= max_scanned, "every step's 64 bytes fit the copy");
  scan.backticks = {};
  __mmask64 stars = 0;
  __mmask64 unprintable = 0;
  for (std::size_t i = 0; i < size; i += 64) {
    const __mmask64 in_text = first_bytes(size - i);
    const __m512i bytes = _mm512_maskz_loadu_epi8(in_text, p + i);
    _mm512_storeu_si512(scan.bytes + i, bytes);
    scan.backticks[i / 64] = _mm512_mask_cmpeq_epi8_mask(in_text, bytes, _mm512_set1_epi8('`'));
    stars |= _mm512_mask_cmpeq_epi8_mask(in_text, bytes, _mm512_set1_epi8('*'));
    // Printable ASCII is 0..94 once 32 is taken off (as unsigned bytes).
    unprintable |=
        _mm512_mask_cmpgt_epu8_mask(in_text, _mm512_sub_epi8(bytes, _mm512_set1_epi8(32)), _mm512_set1_epi8(94));
  }
  scan.star = stars != 0;
  scan.printable = unprintable == 0;
}

}  // namespace
#endif

bool short_text_kernel_available(short_text_kernel kernel) {
  if (kernel == short_text_kernel::narrow) return true;
#if defined(ZYN_WIDE_KERNEL)
  __builtin_cpu_init();  // this is asked while the program's globals are made
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
  return false;
#endif
}

bool text_scan_detail::wide_in_use = short_text_kernel_available(short_text_kernel::wide);

short_text_kernel short_text_kernel_in_use() {
  return text_scan_detail::wide_in_use ? short_text_kernel::wide : short_text_kernel::narrow;
}

void use_short_text_kernel(short_text_kernel kernel) {
  text_scan_detail::wide_in_use = kernel == short_text_kernel::wide && short_text_kernel_available(kernel);
}

void scan_text(std::string_view text, text_scan& scan) {
#if defined(ZYN_WIDE_KERNEL)
  if (wide_short_texts()) {
    scan_text_wide(text, scan);
    return;
  }
#endif
#if defined(__SSE2__)
  const char* const p = text.data();
  const std::size_t size = text.size() < max_scanned ? text.size() : max_scanned;
  // The backticks' bits, 16 a block, gather in a word of 64 that is stored
  // whole when it is full and at the end (never read back, nor read in
  // another size than it was written); bytes past the text leave theirs clear.
  scan.backticks = {};
  std::uint64_t word = 0;
  unsigned shift = 0;
  std::uint64_t* to = scan.backticks.data();
  const auto mark = [&](unsigned bits) {
    word |= static_cast<std::uint64_t>(bits) << shift;
    shift += 16;
    if (shift == 64) {
      *to++ = word;
      word = 0;
      shift = 0;
    }
  };
  __m128i stars = _mm_setzero_si128();
  // The largest byte less 32 (as unsigned bytes): printable ASCII is 0..94.
  __m128i highest = _mm_setzero_si128();
  const auto look = [&](__m128i bytes) {
    stars = _mm_or_si128(stars, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('*')));
    highest = _mm_max_epu8(highest, _mm_sub_epi8(bytes, _mm_set1_epi8(32)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('`'))));
  };
  std::size_t i = 0;
  for (; size - i >= 16; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    _mm_store_si128(reinterpret_cast<__m128i*>(scan.bytes + i), bytes);
    mark(look(bytes));
  }
  const std::size_t rest = size - i;
  if (rest != 0 && size >= 16) {
    // The last 16 bytes, some of them seen already: only the backticks' bits
    // of the new ones count, the two tests take the others again unchanged.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + size - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(scan.bytes + size - 16), bytes);
    mark(look(bytes) >> (16 - rest));
  } else if (rest >= 8) {
    mark(short_text_marks<std::uint64_t>(p, rest, scan.bytes, look));
  } else if (rest >= 4) {
    mark(short_text_marks<std::uint32_t>(p, rest, scan.bytes, look));
  } else if (rest != 0) {
    // 1 to 3 bytes: each of them in all 16 places (then the bit of a byte is all of them).
    unsigned m = 0;
    for (std::size_t k = 0; k < rest; ++k) {
      scan.bytes[k] = p[k];
      if (look(_mm_set1_epi8(p[k])) != 0) m |= 1u << k;
    }
    mark(m);
  }
  if (shift != 0) *to = word;  // the last word, not full
  scan.star = _mm_movemask_epi8(stars) != 0;
  scan.printable = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(highest, _mm_set1_epi8(94)), _mm_set1_epi8(94))) == 0xFFFF;
#else
  scan_text_bytewise(text, scan);
#endif
}
