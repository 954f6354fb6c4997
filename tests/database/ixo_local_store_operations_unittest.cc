// Row operations are all or nothing: a save that fails (here a second
// connection holds the write lock) leaves nothing of the operation behind and
// keeps what was pending before it, so a retry writes each row once.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ixo_local_store_test_util.h"

namespace ixo_client {
namespace {

// A snapshot by value: the maps are copied, so later changes in the store can't alter it. The
// dirty set is not part of it, so a test that cares about pending changes has to compare
// store_->dirty() itself.
struct StoreState {
  LocalStore::ItemMap items;
  std::map<std::string, LocalStoreSpace> spaces;
  std::map<std::string, LocalStoreUrlRule> rules;
  std::map<std::string, LocalStoreProfile> profiles;
  PinnedScope scope = PinnedScope::kProfile;
  // The defaulted comparison covers every member, so a map added to this struct takes part in the
  // before-and-after check without another edit here, as long as its element type can be compared.
  bool operator==(const StoreState&) const = default;
};

StoreState StateOf(const LocalStore& store) {
  return {store.items(), store.spaces(), store.urlRules(), store.profiles(),
          store.pinnedTabScope()};
}

class IxoLocalStoreOperationTest : public LocalStoreTestBase {
 protected:
  // The order matters: Bookmark() and Rule() both name S1, so the Space must exist first. "kept"
  // is the row that the rename and delete cases work on. The short busy timeout is set last, after
  // the seeding saves.
  void SetUp() override {
    LocalStoreTestBase::SetUp();
    ASSERT_TRUE(store_->AddSpace("S1", "P", "One", "#112233", "ixo:a", std::nullopt));
    ASSERT_FALSE(Bookmark("kept").empty());
    ASSERT_EQ(store_->ApplyUrlRuleChanges({Rule("", "rule.example")}, {}),
              UrlRuleChangeResult::Ok);
    // Fail fast instead of waiting the product's two seconds for the lock.
    store_->SetBusyTimeoutForTesting(20);
  }

 public:
  std::string Bookmark(const std::string& guid, const std::string& url = "") {
    BookmarkAddRequest request;
    request.profileId = "P";
    request.spaceId = "S1";
    request.guid = guid;
    request.title = guid.empty() ? "untitled" : guid;
    request.url = url.empty() ? "https://example.com/" + guid : url;
    return store_->AddBookmark(request);
  }

  // An empty id asks for a new rule, which is how the callers here use it.
  static UrlRuleChange Rule(const std::string& id, const std::string& host) {
    UrlRuleChange change;
    change.id = id;
    change.target = UrlRuleTarget{host, std::nullopt, false};
    change.spaceId = "S1";
    return change;
  }

  // The guid is repeated in the address and the sync id, so "b1" is stored with sync id "sync-b1",
  // and the batch case can count its rows by that value.
  static sync::LocalBookmarkOp SyncedBookmark(const std::string& guid) {
    sync::LocalBookmarkOp op;
    op.kind = sync::LocalBookmarkOpKind::create;
    op.guid = guid;
    op.spaceId = "S1";
    op.profileId = "P";
    op.title = guid;
    op.url = "https://synced.example/" + guid;
    op.syncId = "sync-" + guid;
    return op;
  }

  std::string DbFile() const { return dir_ + "/LocalStore.sqlite"; }
};

struct OperationCase {
  const char* name;
  // A plain function pointer, so the lambdas can't capture; the fixture and store come in as
  // arguments. Each case turns its own kind of answer (an id, a bool or a result code) into true
  // for success.
  bool (*run)(IxoLocalStoreOperationTest& test, LocalStore& store);
  // Counts, on disk, the rows the operation writes.
  const char* count_sql;
  // Compared as text, because QueryText returns the query's single value as a string.
  const char* count_after;
};

// Each query matches a value that the case itself writes, so seeded rows don't blur the count.
// DeleteBookmark is the case that counts down: "kept" is on disk from SetUp, and afterwards the
// count is 0.
const OperationCase kOperationCases[] = {
    {"AddBookmark",
     [](IxoLocalStoreOperationTest& t, LocalStore&) {
       return !t.Bookmark("", "https://new.example/").empty();
     },
     "SELECT count(*) FROM tab WHERE url = 'https://new.example/'", "1"},
    {"AddFolder",
     [](IxoLocalStoreOperationTest&, LocalStore& s) {
       return !s.AddFolder("P", "S1", std::nullopt, std::nullopt, "Folder", "", 0).empty();
     },
     "SELECT count(*) FROM tab WHERE type = 3 AND title = 'Folder'", "1"},
    {"RenameBookmark",
     [](IxoLocalStoreOperationTest&, LocalStore& s) {
       ItemEdit edit;
       edit.title = "Renamed";
       return s.EditItem("kept", edit);
     },
     "SELECT count(*) FROM tab WHERE guid = 'kept' AND title = 'Renamed'", "1"},
    {"DeleteBookmark",
     [](IxoLocalStoreOperationTest&, LocalStore& s) { return s.DeleteItem("kept"); },
     "SELECT count(*) FROM tab WHERE guid = 'kept'", "0"},
    {"BulkBookmarkBatch",
     [](IxoLocalStoreOperationTest& t, LocalStore& s) {
       // Two rows in one batch: a count of 1 would reveal a batch saved in part.
       return s.ApplyBookmarkOps({t.SyncedBookmark("b1"), t.SyncedBookmark("b2")}) ==
              sync::LocalBookmarkOpResult::ok;
     },
     "SELECT count(*) FROM tab WHERE syncId IN ('sync-b1', 'sync-b2')", "2"},
    {"BulkPinBatch",
     [](IxoLocalStoreOperationTest&, LocalStore& s) {
       // The op names neither a profile nor a Space, so the count goes by type and address and
       // does not depend on which list receives the pin.
       sync::LocalPinOp op;
       op.kind = sync::LocalPinOp::create;
       op.guid = "pin1";
       op.url = "https://pin.example/";
       return s.ApplyPinOps({op}) == sync::LocalPinOpResult::ok;
     },
     "SELECT count(*) FROM tab WHERE type = 1 AND url = 'https://pin.example/'", "1"},
    {"CreatePin",
     [](IxoLocalStoreOperationTest&, LocalStore& s) {
       NewPinnedRow pin;
       pin.url = "https://p.example/";
       pin.title = "P";
       pin.profileId = "P";
       return !s.CreatePinnedRow(pin).empty();
     },
     "SELECT count(*) FROM tab WHERE url = 'https://p.example/'", "1"},
    {"AddSpace",
     [](IxoLocalStoreOperationTest&, LocalStore& s) {
       return s.AddSpace("S2", "P", "Two", "#445566", "ixo:b", std::nullopt);
     },
     "SELECT count(*) FROM space WHERE spaceId = 'S2'", "1"},
    {"UrlRule",
     [](IxoLocalStoreOperationTest& t, LocalStore& s) {
       return s.ApplyUrlRuleChanges({t.Rule("", "new-rule.example")}, {}) ==
              UrlRuleChangeResult::Ok;
     },
     "SELECT count(*) FROM space_url_rule WHERE host = 'new-rule.example'", "1"},
    {"PinnedScope",
     [](IxoLocalStoreOperationTest&, LocalStore& s) {
       // The store is in profile scope at this point, so kApp is a real change. Asking for the
       // scope already in use returns false, which would fail the retry.
       return s.SetPinnedScope(PinnedScope::kApp, "P", "S1");
     },
     "SELECT count(*) FROM browser_data_settings WHERE pinnedTabScopeRawValue = 'app'", "1"},
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.name; }

class IxoLocalStoreOperationTableTest : public IxoLocalStoreOperationTest,
                                        public ::testing::WithParamInterface<OperationCase> {};

TEST_P(IxoLocalStoreOperationTableTest, FailedSaveLeavesNothingAndTheRetryWritesOnce) {
  const OperationCase& c = GetParam();
  const StoreState before = StateOf(*store_);
  const std::string on_disk_before = QueryText(c.count_sql);
  {
    // The lock is held until the closing brace. The memory checks sit inside that block so that
    // they see the state right after the failure, before another save could hide a leftover.
    WriteLock lock(DbFile());
    EXPECT_FALSE(c.run(*this, *store_));
    EXPECT_TRUE(StateOf(*store_) == before) << "the failed operation stayed in memory";
    // Nothing was pending before the operation, so anything recorded here would belong to the
    // failed one and would be written by the next save.
    EXPECT_TRUE(store_->dirty().empty());
  }
  EXPECT_EQ(QueryText(c.count_sql), on_disk_before);
  // A later save writes nothing of the failed operation.
  ASSERT_TRUE(store_->Save());
  EXPECT_EQ(QueryText(c.count_sql), on_disk_before);

  ASSERT_TRUE(c.run(*this, *store_));
  EXPECT_EQ(QueryText(c.count_sql), c.count_after);
  // A second store loads the same file, and the count must stay as it was: opening neither repeats
  // nor drops the row.
  auto reopened = Reopen();
  EXPECT_EQ(QueryText(c.count_sql), c.count_after);
}

INSTANTIATE_TEST_SUITE_P(RowOperations, IxoLocalStoreOperationTableTest,
                         ::testing::ValuesIn(kOperationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IxoLocalStoreOperationTest, FailedAddReportsARetryableSaveFailure) {
  BookmarkAddRequest request;
  request.profileId = "P";
  request.spaceId = "S1";
  request.title = "T";
  request.url = "https://retry.example/";
  // Starts as kOk, so the kSaveFailed expected below must have been set by the call.
  LocalStoreStatus status = LocalStoreStatus::kOk;
  {
    WriteLock lock(DbFile());
    EXPECT_EQ(store_->AddBookmark(request, &status), "");
    EXPECT_EQ(status, LocalStoreStatus::kSaveFailed);
  }
  // The Space's bookmark root is made on first use; when that save fails the
  // add answers as for a missing folder and can be tried again.
  store_->PutSpace({"bare", "P", "Bare", "#000000", "ixo:c", 4, 0, 0, std::nullopt});
  // Saved before the lock is taken, so the Space itself is on disk and the bookmark root is what
  // the locked calls fail to make.
  ASSERT_TRUE(store_->Save());
  BookmarkAddRequest into_bare = request;
  into_bare.spaceId = "bare";
  into_bare.url = "https://bare.example/";
  {
    WriteLock lock(DbFile());
    EXPECT_EQ(store_->AddBookmark(into_bare, &status), "");
    EXPECT_EQ(status, LocalStoreStatus::kNotFound);
    // This lookup also tries to make the missing root, so under the lock it answers with an empty
    // guid.
    EXPECT_EQ(store_->BookmarkRootGuidForSpace("P", "bare"), "");
    sync::LocalBookmarkOp synced = SyncedBookmark("into-bare");
    synced.spaceId = "bare";
    EXPECT_EQ(store_->ApplyBookmarkOps({synced}), sync::LocalBookmarkOpResult::notFound);
  }
  EXPECT_FALSE(store_->AddBookmark(into_bare, &status).empty());
  EXPECT_EQ(status, LocalStoreStatus::kOk);
  // Three calls failed to make the root above. One folder row shows that none of them left a root
  // that was saved later beside the real one.
  EXPECT_EQ(QueryText("SELECT count(*) FROM tab WHERE type = 3 AND spaceId = 'bare'"), "1");

  const std::string id = store_->AddBookmark(request, &status);
  EXPECT_EQ(status, LocalStoreStatus::kOk);
  ASSERT_NE(store_->FindItem(id), nullptr);
  EXPECT_EQ(QueryText("SELECT count(*) FROM tab WHERE url = 'https://retry.example/'"), "1");
  // The store's children of the folder carry positions 0..n-1 with no gap
  // left by the failed attempt.
  const LocalStoreItem* added = store_->FindItem(id);
  ASSERT_TRUE(added->parentGuid.has_value());
  int32_t expected = 0;
  for (const LocalStoreItem* row : store_->ChildrenOf(*added->parentGuid)) {
    EXPECT_EQ(row->idx, expected++) << row->guid;
  }
}

TEST_F(IxoLocalStoreOperationTest, PendingChangesSurviveAFailedOperation) {
  // A change made and not yet saved (a save of its own that found the
  // database busy keeps it pending).
  LocalStoreItem edited = *store_->FindItem("kept");
  edited.title = "pending title";
  store_->PutItem(edited);
  // Index 7 leaves a gap, so an undo that renumbered the list instead of restoring the row would
  // show.
  store_->PutItem(MakeRow("pending-row", kItemBookmark, 7));
  // A copy taken before the failing calls, to compare the pending sets against.
  const LocalStoreDirtySet pending = store_->dirty();
  {
    WriteLock lock(DbFile());
    ItemEdit edit;
    edit.title = "operation title";
    EXPECT_FALSE(store_->EditItem("kept", edit));
    // The undo returns to the unsaved edit, not to the title on disk. Reloading the row from the
    // file would lose "pending title".
    EXPECT_EQ(store_->FindItem("kept")->title, "pending title");
    // This row has never been saved, so a failed delete can bring it back from memory alone.
    EXPECT_FALSE(store_->DeleteItem("pending-row"));
    ASSERT_NE(store_->FindItem("pending-row"), nullptr);
    EXPECT_EQ(store_->FindItem("pending-row")->idx, 7);
    EXPECT_EQ(store_->dirty().itemUpserts, pending.itemUpserts);
    EXPECT_EQ(store_->dirty().itemDeletes, pending.itemDeletes);
  }
  ASSERT_TRUE(store_->Save());
  EXPECT_EQ(QueryText("SELECT title FROM tab WHERE guid = 'kept'"), "pending title");
  EXPECT_EQ(QueryText("SELECT idx FROM tab WHERE guid = 'pending-row'"), "7");
}

TEST_F(IxoLocalStoreOperationTest, BulkBatchThatFindsARowPresentKeepsUnrelatedPendingChanges) {
  store_->PutItem(MakeRow("pending-row", kItemBookmark, 3));
  store_->PutSpace({"S9", "P", "Pending", "#000000", "ixo:p", 9, 0, 0, std::nullopt});
  // "kept" is already there: the batch is refused as a whole.
  EXPECT_EQ(store_->ApplyBookmarkOps({SyncedBookmark("fresh"), SyncedBookmark("kept")}),
            sync::LocalBookmarkOpResult::alreadyExists);
  // "fresh" comes first in the batch and could be added by itself, so it has to be taken out again
  // when "kept" is refused. The unsaved row and Space must survive that.
  EXPECT_EQ(store_->FindItem("fresh"), nullptr);
  ASSERT_NE(store_->FindItem("pending-row"), nullptr);
  ASSERT_NE(store_->FindSpace("S9"), nullptr);

  sync::LocalPinOp pin;
  pin.kind = sync::LocalPinOp::create;
  // "kept" is a bookmark, yet it blocks a pin with the same guid: guids are unique across row
  // types.
  pin.guid = "kept";
  pin.url = "https://pin.example/";
  EXPECT_EQ(store_->ApplyPinOps({pin}), sync::LocalPinOpResult::alreadyExists);
  ASSERT_NE(store_->FindItem("pending-row"), nullptr);

  ASSERT_TRUE(store_->Save());
  EXPECT_EQ(QueryText("SELECT count(*) FROM tab WHERE guid = 'pending-row'"), "1");
  EXPECT_EQ(QueryText("SELECT count(*) FROM space WHERE spaceId = 'S9'"), "1");
  EXPECT_EQ(QueryText("SELECT count(*) FROM tab WHERE guid = 'fresh'"), "0");
}

}  // namespace
}  // namespace ixo_client
