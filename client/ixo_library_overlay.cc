#include "ixo_library_overlay.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ixo_animator.h"
#include "ixo_dispatched_calls.h"
#include "ixo_layered.h"
#include "ixo_library_animations.h"
#include "ixo_library_motion.h"
#include "ixo_library_window.h"
#include "ixo_modal_loop.h"
#include "ixo_shapes.h"
#include "ixo_text_util.h"
#include "ixo_placement.h"
#include "ixo_shell_layout.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window.h"

namespace ixo_client {
namespace {

LibraryOverlay*& ActiveSlot() {
  static LibraryOverlay* active = nullptr;
  return active;
}

std::vector<LibraryOverlay*>& ClosingList() {
  static auto* list = new std::vector<LibraryOverlay*>();
  return *list;
}

bool Usable(IxoShellWindow* shell) {
  return shell && shell->window_handle() && !shell->closing();
}

bool ClientAnimationsOn() {
  BOOL on = TRUE;
  if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &on, 0)) return true;
  return on != FALSE;
}

int ToolbarButtonSize(IxoShellWindow* shell) {
  const int size = shell->layout_mode() == kIxoShellLayoutComfortable ? 40 : 44;
  return shell->Scale(size);
}

RECT SidebarBounds(IxoShellWindow* shell) {
  IxoShellLayout layout{};
  shell->ComputeLayout(&layout, false);
  return layout.sidebar;
}

// Gives the keyboard back to the page when the shell window is in front, as
// the window's own return to its page does: a new tab page over the page
// keeps the keys in its field.
void FocusActiveBrowser(IxoShellWindow* shell) {
  HWND window = shell->window_handle();
  if (!window || GetForegroundWindow() != window) return;
  HWND page = shell->host().presented_handle();
  if (!page) return;
  shell->host().FocusPresented();
  HWND focus = GetFocus();
  shell->set_focus_in_active_browser(focus && (focus == page || IsChild(page, focus)));
}

bool StartOpenAnimation(LibraryOverlay* overlay) { return StartLibraryOpenAnimation(overlay); }
bool StartCloseAnimation(LibraryOverlay* overlay, const RECT& from) {
  return StartLibraryCloseAnimation(overlay, from);
}

}  // namespace

LibraryOverlay* ActiveLibraryOverlay() { return ActiveSlot(); }

const std::vector<LibraryOverlay*>& ClosingLibraryOverlays() { return ClosingList(); }

std::map<IxoShellWindow*, IxoLibrarySection>& LibrarySectionMemory() {
  static auto* memory = new std::map<IxoShellWindow*, IxoLibrarySection>();
  return *memory;
}

ixo_framework::WindowId LibraryShellWindowId(IxoShellWindow* shell) {
  return shell ? shell->host().current_browser() : 0;
}

void LibraryScrim::OnLButtonDown(int, POINT) {
  if (host_) host_->OnScrimClicked();
}

void LibraryScrim::OnDestroy() {
  if (LibraryScrimHost* host = std::exchange(host_, nullptr)) host->OnScrimDestroyed();
  IxoLayerWindow::OnDestroy();
}

int LibraryScrim::Alpha() const {
  return static_cast<int>(std::lround(std::clamp(opacity_, 0.0, 1.0) * 71.4));
}

void LibraryScrim::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  FillSolidRect(dc, &client, BlendRgb(0, backdrop_, Alpha()));
}

void LibraryScrim::OnLayeredPaint() {
  if (!Hwnd()) return;
  if (!options().layered) {
    Invalidate();
    return;
  }
  RECT client{};
  GetClientRect(Hwnd(), &client);
  DibCanvas canvas;
  CreateDibCanvas(&canvas, std::max(1, static_cast<int>(client.right)),
                  std::max(1, static_cast<int>(client.bottom)));
  if (!canvas.pixels) return;
  const uint32_t a = static_cast<uint32_t>(Alpha());
  // Premultiplied black: only the alpha byte is set.
  std::fill(canvas.pixels, canvas.pixels + static_cast<size_t>(canvas.width) * canvas.height,
            a << 24);
  (void)canvas.PushToLayeredWindow(Hwnd(), nullptr, 255);
  ReleaseDibCanvas(&canvas);
}

void LibraryOverlay::Dismiss() { CloseLibraryOverlay(); }

void LibraryOverlay::ViewDestroyed(LibraryView* view) {
  if (view_ == view) view_ = nullptr;
}

void LibraryOverlay::OnScrimClicked() { CloseLibraryOverlay(); }

void LibraryOverlay::TargetBounds(RECT* scrim, RECT* view) const {
  RECT client{};
  if (shell_ && shell_->window_handle()) GetClientRect(shell_->window_handle(), &client);
  RECT s = client;
  s.top = std::min<LONG>(s.top + ToolbarButtonSize(shell_), s.bottom);
  const UINT dpi = shell_ && shell_->window_handle() ? GetDpiForWindow(shell_->window_handle()) : 0;
  const int m = dpi ? static_cast<int>((dpi * 36 + 48) / 96) : 36;
  RECT v{s.left + m, s.top + m, s.right - m, s.bottom - m};
  if (v.left >= v.right || v.top >= v.bottom) v = s;
  if (scrim) *scrim = s;
  if (view) *view = v;
}

void LibraryOverlay::ZoomRect(RECT* out, const RECT& V, double t) const {
  // Without an anchor the zoom starts small in the middle of the view.
  *out = LibraryZoomRect(V, hasAnchor_ ? anchor_ : V, t);
}

void LibraryOverlay::ApplyViewRect(const RECT& rect, bool animating) {
  if (!view_ || !view_->Hwnd()) return;
  view_->set_animating(animating);
  view_->SyncDpi();
  RECT before{};
  GetClientRect(view_->Hwnd(), &before);
  view_->SetBounds(rect);
  RECT after{};
  GetClientRect(view_->Hwnd(), &after);
  // A new size was laid out by the view's own size handler.
  if (EqualRect(&before, &after)) view_->Layout();
  view_->ApplyRoundedCorners();
  view_->Invalidate();
}

void LibraryOverlay::BeginClose(bool animate) {
  if (closing_) {
    if (!animate) Destroy();
    return;
  }
  closing_ = true;
  // An opening zoom still running would finish over the closing one and
  // take the focus back into the view.
  IxoAnimator::Current().Cancel(std::exchange(animation_, 0));
  // Nor may the view's pending focus check, once the page has the keys again.
  if (view_) view_->StopViewTimer();
  if (shell_ && !shell_->closing()) {
    shell_->InvalidateModel();
    FocusActiveBrowser(shell_);
  }
  if (animate && ClientAnimationsOn() && scrim_ && view_ && view_->Hwnd()) {
    RECT scrimRect{}, viewRect{};
    TargetBounds(&scrimRect, &viewRect);
    ApplyViewRect(viewRect, true);
    if (StartCloseAnimation(this, viewRect)) return;
  }
  Destroy();
}

void LibraryOverlay::Destroy() {
  animation_ = 0;
  auto& closing = ClosingList();
  closing.erase(std::remove(closing.begin(), closing.end(), this), closing.end());
  if (ActiveSlot() == this) ActiveSlot() = nullptr;
  if (LibraryView* view = std::exchange(view_, nullptr)) {
    view->set_host(nullptr);
    view->Destroy();
  }
  if (LibraryScrim* scrim = std::exchange(scrim_, nullptr)) {
    scrim->set_host(nullptr);
    scrim->Destroy();
  }
  IxoShellWindow* shell = shellGoing_ ? nullptr : shell_;
  delete this;
  if (shell && shell->window_handle()) shell->SyncAddressFieldShown();
}

void ShowLibraryOverlay(IxoShellWindow* shell, IxoLibrarySection section) {
  ShowLibraryOverlay(shell, section, nullptr);
}

void ShowLibraryOverlay(IxoShellWindow* shell, IxoLibrarySection section, const RECT* anchor) {
  if (!Usable(shell)) return;
  LibrarySectionMemory()[shell] = section;
  LibraryOverlay* active = ActiveSlot();
  if (active && active->shell() == shell && !active->closing()) {
    if (active->view()) active->view()->SetSection(section, false);
    if (active->scrim()) active->scrim()->BringToFront();
    if (active->view()) active->view()->BringToFront();
    return;
  }
  CloseLibraryOverlay();
  HWND host = shell->window_handle();
  RECT anchorScreen{};
  if (anchor) {
    anchorScreen = *anchor;
  } else {
    anchorScreen = SidebarBounds(shell);
    MapWindowPoints(host, nullptr, reinterpret_cast<POINT*>(&anchorScreen), 2);
  }
  auto* overlay = new LibraryOverlay(shell);
  auto* scrim = new LibraryScrim(overlay);
  WindowClassSpec scrimClass;
  scrimClass.className = L"IxoLibraryScrim";
  scrimClass.cursor = IDC_ARROW;
  IxoLayerOptions scrimOptions;
  scrimOptions.exStyle = WS_EX_NOPARENTNOTIFY;
  scrimOptions.layered = ChildPerPixelAlphaShows();
  if (scrim->Create(scrimClass, host, RECT{}, scrimOptions)) {
    scrim->deleteOnDestroy = true;
    IxoPalette palette;
    shell->CurrentPalette(&palette);
    scrim->set_backdrop(palette.background);
    overlay->scrim_ = scrim;
  } else {
    delete scrim;
  }
  auto* view = new LibraryView(shell, host, overlay);
  if (view->Hwnd()) {
    overlay->view_ = view;
  } else {
    delete view;
  }
  if (!overlay->scrim_ || !overlay->view_) {
    overlay->Destroy();
    return;
  }
  overlay->spaceId_ = shell->CurrentSpaceId();
  overlay->windowId_ = LibraryShellWindowId(shell);
  MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&anchorScreen), 2);
  overlay->anchor_ = anchorScreen;
  overlay->hasAnchor_ = true;
  RECT scrimRect{}, viewRect{};
  overlay->TargetBounds(&scrimRect, &viewRect);
  overlay->scrim_->SyncDpi();
  overlay->scrim_->SetBounds(scrimRect);
  overlay->scrim_->set_opacity(0);
  overlay->scrim_->OnLayeredPaint();
  overlay->scrim_->Show();
  overlay->scrim_->BringToFront();
  overlay->view_->SetSection(section, true);
  const bool animate = ClientAnimationsOn();
  if (animate) {
    RECT start{};
    overlay->ZoomRect(&start, viewRect, 0);
    overlay->ApplyViewRect(start, true);
  }
  if (!animate || !StartOpenAnimation(overlay)) {
    overlay->ApplyViewRect(viewRect, false);
    overlay->scrim_->set_opacity(1);
    overlay->scrim_->OnLayeredPaint();
  }
  overlay->view_->Show();
  overlay->view_->BringToFront();
  overlay->view_->FocusIfForeground();
  PostMessageW(overlay->view_->Hwnd(), kMsgLibraryFocus, 0, 0);
  overlay->view_->StartViewTimer();
  shell->InvalidateModel();
  ActiveSlot() = overlay;
  // The address field goes under the dimming; what it painted over the two
  // layers until then is painted again.
  shell->SyncAddressFieldShown();
  for (HWND layer : {overlay->scrim_->Hwnd(), overlay->view_->Hwnd()}) {
    RedrawWindow(layer, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
}

void ToggleLibraryOverlay(IxoShellWindow* shell) {
  if (!shell) return;
  LibraryOverlay* active = ActiveSlot();
  if (active && active->shell() == shell && !active->closing()) {
    CloseLibraryOverlay();
    return;
  }
  auto& memory = LibrarySectionMemory();
  auto it = memory.find(shell);
  ShowLibraryOverlay(shell, it != memory.end() ? it->second : kLibraryDownloads);
}

void CloseLibraryOverlay() {
  LibraryOverlay* active = std::exchange(ActiveSlot(), nullptr);
  if (!active) return;
  ClosingList().push_back(active);
  active->BeginClose(true);
}

bool IsLibraryOverlayOpen() { return ActiveSlot() != nullptr; }

void ForgetLibraryShell(IxoShellWindow* shell) {
  if (LibraryOverlay* active = ActiveSlot(); active && active->shell() == shell) {
    ActiveSlot() = nullptr;
    active->ForgetShell();
    active->BeginClose(false);
  }
  const std::vector<LibraryOverlay*> closing = ClosingList();
  for (LibraryOverlay* overlay : closing) {
    if (overlay->shell() != shell) continue;
    overlay->ForgetShell();
    overlay->Destroy();
  }
  if (IxoLibraryWindow* window = ActiveLibraryWindow(); window && window->shell() == shell) {
    window->Destroy();
  }
  LibrarySectionMemory().erase(shell);
}

bool LibraryDimsRect(IxoShellWindow* shell, const RECT& rect) {
  std::vector<LibraryOverlay*> overlays = ClosingList();
  overlays.push_back(ActiveSlot());
  for (LibraryOverlay* overlay : overlays) {
    if (!overlay || overlay->shell() != shell || !overlay->scrim()) continue;
    RECT dimmed{}, both{};
    overlay->TargetBounds(&dimmed, nullptr);
    if (IntersectRect(&both, &dimmed, &rect)) return true;
  }
  return false;
}

void RefreshLibraryForShell(IxoShellWindow* shell) {
  if (LibraryOverlay* active = ActiveSlot(); active && active->shell() == shell) {
    if (active->closing() || !active->scrim() || !active->view() || !active->view()->Hwnd() ||
        shell->CurrentSpaceId() != active->space_id() ||
        LibraryShellWindowId(shell) != active->window_id()) {
      ActiveSlot() = nullptr;
      active->BeginClose(false);
    } else {
      active->view()->Refresh();
    }
  }
  if (IxoLibraryWindow* window = ActiveLibraryWindow();
      window && window->shell() == shell && window->view()) {
    window->view()->Refresh();
  }
}

void LayoutLibraryOverlay(IxoShellWindow* shell) {
  LibraryOverlay* active = ActiveSlot();
  if (!active || active->shell() != shell || active->closing() || !active->scrim() ||
      !active->view() || !active->view()->Hwnd()) {
    return;
  }
  RECT scrimRect{}, viewRect{};
  active->TargetBounds(&scrimRect, &viewRect);
  active->scrim()->SyncDpi();
  active->scrim()->SetBounds(scrimRect);
  active->scrim()->OnLayeredPaint();
  if (active->animating()) return;
  active->ApplyViewRect(viewRect, false);
}

void RaiseLibraryOverlay(IxoShellWindow* shell) {
  LibraryOverlay* active = ActiveSlot();
  if (!active || active->shell() != shell) return;
  if (active->scrim() && active->scrim()->Hwnd()) active->scrim()->BringToFront();
  if (active->view() && active->view()->Hwnd()) active->view()->BringToFront();
}

HWND LibraryOverlayViewHwnd(IxoShellWindow* shell) {
  LibraryOverlay* active = ActiveSlot();
  if (!active || active->shell() != shell || active->closing() || !active->view()) return nullptr;
  return active->view()->Hwnd();
}

namespace {

LibraryOverlay* LibraryTakingEscape(IxoShellWindow* shell) {
  LibraryOverlay* active = ActiveSlot();
  if (!active || !shell || active->shell() != shell || active->closing()) return nullptr;
  // A menu of the Library closes first.
  if (ModalLoopDepth() > 0) return nullptr;
  if (HWND menu = FindWindowW(L"#32768", nullptr); menu && IsWindowVisible(menu)) return nullptr;
  return active->view() ? active : nullptr;
}

}  // namespace

bool HandleLibraryEscape(IxoShellWindow* shell) {
  if (!LibraryTakingEscape(shell)) return false;
  // Asked from the keyboard hook: the Library closes once the posted call
  // runs, outside the hook, and is looked up again then.
  const HWND window = shell->window_handle();
  auto close = [window] {
    if (LibraryOverlay* active = LibraryTakingEscape(IxoShellWindow::FromHwnd(window))) {
      active->view()->HandleEscape();
    }
  };
  if (!ixo_win::PostDispatchedCall(close)) close();
  return true;
}

bool FocusLibrarySearch(IxoShellWindow* shell) {
  LibraryOverlay* active = ActiveSlot();
  if (!active || active->shell() != shell || active->closing() || !active->view()) return false;
  LibraryView* view = active->view();
  if (view->section() == kLibraryDownloads && view->search_edit()) {
    SetFocus(view->search_edit());
    SendMessageW(view->search_edit(), EM_SETSEL, 0, -1);
  }
  return true;
}

}  // namespace ixo_client
