/*
 * Answers the application menu's questions and runs its commands for one shell window, passing
 * each on to the window, its menus host, the engine framework or one of the window's services.
 * Questions about tabs and navigation read the engine window's cached snapshot, and SyncTabs is
 * the call here that refreshes it. Services are fetched anew for each call and tested for null, so
 * a window without one answers false or empty, or does nothing. Two kinds of id run through the
 * code: engine window ids for tabs and pages, and the shell window id for commands on the window
 * as a whole.
 */
#include "ixo_shell_window_app_menu.h"

#include "ixo_engine_window_cache.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_surface_services.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_row_commands.h"
#include "ixo_shell_window_press.h"
#include "ixo_library_overlay.h"
#include "ixo_page_screenshot.h"
#include "ixo_shell_window_space_commands.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_space_manager.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

using ixo_framework::TabId;
using ixo_framework::WindowId;

IxoShellWindowAppMenu::IxoShellWindowAppMenu(IxoShellWindowMenus& menus)
    : IxoShellMenuShared(menus) {}

// May be null, which the callers test before use. HasAppServices gives the menu the same test as
// an answer.
ShellCommandsHost* IxoShellWindowAppMenu::Commands() { return menus_.shell().commands(); }

// The result points into the cached snapshot and is not a copy, so use it at once and do not keep
// it across anything that may refresh the cache, such as SyncTabs.
const ixo_framework::WindowSnapshotTab* IxoShellWindowAppMenu::ActiveTab() {
  const ixo_framework::WindowSnapshot* snapshot = CachedWindow(SpaceEngineWindow());
  if (!snapshot) return nullptr;
  for (const auto& tab : snapshot->tabs) {
    if (tab.active) return &tab;
  }
  return nullptr;
}

void IxoShellWindowAppMenu::Palette(IxoPalette* out) { menus_.shell().CurrentPalette(out); }

std::string IxoShellWindowAppMenu::CurrentSpaceId() { return menus_.shell().CurrentSpaceId(); }

// The engine's id for the browser of the current Space, not the id of the shell window. The code
// here takes zero or less to mean that there is no such window.
WindowId IxoShellWindowAppMenu::SpaceEngineWindow() { return menus_.shell().ActiveBrowserId(); }

// A side panel beside the page is a pane of its own: what it shows has the
// focus, so the page commands act on it.
WindowId IxoShellWindowAppMenu::FocusedPaneWindow() {
  IxoShellWindow& shell = menus_.shell();
  const WindowId page = SpaceEngineWindow();
  ShellSurfaceServices* surfaces = shell.params().services.surfaces;
  // Each missing condition falls back to the page's own window. The page id is returned even when
  // it is zero or less, so a caller has to check the result before handing it to the engine, as
  // PaneBackForward does.
  if (page <= 0 || !surfaces || !shell.IsSidePanelFocused()) return page;
  const WindowId panel = surfaces->VisiblePanelWindowFor(page);
  // The side panel can have the focus without an engine window behind it; the page then stays the
  // target.
  return panel > 0 ? panel : page;
}

// Gives the tab that page commands act on: the shared active tab while the page has the focus,
// otherwise the active tab of the focused panel's own snapshot. Zero means no tab, either because
// the panel's window is not cached or because none of its tabs is active.
int32_t IxoShellWindowAppMenu::ActivePageTabId() {
  const WindowId pane = FocusedPaneWindow();
  if (pane == SpaceEngineWindow()) return ActiveTabId();
  const ixo_framework::WindowSnapshot* snapshot = CachedWindow(pane);
  if (!snapshot) return 0;
  for (const auto& tab : snapshot->tabs) {
    if (tab.active) return tab.tab_id;
  }
  return 0;
}

// Handles back and forward only when a side panel has the focus. False means that nothing was
// done, so the caller can still navigate the page itself. True means that the request was sent to
// the panel, not that the panel had anywhere to go.
bool IxoShellWindowAppMenu::PaneBackForward(bool forward) {
  ixo_framework::IxoFramework* framework = Framework();
  const WindowId pane = FocusedPaneWindow();
  if (!framework || pane <= 0 || pane == SpaceEngineWindow()) return false;
  if (forward) {
    framework->GoForward(pane);
  } else {
    framework->GoBack(pane);
  }
  return true;
}

// Brings the cached snapshot up to date with the engine. ActiveTab, HasTabs, NavigationState and
// the reader view test read that cache, so a caller that needs current answers calls this first.
void IxoShellWindowAppMenu::SyncTabs() {
  const WindowId window = SpaceEngineWindow();
  if (EngineWindowCache* cache = menus_.shell().params().cache; cache && window > 0) {
    cache->Refresh(Framework(), window);
  }
}

// No preferences service and no chord for the command both come back as nullopt, so a returned
// text is never empty and can be shown as it is.
std::optional<std::wstring> IxoShellWindowAppMenu::CommandShortcutText(int command) {
  ShellPreferencesHost* preferences = host().PreferenceServices();
  if (!preferences) return std::nullopt;
  std::wstring chord = preferences->ShortcutForCommand(command);
  if (chord.empty()) return std::nullopt;
  return chord;
}

// A reader view is a surface tab the engine keeps beside the tab it reads.
bool IxoShellWindowAppMenu::ReaderViewActive() {
  const ixo_framework::WindowSnapshot* snapshot = CachedWindow(SpaceEngineWindow());
  if (!snapshot) return false;
  // The first pass finds the tab being read, the second looks for a reader surface that belongs to
  // it. With page tab 7 and a reader surface 9 owned by 7, an active 7 gives 7 directly and an
  // active 9 gives its owner, also 7. In both cases the second pass meets tab 9 and answers true.
  TabId active = 0;
  for (const auto& tab : snapshot->tabs) {
    if (tab.active) active = tab.reader_surface ? tab.owner_tab : tab.tab_id;
  }
  for (const auto& tab : snapshot->tabs) {
    // Without the test for a positive id, a window with no active tab would leave `active` at 0
    // and match a reader surface whose owner is 0.
    if (tab.reader_surface && active > 0 && (tab.owner_tab == active || tab.tab_id == active)) {
      return true;
    }
  }
  return false;
}

// Needs both the surface services and an active tab in the cache. The service decides from the
// tab's id and its address as last cached, so a stale snapshot means an answer about the previous
// address.
bool IxoShellWindowAppMenu::ReaderViewAvailable() {
  ShellSurfaceServices* surfaces = menus_.shell().params().services.surfaces;
  const ixo_framework::WindowSnapshotTab* tab = ActiveTab();
  return surfaces && tab && surfaces->IsReaderOfferable(tab->tab_id, tab->url);
}

bool IxoShellWindowAppMenu::FolioCanSaveTab(int32_t tab) {
  SidebarModelHost* rows = menus_.SavedRows();
  return rows && rows->CanSaveForLater(SpaceEngineWindow(), tab);
}

void IxoShellWindowAppMenu::FolioSaveTab(int32_t tab) {
  if (SidebarModelHost* rows = menus_.SavedRows()) rows->SaveForLater(SpaceEngineWindow(), tab);
}

// The library is opened for the shell window, so the shell id goes along here, while the two calls
// above name the engine window and a tab.
void IxoShellWindowAppMenu::OpenFolio() {
  if (SidebarModelHost* rows = menus_.SavedRows()) rows->OpenFolioLibrary(menus_.shell().shell_id());
}

// The list stays empty for an incognito window and for a window whose own params have `agent` set,
// even when the presentation service is there.
std::vector<AppMenuAgentSummary> IxoShellWindowAppMenu::AgentSpaceSummaries() {
  std::vector<AppMenuAgentSummary> out;
  ShellPresentationServices* presentation = menus_.shell().params().services.presentation;
  if (!presentation || IsIncognito() || menus_.shell().params().agent) return out;
  std::vector<AgentSpaceSummary> summaries;
  presentation->AgentSummaries(&summaries, ShellWindowId());
  for (const AgentSpaceSummary& s : summaries) {
    // The values are matched by position, so their order has to follow the fields of
    // AppMenuAgentSummary. The agent's name arrives as wide text and is turned into UTF-8 on the
    // way; the icon text is passed on unchanged.
    out.push_back({s.spaceId, WideToUtf8(s.agentName), s.number, s.iconText});
  }
  return out;
}

void IxoShellWindowAppMenu::ShowExtensionAction(const std::string& extensionId) {
  IxoShellWindow& shell = menus_.shell();
  ixo_framework::IxoFramework* framework = Framework();
  const WindowId window = SpaceEngineWindow();
  if (!framework || window <= 0 || extensionId.empty()) return;
  // Anchored at the toolbar's extensions button, on the screen.
  RECT button = menus_.Layout().extensions;
  // A null target window makes this a conversion from client to screen coordinates. The count of 2
  // treats the rectangle as its two corner points, and `button` is a local copy, so the menu's
  // layout keeps its client coordinates.
  MapWindowPoints(shell.window_handle(), nullptr, reinterpret_cast<POINT*>(&button), 2);
  // The last two arguments are a size, not a second corner: a button from 900 to 932 across is
  // sent as left 900 and width 32.
  framework->RunExtensionAction(window, extensionId.c_str(), button.left, button.top,
                                button.right - button.left, button.bottom - button.top);
}

void IxoShellWindowAppMenu::FocusPage() { host().FocusPage(); }

bool IxoShellWindowAppMenu::OfferFindToOverlay() { return FocusLibrarySearch(&menus_.shell()); }

bool IxoShellWindowAppMenu::IsIncognito() { return menus_.IsIncognito(); }

bool IxoShellWindowAppMenu::IsEngineWindowCached(WindowId window) {
  return CachedWindow(window) != nullptr;
}

void IxoShellWindowAppMenu::SwitchSpace(const std::string& spaceId) { host().SwitchSpace(spaceId); }

// Without a cached snapshot the caller gets a NavigationStateInfo as it is constructed, with none
// of the three values filled in from the engine.
IxoAppMenuShell::NavigationStateInfo IxoShellWindowAppMenu::NavigationState() {
  NavigationStateInfo info;
  if (const ixo_framework::WindowSnapshot* snapshot = CachedWindow(SpaceEngineWindow())) {
    info.url = Utf8ToWide(snapshot->url);
    info.canGoBack = snapshot->can_go_back;
    info.canGoForward = snapshot->can_go_forward;
  }
  return info;
}

// False stands for an uncached window as well as for a window without tabs; IsEngineWindowCached
// tells the two apart.
bool IxoShellWindowAppMenu::HasTabs() {
  const ixo_framework::WindowSnapshot* snapshot = CachedWindow(SpaceEngineWindow());
  return snapshot && !snapshot->tabs.empty();
}

bool IxoShellWindowAppMenu::SidebarVisible() { return host().IsSidebarShown(); }

// The host writes the text through the pointer, and `redo` picks which of the two labels is asked
// for. If the host writes nothing, the label stays empty.
std::wstring IxoShellWindowAppMenu::ClearTabsHistoryLabel(bool redo) {
  std::wstring label;
  host().UndoMenuText(&label, redo);
  return label;
}

bool IxoShellWindowAppMenu::HasAppServices() { return Commands() != nullptr; }

// Only a running migration counts as busy here; no separate state is asked for an import.
bool IxoShellWindowAppMenu::ImportOrMigrationBusy() {
  ShellCommandsHost* commands = Commands();
  return commands && commands->IsArcMigrationRunning();
}

bool IxoShellWindowAppMenu::CanStartArcMigration() {
  ShellCommandsHost* commands = Commands();
  return commands && commands->CanStartArcMigration();
}

bool IxoShellWindowAppMenu::IsUpdaterAvailable() {
  ShellCommandsHost* commands = Commands();
  return commands && commands->IsUpdaterAvailable();
}

// Starts the check and does not merely report on it. False can mean that there is no commands
// host, or it can be the host's own answer.
bool IxoShellWindowAppMenu::UpdaterUserAction() {
  ShellCommandsHost* commands = Commands();
  return commands && commands->CheckForUpdates();
}

void IxoShellWindowAppMenu::RequestAbout() {
  if (ShellCommandsHost* commands = Commands()) commands->RequestAbout(menus_.Hwnd());
}

void IxoShellWindowAppMenu::OpenSettings() {
  if (ShellCommandsHost* commands = Commands()) commands->OpenSettings();
}

bool IxoShellWindowAppMenu::ChatAvailable() { return menus_.shell().ChatAvailable(); }

void IxoShellWindowAppMenu::OpenBrowserImport() {
  if (ShellCommandsHost* commands = Commands()) commands->OpenImportWindow(menus_.Hwnd());
}

void IxoShellWindowAppMenu::StartArcMigration() {
  if (ShellCommandsHost* commands = Commands()) commands->OpenBrowserMigration(menus_.Hwnd());
}

// True means that the quit was handed to the commands host, false that there was no host to take
// it and the caller still has the request on its hands.
bool IxoShellWindowAppMenu::QuitApplication() {
  ShellCommandsHost* commands = Commands();
  if (!commands) return false;
  commands->QuitForExit();
  return true;
}

// The new window is derived from this shell window, so its shell id is passed and not an engine
// window id.
void IxoShellWindowAppMenu::NewWindow() {
  if (ShellCommandsHost* commands = Commands()) commands->NewWindowFromSlot(ShellWindowId());
}

void IxoShellWindowAppMenu::NewIncognitoSpace() {
  if (SpaceOperationsHost* operations = menus_.Operations()) {
    operations->OpenIncognitoSpace(ShellWindowId());
  }
}

// Without a window to own the prompt the message is dropped silently.
void IxoShellWindowAppMenu::ShowMessage(const std::wstring& title, const std::wstring& message) {
  if (HWND owner = menus_.Hwnd()) ShowMessagePrompt(owner, title.c_str(), message.c_str());
}

void IxoShellWindowAppMenu::ClearAllTabs() {
  ShellCommandsHost* commands = menus_.shell().commands();
  // Asks the same question that CanClearAllTabs answers for the menu, because the tabs can change
  // between showing the menu and running the command. Clearing names the engine window, while undo
  // and redo below name the shell window.
  if (commands && host().CanClearTabs()) commands->ClearAllTabs(SpaceEngineWindow());
}

void IxoShellWindowAppMenu::UndoClearAllTabs() {
  ShellCommandsHost* commands = menus_.shell().commands();
  if (commands && host().CanUndo()) commands->Undo(ShellWindowId());
}

void IxoShellWindowAppMenu::RedoClearAllTabs() {
  ShellCommandsHost* commands = menus_.shell().commands();
  if (commands && host().CanRedo()) commands->Redo(ShellWindowId());
}

void IxoShellWindowAppMenu::OpenUrlRules() {
  if (ShellCommandsHost* commands = menus_.shell().commands()) {
    commands->OpenUrlRules(menus_.Hwnd());
  }
}

// --- Preferences

std::optional<IxoAppMenuShell::PreferenceState> IxoShellWindowAppMenu::Preferences() {
  // Nullopt tells the menu that there are no preferences at all, which differs from preferences
  // that are all off. The state is a copy taken now, so later changes need a new call.
  ShellPreferencesHost* preferences = host().PreferenceServices();
  if (!preferences) return std::nullopt;
  PreferenceState state;
  state.layoutMode = preferences->LayoutMode();
  state.appearance = preferences->AppearanceChoice();
  state.alwaysShowBookmarkBar = preferences->AlwaysShowBookmarkBar();
  state.showBookmarkBarOnNewTabPage = preferences->ShowBookmarkBarOnNewTabPage();
  state.agentAccessEnabled = preferences->AgentAccessEnabled();
  state.agentSpaceAutoView = preferences->AgentSpaceAutoView();
  return state;
}

void IxoShellWindowAppMenu::SetLayoutMode(int32_t mode) {
  // The number is cast to IxoShellLayoutMode below, so it is limited to 0, 1 and 2 first; -1 or 3
  // changes neither the preference nor the window.
  if (mode < 0 || mode > 2) return;
  if (ShellPreferencesHost* preferences = host().PreferenceServices()) {
    preferences->SetLayoutMode(mode);
  }
  // Runs even without a preferences service: this window still changes its layout, and the choice
  // is simply not stored.
  menus_.shell().SetLayoutMode(static_cast<IxoShellLayoutMode>(mode));
}

// Writes the preference only. Unlike SetLayoutMode, it makes no call on the window, and the three
// setters below work the same way.
void IxoShellWindowAppMenu::SetAppearanceChoice(int32_t choice) {
  if (ShellPreferencesHost* preferences = host().PreferenceServices()) {
    preferences->SetAppearanceChoice(choice);
  }
}

void IxoShellWindowAppMenu::SetAlwaysShowBookmarkBar(bool on) {
  if (ShellPreferencesHost* preferences = host().PreferenceServices()) {
    preferences->SetAlwaysShowBookmarkBar(on);
  }
}

void IxoShellWindowAppMenu::SetShowBookmarkBarOnNewTabPage(bool on) {
  if (ShellPreferencesHost* preferences = host().PreferenceServices()) {
    preferences->SetShowBookmarkBarOnNewTabPage(on);
  }
}

void IxoShellWindowAppMenu::SetAgentSpaceAutoView(bool on) {
  if (ShellPreferencesHost* preferences = host().PreferenceServices()) {
    preferences->SetAgentSpaceAutoView(on);
  }
}

// --- Spaces and profiles

std::vector<AppMenuSpaceRecord> IxoShellWindowAppMenu::ListSpaceRecords() {
  std::vector<AppMenuSpaceRecord> records;
  if (SpaceOperationsHost* operations = menus_.Operations()) {
    for (const SpaceSummary& s : operations->AllSpaces()) {
      // Matched by position, so the order must follow the fields of AppMenuSpaceRecord: two
      // neighbouring strings swapped by mistake could still compile.
      records.push_back({s.id, s.name, s.profile_id, s.icon});
    }
  }
  return records;
}

// An empty string means that the window has no Space operations to ask.
std::string IxoShellWindowAppMenu::DefaultSpaceId() {
  SpaceOperationsHost* operations = menus_.Operations();
  return operations ? operations->DefaultSpaceId() : std::string();
}

bool IxoShellWindowAppMenu::CanDeleteSpace(const std::string& spaceId) {
  SpaceOperationsHost* operations = menus_.Operations();
  return operations && operations->CanDeleteSpace(spaceId);
}

std::vector<std::string> IxoShellWindowAppMenu::ProfileLines() {
  SpaceOperationsHost* operations = menus_.Operations();
  return operations ? operations->ProfileLines() : std::vector<std::string>();
}

// False covers a rename that the operations host turned down as well as a window without that
// host. The deletions and the profile change below answer in the same way.
bool IxoShellWindowAppMenu::RenameSpace(const std::string& spaceId, const std::string& name) {
  SpaceOperationsHost* operations = menus_.Operations();
  return operations && operations->RenameSpace(spaceId, name);
}

bool IxoShellWindowAppMenu::DeleteSpace(const std::string& spaceId) {
  SpaceOperationsHost* operations = menus_.Operations();
  return operations && operations->DeleteSpace(spaceId);
}

bool IxoShellWindowAppMenu::SetSpaceProfile(const std::string& spaceId,
                                            const std::string& profileId) {
  SpaceOperationsHost* operations = menus_.Operations();
  return operations && operations->RebindSpaceToProfile(spaceId, profileId);
}

bool IxoShellWindowAppMenu::DeleteProfile(const std::string& profileId) {
  SpaceOperationsHost* operations = menus_.Operations();
  return operations && operations->DeleteProfile(profileId);
}

// Goes through the menus' Space commands and not the operations host that the calls above use, so
// it does not depend on the check for that host.
void IxoShellWindowAppMenu::NewSpace() { menus_.spaces().NewSpace(); }

void IxoShellWindowAppMenu::ChangeSpaceIcon() { host().PickSpaceIcon(); }

// The chat bar is the sidecar of the active tab.
void IxoShellWindowAppMenu::ToggleChatBar() { host().ToggleSidecar(); }

void IxoShellWindowAppMenu::EditSpaceTheme() { menus_.spaces().EditSpaceTheme(); }

// --- Tabs, the sidebar and the page

bool IxoShellWindowAppMenu::SurfaceConsumesNavigation(bool forward) {
  // The call that yields the answer is NavigateSurface itself, so this is more than a question:
  // ask once for each back or forward command.
  return menus_.shell().NavigateSurface(forward);
}

void IxoShellWindowAppMenu::ShowOpenedTab(WindowId window, TabId tab) {
  // Zero or negative ids mean that there is no window or tab to show, and they are stopped here
  // instead of reaching the engine.
  if (ixo_framework::IxoFramework* framework = Framework(); framework && window > 0 && tab > 0) {
    framework->ActivateTab(window, tab);
  }
}

void IxoShellWindowAppMenu::ClosedTabReopened(WindowId window, const std::vector<TabId>& before) {
  if (ShellCommandsHost* commands = Commands()) commands->ClosedTabReopened(window, before);
}

void IxoShellWindowAppMenu::NewTab() { host().NewTab(); }

// The argument is left unnamed and not used: the host gets false whichever way the command came.
// ToggleReaderView, by contrast, passes its flag on.
void IxoShellWindowAppMenu::ToggleSidebar(bool) { host().ToggleSidebar(false); }

void IxoShellWindowAppMenu::ToggleReaderView(bool fromAccelerator) {
  host().ToggleReader(fromAccelerator);
}

void IxoShellWindowAppMenu::FocusAddressBar() { host().FocusOmnibox(); }

HWND IxoShellWindowAppMenu::AddressBarEdit() { return host().AddressFieldWindow(); }

void IxoShellWindowAppMenu::ToggleSearchTabs() { host().ToggleSearchTabs(); }

// Forwarded as a toggle, so a second call does not simply repeat the first.
void IxoShellWindowAppMenu::ShowDownloads() { host().ToggleDownloads(); }

void IxoShellWindowAppMenu::ToggleLibrary() { host().ToggleLibrary(); }

bool IxoShellWindowAppMenu::CanCaptureScreenshot() { return CanCapturePage(&menus_.shell()); }

void IxoShellWindowAppMenu::CaptureScreenshot(bool area) {
  // Tested again here although the menu can ask CanCaptureScreenshot, because the page may have
  // changed since then. When it cannot be captured, the command does nothing.
  if (CanCapturePage(&menus_.shell()))
    StartPageCapture(&menus_.shell(), area ? kCaptureModeArea : kCaptureModeFull);
}

bool IxoShellWindowAppMenu::CloseSplitOfTab(int32_t tab) {
  // Only a saved split's panes go together: they come back from its row. A
  // pane of a split made on the fly closes alone, to be reopened.
  SidebarModelHost* rows = menus_.SavedRows();
  const WindowId window = SpaceEngineWindow();
  // The ids are checked before CloseSplitTabs is reached. False means that no split was closed,
  // which leaves the tab to be closed alone.
  return rows && window > 0 && tab > 0 && rows->CloseSplitTabs(window, tab);
}

void IxoShellWindowAppMenu::SelectTabOffset(int offset) { host().SelectAdjacentTab(offset); }

void IxoShellWindowAppMenu::OpenFeedback() { host().OpenFeedback(); }

bool IxoShellWindowAppMenu::CloseSelectedTabs() { return host().CloseSelectedTabs(); }

bool IxoShellWindowAppMenu::CopySelectedTabUrls() { return host().CopySelectedLinks(); }

// --- Bookmarks, prompts and files through the row commands

IxoMenuBookmarkSource* IxoShellWindowAppMenu::BookmarkSource() {
  // The same source that the bookmarks bar builds its folder menus from, so both menus show the
  // same bookmarks.
  return menus_.row_commands().BookmarkSource();
}

void IxoShellWindowAppMenu::OpenUrlInShellWindow(const std::string& url) {
  menus_.row_commands().OpenUrlInShellWindow(url);
}

void IxoShellWindowAppMenu::RequestBookmarkActiveTab(WindowId window) {
  menus_.row_commands().RequestBookmarkActiveTab(window);
}

std::string IxoShellWindowAppMenu::CreateBookmarkFolder(const std::string& name) {
  return menus_.row_commands().CreateBookmarkFolder(std::string(), name);
}

std::string IxoShellWindowAppMenu::AddBookmark(const std::string& parentId,
                                               const std::string& title, const std::string& url) {
  return menus_.row_commands().AddBookmark(parentId, title, url);
}

bool IxoShellWindowAppMenu::Confirm(const std::wstring& title, const std::wstring& message,
                                    const wchar_t* confirmLabel, bool destructive) {
  return menus_.row_commands().Confirm(title, message, confirmLabel, destructive);
}

bool IxoShellWindowAppMenu::PromptText(const wchar_t* title, const wchar_t* message,
                                       std::wstring* text, const wchar_t* confirmLabel) {
  return menus_.row_commands().PromptText(title, message, text, confirmLabel);
}

std::optional<std::wstring> IxoShellWindowAppMenu::ChooseExportPath() {
  // The optional is passed on unchanged, so the caller has to handle the case without a path.
  return menus_.row_commands().ChooseExportPath();
}

}  // namespace ixo_client
