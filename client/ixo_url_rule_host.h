// The ASCII form in which rule hosts are handed to the engine: each label's
// non-ASCII middle becomes "xn--" and its Punycode (RFC 3492), stars at the
// label's ends stay. Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

namespace ixo_client {

// RFC 3492 encoding of the code points, basic code points first, digits in
// lower case, no case annotation. False (output untouched) when a delta
// overflows 32 bits.
bool PunycodeEncode(std::u32string_view input, std::string* output);

// Labels split at U+002E, U+3002, U+FF0E and U+FF61 and joined with ".".
// An ASCII host, invalid UTF-8 or an overflow give the host unchanged.
std::string UrlRuleHostToAscii(std::string_view host);

// Whether the ASCII form of `host` keeps DNS limits: no label over 63 and
// no host over 253 octets (a final "." not counted). A host that cannot fit
// is refused before it is encoded, so its size costs nothing.
bool UrlRuleHostFitsDns(std::string_view host);

}  // namespace ixo_client
