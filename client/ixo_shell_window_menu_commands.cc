// The commands the shell window's menus run: sidebar edits through the
// window's sidebar view, saved-row and bookmark edits through the
// coordinator's sidebar host, the multi-selection, and the prompts, pickers
// and toasts of the window toolkit over the shell window.
#include <optional>
#include <string>
#include <vector>

#include "ixo_bookmark_export.h"
#include "ixo_folder_icon_picker.h"
#include "ixo_i18n.h"
#include "ixo_icon_picker.h"
#include "ixo_multi_selection_menu.h"
#include "ixo_pinned_menu.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_right_click.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_space_manager_service.h"
#include "ixo_tab_menu_commands.h"
#include "ixo_text_conversion.h"
#include "ixo_toast.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// Three seconds, the same for each toast ShowToast puts up; callers have no way to pass their own
// time.
constexpr int kToastMs = 3000;
// Limits PromptName only. PromptAddress and PromptPaneFields pass no such cap, so a long address
// is not held to 100 characters.
constexpr size_t kMaxNameChars = 100;

// Turns a menu's row key text into a typed key, with nullopt standing for text that yields no key.
// Callers test the result on the left of && and dereference it only on the right, so a bad key
// makes the command return false before any edit is built.
std::optional<SidebarItemKey> KeyOf(const std::string& text) {
  SidebarItemKey key = SidebarItemKey::FromString(text);
  if (key.is_none()) return std::nullopt;
  return key;
}

// The view's multi-selection as the menus copy rows; false without one.
bool SelectionOf(const IxoSidebarViewAccess& view, MenuSelection* out) {
  // Rows are appended to out, which is not cleared first, so callers pass a fresh MenuSelection.
  // The return value looks at what the view handed over, and a selection of saved rows alone also
  // counts.
  std::vector<SidebarTabRow> tabs;
  std::vector<SidebarItemRow> saved;
  view.SelectedRows(&tabs, &saved);
  for (const SidebarTabRow& row : tabs) out->tabs.push_back(TabRowEntry(row, nullptr));
  for (const SidebarItemRow& row : saved) out->savedRows.push_back(SavedRowEntry(row));
  return !tabs.empty() || !saved.empty();
}

}  // namespace

// Looked up again on each call and not kept. Null both while the window has no hosts and while the
// hosts have no view, so each caller checks the pointer before using it.
IxoSidebarViewAccess* IxoShellWindowMenus::SidebarView() const {
  IxoShellWindowHosts* hosts = shell_.hosts();
  return hosts ? hosts->sidebar_view() : nullptr;
}

// Null when the window was set up without a sidebar model. The saved-row commands below then do
// nothing and answer with false, null or an empty value.
SidebarModelHost* IxoShellWindowMenus::SavedRows() const { return shell_.params().sidebar_model; }

// The row edits below that take a key go through here. False means either that there is no sidebar
// view or that the view turned the edit down; callers cannot tell the two apart.
bool IxoShellWindowMenus::ApplyEdit(const SidebarEdit& edit) {
  IxoSidebarViewAccess* view = SidebarView();
  return view && view->ApplyEdit(edit);
}

// --- Sidebar edits of one row

bool IxoShellWindowMenus::PinRow(const std::string& key) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  SidebarDropTarget pinned;
  // Pinning is an ordinary move whose target names only its kind; the target's other fields keep
  // their defaults.
  pinned.targetKind = kDropTargetPinned;
  return item && ApplyEdit(SidebarMoveItem{*item, pinned});
}

bool IxoShellWindowMenus::ClosePaneTabs(const std::string& key) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  return item && ApplyEdit(SidebarCloseItem{*item, -1});
}

bool IxoShellWindowMenus::MakeSplit(int32_t firstTab, const std::string& key,
                                    const std::string& layout) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  // The tab id is checked before it is wrapped in a key, so zero or a negative id never reaches
  // the view. The tab comes first in the pair and the keyed row second; the layout text is passed
  // on unchecked.
  return firstTab > 0 && item &&
         ApplyEdit(SidebarCombineIntoSplit{SidebarItemKey::Tab(firstTab), *item, layout});
}

bool IxoShellWindowMenus::Unsplit(const std::string& key) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  return item && ApplyEdit(SidebarUnsplit{*item});
}

bool IxoShellWindowMenus::ReversePanes(const std::string& key) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  return item && ApplyEdit(SidebarSwapPanes{*item, false});
}

bool IxoShellWindowMenus::MovePane(const std::string& key, int32_t from, int32_t to) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  // Only the key is checked here. Both pane positions go to the view as given, so range checks are
  // not this method's work.
  return item && ApplyEdit(SidebarMovePane{*item, from, to, false});
}

bool IxoShellWindowMenus::SetSplitLayout(const std::string& key, const std::string& layout) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  return item && ApplyEdit(SidebarSetSplitLayout{*item, layout});
}

bool IxoShellWindowMenus::AddToGroup(const std::string& key, const std::string& groupToken) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  return item && ApplyEdit(SidebarGroupItem{*item, groupToken});
}

bool IxoShellWindowMenus::RemoveFromGroup(const std::string& key) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  return item && ApplyEdit(SidebarUngroupItem{*item});
}

bool IxoShellWindowMenus::BookmarkRow(const std::string& key) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  return item && ApplyEdit(SidebarBookmarkItem{*item});
}

bool IxoShellWindowMenus::MoveToSpace(const std::string& key, const std::string& spaceId,
                                      bool copy) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  // Moving and copying share one edit and differ only in its copy flag. An empty Space id is
  // refused before the view is asked.
  return item && !spaceId.empty() && ApplyEdit(SidebarMoveItemToSpace{*item, spaceId, copy});
}

bool IxoShellWindowMenus::MoveManyToSpace(const std::vector<std::string>& keys,
                                          const std::string& spaceId, bool copy) {
  // All rows travel in one edit instead of one edit per key, in the order given and with repeats
  // kept.
  SidebarMoveItemsToSpace edit;
  for (const std::string& key : keys) {
    // A key that does not parse is skipped and the others still go. With three keys of which the
    // second is bad, the edit carries the first and third; only when none parse does the method
    // return false for lack of items.
    if (const std::optional<SidebarItemKey> item = KeyOf(key)) edit.items.push_back(*item);
  }
  edit.spaceId = spaceId;
  edit.copy = copy;
  return !edit.items.empty() && !spaceId.empty() && ApplyEdit(edit);
}

// Removes the row without asking. A caller that wants a confirmation has to run ConfirmDestructive
// first.
bool IxoShellWindowMenus::DeleteRow(const std::string& key) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  return item && ApplyEdit(SidebarRemoveSaved{*item});
}

bool IxoShellWindowMenus::MoveRowToFolder(const std::string& key, const std::string& folderId) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  SidebarDropTarget folder;
  folder.targetKind = kDropTargetBookmarks;
  // The folder id is not tested for being empty, unlike the Space id in MoveToSpace; it reaches
  // the view as it came.
  folder.parentGuid = folderId;
  return item && ApplyEdit(SidebarMoveItem{*item, folder});
}

bool IxoShellWindowMenus::SplitTabWith(WindowId window, TabId tab, TabId other) {
  IxoSidebarViewAccess* view = SidebarView();
  // Works on engine tab ids, not row keys, so it calls the view directly and bypasses KeyOf and
  // ApplyEdit.
  return view && view->PutTabBesideInSplit(window, tab, other);
}

void IxoShellWindowMenus::UnbindTab(WindowId window, TabId tab) {
  if (IxoSidebarViewAccess* view = SidebarView()) view->UnbindTab(window, tab);
}

void IxoShellWindowMenus::OpenItem(const std::string& guid, const std::string& url) {
  // The view activates the tab bound to the item before it opens another.
  if (IxoSidebarViewAccess* view = SidebarView()) {
    // The address is passed even when it is empty, because the view also has the guid to go by.
    view->OpenItemUrl(guid, url);
  } else if (!url.empty()) {
    // Without a view the guid cannot be used, so the address alone decides: it is opened if
    // present, and otherwise nothing happens.
    OpenUrlInShellWindow(url);
  }
}

void IxoShellWindowMenus::ExpandFolder(const std::string& guid) {
  if (IxoSidebarViewAccess* view = SidebarView()) view->ExpandFolder(guid);
}

// --- Saved rows and bookmarks through the coordinator

bool IxoShellWindowMenus::HasBookmarkServices() { return SavedRows() != nullptr; }

void IxoShellWindowMenus::BeginUndo(const char* labelKey) {
  if (SidebarModelHost* rows = SavedRows()) {
    // A null label is replaced by empty text, since a string must not be built from a null
    // pointer. The step is opened under the shell id, and EndUndo closes it under the same id, so
    // the two calls belong in pairs.
    rows->BeginSpaceUndo(shell_.shell_id(), labelKey ? labelKey : "", {});
  }
}

void IxoShellWindowMenus::EndUndo() {
  if (SidebarModelHost* rows = SavedRows()) rows->EndSpaceUndo(shell_.shell_id());
}

IxoMenuBookmarkSource* IxoShellWindowMenus::BookmarkSource() {
  SidebarModelHost* rows = SavedRows();
  if (!rows) return nullptr;
  // Built on the first request and reused afterwards. bookmark_source_ owns it, so callers get a
  // borrowed pointer that must not outlive this object. The test for the model host comes first on
  // each call, so a null host gives null even after a source was made.
  if (!bookmark_source_) bookmark_source_ = std::make_unique<IxoSidebarModelBookmarkSource>(*rows);
  return bookmark_source_.get();
}

void IxoShellWindowMenus::RequestBookmarkActiveTab(WindowId window) {
  if (SidebarModelHost* rows = SavedRows(); rows && window > 0) {
    rows->RequestBookmarkActiveTab(shell_.shell_id(), window);
  }
}

std::string IxoShellWindowMenus::CreateBookmarkFolder(const std::string& name) {
  // Names no parent and leaves the checks for a host and a name to the overload with two
  // arguments.
  return CreateBookmarkFolder(std::string(), name);
}

std::string IxoShellWindowMenus::CreateBookmarkFolder(const std::string& parentId,
                                                      const std::string& name) {
  SidebarModelHost* rows = SavedRows();
  // An empty result means failure, here as well as in AddBookmark, so callers must test the text
  // before using it as an id.
  if (!rows || name.empty()) return std::string();
  return rows->AddFolderToWindow(shell_.shell_id(), parentId, name);
}

std::string IxoShellWindowMenus::AddBookmark(const std::string& parentId, const std::string& title,
                                             const std::string& url) {
  SidebarModelHost* rows = SavedRows();
  // Only the address is required; a bookmark with an empty title is still passed on.
  if (!rows || url.empty()) return std::string();
  return rows->AddBookmarkToWindow(shell_.shell_id(), parentId, title, url);
}

bool IxoShellWindowMenus::RenameItem(const std::string& guid, const std::string& title) {
  SidebarModelHost* rows = SavedRows();
  // The guid must not be empty, but an empty title is let through to the model host.
  return rows && !guid.empty() && rows->SetSavedRowTitle(guid, title);
}

bool IxoShellWindowMenus::SetItemIcon(const std::string& guid, const std::string& icon) {
  SidebarModelHost* rows = SavedRows();
  return rows && !guid.empty() && rows->SetSavedRowIcon(guid, icon);
}

bool IxoShellWindowMenus::SetItemUrl(const std::string& guid, const std::string& url) {
  // A saved address opens in every bound tab: only a trimmed, navigable one.
  const std::optional<std::string> navigable = NavigableEditedUrl(Utf8ToWide(url));
  SidebarModelHost* rows = SavedRows();
  // What gets stored is the cleaned address from NavigableEditedUrl, not the text the caller
  // passed. An address that is not navigable returns false and leaves the row as it was.
  return rows && !guid.empty() && navigable && rows->SetSavedRowUrl(guid, *navigable);
}

std::vector<IxoMenuCommands::SplitPane> IxoShellWindowMenus::SplitPanes(const std::string& guid) {
  std::vector<SplitPane> panes;
  SidebarModelHost* rows = SavedRows();
  // An empty list can mean no model host, an empty guid or a row without panes; callers cannot
  // tell which.
  if (!rows || guid.empty()) return panes;
  for (const SplitPaneText& pane : rows->SplitRowPanes(guid)) panes.push_back({pane.title, pane.url});
  return panes;
}

bool IxoShellWindowMenus::SetSplitPanes(const std::string& guid,
                                        const std::vector<SplitPane>& panes) {
  SidebarModelHost* rows = SavedRows();
  // A split needs at least two panes, so a shorter list is refused instead of turning the row into
  // something else.
  if (!rows || guid.empty() || panes.size() < 2) return false;
  std::vector<SplitPaneText> texts;
  for (const SplitPane& pane : panes) {
    const std::optional<std::string> url = NavigableEditedUrl(Utf8ToWide(pane.url));
    // All or nothing: the row is written only after each address has passed. If the second of
    // three panes has a bad address, the method returns here and the stored panes stay unchanged.
    if (!url) return false;
    texts.push_back({pane.title, *url});
  }
  return rows->SetSplitRowPanes(guid, texts);
}

bool IxoShellWindowMenus::DuplicateItem(const std::string& guid) {
  SidebarModelHost* rows = SavedRows();
  // The host answers with text, and empty text is taken as failure; the text itself is dropped.
  return rows && !guid.empty() && !rows->DuplicateSavedRow(guid).empty();
}

// --- Tabs

bool IxoShellWindowMenus::CloseTabsReopenable(WindowId window, const std::vector<int32_t>& tabs) {
  ShellCommandsHost* commands = shell_.commands();
  if (!commands || window <= 0 || tabs.empty()) return false;
  commands->CloseTabs(window, tabs);
  // True says the request was handed over, not that the tabs are gone; CloseTabs gives no result
  // to look at here.
  return true;
}

void IxoShellWindowMenus::ClearMultiSelection() {
  // The menus keep their own flag beside the view's selection. It is reset even when there is no
  // view, so a later menu does not act on a selection that has ended.
  rows_.anySelected = false;
  if (IxoSidebarViewAccess* view = SidebarView()) view->ClearMultiSelection();
}

bool IxoShellWindowMenus::CloseSelectedTabs() {
  IxoSidebarViewAccess* view = SidebarView();
  MenuSelection selection;
  // The rows are copied into selection before ClearMultiSelection runs, and the tab ids are taken
  // from that copy. Clearing first would leave nothing to close. While an agent drives the window
  // the command is refused and the selection stays.
  if (!view || IsAgentDriven() || !SelectionOf(*view, &selection)) return false;
  ClearMultiSelection();
  ::ixo_client::CloseTabs(*this, SpaceEngineWindow(), SelectionTabIds(selection));
  return true;
}

bool IxoShellWindowMenus::CopySelectedTabUrls() {
  IxoSidebarViewAccess* view = SidebarView();
  MenuSelection selection;
  if (!view || !SelectionOf(*view, &selection)) return false;
  // The selection ends before the text is known. If the rows yield no link text, the method
  // returns false with the clipboard untouched but the selection already cleared.
  ClearMultiSelection();
  const std::string text = MultiSelectionLinksText(selection);
  if (text.empty()) return false;
  CopyText(Utf8ToWide(text));
  return true;
}

// --- Prompts, pickers and toasts of the window

bool IxoShellWindowMenus::PromptName(const wchar_t* title, const wchar_t* label,
                                     std::wstring* text) {
  HWND owner = shell_.window_handle();
  PromptTextOptions options;
  options.trim = true;
  options.maxChars = kMaxNameChars;
  // Without a shell window or a place for the answer, no prompt opens. The text is passed in and
  // out through the same pointer.
  return owner && text &&
         PromptTextWithOptions(owner, title, label, text, I18nString("prompt.ok"), options);
}

bool IxoShellWindowMenus::PromptAddress(const wchar_t* title, const wchar_t* label,
                                        std::wstring* text) {
  HWND owner = shell_.window_handle();
  return owner && text &&
         ::ixo_client::PromptText(owner, title, label, text, I18nString("prompt.ok"));
}

bool IxoShellWindowMenus::PromptPaneFields(const wchar_t* title, const wchar_t* subtitle,
                                           std::vector<PaneField>* fields) {
  HWND owner = shell_.window_handle();
  if (!owner || !fields || fields->empty()) return false;
  // The prompt edits copies, so a cancelled prompt leaves the caller's fields exactly as they
  // were.
  std::vector<IxoPromptFieldRow> rows;
  for (const PaneField& field : *fields) {
    rows.push_back({field.nameLabel, field.urlLabel, field.name, field.url});
  }
  // The prompt trims both fields and asks again while an address is empty.
  if (!PromptFieldRows(owner, title, subtitle, &rows, I18nString("prompt.ok"))) return false;
  // Bounded by both lists, so the indexes stay valid even if their lengths differ. Only the name
  // and address are copied back; the labels are input.
  for (size_t i = 0; i < rows.size() && i < fields->size(); ++i) {
    (*fields)[i].name = rows[i].firstValue;
    (*fields)[i].url = rows[i].secondValue;
  }
  return true;
}

bool IxoShellWindowMenus::ConfirmDestructive(const std::wstring& title,
                                             const std::wstring& message,
                                             const wchar_t* confirmLabel) {
  return Confirm(title, message, confirmLabel, /*destructive=*/true);
}

std::string IxoShellWindowMenus::ChooseIcon(const RECT& rowRectInClient,
                                            const std::string& current) {
  HWND owner = shell_.window_handle();
  if (!owner) return std::string();
  // The row arrives in client coordinates and the picker is anchored on the screen, so both
  // corners are converted. With the client origin at (200, 100), a row from (10, 40) to (250, 76)
  // gives an anchor from (210, 140) to (450, 176).
  const POINT topLeft = ToScreen({rowRectInClient.left, rowRectInClient.top});
  const POINT bottomRight = ToScreen({rowRectInClient.right, rowRectInClient.bottom});
  const RECT anchor{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  IxoPalette palette;
  shell_.CurrentPalette(&palette);
  // A bookmark folder takes the folder icons; pinned rows the icon picker's.
  if (IxoSidebarViewAccess* view = SidebarView()) {
    for (const SidebarItemRow& row : view->BookmarkRows()) {
      // The folder is recognised by its rectangle alone, compared in client coordinates before
      // conversion. All four edges must match, so the caller has to pass the row's current
      // rectangle; one that is a pixel off falls through to the other picker.
      if (row.folder && EqualRect(&row.rect, &rowRectInClient)) {
        return IxoPickFolderIcon(owner, palette, anchor, current);
      }
    }
  }
  return IxoPickSpaceIcon(owner, palette, anchor, current, /*above=*/false);
}

std::optional<std::wstring> IxoShellWindowMenus::ChooseExportPath() {
  HWND owner = shell_.window_handle();
  if (!owner) return std::nullopt;
  return ChooseBookmarkExportPath(owner);
}

void IxoShellWindowMenus::ShowToast(const std::wstring& title) {
  HWND owner = shell_.window_handle();
  // An empty title shows nothing, so callers may pass text that turned out empty.
  if (!owner || title.empty()) return;
  IxoPalette palette;
  shell_.CurrentPalette(&palette);
  ::ixo_client::ShowToast(owner, &palette, title, std::wstring(), kToastMs);
}

// --- The Space-area picks

void IxoShellWindowMenus::ChangeSpaceIcon() { PickSpaceIcon(CurrentSpaceId()); }

void IxoShellWindowMenus::PickSpaceIcon(const std::string& spaceId) {
  SpaceOperationsHost* operations = Operations();
  HWND owner = shell_.window_handle();
  if (!operations || !owner || spaceId.empty()) return;
  std::string current;
  // Kept apart from current, because a Space that exists may have no icon text. Only an unknown id
  // stops the method before the picker opens.
  bool found = false;
  for (const SpaceSummary& s : operations->AllSpaces()) {
    if (s.id != spaceId) continue;
    current = s.icon;
    found = true;
  }
  if (!found) return;
  // Under the pointer that opened the menu.
  POINT at{};
  // The pointer position is already in screen coordinates, so it needs no ToScreen as in
  // ChooseIcon. A pointer at (300, 200) gives the anchor (300, 200, 301, 201), one pixel each way
  // so that the rectangle is not empty.
  GetCursorPos(&at);
  IxoPalette palette;
  shell_.CurrentPalette(&palette);
  const std::string icon =
      IxoPickSpaceIcon(owner, palette, RECT{at.x, at.y, at.x + 1, at.y + 1}, current, false);
  // The picker ran a nested loop: the window may have gone meanwhile.
  if (icon.empty() || !shell_.window_handle()) return;
  // Reached only with a chosen icon; an empty answer from the picker keeps the Space's present
  // one.
  operations->SetSpaceIcon(spaceId, icon);
}

void IxoShellWindowMenus::NewRootFolder() {
  if (!HasBookmarkServices() || IsIncognito()) return;
  const std::optional<std::string> name = PromptNewFolderName(*this);
  // The window is checked again because it may have closed while the name was being asked for.
  // Returning here, before the undo step exists, also means that a cancelled prompt opens no step.
  if (!name || name->empty() || !shell_.window_handle()) return;
  // Must be declared before the folder is created and live to the end of the function, so that the
  // creation falls inside the step.
  MenuUndoStep undo(*this, "spaceUndo.action.addFolder");
  CreateBookmarkFolder(std::string(), *name);
}

}  // namespace ixo_client
