/*
 * Turns local pinned-tab rows into sync entities, stamps and merges their fields, and builds the
 * keys that pair a pin with its scope. ResolvePinScope first swaps a row's local owner id for a
 * global one; PinTabEntityFromLocal builds an entity from that, and StampLocalPin then sets its
 * rank and update times. Row keys and table keys must use the same lower-case id and scope text,
 * or a row would no longer match its entity.
 */
#include "ixo_sync_pin_ops.h"

#include <algorithm>

#include "ixo_encoding.h"
#include "ixo_string_util.h"
#include "ixo_sync_entity_text.h"
#include "ixo_sync_merge.h"
#include "ixo_sync_ranks.h"

namespace ixo_client {

const std::string& UnresolvedOwnerMarker() {
  // The NUL is added as a counted string because a literal that began with it would be read as
  // empty.
  static const std::string kMarker(std::string(1, '\0') + "unresolved-owner");
  return kMarker;
}

std::string ToLowerAsciiB(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// Takes apart a key made of id, colon and scope: "ab12:s1" gives {"ab12", "s1"}. Later colons stay
// in the second part; text without a colon comes back whole with an empty second part.
std::pair<std::string, std::string> SplitAtFirstColon(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {std::string(text), std::string()};
  return {std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

// An empty result means the owner has no known global id, which is not the app scope: that one is
// kApp with an empty id. A missing lookup function counts as not found.
std::optional<std::pair<PinScopeKind, std::string>> ResolvePinScope(
    const LocalPinTab& row, const OwnerResolver::Lookup& globalSpaceOf,
    const OwnerResolver::Lookup& globalProfileOf) {
  // A Space-scoped row never falls back to its profile.
  if (row.spaceId) {
    std::optional<std::string> uuid = globalSpaceOf ? globalSpaceOf(*row.spaceId) : std::nullopt;
    if (!uuid) return std::nullopt;
    return std::make_pair(PinScopeKind::kSpace, std::move(*uuid));
  }
  if (row.profileId) {
    std::optional<std::string> uuid =
        globalProfileOf ? globalProfileOf(*row.profileId) : std::nullopt;
    if (!uuid) return std::nullopt;
    return std::make_pair(PinScopeKind::kProfile, std::move(*uuid));
  }
  return std::make_pair(PinScopeKind::kApp, std::string());
}

std::optional<std::string> PinRowScope(const LocalPinTab& row, const OwnerResolver& owners) {
  auto scope = ResolvePinScope(row, owners.globalSpaceOf, owners.globalProfileOf);
  if (!scope) return std::nullopt;
  if (scope->first == PinScopeKind::kApp) return std::string(kSyncAppOwner);
  return std::move(scope->second);
}

// For a resolved row this equals the PinTableKey of its entity: lineage "AB12" in scope "s1" gives
// "ab12:s1". An unresolved owner still yields a key, ending in the marker; only dormant rows and
// empty lineages yield none.
std::optional<std::string> PinRowKey(const LocalPinTab& row, const OwnerResolver& owners) {
  if (row.isPinnedTabDormant) return std::nullopt;
  std::string key = ToLowerAsciiB(row.lineageId);
  if (key.empty()) return std::nullopt;
  key.push_back(':');
  key += PinRowScope(row, owners).value_or(UnresolvedOwnerMarker());
  return key;
}

// Needs no lookup, so it also works for rows whose owner cannot be resolved. The text holds local
// ids and must not be compared with PinRowScope.
std::string PinLocalScopeKey(const LocalPinTab& row) {
  if (row.spaceId) return *row.spaceId;
  if (row.profileId) return *row.profileId;
  return kSyncAppOwner;
}

std::string PinScopeText(const PinTabEntity& entity) {
  return entity.scopeKind == PinScopeKind::kApp ? std::string(kSyncAppOwner) : entity.scopeId;
}

std::string PinTableKey(const PinTabEntity& entity) {
  if (entity.id.empty()) return {};
  return entity.id + ":" + PinScopeText(entity);
}

// Rank is left out, so reordering a pin does not change its signature.
std::string PinContentSignature(const PinTabEntity& entity) {
  return StampFreeList({&entity.title, &entity.url, &entity.splitPartnerId});
}

int64_t PinContentStamp(const PinTabEntity& entity) {
  return std::max({entity.title.ValueOrDefault().updatedAtMs,
                   entity.url.ValueOrDefault().updatedAtMs,
                   entity.splitPartnerId.ValueOrDefault().updatedAtMs});
}

int64_t PinRankStamp(const PinTabEntity& entity) {
  return entity.rank.ValueOrDefault().updatedAtMs;
}

std::optional<PinTabEntity> PinTabEntityFromLocal(const LocalPinTab& row,
                                                  const OwnerResolver& owners) {
  auto scope = ResolvePinScope(row, owners.globalSpaceOf, owners.globalProfileOf);
  if (!scope) return std::nullopt;
  PinTabEntity entity;
  entity.id = ToLowerAsciiB(row.lineageId);
  entity.scopeKind = scope->first;
  entity.scopeId = std::move(scope->second);
  // A placeholder until StampLocalPin sets the real rank; IsValidRankKey refuses an empty key.
  entity.rank = SyncFieldValue::FromString("");
  entity.title = SyncFieldValue::FromString(row.title);
  entity.url = SyncFieldValue::FromString(row.url);
  entity.splitPartnerId =
      SyncFieldValue::FromString(row.splitPartnerLineage ? ToLowerAsciiB(*row.splitPartnerLineage)
                                                         : std::string());
  entity.source = row.source;
  entity.createdAtMs = row.createdDate;
  return entity;
}

PinTabEntity StampLocalPin(const PinTabEntity& from_local,
                           const std::optional<PinTabEntity>& server, const LocalPinTab& row,
                           const std::string& rank, int64_t hlcNow, int64_t hlcMaxSeen,
                           int64_t wallClockOffsetMs) {
  PinTabEntity stamped = from_local;
  stamped.rank = SyncFieldValue::FromString(rank);
  // The edit time of the row moved by the clock offset; a row without an edit time counts as
  // edited when created.
  const int64_t content_time =
      SaturatingAdd(wallClockOffsetMs, row.contentUpdatedDate.value_or(row.createdDate));
  // A row that lost its split partner locally keeps the server's, stamp and all.
  if (!HasNonEmptyText(stamped.splitPartnerId) && server &&
      HasNonEmptyText(server->splitPartnerId)) {
    stamped.splitPartnerId = server->splitPartnerId;
  }
  if (!server) {
    // With no server version to compare against, title and url get a stamp no lower than the one
    // following the highest seen, even if the row's own time is older.
    const int64_t content_stamp = std::max(NextAfter(hlcMaxSeen), content_time);
    stamped.rank.Mutable().updatedAtMs = 0;
    stamped.title.Mutable().updatedAtMs = content_stamp;
    stamped.url.Mutable().updatedAtMs = content_stamp;
    stamped.splitPartnerId.Mutable().updatedAtMs = hlcNow;
    return stamped;
  }
  stamped.createdAtMs = MinPositive(from_local.createdAtMs, server->createdAtMs);
  if (server->source != 0) stamped.source = server->source;
  // Stamps a field against the same field of the server version. Rank and split partner use hlcNow
  // as the floor, title and url the row's edit time.
  const auto bump = [](OptionalSyncFieldValue& field, const OptionalSyncFieldValue& base,
                       int64_t floor) {
    const int64_t stamp = BumpedStamp(field.ValueOrDefault(), base.ValueOrDefault(), floor);
    field.Mutable().updatedAtMs = stamp;
  };
  bump(stamped.rank, server->rank, hlcNow);
  bump(stamped.title, server->title, content_time);
  bump(stamped.url, server->url, content_time);
  bump(stamped.splitPartnerId, server->splitPartnerId, hlcNow);
  return stamped;
}

// Fields merge one by one, so the title may come from one side and the url from the other. The
// scope is taken from b, so both sides must belong to the same scope.
PinTabEntity MergePinTabEntity(const PinTabEntity& a, const PinTabEntity& b) {
  PinTabEntity merged = b;
  if (!a.id.empty()) merged.id = a.id;
  merged.rank = MergeRegister(a.rank, b.rank);
  merged.title = MergeRegister(a.title, b.title);
  merged.url = MergeRegister(a.url, b.url);
  merged.splitPartnerId = MergeRegister(a.splitPartnerId, b.splitPartnerId);
  merged.source = MinNonZero(a.source, b.source);
  merged.createdAtMs = MinPositive(a.createdAtMs, b.createdAtMs);
  return merged;
}

std::optional<int> ValidatePinTabEntity(const PinTabEntity& entity) {
  // The explicit length keeps the NUL in the view. Colon and NUL are the characters that give row
  // keys their structure.
  if (!IsAcceptableSyncId(entity.id, std::string_view(":\0", 2))) return kEntityProblemBadId;
  if (!IsValidRankKey(RegisterText(entity.rank))) return kEntityProblemBadRank;
  if (!HasNonEmptyText(entity.url)) return kEntityProblemNoUrl;
  return std::nullopt;
}

EntityPayload MakePinPayload(const PinTabEntity& entity) {
  EntityPayload payload;
  payload.payloadCase = kPayloadPinTab;
  payload.pinTab = entity;
  return payload;
}

std::optional<PinTabEntity> ExtractPinTabEntity(const EntityPayload& payload) {
  if (payload.payloadCase != kPayloadPinTab) return std::nullopt;
  return payload.pinTab;
}

std::vector<std::string> PinOwnerRefs(const PinTabEntity& entity) {
  return {PinScopeText(entity)};
}

// Depends only on its arguments, so the same source and index give the same id everywhere.
// Changing the prefix or the separators would change the ids.
std::string PinVariantId(std::string_view source, int index) {
  std::string input = "ixo-pin-variant|";
  input.append(source);
  input += "|" + std::to_string(index);
  const std::string hex = HexEncodeLower(Sha1Digest(input).substr(0, 16));
  // The 8-4-4-4-12 form of a uuid; no version or variant bits are set.
  std::string id;
  for (size_t i = 0; i < hex.size(); ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) id.push_back('-');
    id.push_back(hex[i]);
  }
  return id;
}

}  // namespace ixo_client
