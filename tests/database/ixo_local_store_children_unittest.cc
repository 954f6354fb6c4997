// A folder's children come from an index kept beside the rows. Every way a
// row's parent changes (adds, moves within and across Spaces, subtree
// deletes, restores after a failed save, discarded changes, sync batches,
// root merges) must leave each folder's children exactly what a scan of all
// rows finds, in the same order.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ixo_local_store_test_util.h"

namespace ixo_client {
namespace {

// What ChildrenOf must answer: every row naming `parent`, in list order.
std::vector<std::string> ScannedChildren(const LocalStore& store, const std::string& parent) {
  // Pointers into the store's own rows, so nothing is copied; they hold only while the store is
  // not changed, which is why guids are returned instead.
  std::vector<const LocalStoreItem*> rows;
  for (const auto& [guid, row] : store.items()) {
    // The parent is optional, and an empty optional never equals a string, so a row without a
    // parent is left out whatever guid is asked for.
    if (row.parentGuid == parent) rows.push_back(&row);
  }
  // The expected order comes from PinnedRowLess, not from the order in which items() happens to
  // yield rows, because callers compare the result as a vector and so check order too.
  std::sort(rows.begin(), rows.end(), [](const LocalStoreItem* a, const LocalStoreItem* b) {
    return PinnedRowLess(a, b);
  });
  std::vector<std::string> out;
  for (const LocalStoreItem* row : rows) out.push_back(row->guid);
  return out;
}

// Asks the index the same question and flattens the answer to guids, so the result stays valid
// after a later step changes or removes the rows.
std::vector<std::string> IndexedChildren(LocalStore& store, const std::string& parent) {
  std::vector<std::string> out;
  for (const LocalStoreItem* row : store.ChildrenOf(parent)) out.push_back(row->guid);
  return out;
}

class IxoLocalStoreChildrenTest : public LocalStoreTestBase {
 protected:
  // The base set-up has to run first, since store_ is used straight after it. A failed assertion
  // here keeps the test body from running on a half-built fixture.
  void SetUp() override {
    LocalStoreTestBase::SetUp();
    ASSERT_TRUE(store_->AddSpace("A", "P", "A", "#000000", "ixo:a", std::nullopt));
    ASSERT_TRUE(store_->AddSpace("B", "P", "B", "#000000", "ixo:b", std::nullopt));
    rootA = store_->BookmarkRootGuidForSpace("P", "A");
    rootB = store_->BookmarkRootGuidForSpace("P", "B");
    ASSERT_FALSE(rootA.empty());
    ASSERT_FALSE(rootB.empty());
    // Several cases hold a write lock on the database so that a save must fail. A short busy
    // timeout makes that failure come quickly instead of stalling each case.
    store_->SetBusyTimeoutForTesting(20);
  }

 public:
  // A tree in Space A: folders F (a, b, G (c, d)) and H (e), and x at the top.
  void Tree() {
    // Parents are added before their children, as each child names its folder by guid.
    ASSERT_FALSE(Folder("F", "A").empty());
    ASSERT_FALSE(Add("a", "A", "F").empty());
    ASSERT_FALSE(Add("b", "A", "F").empty());
    ASSERT_FALSE(Folder("G", "A", std::string("F")).empty());
    ASSERT_FALSE(Add("c", "A", "G").empty());
    // Index 0 puts d ahead of c, which was added first, so G lists d, c and its list order differs
    // from the order of creation.
    ASSERT_FALSE(Add("d", "A", "G", 0).empty());
    ASSERT_FALSE(Folder("H", "A").empty());
    ASSERT_FALSE(Add("e", "A", "H").empty());
    // Index 1 puts x between the two top folders, giving F, x, H.
    ASSERT_FALSE(Add("x", "A", std::nullopt, 1).empty());
  }

  // Builds a sync operation from the few values the cases vary; title, url and syncId are derived
  // from the guid, so they are distinct for distinct guids. It is static so that the case table
  // can call it without a fixture.
  static sync::LocalBookmarkOp Op(sync::LocalBookmarkOpKind kind, const std::string& guid,
                                  std::optional<std::string> parent, const std::string& space,
                                  int32_t index, bool folder = false) {
    sync::LocalBookmarkOp op;
    op.kind = kind;
    op.guid = guid;
    op.parentGuid = std::move(parent);
    op.spaceId = space;
    op.profileId = "P";
    op.index = index;
    op.isFolder = folder;
    op.title = guid;
    op.url = "https://example.com/" + guid;
    op.syncId = "sync-" + guid;
    return op;
  }

  std::string DbFile() const { return dir_ + "/LocalStore.sqlite"; }

  // Compares the index with a scan for every parent a row names, every
  // folder, and guids that name nothing (deleted folders among them). The
  // guids filed under a parent are exactly its children's, each the row's
  // own bytes rather than a copy, so a row whose parent changed left its
  // old list.
  void ExpectChildrenMatchScan(const std::string& step) {
    // These names are listed by hand because a deleted folder no longer turns up in items(), yet
    // its list must be checked for leftovers. The bookmarks x and a must have no children.
    std::set<std::string> parents = {"F", "G", "H", "x", "a", "gone", rootA, rootB};
    for (const auto& [guid, row] : store_->items()) {
      parents.insert(guid);
      // Also covers a parent guid that has no row of its own, which the line above would miss.
      if (row.parentGuid) parents.insert(*row.parentGuid);
    }
    for (const std::string& parent : parents) {
      const std::vector<std::string> scanned = ScannedChildren(*store_, parent);
      EXPECT_EQ(IndexedChildren(*store_, parent), scanned)
          << "children of " << parent << " after " << step;
      // A set drops the order, which the vector comparison above has already checked.
      std::set<std::string> filed;
      for (std::string_view child : store_->ChildGuidsOf(parent)) {
        filed.emplace(child);
        const LocalStoreItem* row = store_->FindItem(std::string(child));
        ASSERT_NE(row, nullptr) << child << " filed under " << parent << " after " << step;
        // Compares addresses, not text. The index holds views into the rows' guid strings, so an
        // entry left from a replaced row could read the same and still point at memory the store
        // has let go.
        EXPECT_EQ(child.data(), row->guid.data())
            << child << " filed under " << parent << " after " << step;
      }
      EXPECT_EQ(filed, std::set<std::string>(scanned.begin(), scanned.end()))
          << "guids filed under " << parent << " after " << step;
    }
  }

  std::string rootA;
  std::string rootB;
};

// One scenario of the table. Its name becomes part of the test name, so it must be unique and hold
// only letters, digits or underscores. Steps receive the fixture and store as arguments because
// the table is built before either exists.
struct ChildrenCase {
  const char* name;
  // Steps after the tree is built; the index is checked after each one.
  std::vector<std::function<void(IxoLocalStoreChildrenTest&, LocalStore&)>> steps;
};

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const ChildrenCase& c, std::ostream* os) { *os << c.name; }

using sync::LocalBookmarkOpKind;
using T = IxoLocalStoreChildrenTest;

// Each case starts from a fresh tree, but its steps build on one another, so their order matters.
// In the first case, moving a to index 1 of G turns d, c into d, a, c; G then goes in front of e
// in H, x goes in front of b in F, and G finally returns to the top level with its three children.
const ChildrenCase kChildrenCases[] = {
    {"MoveWithinAndAcrossFolders",
     {[](T& t, LocalStore& s) { EXPECT_TRUE(s.MoveItem("a", "P", std::string("G"), 1)); },
      [](T& t, LocalStore& s) { EXPECT_TRUE(s.MoveItem("G", "P", std::string("H"), 0)); },
      [](T& t, LocalStore& s) { EXPECT_TRUE(s.MoveItem("x", "P", std::string("F"), 0)); },
      [](T& t, LocalStore& s) { EXPECT_TRUE(s.MoveItem("G", "P", std::nullopt, 0)); }}},
    {"MoveIntoAnotherSpace",
     {[](T& t, LocalStore& s) { EXPECT_TRUE(s.MoveItem("F", "P", t.rootB, 0)); },
      [](T& t, LocalStore& s) {
        // G went to Space B inside F in the step before, so this moves a folder with a child, and
        // a bookmark, into a nested folder of another Space. At index 1 they should land between d
        // and c.
        EXPECT_TRUE(s.MoveItems({"H", "x"}, "P", "P", "B", std::string("G"), 1));
      },
      [](T& t, LocalStore& s) {
        // The two rows leave different parents, H and G, in one call, so both old lists must
        // shrink.
        EXPECT_TRUE(s.MoveItems({"e", "c"}, "P", "P", "A", std::nullopt, std::nullopt));
      }}},
    {"DeleteFolderWithChildrenThenRestoreIt",
     {[](T& t, LocalStore& s) { EXPECT_TRUE(s.DeleteItem("F")); },
      // An undo puts the tree back under the same ids.
      [](T& t, LocalStore& s) {
        // The delete took a, b, G, c and d along with F. Only some come back, so a stale list
        // under a reused guid would show up as an extra b or d. Folders are again added before
        // what they hold.
        EXPECT_EQ(t.Folder("F", "A", std::nullopt, 0), "F");
        EXPECT_EQ(t.Folder("G", "A", std::string("F")), "G");
        EXPECT_EQ(t.Add("c", "A", "G"), "c");
        EXPECT_EQ(t.Add("a", "A", "F", 0), "a");
      },
      [](T& t, LocalStore& s) { EXPECT_TRUE(s.DeleteItem("G")); }}},
    {"FailedSavesTakeTheMovesBack",
     {[](T& t, LocalStore& s) {
        // While this lock lives, saves to the file fail. It ends with the step, so the next step
        // can repeat the first move and succeed.
        WriteLock lock(t.DbFile());
        EXPECT_FALSE(s.MoveItem("c", "P", std::string("H"), 0));
        EXPECT_FALSE(s.MoveItems({"a", "b"}, "P", "P", "B", std::nullopt, 0));
        EXPECT_FALSE(s.DeleteItem("G"));
        // Checked by hand because the scan only proves that index and rows agree; both could agree
        // on a move that was never taken back.
        EXPECT_EQ(s.FindItem("c")->parentGuid, "G");
      },
      [](T& t, LocalStore& s) { EXPECT_TRUE(s.MoveItem("c", "P", std::string("H"), 0)); }}},
    {"DiscardedAndReloadedRows",
     {[](T& t, LocalStore& s) {
        // The edit is made on a copy and handed to PutItem, so the store sees both the old and the
        // new parent and can refile the row.
        LocalStoreItem moved = *s.FindItem("b");
        moved.parentGuid = "H";
        s.PutItem(moved);
        // The index must show an unsaved change at once. The copy kept its idx from F, where b was
        // second, so it sorts after e, the first row of H.
        EXPECT_EQ(IndexedChildren(s, "H"), (std::vector<std::string>{"e", "b"}));
        s.DiscardChanges();
        EXPECT_EQ(s.FindItem("b")->parentGuid, "F");
      },
      [](T& t, LocalStore& s) {
        LocalStoreItem moved = *s.FindItem("e");
        moved.parentGuid = "G";
        // G holds only two rows, so 9 leaves a gap and sorts e last; list order must not depend on
        // idx values being contiguous.
        moved.idx = 9;
        s.PutItem(moved);
        EXPECT_TRUE(s.Save());
      }}},
    {"SyncBatchCreatesMovesAndRemoves",
     {[](T& t, LocalStore& s) {
        // Later operations name S, which the first one creates, so the index must be current
        // within the batch. G takes c and d with it into Space B, and removing e leaves H empty.
        EXPECT_EQ(s.ApplyBookmarkOps({T::Op(LocalBookmarkOpKind::create, "S", std::nullopt, "B",
                                            0, true),
                                      T::Op(LocalBookmarkOpKind::create, "s1", std::string("S"),
                                            "B", 0),
                                      T::Op(LocalBookmarkOpKind::move, "a", std::string("S"), "B",
                                            1),
                                      T::Op(LocalBookmarkOpKind::move, "G", std::string("S"), "B",
                                            0),
                                      T::Op(LocalBookmarkOpKind::remove, "e", std::nullopt, "A",
                                            0)}),
                  sync::LocalBookmarkOpResult::ok);
      },
      // A batch that fails part way leaves nothing of it.
      [](T& t, LocalStore& s) {
        // The first move is valid and the second names a guid with no row, so the first must be
        // undone when the batch fails.
        EXPECT_NE(s.ApplyBookmarkOps({T::Op(LocalBookmarkOpKind::move, "b", std::string("H"),
                                            "A", 0),
                                      T::Op(LocalBookmarkOpKind::move, "missing", std::nullopt,
                                            "A", 0)}),
                  sync::LocalBookmarkOpResult::ok);
        EXPECT_EQ(s.FindItem("b")->parentGuid, "F");
      }}},
    {"FailedBatchPutsEveryParentBackThenReloads",
     {[](T& t, LocalStore& s) {
        // Here the operations themselves are valid and only the save fails. The undo has to cope
        // with n, created under a folder that had itself just moved, and with e, removed from the
        // folder a moved into.
        WriteLock lock(t.DbFile());
        EXPECT_EQ(s.ApplyBookmarkOps({T::Op(LocalBookmarkOpKind::move, "a", std::string("H"), "A",
                                            0),
                                      T::Op(LocalBookmarkOpKind::move, "G", std::nullopt, "A", 0),
                                      T::Op(LocalBookmarkOpKind::create, "n", std::string("G"),
                                            "A", 0),
                                      T::Op(LocalBookmarkOpKind::remove, "e", std::nullopt, "A",
                                            0)}),
                  sync::LocalBookmarkOpResult::saveFailed);
        EXPECT_EQ(s.FindItem("a")->parentGuid, "F");
        EXPECT_EQ(s.FindItem("G")->parentGuid, "F");
        EXPECT_EQ(s.FindItem("e")->parentGuid, "H");
        EXPECT_EQ(s.FindItem("n"), nullptr);
      },
      [](T& t, LocalStore& s) { EXPECT_TRUE(s.LoadAll()); },
      [](T& t, LocalStore& s) { EXPECT_TRUE(s.MoveItem("a", "P", std::string("H"), 0)); }}},
    {"PendingMoveOutlivesAFailedOperation",
     {[](T& t, LocalStore& s) {
        // This change is put but not saved, so it is still pending when the next operation fails.
        LocalStoreItem moved = *s.FindItem("b");
        moved.parentGuid = "H";
        s.PutItem(moved);
        WriteLock lock(t.DbFile());
        EXPECT_FALSE(s.MoveItem("c", "P", std::string("H"), 0));
        // The failed move must take back only its own change: c returns to G, while b keeps its
        // pending parent until the next step saves it.
        EXPECT_EQ(s.FindItem("b")->parentGuid, "H");
        EXPECT_EQ(s.FindItem("c")->parentGuid, "G");
      },
      [](T& t, LocalStore& s) { EXPECT_TRUE(s.Save()); }}},
    {"SpaceDeletedWithItsTree",
     {[](T& t, LocalStore& s) { EXPECT_TRUE(s.MoveItem("H", "P", t.rootB, 0)); },
      [](T& t, LocalStore& s) { EXPECT_TRUE(s.DeleteSpace("A", /*tombstoneRules=*/false)); },
      [](T& t, LocalStore& s) { EXPECT_EQ(s.FindItem("a"), nullptr); }}},
    {"StoreBatchOfOperations",
     {[](T& t, LocalStore& s) {
        LocalStore::Batch batch(s);
        EXPECT_FALSE(t.Folder("K", "B").empty());
        // Adding each at index 0 gives k3, k2, k1. Once k2 leaves, H at index 1 falls between the
        // others: k3, H, k1.
        for (const char* g : {"k1", "k2", "k3"}) EXPECT_FALSE(t.Add(g, "B", "K", 0).empty());
        EXPECT_TRUE(s.MoveItem("k2", "P", std::string("F"), 0));
        EXPECT_TRUE(s.MoveItem("H", "P", std::string("K"), 1));
        EXPECT_TRUE(s.DeleteItem("G"));
        EXPECT_TRUE(batch.End());
      },
      // A batch whose save fails loses what it held.
      [](T& t, LocalStore& s) {
        // The lock is declared before the batch, so it is released after the batch is gone. The
        // results of the two calls are ignored because End() reports whether the save worked.
        WriteLock lock(t.DbFile());
        LocalStore::Batch batch(s);
        (void)t.Add("late", "A", "F", 0);
        (void)s.MoveItem("k1", "P", std::string("F"), 0);
        EXPECT_FALSE(batch.End());
      }}},
};

// A separate class because a parameterized fixture cannot be used with TEST_F, which the merge
// test below needs. The steps take the base type, so they work with this one as well.
class IxoLocalStoreChildrenTableTest : public IxoLocalStoreChildrenTest,
                                       public ::testing::WithParamInterface<ChildrenCase> {};

TEST_P(IxoLocalStoreChildrenTableTest, ChildrenAgreeWithAScanAfterEveryStep) {
  Tree();
  // Checking before the first step keeps a fault in building the tree from being blamed on a move.
  ExpectChildrenMatchScan("the tree");
  const ChildrenCase& c = GetParam();
  for (size_t i = 0; i < c.steps.size(); ++i) {
    c.steps[i](*this, *store_);
    ExpectChildrenMatchScan("step " + std::to_string(i + 1));
  }
  // What the file holds reads back to the same lists.
  store_ = Reopen();
  // Both sides are worked out afresh here from the rows the reopened store loaded.
  ExpectChildrenMatchScan("reopening");
}

INSTANTIATE_TEST_SUITE_P(Sequences, IxoLocalStoreChildrenTableTest,
                         ::testing::ValuesIn(kChildrenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Duplicate roots of a Space are merged into the oldest one, which takes the
// children of the others in place.
TEST_F(IxoLocalStoreChildrenTest, MergedRootsHandTheirChildrenOver) {
  // Puts a root row directly, with the root folder url and no parent, so that one Space can be
  // given two roots. The creation date is what tells them apart.
  auto folder = [&](const std::string& guid, int64_t created) {
    LocalStoreItem row;
    row.guid = guid;
    row.type = kItemFolder;
    row.title = guid;
    row.url = BookmarkRootFolderUrl;
    row.spaceId = "C";
    row.profileId = "P";
    row.createdDate = created;
    store_->PutItem(row);
  };
  // The newer root is put first and also sorts first by guid, so only a choice by creation date,
  // 50 before 60, picks R-old.
  folder("R-new", 60);
  folder("R-old", 50);
  for (const char* guid : {"m1", "m2"}) {
    LocalStoreItem row;
    row.guid = guid;
    row.type = kItemBookmark;
    row.url = std::string("https://example.com/") + guid;
    // Both children hang under the root that will lose. Neither sets idx, so they tie on it, and
    // m1 before m2 rests on the rest of the row ordering.
    row.parentGuid = "R-new";
    row.spaceId = "C";
    row.profileId = "P";
    store_->PutItem(row);
  }
  // The Space row is put directly instead of through AddSpace, after which SetUp already finds a
  // root, so that the two roots above are the ones to be merged.
  store_->PutSpace({"C", "P", "C", "#000000", "ixo:c", 5, 0, 0, std::nullopt});
  ASSERT_TRUE(store_->Save());
  // Confirms the starting point, so that the lists checked after the merge show a real handover.
  EXPECT_EQ(IndexedChildren(*store_, "R-new"), (std::vector<std::string>{"m1", "m2"}));

  EXPECT_EQ(store_->EnsureBookmarkRoot("P", "C", false), "R-old");
  EXPECT_EQ(IndexedChildren(*store_, "R-old"), (std::vector<std::string>{"m1", "m2"}));
  // Asked for by name, since the general check would not look at R-new if neither a row nor a
  // parent still names it.
  EXPECT_TRUE(IndexedChildren(*store_, "R-new").empty());
  ExpectChildrenMatchScan("the merge");
}

}  // namespace
}  // namespace ixo_client
