// The coordinator's window requests: asking the engine for browser windows,
// Space browsers (merged, revived from a parked window or new), routed and
// profile windows, agent opens of user Spaces, failed parked rebuilds, expiry,
// and the cold-start repair that opens a default window.
#include "ixo_coordinator.h"

#include <utility>

#include "ixo_logging.h"
#include "ixo_new_tab_url.h"
#include "ixo_space_kinds.h"
#include "ixo_startup_timeline.h"

namespace ixo_client {

namespace {

// Asks the engine for windows and keeps track of the requests until they are answered or given up.
// A request for a Space first tries to join a pending one, then to revive a parked window, and
// last asks for a new window through RequestBrowser. Waiting requests sit in the shell table,
// under the engine's token or the parked window's id, with a deadline that the housekeeping tick
// enforces. A nonzero reply_id means that someone awaits an answer, so the paths that give up must
// complete it.
constexpr uint64_t kRequestLifetimeMs = 20000;
constexpr char kCreateFailed[] = R"({"ok":false,"error":"create_failed"})";
constexpr char kCreateTimeout[] = R"({"ok":false,"error":"create_timeout"})";
constexpr char kUnknownSpace[] = R"({"ok":false,"error":"unknown_space"})";

}  // namespace

// Returns the engine's token, or 0 when there is no engine or it refused. On refusal the pending
// reply has already been completed here, so a caller seeing 0 must not complete it again. Kind,
// profile and deadline in the request are overwritten, whatever the caller had put there.
uint64_t IxoCoordinator::RequestBrowser(WindowRequestKind kind, const std::string& profile_id,
                                        bool incognito, ixo_framework::WindowId anchor,
                                        WindowRequest request) {
  uint64_t token = 0;
  if (framework_) {
    ixo_framework::WindowRequestRecord record = {};
    record.kind = static_cast<uint8_t>(kind);
    record.incognito = incognito ? 1 : 0;
    // The record borrows this string's memory, which is valid during the call because profile_id
    // belongs to the caller.
    record.profile_id = profile_id.c_str();
    record.anchor = anchor;
    MarkStartup("coordinator: asking the engine for a window");
    framework_->OpenBrowserWindow(&token, &record);
    MarkStartup("coordinator: the engine took the request");
  }
  if (token != 0) {
    request.kind = kind;
    request.profile_id = profile_id;
    // A request made when Now() gives 5000 gets the deadline 25000.
    request.deadline = Now() + kRequestLifetimeMs;
    LOG(INFO) << "[IxoClient] RequestBrowser token=" << token << " kind=" << static_cast<int>(kind)
              << " profile='" << profile_id << "' slot=" << request.slot << " space='"
              << request.space_id << "' task='" << request.task_id << "'";
    shell_table_.AddRequest(token, request);
    // The timer is brought up to date after each change to the waiting requests, so that the new
    // deadline is watched.
    UpdateHousekeepingTimer();
    return token;
  }
  LOG(ERROR) << "[IxoClient] RequestBrowser refused (kind " << static_cast<int>(kind)
             << ", profile '" << profile_id << "')";
  if (request.reply_id != 0) {
    services_->control_dispatcher().CompletePendingReply(request.reply_id, kCreateFailed);
  }
  return 0;
}

// True means that a window is coming: merged, revived or new. When the engine or the Space is
// missing, on_its_way is left untouched, so the caller must initialise it.
bool IxoCoordinator::RequestSpaceBrowser(WindowRequest request, bool* on_its_way) {
  std::string space_profile;
  if (!framework_ || !services_->space_manager().FindSpace(request.space_id, &space_profile)) {
    if (request.reply_id != 0) {
      services_->control_dispatcher().CompletePendingReply(request.reply_id, kCreateFailed);
    }
    return false;
  }
  if (on_its_way) *on_its_way = true;

  // A second requester of the same window: its URLs ride along.
  if (WindowRequest* existing = shell_table_.FindMergeTarget(request.slot, request.space_id)) {
    // With one URL pending and two arriving, the one window opens all three, the pending one
    // first.
    existing->urls.insert(existing->urls.end(), request.urls.begin(), request.urls.end());
    if (request.reply_id != 0) {
      // A request has room for one reply. If the place is free, the newcomer's id moves in and is
      // answered with the window; if it is taken, the newcomer is answered at once instead of
      // being left waiting.
      if (existing->reply_id != 0) {
        services_->control_dispatcher().CompletePendingReply(request.reply_id, kCreateFailed);
      } else {
        existing->reply_id = request.reply_id;
      }
    }
    return true;
  }

  if (session_restore_) {
    if (const ParkedWindow* found =
            session_restore_->FindParkedForSlot(request.slot, request.space_id)) {
      // A copy, because the engine call and the changes to the restore model below may invalidate
      // the found pointer, while the id and profile are still needed.
      const ParkedWindow parked = *found;
      request.profile_id = parked.profile;
      request.deadline = Now() + kRequestLifetimeMs;
      request.reused = true;
      // Entered before the engine is asked, so that an outcome reported during the call finds it.
      // The table gets a copy, since the request itself is still needed for opening a new window
      // below.
      shell_table_.AddTakeover(parked.window_id, WindowRequestCopy(request));
      UpdateHousekeepingTimer();
      const int32_t outcome = framework_->MaterializeParkedWindow(
          parked.profile.c_str(), static_cast<int32_t>(parked.window_id));
      if (outcome == 0) {
        // Outcome 0 means the engine took the rebuild. The parked window is held, and the takeover
        // waits for the window or for OnParkedRebuildFailed.
        session_restore_->model().Hold(parked.window_id);
        return true;
      }
      (void)shell_table_.TakeTakeover(parked.window_id);
      // Outcome 2 drops the parked entry and carries on to a new window. Any other nonzero outcome
      // keeps the entry, fails the request and answers its reply.
      if (outcome == 2) {
        session_restore_->model().RemoveParked(parked.window_id);
      } else {
        UpdateHousekeepingTimer();
        if (on_its_way) *on_its_way = false;
        if (request.reply_id != 0) {
          services_->control_dispatcher().CompletePendingReply(request.reply_id, kCreateFailed);
        }
        return false;
      }
    }
  }

  // A new window answers as opened, even when a parked one was tried first.
  request.reused = false;
  // Worked out ahead of the call: arguments are evaluated in no fixed order, so the move of the
  // request could empty space_id before it was read.
  const bool incognito = IsIncognitoSpaceId(request.space_id);
  const uint64_t token = RequestBrowser(WindowRequestKind::kSpaceBrowser, space_profile,
                                        incognito, 0, std::move(request));
  // RequestBrowser has already answered the reply, so just the flag is corrected here.
  if (token == 0 && on_its_way) *on_its_way = false;
  return token != 0;
}

void IxoCoordinator::OpenRoutedRequest(const std::string& profile_id, WindowRequest request) {
  // With access mode 0, a request not tied to a shell window is dropped without a log line; one
  // with a positive slot goes on.
  if (request.slot <= 0 && account_->access_mode() == 0) return;
  // RequestSpaceBrowser consumes its request, so the second attempt below needs its own copy.
  WindowRequest copy = WindowRequestCopy(request);
  if (RequestSpaceBrowser(std::move(request))) return;
  std::string space_profile;
  // The second attempt is made just for a Space that exists, and it uses the caller's profile
  // instead of the Space's. The profile looked up here is not used further.
  if (!services_->space_manager().FindSpace(copy.space_id, &space_profile)) return;
  const bool incognito = IsIncognitoSpaceId(copy.space_id);
  RequestBrowser(WindowRequestKind::kSpaceBrowser, profile_id, incognito, 0, std::move(copy));
}

void IxoCoordinator::OpenProfileWindow(WindowRequestKind kind, bool incognito,
                                       const std::string& profile_id, WindowRequest request) {
  RequestBrowser(kind, profile_id, incognito, 0, std::move(request));
}

void IxoCoordinator::OpenUserSpaceWindow(const std::string& space_id, const std::string& url,
                                         bool activate, int64_t reply_id) {
  // A background open runs at once, while an activating one waits for the restore. The lambda
  // holds copies of the strings because it may run after the caller's have gone.
  if (!activate) {
    OpenUserSpaceWindowNow(space_id, url, false, reply_id);
    return;
  }
  RunAfterRestore("agent open", [this, space_id, url, reply_id] {
    OpenUserSpaceWindowNow(space_id, url, true, reply_id);
  });
}

void IxoCoordinator::OpenUserSpaceWindowNow(const std::string& space_id, const std::string& url,
                                            bool activate, int64_t reply_id) {
  IxoControlDispatcherService& replies = services_->control_dispatcher();
  std::string profile;
  // Incognito and agent Spaces get the same answer as a missing one, so the caller cannot tell
  // them apart.
  if (!services_->space_manager().FindSpace(space_id, &profile) ||
      IsIncognitoSpaceId(space_id) || IsAgentSpaceId(space_id)) {
    if (reply_id != 0) replies.CompletePendingReply(reply_id, kUnknownSpace);
    return;
  }
  if (account_->access_mode() == 0) {
    if (reply_id != 0) replies.CompletePendingReply(reply_id, kCreateFailed);
    return;
  }
  // An empty or new tab address counts as no address: an existing window is left where it is, and
  // a new one starts without a URL.
  const bool opens_url = !url.empty() && !IsNewTabPageUrl(url);
  const ixo_framework::WindowId existing = windows_.EngineWindowForSpace(space_id);
  // A Space already on screen is reused and no request is made. The answer carries that window's
  // id with windowOpened false; activate plays no part on this path.
  if (existing > 0 && framework_) {
    if (opens_url) framework_->OpenUrlInWindow(existing, url.c_str());
    if (reply_id != 0) {
      replies.CompletePendingReply(reply_id, R"({"ok":true,"windowId":)" +
                                                 std::to_string(existing) +
                                                 R"(,"windowOpened":false})");
    }
    return;
  }
  WindowRequest request;
  request.kind = WindowRequestKind::kSpaceBrowser;
  request.space_id = space_id;
  request.reply_id = reply_id;
  if (opens_url) request.urls.push_back(url);
  if (activate) {
    const IxoHostedShell* front = windows_.ForegroundShellWindow();
    // Finds the table id of the foreground shell window, which becomes the slot. With no shell
    // window in front, the slot keeps its default.
    for (const auto& [id, entry] : shell_table_.shells()) {
      if (front && entry.shell.get() == front) request.slot = id;
    }
  } else {
    request.background = true;
  }
  LOG(INFO) << "[IxoClient] openWindow(" << space_id << ") activate=" << activate
            << " slot=" << request.slot;
  RequestSpaceBrowser(std::move(request));
}

void IxoCoordinator::OnParkedRebuildFailed(const std::string& profile, int32_t parked_window_id,
                                           int32_t reason) {
  // The range check keeps unknown reason numbers from being cast to the enumeration. The restore
  // is told first, so the search for another parked window below sees its state after this
  // failure.
  if (session_restore_ && reason >= 1 && reason <= 3) {
    (void)session_restore_->GhostRebuildFailed(profile.c_str(), parked_window_id,
                                               static_cast<GhostRebuildOutcome>(reason));
  }
  std::optional<WindowRequest> request = shell_table_.TakeTakeover(parked_window_id);
  UpdateHousekeepingTimer();
  // No takeover means that nobody was waiting for this parked window, so there is nothing to
  // reopen or answer.
  if (!request) return;
  std::string space_profile;
  // The request carries the parked window's profile. If that was "Profile 1" and the Space has
  // since moved to "Profile 2", it no longer fits and the request fails instead of opening a
  // window.
  const bool fits = services_->space_manager().FindSpace(request->space_id, &space_profile) &&
                    request->profile_id == space_profile;
  // Opening fresh is limited to reason 3, a request that replaces no window and a client not yet
  // past running. Requiring that no parked window is left for the slot keeps RequestSpaceBrowser
  // from trying another rebuild and coming back here.
  if (reason == 3 && fits && request->replaced_window <= 0 &&
      lifecycle_ <= static_cast<int32_t>(Lifecycle::kRunning) && session_restore_ &&
      !session_restore_->FindParkedForSlot(request->slot, request->space_id)) {
    LOG(INFO) << "[IxoClient] Space " << request->space_id << ": parked window "
              << parked_window_id << " is gone, opening the Space fresh";
    WindowRequest fresh = WindowRequestCopy(*request);
    fresh.deadline = 0;
    RequestSpaceBrowser(std::move(fresh));
    return;
  }
  if (request->reply_id != 0) {
    services_->control_dispatcher().CompletePendingReply(request->reply_id, kCreateFailed);
  }
}

// One reading of the clock serves all three expiries. Expired requests are taken out of the table
// before their replies are completed, and the timer is brought up to date once both requests and
// profile creations have been dealt with.
void IxoCoordinator::OnHousekeepingTick() {
  const uint64_t now = Now();
  services_->agent_spaces().ExpireIdle(now);
  bool unslotted_expired = false;
  const std::vector<WindowRequest> expired = shell_table_.TakeExpiredRequests(now);
  for (const WindowRequest& request : expired) {
    LOG(ERROR) << "[IxoClient] window request timed out (kind "
               << static_cast<int>(request.kind) << ", profile '" << request.profile_id
               << "', space '" << request.space_id << "', task '" << request.task_id << "')";
    if (request.reply_id != 0) {
      services_->control_dispatcher().CompletePendingReply(request.reply_id, kCreateTimeout);
    }
    if (request.slot <= 0) unslotted_expired = true;
  }
  services_->profiles().ExpireCreations(now, kCreateTimeoutJson);
  UpdateHousekeepingTimer();
  // Without this return, the last-window handling below would run on ticks where no request had
  // expired.
  if (expired.empty()) return;
  // Nothing may keep waiting for a window that will not come: the windowless
  // restore ends, and a run whose last window closed meanwhile ends too.
  if (unslotted_expired && windowless_restore_waiting_) EndWindowlessRestore("request expired");
  OnLastWindowClosed();
}

// Does nothing while a shell window is live or the engine is missing. With access mode 0 it just
// logs and returns, leaving the remembered repair Space in place for a later call.
void IxoCoordinator::RepairColdStart(const char* reason) {
  const std::string why = reason ? reason : "";
  if (shell_table_.FirstLiveId() >= 1 || !framework_) return;
  if (account_->access_mode() == 0) {
    LOG(INFO) << "[IxoClient] default-shell rescue deferred by the gate (" << why << ")";
    return;
  }
  IxoSpaceManagerService& spaces = services_->space_manager();
  std::string profile = "Default";
  std::string space;
  std::string ignored;
  if (session_restore_) {
    space = session_restore_->repair_space_id();
    // Cleared as soon as it is read, so the remembered Space is used for one repair at most.
    session_restore_->clear_repair_space_id();
  }
  // A remembered Space that has since been deleted falls back to the default Space, as does an
  // empty id.
  if (space.empty() || !spaces.FindSpace(space, &ignored)) {
    space = spaces.DefaultSpaceId();
  } else {
    LOG(WARNING) << "[IxoClient] cold start repair: reopening Space " << space;
  }
  std::string space_profile;
  // The profile stays "Default" just when even the chosen Space cannot be found.
  if (spaces.FindSpace(space, &space_profile)) profile = space_profile;
  // A record for this Space without a slot already stands for the window wanted here; going on
  // would open a second one.
  if (shell_table_.FindRecord(0, space)) return;
  LOG(WARNING) << "[IxoClient] no user window after restore (" << why
               << "); opening a default shell in " << profile;
  WindowRequest request;
  request.space_id = space;
  // Goes straight to a new window, without the merging and parked-window steps of
  // RequestSpaceBrowser.
  RequestBrowser(WindowRequestKind::kSpaceBrowser, profile, false, 0, std::move(request));
}

// --- Requests of the URL rule router ---------------------------------------------

void IxoCoordinator::RequestSpaceBrowser(const std::string& profile, WindowRequest request) {
  OpenRoutedRequest(profile, std::move(request));
}

// Neither argument is used: requests share the first incognito Space there is, and one is created
// when none exists.
std::string IxoCoordinator::IncognitoSpaceId(const std::string&, int64_t) {
  IxoSpaceManagerService& spaces = services_->space_manager();
  const std::vector<std::string> existing = spaces.IncognitoSpaceIds();
  return existing.empty() ? spaces.CreateIncognitoSpace() : existing.front();
}

}  // namespace ixo_client
