// "IxoSyncSidecars.json" beside the account folders: for each synced
// preference the stamp and value that sync last recorded, the values that
// the synced-preference list holds back, and the mirror of the default-Space
// preference. Loaded once at construction and written through on every
// change; each operation holds the file's mutex, so any thread. A file that
// could not be read leaves an empty, read-only store for the object's life.
// SyncStringMapFile is the load-once map it shares with the engine's state
// file.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "ixo_json_value.h"
#include "ixo_sync_engine_stores.h"

namespace ixo_client {
// The sidecar entry mirroring the synced default Space's global uuid.
inline constexpr char kDefaultSpaceMirrorKey[] = "IxoDefaultSpaceUuid.mirror";
}  // namespace ixo_client

namespace ixo_client::sync {

// A flat JSON object of text members kept in memory. The cache changes
// only after the write that persists the change succeeded.
class SyncStringMapFile {
 public:
  explicit SyncStringMapFile(std::wstring path);
  SyncStringMapFile(const SyncStringMapFile&) = delete;
  SyncStringMapFile& operator=(const SyncStringMapFile&) = delete;

  // The member's text; absent when missing or not text. Memory only.
  std::optional<std::string> Get(const std::string& key) const;
  // Stores `value`, or removes the key when absent. A request the file
  // already agrees with answers true without writing.
  [[nodiscard]] bool Set(const std::string& key, const std::optional<std::string>& value);
  // Writes `change` applied to a copy of the cache, also when it changed
  // nothing; false while read-only or when the write fails.
  [[nodiscard]] bool Rewrite(const std::function<void(base::DictValue&)>& change);

  bool read_only() const;
  const std::wstring& path() const { return path_; }

 private:
  const std::wstring path_;
  mutable std::mutex mutex_;
  base::DictValue cache_;
  bool read_only_ = false;
};

class IxoSyncSidecarFile final : public SettingStampStore {
 public:
  explicit IxoSyncSidecarFile(std::wstring path);
  IxoSyncSidecarFile(const IxoSyncSidecarFile&) = delete;
  IxoSyncSidecarFile& operator=(const IxoSyncSidecarFile&) = delete;

  // The preference key followed by ".ixoSyncTs", as decimal text.
  std::optional<int64_t> ReadStamp(const std::string& setting) override;
  // The preference key followed by ".ixoSyncVal", as base64 text.
  std::optional<std::string> ReadStampedValue(const std::string& setting) override;
  // Records both; writes on every call, also when nothing changed.
  [[nodiscard]] bool WriteStamped(const std::string& setting, int64_t stamp,
                                  const std::string& bytes) override;

  std::optional<std::string> Get(const std::string& key) const { return map_.Get(key); }
  [[nodiscard]] bool Set(const std::string& key, const std::optional<std::string>& value) {
    return map_.Set(key, value);
  }
  // Removes every stamp and value record and the default-Space mirror in
  // one rewrite; held-back values and everything else stay.
  [[nodiscard]] bool ClearSyncStamps();

  bool read_only() const { return map_.read_only(); }

 private:
  SyncStringMapFile map_;
};

}  // namespace ixo_client::sync
