// The region order of a right click: top-bar buttons, bookmarks bar,
// extension slots, Space pips, group headers, tab rows, pinned tiles,
// bookmark rows, the sidebar's empty area. The context-menu key and the
// caption's right button come here too.
#include "ixo_shell_window_right_click.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "ixo_agent_tab_source.h"
#include "ixo_bookmark_menu.h"
#include "ixo_engine_window_cache.h"
#include "ixo_menu_bookmark_source.h"
#include "ixo_multi_selection_menu.h"
#include "ixo_navigation_menus.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_pinned_menu.h"
#include "ixo_shell_services.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_app_menu_host.h"
#include "ixo_shell_window_row_commands.h"
#include "ixo_shell_window_menus.h"
#include "ixo_space_kinds.h"
#include "ixo_tab_menu.h"
#include "ixo_tab_menu_commands.h"
#include "ixo_sidebar_area_menu.h"
#include "ixo_space_menus.h"
#include "ixo_spaces_strip.h"
#include "ixo_tab_group_menu.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;
using ixo_framework::WindowSnapshot;

// An empty or inverted rectangle holds no point.
bool Holds(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

bool Contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The left and top edges count and the right and bottom ones don't, so a rectangle from 0 to 10
// holds 0 and 9 but not 10, and two regions that share an edge can't both claim a point.
bool In(const RECT& r, POINT p) {
  return r.left < r.right && r.top < r.bottom && p.x >= r.left && p.x < r.right &&
         p.y >= r.top && p.y < r.bottom;
}

// Regions without items keep the index at -1; for the others it picks the slot, pip, row or
// history direction.
ChromeHit Hit(ChromeRightClickTarget target, int index = -1) {
  return ChromeHit{static_cast<int>(target), index};
}

// Gives the first row whose rowRect holds the point, or -1. The result indexes the same vector, so
// it stays valid just as long as that vector keeps its order.
template <typename Row>
int RowIndexAt(const std::vector<Row>& rows, POINT p) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (In(rows[i].rowRect, p)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// Regions are tested in a fixed order and the first that holds the point wins, so moving a test
// changes which menu opens where two regions overlap. The scene's layout must be set; its rows and
// pipAt may be missing, and those regions are then skipped.
ChromeHit ChromeRightClickAt(const ChromeScene& scene, POINT p) {
  using T = ChromeRightClickTarget;
  const IxoShellLayout& l = *scene.layout;
  if (In(l.sidebarToggle, p)) return Hit(T::kSidebarToggle);
  if (In(l.reload, p)) return Hit(T::kReloadMenu);
  // Back and forward share one target and are told apart by the index, 0 for back and 1 for
  // forward. OnChromeRightClick tests for 1, so both places must change together.
  if (In(l.back, p)) return Hit(T::kHistoryMenu, 0);
  if (In(l.forward, p)) return Hit(T::kHistoryMenu, 1);
  if (In(l.bookmarksBar, p)) return Hit(T::kBookmarksBar);
  // An icon's place depends on how many entries the shelf shows as well as on its own index, so
  // the count is passed for each one.
  for (int i = 0; i < scene.shelfEntries; ++i) {
    if (In(ShelfIconRect(l, i, scene.shelfEntries), p)) return Hit(T::kExtensionSlot, i);
  }
  // With the sidebar collapsed and no floating panel, the pips, rows and area below must not
  // answer for a sidebar that isn't shown. The buttons, bookmarks bar and shelf above are tested
  // before this and still answer.
  if (scene.sidebarCollapsed && !scene.sidebarFloating) return Hit(T::kNone);
  if (scene.pipAt) {
    if (const int pip = scene.pipAt(p); pip >= 0) return Hit(T::kSpacePip, pip);
  }
  // In an agent-driven window the rows and the empty area give no menu, but the pips tested just
  // above do. The toolbar targets are still returned too; the reload, history and bookmarks bar
  // handlers check for the agent themselves.
  if (scene.agentDriven) return Hit(T::kNone);
  if (const ChromeRows* rows = scene.rows) {
    // Headers are bare rectangles with no rowRect, so they can't go through RowIndexAt. They come
    // before the tab rows and win any overlap with them.
    for (size_t i = 0; i < rows->groupHeaders.size(); ++i) {
      if (In(rows->groupHeaders[i], p)) return Hit(T::kGroupHeader, static_cast<int>(i));
    }
    if (int i = RowIndexAt(rows->tabRows, p); i >= 0) return Hit(T::kTabRow, i);
    if (int i = RowIndexAt(rows->pinnedRows, p); i >= 0) return Hit(T::kPinnedRow, i);
    if (int i = RowIndexAt(rows->bookmarkRows, p); i >= 0) return Hit(T::kBookmarkRow, i);
  }
  // Horizontal tabs run from their left edge to their limit in the title band
  // (the Spaces strip has no row of its own there).
  const RECT tabStrip{l.tabsLeft, l.tabsTop, l.tabsLimit, l.titleBand.bottom};
  // The area is the fallback once no header or row has claimed the point, so a click between two
  // rows lands here.
  const bool area = l.horizontalTabs ? In(tabStrip, p)
                                     : (p.x < l.sidebar.right && p.x >= l.sidebar.left &&
                                        p.y >= l.sidebar.top && p.y < l.sidebar.bottom);
  return area ? Hit(T::kSidebarArea) : Hit(T::kNone);
}


// Panes are numbered from 1, and 0 means the row isn't a split or the point is on none of its
// panes. With three pane rectangles, a point in the last one is found at i = 2 and gives 3. The
// first pane is tested last, so a later pane wins where it overlaps the first.
int SplitRowPaneAt(const SidebarTabRow& row, POINT p) {
  if (row.split < 0) return 0;
  for (size_t i = 1; i < row.paneRects.size(); ++i) {
    if (Holds(row.paneRects[i], p)) return 1 + static_cast<int>(i);
  }
  return !row.paneRects.empty() && Holds(row.paneRects[0], p) ? 1 : 0;
}

// Ids come out in pane order with unset ones left out, so a position in the result is not a pane
// number: a tab id of 12, a second pane of 0 and further ids 15 and 0 give 12, 15. A row that
// isn't live gives nothing, even if it still carries ids.
std::vector<int32_t> SavedRowTabIds(const SidebarItemRow& row) {
  std::vector<int32_t> ids;
  if (!row.liveTab) return ids;
  if (row.tabId > 0) ids.push_back(row.tabId);
  if (row.secondPane.tabId > 0) ids.push_back(row.secondPane.tabId);
  for (int tab : row.furtherTabIds) {
    if (tab > 0) ids.push_back(tab);
  }
  return ids;
}

// Turns a drawn tab row into the entry the menus work on. The snapshot may be null; the entry then
// has no group token, and ShowTabMenu treats the row as ungrouped.
TabSelectionEntry TabRowEntry(const SidebarTabRow& row, const WindowSnapshot* snapshot) {
  TabSelectionEntry entry;
  entry.key = row.key.ToString();
  entry.rowRect = row.rect;
  // A split index alone isn't enough: a row with one pane is handled as a plain tab.
  entry.isSplit = row.split >= 0 && row.panes.size() >= 2;
  for (size_t i = 0; i < row.panes.size(); ++i) {
    const SidebarPane& pane = row.panes[i];
    const std::string url = WideToUtf8(pane.url);
    if (i == 0) {
      entry.firstTabId = pane.tabId;
      entry.title = pane.title;
      entry.url = url;
    } else if (!entry.isSplit) {
      // A plain row is described by its first pane alone, so further panes are ignored.
      break;
    } else if (i == 1) {
      entry.secondTabId = pane.tabId;
      entry.secondUrl = url;
    } else {
      // The first two panes have fields of their own and the lists start at the third. A split of
      // four fills firstTabId, secondTabId and two entries in each list, so furtherTabIds[0] and
      // paneUrls[0] both belong to the third pane.
      entry.furtherTabIds.push_back(pane.tabId);
      entry.paneUrls.push_back(url);
    }
  }
  if (snapshot) {
    for (const ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) {
      // The group is that of the row's first tab. The test for a positive id keeps a row without a
      // real tab from picking up a group.
      if (tab.tab_id == entry.firstTabId && entry.firstTabId > 0) entry.groupToken = tab.group_token;
    }
  }
  return entry;
}

// Pinned tiles and bookmark rows both pass through here. The key tells folders from cells, while
// guid holds the bare item id, which is what the sidebar's saved-row selection is compared with.
TabSelectionEntry SavedRowEntry(const SidebarItemRow& row) {
  TabSelectionEntry entry;
  entry.key = (row.folder ? SidebarItemKey::Folder(row.itemId) : SidebarItemKey::Cell(row.itemId))
                  .ToString();
  entry.guid = row.itemId;
  entry.title = row.title;
  entry.url = row.url;
  entry.secondUrl = row.secondUrl;
  entry.paneUrls = row.furtherUrls;
  entry.layout = row.layout;
  entry.customIcon = row.icon;
  entry.isFolder = row.folder;
  entry.isSplit = row.split;
  entry.hasLiveTabs = row.liveTab;
  entry.rowRect = row.rect;
  // The ids come from the live panes, so this list is empty whenever hasLiveTabs is false.
  entry.liveTabIds = SavedRowTabIds(row);
  return entry;
}

// Falls back to the first colour when there is no snapshot, the token is unknown or the group's
// colour index is past the table. With a table of three, index 2 is the last that counts and 3
// gives the first colour. The table must not be empty, as the fallback reads its front.
COLORREF GroupColorIn(const WindowSnapshot* snapshot, const std::string& token) {
  const std::vector<TabGroupColor>& colors = TabGroupColors();
  if (snapshot) {
    for (const ixo_framework::WindowSnapshotGroup& group : snapshot->groups) {
      if (group.group_token == token && group.color < colors.size()) {
        return colors[group.color].value;
      }
    }
  }
  return colors.front().value;
}

// Decides without acting, and OnSpacePipRightClick carries it out. An agent's pip returns early,
// so it neither switches nor opens the area menu. The current Space's pip opens the menu without a
// switch, and in an incognito window another Space's pip switches without a menu.
PipRightClick PipRightClickOf(const SpacePip& pip, const std::string& currentSpaceId,
                              bool incognitoWindow) {
  PipRightClick action;
  if (pip.isAgent) {
    action.finishTaskMenu = true;
    return action;
  }
  action.switchSpace = pip.id != currentSpaceId;
  action.areaMenu = !incognitoWindow;
  return action;
}

// What a right click sees of the sidebar, copied at the click.
struct IxoShellWindowRightClick::Rows {
  ChromeRows rows;
  // The tabs run parallel to rows.tabRows, and the groups to rows.groupHeaders, so one hit index
  // serves both. Without a sidebar view these two vectors stay empty while rows may not be, which
  // is why users check the index against each vector's own size.
  std::vector<SidebarTabRow> tabs;
  std::vector<SidebarGroupHeaderInfo> groups;
  SidebarMultiSelection selection;

  // Tab rows are matched by sidebar key and saved rows by guid. The result follows the order of
  // the rows on screen, not the order of selection, and pinned tiles are never part of it.
  MenuSelection Selected() const {
    MenuSelection out;
    // Bounded by both vectors, because tabs is empty when the rows came without a sidebar view.
    for (size_t i = 0; i < tabs.size() && i < rows.tabRows.size(); ++i) {
      const auto& keys = selection.tabRows;
      if (std::find(keys.begin(), keys.end(), tabs[i].key) != keys.end()) {
        out.tabs.push_back(rows.tabRows[i]);
      }
    }
    for (const TabSelectionEntry& row : rows.bookmarkRows) {
      if (Contains(selection.savedRows, row.guid)) out.savedRows.push_back(row);
    }
    return out;
  }
};

IxoShellWindowRightClick::IxoShellWindowRightClick(IxoShellWindowMenus& menus)
    : menus_(menus), shell_(menus.shell()) {}

IxoShellWindowRightClick::~IxoShellWindowRightClick() = default;

// Collects the sidebar's rows in the view's own order, which keeps the hit indexes, the drawn rows
// and the group list in step. Filtering or sorting one of the vectors here would send a click to
// the wrong row.
IxoShellWindowRightClick::Rows IxoShellWindowRightClick::RowsNow() {
  Rows now;
  IxoShellWindowHosts* hosts = shell_.hosts();
  IxoSidebarViewAccess* view = hosts ? hosts->sidebar_view() : nullptr;
  if (!view) {
    // A window without a sidebar view sees the rows it was given.
    now.rows = menus_.rows();
    return now;
  }
  now.tabs = view->TabRows();
  now.groups = view->GroupHeaders();
  now.selection = view->MultiSelection();
  // The group a row shows, from the record the sidebar was drawn from.
  const WindowSnapshot* snapshot = menus_.CoordinatorWindow(shell_.ActiveBrowserId());
  for (const SidebarTabRow& row : now.tabs) now.rows.tabRows.push_back(TabRowEntry(row, snapshot));
  for (const SidebarItemRow& row : view->PinnedTiles()) {
    now.rows.pinnedRows.push_back(SavedRowEntry(row));
  }
  for (const SidebarItemRow& row : view->BookmarkRows()) {
    now.rows.bookmarkRows.push_back(SavedRowEntry(row));
  }
  for (const SidebarGroupHeaderInfo& group : now.groups) now.rows.groupHeaders.push_back(group.rect);
  now.rows.anySelected = now.selection.any;
  return now;
}

// Runs before the layout and rows are read in OnChromeRightClick, so the hit test sees the sidebar
// after its hover is cleared and the folder preview is closed.
void IxoShellWindowRightClick::DismissBeforeRightClick() {
  IxoShellWindowHosts* hosts = shell_.hosts();
  if (!hosts) return;
  // Stops a tooltip that is still waiting from appearing over the menu.
  KillTimer(shell_.window_handle(), kTimerTooltip);
  // The tab card goes with its suppression, which needs to know it: taken
  // after the hover is cleared it would forget a card waiting to show.
  if (IxoShellHoverCards* cards = hosts->hover_cards()) cards->SuppressTabCardFirst();
  hosts->ClearSidebarHover();
  shell_.NotifyFieldFocus();
  if (FolderPreviewController* preview = hosts->folder_preview()) preview->Close();
  if (IxoShellHoverCards* cards = hosts->hover_cards()) cards->SuppressTabCard();
}

// Takes client coordinates. The context-menu key and the caption click end up here as well, so a
// menu is chosen the same way however it was asked for.
void IxoShellWindowRightClick::OnChromeRightClick(int x, int y) {
  if (!shell_.window_handle()) return;
  DismissBeforeRightClick();
  const POINT p{x, y};
  const IxoShellLayout layout = menus_.Layout();
  const Rows now = RowsNow();
  ChromeScene scene = menus_.Scene(layout);
  // The scene borrows the local rows, so it must not be kept beyond this call.
  scene.rows = &now.rows;
  IxoShellWindowHosts* hosts = shell_.hosts();
  IxoSpacesStrip* strip = hosts ? hosts->strip() : nullptr;
  // The callback holds a bare pointer to the strip and is used just for the hit test that follows.
  if (strip) scene.pipAt = [strip](POINT at) { return static_cast<int>(strip->PipAt(at)); };
  const ChromeHit hit = ChromeRightClickAt(scene, p);
  const WindowId active = shell_.ActiveBrowserId();
  // A hit without an index becomes the largest size, so each bounds check below fails for it and
  // no item is read.
  const size_t index = hit.index < 0 ? SIZE_MAX : static_cast<size_t>(hit.index);
  switch (static_cast<ChromeRightClickTarget>(hit.target)) {
    case ChromeRightClickTarget::kSidebarToggle:
      ShowSidebarToggleMenu(p);
      return;
    case ChromeRightClickTarget::kReloadMenu: {
      // The reload menu acts on the focused pane beside the page when there is one, and otherwise
      // on the active page.
      const WindowId pane = menus_.MapToFocusedPane(active);
      const WindowId target = pane > 0 ? pane : active;
      if (!menus_.Framework() || target <= 0 || menus_.IsAgentDriven()) return;
      // No reload menu while the page the address field shows loads (a
      // focused peek over the page is that page).
      if (IxoOmniboxSessionAccess* session = shell_.omnibox_session();
          session && session->IsActiveTabLoading()) {
        return;
      }
      if (!menus_.Framework()->CanShowReloadMenu(target)) return;
      const IxoMenuPick pick = menus_.ShowItems(BuildReloadMenu(), p, TPM_RIGHTBUTTON);
      if (!pick.id.empty()) RunReloadCommand(menus_.row_commands(), target, pick);
      return;
    }
    case ChromeRightClickTarget::kHistoryMenu: {
      if (!menus_.Framework() || active <= 0 || menus_.IsAgentDriven()) return;
      const bool forward = hit.index == 1;
      // The menu follows the history the button shows, not what the engine
      // would list beyond it.
      const WindowSnapshot* shown =
          shell_.params().cache ? shell_.params().cache->Find(active) : nullptr;
      // A disabled button shows no menu, and neither does a window that has no snapshot in the
      // cache.
      if (!shown || !(forward ? shown->can_go_forward : shown->can_go_back)) return;
      WindowId target = menus_.MapToFocusedPane(active);
      const bool secondary = target > 0;
      // The active tab's side surface takes the step before the page lists
      // its entries.
      if (!secondary && shell_.NavigateSurface(forward)) return;
      if (!secondary) target = active;
      const char* json = menus_.Framework()->NavigationEntriesJson(target, forward);
      // The window's own flag: an incognito Space of a normal window keeps
      // the full history.
      const std::vector<IxoMenuItem> items =
          BuildNavigationHistoryMenu(json ? json : "", menus_.Framework(), target,
                                     /*incognito=*/shell_.params().incognito);
      if (items.empty()) return;
      const IxoMenuPick pick = menus_.ShowItems(items, p, TPM_RIGHTBUTTON);
      // The window can close while the menu is up, so the handle is tested again before a command
      // runs. The other menus below follow the same rule.
      if (pick.id.empty() || !shell_.window_handle()) return;
      if (pick.id == "nav.showFullHistory") {
        menus_.commands().Execute(IxoCommand::kShowFullHistory);
        return;
      }
      // The modifier keys are read after the menu returns, so what counts is what is held when the
      // entry is chosen, not when the button was clicked.
      const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
      RunHistoryEntryCommand(menus_.row_commands(), target,
                             HistoryEntryDisposition(secondary, ctrl, shift), pick);
      return;
    }
    case ChromeRightClickTarget::kBookmarksBar:
      OnBookmarksBarRightClick(p);
      return;
    case ChromeRightClickTarget::kExtensionSlot:
      shell_.ShowExtensionMenuAt(layout, p);
      return;
    case ChromeRightClickTarget::kSpacePip:
      if (strip && index < strip->pips().size()) {
        // Copied, because handling the click may switch Space and so rebuild the strip's pips
        // while the id is still needed for the area menu.
        const SpacePip pip = strip->pips()[index];
        OnSpacePipRightClick(pip, p);
      }
      return;
    case ChromeRightClickTarget::kGroupHeader:
      if (index < now.groups.size()) {
        const SidebarGroupHeaderInfo& group = now.groups[index];
        const COLORREF color = GroupColorIn(menus_.CoordinatorWindow(active), group.groupId);
        ShowGroupMenu(p, group.groupId, group.title, color);
      }
      return;
    case ChromeRightClickTarget::kTabRow:
      if (index >= now.rows.tabRows.size()) return;
      // While anything is selected, a click on a tab row opens the menu of the selection, even if
      // that row is not part of it. Bookmark rows differ: they do so only when the clicked row is
      // among the counted ones.
      if (now.rows.anySelected) {
        ShowMultiSelectionMenu(now, p);
      } else {
        TabSelectionEntry row = now.rows.tabRows[index];
        // The pane under the pointer is known only when the sidebar's own row is at hand;
        // otherwise the entry keeps the pane value it came with.
        if (index < now.tabs.size()) row.clickedPane = SplitRowPaneAt(now.tabs[index], p);
        ShowTabMenu(now, row, p);
      }
      return;
    case ChromeRightClickTarget::kPinnedRow:
      if (index < now.rows.pinnedRows.size()) ShowPinnedMenu(now.rows.pinnedRows[index], p);
      return;
    case ChromeRightClickTarget::kBookmarkRow:
      if (index >= now.rows.bookmarkRows.size()) return;
      if (Contains(now.selection.countedRows, now.rows.bookmarkRows[index].guid)) {
        ShowMultiSelectionMenu(now, p);
      } else {
        ShowBookmarkMenu(now.rows.bookmarkRows[index], p);
      }
      return;
    case ChromeRightClickTarget::kSidebarArea:
      ShowSidebarAreaMenu(p);
      return;
    case ChromeRightClickTarget::kNone:
      return;
  }
}

// Goes through the same hit test as the mouse, so the anchor has to lie inside the focused row for
// that row's menu to open. False means no row has the focus and nothing was done.
bool IxoShellWindowRightClick::OnContextMenuKey() {
  IxoShellWindowHosts* hosts = shell_.hosts();
  IxoSidebarViewAccess* view = hosts ? hosts->sidebar_view() : nullptr;
  POINT at{};
  if (!view || !view->FocusedRowAnchor(&at)) return false;
  OnChromeRightClick(at.x, at.y);
  return true;
}

// The caption's right click arrives in screen coordinates. With a window present, the converted
// point is written even when the answer is false. The title band counts only while it carries the
// tabs; the strip's row counts in either layout.
bool IxoShellWindowRightClick::TakesCaptionPoint(POINT screen, POINT* client) {
  HWND hwnd = shell_.window_handle();
  if (!hwnd) return false;
  *client = screen;
  ScreenToClient(hwnd, client);
  const IxoShellLayout layout = menus_.Layout();
  return (layout.horizontalTabs && Holds(layout.titleBand, *client)) ||
         Holds(layout.stripRow, *client);
}

bool IxoShellWindowRightClick::OnCaptionRightClick(POINT screen) {
  POINT client{};
  if (!TakesCaptionPoint(screen, &client)) return false;
  OnChromeRightClick(client.x, client.y);
  return true;
}

// The result tells whether the point was on the bar, not whether a menu opened: an agent-driven
// window and the overflow chip both return true with nothing shown.
bool IxoShellWindowRightClick::OnBookmarksBarRightClick(POINT client) {
  if (!Holds(menus_.Layout().bookmarksBar, client)) return false;
  if (menus_.IsAgentDriven()) return true;
  IxoShellWindowHosts* hosts = shell_.hosts();
  IxoSidebarViewAccess* view = hosts ? hosts->sidebar_view() : nullptr;
  for (const BookmarkBarHit& chip : shell_.bookmark_hits()) {
    if (!Holds(chip.rect, client)) continue;
    // The chip's index points into the sidebar's bookmark rows, which may have grown shorter since
    // the chips were laid out, so it is checked before use. A chip that can't be matched takes the
    // click without a menu.
    if (chip.overflow || chip.index < 0 || !view ||
        static_cast<size_t>(chip.index) >= view->BookmarkRows().size()) {
      return true;
    }
    TabSelectionEntry row = SavedRowEntry(view->BookmarkRows()[chip.index]);
    // The entry is built from the sidebar's row but stands for the chip, so it takes the chip's
    // rectangle and drops the live tabs. ShowBookmarkMenu then looks up the media state for an
    // empty list of tabs.
    row.rowRect = chip.rect;
    row.hasLiveTabs = false;
    row.liveTabIds.clear();
    ShowBookmarkMenu(row, client);
    return true;
  }
  // Reached only when no chip held the point, so this is the menu of the bar's empty part.
  const IxoMenuPick pick = menus_.ShowItems(BuildBookmarksBarMenu(menus_.IsIncognito()), client, TPM_RIGHTBUTTON);
  if (!pick.id.empty() && shell_.window_handle()) RunBookmarksBarCommand(menus_.row_commands(), pick);
  return true;
}

void IxoShellWindowRightClick::OnSpacePipRightClick(const SpacePip& pip, POINT client) {
  const PipRightClick action =
      PipRightClickOf(pip, shell_.CurrentSpaceId(), shell_.params().incognito);
  if (action.finishTaskMenu) {
    ShowFinishTaskMenu(client, pip.taskId);
    return;
  }
  // The switch comes first, so the area menu opens over the Space it is about. The hosts and the
  // window handle are read after it, since they have to hold at that later moment.
  if (action.switchSpace) shell_.SwitchSpace(pip.id);
  IxoShellWindowHosts* hosts = shell_.hosts();
  if (action.areaMenu && hosts && shell_.window_handle()) {
    hosts->ShowSpaceAreaMenu(client, true, pip.id, false);
  }
}

void IxoShellWindowRightClick::ShowFinishTaskMenu(POINT client, const std::string& taskId) {
  const IxoMenuPick pick = menus_.ShowItems(BuildFinishTaskMenu(), client, 0);
  ShellPresentationServices* presentation = shell_.params().services.presentation;
  // A dismissed menu has no matching id, so the task goes on unless its one command was picked.
  if (pick.id != "agent.finish" || !presentation || !shell_.window_handle()) return;
  presentation->FinishAgentTask(taskId);
  menus_.row_commands().InvalidateModel();
}

// The group's tabs are looked up by token and the close flags are worked out for that whole set,
// so the directional items apply to what lies around the group rather than around one tab.
void IxoShellWindowRightClick::ShowGroupMenu(POINT client, const std::string& token,
                                        const std::wstring& title, COLORREF color) {
  const WindowId window = shell_.ActiveBrowserId();
  ShellPreferencesHost* preferences = menus_.StoredPreferences();
  const std::set<int> tabs = TabIdsOfGroup(menus_.CoordinatorWindow(window), token);
  const DirectionalCloseFlags flags = ComputeDirectionalCloseFlags(
      menus_.CoordinatorWindow(window), tabs, preferences && preferences->DirectionalTabClosing(),
      menus_.Layout().horizontalTabs, menus_.IsAgentDriven());
  const IxoMenuPick pick =
      menus_.ShowItems(BuildTabGroupMenu(TabGroupColorChoices(color), flags), client, TPM_RIGHTBUTTON);
  if (pick.id.empty() || !shell_.window_handle()) return;
  RunTabGroupCommand(menus_.row_commands(), window, token, title, pick);
}

// Works on the rows copied at the click, so the command gets the same selection that the menu was
// built for, even if the sidebar changes while the menu is open.
void IxoShellWindowRightClick::ShowMultiSelectionMenu(const Rows& now, POINT client) {
  const WindowId window = shell_.ActiveBrowserId();
  const MenuSelection selection = now.Selected();
  // The selection can be flagged while none of its rows are among those copied; there is then
  // nothing to act on.
  if (window <= 0 || (selection.tabs.empty() && selection.savedRows.empty())) return;
  const bool incognito = menus_.IsIncognito();
  IxoMenuBookmarkSource* source = menus_.row_commands().BookmarkSource();
  std::vector<IxoMenuChoice> folders;
  if (!incognito && source) folders = BookmarkFolderChoices(*source, menus_.ShellWindowId());
  std::vector<GroupHeader> groups;
  for (const SidebarGroupHeaderInfo& group : now.groups) groups.push_back({group.groupId, group.title});
  std::vector<std::string> rowTokens;
  // One token per row, empty for an ungrouped one. The empty string passed to GroupChoices below
  // says that the selection has no group of its own, where ShowTabMenu passes the clicked row's.
  for (const TabSelectionEntry& row : now.rows.tabRows) rowTokens.push_back(row.groupToken);
  const MultiSelectionMenuState state = MultiSelectionMenuStateOf(
      selection, incognito, std::move(folders), GroupChoices(groups, rowTokens, std::string()),
      OtherSpaceChoices(/*includeIncognito=*/false), source, menus_.ShellWindowId());
  const IxoMenuPick pick = menus_.ShowItems(BuildMultiSelectionMenu(state), client, TPM_RIGHTBUTTON);
  if (pick.id.empty() || !shell_.window_handle()) return;
  RunMultiSelectionCommand(menus_.row_commands(), window, selection, pick);
}

void IxoShellWindowRightClick::ShowPinnedMenu(const TabSelectionEntry& row, POINT client) {
  const WindowId window = shell_.ActiveBrowserId();
  std::wstring proposedTitle;
  // Has to run before the state is built, as it fills proposedTitle too. Whether each string is
  // empty sets what the menu is told, and the same strings go to the command, so the pick acts on
  // the address and title found when the menu opened.
  const std::string liveUrl = LiveUrlForReplace(row, menus_.CoordinatorWindow(window),
                                                menus_.IsIncognito(), &proposedTitle);
  const PinnedMenuState state = PinnedMenuStateOf(
      row, !liveUrl.empty(), !proposedTitle.empty(),
      RowMediaState(menus_.CoordinatorWindow(window), row.liveTabIds));
  const IxoMenuPick pick = menus_.ShowItems(BuildPinnedMenu(state), client, TPM_RIGHTBUTTON);
  if (pick.id.empty() || !shell_.window_handle()) return;
  RunPinnedMenuCommand(menus_.row_commands(), window, row, liveUrl, proposedTitle, pick);
}

void IxoShellWindowRightClick::ShowBookmarkMenu(const TabSelectionEntry& row, POINT client) {
  const WindowId window = shell_.ActiveBrowserId();
  std::wstring proposedTitle;
  const std::string liveUrl = LiveUrlForReplace(row, menus_.CoordinatorWindow(window),
                                                menus_.IsIncognito(), &proposedTitle);
  const BookmarkMenuState state =
      BookmarkMenuStateOf(row, !liveUrl.empty(), !proposedTitle.empty(),
                          RowMediaState(menus_.CoordinatorWindow(window), row.liveTabIds),
                          menus_.IsIncognito() ? std::vector<IxoMenuChoice>()
                                               : OtherSpaceChoices(/*includeIncognito=*/false));
  const IxoMenuPick pick = menus_.ShowItems(BuildBookmarkMenu(state), client, TPM_RIGHTBUTTON);
  if (pick.id.empty() || !shell_.window_handle()) return;
  RunBookmarkMenuCommand(menus_.row_commands(), window, row, liveUrl, proposedTitle, pick);
}

void IxoShellWindowRightClick::ShowSidebarToggleMenu(POINT client) {
  const bool collapsed = menus_.SidebarCollapsed();
  // Both items are listed and the check marks the present state: a collapsed sidebar checks the
  // second one. Dismissing the menu matches neither id and changes nothing.
  IxoMenuItem show = MakeCatalogItem("sidebar.show", "appMenu.showSidebar");
  show.checked = !collapsed;
  IxoMenuItem hide = MakeCatalogItem("sidebar.hide", "sidebar.hide");
  hide.checked = collapsed;
  const IxoMenuPick pick = menus_.ShowItems({show, hide}, client, TPM_RIGHTBUTTON);
  if (!shell_.window_handle()) return;
  if (pick.id == "sidebar.show") menus_.SetSidebarCollapsed(false);
  if (pick.id == "sidebar.hide") menus_.SetSidebarCollapsed(true);
}

void IxoShellWindowRightClick::ShowSidebarAreaMenu(POINT client) {
  if (IxoShellWindowHosts* hosts = shell_.hosts()) {
    // The same host menu as for a pip, but with the flag off and no Space id, since the click was
    // on the area and not on a pip.
    hosts->ShowSpaceAreaMenu(client, false, std::string(), false);
  }
}

// For callers that have an entry but no copy of the rows. It reads the rows afresh, since the
// split and group choices depend on the other rows as well as on this one.
void IxoShellWindowRightClick::ShowTabMenu(const TabSelectionEntry& row, POINT client) {
  ShowTabMenu(RowsNow(), row, client);
}

void IxoShellWindowRightClick::ShowTabMenu(const Rows& now, const TabSelectionEntry& row,
                                           POINT client) {
  const WindowId window = shell_.ActiveBrowserId();
  if (window <= 0) return;
  TabMenuState state;
  state.incognito = menus_.IsIncognito();
  state.isSplit = row.isSplit;
  state.paneCount = static_cast<int32_t>(row.RowTabs().size());
  state.inGroup = !row.groupToken.empty();
  if (IxoAgentTabSource* agents = shell_.params().agent_tabs) {
    state.agentTab = agents->IsAgentTab(row.firstTabId);
    // Control is asked about only for an agent's tab, so the flag stays false for ordinary tabs.
    state.userHasControl = state.agentTab && agents->UserHasControl(row.firstTabId);
  }
  state.splitBlocked = !row.extraId.empty();
  if (!state.isSplit && !state.splitBlocked) {
    std::vector<bool> current;
    // These flags line up index by index with now.rows.tabRows, and CanSplitWithCurrentRow gets
    // both, so neither may be filtered alone.
    for (const SidebarTabRow& tab : now.tabs) current.push_back(tab.active);
    state.canSplitWithCurrent = CanSplitWithCurrentRow(now.rows.tabRows, current, row.key);
  }
  const std::vector<int32_t> tabs = row.RowTabs();
  if (const ixo_framework::WindowSnapshot* snapshot = menus_.CoordinatorWindow(window)) {
    FillSplitMenuState(*snapshot, row, &state);
  }
  state.activePane = ActivePaneOf(row, menus_.row_commands().ActiveTabId());
  state.mediaState = RowMediaState(menus_.CoordinatorWindow(window), tabs);
  IxoMenuBookmarkSource* source = menus_.row_commands().BookmarkSource();
  // The source is part of the condition because the next line dereferences it.
  state.foldersAllowed = !state.isSplit && !state.incognito && source;
  if (state.foldersAllowed) state.folderChoices = BookmarkFolderChoices(*source, menus_.ShellWindowId());
  std::vector<GroupHeader> groups;
  for (const SidebarGroupHeaderInfo& group : now.groups) groups.push_back({group.groupId, group.title});
  std::vector<std::string> rowTokens;
  for (const TabSelectionEntry& other : now.rows.tabRows) rowTokens.push_back(other.groupToken);
  state.groupChoices = GroupChoices(groups, rowTokens, row.groupToken);
  if (!state.isSplit && !state.incognito) {
    // Incognito Spaces are offered here, while the bookmark and selection menus leave them out.
    state.spaceChoices = OtherSpaceChoices(/*includeIncognito=*/true);
  }
  ShellPreferencesHost* preferences = menus_.StoredPreferences();
  // The reference set holds all the tabs of a split row, so the close flags treat the split as one
  // unit.
  const std::set<int> reference(tabs.begin(), tabs.end());
  state.closeFlags = ComputeDirectionalCloseFlags(
      menus_.CoordinatorWindow(window), reference, preferences && preferences->DirectionalTabClosing(),
      menus_.Layout().horizontalTabs, menus_.IsAgentDriven());
  const IxoMenuPick pick = menus_.ShowItems(BuildTabMenu(state), client, TPM_RIGHTBUTTON);
  if (pick.id.empty() || !shell_.window_handle()) return;
  // The command gets the same state the menu was built from, so an item picked by position, such
  // as a folder or Space, is read against the list that was shown.
  RunTabMenuCommand(menus_.row_commands(), window, row, state, pick);
}

std::vector<IxoMenuChoice> IxoShellWindowRightClick::OtherSpaceChoices(bool includeIncognito) {
  // Without Space services or a sidebar model there is nothing to list, and the menus get an empty
  // set of choices.
  if (!menus_.app_menu_host().HasSpaceServices() || !shell_.params().sidebar_model) return {};
  std::vector<SpaceMenuRecord> spaces;
  for (const AppMenuSpaceRecord& r : menus_.app_menu_host().ListSpaceRecords()) {
    // Whether a Space is incognito is worked out from its id, as the flag isn't taken from the
    // record.
    spaces.push_back({r.id, r.name, r.profile, r.icon, IsIncognitoSpaceId(r.id)});
  }
  return SpaceChoices(spaces, shell_.CurrentSpaceId(), includeIncognito);
}

}  // namespace ixo_client
