// The bookmark manager's search read straight from the local database: it
// answers, row for row, what the search over the Space's folder listing
// answers, without building a row for an item that does not match.
#include "ixo_rows_fixture.h"

#include "ixo_bookmark_store_search.h"
#include "ixo_encoding.h"
#include "ixo_sidebar_model_host.h"

namespace ixo_client {
namespace {

// Compares two bookmark searches over one fixture store. Listed walks the folders through a
// callback and leaves the matching to AppendBookmarkSearchMatches, while Stored asks
// AppendStoredBookmarkMatches, which is handed the store itself. Both results pass through
// Describe, so a difference in a row's fields or in the order shows as readable text. The later
// tests use the stored search alone: one edits rows between searches, the other records which
// items reach the decorator callback.
std::string Text(size_t bytes) { return Base64Encode(std::string(bytes, '\x7f')); }

// What a row shows and carries, as one comparable text.
std::string Describe(const BookmarkManagerRow& row) {
  // The quotes and angle brackets keep empty fields visible: a top-level row reads "in ''".
  // Favicons enter by byte count and width, so two icons of equal size but different bytes
  // describe alike.
  std::string text = row.id + " in '" + row.parentId + "' " + WideToUtf8(row.title) + " <" +
                     row.url + "> " + WideToUtf8(row.secondaryTitle) + " <" + row.secondaryUrl +
                     "> icon '" + row.iconName + "' " + (row.isFolder ? "folder " : "") +
                     "items " + std::to_string(row.childCount) + " favicon " +
                     std::to_string(row.favicon.size()) + "@" + std::to_string(row.faviconWidth) +
                     " second " + std::to_string(row.secondaryFavicon.size());
  for (const BookmarkManagerPane& pane : row.extraPanes) {
    text += " pane <" + pane.url + "> " + WideToUtf8(pane.title);
  }
  return text;
}

class BookmarkStoreSearchTest : public RowsTest {
 protected:
  // The search over the folder listing, as hosts without a store walk it.
  std::vector<std::string> Listed(const std::wstring& query) {
    // Takes a folder id, with the empty id below standing for the top level. Favicons are asked
    // for as pixels because Describe counts their decoded bytes.
    const BookmarkFolderListing list = [this](const std::string& folder) {
      std::vector<SidebarRow> rows;
      for (const LocalStoreTabRow& row :
           ListFolderRows(store(), "P", "A", folder, RowFaviconForm::kPixels)) {
        rows.push_back(SidebarRowFromStoreRow(row));
      }
      return rows;
    };
    std::vector<BookmarkManagerRow> rows;
    // The query is folded to lower case before the call, here and in Stored, so ALPHA can find
    // alpha.
    AppendBookmarkSearchMatches(list, "", LowerEachUnit(query), &rows);
    return Texts(rows);
  }
  std::vector<std::string> Stored(const std::wstring& query) {
    std::vector<BookmarkManagerRow> rows;
    AppendStoredBookmarkMatches(store(), "P", "A", LowerEachUnit(query), nullptr, &rows);
    return Texts(rows);
  }
  static std::vector<std::string> Texts(const std::vector<BookmarkManagerRow>& rows) {
    std::vector<std::string> out;
    for (const BookmarkManagerRow& row : rows) out.push_back(Describe(row));
    return out;
  }
  // Keeps the order of the result, so comparing with it checks order as well as membership.
  std::vector<std::string> StoredIds(const std::wstring& query) {
    std::vector<BookmarkManagerRow> rows;
    AppendStoredBookmarkMatches(store(), "P", "A", LowerEachUnit(query), nullptr, &rows);
    std::vector<std::string> ids;
    for (const BookmarkManagerRow& row : rows) ids.push_back(row.id);
    return ids;
  }
};

TEST_F(BookmarkStoreSearchTest, AnswersWhatTheFolderListingSearchAnswers) {
  // root: alpha, Reading (cooking, Inner (delta), split), untitled, café; Space B and a
  // pinned row hold words of their own.
  const std::string alpha = Bookmark("A", "", "alpha", Text(16), 2);
  const std::string reading = Folder("A", "", "Reading");
  const std::string cooking = Bookmark("A", reading, "cooking");
  const std::string inner = Folder("A", reading, "Inner");
  const std::string delta = Bookmark("A", inner, "delta");
  const std::string split = Bookmark("A", reading, "split");
  // The second and the extra pane get words that no other item holds, so a hit on zebra, quokka or
  // pane.example has to come from a pane of this row.
  ASSERT_TRUE(MakeSplitRow(store(), split, "https://zebra.example/", "Zebra", Text(4), 1, 1));
  ASSERT_TRUE(SetRowExtraPanes(store(), split,
                               {{"https://pane.example/", "Quokka", Text(4), {}, 1, 1}}));
  const std::string untitled =
      AddBookmarkRow(store(), "P", "A", "", "", "https://untitled.example/q", false, "", 0, 0);
  // The literal is split before "ber" because a hex escape takes every hex digit that follows: in
  // one piece, \x9C would swallow the b and the e.
  const std::string cafe = AddBookmarkRow(store(), "P", "A", "", "Caf\xC3\xA9 \xC3\x9C" "ber",
                                          "https://cafe.example/", false, "", 0, 0);
  ASSERT_FALSE(untitled.empty() || cafe.empty());
  ASSERT_TRUE(SetRowIcon(store(), reading, "star"));
  Bookmark("B", "", "elsewhere");
  Pinned("A", "pinnedword");

  struct Case {
    const wchar_t* query;
    std::vector<std::string> ids;  // the stored search's answer
  };
  // The query "e" lists the whole tree in order, a folder before its contents: Reading, cooking,
  // Inner, delta, split, then the later root items. Cooking has no e in its title and matches
  // through ".example" in its url. "%" finds nothing, so it is plain text and no wildcard.
  const Case cases[] = {
      {L"ALPHA", {alpha}},
      {L"e", {alpha, reading, cooking, inner, delta, split, untitled, cafe}},
      {L"inner", {inner}},
      {L"delta", {delta}},
      {L"zebra", {split}},
      {L"pane.example", {split}},
      {L"quokka", {split}},
      {L"untitled.example/q", {untitled}},
      {L"folders", {}},
      {L"caf\u00e9", {cafe}},
      {L"\u00dcBER", {cafe}},
      {L"elsewhere", {}},
      {L"pinnedword", {}},
      {L"%", {}},
      {L"zzzz", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.query));
    // The fixed ids catch an error that both searches share; the next check compares the full
    // rows.
    EXPECT_EQ(StoredIds(c.query), c.ids);
    EXPECT_EQ(Stored(c.query), Listed(c.query));
  }
}

TEST_F(BookmarkStoreSearchTest, AnEditAddOrDeleteShowsInTheNextSearch) {
  const std::string reading = Folder("A", "", "Reading");
  const std::string kept = Bookmark("A", reading, "walnut");
  const std::string renamed = Bookmark("A", "", "almond");
  // Searching before the edits matters: anything remembered from these answers would show up as a
  // stale result below.
  ASSERT_EQ(StoredIds(L"walnut"), (std::vector<std::string>{kept}));
  ASSERT_TRUE(StoredIds(L"pecan").empty());
  ASSERT_TRUE(SetRowTitle(store(), renamed, "pecan walnut"));
  const std::string added = Bookmark("A", reading, "walnuts");
  EXPECT_EQ(StoredIds(L"walnut"), (std::vector<std::string>{kept, added, renamed}))
      << "tree order: the folder's items before the later root item";
  std::vector<BookmarkManagerRow> rows;
  AppendStoredBookmarkMatches(store(), "P", "A", L"pecan", nullptr, &rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].title, L"pecan walnut") << "the new title is shown";
  ASSERT_TRUE(DeleteRow(store(), kept));
  EXPECT_EQ(StoredIds(L"walnut"), (std::vector<std::string>{added, renamed}));
  ASSERT_TRUE(MoveRowToFolder(store(), renamed, reading, 0));
  // The search appends to the vector, so the earlier match has to go before the size is checked
  // again.
  rows.clear();
  AppendStoredBookmarkMatches(store(), "P", "A", L"pecan", nullptr, &rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].parentId, reading) << "a move shows its new folder";
}

TEST_F(BookmarkStoreSearchTest, TheDecoratorSeesOnlyTheMatches) {
  for (int i = 0; i < 50; ++i) Bookmark("A", "", "plain" + std::to_string(i));
  const std::string wanted = Bookmark("A", "", "wanted");
  std::vector<std::string> decorated;
  std::vector<BookmarkManagerRow> rows;
  AppendStoredBookmarkMatches(
      store(), "P", "A", L"wanted",
      [&decorated](const LocalStoreItem& item, SidebarRow* row) {
        decorated.push_back(item.guid);
        // Sixteen bytes are a 2x2 icon at four bytes a pixel. The bookmark was added without a
        // favicon, so these bytes can come only from the decorator.
        row->favicon.assign(16, 0x40);
        row->faviconWidth = row->faviconHeight = 2;
      },
      &rows);
  EXPECT_EQ(decorated, (std::vector<std::string>{wanted}));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].favicon, std::vector<uint8_t>(16, 0x40)) << "the decorated row is shown";
}

}  // namespace
}  // namespace ixo_client
