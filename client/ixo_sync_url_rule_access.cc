/*
 * Carries the local URL rules between the sync worker and the database. Reads and changes are
 * packed into closures that runOnUi_ executes, with results handed back through shared holders.
 * Mutate is the one write path: it loads the rules, lets a mutator edit them, replaces the stored
 * rows if asked to, and loads them again. Apply, HardDelete, PurgeSoftDeleted and
 * ClearPendingLocalEdits differ only in the mutator they pass and in whether listeners are told.
 * AllRules and Mutate both refresh the cache that CachedRules answers from.
 */
#include "ixo_sync_url_rule_access.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "ixo_local_store.h"

namespace ixo_client {
namespace {

using sync::LocalUrlRule;

LocalUrlRule FromStoreRow(const LocalStoreUrlRule& row) {
  LocalUrlRule rule;
  rule.id = row.id;
  rule.syncId = row.syncId;
  rule.spaceId = row.spaceId;
  rule.host = row.host;
  rule.pathPrefix = row.pathPrefix;
  rule.askBeforeRouting = row.askBeforeRouting;
  rule.sortOrder = row.sortOrder;
  rule.createdDate = row.createdDate;
  rule.contentUpdatedDate = row.contentUpdatedDate;
  rule.targetUpdatedDate = row.targetUpdatedDate;
  rule.deletedDate = row.deletedDate;
  rule.pendingLocalEdit = row.pendingLocalEdit;
  rule.mergePartnerSyncId = row.mergePartnerSyncId;
  return rule;
}

// Mutate sends every loaded rule back through here, so a field missing from this or the reverse
// conversion would reach the database with its default value.
LocalStoreUrlRule ToStoreRow(const LocalUrlRule& rule) {
  LocalStoreUrlRule row;
  row.id = rule.id;
  row.spaceId = rule.spaceId;
  row.host = rule.host;
  row.pathPrefix = rule.pathPrefix;
  row.askBeforeRouting = rule.askBeforeRouting;
  row.sortOrder = rule.sortOrder;
  row.createdDate = rule.createdDate;
  row.syncId = rule.syncId;
  row.contentUpdatedDate = rule.contentUpdatedDate;
  row.targetUpdatedDate = rule.targetUpdatedDate;
  row.deletedDate = rule.deletedDate;
  row.pendingLocalEdit = rule.pendingLocalEdit;
  row.mergePartnerSyncId = rule.mergePartnerSyncId;
  return row;
}

// User-interface thread: every rule, tombstones included.
std::vector<LocalUrlRule> LoadLocalUrlRules(const LocalStore& store) {
  std::vector<LocalUrlRule> rules;
  for (const LocalStoreUrlRule& row : store.UrlRules(/*includeDeleted=*/true)) {
    rules.push_back(FromStoreRow(row));
  }
  // The id breaks ties, so rules of one Space with equal sort order still come out in a fixed
  // order.
  std::sort(rules.begin(), rules.end(), [](const LocalUrlRule& a, const LocalUrlRule& b) {
    return std::tie(a.spaceId, a.sortOrder, a.id) < std::tie(b.spaceId, b.sortOrder, b.id);
  });
  return rules;
}

}  // namespace

IxoSyncUrlRuleAccess::IxoSyncUrlRuleAccess(SyncRunOnUi runOnUi, LocalStoreSyncHooks hooks)
    : runOnUi_(std::move(runOnUi)), hooks_(std::move(hooks)) {}

IxoSyncUrlRuleAccess::~IxoSyncUrlRuleAccess() = default;

bool IxoSyncUrlRuleAccess::AllRules(std::vector<LocalUrlRule>* out) {
  // Dropped first, so that a failed read cannot leave older rules looking current.
  cacheValid_ = false;
  // The closure owns the holder too and does not refer to this call's stack. An unset optional
  // means no store was read, whereas an empty vector is a successful read of no rules.
  auto shared = std::make_shared<std::optional<std::vector<LocalUrlRule>>>();
  std::function<void()> closure = [hooks = hooks_, shared] {
    if (hooks.flushDeferredWrites) hooks.flushDeferredWrites();
    if (LocalStore* store = hooks.openStore()) *shared = LoadLocalUrlRules(*store);
  };
  if (!runOnUi_(closure) || !shared->has_value()) return false;
  cachedRules_ = std::move(**shared);
  cacheValid_ = true;
  *out = cachedRules_;
  return true;
}

bool IxoSyncUrlRuleAccess::CachedRules(std::vector<LocalUrlRule>* out) {
  if (cacheValid_) *out = cachedRules_;
  return cacheValid_;
}

// The mutator's answer decides on saving: with false nothing is written, yet the cache is still
// refreshed from the store.
bool IxoSyncUrlRuleAccess::Mutate(Mutator mutator, bool notify) {
  struct Holder {
    bool reached = false;
    bool attempted = false;
    bool saved = false;
    std::vector<LocalUrlRule> rules;
  };
  auto shared = std::make_shared<Holder>();
  std::function<void()> closure = [hooks = hooks_, mutator = std::move(mutator), notify, shared] {
    LocalStore* store = hooks.openStore();
    if (!store) return;
    shared->reached = true;
    if (hooks.flushDeferredWrites) hooks.flushDeferredWrites();
    std::vector<LocalUrlRule> rules = LoadLocalUrlRules(*store);
    if (mutator(&rules)) {
      std::vector<LocalStoreUrlRule> rows;
      rows.reserve(rules.size());
      for (const LocalUrlRule& rule : rules) rows.push_back(ToStoreRow(rule));
      shared->attempted = true;
      // Raised around the replacement alone; it is down again before urlRulesChanged runs.
      hooks.setSyncWriting(true);
      shared->saved = store->ReplaceUrlRules(rows) == LocalStoreStatus::kOk;
      hooks.setSyncWriting(false);
      if (shared->saved && notify && hooks.urlRulesChanged) hooks.urlRulesChanged();
    }
    // The rules as the database holds them now: a failed save was rolled
    // back and read again from the file.
    shared->rules = LoadLocalUrlRules(*store);
  };
  const bool reached = runOnUi_(closure) && shared->reached;
  if (reached) cachedRules_ = std::move(shared->rules);
  cacheValid_ = reached;
  // A save that failed left the rules as they were: the caller must not
  // count the change as made, or the next round would take the rules it
  // expected for local deletions.
  return reached && (!shared->attempted || shared->saved);
}

sync::UrlRuleApplyError IxoSyncUrlRuleAccess::Apply(const std::vector<sync::UrlRuleSyncOp>& ops,
                                                    const sync::UrlRuleMergeCallback& merge,
                                                    bool* notApplied,
                                                    sync::UrlRuleBatchOutcome* outcome) {
  auto error = std::make_shared<sync::UrlRuleApplyError>(sync::UrlRuleApplyError::None);
  auto batch_outcome = std::make_shared<sync::UrlRuleBatchOutcome>();
  // Captures ops and merge by value and its results by shared pointer, since it runs inside the
  // closure given to runOnUi_.
  Mutator mutator = [ops, merge, error, batch_outcome](std::vector<LocalUrlRule>* rules) {
    const int64_t now = UnixTimeMs();
    const std::function<std::string()> new_id = [] { return NewUuidString(); };
    *error = sync::ApplyUrlRuleOps(rules, ops, merge, new_id, now, batch_outcome.get());
    // Any error answers false, so a partly edited list is discarded unsaved. Mutate then still
    // succeeds: notApplied stays false and the returned error tells what happened.
    return *error == sync::UrlRuleApplyError::None;
  };
  *notApplied = !Mutate(std::move(mutator), /*notify=*/true);
  *outcome = *batch_outcome;
  return *error;
}

void IxoSyncUrlRuleAccess::HardDelete(const std::string& syncId) {
  (void)Mutate(
      [syncId](std::vector<LocalUrlRule>* rules) {
        // Answers false when nothing matched, which spares a rewrite of unchanged rules.
        return std::erase_if(*rules, [&](const LocalUrlRule& rule) {
                 return rule.syncId && *rule.syncId == syncId;
               }) != 0;
      },
      /*notify=*/false);
}

int IxoSyncUrlRuleAccess::PurgeSoftDeleted(int64_t cutoffMs) {
  auto removed = std::make_shared<int>(0);
  const bool saved = Mutate(
      [cutoffMs, removed](std::vector<LocalUrlRule>* rules) {
        *removed = static_cast<int>(std::erase_if(*rules, [&](const LocalUrlRule& rule) {
          // Strictly earlier: with a cutoff of 1000, a rule deleted at 999 goes and one deleted at
          // 1000 stays.
          return rule.deletedDate && *rule.deletedDate < cutoffMs;
        }));
        return *removed > 0;
      },
      /*notify=*/false);
  // After a failed save the erased rules are still stored, so none is counted.
  return saved ? *removed : 0;
}

void IxoSyncUrlRuleAccess::ClearPendingLocalEdits(
    const std::map<std::string, sync::RuleProjection>& committed, bool dropMergePartner) {
  (void)Mutate(
      [committed, dropMergePartner](std::vector<LocalUrlRule>* rules) {
        bool changed = false;
        for (const auto& [syncId, projection] : committed) {
          // The compound assignment calls the function for every entry; a short-circuiting "or"
          // would stop clearing after the first change.
          changed |= sync::ClearLandedPendingEdit(*rules, syncId, projection, dropMergePartner);
        }
        return changed;
      },
      /*notify=*/false);
}

}  // namespace ixo_client
