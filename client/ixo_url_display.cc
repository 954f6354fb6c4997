#include "ixo_url_display.h"

#include <algorithm>

#include "ixo_new_tab_url.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

constexpr wchar_t kEllipsis[] = L"\u2026";

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// The schemes a URL parser reads with backslashes as slashes.
bool IsWebScheme(std::wstring_view scheme) {
  static constexpr std::wstring_view kWeb[] = {L"http", L"https", L"ws", L"wss", L"ftp", L"file"};
  return std::any_of(std::begin(kWeb), std::end(kWeb), [&](std::wstring_view web) {
    return scheme.size() == web.size() &&
           std::equal(scheme.begin(), scheme.end(), web.begin(),
                      [](wchar_t a, wchar_t b) { return (a | 0x20) == b; });
  });
}

struct HostSpan {
  bool hostless = false;      // a scheme with no "//" after it
  bool scheme = false;        // "scheme://" before the authority
  size_t authority = 0;       // where the user information or host starts
  size_t begin = 0;           // the host, past any user information
  size_t end = 0;             // before the port
  size_t authorityEnd = 0;    // before the path, query or fragment
};

HostSpan FindHostSpan(std::wstring_view url) {
  HostSpan span;
  size_t i = 0;
  if (!url.empty() && IsAsciiLetter(url[0])) {
    while (i < url.size() && (IsAsciiLetter(url[i]) || (url[i] >= L'0' && url[i] <= L'9') ||
                              url[i] == L'+' || url[i] == L'-' || url[i] == L'.')) {
      ++i;
    }
  }
  // "localhost:8080/x" is a host and port, not a scheme.
  const bool scheme = i > 0 && i < url.size() && url[i] == L':' &&
                      !(i + 1 < url.size() && url[i + 1] >= L'0' && url[i + 1] <= L'9');
  if (scheme) {
    if (url.substr(i + 1, 2) != L"//") {
      span.hostless = true;
      return span;
    }
    span.authority = i + 3;
    span.scheme = true;
  }
  // A backslash ends the authority as a slash does only for the web schemes
  // (and text with no scheme, read as a web address); elsewhere it is part of
  // the user information.
  const bool web = !scheme || IsWebScheme(url.substr(0, i));
  span.authorityEnd =
      std::min(url.find_first_of(web ? L"/?#\\" : L"/?#", span.authority), url.size());
  const std::wstring_view authority =
      url.substr(span.authority, span.authorityEnd - span.authority);
  const size_t at = authority.rfind(L'@');
  span.begin = span.authority + (at == std::wstring_view::npos ? 0 : at + 1);
  if (span.begin < span.authorityEnd && url[span.begin] == L'[') {
    const size_t close = url.find(L']', span.begin);
    span.end = close == std::wstring_view::npos || close >= span.authorityEnd ? span.authorityEnd
                                                                              : close + 1;
  } else {
    span.end = std::min(url.find(L':', span.begin), span.authorityEnd);
  }
  return span;
}

// The longest start of `text` that fits with "…" after it.
std::wstring ElideEnd(const std::wstring& text, int available, const TextWidthFn& width) {
  if (width(text) <= available) return text;
  size_t low = 0, high = text.size();
  while (low < high) {
    const size_t mid = (low + high + 1) / 2;
    if (width(text.substr(0, mid) + kEllipsis) <= available) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  if (low > 0 && IsHighSurrogate(text[low - 1])) --low;
  return text.substr(0, low) + kEllipsis;
}

}  // namespace

std::optional<std::wstring> HostOfUrl(std::wstring_view url) {
  const HostSpan span = FindHostSpan(url);
  if (span.hostless) return std::nullopt;
  return std::wstring(url.substr(span.begin, span.end - span.begin));
}

std::optional<std::wstring> DisplayHostOfUrl(std::wstring_view url) {
  std::optional<std::wstring> found = HostOfUrl(url);
  if (!found) return std::nullopt;
  std::wstring host = std::move(*found);
  if (host.size() > 4 && host.compare(0, 4, L"www.") == 0) host.erase(0, 4);
  if (host == L"www.") host.clear();
  return host;
}

std::optional<std::wstring> HostAndPortOfUrl(std::wstring_view url) {
  const HostSpan span = FindHostSpan(url);
  if (span.hostless) return std::nullopt;
  return std::wstring(url.substr(span.begin, span.authorityEnd - span.begin));
}

std::wstring UrlAfterAuthority(std::wstring_view url) {
  const HostSpan span = FindHostSpan(url);
  return std::wstring(span.hostless ? url : url.substr(span.authorityEnd));
}

std::wstring ElideHostStart(const std::wstring& host, int available, const TextWidthFn& width) {
  if (width(host) <= available || host.empty()) return host;
  // The fewest leading characters dropped so that "…" and the rest fit.
  size_t low = 1, high = host.size() - 1;
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (width(kEllipsis + host.substr(mid)) <= available) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  if (low < host.size() && IsLowSurrogate(host[low])) ++low;
  // "…example" rather than "….example": the dot after the mark reads as more dots.
  if (low + 1 < host.size() && host[low] == L'.') ++low;
  return kEllipsis + host.substr(std::min(low, host.size() - 1));
}

namespace {

// `text` (too wide) with its path given up first, then the start of its host.
std::wstring ElideKeepingHostEnd(const std::wstring& text, const HostSpan& span, int available,
                                 const TextWidthFn& width) {
  // Up to the end of the authority, then as much of the path as fits.
  const std::wstring head = text.substr(0, span.authorityEnd);
  if (width(head + kEllipsis) <= available) {
    const std::wstring tail = ElideEnd(text.substr(span.authorityEnd), available - width(head),
                                       width);
    return head + tail;
  }
  // The host alone; a mark for the path only while the whole host fits too.
  const std::wstring host = text.substr(span.begin, span.end - span.begin);
  if (span.end < text.size() && width(host + kEllipsis) <= available) return host + kEllipsis;
  return ElideHostStart(host, available, width);
}

}  // namespace

std::wstring ElideUrlKeepingHost(const std::wstring& text, int available,
                                 const TextWidthFn& width) {
  if (width(text) <= available) return text;
  const HostSpan span = FindHostSpan(text);
  if (!span.scheme || span.end <= span.begin) return ElideEnd(text, available, width);
  return ElideKeepingHostEnd(text, span, available, width);
}

std::wstring ElideDisplayUrl(const std::wstring& text, int available, const TextWidthFn& width) {
  if (width(text) <= available) return text;
  // The display form drops the scheme: its text starts with the host.
  const HostSpan span = FindHostSpan(text);
  if (span.hostless || span.end <= span.begin) return ElideEnd(text, available, width);
  return ElideKeepingHostEnd(text, span, available, width);
}

std::string HostForGroupName(std::string_view url) {
  if (url.size() > 16 && StartsWith(url, "chrome-extension:")) return {};
  const size_t scheme = url.find("://");
  if (url.size() <= 2 || scheme == std::string_view::npos) return std::string(url);
  size_t start = scheme + 3;
  const size_t authority_end = url.find_first_of("/?#", start);
  // The host follows the last '@' of the authority; the ones before it are
  // user information.
  const size_t at = url.substr(0, authority_end).rfind('@');
  if (at != std::string_view::npos && at >= start) start = at + 1;
  // A bracketed IPv6 host keeps its colons; its port follows the ']'.
  size_t host_end = url.find_first_of(":/?#", start);
  if (start < url.size() && url[start] == '[') {
    const size_t close = url.find(']', start);
    if (close != std::string_view::npos && close < authority_end) host_end = close + 1;
  }
  std::string_view host = url.substr(start, host_end == std::string_view::npos
                                                 ? std::string_view::npos
                                                 : host_end - start);
  if (StartsWith(host, "www.")) host.remove_prefix(4);
  return std::string(host);
}

bool IsReaderCandidateUrl(std::string_view url) {
  if (url.empty() || IsNewTabPageUrl(url)) return false;
  if (StartsWith(url, "chrome://conversation") || StartsWith(url, "ixo://skills") ||
      StartsWith(url, "chrome://skills")) {
    return false;
  }
  std::string_view rest = url.substr(0, url.find_first_of("?#"));
  const size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos) return true;
  std::string extension(rest.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension != "pdf";
}

std::wstring DisplaySchemeUrl(const std::wstring& url) {
  static constexpr std::wstring_view kEngine = L"chrome://";
  if (url.compare(0, kEngine.size(), kEngine) != 0) return url;
  return L"ixo://" + url.substr(kEngine.size());
}

void HoverUrlText(std::wstring* url, bool* urlFlag) {
  const std::string u = WideToUtf8(*url);
  if (u == "about:blank" || u == "chrome://newtab/" || u == "chrome://new-tab-page/") url->clear();
  if ((u.size() >= 18 && StartsWith(u, "chrome://bookmarks")) ||
      (u.size() >= 15 && StartsWith(u, "ixo://bookmarks"))) {
    *urlFlag = false;
  }
  *url = DisplaySchemeUrl(*url);
}

HoverCardAddress HoverCardAddressOf(const std::wstring& url) {
  const std::optional<std::wstring> host = DisplayHostOfUrl(url);
  if (!host || host->empty()) return HoverCardAddress{url, false};
  static constexpr wchar_t kInternal[] = L"ixo://";
  if (url.compare(0, 6, kInternal) == 0) return HoverCardAddress{kInternal + *host, true};
  return HoverCardAddress{*host, true};
}

std::wstring ElideMiddle(const std::wstring& text, int available, const TextWidthFn& width) {
  if (width(text) <= available) return text;
  std::wstring best = kEllipsis;
  int lo = 0;
  int hi = static_cast<int>(text.size());
  while (lo <= hi) {
    const int m = (lo + hi) / 2;
    const size_t head = std::min(text.size(), static_cast<size_t>((m + 1) / 2));
    const size_t tail = std::min(text.size(), static_cast<size_t>((lo + hi) / 4));
    std::wstring candidate = text.substr(0, head) + kEllipsis + text.substr(text.size() - tail);
    if (width(candidate) <= available) {
      best = std::move(candidate);
      lo = m + 1;
    } else {
      hi = m - 1;
    }
  }
  return best;
}

std::wstring WithoutUserInformation(const std::wstring& url) {
  const HostSpan span = FindHostSpan(url);
  if (span.hostless || span.begin <= span.authority) return url;
  return url.substr(0, span.authority) + url.substr(span.begin);
}

std::wstring HoverCardAddressLine(const std::wstring& url, int available,
                                  const TextWidthFn& width) {
  const std::wstring text = WithoutUserInformation(url);
  const std::wstring cut = ElideMiddle(text, available, width);
  const HoverCardAddress address = HoverCardAddressOf(text);
  if (cut == text || !address.host) return cut;
  const HostSpan span = FindHostSpan(text);
  if (cut.size() > span.end && cut.compare(0, span.end, text, 0, span.end) == 0) return cut;
  return ElideHostStart(address.text, available, width);
}

}  // namespace ixo_client
