// The account's sync marker file ("sync\marker.json" in the account folder):
// the server's progress marker, its store birthday and the flags of the
// reset and reconfiguration flows. Read and written whole on every call,
// nothing cached; each call holds the file's mutex, so any thread. A file
// that could not be read makes writes answer false until a read succeeds or
// the file is deleted, so nothing it holds is overwritten with defaults.
// Also the routines every sync state file shares.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "ixo_json_value.h"
#include "ixo_sync_engine_stores.h"

namespace ixo_client::sync {

// Byte strings travel in the state files as strict, padded base64 text; an
// empty text is present, empty bytes.
std::optional<std::string> DecodeBase64Field(std::string_view text);
std::string EncodeBase64Field(std::string_view bytes);

// Pretty JSON ("\r\n", three-space indent) written atomically, after making
// the file's own folder (one level only: a missing grandparent fails).
[[nodiscard]] bool WriteJsonFileCreatingDirectory(const std::wstring& path,
                                                  const base::DictValue& root);

// Deletes a state file under its lock; a file that is gone (also one that
// was missing) is writable again.
[[nodiscard]] bool DeleteStateFile(const std::wstring& path, std::mutex& mutex, bool& read_only);

class SyncMarkerFile final : public SyncMarkerStore {
 public:
  explicit SyncMarkerFile(std::wstring path);
  SyncMarkerFile(const SyncMarkerFile&) = delete;
  SyncMarkerFile& operator=(const SyncMarkerFile&) = delete;

  // Never fails: anything wrong gives the default record.
  SyncMarkerRecord ReadSyncMarkerRecord() override;
  // True when the file now holds the record.
  [[nodiscard]] bool WriteSyncMarkerRecord(const SyncMarkerRecord& record) override;
  // True when the file is gone afterwards.
  [[nodiscard]] bool Delete();

  bool read_only() const;
  const std::wstring& path() const { return path_; }

 private:
  const std::wstring path_;
  mutable std::mutex mutex_;
  bool read_only_ = false;
};

}  // namespace ixo_client::sync
