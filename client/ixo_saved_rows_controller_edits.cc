// Edits of saved rows through the sidebar host (remove, icon, URL, title,
// layout, duplicate, add, copy or move to another Space), the panes of saved
// split rows with their live tabs, and keeping the live panes of pinned split
// rows bound to their row. Live tabs are always collected before any binding
// changes, since each change replaces that window's cache entry.
#include "ixo_saved_rows_controller.h"

#include <climits>
#include <set>

#include "ixo_coordinator_context.h"
#include "ixo_coordinator_events.h"
#include "ixo_engine_pixels.h"
#include "ixo_engine_window_cache.h"
#include "ixo_local_store.h"
#include "ixo_neighbour_services.h"
#include "ixo_shell_table.h"
#include "ixo_space_undo.h"
#include "ixo_split_member_id.h"
#include "ixo_windows_controller.h"

namespace ixo_client {

namespace {

// The order here is the pane numbering used everywhere below: 0 is the row's own page, 1 the
// secondary one, 2 and up the extra panes. A row without a secondary address is no split and gives
// an empty list, even if its own page has an address.
std::vector<SplitPaneText> PaneTexts(const LocalStoreTabRow& row) {
  if (row.secondaryUrl.empty()) return {};
  std::vector<SplitPaneText> panes{{row.title, row.url}, {row.secondaryTitle, row.secondaryUrl}};
  for (const ExtraPane& pane : row.extraPanes) panes.push_back({pane.title, pane.url});
  return panes;
}

// A plain row counts as one pane here, although PaneTexts gives it no entries. A split with two
// extra panes counts 2 + 2 = 4.
size_t PaneCount(const LocalStoreTabRow& row) {
  return row.secondaryUrl.empty() ? 1 : 2 + row.extraPanes.size();
}

}  // namespace

// An unknown id is ignored without telling anyone.
void IxoSavedRowsController::RemoveSavedRow(const std::string& row_id) {
  const LocalStoreItem* item = context_.local_store.FindItem(row_id);
  if (!item) return;
  // A folder takes everything inside it along: their live tabs unbind too.
  std::vector<std::string> doomed{row_id};
  if (item->type == kItemFolder) {
    doomed.clear();
    context_.local_store.CollectSubtree(row_id, doomed);
  }
  // Gathered while the rows still exist, but unbound only after the delete succeeds, so a refused
  // delete leaves the live tabs bound as they were.
  std::vector<BoundTab> bound;
  for (const std::string& id : doomed) {
    for (const BoundTab& b : TabsBoundToRow(id)) bound.push_back(b);
  }
  if (!DeleteRow(context_.local_store, row_id)) return;
  // The tabs themselves stay open; they only lose their tie to the row. Without an engine the row
  // is still deleted and the shells still refresh.
  if (context_.framework) {
    for (const BoundTab& b : bound) BindTab(b.window, b.tab, std::string());
  }
  NotifyCallbacks(context_.shell_table.shells());
  host_.NotifyListeners(kEventSavedRows);
}

// When the store refuses the icon, neither the shells nor the listeners are told, so a false
// result means nothing was announced.
bool IxoSavedRowsController::SetSavedRowIcon(const std::string& row_id, const std::string& icon) {
  if (!SetRowIcon(context_.local_store, row_id, icon)) return false;
  NotifyCallbacks(context_.shell_table.shells());
  host_.NotifyListeners(kEventSavedRows);
  return true;
}

// The store is written first; if it refuses, no live tab is sent to the new address.
bool IxoSavedRowsController::SetSavedRowUrl(const std::string& row_id, const std::string& url) {
  if (!SetRowUrl(context_.local_store, row_id, url)) return false;
  if (context_.framework) {
    for (const auto& [window, tab] : context_.window_cache.TabsWithTag(row_id)) {
      const WindowSnapshotTab* cached = context_.window_cache.FindTab(window, tab);
      // A tab already at the new address is left alone. One that the cache does not hold is still
      // given the address, as nothing shows where it stands.
      if (cached && cached->url == url) continue;
      context_.framework->ApplyTabState(window, tab, url.c_str(), false);
    }
  }
  NotifyCallbacks(context_.shell_table.shells());
  host_.NotifyListeners(kEventSavedRows);
  return true;
}

// A missing row and a row that is no split both give an empty list, so a caller cannot tell them
// apart from the result.
std::vector<SplitPaneText> IxoSavedRowsController::SplitRowPanes(const std::string& row_id) {
  const std::optional<LocalStoreTabRow> row = GetRow(context_.local_store, row_id);
  return row ? PaneTexts(*row) : std::vector<SplitPaneText>();
}

// Edits the addresses and titles of an existing split, keeping its number of panes, then sends the
// live tabs of the changed panes to their new addresses.
bool IxoSavedRowsController::SetSplitRowPanes(const std::string& row_id,
                                              const std::vector<SplitPaneText>& panes) {
  const std::optional<LocalStoreTabRow> stored = GetRow(context_.local_store, row_id);
  // The count must match exactly: a split with one extra pane takes three entries and refuses two
  // or four. This also keeps the indexes 0, 1 and 2 + i used below within the list.
  if (!stored || stored->secondaryUrl.empty() || panes.size() != PaneCount(*stored)) return false;
  // All addresses are checked before the first write, so one empty address refuses the whole edit
  // and leaves the row untouched.
  for (const SplitPaneText& pane : panes) {
    if (pane.url.empty()) return false;
  }
  // This and the list below hold the values from before the edit. Later steps compare against them
  // to find what changed, so they must not be read again from the store after the writes.
  const LocalStoreTabRow& row = *stored;
  const std::vector<SplitPaneText> current = PaneTexts(row);
  if (panes[0].url != row.url) (void)SetRowUrl(context_.local_store, row_id, panes[0].url);
  // An empty title keeps the stored one for the first pane. For the other panes the given title is
  // passed on as it is, even when empty.
  if (!panes[0].title.empty() && panes[0].title != row.title) {
    (void)SetRowTitle(context_.local_store, row_id, panes[0].title);
  }
  // A favicon belongs to the page it came from: the second pane keeps its own only while its
  // address stays the same, otherwise it is stored with none and zero sizes.
  const bool same_second = panes[1].url == row.secondaryUrl;
  (void)MakeSplitRow(context_.local_store, row_id, panes[1].url, panes[1].title,
                     same_second ? row.secondaryFavicon : "",
                     same_second ? row.secondaryFaviconWidth : 0,
                     same_second ? row.secondaryFaviconHeight : 0);
  std::vector<ExtraPane> extra = row.extraPanes;
  // Extra pane i is entry 2 + i of the edit, so the first extra pane reads panes[2]. The address
  // is compared before it is overwritten, since the comparison decides whether the favicon goes.
  for (size_t i = 0; i < extra.size(); ++i) {
    if (extra[i].url != panes[2 + i].url) {
      extra[i].favicon.clear();
      extra[i].faviconWidth = extra[i].faviconHeight = 0;
    }
    extra[i].url = panes[2 + i].url;
    extra[i].title = panes[2 + i].title;
  }
  (void)SetRowExtraPanes(context_.local_store, row_id, extra);
  if (context_.framework) {
    for (size_t j = 0; j < panes.size() && j < current.size(); ++j) {
      // Only a changed address moves live tabs; a new title alone does not touch them. Changing
      // the third pane of a row, for example, reaches just the tabs tagged as pane 2 of it.
      if (panes[j].url == current[j].url) continue;
      for (const auto& [window, tab] :
           context_.window_cache.TabsWithTag(SplitMemberIdAt(row_id, static_cast<int>(j)))) {
        context_.framework->ApplyTabState(window, tab, panes[j].url.c_str(), false);
      }
    }
  }
  NotifyCallbacks(context_.shell_table.shells());
  host_.NotifyListeners(kEventSavedRows);
  return true;
}

namespace {

// The pane tabs of the split record holding the tab; empty when the tab is
// not cached, not bound to a row or in no split.
std::vector<TabId> SplitPaneTabs(const EngineWindowCache& cache, WindowId window, TabId tab,
                                 std::string* row_id) {
  // The tag must parse as a row id with a pane number, and the row id goes back through the
  // pointer. It may be filled even when the result is empty, so callers go by the list.
  const WindowSnapshotTab* cached = cache.FindTab(window, tab);
  int pane = 0;
  if (!cached || !ParseSplitMemberId(cached->tag, row_id, &pane)) return {};
  const WindowSnapshotSplit* split = cache.FindEntryForTab(window, tab);
  if (!split) return {};
  // A split record that lists fewer than two panes is read through its primary and secondary tab
  // instead. The ids are returned as a copy, which stays usable when a later binding change
  // replaces the cache entry.
  if (split->pane_tabs.size() < 2) return {split->primary_tab, split->secondary_tab};
  return {split->pane_tabs.begin(), split->pane_tabs.end()};
}

}  // namespace

// Releases the panes of a live split from their row; the tabs stay open.
void IxoSavedRowsController::UnbindSplitTabs(WindowId window, TabId tab) {
  std::string row_id;
  const std::vector<TabId> panes = SplitPaneTabs(context_.window_cache, window, tab, &row_id);
  std::vector<TabId> counted;
  for (TabId pane : panes) {
    const WindowSnapshotTab* cached = context_.window_cache.FindTab(window, pane);
    std::string id;
    int index = 0;
    // Only panes tagged with the same row as the given tab are released. A pane that is unbound or
    // belongs to another row keeps its state.
    if (cached && ParseSplitMemberId(cached->tag, &id, &index) && id == row_id) {
      counted.push_back(pane);
    }
  }
  if (counted.empty()) return;
  if (context_.framework) {
    for (TabId pane : counted) BindTab(window, pane, std::string());
  }
  NotifyCallbacks(context_.shell_table.shells());
}

// Closes the other panes first and the given tab last. True means at least one tab closed, not
// that all of them did.
bool IxoSavedRowsController::CloseSplitTabs(WindowId window, TabId tab) {
  std::string row_id;
  const std::vector<TabId> panes = SplitPaneTabs(context_.window_cache, window, tab, &row_id);
  if (!context_.framework || panes.empty()) return false;
  bool any = false;
  for (TabId pane : panes) {
    if (pane != tab && context_.framework->CloseTab(window, pane)) any = true;
  }
  if (context_.framework->CloseTab(window, tab)) any = true;
  NotifyCallbacks(context_.shell_table.shells());
  return any;
}

// Puts another live tab in the place of a bound pane: the old tab's tag tells the row and the pane
// number, the new tab's page is stored there, and the binding passes from one to the other.
void IxoSavedRowsController::ReplaceSplitPaneTab(WindowId window, TabId bound_tab, TabId new_tab) {
  const WindowSnapshotTab* cached = context_.window_cache.FindTab(window, bound_tab);
  std::string row_id;
  int pane = 0;
  if (!context_.framework || !cached || !ParseSplitMemberId(cached->tag, &row_id, &pane)) return;
  const std::optional<LocalStoreTabRow> row = GetRow(context_.local_store, row_id);
  if (!row || row->secondaryUrl.empty()) return;
  // The row keeps its panes in three sets of fields. Laying them out as one list lets the pane
  // number from the tag serve directly as the index.
  std::vector<ExtraPane> entries(2);
  entries[0].url = row->url;
  entries[0].title = row->title;
  entries[0].favicon = row->favicon;
  entries[0].faviconWidth = row->faviconWidth;
  entries[0].faviconHeight = row->faviconHeight;
  entries[1].url = row->secondaryUrl;
  entries[1].title = row->secondaryTitle;
  entries[1].favicon = row->secondaryFavicon;
  entries[1].faviconWidth = row->secondaryFaviconWidth;
  entries[1].faviconHeight = row->secondaryFaviconHeight;
  entries.insert(entries.end(), row->extraPanes.begin(), row->extraPanes.end());
  // The tag may name a pane the row no longer has: pane 2 on a row with two panes gives 2 >= 2 and
  // stops before anything is written.
  if (pane < 0 || static_cast<size_t>(pane) >= entries.size()) return;
  ExtraPane replacement;
  if (const WindowSnapshotTab* fresh = context_.window_cache.FindTab(window, new_tab)) {
    replacement.url = fresh->url;
    replacement.title = fresh->title;
  } else {
    // The cache may not hold the new tab yet, so the engine is asked for a fresh snapshot. If the
    // tab is not there either, row and bindings stay as they are.
    WindowSnapshot snapshot;
    if (!GetEngineWindowSnapshot(context_.framework, window, &snapshot)) return;
    auto it = std::find_if(snapshot.tabs.begin(), snapshot.tabs.end(),
                           [&](const WindowSnapshotTab& t) { return t.tab_id == new_tab; });
    if (it == snapshot.tabs.end()) return;
    replacement.url = it->url;
    replacement.title = it->title;
  }
  // A tab without an address cannot fill a pane, because the stored row would have nothing to open
  // there.
  if (replacement.url.empty()) return;
  TabFaviconBase64(context_.framework, window, new_tab, &replacement.favicon,
                   &replacement.faviconWidth, &replacement.faviconHeight);
  entries[pane] = replacement;
  // The row is written before the bindings change, so a refusal leaves the old tab bound to its
  // pane.
  if (!WriteSplitRowPanes(row_id, entries)) return;
  // The old tab gives up the pane before the new one takes it, so the two do not carry the same
  // tag at once.
  BindTab(window, bound_tab, std::string());
  BindTab(window, new_tab, SplitMemberIdAt(row_id, pane));
  NotifyCallbacks(context_.shell_table.shells());
  host_.NotifyListeners(kEventSavedRows);
}

// Stores a complete set of panes, favicons included, over an existing split. Unlike
// SetSplitRowPanes it may change the number of extra panes; with exactly two entries the list of
// extras it stores is empty. It tells nobody, which leaves the refresh to the caller.
bool IxoSavedRowsController::WriteSplitRowPanes(const std::string& row_id,
                                                const std::vector<ExtraPane>& panes) {
  const std::optional<LocalStoreTabRow> row = GetRow(context_.local_store, row_id);
  // Two to four entries match the pane numbers 0 to 3. A row that is no split is refused, not
  // turned into one.
  if (!row || row->secondaryUrl.empty() || panes.size() < 2 || panes.size() > 4) return false;
  if (panes[0].url != row->url) (void)SetRowUrl(context_.local_store, row_id, panes[0].url);
  if (!panes[0].title.empty() && panes[0].title != row->title) {
    (void)SetRowTitle(context_.local_store, row_id, panes[0].title);
  }
  (void)SetRowPaneFavicon(context_.local_store, row_id, /*secondPane=*/false, panes[0].favicon,
                          panes[0].faviconWidth, panes[0].faviconHeight);
  (void)MakeSplitRow(context_.local_store, row_id, panes[1].url, panes[1].title, panes[1].favicon,
                     panes[1].faviconWidth, panes[1].faviconHeight);
  (void)SetRowExtraPanes(context_.local_store, row_id,
                         std::vector<ExtraPane>(panes.begin() + 2, panes.end()));
  return true;
}

// --- Additions, copies and moves ----------------------------------------------------

std::string IxoSavedRowsController::AddBookmarkToWindow(int64_t shell_window_id,
                                                        const std::string& parent_folder_id,
                                                        const std::string& title,
                                                        const std::string& url) {
  std::string profile, space;
  if (url.empty() || !windows_.SpaceAndProfileOfWindow(shell_window_id, &profile, &space)) {
    return {};
  }
  // A bookmark given no title takes its address as title, so the row has something to show.
  const std::string id =
      AddBookmarkRow(context_.local_store, profile, space, parent_folder_id,
                     title.empty() ? url : title, url, /*isFolder=*/false, std::string(), 0, 0);
  if (!id.empty()) {
    NotifyCallbacks(context_.shell_table.shells());
    host_.NotifyListeners(kEventSavedRows);
  }
  return id;
}

std::string IxoSavedRowsController::AddFolderToWindow(int64_t shell_window_id,
                                                      const std::string& parent_folder_id,
                                                      const std::string& title) {
  std::string profile, space;
  // A folder has no address to fall back on, so an empty title is refused here.
  if (title.empty() || !windows_.SpaceAndProfileOfWindow(shell_window_id, &profile, &space)) {
    return {};
  }
  const std::string id =
      AddBookmarkRow(context_.local_store, profile, space, parent_folder_id, title, std::string(),
                     /*isFolder=*/true, std::string(), 0, 0);
  if (!id.empty()) {
    NotifyCallbacks(context_.shell_table.shells());
    host_.NotifyListeners(kEventSavedRows);
  }
  return id;
}

// Only the shells are refreshed; listeners of kEventSavedRows do not hear of a layout change.
bool IxoSavedRowsController::SetSavedRowLayout(const std::string& row_id,
                                               const std::string& layout) {
  if (!SetRowLayout(context_.local_store, row_id, layout)) return false;
  NotifyCallbacks(context_.shell_table.shells());
  return true;
}

bool IxoSavedRowsController::SetSavedRowTitle(const std::string& row_id, const std::string& title) {
  if (!SetRowTitle(context_.local_store, row_id, title)) return false;
  NotifyCallbacks(context_.shell_table.shells());
  host_.NotifyListeners(kEventSavedRows);
  return true;
}

// Copies a bookmark or folder next to the original. An open bookmark is copied with the pages its
// tabs show now, while the original row keeps what it has stored.
std::string IxoSavedRowsController::DuplicateSavedRow(const std::string& row_id) {
  const std::optional<LocalStoreTabRow> stored = GetRow(context_.local_store, row_id);
  if (!stored || (stored->kind != kItemBookmark && stored->kind != kItemFolder)) return {};
  LocalStoreTabRow copy = *stored;
  if (copy.kind == kItemBookmark) {
    if (copy.url.empty()) return {};
    const size_t panes = PaneCount(copy);
    // Live pages count only when the bound tabs are exactly as many as the
    // panes: a row open twice keeps what is stored.
    std::map<int, const WindowSnapshotTab*> live;
    // Counts the bound tabs, whereas the map holds one tab per pane. For a split of two panes, one
    // opening gives 2 and the live pages are used; two openings give 4 and the stored ones stay.
    size_t bound = 0;
    for (const BoundTab& b : TabsBoundToRow(row_id)) {
      // Dropping pane numbers beyond the row's panes also keeps the index into the extra panes
      // below valid.
      if (b.pane < 0 || static_cast<size_t>(b.pane) >= panes) continue;
      ++bound;
      if (const WindowSnapshotTab* tab = context_.window_cache.FindTab(b.window, b.tab)) {
        live[b.pane] = tab;
      }
    }
    if (bound == panes) {
      for (const auto& [pane, tab] : live) {
        if (tab->url.empty()) continue;
        // Panes 0 and 1 have fields of their own and the rest are shifted by two, so pane 3 is
        // extraPanes[1].
        std::string* url = pane == 0   ? &copy.url
                           : pane == 1 ? &copy.secondaryUrl
                                       : &copy.extraPanes[pane - 2].url;
        std::string* title = pane == 0   ? &copy.title
                             : pane == 1 ? &copy.secondaryTitle
                                         : &copy.extraPanes[pane - 2].title;
        *url = tab->url;
        // A page that has no title yet leaves the stored title in place.
        if (!tab->title.empty()) *title = tab->title;
      }
    }
  }
  const std::string new_id =
      CopyBookmarkTree(context_.local_store, copy, copy.profileId, copy.spaceId, copy.parentId);
  if (new_id.empty()) return {};
  // The copy is made first and then moved beneath the original: with the original at index 2 in
  // this listing, the copy is asked to go to 3. If the original is not listed, the copy stays
  // where it was created.
  const std::vector<LocalStoreTabRow> siblings = ListFolderRows(
      context_.local_store, copy.profileId, copy.spaceId, copy.parentId, RowFaviconForm::kNone);
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].id == row_id) {
      (void)MoveRowToFolder(context_.local_store, new_id, copy.parentId,
                            static_cast<int32_t>(i) + 1);
      break;
    }
  }
  NotifyCallbacks(context_.shell_table.shells());
  host_.NotifyListeners(kEventSavedRows);
  return new_id;
}

// Takes folders and bookmarks that have an address; other rows are refused. A move releases the
// live tabs of the moved rows, while a copy leaves them bound to the original.
bool IxoSavedRowsController::CopyOrMoveRowToSpace(const std::string& row_id,
                                                  const std::string& space_id, bool copy) {
  const std::optional<LocalStoreTabRow> stored = GetRow(context_.local_store, row_id);
  if (!stored ||
      !(stored->kind == kItemFolder || (stored->kind == kItemBookmark && !stored->url.empty()))) {
    return false;
  }
  const LocalStoreTabRow row = *stored;
  std::string profile;
  // The lookup also fills in the target Space's profile, which may differ from the row's, so both
  // are handed to the move or the copy.
  if (row.spaceId == space_id || !context_.services.space_manager().FindSpace(space_id, &profile)) {
    return false;
  }
  if (!copy) {
    std::vector<BoundTab> bound = TabsBoundToRow(row_id);
    // Tabs may be bound to rows at any depth inside the folder, so the Space's bookmark rows are
    // searched for its descendants. This has to come before the move, while those rows are still
    // listed under the old Space.
    if (row.kind == kItemFolder) {
      for (const LocalStoreTabRow& inner : ListSpaceBookmarkRows(
               context_.local_store, row.profileId, row.spaceId, RowFaviconForm::kNone)) {
        // The folder's own tabs were collected above, so it is skipped here.
        if (inner.id == row_id || !IsRowDescendantOf(context_.local_store, row_id, inner.id)) {
          continue;
        }
        for (const BoundTab& b : TabsBoundToRow(inner.id)) bound.push_back(b);
      }
    }
    if (!context_.local_store.MoveItems({row_id}, row.profileId, profile, space_id, std::nullopt,
                                        std::nullopt)) {
      return false;
    }
    // The tabs stay open in their windows but no longer stand for a row that now belongs to
    // another Space. A failed move returns earlier and keeps the bindings.
    if (context_.framework) {
      for (const BoundTab& b : bound) BindTab(b.window, b.tab, std::string());
    }
    NotifyCallbacks(context_.shell_table.shells());
    host_.NotifyListeners(kEventSavedRows);
    return true;
  }
  const std::string new_id =
      CopyBookmarkTree(context_.local_store, row, profile, space_id, std::string());
  // A folder copy refreshes the shells and listeners even when no new id comes back; the result is
  // still false then.
  if (row.kind == kItemFolder || !new_id.empty()) {
    NotifyCallbacks(context_.shell_table.shells());
    host_.NotifyListeners(kEventSavedRows);
  }
  return !new_id.empty();
}

void IxoSavedRowsController::RepairPaneBindings(WindowId window) {
  const WindowSnapshot* snapshot = context_.window_cache.Find(window);
  if (!snapshot || !context_.framework) return;
  // A pinned split keeps its second pane in a linked row. The row the store
  // answers for either of the two is the one the sidebar shows; bindings name
  // it, with the second pane for the other row.
  std::vector<std::pair<TabId, std::string>> fixes;
  for (const WindowSnapshotTab& tab : snapshot->tabs) {
    std::string id;
    int pane = 0;
    // A linked pair has only panes 0 and 1, so tags with a higher pane number are not touched.
    if (tab.tag.empty() || !ParseSplitMemberId(tab.tag, &id, &pane) || pane > 1) continue;
    const LocalStoreItem* item = context_.local_store.FindItem(id);
    if (!item || item->type != kItemPinnedTab) continue;
    std::string key = id;
    if (pane == 1) {
      // Pane 1 of a row stands for its linked partner, so the partner's id becomes the key.
      // Without a partner there is no row to look up and the tag stays.
      if (!item->splitPartnerGuid) continue;
      key = *item->splitPartnerGuid;
    }
    const std::optional<LocalStoreTabRow> row = GetRow(context_.local_store, key);
    if (!row) continue;
    // Take linked rows A and B where the store answers A for both. A tab tagged pane 0 of B has
    // key B, which differs from A, and becomes pane 1 of A. One tagged pane 1 of B has key A and
    // becomes pane 0 of A. Pane 1 of A has key B and comes out unchanged.
    const std::string expected = SplitMemberIdAt(row->id, row->id != key ? 1 : 0);
    if (expected != tab.tag) fixes.emplace_back(tab.tab_id, expected);
  }
  // Each binding change replaces the window's cache entry: apply after the walk.
  for (const auto& [tab, expected] : fixes) BindTab(window, tab, expected);
  // Correct bindings cause no refresh, so repeating the repair on a window in order costs only the
  // walk. The stored rows do not change here, so the listeners are not notified.
  if (!fixes.empty()) NotifyCallbacks(context_.shell_table.shells());
}

}  // namespace ixo_client
