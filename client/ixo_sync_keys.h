// Which engine profile on this device syncs under which account profile:
// settled automatically where the answer is unambiguous and from the user's
// pairing decisions otherwise; the resolved profile keys handed to the
// engine; the device's pairing enrollment (paired, recovery confirmation
// owed). Owned by the key service worker; worker thread only, except the
// cancel flag, which the thread stopping the worker sets.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_account_key_ring.h"
#include "ixo_profile_mapping.h"
#include "ixo_sync_key_state.h"

namespace ixo_client::keys {

struct LocalProfile {
  std::string id;
  std::string name;
  bool isDefault = false;
};

struct ResolvedProfile {
  std::string uuid;
  std::string keyHex;
  bool operator==(const ResolvedProfile&) const = default;
};

struct PairingCandidates {
  std::vector<LocalProfile> locals;
  std::vector<RemoteProfile> remotes;
};

enum class PairingDecisionKind : int32_t { kAdopt = 0, kRegisterNew = 1, kCreateLocal = 2 };

struct PairingDecision {
  PairingDecisionKind kind = PairingDecisionKind::kRegisterNew;
  std::string localProfileId;
  std::string remoteUuid;
  std::string displayName;
};

class SyncKeys {
 public:
  // None owned; all outlive this.
  SyncKeys(AccountKeyRing* ring, ProfileMapping* mapping, SyncKeyStateFile* state);
  SyncKeys(const SyncKeys&) = delete;
  SyncKeys& operator=(const SyncKeys&) = delete;

  void SetLogSink(std::function<void(const std::string&)> sink) { log_ = std::move(sink); }
  void Cancel() { cancel_ = true; }

  void SilentUnlockAndResolve(const std::vector<LocalProfile>& locals, UnlockOutcome* outcome,
                              KeyStatus* status);
  void Resolve(const std::vector<LocalProfile>& locals);
  // The resolved keys while paired and confirmed, else none.
  std::map<std::string, ResolvedProfile> ExposedProfiles();
  void ClearResolution();
  KeyStatus StartPairing(const std::vector<LocalProfile>& locals, PairingCandidates* out);
  KeyStatus ApplyDecisions(const std::vector<PairingDecision>& decisions,
                           const std::vector<LocalProfile>& locals);
  KeyStatus RemoveThisDevice();
  KeyStatus SubmitAccountReset(const std::string& operation_id);
  KeyStatus ResetLocalKeys(bool regenerate_device_key);

  bool IsPairedAndConfirmed();
  bool RecoveryConfirmationRequired();
  KeyStatus WriteEnrollment(bool recovery_confirmation_required);
  KeyStatus ResetPairing();
  KeyStatus MarkPaired();

  size_t resolved_count() const { return resolution_.size(); }
  bool needs_pairing() const { return needs_pairing_; }
  bool needs_pairing_actionable() const { return needs_pairing_actionable_; }

 private:
  std::optional<PairingEnrollment> CurrentEnrollment();
  void Log(const std::string& line) const {
    if (log_) log_(line);
  }

  AccountKeyRing& ring_;
  ProfileMapping& mapping_;
  SyncKeyStateFile& state_;
  std::atomic<bool> cancel_{false};
  std::map<std::string, ResolvedProfile> resolution_;
  bool needs_pairing_ = false;
  bool needs_pairing_actionable_ = false;
  std::set<std::string> unreadable_remotes_;
  std::set<std::string> demoted_;
  std::map<std::string, std::string> backfilled_;
  std::set<std::string> backfill_failures_;
  std::function<void(const std::string&)> log_;
};

}  // namespace ixo_client::keys
