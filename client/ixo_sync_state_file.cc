/*
 * Hands the state file's path to the string map and removes the listed engine keys through one
 * rewrite.
 */
#include "ixo_sync_state_file.h"

#include <utility>

#include "ixo_sync_engine.h"

namespace ixo_client::sync {

SyncStateFile::SyncStateFile(std::wstring path) : map_(std::move(path)) {}

bool SyncStateFile::ClearEngineKeys() {
  return map_.Rewrite([](base::DictValue& values) {
    for (const std::string& key : EngineStateKeys()) values.Remove(key);
  });
}

}  // namespace ixo_client::sync
