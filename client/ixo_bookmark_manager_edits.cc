// The bookmark manager's changes: new folders, renames, deletes, moves after
// a drop and to other Spaces, each wrapped in one undo group of the window's
// Space; opening bookmarks in tabs; the row menu and the clipboard.
#include "ixo_bookmark_manager.h"
#include "ixo_clipboard_text.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "ixo_builtin_icons.h"
#include "ixo_frame_style.h"
#include "ixo_i18n.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_right_click.h"
#include "ixo_sidebar_model.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_space_manager.h"
#include "ixo_text_conversion.h"
#include "ixo_theme.h"
#include "ixo_themed_menu.h"

namespace ixo_client {
namespace {

// Ids start at 1 because a Win32 menu asked to return its command gives 0 when nothing was chosen.
// The last two values are bases of ranges: the index of the Space is added, so 1002 moves to
// spaces[2] and 2002 clones to it.
enum MenuCommand : int {
  kOpen = 1,
  kCopyLink = 2,
  kCopyLeft = 3,
  kCopyRight = 4,
  kEdit = 5,
  kNewNested = 6,
  kDelete = 7,
  kOpenAll = 8,
  kCopyLinks = 9,
  kMoveToSpace = 1000,
  kCloneToSpace = 2000,
};

// Folders and bookmarks have different kinds of key, so the caller has to know which kind the id
// names; nothing here looks it up.
SidebarItemKey KeyOf(const std::string& id, bool folder) {
  return folder ? SidebarItemKey::Folder(id) : SidebarItemKey::Cell(id);
}

// Keeps the undo group paired even when the change does nothing.
class UndoGroup {
 public:
  // The label is the key of a string, not translated text. With a null coordinator both ends of
  // the group are skipped.
  UndoGroup(SidebarModelHost* coordinator, int64_t shell, const char* label)
      : coordinator_(coordinator), shell_(shell) {
    if (coordinator_) coordinator_->BeginSpaceUndo(shell_, label, {});
  }
  // Runs on each way out of the scope, so an early return cannot leave the group open.
  ~UndoGroup() {
    if (coordinator_) coordinator_->EndSpaceUndo(shell_);
  }
  // A copy would end the same group a second time.
  UndoGroup(const UndoGroup&) = delete;
  UndoGroup& operator=(const UndoGroup&) = delete;

 private:
  // Not owned. It has to outlive the group, since the destructor calls it again.
  SidebarModelHost* coordinator_;
  int64_t shell_;
};

// A Space the rows may move or be cloned to.
struct MoveTarget {
  std::string id;
  std::wstring label;
  // Empty when the Space has no entry in the icon map; its menu item then gets no bitmap.
  std::wstring iconText;
};

// The other Spaces, labelled as every move menu of the window labels them,
// each with its icon's text; none in a private window.
std::vector<MoveTarget> MoveTargetSpaces(IxoShellWindow& shell) {
  std::vector<MoveTarget> out;
  // An empty list makes the row menu leave out both Space submenus.
  if (shell.IsIncognito() || !shell.menus()) return out;
  std::map<std::string, std::string> icons;
  if (shell.params().spaces) {
    for (const SpaceListEntry& entry : shell.params().spaces->ListSpaces()) {
      icons[entry.id] = entry.iconText;
    }
  }
  // The choices supply id and label, the Space list supplies the icon text, and the two are joined
  // by id. The reference is not const because the label is moved out of the choice.
  for (IxoMenuChoice& choice :
       shell.menus()->right_click().OtherSpaceChoices(/*includeIncognito=*/false)) {
    const auto icon = icons.find(choice.value);
    out.push_back({choice.value, std::move(choice.label),
                   icon == icons.end() ? std::wstring() : Utf8ToWide(icon->second)});
  }
  return out;
}

}  // namespace

// Does nothing for an empty address or without a coordinator, so callers can pass the address of a
// pane unchecked.
void IxoBookmarkManager::OpenUrl(const std::string& url) {
  SidebarModelHost* coordinator = Coordinator();
  if (coordinator && !url.empty()) coordinator->OpenUrlInShellWindow(shell_->shell_id(), url);
}

// Opens the addresses of a bookmark in pane order. The extra panes count only behind a second
// address: url A, second B and one extra pane C open as A, B, C, while a row without a second
// address opens A alone.
void IxoBookmarkManager::OpenRowUrls(const BookmarkManagerRow& row) {
  if (row.isFolder || row.url.empty()) return;
  OpenUrl(row.url);
  if (row.secondaryUrl.empty()) return;
  OpenUrl(row.secondaryUrl);
  for (const BookmarkManagerPane& pane : row.extraPanes) OpenUrl(pane.url);
}

// An empty parent id goes to the coordinator as it is and expands nothing.
void IxoBookmarkManager::NewFolder(const std::string& parent_id) {
  SidebarModelHost* coordinator = Coordinator();
  if (!coordinator) return;
  std::wstring name = I18nString("common.bookmarkFolder.defaultName");
  // Taken before the prompt, whose message loop may destroy the manager. Once it has expired no
  // member may be touched, so the function returns at once, whatever was typed.
  const std::weak_ptr<bool> alive = alive_;
  if (!PromptTextWithOptions(shell_->window_handle(), I18nString("app.bookmarkFolderDialog.createTitle"),
                             I18nString("bookmarkManager.folderName"), &name, nullptr,
                             kNamePromptOptions) ||
      alive.expired()) {
    return;
  }
  // Opens the parent, so that the rebuilt rows show the new folder.
  if (!parent_id.empty()) expanded_.insert(parent_id);
  UndoGroup undo(coordinator, shell_->shell_id(), "spaceUndo.action.addFolder");
  coordinator->AddFolderToWindow(shell_->shell_id(), parent_id, WideToUtf8(name));
  edited_ = true;
  // Without a window there are no rows to redraw, but the change has been made all the same.
  if (Hwnd()) {
    Rebuild();
    Repaint();
  }
}

void IxoBookmarkManager::Rename(const BookmarkManagerRow& row) {
  SidebarModelHost* coordinator = Coordinator();
  if (!coordinator) return;
  std::wstring text = row.title;
  // Copied along with the title, because the row may belong to rows_, which can be rebuilt while
  // the prompt is open. Nothing reads the row after the prompt.
  const std::string id = row.id;
  const std::weak_ptr<bool> alive = alive_;
  const bool accepted = PromptTextWithOptions(
      shell_->window_handle(),
      I18nString(row.isFolder ? "bookmarkManager.renameFolder" : "bookmarkManager.renameBookmark"),
      I18nString(row.isFolder ? "bookmarkManager.enterANewNameFor2"
                              : "bookmarkManager.enterANewNameFor"),
      &text, nullptr, kNamePromptOptions);
  // Comes before the test of the answer, since the code below uses members even when the prompt
  // was cancelled.
  if (alive.expired()) return;
  if (accepted) {
    UndoGroup undo(coordinator, shell_->shell_id(), "spaceUndo.action.renameBookmark");
    coordinator->SetSavedRowTitle(id, WideToUtf8(text));
    edited_ = true;
  }
  if (Hwnd()) {
    Rebuild();
    Repaint();
  }
}

// Works in two steps: collect the ids of the selected rows, asking first where needed, then remove
// them as one undo step. Selected ids that have no row at the moment are left out.
void IxoBookmarkManager::DeleteSelected() {
  SidebarModelHost* coordinator = Coordinator();
  if (!coordinator) return;
  std::vector<std::string> ids;
  int folders = 0, bookmarks = 0;
  // Points into rows_, so it holds only until a prompt runs; its last use is the test for a quiet
  // delete.
  const BookmarkManagerRow* single = nullptr;
  for (const BookmarkManagerRow& row : rows_) {
    if (!selected_.count(row.id)) continue;
    ids.push_back(row.id);
    (row.isFolder ? folders : bookmarks) += 1;
    single = &row;
  }
  if (ids.empty()) return;
  RECT visible{};
  const RECT list = ListArea();
  // A single bookmark goes without a question if part of its row is in view. With a list from y 64
  // to 600, a row at 40 to 72 overlaps and is deleted at once, while one scrolled to 32 to 64
  // merely touches the edge and is asked about. Folders are always asked about.
  const bool quiet = ids.size() == 1 && !single->isFolder &&
                     IntersectRect(&visible, &single->rowRect, &list);
  if (!quiet) {
    std::wstring title, message;
    if (ids.size() == 1 && bookmarks == 1) {
      title = I18nPlural("common.bookmarkDeletion.bookmarksTitle", 1);
      message = I18nString("bookmarkManager.deleteThisBookmark");
    } else if (bookmarks > 0 && folders > 0) {
      // The title counts both kinds together and the message counts them apart: two folders and
      // three bookmarks give 5 in the title, then 2 and 3.
      title = I18nPlural("common.bookmarkDeletion.itemsTitle", folders + bookmarks);
      message = I18nFormat("common.bookmarkDeletion.mixedItemsMessage",
                           {I18nPlural("common.bookmarkDeletion.foldersDescription", folders),
                            I18nPlural("common.bookmarkDeletion.bookmarksDescription", bookmarks)});
    } else if (bookmarks > 0) {
      title = I18nPlural("common.bookmarkDeletion.bookmarksTitle", bookmarks);
      message = I18nFormat("common.bookmarkDeletion.bookmarksMessage",
                           {I18nPlural("common.bookmarkDeletion.bookmarksDescription", bookmarks)});
    } else {
      title = I18nPlural("common.bookmarkDeletion.foldersTitle", folders);
      message = I18nFormat("common.bookmarkDeletion.foldersMessage",
                           {I18nPlural("common.bookmarkDeletion.foldersDescription", folders)});
    }
    message += L" ";
    message += I18nString("common.bookmarkDeletion.irreversibleWarning");
    // The manager may be gone when the prompt returns; the ids and the texts are locals, but
    // selected_ and rows_ are not.
    const std::weak_ptr<bool> alive = alive_;
    if (!ConfirmPrompt(shell_->window_handle(), title.c_str(), message.c_str(),
                       I18nString("common.bookmarkDeletion.deleteButton"), /*destructive=*/true) ||
        alive.expired()) {
      return;
    }
  }
  {
    // The inner scope closes the undo group before the rows are read again.
    UndoGroup undo(coordinator, shell_->shell_id(),
                   ids.size() == 1 ? "spaceUndo.action.deleteBookmark"
                                   : "spaceUndo.action.deleteBookmarks");
    for (const std::string& id : ids) coordinator->RemoveSavedRow(id);
  }
  edited_ = true;
  // The removed ids must not stay selected, or later commands would count them.
  selected_.clear();
  if (Hwnd()) {
    Rebuild();
    Repaint();
  }
}

// Moves one item in front of target.beforeId within target.parentId, or sets no anchor when
// beforeId is empty. Returns false when there is no sidebar view or the view reports no change.
bool IxoBookmarkManager::ApplyMove(const std::string& id, bool folder,
                                   const BookmarkManagerDropTarget& target) {
  // The window's sidebar places the row against its own model.
  IxoShellWindowHosts* hosts = shell_->hosts();
  IxoSidebarViewAccess* view = hosts ? hosts->sidebar_view() : nullptr;
  if (!view) return false;
  SidebarDropTarget drop;
  drop.targetKind = kDropTargetBookmarks;
  drop.parentGuid = target.parentId;
  if (!target.beforeId.empty()) {
    bool beforeFolder = false;
    // The anchor's key needs its kind, which the target does not carry. An id without a row counts
    // as a bookmark.
    for (const BookmarkManagerRow& row : rows_) {
      if (row.id == target.beforeId) beforeFolder = row.isFolder;
    }
    drop.anchorKey = KeyOf(target.beforeId, beforeFolder);
  }
  const bool changed = view->ApplyEdit(SidebarMoveItem{KeyOf(id, folder), drop});
  // The next item is placed by that model: it has to show this one moved, or
  // the items would land in front of each other in reverse.
  if (changed) view->Refresh();
  return changed;
}

void IxoBookmarkManager::MoveTo(const BookmarkManagerDropTarget& target) {
  if (!shell_) return;
  // Ids and kinds are gathered before the first move, so the loop does not depend on rows_ for
  // them while the sidebar refreshes.
  std::set<std::string> folders;
  for (const BookmarkManagerRow& row : rows_) {
    if (row.isFolder) folders.insert(row.id);
  }
  // Rows inside a selected folder are dropped from the list: they travel with the folder, and
  // moving them on their own would take them out of it.
  const std::vector<std::string> items = BookmarkDraggedRootIds(rows_, selected_);
  bool changed = false;
  {
    UndoGroup undo(Coordinator(), shell_->shell_id(),
                   items.size() == 1 ? "spaceUndo.action.moveBookmark"
                                     : "spaceUndo.action.moveBookmarks");
    // All items share one target. Moving A and B in front of X gives A X and then A B X, which
    // keeps their order. The compound assignment evaluates ApplyMove each time, so an item that
    // does not move does not stop the rest.
    for (const std::string& id : items) changed |= ApplyMove(id, folders.count(id) != 0, target);
  }
  // A drop that changes nothing leaves edited_ and the expanded folders as they were.
  if (!changed) return;
  if (!target.parentId.empty()) expanded_.insert(target.parentId);
  edited_ = true;
  if (Hwnd()) {
    Rebuild();
    Repaint();
  }
}

void IxoBookmarkManager::Import() {
  ShellCommandsHost* commands = shell_ ? shell_->commands() : nullptr;
  if (commands) commands->OpenImportWindow(shell_->window_handle());
}

void IxoBookmarkManager::OnDoubleClick(POINT point) {
  const int i = RowAt(point);
  if (i < 0) return;
  // A copy, so the row stays valid if expanding or opening leads to a rebuild of rows_.
  const BookmarkManagerRow row = rows_[i];
  if (row.isFolder) {
    // Search matches are a flat list without children, so a folder opens and closes only while the
    // search is empty.
    if (TrimmedSearch().empty()) SetExpanded(row.id, !row.expanded);
    return;
  }
  if (Coordinator()) OpenRowUrls(row);
}

// A click on a selected row keeps the whole selection, and one on any other row selects that row
// alone. The menu is then built for one row or for several, tracked until it returns a command,
// and the command is carried out here for the Spaces or by RunMenuCommand for the rest.
void IxoBookmarkManager::ShowContextMenu(POINT point) {
  const int i = RowAt(point);
  if (i < 0) return;
  if (!selected_.count(rows_[i].id)) {
    selected_ = {rows_[i].id};
    anchor_ = rows_[i].id;
    RebuildHitRects();
    Repaint();
  }
  int folders = 0, bookmarks = 0;
  for (const BookmarkManagerRow& row : rows_) {
    if (selected_.count(row.id)) (row.isFolder ? folders : bookmarks) += 1;
  }
  const size_t n = selected_.size();
  const BookmarkManagerRow& row = rows_[i];
  // Kept by id, since the index and the reference may go stale while the menu is open.
  const std::string clicked = row.id;
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  // A Win32 menu does not own its item bitmaps, so they are gathered here to be deleted after it.
  std::vector<HBITMAP> bitmaps;
  std::vector<MoveTarget> spaces;
  if (n <= 1) {
    if (!row.isFolder) {
      AppendMenuW(menu, MF_STRING, kOpen, L"Open");
      if (!row.secondaryUrl.empty()) {
        AppendMenuW(menu, MF_STRING, kCopyLeft, L"Copy Left URL");
        AppendMenuW(menu, MF_STRING, kCopyRight, L"Copy Right URL");
      } else {
        AppendMenuW(menu, MF_STRING, kCopyLink, L"Copy Link");
      }
    }
    AppendMenuW(menu, MF_STRING, kEdit, L"Edit...");
    if (row.isFolder) AppendMenuW(menu, MF_STRING, kNewNested, L"New Nested Folder...");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kDelete, L"Delete");
  } else {
    if (bookmarks >= 1) {
      AppendMenuW(menu, MF_STRING, kOpenAll,
                  I18nString("common.tabMultiSelectionContextMenu.duplicateTabsAction"));
      AppendMenuW(menu, MF_STRING, kCopyLinks,
                  I18nString("common.tabMultiSelectionContextMenu.copyLinksAction"));
    }
    if (shell_) spaces = MoveTargetSpaces(*shell_);
    if (!spaces.empty()) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      IxoFrameStyle style;
      DefaultFrameStyle(&style);
      const COLORREF glyph = style.textSecondary;
      // The first pass builds the move submenu, the second the clone submenu, with the same Spaces
      // in the same order. The third Space gets 1002 in one and 2002 in the other.
      for (int clone = 0; clone < 2; ++clone) {
        HMENU sub = CreatePopupMenu();
        const int base = clone ? kCloneToSpace : kMoveToSpace;
        for (size_t k = 0; k < spaces.size(); ++k) {
          const UINT id = static_cast<UINT>(base + static_cast<int>(k));
          AppendMenuW(sub, MF_STRING, id, spaces[k].label.c_str());
          if (!spaces[k].iconText.empty()) {
            if (HBITMAP bitmap = RenderGlyphBitmapWithAlpha(spaces[k].iconText, Scale(16), glyph)) {
              SetMenuItemBitmap(sub, id, bitmap);
              bitmaps.push_back(bitmap);
            }
          }
        }
        // Once attached, the submenu belongs to the menu, and DestroyMenu frees both.
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub),
                    I18nString(clone ? "common.tabMultiSelectionContextMenu.cloneToSpaceSubmenu"
                                     : "common.tabMultiSelectionContextMenu.moveToSpaceSubmenu"));
      }
    }
    // A separator is added only if something stands above Delete.
    if (!spaces.empty() || bookmarks >= 1) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    const char* key = bookmarks > 0 && folders > 0
                          ? "common.tabMultiSelectionContextMenu.deleteItems"
                      : bookmarks > 0 ? "common.tabMultiSelectionContextMenu.deleteBookmarks"
                                      : "common.tabMultiSelectionContextMenu.deleteFolders";
    AppendMenuW(menu, MF_STRING, kDelete, I18nPlural(key, bookmarks + folders).c_str());
  }
  // Menus are placed in screen coordinates, while the point is in client ones.
  POINT screen = point;
  ClientToScreen(Hwnd(), &screen);
  const int command = TrackThemedPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x,
                                           screen.y, 0, Hwnd(), nullptr);
  // The menu goes first, as its items still refer to the bitmaps until then.
  DestroyMenu(menu);
  for (HBITMAP bitmap : bitmaps) DeleteObject(bitmap);
  // With three Spaces, 1001 is a move to index 1 and 2002 a clone to index 2. The condition also
  // lets through the gap between the ranges, such as 1500, whose index 500 the bounds check below
  // turns away.
  if (command >= kMoveToSpace && command < kCloneToSpace + static_cast<int>(spaces.size())) {
    const bool clone = command >= kCloneToSpace;
    const size_t k = static_cast<size_t>(command - (clone ? kCloneToSpace : kMoveToSpace));
    if (k >= spaces.size() || !shell_) return;
    SidebarMoveItemsToSpace edit;
    // The selection is read now, after the menu has closed, and goes out as a single edit holding
    // all its items.
    for (const BookmarkManagerRow& r : rows_) {
      if (selected_.count(r.id)) edit.items.push_back(KeyOf(r.id, r.isFolder));
    }
    edit.spaceId = spaces[k].id;
    edit.copy = clone;
    // Through the window's sidebar, against its own model.
    IxoShellWindowHosts* hosts = shell_->hosts();
    if (IxoSidebarViewAccess* view = hosts ? hosts->sidebar_view() : nullptr) {
      (void)view->ApplyEdit(edit);
    }
    edited_ = true;
    selected_.clear();
    Rebuild();
    Repaint();
    return;
  }
  // The rows may have been read again while the menu was open: the command
  // is for the row that was clicked, wherever it now is (-1 once it is gone).
  const auto at = std::find_if(rows_.begin(), rows_.end(),
                               [&](const BookmarkManagerRow& r) { return r.id == clicked; });
  RunMenuCommand(command, at == rows_.end() ? -1 : static_cast<int>(at - rows_.begin()));
}

// Commands on the selection work from selected_ and accept an index of -1; the others return at
// once without a row.
void IxoBookmarkManager::RunMenuCommand(int command, int index) {
  // The selection's commands need no row; the others act on the clicked one.
  const bool hasRow = index >= 0 && index < static_cast<int>(rows_.size());
  if (!hasRow && command != kDelete && command != kOpenAll && command != kCopyLinks) return;
  // Copied, because renaming, adding a folder and deleting rebuild rows_ and would leave a
  // reference dangling.
  const BookmarkManagerRow row = hasRow ? rows_[index] : BookmarkManagerRow{};
  switch (command) {
    case kOpen:
      if (Coordinator()) OpenRowUrls(row);
      break;
    case kCopyLink:
    // The left address of a split bookmark is its main url, so both commands copy the same field.
    case kCopyLeft:
      CopyTextToClipboard(Hwnd(), Utf8ToWide(row.url));
      break;
    case kCopyRight:
      CopyTextToClipboard(Hwnd(), Utf8ToWide(row.secondaryUrl));
      break;
    case kEdit:
      Rename(row);
      break;
    case kNewNested:
      NewFolder(row.id);
      break;
    case kDelete:
      DeleteSelected();
      break;
    case kOpenAll: {
      // Gathered before the first one is opened, so the loop does not walk rows_ while tabs are
      // being made.
      std::vector<std::string> urls;
      for (const BookmarkManagerRow& r : rows_) {
        if (selected_.count(r.id) && !r.isFolder && !r.url.empty()) urls.push_back(r.url);
      }
      for (const std::string& url : urls) OpenUrl(url);
      break;
    }
    case kCopyLinks: {
      std::wstring text;
      // The line break goes in front of each address but the first, so there is none at the end,
      // and empty addresses leave no blank line.
      auto add = [&text](const std::string& url) {
        if (url.empty()) return;
        if (!text.empty()) text += L"\n";
        text += Utf8ToWide(url);
      };
      for (const BookmarkManagerRow& r : rows_) {
        if (!selected_.count(r.id) || r.isFolder) continue;
        add(r.url);
        add(r.secondaryUrl);
        for (const BookmarkManagerPane& pane : r.extraPanes) add(pane.url);
      }
      // A selection without addresses leaves the clipboard as it was.
      if (!text.empty()) CopyTextToClipboard(Hwnd(), text);
      break;
    }
    // A menu closed without a choice ends here with 0.
    default:
      break;
  }
}

}  // namespace ixo_client
