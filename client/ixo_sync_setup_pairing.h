// The rules of the setup window's profiles page: which local profile pairs
// with which synced profile, what a synced profile nobody takes becomes, and
// the decision list those choices give. Plain values and pure functions, so
// the page, its automation state and the decisions never disagree. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ixo_sync_keys.h"

namespace ixo_client {

enum class RemoteChoiceKind : int32_t { kUndecided = 0, kCreate = 1, kAssign = 2 };

struct RemoteChoice {
  RemoteChoiceKind choice = RemoteChoiceKind::kUndecided;
  int local = -1;
};

struct SyncPairingChoices {
  std::vector<keys::LocalProfile> locals;
  std::vector<keys::RemoteProfile> remotes;
  std::vector<int> localMatch;  // remote index per local, -1 registers it as new
  std::vector<RemoteChoice> remoteChoice;

  bool Readable(int r) const;
  bool KnownDefault(int r) const;
  bool KnownNonDefault(int r) const;
  // The remote the default local takes, when there is one.
  std::optional<std::string> DefaultRemoteUuid() const;
  bool CanAssign(int l, int r) const;
  int EffectiveMatch(int l) const;
  bool Claimed(int r) const;
  bool CanCreateHere(int r) const;
  bool IsAssignChoiceValid(int r) const;
  // The default local is fixed to a readable known-default remote.
  bool LocalFixed(int l) const;
  bool CanContinue() const;
  // Matches defaults, then equal names; resets every choice first.
  void AutoMatch();
  std::vector<keys::PairingDecision> BuildDecisions() const;
};

// The decisions with every createLocal first, each group in its own order.
std::vector<keys::PairingDecision> CreateLocalFirst(std::vector<keys::PairingDecision> decisions);

// A name no local profile has: the display name (or `fallback` when it is
// blank), then "name (2)" ... "name (50)", then a random four-character tag.
std::string UniqueProfileName(const std::string& display_name, const std::string& fallback,
                              const std::function<bool(const std::string&)>& taken);

}  // namespace ixo_client
