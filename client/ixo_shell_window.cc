#include "ixo_shell_window.h"

#include <algorithm>
#include <cwchar>
#include <utility>

#include <windowsx.h>

#include "ixo_shell_theme_sync.h"
#include "ixo_group_overview.h"
#include "ixo_i18n.h"
#include "ixo_keyboard_hook.h"
#include "ixo_library_overlay.h"
#include "ixo_logging.h"
#include "ixo_modal_loop.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_search_tabs_panel.h"
#include "ixo_shell_chrome_state.h"
#include "ixo_shell_slide_wait_host.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_extensions.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_pane_chrome.h"
#include "ixo_shell_window_split.h"
#include "ixo_space_kinds.h"
#include "ixo_tab_switch.h"
#include "ixo_content_slide.h"
#include "ixo_media_card.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

// The shell windows of this process; a window's address never leaves it.
std::map<HWND, IxoShellWindow*>& Shells() {
  static std::map<HWND, IxoShellWindow*> shells;
  return shells;
}

// Set only while CreateWindowExW runs, so the first messages find the object.
IxoShellWindow* g_creating = nullptr;

constexpr int kTopBarHeight = 44;

bool UsableEngineRect(const RECT& r) {
  if (r.right <= r.left || r.bottom <= r.top) return false;
  HMONITOR monitor = MonitorFromRect(&r, MONITOR_DEFAULTTONULL);
  if (!monitor) return false;
  MONITORINFO info{sizeof(info)};
  if (!GetMonitorInfoW(monitor, &info)) return false;
  RECT overlap{};
  if (!IntersectRect(&overlap, &r, &info.rcWork)) return false;
  return overlap.right - overlap.left >= 300 && overlap.bottom - overlap.top >= 200;
}

}  // namespace

IxoShellWindow::IxoShellWindow(const ShellWindowParams& params) : params_(params) {
  DefaultFrameStyle(&style_);
  host_.set_delegate(this);
  slide_ = std::make_unique<IxoContentSlide>([this] {
    return now_ ? now_() : static_cast<int64_t>(GetTickCount64());
  });
  media_card_ = std::make_unique<IxoMediaCard>(*this, [this] {
    return static_cast<uint64_t>(now_ ? now_() : static_cast<int64_t>(GetTickCount64()));
  });
  caps_ = std::make_unique<IxoCornerCaps>(*this);
  bubble_ = std::make_unique<IxoStatusBubble>(*this);
  address_field_ = std::make_unique<IxoStandInAddressField>();
  slide_wait_host_ = std::make_unique<IxoShellSlideWaitHost>(*this);
  slide_wait_ = std::make_unique<IxoSlideCaptureWait>(*slide_wait_host_);
  // A user window handed over without a Space shows the default one: every
  // engine window the window hosts belongs to a Space.
  if (params_.space_id.empty() && !params_.incognito && !params_.agent) {
    if (SpaceOperationsHost* operations = params_.services.operations) {
      params_.space_id = operations->DefaultSpaceId();
    }
    if (params_.space_id.empty()) params_.space_id = "default-space";
  }
  if (!params_.space_id.empty() && !IsIncognitoSpaceId(params_.space_id)) {
    last_user_space_ = params_.space_id;
  }
  if (!params_.handle || !IsWindow(params_.handle)) {
    LOG(ERROR) << "[IxoClient] adopt: invalid browser HWND for browser " << params_.first_window
               << " (slot " << params_.shell_id << ")";
    return;
  }
  CreateShellWindow();
  if (params_.first_window > 0) {
    AttachSpaceBrowser(params_.space_id, params_.first_window, params_.handle);
  }
}

IxoShellWindow::~IxoShellWindow() {
  CloseTabSwitcherFor(this);
  ForgetLibraryShell(this);
  // A lent agent browser goes back before anything is torn down.
  CommitSpaceHandover();
  destroying_ = true;
  living_downloads_.reset();
  CloseCreateSpaceSurfaces();
  CloseSearchTabsPanelFor(this);
  CloseGroupOverviewOfShell(this);
  ReleasePaneChrome();
  menus_.reset();
  hosts_.reset();
  // Hidden and released windows too: none may be destroyed with this window.
  host_.ReleaseAllToDesktop();
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  if (hwnd_) Shells().erase(hwnd_);
  if (ui_font_) DeleteObject(ui_font_);
}

void IxoShellWindow::CreateShellWindow() {
  static const ATOM atom = [] {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &IxoShellWindow::WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kShellWindowClass;
    return RegisterClassExW(&wc);
  }();
  if (!atom) return;

  // The chosen layout shapes the frame computed around the engine window.
  if (ShellPreferencesHost* preferences = params_.services.preferences) {
    const int mode = preferences->LayoutMode();
    if (mode >= kIxoShellLayoutPerformance && mode <= kIxoShellLayoutComfortable) {
      layout_mode_ = static_cast<IxoShellLayoutMode>(mode);
    }
  }
  if (const UINT dpi = GetDpiForWindow(params_.handle)) dpi_ = static_cast<int>(dpi);
  RECT engine{};
  GetWindowRect(params_.handle, &engine);
  const bool engine_visible = IsWindowVisible(params_.handle) != FALSE;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  int width = MulDiv(240 + 1200, dpi_, 96);
  int height = MulDiv(800, dpi_, 96);
  RECT remembered{};
  if (UsableEngineRect(engine) && !params_.agent && params_.preferences &&
      params_.preferences->FindShellFrame(engine, &remembered)) {
    // An engine window back where a shell window once sat around it (a
    // restored session) gets that shell window's frame again.
    x = remembered.left;
    y = remembered.top;
    width = remembered.right - remembered.left;
    height = remembered.bottom - remembered.top;
    placement_by_engine_window_[params_.handle] = engine;
  } else if (UsableEngineRect(engine)) {
    // Placed around the engine window, which keeps its place on screen.
    const int fx = GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
    const int fy = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
    const int ew = engine.right - engine.left, eh = engine.bottom - engine.top;
    const RECT insets = ContentInsets(ew + 2000, eh + 2000);
    x = engine.left - insets.left - fx;
    y = engine.top - insets.top;
    width = ew + insets.left + insets.right + 2 * fx;
    height = eh + insets.top + insets.bottom + fy;
  }
  MONITORINFO info{sizeof(info)};
  if (GetMonitorInfoW(MonitorFromWindow(params_.handle, MONITOR_DEFAULTTOPRIMARY), &info)) {
    const RECT& work = info.rcWork;
    const int ww = work.right - work.left, wh = work.bottom - work.top;
    if (x == CW_USEDEFAULT || x < work.left || y < work.top) {
      const int inset = std::min(std::min(ww, wh) / 8, MulDiv(24, dpi_, 96));
      x = work.left + inset;
      y = work.top + inset;
      width = std::min(width, ww - 2 * inset);
      height = std::min(height, wh - 2 * inset);
    }
  }
  g_creating = this;
  hwnd_ = CreateWindowExW(0, kShellWindowClass, I18nString("shell.window.title"),
                          WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y, width, height, nullptr,
                          nullptr, GetModuleHandleW(nullptr), nullptr);
  g_creating = nullptr;
  if (!hwnd_) return;
  host_.set_shell(hwnd_);
  frame_.set_caption_height(kTopBarHeight);
  frame_.Attach(hwnd_, 7, style_);
  hosts_ = std::make_unique<IxoShellWindowHosts>(*this, params_);
  hosts_->Attach(hwnd_);
  CreateSidebarView();
  CreatePaneChrome();
  menus_ = std::make_unique<IxoShellWindowMenus>(*this);
  menus_->Attach(hwnd_);
  // The engine may show its window only later, when it is already our child.
  if (engine_visible || (!params_.agent && !params_.login_required)) {
    ShowWindow(hwnd_, SW_SHOWNORMAL);
  } else if (!params_.agent) {
    hold_hidden_ = true;
  }
  if (!params_.agent) StartDownloadWatch();
}

IxoShellWindow* IxoShellWindow::FromHwnd(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  DWORD process = 0;
  if (GetWindowThreadProcessId(window, &process) != GetCurrentThreadId() ||
      process != GetCurrentProcessId()) {
    return nullptr;
  }
  wchar_t name[65] = {};
  if (GetClassNameW(window, name, 65) != 14 || wcscmp(name, kShellWindowClass) != 0) {
    return nullptr;
  }
  auto it = Shells().find(window);
  return it == Shells().end() ? nullptr : it->second;
}

HWND IxoShellWindow::window_handle() const {
  return hwnd_ && IsWindow(hwnd_) ? hwnd_ : nullptr;
}

void IxoShellWindow::RefreshChrome() {
  DefaultFrameStyle(&style_);
  if (!window_handle()) return;
  frame_.ApplyFrameStyle(style_);
  InvalidateRect(hwnd_, nullptr, FALSE);
}

// A side button a peek took: it goes back or forward in that surface first.
void IxoShellWindow::SyncActiveBrowser(bool forward) {
  NavigateSurface(forward);
  RefreshLayout();
}

WindowId IxoShellWindow::ActiveBrowserId() const {
  if (host_.current_browser() > 0) return host_.current_browser();
  for (const std::string& space : host_.order()) {
    auto it = host_.spaces().find(space);
    if (it != host_.spaces().end() && it->second > 0) return it->second;
  }
  return 0;
}

bool IxoShellWindow::HostsSpace(const std::string& space_id) const {
  auto it = host_.spaces().find(space_id);
  return it != host_.spaces().end() && it->second > 0;
}

void IxoShellWindow::NoteSpaceShown() {
  const std::string& space = host_.current_space();
  if (!space.empty() && !IsIncognitoSpaceId(space)) last_user_space_ = space;
}

void IxoShellWindow::InvalidateModel() {
  model_dirty_ = true;
  HurryDownloadWatch();
  if (model_refresh_posted_ || !window_handle()) return;
  model_refresh_posted_ = PostMessageW(hwnd_, kMsgModelRefresh, 0, 0) != FALSE;
}

void IxoShellWindow::BringToFront() {
  if (!window_handle()) return;
  if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
  SetForegroundWindow(hwnd_);
}

void IxoShellWindow::AttachSpaceBrowser(const std::string& space_id, WindowId window,
                                        HWND handle) {
  host_.AddSpace(space_id, window, handle, /*present=*/true);
  NoteSpaceShown();
  CompletePendingReveal(space_id, false);
  RefreshLayout();
  InvalidateModel();
  // A browser this one replaced in its Space is closed by the release pump.
  if (window_handle()) PostMessageW(hwnd_, kMsgPumpReleases, 0, 0);
}

void IxoShellWindow::AttachSpaceBrowserInBackground(const std::string& space_id,
                                                    WindowId window, HWND handle) {
  host_.AddSpace(space_id, window, handle, /*present=*/false);
  NoteSpaceShown();
  InvalidateModel();
}

bool IxoShellWindow::RemoveEngineWindow(WindowId window) {
  const bool still = host_.Remove(window);
  NoteSpaceShown();
  RefreshLayout();
  InvalidateModel();
  return still;
}

void IxoShellWindow::NoteDistillable(ixo_framework::TabId tab, bool distillable) {
  const bool changed = distillable ? distillable_.insert(tab).second : distillable_.erase(tab) > 0;
  if (changed) InvalidateModel();
}

void IxoShellWindow::SetLayoutMode(IxoShellLayoutMode mode) {
  if (mode == layout_mode_) return;
  layout_mode_ = mode;
  ApplyLayout();
  RefreshChildren();
}

bool IxoShellWindow::NeedsDefaultSpace() const {
  bool any = false;
  for (const auto& [space, browser] : host_.spaces()) {
    if (browser < 1) continue;
    if (!host_.released().count(browser)) return false;
    any = true;
  }
  return any;
}

void IxoShellWindow::CloseSpace(const std::string& space_id) {
  auto it = host_.spaces().find(space_id);
  if (it == host_.spaces().end()) return;
  const WindowId browser = it->second;
  if (space_id == host_.current_space()) {
    for (const std::string& other : host_.order()) {
      if (other != space_id && host_.Present(other)) break;
    }
    NoteSpaceShown();
  }
  if (browser > 0 && params_.framework) params_.framework->CloseWindow(browser);
}

std::string IxoShellWindow::WindowThemeJson(WindowId window) {
  if (hosts_) return hosts_->ThemeJson(window, window);
  return ThemeJsonFor(CurrentPalette(), window);
}

void IxoShellWindow::ForgetCloseAsked(const std::string& space_id) {
  auto it = host_.spaces().find(space_id);
  if (it != host_.spaces().end()) release_asked_.erase(it->second);
}

void IxoShellWindow::ReleaseSpace(const std::string& space_id) {
  // A fresh release asks the engine again, even a browser that refused before.
  ForgetCloseAsked(space_id);
  host_.Release(space_id);
  if (window_handle()) PostMessageW(hwnd_, kMsgPumpReleases, 0, 0);
}

void IxoShellWindow::DropSpace(const std::string& space_id) {
  ForgetCloseAsked(space_id);
  host_.Drop(space_id);
  if (window_handle()) PostMessageW(hwnd_, kMsgPumpReleases, 0, 0);
}

bool IxoShellWindow::OnWindowTabEvent(WindowId window, int32_t value) {
  if (!ShowBrowser(window, value != 0)) return false;
  InvalidateModel();
  return true;
}

void IxoShellWindow::OnFullscreenChanged(WindowId window, bool fullscreen, const RECT& bounds) {
  host_.SetWindowFullscreen(window, fullscreen, &bounds, params_.agent);
  RefreshLayout();
}

bool IxoShellWindow::QueryFrame(WindowId window, RECT* frame) {
  // The engine anchors its extension bubbles at the extensions button.
  if (!frame || !window_handle() || !host_.HandleOf(window)) return false;
  IxoShellLayout layout;
  ComputeLayout(&layout, false);
  POINT topLeft{}, bottomRight{};
  if (!ExtensionsAnchorRect(layout, hwnd_, &topLeft, &bottomRight)) return false;
  *frame = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  return true;
}

void IxoShellWindow::Close() {
  if (hwnd_ && IsInModalLoop(hwnd_) >= 1) {
    close_pending_ = true;
    if (window_handle()) PostMessageW(hwnd_, kMsgPumpReleases, 0, 0);
    return;
  }
  closing_ = true;
  // Only real browsers can answer; released ones are still open and count.
  std::vector<WindowId> ids;
  for (const auto& [space, browser] : host_.spaces()) {
    if (browser > 0) ids.push_back(browser);
  }
  for (WindowId browser : host_.released()) {
    if (std::find(ids.begin(), ids.end(), browser) == ids.end()) ids.push_back(browser);
  }
  if (params_.framework && !ids.empty()) {
    if (window_handle()) SetTimer(hwnd_, kTimerCloseVeto, kCloseVetoMs, nullptr);
    for (WindowId browser : ids) params_.framework->CloseWindow(browser);
    return;
  }
  // Nothing left to wait for: no window stays closing.
  if (window_handle()) DestroyWindow(hwnd_);
}

void IxoShellWindow::CheckCloseVeto() {
  if (!closing_ || !params_.framework || !window_handle()) return;
  std::vector<WindowId> ids;
  for (const auto& [space, browser] : host_.spaces()) {
    if (browser > 0) ids.push_back(browser);
  }
  for (WindowId browser : host_.released()) {
    if (std::find(ids.begin(), ids.end(), browser) == ids.end() && host_.HandleOf(browser)) {
      ids.push_back(browser);
    }
  }
  bool under_way = false;
  for (WindowId browser : ids) {
    if (params_.framework->Op177(browser) != 2) under_way = true;
  }
  if (under_way || ids.empty()) {
    SetTimer(hwnd_, kTimerCloseVeto, kCloseVetoMs, nullptr);
    return;
  }
  LOG(INFO) << "[IxoClient] window close vetoed; " << ids.size() << " browser(s) stay";
  closing_ = false;
  InvalidateModel();
}

void IxoShellWindow::PumpSpaceReleases() {
  if (!window_handle()) return;
  if (IsInModalLoop(hwnd_) >= 1) {
    SetTimer(hwnd_, kTimerReleaseRetry, 50, nullptr);
    return;
  }
  if (!pending_releases_.empty()) {
    const std::string space = pending_releases_.front();
    pending_releases_.pop_front();
    if (!pending_releases_.empty() || close_pending_) PostMessageW(hwnd_, kMsgPumpReleases, 0, 0);
    ReleaseSpace(space);
    return;
  }
  if (close_pending_) {
    close_pending_ = false;
    Close();
    return;
  }
  if (!params_.framework) return;
  for (auto it = release_asked_.begin(); it != release_asked_.end();) {
    it = host_.released().count(*it) ? std::next(it) : release_asked_.erase(it);
  }
  // Each released browser is asked once: one that refuses (its page asks
  // before being left) stays open rather than being asked again without end.
  for (WindowId browser : host_.released()) {
    if (release_asked_.count(browser) || !host_.HandleOf(browser)) continue;
    release_asked_.insert(browser);
    PostMessageW(hwnd_, kMsgPumpReleases, 0, 0);
    // Closing reaches the coordinator, which removes it from the host.
    params_.framework->CloseWindow(browser);
    return;
  }
}

void IxoShellWindow::CycleFocus(bool backwards) {
  if (!window_handle()) return;
  // The Library over the window goes before the focus moves on.
  if (LibraryOverlayViewHwnd(this)) CloseLibraryOverlay();
  // Two stops: the shell's own chrome and the presented page. Either way
  // round leads to the other one.
  (void)backwards;
  HWND page = host_.presented_handle();
  HWND focus = GetFocus();
  const bool in_page = page && focus && (focus == page || IsChild(page, focus));
  if (in_page || !page) {
    // Cleared first: the shell's WM_SETFOCUS would hand focus back to the page.
    focus_in_active_ = false;
    SetFocus(hwnd_);
  } else {
    focus_in_active_ = true;
    HWND target = GetWindow(page, GW_CHILD);
    SetFocus(target ? target : page);
  }
}

LRESULT CALLBACK IxoShellWindow::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  IxoShellWindow* self = nullptr;
  auto it = Shells().find(hwnd);
  if (it != Shells().end()) {
    self = it->second;
  } else if (g_creating && msg == WM_NCCREATE) {
    self = g_creating;
    self->hwnd_ = hwnd;
    Shells()[hwnd] = self;
  }
  if (!self || self->destroying_) {
    if (!self && msg == WM_TIMER) KillTimer(hwnd, wp);
    if (self && msg == WM_NCDESTROY) Shells().erase(hwnd);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  return self->OnMessage(msg, wp, lp);
}

LRESULT IxoShellWindow::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT frame_result = 0;
  // F10, Alt+F and a lone Alt tap: the application menu opens at its button,
  // before the menu's own commands (where 1099 is a quiet id) see it.
  if (msg == WM_COMMAND && lp == 0 && menus_ &&
      (wp == kCommandAppMenu || wp == MAKEWPARAM(kCommandAppMenu, 1))) {
    menus_->ShowAppMenu();
    return 0;
  }
  if (HandleOmniboxMessage(msg, wp, lp, &frame_result)) return frame_result;
  if (HandleMediaCardInput(msg, lp, &frame_result)) return frame_result;
  if (hosts_ && hosts_->HandleMessage(msg, wp, lp, &frame_result)) return frame_result;
  if (menus_ && menus_->HandleMessage(msg, wp, lp, &frame_result)) return frame_result;
  if (frame_.window() && frame_.HandleMessage(msg, wp, lp, &frame_result)) return frame_result;
  if (hosts_ && hosts_->HandleSidebarInput(msg, wp, lp, &frame_result)) return frame_result;
  if (HandlePaneChromeMessage(msg)) return 0;
  switch (msg) {
    case WM_SIZE:
      RefreshLayout();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint();
      if (params_.on_first_paint && !std::exchange(first_paint_timer_, true)) {
        SetTimer(hwnd_, kTimerFirstPaintSettled, 0, nullptr);
      }
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_SETFOCUS:
      // The Library over the window keeps the keys rather than the page under it.
      if (HWND library = LibraryOverlayViewHwnd(this)) {
        SetFocus(library);
        return 0;
      }
      if (focus_in_active_) {
        if (HWND page = host_.presented_handle()) SetFocus(page);
      }
      return 0;
    case WM_SETTINGCHANGE: {
      const auto* text = reinterpret_cast<const wchar_t*>(lp);
      if (text && wcscmp(text, L"ImmersiveColorSet") == 0) RefreshChrome();
      break;
    }
    case WM_TIMER:
      if (wp == kTimerFirstPaintSettled) {
        KillTimer(hwnd_, wp);
        if (auto painted = std::exchange(params_.on_first_paint, nullptr)) {
          painted(params_.shell_id);
        }
        return 0;
      }
      if (wp == kTimerDownloadWatch) {
        DownloadWatchTick();
        return 0;
      }
      if (wp == kTimerSplitHover) {
        UpdateSplitHover();
        return 0;
      }
      if (wp == kTimerSidebarHandoff) {
        SidebarHandoffTick();
        return 0;
      }
      if (wp == kTimerCloseVeto) {
        KillTimer(hwnd_, wp);
        CheckCloseVeto();
        return 0;
      }
      if (wp == kTimerReleaseRetry) {
        KillTimer(hwnd_, wp);
        PumpSpaceReleases();
        return 0;
      }
      if (wp == kTimerSlide) {
        OnSlideTimer();
        return 0;
      }
      if (wp == kTimerPageColor) {
        PageColorTick();
        return 0;
      }
      break;
    case kMsgSlidePoll:
      OnSlidePoll();
      return 0;
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wp) ? HIWORD(wp) : dpi_;
      if (const auto* suggested = reinterpret_cast<const RECT*>(lp)) {
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      ApplyLayout();
      return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      if (OnWheelMessage(msg, wp, lp)) return 0;
      break;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK: {
      const POINT point{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      if (OnSideButton(point, GET_XBUTTON_WPARAM(wp) == XBUTTON2, false)) return TRUE;
      break;
    }
    case kMsgRestack:
      // The engine window moved in the z-order: the overlays go back on top.
      if (ShellSurfaceServices* surfaces = params_.services.surfaces) {
        surfaces->RestackSurfaces(params_.shell_id);
      }
      bubble_->Raise();
      caps_->Raise();
      RaiseLibraryOverlay(this);
      return 0;
    case kMsgModelRefresh:
      model_refresh_posted_ = false;
      if (model_dirty_) RefreshModelChrome();
      RefreshGroupOverview(this);
      RefreshLibraryForShell(this);
      return 0;
    case kMsgPumpReleases:
      PumpSpaceReleases();
      return 0;
    case kMsgFocusCycle:
      CycleFocus(wp == 1);
      return 0;
    case kMsgTabSwitcherForward:
    case kMsgTabSwitcherReverse:
      ShowTabSwitcher(this, msg == kMsgTabSwitcherForward ? 1 : -1, static_cast<uint32_t>(wp));
      return 0;
    case kMsgTabSwitcherModifierUp:
      CommitTabSwitcher();
      return 0;
    case WM_DESTROY:
      // Children are destroyed after this message: give the engine's back first.
      host_.ReleaseAllToDesktop();
      return 0;
    case WM_NCDESTROY: {
      HWND gone = hwnd_;
      Shells().erase(gone);
      hwnd_ = nullptr;
      host_.set_shell(nullptr);
      // The coordinator defers its own removal; it must not delete us here.
      if (params_.on_window_gone) params_.on_window_gone(params_.shell_id);
      return DefWindowProcW(gone, msg, wp, lp);
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

}  // namespace ixo_client

namespace ixo_client {

std::unique_ptr<IxoHostedShell> CreateIxoShellWindow(const ShellWindowParams& params) {
  return std::make_unique<IxoShellWindow>(params);
}

}  // namespace ixo_client
