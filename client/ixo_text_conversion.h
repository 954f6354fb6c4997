// UTF-8 <-> UTF-16 conversion and small integer-to-text helpers. Pure functions,
// any thread. Conversion never fails: each maximal ill-formed subsequence of
// the input becomes one U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ixo_client {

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
