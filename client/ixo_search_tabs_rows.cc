/*
 * Turns the engine's JSON, the Space's pinned rows and its bookmark folders into rows of one
 * shape, then filters them into the list the panel shows. The loading functions append to a
 * SearchTabsSources, so loading a source twice into one struct lists it twice. BuildSearchTabsRows
 * reads those lists without changing them and can run again for each new query. Matching
 * lower-cases the query and the row text through the same helper, so the two compare alike. No
 * state is kept between calls.
 */
#include "ixo_search_tabs_rows.h"

#include "ixo_windows.h"

#include <cmath>
#include <set>

#include "ixo_json_reader.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

constexpr size_t kJsonNesting = 200;

// Cuts toward zero, so 17.9 gives 17. A missing key, a value that is not a number, NaN and
// infinity give 0, which is also a row's default id.
int64_t NumberOf(const base::DictValue& dict, const char* key) {
  const std::optional<double> value = dict.FindDouble(key);
  if (!value || !std::isfinite(*value)) return 0;
  const double truncated = std::trunc(*value);
  // Outside the 64-bit range there is no id to keep.
  if (truncated >= 9.2e18 || truncated <= -9.2e18) return 0;
  // 2^63 is about 9.223e18, so the bounds above keep this cast in range; casting a larger double
  // would be undefined.
  return static_cast<int64_t>(truncated);
}

std::wstring TextOf(const base::DictValue& dict, const char* key) {
  const std::string* text = dict.FindString(key);
  return text ? Utf8ToWide(*text) : std::wstring();
}

// Works inside the existing buffer, so the length stays the same.
void LowerInPlace(std::wstring* text) {
  if (!text->empty()) CharLowerBuffW(text->data(), static_cast<DWORD>(text->size()));
}

// Title and address are widened for display and matching, while itemId and itemUrl keep the UTF-8
// originals. The numeric ids stay 0.
SearchTabsRow SavedRow(SearchTabsRowKind kind, const SidebarRow& row) {
  SearchTabsRow out;
  out.kind = kind;
  out.title = Utf8ToWide(row.title.empty() ? row.url : row.title);
  out.url = Utf8ToWide(row.url);
  out.itemId = row.id;
  out.itemUrl = row.url;
  return out;
}

}  // namespace

void ParseSearchTabsJson(const char* json, SearchTabsSources* out) {
  if (!json) return;
  const std::optional<base::DictValue> root = ParseJsonDict(json, 0, kJsonNesting);
  if (!root) return;
  if (const base::ListValue* open = root->FindList("openTabs")) {
    for (const base::Value& element : *open) {
      const base::DictValue* tab = base::GetIfDict(&element);
      // A malformed element costs its own row; the rest of the list is still read.
      if (!tab) continue;
      SearchTabsRow row;
      row.kind = SearchTabsRowKind::kOpenTab;
      row.title = TextOf(*tab, "title");
      row.url = TextOf(*tab, "url");
      row.lastActiveText = TextOf(*tab, "lastActiveText");
      row.tabId = NumberOf(*tab, "tabId");
      row.windowId = NumberOf(*tab, "windowId");
      out->openTabs.push_back(std::move(row));
    }
  }
  if (const base::ListValue* closed = root->FindList("recentlyClosed")) {
    for (const base::Value& element : *closed) {
      const base::DictValue* entry = base::GetIfDict(&element);
      if (!entry) continue;
      SearchTabsRow row;
      row.kind = SearchTabsRowKind::kRecentlyClosed;
      row.title = TextOf(*entry, "title");
      row.url = TextOf(*entry, "url");
      row.lastActiveText = TextOf(*entry, "lastActiveText");
      row.sessionId = NumberOf(*entry, "sessionId");
      out->recentlyClosed.push_back(std::move(row));
    }
  }
}

void AppendPinnedSearchRows(const std::vector<SidebarRow>& rows, SearchTabsSources* out) {
  for (const SidebarRow& row : rows) out->pinnedTabs.push_back(SavedRow(SearchTabsRowKind::kPinnedTab, row));
}

void CollectSearchBookmarks(const BookmarkFolderLister& list, const std::string& folder_id,
                            SearchTabsSources* out) {
  if (!list) return;
  // Its own stack: folders nested thousands deep must not use up the
  // thread's; a folder met again (a loop) is not walked twice.
  struct Frame {
    std::vector<SidebarRow> rows;
    // Index of the next row to visit, so a parent folder resumes behind the child just finished.
    size_t next = 0;
  };
  // The start folder counts as walked, so a loop back to it ends there.
  std::set<std::string> walked{folder_id};
  std::vector<Frame> stack;
  stack.push_back(Frame{list(folder_id), 0});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next >= frame.rows.size()) {
      stack.pop_back();
      continue;
    }
    // Advanced before any push: a folder at index 2 leaves 3 here, where the walk goes on once
    // that folder's frame is popped.
    const SidebarRow& row = frame.rows[frame.next++];
    if (row.isFolder) {
      // The push may move the stack's storage and leave `frame` dangling, so it must not be used
      // after this.
      if (walked.insert(row.id).second) stack.push_back(Frame{list(row.id), 0});
      continue;
    }
    if (row.url.empty()) continue;
    out->bookmarks.push_back(SavedRow(SearchTabsRowKind::kBookmark, row));
  }
}

std::vector<std::wstring> SearchTabsQueryPieces(std::wstring_view query) {
  std::vector<std::wstring> pieces;
  size_t start = 0;
  // For " Git  hub" (9 characters) the starts are 0, 1, 5 and 6: the empty pieces at 0 and 5 are
  // dropped, "git" and "hub" are kept, and start 10 ends the loop.
  while (start <= query.size()) {
    size_t end = query.find(L' ', start);
    if (end == std::wstring_view::npos) end = query.size();
    if (end > start) {
      pieces.emplace_back(query.substr(start, end - start));
      LowerInPlace(&pieces.back());
    }
    start = end + 1;
  }
  return pieces;
}

bool SearchTabsRowMatches(const SearchTabsRow& row, const std::vector<std::wstring>& pieces) {
  if (pieces.empty()) return true;
  std::wstring haystack;
  haystack.reserve(row.title.size() + 1 + row.url.size());
  // The space keeps a piece from matching across the end of the title and the start of the
  // address, as pieces hold no spaces.
  haystack.append(row.title).append(1, L' ').append(row.url);
  LowerInPlace(&haystack);
  for (const std::wstring& piece : pieces) {
    if (haystack.find(piece) == std::wstring::npos) return false;
  }
  return true;
}

void AppendSearchTabsSection(const wchar_t* title, const std::vector<SearchTabsRow>& source,
                             std::wstring_view query, std::vector<SearchTabsRow>* visible) {
  // Tests the raw query: one made of spaces has no pieces, so it matches all rows but gets the
  // limit of 20.
  const int limit = query.empty() ? kSearchTabsLimitEmpty : kSearchTabsLimitQuery;
  const std::vector<std::wstring> pieces = SearchTabsQueryPieces(query);
  int accepted = 0;
  for (const SearchTabsRow& item : source) {
    if (!query.empty() && !SearchTabsRowMatches(item, pieces)) continue;
    // Added on the first match, so a section without matches leaves no header.
    if (accepted == 0) {
      SearchTabsRow header;
      header.kind = SearchTabsRowKind::kHeader;
      header.title = title;
      visible->push_back(std::move(header));
    }
    visible->push_back(item);
    // Counts items without the header, so a section adds at most 7 rows for an empty query and 21
    // otherwise.
    if (++accepted >= limit) break;
  }
}

int BuildSearchTabsRows(const SearchTabsSources& sources, std::wstring_view query,
                        std::vector<SearchTabsRow>* visible) {
  visible->clear();
  // Section titles are fixed English, not catalogue texts.
  AppendSearchTabsSection(L"Open Tabs", sources.openTabs, query, visible);
  AppendSearchTabsSection(L"Pinned Tabs", sources.pinnedTabs, query, visible);
  AppendSearchTabsSection(L"Bookmarks", sources.bookmarks, query, visible);
  AppendSearchTabsSection(L"Recently Closed", sources.recentlyClosed, query, visible);
  // A header is followed by at least one item, so this gives 1 when anything matched.
  for (size_t i = 0; i < visible->size(); ++i) {
    if ((*visible)[i].kind != SearchTabsRowKind::kHeader) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace ixo_client
