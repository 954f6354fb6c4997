/*
 * Holds the account state and a key per engine profile, and tells the framework when either
 * changes. The setters compare new values with the held ones first, so publishing the same state
 * twice sends nothing. New values are stored before a notice goes out, and the getters read the
 * fields at the moment they are asked. Until Bind supplies a framework, changes are kept but not
 * announced.
 */
#include "ixo_engine_sync_bridge.h"

#include <utility>

namespace ixo_client {

void EngineSyncBridge::Bind(ixo_framework::IxoFramework* framework, BearerToken token) {
  framework_ = framework;
  token_provider_ = std::move(token);
}

void EngineSyncBridge::SetAccountState(int32_t state, const std::string& subject,
                                       const std::string& email) {
  // In a state other than signed in, subject and email are blanked before the comparison, so
  // repeating that state with a leftover address still counts as no change.
  const bool signed_in = state == kSyncSignedIn;
  const std::string new_subject = signed_in ? subject : std::string();
  const std::string new_email = signed_in ? email : std::string();
  if (state == account_state_ && new_subject == subject_ && new_email == email_) return;
  account_state_ = state;
  subject_ = new_subject;
  email_ = new_email;
  // Keys belong to the signed-in account: none survive a sign-out.
  if (state == kSyncSignedOut) profile_keys_.clear();
  // The fields are already final here, so an engine that asks back during either call sees the new
  // account. The key notice goes out even if no key was dropped.
  if (framework_) {
    framework_->SyncBridgeStart();
    framework_->SyncKeysChanged();
  }
}

// The provider is asked on each call and nothing is cached here. Without a sign-in or a provider
// the answer is "".
std::string EngineSyncBridge::CurrentToken() {
  return account_state_ == kSyncSignedIn && token_provider_ ? token_provider_() : std::string();
}

// The outputs are written only while signed in and otherwise keep the caller's values; either
// pointer may be null.
int32_t EngineSyncBridge::AccountState(std::string* subject, std::string* email) {
  if (account_state_ == kSyncSignedIn) {
    if (subject) *subject = subject_;
    if (email) *email = email_;
  }
  return account_state_;
}

// Keys held in a state other than signed in are withheld, not reported. On false neither output is
// touched.
bool EngineSyncBridge::ProfileStrings(const std::string& profile, std::string* uuid,
                                      std::string* passphrase) {
  if (account_state_ != kSyncSignedIn) return false;
  auto it = profile_keys_.find(profile);
  if (it == profile_keys_.end()) return false;
  if (uuid) *uuid = it->second.uuid;
  if (passphrase) *passphrase = it->second.passphrase;
  return true;
}

void EngineSyncBridge::NotifyAccountChanged() {
  if (framework_) framework_->SyncBridgeStart();
}

void EngineSyncBridge::KeysChanged() {
  if (framework_) framework_->SyncKeysChanged();
}

// A key lacking its uuid or its passphrase means removal: uuid "a" with passphrase "" erases the
// profile's entry. A notice follows only if the map really changed.
void EngineSyncBridge::SetProfileKey(const std::string& profile, const ProfileKey& key) {
  if (profile.empty()) return;
  if (!key.uuid.empty() && !key.passphrase.empty()) {
    auto it = profile_keys_.find(profile);
    if (it != profile_keys_.end() && it->second == key) return;
    profile_keys_[profile] = key;
  } else if (profile_keys_.erase(profile) == 0) {
    return;
  }
  KeysChanged();
}

// Hands out uuids without their passphrases, in order of profile name.
std::vector<std::pair<std::string, std::string>> EngineSyncBridge::ProfileKeyUuids() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [profile, key] : profile_keys_) out.emplace_back(profile, key.uuid);
  return out;
}

void EngineSyncBridge::ClearProfileKeys() {
  if (profile_keys_.empty()) return;
  profile_keys_.clear();
  KeysChanged();
}

// Swaps the whole set with a single notice, where SetProfileKey would send one per changed
// profile.
void EngineSyncBridge::ReplaceProfileKeys(const std::map<std::string, ProfileKey>& keys) {
  if (keys == profile_keys_) return;
  profile_keys_ = keys;
  KeysChanged();
}

void EngineSyncBridge::ForwardHint(const std::string& account, const std::string& hint,
                                   const std::vector<int32_t>& data_types,
                                   const std::string& payload) {
  if (!framework_) return;
  framework_->ForwardSyncInvalidation(account.c_str(), hint.c_str(), data_types.data(),
                                      static_cast<int32_t>(data_types.size()), payload.c_str());
}

}  // namespace ixo_client
