/*
 * Hosts the engine's browser windows as children of one shell window, with one browser per Space
 * and one window presented at a time. AddSpace takes a window in and either presents it or keeps
 * it hidden; Present later switches between Spaces already known. Three records work together:
 * spaces_ maps a Space to its browser, handles_ a browser to its window, and order_ keeps Spaces
 * in arrival order. Release and Drop only queue a browser in released_, while Remove clears its
 * records and presents another Space if it was current. The delegate supplies layout, slides and
 * the framework, and may be absent.
 */
#include "ixo_shell_browser_host.h"

#include <dwmapi.h>

#include <algorithm>
#include <cwchar>

#include "ixo_status_bubble.h"
#include "ixo_window_boundary.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

// The procedure each adopted window had before; one entry per window, however
// many shell windows it moves between.
std::map<HWND, WNDPROC>& Subclassed() {
  static std::map<HWND, WNDPROC> windows;
  return windows;
}

// Forwards to the window's former procedure and, when the z-order changed, asks the parent to
// restack. The former procedure is copied out first, so it stays usable even if the map entry goes
// during the call.
LRESULT CALLBACK HostedBrowserProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  auto it = Subclassed().find(hwnd);
  WNDPROC previous = it == Subclassed().end() ? nullptr : it->second;
  const auto pass_on = [&] {
    return previous ? CallWindowProcW(previous, hwnd, msg, wp, lp)
                    : DefWindowProcW(hwnd, msg, wp, lp);
  };
  return CatchAtWindowBoundary(
      "IxoShellBrowserHost", msg,
      [&]() -> LRESULT {
        if (msg == WM_WINDOWPOSCHANGED) {
          const auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
          // Deferred: the restack must not run inside the engine's own move.
          if (pos && !(pos->flags & SWP_NOZORDER)) {
            if (HWND parent = GetParent(hwnd)) PostMessageW(parent, kMsgRestack, 0, 0);
          }
        }
        const LRESULT result = pass_on();
        // Erased after forwarding, so the old procedure still gets the last message. A stale entry
        // would matter: Windows reuses handles, and AttachWindow would then skip subclassing a new
        // window with this value.
        if (msg == WM_NCDESTROY) Subclassed().erase(hwnd);
        return result;
      },
      pass_on);
}

void RemoveHostProps(HWND window) {
  RemovePropW(window, kHostedShellProp);
  RemovePropW(window, kHostedPresentedProp);
}

}  // namespace

IxoBrowserHost::~IxoBrowserHost() {
  if (shell_ && IsWindow(shell_)) {
    RemovePropW(shell_, kRestoredPlacementProp);
    RemovePropW(shell_, kShellFullscreenProp);
    RemovePropW(shell_, kCardTopRoundedProp);
  }
}

size_t IxoBrowserHost::SubclassedCountForTesting() { return Subclassed().size(); }

// Turns a window into a child of the shell, and may be run again on one already taken in. With a
// live shell it also marks the window as presented, so a caller that wants it hidden has to clear
// that mark afterwards.
void IxoBrowserHost::AttachWindow(HWND window) {
  if (!window || !IsWindow(window)) return;
  LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  // The frame goes; the engine's own state bits (shown, disabled, minimised,
  // maximised, clipping, scroll bars) stay for it to read.
  style &= ~static_cast<LONG_PTR>(WS_POPUP | WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU |
                                  WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  SetWindowLongPtrW(window, GWL_STYLE, style | WS_CHILD | WS_CLIPSIBLINGS);
  LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
  ex &= ~static_cast<LONG_PTR>(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE |
                               WS_EX_STATICEDGE | WS_EX_APPWINDOW);
  SetWindowLongPtrW(window, GWL_EXSTYLE, ex);
  SetParent(window, shell_);
  if (shell_ && IsWindow(shell_)) {
    SetPropW(window, kHostedShellProp, shell_);
    SetPropW(window, kHostedPresentedProp, reinterpret_cast<HANDLE>(1));
  } else {
    RemoveHostProps(window);
  }
  // Subclassing twice would store HostedBrowserProc as its own predecessor and make it call itself
  // without end, so a window keeps its first entry.
  if (!Subclassed().count(window)) {
    auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostedBrowserProc)));
    Subclassed()[window] = previous;
  }
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

void IxoBrowserHost::MarkPresented(HWND window, bool presented) {
  if (!window || !IsWindow(window)) return;
  if (presented && shell_ && IsWindow(shell_)) {
    SetPropW(window, kHostedPresentedProp, reinterpret_cast<HANDLE>(1));
  } else {
    RemovePropW(window, kHostedPresentedProp);
  }
}

void IxoBrowserHost::AddSpace(const std::string& space_id, WindowId browser, HWND handle,
                              bool present, bool quiet) {
  if (browser < 1 || !handle || !IsWindow(handle)) return;
  // A browser replaced in its Space is closed by the shell's release pump.
  auto old = spaces_.find(space_id);
  if (old != spaces_.end() && old->second > 0 && old->second != browser) {
    released_.insert(old->second);
  }
  released_.erase(browser);
  if (spaces_.empty() && handles_.empty() && current_space_.empty()) {
    AdoptFirst(space_id, browser, handle);
  } else if (present || !presented_handle() || current_space_.empty() ||
             current_space_ == space_id) {
    // Also taken without `present` when nothing is shown yet or the Space is already current. With
    // Space A showing, a plain add for B stays hidden, while a new browser for A replaces the old
    // one at once.
    PresentBrowser(space_id, browser, handle, quiet);
  } else {
    AdoptHidden(space_id, browser, handle);
  }
}

// A Space keeps its place in order_ when its browser changes; Remove and current_browser choose by
// that order.
void IxoBrowserHost::SetSpaceBrowser(const std::string& space_id, WindowId browser) {
  spaces_[space_id] = browser;
  if (std::find(order_.begin(), order_.end(), space_id) == order_.end()) {
    order_.push_back(space_id);
  }
}

void IxoBrowserHost::AdoptFirst(const std::string& space_id, WindowId browser, HWND handle) {
  presented_ = handle;
  AttachWindow(handle);
  SetSpaceBrowser(space_id, browser);
  current_space_ = space_id;
  current_browser_ = browser;
  handles_[browser] = handle;
}

// Attaches first, because AttachWindow sets the presented mark that is then removed.
// adopted_hidden_ remembers the browser until Present shows it for the first time.
void IxoBrowserHost::AdoptHidden(const std::string& space_id, WindowId browser, HWND handle) {
  AttachWindow(handle);
  MarkPresented(handle, false);
  ShowWindow(handle, SW_HIDE);
  adopted_hidden_.insert(browser);
  SetSpaceBrowser(space_id, browser);
  if (delegate_) delegate_->SpaceBrowserChanged(space_id, browser);
  handles_[browser] = handle;
  if (ixo_framework::IxoFramework* framework = Framework()) {
    framework->SetWindowSpace(browser, space_id.c_str());
  }
}

// Presents a window that may be new to this host. The outgoing window is captured and stepped down
// before current_browser_ moves, because StepDown asks for the current browser. With `quiet`, the
// delegate's SpaceBrowserChanged and the framework's SetWindowSpace are skipped; the rest still
// happens.
void IxoBrowserHost::PresentBrowser(const std::string& space_id, WindowId browser, HWND handle,
                                    bool quiet) {
  HWND outgoing = presented_handle();
  if (outgoing && outgoing != handle) StepDown(outgoing);
  if (delegate_) delegate_->WillPresentSpace(space_id, browser);
  presented_ = handle;
  AttachWindow(handle);
  if (delegate_ && delegate_->IsSlideActive()) {
    delegate_->SetSlideWindows(handle, outgoing == handle ? nullptr : outgoing);
    // Out of sight until the slide ends.
    RECT client{};
    if (shell_) GetClientRect(shell_, &client);
    SetWindowPos(handle, nullptr, client.right, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SetSpaceBrowser(space_id, browser);
  if (!current_space_.empty() && current_space_ != space_id) previous_space_ = current_space_;
  current_space_ = space_id;
  current_browser_ = browser;
  if (!quiet && delegate_) delegate_->SpaceBrowserChanged(space_id, browser);
  handles_[browser] = handle;
  if (delegate_) delegate_->CompleteStripSwap();
  if (!quiet) {
    if (ixo_framework::IxoFramework* framework = Framework()) {
      framework->SetWindowSpace(browser, space_id.c_str());
    }
  }
  Relayout();
  // Taken in, the window went to the top of the shell's children: the window
  // controls and overlays go back above it.
  if (shell_ && IsWindow(shell_)) PostMessageW(shell_, kMsgRestack, 0, 0);
  const bool sliding = delegate_ && delegate_->IsSlideActive();
  if (outgoing && outgoing != handle && !sliding && IsWindow(outgoing) &&
      IsWindowVisible(outgoing)) {
    // The new window's first frame reaches the screen before the old one goes.
    DwmFlush();
    ShowWindow(outgoing, SW_HIDE);
  }
  if (delegate_) delegate_->RefreshChildren();
}

// Falls back to the first Space in order_ with a positive browser id when no current browser is
// set, as after Forget; 0 means there is none.
WindowId IxoBrowserHost::current_browser() const {
  if (current_browser_ > 0) return current_browser_;
  for (const std::string& space : order_) {
    auto it = spaces_.find(space);
    if (it != spaces_.end() && it->second > 0) return it->second;
  }
  return 0;
}

ixo_framework::IxoFramework* IxoBrowserHost::Framework() const {
  return delegate_ ? delegate_->Framework() : nullptr;
}

// Must run while current_browser() still names the browser being left, so both presenting methods
// call it before changing their records. Without a browser or framework, only the mark and the
// fullscreen flag change.
void IxoBrowserHost::StepDown(HWND outgoing) {
  const WindowId leaving = current_browser();
  ixo_framework::IxoFramework* framework = leaving > 0 ? Framework() : nullptr;
  if (framework) framework->Op4(leaving);
  MarkPresented(outgoing, false);
  if (framework) {
    framework->NotifyWindowFocus(leaving, false);
    framework->Op90(leaving);
  }
  // The flag belonged to the browser being left.
  content_fullscreen_ = false;
}

// Switches to a Space that already has a window. It returns false before changing anything if the
// Space is unknown or its window no longer exists. Presenting the Space already shown repeats the
// layout and notifications but steps nothing down.
bool IxoBrowserHost::Present(const std::string& space_id) {
  auto it = spaces_.find(space_id);
  if (it == spaces_.end()) return false;
  const WindowId browser = it->second;
  HWND shown = HandleOf(browser);
  if (!shown) return false;
  HWND outgoing = presented_handle();
  const bool leaves = outgoing && outgoing != shown;
  if (leaves) StepDown(outgoing);
  // Gone before the switch takes the outgoing picture: it was the old page's.
  if (bubble_) bubble_->SetText(std::wstring());
  if (delegate_) {
    delegate_->ResetAddressField();
    delegate_->WillPresentSpace(space_id, browser);
  }
  presented_ = shown;
  MarkPresented(shown, true);
  if (!current_space_.empty() && current_space_ != space_id) previous_space_ = current_space_;
  current_space_ = space_id;
  current_browser_ = browser;
  // Its first presentation since it was adopted behind another Space.
  if (adopted_hidden_.erase(browser) != 0) {
    if (ixo_framework::IxoFramework* framework = Framework()) framework->Op48(browser, false);
  }
  if (delegate_) delegate_->CompleteStripSwap();
  // A running slide hides the window it takes away once it moves.
  const bool sliding = delegate_ && delegate_->IsSlideActive();
  if (sliding) delegate_->SetSlideWindows(shown, leaves ? outgoing : nullptr);
  // Laid out again for the browser coming in: its own chrome (a bookmarks
  // bar or none) decides its size, not the one the Space before it had.
  Relayout();
  // Adopted hidden, the window went to the top of the shell's children: the
  // window controls and overlays go back above it.
  if (shell_ && IsWindow(shell_)) PostMessageW(shell_, kMsgRestack, 0, 0);
  if (!sliding) {
    if (leaves && IsWindow(outgoing) && IsWindowVisible(outgoing)) {
      // The new window's first frame reaches the screen before the old one goes.
      DwmFlush();
      ShowWindow(outgoing, SW_HIDE);
    }
    FocusPresented();
  }
  if (delegate_) {
    delegate_->RefreshChildren();
    delegate_->InvalidateAddressField();
    delegate_->DidPresentSpace(space_id);
  }
  return true;
}

void IxoBrowserHost::FocusPresented() {
  // A switch made while another window is in front must not take the keyboard from it.
  if (!shell_ || GetForegroundWindow() != shell_) return;
  // A page of the active split pane takes the focus itself.
  if (delegate_ && delegate_->FocusPaneChrome()) return;
  if (HWND shown = presented_handle()) SetFocus(shown);
  const WindowId current = current_browser();
  if (ixo_framework::IxoFramework* framework = Framework(); framework && current != 0) {
    framework->NotifyWindowFocus(current, true);
  }
}

void IxoBrowserHost::SetContentFullscreen(WindowId browser, int value) {
  if (browser != current_browser() || browser == 0) return;
  // Only the low byte counts: 256 reads as off, 257 as on.
  content_fullscreen_ = (value & 0xFF) != 0;
  if (delegate_) delegate_->Relayout();
}

// Hands a window over without closing it. It is hidden and its Space and handle records go, but it
// stays subclassed and parented to the shell. A Space whose window is already dead is forgotten
// too, and the answer is then null.
HWND IxoBrowserHost::Detach(const std::string& space_id) {
  auto it = spaces_.find(space_id);
  if (it == spaces_.end()) return nullptr;
  const WindowId browser = it->second;
  HWND handle = HandleOf(browser);
  if (handle) {
    ShowWindow(handle, SW_HIDE);
    // Still this shell window's child until its new host attaches it.
    MarkPresented(handle, false);
  }
  if (handle && handle == presented_) presented_ = nullptr;
  handles_.erase(browser);
  adopted_hidden_.erase(browser);
  Forget(browser);
  return handle;
}

void IxoBrowserHost::Release(const std::string& space_id) {
  auto it = spaces_.find(space_id);
  if (it != spaces_.end() && it->second > 0) released_.insert(it->second);
}

// Unlike Release, this also takes the Space out at once. The browser's entry in handles_ remains
// until Remove.
void IxoBrowserHost::Drop(const std::string& space_id) {
  auto it = spaces_.find(space_id);
  if (it == spaces_.end() || it->second < 1) return;
  released_.insert(it->second);
  spaces_.erase(it);
  order_.erase(std::remove(order_.begin(), order_.end(), space_id), order_.end());
}

// True only when something was released and no remaining Space holds an unreleased browser. With A
// on 5 and B on 7, releasing 5 gives false and releasing both gives true; Spaces without a browser
// are ignored.
bool IxoBrowserHost::AllReleased() const {
  if (released_.empty()) return false;
  for (const auto& [space, browser] : spaces_) {
    if (browser > 0 && !released_.count(browser)) return false;
  }
  return true;
}

bool IxoBrowserHost::Forget(WindowId browser) {
  released_.erase(browser);
  for (auto it = spaces_.begin(); it != spaces_.end();) {
    if (it->second == browser) {
      // Done before spaces_.erase, because erasing the entry frees the key being compared.
      order_.erase(std::remove(order_.begin(), order_.end(), it->first), order_.end());
      it = spaces_.erase(it);
    } else {
      ++it;
    }
  }
  if (current_browser_ != browser) return false;
  // The Space stays the window's current one until another is presented.
  current_browser_ = 0;
  return true;
}

// If the current browser goes, the first Space in order_ is tried next, and when that one has no
// live window nothing is presented. The result is false once neither Spaces nor pending releases
// remain.
bool IxoBrowserHost::Remove(WindowId browser) {
  marked_.erase(browser);
  handles_.erase(browser);
  adopted_hidden_.erase(browser);
  if (Forget(browser)) {
    presented_ = nullptr;
    if (!order_.empty()) Present(order_.front());
  }
  return !spaces_.empty() || !released_.empty();
}

// Destroying a window destroys its children, so windows meant to survive the shell must leave it
// first. Those whose parent is no longer this shell are skipped, as they may belong to another
// host.
void IxoBrowserHost::ReleaseAllToDesktop() {
  for (const auto& [browser, handle] : handles_) {
    if (!IsWindow(handle) || GetParent(handle) != shell_) continue;
    ReturnWindowToDesktop(handle);
  }
  presented_ = nullptr;
}

HWND IxoBrowserHost::ReleasePresented() {
  HWND lent = presented_handle();
  presented_ = nullptr;
  if (!lent) return nullptr;
  if (shell_ && IsWindow(shell_)) {
    SetPropW(lent, kHostedShellProp, shell_);
  } else {
    RemovePropW(lent, kHostedShellProp);
  }
  MarkPresented(lent, false);
  return lent;
}

void IxoBrowserHost::AttachPresented(HWND window) {
  if (!window || !IsWindow(window)) return;
  presented_ = window;
  AttachWindow(window);
  Relayout();
}

void ReturnWindowToDesktop(HWND window) {
  if (!window || !IsWindow(window)) return;
  ShowWindow(window, SW_HIDE);
  RemoveHostProps(window);
  LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  SetWindowLongPtrW(window, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_CHILD)) | WS_POPUP);
  SetParent(window, nullptr);
}

bool IsEngineSurfaceWindow(const RECT* area, HWND window) {
  if (!area || !window || !IsWindowVisible(window)) return false;
  RECT bounds{};
  RECT meet{};
  // GetWindowRect answers in screen coordinates, so `area` must be in them too. Rectangles that
  // merely touch do not intersect.
  if (!GetWindowRect(window, &bounds) || !IntersectRect(&meet, &bounds, area)) return false;
  if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) return true;
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  return wcsncmp(name, L"Chrome_", 7) == 0 || wcsncmp(name, L"Intermediate D3D", 16) == 0;
}

BOOL CALLBACK FindEngineSurfaceWindow(HWND window, LPARAM search) {
  auto* state = reinterpret_cast<EngineSurfaceSearch*>(search);
  state->found = IsEngineSurfaceWindow(state->area, window);
  return state->found ? FALSE : TRUE;
}

// `content` is kept because Relayout replays it when there is no delegate. A window sliding in
// gets its final size but starts at the client's right edge, and a marked browser stays hidden
// where others are shown.
void IxoBrowserHost::Place(const RECT& content, bool card_top_rounded, HWND sliding_in) {
  content_ = content;
  if (shell_ && IsWindow(shell_)) {
    if (card_top_rounded) {
      SetPropW(shell_, kCardTopRoundedProp, reinterpret_cast<HANDLE>(1));
    } else {
      RemovePropW(shell_, kCardTopRoundedProp);
    }
  }
  HWND shown = presented_handle();
  if (!shown) return;
  int x = content.left;
  RECT client{};
  if (shown == sliding_in && shell_ && GetClientRect(shell_, &client)) x = client.right;
  SetWindowPos(shown, nullptr, x, content.top,
               std::max(0, static_cast<int>(content.right - content.left)),
               std::max(0, static_cast<int>(content.bottom - content.top)),
               SWP_NOACTIVATE | SWP_NOZORDER |
                   (IsPresentedBrowserMarked() ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
}

// For a browser that is not current only the mark is stored; Place applies it once that browser is
// presented. SW_SHOWNA shows the window without activating it.
void IxoBrowserHost::SetBrowserMarked(WindowId browser, bool marked) {
  if (marked) {
    marked_.insert(browser);
  } else {
    marked_.erase(browser);
  }
  if (browser != current_browser()) return;
  if (HWND shown = presented_handle()) ShowWindow(shown, marked ? SW_HIDE : SW_SHOWNA);
  if (!delegate_) return;
  if (marked) delegate_->FocusAfterMark();
  delegate_->InvalidateModel();
}

// Borderless fullscreen for the shell, accepted only for the current browser. Leaving puts back
// the style before the placement, then has the frame recalculated. An `agent` request to enter is
// ignored, while one to leave is carried out.
void IxoBrowserHost::SetWindowFullscreen(WindowId browser, bool enter, const RECT* bounds,
                                         bool agent) {
  if (!shell_ || !IsWindow(shell_) || browser != current_browser()) return;
  if (!enter) {
    if (!window_fullscreen_) return;
    window_fullscreen_ = false;
    RemovePropW(shell_, kRestoredPlacementProp);
    RemovePropW(shell_, kShellFullscreenProp);
    SetWindowLongPtrW(shell_, GWL_STYLE, saved_style_);
    SetWindowPlacement(shell_, &restored_placement_);
    SetWindowPos(shell_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    RelayoutAndRepaint();
    return;
  }
  if (agent) return;
  // A second entry keeps the placement from before the first.
  if (!window_fullscreen_) {
    restored_placement_ = {};
    restored_placement_.length = sizeof(restored_placement_);
    GetWindowPlacement(shell_, &restored_placement_);
    saved_style_ = GetWindowLongPtrW(shell_, GWL_STYLE);
  }
  window_fullscreen_ = true;
  // The engine reads the placement to restore through it.
  SetPropW(shell_, kRestoredPlacementProp, reinterpret_cast<HANDLE>(&restored_placement_));
  SetPropW(shell_, kShellFullscreenProp, reinterpret_cast<HANDLE>(1));
  RECT target{};
  if (bounds && bounds->right > bounds->left && bounds->bottom > bounds->top) {
    target = *bounds;
  } else {
    MONITORINFO info{sizeof(info)};
    GetMonitorInfoW(MonitorFromWindow(shell_, MONITOR_DEFAULTTONEAREST), &info);
    target = info.rcMonitor;
  }
  SetWindowLongPtrW(shell_, GWL_STYLE,
                    saved_style_ & ~static_cast<LONG_PTR>(WS_CAPTION | WS_THICKFRAME));
  // In front of the other windows, which the page now covers the screen above.
  SetWindowPos(shell_, HWND_TOP, target.left, target.top, target.right - target.left,
               target.bottom - target.top, SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);
  RelayoutAndRepaint();
}

void IxoBrowserHost::Relayout() {
  if (delegate_) {
    delegate_->Relayout();
  } else {
    Place(content_, shell_ && GetPropW(shell_, kCardTopRoundedProp) != nullptr);
  }
}

void IxoBrowserHost::RelayoutAndRepaint() {
  if (delegate_) delegate_->Relayout();
  InvalidateRect(shell_, nullptr, TRUE);
}

// A window can be destroyed without its handles_ entry being erased, so existence is checked on
// each lookup and a dead one reads as null.
HWND IxoBrowserHost::HandleOf(WindowId browser) const {
  auto it = handles_.find(browser);
  return it != handles_.end() && IsWindow(it->second) ? it->second : nullptr;
}

}  // namespace ixo_client
