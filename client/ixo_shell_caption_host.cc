#include "ixo_shell_caption_host.h"

#include <windowsx.h>

#include "ixo_modal_loop.h"
#include "ixo_preferences.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_press.h"
#include "ixo_shell_window_right_click.h"

namespace ixo_client {
namespace {

bool In(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

}  // namespace

// --- IxoCaptionHost ------------------------------------------------------------

HWND IxoShellCaptionHost::Hwnd() { return hosts_.Hwnd(); }

int IxoShellCaptionHost::Scale(int px) { return hosts_.Scale(px); }

int IxoShellCaptionHost::Dpi() { return hosts_.Dpi(); }

HFONT IxoShellCaptionHost::GlyphFont() { return hosts_.GlyphFont(); }

void IxoShellCaptionHost::OnPointerOverTopBar() { hosts_.ClearClientHover(); }

bool IxoShellCaptionHost::HasBackdrop() { return shell_.HasTranslucentBackdrop(); }

IxoPalette* IxoShellCaptionHost::CaptionPalette(IxoPalette* out) {
  *out = hosts_.CurrentPalette();
  // The balanced layout's buttons sit on the header the page's colour tints.
  if (shell_.layout_mode() == kIxoShellLayoutBalanced) {
    if (const std::optional<COLORREF> page = shell_.PageColor()) {
      const IxoPalette window = *out;
      PaletteOnBackground(out, window, *page);
    }
  }
  return out;
}

ShellCaptionLayout* IxoShellCaptionHost::CaptionLayout(ShellCaptionLayout* out) {
  *out = CaptionLayoutFrom(hosts_.ComputeLayout(false), hosts_.dpi_);
  return out;
}

bool IxoShellCaptionHost::IsInteractivePoint(POINT p) {
  if (hosts_.strip_ &&
      (hosts_.strip_->PipAt(p) >= 0 || In(hosts_.ComputeLayout(false).stripRow, p)))
    return true;
  if (!hosts_.view_) return false;
  HoverScene scene;
  const IxoShellLayout layout = hosts_.ComputeLayout(false);
  scene.layout = &layout;
  scene.sidebarLive = !hosts_.sidebar_hidden();
  scene.view = hosts_.view_.get();
  const HoverTarget t = HoverHitTest(scene, p);
  // The view's own buttons: new tab and the strip's two overflow buttons.
  if (t.kind == kHoverChromeButton) return t.index == 4 || t.index == 21 || t.index == 23;
  return t.kind >= kSidebarElementTabRow && t.kind <= kSidebarElementGroupHeader;
}

bool IxoShellCaptionHost::IsFullscreen() { return shell_.host().window_fullscreen(); }

// --- IxoFloatingSidebar::Host --------------------------------------------------

HWND IxoShellFloatingHost::ShellWindow() { return hosts_.Hwnd(); }

int IxoShellFloatingHost::Dpi() { return hosts_.Dpi(); }

int IxoShellFloatingHost::SidebarWidthDip() { return hosts_.SidebarWidth(); }

void IxoShellFloatingHost::OnPanelDragTimer(HWND window, UINT_PTR id) {
  hosts_.RouteDragTimer(window, id);
}

bool IxoShellFloatingHost::OnPanelSidebarMouse(UINT msg, WPARAM wp, LPARAM lp) {
  // A press the panel's media card holds ends on the panel, which holds the mouse.
  if (IxoMediaCardAccess* card = shell_.media_card()) {
    if (msg == WM_CAPTURECHANGED) card->OnCaptureLost();
    if (msg == WM_LBUTTONUP && card->IsDragging()) {
      ++hosts_.floatingNesting_;
      const IxoShellLayout layout = hosts_.ComputeLayout(true);
      card->OnMouseUp(layout.miniPlayer, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      hosts_.EndPanelRouting();
      if (HWND panel = hosts_.floating_.window()) InvalidateRect(panel, nullptr, FALSE);
      return true;
    }
  }
  if (msg != WM_LBUTTONUP || !hosts_.dragFromFloating_) {
    return hosts_.RoutePanelSidebarMouse(msg, wp, lp);
  }
  // Read before the view ends its drag on this release: the release of a
  // double click on a tab row may close the row, as in the window.
  const bool dragWasActive = hosts_.view_ && hosts_.view_->IsDragActive();
  const bool taken = hosts_.RoutePanelSidebarMouse(msg, wp, lp);
  if (IxoShellWindowMenus* menus = shell_.menus()) {
    ++hosts_.floatingNesting_;
    menus->press().OnRowRelease(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, dragWasActive);
    hosts_.EndPanelRouting();
  }
  return taken;
}

void IxoShellFloatingHost::PaintImage(HDC dc, const RECT& client) {
  hosts_.PaintFloatingImage(dc, client);
}

// Right clicks on the panel: the shell's context menus, laid out and placed
// for the panel while it routes the click.
void IxoShellFloatingHost::OnPanelRightClick(POINT client) {
  IxoShellWindowMenus* menus = shell_.menus();
  if (!menus) return;
  ++hosts_.floatingNesting_;
  if (hosts_.strip_) hosts_.strip_->Rebuild();
  menus->right_click().OnChromeRightClick(client.x, client.y);
  --hosts_.floatingNesting_;
  if (hosts_.floatingNesting_ == 0 && hosts_.strip_) hosts_.strip_->Rebuild();
  if (hosts_.floating_.window()) InvalidateRect(hosts_.floating_.window(), nullptr, FALSE);
}

int IxoShellFloatingHost::TopInset() {
  if (shell_.host().content_fullscreen()) return 0;
  // The page's margin lowers the card, and the panel with it.
  const IxoPreferencesInterface* preferences = shell_.params().preferences;
  HWND hwnd = hosts_.hwnd_;
  const bool margin = preferences && preferences->PageMargin() && hwnd && !IsZoomed(hwnd) &&
                      !shell_.host().window_fullscreen();
  return hosts_.Scale(44) + (margin ? hosts_.Scale(8) : 0);
}

bool IxoShellFloatingHost::HoldsRevealed() {
  // The site card opens beside the panel: reaching for it leaves the panel.
  return (hosts_.view_ && hosts_.view_->IsDragActive()) ||
         (hosts_.hwnd_ && IsInModalLoop(hosts_.hwnd_) > 0) ||
         (hosts_.cards_ && hosts_.cards_->ShownSiteCard() != nullptr);
}

// The sidebar's own request for the page to take the keyboard back.
constexpr UINT kMsgSidebarFocusToPage = WM_APP + 27;
constexpr WPARAM kSidebarFocusToPage = 2;

void IxoShellFloatingHost::OnPanelDismissed() {
  // In page fullscreen the page takes the keyboard back from the sidebar.
  if (shell_.host().content_fullscreen() && hosts_.hwnd_) {
    PostMessageW(hosts_.hwnd_, kMsgSidebarFocusToPage, kSidebarFocusToPage, 0);
  }
}

void IxoShellFloatingHost::CloseSidebarPopups() { hosts_.CloseSidebarPopups(); }

int IxoShellFloatingHost::ShellPaintCount() { return hosts_.shell_paints(); }

void IxoShellFloatingHost::ClearTooltip() { hosts_.SetTooltipText(std::wstring()); }

bool IxoShellFloatingHost::DragFromPanel() { return hosts_.dragFromFloating_; }

void IxoShellFloatingHost::OnPanelMouseMove(POINT client) {
  ++hosts_.floatingNesting_;
  if (hosts_.strip_) hosts_.strip_->Rebuild();
  hosts_.UpdateHover(client);
  // The panel's chrome names itself as the window's does.
  hosts_.SetTooltipText(hosts_.TooltipAt(client));
  --hosts_.floatingNesting_;
  if (hosts_.floating_.window()) InvalidateRect(hosts_.floating_.window(), nullptr, FALSE);
}

void IxoShellFloatingHost::OnPanelButtonDown(POINT client, bool doubleClick, WPARAM keys) {
  ++hosts_.floatingNesting_;
  if (IxoShellWindowMenus* menus = shell_.menus()) {
    IxoShellWindowPress& press = menus->press();
    if (doubleClick) {
      const bool ctrl = (keys & MK_CONTROL) != 0;
      const bool shiftOrAlt = (keys & MK_SHIFT) != 0 || GetKeyState(VK_MENU) < 0;
      press.OnPinnedDoubleClick(client, ctrl, shiftOrAlt);
      press.OnTabRowDoubleClick(client, ctrl || shiftOrAlt);
    } else {
      press.RecordRowPress(client);
    }
  }
  // The panel's press is the window's: what shows over it goes first, also
  // for a press the guard swallows; the panel itself stays.
  hosts_.DismissBeforePress();
  if (IxoShellWindowMenus* menus = shell_.menus()) menus->press().ReturnFieldKeysToPage(client);
  // On the panel as in the window: the press that closed a button's menu.
  if (hosts_.SwallowsGuardedPress(client)) {
    --hosts_.floatingNesting_;
    return;
  }
  if (hosts_.ClearTabsPressed(client)) {
    --hosts_.floatingNesting_;
    return;
  }
  if (hosts_.strip_) {
    hosts_.strip_->Rebuild();
    const int pip = hosts_.strip_->PipAt(client);
    IxoShellWindowMenus* pressed = shell_.menus();
    if (pressed && pip >= 0 && pip < static_cast<int>(hosts_.strip_->pips().size())) {
      --hosts_.floatingNesting_;
      // As on the docked strip: a Space the window holds no browser of yet
      // is asked for, and the pip can be dragged.
      pressed->press().PressStripPip(pip, client);
      return;
    }
  }
  // The strip's add button, as on the docked strip.
  if (!doubleClick && shell_.PressStripAddButton(client)) {
    --hosts_.floatingNesting_;
    return;
  }
  // The header's buttons, the toggle among them, as on the docked sidebar.
  IxoShellWindowMenus* menus = shell_.menus();
  const bool pressed = menus && menus->press().OnChromePress(client.x, client.y);
  --hosts_.floatingNesting_;
  if (pressed) return;
  // What the button and the strip left goes to the rows, as on the docked sidebar.
  OnPanelSidebarMouse(doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, keys | MK_LBUTTON,
                      MAKELPARAM(client.x, client.y));
}

void IxoShellFloatingHost::OnPanelMouseLeave() { hosts_.ClearClientHover(); }

void IxoShellFloatingHost::OnPanelWheel(POINT client, int delta, bool horizontal, WPARAM keys) {
  KillTimer(hosts_.hwnd_, kTimerTooltip);
  HideTooltipFor(hosts_.hwnd_);
  hosts_.tooltip_.Cancel();
  ++hosts_.floatingNesting_;
  const bool shiftOnly = !horizontal && (keys & MK_SHIFT) && !(keys & MK_CONTROL);
  // A Space gesture first, as over the docked sidebar; a sideways turn is
  // never a scroll of the rows.
  bool scrolled = false;
  // Any other turn is offered too, with no delta: it restarts the Shift count.
  if (!(!horizontal && shell_.OnShiftWheel(client, shiftOnly ? delta : 0, true)) &&
      !shell_.OnSwipeWheel(client, horizontal, delta, true) && !horizontal) {
    scrolled = hosts_.view_ && hosts_.view_->ScrollBy(client, delta);
  }
  if (scrolled) {
    shell_.RefreshModelNow();
    hosts_.tracker_.Reset();
    hosts_.UpdateHover(client);
  }
  --hosts_.floatingNesting_;
  if (hosts_.floating_.window()) InvalidateRect(hosts_.floating_.window(), nullptr, FALSE);
}

void IxoShellFloatingHost::OnPanelSideButton(bool forward) {
  if (shell_.layout_mode() != kIxoShellLayoutComfortable) shell_.SwitchSpaceBy(forward ? 1 : -1);
}

}  // namespace ixo_client
