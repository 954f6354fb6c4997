// JSON text (UTF-8) to base::Value. Strict RFC 8259 unless option bits relax
// it; the depth limit bounds nesting and recursion. Any thread; no state
// between calls. A rejected text gives nothing: no partial value, no message.
#pragma once

#include "ixo_json_value.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ixo_client {

// Bits of the `options` argument; other bits are ignored.
struct JsonParseOptions {
  static constexpr int kTrailingCommas = 0x01;
  static constexpr int kReplaceInvalid = 0x02;  // bad UTF-8 / lone surrogates -> U+FFFD
  static constexpr int kComments = 0x04;
  static constexpr int kVerticalTabEscape = 0x08;
  static constexpr int kHexEscapes = 0x10;
  static constexpr int kRawLineBreaks = 0x20;
};

// The root of any kind when the whole text is accepted. The root is at depth
// 1; an array or object is accepted only while its depth is below the limit.
std::optional<base::Value> ParseJson(std::string_view text, int options, size_t depth_limit);

// ParseJson, kept only when the root is an object.
std::optional<base::DictValue> ParseJsonDict(std::string_view text, int options,
                                             size_t depth_limit);

// Appends one code point (U+0000..U+10FFFF) in UTF-8.
void AppendUtf8CodePoint(uint32_t code_point, std::string* out);

}  // namespace ixo_client
