#include "ixo_shell_window_app_menu.h"

#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_menu_commands.h"
#include "ixo_shell_window_press.h"
#include "ixo_shell_window_space_commands.h"
#include "ixo_space_manager.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

using ixo_framework::TabId;
using ixo_framework::WindowId;

IxoShellWindowAppMenu::IxoShellWindowAppMenu(IxoShellWindowMenus& menus)
    : IxoShellMenuShared(menus) {}

void IxoShellWindowAppMenu::Palette(IxoPalette* out) { menus_.shell().CurrentPalette(out); }

std::string IxoShellWindowAppMenu::CurrentSpaceId() { return menus_.shell().CurrentSpaceId(); }

WindowId IxoShellWindowAppMenu::SpaceEngineWindow() { return menus_.shell().ActiveBrowserId(); }

void IxoShellWindowAppMenu::FocusPage() { host().FocusPage(); }

bool IxoShellWindowAppMenu::IsIncognito() { return menus_.IsIncognito(); }

bool IxoShellWindowAppMenu::IsEngineWindowCached(WindowId window) {
  return CachedWindow(window) != nullptr;
}

void IxoShellWindowAppMenu::SwitchSpace(const std::string& spaceId) { host().SwitchSpace(spaceId); }

IxoAppMenuShell::NavigationStateInfo IxoShellWindowAppMenu::NavigationState() {
  NavigationStateInfo info;
  if (const ixo_framework::WindowSnapshot* snapshot = CachedWindow(SpaceEngineWindow())) {
    info.url = Utf8ToWide(snapshot->url);
    info.canGoBack = snapshot->can_go_back;
    info.canGoForward = snapshot->can_go_forward;
  }
  return info;
}

bool IxoShellWindowAppMenu::HasTabs() {
  const ixo_framework::WindowSnapshot* snapshot = CachedWindow(SpaceEngineWindow());
  return snapshot && !snapshot->tabs.empty();
}

bool IxoShellWindowAppMenu::SidebarVisible() { return host().IsSidebarShown(); }

std::wstring IxoShellWindowAppMenu::ClearTabsHistoryLabel(bool redo) {
  std::wstring label;
  host().UndoMenuText(&label, redo);
  return label;
}

void IxoShellWindowAppMenu::ClearAllTabs() {
  ShellCommandsHost* commands = menus_.shell().commands();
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
  ShellPreferencesHost* preferences = menus_.StoredPreferences();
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
  if (mode < 0 || mode > 2) return;
  if (ShellPreferencesHost* preferences = menus_.StoredPreferences()) {
    preferences->SetLayoutMode(mode);
  }
  menus_.shell().SetLayoutMode(static_cast<IxoShellLayoutMode>(mode));
}

void IxoShellWindowAppMenu::SetAppearanceChoice(int32_t choice) {
  if (ShellPreferencesHost* preferences = menus_.StoredPreferences()) {
    preferences->SetAppearanceChoice(choice);
  }
}

void IxoShellWindowAppMenu::SetAlwaysShowBookmarkBar(bool on) {
  if (ShellPreferencesHost* preferences = menus_.StoredPreferences()) {
    preferences->SetAlwaysShowBookmarkBar(on);
  }
}

void IxoShellWindowAppMenu::SetShowBookmarkBarOnNewTabPage(bool on) {
  if (ShellPreferencesHost* preferences = menus_.StoredPreferences()) {
    preferences->SetShowBookmarkBarOnNewTabPage(on);
  }
}

void IxoShellWindowAppMenu::SetAgentSpaceAutoView(bool on) {
  if (ShellPreferencesHost* preferences = menus_.StoredPreferences()) {
    preferences->SetAgentSpaceAutoView(on);
  }
}

// --- Spaces and profiles

std::vector<AppMenuSpaceRecord> IxoShellWindowAppMenu::ListSpaceRecords() {
  std::vector<AppMenuSpaceRecord> records;
  if (SpaceOperationsHost* operations = menus_.Operations()) {
    for (const SpaceSummary& s : operations->AllSpaces()) {
      records.push_back({s.id, s.name, s.profile_id, s.icon});
    }
  }
  return records;
}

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

void IxoShellWindowAppMenu::NewSpace() { menus_.spaces().NewSpace(); }

void IxoShellWindowAppMenu::ChangeSpaceIcon() { menus_.spaces().PickSpaceIcon(CurrentSpaceId()); }

void IxoShellWindowAppMenu::EditSpaceTheme() { menus_.spaces().EditSpaceTheme(); }

// --- Tabs, the sidebar and the page

bool IxoShellWindowAppMenu::SurfaceConsumesNavigation(bool forward) {
  return menus_.shell().NavigateSurface(forward);
}

void IxoShellWindowAppMenu::ShowOpenedTab(WindowId window, TabId tab) {
  if (ixo_framework::IxoFramework* framework = Framework(); framework && window > 0 && tab > 0) {
    framework->ActivateTab(window, tab);
  }
}

void IxoShellWindowAppMenu::NewTab() { host().NewTab(); }

void IxoShellWindowAppMenu::ToggleSidebar(bool) { host().ToggleSidebar(false); }

void IxoShellWindowAppMenu::ToggleReaderView(bool fromAccelerator) {
  menus_.press().ToggleActiveReader(fromAccelerator ? "shortcut" : "view_menu");
}

void IxoShellWindowAppMenu::SelectTabOffset(int offset) { host().SelectAdjacentTab(offset); }

void IxoShellWindowAppMenu::OpenFeedback() { host().OpenFeedback(); }

bool IxoShellWindowAppMenu::CloseSelectedTabs() {
  return menus_.row_commands().CloseSelectedTabs();
}

bool IxoShellWindowAppMenu::CopySelectedTabUrls() {
  return menus_.row_commands().CopySelectedTabUrls();
}

// --- Bookmarks, prompts and files through the row commands

IxoMenuBookmarkSource* IxoShellWindowAppMenu::BookmarkSource() {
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
  return menus_.row_commands().ChooseExportPath();
}

}  // namespace ixo_client
