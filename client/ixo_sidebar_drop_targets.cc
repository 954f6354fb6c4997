/*
 * Walks the rows in display order and turns the place chosen by the pointer, or by the dragged
 * tab's edges in StripReorderTarget, into a slot, a parent or group, and an anchor, the item the
 * dropped one goes in front of. Rows with an empty rectangle are passed over in hit tests, and the
 * dragged item is never given as its own anchor. AdoptDropTarget then copies a result into the
 * drag's state. The split helpers at the end work apart from this: they read tab tags from a
 * window snapshot to find the saved entries a split is bound to.
 */
#include "ixo_sidebar_drop_targets.h"

#include "ixo_framework.h"
#include "ixo_sidebar_model.h"
#include "ixo_split_member_id.h"

#include <algorithm>

namespace ixo_client {
namespace {

bool Usable(const RECT& r) { return r.left < r.right && r.top < r.bottom; }
int MidY(const RECT& r) { return (r.top + r.bottom) / 2; }
int MidX(const RECT& r) { return (r.left + r.right) / 2; }

// Anchor for "lands before row i": the row itself unless it is the dragged one.
SidebarItemKey AnchorAt(const std::vector<SidebarRowGeometry>& rows,
                        const SidebarItemKey& dragged, int i) {
  // An item cannot land before itself, so the dragged row hands over to its next sibling. The
  // index is not checked here; callers pass one from their own loop.
  return rows[i].key == dragged ? NextSiblingKey(rows, dragged, i) : rows[i].key;
}

// Group headers are no anchors, so a drop in front of a header is anchored to the first entry
// after it that is not being dragged. An empty key means the end of the list.
SidebarItemKey FirstNonHeaderFrom(const std::vector<SidebarRowGeometry>& entries, size_t from,
                                  const SidebarItemKey& dragged) {
  for (size_t i = from; i < entries.size(); ++i) {
    if (!entries[i].isGroupHeader && entries[i].key != dragged) return entries[i].key;
  }
  return {};
}

}  // namespace

// Relies on the rows being a tree flattened depth first. Deeper rows between two siblings fail the
// parentGuid test and are stepped over. Rectangles are not looked at, so a row without one can
// still be the anchor.
SidebarItemKey NextSiblingKey(const std::vector<SidebarRowGeometry>& rows,
                              const SidebarItemKey& dragged, int index) {
  if (index < 0 || index >= static_cast<int>(rows.size())) return {};
  const SidebarRowGeometry& row = rows[index];
  for (size_t i = index + 1; i < rows.size(); ++i) {
    // A shallower row ends the parent's children: with depths 1, 2, 1, 0, a scan from the first
    // row passes the 2, can take the second 1 and stops at the 0.
    if (rows[i].depth < row.depth) return {};
    if (rows[i].parentGuid == row.parentGuid && rows[i].key != dragged) return rows[i].key;
  }
  return {};
}

// The first loop handles a pointer on a row, the second one a pointer in a gap between rows. A
// folder from 30 to 60 has a third of 10 and its middle at 45: 30 to 39 lands before it, and 40 to
// 44 inside it when closed, 45 to 59 after it. When it is open, 40 to 59 lands before its first
// child.
SidebarDropTarget BookmarkDropTarget(const std::vector<SidebarRowGeometry>& rows, int y,
                                     const SidebarItemKey& dragged) {
  SidebarDropTarget target;
  target.targetKind = kDropTargetBookmarks;
  target.inTabList = false;
  const int count = static_cast<int>(rows.size());
  for (int i = 0; i < count; ++i) {
    const SidebarRowGeometry& row = rows[i];
    if (!Usable(row.rect) || y < row.rect.top || y >= row.rect.bottom) continue;
    const int third = (row.rect.bottom - row.rect.top) / 3;
    const int mid = MidY(row.rect);
    const bool isDragged = row.key == dragged;
    if (row.isFolder && !isDragged && y < row.rect.top + third) {
      target.parentGuid = row.parentGuid;
      target.anchorKey = row.key;
      target.slot = i;
    } else if (row.isFolder && row.isExpanded && !isDragged) {
      target.parentGuid = row.key.id;
      // Deeper rows directly below the open folder are its contents; only direct children can be
      // the anchor. If the dragged item is the sole child, the anchor stays empty and the drop
      // goes to the folder's end.
      for (int j = i + 1; j < count && rows[j].depth > row.depth; ++j) {
        if (rows[j].parentGuid == row.key.id && rows[j].key != dragged) {
          target.anchorKey = rows[j].key;
          break;
        }
      }
      target.slot = i + 1;
    } else if (row.isFolder && !isDragged && y < mid) {
      target.parentGuid = row.key.id;
      target.folderKey = row.key;
      target.slot = -1;
    } else {
      // Ordinary rows, the lower half of a closed folder and the dragged row itself end up here.
      // On the dragged row both halves give its next sibling, so dropping it on itself keeps the
      // order.
      target.parentGuid = row.parentGuid;
      if (y >= mid) {
        target.anchorKey = NextSiblingKey(rows, dragged, i);
        target.slot = i + 1;
      } else {
        target.anchorKey = AnchorAt(rows, dragged, i);
        target.slot = i;
      }
    }
    return target;
  }
  // The pointer is on no row: take the first row whose middle lies below it.
  for (int j = 0; j < count; ++j) {
    if (!Usable(rows[j].rect) || y >= MidY(rows[j].rect)) continue;
    target.parentGuid = rows[j].parentGuid;
    target.anchorKey = AnchorAt(rows, dragged, j);
    target.slot = j;
    return target;
  }
  // Below all rows, or with no rows, parent and anchor both stay empty.
  target.slot = count;
  return target;
}

SidebarDropTarget PinnedDropTarget(const std::vector<SidebarRowGeometry>& cells, int x, int y,
                                   const SidebarItemKey& dragged) {
  SidebarDropTarget target;
  target.targetKind = kDropTargetPinned;
  target.inTabList = false;
  int slot = 0;
  for (const SidebarRowGeometry& cell : cells) {
    if (!Usable(cell.rect)) continue;
    // Cells are taken in reading order. The walk stops at a cell in a lower line than the pointer,
    // or in the same line with its middle to the right. With cells at 0 to 40 and 40 to 80, x = 50
    // passes the first middle (20), stops at the second (60) and gives slot 1.
    if (y < cell.rect.bottom && (y < cell.rect.top || x < MidX(cell.rect))) break;
    ++slot;
  }
  target.slot = slot;
  for (size_t i = static_cast<size_t>(slot); i < cells.size(); ++i) {
    if (cells[i].key != dragged) {
      target.anchorKey = cells[i].key;
      break;
    }
  }
  return target;
}

// The walk leaves the pointer between prev and next, and the group is decided from those two
// neighbours. Headers can be either neighbour but do not count towards the slot.
SidebarDropTarget TabListDropTarget(const std::vector<SidebarRowGeometry>& entries, int x, int y,
                                    bool horizontal, const SidebarItemKey& dragged) {
  SidebarDropTarget target;
  target.targetKind = kDropTargetTabList;
  target.inTabList = true;
  const SidebarRowGeometry* prev = nullptr;
  const SidebarRowGeometry* next = nullptr;
  size_t nextIndex = entries.size();
  int count = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const SidebarRowGeometry& entry = entries[i];
    if (!Usable(entry.rect)) continue;
    if (y < MidY(entry.rect) || (horizontal && x < MidX(entry.rect))) {
      next = &entry;
      nextIndex = i;
      break;
    }
    if (!entry.isGroupHeader) ++count;
    prev = &entry;
  }
  target.slot = count;
  // Directly after a header the item becomes the first member of that group.
  if (prev && prev->isGroupHeader) {
    target.groupId = prev->groupId;
  } else if (prev && !prev->groupId.empty()) {
    if (next && !next->isGroupHeader && next->groupId == prev->groupId) {
      target.groupId = prev->groupId;
    } else if (!horizontal && prev->groupBottom > 0 && y < prev->groupBottom) {
      target.groupId = prev->groupId;
    }
  }
  if (next) target.anchorKey = FirstNonHeaderFrom(entries, nextIndex, dragged);
  return target;
}

SidebarDropTarget StripReorderTarget(const std::vector<SidebarRowGeometry>& entries,
                                     int draggedIndex, int draggedLeft, int draggedRight) {
  SidebarDropTarget target;
  target.targetKind = kDropTargetTabList;
  target.inTabList = true;
  const int size = static_cast<int>(entries.size());
  const bool inside = draggedIndex >= 0 && draggedIndex < size;
  // An index outside the entries leaves group and key empty, so each group then counts as a
  // foreign one.
  const std::string draggedGroup = inside ? entries[draggedIndex].groupId : std::string();
  const SidebarItemKey draggedKey = inside ? entries[draggedIndex].key : SidebarItemKey{};
  const int width = std::max(0, draggedRight - draggedLeft);
  const SidebarRowGeometry* prev = nullptr;
  int count = 0;
  int stop = size;
  for (int k = 0; k < size; ++k) {
    const SidebarRowGeometry& entry = entries[k];
    if (!Usable(entry.rect)) continue;
    if (k == draggedIndex) {
      // The dragged tab counts as a place of its own, so at rest as the second of three tabs it
      // gives slot 2 and stopIndex 2.
      ++count;
      continue;
    }
    const int m = MidX(entry.rect);
    // Neighbours give way when the tab's leading edge reaches their middle. With the left
    // neighbour's middle at 50 and the right one's at 250, a left edge of 50 stops before the left
    // neighbour, and a right edge of 250 passes the right one while 249 does not.
    if ((k < draggedIndex && draggedLeft <= m) || (k > draggedIndex && draggedRight < m)) {
      stop = k;
      break;
    }
    if (!entry.isGroupHeader) {
      ++count;
      prev = &entry;
    }
  }
  target.slot = count;
  target.stopIndex = stop;
  const SidebarRowGeometry* next = stop < size ? &entries[stop] : nullptr;
  if (prev && !prev->groupId.empty()) {
    const std::string& g = prev->groupId;
    if (next && !next->isGroupHeader && next->groupId == g) {
      target.groupId = g;
    } else if (g != draggedGroup) {
      // Joining another group at its end takes real overlap with its last member: for one from 100
      // to 190 the third is 30, so the dragged right edge must be at least 130 and the left edge
      // at most 160.
      const int third = (prev->rect.right - prev->rect.left) / 3;
      if (!prev->isGroupHeader && draggedRight >= prev->rect.left + third &&
          draggedLeft <= prev->rect.right - third) {
        target.groupId = g;
      }
    } else if (prev->rect.right + width / 3 >= draggedLeft) {
      target.groupId = g;
    }
  }
  if (next) target.anchorKey = FirstNonHeaderFrom(entries, static_cast<size_t>(stop), draggedKey);
  return target;
}

int AdoptDropTarget(SidebarDragTargetState* state, const SidebarDropTarget& target,
                    const std::vector<SidebarItemKey>& bookmarkRowKeys) {
  state->targetKind = target.targetKind;
  state->parentGuid = target.parentGuid;
  state->groupId = target.groupId;
  state->inTabList = target.inTabList;
  state->anchorKey = target.anchorKey;
  state->hasTarget = true;
  state->folderKey = target.folderKey;
  if (!target.folderKey.is_none()) {
    // Searched from the back so that the last match wins. folderRow is written only on a match and
    // otherwise keeps its earlier value; folderKey tells whether the drop goes into a folder.
    for (size_t i = bookmarkRowKeys.size(); i-- > 0;) {
      if (bookmarkRowKeys[i] == target.folderKey) {
        state->folderRow = static_cast<int>(i);
        break;
      }
    }
  }
  return target.slot;
}

std::vector<int> SplitTabIds(const ixo_framework::WindowSnapshotSplit& split) {
  if (split.pane_tabs.size() >= 2) return split.pane_tabs;
  return {split.primary_tab, split.secondary_tab};
}

namespace {

// The saved entries the panes after the first of `split` are bound to.
std::vector<std::string> SavedEntriesOfSplit(const ixo_framework::WindowSnapshot& snapshot,
                                             const ixo_framework::WindowSnapshotSplit& split) {
  std::vector<std::string> entries;
  const std::vector<int> panes = SplitTabIds(split);
  for (const auto& tab : snapshot.tabs) {
    if (tab.tag.empty() || std::find(panes.begin(), panes.end(), tab.tab_id) == panes.end()) {
      continue;
    }
    std::string entry;
    int pane = 0;
    // A pane number of 0 is the first pane and is left out. A split with several later panes can
    // list the same entry repeatedly, which does not matter to the callers: they test only for
    // emptiness or a match.
    if (ParseSplitMemberId(tab.tag, &entry, &pane) && pane > 0) entries.push_back(entry);
  }
  return entries;
}

}  // namespace

bool SplitBoundToSavedEntry(const ixo_framework::WindowSnapshot& snapshot,
                            const ixo_framework::WindowSnapshotSplit& split) {
  return !SavedEntriesOfSplit(snapshot, split).empty();
}

bool SplitBoundToPinnedEntry(const ixo_framework::WindowSnapshot& snapshot,
                             const ixo_framework::WindowSnapshotSplit& split,
                             const SidebarModel& model) {
  // A split saved only as a bookmark yields entries that match no pinned row, so the result is
  // false.
  for (const std::string& entry : SavedEntriesOfSplit(snapshot, split)) {
    for (const SidebarModelRow& row : model.pinnedRows) {
      if (row.guid == entry) return true;
    }
  }
  return false;
}

}  // namespace ixo_client
