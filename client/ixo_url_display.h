// Text rules for page addresses shown or judged by the shell window: the host
// that names a link group, the host a person is shown for an address and how
// it is shortened, whether reader view may be offered, and the address a tab
// hover card shows. Pure functions; any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ixo_client {

// The bare host of `url` without user information, port or "www."; `url`
// unchanged when it has no "://"; empty for extension pages.
std::string HostForGroupName(std::string_view url);

// The host a person is shown for `url`: what follows any user information,
// without port or a leading "www.". Absent for schemes that have no host
// ("data:", "about:", "mailto:", ...: a scheme not followed by "//"); empty
// when the authority names none ("file:///"). Text without a scheme is read
// as starting with its host.
std::optional<std::wstring> DisplayHostOfUrl(std::wstring_view url);
// The same host with any "www." kept: the host the address is for, as a
// browser's parser reads it ("https://a.example\@b.example/" is a.example).
std::optional<std::wstring> HostOfUrl(std::wstring_view url);

// The host and port of `url`, past any user information, read as HostOfUrl
// reads the host. Absent for schemes that have no host.
std::optional<std::wstring> HostAndPortOfUrl(std::wstring_view url);

// What follows the host and port of `url` (path, query, fragment); the whole
// text for schemes without a host.
std::wstring UrlAfterAuthority(std::wstring_view url);

// The pixel width of a text, as the caller's font draws it.
using TextWidthFn = std::function<int(std::wstring_view text)>;

// `host` when it fits `available`, else "…" and the longest end of it that
// fits: the registrable domain is the part that must stay whole.
std::wstring ElideHostStart(const std::wstring& host, int available, const TextWidthFn& width);

// `text` when it fits; for a "scheme://" address with a host, the path gives way first
// ("https://host/pa…"), then the scheme and user information, then the start
// of the host, so the host's end always shows. Other text is cut at its end.
std::wstring ElideUrlKeepingHost(const std::wstring& text, int available,
                                 const TextWidthFn& width);
// The same for an address in the address field's display form, which has no
// scheme before its host ("host:port/path", "ixo://page"): "host/pa…", then
// "…example.com". Text without a host is cut at its end.
std::wstring ElideDisplayUrl(const std::wstring& text, int available, const TextWidthFn& width);

// False for empty addresses, new-tab pages, the conversation and skills pages
// and addresses whose last dot-segment (before any query) is "pdf".
bool IsReaderCandidateUrl(std::string_view url);

// A leading "chrome://" shown as "ixo://".
std::wstring DisplaySchemeUrl(const std::wstring& url);

// The hover-card address of a tab: internal new-tab pages show none; the
// bookmarks manager clears `urlFlag` (the caller sets it beforehand).
void HoverUrlText(std::wstring* url, bool* urlFlag);

// The host of `url` as the address field shows it (no user information, port
// or "www.", "ixo://" kept for internal pages), with `host` set, so a line of
// it is shortened from its start; the text itself for addresses without a
// host. A tab hover card falls back to it (HoverCardAddressLine).
struct HoverCardAddress {
  std::wstring text;
  bool host = false;
};
HoverCardAddress HoverCardAddressOf(const std::wstring& url);

// `text` when it fits, else its longest beginning and end that fit with "…"
// between them (the end one character shorter when the count kept is odd);
// "…" alone when nothing fits.
std::wstring ElideMiddle(const std::wstring& text, int available, const TextWidthFn& width);

// `url` without the user information in front of its host.
std::wstring WithoutUserInformation(const std::wstring& url);

// The address line of a tab hover card for `url`: the address less its user
// information, shortened in the middle when it does not fit; where that cut
// would fall inside the host, the host alone shortened from its start
// (HoverCardAddressOf), so no name before an "@" and no half host can pass
// for the place the page is on.
std::wstring HoverCardAddressLine(const std::wstring& url, int available,
                                  const TextWidthFn& width);

}  // namespace ixo_client
