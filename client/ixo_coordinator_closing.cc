// Window closing: the close records the engine keeps for undo-close, the
// release of kiosks, surfaces, agent and shell windows when their engine window
// closes (never inside a modal loop of their own window), the last-window rule,
// and the windows that come back: undone closes and rebuilt parked windows.
#include "ixo_coordinator.h"

#include <utility>

#include "ixo_analytics_properties.h"
#include "ixo_encoding.h"
#include "ixo_logging.h"
#include "ixo_modal_loop.h"
#include "ixo_space_kinds.h"

namespace ixo_client {

namespace {

constexpr char kCreateFailed[] = R"({"ok":false,"error":"create_failed"})";

std::string Text(const char* text) { return text ? text : ""; }

}  // namespace

void IxoCoordinator::RecordWindowClose(const std::vector<ixo_framework::WindowId>& windows,
                                       ixo_framework::WindowId front) {
  ReportWindowClose(GenerateRandomUuid(), windows, front);
}

void IxoCoordinator::TakeBackWindowClose(const std::vector<ixo_framework::WindowId>& windows,
                                         ixo_framework::WindowId front) {
  ReportWindowClose(std::string(), windows, front);
  if (session_restore_) session_restore_->CaptureWindows();
}

void IxoCoordinator::ReportWindowClose(const std::string& close_id,
                                       const std::vector<ixo_framework::WindowId>& windows,
                                       ixo_framework::WindowId front) {
  if (!framework_ || windows.empty()) return;
  const std::optional<int64_t> shell_id = shell_table_.IdForKey(front);
  struct Parked {
    int32_t window_id;
    std::string space_id;
    std::string profile_id;
  };
  std::vector<Parked> parked;
  IxoSpaceManagerService& spaces = services_->space_manager();
  if (shell_id && session_restore_) {
    for (const std::string& space : spaces.SpaceIds()) {
      if (IsAgentSpaceId(space) || IsIncognitoSpaceId(space)) continue;
      std::string profile;
      if (!spaces.FindSpace(space, &profile)) continue;
      const ParkedWindow* found = session_restore_->FindParkedForSlot(*shell_id, space);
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
  framework_->NoteWindowClose(close_id.c_str(), ids.data(), static_cast<int32_t>(ids.size()),
                              front, entries.empty() ? nullptr : entries.data(),
                              static_cast<int32_t>(entries.size()));
}

void IxoCoordinator::OnWindowCloseSettled(const std::string& close_id) {
  LOG(INFO) << "[IxoClient] window close " << close_id << " settled";
  shell_table_.EraseCloseGroup(close_id);
}

void IxoCoordinator::OnBrowserWindowClosing(WindowId window) {
  LOG(INFO) << "[IxoClient] OnBrowserWindowClosing windowId=" << window;
  account_->NoteWindowClosing(window);
  const std::vector<TabId> had = CachedTabsOf(window);
  window_cache_.Erase(window);
  clearing_.EraseClearState(window);
  ForgetClosedWindow(window);
  ForgetTabsGone(had);
  OnLastWindowClosed();
}

void IxoCoordinator::ForgetClosedWindow(ixo_framework::WindowId window) {
  if (ReleaseKioskWindow(window)) return;
  IxoSurfaceCoordinatorService& surfaces = services_->surfaces();
  ixo_framework::WindowId opener = 0;
  ixo_framework::TabId opener_tab = 0;
  std::string peek_reason;
  uint64_t peek_opened = 0;
  if (surfaces.PeekCloseFacts(window, &peek_reason, &peek_opened) &&
      lifecycle_ <= static_cast<int32_t>(Lifecycle::kRunning)) {
    const uint64_t now = Now();
    const int seconds = static_cast<int>(now > peek_opened ? (now - peek_opened) / 1000 : 0);
    TrackDict("peek", "peek_view_ended",
              AnalyticsPeekEndedProps(peek_reason.empty() ? "page_closed" : peek_reason, seconds));
  }
  if (surfaces.SurfaceOpener(window, &opener, &opener_tab)) {
    bool reselect = false;
    if (surfaces.ReleaseSurfaceWindow(window, &reselect)) {
      if (reselect && framework_) framework_->ActivateTab(opener, opener_tab);
      surfaces.ReconcileWindowSurfaces(opener);
      IxoHostedShell* shell = shell_table_.FindByKey(opener);
      // The opener window may have gone with its tab moved on: its tab's shell.
      if (!shell) shell = ShellForTab(opener_tab);
      if (shell) shell->InvalidateModel();
      return;
    }
  }
  for (ixo_framework::WindowId surface : surfaces.TakeSurfacesOver(window)) {
    if (framework_) framework_->CloseWindow(surface);
  }
  if (services_->agent_spaces().ReleaseWindow(window)) {
    if (shell_table_.Find(window)) ReleaseShellWindow(window);
    UpdateHousekeepingTimer();
    NotifyUnpausedCallbacks(shell_table_.shells());
    return;
  }

  const std::optional<int64_t> linked = shell_table_.IdForKey(window);
  if (!linked) return;
  const int64_t shell_id = *linked;
  shell_table_.Unlink(window);
  IxoHostedShell* shell = shell_table_.Find(shell_id);
  if (!shell) return;
  const bool incognito = shell_table_.IsIncognito(shell_id);
  const bool agent = shell_table_.IsAgent(shell_id);
  if (!incognito && !shell->closing()) NoteActiveSpace(shell->CurrentSpaceId());
  const std::string shown = SpaceShownIn(*shell, window);
  const bool still_hosts = shell->RemoveEngineWindow(window);

  auto release = [&](bool mark_closed) {
    if (session_restore_) session_restore_->UnbindSlot(shell_id, mark_closed);
    ReleaseShellWindow(shell_id);
    if (mark_closed) {
      if (session_restore_) session_restore_->CaptureWindows();
      dirty_stores_ |= 1u << kStoreRestore;
      FlushDeferredSaves();
    }
  };
  if (incognito) {
    if (!still_hosts) release(false);
  } else if (still_hosts) {
    if (!agent && session_restore_) session_restore_->CaptureWindows();
  } else if (agent || window_lifecycle_.quit_in_progress() ||
             lifecycle_ >= static_cast<int32_t>(Lifecycle::kClosing)) {
    release(false);
  } else {
    // The group is closed for good only while other user windows stay open;
    // closing the last one keeps it for the next start.
    bool others_open = false;
    for (const auto& [id, entry] : shell_table_.shells()) {
      if (id == shell_id || !entry.shell || entry.incognito || entry.agent) continue;
      if (!entry.shell->closing()) others_open = true;
    }
    release(others_open);
  }

  std::string ignored;
  if (IsIncognitoSpaceId(shown) && services_->space_manager().FindSpace(shown, &ignored) &&
      !shell_table_.FindRecord(0, shown)) {
    bool used = false;
    for (const auto& [id, entry] : shell_table_.shells()) {
      if (!entry.shell) continue;
      if (entry.shell->HostsSpace(shown) || shell_table_.FindRecord(id, shown)) used = true;
    }
    if (!used) services_->space_manager().CloseIncognitoSpace(shown);
  }
  PublishSpacesAndRules();
}

void IxoCoordinator::ReleaseShellWindow(int64_t shell_id) {
  if (session_restore_) session_restore_->UnbindSlot(shell_id, false);
  std::optional<ShellTable::Entry> entry = shell_table_.Remove(shell_id);
  if (!entry || !entry->shell) return;
  if (space_undo_) space_undo_->ForgetShell(shell_id);
  services_->agent_spaces().DropOverlayOn(entry->shell.get());
  HWND handle = entry->shell->window_handle();
  if (handle && IsInModalLoop(handle) > 0) {
    window_lifecycle_.DeferDestruction(std::move(*entry));
    return;
  }
  entry.reset();
}

bool IxoCoordinator::ReleaseKioskWindow(ixo_framework::WindowId window) {
  std::unique_ptr<IxoHostedKiosk> kiosk = shell_table_.TakeKiosk(window);
  if (!kiosk) return false;
  HWND handle = kiosk->window_handle();
  if (handle && IsInModalLoop(handle) > 0) window_lifecycle_.DeferDestruction(std::move(kiosk));
  return true;
}

void IxoCoordinator::OnLastWindowClosed() {
  if (lifecycle_ > static_cast<int32_t>(Lifecycle::kRunning)) return;
  if (!window_cache_.WindowIds().empty() || shell_table_.HasPendingRequests()) return;
  MoveLifecycle(static_cast<int32_t>(Lifecycle::kClosing), "lastwindow");
  FlushAtSessionEnd();
}

bool IxoCoordinator::ReturnUndoneWindow(ixo_framework::WindowId window, HWND handle,
                                        const ixo_framework::BrowserWindowCreatedInfo& info) {
  if (info.restored_from > 0 && session_restore_) session_restore_->RetireWindow(info.restored_from);
  const std::string space = Text(info.undo_space);
  const std::string close_id = Text(info.close_id);
  const std::string profile = Text(info.profile);
  std::string space_profile;
  const bool acceptable = services_->space_manager().FindSpace(space, &space_profile) &&
                          !IsAgentSpaceId(space) && !IsIncognitoSpaceId(space) &&
                          (profile.empty() || profile == space_profile);
  if (!acceptable) {
    if (close_id.empty()) return false;
    LOG(INFO) << "[IxoClient] window " << window << " of window close " << close_id
              << " has no Space to return to (" << space << "); closing it without recording";
    if (framework_) framework_->ForgetWindow(window);
    if (handle) PostMessageW(handle, WM_CLOSE, 0, 0);
    return true;
  }
  // The low half of the undo entry, sign-extended, is the window's former id.
  const int64_t previous = static_cast<int32_t>(info.undo_entry & 0xffffffff);
  if (session_restore_ && previous != 0) {
    const ParkedWindow* parked = session_restore_->model().FindParked(previous);
    if (parked && parked->space_id == space) session_restore_->model().RemoveParked(previous);
  }
  LOG(INFO) << "[IxoClient] Undo Close window " << window << " on Space " << space
            << " close='" << close_id << "' front=" << (info.front ? 1 : 0);
  const int64_t group = close_id.empty() ? 0 : shell_table_.CloseGroupShell(close_id);
  IxoHostedShell* shell = group > 0 ? shell_table_.Find(group) : nullptr;
  if (shell && !shell->closing() && !shell->HostsSpace(space)) {
    if (info.front) {
      shell->AttachSpaceBrowser(space, window, handle);
    } else {
      shell->AttachSpaceBrowserInBackground(space, window, handle);
    }
    shell_table_.Link(window, group);
    NoteActiveSpace(shell->CurrentSpaceId());
    PublishSpacesAndRules();
    return true;
  }
  HostInNewShellWindow(window, handle, false, space);
  if (!close_id.empty()) shell_table_.SetCloseGroup(close_id, window);
  return true;
}

bool IxoCoordinator::HostRestoredParkedWindow(ixo_framework::WindowId window, HWND handle,
                                              int32_t restored_from,
                                              const std::string& profile_id) {
  std::optional<WindowRequest> request = shell_table_.TakeTakeover(restored_from);
  UpdateHousekeepingTimer();
  if (session_restore_) session_restore_->RetireWindow(restored_from);
  std::optional<ParkedWindow> saved;
  if (session_restore_) saved = session_restore_->model().SavedEntryOfWindow(restored_from);
  IxoSpaceManagerService& spaces = services_->space_manager();

  if (request) {
    std::string space_profile;
    if (!spaces.FindSpace(request->space_id, &space_profile) ||
        request->profile_id != space_profile) {
      if (handle) PostMessageW(handle, WM_CLOSE, 0, 0);
      if (request->reply_id != 0) {
        services_->control_dispatcher().CompletePendingReply(request->reply_id, kCreateFailed);
      }
      return true;
    }
    IxoHostedShell* slot = request->slot > 0 ? shell_table_.Find(request->slot) : nullptr;
    if (slot && request->replaced_window > 0) {
      const std::map<std::string, ixo_framework::WindowId> browsers = slot->SpaceBrowsers();
      auto it = browsers.find(request->space_id);
      if (it != browsers.end() && it->second == request->replaced_window) {
        slot->DropSpace(request->space_id);
      }
    }
    if (slot && !slot->HostsSpace(request->space_id)) {
      if (saved && session_restore_) session_restore_->BindSlot(request->slot, saved->group_index);
      slot->AttachSpaceBrowser(request->space_id, window, handle);
      shell_table_.Link(window, request->slot);
      NoteActiveSpace(slot->CurrentSpaceId());
      PublishSpacesAndRules();
      CompleteWindowRequest(window, *request);
      return true;
    }
    HWND front = request->background ? GetForegroundWindow() : nullptr;
    HostInNewShellWindow(window, handle, false, request->space_id);
    if (front) {
      if (IxoHostedShell* shell = shell_table_.Find(window)) shell->KeepBehind(front);
    }
    CompleteWindowRequest(window, *request);
    if (saved && session_restore_ && shell_table_.IdForKey(window)) {
      session_restore_->BindSlot(*shell_table_.IdForKey(window), saved->group_index);
    }
    if (session_restore_) session_restore_->CaptureWindows();
    return true;
  }

  std::string space_profile;
  if (!saved || !spaces.FindSpace(saved->space_id, &space_profile) ||
      !(profile_id.empty() || profile_id == space_profile)) {
    return false;
  }
  HostInNewShellWindow(window, handle, false, saved->space_id);
  if (session_restore_) {
    if (shell_table_.Find(window)) session_restore_->BindSlot(window, saved->group_index);
    session_restore_->CaptureWindows();
  }
  return true;
}

}  // namespace ixo_client
