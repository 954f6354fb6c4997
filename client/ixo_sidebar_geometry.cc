#include "ixo_sidebar_geometry.h"

#include <algorithm>

namespace ixo_client {
namespace {

int MaxPinnedColumns(int widthDip) {
  const int basis = widthDip - 8;
  if (basis < 236) return 3;
  if (basis < 294) return 4;
  if (basis < 352) return 5;
  return 6;
}

// Index of the first item, laid out from start beginning at first, whose
// right edge passes limit; the item count when none does.
int VisibleEnd(const std::vector<StripItem>& items, int startX, int limit, int first) {
  const int count = static_cast<int>(items.size());
  if (first >= count) return first;
  int p = startX;
  for (int i = first; i < count; ++i) {
    const int right = p + items[i].lead + items[i].width;
    if (right > limit) return i;
    p = right + items[i].trail;
  }
  return count;
}

RECT SquareAt(int left, int size, int mid) {
  const int top = mid - size / 2;
  return RECT{left, top, left + size, top + size};
}

}  // namespace

PinnedGrid PinnedGridLayout(const std::vector<int>& spans, const PinnedGridParams& params) {
  PinnedGrid grid;
  int units = 0;
  for (int span : spans) units += span < 2 ? 1 : span;
  int columns = 1;
  if (units >= 2) {
    columns = 1;
    for (int k = std::min(units, MaxPinnedColumns(params.widthDip)); k >= 2; --k) {
      if ((params.widthDip - 2 * params.padDip - params.gapDip * (k - 1)) / k >=
          params.minCellDip) {
        columns = k;
        break;
      }
    }
  }
  grid.columns = columns;
  const int inner = params.width - 2 * params.pad - (columns - 1) * params.gap;
  int row = -1;
  int column = 0;
  for (size_t i = 0; i < spans.size(); ++i) {
    const int span = std::clamp(spans[i], 1, columns);
    if (i == 0 || column + span > columns) {
      ++row;
      column = 0;
    }
    RECT cell;
    cell.left = params.originX + column * params.gap + inner * column / columns;
    cell.right =
        params.originX + (column + span - 1) * params.gap + inner * (column + span) / columns;
    cell.top = params.originY + params.gap + row * (params.gap + params.rowHeight);
    cell.bottom = cell.top + params.rowHeight;
    grid.cells.push_back(cell);
    column += span;
  }
  grid.rows = row + 1;
  return grid;
}

SidebarGrid EqualCellGrid(int count, const SidebarGridParams& params) {
  SidebarGrid grid;
  GridCells(&grid, count, params);
  return grid;
}

StackResult StackRows(const std::vector<StackRow>& rows, const StackParams& params) {
  StackResult result;
  int y = params.top - params.scroll;
  for (const StackRow& row : rows) {
    if (row.hidden) {
      result.visible.push_back(RECT{});
      result.layout.push_back(RECT{});
      continue;
    }
    const int height = row.tall != 0 ? params.tallHeight : params.normalHeight;
    const RECT layout{params.left, y, params.right, y + height};
    RECT visible = layout;
    if (params.clip && (layout.bottom <= params.clipTop || layout.top >= params.clipBottom)) {
      visible = RECT{};
    }
    result.layout.push_back(layout);
    result.visible.push_back(visible);
    const int step = height + row.extra + params.gap;
    result.total += step;
    y += step;
  }
  result.end = y;
  if (params.clip) {
    result.overflow = std::max(0, result.total - (params.clipBottom - params.clipTop));
  }
  return result;
}

SectionHeights SplitSectionHeights(int n, bool hasExtra, int available, int preferred,
                                   int preferredExtra, int minExtra, int minimum) {
  const int extra = hasExtra ? preferredExtra : 0;
  if (n * preferred + extra <= available) return {extra, preferred};
  if (hasExtra && available - n * preferred >= preferred) {
    return {available - n * preferred, preferred};
  }
  const int divisor = hasExtra ? n + 1 : n;
  const int share = divisor > 0 ? available / divisor : preferred;
  if (hasExtra && share < minExtra) {
    const int extraHeight = std::max(std::min(minExtra, available), minimum);
    const int section = n > 0 ? std::max((available - extraHeight) / n, minimum) : preferred;
    return {extraHeight, section};
  }
  const int section = std::max(share, minimum);
  return {hasExtra ? section : 0, section};
}

StripRange StripPageRange(const std::vector<StripItem>& items, int startX, int limit,
                          int reserve, int requestedFirst, int mustShow) {
  StripRange range;
  const int count = static_cast<int>(items.size());
  if (VisibleEnd(items, startX, limit, 0) == count) {
    range.limitUsed = limit;
    range.end = count;
    return range;
  }
  range.overflow = true;
  range.limitUsed = limit - reserve;
  if (count > 1) {
    range.lastFirst = count - 1;
    for (int start = count - 2; start >= 0; --start) {
      if (VisibleEnd(items, startX, range.limitUsed, start) != count) break;
      range.lastFirst = start;
    }
  }
  const int capped = std::min(requestedFirst, range.lastFirst);
  range.first = std::max(capped, 0);
  if (mustShow >= 0 && mustShow < count) {
    if (mustShow < capped) {
      range.first = mustShow;
    } else {
      while (range.first < mustShow &&
             VisibleEnd(items, startX, range.limitUsed, range.first) <= mustShow) {
        ++range.first;
      }
    }
  }
  range.end = VisibleEnd(items, startX, range.limitUsed, range.first);
  return range;
}

int GroupChipWidth(int titleWidth, int countWidth, bool hasButton, bool hasCount,
                   const GroupChipMetrics& m) {
  int width = titleWidth + m.padStart + m.iconSize + m.iconGap + m.titleSlack + m.padEnd +
              m.trailingGap + m.trailingSize;
  if (hasButton) {
    width += m.extraGap + m.buttonSize;
  } else if (hasCount) {
    width += countWidth + m.extraGap + 2 * m.pillPadX;
  }
  return std::min(m.maxWidth, width);
}

GroupChipPartRects GroupChipParts(const RECT& chip, int countWidth, int countHeight,
                                  bool hasButton, bool hasCount, const GroupChipMetrics& m) {
  GroupChipPartRects parts;
  const int mid = (chip.top + chip.bottom) / 2;
  parts.icon = SquareAt(chip.left + m.padStart, m.iconSize, mid);
  parts.trailing = SquareAt(chip.right - m.padEnd - m.trailingSize, m.trailingSize, mid);
  int x = chip.right - m.padEnd - m.trailingSize - m.trailingGap;
  if (hasButton) {
    parts.button = SquareAt(x - m.buttonSize, m.buttonSize, mid);
    x -= m.buttonSize + m.extraGap;
  } else if (hasCount) {
    const int pillWidth = countWidth + 2 * m.pillPadX;
    const int pillHeight = countHeight + 2 * m.pillPadY;
    const int top = mid - pillHeight / 2;
    parts.countPill = RECT{x - pillWidth, top, x, top + pillHeight};
    x -= pillWidth + m.extraGap;
  }
  const int titleLeft = parts.icon.right + m.iconGap;
  parts.title = RECT{titleLeft, chip.top, std::max(x, titleLeft), chip.bottom};
  return parts;
}

MosaicRects MosaicQuadrants(int x, int y, int s, int g, int i) {
  MosaicRects m;
  m.quadrant[0] = RECT{x + i, y + i, x + i + s, y + i + s};
  m.quadrant[1] = RECT{x + i + s + g, y + i, x + i + 2 * s + g, y + i + s};
  m.quadrant[2] = RECT{x + i, y + i + s + g, x + i + s, y + i + 2 * s + g};
  m.quadrant[3] = RECT{x + i + s + g, y + i + s + g, x + i + 2 * s + g, y + i + 2 * s + g};
  return m;
}

PaneSlots SplitPaneSlots(int paneCount) {
  PaneSlots slots;
  if (paneCount <= 0) return slots;
  const int shown = paneCount >= 5 ? 3 : paneCount;
  for (int i = 0; i < shown; ++i) slots.slot[i] = PaneSlot{kPaneSlotPane, i, 0};
  if (paneCount >= 5) slots.slot[3] = PaneSlot{kPaneSlotCounter, -1, paneCount - 3};
  return slots;
}

}  // namespace ixo_client
