// The key flows the service posts as tasks: silent unlock and mapping
// resolution, the setup check and bootstrap, joining by request or recovery
// code, pairing, the device list and approvals, and the local sync notes.
// Worker thread only. No key, code or token is ever written to the log.

#include "ixo_sync_key_service_worker.h"

#include "ixo_logging.h"
#include "ixo_sync_launch_metrics.h"

namespace ixo_client {

using keys::KeyStatus;
using keys::MakeKeyStatus;
using keys::UnlockOutcome;

namespace {

// The pairing tasks answer this while IsSyncBlocked holds, since pairing written now would be
// wiped by the clean-up still owed.
KeyStatus CleanupRequired() { return MakeKeyStatus(keys::kStorage, "sync cleanup required"); }

}  // namespace

// Maps outcomes 0, 1 and 2 onto three consecutive service states starting at kUnlocked, so outcome
// 1 becomes kUnlocked + 1. This works only while both sets of constants keep the same order. A
// failed status or a value outside 0 to 2 gives kFailed.
void IxoSyncKeyService::Worker::SetUnlockFrom(const KeyStatus& status, UnlockOutcome outcome) {
  const int32_t value = static_cast<int32_t>(outcome);
  unlock_state_ = (!status.ok() || value > 2 || value < 0) ? SyncServiceStatus::kFailed
                                                           : value + SyncServiceStatus::kUnlocked;
}

// ---------------------------------------------------------------------------
// Silent unlock and mapping resolution.

void IxoSyncKeyService::Worker::SilentUnlockTask(const std::vector<keys::LocalProfile>& locals) {
  // Returns before unlock_state_ and last_error_ are touched, so a blocked account keeps the state
  // it showed before.
  if (IsSyncBlocked()) return;
  UnlockOutcome outcome = UnlockOutcome::kNoEnvelope;
  KeyStatus status;
  sync_keys_.SilentUnlockAndResolve(locals, &outcome, &status);
  SetUnlockFrom(status, outcome);
  last_error_ = status.ok() ? std::string() : keys::KeyStatusCodeName(status);
  LOG(INFO) << "[IxoSyncKeys] silent unlock: " << (status.ok() ? static_cast<int>(outcome) : -1)
            << " " << keys::KeyStatusCodeName(status)
            << " resolved=" << sync_keys_.resolved_count();
  // Needs the ark and the confirmed pairing, so it comes after the unlock; without them it returns
  // at once.
  UpdateLaunchMetrics();
  // Called after a failed unlock too. EnsureEngine does the checking and returns null without an
  // ark or a confirmed pairing, which makes this a no-op.
  RunRound(&sync::IxoSyncEngine::RunFullRound);
}

void IxoSyncKeyService::Worker::ResolveMappingsTask(
    const std::vector<keys::LocalProfile>& locals) {
  if (IsSyncBlocked() || !account_keys_.CurrentArk()) return;
  sync_keys_.Resolve(locals);
  UpdateLaunchMetrics();
}

// Asks the hook for the profiles on the user-interface thread and resolves them here. EnsureEngine
// also wires it to run when Space pairing binds a profile. If the closure did not run, the
// mappings stay as they are.
void IxoSyncKeyService::Worker::RefreshLocalProfiles() {
  if (!local_profiles_hook_) return;
  auto locals = std::make_shared<std::vector<keys::LocalProfile>>();
  if (!RunOnUiAndWait([hook = local_profiles_hook_, locals] { *locals = hook(); })) return;
  sync_keys_.Resolve(*locals);
}

// ---------------------------------------------------------------------------
// Setup check and bootstrap.

IxoSyncKeyService::SetupRoute IxoSyncKeyService::Worker::SetupCheckTask(
    const std::vector<keys::LocalProfile>& locals, KeyStatus* status) {
  *status = KeyStatus();
  // Checked before any call to the server, as a pending clean-up outranks every other route.
  if (IsSyncBlocked()) return SetupRoute::kNeedsReconfiguration;
  UnlockOutcome outcome = UnlockOutcome::kNoEnvelope;
  *status = account_keys_.SilentUnlock(&outcome);
  SetUnlockFrom(*status, outcome);
  if (!status->ok()) {
    LOG(WARNING) << "[IxoSyncKeys] setup check failed: " << keys::KeyStatusCodeName(*status);
    return SetupRoute::kError;
  }
  // Without authorisation the lookup is skipped and the switch below answers kNotSignedIn.
  if (outcome != UnlockOutcome::kUnauthorized) {
    // A creation of the account's keys killed before it handed out the
    // recovery code: the bootstrap finishes it and shows that code.
    bool resumable = false;
    *status = account_keys_.ResumableBootstrap(&resumable);
    if (!status->ok()) {
      LOG(WARNING) << "[IxoSyncKeys] account lookup failed: " << keys::KeyStatusCodeName(*status);
      return SetupRoute::kError;
    }
    // Comes before the switch even if the keys unlocked, or setup would go on to pairing and the
    // recovery code would not be shown.
    if (resumable) return SetupRoute::kIntroduction;
  }
  switch (outcome) {
    case UnlockOutcome::kUnauthorized:
      return SetupRoute::kNotSignedIn;
    // This device holds no way in. No account means creating one; an existing account means
    // joining it, or confirming the recovery code if that is still owed here.
    case UnlockOutcome::kNoEnvelope: {
      bool exists = false;
      *status = account_keys_.AccountExists(&exists);
      if (!status->ok()) {
        LOG(WARNING) << "[IxoSyncKeys] account lookup failed: "
                     << keys::KeyStatusCodeName(*status);
        return SetupRoute::kError;
      }
      if (!exists) return SetupRoute::kIntroduction;
      return sync_keys_.RecoveryConfirmationRequired() ? SetupRoute::kConfirmRecoveryCode
                                                       : SetupRoute::kChooseJoin;
    }
    case UnlockOutcome::kUnlocked: {
      // The owed confirmation is asked for ahead of the pairing check, so a device that is already
      // paired does not skip it.
      if (sync_keys_.RecoveryConfirmationRequired()) return SetupRoute::kConfirmRecoveryCode;
      if (sync_keys_.IsPairedAndConfirmed()) {
        sync_keys_.Resolve(locals);
        return SetupRoute::kDone;
      }
      // Unlocked but not fully paired: a half-made pairing is discarded so the user starts over.
      // The engine goes even if the reset fails, since it was built for the old pairing.
      const KeyStatus reset = sync_keys_.ResetPairing();
      DropEngine();
      if (!reset.ok()) {
        *status = MakeKeyStatus(keys::kStorage, "enrollment");
        return SetupRoute::kError;
      }
      return SetupRoute::kReadyToPair;
    }
  }
  // Reached only for an outcome that none of the cases names.
  return SetupRoute::kError;
}

// Creates the account's keys and hands out the recovery code. The output is emptied first and
// filled only on success, so a caller that sees an error also sees no code.
KeyStatus IxoSyncKeyService::Worker::BootstrapTask(std::string* recovery_code) {
  recovery_code->clear();
  KeyStatus status = sync_keys_.ResetPairing();
  if (!status.ok()) return status;
  // Owed before the server hears of the account: a device stopped right
  // after creating it still asks for the code at its next setup.
  status = sync_keys_.WriteEnrollment(/*recovery_confirmation_required=*/true);
  if (!status.ok()) return status;
  std::string code;
  status = account_keys_.InitializeAccount(&code);
  if (status.ok()) {
    unlock_state_ = SyncServiceStatus::kUnlocked;
    *recovery_code = std::move(code);
    LOG(INFO) << "[IxoSyncKeys] account keys created";
    return status;
  }
  LOG(WARNING) << "[IxoSyncKeys] account setup failed: " << keys::KeyStatusCodeName(status);
  // No account was created, so the confirmation marked above is taken back. If that write fails,
  // its error is returned in place of the first one, because the mark is then still on disk.
  const KeyStatus cleared = sync_keys_.WriteEnrollment(/*recovery_confirmation_required=*/false);
  return cleared.ok() ? status : cleared;
}

// ---------------------------------------------------------------------------
// Joining.

KeyStatus IxoSyncKeyService::Worker::RequestJoinTask(uint32_t generation,
                                                     keys::JoinTicket* ticket) {
  // Any earlier pairing goes before the request is sent; if it cannot be cleared, no request
  // reaches the server.
  KeyStatus status = sync_keys_.ResetPairing();
  if (!status.ok()) return status;
  status = account_keys_.RequestJoin(ticket);
  // The generation may have moved on while the request was under way. Asked under 4 and answered
  // under 5, the new ticket is withdrawn on the server and the caller gets kCancelled. A failed
  // request has no ticket to withdraw and keeps its own error.
  if (status.ok() && join_generation_.load() != generation) {
    (void)account_keys_.CancelJoin(ticket->requestId);
    return MakeKeyStatus(keys::kCancelled);
  }
  if (!status.ok()) {
    LOG(WARNING) << "[IxoSyncKeys] join request failed: " << keys::KeyStatusCodeName(status);
  }
  return status;
}

// The lambda lets the poll see that its join was abandoned: it turns true as soon as the current
// generation differs from the one this poll was started for.
KeyStatus IxoSyncKeyService::Worker::PollJoinTask(const std::string& request_id,
                                                  uint32_t generation, keys::JoinPoll* poll) {
  const KeyStatus status = account_keys_.PollJoin(
      request_id, [this, generation] { return join_generation_.load() != generation; }, poll);
  // An ok status alone is not an approval; every other state is passed back in poll and leaves
  // unlock_state_ alone.
  if (status.ok() && poll->state == keys::JoinState::kApproved) {
    unlock_state_ = SyncServiceStatus::kUnlocked;
    LOG(INFO) << "[IxoSyncKeys] join approved";
  }
  return status;
}

void IxoSyncKeyService::Worker::CancelJoinTask(const std::string& request_id) {
  (void)account_keys_.CancelJoin(request_id);
}

KeyStatus IxoSyncKeyService::Worker::RecoveryCodeTask(const std::string& code) {
  KeyStatus status = sync_keys_.ResetPairing();
  // Read before the join and used after it, so the answer does not depend on what joining writes.
  const bool confirmation_pending = sync_keys_.RecoveryConfirmationRequired();
  if (status.ok()) status = account_keys_.JoinWithRecoveryCode(code);
  if (!status.ok()) {
    LOG(WARNING) << "[IxoSyncKeys] recovery code join failed: "
                 << keys::KeyStatusCodeName(status);
    return status;
  }
  unlock_state_ = SyncServiceStatus::kUnlocked;
  // Typing the code that opened the account proves the user has it, so the owed confirmation is
  // settled. If this write fails the error is returned although the keys are already unlocked.
  if (confirmation_pending) {
    status = sync_keys_.WriteEnrollment(/*recovery_confirmation_required=*/false);
  }
  return status;
}

// ---------------------------------------------------------------------------
// Pairing, the device list and approvals.

KeyStatus IxoSyncKeyService::Worker::StartPairingTask(
    const std::vector<keys::LocalProfile>& locals, keys::PairingCandidates* candidates) {
  if (IsSyncBlocked()) return CleanupRequired();
  return sync_keys_.StartPairing(locals, candidates);
}

KeyStatus IxoSyncKeyService::Worker::ApplyDecisionsTask(
    const std::vector<keys::PairingDecision>& decisions,
    const std::vector<keys::LocalProfile>& locals) {
  if (IsSyncBlocked()) return CleanupRequired();
  const KeyStatus status = sync_keys_.ApplyDecisions(decisions, locals);
  if (!status.ok()) {
    LOG(WARNING) << "[IxoSyncKeys] pairing failed: " << keys::KeyStatusCodeName(status);
    return status;
  }
  // The pairing is in place now, so this is the first moment EnsureEngine can build an engine. How
  // the round goes does not change the returned status.
  RunRound(&sync::IxoSyncEngine::RunFullRound);
  return status;
}

// The two lists are fetched in turn and share one status. If the second fails, the pending
// approvals already read are still in the answer.
IxoSyncKeyService::DeviceList IxoSyncKeyService::Worker::RefreshTask() {
  DeviceList list;
  list.status = device_approvals_.ListPendingApprovals(&list.pending);
  if (!list.status.ok()) return list;
  list.status = device_approvals_.ListDevices(&list.devices);
  if (list.status.ok() && config_.launch_metrics) {
    int32_t active = 0;
    for (const keys::DeviceRecord& device : list.devices) {
      // A device counts only with status "active" and no revocation time: of two active records,
      // one of them with revoked_at set, one is counted.
      if (device.status == "active" && !device.revoked_at) ++active;
    }
    config_.launch_metrics->SetActiveDevices(metrics_generation_, active);
  }
  return list;
}

KeyStatus IxoSyncKeyService::Worker::ApproveTask(const keys::PendingApproval& approval) {
  return device_approvals_.Approve(approval);
}

KeyStatus IxoSyncKeyService::Worker::DenyTask(const std::string& request_id) {
  return device_approvals_.Deny(request_id);
}

// ---------------------------------------------------------------------------
// Local notes.

void IxoSyncKeyService::Worker::DefaultSpaceHandOffTask(const std::string& space_id) {
  // The sidecar mirror holds the id shared between devices, not the local one. A Space without
  // such an id cannot be named to other devices, so the hand-off is not recorded.
  const std::optional<std::string> uuid = SpaceGlobalUuid(space_id);
  if (!uuid) return;
  (void)sidecar_file_.Set(kDefaultSpaceMirrorKey, *uuid);
  // Goes through the debounce, so a hand-off followed by other edits ends in one settings round.
  NoteChange(&settings_round_due_);
}

void IxoSyncKeyService::Worker::LocalSpaceDeletedTask(const std::string& space_id) {
  // Without an engine there is nobody to tell, and the note is dropped.
  if (engine_) engine_->OnLocalSpaceDeleted(space_id);
}

}  // namespace ixo_client
