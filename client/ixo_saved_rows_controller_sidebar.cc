// Sidebar edits: each gesture of the sidebar, its menus and its tab drag
// arrives as one SidebarEdit and becomes engine calls (tabs, splits, groups,
// bindings) and saved-row changes, wrapped in one undo step of the window.
#include "ixo_saved_rows_controller.h"

#include <algorithm>
#include <climits>
#include <set>

#include "ixo_coordinator_context.h"
#include "ixo_coordinator_events.h"
#include "ixo_engine_window_cache.h"
#include "ixo_local_store.h"
#include "ixo_neighbour_services.h"
#include "ixo_shell_table.h"
#include "ixo_space_undo.h"
#include "ixo_split_member_id.h"
#include "ixo_tab_clearing_controller.h"
#include "ixo_windows_controller.h"

namespace ixo_client {

namespace {

using Kind = SidebarItemKind;

// Callers use the id of a cell or folder as a saved-row guid. Any other kind is reached through
// its engine tab ids instead.
bool IsSaved(const SidebarItemKey& key) {
  return key.kind == Kind::kCell || key.kind == Kind::kFolder;
}

// The item's filled panes as a JSON array in pane order. Panes 11, 0, 12, 0 give "[11,12]", and an
// item without a live tab gives "[]", which callers avoid by checking pane 0 first.
std::string PaneTabIdsJson(const SidebarModel& model, const SidebarItemKey& key) {
  std::string json = "[";
  for (int pane = 0; pane < 4; ++pane) {
    const int32_t tab = model.PaneTabId(key, pane);
    if (tab == 0) continue;
    // The string starts as one bracket, so a size above 1 means an id is already in it and a comma
    // is due.
    if (json.size() > 1) json += ",";
    json += std::to_string(tab);
  }
  return json + "]";
}

// The label depends on what is dragged and on the area it lands in: 0 is the open tabs, 1 the
// pinned tabs, and any other value is treated as the bookmarks. For a cell it also depends on
// where it comes from, with itemKind 0 marking a pinned row.
const char* MoveLabel(const SidebarMoveItem& move, const SidebarModel& model) {
  const int area = move.target.targetKind;
  switch (move.item.kind) {
    case Kind::kGroup:
      return "spaceUndo.action.moveGroup";
    case Kind::kFolder:
      return "spaceUndo.action.moveBookmark";
    case Kind::kCell: {
      // A guid the model does not know falls through to the bookmark wording. ApplyItemMove then
      // refuses that move, so the label ends up on an edit that changes nothing.
      const SidebarModelRow* row = model.FindRowByGuid(move.item.id);
      if (row && row->itemKind == 0) {
        return area == 0   ? "spaceUndo.action.unpinTab"
               : area == 1 ? "spaceUndo.action.movePinnedTab"
                           : "spaceUndo.action.moveToBookmarks";
      }
      return area == 0   ? "spaceUndo.action.moveToTabs"
             : area == 1 ? "spaceUndo.action.moveToPinnedTabs"
                         : "spaceUndo.action.moveBookmark";
    }
    case Kind::kTab:
    case Kind::kSplit: {
      const bool split = move.item.kind == Kind::kSplit;
      if (area == 0) return split ? "spaceUndo.action.moveSplit" : "spaceUndo.action.moveTab";
      if (area == 1) return split ? "spaceUndo.action.pinSplit" : "spaceUndo.action.pinTab";
      return "spaceUndo.action.moveToBookmarks";
    }
    // An empty label makes ApplySidebarEdit run the edit without an undo group.
    default:
      return "";
  }
}

}  // namespace

// Reads the model as it stands before the edit, so it has to run first: afterwards a removed row
// could no longer tell whether it was pinned. An empty answer means that no undo group is wanted.
// space_ids is filled only for moves to another Space.
std::string SpaceUndoLabelForEdit(const SidebarEdit& edit, const SidebarModel& model,
                                  std::vector<std::string>* space_ids) {
  if (const auto* e = std::get_if<SidebarGroupItem>(&edit)) {
    return e->groupToken.empty() ? "spaceUndo.action.groupTabs" : "spaceUndo.action.addToGroup";
  }
  if (const auto* e = std::get_if<SidebarRemoveSaved>(&edit)) {
    const SidebarModelRow* row = model.FindRowByGuid(e->item.id);
    return row && row->itemKind == 0 ? "spaceUndo.action.unpinTab"
                                     : "spaceUndo.action.deleteBookmark";
  }
  if (std::holds_alternative<SidebarUngroupItem>(edit)) return "spaceUndo.action.removeFromGroup";
  if (std::holds_alternative<SidebarBookmarkItem>(edit)) return "spaceUndo.action.addBookmark";
  if (const auto* e = std::get_if<SidebarMoveItem>(&edit)) return MoveLabel(*e, model);
  if (const auto* e = std::get_if<SidebarMoveItemToSpace>(&edit)) {
    // Copies get no label and therefore no undo group. This check comes before the push, so that a
    // copy leaves space_ids empty as well.
    if (e->copy) return "";
    space_ids->push_back(e->spaceId);
    return IsSaved(e->item) ? "spaceUndo.action.moveBookmarkToSpace"
                            : "spaceUndo.action.moveTabToSpace";
  }
  if (const auto* e = std::get_if<SidebarMoveItemsToSpace>(&edit)) {
    if (e->copy) return "";
    space_ids->push_back(e->spaceId);
    size_t saved = 0;
    for (const SidebarItemKey& key : e->items) saved += IsSaved(key) ? 1 : 0;
    // Two folders and one tab give saved 2 and tabs 1, hence the mixed label. Three cells give
    // saved 3 and tabs 0, hence the plural bookmark label.
    const size_t tabs = e->items.size() - saved;
    if (saved > 0 && tabs > 0) return "spaceUndo.action.moveToSpace";
    if (saved > 0) {
      return saved > 1 ? "spaceUndo.action.moveBookmarksToSpace"
                       : "spaceUndo.action.moveBookmarkToSpace";
    }
    return tabs > 1 ? "spaceUndo.action.moveTabsToSpace" : "spaceUndo.action.moveTabToSpace";
  }
  // Activating, closing, the split edits, collapsing a group and closing surfaces end here and run
  // outside an undo group.
  return "";
}

bool IxoSavedRowsController::ApplySidebarEdit(int64_t shell_window_id, const SidebarEdit& edit,
                                              SidebarModel& model) {
  std::vector<std::string> space_ids;
  // Label and space_ids are declared before the scope, so they are destroyed after it and the text
  // behind c_str() stays valid while the group is open.
  const std::string label = SpaceUndoLabelForEdit(edit, model, &space_ids);
  if (label.empty()) return ApplySidebarEditNow(shell_window_id, edit, model);
  // The scope closes the group on every path, whatever the edit answers.
  const IxoSpaceUndo::GroupScope group(host_.SpaceUndo(), shell_window_id, label.c_str(),
                                       space_ids);
  return ApplySidebarEditNow(shell_window_id, edit, model);
}

// Puts a tab into a group at the anchor, or behind the group's last other tab when the anchor is
// not in that group. With tabs 5 and 6 in the group, anchor 6 goes to MoveTabIntoGroupAt, while
// anchor 0 or an anchor outside the group places the tab after 6.
bool IxoSavedRowsController::PlaceTabInGroup(WindowId window, TabId tab, TabId anchor,
                                             const char* group_token) {
  const std::string group = group_token ? group_token : "";
  WindowSnapshot snapshot;
  // Without a group there is no last member to look for, and without a snapshot none can be found,
  // so the engine gets the anchor as it came. The token may be null here, which is why it is
  // copied into a string first.
  if (group.empty() || !GetEngineWindowSnapshot(context_.framework, window, &snapshot)) {
    return context_.framework->MoveTabIntoGroupAt(window, tab, anchor, group_token);
  }
  // If the tab is a pane of a split, the split's other panes are remembered here so that the loop
  // below can pass over them. Otherwise the tab could be told to land behind its own partner.
  std::string moving_split;
  for (const WindowSnapshotTab& t : snapshot.tabs) {
    if (t.tab_id == tab) {
      moving_split = t.split_id;
      break;
    }
  }
  bool anchor_in_group = false;
  TabId last = 0;
  for (const WindowSnapshotTab& t : snapshot.tabs) {
    if (t.group_token != group || t.tab_id == tab) continue;
    if (!moving_split.empty() && t.split_id == moving_split) continue;
    if (anchor != 0 && t.tab_id == anchor) {
      anchor_in_group = true;
      break;
    }
    last = t.tab_id;
  }
  // A last of 0 means that the group holds nothing but the moving tab and its split partners. When
  // the loop broke off at the anchor, last is incomplete, but then it is not used.
  if (anchor_in_group || last == 0) {
    return context_.framework->MoveTabIntoGroupAt(window, tab, anchor, group_token);
  }
  return context_.framework->MoveTabIntoGroupAfter(window, tab, last, group_token);
}

// Three routes: a drop among the open tabs moves a tab or turns a saved row back into tabs; a tab
// or split dropped on a saved area becomes a new row; a saved row dropped there is converted or
// moved. False means that the drop was refused or did not take.
bool IxoSavedRowsController::ApplyItemMove(int64_t shell_window_id, const SidebarMoveItem& move,
                                           SidebarModel& model) {
  const SidebarItemKey& item = move.item;
  const SidebarDropTarget& target = move.target;
  if (item.kind == Kind::kNone || model.IsNoopMove(item, target)) return false;
  // Stays null for anything but a cell or folder. A saved item whose row the model lacks is
  // refused before any change.
  const SidebarModelRow* row = nullptr;
  if (IsSaved(item)) {
    row = model.FindRowByGuid(item.id);
    if (!row) return false;
  }
  const WindowId window = windows_.EngineWindowOfShell(shell_window_id);
  if (target.targetKind == 0) {
    const TabId anchor = model.AnchorTab(target);
    const char* group = target.groupId.empty() ? nullptr : target.groupId.c_str();
    bool result = false;
    if (item.kind == Kind::kTab || item.kind == Kind::kSplit) {
      result = PlaceTabInGroup(window, model.PaneTabId(item, 0), anchor, group);
    } else if (item.kind == Kind::kCell) {
      // Either half of the row may be the open one, so tabB stands in for a missing tabA, and a
      // row with no open tab is opened first. The id has to be taken before the row is removed,
      // since the removal undoes the binding.
      TabId tab = row->binding.tabA ? row->binding.tabA : row->binding.tabB;
      if (tab == 0) tab = OpenRowTabs(window, item.id);
      // Its tabs stay open as plain tabs; the row's removal unbinds them.
      RemoveSavedRow(item.id);
      // With neither anchor nor group the tab stays where it is. The row is gone by now, so the
      // edit counts as done whatever the placement answers.
      if (tab != 0 && (anchor != 0 || group)) PlaceTabInGroup(window, tab, anchor, group);
      result = true;
    } else {
      return false;
    }
    NotifyCallbacks(context_.shell_table.shells());
    return result;
  }
  const bool to_bookmarks = target.targetKind == 2;
  // Pinned rows have no parent folder, so the target's parentGuid counts only for a drop on the
  // bookmarks.
  const std::string folder = to_bookmarks ? target.parentGuid : std::string();
  if (item.kind == Kind::kTab || item.kind == Kind::kSplit) {
    const TabId second = item.kind == Kind::kSplit ? model.PaneTabId(item, 1) : 0;
    // The new row takes over the live tabs (bind is true), and an empty guid in return means that
    // nothing was saved. The item has no row yet, so InsertionIndex gets an empty guid instead of
    // one already in the list.
    return !SaveTabAsRow(shell_window_id, model.PaneTabId(item, 0), second, to_bookmarks, folder,
                         model.InsertionIndex(target, std::string()), /*bind=*/true)
                .empty();
  }
  // A group has no row, so dropping one on a saved area ends here.
  if (!row) return false;
  const bool pinned = row->itemKind == 0;
  // Equal flags mean that the row changes area. A pinned row dropped on the bookmarks compares
  // true with true, and a bookmark dropped on the pinned tabs false with false. Unequal flags mean
  // a move within the same area.
  if (to_bookmarks == pinned) {
    // The row is not pinned if its itemKind is 2, so this refuses turning such a row into a pinned
    // one.
    if (row->itemKind == 2) return false;
    return ConvertRow(shell_window_id, item.id, to_bookmarks, folder,
                      model.InsertionIndex(target, std::string()));
  }
  // Here the row already stands in the area it is dropped on, so its own guid goes along to
  // InsertionIndex.
  const int32_t index = model.InsertionIndex(target, item.id);
  const bool moved = pinned ? MoveRowToIndex(context_.local_store, item.id, index)
                            : MoveRowToFolder(context_.local_store, item.id, folder, index);
  if (!moved) return false;
  // These moves go straight to the store, so the sidebar and the saved-row listeners are told
  // here, and only once the store has accepted the move.
  NotifyCallbacks(context_.shell_table.shells());
  host_.NotifyListeners(kEventSavedRows);
  return true;
}

// Carries out the edit without opening an undo group. In the cases below, a pane id of 0 means
// that the item has no live tab in that pane.
bool IxoSavedRowsController::ApplySidebarEditNow(int64_t shell_window_id, const SidebarEdit& edit,
                                                 SidebarModel& model) {
  if (!context_.framework) return false;
  const WindowId window = windows_.EngineWindowOfShell(shell_window_id);
  auto pane = [&](const SidebarItemKey& key, int n) { return model.PaneTabId(key, n); };
  auto refresh = [this] { NotifyCallbacks(context_.shell_table.shells()); };
  // Tells whether a plain tab or split has a pane that belongs to a saved row, which shows as a
  // tag on the engine tab. For a cell the answer is false by design: its tabs are expected to be
  // bound, and the cases using this as a guard must still let cells through.
  auto any_pane_bound = [&](const SidebarItemKey& key) {
    if (key.kind == Kind::kCell) return false;
    for (int n = 0; n < 4; ++n) {
      const WindowSnapshotTab* tab = context_.window_cache.FindTab(window, pane(key, n));
      if (tab && !tab->tag.empty()) return true;
    }
    return false;
  };
  // A cell takes the split id from its row's binding, a split is its own id, and a tab is looked
  // up in the window cache. Empty means that there is no live split.
  auto split_id_of = [&](const SidebarItemKey& key) -> std::string {
    if (key.kind == Kind::kCell) {
      const SidebarModelRow* row = model.FindRowByGuid(key.id);
      return row ? row->binding.splitId : std::string();
    }
    if (key.kind == Kind::kSplit) return key.id;
    if (key.kind == Kind::kTab) {
      const WindowSnapshotTab* tab = context_.window_cache.FindTab(window, pane(key, 0));
      return tab ? tab->split_id : std::string();
    }
    return std::string();
  };

  // The case numbers are positions in the SidebarEdit variant. Reordering or inserting
  // alternatives there means renumbering here, or std::get throws for a mismatched type.
  switch (edit.index()) {
    case 0:
      return ApplyItemMove(shell_window_id, std::get<SidebarMoveItem>(edit), model);
    case 1: {
      const auto& e = std::get<SidebarActivateItem>(edit);
      const TabId tab = pane(e.item, e.pane);
      if (tab == 0) return false;
      const bool result = context_.framework->ActivateTab(window, tab);
      refresh();
      return result;
    }
    case 2: {
      const auto& e = std::get<SidebarCloseItem>(edit);
      // A negative pane selects the whole item; otherwise only the pane with that number is
      // closed.
      auto selected = [&](int n) { return e.pane < 0 || e.pane == n; };
      // The last tab of an incognito Space ends that Space instead.
      if (IxoHostedShell* shell = context_.shell_table.Resolve(shell_window_id);
          shell && shell->CloseIncognitoIfLastTab()) {
        return true;
      }
      // Tabs that belong to a saved row are closed directly in the engine. The rest of this case
      // handles plain tabs, which take the route through the clearing controller.
      if (e.item.kind == Kind::kCell || any_pane_bound(e.item)) {
        bool any = false;
        for (int n = 3; n >= 0; --n) {
          const TabId tab = pane(e.item, n);
          if (tab != 0 && selected(n) && context_.framework->CloseTab(window, tab)) any = true;
        }
        refresh();
        return any;
      }
      std::vector<TabId> tabs;
      for (int n = 0; n < 4; ++n) {
        if (selected(n) && pane(e.item, n) != 0) tabs.push_back(pane(e.item, n));
      }
      if (tabs.empty()) return false;
      // Unbound tabs close with a record, so the close can be undone.
      clearing_.CloseTabs(window, tabs, /*from_undo_redo=*/false);
      refresh();
      return true;
    }
    case 3: {
      const auto& e = std::get<SidebarRemoveSaved>(edit);
      if (!IsSaved(e.item)) return false;
      RemoveSavedRow(e.item.id);
      return true;
    }
    case 4: {
      // Both sides need a live tab. A cell without one is opened first; another kind without one
      // is refused, at once for the second item and by the shared check below for the first.
      const auto& e = std::get<SidebarCombineIntoSplit>(edit);
      TabId g = pane(e.item, 0);
      if (g == 0 && e.item.kind == Kind::kCell) g = OpenRowTabs(window, e.item.id);
      TabId f = pane(e.other, 0);
      if (f == 0) {
        if (e.other.kind != Kind::kCell) return false;
        f = OpenRowTabs(window, e.other.id);
      }
      if (g == f || g == 0 || f == 0) return false;
      if (const WindowSnapshotSplit* split = context_.window_cache.FindEntryForTab(window, g)) {
        // Copies, because the split pointer leads into the window cache, which the calls below may
        // change, and the position found in panes is still needed after BindTab.
        const std::vector<int32_t> panes = split->pane_tabs;
        const std::string split_id = split->split_id;
        auto at = std::find(panes.begin(), panes.end(), g);
        // A split holds at most four panes, so a full one takes no more, and a tab that already
        // sits in a split cannot join another.
        if (panes.size() > 3 || at == panes.end() ||
            context_.window_cache.FindEntryForTab(window, f)) {
          return false;
        }
        // An empty binding frees the tab from its saved row. It comes after the refusals, so a
        // refused combine does not strip it. The tab then goes right behind its partner: with
        // panes 11 and 12 and partner 11, the position is 0 + 1.
        BindTab(window, f, std::string());
        const bool result = context_.framework->AddTabToSplit(
            window, split_id.c_str(), f, static_cast<int32_t>(at - panes.begin()) + 1);
        refresh();
        return result;
      }
      BindTab(window, g, std::string());
      BindTab(window, f, std::string());
      const char* made = context_.framework->CreateSplit(
          window, g, f, e.layout.empty() ? "vertical" : e.layout.c_str());
      const bool result = made && *made;
      refresh();
      return result;
    }
    case 5: {
      const auto& e = std::get<SidebarUnsplit>(edit);
      // Has to be read before the unbinding below, because a cell's split id comes from its row's
      // binding.
      const std::string split_id = split_id_of(e.item);
      if (split_id.empty() || any_pane_bound(e.item)) return false;
      if (e.item.kind == Kind::kCell) {
        for (int n = 0; n < 4; ++n) {
          if (pane(e.item, n) != 0) BindTab(window, pane(e.item, n), std::string());
        }
      }
      const bool result = context_.framework->RemoveSplit(window, split_id.c_str());
      refresh();
      return result;
    }
    case 6: {
      const auto& e = std::get<SidebarSwapPanes>(edit);
      if (any_pane_bound(e.item)) return false;
      const std::string split_id = split_id_of(e.item);
      std::string remembered;
      std::vector<double> fractions;
      // The fractions are taken before the swap, while they still describe the old order.
      if (e.keepFractions) {
        if (const WindowSnapshotSplit* split =
                context_.window_cache.FindEntryForTab(window, pane(e.item, 0))) {
          remembered = split->split_id;
          fractions = SplitFractionsOf(*split);
        }
      }
      bool result = false;
      if (!split_id.empty() && context_.framework->SwapSplit(window, split_id.c_str())) {
        result = true;
        // Reversed, so that each of two tabs keeps its own share: 0.3 and 0.7 become 0.7 and 0.3
        // once the tabs have changed places. The id check makes sure that the fractions came from
        // the split just swapped.
        if (fractions.size() >= 2 && remembered == split_id) {
          std::reverse(fractions.begin(), fractions.end());
          context_.framework->SetSplitFractions(window, split_id.c_str(), fractions.data(),
                                                static_cast<int32_t>(fractions.size()));
        }
      }
      // A saved row also records which tab is which half. The plain row id marks the first member
      // and SplitMemberIdAt(id, 1) the second, so exchanging the two bindings swaps the halves,
      // even where no live split could be swapped.
      if (e.item.kind == Kind::kCell) {
        const std::string binding = e.item.id;
        const TabId first = pane(e.item, 0), second = pane(e.item, 1);
        if (first != 0) BindTab(window, first, SplitMemberIdAt(binding, 1));
        if (second != 0) BindTab(window, second, binding);
        // The bindings swap only for a row the store still holds.
        if (GetRow(context_.local_store, binding)) result = true;
      }
      refresh();
      return result;
    }
    case 7: {
      const auto& e = std::get<SidebarDetachPane>(edit);
      const TabId tab = pane(e.item, e.pane);
      if (tab == 0 || any_pane_bound(e.item)) return false;
      const bool result = context_.framework->RemoveTabFromSplit(window, tab);
      refresh();
      return result;
    }
    case 8: {
      const auto& e = std::get<SidebarMovePane>(edit);
      const TabId h = pane(e.item, e.fromPane);
      std::string remembered;
      std::vector<double> fractions;
      if (e.keepFractions) {
        if (const WindowSnapshotSplit* split = context_.window_cache.FindEntryForTab(window, h)) {
          remembered = split->split_id;
          fractions = SplitFractionsOf(*split);
        }
      }
      // The engine call stands last in the condition, so it runs only when the tab exists, the
      // target pane is within 0 to 3 and filled, and no plain tab is bound to a row.
      if (h == 0 || e.toPane < 0 || e.toPane > 3 || pane(e.item, e.toPane) == 0 ||
          any_pane_bound(e.item) || !context_.framework->MoveSplitPane(window, h, e.toPane)) {
        return false;
      }
      // The moved tab takes its share along: 0.2, 0.3, 0.5 with pane 0 moved to 2 becomes 0.3,
      // 0.5, 0.2. After the erase, toPane is at most the new size and so still a valid place to
      // insert. Without remembered fractions the size check fails and the step is skipped.
      if (e.fromPane >= 0 && static_cast<size_t>(e.fromPane) < fractions.size() &&
          static_cast<size_t>(e.toPane) < fractions.size()) {
        const double moved = fractions[e.fromPane];
        fractions.erase(fractions.begin() + e.fromPane);
        fractions.insert(fractions.begin() + e.toPane, moved);
        context_.framework->SetSplitFractions(window, remembered.c_str(), fractions.data(),
                                              static_cast<int32_t>(fractions.size()));
      }
      refresh();
      return true;
    }
    case 9: {
      const auto& e = std::get<SidebarSetSplitLayout>(edit);
      const std::string split_id = split_id_of(e.item);
      bool result = !split_id.empty() && context_.framework->UpdateSplit(window, split_id.c_str(),
                                                                         e.layout.c_str(), -1.0);
      // The layout is kept in two places, the live split and the saved row, and changing either
      // one counts. For a plain item, the row is the one that tabOwners lists for its first tab.
      std::string row_id;
      if (e.item.kind == Kind::kCell) {
        row_id = e.item.id;
      } else if (auto it = model.tabOwners.find(pane(e.item, 0)); it != model.tabOwners.end()) {
        row_id = it->second.id;
      }
      if (!row_id.empty() && SetRowLayout(context_.local_store, row_id, e.layout)) result = true;
      refresh();
      return result;
    }
    case 10: {
      const auto& e = std::get<SidebarGroupItem>(edit);
      if (pane(e.item, 0) == 0) return false;
      const std::string ids = PaneTabIdsJson(model, e.item);
      bool result = false;
      // An empty token asks for a new group, and the engine's answer is then the new token, null
      // or empty on failure.
      if (e.groupToken.empty()) {
        const char* token = context_.framework->CreateTabGroup(window, ids.c_str());
        result = token && *token;
      } else {
        result = context_.framework->AddTabsToGroup(window, e.groupToken.c_str(), ids.c_str());
      }
      refresh();
      return result;
    }
    case 11: {
      const auto& e = std::get<SidebarUngroupItem>(edit);
      if (pane(e.item, 0) == 0) return false;
      const bool result =
          context_.framework->RemoveTabsFromGroup(window, PaneTabIdsJson(model, e.item).c_str());
      refresh();
      return result;
    }
    case 12: {
      const auto& e = std::get<SidebarCollapseGroup>(edit);
      if (e.item.kind != Kind::kGroup) return false;
      const bool result =
          context_.framework->SetTabGroupCollapsed(window, e.item.id.c_str(), e.collapsed);
      refresh();
      return result;
    }
    case 13: {
      const auto& e = std::get<SidebarBookmarkItem>(edit);
      // Unlike a drop on the bookmarks, this saves with bind false, so the open tabs do not become
      // the new row's tabs.
      const TabId second = e.item.kind == Kind::kSplit ? pane(e.item, 1) : 0;
      return !SaveTabAsRow(shell_window_id, pane(e.item, 0), second, /*as_bookmark=*/true,
                           std::string(), -1, /*bind=*/false)
                  .empty();
    }
    case 14: {
      const auto& e = std::get<SidebarCloseItemSurfaces>(edit);
      bool any = false;
      for (int n = 0; n < 4; ++n) {
        const TabId tab = pane(e.item, n);
        WindowId surface_window = 0;
        TabId surface_tab = 0;
        // Only panes that have a surface page count. The window and tab written by SurfacePage are
        // not read afterwards.
        if (tab > 0 &&
            context_.services.surfaces().SurfacePage(tab, &surface_window, &surface_tab)) {
          context_.services.surfaces().CloseSurfacesForOrigin(tab, 0, "closed", true);
          any = true;
        }
      }
      return any;
    }
    case 15: {
      const auto& e = std::get<SidebarMoveItemToSpace>(edit);
      // Saved rows are moved in the store, live tabs between windows. For a tab or split, pane 0
      // is the tab handed over, and it must be known in this window.
      if (IsSaved(e.item)) return CopyOrMoveRowToSpace(e.item.id, e.spaceId, e.copy);
      const TabId tab = pane(e.item, 0);
      if (!context_.window_cache.FindTab(window, tab)) return false;
      // Only a tab that really went (or whose page was handed on) counts.
      return windows_.MoveTabToSpace(shell_window_id, tab, e.spaceId, /*move=*/!e.copy);
    }
    case 16: {
      const auto& e = std::get<SidebarMoveItemsToSpace>(edit);
      // The selected folders are gathered before any row is handled, so a row is recognised as
      // lying inside one even if it comes earlier in the selection.
      std::set<std::string> folders;
      for (const SidebarItemKey& key : e.items) {
        if (key.kind == Kind::kFolder) folders.insert(key.id);
      }
      bool result = false;
      std::vector<TabId> tabs;
      for (const SidebarItemKey& key : e.items) {
        if (!IsSaved(key)) {
          const TabId tab = pane(key, 0);
          if (context_.window_cache.FindTab(window, tab)) tabs.push_back(tab);
          continue;
        }
        // A row inside a selected folder moves with it.
        bool inside = false;
        if (const std::optional<LocalStoreTabRow> row = GetRow(context_.local_store, key.id)) {
          std::string parent = row->parentId;
          // Climbs from the row to its ancestors. With folder A selected and a cell in B, which
          // lies in A, B is not in the set but A is, so the cell is left to A's own move. The 64
          // steps end the walk even if parent ids form a loop.
          for (int step = 0; step < 64 && !parent.empty(); ++step) {
            if (folders.count(parent)) {
              inside = true;
              break;
            }
            const std::optional<LocalStoreTabRow> up = GetRow(context_.local_store, parent);
            if (!up) break;
            parent = up->parentId;
          }
        }
        if (!inside && CopyOrMoveRowToSpace(key.id, e.spaceId, e.copy)) result = true;
      }
      // The tabs go over together in one call after the rows, and success in either part makes the
      // edit a success.
      if (!tabs.empty() &&
          windows_.MoveTabsToSpace(shell_window_id, tabs, e.spaceId, /*move=*/!e.copy)) {
        result = true;
      }
      return result;
    }
    default:
      return false;
  }
}

}  // namespace ixo_client
