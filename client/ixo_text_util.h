// Small value functions shared across the interface: colour mixing, white
// space trims, ASCII lower-casing and wide paths as UTF-8. Pure, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ixo_client {

// a mixed into b: per low byte floor((a * w + b * (255 - w)) / 255), the
// weight clamped to 0..255; the top byte of the result is 0.
uint32_t BlendRgb(uint32_t a, uint32_t b, int32_t weight);

// White space here is exactly space, tab, CR and LF.
std::string TrimNarrowWhitespace(std::string_view text);
std::wstring TrimWideWhitespace(std::wstring_view text);

// Only A..Z change; the length never does.
std::string AsciiLowerCopy(std::string_view text);
std::wstring WideLowerCopy(std::wstring_view text);

std::string WideToUtf8Path(const std::wstring& path);

}  // namespace ixo_client
