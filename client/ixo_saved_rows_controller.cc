// Saved rows from live tabs (pinning and bookmarking tabs and splits, opening
// a row as tabs, converting between pinned and bookmark, the tabs bound to a
// row) and the saved rows of a Space as the sidebar lists them. Rows live in
// the data account's LocalStore; a live tab names its row by its binding text.
// A multi-step change that fails part way takes back its own steps, so no tab
// is ever left bound to a row that is gone.
#include "ixo_saved_rows_controller.h"

#include <climits>
#include <set>

#include "ixo_bookmark_store_search.h"
#include "ixo_coordinator_context.h"
#include "ixo_coordinator_events.h"
#include "ixo_encoding.h"
#include "ixo_engine_pixels.h"
#include "ixo_engine_window_cache.h"
#include "ixo_local_store.h"
#include "ixo_neighbour_services.h"
#include "ixo_shell_table.h"
#include "ixo_space_kinds.h"
#include "ixo_space_undo.h"
#include "ixo_split_member_id.h"
#include "ixo_windows_controller.h"

namespace ixo_client {

namespace {

// Keeps the favicon in the text form TabRowFields read it in, with its size beside it;
// StoreSplitPanes hands the result to SetRowExtraPanes.
ExtraPane PaneOf(const IxoSavedRowsController::TabRowFieldsRecord& fields) {
  ExtraPane pane;
  pane.url = fields.url;
  pane.title = fields.title;
  pane.favicon = fields.favicon;
  pane.faviconWidth = fields.faviconWidth;
  pane.faviconHeight = fields.faviconHeight;
  return pane;
}

// The layout a split row of the tab's live split keeps; "" for a tab in no split.
std::string SplitLayoutOf(const EngineWindowCache& cache, ixo_framework::WindowId window,
                          ixo_framework::TabId tab) {
  const ixo_framework::WindowSnapshotSplit* split = cache.FindEntryForTab(window, tab);
  if (!split) return std::string();
  // Layout 1 gives "horizontal" and every other value gives "vertical". The same words go back to
  // the engine's CreateSplit when OpenRowTabs reopens the row, so the two ends must agree on them.
  return split->layout == 1 ? "horizontal" : "vertical";
}

}  // namespace

namespace {

// The field itself when the row may give it up, else a copy of it.
template <bool kMove, typename T>
decltype(auto) Pass(T& value) {
  // Both branches yield a reference, which decltype(auto) preserves, so nothing is copied or moved
  // until the caller assigns the result. With kMove the source field is left unspecified after
  // that assignment, so a caller may take each field once and must not read it again.
  if constexpr (kMove) {
    return std::move(value);
  } else {
    return static_cast<const T&>(value);
  }
}

// One body serves both overloads of SidebarRowFromStoreRow. Stored is deduced as const for the
// copying form and as non-const for the moving one, and kMove alone decides which happens, because
// `stored` is an lvalue here in either case.
template <bool kMove, typename Stored>
SidebarRow ToSidebarRow(Stored& stored) {
  // The pixels come checked against their size; a size without them is none.
  auto take = [](auto& pixels, int32_t width, int32_t height, std::vector<uint8_t>* out,
                 int32_t* out_width, int32_t* out_height) {
    // Returning early leaves the row's own default size in place, so a width read later, as in
    // FillRowFavicon, belongs to pixels the row really holds. The test has to come before Pass,
    // which may empty the vector.
    if (pixels.empty()) return;
    *out = Pass<kMove>(pixels);
    *out_width = width;
    *out_height = height;
  };
  SidebarRow row;
  row.id = Pass<kMove>(stored.id);
  row.title = Pass<kMove>(stored.title);
  row.url = Pass<kMove>(stored.url);
  row.isFolder = stored.kind == kItemFolder;
  row.secondaryUrl = Pass<kMove>(stored.secondaryUrl);
  row.secondaryTitle = Pass<kMove>(stored.secondaryTitle);
  row.icon = Pass<kMove>(stored.icon);
  row.layout = Pass<kMove>(stored.layout);
  take(stored.faviconPixels, stored.faviconWidth, stored.faviconHeight, &row.favicon,
       &row.faviconWidth, &row.faviconHeight);
  take(stored.secondaryFaviconPixels, stored.secondaryFaviconWidth, stored.secondaryFaviconHeight,
       &row.secondaryFavicon, &row.secondaryFaviconWidth, &row.secondaryFaviconHeight);
  // Order matters: the entry at index i is pane i + 2 of the split, after the row's own page and
  // its secondary one, and the binding texts of live tabs count the same way.
  for (auto& pane : stored.extraPanes) {
    SidebarRowPane entry;
    entry.url = Pass<kMove>(pane.url);
    entry.title = Pass<kMove>(pane.title);
    take(pane.faviconPixels, pane.faviconWidth, pane.faviconHeight, &entry.favicon,
         &entry.faviconWidth, &entry.faviconHeight);
    row.extraPanes.push_back(std::move(entry));
  }
  return row;
}

}  // namespace

IxoSavedRowsController::IxoSavedRowsController(IxoCoordinatorContext& context,
                                               IxoSavedRowsControllerHost& host,
                                               IxoWindowsController& windows,
                                               IxoTabClearingController& clearing)
    : context_(context),
      host_(host),
      windows_(windows),
      clearing_(clearing),
      space_rows_(context.local_store) {}

// Copies, for callers that still need the stored row afterwards: RowsWithFavicons and
// FolderSidebarRows read its URL or id again once the sidebar row is built.
SidebarRow SidebarRowFromStoreRow(const LocalStoreTabRow& stored) {
  return ToSidebarRow<false>(stored);
}

// Takes the strings and pixel buffers out of the row. The explicit true is needed because a named
// rvalue reference is itself an lvalue, so the template could not tell from the argument that the
// row may be emptied.
SidebarRow SidebarRowFromStoreRow(LocalStoreTabRow&& stored) {
  return ToSidebarRow<true>(stored);
}

// --- Saved rows from live tabs ------------------------------------------------------

void IxoSavedRowsController::TabRowFields(WindowId window, TabId tab, TabRowFieldsRecord* out) {
  // A tab the cache does not know leaves `out` untouched. Callers pass a fresh record and take a
  // URL that is still empty as "this tab cannot be saved".
  const WindowSnapshotTab* cached = context_.window_cache.FindTab(window, tab);
  if (!cached) return;
  out->title = cached->title;
  out->url = cached->url;
  TabFaviconBase64(context_.framework, window, tab, &out->favicon, &out->faviconWidth,
                   &out->faviconHeight);
}

// Lists the panes of the live split beyond the two named tabs, in pane order. For panes 5, 8, 9,
// 12 with first 5 and second 9 the result is 8, 12.
std::vector<TabId> IxoSavedRowsController::ExtraPanesOfSplit(WindowId window, TabId first,
                                                             TabId second) const {
  const WindowSnapshotSplit* split = context_.window_cache.FindEntryForTab(window, first);
  if (!split) return {};
  std::vector<TabId> panes(split->pane_tabs.begin(), split->pane_tabs.end());
  // With fewer than two listed panes the split is described by its primary and secondary tab
  // instead; that pair then fails the size test below, so such a split has no extra panes.
  if (panes.size() < 2) panes = {split->primary_tab, split->secondary_tab};
  // The second tab must sit in the same split as the first. Otherwise the other panes of the first
  // tab's split would be stored in a row that pairs it with an unrelated tab.
  if (panes.size() <= 2 || std::find(panes.begin(), panes.end(), second) == panes.end()) return {};
  std::vector<TabId> extra;
  for (TabId tab : panes) {
    if (tab != first && tab != second) extra.push_back(tab);
  }
  return extra;
}

// The folder counts for bookmarks alone; a pinned row ignores it. An empty result means that no
// row was added, and callers then have nothing to take back.
std::string IxoSavedRowsController::AddRowFromTab(const std::string& profile,
                                                  const std::string& space, bool as_bookmark,
                                                  const std::string& folder_id,
                                                  const TabRowFieldsRecord& first) {
  return as_bookmark ? AddBookmarkRow(context_.local_store, profile, space, folder_id, first.title,
                                      first.url, /*isFolder=*/false, first.favicon,
                                      first.faviconWidth, first.faviconHeight)
                     : AddPinnedRow(context_.local_store, profile, space, first.title, first.url,
                                    first.favicon, first.faviconWidth, first.faviconHeight);
}

// Turns the plain row just added for the first tab into a split row. On success `extra` lists the
// further tabs in the order their panes were stored, so extra[i] is member i + 2 of the row. On
// failure the row has been deleted and the caller must drop its id.
bool IxoSavedRowsController::StoreSplitPanes(WindowId window, const std::string& row_id,
                                             TabId first_tab, TabId second_tab,
                                             const TabRowFieldsRecord& second,
                                             std::vector<TabId>* extra) {
  std::vector<ExtraPane> panes;
  extra->clear();
  for (TabId pane_tab : ExtraPanesOfSplit(window, first_tab, second_tab)) {
    TabRowFieldsRecord fields;
    TabRowFields(window, pane_tab, &fields);
    // A pane without a URL is left out of both lists, which keeps them aligned. If the extra tabs
    // are 8 and 12 and 8 has no URL, 12 is stored as the first extra pane and later bound as
    // member 2, not 3.
    if (fields.url.empty()) continue;
    panes.push_back(PaneOf(fields));
    extra->push_back(pane_tab);
  }
  // A split row without its second pane would be a different row: take the
  // new row back rather than leave half of it.
  if (!MakeSplitRow(context_.local_store, row_id, second.url, second.title, second.favicon,
                    second.faviconWidth, second.faviconHeight) ||
      !SetRowExtraPanes(context_.local_store, row_id, panes)) {
    (void)DeleteRow(context_.local_store, row_id);
    // Emptied so that a caller cannot go on to bind tabs to the deleted row.
    extra->clear();
    return false;
  }
  return true;
}

// Returns the id of the new row, or an empty string when nothing was saved. The order is: read the
// tabs, add the row, add the split panes, place the row, and bind the tabs last, so that a binding
// never names a row whose panes failed to store.
std::string IxoSavedRowsController::SaveTabAsRow(int64_t shell_window_id, TabId tab,
                                                 TabId second_tab, bool as_bookmark,
                                                 const std::string& folder_id, int32_t index,
                                                 bool bind) {
  std::string profile, space;
  if (!context_.framework || !windows_.SpaceAndProfileOfWindow(shell_window_id, &profile, &space)) {
    return {};
  }
  const WindowId window = windows_.EngineWindowOfShell(shell_window_id);
  // No second tab, or the same tab named twice, makes a plain row here; SaveSplitAsRow treats the
  // latter as a split.
  const bool split = second_tab > 0 && second_tab != tab;
  TabRowFieldsRecord first, second;
  TabRowFields(window, tab, &first);
  if (split) TabRowFields(window, second_tab, &second);
  // Checked before the store is touched, so a tab that cannot be saved leaves no row behind.
  if (first.url.empty() || (split && second.url.empty())) return {};
  const std::string layout =
      split ? SplitLayoutOf(context_.window_cache, window, tab) : std::string();
  const std::string row_id = AddRowFromTab(profile, space, as_bookmark, folder_id, first);
  if (row_id.empty()) return {};
  std::vector<TabId> extra;
  if (split) {
    if (!StoreSplitPanes(window, row_id, tab, second_tab, second, &extra)) return {};
    // An empty layout means the tabs are not in a live split. The row's layout is then left alone,
    // and OpenRowTabs falls back to "vertical" if it finds none stored.
    if (!layout.empty()) (void)SetRowLayout(context_.local_store, row_id, layout);
  }
  // A negative index leaves the row where the store put it. The result is ignored because a row in
  // another place is still a saved row.
  if (index >= 0) (void)MoveRowToIndex(context_.local_store, row_id, index);
  if (bind) {
    // The first tab carries the bare row id, the second is member 1 and the extra tabs count on
    // from 2. With two extra tabs the split is bound as the row id and members 1, 2 and 3.
    BindTab(window, tab, row_id);
    if (split) {
      BindTab(window, second_tab, SplitMemberIdAt(row_id, 1));
      for (size_t i = 0; i < extra.size(); ++i) {
        BindTab(window, extra[i], SplitMemberIdAt(row_id, static_cast<int>(i) + 2));
      }
    }
  }
  NotifyCallbacks(context_.shell_table.shells());
  return row_id;
}

// The tab verbs' way of storing two live tabs as one split row, whichever
// tabs they name (the same tab twice included).
void IxoSavedRowsController::SaveSplitAsRow(int64_t shell_window_id, TabId tab_a, TabId tab_b,
                                            bool as_bookmark, int32_t index, bool bind) {
  std::string profile, space;
  if (!context_.framework || !windows_.SpaceAndProfileOfWindow(shell_window_id, &profile, &space)) {
    return;
  }
  const WindowId window = windows_.EngineWindowOfShell(shell_window_id);
  TabRowFieldsRecord a, b;
  TabRowFields(window, tab_a, &a);
  TabRowFields(window, tab_b, &b);
  // Both pages are required before anything is written; if one is missing, neither the store nor
  // the shells hear of the call.
  if (a.url.empty() || b.url.empty()) return;
  const std::string layout = SplitLayoutOf(context_.window_cache, window, tab_a);
  // The empty folder id means that a bookmark made this way is not filed in any folder.
  const std::string row_id = AddRowFromTab(profile, space, as_bookmark, std::string(), a);
  std::vector<TabId> extra;
  // StoreSplitPanes runs only on a row that was really added. If it fails it has already deleted
  // the row, so the placing and binding below must stay inside this branch.
  if (!row_id.empty() && StoreSplitPanes(window, row_id, tab_a, tab_b, b, &extra)) {
    // Pinned rows always keep their live tabs bound.
    const bool binding = bind || !as_bookmark;
    if (binding) {
      for (size_t i = 0; i < extra.size(); ++i) {
        BindTab(window, extra[i], SplitMemberIdAt(row_id, static_cast<int>(i) + 2));
      }
    }
    if (index >= 0) (void)MoveRowToIndex(context_.local_store, row_id, index);
    if (!layout.empty()) (void)SetRowLayout(context_.local_store, row_id, layout);
    if (binding) {
      BindTab(window, tab_a, row_id);
      BindTab(window, tab_b, SplitMemberIdAt(row_id, 1));
    }
  }
  // Reached whether or not the row was stored; only the early returns above skip it.
  NotifyCallbacks(context_.shell_table.shells());
}

// Returns the first tab, or 0 when nothing could be opened. Once the first tab exists, later
// failures just end the work early: the tabs opened so far stay open and bound, and the first one
// is still returned.
TabId IxoSavedRowsController::OpenRowTabs(WindowId window, const std::string& row_id) {
  const std::optional<LocalStoreTabRow> row = GetRow(context_.local_store, row_id);
  if (!context_.framework || !row || row->url.empty() || row->kind == kItemFolder) return 0;
  TabId first = 0;
  context_.framework->OpenTab(&first, window, row->url.c_str());
  if (first < 1) return 0;
  // Each tab is bound as soon as it opens, so every early return below leaves the open tabs tied
  // to their row.
  BindTab(window, first, row_id);
  if (row->secondaryUrl.empty()) return first;
  TabId second = 0;
  context_.framework->OpenTab(&second, window, row->secondaryUrl.c_str());
  if (second <= 0) return first;
  BindTab(window, second, SplitMemberIdAt(row_id, 1));
  const char* made = context_.framework->CreateSplit(
      window, first, second, row->layout.empty() ? "vertical" : row->layout.c_str());
  // Building a std::string from a null pointer is undefined, so null becomes empty here. The copy
  // also keeps the id usable across the engine calls in the loop.
  const std::string split_id = made ? made : "";
  // Without a split there is nothing to add the extra panes to, so they are not opened; the two
  // tabs stay side by side in the strip as members of the row.
  if (split_id.empty()) return first;
  for (size_t i = 0; i < row->extraPanes.size(); ++i) {
    TabId pane = 0;
    context_.framework->OpenTab(&pane, window, row->extraPanes[i].url.c_str());
    if (pane <= 0) continue;
    // Taken from the stored index, not from the number of panes opened. If the first of two extra
    // panes fails to open, the second is still bound as member 3, which matches its place in the
    // row.
    const int position = static_cast<int>(i) + 2;
    BindTab(window, pane, SplitMemberIdAt(row_id, position));
    context_.framework->ActivateTab(window, first);
    context_.framework->AddTabToSplit(window, split_id.c_str(), pane, position);
  }
  return first;
}

// Builds a second row of the other kind, moves the live tabs over to it and then deletes the old
// one, so the row's id changes. False means the old row is still there with its tabs bound to it
// as far as the engine took the bindings back.
bool IxoSavedRowsController::ConvertRow(int64_t shell_window_id, const std::string& row_id,
                                        bool to_bookmark, const std::string& folder_id,
                                        int32_t index) {
  const std::optional<LocalStoreTabRow> old_row = GetRow(context_.local_store, row_id);
  if (!old_row) return false;
  const LocalStoreTabRow row = *old_row;
  // The row must be of the opposite kind. A folder, or a row that already has the wanted kind, is
  // refused before anything changes.
  if (row.kind != (to_bookmark ? kItemPinnedTab : kItemBookmark)) return false;
  std::string profile, space;
  if (!windows_.SpaceAndProfileOfWindow(shell_window_id, &profile, &space)) return false;
  // Must be collected before rebinding: once the tabs name the new row, a search for the old id
  // would no longer find them, and the way back would be lost.
  const std::vector<BoundTab> bound = TabsBoundToRow(row_id);
  const std::string new_id =
      to_bookmark
          ? AddBookmarkRow(context_.local_store, profile, space, folder_id, row.title, row.url,
                           /*isFolder=*/false, row.favicon, row.faviconWidth, row.faviconHeight)
          : AddPinnedRow(context_.local_store, profile, space, row.title, row.url, row.favicon,
                         row.faviconWidth, row.faviconHeight);
  if (new_id.empty()) return false;
  if (!row.secondaryUrl.empty() &&
      (!MakeSplitRow(context_.local_store, new_id, row.secondaryUrl, row.secondaryTitle,
                     row.secondaryFavicon, row.secondaryFaviconWidth, row.secondaryFaviconHeight) ||
       !SetRowExtraPanes(context_.local_store, new_id, row.extraPanes))) {
    (void)DeleteRow(context_.local_store, new_id);
    // No tab has been rebound yet, so deleting the new row undoes everything.
    return false;
  }
  if (!row.layout.empty()) (void)SetRowLayout(context_.local_store, new_id, row.layout);
  (void)MoveRowToIndex(context_.local_store, new_id, index < 0 ? INT_MAX : index);
  // Each tab keeps its pane number: a tab bound as member 2 of the old row becomes member 2 of the
  // new one.
  for (const BoundTab& b : bound) BindTab(b.window, b.tab, SplitMemberIdAt(new_id, b.pane));
  // The old row goes only once every live pane names the new one; otherwise
  // the panes return to the old row and the new one is taken back.
  bool all_moved = true;
  // Reads the bindings back from the cache, which works because BindTab refreshes the window after
  // each change. A tab that has since left the cache does not hold up the conversion.
  for (const BoundTab& b : bound) {
    const WindowSnapshotTab* tab = context_.window_cache.FindTab(b.window, b.tab);
    if (tab && tab->tag != SplitMemberIdAt(new_id, b.pane)) all_moved = false;
  }
  if (!all_moved) {
    for (const BoundTab& b : bound) BindTab(b.window, b.tab, SplitMemberIdAt(row_id, b.pane));
    // The new row goes only if no tab names it any more. Should a tab have refused the return, the
    // row stays, since deleting it would leave that tab bound to nothing.
    if (TabsBoundToRow(new_id).empty()) (void)DeleteRow(context_.local_store, new_id);
    NotifyCallbacks(context_.shell_table.shells());
    return false;
  }
  (void)DeleteRow(context_.local_store, row_id);
  NotifyCallbacks(context_.shell_table.shells());
  host_.NotifyListeners(kEventSavedRows);
  return true;
}

// Searches the cached windows, not just the caller's, because panes of one row may be open in
// several. The answer is as fresh as the cache, and a tag that does not parse as a member id
// counts as unbound.
std::vector<IxoSavedRowsController::BoundTab> IxoSavedRowsController::TabsBoundToRow(
    const std::string& row_id) const {
  std::vector<BoundTab> bound;
  for (WindowId window : context_.window_cache.WindowIds()) {
    const WindowSnapshot* snapshot = context_.window_cache.Find(window);
    if (!snapshot) continue;
    for (const WindowSnapshotTab& tab : snapshot->tabs) {
      std::string id;
      int pane = 0;
      if (ParseSplitMemberId(tab.tag, &id, &pane) && id == row_id) {
        bound.push_back({window, tab.tab_id, pane});
      }
    }
  }
  return bound;
}

// Clears the binding of each tab whose row is no longer live. The test uses the row id without the
// pane number, so all members of a lost split row are released together.
void IxoSavedRowsController::ClearStaleTabBindings() {
  if (!context_.framework) return;
  std::vector<std::pair<WindowId, TabId>> stale;
  for (WindowId window : context_.window_cache.WindowIds()) {
    const WindowSnapshot* snapshot = context_.window_cache.Find(window);
    if (!snapshot) continue;
    for (const WindowSnapshotTab& tab : snapshot->tabs) {
      std::string id;
      int pane = 0;
      if (ParseSplitMemberId(tab.tag, &id, &pane) && !RowIsLive(context_.local_store, id)) {
        stale.emplace_back(window, tab.tab_id);
      }
    }
  }
  // Done in a second pass because BindTab refreshes the cache, which could change the snapshot the
  // loops above are still walking.
  for (const auto& [window, tab] : stale) BindTab(window, tab, std::string());
}

// --- Saved rows of a Space for the sidebar ------------------------------------------

void IxoSavedRowsController::FillRowFavicon(int64_t shell_window_id, const std::string& url,
                                            SidebarRow& row) {
  if (!context_.framework || url.empty()) return;
  int32_t width = 0, height = 0;
  const uint32_t* pixels = context_.framework->GetFaviconPixels(
      windows_.EngineWindowOfShell(shell_window_id), url.c_str(), &width, &height);
  // The engine's icon wins only when it is wider than the stored one: 32 replaces 16, while 16
  // against 16 keeps the stored icon. When the engine reports no size the width stays 0 and the
  // row is left alone.
  if (width <= row.faviconWidth) return;
  std::vector<uint8_t> copy;
  // Copied to one side first, so a failed copy leaves the row with its old pixels and the size
  // that goes with them.
  if (!CopyEnginePixels(pixels, width, height, &copy)) return;
  row.favicon = std::move(copy);
  row.faviconWidth = width;
  row.faviconHeight = height;
}

std::vector<SidebarRow> IxoSavedRowsController::RowsWithFavicons(
    int64_t shell_window_id, const std::vector<LocalStoreTabRow>& stored_rows) {
  std::vector<SidebarRow> rows;
  for (const LocalStoreTabRow& stored : stored_rows) {
    rows.push_back(SidebarRowFromStoreRow(stored));
    FillRowFavicon(shell_window_id, stored.url, rows.back());
  }
  return rows;
}

std::vector<SidebarRow> IxoSavedRowsController::PinnedRowsOfWindow(int64_t shell_window_id) {
  std::string profile, space;
  if (!windows_.SpaceAndProfileOfWindow(shell_window_id, &profile, &space)) return {};
  // The pixel form is asked for because ToSidebarRow reads the stored pixels, not the text form of
  // the favicon.
  return RowsWithFavicons(shell_window_id, ListPinnedRows(context_.local_store, profile, space,
                                                          RowFaviconForm::kPixels));
}

std::vector<SidebarRow> IxoSavedRowsController::FolderRowsOfWindow(int64_t shell_window_id,
                                                                   const std::string& folder_id) {
  std::string profile, space;
  if (!windows_.SpaceAndProfileOfWindow(shell_window_id, &profile, &space)) return {};
  return FolderSidebarRows(shell_window_id, ListFolderRows(context_.local_store, profile, space,
                                                           folder_id, RowFaviconForm::kPixels));
}

// Does what RowsWithFavicons does and adds the time of last opening, which is held on the store
// item and not in the listed row.
std::vector<SidebarRow> IxoSavedRowsController::FolderSidebarRows(
    int64_t shell_window_id, const std::vector<LocalStoreTabRow>& stored_rows) {
  std::vector<SidebarRow> rows;
  for (const LocalStoreTabRow& stored : stored_rows) {
    rows.push_back(SidebarRowFromStoreRow(stored));
    FillRowFavicon(shell_window_id, stored.url, rows.back());
    // A row with no item, or one never marked by NoteRowOpened, keeps the default lastOpened.
    if (const LocalStoreItem* item = context_.local_store.FindItem(stored.id);
        item && item->lastSeen) {
      rows.back().lastOpened = *item->lastSeen;
    }
  }
  return rows;
}

bool IxoSavedRowsController::SearchBookmarksOfWindow(int64_t shell_window_id,
                                                     const std::wstring& lowered_query,
                                                     std::vector<BookmarkManagerRow>* out) {
  std::string profile, space;
  // A window without a Space counts as a search with no matches: `out` is left as it was and the
  // result is still true.
  if (!windows_.SpaceAndProfileOfWindow(shell_window_id, &profile, &space)) return true;
  // Only the matches ask the engine for their favicons.
  AppendStoredBookmarkMatches(
      context_.local_store, profile, space, lowered_query,
      [this, shell_window_id](const LocalStoreItem& item, SidebarRow* row) {
        // A folder has no page of its own, so there is no icon to ask for.
        if (item.type != kItemFolder) FillRowFavicon(shell_window_id, item.url, *row);
      },
      out);
  return true;
}

// Lists pinned rows first, then bookmarks and folders, with kind 0 for pinned, 1 for a bookmark
// and 2 for a folder. Favicons are not loaded, since the entries carry none.
std::vector<SavedItemEntry> IxoSavedRowsController::SavedItemsOfWindow(int64_t shell_window_id) {
  std::string profile, space;
  if (!windows_.SpaceAndProfileOfWindow(shell_window_id, &profile, &space)) return {};
  std::vector<SavedItemEntry> entries;
  auto add = [&entries](const LocalStoreTabRow& row, int32_t kind) {
    // The flag marks a split and the last number counts only panes past the second: a row of four
    // panes gives true and 2, a plain row false and 0.
    entries.push_back({row.id, kind, row.parentId, row.index, !row.secondaryUrl.empty(),
                       static_cast<int32_t>(row.extraPanes.size())});
  };
  for (const LocalStoreTabRow& row :
       ListPinnedRows(context_.local_store, profile, space, RowFaviconForm::kNone)) {
    add(row, 0);
  }
  for (const LocalStoreTabRow& row :
       ListSpaceBookmarkRows(context_.local_store, profile, space, RowFaviconForm::kNone)) {
    add(row, row.kind == kItemFolder ? 2 : 1);
  }
  return entries;
}

namespace {

// The profile of a Space the sidebar may list; false for unknown and
// incognito Spaces.
bool ListableSpace(IxoNeighbourServices& services, const std::string& space_id,
                   std::string* profile) {
  // The incognito test comes first, so for such a Space the manager is not asked and `profile`
  // stays unset.
  return !IsIncognitoSpaceId(space_id) && services.space_manager().FindSpace(space_id, profile);
}

}  // namespace

std::vector<SidebarRow> IxoSavedRowsController::WithSpaceFavicons(const std::string& space_id,
                                                                  std::vector<SidebarRow> rows) {
  const int64_t window = windows_.ShellWindowForSpace(space_id);
  for (SidebarRow& row : rows) FillRowFavicon(window, row.url, row);
  return rows;
}

std::vector<SidebarRow> IxoSavedRowsController::PinnedRowsOfSpace(const std::string& space_id) {
  std::string profile;
  if (!ListableSpace(context_.services, space_id, &profile)) return {};
  return WithSpaceFavicons(space_id, space_rows_.PinnedRows(profile, space_id));
}

std::vector<SidebarRow> IxoSavedRowsController::FolderRowsOfSpace(const std::string& space_id,
                                                                  const std::string& folder_id) {
  std::string profile;
  if (!ListableSpace(context_.services, space_id, &profile)) return {};
  return WithSpaceFavicons(space_id, space_rows_.FolderRows(profile, space_id, folder_id));
}

std::string IxoSavedRowsController::AddPinnedToSpace(const std::string& space_id,
                                                     const std::string& title,
                                                     const std::string& url) {
  std::string profile;
  if (!ListableSpace(context_.services, space_id, &profile) || url.empty()) return {};
  // A missing title falls back to the URL. The row is stored without an icon; when the Space is
  // listed, WithSpaceFavicons fills in whatever the engine has for the page.
  const std::string id = AddPinnedRow(context_.local_store, profile, space_id,
                                      title.empty() ? url : title, url, std::string(), 0, 0);
  if (!id.empty()) {
    NotifyCallbacks(context_.shell_table.shells());
    host_.NotifyListeners(kEventSavedRows);
  }
  return id;
}

std::string IxoSavedRowsController::AddBookmarkToSpace(const std::string& space_id,
                                                       const std::string& parent_folder_id,
                                                       const std::string& title,
                                                       const std::string& url, bool is_folder) {
  std::string profile;
  if (!ListableSpace(context_.services, space_id, &profile)) return {};
  // A folder needs a title and a bookmark needs a URL. That is why the fallback from title to URL
  // below can only take effect for a bookmark, and a URL given for a folder is dropped.
  if (is_folder ? title.empty() : url.empty()) return {};
  const std::string id = AddBookmarkRow(
      context_.local_store, profile, space_id, parent_folder_id, title.empty() ? url : title,
      is_folder ? std::string() : url, is_folder, std::string(), 0, 0);
  if (!id.empty()) {
    NotifyCallbacks(context_.shell_table.shells());
    host_.NotifyListeners(kEventSavedRows);
  }
  return id;
}

// Moves a pinned row to another Space, whose profile may differ too. A row of another kind, a move
// to the Space it is already in and an unlisted target are refused with nothing changed.
bool IxoSavedRowsController::MovePinnedRowToSpace(const std::string& row_id,
                                                  const std::string& space_id) {
  const std::optional<LocalStoreTabRow> row = GetRow(context_.local_store, row_id);
  if (!row || row->kind != kItemPinnedTab || row->spaceId == space_id) return false;
  std::string profile;
  if (!ListableSpace(context_.services, space_id, &profile)) return false;
  const std::vector<BoundTab> bound = TabsBoundToRow(row_id);
  const std::string new_id = context_.local_store.MovePinnedEntryToList(
      row_id, row->profileId, row->spaceId, profile, space_id, INT_MAX);
  if (new_id.empty()) return false;
  // If the store gave the moved row a new id, the live tabs would go on naming the old one, so
  // they are unbound and not carried over. If the id is unchanged their bindings still hold and
  // are kept.
  if (context_.framework && new_id != row_id) {
    for (const BoundTab& b : bound) BindTab(b.window, b.tab, std::string());
  }
  NotifyCallbacks(context_.shell_table.shells());
  host_.NotifyListeners(kEventSavedRows);
  return true;
}

void IxoSavedRowsController::NoteRowOpened(const std::string& row_id) {
  const LocalStoreItem* item = context_.local_store.FindItem(row_id);
  if (!item) return;
  const int64_t now = UnixTimeMs();
  // The partner's id is copied out before the first write, so nothing is read through `item` after
  // the store has changed. Both halves then get the same timestamp.
  const std::optional<std::string> linked =
      item->type == kItemPinnedTab ? item->splitPartnerGuid : std::nullopt;
  (void)context_.local_store.SetItemLastSeen(row_id, now);
  if (linked) (void)context_.local_store.SetItemLastSeen(*linked, now);
}

// The one place here that changes a tab's binding; an empty id clears it. The refresh makes the
// new tag visible in the cache at once, which ConvertRow's check and TabsBoundToRow depend on.
void IxoSavedRowsController::BindTab(WindowId window, TabId tab, const std::string& item_id) {
  if (!context_.framework) return;
  context_.framework->SetTabBinding(window, tab, item_id.c_str());
  context_.window_cache.Refresh(context_.framework, window);
}

}  // namespace ixo_client
