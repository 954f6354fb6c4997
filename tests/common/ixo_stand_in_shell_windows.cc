/*
 * Keeps linked records of the hosted engine windows: window id to handle, Space to window id, and
 * the order in which Spaces came. Attaching fills all of them; Present then makes one Space
 * current and hides the other live windows. Closing takes two steps: CloseSpace only posts
 * WM_CLOSE, and the records change once RemoveEngineWindow is called, which also presents a
 * remaining Space if the shown one went. Handles are rechecked with IsWindow before use, since an
 * engine window can be destroyed while its id is still recorded.
 */
#include "common/ixo_stand_in_shell_windows.h"

#include <algorithm>
#include <utility>

#include "ixo_incognito_last_tab.h"
#include "ixo_shell_theme_sync.h"
#include "ixo_space_kinds.h"

namespace ixo_client {

IxoStandInShellWindow::IxoStandInShellWindow(const ShellWindowParams& params)
    : agent_(params.agent), incognito_(params.incognito), cache_(params.cache) {
  if (params.first_window > 0) {
    // Incognito windows show no Space; their window still counts as hosted.
    AttachSpaceBrowser(params.space_id, params.first_window, params.handle);
  }
}

HWND IxoStandInShellWindow::window_handle() const {
  auto it = handles_.find(ActiveBrowserId());
  if (it != handles_.end() && IsWindow(it->second)) return it->second;
  // With the active window gone, any other live handle stands in, lowest window id first.
  for (const auto& [window, handle] : handles_) {
    if (IsWindow(handle)) return handle;
  }
  return nullptr;
}

std::string IxoStandInShellWindow::WindowThemeJson(ixo_framework::WindowId window) {
  return ThemeJsonFor(IxoPalette{}, window);
}

ixo_framework::WindowId IxoStandInShellWindow::ActiveBrowserId() const {
  // presented_ is 0 before the first Present and after its window goes; then the earliest attached
  // Space answers. With order_ holding b, a, and b on 7, a on 3, the result is 7, though the map
  // sorts a first.
  if (presented_ > 0) return presented_;
  for (const std::string& space : order_) {
    auto it = browsers_.find(space);
    if (it != browsers_.end() && it->second > 0) return it->second;
  }
  return 0;
}

bool IxoStandInShellWindow::HostsSpace(const std::string& space_id) const {
  auto it = browsers_.find(space_id);
  return it != browsers_.end() && it->second > 0;
}

void IxoStandInShellWindow::BringToFront() {
  HWND hwnd = window_handle();
  if (!hwnd) return;
  if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
  SetForegroundWindow(hwnd);
}

void IxoStandInShellWindow::HideForGate() {
  HWND hwnd = window_handle();
  // The flag is set only if the window was visible, so Reveal does not show one that was hidden
  // for another reason.
  if (!hwnd || hidden_by_gate_ || !IsWindowVisible(hwnd)) return;
  hidden_by_gate_ = true;
  ShowWindow(hwnd, SW_HIDE);
}

void IxoStandInShellWindow::Reveal() {
  HWND hwnd = window_handle();
  // The handle is tested before the exchange, so a call without a live window leaves the flag set
  // for a later Reveal.
  if (!hwnd || !std::exchange(hidden_by_gate_, false)) return;
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
}

void IxoStandInShellWindow::AttachSpaceBrowserInBackground(const std::string& space_id,
                                                           ixo_framework::WindowId window,
                                                           HWND handle) {
  if (window < 1) return;
  handles_[window] = handle;
  browsers_[space_id] = window;
  if (std::find(order_.begin(), order_.end(), space_id) == order_.end()) {
    order_.push_back(space_id);
  }
  // The current Space does not change here, so the new window must not show beside the presented
  // one.
  if (handle && IsWindow(handle) && window != presented_) ShowWindow(handle, SW_HIDE);
}

void IxoStandInShellWindow::AttachSpaceBrowser(const std::string& space_id,
                                               ixo_framework::WindowId window, HWND handle) {
  if (window < 1) return;
  handles_[window] = handle;
  browsers_[space_id] = window;
  if (std::find(order_.begin(), order_.end(), space_id) == order_.end()) {
    order_.push_back(space_id);
  }
  Present(space_id);
}

void IxoStandInShellWindow::Present(const std::string& space_id) {
  auto it = browsers_.find(space_id);
  if (it == browsers_.end()) return;
  // Presenting the current Space again must not overwrite the previous one: a, b, b leaves
  // previous_space_ at a.
  if (space_id != current_space_ && !current_space_.empty()) previous_space_ = current_space_;
  current_space_ = space_id;
  if (!IsIncognitoSpaceId(space_id) && !space_id.empty()) last_user_space_ = space_id;
  presented_ = it->second;
  for (const auto& [window, handle] : handles_) {
    if (!handle || !IsWindow(handle)) continue;
    // Without a live keep_behind_ window the presented handle is not shown here; only the others
    // are hidden.
    if (window != presented_) {
      ShowWindow(handle, SW_HIDE);
    } else if (keep_behind_ && IsWindow(keep_behind_)) {
      // A background window shows without taking the foreground.
      SetWindowPos(handle, keep_behind_, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
  }
}

bool IxoStandInShellWindow::RemoveEngineWindow(ixo_framework::WindowId window) {
  handles_.erase(window);
  for (auto it = browsers_.begin(); it != browsers_.end();) {
    if (it->second == window) {
      // Goes before the map erase, because it->first lives in the entry erased next.
      order_.erase(std::remove(order_.begin(), order_.end(), it->first), order_.end());
      it = browsers_.erase(it);
    } else {
      ++it;
    }
  }
  if (presented_ == window) {
    // Zeroed first, or ActiveBrowserId would return the removed window again. With a on 1 and b on
    // 2, removing 1 gives next = 2, so b is presented and a becomes the previous Space.
    presented_ = 0;
    const ixo_framework::WindowId next = ActiveBrowserId();
    for (const auto& [space, id] : browsers_) {
      if (id == next) {
        Present(space);
        break;
      }
    }
    if (browsers_.empty()) current_space_.clear();
  }
  return !browsers_.empty();
}

void IxoStandInShellWindow::DropSpace(const std::string& space_id) {
  auto it = browsers_.find(space_id);
  if (it == browsers_.end()) return;
  released_.erase(space_id);
  // No other Space is presented here: ActiveBrowserId falls back to order_, and current_space_
  // keeps its value.
  if (presented_ == it->second) presented_ = 0;
  browsers_.erase(it);
  order_.erase(std::remove(order_.begin(), order_.end(), space_id), order_.end());
}

bool IxoStandInShellWindow::NeedsDefaultSpace() const {
  if (browsers_.empty()) return false;
  for (const auto& [space_id, window] : browsers_) {
    if (!released_.count(space_id)) return false;
  }
  return true;
}

bool IxoStandInShellWindow::CloseIncognitoIfLastTab() {
  if (!ClosingLastIncognitoTab(agent_, incognito_, current_space_, ActiveBrowserId(), cache_)) {
    return false;
  }
  const std::string space = current_space_;  // closing changes the current Space
  CloseSpace(space);
  return true;
}

void IxoStandInShellWindow::CloseSpace(const std::string& space_id) {
  auto it = browsers_.find(space_id);
  if (it == browsers_.end()) return;
  // Another hosted Space takes over before the close is posted. Present changes neither order_ nor
  // browsers_, so this loop and the iterator found above stay valid.
  if (space_id == current_space_) {
    for (const std::string& other : order_) {
      if (other != space_id && HostsSpace(other)) {
        Present(other);
        break;
      }
    }
  }
  // The engine window's own close takes it out of this model.
  auto handle = handles_.find(it->second);
  if (handle != handles_.end() && IsWindow(handle->second)) {
    PostMessageW(handle->second, WM_CLOSE, 0, 0);
  }
}

void IxoStandInShellWindow::ReleaseSpace(const std::string& space_id) {
  if (!browsers_.count(space_id)) return;
  released_.insert(space_id);
  InvalidateModel();
}

void IxoStandInShellWindow::KeepBehind(HWND front) { keep_behind_ = front; }

void IxoStandInShellWindow::NoteDistillable(ixo_framework::TabId tab, bool distillable) {
  if (distillable) {
    distillable_.insert(tab);
  } else {
    distillable_.erase(tab);
  }
}

bool IxoStandInShellWindow::OnWindowTabEvent(ixo_framework::WindowId window, int32_t) {
  for (const auto& [space, id] : browsers_) {
    if (id == window) return true;
  }
  return false;
}

}  // namespace ixo_client
