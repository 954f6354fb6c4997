// The start-up take-over, the deferred destruction of closed windows and the
// quit.
#include "ixo_window_lifecycle_controller.h"

#include <optional>
#include <utility>

#include "ixo_account_controller.h"
#include "ixo_coordinator_context.h"
#include "ixo_coordinator_control.h"
#include "ixo_coordinator_events.h"
#include "ixo_create_space_window.h"
#include "ixo_engine_window_cache.h"
#include "ixo_hosted_shell.h"
#include "ixo_import_controller.h"
#include "ixo_logging.h"
#include "ixo_modal_loop.h"
#include "ixo_neighbour_services.h"
#include "ixo_new_tab_url.h"
#include "ixo_session_restore.h"
#include "ixo_url_rules_window.h"
#include "ixo_windows_controller.h"

namespace ixo_client {

// Runs three jobs on the UI thread that all lean on the coordinator's control timers: a call here
// arms a timer, and its tick comes back to a matching method. Quit saves the session, asks the
// windows to close and leaves a watchdog to judge the result. The take-over files a request in the
// shell table and asks the engine to rebuild a parked window, then retries or gives up by the
// engine's answer. Closed shells and kiosks wait in two lists until a reap tick finds them out of
// their modal loops. State is changed before calls that can re-enter, so the order of steps
// matters throughout.
IxoWindowLifecycleController::~IxoWindowLifecycleController() = default;

// --- Quit -------------------------------------------------------------------------

void IxoWindowLifecycleController::Quit(const char* reason) {
  if (host_.lifecycle() >= static_cast<int32_t>(Lifecycle::kClosing)) return;
  LOG(INFO) << "[IxoClient] quitting the app (" << (reason ? reason : "") << ")";
  if (host_.account().access_mode() == 0) {
    // The onboarding gate is up: closing it is the quit.
    host_.account().OnboardingClosed();
    return;
  }
  host_.account().ReleaseOnboardingWindow();
  // Must come before quit_in_progress_ is set, since the host ignores NoteActiveSpace while
  // quitting.
  if (IxoHostedShell* front = windows_.ForegroundShellWindow()) {
    host_.NoteActiveSpace(front->CurrentSpaceId());
  }
  // Captured while the windows are still open; after the closes below there would be less to
  // record.
  if (IxoSessionRestore* restore = host_.session_restore()) restore->CaptureWindows();
  quit_in_progress_ = true;
  host_.import_controller().CloseForQuit();
  context_.services.feedback_window().CloseForQuit();
  // No shell window's close takes the rules editor, which has no owner; the
  // create-Space window goes out of sight now, not when its shell window goes.
  CloseUrlRulesWindow();
  CloseCreateSpaceWindow();
  // WM_CLOSE is posted, not sent, so no shell handles it inside this loop and each window may
  // still refuse or delay it.
  for (IxoHostedShell* shell : context_.shell_table.All()) {
    if (HWND hwnd = shell->window_handle()) PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
  // A copy: a close the engine finishes at once takes the window out of the cache.
  for (ixo_framework::WindowId id : context_.window_cache.WindowIds()) {
    if (IxoHostedKiosk* kiosk = context_.shell_table.FindKiosk(id)) {
      if (HWND hwnd = kiosk->window_handle()) PostMessageW(hwnd, WM_CLOSE, 0, 0);
    } else if (!context_.shell_table.IdForKey(id) && context_.framework) {
      // Windows a shell window hosts close with it.
      context_.framework->CloseWindow(id);
    }
  }
  host_.ArmControlTimer(kTimerQuitWatchdog, kQuitWatchdogMs);
}

void IxoWindowLifecycleController::OnQuitWatchdog() {
  host_.KillControlTimer(kTimerQuitWatchdog);
  // A tick that finds the run already closing, or the quit already abandoned, changes nothing.
  if (host_.lifecycle() > static_cast<int32_t>(Lifecycle::kRunning) || !quit_in_progress_) return;
  if (context_.shell_table.Live().empty()) return;  // the quit went through
  LOG(INFO) << "[IxoClient] quit abandoned: a window stayed open";
  // Cleared before the Space is noted, because the host would ignore the note otherwise. The
  // capture that follows replaces the quit's picture with the windows that are really still open.
  quit_in_progress_ = false;
  if (IxoHostedShell* front = windows_.ForegroundShellWindow()) {
    host_.NoteActiveSpace(front->CurrentSpaceId());
  }
  if (IxoSessionRestore* restore = host_.session_restore()) restore->CaptureWindows();
}

// --- Start-up take-over -----------------------------------------------------------

void IxoWindowLifecycleController::ScheduleStartupTakeover(ixo_framework::WindowId window) {
  startup_takeover_window_ = window;
  takeover_attempts_ = 0;
  host_.ArmControlTimer(kTimerStartupTakeover, kTakeoverRetryMs);
}

void IxoWindowLifecycleController::TryStartupTakeover() {
  host_.KillControlTimer(kTimerStartupTakeover);
  // The window is spent here, so every early return below gives up for good; only the retry at the
  // end puts it back.
  const ixo_framework::WindowId window = std::exchange(startup_takeover_window_, 0);
  if (window < 1) return;
  const std::optional<int64_t> shell_id = context_.shell_table.IdForKey(window);
  IxoHostedShell* shell = context_.shell_table.FindByKey(window);
  if (!shell || !shell_id || context_.shell_table.IsAgent(*shell_id) ||
      context_.shell_table.IsIncognito(*shell_id) || !context_.framework ||
      host_.lifecycle() > static_cast<int32_t>(Lifecycle::kRunning) || !host_.session_restore()) {
    return;
  }
  IxoSessionRestore& restore = *host_.session_restore();
  const std::string space = SpaceShownIn(*shell, window);
  std::string space_profile;
  if (space.empty() || !context_.services.space_manager().FindSpace(space, &space_profile)) return;
  const ParkedWindow* found = restore.FindParkedForSlot(*shell_id, space);
  // The parked window is rebuilt in its own profile, so one whose profile no longer matches its
  // Space is left parked.
  if (!found || found->profile != space_profile) return;
  // The request and the model calls below may change the parked list.
  const ParkedWindow parked = *found;
  const ixo_framework::WindowSnapshot* snapshot = context_.window_cache.Find(window);
  if (!snapshot) return;
  for (const ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) {
    // Empty, blank and new tab pages count as showing nothing. One tab with any other address is
    // enough to keep the window: a blank tab beside a web page stops the take-over.
    if (!tab.url.empty() && tab.url != "about:blank" && !IsNewTabPageUrl(tab.url)) {
      LOG(INFO) << "[IxoClient] startup window " << window << " has a page open; Space " << space
                << " keeps its parked window";
      return;
    }
  }
  WindowRequest request;
  request.kind = WindowRequestKind::kSpaceBrowser;
  // The shell that holds the start-up window also receives the rebuilt one, which names the window
  // it replaces.
  request.slot = *shell_id;
  request.space_id = space;
  request.profile_id = parked.profile;
  request.reused = true;
  request.replaced_window = window;
  request.deadline = host_.LifecycleTickNow() + kTakeoverDeadlineMs;
  // Filed under the parked window's id before the engine is called, so the request is already
  // there should the window arrive during the call. An outcome other than 0 takes it out again.
  context_.shell_table.AddTakeover(parked.window_id, request);
  host_.UpdateHousekeepingTimer();
  const int32_t outcome = context_.framework->MaterializeParkedWindow(
      parked.profile.c_str(), static_cast<int32_t>(parked.window_id));
  LOG(INFO) << "[IxoClient] startup window " << window << " on Space " << space
            << ": parked window " << parked.window_id << " takes over, outcome=" << outcome;
  if (outcome == 0) {
    // Pending until the rebuilt window arrives or the request times out.
    restore.model().Hold(parked.window_id);
    return;
  }
  (void)context_.shell_table.TakeTakeover(parked.window_id);
  // Outcome 2 ends the matter and drops the parked entry; any other failure keeps the entry and
  // may be retried.
  if (outcome == 2) {
    restore.model().RemoveParked(parked.window_id);
    host_.UpdateHousekeepingTimer();
    return;
  }
  host_.UpdateHousekeepingTimer();
  // The limit counts runs, not retries: were it 3, the counter would reach 1 and 2 with the timer
  // armed again, then 3 and stop.
  if (++takeover_attempts_ < kMaxTakeoverAttempts) {
    startup_takeover_window_ = window;
    host_.ArmControlTimer(kTimerStartupTakeover, kTakeoverRetryMs);
  }
}

// --- Deferred destruction of closed windows -------------------------------------

void IxoWindowLifecycleController::DeferDestruction(ShellTable::Entry entry) {
  closed_shells_.push_back(std::move(entry));
  host_.ArmControlTimer(kTimerReapClosedWindows, kReapIntervalMs);
}

void IxoWindowLifecycleController::DeferDestruction(std::unique_ptr<IxoHostedKiosk> kiosk) {
  // Null is refused here because the reaper dereferences each kiosk unchecked; a shell entry's
  // pointer it does test.
  if (!kiosk) return;
  closed_kiosks_.push_back(std::move(kiosk));
  host_.ArmControlTimer(kTimerReapClosedWindows, kReapIntervalMs);
}

void IxoWindowLifecycleController::ReapClosedWindows() {
  // A window is ready when it has no handle, its handle is already destroyed, or no modal loop
  // runs in it. Destroying it earlier would free an object the loop still returns into.
  auto done = [](HWND hwnd) { return !hwnd || !IsWindow(hwnd) || IsInModalLoop(hwnd) == 0; };
  // Taken out first: destroying a window can reach the coordinator again.
  std::vector<ShellTable::Entry> shells_to_destroy;
  for (auto it = closed_shells_.begin(); it != closed_shells_.end();) {
    if (!it->shell || done(it->shell->window_handle())) {
      shells_to_destroy.push_back(std::move(*it));
      it = closed_shells_.erase(it);
    } else {
      ++it;
    }
  }
  std::vector<std::unique_ptr<IxoHostedKiosk>> kiosks_to_destroy;
  for (auto it = closed_kiosks_.begin(); it != closed_kiosks_.end();) {
    if (done((*it)->window_handle())) {
      kiosks_to_destroy.push_back(std::move(*it));
      it = closed_kiosks_.erase(it);
    } else {
      ++it;
    }
  }
  // Stopped before the destructors run: a window deferred by one of them arms the timer anew, and
  // a later kill would leave it stranded. While entries remain the timer is left running for the
  // next pass.
  if (closed_shells_.empty() && closed_kiosks_.empty()) {
    host_.KillControlTimer(kTimerReapClosedWindows);
  }
  // Cleared by hand to fix the order, shells first; left to scope exit, the kiosks would go first.
  shells_to_destroy.clear();
  kiosks_to_destroy.clear();
}

}  // namespace ixo_client
