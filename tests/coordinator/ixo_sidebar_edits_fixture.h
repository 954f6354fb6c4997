// The coordinator with its stores and the stand-in engine, and the sidebar
// model of its window as the view would build it, for the tests of sidebar
// edits and drops.
#pragma once

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ixo_saved_rows_fixture.h"
#include "ixo_split_member_id.h"
#include "ixo_tab_rows.h"

namespace ixo_client {

inline SidebarItemKey Key(SidebarItemKind kind, const std::string& id) { return {kind, id}; }
inline SidebarItemKey TabKey(TabId tab) { return {SidebarItemKind::kTab, std::to_string(tab)}; }

class IxoCoordinatorSidebarEditsTest : public IxoSavedRowsFixture {
 protected:
  // The sidebar's model of the window as the view would build it: saved rows
  // with the live tabs bound to them, and the tab tree of the other tabs.
  SidebarModel Model() {
    SidebarModel model;
    const WindowSnapshot* snapshot = coordinator_->window_cache().Find(window_);
    auto binding_of = [&](const std::string& guid) {
      SidebarItemBinding binding;
      for (const auto& bound : coordinator_->saved_rows().TabsBoundToRow(guid)) {
        if (bound.pane == 0) binding.tabA = bound.tab;
        if (bound.pane == 1) binding.tabB = bound.tab;
        if (bound.pane >= 2) {
          binding.moreTabs.resize(bound.pane - 1);
          binding.moreTabs[bound.pane - 2] = bound.tab;
        }
      }
      if (const auto* split = coordinator_->window_cache().FindEntryForTab(window_, binding.tabA)) {
        binding.splitId = split->split_id;
      }
      return binding;
    };
    LocalStore& store = coordinator_->local_store();
    for (const PinnedEntry& entry : PairPinnedEntries(store.PinnedRows("Default", "s1"))) {
      SidebarModelRow row;
      row.guid = entry.primary->guid;
      row.key = Key(SidebarItemKind::kCell, row.guid);
      row.isSplit = entry.partner != nullptr;
      row.binding = binding_of(row.guid);
      model.pinnedRows.push_back(row);
    }
    for (const LocalStoreTabRow& stored : ListSpaceBookmarkRows(store, "Default", "s1", RowFaviconForm::kText)) {
      SidebarModelRow row;
      row.guid = stored.id;
      row.itemKind = stored.kind == kItemFolder ? 2 : 1;
      row.key = Key(stored.kind == kItemFolder ? SidebarItemKind::kFolder : SidebarItemKind::kCell,
                    row.guid);
      row.parentGuid = stored.parentId;
      row.isSplit = !stored.secondaryUrl.empty();
      row.binding = binding_of(row.guid);
      model.bookmarkRows.push_back(row);
    }
    std::set<std::string> splits;
    for (const WindowSnapshotTab& tab : snapshot->tabs) {
      std::string id;
      int pane = 0;
      if (ParseSplitMemberId(tab.tag, &id, &pane)) {
        model.tabOwners[tab.tab_id] = Key(SidebarItemKind::kCell, id);
        continue;
      }
      if (tab.split_id.empty()) {
        SidebarTreeEntry entry;
        entry.key = TabKey(tab.tab_id);
        entry.tabA = tab.tab_id;
        model.treeEntries.push_back(entry);
      } else if (splits.insert(tab.split_id).second) {
        const auto* split = coordinator_->window_cache().FindSplit(window_, tab.split_id);
        SidebarTreeEntry entry;
        entry.key = Key(SidebarItemKind::kSplit, tab.split_id);
        entry.entryKind = kTreeSplit;
        const std::vector<int32_t>& panes = split->pane_tabs;
        if (panes.size() > 0) entry.tabA = panes[0];
        if (panes.size() > 1) entry.tabB = panes[1];
        if (panes.size() > 2) entry.moreTabs.assign(panes.begin() + 2, panes.end());
        model.treeEntries.push_back(entry);
      }
    }
    return model;
  }
  // Rows (without their ids) and tabs (bound or not, split or not, grouped
  // or not) of the Space: what an undo must give back.
  std::string State() {
    std::vector<std::string> rows;
    for (const auto& [guid, item] : StoredRows()->items()) {
      if (coordinator_->local_store().IsBookmarkRoot(guid)) continue;
      rows.push_back(std::to_string(item.type) + " " + item.url.str() + " " + item.title.str() +
                     " " + item.spaceId.value_or("") + " " + item.secondaryUrl.value_or(""));
    }
    std::sort(rows.begin(), rows.end());
    std::string state;
    for (const std::string& row : rows) state += row + "\n";
    coordinator_->window_cache().Refresh(engine_.get(), window_);
    for (const WindowSnapshotTab& tab : coordinator_->window_cache().Find(window_)->tabs) {
      state += "tab " + tab.url + (tab.tag.empty() ? "" : " bound") +
               (tab.split_id.empty() ? "" : " split") +
               (tab.group_token.empty() ? "" : " grouped") + "\n";
    }
    return state;
  }
  std::vector<std::string> UndoLabels() {
    return coordinator_->space_undo().Labels(window_, false);
  }
  std::string Pin(TabId tab, TabId second = 0) {
    return coordinator_->saved_rows().SaveTabAsRow(kShell, tab, second, false, "", -1, true);
  }
  // Every bound tab names a row that exists.
  void ExpectNoTabOnAGoneRow() {
    auto stored = StoredRows();
    for (const WindowSnapshotTab& tab : engine_tabs()) {
      std::string id;
      int pane = 0;
      if (ParseSplitMemberId(tab.tag, &id, &pane)) {
        EXPECT_TRUE(GetRow(*stored, id)) << "tab " << tab.tab_id << " is bound to gone row " << id;
      }
    }
  }
  std::vector<WindowSnapshotTab> engine_tabs() {
    WindowSnapshot snapshot;
    EXPECT_TRUE(GetEngineWindowSnapshot(engine_.get(), window_, &snapshot));
    return snapshot.tabs;
  }
};

}  // namespace ixo_client
