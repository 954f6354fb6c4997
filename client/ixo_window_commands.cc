/*
 * Maps a command number to an availability answer or an effect on one shell window. IsEnabled and
 * Execute both look in the engine table first, where a row sends the engine's own number to an
 * engine window; other ids go through a switch that works on the host. The object holds just the
 * host pointer, so window ids, snapshots and preferences are asked for again on each call. The
 * Space list built here sets the order for the menu, for stepping and for the numbered Space
 * commands alike. Snapshots come from two host calls, CoordinatorWindow and CachedWindow, and the
 * history lookup checks one against the other.
 */
#include "ixo_window_commands.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

#include "ixo_bookmark_export.h"
#include "ixo_i18n.h"
#include "ixo_menu_bookmark_source.h"
#include "ixo_new_tab_url.h"
#include "ixo_spaces_strip_host.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using C = IxoCommand;

// Each row gives the application id, the engine's number and whether the focused split pane is the
// target. The print row, for example, sends 35003 to the focused pane, while the home row sends
// 33003 to the Space's engine window. A row takes its command out of both switches below:
// IsEnabled and Execute return from the table before they reach them, so a case added there for
// the same id would not run.
constexpr EngineCommandRow kEngineCommands[] = {
    {C::kDeleteBrowsingData, 40013, false}, {C::kNewIncognitoWindow, 34001, false},
    {C::kReopenClosedTab, 34028, false},    {C::kOpenFile, 40000, false},
    {C::kSavePageAs, 35004, true},          {C::kPrint, 35003, true},
    {C::kFind, 37000, true},                {C::kActualSize, 38002, true},
    {C::kZoomIn, 38001, true},              {C::kZoomOut, 38003, true},
    {C::kViewSource, 35002, true},          {C::kDevTools, 40004, true},
    {C::kInspectElements, 40023, true},     {C::kJsConsole, 40005, true},
    {C::kHome, 33003, false},               {C::kDuplicateTab, 34027, false},
    {C::kMuteTab, 35012, false},            {C::kTaskManager, 40006, false}};

// The tab commands an agent-driven window ignores.
constexpr C kAgentGuardedCommands[] = {
    C::kNewTab,          C::kReopenClosedTab,  C::kOpenFile,         C::kOpenLocation,
    C::kCloseTab,        C::kClearAllTabs,     C::kHome,             C::kBack,
    C::kForward,         C::kBookmarkThisTab,  C::kBookmarkAllTabs,  C::kNewTabBesideActive,
    C::kSplitWithNewTab, C::kDuplicateTab,     C::kUndoClearAllTabs, C::kRedoClearAllTabs};

constexpr char kReleaseNotesUrl[] = "https://ixobrowser.com/release-notes";

// The prefix is 16 characters long, so the size test admits the bare prefix as well as anything
// longer. Calling rfind with position 0 tests just the start of the id and does not search the
// rest of it.
bool IsIncognitoSpaceId(const std::string& id) {
  return id.size() > 15 && id.rfind("space.incognito.", 0) == 0;
}

}  // namespace

// A linear scan that returns a pointer into the static table, so the row stays valid for the life
// of the program. Null is the normal answer for a command the window handles itself, and both
// callers then go on to their own switch.
const EngineCommandRow* EngineCommandFor(int id) {
  for (const EngineCommandRow& row : kEngineCommands) {
    if (ToInt(row.appCommand) == id) return &row;
  }
  return nullptr;
}

// Engine commands are settled in the first block: there must be a framework and a window id above
// zero, and the engine must report its own command as enabled. Everything else is decided from
// host state in the switch, where a command without a case counts as enabled. A new command that
// depends on some service therefore needs a case here, or the menu will show it as available.
bool IxoWindowCommands::IsEnabled(IxoCommand command) const {
  if (const EngineCommandRow* row = EngineCommandFor(ToInt(command))) {
    ixo_framework::IxoFramework* framework = host_->Framework();
    // The same choice of window as in RunEngineCommand. The two must agree, or the menu would
    // report the state of one split pane while the command ran on another.
    const ixo_framework::WindowId window =
        row->focusedPane ? host_->FocusedPaneWindow() : host_->SpaceEngineWindow();
    const bool enabled =
        framework && window > 0 && framework->IsCommandEnabled(window, row->engineCommand);
    // Closed incognito tabs are not kept.
    return command == C::kReopenClosedTab ? enabled && !host_->IsIncognito() : enabled;
  }
  const bool incognito = host_->IsIncognito();
  // From here on `framework` is a plain flag, unlike the pointer of that name in the block above;
  // the cases test that the service exists and do not call it.
  const bool framework = host_->Framework() != nullptr;
  const bool bookmarks = host_->BookmarkSource() != nullptr;
  const bool spaces = host_->HasSpaceServices();
  switch (command) {
    case C::kOpenSettings:
      return host_->HasAppServices();
    case C::kCheckForUpdate:
      return host_->IsUpdaterAvailable();
    case C::kImportFromBrowser:
      return framework && !incognito &&
             !(host_->HasAppServices() && host_->ImportOrMigrationBusy());
    case C::kMigrateFromArc:
      return framework && host_->HasAppServices() && !incognito && host_->CanStartArcMigration();
    case C::kClearAllTabs:
      return host_->HasAppServices() && host_->CanClearTabs();
    case C::kUndoClearAllTabs:
      return host_->HasAppServices() && host_->CanUndo();
    case C::kRedoClearAllTabs:
      return host_->HasAppServices() && host_->CanRedo();
    case C::kSplitWithNewTab:
      return host_->CanAddToSplit();
    case C::kCaptureFullPage:
    case C::kCaptureArea:
      return host_->CanCaptureScreenshot();
    case C::kToggleReader:
      return host_->IsReaderTab() || host_->IsReadablePage();
    // Needs a bookmark source and a page tab with an id above zero before the folio is asked about
    // that tab. The order matters, since FolioCanSaveTab is then never given a zero or negative
    // id.
    case C::kSaveToFolio: {
      const int32_t tab = host_->ActivePageTabId();
      return bookmarks && tab > 0 && host_->FolioCanSaveTab(tab);
    }
    case C::kBack:
      return host_->NavigationState().canGoBack;
    case C::kForward:
      return host_->NavigationState().canGoForward;
    case C::kShowFullHistory:
    case C::kNewProfile:
      return framework;
    case C::kViewArchive:
      return !incognito;
    case C::kBookmarkThisTab:
      return bookmarks && !incognito && !host_->NavigationState().url.empty();
    case C::kBookmarkAllTabs:
      return bookmarks && !incognito && host_->HasTabs();
    case C::kBookmarkManager:
      return framework && !incognito;
    case C::kExportBookmarks:
      return bookmarks;
    case C::kManageExtensions:
      return framework && host_->SpaceEngineWindow() > 0;
    case C::kToggleSidebar:
    case C::kToggleBookmarkBar: {
      // The comfortable layout has no sidebar to hide, and only it has the bar.
      const std::optional<IxoAppMenuHost::PreferenceState> preferences = host_->Preferences();
      // Without preferences `comfortable` is false, so the sidebar toggle stays enabled and the
      // bookmark bar toggle is disabled. The two commands give opposite answers for any one
      // layout.
      const bool comfortable = preferences && preferences->layoutMode == 2;
      return command == C::kToggleSidebar ? !comfortable : comfortable;
    }
    case C::kAgentAutoview: {
      const std::optional<IxoAppMenuHost::PreferenceState> preferences = host_->Preferences();
      return !preferences || preferences->agentAccessEnabled;
    }
    case C::kToggleChatbar:
      // The chat bar is the sidebar extension's page.
      return host_->ChatAvailable();
    case C::kNewSpace:
    case C::kChangeSpaceIcon:
    case C::kCloseActiveIncognitoSpace:
      return spaces;
    case C::kRenameSpace:
    case C::kEditSpaceTheme: {
      // A window opened incognito shows no stored Space: nothing to rename.
      const std::string current = host_->CurrentSpaceId();
      return spaces && !current.empty() && !IsIncognitoSpaceId(current);
    }
    case C::kDeleteSpace:
      return spaces && host_->CanDeleteSpace(host_->CurrentSpaceId());
    case C::kNextSpace:
    case C::kPreviousSpace:
      // Uses the same list and the same limit as StepSpace, so agent Spaces count: one user Space
      // and one agent Space are enough to enable stepping.
      return ListSpaceEntries().size() > 1;
    // A header line and three items this build does not offer.
    case C::kRecentlyClosed:
    case C::kFullScreen:
    case C::kExportUserData:
    case C::kImportUserData:
      return false;
    default:
      return true;
  }
}

// Builds the list anew on each call: the host's records in their own order, then the agent
// summaries. Position matters as well as content, because Execute uses it as the index for the
// numbered Space commands and StepSpace walks it. Sorting or filtering here changes where those
// commands lead. Without Space services the list is empty, agents included.
std::vector<AppMenuSpaceEntry> IxoWindowCommands::ListSpaceEntries() const {
  std::vector<AppMenuSpaceEntry> entries;
  if (!host_->HasSpaceServices()) return entries;
  for (const AppMenuSpaceRecord& record : host_->ListSpaceRecords()) {
    AppMenuSpaceEntry entry;
    entry.id = record.id;
    // An unnamed Space gets a default name built from its id, so its entry has a label. SpaceName
    // leaves such a name empty instead, which the dialogs rely on.
    entry.name = record.name.empty()
                     ? I18nFormat("sidebar.createSpace.defaultName", {Utf8ToWide(record.id)})
                     : Utf8ToWide(record.name);
    entry.iconText = Utf8ToWide(record.icon);
    entries.push_back(std::move(entry));
  }
  std::vector<AgentSpaceSummary> agents;
  host_->AgentTasks(&agents);
  for (const AgentSpaceSummary& summary : agents) {
    AppMenuSpaceEntry entry;
    entry.id = summary.spaceId;
    // Number 3 with the agent name "Nova" gives "R3 · Nova"; without a name it gives "R3 · Agent".
    entry.name = L"R" + std::to_wstring(summary.number) + L" \x00B7 " +
                 (summary.agentName.empty() ? std::wstring(L"Agent") : summary.agentName);
    // The fallback icon is one character written as a surrogate pair, since wchar_t has 16 bits on
    // Windows. Both halves have to stay together.
    entry.iconText = summary.iconText.empty() ? std::wstring(L"\xD83E\xDD16") : summary.iconText;
    entry.agent = true;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Searches the stored records and not the agent summaries, so an agent Space, an unknown id and an
// unnamed Space all give an empty string. It does not test for Space services itself; both callers
// do so first.
std::wstring IxoWindowCommands::SpaceName(const std::string& spaceId) const {
  for (const AppMenuSpaceRecord& record : host_->ListSpaceRecords()) {
    if (record.id == spaceId) return Utf8ToWide(record.name);
  }
  return std::wstring();
}

void IxoWindowCommands::RenameSpaceDialog(const std::string& spaceId) {
  if (!host_->HasSpaceServices() || spaceId.empty()) return;
  // `name` goes in as the text to edit and comes back as what the user typed. Whatever is accepted
  // goes to the host as it is, an empty name included.
  std::wstring name = SpaceName(spaceId);
  if (host_->PromptText(I18nString("app.renameSpaceDialog.title"),
                        I18nString("app.renameSpaceDialog.message"), &name,
                        I18nString("prompt.ok"))) {
    host_->RenameSpace(spaceId, WideToUtf8(name));
  }
}

void IxoWindowCommands::ConfirmDeleteSpace(const std::string& spaceId) {
  if (!host_->HasSpaceServices() || spaceId.empty()) return;
  const std::wstring name = SpaceName(spaceId);
  // An empty name would leave a gap in the title that names the Space, so an unnamed or unknown
  // one gets the general title.
  const std::wstring title = name.empty() ? std::wstring(I18nString("dialog.deleteSpace.title"))
                                          : I18nFormat("dialog.deleteNamedSpace.title", {name});
  if (host_->Confirm(title, I18nString("menuBar.deleteSpaceConfirmBody"),
                     I18nString("settings.spaces.deleteConfirmation.deleteButton"),
                     /*destructive=*/true)) {
    host_->DeleteSpace(spaceId);
  }
}

// Moves one place through the list and wraps at both ends. With four entries, stepping back from
// index 0 gives (0 + 4 - 1) % 4 = 3, and stepping forward from 3 gives 4 % 4 = 0. Adding `count`
// before subtracting keeps the unsigned index from wrapping below zero.
void IxoWindowCommands::StepSpace(bool forward) {
  const std::vector<AppMenuSpaceEntry> entries = ListSpaceEntries();
  if (entries.size() <= 1) return;
  const std::string current = host_->CurrentSpaceId();
  // A current Space that is not in the list counts as the first entry, so forward leads to the
  // second and back to the last.
  size_t index = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].id == current) {
      index = i;
      break;
    }
  }
  const size_t count = entries.size();
  host_->SwitchSpace(entries[(forward ? index + 1 : index + count - 1) % count].id);
}

// Opens the address as a tab in the Space's engine window, or does nothing without a framework or
// window. `present` decides whether the shell is also told to show the new tab; the history and
// bookmark pages ask for that, the release notes and extensions pages do not.
void IxoWindowCommands::OpenPage(const char* url, bool present) {
  ixo_framework::IxoFramework* framework = host_->Framework();
  const ixo_framework::WindowId window = host_->SpaceEngineWindow();
  if (!framework || window <= 0) return;
  ixo_framework::TabId tab = 0;
  framework->OpenTab(&tab, window, url);
  if (present) host_->ShowOpenedTab(window, tab);
}

// Asks the cached engine snapshot, while OpenHistoryPage finds its candidate in the coordinator's.
// An unknown window counts as not holding the tab, which makes the caller open a new page instead
// of activating a tab that may be gone.
bool IxoWindowCommands::EngineHasTab(ixo_framework::WindowId window, ixo_framework::TabId tab) {
  const ixo_framework::WindowSnapshot* engine = host_->CachedWindow(window);
  if (!engine) return false;
  for (const ixo_framework::WindowSnapshotTab& record : engine->tabs) {
    if (record.tab_id == tab) return true;
  }
  return false;
}

void IxoWindowCommands::OpenHistoryPage(bool archived) {
  ixo_framework::IxoFramework* framework = host_->Framework();
  const ixo_framework::WindowId window = host_->SpaceEngineWindow();
  if (!framework || window < 1) return;
  // An existing tab is reused just for the plain history page in a normal window. The archived
  // view and incognito windows go straight to opening a page, and in the search below a reader
  // surface or a tab on the archived view does not count as a match.
  if (!archived && !host_->IsIncognito()) {
    if (const ixo_framework::WindowSnapshot* cached = host_->CoordinatorWindow(window)) {
      for (const ixo_framework::WindowSnapshotTab& tab : cached->tabs) {
        bool history = false;
        for (const char* prefix : {"chrome://history", "ixo://history"}) {
          // The prefix must end where the address ends or be followed by '/', '?' or '#'. With the
          // 13-character prefix, an address of exactly 13 characters matches, one with '/' at
          // index 13 matches, and one with a letter there does not. Index n is read only after the
          // prefix has matched and the length is known to differ from n, so the address is longer
          // than n by then.
          const size_t n = strlen(prefix);
          history = history || (tab.url.compare(0, n, prefix) == 0 &&
                                (tab.url.size() == n || strchr("/?#", tab.url[n]) != nullptr));
        }
        // A history tab closed since the last report would be activated in
        // vain, leaving the command without a page.
        if (!tab.reader_surface && history &&
            tab.url.find("://history/archived") == std::string::npos &&
            EngineHasTab(window, tab.tab_id)) {
          framework->ActivateTab(window, tab.tab_id);
          return;
        }
      }
    }
  }
  OpenPage(archived ? "chrome://history/archived" : "chrome://history/", /*present=*/true);
}

// Tries the widest meaning of "close" first and stops at the first that applies: the selected
// tabs, the last incognito tab, the split holding the active tab, the active tab alone, and at the
// end the window itself. Changing the order changes what one shortcut closes; asking for the
// single tab before the selection, for instance, would leave the other selected tabs open.
void IxoWindowCommands::CloseActiveTab() {
  if (host_->CloseSelectedTabs() || host_->CloseLastIncognitoTab()) return;
  ixo_framework::IxoFramework* framework = host_->Framework();
  const ixo_framework::WindowId window = host_->SpaceEngineWindow();
  const int32_t tab = host_->ActiveTabId();
  const ixo_framework::WindowSnapshot* cached = host_->CoordinatorWindow(window);
  HWND shell = host_->Hwnd();
  if (framework && window > 0 && tab > 0) {
    if (host_->BookmarkSource() && host_->CloseSplitOfTab(tab)) return;
    if (cached && host_->HasAppServices()) {
      for (const ixo_framework::WindowSnapshotTab& record : cached->tabs) {
        // A tab with an empty tag goes through the host's reopenable close. A tagged tab, or one
        // the snapshot does not list, falls through to the engine's plain close below.
        if (record.tab_id == tab && record.tag.empty()) {
          host_->CloseTabsReopenable(window, {tab});
          return;
        }
      }
    }
    framework->CloseTab(window, tab);
    return;
  }
  // The window closes only when a snapshot exists and lists no tabs. A missing snapshot does not
  // count as empty, so the window stays open while its tabs are unknown. WM_CLOSE is posted, not
  // sent, so this command returns before the window handles it.
  if (window > 0 && cached && cached->tabs.empty() && shell) PostMessageW(shell, WM_CLOSE, 0, 0);
}

// A selection of tabs takes precedence over the active page, and each path has its own toast.
void IxoWindowCommands::CopyUrls() {
  if (host_->CopySelectedLinks()) {
    host_->ShowToast(I18nString("app.copyTabURLsToast.multiple"));
    return;
  }
  const std::wstring url = host_->NavigationState().url;
  // Nothing copied, nothing to announce.
  if (url.empty() || !host_->CopyText(url)) return;
  host_->ShowToast(I18nString("app.copyTabURLsToast.single"));
}

void IxoWindowCommands::BookmarkAllTabs() {
  if (!host_->BookmarkSource() || host_->IsIncognito()) return;
  // The default folder name is offered for editing. Cancelling the prompt or clearing the name
  // ends the command before any folder is created.
  std::wstring name = I18nString("menuBar.savedTabs");
  if (!host_->PromptText(I18nString("common.tabAreaContextMenu.bookmarkAllTabsAction"),
                         I18nString("menuBar.bookmarkAllTabsPromptBody"), &name,
                         I18nString("prompt.ok")) ||
      name.empty()) {
    return;
  }
  const std::string folder = host_->CreateBookmarkFolder(WideToUtf8(name));
  const ixo_framework::WindowId window = host_->SpaceEngineWindow();
  // Fetched after the prompt has closed, so the tabs are those known when the user confirmed, and
  // no snapshot pointer is held while the dialog runs.
  const ixo_framework::WindowSnapshot* cached = host_->CoordinatorWindow(window);
  // The toast tells how many were bookmarked, none when no folder was made.
  int count = 0;
  if (!folder.empty() && cached && window > 0) {
    for (const ixo_framework::WindowSnapshotTab& tab : cached->tabs) {
      if (tab.url.empty()) continue;
      // AddBookmark answers with an id, and an empty one means nothing was added. With five tabs,
      // one without an address and one refused, the toast reports 3.
      if (!host_->AddBookmark(folder, tab.title, tab.url).empty()) ++count;
    }
  }
  host_->ShowToast(I18nFormat("menuBar.tabsBookmarkedToast", {std::to_wstring(count)}));
}

void IxoWindowCommands::ExportBookmarks() {
  // The context points at this local palette and its callbacks capture `this`, so the palette
  // pointer is valid only until this method returns.
  IxoPalette palette;
  host_->Palette(&palette);
  BookmarkExportContext context;
  context.owner = host_->Hwnd();
  context.palette = &palette;
  context.source = host_->BookmarkSource();
  context.shellId = host_->ShellWindowId();
  context.choosePath = [this](HWND) { return host_->ChooseExportPath(); };
  context.toast = [this](const std::wstring& title) { host_->ShowToast(title); };
  (void)RunBookmarkExport(context);
}

// Acts on the address field only while it has the keyboard focus; otherwise the command does
// nothing and text elsewhere is left alone. Select all has its own message, where 0 and -1 cover
// the whole text. In the chain below, kEditDelete is the case left over for WM_CLEAR.
void IxoWindowCommands::EditAddressField(IxoCommand command) {
  HWND field = host_->AddressFieldWindow();
  if (!field || GetFocus() != field) return;
  if (command == C::kEditSelectAll) {
    SendMessageW(field, EM_SETSEL, 0, -1);
    return;
  }
  const UINT message = command == C::kEditUndo   ? WM_UNDO
                       : command == C::kEditCut  ? WM_CUT
                       : command == C::kEditCopy ? WM_COPY
                       : command == C::kEditPaste ? WM_PASTE
                                                  : WM_CLEAR;
  SendMessageW(field, message, 0, 0);
}

// The window's cached snapshot wins even when its address is empty; the navigation state is used
// only when there is no snapshot. RunEngineCommand uses the answer to tell whether the new tab
// page is showing.
std::string IxoWindowCommands::PageUrl(ixo_framework::WindowId window) {
  if (const ixo_framework::WindowSnapshot* cached = host_->CachedWindow(window)) return cached->url;
  return WideToUtf8(host_->NavigationState().url);
}

// Runs one table row against its window. Each path returns true, including those that do nothing,
// so the caller treats the id as handled in any case.
bool IxoWindowCommands::RunEngineCommand(const EngineCommandRow& row) {
  const ixo_framework::WindowId window =
      row.focusedPane ? host_->FocusedPaneWindow() : host_->SpaceEngineWindow();
  ixo_framework::IxoFramework* framework = host_->Framework();
  if (row.appCommand == C::kFind) {
    // The overlay is asked before the window and framework are tested, so it can take Find even
    // when there is no engine window.
    if (host_->OfferFindToOverlay()) return true;
    // The engine's bar would open on the page under the new tab page, out of
    // sight, and take the keys the user types next.
    if (window > 0 && framework && IsNewTabPageUrl(PageUrl(window))) return true;
  }
  // The new tab page would print the blank page under it.
  if (row.appCommand == C::kPrint && window > 0 && framework && IsNewTabPageUrl(PageUrl(window))) {
    return true;
  }
  if (window <= 0 || !framework) return true;
  // Comes after the early returns, so a Find that is not going to run leaves the focus where it
  // was, and before ExecuteCommand, so the page has been given the focus when the engine gets the
  // command.
  if (row.appCommand == C::kFind) host_->FocusPage();
  // The tabs before a reopen tell which tab came back.
  std::vector<ixo_framework::TabId> before;
  // Has to be collected before ExecuteCommand, since afterwards the returned tab could not be told
  // from the others. If tabs 4 and 7 were open and 9 appears, comparing with {4, 7} singles out 9.
  // Without a snapshot the list stays empty, and the host is told only when the engine accepted
  // the command.
  if (row.appCommand == C::kReopenClosedTab) {
    if (const ixo_framework::WindowSnapshot* snapshot = host_->CachedWindow(window)) {
      for (const ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) {
        before.push_back(tab.tab_id);
      }
    }
  }
  if (framework->ExecuteCommand(window, row.engineCommand) &&
      row.appCommand == C::kReopenClosedTab) {
    host_->ClosedTabReopened(window, before);
  }
  return true;
}

// Sorts an id in a fixed order: range check, agent guard, numbered Spaces, engine table, then the
// window's own switch. The guard has to precede the table because some guarded commands, such as
// kDuplicateTab, are engine rows. IsEnabled is not consulted here, so conditions that must hold
// for a shortcut too belong in the command's own code.
bool IxoWindowCommands::Execute(int id, bool fromAccelerator) {
  if (!IsFixedCommand(id)) return false;
  const C command = static_cast<C>(id);
  if (host_->IsAgentDriven() &&
      std::find(std::begin(kAgentGuardedCommands), std::end(kAgentGuardedCommands), command) !=
          std::end(kAgentGuardedCommands)) {
    return true;
  }
  if (id >= ToInt(C::kFirstSpace) && id <= ToInt(C::kNinthSpace)) {
    const std::vector<AppMenuSpaceEntry> entries = ListSpaceEntries();
    // The distance from kFirstSpace is the position in the list: kFirstSpace + 2 picks the third
    // entry. A number beyond the end of the list switches nothing but still counts as handled.
    const size_t index = static_cast<size_t>(id - ToInt(C::kFirstSpace));
    if (index < entries.size()) host_->SwitchSpace(entries[index].id);
    return true;
  }
  if (const EngineCommandRow* row = EngineCommandFor(id)) return RunEngineCommand(*row);
  return RunWindowCommand(command, fromAccelerator);
}

// Does the work of the commands the window runs itself. Each case checks the services it needs and
// returns true even when one is absent, so a key press stays consumed and does not go on to
// another handler.
bool IxoWindowCommands::RunWindowCommand(IxoCommand command, bool fromAccelerator) {
  ixo_framework::IxoFramework* framework = host_->Framework();
  const ixo_framework::WindowId window = host_->SpaceEngineWindow();
  const bool app = host_->HasAppServices();
  const bool bookmarks = host_->BookmarkSource() != nullptr;
  const bool incognito = host_->IsIncognito();
  HWND shell = host_->Hwnd();
  switch (command) {
    case C::kAbout:
      if (app) host_->RequestAbout();
      return true;
    case C::kOpenSettings:
      if (app) host_->OpenSettings();
      return true;
    case C::kCheckForUpdate:
      if (!host_->UpdaterUserAction()) {
        host_->ShowMessage(I18nString("menuBar.checkForUpdate"),
                           I18nString("menuBar.updaterUnavailableBody"));
      }
      return true;
    case C::kImportFromBrowser:
      if (app) host_->OpenBrowserImport();
      return true;
    case C::kExit:
      // When the host does not quit the application, closing this window is the fallback.
      if (!host_->QuitApplication() && shell) PostMessageW(shell, WM_CLOSE, 0, 0);
      return true;
    case C::kNewTab:
      host_->NewTab();
      return true;
    case C::kNewWindow:
      if (app) host_->NewWindow();
      return true;
    case C::kNewIncognitoSpace:
      if (host_->HasSpaceServices()) host_->NewIncognitoSpace();
      return true;
    case C::kOpenLocation:
      host_->FocusOmnibox();
      return true;
    case C::kCloseWindow:
      if (shell) PostMessageW(shell, WM_CLOSE, 0, 0);
      return true;
    case C::kCloseTab:
      CloseActiveTab();
      return true;
    case C::kClearAllTabs:
      // Tested again here because a shortcut reaches this point without passing the greyed menu
      // item. Undo and redo of the clearing do the same.
      if (IsEnabled(command)) host_->ClearAllTabs();
      return true;
    case C::kEditUndo:
    case C::kEditCut:
    case C::kEditCopy:
    case C::kEditPaste:
    case C::kEditDelete:
    case C::kEditSelectAll:
      EditAddressField(command);
      return true;
    case C::kCopyUrl:
      CopyUrls();
      return true;
    case C::kStop:
    case C::kReload:
    case C::kForceReload: {
      // Only the plain reload is offered to the overlay; stop and forced reload go directly to the
      // focused pane.
      if (command == C::kReload && host_->OfferReloadToOverlay()) return true;
      const ixo_framework::WindowId pane = host_->FocusedPaneWindow();
      if (!framework || pane <= 0) return true;
      if (command == C::kStop) {
        framework->Stop(pane);
      } else {
        framework->Reload(pane, /*bypass_cache=*/command == C::kForceReload);
      }
      return true;
    }
    case C::kLayoutBalanced:
    case C::kLayoutPerformance:
    case C::kLayoutComfortable:
      if (host_->Preferences()) {
        // These numbers are the stored layout modes: 0 performance, 1 balanced, 2 comfortable. The
        // bookmark bar cases here and in IsEnabled compare with 2, so the values have to change
        // together.
        host_->SetLayoutMode(command == C::kLayoutBalanced      ? 1
                             : command == C::kLayoutPerformance ? 0
                                                                : 2);
      }
      return true;
    case C::kToggleBookmarkBar:
    case C::kToggleBookmarkBarOnNewTabPage: {
      const std::optional<IxoAppMenuHost::PreferenceState> preferences = host_->Preferences();
      if (!preferences || preferences->layoutMode != 2) return true;
      if (command == C::kToggleBookmarkBar) {
        host_->SetAlwaysShowBookmarkBar(!preferences->alwaysShowBookmarkBar);
      } else {
        host_->SetShowBookmarkBarOnNewTabPage(!preferences->showBookmarkBarOnNewTabPage);
      }
      return true;
    }
    case C::kToggleSidebar:
      // By shortcut with the pointer over the sidebar, the floating one shows
      // at once, so the sidebar stays where the pointer is.
      host_->ToggleSidebar(/*revealFloating=*/fromAccelerator);
      return true;
    case C::kToggleChatbar:
      host_->ToggleSidecar();
      return true;
    case C::kNewSpace:
      host_->OpenCreateSpace();
      return true;
    case C::kRenameSpace:
      RenameSpaceDialog(host_->CurrentSpaceId());
      return true;
    case C::kChangeSpaceIcon:
      host_->PickSpaceIcon();
      return true;
    case C::kEditSpaceTheme:
      host_->ShowSpaceTheme();
      return true;
    case C::kDeleteSpace:
      ConfirmDeleteSpace(host_->CurrentSpaceId());
      return true;
    case C::kNextSpace:
    case C::kPreviousSpace:
      StepSpace(/*forward=*/command == C::kNextSpace);
      return true;
    case C::kUrlRules:
      if (app) host_->OpenUrlRules();
      return true;
    case C::kNewProfile: {
      if (!framework) return true;
      std::wstring name;
      if (host_->PromptText(I18nString("settings.profiles.createDialog.title"),
                            I18nString("menuBar.newProfilePromptBody"), &name,
                            I18nString("settings.profiles.createDialog.createButton"))) {
        // The converted name is a temporary that lives until the end of this statement, so the
        // pointer is good for the duration of the call only.
        framework->CreateProfile(WideToUtf8(name).c_str());
      }
      return true;
    }
    case C::kBack:
    case C::kForward: {
      const bool forward = command == C::kForward;
      // The focused pane is asked first, then the surface shown in the window, and the engine goes
      // back or forward only when both decline. Either of them answering true ends the command,
      // which keeps one key press from navigating twice.
      if (host_->PaneBackForward(forward) || host_->NavigateSurface(forward)) return true;
      if (!framework || window < 1) return true;
      if (forward) {
        framework->GoForward(window);
      } else {
        framework->GoBack(window);
      }
      return true;
    }
    case C::kShowFullHistory:
    case C::kViewArchive:
      OpenHistoryPage(/*archived=*/command == C::kViewArchive);
      return true;
    case C::kBookmarkThisTab:
      if (bookmarks && !incognito) {
        // The request stays between BeginUndo and EndUndo so that it falls under this undo action.
        // An early return added between them would leave the action open.
        host_->BeginUndo("spaceUndo.action.addBookmark");
        host_->RequestBookmarkActiveTab(host_->FocusedPaneWindow());
        host_->EndUndo();
      }
      return true;
    case C::kBookmarkAllTabs:
      BookmarkAllTabs();
      return true;
    case C::kExportBookmarks:
      ExportBookmarks();
      return true;
    case C::kBookmarkManager:
      OpenPage("chrome://bookmarks/", /*present=*/true);
      return true;
    case C::kNewTabBesideActive: {
      if (!framework || window <= 0) return true;
      ixo_framework::TabId tab = 0;
      framework->OpenTab(&tab, window, "");
      const int32_t active = host_->ActiveTabId();
      // `tab` starts at 0, so an open that yields no id skips the placement, as does a window
      // without an active tab. The new tab then stays where the engine put it.
      if (tab > 0 && active > 0) framework->PlaceTabBeside(window, tab, active, "");
      return true;
    }
    case C::kSplitWithNewTab:
      host_->SplitWithNewTab();
      return true;
    case C::kSelectNextTab:
      host_->SelectAdjacentTab(1);
      return true;
    case C::kSelectPreviousTab:
      host_->SelectAdjacentTab(-1);
      return true;
    case C::kSearchTabs:
      host_->ToggleSearchTabs();
      return true;
    case C::kMinimizeWindow:
      if (shell) ShowWindow(shell, SW_MINIMIZE);
      return true;
    case C::kMaximizeWindow:
      // One command both ways: a window that is already maximized is restored.
      if (shell) ShowWindow(shell, IsZoomed(shell) ? SW_RESTORE : SW_MAXIMIZE);
      return true;
    case C::kDownloads:
      host_->ToggleDownloads();
      return true;
    case C::kReportIssue:
      host_->OpenFeedback();
      return true;
    case C::kWhatsNew:
      OpenPage(kReleaseNotesUrl, /*present=*/false);
      return true;
    case C::kToggleReader:
      host_->ToggleReader(fromAccelerator);
      return true;
    case C::kAgentAutoview:
      if (const std::optional<IxoAppMenuHost::PreferenceState> preferences =
              host_->Preferences()) {
        // Writes the opposite of the value just read; without preferences there is nothing to
        // invert and the command does nothing.
        host_->SetAgentSpaceAutoView(!preferences->agentSpaceAutoView);
      }
      return true;
    case C::kManageExtensions:
      OpenPage("chrome://extensions", /*present=*/false);
      return true;
    case C::kCloseActiveIncognitoSpace:
      host_->CloseCurrentIncognitoSpace();
      return true;
    case C::kSaveToFolio: {
      const int32_t tab = host_->ActivePageTabId();
      if (bookmarks && !incognito && tab > 0) host_->FolioSaveTab(tab);
      return true;
    }
    case C::kOpenFolio:
      if (bookmarks && !incognito) host_->OpenFolio();
      return true;
    case C::kLibrary:
      host_->ToggleLibrary();
      return true;
    case C::kAppearanceSystem:
    case C::kAppearanceLight:
    case C::kAppearanceDark:
      if (host_->Preferences()) {
        // The choice is the distance from kAppearanceSystem, which itself gives 0. The order of
        // the appearance ids is therefore part of the meaning, and renumbering them would change
        // which appearance is set.
        host_->SetAppearanceChoice(ToInt(command) - ToInt(C::kAppearanceSystem));
      }
      return true;
    case C::kUndoClearAllTabs:
      if (IsEnabled(command)) host_->UndoClearAllTabs();
      return true;
    case C::kRedoClearAllTabs:
      if (IsEnabled(command)) host_->RedoClearAllTabs();
      return true;
    case C::kTabSwitcher:
    case C::kTabSwitcherReverse:
      // Posted to the shell as private messages, offset 0x14 for the forward switcher and 0x15 for
      // the reverse. The window procedure that receives them has to use the same offsets.
      if (shell) PostMessageW(shell, WM_APP + (command == C::kTabSwitcher ? 0x14 : 0x15), 0, 0);
      return true;
    case C::kCaptureFullPage:
    case C::kCaptureArea:
      host_->CaptureArea(/*area=*/command == C::kCaptureArea);
      return true;
    case C::kMigrateFromArc:
      if (app) host_->StartArcMigration();
      return true;
    default:
      // The rest of the fixed range (kAppMenu among them) is taken and does
      // nothing here.
      return true;
  }
}

}  // namespace ixo_client
