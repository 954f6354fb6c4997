/*
 * Turns the user's pairing choices into a decision list for the key service. AutoMatch must run
 * first, as it sizes both choice vectors to the loaded profiles and fills in the obvious pairs.
 * The choices are stored raw, and the queries judge them afresh on each call, so a choice that
 * another one has made impossible is ignored without being erased. CanContinue tells whether the
 * choices settle the readable remotes, and BuildDecisions applies the same tests when it writes
 * the list.
 */
#include "ixo_sync_setup_pairing.h"

#include "ixo_recovery_code.h"

namespace ixo_client {

// Out-of-range indices, including the -1 of an unmatched local, answer false here and in the two
// flag tests below.
bool SyncPairingChoices::Readable(int r) const {
  return r >= 0 && r < static_cast<int>(remotes.size()) && remotes[r].name.has_value();
}

bool SyncPairingChoices::KnownDefault(int r) const {
  return r >= 0 && r < static_cast<int>(remotes.size()) && remotes[r].defaultFlag.has_value() &&
         *remotes[r].defaultFlag;
}

// Not the opposite of KnownDefault: when the remote's flag is absent, both answer false.
bool SyncPairingChoices::KnownNonDefault(int r) const {
  return r >= 0 && r < static_cast<int>(remotes.size()) && remotes[r].defaultFlag.has_value() &&
         !*remotes[r].defaultFlag;
}

// Looks in order at a readable known default, the default local's stored match, and an assign
// choice naming that local. Without a default local there is no answer.
std::optional<std::string> SyncPairingChoices::DefaultRemoteUuid() const {
  int local = -1;
  for (size_t l = 0; l < locals.size(); ++l) {
    if (locals[l].isDefault) {
      local = static_cast<int>(l);
      break;
    }
  }
  if (local < 0) return std::nullopt;
  for (size_t r = 0; r < remotes.size(); ++r) {
    if (Readable(static_cast<int>(r)) && KnownDefault(static_cast<int>(r))) return remotes[r].uuid;
  }
  const int m = local < static_cast<int>(localMatch.size()) ? localMatch[local] : -1;
  // No remote is both readable and a known default at this point, so a hit here is a known default
  // whose name is missing.
  if (KnownDefault(m)) return remotes[m].uuid;
  for (size_t r = 0; r < remotes.size(); ++r) {
    if (KnownDefault(static_cast<int>(r)) && r < remoteChoice.size() &&
        remoteChoice[r].choice == RemoteChoiceKind::kAssign && remoteChoice[r].local == local) {
      return remotes[r].uuid;
    }
  }
  return std::nullopt;
}

bool SyncPairingChoices::CanAssign(int l, int r) const {
  if (r < 0 || r >= static_cast<int>(remotes.size())) return false;
  if (l < 0 || l >= static_cast<int>(locals.size())) return false;
  // The default local refuses only a known non-default, so a remote with an unknown flag is
  // allowed. Other locals refuse just the known default that the default local takes.
  if (locals[l].isDefault) return !KnownNonDefault(r);
  if (!KnownDefault(r)) return true;
  const std::optional<std::string> uuid = DefaultRemoteUuid();
  return !(uuid && *uuid == remotes[r].uuid);
}

bool SyncPairingChoices::LocalFixed(int l) const {
  if (l < 0 || l >= static_cast<int>(locals.size()) || !locals[l].isDefault) return false;
  for (size_t r = 0; r < remotes.size(); ++r) {
    if (Readable(static_cast<int>(r)) && KnownDefault(static_cast<int>(r))) return true;
  }
  return false;
}

int SyncPairingChoices::EffectiveMatch(int l) const {
  if (l < 0 || l >= static_cast<int>(locals.size())) return -1;
  // For the default local, a readable known default overrides whatever match is stored.
  if (locals[l].isDefault) {
    for (size_t r = 0; r < remotes.size(); ++r) {
      if (Readable(static_cast<int>(r)) && KnownDefault(static_cast<int>(r))) {
        return static_cast<int>(r);
      }
    }
  }
  const int m = l < static_cast<int>(localMatch.size()) ? localMatch[l] : -1;
  // A stored match that is no longer allowed counts as none, but stays in localMatch and takes
  // effect again if the rules permit it later.
  if (m == -1 || CanAssign(l, m)) return m;
  return -1;
}

bool SyncPairingChoices::Claimed(int r) const {
  for (size_t l = 0; l < locals.size(); ++l) {
    if (EffectiveMatch(static_cast<int>(l)) == r) return true;
  }
  return false;
}

bool SyncPairingChoices::CanCreateHere(int r) const {
  if (r < 0 || r >= static_cast<int>(remotes.size())) return false;
  const std::optional<std::string> uuid = DefaultRemoteUuid();
  return !uuid || *uuid != remotes[r].uuid;
}

bool SyncPairingChoices::IsAssignChoiceValid(int r) const {
  if (r < 0 || r >= static_cast<int>(remoteChoice.size())) return false;
  const RemoteChoice& c = remoteChoice[r];
  if (c.choice != RemoteChoiceKind::kAssign) return false;
  const int l = c.local;
  if (l < 0 || l >= static_cast<int>(locals.size())) return false;
  if (EffectiveMatch(l) != -1 || !CanAssign(l, r)) return false;
  for (int earlier = 0; earlier < r; ++earlier) {
    const RemoteChoice& e = remoteChoice[earlier];
    // When several remotes name the same local, the lowest index wins: with remotes 0 and 2 both
    // assigned to local 1, only 0 can be valid. If remote 0 is claimed by a match, its choice no
    // longer stands in the way of 2.
    if (e.choice == RemoteChoiceKind::kAssign && e.local == l && !Claimed(earlier)) return false;
  }
  return true;
}

// Unreadable and claimed remotes need no choice. Any other must have a permitted create or a valid
// assignment, and an empty list passes.
bool SyncPairingChoices::CanContinue() const {
  for (size_t i = 0; i < remotes.size(); ++i) {
    const int r = static_cast<int>(i);
    if (!Readable(r) || Claimed(r)) continue;
    if (r < static_cast<int>(remoteChoice.size()) &&
        remoteChoice[r].choice == RemoteChoiceKind::kCreate && CanCreateHere(r)) {
      continue;
    }
    if (IsAssignChoiceValid(r)) continue;
    return false;
  }
  return true;
}

void SyncPairingChoices::AutoMatch() {
  localMatch.assign(locals.size(), -1);
  remoteChoice.assign(remotes.size(), RemoteChoice{});
  std::vector<bool> taken(remotes.size(), false);
  std::optional<std::string> default_uuid;
  std::vector<int> order;
  // Default locals are handled first, so they get first pick and default_uuid is known before the
  // others are matched by name.
  for (size_t l = 0; l < locals.size(); ++l) {
    if (locals[l].isDefault) order.push_back(static_cast<int>(l));
  }
  for (size_t l = 0; l < locals.size(); ++l) {
    if (!locals[l].isDefault) order.push_back(static_cast<int>(l));
  }
  for (int l : order) {
    const bool is_default = locals[l].isDefault;
    int pick = -1;
    if (is_default) {
      for (size_t r = 0; r < remotes.size() && pick < 0; ++r) {
        if (!taken[r] && Readable(static_cast<int>(r)) && KnownDefault(static_cast<int>(r))) {
          pick = static_cast<int>(r);
        }
      }
    }
    if (pick < 0) {
      for (size_t i = 0; i < remotes.size() && pick < 0; ++i) {
        const int r = static_cast<int>(i);
        // `taken` keeps one remote from serving two locals: two locals and two remotes all named
        // "Work" pair up in list order.
        if (taken[i] || !Readable(r) || *remotes[i].name != locals[l].name) continue;
        if (is_default && KnownNonDefault(r)) continue;
        if (!is_default && KnownDefault(r) && default_uuid && *default_uuid == remotes[i].uuid) {
          continue;
        }
        pick = r;
      }
    }
    if (pick < 0) continue;
    localMatch[l] = pick;
    taken[pick] = true;
    if (is_default && KnownDefault(pick)) default_uuid = remotes[pick].uuid;
  }
}

// The remotes are walked first, giving the create decisions and noting assignments in `target`.
// Then each local gets exactly one decision: adopt its effective match, else adopt the remote
// assigned to it, else register as new.
std::vector<keys::PairingDecision> SyncPairingChoices::BuildDecisions() const {
  std::vector<keys::PairingDecision> out;
  std::vector<std::string> target(locals.size());
  for (size_t i = 0; i < remotes.size(); ++i) {
    const int r = static_cast<int>(i);
    if (!Readable(r) || Claimed(r)) continue;
    if (i < remoteChoice.size() && remoteChoice[i].choice == RemoteChoiceKind::kCreate &&
        CanCreateHere(r)) {
      out.push_back({keys::PairingDecisionKind::kCreateLocal, "", remotes[i].uuid,
                     *remotes[i].name});
    } else if (IsAssignChoiceValid(r)) {
      // The validity test has checked the local's range and admits one unclaimed remote per local,
      // so no target is overwritten.
      target[remoteChoice[i].local] = remotes[i].uuid;
    }
  }
  for (size_t l = 0; l < locals.size(); ++l) {
    keys::PairingDecision d;
    d.localProfileId = locals[l].id;
    d.displayName = locals[l].name;
    const int m = EffectiveMatch(static_cast<int>(l));
    if (m >= 0) {
      d.kind = keys::PairingDecisionKind::kAdopt;
      d.remoteUuid = remotes[m].uuid;
    } else if (!target[l].empty()) {
      d.kind = keys::PairingDecisionKind::kAdopt;
      d.remoteUuid = target[l];
    } else {
      d.kind = keys::PairingDecisionKind::kRegisterNew;
    }
    out.push_back(std::move(d));
  }
  return out;
}

// The first pass copies and the second moves, so no decision is read after being moved from.
std::vector<keys::PairingDecision> CreateLocalFirst(std::vector<keys::PairingDecision> decisions) {
  std::vector<keys::PairingDecision> out;
  out.reserve(decisions.size());
  for (keys::PairingDecision& d : decisions) {
    if (d.kind == keys::PairingDecisionKind::kCreateLocal) out.push_back(d);
  }
  for (keys::PairingDecision& d : decisions) {
    if (d.kind != keys::PairingDecisionKind::kCreateLocal) out.push_back(std::move(d));
  }
  return out;
}

std::string UniqueProfileName(const std::string& display_name, const std::string& fallback,
                              const std::function<bool(const std::string&)>& taken) {
  // Also true for an empty name. Spaces around a name that is not blank are kept.
  const bool blank = display_name.find_first_not_of(" \t\r\n") == std::string::npos;
  const std::string base = blank ? fallback : display_name;
  if (!taken(base)) return base;
  // The search is bounded: after "Work" come "Work (2)" to "Work (50)", 49 candidates in all.
  for (int n = 2; n <= 50; ++n) {
    std::string candidate = base + " (" + std::to_string(n) + ")";
    if (!taken(candidate)) return candidate;
  }
  return base + " (" + keys::RandomUuidV4().substr(0, 4) + ")";
}

}  // namespace ixo_client
