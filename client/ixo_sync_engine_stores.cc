/*
 * Turns decimal text into a signed 64-bit integer in one strict pass that accepts no spaces, plus
 * sign or trailing characters.
 */
#include "ixo_sync_engine_stores.h"

#include <limits>

namespace ixo_client::sync {

std::optional<int64_t> ParseDecimalInt64(const std::string& text) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  if (i == text.size()) return std::nullopt;
  uint64_t magnitude = 0;
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so `magnitude` cannot wrap: 9223372036854775808 fails at its last
    // digit, but passes with a minus sign, where the limit is one higher.
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  if (negative) {
    return magnitude == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min()
                                            : -static_cast<int64_t>(magnitude);
  }
  return static_cast<int64_t>(magnitude);
}

}  // namespace ixo_client::sync
