// The JSON reader's search for the end of a run of plain ASCII,
// sixteen bytes at a time. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ixo_client {

#if defined(__SSE2__)
// One bit for each byte of `v` that is '"', '\', `extra`, a control character
// or not ASCII. A signed comparison with 0x20 catches both the control
// characters and every byte of a multi-byte sequence.
inline unsigned PlainJsonStops(__m128i v, __m128i extra) {
  const __m128i stop = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
      _mm_or_si128(_mm_cmpeq_epi8(v, extra), _mm_cmplt_epi8(v, _mm_set1_epi8(0x20))));
  return static_cast<unsigned>(_mm_movemask_epi8(stop));
}
#endif

// Index of the first byte at or after `i` that is '"', '\', `extra`, a
// control character or not ASCII, found among whole sixteen-byte blocks
// below `n`; else the index where fewer than sixteen bytes are left, from
// which the caller tests byte by byte.
inline size_t SkipPlainJsonBlocks(const unsigned char* bytes, size_t n, size_t i,
                                  unsigned char extra) {
#if defined(__SSE2__)
  const __m128i other = _mm_set1_epi8(static_cast<char>(extra));
  while (n - i >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    if (const unsigned mask = PlainJsonStops(v, other)) {
      return i + static_cast<size_t>(__builtin_ctz(mask));
    }
    i += 16;
  }
#endif
  return i;
}

// Index of the first `c` at or after `i`, or `n`. The C library's search is
// a byte at a time under Wine.
inline size_t FindJsonByte(const unsigned char* bytes, size_t n, size_t i, unsigned char c) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(c));
  while (n - i >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)))) {
      return i + static_cast<size_t>(__builtin_ctz(mask));
    }
    i += 16;
  }
#endif
  while (i < n && bytes[i] != c) ++i;
  return i;
}

// SkipPlainJsonBlocks that also copies what it passes to `*out`, advanced as
// far, starts no block at or after `limit`, and tests a last piece of four
// to fifteen bytes as two overlapping halves. Each block is stored whole
// before it is tested, so `*out` needs room for sixteen bytes more than the
// bytes passed. What it leaves, the caller tests byte by byte.
inline size_t CopyPlainJsonBlocks(const unsigned char* bytes, size_t n, size_t i, size_t limit,
                                  unsigned char extra, char** out) {
#if defined(__SSE2__)
  const __m128i other = _mm_set1_epi8(static_cast<char>(extra));
  char* o = *out;
  while (n - i >= 16 && i < limit) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
    if (const unsigned mask = PlainJsonStops(v, other)) {
      const size_t k = static_cast<size_t>(__builtin_ctz(mask));
      *out = o + k;
      return i + k;
    }
    i += 16;
    o += 16;
  }
  const size_t rest = n - i;
  if (i < limit && rest >= 4 && rest < 16) {
    // The halves' stop bits, the second's moved to where its bytes stand.
    unsigned mask;
    if (rest >= 8) {
      uint64_t head, tail;
      std::memcpy(&head, bytes + i, 8);
      std::memcpy(&tail, bytes + n - 8, 8);
      std::memcpy(o, &head, 8);
      std::memcpy(o + rest - 8, &tail, 8);
      const __m128i v = _mm_set_epi64x(static_cast<long long>(tail), static_cast<long long>(head));
      const unsigned m = PlainJsonStops(v, other);
      mask = (m & 0xFF) | ((m >> 8) << (rest - 8));
    } else {
      uint32_t head, tail;
      std::memcpy(&head, bytes + i, 4);
      std::memcpy(&tail, bytes + n - 4, 4);
      std::memcpy(o, &head, 4);
      std::memcpy(o + rest - 4, &tail, 4);
      const __m128i v = _mm_set_epi32(0, 0, static_cast<int>(tail), static_cast<int>(head));
      const unsigned m = PlainJsonStops(v, other);
      mask = (m & 0xF) | (((m >> 4) & 0xF) << (rest - 4));
    }
    const size_t k = static_cast<size_t>(__builtin_ctz(mask | (1u << rest)));
    *out = o + k;
    return i + k;
  }
  *out = o;
#else
  // Byte by byte, to the same stops.
  char* o = *out;
  while (i < n && i < limit) {
    const unsigned char c = bytes[i];
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\' || c == extra) break;
    *o++ = static_cast<char>(c);
    ++i;
  }
  *out = o;
#endif
  return i;
}

}  // namespace ixo_client
