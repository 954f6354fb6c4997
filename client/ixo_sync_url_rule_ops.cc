/*
 * Runs a batch of sync changes over the local URL rules in three stages: the caller's ops in list
 * order, then the ops the merge callback returns after seeing that result, then one renumbering
 * pass. The stages share a Batch, whose ops edit its rule list and note the Spaces that need new
 * positions, so sort orders may clash or have gaps until the last stage. The projection functions
 * compare a rule with a state captured earlier. Replaying a local edit uses them to decide whether
 * a removal may go ahead, and ClearLandedPendingEdit to decide whether a pending mark can come
 * off.
 */
#include "ixo_sync_url_rule_ops.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "ixo_rule_text.h"
#include "ixo_url_rule.h"

namespace ixo_client::sync {
namespace {

// Stands in for an absent date. As the smallest value it is never later than a real date, and two
// absent dates compare as equal, so neither counts as newer.
constexpr int64_t kEarliest = std::numeric_limits<int64_t>::min();

// Host folded and path normalised, as every synced rule is stored.
void SetMatch(LocalUrlRule& rule, const std::string& host,
              const std::optional<std::string>& pathPrefix, bool ask, int64_t contentUpdatedDate) {
  rule.host = FoldRuleText(host);
  rule.pathPrefix = NormalizeRulePathPrefix(pathPrefix);
  rule.askBeforeRouting = ask;
  rule.contentUpdatedDate = contentUpdatedDate;
}

// One batch in progress: the working list and what the ops gathered.
struct Batch {
  std::vector<LocalUrlRule> rules;
  std::set<std::string> renumber;
  std::set<std::string> removalIds;  // of the batch's own Remove ops
  UrlRuleBatchOutcome outcome;
  // Borrowed from the caller for one ApplyUrlRuleOps call; it must be set before an Upsert has to
  // create a row.
  const std::function<std::string()>* newId = nullptr;
  int64_t nowMs = 0;

  // First rule whose sync id is present and equal; -1 for none.
  int Find(const std::string& syncId) const {
    // The result is an index, not a pointer, because push_back in Upsert may move the rows. It
    // goes stale once Remove erases any.
    for (size_t i = 0; i < rules.size(); ++i) {
      if (rules[i].syncId && *rules[i].syncId == syncId) return static_cast<int>(i);
    }
    return -1;
  }

  static bool Usable(const UrlRuleSyncFields& fields) {
    return IsUsableSyncedRule(fields.spaceId, fields.host);
  }

  // Creates or overwrites the rule with this sync id. The local id of an existing row and its
  // pendingLocalEdit mark are left alone. The fields must have passed Usable, which ApplyOne
  // checks first.
  void Upsert(const UrlRuleSyncFields& fields) {
    int at = Find(fields.syncId);
    if (at < 0) {
      LocalUrlRule created;
      created.id = (*newId)();
      created.syncId = fields.syncId;
      rules.push_back(std::move(created));
      at = static_cast<int>(rules.size()) - 1;
    }
    // Taken only after the push_back above, which could have left an earlier reference dangling.
    LocalUrlRule& rule = rules[at];
    rule.spaceId = fields.spaceId;
    SetMatch(rule, fields.host, fields.pathPrefix, fields.askBeforeRouting,
             fields.contentUpdatedDate);
    rule.sortOrder = fields.sortOrder;
    rule.createdDate = fields.createdDate;
    rule.targetUpdatedDate = fields.targetUpdatedDate;
    // An upsert revives a tombstone, and the merge pointer goes with the deletion. A rule that was
    // already live keeps its pointer.
    if (rule.deletedDate) {
      rule.deletedDate.reset();
      rule.mergePartnerSyncId.reset();
    }
  }

  // The first switch only validates and the second only applies, so a refused op has changed
  // nothing itself. Upserts without fields do nothing, while a bind without fields still binds.
  UrlRuleApplyError ApplyOne(const UrlRuleSyncOp& op) {
    switch (op.kind) {
      case UrlRuleSyncOpKind::UpsertRenumberTarget:
      case UrlRuleSyncOpKind::UpsertRenumberOnMove:
      case UrlRuleSyncOpKind::UpsertRenumberBoth:
      case UrlRuleSyncOpKind::BindLocalRule:
        if (op.fields && !Usable(*op.fields)) return UrlRuleApplyError::UnusableRule;
        break;
      case UrlRuleSyncOpKind::SetContent:
        // This op carries no Space, so the host alone is checked. The check comes before the
        // lookup: a bad host fails the batch even when no rule has the sync id.
        if (!IsUsableRuleHost(FoldRuleText(op.host))) return UrlRuleApplyError::UnusableRule;
        break;
      default:
        break;
    }
    switch (op.kind) {
      case UrlRuleSyncOpKind::UpsertRenumberTarget:
        if (!op.fields) break;
        Upsert(*op.fields);
        renumber.insert(op.fields->spaceId);
        break;
      case UrlRuleSyncOpKind::UpsertRenumberOnMove: {
        if (!op.fields) break;
        // The old state has to be read before Upsert, which overwrites the Space and clears the
        // deletion.
        const int at = Find(op.fields->syncId);
        const bool live = at >= 0 && !rules[at].deletedDate;
        const std::string former = at >= 0 ? rules[at].spaceId : std::string();
        Upsert(*op.fields);
        // A new or revived rule held no position among live rules, so only its new Space is
        // renumbered. A live rule moving from A to B renumbers both; one that stays in A renumbers
        // neither, even if its sort order changed.
        if (!live) {
          renumber.insert(op.fields->spaceId);
        } else if (former != op.fields->spaceId) {
          renumber.insert(former);
          renumber.insert(op.fields->spaceId);
        }
        break;
      }
      case UrlRuleSyncOpKind::UpsertRenumberBoth: {
        if (!op.fields) break;
        if (const int at = Find(op.fields->syncId); at >= 0) renumber.insert(rules[at].spaceId);
        Upsert(*op.fields);
        renumber.insert(op.fields->spaceId);
        break;
      }
      case UrlRuleSyncOpKind::SetSortOrder:
        if (const int at = Find(op.syncId); at >= 0) {
          rules[at].sortOrder = op.sortOrder;
          renumber.insert(rules[at].spaceId);
        }
        break;
      case UrlRuleSyncOpKind::Remove: {
        // ReplayLocalEdit fills keptSyncIds, so a replay can hold back only the removals that come
        // after it.
        if (outcome.keptSyncIds.count(op.syncId)) break;
        const int at = Find(op.syncId);
        if (at < 0) break;
        // The Space must be noted before the erase, after which the index no longer names this
        // row.
        renumber.insert(rules[at].spaceId);
        std::erase_if(rules, [&](const LocalUrlRule& rule) {
          return rule.syncId && *rule.syncId == op.syncId;
        });
        break;
      }
      case UrlRuleSyncOpKind::BindLocalRule: {
        int at = -1;
        // There is no early exit, so if several rows shared a local id the last one would be
        // bound.
        for (size_t i = 0; i < rules.size(); ++i) {
          if (rules[i].id == op.localId) at = static_cast<int>(i);
        }
        if (at < 0 || rules[at].deletedDate) return UrlRuleApplyError::LocalRuleMissing;
        if (rules[at].syncId != op.syncId) {
          // Tombstones count as holders too, since Find does not look at deletedDate. A rule
          // already bound to this id skips the check, so repeating a bind is harmless.
          if (Find(op.syncId) >= 0) return UrlRuleApplyError::SyncIdTaken;
          rules[at].syncId = op.syncId;
        }
        if (op.fields) {
          const std::string former = rules[at].spaceId;
          // Upsert looks the row up by the id inside fields, so that id must equal op.syncId for
          // the row just bound to be the one updated.
          Upsert(*op.fields);
          renumber.insert(op.fields->spaceId);
          if (former != op.fields->spaceId) renumber.insert(former);
        }
        break;
      }
      case UrlRuleSyncOpKind::SoftDelete:
        if (const int at = Find(op.syncId); at >= 0) {
          LocalUrlRule& rule = rules[at];
          // A repeated delete keeps the first deletion time, but the merge partner is replaced
          // each time, even by none. Unlike Remove, the row stays in the list.
          if (!rule.deletedDate) rule.deletedDate = nowMs;
          rule.mergePartnerSyncId = op.mergePartnerSyncId;
          renumber.insert(rule.spaceId);
        }
        break;
      case UrlRuleSyncOpKind::SetMergePartner:
        if (const int at = Find(op.syncId); at >= 0) {
          rules[at].mergePartnerSyncId = op.mergePartnerSyncId;
        }
        break;
      case UrlRuleSyncOpKind::SetContent:
        if (const int at = Find(op.syncId); at >= 0) {
          SetMatch(rules[at], op.host, op.pathPrefix, op.askBeforeRouting, op.contentUpdatedDate);
        }
        break;
      case UrlRuleSyncOpKind::ReplayLocalEdit:
        ReplayLocalEdit(op);
        break;
      default:
        break;
    }
    return UrlRuleApplyError::None;
  }

  // Lays a saved local edit over the rule as the earlier ops left it. Content and target Space are
  // judged separately, so one can win while the other is dropped.
  void ReplayLocalEdit(const UrlRuleSyncOp& op) {
    if (removalIds.count(op.partnerSyncId)) {
      const int partner = Find(op.partnerSyncId);
      // The partner was edited after the projection: its removal would
      // lose that edit, so it stays.
      if (!RuleCoveredByProjection(partner >= 0 ? &rules[partner] : nullptr, op.projection)) {
        outcome.keptSyncIds.insert(op.partnerSyncId);
        // This exit leaves both counters alone: the edit is neither replayed nor skipped.
        return;
      }
    }
    const int at = Find(op.syncId);
    if (at < 0) {
      ++outcome.skippedEdits;
      return;
    }
    LocalUrlRule& rule = rules[at];
    const RuleProjection& p = op.projection;
    // The edit must be strictly later than both the rule's own date and the base in the op. With a
    // rule at 100 and a base of 120, an edit dated 120 loses and one dated 121 wins.
    const int64_t content_base = std::max(rule.contentUpdatedDate.value_or(kEarliest),
                                          op.baseContentUpdatedDate.value_or(kEarliest));
    const int64_t target_base = std::max(rule.targetUpdatedDate.value_or(kEarliest),
                                         op.baseTargetUpdatedDate.value_or(kEarliest));
    const bool target = p.spaceId && p.targetUpdatedDate && *p.targetUpdatedDate > target_base;
    // A carried host the store would refuse is not stored; the rule keeps
    // its own.
    const bool content = p.contentUpdatedDate && *p.contentUpdatedDate > content_base &&
                         IsUsableSyncedRule(target ? *p.spaceId : rule.spaceId, p.host);
    if (content) {
      SetMatch(rule, p.host, p.pathPrefix, p.askBeforeRouting, *p.contentUpdatedDate);
    } else {
      // Only content is judged here, so an edit that wins on target alone adds to both
      // skippedEdits and replayedEdits.
      ++outcome.skippedEdits;
    }
    if (target) {
      if (rule.spaceId != *p.spaceId) {
        // The Space being left has to be noted before it is overwritten; the second insert then
        // adds the one entered.
        renumber.insert(rule.spaceId);
        rule.spaceId = *p.spaceId;
        renumber.insert(rule.spaceId);
      }
      rule.targetUpdatedDate = p.targetUpdatedDate;
    }
    if (content || target) {
      rule.pendingLocalEdit = true;
      ++outcome.replayedEdits;
    }
  }

  UrlRuleApplyError ApplyAll(const std::vector<UrlRuleSyncOp>& list) {
    for (const UrlRuleSyncOp& op : list) {
      if (const UrlRuleApplyError error = ApplyOne(op); error != UrlRuleApplyError::None) {
        return error;
      }
    }
    return UrlRuleApplyError::None;
  }

  // Gives the live rules of each noted Space the positions 0, 1, 2 and so on. Rules c, b and a
  // with orders 5, 2 and 2 become a=0, b=1, c=2. Tombstones keep their old order and take no
  // position.
  void Renumber() {
    for (const std::string& space : renumber) {
      std::vector<LocalUrlRule*> live;
      for (LocalUrlRule& rule : rules) {
        if (rule.spaceId == space && !rule.deletedDate) live.push_back(&rule);
      }
      // std::sort is not stable, so equal orders fall back to the local id to give a repeatable
      // result.
      std::sort(live.begin(), live.end(), [](const LocalUrlRule* a, const LocalUrlRule* b) {
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        return a->id < b->id;
      });
      for (size_t i = 0; i < live.size(); ++i) live[i]->sortOrder = static_cast<int32_t>(i);
    }
  }
};

}  // namespace

bool IsUsableSyncedRule(const std::string& space_id, const std::string& host) {
  return !space_id.empty() && IsUsableRuleHost(FoldRuleText(host));
}

// Folding and normalising here lets SameRuleProjection compare plain strings, even if the rule
// holds them in another form.
RuleProjection ProjectLocalRule(const LocalUrlRule& rule) {
  RuleProjection out;
  out.host = FoldRuleText(rule.host);
  out.pathPrefix = NormalizeRulePathPrefix(rule.pathPrefix);
  out.askBeforeRouting = rule.askBeforeRouting;
  out.contentUpdatedDate = rule.contentUpdatedDate;
  out.spaceId = rule.spaceId;
  out.targetUpdatedDate = rule.targetUpdatedDate;
  out.sortOrder = rule.sortOrder;
  return out;
}

bool RuleCoveredByProjection(const LocalUrlRule* rule, const RuleProjection& projection) {
  if (!rule || rule->deletedDate) return false;
  if (FoldRuleText(rule->host) != FoldRuleText(projection.host)) return false;
  if (NormalizeRulePathPrefix(rule->pathPrefix) != NormalizeRulePathPrefix(projection.pathPrefix)) {
    return false;
  }
  if (rule->askBeforeRouting != projection.askBeforeRouting) return false;
  if (!projection.spaceId || *projection.spaceId != rule->spaceId) return false;
  // A rule newer than the projection is not covered: 50 against 40 fails, 40 against 50 passes. A
  // rule without a date passes.
  if (rule->contentUpdatedDate &&
      *rule->contentUpdatedDate > projection.contentUpdatedDate.value_or(kEarliest)) {
    return false;
  }
  if (rule->targetUpdatedDate &&
      *rule->targetUpdatedDate > projection.targetUpdatedDate.value_or(kEarliest)) {
    return false;
  }
  return true;
}

// Strings are compared as they stand, so both sides must already be folded and normalised. Sort
// order counts here, though RuleCoveredByProjection ignores it, and two absent dates are equal.
bool SameRuleProjection(const RuleProjection& a, const RuleProjection& b) {
  return a.host == b.host && a.pathPrefix == b.pathPrefix &&
         a.askBeforeRouting == b.askBeforeRouting &&
         a.contentUpdatedDate == b.contentUpdatedDate && a.spaceId && b.spaceId &&
         *a.spaceId == *b.spaceId && a.targetUpdatedDate == b.targetUpdatedDate &&
         a.sortOrder && b.sortOrder && *a.sortOrder == *b.sortOrder;
}

bool ClearLandedPendingEdit(std::vector<LocalUrlRule>& rules, const std::string& syncId,
                                 const RuleProjection& committed, bool dropMergePartner) {
  auto it = std::find_if(rules.begin(), rules.end(), [&](const LocalUrlRule& rule) {
    return rule.syncId && *rule.syncId == syncId;
  });
  if (it == rules.end()) return false;
  bool changed = false;
  if (dropMergePartner && it->mergePartnerSyncId) {
    it->mergePartnerSyncId.reset();
    changed = true;
  }
  // Any difference, even in sort order alone, keeps the mark, so an edit made after the commit
  // stays pending.
  if (it->pendingLocalEdit && SameRuleProjection(ProjectLocalRule(*it), committed)) {
    it->pendingLocalEdit = false;
    changed = true;
  }
  return changed;
}

UrlRuleApplyError ApplyUrlRuleOps(std::vector<LocalUrlRule>* rules,
                                  const std::vector<UrlRuleSyncOp>& ops,
                                  const UrlRuleMergeCallback& merge,
                                  const std::function<std::string()>& newId, int64_t nowMs,
                                  UrlRuleBatchOutcome* outcome) {
  Batch batch;
  batch.rules = *rules;
  batch.newId = &newId;
  batch.nowMs = nowMs;
  // Collected before any op runs, so that a replay can see a removal standing later in the list.
  // Removals asked for by the merge callback are not included.
  for (const UrlRuleSyncOp& op : ops) {
    if (op.kind == UrlRuleSyncOpKind::Remove) batch.removalIds.insert(op.syncId);
  }
  if (const UrlRuleApplyError error = batch.ApplyAll(ops); error != UrlRuleApplyError::None) {
    return error;
  }
  if (merge) {
    // The callback sees the batch's result before renumbering, so it must not expect gapless sort
    // orders.
    const UrlRuleMergeResult result = merge(batch.rules);
    if (const UrlRuleApplyError error = batch.ApplyAll(result.ops);
        error != UrlRuleApplyError::None) {
      return error;
    }
    batch.renumber.insert(result.spaceIds.begin(), result.spaceIds.end());
    batch.outcome.mergedCount = result.mergeCount;
    batch.outcome.mergeChanged = result.mergeFlag;
  }
  // Runs once, after the last step that can return an error, and covers the Spaces noted by both
  // op lists and those named by the callback.
  batch.Renumber();
  *rules = std::move(batch.rules);
  *outcome = std::move(batch.outcome);
  return UrlRuleApplyError::None;
}

}  // namespace ixo_client::sync
