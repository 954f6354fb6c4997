// Byte-wise string and number routines on UTF-8 text: shortest double text,
// strict integer parsing, hex, ASCII trims, case, split and HTML escaping.
// Pure functions, any thread. Only ASCII letters, digits and the six ASCII
// whitespace characters are special; other bytes pass through unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ixo_client {

// Bit set.
enum TrimPositions : int {
  kTrimNone = 0,
  kTrimLeading = 1,
  kTrimTrailing = 2,
  kTrimAll = 3,
};

enum class SplitWhitespace : int {
  kKeepWhitespace = 0,
  kTrimWhitespace = 1,
};

enum class SplitResult : int {
  kSplitWantAll = 0,
  kSplitWantNonEmpty = 1,
};

// Shortest text that reads back as the same double; fixed notation for
// decimal exponents -6..11, otherwise d.ddde+X. Callers pass finite values.
std::string DoubleToString(double value);
// The same text written at `out`, which holds at least 40 bytes, without an
// allocation; returns the end of the text.
char* FormatDouble(double value, char* out);

// True only when the whole text is a valid decimal number. On overflow the
// output saturates and the result is false; after leading whitespace or
// trailing junk the value parsed so far is stored and the result is false.
[[nodiscard]] bool StringToInt(std::string_view text, int32_t* out);
[[nodiscard]] bool StringToInt64(std::string_view text, int64_t* out);
// Hexadecimal, optional "0x"; the 32-bit pattern is stored (FFFFFFFF is -1).
[[nodiscard]] bool HexStringToInt(std::string_view text, int32_t* out);

std::string HexEncodeLower(std::string_view bytes);
std::string HexEncodeLower(const void* bytes, size_t size);

// The returned view points into `text`.
std::string_view TrimWhitespaceAscii(std::string_view text, TrimPositions positions);
// Stores the trimmed copy; true when anything was removed.
bool TrimWhitespaceAscii(std::string_view text, TrimPositions positions, std::string* out);

std::string ToLowerAscii(std::string_view text);
// -1, 0 or 1, comparing unsigned bytes after lowering A..Z.
int CompareCaseInsensitiveAscii(std::string_view a, std::string_view b);

// printf-style; the empty string when the formatter rejects the format.
std::string StringPrintf(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

// Cuts at every byte of `separators`. Views point into `text`.
std::vector<std::string_view> SplitStringPieces(std::string_view text, std::string_view separators,
                                                SplitWhitespace whitespace, SplitResult result);

// & < > " ' become entities.
std::string EscapeHtml(std::string_view text, bool apostrophe = true);

}  // namespace ixo_client
