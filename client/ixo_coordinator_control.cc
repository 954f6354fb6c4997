// The coordinator's control window and its session-end window: each message
// of the control window goes to the handler of its area, whatever it throws
// stays at the window's edge.
#include "ixo_coordinator.h"

#include "ixo_logging.h"
#include "ixo_window_boundary.h"

namespace ixo_client {

namespace {

// Two window procedures recover the coordinator from their window's user data and hand it the
// messages they take. The control window offers a message to four handlers in turn: the
// coordinator's own, then those for services, shell windows and controllers. The first to return
// true ends the search with result 0, and what none of them takes goes to DefWindowProcW. The
// session-end window passes on just the two session messages. The pointer is valid between
// WM_NCCREATE and WM_NCDESTROY; outside that span FromWindow gives null and both procedures answer
// without a coordinator.
IxoCoordinator* FromWindow(HWND hwnd) {
  return reinterpret_cast<IxoCoordinator*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// Stores the coordinator handed to CreateWindowExW at WM_NCCREATE and clears
// it at WM_NCDESTROY; true for those two messages.
bool KeepCoordinatorPointer(HWND hwnd, UINT message, LPARAM lparam) {
  // The last argument of CreateWindowExW arrives here as lpCreateParams. A message that comes
  // earlier finds user data of zero, hence a null coordinator.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return true;
  }
  // This is the last message a window gets. Once the pointer is cleared, nothing can reach the
  // coordinator through this window.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    return true;
  }
  return false;
}

// Work a neighbour service posted to itself, to run outside the call that asked.
bool RunServiceMessage(IxoNeighbourServices& services, UINT message, WPARAM wparam,
                       LPARAM lparam) {
  switch (message) {
    case kMsgAccountProfileFetched:
      services.account().OnProfileFetched(wparam, lparam);
      return true;
    case kMsgSurfaceDeferredForTab:
      // The tab id travels in a pointer-sized wparam. The cast keeps the low 32 bits, so an
      // int32_t id comes back unchanged, a negative one included.
      services.surfaces().RunDeferredForTab(static_cast<int32_t>(wparam));
      return true;
    case kMsgSurfaceRefreshTab:
      services.surfaces().RefreshTabSurface(static_cast<int32_t>(wparam));
      return true;
    case kMsgSurfaceDeferredCloses:
      services.surfaces().RunDeferredCloses();
      return true;
    case kMsgOpenInSpaceMenu:
      services.url_rule_router().OpenInSpaceMenu();
      return true;
    case kMsgRefreshCards:
      services.notification_cards().Refresh();
      return true;
    default:
      return false;
  }
}

// The shell windows redraw their frames, or the one under a side button
// press follows its active browser.
bool RunShellWindowMessage(ShellTable& shells, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kMsgRefreshFrames) {
    for (IxoHostedShell* shell : shells.All()) {
      if (shell->window_handle()) shell->RefreshChrome();
    }
    return true;
  }
  if (message != kMsgSideButton) return false;
  const HWND pressed = reinterpret_cast<HWND>(wparam);
  // The window may have closed since the message was posted. The message still counts as taken:
  // false would send it on to the controllers and then to DefWindowProcW.
  if (!IsWindow(pressed)) return true;
  // The press may have landed on a child window, while shells are matched by their top-level
  // handle.
  const HWND root = GetAncestor(pressed, GA_ROOT);
  for (IxoHostedShell* shell : shells.All()) {
    if (shell->window_handle() == root) {
      shell->SyncActiveBrowser(lparam != 0);
      break;
    }
  }
  return true;
}

// Requests for a controller, posted so they run after the caller returns.
bool RunControllerMessage(IxoCoordinator& coordinator, UINT message, WPARAM wparam) {
  // False from the default case is what lets the control window procedure fall through to
  // DefWindowProcW, as this is the last handler asked.
  switch (message) {
    case kMsgAgentAutoView:
      coordinator.agents().AutoView();
      return true;
    case kMsgOpenOnboarding:
      // Only while nobody has signed in or chosen guest mode yet.
      if (coordinator.access_mode() == 0) {
        coordinator.account().OpenOnboarding(static_cast<int>(wparam));
      }
      return true;
    case kMsgQuitForUpdate:
      coordinator.window_lifecycle().Quit("update");
      return true;
    case kMsgArcMigrationCheck:
      coordinator.import_controller().migration().WatchAccount();
      return true;
    default:
      return false;
  }
}

}  // namespace

// The procedure is noexcept, so an exception that got out of it would end the process. The last
// lambda supplies the result, 0, for a handler that threw.
LRESULT CALLBACK IxoCoordinator::ControlWndProc(HWND hwnd, UINT message, WPARAM wparam,
                                                LPARAM lparam) noexcept {
  const bool pointer_message = KeepCoordinatorPointer(hwnd, message, lparam);
  // With self null, the two pointer messages go straight to DefWindowProcW. WM_NCCREATE needs its
  // nonzero answer, since a 0 there makes CreateWindowExW fail.
  IxoCoordinator* self = pointer_message ? nullptr : FromWindow(hwnd);
  return CatchAtWindowBoundary(
      "IxoClient control", message,
      [&] {
        // The || stops at the first handler that returns true. No message is listed in two
        // handlers, so their order does not change which one acts. A new message must keep to that
        // or the earlier handler hides the later one.
        if (self && (self->OnControlMessage(message, wparam, lparam) ||
                     RunServiceMessage(*self->services_, message, wparam, lparam) ||
                     RunShellWindowMessage(self->shell_table_, message, wparam, lparam) ||
                     RunControllerMessage(*self, message, wparam))) {
          return LRESULT{0};
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);
      },
      [] { return LRESULT{0}; });
}

bool IxoCoordinator::OnControlMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER:
      OnControlTimer(static_cast<UINT>(wparam));
      return true;
    case kMsgPublish:
      OnPublishMessage();
      return true;
    case kMsgMousePress:
      OnMousePress(reinterpret_cast<HWND>(wparam), lparam);
      return true;
    case kMsgUsageStatsChanged:
      account_->consent().OnUsageStatsConsentChanged();
      return true;
    case kMsgShellEscape:
      windows_.RunShellEscape(reinterpret_cast<HWND>(wparam));
      return true;
    case kMsgForgetGoneTabs:
      window_hosting().ForgetGoneTabsNow();
      return true;
    default:
      return false;
  }
}

void IxoCoordinator::OnMousePress(HWND window, LPARAM packed) {
  if (!IsWindow(window)) return;
  // Each half is a signed 16-bit coordinate. A low word of 0xFFF6 becomes -10 through the cast,
  // where LOWORD alone would give 65526.
  const POINT point{static_cast<int16_t>(LOWORD(packed)), static_cast<int16_t>(HIWORD(packed))};
  services_->surfaces().DismissPeeksForShell(GetAncestor(window, GA_ROOT), window, point);
  // Each step may close the window under the press.
  if (!IsWindow(window)) return;
  services_->surfaces().ActivatePaneUnderPress(window);
  if (!IsWindow(window)) return;
  services_->surfaces().FocusSidecarUnderPress(window);
  if (!IsWindow(window)) return;
  HWND root = GetAncestor(window, GA_ROOT);
  // This comes last so that the stored flag reflects the focus left behind by the pane and sidecar
  // steps above.
  for (IxoHostedShell* shell : shell_table_.All()) {
    if (shell->window_handle() == root) {
      shell->set_focus_in_active_browser(shell->FocusInActiveBrowser());
    }
  }
}

// A window timer repeats until it is killed. The one-shot cases kill theirs before doing the work,
// so work that arms the same id again keeps its new timer.
void IxoCoordinator::OnControlTimer(UINT id) {
  switch (id) {
    case kTimerHousekeeping:
      OnHousekeepingTick();
      break;
    case kTimerAgentSweep:
      services_->agent_spaces().Sweep();
      break;
    case kTimerDeferredSaves:
      FlushDeferredSaves();
      break;
    case kTimerRestoreFallback:
      // The tick is dropped when there is no session restore object.
      if (session_restore_) session_restore_->OnRestoreTimer();
      break;
    case kTimerWindowlessRestore:
      restore_host_.EndWindowlessRestore("timer");
      break;
    case kTimerStartupTakeover:
      window_lifecycle_.TryStartupTakeover();
      break;
    case kTimerReapClosedWindows:
      window_lifecycle_.ReapClosedWindows();
      break;
    case kTimerQuitWatchdog:
      window_lifecycle_.OnQuitWatchdog();
      break;
    case kTimerExternalLinks:
      KillTimerId(id);
      window_lifecycle_.DrainExternalUrls();
      break;
    case kTimerBridgeChunks:
      extension_messages_.ExpireBridgeChunks();
      break;
    case 11:
    case 12:
    case 16:
    case 17:
      // The Arc migration's one-shot timers.
      KillTimerId(id);
      import_controller_.migration().OnTimer(id);
      break;
    // Unlike the four ids above, these two are not killed here, so they keep firing until other
    // code stops them.
    case 14:
    case 15:
      import_controller_.migration().OnTimer(id);
      break;
    default:
      break;
  }
}

LRESULT CALLBACK IxoCoordinator::SessionEndWndProc(HWND hwnd, UINT message, WPARAM wparam,
                                                   LPARAM lparam) noexcept {
  if (KeepCoordinatorPointer(hwnd, message, lparam) ||
      (message != WM_QUERYENDSESSION && message != WM_ENDSESSION)) {
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  // Without the coordinator, or when it fails, the session may still end.
  const LRESULT fallback = message == WM_QUERYENDSESSION ? 1 : 0;
  IxoCoordinator* self = FromWindow(hwnd);
  if (!self) return fallback;
  return CatchAtWindowBoundary(
      "IxoClient session end", message,
      [&] { return self->OnSessionEndMessage(message, wparam, lparam); },
      [fallback] { return fallback; });
}

}  // namespace ixo_client
