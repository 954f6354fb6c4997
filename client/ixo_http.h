// Synchronous HTTP(S) requests over WinHTTP. Called on worker threads only:
// every call opens its own session for one request and blocks until the
// exchange is over. Nothing is logged or thrown; every failure is reported
// through HttpResponse (ok false; status 0 when no answer arrived).
#pragma once

#include <winsock2.h>

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ixo_client {

// Where an exchange that got no answer stopped.
enum class HttpFailedStep : int32_t {
  kNone = 0,
  kAddress,   // the URL or the body was refused before anything opened
  kSession,   // WinHttpOpen or its time-outs
  kConnect,   // WinHttpConnect
  kRequest,   // WinHttpOpenRequest or its options
  kExchange,  // WinHttpSendRequest or WinHttpReceiveResponse
  kPeer,      // the connected peer was refused
};

struct HttpResponse {
  // True once a status arrived and the whole body was read within the limit.
  bool ok = false;
  int32_t status = 0;
  std::string body;  // empty when the limit was exceeded or the body was cut short
  int64_t date_ms = 0;  // server Date as ms since 1970 UTC; only when has_date
  bool has_date = false;
  std::string location;  // redirect target; filled by HttpRequestNoRedirect only
  // The body ended early: a read failed or fewer bytes than Content-Length
  // arrived. ok is then false and body empty.
  bool truncated = false;
  HttpFailedStep failed_step = HttpFailedStep::kNone;
  uint32_t error_code = 0;  // GetLastError() of a failed kExchange
};

// Body limits callers pass.
inline constexpr uint64_t kHttpJsonBodyLimit = 8ull * 1024 * 1024;
inline constexpr uint64_t kHttpSyncBodyLimit = 64ull * 1024 * 1024;
inline constexpr uint64_t kHttpFeedBodyLimit = 1024ull * 1024;
inline constexpr uint64_t kHttpFaviconBodyLimit = 64ull * 1024;
// The answer's body is left unread: only its status and headers count.
inline constexpr uint64_t kHttpBodyUnread = 0;

// Splits an "https://" or "http://" URL (lower-case scheme only). Refuses an
// empty host, user information, and a port that is not 1-65535 written in
// digits alone. The path keeps query and fragment; "/" when absent. On
// failure *host and *path are untouched; *port and *secure may be written.
[[nodiscard]] bool ParseHttpUrl(const std::string& url, std::wstring* host, std::wstring* path,
                                unsigned* port, bool* secure);

// One request with the system's automatic proxy and user agent
// "IxoBrowser-Win". Redirects are followed by the platform (never https to
// http) unless the header block carries an Authorization header.
// `headers` is a block of "Name: value\r\n" lines.
[[nodiscard]] HttpResponse HttpRequest(const std::wstring& method, const std::string& url,
                                       const std::wstring& headers, const std::string& body,
                                       uint64_t max_body);

// For probes of foreign sites: no body sent, no cookies, never follows a
// redirect (its target lands in `location` and the body is not read), all
// four time-outs set to `timeout_ms`. has_date stays false.
[[nodiscard]] HttpResponse HttpRequestNoRedirect(const std::wstring& method,
                                                 const std::string& url,
                                                 const std::wstring& headers, int32_t timeout_ms,
                                                 uint64_t max_body);

// The proxy ("server[:port]") that a proxy list and bypass list choose for a
// host, empty for a direct connection. Lists are separated by ';' or white
// space. A bypass entry is a host pattern ('*' matches any run, any letter
// case) or "<local>" (names without a dot). A list entry is
// "[scheme=][scheme://]server[:port]"; one for the URL's scheme wins over
// one for every scheme, and entries for other schemes never serve.
[[nodiscard]] std::wstring ChooseHttpProxy(const std::wstring& list, const std::wstring& bypass,
                                           const std::wstring& host, bool secure);

// Judges the address the request actually connected to; false drops the
// answer before it is read.
using HttpPeerCheck = std::function<bool(const sockaddr* address, size_t length)>;

// HttpRequestNoRedirect that answers the fresh (failed) response unless
// `peer_check` accepts the connected peer's address. Its proxy comes from the
// current user's settings (a configuration script, found or named, first;
// else the fixed proxy and bypass list) through ChooseHttpProxy, and the
// session uses exactly that proxy or none. When a proxy carries the request,
// the peer is the proxy and `peer_check` is not asked; certificates are
// checked against the host either way.
[[nodiscard]] HttpResponse HttpRequestNoRedirectCheckingPeer(const std::wstring& method,
                                                             const std::string& url,
                                                             const std::wstring& headers,
                                                             int32_t timeout_ms, uint64_t max_body,
                                                             const HttpPeerCheck& peer_check);

}  // namespace ixo_client
