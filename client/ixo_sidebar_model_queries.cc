// Queries over a sidebar model: the live tab of an item's pane,
// and where a dropped item lands in its target list.
#include <climits>

#include "ixo_sidebar_drop_targets.h"
#include "ixo_sidebar_model.h"

namespace ixo_client {

namespace {

// The keys of the target list in order: the pinned rows or the rows of one
// bookmark folder; none for the tab list, whose drops are placed by tab.
std::vector<SidebarItemKey> TargetList(const SidebarModel& model, const SidebarDropTarget& target) {
  std::vector<SidebarItemKey> keys;
  if (target.targetKind == 1) {
    for (const SidebarModelRow& row : model.pinnedRows) keys.push_back(row.key);
  } else if (target.targetKind == 2) {
    for (const SidebarModelRow& row : model.bookmarkRows) {
      if (row.parentGuid == target.parentGuid) keys.push_back(row.key);
    }
  }
  return keys;
}

// A tab-list drop names the group it joins: the item stays put only when it
// and the entry after it are in that group already.
bool IsNoopTabListMove(const SidebarModel& model, const SidebarItemKey& key,
                       const SidebarDropTarget& target) {
  std::vector<const SidebarTreeEntry*> shown;
  for (const SidebarTreeEntry& entry : model.treeEntries) {
    if (entry.key.kind != SidebarItemKind::kGroup) shown.push_back(&entry);
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    if (!(shown[i]->key == key)) continue;
    if (target.inTabList && shown[i]->groupId != target.groupId) return false;
    if (i + 1 == shown.size()) return target.anchorKey.kind == SidebarItemKind::kNone;
    if (target.inTabList && shown[i + 1]->groupId != target.groupId) return false;
    return shown[i + 1]->key == target.anchorKey;
  }
  return false;
}

}  // namespace

int32_t SidebarModel::PaneTabId(const SidebarItemKey& key, int pane) const {
  switch (key.kind) {
    case SidebarItemKind::kTab:
      return pane == 0 ? key.TabId() : 0;
    case SidebarItemKind::kSplit:
      if (pane < 0) return 0;
      for (const SidebarTreeEntry& entry : treeEntries) {
        if (entry.key != key) continue;
        if (pane == 0) return entry.tabA;
        if (pane == 1) return entry.tabB;
        const size_t more = static_cast<size_t>(pane) - 2;
        return more < entry.moreTabs.size() ? entry.moreTabs[more] : 0;
      }
      return 0;
    case SidebarItemKind::kCell: {
      const SidebarModelRow* row = FindRowByGuid(key.id);
      if (!row) return 0;
      if (pane < 1) return row->binding.tabA;
      if (pane == 1) return row->binding.tabB;
      const size_t more = static_cast<size_t>(pane) - 2;
      return more < row->binding.moreTabs.size() ? row->binding.moreTabs[more] : 0;
    }
    default:
      return 0;
  }
}

int32_t SidebarModel::AnchorTab(const SidebarDropTarget& target) const {
  if (target.targetKind != 0 || target.anchorKey.kind == SidebarItemKind::kNone) return 0;
  return PaneTabId(target.anchorKey, 0);
}

int32_t SidebarModel::InsertionIndex(const SidebarDropTarget& target,
                                     const std::string& moved) const {
  if (target.anchorKey.kind == SidebarItemKind::kNone) return INT_MAX;
  int32_t index = 0;
  for (const SidebarItemKey& key : TargetList(*this, target)) {
    if (key == target.anchorKey) return index;
    if (moved.empty() || key.id != moved) ++index;
  }
  return INT_MAX;
}

bool SidebarModel::IsNoopMove(const SidebarItemKey& key, const SidebarDropTarget& target) const {
  if (key == target.anchorKey) return true;
  const SidebarModelRow* row = FindRowByGuid(key.id);
  const bool saved = key.kind == SidebarItemKind::kCell || key.kind == SidebarItemKind::kFolder;
  if (saved) {
    // Only a row already in the target list can stay where it is.
    if (!row) return false;
    const bool pinned_here = row->itemKind == 0 && target.targetKind == 1;
    const bool in_folder =
        row->itemKind != 0 && target.targetKind == 2 && row->parentGuid == target.parentGuid;
    if (!pinned_here && !in_folder) return false;
  } else {
    const bool tabs = key.kind == SidebarItemKind::kTab || key.kind == SidebarItemKind::kSplit;
    return target.targetKind == 0 && tabs && IsNoopTabListMove(*this, key, target);
  }
  const std::vector<SidebarItemKey> list = TargetList(*this, target);
  for (size_t i = 0; i < list.size(); ++i) {
    if (!(list[i] == key)) continue;
    const bool last = i + 1 == list.size();
    return last ? target.anchorKey.kind == SidebarItemKind::kNone
                : list[i + 1] == target.anchorKey;
  }
  return false;
}

}  // namespace ixo_client
