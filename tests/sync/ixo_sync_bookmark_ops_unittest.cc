/*
 * Checks the functions that turn a local bookmark row into a sync entity, stamp it, merge and
 * rebase it, validate it, order it among its siblings and wrap it in a payload. The stamping tests
 * follow the outgoing path: Row() is converted with the Spaces() lookup, then stamped with or
 * without a server version. The later tests mostly build entities directly with Entity(), so each
 * register's text and stamp can be chosen freely. Text and stamp are often checked apart, because
 * the result may take its text from one side and its stamp from elsewhere. The tests share only
 * these helpers and constants, so they may run in whatever order.
 */
#include "ixo_sync_bookmark_ops.h"

#include <gtest/gtest.h>

#include <limits>

#include "ixo_sync_entity_test_values.h"
#include "ixo_sync_entity_text.h"

namespace ixo_client {
namespace {

using Opt = std::optional<std::string>;
// The ends of the range feed the stamping table, where time plus offset must stop at the limit
// instead of wrapping round.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Knows the one Space "s1"; other local ids resolve to nothing, which is how a test gets a row
// whose Space is not synced.
OwnerResolver::Lookup Spaces() {
  return [](const std::string& local) -> Opt {
    if (local == "s1") return Opt("G1");
    return std::nullopt;
  };
}

// Leaves the parent, the secondary fields and both update times unset, so a test opts in to each.
// createdDate matters beyond its own check: it stands in as the content time when the row has
// none.
LocalBookmark Row() {
  LocalBookmark row;
  row.syncId = "bm-1";
  row.guid = "guid-1";
  row.spaceId = "s1";
  row.profileId = "p1";
  row.title = "Title";
  row.url = "https://a.test/";
  row.source = 2;
  row.createdDate = 1000;
  return row;
}

BookmarkEntity Entity(const char* id, SyncFieldValue space, SyncFieldValue parent,
                      SyncFieldValue rank) {
  BookmarkEntity entity;
  entity.id = id;
  entity.spaceUuid = std::move(space);
  entity.parentId = std::move(parent);
  entity.rank = std::move(rank);
  // Title and url carry the low stamp 1, so a test that restamps one of them higher makes it win a
  // merge.
  entity.title = Text(1, "T");
  entity.url = Text(1, "https://a.test/");
  return entity;
}

TEST(IxoSyncBookmarkOpsTest, EntityFromLocalRow) {
  LocalBookmark row = Row();
  std::optional<BookmarkEntity> root_child = BookmarkEntityFromLocal(row, Spaces(), std::nullopt);
  ASSERT_TRUE(root_child.has_value());
  EXPECT_EQ(root_child->id, "bm-1");
  EXPECT_TRUE(root_child->spaceUuid->Equals(SyncFieldValue::FromString("G1")));
  EXPECT_TRUE(root_child->parentId->Equals(SyncFieldValue::FromString("")));
  EXPECT_TRUE(root_child->rank->Equals(SyncFieldValue::FromString("")));
  // A field the row lacks still becomes a register with empty text, not a missing one.
  EXPECT_TRUE(root_child->secondaryUrl->Equals(SyncFieldValue::FromString("")));
  EXPECT_EQ(root_child->source, 2);
  EXPECT_EQ(root_child->createdAtMs, 1000);

  row.parentGuid = "folder-guid";
  // The row names a parent but no parent id was resolved: the conversion refuses rather than
  // placing the bookmark at the Space root.
  EXPECT_EQ(BookmarkEntityFromLocal(row, Spaces(), std::nullopt), std::nullopt);
  // A row that has no sync id yet still converts, with an empty id.
  row.syncId.reset();
  row.secondaryTitle = "Other";
  const std::optional<BookmarkEntity> nested =
      BookmarkEntityFromLocal(row, Spaces(), std::string("folder-1"));
  ASSERT_TRUE(nested.has_value());
  EXPECT_EQ(nested->id, "");
  EXPECT_EQ(TextOf(nested->parentId), "folder-1");
  EXPECT_EQ(TextOf(nested->secondaryTitle), "Other");

  // A resolved parent does not make up for an unknown Space.
  row.spaceId = "s-unsynced";
  EXPECT_EQ(BookmarkEntityFromLocal(row, Spaces(), std::string("folder-1")), std::nullopt);
}

TEST(IxoSyncBookmarkOpsTest, StampingWithoutServerVersion) {
  // Content stamps are the row's time plus the offset, but at least max_seen + 1: 4000 + 5 = 4005,
  // while a max_seen of 9000 lifts both stamps to 9001. With no content time, createdDate gives
  // 1000 + 5 = 1005. With no location time the placement stays at 0, even below max_seen. In the
  // last two cases the sums saturate: 4000 + kMax stays kMax, and kMin + kMin is lifted to -50 + 1
  // = -49.
  struct Case {
    std::optional<int64_t> content_time, location_time;
    int64_t max_seen, offset;
    int64_t placement, content;
  } cases[] = {
      {std::nullopt, std::nullopt, 10, 5, 0, 1005},
      {4000, std::nullopt, 10, 5, 0, 4005},
      {4000, 3000, 10, 5, 3005, 4005},
      {4000, 3000, 9000, 5, 9001, 9001},
      {4000, 3000, 0, kMax, kMax, kMax},
      {kMin, kMin, -50, kMin, -49, -49},
  };
  for (const Case& c : cases) {
    LocalBookmark row = Row();
    row.contentUpdatedDate = c.content_time;
    row.locationUpdatedDate = c.location_time;
    const BookmarkEntity local = *BookmarkEntityFromLocal(row, Spaces(), std::nullopt);
    const BookmarkEntity s =
        StampLocalBookmark(local, std::nullopt, row, "V", 777, c.max_seen, c.offset);
    EXPECT_EQ(TextOf(s.rank), "V");
    // With no server version to compare with, the rank goes out with stamp 0 whatever the times
    // say.
    EXPECT_EQ(StampOf(s.rank), 0);
    EXPECT_EQ(StampOf(s.spaceUuid), c.placement) << c.max_seen;
    EXPECT_EQ(StampOf(s.parentId), c.placement);
    for (const OptionalSyncFieldValue* f : {&s.title, &s.url, &s.secondaryUrl, &s.secondaryTitle}) {
      EXPECT_EQ(StampOf(*f), c.content) << c.max_seen;
    }
  }
}

TEST(IxoSyncBookmarkOpsTest, StampingAgainstServerVersion) {
  LocalBookmark row = Row();
  // Later than the server's stamps below, so a field wrongly taken as changed would show up as
  // 90000.
  row.contentUpdatedDate = 90000;
  BookmarkEntity local = *BookmarkEntityFromLocal(row, Spaces(), std::nullopt);
  local.url = SyncFieldValue::FromString("https://changed.test/");
  BookmarkEntity server = Entity("bm-1", Text(30, "G1"), Text(31, ""), Text(40, "V"));
  server.title = Text(50, "Title");
  server.url = Text(60, "https://a.test/");
  server.source = 0;
  server.createdAtMs = 700;

  BookmarkEntity s = StampLocalBookmark(local, server, row, "V", 200, 0, 0);
  EXPECT_EQ(StampOf(s.title), 50);    // unchanged keeps the server's stamp
  EXPECT_EQ(StampOf(s.url), 90000);   // changed: the row's time
  EXPECT_EQ(StampOf(s.rank), 40);
  // The server's registers hold 30 and 31, yet both come out as 30: at the root the Space register
  // is the placement, and the parent register follows its stamp.
  EXPECT_EQ(StampOf(s.spaceUuid), 30);  // same placement: the server's stamp
  EXPECT_EQ(StampOf(s.parentId), 30);
  EXPECT_EQ(s.source, 2);
  EXPECT_EQ(s.createdAtMs, 700);

  // Moved to another Space without a location time: the clock's stamp.
  server.spaceUuid = Text(30, "G2");
  s = StampLocalBookmark(local, server, row, "W", 200, 0, 0);
  EXPECT_EQ(TextOf(s.spaceUuid), "G1");
  EXPECT_EQ(StampOf(s.spaceUuid), 200);
  EXPECT_EQ(StampOf(s.parentId), 200);
  // "W" differs from the server's "V", so the rank takes the clock's stamp instead of keeping 40.
  EXPECT_EQ(StampOf(s.rank), 200);
  // With a location time: above the server's placement and at least that time.
  row.locationUpdatedDate = 10;
  // The row's time 10 is below the server's 30, so the stamp is 30 + 1 = 31; below, 5000 is
  // already higher and is used as it is.
  EXPECT_EQ(StampOf(StampLocalBookmark(local, server, row, "W", 200, 0, 0).parentId), 31);
  row.locationUpdatedDate = 5000;
  EXPECT_EQ(StampOf(StampLocalBookmark(local, server, row, "W", 200, 0, 0).parentId), 5000);

  // A nested bookmark takes the server's Space; its placement is the parent.
  local.parentId = SyncFieldValue::FromString("folder-1");
  server.parentId = Text(45, "folder-1");
  server.spaceUuid = Text(44, "G2");
  server.source = 6;
  // The row still has location time 5000 and Space G1 against the server's G2, but the parent is
  // the same, so this is no move and the parent's stamp 45 covers both registers.
  s = StampLocalBookmark(local, server, row, "V", 200, 0, 0);
  EXPECT_EQ(TextOf(s.spaceUuid), "G2");
  EXPECT_EQ(StampOf(s.spaceUuid), 45);
  EXPECT_EQ(StampOf(s.parentId), 45);
  EXPECT_EQ(s.source, 6);
}

TEST(IxoSyncBookmarkOpsTest, PlacementValueAndSignatures) {
  BookmarkEntity root = Entity("b", Text(7, "G1"), Text(9, ""), Text(1, "V"));
  // The placement is a one-letter kind, a NUL and the id, under the deciding register's stamp. The
  // explicit length 4 is needed because a plain literal would end at the NUL.
  EXPECT_TRUE(BookmarkPlacement(root).Equals(Text(7, std::string("s\0G1", 4))));
  BookmarkEntity nested = Entity("b", Text(7, "G1"), Text(9, "f1"), Text(1, "V"));
  EXPECT_TRUE(BookmarkPlacement(nested).Equals(Text(9, std::string("p\0f1", 4))));
  // A Space register that holds no text counts as an empty id.
  root.spaceUuid = Flag(7, true);
  EXPECT_EQ(BookmarkPlacement(root).string_value, std::string("s\0", 2));

  BookmarkEntity restamped = nested;
  restamped.title = Text(80, "T");
  // The signature ignores stamps, so a restamp alone does not look like an edit.
  EXPECT_EQ(BookmarkContentSignature(restamped), BookmarkContentSignature(nested));
  EXPECT_EQ(BookmarkContentStamp(restamped), 80);
  restamped.isFolder = true;
  EXPECT_NE(BookmarkContentSignature(restamped), BookmarkContentSignature(nested));

  // A nested bookmark refers to its folder alone, even with its Space set; at the root it refers
  // to the Space, and an empty Space gives no reference.
  EXPECT_EQ(BookmarkOwnerRefs(nested), std::vector<std::string>{"f1"});
  EXPECT_EQ(BookmarkOwnerRefs(Entity("b", Text(1, "G1"), Text(1, ""), Text(1, "V"))),
            std::vector<std::string>{"G1"});
  EXPECT_TRUE(BookmarkOwnerRefs(Entity("b", Text(1, ""), Text(1, ""), Text(1, "V"))).empty());
}

TEST(IxoSyncBookmarkOpsTest, MergeMovesPlacementAndRankTogether) {
  // Moved into a folder on one device (newer placement), re-ranked at the
  // Space root on the other (newer rank): the move wins with its own rank.
  BookmarkEntity moved = Entity("bm-1", Text(5, "G1"), Text(20, "f1"), Text(3, "B"));
  moved.unrecognised = std::string("\x60\x01", 2);  // field 12
  // Its rank stamp 50 beats the other's 3, but its placement stamp 10 loses to 20. Taking "Z"
  // would put a key made among the root's siblings into folder f1.
  BookmarkEntity reranked = Entity("bm-1", Text(10, "G1"), Text(10, ""), Text(50, "Z"));
  reranked.unrecognised = moved.unrecognised;
  reranked.title = Text(30, "Renamed");
  reranked.source = 4;
  moved.createdAtMs = 99;

  // Both argument orders must agree, or two devices merging the same pair would drift apart.
  const BookmarkEntity ab = MergeBookmarkEntity(moved, reranked);
  const BookmarkEntity ba = MergeBookmarkEntity(reranked, moved);
  for (const BookmarkEntity* m : {&ab, &ba}) {
    EXPECT_EQ(TextOf(m->parentId), "f1");
    EXPECT_EQ(TextOf(m->spaceUuid), "G1");
    // Neither side had 20 on its Space register (5 and 10): the winning placement's stamp is
    // written to both registers.
    EXPECT_EQ(StampOf(m->spaceUuid), 20);
    EXPECT_EQ(StampOf(m->parentId), 20);
    EXPECT_EQ(TextOf(m->rank), "B");
    EXPECT_EQ(TextOf(m->title), "Renamed");
    EXPECT_EQ(m->source, 4);
    EXPECT_EQ(m->createdAtMs, 99);
    EXPECT_EQ(m->unrecognised, moved.unrecognised);
  }
  EXPECT_TRUE(ab.Equals(ba));

  // A winner without a rank keeps none.
  moved.rank.reset();
  // The loser's "Z" is not borrowed, as it orders a different sibling group.
  EXPECT_FALSE(MergeBookmarkEntity(reranked, moved).rank.has_value());

  // Same placement text, different stamps: ranks merge by their own stamps.
  BookmarkEntity left = Entity("bm-1", Text(5, "G1"), Text(8, "f1"), Text(60, "C"));
  // The newer placement stamp 9 does not bring its rank along, since both sides are in f1: "C" at
  // 60 beats "D" at 2.
  BookmarkEntity right = Entity("bm-1", Text(7, "G1"), Text(9, "f1"), Text(2, "D"));
  for (const BookmarkEntity& m :
       {MergeBookmarkEntity(left, right), MergeBookmarkEntity(right, left)}) {
    EXPECT_EQ(TextOf(m.rank), "C");
    EXPECT_EQ(StampOf(m.parentId), 9);
    EXPECT_EQ(StampOf(m.spaceUuid), 9);
  }
  // Identical placements: each field by PickNewer, then the shared stamp.
  right.parentId = Text(8, "f1");
  // G1 at 5 beats G0 at 2, and the Space's stamp is then raised to the parent's 8.
  right.spaceUuid = Text(2, "G0");
  const BookmarkEntity same = MergeBookmarkEntity(left, right);
  EXPECT_EQ(TextOf(same.spaceUuid), "G1");
  EXPECT_EQ(StampOf(same.spaceUuid), 8);

  // isFolder is b's; an id-less side takes the other's id.
  BookmarkEntity folder = left;
  folder.id.clear();
  folder.isFolder = true;
  EXPECT_TRUE(MergeBookmarkEntity(right, folder).isFolder);
  EXPECT_EQ(MergeBookmarkEntity(folder, right).id, "bm-1");
}

TEST(IxoSyncBookmarkOpsTest, RebaseToServerPlacement) {
  BookmarkEntity local = Entity("bm-1", Text(5, "G1"), Text(6, "f1"), Text(7, "B"));
  BookmarkEntity server = Entity("bm-1", Text(50, "G2"), Text(51, "f9"), Text(52, "Q"));
  BookmarkEntity r = RebaseToServerPlacement(local, server, 300);
  // The server's place is taken under the given stamp 300, not its own 50 and 51, while the rank
  // keeps the server's stamp 52.
  EXPECT_TRUE(r.spaceUuid->Equals(Text(300, "G2")));
  EXPECT_TRUE(r.parentId->Equals(Text(300, "f9")));
  EXPECT_TRUE(r.rank->Equals(Text(52, "Q")));
  EXPECT_EQ(TextOf(r.title), "T");

  server.rank = Text(52, "");  // not a usable key: the local one stays
  EXPECT_TRUE(RebaseToServerPlacement(local, server, 300).rank->Equals(Text(7, "B")));

  // Without a server version the bookmark falls back to the root of its own Space, and its rank
  // stays untouched.
  r = RebaseToServerPlacement(local, std::nullopt, 301);
  EXPECT_TRUE(r.spaceUuid->Equals(Text(301, "G1")));
  EXPECT_TRUE(r.parentId->Equals(Text(301, "")));
  EXPECT_TRUE(r.rank->Equals(Text(7, "B")));
}

TEST(IxoSyncBookmarkOpsTest, ValidationCodes) {
  // An empty previous_folder means there is no earlier version, and an empty code means the entity
  // is valid. The last row breaks two rules, a missing url and a changed kind, and must report the
  // url.
  struct Case {
    std::string id;
    const char* rank;
    const char* parent;
    bool folder;
    const char* url;
    std::optional<bool> previous_folder;
    std::optional<int> code;
  } cases[] = {
      {"bm-1", "V", "", false, "https://a/", std::nullopt, std::nullopt},
      {"bm-1", "V", "", true, "", false, kEntityProblemKindChanged},
      {"bm-1", "V", "", true, "", true, std::nullopt},  // a folder needs no url
      {"Bm-1", "V", "", false, "https://a/", std::nullopt, kEntityProblemBadId},
      {"bm 1", "V", "", false, "https://a/", std::nullopt, kEntityProblemBadId},
      {"bm\r1", "V", "", false, "https://a/", std::nullopt, kEntityProblemBadId},
      {"", "V", "", false, "https://a/", std::nullopt, kEntityProblemBadId},
      {"bm:1", "V", "", false, "https://a/", std::nullopt, std::nullopt},
      {"bm-1", "", "", false, "https://a/", std::nullopt, kEntityProblemBadRank},
      {"bm-1", "V", "bm-1", false, "https://a/", std::nullopt, kEntityProblemSelfParent},
      {"bm-1", "V", "", false, "", std::nullopt, kEntityProblemNoUrl},
      {"bm-1", "V", "f", false, "", true, kEntityProblemNoUrl},  // first failure wins
  };
  for (const Case& c : cases) {
    BookmarkEntity e = Entity("", Text(1, "G1"), Text(1, c.parent), Text(1, c.rank));
    e.id = c.id;
    e.isFolder = c.folder;
    e.url = Text(1, c.url);
    std::optional<BookmarkEntity> previous;
    if (c.previous_folder) {
      // Copied from the entity itself, so the kind is the only thing that can differ.
      previous = e;
      previous->isFolder = *c.previous_folder;
    }
    EXPECT_EQ(ValidateBookmarkEntity(e, previous), c.code) << c.id << " " << c.rank;
  }
}

TEST(IxoSyncBookmarkOpsTest, LocalOrderPutsUnrankedFirstAndBreaksTiesByIdentity) {
  // Sets only the identities; ranks reach the ordering through the separate map keyed by sync id.
  auto row = [](Opt sync_id, std::string guid) {
    LocalBookmark r;
    r.syncId = std::move(sync_id);
    r.guid = std::move(guid);
    return r;
  };
  const std::vector<LocalBookmark> rows = {
      row("s-b", "g1"), row("s-a", "g2"), row(std::nullopt, "g3"),
      row("s-c", "g4"), row("s-d", "g5"), row(std::nullopt, "a0"),
  };
  // "A" puts g4 ahead of the two "V" rows. Those tie and go by sync id, so s-a (g2) comes before
  // s-b (g1) although its guid is larger. The empty rank of s-d counts as unranked, like the rows
  // without a sync id.
  const std::map<std::string, std::string> ranks = {
      {"s-b", "V"}, {"s-a", "V"}, {"s-c", "A"}, {"s-d", ""}};
  const std::map<std::string, int> order = LocalBookmarkOrder(rows, ranks);
  const std::map<std::string, int> want = {{"a0", 0}, {"g3", 1}, {"g5", 2},
                                           {"g4", 3}, {"g2", 4}, {"g1", 5}};
  EXPECT_EQ(order, want);
  EXPECT_TRUE(LocalBookmarkOrder({}, ranks).empty());
}

TEST(IxoSyncBookmarkOpsTest, PayloadWrapping) {
  BookmarkEntity e = Entity("bm-1", Text(1, "G1"), Text(1, ""), Text(1, "V"));
  // Bytes kept from fields this client does not know must survive the round trip, or sending the
  // entity again would drop them.
  e.unrecognised = std::string("\x60\x07", 2);
  EntityPayload decoded;
  ASSERT_TRUE(DecodeEntityPayload(EncodeEntityPayload(MakeBookmarkPayload(e)), decoded));
  const std::optional<BookmarkEntity> back = ExtractBookmarkEntity(decoded);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(back->Equals(e));
  EntityPayload pin;
  // A payload of another kind yields no bookmark rather than an empty one.
  pin.payloadCase = kPayloadPinTab;
  EXPECT_EQ(ExtractBookmarkEntity(pin), std::nullopt);
}

}  // namespace
}  // namespace ixo_client
