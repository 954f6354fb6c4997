// Site favicon fetch for synced items: downloads https://<host>/favicon.ico
// of public hosts only and turns it into a size x size premultiplied BGRA
// bitmap. Blocks (up to four requests of 5 s per phase); worker threads only.
// Every failure is a plain false; nothing is logged.
#pragma once

#include <winsock2.h>

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ixo_client {

// Scheme and host of a URL, both lower-cased; the host is empty when the URL
// has no "://" (the scheme is then left as passed).
void SplitUrlSchemeHost(const std::string& url, std::string* scheme, std::string* host);

// True for http(s) URLs whose host is a plain public host name: no address
// literal, no localhost or .local name, no all-digit or hexadecimal last label.
// No network access.
[[nodiscard]] bool IsPublicHttpUrl(const std::string& url);

// True when the socket address is a public Internet address. Records shorter
// than their family's socket address and other families are not public.
[[nodiscard]] bool IsPublicAddress(const sockaddr* address, size_t length);

// Fills *bitmap with size * size * 4 bytes (rows top first, B G R A,
// premultiplied). On failure *bitmap is untouched before decoding starts and
// empty after a failed decode.
[[nodiscard]] bool FetchSiteFavicon(const std::string& page_url, int32_t size,
                                    std::string* bitmap);

// The network decisions of the fetch, replaceable so tests can reach a local
// server. The defaults are the product's.
struct FaviconNetPolicy {
  std::function<bool(const std::string& url)> url_is_public = IsPublicHttpUrl;
  // Resolves a host name for the address check; false when it fails.
  std::function<bool(const std::string& host, std::vector<sockaddr_storage>* addresses)> resolve;
  // Judges each resolved address and the address actually connected to.
  std::function<bool(const sockaddr* address, size_t length)> address_is_public = IsPublicAddress;
  uint16_t port = 443;  // port of the first icon request
};

[[nodiscard]] bool FetchSiteFaviconWithPolicy(const std::string& page_url, int32_t size,
                                              std::string* bitmap,
                                              const FaviconNetPolicy& policy);

struct IconEntrySize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// The size each entry of an ICO body declares, read from the directory and the
// entry's own PNG or bitmap header without decoding anything; {0, 0} for an
// entry that lies outside the body or has neither header; empty when the
// body is no icon file.
std::vector<IconEntrySize> ReadIconEntrySizes(std::string_view body);

// Decodes a PNG or ICO body into the bitmap described above; picks the
// smallest frame of at least `size` (else the largest), never one over 256 px.
[[nodiscard]] bool DecodeFaviconImage(const std::string& body, int32_t size, std::string* bitmap);

}  // namespace ixo_client
