// The account's Space ledger ("sync\spaces.json" in the account folder):
// the sync engine's Space sync table, one row per synced Space. A read
// parses the file unless it is still the one the last read parsed (same
// size and times); each write replaces it; all under the file's mutex. A file that could not be read, or one written in a
// newer format, is never overwritten: writes answer false until a read
// finds something this build may replace, or the file is deleted.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "ixo_file_identity.h"
#include "ixo_sync_engine.h"

namespace ixo_client::sync {

class SpaceSyncTableFile final : public SpaceLedgerFile {
 public:
  using AfterWrite = std::function<void(const SpaceSyncTable&)>;

  explicit SpaceSyncTableFile(std::wstring path);
  SpaceSyncTableFile(const SpaceSyncTableFile&) = delete;
  SpaceSyncTableFile& operator=(const SpaceSyncTableFile&) = delete;

  // Never fails: anything unreadable gives a new table.
  SpaceSyncTable ReadSpaceSyncTable() override;
  // True when the file now holds the table; then `afterWrite` runs with it,
  // on the calling thread, after the lock is released.
  [[nodiscard]] bool WriteSpaceSyncTable(const SpaceSyncTable& table) override;
  // True when the file is gone afterwards.
  [[nodiscard]] bool Delete();

  bool read_only() const;
  const std::wstring& path() const { return path_; }

  // Set once while the engine is assembled, before any read or write.
  AfterWrite afterWrite;

 private:
  const std::wstring path_;
  mutable std::mutex mutex_;
  bool read_only_ = false;
  // The last read's table and the file it came from.
  std::optional<FileIdentity> read_identity_;
  SpaceSyncTable read_table_;
};

}  // namespace ixo_client::sync
