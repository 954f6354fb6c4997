// UTF-8 <-> UTF-16 conversion and small integer-to-text helpers. Pure functions,
// any thread. Conversion never fails: each maximal ill-formed subsequence of
// the input becomes one U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ixo_client {

// One step of strict UTF-8 decoding at `p` (n > 0 bytes left): whether a
// well-formed sequence starts there and its length, or the length of the
// maximal ill-formed subpart (the byte that broke it is not included).
// Inline: the JSON and text loops call it once per non-ASCII character.
struct Utf8Step {
  bool ok;
  size_t length;
};

inline Utf8Step StepUtf8(const unsigned char* p, size_t n) {
  const unsigned char lead = p[0];
  if (lead < 0x80) return {true, 1};
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead == 0xE0) {
    need = 2;
    lo = 0xA0;  // no overlong forms
  } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
    need = 2;
  } else if (lead == 0xED) {
    need = 2;
    hi = 0x9F;  // no encoded surrogates
  } else if (lead == 0xF0) {
    need = 3;
    lo = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    need = 3;
  } else if (lead == 0xF4) {
    need = 3;
    hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return {false, 1};  // 80..C1 and F5..FF never start a sequence
  }
  for (size_t i = 1; i <= need; ++i) {
    if (i >= n || p[i] < lo || p[i] > hi) return {false, i};
    lo = 0x80;
    hi = 0xBF;
  }
  return {true, need + 1};
}

// Code point of a well-formed sequence of `length` bytes (as StepUtf8 found).
inline uint32_t DecodeUtf8(const unsigned char* p, size_t length) {
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t code_point = p[0] & kLeadMask[length];
  for (size_t i = 1; i < length; ++i) code_point = (code_point << 6) | (p[i] & 0x3F);
  return code_point;
}

// Writes the shortest UTF-8 form of `code_point` at `o`; returns the end.
inline char* EncodeUtf8(char* o, uint32_t code_point) {
  if (code_point < 0x80) {
    *o++ = static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *o++ = static_cast<char>(0xC0 | (code_point >> 6));
    *o++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    *o++ = static_cast<char>(0xE0 | (code_point >> 12));
    *o++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *o++ = static_cast<char>(0xF0 | (code_point >> 18));
    *o++ = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    *o++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return o;
}

// UTF-8 bytes (embedded NULs included) to UTF-16.
std::wstring Utf8ToWide(std::string_view utf8);

// UTF-16 code units to UTF-8; unpaired surrogates become U+FFFD.
std::string WideToUtf8(std::wstring_view wide);

// One code unit per byte, same value. Callers pass ASCII only.
std::wstring AsciiToWide(std::string_view ascii);

// Decimal text; the most negative values are printed exactly.
std::wstring IntToWide(int32_t value);
std::wstring Int64ToWide(int64_t value);

}  // namespace ixo_client
