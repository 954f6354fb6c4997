// Landing of planned URL-rule changes: one batch through the rule access
// that adopts offline-made rules, upserts, re-orders by rank, carries the
// server copies of rules merged away here onto their survivors and
// removes, then folds rules of one identity into one survivor and points
// the others at it. The batch applies whole or not at all; a refused batch
// leaves every local rule as it was.
#include <algorithm>
#include <functional>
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
                                          const OwnerResolver& resolver,
                                          const UrlRuleMergeInputs& pointers) {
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
  std::vector<std::string> clear_partner;
  for (auto& [signature, group] : groups) {
    if (!pointers.mergeDuplicates) break;
    std::stable_sort(group.begin(), group.end(), [](const LocalUrlRule* a, const LocalUrlRule* b) {
      return *a->syncId < *b->syncId;
    });
    // Only rules the server has confirmed and not edited here since: an
    // edit still on its way could otherwise be lost.
    std::vector<const LocalUrlRule*> cands;
    for (const LocalUrlRule* rule : group) {
      if (settled_ids.count(*rule->syncId) && !rule->pendingLocalEdit) cands.push_back(rule);
    }
    if (cands.size() < 2) {
      // Alone with its identity: nothing left to belong to.
      if (group.size() == 1 && cands.size() == 1 && group[0]->mergePartnerSyncId) {
        clear_partner.push_back(*group[0]->syncId);
      }
      continue;
    }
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
      // Stored rules the store would no longer take: carrying their content
      // would have it refuse the whole batch, round after round, so they
      // stay as they are.
      if (!IsUsableSyncedRule(survivor->spaceId, winner->host)) continue;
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
  std::set<std::string> merged_away;
  for (const auto& [merged, survivor] : merges) merged_away.insert(merged);
  std::vector<LocalUrlRule> live;
  std::vector<LocalUrlRule> remaining;
  for (const LocalUrlRule& rule : rules) {
    if (rule.deletedDate) continue;
    live.push_back(rule);
    if (!rule.syncId || !merged_away.count(*rule.syncId)) remaining.push_back(rule);
  }
  const std::map<std::string, std::string> pointed =
      MergePointerPass(live, remaining, pointers, resolver);

  std::stable_sort(carries.begin(), carries.end(),
                   [](const UrlRuleSyncOp& a, const UrlRuleSyncOp& b) { return a.syncId < b.syncId; });
  std::sort(merges.begin(), merges.end());
  std::sort(clear_partner.begin(), clear_partner.end());
  result.ops = std::move(carries);
  auto partner_op = [&result](UrlRuleSyncOpKind kind, const std::string& id,
                              std::optional<std::string> partner) {
    UrlRuleSyncOp op;
    op.kind = kind;
    op.syncId = id;
    op.mergePartnerSyncId = std::move(partner);
    result.ops.push_back(std::move(op));
  };
  for (const auto& [merged, survivor] : merges) {
    partner_op(UrlRuleSyncOpKind::SoftDelete, merged, survivor);
  }
  result.mergeFlag = !result.ops.empty();
  for (const std::string& id : clear_partner) {
    partner_op(UrlRuleSyncOpKind::SetMergePartner, id, std::nullopt);
  }
  for (const auto& [id, partner] : pointed) {
    partner_op(UrlRuleSyncOpKind::SetMergePartner, id, partner);
  }
  return result;
}

std::map<std::string, std::string> MergePointerPass(const std::vector<LocalUrlRule>& live,
                                                    const std::vector<LocalUrlRule>& remaining,
                                                    const UrlRuleMergeInputs& inputs,
                                                    const OwnerResolver& resolver) {
  std::set<std::string> remaining_ids;
  std::map<std::string, std::string> partners;
  for (const LocalUrlRule& rule : remaining) {
    if (!rule.syncId) continue;
    remaining_ids.insert(*rule.syncId);
    if (rule.mergePartnerSyncId) partners[*rule.syncId] = *rule.mergePartnerSyncId;
  }
  std::map<std::string, std::string> result;
  using SignatureOf = std::function<std::optional<RuleSignature>(const LocalUrlRule&)>;
  auto sweep = [&](const SignatureOf& signature_of, const std::vector<LocalUrlRule>& anchors) {
    std::map<RuleSignature, std::vector<const LocalUrlRule*>> groups;
    for (const LocalUrlRule& rule : remaining) {
      if (!rule.syncId) continue;
      if (auto signature = signature_of(rule)) groups[*signature].push_back(&rule);
    }
    std::map<RuleSignature, std::vector<std::string>> anchored;
    for (const LocalUrlRule& rule : anchors) {
      if (!rule.syncId || (!inputs.serverKnownIds.count(*rule.syncId) &&
                           !inputs.landedIds.count(*rule.syncId))) {
        continue;
      }
      if (auto signature = signature_of(rule)) anchored[*signature].push_back(*rule.syncId);
    }
    for (auto& [signature, group] : groups) {
      auto ids = anchored.find(signature);
      if (ids == anchored.end() || ids->second.size() < 2) continue;
      const std::string target = *std::min_element(ids->second.begin(), ids->second.end());
      std::stable_sort(group.begin(), group.end(), [](const LocalUrlRule* a, const LocalUrlRule* b) {
        return *a->syncId < *b->syncId;
      });
      for (const LocalUrlRule* rule : group) {
        const std::string& id = *rule->syncId;
        if (id == target) continue;
        auto partner = partners.find(id);
        if (partner != partners.end() &&
            (remaining_ids.count(partner->second) || partner->second == target)) {
          continue;
        }
        result[id] = target;
        partners[id] = target;
      }
    }
  };
  sweep([&resolver](const LocalUrlRule& rule) { return SignatureOfLocalRule(rule, resolver); },
        live);
  // Rules this landing moved or changed are matched by what they were when
  // the round was planned.
  sweep(
      [&](const LocalUrlRule& rule) -> std::optional<RuleSignature> {
        if (rule.syncId) {
          if (auto prior = inputs.priorSignatures.find(*rule.syncId);
              prior != inputs.priorSignatures.end()) {
            return prior->second;
          }
        }
        return SignatureOfLocalRule(rule, resolver);
      },
      remaining);
  return result;
}

std::map<std::string, RuleStamps> RuleStampsById(const std::map<std::string, std::string>& landing,
                                                 const OwnedTable& table,
                                                 const std::set<std::string>& ids) {
  std::map<std::string, RuleStamps> stamps;
  auto known = [](int64_t stamp) {
    return stamp != 0 ? std::optional<int64_t>(stamp) : std::nullopt;
  };
  for (const std::string& id : ids) {
    const std::string* bytes = nullptr;
    if (auto it = landing.find(id); it != landing.end()) {
      bytes = &it->second;
    } else if (auto row = table.rows.find(id); row != table.rows.end() && row->second.reconciled) {
      bytes = &*row->second.reconciled;
    }
    if (!bytes) continue;
    const std::optional<UrlRuleEntity> entity = DecodeUrlRulePayload(*bytes);
    if (!entity) continue;
    RuleStamps found;
    found.contentStamp = known(entity->host.ValueOrDefault().updatedAtMs);
    found.targetStamp = known(entity->targetSpaceUuid.ValueOrDefault().updatedAtMs);
    if (found.contentStamp || found.targetStamp) stamps[id] = found;
  }
  return stamps;
}

std::optional<RuleProjection> ProjectUrlRuleEntity(const UrlRuleEntity& entity,
                                                   const OwnerResolver& resolver) {
  const SyncFieldValue& host = entity.host.ValueOrDefault();
  if (!entity.host || host.kind != SyncFieldKind::kString || host.string_value.empty()) {
    return std::nullopt;
  }
  RuleProjection out;
  out.host = host.string_value;
  if (HasNonEmptyText(entity.pathPrefix)) out.pathPrefix = RegisterText(entity.pathPrefix);
  const SyncFieldValue& ask = entity.askBeforeRouting.ValueOrDefault();
  out.askBeforeRouting = ask.kind == SyncFieldKind::kBool && ask.bool_value;
  if (host.updatedAtMs != 0) out.contentUpdatedDate = host.updatedAtMs;
  out.ownerKey = RegisterText(entity.targetSpaceUuid);
  if (!out.ownerKey.empty()) out.spaceId = LocalSpaceOf(out.ownerKey, resolver);
  const int64_t target = entity.targetSpaceUuid.ValueOrDefault().updatedAtMs;
  if (target != 0) out.targetUpdatedDate = target;
  return out;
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
  std::map<std::string, const LocalUrlRule*> planned_before;
  for (const LocalUrlRule& rule : rules_) {
    if (rule.syncId && !rule.deletedDate) {
      planned.emplace(*rule.syncId, rule);
      planned_before.emplace(*rule.syncId, &rule);
    }
  }
  std::map<std::string, std::string> adopted_local;  // sync id -> local id
  std::set<std::string> refused;
  std::vector<const OwnedAction*> carry_actions;
  UrlRuleMergeInputs pointer_inputs;
  pointer_inputs.mergeDuplicates = input.hasDrainedFullReplay;
  for (const OwnedAction& action : input.actions) {
    if (action.kind == kUrlRuleCarryToPartner) {
      carry_actions.push_back(&action);
      candidates.insert(action.id);
      continue;
    }
    if (action.kind <= kOwnedUpdate) pointer_inputs.landedIds.insert(action.id);
    if (action.kind == kOwnedMove || action.kind == kOwnedUpdate) {
      // What the rule said when the round was planned.
      if (auto before = planned_before.find(action.id); before != planned_before.end()) {
        if (auto signature = SignatureOfLocalRule(*before->second, resolver)) {
          pointer_inputs.priorSignatures.emplace(action.id, *signature);
        }
      }
    }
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
    if (refused.count(action.id)) continue;
    const std::optional<UrlRuleEntity> entity =
        action.payload ? DecodeUrlRulePayload(*action.payload) : std::nullopt;
    if (!entity) continue;
    const std::optional<std::string> space =
        LocalSpaceOf(RegisterText(entity->targetSpaceUuid), resolver);
    if (!space) {
      outcome.heldKeys.insert(action.id);
      continue;
    }
    if (!IsUsableSyncedRule(*space, RegisterText(entity->host))) {
      // The store would refuse the whole batch for this one rule, round
      // after round: it is refused alone, the local rule stays as it was
      // and the others land.
      refused.insert(action.id);
      outcome.excludedKeys.insert(action.id);
      payloads.erase(action.id);
      candidates.erase(action.id);
      adopted_local.erase(action.id);
      if (auto before = planned_before.find(action.id); before != planned_before.end()) {
        planned[action.id] = *before->second;
      } else {
        planned.erase(action.id);
      }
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
  // The stamps of every rule as the server will hold it after this landing.
  std::map<std::string, std::string> landing_payloads = input.reconciledSnapshots;
  for (const auto& [id, payload] : payloads) landing_payloads[id] = payload;
  std::set<std::string> stamp_ids;
  for (const auto& [id, payload] : payloads) stamp_ids.insert(id);
  for (const LocalUrlRule& rule : rules_) {
    if (rule.syncId) stamp_ids.insert(*rule.syncId);
  }
  for (const OwnedAction* carry : carry_actions) {
    if (carry->extra) stamp_ids.insert(*carry->extra);
  }
  const std::map<std::string, RuleStamps> stamps =
      RuleStampsById(landing_payloads, input.table, stamp_ids);
  std::map<std::string, int64_t> content_stamps;
  for (const auto& [id, stamp] : stamps) {
    if (stamp.contentStamp) content_stamps[id] = *stamp.contentStamp;
  }

  // A deleted rule's server copy goes onto the rule it was merged into;
  // the partner is then no longer settled, so it is not folded this time.
  std::stable_sort(carry_actions.begin(), carry_actions.end(),
                   [](const OwnedAction* a, const OwnedAction* b) { return a->id < b->id; });
  std::set<std::string> merge_targets;
  for (const OwnedAction* carry : carry_actions) {
    if (!carry->extra) continue;
    merge_targets.insert(*carry->extra);
    const std::optional<UrlRuleEntity> entity =
        carry->payload ? DecodeUrlRulePayload(*carry->payload) : std::nullopt;
    const std::optional<RuleProjection> projection =
        entity ? ProjectUrlRuleEntity(*entity, resolver) : std::nullopt;
    if (!projection) continue;
    UrlRuleSyncOp replay;
    replay.kind = UrlRuleSyncOpKind::ReplayLocalEdit;
    replay.syncId = *carry->extra;
    replay.partnerSyncId = carry->id;
    replay.projection = *projection;
    if (auto target = stamps.find(*carry->extra); target != stamps.end()) {
      replay.baseContentUpdatedDate = target->second.contentStamp;
      replay.baseTargetUpdatedDate = target->second.targetStamp;
    }
    upserts.push_back(std::move(replay));
  }
  upserts.insert(upserts.end(), ops.begin(), ops.end());

  std::set<std::string> settled;
  for (const LocalUrlRule& rule : rules_) {
    if (!rule.syncId || merge_targets.count(*rule.syncId)) continue;
    auto row = input.table.rows.find(*rule.syncId);
    const OwnedTableRow* found = row == input.table.rows.end() ? nullptr : &row->second;
    if (IsSettledRule(rule, found, resolver, {})) settled.insert(*rule.syncId);
  }
  for (const auto& [key, row] : input.table.rows) {
    if (row.server) pointer_inputs.serverKnownIds.insert(key);
  }
  // Nothing to land, carry or fold: no batch.
  if (upserts.empty() && carry_actions.empty() &&
      MergeUrlRuleDuplicates(rules_, settled, content_stamps, resolver, pointer_inputs)
          .ops.empty()) {
    return outcome;
  }

  const UrlRuleMergeCallback merge = [settled, content_stamps, resolver,
                                      pointer_inputs](const std::vector<LocalUrlRule>& rules) {
    return MergeUrlRuleDuplicates(rules, settled, content_stamps, resolver, pointer_inputs);
  };
  bool not_applied = false;
  UrlRuleBatchOutcome batch;
  const UrlRuleApplyError error = rule_access_->Apply(upserts, merge, &not_applied, &batch);
  if (not_applied || error != UrlRuleApplyError::None) {
    // A taken sync id cannot land until the server changes; anything else
    // (a missing local rule, a store out of reach) is tried again later.
    if (error == UrlRuleApplyError::SyncIdTaken) {
      outcome.excludedKeys.insert(candidates.begin(), candidates.end());
    } else {
      outcome.heldKeys.insert(candidates.begin(), candidates.end());
    }
    return outcome;
  }
  outcome.merges = batch.mergedCount;
  outcome.replays = batch.replayedEdits;
  outcome.skips = batch.skippedEdits;
  // Only what the store now shows counts as landed: a rule the batch or its
  // merge left out, or a removal still live, waits for a later round.
  std::vector<LocalUrlRule> refreshed;
  const bool read = rule_access_->CachedRules(&refreshed);
  std::set<std::string> present;
  if (read) {
    for (const LocalUrlRule& rule : refreshed) {
      if (rule.syncId && !rule.deletedDate) present.insert(*rule.syncId);
    }
  }
  for (const std::string& key : candidates) {
    if (removals.count(key)) {
      if (batch.keptSyncIds.count(key)) {
        outcome.keptTombstones.insert(key);
      } else if (present.count(key)) {
        outcome.heldKeys.insert(key);
      } else {
        outcome.landedKeys.insert(key);
        outcome.deletedKeys.insert(key);
      }
    } else if (auto it = payloads.find(key); it != payloads.end()) {
      if (present.count(key)) {
        outcome.landedKeys.insert(key);
        outcome.reconciledSnapshots[key] = it->second;
      } else {
        outcome.heldKeys.insert(key);
      }
    } else {
      outcome.landedKeys.insert(key);
    }
  }
  if (read) rules_ = std::move(refreshed);
  return outcome;
}

}  // namespace ixo_client::sync
