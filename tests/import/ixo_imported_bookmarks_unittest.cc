// Imported bookmarks land as rows of the Space in a real LocalStore, read
// back from its database file with the sqlite3 tool.
#include <string>
#include <vector>

#include "ixo_browser_import.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "rows/ixo_rows_fixture.h"
#include "stores/ixo_stores_test_util.h"

namespace ixo_client {
namespace {

// Each test writes to the fixture's store through the import functions and then checks what landed
// there, either with Rows() or by listing the top-level rows.
class IxoImportedBookmarksTest : public RowsTest {
 protected:
  // ParseJsonDict yields a dictionary, so the array is wrapped under a "roots" key and then moved
  // back out. JSON that doesn't parse, or isn't an array, records a failure that doesn't stop the
  // test and gives an empty list.
  base::ListValue Tree(const std::string& json) {
    std::optional<base::DictValue> wrapper =
        ParseJsonDict("{\"roots\": " + json + "}", 0, kJsonDepthLimit);
    EXPECT_TRUE(wrapper) << json;
    base::ListValue* roots = wrapper ? wrapper->FindList("roots") : nullptr;
    EXPECT_TRUE(roots) << json;
    return roots ? std::move(*roots) : base::ListValue();
  }

  // title|url-or-folder|depth|source of every bookmark and folder of Space A
  // in tree order, read from the file.
  std::vector<std::string> Rows() {
    const std::string root = store().BookmarkRootGuidForSpace("P", "A");
    // The walk starts at the children of the Space's root, so the root itself is no row and its
    // children have depth 0. Each path joins zero-padded idx values: "0002/0010" sorts after its
    // parent "0002" and before "0003", which gives tree order by plain text comparison as long as
    // idx stays below 10000. The last two columns are the second url and the layout of a split;
    // null becomes empty, so an ordinary row ends in "||".
    return Query(
        "WITH RECURSIVE t(guid, depth, path) AS ("
        " SELECT guid, 0, printf('%04d', idx) FROM tab WHERE parentGuid='" + root + "'"
        " UNION ALL SELECT c.guid, t.depth + 1, t.path || '/' || printf('%04d', c.idx)"
        " FROM tab c JOIN t ON c.parentGuid = t.guid)"
        " SELECT tab.title, CASE tab.type WHEN 3 THEN '<folder>' ELSE tab.url END, t.depth,"
        " tab.source, ifnull(tab.secondaryUrl, ''), ifnull(tab.layout, '')"
        " FROM t JOIN tab USING (guid) ORDER BY t.path;");
  }
};

TEST_F(IxoImportedBookmarksTest, TheBookmarkBarLandsAtTheSpacesTopLevel) {
  const int landed = ImportChromiumBookmarkTree(store(), "P", "A", Tree(R"([
    {"title": "Bookmarks bar", "folder": true, "children": [
      {"title": "", "url": "https://untitled.example/"},
      {"title": "Empty url", "url": ""},
      {"title": "", "folder": true, "url": "https://ignored.example/", "children": [
        {"title": "One", "url": "https://one.example/"},
        {"title": "Two", "url": "https://two.example/"},
        {"title": "Three", "url": "https://three.example/"},
        {"title": "Sub", "folder": true, "children": []},
        7
      ]},
      "not a node"
    ]},
    {"title": "Other bookmarks", "folder": true, "children": [
      {"title": "Never", "url": "https://never.example/"}]}
  ])"));
  // Only links count: the untitled one, One, Two and Three. The two folders land without being
  // counted, while the link with an empty url, the number 7 and the bare string are dropped.
  EXPECT_EQ(landed, 4);
  // A link without a title takes its url as the title, and a folder without one becomes
  // "Untitled". The folder flag wins over a url on the same node. The bar itself gets no row, so
  // its children sit at depth 0, and nothing from "Other bookmarks" appears.
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "https://untitled.example/|https://untitled.example/|0|1||",
                        "Untitled|<folder>|0|1||",
                        "One|https://one.example/|1|1||",
                        "Two|https://two.example/|1|1||",
                        "Three|https://three.example/|1|1||",
                        "Sub|<folder>|1|1||",
                    }));
}

TEST_F(IxoImportedBookmarksTest, ATreeWithoutABookmarkBarIsAFailedImport) {
  ixo_stores_test::LogCapture log;
  // The first root node is a link, and the folder behind it isn't taken as the bar, so the result
  // is -1.
  EXPECT_EQ(ImportChromiumBookmarkTree(
                store(), "P", "A",
                Tree(R"([{"title": "x", "url": "https://x.example/"}, {"folder": true}])")),
            -1);
  EXPECT_TRUE(log.Contains("[Import] no bookmark bar in the Chromium tree (2 root nodes)"));
  EXPECT_EQ(ImportChromiumBookmarkTree(store(), "P", "A", Tree("[]")), -1);
  EXPECT_TRUE(log.Contains("(0 root nodes)"));
  // A bar that holds nothing is a successful import of 0, unlike the -1 for a missing bar. It
  // needs no title, and a missing "children" list counts as an empty one.
  EXPECT_EQ(ImportChromiumBookmarkTree(store(), "P", "A",
                                       Tree(R"([{"folder": true, "children": []}])")),
            0);
  EXPECT_EQ(ImportChromiumBookmarkTree(store(), "P", "A", Tree(R"([{"folder": true}])")), 0);
  EXPECT_TRUE(Rows().empty());
}

TEST_F(IxoImportedBookmarksTest, ArcPinsLandInAFolderNamedAfterTheirSpace) {
  ArcSpace empty;
  empty.name = "Nothing pinned";
  empty.root.isFolder = true;
  // With nothing pinned, not even the outer "Imported from Arc" folder is made.
  EXPECT_EQ(AddArcPinnedAsBookmarks(store(), "P", "A", empty, "Imported from Arc"), 0);
  EXPECT_TRUE(Rows().empty());

  // The Space reaches its pins through the container "pin", which holds the split "sp" and the
  // folder "f". Tab "t2" is listed under both, so it must land twice: as the second half of the
  // split and as a bookmark inside "Reading".
  const std::optional<ArcSidebar> sidebar = ParseArcSidebar(R"({"sidebar": {"containers": [{
      "items": [
        {"id": "t1", "data": {"tab": {"savedURL": "https://left.example/", "savedTitle": "Left"}}},
        {"id": "t2", "data": {"tab": {"savedURL": "https://right.example/", "savedTitle": "Right"}}},
        {"id": "sp", "data": {"splitView": {"layoutOrientation": "horizontal"}}, "childrenIds": ["t1", "t2"]},
        {"id": "f", "title": "Reading", "data": {"list": {}}, "childrenIds": ["t2"]},
        {"id": "pin", "data": {"itemContainer": {"containerType": {"spaceItems": {"_0": "S"}}}},
         "childrenIds": ["sp", "f"]}],
      "spaces": [{"id": "S", "title": "Research", "containerIDs": ["pin"]}]}]}})",
                                                            "Untitled");
  ASSERT_TRUE(sidebar);
  ASSERT_EQ(sidebar->spaces.size(), 1u);
  // The split counts as one bookmark and "Right" in the folder as the other; the three folders are
  // not counted.
  EXPECT_EQ(AddArcPinnedAsBookmarks(store(), "P", "A", sidebar->spaces[0], "Imported from Arc"), 2);
  // A second import makes a second folder rather than merging into the first.
  EXPECT_EQ(AddArcPinnedAsBookmarks(store(), "P", "A", sidebar->spaces[0], "Imported from Arc"), 2);
  // The split is a single row with the left tab as its url and the right one as its second url.
  // Arc's "horizontal" orientation is stored as the layout "vertical".
  const std::vector<std::string> once = {
      "Imported from Arc|<folder>|0|3||",
      "Research|<folder>|1|3||",
      "Left|https://left.example/|2|3|https://right.example/|vertical",
      "Reading|<folder>|2|3||",
      "Right|https://right.example/|3|3||",
  };
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(Rows(), twice);
}

TEST_F(IxoImportedBookmarksTest, ImportFoldersGoBehindTheUsersOwnInBrowserOrder) {
  Folder("A", "", "Work");
  Folder("A", "", "Imported From Chrome");
  Folder("A", "", "Imported from Arc");
  Bookmark("A", "", "loose");
  Folder("A", "", "Brave stuff");
  Folder("A", "", "Edge");
  Folder("A", "", "Later");
  OrderImportedFolders(store(), "P", "A", "Imported from Arc");
  std::vector<std::string> titles;
  for (const LocalStoreTabRow& row : ListFolderRows(store(), "P", "A", "", RowFaviconForm::kNone)) {
    titles.push_back(row.title);
  }
  // The user's own folders come first in their old order, then the browser folders as Chrome,
  // Edge, Brave and Arc whatever their order was, and loose bookmarks last. "Edge" and "Brave
  // stuff" show that a folder needs no "Imported from" in its title to be moved.
  EXPECT_EQ(titles, (std::vector<std::string>{"Work", "Later", "Imported From Chrome", "Edge",
                                              "Brave stuff", "Imported from Arc", "loose"}));
}

TEST_F(IxoImportedBookmarksTest, ATopLevelNamingNoBrowserIsLeftAlone) {
  Bookmark("A", "", "first");
  Folder("A", "", "Work");
  Bookmark("A", "", "second");
  // "first" stays ahead of "Work", although a top level with a browser folder in it would have its
  // loose bookmarks moved behind the folders.
  OrderImportedFolders(store(), "P", "A", "Imported from Arc");
  std::vector<std::string> titles;
  for (const LocalStoreTabRow& row : ListFolderRows(store(), "P", "A", "", RowFaviconForm::kNone)) {
    titles.push_back(row.title);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"first", "Work", "second"}));
}

}  // namespace
}  // namespace ixo_client
