// The URL rules as sync sees them, the batch operations sync applies to
// them and the projection of a rule's synced state. ApplyUrlRuleOps runs a
// whole batch on a copy of the rule list: all of it or, at the first error,
// none. Pure functions on whatever thread holds the list (the user-interface
// thread, inside the URL-rule access).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ixo_client::sync {

// One row of the local URL-rule table.
struct LocalUrlRule {
  std::string id;
  std::optional<std::string> syncId;
  std::string spaceId;
  std::string host;
  std::optional<std::string> pathPrefix;
  bool askBeforeRouting = false;
  int32_t sortOrder = 0;
  int64_t createdDate = 0;
  std::optional<int64_t> contentUpdatedDate;
  std::optional<int64_t> targetUpdatedDate;
  std::optional<int64_t> deletedDate;  // present: a tombstone
  bool pendingLocalEdit = false;
  std::optional<std::string> mergePartnerSyncId;
  bool operator==(const LocalUrlRule&) const = default;
};

// The full synced content of a rule, as an upsert lands it.
struct UrlRuleSyncFields {
  std::string syncId;
  std::string spaceId;
  std::string host;
  std::optional<std::string> pathPrefix;
  bool askBeforeRouting = false;
  int32_t sortOrder = 0;
  int64_t createdDate = 0;
  int64_t contentUpdatedDate = 0;
  int64_t targetUpdatedDate = 0;
};

// A rule's synced state, taken when it is committed.
struct RuleProjection {
  std::string host;                       // folded
  std::optional<std::string> pathPrefix;  // normalised
  bool askBeforeRouting = false;
  std::optional<int64_t> contentUpdatedDate;
  std::string ownerKey;  // empty from a local rule; never compared
  std::optional<std::string> spaceId;
  std::optional<int64_t> targetUpdatedDate;
  std::optional<int32_t> sortOrder;
};

enum class UrlRuleSyncOpKind : int32_t {
  UpsertRenumberTarget = 0,
  UpsertRenumberOnMove = 1,
  UpsertRenumberBoth = 2,
  SetSortOrder = 3,
  Remove = 4,
  BindLocalRule = 5,
  SoftDelete = 6,
  SetMergePartner = 7,
  SetContent = 8,
  ReplayLocalEdit = 9,
};

// One change; each kind reads only its own fields. Other kind values do
// nothing.
struct UrlRuleSyncOp {
  UrlRuleSyncOpKind kind = UrlRuleSyncOpKind::UpsertRenumberTarget;
  std::string syncId;
  std::optional<UrlRuleSyncFields> fields;         // 0, 1, 2, 5
  std::string orderSpaceId;                        // 3, for the producer only
  int32_t sortOrder = 0;                           // 3
  std::string localId;                             // 5
  std::optional<std::string> mergePartnerSyncId;   // 6, 7
  std::string host;                                // 8
  std::optional<std::string> pathPrefix;           // 8
  bool askBeforeRouting = false;                   // 8
  int64_t contentUpdatedDate = 0;                  // 8
  std::string partnerSyncId;                       // 9
  RuleProjection projection;                       // 9
  std::optional<int64_t> baseContentUpdatedDate;   // 9
  std::optional<int64_t> baseTargetUpdatedDate;    // 9
};

enum class UrlRuleApplyError : int32_t {
  None = 0,
  SyncIdTaken = 1,
  LocalRuleMissing = 2,
  // An upsert or content change the rules editor would refuse (no target
  // Space, or a host that is empty, wildcard-only or not a host).
  UnusableRule = 3,
};

struct UrlRuleBatchOutcome {
  int32_t mergedCount = 0;
  bool mergeChanged = false;
  // Removals held back because the rule was edited after its projection.
  std::set<std::string> keptSyncIds;
  int32_t replayedEdits = 0;
  int32_t skippedEdits = 0;
};

// What the merge callback asks for after the batch's own ops.
struct UrlRuleMergeResult {
  std::vector<UrlRuleSyncOp> ops;
  int32_t mergeCount = 0;
  std::set<std::string> spaceIds;  // to renumber
  bool mergeFlag = false;
};

using UrlRuleMergeCallback = std::function<UrlRuleMergeResult(const std::vector<LocalUrlRule>&)>;

// Whether the store takes a synced rule: false for no target Space or a
// host that is empty, matches every site or is no host at all, as the
// rules editor refuses them.
bool IsUsableSyncedRule(const std::string& space_id, const std::string& host);

RuleProjection ProjectLocalRule(const LocalUrlRule& rule);
// Whether the server already holds everything the live rule says. False
// for no rule and for a tombstone.
bool RuleCoveredByProjection(const LocalUrlRule* rule, const RuleProjection& projection);
// Equal in every field but the owner key; a side without Space or sort
// order matches nothing.
bool SameRuleProjection(const RuleProjection& a, const RuleProjection& b);
// Clears the pending local edit of the first rule with `syncId` when the
// rule still is what was committed; with `dropMergePartner` also forgets
// its merge partner. True when the rule changed.
bool ClearLandedPendingEdit(std::vector<LocalUrlRule>& rules, const std::string& syncId,
                                 const RuleProjection& committed, bool dropMergePartner);

// Applies `ops`, then the ops of `merge` (when set), to a copy of `*rules`
// and renumbers the live rules of every Space whose order changed. On
// `None` the copy replaces `*rules` and `*outcome` is written; on an error
// both are left as they were.
UrlRuleApplyError ApplyUrlRuleOps(std::vector<LocalUrlRule>* rules,
                                  const std::vector<UrlRuleSyncOp>& ops,
                                  const UrlRuleMergeCallback& merge,
                                  const std::function<std::string()>& newId, int64_t nowMs,
                                  UrlRuleBatchOutcome* outcome);

}  // namespace ixo_client::sync
