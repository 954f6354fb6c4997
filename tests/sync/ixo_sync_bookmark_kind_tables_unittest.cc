// Tables for the bookmark kind's pure steps: rank keys of local sibling
// orders (only moved or new rows get new keys), adoption of never-synced
// local bookmarks (folders by title, bookmarks by URL, in rank and index
// order) and the repair of parent cycles.
#include <gtest/gtest.h>

#include "ixo_sync_bookmark_kind.h"
#include "ixo_sync_bookmark_ops.h"
#include "ixo_sync_entity_text.h"
#include "ixo_sync_ranks.h"

namespace ixo_client::sync {
namespace {

// One sibling list in its local order, each row with the rank it last agreed on, and the ids
// expected to come back with a different rank.
struct RankCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> rows;  // sync id, reconciled rank ("" none)
  // Ids whose returned rank must differ from the one listed in rows; the test compares the whole
  // set, so a needless new key fails as much as a missing one.
  std::set<std::string> changed;
};

class BookmarkRankTest : public ::testing::TestWithParam<RankCase> {};

// Rebuilds the sibling list from the table, ranks it, then walks the result in local order to
// check that the keys are valid, strictly rising and changed just where expected.
TEST_P(BookmarkRankTest, KeysFollowTheLocalOrderAndOnlyMovedRowsChange) {
  const RankCase& c = GetParam();
  std::vector<LocalBookmark> rows;
  std::map<std::string, std::string> reconciled;
  for (const auto& [id, rank] : c.rows) {
    LocalBookmark row;
    row.syncId = id;
    row.guid = "G-" + id;
    rows.push_back(row);
    // A row without a rank stays out of the map, so RankLocalSiblings sees a missing entry and not
    // an empty key.
    if (!rank.empty()) reconciled[id] = rank;
  }
  // The pointers are taken in a second loop because push_back may reallocate rows and would leave
  // earlier pointers dangling.
  std::vector<const LocalBookmark*> order;
  for (const LocalBookmark& row : rows) order.push_back(&row);
  const std::map<std::string, std::string> ranks = RankLocalSiblings(order, reconciled);
  // Stops here on a wrong count, since the lookups by id below throw when a key is missing.
  ASSERT_EQ(ranks.size(), rows.size());
  std::set<std::string> changed;
  // Starting from the empty string makes the first comparison also reject an empty rank.
  std::string previous;
  for (const auto& [id, old_rank] : c.rows) {
    const std::string& rank = ranks.at(id);
    EXPECT_TRUE(IsValidRankKey(rank)) << id << " " << rank;
    EXPECT_LT(previous, rank) << id;
    previous = rank;
    // A new row has an empty old rank, so whatever valid key it gets counts as changed.
    if (rank != old_rank) changed.insert(id);
  }
  EXPECT_EQ(changed, c.changed);
}

// Keys compare by character code, so "V" < "c" < "k". In LastMovedFirst the order is k, V, c:
// giving c one key below "V" is enough, and a and b keep theirs. In BadKeysAreReplaced "V0" < "c!"
// < "k" already rises, so it is the form of the first two keys, not their order, that forces new
// ones.
INSTANTIATE_TEST_SUITE_P(
    Orders, BookmarkRankTest,
    ::testing::Values(
        RankCase{"InOrder", {{"a", "V"}, {"b", "c"}, {"c", "k"}}, {}},
        RankCase{"LastMovedFirst", {{"c", "k"}, {"a", "V"}, {"b", "c"}}, {"c"}},
        RankCase{"NewRowsAtTheEnd", {{"a", "V"}, {"n1", ""}, {"n2", ""}}, {"n1", "n2"}},
        RankCase{"NewRowBetween", {{"a", "V"}, {"n", ""}, {"b", "k"}}, {"n"}},
        RankCase{"BadKeysAreReplaced", {{"a", "V0"}, {"b", "c!"}, {"c", "k"}}, {"a", "b"}},
        RankCase{"AllNew", {{"x", ""}, {"y", ""}}, {"x", "y"}}),
    [](const ::testing::TestParamInfo<RankCase>& info) { return std::string(info.param.name); });

// The default stamp of 100 gives fields equal age unless a test sets another, which lets the merge
// and cycle tests change one stamp at a time.
OptionalSyncFieldValue Text(const std::string& text, int64_t stamp = 100) {
  SyncFieldValue value = SyncFieldValue::FromString(text);
  value.updatedAtMs = stamp;
  return value;
}

// Builds a server-side entity whose registers all carry stamp 100. An empty parent means the top
// level of the Space; isFolder is a plain value without a stamp.
BookmarkEntity Server(const std::string& id, const std::string& parent, const std::string& title,
                      const std::string& url, bool folder, const std::string& rank,
                      const std::string& space = kSyncDefaultSpaceId) {
  BookmarkEntity e;
  e.id = id;
  e.spaceUuid = Text(space);
  e.parentId = Text(parent);
  e.rank = Text(rank);
  e.isFolder = folder;
  e.title = Text(title);
  e.url = Text(url);
  return e;
}

// Builds a local row with no syncId, as adoption expects. A parent of nullopt is the top level,
// and the creation time of 50 lies before the stamp of 100 that Server uses.
LocalBookmark Local(const std::string& guid, std::optional<std::string> parent,
                    const std::string& title, const std::string& url, bool folder, int32_t idx,
                    const std::string& space = kSyncDefaultSpaceId) {
  LocalBookmark row;
  row.guid = guid;
  row.spaceId = space;
  row.parentGuid = std::move(parent);
  row.title = title;
  row.url = url;
  row.isFolder = folder;
  row.idx = idx;
  row.createdDate = 50;
  return row;
}

struct AdoptCase {
  const char* name;
  std::vector<BookmarkEntity> server;
  std::vector<LocalBookmark> local;
  // Expected matches, from server id to local guid.
  std::map<std::string, std::string> pairs;
  // Counts server folders left without a local partner. An unmatched server bookmark does not
  // count, as OtherSpaceIsNotAPlaceHere shows.
  int32_t unmatchedFolders = 0;
  int32_t failures = 0;
};

class BookmarkAdoptionTest : public ::testing::TestWithParam<AdoptCase> {};

TEST_P(BookmarkAdoptionTest, PairsMatchingBookmarksPlaceByPlace) {
  const AdoptCase& c = GetParam();
  OwnedOwnerMaps maps;
  // Both directions are filled so that the default Space resolves from a local row as well as from
  // a server entity.
  maps.spaceGlobalByLocal[kSyncDefaultSpaceId] = kSyncDefaultSpaceId;
  maps.spaceLocalByGlobal[kSyncDefaultSpaceId] = kSyncDefaultSpaceId;
  maps.liveSpaceGlobals.insert(kSyncDefaultSpaceId);
  // A Space this device knows under a uuid but cannot name an owner for.
  maps.spaceLocalByGlobal["g-orphan"] = "orphan";
  const BookmarkAdoption result = AdoptBookmarks(c.server, c.local, maps.Resolver(), 0);
  EXPECT_EQ(result.pairs, c.pairs);
  EXPECT_EQ(result.unmatchedServerFolderCount, c.unmatchedFolders);
  EXPECT_EQ(result.failureCount, c.failures);
  // Each pair must have a merged payload that decodes and keeps the server's id, not the local
  // guid.
  for (const auto& [id, guid] : result.pairs) {
    const std::optional<BookmarkEntity> merged =
        DecodeBookmarkPayload(result.mergedPayloads.at(id));
    ASSERT_TRUE(merged) << id;
    EXPECT_EQ(merged->id, id);
  }
  // With the lookups above passed, equal sizes prove that no payload exists for an id outside the
  // pairs.
  EXPECT_EQ(result.mergedPayloads.size(), result.pairs.size());
}

// ThreeServerFoldersTwoLocal lists its input out of order on purpose: ranks V, c, k give s1, s2,
// s3 and indexes 1, 5 give L1, L2, so s3 is left over and counted. In FolderThenItsBookmark, LB
// can match b only once f is paired with LF, and the differing titles show that the URL decides.
// "g-elsewhere" is in neither map and is passed over quietly, while "g-orphan" has a local id but
// no way back to a global one, which counts as a failure.
INSTANTIATE_TEST_SUITE_P(
    Places, BookmarkAdoptionTest,
    ::testing::Values(
        AdoptCase{"FolderThenItsBookmark",
                  {Server("f", "", "Work", "", true, "V"),
                   Server("b", "f", "Mail", "https://mail/", false, "V")},
                  {Local("LF", std::nullopt, "Work", "", true, 0),
                   Local("LB", "LF", "Mail here", "https://mail/", false, 0)},
                  {{"b", "LB"}, {"f", "LF"}}},
        AdoptCase{"ThreeServerFoldersTwoLocal",
                  {Server("s3", "", "Work", "", true, "k"), Server("s1", "", "Work", "", true, "V"),
                   Server("s2", "", "Work", "", true, "c")},
                  {Local("L2", std::nullopt, "Work", "", true, 5),
                   Local("L1", std::nullopt, "Work", "", true, 1)},
                  {{"s1", "L1"}, {"s2", "L2"}},
                  1},
        AdoptCase{"LowerIndexWins",
                  {Server("b", "", "X", "https://x/", false, "V")},
                  {Local("L9", std::nullopt, "X", "https://x/", false, 9),
                   Local("L2", std::nullopt, "X", "https://x/", false, 2)},
                  {{"b", "L2"}}},
        AdoptCase{"FolderNeverPairsWithBookmark",
                  {Server("f", "", "Same", "https://same/", true, "V")},
                  {Local("LB", std::nullopt, "Same", "https://same/", false, 0)},
                  {},
                  1},
        AdoptCase{"LetterCaseCounts",
                  {Server("f", "", "work", "", true, "V")},
                  {Local("LF", std::nullopt, "Work", "", true, 0)},
                  {},
                  1},
        AdoptCase{"OtherSpaceIsNotAPlaceHere",
                  {Server("b", "", "X", "https://x/", false, "V", "g-elsewhere")},
                  {Local("LB", std::nullopt, "X", "https://x/", false, 0)},
                  {}},
        AdoptCase{"SpaceWithoutOwnerFails",
                  {Server("b", "", "X", "https://x/", false, "V", "g-orphan")},
                  {Local("LB", std::nullopt, "X", "https://x/", false, 0, "orphan")},
                  {},
                  0,
                  1}),
    [](const ::testing::TestParamInfo<AdoptCase>& info) { return std::string(info.param.name); });

TEST(BookmarkAdoptionFlagsTest, UploadAndRewriteFollowWhatTheMergeChanged) {
  OwnedOwnerMaps maps;
  maps.spaceGlobalByLocal[kSyncDefaultSpaceId] = kSyncDefaultSpaceId;
  maps.spaceLocalByGlobal[kSyncDefaultSpaceId] = kSyncDefaultSpaceId;
  // The local title is newer than the server's (its stamp is the local
  // content time), so the merge takes it: the server must hear of it; the
  // local row keeps its content.
  LocalBookmark row = Local("LB", std::nullopt, "Local title", "https://x/", false, 0);
  // 5000 is above the server title's stamp of 100, so the local title wins; the value 10 used
  // further down is below it and loses.
  row.contentUpdatedDate = 5000;
  const BookmarkAdoption newer = AdoptBookmarks(
      {Server("b", "", "Server title", "https://x/", false, "V")}, {row}, maps.Resolver(), 0);
  EXPECT_TRUE(newer.uploadIds.count("b"));
  EXPECT_FALSE(newer.localRewriteIds.count("b"));
  EXPECT_EQ(RegisterText(DecodeBookmarkPayload(newer.mergedPayloads.at("b"))->title),
            "Local title");

  // An older local title gives way: the local row is rewritten.
  row.contentUpdatedDate = 10;
  const BookmarkAdoption older = AdoptBookmarks(
      {Server("b", "", "Server title", "https://x/", false, "V")}, {row}, maps.Resolver(), 0);
  EXPECT_TRUE(older.localRewriteIds.count("b"));
  EXPECT_EQ(RegisterText(DecodeBookmarkPayload(older.mergedPayloads.at("b"))->title),
            "Server title");
}

TEST(BookmarkCycleTest, TheOldestPlacementOfACycleGoesBackWhereItWas) {
  // a -> b -> c -> a, with c placed longest ago; c was last in sync at the
  // top level.
  std::map<std::string, BookmarkEntity> planned = {
      {"a", Server("a", "b", "A", "", true, "V")},
      {"b", Server("b", "c", "B", "", true, "V")},
      {"c", Server("c", "a", "C", "", true, "V")},
  };
  // The stamps on parentId decide the age of a placement: a has 300, b 200 and c 100, so c is the
  // one to move.
  planned["a"].parentId = Text("b", 300);
  planned["b"].parentId = Text("c", 200);
  planned["c"].parentId = Text("a", 100);
  OwnedTable table;
  // The reconciled payload is the baseline for the repair. Its rank "k" differs from the planned
  // "V", which shows that the rank is restored together with the parent.
  table.rows["c"].reconciled = EncodeBookmarkPayload(Server("c", "", "C", "", true, "k"));
  int64_t stamp = 0;
  const std::set<std::string> repaired = BreakBookmarkCycles(planned, {}, table, &stamp);
  EXPECT_EQ(repaired, (std::set<std::string>{"c"}));
  EXPECT_EQ(RegisterText(planned["c"].parentId), "");
  EXPECT_EQ(RegisterText(planned["c"].rank), "k");
  // The stamp comes back one above the newest placement in the cycle, 300 + 1, so the restored
  // parent is newer than the placements it has to override.
  EXPECT_EQ(stamp, 301);
  EXPECT_EQ(planned["c"].parentId->updatedAtMs, 301);
  // Moving c alone opens the loop, so a keeps its parent.
  EXPECT_EQ(RegisterText(planned["a"].parentId), "b");

  // A cycle through a local folder that is not arriving: the member placed
  // longest ago moves, the local folder as much as the arrival, to its
  // Space's top level without a baseline; a moved local folder is planned.
  struct LocalCase {
    int64_t localStamp;
    const char* moved;
  };
  // The arrival x is placed at 200. A local stamp of 100 makes the local folder the older one, and
  // 300 makes it x.
  for (const LocalCase& c : {LocalCase{100, "local"}, LocalCase{300, "x"}}) {
    std::map<std::string, BookmarkEntity> local = {{"local", Server("local", "x", "L", "", true, "V")}};
    local["local"].parentId = Text("x", c.localStamp);
    std::map<std::string, BookmarkEntity> one = {{"x", Server("x", "local", "X", "", true, "V")}};
    one["x"].parentId = Text("local", 200);
    // The stamp is both input and output, so it is cleared before each run.
    stamp = 0;
    EXPECT_EQ(BreakBookmarkCycles(one, local, OwnedTable{}, &stamp), (std::set<std::string>{c.moved}))
        << c.moved;
    // This must come before the lookups below, because operator[] on a map would insert an empty
    // entity for a missing id.
    ASSERT_TRUE(one.count(c.moved)) << c.moved;
    EXPECT_EQ(RegisterText(one[c.moved].parentId), "") << c.moved;
    // The local folder enters the plan only when it is the one moved; otherwise it must stay out.
    EXPECT_EQ(one.count("local") != 0, std::string(c.moved) == "local");
    EXPECT_EQ(RegisterText(one["x"].parentId), std::string(c.moved) == "x" ? "" : "local");
  }

  // No cycle: nothing changes.
  std::map<std::string, BookmarkEntity> tree = {{"p", Server("p", "", "P", "", true, "V")},
                                                {"q", Server("q", "p", "Q", "", false, "V")}};
  stamp = 0;
  // The stamp staying at 0 shows that a run without repairs does not advance it.
  EXPECT_TRUE(BreakBookmarkCycles(tree, {}, OwnedTable{}, &stamp).empty());
  EXPECT_EQ(stamp, 0);
}

}  // namespace
}  // namespace ixo_client::sync
