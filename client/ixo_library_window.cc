#include "ixo_library_window.h"

#include "ixo_i18n.h"
#include "ixo_library_motion.h"
#include "ixo_library_overlay.h"
#include "ixo_logging.h"
#include "ixo_shell_window.h"

namespace ixo_client {
namespace {

IxoLibraryWindow*& ActiveSlot() {
  static IxoLibraryWindow* window = nullptr;
  return window;
}

}  // namespace

void LibraryWindowHost::ActivateOwner() {
  IxoShellWindow* shell = window_.shell();
  HWND owner = shell ? shell->window_handle() : nullptr;
  if (owner) SetForegroundWindow(GetAncestor(owner, GA_ROOT));
}

void LibraryWindowHost::ForgetView(LibraryView* view) {
  if (window_.view() == view) window_.forget_view();
}

IxoLibraryWindow::IxoLibraryWindow(IxoShellWindow* shell) : shell_(shell) {}

IxoLibraryWindow::~IxoLibraryWindow() {
  if (background_) DeleteObject(background_);
  if (ActiveSlot() == this) ActiveSlot() = nullptr;
}

bool IxoLibraryWindow::Open(IxoLibrarySection section) {
  WindowClassSpec spec;
  spec.className = L"IxoLibraryWindow";
  spec.cursor = IDC_ARROW;
  IxoFrameOptions options;
  options.captionButtons = 1 | 2 | 4;
  options.captionHeight = 32;
  if (!IxoFramedWindow::Create(spec, 0,
                               WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                               RECT{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + 100,
                                    CW_USEDEFAULT + 100},
                               nullptr, I18nString("library.navigation.title"), options)) {
    LOG(ERROR) << "[Library] window creation failed err=" << GetLastError();
    return false;
  }
  RefreshBackgroundBrush();
  SIZE size{};
  frame().WindowSizeForClient(&size, 1120, 780);
  const RECT placed =
      LibraryWindowOpenRect(size, shell_ ? shell_->window_handle() : nullptr);
  SetWindowPos(Hwnd(), nullptr, placed.left, placed.top, placed.right - placed.left,
               placed.bottom - placed.top, SWP_NOZORDER | SWP_NOACTIVATE);
  auto* view = new LibraryView(shell_, Hwnd(), &host_);
  if (!view->Hwnd()) {
    LOG(ERROR) << "[Library] view creation failed in its window";
    delete view;
    return false;
  }
  view_ = view;
  view_->SetSection(section, true);
  PlaceView();
  view_->Show();
  return true;
}

void IxoLibraryWindow::PlaceView() {
  if (!Hwnd() || !view_) return;
  RECT content{};
  ContentRect(&content);
  view_->set_animating(false);
  view_->SyncDpi();
  view_->SetBounds(content);
  view_->Layout();
  view_->Invalidate();
}

void IxoLibraryWindow::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  if (background_) FillRect(dc, &client, background_);
  PaintCaption(dc, I18nString("library.navigation.title"));
}

void IxoLibraryWindow::RefreshBackgroundBrush() {
  if (background_) DeleteObject(background_);
  background_ = CreateSolidBrush(frame_style().background);
  if (Hwnd()) ::InvalidateRect(Hwnd(), nullptr, FALSE);
}

void IxoLibraryWindow::OnDestroy() {
  (void)RememberLibraryWindowPlacement(Hwnd());
  if (LibraryView* view = std::exchange(view_, nullptr)) {
    view->set_host(nullptr);
    if (view->Hwnd()) {
      view->Destroy();
    } else {
      delete view;
    }
  }
  if (background_) DeleteObject(std::exchange(background_, nullptr));
  if (ActiveSlot() == this) ActiveSlot() = nullptr;
  IxoFramedWindow::OnDestroy();
}

LRESULT IxoLibraryWindow::OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                          bool* handled) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      SIZE minimum{};
      frame().WindowSizeForClient(&minimum, 840, 560);
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize = POINT{minimum.cx, minimum.cy};
      *handled = true;
      return 0;
    }
    case WM_SIZE:
      PlaceView();
      break;
    case WM_CLOSE:
      (void)RememberLibraryWindowPlacement(Hwnd());
      Destroy();
      *handled = true;
      return 0;
    default:
      break;
  }
  return IxoFramedWindow::OnClientMessage(message, wParam, lParam, handled);
}

IxoLibraryWindow* ActiveLibraryWindow() { return ActiveSlot(); }

void OpenLibraryWindow(IxoShellWindow* shell, IxoLibrarySection section) {
  if (!shell || !shell->window_handle()) return;
  LibrarySectionMemory()[shell] = section;
  if (IxoLibraryWindow* open = ActiveSlot()) {
    if (open->shell() == shell && open->Hwnd()) {
      if (open->view()) open->view()->SetSection(section, false);
      ShowWindow(open->Hwnd(), IsIconic(open->Hwnd()) ? SW_RESTORE : SW_SHOW);
      SetForegroundWindow(open->Hwnd());
      return;
    }
    ActiveSlot() = nullptr;
    if (open->Hwnd()) DestroyWindow(open->Hwnd());
  }
  auto* window = new IxoLibraryWindow(shell);
  if (!window->Open(section)) {
    if (window->Hwnd()) {
      window->deleteOnDestroy = true;
      DestroyWindow(window->Hwnd());
    } else {
      delete window;
    }
    return;
  }
  window->deleteOnDestroy = true;
  ActiveSlot() = window;
  ShowWindow(window->Hwnd(), SW_SHOW);
  SetForegroundWindow(window->Hwnd());
  if (window->view()) {
    window->view()->FocusIfForeground();
    PostMessageW(window->view()->Hwnd(), kMsgLibraryFocus, 0, 0);
    window->view()->StartViewTimer();
  }
}

void CloseLibraryWindowOf(IxoShellWindow* shell) {
  IxoLibraryWindow* open = ActiveSlot();
  if (open && open->shell() == shell && open->Hwnd()) DestroyWindow(open->Hwnd());
}

}  // namespace ixo_client
