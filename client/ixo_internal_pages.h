// The addresses of the browser's own pages that native windows replace (the
// bookmark manager, history) and the titles tabs and rows show for pages:
// internal pages get their own names, untitled pages a short form of their
// address. UTF-8, byte-wise and case-sensitive; pure, any thread.
#pragma once

#include <string>
#include <string_view>

namespace ixo_client {

// "chrome://bookmarks..." or "ixo://bookmarks...": only the prefix counts.
bool IsBookmarksUrl(std::string_view url);
const char* BookmarkManagerUrl();

// "chrome://history" or "ixo://history", alone or followed by "/", "?" or "#".
bool IsHistoryUrl(std::string_view url);
// A history address of the archives tab ("://history/archived" anywhere).
bool IsArchivedHistoryUrl(std::string_view url);

// The title a tab of `url` shows; `fallback_url` names an untitled tab whose
// own address is empty. "chrome://" in the result reads "ixo://".
std::string InternalPageTitle(std::string_view title, std::string_view url,
                              std::string_view fallback_url);
// The short form of an address: host and path without "https://" or "www.",
// a file's name, the new-tab page's name; "%20" reads as a blank.
std::string UrlDisplayText(std::string_view url);

}  // namespace ixo_client
