// The shell window and the side surfaces of its current browser: keyboard
// focus in the side panel beside the page, and back and forward in the
// surface (a peek) that stands for the page; where the keys go on the page
// and address commands.
#include "ixo_engine_window_cache.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"

namespace ixo_client {

using ixo_framework::WindowId;

namespace {

// IsChild is false for the container itself, hence the separate equality test; it does cover
// deeper descendants. Null on either side gives false.
bool IsOrInside(HWND window, HWND container) {
  return window && container && (window == container || IsChild(container, window));
}

}  // namespace

void IxoShellWindow::SetSurfaceOpen(bool open) {
  if (sidecar_.open == open) return;
  // The flag changes before the layout runs, and the repaint is requested last so that it draws
  // the new arrangement.
  sidecar_.open = open;
  ApplyLayout();
  if (window_handle()) InvalidateRect(hwnd_, nullptr, FALSE);
}

bool IxoShellWindow::IsSidePanelFocused() const {
  ShellSurfaceServices* surfaces = params_.services.surfaces;
  HWND panel = surfaces ? surfaces->VisiblePanelHwndFor(ActiveBrowserId()) : nullptr;
  return panel && IsOrInside(GetFocus(), panel);
}

// Decides in order: a panel that holds the focus wins, then focus anywhere in the shell says no,
// and only then does the remembered flag count, provided the panel window still exists. The panel
// test has to come first, or a panel inside the shell would be taken for the shell itself.
bool IxoShellWindow::ShouldFocusSidePanel() const {
  if (IsSidePanelFocused()) return true;
  if (IsOrInside(GetFocus(), hwnd_)) return false;
  ShellSurfaceServices* surfaces = params_.services.surfaces;
  HWND panel = surfaces ? surfaces->VisiblePanelHwndFor(ActiveBrowserId()) : nullptr;
  return page_panel_had_focus_ && panel && IsWindow(panel);
}

bool IxoShellWindow::FocusSidePanel() {
  ShellSurfaceServices* surfaces = params_.services.surfaces;
  ixo_framework::IxoFramework* framework = params_.framework;
  if (!surfaces || !framework) return false;
  const WindowId browser = ActiveBrowserId();
  HWND panel = surfaces->VisiblePanelHwndFor(browser);
  const WindowId window = surfaces->VisiblePanelWindowFor(browser);
  // Everything is checked before any focus moves, so false means nothing was changed.
  if (!panel || !IsWindowVisible(panel) || window <= 0) return false;
  SetFocus(panel);
  framework->NotifyWindowFocus(window, true);
  framework->FocusWindowContents(window);
  // Remembered for ShouldFocusSidePanel until NoteFieldFocused or FocusOmnibox clears it.
  page_panel_had_focus_ = true;
  return true;
}

// Falls back to the browser's own id, so callers compare the result with ActiveBrowserId() to
// learn whether a surface has the focus.
WindowId IxoShellWindow::FocusedSurfaceId() const {
  const WindowId browser = ActiveBrowserId();
  ShellSurfaceServices* surfaces = params_.services.surfaces;
  const WindowId surface = surfaces && browser != 0 ? surfaces->FocusedSurfaceWindow(browser) : 0;
  return surface > 0 ? surface : browser;
}

// The result may point into the cache or at `scratch`, so `scratch` must live as long as the
// result is used. Null means that no surface is focused or that no snapshot could be had.
const ixo_framework::WindowSnapshot* IxoShellWindow::FocusedSurfaceSnapshot(
    ixo_framework::WindowSnapshot* scratch) const {
  const WindowId surface = FocusedSurfaceId();
  if (surface == 0 || surface == ActiveBrowserId()) return nullptr;
  if (params_.cache) {
    if (const ixo_framework::WindowSnapshot* cached = params_.cache->Find(surface)) return cached;
  }
  return scratch && GetEngineWindowSnapshot(params_.framework, surface, scratch) ? scratch
                                                                                 : nullptr;
}

bool IxoShellWindow::DismissActiveTabSurface() {
  ShellSurfaceServices* surfaces = params_.services.surfaces;
  IxoSidebarViewAccess* view = hosts_ ? hosts_->sidebar_view() : nullptr;
  const ixo_framework::TabId tab = view ? view->ActiveTabId() : 0;
  // Without a sidebar view the tab is 0 and this returns, so `view` is not null below.
  if (!surfaces || tab <= 0) return false;
  const WindowId browser = ActiveBrowserId();
  if (surfaces->IsReaderTab(tab, view->CurrentUrl()) ||
      surfaces->SurfaceKindsByTab(browser).count(tab) != 0) {
    return surfaces->CloseSurfacesOfTab(tab);
  }
  return surfaces->ClosePeekOverPane(browser, tab);
}

void IxoShellWindow::NoteFieldFocused() {
  // Focus has moved to a field by choice, so ShouldFocusSidePanel must no longer send it back to
  // the panel.
  page_panel_had_focus_ = false;
  NotifyFieldFocus();
}

void IxoShellWindow::NotifyFieldFocus() {
  ixo_framework::IxoFramework* framework = params_.framework;
  const WindowId active = ActiveBrowserId();
  if (framework && active > 0) framework->Op90(active);
  const WindowId focused = FocusedSurfaceId();
  // The comparison keeps one window from being told twice: browser 5 with surface 8 makes two
  // calls, browser 5 alone makes one.
  if (framework && focused != 0 && focused != active) framework->Op90(focused);
}

void IxoShellWindow::FocusPage() {
  const WindowId active = ActiveBrowserId();
  const WindowId focused = FocusedSurfaceId();
  if (focused == active) {
    host_.FocusPresented();
    return;
  }
  ixo_framework::IxoFramework* framework = params_.framework;
  // Only the foreground shell may move the focus; otherwise this would act while the user is in
  // another window.
  if (focused <= 0 || !framework || GetForegroundWindow() != hwnd_) return;
  ShellSurfaceServices* surfaces = params_.services.surfaces;
  HWND surface = surfaces ? surfaces->FocusedSurfaceHwnd(active) : nullptr;
  // A hidden or absent surface window is not given the keyboard focus, but the engine is still
  // told below.
  if (surface && IsWindowVisible(surface)) SetFocus(surface);
  framework->NotifyWindowFocus(focused, true);
}

void IxoShellWindow::FocusOmnibox() {
  page_panel_had_focus_ = false;
  if (!omnibox_session_) return;
  // The floating field opens only in this one layout mode with the sidebar hidden; every other
  // combination focuses the field in place.
  if (layout_mode_ != kIxoShellLayoutPerformance || !sidebar_hidden_) {
    omnibox_session_->FocusField();
  } else {
    omnibox_session_->OpenFloating(false, false);
  }
}

// True means that the surface took the command, even if nothing moved; false leaves it to the
// caller. Forward with no entry ahead does nothing, while back with no entry or no snapshot closes
// surfaces.
bool IxoShellWindow::NavigateSurface(bool forward) {
  ixo_framework::IxoFramework* framework = params_.framework;
  const WindowId surface = FocusedSurfaceId();
  if (!framework || surface == 0 || surface == ActiveBrowserId()) return false;
  ixo_framework::WindowSnapshot scratch;
  const ixo_framework::WindowSnapshot* snapshot = FocusedSurfaceSnapshot(&scratch);
  if (forward) {
    if (snapshot && snapshot->can_go_forward) framework->GoForward(surface);
  } else if (snapshot && snapshot->can_go_back) {
    framework->GoBack(surface);
  } else {
    // Nothing to go back to: the surfaces over the active tab close.
    DismissActiveTabSurface();
  }
  return true;
}

}  // namespace ixo_client
