// The session restore's host: the Spaces it asks about, its fallback timer,
// the lifecycle steps it drives, settling (with the cold-start repair) and the
// window groups it records. It also runs the windowless restore: what needs a
// user window while none is open waits until the last session is back, or
// its timer gives up. A sub-object of the coordinator, declared before the
// session restore that holds it (ixo_coordinator_restore_host.cc); UI thread
// only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ixo_session_restore.h"

namespace ixo_client {

class IxoCoordinator;

class IxoCoordinatorRestoreHost final : public IxoSessionRestore::Host {
 public:
  explicit IxoCoordinatorRestoreHost(IxoCoordinator& c) : c_(c) {}
  IxoCoordinatorRestoreHost(const IxoCoordinatorRestoreHost&) = delete;
  IxoCoordinatorRestoreHost& operator=(const IxoCoordinatorRestoreHost&) = delete;

  std::string ForegroundSpaceId() override;
  std::string DefaultSpaceId() override;
  bool HasSpace(const std::string& space_id) override;
  void NotifySpacesChanged() override;
  void StartRestoreTimer(int milliseconds) override;
  void StopRestoreTimer() override;
  bool PlanRestore(const char* reason) override;
  void BeginRestoring() override;
  bool IsSettled() override;
  void Settle(const char* reason) override;
  bool CaptureWindowGroups(std::vector<CapturedGroup>* out) override;

  // Runs the callback once a user window can exist: at once, or when the
  // windowless restore ends (starting one when no user window exists and the
  // last session is restored). An empty callback throws std::bad_function_call.
  void RunAfterRestore(const char* reason, std::function<void()> callback);
  void EndWindowlessRestore(const char* reason);
  bool windowless_restore_active() const { return active_; }
  // The restore settled with the default Space's window still asked for: the
  // restore ends when that window arrives or its request fails.
  bool windowless_restore_waiting() const { return waiting_; }
  // The session restore this hosts; null before the ready sequence.
  IxoSessionRestore* session_restore();

 private:
  IxoCoordinator& c_;
  bool active_ = false;
  bool waiting_ = false;
  std::vector<std::function<void()>> queued_;
};

}  // namespace ixo_client
