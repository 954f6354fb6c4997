// Make-way offsets of a sidebar drag and their animation.
#include "ixo_sidebar_drag_make_way.h"

#include <algorithm>
#include <cmath>

namespace ixo_client {

// Works out how far sidebar rows, pinned cells and group boxes move to open room for a dragged
// item, and eases them from one set of offsets to the next. ListMakeWay and StripMakeWay turn a
// snapshot of the layout into MakeWayTargets and keep no state. SidebarMakeWay holds the last two
// sets and a start time, and blends them whenever an offset is asked for. In those sets a missing
// key means no displacement. Group boxes are derived from the tab offsets already written, so the
// rows have to be placed before their groups.
double Smoothstep(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return (3.0 - 2.0 * t) * t * t;
}

double SidebarMakeWay::Progress() const {
  // A start of 0 means at rest. Reporting full progress puts every offset at its target.
  if (start_ == 0) return 1.0;
  const uint64_t now = clock_();
  // A clock reading at or before the start counts as 0, since the unsigned subtraction would
  // otherwise wrap to a huge value. After 50 of the 200 ms, t is 0.25 and the eased progress
  // 0.15625.
  const double t = now > start_ ? static_cast<double>(now - start_) / kMakeWayDurationMs : 0.0;
  return Smoothstep(t);
}

double SidebarMakeWay::TabOffset(int32_t tab) const {
  const auto to = to_.tabs.find(tab);
  // A key missing from to_ reads as 0 even if from_ still has it, which is why Retarget adds
  // explicit zero targets for rows that must slide home.
  if (to == to_.tabs.end()) return 0;
  const auto from = from_.tabs.find(tab);
  const double a = from == from_.tabs.end() ? 0 : from->second;
  return a + (to->second - a) * Progress();
}

RowOffset SidebarMakeWay::ItemOffset(const std::string& key) const {
  const auto to = to_.items.find(key);
  if (to == to_.items.end()) return {};
  const auto from = from_.items.find(key);
  // A row that was not displaced before starts from zero in all four components.
  const RowOffset a = from == from_.items.end() ? RowOffset{} : from->second;
  const RowOffset& b = to->second;
  const double s = Progress();
  return {a.dx + (b.dx - a.dx) * s, a.dy + (b.dy - a.dy) * s, a.dw + (b.dw - a.dw) * s,
          a.dh + (b.dh - a.dh) * s};
}

bool SidebarMakeWay::IsAnimating() const {
  if (start_ == 0) return false;
  const uint64_t now = clock_();
  return now < start_ + kMakeWayDurationMs;
}

void SidebarMakeWay::Retarget(const MakeWayTargets& targets) {
  // The next animation starts where the rows are now.
  MakeWayTargets from;
  // Sampling has to come before from_, to_ and start_ are replaced, because TabOffset and
  // ItemOffset read all three.
  for (const auto& [tab, value] : to_.tabs) from.tabs[tab] = TabOffset(tab);
  for (const auto& [key, value] : to_.items) from.items[key] = ItemOffset(key);
  MakeWayTargets to = targets;
  for (const auto& [tab, value] : from.tabs) {
    // emplace leaves a new target alone if there is one. A row that is displaced now but absent
    // from the new targets gets a zero to slide to; one already at 0 is dropped, so old keys do
    // not pile up.
    if (value != 0) to.tabs.emplace(tab, 0.0);
  }
  for (const auto& [key, value] : from.items) {
    if (!value.IsZero()) to.items.emplace(key, RowOffset{});
  }
  from_ = std::move(from);
  to_ = std::move(to);
  // 0 is reserved for "at rest", so a clock reading of 0 is stored as 1.
  start_ = std::max<uint64_t>(clock_(), 1);
}

// Rows snap to their places with no slide, unlike a Retarget to empty targets.
void SidebarMakeWay::Clear() {
  from_ = {};
  to_ = {};
  start_ = 0;
}

namespace {

void AddDy(MakeWayTargets* out, const std::string& key, double dy) {
  // Adds to what is there, so a bookmark pushed 38 by the gap and 52 by a growing grid ends at 90.
  // A new key starts from zero.
  out->items[key].dy += dy;
}

// Each cell that moves in the new layout gets its displacement; `slotOf`
// gives the new slot of cell i (-1: the cell is the dragged one).
bool GridOffsets(const MakeWayInput& in, const std::vector<int>& sizes,
                 const std::function<int(int)>& slotOf, MakeWayTargets* out, int* newRows) {
  // Without a layout function nothing is written and *newRows keeps the caller's value.
  if (!in.layoutGrid) return false;
  const std::vector<RECT> rects = in.layoutGrid(sizes, newRows);
  for (size_t i = 0; i < in.pinnedCells.size(); ++i) {
    const int slot = slotOf(static_cast<int>(i));
    // Skips the dragged cell and any cell whose new slot the layout gave no rectangle for.
    if (slot < 0 || slot >= static_cast<int>(rects.size())) continue;
    const RECT& a = in.pinnedCells[i].rect;
    const RECT& b = rects[slot];
    const RowOffset offset{static_cast<double>(b.left - a.left),
                           static_cast<double>(b.top - a.top),
                           static_cast<double>((b.right - b.left) - (a.right - a.left)),
                           static_cast<double>((b.bottom - b.top) - (a.bottom - a.top))};
    if (!offset.IsZero()) out->items[in.pinnedCells[i].guid] = offset;
  }
  return true;
}

// The rows between the source and the slot move one pitch toward the source.
void Reorder(int count, int s, int g, double p, const std::function<void(int, double)>& set) {
  // The gap g is counted with the dragged row still in the list; k is its index once it has been
  // taken out. With s = 1 and g = 4, k is 3 and rows 2 and 3 move up. With s = 3 and g = 1, rows 1
  // and 2 move down. A gap of s or s + 1 gives k = s and moves nothing.
  const int k = g - (s < g ? 1 : 0);
  for (int i = 0; i < count; ++i) {
    if (i == s) continue;
    if (s < i && i <= k) set(i, -p);
    else if (k <= i && i < s) set(i, p);
  }
}

// Group boxes stretch to take in the gap and shrink by the row that leaves.
void GroupContainers(const MakeWayInput& in, MakeWayTargets* out) {
  const double p = in.pitch;
  const int g = in.gapSlot;
  // A row leaves the list just when a tab is dragged; pins and bookmarks merely add one.
  const int s = in.source == DragSourceKind::kTab ? in.sourceIndex : -1;
  const int count = static_cast<int>(in.tabRows.size());
  if (count == 0) return;
  // Reads the offsets the caller has already stored, so this must run after the tab rows are set.
  auto offset = [&](int i) {
    const auto it = out->tabs.find(in.tabRows[i].tab);
    return it == out->tabs.end() ? 0.0 : it->second;
  };
  const bool tabs = in.band == DropBand::kTabs && g >= 0;
  double d = 0;
  if (tabs) {
    const bool above = s >= 0 && s < g;
    // d is the top of the gap once the rows have moved. With tops 0, 38, 76 and 114, dragging row
    // 0 to gap 2 gives 76 - 38 = 38. A gap past the end sits at the last row's old top if the
    // source was above it, else one pitch lower.
    d = g < count ? in.tabRows[g].top - (above ? p : 0)
                  : in.tabRows[count - 1].top + (above ? 0 : p);
  }
  for (const MakeWayGroup& group : in.groups) {
    const bool target = tabs && group.token == in.targetContainer;
    // first and last span the group as laid out; firstOther and lastOther leave out the dragged
    // row, which will not be where it was.
    int first = -1, last = -1, firstOther = -1, lastOther = -1;
    for (int i = 0; i < count; ++i) {
      if (in.tabRows[i].container != group.token) continue;
      if (first < 0) first = i;
      last = i;
      if (i == s) continue;
      if (firstOther < 0) firstOther = i;
      lastOther = i;
    }
    double dy = 0;
    double dh = 0;
    if (first >= 0) {
      double top;
      double bottom;
      if (firstOther >= 0) {
        top = in.tabRows[firstOther].top + offset(firstOther);
        bottom = in.tabRows[lastOther].top + offset(lastOther);
        if (target) {
          // The joined group must also cover the gap when that lies before its first or after its
          // last remaining row.
          top = std::min(d, top);
          bottom = std::max(d, bottom);
        }
      } else if (target) {
        // The dragged tab is the sole visible member and stays in the group, so the box follows
        // the gap.
        top = bottom = d;
      } else {
        top = in.tabRows[first].top;
        // The sole visible member leaves. The bottom one pitch above the top makes dh equal to -p,
        // so the box loses exactly that row.
        bottom = top - p;
      }
      dy = top - in.tabRows[first].top;
      // dh is how much further the last row's place moves than the first's. If the lower of two
      // rows at 38 and 76 leaves, dy is 0 and dh is 38 - 76 = -38.
      dh = bottom - in.tabRows[last].top - dy;
    } else {
      // A group with no visible rows follows the first row below its header, or the last row when
      // none is below.
      int below = count - 1;
      for (int i = 0; i < count; ++i) {
        if (in.tabRows[i].top > group.top) {
          below = i;
          break;
        }
      }
      dy = offset(below);
      if (target && d < in.tabRows[below].top + offset(below)) dy = d - in.tabRows[below].top;
      // Cancels the shift, so the bottom edge stays put while the top moves.
      dh = -dy;
    }
    if (dy != 0 || dh != 0) {
      out->items[SidebarItemKey::Group(group.token).ToString()] = RowOffset{0, dy, 0, dh};
    }
  }
}

}  // namespace

MakeWayTargets ListMakeWay(const MakeWayInput& in, int* pinGrowth) {
  MakeWayTargets out;
  *pinGrowth = 0;
  const int g = in.gapSlot;
  // No slot means empty targets, and Retarget then slides everything back.
  if (g < 0) return out;
  const double p = in.pitch;
  const int s = in.sourceIndex;
  const int tabCount = static_cast<int>(in.tabRows.size());
  const int cellCount = static_cast<int>(in.pinnedCells.size());
  const int bookmarkCount = static_cast<int>(in.bookmarkGuids.size());
  auto setTab = [&](int i, double v) { out.tabs[in.tabRows[i].tab] = v; };
  auto setBookmark = [&](int i, double v) { AddDy(&out, in.bookmarkGuids[i], v); };
  auto tabsFrom = [&](int from) {
    for (int i = std::max(from, 0); i < tabCount; ++i) setTab(i, p);
  };
  auto bookmarksFrom = [&](int from, double v) {
    for (int i = std::max(from, 0); i < bookmarkCount; ++i) setBookmark(i, v);
  };
  std::vector<int> sizes;
  for (const MakeWayPinnedCell& cell : in.pinnedCells) sizes.push_back(cell.size);
  bool gridLaid = false;
  int newRows = in.pinnedGridRows;

  switch (in.source) {
    case DragSourceKind::kTab:
      // A tab scrolled out of view has no index but passes, so the grid or the bookmarks still
      // open for it.
      if ((s < 0 || s >= tabCount) && !in.sourceHidden) break;
      if (s >= 0 && s < tabCount) {
        if (in.band == DropBand::kTabs) {
          Reorder(tabCount, s, g, p, setTab);
        } else {
          // The tab leaves its list, so the rows below it close up.
          for (int i = s + 1; i < tabCount; ++i) setTab(i, -p);
        }
        GroupContainers(in, &out);
      }
      if (in.band == DropBand::kPins && cellCount > 0) {
        const int at = std::min(g, cellCount);
        // A dragged tab takes one plain cell.
        sizes.insert(sizes.begin() + at, 1);
        gridLaid = GridOffsets(in, sizes, [at](int i) { return i < at ? i : i + 1; }, &out,
                               &newRows);
      } else if (in.band == DropBand::kBookmarks) {
        bookmarksFrom(g, p);
      }
      break;
    case DragSourceKind::kPin: {
      if (s < 0 || s >= cellCount) break;
      if (in.band != DropBand::kPins) {
        sizes.erase(sizes.begin() + s);
        // Cells after the removed one move down a slot; the dragged one has none.
        gridLaid = GridOffsets(in, sizes, [s](int i) { return i == s ? -1 : i - (i > s); },
                               &out, &newRows);
        if (in.band == DropBand::kTabs) {
          tabsFrom(g);
          GroupContainers(in, &out);
        }
        if (in.band == DropBand::kBookmarks) bookmarksFrom(g, p);
      } else {
        const int size = sizes[s];
        sizes.erase(sizes.begin() + s);
        const int at = std::clamp(g - (s < g ? 1 : 0), 0, static_cast<int>(sizes.size()));
        // Reinserted with its own size, so a split cell still takes two columns. Dragging cell 0
        // to gap 3 gives at = 2: cells 1 and 2 go to slots 0 and 1, and cell 3 stays in slot 3.
        sizes.insert(sizes.begin() + at, size);
        gridLaid = GridOffsets(
            in, sizes,
            [s, at](int i) {
              if (i == s) return -1;
              const int shifted = i - (s < i ? 1 : 0);
              return shifted + (shifted >= at ? 1 : 0);
            },
            &out, &newRows);
      }
      break;
    }
    case DragSourceKind::kBookmark:
      if (s < 0 || s >= bookmarkCount) break;
      if (in.band == DropBand::kPins) {
        const int at = std::max(std::min(g, cellCount), 0);
        sizes.insert(sizes.begin() + at, in.sourceSize);
        gridLaid = GridOffsets(in, sizes, [at](int i) { return i < at ? i : i + 1; }, &out,
                               &newRows);
        bookmarksFrom(s + 1, -p);
      } else if (in.band == DropBand::kTabs) {
        tabsFrom(g);
        GroupContainers(in, &out);
        bookmarksFrom(s + 1, -p);
      } else if (in.band == DropBand::kBookmarks && !in.folderTargeted) {
        Reorder(bookmarkCount, s, g, p, setBookmark);
      }
      break;
    default:
      break;
  }

  if (gridLaid && cellCount > 0) {
    // Going from 1 to 2 rows of 52 pixels pushes what lies below down by 52. A shrinking grid
    // gives a negative value, which pulls it up while *pinGrowth stays 0.
    const int growth = (newRows - in.pinnedGridRows) * in.gridRowHeight;
    if (growth != 0) {
      *pinGrowth = std::max(growth, 0);
      for (int i = 0; i < bookmarkCount; ++i) setBookmark(i, growth);
      AddDy(&out, kMakeWayRootKey, growth);
      AddDy(&out, kMakeWayBandKey, growth);
    }
  }
  const bool tabOrPin = in.source == DragSourceKind::kTab || in.source == DragSourceKind::kPin;
  // A row from elsewhere makes the bookmark section one pitch taller.
  if (in.band == DropBand::kBookmarks && !in.folderTargeted && bookmarkCount > 0 && tabOrPin) {
    AddDy(&out, kMakeWayBandKey, p);
  }
  if (in.source == DragSourceKind::kBookmark &&
      (in.band == DropBand::kTabs || in.band == DropBand::kPins) && bookmarkCount >= 2) {
    // Adds to any grid growth: a bookmark pinned into a new grid row moves the bottom by 52 - 38 =
    // 14.
    AddDy(&out, kMakeWayBandKey, -p);
  }
  return out;
}

MakeWayTargets StripMakeWay(const MakeWayStripInput& in) {
  MakeWayTargets out;
  const int count = static_cast<int>(in.items.size());
  const int s = in.sourceIndex;
  const int q = std::clamp(in.targetIndex, 0, count);
  std::vector<int> offset(count, 0);
  for (int j = 0; j < count; ++j) {
    // The dragged tab is not among the items, so s is the number of items before it. With s = 1, q
    // = 3 and width 100, items 1 and 2 move left by 100; with s = 3 and q = 1 they move right.
    // Equal values move nothing.
    if (s <= j && j < q) offset[j] = -in.width;
    else if (q <= j && j < s) offset[j] = in.width;
  }
  // The right edge of the opened gap. If the item at q has left 300 and moves right by 100, the
  // gap is 300 to 400 and this is 400.
  int insertion = 0;
  if (q < count) {
    insertion = static_cast<int>(in.items[q].rect.left) + offset[q];
  } else if (count > 0) {
    insertion = static_cast<int>(in.items[count - 1].rect.right) + offset[count - 1] + in.width;
  }
  for (int j = 0; j < count; ++j) {
    const MakeWayStripItem& item = in.items[j];
    if (!item.groupChip) {
      if (offset[j] != 0 && item.tab > 0) out.tabs[item.tab] = offset[j];
      continue;
    }
    // Without another member the run ends at the chip itself.
    int right = static_cast<int>(item.rect.right) + offset[j];
    bool members = false;
    for (int k = 0; k < count; ++k) {
      if (in.items[k].groupChip || in.items[k].container != item.container) continue;
      const int shifted = static_cast<int>(in.items[k].rect.right) + offset[k];
      // The first member replaces the chip's own edge; later ones can just extend it.
      right = members ? std::max(right, shifted) : shifted;
      members = true;
    }
    if (item.container == in.targetContainer) right = std::max(right, insertion);
    // Measured against the run as the chip's own shift carries it, so a group that moves as a
    // whole gets dw 0.
    const int dw = right - item.runRight - offset[j];
    if (offset[j] != 0 || dw != 0) {
      out.items[SidebarItemKey::Group(item.container).ToString()] =
          RowOffset{static_cast<double>(offset[j]), 0, static_cast<double>(dw), 0};
    }
  }
  return out;
}

RECT StripDragRect(int x, const RECT& rowRect, POINT grabOffset, int minLeft, int rightLimit,
                   int endMargin, int cap) {
  const int width = rowRect.right - rowRect.left;
  int left = x - grabOffset.x;
  const int maxLeft = rightLimit - (endMargin + width);
  auto rubber = [cap](int d) {
    // The cap limits the overshoot before it is scaled, so a cap of 8 lets the tab go at most 3
    // pixels past the limit.
    return static_cast<int>(std::lround(0.35 * std::min(d, cap)));
  };
  // The strip is too narrow for the tab, so it stays at the left limit wherever the pointer is.
  if (minLeft > maxLeft) {
    left = minLeft;
  } else if (left < minLeft) {
    left = minLeft - rubber(minLeft - left);
  } else if (left > maxLeft) {
    left = maxLeft + rubber(left - maxLeft);
  }
  return {left, rowRect.top, left + width, rowRect.bottom};
}

}  // namespace ixo_client
