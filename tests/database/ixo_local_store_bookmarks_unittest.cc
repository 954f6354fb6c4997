// Bookmark tree: roots, sibling order, insertion, moves (cycles, other
// Spaces), deletion, row edits and the sync bulk writes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ixo_local_store_test_util.h"

namespace ixo_client {
namespace {

// Gives each test two Spaces, A and B, in the one profile P, each with its own bookmark root.
// Tests can thus move rows between Spaces without changing profile; those that need another
// profile add it themselves.
class IxoBookmarkTest : public LocalStoreTestBase {
 protected:
  // The base class runs first because store_ has to exist before Spaces are added. A failed ASSERT
  // here keeps the test body from running, so tests can rely on both roots being there.
  void SetUp() override {
    LocalStoreTestBase::SetUp();
    ASSERT_TRUE(store_->AddSpace("A", "P", "A", "#000000", "ixo:a", std::nullopt));
    ASSERT_TRUE(store_->AddSpace("B", "P", "B", "#000000", "ixo:b", std::nullopt));
    rootA_ = store_->BookmarkRootGuidForSpace("P", "A");
    rootB_ = store_->BookmarkRootGuidForSpace("P", "B");
    ASSERT_FALSE(rootA_.empty());
    ASSERT_FALSE(rootB_.empty());
  }

  // Returns the child guids in sibling order and also checks that their idx values run 0, 1, 2
  // without gap or duplicate. Use it only where the store has renumbered the folder; rows put
  // directly with other positions would fail here.
  std::vector<std::string> Children(const std::string& parent) {
    std::vector<std::string> out;
    int32_t expected_idx = 0;
    for (const LocalStoreItem* row : store_->ChildrenOf(parent)) {
      out.push_back(row->guid);
      EXPECT_EQ(row->idx, expected_idx++) << row->guid;
    }
    return out;
  }

  std::string rootA_;
  std::string rootB_;
};

TEST_F(IxoBookmarkTest, AddSpaceCreatesABoundRootAndRootsAreRecognised) {
  const LocalStoreItem* root = store_->FindItem(rootA_);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->type, kItemFolder);
  EXPECT_EQ(root->title, "Bookmarks");
  EXPECT_EQ(root->url, BookmarkRootFolderUrl);
  EXPECT_FALSE(root->parentGuid.has_value());
  EXPECT_TRUE(store_->IsBookmarkRoot(rootA_));
  // A root belongs to a profile and Space together, so the right Space under another profile finds
  // nothing. The answer is then an empty string.
  EXPECT_EQ(store_->BookmarkRootGuidForSpace("Other", "A"), "");
  EXPECT_EQ(store_->EnsureBookmarkRoot("P", "A", false), rootA_);
  EXPECT_TRUE(store_->dirty().empty());
  // A root can be neither deleted nor moved, even when the target is a valid folder of the same
  // profile.
  EXPECT_FALSE(store_->DeleteItem(rootA_));
  EXPECT_FALSE(store_->MoveItem(rootA_, "P", rootB_, 0));
}

TEST_F(IxoBookmarkTest, DanglingRootIsRepairedFromTheOldestOrphanFolderWithMergedChildren) {
  // Two orphan top-level folders of the pair with one creation time.
  LocalStoreItem f1 = MakeRow("F-2", kItemFolder, 0);
  LocalStoreItem f2 = MakeRow("F-1", kItemFolder, 0);
  // F-0 has the lowest guid and the same creation time, so it would win if the Chromium flag did
  // not rule it out. It must also survive the merge untouched.
  LocalStoreItem chromium = MakeRow("F-0", kItemFolder, 0);
  chromium.isCreatedByChromium = true;
  for (LocalStoreItem* f : {&f1, &f2, &chromium}) {
    f->spaceId = "C";
    f->profileId = "P";
    // Equal creation times leave the choice to the guid: F-1 comes before F-2 and becomes the
    // root, although F-2 was put first.
    f->createdDate = 50;
    store_->PutItem(*f);
  }
  LocalStoreItem child = MakeRow("child", kItemBookmark, 7);
  child.parentGuid = "F-2";
  store_->PutItem(child);
  // The Space is put directly with a root guid that no row has. AddSpace would have made a proper
  // root and left nothing to repair.
  store_->PutSpace({"C", "P", "C", "#000000", "ixo:c", 5, 0, 0, std::string("gone")});
  ASSERT_TRUE(store_->Save());

  // One call does the whole repair: it binds F-1 to the Space, hands F-2's child over to it and
  // deletes F-2. The child keeps its position 7, so merging does not renumber.
  EXPECT_EQ(store_->EnsureBookmarkRoot("P", "C", false), "F-1");
  EXPECT_EQ(store_->FindSpace("C")->bookmarkRootGuid, "F-1");
  EXPECT_EQ(store_->FindItem("F-2"), nullptr);
  EXPECT_EQ(store_->FindItem("child")->parentGuid, "F-1");
  EXPECT_EQ(store_->FindItem("child")->idx, 7);
  EXPECT_NE(store_->FindItem("F-0"), nullptr);
  // A second store reads the file, which shows that the repair was saved and not just made in
  // memory.
  auto other = Reopen();
  EXPECT_EQ(other->FindSpace("C")->bookmarkRootGuid, "F-1");
  EXPECT_EQ(other->FindItem("F-2"), nullptr);
}

TEST_F(IxoBookmarkTest, DefaultSpaceSharesTheProfileRoot) {
  ASSERT_TRUE(store_->EnsureDefaultSpace("P"));
  // Other Spaces exist, so no default Space is made.
  EXPECT_EQ(store_->FindSpace(kDefaultSpaceId), nullptr);
  // The root for the default Space is kept on the profile's record, so it can be made and found
  // while no default Space row exists.
  const std::string root = store_->EnsureBookmarkRoot("Q", kDefaultSpaceId, true);
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(store_->FindProfile("Q")->bookmarkRootGuid, root);
  EXPECT_EQ(store_->BookmarkRootGuidForSpace("Q", kDefaultSpaceId), root);
  store_->PutSpace({kDefaultSpaceId, "Q", "Default", "#3A6FF8", "ixo:x", 9, 0, 0,
                    std::string("dangling")});
  ASSERT_TRUE(store_->Save());
  // The default Space now has a row with a dangling root. The repair takes the profile's root
  // instead of making a second one, and the query below finds the new binding in the database.
  EXPECT_EQ(store_->EnsureBookmarkRoot("Q", kDefaultSpaceId, false), root);
  EXPECT_EQ(QueryText("SELECT bookmarkRootGuid FROM space WHERE spaceId='default-space'"), root);
}

TEST_F(IxoBookmarkTest, AddPlacesAtClampedIndexAndFallsBackToTheRoot) {
  for (const char* g : {"a", "b", "c"}) ASSERT_EQ(Add(g, "A"), g);
  // Each round starts from a, b, c, since n is deleted at its end. Below zero clamps to the front
  // (-4 acts as 0), past the end clamps to the end (99 acts as 3), and no index appends.
  const struct {
    std::optional<int32_t> index;
    std::vector<std::string> expected;
  } kCases[] = {
      {0, {"n", "a", "b", "c"}},
      {-4, {"n", "a", "b", "c"}},
      {2, {"a", "b", "n", "c"}},
      {99, {"a", "b", "c", "n"}},
      {std::nullopt, {"a", "b", "c", "n"}},
  };
  for (const auto& c : kCases) {
    // Time moves on each round so that the updatedDate check can only match a stamp from this
    // round's add.
    hooks_->now += 100;
    ASSERT_EQ(Add("n", "A", std::nullopt, c.index), "n");
    EXPECT_EQ(Children(rootA_), c.expected);
    EXPECT_EQ(store_->FindItem("n")->updatedDate, hooks_->now);
    ASSERT_TRUE(store_->DeleteItem("n"));
  }
  // A parent that is a bookmark, or no row at all, means the root.
  EXPECT_EQ(Add("under-bookmark", "A", std::string("a")), "under-bookmark");
  EXPECT_EQ(store_->FindItem("under-bookmark")->parentGuid, rootA_);
  LocalStoreStatus status = LocalStoreStatus::kOk;
  BookmarkAddRequest request;
  request.profileId = "P";
  request.spaceId = "A";
  request.title = "t";
  EXPECT_EQ(store_->AddBookmark(request, &status), "");
  EXPECT_EQ(status, LocalStoreStatus::kInvalidInput);
  request.url = "https://u/";
  request.title = "";
  // The title is empty here as well, but that is no error, as the "untitled" case shows. The
  // refusal comes from the guid, which row a already has.
  request.guid = "a";
  EXPECT_EQ(store_->AddBookmark(request, &status), "");
  EXPECT_EQ(status, LocalStoreStatus::kAlreadyExists);
  request.guid = "untitled";
  request.secondaryUrl = "https://second/";
  request.secondaryTitle = "";
  ASSERT_EQ(store_->AddBookmark(request, &status), "untitled");
  // An empty title falls back to the address, while an empty title for the second pane is stored
  // as no value at all.
  EXPECT_EQ(store_->FindItem("untitled")->title, "https://u/");
  EXPECT_FALSE(store_->FindItem("untitled")->secondaryTitle.has_value());
}

TEST_F(IxoBookmarkTest, MovesIntoOwnSubtreeAreRefused) {
  ASSERT_EQ(Folder("outer", "A"), "outer");
  ASSERT_EQ(Folder("inner", "A", std::string("outer")), "inner");
  // Both move calls have to refuse the folder itself and a folder inside it as the target. Either
  // move would cut the subtree off from the root and make a loop.
  EXPECT_FALSE(store_->MoveItem("outer", "P", std::string("outer"), 0));
  EXPECT_FALSE(store_->MoveItem("outer", "P", std::string("inner"), 0));
  EXPECT_FALSE(store_->MoveItems({"outer"}, "P", "P", "A", std::string("inner"), std::nullopt));
  EXPECT_FALSE(store_->MoveItems({"outer"}, "P", "P", "A", std::string("outer"), std::nullopt));
  EXPECT_EQ(store_->FindItem("inner")->parentGuid, "outer");
  EXPECT_TRUE(store_->dirty().empty());
}

TEST_F(IxoBookmarkTest, MoveWithinFolderChangesOnlyPositions) {
  for (const char* g : {"a", "b", "c"}) ASSERT_EQ(Add(g, "A"), g);
  hooks_->now = 5000;
  ASSERT_TRUE(store_->MoveItem("c", "P", rootA_, 0));
  EXPECT_EQ(Children(rootA_), (std::vector<std::string>{"c", "a", "b"}));
  // The location stamp stays unset because c keeps its parent; reordering alone is no change of
  // place. The shifted sibling a still gets the new updatedDate.
  EXPECT_FALSE(store_->FindItem("c")->locationUpdatedDate.has_value());
  EXPECT_EQ(store_->FindItem("a")->updatedDate, 5000);
}

TEST_F(IxoBookmarkTest, MovingIntoAnotherSpacesFolderTakesThatSpaceWithTheSubtree) {
  ASSERT_EQ(Folder("fa", "A"), "fa");
  ASSERT_EQ(Add("leaf", "A", std::string("fa")), "leaf");
  ASSERT_EQ(Folder("fb", "B"), "fb");
  // Z lies in another profile, so the second move below changes profile as well as Space.
  ASSERT_TRUE(store_->AddSpace("Z", "R", "Z", "#000000", "ixo:z", std::nullopt));
  ASSERT_EQ(store_->AddFolder("R", "Z", std::nullopt, std::nullopt, "fz", "fz", 0), "fz");

  hooks_->now = 6000;
  ASSERT_TRUE(store_->MoveItem("fa", "P", std::string("fb"), 0));
  for (const char* g : {"fa", "leaf"}) {
    EXPECT_EQ(store_->FindItem(g)->spaceId, "B") << g;
    EXPECT_EQ(store_->FindItem(g)->profileId, "P") << g;
  }
  EXPECT_EQ(store_->FindItem("fa")->locationUpdatedDate, 6000);
  // The profile passed is the one the row is in now, P. The new profile and Space come from the
  // target folder, and the leaf inside fa takes them too.
  ASSERT_TRUE(store_->MoveItem("fa", "P", std::string("fz"), 0));
  EXPECT_EQ(store_->FindItem("leaf")->profileId, "R");
  EXPECT_EQ(store_->FindItem("leaf")->spaceId, "Z");

  // Deleting the Space the rows came from leaves them in their new tree.
  ASSERT_TRUE(store_->DeleteSpace("A", true));
  auto other = Reopen();
  ASSERT_NE(other->FindItem("leaf"), nullptr);
  EXPECT_EQ(other->FindItem("leaf")->parentGuid, "fa");
  EXPECT_EQ(other->FindItem("fa")->parentGuid, "fz");
}

TEST_F(IxoBookmarkTest, MoveItemsPlacesTheBlockByThePlacesBeforeTheMove) {
  ASSERT_EQ(Folder("f", "A"), "f");
  for (const char* g : {"A1", "B1", "C1", "D1"}) ASSERT_EQ(Add(g, "A", std::string("f")), g);
  // Index 3 is D1's place before anything moves. Taking out A1 and C1, which both stood before it,
  // lowers the target from 3 to 1, so the block lands between B1 and D1. Using 3 on the shortened
  // list would put it after D1.
  ASSERT_TRUE(store_->MoveItems({"A1", "C1"}, "P", "P", "A", std::string("f"), 3));
  EXPECT_EQ(Children("f"), (std::vector<std::string>{"B1", "A1", "C1", "D1"}));
}

TEST_F(IxoBookmarkTest, MoveItemsToAnotherSpaceRescopesSubtreesAndSkipsNestedRows) {
  ASSERT_EQ(Folder("f", "A"), "f");
  ASSERT_EQ(Add("in", "A", std::string("f")), "in");
  ASSERT_EQ(Add("x", "A"), "x");
  hooks_->now = 8000;
  // The row "in" is skipped because its folder f is in the list too; moving it on its own would
  // lift it out of f. The unknown guid is skipped as well, and the call still succeeds because f
  // moved. With no parent given, f goes to B's root.
  ASSERT_TRUE(store_->MoveItems({"f", "in", "missing"}, "P", "P", "B", std::nullopt, std::nullopt));
  EXPECT_EQ(store_->FindItem("f")->parentGuid, rootB_);
  EXPECT_EQ(store_->FindItem("in")->parentGuid, "f");
  EXPECT_EQ(store_->FindItem("in")->spaceId, "B");
  EXPECT_EQ(store_->FindItem("f")->locationUpdatedDate, 8000);
  // Only the top row of a moved subtree gets the location stamp. Rows below it change Space but
  // keep their parent.
  EXPECT_FALSE(store_->FindItem("in")->locationUpdatedDate.has_value());
  // Children also checks that x now has position 0, so the folder the rows left was renumbered.
  EXPECT_EQ(Children(rootA_), std::vector<std::string>{"x"});
  // Every row skipped: false and nothing of its own saved.
  EXPECT_FALSE(store_->MoveItems({"missing"}, "P", "P", "B", std::nullopt, std::nullopt));
  EXPECT_TRUE(store_->dirty().empty());
}

TEST_F(IxoBookmarkTest, CyclicRowsFromDiskEndEveryWalk) {
  // c1 -> c2 -> c3 -> c1: no move could make this, but a file or sync can.
  for (const auto& [guid, parent] :
       std::vector<std::pair<std::string, std::string>>{{"c1", "c3"}, {"c2", "c1"}, {"c3", "c2"}}) {
    // PutItem stores the row as given, without the checks of a move, which is how the loop gets
    // in.
    LocalStoreItem row = MakeRow(guid, kItemFolder, 0);
    row.parentGuid = parent;
    row.spaceId = "A";
    row.profileId = "P";
    store_->PutItem(row);
  }
  ASSERT_TRUE(store_->Save());
  // The first call can find no match and has to stop once it has gone round. The second goes up
  // from c1 to c3 and then to c2, where it matches.
  EXPECT_FALSE(store_->HasAncestorIn(*store_->FindItem("c1"), {"elsewhere"}));
  EXPECT_TRUE(store_->HasAncestorIn(*store_->FindItem("c1"), {"c2"}));
  std::vector<std::string> subtree;
  store_->CollectSubtree("c1", subtree);
  // The way down from c1 reaches c2 and c3 and then meets c1 again. Each guid has to be listed
  // once, or a rescope or delete built on such a list would not end.
  EXPECT_EQ(subtree, (std::vector<std::string>{"c1", "c2", "c3"}));
  store_->SetSubtreeScope("c1", "P", "B", 1);
  EXPECT_EQ(store_->FindItem("c3")->spaceId, "B");
  ASSERT_TRUE(store_->DeleteItem("c1"));
  for (const char* g : {"c1", "c2", "c3"}) EXPECT_EQ(store_->FindItem(g), nullptr);
}

TEST_F(IxoBookmarkTest, DeleteRemovesTheSubtreeAndRenumbersSiblings) {
  for (const char* g : {"a", "b"}) ASSERT_EQ(Add(g, "A"), g);
  ASSERT_EQ(Folder("f", "A"), "f");
  ASSERT_EQ(Folder("g", "A", std::string("f")), "g");
  ASSERT_EQ(Add("deep", "A", std::string("g")), "deep");
  ASSERT_EQ(Add("z", "A"), "z");
  ASSERT_TRUE(store_->DeleteItem("a"));
  ASSERT_TRUE(store_->DeleteItem("f"));
  // Two of the four rows under the root are gone, and the rest have closed up to positions 0 and
  // 1. The count below shows that rows two levels down left the database as well.
  EXPECT_EQ(Children(rootA_), (std::vector<std::string>{"b", "z"}));
  EXPECT_EQ(QueryText("SELECT count(*) FROM tab WHERE guid IN ('f','g','deep')"), "0");
}

TEST_F(IxoBookmarkTest, EditItemAppliesTitleUrlAndPaneRules) {
  BookmarkAddRequest request;
  request.profileId = "P";
  request.spaceId = "A";
  request.guid = "s";
  request.title = "First";
  request.url = "https://one/";
  request.secondaryUrl = "https://two/";
  request.secondaryTitle = "Second";
  request.layout = "vertical";
  request.splitExtraPanes = "[]";
  request.secondaryFavicon = "png2";
  request.secondaryFaviconWidth = 16;
  request.favicon = "png1";
  request.faviconWidth = 32;
  ASSERT_EQ(store_->AddBookmark(request), "s");

  hooks_->now = 100;
  // An edit that sets nothing still succeeds and moves updatedDate, but leaves the content date
  // unset, so sync is not told of a content change.
  ItemEdit nothing;
  ASSERT_TRUE(store_->EditItem("s", nothing));
  EXPECT_EQ(store_->FindItem("s")->updatedDate, 100);
  EXPECT_FALSE(store_->FindItem("s")->contentUpdatedDate.has_value());

  // An empty address refuses the edit as a whole: the title that came with it must not be applied
  // either.
  ItemEdit empty_url;
  empty_url.url = "";
  empty_url.title = "ignored";
  EXPECT_FALSE(store_->EditItem("s", empty_url));
  EXPECT_EQ(store_->FindItem("s")->title, "First");

  hooks_->now = 150;
  ASSERT_TRUE(store_->SwapItemPanes("s"));
  EXPECT_EQ(store_->FindItem("s")->url, "https://two/");
  EXPECT_EQ(store_->FindItem("s")->favicon, "png2");
  // The panes' pages changed places: a content change for sync too.
  EXPECT_EQ(QueryText("SELECT updatedDate || '|' || ifnull(contentUpdatedDate, '-') FROM tab "
                      "WHERE guid = 's'"),
            "150|150");
  // A second swap has to restore the row exactly. The different icon widths, 32 and 16, show that
  // each size travels with its own icon.
  ASSERT_TRUE(store_->SwapItemPanes("s"));
  EXPECT_EQ(store_->FindItem("s")->url, "https://one/");
  EXPECT_EQ(store_->FindItem("s")->title, "First");
  EXPECT_EQ(store_->FindItem("s")->faviconWidth, 32);
  EXPECT_EQ(store_->FindItem("s")->secondaryFaviconWidth, 16);

  // An empty title normally becomes the address; with allowEmptyTitle set it stays empty.
  ItemEdit untitle;
  untitle.title = "";
  ASSERT_TRUE(store_->EditItem("s", untitle));
  EXPECT_EQ(store_->FindItem("s")->title, "https://one/");
  untitle.allowEmptyTitle = true;
  ASSERT_TRUE(store_->EditItem("s", untitle));
  EXPECT_EQ(store_->FindItem("s")->title, "");

  hooks_->now = 200;
  ItemEdit drop_pane;
  // Setting the flag without an address removes the second pane. Everything that belongs to the
  // pane goes with it: layout, extra panes, icon and its size, and even the title given in this
  // same edit.
  drop_pane.setSecondaryUrl = true;
  drop_pane.setSecondaryTitle = true;
  drop_pane.secondaryTitle = "kept?";
  drop_pane.icon = "star";  // a bookmark: icons are for folders
  ASSERT_TRUE(store_->EditItem("s", drop_pane));
  const LocalStoreItem* row = store_->FindItem("s");
  EXPECT_FALSE(row->secondaryUrl || row->secondaryTitle || row->layout || row->splitExtraPanes);
  EXPECT_TRUE(row->secondaryFavicon.empty());
  EXPECT_EQ(row->secondaryFaviconWidth, 0);
  EXPECT_EQ(row->icon, "default");
  EXPECT_EQ(row->contentUpdatedDate, 200);
  EXPECT_FALSE(store_->SetItemLayout("s", "horizontal"));  // no second pane any more
}

TEST_F(IxoBookmarkTest, FaviconAndLastSeenSaveQuietly) {
  ASSERT_EQ(Add("b", "A"), "b");
  int calls = 0;
  store_->SetChangeCallback([&] { ++calls; });
  ASSERT_TRUE(store_->SetItemFavicon("b", false, "icon", 32, 32));
  // Setting the same icon again is a success with nothing left to write. A different width alone,
  // as in the next icon call, does count as a change and is saved.
  EXPECT_TRUE(store_->SetItemFavicon("b", false, "icon", 32, 32));
  EXPECT_TRUE(store_->dirty().empty());
  ASSERT_TRUE(store_->SetItemFavicon("b", false, "icon", 16, 32));
  ASSERT_TRUE(store_->SetItemLastSeen("b", 4242));
  EXPECT_EQ(calls, 0);
  // Marking a row as seen moves its updatedDate to the same time, yet the change callback stays
  // silent.
  EXPECT_EQ(store_->FindItem("b")->updatedDate, 4242);
  EXPECT_FALSE(store_->SetItemLastSeen(rootA_, 1));
  // No Save was called in this test, so finding both values in a reopened store shows that these
  // setters save on their own.
  auto other = Reopen();
  EXPECT_EQ(other->FindItem("b")->faviconWidth, 16);
  EXPECT_EQ(other->FindItem("b")->lastSeen, 4242);
}

// --- Sync bulk writes.

sync::LocalBookmarkOp CreateOp(const std::string& guid, std::optional<std::string> parent,
                               bool folder, int32_t index) {
  sync::LocalBookmarkOp op;
  op.kind = sync::LocalBookmarkOpKind::create;
  op.guid = guid;
  // Without a parent the row goes under the root of Space A.
  op.parentGuid = std::move(parent);
  op.spaceId = "A";
  op.profileId = "P";
  op.isFolder = folder;
  op.title = guid;
  // Folders get this address too, on purpose: the batch has to replace it with the shared folder
  // address.
  op.url = "https://" + guid + "/";
  op.index = index;
  op.syncId = "sync-" + guid;
  return op;
}

// Rows a batch makes keep no copies of what other rows hold: a row names
// its parent by the parent row's own guid, and every folder holds the one
// folder address.
TEST_F(IxoBookmarkTest, BatchRowsShareTheirParentsGuidAndTheFolderAddress) {
  ASSERT_EQ(store_->ApplyBookmarkOps({CreateOp("folder", std::nullopt, true, 0),
                                      CreateOp("other", std::nullopt, true, 1),
                                      CreateOp("child", std::string("folder"), false, 0)}),
            sync::LocalBookmarkOpResult::ok);
  const struct {
    const char* guid;
    std::string parent;
  } cases[] = {{"folder", rootA_}, {"other", rootA_}, {"child", "folder"}};
  for (const auto& c : cases) {
    const LocalStoreItem* row = store_->FindItem(c.guid);
    const LocalStoreItem* parent = store_->FindItem(c.parent);
    ASSERT_NE(row, nullptr) << c.guid;
    ASSERT_NE(parent, nullptr) << c.guid;
    ASSERT_EQ(row->parentGuid, c.parent) << c.guid;
    // This compares the buffers, not the text: the child has to point at the very characters of
    // its parent's guid. A copy with equal text would pass the check above and fail here.
    EXPECT_EQ(row->parentGuid->data(), parent->guid.data()) << c.guid;
  }
  const LocalStoreItem& folder = *store_->FindItem("folder");
  EXPECT_EQ(folder.url, BookmarkRootFolderUrl);
  EXPECT_EQ(folder.url.data(), store_->FindItem("other")->url.data());
}

TEST_F(IxoBookmarkTest, BookmarkBatchBuildsNestedRowsAndOrdersTiesByGuid) {
  // Later entries may name a folder made earlier in the same batch. Both children ask for index 5,
  // so the guid decides, and they end up at positions 0 and 1 whatever their order in the batch.
  std::vector<sync::LocalBookmarkOp> ops = {
      CreateOp("folder", std::nullopt, true, 0),
      CreateOp("z-child", std::string("folder"), false, 5),
      CreateOp("a-child", std::string("folder"), false, 5),
  };
  ASSERT_EQ(store_->ApplyBookmarkOps(ops), sync::LocalBookmarkOpResult::ok);
  EXPECT_EQ(Children("folder"), (std::vector<std::string>{"a-child", "z-child"}));
  EXPECT_EQ(store_->FindItem("folder")->url, BookmarkRootFolderUrl);
  EXPECT_EQ(store_->FindItem("folder")->parentGuid, rootA_);

  // The move names a Space but no parent, so the folder goes under B's root and its children
  // change Space with it.
  sync::LocalBookmarkOp move;
  move.kind = sync::LocalBookmarkOpKind::move;
  move.guid = "folder";
  move.spaceId = "B";
  move.locationChanged = true;
  ASSERT_EQ(store_->ApplyBookmarkOps({move}), sync::LocalBookmarkOpResult::ok);
  EXPECT_EQ(store_->FindItem("a-child")->spaceId, "B");
  EXPECT_EQ(store_->FindItem("folder")->parentGuid, rootB_);

  const int64_t stamped = store_->FindItem("a-child")->updatedDate;
  hooks_->now += 500;
  // An update that changes nothing reports ok and leaves the old time stamp, although the clock
  // has moved on by 500.
  sync::LocalBookmarkOp same_title;
  same_title.kind = sync::LocalBookmarkOpKind::update;
  same_title.guid = "a-child";
  same_title.newTitle = "a-child";
  ASSERT_EQ(store_->ApplyBookmarkOps({same_title}), sync::LocalBookmarkOpResult::ok);
  EXPECT_EQ(store_->FindItem("a-child")->updatedDate, stamped);
  // Unlike EditItem, a batch update stores an empty title as it is, without falling back to the
  // address.
  same_title.newTitle = "";
  ASSERT_EQ(store_->ApplyBookmarkOps({same_title}), sync::LocalBookmarkOpResult::ok);
  EXPECT_EQ(store_->FindItem("a-child")->title, "");
  EXPECT_EQ(store_->FindItem("a-child")->contentUpdatedDate, hooks_->now);

  sync::LocalBookmarkOp into_self = move;
  into_self.parentGuid = "folder";
  EXPECT_EQ(store_->ApplyBookmarkOps({into_self}), sync::LocalBookmarkOpResult::notFound);
}

TEST_F(IxoBookmarkTest, BookmarkBatchFailuresLeaveNothingOfTheBatch) {
  ASSERT_EQ(Folder("full", "A"), "full");
  ASSERT_EQ(Add("inside", "A", std::string("full")), "inside");
  sync::LocalBookmarkOp bound;
  bound.kind = sync::LocalBookmarkOpKind::bindSyncId;
  bound.guid = "inside";
  bound.syncId = "S1";
  ASSERT_EQ(store_->ApplyBookmarkOps({bound}), sync::LocalBookmarkOpResult::ok);

  // A batch remove refuses a folder that still has rows, where DeleteItem would take the whole
  // subtree.
  sync::LocalBookmarkOp remove_full;
  remove_full.kind = sync::LocalBookmarkOpKind::remove;
  remove_full.guid = "full";
  // The row is already bound to S1. Binding it to a different id is refused, and S1 has to stay in
  // place.
  sync::LocalBookmarkOp rebind = bound;
  rebind.syncId = "S2";
  sync::LocalBookmarkOp root_update;
  root_update.kind = sync::LocalBookmarkOpKind::update;
  root_update.guid = rootA_;
  root_update.newTitle = "x";
  const struct {
    const char* name;
    sync::LocalBookmarkOp failing;
    sync::LocalBookmarkOpResult expected;
  } kCases[] = {
      {"non-empty folder", remove_full, sync::LocalBookmarkOpResult::folderNotEmpty},
      {"other sync id", rebind, sync::LocalBookmarkOpResult::alreadyExists},
      {"existing guid", CreateOp("inside", std::nullopt, false, 0),
       sync::LocalBookmarkOpResult::alreadyExists},
      {"root", root_update, sync::LocalBookmarkOpResult::notFound},
      {"parent not a folder", CreateOp("x", std::string("inside"), false, 0),
       sync::LocalBookmarkOpResult::notFound},
  };
  for (const auto& c : kCases) {
    // A valid create comes first in each batch, so the failing second entry has something to undo.
    // The row must be gone from memory and from the database.
    const std::vector<sync::LocalBookmarkOp> ops = {CreateOp("first", std::nullopt, false, 0),
                                                    c.failing};
    EXPECT_EQ(store_->ApplyBookmarkOps(ops), c.expected) << c.name;
    EXPECT_EQ(store_->FindItem("first"), nullptr) << c.name;
    EXPECT_EQ(store_->FindItem("inside")->syncId, "S1") << c.name;
    EXPECT_EQ(QueryText("SELECT count(*) FROM tab WHERE guid='first'"), "0") << c.name;
  }
}

// Held batches of a landing are each committed when they land: a reader
// of the file sees each at once, and a batch that fails among them takes
// back its own rows only. The landing's end, a save of the user's or
// closing waits for the disk and leaves the copy of the log into the
// database file to a worker: once that ran, the database file alone,
// without the log beside it, holds them.
TEST_F(IxoBookmarkTest, HeldBookmarkBatchesAreOnTheFileAsTheyLand) {
  auto on_file = [&](const std::string& guid) {
    return QueryText("SELECT count(*) FROM tab WHERE guid='" + guid + "'");
  };
  const std::wstring copy_dir = temp_.Child(L"copy");
  ASSERT_TRUE(CreateDirectoryW(copy_dir.c_str(), nullptr));
  const std::wstring copy = copy_dir + L"\\LocalStore.sqlite";
  // Copies the main database file without its log and looks for the row there. The copy's own log
  // files from an earlier call are deleted first, since SQLite could otherwise read them together
  // with the new copy.
  auto in_file_alone = [&](const std::string& guid) {
    DeleteFileW((copy + L"-wal").c_str());
    DeleteFileW((copy + L"-shm").c_str());
    EXPECT_TRUE(CopyFileW(DbPath().c_str(), copy.c_str(), /*bFailIfExists=*/FALSE));
    IxoSqlDatabase db;
    EXPECT_EQ(db.Open(TestWideToUtf8(copy)), kSqlOk);
    IxoSqlStatement statement(db, "SELECT count(*) FROM tab WHERE guid='" + guid + "'");
    return statement.Step() == kSqlRow ? statement.ColumnText(0) : "<none>";
  };
  // Three ways to end a landing, each run against the same held batches. An ASSERT inside one of
  // these functions leaves only that function, not the test.
  const struct {
    const char* name;
    std::function<void(const std::string& prefix)> commit;
  } kCases[] = {
      {"the landing's commit", [&](const std::string&) { EXPECT_TRUE(store_->CommitHeldWrites()); }},
      {"a save of the user's",
       [&](const std::string& prefix) { ASSERT_EQ(Add(prefix + "user", "A"), prefix + "user"); }},
      {"closing",
       [&](const std::string&) {
         // The store is opened again at once because the checks after the commit and the next
         // round use it.
         store_->Close();
         ASSERT_EQ(store_->Open(dir_), 0) << store_->lastError();
       }},
  };
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each round has its own prefix, c0-, c1- or c2-. Without it the creates would meet rows of
    // the round before and be refused as existing.
    const std::string p = "c" + std::to_string(n++) + "-";
    ASSERT_EQ(store_->ApplyBookmarkOps({CreateOp(p + "folder", std::nullopt, true, 0)}, /*hold=*/true),
              sync::LocalBookmarkOpResult::ok);
    ASSERT_EQ(store_->ApplyBookmarkOps({CreateOp(p + "in", p + "folder", false, 0)}, /*hold=*/true),
              sync::LocalBookmarkOpResult::ok);
    // Refused as a whole: its first row goes, the earlier batches stay.
    EXPECT_EQ(store_->ApplyBookmarkOps({CreateOp(p + "refused", std::nullopt, false, 0),
                                        CreateOp(p + "under", p + "in", false, 0)},
                                       /*hold=*/true),
              sync::LocalBookmarkOpResult::notFound);
    // The batch failed because its second row named "in", a bookmark, as its parent.
    EXPECT_EQ(store_->FindItem(p + "refused"), nullptr);
    ASSERT_NE(store_->FindItem(p + "in"), nullptr);
    EXPECT_EQ(store_->FindItem(p + "in")->parentGuid, p + "folder");
    EXPECT_EQ(on_file(p + "folder"), "1");
    EXPECT_EQ(on_file(p + "in"), "1");
    EXPECT_EQ(on_file(p + "refused"), "0");

    c.commit(p);
    EXPECT_EQ(on_file(p + "folder"), "1");
    EXPECT_EQ(on_file(p + "in"), "1");
    EXPECT_EQ(on_file(p + "refused"), "0");
    // The copy into the database file runs on a worker, so the test has to wait for it before
    // looking at the file alone.
    EXPECT_EQ(store_->WaitForCheckpointForTesting(), kSqlOk);
    EXPECT_EQ(in_file_alone(p + "folder"), "1");
    EXPECT_EQ(in_file_alone(p + "in"), "1");
    EXPECT_EQ(QueryText("SELECT parentGuid FROM tab WHERE guid='" + p + "in'"), p + "folder");
    EXPECT_TRUE(store_->CommitHeldWrites()) << "nothing left to commit";
  }
}

// A chain deeper than any ancestor walk goes: moving its top below its
// bottom would make a loop that no longer hangs from the root, so every move
// path refuses when its walk cannot see the whole chain; shallow moves work.
TEST_F(IxoBookmarkTest, AFolderNeverMovesBelowItsOwnDeepDescendant) {
  constexpr int kDepth = 10005;
  std::string parent = rootA_;
  for (int i = 0; i < kDepth; ++i) {
    // The chain is put directly, each row becoming the parent of the next, so that deep0 hangs
    // from the root and deep10004 is the bottom.
    LocalStoreItem row = MakeRow("deep" + std::to_string(i), kItemFolder, 0);
    row.url = BookmarkRootFolderUrl;
    row.parentGuid = parent;
    row.spaceId = "A";
    row.profileId = "P";
    store_->PutItem(row);
    parent = row.guid;
  }
  ASSERT_TRUE(store_->Save());
  const std::string bottom = "deep" + std::to_string(kDepth - 1);
  ASSERT_EQ(Folder("beside", "A"), "beside");

  // The same impossible move is tried through all three paths: one row, a list and a sync batch.
  // For the batch any result but ok will do, as the test does not fix which refusal it is.
  EXPECT_FALSE(store_->MoveItem("deep0", "P", bottom, 0));
  EXPECT_FALSE(store_->MoveItems({"deep0"}, "P", "P", "A", bottom, 0));
  sync::LocalBookmarkOp move;
  move.kind = sync::LocalBookmarkOpKind::move;
  move.guid = "deep0";
  move.spaceId = "A";
  move.parentGuid = bottom;
  move.locationChanged = true;
  EXPECT_NE(store_->ApplyBookmarkOps({move}), sync::LocalBookmarkOpResult::ok);

  std::unique_ptr<LocalStore> reopened = Reopen();
  const LocalStoreItem* top = reopened->FindItem("deep0");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->parentGuid, rootA_) << "the chain still hangs from the root";
  // A folder outside the chain still goes into it where the walk sees the root.
  EXPECT_TRUE(reopened->MoveItem("beside", "P", std::string("deep5"), 0));
  EXPECT_EQ(reopened->FindItem("beside")->parentGuid, "deep5");
  // The chain now runs deep5, beside, deep7, deep8, deep9. The last move would put beside under
  // its own descendant and has to be refused, although the same kind of move worked before deep7
  // went in.
  EXPECT_TRUE(reopened->MoveItem("deep7", "P", std::string("beside"), 0));
  EXPECT_FALSE(reopened->MoveItem("beside", "P", std::string("deep9"), 0)) << "now inside it";
}

TEST_F(IxoBookmarkTest, ReplaceUrlRulesMakesTheTableEqualToTheList) {
  LocalStoreUrlRule live{"r1", "A", "a.example"};
  LocalStoreUrlRule tomb{"r2", "A", "b.example"};
  // r2 is a rule already marked as deleted. Being absent from the new list has to remove its row
  // entirely, mark included.
  tomb.deletedDate = 5;
  store_->PutUrlRule(live);
  store_->PutUrlRule(tomb);
  ASSERT_TRUE(store_->Save());
  LocalStoreUrlRule changed = live;
  changed.host = "c.example";
  LocalStoreUrlRule added{"r3", "B", "d.example"};
  // The list changes r1, adds r3 and leaves out r2, so two rules remain when the file is read
  // again.
  EXPECT_EQ(store_->ReplaceUrlRules({changed, added}), LocalStoreStatus::kOk);
  auto other = Reopen();
  EXPECT_EQ(other->urlRules().size(), 2u);
  EXPECT_EQ(other->urlRules().at("r1").host, "c.example");
  EXPECT_EQ(other->urlRules().count("r2"), 0u);
  // An empty list is a valid request and clears the table; it does not mean "no change".
  EXPECT_EQ(other->ReplaceUrlRules({}), LocalStoreStatus::kOk);
  EXPECT_TRUE(other->urlRules().empty());
}

}  // namespace
}  // namespace ixo_client
