// The field-by-field merge rules of synced records: the newer register wins
// (ties broken by content so every device picks the same side), local edits
// get stamps above the server's, creation fields combine to the earliest,
// and synced settings merge key by key. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

#include "ixo_sync_wire.h"

namespace ixo_client {

SyncFieldValue PickNewer(const SyncFieldValue& a, const SyncFieldValue& b);
int64_t MinPositive(int64_t a, int64_t b);
int32_t MinNonZero(int32_t a, int32_t b);
// The stamp for a local value made from `base`: base's own when the content
// is unchanged, else above base's and at least `floor`.
int64_t BumpedStamp(const SyncFieldValue& local, const SyncFieldValue& base, int64_t floor);
// Each field's stamp-free encoding followed by a NUL: a content signature.
std::string StampFreeList(std::initializer_list<const OptionalSyncFieldValue*> fields);
// PickNewer of both sides read through value-or-default; always present.
OptionalSyncFieldValue MergeRegister(const OptionalSyncFieldValue& a,
                                     const OptionalSyncFieldValue& b);
std::map<std::string, SyncFieldValue> MergeSettingsMaps(
    const std::map<std::string, SyncFieldValue>& a, const std::map<std::string, SyncFieldValue>& b);

}  // namespace ixo_client
