/*
 * Checks the order in which pending deletions and upserts are picked for commit, and how much of a
 * shared budget they use. Small test kinds supply the owner links: one reads them from encoded
 * bookmark payloads, the other adds none. The helpers build those payloads and the table rows, and
 * each test passes ids in a scrambled or parent-first order to show that the result depends on the
 * links and ids, not on the input order.
 */
#include "ixo_sync_commit_order.h"

#include <gtest/gtest.h>

#include "ixo_sync_bookmark_ops.h"
#include "ixo_sync_payload.h"
#include "ixo_sync_test_kind.h"

namespace ixo_client::sync {
namespace {

// The ordering reads only a kind's owner candidates.
class OrderingKind : public InertTestKind {
 public:
  explicit OrderingKind(const char* name) : InertTestKind(name, L"unused-cursors.json") {}
};

// The bookmark kind's owner reading: parent folder, then Space.
class BookmarkOwners final : public OrderingKind {
 public:
  BookmarkOwners() : OrderingKind("bookmarks") {}
  // A payload that cannot be decoded, or that is not a bookmark, yields no owners, so nothing
  // holds such an entity back.
  std::vector<std::string> OwnerCandidates(const std::string& payload) const override {
    EntityPayload decoded;
    if (!DecodeEntityPayload(payload, decoded) || decoded.payloadCase != kPayloadBookmark) {
      return {};
    }
    return BookmarkOwnerRefs(decoded.bookmark);
  }
};

class NoOwners final : public OrderingKind {
 public:
  NoOwners() : OrderingKind("pins") {}
};

// Each bookmark also names space-1 as its Space. No test adds an entity with that id, so only the
// parent link affects the order.
std::string Bookmark(const std::string& id, const std::string& parent) {
  EntityPayload payload;
  payload.payloadCase = kPayloadBookmark;
  payload.bookmark.id = id;
  payload.bookmark.parentId.Mutable().SetString(parent);
  payload.bookmark.spaceUuid.Mutable().SetString("space-1");
  return EncodeEntityPayload(payload);
}

// The owner link sits in the reconciled payload, which is where a deletion's parent is read from.
// A repeated id replaces the earlier row.
void AddRow(OwnedTable& table, const std::string& id, const std::string& parent,
            int rejects = 0) {
  OwnedTableRow row;
  row.reconciled = Bookmark(id, parent);
  row.pendingDelete = true;
  row.deleteRejectRounds = rejects;
  table.rows[id] = row;
}

TEST(IxoSyncCommitOrderTest, DeletionsGoLeavesFirstAndParentsFollowLater) {
  BookmarkOwners kind;
  OwnedTable table;
  AddRow(table, "folder", "");
  AddRow(table, "child", "folder");
  int budget = 250;
  // The folder waits although it was listed first, because the pending child still names it as
  // parent. One id is returned, so the budget drops from 250 to 249.
  EXPECT_EQ(OrderPendingDeletes(kind, table, {"folder", "child"}, &budget),
            std::vector<std::string>{"child"});
  EXPECT_EQ(budget, 249);
  // Once the child is refused three times it no longer holds its folder.
  table.rows["child"].deleteRejectRounds = 3;
  budget = 250;
  EXPECT_EQ(OrderPendingDeletes(kind, table, {"folder", "child"}, &budget),
            (std::vector<std::string>{"child", "folder"}));
  budget = 7;
  EXPECT_TRUE(OrderPendingDeletes(kind, table, {}, &budget).empty());
  EXPECT_EQ(budget, 7);
}

TEST(IxoSyncCommitOrderTest, DeletionTreesGoWholeWithinTheBudget) {
  BookmarkOwners kind;
  OwnedTable table;
  AddRow(table, "rootA", "");
  AddRow(table, "rootB", "");
  std::vector<std::string> candidates;
  // Numbering from 1000 keeps text order equal to number order; with plain numbers a10 would sort
  // before a2. The b ids are added first to show that input order does not matter.
  for (int i = 0; i < 200; ++i) {
    const std::string a = "a" + std::to_string(1000 + i);
    const std::string b = "b" + std::to_string(1000 + i);
    AddRow(table, a, "rootA");
    AddRow(table, b, "rootB");
    candidates.push_back(b);
    candidates.push_back(a);
  }
  int budget = 250;
  const std::vector<std::string> first = OrderPendingDeletes(kind, table, candidates, &budget);
  ASSERT_EQ(first.size(), 200u);
  EXPECT_EQ(first.front(), "a1000") << "trees in root order";
  // The 200 children of rootA leave 50, too few for the 200 of rootB, so that group waits whole
  // instead of being split.
  EXPECT_EQ(budget, 50);
  // One group larger than the budget still goes when it is the first.
  std::vector<std::string> big;
  for (int i = 0; i < 300; ++i) {
    const std::string id = "c" + std::to_string(1000 + i);
    AddRow(table, id, "rootA");
    big.push_back(id);
  }
  budget = 250;
  EXPECT_EQ(OrderPendingDeletes(kind, table, big, &budget).size(), 300u);
  // The budget stops at 0 and does not fall to -50.
  EXPECT_EQ(budget, 0);
}

TEST(IxoSyncCommitOrderTest, UpsertsGoParentsFirstAndChildrenWaitForThem) {
  BookmarkOwners kind;
  const OwnedPayloads payloads = {
      {"folder", Bookmark("folder", "")},
      {"kid2", Bookmark("kid2", "folder")},
      {"kid1", Bookmark("kid1", "folder")},
      {"synced-child", Bookmark("synced-child", "already-on-server")},
  };
  int budget = 2;
  // With room for two, the folder goes first and kid1 follows by id; kid2 is left for a later
  // call.
  EXPECT_EQ(OrderPendingUpserts(kind, payloads, {"kid2", "kid1", "folder"}, &budget),
            (std::vector<std::string>{"folder", "kid1"}));
  EXPECT_EQ(budget, 0);
  budget = 10;
  // Entries go level by level, sorted by id within a level. The parent of synced-child is not
  // among the payloads, so it need not wait and precedes kid2, which comes after its folder.
  EXPECT_EQ(OrderPendingUpserts(kind, payloads, {"kid2", "synced-child", "folder"}, &budget),
            (std::vector<std::string>{"folder", "synced-child", "kid2"}));
  // A parent chain that loops is never committed.
  const OwnedPayloads loop = {{"x", Bookmark("x", "y")},
                                                   {"y", Bookmark("y", "x")}};
  budget = 10;
  EXPECT_TRUE(OrderPendingUpserts(kind, loop, {"x", "y"}, &budget).empty());
  NoOwners pins;
  budget = 10;
  // Without owners the ids are simply sorted, and they are returned even though no payloads were
  // passed.
  EXPECT_EQ(OrderPendingUpserts(pins, {}, {"p3", "p1", "p2"}, &budget),
            (std::vector<std::string>{"p1", "p2", "p3"}));
}

}  // namespace
}  // namespace ixo_client::sync
