// Pure geometry shared by the sidebar's layout and painting: the pinned grid,
// row stacking, mosaic section heights, the strip's visible range, group chip
// parts and the 2 x 2 pane mosaic. Integer arithmetic with truncating
// division, no state, no failure; any thread.
#pragma once

#include "ixo_sidebar_grid.h"
#include "ixo_windows.h"

#include <vector>

namespace ixo_client {

struct PinnedGridParams {
  int widthDip = 0;
  int padDip = 0;
  int gapDip = 0;
  int minCellDip = 0;
  int originX = 0;
  int originY = 0;
  int width = 0;
  int pad = 0;
  int gap = 0;
  int rowHeight = 0;
};

struct PinnedGrid {
  int columns = 0;
  int rows = 0;
  std::vector<RECT> cells;
};

// spans: 1 for a plain item, 2 for a split item.
PinnedGrid PinnedGridLayout(const std::vector<int>& spans, const PinnedGridParams& params);
// The shell's grid of equal cells.
SidebarGrid EqualCellGrid(int count, const SidebarGridParams& params);

struct StackRow {
  int tall = 0;
  bool hidden = false;
  int extra = 0;
};

struct StackParams {
  int left = 0;
  int right = 0;
  int top = 0;
  int tallHeight = 0;
  int gap = 0;
  int normalHeight = 0;
  int scroll = 0;
  bool clip = false;
  int clipTop = 0;
  int clipBottom = 0;
};

struct StackResult {
  std::vector<RECT> visible;
  std::vector<RECT> layout;
  int total = 0;
  int overflow = 0;
  int end = 0;
};

StackResult StackRows(const std::vector<StackRow>& rows, const StackParams& params);

struct SectionHeights {
  int extraHeight = 0;
  int sectionHeight = 0;
};

SectionHeights SplitSectionHeights(int n, bool hasExtra, int available, int preferred,
                                   int preferredExtra, int minExtra, int minimum);

struct StripItem {
  int lead = 0;
  int width = 0;
  int trail = 0;
};

struct StripRange {
  bool overflow = false;
  int first = 0;
  int end = 0;
  int lastFirst = 0;
  int limitUsed = 0;
};

StripRange StripPageRange(const std::vector<StripItem>& items, int startX, int limit,
                          int reserve, int requestedFirst, int mustShow);

struct GroupChipMetrics {
  int padStart = 0;
  int iconSize = 0;
  int iconGap = 0;
  int titleSlack = 0;
  int padEnd = 0;
  int extraGap = 0;
  int pillPadX = 0;
  int pillPadY = 0;
  int buttonSize = 0;
  int trailingGap = 0;
  int trailingSize = 0;
  int maxWidth = 0;
};

struct GroupChipPartRects {
  RECT icon{};
  RECT title{};
  RECT countPill{};
  RECT button{};
  RECT trailing{};
};

int GroupChipWidth(int titleWidth, int countWidth, bool hasButton, bool hasCount,
                   const GroupChipMetrics& metrics);
GroupChipPartRects GroupChipParts(const RECT& chip, int countWidth, int countHeight,
                                  bool hasButton, bool hasCount, const GroupChipMetrics& metrics);

struct MosaicRects {
  RECT quadrant[4]{};
};

MosaicRects MosaicQuadrants(int x, int y, int size, int gap, int inset);

inline constexpr int kPaneSlotEmpty = 0;
inline constexpr int kPaneSlotPane = 1;
inline constexpr int kPaneSlotCounter = 2;

struct PaneSlot {
  int kind = kPaneSlotEmpty;
  int paneIndex = -1;
  int hiddenCount = 0;
};

struct PaneSlots {
  PaneSlot slot[4];
};

PaneSlots SplitPaneSlots(int paneCount);

}  // namespace ixo_client
