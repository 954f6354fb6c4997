/*
 * Carries out what the row, bookmark and selection menus pick, for one shell window. Edits of a
 * sidebar row arrive as a text key, are parsed by KeyOf, wrapped in a Sidebar edit struct and
 * handed to the sidebar view through ApplyEdit. Saved rows are instead named by guid and changed
 * through the SidebarModelHost, while tab successors and plain address opens go to the engine
 * framework. The view, the host, the framework and the window handle are fetched anew in each call
 * and tested before use, so a menu pick that finds one of them gone ends as false, empty or no
 * action.
 */
#include "ixo_shell_window_row_commands.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ixo_agent_tab_source.h"
#include "ixo_bookmark_export.h"
#include "ixo_engine_window_cache.h"
#include "ixo_folder_icon_picker.h"
#include "ixo_i18n.h"
#include "ixo_icon_picker.h"
#include "ixo_multi_selection_menu.h"
#include "ixo_pinned_menu.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"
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

// Bounds PromptName only. The member PromptText takes its limits from kNamePromptOptions, so a
// change here does not reach it.
constexpr size_t kMaxNameChars = 100;

// Turns the "none" key into nullopt, so that the row commands can write `item && ApplyEdit(...)`
// and never build an edit around a key that names no row.
std::optional<SidebarItemKey> KeyOf(const std::string& text) {
  SidebarItemKey key = SidebarItemKey::FromString(text);
  if (key.is_none()) return std::nullopt;
  return key;
}

// The rows of the view's multi-selection as the menus copy them.
void SelectionOf(const IxoSidebarViewAccess& view, MenuSelection* out) {
  // The rows are copied out of the view and appended to `out`, which callers pass in empty. It
  // must run before ClearMultiSelection, since the view's selection is the only source of these
  // rows.
  std::vector<SidebarTabRow> tabs;
  std::vector<SidebarItemRow> saved;
  view.SelectedRows(&tabs, &saved);
  // With a null snapshot the entries carry no group token. Both callers go on only to the tab ids
  // or the links text of the selection.
  for (const SidebarTabRow& row : tabs) out->tabs.push_back(TabRowEntry(row, nullptr));
  for (const SidebarItemRow& row : saved) out->savedRows.push_back(SavedRowEntry(row));
}

// The tab to activate once `tab` closes: the nearest other tab of its own
// group (following ones first), else the nearest other tab; tabs serving a
// side surface never. 0 when none is left.
TabId SuccessorOf(const ixo_framework::WindowSnapshot& snapshot, TabId tab) {
  // Worked case: tabs A(g1), B(g1), C(g2), D(g1) with B closing give at = 1. The first pass skips
  // C for its group and returns D, although A is nearer, because the whole following side is
  // searched before the preceding one. Without A and D no tab of g1 is left, and the second pass
  // returns C.
  const auto& tabs = snapshot.tabs;
  int at = -1;
  for (size_t i = 0; i < tabs.size(); ++i) {
    if (tabs[i].tab_id == tab) at = static_cast<int>(i);
  }
  // A tab the snapshot does not list has no neighbours to measure from; this also keeps the index
  // below from being negative.
  if (at < 0) return 0;
  const std::string& group = tabs[at].group_token;
  auto eligible = [&](int i, bool sameGroup) {
    const ixo_framework::WindowSnapshotTab& t = tabs[i];
    // Both passes apply these exclusions, so the fallback to another group still never lands on a
    // reader surface, a tab owned by another tab, or an entry without a positive id.
    if (i == at || t.tab_id <= 0 || t.reader_surface || t.owner_tab != 0) return false;
    return !sameGroup || t.group_token == group;
  };
  // The strict pass must come first: the loose one accepts every tab the strict one does and would
  // return a direct neighbour of another group.
  for (bool sameGroup : {true, false}) {
    for (int i = at + 1; i < static_cast<int>(tabs.size()); ++i) {
      if (eligible(i, sameGroup)) return tabs[i].tab_id;
    }
    // Walks backwards from the closing tab so that the nearest preceding tab is met first. The
    // index is signed because it has to reach -1 to end the loop.
    for (int i = at - 1; i >= 0; --i) {
      if (eligible(i, sameGroup)) return tabs[i].tab_id;
    }
  }
  return 0;
}

}  // namespace

IxoShellWindowRowCommands::IxoShellWindowRowCommands(IxoShellWindowMenus& menus)
    : IxoShellMenuShared(menus) {}

IxoShellWindowRowCommands::~IxoShellWindowRowCommands() = default;

// A window counts as hosted only while this shell's host has a handle for it; a positive id alone
// is not enough.
bool IxoShellWindowRowCommands::HostsBrowser(WindowId window) {
  return window > 0 && menus_.shell().host().HandleOf(window) != nullptr;
}

// The sidebar's, not the engine's: a reader that is the engine's active tab
// stands for the tab it reads. A window without a sidebar view asks the engine.
int32_t IxoShellWindowRowCommands::ActiveTabId() {
  // A negative id from the view becomes 0, so callers can test for "no active tab" with a single
  // `> 0`.
  const IxoSidebarViewAccess* view = menus_.SidebarView();
  return view ? std::max(0, view->ActiveTabId()) : menus_.ActiveTabId();
}

void IxoShellWindowRowCommands::InvalidateModel() { menus_.shell().InvalidateModel(); }

// Call this before the tab is closed: SuccessorOf looks the tab up in a snapshot taken here, and
// once the tab is gone from it no successor is found. When there is no candidate the engine is
// told nothing and keeps its own choice.
void IxoShellWindowRowCommands::PickSuccessorTab(WindowId window, TabId tab) {
  ixo_framework::IxoFramework* framework = Framework();
  ixo_framework::WindowSnapshot snapshot;
  if (!framework || window <= 0 || tab <= 0 ||
      !GetEngineWindowSnapshot(framework, window, &snapshot)) {
    return;
  }
  if (const TabId successor = SuccessorOf(snapshot, tab); successor > 0) {
    framework->SetTabSuccessor(window, tab, successor);
  }
}

void IxoShellWindowRowCommands::OpenUrlInShellWindow(const std::string& url) {
  const WindowId active = menus_.shell().ActiveBrowserId();
  if (ixo_framework::IxoFramework* framework = Framework(); framework && active > 0) {
    framework->OpenUrlInNewTab(active, url.c_str());
  }
}

// The common path of the row edits below. False means either that the window has no sidebar view
// or that the view turned the edit down; the two are not told apart.
bool IxoShellWindowRowCommands::ApplyEdit(const SidebarEdit& edit) {
  IxoSidebarViewAccess* view = menus_.SidebarView();
  return view && view->ApplyEdit(edit);
}

// --- Sidebar edits of one row

bool IxoShellWindowRowCommands::PinRow(const std::string& key) {
  // Only the kind of the target is set; the remaining fields keep the defaults of
  // SidebarDropTarget, so no position among the pinned rows is asked for here.
  const std::optional<SidebarItemKey> item = KeyOf(key);
  SidebarDropTarget pinned;
  pinned.targetKind = kDropTargetPinned;
  return item && ApplyEdit(SidebarMoveItem{*item, pinned});
}

bool IxoShellWindowRowCommands::ClosePaneTabs(const std::string& key) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  return item && ApplyEdit(SidebarCloseItem{*item, -1});
}

bool IxoShellWindowRowCommands::MakeSplit(int32_t firstTab, const std::string& key,
                                    const std::string& layout) {
  // The two sides are named differently: the first by its engine tab id, which must be positive to
  // become a key, the second by its row key. Their order in the edit is the order of the
  // arguments.
  const std::optional<SidebarItemKey> item = KeyOf(key);
  return firstTab > 0 && item &&
         ApplyEdit(SidebarCombineIntoSplit{SidebarItemKey::Tab(firstTab), *item, layout});
}

bool IxoShellWindowRowCommands::Unsplit(const std::string& key) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  return item && ApplyEdit(SidebarUnsplit{*item});
}

bool IxoShellWindowRowCommands::ReversePanes(const std::string& key) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  return item && ApplyEdit(SidebarSwapPanes{*item, false});
}

// Only the key is checked here. The pane indices go into the edit as given, so their range is not
// tested at this level.
bool IxoShellWindowRowCommands::MovePane(const std::string& key, int32_t from, int32_t to) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  return item && ApplyEdit(SidebarMovePane{*item, from, to, false});
}

bool IxoShellWindowRowCommands::SetSplitLayout(const std::string& key, const std::string& layout) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  return item && ApplyEdit(SidebarSetSplitLayout{*item, layout});
}

bool IxoShellWindowRowCommands::AddToGroup(const std::string& key, const std::string& groupToken) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  return item && ApplyEdit(SidebarGroupItem{*item, groupToken});
}

bool IxoShellWindowRowCommands::RemoveFromGroup(const std::string& key) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  return item && ApplyEdit(SidebarUngroupItem{*item});
}

bool IxoShellWindowRowCommands::BookmarkRow(const std::string& key) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  return item && ApplyEdit(SidebarBookmarkItem{*item});
}

bool IxoShellWindowRowCommands::MoveToSpace(const std::string& key, const std::string& spaceId,
                                      bool copy) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  return item && !spaceId.empty() && ApplyEdit(SidebarMoveItemToSpace{*item, spaceId, copy});
}

// Sends one edit for all rows instead of one for each. Keys that do not parse are dropped without
// notice: of three keys with one unreadable, the edit holds two and can still return true. It
// fails before reaching the view only when no key is left or the Space id is empty.
bool IxoShellWindowRowCommands::MoveManyToSpace(const std::vector<std::string>& keys,
                                          const std::string& spaceId, bool copy) {
  SidebarMoveItemsToSpace edit;
  for (const std::string& key : keys) {
    if (const std::optional<SidebarItemKey> item = KeyOf(key)) edit.items.push_back(*item);
  }
  edit.spaceId = spaceId;
  edit.copy = copy;
  return !edit.items.empty() && !spaceId.empty() && ApplyEdit(edit);
}

bool IxoShellWindowRowCommands::DeleteRow(const std::string& key) {
  const std::optional<SidebarItemKey> item = KeyOf(key);
  return item && ApplyEdit(SidebarRemoveSaved{*item});
}

bool IxoShellWindowRowCommands::MoveRowToFolder(const std::string& key, const std::string& folderId) {
  // The folder id becomes the parent of the drop target, again with no position inside the folder.
  const std::optional<SidebarItemKey> item = KeyOf(key);
  SidebarDropTarget folder;
  folder.targetKind = kDropTargetBookmarks;
  folder.parentGuid = folderId;
  return item && ApplyEdit(SidebarMoveItem{*item, folder});
}

// Bypasses ApplyEdit because it names a window and two tabs, not a row key.
bool IxoShellWindowRowCommands::SplitTabWith(WindowId window, TabId tab, TabId other) {
  IxoSidebarViewAccess* view = menus_.SidebarView();
  return view && view->PutTabBesideInSplit(window, tab, other);
}

void IxoShellWindowRowCommands::UnbindTab(WindowId window, TabId tab) {
  if (IxoSidebarViewAccess* view = menus_.SidebarView()) view->UnbindTab(window, tab);
}

void IxoShellWindowRowCommands::OpenItem(const std::string& guid, const std::string& url) {
  // The view activates the tab bound to the item before it opens another.
  if (IxoSidebarViewAccess* view = menus_.SidebarView()) {
    // The view receives an empty address too, since the guid may lead it to a bound tab. The
    // fallback below knows nothing of the guid, so it needs an address and opens a new tab.
    view->OpenItemUrl(guid, url);
  } else if (!url.empty()) {
    OpenUrlInShellWindow(url);
  }
}

void IxoShellWindowRowCommands::ExpandFolder(const std::string& guid) {
  if (IxoSidebarViewAccess* view = menus_.SidebarView()) view->ExpandFolder(guid);
}

// --- Saved rows and bookmarks through the coordinator

bool IxoShellWindowRowCommands::HasAgentServices() {
  // Answers from the same pointer that HandBackToAgent and TakeControl test again for themselves;
  // without it both do nothing.
  return menus_.shell().params().agent_tabs != nullptr;
}

void IxoShellWindowRowCommands::HandBackToAgent(ixo_framework::TabId tab) {
  if (IxoAgentTabSource* agents = menus_.shell().params().agent_tabs) agents->HandBackToAgent(tab);
}

void IxoShellWindowRowCommands::TakeControl(ixo_framework::TabId tab) {
  if (IxoAgentTabSource* agents = menus_.shell().params().agent_tabs) agents->TakeControl(tab);
}

bool IxoShellWindowRowCommands::HasBookmarkServices() { return menus_.SavedRows() != nullptr; }

IxoMenuBookmarkSource* IxoShellWindowRowCommands::BookmarkSource() {
  SidebarModelHost* rows = menus_.SavedRows();
  if (!rows) return nullptr;
  // Built on first use and then reused. The pointer handed out stays owned by this object, so
  // callers must not delete it or keep it longer than the object lives.
  if (!bookmark_source_) bookmark_source_ = std::make_unique<IxoSidebarModelBookmarkSource>(*rows);
  return bookmark_source_.get();
}

void IxoShellWindowRowCommands::RequestBookmarkActiveTab(WindowId window) {
  if (SidebarModelHost* rows = menus_.SavedRows(); rows && window > 0) {
    rows->RequestBookmarkActiveTab(menus_.shell().shell_id(), window);
  }
}

std::string IxoShellWindowRowCommands::CreateBookmarkFolder(const std::string& parentId,
                                                      const std::string& name) {
  SidebarModelHost* rows = menus_.SavedRows();
  // An empty string stands for failure. The parent id is passed on unchecked; only a missing name
  // is refused here.
  if (!rows || name.empty()) return std::string();
  return rows->AddFolderToWindow(menus_.shell().shell_id(), parentId, name);
}

std::string IxoShellWindowRowCommands::AddBookmark(const std::string& parentId, const std::string& title,
                                             const std::string& url) {
  SidebarModelHost* rows = menus_.SavedRows();
  if (!rows || url.empty()) return std::string();
  return rows->AddBookmarkToWindow(menus_.shell().shell_id(), parentId, title, url);
}

// Here and in SetItemIcon an empty new value is passed to the host, and only the guid must be
// present. SetItemUrl also refuses an empty address.
bool IxoShellWindowRowCommands::RenameItem(const std::string& guid, const std::string& title) {
  SidebarModelHost* rows = menus_.SavedRows();
  return rows && !guid.empty() && rows->SetSavedRowTitle(guid, title);
}

bool IxoShellWindowRowCommands::SetItemIcon(const std::string& guid, const std::string& icon) {
  SidebarModelHost* rows = menus_.SavedRows();
  return rows && !guid.empty() && rows->SetSavedRowIcon(guid, icon);
}

bool IxoShellWindowRowCommands::SetItemUrl(const std::string& guid, const std::string& url) {
  SidebarModelHost* rows = menus_.SavedRows();
  return rows && !guid.empty() && !url.empty() && rows->SetSavedRowUrl(guid, url);
}

std::vector<IxoMenuCommands::SplitPane> IxoShellWindowRowCommands::SplitPanes(const std::string& guid) {
  std::vector<SplitPane> panes;
  SidebarModelHost* rows = menus_.SavedRows();
  if (!rows || guid.empty()) return panes;
  for (const SplitPaneText& pane : rows->SplitRowPanes(guid)) panes.push_back({pane.title, pane.url});
  return panes;
}

// All or nothing: each pane is checked before the host is called, so with three panes of which the
// second lacks an address the saved row stays as it was. Fewer than two panes are refused because
// they make no split; an empty title is accepted.
bool IxoShellWindowRowCommands::SetSplitPanes(const std::string& guid,
                                        const std::vector<SplitPane>& panes) {
  SidebarModelHost* rows = menus_.SavedRows();
  if (!rows || guid.empty() || panes.size() < 2) return false;
  std::vector<SplitPaneText> texts;
  for (const SplitPane& pane : panes) {
    if (pane.url.empty()) return false;
    texts.push_back({pane.title, pane.url});
  }
  return rows->SetSplitRowPanes(guid, texts);
}

bool IxoShellWindowRowCommands::DuplicateItem(const std::string& guid) {
  SidebarModelHost* rows = menus_.SavedRows();
  // The host reports a copy by returning a non-empty string, which is reduced to a success flag
  // here.
  return rows && !guid.empty() && !rows->DuplicateSavedRow(guid).empty();
}

// --- Tabs

void IxoShellWindowRowCommands::ClearMultiSelection() {
  // Two selections exist, the one the menus hold and the one in the view; clearing just one would
  // leave the other standing.
  menus_.ClearRowSelection();
  if (IxoSidebarViewAccess* view = menus_.SidebarView()) view->ClearMultiSelection();
}

bool IxoShellWindowRowCommands::CloseSelectedTabs() {
  IxoSidebarViewAccess* view = menus_.SidebarView();
  MenuSelection selection;
  // Closing is refused while IsAgentDriven holds; CopySelectedTabUrls has no such test because it
  // changes no tabs.
  if (!view || IsAgentDriven() || !view->MultiSelection().any) return false;
  SelectionOf(*view, &selection);
  // The order matters: the rows are already copied, so clearing cannot lose them, and the
  // highlight is gone before the tabs start to close.
  ClearMultiSelection();
  ::ixo_client::CloseTabs(*this, menus_.shell().ActiveBrowserId(), SelectionTabIds(selection));
  // True means a selection was found and the close was asked for, not that a certain number of
  // tabs closed.
  return true;
}

bool IxoShellWindowRowCommands::CopySelectedTabUrls() {
  IxoSidebarViewAccess* view = menus_.SidebarView();
  MenuSelection selection;
  if (!view || !view->MultiSelection().any) return false;
  SelectionOf(*view, &selection);
  // The selection is dropped even if no link text comes out of it. In that case the clipboard is
  // left untouched and the result is false.
  ClearMultiSelection();
  const std::string text = MultiSelectionLinksText(selection);
  if (text.empty()) return false;
  return CopyText(Utf8ToWide(text));
}

// --- Prompts, pickers and toasts of the window

bool IxoShellWindowRowCommands::PromptName(const wchar_t* title, const wchar_t* label,
                                     std::wstring* text) {
  HWND owner = menus_.shell().window_handle();
  PromptTextOptions options;
  options.trim = true;
  options.maxChars = kMaxNameChars;
  return owner && text &&
         PromptTextWithOptions(owner, title, label, text, I18nString("prompt.ok"), options);
}

bool IxoShellWindowRowCommands::PromptAddress(const wchar_t* title, const wchar_t* label,
                                        std::wstring* text) {
  HWND owner = menus_.shell().window_handle();
  // The full qualification is required: inside the class, the member PromptText hides the free
  // function of the same name. Unlike PromptName, this passes no options, so kMaxNameChars does
  // not apply to addresses.
  return owner && text &&
         ::ixo_client::PromptText(owner, title, label, text, I18nString("prompt.ok"));
}

bool IxoShellWindowRowCommands::PromptPaneFields(const wchar_t* title, const wchar_t* subtitle,
                                           std::vector<PaneField>* fields) {
  HWND owner = menus_.shell().window_handle();
  if (!owner || !fields || fields->empty()) return false;
  // The prompt edits this copy, and the caller's fields are written only after it succeeds, so a
  // failed or cancelled prompt leaves them unchanged.
  std::vector<IxoPromptFieldRow> rows;
  for (const PaneField& field : *fields) {
    rows.push_back({field.nameLabel, field.urlLabel, field.name, field.url});
  }
  // The prompt trims both fields and asks again while an address is empty.
  if (!PromptFieldRows(owner, title, subtitle, &rows, I18nString("prompt.ok"))) return false;
  // Bounded by both sizes, so a row count changed by the prompt cannot index past either vector.
  for (size_t i = 0; i < rows.size() && i < fields->size(); ++i) {
    (*fields)[i].name = rows[i].firstValue;
    (*fields)[i].url = rows[i].secondValue;
  }
  return true;
}

bool IxoShellWindowRowCommands::Confirm(const std::wstring& title, const std::wstring& message,
                                        const wchar_t* confirmLabel, bool destructive) {
  // Without a window nothing can be asked, and the answer is then "not confirmed".
  HWND owner = menus_.shell().window_handle();
  return owner && ConfirmPrompt(owner, title.c_str(), message.c_str(), confirmLabel, destructive);
}

bool IxoShellWindowRowCommands::PromptText(const wchar_t* title, const wchar_t* message,
                                           std::wstring* text, const wchar_t* confirmLabel) {
  // The application menu asks only for names: trimmed, at most 100 characters.
  HWND owner = menus_.shell().window_handle();
  return owner &&
         PromptTextWithOptions(owner, title, message, text, confirmLabel, kNamePromptOptions);
}

bool IxoShellWindowRowCommands::ConfirmDestructive(const std::wstring& title,
                                             const std::wstring& message,
                                             const wchar_t* confirmLabel) {
  return Confirm(title, message, confirmLabel, /*destructive=*/true);
}

std::string IxoShellWindowRowCommands::ChooseIcon(const RECT& rowRectInClient,
                                            const std::string& current, bool folder) {
  HWND owner = menus_.shell().window_handle();
  if (!owner) return std::string();
  // Rows are given in client coordinates, while both pickers are anchored by a screen rectangle.
  const RECT anchor = menus_.ToScreen(rowRectInClient);
  if (folder) {
    // The picker reads the shell's palette whenever the windows are rethemed.
    IxoShellWindow& shell = menus_.shell();
    // The callback holds a reference to the shell, which therefore has to outlive the picker. The
    // Space icon picker below gets a palette read once, before it opens.
    return IxoPickFolderIcon(owner, [&shell] { return shell.CurrentPalette(); }, anchor,
                             current);
  }
  IxoPalette palette;
  menus_.shell().CurrentPalette(&palette);
  return IxoPickSpaceIcon(owner, palette, anchor, current, /*above=*/false);
}

std::optional<std::wstring> IxoShellWindowRowCommands::ChooseExportPath() {
  HWND owner = menus_.shell().window_handle();
  // No window gives the same nullopt type of answer as a missing path, so callers need one test
  // before writing an export.
  if (!owner) return std::nullopt;
  return ChooseBookmarkExportPath(owner);
}

}  // namespace ixo_client
