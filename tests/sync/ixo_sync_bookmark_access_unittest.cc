// The bookmark access over a real local database on a user-interface
// thread of its own: the snapshot of every Space's tree, batches written in
// one transaction or not at all, the cache after each, and a closed or
// unreachable database.
#include "ixo_sync_bookmark_access.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_sync_access_test_fixture.h"

namespace ixo_client {
namespace {

// guid, Space, parent ("-" for a child of the Space's root), idx.
std::vector<std::string> Describe(const std::vector<LocalBookmark>& rows) {
  // Keeps the rows in the order given, so comparing two descriptions also compares the order of
  // the rows.
  std::vector<std::string> out;
  for (const LocalBookmark& row : rows) {
    out.push_back(row.guid.str() + "|" + row.spaceId.str() + "|" + row.parentGuid.value_or("-") +
                  "|" + std::to_string(row.idx));
  }
  return out;
}

// Every test starts from the same two trees: Space A with folder f1 at 0, holding c1, and bookmark
// b2 at 1; Space B with bookmark x at 0. Tests drive the access from their own thread and reach
// the store itself through OnUi.
class IxoSyncBookmarkAccessTest : public SyncAccessTest {
 protected:
  void SetUp() override {
    // Opens the store, so it has to run before any Space can be added.
    SyncAccessTest::SetUp();
    OnUi([this] {
      ASSERT_TRUE(store_->AddSpace("A", "P", "A", "#000000", "ixo:a", std::nullopt));
      ASSERT_TRUE(store_->AddSpace("B", "P", "B", "#000000", "ixo:b", std::nullopt));
      // The roots exist once the Spaces do. Their guids are kept for placing rows by hand and for
      // leaving the roots out of file queries.
      rootA_ = store_->BookmarkRootGuidForSpace("P", "A");
      rootB_ = store_->BookmarkRootGuidForSpace("P", "B");
      // f1 must exist before c1, which names it as its parent.
      ASSERT_EQ(store_->AddFolder("P", "A", std::nullopt, 0, "Folder", "f1", 0), "f1");
      Add("b2", "A", std::nullopt, 1);
      Add("c1", "A", "f1", 0);
      Add("x", "B", std::nullopt, 0);
    });
  }

  // User-interface thread only.
  void Add(const std::string& guid, const std::string& space,
           std::optional<std::string> parent = std::nullopt, std::optional<int32_t> index = {}) {
    // The guid doubles as title and as the end of the address, so a row that turns up in a result
    // can be recognised by any of them.
    BookmarkAddRequest request;
    request.profileId = "P";
    request.spaceId = space;
    request.parentGuid = std::move(parent);
    request.index = index;
    request.guid = guid;
    request.title = guid;
    request.url = "https://example.com/" + guid;
    ASSERT_EQ(store_->AddBookmark(request), guid);
  }

  // Builds a create op with dates 500 and 600. The store's clock stands at other values, so a row
  // in the file shows whether it kept the op's dates or was stamped on writing.
  static BookmarkApplyOp Create(const std::string& guid, const std::string& space,
                                std::optional<std::string> parent, int32_t idx, bool folder) {
    BookmarkApplyOp op;
    op.kind = BookmarkApplyOpKind::CreateRow;
    op.newGuid = guid;
    op.newSyncId = "sync-" + guid;
    op.spaceId = space;
    op.profileId = "P";
    op.parentGuid = std::move(parent);
    op.idx = idx;
    op.isFolder = folder;
    op.title = guid;
    // Folders get this address too, but the file query below expects the store to write its own
    // folder address for them.
    op.url = "https://synced.example/" + guid;
    op.createdDate = 500;
    op.contentUpdatedDate = 600;
    return op;
  }
  // Fills in just the kind and the row it is aimed at; the caller sets the fields that kind reads.
  static BookmarkApplyOp Target(BookmarkApplyOpKind kind, const std::string& guid) {
    BookmarkApplyOp op;
    op.kind = kind;
    op.localGuid = guid;
    return op;
  }

  // The access's cached rows, ids and folders against a walk of the
  // database as it is now.
  void ExpectCacheIsDatabase(IxoSyncBookmarkAccess& access, const std::string& name);

  std::string rootA_;
  std::string rootB_;
};

TEST_F(IxoSyncBookmarkAccessTest, ReadAllWalksEverySpaceTreeOnTheUserInterfaceThread) {
  OnUi([this] {
    // A row with no Space or profile columns, one with empty ones, an
    // orphan under a missing parent and a Space that shares A's root.
    LocalStoreItem bare;
    // Leaves Space and profile unset. Such a row is read as belonging to "default-space" and
    // "Default", even though its parent is A's root.
    bare.guid = "bare";
    bare.type = kItemBookmark;
    bare.idx = 5;
    bare.parentGuid = rootA_;
    bare.syncId = "sync-bare";
    store_->PutItem(bare);
    // A copy whose Space and profile are present but empty. They must stay empty in the snapshot
    // and not turn into the defaults.
    LocalStoreItem empty = bare;
    empty.guid = "empty";
    empty.spaceId = "";
    empty.profileId = "";
    // Without this the copy would repeat the sync id of "bare".
    empty.syncId.reset();
    store_->PutItem(empty);
    LocalStoreItem orphan = bare;
    orphan.guid = "orphan";
    // No walk from a root reaches this row, so it must be absent from the rows, yet its sync id
    // must still be listed.
    orphan.parentGuid = "gone";
    orphan.syncId = "sync-orphan";
    store_->PutItem(orphan);
    // C names A's root as its own. The rows under that root must still come out once.
    store_->PutSpace({"C", "P", "C", "#000000", "ixo:c", 9, 0, 0, rootA_});
    ASSERT_TRUE(store_->Save());
  });
  IxoSyncBookmarkAccess access(Runner(), Hooks());
  std::vector<LocalBookmark> rows;
  ASSERT_TRUE(access.ReadAll(&rows));
  // Rows come grouped by Space id in byte order: the empty id, A, B, then "default-space". Within
  // a Space the root's children come first by index, then the rows inside folders.
  EXPECT_EQ(Describe(rows),
            (std::vector<std::string>{"empty||-|5", "f1|A|-|0", "b2|A|-|1", "c1|A|f1|0",
                                      "x|B|-|0", "bare|default-space|-|5"}));
  for (const LocalBookmark& row : rows) {
    if (row.guid == "bare") {
      EXPECT_EQ(row.profileId, "Default");
    }
    if (row.guid == "empty") {
      EXPECT_EQ(row.profileId, "");
    }
    if (row.guid == "f1") {
      EXPECT_TRUE(row.isFolder);
      EXPECT_EQ(row.url, BookmarkRootFolderUrl);
    }
  }
  // No parent means the top of the Space. "bare" and "empty" sit under the same root but belong to
  // other Spaces, so they are not listed for A.
  EXPECT_EQ(Describe(access.ChildrenOf(std::nullopt, "A")),
            (std::vector<std::string>{"f1|A|-|0", "b2|A|-|1"}));
  EXPECT_EQ(Describe(access.ChildrenOf("f1", "A")), (std::vector<std::string>{"c1|A|f1|0"}));
  // Parent and Space must both match: f1 exists, but not in B.
  EXPECT_TRUE(access.ChildrenOf("f1", "B").empty());
  EXPECT_EQ(access.IsFolder("f1"), true);
  EXPECT_EQ(access.IsFolder("c1"), false);
  // The answer has three states: folder, bookmark, and not a row of the snapshot.
  EXPECT_EQ(access.IsFolder(rootA_), std::nullopt) << "roots are never rows";
  EXPECT_FALSE(access.Contains("orphan"));
  std::set<std::string> ids;
  ASSERT_TRUE(access.LocalSyncIds(&ids));
  // The ids cover rows outside every tree as well, so "sync-orphan" counts as in use.
  EXPECT_EQ(ids, (std::set<std::string>{"sync-bare", "sync-orphan"}));
  std::vector<LocalBookmark> cached;
  ASSERT_TRUE(access.CachedRows(&cached));
  EXPECT_EQ(Describe(cached), Describe(rows));
  EXPECT_EQ(off_ui_calls_, 0);
  EXPECT_TRUE(writing_calls_.empty()) << "a read writes nothing";

  // An edit in the user interface shows only after the next read.
  OnUi([this] { Add("later", "B"); });
  // Lookups answer from the last snapshot and do not go to the store, so the row shows once
  // ReadAll has run again.
  EXPECT_FALSE(access.Contains("later"));
  ASSERT_TRUE(access.CachedRows(&cached));
  EXPECT_EQ(cached.size(), rows.size());
  ASSERT_TRUE(access.ReadAll(&rows));
  EXPECT_TRUE(access.Contains("later"));
}

TEST_F(IxoSyncBookmarkAccessTest, BatchCreatesMovesRenamesAndDeletesInOneWrite) {
  IxoSyncBookmarkAccess access(Runner(), Hooks());
  std::vector<LocalBookmark> rows;
  ASSERT_TRUE(access.ReadAll(&rows));
  // Binds an id to a row that the same batch deletes further on, so the later op must see the row
  // as the earlier one left it.
  BookmarkApplyOp bind = Target(BookmarkApplyOpKind::BindSyncId, "b2");
  bind.syncId = "sync-b2";
  BookmarkApplyOp move = Target(BookmarkApplyOpKind::MoveRow, "c1");
  // This parent does not exist yet. The op works because the batch creates the folder before it,
  // and ops take effect in order.
  move.newParentGuid = "new-folder";
  move.newSpaceId = "B";
  move.newIdx = 0;
  move.locationChanged = true;
  BookmarkApplyOp rename = Target(BookmarkApplyOpKind::EditRow, "x");
  rename.editTitle = "Renamed";
  rename.editUrl = "https://renamed.example/";
  rename.editSecondaryUrl = std::optional<std::string>("https://second.example/");
  BookmarkApplyOp remove_b2 = Target(BookmarkApplyOpKind::DeleteRow, "b2");
  // The order matters: new-folder precedes the rows put into it, and c1 leaves f1 before f1 is
  // deleted, since deleting a folder that still has children is refused.
  const std::vector<BookmarkApplyOp> batch = {
      bind,
      Create("new-folder", "B", std::nullopt, 1, true),
      Create("new-mark", "B", "new-folder", 1, false),
      move,
      rename,
      remove_b2,
      Target(BookmarkApplyOpKind::DeleteRow, "f1"),  // empty once c1 moved
  };
  // Moves the clock so that rows touched by this batch can be told from those of SetUp, which
  // carry 1000.
  clock_->now = 7000;
  // Forgets the saves made while the trees were set up; those ran with sync not writing.
  saves_seen_writing_.clear();
  ASSERT_EQ(access.Apply(batch), BookmarkApplyResult::Applied);
  EXPECT_EQ(items_changed_, 1);
  // One pair for the whole batch. The flag has to cover the save, or the change callback would see
  // the rows as the user's own edits.
  EXPECT_EQ(writing_calls_, (std::vector<bool>{true, false}));
  ASSERT_FALSE(saves_seen_writing_.empty());
  for (bool seen : saves_seen_writing_) EXPECT_TRUE(seen) << "a save ran while sync was not writing";
  EXPECT_EQ(off_ui_calls_, 0);

  // The cache is the database right after the batch, with no further read.
  std::vector<LocalBookmark> cached;
  ASSERT_TRUE(access.CachedRows(&cached));
  // b2 and f1 are gone. c1 took index 0 in the new folder, in front of new-mark at 1, and
  // new-folder follows x at the top of B.
  EXPECT_EQ(Describe(cached), (std::vector<std::string>{"x|B|-|0", "new-folder|B|-|1",
                                                        "c1|B|new-folder|0",
                                                        "new-mark|B|new-folder|1"}));
  EXPECT_FALSE(access.Contains("f1"));
  EXPECT_EQ(access.IsFolder("new-folder"), true);

  // Reads the file and not the cache, and comes last because QueryFile closes the store. The moved
  // c1 has 7000 as its location date and the edited x has it as its content date, while the
  // created rows keep 500 and 600. Rows at the top of B show the root's guid here, where the
  // snapshot shows no parent.
  EXPECT_EQ(QueryFile("SELECT guid, spaceId, parentGuid, idx, syncId, title, url, secondaryUrl, "
                      "createdDate, contentUpdatedDate, locationUpdatedDate FROM tab "
                      "WHERE type IN (2, 3) AND guid NOT IN ('" + rootA_ + "', '" + rootB_ +
                      "') ORDER BY guid"),
            (std::vector<std::string>{
                "c1|B|new-folder|0|<null>|c1|https://example.com/c1|<null>|1000|<null>|7000",
                "new-folder|B|" + rootB_ + "|1|sync-new-folder|new-folder|" +
                    BookmarkRootFolderUrl + "|<null>|500|600|<null>",
                "new-mark|B|new-folder|1|sync-new-mark|new-mark|https://synced.example/new-mark|"
                "<null>|500|600|<null>",
                "x|B|" + rootB_ + "|0|<null>|Renamed|https://renamed.example/|"
                "https://second.example/|1000|7000|<null>",
            }));
}

// A batch that fails at any op leaves the database as it was: nothing of the
// ops before the failing one is written, no item change is announced, and
// the cache shows the database as it is.
struct FailingBatchCase {
  const char* name;
  BookmarkApplyResult expected;
  // The one op that fails. The test puts it between ops that would succeed by themselves.
  BookmarkApplyOp failing;
};

// Each case runs as a test of its own with a fresh database, so one refused batch cannot affect
// the next.
class IxoSyncBookmarkAccessFailureTest
    : public IxoSyncBookmarkAccessTest,
      public ::testing::WithParamInterface<FailingBatchCase> {};

BookmarkApplyOp Failing(BookmarkApplyOpKind kind, const std::string& guid,
                        std::optional<std::string> sync_id = std::nullopt,
                        std::optional<std::string> new_parent = std::nullopt) {
  // Sets the fields of several kinds at once, with the guid as both target and new row, so one
  // helper serves every line of the table.
  BookmarkApplyOp op;
  op.kind = kind;
  op.localGuid = guid;
  op.newGuid = guid;
  op.syncId = sync_id.value_or("");
  op.spaceId = op.newSpaceId = "A";
  op.profileId = "P";
  op.newParentGuid = std::move(new_parent);
  op.url = "https://example.com/dup";
  return op;
}

// Each refusal follows from the starting trees: f1 still holds c1, the guid x is already taken in
// B, c1 gets the id "sync-c1" in the test, c1 lies inside f1, and no row is called "missing".
const FailingBatchCase kFailingBatches[] = {
    {"DeleteOfAFolderWithChildren", BookmarkApplyResult::FolderNotEmpty,
     Failing(BookmarkApplyOpKind::DeleteRow, "f1")},
    {"CreateOfAnExistingGuid", BookmarkApplyResult::RowConflict,
     Failing(BookmarkApplyOpKind::CreateRow, "x")},
    {"BindOverADifferentSyncId", BookmarkApplyResult::RowConflict,
     Failing(BookmarkApplyOpKind::BindSyncId, "c1", "other-id")},
    {"MoveUnderItsOwnChild", BookmarkApplyResult::Failed,
     Failing(BookmarkApplyOpKind::MoveRow, "f1", std::nullopt, "c1")},
    {"EditOfAMissingRow", BookmarkApplyResult::Failed,
     Failing(BookmarkApplyOpKind::EditRow, "missing")},
};

TEST_P(IxoSyncBookmarkAccessFailureTest, NothingOfTheBatchIsWritten) {
  OnUi([this] {
    LocalStoreItem* c1 = store_->FindItem("c1");
    // Gives c1 an id beforehand, so that the case binding "other-id" meets a different one.
    c1->syncId = "sync-c1";
    store_->PutItem(*c1);
    ASSERT_TRUE(store_->Save());
  });
  std::vector<std::string> before;
  OnUi([&] {
    // Records title, index and sync id of all rows, roots included, from the store's memory, to be
    // compared after the refusal.
    for (const auto& [guid, row] : store_->items()) {
      before.push_back(guid.str() + "|" + row.title.str() + "|" + std::to_string(row.idx) + "|" +
                       row.syncId.value_or("-"));
    }
  });
  IxoSyncBookmarkAccess access(Runner(), Hooks());
  std::vector<LocalBookmark> rows;
  ASSERT_TRUE(access.ReadAll(&rows));
  BookmarkApplyOp rename = Target(BookmarkApplyOpKind::EditRow, "b2");
  rename.editTitle = "never saved";
  // Two good ops come before the failing one and one after it. "fresh" goes in at index 0 of A,
  // which pushes its siblings along, so an incomplete rollback would show in their indexes as well
  // as in the title of b2.
  const std::vector<BookmarkApplyOp> batch = {
      Create("fresh", "A", std::nullopt, 0, false), rename, GetParam().failing,
      Create("after", "B", std::nullopt, 0, false)};
  saves_seen_writing_.clear();
  EXPECT_EQ(access.Apply(batch), GetParam().expected);
  EXPECT_EQ(items_changed_, 0);
  // The flag is turned off after a failure too. Left on, it would make the user's later edits pass
  // for sync's own.
  EXPECT_EQ(writing_calls_, (std::vector<bool>{true, false}));
  EXPECT_TRUE(saves_seen_writing_.empty()) << "a failed batch saved rows";

  std::vector<std::string> after;
  OnUi([&] {
    for (const auto& [guid, row] : store_->items()) {
      after.push_back(guid.str() + "|" + row.title.str() + "|" + std::to_string(row.idx) + "|" +
                      row.syncId.value_or("-"));
    }
  });
  EXPECT_EQ(after, before);
  std::vector<LocalBookmark> cached;
  // Contrast with a closed store, which leaves no cache at all: here the store could be read, so
  // the rows are available.
  ASSERT_TRUE(access.CachedRows(&cached)) << "the cache is refreshed after a failed batch";
  EXPECT_EQ(Describe(cached), Describe(rows));
  EXPECT_FALSE(access.Contains("fresh"));
  // Memory could be put right while the file is not, so the file is asked as well. This closes the
  // store and therefore comes last.
  EXPECT_EQ(QueryFile("SELECT count(*) FROM tab WHERE guid IN ('fresh', 'after') "
                      "OR title = 'never saved'"),
            (std::vector<std::string>{"0"}));
}

INSTANTIATE_TEST_SUITE_P(Batches, IxoSyncBookmarkAccessFailureTest,
                         ::testing::ValuesIn(kFailingBatches),
                         [](const auto& info) { return std::string(info.param.name); });

// Store ops for the fold table: kind, guid, parent ("" for the Space's root),
// Space, index, and a sync id or new title where the kind reads one.
sync::LocalBookmarkOp StoreOp(sync::LocalBookmarkOpKind kind, const std::string& guid,
                              const std::string& parent = "", const std::string& space = "A",
                              int32_t index = 0, const std::string& text = "") {
  // Builds the op the store itself takes, below the access. An empty parent leaves parentGuid
  // unset, which stands for the Space's root.
  sync::LocalBookmarkOp op;
  op.kind = kind;
  op.guid = guid;
  if (!parent.empty()) op.parentGuid = parent;
  op.spaceId = space;
  op.profileId = "P";
  op.index = index;
  op.title = guid;
  op.url = "https://synced.example/" + guid;
  // The text argument means an id for a bind and a title for an update. A create ignores it and
  // derives its id from the guid.
  if (kind == sync::LocalBookmarkOpKind::bindSyncId) op.syncId = text;
  if (kind == sync::LocalBookmarkOpKind::create) op.syncId = "sync-" + guid;
  if (kind == sync::LocalBookmarkOpKind::update) {
    op.newTitle = text;
    op.newUrl = "https://renamed.example/" + guid;
  }
  return op;
}

// A row created under "f1" with the sync id given.
sync::LocalBookmarkOp CreatedWithId(const std::string& guid, int32_t index,
                                    const std::string& sync_id) {
  // Replaces the derived id, so that cases can choose ids that are hard to tell apart or to order.
  sync::LocalBookmarkOp op = StoreOp(sync::LocalBookmarkOpKind::create, guid, "f1", "A", index);
  op.syncId = sync_id;
  return op;
}

sync::LocalBookmarkOp StoreFolder(const std::string& guid, const std::string& parent = "",
                                  const std::string& space = "A", int32_t index = 0) {
  sync::LocalBookmarkOp op = StoreOp(sync::LocalBookmarkOpKind::create, guid, parent, space, index);
  op.isFolder = true;
  return op;
}

// Every field of every row.
std::vector<std::string> DescribeFully(const std::vector<LocalBookmark>& rows) {
  // Absent optional texts become "-" and absent dates -1, so absent and empty values give
  // different lines.
  std::vector<std::string> out;
  for (const LocalBookmark& row : rows) {
    out.push_back(row.syncId.value_or("-") + "|" + row.guid.str() + "|" + row.spaceId.str() +
                  "|" + row.profileId.str() + "|" + row.parentGuid.value_or("-") + "|" +
                  std::to_string(row.idx) + "|" + (row.isFolder ? "folder" : "mark") + "|" +
                  row.title.str() + "|" + row.url.str() + "|" + row.secondaryUrl.value_or("-") +
                  "|" +
                  row.secondaryTitle.value_or("-") + "|" + std::to_string(row.source) + "|" +
                  std::to_string(row.createdDate) + "|" +
                  std::to_string(row.contentUpdatedDate.value_or(-1)) + "|" +
                  std::to_string(row.locationUpdatedDate.value_or(-1)));
  }
  return out;
}

void IxoSyncBookmarkAccessTest::ExpectCacheIsDatabase(IxoSyncBookmarkAccess& access,
                                                      const std::string& name) {
  // Takes the cache as it stands, with no read before it, and compares it with a snapshot built
  // afresh on the user-interface thread. A ReadAll here would repair the very differences this
  // looks for.
  std::vector<LocalBookmark> cached;
  ASSERT_TRUE(access.CachedRows(&cached)) << name;
  BookmarkSnapshot walked;
  OnUi([&] { walked = BuildBookmarkSnapshot(*store_); });
  EXPECT_EQ(DescribeFully(cached), DescribeFully(walked.rows)) << name;
  std::set<std::string> ids;
  ASSERT_TRUE(access.LocalSyncIds(&ids)) << name;
  EXPECT_EQ(ids, walked.syncIds.ToSet()) << name;
  for (const LocalBookmark& row : walked.rows) {
    // Asks by guid as well, since a list with the right rows does not prove that lookups find
    // them.
    EXPECT_EQ(access.IsFolder(row.guid), row.isFolder) << name << " " << row.guid;
  }
}

void ExpectSameSnapshot(const BookmarkSnapshot& folded, const BookmarkSnapshot& walked,
                        const std::string& name) {
  EXPECT_EQ(DescribeFully(folded.rows), DescribeFully(walked.rows)) << name;
  // Repeats included: an id two rows hold stays listed while either does.
  std::vector<std::string> folded_ids, walked_ids;
  // Reads the entries and not a set: a set would hide an id that was dropped while a second row
  // still holds it.
  for (const auto& entry : folded.syncIds.entries()) folded_ids.push_back(*entry.id);
  for (const auto& entry : walked.syncIds.entries()) walked_ids.push_back(*entry.id);
  EXPECT_EQ(folded_ids, walked_ids) << name;
  // Strings compare as unsigned bytes, so "sync-id" comes before "sync-id-\x7f", that before
  // "sync-id-\xc3\xa9", and an id starting with \xc3 comes after "z-id".
  EXPECT_TRUE(std::is_sorted(folded_ids.begin(), folded_ids.end())) << name << ": not in byte order";
  // Every row is found where it is, by its guid.
  for (size_t i = 0; i < folded.rows.size(); ++i) {
    const std::string& guid = folded.rows[i].guid;
    // Compares addresses: the lookup must lead to the element in this vector, not to an equal row
    // elsewhere or to a place it held before the fold shifted it.
    EXPECT_EQ(folded.RowOf(guid), &folded.rows[i]) << name << " " << guid;
  }
  EXPECT_EQ(folded.roots, walked.roots) << name;
  // The folded fingerprint must equal the one from a full walk, or a later comparison would report
  // a change where there is none.
  EXPECT_EQ(folded.fingerprint, walked.fingerprint) << name << ": the fingerprint went astray";
}

// Each batch, written one after another to the same database, is folded
// into the snapshot taken before it; the result must be what a walk of
// every row gives. Where the batch reaches rows it did not write (a parent
// arriving after its rows), the fold refuses and the walk is taken.
TEST_F(IxoSyncBookmarkAccessTest, BatchesFoldedIntoTheSnapshotEqualAWalkOfEveryRow) {
  using Kind = sync::LocalBookmarkOpKind;
  // One batch and whether it can be folded. The cases share one database and build on each other,
  // so moving or removing one changes what the later ones start from.
  struct Case {
    const char* name;
    std::function<void()> before;  // a change of the user's before the snapshot
    std::vector<sync::LocalBookmarkOp> ops;
    bool folds;
  };
  // F2 shows the dependence: it is created in A with d1, moves to B, comes back under f1, takes in
  // c1 and is deleted once both rows are gone. Likewise "sync-shared" is bound to b2 and x, and
  // must remain listed after x is deleted.
  const std::vector<Case> cases = {
      {"a folder and its row created together", nullptr,
       {StoreFolder("F2", "", "A", 2), StoreOp(Kind::create, "d1", "F2")}, true},
      {"a row put first in a folder renumbers the rows after it", nullptr,
       {StoreOp(Kind::create, "e1", "f1", "A", 0)}, true},
      {"a rename with a new address", nullptr,
       {StoreOp(Kind::update, "c1", "", "A", 0, "Renamed")}, true},
      {"sync ids bound, one of them on two rows", nullptr,
       {StoreOp(Kind::bindSyncId, "b2", "", "A", 0, "sync-shared"),
        StoreOp(Kind::bindSyncId, "x", "", "A", 0, "sync-shared")},
       true},
      {"a folder moves to another Space with its rows", nullptr,
       {StoreOp(Kind::move, "F2", "", "B", 0)}, true},
      {"a folder moves under a folder of the first Space", nullptr,
       {StoreOp(Kind::move, "F2", "f1", "A", 1)}, true},
      {"a row moves between folders and Spaces", nullptr,
       {StoreOp(Kind::move, "c1", "F2", "A", 0)}, true},
      {"rows deleted before their folder", nullptr,
       {StoreOp(Kind::remove, "c1"), StoreOp(Kind::remove, "d1"), StoreOp(Kind::remove, "F2")},
       true},
      {"one of two rows with a sync id deleted", nullptr, {StoreOp(Kind::remove, "x")}, true},
      // Ids alike in their first eight bytes, or in bytes above 0x7f, are
      // told apart and ordered as bytes.
      {"sync ids alike up to their ninth byte or past ASCII", nullptr,
       {CreatedWithId("k1", 6, "sync-id-\xc3\xa9" "b"), CreatedWithId("k2", 7, "sync-id-\x7f"),
        CreatedWithId("k3", 8, "\xc3\xa9-id"), CreatedWithId("k4", 9, "z-id"),
        CreatedWithId("k5", 10, "sync-id")},
       true},
      {"an alike id goes with its row and another comes", nullptr,
       {StoreOp(Kind::remove, "k2"), CreatedWithId("k6", 0, "sync-id-\xc3\xa9" "a")}, true},
      {"a row whose parent is missing, and another row's batch", [this] {
         // Put straight into the store, because its parent "late" does not exist until the next
         // case creates it. Until then the row must stay out of the snapshot without stopping an
         // unrelated batch from folding.
         LocalStoreItem orphan;
         orphan.guid = "orphan";
         orphan.type = kItemBookmark;
         orphan.parentGuid = "late";
         orphan.spaceId = "A";
         orphan.profileId = "P";
         orphan.syncId = "sync-orphan";
         store_->PutItem(orphan);
         ASSERT_TRUE(store_->Save());
       },
       {StoreOp(Kind::create, "g1", "f1", "A", 5)}, true},
      {"the missing parent arrives after its row", nullptr, {StoreFolder("late", "", "A", 0)},
       false},
      {"a folder with its row moves under another folder", nullptr,
       {StoreOp(Kind::move, "late", "f1", "A", 0)}, true},
      {"rows created under a folder no root reaches and under one a root does", [this] {
         // A folder whose own parent does not exist. h1 and h2 are stored under it but must not
         // enter the rows, while h3 of the same batch must.
         LocalStoreItem loose;
         loose.guid = "loose";
         loose.type = kItemFolder;
         loose.url = BookmarkRootFolderUrl;
         loose.parentGuid = "nowhere";
         loose.spaceId = "A";
         loose.profileId = "P";
         store_->PutItem(loose);
         ASSERT_TRUE(store_->Save());
       },
       {StoreOp(Kind::create, "h1", "loose", "A", 0), StoreOp(Kind::create, "h2", "loose", "A", 1),
        StoreOp(Kind::create, "h3", "f1", "A", 0)},
       true},
  };
  for (const Case& c : cases) {
    OnUi([&] {
      if (c.before) c.before();
      // Taken after the user's change and before the batch, so the batch is the only difference
      // the fold has to account for.
      BookmarkSnapshot snapshot = BuildBookmarkSnapshot(*store_);
      // Made before the ops are applied, while the store still shows the rows as they were; Into
      // runs after them, when the new state is there to be read.
      BookmarkBatchFold fold(*store_, c.ops);
      ASSERT_EQ(store_->ApplyBookmarkOps(c.ops), sync::LocalBookmarkOpResult::ok) << c.name;
      const bool folded = fold.Into(snapshot);
      EXPECT_EQ(folded, c.folds) << c.name;
      // After a refusal the snapshot is not compared. The next case builds its own by a walk.
      if (folded) ExpectSameSnapshot(snapshot, BuildBookmarkSnapshot(*store_), c.name);
    });
  }
  OnUi([&] {
    const BookmarkSnapshot last = BuildBookmarkSnapshot(*store_);
    EXPECT_TRUE(last.RowOf("orphan")) << "the late parent took its row in";
    EXPECT_FALSE(last.RowOf("h1")) << "no root reaches the loose folder";
    EXPECT_TRUE(last.syncIds.contains("sync-shared"));
    // Counts entries with repeats against distinct ids. They agree at the end because x, the
    // second holder of "sync-shared", was deleted.
    EXPECT_EQ(last.syncIds.size(), last.syncIds.ToSet().size()) << "no id is held twice";
  });
}

// The cache's rows hold the store rows' own texts, not copies of them, so
// a large tree is not held twice; rows a batch made are held the same way.
TEST_F(IxoSyncBookmarkAccessTest, CachedRowsHoldTheStoreRowsOwnTexts) {
  IxoSyncBookmarkAccess access(Runner(), Hooks());
  std::vector<LocalBookmark> rows;
  ASSERT_TRUE(access.ReadAll(&rows));
  // Adds a row after the read, so the check covers rows made by a batch as well as those from the
  // first walk.
  ASSERT_EQ(access.Apply({Create("made", "A", "f1", 0, false)}), BookmarkApplyResult::Applied);
  ASSERT_TRUE(access.CachedRows(&rows));
  ASSERT_GT(rows.size(), 1u);
  OnUi([&] {
    for (const LocalBookmark& row : rows) {
      const LocalStoreItem* stored = store_->FindItem(row.guid);
      ASSERT_NE(stored, nullptr) << row.guid;
      // An unset column would be read as a default text, which is not in the stored row, so there
      // would be no address to compare.
      ASSERT_TRUE(stored->spaceId && stored->profileId) << row.guid;
      // Compares addresses, not contents: an equal text in a buffer of its own fails here.
      EXPECT_EQ(row.guid.data(), stored->guid.data()) << row.guid;
      EXPECT_EQ(row.title.data(), stored->title.data()) << row.guid;
      EXPECT_EQ(row.url.data(), stored->url.data()) << row.guid;
      EXPECT_EQ(row.spaceId.data(), stored->spaceId->data()) << row.guid;
      EXPECT_EQ(row.profileId.data(), stored->profileId->data()) << row.guid;
    }
  });
}

// The access keeps its cache by folding its own batches in; a change of
// the user's in between is never lost, and a read with nothing changed
// keeps the cache it has.
TEST_F(IxoSyncBookmarkAccessTest, TheCacheAfterBatchesAndEditsIsTheDatabase) {
  IxoSyncBookmarkAccess access(Runner(), Hooks());
  std::vector<LocalBookmark> rows;
  ASSERT_TRUE(access.ReadAll(&rows));
  // The serial tells whether the cache was made anew, which equal contents could not show.
  const uint64_t serial = access.cache_serial();
  ASSERT_TRUE(access.ReadAll(&rows));
  EXPECT_EQ(access.cache_serial(), serial) << "nothing changed, yet the cache was made again";

  auto expect_database = [&](const std::string& name) { ExpectCacheIsDatabase(access, name); };
  BookmarkApplyOp rename = Target(BookmarkApplyOpKind::EditRow, "b2");
  rename.editTitle = "Renamed";
  ASSERT_EQ(access.Apply({Create("n1", "A", "f1", 0, false), rename}), BookmarkApplyResult::Applied);
  expect_database("after a batch");

  // The user's edit, then a batch, then a read: the read shows both.
  OnUi([this] { Add("users", "B"); });
  ASSERT_EQ(access.Apply({Create("n2", "B", std::nullopt, 0, false)}), BookmarkApplyResult::Applied);
  EXPECT_TRUE(access.Contains("n2"));
  ASSERT_TRUE(access.ReadAll(&rows));
  EXPECT_TRUE(access.Contains("users"));
  expect_database("after an edit, a batch and a read");

  // The user's edit, then a read.
  OnUi([this] {
    ItemEdit edit;
    edit.title = "By hand";
    ASSERT_TRUE(store_->EditItem("n1", edit));
  });
  // The edited row was made by sync, so this also covers a change by hand to a row that a batch
  // brought into the cache.
  ASSERT_TRUE(access.ReadAll(&rows));
  expect_database("after an edit and a read");

  // A refused batch: the cache is the database as it stayed.
  EXPECT_EQ(access.Apply({Target(BookmarkApplyOpKind::DeleteRow, "f1")}),
            BookmarkApplyResult::FolderNotEmpty);
  expect_database("after a refused batch");
}

// Reads with nothing saved in between go over no row, yet every way a row
// can change between two reads shows in the second.
TEST_F(IxoSyncBookmarkAccessTest, AReadAfterNoSaveWalksNoRowAndEveryChangeShows) {
  IxoSyncBookmarkAccess access(Runner(), Hooks());
  std::vector<LocalBookmark> rows;
  ASSERT_TRUE(access.ReadAll(&rows));
  // Reads first and then compares, so it tests whether ReadAll notices the change, not whether the
  // cache was already current.
  auto expect_database = [&](const std::string& name) {
    ASSERT_TRUE(access.ReadAll(&rows)) << name;
    ExpectCacheIsDatabase(access, name);
  };
  auto expect_idle_reads = [&](const std::string& name) {
    // Both counters are needed: the serial alone would stay the same if each read walked all rows
    // and then found nothing new.
    const uint64_t walks = access.row_walks();
    const uint64_t serial = access.cache_serial();
    for (int read = 0; read < 2; ++read) ASSERT_TRUE(access.ReadAll(&rows)) << name;
    EXPECT_EQ(access.row_walks(), walks) << name << ": nothing was saved, yet every row was read";
    EXPECT_EQ(access.cache_serial(), serial) << name;
  };
  expect_idle_reads("the first read");

  // Changes a copy and puts it back without saving, so the new title is in the store's memory but
  // not yet in the file.
  auto retitle_unsaved = [this](const std::string& guid, const std::string& title) {
    LocalStoreItem row = *store_->FindItem(guid);
    row.title = title;
    store_->PutItem(row);
  };
  // One way for rows to change between two reads. The cases run in order on one store: n1 and n2,
  // which later cases retitle, come from the case that adds two rows.
  struct Case {
    const char* name;
    std::function<void()> change;  // on the user-interface thread unless `by_sync`
    bool by_sync = false;
    bool leaves_unsaved = false;
  };
  const Case cases[] = {
      {"a rename",
       [this] {
         ItemEdit edit;
         edit.title = "Renamed";
         ASSERT_TRUE(store_->EditItem("b2", edit));
       }},
      {"a move into a folder", [this] { ASSERT_TRUE(store_->MoveItem("b2", "P", "f1", 0)); }},
      {"a deletion", [this] { ASSERT_TRUE(store_->DeleteItem("c1")); }},
      {"two rows added in one store batch",
       [this] {
         LocalStore::Batch batch(*store_);
         Add("n1", "A");
         Add("n2", "B");
         ASSERT_TRUE(batch.End());
       }},
      {"a row put and saved by hand",
       [&] {
         retitle_unsaved("x", "Saved by hand");
         ASSERT_TRUE(store_->Save());
       }},
      {"a row put and not saved yet", [&] { retitle_unsaved("n1", "Not saved yet"); }, false,
       true},
      {"unsaved changes dropped",
       [&] {
         // The title is changed and restored between two reads, so the next read must show the one
         // from before.
         retitle_unsaved("n2", "Dropped");
         store_->DiscardChanges();
       }},
      {"a sync batch",
       [&] {
         ASSERT_EQ(access.Apply({Create("s1", "A", std::nullopt, 0, false)}),
                   BookmarkApplyResult::Applied);
       },
       true},
      {"the database closed and opened again",
       [this] {
         // Opening loads the rows again, so a cache from before the closing must not pass as
         // current merely because the user edited nothing.
         store_->Close();
         ASSERT_EQ(store_->Open(dir_), 0) << store_->lastError();
       }},
  };
  for (const Case& c : cases) {
    if (c.by_sync) {
      // Apply hands its work to the user-interface thread and waits for it, so this case is called
      // from the test's thread.
      c.change();
    } else {
      OnUi(c.change);
    }
    expect_database(c.name);
    // The read has already shown the unsaved title. Saving comes next, because the check for idle
    // reads is about a store with nothing left to save.
    if (c.leaves_unsaved) {
      OnUi([this] { ASSERT_TRUE(store_->Save()); });
      expect_database(std::string(c.name) + ", then saved");
    }
    expect_idle_reads(std::string("after ") + c.name);
  }
}

// A large page landing batch by batch into an empty tree: told how many
// rows come, the cache takes one block for them all and never moves its
// rows while they arrive, whether the first batch folds into the cache or
// (a Space's root made by it) makes the cache again; room they left unused
// is given back once they came, and the cache is still the database.
TEST_F(IxoSyncBookmarkAccessTest, ExpectedRowsOfAnEmptyTreeLandInOneBlock) {
  // The Space decides the path: A has a root, so the first batch can fold, while C gets its root
  // from that batch and the cache is made again.
  struct Case {
    const char* name;
    const char* space;  // "C" has no bookmark root until the first batch
  };
  const Case cases[] = {{"folded into the cache", "A"}, {"the cache made again", "C"}};
  for (const Case& c : cases) {
    OnUi([&] {
      // The guids are collected first and deleted afterwards, since deleting while walking items()
      // would change the container under the loop. Children of the roots are enough, as the check
      // for an empty tree relies on folders taking their rows with them.
      std::vector<std::string> top;
      for (const auto& [guid, row] : store_->items()) {
        if ((row.type == kItemBookmark || row.type == kItemFolder) && row.parentGuid &&
            store_->IsBookmarkRoot(*row.parentGuid)) {
          top.push_back(guid);
        }
      }
      for (const std::string& guid : top) ASSERT_TRUE(store_->DeleteItem(guid));
      // Added in the first round with no root. That round writes to A, so C still has none when
      // its own round begins.
      if (!store_->FindSpace("C")) {
        store_->PutSpace({"C", "P", "C", "#000000", "ixo:c", 5, 0, 0, std::nullopt});
        ASSERT_TRUE(store_->Save());
      }
    });
    IxoSyncBookmarkAccess access(Runner(), Hooks());
    std::vector<LocalBookmark> rows;
    ASSERT_TRUE(access.ReadAll(&rows));
    ASSERT_TRUE(rows.empty()) << c.name;
    // Announces 1000 rows although 300 will come, so room is left over for the last step to give
    // back.
    access.ExpectRows(1000);
    const LocalBookmark* block = nullptr;
    for (int batch = 0; batch < 3; ++batch) {
      // Three letters of the case name keep the guids of the two rounds apart: "fol0" and "the0".
      const std::string folder = std::string(c.name).substr(0, 3) + std::to_string(batch);
      // The folder comes before its 99 rows, which makes 100 rows a batch and totals of 100, 200
      // and 300.
      std::vector<BookmarkApplyOp> ops = {Create(folder, c.space, std::nullopt, batch, true)};
      for (int i = 0; i < 99; ++i) {
        ops.push_back(Create(folder + "-" + std::to_string(i), c.space, folder, i, false));
      }
      ASSERT_EQ(access.Apply(ops), BookmarkApplyResult::Applied) << c.name;
      // The pointer leads to the cache's own vector, so it is fetched again after each batch and
      // capacity and address can be checked without a copy.
      const std::vector<LocalBookmark>* lent = access.LentRows();
      ASSERT_NE(lent, nullptr) << c.name;
      EXPECT_EQ(lent->size(), 100u * (batch + 1)) << c.name;
      EXPECT_GE(lent->capacity(), 1000u) << c.name << ", batch " << batch;
      // The first batch has nothing to compare with. From the second on, the rows must still start
      // at the same address.
      if (block) {
        EXPECT_EQ(lent->data(), block) << c.name << ": the rows moved, batch " << batch;
      }
      block = lent->data();
    }
    ExpectCacheIsDatabase(access, c.name);
    const uint64_t serial = access.cache_serial();
    // Zero says that no more rows are expected, which is what releases the spare room.
    access.ExpectRows(0);
    const std::vector<LocalBookmark>* lent = access.LentRows();
    ASSERT_NE(lent, nullptr) << c.name;
    // At most an eighth more than the 300 rows, that is 337, down from at least 1000.
    EXPECT_LE(lent->capacity(), 300u + 300u / 8) << c.name;
    // Giving room back moves the rows, so a holder of the lent pointer needs the new serial to
    // learn that its addresses no longer hold.
    EXPECT_NE(access.cache_serial(), serial) << c.name << ": the rows moved unannounced";
    ExpectCacheIsDatabase(access, std::string(c.name) + ", room given back");
  }
}

// A batch moved in is taken: while the database writes it, the caller holds
// none of it (a landing's batch is thousands of ops, not to be held twice).
// One the caller keeps stays whole with it. Either lands the same.
TEST_F(IxoSyncBookmarkAccessTest, ABatchMovedInIsNoLongerTheCallersWhileItIsWritten) {
  // The expected number is the caller's batch size at the moment writing begins: 0 if it was moved
  // in, 2 if it was kept.
  struct Case {
    const char* name;
    bool moved;
    size_t held_while_written;
  };
  const Case kCases[] = {
      {"moved", true, 0},
      {"kept", false, 2},
  };
  for (const Case& c : kCases) {
    std::vector<BookmarkApplyOp> batch = {
        Create(std::string("top-") + c.name, "A", std::nullopt, 2, false),
        Create(std::string("in-f1-") + c.name, "A", "f1", 1, false),
    };
    LocalStoreSyncHooks hooks = Hooks();
    // Starts without a value, so a hook that never ran cannot be mistaken for a batch of size 0.
    std::optional<size_t> held;
    // The caller waits on the user-interface thread meanwhile.
    hooks.setSyncWriting = [&held, &batch, noted = hooks.setSyncWriting](bool on) {
      // Sampled when the flag goes on, before the batch is written; when it goes off it would be
      // too late to tell.
      if (on) held = batch.size();
      noted(on);
    };
    IxoSyncBookmarkAccess access(Runner(), hooks);
    // Passing null fills the cache without copying the rows out.
    ASSERT_TRUE(access.ReadAll(nullptr)) << c.name;
    // The two calls differ just in std::move, so a difference in the result could come from
    // nothing else.
    const BookmarkApplyResult result = c.moved ? access.Apply(std::move(batch)) : access.Apply(batch);
    ASSERT_EQ(result, BookmarkApplyResult::Applied) << c.name;
    EXPECT_EQ(held, c.held_while_written) << c.name;
    EXPECT_TRUE(access.Contains(std::string("top-") + c.name)) << c.name;
    EXPECT_TRUE(access.Contains(std::string("in-f1-") + c.name)) << c.name;
    ExpectCacheIsDatabase(access, c.name);
  }
}

TEST_F(IxoSyncBookmarkAccessTest, AnEmptyBatchStillRunsAndRefreshesTheCache) {
  IxoSyncBookmarkAccess access(Runner(), Hooks());
  // No read comes before this, so the rows found below can only come from Apply refreshing the
  // cache.
  EXPECT_EQ(access.Apply({}), BookmarkApplyResult::Applied);
  // The change is announced even though no row changed.
  EXPECT_EQ(items_changed_, 1);
  std::vector<LocalBookmark> cached;
  ASSERT_TRUE(access.CachedRows(&cached));
  // f1, b2, c1 and x; the two roots are not counted.
  EXPECT_EQ(cached.size(), 4u);
}

TEST_F(IxoSyncBookmarkAccessTest, AClosedStoreOrAClosureThatNeverRanLeavesTheCacheInvalid) {
  IxoSyncBookmarkAccess access(Runner(), Hooks());
  std::vector<LocalBookmark> rows;
  // Starts with a valid cache, so the empty answers below show that the failed read dropped it.
  ASSERT_TRUE(access.ReadAll(&rows));

  // From here openStore answers null, as if the database were closed, though the rows are still
  // there.
  store_available_ = false;
  // Holds one row, so a read that cleared or filled the vector before failing would be noticed.
  std::vector<LocalBookmark> untouched = {LocalBookmark{}};
  EXPECT_FALSE(access.ReadAll(&untouched));
  EXPECT_EQ(untouched.size(), 1u) << "a failed read leaves the caller's vector alone";
  EXPECT_FALSE(access.CachedRows(&untouched));
  std::set<std::string> ids;
  EXPECT_FALSE(access.LocalSyncIds(&ids));
  // f1 is still in the database. Without a valid cache, lookups answer that nothing is there and
  // do not use old rows.
  EXPECT_FALSE(access.Contains("f1"));
  EXPECT_TRUE(access.ChildrenOf(std::nullopt, "A").empty());
  EXPECT_EQ(access.Apply({Create("n1", "A", std::nullopt, 0, false)}),
            BookmarkApplyResult::Failed);
  // An empty batch fails as well, so success always means that the store could be reached.
  EXPECT_EQ(access.Apply({}), BookmarkApplyResult::Failed);
  EXPECT_TRUE(writing_calls_.empty()) << "no hook after openStore answered null";
  EXPECT_EQ(items_changed_, 0);

  // The database is back, but the user-interface side does not run the
  // closure: nothing is read or written, and the cache stays invalid.
  store_available_ = true;
  // Makes the cache valid again, so that what follows is due to the refused closure and not to the
  // earlier failure.
  ASSERT_TRUE(access.ReadAll(&rows));
  ui_.refuse = true;
  EXPECT_EQ(access.Apply({Create("n2", "A", std::nullopt, 0, false)}),
            BookmarkApplyResult::Failed);
  // The batch did not run, yet the cache read just before is dropped: after a failed Apply the
  // caller has to read again.
  EXPECT_FALSE(access.CachedRows(&rows));
  EXPECT_FALSE(access.LocalSyncIds(&ids));
  EXPECT_FALSE(access.ReadAll(&rows));
  // Must be lifted before QueryFile, which closes the store on that same thread and asserts that
  // its closure ran.
  ui_.refuse = false;
  EXPECT_TRUE(writing_calls_.empty());
  // Neither the batch sent to the closed store nor the refused one may have been kept and written
  // later.
  EXPECT_EQ(QueryFile("SELECT count(*) FROM tab WHERE guid IN ('n1', 'n2')"),
            (std::vector<std::string>{"0"}));
}

}  // namespace
}  // namespace ixo_client
