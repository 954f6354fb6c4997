// Local Spaces as stamped Space records for sync, and arriving records
// applied to the local Spaces. Each field keeps its old stamp while its
// value is unchanged and gets one newer than any it had when it changed.
// Sync worker thread; pure except the Space access calls of
// ApplySpaceEntity (declared with ProjectLocalSpaces in ixo_sync_engine.h).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "ixo_sync_engine.h"

namespace ixo_client::sync {

// `value` with the stamp it must carry against the same field of the
// reconciled and the projected record.
SyncFieldValue StampFieldValue(SyncFieldValue value, const OptionalSyncFieldValue& reconciled,
                               const OptionalSyncFieldValue& projected, int64_t stamp);
// The rank of the uuid's reconciled record when it is a valid rank key.
std::optional<std::string> ReconciledRankOf(const std::map<std::string, SpaceEntity>& reconciled,
                                            const std::string& uuid);
// The record's theme id when it holds a non-empty string.
std::optional<std::string> SpaceEntityThemeId(const SpaceEntity& record);

}  // namespace ixo_client::sync
