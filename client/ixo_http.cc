#include "ixo_http.h"

#include <winhttp.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

constexpr wchar_t kUserAgent[] = L"IxoBrowser-Win";
// 1601-01-01 to 1970-01-01 in milliseconds.
constexpr int64_t kEpochDeltaMs = 11644473600000LL;

// Closes a WinHTTP handle on scope exit. Declared in open order, so the
// request closes first, then the connection, then the session.
class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET h = nullptr) : h_(h) {}
  ~InternetHandle() {
    if (h_) WinHttpCloseHandle(h_);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

// True when the block has a line whose name is "authorization", in any case.
bool HasAuthorizationHeader(const std::wstring& headers) {
  static constexpr wchar_t kName[] = L"authorization:";
  constexpr size_t kLen = 14;
  auto matches_at = [&](size_t pos) {
    if (headers.size() - pos < kLen) return false;
    for (size_t i = 0; i < kLen; ++i) {
      wchar_t c = headers[pos + i];
      if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
      if (c != kName[i]) return false;
    }
    return true;
  };
  if (matches_at(0)) return true;
  for (size_t i = 0; i < headers.size(); ++i) {
    if (headers[i] == L'\n' && matches_at(i + 1)) return true;
  }
  return false;
}

// Announced body length, when the answer has one that reads as a number.
bool ReadContentLength(HINTERNET request, uint64_t* length) {
  wchar_t text[32] = {};
  DWORD size = sizeof(text);
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                           text, &size, WINHTTP_NO_HEADER_INDEX)) {
    return false;
  }
  uint64_t value = 0;
  bool any = false;
  for (const wchar_t* p = text; *p; ++p) {
    if (*p == L' ' || *p == L'\t') continue;
    if (*p < L'0' || *p > L'9') return false;
    if (value > (UINT64_MAX - 9) / 10) return false;
    value = value * 10 + static_cast<uint64_t>(*p - L'0');
    any = true;
  }
  if (!any) return false;
  *length = value;
  return true;
}

bool StatusHasNoBody(const std::wstring& method, int32_t status) {
  return method == L"HEAD" || (status >= 100 && status < 200) || status == 204 || status == 304;
}

// Reads the body into response within max_body. A failed read or a body
// shorter than its Content-Length makes the answer a failure: callers must
// never take a cut document for a whole one.
void ReadBody(HINTERNET request, const std::wstring& method, uint64_t max_body,
              HttpResponse* response) {
  uint64_t announced = 0;
  const bool has_length =
      !StatusHasNoBody(method, response->status) && ReadContentLength(request, &announced);
  bool failed = false;
  // Room for the whole announced body at once: grown chunk by chunk, a
  // large answer would briefly take its old and its new room together.
  if (has_length && announced <= max_body) response->body.reserve(static_cast<size_t>(announced));
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request, &available)) {
      failed = true;
      break;
    }
    if (available == 0) break;
    if (response->body.size() + static_cast<uint64_t>(available) > max_body) {
      response->ok = false;
      response->body.clear();
      return;
    }
    const size_t old_size = response->body.size();
    response->body.resize(old_size + available);
    DWORD read = 0;
    if (!WinHttpReadData(request, response->body.data() + old_size, available, &read)) {
      response->body.resize(old_size);
      failed = true;
      break;
    }
    response->body.resize(old_size + read);
    if (read == 0) break;
  }
  if (failed || (has_length && response->body.size() != announced)) {
    response->ok = false;
    response->truncated = true;
    response->body.clear();
  }
}

bool ReadStatus(HINTERNET request, int32_t* status) {
  DWORD code = 0;
  DWORD size = sizeof(code);
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX)) {
    *status = 0;
    return false;
  }
  *status = static_cast<int32_t>(code);
  return true;
}

void ReadDate(HINTERNET request, HttpResponse* response) {
  SYSTEMTIME st = {};
  DWORD size = sizeof(st);
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_DATE | WINHTTP_QUERY_FLAG_SYSTEMTIME,
                           WINHTTP_HEADER_NAME_BY_INDEX, &st, &size, WINHTTP_NO_HEADER_INDEX)) {
    return;
  }
  FILETIME ft = {};
  if (!SystemTimeToFileTime(&st, &ft)) return;
  const int64_t ticks =
      static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  response->date_ms = ticks / 10000 - kEpochDeltaMs;
  response->has_date = true;
}

// The text of one answer header, or empty when absent or over `max_bytes`.
std::string ReadHeaderText(HINTERNET request, DWORD query, DWORD max_bytes) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                      &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size < 1 || size > max_bytes) return {};
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  DWORD got = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (!WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &got,
                           WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  value.resize(got / sizeof(wchar_t));
  return WideToUtf8(value);
}

void ReadLocation(HINTERNET request, HttpResponse* response) {
  response->location = ReadHeaderText(request, WINHTTP_QUERY_LOCATION, 8191);
}

bool PeerAccepted(HINTERNET request, const HttpPeerCheck& peer_check) {
  WINHTTP_CONNECTION_INFO info = {};
  info.cbSize = sizeof(info);
  DWORD size = sizeof(info);
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_CONNECTION_INFO, &info, &size)) return false;
  const sockaddr* peer = reinterpret_cast<const sockaddr*>(&info.RemoteAddress);
  size_t length = 0;
  if (peer->sa_family == AF_INET) length = sizeof(sockaddr_in);
  if (peer->sa_family == AF_INET6) length = sizeof(sockaddr_in6);
  return length != 0 && peer_check(peer, length);
}

// Copies a string WinHTTP allocated for the caller and frees it.
std::wstring TakeGlobalText(wchar_t* text) {
  if (!text) return {};
  std::wstring out(text);
  GlobalFree(text);
  return out;
}

wchar_t LowerAsciiWide(wchar_t c) {
  return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// Case-insensitive; '*' matches any run of characters.
bool WildcardMatches(std::wstring_view pattern, std::wstring_view text) {
  size_t p = 0, t = 0, star = std::wstring_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && LowerAsciiWide(pattern[p]) == LowerAsciiWide(text[t])) {
      ++p;
      ++t;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// Calls `visit` with each entry of a list separated by ';' or white space.
template <typename Visit>
void ForEachListEntry(const std::wstring& list, Visit visit) {
  size_t i = 0;
  while (i < list.size()) {
    const size_t end = list.find_first_of(L"; \t\r\n", i);
    const size_t stop = end == std::wstring::npos ? list.size() : end;
    if (stop > i) visit(std::wstring_view(list).substr(i, stop - i));
    i = stop + 1;
  }
}

std::wstring_view WithoutSchemePrefix(std::wstring_view entry) {
  const size_t at = entry.find(L"://");
  return at == std::wstring_view::npos ? entry : entry.substr(at + 3);
}

struct ProxySetting {
  std::wstring list;
  std::wstring bypass;
};

// The current user's proxy settings, which the system's automatic choice
// also follows: a configuration script (found or named) answers for the URL
// first; without one, the fixed proxy and its bypass list apply.
ProxySetting UserProxySetting(const std::wstring& url, int32_t timeout_ms) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG user = {};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&user)) return {};
  const std::wstring script_url = TakeGlobalText(user.lpszAutoConfigUrl);
  ProxySetting fixed{TakeGlobalText(user.lpszProxy), TakeGlobalText(user.lpszProxyBypass)};
  if (!user.fAutoDetect && script_url.empty()) return fixed;

  WINHTTP_AUTOPROXY_OPTIONS options = {};
  if (user.fAutoDetect) {
    options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  }
  if (!script_url.empty()) {
    options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
    options.lpszAutoConfigUrl = script_url.c_str();
  }
  InternetHandle resolver(WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_NO_PROXY,
                                      WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  const int t = timeout_ms;
  if (!resolver || !WinHttpSetTimeouts(resolver.get(), t, t, t, t)) return fixed;
  WINHTTP_PROXY_INFO info = {};
  // No script found or none that runs: the fixed settings stand.
  if (!WinHttpGetProxyForUrl(resolver.get(), url.c_str(), &options, &info)) return fixed;
  ProxySetting scripted{TakeGlobalText(info.lpszProxy), TakeGlobalText(info.lpszProxyBypass)};
  if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY) return {};
  return scripted;
}

struct Exchange {
  const std::wstring& method;
  const std::string& url;
  const std::wstring& headers;
  const std::string& body;
  uint64_t max_body;
  bool no_redirect;          // the probe variant
  int32_t timeout_ms;        // probe variant only
  const HttpPeerCheck* peer_check;  // may be null
};

HttpResponse Run(const Exchange& x) {
  HttpResponse response;
  std::wstring host, path;
  unsigned port = 0;
  bool secure = false;
  response.failed_step = HttpFailedStep::kAddress;
  if (!ParseHttpUrl(x.url, &host, &path, &port, &secure)) return response;
  if (x.body.size() > MAXDWORD) return response;
  response.failed_step = HttpFailedStep::kSession;

  // A peer-checked exchange chooses its proxy itself and pins the session to
  // that choice, so it knows whether the peer is the host or a proxy. (The
  // automatic access type cannot say which it used, and Wine ignores both
  // it and a proxy set on a handle, connecting directly.)
  DWORD access = WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY;
  std::wstring proxy;
  if (x.peer_check) {
    const ProxySetting setting = UserProxySetting(Utf8ToWide(x.url), x.timeout_ms);
    proxy = ChooseHttpProxy(setting.list, setting.bypass, host, secure);
    access = proxy.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY;
  }
  InternetHandle session(WinHttpOpen(kUserAgent, access,
                                     proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxy.c_str(),
                                     WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return response;
  if (x.no_redirect) {
    const int t = x.timeout_ms;
    if (!WinHttpSetTimeouts(session.get(), t, t, t, t)) return response;
  }
  response.failed_step = HttpFailedStep::kConnect;
  InternetHandle connection(
      WinHttpConnect(session.get(), host.c_str(), static_cast<INTERNET_PORT>(port), 0));
  if (!connection) return response;
  response.failed_step = HttpFailedStep::kRequest;
  InternetHandle request(WinHttpOpenRequest(connection.get(), x.method.c_str(), path.c_str(),
                                            nullptr, WINHTTP_NO_REFERER,
                                            WINHTTP_DEFAULT_ACCEPT_TYPES,
                                            secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) return response;

  DWORD disable = 0;
  if (x.no_redirect) {
    disable = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS;
  } else if (HasAuthorizationHeader(x.headers)) {
    // A bearer token must never travel on to another address.
    disable = WINHTTP_DISABLE_REDIRECTS;
  }
  if (disable &&
      !WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof(disable))) {
    return response;
  }

  const wchar_t* extra = x.headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : x.headers.c_str();
  const DWORD extra_len = x.headers.empty() ? 0 : static_cast<DWORD>(-1L);
  const DWORD body_len = static_cast<DWORD>(x.body.size());
  void* body_ptr = x.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(x.body.data());
  response.failed_step = HttpFailedStep::kExchange;
  if (!WinHttpSendRequest(request.get(), extra, extra_len, body_ptr, body_len, body_len, 0)) {
    response.error_code = GetLastError();
    return response;
  }
  // Checked before any byte of the answer is taken in. Through a proxy the
  // peer is the proxy, which resolved and reached the host itself.
  if (x.peer_check && proxy.empty() && !PeerAccepted(request.get(), *x.peer_check)) {
    response.failed_step = HttpFailedStep::kPeer;
    return response;
  }
  if (!WinHttpReceiveResponse(request.get(), nullptr)) {
    response.error_code = GetLastError();
    return response;
  }
  response.failed_step = HttpFailedStep::kNone;

  ReadStatus(request.get(), &response.status);
  response.ok = true;
  if (!x.no_redirect) ReadDate(request.get(), &response);
  if (x.no_redirect && response.status >= 300 && response.status <= 399) {
    ReadLocation(request.get(), &response);
  }
  if (response.location.empty() && x.max_body != kHttpBodyUnread) {
    ReadBody(request.get(), x.method, x.max_body, &response);
  }
  return response;
}

}  // namespace

bool ParseHttpUrl(const std::string& url, std::wstring* host, std::wstring* path, unsigned* port,
                  bool* secure) {
  size_t rest_at = 0;
  if (url.size() >= 8 && url.compare(0, 8, "https://") == 0) {
    *secure = true;
    *port = 443;
    rest_at = 8;
  } else if (url.size() >= 7 && url.compare(0, 7, "http://") == 0) {
    *secure = false;
    *port = 80;
    rest_at = 7;
  } else {
    return false;
  }
  const std::string_view rest = std::string_view(url).substr(rest_at);
  const size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  const std::string_view path_part = slash == std::string_view::npos ? "/" : rest.substr(slash);
  if (authority.empty()) return false;
  std::string_view host_part = authority;
  long long port_value = *port;
  const size_t colon = authority.find(':');
  if (colon != std::string_view::npos) {
    host_part = authority.substr(0, colon);
    // Read as atoi reads: leading white space, an optional sign, the digits up
    // to the first non-digit; none gives 0, and the value saturates at the
    // 32-bit signed range.
    std::string_view digits = authority.substr(colon + 1);
    size_t i = 0;
    while (i < digits.size() && (digits[i] == ' ' || (digits[i] >= '\t' && digits[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
    long long value = 0;
    for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i) {
      value = std::min<long long>(value * 10 + (digits[i] - '0'), 2147483648LL);
    }
    port_value = negative ? std::max<long long>(-value, -2147483648LL)
                          : std::min<long long>(value, 2147483647LL);
    *port = port_value < 0 ? 0 : static_cast<unsigned>(port_value);
  }
  if (host_part.empty() || port_value < 1 || port_value > 65535) return false;
  *host = Utf8ToWide(host_part);
  *path = Utf8ToWide(path_part);
  return true;
}

std::wstring ChooseHttpProxy(const std::wstring& list, const std::wstring& bypass,
                             const std::wstring& host, bool secure) {
  bool bypassed = false;
  ForEachListEntry(bypass, [&](std::wstring_view entry) {
    if (entry == L"<local>") {
      bypassed = bypassed || host.find(L'.') == std::wstring::npos;
    } else {
      bypassed = bypassed || WildcardMatches(WithoutSchemePrefix(entry), host);
    }
  });
  if (bypassed) return {};
  const std::wstring_view wanted = secure ? L"https" : L"http";
  std::wstring for_scheme, for_all;
  ForEachListEntry(list, [&](std::wstring_view entry) {
    const size_t eq = entry.find(L'=');
    if (eq == std::wstring_view::npos) {
      if (for_all.empty()) for_all = WithoutSchemePrefix(entry);
      return;
    }
    std::wstring name(entry.substr(0, eq));
    for (wchar_t& c : name) c = LowerAsciiWide(c);
    if (name == wanted && for_scheme.empty()) for_scheme = WithoutSchemePrefix(entry.substr(eq + 1));
  });
  return for_scheme.empty() ? for_all : for_scheme;
}

HttpResponse HttpRequest(const std::wstring& method, const std::string& url,
                         const std::wstring& headers, const std::string& body,
                         uint64_t max_body) {
  return Run({method, url, headers, body, max_body, /*no_redirect=*/false, 0, nullptr});
}

HttpResponse HttpRequestNoRedirect(const std::wstring& method, const std::string& url,
                                   const std::wstring& headers, int32_t timeout_ms,
                                   uint64_t max_body) {
  static const std::string kNoBody;
  return Run({method, url, headers, kNoBody, max_body, /*no_redirect=*/true, timeout_ms, nullptr});
}

HttpResponse HttpRequestNoRedirectCheckingPeer(const std::wstring& method, const std::string& url,
                                               const std::wstring& headers, int32_t timeout_ms,
                                               uint64_t max_body,
                                               const HttpPeerCheck& peer_check) {
  static const std::string kNoBody;
  return Run(
      {method, url, headers, kNoBody, max_body, /*no_redirect=*/true, timeout_ms, &peer_check});
}

}  // namespace ixo_client
