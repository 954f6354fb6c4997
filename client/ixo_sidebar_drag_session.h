// One press-and-drag gesture in a shell window's sidebar: when the press
// becomes a drag, which area the pointer is over and where the item would
// land, Space chips as targets, opening a collapsed group or closed folder
// after a hover, the hover label, the make-way offsets, and the drop. The
// sidebar and its window are reached through SidebarDragEnvironment, so the
// session owns no window. UI thread only; the view owns one session at most.
#pragma once

#include "ixo_sidebar_drag_drop.h"
#include "ixo_sidebar_drag_make_way.h"
#include "ixo_sidebar_drag_visuals.h"
#include "ixo_sidebar_drop_targets.h"
#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ixo_client {

inline constexpr int kMakeWayTimerId = 1304;
inline constexpr int kHoverOpenTimerId = 1305;
inline constexpr int kHoverOpenDelayMs = 400;
inline constexpr int kMakeWayFrameMs = 16;

// The sidebar's rectangles in client pixels, pinned and bookmark areas moved
// by the scroll offset and clipped to the list.
struct SidebarDragRects {
  RECT sidebar{};
  RECT content{};
  RECT pinned{};
  RECT bookmarks{};
};

struct SidebarDragChip {
  std::string spaceId;
  std::wstring name;
  bool agent = false;
};

struct SidebarDragGroupHeader {
  std::string groupId;
  RECT rect{};
  bool collapsed = false;
  // In the horizontal strip: the right end of the group's run, its chip and
  // its tabs.
  int stripRight = 0;
};

class SidebarDragEnvironment {
 public:
  // Screen coordinates.
  virtual RECT WindowRect() = 0;
  virtual POINT ToScreen(POINT client) = 0;
  virtual int Dpi() = 0;
  virtual POINT DragThreshold() = 0;
  virtual SidebarDragRects Rects() = 0;
  virtual bool TabsInStrip() = 0;
  virtual bool Incognito() = 0;
  virtual std::string CurrentSpaceId() = 0;
  virtual const SidebarModel& Model() = 0;
  virtual std::vector<SidebarRowGeometry> TabListRows() = 0;
  virtual std::vector<SidebarRowGeometry> PinnedCells() = 0;
  virtual std::vector<SidebarRowGeometry> BookmarkRows() = 0;
  // Where an item over the bookmark area at y would land.
  virtual SidebarDropTarget BookmarkDropTargetAt(int y, const SidebarItemKey& dragged) {
    return BookmarkDropTarget(BookmarkRows(), y, dragged);
  }
  virtual std::vector<SidebarDragGroupHeader> GroupHeaders() = 0;
  // The pinned grid's cell rectangles for a list of cell sizes.
  virtual std::vector<RECT> LayoutPinnedGrid(const std::vector<int>& sizes, int* rows) = 0;
  virtual int PinnedGridRows() = 0;
  // The horizontal strip's allowed range for a dragged tab's left edge.
  virtual void StripLimits(int* minLeft, int* rightLimit) = 0;
  virtual bool ChipAt(POINT client, SidebarDragChip* out) = 0;
  virtual int StripInsertionIndex(POINT client) = 0;
  virtual std::vector<std::string> ChipSpaceIds() = 0;
  virtual int FirstChipOffset() = 0;
  virtual void SetTimer(int id, int ms) = 0;
  virtual void KillTimer(int id) = 0;
  virtual void Invalidate() = 0;
  virtual void RefreshSidebar() = 0;
  virtual void ExpandGroup(const std::string& groupId) = 0;
  virtual void OpenFolder(const std::string& guid) = 0;
  virtual void SetCapture(bool captured) = 0;
  virtual bool OtherShellUnder(POINT screen) = 0;
  virtual void ShowBadge(POINT screen, const std::wstring& text) = 0;
  virtual void HideBadge() = 0;
  virtual std::wstring SplitHint(int zone, int paneIndex) = 0;
  // The drag image: started at the drag start (with the count of a dragged
  // selection, 0 for one item), slid back or destroyed at the end.
  virtual void StartDragImage(const SidebarItemKey& item, POINT client, int count) = 0;
  virtual bool DragImageLive() = 0;
  virtual void SlideBackDragImage() = 0;
  virtual void DestroyDragImage() = 0;
  // The split drop zone under a content point for a split with `withTab`
  // (0 none); `changed` when the pointer just came over the page, which
  // reads the split again.
  virtual int SplitZoneAt(POINT client, int withTab, bool changed, bool* splitTarget,
                          std::string* splitId, int* paneIndex) = 0;
  virtual void HideSplitCards() = 0;
  virtual SidebarDropContext DropContext() = 0;
  // The pinned and bookmark areas are shown for this Space (not for
  // incognito or agent Spaces).
  virtual bool ShowsSavedAreas() = 0;
  // The drop placeholders of empty areas, kept for the next layout.
  virtual void ShowDropPlaceholders(bool pinned, bool bookmarks) = 0;
  virtual uint64_t NowMs() = 0;
  // What chooses and renders the drag picture; null: the picture only
  // follows the pointer.
  virtual SidebarDragVisualHost* VisualHost() { return nullptr; }

 protected:
  ~SidebarDragEnvironment() = default;
};

class SidebarTabDrag {
 public:
  // env: not owned; outlives this.
  SidebarTabDrag(SidebarDragEnvironment& env, const SidebarItemKey& item, POINT press);
  ~SidebarTabDrag();
  SidebarTabDrag(const SidebarTabDrag&) = delete;
  SidebarTabDrag& operator=(const SidebarTabDrag&) = delete;

  // The tab a drop on the page splits with: the window's active tab at the press.
  void SetSplitTab(int tabId) { splitTabId_ = tabId; }
  void SetClickTab(int tabId) { clickTabId_ = tabId; }
  void SetClickRow(const std::string& guid) { clickRowId_ = guid; }
  // Only a selection of two or more is kept.
  void SetSelection(const std::vector<SidebarItemKey>& keys);

  void Update(POINT client);
  // True when a drop was applied.
  bool Drop();
  void Cancel();
  void Refresh();
  void HoverOpenFired();

  bool IsAnimating() const { return makeWay_.IsAnimating(); }
  double TabOffset(int32_t tab) const { return makeWay_.TabOffset(tab); }
  RowOffset ItemOffset(const std::string& key) const { return makeWay_.ItemOffset(key); }
  int SourceIndex() const;

  bool dragging() const { return dragging_; }
  DragSourceKind source() const { return source_; }
  DropBand band() const { return band_; }
  int gapSlot() const { return gapSlot_; }
  int folderRow() const { return folderRow_; }
  const SidebarItemKey& item() const { return item_; }
  bool hasTarget() const { return hasTarget_; }
  const SidebarDropTarget& placement() const { return placement_; }
  const std::string& targetSpaceId() const { return targetSpaceId_; }
  const SidebarItemKey& hoverOpen() const { return hoverOpen_; }
  int splitZone() const { return splitZone_; }
  int pinGrowth() const { return pinGrowth_; }
  bool pinsRevealed() const { return pinsRevealed_; }
  bool placeholdersShown() const { return placeholdersShown_; }
  const std::wstring& label() const { return label_; }
  const SidebarDragVisuals& visuals() const { return visuals_; }

 private:
  DropBand ComputeBand(POINT pt);
  int ComputeTarget(POINT pt);
  void Adopt(const SidebarDropTarget& target);
  void UpdateHoverOpen(POINT pt);
  void SetHoverOpen(const SidebarItemKey& candidate);
  void RecomputeMakeWay();
  std::wstring LabelText(POINT screen) const;
  void ShowLabel(POINT pt);
  void EndDrag();
  bool DraggedFolder() const;
  void PrepareReveal();
  void RevealPinsOnHover(POINT pt);

  SidebarDragEnvironment& env_;  // Not owned.
  bool incognito_ = false;
  SidebarItemKey item_;
  DragSourceKind source_ = DragSourceKind::kNone;
  DropBand band_ = DropBand::kNone;
  POINT press_{};
  POINT last_{};
  // A dragged tab's row position under the pointer at the drag start.
  POINT grab_{};
  std::string targetSpaceId_;
  std::wstring targetSpaceName_;
  bool dragging_ = false;
  bool finished_ = false;
  int gapSlot_ = -1;
  int stripSlot_ = -1;
  std::string targetContainer_;
  int pinGrowth_ = 0;
  bool placeholdersShown_ = false;
  bool revealPinsOnHover_ = false;
  bool pinsRevealed_ = false;
  bool bookmarksEmpty_ = false;
  SidebarDropTarget placement_;
  bool hasTarget_ = false;
  SidebarItemKey targetRow_;
  SidebarItemKey hoverOpen_;
  int folderRow_ = -1;
  int splitTabId_ = 0;
  int clickTabId_ = 0;
  std::string clickRowId_;
  int splitZone_ = 0;
  bool splitTarget_ = false;
  std::string splitId_;
  int splitIndex_ = -1;
  std::vector<SidebarItemKey> selection_;
  std::wstring label_;
  SidebarMakeWay makeWay_;
  SidebarDragVisuals visuals_;
};

}  // namespace ixo_client
