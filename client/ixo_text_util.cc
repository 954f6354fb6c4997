/*
 * Implements each trim and lower-casing rule once, as a template over the character type, so the
 * narrow and wide functions cannot drift apart. No locale is consulted.
 */
#include "ixo_text_util.h"

#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

template <typename Char>
bool IsTrimSpace(Char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

template <typename Char>
std::basic_string<Char> Trim(std::basic_string_view<Char> text) {
  // Text that is all white space moves `begin` up to `end`; the second loop then does nothing and
  // the result is empty.
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsTrimSpace(text[begin])) ++begin;
  while (end > begin && IsTrimSpace(text[end - 1])) --end;
  return std::basic_string<Char>(text.substr(begin, end - begin));
}

template <typename Char>
std::basic_string<Char> LowerCopy(std::basic_string_view<Char> text) {
  std::basic_string<Char> out(text);
  for (Char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<Char>(c + ('a' - 'A'));
  }
  return out;
}

}  // namespace

uint32_t BlendRgb(uint32_t a, uint32_t b, int32_t weight) {
  const uint32_t w = weight < 0 ? 0 : (weight > 255 ? 255 : static_cast<uint32_t>(weight));
  uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t x = (a >> shift) & 0xFF;
    const uint32_t y = (b >> shift) & 0xFF;
    // The weights add up to 255, so no channel exceeds 255 or spills into its neighbour. For 200
    // and 100 at weight 128: (25600 + 12700) / 255 = 150.
    result |= ((x * w + y * (255 - w)) / 255) << shift;
  }
  return result;
}

std::string TrimNarrowWhitespace(std::string_view text) { return Trim(text); }

std::wstring TrimWideWhitespace(std::wstring_view text) { return Trim(text); }

std::string AsciiLowerCopy(std::string_view text) { return LowerCopy(text); }

std::wstring WideLowerCopy(std::wstring_view text) { return LowerCopy(text); }

std::string WideToUtf8Path(const std::wstring& path) { return WideToUtf8(path); }

}  // namespace ixo_client
