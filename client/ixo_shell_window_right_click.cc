// The shell window's right clicks: the region under the point picks exactly
// one menu (top-bar buttons, bookmarks bar, extension slots, Space pips,
// group headers, tab rows, pinned tiles, bookmark rows, the sidebar's empty
// area), and the row menus get copies of the sidebar view's rows taken at the
// click. The context-menu key and the caption's right button come here too.
#include "ixo_shell_window_right_click.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "ixo_bookmark_menu.h"
#include "ixo_menu_bookmark_source.h"
#include "ixo_multi_selection_menu.h"
#include "ixo_navigation_menus.h"
#include "ixo_pinned_menu.h"
#include "ixo_shell_services.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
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

}  // namespace

int SplitRowPaneAt(const SidebarTabRow& row, POINT p) {
  if (row.split < 0) return 0;
  for (size_t i = 1; i < row.paneRects.size(); ++i) {
    if (Holds(row.paneRects[i], p)) return 1 + static_cast<int>(i);
  }
  return !row.paneRects.empty() && Holds(row.paneRects[0], p) ? 1 : 0;
}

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

TabSelectionEntry TabRowEntry(const SidebarTabRow& row, const WindowSnapshot* snapshot) {
  TabSelectionEntry entry;
  entry.key = row.key.ToString();
  entry.rowRect = row.rect;
  entry.isSplit = row.split >= 0 && row.panes.size() >= 2;
  for (size_t i = 0; i < row.panes.size(); ++i) {
    const SidebarPane& pane = row.panes[i];
    const std::string url = WideToUtf8(pane.url);
    if (i == 0) {
      entry.firstTabId = pane.tabId;
      entry.title = pane.title;
      entry.url = url;
    } else if (!entry.isSplit) {
      break;
    } else if (i == 1) {
      entry.secondTabId = pane.tabId;
      entry.secondUrl = url;
    } else {
      entry.furtherTabIds.push_back(pane.tabId);
      entry.paneUrls.push_back(url);
    }
  }
  if (snapshot) {
    for (const ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) {
      if (tab.tab_id == entry.firstTabId && entry.firstTabId > 0) entry.groupToken = tab.group_token;
    }
  }
  return entry;
}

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
  entry.liveTabIds = SavedRowTabIds(row);
  return entry;
}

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
struct IxoShellWindowMenus::RightClickRows {
  ChromeRows rows;
  std::vector<SidebarTabRow> tabs;
  std::vector<SidebarGroupHeaderInfo> groups;
  SidebarMultiSelection selection;

  MenuSelection Selected() const {
    MenuSelection out;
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

IxoShellWindowMenus::RightClickRows IxoShellWindowMenus::RowsNow() {
  RightClickRows now;
  IxoShellWindowHosts* hosts = shell_.hosts();
  IxoSidebarViewAccess* view = hosts ? hosts->sidebar_view() : nullptr;
  if (!view) {
    // A window without a sidebar view sees the rows it was given.
    now.rows = rows_;
    return now;
  }
  now.tabs = view->TabRows();
  now.groups = view->GroupHeaders();
  now.selection = view->MultiSelection();
  const WindowSnapshot* snapshot = CachedWindow(shell_.ActiveBrowserId());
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

void IxoShellWindowMenus::DismissBeforeRightClick() {
  IxoShellWindowHosts* hosts = shell_.hosts();
  if (!hosts) return;
  KillTimer(shell_.window_handle(), kTimerTooltip);
  hosts->CloseSidebarPopups();
  if (FolderPreviewController* preview = hosts->folder_preview()) preview->Close();
}

void IxoShellWindowMenus::OnChromeRightClick(int x, int y) {
  if (!shell_.window_handle()) return;
  DismissBeforeRightClick();
  const POINT p{x, y};
  const IxoShellLayout layout = Layout();
  const RightClickRows now = RowsNow();
  ChromeScene scene = Scene(layout);
  scene.rows = &now.rows;
  IxoShellWindowHosts* hosts = shell_.hosts();
  IxoSpacesStrip* strip = hosts ? hosts->strip() : nullptr;
  if (strip) scene.pipAt = [strip](POINT at) { return static_cast<int>(strip->PipAt(at)); };
  const ChromeHit hit = ChromeRightClickAt(scene, p);
  const WindowId active = shell_.ActiveBrowserId();
  const size_t index = hit.index < 0 ? SIZE_MAX : static_cast<size_t>(hit.index);
  switch (static_cast<ChromeRightClickTarget>(hit.target)) {
    case ChromeRightClickTarget::kSidebarToggle:
      ShowSidebarToggleMenu(p);
      return;
    case ChromeRightClickTarget::kReloadMenu: {
      if (!Framework() || active <= 0 || !Framework()->CanShowReloadMenu(active)) return;
      const IxoMenuPick pick = ShowItems(BuildReloadMenu(), p, TPM_RIGHTBUTTON);
      if (!pick.id.empty()) RunReloadCommand(*this, active, active, pick);
      return;
    }
    case ChromeRightClickTarget::kHistoryMenu: {
      if (!Framework() || active <= 0) return;
      const char* json = Framework()->NavigationEntriesJson(active, hit.index == 1);
      const std::vector<IxoMenuItem> items =
          BuildNavigationHistoryMenu(json ? json : "", Framework(), active, IsIncognito());
      if (items.empty()) return;
      const IxoMenuPick pick = ShowItems(items, p, TPM_RIGHTBUTTON);
      if (pick.id.empty() || pick.id == "nav.showFullHistory") return;
      const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
      RunHistoryEntryCommand(*this, active, active, HistoryEntryDisposition(false, ctrl, shift),
                             pick);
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
        const SpacePip pip = strip->pips()[index];
        OnSpacePipRightClick(pip, p);
      }
      return;
    case ChromeRightClickTarget::kGroupHeader:
      if (index < now.groups.size()) {
        const SidebarGroupHeaderInfo& group = now.groups[index];
        const COLORREF color = GroupColorIn(CachedWindow(active), group.groupId);
        ShowGroupMenu(p, group.groupId, group.title, color);
      }
      return;
    case ChromeRightClickTarget::kTabRow:
      if (index >= now.rows.tabRows.size()) return;
      if (now.rows.anySelected) {
        ShowMultiSelectionMenu(now, p);
      } else {
        TabSelectionEntry row = now.rows.tabRows[index];
        if (index < now.tabs.size()) row.clickedPane = SplitRowPaneAt(now.tabs[index], p);
        ShowTabMenu(row, p);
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

bool IxoShellWindowMenus::OnContextMenuKey() {
  IxoShellWindowHosts* hosts = shell_.hosts();
  IxoSidebarViewAccess* view = hosts ? hosts->sidebar_view() : nullptr;
  POINT at{};
  if (!view || !view->FocusedRowAnchor(&at)) return false;
  OnChromeRightClick(at.x, at.y);
  return true;
}

bool IxoShellWindowMenus::OnCaptionRightClick(POINT screen) {
  HWND hwnd = shell_.window_handle();
  if (!hwnd) return false;
  POINT client = screen;
  ScreenToClient(hwnd, &client);
  const IxoShellLayout layout = Layout();
  if (!(layout.horizontalTabs && Holds(layout.titleBand, client)) &&
      !Holds(layout.stripRow, client)) {
    return false;
  }
  OnChromeRightClick(client.x, client.y);
  return true;
}

bool IxoShellWindowMenus::OnBookmarksBarRightClick(POINT client) {
  if (!Holds(Layout().bookmarksBar, client)) return false;
  if (IsAgentDriven()) return true;
  IxoShellWindowHosts* hosts = shell_.hosts();
  IxoSidebarViewAccess* view = hosts ? hosts->sidebar_view() : nullptr;
  for (const BookmarkBarHit& chip : shell_.bookmark_hits()) {
    if (!Holds(chip.rect, client)) continue;
    if (chip.overflow || chip.index < 0 || !view ||
        static_cast<size_t>(chip.index) >= view->BookmarkRows().size()) {
      return true;
    }
    TabSelectionEntry row = SavedRowEntry(view->BookmarkRows()[chip.index]);
    row.rowRect = chip.rect;
    row.hasLiveTabs = false;
    row.liveTabIds.clear();
    ShowBookmarkMenu(row, client);
    return true;
  }
  const IxoMenuPick pick = ShowItems(BuildBookmarksBarMenu(IsIncognito()), client, 0);
  if (!pick.id.empty() && shell_.window_handle()) RunBookmarksBarCommand(*this, pick);
  return true;
}

void IxoShellWindowMenus::OnSpacePipRightClick(const SpacePip& pip, POINT client) {
  const PipRightClick action =
      PipRightClickOf(pip, shell_.CurrentSpaceId(), shell_.params().incognito);
  if (action.finishTaskMenu) {
    ShowFinishTaskMenu(client, pip.taskId);
    return;
  }
  if (action.switchSpace) shell_.SwitchSpace(pip.id);
  IxoShellWindowHosts* hosts = shell_.hosts();
  if (action.areaMenu && hosts && shell_.window_handle()) {
    hosts->ShowSpaceAreaMenu(client, true, pip.id, false);
  }
}

void IxoShellWindowMenus::ShowFinishTaskMenu(POINT client, const std::string& taskId) {
  const IxoMenuPick pick = ShowItems(BuildFinishTaskMenu(), client, 0);
  ShellPresentationServices* presentation = shell_.params().services.presentation;
  if (pick.id != "agent.finish" || !presentation || !shell_.window_handle()) return;
  presentation->FinishAgentTask(taskId);
  InvalidateModel();
}

void IxoShellWindowMenus::ShowGroupMenu(POINT client, const std::string& token,
                                        const std::wstring& title, COLORREF color) {
  const WindowId window = shell_.ActiveBrowserId();
  ShellPreferencesHost* preferences = StoredPreferences();
  const std::set<int> tabs = TabIdsOfGroup(CachedWindow(window), token);
  const DirectionalCloseFlags flags = ComputeDirectionalCloseFlags(
      CachedWindow(window), tabs, preferences && preferences->DirectionalTabClosing(),
      Layout().horizontalTabs, IsAgentDriven());
  const IxoMenuPick pick =
      ShowItems(BuildTabGroupMenu(TabGroupColorChoices(color), flags), client, TPM_RIGHTBUTTON);
  if (pick.id.empty() || !shell_.window_handle()) return;
  RunTabGroupCommand(*this, window, token, title, pick);
}

void IxoShellWindowMenus::ShowMultiSelectionMenu(const RightClickRows& now, POINT client) {
  const WindowId window = shell_.ActiveBrowserId();
  const MenuSelection selection = now.Selected();
  if (window <= 0 || (selection.tabs.empty() && selection.savedRows.empty())) return;
  const bool incognito = IsIncognito();
  IxoMenuBookmarkSource* source = BookmarkSource();
  std::vector<IxoMenuChoice> folders;
  if (!incognito && source) folders = BookmarkFolderChoices(*source, ShellWindowId());
  std::vector<GroupHeader> groups;
  for (const SidebarGroupHeaderInfo& group : now.groups) groups.push_back({group.groupId, group.title});
  std::vector<std::string> rowTokens;
  for (const TabSelectionEntry& row : now.rows.tabRows) rowTokens.push_back(row.groupToken);
  const MultiSelectionMenuState state = MultiSelectionMenuStateOf(
      selection, incognito, std::move(folders), GroupChoices(groups, rowTokens, std::string()),
      OtherSpaceChoices(), source, ShellWindowId());
  const IxoMenuPick pick = ShowItems(BuildMultiSelectionMenu(state), client, TPM_RIGHTBUTTON);
  if (pick.id.empty() || !shell_.window_handle()) return;
  RunMultiSelectionCommand(*this, window, selection, pick);
}

void IxoShellWindowMenus::ShowPinnedMenu(const TabSelectionEntry& row, POINT client) {
  const WindowId window = shell_.ActiveBrowserId();
  std::wstring proposedTitle;
  const std::string liveUrl =
      LiveUrlForReplace(row, CachedWindow(window), IsIncognito(), &proposedTitle);
  const PinnedMenuState state =
      PinnedMenuStateOf(row, !liveUrl.empty(), !proposedTitle.empty(), 0);
  const IxoMenuPick pick = ShowItems(BuildPinnedMenu(state), client, TPM_RIGHTBUTTON);
  if (pick.id.empty() || !shell_.window_handle()) return;
  RunPinnedMenuCommand(*this, window, row, liveUrl, proposedTitle, pick);
}

void IxoShellWindowMenus::ShowBookmarkMenu(const TabSelectionEntry& row, POINT client) {
  const WindowId window = shell_.ActiveBrowserId();
  std::wstring proposedTitle;
  const std::string liveUrl =
      LiveUrlForReplace(row, CachedWindow(window), IsIncognito(), &proposedTitle);
  const BookmarkMenuState state =
      BookmarkMenuStateOf(row, !liveUrl.empty(), !proposedTitle.empty(), 0,
                          IsIncognito() ? std::vector<IxoMenuChoice>() : OtherSpaceChoices());
  const IxoMenuPick pick = ShowItems(BuildBookmarkMenu(state), client, TPM_RIGHTBUTTON);
  if (pick.id.empty() || !shell_.window_handle()) return;
  RunBookmarkMenuCommand(*this, window, row, liveUrl, proposedTitle, pick);
}

}  // namespace ixo_client
