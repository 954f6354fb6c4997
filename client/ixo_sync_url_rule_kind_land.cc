// Landing of planned URL-rule changes: one batch through the rule access
// that adopts offline-made rules, upserts, re-orders by rank and removes,
// then folds rules of one identity into one survivor. The batch applies
// whole or not at all; a refused batch leaves every local rule as it was.
#include <algorithm>
#include <utility>

#include "ixo_sync_entity_text.h"
#include "ixo_sync_url_rule_kind.h"

namespace ixo_client::sync {

namespace {

std::optional<std::string> LocalSpaceOf(const std::string& owner, const OwnerResolver& resolver) {
  if (owner == kSyncIncognitoOwner) return std::string(kIncognitoSpaceId);
  if (!resolver.localSpaceOf) return std::nullopt;
  return resolver.localSpaceOf(owner);
}

}  // namespace

bool RuleRankLess(const std::map<std::string, std::string>& ranks, const LocalUrlRule& a,
                  const LocalUrlRule& b) {
  auto rank_of = [&ranks](const LocalUrlRule& rule) {
    if (!rule.syncId) return std::string();
    auto it = ranks.find(*rule.syncId);
    return it == ranks.end() ? std::string() : it->second;
  };
  const std::string ra = rank_of(a);
  const std::string rb = rank_of(b);
  if (ra != rb) return ra < rb;
  return a.syncId.value_or(a.id) < b.syncId.value_or(b.id);
}

UrlRuleMergeResult MergeUrlRuleDuplicates(const std::vector<LocalUrlRule>& rules,
                                          const OwnerResolver& resolver) {
  UrlRuleMergeResult result;
  std::map<RuleSignature, std::vector<const LocalUrlRule*>> groups;
  for (const LocalUrlRule& rule : rules) {
    if (rule.deletedDate || !rule.syncId) continue;
    if (auto signature = SignatureOfLocalRule(rule, resolver)) groups[*signature].push_back(&rule);
  }
  for (auto& [signature, group] : groups) {
    if (group.size() < 2) continue;
    // Every device picks the same survivor: the smallest sync id.
    const LocalUrlRule* survivor = *std::min_element(
        group.begin(), group.end(),
        [](const LocalUrlRule* a, const LocalUrlRule* b) { return *a->syncId < *b->syncId; });
    for (const LocalUrlRule* rule : group) {
      if (rule == survivor) continue;
      UrlRuleSyncOp fold;
      fold.kind = UrlRuleSyncOpKind::SoftDelete;
      fold.syncId = *rule->syncId;
      fold.mergePartnerSyncId = *survivor->syncId;
      result.ops.push_back(std::move(fold));
      result.spaceIds.insert(rule->spaceId);
      ++result.mergeCount;
      result.mergeFlag = true;
    }
  }
  return result;
}

OwnedLandingOutcome UrlRuleOwnedKind::Land(const OwnedLandingInput& input) {
  OwnedLandingOutcome outcome;
  const OwnerResolver resolver = input.owners.Resolver();

  // Ranks as the server holds them, then as this plan gives them.
  std::map<std::string, std::string> ranks;
  for (const auto& [key, row] : input.table.rows) {
    if (!row.reconciled) continue;
    if (auto entity = DecodeUrlRulePayload(*row.reconciled)) ranks[key] = RegisterText(entity->rank);
  }
  for (const OwnedAction& action : input.actions) {
    if (action.rank) ranks[action.id] = *action.rank;
  }

  std::vector<UrlRuleSyncOp> ops;
  std::map<std::string, std::string> payloads;
  std::set<std::string> candidates;
  std::set<std::string> removals;
  std::set<std::string> touched_spaces;
  std::map<std::string, LocalUrlRule> planned;  // by sync id, as it will be
  for (const LocalUrlRule& rule : rules_) {
    if (rule.syncId && !rule.deletedDate) planned.emplace(*rule.syncId, rule);
  }
  std::map<std::string, std::string> adopted_local;  // sync id -> local id
  for (const OwnedAction& action : input.actions) {
    if (action.kind == kOwnedRemoveOrphan) {
      const bool present = std::any_of(rules_.begin(), rules_.end(), [&](const LocalUrlRule& r) {
        return r.syncId && *r.syncId == action.id;
      });
      if (!present) {
        outcome.landedKeys.insert(action.id);
        outcome.deletedKeys.insert(action.id);
        continue;
      }
      UrlRuleSyncOp remove;
      remove.kind = UrlRuleSyncOpKind::Remove;
      remove.syncId = action.id;
      ops.push_back(std::move(remove));
      removals.insert(action.id);
      candidates.insert(action.id);
      planned.erase(action.id);
      continue;
    }
    const std::optional<UrlRuleEntity> entity =
        action.payload ? DecodeUrlRulePayload(*action.payload) : std::nullopt;
    if (!entity) continue;
    const std::optional<std::string> space =
        LocalSpaceOf(RegisterText(entity->targetSpaceUuid), resolver);
    if (!space) {
      outcome.heldKeys.insert(action.id);
      continue;
    }
    LocalUrlRule rule;
    rule.id = action.localRef;
    rule.syncId = action.id;
    rule.spaceId = *space;
    rule.host = RegisterText(entity->host);
    if (HasNonEmptyText(entity->pathPrefix)) rule.pathPrefix = RegisterText(entity->pathPrefix);
    const SyncFieldValue& ask = entity->askBeforeRouting.ValueOrDefault();
    rule.askBeforeRouting = ask.kind == SyncFieldKind::kBool && ask.bool_value;
    rule.createdDate = entity->createdAtMs;
    rule.contentUpdatedDate = entity->host.ValueOrDefault().updatedAtMs;
    rule.targetUpdatedDate = entity->targetSpaceUuid.ValueOrDefault().updatedAtMs;
    if (auto previous = planned.find(action.id); previous != planned.end()) {
      touched_spaces.insert(previous->second.spaceId);
    }
    planned[action.id] = rule;
    touched_spaces.insert(*space);
    payloads[action.id] = *action.payload;
    candidates.insert(action.id);
    if (action.kind == kOwnedBind) adopted_local[action.id] = action.localRef;
  }

  // Positions by rank inside every Space this landing changes.
  std::map<std::string, int32_t> positions;
  for (const std::string& space : touched_spaces) {
    std::vector<LocalUrlRule> in_space;
    for (const auto& [id, rule] : planned) {
      if (rule.spaceId == space) in_space.push_back(rule);
    }
    std::stable_sort(in_space.begin(), in_space.end(),
                     [&ranks](const LocalUrlRule& a, const LocalUrlRule& b) {
                       return RuleRankLess(ranks, a, b);
                     });
    for (size_t i = 0; i < in_space.size(); ++i) {
      positions[*in_space[i].syncId] = static_cast<int32_t>(i);
    }
  }

  std::vector<UrlRuleSyncOp> upserts;
  for (const auto& [id, payload] : payloads) {
    const LocalUrlRule& rule = planned[id];
    UrlRuleSyncFields fields;
    fields.syncId = id;
    fields.spaceId = rule.spaceId;
    fields.host = rule.host;
    fields.pathPrefix = rule.pathPrefix;
    fields.askBeforeRouting = rule.askBeforeRouting;
    fields.sortOrder = positions[id];
    fields.createdDate = rule.createdDate;
    fields.contentUpdatedDate = rule.contentUpdatedDate.value_or(0);
    fields.targetUpdatedDate = rule.targetUpdatedDate.value_or(0);
    UrlRuleSyncOp op;
    if (auto local = adopted_local.find(id); local != adopted_local.end()) {
      op.kind = UrlRuleSyncOpKind::BindLocalRule;
      op.localId = local->second;
    } else {
      op.kind = UrlRuleSyncOpKind::UpsertRenumberBoth;
    }
    op.syncId = id;
    op.fields = fields;
    upserts.push_back(std::move(op));
  }
  // The Space's other rules take their place around the landed ones.
  for (const auto& [id, position] : positions) {
    if (payloads.count(id)) continue;
    UrlRuleSyncOp order;
    order.kind = UrlRuleSyncOpKind::SetSortOrder;
    order.syncId = id;
    order.sortOrder = position;
    upserts.push_back(std::move(order));
  }
  upserts.insert(upserts.end(), ops.begin(), ops.end());
  // Nothing to land and no rules of one identity to fold: no batch.
  if (upserts.empty() && MergeUrlRuleDuplicates(rules_, resolver).ops.empty()) return outcome;

  const OwnerResolver merge_resolver = resolver;
  const UrlRuleMergeCallback merge = [merge_resolver](const std::vector<LocalUrlRule>& rules) {
    return MergeUrlRuleDuplicates(rules, merge_resolver);
  };
  bool not_applied = false;
  UrlRuleBatchOutcome batch;
  const UrlRuleApplyError error = rule_access_->Apply(upserts, merge, &not_applied, &batch);
  if (not_applied) {
    outcome.heldKeys.insert(candidates.begin(), candidates.end());
    return outcome;
  }
  if (error != UrlRuleApplyError::None) {
    // The whole batch was refused: nothing of it is local, every key is
    // counted as refused and waits for a new server version.
    outcome.excludedKeys.insert(candidates.begin(), candidates.end());
    return outcome;
  }
  outcome.merges = batch.mergedCount;
  for (const std::string& key : candidates) {
    if (removals.count(key) && batch.keptSyncIds.count(key)) {
      outcome.keptTombstones.insert(key);
      continue;
    }
    outcome.landedKeys.insert(key);
    if (removals.count(key)) {
      outcome.deletedKeys.insert(key);
    } else if (auto it = payloads.find(key); it != payloads.end()) {
      outcome.reconciledSnapshots[key] = it->second;
    }
  }
  std::vector<LocalUrlRule> refreshed;
  if (rule_access_->CachedRules(&refreshed)) rules_ = std::move(refreshed);
  return outcome;
}

}  // namespace ixo_client::sync
