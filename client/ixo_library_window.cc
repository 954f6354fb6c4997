/*
 * Opens, places and tears down the standalone Library window. OpenLibraryWindow either brings
 * forward the window already open for the same shell, or destroys the one of another shell and
 * builds a new one: frame first, then placement, then view. The active window and its last
 * placement live in function-local statics, so the placement outlasts the window it came from.
 * Teardown runs through OnDestroy, which saves the placement, empties the active slot and destroys
 * the view before the base class finishes.
 */
#include "ixo_library_window.h"

#include "ixo_library_motion.h"
#include "ixo_shell_window.h"

namespace ixo_client {
namespace {

IxoLibraryWindow*& ActiveSlot() {
  static IxoLibraryWindow* active = nullptr;
  return active;
}

}  // namespace

LibraryWindowPlacementRecord& LibraryWindowPlacement() {
  static LibraryWindowPlacementRecord placement;
  return placement;
}

IxoLibraryWindow* ActiveLibraryWindow() { return ActiveSlot(); }

void IxoLibraryWindow::LibraryWindowHost::ViewDestroyed(LibraryView* view) {
  // Only the view the window currently points to clears the pointer; view_ is still null while a
  // new view is being built.
  if (window_.view_ == view) window_.view_ = nullptr;
}

void IxoLibraryWindow::LibraryWindowHost::ActivateOwner() {
  IxoShellWindow* shell = window_.shell_;
  if (!shell || !shell->window_handle()) return;
  // A minimised window taking the foreground would take the keys unseen.
  if (IsIconic(shell->window_handle())) ShowWindow(shell->window_handle(), SW_RESTORE);
  SetForegroundWindow(shell->window_handle());
}

IxoLibraryWindow::~IxoLibraryWindow() {
  // The slot is compared first because it may already be empty or hold a newer window.
  if (ActiveSlot() == this) ActiveSlot() = nullptr;
  if (background_) DeleteObject(background_);
}

void IxoLibraryWindow::OnFrameStyleChanged() {
  if (background_) DeleteObject(background_);
  background_ = CreateSolidBrush(frame_style().background);
}

void IxoLibraryWindow::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  if (background_) FillRect(dc, &client, background_);
  PaintCaption(dc, L"");
}

void IxoLibraryWindow::ApplyContentRect() {
  // WM_SIZE can arrive during creation and placement, before OpenLibraryWindow has set view_, so
  // there may be nothing to place yet.
  if (!view_ || !view_->Hwnd()) return;
  RECT content{};
  ContentRect(&content);
  view_->set_animating(false);
  view_->SyncDpi();
  view_->SetBounds(content);
  view_->Layout();
  view_->ApplyRoundedCorners();
  view_->Invalidate();
}

void IxoLibraryWindow::RememberPlacement() {
  // A minimised window keeps the last rectangle remembered.
  RECT normal{};
  if (NormalRectOfWindow(Hwnd(), &normal)) LibraryWindowPlacement() = {normal, true};
}

LRESULT IxoLibraryWindow::OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                          bool* handled) {
  if (message == WM_GETMINMAXINFO) {
    SIZE minimum{};
    // ptMinTrackSize measures the whole window in pixels, so the client minimum is first converted
    // to an outer size.
    frame().WindowSizeForClient(&minimum, 840, 560);  // DIP
    reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{minimum.cx, minimum.cy};
    *handled = true;
    return 0;
  }
  if (message == WM_CLOSE && Hwnd()) {
    RememberPlacement();
    // With deleteOnDestroy set this can free the object, so nothing after it may touch a member.
    Destroy();
    *handled = true;
    return 0;
  }
  if (message == WM_SIZE) ApplyContentRect();
  return IxoFramedWindow::OnClientMessage(message, wParam, lParam, handled);
}

void IxoLibraryWindow::OnDestroy() {
  RememberPlacement();
  if (ActiveSlot() == this) ActiveSlot() = nullptr;
  // view_ is emptied and the host detached before Destroy, so the dying view does not call back
  // into a window that is halfway through its own teardown.
  if (LibraryView* view = std::exchange(view_, nullptr)) {
    view->set_host(nullptr);
    view->Destroy();
  }
  IxoFramedWindow::OnDestroy();
}

void OpenLibraryWindow(IxoShellWindow* shell, IxoLibrarySection section) {
  if (!shell || !shell->window_handle()) return;
  if (IxoLibraryWindow* open = ActiveSlot(); open && open->Hwnd()) {
    if (open->shell() == shell) {
      if (open->view()) open->view()->SetSection(section, false);
      if (IsIconic(open->Hwnd())) ShowWindow(open->Hwnd(), SW_RESTORE);
      SetForegroundWindow(open->Hwnd());
      return;
    }
    // One standalone window at a time.
    open->Destroy();
  }
  auto* window = new IxoLibraryWindow(shell);
  WindowClassSpec spec;
  spec.className = kLibraryWindowClass;
  spec.cursor = IDC_ARROW;
  IxoFrameOptions options;
  options.captionButtons = 1 | 2 | 4;
  options.captionHeight = 32;
  options.dimWhenInactive = true;
  options.dialogKeys = 0;
  if (!window->Create(spec, 0, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                      RECT{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + 100, CW_USEDEFAULT + 100},
                      nullptr, L"", options)) {
    // deleteOnDestroy is set only at the end, so the failure paths have to delete the window
    // themselves.
    delete window;
    return;
  }
  window->OnFrameStyleChanged();
  const LibraryWindowPlacementRecord& placement = LibraryWindowPlacement();
  if (placement.valid) {
    const RECT& r = placement.rect;
    SetWindowPos(window->Hwnd(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The monitors may have changed since the rectangle was remembered.
    window->ClampToWorkArea();
  } else {
    SIZE size{};
    window->frame().WindowSizeForClient(&size, 1120, 780);  // DIP
    SetWindowPos(window->Hwnd(), nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    window->PlaceOnOwnerMonitor(shell->window_handle());
  }
  auto* view = new LibraryView(shell, window->Hwnd(), &window->view_host());
  if (!view->Hwnd()) {
    delete view;
    window->Destroy();
    delete window;
    return;
  }
  window->view_ = view;
  view->SetSection(section, true);
  window->ApplyContentRect();
  ShowWindow(window->Hwnd(), SW_SHOW);
  view->Show();
  view->FocusIfForeground();
  // Posted rather than sent, so it waits in the queue while the rest of the setup runs.
  PostMessageW(view->Hwnd(), kMsgLibraryFocus, 0, 0);
  view->StartViewTimer();
  SetForegroundWindow(window->Hwnd());
  // From here the window frees itself, so no later path may delete it. The slot is filled last,
  // which keeps a failed attempt from showing up as the active window.
  window->deleteOnDestroy = true;
  ActiveSlot() = window;
}

}  // namespace ixo_client
