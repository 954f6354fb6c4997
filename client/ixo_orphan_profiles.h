// The decision whether the client may drop the data of profiles the engine no
// longer lists, and the record of every profile id the engine has listed
// ("IxoKnownProfiles.json" in the user-data directory). A registry that looks
// reset must never cost the user their Spaces.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ixo_file_io.h"
#include "ixo_json_value.h"

namespace ixo_client {

// Ids that name no real user profile and are never orphans.
bool IsReservedProfileId(const std::string& id);

struct OrphanProfileFacts {
  // Every profile id the client's data names, in order, without duplicates.
  std::vector<std::string> referenced;
  // The engine's profile list.
  std::set<std::string> engine_ids;
  // Ids still in use although the engine does not list them (yet): windows
  // show them, requests wait for them, this run created or loaded them.
  std::set<std::string> in_use;
  // Every id an earlier launch listed, and how the record loaded.
  std::set<std::string> known_ids;
  JsonFileLoadResult known_result = JsonFileLoadResult::kUnreadable;
};

struct OrphanProfileDecision {
  std::vector<std::string> orphans;
  // Orphans an earlier launch listed: their absence looks like a reset.
  std::vector<std::string> listed_before;
  bool proceed = false;
  // The ERROR line when the clean-up is refused; empty otherwise.
  std::string refusal;
};

OrphanProfileDecision DecideOrphanCleanup(const OrphanProfileFacts& facts);

// `ids` receives the string elements of "ids" only when the file loaded; an
// empty directory counts as unreadable.
JsonFileLoadResult LoadKnownProfiles(const std::wstring& user_data_dir, std::set<std::string>* ids);
// Writes the union of the known ids and the engine's, unless the file was
// unreadable; only when the union adds something or the file did not load.
void UpdateKnownProfiles(const std::wstring& user_data_dir, JsonFileLoadResult result,
                         const std::set<std::string>& known, const std::set<std::string>& engine);

// The profile mapping of an account's sync key state ("key_state.json":
// member "sync.profileGlobalUuids", local profile id -> account-wide UUID).
// Other members are kept as they are. Until the key service owns the file,
// the clean-up reads and writes the mapping through this.
class KeyStateProfileMapping {
 public:
  explicit KeyStateProfileMapping(const std::wstring& path);
  // The string members of the mapping; others are skipped.
  std::map<std::string, std::string> ProfileGlobalUuids() const;
  // Replaces the mapping and writes the file; false (memory as before) when
  // it could not be written, or the file could not be read at the start.
  bool SetProfileGlobalUuids(const std::map<std::string, std::string>& map);

 private:
  std::wstring path_;
  base::DictValue root_;
  bool saves_off_ = false;
};

}  // namespace ixo_client
