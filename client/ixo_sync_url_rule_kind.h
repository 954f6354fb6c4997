// UrlRuleOwnedKind: the rules that route URLs to Spaces as one owned kind of
// the sync engine. A rule's sync id is its key; rules made offline that say
// what a server rule says are adopted into it, rules of one identity are
// folded into one survivor, and each batch of changes applies whole or not
// at all. Sync worker thread; the rule store is reached only through
// IxoSyncUrlRuleAccess.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_sync_owned_kind.h"
#include "ixo_sync_owned_projection.h"
#include "ixo_sync_url_rule_access.h"
#include "ixo_sync_url_rule_signatures.h"

namespace ixo_client::sync {

// The per-kind steps of the shared local projection.
struct UrlRuleProjectionKind {
  using Item = LocalUrlRule;
  using Entity = UrlRuleEntity;
  static std::optional<std::string> RowKey(const LocalUrlRule& rule, const OwnerResolver& resolver);
  static std::optional<std::string> OwnerKey(const LocalUrlRule& rule,
                                             const OwnerResolver& resolver);
  static std::optional<UrlRuleEntity> Project(const LocalUrlRule& rule,
                                              const OwnerResolver& resolver);
  static std::string GroupKey(const UrlRuleEntity& entity);
  static std::optional<UrlRuleEntity> Stored(const EntityPayload& payload);
  static const OptionalSyncFieldValue& RankField(const UrlRuleEntity& entity);
  static UrlRuleEntity Stamp(const UrlRuleEntity& projected,
                             const std::optional<UrlRuleEntity>& stored, const LocalUrlRule& rule,
                             const std::string& rank, int64_t stamp, int64_t hlc_max,
                             int64_t wall_clock_offset_ms);
};

// A URL rule's server copy is carried onto the rule it was merged into
// here; the template's restore step kind serves this kind for it.
inline constexpr int32_t kUrlRuleCarryToPartner = kOwnedRestore;

// What a landing knows beyond the rules, for the fold and for the pass that
// points rules of one identity at the rule they belong to.
struct UrlRuleMergeInputs {
  // Off until the device has drained a full replay: a duplicate's partner
  // may still be on its way.
  bool mergeDuplicates = true;
  std::set<std::string> landedIds;       // rules this landing writes
  std::set<std::string> serverKnownIds;  // rows holding a server snapshot
  // Of the rules this landing moves or changes: their signature before.
  std::map<std::string, RuleSignature> priorSignatures;
};

// The content and target stamps of a rule as the server will hold it.
struct RuleStamps {
  std::optional<int64_t> contentStamp;
  std::optional<int64_t> targetStamp;
};
// From the values a landing writes (`landed`), then for a stamp still
// unknown from the plan's new agreed snapshot (`landing`), else the row's;
// 0 counts as unknown.
std::map<std::string, RuleStamps> RuleStampsById(
    const std::map<std::string, UrlRuleSyncFields>& landed,
    const std::map<std::string, std::string>& landing, const OwnedTable& table,
    const std::set<std::string>& ids);

// Every remaining synced rule whose signature at least two server-known or
// landed sync ids share points at the smallest of them, unless it already
// points at a rule that stays. Sync id -> new partner.
std::map<std::string, std::string> MergePointerPass(const std::vector<LocalUrlRule>& live,
                                                    const std::vector<LocalUrlRule>& remaining,
                                                    const UrlRuleMergeInputs& inputs,
                                                    const OwnerResolver& resolver);

// The projection a carried server copy puts onto its partner; nothing when
// the host is not text or empty.
std::optional<RuleProjection> ProjectUrlRuleEntity(const UrlRuleEntity& entity,
                                                   const OwnerResolver& resolver);

// Why an arriving rule is refused; nothing when it is acceptable.
std::optional<int> ValidateUrlRule(const UrlRuleEntity& entity);
// Orders rules by their rank in `ranks` (sync id -> rank), then by sync id.
bool RuleRankLess(const std::map<std::string, std::string>& ranks, const LocalUrlRule& a,
                  const LocalUrlRule& b);
// The position of every live rule of one Space by its rank, local id ->
// position from 0.
std::map<std::string, int32_t> OrderRulesInSpace(const std::vector<LocalUrlRule>& rules,
                                                 const std::map<std::string, std::string>& ranks);
// Folds the operations of one sync id into at most one main operation and
// its removal: main operations in order of their ids' first appearance,
// then the carried edits, then the merge operations, then the removals.
// `spaceBySyncId` tells whether a move changes the rule's Space at all.
std::vector<UrlRuleSyncOp> NormalizeUrlRuleOps(
    const std::vector<UrlRuleSyncOp>& ops, const std::map<std::string, std::string>& spaceBySyncId);
// Of settled live rules sharing one signature, all but the one with the
// smallest sync id are soft-deleted with that survivor as their merge
// partner; the survivor takes the content of the latest edit among them
// (`content_stamps`: sync id -> stamp of the agreed content). A settled
// rule alone with its signature forgets its partner. All of that only with
// `mergeDuplicates`; then the pointer pass runs over the rules that stay.
UrlRuleMergeResult MergeUrlRuleDuplicates(const std::vector<LocalUrlRule>& rules,
                                          const std::set<std::string>& settled_ids,
                                          const std::map<std::string, int64_t>& content_stamps,
                                          const OwnerResolver& resolver,
                                          const UrlRuleMergeInputs& pointers = {});

// Rules to be merged into another live rule of their identity whose
// partner still waits for the server (so the pairing by signature has not
// found them yet).
std::set<std::string> MergeCandidateIds(const std::map<std::string, OwnedTableRow>& rows,
                                        const std::vector<LocalUrlRule>& rules,
                                        const OwnerResolver& resolver,
                                        const std::set<std::string>& excluded);

// The state of a URL-rule entity while a round plans: the stored copy
// merged with an arriving one, the stored copy of a rule known here, else
// nothing. Each id is resolved once and remembered.
using UrlRuleEntityResolver = std::function<std::optional<UrlRuleEntity>(const std::string&)>;
// `stored`: payload bytes by id; `known`: ids present here without arriving.
UrlRuleEntityResolver MakeUrlRuleEntityResolver(
    std::map<std::string, std::string> stored, std::map<std::string, UrlRuleEntity> arrivals,
    std::function<bool(const std::string&)> known);
// The rule a rule's target names when that resolves to a rule itself.
std::optional<std::string> UrlRuleParent(const UrlRuleEntityResolver& resolve,
                                         const std::string& id);
// The first loop of target links among the arrivals, walked from the
// smallest id; nothing when there is none.
std::optional<std::vector<std::string>> FindFirstParentCycle(
    const std::vector<std::string>& arrivalIds, const UrlRuleEntityResolver& resolve);

class UrlRuleOwnedKind final : public OwnedKindAdapter {
 public:
  // Both belong to the caller and outlive the kind.
  UrlRuleOwnedKind(IxoSyncUrlRuleAccess* rule_access, OwnedTableFile* table_file);
  ~UrlRuleOwnedKind() override;

  const char* Name() const override { return "urlrules"; }
  const char* EntityTag() const override { return "ixo-urlrule"; }
  int32_t KindIndex() const override { return 2; }  // Bookmarks are kind 0, pins 1, URL rules 2.
  OwnedTableFile& TableFile() override { return *table_file_; }
  // Planned and landed on every page, even one without pending rows.
  bool AlwaysPlan() const override { return true; }
  std::optional<std::string> TableKeyOf(const EntityPayload& payload) const override;
  std::string EntityKey(const std::string& table_key) const override;
  std::vector<std::string> OwnerCandidates(const std::string& payload) const override;
  bool RefreshLocal() override;
  std::set<std::string> KnownIds() override;
  OwnedActionGroups ScanLocal(const OwnedTable& table, const OwnedOwnerMaps& owners,
                              int64_t hlc_now, int64_t hlc_max_seen,
                              int64_t wall_clock_offset_ms) override;
  bool ReconcileLocal(const OwnedTable& table, const OwnedOwnerMaps& owners, int64_t stamp,
                      OwnedRowSet& rows) override;
  OwnedPlanOutput Plan(const OwnedPlanInput& input) override;
  OwnedLandingOutcome Land(const OwnedLandingInput& input) override;
  bool ReassignOwners(const std::set<std::string>& keys, const OwnedOwnerMaps& owners,
                      OwnedOwnerReassignment& result) override;
  void ClearPendingEdits(const std::set<std::string>& keys) override;
  // NoteInSync reads its keys to clear the committed rules' pending edits.
  bool NotesInSync() const override { return true; }
  void NoteInSync(const std::set<std::string>& keys) override;
  void HardDelete(const std::set<std::string>& keys) override;
  int32_t PurgeSoftDeleted(int64_t cutoff_ms) override;

  const std::vector<LocalUrlRule>& rules() const { return rules_; }

 private:
  std::vector<LocalUrlRule> LiveRules() const;

  IxoSyncUrlRuleAccess* rule_access_;
  OwnedTableFile* table_file_;
  std::vector<LocalUrlRule> rules_;
  std::map<std::string, RuleProjection> committed_projections_;
  std::optional<OwnerResolver> resolver_;
};

}  // namespace ixo_client::sync
