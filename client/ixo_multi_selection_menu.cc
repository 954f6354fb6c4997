#include "ixo_multi_selection_menu.h"

#include "ixo_folder_choices.h"
#include "ixo_i18n.h"
#include "ixo_menu_directional_close.h"
#include "ixo_tab_menu_commands.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using ixo_framework::IxoFramework;
using ixo_framework::TabId;
using ixo_framework::WindowId;

void AppendLinkLine(const std::string& url, std::string* text) {
  if (url.empty()) return;
  if (!text->empty()) text->push_back('\n');
  text->append(url);
}

void AppendRowLinks(const TabSelectionEntry& row, std::string* text) {
  AppendLinkLine(row.url, text);
  AppendLinkLine(row.secondUrl, text);
  for (const std::string& url : row.paneUrls) AppendLinkLine(url, text);
}

const char* UndoLabelOf(const std::string& id, bool hasTabs) {
  if (id == "multi.newGroup") return "spaceUndo.action.groupTabs";
  if (id == "multi.joinGroup") return "spaceUndo.action.addToGroup";
  if (id == "multi.newFolder" || id == "multi.addToBookmarks") {
    return "spaceUndo.action.addBookmarks";
  }
  if (id == "multi.addToFolder") {
    return hasTabs ? "spaceUndo.action.addBookmarks" : "spaceUndo.action.moveBookmarks";
  }
  if (id == "multi.deleteBookmarks") return "spaceUndo.action.deleteBookmarks";
  return nullptr;
}

std::string RowKey(const TabSelectionEntry& row) {
  return (row.isFolder ? "folder:" : "cell:") + row.guid;
}

void AddAllToFolder(IxoMenuCommands& host, const MenuSelection& selection,
                    const std::string& folder) {
  for (const TabSelectionEntry& tab : selection.tabs) {
    host.AddBookmark(folder, WideToUtf8(tab.title), tab.url);
  }
  for (const TabSelectionEntry& row : selection.savedRows) {
    if (row.guid != folder) host.MoveRowToFolder(RowKey(row), folder);
  }
}

void Duplicate(IxoMenuCommands& host, WindowId window, const MenuSelection& selection,
               const std::vector<int32_t>& tabIds) {
  IxoFramework* framework = host.Framework();
  const bool together =
      framework && !tabIds.empty() &&
      framework->DuplicateTabs(window, tabIds.data(), static_cast<int32_t>(tabIds.size()));
  if (!together) {
    for (const TabSelectionEntry& tab : selection.tabs) {
      DuplicateRow(framework, host.CoordinatorWindow(window), window, tab);
    }
  }
  if (!framework) return;
  for (const TabSelectionEntry& row : selection.savedRows) {
    if (row.isFolder || row.url.empty()) continue;
    TabId opened = 0;
    framework->OpenTab(&opened, window, row.url.c_str());
  }
}

void OpenAsSplit(IxoMenuCommands& host, WindowId window, const MenuSelection& selection) {
  IxoFramework* framework = host.Framework();
  if (!framework || selection.tabs.size() < 2) return;
  const char* made = framework->CreateSplit(window, selection.tabs[0].firstTabId,
                                            selection.tabs[1].firstTabId, "vertical");
  const std::string split = made ? made : "";
  for (size_t i = 2; i < selection.tabs.size() && !split.empty(); ++i) {
    framework->AddTabToSplit(window, split.c_str(), selection.tabs[i].firstTabId,
                             static_cast<int32_t>(i));
  }
  host.InvalidateModel();
}

void NewFolderWithAll(IxoMenuCommands& host, const MenuSelection& selection) {
  const std::optional<std::string> name = PromptNewFolderName(host);
  if (!name) return;
  const std::string folder = host.CreateBookmarkFolder(std::string(), *name);
  if (!folder.empty()) AddAllToFolder(host, selection, folder);
}

void RunCommand(IxoMenuCommands& host, WindowId window, const MenuSelection& selection,
                const std::vector<int32_t>& tabIds, const IxoMenuPick& pick) {
  const std::string& id = pick.id;
  IxoFramework* framework = host.Framework();
  const bool coordinator = host.HasBookmarkServices();
  if (id == "multi.close") {
    CloseTabs(host, window, tabIds);
  } else if (id == "multi.newGroup" && framework) {
    framework->CreateTabGroup(window, TabIdsJson(tabIds).c_str());
  } else if (id == "multi.joinGroup" && framework) {
    framework->AddTabsToGroup(window, pick.value.c_str(), TabIdsJson(tabIds).c_str());
  } else if (id == "multi.duplicate") {
    Duplicate(host, window, selection, tabIds);
  } else if (id == "multi.copyLinks") {
    const std::string text = MultiSelectionLinksText(selection);
    if (!text.empty()) host.CopyText(Utf8ToWide(text));
  } else if (id == "multi.openAsSplit") {
    OpenAsSplit(host, window, selection);
  } else if (id == "multi.moveToSpace" || id == "multi.cloneToSpace") {
    std::vector<std::string> keys;
    for (const TabSelectionEntry& tab : selection.tabs) keys.push_back(tab.key);
    for (const TabSelectionEntry& row : selection.savedRows) keys.push_back(RowKey(row));
    host.MoveManyToSpace(keys, pick.value, id == "multi.cloneToSpace");
  } else if (id == "multi.addToBookmarks" && coordinator) {
    AddAllToFolder(host, selection, std::string());
  } else if (id == "multi.addToFolder" && coordinator) {
    AddAllToFolder(host, selection, pick.value);
  } else if (id == "multi.newFolder" && coordinator) {
    NewFolderWithAll(host, selection);
  } else if (id == "multi.closeOthers" && framework) {
    // The others the sidebar shows; a tab closed since the cache's last
    // report is not closed again.
    if (const ixo_framework::WindowSnapshot* cached = host.CoordinatorWindow(window)) {
      CloseTabs(host, window,
                TabsTheEngineHolds(host, window,
                                   OtherTabIds(cached->tabs,
                                               std::set<int32_t>(tabIds.begin(), tabIds.end()))));
    }
  } else if (id == "multi.deleteBookmarks") {
    int32_t bookmarks = 0;
    int32_t folders = 0;
    for (const TabSelectionEntry& row : selection.savedRows) ++(row.isFolder ? folders : bookmarks);
    ConfirmDeleteBookmarks(host, selection.savedRows, bookmarks, folders);
  }
}

}  // namespace

std::set<std::string> FolderSubtreeGuids(IxoMenuBookmarkSource& source, int64_t shellId,
                                         const std::set<std::string>& folders) {
  const FolderChildrenSource children = [&source, shellId](const std::string& folderId) {
    std::vector<FolderTreeRow> rows;
    for (const IxoBookmarkRow& row : source.ListBookmarkChildren(shellId, folderId)) {
      rows.push_back({row.id, row.title, row.isFolder});
    }
    return rows;
  };
  return FolderSubtreeIds(children, folders);
}

MultiSelectionMenuState MultiSelectionMenuStateOf(const MenuSelection& selection, bool incognito,
                                                  std::vector<IxoMenuChoice> folderChoices,
                                                  std::vector<IxoMenuChoice> groupChoices,
                                                  std::vector<IxoMenuChoice> spaceChoices,
                                                  IxoMenuBookmarkSource* source, int64_t shellId) {
  MultiSelectionMenuState state;
  state.incognito = incognito;
  std::set<std::string> selectedFolders;
  for (const TabSelectionEntry& row : selection.savedRows) {
    if (row.isFolder) {
      ++state.folderCount;
      selectedFolders.insert(row.guid);
    } else {
      ++state.bookmarkCount;
    }
  }
  if (!incognito && source) {
    std::set<std::string> hidden;
    if (!selectedFolders.empty()) hidden = FolderSubtreeGuids(*source, shellId, selectedFolders);
    for (IxoMenuChoice& choice : folderChoices) {
      if (!hidden.count(choice.value)) state.folderChoices.push_back(std::move(choice));
    }
  }
  state.groupChoices = std::move(groupChoices);
  bool anySplit = false;
  for (const TabSelectionEntry& tab : selection.tabs) anySplit = anySplit || tab.isSplit;
  if (!incognito && !anySplit) state.spaceChoices = std::move(spaceChoices);
  state.hasTabs = !selection.tabs.empty();
  state.canOpenAsSplit = selection.savedRows.empty() && selection.tabs.size() >= 2 &&
                         selection.tabs.size() <= 4 && !anySplit;
  return state;
}

std::vector<IxoMenuItem> BuildMultiSelectionMenu(const MultiSelectionMenuState& state) {
  constexpr char kBase[] = "common.tabMultiSelectionContextMenu.";
  auto key = [&](const char* suffix) { return std::string(kBase) + suffix; };
  auto item = [&](const char* id, const char* suffix) {
    return MakeCatalogItem(id, key(suffix).c_str());
  };
  std::vector<IxoMenuItem> items;
  items.push_back(item("multi.duplicate", "duplicateTabsAction"));
  items.push_back(item("multi.copyLinks", "copyLinksAction"));
  if (state.canOpenAsSplit) items.push_back(item("multi.openAsSplit", "openAsSplitAction"));
  items.push_back(IxoMenuItem::InitSeparator());
  if (!state.incognito) {
    items.push_back(item("multi.addToBookmarks", "addToBookmarksAction"));
    std::vector<IxoMenuItem> folders =
        MenuItemsFromChoices(state.folderChoices, "multi.addToFolder");
    if (!folders.empty()) folders.push_back(IxoMenuItem::InitSeparator());
    folders.push_back(item("multi.newFolder", "newFolderAction"));
    items.emplace_back(I18nString(key("addToFolderSubmenu").c_str()), std::move(folders));
    items.push_back(IxoMenuItem::InitSeparator());
  }
  const bool tabsOnly = state.hasTabs && state.folderCount == 0;
  if (tabsOnly) {
    items.push_back(item("multi.newGroup", "addToNewGroupAction"));
    if (!state.groupChoices.empty()) {
      items.emplace_back(I18nString(key("moveToGroupSubmenu").c_str()),
                         MenuItemsFromChoices(state.groupChoices, "multi.joinGroup"));
    }
  }
  if (!state.spaceChoices.empty()) {
    items.push_back(IxoMenuItem::InitSeparator());
    items.emplace_back(I18nString(key("moveToSpaceSubmenu").c_str()),
                       MenuItemsFromChoices(state.spaceChoices, "multi.moveToSpace"));
    items.emplace_back(I18nString(key("cloneToSpaceSubmenu").c_str()),
                       MenuItemsFromChoices(state.spaceChoices, "multi.cloneToSpace"));
  }
  if (tabsOnly) {
    items.push_back(IxoMenuItem::InitSeparator());
    items.push_back(item("multi.close", "closeTabsAction"));
    items.push_back(item("multi.closeOthers", "closeOtherTabsAction"));
  }
  const int32_t saved = state.bookmarkCount + state.folderCount;
  if (saved > 0) {
    if (!items.empty() && !items.back().separator) items.push_back(IxoMenuItem::InitSeparator());
    const char* plural = state.bookmarkCount > 0 && state.folderCount > 0 ? "deleteItems"
                         : state.folderCount == 0                         ? "deleteBookmarks"
                                                                          : "deleteFolders";
    items.emplace_back("multi.deleteBookmarks", I18nPlural(key(plural).c_str(), saved));
  }
  return items;
}

std::string TabIdsJson(const std::vector<int32_t>& ids) {
  std::string json = "[";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) json += ",";
    json += std::to_string(ids[i]);
  }
  return json + "]";
}

std::string MultiSelectionLinksText(const MenuSelection& selection) {
  std::string text;
  for (const TabSelectionEntry& tab : selection.tabs) AppendRowLinks(tab, &text);
  for (const TabSelectionEntry& row : selection.savedRows) AppendRowLinks(row, &text);
  return text;
}

std::vector<int32_t> SelectionTabIds(const MenuSelection& selection) {
  std::vector<int32_t> ids;
  for (const TabSelectionEntry& tab : selection.tabs) {
    for (int32_t id : tab.RowTabs()) {
      if (id > 0) ids.push_back(id);
    }
  }
  return ids;
}

bool ConfirmDeleteBookmarks(IxoMenuCommands& host, const std::vector<TabSelectionEntry>& rows,
                            int32_t bookmarkCount, int32_t folderCount) {
  if (rows.empty()) return false;
  const std::wstring bookmarksText =
      I18nPlural("common.bookmarkDeletion.bookmarksDescription", bookmarkCount);
  const std::wstring foldersText =
      I18nPlural("common.bookmarkDeletion.foldersDescription", folderCount);
  std::wstring title;
  std::wstring message;
  if (bookmarkCount > 0 && folderCount > 0) {
    title = I18nPlural("common.bookmarkDeletion.itemsTitle", bookmarkCount + folderCount);
    message = I18nFormat("common.bookmarkDeletion.mixedItemsMessage", {foldersText, bookmarksText});
  } else if (bookmarkCount > 0) {
    title = I18nPlural("common.bookmarkDeletion.bookmarksTitle", bookmarkCount);
    message = I18nFormat("common.bookmarkDeletion.bookmarksMessage", {bookmarksText});
  } else {
    title = I18nPlural("common.bookmarkDeletion.foldersTitle", folderCount);
    message = I18nFormat("common.bookmarkDeletion.foldersMessage", {foldersText});
  }
  message += L" ";
  message += I18nString("common.bookmarkDeletion.irreversibleWarning");
  if (!host.ConfirmDestructive(title, message,
                               I18nString("common.bookmarkDeletion.deleteButton"))) {
    return false;
  }
  for (const TabSelectionEntry& row : rows) host.DeleteRow(RowKey(row));
  return true;
}

bool RunMultiSelectionCommand(IxoMenuCommands& host, WindowId window,
                              const MenuSelection& selection, const IxoMenuPick& pick) {
  if (window <= 0 || pick.id.empty() || !host.HostsBrowser(window)) return false;
  host.ClearMultiSelection();
  const std::vector<int32_t> tabIds = SelectionTabIds(selection);
  const char* label = UndoLabelOf(pick.id, !selection.tabs.empty());
  if (label) {
    MenuUndoStep undo(host, label);
    RunCommand(host, window, selection, tabIds, pick);
  } else {
    RunCommand(host, window, selection, tabIds, pick);
  }
  return true;
}

}  // namespace ixo_client
