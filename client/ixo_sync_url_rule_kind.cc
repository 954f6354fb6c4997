// The URL-rule kind's keys, snapshot, commit candidates, local deletions,
// pending-edit bookkeeping and planning. Landing is in
// ixo_sync_url_rule_kind_land.cc.
#include "ixo_sync_url_rule_kind.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "ixo_rule_text.h"
#include "ixo_sync_entity_text.h"
#include "ixo_sync_pin_kind.h"
#include "ixo_sync_pin_ops.h"

namespace ixo_client::sync {

namespace {

std::string EncodeRule(const UrlRuleEntity& entity) {
  return EncodeEntityPayload(MakeUrlRulePayload(entity));
}

const std::string& OwnerText(const UrlRuleEntity& entity) {
  return RegisterText(entity.targetSpaceUuid);
}

// Accepts "app:" in any ASCII case followed by at least one character and no further colon:
// "App:mail" passes, "app:" and "app:mail:1" do not.
bool StartsWithAppColon(const std::string& host) {
  if (host.size() <= 4) return false;
  const std::string head = ToLowerAsciiB(host.substr(0, 4));
  return head == "app:" && host.find(':', 4) == std::string::npos;
}

// Whether an owner can take rules here: the incognito Space, or a live
// local Space.
bool OwnerPresent(const std::string& owner, const OwnerResolver& resolver) {
  if (owner == kSyncIncognitoOwner) return true;
  // Once an owner maps to a local Space, the live test alone decides and the profile lookup below
  // is not tried. A resolver without a live test counts such a Space as live.
  if (resolver.localSpaceOf && resolver.localSpaceOf(owner)) {
    return !resolver.isLiveOwner || resolver.isLiveOwner(owner);
  }
  return resolver.localProfileOf && resolver.localProfileOf(owner).has_value();
}

// A local rule that never reached the server.
bool NeverCommitted(const LocalUrlRule& rule, const OwnedTable& table) {
  // Answering false here lets callers dereference syncId of any rule that passes.
  if (!rule.syncId) return false;
  auto row = table.rows.find(*rule.syncId);
  // A row may exist already; it counts as never committed as long as it holds no entity id, no
  // server copy and no agreed copy.
  return row == table.rows.end() ||
         (row->second.entityId.empty() && !row->second.server && !row->second.reconciled);
}

}  // namespace

// Answers how a rule would look once the arrivals have landed: an arrival merged with the stored
// copy, the stored copy alone for a known id, or nothing. The closure owns its maps, and copies of
// it share one memo, so an id keeps its first answer for as long as the resolver lives.
UrlRuleEntityResolver MakeUrlRuleEntityResolver(
    std::map<std::string, std::string> stored, std::map<std::string, UrlRuleEntity> arrivals,
    std::function<bool(const std::string&)> known) {
  auto memo = std::make_shared<std::map<std::string, std::optional<UrlRuleEntity>>>();
  return [memo, stored = std::move(stored), arrivals = std::move(arrivals),
          known = std::move(known)](const std::string& id) -> std::optional<UrlRuleEntity> {
    if (auto seen = memo->find(id); seen != memo->end()) return seen->second;
    std::optional<UrlRuleEntity> kept;
    if (auto bytes = stored.find(id); bytes != stored.end()) {
      EntityPayload payload;
      // Bytes that do not decode, or that hold another kind of entity, count as no stored copy; an
      // arrival then stands by itself.
      if (DecodeEntityPayload(bytes->second, payload) && payload.payloadCase == kPayloadUrlRule) {
        kept = std::move(payload.urlRule);
      }
    }
    std::optional<UrlRuleEntity> result;
    if (auto arriving = arrivals.find(id); arriving != arrivals.end()) {
      result = kept ? MergeUrlRuleEntity(*kept, arriving->second) : arriving->second;
    } else if (known && known(id)) {
      // A known id without a stored rule, such as that of a Space, still answers nothing. This is
      // what ends a chain of targets at a real Space.
      result = std::move(kept);
    }
    (*memo)[id] = result;
    return result;
  };
}

// The parent is the target only when that target is itself a rule the resolver can answer. An
// ordinary Space as target therefore gives none.
std::optional<std::string> UrlRuleParent(const UrlRuleEntityResolver& resolve,
                                         const std::string& id) {
  const std::optional<UrlRuleEntity> entity = resolve(id);
  if (!entity) return std::nullopt;
  const OptionalSyncFieldValue& target = entity->targetSpaceUuid;
  const std::string candidate =
      target && target->kind == SyncFieldKind::kString ? RegisterText(target) : std::string();
  // A rule that targets itself has no parent by this test, so it is not reported as a loop of one.
  if (candidate == id || !resolve(candidate)) return std::nullopt;
  return candidate;
}

// Each rule has at most one parent, so every start gives a single path to follow. If a leads to b,
// b to c and c back to b, the path is a, b, c and the answer is b, c: the part from the first
// repeated id on, without the a that merely leads in.
std::optional<std::vector<std::string>> FindFirstParentCycle(
    const std::vector<std::string>& arrivalIds, const UrlRuleEntityResolver& resolve) {
  std::vector<std::string> starts = arrivalIds;
  // Sorted so that which loop is found first does not depend on the order of arrival.
  std::sort(starts.begin(), starts.end());
  std::set<std::string> visited;
  for (const std::string& start : starts) {
    if (visited.count(start)) continue;
    std::map<std::string, size_t> position;
    std::vector<std::string> path;
    std::optional<std::string> current = start;
    while (current) {
      if (auto met = position.find(*current); met != position.end()) {
        return std::vector<std::string>(path.begin() + static_cast<std::ptrdiff_t>(met->second),
                                        path.end());
      }
      // An earlier walk passed through this id and ended without a loop, so going on from here
      // cannot find one either.
      if (visited.count(*current)) break;
      position[*current] = path.size();
      path.push_back(*current);
      current = UrlRuleParent(resolve, *current);
    }
    visited.insert(path.begin(), path.end());
  }
  return std::nullopt;
}

// A rule without a sync id has no row key.
std::optional<std::string> UrlRuleProjectionKind::RowKey(const LocalUrlRule& rule,
                                                         const OwnerResolver&) {
  return rule.syncId;
}

std::optional<std::string> UrlRuleProjectionKind::OwnerKey(const LocalUrlRule& rule,
                                                           const OwnerResolver& resolver) {
  return OwnerKeyForRule(rule, resolver);
}

std::optional<UrlRuleEntity> UrlRuleProjectionKind::Project(const LocalUrlRule& rule,
                                                            const OwnerResolver& resolver) {
  return EntityFromLocalRule(rule, resolver);
}

std::string UrlRuleProjectionKind::GroupKey(const UrlRuleEntity& entity) {
  return OwnerText(entity);
}

std::optional<UrlRuleEntity> UrlRuleProjectionKind::Stored(const EntityPayload& payload) {
  if (payload.payloadCase != kPayloadUrlRule) return std::nullopt;
  return payload.urlRule;
}

const OptionalSyncFieldValue& UrlRuleProjectionKind::RankField(const UrlRuleEntity& entity) {
  return entity.rank;
}

UrlRuleEntity UrlRuleProjectionKind::Stamp(const UrlRuleEntity& projected,
                                           const std::optional<UrlRuleEntity>& stored,
                                           const LocalUrlRule& rule, const std::string& rank,
                                           int64_t stamp, int64_t hlc_max,
                                           int64_t wall_clock_offset_ms) {
  return StampRuleEntity(projected, stored, rule, rank, stamp, hlc_max, wall_clock_offset_ms);
}

// Answers the first problem found, or nothing for an acceptable rule. The target is not looked at
// here: Plan parks a rule whose owner is absent instead of refusing it.
std::optional<int> ValidateUrlRule(const UrlRuleEntity& entity) {
  if (!IsAcceptableSyncId(entity.id, std::string_view())) return kEntityProblemBadId;
  if (!entity.rank || entity.rank->kind != SyncFieldKind::kString ||
      !IsValidRankKey(entity.rank->string_value)) {
    return kEntityProblemBadRank;
  }
  if (!entity.host || entity.host->kind != SyncFieldKind::kString) return kEntityProblemNoUrl;
  const std::string& host = entity.host->string_value;
  // A bare wildcard names no host, and a slash would mean that a path slipped into the host field.
  if (host.empty() || host == "*" || host == "*." || host.find('/') != std::string::npos) {
    return kEntityProblemNoUrl;
  }
  // A colon is allowed in just two forms, the app form and a bracketed address: "app:mail" and
  // "[::1]" pass, "example.com:8080" is refused.
  if (host.find(':') != std::string::npos && !StartsWithAppColon(host) &&
      !(host.front() == '[' && host.back() == ']')) {
    return kEntityProblemNoUrl;
  }
  return std::nullopt;
}

// Finds rules that seem to belong to another rule of the same identity although
// PartnersBySignature names no partner for them yet. Plan and ReconcileLocal use the answer to
// hold back a decision on such a rule.
std::set<std::string> MergeCandidateIds(const std::map<std::string, OwnedTableRow>& rows,
                                        const std::vector<LocalUrlRule>& rules,
                                        const OwnerResolver& resolver,
                                        const std::set<std::string>& excluded) {
  const std::map<std::string, std::string> partners =
      PartnersBySignature(rules, rows, resolver, excluded);
  std::set<std::string> live_ids;
  std::map<RuleSignature, std::vector<std::string>> groups;
  for (const LocalUrlRule& rule : rules) {
    // Only live rules can take over another one, so deleted rules stay out of both collections.
    // The second loop does visit deleted rules, since a rule merged away may already be a
    // tombstone.
    if (!rule.syncId || rule.deletedDate) continue;
    live_ids.insert(*rule.syncId);
    if (auto signature = SignatureOfLocalRule(rule, resolver)) {
      groups[*signature].push_back(*rule.syncId);
    }
  }
  std::set<std::string> candidates;
  for (const LocalUrlRule& rule : rules) {
    if (!rule.syncId || partners.count(*rule.syncId)) continue;
    const std::string& id = *rule.syncId;
    // A recorded partner counts only while it is live and is not the rule itself.
    if (rule.mergePartnerSyncId && *rule.mergePartnerSyncId != id &&
        live_ids.count(*rule.mergePartnerSyncId)) {
      candidates.insert(id);
      continue;
    }
    // Otherwise the identity last agreed with the server is compared with what live rules say now.
    // If x was agreed as some signature and live rule y now has that signature, x is a candidate;
    // if x alone has it, x is not.
    const std::optional<RuleSignature> agreed = SignatureOfReconciled(id, rows, resolver);
    if (!agreed) continue;
    auto group = groups.find(*agreed);
    if (group == groups.end()) continue;
    if (std::any_of(group->second.begin(), group->second.end(),
                    [&id](const std::string& other) { return other != id; })) {
      candidates.insert(id);
    }
  }
  return candidates;
}

UrlRuleOwnedKind::UrlRuleOwnedKind(IxoSyncUrlRuleAccess* rule_access, OwnedTableFile* table_file)
    : rule_access_(rule_access), table_file_(table_file) {}

UrlRuleOwnedKind::~UrlRuleOwnedKind() = default;

std::optional<std::string> UrlRuleOwnedKind::TableKeyOf(const EntityPayload& payload) const {
  // An empty id would make unrelated rules share one table row.
  if (payload.payloadCase != kPayloadUrlRule || payload.urlRule.id.empty()) return std::nullopt;
  return payload.urlRule.id;
}

std::string UrlRuleOwnedKind::EntityKey(const std::string& table_key) const {
  return UrlRuleEntityKey(table_key);
}

std::vector<std::string> UrlRuleOwnedKind::OwnerCandidates(const std::string& payload) const {
  const std::optional<UrlRuleEntity> rule = DecodeUrlRulePayload(payload);
  if (!rule) return {};
  return {OwnerText(*rule)};
}

// Takes the snapshot that KnownIds, LiveRules, ScanLocal, NoteInSync and Plan work from. A failed
// read empties it, so the caller must heed the answer: an empty snapshot after false does not mean
// that there are no rules.
bool UrlRuleOwnedKind::RefreshLocal() {
  std::vector<LocalUrlRule> rules;
  const bool read = rule_access_->AllRules(&rules);
  rules_ = read ? std::move(rules) : std::vector<LocalUrlRule>{};
  return read;
}

// Deleted rules are included, which keeps Plan from binding an arriving id to a second local rule
// while its tombstone is still here.
std::set<std::string> UrlRuleOwnedKind::KnownIds() {
  std::set<std::string> ids;
  for (const LocalUrlRule& rule : rules_) {
    if (rule.syncId) ids.insert(*rule.syncId);
  }
  return ids;
}

std::vector<LocalUrlRule> UrlRuleOwnedKind::LiveRules() const {
  std::vector<LocalUrlRule> live;
  for (const LocalUrlRule& rule : rules_) {
    if (!rule.deletedDate) live.push_back(rule);
  }
  return live;
}

// Projects the live rules of the snapshot into payloads to send. It also resets
// committed_projections_ and resolver_, which ClearPendingEdits and NoteInSync read, so those two
// refer to the latest scan.
OwnedActionGroups UrlRuleOwnedKind::ScanLocal(const OwnedTable& table, const OwnedOwnerMaps& owners,
                                              int64_t hlc_now, int64_t hlc_max_seen,
                                              int64_t wall_clock_offset_ms) {
  OwnedActionGroups groups;
  const OwnerResolver resolver = owners.Resolver();
  committed_projections_.clear();
  resolver_ = resolver;
  const std::vector<LocalUrlRule> live = LiveRules();
  // Points into live, which must stay unchanged while the map is in use. If two rules share a sync
  // id, emplace keeps the first.
  std::map<std::string, const LocalUrlRule*> by_sync_id;
  for (const LocalUrlRule& rule : live) {
    if (rule.syncId) by_sync_id.emplace(*rule.syncId, &rule);
  }
  const LocalProjection<UrlRuleEntity> projection = ProjectLocalOwnedItems<UrlRuleProjectionKind>(
      live, table, resolver, hlc_now, hlc_max_seen, wall_clock_offset_ms);
  groups.unresolvedOwnerCount = projection.unresolvedCount;
  groups.ineligibleOwnerCount = projection.deadOwnerCount;
  for (const auto& [key, entity] : projection.entities) {
    groups.localPayloads[key] = EncodeRule(entity);
    if (auto rule = by_sync_id.find(key); rule != by_sync_id.end()) {
      // Remembers the rule as it was when its payload was made, so that an edit made while the
      // payload is under way can be told from the one that was sent.
      committed_projections_[key] = ProjectLocalRule(*rule->second);
    }
  }
  // Covers every live rule whose owner resolves, including one for which the projection gave no
  // payload.
  for (const LocalUrlRule& rule : live) {
    if (!rule.syncId) continue;
    if (std::optional<std::string> owner = OwnerKeyForRule(rule, resolver)) {
      groups.owners.emplace(*rule.syncId, *owner);
    }
  }
  return groups;
}

// Turns local deletions into rows to send. It reads the rules afresh, tombstones included, and on
// a failed read leaves rows untouched, because missing rules would otherwise be taken for deleted
// ones.
bool UrlRuleOwnedKind::ReconcileLocal(const OwnedTable& table, const OwnedOwnerMaps& owners,
                                      int64_t stamp, OwnedRowSet& rows) {
  std::vector<LocalUrlRule> all;
  if (!rule_access_->AllRules(&all)) return false;
  const OwnerResolver resolver = owners.Resolver();
  std::set<std::string> live;
  std::set<std::string> bypass;
  for (const LocalUrlRule& rule : all) {
    if (!rule.syncId) continue;
    if (!rule.deletedDate) {
      live.insert(*rule.syncId);
      continue;
    }
    // Deleted here after the server had it: its deletion goes out even
    // when its Space no longer resolves.
    auto row = table.rows.find(*rule.syncId);
    // A rule that was deleted before any agreement with the server does not get this bypass.
    if (row != table.rows.end() && row->second.reconciled) bypass.insert(*rule.syncId);
  }
  // A rule merged away whose server copy still waits to land is not taken
  // for deleted before that copy could be carried to its partner.
  std::set<std::string> exempt;
  for (const std::string& id : MergeCandidateIds(table.rows, all, resolver, {})) {
    auto row = table.rows.find(id);
    // Without a waiting server copy there is nothing to carry over, so a candidate is exempt only
    // while pendingApply is set.
    if (row != table.rows.end() && row->second.pendingApply) exempt.insert(id);
  }
  for (auto& [key, row] : MarkMissingRows(table, live, exempt, {}, bypass, resolver, stamp)) {
    rows.ids.push_back(key);
    rows.rows[key] = std::move(row);
  }
  rows.protectedIds = exempt;
  return true;
}

// For the asked keys, kept lists every rule still live here and newOwner only those whose owner
// resolves. A key in kept without a new owner is thus a rule that exists but has no usable Space
// at present.
bool UrlRuleOwnedKind::ReassignOwners(const std::set<std::string>& keys,
                                      const OwnedOwnerMaps& owners,
                                      OwnedOwnerReassignment& result) {
  std::vector<LocalUrlRule> all;
  if (!rule_access_->AllRules(&all)) return false;
  const OwnerResolver resolver = owners.Resolver();
  for (const LocalUrlRule& rule : all) {
    if (rule.deletedDate || !rule.syncId || !keys.count(*rule.syncId)) continue;
    result.kept.insert(*rule.syncId);
    if (std::optional<std::string> owner = OwnerKeyForRule(rule, resolver)) {
      result.newOwner[*rule.syncId] = *owner;
    }
  }
  return true;
}

// Keys without a projection from the last scan are skipped, as there is nothing to compare the
// rule with. This call also asks for the merge partner to be dropped, which NoteInSync does not.
void UrlRuleOwnedKind::ClearPendingEdits(const std::set<std::string>& keys) {
  std::map<std::string, RuleProjection> committed;
  for (const std::string& key : keys) {
    if (auto it = committed_projections_.find(key); it != committed_projections_.end()) {
      committed.emplace(key, it->second);
    }
  }
  if (!committed.empty()) rule_access_->ClearPendingLocalEdits(committed, true);
}

void UrlRuleOwnedKind::NoteInSync(const std::set<std::string>& keys) {
  // The resolver is set by ScanLocal; before the first scan there is nothing to note.
  if (keys.empty() || !resolver_) return;
  // Narrowing the keys to rules with a pending edit avoids a user-interface task when no edit has
  // to be cleared.
  const std::set<std::string> pending = PendingEditIdsWithSignature(LiveRules(), *resolver_);
  std::map<std::string, RuleProjection> committed;
  for (const std::string& key : keys) {
    auto it = committed_projections_.find(key);
    if (it != committed_projections_.end() && pending.count(key)) committed.emplace(key, it->second);
  }
  if (!committed.empty()) rule_access_->ClearPendingLocalEdits(committed, false);
}

void UrlRuleOwnedKind::HardDelete(const std::set<std::string>& keys) {
  for (const std::string& key : keys) rule_access_->HardDelete(key);
}

int32_t UrlRuleOwnedKind::PurgeSoftDeleted(int64_t cutoff_ms) {
  return rule_access_->PurgeSoftDeleted(cutoff_ms);
}

// Works out what landing the server's changes would do and returns it as actions and bookkeeping;
// the local rules and the table are only read. Candidates are gathered and normalised, matched
// with offline rules, checked for loops and turned into actions one by one, and server deletions
// are decided last. It relies on the snapshot taken by RefreshLocal.
OwnedPlanOutput UrlRuleOwnedKind::Plan(const OwnedPlanInput& input) {
  OwnedPlanOutput output;
  const OwnerResolver resolver = input.owners.Resolver();
  const OwnedTable& table = input.table;

  // Parked items first; a later arrival of the same id replaces them.
  std::vector<std::pair<std::string, UrlRuleEntity>> candidates;
  std::map<std::string, size_t> index;
  auto add = [&](UrlRuleEntity entity) {
    const std::string id = entity.id;
    if (auto at = index.find(id); at != index.end()) {
      // Replaced in place, so the positions held in index stay valid and each id has one
      // candidate.
      candidates[at->second].second = std::move(entity);
      return;
    }
    index[id] = candidates.size();
    candidates.emplace_back(id, std::move(entity));
  };
  for (const auto& [key, item] : input.parked) {
    if (std::optional<UrlRuleEntity> entity = DecodeUrlRulePayload(item.payload)) {
      add(std::move(*entity));
    } else {
      // A parked payload that cannot be decoded stays parked as it is rather than being lost.
      output.parked[key] = item;
    }
  }
  for (const PlannedArrival& arrival : input.arrivals) {
    std::optional<UrlRuleEntity> entity = DecodeUrlRulePayload(arrival.payload);
    if (!entity) continue;
    output.serverSnapshots[entity->id] = arrival.payload;
    if (HasNonEmptyText(entity->targetSpaceUuid)) {
      output.heldOwners.insert(RegisterText(entity->targetSpaceUuid));
    }
    if (entity->id.empty()) {
      ++output.rejections;
      continue;
    }
    OwnedServerInfo& info = output.serverInfo[entity->id];
    if (!arrival.serverId.empty()) info.serverId = arrival.serverId;
    // If an id arrives more than once, the highest version is kept: 7 followed by 5 leaves 7.
    info.version = std::max(info.version, arrival.version);
    // Stored folded and normalised; the canonical form goes back out.
    const std::string host = RegisterText(entity->host);
    const std::string folded = FoldRuleText(host);
    const std::optional<std::string> path =
        HasNonEmptyText(entity->pathPrefix) ? std::optional<std::string>(RegisterText(entity->pathPrefix))
                                            : std::nullopt;
    const std::optional<std::string> normal = NormalizeRulePathPrefix(path);
    // An absent prefix and an empty one compare equal here, so that difference alone does not send
    // the rule out again.
    if (folded != host || normal.value_or("") != path.value_or("")) {
      entity->host.Mutable().SetString(folded);
      entity->pathPrefix.Mutable().SetString(normal.value_or(""));
      output.recommitIds.insert(entity->id);
    }
    add(std::move(*entity));
  }

  const std::vector<LocalUrlRule> live = LiveRules();
  std::set<std::string> linked = KnownIds();
  // Given the full snapshot with its tombstones, not just the live rules, because a rule merged
  // away may already be deleted here.
  const std::map<std::string, std::string> partners =
      PartnersBySignature(rules_, table.rows, resolver, input.tombstonedKeys);
  const std::set<std::string> merge_candidates =
      MergeCandidateIds(table.rows, rules_, resolver, input.tombstonedKeys);
  std::map<std::string, const LocalUrlRule*> by_sync_id;
  for (const LocalUrlRule& rule : live) {
    if (rule.syncId) by_sync_id.emplace(*rule.syncId, &rule);
  }
  // The rules a landing may fold: agreed with the server, changed on
  // neither side, and not deleted there.
  for (const LocalUrlRule& rule : live) {
    if (!rule.syncId) continue;
    auto row = table.rows.find(*rule.syncId);
    if (IsSettledRule(rule, row == table.rows.end() ? nullptr : &row->second, resolver,
                      input.tombstonedKeys)) {
      output.landingIds.insert(*rule.syncId);
    }
  }

  // Rules made here while offline that say what a server rule says become
  // that rule instead of a second copy, with the merge of both.
  std::map<RuleSignature, std::vector<const LocalUrlRule*>> local_groups;
  for (const LocalUrlRule& rule : live) {
    if (!NeverCommitted(rule, table)) continue;
    // A rule whose own id arrives is matched by that id and must not also be handed to another
    // server rule.
    if (index.count(*rule.syncId)) continue;
    if (auto signature = SignatureOfLocalRule(rule, resolver)) local_groups[*signature].push_back(&rule);
  }
  for (auto& [signature, group] : local_groups) {
    // Together with the sorted candidate ids below, this makes the pairing independent of the
    // order in which rules were stored or arrived.
    std::stable_sort(group.begin(), group.end(), [](const LocalUrlRule* a, const LocalUrlRule* b) {
      return std::tie(*a->syncId, a->id) < std::tie(*b->syncId, b->id);
    });
  }
  // A local rule about to take over a server rule's id, with the merge of both and its encoding.
  // localOutdated says that the merge differs from the local side, so binding the id alone is not
  // enough.
  struct Adoption {
    const LocalUrlRule* local = nullptr;
    UrlRuleEntity merged;
    std::string payload;
    bool localOutdated = false;
  };
  std::map<std::string, Adoption> adopted;
  // Counts how many local rules of each signature are used up, so each is bound at most once. With
  // two local and three server rules of one signature, the first two server ids bind and the third
  // goes on as an ordinary candidate.
  std::map<RuleSignature, size_t> taken;
  std::vector<std::string> ids;
  for (const auto& [id, entity] : candidates) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  for (const std::string& id : ids) {
    // An id already held by a local rule, live or deleted, needs no binding.
    if (id.empty() || linked.count(id)) continue;
    const UrlRuleEntity& server = candidates[index[id]].second;
    const std::optional<RuleSignature> signature = SignatureOfEntity(server, resolver);
    if (!signature) continue;
    auto group = local_groups.find(*signature);
    if (group == local_groups.end()) continue;
    size_t& next = taken[*signature];
    if (next >= group->second.size()) continue;
    const LocalUrlRule* local = group->second[next++];
    std::optional<UrlRuleEntity> mine = EntityFromLocalRule(*local, resolver);
    if (!mine) continue;
    // Stamped with no earlier version, as the rule was never agreed, and with the server's rank
    // text passed in as its rank.
    UrlRuleEntity stamped = StampRuleEntity(*mine, std::nullopt, *local, RegisterText(server.rank),
                                            input.hlcNow, 0, input.wallClockOffsetMs);
    // The merge keeps the id of its first argument, and the payload comparisons below would report
    // a difference for the id alone if the two sides had their own.
    stamped.id = id;
    Adoption adoption;
    adoption.local = local;
    adoption.merged = MergeUrlRuleEntity(stamped, server);
    adoption.merged.id = id;
    adoption.payload = EncodeRule(adoption.merged);
    // The local rule takes what the merge kept of the server's copy.
    adoption.localOutdated = EncodeRule(stamped) != adoption.payload;
    // The server lacks something that the merge kept from the local rule, so the result has to go
    // back out.
    if (EncodeRule(server) != adoption.payload) output.recommitIds.insert(id);
    // Records which local sync id the server's id takes the place of.
    output.replacedKeys[id] = *local->syncId;
    adopted.emplace(id, std::move(adoption));
  }
  output.matches = static_cast<int32_t>(adopted.size());

  // Rules whose targets name rules in a loop can never find their Space:
  // refused, as is every rule whose target chain runs into the loop.
  std::set<std::string> looped;
  {
    std::map<std::string, std::string> stored;
    for (const auto& [key, row] : table.rows) {
      if (row.reconciled) stored[key] = *row.reconciled;
    }
    std::map<std::string, UrlRuleEntity> accepted;
    for (const auto& [id, server] : candidates) {
      // Tombstoned and invalid candidates are left out, since they do not land and must not count
      // as a link in a chain.
      if (!input.tombstonedKeys.count(id) && !ValidateUrlRule(server)) accepted[id] = server;
    }
    std::vector<std::string> arrival_ids;
    for (const auto& [id, entity] : accepted) arrival_ids.push_back(id);
    const UrlRuleEntityResolver resolve = MakeUrlRuleEntityResolver(
        std::move(stored), accepted, [&linked, &resolver](const std::string& id) {
          // Every local rule id counts as known, as does a local Space that passes the live test;
          // a resolver without that test accepts any local Space.
          if (linked.count(id)) return true;
          const std::optional<std::string> local =
              resolver.localSpaceOf ? resolver.localSpaceOf(id) : std::nullopt;
          return local && (!resolver.isLiveOwner || resolver.isLiveOwner(id));
        });
    while (std::optional<std::vector<std::string>> cycle = FindFirstParentCycle(arrival_ids, resolve)) {
      looped.insert(cycle->begin(), cycle->end());
      std::erase_if(arrival_ids, [&looped](const std::string& id) { return looped.count(id) != 0; });
    }
    for (const std::string& id : arrival_ids) {
      std::optional<std::string> up = UrlRuleParent(resolve, id);
      for (size_t steps = 0; up && steps <= accepted.size(); ++steps) {
        if (looped.count(*up)) {
          looped.insert(id);
          break;
        }
        up = UrlRuleParent(resolve, *up);
      }
    }
  }

  for (const auto& [id, server] : candidates) {
    // Deletions are decided in a pass of their own further down.
    if (input.tombstonedKeys.count(id)) continue;
    if (const std::optional<int> problem = ValidateUrlRule(server); problem || looped.count(id)) {
      // Refused and counted; nothing local changes for it.
      ++output.rejections;
      continue;
    }
    const std::string owner = OwnerText(server);
    if (!OwnerPresent(owner, resolver)) {
      // Waits with its owner noted beside it; a later plan gets it back through input.parked.
      output.parked[id] = {EncodeRule(server), owner};
      continue;
    }
    std::optional<UrlRuleEntity> reconciled;
    auto row = table.rows.find(id);
    if (row != table.rows.end() && row->second.reconciled) {
      reconciled = DecodeUrlRulePayload(*row->second.reconciled);
    }
    const auto adoption = adopted.find(id);
    std::optional<UrlRuleEntity> local;
    // A local side is built only for a rule that has an agreed version, because StampRuleEntity is
    // given that version to compare with. A local rule without one can take part through an
    // adoption.
    if (auto rule = by_sync_id.find(id); rule != by_sync_id.end() && reconciled) {
      if (std::optional<UrlRuleEntity> mine = EntityFromLocalRule(*rule->second, resolver)) {
        local = StampRuleEntity(*mine, reconciled, *rule->second, RegisterText(reconciled->rank),
                                input.hlcNow, 0, input.wallClockOffsetMs);
      }
    }
    // The richest source wins: the adoption's merge, then local with server, then the agreed copy
    // with the server's, and the server's copy alone for a rule that is new here.
    UrlRuleEntity planned = adoption != adopted.end() ? adoption->second.merged
                            : local                   ? MergeUrlRuleEntity(*local, server)
                            : reconciled              ? MergeUrlRuleEntity(*reconciled, server)
                                                      : server;
    planned.id = id;
    if (row != table.rows.end() && row->second.pendingDelete) {
      // Merged here into another rule: the server's copy goes onto that
      // rule, and this one's deletion still goes out.
      if (auto partner = partners.find(id);
          partner != partners.end() && ProjectUrlRuleEntity(planned, resolver)) {
        OwnedAction carry;
        carry.id = id;
        carry.kind = kUrlRuleCarryToPartner;
        carry.payload = EncodeRule(planned);
        carry.extra = partner->second;
        output.actions.push_back(std::move(carry));
        // The content goes to the partner, so no server snapshot is reported for this id.
        output.serverSnapshots.erase(id);
        continue;
      }
      // Its partner still waits for the server: decided once it is there.
      if (merge_candidates.count(id)) {
        output.parked[id] = {EncodeRule(server), owner};
        continue;
      }
      const int64_t edited = std::max(planned.host.ValueOrDefault().updatedAtMs,
                                      planned.targetSpaceUuid.ValueOrDefault().updatedAtMs);
      // A tie favours the deletion. If it was decided at 500, a host stamp of 400 and a target
      // stamp of 500 let it stand, while a target stamp of 501 withdraws it.
      if (edited <= row->second.deleteDecidedAtMs) {
        ++output.skips;  // the deletion stands
        continue;
      }
      output.withdrawnDeletes.insert(id);
    }
    const std::string payload = EncodeRule(planned);
    // Adopted rules made the same comparison when they were paired. Here local changes that
    // survived the merge are what the server still lacks.
    if (adoption == adopted.end() && local && EncodeRule(server) != payload) {
      output.recommitIds.insert(id);
    }
    OwnedAction action;
    action.id = id;
    action.rank = RegisterText(planned.rank);
    action.payload = payload;
    action.extra = OwnerText(planned);
    if (adoption != adopted.end()) {
      action.kind = kOwnedBind;
      // The sync id is new to the local rule, so the action names the rule by its local id.
      action.localRef = adoption->second.local->id;
      // Pushed as a copy because the same action may be sent again as an update just below.
      output.actions.push_back(action);
      if (adoption->second.localOutdated) {
        action.kind = kOwnedUpdate;
        output.actions.push_back(std::move(action));
      }
      continue;
    }
    if (!reconciled) {
      // No agreed version and no adoption means that the rule is new here.
      action.kind = kOwnedCreate;
      output.actions.push_back(std::move(action));
      continue;
    }
    // Place and content are judged apart, so one rule can yield a move, an update or both. A new
    // target Space or a new rank each counts as a move.
    const bool moved = OwnerText(*reconciled) != OwnerText(planned) ||
                       RegisterText(reconciled->rank) != RegisterText(planned.rank);
    if (moved) {
      action.kind = kOwnedMove;
      output.actions.push_back(action);
    }
    if (UrlRuleContentSignature(*reconciled) != UrlRuleContentSignature(planned)) {
      action.kind = kOwnedUpdate;
      output.actions.push_back(std::move(action));
    } else if (!moved && row->second.reconciled != payload) {
      // Neither place nor content differs, but the encoded bytes do, for instance in a stamp. The
      // agreed copy is renewed without touching the local rule.
      output.reconciledSnapshots[id] = payload;
    }
  }

  // Deleted on the server: changed here or on the server since the last
  // agreement, the rule stays and goes out again, unless it belongs to
  // another rule of its identity, which then takes its state.
  std::set<std::string> changed = PendingEditIdsWithSignature(live, resolver);
  for (const LocalUrlRule& rule : live) {
    if (!rule.syncId || !SignatureOfLocalRule(rule, resolver)) continue;
    auto row = table.rows.find(*rule.syncId);
    // A server copy that differs from the agreed one is a change that has not landed here, so it
    // counts as much as a local edit.
    if (row != table.rows.end() && row->second.server && row->second.reconciled &&
        *row->second.server != *row->second.reconciled) {
      changed.insert(*rule.syncId);
    }
  }
  auto remove = [&output](const std::string& id) {
    OwnedAction action;
    action.id = id;
    action.kind = kOwnedRemoveOrphan;
    output.actions.push_back(std::move(action));
  };
  for (const std::string& id : input.tombstonedKeys) {
    // Unchanged on both sides, so the server's deletion is simply followed.
    if (!changed.count(id)) {
      remove(id);
      continue;
    }
    auto partner = partners.find(id);
    if (partner == partners.end()) {
      if (merge_candidates.count(id)) {
        // It looks merged, but its partner is not settled yet, so the deletion is put off rather
        // than refused.
        output.deferredTombstones.insert(id);
      } else {
        // It has a change and no other rule to pass it to, so the rule outlives the server's
        // deletion.
        output.keptTombstones.insert(id);
      }
      continue;
    }
    // The state to hand over is the local rule stamped against the last agreed version. It stays
    // unset if the live rule or the agreed copy is missing or cannot be converted.
    std::optional<UrlRuleEntity> mine;
    auto rule = by_sync_id.find(id);
    auto row = table.rows.find(id);
    if (rule != by_sync_id.end() && row != table.rows.end() && row->second.reconciled) {
      const std::optional<UrlRuleEntity> previous = DecodeUrlRulePayload(*row->second.reconciled);
      const std::optional<UrlRuleEntity> entity = EntityFromLocalRule(*rule->second, resolver);
      if (previous && entity) {
        mine = StampRuleEntity(*entity, previous, *rule->second, RegisterText(previous->rank),
                               input.hlcNow, 0, input.wallClockOffsetMs);
        mine->id = id;
      }
    }
    // With nothing usable to carry, removing the rule would lose its change, so it is kept.
    if (!mine || !ProjectUrlRuleEntity(*mine, resolver)) {
      output.keptTombstones.insert(id);
      continue;
    }
    OwnedAction carry;
    carry.id = id;
    carry.kind = kUrlRuleCarryToPartner;
    carry.payload = EncodeRule(*mine);
    carry.extra = partner->second;
    output.actions.push_back(std::move(carry));
    // Once its state is handed over, the rule itself goes as the server asked.
    remove(id);
    output.serverSnapshots.erase(id);
  }
  // Server deletions kept here whose rule has no other of its identity to
  // belong to.
  std::map<std::string, const LocalUrlRule*> cached_by_sync_id;
  for (const LocalUrlRule& rule : rules_) {
    if (rule.syncId) cached_by_sync_id.emplace(*rule.syncId, &rule);
  }
  std::map<RuleSignature, std::vector<std::string>> ids_by_signature;
  for (const LocalUrlRule& rule : live) {
    if (!rule.syncId) continue;
    if (auto signature = SignatureOfLocalRule(rule, resolver)) {
      ids_by_signature[*signature].push_back(*rule.syncId);
    }
  }
  // Counts the kept deletions that stand alone. One is passed over if its rule records a merge
  // partner, or if another live rule has the identity it last agreed on: with x and y live under
  // x's agreed signature, x is not counted.
  for (const std::string& id : output.keptTombstones) {
    auto rule = cached_by_sync_id.find(id);
    if (rule != cached_by_sync_id.end() && rule->second->mergePartnerSyncId) continue;
    if (const std::optional<RuleSignature> agreed = SignatureOfReconciled(id, table.rows, resolver)) {
      auto group = ids_by_signature.find(*agreed);
      if (group != ids_by_signature.end() &&
          std::any_of(group->second.begin(), group->second.end(),
                      [&id](const std::string& other) { return other != id; })) {
        continue;
      }
    }
    ++output.plannerCount;
  }
  // The passes above add actions in the order they decide them, so the landing order is set here,
  // once all are known.
  SortOwnedActions(output.actions);
  return output;
}

}  // namespace ixo_client::sync
