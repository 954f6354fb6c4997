// The rows of the sidebar sliding apart while an item is dragged: the target
// displacement of every row for a drop slot, and their 200 ms smoothstep
// animation from wherever they are when the target changes. The painter asks
// for the current offsets. Plain values and an injected clock; UI thread.
#pragma once

#include "ixo_sidebar_drag_drop.h"
#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ixo_client {

struct RowOffset {
  double dx = 0;
  double dy = 0;
  double dw = 0;
  double dh = 0;
  bool IsZero() const { return dx == 0 && dy == 0 && dw == 0 && dh == 0; }
  bool operator==(const RowOffset&) const = default;
};

// The bookmarks section header and the bottom of the sidebar list; they
// cannot collide with row guids or group keys.
inline const std::string kMakeWayRootKey = std::string("\x01") + "root";
inline const std::string kMakeWayBandKey = std::string("\x01") + "band";

inline constexpr int kMakeWayDurationMs = 200;
inline constexpr int kMakeWayRowPitch = 38;
inline constexpr int kMakeWayGridRowHeight = 52;

// (3 - 2t) t² for t clamped to [0, 1].
double Smoothstep(double t);

struct MakeWayTargets {
  std::map<int32_t, double> tabs;
  std::map<std::string, RowOffset> items;
};

class SidebarMakeWay {
 public:
  // clock: milliseconds, never 0 once running.
  explicit SidebarMakeWay(std::function<uint64_t()> clock) : clock_(std::move(clock)) {}

  // Starts a new animation from the current values to `targets`; keys that
  // leave the targets slide back to 0.
  void Retarget(const MakeWayTargets& targets);
  double TabOffset(int32_t tab) const;
  RowOffset ItemOffset(const std::string& key) const;
  bool IsAnimating() const;
  bool HasTargets() const { return !to_.tabs.empty() || !to_.items.empty(); }
  void Clear();

 private:
  double Progress() const;

  std::function<uint64_t()> clock_;
  MakeWayTargets from_;
  MakeWayTargets to_;
  uint64_t start_ = 0;
};

// One visible tab row in list order.
struct MakeWayTabRow {
  int32_t tab = 0;
  int top = 0;
  std::string container;
};

struct MakeWayGroup {
  std::string token;
  int top = 0;
};

struct MakeWayPinnedCell {
  std::string guid;
  // 2 for a cell with split members.
  int size = 1;
  RECT rect{};
};

struct MakeWayInput {
  DragSourceKind source = DragSourceKind::kNone;
  DropBand band = DropBand::kNone;
  int gapSlot = -1;
  bool folderTargeted = false;
  // Pixels, already scaled.
  int pitch = kMakeWayRowPitch;
  int gridRowHeight = kMakeWayGridRowHeight;
  std::vector<MakeWayTabRow> tabRows;
  // Position of the dragged row among tabRows, pinned cells or bookmark
  // guids; -1 when it is not there.
  int sourceIndex = -1;
  // A dragged tab whose row is in the list but not visible (scrolled out):
  // the rows make no way for it, the grid and the bookmarks still do.
  bool sourceHidden = false;
  // Grid cells a dragged bookmark takes (2 for a split row).
  int sourceSize = 1;
  std::vector<MakeWayPinnedCell> pinnedCells;
  int pinnedGridRows = 0;
  // The grid's cell rectangles and row count for a list of cell sizes.
  std::function<std::vector<RECT>(const std::vector<int>& sizes, int* rows)> layoutGrid;
  std::vector<std::string> bookmarkGuids;
  // The open group headers of the tab list and the group the drop joins.
  std::vector<MakeWayGroup> groups;
  std::string targetContainer;
};

// The list rules (not the horizontal strip). *pinGrowth gets the extra
// height of a growing pinned grid (0 when none).
MakeWayTargets ListMakeWay(const MakeWayInput& input, int* pinGrowth);

// One item of the horizontal strip's layout other than the dragged tab.
struct MakeWayStripItem {
  bool groupChip = false;
  // The group a tab belongs to, or a chip's own group.
  std::string container;
  int32_t tab = 0;
  RECT rect{};
  // A chip's laid-out run end: the right edge of its group's run.
  int runRight = 0;
};

struct MakeWayStripInput {
  std::vector<MakeWayStripItem> items;
  // Where the dragged tab sat among the items, and its width.
  int sourceIndex = 0;
  int width = 0;
  // How many items come before the target; items.size() sends the others
  // to close the gap.
  int targetIndex = 0;
  std::string targetContainer;
};

// The strip rules: chips slide sideways by the dragged tab's width and group
// chips stretch over their shifted members and the insertion point.
MakeWayTargets StripMakeWay(const MakeWayStripInput& input);

// The dragged tab's rectangle in the horizontal strip at pointer x: held
// between minLeft and rightLimit - (endMargin + width), beyond which it moves
// 0.35 of the overshoot, at most `cap` pixels.
RECT StripDragRect(int x, const RECT& rowRect, POINT grabOffset, int minLeft, int rightLimit,
                   int endMargin, int cap);

}  // namespace ixo_client
