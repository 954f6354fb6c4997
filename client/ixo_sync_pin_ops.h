// Record-level operations of the pinned-tab kind. A pin belongs to one
// scope (a Space, a profile or the whole app) and the same pin id may live
// in several, so keys pair the id with the scope. Pure functions on the sync
// worker thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ixo_sync_entities.h"
#include "ixo_sync_local_rows.h"
#include "ixo_sync_owners.h"
#include "ixo_sync_payload.h"

namespace ixo_client {

// Stands in for the scope of a row key whose owner cannot be resolved; the
// leading NUL keeps it apart from every real scope text.
const std::string& UnresolvedOwnerMarker();

std::string ToLowerAsciiB(std::string_view text);
std::pair<std::string, std::string> SplitAtFirstColon(std::string_view text);

std::optional<std::pair<PinScopeKind, std::string>> ResolvePinScope(
    const LocalPinTab& row, const OwnerResolver::Lookup& globalSpaceOf,
    const OwnerResolver::Lookup& globalProfileOf);
std::optional<std::string> PinRowScope(const LocalPinTab& row, const OwnerResolver& owners);
std::optional<std::string> PinRowKey(const LocalPinTab& row, const OwnerResolver& owners);
std::string PinLocalScopeKey(const LocalPinTab& row);

std::string PinScopeText(const PinTabEntity& entity);
std::string PinTableKey(const PinTabEntity& entity);
std::string PinContentSignature(const PinTabEntity& entity);
int64_t PinContentStamp(const PinTabEntity& entity);
int64_t PinRankStamp(const PinTabEntity& entity);

std::optional<PinTabEntity> PinTabEntityFromLocal(const LocalPinTab& row,
                                                  const OwnerResolver& owners);
// Turns a local edit into a new version of `server` whose changed fields win.
PinTabEntity StampLocalPin(const PinTabEntity& from_local,
                           const std::optional<PinTabEntity>& server, const LocalPinTab& row,
                           const std::string& rank, int64_t hlcNow, int64_t hlcMaxSeen,
                           int64_t wallClockOffsetMs);
PinTabEntity MergePinTabEntity(const PinTabEntity& a, const PinTabEntity& b);
std::optional<int> ValidatePinTabEntity(const PinTabEntity& entity);

EntityPayload MakePinPayload(const PinTabEntity& entity);
std::optional<PinTabEntity> ExtractPinTabEntity(const EntityPayload& payload);
std::vector<std::string> PinOwnerRefs(const PinTabEntity& entity);

// The id given to the second and later pins sharing one id in one scope.
std::string PinVariantId(std::string_view source, int index);

}  // namespace ixo_client
