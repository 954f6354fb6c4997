// The structural picture of one window's sidebar: pinned rows, the bookmark
// tree, the tab tree of groups, splits and single tabs, which item holds which
// engine tab, and the active item. Built from stored items and the engine's
// tabs by BuildSidebarModel, a pure function with no failure; any thread.
#pragma once

#include "ixo_sidebar_item_key.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ixo_client {

struct SidebarDropTarget;

inline constexpr int kSidebarItemPinned = 0;
inline constexpr int kSidebarItemBookmark = 1;
inline constexpr int kSidebarItemFolder = 2;

struct SidebarItemStub {
  std::string id;
  int itemKind = kSidebarItemPinned;
  std::string parentId;
  int position = 0;
  bool isSplit = false;
  int extraPaneCount = 0;
};

struct SidebarTabRecord {
  int tabId = 0;
  int index = 0;
  std::string boundItemId;
  std::string splitId;
  std::string groupId;
  bool active = false;
  // 0 for an ordinary tab; non-zero for a surface tab of originTabId.
  int surfaceRole = 0;
  int originTabId = 0;
};

struct SidebarGroupRecord {
  std::string groupId;
  bool collapsed = false;
};

struct SidebarModelInput {
  std::vector<SidebarItemStub> items;
  std::vector<SidebarTabRecord> tabs;
  std::vector<SidebarGroupRecord> groups;
  std::map<int, int> surfaceKinds;
  bool pinnedOnlyClaims = false;
  bool privateSpace = false;
};

inline constexpr int kBindingNone = 0;
inline constexpr int kBindingTab = 1;
inline constexpr int kBindingEngineSplit = 2;
inline constexpr int kBindingLoosePanes = 3;

struct SidebarItemBinding {
  int bindingKind = kBindingNone;
  int tabA = 0;
  int tabB = 0;
  std::vector<int> moreTabs;
  std::string splitId;
  bool containsActive = false;

  // Non-zero tabs without repeats, panes in order.
  std::vector<int> TabIds() const;
};

struct SidebarModelRow {
  SidebarItemKey key;
  std::string guid;
  int itemKind = kSidebarItemPinned;
  std::string parentGuid;
  int depth = 0;
  bool isSplit = false;
  int extraPaneCount = 0;
  SidebarItemBinding binding;
  bool descendantActive = false;
  int surfaceKind = 0;
};

inline constexpr int kTreeGroupHeader = 0;
inline constexpr int kTreeTab = 1;
inline constexpr int kTreeSplit = 2;

struct SidebarTreeEntry {
  SidebarItemKey key;
  int entryKind = kTreeTab;
  int tabA = 0;
  int tabB = 0;
  std::vector<int> moreTabs;
  std::string groupId;
  bool collapsed = false;
  bool inCollapsedGroup = false;
  bool containsActive = false;
  bool groupContainsActive = false;
  int surfaceKind = 0;

  // tabA and tabB when non-zero, then every further member (zeros kept).
  std::vector<int> TabIds() const;
};

struct SidebarModel {
  std::vector<SidebarModelRow> pinnedRows;
  std::vector<SidebarModelRow> bookmarkRows;
  std::vector<SidebarTreeEntry> treeEntries;
  std::map<int, SidebarItemKey> tabOwners;
  std::map<int, int> tabIndexes;
  SidebarItemKey activeKey;
  int activeTabId = 0;

  // A pinned row first, then a bookmark row; null when none.
  const SidebarModelRow* FindRowByGuid(const std::string& guid) const;
  // The engine tab of a pane (0 to 3) of the item; 0 when none.
  int32_t PaneTabId(const SidebarItemKey& key, int pane) const;
  // The anchor's pane-0 tab for a drop into the tab list, else 0.
  int32_t AnchorTab(const SidebarDropTarget& target) const;
  // The index before the anchor in the target list, counting the rows other
  // than `moved`; INT_MAX without an anchor in the list.
  int32_t InsertionIndex(const SidebarDropTarget& target, const std::string& moved) const;
  // The move would leave the item where it already is.
  bool IsNoopMove(const SidebarItemKey& key, const SidebarDropTarget& target) const;
};

SidebarModel BuildSidebarModel(const SidebarModelInput& input);

}  // namespace ixo_client
