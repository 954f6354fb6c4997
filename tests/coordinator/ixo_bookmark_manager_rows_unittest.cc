// The bookmark manager's rows without a window: the tree flattened and
// searched through a folder lister, the header and row geometry, the items a
// drag carries and where a drop lands.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ixo_bookmark_manager_rows.h"
#include "ixo_sidebar_model_host.h"

namespace ixo_client {
namespace {

SidebarRow Saved(const char* id, const char* title, const char* url, bool folder = false) {
  SidebarRow row;
  row.id = id;
  row.title = title;
  row.url = url;
  row.isFolder = folder;
  return row;
}

// root: a, F (c, G (d), e), b
class BookmarkTree : public ::testing::Test {
 protected:
  BookmarkFolderListing Lister() {
    return [this](const std::string& folder) {
      const auto it = tree_.find(folder);
      return it == tree_.end() ? std::vector<SidebarRow>{} : it->second;
    };
  }
  std::vector<BookmarkManagerRow> Flat(const std::set<std::string>& expanded) {
    std::vector<BookmarkManagerRow> rows;
    AppendBookmarkFolderRows(Lister(), "", 0, expanded, &rows);
    LayoutBookmarkRows(&rows, RECT{0, 0, 800, 600}, 0, 96);
    return rows;
  }
  static std::vector<std::string> Ids(const std::vector<BookmarkManagerRow>& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows) ids.push_back(row.id);
    return ids;
  }
  std::vector<std::string> Search(const std::wstring& query) {
    std::vector<BookmarkManagerRow> rows;
    AppendBookmarkSearchMatches(Lister(), "", LowerEachUnit(query), &rows);
    return Ids(rows);
  }
  static POINT In(const BookmarkManagerRow& row, int dy) { return POINT{100, row.rowRect.top + dy}; }
  static constexpr RECT kList{0, 64, 800, 600};

  std::map<std::string, std::vector<SidebarRow>> tree_{
      {"", {Saved("a", "Alpha", "https://alpha.example/"), Saved("F", "Reading", "", true),
            Saved("b", "", "https://100%.example/a_b")}},
      {"F", {Saved("c", "Cooking", "https://c.example/"), Saved("G", "Inner", "", true),
             Saved("e", "Echo", "https://e.example/")}},
      {"G", {Saved("d", "Delta", "https://d.example/")}},
  };
};

TEST_F(BookmarkTree, OnlyExpandedFoldersShowTheirContentsInPreOrder) {
  EXPECT_EQ(Ids(Flat({})), (std::vector<std::string>{"a", "F", "b"}));
  const auto rows = Flat({"F", "G"});
  EXPECT_EQ(Ids(rows), (std::vector<std::string>{"a", "F", "c", "G", "d", "e", "b"}));
  EXPECT_EQ(rows[1].childCount, 3);
  EXPECT_TRUE(rows[1].expanded);
  EXPECT_EQ(rows[4].depth, 2);
  EXPECT_EQ(rows[4].parentId, "G");
  EXPECT_EQ(rows[6].title, L"https://100%.example/a_b") << "an untitled bookmark shows its URL";
  // A folder expanded below a collapsed one stays hidden.
  EXPECT_EQ(Ids(Flat({"G"})), (std::vector<std::string>{"a", "F", "b"}));
}

TEST_F(BookmarkTree, SearchIsPlainTextOverTitlesAndAddressesIncludingCollapsedFolders) {
  EXPECT_EQ(Search(L"ALPHA"), (std::vector<std::string>{"a"})) << "case ignored";
  EXPECT_EQ(Search(L"e"), (std::vector<std::string>{"a", "F", "c", "G", "d", "e", "b"}))
      << "every item, folders too, flat in tree order";
  EXPECT_EQ(Search(L"delta"), (std::vector<std::string>{"d"})) << "inside a collapsed folder";
  EXPECT_EQ(Search(L"%"), (std::vector<std::string>{"b"}));
  EXPECT_EQ(Search(L"a_b"), (std::vector<std::string>{"b"}));
  EXPECT_EQ(Search(L"_"), (std::vector<std::string>{"b"}));
  EXPECT_TRUE(Search(L"' OR 1=1 --").empty());
  EXPECT_TRUE(Search(L"c%k").empty()) << "% matches only itself";
  std::vector<BookmarkManagerRow> rows;
  AppendBookmarkSearchMatches(Lister(), "", L"inner", &rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].depth, 0);
  EXPECT_EQ(rows[0].childCount, 1) << "a matching folder still counts its items";
}

TEST_F(BookmarkTree, FoldersNestedThousandsDeepListAndSearchToTheBottom) {
  constexpr int kDepth = 30000;
  std::set<std::string> expanded;
  std::string parent = "G";
  for (int i = 0; i < kDepth; ++i) {
    const std::string id = "n" + std::to_string(i);
    tree_[parent].push_back(Saved(id.c_str(), ("Nested " + id).c_str(), "", true));
    expanded.insert(id);
    parent = id;
  }
  tree_[parent].push_back(Saved("z", "Bottom row", "https://bottom.example/"));
  expanded.insert({"F", "G"});
  const auto rows = Flat(expanded);
  ASSERT_FALSE(rows.empty());
  const BookmarkManagerRow& bottom = rows[rows.size() - 3];
  EXPECT_EQ(bottom.id, "z");
  EXPECT_EQ(bottom.depth, kDepth + 2);
  EXPECT_EQ(bottom.parentId, parent);
  EXPECT_EQ(rows[rows.size() - 2].id, "e") << "the rest of the tree follows in order";
  EXPECT_EQ(Search(L"bottom row"), (std::vector<std::string>{"z"}));
  EXPECT_EQ(Search(L"nested n29999"), (std::vector<std::string>{"n29999"}));
}

TEST_F(BookmarkTree, SplitPaneTextsMatchToo) {
  tree_[""][0].secondaryTitle = "Right pane";
  tree_[""][0].extraPanes.push_back({"https://third.example/", "Third", {}, 0, 0});
  EXPECT_EQ(Search(L"right"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(Search(L"third.example"), (std::vector<std::string>{"a"}));
}

TEST_F(BookmarkTree, DraggedItemsLeaveOutWhatLiesInsideAnotherSelectedFolder) {
  const auto rows = Flat({"F", "G"});
  EXPECT_EQ(BookmarkDraggedRootIds(rows, {"F", "c", "d", "b"}),
            (std::vector<std::string>{"F", "b"}));
  EXPECT_EQ(BookmarkDraggedRootIds(rows, {"d", "a"}), (std::vector<std::string>{"a", "d"}));
}

TEST_F(BookmarkTree, AFolderCannotBeDroppedIntoItselfOrBelowItself) {
  const auto rows = Flat({"F", "G"});  // a F c G d e b
  const std::vector<std::string> folder{"F"};
  EXPECT_FALSE(ComputeBookmarkDropTarget(rows, In(rows[1], 16), kList, folder).valid)
      << "into itself";
  EXPECT_FALSE(ComputeBookmarkDropTarget(rows, In(rows[3], 16), kList, folder).valid)
      << "into its child folder";
  EXPECT_FALSE(ComputeBookmarkDropTarget(rows, In(rows[4], 2), kList, folder).valid)
      << "among its grandchildren";
  const BookmarkManagerDropTarget refused = ComputeBookmarkDropTarget(rows, In(rows[3], 16), kList, folder);
  EXPECT_EQ(refused.intoRow, -1);
  EXPECT_TRUE(refused.parentId.empty());

  const BookmarkManagerDropTarget into =
      ComputeBookmarkDropTarget(rows, In(rows[3], 16), kList, {"a"});
  ASSERT_TRUE(into.valid);
  EXPECT_EQ(into.parentId, "G");
  EXPECT_EQ(into.intoRow, 3);
}

TEST_F(BookmarkTree, DropsBetweenRowsFindTheirParentAndNextSibling) {
  const auto rows = Flat({"F", "G"});  // a F c G d e b
  // Upper half of c: before c in F.
  BookmarkManagerDropTarget t = ComputeBookmarkDropTarget(rows, In(rows[2], 3), kList, {"b"});
  ASSERT_TRUE(t.valid);
  EXPECT_EQ(t.parentId, "F");
  EXPECT_EQ(t.beforeId, "c");
  EXPECT_EQ(t.lineY, rows[2].rowRect.top);
  // Lower half of d (last in G): at the end of G, not before e of F.
  t = ComputeBookmarkDropTarget(rows, In(rows[4], 30), kList, {"b"});
  EXPECT_EQ(t.parentId, "G");
  EXPECT_TRUE(t.beforeId.empty());
  // Just after itself: the next sibling that is not carried.
  t = ComputeBookmarkDropTarget(rows, In(rows[2], 30), kList, {"c"});
  EXPECT_EQ(t.parentId, "F");
  EXPECT_EQ(t.beforeId, "G");
  t = ComputeBookmarkDropTarget(rows, In(rows[5], 3), kList, {"e"});
  EXPECT_EQ(t.parentId, "F");
  EXPECT_TRUE(t.beforeId.empty()) << "no sibling after it: the end of its folder";
  // Below the last row: the end of the root.
  t = ComputeBookmarkDropTarget(rows, POINT{100, rows.back().rowRect.bottom + 40}, kList, {"c"});
  ASSERT_TRUE(t.valid);
  EXPECT_TRUE(t.parentId.empty());
  EXPECT_TRUE(t.beforeId.empty());
  // Above the list or with nothing carried: no target.
  EXPECT_FALSE(ComputeBookmarkDropTarget(rows, POINT{100, 10}, kList, {"c"}).valid);
  EXPECT_FALSE(ComputeBookmarkDropTarget(rows, In(rows[2], 3), kList, {}).valid);
}

TEST(IxoBookmarkManagerGeometryTest, TheImportButtonGoesWhenTheWindowIsNarrow) {
  const BookmarkHeaderLayout wide = ComputeBookmarkHeader(RECT{0, 0, 666, 500}, 96);
  EXPECT_EQ(wide.import.left, 154);
  EXPECT_EQ(wide.searchBox.right, 642);
  EXPECT_EQ(wide.searchBox.top, 18);
  EXPECT_EQ(wide.newFolder.right, wide.searchBox.left - 12);
  const BookmarkHeaderLayout narrow = ComputeBookmarkHeader(RECT{0, 0, 665, 500}, 96);
  EXPECT_TRUE(IsRectEmpty(&narrow.import));
  const BookmarkHeaderLayout scaled = ComputeBookmarkHeader(RECT{0, 0, 1332, 500}, 192);
  EXPECT_EQ(scaled.import.left, 308);

  std::vector<BookmarkManagerRow> rows(20);
  EXPECT_EQ(LayoutBookmarkRows(&rows, RECT{0, 0, 800, 400}, 10000, 96), 64 + 32 * 20 - 400);
  std::vector<BookmarkManagerRow> few(3);
  EXPECT_EQ(LayoutBookmarkRows(&few, RECT{0, 0, 800, 400}, 50, 96), 0);
  EXPECT_EQ(few[1].rowRect.top, 64 + 32);
  EXPECT_EQ(few[1].rowRect.left, 24);
}

}  // namespace
}  // namespace ixo_client
