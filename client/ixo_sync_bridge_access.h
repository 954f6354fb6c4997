// The engine sync bridge as the coordinator reaches it. UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ixo_framework.h"

namespace ixo_client {

enum SyncAccountStateValue : int32_t {
  kSyncSignedIn = 1,
  kSyncSignedOut = 2,
};

class IxoSyncBridgeAccess {
 public:
  using BearerToken = std::function<std::string()>;
  virtual ~IxoSyncBridgeAccess() = default;
  virtual void Bind(ixo_framework::IxoFramework* framework, BearerToken token) = 0;
  // State 1 with the account's identity, or 2 with two empty strings.
  virtual void SetAccountState(int32_t state, const std::string& first,
                               const std::string& second) = 0;
  // The callback's token while signed in, else "".
  virtual std::string CurrentToken() = 0;
  // The strings are filled only in state 1.
  virtual int32_t AccountState(std::string* server, std::string* account) = 0;
  virtual bool ProfileStrings(const std::string& profile, std::string* first,
                              std::string* second) = 0;
  // The engine re-reads the account even when nothing published changed.
  virtual void NotifyAccountChanged() = 0;
  struct ProfileKey {
    std::string uuid;
    std::string passphrase;  // 64 lower-case hexadecimal characters
    bool operator==(const ProfileKey&) const = default;
  };
  virtual void SetProfileKey(const std::string& profile, const ProfileKey& key) = 0;
  // Profile id to uuid of every key held, in profile id order; the keys
  // themselves never leave the bridge.
  virtual std::vector<std::pair<std::string, std::string>> ProfileKeyUuids() const { return {}; }
  virtual void ClearProfileKeys() = 0;
  virtual void ReplaceProfileKeys(const std::map<std::string, ProfileKey>& keys) = 0;
  virtual void ForwardHint(const std::string& account, const std::string& hint,
                           const std::vector<int32_t>& data_types,
                           const std::string& payload) = 0;
};

}  // namespace ixo_client
