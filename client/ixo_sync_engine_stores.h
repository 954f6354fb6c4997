// The sync engine's own small stores in the account's sync directory: the
// progress marker record, the string-valued state (sidecar) file and the
// per-preference stamp file, each a JSON object written atomically under its
// own mutex. Any thread. A file that exists but cannot be read makes its
// store refuse writes, so nothing it held is overwritten; every failure is a
// false result, nothing is thrown or logged here.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ixo_json_value.h"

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

// The marker record as a JSON file with "formatVersion" 1; the token is
// kept as base64 since it is bytes.
class SyncMarkerFile final : public SyncMarkerStore {
 public:
  explicit SyncMarkerFile(std::wstring path);
  SyncMarkerFile(const SyncMarkerFile&) = delete;
  SyncMarkerFile& operator=(const SyncMarkerFile&) = delete;

  SyncMarkerRecord ReadSyncMarkerRecord() override;
  [[nodiscard]] bool WriteSyncMarkerRecord(const SyncMarkerRecord& record) override;

 private:
  const std::wstring path_;
  std::mutex mutex_;
  bool refuses_writes_ = false;
};

// Text values by key in the account's sync state file.
class IxoSyncSidecarFile {
 public:
  explicit IxoSyncSidecarFile(std::wstring path);
  virtual ~IxoSyncSidecarFile() = default;
  IxoSyncSidecarFile(const IxoSyncSidecarFile&) = delete;
  IxoSyncSidecarFile& operator=(const IxoSyncSidecarFile&) = delete;

  virtual std::optional<std::string> Get(const std::string& key);
  // Stores `value`, or erases the key when absent. An unchanged value (or
  // erasing a missing key) writes nothing and answers true.
  [[nodiscard]] virtual bool Set(const std::string& key, const std::optional<std::string>& value);
  // Erases every listed key in one rewrite.
  [[nodiscard]] bool EraseKeys(const std::vector<std::string>& keys);
  bool refuses_writes() const;

 private:
  void LoadLocked();
  bool SaveLocked(const base::DictValue& values);

  const std::wstring path_;
  mutable std::mutex mutex_;
  bool loaded_ = false;
  bool refuses_writes_ = false;
  base::DictValue values_;
};

// Per preference: the stamp and the stamp-free value bytes last recorded,
// under the preference key followed by ".ixoSyncTs" and ".ixoSyncVal".
class SettingStampFile {
 public:
  explicit SettingStampFile(std::wstring path);
  virtual ~SettingStampFile() = default;
  SettingStampFile(const SettingStampFile&) = delete;
  SettingStampFile& operator=(const SettingStampFile&) = delete;

  virtual std::optional<int64_t> ReadStamp(const std::string& setting);
  virtual std::optional<std::string> ReadValue(const std::string& setting);
  [[nodiscard]] virtual bool Record(const std::string& setting, int64_t stamp,
                                    const std::string& bytes);
  // Erases every stamp and value record in one rewrite.
  [[nodiscard]] bool EraseAll();

 private:
  void LoadLocked();

  const std::wstring path_;
  std::mutex mutex_;
  bool loaded_ = false;
  bool refuses_writes_ = false;
  base::DictValue values_;
};

// Decimal text of a signed 64-bit integer; nothing for anything else
// (a sign alone, other characters, overflow).
std::optional<int64_t> ParseDecimalInt64(const std::string& text);

}  // namespace ixo_client::sync
