// Pinned lists: scope keys, order and pairing, row edits, splits, moves,
// scope switching with re-scoping, and synced pin batches.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ixo_local_store_test_util.h"

namespace ixo_client {
namespace {

class IxoPinnedTest : public LocalStoreTestBase {
 protected:
  // A pinned row stamped with explicit key parts.
  LocalStoreItem Pin(const std::string& guid, int idx, std::optional<std::string> profile,
                     std::optional<std::string> space) {
    // Starts from a generic row and then sets both key parts, either of which may be missing. A
    // test can so build rows of a shape that the current scope does not list.
    LocalStoreItem row = MakeRow(guid, kItemPinnedTab, idx);
    row.profileId = std::move(profile);
    row.spaceId = std::move(space);
    return row;
  }

  // SetPinnedScope returns false when the scope is already in use, so the call is made only for a
  // real change; otherwise the assertion would fail.
  void Use(PinnedScope scope) {
    if (store_->pinnedTabScope() != scope) {
      ASSERT_TRUE(store_->SetPinnedScope(scope, "", ""));
    }
  }

  // Keeps the order of the rows, so comparing the result checks both membership and order.
  std::vector<std::string> Guids(const std::vector<LocalStoreItem*>& rows) {
    std::vector<std::string> out;
    for (const LocalStoreItem* row : rows) out.push_back(row->guid);
    return out;
  }

  std::vector<std::string> Titles(const std::vector<LocalStoreItem*>& rows) {
    std::vector<std::string> out;
    for (const LocalStoreItem* row : rows) out.push_back(row->title);
    return out;
  }
};

TEST(IxoPinnedScopeTest, ScopeNamesParseExactly) {
  // 7 is not one of the scopes, and its name falls back to "profile".
  EXPECT_STREQ(PinnedTabScopeName(static_cast<PinnedScope>(7)), "profile");
  EXPECT_STREQ(PinnedTabScopeName(PinnedScope::kSpace), "space");
  EXPECT_STREQ(PinnedTabScopeName(PinnedScope::kApp), "app");
  for (const char* bad : {"Space", " space", "", "app "}) {
    // Set to kApp before each bad name, so that a parser which wrote the profile default on
    // failure would be caught. Case and surrounding blanks count: " space" is refused.
    PinnedScope scope = PinnedScope::kApp;
    EXPECT_FALSE(ParsePinnedTabScope(bad, scope)) << bad;
    EXPECT_EQ(scope, PinnedScope::kApp);
  }
  PinnedScope scope = PinnedScope::kApp;
  EXPECT_TRUE(ParsePinnedTabScope("space", scope));
  EXPECT_EQ(scope, PinnedScope::kSpace);
}

// Space scope keeps both parts, profile scope drops the Space, and app scope drops both. The
// arguments are the same each time; the scope decides which of them count.
TEST(IxoPinnedScopeTest, KeysAndTheirTextFollowTheScope) {
  EXPECT_EQ(MakePinnedScopeKey(PinnedScope::kSpace, "P", "S"), (PinnedScopeKey{"P", "S"}));
  EXPECT_EQ(MakePinnedScopeKey(PinnedScope::kProfile, "P", "S"), (PinnedScopeKey{"P", {}}));
  EXPECT_EQ(MakePinnedScopeKey(PinnedScope::kApp, "P", "S"), (PinnedScopeKey{}));
  // The length is given explicitly because the text holds a NUL between the parts; without it the
  // string would end after "P". The second expectation shows that missing parts leave just the
  // separator.
  EXPECT_EQ(PinnedScopeKeyText({"P", "S"}), std::string("P\0S", 3));
  EXPECT_EQ(PinnedScopeKeyText({}), std::string("\0", 1));
  // An empty profile id is still a profile id, and so differs from a missing one.
  EXPECT_NE((PinnedScopeKey{"", {}}), (PinnedScopeKey{}));
  LocalStoreItem row;
  row.spaceId = "S";
  // The row has a Space but no profile. In profile scope its Space is dropped and nothing remains,
  // which equals the app key.
  EXPECT_EQ(PinnedScopeKeyOfItem(row, PinnedScope::kSpace), (PinnedScopeKey{{}, "S"}));
  EXPECT_EQ(PinnedScopeKeyOfItem(row, PinnedScope::kProfile), (PinnedScopeKey{}));
}

// The 36 characters are 32 hex digits in groups of 8, 4, 4, 4 and 12 with four hyphens between
// them, at 8, 13, 18 and 23. Position 14 holds the version digit; position 19 holds the variant,
// whose two top bits are 10, so it can be 8, 9, A or B.
TEST(IxoPinnedScopeTest, RowIdsHaveTheUpperCaseVersionFourUuidForm) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string id = NewUuidString();
    ASSERT_EQ(id.size(), 36u);
    for (size_t k = 0; k < id.size(); ++k) {
      if (k == 8 || k == 13 || k == 18 || k == 23) {
        ASSERT_EQ(id[k], '-') << id;
      } else {
        ASSERT_TRUE((id[k] >= '0' && id[k] <= '9') || (id[k] >= 'A' && id[k] <= 'F')) << id;
      }
    }
    EXPECT_EQ(id[14], '4') << id;
    EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos) << id;
    // insert() reports false for a value already in the set, so this line checks that the ids
    // don't repeat.
    EXPECT_TRUE(seen.insert(id).second) << id;
  }
}

TEST_F(IxoPinnedTest, ListsFollowTheCurrentScopeShape) {
  store_->PutItem(Pin("space-row", 0, "P", "S1"));
  store_->PutItem(Pin("profile-row", 0, "P", std::nullopt));
  store_->PutItem(Pin("empty-profile", 0, "", std::nullopt));
  store_->PutItem(Pin("app-row", 0, std::nullopt, std::nullopt));
  // Has the same key as "profile-row" but another type, so a list that matched on the key alone
  // would include it.
  LocalStoreItem bookmark = Pin("bookmark", 0, "P", std::nullopt);
  bookmark.type = kItemBookmark;
  store_->PutItem(bookmark);

  Use(PinnedScope::kProfile);
  EXPECT_EQ(Guids(store_->PinnedRows("P", "S1")), std::vector<std::string>{"profile-row"});
  // Profile scope ignores the Space argument: S1 and S2 give the same list, and "space-row" is in
  // neither because it carries a Space.
  EXPECT_EQ(Guids(store_->PinnedRows("P", "S2")), std::vector<std::string>{"profile-row"});
  EXPECT_EQ(Guids(store_->PinnedRows("", "S1")), std::vector<std::string>{"empty-profile"});
  // The empty key finds the row with neither part, even while the store is in profile scope; this
  // call matches the key it is given.
  EXPECT_EQ(Guids(store_->PinnedRowsForKey({})), std::vector<std::string>{"app-row"});
}

TEST_F(IxoPinnedTest, ListOrderIsIdxThenGuidAndPairsTakeTheFirstPlace) {
  Use(PinnedScope::kProfile);
  store_->PutItem(Pin("B", 3, "P", std::nullopt));
  store_->PutItem(Pin("A", 3, "P", std::nullopt));
  store_->PutItem(Pin("C", 1, "P", std::nullopt));
  store_->PutItem(Pin("N", -2, "P", std::nullopt));
  // Sorted by index first, so negative values lead: N at -2, then C at 1. A and B share index 3
  // and fall back to guid order.
  EXPECT_EQ(Guids(store_->PinnedRows("P", "x")), (std::vector<std::string>{"N", "C", "A", "B"}));

  // C and B name each other; A names B too but B is taken; N names itself.
  store_->FindItem("C")->splitPartnerGuid = "B";
  store_->FindItem("B")->splitPartnerGuid = "C";
  store_->FindItem("A")->splitPartnerGuid = "B";
  store_->FindItem("N")->splitPartnerGuid = "N";
  // Four rows make three entries. N names itself and stays single. C comes before B and takes it
  // as partner, so the pair stands at C's place. When A is reached, B already belongs to C, and A
  // stays single too.
  std::vector<PinnedEntry> entries = store_->PinnedEntries("P", "x");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].primary->guid, "N");
  EXPECT_EQ(entries[0].partner, nullptr);
  EXPECT_EQ(entries[1].primary->guid, "C");
  ASSERT_NE(entries[1].partner, nullptr);
  EXPECT_EQ(entries[1].partner->guid, "B");
  EXPECT_EQ(entries[2].primary->guid, "A");
  EXPECT_EQ(entries[2].partner, nullptr);
}

// Three rows exist before each insert, so 10 is clamped to 3 and -5 to 0, and no index at all
// means the end.
TEST_F(IxoPinnedTest, CreatePinnedRowPlacesAtClampedIndexAndRenumbers) {
  const struct {
    std::optional<int32_t> index;
    std::vector<std::string> expected;
  } kCases[] = {
      {0, {"new", "a", "b", "c"}},
      {10, {"a", "b", "c", "new"}},
      {-5, {"new", "a", "b", "c"}},
      {1, {"a", "new", "b", "c"}},
      {std::nullopt, {"a", "b", "c", "new"}},
  };
  for (const auto& c : kCases) {
    // Each case gets its own folder and store, so rows don't carry over. The folder is declared
    // first and is therefore destroyed last, after the store that has its file open.
    ixo_test::TempDir dir;
    LocalStore store(TestHooks(hooks_));
    ASSERT_EQ(store.Open(TestWideToUtf8(dir.path())), 0);
    NewPinnedRow request;
    request.profileId = "P";
    request.url = "https://x/";
    for (const char* g : {"a", "b", "c"}) {
      request.guid = g;
      ASSERT_EQ(store.CreatePinnedRow(request), g);
    }
    // The clock moves on between seeding and the insert. The date check below then shows that the
    // whole list was stamped, including rows that kept their index.
    hooks_->now += 1000;
    request.guid = "new";
    request.index = c.index;
    LocalStoreStatus status = LocalStoreStatus::kSaveFailed;
    ASSERT_EQ(store.CreatePinnedRow(request, &status), "new");
    EXPECT_EQ(status, LocalStoreStatus::kOk);
    std::vector<LocalStoreItem*> rows = store.PinnedRows("P", "anything");
    EXPECT_EQ(Guids(rows), c.expected);
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i]->idx, static_cast<int32_t>(i));
      EXPECT_EQ(rows[i]->updatedDate, hooks_->now);
    }
    const LocalStoreItem* created = store.FindItem("new");
    // A new pin starts its own lineage, named after its guid. Copies made by moves and scope
    // switches carry that value on.
    EXPECT_EQ(created->pinLineageId, "new");
    EXPECT_FALSE(created->spaceId.has_value());  // profile scope
    EXPECT_EQ(created->profileId, "P");
    // "P" was never added explicitly: creating the pin also creates the profile it names.
    EXPECT_NE(store.FindProfile("P"), nullptr);
    EXPECT_TRUE(store.dirty().empty());
  }
}

TEST_F(IxoPinnedTest, CreatePinnedRowRefusesTakenGuidAndEmptyUrl) {
  // A bookmark, not a pin: the guid must be free among all rows, whatever their type.
  store_->PutItem(MakeRow("taken", kItemBookmark, 0));
  ASSERT_TRUE(store_->Save());
  NewPinnedRow request;
  request.guid = "taken";
  request.url = "https://x/";
  LocalStoreStatus status = LocalStoreStatus::kOk;
  EXPECT_EQ(store_->CreatePinnedRow(request, &status), "");
  EXPECT_EQ(status, LocalStoreStatus::kAlreadyExists);
  // The guid is cleared as well, so the empty address is the sole reason left for refusing.
  request.guid = "";
  request.url = "";
  EXPECT_EQ(store_->CreatePinnedRow(request, &status), "");
  EXPECT_EQ(status, LocalStoreStatus::kInvalidInput);
  EXPECT_TRUE(store_->dirty().empty());
  // The request still has an empty address, yet the answer is kStoreClosed: the closed store is
  // noticed before the input is checked.
  store_->Close();
  EXPECT_EQ(store_->CreatePinnedRow(request, &status), "");
  EXPECT_EQ(status, LocalStoreStatus::kStoreClosed);
}

TEST_F(IxoPinnedTest, UpdatePinnedRowMarksContentOnlyWhenItChanged) {
  store_->PutItem(Pin("p", 0, "P", std::nullopt));
  ASSERT_TRUE(store_->Save());
  hooks_->now = 2000;
  // Passing the address the row already has still touches it and asks for fresh metadata, but the
  // content date stays unset because nothing in the content differs.
  ASSERT_TRUE(store_->UpdatePinnedRow("p", store_->FindItem("p")->url, std::nullopt));
  EXPECT_TRUE(store_->FindItem("p")->needUpdateMetaData);
  EXPECT_EQ(store_->FindItem("p")->updatedDate, 2000);
  EXPECT_FALSE(store_->FindItem("p")->contentUpdatedDate.has_value());

  hooks_->now = 3000;
  // A new title is a content change and sets the content date to the clock's value.
  ASSERT_TRUE(store_->UpdatePinnedRow("p", std::nullopt, std::string("New title")));
  EXPECT_EQ(store_->FindItem("p")->contentUpdatedDate, 3000);

  // An empty address refuses the whole call. The title given with it is not applied, and nothing
  // is left pending.
  EXPECT_FALSE(store_->UpdatePinnedRow("p", std::string(""), std::string("ignored")));
  EXPECT_EQ(store_->FindItem("p")->title, "New title");
  EXPECT_TRUE(store_->dirty().empty());

  // A per-Space row is not of the profile scope's shape.
  store_->PutItem(Pin("s", 0, "P", "S"));
  ASSERT_TRUE(store_->Save());
  EXPECT_FALSE(store_->UpdatePinnedRow("s", std::nullopt, std::string("x")));
  EXPECT_FALSE(store_->SetPinnedRowIcon("s", "star"));
  EXPECT_TRUE(store_->SetPinnedRowIcon("p", "star"));
  // Setting the icon that is already there returns false, so here false can mean "no change" as
  // well as "no such row in this scope".
  EXPECT_FALSE(store_->SetPinnedRowIcon("p", "star"));
}

TEST_F(IxoPinnedTest, DeletingOneHalfOfASplitLeavesTheOtherSingle) {
  for (const char* g : {"a", "b", "c", "d"}) {
    // The letters give the indexes: a is 0, b is 1, c is 2 and d is 3.
    store_->PutItem(Pin(g, static_cast<int>(g[0] - 'a'), "P", std::nullopt));
  }
  ASSERT_TRUE(store_->Save());
  ASSERT_TRUE(store_->LinkSplitPair("b", "c", "vertical"));
  // Both halves get extra panes, so the row that is left has all three split fields to lose.
  ASSERT_TRUE(store_->SetSplitExtraPanes("b", std::string("[{\"url\":\"x\"}]")));
  ASSERT_TRUE(store_->SetSplitExtraPanes("c", std::string("[{\"url\":\"y\"}]")));

  // Deletes a single row and frees its partner. Partner, layout and extra panes are cleared on b,
  // but the list is not renumbered, so index 2 stays empty.
  ASSERT_TRUE(store_->DeletePinnedRow("c", "P", "any"));
  const LocalStoreItem* b = store_->FindItem("b");
  EXPECT_FALSE(b->splitPartnerGuid || b->layout || b->splitExtraPanes);
  EXPECT_EQ(store_->FindItem("d")->idx, 3);  // the gap stays

  ASSERT_TRUE(store_->LinkSplitPair("a", "b", "horizontal"));
  // Deletes the entry, that is both halves, whichever one is named. Unlike the single-row delete
  // it also closes the gaps, so d goes from 3 to 0.
  ASSERT_TRUE(store_->DeletePinnedEntry("b"));
  EXPECT_EQ(store_->FindItem("a"), nullptr);
  EXPECT_EQ(store_->FindItem("b"), nullptr);
  EXPECT_EQ(store_->FindItem("d")->idx, 0);
  auto other = Reopen();
  EXPECT_EQ(other->FindItem("b"), nullptr);
  EXPECT_EQ(other->FindItem("c"), nullptr);
  ASSERT_NE(other->FindItem("d"), nullptr);
  EXPECT_EQ(other->FindItem("d")->idx, 0);
}

TEST_F(IxoPinnedTest, SplitOperationsSaveOnlyWhenSomethingChanges) {
  for (int i = 0; i < 6; ++i) store_->PutItem(Pin("r" + std::to_string(i), i, "P", std::nullopt));
  ASSERT_TRUE(store_->Save());
  // A row can't be its own partner.
  EXPECT_FALSE(store_->LinkSplitPair("r1", "r1", "vertical"));
  ASSERT_TRUE(store_->LinkSplitPair("r4", "r5", "vertical"));

  store_->FindItem("r0")->layout = "grid";  // edited in place, not recorded
  // The row has no extra panes, and empty text means none, so the call succeeds without recording
  // anything.
  EXPECT_TRUE(store_->SetSplitExtraPanes("r0", std::string("")));
  EXPECT_TRUE(store_->dirty().empty());
  // Here the layout is a leftover to remove, so the call writes the row. QueryText shows the
  // resulting NULL as "<null>".
  EXPECT_TRUE(store_->ClearSplit("r0"));
  EXPECT_FALSE(store_->FindItem("r0")->layout.has_value());
  EXPECT_EQ(QueryText("SELECT layout FROM tab WHERE guid='r0'"), "<null>");

  // r5 already has the target layout while r4 is still "vertical". One differing half is enough
  // for the change to be applied and saved.
  store_->FindItem("r5")->layout = "horizontal";
  hooks_->now = 9000;
  ASSERT_TRUE(store_->SetSplitLayout("r4", "r5", "horizontal"));
  EXPECT_EQ(store_->FindItem("r4")->updatedDate, 9000);
  EXPECT_EQ(QueryText("SELECT layout FROM tab WHERE guid='r4'"), "horizontal");

  hooks_->now = 9500;
  // The halves trade places, r5 to 4 and r4 to 5, and the whole list is stamped, including r0 to
  // r3, whose indexes don't change.
  ASSERT_TRUE(store_->SwapSplitPair("r4"));
  EXPECT_EQ(store_->FindItem("r5")->idx, 4);
  EXPECT_EQ(store_->FindItem("r4")->idx, 5);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(store_->FindItem("r" + std::to_string(i))->updatedDate, 9500);

  // With a Space set, r5 is no longer in r4's list, and halves from different lists are not
  // swapped.
  store_->FindItem("r5")->spaceId = "elsewhere";
  EXPECT_FALSE(store_->SwapSplitPair("r4"));
}

// The cases run on one store, each starting from the order the one before it left. After the
// second case the list is r4, r1, r2, r0, r3; moving r1 to 99 takes r2 along and ends as r4, r0,
// r3, r1, r2.
TEST_F(IxoPinnedTest, MovePinnedEntryMovesWholePairsAndClampsTheIndex) {
  for (int i = 0; i < 5; ++i) store_->PutItem(Pin("r" + std::to_string(i), i, "P", std::nullopt));
  ASSERT_TRUE(store_->Save());
  ASSERT_TRUE(store_->LinkSplitPair("r1", "r2", "vertical"));
  const struct {
    const char* guid;
    int32_t index;
    std::vector<std::string> expected;
  } kCases[] = {
      {"r2", 0, {"r1", "r2", "r0", "r3", "r4"}},   // the second half moves the pair
      {"r4", 0, {"r4", "r1", "r2", "r0", "r3"}},
      {"r1", 99, {"r4", "r0", "r3", "r1", "r2"}},
      {"r0", 1, {"r4", "r0", "r3", "r1", "r2"}},   // its own place: still renumbered
  };
  for (const auto& c : kCases) {
    // A new time for each case, so the date check can't pass on stamps from the previous move.
    hooks_->now += 10;
    ASSERT_TRUE(store_->MovePinnedEntry(c.guid, c.index));
    std::vector<LocalStoreItem*> rows = store_->PinnedRows("P", "");
    EXPECT_EQ(Guids(rows), c.expected) << c.guid;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i]->idx, static_cast<int32_t>(i));
      EXPECT_EQ(rows[i]->updatedDate, hooks_->now);
    }
  }
}

// Crossing lists replaces the rows: new guids, the same lineage, and no sync id or content date,
// since those belonged to the old row. Row b links to c but c does not link back, which must still
// move both and come out as a mutual link.
TEST_F(IxoPinnedTest, MovingToAnotherSpaceRecreatesBothHalvesWithTheirLineage) {
  Use(PinnedScope::kSpace);
  store_->PutSpace({"S1", "P", "One", "#000000", "ixo:a", 0, 0, 0, {}});
  store_->PutSpace({"S2", "P", "Two", "#000000", "ixo:a", 1, 0, 0, {}});
  store_->PutItem(Pin("a", 0, "P", "S1"));
  LocalStoreItem b = Pin("b", 1, "P", "S1");
  b.syncId = "sync-b";
  b.contentUpdatedDate = 44;
  b.pinLineageId = "lineage-b";
  b.splitPartnerGuid = "c";  // one-sided link
  store_->PutItem(b);
  store_->PutItem(Pin("c", 2, "P", "S1"));
  store_->PutItem(Pin("d", 3, "P", "S1"));
  store_->PutItem(Pin("x", 0, "P", "S2"));
  ASSERT_TRUE(store_->Save());

  // The largest int32 value stands for "at the end" and is clamped, so adding to it before
  // clamping would overflow. The result is the guid of the new row for b.
  const std::string moved = store_->MovePinnedEntryToList("b", "P", "S1", "P", "S2", 2147483647);
  ASSERT_FALSE(moved.empty());
  EXPECT_NE(moved, "b");
  EXPECT_EQ(store_->FindItem("b"), nullptr);
  EXPECT_EQ(store_->FindItem("c"), nullptr);
  std::vector<LocalStoreItem*> target = store_->PinnedRows("P", "S2");
  ASSERT_EQ(target.size(), 3u);
  EXPECT_EQ(target[0]->guid, "x");
  EXPECT_EQ(target[1]->guid, moved);
  EXPECT_EQ(target[1]->pinLineageId, "lineage-b");
  // c had no lineage of its own, so its old guid becomes the lineage of the copy.
  EXPECT_EQ(target[2]->pinLineageId, "c");
  EXPECT_EQ(target[1]->splitPartnerGuid, target[2]->guid);
  EXPECT_EQ(target[2]->splitPartnerGuid, target[1]->guid);
  EXPECT_FALSE(target[1]->syncId || target[1]->contentUpdatedDate);
  for (size_t i = 0; i < target.size(); ++i) EXPECT_EQ(target[i]->idx, static_cast<int32_t>(i));
  std::vector<LocalStoreItem*> source = store_->PinnedRows("P", "S1");
  EXPECT_EQ(Guids(source), (std::vector<std::string>{"a", "d"}));
  // The list left behind is closed up: d moves from 3 to 1.
  EXPECT_EQ(source[1]->idx, 1);
  EXPECT_EQ(QueryText("SELECT count(*) FROM tab WHERE guid IN ('b','c')"), "0");

  // Two Spaces of one profile share the list under profile scope: a reorder.
  ASSERT_TRUE(store_->SetPinnedScope(PinnedScope::kProfile, "", ""));
  std::vector<LocalStoreItem*> shared = store_->PinnedRows("P", "S1");
  ASSERT_FALSE(shared.empty());
  const std::string first = shared.front()->guid;
  // Both arguments now resolve to the key {P, none}, so the row is kept and its own guid comes
  // back.
  EXPECT_EQ(store_->MovePinnedEntryToList(first, "P", "S1", "P", "S2", 2147483647), first);
}

TEST_F(IxoPinnedTest, ScopeSwitchCountsOnlyRealChanges) {
  // The scope already in use is not a change: the call returns false and the generation stays at
  // 0.
  EXPECT_FALSE(store_->SetPinnedScope(PinnedScope::kProfile, "", ""));
  EXPECT_EQ(store_->pinnedScopeGeneration(), 0u);
  ASSERT_TRUE(store_->SetPinnedScope(PinnedScope::kSpace, "", ""));
  ASSERT_TRUE(store_->SetPinnedScope(PinnedScope::kProfile, "", ""));
  EXPECT_EQ(store_->pinnedScopeGeneration(), 2u);
  auto other = Reopen();
  EXPECT_EQ(other->pinnedTabScope(), PinnedScope::kProfile);
  // The scope is saved but the generation is not. It counts changes within one open store and
  // starts again at 0.
  EXPECT_EQ(other->pinnedScopeGeneration(), 0u);
}

TEST_F(IxoPinnedTest, FailedScopeSaveRestoresTheScopeButKeepsTheGeneration) {
  store_->PutItem(Pin("ghost", 0, "P", std::nullopt));
  // The row is taken out of the map directly while its put is still recorded, so the save inside
  // the scope change has a pending row it can't find and fails.
  const_cast<LocalStore::ItemMap&>(store_->items()).erase("ghost");
  EXPECT_FALSE(store_->SetPinnedScope(PinnedScope::kApp, "", ""));
  EXPECT_EQ(store_->pinnedTabScope(), PinnedScope::kProfile);
  // The scope is put back but the counter is not wound back, so it reads 1 although no change was
  // kept.
  EXPECT_EQ(store_->pinnedScopeGeneration(), 1u);
  EXPECT_EQ(QueryText("SELECT count(*) FROM browser_data_settings"), "0");
}

// A list is read from an index kept beside the rows. Whichever way a pinned
// row comes, goes or takes another profile or Space (moves, failed saves,
// unsaved and discarded edits, a re-bound Space, reloads, a scope switch),
// every list is what a scan of all rows finds, in the same order.
TEST_F(IxoPinnedTest, EachListIsWhatAScanOfEveryRowFinds) {
  Use(PinnedScope::kSpace);
  for (const char* space : {"S1", "S2", "S3", "S9"}) {
    // The second character picks the profile: S9 belongs to R, the other three to P.
    ASSERT_TRUE(store_->AddSpace(space, space[1] == '9' ? "R" : "P", space, "#112233", "ixo:a",
                                 std::nullopt));
  }
  // Keeps the step that runs under a write lock from waiting out the normal busy timeout.
  store_->SetBusyTimeoutForTesting(20);
  // Gives no index, so each pin goes to the end of its list, and returns the new guid. Like the
  // loop above, it pairs S9 with R and the rest with P.
  auto pin = [this](const std::string& space, const std::string& title) {
    NewPinnedRow request;
    request.profileId = space == "S9" ? "R" : "P";
    request.spaceId = space;
    request.title = title;
    request.url = "https://" + title + ".test/";
    return store_->CreatePinnedRow(request);
  };
  std::vector<std::string> first;
  for (int i = 0; i < 4; ++i) first.push_back(pin("S1", "a" + std::to_string(i)));
  ASSERT_FALSE(pin("S2", "b").empty());
  // Enough saved rows that a few unsaved ones are looked up, not scanned for.
  for (int i = 0; i < 40; ++i) ASSERT_FALSE(pin("S9", "r" + std::to_string(i)).empty());
  // Changes a row's key through PutItem and does not save, so the lists have to follow a pending
  // edit and not just what is on disk.
  auto rekey = [this](const std::string& guid, const std::string& profile,
                      const std::string& space) {
    LocalStoreItem row = *store_->FindItem(guid);
    row.profileId = profile;
    row.spaceId = space;
    store_->PutItem(row);
  };
  // The reference answer, computed without the index: it walks all rows and compares both key
  // parts as optionals, so a missing part never equals an empty string. PinnedRowLess then
  // supplies the list order.
  auto scanned = [this](const PinnedScopeKey& key) {
    std::vector<LocalStoreItem*> rows;
    for (const auto& [guid, row] : store_->items()) {
      if (row.type == kItemPinnedTab && row.profileId == key.profileId &&
          row.spaceId == key.spaceId) {
        // The cast is there so that Guids() can take the rows; they are only read.
        rows.push_back(const_cast<LocalStoreItem*>(&row));
      }
    }
    std::sort(rows.begin(), rows.end(), PinnedRowLess);
    return Guids(rows);
  };
  const std::string db = dir_ + "/LocalStore.sqlite";
  // The steps build on each other and can't be reordered. first[0] is gone after the move because
  // it was recreated under a new guid; first[2] is put under S3, saved and then re-bound with it;
  // first[3] returns to S1 by the discard and is deleted later.
  const struct {
    const char* name;
    std::function<void()> step;
  } kSteps[] = {
      {"made", [&] { EXPECT_EQ(scanned({"P", "S1"}).size(), 4u); }},
      {"moved to another Space",
       [&] { EXPECT_FALSE(store_->MovePinnedEntryToList(first[0], "P", "S1", "P", "S2", 0).empty()); }},
      {"a move whose save failed",
       [&] {
         // The move fails under the lock, so first[1] must be listed under S1 again and S3 must
         // stay empty.
         WriteLock lock(db);
         EXPECT_TRUE(store_->MovePinnedEntryToList(first[1], "P", "S1", "P", "S3", 0).empty());
       }},
      {"put under another Space, unsaved", [&] { rekey(first[2], "P", "S3"); }},
      {"saved", [&] { EXPECT_TRUE(store_->Save()); }},
      {"put under another profile, discarded",
       [&] {
         // The row leaves {P, S1} for {Q, S1} in memory, and discarding has to reverse both
         // changes in the index.
         rekey(first[3], "Q", "S1");
         store_->DiscardChanges();
       }},
      {"its Space re-bound",
       [&] {
         // Re-binding S3 gives its pins the new profile too, so first[2] moves from {P, S3} to {Q,
         // S3}.
         EXPECT_TRUE(store_->RebindSpaceProfile("S3", "Q"));
         EXPECT_EQ(scanned({"Q", "S3"}), std::vector<std::string>{first[2]});
       }},
      {"deleted", [&] { EXPECT_TRUE(store_->DeletePinnedEntry(first[3])); }},
      {"reopened", [&] { store_ = Reopen(); }},
      {"profile scope",
       [&] { EXPECT_TRUE(store_->SetPinnedScope(PinnedScope::kProfile, "P", "S1")); }},
      {"made in profile scope", [&] { EXPECT_FALSE(pin("S1", "c").empty()); }},
  };
  // Includes keys that no row should have at the end, such as {Q, S1} after the discard, so rows
  // left behind in the index are found as well. An empty key and one made of empty strings are
  // separate entries.
  const PinnedScopeKey kKeys[] = {{"P", "S1"}, {"P", "S2"}, {"P", "S3"}, {"Q", "S1"},
                                  {"Q", "S3"}, {"R", "S9"}, {"P", {}},   {"Q", {}},
                                  {"R", {}},   {"", ""},    {}};
  for (const auto& s : kSteps) {
    SCOPED_TRACE(s.name);
    s.step();
    for (const PinnedScopeKey& key : kKeys) {
      EXPECT_EQ(Guids(store_->PinnedRowsForKey(key)), scanned(key))
          << key.profileId.value_or("-") << "/" << key.spaceId.value_or("-");
    }
  }
  // Guards against lists that agree because both are empty: the switch to profile scope must have
  // given R a copy of each of the 40 pins of S9.
  EXPECT_EQ(scanned({"R", {}}).size(), 40u);
}

TEST_F(IxoPinnedTest, SetIndexToTheSameValueStillCompactsTheList) {
  store_->PutItem(Pin("a", 4, "Default", std::nullopt));
  store_->PutItem(Pin("b", 9, "Default", std::nullopt));
  ASSERT_TRUE(store_->Save());
  hooks_->now = 3100;
  sync::LocalPinOp op;
  op.kind = sync::LocalPinOp::setIndex;
  op.guid = "a";
  // The value a already has. The list is still renumbered, from 4 and 9 to 0 and 1, and b is
  // stamped although the batch never names it.
  op.idx = 4;
  ASSERT_EQ(store_->ApplyPinOps({op}), sync::LocalPinOpResult::ok);
  EXPECT_EQ(store_->FindItem("a")->idx, 0);
  EXPECT_EQ(store_->FindItem("b")->idx, 1);
  EXPECT_EQ(store_->FindItem("b")->updatedDate, 3100);
  store_->PutItem(Pin("space-shaped", 0, "Default", "S"));
  ASSERT_TRUE(store_->Save());
  // This row carries a Space while the store is in profile scope, so it is found but refused as
  // belonging to another scope.
  op.guid = "space-shaped";
  EXPECT_EQ(store_->ApplyPinOps({op}), sync::LocalPinOpResult::scopeMismatch);
}

// --- Re-scoping.

class IxoRescopeTest : public IxoPinnedTest {
 protected:
  // P has two Spaces, Q has one and Lonely has none, which covers copying to several lists, to one
  // and to nowhere. The save leaves nothing pending before a test adds its rows.
  void SetUp() override {
    IxoPinnedTest::SetUp();
    store_->PutSpace({"S1", "P", "One", "#000000", "ixo:a", 0, 0, 0, {}});
    store_->PutSpace({"S2", "P", "Two", "#000000", "ixo:a", 1, 0, 0, {}});
    store_->PutSpace({"T1", "Q", "Three", "#000000", "ixo:a", 2, 0, 0, {}});
    store_->EnsureProfile("P");
    store_->EnsureProfile("Q");
    store_->EnsureProfile("Lonely");
    ASSERT_TRUE(store_->Save());
  }
};

TEST_F(IxoRescopeTest, SpaceToProfileMergesEqualPinsAndKeepsActiveSpaceFirst) {
  Use(PinnedScope::kSpace);
  LocalStoreItem s1a = Pin("s1a", 0, "P", "S1");
  s1a.pinLineageId = "L";
  s1a.title = "Same";
  s1a.url = "https://same/";
  s1a.lastSeen = 10;
  // Same lineage, title and address as s1a but in another Space, so the two become one row. The
  // merge takes the later lastSeen, 30 over 10, and the content date 5, which only this row has.
  LocalStoreItem s2a = s1a;
  s2a.guid = "s2a";
  s2a.spaceId = "S2";
  s2a.lastSeen = 30;
  s2a.contentUpdatedDate = 5;
  LocalStoreItem s2b = Pin("s2b", 1, "P", "S2");
  s2b.pinLineageId = "L";
  s2b.title = "Different";  // same lineage, other identity: stays apart
  s2b.url = "https://same/";
  LocalStoreItem parked = Pin("parked", 0, "P", std::nullopt);
  // A dormant row already has the profile shape. It takes part in the switch as a group of its own
  // and comes back awake.
  parked.isPinnedTabDormant = true;
  LocalStoreItem orphan = Pin("orphan", 0, std::nullopt, "S1");  // no profile: no target
  for (const auto& row : {s1a, s2a, s2b, parked, orphan}) store_->PutItem(row);
  ASSERT_TRUE(store_->Save());

  // S2 is passed as the active Space, so its pins lead although S1 comes first in Space order.
  ASSERT_TRUE(store_->SetPinnedScope(PinnedScope::kProfile, "P", "S2"));
  std::vector<LocalStoreItem*> rows = store_->PinnedRows("P", "");
  // Active Space S2 first, then the parked group, then S1 (merged into S2's).
  ASSERT_EQ(Titles(rows), (std::vector<std::string>{"Same", "Different", "parked"}));
  EXPECT_EQ(rows[0]->lastSeen, 30);
  EXPECT_EQ(rows[0]->contentUpdatedDate, 5);
  EXPECT_EQ(rows[0]->pinLineageId, "L");
  EXPECT_EQ(rows[1]->pinLineageId, "L");
  // A row without a lineage passes its guid on as one.
  EXPECT_EQ(rows[2]->pinLineageId, "parked");
  for (size_t i = 0; i < rows.size(); ++i) {
    // The merged rows are new: not dormant, not open and without a sync id.
    EXPECT_EQ(rows[i]->idx, static_cast<int32_t>(i));
    EXPECT_FALSE(rows[i]->isPinnedTabDormant || rows[i]->isOpenned || rows[i]->syncId);
  }
  // The old parked row had the new shape and is replaced; Space rows stay.
  EXPECT_EQ(store_->FindItem("parked"), nullptr);
  // Rows of the old shape are left in the store; profile scope just doesn't list them.
  EXPECT_NE(store_->FindItem("s1a"), nullptr);
  EXPECT_NE(store_->FindItem("orphan"), nullptr);
  EXPECT_TRUE(store_->PinnedRows("Q", "").empty());
}

TEST_F(IxoRescopeTest, ProfileToSpaceCopiesPerSpaceAndMarksPinsOfSpacelessProfiles) {
  store_->PutItem(Pin("p1", 0, "P", std::nullopt));
  store_->PutItem(Pin("p2", 1, "P", std::nullopt));
  store_->PutItem(Pin("lonely", 0, "Lonely", std::nullopt));
  // Already has the per-Space shape while the store is in profile scope. The switch builds those
  // lists anew, so it must go and not mix with the copies.
  store_->PutItem(Pin("stale", 0, "P", "S1"));
  ASSERT_TRUE(store_->LinkSplitPair("p1", "p2", "vertical"));

  // P has two Spaces, so its two pins become four new rows, one pair for each Space. Both copies
  // of p1 have the lineage "p1" but guids of their own.
  ASSERT_TRUE(store_->SetPinnedScope(PinnedScope::kSpace, "", ""));
  EXPECT_EQ(store_->FindItem("stale"), nullptr);
  std::vector<LocalStoreItem*> s1 = store_->PinnedRows("P", "S1");
  std::vector<LocalStoreItem*> s2 = store_->PinnedRows("P", "S2");
  ASSERT_EQ(s1.size(), 2u);
  ASSERT_EQ(s2.size(), 2u);
  EXPECT_NE(s1[0]->guid, s2[0]->guid);
  EXPECT_EQ(s1[0]->pinLineageId, "p1");
  EXPECT_EQ(s2[0]->pinLineageId, "p1");
  // The split link is rewritten for each copy. Keeping the old partner guid would point to the
  // profile row p2, which is not in this list.
  EXPECT_EQ(s1[0]->splitPartnerGuid, s1[1]->guid);
  EXPECT_EQ(s1[1]->splitPartnerGuid, s1[0]->guid);
  EXPECT_TRUE(store_->PinnedRows("Q", "T1").empty());
  EXPECT_FALSE(store_->FindItem("p1")->isPinnedTabDormant);
  // Lonely has no Space to copy into, so its pin is marked dormant where it is; p1 is not marked,
  // because it has copies.
  EXPECT_TRUE(store_->FindItem("lonely")->isPinnedTabDormant);
  auto other = Reopen();
  EXPECT_TRUE(other->FindItem("lonely")->isPinnedTabDormant);
  EXPECT_EQ(other->pinnedTabScope(), PinnedScope::kSpace);
}

// Each switch passes Q as the active profile and S2 as the active Space. In the first case that
// puts c, from S2, before a and b; in the second it puts b, from Q, before a.
TEST_F(IxoRescopeTest, TransitionsBuildTheExpectedLists) {
  const struct {
    const char* name;
    PinnedScope from;
    PinnedScope to;
    std::vector<LocalStoreItem> rows;
    PinnedScopeKey list;
    std::vector<std::string> titles;
  } kCases[] = {
      {"space to app, active space first",
       PinnedScope::kSpace,
       PinnedScope::kApp,
       {Pin("a", 0, "P", "S1"), Pin("b", 0, "Q", "T1"), Pin("c", 0, "P", "S2")},
       {},
       {"c", "a", "b"}},
      {"profile to app, active profile first",
       PinnedScope::kProfile,
       PinnedScope::kApp,
       {Pin("a", 0, "P", std::nullopt), Pin("b", 0, "Q", std::nullopt)},
       {},
       {"b", "a"}},
      {"app to profile copies into every profile",
       PinnedScope::kApp,
       PinnedScope::kProfile,
       {Pin("a", 1, std::nullopt, std::nullopt), Pin("b", 0, std::nullopt, std::nullopt)},
       {"Lonely", {}},
       {"b", "a"}},
      {"app to space with an empty app list clears Space pins",
       PinnedScope::kApp,
       PinnedScope::kSpace,
       {Pin("old", 0, "P", "S1")},
       {"P", "S1"},
       {}},
  };
  for (const auto& c : kCases) {
    // The cases share one store and file. The rows are deleted through a second connection, and
    // the store is then opened again, since its memory would otherwise still hold the previous
    // case's rows.
    ASSERT_EQ(store_->Open(dir_), 0);
    {
      IxoSqlDatabase db;
      ASSERT_EQ(db.Open(dir_ + "/LocalStore.sqlite"), kSqlOk);
      ASSERT_EQ(db.Execute("DELETE FROM tab;"), kSqlOk);
    }
    ASSERT_EQ(store_->Open(dir_), 0);
    // The saved scope outlives the row deletion, so a case may begin in the scope the previous one
    // ended in. Switching to it again would return false.
    if (store_->pinnedTabScope() != c.from) {
      ASSERT_TRUE(store_->SetPinnedScope(c.from, "", "")) << c.name;
    }
    for (const auto& row : c.rows) store_->PutItem(row);
    ASSERT_TRUE(store_->Save());
    ASSERT_TRUE(store_->SetPinnedScope(c.to, "Q", "S2")) << c.name;
    EXPECT_EQ(Titles(store_->PinnedRowsForKey(c.list)), c.titles) << c.name;
  }
}

// --- Synced pins.

TEST_F(IxoPinnedTest, PinBatchIsAllOrNothing) {
  store_->PutItem(Pin("keep", 0, "Default", std::nullopt));
  ASSERT_TRUE(store_->Save());
  sync::LocalPinOp create;
  create.kind = sync::LocalPinOp::create;
  create.guid = "new";
  create.url = "https://n/";
  sync::LocalPinOp missing;
  missing.kind = sync::LocalPinOp::setIndex;
  missing.guid = "nope";
  // The create would work by itself; the index change then names a row that doesn't exist, and the
  // create is undone with it. The count of 1 is "keep".
  EXPECT_EQ(store_->ApplyPinOps({create, missing}), sync::LocalPinOpResult::notFound);
  EXPECT_EQ(store_->FindItem("new"), nullptr);
  EXPECT_EQ(QueryText("SELECT count(*) FROM tab"), "1");

  sync::LocalPinOp empty_update;
  empty_update.kind = sync::LocalPinOp::update;
  empty_update.guid = "keep";
  // An empty new address counts as no address, which leaves this update with nothing to do.
  empty_update.newUrl = "";
  EXPECT_EQ(store_->ApplyPinOps({empty_update}), sync::LocalPinOpResult::nothingToApply);
}

TEST_F(IxoPinnedTest, PinBatchCreatesCompactsAndLinksByLineageCaseBlind) {
  Use(PinnedScope::kSpace);
  store_->PutItem(Pin("r0", 0, "Default", "default-space"));
  store_->PutItem(Pin("r1", 1, "Default", "default-space"));
  store_->FindItem("r1")->pinLineageId = "Lineage-ONE";
  ASSERT_TRUE(store_->Save());
  hooks_->now = 7000;
  std::vector<sync::LocalPinOp> ops(2);
  ops[0].guid = "n1";
  ops[1].guid = "n2";
  for (auto& op : ops) {
    op.kind = sync::LocalPinOp::create;
    op.url = "https://n/";
    // Both ask for index 0 in the same list. They end up in batch order, n1 then n2, ahead of the
    // existing rows.
    op.idx = 0;
  }
  ASSERT_EQ(store_->ApplyPinOps(ops), sync::LocalPinOpResult::ok);
  std::vector<LocalStoreItem*> rows = store_->PinnedRows("Default", "default-space");
  EXPECT_EQ(Guids(rows), (std::vector<std::string>{"n1", "n2", "r0", "r1"}));
  EXPECT_EQ(store_->FindItem("n1")->createdDate, 7000);
  EXPECT_EQ(store_->FindItem("n1")->pinLineageId, "n1");
  // r0 is not named in the batch, but the two new rows push it from 0 to 2, so it is stamped.
  EXPECT_EQ(store_->FindItem("r0")->updatedDate, 7000);

  sync::LocalPinOp link;
  link.kind = sync::LocalPinOp::update;
  link.guid = "r0";
  // Differs from r1's "Lineage-ONE" in letter case alone and must still match. The partner is
  // named by lineage, and the store resolves it to r1's guid.
  link.newPartnerLineage = std::optional<std::string>("lineage-one");
  ASSERT_EQ(store_->ApplyPinOps({link}), sync::LocalPinOpResult::ok);
  EXPECT_EQ(store_->FindItem("r0")->splitPartnerGuid, "r1");
  // Only r0 is named in the op; the link back is written as well.
  EXPECT_EQ(store_->FindItem("r1")->splitPartnerGuid, "r0");

  store_->FindItem("r0")->layout = "v";
  store_->FindItem("r0")->splitExtraPanes = "[]";
  // The fields above were set in place, which records nothing. Putting the row over itself marks
  // it as changed so that the save writes it.
  store_->PutItem(*store_->FindItem("r0"));
  ASSERT_TRUE(store_->Save());
  sync::LocalPinOp remove;
  remove.kind = sync::LocalPinOp::remove;
  remove.guid = "r1";
  ASSERT_EQ(store_->ApplyPinOps({remove}), sync::LocalPinOpResult::ok);
  EXPECT_FALSE(store_->FindItem("r0")->splitPartnerGuid || store_->FindItem("r0")->layout);
  // Removing a pin through a batch clears the partner and layout of the other half but keeps its
  // extra panes, whereas DeletePinnedRow clears all three.
  EXPECT_EQ(store_->FindItem("r0")->splitExtraPanes, "[]");
}

// Each batch begins with a change that would apply and ends with one that
// cannot: the code names that one, and neither memory nor the file keeps
// anything of the batch.
TEST_F(IxoPinnedTest, PinBatchRefusalsNameTheFailingChangeAndKeepNothing) {
  Use(PinnedScope::kSpace);
  // One row for each refusal: a pin of the current scope, a pin of another scope's shape, and a
  // row that is no pin at all.
  store_->PutItem(Pin("space-pin", 0, "Default", "default-space"));
  store_->PutItem(Pin("profile-pin", 0, "Default", std::nullopt));
  store_->PutItem(MakeRow("mark", kItemBookmark, 0));
  ASSERT_TRUE(store_->Save());
  // Sets url for every kind, though an update reads newUrl instead. That is why bare_update, which
  // has a url, still counts as naming nothing.
  auto op = [](int32_t kind, const char* guid) {
    sync::LocalPinOp change;
    change.kind = kind;
    change.guid = guid;
    change.url = "https://n/";
    return change;
  };
  sync::LocalPinOp no_url = op(sync::LocalPinOp::create, "fresh");
  no_url.url.clear();
  sync::LocalPinOp bare_update = op(sync::LocalPinOp::update, "space-pin");
  sync::LocalPinOp empty_url_update = op(sync::LocalPinOp::update, "space-pin");
  empty_url_update.newUrl = "";
  const struct {
    const char* name;
    sync::LocalPinOp failing;
    sync::LocalPinOpResult expected;
  } kCases[] = {
      {"create over a bookmark's guid", op(sync::LocalPinOp::create, "mark"),
       sync::LocalPinOpResult::alreadyExists},
      {"create without an address", no_url, sync::LocalPinOpResult::invalidInput},
      {"lineage of a bookmark", op(sync::LocalPinOp::setLineage, "mark"),
       sync::LocalPinOpResult::notFound},
      {"index of a row of another scope", op(sync::LocalPinOp::setIndex, "profile-pin"),
       sync::LocalPinOpResult::scopeMismatch},
      {"update of a row of another scope", op(sync::LocalPinOp::update, "profile-pin"),
       sync::LocalPinOpResult::scopeMismatch},
      {"update naming nothing", bare_update, sync::LocalPinOpResult::nothingToApply},
      {"update with an empty address only", empty_url_update,
       sync::LocalPinOpResult::nothingToApply},
      {"remove of a bookmark", op(sync::LocalPinOp::remove, "mark"),
       sync::LocalPinOpResult::notFound},
  };
  for (const auto& c : kCases) {
    // The create and the retitle are both valid and come first, so each case has an added row and
    // an edited row to undo.
    sync::LocalPinOp first = op(sync::LocalPinOp::create, "first");
    first.spaceId = "default-space";
    sync::LocalPinOp retitle = op(sync::LocalPinOp::update, "space-pin");
    retitle.newTitle = "changed";
    EXPECT_EQ(store_->ApplyPinOps({first, retitle, c.failing}), c.expected) << c.name;
    EXPECT_EQ(store_->FindItem("first"), nullptr) << c.name;
    EXPECT_EQ(store_->FindItem("space-pin")->title, "space-pin") << c.name;
    // "fresh" is the guid of the failing create, so the query covers the refused row as well as
    // the one before it.
    EXPECT_EQ(QueryText("SELECT count(*) FROM tab WHERE guid IN ('first', 'fresh')"), "0")
        << c.name;
    EXPECT_EQ(QueryText("SELECT title FROM tab WHERE guid='space-pin'"), "space-pin") << c.name;
  }
}

// A change of an unknown kind is passed over; a create without a list lands
// in the default one; an index already held still closes its list's gaps;
// a new address marks the row for fresh metadata and dates its content.
TEST_F(IxoPinnedTest, PinBatchSkipsUnknownKindsAndCompactsEveryListItTouches) {
  Use(PinnedScope::kSpace);
  store_->PutItem(Pin("a", 0, "Default", "S1"));
  store_->PutItem(Pin("b", 5, "Default", "S1"));
  store_->PutItem(Pin("c", 9, "Default", "S1"));
  ASSERT_TRUE(store_->Save());
  hooks_->now = 4200;
  sync::LocalPinOp unknown;
  unknown.kind = 99;
  unknown.guid = "a";
  sync::LocalPinOp keep_index;
  keep_index.kind = sync::LocalPinOp::setIndex;
  keep_index.guid = "b";
  // b already has index 5. The op changes no order, but it makes the store close the gaps, so 0,
  // 5, 9 becomes 0, 1, 2.
  keep_index.idx = 5;
  sync::LocalPinOp create;
  create.kind = sync::LocalPinOp::create;
  create.guid = "n";
  create.url = "https://n/";
  // The list it lands in is empty, so 20 comes out as index 0.
  create.idx = 20;
  sync::LocalPinOp move_address;
  move_address.kind = sync::LocalPinOp::update;
  move_address.guid = "c";
  move_address.newUrl = "https://moved/";
  ASSERT_EQ(store_->ApplyPinOps({unknown, keep_index, create, move_address}),
            sync::LocalPinOpResult::ok);
  const std::vector<LocalStoreItem*> rows = store_->PinnedRows("Default", "S1");
  EXPECT_EQ(Guids(rows), (std::vector<std::string>{"a", "b", "c"}));
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) EXPECT_EQ(rows[i]->idx, i);
  // A renumbering stamps the rows whose index changes: a stays at 0 and keeps its date, while b
  // goes from 5 to 1 and gets the new one.
  EXPECT_NE(store_->FindItem("a")->updatedDate, 4200);  // already in place
  EXPECT_EQ(store_->FindItem("b")->updatedDate, 4200);
  EXPECT_EQ(Guids(store_->PinnedRows("Default", "default-space")),
            (std::vector<std::string>{"n"}));
  EXPECT_EQ(store_->FindItem("n")->idx, 0);
  EXPECT_TRUE(store_->FindItem("c")->needUpdateMetaData);
  EXPECT_EQ(store_->FindItem("c")->contentUpdatedDate, 4200);
  auto other = Reopen();
  EXPECT_EQ(other->FindItem("c")->url, "https://moved/");
  EXPECT_EQ(other->FindItem("b")->idx, 1);
  EXPECT_EQ(other->FindItem("c")->idx, 2);
}

TEST_F(IxoPinnedTest, ClearBookmarkSyncIdsKeepsPinnedSyncIds) {
  LocalStoreItem pin = Pin("pin", 0, "P", std::nullopt);
  pin.syncId = "p";
  LocalStoreItem mark = MakeRow("mark", kItemBookmark, 0);
  mark.syncId = "m";
  // A fixed old date, so the last check can show that clearing a sync id does not count as an edit
  // of the bookmark.
  mark.updatedDate = 5;
  store_->PutItem(pin);
  store_->PutItem(mark);
  ASSERT_TRUE(store_->Save());
  ASSERT_TRUE(store_->ClearBookmarkSyncIds());
  // Read through a second store, so the checks cover what was saved and not just the rows in
  // memory.
  auto other = Reopen();
  EXPECT_EQ(other->FindItem("pin")->syncId, "p");
  EXPECT_FALSE(other->FindItem("mark")->syncId.has_value());
  EXPECT_EQ(other->FindItem("mark")->updatedDate, 5);
}

}  // namespace
}  // namespace ixo_client
