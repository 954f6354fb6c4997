// Field values for the record-operation tests.
#pragma once

#include <cstdint>
#include <string>

#include "ixo_sync_wire.h"

namespace ixo_client {

// The stamp is written last, over whatever FromString left there, so the value carries exactly the
// time the test names.
inline SyncFieldValue Text(int64_t stamp, std::string text) {
  SyncFieldValue value = SyncFieldValue::FromString(std::move(text));
  value.updatedAtMs = stamp;
  return value;
}

inline SyncFieldValue Flag(int64_t stamp, bool on) {
  SyncFieldValue value;
  value.SetBool(on);
  value.updatedAtMs = stamp;
  return value;
}

// Reads through ValueOrDefault, so callers pass the field without checking first whether it is
// set.
inline int64_t StampOf(const OptionalSyncFieldValue& field) {
  return field.ValueOrDefault().updatedAtMs;
}

inline const std::string& TextOf(const OptionalSyncFieldValue& field) {
  return field.ValueOrDefault().string_value;
}

}  // namespace ixo_client
