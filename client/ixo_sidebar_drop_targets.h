// Where a dragged sidebar item would land: the bookmark tree, the pinned grid,
// the vertical tab list and the horizontal strip each have a calculator that
// turns the visible rows and the pointer into a SidebarDropTarget. Pure
// functions of their arguments; UI thread callers, no failure.
#pragma once

#include "ixo_sidebar_item_key.h"
#include "ixo_windows.h"

#include <string>
#include <vector>

namespace ixo_framework {
struct WindowSnapshotSplit;
struct WindowSnapshot;
}

namespace ixo_client {

struct SidebarModel;

struct SidebarRowGeometry {
  SidebarItemKey key;
  RECT rect{};
  int depth = 0;
  bool isFolder = false;
  bool isExpanded = false;
  std::string parentGuid;
  std::string groupId;
  bool isGroupHeader = false;
  // Bottom of an open group's box; 0 otherwise.
  int groupBottom = 0;
};

inline constexpr int kDropTargetTabList = 0;
inline constexpr int kDropTargetPinned = 1;
inline constexpr int kDropTargetBookmarks = 2;

struct SidebarDropTarget {
  int targetKind = kDropTargetTabList;
  std::string parentGuid;
  std::string groupId;
  bool inTabList = false;
  // None: at the end.
  SidebarItemKey anchorKey;
  // -1 for a drop into a folder.
  int slot = -1;
  SidebarItemKey folderKey;
  int stopIndex = -1;
};

// The part of a drag's state the calculators' results are kept in.
struct SidebarDragTargetState {
  bool hasTarget = false;
  int targetKind = kDropTargetTabList;
  std::string parentGuid;
  std::string groupId;
  bool inTabList = false;
  SidebarItemKey anchorKey;
  SidebarItemKey folderKey;
  int folderRow = -1;
};

SidebarItemKey NextSiblingKey(const std::vector<SidebarRowGeometry>& rows,
                              const SidebarItemKey& dragged, int index);
SidebarDropTarget BookmarkDropTarget(const std::vector<SidebarRowGeometry>& rows, int y,
                                     const SidebarItemKey& dragged);
SidebarDropTarget PinnedDropTarget(const std::vector<SidebarRowGeometry>& cells, int x, int y,
                                   const SidebarItemKey& dragged);
SidebarDropTarget TabListDropTarget(const std::vector<SidebarRowGeometry>& entries, int x, int y,
                                    bool horizontal, const SidebarItemKey& dragged);
SidebarDropTarget StripReorderTarget(const std::vector<SidebarRowGeometry>& entries,
                                     int draggedIndex, int draggedLeft, int draggedRight);
// Keeps the target in the state; the folder row is the last bookmark row
// whose key is the target's folder key. Returns the target's slot.
int AdoptDropTarget(SidebarDragTargetState* state, const SidebarDropTarget& target,
                    const std::vector<SidebarItemKey>& bookmarkRowKeys);
// The split's pane list when it has two or more tabs, else its first and
// second tab.
std::vector<int> SplitTabIds(const ixo_framework::WindowSnapshotSplit& split);
// True when a pane of `split` is bound to a saved split entry (pinned or
// bookmarked): its tab's binding is the entry's id with a pane suffix.
bool SplitBoundToSavedEntry(const ixo_framework::WindowSnapshot& snapshot,
                            const ixo_framework::WindowSnapshotSplit& split);
// The same for entries of the pinned grid only: a drop changes no pane of
// those, while a bookmarked split's pane can be replaced by one.
bool SplitBoundToPinnedEntry(const ixo_framework::WindowSnapshot& snapshot,
                             const ixo_framework::WindowSnapshotSplit& split,
                             const SidebarModel& model);

}  // namespace ixo_client
