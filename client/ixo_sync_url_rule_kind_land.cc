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

// The incognito owner is answered before the resolver is looked at, so it maps even when no
// resolver function is set. An empty result means the owner has no Space here yet; Land then holds
// the key instead of excluding it.
std::optional<std::string> LocalSpaceOf(const std::string& owner, const OwnerResolver& resolver) {
  if (owner == kSyncIncognitoOwner) return std::string(kIncognitoSpaceId);
  if (!resolver.localSpaceOf) return std::nullopt;
  return resolver.localSpaceOf(owner);
}

// Fills only the kind, the id and the optional fields. Bind, reorder, carry and pointer ops need
// more members, which their callers set afterwards.
UrlRuleSyncOp MakeUrlRuleSyncOp(const std::string& id, UrlRuleSyncOpKind kind,
                                const std::optional<UrlRuleSyncFields>& value) {
  UrlRuleSyncOp op;
  op.kind = kind;
  op.syncId = id;
  op.fields = value;
  return op;
}

UrlRuleSyncOp MakeReorderOp(const std::string& id, const std::string& space, int32_t sort_order) {
  UrlRuleSyncOp op = MakeUrlRuleSyncOp(id, UrlRuleSyncOpKind::SetSortOrder, std::nullopt);
  op.orderSpaceId = space;
  op.sortOrder = sort_order;
  return op;
}

}  // namespace

// A rule with no sync id, or with no known rank, compares as the empty string and so sorts ahead
// of any rule with a non-empty rank. Equal ranks fall back to the sync id, or the local id where
// there is none, which keeps the order independent of the input order. With ranks "b", none and
// "a", the result is none, "a", "b".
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

// Plans the fold without touching the store: it groups rules by signature, picks a survivor and a
// content winner per group, and returns ops for the caller to apply. Land runs it from the
// callback it hands to Apply, so the rules seen here already include the batch's changes.
UrlRuleMergeResult MergeUrlRuleDuplicates(const std::vector<LocalUrlRule>& rules,
                                          const std::set<std::string>& settled_ids,
                                          const std::map<std::string, int64_t>& content_stamps,
                                          const OwnerResolver& resolver,
                                          const UrlRuleMergeInputs& pointers) {
  UrlRuleMergeResult result;
  std::map<RuleSignature, std::vector<const LocalUrlRule*>> groups;
  for (const LocalUrlRule& rule : rules) {
    // The code below dereferences syncId without checking it again, so rules without one must be
    // dropped here.
    if (rule.deletedDate || !rule.syncId) continue;
    if (auto signature = SignatureOfLocalRule(rule, resolver)) groups[*signature].push_back(&rule);
  }
  // A rule with no known stamp gets the smallest possible value, so it loses to one that has a
  // stamp, and two unknown ones compare as equal.
  auto stamp_of = [&content_stamps](const LocalUrlRule* rule) {
    auto it = content_stamps.find(*rule->syncId);
    return it == content_stamps.end() ? std::numeric_limits<int64_t>::min() : it->second;
  };
  std::vector<UrlRuleSyncOp> carries;
  std::vector<std::pair<std::string, std::string>> merges;
  std::vector<std::string> clear_partner;
  for (auto& [signature, group] : groups) {
    // With merging off, neither folds nor cleared partners are produced, but the pointer pass
    // further down still runs. Land turns merging on only once input.hasDrainedFullReplay is set.
    if (!pointers.mergeDuplicates) break;
    // The candidates are copied out in this order, so cands[0] is the smallest sync id among them;
    // the survivor choice depends on that.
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
    // The latest content stamp wins and a tie goes to the larger sync id. For ids a, b and c with
    // stamps 5, 9 and 9, the survivor is a while the winner moves from a to b (5 < 9) and then to
    // c (equal stamps, b < c), so a receives the content of c.
    for (size_t i = 1; i < cands.size(); ++i) {
      if (stamp_of(winner) < stamp_of(cands[i]) ||
          (stamp_of(winner) == stamp_of(cands[i]) && *winner->syncId < *cands[i]->syncId)) {
        winner = cands[i];
      }
    }
    // A carry is needed only when the winner has a real stamp and something would change on the
    // survivor. Equal content with a later stamp still counts, because the survivor has to take
    // over that stamp as well. When no candidate has a stamp, the duplicates fold with no content
    // op.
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
    // Each candidate but the survivor is folded, the content winner included. The count is per
    // folded rule, so three candidates add two.
    for (size_t i = 1; i < cands.size(); ++i) {
      merges.emplace_back(*cands[i]->syncId, *survivor->syncId);
      result.spaceIds.insert(cands[i]->spaceId);
      ++result.mergeCount;
    }
  }
  std::set<std::string> merged_away;
  for (const auto& [merged, survivor] : merges) merged_away.insert(merged);
  // The pointer pass needs both views: live still holds the rules folded just now, which serve as
  // evidence that an identity had duplicates, while remaining holds the rules that may still
  // receive a pointer.
  std::vector<LocalUrlRule> live;
  std::vector<LocalUrlRule> remaining;
  for (const LocalUrlRule& rule : rules) {
    if (rule.deletedDate) continue;
    live.push_back(rule);
    if (!rule.syncId || !merged_away.count(*rule.syncId)) remaining.push_back(rule);
  }
  const std::map<std::string, std::string> pointed =
      MergePointerPass(live, remaining, pointers, resolver);

  // Sorting by sync id makes the op order depend on the ids alone, not on how the signatures
  // happen to order the groups.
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
  // Taken at this point on purpose of order: only content carries and soft deletes are in the list
  // so far, so a pass that merely sets or clears partner pointers leaves the flag false.
  result.mergeFlag = !result.ops.empty();
  for (const std::string& id : clear_partner) {
    partner_op(UrlRuleSyncOpKind::SetMergePartner, id, std::nullopt);
  }
  // These follow the clearing ops because one rule can be in both lists: alone under its present
  // identity, yet matched to others through its prior signature. The new partner then comes later
  // in the list than the clear.
  for (const auto& [id, partner] : pointed) {
    partner_op(UrlRuleSyncOpKind::SetMergePartner, id, partner);
  }
  return result;
}

// Finds rules that should name a partner and maps each id to its new partner's id; rules whose
// pointer stays as it is are left out of the result. It makes two sweeps over the same remaining
// rules, and a pointer set by the first is visible to the second through partners.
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
  // Groups the remaining rules by signature and points them at the smallest anchor id of the same
  // signature. Only anchors have to be known to the server or part of this landing; a grouped rule
  // that is neither can still be given a pointer.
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
      // One anchor alone proves no duplicate, so at least two are required before anything is
      // pointed.
      if (ids == anchored.end() || ids->second.size() < 2) continue;
      // This is the smallest id, like the survivor choice in the merge. With anchors k3 and k1 and
      // remaining rules k1, k3 and k7, the target is k1: k3 and k7 are pointed at it and k1 itself
      // is skipped.
      const std::string target = *std::min_element(ids->second.begin(), ids->second.end());
      std::stable_sort(group.begin(), group.end(), [](const LocalUrlRule* a, const LocalUrlRule* b) {
        return *a->syncId < *b->syncId;
      });
      for (const LocalUrlRule* rule : group) {
        const std::string& id = *rule->syncId;
        if (id == target) continue;
        auto partner = partners.find(id);
        // An existing pointer stands while its partner is still among the remaining rules, or when
        // it already names the target. Only a missing pointer, or one to a rule that is gone, is
        // replaced, so repeated rounds do not keep rewriting it.
        if (partner != partners.end() &&
            (remaining_ids.count(partner->second) || partner->second == target)) {
          continue;
        }
        result[id] = target;
        partners[id] = target;
      }
    }
  };
  // The anchors here are the live rules, those folded in this pass included. If a and b were
  // folded and an unsettled c shares their identity, the anchors a and b still make two, so c is
  // pointed at a.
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

// Collects the content and target stamps for each id from the landed fields first, then from one
// encoded payload. The two stamps are filled independently: a landed value with content 40 and
// target 0, plus a payload whose target is 25, gives 40 and 25. Ids with neither stamp are absent
// from the result.
std::map<std::string, RuleStamps> RuleStampsById(
    const std::map<std::string, UrlRuleSyncFields>& landed,
    const std::map<std::string, std::string>& landing, const OwnedTable& table,
    const std::set<std::string>& ids) {
  std::map<std::string, RuleStamps> stamps;
  // Zero stands for "no stamp", which lets a later source fill the gap.
  auto known = [](int64_t stamp) {
    return stamp != 0 ? std::optional<int64_t>(stamp) : std::nullopt;
  };
  for (const std::string& id : ids) {
    RuleStamps found;
    if (auto value = landed.find(id); value != landed.end()) {
      found.contentStamp = known(value->second.contentUpdatedDate);
      found.targetStamp = known(value->second.targetUpdatedDate);
      if (found.contentStamp && found.targetStamp) {
        stamps[id] = found;
        continue;
      }
    }
    const std::string* bytes = nullptr;
    // The landing payload takes the place of the table row rather than adding to it: when an id
    // has one, the row is not consulted, even if the payload does not decode.
    if (auto it = landing.find(id); it != landing.end()) {
      bytes = &it->second;
    } else if (auto row = table.rows.find(id); row != table.rows.end() && row->second.reconciled) {
      bytes = &*row->second.reconciled;
    }
    if (bytes) {
      if (const std::optional<UrlRuleEntity> entity = DecodeUrlRulePayload(*bytes)) {
        // The host register's time stands for the content as a whole; path and ask flag are not
        // consulted for a stamp of their own.
        if (!found.contentStamp) found.contentStamp = known(entity->host.ValueOrDefault().updatedAtMs);
        if (!found.targetStamp) {
          found.targetStamp = known(entity->targetSpaceUuid.ValueOrDefault().updatedAtMs);
        }
      }
    }
    if (found.contentStamp || found.targetStamp) stamps[id] = found;
  }
  return stamps;
}

// Turns a decoded entity into the values a carried edit is replayed with. A host that is missing,
// not a string or empty gives no projection at all, whereas an owner that does not resolve only
// leaves spaceId empty and keeps ownerKey.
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
  // A register of another kind than bool reads as false, the same way Land reads it when it builds
  // the landed fields.
  out.askBeforeRouting = ask.kind == SyncFieldKind::kBool && ask.bool_value;
  if (host.updatedAtMs != 0) out.contentUpdatedDate = host.updatedAtMs;
  out.ownerKey = RegisterText(entity.targetSpaceUuid);
  if (!out.ownerKey.empty()) out.spaceId = LocalSpaceOf(out.ownerKey, resolver);
  const int64_t target = entity.targetSpaceUuid.ValueOrDefault().updatedAtMs;
  if (target != 0) out.targetUpdatedDate = target;
  return out;
}

// Numbers the live rules from zero without gaps and keys the result by local id, not sync id. It
// does not look at spaceId, so the caller must pass the rules of a single Space.
std::map<std::string, int32_t> OrderRulesInSpace(const std::vector<LocalUrlRule>& rules,
                                                 const std::map<std::string, std::string>& ranks) {
  std::vector<const LocalUrlRule*> live;
  for (const LocalUrlRule& rule : rules) {
    if (!rule.deletedDate) live.push_back(&rule);
  }
  std::stable_sort(live.begin(), live.end(), [&ranks](const LocalUrlRule* a, const LocalUrlRule* b) {
    return RuleRankLess(ranks, *a, *b);
  });
  std::map<std::string, int32_t> positions;
  for (size_t i = 0; i < live.size(); ++i) positions[live[i]->id] = static_cast<int32_t>(i);
  return positions;
}

// Reduces the queued ops to at most one write per sync id, so the batch does not touch one rule
// twice with competing values. Writes keep the order in which their ids first appeared; replays,
// then passed-through ops, then removals follow.
std::vector<UrlRuleSyncOp> NormalizeUrlRuleOps(
    const std::vector<UrlRuleSyncOp>& ops, const std::map<std::string, std::string>& spaceBySyncId) {
  // Gathers what was asked for one sync id. The three optional values belong to the three upsert
  // kinds, and a repeated op of the same kind overwrites the earlier one.
  struct Record {
    std::string id;
    std::optional<UrlRuleSyncFields> insert, update, move;
    bool reordered = false;
    std::string orderSpaceId;
    int32_t sortOrder = 0;
    bool remove = false;
    bool rekeyed = false;
    std::string localId;
    std::optional<UrlRuleSyncFields> rekeyValue;
  };
  std::vector<Record> records;
  std::map<std::string, size_t> record_of;
  std::vector<UrlRuleSyncOp> carries;
  std::vector<UrlRuleSyncOp> passed;
  std::set<std::string> rekeyed_local_ids;
  // Inside this switch, continue moves on to the next op and creates no record, while break goes
  // on to the record lookup below.
  for (const UrlRuleSyncOp& op : ops) {
    switch (op.kind) {
      case UrlRuleSyncOpKind::SoftDelete:
      case UrlRuleSyncOpKind::SetMergePartner:
      case UrlRuleSyncOpKind::SetContent:
        passed.push_back(op);
        continue;
      case UrlRuleSyncOpKind::ReplayLocalEdit:
        carries.push_back(op);
        continue;
      case UrlRuleSyncOpKind::BindLocalRule:
        // A local rule can take only one sync id, so the first bind for it wins. A later one is
        // dropped before a record exists for its sync id.
        if (!rekeyed_local_ids.insert(op.localId).second) continue;
        break;
      default:
        break;
    }
    // The map stores indexes rather than pointers, since records may reallocate as it grows.
    auto [at, added] = record_of.try_emplace(op.syncId, records.size());
    if (added) {
      records.emplace_back();
      records.back().id = op.syncId;
    }
    Record& record = records[at->second];
    switch (op.kind) {
      case UrlRuleSyncOpKind::UpsertRenumberTarget:
        record.insert = op.fields;
        break;
      case UrlRuleSyncOpKind::UpsertRenumberOnMove:
        record.update = op.fields;
        break;
      case UrlRuleSyncOpKind::UpsertRenumberBoth:
        record.move = op.fields;
        break;
      case UrlRuleSyncOpKind::SetSortOrder:
        record.reordered = true;
        record.orderSpaceId = op.orderSpaceId;
        record.sortOrder = op.sortOrder;
        break;
      case UrlRuleSyncOpKind::Remove:
        record.remove = true;
        break;
      case UrlRuleSyncOpKind::BindLocalRule:
        record.rekeyed = true;
        record.localId = op.localId;
        record.rekeyValue = op.fields;
        break;
      default:
        break;
    }
  }
  auto make = [](UrlRuleSyncOpKind kind, const std::string& id,
                 const std::optional<UrlRuleSyncFields>& value) {
    return MakeUrlRuleSyncOp(id, kind, value);
  };
  const auto reorder = MakeReorderOp;
  std::vector<UrlRuleSyncOp> batch;
  for (const Record& record : records) {
    if (record.rekeyed) {
      // The bind absorbs the other writes of its id. Land queues a bind without fields and, when
      // needed, an update after it; they leave here as one bind carrying the update's fields. A
      // separate reorder for the same id is not emitted, as the fields hold their own sort order.
      const std::optional<UrlRuleSyncFields>& value =
          record.rekeyValue ? record.rekeyValue
          : record.update   ? record.update
          : record.move     ? record.move
                            : record.insert;
      UrlRuleSyncOp rekey = make(UrlRuleSyncOpKind::BindLocalRule, record.id, value);
      rekey.localId = record.localId;
      batch.push_back(std::move(rekey));
    } else if (record.move) {
      // A move is kept only when the rule is not yet in the destination, or its Space is unknown.
      // Otherwise it shrinks to the queued update or insert, or to a plain reorder: a lone move to
      // s2 for a rule already in s2 becomes SetSortOrder in s2.
      auto space = spaceBySyncId.find(record.id);
      if (space == spaceBySyncId.end() || space->second != record.move->spaceId) {
        batch.push_back(make(UrlRuleSyncOpKind::UpsertRenumberBoth, record.id, record.move));
      } else if (record.update) {
        batch.push_back(make(UrlRuleSyncOpKind::UpsertRenumberOnMove, record.id, record.update));
      } else if (record.insert) {
        batch.push_back(make(UrlRuleSyncOpKind::UpsertRenumberTarget, record.id, record.insert));
      } else {
        batch.push_back(reorder(record.id, record.move->spaceId, record.move->sortOrder));
      }
    } else if (record.insert) {
      batch.push_back(make(UrlRuleSyncOpKind::UpsertRenumberTarget, record.id, record.insert));
    } else if (record.update) {
      batch.push_back(make(UrlRuleSyncOpKind::UpsertRenumberOnMove, record.id, record.update));
    } else if (record.reordered) {
      batch.push_back(reorder(record.id, record.orderSpaceId, record.sortOrder));
    }
  }
  batch.insert(batch.end(), carries.begin(), carries.end());
  batch.insert(batch.end(), passed.begin(), passed.end());
  // Removal is independent of the writes above, so an id that had both gets both, with the removal
  // last.
  for (const Record& record : records) {
    if (record.remove) batch.push_back(make(UrlRuleSyncOpKind::Remove, record.id, std::nullopt));
  }
  return batch;
}

// Works in stages that depend on each other: sort the actions into entries, removals and carries,
// compute positions for the affected Spaces, build and normalize ops, apply them once, then read
// the rules back to decide each key's outcome. Held keys and excluded keys are kept apart
// throughout.
OwnedLandingOutcome UrlRuleOwnedKind::Land(const OwnedLandingInput& input) {
  OwnedLandingOutcome outcome;
  const OwnerResolver resolver = input.owners.Resolver();

  std::vector<const LocalUrlRule*> live_rules;
  std::map<std::string, const LocalUrlRule*> rules_by_sync_id;
  std::map<std::string, const LocalUrlRule*> rules_by_id;
  // Two passes fill the sync id index, and emplace keeps the first entry. Live rules go in first,
  // so a deleted rule is found by its sync id only when no live rule carries that id. The indexes
  // point into rules_, which must not change until they are done with.
  for (const LocalUrlRule& rule : rules_) {
    if (rule.deletedDate) continue;
    live_rules.push_back(&rule);
    if (rule.syncId) rules_by_sync_id.emplace(*rule.syncId, &rule);
  }
  for (const LocalUrlRule& rule : rules_) {
    if (rule.syncId) rules_by_sync_id.emplace(*rule.syncId, &rule);
    rules_by_id.emplace(rule.id, &rule);
  }

  // Ranks as the server holds them, then as the landed entities give them.
  std::map<std::string, std::string> ranks;
  for (const auto& [key, row] : input.table.rows) {
    if (!row.reconciled) continue;
    if (auto entity = DecodeUrlRulePayload(*row.reconciled)) ranks[key] = RegisterText(entity->rank);
  }

  // The combined state of one key over all its actions in this round. local is null for a rule
  // that does not exist here, and adoptedLocalId is set only when an existing local rule takes on
  // this sync id.
  struct Entry {
    UrlRuleEntity entity;
    std::string payload;
    std::string targetSpaceId;
    const LocalUrlRule* local = nullptr;
    bool moved = false;
    bool changed = false;
    std::optional<std::string> adoptedLocalId;
  };
  std::map<std::string, Entry> entries;
  std::vector<std::string> landing_order;
  std::vector<std::string> remove_keys;
  std::vector<const OwnedAction*> carry_actions;
  UrlRuleMergeInputs pointer_inputs;
  pointer_inputs.mergeDuplicates = input.hasDrainedFullReplay;
  // Also erases an entry built by an earlier action for the same key, so one failing action takes
  // the key out of the landing entirely. The stale id left in landing_order is swept out after the
  // loop.
  auto fail = [&](const std::string& key, std::set<std::string>& into) {
    into.insert(key);
    entries.erase(key);
  };
  for (const OwnedAction& action : input.actions) {
    const std::string& key = action.id;
    if (action.kind == kUrlRuleCarryToPartner) {
      carry_actions.push_back(&action);
      continue;
    }
    if (action.kind == kOwnedRemoveOrphan) {
      remove_keys.push_back(key);
      continue;
    }
    // This relies on the numeric order of the action kinds: bind, create, move and update take
    // effect below only if they lie within this range.
    if (action.kind < kOwnedBind || action.kind > kOwnedUpdate) continue;
    pointer_inputs.landedIds.insert(key);
    if (action.kind == kOwnedMove || action.kind == kOwnedUpdate) {
      // What the rule said when the round was planned.
      if (auto before = rules_by_sync_id.find(key);
          before != rules_by_sync_id.end() && !before->second->deletedDate) {
        if (auto signature = SignatureOfLocalRule(*before->second, resolver)) {
          pointer_inputs.priorSignatures.emplace(key, *signature);
        }
      }
    }
    const LocalUrlRule* adopted = nullptr;
    if (action.kind == kOwnedBind) {
      // A bind needs a live local rule to adopt. An empty reference, an unknown id or a deleted
      // rule excludes the key.
      auto rule = action.localRef.empty() ? rules_by_id.end() : rules_by_id.find(action.localRef);
      if (rule == rules_by_id.end() || rule->second->deletedDate) {
        fail(key, outcome.excludedKeys);
        continue;
      }
      adopted = rule->second;
    }
    // Stops a later action from bringing back a key that an earlier one already failed.
    if (outcome.heldKeys.count(key) || outcome.excludedKeys.count(key)) continue;
    const std::optional<UrlRuleEntity> entity =
        action.payload ? DecodeUrlRulePayload(*action.payload) : std::nullopt;
    if (!entity) {
      fail(key, outcome.excludedKeys);
      continue;
    }
    std::string owner;
    // A move takes its destination owner from the action itself, not from the payload's target
    // register; without one it cannot be placed and the key is excluded.
    if (action.kind == kOwnedMove) {
      if (!action.extra) {
        fail(key, outcome.excludedKeys);
        continue;
      }
      owner = *action.extra;
    } else {
      owner = RegisterText(entity->targetSpaceUuid);
    }
    const std::optional<std::string> space =
        owner.empty() ? std::nullopt : LocalSpaceOf(owner, resolver);
    if (!space) {
      fail(key, outcome.heldKeys);
      continue;
    }
    if (!IsUsableSyncedRule(*space, RegisterText(entity->host))) {
      // The store would refuse the whole batch for this one rule, round
      // after round: it is refused alone, the local rule stays as it was
      // and the others land.
      fail(key, outcome.excludedKeys);
      continue;
    }
    // Several actions for one key share an entry. The last payload and Space win, moved and
    // changed accumulate, and the local rule is fixed by the first action. A move followed by an
    // update thus yields one entry with both flags.
    auto [at, added] = entries.try_emplace(key);
    Entry& entry = at->second;
    if (added) {
      landing_order.push_back(key);
      if (adopted) {
        entry.local = adopted;
        entry.adoptedLocalId = adopted->id;
      } else if (auto rule = rules_by_sync_id.find(key); rule != rules_by_sync_id.end()) {
        entry.local = rule->second;
      }
    }
    entry.entity = *entity;
    entry.payload = *action.payload;
    entry.targetSpaceId = *space;
    if (action.kind == kOwnedMove) entry.moved = true;
    if (action.kind == kOwnedCreate || action.kind == kOwnedUpdate) entry.changed = true;
    ranks[key] = RegisterText(entity->rank);
  }
  // The loops below look ids up with entries.at, which throws for an id whose entry was erased.
  std::erase_if(landing_order, [&entries](const std::string& id) { return !entries.count(id); });

  std::vector<UrlRuleSyncOp> removals;
  std::set<std::string> removed_sync_ids;
  std::set<std::string> touched_spaces;
  for (const std::string& key : remove_keys) {
    auto rule = rules_by_sync_id.find(key);
    if (rule == rules_by_sync_id.end()) {
      // Nothing here carries it: gone already.
      outcome.landedKeys.insert(key);
      outcome.deletedKeys.insert(key);
      continue;
    }
    removals.push_back(MakeUrlRuleSyncOp(key, UrlRuleSyncOpKind::Remove, std::nullopt));
    removed_sync_ids.insert(key);
    touched_spaces.insert(rule->second->spaceId);
  }
  std::set<std::string> claimed_local_ids;
  for (const std::string& id : landing_order) {
    const Entry& entry = entries.at(id);
    if (entry.adoptedLocalId) claimed_local_ids.insert(*entry.adoptedLocalId);
    // A Space needs new positions only when its membership or order may change. Changing Spaces
    // affects both the old and the new one, while a plain content update in place affects neither,
    // so its neighbours are not renumbered.
    if (entry.local && entry.local->spaceId != entry.targetSpaceId) {
      touched_spaces.insert(entry.local->spaceId);
      touched_spaces.insert(entry.targetSpaceId);
    } else if (!entry.local || entry.local->deletedDate || entry.moved || entry.adoptedLocalId) {
      touched_spaces.insert(entry.targetSpaceId);
    }
  }

  // Positions by rank of every rule of each Space this landing changes.
  std::map<std::string, int32_t> new_order;
  for (const std::string& space : touched_spaces) {
    std::vector<LocalUrlRule> members;
    std::set<std::string> present_ids;
    for (const LocalUrlRule* rule : live_rules) {
      // An adopted rule is skipped here and comes back below as a placeholder under its new sync
      // id, so that it is ranked by that id and not counted twice.
      if (rule->spaceId != space || claimed_local_ids.count(rule->id)) continue;
      if (rule->syncId) {
        if (removed_sync_ids.count(*rule->syncId)) continue;
        auto entry = entries.find(*rule->syncId);
        // A rule leaving for another Space must not take up a position in the one it leaves.
        if (entry != entries.end() && entry->second.targetSpaceId != space) continue;
        present_ids.insert(*rule->syncId);
      }
      members.push_back(*rule);
    }
    for (const std::string& id : landing_order) {
      const Entry& entry = entries.at(id);
      // The insert fails for ids already gathered from the live rules, so only rules that are new
      // to this Space get a placeholder.
      if (entry.targetSpaceId != space || !present_ids.insert(id).second) continue;
      LocalUrlRule placeholder;
      if (entry.local) {
        placeholder = *entry.local;
      } else {
        placeholder.id = id;
      }
      placeholder.spaceId = space;
      placeholder.syncId = id;
      // A deleted local rule that lands again has to count as live here, because OrderRulesInSpace
      // leaves deleted rules out.
      placeholder.deletedDate.reset();
      members.push_back(std::move(placeholder));
    }
    const std::map<std::string, int32_t> positions = OrderRulesInSpace(members, ranks);
    for (const LocalUrlRule& member : members) {
      auto position = positions.find(member.id);
      // Rules without a sync id take up a position but get no op. With an unsynced L, A ranked "b"
      // and B ranked "a", the order is L, B, A, so B gets 1 and A gets 2 while position 0 stays
      // with L.
      if (member.syncId && position != positions.end()) new_order[*member.syncId] = position->second;
    }
  }

  std::vector<UrlRuleSyncOp> ops;
  std::map<std::string, std::string> payload_by_id;
  std::map<std::string, UrlRuleSyncFields> landed_values;
  auto op_of = [](UrlRuleSyncOpKind kind, const std::string& id,
                  const std::optional<UrlRuleSyncFields>& value) {
    return MakeUrlRuleSyncOp(id, kind, value);
  };
  for (const std::string& id : landing_order) {
    const Entry& entry = entries.at(id);
    payload_by_id[id] = entry.payload;
    UrlRuleSyncFields value;
    value.syncId = id;
    value.spaceId = entry.targetSpaceId;
    value.host = RegisterText(entry.entity.host);
    if (HasNonEmptyText(entry.entity.pathPrefix)) value.pathPrefix = RegisterText(entry.entity.pathPrefix);
    const SyncFieldValue& ask = entry.entity.askBeforeRouting.ValueOrDefault();
    value.askBeforeRouting = ask.kind == SyncFieldKind::kBool && ask.bool_value;
    auto order = new_order.find(id);
    // An id has no new position when its Space was not touched; the rule then keeps its present
    // sort order.
    value.sortOrder = order != new_order.end() ? order->second
                      : entry.local         ? entry.local->sortOrder
                                            : 0;
    value.createdDate = entry.entity.createdAtMs;
    value.contentUpdatedDate = entry.entity.host.ValueOrDefault().updatedAtMs;
    value.targetUpdatedDate = entry.entity.targetSpaceUuid.ValueOrDefault().updatedAtMs;
    landed_values[id] = value;
    if (entry.local && entry.adoptedLocalId) {
      UrlRuleSyncOp rekey = op_of(UrlRuleSyncOpKind::BindLocalRule, id, std::nullopt);
      rekey.localId = *entry.adoptedLocalId;
      ops.push_back(std::move(rekey));
      // The bind alone suffices when neither content nor position changes. Otherwise this update
      // supplies the fields, which NormalizeUrlRuleOps folds into the bind.
      if (entry.changed || (order != new_order.end() && order->second != entry.local->sortOrder)) {
        ops.push_back(op_of(UrlRuleSyncOpKind::UpsertRenumberOnMove, id, value));
      }
    } else if (entry.local) {
      // Both ops may be queued for one rule. They hold the same complete value, so nothing is lost
      // when NormalizeUrlRuleOps keeps just one of them.
      if (entry.moved || entry.local->spaceId != entry.targetSpaceId) {
        ops.push_back(op_of(UrlRuleSyncOpKind::UpsertRenumberBoth, id, value));
      }
      if (entry.changed) ops.push_back(op_of(UrlRuleSyncOpKind::UpsertRenumberOnMove, id, value));
    } else {
      ops.push_back(op_of(UrlRuleSyncOpKind::UpsertRenumberTarget, id, value));
    }
  }
  // The Space's other synced rules take their place around the landed ones.
  for (const auto& [id, position] : new_order) {
    if (entries.count(id)) continue;
    auto rule = rules_by_sync_id.find(id);
    if (rule == rules_by_sync_id.end() || rule->second->deletedDate ||
        rule->second->sortOrder == position) {
      continue;
    }
    ops.push_back(MakeReorderOp(id, rule->second->spaceId, position));
  }
  ops.insert(ops.end(), removals.begin(), removals.end());

  // The stamps of every rule as the server will hold it after this landing.
  std::set<std::string> merge_targets;
  for (const OwnedAction* carry : carry_actions) {
    if (carry->extra) merge_targets.insert(*carry->extra);
  }
  std::set<std::string> stamp_ids = pointer_inputs.landedIds;
  stamp_ids.insert(merge_targets.begin(), merge_targets.end());
  for (const LocalUrlRule* rule : live_rules) {
    if (rule->syncId) stamp_ids.insert(*rule->syncId);
  }
  const std::map<std::string, RuleStamps> stamps =
      RuleStampsById(landed_values, input.reconciledSnapshots, input.table, stamp_ids);

  // A deleted rule's server copy goes onto the rule it was merged into;
  // the partner is then no longer settled, so it is not folded this time.
  std::stable_sort(carry_actions.begin(), carry_actions.end(),
                   [](const OwnedAction* a, const OwnedAction* b) { return a->id < b->id; });
  for (const OwnedAction* carry : carry_actions) {
    if (!carry->extra) continue;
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
    // The base stamps are those the partner will have after this landing, not those from before
    // it. They stay unset when the partner has no known stamps.
    if (auto target = stamps.find(*carry->extra); target != stamps.end()) {
      replay.baseContentUpdatedDate = target->second.contentStamp;
      replay.baseTargetUpdatedDate = target->second.targetStamp;
    }
    ops.push_back(std::move(replay));
  }

  // The plan's settled rules, less those taking a carried edit now.
  std::set<std::string> settled;
  for (const std::string& id : input.landingIds) {
    if (!merge_targets.count(id)) settled.insert(id);
  }
  for (const auto& [key, row] : input.table.rows) {
    if (row.server) pointer_inputs.serverKnownIds.insert(key);
  }

  // Gathered up front because the batch applies as a unit: on refusal all of these ids share one
  // outcome.
  std::set<std::string> touched_ids(landing_order.begin(), landing_order.end());
  touched_ids.insert(removed_sync_ids.begin(), removed_sync_ids.end());
  for (const OwnedAction* carry : carry_actions) touched_ids.insert(carry->id);

  std::map<std::string, std::string> space_by_sync_id;
  for (const auto& [id, rule] : rules_by_sync_id) space_by_sync_id[id] = rule->spaceId;
  const std::vector<UrlRuleSyncOp> batch_ops = NormalizeUrlRuleOps(ops, space_by_sync_id);

  // Applied even when empty: the duplicate merge runs in every landing,
  // over the rules as the batch left them. The table is only read, inside
  // the one Apply below.
  const OwnedTable* table = &input.table;
  const UrlRuleMergeCallback merge = [settled, landed_values,
                                      landing = input.reconciledSnapshots, table, resolver,
                                      pointer_inputs](const std::vector<LocalUrlRule>& rules) {
    // Only rules with an identity can be folded, so stamps are looked up, and payloads decoded,
    // for those alone.
    std::set<std::string> grouped;
    for (const LocalUrlRule& rule : rules) {
      if (!rule.deletedDate && rule.syncId && SignatureOfLocalRule(rule, resolver)) {
        grouped.insert(*rule.syncId);
      }
    }
    std::map<std::string, int64_t> content_stamps;
    for (const auto& [id, stamp] : RuleStampsById(landed_values, landing, *table, grouped)) {
      if (stamp.contentStamp) content_stamps[id] = *stamp.contentStamp;
    }
    return MergeUrlRuleDuplicates(rules, settled, content_stamps, resolver, pointer_inputs);
  };
  bool not_applied = false;
  UrlRuleBatchOutcome batch;
  const UrlRuleApplyError error = rule_access_->Apply(batch_ops, merge, &not_applied, &batch);
  if (not_applied || error != UrlRuleApplyError::None) {
    // A taken sync id cannot land until the server changes; anything else
    // (a missing local rule, a store out of reach) is tried again later.
    std::set<std::string>& into =
        error == UrlRuleApplyError::SyncIdTaken ? outcome.excludedKeys : outcome.heldKeys;
    into.insert(touched_ids.begin(), touched_ids.end());
    return outcome;
  }
  outcome.merges = batch.mergedCount;
  outcome.replays = batch.replayedEdits;
  outcome.skips = batch.skippedEdits;
  outcome.keptTombstones = batch.keptSyncIds;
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
  // The payload becomes the key's reconciled snapshot only if the rule is visibly there. A rule
  // that landed and was folded away by the merge in the same Apply is held, with no snapshot
  // recorded.
  for (const std::string& id : landing_order) {
    if (present.count(id)) {
      outcome.landedKeys.insert(id);
      outcome.reconciledSnapshots[id] = payload_by_id[id];
    } else {
      outcome.heldKeys.insert(id);
    }
  }
  for (const std::string& id : removed_sync_ids) {
    // A removal the store chose to keep is neither landed nor held; it is reported through
    // keptTombstones alone.
    if (batch.keptSyncIds.count(id)) continue;
    if (present.count(id)) {
      outcome.heldKeys.insert(id);
    } else {
      outcome.landedKeys.insert(id);
      outcome.deletedKeys.insert(id);
    }
  }
  const std::set<std::string> removing(remove_keys.begin(), remove_keys.end());
  for (const OwnedAction* carry : carry_actions) {
    // When the same id is also being removed, the removal loop above has already decided its
    // outcome, and the carry must not mark it landed on its own.
    if (!removing.count(carry->id)) outcome.landedKeys.insert(carry->id);
  }
  // This comes last because the indexes and entries above point into the old rules_. After a
  // failed read the previous list stays in place.
  if (read) rules_ = std::move(refreshed);
  return outcome;
}

}  // namespace ixo_client::sync
