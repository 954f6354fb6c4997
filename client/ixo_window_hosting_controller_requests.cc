// Window requests: asking the engine for browser windows,
// Space browsers (merged, revived from a parked window or new), routed and
// windows, agent opens of user Spaces, failed parked rebuilds, expiry,
// and the cold-start repair that opens a default window.
#include "ixo_window_hosting_controller.h"

#include <utility>

#include "ixo_account_controller.h"
#include "ixo_coordinator_context.h"
#include "ixo_coordinator_control.h"
#include "ixo_coordinator_events.h"
#include "ixo_engine_window_cache.h"
#include "ixo_import_controller.h"
#include "ixo_logging.h"
#include "ixo_neighbour_services.h"
#include "ixo_new_tab_url.h"
#include "ixo_preferences.h"
#include "ixo_session_restore.h"
#include "ixo_shell_table.h"
#include "ixo_shell_windows_service.h"
#include "ixo_space_kinds.h"
#include "ixo_startup_timeline.h"
#include "ixo_sync_controller.h"
#include "ixo_window_lifecycle_controller.h"
#include "ixo_windows_controller.h"

namespace ixo_client {

namespace {

// Added to the current tick for new windows and parked rebuilds alike: a request made at tick
// 100000 gets the deadline 120000.
constexpr uint64_t kRequestLifetimeMs = 20000;
constexpr char kCreateFailed[] = R"({"ok":false,"error":"create_failed"})";
// Sent by ExpireRequests alone, so a requester can tell an engine that never delivered from a
// request that was refused.
constexpr char kCreateTimeout[] = R"({"ok":false,"error":"create_timeout"})";
constexpr char kUnknownSpace[] = R"({"ok":false,"error":"unknown_space"})";

}  // namespace

// Asks the engine for a window and files the request under the token the engine returns, where it
// waits for the window or for expiry. It sets kind, profile and deadline itself, so the caller's
// values for those are ignored. On refusal it answers the reply and returns 0, so callers need not
// answer again.
uint64_t IxoWindowHostingController::RequestBrowser(WindowRequestKind kind,
                                                    const std::string& profile_id, bool incognito,
                                                    ixo_framework::WindowId anchor,
                                                    WindowRequest request) {
  uint64_t token = 0;
  if (context_.framework) {
    // Zeroed first, so fields not set here reach the engine as 0. The profile text is only
    // borrowed and must outlive the call.
    ixo_framework::WindowRequestRecord record = {};
    record.kind = static_cast<uint8_t>(kind);
    record.incognito = incognito ? 1 : 0;
    record.profile_id = profile_id.c_str();
    record.anchor = anchor;
    MarkStartup("coordinator: asking the engine for a window");
    context_.framework->OpenBrowserWindow(&token, &record);
    MarkStartup("coordinator: the engine took the request");
  }
  // The token stays 0 both when there is no framework and when the engine refuses, so the two
  // cases share the error path below.
  if (token != 0) {
    request.kind = kind;
    request.profile_id = profile_id;
    request.deadline = host_.HostingTickNow() + kRequestLifetimeMs;
    LOG(INFO) << "[IxoClient] RequestBrowser token=" << token << " kind=" << static_cast<int>(kind)
              << " profile='" << profile_id << "' slot=" << request.slot << " space='"
              << request.space_id << "' task='" << request.task_id << "'";
    context_.shell_table.AddRequest(token, request);
    host_.UpdateHousekeepingTimer();
    return token;
  }
  LOG(ERROR) << "[IxoClient] RequestBrowser refused (kind " << static_cast<int>(kind)
             << ", profile '" << profile_id << "')";
  if (request.reply_id != 0) {
    context_.services.control_dispatcher().CompletePendingReply(request.reply_id, kCreateFailed);
  }
  return 0;
}

// Tries the cheapest way first: join a request already waiting for this slot and Space, then
// rebuild the slot's parked window, then ask for a new one. Where it returns false, a waiting
// reply has already been answered. An unknown Space returns before on_its_way is written, so
// callers must set it beforehand.
bool IxoWindowHostingController::RequestSpaceBrowser(WindowRequest request, bool* on_its_way) {
  std::string space_profile;
  if (!context_.framework ||
      !context_.services.space_manager().FindSpace(request.space_id, &space_profile)) {
    if (request.reply_id != 0) {
      context_.services.control_dispatcher().CompletePendingReply(request.reply_id, kCreateFailed);
    }
    return false;
  }
  if (on_its_way) *on_its_way = true;

  // A second requester of the same window: its URLs ride along.
  if (WindowRequest* existing =
          context_.shell_table.FindMergeTarget(request.slot, request.space_id)) {
    // The waiting request is changed in place: with URLs a there and b, c here, the one window
    // opens a, b, c.
    existing->urls.insert(existing->urls.end(), request.urls.begin(), request.urls.end());
    if (request.reply_id != 0) {
      // A request carries a single reply. If the waiting one already has its own, the newcomer is
      // answered with a failure although its URLs are kept; otherwise its reply moves over.
      if (existing->reply_id != 0) {
        context_.services.control_dispatcher().CompletePendingReply(request.reply_id,
                                                                    kCreateFailed);
      } else {
        existing->reply_id = request.reply_id;
      }
    }
    return true;
  }

  if (IxoSessionRestore* restore = host_.session_restore()) {
    if (const ParkedWindow* found = restore->FindParkedForSlot(request.slot, request.space_id)) {
      // Copied because Hold and RemoveParked below change the model that the found pointer leads
      // into.
      const ParkedWindow parked = *found;
      request.profile_id = parked.profile;
      request.deadline = host_.HostingTickNow() + kRequestLifetimeMs;
      request.reused = true;
      // Filed before the engine is asked, so that HostRestoredParkedWindow finds the request even
      // if the window arrives during the call. A copy goes in, since the original is still needed
      // if the rebuild fails.
      context_.shell_table.AddTakeover(parked.window_id, WindowRequestCopy(request));
      host_.UpdateHousekeepingTimer();
      const int32_t outcome = context_.framework->MaterializeParkedWindow(
          parked.profile.c_str(), static_cast<int32_t>(parked.window_id));
      if (outcome == 0) {
        // The engine has accepted. The request now ends in HostRestoredParkedWindow, in
        // ParkedRebuildFailed or by expiry.
        restore->model().Hold(parked.window_id);
        return true;
      }
      (void)context_.shell_table.TakeTakeover(parked.window_id);
      // Outcome 2 discards the parked entry and goes on to open a new window. Other failures keep
      // the entry for a later try and end the request here.
      if (outcome == 2) {
        restore->model().RemoveParked(parked.window_id);
      } else {
        host_.UpdateHousekeepingTimer();
        if (on_its_way) *on_its_way = false;
        if (request.reply_id != 0) {
          context_.services.control_dispatcher().CompletePendingReply(request.reply_id,
                                                                      kCreateFailed);
        }
        return false;
      }
    }
  }

  // A new window answers as opened, even when a parked one was tried first.
  request.reused = false;
  // Worked out before the request is moved into the call below, because its space_id may be empty
  // afterwards.
  const bool incognito = IsIncognitoSpaceId(request.space_id);
  const uint64_t token = RequestBrowser(WindowRequestKind::kSpaceBrowser, space_profile, incognito,
                                        0, std::move(request));
  if (token == 0 && on_its_way) *on_its_way = false;
  return token != 0;
}

// Tries the usual way first. If that fails while the Space still exists, it asks for a new window
// directly, with the profile the caller named instead of the Space's own. Requests without a slot
// are dropped while the access mode is 0.
void IxoWindowHostingController::OpenRoutedRequest(const std::string& profile_id,
                                                   WindowRequest request) {
  if (request.slot <= 0 && host_.access_mode() == 0) return;
  // The first attempt consumes the request, so the second one needs its own copy.
  WindowRequest copy = WindowRequestCopy(request);
  if (RequestSpaceBrowser(std::move(request))) return;
  std::string space_profile;
  if (!context_.services.space_manager().FindSpace(copy.space_id, &space_profile)) return;
  const bool incognito = IsIncognitoSpaceId(copy.space_id);
  RequestBrowser(WindowRequestKind::kSpaceBrowser, profile_id, incognito, 0, std::move(copy));
}

// An activating open waits until the last session has been restored, so it can find a window that
// the restore brings back. Background opens run at once. The lambda holds copies of the strings
// because it may run after this call has returned.
void IxoWindowHostingController::OpenUserSpaceWindow(const std::string& space_id,
                                                     const std::string& url, bool activate,
                                                     int64_t reply_id) {
  // While Exit closes the windows no restore of the last session begins for it.
  if (!activate || host_.window_lifecycle().quit_in_progress()) {
    OpenUserSpaceWindowNow(space_id, url, activate, reply_id);
    return;
  }
  host_.RunAfterRestore("agent open", [this, space_id, url, reply_id] {
    OpenUserSpaceWindowNow(space_id, url, true, reply_id);
  });
}

// Answers reply_id itself on every early return; otherwise the reply travels with the request. The
// checks run in order: Space, access mode, existing window, Exit, new window.
void IxoWindowHostingController::OpenUserSpaceWindowNow(const std::string& space_id,
                                                        const std::string& url, bool activate,
                                                        int64_t reply_id) {
  IxoControlDispatcherService& replies = context_.services.control_dispatcher();
  std::string profile;
  if (!context_.services.space_manager().FindSpace(space_id, &profile) ||
      IsIncognitoSpaceId(space_id) || IsAgentSpaceId(space_id)) {
    if (reply_id != 0) replies.CompletePendingReply(reply_id, kUnknownSpace);
    return;
  }
  if (host_.access_mode() == 0) {
    if (reply_id != 0) replies.CompletePendingReply(reply_id, kCreateFailed);
    return;
  }
  const bool opens_url = !url.empty() && !IsNewTabPageUrl(url);
  const ixo_framework::WindowId existing = windows_.EngineWindowForSpace(space_id);
  // A window that already shows the Space is reused, even during Exit, since this opens nothing
  // new. For window 42 the answer is {"ok":true,"windowId":42,"windowOpened":false}.
  if (existing > 0 && context_.framework) {
    if (opens_url) context_.framework->OpenUrlInWindow(existing, url.c_str());
    if (reply_id != 0) {
      replies.CompletePendingReply(
          reply_id,
          R"({"ok":true,"windowId":)" + std::to_string(existing) + R"(,"windowOpened":false})");
    }
    return;
  }
  // Exit is closing the windows: a new one would bring the browser back and
  // keep the run alive after the person asked it to end.
  if (host_.window_lifecycle().quit_in_progress()) {
    if (reply_id != 0) replies.CompletePendingReply(reply_id, kCreateFailed);
    return;
  }
  WindowRequest request;
  request.kind = WindowRequestKind::kSpaceBrowser;
  request.space_id = space_id;
  request.reply_id = reply_id;
  if (opens_url) request.urls.push_back(url);
  if (activate) {
    const IxoHostedShell* front = windows_.ForegroundShellWindow();
    // The foreground shell is known only by pointer, so its id is found by comparison. If no shell
    // is in front, the slot keeps its default and the Space gets its own shell.
    for (const auto& [id, entry] : context_.shell_table.shells()) {
      if (front && entry.shell.get() == front) request.slot = id;
    }
  } else {
    request.background = true;
  }
  LOG(INFO) << "[IxoClient] openWindow(" << space_id << ") activate=" << activate
            << " slot=" << request.slot;
  // The result can be ignored because RequestSpaceBrowser answers the reply when it fails.
  RequestSpaceBrowser(std::move(request));
}

// The counterpart of HostRestoredParkedWindow for a rebuild the engine could not finish. Session
// restore records the failure first, since the lookup below depends on which parked entries are
// left.
void IxoWindowHostingController::ParkedRebuildFailed(const std::string& profile,
                                                     int32_t parked_window_id, int32_t reason) {
  IxoSessionRestore* restore = host_.session_restore();
  // Codes the engine may add later are kept as "noSuchGhost" with their record.
  if (restore) {
    (void)restore->GhostRebuildFailed(profile.c_str(), parked_window_id,
                                      static_cast<GhostRebuildOutcome>(reason));
  }
  std::optional<WindowRequest> request = context_.shell_table.TakeTakeover(parked_window_id);
  host_.UpdateHousekeepingTimer();
  // Without a request nobody is waiting for this window, so recording the failure was enough.
  if (!request) return;
  std::string space_profile;
  const bool fits =
      context_.services.space_manager().FindSpace(request->space_id, &space_profile) &&
      request->profile_id == space_profile;
  // A fresh window is opened only for reason 3, while the browser is running, for a Space that
  // still has the requested profile, and not when a live window was to be replaced. No parked
  // entry may be left for the slot, or the new request would start another rebuild.
  if (reason == 3 && fits && request->replaced_window <= 0 &&
      host_.lifecycle() <= static_cast<int32_t>(Lifecycle::kRunning) && restore &&
      !restore->FindParkedForSlot(request->slot, request->space_id)) {
    LOG(INFO) << "[IxoClient] Space " << request->space_id << ": parked window " << parked_window_id
              << " is gone, opening the Space fresh";
    WindowRequest fresh = WindowRequestCopy(*request);
    fresh.deadline = 0;
    RequestSpaceBrowser(std::move(fresh));
    return;
  }
  if (request->reply_id != 0) {
    context_.services.control_dispatcher().CompletePendingReply(request->reply_id, kCreateFailed);
  }
}

// Expired requests leave the table before they are answered, so a window that arrives late no
// longer finds its request. unslotted is only ever set to true, so the caller must start it at
// false: an expired request with slot 0 sets it, one with slot 12 does not.
bool IxoWindowHostingController::ExpireRequests(uint64_t now, bool* unslotted) {
  const std::vector<WindowRequest> expired = context_.shell_table.TakeExpiredRequests(now);
  for (const WindowRequest& request : expired) {
    LOG(ERROR) << "[IxoClient] window request timed out (kind " << static_cast<int>(request.kind)
               << ", profile '" << request.profile_id << "', space '" << request.space_id
               << "', task '" << request.task_id << "')";
    if (request.reply_id != 0) {
      context_.services.control_dispatcher().CompletePendingReply(request.reply_id, kCreateTimeout);
    }
    if (request.slot <= 0 && unslotted) *unslotted = true;
  }
  return !expired.empty();
}

// Opens one user window when no shell is alive. It may be called repeatedly: a live shell, or a
// request without a slot already waiting for the same Space, stops it from opening a second one.
void IxoWindowHostingController::RepairColdStart(const char* reason) {
  const std::string why = reason ? reason : "";
  if (context_.shell_table.FirstLiveId() >= 1 || !context_.framework) return;
  if (host_.access_mode() == 0) {
    LOG(INFO) << "[IxoClient] default-shell rescue deferred by the gate (" << why << ")";
    return;
  }
  IxoSpaceManagerService& spaces = context_.services.space_manager();
  std::string profile = "Default";
  std::string space;
  std::string ignored;
  if (IxoSessionRestore* restore = host_.session_restore()) {
    space = restore->repair_space_id();
    // Cleared as it is read, so the Space is used for one repair only. The access check comes
    // earlier, so a deferred repair still finds it next time.
    restore->clear_repair_space_id();
  }
  if (space.empty() || !spaces.FindSpace(space, &ignored)) {
    space = spaces.DefaultSpaceId();
  } else {
    LOG(WARNING) << "[IxoClient] cold start repair: reopening Space " << space;
  }
  std::string space_profile;
  // The Space's own profile wins; "Default" remains only if not even the default Space can be
  // found.
  if (spaces.FindSpace(space, &space_profile)) profile = space_profile;
  if (context_.shell_table.FindRecord(0, space)) return;
  LOG(WARNING) << "[IxoClient] no user window after restore (" << why
               << "); opening a default shell in " << profile;
  WindowRequest request;
  request.space_id = space;
  // Goes straight to RequestBrowser, so no parked window is looked up and the result is a new
  // window.
  RequestBrowser(WindowRequestKind::kSpaceBrowser, profile, false, 0, std::move(request));
}

}  // namespace ixo_client
