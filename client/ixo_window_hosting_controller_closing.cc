// Window closing: the close records the engine keeps for undo-close, the
// release of kiosks, surfaces, agent and shell windows when their engine window
// closes (never inside a modal loop of their own window),
// the windows that come back (undone closes and rebuilt parked windows), and the
// tabs that leave every window.
#include "ixo_window_hosting_controller.h"

#include <utility>

#include "ixo_account_controller.h"
#include "ixo_analytics_properties.h"
#include "ixo_coordinator_context.h"
#include "ixo_coordinator_control.h"
#include "ixo_coordinator_events.h"
#include "ixo_encoding.h"
#include "ixo_engine_window_cache.h"
#include "ixo_import_controller.h"
#include "ixo_logging.h"
#include "ixo_modal_loop.h"
#include "ixo_neighbour_services.h"
#include "ixo_preferences.h"
#include "ixo_session_restore.h"
#include "ixo_shell_table.h"
#include "ixo_shell_windows_service.h"
#include "ixo_space_kinds.h"
#include "ixo_sync_controller.h"
#include "ixo_window_lifecycle_controller.h"
#include "ixo_windows_controller.h"

namespace ixo_client {

namespace {

// The answer HostRestoredParkedWindow gives a waiting control reply when its Space is gone or has
// changed profile by the time the window arrives.
constexpr char kCreateFailed[] = R"({"ok":false,"error":"create_failed"})";

// Engine strings may be null, and building a std::string from a null pointer is undefined, so null
// becomes the empty string here.
std::string Text(const char* text) { return text ? text : ""; }

}  // namespace

// Passes a fresh UUID as the close id. A non-empty id marks a new record in ReportWindowClose; the
// empty id that TakeBackWindowClose passes marks a record taken back.
void IxoWindowHostingController::RecordWindowClose(
    const std::vector<ixo_framework::WindowId>& windows, ixo_framework::WindowId front) {
  ReportWindowClose(GenerateRandomUuid(), windows, front);
}

// For a close that was vetoed: sends the same windows with an empty close id, then captures the
// windows again. The capture runs even when ReportWindowClose returned early because there was no
// framework or no window.
void IxoWindowHostingController::TakeBackWindowClose(
    const std::vector<ixo_framework::WindowId>& windows, ixo_framework::WindowId front) {
  IxoSessionRestore* const restore = host_.session_restore();
  ReportWindowClose(std::string(), windows, front);
  if (restore) restore->CaptureWindows();
}

// Sends the engine one note per close: the closing windows, the front one, and the parked windows
// that belong to the front window's shell. Parked windows are looked up only if the front window
// is linked to a shell and session restore exists; otherwise the note still goes out, with no
// parked entries.
void IxoWindowHostingController::ReportWindowClose(
    const std::string& close_id, const std::vector<ixo_framework::WindowId>& windows,
    ixo_framework::WindowId front) {
  IxoSessionRestore* const restore = host_.session_restore();
  if (!context_.framework || windows.empty()) return;
  const std::optional<int64_t> shell_id = context_.shell_table.IdForKey(front);
  // Owns its strings, because the ParkEntry records built below only point into them. The parked
  // vector must therefore stay alive and unchanged until NoteWindowClose returns.
  struct Parked {
    int32_t window_id;
    std::string space_id;
    std::string profile_id;
  };
  std::vector<Parked> parked;
  IxoSpaceManagerService& spaces = context_.services.space_manager();
  if (shell_id && restore) {
    for (const std::string& space : spaces.SpaceIds()) {
      // Agent and incognito Spaces are left out of the record, just as ReturnUndoneWindow refuses
      // to bring a window back to them.
      if (IsAgentSpaceId(space) || IsIncognitoSpaceId(space)) continue;
      std::string profile;
      if (!spaces.FindSpace(space, &profile)) continue;
      const ParkedWindow* found = restore->FindParkedForSlot(*shell_id, space);
      // A parked window counts only if it names a profile and that profile is still the one its
      // Space uses.
      if (found && !found->profile.empty() && found->profile == profile) {
        parked.push_back({static_cast<int32_t>(found->window_id), space, found->profile});
      }
    }
  }
  std::string listed;
  for (const Parked& entry : parked) {
    listed += " " + entry.space_id + "@" + std::to_string(entry.window_id);
  }
  LOG(INFO) << "[IxoClient] window close "
            << (close_id.empty() ? std::string("record taken back (vetoed)") : close_id) << ": "
            << windows.size() << " window(s), front " << front << ", parked"
            << (parked.empty() ? std::string(" none") : listed);
  // The texts stay valid for the call only.
  std::vector<ixo_framework::ParkEntry> entries;
  entries.reserve(parked.size());
  for (const Parked& entry : parked) {
    ixo_framework::ParkEntry park = {};
    park.parked_window_id = entry.window_id;
    park.space_id = entry.space_id.c_str();
    park.profile_id = entry.profile_id.c_str();
    entries.push_back(park);
  }
  const std::vector<int64_t> ids(windows.begin(), windows.end());
  // With nothing parked the engine gets a null pointer and a count of 0, not a pointer to an empty
  // array.
  context_.framework->NoteWindowClose(
      close_id.c_str(), ids.data(), static_cast<int32_t>(ids.size()), front,
      entries.empty() ? nullptr : entries.data(), static_cast<int32_t>(entries.size()));
}

// Tries the roles a window can have in a fixed order: kiosk, surface, agent window, then shell
// window. A role that takes the window ends the call, so the code from the shell table lookup on
// sees just the windows no earlier role claimed.
void IxoWindowHostingController::ForgetClosedWindow(ixo_framework::WindowId window) {
  IxoSessionRestore* const restore = host_.session_restore();
  if (ReleaseKioskWindow(window)) return;
  IxoSurfaceCoordinatorService& surfaces = context_.services.surfaces();
  ixo_framework::WindowId opener = 0;
  ixo_framework::TabId opener_tab = 0;
  std::string peek_reason;
  uint64_t peek_opened = 0;
  if (surfaces.PeekCloseFacts(window, &peek_reason, &peek_opened) &&
      host_.lifecycle() <= static_cast<int32_t>(Lifecycle::kRunning)) {
    const uint64_t now = host_.HostingTickNow();
    // Ticks are milliseconds: a peek opened at 5000 and closed at 12900 gives 7900 / 1000 = 7
    // seconds. The comparison guards the unsigned subtraction, which would wrap to a huge number
    // if the opening tick were later than now.
    const int seconds = static_cast<int>(now > peek_opened ? (now - peek_opened) / 1000 : 0);
    host_.Track(
        "peek", "peek_view_ended",
        AnalyticsPeekEndedProps(peek_reason.empty() ? "page_closed" : peek_reason, seconds));
  }
  if (surfaces.SurfaceOpener(window, &opener, &opener_tab)) {
    bool reselect = false;
    // The opener was looked up before this release and is used after it, to reselect its tab and
    // refresh its shell. If the release returns false, the window goes on through the checks below
    // like any other.
    if (surfaces.ReleaseSurfaceWindow(window, &reselect)) {
      if (reselect && context_.framework) context_.framework->ActivateTab(opener, opener_tab);
      surfaces.ReconcileWindowSurfaces(opener);
      IxoHostedShell* shell = context_.shell_table.FindByKey(opener);
      // The opener window may have gone with its tab moved on: its tab's shell.
      if (!shell) shell = windows_.ShellForTab(opener_tab);
      if (shell) shell->InvalidateModel();
      return;
    }
  }
  // Surfaces that lie over the closing window are closed with it. This comes before the agent
  // branch, so it covers agent windows and shell windows alike.
  for (ixo_framework::WindowId surface : surfaces.TakeSurfacesOver(window)) {
    if (context_.framework) context_.framework->CloseWindow(surface);
  }
  if (context_.services.agent_spaces().ReleaseWindow(window)) {
    // An agent window's shell is looked up by the window's own id, and released only if the table
    // has one.
    if (context_.shell_table.Find(window)) ReleaseShellWindow(window);
    host_.UpdateHousekeepingTimer();
    NotifyUnpausedCallbacks(context_.shell_table.shells());
    return;
  }

  const std::optional<int64_t> linked = context_.shell_table.IdForKey(window);
  if (!linked) return;
  const int64_t shell_id = *linked;
  // The link goes first, so from here on the table no longer leads from this window to the shell,
  // whichever branch below runs.
  context_.shell_table.Unlink(window);
  IxoHostedShell* shell = context_.shell_table.Find(shell_id);
  if (!shell) return;
  // Both flags are read now because release() takes the entry out of the table.
  const bool incognito = context_.shell_table.IsIncognito(shell_id);
  const bool agent = context_.shell_table.IsAgent(shell_id);
  if (!incognito && !shell->closing()) host_.NoteActiveSpace(shell->CurrentSpaceId());
  // Asked before RemoveEngineWindow, while the shell still has the window. It is a copy, so the
  // incognito check at the end can use it after the shell is gone.
  const std::string shown = SpaceShownIn(*shell, window);
  const bool still_hosts = shell->RemoveEngineWindow(window);

  // The slot is unbound here with the caller's mark before ReleaseShellWindow unbinds it again
  // with false, so this order matters. The capture follows the release, so it no longer sees the
  // closed shell, and the restore store is saved at once. The shell pointer must not be used after
  // this call, since the shell may be destroyed.
  auto release = [&](bool mark_closed) {
    if (restore) restore->UnbindSlot(shell_id, mark_closed);
    ReleaseShellWindow(shell_id);
    if (mark_closed) {
      if (restore) restore->CaptureWindows();
      host_.SaveStoreNow(kStoreRestore);
    }
  };
  if (incognito) {
    // An incognito shell is released without marking a group closed, and its closing triggers no
    // capture here.
    if (!still_hosts) release(false);
  } else if (still_hosts) {
    // The shell lives on with its other engine windows, so only the saved picture of the windows
    // is refreshed.
    if (!agent && restore) restore->CaptureWindows();
  } else if (agent || host_.window_lifecycle().quit_in_progress() ||
             host_.lifecycle() >= static_cast<int32_t>(Lifecycle::kClosing)) {
    // Agent shells, and shells that close during quit or shutdown, are not marked closed; a user's
    // windows closed by Exit can thus return at the next start.
    release(false);
  } else {
    // The group is closed for good only while other user windows stay open;
    // closing the last one keeps it for the next start.
    bool others_open = false;
    for (const auto& [id, entry] : context_.shell_table.shells()) {
      if (id == shell_id || !entry.shell || entry.incognito || entry.agent) continue;
      // A shell that is already closing does not count as open. With user shells 7 and 12, closing
      // 7 while 12 stays open marks the group of 7 closed; if 12 is closing too, the group of 7 is
      // kept.
      if (!entry.shell->closing()) others_open = true;
    }
    release(others_open);
  }

  std::string ignored;
  // An incognito Space ends with its last window. It stays if a request without a slot (slot 0) is
  // waiting for it, or if a remaining shell hosts it or has a request for it, since that window
  // would arrive to find its Space gone.
  if (IsIncognitoSpaceId(shown) && context_.services.space_manager().FindSpace(shown, &ignored) &&
      !context_.shell_table.FindRecord(0, shown)) {
    bool used = false;
    for (const auto& [id, entry] : context_.shell_table.shells()) {
      if (!entry.shell) continue;
      if (entry.shell->HostsSpace(shown) || context_.shell_table.FindRecord(id, shown)) used = true;
    }
    if (!used) context_.services.space_manager().CloseIncognitoSpace(shown);
  }
  host_.PublishSpacesAndRules();
}

// Takes the entry out of the table first, so the local variable owns the shell. The shell is told,
// its undo data and agent overlay are dropped while it still exists, and it is then destroyed when
// this method returns, unless a modal loop is running.
void IxoWindowHostingController::ReleaseShellWindow(int64_t shell_id) {
  IxoSessionRestore* const restore = host_.session_restore();
  if (restore) restore->UnbindSlot(shell_id, false);
  std::optional<ShellTable::Entry> entry = context_.shell_table.Remove(shell_id);
  if (!entry || !entry->shell) return;
  entry->shell->WillBeReleased();
  host_.ForgetShellUndo(shell_id);
  context_.services.agent_spaces().DropOverlayOn(entry->shell.get());
  HWND handle = entry->shell->window_handle();
  // Inside a modal loop of this window, code of the shell is still on the call stack below us.
  // Destroying it now would let that code return into a freed object, so ownership moves to the
  // lifecycle controller.
  if (handle && IsInModalLoop(handle) > 0) {
    host_.window_lifecycle().DeferDestruction(std::move(*entry));
    return;
  }
}

// Returns true once the window proves to be a kiosk, even if its destruction is deferred.
// Otherwise the kiosk is destroyed on return, under the same modal loop rule as
// ReleaseShellWindow.
bool IxoWindowHostingController::ReleaseKioskWindow(ixo_framework::WindowId window) {
  std::unique_ptr<IxoHostedKiosk> kiosk = context_.shell_table.TakeKiosk(window);
  if (!kiosk) return false;
  HWND handle = kiosk->window_handle();
  if (handle && IsInModalLoop(handle) > 0)
    host_.window_lifecycle().DeferDestruction(std::move(kiosk));
  return true;
}

// Returns true when the window has been dealt with, either hosted or told to close, and false when
// the caller still has to place it.
bool IxoWindowHostingController::ReturnUndoneWindow(
    ixo_framework::WindowId window, HWND handle,
    const ixo_framework::BrowserWindowCreatedInfo& info) {
  IxoSessionRestore* const restore = host_.session_restore();
  if (info.restored_from > 0 && restore) restore->RetireWindow(info.restored_from);
  const std::string space = Text(info.undo_space);
  const std::string close_id = Text(info.close_id);
  const std::string profile = Text(info.profile);
  std::string space_profile;
  const bool acceptable = context_.services.space_manager().FindSpace(space, &space_profile) &&
                          !IsAgentSpaceId(space) && !IsIncognitoSpaceId(space) &&
                          (profile.empty() || profile == space_profile);
  if (!acceptable) {
    // Without a close id the window belongs to no recorded close, so the caller decides. With one,
    // it is closed here.
    if (close_id.empty()) return false;
    LOG(INFO) << "[IxoClient] window " << window << " of window close " << close_id
              << " has no Space to return to (" << space << "); closing it without recording";
    // The engine is told to forget the window before the close is posted, so that the close is not
    // recorded again. Posting lets the window close from the message loop, after this call has
    // returned.
    if (context_.framework) context_.framework->ForgetWindow(window);
    if (handle) PostMessageW(handle, WM_CLOSE, 0, 0);
    return true;
  }
  // The low half of the undo entry, sign-extended, is the window's former id.
  const int64_t previous = static_cast<int32_t>(info.undo_entry & 0xffffffff);
  // An undo entry of 0x500000007 gives 7, a low half of 0xfffffffe gives -2, and 0 means there is
  // no former window. The parked entry is removed only if it is still for the same Space, because
  // the live window now takes its place.
  if (restore && previous != 0) {
    const ParkedWindow* parked = restore->model().FindParked(previous);
    if (parked && parked->space_id == space) restore->model().RemoveParked(previous);
  }
  LOG(INFO) << "[IxoClient] Undo Close window " << window << " on Space " << space << " close='"
            << close_id << "' front=" << (info.front ? 1 : 0);
  // Windows of one close share a close id and gather in one shell. If 31 and 32 return, 31 finds
  // no group, gets its own shell and is registered below as the group's shell; 32 then finds shell
  // 31 and joins it.
  const int64_t group = close_id.empty() ? 0 : context_.shell_table.CloseGroupShell(close_id);
  IxoHostedShell* shell = group > 0 ? context_.shell_table.Find(group) : nullptr;
  // A shell holds one browser per Space, so a window whose Space is already hosted there gets a
  // shell of its own, as does one whose group shell is gone or closing.
  if (shell && !shell->closing() && !shell->HostsSpace(space)) {
    if (info.front) {
      shell->AttachSpaceBrowser(space, window, handle);
    } else {
      shell->AttachSpaceBrowserInBackground(space, window, handle);
    }
    // ForgetClosedWindow finds the shell through this link when the engine window closes.
    context_.shell_table.Link(window, group);
    host_.NoteActiveSpace(shell->CurrentSpaceId());
    host_.PublishSpacesAndRules();
    return true;
  }
  HostInNewShellWindow(window, handle, false, space);
  if (!close_id.empty()) context_.shell_table.SetCloseGroup(close_id, window);
  return true;
}

bool IxoWindowHostingController::HostRestoredParkedWindow(ixo_framework::WindowId window,
                                                          HWND handle, int32_t restored_from,
                                                          const std::string& profile_id) {
  IxoSessionRestore* const restore = host_.session_restore();
  // Taking the request removes it from the table, so from here each path that ends the request
  // must also answer its reply. With a request the window goes where the requester wanted; without
  // one, the saved entry decides.
  std::optional<WindowRequest> request = context_.shell_table.TakeTakeover(restored_from);
  host_.UpdateHousekeepingTimer();
  if (restore) restore->RetireWindow(restored_from);
  std::optional<ParkedWindow> saved;
  if (restore) saved = restore->model().SavedEntryOfWindow(restored_from);
  IxoSpaceManagerService& spaces = context_.services.space_manager();

  if (request) {
    std::string space_profile;
    // The Space may have been deleted or given another profile while the engine rebuilt the
    // window. The window is then closed, the requester is told, and true keeps the caller from
    // hosting it.
    if (!spaces.FindSpace(request->space_id, &space_profile) ||
        request->profile_id != space_profile) {
      if (handle) PostMessageW(handle, WM_CLOSE, 0, 0);
      if (request->reply_id != 0) {
        context_.services.control_dispatcher().CompletePendingReply(request->reply_id,
                                                                    kCreateFailed);
      }
      return true;
    }
    IxoHostedShell* slot = request->slot > 0 ? context_.shell_table.Find(request->slot) : nullptr;
    if (slot && request->replaced_window > 0) {
      const std::map<std::string, ixo_framework::WindowId> browsers = slot->SpaceBrowsers();
      auto it = browsers.find(request->space_id);
      // The Space is dropped only if the shell still shows the very window to be replaced. If 40
      // was to be replaced but the shell now shows 55, then 55 stays and the new window gets its
      // own shell below.
      if (it != browsers.end() && it->second == request->replaced_window) {
        slot->DropSpace(request->space_id);
      }
    }
    if (slot && !slot->HostsSpace(request->space_id)) {
      if (saved && restore) restore->BindSlot(request->slot, saved->group_index);
      slot->AttachSpaceBrowser(request->space_id, window, handle);
      context_.shell_table.Link(window, request->slot);
      EndWatchForArrivedSpace(request->slot, request->space_id);
      // Ending the watch ran window code: the window is looked up again.
      if (IxoHostedShell* still = context_.shell_table.Find(request->slot)) {
        host_.NoteActiveSpace(still->CurrentSpaceId());
      }
      host_.PublishSpacesAndRules();
      CompleteWindowRequest(window, *request);
      return true;
    }
    // The foreground window is noted before the shell is created, so a background open can be put
    // behind what the person was using.
    HWND front = request->background ? GetForegroundWindow() : nullptr;
    HostInNewShellWindow(window, handle, false, request->space_id);
    if (front) {
      if (IxoHostedShell* shell = context_.shell_table.Find(window)) shell->KeepBehind(front);
    }
    CompleteWindowRequest(window, *request);
    if (saved && restore && context_.shell_table.IdForKey(window)) {
      restore->BindSlot(*context_.shell_table.IdForKey(window), saved->group_index);
    }
    if (restore) restore->CaptureWindows();
    return true;
  }

  std::string space_profile;
  // Nobody asked for this window, so it needs a saved entry whose Space still exists. An empty
  // profile id is accepted, but a different one returns false and leaves the window to the caller.
  if (!saved || !spaces.FindSpace(saved->space_id, &space_profile) ||
      !(profile_id.empty() || profile_id == space_profile)) {
    return false;
  }
  HostInNewShellWindow(window, handle, false, saved->space_id);
  if (restore) {
    // HostInNewShellWindow gives the shell the id of its first engine window, so the window id
    // serves as the slot here.
    if (context_.shell_table.Find(window)) restore->BindSlot(window, saved->group_index);
    restore->CaptureWindows();
  }
  return true;
}

// The engine reports no tab closing of its own, so a tab counts as closed once
// no cached window holds it after a window's report or close. A tab moved to
// another window is found there and kept.
std::vector<ixo_framework::TabId> IxoWindowHostingController::CachedTabsOf(
    ixo_framework::WindowId window) const {
  std::vector<ixo_framework::TabId> tabs;
  // A window the cache does not know yields an empty list.
  if (const ixo_framework::WindowSnapshot* snapshot = context_.window_cache.Find(window)) {
    for (const ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) tabs.push_back(tab.tab_id);
  }
  return tabs;
}

// A tab moved between windows may leave its source's report before the
// target's report holds it, so the check runs once the engine's reports of
// the moment have been read.
void IxoWindowHostingController::ForgetTabsGone(const std::vector<ixo_framework::TabId>& tabs) {
  for (ixo_framework::TabId tab : tabs) {
    if (!context_.window_cache.WindowOfTab(tab)) gone_tabs_.push_back(tab);
  }
  // One posted message serves all tabs gathered until it is handled, so further calls just add to
  // gone_tabs_.
  if (gone_tabs_.empty() || gone_check_posted_) return;
  const HWND control = host_.control_window();
  if (control && PostMessageW(control, kMsgForgetGoneTabs, 0, 0)) {
    gone_check_posted_ = true;
    return;
  }
  // With no control window, or if posting fails, the check runs at once so that the tabs are not
  // left waiting.
  ForgetGoneTabsNow();
}

// Looks up each tab again, so a tab that left window 3 and has since appeared in window 5 is kept.
// The flag is cleared and the list swapped out first: tabs added while the loop runs go to a new
// list and can post a new check.
void IxoWindowHostingController::ForgetGoneTabsNow() {
  gone_check_posted_ = false;
  std::vector<ixo_framework::TabId> tabs;
  tabs.swap(gone_tabs_);
  for (ixo_framework::TabId tab : tabs) {
    if (!context_.window_cache.WindowOfTab(tab)) context_.services.surfaces().ForgetClosedTab(tab);
  }
}

// A shell that ReleaseShellWindow has already taken out has no entry here, so nothing is done
// twice.
void IxoWindowHostingController::OnShellWindowGone(int64_t shell_id) {
  std::optional<ShellTable::Entry> entry = context_.shell_table.Remove(shell_id);
  if (!entry || !entry->shell) return;
  if (IxoSessionRestore* restore = host_.session_restore()) restore->UnbindSlot(shell_id, false);
  host_.ForgetShellUndo(shell_id);
  // Called from the shell's own window procedure: never deleted here.
  host_.window_lifecycle().DeferDestruction(std::move(*entry));
}

}  // namespace ixo_client
