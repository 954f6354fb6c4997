// One device of the URL-rule exchange tests: the real engine with the
// URL-rule kind over a real local database behind the real rule access,
// and the edits a person makes in the rules editor.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ixo_local_store.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_store_device.h"
#include "ixo_sync_test_server.h"
#include "ixo_sync_url_rule_access.h"
#include "ixo_sync_url_rule_kind.h"

namespace ixo_client::sync {

inline const std::vector<uint8_t> kRuleDeviceKey(32, 0x54);

// A rule as a test names it.
struct Rule {
  std::string syncId;
  std::string host;
  std::optional<std::string> path;
  bool operator==(const Rule&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rule& rule) {
  return out << "{" << rule.syncId << ", " << rule.host << ", " << rule.path.value_or("-") << "}";
}

struct RuleDevice : SyncStoreDevice {
  RuleDevice(const std::string& base_url, const std::string& client_id)
      : SyncStoreDevice(base_url, client_id, kRuleDeviceKey),
        table_file(dir.Child(L"urlrules-cursors.json")),
        access(std::make_unique<IxoSyncUrlRuleAccess>(Runner(), StoreHooks())),
        kind(std::make_unique<UrlRuleOwnedKind>(access.get(), &table_file)) {
    Build({kind.get()});
  }
  ~RuleDevice() override { engine.reset(); }

  // A rule as the rules editor leaves it: a sync id and a pending edit.
  void Put(const std::string& id, const std::string& sync_id, const std::string& host,
           std::optional<std::string> path = std::nullopt, int32_t order = 0) {
    ui.RunOnUiAndWait([&] {
      LocalStoreUrlRule rule;
      auto existing = store->urlRules().find(id);
      if (existing != store->urlRules().end()) rule = existing->second;
      rule.id = id;
      rule.syncId = sync_id;
      rule.spaceId = kMemoryKindSpace;
      rule.host = host;
      rule.pathPrefix = path;
      rule.sortOrder = order;
      if (rule.createdDate == 0) rule.createdDate = ixo_sync_test::WallClockNowMs();
      rule.contentUpdatedDate = ixo_sync_test::WallClockNowMs();
      rule.pendingLocalEdit = true;
      store->PutUrlRule(rule);
      saved = store->Save();
    });
    ASSERT_TRUE(saved);
  }

  void SoftDelete(const std::string& sync_id) {
    ui.RunOnUiAndWait([&] {
      for (const auto& [id, rule] : store->urlRules()) {
        if (rule.syncId != sync_id) continue;
        LocalStoreUrlRule deleted = rule;
        deleted.deletedDate = ixo_sync_test::WallClockNowMs();
        store->PutUrlRule(deleted);
        break;
      }
      saved = store->Save();
    });
    ASSERT_TRUE(saved);
  }

  // Changes the live rule with `sync_id` as the rules editor would: a new
  // edit stamp and a pending edit.
  void Edit(const std::string& sync_id, const std::function<void(LocalStoreUrlRule&)>& change) {
    ui.RunOnUiAndWait([&] {
      for (LocalStoreUrlRule rule : store->UrlRules(false)) {
        if (rule.syncId != sync_id) continue;
        change(rule);
        rule.contentUpdatedDate = ixo_sync_test::WallClockNowMs();
        rule.pendingLocalEdit = true;
        store->PutUrlRule(rule);
      }
      saved = store->Save();
    });
    ASSERT_TRUE(saved);
  }

  // The live rules in their order.
  std::vector<Rule> Rules() {
    std::vector<Rule> out;
    ui.RunOnUiAndWait([&] {
      for (const LocalStoreUrlRule& rule : store->UrlRules(false)) {
        out.push_back({rule.syncId.value_or("-"), rule.host, rule.pathPrefix});
      }
    });
    return out;
  }

  // The ask flag of the live rule with `sync_id`; nothing without one.
  std::optional<bool> AskOf(const std::string& sync_id) {
    std::optional<bool> ask;
    ui.RunOnUiAndWait([&] {
      for (const LocalStoreUrlRule& rule : store->UrlRules(false)) {
        if (rule.syncId == sync_id) ask = rule.askBeforeRouting;
      }
    });
    return ask;
  }

  // The live rules ordered by sync id, for devices that may order them
  // differently.
  std::vector<Rule> RulesById() {
    std::vector<Rule> rules = Rules();
    std::sort(rules.begin(), rules.end(),
              [](const Rule& x, const Rule& y) { return x.syncId < y.syncId; });
    return rules;
  }

  size_t AllRuleCount() {
    size_t count = 0;
    ui.RunOnUiAndWait([&] { count = store->UrlRules(true).size(); });
    return count;
  }

  const OwnedKindCounters& Counters() { return engine->kind_statistics().at("urlrules"); }

  bool saved = false;
  OwnedTableFile table_file;
  std::unique_ptr<IxoSyncUrlRuleAccess> access;
  std::unique_ptr<UrlRuleOwnedKind> kind;
};

// Two rule devices, A and B, on the tests' sync server.
class RuleExchangeTest : public ixo_sync_test::TwoDeviceServerTest<RuleDevice> {
 protected:
  void SetUp() override {
    TwoDeviceServerTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(a_->open_result, 0);
    ASSERT_EQ(b_->open_result, 0);
  }

  // Three rules for three sites, made on A and known to B.
  void ThreeSyncedRules() {
    a_->Put("l1", "m-1", "one.example");
    a_->Put("l2", "m-2", "two.example");
    a_->Put("l3", "m-3", "three.example");
    a_->engine->RunFullRound();
    b_->engine->RunFullRound();
    ASSERT_EQ(b_->RulesById().size(), 3u);
  }
};

// The Space "work" of these tests, live and known to the account as uuid-work.
inline OwnedOwnerMaps WorkOwners() {
  OwnedOwnerMaps maps;
  maps.spaceGlobalByLocal["work"] = "uuid-work";
  maps.spaceLocalByGlobal["uuid-work"] = "work";
  maps.liveSpaceGlobals = {"uuid-work"};
  return maps;
}

inline OwnerResolver WorkResolver() { return WorkOwners().Resolver(); }

inline LocalUrlRule WorkRule(const std::string& sync_id, const std::string& host, bool ask = false) {
  LocalUrlRule r;
  r.id = "local-" + sync_id;
  r.syncId = sync_id;
  r.spaceId = "work";
  r.host = host;
  r.askBeforeRouting = ask;
  return r;
}

// A row agreed with the server on what `rule` says now.
inline OwnedTableRow AgreedRow(const LocalUrlRule& rule, const OwnerResolver& resolver) {
  OwnedTableRow row;
  row.entityId = "e-" + *rule.syncId;
  row.version = 1;
  row.reconciled = EncodeEntityPayload(MakeUrlRulePayload(*EntityFromLocalRule(rule, resolver)));
  row.server = row.reconciled;
  return row;
}

}  // namespace ixo_client::sync
