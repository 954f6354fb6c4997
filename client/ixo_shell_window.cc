#include "ixo_shell_window.h"

#include <algorithm>
#include <cwchar>
#include <utility>

#include <windowsx.h>

#include "ixo_agent_overlay.h"
#include "ixo_agent_overlay_raise.h"
#include "ixo_app_icon.h"
#include "ixo_animator.h"
#include "ixo_drag_image.h"
#include "ixo_feedback_window.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_shell_theme_sync.h"
#include "ixo_shell_window_automation.h"
#include "ixo_group_overview.h"
#include "ixo_i18n.h"
#include "ixo_keyboard_hook.h"
#include "ixo_library_overlay.h"
#include "ixo_logging.h"
#include "ixo_modal_loop.h"
#include "ixo_notification_cards.h"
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
#include "ixo_startup_timeline.h"
#include "ixo_tab_switch.h"
#include "ixo_window_boundary.h"
#include "ixo_content_slide.h"
#include "ixo_media_card.h"
#include "ixo_page_screenshot.h"
#include "ixo_screenshot_area_overlay.h"
#include "ixo_screenshot_editor.h"
#include "ixo_window_effects.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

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

// Wine raises the X window of the window it gives the focus to, and the
// exposure that follows puts the window above every window it covers, its
// own dialogs too (the feedback form, a prompt), without a message to either.
// A dialog of `shell` found below it goes back above it, in the order it had.
// Answers whether `shell` owns a shown dialog at all.
bool KeepOwnedDialogsAbove(HWND shell) {
  bool owns = false;
  bool past = false;
  std::vector<HWND> below;
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == shell) {
      past = true;
      continue;
    }
    if (GetWindow(w, GW_OWNER) != shell || !IsWindowVisible(w)) continue;
    // The window's own popups (chip, grip, island) keep the places they are given.
    if (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_NOACTIVATE) continue;
    owns = true;
    if (past) below.push_back(w);
  }
  for (auto it = below.rbegin(); it != below.rend(); ++it) {
    SetWindowPos(*it, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  return owns;
}

}  // namespace

IxoShellWindow::IxoShellWindow(const ShellWindowParams& params) : params_(params) {
  DefaultFrameStyle(&style_);
  host_.set_delegate(this);
  media_card_ = std::make_unique<IxoMediaCard>(*this, [this] {
    return static_cast<uint64_t>(now_ ? now_() : static_cast<int64_t>(GetTickCount64()));
  });
  caps_ = std::make_unique<IxoCornerCaps>(*this);
  bubble_ = std::make_unique<IxoStatusBubble>(*this);
  host_.set_status_bubble(bubble_.get());
  slide_wait_host_ = std::make_unique<IxoShellSlideWaitHost>(*this);
  slide_ = std::make_unique<IxoContentSlide>(slide_wait_host_.get());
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
  // Without a window the engine's own stays as it is: taken in, it would lose
  // its frame with no parent to show it.
  if (!hwnd_) return;
  if (params_.first_window > 0) {
    AttachSpaceBrowser(params_.space_id, params_.first_window, params_.handle);
  }
  // The window's first browser is adopted without notices; the coordinator
  // and the engine learn its Space here. Private and agent windows keep theirs.
  if (params_.first_window > 0 && !params_.incognito && !params_.agent) {
    if (!IsIncognitoSpaceId(params_.space_id)) {
      SpaceBrowserChanged(params_.space_id, params_.first_window);
    }
    if (params_.framework) {
      params_.framework->SetWindowSpace(params_.first_window, params_.space_id.c_str());
    }
  }
  // The watch starts once the window holds its first browser: the model
  // changes of taking it in are no reason to poll fast.
  if (params_.agent) {
    ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  } else {
    StartDownloadWatch();
  }
  LOG(INFO) << "[IxoClient] " << (params_.agent ? "agent " : "") << "shell window "
            << params_.shell_id << " browser=" << params_.first_window
            << " shell_hwnd=" << static_cast<const void*>(hwnd_)
            << " browser_hwnd=" << static_cast<const void*>(params_.handle);
}

IxoShellWindow::~IxoShellWindow() {
  // From here on the window procedure hands every message to the default one:
  // the teardown below moves focus and destroys windows.
  destroying_ = true;
  veil_.reset();
  media_card_.reset();
  living_downloads_.reset();
  // Their steps reach into this object.
  IxoAnimator& animator = IxoAnimator::Current();
  animator.Cancel(std::exchange(downloads_watch_.pulseAnimation, 0));
  animator.Cancel(std::exchange(downloads_watch_.revealAnimation, 0));
  // A lent agent browser goes back before anything is torn down, also while
  // it is still shown here.
  GiveBackLentBrowsers();
  // The drag picture is owned by this window; it goes before the drag that
  // would slide it back.
  if (hwnd_) DestroyDragImageOf(hwnd_);
  CloseCreateSpaceSurfaces();
  CloseGroupOverviewOfShell(this);
  CloseAgentOverlayForShell(this);
  ForgetLibraryShell(this);
  CloseTabSwitcherFor(this);
  CancelPageCaptureForWindow(this);
  ScreenshotEditorShellClosed(this);
  CloseSearchTabsPanelFor(this);
  if (omnibox_session_) omnibox_session_->CloseFloating(/*focusPage=*/false);
  ReleasePaneChrome();
  if (automation_) automation_->Release();
  menus_.reset();
  hosts_.reset();
  // Hidden and released windows too: none may be destroyed with this window.
  host_.ReleaseAllToDesktop();
  if (hwnd_ && IsWindow(hwnd_)) {
    KillTimer(hwnd_, kTimerReleaseRetry);
    DestroyWindow(hwnd_);
  }
  // A window that outlives this object no longer finds it.
  if (hwnd_ && IsWindow(hwnd_)) SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  if (ui_font_) DeleteObject(ui_font_);
}

void IxoShellWindow::CreateShellWindow() {
  // Registered once per process. A class that could not be registered fails
  // the creation below, which logs why.
  [[maybe_unused]] static const ATOM atom = [] {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &IxoShellWindow::WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = LoadAppIcon(32);
    wc.hIconSm = LoadAppIcon(16);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kShellWindowClass;
    return RegisterClassExW(&wc);
  }();

  // The chosen layout shapes the frame computed around the engine window.
  if (ShellPreferencesHost* preferences = params_.services.preferences) {
    const int mode = preferences->LayoutMode();
    if (mode >= kIxoShellLayoutPerformance && mode <= kIxoShellLayoutComfortable) {
      layout_mode_ = static_cast<IxoShellLayoutMode>(mode);
    }
  }
  if (const UINT dpi = GetDpiForWindow(params_.handle)) dpi_ = static_cast<int>(dpi);
  // The stored sidebar width sizes the new window and its frame.
  if (ShellPreferencesHost* preferences = params_.services.preferences) {
    sidebar_width_ = std::clamp(preferences->SidebarWidth(), 193, 500);
  }
  RECT engine{};
  GetWindowRect(params_.handle, &engine);
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  int width = MulDiv(sidebar_width_ + 1200, dpi_, 96);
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
    const int fx = GetSystemMetricsForDpi(SM_CXFRAME, dpi_) +
                   GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi_);
    const int fy = GetSystemMetricsForDpi(SM_CYFRAME, dpi_) +
                   GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi_);
    // The page's own insets in the chosen layout: a fixed top bar would move
    // the page in the performance layout, whose page starts at the top.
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
  bool anchored = false;
  if (!params_.agent) anchored = PlaceAtAnchor(&x, &y, &width, &height);
  // An incognito window steps off the windows already open.
  if (params_.incognito && !params_.agent && !anchored) {
    CascadeIncognito(&x, &y, &width, &height);
  }
  DWORD ex_style = 0;
  if (params_.agent) {
    // An agent works off screen in a window that never takes the activation;
    // it is brought over the user's window only to be watched.
    width = MulDiv(sidebar_width_ + 1400, dpi_, 96);
    height = MulDiv(900, dpi_, 96);
    x = y = -32000;
    ex_style = WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
  }
  MarkStartup("shell: create window");
  hwnd_ = CreateWindowExW(ex_style, kShellWindowClass, L"Ixo",
                          WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y, width, height, nullptr,
                          nullptr, GetModuleHandleW(nullptr), this);
  if (!hwnd_) {
    LOG(ERROR) << "[IxoClient] shell CreateWindowEx failed err=" << GetLastError();
    return;
  }
  host_.set_shell(hwnd_);
  frame_.set_caption_height(kTopBarHeight);
  frame_.Attach(hwnd_, 7, style_);
  // The size was computed at the engine window's DPI; a window that landed on
  // a monitor of another DPI takes its own and scales to it.
  const int window_dpi = static_cast<int>(GetDpiForWindow(hwnd_));
  if (!params_.agent && window_dpi > 0 && window_dpi != dpi_) {
    const int old_dpi = std::exchange(dpi_, window_dpi);
    if (ui_font_) DeleteObject(std::exchange(ui_font_, nullptr));
    RefreshChromeMetrics();
    RECT frame{};
    MONITORINFO monitor{sizeof(monitor)};
    if (GetWindowRect(hwnd_, &frame) &&
        GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor)) {
      const SIZE size = ScaleCreatedWindowSize(frame, old_dpi, window_dpi, monitor.rcWork);
      SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  hosts_ = std::make_unique<IxoShellWindowHosts>(*this, params_);
  hosts_->Attach(hwnd_);
  automation_ = std::make_unique<IxoShellAutomationHost>();
  automation_->Attach(hwnd_, &hosts_->hit_rects());
  CreateSidebarView();
  CreatePaneChrome();
  menus_ = std::make_unique<IxoShellWindowMenus>(*this);
  menus_->Attach(hwnd_);
  MarkStartup("shell: window built, to be shown");
  // Shown once the engine shows its browser, and not before access is granted.
  hold_hidden_ = params_.login_required && !params_.agent;
}

bool IxoShellWindow::PlaceAtAnchor(int* x, int* y, int* width, int* height) {
  ShellAppServices* app = params_.services.app;
  const std::optional<POINT> anchor = app ? app->TakeNewWindowAnchor() : std::nullopt;
  if (!anchor) return false;
  MONITORINFO info{sizeof(info)};
  if (!GetMonitorInfoW(MonitorFromPoint(*anchor, MONITOR_DEFAULTTONEAREST), &info)) return false;
  const RECT& work = info.rcWork;
  const int ww = work.right - work.left, wh = work.bottom - work.top;
  if (ww < 2 || wh < 2) return false;
  *width = std::min(*width, ww);
  *height = std::min(*height, wh);
  // The point keeps its relative place in the window that it has on the
  // work area: a window opened near a corner grows away from it.
  const double fx = std::clamp(static_cast<double>(anchor->x - work.left) / ww, 0.0, 1.0);
  const double fy = std::clamp(static_cast<double>(anchor->y - work.top) / wh, 0.0, 1.0);
  *x = anchor->x - static_cast<int>(*width * fx);
  *y = anchor->y - static_cast<int>(*height * fy);
  *x = std::max(std::min(*x, static_cast<int>(work.right) - *width), static_cast<int>(work.left));
  *y = std::max(std::min(*y, static_cast<int>(work.bottom) - *height), static_cast<int>(work.top));
  return true;
}

namespace {

bool IsShellClass(HWND window) {
  wchar_t name[32] = {};
  return GetClassNameW(window, name, 32) > 0 && wcscmp(name, kShellWindowClass) == 0;
}

bool IsOwnVisibleShell(HWND window) {
  return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() &&
         IsWindowVisible(window) && !IsIconic(window) && IsShellClass(window);
}

}  // namespace

void IxoShellWindow::CascadeIncognito(int* x, int* y, int* width, int* height) {
  const int step = MulDiv(22, dpi_, 96);
  // The topmost shell window of this thread gives the start.
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (!IsOwnVisibleShell(w)) continue;
    RECT r{};
    if (IsZoomed(w)) {
      WINDOWPLACEMENT placement{sizeof(placement)};
      if (GetWindowPlacement(w, &placement)) r = placement.rcNormalPosition;
    } else {
      GetWindowRect(w, &r);
    }
    if (r.right > r.left && r.bottom > r.top) {
      *x = r.left;
      *y = r.top;
      *width = r.right - r.left;
      *height = r.bottom - r.top;
    }
    break;
  }
  if (*x == CW_USEDEFAULT) return;
  // Step off every shell window already sitting at the spot.
  for (int i = 0; i < 32; ++i) {
    bool taken = false;
    for (HWND w = GetTopWindow(nullptr); w && !taken; w = GetWindow(w, GW_HWNDNEXT)) {
      if (!IsOwnVisibleShell(w) || IsZoomed(w)) continue;
      RECT r{};
      GetWindowRect(w, &r);
      taken = std::abs(r.left - *x) < step && std::abs(r.top - *y) < step;
    }
    if (!taken) break;
    *x += step;
    *y += step;
  }
  const POINT at{*x, *y};
  MONITORINFO info{sizeof(info)};
  if (!GetMonitorInfoW(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &info)) return;
  const RECT& work = info.rcWork;
  *width = std::min(*width, static_cast<int>(work.right - work.left));
  *height = std::min(*height, static_cast<int>(work.bottom - work.top));
  *x = std::max(std::min(*x, static_cast<int>(work.right) - *width), static_cast<int>(work.left));
  *y = std::max(std::min(*y, static_cast<int>(work.bottom) - *height), static_cast<int>(work.top));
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
  return reinterpret_cast<IxoShellWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

HWND IxoShellWindow::window_handle() const {
  return hwnd_ && IsWindow(hwnd_) ? hwnd_ : nullptr;
}

void IxoShellWindow::RefreshChrome() {
  DefaultFrameStyle(&style_);
  // A minimised window is brought into line by the layout of its restore.
  if (!window_handle() || IsIconic(hwnd_)) return;
  frame_.ApplyFrameStyle(style_);
  // The update button comes and goes with the updater's flag.
  RefreshChromeMetrics();
  // The sidebar width, the bookmarks bar and the bottom bar move the page.
  RefreshLayout();
  InvalidateModel();
  RefreshAddressText();
  InvalidateRect(hwnd_, nullptr, FALSE);
}

// A side button a peek took: it goes back or forward in that surface first.
void IxoShellWindow::SyncActiveBrowser(bool forward) {
  NavigateSurface(forward);
  RefreshLayout();
}

WindowId IxoShellWindow::ActiveBrowserId() const { return host_.current_browser(); }

bool IxoShellWindow::HostsSpace(const std::string& space_id) const {
  auto it = host_.spaces().find(space_id);
  return it != host_.spaces().end() && it->second > 0;
}

void IxoShellWindow::NoteSpaceShown() {
  const std::string& space = host_.current_space();
  // A watched agent's Space is lent, never the window's own.
  if (!space.empty() && !IsIncognitoSpaceId(space) && !IsAgentSpaceId(space)) {
    last_user_space_ = space;
  }
}

void IxoShellWindow::InvalidateModel() {
  model_dirty_ = true;
  HurryDownloadWatch();
  if (model_refresh_posted_ || !window_handle()) return;
  model_refresh_posted_ = PostMessageW(hwnd_, kMsgModelRefresh, 0, 0) != FALSE;
}

void IxoShellWindow::BringToFront() {
  // Held behind the gate it stays out of sight; made the foreground there it
  // would take the keys from the first-run window.
  if (!window_handle() || hold_hidden_) return;
  if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
  SetForegroundWindow(hwnd_);
}

void IxoShellWindow::AttachSpaceBrowser(const std::string& space_id, WindowId window,
                                        HWND handle) {
  host_.AddSpace(space_id, window, handle, /*present=*/true);
  NoteSpaceShown();
  // A Space created from the form is in: its preview colours go.
  if (host_.current_space() == space_id) EndCreateSpacePreview();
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
  if (!changed) return;
  // The reader button comes or goes; the paint lays the field out again.
  RefreshChromeMetrics();
  if (window_handle()) InvalidateRect(hwnd_, nullptr, FALSE);
}

void IxoShellWindow::SetLayoutMode(IxoShellLayoutMode mode) {
  if (mode == layout_mode_) return;
  layout_mode_ = mode;
  ApplyLayout();
  RefreshChildren();
}

bool IxoShellWindow::NeedsDefaultSpace() const { return host_.AllReleased(); }

void IxoShellWindow::CloseSpace(const std::string& space_id) {
  auto it = host_.spaces().find(space_id);
  if (it == host_.spaces().end()) return;
  const WindowId browser = it->second;
  // Inside a modal loop the Space is closed once the loop has ended.
  if (DeferSpaceRelease(space_id)) return;
  if (space_id == host_.current_space()) {
    const std::vector<std::string>& order = host_.order();
    auto other = std::find_if(order.begin(), order.end(), [&](const std::string& id) {
      return id != space_id && host_.spaces().count(id) != 0;
    });
    if (other != order.end()) host_.Present(*other);
    NoteSpaceShown();
  }
  if (browser > 0 && params_.framework) params_.framework->CloseWindow(browser);
}

std::string IxoShellWindow::WindowThemeJson(WindowId window) {
  // A side surface answers with the theme of the browser it belongs to, as
  // the theme notice it was sent.
  WindowId browser = window;
  ShellSurfaceServices* surfaces = params_.services.surfaces;
  for (const auto& [space, hosted] : host_.spaces()) {
    if (hosted == window) break;
    std::vector<WindowId> owned;
    if (hosted > 0 && surfaces) surfaces->SurfaceWindowsOf(hosted, &owned);
    if (std::find(owned.begin(), owned.end(), window) != owned.end()) {
      browser = hosted;
      break;
    }
  }
  if (hosts_) return hosts_->ThemeJson(browser, window);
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

void IxoShellWindow::OpenFeedback() {
  // The engine's own feedback request and automation take the menu's way.
  if (menus_) menus_->commands().Execute(IxoCommand::kReportIssue);
}

bool IxoShellWindow::OnWindowTabEvent(WindowId window, int32_t value) {
  if (!ShowBrowser(window, value != 0)) return false;
  InvalidateModel();
  return true;
}

void IxoShellWindow::OnFullscreenChanged(WindowId window, bool fullscreen, const RECT& bounds) {
  host_.SetWindowFullscreen(window, fullscreen, &bounds, params_.agent);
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
  // The Space is saved once, at the first close: a close asked again while
  // the engine closes only asks the engine again.
  const bool reports = !params_.agent && !params_.incognito;
  if (!closing_ && reports && params_.services.spaces) {
    const std::string& space = host_.current_space();
    // "agentspace-" alone already names an agent's Space.
    if (space.rfind("agentspace-", 0) != 0) params_.services.spaces->SaveSpace(space);
  }
  closing_ = true;
  // A watched agent's browser is only lent: it goes back to the agent's
  // window rather than being closed with this one's.
  GiveBackLentBrowsers();
  // Only real browsers can answer; released ones are still open and count.
  std::vector<WindowId> ids;
  std::vector<WindowId> spaces;
  for (const auto& [space, browser] : host_.spaces()) {
    if (browser < 1) continue;
    spaces.push_back(browser);
    ids.push_back(browser);
  }
  for (WindowId browser : host_.released()) {
    if (std::find(ids.begin(), ids.end(), browser) == ids.end()) ids.push_back(browser);
  }
  if (params_.framework && !ids.empty()) {
    if (window_handle()) SetTimer(hwnd_, kTimerCloseVeto, kCloseVetoMs, nullptr);
    // The engine's close record, which undo-close and restore read, is made
    // before the first browser goes.
    if (reports && params_.services.operations) {
      params_.services.operations->RecordWindowClose(spaces, ActiveBrowserId());
    }
    for (WindowId browser : ids) params_.framework->CloseWindow(browser);
    return;
  }
  // Nothing left to wait for: no window stays closing.
  if (window_handle()) DestroyWindow(hwnd_);
}

void IxoShellWindow::CheckCloseVeto() {
  if (!closing_ || !params_.framework || !window_handle()) return;
  // The Spaces' browsers decide: a released one the window no longer shows
  // does not hold the window in its close.
  std::vector<WindowId> ids;
  for (const auto& [space, browser] : host_.spaces()) {
    if (browser > 0) ids.push_back(browser);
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
  PresentOwnSpaceAfterVeto();
  // The close record goes back: the windows it names stay open.
  if (!params_.agent && !params_.incognito && params_.services.operations) {
    params_.services.operations->TakeBackWindowClose(ids, ActiveBrowserId());
  }
  InvalidateModel();
  // Left open behind the gate, the ended session's window would stay on
  // screen over it: it waits hidden, as the others do, for the next grant.
  if (std::exchange(gate_came_while_closing_, false)) HideForGate();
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
    // The close put off by the loop: another Space comes in first when this
    // one is in front, then the engine closes its browser.
    CloseSpace(space);
    return;
  }
  if (close_pending_) {
    close_pending_ = false;
    Close();
    return;
  }
  if (!params_.framework) return;
  // With nothing else left to show, the released browsers stay until the
  // Space that takes their place comes in.
  if (host_.AllReleased()) return;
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

bool IxoShellWindow::AddressFieldHasFocus() {
  return omnibox_session_ && omnibox_session_->MainField() && omnibox_session_->HasFocus();
}

bool IxoShellWindow::FocusPageZone() {
  HWND page = host_.presented_handle();
  if (!page || !IsWindow(page)) return false;
  focus_in_active_ = true;
  HWND target = GetWindow(page, GW_CHILD);
  SetFocus(target ? target : page);
  return true;
}

void IxoShellWindow::FocusPageForCycle() {
  // The page shown takes the keys as on any other return to it: the new tab
  // page over it keeps them in its field, else the engine's window takes
  // them and hears it has them.
  HWND page = host_.presented_handle();
  host_.FocusPresented();
  HWND focus = GetFocus();
  focus_in_active_ = page && focus && (focus == page || IsChild(page, focus));
}

bool IxoShellWindow::FocusAddressZone() {
  HWND field = omnibox_session_ ? omnibox_session_->MainField() : nullptr;
  if (!field || !IsWindowVisible(field)) return false;
  // Cleared first: the shell's WM_SETFOCUS would hand focus back to the page.
  // The docked field itself, not the floating bar an edit command opens.
  focus_in_active_ = false;
  SetFocus(field);
  return AddressFieldHasFocus();
}

void IxoShellWindow::CycleFocus(WPARAM direction) {
  if (!window_handle()) return;
  // The Library over the window goes before the focus moves on.
  const bool libraryClosing = LibraryOverlayViewHwnd(this) != nullptr;
  if (libraryClosing) CloseLibraryOverlay();
  IxoSidebarViewAccess* view = hosts_ ? hosts_->sidebar_view() : nullptr;
  if (!view) return;
  // The closing Library's dimming hides a wanted field only until it goes:
  // the field takes the keys now and shows with them then.
  auto address = [&] {
    HWND field = omnibox_session_ ? omnibox_session_->MainField() : nullptr;
    if (libraryClosing && field && !IsWindowVisible(field) && AddressFieldWanted()) {
      IxoShellLayout layout;
      ComputeLayout(&layout, false);
      if (!IsRectEmpty(&layout.urlField)) {
        focus_in_active_ = false;
        SetFocus(field);
        return AddressFieldHasFocus();
      }
    }
    return FocusAddressZone();
  };
  enum Zone { kAddress, kSidebar, kPage };
  const Zone zone = AddressFieldHasFocus()     ? kAddress
                    : view->HasKeyboardFocus() ? kSidebar
                                               : kPage;
  auto sidebar = [&] {
    focus_in_active_ = false;
    return view->TakeKeyboardFocus();
  };
  // Every move out of the sidebar first ends its keyboard navigation.
  if (zone == kSidebar) view->LeaveKeyboardFocus();
  if (direction == 2) {
    // Come after the window lost the front: focusing the page now would take
    // the front back from the window the person went to. The page has the
    // focus when this window comes back.
    if (GetActiveWindow() != hwnd_) {
      remembered_focus_zone_ = kFocusZoneNone;
      return;
    }
    FocusPageForCycle();
    return;
  }
  const bool backward = direction == 1;
  switch (zone) {
    case kAddress:
      if (backward || !sidebar()) FocusPageForCycle();
      break;
    case kSidebar:
      if (backward ? !address() : true) FocusPageForCycle();
      break;
    case kPage:
      if (backward) {
        if (!sidebar() && !address()) FocusPageForCycle();
      } else if (!address() && !sidebar()) {
        FocusPageForCycle();
      }
      break;
  }
}

bool IxoShellWindow::GetBounds(int* x, int* y, int* width, int* height) const {
  RECT r{};
  if (!window_handle() || !GetWindowRect(hwnd_, &r)) return false;
  if (x) *x = r.left;
  if (y) *y = r.top;
  if (width) *width = r.right - r.left;
  if (height) *height = r.bottom - r.top;
  return true;
}

bool IxoShellWindow::SetBounds(int x, int y, int width, int height) {
  if (!window_handle()) return false;
  const bool before = std::exchange(programmatic_move_, true);
  const bool moved =
      SetWindowPos(hwnd_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
  programmatic_move_ = before;
  return moved;
}

void IxoShellWindow::NoteHitRectsChanged() {
  if (automation_) automation_->NoteHitRectsChanged();
}

void IxoShellWindow::NotifySidebarFocus(int index, bool raise) {
  if (automation_) automation_->NotifyFocus(index, raise);
}

namespace {

int FrameX(int dpi) {
  return GetSystemMetricsForDpi(SM_CXFRAME, dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
}
int FrameY(int dpi) {
  return GetSystemMetricsForDpi(SM_CYFRAME, dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
}

}  // namespace

void IxoShellWindow::OnGetMinMaxInfo(MINMAXINFO* info) {
  // A fullscreen page takes the rectangle the engine gives, and an agent's
  // window the one of the window it is shown over.
  if (!info || !size_floor_ || params_.agent || host_.window_fullscreen()) return;
  ShellLayoutInput input;
  FillLayoutInput(&input, false);
  // Narrow enough to keep the page usable beside a docked sidebar, and the
  // balanced layout's address field at its smallest useful width.
  const bool docked = !sidebar_hidden_ && layout_mode_ != kIxoShellLayoutComfortable;
  const int floor = MulDiv(docked ? 400 + sidebar_width_ : 400, dpi_, 96);
  const int width =
      std::max(ShellLayoutCalculator::MinimumShellWidth(input), floor) + 2 * FrameX(dpi_);
  const int height = FrameY(dpi_) + MulDiv(320, dpi_, 96);
  info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, width);
  info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, height);
}

void IxoShellWindow::OnDpiChanged(WPARAM wp, const RECT* suggested) {
  if (const int dpi = LOWORD(wp)) dpi_ = dpi;
  // Fonts and measured widths are stamped with the DPI.
  if (ui_font_) DeleteObject(std::exchange(ui_font_, nullptr));
  RefreshChromeMetrics();
  // A move the window makes itself keeps the size it asked for.
  if (suggested && !programmatic_move_) {
    RECT target = *suggested;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    MONITORINFO info{sizeof(info)};
    if (IsZoomed(hwnd_) &&
        GetMonitorInfoW(MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST), &info)) {
      target = info.rcWork;
      InflateRect(&target, FrameX(dpi_), FrameY(dpi_));
      flags |= SWP_FRAMECHANGED;
    }
    SetWindowPos(hwnd_, nullptr, target.left, target.top, target.right - target.left,
                 target.bottom - target.top, flags);
  }
  ApplyLayout();
  RefreshChildren();
  // An open menu keeps its items until it closes.
  if (IsInModalLoop(hwnd_) < 1) RebuildAppMenu();
}

void IxoShellWindow::OnSettingChange(UINT msg, WPARAM wp, LPARAM lp) {
  const auto* text = reinterpret_cast<const wchar_t*>(lp);
  // The look is sent again whole, not only what changed since the last time.
  if (appearance_) appearance_->ForgetApplied();
  if (msg == WM_SETTINGCHANGE &&
      (wp == SPI_SETNONCLIENTMETRICS || (text && wcscmp(text, L"WindowMetrics") == 0))) {
    if (ui_font_) DeleteObject(std::exchange(ui_font_, nullptr));
    RefreshChromeMetrics();
    RefreshChildren();
    if (IsInModalLoop(hwnd_) < 1) RebuildAppMenu();
  }
  // The caption buttons are drawn again too. The look and the page's place
  // follow; the rest of the chrome (an open address popup, the status text,
  // the model) stays as it is.
  if (hosts_) hosts_->caption().ForgetRendering();
  ApplyWindowAppearance();
  IxoShellLayout layout;
  ComputeLayout(&layout, false);
  PlaceBrowser(layout);
  if (hosts_) hosts_->SyncWindowColors();
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void IxoShellWindow::OnDeactivate(HWND activated) {
  IxoSidebarViewAccess* view = hosts_ ? hosts_->sidebar_view() : nullptr;
  remembered_focus_zone_ = AddressFieldHasFocus()                 ? kFocusZoneAddress
                           : view && view->HasKeyboardFocus()     ? kFocusZoneSidebar
                           : IsSidePanelFocused()                 ? kFocusZoneSidePanel
                                                                  : kFocusZoneNone;
  // A tool window of this one (a floating panel) keeps the caption active.
  if (activated && GetAncestor(activated, GA_ROOTOWNER) == hwnd_ &&
      (GetWindowLongPtrW(activated, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)) {
    DefWindowProcW(hwnd_, WM_NCACTIVATE, TRUE, 0);
    return;
  }
  // Otherwise the pages lose the focus: the page, the surface shown for it
  // and a side panel that held the focus.
  ixo_framework::IxoFramework* framework = params_.framework;
  if (!framework) return;
  NotifyFieldFocus();
  const WindowId browser = ActiveBrowserId();
  if (browser > 0) framework->NotifyWindowFocus(browser, false);
  const WindowId surface = FocusedSurfaceId();
  if (surface > 0 && surface != browser) framework->NotifyWindowFocus(surface, false);
  ShellSurfaceServices* surfaces = params_.services.surfaces;
  if (remembered_focus_zone_ == kFocusZoneSidePanel && surfaces) {
    const WindowId panel = surfaces->VisiblePanelWindowFor(browser);
    if (panel > 0) framework->NotifyWindowFocus(panel, false);
  }
}

bool IxoShellWindow::RestoreFocusZone() {
  const int zone = std::exchange(remembered_focus_zone_, kFocusZoneNone);
  IxoSidebarViewAccess* view = hosts_ ? hosts_->sidebar_view() : nullptr;
  switch (zone) {
    case kFocusZoneAddress:
      return FocusAddressZone();
    case kFocusZoneSidePanel:
      return FocusSidePanel();
    case kFocusZoneSidebar:
      focus_in_active_ = false;
      return view && view->TakeKeyboardFocus();
    default:
      return false;
  }
}

LRESULT IxoShellWindow::OnMouseActivate() {
  POINT cursor{};
  if (!GetCursorPos(&cursor) || !ScreenToClient(hwnd_, &cursor)) return MA_ACTIVATE;
  IxoShellLayout layout;
  ComputeLayout(&layout, false);
  if (!PtInRect(&layout.content, cursor)) return MA_ACTIVATE;
  HWND page = host_.presented_handle();
  // Overlays over the page and internal pages keep the focus where it goes.
  if (!page || IsGroupOverviewOpen() || IsLibraryOverlayOpen() || IsAreaOverlayOpen(this) ||
      IsScreenshotEditorOpenFor(this))
    return MA_ACTIVATE;
  if (PaneChrome* panes = pane_chrome(); panes && panes->IsNewTabPageOpen()) return MA_ACTIVATE;
  focus_in_active_ = true;
  page_panel_had_focus_ = false;
  SetFocus(page);
  if (params_.framework && ActiveBrowserId() > 0) {
    params_.framework->NotifyWindowFocus(ActiveBrowserId(), true);
  }
  return MA_ACTIVATE;
}

void IxoShellWindow::OnActivateApp(bool active) {
  if (ShellAppServices* app = params_.services.app) app->NoteAppActivation(active);
  app_active_ = active;
  app_active_known_ = true;
  // The acrylic standing in for a system backdrop shows only in the
  // foreground: the look, and the page card's corners with it, follow.
  if (appearance_ && appearance_->follows_foreground()) {
    ApplyWindowAppearance();
    IxoShellLayout layout;
    ComputeLayout(&layout, false);
    PlaceBrowser(layout);
    InvalidateRect(hwnd_, nullptr, FALSE);
  }
  if (!active) DefWindowProcW(hwnd_, WM_NCACTIVATE, FALSE, 0);
}

LRESULT CALLBACK IxoShellWindow::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  // The object comes with WM_NCCREATE; messages before it and after
  // WM_NCDESTROY, or while the object is torn down, get the default handling.
  if (msg == WM_NCCREATE) {
    if (auto* self = static_cast<IxoShellWindow*>(
            reinterpret_cast<const CREATESTRUCTW*>(lp)->lpCreateParams)) {
      self->hwnd_ = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
  }
  auto* self = reinterpret_cast<IxoShellWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self || self->destroying_) {
    if (!self) {
      // The one-shot timers of the release pump, the tooltip and the close
      // watchdog would come back for an object that is gone.
      if (msg == WM_TIMER && (wp == kTimerReleaseRetry || wp == kTimerTooltip ||
                              wp == kTimerCloseVeto)) {
        KillTimer(hwnd, wp);
        return 0;
      }
      if (msg == WM_ERASEBKGND || msg == WM_MOUSEACTIVATE) return 1;
    }
    if (self && msg == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  return CatchAtWindowBoundary(
      "IxoShellWindow", msg, [&] { return self->OnMessage(msg, wp, lp); },
      [&] { return DefWindowProcW(hwnd, msg, wp, lp); });
}

LRESULT IxoShellWindow::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (!(RouteToParts(msg, wp, lp, &result) || OnFrameMessage(msg, wp, lp, &result) ||
        OnFocusMessage(msg, wp, lp, &result) || OnPointerMessage(msg, wp, lp, &result) ||
        OnTimerMessage(msg, wp, &result) || OnPrivateMessage(msg, wp, &result) ||
        OnLifetimeMessage(msg, wp, lp, &result))) {
    result = DefWindowProcW(hwnd_, msg, wp, lp);
  }
  if (kept_below_) KeepBelowRevealTarget();
  return result;
}

// The parts that see a message before the window: the application menu's
// keys, automation, the omnibox, the media card, the hosts, the menus, the
// frame, the sidebar and the pane chrome, in that order.
bool IxoShellWindow::RouteToParts(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  *result = 0;
  // F10, Alt+F and a lone Alt tap: the application menu opens at its button,
  // before the window's commands (where it does nothing) see it.
  if (msg == WM_COMMAND && lp == 0 && menus_ &&
      (wp == ToInt(IxoCommand::kAppMenu) || wp == MAKEWPARAM(ToInt(IxoCommand::kAppMenu), 1))) {
    menus_->ShowAppMenu();
    return true;
  }
  // The application menu's posted shortcuts come here, not through a subclass.
  if (menus_ && msg != 0 && msg == AttributedAcceleratorMessage()) {
    menus_->app_menu().OnAttributedAccelerator(static_cast<uint64_t>(wp));
    return true;
  }
  if (msg == WM_GETOBJECT && automation_) {
    bool handled = false;
    *result = HitRectAutomationGetObject(automation_.get(), wp, lp, &handled);
    if (handled) return true;
    *result = 0;
  }
  if (HandleOmniboxMessage(msg, wp, lp, result)) return true;
  if (HandleMediaCardInput(msg, lp, result)) return true;
  if (hosts_ && hosts_->HandleMessage(msg, wp, lp, result)) return true;
  if (menus_ && menus_->HandleMessage(msg, wp, lp, result)) return true;
  if (frame_.window() && frame_.HandleMessage(msg, wp, lp, result)) return true;
  if (hosts_ && hosts_->HandleSidebarInput(msg, wp, lp, result)) return true;
  if (HandlePaneChromeMessage(msg)) {
    *result = 0;
    return true;
  }
  return false;
}

// Size, painting and the system's settings.
bool IxoShellWindow::OnFrameMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case WM_SIZE:
      LiftVeil();
      ApplyLayout();
      if (living_downloads_) living_downloads_->Layout();
      IxoNotificationCards::OnAnchorMoved(hwnd_);
      // Back from the taskbar the page can lie over the window's own children
      // (the window controls among them) without having moved in the z-order.
      if (wp != SIZE_MINIMIZED && !size_restack_posted_) {
        size_restack_posted_ = PostMessageW(hwnd_, kMsgRestack, 0, 0) != FALSE;
      }
      return true;
    case WM_MOVE:
      LiftVeil();
      IxoNotificationCards::OnAnchorMoved(hwnd_);
      if (omnibox_session_) omnibox_session_->FollowFieldMove();
      return false;
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    case WM_PAINT: {
      // The process's first shell paint closes the start-up timeline.
      static bool first_paint_marked = false;
      const bool mark = !std::exchange(first_paint_marked, true);
      if (mark) MarkStartup("shell: first paint");
      if (hosts_) hosts_->NoteShellPaint();
      // A model change whose refresh could not be posted is taken up here.
      if (model_dirty_ && !model_refresh_posted_) {
        model_refresh_posted_ = PostMessageW(hwnd_, kMsgModelRefresh, 0, 0) != FALSE;
      }
      Paint();
      if (mark) MarkStartup("shell: first paint done");
      return true;
    }
    case WM_PRINTCLIENT:
      // A picture of the window for another DC.
      if (HDC dc = reinterpret_cast<HDC>(wp)) PaintChrome(dc);
      return true;
    case WM_SETTINGCHANGE:
    case WM_THEMECHANGED:
    case WM_DWMCOMPOSITIONCHANGED:
      OnSettingChange(msg, wp, lp);
      return false;
    case WM_GETMINMAXINFO:
      OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lp));
      return true;
    case WM_DPICHANGED:
      OnDpiChanged(wp, reinterpret_cast<const RECT*>(lp));
      return true;
    default:
      return false;
  }
}

// Activation, the focus and the keys it brings. False for those that go on
// to the default handling after being seen.
bool IxoShellWindow::OnFocusMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case WM_SETFOCUS:
      // The Library over the window keeps the keys rather than the page under it.
      if (HWND library = LibraryOverlayViewHwnd(this)) {
        SetFocus(library);
        return true;
      }
      if (FocusScreenshotOverlay()) return true;
      // Given to the window itself, the focus goes on to the page, but for a
      // press on the chrome that took it from a pane's address field.
      if (!(hosts_ && hosts_->access().HoldsParkedFocus())) {
        RestorePageFocus(FocusCause::kWindowFocus);
      }
      return true;
    case WM_KILLFOCUS:
      field_pressed_ = false;
      if (hosts_) hosts_->access().set_parked_focus(false);
      if (hosts_ && hosts_->sidebar_view()) hosts_->sidebar_view()->LeaveKeyboardFocus();
      return false;
    case WM_KEYDOWN:
      // The sidebar's keyboard navigation sees the key first.
      return hosts_ && hosts_->sidebar_view() &&
             hosts_->sidebar_view()->OnKey(static_cast<UINT>(wp));
    case WM_ACTIVATE:
      return OnActivate(wp, lp);
    case WM_ACTIVATEAPP:
      OnActivateApp(wp != FALSE);
      return false;
    case WM_MOUSEACTIVATE:
      *result = OnMouseActivate();
      return true;
    case WM_PARENTNOTIFY:
      // A press in a child (the page, a pane's page): the engine hears of it
      // as of a move, so its popups close.
      if (LOWORD(wp) == WM_LBUTTONDOWN || LOWORD(wp) == WM_RBUTTONDOWN ||
          LOWORD(wp) == WM_MBUTTONDOWN) {
        NotifyFieldFocus();
      }
      return false;
    case WM_ENABLE:
      if (wp && GetActiveWindow() == hwnd_ && GetFocus() == hwnd_) {
        PostMessageW(hwnd_, WM_SETFOCUS, 0, 0);
      }
      return false;
    default:
      return false;
  }
}

// False for a deactivation, which goes on to the default handling.
bool IxoShellWindow::OnActivate(WPARAM wp, LPARAM lp) {
  const bool inactive = LOWORD(wp) == WA_INACTIVE;
  // Each focus change inside an active window raises it again (see
  // KeepOwnedDialogsAbove): its dialogs are watched while it is active.
  if (!inactive && KeepOwnedDialogsAbove(hwnd_)) {
    SetTimer(hwnd_, kTimerOwnedDialogs, kOwnedDialogsMs, nullptr);
  } else if (inactive) {
    KillTimer(hwnd_, kTimerOwnedDialogs);
  }
  if (inactive) {
    OnDeactivate(reinterpret_cast<HWND>(lp));
    return false;
  }
  // From the keyboard (Alt+Tab) the focus goes back to where it was; a click
  // lands where it was pressed, after the page took the focus.
  const bool keyboard = LOWORD(wp) == WA_ACTIVE;
  if (keyboard && RestoreFocusZone()) return true;
  if (FocusScreenshotOverlay()) return true;
  // The Library over the window keeps the keys rather than the page under it.
  if (HWND library = LibraryOverlayViewHwnd(this)) {
    SetFocus(library);
    return true;
  }
  RestorePageFocus(keyboard ? FocusCause::kKeyboardActivation : FocusCause::kClickActivation);
  return true;
}

bool IxoShellWindow::FocusScreenshotOverlay() {
  return FocusAreaOverlay(this) || FocusScreenshotEditor(this);
}

// The page, or the surface shown for it, takes the focus again and the
// engine hears it has it, as it heard it lost it on deactivation.
void IxoShellWindow::RestorePageFocus(FocusCause cause) {
  HWND page = host_.presented_handle();
  if (!page || !IsWindow(page) || AddressFieldHasFocus()) return;
  // The sidebar's keyboard navigation, and a press that is giving the address
  // field the focus, keep it on the window.
  IxoSidebarViewAccess* view = hosts_ ? hosts_->sidebar_view() : nullptr;
  if (view && view->HasKeyboardFocus()) return;
  if (cause == FocusCause::kWindowFocus && field_pressed_) return;
  ixo_framework::IxoFramework* framework = params_.framework;
  const WindowId browser = ActiveBrowserId();
  const WindowId surface = FocusedSurfaceId();
  if (surface > 0 && surface != browser) {
    FocusPage();
    if (framework) framework->FocusWindowContents(surface);
    return;
  }
  if (FocusPaneChrome()) return;
  focus_in_active_ = true;
  SetFocus(page);
  page_panel_had_focus_ = false;
  if (framework && browser > 0) {
    framework->NotifyWindowFocus(browser, true);
    if (cause == FocusCause::kKeyboardActivation) framework->FocusWindowContents(browser);
  }
}

// The wheel and the side buttons.
bool IxoShellWindow::OnPointerMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      return OnWheelMessage(msg, wp, lp);
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK: {
      const POINT point{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      side_button_taken_ = OnSideButton(point, GET_XBUTTON_WPARAM(wp) == XBUTTON2, false);
      *result = TRUE;
      return side_button_taken_;
    }
    case WM_XBUTTONUP:
      // The release of a press that switched the Space: the default would
      // send the page's back or forward command as well.
      *result = TRUE;
      return std::exchange(side_button_taken_, false);
    default:
      return false;
  }
}

bool IxoShellWindow::OnTimerMessage(UINT msg, WPARAM id, LRESULT* result) {
  *result = 0;
  if (msg != WM_TIMER) return false;
  switch (id) {
    case kTimerOwnedDialogs:
      if (!KeepOwnedDialogsAbove(hwnd_)) KillTimer(hwnd_, id);
      return true;
    case kTimerDownloadWatch:
      DownloadWatchTick();
      return true;
    case kTimerSplitHover:
      UpdateSplitHover();
      return true;
    case kTimerSidebarHandoff:
      SidebarHandoffTick();
      return true;
    case kTimerCloseVeto:
      KillTimer(hwnd_, id);
      CheckCloseVeto();
      return true;
    case kTimerReleaseRetry:
      KillTimer(hwnd_, id);
      PumpSpaceReleases();
      return true;
    case kTimerSlide:
      OnSlideTimer();
      return true;
    case kTimerPageColor:
      PageColorTick();
      return true;
    case kTimerPaneRefresh:
      KillTimer(hwnd_, id);
      pane_refresh_pending_ = false;
      if (PaneChrome* panes = pane_chrome()) panes->Refresh();
      return true;
    default:
      return false;
  }
}

// The window's own messages (one enum from WM_APP).
bool IxoShellWindow::OnPrivateMessage(UINT msg, WPARAM wp, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case kMsgSlidePoll:
      OnSlidePoll();
      return true;
    case kMsgRestack:
      // The engine window moved in the z-order: the overlays go back on top.
      // Any restack runs after the size changes before it.
      size_restack_posted_ = false;
      // Over the pane pages just raised: they would hide the fog and the pill.
      RaiseAgentOverlayOver(this);
      if (ShellSurfaceServices* surfaces = params_.services.surfaces) {
        surfaces->RestackSurfaces(params_.shell_id);
      }
      ScreenshotEditorRestack(this);
      RestackAreaOverlay(this);
      bubble_->Raise();
      caps_->Raise();
      if (hosts_) {
        hosts_->caption().Raise();
        hosts_->caption().Update();
      }
      RaiseLibraryOverlay(this);
      if (HWND cover = hosts_ ? hosts_->width_drags().cover_window() : nullptr) {
        SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        hosts_->caption().Raise();
        hosts_->caption().Update();
      }
      return true;
    case kMsgModelRefresh:
      model_refresh_posted_ = false;
      if (model_dirty_) RefreshModelChrome();
      return true;
    case kMsgPumpReleases:
      PumpSpaceReleases();
      return true;
    case kMsgFocusCycle:
      CycleFocus(wp);
      return true;
    case kMsgTabSwitcherForward:
    case kMsgTabSwitcherReverse:
      ShowTabSwitcher(this, msg == kMsgTabSwitcherForward ? 1 : -1, static_cast<uint32_t>(wp));
      return true;
    case kMsgTabSwitcherModifierUp:
      CommitTabSwitcher();
      return true;
    default:
      return false;
  }
}

// Closing and the window's end.
bool IxoShellWindow::OnLifetimeMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case WM_CLOSE:
      Close();
      return true;
    case WM_DESTROY:
      // Children are destroyed after this message: give the engine's back first.
      host_.ReleaseAllToDesktop();
      return true;
    case WM_NCDESTROY: {
      if (automation_) automation_->Release();
      HWND gone = std::exchange(hwnd_, nullptr);
      SetWindowLongPtrW(gone, GWLP_USERDATA, 0);
      host_.set_shell(nullptr);
      // The coordinator defers its own removal; it must not delete us here.
      if (params_.on_window_gone) params_.on_window_gone(params_.shell_id);
      *result = DefWindowProcW(gone, msg, wp, lp);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace ixo_client

namespace ixo_client {

std::unique_ptr<IxoHostedShell> CreateIxoShellWindow(const ShellWindowParams& params) {
  return std::make_unique<IxoShellWindow>(params);
}

}  // namespace ixo_client
