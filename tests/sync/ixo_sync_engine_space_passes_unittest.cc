// The Space passes driven one by one: the reconcile pass's parking,
// holding, rollback and ordering; the tombstone pass; the local snapshot
// and its stamps; the order the ranks ask for; the owner maps and the
// retry of parked owned items. The Space model is a table-backed stand-in;
// the Space ledger is the real file.
#include <gtest/gtest.h>

#include <memory>

#include "common/ixo_test_util.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_marker_file.h"
#include "ixo_sync_sidecar_file.h"
#include "ixo_sync_state_file.h"
#include "ixo_sync_entity_text.h"
#include "ixo_sync_owners.h"
#include "ixo_sync_ranks.h"
#include "ixo_sync_test_kind.h"
#include "ixo_sync_test_space_access.h"

namespace ixo_client::sync {
namespace {

// The engine's clock never moves in these tests, so times it writes, such as refusedAtMs and
// deletedAtMs, can be compared with this exact value, and stamps above it must come from the
// engine's own counting.
constexpr int64_t kNow = 1800000000000;
constexpr char kProfileUuid[] = "P-DEFAULT";

// Gives every stamped field of the Space the same stamp, so one number decides how the whole
// entity fares against another in a merge. An empty profile leaves profileUuid unset rather than
// set to an empty text.
SpaceEntity Entity(const std::string& id, const std::string& name, int64_t stamp,
                   const std::string& profile = kProfileUuid) {
  SpaceEntity e;
  e.id = id;
  e.name = StampedText(name, stamp);
  e.iconName = StampedText("emoji:1F600", stamp);
  e.colorHex = StampedText("#102030", stamp);
  e.rank = StampedText("V", stamp);
  if (!profile.empty()) e.profileUuid = StampedText(profile, stamp);
  e.themeId = StampedText("", stamp);
  // Opacities are integer values, so StampedText does not fit and value and stamp are set one by
  // one. The snapshot test shows -1 reported for an opacity that was not set locally.
  for (OptionalSyncFieldValue* opacity : {&e.lightOverlayOpacity, &e.darkOverlayOpacity}) {
    opacity->Mutable().SetInt64(-1);
    opacity->Mutable().updatedAtMs = stamp;
  }
  e.createdAtMs = 5000;
  return e;
}

// The name "bookmarks" is the key under which the tests look up this kind's statistics and its
// cached table in the engine.
class TestKind final : public InertTestKind {
 public:
  explicit TestKind(std::wstring path) : InertTestKind("bookmarks", std::move(path)) {}
  // Claims every parked key as handled without touching any item. The call count is what lets a
  // test tell a retry that ran from one that was held back or already done this round.
  OwnedParkedAdoption AdoptParked(const std::map<std::string, ParkedOwnedItem>& parked,
                                  const OwnedOwnerMaps& /*maps*/, int64_t /*offset*/) override {
    ++adopt_calls;
    OwnedParkedAdoption adoption;
    for (const auto& [key, item] : parked) adoption.handledKeys.insert(key);
    return adoption;
  }
  int adopt_calls = 0;
};

using DiskLedger = ixo_sync_test::MirroredSpaceLedger;

// The engine keeps raw pointers to spaces_, ledger_ and state_. They are declared before engine_,
// so they are destroyed after it; keep that order when adding members.
class IxoSyncSpacePassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spaces_.profile_uuids["Default"] = kProfileUuid;
    Build();
  }
  // Starts a new engine over the same Space model and ledger. Its counters and failure marks begin
  // at zero again, while Spaces, bindings and refusals set up by the test stay. Changes to kinds_
  // take effect only through this call.
  void Build() {
    // The old engine points at the old state file object, so it has to go before the next line
    // replaces that object.
    engine_.reset();
    state_ = std::make_unique<SyncStateFile>(dir_.Child(L"state.json"));
    SyncEngineConfig config;
    config.stateStore = state_.get();
    config.nowMs = [] { return kNow; };
    config.spaceAccess = &spaces_;
    config.spaceStore = &ledger_;
    // Ids come out as L1, L2 and so on. The counter lives in the fixture, so an engine rebuilt in
    // mid-test does not hand out an id twice.
    config.newUuid = [this] { return "L" + std::to_string(++ids_); };
    for (OwnedKindAdapter* kind : kinds_) config.kinds.push_back(kind);
    engine_ = std::make_unique<IxoSyncEngine>(std::move(config));
  }
  // Runs one pull page over table_. Versions restart on each call: the first arrival gets 11, the
  // second 12. An empty list is still useful, because the pass then works on what the table has
  // parked or held.
  void Reconcile(const std::vector<SpaceEntity>& arrivals) {
    SpacePullBatch batch;
    int64_t version = 10;
    for (const SpaceEntity& e : arrivals) batch.spaces.push_back({e.id, "srv-" + e.id, ++version, e});
    engine_->SpaceReconcilePass(batch, table_);
  }
  // Gives nullopt both for absent bytes and for bytes that do not decode, so a test that asserts
  // on the result covers both.
  std::optional<SpaceEntity> Row(const std::optional<std::string>& bytes) {
    if (!bytes) return std::nullopt;
    SpaceEntity e;
    if (!SpaceEntityDecode(*bytes, e)) return std::nullopt;
    return e;
  }

  ixo_test::TempDir dir_;
  ixo_sync_test::TableSpaceAccess spaces_;
  DiskLedger ledger_;
  std::vector<OwnedKindAdapter*> kinds_;
  std::unique_ptr<SyncStateFile> state_;
  std::unique_ptr<IxoSyncEngine> engine_;
  SpaceSyncTable table_;
  int ids_ = 0;
};

// Page and table are both empty here, and the Space model must not even be read. With a parked row
// in the table, an empty page does lead to work, as the profile test below relies on.
TEST_F(IxoSyncSpacePassesTest, AnEmptyPageTouchesNothing) {
  engine_->SpaceReconcilePass({}, table_);
  engine_->SpaceTombstonePass({}, table_);
  EXPECT_TRUE(spaces_.calls.empty());
  EXPECT_TRUE(table_.rows.empty());
}

TEST_F(IxoSyncSpacePassesTest, ANewSpaceIsCreatedBoundAndOrderedOnce) {
  // The same Space twice in a page, and parked from before as well.
  table_.rows["G1"].pendingApply = SpaceEntityEncode(Entity("G1", "Parked", 1));
  Reconcile({Entity("G1", "First", 5), Entity("G1", "Second", kNow + 500)});
  // The model starts with the default Space, so a size of 2 means one creation, and index 1 is the
  // new Space in this and the following tests.
  ASSERT_EQ(spaces_.visible.size(), 2u) << "created once";
  EXPECT_EQ(spaces_.visible[1].name, "Second") << "the newer duplicate merged in";
  EXPECT_EQ(spaces_.uuids.at("L1"), "G1");
  const SpaceSyncRow& row = table_.rows["G1"];
  EXPECT_FALSE(row.pendingApply);
  EXPECT_EQ(row.entityId, "srv-G1");
  // The second arrival's version, 10 + 1 + 1: the row follows the last entry of the page.
  EXPECT_EQ(row.version, 12);
  ASSERT_TRUE(Row(row.reconciled));
  EXPECT_EQ(spaces_.Calls("ApplyOrder"), 1);
  EXPECT_EQ(engine_->space_counters().applied, 2);
  // Arrival stamps raise the clock; the baseline snapshot ticks once above.
  EXPECT_EQ(engine_->hlc_max(), kNow + 501);
}

// Walks one Space through both answers to a missing profile. A Space that does not exist yet
// cannot be placed, so the whole entity is parked; one that exists takes its other fields and only
// the profile move waits.
TEST_F(IxoSyncSpacePassesTest, AnUnknownProfileParksANewSpaceAndHoldsAKnownOne) {
  Reconcile({Entity("G1", "Elsewhere", 5, "P-OTHER")});
  EXPECT_EQ(spaces_.visible.size(), 1u) << "not created";
  EXPECT_TRUE(table_.rows["G1"].pendingApply);
  EXPECT_EQ(engine_->space_counters().parked, 1);

  // The profile appears: the parked Space is created on it.
  spaces_.profiles.insert("Work");
  spaces_.profile_uuids["Work"] = "P-OTHER";
  // Nothing arrives in this page. The entity is taken from the row's pendingApply, now that
  // P-OTHER resolves to Work.
  Reconcile({});
  ASSERT_EQ(spaces_.visible.size(), 2u);
  EXPECT_EQ(spaces_.visible[1].profileId, "Work");
  EXPECT_FALSE(table_.rows["G1"].pendingApply);

  // Moved to a profile unknown here: renamed, but held on Work.
  Reconcile({Entity("G1", "Renamed", 9, "P-THIRD")});
  EXPECT_EQ(spaces_.visible[1].name, "Renamed");
  EXPECT_EQ(spaces_.visible[1].profileId, "Work");
  EXPECT_EQ(table_.rows["G1"].heldProfileUuid, "P-THIRD");
  EXPECT_EQ(table_.rows["G1"].heldForLocalProfileId, "Work");
  // While held, the snapshot reports the held profile.
  const auto snap = engine_->SnapshotLocal(*spaces_.SyncableSpaces(), table_, false);
  // The Space sits on Work, whose uuid is P-OTHER. Reporting that would look like a local move
  // away from P-THIRD, the profile the server asked for.
  EXPECT_EQ(RegisterText(snap.at("G1").profileUuid), "P-THIRD");

  spaces_.profiles.insert("Third");
  spaces_.profile_uuids["Third"] = "P-THIRD";
  spaces_.profile_uuids["Work"] = "P-OTHER";
  Reconcile({});
  EXPECT_EQ(spaces_.visible[1].profileId, "Third");
  EXPECT_FALSE(table_.rows["G1"].heldProfileUuid);
  EXPECT_FALSE(table_.rows["G1"].heldForLocalProfileId);
}

TEST_F(IxoSyncSpacePassesTest, AFailedReadRollsBackAndParksOnlyWhenTransient) {
  table_.rows["G0"].refusedAtMs = 1;  // something to roll back to
  const SpaceSyncTable before = table_;
  spaces_.readable = false;
  Reconcile({Entity("G1", "One", 5)});
  // Compares the whole table, G0 included: a plain read failure leaves no trace of G1, not even a
  // parked copy, and counts as a failure of the round.
  EXPECT_EQ(table_, before);
  EXPECT_TRUE(engine_->local_read_failed());
  EXPECT_EQ(engine_->round_failures(), 1);

  Build();
  // The model is still unreadable; only the sort of failure changes. A transient one keeps the
  // arrival in its row with its server id and counts as parked, not as a round failure.
  spaces_.transient = true;
  Reconcile({Entity("G1", "One", 5)});
  EXPECT_TRUE(table_.rows["G1"].pendingApply);
  EXPECT_EQ(table_.rows["G1"].entityId, "srv-G1");
  EXPECT_EQ(engine_->space_counters().parked, 1);
  EXPECT_EQ(engine_->round_failures(), 0);
  EXPECT_EQ(spaces_.visible.size(), 1u);
}

// The order is applied after the Space has been created and bound, so refusing it separates the
// two kinds of state: the table goes back, the local Space does not.
TEST_F(IxoSyncSpacePassesTest, ARefusedOrderRollsTheTableBack) {
  spaces_.refuse.insert("ApplyOrder");
  Reconcile({Entity("G1", "One", 5)});
  EXPECT_TRUE(table_.rows.empty());
  EXPECT_EQ(engine_->round_failures(), 1);
  // The local Space exists; the next pass finds it bound and applies again
  // without a second Space.
  spaces_.refuse.clear();
  Reconcile({Entity("G1", "One", 5)});
  // The default Space and the one from the first pass. The binding to G1 is held by the Space
  // model, outside the table, so it outlives the rollback and prevents a duplicate.
  EXPECT_EQ(spaces_.visible.size(), 2u);
  EXPECT_TRUE(table_.rows["G1"].reconciled);
}

TEST_F(IxoSyncSpacePassesTest, AgentSpacesDeletedRowsAndLocalDeletionsAreNotApplied) {
  // Nothing in the GA row marks it as special, so the refusal has to come from the entity's own
  // name, icon and color.
  SpaceEntity agent = Entity("GA", "R7", 5);
  agent.iconName = StampedText("emoji:1F916", 5);
  agent.colorHex = StampedText("#8E8E93", 5);
  table_.rows["GA"].pendingApply = SpaceEntityEncode(agent);
  table_.rows["GD"].deletedAtMs = 1;
  table_.rows["GD"].pendingApply = SpaceEntityEncode(Entity("GD", "Gone", 1));
  table_.rows["GP"].pendingDelete = true;
  table_.rows["GP"].version = 3;
  Reconcile({agent, Entity("GP", "Deleted here", 5)});
  EXPECT_EQ(spaces_.visible.size(), 1u);
  EXPECT_EQ(table_.rows["GA"].refusedAtMs, kNow);
  EXPECT_FALSE(table_.rows["GA"].pendingApply);
  EXPECT_FALSE(table_.rows["GD"].pendingApply);
  EXPECT_EQ(table_.rows["GP"].entityId, "srv-GP");
  // The row moves from version 3 to 12, as GP is second in the page. The arrival's content is
  // ignored while the deletion is pending, but its server id and version are still recorded.
  EXPECT_EQ(table_.rows["GP"].version, 12);
  // GA was both parked and in the page, yet it is refused once.
  EXPECT_EQ(engine_->space_counters().refused, 1);
  EXPECT_EQ(spaces_.Calls("Create"), 0);
}

TEST_F(IxoSyncSpacePassesTest, ALocalEditNewerThanTheArrivalSurvives) {
  Reconcile({Entity("G1", "Server", 5)});
  ASSERT_EQ(spaces_.visible.size(), 2u);
  spaces_.visible[1].name = "Local";  // stamped above 5 by the next snapshot
  Reconcile({Entity("G1", "Server", 5)});
  // The arrival repeats stamp 5, while the edit was stamped by the engine's clock, which stands
  // near kNow, so the local name wins the merge.
  EXPECT_EQ(spaces_.visible[1].name, "Local");
  // The row keeps two copies: reconciled holds the merged result, server holds what the server
  // last sent. Here they differ by exactly the local edit.
  EXPECT_EQ(RegisterText(Row(table_.rows["G1"].reconciled)->name), "Local");
  EXPECT_EQ(RegisterText(Row(table_.rows["G1"].server)->name), "Server");
  // A newer server change wins.
  Reconcile({Entity("G1", "Newer", engine_->hlc_max() + 10)});
  // That arrival's stamp was taken from hlc_max() plus 10 because a small fixed one would lose to
  // the local edit, as 5 did above.
  EXPECT_EQ(spaces_.visible[1].name, "Newer");
}

TEST_F(IxoSyncSpacePassesTest, SnapshotsKeepStampsOfUnchangedValues) {
  LocalSpace& work = spaces_.AddVisible("work", "Work");
  work.lightOverlayOpacity = 0.0625;  // 62.5 thousandths: halves go to even
  // Without a uuid the Space is left out unless ids are minted.
  auto snap = engine_->SnapshotLocal(*spaces_.SyncableSpaces(), table_, false);
  EXPECT_EQ(snap.size(), 1u);
  EXPECT_TRUE(snap.count("default-space"));
  EXPECT_FALSE(snap.at("default-space").profileUuid) << "never for the default Space";
  // With minting on, the snapshot also binds the new uuid in the Space model, which is where it is
  // read back from below.
  snap = engine_->SnapshotLocal(*spaces_.SyncableSpaces(), table_, true);
  ASSERT_EQ(snap.size(), 2u);
  const std::string uuid = spaces_.uuids.at("work");
  const SpaceEntity first = snap.at(uuid);
  EXPECT_EQ(RegisterText(first.profileUuid), kProfileUuid);
  // 0.0625 times 1000 is 62.5; rounding halves up would give 63.
  EXPECT_EQ(first.lightOverlayOpacity->int64_value, 62);
  EXPECT_EQ(first.darkOverlayOpacity->int64_value, -1);
  EXPECT_EQ(first.createdAtMs, 2000);
  EXPECT_TRUE(IsValidRankKey(RegisterText(first.rank)));
  // Neither Space has a stored rank, so the ranks are made from the local order, in which the
  // default Space comes first.
  EXPECT_LT(RegisterText(snap.at("default-space").rank), RegisterText(first.rank));

  // Without a baseline every field takes the new stamp; with one, stamps stay.
  auto again = engine_->SnapshotLocal(*spaces_.SyncableSpaces(), table_, true);
  // The wall clock is fixed, so the higher stamp can only come from the engine's counter moving on
  // between snapshots.
  EXPECT_GT(again.at(uuid).name->updatedAtMs, first.name->updatedAtMs);
  table_.rows[uuid].reconciled = SpaceEntityEncode(again.at(uuid));
  const auto third = engine_->SnapshotLocal(*spaces_.SyncableSpaces(), table_, true);
  EXPECT_TRUE(third.at(uuid).Equals(again.at(uuid)));
  spaces_.Find("work")->name = "Job";
  const auto fourth = engine_->SnapshotLocal(*spaces_.SyncableSpaces(), table_, true);
  EXPECT_GT(fourth.at(uuid).name->updatedAtMs, again.at(uuid).name->updatedAtMs);
  // Stamps are decided field by field: the rename gives the name a new one and leaves the color's
  // alone. One stamp for the whole Space would let a rename override a newer color from elsewhere.
  EXPECT_EQ(fourth.at(uuid).colorHex->updatedAtMs, again.at(uuid).colorHex->updatedAtMs);

  // Hidden, deleted, refused or parked rows keep their Space out.
  for (auto mark : {+[](SpaceSyncRow& r) { r.hidden = true; },
                    +[](SpaceSyncRow& r) { r.deletedAtMs = 1; },
                    +[](SpaceSyncRow& r) { r.refusedAtMs = 1; },
                    +[](SpaceSyncRow& r) { r.pendingApply = std::string(); }}) {
    // Each mark goes on its own copy, so each is shown to be enough alone. The unary plus on the
    // lambdas turns them into plain function pointers, which gives the list one element type.
    SpaceSyncTable marked = table_;
    mark(marked.rows[uuid]);
    // Minting is on and the uuid is bound, so the absence is due to the mark and not to a missing
    // uuid.
    EXPECT_FALSE(engine_->SnapshotLocal(*spaces_.SyncableSpaces(), marked, true).count(uuid));
  }
}

TEST_F(IxoSyncSpacePassesTest, ALocalEditIsKeptAsAPendingProjectionWithItsStamps) {
  ledger_.table.spaceSectionEnabled = true;
  Build();
  Reconcile({Entity("G1", "Server", 5)});
  // RunSpacesRound takes no table and works on the ledger's, so the G1 row that Reconcile made in
  // table_ has to be carried over; it holds the baseline the edit is compared with.
  ledger_.table = table_;
  LocalSpace& local = spaces_.visible[1];
  local.name = "Edited";
  engine_->RunSpacesRound();
  const std::optional<SpaceEntity> projected =
      DecodeRowSpaceEntity(ledger_.table.rows["G1"].pendingProjection);
  ASSERT_TRUE(projected);
  EXPECT_EQ(RegisterText(projected->name), "Edited");
  EXPECT_GT(projected->name->updatedAtMs, 5);
  EXPECT_EQ(projected->colorHex->updatedAtMs, 5) << "unchanged fields keep their stamps";
  // Later snapshots keep the edit's stamp instead of taking a new one.
  const auto snap = engine_->SnapshotLocal(*spaces_.SyncableSpaces(), ledger_.table, false);
  EXPECT_EQ(snap.at("G1").name->updatedAtMs, projected->name->updatedAtMs);
  // Undone locally: nothing is pending any more.
  spaces_.visible[1].name = "Server";
  engine_->RunSpacesRound();
  EXPECT_FALSE(ledger_.table.rows["G1"].pendingProjection);
}

// Only the ranked Spaces are sorted, and they go back into the positions they held together; an
// unranked Space stays put. In the second case a and c hold positions 0 and 2, A sorts before Z,
// so c and a swap around b.
TEST(IxoSyncSpaceOrderTest, RankedSpacesRefillTheirOwnPositions) {
  auto list = [](std::vector<std::string> ids) {
    std::vector<LocalSpace> out;
    for (const std::string& id : ids) out.push_back(LocalSpace{id});
    return out;
  };
  struct Case {
    std::vector<std::string> current;
    // Local id to rank and uuid; the uuid only decides between equal ranks.
    std::map<std::string, std::pair<std::string, std::string>> ranked;
    std::vector<std::string> want;
  } cases[] = {
      {{"a", "b", "c"}, {}, {"a", "b", "c"}},
      {{"a", "b", "c"}, {{"a", {"Z", "1"}}, {"c", {"A", "2"}}}, {"c", "b", "a"}},
      // Empty ranks first, ties by uuid.
      {{"a", "b", "c", "d"},
       {{"a", {"M", "9"}}, {"b", {"", "5"}}, {"d", {"M", "1"}}},
       {"b", "d", "c", "a"}},
  };
  // In the last case a, b and d hold positions 0, 1 and 3. Sorted they are b (empty rank), d (M,
  // 1) and a (M, 9), and c stays at 2, which gives b, d, c, a.
  for (const Case& c : cases) EXPECT_EQ(ComputeSpaceOrder(list(c.current), c.ranked), c.want);
}

TEST_F(IxoSyncSpacePassesTest, TombstonesHideAndFinishLocalDeletions) {
  spaces_.AddVisible("work", "Work");
  spaces_.uuids["work"] = "G1";
  table_.rows["G1"].pendingDelete = true;
  table_.rows["G1"].pendingApply = "x";
  table_.rows["G1"].heldProfileUuid = "P";
  table_.rows["G2"].deletedAtMs = 7;
  table_.rows["G2"].pendingTombstone = true;
  table_.rows["G3"].pendingTombstone = true;  // no local Space any more
  SpacePullBatch batch;
  // Only G1 comes with the page. G2 and G3 are found through the pendingTombstone marks in their
  // rows.
  batch.tombstones.push_back({"G1", "srv-1", 40});
  engine_->SpaceTombstonePass(batch, table_);
  EXPECT_TRUE(spaces_.IsHidden("work"));
  EXPECT_EQ(spaces_.Calls("Hide"), 1) << "only the live Space is hidden";
  const SpaceSyncRow& row = table_.rows["G1"];
  EXPECT_TRUE(row.hidden);
  EXPECT_EQ(row.deletedAtMs, kNow);
  EXPECT_FALSE(row.pendingDelete) << "the local deletion is complete, not committed";
  EXPECT_FALSE(row.pendingApply);
  EXPECT_FALSE(row.heldProfileUuid);
  EXPECT_EQ(row.version, 40);
  EXPECT_FALSE(table_.rows["G2"].pendingTombstone);
  // The row was already deleted, so the first deletion time is kept and only the leftover mark is
  // cleared.
  EXPECT_EQ(table_.rows["G2"].deletedAtMs, 7);
  EXPECT_TRUE(table_.rows["G3"].deletedAtMs);
  // G1 and G3 count; G2 was deleted before and does not.
  EXPECT_EQ(engine_->space_counters().applied, 2);
}

TEST_F(IxoSyncSpacePassesTest, OwnerMapsAreBuiltOncePerPageAndHoldKindsOnAFailedRead) {
  spaces_.AddVisible("work", "Work");
  spaces_.AddVisible("gone", "Gone");
  spaces_.uuids = {{"work", "G1"}, {"gone", "G2"}};
  spaces_.profile_uuids["Default"] = kProfileUuid;
  // The owner maps are built from the ledger's table, not from table_, so the mark has to be set
  // there.
  ledger_.table.rows["G2"].hidden = true;
  const OwnedOwnerMaps& maps = engine_->BuildOwnerMaps();
  EXPECT_EQ(maps.spaceLocalByGlobal.at("default-space"), "default-space");
  EXPECT_EQ(maps.spaceGlobalByLocal.at("work"), "G1");
  EXPECT_EQ(maps.profileLocalByGlobal.at(kProfileUuid), "Default");
  EXPECT_EQ(maps.profileBySpace.at("work"), "Default");
  EXPECT_TRUE(maps.liveSpaceGlobals.count("G1"));
  EXPECT_FALSE(maps.liveSpaceGlobals.count("G2")) << "hidden by a deletion";
  const int reads = spaces_.Calls("SyncableSpaces");
  (void)engine_->BuildOwnerMaps();
  // The second call is answered from the maps already built, without another read of the Spaces.
  EXPECT_EQ(spaces_.Calls("SyncableSpaces"), reads);

  TestKind kind(dir_.Child(L"bookmarks.json"));
  kinds_ = {&kind};
  spaces_.readable = false;
  // The built maps belong to the engine, so a new one is needed to make it read again and meet the
  // failure.
  Build();
  const OwnedOwnerMaps& blind = engine_->BuildOwnerMaps();
  EXPECT_EQ(blind.spaceGlobalByLocal.at("work"), "G1");
  // Empty here means that the live Spaces could not be read, not that there are none. The bindings
  // are still known, but nothing may be concluded about which owners exist, so the kinds are held.
  EXPECT_TRUE(blind.liveSpaceGlobals.empty());
  EXPECT_EQ(engine_->kind_statistics().at("bookmarks").failed, 1);
  // A held kind is not retried.
  engine_->RetryPendingLandings(kind, blind);
  EXPECT_EQ(kind.adopt_calls, 0);
}

TEST_F(IxoSyncSpacePassesTest, PendingLandingsAreRetriedOncePerRound) {
  TestKind kind(dir_.Child(L"bookmarks.json"));
  kinds_ = {&kind};
  Build();
  OwnedTable table;
  // This row's parked bytes equal its reconciled ones, so the item is in place and only the mark
  // is left to clear. The waiting row has no reconciled value and must stay parked.
  table.rows["landed"].pendingApply = "p1";
  table.rows["landed"].reconciled = "p1";
  table.rows["landed"].entityId = "e1";
  table.rows["waiting"].pendingApply = "p2";
  table.rows["waiting"].parkedForScope = true;
  ASSERT_TRUE(engine_->WriteOwnedTable(kind, table));
  const OwnedOwnerMaps& maps = engine_->BuildOwnerMaps();
  engine_->RetryPendingLandings(kind, maps);
  EXPECT_EQ(kind.adopt_calls, 1);
  bool lost = false;
  // Reads the file back, so the checks below cover what was stored and not just the engine's
  // cached table.
  const OwnedTable stored = kind.file_.Load(true, &lost);
  EXPECT_FALSE(stored.rows.at("landed").pendingApply);
  EXPECT_EQ(stored.rows.at("waiting").pendingApply, "p2") << "not landed: left for the pull pass";
  EXPECT_TRUE(stored.rows.at("waiting").parkedForScope);
  engine_->RetryPendingLandings(kind, maps);
  // The waiting row is still parked, so work remains, but the retry has been used up for this
  // round.
  EXPECT_EQ(kind.adopt_calls, 1);
}

// A retry that lands one row of a larger table writes the whole table to
// its one file, which reads back as the engine keeps the table.
TEST_F(IxoSyncSpacePassesTest, ARetriedLandingWritesTheWholeTableToItsFile) {
  TestKind kind(dir_.Child(L"bookmarks.json"));
  kinds_ = {&kind};
  Build();
  OwnedTable table;
  // Twelve rows that need nothing, next to one that lands: 13 in all. They show that the write
  // does not drop or change rows the retry had no reason to touch.
  for (int i = 0; i < 12; ++i) {
    OwnedTableRow& row = table.rows["idle-" + std::to_string(i)];
    row.reconciled = "r" + std::to_string(i);
    row.entityId = "e-idle-" + std::to_string(i);
  }
  table.rows["landed"].pendingApply = "p1";
  table.rows["landed"].reconciled = "p1";
  table.rows["landed"].entityId = "e1";
  ASSERT_TRUE(engine_->WriteOwnedTable(kind, table));
  // Checked before and after the retry, so a change written to a side file instead of the table's
  // own file would be noticed.
  const std::wstring journal = kind.file_.path() + L".journal";
  ASSERT_FALSE(ixo_test::FileExists(journal));
  engine_->RetryPendingLandings(kind, engine_->BuildOwnerMaps());
  ASSERT_EQ(kind.adopt_calls, 1);
  EXPECT_FALSE(ixo_test::FileExists(journal));
  EXPECT_EQ(ixo_test::ReadFileBytes(kind.file_.path()),
            OwnedTableText(engine_->CachedOwnedTableForTesting("bookmarks")));
  // A separate file object on the same path, so the result depends on the bytes on disk and not on
  // anything kind.file_ remembers.
  OwnedTableFile other(kind.file_.path());
  bool lost = false;
  const OwnedTable stored = other.Load(/*had_records=*/true, &lost);
  EXPECT_EQ(stored.rows, engine_->CachedOwnedTableForTesting("bookmarks").rows);
  EXPECT_EQ(stored.rows.size(), 13u);
  EXPECT_FALSE(stored.rows.at("landed").pendingApply);
  EXPECT_EQ(stored.rows.at("idle-3").reconciled, "r3");
}

}  // namespace
}  // namespace ixo_client::sync
