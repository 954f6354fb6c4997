// The pinned-tab access over a real local database on a user-interface
// thread of its own: the rows of the current scope, split partners, batches
// written whole or not at all, and a batch refused when the scope changed
// after it was planned.
#include "ixo_sync_pin_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ixo_sync_access_test_fixture.h"

namespace ixo_client {
namespace {

// Writes rows as "guid@idx" in the order given, so one comparison checks which rows came back,
// their order and their positions.
std::vector<std::string> Guids(const std::vector<LocalPinTab>& rows) {
  std::vector<std::string> out;
  for (const LocalPinTab& row : rows) out.push_back(row.guid + "@" + std::to_string(row.idx));
  return out;
}

// Seeds rows that differ in what decides whether a pin is listed: p0, p1 and p2 under profile P,
// p3 under Q, s1 in a Space, app with no owner, and the dormant sleep. Two rows name a split
// partner, one live and one dormant. The tests count on these guids and positions.
class IxoSyncPinAccessTest : public SyncAccessTest {
 protected:
  void SetUp() override {
    SyncAccessTest::SetUp();
    OnUi([this] {
      Pin("p1", "P", std::nullopt, 1, "Line-A");
      Pin("p0", "P", std::nullopt, 0);
      Pin("s1", "P", "S", 0);
      Pin("app", std::nullopt, std::nullopt, 0);
      // Pin has already put the row, so a column it takes no argument for is set on the returned
      // row, which is then put a second time.
      LocalStoreItem& dormant = Pin("sleep", "P", std::nullopt, 3);
      dormant.isPinnedTabDormant = true;
      store_->PutItem(dormant);
      LocalStoreItem& linked = Pin("p2", "P", std::nullopt, 2);
      linked.splitPartnerGuid = "p1";
      store_->PutItem(linked);
      LocalStoreItem& to_dormant = Pin("p3", "Q", std::nullopt, 0);
      to_dormant.splitPartnerGuid = "sleep";
      store_->PutItem(to_dormant);
      ASSERT_TRUE(store_->Save());
    });
  }

  // User-interface thread only.
  LocalStoreItem& Pin(const std::string& guid, std::optional<std::string> profile,
                      std::optional<std::string> space, int32_t idx,
                      std::optional<std::string> lineage = std::nullopt) {
    LocalStoreItem row;
    row.guid = guid;
    row.type = kItemPinnedTab;
    row.idx = idx;
    row.title = guid;
    row.url = "https://pins.example/" + guid;
    row.profileId = std::move(profile);
    row.spaceId = std::move(space);
    row.pinLineageId = std::move(lineage);
    store_->PutItem(row);
    return *store_->FindItem(guid);
  }

  // Changes the scope in the store behind the access object's back. Each call moves the scope
  // generation on by one, as the checks for 1 after one change and 2 after two show.
  void ChangeScope(PinnedScope scope) {
    OnUi([&] { ASSERT_TRUE(store_->SetPinnedScope(scope, "P", "S")); });
  }

  // Names an existing row by its local guid; the caller fills in what the kind needs, such as
  // newIdx or editTitle.
  static PinApplyOp Op(PinApplyOpKind kind, const std::string& guid) {
    PinApplyOp op;
    op.kind = kind;
    op.localGuid = guid;
    return op;
  }
  // A creation carries the whole row in op.pin instead of a localGuid. The fixed dates 300 and 400
  // can be told apart from the clock's time when the written row is read back.
  static PinApplyOp Create(const std::string& guid, const std::string& url) {
    PinApplyOp op;
    op.kind = PinApplyOpKind::CreateRow;
    op.pin.guid = guid;
    op.pin.lineageId = "lin-" + guid;
    op.pin.profileId = "P";
    op.pin.idx = 0;
    op.pin.title = guid;
    op.pin.url = url;
    op.pin.createdDate = 300;
    op.pin.contentUpdatedDate = 400;
    return op;
  }
};

TEST_F(IxoSyncPinAccessTest, ReadAllKeepsTheCurrentScopeAndFindsSplitPartners) {
  IxoSyncPinAccess access(Runner(), Hooks());
  std::vector<LocalPinTab> rows;
  ASSERT_TRUE(access.ReadAll(&rows));
  // Profile scope: rows with a profile and no Space, by owner then idx;
  // dormant rows never.
  EXPECT_EQ(Guids(rows), (std::vector<std::string>{"p0@0", "p1@1", "p2@2", "p3@0"}));
  std::vector<LocalPinTab> all;
  // AllRows ignores the scope but still leaves out the dormant row. s1 comes after p3 of profile
  // Q, so it is sorted under its Space S and not under its profile P.
  ASSERT_TRUE(access.AllRows(&all));
  EXPECT_EQ(Guids(all),
            (std::vector<std::string>{"app@0", "p0@0", "p1@1", "p2@2", "p3@0", "s1@0"}));
  for (const LocalPinTab& row : rows) {
    if (row.guid == "p1") {
      EXPECT_EQ(row.lineageId, "Line-A");
    }
    if (row.guid == "p0") {
      EXPECT_EQ(row.lineageId, "p0") << "no lineage column: the guid";
    }
    // p2 stores its partner's guid, p1, and the read turns it into that row's lineage. p1 doesn't
    // point back, so the link is resolved from one side.
    if (row.guid == "p2") {
      EXPECT_EQ(row.splitPartnerLineage, "Line-A");
    }
    if (row.guid == "p3") {
      EXPECT_EQ(row.splitPartnerLineage, std::nullopt) << "partner is dormant";
    }
  }
  EXPECT_TRUE(access.HasPin("LINE-a", "P")) << "lineage ids ignore letter case";
  EXPECT_FALSE(access.HasPin("Line-A", "p")) << "owners do not";
  // No owner is a value of its own and not a wildcard, so it doesn't match a pin of profile P.
  EXPECT_FALSE(access.HasPin("Line-A", std::nullopt));
  EXPECT_FALSE(access.HasPin("s1", "S")) << "out of scope";
  EXPECT_EQ(access.CurrentScope(), "profile");
  EXPECT_EQ(access.ScopeQualifier(), std::nullopt);

  ChangeScope(PinnedScope::kSpace);
  OnUi([this] {
    // A row without a Space after the change: listed, but not in scope.
    Pin("loose", "P", std::nullopt, 0);
    ASSERT_TRUE(store_->Save());
  });
  // The scope and its generation are asked of the store, while the cached rows stay those of the
  // last ReadAll. Between the two calls they can belong to different scopes.
  EXPECT_EQ(access.CurrentScope(), "space");
  EXPECT_EQ(access.ScopeGeneration(), 1u);
  std::vector<LocalPinTab> cached;
  ASSERT_TRUE(access.CachedRows(&cached));
  EXPECT_EQ(Guids(cached), Guids(rows)) << "reading the scope leaves the cache alone";
  ASSERT_TRUE(access.ReadAll(&rows));
  for (const LocalPinTab& row : rows) EXPECT_TRUE(row.spaceId.has_value()) << row.guid;
  ASSERT_TRUE(access.AllRows(&all));
  const std::vector<std::string> listed = Guids(all);
  EXPECT_NE(std::find(listed.begin(), listed.end(), "loose@0"), listed.end());
  EXPECT_FALSE(access.HasPin("loose", "P"));
  EXPECT_EQ(off_ui_calls_, 0);
}

TEST_F(IxoSyncPinAccessTest, BatchCreatesReordersEditsAndDeletesInOneWrite) {
  IxoSyncPinAccess access(Runner(), Hooks());
  std::vector<LocalPinTab> rows;
  ASSERT_TRUE(access.ReadAll(&rows));
  PinApplyOp reorder = Op(PinApplyOpKind::Reorder, "p0");
  // Position 9 is past the end and gets clamped. Profile P ends up as fresh 0, p1 1, the dormant
  // row 2 and p0 3, so p0 is stored with 3.
  reorder.newIdx = 9;
  PinApplyOp edit = Op(PinApplyOpKind::EditRow, "p1");
  edit.editTitle = "Edited";
  edit.editUrl = "https://edited.example/";
  PinApplyOp lineage = Op(PinApplyOpKind::SetLineage, "p3");
  lineage.newLineageId = "lin-p3";
  // Only the title and address edit of p1 takes this time as its content date. The created row
  // keeps its own 400, and the moved p0 and relabelled p3 keep none, because neither change
  // touches content.
  clock_->now = 5000;
  // Drops what earlier saves recorded, so the loop below looks at saves made by the batch alone.
  saves_seen_writing_.clear();
  ASSERT_EQ(access.Apply({Create("fresh", "https://fresh.example/"), reorder, edit, lineage,
                          Op(PinApplyOpKind::DeleteRow, "p2")}),
            PinApplyResult::Applied);
  // Five operations give a single change announcement.
  EXPECT_EQ(items_changed_, 1);
  // The writing flag goes up once before the batch and comes down once after it; the loop below
  // checks that each save fell in between.
  EXPECT_EQ(writing_calls_, (std::vector<bool>{true, false}));
  ASSERT_FALSE(saves_seen_writing_.empty());
  for (bool seen : saves_seen_writing_) EXPECT_TRUE(seen);
  std::vector<LocalPinTab> cached;
  // Apply brings the cache up to date itself, so no ReadAll is needed to see the new rows.
  ASSERT_TRUE(access.CachedRows(&cached));
  // The dormant pin keeps its place in the profile's list.
  EXPECT_EQ(Guids(cached), (std::vector<std::string>{"fresh@0", "p1@1", "p0@3", "p3@0"}));

  // p2 is asked for as well and gives no row, which shows that its deletion reached the database.
  EXPECT_EQ(QueryFile("SELECT guid, profileId, spaceId, idx, title, url, pinLineageId, "
                      "createdDate, contentUpdatedDate FROM tab WHERE type = 1 AND "
                      "guid IN ('fresh', 'p0', 'p1', 'p2', 'p3') ORDER BY guid"),
            (std::vector<std::string>{
                "fresh|P|<null>|0|fresh|https://fresh.example/|lin-fresh|300|400",
                "p0|P|<null>|3|p0|https://pins.example/p0|<null>|0|<null>",
                "p1|P|<null>|1|Edited|https://edited.example/|Line-A|0|5000",
                "p3|Q|<null>|0|p3|https://pins.example/p3|lin-p3|0|<null>",
            }));
}

// One operation that can't be carried out, with the result the whole batch must then give.
struct RefusedPinBatch {
  const char* name;
  PinApplyResult expected;
  PinApplyOp failing;
};

class IxoSyncPinAccessRefusalTest : public IxoSyncPinAccessTest,
                                    public ::testing::WithParamInterface<RefusedPinBatch> {};

// p0 exists and is in scope, so the refusal can come only from having neither a title nor an
// address to change.
PinApplyOp EmptyEdit() {
  PinApplyOp op;
  op.kind = PinApplyOpKind::EditRow;
  op.localGuid = "p0";
  return op;
}
PinApplyOp ReorderOf(const std::string& guid) {
  PinApplyOp op;
  op.kind = PinApplyOpKind::Reorder;
  op.localGuid = guid;
  return op;
}
PinApplyOp CreateWithUrl(const std::string& guid, const std::string& url) {
  PinApplyOp op;
  op.kind = PinApplyOpKind::CreateRow;
  op.pin.guid = guid;
  op.pin.url = url;
  return op;
}

// Callers can tell two outcomes apart: Rejected for operations that don't fit the rows present or
// change nothing, Failed for a creation that lacks its address. s1 does exist, but lies outside
// the profile scope.
const RefusedPinBatch kRefusedPinBatches[] = {
    {"ReorderOfAMissingRow", PinApplyResult::Rejected, ReorderOf("missing")},
    {"ReorderOutsideTheScope", PinApplyResult::Rejected, ReorderOf("s1")},
    {"CreateOfAnExistingGuid", PinApplyResult::Rejected,
     CreateWithUrl("p1", "https://dup.example/")},
    {"EditWithNothingToChange", PinApplyResult::Rejected, EmptyEdit()},
    {"CreateWithoutUrl", PinApplyResult::Failed, CreateWithUrl("nourl", "")},
};

TEST_P(IxoSyncPinAccessRefusalTest, NothingOfTheBatchIsWritten) {
  IxoSyncPinAccess access(Runner(), Hooks());
  std::vector<LocalPinTab> rows;
  ASSERT_TRUE(access.ReadAll(&rows));
  PinApplyOp rename = Op(PinApplyOpKind::EditRow, "p1");
  rename.editTitle = "never saved";
  saves_seen_writing_.clear();
  // The two valid operations stand before the failing one, so writing them one by one would leave
  // "first" or the new title behind.
  EXPECT_EQ(access.Apply({Create("first", "https://first.example/"), rename, GetParam().failing}),
            GetParam().expected);
  EXPECT_EQ(items_changed_, 0);
  // No save is even tried, so there is nothing to roll back in the database.
  EXPECT_TRUE(saves_seen_writing_.empty());
  std::vector<LocalPinTab> cached;
  ASSERT_TRUE(access.CachedRows(&cached)) << "the cache is refreshed after a refused batch";
  EXPECT_EQ(Guids(cached), Guids(rows));
  EXPECT_EQ(QueryFile("SELECT count(*) FROM tab WHERE guid = 'first' OR title = 'never saved'"),
            (std::vector<std::string>{"0"}));
}

// The row names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Batches, IxoSyncPinAccessRefusalTest,
                         ::testing::ValuesIn(kRefusedPinBatches),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IxoSyncPinAccessTest, ABatchPlannedUnderAnotherScopeIsRefusedThenPassesOnceReplanned) {
  IxoSyncPinAccess access(Runner(), Hooks());
  // Before any read the access plans under "profile" at generation 0,
  // which matches a fresh database.
  EXPECT_EQ(access.Apply({}), PinApplyResult::Applied);
  EXPECT_EQ(items_changed_, 1) << "an empty batch with a matching scope still announces";

  ChangeScope(PinnedScope::kApp);
  // The generation goes from 0 to 2 while the name returns to "profile". Comparing names alone
  // would let the stale batch through.
  ChangeScope(PinnedScope::kProfile);  // same name again, a later generation
  writing_calls_.clear();
  const std::vector<PinApplyOp> batch = {Create("late", "https://late.example/")};
  EXPECT_EQ(access.Apply(batch), PinApplyResult::Failed);
  EXPECT_TRUE(writing_calls_.empty()) << "a stale batch writes nothing";
  EXPECT_EQ(items_changed_, 1);
  std::vector<LocalPinTab> cached;
  ASSERT_TRUE(access.CachedRows(&cached)) << "the refused batch refreshed the cache";
  EXPECT_EQ(access.ScopeGeneration(), 2u);
  OnUi([this] { EXPECT_EQ(store_->FindItem("late"), nullptr); });

  // The same batch passes without a ReadAll in between, because the refusal left the access
  // holding the current scope and generation 2.
  EXPECT_EQ(access.Apply(batch), PinApplyResult::Applied);
  EXPECT_EQ(QueryFile("SELECT profileId, pinLineageId FROM tab WHERE guid = 'late'"),
            (std::vector<std::string>{"P|lin-late"}));
}

TEST_F(IxoSyncPinAccessTest, AClosedStoreAnswersTheCachedScopeAndEmptiesTheCache) {
  IxoSyncPinAccess access(Runner(), Hooks());
  ChangeScope(PinnedScope::kSpace);
  std::vector<LocalPinTab> rows;
  ASSERT_TRUE(access.ReadAll(&rows));
  store_available_ = false;
  // The store itself still works for the test; only the access is told there is none. The change
  // to the app scope therefore stays unseen until the end.
  OnUi([this] { ASSERT_TRUE(store_->SetPinnedScope(PinnedScope::kApp, "P", "S")); });
  EXPECT_EQ(access.CurrentScope(), "space") << "the cached scope when the database is away";
  EXPECT_EQ(access.ScopeGeneration(), 1u);
  // A failed Apply without a store also empties the cache, which is why the reads below fail and
  // the scope falls back to the default.
  EXPECT_EQ(access.Apply({Create("n", "https://n.example/")}), PinApplyResult::Failed);
  EXPECT_FALSE(access.CachedRows(&rows));
  EXPECT_FALSE(access.AllRows(&rows));
  EXPECT_EQ(access.CurrentScope(), "profile") << "an emptied cache holds the default scope";
  EXPECT_FALSE(access.ReadAll(&rows));
  EXPECT_TRUE(writing_calls_.empty());

  store_available_ = true;
  ui_.refuse = true;
  // Even an empty batch fails when the user-interface thread takes no work, since the scope can't
  // be compared there.
  EXPECT_EQ(access.Apply({}), PinApplyResult::Failed);
  EXPECT_EQ(access.ScopeGeneration(), 0u);
  ui_.refuse = false;
  // With store and thread both back, the answer comes from the store again and shows the change
  // made while it was away.
  EXPECT_EQ(access.CurrentScope(), "app");
  EXPECT_EQ(items_changed_, 0);
}

}  // namespace
}  // namespace ixo_client
