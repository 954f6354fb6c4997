// IxoSyncUrlRuleAccess: the only path by which sync reads or changes the
// local URL rules. Sync worker thread; every database step runs as one
// closure on the user-interface thread through `runOnUi`. The key-service
// worker owns it. A closure that did not run or found no open database
// leaves the cache invalid: reads answer false, Apply reports not applied.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ixo_sync_bookmark_access.h"
#include "ixo_sync_url_rule_ops.h"

namespace ixo_client {

class IxoSyncUrlRuleAccess {
 public:
  IxoSyncUrlRuleAccess(SyncRunOnUi runOnUi, LocalStoreSyncHooks hooks);
  virtual ~IxoSyncUrlRuleAccess();
  IxoSyncUrlRuleAccess(const IxoSyncUrlRuleAccess&) = delete;
  IxoSyncUrlRuleAccess& operator=(const IxoSyncUrlRuleAccess&) = delete;

  // Every rule, tombstones included, by Space, sort order and id.
  [[nodiscard]] virtual bool AllRules(std::vector<sync::LocalUrlRule>* out);
  // The rules after the last successful hand-off; false while invalid.
  [[nodiscard]] virtual bool CachedRules(std::vector<sync::LocalUrlRule>* out);
  // Applies and saves the whole batch, or nothing of it. `*notApplied` is
  // true when the database could not be reached or the save failed (the
  // answer is then None).
  virtual sync::UrlRuleApplyError Apply(const std::vector<sync::UrlRuleSyncOp>& ops,
                                        const sync::UrlRuleMergeCallback& merge,
                                        bool* notApplied, sync::UrlRuleBatchOutcome* outcome);
  // Removes every rule with this sync id, whatever its state.
  virtual void HardDelete(const std::string& syncId);
  // Removes the tombstones deleted before `cutoffMs`; how many.
  virtual int PurgeSoftDeleted(int64_t cutoffMs);
  // Clears the pending local edit of each rule still as committed.
  virtual void ClearPendingLocalEdits(const std::map<std::string, sync::RuleProjection>& committed,
                                      bool dropMergePartner);

 private:
  using Mutator = std::function<bool(std::vector<sync::LocalUrlRule>*)>;
  // Loads, mutates, saves when the mutator says so, and reloads, in one
  // user-interface task. True when the database was reached and, when the
  // mutator asked for a save, the save succeeded.
  bool Mutate(Mutator mutator, bool notify);

  SyncRunOnUi runOnUi_;
  LocalStoreSyncHooks hooks_;
  bool cacheValid_ = false;
  std::vector<sync::LocalUrlRule> cachedRules_;
};

}  // namespace ixo_client
