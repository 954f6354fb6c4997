/*
 * Translates between local URL rules and their server entities, and finds rules that amount to the
 * same one. A local rule is first resolved to an owner key; without one it gets neither an entity
 * nor a signature. Local rules and decoded entities both pass through MakeRuleSignature, so their
 * signatures can be compared directly. EntityFromLocalRule supplies values only, and
 * StampRuleEntity must follow to add the rank and date the fields. PartnersBySignature brings the
 * parts together, matching what the server last confirmed for a rule against the settled local
 * rules.
 */
#include "ixo_sync_url_rule_signatures.h"

#include <algorithm>
#include <limits>

#include "ixo_rule_text.h"
#include "ixo_sync_entity_text.h"

namespace ixo_client::sync {

namespace {

// Null when the field is absent or holds another kind. The pointer leads into the field, so it
// must not outlive the entity.
const std::string* StringOf(const OptionalSyncFieldValue& field) {
  if (!field || field->kind != SyncFieldKind::kString) return nullptr;
  return &field->string_value;
}

int64_t PlusOne(int64_t value) { return NextAfter(value); }

}  // namespace

EntityPayload MakeUrlRulePayload(const UrlRuleEntity& entity) {
  EntityPayload payload;
  payload.payloadCase = kPayloadUrlRule;
  payload.urlRule = entity;
  return payload;
}

// Bytes that decode correctly but carry another kind of entity are refused as well.
std::optional<UrlRuleEntity> DecodeUrlRulePayload(const std::string& bytes) {
  EntityPayload payload;
  if (!DecodeEntityPayload(bytes, payload) || payload.payloadCase != kPayloadUrlRule) {
    return std::nullopt;
  }
  return payload.urlRule;
}

std::optional<std::string> OwnerKeyForRule(const LocalUrlRule& rule,
                                           const OwnerResolver& resolver) {
  // The exact match has to come first, because the prefix test below would also catch this id and
  // leave it without an owner.
  if (rule.spaceId == kIncognitoSpaceId) return std::string(kSyncIncognitoOwner);
  // The numbered incognito Spaces never sync.
  if (rule.spaceId.rfind(kIncognitoSpaceId, 0) == 0) return std::nullopt;
  if (!resolver.globalSpaceOf) return std::nullopt;
  return resolver.globalSpaceOf(rule.spaceId);
}

std::optional<RuleSignature> MakeRuleSignature(const std::string& host,
                                               const std::optional<std::string>& path_prefix,
                                               const std::string& owner,
                                               const OwnerResolver& resolver) {
  if (owner.empty()) return std::nullopt;
  // An owner is refused only when it maps to a local Space and is reported as not live. An owner
  // with no local Space still gets a signature, and a missing callback skips the check.
  if (resolver.localSpaceOf && resolver.localSpaceOf(owner) && resolver.isLiveOwner &&
      !resolver.isLiveOwner(owner)) {
    return std::nullopt;
  }
  return RuleSignature{FoldRuleText(host), NormalizeRulePathPrefix(path_prefix), owner};
}

std::optional<RuleSignature> SignatureOfLocalRule(const LocalUrlRule& rule,
                                                  const OwnerResolver& resolver) {
  const std::optional<std::string> owner = OwnerKeyForRule(rule, resolver);
  if (!owner) return std::nullopt;
  return MakeRuleSignature(rule.host, rule.pathPrefix, *owner, resolver);
}

std::optional<RuleSignature> SignatureOfEntity(const UrlRuleEntity& entity,
                                               const OwnerResolver& resolver) {
  const std::string* host = StringOf(entity.host);
  const std::string* path = StringOf(entity.pathPrefix);
  const std::string* owner = StringOf(entity.targetSpaceUuid);
  std::optional<std::string> prefix;
  // An empty path means no prefix, the counterpart of what EntityFromLocalRule writes for a rule
  // without one.
  if (path && !path->empty()) prefix = *path;
  // A missing owner becomes an empty string, which MakeRuleSignature turns into no signature. A
  // missing host does not prevent one.
  return MakeRuleSignature(host ? *host : std::string(), prefix, owner ? *owner : std::string(),
                           resolver);
}

std::optional<RuleSignature> SignatureOfReconciled(const std::string& sync_id,
                                                   const std::map<std::string, OwnedTableRow>& rows,
                                                   const OwnerResolver& resolver) {
  auto row = rows.find(sync_id);
  if (row == rows.end() || !row->second.reconciled) return std::nullopt;
  const std::optional<UrlRuleEntity> entity = DecodeUrlRulePayload(*row->second.reconciled);
  if (!entity) return std::nullopt;
  return SignatureOfEntity(*entity, resolver);
}

RuleHostPath MakeRuleHostPath(std::string_view host, const std::optional<std::string>& path_prefix) {
  return {FoldRuleText(host), NormalizeRulePathPrefix(path_prefix)};
}

std::optional<UrlRuleEntity> EntityFromLocalRule(const LocalUrlRule& rule,
                                                 const OwnerResolver& resolver) {
  const std::optional<std::string> owner = OwnerKeyForRule(rule, resolver);
  if (!owner) return std::nullopt;
  UrlRuleEntity entity;
  entity.id = rule.syncId.value_or(std::string());
  // Host and prefix go out as the rule holds them; folding happens only when a signature is made.
  entity.host = SyncFieldValue::FromString(rule.host);
  entity.pathPrefix = SyncFieldValue::FromString(rule.pathPrefix.value_or(std::string()));
  SyncFieldValue ask;
  ask.SetBool(rule.askBeforeRouting);
  entity.askBeforeRouting = ask;
  entity.targetSpaceUuid = SyncFieldValue::FromString(*owner);
  // A placeholder: StampRuleEntity puts the real rank in.
  entity.rank = SyncFieldValue::FromString("");
  entity.createdAtMs = rule.createdDate;
  entity.source = 0;
  return entity;
}

// Takes the values from `base` and works out the dates from `previous`. Unchanged fields keep
// their old stamps, so sending a rule again does not look like a new edit; changed content or a
// changed owner gets a stamp past the old one even if the local clock runs behind.
UrlRuleEntity StampRuleEntity(const UrlRuleEntity& base, const std::optional<UrlRuleEntity>& previous,
                              const LocalUrlRule& rule, const std::string& rank, int64_t rank_time,
                              int64_t floor, int64_t clock_offset) {
  UrlRuleEntity out = base;
  out.rank = SyncFieldValue::FromString(rank);
  // A rule never edited since its creation has no update date, so its creation date is used. The
  // offset is added with saturation, so extreme values cannot wrap round.
  const int64_t content_time =
      SaturatingAdd(clock_offset, rule.contentUpdatedDate.value_or(rule.createdDate));
  const int64_t target_time =
      SaturatingAdd(clock_offset, rule.targetUpdatedDate.value_or(rule.createdDate));
  auto set_stamp = [](OptionalSyncFieldValue& field, int64_t stamp) {
    field.Mutable().updatedAtMs = stamp;
  };
  if (!previous) {
    // The stamp must lie past the floor: with a floor of 100, a time of 250 is used as it is,
    // while a time of 90 gives way to NextAfter(100).
    const int64_t content = std::max(PlusOne(floor), content_time);
    set_stamp(out.host, content);
    set_stamp(out.pathPrefix, content);
    set_stamp(out.askBeforeRouting, content);
    set_stamp(out.targetSpaceUuid, std::max(PlusOne(floor), target_time));
    // On a first upload the rank gets stamp 0 and rank_time is not used.
    set_stamp(out.rank, 0);
    return out;
  }
  const int64_t a = base.createdAtMs;
  const int64_t b = previous->createdAtMs;
  // The earlier positive date wins, and zero or less counts as unknown: 500 and 300 give 300, 0
  // and 300 give 300, and two zeros give 0.
  out.createdAtMs = (a > 0 && b > 0) ? std::min(a, b) : (a > 0 ? a : (b > 0 ? b : 0));
  if (previous->source != 0) out.source = previous->source;

  // Host, prefix and the ask flag are stamped together, so the host's stamp speaks for all three.
  // A change to one of them restamps them all.
  const int64_t previous_host = previous->host.ValueOrDefault().updatedAtMs;
  const bool same_content = UrlRuleContentSignature(*previous) == UrlRuleContentSignature(out);
  const int64_t content = same_content ? previous_host : std::max(PlusOne(previous_host), content_time);
  set_stamp(out.host, content);
  set_stamp(out.pathPrefix, content);
  set_stamp(out.askBeforeRouting, content);

  const int64_t previous_owner = previous->targetSpaceUuid.ValueOrDefault().updatedAtMs;
  const int64_t previous_rank = previous->rank.ValueOrDefault().updatedAtMs;
  if (previous->targetSpaceUuid.ValueOrDefault().Encoded() !=
      out.targetSpaceUuid.ValueOrDefault().Encoded()) {
    // With a new owner the rank takes rank_time directly, without being raised past its previous
    // stamp as it is for a reorder under the same owner.
    set_stamp(out.targetSpaceUuid, std::max(PlusOne(previous_owner), target_time));
    set_stamp(out.rank, rank_time);
    return out;
  }
  set_stamp(out.targetSpaceUuid, previous_owner);
  if (previous->rank.ValueOrDefault().Encoded() == out.rank.ValueOrDefault().Encoded()) {
    set_stamp(out.rank, previous_rank);
  } else {
    set_stamp(out.rank, std::max(PlusOne(previous_rank), rank_time));
  }
  return out;
}

// True only for a rule on which both sides agree with nothing outstanding. PartnersBySignature
// offers no other rules as partners, so loosening a condition here widens what can be merged into.
bool IsSettledRule(const LocalUrlRule& rule, const OwnedTableRow* row, const OwnerResolver& resolver,
                   const std::set<std::string>& excluded) {
  if (!row || !rule.syncId) return false;
  // The server copy must equal the reconciled one; a difference means a server change has not been
  // reconciled yet.
  if (!row->server || !row->reconciled || *row->server != *row->reconciled) return false;
  if (row->pendingApply || row->pendingDelete || row->pendingTombstone) return false;
  if (rule.pendingLocalEdit || rule.deletedDate) return false;
  if (!SignatureOfLocalRule(rule, resolver)) return false;
  if (row->entityId.empty()) return false;
  return !excluded.count(*rule.syncId);
}

std::set<std::string> PendingEditIdsWithSignature(const std::vector<LocalUrlRule>& rules,
                                                  const OwnerResolver& resolver) {
  std::set<std::string> ids;
  for (const LocalUrlRule& rule : rules) {
    if (rule.deletedDate || !rule.pendingLocalEdit || !rule.syncId) continue;
    if (SignatureOfLocalRule(rule, resolver)) ids.insert(*rule.syncId);
  }
  return ids;
}

std::map<std::string, std::string> PartnersBySignature(
    const std::vector<LocalUrlRule>& rules, const std::map<std::string, OwnedTableRow>& rows,
    const OwnerResolver& resolver, const std::set<std::string>& excluded) {
  // Both maps point into `rules`, which must stay unchanged while they are in use.
  std::map<std::string, const LocalUrlRule*> settled;
  std::map<RuleSignature, std::vector<const LocalUrlRule*>> groups;
  for (const LocalUrlRule& rule : rules) {
    if (rule.deletedDate || !rule.syncId) continue;
    auto row = rows.find(*rule.syncId);
    if (!IsSettledRule(rule, row == rows.end() ? nullptr : &row->second, resolver, excluded)) {
      continue;
    }
    const std::optional<RuleSignature> signature = SignatureOfLocalRule(rule, resolver);
    if (!signature) continue;
    settled[*rule.syncId] = &rule;
    groups[*signature].push_back(&rule);
  }
  for (auto& [signature, group] : groups) {
    // Sorting by sync id makes the choice of partner independent of the order of the local list.
    std::stable_sort(group.begin(), group.end(), [](const LocalUrlRule* a, const LocalUrlRule* b) {
      return *a->syncId < *b->syncId;
    });
  }
  // A rule merged away keeps pointing at the rule it was merged into; when
  // that one was merged away in turn, the chain leads on to the survivor.
  std::map<std::string, std::string> merged_into;
  for (const LocalUrlRule& rule : rules) {
    if (rule.syncId && rule.deletedDate && rule.mergePartnerSyncId) {
      merged_into[*rule.syncId] = *rule.mergePartnerSyncId;
    }
  }
  // Follows merge pointers from `first` until it reaches a settled rule. If a points to b, b was
  // merged into c and c is settled, the answer for a is c. A chain that ends at an unsettled rule
  // gives none.
  auto survivor_of = [&](const std::string& id,
                         const std::string& first) -> std::optional<std::string> {
    // Starting with the rule's own id stops a chain that leads back to it, so a rule cannot become
    // its own partner.
    std::set<std::string> seen = {id};
    std::string at = first;
    while (seen.insert(at).second) {
      if (settled.count(at)) return at;
      auto next = merged_into.find(at);
      if (next == merged_into.end()) return std::nullopt;
      at = next->second;
    }
    return std::nullopt;  // a loop of pointers names no survivor
  };
  std::map<std::string, std::string> partners;
  for (const LocalUrlRule& rule : rules) {
    if (!rule.syncId) continue;
    const std::string& id = *rule.syncId;
    // Live rules with a pointer are followed too, not just tombstones. When no survivor is found,
    // the signature match below still gets its chance.
    if (rule.mergePartnerSyncId && *rule.mergePartnerSyncId != id) {
      if (std::optional<std::string> survivor = survivor_of(id, *rule.mergePartnerSyncId)) {
        partners[id] = *survivor;
        continue;
      }
    }
    // The confirmed signature is used rather than the local one, so a rule edited or deleted here
    // is still matched by what the server knows.
    const std::optional<RuleSignature> agreed = SignatureOfReconciled(id, rows, resolver);
    if (!agreed) continue;
    auto group = groups.find(*agreed);
    if (group == groups.end()) continue;
    // The group is sorted, so this picks the lowest id other than the rule's own. If a, b and c
    // share a signature, a gets b, while b and c get a; two rules can therefore name each other.
    for (const LocalUrlRule* other : group->second) {
      if (*other->syncId != id) {
        partners[id] = *other->syncId;
        break;
      }
    }
  }
  return partners;
}

}  // namespace ixo_client::sync
