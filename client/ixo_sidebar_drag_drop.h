// What a finished sidebar drag does: a click on the pressed item, sidebar
// moves (one undo step per drop), moves to another Space, a reorder of the
// Spaces strip, a split on the page, or a move of the tab out of the window.
// The drag copies its state into a SidebarDropState and ends before the drop
// runs, so a refresh caused by the change sees no drag. UI thread only.
#pragma once

#include "ixo_framework.h"
#include "ixo_sidebar_drop_targets.h"
#include "ixo_sidebar_item_key.h"
#include "ixo_sidebar_model.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_sidebar_records.h"
#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ixo_client {

enum class DragSourceKind : int32_t { kNone = 0, kTab = 1, kPin = 2, kBookmark = 3, kChip = 4 };
enum class DropBand : int32_t {
  kNone = 0,
  kTabs = 1,
  kPins = 2,
  kBookmarks = 3,
  kOutside = 4,
  kContent = 5,
};

// The undo label of a drop of several items into an area.
const char* SelectionDropUndoLabel(int area);

// The other shell windows, as the coordinator knows them. May be absent.
class SidebarDragWindows {
 public:
  // 0 when no other shell window lies under the screen point.
  virtual int64_t WindowUnderPoint(POINT screen, int64_t excludeShell) = 0;
  virtual bool MoveTabsToShell(int64_t fromShell, int32_t firstTab, int32_t secondTab,
                               int64_t targetShell) = 0;
  virtual void NoteNewWindowPoint(POINT screen) = 0;

 protected:
  ~SidebarDragWindows() = default;
};

// The order of the Spaces strip. May be absent.
class SidebarSpaceOrder {
 public:
  virtual bool MoveSpace(const std::string& spaceId, int index) = 0;

 protected:
  ~SidebarSpaceOrder() = default;
};

// What the drop asks of the sidebar view.
class SidebarDropView {
 public:
  // The edit with the view's model, handed to the coordinator; true when
  // something changed.
  virtual bool ApplyMove(const SidebarEdit& edit) = 0;
  virtual void BeginUndo(const std::string& labelKey) = 0;
  virtual void EndUndo() = 0;
  virtual void ClearMultiSelection() = 0;
  virtual void ToggleFolder(const std::string& guid) = 0;
  virtual void StartLanding(const SidebarItemKey& item, int x) = 0;
  virtual void ClearLanding() = 0;
  virtual void DestroyDragImage() = 0;
  // A new split that shows `first` first and `second` second whichever of
  // the two anchored it (the engine picks the pane order); its id, "" when
  // none was made.
  virtual std::string CreateOrderedSplit(ixo_framework::WindowId window, int32_t first,
                                         int32_t second, const std::string& layout,
                                         int32_t anchor) = 0;
  // The coordinator moves the binding of a saved split's pane from
  // `boundTab` to `newTab` and stores the new tab's page in the row.
  virtual void ReplaceSplitPaneTab(ixo_framework::WindowId window, int32_t boundTab,
                                   int32_t newTab) = 0;

 protected:
  ~SidebarDropView() = default;
};

// The drag's state at the drop, copied before the drag ends.
struct SidebarDropState {
  SidebarItemKey item;
  DragSourceKind source = DragSourceKind::kNone;
  DropBand band = DropBand::kNone;
  int gapSlot = -1;
  bool dragging = false;
  // Screen coordinates.
  POINT lastScreen{};
  SidebarDropTarget placement;
  bool hasTarget = false;
  int splitZone = 0;
  bool splitTarget = false;
  std::string splitId;
  int splitIndex = -1;
  int splitTabId = 0;
  int clickTabId = 0;
  std::string clickRowId;
  int sourceIndex = -1;
  std::string targetSpaceId;
  std::vector<SidebarItemKey> selection;
  // Tab drags in the horizontal strip land from this x.
  bool hasLanding = false;
  int landingX = 0;
  // The chips of the Spaces strip and the position of the first in the order.
  int stripChipCount = 0;
  int stripFirstChipOffset = 0;
};

// Everything the drop reaches; any pointer but view and model may be null.
struct SidebarDropContext {
  SidebarDropView* view = nullptr;
  const SidebarModel* model = nullptr;
  const std::vector<SidebarCellRecord>* pinnedCells = nullptr;
  const std::vector<SidebarCellRecord>* bookmarkCells = nullptr;
  ixo_framework::IxoFramework* framework = nullptr;
  ixo_framework::WindowId window = 0;
  int64_t shellId = 0;
  SidebarDragWindows* windows = nullptr;
  SidebarSpaceOrder* spaces = nullptr;
};

// True when a drop was applied (the drag image is then not slid back).
bool ApplySidebarDrop(const SidebarDropContext& context, const SidebarDropState& state);

// The live tab, URL and row guid of a dragged item: a tab or split row's
// first tab when it is bound to no row; a saved row's open tab, its own URL
// and guid.
bool LiveTabOf(const SidebarModel& model, const std::vector<SidebarCellRecord>& pinnedCells,
               const std::vector<SidebarCellRecord>& bookmarkCells, DragSourceKind source,
               const SidebarItemKey& item, int32_t* tab, std::string* url, std::string* guid);

// The catalogue key of the hover text of zones 6 (replace a pane) and 7 (add
// a pane) over a split of `paneCount` panes; "" for other zones.
const char* SplitDropHintKey(int zone, int paneIndex, int paneCount, bool stacked);

// A split on the page for zones 1 to 4, 6 and 7 with the tab the window
// shows (`splitTabId`). True when the engine was asked to change the split.
bool DropOnContent(const SidebarDropContext& context, DragSourceKind source,
                   const SidebarItemKey& item, int splitTabId, int zone, bool splitTarget,
                   const std::string& splitId, int splitIndex);

}  // namespace ixo_client
