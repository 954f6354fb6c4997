// Taking this device out of sync: revoking it, resetting the account's sync
// from its last device, and the local clean-up all of them end in. The
// clean-up is journaled in the sync marker record, which is marked before
// the first step and deleted as the last, so a clean-up cut short keeps sync
// blocked until a later one finishes; every step is safe to run again.
// Worker thread only.

#include <functional>
#include <set>

#include "ixo_encoding.h"
#include "ixo_local_store.h"
#include "ixo_logging.h"
#include "ixo_sync_key_service_worker.h"
#include "ixo_sync_launch_metrics.h"

namespace ixo_client {

using keys::KeyStatus;
using keys::MakeKeyStatus;

namespace {

// These two codes are a definite no from the server, so the journaled operation id can be dropped.
// With other failures it is unknown whether the reset took place, and the id has to stay.
bool IsRefusedReset(const KeyStatus& status) {
  return status.code == keys::kNotLastDevice || status.code == keys::kDeviceNotFound;
}

}  // namespace

// The store is opened and changed on the user-interface thread while this thread waits. False
// covers a closure that did not run, a store that did not open and a failed clear alike; in each
// case the clean-up stops before the marker is deleted.
bool IxoSyncKeyService::Worker::ClearLocalStoreSyncIds() {
  const LocalStoreSyncHooks& hooks = config_.local_store_hooks;
  if (!hooks.openStore) return false;
  auto cleared = std::make_shared<bool>(false);
  const bool ran = RunOnUiAndWait([hooks, cleared] {
    LocalStore* store = hooks.openStore();
    if (!store) return;
    if (hooks.setSyncWriting) hooks.setSyncWriting(true);
    *cleared = store->ClearBookmarkSyncIds();
    if (hooks.setSyncWriting) hooks.setSyncWriting(false);
  });
  return ran && *cleared;
}

// Entry point for removal, reset and reconfiguration. The in-progress flag goes up before anything
// can fail and comes down only after the last step, so IsSyncBlocked holds even when the marker
// record could not be written.
KeyStatus IxoSyncKeyService::Worker::ClearLocalSyncState(bool removal) {
  cleanup_in_progress_ = true;
  // A removal stays a removal across retries. If one stops halfway and ReconfigureTask later calls
  // with removal=false, the member still says true, or after a restart the record does, and the
  // local keys are reset the same way.
  if (removal || removal_pending_) {
    removal_pending_ = true;
  } else {
    removal_pending_ = marker_file_.ReadSyncMarkerRecord().removalPending;
  }
  // The engine holds pointers to the marker, state, sidecar and table files cleared below, so it
  // is torn down first.
  DropEngine();
  sync_keys_.ClearResolution();
  domain_keys_.ClearCache();

  // The order matters only for the last step: deleting the marker lifts the block, so it must come
  // after all the others. Inside a step && ends at the first failure, and a rerun repeats the
  // whole list from the top.
  const std::function<bool()> steps[] = {
      [this] { return !stopping_.load() && sync_keys_.ResetLocalKeys(removal_pending_).ok(); },
      [this] {
        return !stopping_.load() && bookmark_table_file_.Delete() && pin_table_file_.Delete() &&
               url_rule_table_file_.Delete();
      },
      [this] { return ClearLocalStoreSyncIds(); },
      [this] {
        // The engine's keys go from the state file; the stamps and the
        // default-Space mirror from the sidecar, whose held values stay.
        return !stopping_.load() && engine_state_file_.ClearEngineKeys() &&
               sidecar_file_.ClearSyncStamps();
      },
      [this] {
        // Through the file objects, so that what they remember of the
        // deleted files goes with them.
        return !stopping_.load() && key_state_.SetSpaceGlobalUuids({}) &&
               key_state_.SpaceGlobalUuids().empty() &&
               (config_.space_ledger_path.empty() || space_ledger_file_.Delete());
      },
      [this] { return !stopping_.load() && marker_file_.Delete(); },
  };

  bool done = false;
  // Read, changed and written back rather than built new, so a journaled reset id survives until
  // the record itself is deleted.
  sync::SyncMarkerRecord record = marker_file_.ReadSyncMarkerRecord();
  record.requiresReconfiguration = true;
  record.removalPending = record.removalPending || removal_pending_;
  // If the mark cannot be written no step runs, as a clean-up cut short would then leave no trace
  // on disk.
  if (marker_file_.WriteSyncMarkerRecord(record)) {
    done = true;
    for (const auto& step : steps) {
      if (!step()) {
        done = false;
        break;
      }
    }
  }
  if (!done) {
    LOG(WARNING) << "[IxoSync] sync cleanup stopped before its end";
    return MakeKeyStatus(keys::kStorage, "sync cleanup");
  }
  // Reached only with every step done. The error return above leaves both flags as they are, which
  // keeps EnsureEngine from building an engine over half-cleared files.
  cleanup_in_progress_ = false;
  removal_pending_ = false;
  unlock_state_ = SyncServiceStatus::kNeedsJoin;
  // Forgets what was counted for the old pairing, so that UpdateLaunchMetrics counts the devices
  // again after the next one.
  if (SyncLaunchMetrics* metrics = config_.launch_metrics) {
    metrics->Clear();
    account_profiles_.clear();
    default_flag_unreadable_.clear();
    active_devices_counted_ = false;
  }
  // The empty set tells the sink that no Space is hidden by sync any more.
  if (config_.hidden_spaces_sink) {
    const auto sink = config_.hidden_spaces_sink;
    (void)RunOnUiAndWait([sink] { sink({}); });
  }
  LOG(INFO) << "[IxoSync] local sync state cleared";
  return {};
}

// Writes the operation id to disk before the server is asked, so a process that ends in between
// can send the same id again. While the id is in the record IsSyncBlocked is true and no engine
// starts.
KeyStatus IxoSyncKeyService::Worker::JournalResetOperation(const std::string& operation_id) {
  DropEngine();
  sync::SyncMarkerRecord record = marker_file_.ReadSyncMarkerRecord();
  // A retry finds its own id already journaled and needs no second write.
  if (record.resetOperationId == operation_id) return {};
  record.resetOperationId = operation_id;
  if (!marker_file_.WriteSyncMarkerRecord(record)) {
    return MakeKeyStatus(keys::kStorage, "reset journal");
  }
  return {};
}

// Success leaves the id in the record for the clean-up to delete with it, a refusal removes the
// id, and any other failure keeps it for another attempt.
KeyStatus IxoSyncKeyService::Worker::SubmitResetOperation(const std::string& operation_id) {
  const KeyStatus status = sync_keys_.SubmitAccountReset(operation_id);
  if (status.ok()) {
    LOG(INFO) << "[IxoSync] account reset accepted by the server";
  } else if (IsRefusedReset(status)) {
    LOG(INFO) << "[IxoSync] account reset refused (" << keys::KeyStatusCodeName(status) << ")";
    sync::SyncMarkerRecord record = marker_file_.ReadSyncMarkerRecord();
    record.resetOperationId.reset();
    (void)marker_file_.WriteSyncMarkerRecord(record);
  } else {
    LOG(WARNING) << "[IxoSync] account reset failed (" << keys::KeyStatusCodeName(status) << ")";
  }
  return status;
}

// Revokes on the server first and clears locally afterwards. A refused revocation leaves the local
// state untouched.
KeyStatus IxoSyncKeyService::Worker::RemoveThisDeviceTask() {
  // With a removal already pending the server's part is done, so a retry goes straight to the
  // local clean-up.
  if (!removal_pending_ && !marker_file_.ReadSyncMarkerRecord().removalPending) {
    const KeyStatus revoked = sync_keys_.RemoveThisDevice();
    if (!revoked.ok()) {
      LOG(WARNING) << "[IxoSync] device removal refused: " << keys::KeyStatusCodeName(revoked);
      return revoked;
    }
  }
  if (stopping_.load()) return MakeKeyStatus(keys::kCancelled);
  return ClearLocalSyncState(/*removal=*/true);
}

KeyStatus IxoSyncKeyService::Worker::ResetTask() {
  // An id left by an earlier attempt is used again, so a repeated reset reaches the server as the
  // same operation.
  const std::string operation_id =
      marker_file_.ReadSyncMarkerRecord().resetOperationId.value_or(GenerateRandomUuid());
  KeyStatus status = JournalResetOperation(operation_id);
  if (!status.ok()) return status;
  status = SubmitResetOperation(operation_id);
  // Even an accepted reset returns uncleaned when the worker is stopping. Its id is still
  // journaled, so sync stays blocked and ReconfigureTask takes it up.
  if (stopping_.load()) return status;
  // The refusal removed the id, so this round can rebuild the engine that journaling dropped,
  // unless something else still blocks sync.
  if (IsRefusedReset(status)) RunRound(&sync::IxoSyncEngine::RunFullRound);
  if (status.ok()) return ClearLocalSyncState(/*removal=*/true);
  return status;
}

// Finishes whatever blocks sync: first a journaled reset, then the local clean-up. Without a block
// there is nothing to finish, and the answer is kCancelled.
KeyStatus IxoSyncKeyService::Worker::ReconfigureTask() {
  if (!IsSyncBlocked()) return MakeKeyStatus(keys::kCancelled);
  bool removal = false;
  if (const std::optional<std::string> pending =
          marker_file_.ReadSyncMarkerRecord().resetOperationId) {
    DropEngine();
    const KeyStatus status = SubmitResetOperation(*pending);
    if (status.ok()) {
      removal = true;
    } else if (IsRefusedReset(status)) {
      LOG(INFO) << "[IxoSync] pending account reset was refused; reconfiguring without it";
    } else {
      // The outcome of the reset is still open, so nothing local is cleared and the id waits for
      // the next attempt.
      return status;
    }
  }
  if (stopping_.load()) return MakeKeyStatus(keys::kCancelled);
  return ClearLocalSyncState(removal);
}

}  // namespace ixo_client
