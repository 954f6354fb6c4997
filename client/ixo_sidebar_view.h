// The sidebar of one shell window: a painted region with no window of its
// own. It rebuilds its model and layout from the engine window cache and the
// coordinator's rows on every refresh, paints from the records, takes the
// shell's keys, presses and wheel, and reports its items to UI Automation.
// UI thread; owned by the shell window; a missing framework or coordinator
// leaves it empty and inert, never failing.
#pragma once

#include "ixo_engine_window_cache.h"
#include "ixo_json_value.h"
#include "ixo_sidebar_actions.h"
#include "ixo_sidebar_drag_view.h"
#include "ixo_sidebar_host.h"
#include "ixo_sidebar_input.h"
#include "ixo_sidebar_layout.h"
#include "ixo_sidebar_paint.h"
#include "ixo_sidebar_view_access.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ixo_client {

class IxoSidebarView final : public IxoSidebarViewAccess {
 public:
  // host: not owned; outlives this. actions: not owned; may be null.
  IxoSidebarView(IxoSidebarHost& host, const SidebarViewParams& params,
                 IxoSidebarActions* actions);
  ~IxoSidebarView() override;
  IxoSidebarView(const IxoSidebarView&) = delete;
  IxoSidebarView& operator=(const IxoSidebarView&) = delete;

  // The factory the shell window builds its view with.
  static SidebarViewFactory Factory(IxoSidebarActions* actions);

  const std::vector<SidebarTabRow>& TabRows() const override { return tabRowsOut_; }
  const std::vector<SidebarItemRow>& PinnedTiles() const override { return pinnedOut_; }
  int VisiblePinnedCount() const override;
  const std::vector<SidebarItemRow>& BookmarkRows() const override { return bookmarksOut_; }
  const std::vector<SidebarGroupHeaderInfo>& GroupHeaders() const override { return groupsOut_; }
  bool HasRootRow() const override { return state_.spaceRootShown; }
  std::wstring RootRowTitle() const override { return state_.spaceName; }
  RECT RootRowRect() const override {
    return state_.spaceRootShown ? state_.spaceRootRect : RECT{};
  }
  std::vector<SidebarBookmarkEntry> BookmarkEntries() const override;
  RECT ElementRect(int kind, int index) const override;
  RECT ActiveArrowRect() const override;
  RECT NewTabRowRect() const override { return state_.newTabRect; }
  RECT NewTabButtonRect() const override { return state_.stripNewTabRect; }
  RECT StripOverflowRect() const override { return state_.stripOverflowRect; }
  RECT PinnedOverflowRect() const override { return state_.pinnedOverflowRect; }
  RECT ClearTabsRect() const override;
  bool ItemRect(int itemKind, const std::string& itemId, RECT* out) const override;
  SidebarTabBinding BindingForTab(int tabId) const override;
  int ActiveTabId() const override { return state_.activeTabId; }
  std::string CurrentUrl() const override { return state_.activeTabUrl; }
  bool PressDragPending() const override { return drag_.armed; }

  void Paint(HDC dc, const IxoSidebarRects& rects, const IxoPalette& palette) override;
  void PaintAfterChrome(HDC dc) override;
  void SetPagePalette(const IxoPalette* palette) override;

  void Refresh() override;
  void SetClearTabsButton(bool shown) override;
  void SetClearTabsProgress(double progress) override { clearTabsProgress_ = progress; }
  void SetAgentLock(bool locked) override { state_.locked = locked; }
  bool SetAltHoverRow(int row, POINT pointer) override;
  void TransferBinding(int64_t windowId, int oldTabId, int newTabId) override;
  void MarkArrivedTab(int tabId) override;
  void SwapStagedRows() override;
  void DropStagedRows() override;

  bool TakeKeyboardFocus() override;
  void LeaveKeyboardFocus() override;
  bool HasKeyboardFocus() const override { return state_.focusRingShown; }
  bool OnKey(UINT virtualKey) override;
  bool FocusedRowAnchor(POINT* out) const override;
  bool ScrollBy(POINT client, int delta) override;
  void SelectAdjacentTab(int direction) override;
  bool ClearMultiSelection() override;
  SidebarMultiSelection MultiSelection() const override;
  void RevealRow(const std::string& itemId, const std::string& detail) override;
  void OpenItemUrl(const std::string& itemId, const std::string& url) override;

  void BeginTabDrag(const SidebarItemKey& key, POINT press) override;
  bool HasDragSession() const override { return drag_.armed; }
  bool IsDragActive() const override { return drag_.armed && dragMoved_; }
  void DragTo(POINT client) override;
  void EndDrag() override;
  void DropDragState() override;
  bool CancelDrag() override;
  // Timers 1304 and 1305 of a drag (ixo_sidebar_view_drag_timers.cc).
  bool DragStep() override;
  void DragDelayedAction() override;

  bool ApplyMove(const SidebarPaneMove& move) override;
  void MoveSplitPane(int64_t windowId, int tabId, int otherTabId) override;

  // Saved splits (two to four URLs of one item) opened as one engine split.
  void OpenSplitCell(const SidebarCellRecord& cell);
  // The folder preview's openings; a folder or an empty guid opens nothing.
  void OpenRowFromPreview(const SidebarStoredRow& row) override;
  // No caller: the folder preview opens whole rows, never one address.
  void OpenUrlFromPreview(const std::string& guid, const std::string& url) override;
  // Where the preview of a collapsed folder (or the collapsed Space root)
  // hangs; false for an expanded folder or a row that is no folder.
  bool FolderPreviewAnchor(bool spaceRoot, const std::string& folderGuid,
                           RECT* out) const override;
  // Loads a pinned item's saved URL into its first pane (pane 1: its second)
  // when the pane shows another page. No menu offers the reset yet.
  bool ResetPaneToSavedUrl(const std::string& guid, int pane, bool flag) override;
  // A split showing `first` then `second`, whichever anchored it; "" on failure.
  std::string CreateOrderedSplit(int64_t window, int first, int second, const std::string& layout,
                                 int anchor) override;
  void UnbindTab(int64_t window, int tab) override;
  // Adds `added` after `anchor` in the anchor's split (at most four panes),
  // or splits the two when the anchor is in none.
  bool PutTabBesideInSplit(int64_t window, int anchor, int added) override;
  bool SplitTabs(int64_t window, int first, int second) override;
  bool ApplyEdit(const SidebarEdit& edit) override;
  void SelectedRows(std::vector<SidebarTabRow>* tabs,
                    std::vector<SidebarItemRow>* saved) const override;
  void ExpandFolder(const std::string& guid) override;

  // Presses the shell forwards; true when handled. The shell offers a left
  // press to the upper region first, then to the tab list.
  bool OnPinnedAreaPress(POINT point, bool ctrl, bool shift, bool alt) override;
  bool OnTabListPress(POINT point, bool ctrl, bool shift, bool alt) override;
  bool OnMiddlePress(POINT point) override;
  // The automation layout report.
  base::ListValue LayoutSnapshotJson() const override;
  base::DictValue DragStateJson() const override;
  AutomationListState ListStateForAutomation() const override {
    return {state_.listScroll,    state_.listViewportBottom, state_.separatorRect,
            state_.newTabDivider, state_.activeArrowEdge,    clearTabsProgress_ > 0};
  }

  const SidebarViewState& state_for_testing() const { return state_; }
  bool scrollbar_fading_for_testing() const { return scrollbarAnimation_ != 0; }
  int list_scroll_for_testing() const { return state_.listScroll; }
  bool auto_scrolling_for_testing() const { return autoScrollAnimation_ != 0; }
  void ToggleFolderForTesting(const std::string& guid) {
    if (!state_.openFolderGuids.erase(guid)) state_.openFolderGuids.insert(guid);
  }
  const std::vector<HitRect>& accessible_rects() const { return accessibleRects_; }
  bool landing_for_testing() const { return landingAnimation_ != 0; }
  bool arrow_animating_for_testing() const { return arrowAnimation_ != 0; }
  // The running drag; null between drags.
  const SidebarTabDrag* drag_session() const { return session_.get(); }

 private:
  // The host's site activity kind of a row's URL (0 none).
  int SiteActivityKind(const std::string& url) const {
    int kind = 0;
    host_.SitePreviewState(&kind, url);
    return kind;
  }
  SidebarPassInput PassInput();
  SidebarInputContext InputContext(bool ctrl, bool shift, bool alt);
  void EnsureFonts();
  // The view's fonts with the shell's group-title and icon fonts.
  SidebarFonts PaintFonts();
  void PublishRows();
  void RebuildAccessibility();
  void ActivateItem(const SidebarItemKey& key);
  void OpenItem(const std::string& guid, const std::string& url);
  void Apply(const SidebarActionRequest& action);
  void RequestRepaint();
  // Exchanges the four display lists with the outgoing Space's.
  void SwapListsWithStaged();
  // Shows the overlay scrollbars and (re)starts their fade.
  void ShowScrollbars();
  // Feeds the press's drag session, made at its first move.
  void UpdateDragSession(POINT client);
  // While a drag rests in an edge band of the list, the grid or the strip,
  // a frame-paced ticker scrolls that way; it stops outside the bands.
  void UpdateDragAutoScroll(POINT client);
  void AutoScrollTick();
  void StopDragAutoScroll();
  // The Space, layout or visibility changed under the press or drag: it ends
  // without a drop.
  void DiscardDrag();
  // After a layout: a tab dropped into the strip glides from where it was
  // dropped into its new cell, when the drop armed it within 500 ms.
  void StartStripLanding(const SidebarLayoutRects& rects, const SidebarItemKey& armed, int x,
                         uint64_t armedTick);
  void CancelStripLanding();
  // Shows, moves or hides the active-tab arrow; edge < 0 above, > 0 below.
  void SetActiveArrowEdge(int edge, bool animate);
  // The arrow animates only while the sidebar shows and the system lets
  // client areas animate.
  bool ArrowMayAnimate(const SidebarLayoutRects& rects);
  // The element's own rectangle; empty past its list.
  RECT ListedElementRect(int kind, int index) const;
  // The dragged item's kind and index for painting (kind 0: none).
  void LiftedItem(const SidebarTabDrag& drag, bool strip, int* kind, int* index) const;

  IxoSidebarHost& host_;  // Not owned; outlives this.
  SidebarViewParams params_;
  IxoSidebarActions* actions_;  // Not owned; may be null.
  SidebarViewState state_;
  SidebarDragPress drag_;
  bool dragMoved_ = false;
  bool separatorHover_ = false;
  double clearTabsProgress_ = 0.0;
  std::string spaceId_;
  SidebarFonts fonts_;
  int fontsDpi_ = 0;
  std::optional<IxoPalette> pagePalette_;
  SidebarShapeCache shapes_;
  uint64_t scrollbarTick_ = 0;
  int scrollbarAnimation_ = 0;
  int autoScrollAnimation_ = 0;
  POINT lastDragPoint_{};
  // The last strip step's tick: the strip moves at most four entries a second.
  uint64_t autoScrollPhase_ = 0;
  int landingAnimation_ = 0;
  double landingStartOffset_ = 0.0;
  // The edge the layout asked the arrow for; the drawn state is in state_.
  int arrowTarget_ = 0;
  int arrowAnimation_ = 0;
  // A refresh from inside the drag session's own refresh does not recurse.
  bool sessionRefreshing_ = false;
  std::vector<HitRect> accessibleRects_;
  // The session reads the environment, so it is declared after it.
  std::unique_ptr<SidebarViewDragEnvironment> dragEnv_;
  std::unique_ptr<SidebarTabDrag> session_;

  // The lists of the outgoing Space while a Space swap slides.
  struct Staged {
    bool held = false;
    std::vector<SidebarListRow> tabRows;
    std::vector<SidebarGroupHeader> groupRows;
    std::vector<SidebarCellRecord> pinnedCells;
    std::vector<SidebarCellRecord> bookmarkRows;
  } staged_;

  std::vector<SidebarTabRow> tabRowsOut_;
  std::vector<SidebarItemRow> pinnedOut_;
  std::vector<SidebarItemRow> bookmarksOut_;
  std::vector<SidebarGroupHeaderInfo> groupsOut_;
};

// The shell's geometry in the sidebar's own terms.
SidebarLayoutRects SidebarRectsFromHost(const IxoSidebarRects& rects);

}  // namespace ixo_client
