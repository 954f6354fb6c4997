/*
 * Hosts an engine window in a panel of the shell window and keeps it fitted to its place there.
 * Reposition asks the shell for a rectangle, SetBounds moves the panel and PlaceEngineWindow fits
 * the engine window inside it. The layout flags and paneRect_ stored on the way are what the
 * corner, mouse and paint code later reads. OnWindowChanged follows the engine window's tab and
 * hands its address to the coordinator once that tab has left the reader page.
 */
#include "ixo_reader_panel.h"

#include <windowsx.h>

#include <algorithm>

#include "ixo_engine_window_cache.h"
#include "ixo_logging.h"
#include "ixo_peek_panel.h"
#include "ixo_placement.h"
#include "ixo_shapes.h"
#include "ixo_surface_shell.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

using ixo_framework::TabId;
using ixo_framework::WindowId;

namespace {

// A stored handle can outlive its window, so a non-null value alone proves nothing.
bool Alive(HWND window) { return window && IsWindow(window); }

}  // namespace

// Construction can stop early, without a shell window or when Create fails. The object then exists
// with no panel window, which is why the layout methods test Hwnd() first.
IxoReaderPanel::IxoReaderPanel(WindowId window, HWND engine, WindowId origin_window,
                               TabId origin_tab, std::shared_ptr<IxoSurfaceShell> shell,
                               ixo_framework::IxoFramework* framework, EngineWindowCache* cache,
                               IxoSurfaceCoordinator* surfaces, bool sidecar)
    : windowId_(window),
      engine_(engine),
      originWindow_(origin_window),
      originTab_(origin_tab),
      shell_(std::move(shell)),
      framework_(framework),
      cache_(cache),
      surfaces_(surfaces),
      sidecar_(sidecar) {
  // Closing a sidecar leaves the selection where the user put it.
  if (sidecar_) activateOriginOnClose = false;
  HWND host = shell_ ? shell_->Window() : nullptr;
  if (!host) {
    LOG(ERROR) << "[IxoClient] reader panel has no origin shell";
    return;
  }
  IxoLayerOptions options;
  options.style = WS_CLIPCHILDREN;
  if (!Create(WindowClassSpec{kReaderPanelClass, CS_HREDRAW | CS_VREDRAW, IDC_ARROW}, host,
              RECT{}, options)) {
    LOG(ERROR) << "[IxoClient] reader panel CreateWindowEx failed err=" << GetLastError();
    return;
  }
  // The engine window is hosted before Reposition sizes it, and the panel has its bounds before it
  // is shown.
  HostSurfaceEngineWindow(engine_, Hwnd());
  Reposition();
  OnWindowChanged(windowId_);
  Show();
  shell_->RequestRestack();
  // The engine reports the panel a while after it was asked for: the user
  // may have gone on meanwhile.
  if (Alive(engine_) && SurfaceMayTakeKeys(Hwnd())) SetFocus(engine_);
}

IxoReaderPanel::~IxoReaderPanel() {
  // Destroying a window destroys its children as well, so a live engine window is parked before
  // the panel goes.
  if (Alive(engine_)) ParkDetachedWindow(engine_);
  Destroy();
}

void IxoReaderPanel::SetOriginTab(TabId tab) {
  // Only a sidecar follows a split partner.
  if (sidecar_) originTab_ = tab;
}

void IxoReaderPanel::PlaceEngineWindow() {
  if (!Alive(engine_) || !Hwnd()) return;
  RECT client{};
  GetClientRect(Hwnd(), &client);
  // A docked sidecar leaves its left strip uncovered, so the mouse there reaches the panel. With a
  // strip of 4 and a client width of 400, the engine window starts at 4 and is 396 wide; a client
  // narrower than the strip gives width 0.
  const int x = sidecar_ && sidecarDocked_ ? StripWidth() : 0;
  SetWindowPos(engine_, nullptr, x, 0, std::max<int>(client.right - x, 0), client.bottom,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void IxoReaderPanel::UpdateCorners() {
  if (sidecar_ || !Hwnd()) return;
  const COLORREF colour = SurfacePanelColour(palette());
  if (overPane_) {
    // The mask is asked for the full pane, not for the inset panel, because the pane's edges are
    // the ones that can meet the content's corners.
    const int mask = shell_ && !IsRectEmpty(&paneRect_) ? shell_->ContentCornerMask(paneRect_) : 0;
    // The panel sits Scale(2) inside the pane, so its radius shrinks by as much to keep the curves
    // parallel: 12 with an inset of 2 gives 10.
    const int radius = shell_ ? shell_->ContentCornerRadius() - Scale(2) : 0;
    SetRoundedCorners(radius, mask, colour);
    return;
  }
  if (!shell_ || !shell_->HasRoundedContent()) {
    ClearRoundedCorners();
    return;
  }
  SetRoundedCorners(shell_->ContentCornerRadius(), shell_->ContentCornerMask(shell_->ContentBounds()),
                    colour);
}

void IxoReaderPanel::Reposition() {
  if (!Hwnd() || !shell_ || !shell_->Window()) return;
  SyncDpi();
  if (sidecar_) {
    const RECT rect = shell_->SidecarRect();
    if (IsRectEmpty(&rect)) return;
    overPane_ = false;
    // Set before SetBounds, since a size change can reach PlaceEngineWindow through OnSize, and
    // that reads this flag.
    sidecarDocked_ = shell_->SidecarDocked();
    SetBounds(rect);
    PlaceEngineWindow();
    ClearRoundedCorners();
    if (framework_) {
      const uint32_t colour = shell_->SidecarBackdropColor();
      // lastBackdrop_ starts at 0, which is also a possible colour, so backdropSent_ makes sure
      // the first one is sent. After that only a change is.
      if (!backdropSent_ || colour != lastBackdrop_) {
        backdropSent_ = true;
        lastBackdrop_ = colour;
        ++backdropsSent_;
        const ixo_framework::BackdropRecord record{colour, {0, 0, 0}};
        framework_->SetWindowBackdrop(windowId_, &record);
      }
    }
    Invalidate();
    return;
  }
  RECT pane{};
  if (shell_->PaneRectOfTab(originTab_, &pane)) {
    // An empty rectangle keeps the previous placement and flags.
    if (IsRectEmpty(&pane)) return;
    paneRect_ = pane;
    InflateRect(&pane, -Scale(2), -Scale(2));
    overPane_ = true;
    SetBounds(pane);
    PlaceEngineWindow();
    UpdateCorners();
    Invalidate();
    return;
  }
  const RECT content = shell_->ContentBounds();
  if (IsRectEmpty(&content)) return;
  overPane_ = false;
  paneRect_ = RECT{};
  SetBounds(content);
  PlaceEngineWindow();
  UpdateCorners();
  Invalidate();
  shell_->RequestRestack();
}

void IxoReaderPanel::SetShown(bool shown) {
  if (!Hwnd()) return;
  if (!shown) {
    Hide();
    return;
  }
  Show();
  if (!sidecar_ && !overPane_ && shell_) shell_->RequestRestack();
}

void IxoReaderPanel::Raise() {
  if (IsVisible()) BringToFront();
}

// Works on windowId_ whatever the argument says, from the cached snapshot if there is one, else
// from a fresh one.
void IxoReaderPanel::OnWindowChanged(WindowId) {
  if (!framework_ || expanded_ || sidecar_) return;
  ixo_framework::WindowSnapshot fresh;
  const ixo_framework::WindowSnapshot* snapshot = cache_ ? cache_->Find(windowId_) : nullptr;
  if (!snapshot && GetEngineWindowSnapshot(framework_, windowId_, &fresh)) snapshot = &fresh;
  if (!snapshot || snapshot->tabs.size() != 1) return;
  const ixo_framework::WindowSnapshotTab& tab = snapshot->tabs.front();
  // 0 means the panel's tab is not known yet. It is learned only from a reader tab owned by the
  // origin tab; any other tab fails the next test.
  if (panelTab_ == 0 && tab.reader_surface && tab.owner_tab == originTab_) panelTab_ = tab.tab_id;
  if (panelTab_ != tab.tab_id || tab.url.empty()) return;
  address_ = Utf8ToWide(tab.url);
  if (tab.reader_surface || tab.url == "about:blank") return;
  // Set before the call below, so the expansion happens once even if that call leads back here.
  expanded_ = true;
  const std::string url = tab.url;
  LOG(INFO) << "[IxoClient] reader panel " << windowId_
            << " navigated away \u2014 expanding into a tab";
  if (surfaces_) surfaces_->ExpandSurfaceIntoTab(windowId_, url);
}

bool IxoReaderPanel::InStrip(POINT client) const {
  RECT rect{};
  GetClientRect(Hwnd(), &rect);
  // PtInRect leaves out the right edge: a strip of 4 takes x from 0 to 3.
  rect.right = std::min<LONG>(rect.right, StripWidth());
  return PtInRect(&rect, client) != FALSE;
}

LRESULT IxoReaderPanel::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  const bool strip = sidecar_ && sidecarDocked_ && shell_ && shell_->Window();
  if (strip && message == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT) {
    // WM_SETCURSOR carries no position, so it is read from the cursor.
    POINT point{};
    GetCursorPos(&point);
    ScreenToClient(Hwnd(), &point);
    if (InStrip(point)) {
      SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
      *handled = true;
      return TRUE;
    }
  }
  if (strip && message == WM_LBUTTONDOWN) {
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (InStrip(point)) {
      // The resize starts from an x in the shell window's coordinates, not the panel's.
      MapWindowPoints(Hwnd(), shell_->Window(), &point, 1);
      shell_->BeginSidecarResize(point.x);
      *handled = true;
      return 0;
    }
  }
  return IxoLayerWindow::OnMessage(message, wParam, lParam, handled);
}

void IxoReaderPanel::OnSize(int, int) { PlaceEngineWindow(); }

void IxoReaderPanel::ResolvePalette(IxoPalette* out) { SurfaceSpacePalette(shell_.get(), out); }

void IxoReaderPanel::RefreshPalette() {
  IxoLayerWindow::RefreshPalette();
  if (sidecar_) {
    // The backdrop colour may have changed with the palette, and Reposition is what sends it.
    Reposition();
  } else {
    UpdateCorners();
  }
}

void IxoReaderPanel::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  if (!sidecar_ || !shell_ || !shell_->Window()) {
    FillSolidRect(dc, &client, palette().background);
    return;
  }
  IxoPalette shellPalette;
  shell_->CurrentPalette(&shellPalette);
  if (sidecarDocked_) {
    FillSolidRect(dc, &client, shellPalette.surface);
    // The divider lies within the strip that the engine window leaves free.
    const RECT line{0, 0, 1, client.bottom};
    FillSolidRect(dc, &line, shellPalette.divider);
  } else if (shell_->TranslucentBackdrop()) {
    FillSolidRect(dc, &client, RGB(0, 0, 0));
  } else {
    FillSolidRect(dc, &client, shellPalette.BackgroundAt(0.5));
  }
}

}  // namespace ixo_client
