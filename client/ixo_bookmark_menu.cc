/*
 * Turns a saved row into a plain state, the state into menu items, and a picked item back into
 * calls on the host. Builders and run functions meet only in the id strings, so an id handed out
 * by a builder needs a branch in the matching run function or in the shared copy and mute handler.
 * The run functions test the row again, for instance that a folder command really has a folder.
 * Renaming, adding a folder, changing an icon and duplicating each open a MenuUndoStep here, after
 * any prompt has been answered.
 */
#include "ixo_bookmark_menu.h"

#include "ixo_i18n.h"
#include "ixo_pinned_menu.h"
#include "ixo_tab_menu_commands.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using ixo_framework::IxoFramework;
using ixo_framework::TabId;
using ixo_framework::WindowId;

// The new-folder prompt; the folder's id, empty when cancelled or refused.
std::string CreateFolderNamedByUser(IxoMenuCommands& host, const std::string& parent) {
  // The prompt comes first: a cancelled one returns before the parent is expanded or an undo step
  // exists.
  const std::optional<std::string> name = PromptNewFolderName(host);
  if (!name) return std::string();
  if (!parent.empty()) host.ExpandFolder(parent);
  // Lives until the function returns, so the step spans the creation in the return statement.
  MenuUndoStep undo(host, "spaceUndo.action.addFolder");
  return host.CreateBookmarkFolder(parent, *name);
}

// Opens the row's address in a new tab and joins it to the window's active tab. With no usable
// active tab the new tab simply stays on its own. The caller has already checked that framework is
// not null and the URL not empty.
void OpenAsSplit(IxoMenuCommands& host, IxoFramework* framework, WindowId window,
                 const TabSelectionEntry& row) {
  TabId active = 0;
  if (const ixo_framework::WindowSnapshot* cached = host.CoordinatorWindow(window)) {
    for (const ixo_framework::WindowSnapshotTab& tab : cached->tabs) {
      // An active tab that already belongs to a split is passed over, which leaves active at 0 and
      // so skips the split below.
      if (tab.active && tab.split_id.empty()) active = tab.tab_id;
    }
  }
  // A cached active tab the engine has closed since is not split with.
  if (active > 0 && TabsTheEngineHolds(host, window, {active}).empty()) active = 0;
  // Starts at 0 so that an OpenTab that delivers no id is recognised below and no split is tried.
  TabId added = 0;
  framework->OpenTab(&added, window, row.url.c_str());
  if (active > 0 && added > 0) {
    framework->ActivateTab(window, active);
    host.SplitTabWith(window, active, added);
  }
}

void Rename(IxoMenuCommands& host, const TabSelectionEntry& row) {
  // Goes in as the current title and comes back as the user's text; a declined prompt leaves the
  // item alone.
  std::wstring text = row.title;
  if (!host.PromptName(I18nString(row.isFolder ? "bookmarkManager.renameFolder"
                                               : "bookmarkManager.renameBookmark"),
                       I18nString(row.isFolder ? "bookmarkManager.enterANewNameFor2"
                                               : "bookmarkManager.enterANewNameFor"),
                       &text)) {
    return;
  }
  MenuUndoStep undo(host, "spaceUndo.action.renameBookmark");
  host.RenameItem(row.guid, WideToUtf8(text));
}

}  // namespace

BookmarkMenuState BookmarkMenuStateOf(const TabSelectionEntry& row, bool canReplaceUrl,
                                      bool hasProposedTitle, int32_t mediaState,
                                      std::vector<IxoMenuChoice> spaceChoices) {
  BookmarkMenuState state;
  state.isFolder = row.isFolder;
  state.isSplit = !row.secondUrl.empty();
  // paneUrls holds the panes beyond the first two: one entry there gives 1 + 2 = 3. A plain row
  // also gets 2, so the number has to be read together with isSplit.
  state.paneCount = static_cast<int32_t>(row.paneUrls.size()) + 2;
  state.horizontal = row.layout == "horizontal";
  // The caller's answers about the address and the media are overridden for folders here, so the
  // builder need not test for that again.
  state.canReplaceUrl = canReplaceUrl && !row.isFolder;
  state.hasProposedTitle = hasProposedTitle;
  state.mediaState = row.isFolder ? 0 : mediaState;
  state.spaceChoices = std::move(spaceChoices);
  return state;
}

std::vector<IxoMenuItem> BuildBookmarkMenu(const BookmarkMenuState& state) {
  std::vector<IxoMenuItem> items;
  if (!state.isFolder) {
    items.push_back(MakeCatalogItem("bm.open", "contextMenu.openInNewTab"));
    items.push_back(MakeCatalogItem("bm.openSplit", "contextMenu.openAsSplit"));
    AppendSavedRowCopyAndMediaItems("bm", state.isSplit, state.paneCount, state.mediaState, &items);
  }
  items.push_back(MakeCatalogItem("bm.rename", "contextMenu.rename"));
  // A single address can be edited in place only on a plain bookmark; a split gets its own editing
  // item below, and a folder gets neither.
  if (!state.isFolder && !state.isSplit) {
    items.push_back(MakeEditAddressSubmenu("bm", "sidebar.bookmarkContextMenu", state.canReplaceUrl,
                                           state.hasProposedTitle));
  }
  if (state.isSplit) {
    items.push_back(MakeCatalogItem("bm.editSplit", "contextMenu.editURL"));
    items.push_back(MakeCatalogItem("bm.convertSplit", state.horizontal
                                                           ? "contextMenu.convertToHorizontalSplit"
                                                           : "contextMenu.convertToVerticalSplit"));
  }
  if (state.isFolder) {
    items.push_back(MakeCatalogItem("bm.changeIcon", "contextMenu.changeIcon"));
    items.push_back(MakeCatalogItem("bm.newFolder", "contextMenu.newNestedFolder"));
  }
  items.push_back(MakeCatalogItem("bm.duplicate", "sidebar.bookmarkContextMenu.duplicateAction"));
  // The separator is added together with the two submenus, so an empty choice list leaves neither
  // a stray line nor empty submenus.
  if (!state.isFolder && !state.spaceChoices.empty()) {
    items.push_back(IxoMenuItem::InitSeparator());
    items.emplace_back(I18nString("contextMenu.moveToSpace"),
                       MenuItemsFromChoices(state.spaceChoices, "bm.moveToSpace"));
    items.emplace_back(I18nString("contextMenu.cloneToSpace"),
                       MenuItemsFromChoices(state.spaceChoices, "bm.cloneToSpace"));
  }
  items.push_back(IxoMenuItem::InitSeparator());
  items.push_back(MakeCatalogItem(
      "bm.remove", state.isFolder ? "contextMenu.deleteFolder" : "contextMenu.delete"));
  return items;
}

std::vector<IxoMenuItem> BuildBookmarksBarMenu(bool disabled) {
  return {
      MakeCommandItemUnless("bar.newRootFolder", I18nString("contextMenu.newFolder"), disabled)};
}

// Runs one pick. Commands that need only the host or the framework come first, then those that
// need the bookmark services; the order of the tests matters because several later branches rely
// on the earlier returns.
bool RunBookmarkMenuCommand(IxoMenuCommands& host, WindowId window, const TabSelectionEntry& row,
                            const std::string& liveUrl, const std::wstring& proposedTitle,
                            const IxoMenuPick& pick) {
  const std::string& id = pick.id;
  if (window <= 0 || id.empty() || !host.HostsBrowser(window)) return false;
  IxoFramework* framework = host.Framework();
  const bool coordinator = host.HasBookmarkServices();
  // Splitting, moving and deleting take this prefixed key, such as "folder:a1" for a folder with
  // guid a1, while the other host calls take the bare guid.
  const std::string key = (row.isFolder ? "folder:" : "cell:") + row.guid;
  const bool isSplit = !row.secondUrl.empty();

  // A bookmark that is already a split needs no pairing with the active tab, so both open commands
  // take the same path for it.
  if (id == "bm.open" || (id == "bm.openSplit" && isSplit)) {
    if (row.url.empty()) return false;
    host.OpenItem(row.guid, row.url);
    return true;
  }
  if (id == "bm.openSplit") {
    if (!framework || row.url.empty()) return false;
    OpenAsSplit(host, framework, window, row);
    return true;
  }
  // The shared handler knows commands without their menu prefix: "bm.rename" is passed as
  // "rename". An empty optional means the command is not one of its own, and the tests below go
  // on; otherwise its result is final.
  if (std::optional<bool> ran =
          RunSavedRowCopyOrMute(host, window, row, id.substr(id.find('.') + 1), pick.value)) {
    return *ran;
  }
  if (id == "bm.editSplit") return EditSplitPanes(host, row.guid, /*pinned=*/false);
  if (id == "bm.convertSplit") {
    return host.SetSplitLayout(key, row.layout == "horizontal" ? "vertical" : "horizontal");
  }
  if (id == "bm.moveToSpace" || id == "bm.cloneToSpace") {
    // One host call serves both commands; the last argument is true for a clone and false for a
    // move.
    return host.MoveToSpace(key, pick.value, id == "bm.cloneToSpace");
  }
  if (id == "bm.remove") {
    if (row.guid.empty()) return false;
    // The toast with the undo hint appears only for a folder, and only once DeleteRow has reported
    // success.
    if (host.DeleteRow(key) && row.isFolder) {
      host.ShowToast(I18nFormat("common.bookmarkDeletion.folderDeleted", {L"Ctrl+Z"}));
    }
    return true;
  }
  // Everything below needs the bookmark services, so a new command that can do without them
  // belongs above this line.
  if (!coordinator) return false;
  if (id == "bm.rename") {
    Rename(host, row);
  } else if (id == "bm.editUrl") {
    EditSavedRowUrl(host, row, "common.bookmarkEditor.editTitle");
  } else if (id == "bm.replaceUrl" || id == "bm.replaceUrlTitle") {
    if (liveUrl.empty()) return false;
    ReplaceSavedUrl(host, row, liveUrl, proposedTitle, id == "bm.replaceUrlTitle");
  } else if (id == "bm.changeIcon") {
    if (!row.isFolder) return false;
    const std::string icon = host.ChooseIcon(row.rowRect, row.customIcon, /*folder=*/true);
    // An empty answer from the chooser changes nothing and opens no undo step, yet the command
    // still counts as run.
    if (!icon.empty()) {
      MenuUndoStep undo(host, "spaceUndo.action.changeFolderIcon");
      host.SetItemIcon(row.guid, icon);
    }
  } else if (id == "bm.newFolder") {
    if (!row.isFolder) return false;
    CreateFolderNamedByUser(host, row.guid);
  } else if (id == "bm.duplicate") {
    if (row.guid.empty()) return false;
    MenuUndoStep undo(host,
                      row.isFolder ? "spaceUndo.action.addFolder" : "spaceUndo.action.addBookmark");
    host.DuplicateItem(row.guid);
  } else {
    return false;
  }
  return true;
}

bool RunBookmarksBarCommand(IxoMenuCommands& host, const IxoMenuPick& pick) {
  if (pick.id != "bar.newRootFolder" || !host.HasBookmarkServices()) return false;
  // The empty parent stands for the top level, which also means there is no folder to expand
  // first.
  CreateFolderNamedByUser(host, std::string());
  return true;
}

}  // namespace ixo_client
