// What the sync engine asks of its small state stores: the progress marker
// record, its own key-value state and the per-preference stamps. The files
// that hold them (ixo_sync_marker_file.h, ixo_sync_state_file.h,
// ixo_sync_sidecar_file.h) each guard themselves with their own mutex, so
// any thread may call; a failure is a false or absent answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ixo_client::sync {

struct SyncMarkerRecord {
  std::optional<std::string> marker;  // the GetUpdates progress token
  std::string storeBirthday;
  bool removalPending = false;
  bool requiresReconfiguration = false;
  std::optional<std::string> resetOperationId;

  bool operator==(const SyncMarkerRecord&) const = default;
};

// The marker store the engine reads its record from and writes it to.
class SyncMarkerStore {
 public:
  virtual ~SyncMarkerStore() = default;
  virtual SyncMarkerRecord ReadSyncMarkerRecord() = 0;
  [[nodiscard]] virtual bool WriteSyncMarkerRecord(const SyncMarkerRecord& record) = 0;
};

// Text values by key: the engine's own counters and ids.
class SyncStringStore {
 public:
  virtual ~SyncStringStore() = default;
  virtual std::optional<std::string> Get(const std::string& key) = 0;
  // Stores `value`, or erases the key when absent. An unchanged value (or
  // erasing a missing key) writes nothing and answers true.
  [[nodiscard]] virtual bool Set(const std::string& key,
                                 const std::optional<std::string>& value) = 0;
};

// Per synced preference: the stamp and the stamp-free value bytes that sync
// last recorded for it.
class SettingStampStore {
 public:
  virtual ~SettingStampStore() = default;
  virtual std::optional<int64_t> ReadStamp(const std::string& setting) = 0;
  virtual std::optional<std::string> ReadStampedValue(const std::string& setting) = 0;
  [[nodiscard]] virtual bool WriteStamped(const std::string& setting, int64_t stamp,
                                          const std::string& bytes) = 0;
};

// Decimal text of a signed 64-bit integer; nothing for anything else
// (a sign alone, other characters, overflow).
std::optional<int64_t> ParseDecimalInt64(const std::string& text);

}  // namespace ixo_client::sync
