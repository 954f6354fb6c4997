// Held-back bookmark items and server deletions of the bookmark kind: a
// held-back server item adopts the never-synced local bookmark it matches
// before a scan would mint a second id for it, a deletion of an item that
// changed since the last agreement is not applied (the change goes back to
// the server), and a folder deleted elsewhere hands what it still holds to
// the top level of its Space. Real databases behind the real access, real
// engines against the tests' sync server.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <set>

#include "ixo_sync_bookmark_kind_device.h"
#include "ixo_sync_entity_text.h"

namespace ixo_client::sync {
namespace {

OwnedOwnerMaps DefaultSpaceMaps() { return OneSpaceOwnerMaps(kSyncDefaultSpaceId); }

BookmarkEntity ServerBookmark(const std::string& id, const std::string& parent,
                              const std::string& title, const std::string& url, bool folder,
                              int64_t stamp) {
  BookmarkEntity entity;
  entity.id = id;
  entity.spaceUuid = StampedText(kSyncDefaultSpaceId, stamp);
  entity.parentId = StampedText(parent, stamp);
  entity.rank = StampedText("V", stamp);
  entity.isFolder = folder;
  entity.title = StampedText(title, stamp);
  entity.url = StampedText(url, stamp);
  entity.createdAtMs = stamp;
  return entity;
}

const char kWorkId[] = "aaaaaaaa-0000-4000-8000-00000000000a";
const char kOneId[] = "bbbbbbbb-0000-4000-8000-00000000000b";

class IxoSyncBookmarkPendingTest : public TwoBookmarkDevicesTest {
 protected:
  static std::optional<std::string> SyncIdOf(BookmarkDevice& device, const std::string& guid) {
    for (const LocalBookmark& row : device.Rows()) {
      if (row.guid == guid) return row.syncId;
    }
    return std::nullopt;
  }
};

TEST_F(IxoSyncBookmarkPendingTest, AHeldBackItemAdoptsTheMatchingLocalBookmarkAndBindsIt) {
  const std::string work = b_->Folder("Work");
  const std::string one = b_->Bookmark("One", "https://one.example/", work);
  b_->Bookmark("Other", "https://other.example/");
  ASSERT_TRUE(b_->kind->RefreshLocal());
  const int64_t stamp = BookmarkTestNowMs() - 5000;
  std::map<std::string, ParkedOwnedItem> pending;
  pending[kWorkId] = {EncodeBookmarkPayload(ServerBookmark(kWorkId, "", "Work", "", true, stamp)),
                      kSyncDefaultSpaceId};
  pending[kOneId] = {EncodeBookmarkPayload(ServerBookmark(kOneId, kWorkId, "One",
                                                          "https://one.example/", false, stamp)),
                     kWorkId};
  // Bytes that are no bookmark are passed over, not fatal.
  pending["cccccccc-0000-4000-8000-00000000000c"] = {"\xff\x01garbage", std::nullopt};

  const PendingRetryResult result =
      b_->kind->RetryPendingApplies(pending, DefaultSpaceMaps(), 0);
  const std::set<std::string> both = {kWorkId, kOneId};
  EXPECT_EQ(result.adoptedIds, both);
  EXPECT_EQ(result.boundIds, both);
  EXPECT_EQ(SyncIdOf(*b_, work), kWorkId);
  EXPECT_EQ(SyncIdOf(*b_, one), kOneId);

  // The next scan sends the adopted rows under the server's ids and mints
  // an id only for the row nothing matched.
  const OwnedActionGroups scan = b_->kind->ScanLocal(OwnedTable{}, DefaultSpaceMaps(), stamp + 10, 0, 0);
  EXPECT_TRUE(scan.localPayloads.count(kWorkId));
  EXPECT_TRUE(scan.localPayloads.count(kOneId));
  ASSERT_EQ(scan.assignedIds.size(), 1u);
  EXPECT_NE(scan.assignedIds.begin()->first, kWorkId);
}

TEST_F(IxoSyncBookmarkPendingTest, AnAdoptionTheDatabaseRefusesStillKeepsTheScanFromMintingForIt) {
  const std::string one = b_->Bookmark("One", "https://one.example/");
  ASSERT_TRUE(b_->kind->RefreshLocal());
  b_->access->edit_batch = [](std::vector<BookmarkApplyOp>& ops) {
    BookmarkApplyOp missing;
    missing.kind = BookmarkApplyOpKind::DeleteRow;
    missing.localGuid = "00000000-0000-4000-8000-000000000000";
    ops.push_back(missing);
  };
  const int64_t stamp = BookmarkTestNowMs() - 5000;
  std::map<std::string, ParkedOwnedItem> pending;
  pending[kOneId] = {EncodeBookmarkPayload(ServerBookmark(kOneId, "", "One",
                                                          "https://one.example/", false, stamp)),
                     kSyncDefaultSpaceId};
  const OwnedParkedAdoption result = b_->kind->AdoptParked(pending, DefaultSpaceMaps(), 0);
  EXPECT_EQ(result.attachedKeys, std::set<std::string>{kOneId});
  EXPECT_TRUE(result.handledKeys.empty());
  EXPECT_EQ(SyncIdOf(*b_, one), std::nullopt);
  const OwnedActionGroups scan = b_->kind->ScanLocal(OwnedTable{}, DefaultSpaceMaps(), stamp + 10, 0, 0);
  EXPECT_TRUE(scan.assignedIds.empty());
}

TEST_F(IxoSyncBookmarkPendingTest, CommittedIdsBindToRowsTheCacheNoLongerHoldsEachSpaceApart) {
  const std::string cached = b_->Bookmark("Cached", "https://cached.example/");
  const std::string other = b_->Bookmark("Other", "https://other.example/");
  ASSERT_TRUE(b_->kind->RefreshLocal());
  // Saved after the kind's last read: in the database, not in its cache.
  const std::string late = b_->Bookmark("Late", "https://late.example/");
  const std::string gone = "00000000-0000-4000-8000-0000000000ee";
  struct Case {
    std::map<std::string, std::string> assigned;
    std::set<std::string> bound;
  };
  const Case cases[] = {
      {{{"dddddddd-0000-4000-8000-00000000000d", cached},
        {"eeeeeeee-0000-4000-8000-00000000000e", late}},
       {"dddddddd-0000-4000-8000-00000000000d", "eeeeeeee-0000-4000-8000-00000000000e"}},
      // A row that is nowhere fails only the batch it is in.
      {{{"aaaaaaaa-1111-4000-8000-00000000000a", other},
        {"ffffffff-0000-4000-8000-00000000000f", gone}},
       {"aaaaaaaa-1111-4000-8000-00000000000a"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(b_->kind->BindAssignedIds(c.assigned), c.bound);
    for (const auto& [sync_id, guid] : c.assigned) {
      if (guid == gone) continue;
      EXPECT_EQ(SyncIdOf(*b_, guid), sync_id) << guid;
    }
  }
}

TEST_F(IxoSyncBookmarkPendingTest, ItemsHeldByAFailedBatchLandOnTheRetryWithoutDuplicates) {
  const std::string a_work = a_->Folder("Work");
  a_->Bookmark("One", "https://one.example/", a_work);
  a_->engine->RunFullRound();
  const std::map<std::string, BookmarkEntity> sent = OnServer();
  ASSERT_EQ(sent.size(), 2u);

  // B holds the same tree, never synced; its first landing is refused by
  // the database as a whole.
  const std::string work = b_->Folder("Work");
  const std::string one = b_->Bookmark("One", "https://one.example/", work);
  b_->access->edit_batch = [](std::vector<BookmarkApplyOp>& ops) {
    BookmarkApplyOp missing;
    missing.kind = BookmarkApplyOpKind::DeleteRow;
    missing.localGuid = "00000000-0000-4000-8000-000000000000";
    ops.push_back(missing);
  };
  b_->engine->RunFullRound();
  for (const auto& [id, entity] : sent) {
    ASSERT_TRUE(b_->Table().rows.count(id)) << id;
    EXPECT_TRUE(b_->Table().rows.at(id).pendingApply.has_value()) << id;
  }
  EXPECT_EQ(OnServer().size(), 2u);  // nothing of B's went out twice

  b_->access->edit_batch = nullptr;
  std::vector<std::vector<BookmarkApplyOp>> batches;
  b_->access->before_apply = [&](const std::vector<BookmarkApplyOp>& ops) { batches.push_back(ops); };
  b_->engine->RunLocalChangeRound();
  b_->access->before_apply = nullptr;

  // The retry binds the user's own rows first, before anything else runs.
  ASSERT_FALSE(batches.empty());
  std::set<std::string> first_bound;
  for (const BookmarkApplyOp& op : batches.front()) {
    EXPECT_EQ(op.kind, BookmarkApplyOpKind::BindSyncId);
    first_bound.insert(op.syncId);
  }
  std::set<std::string> ids;
  for (const auto& [id, entity] : sent) ids.insert(id);
  EXPECT_EQ(first_bound, ids);

  EXPECT_EQ(b_->Shape(), "Work[One]");
  EXPECT_TRUE(SyncIdOf(*b_, work) && sent.count(*SyncIdOf(*b_, work)));
  EXPECT_TRUE(SyncIdOf(*b_, one) && sent.count(*SyncIdOf(*b_, one)));
  for (const auto& [id, row] : b_->Table().rows) {
    EXPECT_FALSE(row.pendingApply) << id;
    EXPECT_TRUE(row.reconciled) << id;
  }
  EXPECT_EQ(OnServer().size(), 2u);
}

TEST_F(IxoSyncBookmarkPendingTest, ADeletionOfAnItemRenamedHereIsNotAppliedAndTheRenameWins) {
  a_->Bookmark("News", "https://news.example/");
  const std::string keep = a_->Bookmark("Keep", "https://keep.example/");
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  ASSERT_EQ(b_->Shape(), "News,Keep");

  b_->Rename(b_->Find(b_->Rows(), "News")->guid, "News (mine)");
  const std::string news = a_->Find(a_->Rows(), "News")->guid;
  a_->OnUi([&] {
    ASSERT_TRUE(a_->store->DeleteItem(news));
    ASSERT_TRUE(a_->store->DeleteItem(keep));
  });
  a_->engine->RunLocalChangeRound();
  ASSERT_EQ(OnServer().size(), 0u);

  b_->engine->RunFullRound();
  EXPECT_EQ(b_->Shape(), "News (mine)");
  const std::map<std::string, BookmarkEntity> server = OnServer();
  ASSERT_EQ(server.size(), 1u);
  EXPECT_EQ(RegisterText(server.begin()->second.title), "News (mine)");
  const OwnedTableRow& row = b_->Table().rows.at(server.begin()->first);
  EXPECT_FALSE(row.pendingTombstone);
  EXPECT_FALSE(row.deletedAtMs);

  a_->engine->RunLocalChangeRound();
  EXPECT_EQ(a_->Shape(), "News (mine)");
}

TEST_F(IxoSyncBookmarkPendingTest, AFolderDeletedElsewhereHandsWhatItStillHoldsToTheTopLevel) {
  const std::string work = a_->Folder("Work");
  a_->Bookmark("One", "https://one.example/", work);
  const std::string sub = a_->Folder("Sub", work);
  a_->Bookmark("Deep", "https://deep.example/", sub);
  a_->Bookmark("Two", "https://two.example/", work);
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  ASSERT_EQ(b_->Shape(), "Work[One,Sub[Deep],Two]");

  // B files a new bookmark into the subfolder and renames One; A deletes
  // the whole folder.
  const std::vector<LocalBookmark> rows = b_->Rows();
  const std::string filed = b_->Bookmark("Filed", "https://filed.example/", b_->Find(rows, "Sub")->guid);
  b_->Rename(b_->Find(rows, "One")->guid, "One (mine)");
  const std::string one_id = *b_->Find(rows, "One")->syncId;
  std::vector<BookmarkApplyOp> moves;
  b_->access->before_apply = [&](const std::vector<BookmarkApplyOp>& ops) {
    for (const BookmarkApplyOp& op : ops) {
      if (op.kind == BookmarkApplyOpKind::MoveRow) moves.push_back(op);
    }
  };
  std::vector<std::string> doomed;
  const std::vector<LocalBookmark> a_rows = a_->Rows();
  for (const char* title : {"Deep", "Sub", "One", "Two", "Work"}) {
    doomed.push_back(a_->Find(a_rows, title)->guid);
  }
  a_->OnUi([&] {
    for (const std::string& guid : doomed) ASSERT_TRUE(a_->store->DeleteItem(guid)) << guid;
  });
  // Folders go only after what they held has gone, a level per round.
  for (int round = 0; round < 4 && !OnServer().empty(); ++round) a_->engine->RunLocalChangeRound();
  ASSERT_TRUE(OnServer().empty());

  b_->engine->RunFullRound();
  b_->access->before_apply = nullptr;
  // What B changed or added survives, at the top level; the rest goes.
  const std::string shape = b_->Shape();
  EXPECT_TRUE(shape == "One (mine),Filed" || shape == "Filed,One (mine)") << shape;
  // Only the kept item's move counts as the user's placement.
  bool stamped_kept = false;
  for (const BookmarkApplyOp& op : moves) {
    if (op.localGuid == b_->Find(rows, "One")->guid && !op.newParentGuid) {
      stamped_kept = stamped_kept || op.locationChanged;
    }
    if (op.localGuid == filed) {
      EXPECT_FALSE(op.locationChanged);
    }
  }
  EXPECT_TRUE(stamped_kept);
  for (const auto& [id, row] : b_->Table().rows) EXPECT_FALSE(row.pendingTombstone) << id;

  // Both go to the server, at the top level, and reach A.
  std::set<std::string> titles;
  for (const auto& [id, entity] : OnServer()) {
    titles.insert(RegisterText(entity.title));
    EXPECT_EQ(RegisterText(entity.parentId), "") << id;
  }
  EXPECT_EQ(titles, (std::set<std::string>{"Filed", "One (mine)"}));
  EXPECT_TRUE(OnServer().count(one_id));
  a_->engine->RunLocalChangeRound();
  const std::string a_shape = a_->Shape();
  EXPECT_TRUE(a_shape == "One (mine),Filed" || a_shape == "Filed,One (mine)") << a_shape;
}


// The planner over one device's bound tree: Work[One], Top, with the table
// agreeing with the local rows; each case changes one side and plans.
const char kTopId[] = "cccccccc-0000-4000-8000-00000000000c";
const char kMissingId[] = "dddddddd-0000-4000-8000-00000000000d";
const char kNewId[] = "eeeeeeee-0000-4000-8000-00000000000e";
const char kSideId[] = "ffffffff-0000-4000-8000-00000000000f";

BookmarkEntity Retitled(BookmarkEntity entity, const std::string& title, int64_t stamp) {
  entity.title = StampedText(title, stamp);
  return entity;
}

struct PlanWorld {
  BookmarkDevice device{"http://127.0.0.1:9", "device-plan"};
  std::map<std::string, std::string> guids;  // sync id -> local guid
  OwnedPlanInput input;
  int64_t now = 0;

  PlanWorld() {
    const std::string work = device.Folder("Work");
    guids[kWorkId] = work;
    guids[kOneId] = device.Bookmark("One", "https://one.example/", work);
    guids[kTopId] = device.Bookmark("Top", "https://top.example/");
    std::vector<BookmarkApplyOp> binds;
    for (const auto& [id, guid] : guids) {
      BookmarkApplyOp op;
      op.kind = BookmarkApplyOpKind::BindSyncId;
      op.localGuid = guid;
      op.syncId = id;
      binds.push_back(op);
    }
    EXPECT_EQ(device.access->Apply(binds), BookmarkApplyResult::Applied);
    EXPECT_TRUE(device.kind->RefreshLocal());
    now = BookmarkTestNowMs();
    Agree();
    input.owners = DefaultSpaceMaps();
    input.hlcNow = now + 100;
    input.hlcMaxSeen = now;
  }
  // The table agreeing with every bound row as it stands.
  void Agree() {
    const OwnedActionGroups scan = device.kind->ScanLocal(OwnedTable{}, DefaultSpaceMaps(), now, 0, 0);
    for (const auto& [id, guid] : guids) {
      OwnedTableRow row;
      row.entityId = "e-" + id.substr(0, 4);
      row.version = 1;
      row.reconciled = scan.localPayloads.at(id);
      row.server = row.reconciled;
      row.ownerUuid = kSyncDefaultSpaceId;
      input.table.rows[id] = row;
    }
  }
  // A top-level folder Side, bound and agreed like the rest.
  void AddSide() {
    guids[kSideId] = device.Folder("Side");
    BookmarkApplyOp bind;
    bind.kind = BookmarkApplyOpKind::BindSyncId;
    bind.localGuid = guids[kSideId];
    bind.syncId = kSideId;
    ASSERT_EQ(device.access->Apply({bind}), BookmarkApplyResult::Applied);
    ASSERT_TRUE(device.kind->RefreshLocal());
    Agree();
  }
  // The reconciled entity of `id` placed under `parent` at `rank`, the
  // placement stamped `stamp`.
  BookmarkEntity MovedTo(const std::string& id, const std::string& parent, const std::string& rank,
                         int64_t stamp) {
    BookmarkEntity entity = Reconciled(id);
    entity.parentId = StampedText(parent, stamp);
    entity.rank = StampedText(rank, stamp);
    entity.spaceUuid = StampedText(RegisterText(entity.spaceUuid), stamp);
    return entity;
  }
  std::string RankOf(const std::string& id) { return RegisterText(Reconciled(id).rank); }
  void MoveHere(const std::string& id, const std::optional<std::string>& parent, int32_t index) {
    device.Move(guids.at(id), parent, index);
    ASSERT_TRUE(device.kind->RefreshLocal());
  }
  BookmarkEntity Reconciled(const std::string& id) {
    return *DecodeBookmarkPayload(input.table.rows.at(id).reconciled);
  }
  void Arrive(const BookmarkEntity& entity, const std::string& server_id = "", int64_t version = 2) {
    input.arrivals.push_back({EncodeBookmarkPayload(entity), server_id, version});
  }
  void RenameHere(const std::string& id, const std::string& title) {
    device.Rename(guids.at(id), title);
    ASSERT_TRUE(device.kind->RefreshLocal());
  }
  // Top deleted here, the deletion not sent yet; the server's copy edited.
  void EditedAfterLocalDelete(int64_t decided_after_ms, int64_t edited_after_ms) {
    device.OnUi([&] { ASSERT_TRUE(device.store->DeleteItem(guids.at(kTopId))); });
    ASSERT_TRUE(device.kind->RefreshLocal());
    input.table.rows[kTopId].pendingDelete = true;
    input.table.rows[kTopId].deleteDecidedAtMs = now + decided_after_ms;
    Arrive(Retitled(Reconciled(kTopId), "Top (edited)", now + edited_after_ms));
  }
};

using PlanStep = std::pair<std::string, int32_t>;  // id, action kind

struct PlanCase {
  const char* name;
  std::function<void(PlanWorld&)> setup;
  std::vector<PlanStep> actions;  // in plan order
  std::set<std::string> parked;
  std::set<std::string> applied;  // server deletions carried out
  std::set<std::string> kept;     // server deletions not applied
  std::set<std::string> revived;  // pending local deletes withdrawn
  int32_t skips = 0;
  std::set<std::string> refreshed = {};  // agreed snapshots replaced without a landing
  const char* landed = nullptr;          // the tree once the plan landed, where a case looks
  int32_t cycleRepairs = 0;
  std::set<std::string> toTopLevel = {};  // ids placed at the top level whatever their entity names
  int32_t rejected = 0;                   // arrivals dropped as refused
  // The ids whose rows the landing moves, where a case looks.
  std::optional<std::set<std::string>> moved = std::nullopt;
  // The kinds of the ops the landing hands the model, in order, where a case looks.
  std::optional<std::vector<BookmarkApplyOpKind>> opKinds = std::nullopt;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class BookmarkPlanCaseTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(BookmarkPlanCaseTest, PlansParkedItemsDeletionsAndPendingDeletesAsTheyStand) {
  const PlanCase& c = GetParam();
  PlanWorld world;
  c.setup(world);
  const std::map<std::string, ParkedOwnedItem> parked_in = world.input.parked;
  OwnedPlanOutput plan = world.device.kind->Plan(world.input);
  std::vector<PlanStep> actions;
  std::set<std::string> parked, refreshed;
  std::set<std::string> to_top_level;
  for (const OwnedAction& action : plan.actions) {
    actions.emplace_back(action.id, action.kind);
    if (action.parentOverride == "") to_top_level.insert(action.id);
  }
  for (const auto& [id, item] : plan.parked) parked.insert(id);
  for (const auto& [id, payload] : plan.reconciledSnapshots) refreshed.insert(id);
  EXPECT_EQ(actions, c.actions);
  EXPECT_EQ(refreshed, c.refreshed);
  EXPECT_EQ(plan.restamps, c.cycleRepairs);
  EXPECT_EQ(to_top_level, c.toTopLevel);
  EXPECT_EQ(parked, c.parked);
  EXPECT_EQ(plan.appliedTombstones, c.applied);
  EXPECT_EQ(plan.keptTombstones, c.kept);
  EXPECT_EQ(plan.withdrawnDeletes, c.revived);
  EXPECT_EQ(plan.skips, c.skips);
  EXPECT_EQ(plan.rejections, c.rejected);
  // A kept deletion is never carried out as well.
  for (const std::string& id : plan.keptTombstones) EXPECT_FALSE(plan.appliedTombstones.count(id)) << id;
  // Held-back bytes that cannot be read come back exactly as they were.
  for (const auto& [id, item] : parked_in) {
    if (DecodeBookmarkPayload(item.payload)) continue;
    ASSERT_TRUE(plan.parked.count(id)) << id;
    EXPECT_EQ(plan.parked.at(id).payload, item.payload);
    EXPECT_EQ(plan.parked.at(id).ownerUuid, item.ownerUuid);
  }
  if (c.landed) {
    OwnedLandingInput landing;
    landing.actions = std::move(plan.actions);
    landing.table = world.input.table;
    landing.owners = world.input.owners;
    landing.matchMap = plan.matchMap;
    landing.appliedTombstones = plan.appliedTombstones;
    landing.keptTombstones = plan.keptTombstones;
    landing.entries = plan.entries;
    landing.landingIds = plan.landingIds;
    std::set<std::string> moved;
    std::vector<BookmarkApplyOpKind> op_kinds;
    world.device.access->before_apply = [&](const std::vector<BookmarkApplyOp>& ops) {
      for (const BookmarkApplyOp& op : ops) {
        op_kinds.push_back(op.kind);
        if (op.kind != BookmarkApplyOpKind::MoveRow) continue;
        for (const auto& [id, guid] : world.guids) {
          if (guid == op.localGuid) moved.insert(id);
        }
      }
    };
    const OwnedLandingOutcome outcome = world.device.kind->Land(landing);
    world.device.access->before_apply = nullptr;
    for (const OwnedAction& action : landing.actions) {
      EXPECT_TRUE(outcome.landedKeys.count(action.id)) << action.id;
    }
    EXPECT_EQ(world.device.Shape(), c.landed);
    if (c.moved) {
      EXPECT_EQ(moved, *c.moved);
    }
    if (c.opKinds) {
      EXPECT_EQ(op_kinds, *c.opKinds);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BookmarkPlanCaseTest,
    ::testing::Values(
        PlanCase{"UnreadableHeldBackBytesStay",
                 [](PlanWorld& w) { w.input.parked[kNewId] = {"\xff\x01garbage", std::string(kMissingId)}; },
                 {}, {kNewId}, {}, {}, {}},
        PlanCase{"AHeldBackItemDeletedOnTheServerIsDropped",
                 [](PlanWorld& w) {
                   w.input.parked[kNewId] = {EncodeBookmarkPayload(ServerBookmark(
                                                 kNewId, kMissingId, "Lost", "https://lost.example/",
                                                 false, w.now)),
                                             std::string(kMissingId)};
                   w.input.table.rows[kNewId].pendingApply = w.input.parked[kNewId].payload;
                   w.input.tombstonedKeys.insert(kNewId);
                 },
                 {}, {}, {kNewId}, {}, {}},
        PlanCase{"ADeletionOfAnUnchangedItemIsApplied",
                 [](PlanWorld& w) { w.input.tombstonedKeys.insert(kTopId); },
                 {}, {}, {kTopId}, {}, {}},
        PlanCase{"ADeletionOfAnItemRenamedHereIsKept",
                 [](PlanWorld& w) {
                   w.RenameHere(kTopId, "Top (mine)");
                   w.input.tombstonedKeys.insert(kTopId);
                 },
                 {}, {}, {}, {kTopId}, {}},
        PlanCase{"ADeletionOfAnItemTheServerChangedIsKept",
                 [](PlanWorld& w) {
                   w.input.table.rows[kTopId].server = EncodeBookmarkPayload(
                       Retitled(w.Reconciled(kTopId), "Top (theirs)", w.now + 5));
                   w.input.tombstonedKeys.insert(kTopId);
                 },
                 {}, {}, {}, {kTopId}, {}},
        // Moved here under a folder that has no sync id yet, it cannot be
        // told as this device would send it: the deletion is carried out,
        // whether or not the server changed it before.
        PlanCase{"ADeletionOfAnItemMovedUnderANewFolderIsApplied",
                 [](PlanWorld& w) {
                   w.device.Move(w.guids.at(kTopId), w.device.Folder("New here"), 0);
                   ASSERT_TRUE(w.device.kind->RefreshLocal());
                   w.input.table.rows[kTopId].server = EncodeBookmarkPayload(
                       Retitled(w.Reconciled(kTopId), "Top (theirs)", w.now + 5));
                   w.input.tombstonedKeys.insert(kTopId);
                 },
                 {}, {}, {kTopId}, {}, {}},
        PlanCase{"AFolderGoesWhileTheChildRenamedHereStays",
                 [](PlanWorld& w) {
                   w.RenameHere(kOneId, "One (mine)");
                   w.input.tombstonedKeys = {kWorkId, kOneId};
                 },
                 {}, {}, {kWorkId}, {kOneId}, {}},
        PlanCase{"ANewerArrivalWinsOverARecordedDeletion",
                 [](PlanWorld& w) {
                   w.input.table.rows[kTopId].pendingTombstone = true;
                   w.input.tombstonedKeys.insert(kTopId);
                   w.Arrive(Retitled(w.Reconciled(kTopId), "Top (back)", w.now + 50), "e-back", 3);
                 },
                 {{kTopId, kOwnedUpdate}}, {}, {}, {}, {}, 0, {}, "Work[One],Top (back)"},
        // A row whose item (or a folder above it) still waits in the table
        // is held here all the same: only what changed is carried out.
        PlanCase{"AMoveOfARowWaitingToLandMovesIt",
                 [](PlanWorld& w) {
                   w.input.table.rows[kTopId].pendingApply = w.input.table.rows[kTopId].reconciled;
                   w.Arrive(w.MovedTo(kTopId, kWorkId, w.RankOf(kOneId) + "V", w.now + 60000));
                 },
                 {{kTopId, kOwnedMove}}, {}, {}, {}, {}, 0, {}, "Work[One,Top]"},
        PlanCase{"ARenameUnderAFolderWaitingToLandLandsWhereTheRowStands",
                 [](PlanWorld& w) {
                   w.input.table.rows[kWorkId].pendingApply = w.input.table.rows[kWorkId].reconciled;
                   w.Arrive(Retitled(w.Reconciled(kOneId), "One (theirs)", w.now + 60000));
                 },
                 {{kOneId, kOwnedUpdate}}, {}, {}, {}, {}, 0, {}, "Work[One (theirs)],Top"},
        // A local bookmark never synced joins the server's of its address:
        // bound where the server has it, renamed only where the joined copy
        // differs from it.
        PlanCase{"AJoinedBookmarkIsBoundThenGivenTheServersNewerTitle",
                 [](PlanWorld& w) {
                   w.device.Bookmark("Mine", "https://mine.example/");
                   ASSERT_TRUE(w.device.kind->RefreshLocal());
                   w.Arrive(ServerBookmark(kNewId, "", "Theirs", "https://mine.example/", false,
                                           w.now + 60000));
                 },
                 {{kNewId, kOwnedBind}, {kNewId, kOwnedUpdate}}, {}, {}, {}, {}, 0, {},
                 "Work[One],Theirs,Top"},
        PlanCase{"AJoinedBookmarkOfTheSameTitleIsOnlyBound",
                 [](PlanWorld& w) {
                   w.device.Bookmark("Mine", "https://mine.example/");
                   ASSERT_TRUE(w.device.kind->RefreshLocal());
                   w.Arrive(ServerBookmark(kNewId, "", "Mine", "https://mine.example/", false,
                                           w.now + 60000));
                 },
                 {{kNewId, kOwnedBind}}, {}, {}, {}, {}, 0, {}, "Work[One],Mine,Top"},
        PlanCase{"AnArrivalChangedAfterAPendingLocalDeleteRevivesIt",
                 [](PlanWorld& w) { w.EditedAfterLocalDelete(/*decided_after_ms=*/10, /*edited_after_ms=*/20); },
                 {{kTopId, kOwnedCreate}}, {}, {}, {}, {kTopId}},
        PlanCase{"AnArrivalChangedBeforeAPendingLocalDeleteIsDropped",
                 [](PlanWorld& w) { w.EditedAfterLocalDelete(/*decided_after_ms=*/30, /*edited_after_ms=*/20); },
                 {}, {}, {}, {}, {}, 1},
        // The folders an arrival can be planned under: a local folder, a
        // local bookmark (no folder), a local folder the server deletes in
        // the same round, none here.
        PlanCase{"AnArrivalUnderALocalFolderIsPlanned",
                 [](PlanWorld& w) {
                   w.Arrive(ServerBookmark(kNewId, kWorkId, "New", "https://new.example/", false, w.now));
                 },
                 {{kNewId, kOwnedCreate}}, {}, {}, {}, {}},
        PlanCase{"AnArrivalUnderALocalBookmarkWaits",
                 [](PlanWorld& w) {
                   w.Arrive(ServerBookmark(kNewId, kTopId, "New", "https://new.example/", false, w.now));
                 },
                 {}, {kNewId}, {}, {}, {}},
        PlanCase{"AnArrivalUnderAFolderDeletedThisRoundGoesToTheTopLevel",
                 [](PlanWorld& w) {
                   w.input.tombstonedKeys.insert(kWorkId);
                   w.Arrive(ServerBookmark(kNewId, kWorkId, "New", "https://new.example/", false, w.now));
                 },
                 {{kNewId, kOwnedCreate}}, {}, {kWorkId}, {}, {}, 0, {}, "New,One,Top", 0, {kNewId}},
        // Passes over the arrivals in id order: a child listed after its new
        // folder is planned in the folder's pass, ahead of a later top-level
        // arrival; one listed before its folder waits for the next pass.
        PlanCase{"AChildListedAfterItsFolderIsPlannedInTheFoldersPass",
                 [](PlanWorld& w) {
                   w.Arrive(ServerBookmark(kMissingId, "", "Folder", "", true, w.now));
                   w.Arrive(ServerBookmark(kNewId, kMissingId, "New", "https://new.example/", false, w.now));
                   w.Arrive(ServerBookmark(kSideId, "", "Side", "https://side.example/", false, w.now));
                 },
                 {{kMissingId, kOwnedCreate}, {kNewId, kOwnedCreate}, {kSideId, kOwnedCreate}}, {}, {}, {}, {}},
        PlanCase{"AChildListedBeforeItsFolderIsPlannedInTheNextPass",
                 [](PlanWorld& w) {
                   w.Arrive(ServerBookmark(kMissingId, kNewId, "New", "https://new.example/", false, w.now));
                   w.Arrive(ServerBookmark(kNewId, "", "Folder", "", true, w.now));
                   w.Arrive(ServerBookmark(kSideId, "", "Side", "https://side.example/", false, w.now));
                 },
                 {{kNewId, kOwnedCreate}, {kSideId, kOwnedCreate}, {kMissingId, kOwnedCreate}}, {}, {}, {}, {}},
        PlanCase{"AnArrivalUnderAFolderNotHereWaits",
                 [](PlanWorld& w) {
                   w.Arrive(ServerBookmark(kNewId, kMissingId, "New", "https://new.example/", false, w.now));
                 },
                 {}, {kNewId}, {}, {}, {}},
        // One arrives under a new folder that arrives under One: the cycle's
        // repair puts One back under Work, a folder no arrival names, and
        // the folder waits, for One holds no rows.
        PlanCase{"ACycleRepairedBackUnderItsLastLocalFolderIsPlanned",
                 [](PlanWorld& w) {
                   BookmarkEntity one = w.Reconciled(kOneId);
                   one.parentId = StampedText(kNewId, w.now + 6);
                   w.Arrive(one, "e-bbbb", 2);
                   w.Arrive(ServerBookmark(kNewId, kOneId, "New", "", true, w.now + 7));
                 },
                 {{kOneId, kOwnedMove}}, {kNewId}, {}, {}, {}, 0, {}, nullptr, 1},
        // A row held here and agreed before: only what changed is carried
        // out, a content change where the row stands now.
        PlanCase{"ARenameLandsWhereTheRowWasMovedHere",
                 [](PlanWorld& w) {
                   w.MoveHere(kTopId, w.guids.at(kWorkId), 1);
                   w.Arrive(Retitled(w.MovedTo(kTopId, "", w.RankOf(kTopId), w.now + 60000), "Top (theirs)",
                                     w.now + 60000));
                 },
                 {{kTopId, kOwnedUpdate}}, {}, {}, {}, {}, 0, {}, "Work[One,Top (theirs)]"},
        // The folder it lands in renumbers every row it holds, One at the
        // index it had; the place it left only closes up.
        PlanCase{"AMoveAloneMovesTheRow",
                 [](PlanWorld& w) {
                   w.Arrive(w.MovedTo(kTopId, kWorkId, w.RankOf(kOneId) + "V", w.now + 60000));
                 },
                 {{kTopId, kOwnedMove}}, {}, {}, {}, {}, 0, {}, "Work[One,Top]", 0, {}, 0,
                 std::set<std::string>{kTopId, kOneId}},
        // The row going is deleted after the new row is made and the row
        // staying is moved, whatever order they were made in.
        PlanCase{"ADeletionBesideAnArrivalIsCarriedOutLast",
                 [](PlanWorld& w) {
                   w.input.tombstonedKeys.insert(kTopId);
                   w.Arrive(ServerBookmark(kNewId, "", "New", "https://new.example/", false, w.now));
                 },
                 {{kNewId, kOwnedCreate}}, {}, {kTopId}, {}, {}, 0, {}, "Work[One],New", 0, {}, 0,
                 std::set<std::string>{kWorkId},
                 std::vector<BookmarkApplyOpKind>{BookmarkApplyOpKind::CreateRow, BookmarkApplyOpKind::MoveRow,
                                                  BookmarkApplyOpKind::DeleteRow}},
        PlanCase{"ARowArrivingInAFolderMovesEveryRowTheFolderHolds",
                 [](PlanWorld& w) {
                   w.Arrive(ServerBookmark(kNewId, kWorkId, "New", "https://new.example/", false, w.now));
                 },
                 {{kNewId, kOwnedCreate}}, {}, {}, {}, {}, 0, {}, "Work[One,New],Top", 0, {}, 0,
                 std::set<std::string>{kOneId}},
        PlanCase{"AMoveAndARenameAreAMoveThenAnUpdate",
                 [](PlanWorld& w) {
                   w.Arrive(Retitled(w.MovedTo(kTopId, kWorkId, w.RankOf(kOneId) + "V", w.now + 60000),
                                     "Top (theirs)", w.now + 60000));
                 },
                 {{kTopId, kOwnedMove}, {kTopId, kOwnedUpdate}}, {}, {}, {}, {}, 0, {},
                 "Work[One,Top (theirs)]"},
        PlanCase{"AnArrivalDifferingOnlyInItsStampsRefreshesTheAgreedSnapshot",
                 [](PlanWorld& w) {
                   w.Arrive(Retitled(w.Reconciled(kTopId), "Top", w.now + 60000));
                 },
                 {}, {}, {}, {}, {}, 0, {kTopId}},
        // Side arrives under Work, which was moved into Side here before:
        // Work, placed longest ago, goes back where it was last in sync and
        // Side lands under it.
        PlanCase{"ACycleThroughALocalFolderMovesThatFolderBack",
                 [](PlanWorld& w) {
                   w.AddSide();
                   w.MoveHere(kWorkId, w.guids.at(kSideId), 0);
                   w.Arrive(w.MovedTo(kSideId, kWorkId, w.RankOf(kOneId) + "V", w.now + 60000));
                 },
                 {{kWorkId, kOwnedMove}, {kSideId, kOwnedMove}}, {}, {}, {}, {}, 0, {},
                 "Work[One,Side[]],Top", 1},
        // Work, moved into Side here and agreed, arrives under a new folder
        // that arrives under it: Work goes back under Side. Side then
        // arrives under Work, and Work, already repaired, gives way no
        // more: the cycle and what hangs below it are dropped as refused.
        PlanCase{"ACycleLeftAfterItsMembersRepairIsDroppedWithWhatHangsBelow",
                 [](PlanWorld& w) {
                   w.AddSide();
                   w.MoveHere(kWorkId, w.guids.at(kSideId), 0);
                   w.Agree();
                   w.Arrive(w.MovedTo(kWorkId, kNewId, "V", w.now + 60000));
                   w.Arrive(ServerBookmark(kNewId, kWorkId, "New", "", true, w.now + 60001));
                   w.Arrive(w.MovedTo(kSideId, kWorkId, "V", w.now + 60003));
                 },
                 {}, {}, {}, {}, {}, 0, {}, nullptr, 1, {}, 3}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

// A scan after a rename here sends the rename, whether or not a projection
// of some rows (as a plan makes) came between: as a kind that never
// scanned before sends it.
TEST(IxoSyncBookmarkPlanTest, AScanAfterARenameHereSendsItWhateverCameBetween) {
  struct Case {
    const char* name;
    const char* renamed;
    std::set<std::string> projectedBetween;  // empty: none
  };
  const Case cases[] = {{"nothing between", kOneId, {}},
                        {"a projection of another place between", kOneId, {kTopId}},
                        {"a projection of the same row between", kOneId, {kOneId}},
                        {"a projection of its folder between", kOneId, {kWorkId}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanWorld world;
    BookmarkOwnedKind& kind = *world.device.kind;
    const OwnedTable& table = world.input.table;
    // Twice: the second pass answers from the memo.
    for (int pass = 0; pass < 2; ++pass) (void)kind.ScanLocal(table, DefaultSpaceMaps(), world.now, 0, 0);
    world.RenameHere(c.renamed, "Renamed here");
    if (!c.projectedBetween.empty()) {
      (void)kind.ProjectSomeForTesting(table, DefaultSpaceMaps(), world.now, c.projectedBetween);
    }
    const OwnedActionGroups scan = kind.ScanLocal(table, DefaultSpaceMaps(), world.now, 0, 0);
    BookmarkOwnedKind fresh(world.device.access.get(), &world.device.table_file,
                            [] { return GenerateRandomUuid(); }, [] { return GenerateRandomUuid(); });
    EXPECT_EQ(scan.localPayloads,
              fresh.ScanLocal(table, DefaultSpaceMaps(), world.now, 0, 0).localPayloads);
    const std::optional<BookmarkEntity> sent = DecodeBookmarkPayload(scan.localPayloads.at(c.renamed));
    ASSERT_TRUE(sent);
    EXPECT_EQ(RegisterText(sent->title), "Renamed here");
  }
}

// An arrival comes to the planner decoded (as the router hands it over) or
// as bytes alone; either way each planned step's bytes are the entity it
// lands, also when a merge with a change made here or a cycle repair
// changed that entity, since those bytes become the row's reconciled copy.
TEST(IxoSyncBookmarkPlanTest, APlannedStepsBytesAreTheEntityItLands) {
  struct Case {
    const char* name;
    bool decoded;
    bool renamedHere;
    bool cycle;
  };
  const Case cases[] = {{"unchanged, decoded", true, false, false},
                        {"unchanged, as bytes", false, false, false},
                        {"merged with a rename here, decoded", true, true, false},
                        {"merged with a rename here, as bytes", false, true, false},
                        {"cycle repaired, decoded", true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanWorld world;
    if (c.renamedHere) world.RenameHere(kTopId, "Top (mine)");
    auto arrive = [&](const BookmarkEntity& entity) {
      PlannedArrival arrival{EncodeBookmarkPayload(entity), "e-" + entity.id.substr(0, 4), 2};
      if (c.decoded) arrival.bookmark = std::make_shared<BookmarkEntity>(entity);
      world.input.arrivals.push_back(std::move(arrival));
    };
    BookmarkEntity top = world.Reconciled(kTopId);
    top.url = StampedText("https://top.example/theirs", world.now + 5);
    if (c.cycle) {
      // Work arrives under a new folder that arrives under Work.
      BookmarkEntity work = world.Reconciled(kWorkId);
      work.parentId = StampedText(kNewId, world.now + 6);
      arrive(work);
      arrive(ServerBookmark(kNewId, kWorkId, "New", "", true, world.now + 7));
    }
    arrive(top);
    const OwnedPlanOutput plan = world.device.kind->Plan(world.input);
    ASSERT_FALSE(plan.actions.empty());
    bool merged_title = false;
    for (const OwnedAction& action : plan.actions) {
      SCOPED_TRACE(action.id);
      ASSERT_TRUE(action.payload);
      const std::optional<BookmarkEntity> from_bytes = DecodeBookmarkPayload(action.payload);
      ASSERT_TRUE(from_bytes);
      if (action.bookmark) {
        EXPECT_TRUE(from_bytes->Equals(*action.bookmark));
      }
      if (action.id == kTopId) {
        EXPECT_EQ(RegisterText(from_bytes->url), "https://top.example/theirs");
        merged_title = RegisterText(from_bytes->title) == "Top (mine)";
      }
    }
    EXPECT_EQ(merged_title, c.renamedHere);
    EXPECT_EQ(plan.restamps > 0, c.cycle);
  }
}

TEST(IxoSyncBookmarkPlanTest, AnArrivalThatMustWaitKeepsItsServerIdAndVersion) {
  PlanWorld world;
  world.Arrive(ServerBookmark(kNewId, kMissingId, "Later", "https://later.example/", false, world.now),
               "e-later", 7);
  const OwnedPlanOutput plan = world.device.kind->Plan(world.input);
  ASSERT_TRUE(plan.parked.count(kNewId));
  EXPECT_EQ(plan.parked.at(kNewId).ownerUuid, std::string(kMissingId));
  ASSERT_TRUE(plan.serverInfo.count(kNewId));
  EXPECT_EQ(plan.serverInfo.at(kNewId).serverId, "e-later");
  EXPECT_EQ(plan.serverInfo.at(kNewId).version, 7);
}

// The kind's lookups over the cached rows are kept from batch to batch:
// whatever a batch or the user changed between, every row is found by its
// guid and its sync id (an id two rows hold finds the later one), and a key
// no row holds finds nothing. A batch folded into the cache is followed,
// not made again from every row, but after an id came to be held twice.
TEST(IxoSyncBookmarkPlanTest, TheRowLookupsFollowEachBatchAndWhatChangedBetween) {
  const char kAddedId[] = "ffffffff-0000-4000-8000-00000000000f";
  struct Case {
    const char* name;
    // The user's change before the second batch, and what that batch
    // adds to the rows it creates.
    std::function<void(PlanWorld&, std::vector<BookmarkApplyOp>&)> between;
    bool sharesAnId;
  };
  auto bind = [](const std::string& guid, const std::string& id) {
    BookmarkApplyOp op;
    op.kind = BookmarkApplyOpKind::BindSyncId;
    op.localGuid = guid;
    op.syncId = id;
    return op;
  };
  const Case cases[] = {
      {"nothing between", [](PlanWorld&, std::vector<BookmarkApplyOp>&) {}, false},
      {"a row moved by the user",
       [](PlanWorld& w, std::vector<BookmarkApplyOp>&) { w.device.Move(w.guids.at(kOneId), std::nullopt, 0); },
       false},
      {"a row deleted by the user",
       [](PlanWorld& w, std::vector<BookmarkApplyOp>&) {
         w.device.OnUi([&] { ASSERT_TRUE(w.device.store->DeleteItem(w.guids.at(kOneId))); });
       },
       false},
      {"a row added by the user and bound by the batch",
       [&](PlanWorld& w, std::vector<BookmarkApplyOp>& batch) {
         batch.push_back(bind(w.device.Bookmark("Added", "https://added.example/", w.guids.at(kWorkId)),
                              kAddedId));
       },
       false},
      {"a row deleted by the batch",
       [](PlanWorld& w, std::vector<BookmarkApplyOp>& batch) {
         BookmarkApplyOp op;
         op.kind = BookmarkApplyOpKind::DeleteRow;
         op.localGuid = w.guids.at(kTopId);
         batch.push_back(op);
       },
       false},
      {"a row added by the user and bound to an id another row holds",
       [&](PlanWorld& w, std::vector<BookmarkApplyOp>& batch) {
         batch.push_back(bind(w.device.Bookmark("Twin", "https://twin.example/"), kOneId));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanWorld world;
    BookmarkOwnedKind& kind = *world.device.kind;
    IxoSyncBookmarkAccess& access = *world.device.access;
    std::set<std::string> ids = {kWorkId, kOneId, kTopId, kNewId, kMissingId, kAddedId};
    std::set<std::string> guids;
    auto expect_found = [&](const std::string& when) {
      const std::vector<LocalBookmark>& rows = kind.local_rows();
      ASSERT_FALSE(rows.empty()) << when;
      std::map<std::string, const LocalBookmark*> holder;  // the last row of each id
      std::set<std::string> here;
      for (const LocalBookmark& row : rows) {
        guids.insert(row.guid.str());
        here.insert(row.guid.str());
        if (row.syncId) holder[*row.syncId] = &row;
      }
      for (const std::string& guid : guids) {
        const LocalBookmark* found = kind.RowOfGuidForTesting(guid);
        EXPECT_EQ(found ? found->guid.str() : "none", here.count(guid) ? guid : "none") << when;
      }
      for (const std::string& id : ids) {
        auto held = holder.find(id);
        EXPECT_EQ(kind.RowOfSyncIdForTesting(id), held == holder.end() ? nullptr : held->second)
            << when << ", id " << id;
      }
    };
    // Batches as a landing's slices write them: rows made under Work and at
    // the top level.
    int made = 0;
    auto batch_of_new_rows = [&] {
      std::vector<BookmarkApplyOp> ops;
      for (const std::optional<std::string>& parent :
           {std::optional<std::string>(world.guids.at(kWorkId)), std::optional<std::string>()}) {
        BookmarkApplyOp op;
        op.kind = BookmarkApplyOpKind::CreateRow;
        op.newGuid = NextLandedRowGuid();
        op.newSyncId = GenerateRandomUuid();
        op.spaceId = kSyncDefaultSpaceId;
        op.profileId = "Default";
        op.parentGuid = parent;
        op.idx = 100 + made;
        op.title = "Made " + std::to_string(made++);
        op.url = "https://made.example/" + std::to_string(made);
        ids.insert(*op.newSyncId);
        ops.push_back(op);
      }
      return ops;
    };
    expect_found("before the batches");
    const uint64_t kind_walks = kind.row_walks();
    const uint64_t access_walks = access.row_walks();
    ASSERT_EQ(access.Apply(batch_of_new_rows()), BookmarkApplyResult::Applied);
    expect_found("after the first batch");
    EXPECT_EQ(access.row_walks(), access_walks) << "the first batch was folded in";
    EXPECT_EQ(kind.row_walks(), kind_walks) << "the first batch was followed";
    std::vector<BookmarkApplyOp> second = batch_of_new_rows();
    c.between(world, second);
    ASSERT_EQ(access.Apply(second), BookmarkApplyResult::Applied);
    expect_found("after the second batch");
    ASSERT_EQ(access.Apply(batch_of_new_rows()), BookmarkApplyResult::Applied);
    expect_found("after the third batch");
    // Each batch the access had to walk for is made again; so is the one
    // after an id came to be held twice.
    EXPECT_EQ(kind.row_walks() - kind_walks, access.row_walks() - access_walks + (c.sharesAnId ? 1 : 0));
  }
}

}  // namespace
}  // namespace ixo_client::sync
