// Space rows, listings, profile names, URL rule change apply and the rule
// text folding it relies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_local_store_test_util.h"
#include "ixo_rule_text.h"

namespace ixo_client {
namespace {

using IxoSpaceRowsTest = LocalStoreTestBase;

// The id doubles as the space's name, and `created` fills both createdDate and updatedDate, so a
// later stamp shows up as a changed updatedDate.
LocalStoreSpace SpaceRow(const std::string& id, const std::string& profile, int order,
                         int64_t created) {
  return LocalStoreSpace{id, profile, id, "#000000", "ixo:a", order, created, created, {}};
}

std::vector<std::string> Ids(const std::vector<LocalStoreSpace>& spaces) {
  std::vector<std::string> out;
  for (const auto& s : spaces) out.push_back(s.spaceId);
  return out;
}

// "first" leads on its order of -1 although it is the newest. The others tie at 0, where profile
// is compared before creation: "other-profile" was created at 1, earlier than all of them, yet
// comes last because "Default" sorts before "Profile 1".
TEST_F(IxoSpaceRowsTest, SpacesListByOrderProfileCreationThenId) {
  store_->PutSpace(SpaceRow("young", "Default", 0, 20));
  store_->PutSpace(SpaceRow("old", "Default", 0, 10));
  store_->PutSpace(SpaceRow("first", "Default", -1, 99));
  store_->PutSpace(SpaceRow("other-profile", "Profile 1", 0, 1));
  EXPECT_EQ(Ids(store_->Spaces()),
            (std::vector<std::string>{"first", "old", "young", "other-profile"}));
}

TEST_F(IxoSpaceRowsTest, UrlRulesGroupBySpaceAndHideTombstones) {
  LocalStoreUrlRule dead{"d", "S1", "h"};
  // A tombstone is a rule whose deletedDate has a value, whatever that value is, so 0 still hides
  // the row.
  dead.deletedDate = 0;
  store_->PutUrlRule(dead);
  store_->PutUrlRule({"b", "S1", "h", {}, false, 1});
  store_->PutUrlRule({"a", "S1", "h", {}, false, 1});
  // The last value is the sort order. "z" leads despite its 9 because space S0 sorts before S1,
  // while "a" and "b" tie at 1 and fall back to id order, not insertion order.
  store_->PutUrlRule({"z", "S0", "h", {}, false, 9});
  auto ids = [](const std::vector<LocalStoreUrlRule>& rules) {
    std::vector<std::string> out;
    for (const auto& r : rules) out.push_back(r.id);
    return out;
  };
  EXPECT_EQ(ids(store_->UrlRules(false)), (std::vector<std::string>{"z", "a", "b"}));
  EXPECT_EQ(ids(store_->UrlRules(true)), (std::vector<std::string>{"z", "d", "a", "b"}));
}

TEST_F(IxoSpaceRowsTest, AccessLayerRecordsPutsAndEnsuresProfilesOnce) {
  store_->PutItem(MakeRow("x", kItemBookmark, 0));
  ASSERT_TRUE(store_->Save());
  ASSERT_TRUE(store_->DeleteItem("x"));
  store_->PutItem(MakeRow("y", kItemBookmark, 0));
  LocalStoreItem again = MakeRow("y", kItemBookmark, 0);
  again.title = "second";
  store_->PutItem(again);
  // Two puts of "y" collapse into one entry because the record is a set of ids. The saved and then
  // deleted "x" must not turn up as a row to write.
  EXPECT_EQ(store_->dirty().itemUpserts, std::set<std::string>{"y"});
  EXPECT_EQ(store_->FindItem("y")->title, "second");

  // The hook increments before formatting, so 41 makes the next id "ID-0042".
  hooks_->next_id = 41;
  LocalStoreProfile& created = store_->EnsureProfile("new");
  EXPECT_EQ(created.guid, "ID-0042");
  EXPECT_FALSE(created.createdDate.has_value());
  ASSERT_TRUE(store_->Save());
  // A second id draw would give "ID-0043". The unchanged guid and the empty dirty set show that an
  // existing profile is returned without being recorded again.
  EXPECT_EQ(store_->EnsureProfile("new").guid, "ID-0042");
  EXPECT_TRUE(store_->dirty().empty());

  // An in-place edit without a Put is not recorded and survives a no-op discard.
  store_->FindItem("y")->title = "in place";
  store_->DiscardChanges();
  EXPECT_EQ(store_->FindItem("y")->title, "in place");
}

TEST_F(IxoSpaceRowsTest, ProfileDisplayNamesAreTrimmedAndBlankNamesIgnored) {
  // The call creates the missing "Work" profile. A name that is blank after trimming and an empty
  // profile id are skipped without creating a row, and neither makes the call fail.
  ASSERT_TRUE(store_->SetProfileDisplayNames(
      {{"Work", "  Work \n"}, {"Blank", "   "}, {"", "Nameless"}}));
  EXPECT_EQ(store_->FindProfile("Work")->displayName, "Work");
  EXPECT_EQ(store_->FindProfile("Blank"), nullptr);
  EXPECT_EQ(store_->FindProfile(""), nullptr);
  // Setting a name that is already in place still flushes whatever else is pending: the item
  // reaches the database with no Save call in between.
  store_->PutItem(MakeRow("pending", kItemBookmark, 0));
  ASSERT_TRUE(store_->SetProfileDisplayNames({{"Work", "Work"}}));
  EXPECT_TRUE(store_->dirty().empty());
  EXPECT_EQ(QueryText("SELECT count(*) FROM tab WHERE guid='pending'"), "1");
}

TEST_F(IxoSpaceRowsTest, DefaultSpaceIsMadeOnlyForAStoreWithoutSpaces) {
  hooks_->now = 1234;
  ASSERT_TRUE(store_->EnsureDefaultSpace("Default"));
  const LocalStoreSpace* space = store_->FindSpace(kDefaultSpaceId);
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(*space, (LocalStoreSpace{kDefaultSpaceId, "Default", "Default", "#3A6FF8",
                                     "ixo:ixo-icon-view-grid-add", 0, 1234, 1234, {}}));
  // With the default space gone, one other space is enough to stop EnsureDefaultSpace from making
  // it again. The call still returns true, so success does not mean that kDefaultSpaceId exists.
  ASSERT_TRUE(store_->DeleteSpace(kDefaultSpaceId, true));
  store_->PutSpace(SpaceRow("only", "Default", 0, 1));
  ASSERT_TRUE(store_->Save());
  ASSERT_TRUE(store_->EnsureDefaultSpace("Default"));
  EXPECT_EQ(store_->FindSpace(kDefaultSpaceId), nullptr);
}

TEST_F(IxoSpaceRowsTest, DefaultSpaceTakesItsProfilesRoot) {
  LocalStoreProfile profile{"Default", "G", {}, std::string("root-guid"), {}, {}};
  store_->PutProfile(profile);
  // The space starts without a bookmark root while its profile already names one.
  // EnsureDefaultSpace copies that guid across and leaves updatedDate at 1 although the clock
  // reads 999, so this repair does not count as an edit.
  store_->PutSpace(SpaceRow(kDefaultSpaceId, "Default", 0, 1));
  ASSERT_TRUE(store_->Save());
  hooks_->now = 999;
  ASSERT_TRUE(store_->EnsureDefaultSpace("Default"));
  EXPECT_EQ(store_->FindSpace(kDefaultSpaceId)->bookmarkRootGuid, "root-guid");
  EXPECT_EQ(store_->FindSpace(kDefaultSpaceId)->updatedDate, 1);
}

TEST_F(IxoSpaceRowsTest, AddSpaceOrdersAfterTheLargestAndRefusesDuplicates) {
  // The new order is the largest existing one plus one, held between 0 and the int32 maximum: {0,
  // 5} gives 6, {-3} would give -2 but is raised to 0, and 2147483647 stays put instead of
  // overflowing.
  const struct {
    std::vector<int> existing;
    int expected;
  } kCases[] = {{{}, 0}, {{0, 5}, 6}, {{-3}, 0}, {{2147483647}, 2147483647}};
  for (const auto& c : kCases) {
    // Each case needs an empty store, since rows of an earlier case would change the largest
    // order. The directory is declared before the store, so it is destroyed after it.
    ixo_test::TempDir dir;
    LocalStore store(TestHooks(hooks_));
    ASSERT_EQ(store.Open(TestWideToUtf8(dir.path())), 0);
    for (size_t i = 0; i < c.existing.size(); ++i) {
      store.PutSpace(SpaceRow("e" + std::to_string(i), "P", c.existing[i], 1));
    }
    ASSERT_TRUE(store.Save());
    hooks_->now = 5000;
    // The caller may supply the creation date, but updatedDate comes from the clock, hence 1000
    // against 5000. Empty name, color and icon are accepted; only the two ids must be non-empty.
    ASSERT_TRUE(store.AddSpace("new", "P", "", "", "", std::optional<int64_t>(1000)));
    const LocalStoreSpace* added = store.FindSpace("new");
    EXPECT_EQ(added->sortOrder, c.expected);
    EXPECT_EQ(added->createdDate, 1000);
    EXPECT_EQ(added->updatedDate, 5000);
    EXPECT_EQ(added->name, "");
    // A taken space id is refused even for another profile, and the existing row keeps its values.
    EXPECT_FALSE(store.AddSpace("new", "Q", "Other", "#111111", "ixo:b", std::nullopt));
    EXPECT_EQ(store.FindSpace("new")->profileId, "P");
    EXPECT_FALSE(store.AddSpace("", "P", "n", "c", "i", std::nullopt));
    EXPECT_FALSE(store.AddSpace("x", "", "n", "c", "i", std::nullopt));
  }
}

TEST_F(IxoSpaceRowsTest, UpdateSpaceStampsEvenWithoutValues) {
  store_->PutSpace(SpaceRow("s", "P", 0, 1));
  ASSERT_TRUE(store_->Save());
  hooks_->now = 77;
  // With no values to change, the call still writes the clock to updatedDate. The query runs on a
  // second connection, so it also shows that the write was committed without a Save.
  ASSERT_TRUE(store_->UpdateSpace("s", std::nullopt, std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(QueryText("SELECT updatedDate FROM space WHERE spaceId='s'"), "77");
  // An empty string is a real value that clears the name, which is why "not given" has to be
  // expressed as nullopt.
  ASSERT_TRUE(store_->UpdateSpace("s", std::string(""), std::nullopt, std::string("emoji:1F600"),
                                  std::nullopt));
  EXPECT_EQ(store_->FindSpace("s")->name, "");
  EXPECT_EQ(store_->FindSpace("s")->iconName, "emoji:1F600");
  EXPECT_FALSE(store_->UpdateSpace("none", std::string("x"), std::nullopt, std::nullopt,
                                   std::nullopt));
}

TEST_F(IxoSpaceRowsTest, RebindMovesPinnedRowsOnlyUnderSpaceScope) {
  for (PinnedScope scope : {PinnedScope::kProfile, PinnedScope::kSpace}) {
    ixo_test::TempDir dir;
    LocalStore store(TestHooks(hooks_));
    ASSERT_EQ(store.Open(TestWideToUtf8(dir.path())), 0);
    // A new store already has one of the two scopes, so the scope is set only in the pass that
    // needs the other one.
    if (scope != store.pinnedTabScope()) {
      ASSERT_TRUE(store.SetPinnedScope(scope, "", ""));
    }
    store.PutSpace(SpaceRow("s", "Old", 0, 1));
    LocalStoreItem pin = MakeRow("pin", kItemPinnedTab, 0);
    pin.spaceId = "s";
    pin.profileId = "Old";
    // A date unlike any clock value used here, so that a stamp made by the rebind would be
    // noticed.
    pin.updatedDate = 3;
    LocalStoreItem mark = MakeRow("mark", kItemBookmark, 0);
    mark.spaceId = "s";
    mark.profileId = "Old";
    store.PutItem(pin);
    store.PutItem(mark);
    ASSERT_TRUE(store.Save());
    // Rebinding to the current profile, to an empty profile id or for an unknown space is refused,
    // and none of these may disturb the rows checked below.
    EXPECT_FALSE(store.RebindSpaceProfile("s", "Old"));
    EXPECT_FALSE(store.RebindSpaceProfile("s", ""));
    EXPECT_FALSE(store.RebindSpaceProfile("missing", "New"));
    // The bookmark follows the space under both scopes, the pinned tab only under kSpace. The pin
    // keeps its updatedDate even when it moves, and the target profile row is created if it is
    // missing.
    ASSERT_TRUE(store.RebindSpaceProfile("s", "New"));
    EXPECT_EQ(store.FindItem("mark")->profileId, "New");
    EXPECT_EQ(store.FindItem("pin")->profileId, scope == PinnedScope::kSpace ? "New" : "Old");
    EXPECT_EQ(store.FindItem("pin")->updatedDate, 3);
    EXPECT_NE(store.FindProfile("New"), nullptr);
  }
  // The default space is tied to its profile and refuses any rebind, even to a valid new id.
  store_->PutSpace(SpaceRow(kDefaultSpaceId, "P", 0, 1));
  ASSERT_TRUE(store_->Save());
  EXPECT_FALSE(store_->RebindSpaceProfile(kDefaultSpaceId, "Q"));
}

TEST_F(IxoSpaceRowsTest, DeleteSpaceTakesRowsAndTombstonesOrPurgesRules) {
  for (bool tombstone : {true, false}) {
    ixo_test::TempDir dir;
    LocalStore store(TestHooks(hooks_));
    ASSERT_EQ(store.Open(TestWideToUtf8(dir.path())), 0);
    ASSERT_TRUE(store.EnsureDefaultSpace("P"));
    // For the default space the new root is also noted on the profile row. DeleteSpace must
    // therefore clear that reference along with the root item, or the profile would name an item
    // that no longer exists.
    const std::string root = store.EnsureBookmarkRoot("P", kDefaultSpaceId, true);
    ASSERT_EQ(store.FindProfile("P")->bookmarkRootGuid, root);
    // This row sits in the default space but belongs to profile "Q"; it must go too, because
    // deletion selects items by space and not by profile.
    LocalStoreItem other_profile_row = MakeRow("elsewhere", kItemBookmark, 0);
    other_profile_row.spaceId = kDefaultSpaceId;
    other_profile_row.profileId = "Q";
    store.PutItem(other_profile_row);
    LocalStoreUrlRule live{"live", kDefaultSpaceId, "a"};
    LocalStoreUrlRule old{"old", kDefaultSpaceId, "b"};
    old.deletedDate = 5;
    store.PutUrlRule(live);
    store.PutUrlRule(old);
    ASSERT_TRUE(store.Save());
    hooks_->now = 6000;
    // With tombstone set, live rules stay as rows stamped 6000, while an already deleted rule
    // keeps its first date of 5. Without it, the space's rules are removed outright, old
    // tombstones included.
    ASSERT_TRUE(store.DeleteSpace(kDefaultSpaceId, tombstone));
    EXPECT_EQ(store.FindItem(root), nullptr);
    EXPECT_EQ(store.FindItem("elsewhere"), nullptr);
    EXPECT_FALSE(store.FindProfile("P")->bookmarkRootGuid.has_value());
    EXPECT_EQ(store.FindSpace(kDefaultSpaceId), nullptr);
    if (tombstone) {
      EXPECT_EQ(store.urlRules().at("live").deletedDate, 6000);
      EXPECT_EQ(store.urlRules().at("old").deletedDate, 5);
    } else {
      EXPECT_TRUE(store.urlRules().empty());
    }
  }
}

TEST_F(IxoSpaceRowsTest, ReorderSpacesCountsUnknownIdsAsPositions) {
  store_->PutSpace(SpaceRow("a", "P", 5, 1));
  store_->PutSpace(SpaceRow("b", "P", 6, 1));
  store_->PutSpace(SpaceRow("c", "P", 7, 1));
  ASSERT_TRUE(store_->Save());
  // A listed space takes its index in the list. The unknown "x" uses up position 1, so "a" gets 2,
  // and the unlisted "c" keeps 7. Orders can thus have gaps, unlike those of URL rules.
  ASSERT_TRUE(store_->ReorderSpaces({"b", "x", "a"}));
  auto other = Reopen();
  EXPECT_EQ(other->FindSpace("b")->sortOrder, 0);
  EXPECT_EQ(other->FindSpace("a")->sortOrder, 2);
  EXPECT_EQ(other->FindSpace("c")->sortOrder, 7);
}

// --- URL rule change apply.

class IxoUrlRuleApplyTest : public LocalStoreTestBase {
 protected:
  // Leaves syncId unset so that the store has to draw one. Without a position, a new rule goes to
  // the end of its space.
  UrlRuleChange NewRule(const std::string& id, const std::string& host, const std::string& space,
                        std::optional<int32_t> position = std::nullopt) {
    UrlRuleChange change;
    change.id = id;
    change.target = UrlRuleTarget{host, std::nullopt, false};
    change.spaceId = space;
    change.position = position;
    return change;
  }

  // Returns the live rule ids of one space and checks on the way that their orders run 0, 1, 2
  // without gaps. That works because UrlRules lists by order within a space; tombstones are left
  // out and take no position.
  std::vector<std::string> Order(const std::string& space) {
    std::vector<std::string> out;
    for (const LocalStoreUrlRule& rule : store_->UrlRules(false)) {
      if (rule.spaceId == space) {
        EXPECT_EQ(rule.sortOrder, static_cast<int32_t>(out.size())) << rule.id;
        out.push_back(rule.id);
      }
    }
    return out;
  }
};

TEST_F(IxoUrlRuleApplyTest, CreatedRuleTakesHookIdAndLowerCaseSyncId) {
  // The counting hook's short ids could not show the real format, so this test swaps in a store
  // with the default hooks on the same directory.
  store_ = std::make_unique<LocalStore>(LocalStoreDefaultHooks());
  ASSERT_EQ(store_->Open(dir_), 0);
  UrlRuleChange change;
  change.target = UrlRuleTarget{"  Docs.Example.COM. ", std::string("docs/"), true};
  change.spaceId = "S";
  ASSERT_EQ(store_->ApplyUrlRuleChanges({change}, {}), UrlRuleChangeResult::Ok);
  ASSERT_EQ(store_->urlRules().size(), 1u);
  const LocalStoreUrlRule& rule = store_->urlRules().begin()->second;
  EXPECT_EQ(rule.id.size(), 36u);
  // The id keeps the upper case the hook gave it. The sync id comes from a separate draw and is
  // lower-cased, so the two differ in more than case.
  EXPECT_EQ(rule.id, [&] {
    std::string upper = rule.id;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return upper;
  }());
  ASSERT_TRUE(rule.syncId.has_value());
  EXPECT_NE(*rule.syncId, rule.id);
  for (char c : *rule.syncId) EXPECT_FALSE(c >= 'A' && c <= 'Z');
  EXPECT_EQ(rule.host, "docs.example.com");
  EXPECT_EQ(rule.pathPrefix, "/docs");
  EXPECT_TRUE(rule.pendingLocalEdit);
  EXPECT_EQ(rule.sortOrder, 0);
}

TEST_F(IxoUrlRuleApplyTest, SoftDeletedRowsAreNeverBroughtBack) {
  LocalStoreUrlRule dead{"dead", "S", "old.example"};
  dead.deletedDate = 9;
  dead.syncId = "dead-sync";
  store_->PutUrlRule(dead);
  ASSERT_TRUE(store_->Save());
  // The change names a tombstone's id. The dead row must stay equal field by field, so the edit
  // becomes a new rule under a freshly drawn id.
  ASSERT_EQ(store_->ApplyUrlRuleChanges({NewRule("dead", "new.example", "S")}, {}),
            UrlRuleChangeResult::Ok);
  EXPECT_EQ(store_->urlRules().at("dead"), dead);
  ASSERT_EQ(store_->urlRules().size(), 2u);
  // The sync id is drawn first, then the replacement id; both lower-cased.
  ASSERT_EQ(store_->urlRules().count("id-0002"), 1u);
  const LocalStoreUrlRule& fresh = store_->urlRules().at("id-0002");
  EXPECT_EQ(fresh.host, "new.example");
  EXPECT_EQ(fresh.syncId, "id-0001");

  // A sync id held by a tombstone cannot be sidestepped with a new id as the row id can, so the
  // change is a conflict.
  UrlRuleChange with_sync = NewRule("dead", "x", "S");
  with_sync.syncId = "dead-sync";
  EXPECT_EQ(store_->ApplyUrlRuleChanges({with_sync}, {}), UrlRuleChangeResult::Conflict);
}

TEST_F(IxoUrlRuleApplyTest, SyncIdMatchRekeysTheRow) {
  LocalStoreUrlRule row{"old-id", "S", "a.example"};
  row.syncId = "sync-1";
  store_->PutUrlRule(row);
  ASSERT_TRUE(store_->Save());
  // No row is called "new-id", so the match comes from the sync id and the existing row moves to
  // the new key. As a row is found, the missing spaceId does not make the change incomplete.
  UrlRuleChange change;
  change.id = "new-id";
  change.syncId = "sync-1";
  change.target = UrlRuleTarget{"b.example", std::nullopt, false};
  ASSERT_EQ(store_->ApplyUrlRuleChanges({change}, {}), UrlRuleChangeResult::Ok);
  auto other = Reopen();
  EXPECT_EQ(other->urlRules().count("old-id"), 0u);
  EXPECT_EQ(other->urlRules().at("new-id").host, "b.example");
  EXPECT_EQ(other->urlRules().at("new-id").syncId, "sync-1");
}

TEST_F(IxoUrlRuleApplyTest, ConflictsAndIncompleteRulesUndoTheWholeList) {
  LocalStoreUrlRule row{"r", "S", "a.example"};
  row.syncId = "mine";
  store_->PutUrlRule(row);
  LocalStoreUrlRule other_row{"o", "S", "o.example", {}, false, 1};
  other_row.syncId = "theirs";
  store_->PutUrlRule(other_row);
  ASSERT_TRUE(store_->Save());
  // "r" already carries "mine", and a sync id once set may not be replaced by another.
  UrlRuleChange clash;
  clash.id = "r";
  clash.syncId = "different";
  // The sync id "theirs" belongs to row "o", and two rows may not share one.
  UrlRuleChange steal;
  steal.id = "r";
  steal.syncId = "theirs";
  // No row matches "fresh", so it would have to be created, and a new rule without a space is
  // refused.
  UrlRuleChange incomplete;
  incomplete.id = "fresh";
  incomplete.target = UrlRuleTarget{"x", std::nullopt, false};
  const struct {
    UrlRuleChange failing;
    UrlRuleChangeResult expected;
  } kCases[] = {{clash, UrlRuleChangeResult::Conflict},
                {steal, UrlRuleChangeResult::Conflict},
                {incomplete, UrlRuleChangeResult::IncompleteRule}};
  // A valid edit of "o" precedes the failing change and "r" is listed for deletion. Neither may
  // survive in memory or on disk, which also lets every case start from the same rows.
  for (const auto& c : kCases) {
    UrlRuleChange edit;
    edit.id = "o";
    edit.target = UrlRuleTarget{"edited.example", std::nullopt, false};
    EXPECT_EQ(store_->ApplyUrlRuleChanges({edit, c.failing}, {"r"}), c.expected);
    EXPECT_EQ(store_->urlRules().at("o").host, "o.example");
    EXPECT_FALSE(store_->urlRules().at("r").deletedDate.has_value());
    EXPECT_EQ(QueryText("SELECT host FROM space_url_rule WHERE id='o'"), "o.example");
  }
}

TEST_F(IxoUrlRuleApplyTest, PositionsInsertInIdOrderAndKeepSpacesDense) {
  for (const char* id : {"x", "y"}) {
    ASSERT_EQ(store_->ApplyUrlRuleChanges({NewRule(id, "h", "S")}, {}), UrlRuleChangeResult::Ok);
  }
  EXPECT_EQ(Order("S"), (std::vector<std::string>{"x", "y"}));
  // The second insert at 0 pushes the first one down: n1, x, y becomes n2, n1, x, y.
  ASSERT_EQ(store_->ApplyUrlRuleChanges({NewRule("n1", "h", "S", 0), NewRule("n2", "h", "S", 0)}, {}),
            UrlRuleChangeResult::Ok);
  EXPECT_EQ(Order("S"), (std::vector<std::string>{"n2", "n1", "x", "y"}));
  // Positions out of range are clamped: 99 lands at the end and, in the next call, -3 at the
  // front.
  ASSERT_EQ(store_->ApplyUrlRuleChanges({NewRule("last", "h", "S", 99)}, {}), UrlRuleChangeResult::Ok);
  ASSERT_EQ(store_->ApplyUrlRuleChanges({NewRule("first", "h", "S", -3)}, {}), UrlRuleChangeResult::Ok);
  EXPECT_EQ(Order("S"), (std::vector<std::string>{"first", "n2", "n1", "x", "y", "last"}));

  // Clear the pending marks to see which rows a change names.
  for (const auto& [id, rule] : store_->urlRules()) {
    LocalStoreUrlRule copy = rule;
    copy.pendingLocalEdit = false;
    store_->PutUrlRule(copy);
  }
  ASSERT_TRUE(store_->Save());
  hooks_->now = 4242;
  // The deletion renumbers the remaining rules, but neither they nor the tombstone are marked as
  // pending. The loop below covers both.
  ASSERT_EQ(store_->ApplyUrlRuleChanges({}, {"first"}), UrlRuleChangeResult::Ok);
  EXPECT_EQ(Order("S"), (std::vector<std::string>{"n2", "n1", "x", "y", "last"}));
  EXPECT_EQ(store_->urlRules().at("first").deletedDate, 4242);
  for (const auto& [id, rule] : store_->urlRules()) EXPECT_FALSE(rule.pendingLocalEdit) << id;

  // Only the space is given, so "x" goes to the end of "T" and the gap in "S" closes. "y" drops
  // from order 3 to 2 without being marked pending: that mark is for rules a change names, not for
  // those shifted by it.
  UrlRuleChange move;
  move.id = "x";
  move.spaceId = "T";
  hooks_->now = 5000;
  ASSERT_EQ(store_->ApplyUrlRuleChanges({move}, {}), UrlRuleChangeResult::Ok);
  EXPECT_EQ(Order("S"), (std::vector<std::string>{"n2", "n1", "y", "last"}));
  EXPECT_EQ(Order("T"), std::vector<std::string>{"x"});
  const LocalStoreUrlRule& moved = store_->urlRules().at("x");
  // A change of space counts as a change of target, so only the target date is stamped and the
  // content date stays unset.
  EXPECT_EQ(moved.targetUpdatedDate, 5000);
  EXPECT_FALSE(moved.contentUpdatedDate.has_value());
  EXPECT_TRUE(moved.pendingLocalEdit);
  EXPECT_FALSE(store_->urlRules().at("y").pendingLocalEdit);
  // Deleting an unknown id is a no-op that still reports Ok.
  EXPECT_EQ(store_->ApplyUrlRuleChanges({}, {"nothing-here"}), UrlRuleChangeResult::Ok);
}

// --- Rule text.

TEST(IxoRuleTextTest, FoldRuleTextTrimsAndLowersWithFullMapping) {
  // Outer whitespace goes before trailing dots, so "Example.COM. " loses both. Folding can
  // lengthen the text: U+0130 takes two bytes and becomes three. The literals around \xFF are
  // split because a following B or b would be read as part of the hex escape.
  const struct {
    const char* in;
    const char* out;
  } kCases[] = {
      {"  Example.COM. ", "example.com"},
      {"\xE2\x80\x83Host..\t", "host"},             // U+2003 em space
      {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},      // U+0130 to i + U+0307
      {"\xCE\xA3\xCE\xA3", "\xCF\x83\xCF\x83"},     // Sigma always to small sigma
      {"\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80"},  // Cyrillic
      {"a\xFF" "B", "a\xFF" "b"},                   // invalid byte copied
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},     // U+10400 Deseret
      {"...", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(FoldRuleText(c.in), c.out) << c.in;
}

TEST(IxoRuleTextTest, NormalizeRulePathPrefixCases) {
  // Escapes are decoded and then encoded afresh, so %7E becomes a plain ~ while %C3%A9 comes back
  // unchanged. A percent sign that starts no valid escape, or one whose byte is not valid UTF-8,
  // is kept as text and written as %25. Blank input means no prefix, whereas slashes alone mean
  // the root.
  const struct {
    std::optional<std::string> in;
    std::optional<std::string> out;
  } kCases[] = {
      {std::nullopt, std::nullopt},
      {std::string("   "), std::nullopt},
      {std::string("/"), std::string("/")},
      {std::string("docs/"), std::string("/docs")},
      {std::string(" /a b//"), std::string("/a%20b")},
      {std::string("/%7Euser"), std::string("/~user")},
      {std::string("/caf%C3%A9"), std::string("/caf%C3%A9")},
      {std::string("/bad%zz"), std::string("/bad%25zz")},
      {std::string("/bad%FF"), std::string("/bad%25FF")},
      {std::string("/q?x=1#f"), std::string("/q%3Fx=1%23f")},
      {std::string("///"), std::string("/")},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(NormalizeRulePathPrefix(c.in), c.out) << c.in.value_or("(absent)");
  }
}

}  // namespace
}  // namespace ixo_client
