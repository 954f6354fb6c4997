// The URL-rule access over a real local database on a user-interface
// thread of its own: reading every rule, batches saved whole or not at all
// with the hooks around the write, tombstones purged and hard-deleted,
// pending edits cleared, and a closed or unreachable database.
#include "ixo_sync_url_rule_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ixo_sync_access_test_fixture.h"

namespace ixo_client {
namespace {

using sync::LocalUrlRule;
using sync::UrlRuleApplyError;
using sync::UrlRuleBatchOutcome;
using sync::UrlRuleSyncOp;
using sync::UrlRuleSyncOpKind;

std::vector<std::string> Ids(const std::vector<LocalUrlRule>& rules) {
  std::vector<std::string> out;
  for (const LocalUrlRule& rule : rules) out.push_back(rule.id);
  return out;
}

// Carries no local id, as the rule comes from elsewhere. The sync id is set on the operation and
// in its fields alike, and the sort order is left for a test to fill in.
UrlRuleSyncOp Arrival(const std::string& sync_id, const std::string& space,
                      const std::string& host) {
  UrlRuleSyncOp op;
  op.kind = UrlRuleSyncOpKind::UpsertRenumberTarget;
  op.syncId = sync_id;
  sync::UrlRuleSyncFields fields;
  fields.syncId = sync_id;
  fields.spaceId = space;
  fields.host = host;
  fields.createdDate = 11;
  fields.contentUpdatedDate = 12;
  fields.targetUpdatedDate = 13;
  op.fields = fields;
  return op;
}

UrlRuleSyncOp Bind(const std::string& local_id, const std::string& sync_id) {
  UrlRuleSyncOp op;
  op.kind = UrlRuleSyncOpKind::BindLocalRule;
  op.localId = local_id;
  op.syncId = sync_id;
  return op;
}

// Starts each test with three live rules and one tombstone: in S1 r-a at order 0 without a sync
// id, r-b at 1 and the deleted r-t at 5, and in S2 r-c at 0. They are put in a different order
// from the one in which they are expected back, so a listing in order of insertion would not pass.
class IxoSyncUrlRuleAccessTest : public SyncAccessTest {
 protected:
  void SetUp() override {
    SyncAccessTest::SetUp();
    OnUi([this] {
      Put("r-b", "S1", "b.example", 1, "sb");
      Put("r-a", "S1", "a.example", 0, std::nullopt);
      Put("r-c", "S2", "c.example", 0, "sc");
      LocalStoreUrlRule& gone = Put("r-t", "S1", "t.example", 5, "st");
      gone.deletedDate = 900;
      // Put() hands back a copy, so the deletion date reaches the store only through this second
      // put.
      store_->PutUrlRule(gone);
      ASSERT_TRUE(store_->Save());
    });
  }

  // User-interface thread only.
  LocalStoreUrlRule& Put(const std::string& id, const std::string& space, const std::string& host,
                         int32_t order, std::optional<std::string> sync_id) {
    LocalStoreUrlRule rule;
    rule.id = id;
    rule.spaceId = space;
    rule.host = host;
    rule.sortOrder = order;
    rule.createdDate = 1;
    rule.syncId = std::move(sync_id);
    store_->PutUrlRule(rule);
    // The reference leads to the fixture's copy, not to the store's row, and the next Put()
    // overwrites it. A caller that changes it must put it again before then.
    return rule_scratch_ = rule;
  }

  // Reads the database file itself, so a test sees what was saved and not what a cache holds.
  // Nulls show as "-": "r-a|S1|a.example|0|-|-|0|-" has no sync id, no deletion date, no pending
  // edit and no merge partner.
  std::vector<std::string> RulesInFile() {
    return QueryFile(
        "SELECT id, spaceId, host, sortOrder, ifnull(syncId, '-'), ifnull(deletedDate, '-'), "
        "pendingLocalEdit, ifnull(mergePartnerSyncId, '-') FROM space_url_rule ORDER BY id");
  }

  LocalStoreUrlRule rule_scratch_;
};

TEST_F(IxoSyncUrlRuleAccessTest, AllRulesListsTombstonesTooInSpaceAndOrder) {
  IxoSyncUrlRuleAccess access(Runner(), Hooks());
  std::vector<LocalUrlRule> rules;
  EXPECT_FALSE(access.CachedRules(&rules)) << "nothing read yet";
  ASSERT_TRUE(access.AllRules(&rules));
  // S1 comes first with orders 0, 1 and 5, then S2 with 0. The tombstone r-t keeps its place by
  // order and does not move to the end.
  EXPECT_EQ(Ids(rules), (std::vector<std::string>{"r-a", "r-b", "r-t", "r-c"}));
  EXPECT_EQ(rules[2].deletedDate, 900);
  EXPECT_EQ(flushes_, 1) << "deferred edits are written before sync reads";
  std::vector<LocalUrlRule> cached;
  ASSERT_TRUE(access.CachedRules(&cached));
  EXPECT_EQ(cached, rules);
  EXPECT_EQ(off_ui_calls_, 0);
}

TEST_F(IxoSyncUrlRuleAccessTest, ABatchIsSavedWithSyncWritingRaisedAndAnnounced) {
  IxoSyncUrlRuleAccess access(Runner(), Hooks());
  UrlRuleSyncOp del;
  del.kind = UrlRuleSyncOpKind::SoftDelete;
  del.syncId = "sc";
  del.mergePartnerSyncId = "sb";
  UrlRuleSyncOp arrival = Arrival("sn", "S1", "New.Example");
  // The arrival asks for 7 but is stored at 2, the next place after S1's live rules at 0 and 1;
  // the tombstone at 5 does not count. Its mixed-case host is stored in lower case.
  arrival.fields->sortOrder = 7;
  bool not_applied = true;
  UrlRuleBatchOutcome outcome;
  // A leftover value, to show that Apply resets the outcome it is given.
  outcome.replayedEdits = 9;
  // Cleared so that only saves made by the batch are looked at below.
  saves_seen_writing_.clear();
  EXPECT_EQ(access.Apply({arrival, Bind("r-a", "sa"), del}, {},
                         &not_applied, &outcome),
            UrlRuleApplyError::None);
  EXPECT_FALSE(not_applied);
  EXPECT_EQ(outcome.replayedEdits, 0);
  EXPECT_EQ(writing_calls_, (std::vector<bool>{true, false}));
  ASSERT_FALSE(saves_seen_writing_.empty());
  for (bool seen : saves_seen_writing_) EXPECT_TRUE(seen) << "saved while sync was not writing";
  EXPECT_EQ(rules_changed_, 1);
  EXPECT_EQ(flushes_, 1);
  std::vector<LocalUrlRule> cached;
  ASSERT_TRUE(access.CachedRules(&cached));
  ASSERT_EQ(cached.size(), 5u);
  const std::string new_id = cached[2].id;  // S1: r-a, r-b, the new rule, r-t; then S2
  EXPECT_EQ(cached[2].syncId, "sn");
  EXPECT_EQ(new_id.size(), 36u) << "a fresh upper-case uuid";

  // The deletion time is chosen during the batch, so the expected line takes it from the cache.
  // This checks that r-c has one and that cache and file agree on it.
  std::vector<std::string> expected = {
      "r-a|S1|a.example|0|sa|-|0|-",         "r-b|S1|b.example|1|sb|-|0|-",
      "r-c|S2|c.example|0|sc|" + std::to_string(*cached[4].deletedDate) + "|0|sb",
      "r-t|S1|t.example|5|st|900|0|-",
  };
  // The new id differs on each run, so its line is added and then sorted into place to match the
  // query's order by id.
  expected.insert(expected.begin(), new_id + "|S1|new.example|2|sn|-|0|-");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(RulesInFile(), expected);
}

// An empty batch goes through the whole write, unlike a purge that finds nothing to remove, which
// does not raise the writing flag.
TEST_F(IxoSyncUrlRuleAccessTest, AnEmptyBatchStillSavesAndAnnounces) {
  IxoSyncUrlRuleAccess access(Runner(), Hooks());
  bool not_applied = true;
  UrlRuleBatchOutcome outcome;
  EXPECT_EQ(access.Apply({}, {}, &not_applied, &outcome), UrlRuleApplyError::None);
  EXPECT_FALSE(not_applied);
  EXPECT_EQ(writing_calls_, (std::vector<bool>{true, false}));
  EXPECT_EQ(rules_changed_, 1);
}

TEST_F(IxoSyncUrlRuleAccessTest, TheMergeCallbackRunsInsideTheBatchOnTheUserInterfaceThread) {
  IxoSyncUrlRuleAccess access(Runner(), Hooks());
  std::thread::id merged_on;
  std::vector<std::string> seen;
  const sync::UrlRuleMergeCallback merge = [&](const std::vector<LocalUrlRule>& rules) {
    merged_on = std::this_thread::get_id();
    // Records the sync ids in the order the callback gets them. The "-" stands for r-a, which has
    // none, and "sn" comes last although its Space is S1: the batch's own arrival has been applied
    // by then, but is not yet sorted in.
    for (const LocalUrlRule& rule : rules) seen.push_back(rule.syncId.value_or("-"));
    sync::UrlRuleMergeResult result;
    UrlRuleSyncOp drop;
    drop.kind = UrlRuleSyncOpKind::SoftDelete;
    drop.syncId = "sb";
    drop.mergePartnerSyncId = "sn";
    // The operations returned here join the running batch, so r-b is deleted in favour of the rule
    // that has just arrived with the same host.
    result.ops = {drop};
    result.mergeCount = 1;
    result.mergeFlag = true;
    return result;
  };
  bool not_applied = true;
  UrlRuleBatchOutcome outcome;
  EXPECT_EQ(access.Apply({Arrival("sn", "S1", "b.example")}, merge, &not_applied, &outcome),
            UrlRuleApplyError::None);
  EXPECT_EQ(merged_on, ui_.id());
  EXPECT_EQ(seen, (std::vector<std::string>{"-", "sb", "st", "sc", "sn"}))
      << "the loaded rules in Space, order and id order, then the batch's own";
  EXPECT_EQ(outcome.mergedCount, 1);
  EXPECT_TRUE(outcome.mergeChanged);
  const std::vector<std::string> stored = RulesInFile();
  // Four seeded rules and the arrival: a soft delete keeps its row.
  EXPECT_EQ(stored.size(), 5u);
  const auto b = std::find_if(stored.begin(), stored.end(),
                              [](const std::string& line) { return line.rfind("r-b|", 0) == 0; });
  ASSERT_NE(b, stored.end());
  EXPECT_EQ(b->rfind("r-b|S1|b.example|1|sb|", 0), 0u) << *b;
  // Without a deletion time the line would read "|sb|-|", so its absence shows that one was
  // stored. The last five characters checked next are the pending flag 0 and the partner "sn".
  EXPECT_EQ(b->find("|sb|-|"), std::string::npos) << "a deletion time was stored: " << *b;
  EXPECT_EQ(b->substr(b->size() - 5), "|0|sn") << "soft-deleted with its partner: " << *b;
}

// One refusal case: the operation that fails and the error it has to give. The name becomes part
// of the test's name, so it may hold only letters, digits and underscores and must be unique.
struct RefusedRuleBatch {
  const char* name;
  UrlRuleApplyError expected;
  UrlRuleSyncOp failing;
};

class IxoSyncUrlRuleRefusalTest : public IxoSyncUrlRuleAccessTest,
                                  public ::testing::WithParamInterface<RefusedRuleBatch> {};

// r-t exists but is deleted, so binding to it counts as a missing rule. "sc" already belongs to
// r-c. The last two arrivals are unusable by themselves: one host has nothing after its wildcard,
// and the other names no Space.
const RefusedRuleBatch kRefusedRuleBatches[] = {
    {"BindOfAMissingLocalRule", UrlRuleApplyError::LocalRuleMissing, Bind("nobody", "sx")},
    {"BindOfATombstone", UrlRuleApplyError::LocalRuleMissing, Bind("r-t", "sx")},
    {"BindToASyncIdAnotherRuleHas", UrlRuleApplyError::SyncIdTaken, Bind("r-a", "sc")},
    {"ArrivalWithAWildcardOnlyHost", UrlRuleApplyError::UnusableRule, Arrival("sw", "S2", "*.")},
    {"ArrivalWithoutATarget", UrlRuleApplyError::UnusableRule, Arrival("sw", "", "w.example")},
};

TEST_P(IxoSyncUrlRuleRefusalTest, TheBatchIsRefusedWithItsErrorAndNothingIsSaved) {
  IxoSyncUrlRuleAccess access(Runner(), Hooks());
  std::vector<LocalUrlRule> before;
  // Taken before the batch, to compare with the cache afterwards.
  ASSERT_TRUE(access.AllRules(&before));
  bool not_applied = true;
  UrlRuleBatchOutcome outcome;
  saves_seen_writing_.clear();
  // A valid arrival goes first, so a batch that was applied only up to the failing operation would
  // leave "first.example" behind.
  EXPECT_EQ(access.Apply({Arrival("first", "S1", "first.example"), GetParam().failing}, {},
                         &not_applied, &outcome),
            GetParam().expected);
  // The two answers are separate: a refused operation shows in the returned error, while
  // `not_applied` tells of a store that could not be reached or saved. A caller has to look at
  // both.
  EXPECT_FALSE(not_applied) << "the database was reached";
  EXPECT_TRUE(writing_calls_.empty()) << "a refused batch writes nothing";
  EXPECT_TRUE(saves_seen_writing_.empty());
  EXPECT_EQ(rules_changed_, 0);
  EXPECT_EQ(outcome.mergedCount, 0);
  EXPECT_TRUE(outcome.keptSyncIds.empty());
  std::vector<LocalUrlRule> cached;
  ASSERT_TRUE(access.CachedRules(&cached)) << "the cache is refreshed from the database";
  EXPECT_EQ(cached, before);
  EXPECT_EQ(RulesInFile(), (std::vector<std::string>{
                               "r-a|S1|a.example|0|-|-|0|-", "r-b|S1|b.example|1|sb|-|0|-",
                               "r-c|S2|c.example|0|sc|-|0|-", "r-t|S1|t.example|5|st|900|0|-"}));
}

INSTANTIATE_TEST_SUITE_P(Batches, IxoSyncUrlRuleRefusalTest,
                         ::testing::ValuesIn(kRefusedRuleBatches),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IxoSyncUrlRuleAccessTest, AFailedSaveIsGoneFromTheCacheAndNotAnnounced) {
  // A short wait lets the save give up soon while the test holds the write lock, so the test does
  // not sit out the usual timeout.
  OnUi([this] { store_->SetBusyTimeoutForTesting(20); });
  IxoSyncUrlRuleAccess access(Runner(), Hooks());
  bool not_applied = true;
  UrlRuleBatchOutcome outcome;
  {
    WriteLock lock(dir_ + "/LocalStore.sqlite");
    // The operations themselves are valid, so the error is None although nothing was saved; only
    // `not_applied` tells the difference.
    EXPECT_EQ(access.Apply({Arrival("sn", "S1", "n.example")}, {}, &not_applied, &outcome),
              UrlRuleApplyError::None);
  }
  EXPECT_TRUE(not_applied) << "a save that failed applied nothing";
  EXPECT_EQ(writing_calls_, (std::vector<bool>{true, false}));
  EXPECT_EQ(rules_changed_, 0);
  std::vector<LocalUrlRule> cached;
  ASSERT_TRUE(access.CachedRules(&cached));
  // The arrival had been applied in memory before the save failed, so its absence here shows that
  // the cache was put back to what the database holds.
  EXPECT_EQ(Ids(cached), (std::vector<std::string>{"r-a", "r-b", "r-t", "r-c"}));
}

TEST_F(IxoSyncUrlRuleAccessTest, APurgeWhoseSaveFailsRemovesNothingAndSaysSo) {
  OnUi([this] { store_->SetBusyTimeoutForTesting(20); });
  IxoSyncUrlRuleAccess access(Runner(), Hooks());
  {
    WriteLock lock(dir_ + "/LocalStore.sqlite");
    // r-t was deleted at 900, before the limit of 901, so only the failed save keeps it.
    EXPECT_EQ(access.PurgeSoftDeleted(901), 0);
  }
  std::vector<LocalUrlRule> cached;
  ASSERT_TRUE(access.CachedRules(&cached));
  EXPECT_EQ(Ids(cached), (std::vector<std::string>{"r-a", "r-b", "r-t", "r-c"}));
  // With the lock released the same call removes r-t, which shows that the failed purge had left
  // it in the store and not merely in the cache.
  EXPECT_EQ(access.PurgeSoftDeleted(901), 1);
}

TEST_F(IxoSyncUrlRuleAccessTest, PurgeAndHardDeleteRemoveOnlyWhatTheyName) {
  OnUi([this] {
    LocalStoreUrlRule& old = Put("r-old", "S2", "old.example", 3, "so");
    old.deletedDate = 899;
    store_->PutUrlRule(old);
    // This sync id is present but empty, unlike that of r-a, which has none. The two must not be
    // mixed up by the delete of an empty sync id below.
    Put("r-empty", "S2", "e.example", 4, "");
    ASSERT_TRUE(store_->Save());
  });
  IxoSyncUrlRuleAccess access(Runner(), Hooks());
  EXPECT_EQ(access.PurgeSoftDeleted(900), 1) << "deleted at 899 goes, at 900 stays";
  EXPECT_EQ(access.PurgeSoftDeleted(900), 0);
  EXPECT_EQ(rules_changed_, 0) << "only a batch announces";
  access.HardDelete("");
  std::vector<LocalUrlRule> cached;
  ASSERT_TRUE(access.CachedRules(&cached));
  EXPECT_EQ(Ids(cached), (std::vector<std::string>{"r-a", "r-b", "r-t", "r-c"}))
      << "an empty sync id removes only the rule whose sync id is present and empty";
  access.HardDelete("st");
  // Three pairs for four calls: the first purge, the delete of the empty sync id and the delete of
  // "st". The second purge adds none.
  EXPECT_EQ(writing_calls_, (std::vector<bool>{true, false, true, false, true, false}))
      << "the purge that removed nothing wrote nothing";
  EXPECT_EQ(RulesInFile(), (std::vector<std::string>{"r-a|S1|a.example|0|-|-|0|-",
                                                     "r-b|S1|b.example|1|sb|-|0|-",
                                                     "r-c|S2|c.example|0|sc|-|0|-"}));
}

TEST_F(IxoSyncUrlRuleAccessTest, PendingEditsClearWhileUnchangedAndPartnersDropOnRequest) {
  OnUi([this] {
    // Both rules start with a pending edit and a merge partner, so the different results below
    // come only from the later edit of r-c.
    for (const char* id : {"r-b", "r-c"}) {
      LocalStoreUrlRule rule = store_->urlRules().at(id);
      rule.pendingLocalEdit = true;
      rule.mergePartnerSyncId = "partner";
      rule.contentUpdatedDate = 50;
      store_->PutUrlRule(rule);
    }
    ASSERT_TRUE(store_->Save());
  });
  IxoSyncUrlRuleAccess access(Runner(), Hooks());
  std::vector<LocalUrlRule> rules;
  ASSERT_TRUE(access.AllRules(&rules));
  // Holds each rule as it looked when committed, keyed by sync id. A pending edit is cleared only
  // while the rule still matches this, or an edit made in the meantime would be taken as already
  // sent.
  std::map<std::string, sync::RuleProjection> committed;
  for (const LocalUrlRule& rule : rules) {
    if (rule.syncId && (*rule.syncId == "sb" || *rule.syncId == "sc")) {
      committed[*rule.syncId] = sync::ProjectLocalRule(rule);
    }
  }
  // r-c is edited again after the commit.
  OnUi([this] {
    LocalStoreUrlRule rule = store_->urlRules().at("r-c");
    rule.host = "edited.example";
    rule.contentUpdatedDate = 60;
    store_->PutUrlRule(rule);
    ASSERT_TRUE(store_->Save());
  });
  access.ClearPendingLocalEdits(committed, /*dropMergePartner=*/false);
  // r-b is unchanged and loses its pending flag; r-c was edited after the commit and keeps it.
  // Both keep their partner, as dropping was not asked for.
  EXPECT_EQ(RulesInFile(), (std::vector<std::string>{
                               "r-a|S1|a.example|0|-|-|0|-", "r-b|S1|b.example|1|sb|-|0|partner",
                               "r-c|S2|edited.example|0|sc|-|1|partner",
                               "r-t|S1|t.example|5|st|900|0|-"}));
  OnUi([this] { ASSERT_EQ(store_->Open(dir_), 0); });
  access.ClearPendingLocalEdits(committed, /*dropMergePartner=*/true);
  // The partner goes from r-c as well, though its pending flag stays at 1: dropping partners does
  // not depend on the rule being unchanged.
  EXPECT_EQ(RulesInFile(), (std::vector<std::string>{
                               "r-a|S1|a.example|0|-|-|0|-", "r-b|S1|b.example|1|sb|-|0|-",
                               "r-c|S2|edited.example|0|sc|-|1|-",
                               "r-t|S1|t.example|5|st|900|0|-"}));
}

TEST_F(IxoSyncUrlRuleAccessTest, AClosedStoreOrAClosureThatNeverRanAppliesNothing) {
  IxoSyncUrlRuleAccess access(Runner(), Hooks(/*with_optional=*/false));
  std::vector<LocalUrlRule> rules;
  ASSERT_TRUE(access.AllRules(&rules)) << "the optional hooks may be missing";
  // First the database is closed, then the user-interface side refuses.
  for (const bool refuse : {false, true}) {
    // Exactly one obstacle is in place per round: first the store is missing while closures run,
    // then the store is back but closures are refused.
    store_available_ = refuse;
    ui_.refuse = refuse;
    // Starts with one element, to show that a failed read leaves the caller's list alone.
    std::vector<LocalUrlRule> untouched(1);
    EXPECT_FALSE(access.AllRules(&untouched));
    EXPECT_EQ(untouched.size(), 1u);
    // The read before the loop had filled the cache; a failed read makes it invalid, so old rules
    // are not passed off as current.
    EXPECT_FALSE(access.CachedRules(&untouched));
    bool not_applied = false;
    UrlRuleBatchOutcome outcome;
    outcome.skippedEdits = 3;
    // Had this operation been looked at, it would give LocalRuleMissing. None together with
    // `not_applied` shows that the batch was not tried.
    EXPECT_EQ(access.Apply({Bind("nobody", "sx")}, {}, &not_applied, &outcome),
              UrlRuleApplyError::None);
    EXPECT_TRUE(not_applied);
    EXPECT_EQ(outcome.skippedEdits, 0) << "an empty outcome";
    // On a reachable store this limit would take r-t and the next call r-b, so the four rows
    // counted at the end show that neither ran.
    EXPECT_EQ(access.PurgeSoftDeleted(INT64_MAX), 0);
    access.HardDelete("sb");
    access.ClearPendingLocalEdits({}, true);
    EXPECT_FALSE(access.CachedRules(&untouched));
  }
  ui_.refuse = false;
  EXPECT_TRUE(writing_calls_.empty());
  EXPECT_EQ(RulesInFile().size(), 4u);
}

}  // namespace
}  // namespace ixo_client
