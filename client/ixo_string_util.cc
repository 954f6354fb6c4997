#include "ixo_string_util.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

namespace ixo_client {
namespace {

inline bool IsAsciiWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

template <typename Int>
bool StringToIntImpl(std::string_view text, Int* out) {
  *out = 0;
  if (text.empty()) return false;
  size_t i = 0;
  bool valid = true;
  while (i < text.size() && IsAsciiWhitespace(text[i])) {
    valid = false;
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size()) {
    *out = 0;
    return false;
  }
  Int value = 0;
  bool any_digit = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') {
      *out = value;
      return false;
    }
    const int digit = c - '0';
    any_digit = true;
    if (negative) {
      // Built downwards so the most negative value is reachable.
      if (value < (std::numeric_limits<Int>::min() + digit) / 10) {
        *out = std::numeric_limits<Int>::min();
        return false;
      }
      value = value * 10 - digit;
    } else {
      if (value > (std::numeric_limits<Int>::max() - digit) / 10) {
        *out = std::numeric_limits<Int>::max();
        return false;
      }
      value = value * 10 + digit;
    }
  }
  *out = value;
  return valid && any_digit;
}

// The two decimal digits of every number below 100.
struct DigitPairs {
  char text[200] = {};
  constexpr DigitPairs() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr DigitPairs kDigitPairs;

// Decimal digits of `n` > 0 without its trailing zeros, and the exponent of
// the first digit when the last one stands at 10^`scale`. Written from the
// end of a buffer two digits at a time: half the divisions of one at a time.
void IntegerDigits(uint64_t n, int scale, char* digits, int* count, int* exponent) {
  char buffer[24];
  char* const end = buffer + sizeof(buffer);
  char* first = end;
  while (n >= 100) {
    const size_t pair = static_cast<size_t>(n % 100);
    n /= 100;
    first -= 2;
    std::memcpy(first, kDigitPairs.text + 2 * pair, 2);
  }
  if (n >= 10) {
    first -= 2;
    std::memcpy(first, kDigitPairs.text + 2 * n, 2);
  } else {
    *--first = static_cast<char>('0' + n);
  }
  *exponent = static_cast<int>(end - first) - 1 + scale;
  const char* last = end;
  while (last[-1] == '0') --last;  // the first digit is never 0
  *count = static_cast<int>(last - first);
  std::memcpy(digits, first, static_cast<size_t>(*count));
}

// The shortest round-trip digits of a finite `value` > 0 for the common
// doubles that are a short decimal: an integer below 2^53, whose shortest
// digits are its own (any shorter decimal lies at least 1 away), or a number
// of k decimals whose digits N are below 2^50 with k up to 22. N / 10^k, two
// exact operands, rounds correctly, so it reads back exactly when it equals
// the value; the digits of fewer decimals were tried first, and below 2^50 no
// other N of k decimals lies within the value's rounding interval, so N is
// the shortest and the nearest, as the general conversion would give. False
// leaves the value to it.
bool ShortDecimalDigits(double value, char* digits, int* count, int* exponent) {
  constexpr double kTwo53 = 9007199254740992.0;
  constexpr double kTwo50 = 1125899906842624.0;
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (value < kTwo53) {
    const uint64_t n = static_cast<uint64_t>(value);
    if (static_cast<double>(n) == value) {
      IntegerDigits(n, 0, digits, count, exponent);
      return true;
    }
  }
  for (int k = 1; k <= 22; ++k) {
    const double scaled = value * kPowersOfTen[k];
    if (scaled >= kTwo50) return false;
    // Exact below 2^50: adding a half and truncating rounds to the nearest.
    const uint64_t n = static_cast<uint64_t>(scaled + 0.5);
    if (n > 0 && static_cast<double>(n) / kPowersOfTen[k] == value) {
      IntegerDigits(n, -k, digits, count, exponent);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string DoubleToString(double value) {
  char out[40];
  return std::string(out, FormatDouble(value, out));
}

char* FormatDouble(double value, char* out) {
  char* o = out;
  if (value == 0) {
    if (std::signbit(value)) *o++ = '-';
    *o++ = '0';
    return o;
  }
  if (value < 0) {
    *o++ = '-';
    value = -value;
  }
  char digits[24];
  int digit_count = 0;
  int exponent = 0;
  if (!ShortDecimalDigits(value, digits, &digit_count, &exponent)) {
    // Shortest round-trip digits in scientific form: d[.ddd]e(+|-)XX.
    char sci[40];
    const char* sci_end =
        std::to_chars(sci, sci + sizeof(sci), value, std::chars_format::scientific).ptr;
    const char* p = sci;
    for (; p < sci_end && *p != 'e'; ++p) {
      if (*p != '.') digits[digit_count++] = *p;
    }
    ++p;  // 'e'
    const bool negative = *p == '-';
    ++p;  // sign
    for (; p < sci_end; ++p) exponent = exponent * 10 + (*p - '0');
    if (negative) exponent = -exponent;
  }
  const bool negative_exponent = exponent < 0;

  if (exponent >= 0 && exponent <= 11) {
    const int integer_digits = exponent + 1;
    if (digit_count <= integer_digits) {
      for (int i = 0; i < digit_count; ++i) *o++ = digits[i];
      for (int i = digit_count; i < integer_digits; ++i) *o++ = '0';
    } else {
      for (int i = 0; i < integer_digits; ++i) *o++ = digits[i];
      *o++ = '.';
      for (int i = integer_digits; i < digit_count; ++i) *o++ = digits[i];
    }
  } else if (exponent < 0 && exponent >= -6) {
    *o++ = '0';
    *o++ = '.';
    for (int i = 0; i < -exponent - 1; ++i) *o++ = '0';
    for (int i = 0; i < digit_count; ++i) *o++ = digits[i];
  } else {
    *o++ = digits[0];
    if (digit_count > 1) {
      *o++ = '.';
      for (int i = 1; i < digit_count; ++i) *o++ = digits[i];
    }
    *o++ = 'e';
    *o++ = negative_exponent ? '-' : '+';
    o = std::to_chars(o, out + 40, negative_exponent ? -exponent : exponent).ptr;
  }
  return o;
}

bool StringToInt(std::string_view text, int32_t* out) { return StringToIntImpl(text, out); }

bool StringToInt64(std::string_view text, int64_t* out) { return StringToIntImpl(text, out); }

bool HexStringToInt(std::string_view text, int32_t* out) {
  *out = 0;
  if (text.empty()) return false;
  size_t i = 0;
  bool valid = true;
  while (i < text.size() && IsAsciiWhitespace(text[i])) {
    valid = false;
    ++i;
  }
  if (i >= text.size()) return false;
  if (text[i] == '-') return false;
  if (text[i] == '+') ++i;
  // "0x" is a prefix only when a digit position follows it.
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    i += 2;
  }
  if (i >= text.size()) return false;
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      *out = static_cast<int32_t>(value);
      return false;
    }
    if (value > (0xFFFFFFFFu >> 4)) {
      *out = -1;
      return false;
    }
    value = (value << 4) | digit;
  }
  *out = static_cast<int32_t>(value);
  return valid;
}

std::string HexEncodeLower(const void* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::string out(size * 2, '\0');
  for (size_t i = 0; i < size; ++i) {
    out[2 * i] = kDigits[p[i] >> 4];
    out[2 * i + 1] = kDigits[p[i] & 0x0F];
  }
  return out;
}

std::string HexEncodeLower(std::string_view bytes) {
  return HexEncodeLower(bytes.data(), bytes.size());
}

std::string_view TrimWhitespaceAscii(std::string_view text, TrimPositions positions) {
  size_t begin = 0;
  size_t end = text.size();
  if (positions & kTrimLeading) {
    while (begin < end && IsAsciiWhitespace(text[begin])) ++begin;
  }
  if (positions & kTrimTrailing) {
    while (end > begin && IsAsciiWhitespace(text[end - 1])) --end;
  }
  return text.substr(begin, end - begin);
}

bool TrimWhitespaceAscii(std::string_view text, TrimPositions positions, std::string* out) {
  const std::string_view trimmed = TrimWhitespaceAscii(text, positions);
  out->assign(trimmed.data(), trimmed.size());
  return trimmed.size() != text.size();
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

int CompareCaseInsensitiveAscii(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(LowerAscii(a[i]));
    const auto y = static_cast<unsigned char>(LowerAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string StringPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string out;
  if (length > 0) {
    out.resize(static_cast<size_t>(length));
    std::vsnprintf(out.data(), out.size() + 1, format, args);
  }
  va_end(args);
  return out;
}

std::vector<std::string_view> SplitStringPieces(std::string_view text, std::string_view separators,
                                                SplitWhitespace whitespace, SplitResult result) {
  std::vector<std::string_view> pieces;
  if (text.empty()) return pieces;
  size_t start = 0;
  while (true) {
    const size_t end = separators.empty() ? std::string_view::npos
                                          : text.find_first_of(separators, start);
    std::string_view piece =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (whitespace == SplitWhitespace::kTrimWhitespace) piece = TrimWhitespaceAscii(piece, kTrimAll);
    if (result == SplitResult::kSplitWantAll || !piece.empty()) pieces.push_back(piece);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return pieces;
}

std::string EscapeHtml(std::string_view text, bool apostrophe) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        if (apostrophe) {
          out += "&#39;";
        } else {
          out.push_back(c);
        }
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace ixo_client
