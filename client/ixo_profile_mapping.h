// Account profiles (a uuid each, with a 32-byte key sealed under the account
// root key on the key server) and the mapping from this device's engine
// profiles to them, kept in the key state file. Publishing, adopting,
// loading and the default-flag backfill go through here. Owned by the key
// service worker; worker thread only. Profile keys are never stored locally.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_account_key_ring.h"
#include "ixo_key_records.h"
#include "ixo_key_server_client.h"
#include "ixo_key_status.h"
#include "ixo_sync_key_state.h"

namespace ixo_client::keys {

struct ProfileKeyEntry {
  std::string uuid;
  std::string keyHex;
  std::string name;
  DefaultFlag defaultFlag;
};

struct RemoteProfile {
  std::string uuid;
  std::optional<std::string> name;
  DefaultFlag defaultFlag;
};

class ProfileMapping {
 public:
  using RemoteProfilesObserver = std::function<void(const std::set<std::string>&)>;
  using DefaultFlagObserver = std::function<void(const std::string&, bool)>;

  // None owned; all outlive the mapping.
  ProfileMapping(KeyServerClient* server, AccountKeyRing* ring, SyncKeyStateFile* state,
                 const KeyRecordCodec* codec);
  ProfileMapping(const ProfileMapping&) = delete;
  ProfileMapping& operator=(const ProfileMapping&) = delete;

  void SetObservers(RemoteProfilesObserver on_remote_profiles, DefaultFlagObserver on_default);

  std::optional<std::string> MappedUuid(const std::string& local_id);
  std::optional<std::string> LocalProfileForUuid(const std::string& uuid);
  std::map<std::string, std::string> Mappings();
  bool SaveMapping(const std::string& local_id, const std::string& uuid);
  void ForgetMapping(const std::string& local_id);

  KeyStatus PublishProfile(const std::string& local_id, const std::string& name, bool is_default,
                           ProfileKeyEntry* out);
  KeyStatus AdoptProfile(const std::string& uuid, const std::string& local_id, bool is_default,
                         ProfileKeyEntry* out);
  KeyStatus LoadProfileKey(const std::string& local_id, std::optional<ProfileKeyEntry>* out);
  KeyStatus ListRemoteProfiles(std::vector<RemoteProfile>* out);
  KeyStatus FetchRemoteProfile(const std::string& uuid, RemoteProfile* profile);
  KeyStatus ListRemoteUuids(std::set<std::string>* out);
  KeyStatus BackfillDefaultFlag(const std::string& local_id, bool is_default, bool* settled);

  KeyServerClient& server() { return server_; }

 private:
  void NoteDefault(const std::string& uuid, bool value);

  RemoteProfilesObserver on_remote_profiles_;
  DefaultFlagObserver on_default_flag_;
  KeyServerClient& server_;
  AccountKeyRing& ring_;
  SyncKeyStateFile& state_;
  const KeyRecordCodec& codec_;
};

}  // namespace ixo_client::keys
