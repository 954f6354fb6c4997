/*
 * Matches local profiles to account profiles, keeps the resulting uuid and key per local id in
 * resolution_, and records whether this device is paired. Resolve does the automatic matching.
 * StartPairing and ApplyDecisions carry the manual path, which marks the device paired and then
 * runs Resolve again. Keys leave only through ExposedProfiles, which checks the stored enrollment
 * on each call, so resolution_ may be filled while nothing is handed out. The cancel flag stays
 * set once raised, and longer operations test it again between steps.
 */
#include "ixo_sync_keys.h"

#include <utility>

namespace ixo_client::keys {

namespace {

std::string Short(const std::string& uuid) { return uuid.substr(0, 8); }

// An unset flag matches neither value, so !FlagIs(flag, false) accepts both true and unknown.
bool FlagIs(const DefaultFlag& flag, bool value) { return flag.has_value() && *flag == value; }

// A local default may take a remote flagged true or not flagged at all, but not one flagged false.
// Another local profile is refused only the remote that is both flagged default and already the
// authoritative one.
bool CanAutoAdopt(const RemoteProfile& remote, bool local_is_default,
                  const std::optional<std::string>& authoritative) {
  if (local_is_default) return !FlagIs(remote.defaultFlag, false);
  return !(FlagIs(remote.defaultFlag, true) && authoritative && *authoritative == remote.uuid);
}

}  // namespace

SyncKeys::SyncKeys(AccountKeyRing* ring, ProfileMapping* mapping, SyncKeyStateFile* state)
    : ring_(*ring), mapping_(*mapping), state_(*state) {}

// Both out pointers may be null. A cancel before the unlock leaves them untouched; one during it
// still reports the result but changes no resolution.
void SyncKeys::SilentUnlockAndResolve(const std::vector<LocalProfile>& locals,
                                      UnlockOutcome* outcome, KeyStatus* status) {
  if (cancel_) return;
  UnlockOutcome unlocked = UnlockOutcome::kNoEnvelope;
  const KeyStatus result = ring_.SilentUnlock(&unlocked);
  if (outcome) *outcome = unlocked;
  if (status) *status = result;
  if (cancel_) return;
  if (unlocked != UnlockOutcome::kUnlocked || !result.ok()) {
    // Without an unlocked key ring, keys resolved earlier must not stay available, so they are
    // dropped together with the pairing hints.
    ClearResolution();
  } else {
    Resolve(locals);
  }
}

// Works on a local copy, fresh, and merges it into resolution_ late, so a cancel before the merge
// leaves the published keys as they were. Merging adds or replaces entries and removes none;
// ClearResolution does that.
void SyncKeys::Resolve(const std::vector<LocalProfile>& locals) {
  if (cancel_) return;
  std::map<std::string, ResolvedProfile> fresh;
  std::map<std::string, DefaultFlag> remembered;
  std::vector<LocalProfile> unmapped;
  bool load_failed = false;
  for (const LocalProfile& local : locals) {
    std::optional<ProfileKeyEntry> entry;
    if (!mapping_.LoadProfileKey(local.id, &entry).ok()) {
      // A failed read keeps what was known: it is never taken for a loss.
      load_failed = true;
      auto cached = resolution_.find(local.id);
      if (cached != resolution_.end()) fresh[local.id] = cached->second;
    } else if (entry) {
      fresh[local.id] = {entry->uuid, entry->keyHex};
      remembered[local.id] = entry->defaultFlag;
    } else {
      unmapped.push_back(local);
    }
  }
  std::set<std::string> listed;
  const KeyStatus listed_status = mapping_.ListRemoteUuids(&listed);
  if (cancel_) return;
  auto merge = [&] {
    for (auto& [id, resolved] : fresh) resolution_[id] = resolved;
  };
  // Without the account's list nothing can be matched or judged missing. What was loaded is still
  // merged, and the needs-pairing flags keep their last values.
  if (!listed_status.ok()) {
    merge();
    return;
  }

  // After a failed load a mapped profile could pass for unmapped and its remote for unclaimed, so
  // automatic matching waits for a pass in which each mapping was read.
  if (!load_failed && IsPairedAndConfirmed()) {
    std::set<std::string> claimed;
    for (const auto& [id, resolved] : fresh) claimed.insert(resolved.uuid);
    std::vector<RemoteProfile> remotes;
    bool fetch_failed = false;
    for (const std::string& uuid : listed) {
      if (claimed.count(uuid)) continue;
      RemoteProfile remote;
      if (!mapping_.FetchRemoteProfile(uuid, &remote).ok()) {
        // One failed fetch ends automatic matching for this pass: with a partial list, two
        // unclaimed remotes could look like one and be adopted wrongly.
        fetch_failed = true;
        break;
      }
      remotes.push_back(std::move(remote));
    }
    if (cancel_) return;
    if (!fetch_failed) {
      std::optional<std::string> authoritative;
      const LocalProfile* orphan = nullptr;
      // The default local profile either has a mapping, which makes its uuid the authoritative
      // account default, or is the orphan that still needs one.
      for (const LocalProfile& local : locals) {
        if (!local.isDefault) continue;
        auto it = fresh.find(local.id);
        if (it != fresh.end()) {
          authoritative = it->second.uuid;
        } else {
          orphan = &local;
        }
      }
      bool default_attempted = false;
      // The orphaned default goes first and tries just the first remote flagged default. Success
      // claims that remote before the general matching below counts what is left.
      if (orphan) {
        for (const RemoteProfile& remote : remotes) {
          if (!FlagIs(remote.defaultFlag, true)) continue;
          if (cancel_) return;
          ProfileKeyEntry entry;
          if (mapping_.AdoptProfile(remote.uuid, orphan->id, true, &entry).ok()) {
            fresh[orphan->id] = {entry.uuid, entry.keyHex};
            claimed.insert(entry.uuid);
            authoritative = entry.uuid;
          }
          default_attempted = true;
          break;
        }
      }
      std::vector<LocalProfile> still_unmapped;
      for (const LocalProfile& local : unmapped) {
        if (!fresh.count(local.id)) still_unmapped.push_back(local);
      }
      std::vector<RemoteProfile> unclaimed;
      for (const RemoteProfile& remote : remotes) {
        if (!claimed.count(remote.uuid)) unclaimed.push_back(remote);
      }
      // This only logs; the remote's flag is not changed here. The insert into demoted_ comes last
      // in the condition, so a uuid is recorded, and logged once, only when an authoritative
      // default exists.
      for (const RemoteProfile& remote : unclaimed) {
        if (FlagIs(remote.defaultFlag, true) && authoritative &&
            demoted_.insert(remote.uuid).second) {
          Log("[SyncKeys] account default " + Short(remote.uuid) +
              " demoted to an ordinary profile (authoritative " + Short(*authoritative) + ")");
        }
      }
      // With each account profile claimed, the remaining local ones cannot be copies of an
      // unmatched remote, so they are published as new.
      if (unclaimed.empty()) {
        for (const LocalProfile& local : still_unmapped) {
          if (cancel_) return;
          ProfileKeyEntry entry;
          if (mapping_.PublishProfile(local.id, local.name, local.isDefault, &entry).ok()) {
            fresh[local.id] = {entry.uuid, entry.keyHex};
          }
        }
      } else if (unclaimed.size() == 1 && still_unmapped.size() == 1) {
        const RemoteProfile& remote = unclaimed[0];
        const LocalProfile& local = still_unmapped[0];
        // Once the default match above was tried, a default profile still unmapped may take only a
        // remote explicitly flagged default, not one whose flag is unknown.
        const bool default_rule =
            !(default_attempted && local.isDefault) || FlagIs(remote.defaultFlag, true);
        if (default_rule && CanAutoAdopt(remote, local.isDefault, authoritative)) {
          if (cancel_) return;
          ProfileKeyEntry entry;
          if (mapping_.AdoptProfile(remote.uuid, local.id, local.isDefault, &entry).ok()) {
            fresh[local.id] = {entry.uuid, entry.keyHex};
          }
        }
      }
      // Anything else is the user's to decide through pairing.
    }
  }
  if (cancel_) return;
  merge();

  // Settles the default flag of each resolved profile. backfilled_ stores the uuid with the local
  // id, so a profile mapped to another uuid later is handled again.
  for (const LocalProfile& local : locals) {
    auto resolved = resolution_.find(local.id);
    if (resolved == resolution_.end()) continue;
    const std::string& uuid = resolved->second.uuid;
    auto done = backfilled_.find(local.id);
    if (done != backfilled_.end() && done->second == uuid) continue;
    auto flag = remembered.find(local.id);
    // A remembered flag of true is enough, as is false for a profile that is not the default.
    // Remembered false on the local default, or no remembered flag, goes on to the backfill.
    // Profiles adopted or published in this pass have no remembered value and go there too.
    if (flag != remembered.end() && flag->second &&
        (*flag->second || *flag->second == local.isDefault)) {
      backfilled_[local.id] = uuid;
      continue;
    }
    if (cancel_) return;
    bool settled = false;
    const KeyStatus status = mapping_.BackfillDefaultFlag(local.id, local.isDefault, &settled);
    if (!status.ok()) {
      // The failure is logged once per uuid, but the backfill is tried again on each later Resolve
      // until it settles.
      if (backfill_failures_.insert(uuid).second) {
        Log("[SyncKeys] default flag backfill failed for " + Short(uuid) + ": " +
            KeyStatusCodeName(status));
      }
    } else if (settled) {
      backfilled_[local.id] = uuid;
    }
  }
  // Gaps cannot be judged when a mapping could not be read, so the previous needs-pairing flags
  // stand.
  if (load_failed) return;

  std::set<std::string> resolved_uuids;
  for (const auto& [id, resolved] : resolution_) resolved_uuids.insert(resolved.uuid);
  bool local_gap = false;
  for (const LocalProfile& local : locals) local_gap |= !resolution_.count(local.id);
  bool remote_gap = false;
  bool actionable_remote_gap = false;
  // A remote that StartPairing found without a name counts as a gap but not an actionable one. If
  // it is the only gap, needs_pairing_ is true and needs_pairing_actionable_ false.
  for (const std::string& uuid : listed) {
    if (resolved_uuids.count(uuid)) continue;
    remote_gap = true;
    actionable_remote_gap |= !unreadable_remotes_.count(uuid);
  }
  needs_pairing_ = local_gap || remote_gap;
  needs_pairing_actionable_ = local_gap || actionable_remote_gap;
}

std::map<std::string, ResolvedProfile> SyncKeys::ExposedProfiles() {
  // Covers an unpaired device, an owed recovery confirmation and an enrollment written for another
  // device key.
  if (!IsPairedAndConfirmed()) return {};
  return resolution_;
}

void SyncKeys::ClearResolution() {
  resolution_.clear();
  needs_pairing_ = false;
  needs_pairing_actionable_ = false;
}

// Lists what the user has to decide on: local profiles without a live mapping and remotes no local
// profile claims. On a failed listing or a cancel, out is left as it was.
KeyStatus SyncKeys::StartPairing(const std::vector<LocalProfile>& locals,
                                 PairingCandidates* out) {
  std::vector<RemoteProfile> remotes;
  KeyStatus status = mapping_.ListRemoteProfiles(&remotes);
  if (!status.ok()) return status;
  if (cancel_) return MakeKeyStatus(kCancelled);
  std::set<std::string> listed;
  for (const RemoteProfile& remote : remotes) listed.insert(remote.uuid);
  std::set<std::string> claimed;
  out->locals.clear();
  out->remotes.clear();
  for (const LocalProfile& local : locals) {
    const std::optional<std::string> uuid = mapping_.MappedUuid(local.id);
    // A mapping to a uuid the account no longer lists does not count, so that local profile is
    // offered again.
    if (uuid && listed.count(*uuid)) {
      claimed.insert(*uuid);
    } else {
      out->locals.push_back(local);
    }
  }
  for (const RemoteProfile& remote : remotes) {
    if (claimed.count(remote.uuid)) continue;
    // A missing name marks the remote as unreadable for Resolve. It is still offered, and a later
    // listing that has the name lifts the mark.
    if (remote.name) {
      unreadable_remotes_.erase(remote.uuid);
    } else {
      unreadable_remotes_.insert(remote.uuid);
    }
    out->remotes.push_back(remote);
  }
  return {};
}

// Applies the decisions in order and stops at the first real error; earlier ones are not rolled
// back.
KeyStatus SyncKeys::ApplyDecisions(const std::vector<PairingDecision>& decisions,
                                   const std::vector<LocalProfile>& locals) {
  auto is_default = [&](const std::string& id) {
    for (const LocalProfile& local : locals) {
      if (local.id == id) return local.isDefault;
    }
    return false;
  };
  for (const PairingDecision& decision : decisions) {
    if (cancel_) return MakeKeyStatus(kCancelled);
    ProfileKeyEntry entry;
    KeyStatus status;
    switch (decision.kind) {
      case PairingDecisionKind::kAdopt:
        status = mapping_.AdoptProfile(decision.remoteUuid, decision.localProfileId,
                                       is_default(decision.localProfileId), &entry);
        break;
      case PairingDecisionKind::kRegisterNew:
        status = mapping_.PublishProfile(decision.localProfileId, decision.displayName,
                                         is_default(decision.localProfileId), &entry);
        break;
      case PairingDecisionKind::kCreateLocal:
        // A remote that already has a local profile is skipped; the continue moves to the next
        // decision, not out of the switch.
        if (mapping_.LocalProfileForUuid(decision.remoteUuid)) continue;
        status = mapping_.AdoptProfile(decision.remoteUuid, decision.localProfileId, false, &entry);
        break;
    }
    // kAlreadyMapped is accepted, so submitting the same decisions again after a partial failure
    // can get past those already applied.
    if (!status.ok() && status.code != kAlreadyMapped) return status;
  }
  // The device is marked paired only when each local profile has a mapping. With three profiles
  // and decisions for two, the third unmapped one ends the call here.
  for (const LocalProfile& local : locals) {
    if (!mapping_.MappedUuid(local.id)) return MakeKeyStatus(kStorage, "unmapped local profile");
  }
  if (cancel_) return MakeKeyStatus(kCancelled);
  KeyStatus paired = MarkPaired();
  if (!paired.ok()) return paired;
  // Must follow MarkPaired, since Resolve matches automatically only on a paired device.
  Resolve(locals);
  return {};
}

// Only asks the server to revoke this device's key; local keys and enrollment are left to
// ResetLocalKeys.
KeyStatus SyncKeys::RemoveThisDevice() {
  if (cancel_) return MakeKeyStatus(kCancelled);
  std::string id;
  KeyStatus status = ring_.DeviceKeyId(&id);
  if (!status.ok()) return status;
  return mapping_.server().RevokeDevice(id);
}

KeyStatus SyncKeys::SubmitAccountReset(const std::string& operation_id) {
  if (cancel_) return MakeKeyStatus(kCancelled);
  std::string id;
  KeyStatus status = ring_.DeviceKeyId(&id);
  if (!status.ok()) return status;
  return mapping_.server().PutResetOperation(operation_id, id);
}

// Unpairs first and erases afterwards, so a failure in a later step leaves a device that already
// exposes no keys.
KeyStatus SyncKeys::ResetLocalKeys(bool regenerate_device_key) {
  if (cancel_) return MakeKeyStatus(kCancelled);
  ClearResolution();
  KeyStatus status = WriteEnrollment(false);
  if (!status.ok()) return status;
  status = ring_.ForgetArk();
  if (!status.ok()) return status;
  if (regenerate_device_key) {
    status = ring_.RegenerateDeviceKey();
    if (!status.ok()) return status;
  }
  // The mappings are read back as well: a reported success with entries still present counts as a
  // storage failure.
  if (!state_.SetProfileGlobalUuids({}) || !state_.ProfileGlobalUuids().empty()) {
    return MakeKeyStatus(kStorage, "mappings");
  }
  return {};
}

// The version tested here must match the 1 written by WriteEnrollment and MarkPaired, or fresh
// enrollments would be ignored.
std::optional<PairingEnrollment> SyncKeys::CurrentEnrollment() {
  std::string id;
  if (!ring_.DeviceKeyId(&id).ok()) return std::nullopt;
  std::optional<PairingEnrollment> enrollment = state_.Enrollment();
  // An enrollment of another version or another device key is not this
  // device's.
  if (!enrollment || enrollment->version != 1 || enrollment->deviceKeyId.empty() ||
      enrollment->deviceKeyId != id) {
    return std::nullopt;
  }
  return enrollment;
}

bool SyncKeys::IsPairedAndConfirmed() {
  const std::optional<PairingEnrollment> enrollment = CurrentEnrollment();
  return enrollment && enrollment->paired && !enrollment->recoveryConfirmationRequired;
}

bool SyncKeys::RecoveryConfirmationRequired() {
  const std::optional<PairingEnrollment> enrollment = CurrentEnrollment();
  return enrollment && enrollment->recoveryConfirmationRequired;
}

// Always stores the device as unpaired; only MarkPaired sets paired.
KeyStatus SyncKeys::WriteEnrollment(bool recovery_confirmation_required) {
  std::string id;
  KeyStatus status = ring_.DeviceKeyId(&id);
  if (!status.ok()) return status;
  if (!state_.SetEnrollment({1, id, false, recovery_confirmation_required})) {
    return MakeKeyStatus(kStorage, "enrollment");
  }
  return {};
}

// Drops the pairing but carries an owed recovery confirmation over, so resetting cannot be used to
// skip it.
KeyStatus SyncKeys::ResetPairing() { return WriteEnrollment(RecoveryConfirmationRequired()); }

KeyStatus SyncKeys::MarkPaired() {
  // An owed confirmation blocks pairing until WriteEnrollment(false) has cleared it.
  if (RecoveryConfirmationRequired()) {
    return MakeKeyStatus(kStorage, "recovery confirmation required");
  }
  std::string id;
  KeyStatus status = ring_.DeviceKeyId(&id);
  if (!status.ok()) return status;
  if (!state_.SetEnrollment({1, id, true, false})) return MakeKeyStatus(kStorage, "enrollment");
  return {};
}

}  // namespace ixo_client::keys
