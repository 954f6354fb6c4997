// Tab rows over the real local database: the converted row, the ancestor test
// and the copy of bookmark trees, including trees deeper than 64 levels and
// parent chains that loop.
#include "ixo_space_undo_fixture.h"

namespace ixo_client {
namespace {

using TabRows = SpaceUndoTest;

TEST_F(TabRows, RowsReadTheSpacesRootAsTheTopLevelAndKeepSplitData) {
  const std::string f = Folder("s1", "", "F");
  const std::string b = Bookmark("s1", f, "b");
  ASSERT_TRUE(MakeSplitRow(store_, b, "https://second.example/", "Second", "", 0, 0));
  ASSERT_TRUE(SetRowExtraPanes(store_, b, {{"https://third.example/", "Third"}}));
  ASSERT_TRUE(SetRowIcon(store_, f, "ixo:star"));
  const std::optional<LocalStoreTabRow> folder = GetRow(store_, f);
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->parentId, "");
  EXPECT_EQ(folder->url, BookmarkRootFolderUrl);
  EXPECT_EQ(folder->icon, "ixo:star");
  const std::optional<LocalStoreTabRow> row = GetRow(store_, b);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->parentId, f);
  EXPECT_EQ(row->secondaryUrl, "https://second.example/");
  ASSERT_EQ(row->extraPanes.size(), 1u);
  EXPECT_EQ(row->extraPanes[0].title, "Third");
  EXPECT_EQ(row->icon, "");
  // The hidden root is no row of the Space's list.
  EXPECT_EQ(ListSpaceBookmarkRows(store_, "P", "s1", RowFaviconForm::kNone).size(), 2u);
  // An empty secondary URL makes the row plain again.
  ASSERT_TRUE(MakeSplitRow(store_, b, "", "", "", 0, 0));
  EXPECT_EQ(GetRow(store_, b)->secondaryUrl, "");
}

// A tree 70 levels deep: the ancestor test follows the store's bounded walk,
// not a 64-step one, so a folder can never be moved below itself.
TEST_F(TabRows, AncestorTestReachesPastSixtyFourLevels) {
  const std::string top = Folder("s1", "", "level0");
  std::string parent = top;
  for (int i = 1; i < 70; ++i) parent = Folder("s1", parent, "level" + std::to_string(i));
  const std::string leaf = Bookmark("s1", parent, "leaf");
  EXPECT_TRUE(IsRowDescendantOf(store_, top, leaf));
  EXPECT_TRUE(IsRowDescendantOf(store_, parent, leaf));
  EXPECT_FALSE(IsRowDescendantOf(store_, leaf, top));
  EXPECT_FALSE(IsRowDescendantOf(store_, top, "no-such-row"));
  EXPECT_FALSE(MoveRowToFolder(store_, top, parent, 0));
}

TEST_F(TabRows, CopyingATreeCopiesEveryLevelInOrder) {
  const std::string f = Folder("s1", "", "F");
  Bookmark("s1", f, "a");
  const std::string g = Folder("s1", f, "G");
  Bookmark("s1", g, "deep");
  Bookmark("s1", f, "b");
  const std::string copy = CopyBookmarkTree(store_, *GetRow(store_, f), "P", "s2", "");
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(Titles("s2", ""), std::vector<std::string>{"F"});
  EXPECT_EQ(Titles("s2", copy), (std::vector<std::string>{"a", "G", "b"}));
  EXPECT_EQ(Titles("s2", Named("s2", "G")->id), std::vector<std::string>{"deep"});
  // The source is untouched.
  EXPECT_EQ(Titles("s1", f), (std::vector<std::string>{"a", "G", "b"}));
}

// Rows whose parents loop (as a damaged or synced database may hold them):
// the copy takes each row once and ends.
TEST_F(TabRows, CopyingALoopingTreeEnds) {
  const std::string x = Folder("s1", "", "X");
  const std::string y = Folder("s1", x, "Y");
  LocalStoreItem looped = *store_.FindItem(x);
  looped.parentGuid = y;
  store_.PutItem(looped);
  const std::string copy = CopyBookmarkTree(store_, *GetRow(store_, x), "P", "s2", "");
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(Titles("s2", copy), std::vector<std::string>{"Y"});
  EXPECT_TRUE(Titles("s2", Named("s2", "Y")->id).empty());
  EXPECT_FALSE(IsRowDescendantOf(store_, "elsewhere", x));
}

// A folder copied into its own subtree does not copy its copies.
TEST_F(TabRows, CopyingAFolderIntoItselfCopiesItOnce) {
  const std::string f = Folder("s1", "", "F");
  const std::string inner = Folder("s1", f, "inner");
  const std::string copy = CopyBookmarkTree(store_, *GetRow(store_, f), "P", "s1", inner);
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(Titles("s1", inner), std::vector<std::string>{"F"});
  EXPECT_EQ(Titles("s1", copy), std::vector<std::string>{"inner"});
  const std::vector<LocalStoreTabRow> copied = ListFolderRows(store_, "P", "s1", copy, RowFaviconForm::kNone);
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_TRUE(Titles("s1", copied[0].id).empty());
}

}  // namespace
}  // namespace ixo_client
