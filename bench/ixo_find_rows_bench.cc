// How fast the two finders answer a keystroke, run on demand: the
// search-tabs panel matching 3,000 items (open tabs, pinned tabs, bookmarks,
// closed tabs) into its sections, and the bookmark manager filtering 10,000
// bookmarks in 100 folders, once over rows held in memory and once over a
// local database opened from a temporary folder (the rows as the
// coordinator lists them, favicons left out; the engine's favicons for the
// matches are not asked). Prints the best and median of
// several runs per query in milliseconds.
// Run: wine out/x64/bench/ixo_find_rows_bench.exe
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ixo_bookmark_manager_rows.h"
#include "ixo_bookmark_store_search.h"
#include "ixo_local_store.h"
#include "ixo_search_tabs_rows.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_tab_rows.h"

namespace {

using ixo_client::SidebarRow;

const char* const kWords[] = {"news",    "recipe", "travel", "github", "docs",  "music",
                              "weather", "bank",   "school", "sports", "maps",  "video",
                              "shop",    "forum",  "wiki",   "photos", "email", "cloud"};

// The list repeats after its 18 words, so Word(18) is "news" again. The items are therefore the
// same on each run of the bench.
std::string Word(int i) { return kWords[i % (sizeof(kWords) / sizeof(kWords[0]))]; }

// runs must be at least 1, as the best and the median are read from the sorted times. For 50 runs
// the median is entry 25, the upper of the two middle ones. The callable is run again on the same
// captured state, so it has to reset what it appends to.
template <typename F>
void Time(const char* label, int runs, F&& run) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-58s best %7.3f ms  median %7.3f ms\n", label, ms.front(), ms[ms.size() / 2]);
}

// Cuts each unit down to one char, which is enough for the plain ASCII queries used here.
std::string Label(const char* what, const wchar_t* query) {
  std::string label = std::string("  ") + what + " '";
  for (const wchar_t* c = query; *c; ++c) label += static_cast<char>(*c);
  return label + "'";
}

ixo_client::SearchTabsRow Item(ixo_client::SearchTabsRowKind kind, int i) {
  ixo_client::SearchTabsRow row;
  row.kind = kind;
  const std::string w = Word(i) + " " + Word(i * 7 + 3) + " page " + std::to_string(i);
  row.title.assign(w.begin(), w.end());
  const std::string url = "https://www." + Word(i * 5 + 1) + std::to_string(i) +
                          ".example.com/articles/" + Word(i) + "/" + std::to_string(i * 31);
  row.url.assign(url.begin(), url.end());
  return row;
}

// Where the plain pass puts its count, so that the pass is not left out.
volatile size_t rows_sink = 0;

}  // namespace

int main() {
  using Kind = ixo_client::SearchTabsRowKind;
  ixo_client::SearchTabsSources sources;
  for (int i = 0; i < 500; ++i) sources.openTabs.push_back(Item(Kind::kOpenTab, i));
  // The numbering runs on from one kind to the next (500, 800, 2800), so each of the 3,000 items
  // has its own number in title and URL.
  for (int i = 0; i < 300; ++i) sources.pinnedTabs.push_back(Item(Kind::kPinnedTab, 500 + i));
  for (int i = 0; i < 2000; ++i) sources.bookmarks.push_back(Item(Kind::kBookmark, 800 + i));
  for (int i = 0; i < 200; ++i) sources.recentlyClosed.push_back(Item(Kind::kRecentlyClosed, 2800 + i));
  std::printf("search tabs: 3000 items\n");
  std::vector<ixo_client::SearchTabsRow> visible;
  // From a single letter to a text that no item holds, and one in capitals against lower-case
  // URLs. "news page 12" occurs as it stands in item 123, "photos news page 123".
  for (const wchar_t* query : {L"n", L"news", L"news page 12", L"zzzz nothing", L"EXAMPLE.COM/ARTICLES"}) {
    Time(Label("query", query).c_str(), 50, [&] { ixo_client::BuildSearchTabsRows(sources, query, &visible); });
  }

  // 10,000 bookmarks: 100 folders of 100 at the root.
  std::map<std::string, std::vector<SidebarRow>> tree;
  // The tree maps a folder's id to its rows, with the empty id as the root. n runs from 0 to 9999
  // over all folders, so no two bookmarks share an id or a title.
  for (int f = 0; f < 100; ++f) {
    SidebarRow folder;
    folder.id = "folder-" + std::to_string(f);
    folder.title = Word(f) + " folder";
    folder.isFolder = true;
    tree[""].push_back(folder);
    for (int i = 0; i < 100; ++i) {
      const int n = f * 100 + i;
      SidebarRow mark;
      mark.id = "mark-" + std::to_string(n);
      mark.title = Word(n) + " " + Word(n * 3 + 1) + " " + std::to_string(n);
      mark.url = "https://" + Word(n * 5) + std::to_string(n) + ".example.org/path/" +
                 std::to_string(n * 17);
      tree[folder.id].push_back(mark);
    }
  }
  // Looks the folder up with find, as operator[] would add an entry for an unknown id. The rows
  // are returned as a copy, so the cost of copying them is part of the times below.
  const ixo_client::BookmarkFolderListing memory = [&tree](const std::string& folder) {
    const auto it = tree.find(folder);
    return it == tree.end() ? std::vector<SidebarRow>{} : it->second;
  };
  std::printf("bookmark manager: 10000 bookmarks in 100 folders, rows in memory\n");
  std::vector<ixo_client::BookmarkManagerRow> rows;
  for (const wchar_t* query : {L"n", L"news", L"news 42", L"zzzz", L"EXAMPLE.ORG/PATH/17"}) {
    Time(Label("filter", query).c_str(), 20, [&] {
      // The search appends, so without the clear each run would add to the matches of the one
      // before. Lowering the query is timed too, since it is done once per search.
      rows.clear();
      ixo_client::AppendBookmarkSearchMatches(memory, "", ixo_client::LowerEachUnit(query), &rows);
    });
  }

  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::wstring dir = std::wstring(temp) + L"ixo-find-rows-bench-" + std::to_wstring(GetTickCount64());
  CreateDirectoryW(dir.c_str(), nullptr);
  std::string dir8(dir.begin(), dir.end());
  ixo_client::LocalStore store(ixo_client::LocalStoreDefaultHooks());
  // The Space is added only if the store opened, and the rows below are all filed under it.
  if (store.Open(dir8) != 0 || !store.AddSpace("s", "Default", "S", "#000000", "", 1)) {
    std::printf("local database: could not be opened in %s\n", dir8.c_str());
    return 1;
  }
  // A folder goes in before its bookmarks, because they need the id the store returns for it as
  // their parent. The ids of the tree serve only to find the rows here.
  for (const SidebarRow& folder : tree[""]) {
    const std::string id = ixo_client::AddBookmarkRow(store, "Default", "s", "", folder.title, "",
                                                      true, "", 0, 0);
    for (const SidebarRow& mark : tree[folder.id]) {
      ixo_client::AddBookmarkRow(store, "Default", "s", id, mark.title, mark.url, false, "", 0, 0);
    }
  }
  (void)store.Save();
  // Has the same shape as the listing over memory, so the same search runs over both and the
  // difference in time is that of the store's listing and of building the rows.
  const ixo_client::BookmarkFolderListing stored = [&store](const std::string& folder) {
    std::vector<SidebarRow> out;
    for (const auto& row : ixo_client::ListFolderRows(store, "Default", "s", folder,
                                                          ixo_client::RowFaviconForm::kNone)) {
      out.push_back(ixo_client::SidebarRowFromStoreRow(row));
    }
    return out;
  };
  std::printf("bookmark manager: the same, listed from the local database one folder at a time\n");
  for (const wchar_t* query : {L"news", L"zzzz"}) {
    Time(Label("filter", query).c_str(), 10, [&] {
      rows.clear();
      ixo_client::AppendBookmarkSearchMatches(stored, "", ixo_client::LowerEachUnit(query), &rows);
    });
  }
  // rows still holds the last run of "zzzz", which occurs in none of the words, so 0 is the
  // expected count.
  std::printf("  (%zu matches for the last query)\n", rows.size());
  // As the manager's search runs over the coordinator's store: one pass over
  // the store's items, rows built only for the matches.
  std::printf("bookmark manager: the same, searched in the local database as the manager does\n");
  size_t matches = 0;
  for (const wchar_t* query : {L"n", L"news", L"news 42", L"zzzz", L"EXAMPLE.ORG/PATH/17"}) {
    Time(Label("read and filter", query).c_str(), 10, [&] {
      rows.clear();
      ixo_client::AppendStoredBookmarkMatches(store, "Default", "s",
                                              ixo_client::LowerEachUnit(query), nullptr, &rows);
      matches = rows.size();
    });
  }
  std::printf("  (%zu matches for the last query)\n", matches);
  // This and the next timing run parts of the work alone, with no query, to show how much of a
  // search goes into reaching the items.
  Time("  of which grouping the store's items by folder", 10, [&] {
    (void)ixo_client::ListFolderTreeItems(store, "Default", "s");
  });
  Time("  of which one pass over the store's items", 10, [&] {
    size_t n = 0;
    for (const auto& [guid, item] : store.items()) n += item.parentGuid ? 1 : 0;
    rows_sink = n;
  });
  return 0;
}
