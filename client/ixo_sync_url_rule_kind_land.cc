// Landing of planned URL-rule changes: one batch through the rule access
// that adopts offline-made rules, upserts, re-orders by rank and removes,
// then folds rules of one identity into one survivor. The batch applies
// whole or not at all; a refused batch leaves every local rule as it was.
#include <algorithm>
#include <limits>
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
                                          const std::set<std::string>& settled_ids,
                                          const std::map<std::string, int64_t>& content_stamps,
                                          const OwnerResolver& resolver) {
  UrlRuleMergeResult result;
  std::map<RuleSignature, std::vector<const LocalUrlRule*>> groups;
  for (const LocalUrlRule& rule : rules) {
    if (rule.deletedDate || !rule.syncId) continue;
    if (auto signature = SignatureOfLocalRule(rule, resolver)) groups[*signature].push_back(&rule);
  }
  auto stamp_of = [&content_stamps](const LocalUrlRule* rule) {
    auto it = content_stamps.find(*rule->syncId);
    return it == content_stamps.end() ? std::numeric_limits<int64_t>::min() : it->second;
  };
  std::vector<UrlRuleSyncOp> carries;
  std::vector<std::pair<std::string, std::string>> merges;
  for (auto& [signature, group] : groups) {
    std::stable_sort(group.begin(), group.end(), [](const LocalUrlRule* a, const LocalUrlRule* b) {
      return *a->syncId < *b->syncId;
    });
    // Only rules the server has confirmed and not edited here since: an
    // edit still on its way could otherwise be lost.
    std::vector<const LocalUrlRule*> cands;
    for (const LocalUrlRule* rule : group) {
      if (settled_ids.count(*rule->syncId) && !rule->pendingLocalEdit) cands.push_back(rule);
    }
    if (cands.size() < 2) continue;
    // Every device keeps the same survivor, the smallest sync id, with the
    // content of the latest edit.
    const LocalUrlRule* survivor = cands[0];
    const LocalUrlRule* winner = survivor;
    for (size_t i = 1; i < cands.size(); ++i) {
      if (stamp_of(winner) < stamp_of(cands[i]) ||
          (stamp_of(winner) == stamp_of(cands[i]) && *winner->syncId < *cands[i]->syncId)) {
        winner = cands[i];
      }
    }
    if (winner != survivor && content_stamps.count(*winner->syncId) &&
        (winner->askBeforeRouting != survivor->askBeforeRouting ||
         MakeRuleHostPath(winner->host, winner->pathPrefix) !=
             MakeRuleHostPath(survivor->host, survivor->pathPrefix) ||
         stamp_of(winner) > stamp_of(survivor))) {
      const RuleHostPath content = MakeRuleHostPath(winner->host, winner->pathPrefix);
      UrlRuleSyncOp carry;
      carry.kind = UrlRuleSyncOpKind::SetContent;
      carry.syncId = *survivor->syncId;
      carry.host = content.host;
      carry.pathPrefix = content.pathPrefix;
      carry.askBeforeRouting = winner->askBeforeRouting;
      carry.contentUpdatedDate = stamp_of(winner);
      carries.push_back(std::move(carry));
    }
    for (size_t i = 1; i < cands.size(); ++i) {
      merges.emplace_back(*cands[i]->syncId, *survivor->syncId);
      result.spaceIds.insert(cands[i]->spaceId);
      ++result.mergeCount;
    }
  }
  std::sort(merges.begin(), merges.end());
  result.ops = std::move(carries);
  for (const auto& [merged, survivor] : merges) {
    UrlRuleSyncOp fold;
    fold.kind = UrlRuleSyncOpKind::SoftDelete;
    fold.syncId = merged;
    fold.mergePartnerSyncId = survivor;
    result.ops.push_back(std::move(fold));
  }
  result.mergeFlag = !result.ops.empty();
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
  // Settled rules and the stamps of their content as the server holds it.
  std::set<std::string> settled;
  std::map<std::string, int64_t> content_stamps;
  for (const LocalUrlRule& rule : rules_) {
    if (!rule.syncId) continue;
    auto row = input.table.rows.find(*rule.syncId);
    const OwnedTableRow* found = row == input.table.rows.end() ? nullptr : &row->second;
    if (IsSettledRule(rule, found, resolver, {})) settled.insert(*rule.syncId);
    if (found && found->reconciled) {
      if (auto entity = DecodeUrlRulePayload(*found->reconciled); entity && entity->host) {
        content_stamps[*rule.syncId] = entity->host->updatedAtMs;
      }
    }
  }
  // Nothing to land and no rules of one identity to fold: no batch.
  if (upserts.empty() &&
      MergeUrlRuleDuplicates(rules_, settled, content_stamps, resolver).ops.empty()) {
    return outcome;
  }

  const UrlRuleMergeCallback merge = [settled, content_stamps,
                                      resolver](const std::vector<LocalUrlRule>& rules) {
    return MergeUrlRuleDuplicates(rules, settled, content_stamps, resolver);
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
