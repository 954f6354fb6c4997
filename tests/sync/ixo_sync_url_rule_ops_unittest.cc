// The URL-rule batch: what each op does to the working list, the Spaces it
// renumbers, all-or-nothing on an error, the merge callback's second round
// and the projections that tell a rule edited since its commit.
#include "ixo_sync_url_rule_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ixo_client::sync {
namespace {

// An empty sync_id leaves syncId unset, as on rule "d" of the fixture, which gives the tests a
// purely local rule to bind. createdDate is 10 here and 20 in Fields, so a rule whose fields were
// replaced can be told from one that kept its own.
LocalUrlRule Rule(const std::string& id, const std::string& sync_id, const std::string& space,
                  const std::string& host, int32_t order) {
  LocalUrlRule rule;
  rule.id = id;
  if (!sync_id.empty()) rule.syncId = sync_id;
  rule.spaceId = space;
  rule.host = host;
  rule.sortOrder = order;
  rule.createdDate = 10;
  return rule;
}

// The path "docs/" is left unnormalised on purpose, since an upsert is expected to store "/docs".
// The three dates differ from each other so that a mixed-up assignment would show.
UrlRuleSyncFields Fields(const std::string& sync_id, const std::string& space,
                         const std::string& host, int32_t order = 0) {
  UrlRuleSyncFields fields;
  fields.syncId = sync_id;
  fields.spaceId = space;
  fields.host = host;
  fields.pathPrefix = "docs/";
  fields.sortOrder = order;
  fields.createdDate = 20;
  fields.contentUpdatedDate = 30;
  fields.targetUpdatedDate = 40;
  return fields;
}

UrlRuleSyncOp Op(UrlRuleSyncOpKind kind, const std::string& sync_id) {
  UrlRuleSyncOp op;
  op.kind = kind;
  op.syncId = sync_id;
  return op;
}

UrlRuleSyncOp Upsert(UrlRuleSyncOpKind kind, UrlRuleSyncFields fields) {
  // The sync id is copied out of fields before the next line moves from it; the other order could
  // read an emptied string.
  UrlRuleSyncOp op = Op(kind, fields.syncId);
  op.fields = std::move(fields);
  return op;
}

// id@space#order per rule, in list order; "~" marks a tombstone.
std::string Shape(const std::vector<LocalUrlRule>& rules) {
  // One string compares list order, Space, number and tombstone together: rule "a" of the fixture
  // gives "a@S1#5", and "a@S1#5~" once it is soft-deleted.
  std::string out;
  for (const LocalUrlRule& rule : rules) {
    if (!out.empty()) out += " ";
    out += rule.id + "@" + rule.spaceId + "#" + std::to_string(rule.sortOrder) +
           (rule.deletedDate ? "~" : "");
  }
  return out;
}

// The list, the outcome and the id counter outlive a single Run, so a second batch in a test
// starts from what the first one left. gtest builds a new fixture for each test.
class IxoUrlRuleOpsTest : public ::testing::Test {
 protected:
  UrlRuleApplyError Run(const std::vector<UrlRuleSyncOp>& ops,
                        const UrlRuleMergeCallback& merge = {}) {
    // The first rule a test creates becomes "new-1", and a failed batch does not wind the counter
    // back. The fixed 777 is the time a soft delete writes to deletedDate.
    return ApplyUrlRuleOps(&rules_, ops, merge, [this] { return "new-" + std::to_string(++ids_); },
                           /*nowMs=*/777, &outcome_);
  }

  // Two Spaces whose sort orders have gaps, so renumbering shows.
  std::vector<LocalUrlRule> rules_ = {
      Rule("a", "sa", "S1", "a.example", 5), Rule("b", "sb", "S1", "b.example", 9),
      Rule("c", "sc", "S2", "c.example", 4), Rule("d", "", "S2", "d.example", 8)};
  // A batch that fails must leave this alone, so a test can plant a value here before a run that
  // is meant to fail.
  UrlRuleBatchOutcome outcome_;
  int ids_ = 0;
};

// One op, applied alone to the fixture's list, and the Shape it must leave behind.
struct RenumberCase {
  const char* name;
  UrlRuleSyncOp op;
  const char* shape;
};

// WithParamInterface adds the parameter alone, because the base fixture already derives from
// testing::Test; TestWithParam would bring in a second Test base.
class IxoUrlRuleRenumberTest : public IxoUrlRuleOpsTest,
                               public ::testing::WithParamInterface<RenumberCase> {};

UrlRuleSyncOp SortOp(const std::string& sync_id, int32_t order) {
  UrlRuleSyncOp op = Op(UrlRuleSyncOpKind::SetSortOrder, sync_id);
  op.sortOrder = order;
  return op;
}
// Without fields a bind attaches the sync id to the rule with this local id; with fields, as
// below, it can also move that rule to another Space.
UrlRuleSyncOp Bind(const std::string& local_id, const std::string& sync_id) {
  UrlRuleSyncOp op = Op(UrlRuleSyncOpKind::BindLocalRule, sync_id);
  op.localId = local_id;
  return op;
}
UrlRuleSyncOp BindWithFields(const std::string& local_id, UrlRuleSyncFields fields) {
  UrlRuleSyncOp op = Bind(local_id, fields.syncId);
  op.fields = std::move(fields);
  return op;
}

// A touched Space is ordered by its sort orders and numbered from 0. In the first case S1 holds a
// at 5, b at 9 and the arriving rule at 7, which gives a 0, new-1 1 and b 2, while S2 keeps 4 and
// 8. In the move case S2 holds c 4, a 6 and d 8, which become 0, 1 and 2, and b, left alone in S1,
// drops to 0. The list order itself stays: a moved rule keeps its place and a new one goes to the
// end.
const RenumberCase kRenumberCases[] = {
    {"NewRuleRenumbersItsSpace",
     Upsert(UrlRuleSyncOpKind::UpsertRenumberTarget, Fields("sn", "S1", "n.example", 7)),
     "a@S1#0 b@S1#2 c@S2#4 d@S2#8 new-1@S1#1"},
    {"MoveRenumbersBothSpaces",
     Upsert(UrlRuleSyncOpKind::UpsertRenumberOnMove, Fields("sa", "S2", "a.example", 6)),
     "a@S2#1 b@S1#0 c@S2#0 d@S2#2"},
    {"StayingInItsSpaceRenumbersNothing",
     Upsert(UrlRuleSyncOpKind::UpsertRenumberOnMove, Fields("sa", "S1", "a.example", 11)),
     "a@S1#11 b@S1#9 c@S2#4 d@S2#8"},
    {"RenumberBothTouchesTheOldSpaceEvenWhenItStays",
     Upsert(UrlRuleSyncOpKind::UpsertRenumberBoth, Fields("sc", "S2", "c.example", 9)),
     "a@S1#5 b@S1#9 c@S2#1 d@S2#0"},
    {"SortOrderRenumbersTheRulesSpace", SortOp("sb", 1), "a@S1#1 b@S1#0 c@S2#4 d@S2#8"},
    {"RemoveRenumbersTheFormerSpace", Op(UrlRuleSyncOpKind::Remove, "sc"),
     "a@S1#5 b@S1#9 d@S2#0"},
    {"BindingWithFieldsMovesTheLocalRule",
     BindWithFields("d", Fields("sd", "S1", "d.example", 7)), "a@S1#0 b@S1#2 c@S2#0 d@S1#1"},
    {"SoftDeleteLeavesTheTombstonesOrder", Op(UrlRuleSyncOpKind::SoftDelete, "sa"),
     "a@S1#5~ b@S1#0 c@S2#4 d@S2#8"},
};

TEST_P(IxoUrlRuleRenumberTest, OnlyTouchedSpacesGetFreshSortOrders) {
  ASSERT_EQ(Run({GetParam().op}), UrlRuleApplyError::None);
  EXPECT_EQ(Shape(rules_), GetParam().shape);
}

// The case name becomes part of the test name, so it must be unique in the table and consist of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Ops, IxoUrlRuleRenumberTest, ::testing::ValuesIn(kRenumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IxoUrlRuleOpsTest, UpsertFoldsTheHostAndRevivesATombstone) {
  // The rule starts out with a deletion time, a merge partner and a pending edit, so the checks
  // can tell which of the three an upsert clears and which it keeps.
  rules_[0].deletedDate = 50;
  rules_[0].mergePartnerSyncId = "sb";
  rules_[0].pendingLocalEdit = true;
  // The sync id matches an existing rule, tombstone or not, so the upsert reuses local id "a"
  // instead of asking for a new one.
  ASSERT_EQ(Run({Upsert(UrlRuleSyncOpKind::UpsertRenumberTarget,
                        Fields("sa", "S2", "  WWW.Example.COM. ", 3))}),
            UrlRuleApplyError::None);
  const LocalUrlRule& a = rules_[0];
  EXPECT_EQ(a.id, "a");
  EXPECT_EQ(a.host, "www.example.com");
  EXPECT_EQ(a.pathPrefix, "/docs");
  EXPECT_EQ(a.spaceId, "S2");
  EXPECT_EQ(a.createdDate, 20);
  EXPECT_EQ(a.contentUpdatedDate, 30);
  EXPECT_EQ(a.targetUpdatedDate, 40);
  EXPECT_FALSE(a.deletedDate.has_value());
  EXPECT_FALSE(a.mergePartnerSyncId.has_value());
  EXPECT_TRUE(a.pendingLocalEdit) << "an upsert keeps the pending local edit";
}

TEST_F(IxoUrlRuleOpsTest, AFailingBindLeavesTheListAndOutcomeUntouched) {
  const std::vector<LocalUrlRule> before = rules_;
  // No batch here would count 42 replayed edits, so the value survives only if a failed run writes
  // nothing to the outcome.
  outcome_.replayedEdits = 42;
  const UrlRuleSyncOp first =
      Upsert(UrlRuleSyncOpKind::UpsertRenumberTarget, Fields("sn", "S1", "n.example"));
  // The upsert in front would succeed on its own, so the bind fails after work has already been
  // done; the comparison with the old list shows that this work is thrown away.
  EXPECT_EQ(Run({first, Bind("nobody", "sx")}), UrlRuleApplyError::LocalRuleMissing);
  EXPECT_EQ(rules_, before);
  EXPECT_EQ(outcome_.replayedEdits, 42);
  // "sa" already belongs to rule "a", and a bind must not give a second rule the same sync id.
  EXPECT_EQ(Run({first, Bind("d", "sa")}), UrlRuleApplyError::SyncIdTaken);
  EXPECT_EQ(rules_, before);
  rules_[3].deletedDate = 1;
  EXPECT_EQ(Run({Bind("d", "sx")}), UrlRuleApplyError::LocalRuleMissing) << "a tombstone";
  rules_[3].deletedDate.reset();
  // A rule that already carries the sync id binds without looking further.
  ASSERT_EQ(Run({Bind("a", "sa"), Bind("d", "sd")}), UrlRuleApplyError::None);
  EXPECT_EQ(rules_[3].syncId, "sd");
}

TEST_F(IxoUrlRuleOpsTest, AnArrivingRuleTheEditorWouldRefuseFailsTheBatch) {
  const std::vector<LocalUrlRule> before = rules_;
  // These hosts hold nothing but blanks, wildcards and dots. A valid upsert goes first in each
  // batch, so each pass also checks that the rule it would add is dropped again.
  for (const char* host : {"", "  ", "*", "*.*", ".*."}) {
    EXPECT_EQ(Run({Upsert(UrlRuleSyncOpKind::UpsertRenumberTarget, Fields("sn", "S1", "ok.example")),
                   Upsert(UrlRuleSyncOpKind::UpsertRenumberOnMove, Fields("sa", "S1", host))}),
              UrlRuleApplyError::UnusableRule)
        << "host '" << host << "'";
    EXPECT_EQ(rules_, before);
  }
  EXPECT_EQ(Run({Upsert(UrlRuleSyncOpKind::UpsertRenumberTarget, Fields("sn", "", "ok.example"))}),
            UrlRuleApplyError::UnusableRule)
      << "no target Space";
  // Changing the content of an existing rule goes through the same check as an upsert, so an
  // unusable host cannot get in that way either.
  UrlRuleSyncOp content = Op(UrlRuleSyncOpKind::SetContent, "sa");
  content.host = "*";
  EXPECT_EQ(Run({content}), UrlRuleApplyError::UnusableRule);
  EXPECT_EQ(rules_, before);
  content.host = "app:Notes";
  content.askBeforeRouting = true;
  content.contentUpdatedDate = 90;
  ASSERT_EQ(Run({content}), UrlRuleApplyError::None) << "an application rule is usable";
  EXPECT_EQ(rules_[0].host, "app:notes");
  EXPECT_TRUE(rules_[0].askBeforeRouting);
  EXPECT_EQ(Shape(rules_), Shape(before)) << "content changes renumber nothing";
}

TEST_F(IxoUrlRuleOpsTest, SoftDeleteKeepsTheFirstTimeAndTakesEachMergePartner) {
  UrlRuleSyncOp del = Op(UrlRuleSyncOpKind::SoftDelete, "sb");
  del.mergePartnerSyncId = "sa";
  ASSERT_EQ(Run({del}), UrlRuleApplyError::None);
  EXPECT_EQ(rules_[1].deletedDate, 777);
  // The rule is already a tombstone when the second delete comes at time 999: the partner changes
  // from sa to sc, the deletion time stays at 777.
  del.mergePartnerSyncId = "sc";
  ASSERT_EQ(ApplyUrlRuleOps(&rules_, {del}, {}, [] { return std::string("x"); }, 999, &outcome_),
            UrlRuleApplyError::None);
  EXPECT_EQ(rules_[1].deletedDate, 777);
  EXPECT_EQ(rules_[1].mergePartnerSyncId, "sc");
  // The op names no partner, and that clears the stored one rather than leaving it as it was.
  ASSERT_EQ(Run({Op(UrlRuleSyncOpKind::SetMergePartner, "sb")}), UrlRuleApplyError::None);
  EXPECT_FALSE(rules_[1].mergePartnerSyncId.has_value());
}

TEST_F(IxoUrlRuleOpsTest, RemoveTakesEveryRuleOfTheSyncIdUnlessAReplayKeptIt) {
  // This rule shares sync id "sa" with rule "a" but sits in the other Space, so a removal that
  // stopped at the first match would leave it behind.
  rules_.push_back(Rule("a2", "sa", "S2", "a.example", 1));
  ASSERT_EQ(Run({Op(UrlRuleSyncOpKind::Remove, "sa")}), UrlRuleApplyError::None);
  EXPECT_EQ(Shape(rules_), "b@S1#0 c@S2#4 d@S2#8");

  // The partner sc was edited after the projection was taken: its removal
  // in the same batch would lose that edit.
  rules_[1].contentUpdatedDate = 500;
  // After the removal the list is b, c, d, so rules_[1] is c. Its projection is set back to 400
  // while the rule says 500, which is how an edit made after the projection looks.
  UrlRuleSyncOp replay = Op(UrlRuleSyncOpKind::ReplayLocalEdit, "sb");
  replay.partnerSyncId = "sc";
  replay.projection = ProjectLocalRule(rules_[1]);
  replay.projection.contentUpdatedDate = 400;
  replay.projection.targetUpdatedDate = 10;
  ASSERT_EQ(Run({replay, Op(UrlRuleSyncOpKind::Remove, "sc")}), UrlRuleApplyError::None);
  EXPECT_EQ(outcome_.keptSyncIds, (std::set<std::string>{"sc"}));
  EXPECT_EQ(outcome_.replayedEdits, 0);
  EXPECT_NE(Shape(rules_).find("c@S2"), std::string::npos);

  // Unchanged since the projection: the edit is carried and the partner goes.
  replay.projection.contentUpdatedDate = 600;
  // The projection's 600 is not older than the rule's 500, so removing sc loses nothing. The
  // outcome describes this batch alone: the sync id kept by the previous run is gone from
  // keptSyncIds.
  ASSERT_EQ(Run({replay, Op(UrlRuleSyncOpKind::Remove, "sc")}), UrlRuleApplyError::None);
  EXPECT_TRUE(outcome_.keptSyncIds.empty());
  EXPECT_EQ(outcome_.replayedEdits, 1);
  EXPECT_EQ(Shape(rules_).find("c@S2"), std::string::npos);
  EXPECT_EQ(rules_[0].host, "c.example");
  EXPECT_EQ(rules_[0].spaceId, "S2") << "the target moved with the newer projection";
  EXPECT_TRUE(rules_[0].pendingLocalEdit);
}

// Content and target are judged apart, each against the rule's own date and the op's base. Content
// at 150 beats the rule's 100 but not the base of 200, so the host stays; the target at 150 beats
// 100, and the rule moves to S2.
TEST_F(IxoUrlRuleOpsTest, ReplayTakesOnlyWhatIsNewerThanBothBases) {
  rules_[0].contentUpdatedDate = 100;
  rules_[0].targetUpdatedDate = 100;
  UrlRuleSyncOp replay = Op(UrlRuleSyncOpKind::ReplayLocalEdit, "sa");
  replay.projection.host = "New.Example";
  replay.projection.contentUpdatedDate = 150;
  replay.projection.spaceId = "S2";
  replay.projection.targetUpdatedDate = 150;
  replay.baseContentUpdatedDate = 200;  // the server's content is newer
  // Unlike a bind, a replay for a sync id that no rule carries does not fail the batch; it is
  // counted as skipped.
  ASSERT_EQ(Run({replay, Op(UrlRuleSyncOpKind::ReplayLocalEdit, "missing")}),
            UrlRuleApplyError::None);
  EXPECT_EQ(rules_[0].host, "a.example");
  EXPECT_EQ(rules_[0].spaceId, "S2");
  EXPECT_EQ(rules_[0].targetUpdatedDate, 150);
  EXPECT_TRUE(rules_[0].pendingLocalEdit);
  EXPECT_EQ(outcome_.replayedEdits, 1);
  EXPECT_EQ(outcome_.skippedEdits, 2) << "one for the old content, one for the missing rule";
  // The projection brings no sort order, so a takes its 5 along and lands between c at 4 and d at
  // 8.
  EXPECT_EQ(Shape(rules_), "a@S2#1 b@S1#0 c@S2#0 d@S2#2");
}

TEST_F(IxoUrlRuleOpsTest, TheMergeCallbackSeesTheBatchAndAddsItsOwnOps) {
  std::vector<std::string> seen;
  // The callback runs after the batch's own ops, which is why it sees new-1 and can delete it by
  // its sync id.
  const UrlRuleMergeCallback merge = [&](const std::vector<LocalUrlRule>& rules) {
    for (const LocalUrlRule& rule : rules) seen.push_back(rule.id);
    UrlRuleMergeResult result;
    result.ops = {Op(UrlRuleSyncOpKind::SoftDelete, "sn")};
    result.mergeCount = 3;
    // No op touches S2; naming it here is what gets c and d renumbered to 0 and 1.
    result.spaceIds = {"S2"};
    result.mergeFlag = true;
    return result;
  };
  ASSERT_EQ(Run({Upsert(UrlRuleSyncOpKind::UpsertRenumberTarget, Fields("sn", "S1", "n.example"))},
                merge),
            UrlRuleApplyError::None);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "d", "new-1"}));
  EXPECT_EQ(outcome_.mergedCount, 3);
  EXPECT_TRUE(outcome_.mergeChanged);
  EXPECT_EQ(Shape(rules_), "a@S1#0 b@S1#1 c@S2#0 d@S2#1 new-1@S1#0~");

  const UrlRuleMergeCallback failing = [](const std::vector<LocalUrlRule>&) {
    UrlRuleMergeResult result;
    result.ops = {Bind("nobody", "sz")};
    return result;
  };
  const std::vector<LocalUrlRule> before = rules_;
  // The removal succeeds and only the op returned by the callback fails, yet the removal is undone
  // too: both rounds stand or fall together.
  EXPECT_EQ(Run({Op(UrlRuleSyncOpKind::Remove, "sa")}, failing),
            UrlRuleApplyError::LocalRuleMissing);
  EXPECT_EQ(rules_, before);
}

TEST_F(IxoUrlRuleOpsTest, PendingEditsClearOnlyWhileTheRuleIsAsCommitted) {
  LocalUrlRule& a = rules_[0];
  a.pendingLocalEdit = true;
  a.mergePartnerSyncId = "sb";
  a.contentUpdatedDate = 70;
  const RuleProjection committed = ProjectLocalRule(a);
  EXPECT_TRUE(RuleCoveredByProjection(&a, committed));
  EXPECT_FALSE(RuleCoveredByProjection(nullptr, committed));

  a.contentUpdatedDate = 71;  // edited again since the commit
  EXPECT_FALSE(RuleCoveredByProjection(&a, committed));
  // The result tells whether anything changed, not whether the edit was cleared. Here 71 differs
  // from the committed 70, so the pending flag stays, but dropping the partner already makes it
  // true.
  EXPECT_TRUE(ClearLandedPendingEdit(rules_, "sa", committed, /*dropMergePartner=*/true));
  EXPECT_TRUE(a.pendingLocalEdit);
  EXPECT_FALSE(a.mergePartnerSyncId.has_value());
  EXPECT_FALSE(ClearLandedPendingEdit(rules_, "sa", committed, true)) << "nothing left";

  a.contentUpdatedDate = 70;
  RuleProjection no_order = committed;
  no_order.sortOrder.reset();
  // A projection without a sort order does not match a rule that has one, so the flag stays.
  EXPECT_FALSE(ClearLandedPendingEdit(rules_, "sa", no_order, false));
  // The merge partner was dropped after this projection was taken and the rule still matches, so
  // the partner plays no part in the comparison.
  EXPECT_TRUE(ClearLandedPendingEdit(rules_, "sa", committed, false));
  EXPECT_FALSE(a.pendingLocalEdit);
  EXPECT_FALSE(ClearLandedPendingEdit(rules_, "unknown", committed, true));
  a.deletedDate = 5;
  EXPECT_FALSE(RuleCoveredByProjection(&a, committed)) << "a tombstone matches nothing";
}

}  // namespace
}  // namespace ixo_client::sync
