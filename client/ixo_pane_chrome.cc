/*
 * Decides which panes of a shell window show a new tab page and in what form, then brings the page
 * windows in line with that. Facts() reads the host, ComputePaneStates turns the facts into one
 * state per slot, and ApplyPaneState creates, shows, hides or restyles the page in a slot. Refresh
 * makes small updates in place and posts kMsgPaneChromeSync when a slot needs more than that. The
 * pages live in panePages_, where a hidden page stays allocated for its next showing.
 */
#include "ixo_pane_chrome.h"

#include <algorithm>

#include "ixo_new_tab_url.h"

namespace ixo_client {

// One failed condition is enough for kNative, and coverFlag counts only once they all hold: tab 7
// with coverFlag set but not cached is still kNative.
NewTabKind NewTabKindFor(int tabId, const NewTabKindFacts& f) {
  if (f.incognito || f.agentTaskWindow || !f.sidebarExtensionPresent ||
      !f.signedInOrOnboarding || tabId <= 0 || !f.hasActiveEngineWindow || !f.tabCached) {
    return NewTabKind::kNative;
  }
  return f.coverFlag ? NewTabKind::kCover : NewTabKind::kEngine;
}

// Slot i belongs to pane i and slots are not compacted. With an ordinary page in pane 0 and a new
// tab in pane 1, slot 0 stays at its default and slot 1 is filled.
std::array<PanePageState, kMaxPanePages> ComputePaneStates(const PaneChromeFacts& f) {
  std::array<PanePageState, kMaxPanePages> states{};
  if (f.agentTaskWindow || f.chromeSuppressed) return states;
  // Without a callback every tab counts as kEngine, so only a busy unsplit window would show a
  // page.
  auto kind = [&](int tab) { return f.newTabKind ? f.newTabKind(tab) : NewTabKind::kEngine; };
  if (f.panes.empty()) {
    PanePageState& only = states[0];
    only.show = f.activeWindowBusy || IsNewTabPageUrl(f.activeTabUrl);
    // A busy window shows the page before its address is known.
    if (!only.show || f.activeWindowBusy) return states;
    const NewTabKind k = kind(f.activeTabId);
    // kEngine turns show off again although the address is a new tab's. The slot's tabId keeps its
    // default here; ApplyPaneState reads 0 as the active tab.
    only.show = k != NewTabKind::kEngine;
    only.cover = k == NewTabKind::kCover;
    return states;
  }
  const size_t count = std::min<size_t>(f.panes.size(), kMaxPanePages);
  for (size_t i = 0; i < count; ++i) {
    const SplitPaneInfo& pane = f.panes[i];
    if (!IsNewTabPageUrl(pane.url)) continue;
    const NewTabKind k = kind(pane.tabId);
    if (k == NewTabKind::kEngine) continue;
    states[i] = PanePageState{true, pane.tabId, true, pane.rect, k == NewTabKind::kCover};
  }
  return states;
}

// Bits are 1 top left, 2 top right, 4 bottom left, 8 bottom right, set where r reaches that corner
// of the content. With client 0,0 to 1000,700, content 200,40 to 1000,700, r equal to the content,
// performanceLayout on and no space switch, the result is 1 + 4 + 8 = 13, or 5 when maximized.
int ContentCornerMask(const RECT& r, const ContentCornerFacts& f) {
  if (r.left >= r.right || r.top >= r.bottom || f.chromeSuppressed) return 0;
  const RECT& c = f.content;
  const RECT& w = f.client;
  // Tolerance of two pixels at 96 dpi, scaled: 3 at 144 dpi. A dpi of zero or less counts as 96.
  const int d = MulDiv(2, f.dpi > 0 ? f.dpi : 96, 96);
  int mask = 0;
  if (f.performanceLayout && !f.afterSpaceSwitch && r.top <= c.top + d) {
    // A top corner also needs a gap between the content and the client edge on its side.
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

// --- The controller.

namespace ixo_client {
namespace {

bool Visible(const IxoNewTabPage* page) { return page && page->Hwnd() && page->IsVisible(); }

// Any state other than 0 and 1, negative ones included, means kEngine.
NewTabKind KindOf(int state) {
  return state == 0 ? NewTabKind::kNative : state == 1 ? NewTabKind::kCover : NewTabKind::kEngine;
}

}  // namespace

PaneChrome::~PaneChrome() {
  for (int i = kMaxPanePages - 1; i >= 0; --i) panePages_[i].reset();
}

void PaneChrome::ReleaseAll() {
  for (auto& page : panePages_) page.reset();
}

std::string PaneChrome::ActiveUrl() const {
  const std::string* url = host_ ? host_->SidebarUrl() : nullptr;
  return url ? *url : std::string();
}

PaneChromeFacts PaneChrome::Facts() const {
  PaneChromeFacts f;
  if (!host_) return f;
  f.agentTaskWindow = host_->IsAgentWindow();
  f.chromeSuppressed = host_->IsContentFullscreen();
  f.activeWindowBusy = host_->IsBusy();
  f.activeTabUrl = ActiveUrl();
  f.activeTabId = host_->SidebarActiveTabId();
  f.panes = host_->SplitPanes();
  IxoShellAccess* host = host_;
  // Captures the host pointer rather than this, so the facts must not outlive the host.
  f.newTabKind = [host](int tab) { return KindOf(host->SidebarExtensionState(tab)); };
  return f;
}

std::array<PanePageState, kMaxPanePages> PaneChrome::States() const {
  return ComputePaneStates(Facts());
}

// Creating, showing, hiding, retargeting and chrome changes are not made here. They only set
// needed, and one message is posted for all slots together.
void PaneChrome::Refresh() {
  if (!host_ || !host_->Hwnd()) return;
  const auto states = States();
  const int active = host_->SidebarActiveTabId();
  bool needed = false;
  for (int i = 0; i < kMaxPanePages; ++i) {
    const PanePageState& s = states[i];
    IxoNewTabPage* page = panePages_[i].get();
    if (!page) {
      needed = needed || s.show;
      continue;
    }
    const bool visible = Visible(page);
    if (visible != s.show) {
      needed = true;
      continue;
    }
    if (!visible) continue;
    if (page->tab_id() != s.tabId) {
      needed = true;
      continue;
    }
    page->SetTarget(s.tabId, s.hasRect ? &s.rect : nullptr);
    page->Refresh();
    const bool own = page->tab_id() == 0 || page->tab_id() == active;
    if (s.cover) {
      needed = needed || !page->chrome_hidden();
    } else if (page->chrome_hidden() && ((own && !host_->ActiveTabFieldFlag()) || !own)) {
      needed = true;
    }
  }
  if (needed) PostMessageW(host_->Hwnd(), kMsgPaneChromeSync, 0, 0);
}

void PaneChrome::Sync() {
  if (!host_ || host_->IsSpaceSlidePending()) return;
  ApplyAll();
}

void PaneChrome::ApplyAll() {
  // Nothing is queued while a space slide is pending, so the states must be applied again
  // afterwards.
  if (!host_ || host_->IsSpaceSlidePending()) return;
  const auto states = States();
  for (int i = 0; i < kMaxPanePages; ++i) ApplyPaneState(i, states[i]);
}

// Unlike ApplyAll, this runs during a pending slide and never hides a page. UpdateWindow paints at
// once instead of waiting for the message queue.
void PaneChrome::ApplyShown() {
  if (!host_) return;
  const auto states = States();
  for (int i = 0; i < kMaxPanePages; ++i) {
    if (!states[i].show) continue;
    ApplyPaneState(i, states[i]);
    if (panePages_[i] && panePages_[i]->Hwnd()) UpdateWindow(panePages_[i]->Hwnd());
  }
}

bool PaneChrome::FocusInPage(const IxoNewTabPage& page) const {
  HWND focus = GetFocus();
  return focus && (focus == page.Hwnd() || (page.address_field() && focus == page.address_field()));
}

bool PaneChrome::FocusInAnyPage() const {
  for (const auto& page : panePages_) {
    if (page && FocusInPage(*page)) return true;
  }
  return false;
}

// Callers must have checked host_. A slot is either hidden, updated while visible, or shown
// afresh; focus moves only for the active tab's page or when a hidden page held it.
void PaneChrome::ApplyPaneState(int i, const PanePageState& s) {
  IxoNewTabPage* page = panePages_[i].get();
  const bool isActive = s.tabId == 0 || s.tabId == host_->SidebarActiveTabId();
  if (!s.show) {
    if (!Visible(page)) return;
    HWND shell = host_->Hwnd();
    // Focus must be read before Hide, since hiding can move it and the answer would be lost.
    const bool hadFocus = FocusInPage(*page) || (shell && GetFocus() == shell);
    page->Hide();
    if (hadFocus) host_->FocusPresentedContents();
    return;
  }
  if (!page) {
    panePages_[i] = std::make_unique<IxoNewTabPage>(pages_);
    page = panePages_[i].get();
  }
  page->SetTarget(s.tabId, s.hasRect ? &s.rect : nullptr);
  page->SetCover(s.cover);
  // A busy window's new tab gets the window's own address field instead.
  const bool bare = s.cover || (!s.hasRect && host_->IsBusy() &&
                                host_->NewTabOpensAddressField());
  HWND shell = host_->Hwnd();
  if (bare && Visible(page)) {
    if (page->chrome_hidden()) {
      // Chrome is already hidden, so a repeated call only refreshes and leaves focus alone.
      page->Refresh();
    } else {
      page->HideChrome();
      if (isActive && s.cover) FocusFollowsPage();
    }
    return;
  }
  if (Visible(page)) {
    if (!page->chrome_hidden()) {
      page->Refresh();
    } else if (!isActive) {
      page->ShowChrome();
    } else if (host_->ActiveTabFieldFlag()) {
      page->Refresh();
    } else {
      page->ShowChrome();
      FocusIntoField();
    }
    return;
  }
  page->Show();
  if (bare) page->HideChrome();
  if (page->Hwnd()) UpdateWindow(page->Hwnd());
  if (shell && IsWindow(shell)) host_->Restack();
  // A page shown while another window is in front must not pull focus to itself.
  const bool foreground = shell && GetForegroundWindow() == shell;
  if (isActive && !bare && foreground) FocusIntoField();
  if (isActive && s.cover && foreground) FocusFollowsPage();
}

void PaneChrome::FocusFollowsPage() {
  HWND shell = host_->Hwnd();
  if (!shell || GetForegroundWindow() != shell) return;
  HWND focus = GetFocus();
  // Focus held by any other control stays there.
  if (!focus || focus == shell || FocusInAnyPage()) host_->FocusPresentedContents();
}

void PaneChrome::FocusIntoField() {
  IxoNewTabPage* page = ActivePanePage();
  HWND shell = host_->Hwnd();
  if (!page || !shell || GetForegroundWindow() != shell) return;
  HWND focus = GetFocus();
  // The engine keeps its focus in a child of its window (the page's own
  // widget): a focus there is the page's as much as one on the window.
  HWND engine = host_->PresentedWindow();
  const bool onEngine = engine && (focus == engine || IsChild(engine, focus));
  // Focus moves only from nowhere, the shell, the engine or this page, so typing in another
  // control is not interrupted.
  if (focus && focus != shell && !onEngine && !FocusInPage(*page)) return;
  page->FocusField();
}

void PaneChrome::Relayout() {
  if (!host_) return;
  if (IsNewTabPageOpen()) {
    const auto states = States();
    for (int i = 0; i < kMaxPanePages; ++i) {
      IxoNewTabPage* page = panePages_[i].get();
      // Only a page still serving the same tab gets the new rectangle; a changed tab is left to
      // ApplyPaneState.
      if (Visible(page) && states[i].show && states[i].tabId == page->tab_id()) {
        page->SetTarget(states[i].tabId, states[i].hasRect ? &states[i].rect : nullptr);
      }
    }
  }
  bool placed = false;
  for (const auto& page : panePages_) {
    if (!Visible(page.get())) continue;
    page->Relayout();
    placed = true;
  }
  // A placed page came to the front: the shell's layers above the pages (the
  // Library over the window) go back over it.
  HWND shell = host_->Hwnd();
  if (placed && shell && IsWindow(shell)) host_->Restack();
}

void PaneChrome::Repaint() {
  for (const auto& page : panePages_) {
    if (Visible(page.get())) page->Refresh();
  }
}

void PaneChrome::RestackPanePages() {
  for (const auto& page : panePages_) {
    // Runs inside the shell's restack: a page it clips must not ask for another.
    if (Visible(page.get())) page->RaiseWithinHost();
  }
}

bool PaneChrome::IsNewTabPageOpen() const {
  for (const auto& page : panePages_) {
    if (Visible(page.get())) return true;
  }
  return false;
}

// The page must contain the whole rectangle; equal edges count.
HWND PaneChrome::PageWindowCovering(const RECT& screen) const {
  for (const auto& page : panePages_) {
    if (!Visible(page.get())) continue;
    RECT bounds{};
    GetWindowRect(page->Hwnd(), &bounds);
    if (bounds.left <= screen.left && bounds.top <= screen.top && bounds.right >= screen.right &&
        bounds.bottom >= screen.bottom) {
      return page->Hwnd();
    }
  }
  return nullptr;
}

HWND PaneChrome::PaneWindowAt(const RECT& screen) const {
  for (const auto& page : panePages_) {
    if (!Visible(page.get())) continue;
    RECT bounds{};
    RECT meet{};
    GetWindowRect(page->Hwnd(), &bounds);
    // Any overlap is enough, but touching edges are not: a page ending at x = 400 does not meet a
    // rectangle starting there.
    if (IntersectRect(&meet, &bounds, &screen)) return page->Hwnd();
  }
  return nullptr;
}

IxoNewTabPage* PaneChrome::ActivePanePage() const {
  const int active = host_ ? host_->SidebarActiveTabId() : 0;
  for (const auto& page : panePages_) {
    if (Visible(page.get()) && (page->tab_id() == 0 || page->tab_id() == active)) {
      return page.get();
    }
  }
  return nullptr;
}

IxoNewTabPage* PaneChrome::FocusedPanePage() const {
  for (const auto& page : panePages_) {
    if (Visible(page.get()) && FocusInPage(*page)) return page.get();
  }
  return nullptr;
}

HWND PaneChrome::AddressFieldHwnd() const {
  // In a split the focused page may belong to a pane other than the active one, so it goes first.
  IxoNewTabPage* page = FocusedPanePage();
  if (!page) page = ActivePanePage();
  return page ? page->address_field() : nullptr;
}

bool PaneChrome::AddressFieldScreenRect(RECT* out) const {
  IxoNewTabPage* page = FocusedPanePage();
  if (!page) page = ActivePanePage();
  if (!page || !out) return false;
  *out = page->SearchBoxScreenRect();
  return true;
}

bool PaneChrome::IsActiveFieldUsable() const {
  IxoNewTabPage* page = ActivePanePage();
  return page && page->IsFieldUsable();
}

void PaneChrome::FocusActiveField() {
  if (IxoNewTabPage* page = ActivePanePage()) page->FocusField();
}

// True means an active page exists, even if its chrome was already hidden.
bool PaneChrome::HideActivePageField() {
  IxoNewTabPage* page = ActivePanePage();
  if (!page) return false;
  page->HideChrome();
  return true;
}

void PaneChrome::FocusAddressField() {
  if (IxoNewTabPage* page = ActivePanePage()) {
    page->ShowChrome();
    page->FocusField();
    return;
  }
  // With no visible active page, focus reaches a field only if ApplyPaneState shows one with the
  // shell in the foreground.
  ApplyAll();
}

}  // namespace ixo_client
