// The URL-rule kind between two devices through the real engine and the
// tests' sync server, each with its own real local database behind the real
// rule access: rules follow with their edits and deletions, rules made
// offline on both sides for one site become one survivor, one made offline
// here is adopted into the server's rule with what the merge kept, a chain of rules
// edited into one identity folds into one, an arriving rule that fails
// validation is refused and counted, and one the rule store would refuse is
// refused alone while the others land, as are stored rules it would no
// longer take.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "ixo_encoding.h"
#include "ixo_key_sealing.h"
#include "ixo_local_store.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_test_server.h"
#include "ixo_sync_url_rule_device.h"
#include "ixo_sync_url_rule_kind.h"

namespace ixo_client::sync {
namespace {

class IxoSyncUrlRuleKindExchangeTest : public RuleExchangeTest {
 protected:
  // Stores a rule as another client would have committed it.
  void PutOnServer(const std::string& id, const std::string& host,
                   const std::string& target = kMemoryKindSpace) {
    UrlRuleEntity rule;
    rule.id = id;
    rule.host = SyncFieldValue::FromString(host);
    rule.host.Mutable().updatedAtMs = 10;
    rule.pathPrefix = SyncFieldValue::FromString("");
    SyncFieldValue ask;
    ask.SetBool(false);
    rule.askBeforeRouting = ask;
    rule.targetSpaceUuid = SyncFieldValue::FromString(target);
    rule.rank = SyncFieldValue::FromString("V");
    rule.createdAtMs = 5;
    server_->Control("POST", "/control/put",
                     "{\"tag\":\"" + ClientTagHash(UrlRuleEntityKey(id)) +
                         "\",\"sealedPayload\":\"" +
                         Base64Encode(*SealEntityPayload(MakeUrlRulePayload(rule), kRuleDeviceKey)) + "\"}");
  }
};

TEST_F(IxoSyncUrlRuleKindExchangeTest, RulesFollowWithTheirEditsOrderAndDeletions) {
  a_->Put("l1", "rule-1", "Mail.Example.", std::nullopt, 0);
  a_->Put("l2", "rule-2", "docs.example", std::string("/team"), 1);
  a_->engine->RunFullRound();
  EXPECT_EQ(a_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(a_->Counters().upsertsCommitted, 2);
  b_->engine->RunFullRound();
  const std::vector<Rule> both = {{"rule-1", "mail.example", std::nullopt},
                                  {"rule-2", "docs.example", std::string("/team")}};
  EXPECT_EQ(b_->Rules(), both);

  // The committed edits are no longer pending on A.
  a_->ui.RunOnUiAndWait([&] {
    for (const LocalStoreUrlRule& rule : a_->store->UrlRules(false)) {
      EXPECT_FALSE(rule.pendingLocalEdit) << rule.id;
    }
  });

  // An edit and a reorder on B reach A.
  b_->ui.RunOnUiAndWait([&] {
    std::vector<LocalStoreUrlRule> rules = b_->store->UrlRules(true);
    for (LocalStoreUrlRule& rule : rules) {
      if (rule.syncId == "rule-2") {
        rule.host = "wiki.example";
        rule.sortOrder = 0;
      } else {
        rule.sortOrder = 1;
      }
      rule.contentUpdatedDate = ixo_sync_test::WallClockNowMs();
      rule.pendingLocalEdit = true;
      b_->store->PutUrlRule(rule);
    }
    b_->saved = b_->store->Save();
  });
  ASSERT_TRUE(b_->saved);
  b_->engine->RunLocalChangeRound();
  a_->engine->RunLocalChangeRound();
  // A's own rule keeps the text A typed; what sync writes is folded.
  const std::vector<Rule> edited = {{"rule-2", "wiki.example", std::string("/team")},
                                    {"rule-1", "Mail.Example.", std::nullopt}};
  EXPECT_EQ(a_->Rules(), edited);

  // A deletion on A: committed, then gone for good on both.
  a_->SoftDelete("rule-1");
  a_->engine->RunLocalChangeRound();
  EXPECT_EQ(a_->AllRuleCount(), 1u);
  b_->engine->RunLocalChangeRound();
  const std::vector<Rule> left = {edited[0]};
  EXPECT_EQ(b_->Rules(), left);
}

TEST_F(IxoSyncUrlRuleKindExchangeTest, RulesMadeOfflineOnBothSidesForOneSiteBecomeOne) {
  a_->Put("la", "sync-a", "Docs.Example");
  b_->Put("lb", "sync-b", "docs.example.");
  b_->Put("lc", "sync-c", "other.example");
  a_->engine->RunFullRound();
  b_->engine->RunFullRound();
  a_->engine->RunLocalChangeRound();
  b_->engine->RunLocalChangeRound();
  const std::vector<Rule> one = {{"sync-a", "docs.example", std::nullopt},
                                 {"sync-c", "other.example", std::nullopt}};
  std::vector<Rule> on_a = a_->Rules();
  std::vector<Rule> on_b = b_->Rules();
  std::sort(on_a.begin(), on_a.end(), [](const Rule& x, const Rule& y) { return x.syncId < y.syncId; });
  std::sort(on_b.begin(), on_b.end(), [](const Rule& x, const Rule& y) { return x.syncId < y.syncId; });
  EXPECT_EQ(on_a, one);
  EXPECT_EQ(on_b, one);
  // B's own copy was adopted into A's rule: the local row kept its id.
  bool kept_row = false;
  b_->ui.RunOnUiAndWait([&] {
    auto it = b_->store->urlRules().find("lb");
    kept_row = it != b_->store->urlRules().end() && it->second.syncId == "sync-a";
  });
  EXPECT_TRUE(kept_row);
  EXPECT_FALSE(b_->kind->TableFile().Load(false, nullptr).rows.count("sync-b"));
}

// A rule made offline here that says what a server rule says is counted as
// adopted, and takes what the merge of both kept of the server's copy: its
// earlier creation.
TEST_F(IxoSyncUrlRuleKindExchangeTest, AnAdoptedRuleTakesWhatTheMergeKeptOfTheServersCopy) {
  PutOnServer("srv-1", "docs.example");
  b_->Put("lb", "sync-b", "Docs.Example");
  b_->engine->RunFullRound();
  EXPECT_EQ(b_->Counters().matched, 1);
  std::optional<LocalStoreUrlRule> adopted;
  b_->ui.RunOnUiAndWait([&] {
    auto it = b_->store->urlRules().find("lb");
    if (it != b_->store->urlRules().end()) adopted = it->second;
  });
  ASSERT_TRUE(adopted);
  EXPECT_EQ(adopted->syncId.value_or(""), "srv-1");
  EXPECT_EQ(adopted->createdDate, 5);
  EXPECT_EQ(adopted->host, "docs.example");
  EXPECT_FALSE(b_->kind->TableFile().Load(false, nullptr).rows.count("sync-b"));
}

TEST_F(IxoSyncUrlRuleKindExchangeTest, AChainOfRulesEditedIntoOneIdentityFoldsIntoOneSurvivor) {
  ThreeSyncedRules();
  // Offline on B, the second and third rules are edited to say what the
  // first says, one after the other.
  for (const char* id : {"m-3", "m-2"}) {
    b_->Edit(id, [](LocalStoreUrlRule& rule) { rule.host = "ONE.example"; });
  }
  int32_t merged = 0;
  for (int round = 0; round < 2; ++round) {
    b_->engine->RunLocalChangeRound();
    merged += b_->Counters().merged;
  }
  a_->engine->RunLocalChangeRound();
  const std::vector<Rule> survivor = {{"m-1", "one.example", std::nullopt}};
  EXPECT_EQ(b_->Rules(), survivor);
  EXPECT_EQ(a_->Rules(), survivor);
  EXPECT_EQ(merged, 2);
  EXPECT_EQ(b_->AllRuleCount(), 1u);
}

TEST_F(IxoSyncUrlRuleKindExchangeTest, AnArrivingRuleThatFailsValidationIsRefusedAndCounted) {
  b_->Put("mine", "keep-1", "keep.example");
  b_->engine->RunFullRound();
  PutOnServer("bad-host", "*.");
  PutOnServer("bad:port", "example.com:8080");
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->Counters().rejected, 2);
  const std::vector<Rule> mine = {{"keep-1", "keep.example", std::nullopt}};
  EXPECT_EQ(b_->Rules(), mine);
}

TEST_F(IxoSyncUrlRuleKindExchangeTest, ARuleTheStoreWouldRefuseIsRefusedAloneAndHoldsNothingBack) {
  b_->Put("mine", "keep-1", "keep.example");
  b_->engine->RunFullRound();
  // Valid on the wire, but no rules editor would take a 70-letter label.
  PutOnServer("good", "good.example");
  PutOnServer("long", std::string(70, 'a') + ".example");
  b_->engine->RunLocalChangeRound();
  const std::vector<Rule> landed = {{"good", "good.example", std::nullopt},
                                    {"keep-1", "keep.example", std::nullopt}};
  EXPECT_EQ(b_->RulesById(), landed);
  EXPECT_EQ(b_->AllRuleCount(), 2u) << "the refused rule is not stored, not even deleted";
  EXPECT_EQ(b_->Counters().rejected, 1);
  {
    const OwnedTable table = b_->kind->TableFile().Load(true, nullptr);
    auto good = table.rows.find("good");
    ASSERT_NE(good, table.rows.end());
    EXPECT_TRUE(good->second.reconciled.has_value());
    EXPECT_FALSE(good->second.pendingApply.has_value());
    auto bad = table.rows.find("long");
    EXPECT_TRUE(bad == table.rows.end() || !bad->second.pendingApply)
        << "the refused rule does not wait to be tried again";
  }

  // The next round lands what arrives next: nothing waits behind the
  // refused rule.
  PutOnServer("later", "later.example");
  b_->engine->RunLocalChangeRound();
  const std::vector<Rule> later = {{"good", "good.example", std::nullopt},
                                   {"keep-1", "keep.example", std::nullopt},
                                   {"later", "later.example", std::nullopt}};
  EXPECT_EQ(b_->RulesById(), later);
  EXPECT_EQ(b_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(b_->Counters().rejected, 0) << "the refused rule is not tried again until it changes";
}

TEST_F(IxoSyncUrlRuleKindExchangeTest, StoredRulesTheStoreWouldNoLongerTakeHoldNoRoundBack) {
  // Two rules for one site, stored and sent before the store refused such
  // a host; the later edit asks before routing, so folding them would
  // change the survivor's content.
  const std::string unusable = std::string(70, 'a') + ".example";
  b_->Put("l1", "old-1", unusable);
  b_->Put("l2", "old-2", unusable);
  b_->Edit("old-2", [](LocalStoreUrlRule& rule) { rule.askBeforeRouting = true; });
  b_->engine->RunFullRound();
  b_->engine->RunLocalChangeRound();

  PutOnServer("later", "later.example");
  b_->engine->RunLocalChangeRound();
  const std::vector<Rule> landed = {{"later", "later.example", std::nullopt},
                                    {"old-1", unusable, std::nullopt},
                                    {"old-2", unusable, std::nullopt}};
  EXPECT_EQ(b_->RulesById(), landed) << "the arriving rule lands; the stored ones stay";
  EXPECT_EQ(b_->engine->last_round().outcome, RoundOutcome::kOk);
  EXPECT_EQ(b_->AskOf("old-1"), std::optional<bool>(false));
  EXPECT_EQ(b_->AskOf("old-2"), std::optional<bool>(true));
  const OwnedTable table = b_->kind->TableFile().Load(true, nullptr);
  auto later = table.rows.find("later");
  ASSERT_NE(later, table.rows.end());
  EXPECT_TRUE(later->second.reconciled.has_value());
  EXPECT_FALSE(later->second.pendingApply.has_value());
}

TEST_F(IxoSyncUrlRuleKindExchangeTest, ALandingWhoseSaveFailsDeletesNothingAnywhere) {
  ThreeSyncedRules();
  // A fourth rule arrives while B's database is locked by another writer:
  // the landing's save fails.
  a_->Put("l4", "m-4", "four.example");
  a_->engine->RunLocalChangeRound();
  b_->ui.RunOnUiAndWait([&] { b_->store->SetBusyTimeoutForTesting(20); });
  {
    WriteLock lock(TestWideToUtf8(b_->dir.Child(L"LocalStore.sqlite")));
    b_->engine->RunLocalChangeRound();
  }
  EXPECT_EQ(b_->RulesById().size(), 3u) << "the locked database took nothing";
  // The next rounds land it; none of them takes the unsaved rule for a
  // local deletion.
  b_->engine->RunLocalChangeRound();
  b_->engine->RunLocalChangeRound();
  a_->engine->RunLocalChangeRound();
  const std::vector<Rule> four = {{"m-1", "one.example", std::nullopt},
                                  {"m-2", "two.example", std::nullopt},
                                  {"m-3", "three.example", std::nullopt},
                                  {"m-4", "four.example", std::nullopt}};
  EXPECT_EQ(b_->RulesById(), four);
  EXPECT_EQ(a_->RulesById(), four);
}

TEST_F(IxoSyncUrlRuleKindExchangeTest, RulesWhoseTargetsNameEachOtherAreRefusedNotParked) {
  b_->Put("mine", "keep-1", "keep.example");
  b_->engine->RunFullRound();
  PutOnServer("loop-a", "a.example", "loop-b");
  PutOnServer("loop-b", "b.example", "loop-a");
  // A rule for a Space this device does not know yet waits for it.
  PutOnServer("waits", "w.example", "uuid-later");
  b_->engine->RunLocalChangeRound();
  EXPECT_EQ(b_->Counters().rejected, 2);
  const OwnedTable table = b_->kind->TableFile().Load(true, nullptr);
  for (const char* id : {"loop-a", "loop-b"}) {
    auto row = table.rows.find(id);
    EXPECT_TRUE(row == table.rows.end() || !row->second.pendingApply) << id << " was parked";
  }
  auto waiting = table.rows.find("waits");
  ASSERT_NE(waiting, table.rows.end());
  EXPECT_TRUE(waiting->second.pendingApply.has_value());
  EXPECT_EQ(waiting->second.pendingOwnerUuid, "uuid-later");
  const std::vector<Rule> mine = {{"keep-1", "keep.example", std::nullopt}};
  EXPECT_EQ(b_->Rules(), mine);
}

TEST(IxoSyncUrlRuleSignaturesTest, SignaturesFoldTheHostAndPathAndNameTheOwner) {
  OwnedOwnerMaps maps;
  maps.spaceGlobalByLocal["work"] = "uuid-work";
  maps.spaceLocalByGlobal["uuid-work"] = "work";
  maps.liveSpaceGlobals = {"uuid-work"};
  maps.spaceGlobalByLocal["old"] = "uuid-old";
  maps.spaceLocalByGlobal["uuid-old"] = "old";
  const OwnerResolver resolver = maps.Resolver();
  LocalUrlRule rule;
  rule.spaceId = "work";
  rule.host = " Docs.Example. ";
  rule.pathPrefix = "docs";
  const std::optional<RuleSignature> signature = SignatureOfLocalRule(rule, resolver);
  ASSERT_TRUE(signature);
  EXPECT_EQ(*signature, (RuleSignature{"docs.example", std::string("/docs"), "uuid-work"}));

  rule.spaceId = "space.incognito";
  EXPECT_EQ(OwnerKeyForRule(rule, resolver), "incognito-space");
  rule.spaceId = "space.incognito.2";
  EXPECT_FALSE(OwnerKeyForRule(rule, resolver));
  EXPECT_FALSE(EntityFromLocalRule(rule, resolver));
  rule.spaceId = "old";  // deleted here
  EXPECT_FALSE(SignatureOfLocalRule(rule, resolver));
  EXPECT_TRUE(MakeRuleSignature("a", std::nullopt, "uuid-elsewhere", resolver));

  UrlRuleEntity entity;
  entity.host = SyncFieldValue::FromString("docs.example");
  entity.pathPrefix = SyncFieldValue::FromString("");
  entity.targetSpaceUuid = SyncFieldValue::FromString("uuid-work");
  EXPECT_EQ(SignatureOfEntity(entity, resolver),
            (RuleSignature{"docs.example", std::nullopt, "uuid-work"}));
  EXPECT_TRUE((RuleSignature{"a", std::nullopt, "o"} < RuleSignature{"a", std::string("/"), "o"}));
}

TEST(IxoSyncUrlRuleSignaturesTest, StampsMakeTheLaterEditWin) {
  LocalUrlRule rule;
  rule.spaceId = "work";
  rule.host = "a.example";
  rule.createdDate = 100;
  UrlRuleEntity base;
  base.host = SyncFieldValue::FromString("a.example");
  base.pathPrefix = SyncFieldValue::FromString("");
  base.targetSpaceUuid = SyncFieldValue::FromString("uuid-work");
  const UrlRuleEntity fresh = StampRuleEntity(base, std::nullopt, rule, "V", 7, 0, 0);
  EXPECT_EQ(fresh.host->updatedAtMs, 100);
  EXPECT_EQ(fresh.targetSpaceUuid->updatedAtMs, 100);
  EXPECT_EQ(fresh.rank->updatedAtMs, 0);
  const UrlRuleEntity floor = StampRuleEntity(base, std::nullopt, rule, "V", 7, 500, 0);
  EXPECT_EQ(floor.host->updatedAtMs, 501);

  UrlRuleEntity previous = fresh;
  previous.host.Mutable().updatedAtMs = std::numeric_limits<int64_t>::max();
  UrlRuleEntity changed = base;
  changed.host = SyncFieldValue::FromString("b.example");
  const UrlRuleEntity bumped = StampRuleEntity(changed, previous, rule, "V", 7, 0, 0);
  EXPECT_EQ(bumped.host->updatedAtMs, std::numeric_limits<int64_t>::max());
  // Same content keeps the previous stamp; a new rank takes the rank time.
  previous.host.Mutable().updatedAtMs = 40;
  const UrlRuleEntity same = StampRuleEntity(base, previous, rule, "k", 900, 0, 0);
  EXPECT_EQ(same.host->updatedAtMs, 40);
  EXPECT_EQ(same.rank->updatedAtMs, 900);
}

TEST(IxoSyncUrlRuleKindTest, ValidationRefusesBadIdsRanksAndHosts) {
  struct Case {
    std::string id, rank, host;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"r1", "V", "example.com", true},       {"with:colon", "V", "example.com", true},
      {"Upper", "V", "example.com", false},   {"a b", "V", "example.com", false},
      {"r1", "", "example.com", false},       {"r1", "V0", "example.com", false},
      {"r1", "V", "*", false},                {"r1", "V", "*.", false},
      {"r1", "V", "a.com/path", false},       {"r1", "V", "a.com:8080", false},
      {"r1", "V", "[::1]", true},             {"r1", "V", "APP:notes", true},
      {"r1", "V", "app:no:te", false},
  };
  for (const Case& c : cases) {
    UrlRuleEntity entity;
    entity.id = c.id;
    entity.rank = SyncFieldValue::FromString(c.rank);
    entity.host = SyncFieldValue::FromString(c.host);
    EXPECT_EQ(!ValidateUrlRule(entity).has_value(), c.accepted) << c.id << " " << c.rank << " "
                                                               << c.host;
  }
}

TEST(IxoSyncUrlRuleKindTest, DuplicatesFoldIntoTheSmallestSyncIdWithTheLatestContent) {
  const OwnerResolver resolver = WorkResolver();
  const auto rule = WorkRule;
  LocalUrlRule editing = rule("s0", "a.example", false);
  editing.pendingLocalEdit = true;
  const std::vector<LocalUrlRule> rules = {rule("s2", "A.example", true), rule("s1", "a.example", false),
                                           rule("s3", "a.example.", false), editing,
                                           rule("s9", "b.example", false)};
  const UrlRuleMergeResult result = MergeUrlRuleDuplicates(
      rules, {"s1", "s2", "s3", "s9"}, {{"s1", 10}, {"s2", 30}, {"s3", 20}}, resolver);
  ASSERT_EQ(result.ops.size(), 3u);
  // s2 was edited last: its ask flag goes to the survivor s1.
  EXPECT_EQ(result.ops[0].kind, UrlRuleSyncOpKind::SetContent);
  EXPECT_EQ(result.ops[0].syncId, "s1");
  EXPECT_TRUE(result.ops[0].askBeforeRouting);
  EXPECT_EQ(result.ops[0].contentUpdatedDate, 30);
  EXPECT_EQ(result.ops[1].kind, UrlRuleSyncOpKind::SoftDelete);
  EXPECT_EQ(result.ops[1].syncId, "s2");
  EXPECT_EQ(result.ops[1].mergePartnerSyncId, "s1");
  EXPECT_EQ(result.ops[2].syncId, "s3");
  EXPECT_EQ(result.mergeCount, 2);
  // The rule with an edit on its way is left alone.
  for (const UrlRuleSyncOp& op : result.ops) EXPECT_NE(op.syncId, "s0");

  // Applied, the survivor alone routes the site.
  std::vector<LocalUrlRule> applied = rules;
  UrlRuleBatchOutcome outcome;
  ASSERT_EQ(ApplyUrlRuleOps(&applied, {},
                            [&](const std::vector<LocalUrlRule>&) { return result; },
                            [] { return std::string("new"); }, 1000, &outcome),
            UrlRuleApplyError::None);
  int live = 0;
  for (const LocalUrlRule& r : applied) live += !r.deletedDate && r.host == "a.example";
  EXPECT_EQ(live, 2);  // the survivor and the rule still being edited
  EXPECT_EQ(outcome.mergedCount, 2);
}

TEST(IxoSyncUrlRuleKindTest, MergeCandidatesAreRulesWhosePartnerStillWaitsForTheServer) {
  const OwnerResolver resolver = WorkResolver();
  auto rule = [](const std::string& sync_id, const std::string& host) {
    return WorkRule(sync_id, host);
  };
  auto agreed_row = [&](const LocalUrlRule& r) { return AgreedRow(r, resolver); };
  LocalUrlRule settled = rule("s1", "a.example");
  LocalUrlRule editing = rule("s2", "a.example");
  editing.pendingLocalEdit = true;
  std::map<std::string, OwnedTableRow> rows = {{"s1", agreed_row(settled)},
                                               {"s2", agreed_row(rule("s2", "b.example"))}};
  // s1 is settled and agreed as a.example; the only other rule saying so
  // has an edit on its way: s1 waits for it.
  EXPECT_EQ(MergeCandidateIds(rows, {settled, editing}, resolver, {}),
            (std::set<std::string>{"s1"}));
  // Both settled with the same agreed identity: paired, neither waits.
  LocalUrlRule done = rule("s2", "a.example");
  rows["s2"] = agreed_row(done);
  EXPECT_TRUE(MergeCandidateIds(rows, {settled, done}, resolver, {}).empty());
  EXPECT_EQ(PartnersBySignature({settled, done}, rows, resolver, {}),
            (std::map<std::string, std::string>{{"s1", "s2"}, {"s2", "s1"}}));
  // A soft-deleted rule pointing at a live partner that still waits for the
  // server is a candidate; pointing at a settled one, it is paired.
  rows["s2"] = agreed_row(rule("s2", "b.example"));
  LocalUrlRule merged = rule("s3", "c.example");
  merged.deletedDate = 5;
  merged.mergePartnerSyncId = "s2";
  EXPECT_TRUE(MergeCandidateIds(rows, {settled, editing, merged}, resolver, {}).count("s3"));
  merged.mergePartnerSyncId = "s1";
  EXPECT_FALSE(MergeCandidateIds(rows, {settled, editing, merged}, resolver, {}).count("s3"));
}

}  // namespace
}  // namespace ixo_client::sync
