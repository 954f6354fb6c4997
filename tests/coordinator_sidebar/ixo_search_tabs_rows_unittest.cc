// The search-tabs panel's data without a window: the engine's lists parsed,
// saved rows gathered in tree order, the word matching and the sections with
// their limits.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ixo_search_tabs_rows.h"
#include "ixo_sidebar_model_host.h"

namespace ixo_client {
namespace {

// Sets only the text and the kind, and the other fields keep their defaults. The row starts as an
// open tab, so a test that wants it in another section overwrites kind afterwards.
SearchTabsRow Item(const wchar_t* title, const wchar_t* url) {
  SearchTabsRow row;
  row.kind = SearchTabsRowKind::kOpenTab;
  row.title = title;
  row.url = url;
  return row;
}

// A folder's row doesn't hold its children. The tests keep those in a map under the folder's id,
// and the walk asks for them through a callback.
SidebarRow Saved(const char* id, const char* title, const char* url, bool folder = false) {
  SidebarRow row;
  row.id = id;
  row.title = title;
  row.url = url;
  row.isFolder = folder;
  return row;
}

// The query is cut into pieces first, then each piece is looked for on its own. "o b" becomes "o"
// and "b", and both occur in "Foo Bar"; "foo qux" fails because one missing piece is enough. A
// doubled blank changes nothing, and a piece longer than the whole text, here "ab c", is simply no
// match.
TEST(IxoSearchTabsRowsTest, EveryWordMustOccurInTitleOrAddressInAnyOrderAndCase) {
  struct Case {
    const wchar_t* query;
    const wchar_t* title;
    const wchar_t* url;
    bool matches;
  } cases[] = {
      {L"Foo bar", L"Bar stories", L"https://foo.example/", true},
      {L"Foo  bar", L"Bar stories", L"https://foo.example/", true},
      {L"o b", L"Foo Bar", L"", true},
      {L"foo qux", L"Bar stories", L"https://foo.example/", false},
      {L"ORIES", L"Bar stories", L"", true},
      // A tab is part of a word, not a separator.
      {L"foo\tbar", L"foo bar", L"", false},
      // The title and the address are one text with a space between.
      {L"stories https", L"Bar stories", L"https://x/", true},
      {L"toolongforthehaystack", L"ab", L"c", false},
      // Wildcards of SQL and LIKE are plain characters here.
      {L"%", L"100% sure", L"", true},
      {L"%", L"plain", L"", false},
      {L"a_b", L"axb", L"", false},
      {L"a_b", L"a_b", L"", true},
  };
  for (const Case& c : cases) {
    // The message narrows the query one wchar_t at a time, which is readable only because the
    // queries are plain ASCII.
    EXPECT_EQ(SearchTabsRowMatches(Item(c.title, c.url), SearchTabsQueryPieces(c.query)),
              c.matches)
        << "query '" << std::string(c.query, c.query + wcslen(c.query)) << "'";
  }
}

// Thirty tabs exceed both limits, six without a query and twenty with one, so each cut shows. The
// returned index is 1 when a header takes row 0 and the first item follows it, and -1 when there
// are no rows.
TEST(IxoSearchTabsRowsTest, SectionsKeepTheirOrderAndLimitsAndSkipEmptyOnes) {
  SearchTabsSources sources;
  for (int i = 0; i < 30; ++i) {
    sources.openTabs.push_back(Item((L"tab " + std::to_wstring(i)).c_str(), L"https://t/"));
  }
  SearchTabsRow closed = Item(L"closed page", L"https://c/");
  closed.kind = SearchTabsRowKind::kRecentlyClosed;
  sources.recentlyClosed.push_back(closed);

  std::vector<SearchTabsRow> visible;
  EXPECT_EQ(BuildSearchTabsRows(sources, L"", &visible), 1);
  // Row 0 is the header, rows 1 to 6 are tabs, row 7 is the second header and row 8 the closed
  // page.
  ASSERT_EQ(visible.size(), 1u + 6u + 1u + 1u) << "six open tabs, then the closed one";
  EXPECT_EQ(visible[0].kind, SearchTabsRowKind::kHeader);
  EXPECT_EQ(visible[0].title, L"Open Tabs");
  EXPECT_EQ(visible[7].title, L"Recently Closed");
  EXPECT_EQ(visible[8].title, L"closed page");

  EXPECT_EQ(BuildSearchTabsRows(sources, L"tab", &visible), 1);
  // Tab number i sits at index i + 1, so the last row kept, index 20, is "tab 19". The closed page
  // holds no "tab", and its header goes with it.
  ASSERT_EQ(visible.size(), 21u) << "twenty items under one header; no match below";
  EXPECT_EQ(visible[20].title, L"tab 19");

  // Only blanks: no words, so everything matches, with the longer limit.
  BuildSearchTabsRows(sources, L"   ", &visible);
  EXPECT_EQ(visible.size(), 1u + 20u + 1u + 1u);

  // The vector still holds the 23 rows of the call before, so this also checks that old rows are
  // dropped when nothing matches.
  EXPECT_EQ(BuildSearchTabsRows(sources, L"nothing", &visible), -1);
  EXPECT_TRUE(visible.empty());
}

TEST(IxoSearchTabsRowsTest, TheEngineListsAreReadFieldByField) {
  SearchTabsSources sources;
  ParseSearchTabsJson(
      R"({"openTabs":[{"tabId":12.9,"windowId":3,"title":"Caf\u00e9","url":"https://a/",)"
      R"("lastActiveText":"now"},7,{"tabId":"5","title":5}],)"
      R"("recentlyClosed":[{"sessionId":4,"title":"Gone","url":"https://g/"}],"other":1})",
      &sources);
  ASSERT_EQ(sources.openTabs.size(), 2u) << "the number element is skipped";
  EXPECT_EQ(sources.openTabs[0].tabId, 12);
  EXPECT_EQ(sources.openTabs[0].windowId, 3);
  EXPECT_EQ(sources.openTabs[0].title, L"Caf\u00e9");
  EXPECT_EQ(sources.openTabs[0].lastActiveText, L"now");
  EXPECT_EQ(sources.openTabs[1].tabId, 0) << "a number given as a string reads as 0";
  EXPECT_TRUE(sources.openTabs[1].title.empty());
  ASSERT_EQ(sources.recentlyClosed.size(), 1u);
  EXPECT_EQ(sources.recentlyClosed[0].sessionId, 4);
  EXPECT_EQ(sources.recentlyClosed[0].kind, SearchTabsRowKind::kRecentlyClosed);

  // In turn: a root that is no object, text that doesn't parse, no text, and a list that is an
  // object instead of an array.
  for (const char* bad : {"[1,2]", "not json", "", "{\"openTabs\":{}}"}) {
    SearchTabsSources none;
    ParseSearchTabsJson(bad, &none);
    EXPECT_TRUE(none.openTabs.empty() && none.recentlyClosed.empty()) << bad;
  }
  SearchTabsSources none;
  // A null text counts as no lists, so a caller need not test for it first.
  ParseSearchTabsJson(nullptr, &none);
  EXPECT_TRUE(none.openTabs.empty());
}

// A folder's contents stand where the folder itself stood. The walk takes a, enters f for c,
// enters g for d, skips x for want of an address, then returns to the root for b. Folder e holds
// only the folder h and adds nothing, and folders never become rows themselves.
TEST(IxoSearchTabsRowsTest, SavedRowsComeInTreeOrderUnderTheirAddressWhenUntitled) {
  const std::map<std::string, std::vector<SidebarRow>> tree{
      {"", {Saved("a", "A", "https://a/"), Saved("f", "Folder", "", true),
            Saved("b", "", "https://b/"), Saved("e", "Empty", "", true)}},
      {"f", {Saved("c", "C", "https://c/"), Saved("g", "Inner", "", true),
             Saved("x", "No address", "")}},
      {"g", {Saved("d", "D", "https://d/")}},
      {"e", {Saved("h", "Only folder", "", true)}},
  };
  SearchTabsSources sources;
  CollectSearchBookmarks(
      [&tree](const std::string& folder) {
        // Folder h has no entry in the map, so the callback must answer an unknown id with an
        // empty list.
        const auto it = tree.find(folder);
        return it == tree.end() ? std::vector<SidebarRow>{} : it->second;
      },
      "", &sources);
  std::vector<std::string> ids;
  for (const SearchTabsRow& row : sources.bookmarks) ids.push_back(row.itemId);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "c", "d", "b"}));
  EXPECT_EQ(sources.bookmarks[3].title, L"https://b/");
  EXPECT_EQ(sources.bookmarks[3].itemUrl, "https://b/");
  EXPECT_EQ(sources.bookmarks[0].kind, SearchTabsRowKind::kBookmark);

  // Pinned rows go to a list of their own but take the same title from the address, so the
  // untitled row can still be found by a word.
  AppendPinnedSearchRows({Saved("p", "", "https://pinned.example/")}, &sources);
  ASSERT_EQ(sources.pinnedTabs.size(), 1u);
  EXPECT_EQ(sources.pinnedTabs[0].title, L"https://pinned.example/");
  EXPECT_TRUE(SearchTabsRowMatches(sources.pinnedTabs[0], SearchTabsQueryPieces(L"pinned")));
}

// The chain is far too long for a walk that calls itself once per level to be sure of its stack,
// so the pending folders need to be kept elsewhere.
TEST(IxoSearchTabsRowsTest, BookmarksBelowFoldersNestedThousandsDeepAreCollectedInOrder) {
  constexpr int kDepth = 30000;
  std::map<std::string, std::vector<SidebarRow>> tree;
  // "last" follows the top folder in the root, so it may come only after the whole chain below f0
  // has been walked.
  tree[""] = {Saved("f0", "Top", "", true), Saved("last", "Last", "https://last/")};
  for (int i = 0; i < kDepth; ++i) {
    const std::string id = "f" + std::to_string(i);
    const std::string next = "f" + std::to_string(i + 1);
    tree[id] = {Saved(next.c_str(), "", "", true)};
  }
  // The deepest folder lists f0 again, which closes a ring. Without a memory of visited folders
  // the walk would never end.
  tree["f" + std::to_string(kDepth)] = {Saved("deep", "Deep", "https://deep/"),
                                        Saved("f0", "Loop", "", true)};
  SearchTabsSources sources;
  CollectSearchBookmarks(
      [&tree](const std::string& folder) {
        const auto it = tree.find(folder);
        return it == tree.end() ? std::vector<SidebarRow>{} : it->second;
      },
      "", &sources);
  std::vector<std::string> ids;
  for (const SearchTabsRow& row : sources.bookmarks) ids.push_back(row.itemId);
  EXPECT_EQ(ids, (std::vector<std::string>{"deep", "last"})) << "a folder that loops back is walked once";
}

}  // namespace
}  // namespace ixo_client
