// A sidebar view of rows the test sets, recording what the shell asks of it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ixo_sidebar_view_access.h"

namespace ixo_client {

// Stands in for the sidebar so that shell code can be tested without laying out or painting rows.
// Tests fill the public row lists and rectangles, the queries read them back, and the actions
// append to logs or raise counters. A few fields form a small state machine: an accepted press
// arms a drag, DragTo makes it active, and EndDrag or CancelDrag clears both flags. Presses and
// scrolls are declined until a test sets takePresses or takeScrolls.
class TestSidebarView final : public IxoSidebarViewAccess {
 public:
  // The row getters return references to the public vectors, so a test's edits show at once. A
  // reference to a single row does not survive a push_back that reallocates.
  const std::vector<SidebarTabRow>& TabRows() const override { return tabs; }
  const std::vector<SidebarItemRow>& PinnedTiles() const override { return pinned; }
  // Not derived from pinned: a test that adds tiles must set visiblePinned as well, or the count
  // stays 0.
  int VisiblePinnedCount() const override { return visiblePinned; }
  const std::vector<SidebarItemRow>& BookmarkRows() const override { return bookmarks; }
  const std::vector<SidebarGroupHeaderInfo>& GroupHeaders() const override { return groups; }
  // The root row exists once its rectangle has an area; there is no separate flag to set.
  bool HasRootRow() const override { return !IsRectEmpty(&rootRow); }
  std::wstring RootRowTitle() const override { return L"Bookmarks"; }
  RECT RootRowRect() const override { return rootRow; }
  std::vector<SidebarBookmarkEntry> BookmarkEntries() const override { return {}; }
  RECT ElementRect(int kind, int index) const override {
    // An index below 0 or past the end gives an empty rectangle instead of reading outside the
    // vector. The root row is a single element, so its case ignores the index.
    auto at = [index](const auto& rows) {
      return index >= 0 && index < static_cast<int>(rows.size()) ? rows[index].rect : RECT{};
    };
    switch (kind) {
      case kSidebarElementTabRow: return at(tabs);
      case kSidebarElementPinnedTile: return at(pinned);
      case kSidebarElementBookmarkRow: return at(bookmarks);
      case kSidebarElementRootRow: return rootRow;
      case kSidebarElementGroupHeader: return at(groups);
      default: return RECT{};
    }
  }
  RECT ActiveArrowRect() const override { return activeArrow; }
  RECT NewTabRowRect() const override { return newTabRow; }
  RECT NewTabButtonRect() const override { return newTabButton; }
  // While the button is hidden the rectangle is empty whatever clearTabs holds, so hit tests miss
  // it.
  RECT ClearTabsRect() const override { return clearTabsShown ? clearTabs : RECT{}; }
  bool ItemRect(int, const std::string&, RECT*) const override { return false; }
  base::ListValue LayoutSnapshotJson() const override { return {}; }
  base::DictValue DragStateJson() const override { return {}; }
  SidebarTabBinding BindingForTab(int) const override { return {}; }
  int ActiveTabId() const override { return activeTab; }
  std::string CurrentUrl() const override { return currentUrl; }
  bool PressDragPending() const override { return armed; }
  void Paint(HDC, const IxoSidebarRects&, const IxoPalette&) override { ++paints; }
  void PaintAfterChrome(HDC) override { ++afterChromePaints; }
  void SetPagePalette(const IxoPalette*) override {}
  void Refresh() override {}
  // Counts each call, even one that repeats the current state, which lets a test notice redundant
  // updates.
  void SetClearTabsButton(bool shown) override {
    clearTabsShown = shown;
    ++clearTabsChanges;
  }
  void SetClearTabsProgress(double progress) override { sweep.push_back(progress); }
  void SetAgentLock(bool locked) override { agentLock = locked; }
  // Answers whether the row changed. From the initial -1, row 3 gives true, 3 again gives false,
  // and -1 gives true once more. The point plays no part.
  bool SetAltHoverRow(int row, POINT) override {
    if (row == altRow) return false;
    altRow = row;
    return true;
  }
  void TransferBinding(int64_t, int, int) override {}
  void MarkArrivedTab(int tab) override { arrived.push_back(tab); }
  void SwapStagedRows() override {}
  void DropStagedRows() override {}
  // Only with a window to give the keys to, as the real view's host window.
  bool TakeKeyboardFocus() override {
    // Without focusWindow the request is refused and keyboardFocus keeps its value.
    if (!focusWindow) return false;
    keyboardFocus = true;
    // The result is not looked at: keyboardFocus is already true even if Windows does not move the
    // focus.
    SetFocus(focusWindow);
    return true;
  }
  // Clears the flag alone; the Win32 focus stays where it was.
  void LeaveKeyboardFocus() override { keyboardFocus = false; }
  bool HasKeyboardFocus() const override { return keyboardFocus; }
  bool OnKey(UINT) override { return false; }
  bool FocusedRowAnchor(POINT*) const override { return false; }
  // Logs the point and the delta together, so equal indexes in scrolls and scrollDeltas belong to
  // one call. Declined scrolls are logged too.
  bool ScrollBy(POINT point, int delta) override {
    scrolls.push_back(point);
    scrollDeltas.push_back(delta);
    return takeScrolls;
  }
  void SelectAdjacentTab(int) override {}
  bool ClearMultiSelection() override { return false; }
  void RevealRow(const std::string& id, const std::string& detail) override {
    revealed.push_back(id + "|" + detail);
  }
  void OpenItemUrl(const std::string& id, const std::string& url) override {
    openedUrls.push_back(id + "|" + url);
  }
  void BeginTabDrag(const SidebarItemKey&, POINT) override {}
  bool HasDragSession() const override { return false; }
  bool IsDragActive() const override { return dragActive; }
  // Works without a press before it, so a test can start a drag directly.
  void DragTo(POINT point) override {
    drags.push_back(point);
    dragActive = true;
  }
  // Counts a drop even when no drag was active, so drops equals the number of calls.
  void EndDrag() override {
    ++drops;
    armed = false;
    dragActive = false;
  }
  void DropDragState() override {}
  // Answers whether a drag was under way. After a press with no movement it disarms and returns
  // false; after DragTo it returns true. Unlike EndDrag it leaves drops alone.
  bool CancelDrag() override {
    armed = false;
    return std::exchange(dragActive, false);
  }
  // A press on the rows arms a drag when `takePresses` is set.
  bool OnTabListPress(POINT point, bool, bool, bool) override {
    // A declined press leaves no trace in presses and arms nothing.
    if (!takePresses) return false;
    presses.push_back(point);
    armed = true;
    return true;
  }
  bool OnMiddlePress(POINT point) override {
    if (!takePresses) return false;
    middlePresses.push_back(point);
    return true;
  }
  void OnPinnedDoubleClick(const std::string& id, int slot, bool ctrl) override {
    pinnedDoubleClicks.push_back(id + "@" + std::to_string(slot) + (ctrl ? " ctrl" : ""));
  }
  // Counts a step and answers dragAnimating, which stays as the test set it; a caller that loops
  // until false needs the test to clear it.
  bool DragStep() override {
    ++dragSteps;
    return dragAnimating;
  }
  void DragDelayedAction() override { ++delayedActions; }
  bool ApplyMove(const SidebarPaneMove&) override { return false; }
  void MoveSplitPane(int64_t windowId, int tabId, int otherTabId) override {
    movedPanes.push_back({windowId, tabId, otherTabId});
  }

  std::vector<SidebarTabRow> tabs;
  std::vector<SidebarItemRow> pinned;
  int visiblePinned = 0;
  std::vector<SidebarItemRow> bookmarks;
  std::vector<SidebarGroupHeaderInfo> groups;
  RECT rootRow{};
  RECT activeArrow{};
  RECT newTabRow{};
  RECT newTabButton{};
  int activeTab = 0;
  bool dragActive = false;
  bool dragAnimating = false;
  int dragSteps = 0;
  int delayedActions = 0;
  bool agentLock = false;
  struct MovedPane {
    int64_t window;
    int tab;
    int other;
  };
  std::vector<MovedPane> movedPanes;
  std::string currentUrl;
  int paints = 0;
  RECT clearTabs{};  // where the button sits while shown
  bool clearTabsShown = false;
  int clearTabsChanges = 0;
  std::vector<double> sweep;
  int altRow = -1;
  HWND focusWindow = nullptr;  // where TakeKeyboardFocus puts the keys
  bool keyboardFocus = false;
  int afterChromePaints = 0;
  std::vector<int> arrived;
  std::vector<std::string> revealed;
  std::vector<std::string> openedUrls;
  bool takePresses = false;
  bool armed = false;
  std::vector<POINT> presses;
  bool takeScrolls = false;  // ScrollBy answers that it scrolled
  std::vector<int> scrollDeltas;
  std::vector<POINT> middlePresses;
  std::vector<std::string> pinnedDoubleClicks;  // "id@slot", " ctrl" added with Ctrl
  std::vector<POINT> drags;
  int drops = 0;
  std::vector<POINT> scrolls;
};

}  // namespace ixo_client
