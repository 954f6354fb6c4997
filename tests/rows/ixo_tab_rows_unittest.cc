// The row layer over the real local database: reads and their favicon forms,
// pinned scope and pinned rows, bookmark and folder rows, edits, moves and
// deletes, split rows, and Spaces deleted or moved with their rows. Edits are
// checked in the database file itself, read back with the sqlite3 tool.
#include "ixo_rows_fixture.h"

#include <climits>

#include "ixo_encoding.h"

namespace ixo_client {
namespace {

// Drives the row functions against the fixture's store and checks them from two sides: through the
// rows they return, and through SQL on the closed file. Most edits return whether something
// changed, so the tests assert both the edit and the refusal of a repeated or invalid one. Pinned
// splits span two linked rows while bookmark splits stay in one, which is why the split tests come
// in separate pinned and bookmark versions. Raw item edits go through PutItem and Save to build
// states that the row functions would not produce here.
std::string Pixels(size_t bytes, char value = '\x7f') { return std::string(bytes, value); }
// The base64 form in which favicons are handed to the row functions. At four bytes a pixel,
// Text(4) is a 1x1 icon and Text(16) a 2x2 one.
std::string Text(size_t bytes, char value = '\x7f') { return Base64Encode(Pixels(bytes, value)); }

// --- Reads -------------------------------------------------------------------------

TEST_F(RowsTest, FaviconFormsFillOnlyWhatTheyPromise) {
  struct Case {
    const char* name;
    size_t bytes;
    int32_t width, height;
    RowFaviconForm form;
    bool text, pixels;
    int32_t outWidth, outHeight;
  };
  // A 2x2 icon needs 2 * 2 * 4 = 16 bytes, so 15 bytes give no pixels and a reported size of 0x0.
  // The text form does not compare bytes with size and passes both on. A zero width or an unknown
  // form yields nothing at all.
  const Case cases[] = {
      {"pixels that miss their size", 15, 2, 2, RowFaviconForm::kPixels, false, false, 0, 0},
      {"text keeps any size", 15, 2, 2, RowFaviconForm::kText, true, false, 2, 2},
      {"pixels that fit", 16, 2, 2, RowFaviconForm::kPixels, false, true, 2, 2},
      {"pixels without size", 16, 0, 4, RowFaviconForm::kPixels, false, false, 0, 0},
      {"no favicon form", 16, 2, 2, RowFaviconForm::kNone, false, false, 0, 0},
      {"unknown form", 16, 2, 2, static_cast<RowFaviconForm>(9), false, false, 0, 0},
  };
  for (const Case& c : cases) {
    std::string text;
    std::vector<uint8_t> pixels;
    int32_t w = 0, h = 0;
    ConvertRowFavicon(Pixels(c.bytes), c.width, c.height, c.form, &text, &pixels, &w, &h);
    EXPECT_EQ(!text.empty(), c.text) << c.name;
    EXPECT_EQ(pixels.size(), c.pixels ? c.bytes : 0u) << c.name;
    EXPECT_EQ(w, c.outWidth) << c.name;
    EXPECT_EQ(h, c.outHeight) << c.name;
    if (c.text) {
      EXPECT_EQ(text, Text(c.bytes)) << c.name;
    }
  }
}

TEST_F(RowsTest, ExtraPanesAreAllOrNothingAndAtMostTwo) {
  struct Case {
    const char* json;
    std::vector<std::string> urls;
  };
  // A bad entry among the first two voids the whole list, whether its url is missing, empty or not
  // a string. The cut to two comes before that check: in the list of a, b and an empty url, the
  // third entry is ignored and a and b survive.
  const Case cases[] = {
      {"", {}},
      {"not json", {}},
      {"{\"url\":\"https://a/\"}", {}},
      {"[{\"url\":\"https://a/\"},{\"title\":\"no url\"}]", {}},
      {"[{\"url\":\"https://a/\"},{\"url\":\"\"}]", {}},
      {"[{\"url\":\"https://a/\"},{\"url\":7}]", {}},
      {"[{\"url\":\"https://a/\"},\"text\"]", {}},
      {"[{\"url\":\"https://a/\"},{\"url\":\"https://b/\"},{\"url\":\"\"}]",
       {"https://a/", "https://b/"}},
      {"[{\"url\":\"https://a/\",\"title\":\"A\"}]", {"https://a/"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> urls;
    for (const ExtraPane& pane : ParseExtraPanes(std::string(c.json), RowFaviconForm::kText)) {
      urls.push_back(pane.url);
    }
    EXPECT_EQ(urls, c.urls) << c.json;
  }
  // A missing value, as from a NULL column, reads as no panes, just like empty text.
  EXPECT_TRUE(ParseExtraPanes(std::nullopt, RowFaviconForm::kText).empty());
  const std::string with_icon = "[{\"url\":\"https://a/\",\"title\":\"A\",\"favicon\":\"" +
                                Text(4) + "\",\"faviconWidth\":1,\"faviconHeight\":1}]";
  // The form decides which field is filled: pixels decode into faviconPixels, here four bytes for
  // 1x1, while the text form keeps the base64 string and leaves the pixels empty.
  const std::vector<ExtraPane> pixels = ParseExtraPanes(with_icon, RowFaviconForm::kPixels);
  ASSERT_EQ(pixels.size(), 1u);
  EXPECT_EQ(pixels[0].title, "A");
  EXPECT_EQ(pixels[0].faviconPixels.size(), 4u);
  EXPECT_EQ(pixels[0].faviconWidth, 1);
  const std::vector<ExtraPane> text = ParseExtraPanes(with_icon, RowFaviconForm::kText);
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].favicon, Text(4));
  EXPECT_TRUE(text[0].faviconPixels.empty());
}

TEST_F(RowsTest, RowsReportVisibleParentsAndRootsAreNoRows) {
  const std::string folder = Folder("A", "", "F");
  const std::string top = Bookmark("A", "", "top");
  const std::string inner = Bookmark("A", folder, "inner");
  // In the store the parent of a top-level row is the Space's root folder. Rows hide that root and
  // report an empty parent instead.
  EXPECT_EQ(GetRow(store(), top)->parentId, "");
  EXPECT_EQ(GetRow(store(), inner)->parentId, folder);
  EXPECT_EQ(GetRow(store(), folder)->kind, kItemFolder);
  EXPECT_EQ(GetRow(store(), folder)->url, BookmarkRootFolderUrl);
  const std::string root = store().BookmarkRootGuidForSpace("P", "A");
  ASSERT_FALSE(root.empty());
  // The root folder exists as an item but is refused as a row, exactly like an unknown or empty
  // id.
  for (const std::string& id : {root, std::string("no-such-row"), std::string()}) {
    EXPECT_FALSE(GetRow(store(), id)) << id;
    EXPECT_FALSE(RowIsLive(store(), id)) << id;
  }
  EXPECT_TRUE(RowIsLive(store(), inner));
}

TEST_F(RowsTest, PinnedRowsFoldSplitPairsIconsAndLayouts) {
  const std::string a = Pinned("A", "a");
  ASSERT_TRUE(MakeSplitRow(store(), a, "https://b.example/", "b", "", 0, 0));
  const std::string c = Pinned("A", "c");
  ASSERT_TRUE(SetRowIcon(store(), c, "ixo:star"));
  // The second half of a pinned split is a row of its own, and its id is needed below to ask for
  // the pair from the other side.
  const std::string partner = GetRow(store(), a)->splitPartnerId;
  ASSERT_FALSE(partner.empty());

  const std::vector<LocalStoreTabRow> rows =
      ListPinnedRows(store(), "P", "A", RowFaviconForm::kText);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, a);
  EXPECT_EQ(rows[0].index, 0);
  // The second url shown on the first row is the partner row's own page; the partner gets no entry
  // of its own in the list.
  EXPECT_EQ(rows[0].secondaryUrl, "https://b.example/");
  EXPECT_EQ(rows[1].id, c);
  // This index is the position in the list, not the stored idx: the hidden partner takes up an idx
  // in the file but no place here.
  EXPECT_EQ(rows[1].index, 1) << "a split pair counts once";
  EXPECT_EQ(rows[1].icon, "ixo:star");
  EXPECT_EQ(rows[1].pinLineageId, c);

  // Asking for the partner half gives the pair.
  const std::optional<LocalStoreTabRow> pair = GetRow(store(), partner);
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->id, a);
  EXPECT_EQ(pair->splitPartnerId, partner);

  // A split row shows no icon; its layout falls back on the partner's.
  LocalStoreItem primary = *store().FindItem(a);
  // The change is made on a copy of the item and takes effect through PutItem. It gives the first
  // half an icon and removes its layout, so the reads below must ignore the one and find the other
  // on the partner.
  primary.icon = "ixo:heart";
  primary.layout.reset();
  store().PutItem(primary);
  ASSERT_TRUE(store().Save());
  EXPECT_EQ(GetRow(store(), a)->icon, "");
  EXPECT_EQ(GetRow(store(), a)->layout, "vertical");
  // "default" reads as no icon.
  ASSERT_TRUE(SetRowIcon(store(), c, ""));
  EXPECT_EQ(GetRow(store(), c)->icon, "");
}

// --- Pinned scope and pinned rows -----------------------------------------------------

TEST_F(RowsTest, ScopeNamesParseExactly) {
  // An unknown scope value gets the name "profile" rather than an empty or null text.
  EXPECT_STREQ(PinnedScopeName(static_cast<PinnedScope>(7)), "profile");
  EXPECT_STREQ(PinnedScopeName(PinnedScope::kSpace), "space");
  EXPECT_STREQ(PinnedScopeName(PinnedScope::kApp), "app");
  PinnedScope scope = PinnedScope::kApp;
  // Parsing neither folds case nor trims spaces. A refused name leaves `scope` untouched, so a
  // caller keeps the value it had; starting from kApp makes a silent reset to another scope
  // visible.
  for (const char* bad : {"Profile", " space", "app ", ""}) {
    EXPECT_FALSE(ParsePinnedScope(bad, scope)) << bad;
    EXPECT_EQ(scope, PinnedScope::kApp) << bad;
  }
  EXPECT_TRUE(ParsePinnedScope("space", scope));
  EXPECT_EQ(scope, PinnedScope::kSpace);
}

TEST_F(RowsTest, ScopesDecideWhichRowsShareAListAndWhatIsStored) {
  // A new store shares pinned rows per profile.
  Pinned("A", "one");
  Pinned("B", "two");
  EXPECT_EQ(PinnedTitles("A"), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(PinnedTitles("B"), (std::vector<std::string>{"one", "two"}));
  // False means that nothing changed, which also proves that a new store starts in the profile
  // scope.
  EXPECT_FALSE(SetPinnedScope(store(), PinnedScope::kProfile, "P", "A")) << "unchanged";

  ASSERT_TRUE(SetPinnedScope(store(), PinnedScope::kApp, "P", "A"));
  const std::string app = Pinned("A", "everywhere");
  // An app-wide row belongs to no profile and no Space, so both columns must be NULL in the file.
  EXPECT_EQ(QueryOne("SELECT ifnull(profileId,'none'), ifnull(spaceId,'none') FROM tab "
                     "WHERE guid='" + app + "';"),
            "none|none");
  // Only the last title is compared; what the scope change does with "one" and "two" is left open
  // here.
  EXPECT_EQ(PinnedTitles("B").back(), "everywhere") << "one list for every Space";
}

TEST_F(RowsTest, AddedPinnedRowsTakeTheirIdAndOnlyRealFavicons) {
  const std::string plain = AddPinnedRow(store(), "P", "A", "t", "https://t/", "", 16, 16);
  ASSERT_FALSE(plain.empty());
  // "%%%" is not base64. The row is still added, but without an icon, and the 16x16 size is
  // dropped with it.
  const std::string bad = AddPinnedRow(store(), "P", "A", "t", "https://u/", "%%%", 16, 16);
  ASSERT_FALSE(bad.empty());
  const std::string icon = AddPinnedRow(store(), "P", "A", "t", "https://v/", Text(16), 2, 2,
                                        "chosen-id");
  EXPECT_EQ(icon, "chosen-id");
  // An id already in use and an empty url both refuse the add and return an empty id.
  EXPECT_EQ(AddPinnedRow(store(), "P", "A", "t", "https://w/", "", 0, 0, "chosen-id"), "");
  EXPECT_EQ(AddPinnedRow(store(), "P", "A", "t", "", "", 0, 0), "");
  // The two refused adds left no gap: idx runs 0, 1, 2. The favicon column holds decoded bytes, so
  // its length is 16 and not that of the base64 text.
  EXPECT_EQ(Query("SELECT guid, faviconWidth, faviconHeight, length(favicon), idx FROM tab "
                  "WHERE type=1 ORDER BY idx;"),
            (std::vector<std::string>{plain + "|0|0|<null>|0", bad + "|0|0|<null>|1",
                                      "chosen-id|2|2|16|2"}));
  EXPECT_EQ(GetRow(store(), icon)->favicon, Text(16));
}

// --- Bookmark and folder rows ---------------------------------------------------------

TEST_F(RowsTest, FolderListsNeedARootAndMatchTheSpaceExactly) {
  ASSERT_TRUE(store().AddSpace("C", "P", "C", "#000000", "ixo:c", std::nullopt));
  // A Space row without its root folder: listing creates nothing.
  LocalStoreSpace bare = *store().FindSpace("C");
  // Builds a Space that names no bookmark root, to show that a listing only reads.
  bare.bookmarkRootGuid.reset();
  store().PutSpace(bare);
  ASSERT_TRUE(store().Save());
  // The item count before and after the listing would differ if it quietly made the root folder.
  const size_t items = store().items().size();
  EXPECT_TRUE(ListFolderRows(store(), "P", "C", "", RowFaviconForm::kNone).empty());
  EXPECT_EQ(store().items().size(), items);

  const std::string folder = Folder("A", "", "F");
  const std::string nested = Bookmark("A", folder, "nested");
  const std::string stray = Bookmark("A", "", "stray");
  LocalStoreItem loose = *store().FindItem(stray);
  // The item keeps its place under A's root but loses its Space. Listing needs both to match, so
  // it drops out of the folder listing and of the flat one below.
  loose.spaceId.reset();
  store().PutItem(loose);
  ASSERT_TRUE(store().Save());
  EXPECT_EQ(FolderTitles("A", ""), std::vector<std::string>{"F"})
      << "a child without Space is nobody's";
  std::vector<std::string> all;
  for (const LocalStoreTabRow& row :
       ListSpaceBookmarkRows(store(), "P", "A", RowFaviconForm::kNone)) {
    all.push_back(row.id);
  }
  std::vector<std::string> expected{folder, nested};
  // The flat listing is ordered by id, so the expected ids are sorted the same way instead of
  // relying on creation order.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected) << "flat, by id, without the root";
}

TEST_F(RowsTest, TheWholeTreeAtOnceListsEveryFolderAsItsOwnListingDoes) {
  const std::string f = Folder("A", "", "F");
  const std::string g = Folder("A", f, "G");
  const std::string a = Bookmark("A", "", "a");
  const std::string b = Bookmark("A", f, "b");
  const std::string deep = Bookmark("A", g, "deep");
  Bookmark("B", "", "elsewhere");
  const std::string stray = Bookmark("A", f, "stray");
  LocalStoreItem loose = *store().FindItem(stray);
  loose.spaceId.reset();
  store().PutItem(loose);
  // F holds G, b and the stray. Moving a to 0 gives a, G, b; moving G to 0 then gives G, a, b, the
  // order expected below.
  ASSERT_TRUE(MoveRowToFolder(store(), a, f, 0));
  ASSERT_TRUE(MoveRowToIndex(store(), g, 0));
  ASSERT_TRUE(store().Save());
  // The result maps a folder id to its items, with the empty id for the top level.
  const auto tree = ListFolderTreeItems(store(), "P", "A");
  auto titles = [&tree](const std::string& folder) {
    std::vector<std::string> out;
    const auto it = tree.find(folder);
    // A folder may have no entry in the map, and that reads as an empty list.
    if (it != tree.end()) {
      for (const LocalStoreItem* item : it->second) out.push_back(item->title);
    }
    return out;
  };
  EXPECT_EQ(titles(""), (std::vector<std::string>{"F"}));
  EXPECT_EQ(titles(f), (std::vector<std::string>{"G", "a", "b"})) << "in list order";
  EXPECT_EQ(titles(g), (std::vector<std::string>{"deep"}));
  // `deep` is a bookmark, not a folder, so it checks that both ways of listing give the same
  // answer for an id that can hold no children.
  for (const std::string& folder : {std::string(), f, g, deep}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(titles(folder), FolderTitles("A", folder));
  }
  EXPECT_TRUE(ListFolderTreeItems(store(), "P", "C").empty()) << "no root, no tree";
}

TEST_F(RowsTest, AddedBookmarksAndFoldersLandUnderARealFolder) {
  const std::string mark = Bookmark("A", "", "mark");
  const std::string untitled = AddBookmarkRow(store(), "P", "A", "", "", "https://u.example/",
                                              false, "", 0, 0);
  // The wanted parent is a bookmark, which cannot hold children. The add does not fail; the row
  // lands in the Space's root folder instead.
  const std::string under_mark = AddBookmarkRow(store(), "P", "A", mark, "child",
                                                "https://c.example/", false, Text(4), 1, 1);
  // A folder takes neither the url nor the favicon it is given: it is stored with the common
  // folder url and a NULL favicon. Its title may stay empty, and the source value 3 is kept.
  const std::string folder = AddBookmarkRow(store(), "P", "A", "", "", "https://ignored/", true,
                                            Text(4), 1, 1, /*source=*/3);
  EXPECT_EQ(AddBookmarkRow(store(), "P", "A", "", "x", "", false, "", 0, 0), "");
  EXPECT_EQ(AddBookmarkRow(store(), "P", "A", "", "x", "https://x/", false, "", 0, 0, 0, mark),
            "")
      << "the id is taken";
  ASSERT_FALSE(untitled.empty());
  ASSERT_FALSE(under_mark.empty());
  ASSERT_FALSE(folder.empty());
  const std::string root = store().BookmarkRootGuidForSpace("P", "A");
  // The parent test in the SELECT prints 1 for a row directly under A's root. The root folders
  // have no parent themselves, so the NULL filter leaves them out.
  EXPECT_EQ(Query("SELECT title, url, parentGuid='" + root + "', length(favicon), source FROM tab "
                  "WHERE type IN (2,3) AND parentGuid IS NOT NULL ORDER BY idx;"),
            (std::vector<std::string>{
                "mark|https://mark.example/|1|<null>|0",
                "https://u.example/|https://u.example/|1|<null>|0",
                "child|https://c.example/|1|4|0",
                std::string("|") + BookmarkRootFolderUrl + "|1|<null>|3",
            }));
}

// --- Edits, moves and deletes ----------------------------------------------------------

TEST_F(RowsTest, TitleIconAndUrlEditsReachTheFile) {
  const std::string mark = Bookmark("A", "", "mark", Text(4), 1);
  const std::string folder = Folder("A", "", "F");
  const std::string pin = Pinned("A", "pin");
  ASSERT_TRUE(SetRowPaneFavicon(store(), pin, false, Text(4), 1, 1));

  // An empty title is accepted for all three kinds but stored differently: the bookmark takes its
  // url as title, the pinned row and the folder stay empty.
  EXPECT_TRUE(SetRowTitle(store(), mark, ""));
  EXPECT_TRUE(SetRowTitle(store(), pin, ""));
  EXPECT_TRUE(SetRowTitle(store(), folder, ""));
  EXPECT_TRUE(SetRowIcon(store(), folder, "ixo:star"));
  EXPECT_FALSE(SetRowIcon(store(), folder, "ixo:star")) << "unchanged";
  EXPECT_TRUE(SetRowIcon(store(), folder, ""));
  EXPECT_FALSE(SetRowIcon(store(), folder, "")) << "already the default";
  EXPECT_FALSE(SetRowIcon(store(), mark, "ixo:star")) << "bookmarks have no icon";
  EXPECT_TRUE(SetRowIcon(store(), pin, "ixo:moon"));
  // The title was filled from the url earlier and does not follow this change: the file ends with
  // the old url as title and the new one as url.
  EXPECT_TRUE(SetRowUrl(store(), mark, "https://moved.example/"));
  EXPECT_TRUE(SetRowUrl(store(), pin, "https://pin2.example/"));
  // A folder has no page to change, and a bookmark may not lose its url.
  EXPECT_FALSE(SetRowUrl(store(), folder, "https://x/"));
  EXPECT_FALSE(SetRowUrl(store(), mark, ""));
  EXPECT_FALSE(SetRowTitle(store(), "no-such-row", "x"));

  // Ordering by type puts the pinned row first, then the bookmark, then the folder, whatever their
  // ids are.
  EXPECT_EQ(Query("SELECT title, url, icon, length(favicon), faviconWidth FROM tab WHERE guid IN "
                  "('" + mark + "','" + pin + "','" + folder + "') ORDER BY type, guid;"),
            (std::vector<std::string>{
                "|https://pin2.example/|ixo:moon|<null>|0",
                "https://mark.example/|https://moved.example/|default|<null>|0",
                std::string("|") + BookmarkRootFolderUrl + "|default|<null>|0",
            }))
      << "an emptied bookmark title takes its url; the url change drops the old favicon";
}

TEST_F(RowsTest, PinnedTitleEditsNeedTheCurrentScopesShape) {
  const std::string pin = Pinned("A", "pin");
  LocalStoreItem odd = *store().FindItem(pin);
  odd.spaceId = "A";  // a Space-scoped row under the profile scope
  store().PutItem(odd);
  ASSERT_TRUE(store().Save());
  // Under the profile scope pinned rows carry no Space. This one does, so it is not part of the
  // current list and the edit is refused, leaving the file as it was.
  EXPECT_FALSE(SetRowTitle(store(), pin, "renamed"));
  EXPECT_EQ(QueryOne("SELECT title FROM tab WHERE guid='" + pin + "';"), "pin");
}

TEST_F(RowsTest, MovesKeepListsNumberedAndFoldersInTheirSpace) {
  const std::string p1 = Pinned("A", "p1");
  const std::string p2 = Pinned("A", "p2");
  const std::string p3 = Pinned("A", "p3");
  // Positions outside the list are clamped: -1 means the front and 1000 the end.
  ASSERT_TRUE(MoveRowToIndex(store(), p3, -1));
  EXPECT_EQ(PinnedTitles("A"), (std::vector<std::string>{"p3", "p1", "p2"}));
  ASSERT_TRUE(MoveRowToIndex(store(), p3, 1000));
  EXPECT_EQ(PinnedTitles("A"), (std::vector<std::string>{"p1", "p2", "p3"}));
  (void)p1;
  (void)p2;

  const std::string f = Folder("A", "", "F");
  const std::string g = Folder("A", f, "G");
  const std::string a = Bookmark("A", "", "a");
  const std::string b = Bookmark("A", "", "b");
  const std::string other = Folder("B", "", "other");
  // Here -1 means the end, unlike in MoveRowToIndex. F holds G, so a goes after it, and b at 0
  // goes in front: b, G, a.
  ASSERT_TRUE(MoveRowToFolder(store(), a, f, -1));
  ASSERT_TRUE(MoveRowToFolder(store(), b, f, 0));
  EXPECT_EQ(FolderTitles("A", f), (std::vector<std::string>{"b", "G", "a"}));
  EXPECT_FALSE(MoveRowToFolder(store(), a, other, 0)) << "a folder of another Space";
  // Allowing this would cut F and G off from the root, each lying inside the other.
  EXPECT_FALSE(MoveRowToFolder(store(), f, g, 0)) << "into its own child";
  EXPECT_FALSE(MoveRowToFolder(store(), a, b, 0)) << "a bookmark is no folder";
  EXPECT_FALSE(MoveRowToFolder(store(), p1, f, 0)) << "pinned rows have no folder";
  // Turns b, G, a into a, b, G. Taking G out next leaves a and b, which must be numbered 0 and 1
  // in the file.
  ASSERT_TRUE(MoveRowToIndex(store(), a, 0));
  ASSERT_TRUE(MoveRowToFolder(store(), g, "", -1));
  EXPECT_EQ(FolderTitles("A", ""), (std::vector<std::string>{"F", "G"}));
  EXPECT_EQ(Query("SELECT title, idx FROM tab WHERE parentGuid='" + f + "' ORDER BY idx;"),
            (std::vector<std::string>{"a|0", "b|1"}));
}

TEST_F(RowsTest, DeletesTakeSplitPartnersAndWholeSubtrees) {
  const std::string pin = Pinned("A", "pin");
  ASSERT_TRUE(MakeSplitRow(store(), pin, "https://half.example/", "half", "", 0, 0));
  const std::string keep = Pinned("A", "keep");
  const std::string partner = GetRow(store(), pin)->splitPartnerId;
  // Naming the hidden half is enough: both rows of the pair go, and not just the partner.
  ASSERT_TRUE(DeleteRow(store(), partner));
  EXPECT_EQ(PinnedTitles("A"), std::vector<std::string>{"keep"});

  const std::string f = Folder("A", "", "F");
  const std::string g = Folder("A", f, "G");
  Bookmark("A", g, "deep");
  Bookmark("A", f, "near");
  const std::string survivor = Bookmark("A", "", "survivor");
  ASSERT_TRUE(DeleteRow(store(), f));
  // The root folder cannot be deleted through the row functions; an unknown id is refused in the
  // same way.
  EXPECT_FALSE(DeleteRow(store(), store().BookmarkRootGuidForSpace("P", "A")));
  EXPECT_FALSE(DeleteRow(store(), "no-such-row"));
  // Both remaining rows are renumbered to 0: `keep` stood behind the two halves of the pair, and
  // `survivor` behind F.
  EXPECT_EQ(Query("SELECT guid, idx FROM tab WHERE type=1 OR (type IN (2,3) AND "
                  "parentGuid IS NOT NULL) ORDER BY type, idx;"),
            (std::vector<std::string>{keep + "|0", survivor + "|0"}));
}

TEST_F(RowsTest, ADeletedSpaceTakesItsRowsAndKeepsItsRulesAsDeleted) {
  // The scope has to change before the pin is added, so that the pinned row carries Space A and
  // goes away with it.
  ASSERT_TRUE(SetPinnedScope(store(), PinnedScope::kSpace, "P", "A"));
  Pinned("A", "pinA");
  Bookmark("A", Folder("A", "", "F"), "markA");
  const std::string markB = Bookmark("B", "", "markB");
  LocalStoreUrlRule rule;
  rule.id = "rule-1";
  rule.spaceId = "A";
  rule.host = "example.com";
  // The rule is put into the store directly and saved, so that it is in the file before the Space
  // goes.
  store().PutUrlRule(rule);
  ASSERT_TRUE(store().Save());

  ASSERT_TRUE(DeleteSpaceRows(store(), "A"));
  EXPECT_FALSE(DeleteSpaceRows(store(), "A")) << "already gone";
  EXPECT_EQ(QueryOne("SELECT count(*) FROM tab WHERE spaceId='A';"), "0");
  EXPECT_EQ(QueryOne("SELECT count(*) FROM space WHERE spaceId='A';"), "0");
  // The rule row stays and only gets a deletion date, unlike the Space's row and its tab rows,
  // which are removed outright.
  EXPECT_EQ(QueryOne("SELECT deletedDate IS NOT NULL FROM space_url_rule WHERE id='rule-1';"),
            "1");
  EXPECT_TRUE(GetRow(store(), markB)) << "another Space keeps its rows";
}

TEST_F(RowsTest, ARebindSpaceMovesItsRowsToTheProfile) {
  // With pins scoped to a Space, pinB belongs to B and can move with it. Under the profile scope
  // it would belong to the list that A and B share.
  ASSERT_TRUE(SetPinnedScope(store(), PinnedScope::kSpace, "P", "A"));
  const std::string pin = Pinned("B", "pinB");
  const std::string mark = Bookmark("B", Folder("B", "", "F"), "markB");
  const std::string stays = Bookmark("A", "", "markA");
  ASSERT_TRUE(RebindSpaceRows(store(), "B", "Q"));
  EXPECT_FALSE(RebindSpaceRows(store(), "B", "Q")) << "already there";
  // The default Space may not be bound to another profile.
  EXPECT_FALSE(RebindSpaceRows(store(), kDefaultSpaceId, "Q"));
  EXPECT_EQ(QueryOne("SELECT profileId FROM space WHERE spaceId='B';"), "Q");
  // Counts every row of B left outside Q, so the folder around the bookmark is covered too, not
  // only the two rows checked by id below.
  EXPECT_EQ(QueryOne("SELECT count(*) FROM tab WHERE spaceId='B' AND profileId!='Q';"), "0");
  EXPECT_EQ(QueryOne("SELECT profileId FROM tab WHERE guid='" + stays + "';"), "P");
  EXPECT_EQ(ListPinnedRows(store(), "Q", "B", RowFaviconForm::kNone).size(), 1u);
  EXPECT_EQ(GetRow(store(), mark)->profileId, "Q");
  EXPECT_EQ(GetRow(store(), pin)->profileId, "Q");
}

// --- Split rows -----------------------------------------------------------------------

TEST_F(RowsTest, PinnedSplitsAddReuseAndDropTheirPartnerRow) {
  const std::string a = Pinned("A", "a");
  const std::string z = Pinned("A", "z");
  ASSERT_TRUE(MakeSplitRow(store(), a, "https://b.example/", "b", Text(4), 1, 1));
  EXPECT_EQ(PinnedTitles("A"), (std::vector<std::string>{"a+b", "z"}));
  const std::string partner = GetRow(store(), a)->splitPartnerId;
  // The new partner takes idx 1 and pushes z to 2. Both halves store the layout, "vertical" from
  // the start, and the second pane's favicon is the partner's own favicon.
  EXPECT_EQ(Query("SELECT title, idx, layout, length(favicon) FROM tab WHERE type=1 "
                  "ORDER BY idx;"),
            (std::vector<std::string>{"a|0|vertical|<null>", "b|1|vertical|4", "z|2|<null>|<null>"}))
      << "the partner row sits right after its row";
  // Changing the second pane edits the partner in place.
  ASSERT_TRUE(MakeSplitRow(store(), a, "https://c.example/", "c", "", 0, 0));
  // The partner keeps its id, so the second page changed in the existing row and no new one was
  // made.
  EXPECT_EQ(GetRow(store(), a)->splitPartnerId, partner);
  EXPECT_EQ(GetRow(store(), a)->secondaryUrl, "https://c.example/");
  // An empty second url deletes the partner and leaves a plain row.
  ASSERT_TRUE(MakeSplitRow(store(), a, "", "", "", 0, 0));
  EXPECT_EQ(PinnedTitles("A"), (std::vector<std::string>{"a", "z"}));
  // Both values are NULL again, so the two fallbacks print as "--"; a leftover partner id would
  // point to a deleted row.
  EXPECT_EQ(QueryOne("SELECT ifnull(splitPartnerGuid,'-') || ifnull(layout,'-') FROM tab WHERE "
                     "guid='" + a + "';"),
            "--");

  // The free row right after is taken as the partner, and its page replaced.
  ASSERT_TRUE(MakeSplitRow(store(), a, "https://zz.example/", "zz", "", 0, 0, z));
  // z already stands right after a and belongs to no split, so it can be claimed by id. Its old
  // title and url give way to those of the new pane.
  EXPECT_EQ(PinnedTitles("A"), std::vector<std::string>{"a+zz"});
  EXPECT_EQ(GetRow(store(), a)->splitPartnerId, z);
  // A wanted id that is taken elsewhere adds nothing.
  const std::string c = Pinned("A", "c");
  const std::string d = Pinned("A", "d");
  (void)d;
  // The wanted id belongs to the first half of another split. The call fails and must leave c a
  // plain row.
  EXPECT_FALSE(MakeSplitRow(store(), c, "https://e.example/", "e", "", 0, 0, a));
  EXPECT_EQ(PinnedTitles("A"), (std::vector<std::string>{"a+zz", "c", "d"}));
}

TEST_F(RowsTest, BookmarkSplitsKeepEverythingInTheirOwnRow) {
  const std::string mark = Bookmark("A", "", "mark");
  EXPECT_FALSE(SetRowExtraPanes(store(), mark, {{"https://x/"}})) << "no split yet";
  // Clearing panes that do not exist succeeds, while adding some needs a second pane first.
  EXPECT_TRUE(SetRowExtraPanes(store(), mark, {}));
  ASSERT_TRUE(MakeSplitRow(store(), mark, "https://two.example/", "two", Text(4), 1, 1));
  ExtraPane third{"https://three.example/", "three", Text(4), {}, 1, 1};
  ExtraPane empty{"", "skipped"};
  ExtraPane fourth{"https://four.example/", "", Text(4), {}, 0, 1};
  ExtraPane fifth{"https://five.example/", "five"};
  // The empty pane is skipped before the limit of two applies, so the fourth still gets in and the
  // fifth does not. The fourth loses its favicon because its width is 0.
  ASSERT_TRUE(SetRowExtraPanes(store(), mark, {third, empty, fourth, fifth}));
  ASSERT_TRUE(SetRowLayout(store(), mark, "horizontal"));
  EXPECT_FALSE(SetRowLayout(store(), mark, "horizontal")) << "unchanged";
  // The exact text is compared: keys stand in alphabetical order, favicons stay base64, and an
  // empty title leaves out its key, as in the last pane.
  EXPECT_EQ(QueryOne("SELECT splitExtraPanes FROM tab WHERE guid='" + mark + "';"),
            "[{\"favicon\":\"" + Text(4) +
                "\",\"faviconHeight\":1,\"faviconWidth\":1,\"title\":\"three\","
                "\"url\":\"https://three.example/\"},{\"url\":\"https://four.example/\"}]")
      << "empty panes skipped, favicons only with a size, two at most";
  const std::optional<LocalStoreTabRow> row = GetRow(store(), mark);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->secondaryFavicon, Text(4));
  ASSERT_EQ(row->extraPanes.size(), 2u);
  EXPECT_EQ(row->extraPanes[0].favicon, Text(4));
  EXPECT_EQ(row->layout, "horizontal");

  ASSERT_TRUE(SetRowExtraPanes(store(), mark, {}));
  EXPECT_EQ(QueryOne("SELECT splitExtraPanes FROM tab WHERE guid='" + mark + "';"), "<null>");
  ASSERT_TRUE(SetRowExtraPanes(store(), mark, {third}));
  // An empty second url ends the split. The extra panes were set again just before, so there is
  // something for this call to clear.
  ASSERT_TRUE(MakeSplitRow(store(), mark, "", "", "", 0, 0));
  EXPECT_EQ(QueryOne("SELECT ifnull(secondaryUrl,'-') || ifnull(secondaryTitle,'-') || "
                     "ifnull(layout,'-') || ifnull(splitExtraPanes,'-') || "
                     "ifnull(length(secondaryFavicon),'-') FROM tab WHERE guid='" + mark + "';"),
            "-----")
      << "one edit clears the second pane, layout and extra panes";
}

TEST_F(RowsTest, PinnedExtraPanesLiveOnTheNamedRowOnly) {
  const std::string a = Pinned("A", "a");
  EXPECT_FALSE(SetRowExtraPanes(store(), a, {{"https://x/"}}));
  ASSERT_TRUE(MakeSplitRow(store(), a, "https://b.example/", "b", "", 0, 0));
  const std::string partner = GetRow(store(), a)->splitPartnerId;
  // Either half's id is accepted. After both calls the panes of the second one stand on the first
  // row, and the partner's column is NULL.
  ASSERT_TRUE(SetRowExtraPanes(store(), partner, {{"https://c.example/", "c"}}));
  ASSERT_TRUE(SetRowExtraPanes(store(), a, {{"https://d.example/", "d"}}));
  EXPECT_EQ(Query("SELECT title, ifnull(splitExtraPanes,'-') FROM tab WHERE type=1 ORDER BY idx;"),
            (std::vector<std::string>{"a|[{\"title\":\"d\",\"url\":\"https://d.example/\"}]",
                                      "b|-"}));
  EXPECT_FALSE(SetRowLayout(store(), Pinned("A", "plain"), "horizontal")) << "no split";
  ASSERT_TRUE(SetRowLayout(store(), a, "horizontal"));
  EXPECT_FALSE(SetRowLayout(store(), a, "horizontal"));
  // The layout is written to both halves, though only one was named.
  EXPECT_EQ(QueryOne("SELECT group_concat(layout) FROM tab WHERE guid IN ('" + a + "','" +
                     partner + "');"),
            "horizontal,horizontal");
  // The second pane's favicon belongs to the partner's own first pane.
  ASSERT_TRUE(SetRowPaneFavicon(store(), a, /*secondPane=*/true, Text(4), 1, 1));
  // The icon shows up in the partner's own favicon column, and the secondary column stays NULL on
  // both rows. The filter on titles keeps out the extra pinned row added above.
  EXPECT_EQ(Query("SELECT length(favicon), length(secondaryFavicon) FROM tab WHERE type=1 "
                  "AND title IN ('a','b') ORDER BY idx;"),
            (std::vector<std::string>{"<null>|<null>", "4|<null>"}));
  EXPECT_FALSE(SetRowPaneFavicon(store(), Pinned("A", "alone"), true, Text(4), 1, 1));
}

TEST_F(RowsTest, SwappedPanesReportTheIdTheRowIsListedUnder) {
  const std::string a = Pinned("A", "a");
  ASSERT_TRUE(MakeSplitRow(store(), a, "https://b.example/", "b", "", 0, 0));
  const std::string partner = GetRow(store(), a)->splitPartnerId;
  // After the swap the partner comes first, so the pair is listed under the partner's id. A caller
  // has to go on with the returned id, not the one it passed in.
  EXPECT_EQ(SwapRowPanes(store(), a), partner);
  EXPECT_EQ(PinnedTitles("A"), std::vector<std::string>{"b+a"});

  const std::string mark = Bookmark("A", "", "mark", Text(4), 1);
  EXPECT_EQ(SwapRowPanes(store(), mark), "") << "no second pane";
  ASSERT_TRUE(MakeSplitRow(store(), mark, "https://two.example/", "", "", 0, 0));
  // Moves the clock from 1000 to 1500, so a time left over from creating the row cannot pass for
  // one set by the swap.
  now_ += 500;
  // A bookmark split lives in a single row, so its id stays the same.
  EXPECT_EQ(SwapRowPanes(store(), mark), mark);
  EXPECT_EQ(QueryOne("SELECT updatedDate || '|' || ifnull(contentUpdatedDate,'-') FROM tab "
                     "WHERE guid='" + mark + "';"),
            std::to_string(now_) + "|" + std::to_string(now_))
      << "a swap stamps the row's update and content times";
  // The panes trade places with all they hold: "mark" and its 4-byte favicon go to the second
  // pane. The old second pane had no icon, so the first favicon becomes NULL.
  EXPECT_EQ(QueryOne("SELECT title, url, ifnull(secondaryTitle,'-'), secondaryUrl, "
                     "ifnull(length(favicon),'-'), length(secondaryFavicon) FROM tab "
                     "WHERE guid='" + mark + "';"),
            "https://two.example/|https://two.example/|mark|https://mark.example/|-|4")
      << "a missing second title gives the old second url as the first title";
  EXPECT_EQ(SwapRowPanes(store(), "no-such-row"), "");
}

}  // namespace
}  // namespace ixo_client

namespace ixo_client {

TEST_F(RowsTest, ABatchWritesItsRowsInOneSaveWhenItEnds) {
  int notices = 0;
  // Counts the change notices, so the test sees when listeners are told as well as what is stored.
  store().SetChangeCallback([&] { ++notices; });
  {
    LocalStore::Batch batch(store());
    const std::string folder = Folder("A", "", "Batch");
    for (int i = 0; i < 30; ++i) Bookmark("A", folder, "b" + std::to_string(i));
    {
      // A batch inside a batch: its End returns true but writes nothing, since the outer one is
      // still open. The notice count of 0 below shows it.
      LocalStore::Batch inner(store());
      Pinned("A", "pin");
      EXPECT_TRUE(inner.End());
    }
    // Held back: the rows are there to read, the file and listeners wait.
    EXPECT_EQ(ListFolderRows(store(), "P", "A", folder, RowFaviconForm::kNone).size(), 30u);
    // The changed rows stay marked as dirty until the outer End saves them, although reads already
    // return them.
    EXPECT_FALSE(store().dirty().empty());
    EXPECT_EQ(notices, 0);
    EXPECT_TRUE(batch.End());
    EXPECT_TRUE(store().dirty().empty());
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(batch.End()) << "a second End does nothing";
  }
  // Leaving the scope after End must not save or notify again. This is checked before the first
  // query, which replaces the store and so drops the callback.
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(QueryOne("SELECT count(*) FROM tab WHERE type = 2 AND spaceId = 'A';"), "30");
  EXPECT_EQ(QueryOne("SELECT count(*) FROM tab WHERE type = 1 AND title = 'pin';"), "1");

  // A batch left without End still saves.
  {
    // No End is called here, so the save has to come from the batch's destructor at the closing
    // brace.
    LocalStore::Batch batch(store());
    Bookmark("B", "", "late");
  }
  EXPECT_EQ(QueryOne("SELECT count(*) FROM tab WHERE title = 'late';"), "1");
}

}  // namespace ixo_client
