// The JSON reader's and writer's search for the end of a run of plain ASCII,
// sixteen bytes at a time. Pure functions; any thread.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ixo_client {

// Index of the first byte at or after `i` that is '"', '\', `extra`, a
// control character or not ASCII, found among whole sixteen-byte blocks
// below `n`; else the index where fewer than sixteen bytes are left, from
// which the caller tests byte by byte. A signed comparison with 0x20 catches
// both the control characters and every byte of a multi-byte sequence.
inline size_t SkipPlainJsonBlocks(const unsigned char* bytes, size_t n, size_t i,
                                  unsigned char extra) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i other = _mm_set1_epi8(static_cast<char>(extra));
  const __m128i space = _mm_set1_epi8(0x20);
  while (n - i >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i stop =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                     _mm_or_si128(_mm_cmpeq_epi8(v, other), _mm_cmplt_epi8(v, space)));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
    if (mask) return i + static_cast<size_t>(__builtin_ctz(mask));
    i += 16;
  }
#endif
  return i;
}

}  // namespace ixo_client
