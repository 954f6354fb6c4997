// Rules of one identity between devices through the real engine and the
// tests' sync server, each device with its own real local database: rules
// edited offline on both sides into one site end as one survivor with the
// latest edit, a server edit of a rule merged away here goes onto the rule
// it was merged into unless the store would refuse its host, a rule
// deleted on the server but edited here stays and returns, and the plan a
// device makes for deletions of rules that belong to another (carried,
// parked or held back), what a carried edit is weighed against, what a
// landing reports for a batch the database
// refuses or leaves out of what it shows; and, on their own, the pointers
// that lead a merged rule to its survivor.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "ixo_local_store.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_test_server.h"
#include "ixo_sync_url_rule_device.h"
#include "ixo_sync_url_rule_kind.h"
#include "ixo_url_rule.h"

namespace ixo_client::sync {
namespace {

class IxoSyncUrlRuleMergeExchangeTest : public RuleExchangeTest {
 protected:
  void Rounds(const std::vector<RuleDevice*>& devices, int times) {
    for (int i = 0; i < times; ++i) {
      for (RuleDevice* device : devices) device->engine->RunLocalChangeRound();
    }
  }

  // Stores `rule` in A's database as edited at 500, with a row agreed on
  // `agreed` in rows_.
  void PutOnA(const LocalUrlRule& rule, std::optional<LocalUrlRule> agreed) {
    if (agreed) rows_[*rule.syncId] = AgreedRow(*agreed, WorkResolver());
    a_->ui.RunOnUiAndWait([&] {
      LocalStoreUrlRule stored;
      stored.id = rule.id;
      stored.syncId = rule.syncId;
      stored.spaceId = rule.spaceId;
      stored.host = rule.host;
      stored.askBeforeRouting = rule.askBeforeRouting;
      stored.deletedDate = rule.deletedDate;
      stored.pendingLocalEdit = rule.pendingLocalEdit;
      stored.mergePartnerSyncId = rule.mergePartnerSyncId;
      stored.contentUpdatedDate = 500;
      a_->store->PutUrlRule(stored);
      a_->saved = a_->store->Save();
    });
    ASSERT_TRUE(a_->saved);
  }

  // A rule A made and never synced.
  void PutUnsyncedOnA(const std::string& local_id, const std::string& host) {
    LocalUrlRule unsynced = WorkRule("s-x", host);
    unsynced.id = local_id;
    unsynced.syncId.reset();
    PutOnA(unsynced, std::nullopt);
  }

  // The payload of a rule of the Space "work" at rank "V".
  static std::string RankedPayload(const std::string& id, const std::string& host) {
    UrlRuleEntity entity = *EntityFromLocalRule(WorkRule(id, host), WorkResolver());
    entity.rank = SyncFieldValue::FromString("V");
    return EncodeEntityPayload(MakeUrlRulePayload(entity));
  }

  std::map<std::string, OwnedTableRow> rows_;
};

TEST_F(IxoSyncUrlRuleMergeExchangeTest, RulesEditedOfflineOnBothSidesIntoOneSiteEndAsOneSurvivor) {
  ThreeSyncedRules();
  // Offline, B turns its third rule into the first site; later A turns the
  // second into it too and asks before routing.
  b_->Edit("m-3", [](LocalStoreUrlRule& rule) { rule.host = "ONE.example."; });
  a_->Edit("m-2", [](LocalStoreUrlRule& rule) {
    rule.host = "One.Example";
    rule.askBeforeRouting = true;
  });
  Rounds({a_.get(), b_.get()}, 3);

  const std::vector<Rule> survivor = {{"m-1", "one.example", std::nullopt}};
  EXPECT_EQ(a_->RulesById(), survivor);
  EXPECT_EQ(b_->RulesById(), survivor);
  // The survivor carries the latest edit of the three.
  EXPECT_EQ(a_->AskOf("m-1"), std::optional<bool>(true));
  EXPECT_EQ(b_->AskOf("m-1"), std::optional<bool>(true));
  // The merged-away rules' deletions reached the server and are gone here.
  EXPECT_EQ(a_->AllRuleCount(), 1u);
  EXPECT_EQ(b_->AllRuleCount(), 1u);
  RuleDevice fresh(server_->BaseUrl(), "device-c");
  ASSERT_EQ(fresh.open_result, 0);
  fresh.engine->RunFullRound();
  EXPECT_EQ(fresh.RulesById(), survivor);
  EXPECT_EQ(fresh.AskOf("m-1"), std::optional<bool>(true));
}

TEST_F(IxoSyncUrlRuleMergeExchangeTest, AServerEditOfARuleMergedHereGoesOntoItsSurvivor) {
  ThreeSyncedRules();
  RuleDevice c(server_->BaseUrl(), "device-c");
  ASSERT_EQ(c.open_result, 0);
  c.engine->RunFullRound();
  ASSERT_EQ(c.RulesById().size(), 3u);

  // A turns the third rule into the second site; B folds it into the
  // second rule, but its deletion of the third does not reach the server.
  a_->Edit("m-3", [](LocalStoreUrlRule& rule) { rule.host = "two.example"; });
  a_->engine->RunLocalChangeRound();
  server_->Control("POST", "/control/fail", R"({"count":1,"contents":1})");
  b_->engine->RunLocalChangeRound();
  const std::vector<Rule> folded = {{"m-1", "one.example", std::nullopt},
                                    {"m-2", "two.example", std::nullopt}};
  ASSERT_EQ(b_->RulesById(), folded);
  ASSERT_TRUE(b_->kind->TableFile().Load(false, nullptr).rows.at("m-3").pendingDelete);

  // C, offline all along, edits the third rule later still and sends it.
  c.Edit("m-3", [](LocalStoreUrlRule& rule) {
    rule.host = "three.example";
    rule.askBeforeRouting = true;
  });
  c.engine->RunLocalChangeRound();

  // B gets C's copy of the rule it merged away: the rule it was merged
  // into takes it, and the merged rule stays gone.
  b_->engine->RunLocalChangeRound();
  const std::vector<Rule> carried = {{"m-1", "one.example", std::nullopt},
                                     {"m-2", "three.example", std::nullopt}};
  EXPECT_EQ(b_->RulesById(), carried);
  EXPECT_EQ(b_->AskOf("m-2"), std::optional<bool>(true));

  Rounds({b_.get(), &c, a_.get()}, 2);
  for (RuleDevice* device : {a_.get(), b_.get(), &c}) {
    EXPECT_EQ(device->RulesById(), carried);
    EXPECT_EQ(device->AskOf("m-2"), std::optional<bool>(true));
  }
  RuleDevice fresh(server_->BaseUrl(), "device-d");
  ASSERT_EQ(fresh.open_result, 0);
  fresh.engine->RunFullRound();
  EXPECT_EQ(fresh.RulesById(), carried);
}

TEST_F(IxoSyncUrlRuleMergeExchangeTest, AServerEditTheStoreWouldRefuseStaysOffItsSurvivor) {
  ThreeSyncedRules();
  RuleDevice c(server_->BaseUrl(), "device-c");
  ASSERT_EQ(c.open_result, 0);
  c.engine->RunFullRound();
  ASSERT_EQ(c.RulesById().size(), 3u);

  // B folds the third rule into the second; its deletion of the third does
  // not reach the server.
  a_->Edit("m-3", [](LocalStoreUrlRule& rule) { rule.host = "two.example"; });
  a_->engine->RunLocalChangeRound();
  server_->Control("POST", "/control/fail", R"({"count":1,"contents":1})");
  b_->engine->RunLocalChangeRound();
  const std::vector<Rule> folded = {{"m-1", "one.example", std::nullopt},
                                    {"m-2", "two.example", std::nullopt}};
  ASSERT_EQ(b_->RulesById(), folded);
  ASSERT_TRUE(b_->kind->TableFile().Load(false, nullptr).rows.at("m-3").pendingDelete);

  // C sends a later edit of the third rule to a host no rules editor takes
  // (a 70-letter label), along with an edit of the first.
  c.Edit("m-3", [](LocalStoreUrlRule& rule) { rule.host = std::string(70, 'a') + ".example"; });
  c.Edit("m-1", [](LocalStoreUrlRule& rule) { rule.host = "first.example"; });
  c.engine->RunLocalChangeRound();

  // B keeps the second rule as it is and takes the first's edit.
  b_->engine->RunLocalChangeRound();
  const std::vector<Rule> kept = {{"m-1", "first.example", std::nullopt},
                                  {"m-2", "two.example", std::nullopt}};
  EXPECT_EQ(b_->RulesById(), kept);
  EXPECT_EQ(b_->engine->last_round().outcome, RoundOutcome::kOk);
  b_->ui.RunOnUiAndWait([&] {
    for (const LocalStoreUrlRule& rule : b_->store->UrlRules(true)) {
      EXPECT_TRUE(IsUsableRuleHost(rule.host)) << rule.id << " " << rule.host;
    }
  });

  // The merged rule's deletion goes on and every device ends alike.
  Rounds({b_.get(), &c, a_.get()}, 2);
  for (RuleDevice* device : {a_.get(), b_.get(), &c}) EXPECT_EQ(device->RulesById(), kept);
}

TEST_F(IxoSyncUrlRuleMergeExchangeTest, ARuleDeletedOnTheServerButEditedHereStaysAndReturns) {
  ThreeSyncedRules();
  a_->SoftDelete("m-2");
  a_->engine->RunLocalChangeRound();
  // B edited the rule offline after A had deleted it.
  b_->Edit("m-2", [](LocalStoreUrlRule& rule) { rule.pathPrefix = "/kept"; });
  b_->engine->RunLocalChangeRound();
  const std::vector<Rule> kept = {{"m-1", "one.example", std::nullopt},
                                  {"m-2", "two.example", std::string("/kept")},
                                  {"m-3", "three.example", std::nullopt}};
  EXPECT_EQ(b_->RulesById(), kept);

  Rounds({b_.get(), a_.get()}, 2);
  EXPECT_EQ(a_->RulesById(), kept);
  EXPECT_EQ(b_->RulesById(), kept);
  RuleDevice fresh(server_->BaseUrl(), "device-c");
  ASSERT_EQ(fresh.open_result, 0);
  fresh.engine->RunFullRound();
  EXPECT_EQ(fresh.RulesById(), kept);
}

LocalUrlRule MergedInto(const std::string& sync_id, const std::string& partner) {
  LocalUrlRule rule = WorkRule(sync_id, "gone.example");
  rule.deletedDate = 5;
  rule.mergePartnerSyncId = partner;
  return rule;
}

TEST(IxoSyncUrlRuleMergePointersTest, AMergedRuleLeadsAlongItsPointersToTheSettledSurvivor) {
  const OwnerResolver resolver = WorkResolver();
  const LocalUrlRule survivor = WorkRule("s1", "a.example");
  LocalUrlRule editing = WorkRule("s5", "b.example");
  editing.pendingLocalEdit = true;
  const std::map<std::string, OwnedTableRow> rows = {{"s1", AgreedRow(survivor, resolver)},
                                                     {"s5", AgreedRow(editing, resolver)}};
  struct Case {
    const char* name;
    std::vector<LocalUrlRule> merged;
    std::map<std::string, std::string> partners;
  };
  const std::vector<Case> cases = {
      {"direct", {MergedInto("s2", "s1")}, {{"s2", "s1"}}},
      {"chain", {MergedInto("s3", "s2"), MergedInto("s2", "s1")}, {{"s2", "s1"}, {"s3", "s1"}}},
      {"longer chain",
       {MergedInto("s4", "s3"), MergedInto("s3", "s2"), MergedInto("s2", "s1")},
       {{"s2", "s1"}, {"s3", "s1"}, {"s4", "s1"}}},
      // A loop of pointers names no survivor, and neither does a chain
      // ending at a rule whose edit has not reached the server.
      {"loop", {MergedInto("s3", "s4"), MergedInto("s4", "s3")}, {}},
      {"unsettled end", {MergedInto("s3", "s2"), MergedInto("s2", "s5")}, {}},
  };
  for (const Case& c : cases) {
    std::vector<LocalUrlRule> rules = {survivor, editing};
    rules.insert(rules.end(), c.merged.begin(), c.merged.end());
    EXPECT_EQ(PartnersBySignature(rules, rows, resolver, {}), c.partners) << c.name;
  }
}

TEST(IxoSyncUrlRuleMergePointersTest, RulesOfOneIdentityPointAtTheSmallestSyncIdTheServerKnows) {
  const OwnerResolver resolver = WorkResolver();
  LocalUrlRule editing = WorkRule("s2", "a.example");
  editing.pendingLocalEdit = true;
  LocalUrlRule stale = WorkRule("s3", "a.example");
  stale.mergePartnerSyncId = "gone";
  LocalUrlRule kept = WorkRule("s4", "A.example.");
  kept.mergePartnerSyncId = "s2";
  const std::vector<LocalUrlRule> rules = {WorkRule("s1", "a.example"), editing, stale, kept,
                                           WorkRule("s9", "b.example")};
  UrlRuleMergeInputs inputs;
  inputs.serverKnownIds = {"s1", "s2", "s9"};
  // s3's pointer names no rule any more; s4 already points at a rule that
  // stays; the survivor itself and the rule of another site get nothing.
  EXPECT_EQ(MergePointerPass(rules, rules, inputs, resolver),
            (std::map<std::string, std::string>{{"s2", "s1"}, {"s3", "s1"}}));

  // One known id for a site points nothing.
  inputs.serverKnownIds = {"s1"};
  EXPECT_TRUE(MergePointerPass(rules, rules, inputs, resolver).empty());

  // A rule this landing moves to another site is matched by what it was:
  // with the rule it used to equal, it belongs to the smaller of the two.
  LocalUrlRule moved = WorkRule("s0", "c.example");
  inputs.serverKnownIds = {"s1"};
  inputs.landedIds = {"s0"};
  inputs.priorSignatures["s0"] = *SignatureOfLocalRule(WorkRule("s0", "a.example"), resolver);
  const std::vector<LocalUrlRule> after_move = {WorkRule("s1", "a.example"), moved};
  EXPECT_EQ(MergePointerPass(after_move, after_move, inputs, resolver),
            (std::map<std::string, std::string>{{"s1", "s0"}}));
}

TEST(IxoSyncUrlRuleMergePointersTest, AFoldRepointsRulesThatPointedAtTheRuleItMergedAway) {
  const OwnerResolver resolver = WorkResolver();
  LocalUrlRule editing = WorkRule("s3", "a.example");
  editing.pendingLocalEdit = true;
  editing.mergePartnerSyncId = "s2";
  LocalUrlRule lone = WorkRule("s7", "lone.example");
  lone.mergePartnerSyncId = "s6";
  const std::vector<LocalUrlRule> rules = {WorkRule("s1", "a.example"), WorkRule("s2", "a.example"),
                                           editing, lone};
  UrlRuleMergeInputs inputs;
  inputs.serverKnownIds = {"s1", "s2", "s3", "s7"};
  const UrlRuleMergeResult result =
      MergeUrlRuleDuplicates(rules, {"s1", "s2", "s7"}, {{"s1", 10}, {"s2", 10}}, resolver, inputs);
  EXPECT_EQ(result.mergeCount, 1);
  std::vector<std::tuple<UrlRuleSyncOpKind, std::string, std::optional<std::string>>> ops;
  for (const UrlRuleSyncOp& op : result.ops) ops.emplace_back(op.kind, op.syncId, op.mergePartnerSyncId);
  const decltype(ops) expected = {
      {UrlRuleSyncOpKind::SoftDelete, "s2", std::string("s1")},
      // Alone with its site, the settled rule forgets its partner.
      {UrlRuleSyncOpKind::SetMergePartner, "s7", std::nullopt},
      // The rule still being edited pointed at s2, which is gone: s1 now.
      {UrlRuleSyncOpKind::SetMergePartner, "s3", std::string("s1")},
  };
  EXPECT_EQ(ops, expected);

  // Applied, every rule of the site leads to the survivor.
  std::vector<LocalUrlRule> applied = rules;
  UrlRuleBatchOutcome outcome;
  ASSERT_EQ(ApplyUrlRuleOps(&applied, {}, [&](const std::vector<LocalUrlRule>&) { return result; },
                            [] { return std::string("new"); }, 1000, &outcome),
            UrlRuleApplyError::None);
  for (const LocalUrlRule& rule : applied) {
    if (*rule.syncId == "s2" || *rule.syncId == "s3") {
      EXPECT_EQ(rule.mergePartnerSyncId, std::optional<std::string>("s1")) << *rule.syncId;
    }
    if (*rule.syncId == "s7") {
      EXPECT_FALSE(rule.mergePartnerSyncId);
    }
  }

  // Before the device has drained a full replay nothing is folded; the
  // rules of the site only point at the smallest known id.
  inputs.mergeDuplicates = false;
  const UrlRuleMergeResult waiting =
      MergeUrlRuleDuplicates(rules, {"s1", "s2", "s7"}, {{"s1", 10}, {"s2", 10}}, resolver, inputs);
  ops.clear();
  for (const UrlRuleSyncOp& op : waiting.ops) ops.emplace_back(op.kind, op.syncId, op.mergePartnerSyncId);
  const decltype(ops) pointers_only = {
      {UrlRuleSyncOpKind::SetMergePartner, "s2", std::string("s1")}};
  EXPECT_EQ(ops, pointers_only);
  EXPECT_EQ(waiting.mergeCount, 0);
  EXPECT_FALSE(waiting.mergeFlag);
}

// The plan a device's real rule kind makes over its real database for
// rules deleted on the server or here while they belong to another rule of
// their identity.
TEST_F(IxoSyncUrlRuleMergeExchangeTest, DeletionsOfRulesThatBelongToAnotherAreCarriedOrWait) {
  const OwnerResolver resolver = WorkResolver();
  std::map<std::string, OwnedTableRow>& rows = rows_;
  auto put = [this](const LocalUrlRule& rule, std::optional<LocalUrlRule> agreed) {
    PutOnA(rule, std::move(agreed));
  };
  auto edited = [](LocalUrlRule rule) {
    rule.pendingLocalEdit = true;
    return rule;
  };
  put(WorkRule("p-1", "a.example"), WorkRule("p-1", "a.example"));
  // Deleted on the server: t-1 was edited here and its agreed identity is
  // p-1's; t-2 was edited here and is alone; t-3 is unchanged; t-4 was
  // edited here and points at w-2, whose own edit is still on its way.
  put(edited(WorkRule("t-1", "a.example", true)), WorkRule("t-1", "a.example"));
  put(edited(WorkRule("t-2", "b.example")), WorkRule("t-2", "b.example"));
  put(WorkRule("t-3", "c.example"), WorkRule("t-3", "c.example"));
  LocalUrlRule pointing = edited(WorkRule("t-4", "f.example"));
  pointing.mergePartnerSyncId = "w-2";
  put(pointing, WorkRule("t-4", "f.example"));
  put(edited(WorkRule("w-2", "f.example")), std::nullopt);
  // Merged away here and their deletions not yet sent: d-1 into p-1, d-2
  // into w-3, which still waits for the server.
  put(MergedInto("d-1", "p-1"), WorkRule("d-1", "a.example"));
  put(MergedInto("d-2", "w-3"), WorkRule("d-2", "e.example"));
  put(edited(WorkRule("w-3", "e.example")), std::nullopt);
  for (const char* id : {"d-1", "d-2"}) {
    rows[id].pendingDelete = true;
    rows[id].deleteDecidedAtMs = 900;
  }
  ASSERT_TRUE(a_->kind->RefreshLocal());

  OwnedPlanInput input;
  input.table.rows = rows;
  input.owners = WorkOwners();
  input.tombstonedKeys = {"t-1", "t-2", "t-3", "t-4"};
  input.hlcNow = 1000;
  for (const auto& [id, host] : std::vector<std::pair<std::string, std::string>>{
           {"d-1", "a.example"}, {"d-2", "e.example"}}) {
    UrlRuleEntity server = *EntityFromLocalRule(WorkRule(id, host, true), resolver);
    server.rank = SyncFieldValue::FromString("V");
    for (OptionalSyncFieldValue* field : {&server.host, &server.pathPrefix,
                                          &server.askBeforeRouting}) {
      field->Mutable().updatedAtMs = 800;
    }
    input.arrivals.push_back({EncodeEntityPayload(MakeUrlRulePayload(server)), "e-" + id, 2});
  }
  const OwnedPlanOutput plan = a_->kind->Plan(input);

  std::vector<std::tuple<std::string, int32_t, std::optional<std::string>>> actions;
  for (const OwnedAction& action : plan.actions) {
    actions.emplace_back(action.id, action.kind,
                         action.kind == kUrlRuleCarryToPartner ? action.extra : std::nullopt);
  }
  const decltype(actions) expected = {
      {"d-1", kUrlRuleCarryToPartner, std::string("p-1")},
      {"t-1", kUrlRuleCarryToPartner, std::string("p-1")},
      {"t-1", kOwnedRemoveOrphan, std::nullopt},
      {"t-3", kOwnedRemoveOrphan, std::nullopt},
  };
  EXPECT_EQ(actions, expected);
  // What is carried: the server's copy of d-1, the local state of t-1.
  for (const OwnedAction& action : plan.actions) {
    if (action.kind != kUrlRuleCarryToPartner) continue;
    const std::optional<UrlRuleEntity> carried = DecodeUrlRulePayload(*action.payload);
    ASSERT_TRUE(carried) << action.id;
    EXPECT_TRUE(carried->askBeforeRouting->bool_value) << action.id;
  }
  EXPECT_FALSE(plan.serverSnapshots.count("d-1"));
  EXPECT_EQ(plan.parked.count("d-2"), 1u);
  EXPECT_EQ(plan.deferredTombstones, std::set<std::string>{"t-4"});
  // t-2 changed here and has no rule to go to: kept, on record as such.
  EXPECT_EQ(plan.keptTombstones, std::set<std::string>{"t-2"});
  EXPECT_TRUE(plan.withdrawnDeletes.empty());
}

// Landing a deleted rule's state onto the rule it belongs to, on A's real
// database: when the rule here says something other than, and later than,
// what was carried, it stays; otherwise the partner takes the carried state
// and the rule goes.
TEST_F(IxoSyncUrlRuleMergeExchangeTest, ACarriedRuleGoesUnlessEditedHereAfterWhatWasCarried) {
  const OwnerResolver resolver = WorkResolver();
  struct Case {
    std::string n;  // names the case's two rules and their site
    int64_t carriedStamp;
    bool carriedAsk;
    bool kept;
  };
  for (const Case& c : {Case{"1", 400, false, true}, Case{"2", 600, true, false}}) {
    const std::string partner = "p-" + c.n;
    const std::string source = "t-" + c.n;
    const std::string site = "site" + c.n + ".example";
    PutOnA(WorkRule(partner, site), WorkRule(partner, site));
    // Edited here at 500 to ask before routing.
    PutOnA(WorkRule(source, site, true), WorkRule(source, site));
    ASSERT_TRUE(a_->kind->RefreshLocal()) << c.n;

    UrlRuleEntity carried = *EntityFromLocalRule(WorkRule(source, site, c.carriedAsk), resolver);
    carried.rank = SyncFieldValue::FromString("V");
    for (OptionalSyncFieldValue* field : {&carried.host, &carried.pathPrefix,
                                          &carried.askBeforeRouting}) {
      field->Mutable().updatedAtMs = c.carriedStamp;
    }
    OwnedLandingInput input;
    OwnedAction carry;
    carry.id = source;
    carry.kind = kUrlRuleCarryToPartner;
    carry.payload = EncodeEntityPayload(MakeUrlRulePayload(carried));
    carry.extra = partner;
    OwnedAction remove;
    remove.id = source;
    remove.kind = kOwnedRemoveOrphan;
    input.actions = {carry, remove};
    input.table.rows = rows_;
    input.owners = WorkOwners();
    const OwnedLandingOutcome outcome = a_->kind->Land(input);

    std::vector<std::string> left;
    std::optional<LocalUrlRule> partner_rule;
    for (const LocalUrlRule& rule : a_->kind->rules()) {
      if (rule.deletedDate || rule.host != site) continue;
      left.push_back(*rule.syncId);
      if (*rule.syncId == partner) partner_rule = rule;
    }
    std::sort(left.begin(), left.end());
    ASSERT_TRUE(partner_rule) << c.n;
    if (c.kept) {
      EXPECT_EQ(outcome.keptTombstones, std::set<std::string>{source}) << c.n;
      EXPECT_FALSE(outcome.landedKeys.count(source)) << c.n;
      EXPECT_EQ(left, (std::vector<std::string>{partner, source})) << c.n;
      EXPECT_FALSE(partner_rule->askBeforeRouting) << c.n;
    } else {
      EXPECT_TRUE(outcome.keptTombstones.empty()) << c.n;
      EXPECT_TRUE(outcome.landedKeys.count(source) && outcome.deletedKeys.count(source)) << c.n;
      EXPECT_EQ(left, std::vector<std::string>{partner}) << c.n;
      // The partner now says what was carried and sends it.
      EXPECT_TRUE(partner_rule->askBeforeRouting) << c.n;
      EXPECT_TRUE(partner_rule->pendingLocalEdit) << c.n;
    }
  }
}

// A carried edit is weighed against what its partner will say: a partner
// this landing also writes, whose new copy has no content stamp, keeps the
// stamp it was agreed on, so an edit older than that does not land on it.
TEST_F(IxoSyncUrlRuleMergeExchangeTest, ACarriedEditIsWeighedAgainstThePartnersLatestKnownStamp) {
  const OwnerResolver resolver = WorkResolver();
  struct Case {
    std::string n;  // names the case's rules and their site
    int64_t carriedStamp;
    bool taken;
  };
  for (const Case& c : {Case{"1", 400, false}, Case{"2", 800, true}}) {
    const std::string partner = "p-" + c.n;
    const std::string site = "weigh" + c.n + ".example";
    PutOnA(WorkRule(partner, site), WorkRule(partner, site));
    // Agreed with the server on a content edit made at 600.
    UrlRuleEntity agreed = *EntityFromLocalRule(WorkRule(partner, site), resolver);
    agreed.host.Mutable().updatedAtMs = 600;
    rows_[partner].reconciled = EncodeEntityPayload(MakeUrlRulePayload(agreed));
    rows_[partner].server = rows_[partner].reconciled;
    ASSERT_TRUE(a_->kind->RefreshLocal()) << c.n;

    UrlRuleEntity carried = *EntityFromLocalRule(WorkRule("t-" + c.n, site, true), resolver);
    carried.rank = SyncFieldValue::FromString("V");
    for (OptionalSyncFieldValue* field : {&carried.host, &carried.pathPrefix,
                                          &carried.askBeforeRouting}) {
      field->Mutable().updatedAtMs = c.carriedStamp;
    }
    OwnedAction update;
    update.id = partner;
    update.kind = kOwnedUpdate;
    update.payload = RankedPayload(partner, site);  // no stamps of its own
    OwnedAction carry;
    carry.id = "t-" + c.n;
    carry.kind = kUrlRuleCarryToPartner;
    carry.payload = EncodeEntityPayload(MakeUrlRulePayload(carried));
    carry.extra = partner;
    OwnedLandingInput input;
    input.actions = {update, carry};
    input.table.rows = rows_;
    input.owners = WorkOwners();
    const OwnedLandingOutcome outcome = a_->kind->Land(input);
    EXPECT_TRUE(outcome.landedKeys.count(partner)) << c.n;

    std::optional<LocalUrlRule> partner_rule;
    for (const LocalUrlRule& rule : a_->kind->rules()) {
      if (rule.syncId == std::optional<std::string>(partner)) partner_rule = rule;
    }
    ASSERT_TRUE(partner_rule) << c.n;
    EXPECT_EQ(partner_rule->askBeforeRouting, c.taken) << c.n;
    EXPECT_EQ(partner_rule->pendingLocalEdit, c.taken) << c.n;
  }
}

// A batch A's real database refuses for a sync id another rule holds can
// never land: every rule the batch decides is refused. An adoption whose
// local rule is gone is refused alone before any batch, and the rest lands.
TEST_F(IxoSyncUrlRuleMergeExchangeTest, ARefusedBatchIsRefusedOnlyForATakenSyncId) {
  PutOnA(WorkRule("s-1", "one.example"), WorkRule("s-1", "one.example"));
  PutUnsyncedOnA("local-2", "two.example");
  ASSERT_TRUE(a_->kind->RefreshLocal());
  const auto payload = RankedPayload;
  struct Case {
    std::string name;
    std::string boundLocalId;  // the local rule the adopted s-1 binds
    std::set<std::string> landed;
    std::set<std::string> refused;
  };
  for (const Case& c : {Case{"TakenSyncId", "local-2", {}, {"s-1", "s-3"}},
                        Case{"LocalRuleGone", "local-gone", {"s-3"}, {"s-1"}}}) {
    OwnedAction bind;
    bind.id = "s-1";
    bind.kind = kOwnedBind;
    bind.localRef = c.boundLocalId;
    bind.payload = payload("s-1", "one.example");
    OwnedAction create;
    create.id = "s-3";
    create.kind = kOwnedCreate;
    create.payload = payload("s-3", "three.example");
    OwnedLandingInput input;
    input.actions = {bind, create};
    input.table.rows = rows_;
    input.owners = WorkOwners();
    const OwnedLandingOutcome outcome = a_->kind->Land(input);
    EXPECT_EQ(outcome.landedKeys, c.landed) << c.name;
    EXPECT_EQ(outcome.excludedKeys, c.refused) << c.name;
    EXPECT_TRUE(outcome.heldKeys.empty()) << c.name;
    bool shown = false;
    for (const LocalUrlRule& rule : a_->kind->rules()) {
      if (rule.syncId == std::optional<std::string>("s-3")) shown = true;
      if (rule.id == "local-2") {
        EXPECT_FALSE(rule.syncId) << c.name;
      }
    }
    EXPECT_EQ(shown, c.landed.count("s-3") > 0) << c.name;
  }
}

// A rule deleted here meets the server's copy before the deletion went out:
// the local edit made after the deletion was decided brings it back, an
// older one leaves the deletion standing, counted as skipped. The plan does
// not raise the clock by what it merged.
TEST_F(IxoSyncUrlRuleMergeExchangeTest, APendingDeletionStandsUnlessEditedAfterItWasDecided) {
  PutOnA(WorkRule("s-1", "one.example"), WorkRule("s-1", "one.example"));
  ASSERT_TRUE(a_->kind->RefreshLocal());
  struct Case {
    const char* name;
    int64_t decidedAt;
    int32_t skips;
    bool withdrawn;
  };
  for (const Case& c : {Case{"decided after the edit", 500, 1, false},
                        Case{"decided before the edit", 499, 0, true}}) {
    OwnedPlanInput input;
    input.table.rows = rows_;
    input.table.rows["s-1"].pendingDelete = true;
    input.table.rows["s-1"].deleteDecidedAtMs = c.decidedAt;
    input.owners = WorkOwners();
    // The server's copy, its host edited at 500.
    UrlRuleEntity edited = *EntityFromLocalRule(WorkRule("s-1", "one.example"), WorkResolver());
    edited.rank = SyncFieldValue::FromString("V");
    edited.host.Mutable().updatedAtMs = 500;
    PlannedArrival arrival;
    arrival.payload = EncodeEntityPayload(MakeUrlRulePayload(edited));
    arrival.serverId = "e-s-1";
    arrival.version = 2;
    input.arrivals.push_back(std::move(arrival));
    input.hlcNow = 2000000;
    const OwnedPlanOutput plan = a_->kind->Plan(input);
    EXPECT_EQ(plan.skips, c.skips) << c.name;
    EXPECT_EQ(plan.withdrawnDeletes.count("s-1") > 0, c.withdrawn) << c.name;
    EXPECT_EQ(plan.maxStamp, 0) << c.name;
  }
}

// Each action that cannot land fails alone, before the batch: a payload that
// is no rule or a move that names no owner is refused, an owner this device
// lacks waits; a key that failed is skipped by its later actions, and the
// batch's other rules land.
TEST_F(IxoSyncUrlRuleMergeExchangeTest, AnActionThatCannotLandFailsAloneBeforeTheBatch) {
  const OwnerResolver resolver = WorkResolver();
  PutOnA(WorkRule("s-1", "one.example"), WorkRule("s-1", "one.example"));
  ASSERT_TRUE(a_->kind->RefreshLocal());
  const auto action = [&](const std::string& id, int32_t kind, const std::string& owner) {
    UrlRuleEntity entity = *EntityFromLocalRule(WorkRule(id, id + ".example"), resolver);
    entity.rank = SyncFieldValue::FromString("V");
    entity.targetSpaceUuid = SyncFieldValue::FromString(owner);
    OwnedAction made;
    made.id = id;
    made.kind = kind;
    made.payload = EncodeEntityPayload(MakeUrlRulePayload(entity));
    return made;
  };
  struct Case {
    std::string name;
    std::vector<OwnedAction> actions;
    std::set<std::string> refused;
    std::set<std::string> waiting;
    std::string lands;  // a rule of the same batch
  };
  OwnedAction junk = action("bad", kOwnedCreate, "uuid-work");
  junk.payload = "not a payload \xff";
  OwnedAction move = action("moved", kOwnedMove, "uuid-work");
  move.extra.reset();
  const Case cases[] = {
      {"APayloadThatIsNoRule", {junk}, {"bad"}, {}, "ok1"},
      {"AMoveWithoutOwnerAndItsLaterUpdate",
       {move, action("moved", kOwnedUpdate, "uuid-work")}, {"moved"}, {}, "ok2"},
      {"AnOwnerThisDeviceLacks", {action("far", kOwnedCreate, "uuid-elsewhere")}, {}, {"far"},
       "ok3"},
  };
  for (const Case& c : cases) {
    OwnedLandingInput input;
    input.actions = c.actions;
    input.actions.push_back(action(c.lands, kOwnedCreate, "uuid-work"));
    input.table.rows = rows_;
    input.owners = WorkOwners();
    const OwnedLandingOutcome outcome = a_->kind->Land(input);
    EXPECT_EQ(outcome.landedKeys, std::set<std::string>{c.lands}) << c.name;
    EXPECT_EQ(outcome.excludedKeys, c.refused) << c.name;
    EXPECT_EQ(outcome.heldKeys, c.waiting) << c.name;
    for (const LocalUrlRule& rule : a_->kind->rules()) {
      EXPECT_FALSE(rule.syncId && (c.refused.count(*rule.syncId) || c.waiting.count(*rule.syncId)))
          << c.name << " " << *rule.syncId;
    }
  }
}

// A landed rule takes its place by rank among every live rule of its Space:
// a rule this device made and never synced has no rank and goes first.
TEST_F(IxoSyncUrlRuleMergeExchangeTest, ALandedRuleIsPlacedAmongEveryRuleOfItsSpace) {
  PutOnA(WorkRule("s-1", "one.example"), WorkRule("s-1", "one.example"));
  PutUnsyncedOnA("local-u", "mine.example");
  ASSERT_TRUE(a_->kind->RefreshLocal());
  OwnedAction create;
  create.id = "s-20";
  create.kind = kOwnedCreate;
  create.payload = RankedPayload("s-20", "new.example");
  OwnedLandingInput input;
  input.actions = {create};
  input.table.rows = rows_;
  input.owners = WorkOwners();
  const OwnedLandingOutcome outcome = a_->kind->Land(input);
  ASSERT_EQ(outcome.landedKeys, std::set<std::string>{"s-20"});
  std::vector<std::pair<int32_t, std::string>> order;
  for (const LocalUrlRule& rule : a_->kind->rules()) {
    if (!rule.deletedDate && rule.spaceId == "work") order.emplace_back(rule.sortOrder, rule.host);
  }
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (std::vector<std::pair<int32_t, std::string>>{
                       {0, "mine.example"}, {1, "one.example"}, {2, "new.example"}}));
}

// A landing with nothing to apply still runs the batch, so rules that became
// one identity in the store since the kind last read it are folded; only
// rules the round's plan found settled are, so one whose server copy the
// server deleted in that round stays.
TEST_F(IxoSyncUrlRuleMergeExchangeTest, ALandingWithoutActionsStillFoldsDuplicates) {
  struct Case {
    std::string n;  // names the case's rules and their site
    bool bothSettled;
    std::vector<std::string> live;
  };
  for (const Case& c : {Case{"1", true, {"s1-1"}}, Case{"2", false, {"s2-1", "s2-2"}}}) {
    const std::string first = "s" + c.n + "-1";
    const std::string second = "s" + c.n + "-2";
    const std::string site = "fold" + c.n + ".example";
    PutOnA(WorkRule(first, site), WorkRule(first, site));
    PutOnA(WorkRule(second, "b" + c.n + ".example"), WorkRule(second, "b" + c.n + ".example"));
    ASSERT_TRUE(a_->kind->RefreshLocal()) << c.n;
    PutOnA(WorkRule(second, site), std::nullopt);  // after the kind's read
    OwnedLandingInput input;
    input.table.rows = rows_;
    input.owners = WorkOwners();
    // Settled when the round was planned.
    input.landingIds = {first};
    if (c.bothSettled) input.landingIds.insert(second);
    input.hasDrainedFullReplay = true;
    const OwnedLandingOutcome outcome = a_->kind->Land(input);
    EXPECT_EQ(outcome.merges, c.bothSettled ? 1 : 0) << c.n;
    std::vector<std::string> live;
    for (const LocalUrlRule& rule : a_->kind->rules()) {
      if (!rule.deletedDate && rule.host == site) live.push_back(*rule.syncId);
    }
    std::sort(live.begin(), live.end());
    EXPECT_EQ(live, c.live) << c.n;
  }
}

// After a batch A's real database took, only what it shows counts as landed:
// a rule the batch's duplicate merge folded away waits for a later round.
TEST_F(IxoSyncUrlRuleMergeExchangeTest, ALandedRuleTheStoreNoLongerShowsWaits) {
  const OwnerResolver resolver = WorkResolver();
  PutOnA(WorkRule("s-1", "a.example"), WorkRule("s-1", "a.example"));
  PutOnA(WorkRule("s-2", "a.example"), WorkRule("s-2", "a.example"));
  ASSERT_TRUE(a_->kind->RefreshLocal());
  const auto action = [&](const std::string& id, const std::string& host, int32_t kind) {
    UrlRuleEntity entity = *EntityFromLocalRule(WorkRule(id, host), resolver);
    entity.rank = SyncFieldValue::FromString("V");
    OwnedAction made;
    made.id = id;
    made.kind = kind;
    made.payload = EncodeEntityPayload(MakeUrlRulePayload(entity));
    return made;
  };
  OwnedLandingInput input;
  input.actions = {action("s-2", "a.example", kOwnedUpdate),
                   action("s-3", "three.example", kOwnedCreate)};
  input.table.rows = rows_;
  input.owners = WorkOwners();
  input.landingIds = {"s-1", "s-2"};  // settled when the round was planned
  input.hasDrainedFullReplay = true;
  const OwnedLandingOutcome outcome = a_->kind->Land(input);

  ASSERT_EQ(outcome.merges, 1);
  EXPECT_EQ(outcome.landedKeys, std::set<std::string>{"s-3"});
  EXPECT_EQ(outcome.heldKeys, std::set<std::string>{"s-2"});
  EXPECT_TRUE(outcome.excludedKeys.empty());
  EXPECT_EQ(outcome.reconciledSnapshots.count("s-3"), 1u);
  EXPECT_EQ(outcome.reconciledSnapshots.count("s-2"), 0u);
}

}  // namespace
}  // namespace ixo_client::sync
