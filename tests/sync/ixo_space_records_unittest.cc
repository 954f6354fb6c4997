// Local Spaces as stamped Space records: which Spaces get one, the stamp of
// each field against the reconciled and the pending record, ranks, the
// default Space, held profiles, themes and opacities; and the purge of old
// deletions.
#include "ixo_space_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "ixo_sync_entity_text.h"

namespace ixo_client::sync {
namespace {

// The clock most projections use. It lies far above the small stamps such as 70 and 90 and below
// 9000, so each expected number shows which source a stamp came from.
constexpr int64_t kStamp = 5000;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Builds a text value with a chosen stamp, replacing whatever stamp FromString left in it.
SyncFieldValue Text(const std::string& text, int64_t stamp) {
  SyncFieldValue value = SyncFieldValue::FromString(text);
  value.updatedAtMs = stamp;
  return value;
}

// An absent optional stays an absent field, which is how a case says that there is no agreed or no
// pending value.
OptionalSyncFieldValue Field(const std::optional<SyncFieldValue>& value) {
  OptionalSyncFieldValue field;
  if (value) field.EmplaceMove(*value);
  return field;
}

TEST(IxoSpaceRecordsTest, AFieldKeepsAnEqualOldStampElseGoesPastTheNewest) {
  // One row of the stamp rule for the value "a". A match with the reconciled value takes its
  // stamp, else a match with the projected value takes that one. Otherwise the result is the
  // larger of the clock and the newest known stamp plus one: with "b" at 70, "c" at 9000 and a
  // clock of 5000 it is 9001.
  struct Case {
    std::optional<SyncFieldValue> reconciled, projected;
    int64_t stamp, want;
  } cases[] = {
      {std::nullopt, std::nullopt, kStamp, kStamp},
      {std::nullopt, std::nullopt, -4, 1},
      {Text("a", 70), Text("b", 90), kStamp, 70},     // back to the agreed value
      {Text("b", 70), Text("a", 90), kStamp, 90},     // still the pending value
      {Text("a", 70), Text("a", 90), kStamp, 70},     // the agreed stamp first
      {Text("b", 70), Text("c", 9000), kStamp, 9001}, // past the pending one
      {Text("b", 9000), std::nullopt, kStamp, 9001},
      {Text("b", kMax), std::nullopt, kStamp, kMax},  // never wraps
      {Text("b", 7), Text("c", 3), kStamp, kStamp},
  };
  // The value goes in with a stamp of its own, 1, which must not decide the result: with no
  // records and a clock of 5000 the answer is 5000.
  for (const Case& c : cases) {
    const SyncFieldValue out =
        StampFieldValue(Text("a", 1), Field(c.reconciled), Field(c.projected), c.stamp);
    EXPECT_EQ(out.updatedAtMs, c.want);
    EXPECT_EQ(out.string_value, "a");
  }
}

TEST(IxoSpaceRecordsTest, OnlyAValidReconciledRankCounts) {
  std::map<std::string, SpaceEntity> records;
  // "V" and "V0" are both text, yet just the first is accepted as a rank, so being text is not
  // enough.
  records["ok"].rank.EmplaceMove(Text("V", 1));
  records["zero"].rank.EmplaceMove(Text("V0", 1));
  SyncFieldValue number;
  number.SetInt64(5);
  records["number"].rank.EmplaceMove(number);
  // Indexing the map creates a record with no rank field. That differs from "missing", which has
  // no record at all; both must answer with nothing.
  records["none"];
  EXPECT_EQ(ReconciledRankOf(records, "ok"), "V");
  for (const char* uuid : {"zero", "number", "none", "missing"}) {
    EXPECT_FALSE(ReconciledRankOf(records, uuid)) << uuid;
  }
}

// Holds the inputs of a projection: the local Spaces in order, the two id lookups and the sync
// table. Tests play the part of sync by writing reconciled, pending or held values into table_
// between calls of Project, then check how the next projection reacts.
class IxoSpaceProjectionTest : public ::testing::Test {
 protected:
  // The returned reference points into spaces_, and another Add may move the vector's elements.
  // Tests that keep the reference therefore add a single Space.
  LocalSpace& Add(const std::string& id, const std::string& profile = "Default") {
    LocalSpace space;
    space.id = id;
    space.profileId = profile;
    space.name = "Space " + id;
    space.colorHex = "#112233";
    space.iconName = "ixo:ixo-icon-home";
    space.createdDate = 1234;
    spaces_.push_back(space);
    // The default Space keeps its local id as its record key, while other Spaces get "u-" plus
    // their id, so "work" is found under "u-work".
    uuids_[id] = id == "default-space" ? id : "u-" + id;
    return spaces_.back();
  }
  // Projects into a fresh map, so no record carries over from an earlier call. What one projection
  // knows of another comes through table_ alone.
  std::map<std::string, SpaceEntity> Project(int64_t stamp = kStamp) {
    std::map<std::string, SpaceEntity> out;
    ProjectLocalSpaces(
        out, spaces_, table_,
        [this](const std::string& profile) -> std::optional<std::string> {
          // A profile without an entry is unpaired and answers nullopt. With the default map that
          // is each profile but "Default".
          auto it = profile_uuids_.find(profile);
          if (it == profile_uuids_.end()) return std::nullopt;
          return it->second;
        },
        [this](const std::string& id) -> std::optional<std::string> {
          auto it = uuids_.find(id);
          if (it == uuids_.end()) return std::nullopt;
          return it->second;
        },
        stamp);
    return out;
  }
  // Agrees the current projection as the reconciled record of each row.
  void Reconcile() {
    // The projection is complete before the first row is written, so all records come from the
    // same state of the table. They are stamped with kStamp, the agreed stamp later edits are
    // measured against.
    for (auto& [uuid, record] : Project()) table_.rows[uuid].reconciled = SpaceEntityEncode(record);
  }

  // The order of this vector is the local order that ranks have to follow.
  std::vector<LocalSpace> spaces_;
  // Erasing an entry here gives a Space that has no uuid yet.
  std::map<std::string, std::string> uuids_;
  std::map<std::string, std::string> profile_uuids_{{"Default", "p-default"}};
  SpaceSyncTable table_;
};

TEST_F(IxoSpaceProjectionTest, SpacesWithoutAUuidOrKeptOutByTheirRowGetNoRecord) {
  Add("plain");
  // Each of these Spaces gets one reason to be kept out, so a reason that stopped working would
  // show as an extra record.
  for (const char* id : {"hidden", "deleted", "refused", "pending"}) Add(id);
  Add("no-uuid");
  uuids_.erase("no-uuid");
  table_.rows["u-hidden"].hidden = true;
  table_.rows["u-deleted"].deletedAtMs = 1;
  table_.rows["u-refused"].refusedAtMs = 1;
  // An empty string is still a value: the presence of pendingApply keeps the Space out, not its
  // content.
  table_.rows["u-pending"].pendingApply = std::string();
  const std::map<std::string, SpaceEntity> out = Project();
  // Must stop the test on failure, because begin() of an empty map may not be dereferenced below.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.begin()->first, "u-plain");
  EXPECT_EQ(out.begin()->second.id, "u-plain");
}

TEST_F(IxoSpaceProjectionTest, ANewSpaceIsStampedNowExceptItsRank) {
  LocalSpace& space = Add("work");
  space.lightOverlayOpacity = 0.35;
  // 0.0625 is exact in binary, so a thousand times it is exactly 62.5 and really tests the tie: 62
  // to even, where rounding half up would give 63.
  space.darkOverlayOpacity = 0.0625;  // 62.5: halves go to even
  const SpaceEntity record = Project().at("u-work");
  for (const OptionalSyncFieldValue* field :
       {&record.name, &record.iconName, &record.colorHex, &record.profileUuid, &record.themeId,
        &record.lightOverlayOpacity, &record.darkOverlayOpacity}) {
    ASSERT_TRUE(field->has_value());
    EXPECT_EQ((*field)->updatedAtMs, kStamp);
  }
  EXPECT_EQ(RegisterText(record.name), "Space work");
  EXPECT_EQ(RegisterText(record.profileUuid), "p-default");
  // Tells an empty theme from an absent one. A Space without a theme sends the field with empty
  // text, while the default Space sends no such field.
  ASSERT_TRUE(record.themeId.has_value());
  EXPECT_EQ(RegisterText(record.themeId), "");  // present, empty
  // Opacities travel as whole thousandths, so 0.35 becomes 350.
  EXPECT_EQ(record.lightOverlayOpacity->int64_value, 350);
  EXPECT_EQ(record.darkOverlayOpacity->int64_value, 62);
  // A first rank is stamped 0 although the clock says 5000; it comes from the local order and not
  // from a move.
  EXPECT_EQ(record.rank->updatedAtMs, 0);
  EXPECT_EQ(RegisterText(record.rank), "V");
  EXPECT_EQ(record.createdAtMs, 1234);
  space.lightOverlayOpacity.reset();
  // An unset opacity is sent as the value -1 and stays present, which keeps it apart from an
  // opacity of 0.
  EXPECT_EQ(Project().at("u-work").lightOverlayOpacity->int64_value, -1);
}

TEST_F(IxoSpaceProjectionTest, AnUnchangedSpaceGivesTheSameRecordWhateverTheStamp) {
  Add("default-space");
  Add("work");
  Add("home");
  Reconcile();
  // Both clocks are later than the agreed stamps. If the clock leaked into unchanged fields, the
  // two results would differ and each projection would look like an edit.
  const std::map<std::string, SpaceEntity> first = Project(kStamp + 100);
  const std::map<std::string, SpaceEntity> second = Project(kStamp + 900);
  ASSERT_EQ(first.size(), 3u);
  for (const auto& [uuid, record] : first) {
    EXPECT_TRUE(record.Equals(second.at(uuid))) << uuid;
    EXPECT_EQ(record.name->updatedAtMs, kStamp) << uuid;
  }
}

TEST_F(IxoSpaceProjectionTest, AnEditIsStampedOnceAndKeepsThatStampWhilePending) {
  Add("work");
  Reconcile();
  spaces_[0].name = "Renamed";
  // The clock is 4990, behind the agreed 5000. Using it as it is would make the edit older than
  // the value it replaces, so the stamp becomes 5001.
  const SpaceEntity edited = Project(kStamp - 10).at("u-work");
  EXPECT_EQ(edited.name->updatedAtMs, kStamp + 1);  // past the agreed stamp
  // Stamps belong to single fields: the rename leaves the colour at its agreed stamp.
  EXPECT_EQ(edited.colorHex->updatedAtMs, kStamp);
  // From here the edit is pending. The next projection finds the same name there and reuses 5001
  // instead of taking the clock's 5050.
  table_.rows["u-work"].pendingProjection = SpaceEntityEncode(edited);
  EXPECT_EQ(Project(kStamp + 50).at("u-work").name->updatedAtMs, kStamp + 1);
  // Another edit goes past the pending stamp; back to the agreed value
  // takes the agreed stamp again.
  spaces_[0].name = "Again";
  // The newest known stamp is now the pending 5001, so a clock of 4990 gives 5002.
  EXPECT_EQ(Project(kStamp - 10).at("u-work").name->updatedAtMs, kStamp + 2);
  spaces_[0].name = "Space work";
  EXPECT_EQ(Project(kStamp + 50).at("u-work").name->updatedAtMs, kStamp);
}

TEST_F(IxoSpaceProjectionTest, APendingRecordWithoutAnAgreedOneGivesNoOldStamps) {
  Add("work");
  // Stamped 77 so that a stamp wrongly taken over from the pending record would be plain to see.
  // Without an agreed record the name gets the clock's 5000, although its text is the same.
  SpaceEntity pending = Project(77).at("u-work");
  table_.rows["u-work"].pendingProjection = SpaceEntityEncode(pending);
  EXPECT_EQ(Project().at("u-work").name->updatedAtMs, kStamp);
  // A record that cannot be decoded counts as no agreed record, so the result is the same as
  // before.
  table_.rows["u-work"].reconciled = std::string("\xff\xff\xff", 3);  // does not decode
  EXPECT_EQ(Project().at("u-work").name->updatedAtMs, kStamp);
}

TEST_F(IxoSpaceProjectionTest, TheDefaultSpaceTravelsWithoutProfileAndTheme) {
  // The profile has no uuid, which would keep another Space out. The default Space still gets a
  // record, since its profile is not sent.
  LocalSpace& space = Add("default-space", "Unpaired");
  space.themeId = "aurora";
  const SpaceEntity record = Project().at("default-space");
  EXPECT_FALSE(record.profileUuid.has_value());
  EXPECT_FALSE(record.themeId.has_value());
  EXPECT_TRUE(record.name.has_value());
  EXPECT_TRUE(record.rank.has_value());
  EXPECT_TRUE(record.lightOverlayOpacity.has_value());
}

TEST_F(IxoSpaceProjectionTest, AnUnpairedProfileKeepsTheSpaceOutUnlessItsProfileIsHeld) {
  Add("work", "Profile 9");
  EXPECT_TRUE(Project().empty());
  // The agreed record holds just an id and a profile, enough to show where the held profile's
  // stamp comes from.
  SpaceEntity agreed;
  agreed.id = "u-work";
  agreed.profileUuid.EmplaceMove(Text("p-remote", 444));
  table_.rows["u-work"].reconciled = SpaceEntityEncode(agreed);
  table_.rows["u-work"].heldProfileUuid = "p-remote";
  table_.rows["u-work"].heldForLocalProfileId = "Profile 8";  // held for another
  EXPECT_TRUE(Project().empty());
  // Now all three conditions hold: a held uuid, the same local profile as the Space's, and an
  // agreed record.
  table_.rows["u-work"].heldForLocalProfileId = "Profile 9";
  const SpaceEntity record = Project().at("u-work");
  EXPECT_EQ(RegisterText(record.profileUuid), "p-remote");
  // 444 is the agreed stamp, so holding a profile does not count as a local edit of it.
  EXPECT_EQ(record.profileUuid->updatedAtMs, 444);
  // Held without an agreed record: nothing to report.
  table_.rows["u-work"].reconciled.reset();
  EXPECT_TRUE(Project().empty());
}

TEST_F(IxoSpaceProjectionTest, AMovedSpaceAloneGetsANewRankAndStamp) {
  Add("a");
  Add("b");
  Add("c");
  Reconcile();
  std::map<std::string, SpaceEntity> before = Project();
  // Ranks in the agreed records, increasing in local order.
  const std::string rank_a = RegisterText(before.at("u-a").rank);
  const std::string rank_c = RegisterText(before.at("u-c").rank);
  // The checks after the move mean something only if the agreed ranks rise strictly from a to b to
  // c.
  ASSERT_LT(rank_a, RegisterText(before.at("u-b").rank));
  ASSERT_LT(RegisterText(before.at("u-b").rank), rank_c);
  // b and c keep their order relative to each other, so giving a rank past c to "a" alone is
  // enough to describe the new order.
  std::rotate(spaces_.begin(), spaces_.begin() + 1, spaces_.end());  // b, c, a
  const std::map<std::string, SpaceEntity> after = Project(kStamp + 7);
  for (const char* kept : {"u-b", "u-c"}) {
    EXPECT_EQ(RegisterText(after.at(kept).rank), RegisterText(before.at(kept).rank)) << kept;
    EXPECT_EQ(after.at(kept).rank->updatedAtMs, before.at(kept).rank->updatedAtMs) << kept;
  }
  const std::string moved = RegisterText(after.at("u-a").rank);
  EXPECT_GT(moved, rank_c);
  // The move takes the clock's 5007, while b and c keep both rank and stamp.
  EXPECT_EQ(after.at("u-a").rank->updatedAtMs, kStamp + 7);
}

TEST(IxoSpaceTombstonePurgeTest, OnlyDeletionsOlderThanThirtyDaysAreReducedToBareRows) {
  constexpr int64_t kNow = 1800000000000;
  // 30 days of 86,400,000 milliseconds each; the product does not fit in 32 bits.
  constexpr int64_t kThirtyDays = 2592000000;
  SpaceSyncTable table;
  // Fills the row widely so that anything a purge fails to clear shows in the comparison with the
  // bare row.
  SpaceSyncRow full;
  full.entityId = "srv";
  full.version = 9;
  full.reconciled = "r";
  full.server = "s";
  full.pendingApply = "a";
  full.pendingProjection = "p";
  full.heldProfileUuid = "h";
  full.heldForLocalProfileId = "l";
  full.pendingDelete = true;
  full.deleteRejectRounds = 2;
  full.pendingTombstone = true;
  full.refusedAtMs = 3;
  // One millisecond past the limit, the smallest age that is purged.
  full.deletedAtMs = kNow - kThirtyDays - 1;
  table.rows["old"] = full;
  SpaceSyncRow edge = full;
  edge.deletedAtMs = kNow - kThirtyDays;  // exactly thirty days is not enough
  table.rows["edge"] = edge;
  table.rows["live"];
  EXPECT_EQ(PurgeExpiredSpaceRows(table, kNow), std::vector<std::string>{"old"});
  // What a purged row keeps is its server id, version and deletion time. It gains the hidden flag
  // and the purge time; the other values fall back to their defaults.
  SpaceSyncRow bare;
  bare.entityId = "srv";
  bare.version = 9;
  bare.deletedAtMs = kNow - kThirtyDays - 1;
  bare.hidden = true;
  bare.purgedAtMs = kNow;
  EXPECT_EQ(table.rows.at("old"), bare);
  EXPECT_EQ(table.rows.at("edge"), edge);
  // Never purged twice, and never marked for deletion again.
  EXPECT_EQ(PurgeExpiredSpaceRows(table, kNow + kThirtyDays), std::vector<std::string>{"edge"});
  EXPECT_EQ(table.rows.at("old").purgedAtMs, kNow);
  EXPECT_FALSE(MarkSpaceRowPendingDelete(table, "old"));
}

}  // namespace
}  // namespace ixo_client::sync
