// Recording fakes of the engine, the surface coordinator's host, a shell
// window and a surface, for the surface registry, flow and panel tests.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ixo_engine_window_cache.h"
#include "ixo_surface_coordinator.h"
#include "ixo_surface_shell.h"
#include "menus/ixo_menus_null_engine.h"

namespace ixo_client {

// Whether `window` and every window inside it have painted what they were asked to.
inline bool Painted(HWND window) {
  // A hidden window counts as unpainted here, at the top of the call, while hidden children are
  // skipped below. GetUpdateRect returns nonzero while an area is still waiting to be painted.
  if (!IsWindowVisible(window) || GetUpdateRect(window, nullptr, FALSE)) return false;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsWindowVisible(child) && !Painted(child)) return false;
  }
  return true;
}

// Each override notes its arguments, and most then report success; fields such as openResults and
// refuseSplit turn chosen calls into failures. Flow tests reset it by assigning a fresh
// EngineCalls over the old one, which keeps the address the coordinator holds, so the struct must
// stay assignable.
struct EngineCalls : IxoNullFramework {
  using TabId = ixo_framework::TabId;
  using WindowId = ixo_framework::WindowId;

  // Nothing is unregistered in response, unlike with an engine that reports the window's end.
  // Tests call Unregister themselves when they need that step.
  void CloseWindow(WindowId window) override { closed.push_back(window); }
  bool ActivateTab(WindowId window, TabId tab) override {
    activated.push_back({window, tab});
    return true;
  }
  void NotifyWindowFocus(WindowId window, bool focused) override {
    // Losing the focus leaves no trace, so an empty list proves only that no gain was announced.
    if (focused) focusNotices.push_back(window);
  }
  void ReplyToExtension(int64_t handle, const char* json) override {
    // Null strings are stored as empty ones, here and in the other recorders, because building a
    // std::string from null is undefined.
    replies.push_back({handle, json ? json : ""});
  }
  // "type json"; false when `deliverToExtension` is cleared.
  bool SendToExtension(const char* type, const char* json) override {
    toExtension.push_back(std::string(type ? type : "") + " " + (json ? json : ""));
    return deliverToExtension;
  }
  // Tabs get ids from 500 on; a queued 0 refuses one call.
  void OpenTab(TabId* out, WindowId window, const char* url) override {
    TabId id = 0;
    // Queued ids are used up first and do not advance nextTab. With {601, 0} the first call gives
    // 601, the second is refused, and a third would give 500.
    if (openResults.empty()) {
      id = nextTab++;
    } else {
      id = openResults.front();
      openResults.pop_front();
    }
    // Refused calls are recorded too, so the size of this list counts attempts and not tabs.
    opened.push_back({window, url ? url : ""});
    *out = id;
  }
  const char* CreateSplit(WindowId window, TabId first, TabId second, const char*) override {
    splits.push_back({window, {first, second}});
    // An empty id is the refusal. The attempt is in the list either way.
    return refuseSplit ? "" : "split-1";
  }
  int64_t OpenTabAsPanel(WindowId window, TabId tab, TabId origin) override {
    panelled.push_back({window, tab});
    // Runs inside the call, so a test can register the panel's surface before the coordinator gets
    // the id back. With no callback set the answer is 0, a refused panel.
    return onPanel ? onPanel(window, tab, origin) : 0;
  }
  bool CloseTab(WindowId window, TabId tab) override {
    closedTabs.push_back({window, tab});
    return true;
  }
  void ForgetWindow(WindowId window) override { forgotten.push_back(window); }
  void NavigateWindow(WindowId window, const char* url) override {
    navigated.push_back({window, url ? url : ""});
  }
  void SetWindowBackdrop(WindowId window, const ixo_framework::BackdropRecord* record) override {
    // A null record is stored as colour 0, the same as a record whose argb is 0.
    backdrops.push_back({window, record ? record->argb : 0});
  }
  // Every tab shows `favicon`, `faviconSide` pixels square; none while empty.
  const uint32_t* GetTabFaviconPixels(WindowId, TabId, int32_t* width,
                                      int32_t* height) override {
    // Width and height are left untouched when there is no icon. Otherwise the vector must hold
    // faviconSide times faviconSide pixels, since that is the size reported to the caller.
    if (favicon.empty()) return nullptr;
    *width = *height = faviconSide;
    return favicon.data();
  }

  std::vector<WindowId> closed;
  std::vector<std::pair<WindowId, TabId>> activated;
  std::vector<WindowId> focusNotices;
  std::vector<std::pair<int64_t, std::string>> replies;
  std::vector<std::string> toExtension;
  bool deliverToExtension = true;
  TabId nextTab = 500;
  // Results for the coming OpenTab calls, taken from the front; leftovers carry over to later
  // calls of the same test.
  std::deque<TabId> openResults;
  std::vector<std::pair<WindowId, std::string>> opened;
  std::vector<std::pair<WindowId, std::vector<TabId>>> splits;
  bool refuseSplit = false;
  std::function<int64_t(WindowId, TabId, TabId)> onPanel;
  std::vector<std::pair<WindowId, TabId>> panelled;
  std::vector<std::pair<WindowId, TabId>> closedTabs;
  std::vector<WindowId> forgotten;
  std::vector<std::pair<WindowId, std::string>> navigated;
  std::vector<std::pair<WindowId, uint32_t>> backdrops;
  std::vector<uint32_t> favicon;
  int32_t faviconSide = 0;
};

// A shell window as the surfaces see it; `window` may be a real host window.
struct FakeShell : IxoSurfaceShell {
  HWND Window() const override { return window; }
  // One dip is one pixel, so expected positions can be written without any scaling.
  int Scale(int dip) const override { return dip; }
  ixo_framework::WindowId ActiveWindowId() const override { return activeWindow; }
  void InvalidateModel() override { ++invalidations; }
  void CurrentPalette(IxoPalette* out) override { MakePalette(out, FindTheme("pure"), dark ? 2 : 1, 10); }
  void SpacePalette(IxoPalette* out) override { CurrentPalette(out); }
  RECT ContentBounds() override { return content; }
  int ContentCornerRadius() override { return 8; }
  bool HasRoundedContent() override { return rounded; }
  int ContentCornerMask(const RECT&) override { return rounded ? 15 : 0; }
  bool PaneRectOfTab(ixo_framework::TabId tab, RECT* out) override {
    auto it = panes.find(tab);
    // A tab without an entry has no pane here, and the caller's rectangle keeps its old contents.
    if (it == panes.end()) return false;
    *out = it->second;
    return true;
  }
  // PtInRect leaves out the right and bottom edges. The default island is empty, so no point hits
  // it until a test sets one.
  bool IsOnCaptionIsland(POINT point) override { return PtInRect(&island, point) != FALSE; }
  RECT SidecarRect() override { return sidecar; }
  bool SidecarDocked() override { return docked; }
  uint32_t SidecarBackdropColor() override { return backdrop; }
  bool TranslucentBackdrop() override { return false; }
  void BeginSidecarResize(int x) override { resizeStarts.push_back(x); }
  void SetSidecarShown(bool shown) override { sidecarShown.push_back(shown); }
  void RequestRestack() override { ++restacks; }
  void RevealOpenedTab(ixo_framework::WindowId, ixo_framework::TabId tab) override {
    // The window is dropped; only the tab can be checked.
    revealed.push_back(tab);
  }
  bool SplitWithTab(ixo_framework::WindowId, ixo_framework::TabId origin,
                    ixo_framework::TabId other) override {
    shellSplits.push_back({origin, other});
    return true;
  }

  HWND window = nullptr;
  ixo_framework::WindowId activeWindow = 1;
  bool dark = false;
  RECT content{0, 0, 1000, 700};
  bool rounded = true;
  // Filled by the test; splits in the window cache do not create entries here.
  std::map<ixo_framework::TabId, RECT> panes;
  RECT island{};
  RECT sidecar{};
  bool docked = true;
  uint32_t backdrop = 0xFF202020;
  int invalidations = 0;
  int restacks = 0;
  std::vector<int> resizeStarts;
  std::vector<bool> sidecarShown;
  std::vector<ixo_framework::TabId> revealed;
  std::vector<std::pair<ixo_framework::TabId, ixo_framework::TabId>> shellSplits;
};

struct HostCalls : IxoSurfaceCoordinator::Host {
  using TabId = ixo_framework::TabId;
  using WindowId = ixo_framework::WindowId;

  IxoSurfaceShell* ShellForTab(TabId tab) override {
    // Presence in the map decides, not the stored bool: an entry {5, false} would still count as
    // presented. Every presented tab shares the one shell, so its counters add up over all
    // windows.
    return presentedTabs.count(tab) ? &shell : nullptr;
  }
  void RefreshShellOfTab(TabId tab) override { refreshed.push_back(tab); }
  int64_t SlotOfWindow(WindowId window) override {
    auto it = slots.find(window);
    // Slot 0 means that no shell window shows the window; the toggle test relies on it for window
    // 2.
    return it == slots.end() ? 0 : it->second;
  }
  void PostExpandSurface(WindowId id) override { expands.push_back(id); }
  void PostCloseSurface(WindowId id) override { closePosts.push_back(id); }
  // Counts the request without running it. The test plays the message loop by calling RunDeferred,
  // and can check the state in between.
  void PostRunDeferred() override { ++deferredPosts; }

  FakeShell shell;
  std::map<TabId, bool> presentedTabs;
  std::map<WindowId, int64_t> slots;
  std::vector<TabId> refreshed;
  std::vector<WindowId> expands;
  std::vector<WindowId> closePosts;
  int deferredPosts = 0;
};

// Records what the registry asks of a surface.
struct FakeSurface : IxoSurface {
  using TabId = ixo_framework::TabId;
  using WindowId = ixo_framework::WindowId;

  FakeSurface(SidebarSurface kind, WindowId id, WindowId window, TabId tab, HWND hwnd = nullptr)
      : kind_(kind), id_(id), window_(window), tab_(tab), hwnd_(hwnd) {}
  SidebarSurface Kind() const override { return kind_; }
  WindowId Id() const override { return id_; }
  WindowId OriginWindow() const override { return window_; }
  TabId OriginTab() const override { return tab_; }
  HWND Hwnd() const override { return hwnd_; }
  // With chromeBottom at 40, a press at y 10 keeps the surface and one at y 300 dismisses it.
  bool DismissesAtPoint(POINT point) const override { return point.y >= chromeBottom; }
  void Reposition() override { ++repositions; }
  void SetShown(bool shown) override { shownCalls.push_back(shown); }
  void OnWindowChanged(WindowId) override {}
  void Raise() override { ++raises; }
  void SetPanelTab(TabId tab) override { panelTab = tab; }
  void SetOriginTab(TabId tab) override {
    // Only a sidecar can move to another tab, as when its split partner takes it over. Other kinds
    // ignore the call and keep the origin they were built with.
    if (kind_ == SidebarSurface::kSidecar) tab_ = tab;
  }
  TabId PanelTab() const override { return panelTab; }
  // Copies the text, so the caller's string need not outlive the call; it must not be null.
  void NoteCloseReason(const char* why) override { reason = why; }
  HWND ContentWindow() const override { return content; }

  SidebarSurface kind_;
  WindowId id_;
  WindowId window_;
  TabId tab_;
  HWND hwnd_;
  HWND content = nullptr;
  TabId panelTab = 0;
  // The lowest int by default, so every point dismisses the surface unless a test gives it some
  // chrome.
  int chromeBottom = std::numeric_limits<int>::min();
  int repositions = 0;
  int raises = 0;
  // One entry per call, repeats included. It starts empty, so back() may be read only after a sync
  // or a close has set the visibility.
  std::vector<bool> shownCalls;
  std::string reason;
};

// A window of the tabs (ids, in order), the active one and its splits; a tab
// listed in `readers` (tab -> origin) is a reader surface tab.
inline ixo_framework::WindowSnapshot WindowWith(
    ixo_framework::WindowId id, std::vector<ixo_framework::TabId> tabs,
    ixo_framework::TabId active, std::vector<std::vector<ixo_framework::TabId>> splits = {},
    std::map<ixo_framework::TabId, ixo_framework::TabId> readers = {}) {
  // The window's own url is not filled in; tests that need a page address, as for a peek, set it
  // on the result.
  ixo_framework::WindowSnapshot snapshot;
  snapshot.window_id = id;
  int index = 0;
  for (ixo_framework::TabId tab : tabs) {
    ixo_framework::WindowSnapshotTab t;
    t.tab_id = tab;
    t.index = index++;
    // An `active` id that is not among the tabs leaves the window without an active tab.
    t.active = tab == active;
    t.url = "https://site.test/" + std::to_string(tab);
    if (auto it = readers.find(tab); it != readers.end()) {
      t.reader_surface = true;
      t.owner_tab = it->second;
    }
    snapshot.tabs.push_back(t);
  }
  int n = 0;
  for (const auto& panes : splits) {
    ixo_framework::WindowSnapshotSplit split;
    split.split_id = "s" + std::to_string(++n);
    // Each split needs at least two panes, as both are read without a check.
    split.primary_tab = panes[0];
    split.secondary_tab = panes[1];
    // The full list is given only for three or more panes. {5, 6} is described by primary and
    // secondary alone, while {7, 8, 9} needs the list to carry tab 9.
    if (panes.size() > 2) split.pane_tabs.assign(panes.begin(), panes.end());
    for (auto& t : snapshot.tabs) {
      // Marks the tabs as well as the split, so both sides of the snapshot agree. A tab named in
      // two splits would keep the id of the later one.
      if (std::find(panes.begin(), panes.end(), t.tab_id) != panes.end()) t.split_id = split.split_id;
    }
    snapshot.splits.push_back(split);
  }
  return snapshot;
}

}  // namespace ixo_client
