// The shell window as the pane chrome of its split panes sees it.
#include <algorithm>

#include "ixo_engine_window_cache.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_space_kinds.h"

namespace ixo_client {

bool IxoShellWindowHosts::IsIncognito() { return shell_.IsIncognito(); }

bool IxoShellWindowHosts::IsBusy() { return shell_.host().IsPresentedBrowserMarked(); }

bool IxoShellWindowHosts::IsSpaceSlidePending() { return shell_.IsSpaceTransitionActive(); }

const std::string* IxoShellWindowHosts::SidebarUrl() {
  sidebarUrl_ = view_ ? view_->CurrentUrl() : std::string();
  return &sidebarUrl_;
}

int IxoShellWindowHosts::SidebarActiveTabId() {
  return view_ ? std::max(0, view_->ActiveTabId()) : 0;
}

std::vector<SplitPaneInfo> IxoShellWindowHosts::SplitPanes() {
  std::vector<SplitPaneInfo> panes;
  const int64_t active = ActiveBrowserId();
  const int tab = SidebarActiveTabId();
  if (tab <= 0 || active == 0 || !params_.cache || !params_.framework || !hwnd_) return panes;
  const WindowSnapshotSplit* split = params_.cache->FindEntryForTab(active, tab);
  if (!split) return panes;
  std::vector<int32_t> ids = split->pane_tabs;
  if (ids.size() < 2) ids = {static_cast<int32_t>(split->primary_tab),
                             static_cast<int32_t>(split->secondary_tab)};
  for (int32_t id : ids) {
    SplitPaneInfo pane;
    pane.tabId = id;
    if (const WindowSnapshotTab* record = params_.cache->FindTab(active, id)) pane.url = record->url;
    int32_t l = 0, t = 0, r = 0, b = 0;
    if (params_.framework->GetTabPaneRect(active, id, &l, &t, &r, &b)) {
      pane.rect = RECT{l, t, r, b};
      MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&pane.rect), 2);
    }
    panes.push_back(std::move(pane));
  }
  return panes;
}

bool IxoShellWindowHosts::IsContentFullscreen() {
  // The engine fills the window with its page, or the whole shell went fullscreen.
  return IsFullscreen() || shell_.host().content_fullscreen();
}

int IxoShellWindowHosts::Restack() {
  return hwnd_ && PostMessageW(hwnd_, kMsgRestack, 0, 0) ? 1 : 0;
}

int IxoShellWindowHosts::FocusPresentedContents() {
  HWND page = shell_.host().presented_handle();
  if (page) SetFocus(page);
  HWND focus = GetFocus();
  const int64_t active = ActiveBrowserId();
  if (!params_.framework || !focus || !page || active <= 0) return focus ? 1 : 0;
  if (focus != page && !IsChild(page, focus)) return 0;
  params_.framework->FocusWindowContents(active);
  return 1;
}

bool IxoShellWindowHosts::HoldsParkedFocus() {
  return parkedFocus_ && hwnd_ && GetFocus() == hwnd_;
}

int IxoShellWindowHosts::SidebarExtensionState(int tabId) {
  if (shell_.IsIncognito() || IsIncognitoSpaceId(shell_.CurrentSpaceId()) || params_.agent) {
    return 0;
  }
  // The built-in sidebar extension is not installed in this build, and no
  // account services reach the window: the state stays "not available".
  (void)tabId;
  return 0;
}

}  // namespace ixo_client
