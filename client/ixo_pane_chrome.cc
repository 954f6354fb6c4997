#include "ixo_pane_chrome.h"

#include <algorithm>

#include "ixo_new_tab_url.h"

namespace ixo_client {

NewTabKind NewTabKindFor(int tabId, const NewTabKindFacts& f) {
  if (f.incognito || f.agentTaskWindow || !f.sidebarExtensionPresent ||
      !f.signedInOrOnboarding || tabId <= 0 || !f.hasActiveEngineWindow || !f.tabCached) {
    return NewTabKind::kNative;
  }
  return f.coverFlag ? NewTabKind::kCover : NewTabKind::kEngine;
}

std::array<PanePageState, kMaxPanePages> ComputePaneStates(const PaneChromeFacts& f) {
  std::array<PanePageState, kMaxPanePages> states{};
  if (f.agentTaskWindow || f.chromeSuppressed) return states;
  auto kind = [&](int tab) { return f.newTabKind ? f.newTabKind(tab) : NewTabKind::kEngine; };
  if (f.panes.empty()) {
    PanePageState& only = states[0];
    only.show = f.activeWindowBusy || IsNewTabPageUrl(f.activeTabUrl);
    // A busy window shows the page before its address is known.
    if (!only.show || f.activeWindowBusy) return states;
    const NewTabKind k = kind(f.activeTabId);
    only.show = k != NewTabKind::kEngine;
    only.cover = k == NewTabKind::kCover;
    return states;
  }
  const size_t count = std::min<size_t>(f.panes.size(), kMaxPanePages);
  for (size_t i = 0; i < count; ++i) {
    const PaneChromePane& pane = f.panes[i];
    if (!IsNewTabPageUrl(pane.url)) continue;
    const NewTabKind k = kind(pane.tabId);
    if (k == NewTabKind::kEngine) continue;
    states[i] = PanePageState{true, pane.tabId, true, pane.rect, k == NewTabKind::kCover};
  }
  return states;
}

int ContentCornerMask(const RECT& r, const ContentCornerFacts& f) {
  if (r.left >= r.right || r.top >= r.bottom || f.chromeSuppressed) return 0;
  const RECT& c = f.content;
  const RECT& w = f.client;
  const int d = MulDiv(2, f.dpi > 0 ? f.dpi : 96, 96);
  int mask = 0;
  if (f.performanceLayout && !f.afterSpaceSwitch && r.top <= c.top + d) {
    if (r.left <= c.left + d && c.left > w.left) mask |= 1;
    if (r.right >= c.right - d && c.right < w.right) mask |= 2;
  }
  if (r.bottom >= c.bottom - d) {
    if (r.left <= c.left + d) mask |= 4;
    if (r.right >= c.right - d && !f.maximized) mask |= 8;
  }
  return mask;
}

}  // namespace ixo_client
