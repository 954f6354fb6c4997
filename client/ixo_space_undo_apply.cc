// Applying one recorded change: rows first (parents before children, then
// edits, deletions and sibling order), then the tabs of every window the
// change recorded. Every id read from the change is resolved through the
// window's id map and every object made again is recorded in it.
#include <algorithm>

#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_space_undo.h"
#include "ixo_split_member_id.h"
#include "ixo_string_util.h"

namespace ixo_client {

namespace {

using RowMap = std::map<std::string, std::optional<LocalStoreTabRow>>;
using ixo_framework::TabId;
using ixo_framework::WindowId;

// One limit for both directions: it bounds the nesting of the tab list written for the engine and
// of the answer parsed back.
constexpr size_t kRestoreAnswerDepth = 200;

// A key whose value is empty counts as no row: the change recorded that the row did not exist on
// that side.
bool HasRow(const RowMap& rows, const std::string& id) {
  auto it = rows.find(id);
  return it != rows.end() && it->second.has_value();
}

// Ids ordered by the index of their row in `rows`.
void SortByIndex(std::vector<std::string>& ids, const RowMap& rows) {
  // The row of each id is dereferenced unchecked, so the ids passed in must have a row in the
  // given map. Equal indexes keep their incoming order, which is id order for the callers below.
  std::stable_sort(ids.begin(), ids.end(), [&](const std::string& a, const std::string& b) {
    return rows.at(a)->index < rows.at(b)->index;
  });
}

// Writes the secondary fields of the row together; extra panes and layout are written separately
// by the caller.
bool WriteSplitOf(LocalStore& store, const std::string& id, const LocalStoreTabRow& row) {
  return MakeSplitRow(store, id, row.secondaryUrl, row.secondaryTitle, row.secondaryFavicon,
                      row.secondaryFaviconWidth, row.secondaryFaviconHeight);
}

}  // namespace

// An empty item id unbinds the tab. The cache is refreshed at once because later steps compare the
// cached tag with the wanted one.
void IxoSpaceUndo::SetTabBinding(WindowId window, TabId tab, const std::string& item_id) {
  ixo_framework::IxoFramework* framework = host_.UndoFramework();
  if (!framework) return;
  framework->SetTabBinding(window, tab, item_id.c_str());
  cache_.Refresh(framework, window);
}

// Searches by the tags of the cached tabs, not through the store, so it still finds tabs whose row
// has just been deleted. The result is a copy, which lets callers refresh the cache while they
// walk it.
std::vector<std::tuple<WindowId, TabId, int>> IxoSpaceUndo::TabsBoundToItem(
    const std::string& row_id) const {
  std::vector<std::tuple<WindowId, TabId, int>> tabs;
  if (row_id.empty()) return tabs;
  for (WindowId window : cache_.WindowIds()) {
    const ixo_framework::WindowSnapshot* snapshot = cache_.Find(window);
    for (const ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) {
      std::string id;
      int pane = 0;
      if (ParseSplitMemberId(tab.tag, &id, &pane) && id == row_id) {
        tabs.emplace_back(window, tab.tab_id, pane);
      }
    }
  }
  return tabs;
}

// The row goes first: if the store refuses, no tab loses its binding and nobody is notified.
bool IxoSpaceUndo::RemoveRow(const std::string& row_id) {
  if (!DeleteRow(store_, row_id)) return false;
  for (const auto& [window, tab, pane] : TabsBoundToItem(row_id)) SetTabBinding(window, tab, "");
  host_.NotifyRowsChanged();
  return true;
}

// Works towards the target side of the change in seven phases and does not roll back: a step that
// cannot be done is skipped, and the rest still runs. Rows come before tabs because a tab's tag
// names a row, and a row made again has a new id that must be in `ids` before tabs are bound.
SpaceUndoCounts IxoSpaceUndo::ApplyChange(const SpaceUndoIdSets& change, bool redo,
                                          SpaceUndoIdMap& ids) {
  SpaceUndoCounts counts;
  ixo_framework::IxoFramework* framework = host_.UndoFramework();
  if (!framework) {
    counts.missed = 1;
    return counts;
  }
  // Undo aims at the before side and redo at the after side; the phases below speak only of target
  // and current. For a title changed from A to B, undo has target A and current B.
  const RowMap& target_rows = redo ? change.rowsAfter : change.rowsBefore;
  const RowMap& current_rows = redo ? change.rowsBefore : change.rowsAfter;
  const auto& target_order = redo ? change.orderAfter : change.orderBefore;
  const auto& target_windows = redo ? change.windowsAfter : change.windowsBefore;
  const auto& current_windows = redo ? change.windowsBefore : change.windowsAfter;
  bool rows_changed = false;

  // Phase 1: what each recorded row needs.
  std::vector<std::string> recreate, update, remove;
  // Walks the keys of the target side alone. A row the edit created must therefore be a key with
  // an empty value in rowsBefore, or undo would not put it in `remove`.
  for (const auto& [id, row] : target_rows) {
    const bool in_target = row.has_value();
    const bool in_current = HasRow(current_rows, id);
    if (in_target && !in_current) recreate.push_back(id);
    if (!in_target && in_current) remove.push_back(id);
    if (in_target && in_current) update.push_back(id);
  }

  // Phase 2: rows made again, parents before children.
  std::set<std::string> pending(recreate.begin(), recreate.end());
  // Each round takes the rows whose parent is not waiting itself. With folder F, folder G in F and
  // bookmark B in G, the rounds are F, then G, then B, so the new id of G is known when B is made.
  while (!pending.empty()) {
    std::vector<std::string> taken;
    for (const std::string& id : pending) {
      const std::string& parent = target_rows.at(id)->parentId;
      if (parent.empty() || !pending.count(parent)) taken.push_back(id);
    }
    // Without this, rows that are each other's parents would never be taken and the loop would not
    // end.
    if (taken.empty()) taken.assign(pending.begin(), pending.end());  // a loop of parents
    // Lower indexes first, so that a row's earlier siblings from the same round are in place
    // before it is moved to its own index.
    SortByIndex(taken, target_rows);
    for (const std::string& id : taken) {
      pending.erase(id);
      // A row that is already live under its resolved id is not made twice, and counts neither as
      // applied nor as missed.
      if (GetRow(store_, ids.ResolveRowId(id))) continue;
      const LocalStoreTabRow& row = *target_rows.at(id);
      std::string profile;
      // Bookmarks and folders need their Space to exist still; pinned rows are not held to this.
      if (row.kind != kItemPinnedTab && !spaces_.FindSpace(row.spaceId, &profile)) {
        ++counts.missed;
        continue;
      }
      std::string made;
      if (row.kind == kItemPinnedTab) {
        made = AddPinnedRow(store_, row.profileId, row.spaceId, row.title, row.url, row.favicon,
                            row.faviconWidth, row.faviconHeight);
      } else {
        // The parent may itself have been made again in an earlier round, hence the resolved id.
        // If it is not live, the row is made without a parent instead of being lost.
        const std::string parent = ids.ResolveRowId(row.parentId);
        made = AddBookmarkRow(store_, row.profileId, row.spaceId,
                              !row.parentId.empty() && RowIsLive(store_, parent) ? parent : "",
                              row.title, row.url, row.kind == kItemFolder, row.favicon,
                              row.faviconWidth, row.faviconHeight);
      }
      if (made.empty()) {
        ++counts.missed;
        continue;
      }
      // The calls that add a row take just its primary page, so split, layout and icon are written
      // afterwards on the new id.
      if (!row.secondaryUrl.empty()) {
        (void)WriteSplitOf(store_, made, row);
        if (!row.extraPanes.empty()) (void)SetRowExtraPanes(store_, made, row.extraPanes);
      }
      if (!row.layout.empty()) (void)SetRowLayout(store_, made, row.layout);
      if (!row.icon.empty()) (void)SetRowIcon(store_, made, row.icon);
      // A new row is not yet at its recorded index. For bookmarks the parent is read back from the
      // store, so the move keeps the folder the row really got, even when its recorded one is
      // gone.
      if (row.kind == kItemPinnedTab) {
        (void)MoveRowToIndex(store_, made, row.index);
      } else if (std::optional<LocalStoreTabRow> placed = GetRow(store_, made)) {
        (void)MoveRowToFolder(store_, made, placed->parentId, row.index);
      }
      // From here on, children, sibling order and tab tags that name the old id lead to the new
      // row.
      ids.RecordRowId(id, made);
      ++counts.applied;
      rows_changed = true;
    }
  }

  // Phase 3: rows on both sides get the target's fields back.
  SortByIndex(update, target_rows);
  // Fields are compared between the two recorded sides, not with the live row. If the edit changed
  // just the title, a URL changed since then stays as it is.
  for (const std::string& id : update) {
    const std::string live_id = ids.ResolveRowId(id);
    std::optional<LocalStoreTabRow> live = GetRow(store_, live_id);
    if (!live) {
      ++counts.missed;
      continue;
    }
    const LocalStoreTabRow& want = *target_rows.at(id);
    const LocalStoreTabRow& was = *current_rows.at(id);
    if (want.title != was.title) (void)SetRowTitle(store_, live_id, want.title);
    if (want.url != was.url) (void)SetRowUrl(store_, live_id, want.url);
    if (want.secondaryUrl != was.secondaryUrl || want.secondaryTitle != was.secondaryTitle) {
      (void)WriteSplitOf(store_, live_id, want);
    }
    if (want.icon != was.icon) (void)SetRowIcon(store_, live_id, want.icon);
    if (want.layout != was.layout && !want.layout.empty()) {
      (void)SetRowLayout(store_, live_id, want.layout);
    }
    // Pinned rows are not moved here; their order is set in phase 5.
    if (want.kind != kItemPinnedTab) {
      const std::string parent = want.parentId.empty() ? "" : ids.ResolveRowId(want.parentId);
      // Space and profile are compared with the live row, so a row that is already where it
      // belongs is not moved across again.
      if (want.profileId != live->profileId || want.spaceId != live->spaceId) {
        const auto bound = TabsBoundToItem(live_id);
        const std::optional<std::string> to_parent =
            parent.empty() ? std::nullopt : std::optional<std::string>(parent);
        // Tabs bound to the row are unbound only after the move succeeded; phase 7 then writes the
        // recorded tags back for the changed tabs.
        if (store_.MoveItems({live_id}, live->profileId, want.profileId, want.spaceId, to_parent,
                             want.index)) {
          for (const auto& [window, tab, pane] : bound) SetTabBinding(window, tab, "");
        } else {
          ++counts.missed;
        }
      } else if (want.parentId != was.parentId) {
        (void)MoveRowToFolder(store_, live_id, parent, want.index);
      }
    }
    ++counts.applied;
    rows_changed = true;
  }

  // Phase 4: rows only the current state has.
  const std::set<std::string> removing(remove.begin(), remove.end());
  // Ordered by the current side, because these rows have no value on the target side.
  SortByIndex(remove, current_rows);
  for (const std::string& id : remove) {
    const std::string live_id = ids.ResolveRowId(id);
    if (RowIsLive(store_, live_id)) {
      if (RemoveRow(live_id)) {
        ++counts.applied;
        rows_changed = true;
      } else {
        ++counts.missed;
      }
      continue;
    }
    // Gone with its folder, which is deleted here too.
    if (!removing.count(current_rows.at(id)->parentId)) ++counts.missed;
  }

  // Phase 5: sibling order.
  for (const auto& [key, list] : target_order) {
    // Keys starting with "p|" are pinned lists; the others read as "b|", Space id, "|", folder id.
    // In "b|s1|f7" the bars are at 1 and 4, so the folder is "f7"; "b|s1|" leaves it empty,
    // meaning no folder.
    const bool pinned = key.size() >= 2 && key.compare(0, 2, "p|") == 0;
    std::string folder;
    if (!pinned) {
      const size_t first = key.find('|');
      const size_t second = first == std::string::npos ? first : key.find('|', first + 1);
      if (second != std::string::npos) folder = key.substr(second + 1);
      if (!folder.empty()) folder = ids.ResolveRowId(folder);
    }
    int32_t position = 0;
    for (const std::string& id : list) {
      const std::string live_id = ids.ResolveRowId(id);
      // Read afresh for each id, since moving an earlier row can shift the index of its siblings.
      std::optional<LocalStoreTabRow> row = GetRow(store_, live_id);
      if (!row) continue;
      // Built with the resolved folder, because the recorded key may hold the id of a folder that
      // has since been made again.
      const std::string list_key = pinned ? key : "b|" + row->spaceId + "|" + folder;
      if (RowContainerKey(*row) != list_key) continue;
      if (row->index != position) {
        const bool moved = pinned ? MoveRowToIndex(store_, live_id, position)
                                  : MoveRowToFolder(store_, live_id, folder, position);
        if (moved) {
          ++counts.applied;
          rows_changed = true;
        }
      }
      // Rows that are gone or now live elsewhere take no position: for a list A, B, C with B gone,
      // A gets 0 and C gets 1.
      ++position;
    }
  }
  if (rows_changed) host_.NotifyRowsChanged();

  // Phase 6: tabs the target state does not have.
  std::set<int32_t> target_tabs;
  // Collected over all target windows, so a tab that merely changed windows is not closed in phase
  // 6 but moved in phase 7.
  for (const auto& [window, state] : target_windows) {
    for (const SpaceUndoTab& tab : state.tabs) target_tabs.insert(tab.id);
  }
  for (const auto& [window, state] : current_windows) {
    for (const SpaceUndoTab& tab : state.tabs) {
      // Both sets hold recorded ids, so the test comes before the id is resolved to the live tab.
      if (!change.changedTabs.count(tab.id) || target_tabs.count(tab.id)) continue;
      const TabId live = ids.ResolveTabId(tab.id);
      const std::optional<WindowId> where = cache_.WindowOfTab(live);
      if (!where) continue;
      auto dest = change.tabDestinations.find(tab.id);
      std::string profile;
      const int64_t shell = host_.ShellIdOfWindow(*where);
      // Redoing a move to another Space moves the live tab there again. Undo, a tab without a
      // destination, an unhosted window or a Space that no longer exists lead to closing it.
      if (redo && dest != change.tabDestinations.end() && shell != 0 &&
          spaces_.FindSpace(dest->second, &profile)) {
        host_.MoveTabToSpace(shell, *where, live, dest->second);
      } else {
        framework->CloseTab(*where, live);
      }
      Refresh(*where);
      ++counts.applied;
    }
  }

  // Phase 7: every target window gets its tabs, bindings, groups and order back.
  for (const auto& [window, state] : target_windows) {
    Refresh(window);
    if (!cache_.Contains(window)) {
      // The count is 1 for a changed tab and 0 for others, so a window that is gone adds one miss
      // per changed tab.
      for (const SpaceUndoTab& tab : state.tabs) counts.missed += change.changedTabs.count(tab.id);
      continue;
    }
    // Lists the window's tabs in recorded order: present ones by tabId, those to reopen by key,
    // URL and title. The engine is called only if at least one has to be reopened.
    base::ListValue list;
    std::set<TabId> adopted;
    bool restore = false;
    for (const SpaceUndoTab& tab : state.tabs) {
      TabId live = ids.ResolveTabId(tab.id);
      std::optional<WindowId> where = cache_.WindowOfTab(live);
      const bool changed = change.changedTabs.count(tab.id) != 0;
      auto dest = change.tabDestinations.find(tab.id);
      // A tab the change sent to another Space may live there under an id the map does not know.
      // It is looked for by URL in the window showing that Space.
      if (dest != change.tabDestinations.end() && !where) {
        const WindowId there = host_.EngineWindowForSpace(dest->second);
        Refresh(there);
        const ixo_framework::WindowSnapshot* snapshot = there > 0 ? cache_.Find(there) : nullptr;
        // Must outlive the loop: `candidates` is a reference and binds to this when there is no
        // snapshot.
        const std::vector<ixo_framework::WindowSnapshotTab> none;
        const auto& candidates = snapshot ? snapshot->tabs : none;
        // Goes from the last tab to the first, passing over bound tabs and those already adopted,
        // so two recorded tabs with the same URL are matched to two different live tabs.
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
          if (!it->tag.empty() || adopted.count(it->tab_id) ||
              (it->url != tab.url && it->text6 != tab.url)) {
            continue;
          }
          ids.RecordTabId(tab.id, it->tab_id);
          live = it->tab_id;
          adopted.insert(live);
          where = there;
          break;
        }
      }
      if (where && *where != window && changed) {
        const WindowId from = *where;
        if (framework->MoveTab(from, live, window)) {
          Refresh(from);
          Refresh(window);
          ++counts.applied;
          where = window;
        } else {
          // A tab that cannot be moved is closed where it is. Clearing `where` sends it to the
          // reopening branch below, which needs its URL.
          framework->CloseTab(from, live);
          Refresh(from);
          where.reset();
        }
      }
      if (where && *where == window) {
        base::DictValue entry;
        entry.Set("tabId", static_cast<int>(live));
        list.Append(std::move(entry));
      } else if (!where && changed && !tab.url.empty()) {
        // An unchanged tab that has been closed since is left out, so undo does not bring back
        // tabs the edit never touched.
        base::DictValue entry;
        // The recorded id travels as the key and comes back as a name in the answer: tab 12 is
        // sent as "12", and an answer of {"12": 47} records 12 as 47.
        entry.Set("key", std::to_string(tab.id));
        entry.Set("url", tab.url);
        entry.Set("title", tab.title);
        list.Append(std::move(entry));
        restore = true;
      }
    }
    if (restore) {
      const std::optional<std::string> json =
          WriteJsonToString(base::ValueView(list), kRestoreAnswerDepth);
      const char* answer =
          json ? framework->RestoreTabsJson(window, json->c_str(), "[]", "[]") : nullptr;
      std::optional<base::DictValue> reopened =
          answer ? ParseJsonDict(answer, 0, kRestoreAnswerDepth) : std::nullopt;
      // Without a usable answer no ids are recorded; tabs that were not reopened are then counted
      // as missed in the bindings loop.
      if (reopened) {
        for (const auto& [name, value] : *reopened) {
          int32_t old_id = 0;
          const std::optional<int> new_id = value.GetIfInt();
          if (!StringToInt(name, &old_id) || !new_id) continue;
          ids.RecordTabId(old_id, *new_id);
          ++counts.applied;
        }
      }
      // The lookups below read the cache, which does not know the reopened tabs until now.
      Refresh(window);
    }

    // Bindings.
    for (const SpaceUndoTab& tab : state.tabs) {
      if (!change.changedTabs.count(tab.id)) continue;
      const TabId live = ids.ResolveTabId(tab.id);
      const ixo_framework::WindowSnapshotTab* now = cache_.FindTab(window, live);
      if (!now) {
        ++counts.missed;
        continue;
      }
      // The recorded tag may name a row made again in phase 2, so its row id is resolved before
      // the comparison.
      const std::string tag = ids.ResolveMemberId(tab.tag);
      if (tag != now->tag) {
        // Refreshes the cache, so `now` must not be used after this call.
        SetTabBinding(window, live, tag);
        ++counts.applied;
      }
    }

    // Group titles and colours.
    for (const SpaceUndoGroup& group : state.groups) {
      if (!change.changedGroups.count(group.token)) continue;
      const std::string token = ids.ResolveGroupToken(group.token);
      // A group that is gone is a miss here, but the ordering loop below still makes it again when
      // a changed, unbound tab belongs to it.
      if (!cache_.FindGroup(window, token)) {
        ++counts.missed;
        continue;
      }
      framework->SetTabGroupTitle(window, token.c_str(), group.title.c_str());
      framework->SetTabGroupColor(window, token.c_str(), TabGroupColorName(group.color));
      ++counts.applied;
    }
    Refresh(window);

    // Order and grouping.
    TabId previous = 0;
    // Places each changed tab right after the one before it; unchanged tabs stay put and serve as
    // anchors. With A, B, C recorded and only B changed, B is moved after A, and C becomes the
    // next anchor.
    for (const SpaceUndoTab& tab : state.tabs) {
      // Checked in each round because the refresh at its end can drop the window, and the snapshot
      // is dereferenced below without a null check.
      if (!cache_.Contains(window)) break;
      const TabId live = ids.ResolveTabId(tab.id);
      if (!cache_.FindTab(window, live)) continue;
      if (!change.changedTabs.count(tab.id)) {
        previous = live;
        continue;
      }
      const bool bound = !tab.tag.empty();
      std::string group =
          bound || tab.groupToken.empty() ? std::string() : ids.ResolveGroupToken(tab.groupToken);
      // The group is made with this tab alone. Recording its token lets later tabs with the same
      // old token join it instead of making another.
      if (!group.empty() && !cache_.FindGroup(window, group)) {
        const char* made = framework->CreateTabGroup(window, TabIdListJson({live}).c_str());
        if (made && *made) {
          group = made;
          ids.RecordGroupToken(tab.groupToken, group);
          for (const SpaceUndoGroup& record : state.groups) {
            if (record.token != tab.groupToken) continue;
            framework->SetTabGroupTitle(window, group.c_str(), record.title.c_str());
            framework->SetTabGroupColor(window, group.c_str(), TabGroupColorName(record.color));
          }
          Refresh(window);
        }
      }
      // Null for a bound tab and an empty string for an unbound tab without a group are different
      // arguments; keep them apart.
      const char* group_arg = bound ? nullptr : group.c_str();
      if (previous != 0) {
        // Two recorded ids can resolve to the same live tab, which must not be moved after itself.
        if (previous != live) {
          counts.applied += framework->MoveTabIntoGroupAfter(window, live, previous, group_arg) ? 1 : 0;
        }
      } else {
        const ixo_framework::WindowSnapshot* snapshot = cache_.Find(window);
        const ixo_framework::WindowSnapshotTab* first = nullptr;
        // With no anchor yet, the tab goes to the front, where reader surfaces do not count as the
        // first tab.
        for (const ixo_framework::WindowSnapshotTab& t : snapshot->tabs) {
          if (!t.reader_surface) {
            first = &t;
            break;
          }
        }
        if (first && first->tab_id != live && first->tab_id != 0) {
          counts.applied +=
              framework->MoveTabIntoGroupAt(window, live, first->tab_id, group_arg) ? 1 : 0;
        } else {
          ++counts.applied;
          // The tab is already in front, so no move call carries its group along; membership is
          // corrected on its own when it differs.
          if (first && first->tab_id == live && !bound && first->group_token != group) {
            const std::string one = TabIdListJson({live});
            if (!group.empty()) {
              framework->AddTabsToGroup(window, group.c_str(), one.c_str());
            } else {
              framework->RemoveTabsFromGroup(window, one.c_str());
            }
          }
        }
      }
      // The next round needs current positions and groups, as this one may have changed both.
      Refresh(window);
      previous = live;
    }
  }

  host_.NotifyShells();
  LOG(INFO) << "[IxoClient] undo " << (redo ? "redo" : "undo") << " applied=" << counts.applied
            << " missed=" << counts.missed;
  return counts;
}

}  // namespace ixo_client
