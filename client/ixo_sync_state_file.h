// The sync engine's own key-value state of one account (its settings
// entity, tombstone rounds, adoption, clock), kept outside the account
// folder in "Ixo\syncstate\<account>.json". Loaded once, written through on
// every change, each operation under the file's mutex; a file that could
// not be read leaves an empty store in which every change answers false.
#pragma once

#include <optional>
#include <string>

#include "ixo_sync_engine_stores.h"
#include "ixo_sync_sidecar_file.h"

namespace ixo_client::sync {

class SyncStateFile final : public SyncStringStore {
 public:
  explicit SyncStateFile(std::wstring path);
  SyncStateFile(const SyncStateFile&) = delete;
  SyncStateFile& operator=(const SyncStateFile&) = delete;

  std::optional<std::string> Get(const std::string& key) override { return map_.Get(key); }
  [[nodiscard]] bool Set(const std::string& key,
                         const std::optional<std::string>& value) override {
    return map_.Set(key, value);
  }
  // Removes the engine's keys in one rewrite (written also when none
  // was there); other members stay.
  [[nodiscard]] bool ClearEngineKeys();

  bool read_only() const { return map_.read_only(); }

 private:
  SyncStringMapFile map_;
};

}  // namespace ixo_client::sync
