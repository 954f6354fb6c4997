// What the engine's own sync needs of the client: whether and which account
// is signed in, a bearer token, a key per engine profile, and the
// invalidation hints for its data types. Pushes only change notices; the
// engine asks back through its delegate. Owned by the coordinator's
// services; UI thread. Never logs the keys.
#pragma once

#include <map>
#include <string>

#include "ixo_sync_bridge_access.h"

namespace ixo_client {

class EngineSyncBridge final : public IxoSyncBridgeAccess {
 public:
  EngineSyncBridge() = default;
  EngineSyncBridge(const EngineSyncBridge&) = delete;
  EngineSyncBridge& operator=(const EngineSyncBridge&) = delete;

  void Bind(ixo_framework::IxoFramework* framework, BearerToken token) override;
  void SetAccountState(int32_t state, const std::string& subject,
                       const std::string& email) override;
  std::string CurrentToken() override;
  int32_t AccountState(std::string* subject, std::string* email) override;
  bool ProfileStrings(const std::string& profile, std::string* uuid,
                      std::string* passphrase) override;
  void NotifyAccountChanged() override;
  void SetProfileKey(const std::string& profile, const ProfileKey& key) override;
  std::vector<std::pair<std::string, std::string>> ProfileKeyUuids() const override;
  void ClearProfileKeys() override;
  void ReplaceProfileKeys(const std::map<std::string, ProfileKey>& keys) override;
  void ForwardHint(const std::string& account, const std::string& hint,
                   const std::vector<int32_t>& data_types, const std::string& payload) override;

 private:
  void KeysChanged();

  ixo_framework::IxoFramework* framework_ = nullptr;  // Not owned; the engine's.
  BearerToken token_provider_;
  int32_t account_state_ = 0;  // 0 until the first publication
  std::string subject_;
  std::string email_;
  std::map<std::string, ProfileKey> profile_keys_;
};

}  // namespace ixo_client
