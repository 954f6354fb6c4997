/*
 * Carries out the picks of the tab menu, and holds closing, muting and copying helpers that other
 * menus can call as well. RunTabMenuCommand first makes sure the window is still hosted, then
 * compares the pick's id: edits of the row go to the host by row key, while opening, duplicating
 * and muting tabs go to the engine by window and tab id. The bulk closes take their tabs from the
 * coordinator's snapshot, pass them through TabsTheEngineHolds and end in CloseTabs. A result of
 * true means the pick was taken up, not that the engine changed something.
 */
#include "ixo_tab_menu_commands.h"

#include <algorithm>

#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_menu_directional_close.h"
#include "ixo_string_util.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using ixo_framework::IxoFramework;
using ixo_framework::TabId;
using ixo_framework::WindowId;
using ixo_framework::WindowSnapshot;
using ixo_framework::WindowSnapshotSplit;

// ExecuteCommand takes a window but no tab, so the tab to duplicate has to be activated first.
constexpr int32_t kDuplicateTabCommand = 34027;

// The answer points into the snapshot and must not outlive it. Ids of 0 or less are turned away
// first, so they cannot match an unset tab field of a split.
const WindowSnapshotSplit* SplitOfTab(const WindowSnapshot* snapshot, TabId tab) {
  if (!snapshot || tab <= 0) return nullptr;
  for (const WindowSnapshotSplit& split : snapshot->splits) {
    if (split.primary_tab == tab || split.secondary_tab == tab ||
        std::find(split.pane_tabs.begin(), split.pane_tabs.end(), tab) != split.pane_tabs.end()) {
      return &split;
    }
  }
  return nullptr;
}

bool SplitIsHorizontal(const WindowSnapshot* snapshot, TabId tab) {
  const WindowSnapshotSplit* split = SplitOfTab(snapshot, tab);
  return split && split->layout == 1;
}

// Answers 0 when the engine reports no new tab; callers check for that before using the id.
TabId OpenUrl(IxoFramework* framework, WindowId window, const std::string& url) {
  TabId tab = 0;
  framework->OpenTab(&tab, window, url.c_str());
  return tab;
}

void CopyUrl(IxoMenuCommands& host, const std::string& url) { host.CopyText(Utf8ToWide(url)); }

// Only the row's title and first URL are saved, also for a split row.
void AddRowToFolder(IxoMenuCommands& host, const TabSelectionEntry& row,
                    const std::string& folderId) {
  host.AddBookmark(folderId, WideToUtf8(row.title), row.url);
}

void NewFolderWithRow(IxoMenuCommands& host, const TabSelectionEntry& row) {
  const std::optional<std::string> name = PromptNewFolderName(host);
  // Tests whether the prompt was confirmed, not whether the name has text. If no folder id comes
  // back below, the bookmark is not added anywhere.
  if (!name) return;
  const std::string folder = host.CreateBookmarkFolder(std::string(), *name);
  if (!folder.empty()) AddRowToFolder(host, row, folder);
}

void MoveRowToNewWindow(IxoMenuCommands& host, IxoFramework* framework, WindowId window,
                        const TabSelectionEntry& row) {
  if (row.firstTabId <= 0) return;
  // Every pane goes: a split of three or four must not be torn across windows.
  std::vector<int32_t> tabs;
  for (int32_t tab : row.RowTabs()) {
    if (tab > 0) tabs.push_back(tab);
  }
  // UnbindTab names the window the tabs are leaving, so all of them are unbound before DropTabs
  // takes them out of it.
  for (int32_t tab : tabs) host.UnbindTab(window, tab);
  framework->DropTabs(window, tabs.data(), static_cast<int32_t>(tabs.size()));
}

}  // namespace

std::optional<std::string> PromptNewFolderName(IxoMenuCommands& host) {
  std::wstring name = I18nString("common.bookmarkFolder.defaultName");
  if (!host.PromptName(I18nString("app.bookmarkFolderDialog.createTitle"),
                       I18nString("bookmarkManager.folderName"), &name)) {
    return std::nullopt;
  }
  return WideToUtf8(name);
}

// Tries three ways in order: the host's reopenable close, the engine's close of the whole list,
// then one close per tab. Each is used only when the one before reports failure. The list is not
// filtered here, so callers working from a snapshot that may be stale run TabsTheEngineHolds
// first.
void CloseTabs(IxoMenuCommands& host, WindowId window, const std::vector<int32_t>& tabs) {
  IxoFramework* framework = host.Framework();
  if (!framework || window <= 0 || tabs.empty()) return;
  if (host.CloseTabsReopenable(window, tabs)) return;
  if (framework->CloseTabList(window, tabs.data(), static_cast<int32_t>(tabs.size()))) return;
  for (int32_t tab : tabs) framework->CloseTab(window, tab);
}

std::vector<int32_t> TabsTheEngineHolds(IxoMenuCommands& host, WindowId window,
                                        const std::vector<int32_t>& tabs) {
  std::vector<int32_t> held;
  const WindowSnapshot* engine = host.CachedWindow(window);
  // Without a cached window no tab can be confirmed, so the answer is empty and CloseTabs then
  // closes nothing.
  if (!engine) return held;
  std::set<int32_t> live;
  for (const ixo_framework::WindowSnapshotTab& tab : engine->tabs) live.insert(tab.tab_id);
  // Keeps the caller's order: of 9, 3, 7 with only 3 and 9 still live, 9, 3 remain.
  for (int32_t tab : tabs) {
    if (live.count(tab)) held.push_back(tab);
  }
  return held;
}

void CloseTabsBeside(IxoMenuCommands& host, WindowId window, const std::set<int>& reference,
                     bool after) {
  const WindowSnapshot* cached = host.CoordinatorWindow(window);
  // Nothing is closed beside the selection while the host reports that an agent is driving.
  if (!cached || !host.Framework() || host.IsAgentDriven()) return;
  const std::vector<int> beside = TabsBesideSelection(cached->tabs, reference, after);
  // The cache trails the engine: a tab closed since its last report is not
  // closed again, nor kept for reopening.
  CloseTabs(host, window,
            TabsTheEngineHolds(host, window, std::vector<int32_t>(beside.begin(), beside.end())));
}

void SetTabsMuted(IxoFramework* framework, WindowId window, const std::vector<int32_t>& tabs,
                  bool muted) {
  if (!framework || window <= 0) return;
  for (int32_t tab : tabs) {
    if (tab > 0) framework->SetTabMuted(window, tab, muted);
  }
}

// Pane 0 is the row's URL, pane 1 the second URL, and from 2 on paneUrls is read two places lower,
// so "3" gives paneUrls[1]. Text that is no number, a negative index or one past the end falls
// back to the row's URL.
std::string PaneUrlOf(const TabSelectionEntry& row, const std::string& paneText) {
  int32_t pane = 0;
  if (!StringToInt(paneText, &pane)) pane = 0;
  if (pane == 1) return row.secondUrl;
  if (pane >= 2 && static_cast<size_t>(pane - 2) < row.paneUrls.size()) {
    return row.paneUrls[static_cast<size_t>(pane - 2)];
  }
  return row.url;
}

std::string CopiedUrlOf(const TabSelectionEntry& row, const std::string& verb,
                        const std::string& value) {
  if (verb == "copyRight") return row.secondUrl;
  if (verb == "copyPane") return PaneUrlOf(row, value);
  return row.url;
}

// The result has three values: nullopt means the verb is not handled here and the caller should go
// on, false that it is but there is no framework, true that it ran. Verbs come without the "tab."
// prefix of the menu ids.
std::optional<bool> RunSavedRowCopyOrMute(IxoMenuCommands& host, WindowId window,
                                          const TabSelectionEntry& row, const std::string& verb,
                                          const std::string& value) {
  if (verb == "copyUrl" || verb == "copyLeft" || verb == "copyRight" || verb == "copyPane") {
    host.CopyText(Utf8ToWide(CopiedUrlOf(row, verb, value)));
    return true;
  }
  if (verb == "mute" || verb == "unmute") {
    IxoFramework* framework = host.Framework();
    if (!framework) return false;
    // Works on the row's live tab ids. With none, nothing is muted and the verb still counts as
    // handled.
    SetTabsMuted(framework, window, row.liveTabIds, verb == "mute");
    return true;
  }
  return std::nullopt;
}

void DuplicateRow(IxoFramework* framework, const WindowSnapshot* cached, WindowId window,
                  const TabSelectionEntry& row) {
  if (!framework) return;
  // A plain live tab is duplicated by the engine itself. If the command fails, or the row has no
  // open tab, its URL is opened as a new tab instead.
  if (!row.isSplit && row.firstTabId >= 1) {
    framework->ActivateTab(window, row.firstTabId);
    if (framework->ExecuteCommand(window, kDuplicateTabCommand)) return;
  }
  if (row.url.empty()) return;
  const TabId first = OpenUrl(framework, window, row.url);
  if (!row.isSplit) return;
  const char* layout = SplitIsHorizontal(cached, row.firstTabId) ? "horizontal" : "vertical";
  // Without a first tab or a second URL no split can be built; a first tab that did open stays as
  // a plain one.
  if (first <= 0 || row.secondUrl.empty()) return;
  const TabId second = OpenUrl(framework, window, row.secondUrl);
  framework->ActivateTab(window, first);
  std::string splitId;
  if (second >= 1) {
    const char* made = framework->CreateSplit(window, first, second, layout);
    // CreateSplit may answer null, which must not be assigned to a std::string. An empty id then
    // skips the further panes and the placing below.
    if (made) splitId = made;
  }
  for (size_t i = 0; i < row.paneUrls.size() && !splitId.empty(); ++i) {
    const TabId pane = OpenUrl(framework, window, row.paneUrls[i]);
    if (pane <= 0) continue;
    framework->ActivateTab(window, first);
    // The first two panes hold positions 0 and 1, so paneUrls[0] goes to position 2 and
    // paneUrls[1] to 3.
    framework->AddTabToSplit(window, splitId.c_str(), pane, static_cast<int32_t>(i) + 2);
  }
  // Only a finished split is moved next to the original, and only if the row has an open tab to
  // stand beside; the row's group token goes along.
  if (!splitId.empty() && row.firstTabId > 0) {
    framework->PlaceTabBeside(window, first, row.firstTabId, row.groupToken.c_str());
  }
}

bool RunTabMenuCommand(IxoMenuCommands& host, WindowId window, const TabSelectionEntry& row,
                       const TabMenuState& state, const IxoMenuPick& pick) {
  const std::string& id = pick.id;
  // The menu ran a nested loop: the window may have gone meanwhile.
  if (id.empty() || !host.HostsBrowser(window)) return false;
  IxoFramework* framework = host.Framework();
  const std::string& key = row.key;
  const std::vector<int32_t> rowTabs = row.RowTabs();
  const std::set<int> reference(rowTabs.begin(), rowTabs.end());

  if (id == "tab.newFolder" || id == "tab.addToFolder") {
    if (!host.HasBookmarkServices()) return false;
    // The step opens before the name prompt, so creating the folder and adding the bookmark fall
    // into the same one. Neither helper can skip EndUndo below, even when the prompt is cancelled.
    host.BeginUndo("spaceUndo.action.addBookmark");
    if (id == "tab.newFolder") {
      NewFolderWithRow(host, row);
    } else {
      AddRowToFolder(host, row, pick.value);
    }
    host.EndUndo();
    return true;
  }
  if (id == "tab.handBack" || id == "tab.takeControl") {
    if (!host.HasAgentServices()) return false;
    if (id == "tab.handBack") {
      host.HandBackToAgent(row.firstTabId);
    } else {
      host.TakeControl(row.firstTabId);
    }
    return true;
  }
  if (id == "tab.pin") return host.PinRow(key);
  if (id == "tab.duplicate") {
    if (!framework) return false;
    DuplicateRow(framework, host.CoordinatorWindow(window), window, row);
    return true;
  }
  if (id == "tab.copyUrl" || id == "tab.copyLeft") {
    CopyUrl(host, row.url);
    return true;
  }
  if (id == "tab.copyRight") {
    CopyUrl(host, row.secondUrl);
    return true;
  }
  if (id == "tab.copyPane") {
    CopyUrl(host, PaneUrlOf(row, pick.value));
    return true;
  }
  if (id == "tab.mute" || id == "tab.unmute") {
    // Needs no framework check of its own, because SetTabsMuted does nothing without one.
    SetTabsMuted(framework, window, rowTabs, id == "tab.mute");
    return true;
  }
  if (id == "tab.openAsSplit") {
    if (!framework) return false;
    // The new tab is opened with an empty URL, and the row's tab is made active again before the
    // two are joined. If no tab opened, the row stays as it is.
    const TabId added = OpenUrl(framework, window, std::string());
    if (added > 0) {
      framework->ActivateTab(window, row.firstTabId);
      host.SplitTabWith(window, row.firstTabId, added);
    }
    return true;
  }
  if (id == "tab.splitCurrent") return host.MakeSplit(host.ActiveTabId(), key, "vertical");
  if (id == "tab.reversePanes") return host.ReversePanes(key);
  if (id == "tab.movePaneBack") {
    // The index dates from when the menu was built. From pane 2 the move goes to 1; pane 0 and the
    // unknown -1 are refused.
    return state.activePane >= 1 && host.MovePane(key, state.activePane, state.activePane - 1);
  }
  if (id == "tab.movePaneForward") {
    return state.activePane >= 0 && host.MovePane(key, state.activePane, state.activePane + 1);
  }
  if (id == "tab.convertSplit") {
    // The layout is read from the coordinator's snapshot at this moment, not from the menu's
    // state. A tab found in no split counts as vertical, so horizontal is asked for.
    const bool horizontal = SplitIsHorizontal(host.CoordinatorWindow(window), row.firstTabId);
    return host.SetSplitLayout(key, horizontal ? "vertical" : "horizontal");
  }
  if (id == "tab.removeSplit") return host.Unsplit(key);
  if (id == "tab.close" || id == "tab.closeSplit") return host.ClosePaneTabs(key);
  if (id == "tab.bookmark") return host.BookmarkRow(key);
  // Both ids hand over an empty group, unlike tab.joinGroup, which passes the picked one.
  if (id == "tab.newGroup" || id == "tab.moveNewGroup") return host.AddToGroup(key, std::string());
  if (id == "tab.joinGroup") return host.AddToGroup(key, pick.value);
  if (id == "tab.leaveGroup") return host.RemoveFromGroup(key);
  if (id == "tab.moveToSpace") return host.MoveToSpace(key, pick.value, /*copy=*/false);
  if (id == "tab.cloneToSpace") return host.MoveToSpace(key, pick.value, /*copy=*/true);
  if (id == "tab.moveToNewWindow") {
    if (!framework) return false;
    MoveRowToNewWindow(host, framework, window, row);
    return true;
  }
  if (id == "tab.closeOthers") {
    const WindowSnapshot* cached = host.CoordinatorWindow(window);
    if (!framework || !cached) return false;
    // A tab closed since the cache's last report is not closed again.
    CloseTabs(host, window,
              TabsTheEngineHolds(host, window,
                                 OtherTabIds(cached->tabs,
                                             std::set<int32_t>(rowTabs.begin(), rowTabs.end()))));
    return true;
  }
  if (id == "tab.closeBefore" || id == "tab.closeAfter") {
    CloseTabsBeside(host, window, reference, id == "tab.closeAfter");
    return true;
  }
  LOG(WARNING) << "[IxoTabMenu] Unknown pick " << id;
  return false;
}

}  // namespace ixo_client
