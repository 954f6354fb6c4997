// The pinned-tab kind between two devices through the real engine and the
// tests' sync server, each device with its own real local database behind
// the real pin access: pins made in each scope follow, pins of another
// scope wait for it, order and edits follow, pins sharing a lineage are
// separated, and a batch planned under another scope is refused whole.
#include <gtest/gtest.h>

#include <memory>

#include "ixo_local_store.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_entity_text.h"
#include "ixo_sync_memory_kind.h"
#include "ixo_sync_pin_kind.h"
#include "ixo_sync_pin_ops.h"
#include "ixo_sync_test_server.h"
#include "ixo_sync_store_device.h"

namespace ixo_client::sync {
namespace {

const std::vector<uint8_t> kKey(32, 0x52);

// A pin as a test names it; compared on what the user sees.
struct Pin {
  std::string lineage;
  std::string title;
  std::string url;
  std::optional<std::string> space;
  bool operator==(const Pin&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pin& pin) {
  return out << "{" << pin.lineage << ", " << pin.title << ", " << pin.url << ", "
             << pin.space.value_or("-") << "}";
}

// One device: its database, the pin access and kind over it, and an engine.
struct Device : SyncStoreDevice {
  Device(const std::string& base_url, const std::string& client_id)
      : SyncStoreDevice(base_url, client_id, kKey),
        table_file(dir.Child(L"pins-cursors.json")),
        access(std::make_unique<IxoSyncPinAccess>(Runner(), StoreHooks())),
        kind(std::make_unique<PinOwnedKind>(access.get(), &table_file, [this, client_id] {
          return client_id + "-new-" + std::to_string(++created);
        })) {
    Build({kind.get()});
  }
  ~Device() override { engine.reset(); }

  void AddPin(const std::string& guid, int32_t idx, const std::string& title,
              std::optional<std::string> space = std::nullopt,
              std::optional<std::string> lineage = std::nullopt,
              std::optional<std::string> url = std::nullopt) {
    ui.RunOnUiAndWait([&] {
      LocalStoreItem row;
      row.guid = guid;
      row.type = kItemPinnedTab;
      row.idx = idx;
      row.title = title;
      row.url = url.value_or("https://pins.example/" + guid);
      row.profileId = "Default";
      row.spaceId = space;
      row.pinLineageId = lineage;
      row.createdDate = 1000;
      store->PutItem(row);
      saved = store->Save();
    });
    ASSERT_TRUE(saved);
  }

  void Edit(const std::string& guid, const std::function<void(LocalStoreItem&)>& change) {
    ui.RunOnUiAndWait([&] {
      LocalStoreItem row = *store->FindItem(guid);
      change(row);
      row.contentUpdatedDate = ixo_sync_test::WallClockNowMs();
      store->PutItem(row);
      saved = store->Save();
    });
    ASSERT_TRUE(saved);
  }

  void Scope(PinnedScope scope) {
    ui.RunOnUiAndWait([&] { saved = store->SetPinnedScope(scope, "Default", kMemoryKindSpace); });
    ASSERT_TRUE(saved);
  }

  // The live pins of one place in their order.
  std::vector<Pin> Pins(std::optional<std::string> space = std::nullopt) {
    std::vector<std::pair<int32_t, Pin>> found;
    ui.RunOnUiAndWait([&] {
      for (const auto& [guid, row] : store->items()) {
        if (row.type != kItemPinnedTab || row.spaceId != space) continue;
        found.push_back({row.idx,
                         {ToLowerAsciiB(row.pinLineageId.value_or(row.guid)), row.title, row.url,
                          row.spaceId}});
      }
    });
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : a.second.lineage < b.second.lineage;
    });
    std::vector<Pin> pins;
    for (auto& [idx, pin] : found) pins.push_back(std::move(pin));
    return pins;
  }

  OwnedTable Table() {
    bool lost = false;
    return table_file.Load(false, &lost);
  }

  std::string GuidOf(const std::string& lineage) {
    std::string guid;
    ui.RunOnUiAndWait([&] {
      for (const auto& [id, row] : store->items()) {
        if (row.type == kItemPinnedTab && ToLowerAsciiB(row.pinLineageId.value_or(id)) == lineage) {
          guid = id;
        }
      }
    });
    return guid;
  }

  // Unpins the pin of `lineage` as the tab strip does.
  void Unpin(const std::string& lineage) {
    const std::string guid = GuidOf(lineage);
    ASSERT_FALSE(guid.empty());
    ui.RunOnUiAndWait([&] { saved = store->DeletePinnedEntry(guid) && store->Save(); });
    ASSERT_TRUE(saved);
  }

  const OwnedKindCounters& Counters() { return engine->kind_statistics().at("pins"); }

  bool saved = false;
  OwnedTableFile table_file;
  std::unique_ptr<IxoSyncPinAccess> access;
  int created = 0;
  std::unique_ptr<PinOwnedKind> kind;
};

class IxoSyncPinKindExchangeTest : public ixo_sync_test::TwoDeviceServerTest<Device> {
 protected:
  void SetUp() override {
    TwoDeviceServerTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(a_->open_result, 0);
    ASSERT_EQ(b_->open_result, 0);
  }

};

TEST_F(IxoSyncPinKindExchangeTest, ProfilePinsFollowWithTheirOrderAndEdits) {
  a_->AddPin("g1", 0, "Mail");
  a_->AddPin("g2", 1, "Docs");
  a_->AddPin("g3", 2, "Chat");
  a_->engine->RunFullRound();
  EXPECT_EQ(a_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(a_->Counters().upsertsCommitted, 3);

  b_->engine->RunFullRound();
  EXPECT_EQ(b_->Pins(), a_->Pins());
  ASSERT_EQ(b_->Pins().size(), 3u);
  EXPECT_EQ(b_->Pins()[0].title, "Mail");

  // A moves the last pin to the front and renames another; B follows.
  a_->Edit("g3", [](LocalStoreItem& row) { row.idx = -1; });
  a_->Edit("g2", [](LocalStoreItem& row) { row.title = "Drive"; });
  a_->engine->RunLocalChangeRound();
  b_->engine->RunLocalChangeRound();
  const std::vector<Pin> expected = {{"g3", "Chat", "https://pins.example/g3", std::nullopt},
                                     {"g1", "Mail", "https://pins.example/g1", std::nullopt},
                                     {"g2", "Drive", "https://pins.example/g2", std::nullopt}};
  EXPECT_EQ(b_->Pins(), expected);

  // A pin unpinned on B goes on A too.
  b_->Unpin("g1");
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->Counters().deletions, 1);
  a_->engine->RunLocalChangeRound();
  const std::vector<Pin> left = {expected[0], expected[2]};
  EXPECT_EQ(a_->Pins(), left);
  EXPECT_EQ(b_->Pins(), left);
  EXPECT_TRUE(a_->Table().rows.at("g1:profile-default").deletedAtMs);
}

TEST_F(IxoSyncPinKindExchangeTest, SpacePinsWaitOnADeviceInAnotherScopeUntilItsScopeMatches) {
  a_->Scope(PinnedScope::kSpace);
  a_->AddPin("sp1", 0, "Board", std::string(kMemoryKindSpace));
  b_->AddPin("pp1", 0, "Home");
  a_->engine->RunFullRound();
  ASSERT_EQ(a_->Counters().upsertsCommitted, 1);

  // B shows profile pins: the Space pin waits in its table, parked.
  b_->engine->RunFullRound();
  EXPECT_TRUE(b_->Pins(std::string(kMemoryKindSpace)).empty());
  const OwnedTable parked = b_->Table();
  ASSERT_TRUE(parked.rows.count("sp1:space-1"));
  EXPECT_TRUE(parked.rows.at("sp1:space-1").pendingApply.has_value());
  EXPECT_TRUE(parked.rows.at("sp1:space-1").parkedForScope);
  // The profile pin is B's own and reached the server; A keeps it out of
  // its Space list.
  a_->engine->RunLocalChangeRound();
  EXPECT_EQ(a_->Pins(std::string(kMemoryKindSpace)).size(), 1u);

  // Once B shows Space pins too, the parked pin lands.
  b_->Scope(PinnedScope::kSpace);
  b_->engine->RunLocalChangeRound();
  const std::vector<Pin> board = {
      {"sp1", "Board", "https://pins.example/sp1", std::string(kMemoryKindSpace)}};
  std::vector<Pin> shown;
  for (const Pin& pin : b_->Pins(std::string(kMemoryKindSpace))) {
    if (pin.lineage == "sp1") shown.push_back(pin);
  }
  EXPECT_EQ(shown, board);
  EXPECT_FALSE(b_->Table().rows.at("sp1:space-1").pendingApply.has_value());
}

TEST_F(IxoSyncPinKindExchangeTest, PinsSharingALineageBecomeVariantsOrGoAsDuplicates) {
  // A holds three pins of one lineage: an exact copy of the first and a
  // variant with another address.
  a_->AddPin("s1", 0, "Mail", std::nullopt, "Shared", "https://mail.example/");
  a_->AddPin("s2", 1, "Mail", std::nullopt, "shared", "https://mail.example/");
  a_->AddPin("s3", 2, "Mail", std::nullopt, "shared", "https://mail.example/work");
  b_->AddPin("other", 0, "News");
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  // B's pin arriving makes A land, which separates the lineage.
  a_->engine->RunLocalChangeRound();
  const std::string variant = PinVariantId("shared", 1);
  const std::vector<Pin> expected = {
      {"shared", "Mail", "https://mail.example/", std::nullopt},
      {variant, "Mail", "https://mail.example/work", std::nullopt},
  };
  std::vector<Pin> on_a;
  for (const Pin& pin : a_->Pins()) {
    if (pin.lineage != "other") on_a.push_back(pin);
  }
  EXPECT_EQ(on_a, expected);
  EXPECT_TRUE(a_->GuidOf(variant) == "s3");

  // Both reach B under their own ids; no id is shown twice anywhere.
  b_->engine->RunLocalChangeRound();
  for (Device* device : {a_.get(), b_.get()}) {
    std::set<std::string> lineages;
    for (const Pin& pin : device->Pins()) EXPECT_TRUE(lineages.insert(pin.lineage).second);
    EXPECT_EQ(lineages, (std::set<std::string>{"shared", variant, "other"}));
  }
}

TEST_F(IxoSyncPinKindExchangeTest, SplitPartnersStayLinkedOnTheOtherDevice) {
  a_->AddPin("left", 0, "Left");
  a_->AddPin("right", 1, "Right");
  a_->ui.RunOnUiAndWait([&] {
    a_->saved = a_->store->LinkSplitPair("left", "right", "horizontal") && a_->store->Save();
  });
  ASSERT_TRUE(a_->saved);
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  const std::string left = b_->GuidOf("left");
  const std::string right = b_->GuidOf("right");
  ASSERT_FALSE(left.empty());
  ASSERT_FALSE(right.empty());
  std::optional<std::string> left_partner;
  std::optional<std::string> right_partner;
  b_->ui.RunOnUiAndWait([&] {
    left_partner = b_->store->FindItem(left)->splitPartnerGuid;
    right_partner = b_->store->FindItem(right)->splitPartnerGuid;
  });
  EXPECT_EQ(left_partner, right);
  EXPECT_EQ(right_partner, left);

  // Unlinked on B: A's pins part too.
  b_->ui.RunOnUiAndWait([&] { b_->saved = b_->store->ClearSplit(left) && b_->store->Save(); });
  ASSERT_TRUE(b_->saved);
  b_->engine->RunLocalChangeRound();
  a_->engine->RunLocalChangeRound();
  a_->ui.RunOnUiAndWait([&] {
    left_partner = a_->store->FindItem("left")->splitPartnerGuid;
    right_partner = a_->store->FindItem("right")->splitPartnerGuid;
  });
  EXPECT_FALSE(left_partner);
  EXPECT_FALSE(right_partner);
}

TEST_F(IxoSyncPinKindExchangeTest, ABatchPlannedBeforeAScopeChangeIsRefusedWhole) {
  a_->AddPin("g1", 0, "Mail");
  a_->engine->RunFullRound();
  PinOwnedKind& kind = *b_->kind;
  ASSERT_TRUE(kind.RefreshLocal());
  EXPECT_TRUE(kind.CanCommit());

  EntityPayload arrived;
  ASSERT_TRUE(DecodeEntityPayload(*a_->Table().rows.at("g1:profile-default").reconciled, arrived));
  OwnedLandingInput input;
  OwnedAction create;
  create.id = "g1:profile-default";
  create.kind = kOwnedCreate;
  create.rank = "V";
  create.payload = EncodeEntityPayload(arrived);
  input.actions = {create};
  input.owners.profileGlobalByLocal["Default"] = "profile-default";
  input.owners.profileLocalByGlobal["profile-default"] = "Default";

  b_->Scope(PinnedScope::kApp);
  const OwnedLandingOutcome refused = kind.Land(input);
  EXPECT_EQ(refused.heldKeys, (std::set<std::string>{"g1:profile-default"}));
  EXPECT_TRUE(refused.landedKeys.empty());
  EXPECT_FALSE(kind.CanCommit());
  b_->Scope(PinnedScope::kProfile);
  EXPECT_TRUE(b_->Pins().empty());

  // Planned again under the current scope, the same batch lands.
  ASSERT_TRUE(kind.RefreshLocal());
  const OwnedLandingOutcome landed = kind.Land(input);
  EXPECT_EQ(landed.landedKeys, (std::set<std::string>{"g1:profile-default"}));
  ASSERT_EQ(b_->Pins().size(), 1u);
  EXPECT_EQ(b_->Pins()[0].title, "Mail");
}

LocalPinTab ProfilePin(const std::string& guid, int32_t idx, const std::string& title,
                       const std::string& url) {
  LocalPinTab pin;
  pin.lineageId = guid;
  pin.guid = guid;
  pin.profileId = "Default";
  pin.idx = idx;
  pin.title = title;
  pin.url = url;
  return pin;
}

TEST(IxoSyncPinVariantsTest, DuplicatesGoAndVariantsGetOrdinalLineages) {
  LocalPinTab a = ProfilePin("ga", 0, "T", "https://x/");
  a.lineageId = "Line";
  LocalPinTab b = ProfilePin("gb", 1, "T", "https://x/");
  b.lineageId = "line";
  LocalPinTab c = ProfilePin("gc", 2, "T", "https://y/");
  c.lineageId = "line";
  LocalPinTab elsewhere = ProfilePin("gd", 0, "T", "https://x/");
  elsewhere.lineageId = "line";
  elsewhere.spaceId = "S";
  LocalPinTab sleeping = ProfilePin("ge", 3, "T", "https://z/");
  sleeping.lineageId = "line";
  sleeping.isPinnedTabDormant = true;
  const std::vector<PinApplyOp> ops = SeparatePinVariants({c, elsewhere, b, a, sleeping});
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].kind, PinApplyOpKind::DeleteRow);
  EXPECT_EQ(ops[0].localGuid, "gb");
  EXPECT_EQ(ops[1].kind, PinApplyOpKind::SetLineage);
  EXPECT_EQ(ops[1].localGuid, "gc");
  EXPECT_EQ(ops[1].newLineageId, PinVariantId("line", 1));

  // A partner makes otherwise equal pins different; equal idx goes by guid.
  LocalPinTab partnered = ProfilePin("g0", 0, "T", "https://x/");
  partnered.lineageId = "line";
  partnered.splitPartnerLineage = "Other";
  const std::vector<PinApplyOp> by_guid = SeparatePinVariants({a, partnered});
  ASSERT_EQ(by_guid.size(), 1u);
  EXPECT_EQ(by_guid[0].localGuid, "ga");

  // Classes: creations, lineages and moves, then edits, then removals.
  std::vector<PinApplyOp> mixed(4);
  mixed[0].kind = PinApplyOpKind::DeleteRow;
  mixed[1].kind = PinApplyOpKind::EditRow;
  mixed[1].localGuid = "first";
  mixed[2].kind = PinApplyOpKind::Reorder;
  mixed[3].kind = PinApplyOpKind::EditRow;
  mixed[3].localGuid = "second";
  const std::vector<PinApplyOp> sorted = SortPinApplyOps(mixed);
  EXPECT_EQ(sorted[0].kind, PinApplyOpKind::Reorder);
  EXPECT_EQ(sorted[1].localGuid, "first");
  EXPECT_EQ(sorted[2].localGuid, "second");
  EXPECT_EQ(sorted[3].kind, PinApplyOpKind::DeleteRow);
}

TEST(IxoSyncPinProjectionTest, RanksFollowLocalOrderAndKeepTheLongestRunOfStoredRanks) {
  OwnedOwnerMaps maps;
  maps.profileGlobalByLocal["Default"] = "profile-default";
  maps.profileLocalByGlobal["profile-default"] = "Default";
  const OwnerResolver resolver = maps.Resolver();
  std::vector<LocalPinTab> pins = {ProfilePin("a", 0, "A", "https://a/"),
                                   ProfilePin("b", 1, "B", "https://b/"),
                                   ProfilePin("c", 2, "C", "https://c/")};
  OwnedTable table;
  auto fresh = ProjectLocalOwnedItems<PinProjectionKind>(pins, table, resolver, 50, 40, 0);
  ASSERT_EQ(fresh.entities.size(), 3u);
  EXPECT_EQ(RegisterText(fresh.entities.at("a:profile-default").rank), "V");
  EXPECT_EQ(RegisterText(fresh.entities.at("b:profile-default").rank), "k");
  EXPECT_EQ(RegisterText(fresh.entities.at("c:profile-default").rank), "s");

  // Agreed with those ranks, then shown as A, C, B: only C moves.
  for (const auto& [key, entity] : fresh.entities) {
    table.rows[key].reconciled = EncodeEntityPayload(MakePinPayload(entity));
  }
  const std::vector<LocalPinTab> reordered = {pins[0], pins[2], pins[1]};
  auto moved = ProjectLocalOwnedItems<PinProjectionKind>(reordered, table, resolver, 60, 50, 0);
  EXPECT_EQ(RegisterText(moved.entities.at("a:profile-default").rank), "V");
  EXPECT_EQ(RegisterText(moved.entities.at("b:profile-default").rank), "k");
  EXPECT_EQ(RegisterText(moved.entities.at("c:profile-default").rank), "c");
  EXPECT_EQ(EncodeEntityPayload(MakePinPayload(moved.entities.at("a:profile-default"))),
            *table.rows.at("a:profile-default").reconciled);

  // A waiting row, a dormant pin and an unknown Space are left out; only
  // the unknown Space is counted.
  table.rows["b:profile-default"].pendingApply = std::string("x");
  LocalPinTab dormant = ProfilePin("d", 3, "D", "https://d/");
  dormant.isPinnedTabDormant = true;
  LocalPinTab lost = ProfilePin("e", 0, "E", "https://e/");
  lost.spaceId = "gone";
  auto skipped = ProjectLocalOwnedItems<PinProjectionKind>({pins[0], pins[1], dormant, lost},
                                                           table, resolver, 70, 60, 0);
  EXPECT_EQ(skipped.entities.size(), 1u);
  EXPECT_EQ(skipped.unresolvedCount, 1);
  EXPECT_EQ(skipped.deadOwnerCount, 0);
}

TEST_F(IxoSyncPinKindExchangeTest, GonePinsAreMarkedOnlyWhenTheirOwnerResolvesHere) {
  // A profile pin and a Space pin: with the scope "profile" only the first
  // is in the snapshot, yet the Space pin is alive.
  a_->AddPin("p1", 0, "Mail");
  a_->AddPin("s1", 0, "Board", std::string(kMemoryKindSpace));
  PinOwnedKind& kind = *a_->kind;
  ASSERT_TRUE(kind.RefreshLocal());
  ASSERT_EQ(kind.rows().size(), 1u);

  OwnedOwnerMaps owners;
  owners.profileGlobalByLocal["Default"] = "profile-default";
  owners.profileLocalByGlobal["profile-default"] = "Default";
  owners.spaceGlobalByLocal[kMemoryKindSpace] = kMemoryKindSpace;
  owners.spaceLocalByGlobal[kMemoryKindSpace] = kMemoryKindSpace;
  owners.liveSpaceGlobals = {kMemoryKindSpace};
  OwnedTable table;
  auto agreed = [](const std::string& owner) {
    OwnedTableRow row;
    row.entityId = "e";
    row.version = 1;
    row.reconciled = std::string("agreed");
    row.ownerUuid = owner;
    return row;
  };
  table.rows["p1:profile-default"] = agreed("profile-default");
  table.rows["s1:space-1"] = agreed(kMemoryKindSpace);
  table.rows["gone:profile-default"] = agreed("profile-default");
  table.rows["far:space-elsewhere"] = agreed("space-elsewhere");  // not a Space here
  OwnedTableRow again = agreed("profile-default");
  again.pendingDelete = true;
  again.deleteDecidedAtMs = 77;
  table.rows["again:profile-default"] = again;

  OwnedRowSet rows;
  ASSERT_TRUE(kind.ReconcileLocal(table, owners, 500, rows));
  EXPECT_EQ(rows.rows.size(), 1u);
  ASSERT_TRUE(rows.rows.count("gone:profile-default"));
  EXPECT_TRUE(rows.rows.at("gone:profile-default").pendingDelete);
  EXPECT_EQ(rows.rows.at("gone:profile-default").deleteDecidedAtMs, 500);

  // Once the scope moves under the snapshot nothing is marked or offered.
  a_->Scope(PinnedScope::kSpace);
  OwnedRowSet moving;
  ASSERT_TRUE(kind.ReconcileLocal(table, owners, 600, moving));
  EXPECT_TRUE(moving.rows.empty());
  EXPECT_TRUE(kind.ScanLocal(table, owners, 600, 500, 0).localPayloads.empty());
  EXPECT_FALSE(kind.CanCommit());
}

TEST(IxoSyncPinKindKeysTest, TagsNameEntitiesAndOwners) {
  IxoSyncPinAccess* no_access = nullptr;
  OwnedTableFile file(L"unused-pins.json");
  PinOwnedKind kind(no_access, &file, [] { return std::string("id"); });
  EXPECT_EQ(kind.EntityKey("AbC:Owner:X"), "ixo-pin:abc:Owner:X");
  EXPECT_EQ(kind.EntityKey("NoColon"), "ixo-pin:nocolon:");
  EXPECT_EQ(kind.EntityKey(""), "ixo-pin::");
  PinTabEntity pin;
  pin.id = "line";
  pin.scopeKind = PinScopeKind::kSpace;
  pin.scopeId = "uuid-s";
  EXPECT_EQ(kind.TableKeyOf(MakePinPayload(pin)), "line:uuid-s");
  EXPECT_EQ(kind.OwnerCandidates(EncodeEntityPayload(MakePinPayload(pin))),
            (std::vector<std::string>{"uuid-s"}));
  pin.scopeKind = PinScopeKind::kApp;
  EXPECT_EQ(kind.TableKeyOf(MakePinPayload(pin)), "line:app");
  pin.id.clear();
  EXPECT_FALSE(kind.TableKeyOf(MakePinPayload(pin)));
  EXPECT_TRUE(kind.OwnerCandidates("not a payload \xff").empty());
}

// A pin unpinned on one device while the other renamed it offline: the
// rename is newer than what the deletion saw, so the renamed pin stays on
// the device that made it, goes out again and comes back to the other.
TEST_F(IxoSyncPinKindExchangeTest, ServerDeletionsRemoveUnchangedPinsAndRecordChangedOnesAsKept) {
  a_->AddPin("g1", 0, "Mail");
  a_->AddPin("g2", 1, "Docs");
  a_->engine->RunFullRound();
  a_->Edit("g1", [](LocalStoreItem& row) { row.title = "Inbox"; });
  PinOwnedKind& kind = *a_->kind;
  ASSERT_TRUE(kind.RefreshLocal());

  OwnedPlanInput input;
  input.table = a_->Table();
  ASSERT_TRUE(input.table.rows.count("g1:profile-default"));
  ASSERT_TRUE(input.table.rows.count("g2:profile-default"));
  input.owners.profileGlobalByLocal["Default"] = "profile-default";
  input.owners.profileLocalByGlobal["profile-default"] = "Default";
  input.tombstonedKeys = {"g1:profile-default", "g2:profile-default"};
  const OwnedPlanOutput plan = kind.Plan(input);
  std::vector<std::pair<std::string, int32_t>> actions;
  for (const OwnedAction& action : plan.actions) actions.emplace_back(action.id, action.kind);
  EXPECT_EQ(actions, (std::vector<std::pair<std::string, int32_t>>{
                         {"g2:profile-default", kOwnedRemoveOrphan}}));
  // The renamed pin stays and the deletion is on record as not applied.
  EXPECT_EQ(plan.keptTombstones, std::set<std::string>{"g1:profile-default"});
}

// The same rename when this device had recorded the server's deletion in an
// earlier round, one whose pins could not be read: the deletion waiting in
// the row does not hold the rename back, which still goes out.
TEST_F(IxoSyncPinKindExchangeTest, ADeletionRecordedEarlierDoesNotHoldBackAPinRenamedHere) {
  a_->AddPin("g1", 0, "Mail");
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  ASSERT_EQ(b_->Pins().size(), 1u);
  b_->Unpin("g1");
  b_->engine->RunLocalChangeRound();
  ASSERT_EQ(b_->Counters().deletions, 1);

  a_->Edit("g1", [](LocalStoreItem& row) { row.title = "Inbox"; });
  const std::string tag = "g1:profile-default";
  OwnedTable table = a_->Table();
  ASSERT_TRUE(table.rows.count(tag));
  table.rows[tag].pendingTombstone = true;
  ASSERT_TRUE(a_->table_file.Save(table));
  a_->engine->RunLocalChangeRound();
  a_->engine->RunLocalChangeRound();
  ASSERT_TRUE(a_->Table().rows.count(tag));
  EXPECT_FALSE(a_->Table().rows.at(tag).pendingTombstone);
  EXPECT_FALSE(a_->Table().rows.at(tag).deletedAtMs);

  b_->engine->RunLocalChangeRound();
  const std::vector<Pin> kept = {{"g1", "Inbox", "https://pins.example/g1", std::nullopt}};
  EXPECT_EQ(a_->Pins(), kept);
  EXPECT_EQ(b_->Pins(), kept);
}

// A pin unpinned here meets the server's copy again before the deletion
// went out: an edit made after the deletion was decided brings the pin
// back; anything older leaves the deletion standing, counted as skipped.
// No plan raises the clock: the stamps of what it merged were seen already.
TEST_F(IxoSyncPinKindExchangeTest, APendingDeletionStandsUnlessTheArrivalWasEditedAfterIt) {
  a_->AddPin("g1", 0, "Mail");
  a_->engine->RunFullRound();
  const std::string tag = "g1:profile-default";
  const OwnedTable agreed = a_->Table();
  ASSERT_TRUE(agreed.rows.count(tag) && agreed.rows.at(tag).reconciled);
  EntityPayload payload;
  ASSERT_TRUE(DecodeEntityPayload(*agreed.rows.at(tag).reconciled, payload));
  const std::optional<PinTabEntity> pin = ExtractPinTabEntity(payload);
  ASSERT_TRUE(pin);
  const int64_t edited = std::max(PinContentStamp(*pin), PinRankStamp(*pin));
  ASSERT_GT(edited, 0);

  struct Case {
    const char* name;
    int64_t decided_at;
    int32_t skips;
    bool withdrawn;
  };
  for (const Case& c : {Case{"decided after the edit", edited, 1, false},
                        Case{"decided before the edit", edited - 1, 0, true}}) {
    SCOPED_TRACE(c.name);
    PinOwnedKind& kind = *a_->kind;
    ASSERT_TRUE(kind.RefreshLocal());
    OwnedPlanInput input;
    input.table = agreed;
    input.table.rows[tag].pendingDelete = true;
    input.table.rows[tag].deleteDecidedAtMs = c.decided_at;
    input.owners.profileGlobalByLocal["Default"] = "profile-default";
    input.owners.profileLocalByGlobal["profile-default"] = "Default";
    PlannedArrival arrival;
    arrival.payload = *agreed.rows.at(tag).reconciled;
    arrival.serverId = agreed.rows.at(tag).entityId.str();
    arrival.version = 2;
    input.arrivals.push_back(std::move(arrival));
    input.hlcNow = edited + 1000;
    const OwnedPlanOutput plan = kind.Plan(input);
    EXPECT_EQ(plan.skips, c.skips);
    EXPECT_EQ(plan.withdrawnDeletes.count(tag) > 0, c.withdrawn);
    EXPECT_EQ(plan.maxStamp, 0);
  }
}

TEST_F(IxoSyncPinKindExchangeTest, APinRenamedOfflineSurvivesItsDeletionElsewhere) {
  a_->AddPin("g1", 0, "Mail");
  a_->AddPin("g2", 1, "Docs");
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  ASSERT_EQ(b_->Pins().size(), 2u);

  b_->Unpin("g1");
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->Counters().deletions, 1);

  a_->Edit("g1", [](LocalStoreItem& row) { row.title = "Inbox"; });
  a_->engine->RunLocalChangeRound();
  a_->engine->RunLocalChangeRound();
  const std::vector<Pin> kept = {{"g1", "Inbox", "https://pins.example/g1", std::nullopt},
                                 {"g2", "Docs", "https://pins.example/g2", std::nullopt}};
  EXPECT_EQ(a_->Pins(), kept);
  const OwnedTable table = a_->Table();
  ASSERT_TRUE(table.rows.count("g1:profile-default"));
  EXPECT_FALSE(table.rows.at("g1:profile-default").deletedAtMs);

  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->Pins(), kept);
  // Settled: another round on each side changes nothing.
  a_->engine->RunLocalChangeRound();
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(a_->Pins(), kept);
  EXPECT_EQ(b_->Pins(), kept);
}

}  // namespace
}  // namespace ixo_client::sync
