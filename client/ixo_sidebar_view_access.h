// What the shell window asks of its sidebar view: the rows and element
// rectangles it reads for hover, tooltips, previews and snapshots, the input
// it forwards (keys, wheel, drags, timers), the moves it hands on, and the
// few state changes it makes. The shell window owns one view, created through
// a factory, and reaches it only through this interface. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_json_value.h"
#include "ixo_sidebar_item_key.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_theme.h"

namespace ixo_client {

class EngineWindowCache;
class IxoSidebarHost;
class SidebarDragWindows;
class SidebarSpaceOrder;
struct IxoSidebarRects;
struct SidebarStoredRow;

// Element kinds of the sidebar that the hover target and ElementRect share.
inline constexpr int kSidebarElementTabRow = 1;
inline constexpr int kSidebarElementPinnedTile = 2;
inline constexpr int kSidebarElementBookmarkRow = 3;
inline constexpr int kSidebarElementRootRow = 4;
inline constexpr int kSidebarElementGroupHeader = 5;
// The sidebar's hot kind of the clear-tabs button (the shell's own hover
// target numbers it otherwise, see IxoSidebarHost::HighlightedElementKind).
inline constexpr int kSidebarHotClearTabs = 9;

// One pane of a tab row (a single tab has one).
struct SidebarPane {
  int tabId = 0;
  std::wstring title;
  std::wstring url;
  std::vector<uint8_t> favicon;  // 32-bit BGRA; empty = none.
  int faviconWidth = 0;
  int faviconHeight = 0;
};

struct SidebarTabRow {
  SidebarItemKey key;
  // Negative: a single tab; otherwise the row is a split of `panes`.
  int split = -1;
  std::vector<SidebarPane> panes;  // Up to four, in pane order.
  bool active = false;
  int focusedPane = 0;
  RECT rect{};        // Empty when not shown.
  RECT actionRect{};  // The close button, or the surface badge in its place.
  int surface = 0;    // The kind of surface its badge shows; 0 for none.
  // A split's panes after the first, in pane order.
  std::vector<RECT> paneRects;
};

// A pinned tile or a bookmark row.
struct SidebarItemRow {
  std::string itemId;
  std::wstring title;
  std::string url;
  bool folder = false;
  bool liveTab = false;
  int tabId = 0;
  bool active = false;
  bool split = false;
  SidebarPane secondPane;
  std::vector<uint8_t> favicon;
  int faviconWidth = 0;
  int faviconHeight = 0;
  int position = 0;  // Tile order; tiles at or beyond the visible count are in the overflow.
  RECT rect{};
  RECT actionRect{};  // The unpin or close button, or the surface badge in its place.
  int surface = 0;    // The kind of surface its badge shows; 0 for none.
  // A saved split's second pane address, its third and later panes, and its layout.
  std::string secondUrl;
  std::vector<int> furtherTabIds;
  std::vector<std::string> furtherUrls;
  std::string layout;
  std::string icon;  // The icon the user chose; empty for none.
};

struct SidebarGroupHeaderInfo {
  std::string groupId;
  std::wstring title;
  RECT rect{};
};

// A bookmark entry as the bookmarks bar shows it (depth 0 is the bar).
struct SidebarBookmarkEntry {
  std::wstring title;
  bool folder = false;
  std::string iconRef;
  std::vector<uint8_t> favicon;
  int faviconWidth = 0;
  int faviconHeight = 0;
  int depth = 0;
};

// The multi-selection as the row menus read it.
struct SidebarMultiSelection {
  bool any = false;  // Some tab or saved row is selected.
  // The selected tab rows, in list order.
  std::vector<SidebarItemKey> tabRows;
  // The selected bookmark and folder rows in list order, none inside a selected folder.
  std::vector<std::string> savedRows;
  // Every saved row that counts as selected.
  std::vector<std::string> countedRows;
};

struct SidebarTabBinding {
  bool found = false;
  std::string itemId;
  bool pinnedCell = false;
  bool bookmark = false;
};

// A move of split panes the view applies through the coordinator's sidebar
// model: 5 unsplit, 6 reverse panes, 7 remove pane, 8 move pane, 9 convert.
struct SidebarPaneMove {
  int kind = 0;
  SidebarItemKey key;
  int from = 0;
  int to = 0;
  bool byPaneDrag = false;
  std::string layout;  // "vertical" or "horizontal" for kind 9.
};

class IxoSidebarViewAccess {
 public:
  virtual ~IxoSidebarViewAccess() = default;

  // Rows and rectangles, in the view's order.
  virtual const std::vector<SidebarTabRow>& TabRows() const = 0;
  virtual const std::vector<SidebarItemRow>& PinnedTiles() const = 0;
  virtual int VisiblePinnedCount() const = 0;
  virtual const std::vector<SidebarItemRow>& BookmarkRows() const = 0;
  virtual const std::vector<SidebarGroupHeaderInfo>& GroupHeaders() const = 0;
  virtual bool HasRootRow() const = 0;
  virtual std::wstring RootRowTitle() const = 0;
  // The Space root row as shown; empty when it is not.
  virtual RECT RootRowRect() const = 0;
  virtual std::vector<SidebarBookmarkEntry> BookmarkEntries() const = 0;
  // Kinds 1 to 5, for repaints: over a list that scrolls the rectangle takes
  // in that list's scrollbar column. The empty rectangle for anything else.
  virtual RECT ElementRect(int kind, int index) const = 0;
  virtual RECT ActiveArrowRect() const = 0;
  virtual RECT NewTabRowRect() const = 0;
  virtual RECT NewTabButtonRect() const = 0;
  // The strip's buttons for the tabs and the pinned items that do not fit.
  virtual RECT StripOverflowRect() const { return RECT{}; }
  virtual RECT PinnedOverflowRect() const { return RECT{}; }
  virtual RECT ClearTabsRect() const = 0;
  virtual bool ItemRect(int itemKind, const std::string& itemId, RECT* out) const = 0;
  virtual SidebarTabBinding BindingForTab(int tabId) const = 0;
  virtual int ActiveTabId() const = 0;
  virtual std::string CurrentUrl() const = 0;
  virtual bool PressDragPending() const = 0;

  // Painting.
  virtual void Paint(HDC dc, const IxoSidebarRects& rects, const IxoPalette& palette) = 0;
  virtual void PaintAfterChrome(HDC dc) = 0;
  // The page's palette the strip's active tab is filled and lettered with;
  // null while the sidebar does not follow the page colour.
  virtual void SetPagePalette(const IxoPalette* palette) = 0;

  // State the shell sets.
  virtual void Refresh() = 0;
  virtual void SetClearTabsButton(bool shown) = 0;
  virtual void SetClearTabsProgress(double progress) = 0;
  virtual void SetAgentLock(bool locked) = 0;
  // Row index or -1; answers whether the highlighted row changed.
  virtual bool SetAltHoverRow(int row, POINT pointer) = 0;
  virtual void TransferBinding(int64_t windowId, int oldTabId, int newTabId) = 0;
  virtual void MarkArrivedTab(int tabId) = 0;
  virtual void SwapStagedRows() = 0;
  virtual void DropStagedRows() = 0;

  // Input.
  virtual bool TakeKeyboardFocus() = 0;
  virtual void LeaveKeyboardFocus() = 0;
  virtual bool HasKeyboardFocus() const = 0;
  virtual bool OnKey(UINT virtualKey) = 0;
  virtual bool FocusedRowAnchor(POINT* out) const = 0;
  virtual bool ScrollBy(POINT client, int delta) = 0;
  virtual void SelectAdjacentTab(int direction) = 0;
  virtual bool ClearMultiSelection() = 0;
  virtual SidebarMultiSelection MultiSelection() const { return {}; }
  virtual void RevealRow(const std::string& itemId, const std::string& detail) = 0;
  virtual void OpenItemUrl(const std::string& itemId, const std::string& url) = 0;

  // Tab drags.
  virtual void BeginTabDrag(const SidebarItemKey& key, POINT press) = 0;
  virtual bool HasDragSession() const = 0;
  virtual bool IsDragActive() const = 0;
  virtual void DragTo(POINT client) = 0;
  virtual void EndDrag() = 0;
  virtual void DropDragState() = 0;
  virtual bool CancelDrag() = 0;
  // For automation: the rows as laid out, and the running drag with its drop
  // target (an empty object while no drag has started).
  virtual base::ListValue LayoutSnapshotJson() const = 0;
  virtual base::DictValue DragStateJson() const = 0;
  // The list's scroll, its viewport's bottom, the separator above the tabs,
  // the new-tab row's divider, where the active tab lies outside the viewport
  // (-1 above, 1 below, 0 inside) and the clear-tabs animation.
  struct AutomationListState {
    int listScroll = 0;
    int listViewportBottom = 0;
    RECT separator{};
    bool newTabDivider = false;
    int activeEdge = 0;
    bool clearTabsPlaying = false;
  };
  virtual AutomationListState ListStateForAutomation() const { return {}; }
  // Timer steps of the drag session; DragStep answers false when done.
  virtual bool DragStep() = 0;
  virtual void DragDelayedAction() = 0;

  // Splits.
  virtual bool ApplyMove(const SidebarPaneMove& move) = 0;
  virtual void MoveSplitPane(int64_t windowId, int tabId, int otherTabId) = 0;

  // Presses the shell hands on, true when handled: a left press goes to the
  // upper region first, then (unhandled) to the tab list.
  virtual bool OnPinnedAreaPress(POINT, bool /*ctrl*/, bool /*shift*/, bool /*alt*/) {
    return false;
  }
  virtual bool OnTabListPress(POINT, bool /*ctrl*/, bool /*shift*/, bool /*alt*/) { return false; }
  virtual bool OnMiddlePress(POINT) { return false; }
  // The second press of a double click on the pinned item `pinnedId` in grid
  // slot `slot`, the shell having checked that the first press hit it too.
  virtual void OnPinnedDoubleClick(const std::string& /*pinnedId*/, int /*slot*/, bool /*ctrl*/) {}

  // Saved splits and split edits for the shell, its menus, the tab drag and
  // the folder preview.
  virtual void OpenRowFromPreview(const SidebarStoredRow&) {}
  virtual void OpenUrlFromPreview(const std::string& /*guid*/, const std::string& /*url*/) {}
  virtual bool FolderPreviewAnchor(bool /*spaceRoot*/, const std::string& /*folderGuid*/,
                                   RECT* /*out*/) const {
    return false;
  }
  virtual bool ResetPaneToSavedUrl(const std::string& /*guid*/, int /*pane*/, bool /*flag*/) {
    return false;
  }
  virtual std::string CreateOrderedSplit(int64_t /*window*/, int /*first*/, int /*second*/,
                                         const std::string& /*layout*/, int /*anchor*/) {
    return std::string();
  }
  virtual void UnbindTab(int64_t /*window*/, int /*tab*/) {}
  virtual bool PutTabBesideInSplit(int64_t /*window*/, int /*anchor*/, int /*added*/) {
    return false;
  }
  virtual bool SplitTabs(int64_t /*window*/, int /*first*/, int /*second*/) { return false; }

  // One edit of the Space's sidebar (a menu pick), handed to the coordinator
  // with the view's model; true when something changed.
  virtual bool ApplyEdit(const SidebarEdit& /*edit*/) { return false; }
  // The multi-selection in list order: the selected tab rows and bookmark
  // rows (a selected folder stands for its subtree); both empty without one.
  virtual void SelectedRows(std::vector<SidebarTabRow>* /*tabs*/,
                            std::vector<SidebarItemRow>* /*saved*/) const {}
  // Shows the folder open in the list.
  virtual void ExpandFolder(const std::string& /*guid*/) {}
};

struct SidebarViewParams {
  int64_t slotId = 0;
  ixo_framework::IxoFramework* framework = nullptr;  // Not owned.
  EngineWindowCache* cache = nullptr;                // Not owned.
  bool agent = false;
  bool incognito = false;
  // The other shell windows a tab drag may end over; null: none.
  SidebarDragWindows* dragWindows = nullptr;  // Not owned.
  // The Space order a Space chip dragged in the Spaces strip moves in; null: none.
  SidebarSpaceOrder* spaceOrder = nullptr;  // Not owned.
  // The coordinator's palette of the Space a shell window shows, by shell
  // window id; unset: the surface badges take the pass's palette.
  std::function<IxoPalette(int64_t window)> windowPalette;
};

// Builds the view of one shell window; `host` outlives the view.
using SidebarViewFactory = std::function<std::unique_ptr<IxoSidebarViewAccess>(
    IxoSidebarHost& host, const SidebarViewParams& params)>;

}  // namespace ixo_client
