/*
 * Answers the pane chrome's questions about the shell window by reading the window, its hosts and
 * the engine window cache afresh on each call. Tab and pane queries start from the active browser
 * id, look tabs up in the cache under that id, and ask the framework for pane rectangles. A
 * missing view, cache or framework gives an empty, zero or false answer instead of an error.
 */
#include "ixo_shell_access_host.h"

#include <algorithm>

#include "ixo_engine_window_cache.h"
#include "ixo_pane_chrome.h"
#include "ixo_shell_services.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_space_kinds.h"

namespace ixo_client {

HWND IxoShellAccessHost::Hwnd() { return hosts_.Hwnd(); }

bool IxoShellAccessHost::IsAgentWindow() { return hosts_.params_.agent; }

bool IxoShellAccessHost::IsContentFullscreen() {
  // Only the page filling the window; a fullscreen shell keeps its chrome.
  return shell_.host().content_fullscreen();
}

bool IxoShellAccessHost::NewTabOpensAddressField() {
  return hosts_.omnibox_host().NewTabOpensAddressField();
}

HWND IxoShellAccessHost::PresentedWindow() { return shell_.host().presented_handle(); }

bool IxoShellAccessHost::IsIncognito() { return shell_.IsIncognito(); }

bool IxoShellAccessHost::IsBusy() { return shell_.host().IsPresentedBrowserMarked(); }

bool IxoShellAccessHost::IsSpaceSlidePending() { return shell_.HasSlidePair(); }

// The pointer is never null, but it refers to a member that the next call overwrites, so a caller
// that needs the text longer must copy it.
const std::string* IxoShellAccessHost::SidebarUrl() {
  sidebarUrl_ = hosts_.view_ ? hosts_.view_->CurrentUrl() : std::string();
  return &sidebarUrl_;
}

// Negative ids become 0, the same answer as having no view.
int IxoShellAccessHost::SidebarActiveTabId() {
  return hosts_.view_ ? std::max(0, hosts_.view_->ActiveTabId()) : 0;
}

std::vector<SplitPaneInfo> IxoShellAccessHost::SplitPanes() {
  std::vector<SplitPaneInfo> panes;
  const int64_t active = hosts_.ActiveBrowserId();
  const int tab = SidebarActiveTabId();
  if (tab <= 0 || active == 0 || !hosts_.params_.cache || !hosts_.params_.framework ||
      !hosts_.hwnd_)
    return panes;
  const WindowSnapshotSplit* split = hosts_.params_.cache->FindEntryForTab(active, tab);
  if (!split) return panes;
  std::vector<int32_t> ids = split->pane_tabs;
  // With fewer than two listed panes, the split's primary and secondary tabs stand in.
  if (ids.size() < 2)
    ids = {static_cast<int32_t>(split->primary_tab), static_cast<int32_t>(split->secondary_tab)};
  for (int32_t id : ids) {
    SplitPaneInfo pane;
    pane.tabId = id;
    // A tab missing from the cache still yields a pane, with an empty url.
    if (const WindowSnapshotTab* record = hosts_.params_.cache->FindTab(active, id))
      pane.url = record->url;
    int32_t l = 0, t = 0, r = 0, b = 0;
    if (hosts_.params_.framework->GetTabPaneRect(active, id, &l, &t, &r, &b)) {
      pane.rect = RECT{l, t, r, b};
      // Converts screen to client coordinates, treating the RECT as two points: with the client
      // origin at (100, 50), {300, 90, 700, 490} becomes {200, 40, 600, 440}.
      MapWindowPoints(nullptr, hosts_.hwnd_, reinterpret_cast<POINT*>(&pane.rect), 2);
    }
    panes.push_back(std::move(pane));
  }
  return panes;
}

// Returns 1 once the message is queued; the restack itself has not run yet.
int IxoShellAccessHost::Restack() {
  return hosts_.hwnd_ && PostMessageW(hosts_.hwnd_, kMsgRestack, 0, 0) ? 1 : 0;
}

int IxoShellAccessHost::FocusPresentedContents() {
  // Only in the foreground, and a new tab page of the active pane keeps it.
  shell_.host().FocusPresented();
  HWND page = shell_.host().presented_handle();
  HWND focus = GetFocus();
  const int64_t active = hosts_.ActiveBrowserId();
  if (!hosts_.params_.framework || !focus || !page || active <= 0) return focus ? 1 : 0;
  // Focus outside the presented page and its descendants is left where it is.
  if (focus != page && !IsChild(page, focus)) return 0;
  hosts_.params_.framework->FocusWindowContents(active);
  return 1;
}

bool IxoShellAccessHost::HoldsParkedFocus() {
  // The flag alone is not enough, since focus may have moved to another window.
  return parkedFocus_ && hosts_.hwnd_ && GetFocus() == hosts_.hwnd_;
}

int IxoShellAccessHost::SidebarExtensionState(int tabId) {
  NewTabKindFacts f;
  f.incognito = shell_.IsIncognito() || IsIncognitoSpaceId(shell_.CurrentSpaceId());
  f.agentTaskWindow = hosts_.params_.agent;
  f.sidebarExtensionPresent = shell_.ChatAvailable();
  ShellAppServices* app = hosts_.params_.services.app;
  f.signedInOrOnboarding = app && app->HasUserAccount();
  const int64_t active = hosts_.ActiveBrowserId();
  f.hasActiveEngineWindow = active != 0;
  const WindowSnapshotTab* record =
      active != 0 && tabId > 0 && hosts_.params_.cache ? hosts_.params_.cache->FindTab(active, tabId)
                                                       : nullptr;
  f.tabCached = record != nullptr;
  f.coverFlag = record && record->flag2;
  return static_cast<int>(NewTabKindFor(tabId, f));
}

}  // namespace ixo_client
