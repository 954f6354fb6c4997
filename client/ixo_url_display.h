// Text rules for page addresses shown or judged by the shell window: the host
// that names a link group, whether reader view may be offered, and the address
// a tab hover card shows. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace ixo_client {

// The bare host of `url` without user information, port or "www."; `url`
// unchanged when it has no "://"; empty for extension pages.
std::string HostForGroupName(std::string_view url);

// False for empty addresses, new-tab pages, the conversation and skills pages
// and addresses whose last dot-segment (before any query) is "pdf".
bool IsReaderCandidateUrl(std::string_view url);

// A leading "chrome://" shown as "ixo://".
std::wstring DisplaySchemeUrl(const std::wstring& url);

// The hover-card address of a tab: internal new-tab pages show none; the
// bookmarks manager clears `urlFlag` (the caller sets it beforehand).
void HoverUrlText(std::wstring* url, bool* urlFlag);

}  // namespace ixo_client
