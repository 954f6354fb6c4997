// The engine sync bridge as the coordinator reaches it. UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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
};

// Keeps what it is told: the engine's questions get the state last set and,
// while signed in, the identity and the token the callback answers. Holds no
// per-profile keys.
class IxoStandInSyncBridge final : public IxoSyncBridgeAccess {
 public:
  void Bind(ixo_framework::IxoFramework*, BearerToken token) override { token_ = std::move(token); }
  void SetAccountState(int32_t state, const std::string& first,
                       const std::string& second) override {
    state_ = state;
    first_ = first;
    second_ = second;
  }
  std::string CurrentToken() override {
    return state_ == kSyncSignedIn && token_ ? token_() : std::string();
  }
  int32_t AccountState(std::string* server, std::string* account) override {
    if (state_ == kSyncSignedIn) {
      if (server) *server = first_;
      if (account) *account = second_;
    }
    return state_;
  }
  bool ProfileStrings(const std::string&, std::string*, std::string*) override { return false; }

 private:
  BearerToken token_;
  int32_t state_ = kSyncSignedOut;
  std::string first_;
  std::string second_;
};

}  // namespace ixo_client
