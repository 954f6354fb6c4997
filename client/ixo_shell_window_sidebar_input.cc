// The sidebar's share of the mouse, docked in the shell window or in the
// revealed floating panel: presses, double clicks and middle presses over the
// sidebar, the moves and release of a press that may become a tab drag,
// Escape and lost capture during one, and the wheel. The caption island, the
// width drags, the clear-tabs button and the strip's add button see the
// messages first.
#include "ixo_shell_window_hosts.h"

#include <windowsx.h>

#include "ixo_group_overview.h"
#include "ixo_shell_window.h"

namespace ixo_client {
namespace {

// The floating panel routes its own input.
bool DockedSidebarShown(IxoShellWindowHosts& hosts) {
  return hosts.sidebar_view() && !hosts.sidebar_hidden() && !hosts.floating().revealed();
}

bool OverDockedSidebar(IxoShellWindowHosts& hosts, POINT client) {
  if (!DockedSidebarShown(hosts)) return false;
  const IxoShellLayout layout = hosts.ComputeLayout(false);
  if (PtInRect(&layout.sidebar, client)) return true;
  // Side by side in the top band, only the strip's own pinned items, tabs,
  // group chips and overflow buttons are the sidebar's: the rest of the band
  // stays the caption's.
  if (!layout.horizontalTabs) return false;
  IxoSidebarViewAccess* view = hosts.sidebar_view();
  const RECT overflow = view->StripOverflowRect();
  if (PtInRect(&overflow, client)) return true;
  const RECT pinnedOverflow = view->PinnedOverflowRect();
  if (PtInRect(&pinnedOverflow, client)) return true;
  for (const SidebarItemRow& tile : view->PinnedTiles()) {
    if (PtInRect(&tile.rect, client)) return true;
  }
  for (const SidebarTabRow& row : view->TabRows()) {
    if (PtInRect(&row.rect, client)) return true;
  }
  for (const SidebarGroupHeaderInfo& group : view->GroupHeaders()) {
    if (PtInRect(&group.rect, client)) return true;
  }
  return false;
}

}  // namespace

bool IxoShellWindowHosts::HandleSidebarInput(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (!hwnd_ || !view_) return false;
  const POINT client{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  // Only a press asks where it landed: every message comes through here, and
  // the layout takes a look at the address field.
  const bool press = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_MBUTTONDOWN;
  // A middle press anywhere on the window closes the pages' popups.
  if (msg == WM_MBUTTONDOWN) shell_.NotifyFieldFocus();
  return RouteSidebarInput(hwnd_, press && OverDockedSidebar(*this, client), msg, wp, lp,
                           result);
}

bool IxoShellWindowHosts::RouteSidebarInput(HWND window, bool over, UINT msg, WPARAM wp,
                                            LPARAM lp, LRESULT* result) {
  if (!window || !view_) return false;
  const POINT client{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!over) return false;
      // A double click on a group's header shows the group's tabs as cards.
      if (msg == WM_LBUTTONDBLCLK) {
        for (const SidebarGroupHeaderInfo& group : view_->GroupHeaders()) {
          if (!PtInRect(&group.rect, client) || group.groupId.empty()) continue;
          shell_.NotifyFieldFocus();
          ShowGroupOverview(&shell_, group.groupId);
          *result = 0;
          return true;
        }
      }
      const bool ctrl = (wp & MK_CONTROL) != 0;
      const bool shift = (wp & MK_SHIFT) != 0;
      const bool alt = GetKeyState(VK_MENU) < 0;
      // The upper region first, then the tab list.
      if (!view_->OnPinnedAreaPress(client, ctrl, shift, alt) &&
          !view_->OnTabListPress(client, ctrl, shift, alt)) {
        return false;
      }
      // Moves and the release outside the window still belong to the press.
      if (view_ && view_->PressDragPending()) ::SetCapture(window);
      *result = 0;
      return true;
    }
    case WM_MOUSEMOVE:
      if (!(wp & MK_LBUTTON) || !view_->PressDragPending()) return false;
      view_->DragTo(client);
      if (view_ && view_->IsDragActive()) SetTooltipText(L"");
      *result = 0;
      return true;
    case WM_LBUTTONUP: {
      if (!view_->PressDragPending() && !view_->HasDragSession()) return false;
      // Taken off first: the release of the capture comes back as a message.
      view_->EndDrag();
      if (GetCapture() == window) ReleaseCapture();
      *result = 0;
      return true;
    }
    case WM_CAPTURECHANGED:
      // Another window took the mouse: the drag cannot go on.
      if (reinterpret_cast<HWND>(lp) != window && view_->PressDragPending()) view_->CancelDrag();
      return false;
    case WM_KEYDOWN: {
      // A press not yet a drag keeps its click for the release.
      if (wp != VK_ESCAPE || !view_->IsDragActive()) return false;
      (void)CancelSidebarDrag();
      *result = 0;
      return true;
    }
    case WM_MBUTTONDOWN:
      if (!over || !view_->OnMiddlePress(client)) return false;
      *result = 0;
      return true;
    default:
      return false;
  }
}

bool IxoShellWindowHosts::CancelSidebarDrag() {
  // Only a running drag: a press not yet a drag still clicks on its release,
  // and without one the mouse and the picture belong to others.
  if (!view_ || !view_->IsDragActive()) return false;
  const bool dropped = view_->CancelDrag();
  // A drag begun in the floating panel holds the mouse there.
  HWND held = GetCapture();
  if (held && (held == hwnd_ || held == floating_.window())) ReleaseCapture();
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
  return dropped;
}

void IxoShellWindowHosts::EndSidebarPress() {
  if (!view_ || !view_->HasDragSession()) return;
  view_->CancelDrag();
  HWND held = GetCapture();
  if (held && (held == hwnd_ || held == floating_.window())) ReleaseCapture();
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

bool IxoShellWindowHosts::RoutePanelSidebarMouse(UINT msg, WPARAM wp, LPARAM lp) {
  HWND panel = floating_.window();
  if (!panel || !view_) return false;
  // The panel is the sidebar: its points are laid out for it while it routes.
  RECT area{};
  GetClientRect(panel, &area);
  const POINT client{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  ++floatingNesting_;
  LRESULT ignored = 0;
  const bool taken =
      RouteSidebarInput(panel, PtInRect(&area, client) != FALSE, msg, wp, lp, &ignored);
  if (taken && (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK)) {
    dragFromFloating_ = view_ && view_->PressDragPending();
  }
  EndPanelRouting();
  if (taken) InvalidateRect(panel, nullptr, FALSE);
  return taken;
}

void IxoShellWindowHosts::CapturePressDrag() {
  if (!view_ || !view_->PressDragPending()) return;
  // While the docked sidebar is hidden only the panel takes presses on it.
  HWND panel = floatingNesting_ > 0 || sidebar_hidden() ? floating_.window() : nullptr;
  ::SetCapture(panel ? panel : hwnd_);
  if (panel) dragFromFloating_ = true;
}

void IxoShellWindowHosts::EndPanelRouting() {
  if (--floatingNesting_ > 0) return;
  // A drag begun on the panel keeps it as the sidebar's window until it ends.
  dragFromFloating_ = dragFromFloating_ && view_ && view_->PressDragPending();
}

bool IxoShellWindowHosts::ScrollSidebarAt(POINT client, int delta) {
  // The view knows where it scrolls: in the top band that includes the gaps
  // between the strip's items, which a press leaves to the caption.
  if (!DockedSidebarShown(*this)) return false;
  KillTimer(hwnd_, kTimerTooltip);
  tooltip_.Cancel();
  if (!view_->ScrollBy(client, delta)) return false;
  // The rows moved under a pointer that did not; they are the model's rows.
  shell_.RefreshModelNow();
  tracker_.Reset();
  UpdateHover(client);
  return true;
}

}  // namespace ixo_client
