// The search-tabs panel's data: the four source lists (open tabs and closed
// tabs from the engine, pinned tabs and bookmarks of the window's Space from
// the coordinator), read once when the panel opens, the matching rule for
// typed words, and the visible list with its section headers and limits.
// Pure functions; UI thread callers. Missing sources give empty sections.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ixo_client {

struct SidebarRow;

enum class SearchTabsRowKind : int32_t {
  kHeader = 0,
  kOpenTab = 1,
  kPinnedTab = 2,
  kBookmark = 3,
  kRecentlyClosed = 4,
};

struct SearchTabsRow {
  SearchTabsRowKind kind = SearchTabsRowKind::kHeader;
  std::wstring title;
  std::wstring url;
  std::wstring lastActiveText;
  int64_t tabId = 0;
  int64_t windowId = 0;
  int64_t sessionId = 0;
  std::string itemId;
  std::string itemUrl;
};

// The sections in display order.
struct SearchTabsSources {
  std::vector<SearchTabsRow> openTabs;
  std::vector<SearchTabsRow> pinnedTabs;
  std::vector<SearchTabsRow> bookmarks;
  std::vector<SearchTabsRow> recentlyClosed;
};

inline constexpr int kSearchTabsLimitEmpty = 6;
inline constexpr int kSearchTabsLimitQuery = 20;

// The engine's search-tabs object into the open and closed lists (appended);
// nothing for a null text or one that is not a JSON object.
void ParseSearchTabsJson(const char* json, SearchTabsSources* out);

// Pinned rows of the Space; an untitled row is listed under its address.
void AppendPinnedSearchRows(const std::vector<SidebarRow>& rows, SearchTabsSources* out);

// The bookmarks under `folder_id` ("" the Space's root), depth first, the
// contents of a folder at the folder's place; folders and rows without an
// address give no row.
using BookmarkFolderLister = std::function<std::vector<SidebarRow>(const std::string& folder_id)>;
void CollectSearchBookmarks(const BookmarkFolderLister& list, const std::string& folder_id,
                            SearchTabsSources* out);

// The query split at spaces (U+0020 only), empty pieces dropped, each
// lower-cased.
std::vector<std::wstring> SearchTabsQueryPieces(std::wstring_view query);
// Every piece occurs in "title url", case ignored. No pieces match all.
bool SearchTabsRowMatches(const SearchTabsRow& row, const std::vector<std::wstring>& pieces);

// One section: its header before the first accepted item, at most 6 items
// for an empty query and 20 otherwise.
void AppendSearchTabsSection(const wchar_t* title, const std::vector<SearchTabsRow>& source,
                             std::wstring_view query, std::vector<SearchTabsRow>* visible);
// The four sections; the index of the first item row, -1 when none.
int BuildSearchTabsRows(const SearchTabsSources& sources, std::wstring_view query,
                        std::vector<SearchTabsRow>* visible);

}  // namespace ixo_client
