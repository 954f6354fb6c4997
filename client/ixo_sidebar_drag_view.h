// The sidebar view's side of a tab drag: the view's rows, rectangles and
// window as the drag session reads them, and the drop's edits handed to the
// coordinator through the view's actions. Owned by the view for the length
// of one drag; UI thread only.
#pragma once

#include "ixo_sidebar_actions.h"
#include "ixo_sidebar_drag_session.h"
#include "ixo_sidebar_host.h"
#include "ixo_sidebar_layout.h"
#include "ixo_sidebar_split_drop_zones.h"

#include <functional>

namespace ixo_client {

class SidebarViewDragEnvironment final : public SidebarDragEnvironment,
                                         public SidebarDropView,
                                         public SidebarDragVisualHost {
 public:
  // host, state: not owned; outlive this. actions, framework: may be null.
  // refresh rebuilds the view's rows.
  SidebarViewDragEnvironment(IxoSidebarHost& host, SidebarViewState& state,
                             IxoSidebarActions* actions, ixo_framework::IxoFramework* framework,
                             int64_t windowId, bool incognito, std::function<void()> refresh);

  RECT WindowRect() override;
  // The shell window the sidebar window belongs to.
  HWND ShellWindow();
  POINT ToScreen(POINT client) override;
  int Dpi() override { return host_.Dpi(); }
  POINT DragThreshold() override;
  SidebarDragRects Rects() override;
  bool TabsInStrip() override { return host_.SidebarRects().stripWide; }
  bool Incognito() override { return incognito_; }
  std::string CurrentSpaceId() override { return host_.SpaceId(); }
  const SidebarModel& Model() override { return state_.model; }
  std::vector<SidebarRowGeometry> TabListRows() override;
  std::vector<SidebarRowGeometry> PinnedCells() override;
  std::vector<SidebarRowGeometry> BookmarkRows() override;
  SidebarDropTarget BookmarkDropTargetAt(int y, const SidebarItemKey& dragged) override;
  std::vector<SidebarDragGroupHeader> GroupHeaders() override;
  std::vector<RECT> LayoutPinnedGrid(const std::vector<int>& sizes, int* rows) override;
  int PinnedGridRows() override { return state_.pinnedRowCount; }
  void StripLimits(int* minLeft, int* rightLimit) override;
  bool ChipAt(POINT client, SidebarDragChip* out) override;
  int StripInsertionIndex(POINT client) override;
  std::vector<std::string> ChipSpaceIds() override;
  int FirstChipOffset() override;
  void SetTimer(int id, int ms) override;
  void KillTimer(int id) override;
  void Invalidate() override;
  void RefreshSidebar() override;
  void ExpandGroup(const std::string& groupId) override;
  void OpenFolder(const std::string& guid) override { state_.openFolderGuids.insert(guid); }
  void SetCapture(bool captured) override;
  bool OtherShellUnder(POINT screen) override {
    return windows_ && windows_->WindowUnderPoint(screen, windowId_) != 0;
  }
  void ShowBadge(POINT screen, const std::wstring& text) override;
  void HideBadge() override;
  std::wstring SplitHint(int zone, int paneIndex) override;
  void StartDragImage(const SidebarItemKey& item, POINT client, int count) override;
  bool DragImageLive() override;
  void SlideBackDragImage() override;
  void DestroyDragImage() override;
  std::string CreateOrderedSplit(ixo_framework::WindowId window, int32_t first, int32_t second,
                                 const std::string& layout, int32_t anchor) override {
    return orderedSplit_ ? orderedSplit_(window, first, second, layout, anchor) : std::string();
  }
  void ReplaceSplitPaneTab(ixo_framework::WindowId window, int32_t boundTab,
                           int32_t newTab) override {
    if (actions_) actions_->ReplaceSplitPaneTab(window, boundTab, newTab);
  }
  // The view's own ordered split, which the drop's splits go through.
  void SetOrderedSplit(std::function<std::string(ixo_framework::WindowId, int32_t, int32_t,
                                                 const std::string&, int32_t)>
                           split) {
    orderedSplit_ = std::move(split);
  }
  // The view's own end of a running strip landing.
  void SetLandingCancel(std::function<void()> cancel) { cancelLanding_ = std::move(cancel); }
  // item: the dragged item, whose tab must not already be in a split.
  int SplitZoneAt(POINT client, int withTab, bool changed, bool* splitTarget,
                  std::string* splitId, int* paneIndex) override;
  // windows: not owned; may be null.
  void SetDragWindows(SidebarDragWindows* windows) { windows_ = windows; }
  // order: not owned; may be null.
  void SetSpaceOrder(SidebarSpaceOrder* order) { spaceOrder_ = order; }
  // The view is going: a drag that ends from now on neither refreshes nor
  // re-lays out the view, and its picture goes at once instead of sliding
  // back to a row that is about to vanish.
  void Detach() {
    refresh_ = nullptr;
    detached_ = true;
  }
  // activeTab: the window's active tab at the press.
  void SetDraggedItem(DragSourceKind source, const SidebarItemKey& item, int activeTab) {
    source_ = source;
    item_ = item;
    activeTabAtPress_ = activeTab;
  }
  void HideSplitCards() override;
  SidebarDropContext DropContext() override;
  uint64_t NowMs() override { return GetTickCount64(); }
  bool ShowsSavedAreas() override { return !state_.upperHidden; }
  void ShowDropPlaceholders(bool pinned, bool bookmarks) override {
    if (!detached_) host_.SetLayoutDropAreas(pinned, bookmarks);
  }

  SidebarDragVisualHost* VisualHost() override { return this; }
  // The insertion line of a sideways reorder: a Space chip in the strip, or a
  // pinned cell while the tabs run as a strip.
  void PaintDropLine(HDC dc, const SidebarTabDrag& drag);
  // --- SidebarDragVisualHost (ixo_sidebar_drag_view_visuals.cc)
  POINT VisualToScreen(POINT client) override { return ToScreen(client); }
  bool IsOverSidebar(POINT client) override;
  bool TilePreviewSize(int gapSlot, int* width, int* height) override;
  bool RowPreviewSize(int* width, int* height) override;
  PixelImage TilePreview(int width, int height) override;
  PixelImage RowPreview(int width, int height) override;
  bool InTabStrip(POINT client) override;
  void PlaceInStrip(POINT client) override;
  DragCard BuildDragCard(bool* sourceIsActiveTab) override;
  DragCard NewTabCard() override;
  IxoPalette VisualPalette() override { return host_.Palette(); }
  int VisualScale(int value) override { return host_.Scale(value); }

  bool ApplyMove(const SidebarEdit& edit) override;
  void BeginUndo(const std::string& labelKey) override;
  void EndUndo() override;
  void ClearMultiSelection() override;
  void ToggleFolder(const std::string& guid) override;
  void StartLanding(const SidebarItemKey& item, int x) override {
    // A new drop ends the glide of an earlier one at once.
    if (cancelLanding_) cancelLanding_();
    state_.armedLandingKey = item;
    state_.armedLandingX = x;
    state_.armedLandingTick = NowMs();
  }
  void ClearLanding() override { state_.armedLandingKey = {}; }

 private:
  // Reads the split the drop would join on entering the page; false when
  // the item cannot be split with `withTab`.
  bool ReadSplitTarget(int withTab);

  IxoSidebarHost& host_;     // Not owned.
  SidebarViewState& state_;  // Not owned.
  IxoSidebarActions* actions_;
  ixo_framework::IxoFramework* framework_;
  int64_t windowId_;
  bool incognito_;
  std::function<void()> refresh_;
  std::function<std::string(ixo_framework::WindowId, int32_t, int32_t, const std::string&,
                            int32_t)>
      orderedSplit_;
  std::function<void()> cancelLanding_;
  SidebarDragWindows* windows_ = nullptr;  // Not owned.
  SidebarSpaceOrder* spaceOrder_ = nullptr;  // Not owned.
  bool detached_ = false;
  int splitZone_ = 0;
  // The cards show, and the state below is the one read entering the page.
  bool splitCardsShown_ = false;
  // The active tab's split under the page, while one is the drop's target.
  SplitDropCardsState split_;
  bool splitTarget_ = false;
  std::string splitId_;
  DragSourceKind source_ = DragSourceKind::kNone;
  SidebarItemKey item_;
  // The pressed row on screen, where the picture slides back to.
  RECT screenRowRect_{};
  // Where the pointer held the row, and the active tab then.
  POINT grabOffset_{};
  int activeTabAtPress_ = 0;

  const SidebarListRow* DraggedTabRow() const;
  const SidebarCellRecord* DraggedCell(bool pinned) const;
  SidebarDragVisualItem DraggedVisualItem() const;
};

// The 2 px line before items[gapSlot], or after the last item; empty when
// there are no items or no gap.
RECT DropLineRect(const std::vector<RECT>& items, int gapSlot, int width);

// Group containers by their make-way offsets (keyed by the group's key
// text): in a list the header and the box move by dy and the box's bottom by
// dy + dh; in the strip the chip moves by dx and its underline also grows by dw.
void OffsetGroupBoxes(std::vector<SidebarGroupHeader>* groups, bool horizontal,
                      const std::function<RowOffset(const std::string&)>& offsetOf);

// A copy of the view's records with every row moved by the drag's current
// make-way offsets, for painting.
SidebarViewState OffsetForDrag(const SidebarViewState& state, const SidebarTabDrag& drag);

}  // namespace ixo_client
