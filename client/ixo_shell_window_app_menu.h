// The application menu's host over one shell window: its state, its
// preferences and the commands the menu runs, answered from the shell window,
// its engine and the coordinator services the window was given. What none of
// them offers answers as a missing service does (false, empty, nothing).
// Owned by the window's menus. UI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ixo_app_menu_shell.h"
#include "ixo_shell_window_menus.h"

namespace ixo_client {

// The declaration is enough here because this header only handles a pointer to the type; the
// source file includes the full interface.
class ShellCommandsHost;

// Implements the menu's interface on top of the shared base, which holds `menus_` and supplies the
// helpers used here without a declaration, such as ActiveTabId and ShellWindowId. The class adds
// no fields of its own, so each answer is worked out when it is asked for.
class IxoShellWindowAppMenu final : public IxoShellMenuShared<IxoAppMenuShell> {
 public:
  // `menus` has to outlive this object, since nearly every call goes through it.
  explicit IxoShellWindowAppMenu(IxoShellWindowMenus& menus);

  void Palette(IxoPalette* out) override;
  std::string CurrentSpaceId() override;
  ixo_framework::WindowId SpaceEngineWindow() override;
  // Either the page's engine window or that of a focused side panel. It can be zero or less when
  // there is no page.
  ixo_framework::WindowId FocusedPaneWindow() override;
  void FocusPage() override;
  bool OfferFindToOverlay() override;
  bool IsIncognito() override;
  bool IsEngineWindowCached(ixo_framework::WindowId window) override;
  void SwitchSpace(const std::string& spaceId) override;
  void ShowExtensionAction(const std::string& extensionId) override;
  // Nullopt when there is nothing to show; a returned text is not empty.
  std::optional<std::wstring> CommandShortcutText(int command) override;
  // Call before reading tab or navigation state that has to be current.
  void SyncTabs() override;
  NavigationStateInfo NavigationState() override;
  bool HasTabs() override;
  bool CanSplitWithNewTab() override { return host().CanAddToSplit(); }
  // These three answers decide what the menu offers. The matching commands ask the host again
  // before they act, so an answer that has gone stale does no harm.
  bool CanClearAllTabs() override { return host().CanClearTabs(); }
  bool CanUndoClearAllTabs() override { return host().CanUndo(); }
  bool CanRedoClearAllTabs() override { return host().CanRedo(); }
  std::wstring ClearTabsHistoryLabel(bool redo) override;
  bool CanCaptureScreenshot() override;
  bool ReaderViewActive() override;
  bool ReaderViewAvailable() override;
  bool SidebarVisible() override;
  // Zero when there is no active tab to act on.
  int32_t ActivePageTabId() override;
  bool IsUpdaterAvailable() override;
  bool HasAppServices() override;
  bool ImportOrMigrationBusy() override;
  bool CanStartArcMigration() override;
  bool FolioCanSaveTab(int32_t tab) override;
  // Nullopt without a preferences service, so test the result before reading a field.
  std::optional<PreferenceState> Preferences() override;
  // Accepts 0 to 2 and ignores other values.
  void SetLayoutMode(int32_t mode) override;
  void SetAppearanceChoice(int32_t choice) override;
  void SetAlwaysShowBookmarkBar(bool on) override;
  void SetShowBookmarkBarOnNewTabPage(bool on) override;
  void SetAgentSpaceAutoView(bool on) override;
  // True only when a focused side panel took the step; on false the page is still to be navigated.
  bool PaneBackForward(bool forward) override;
  bool SurfaceConsumesNavigation(bool forward) override;
  void ShowOpenedTab(ixo_framework::WindowId window, ixo_framework::TabId tab) override;
  void ClosedTabReopened(ixo_framework::WindowId window,
                         const std::vector<ixo_framework::TabId>& before) override;
  std::vector<AppMenuAgentSummary> AgentSpaceSummaries() override;
  // Tells an empty answer caused by a missing operations host from a real one: ListSpaceRecords,
  // DefaultSpaceId and ProfileLines return empty values without that host.
  bool HasSpaceServices() override { return menus_.Operations() != nullptr; }
  std::vector<AppMenuSpaceRecord> ListSpaceRecords() override;
  std::string DefaultSpaceId() override;
  bool CanDeleteSpace(const std::string& spaceId) override;
  std::vector<std::string> ProfileLines() override;
  bool RenameSpace(const std::string& spaceId, const std::string& name) override;
  bool DeleteSpace(const std::string& spaceId) override;
  bool SetSpaceProfile(const std::string& spaceId, const std::string& profileId) override;
  bool DeleteProfile(const std::string& profileId) override;
  IxoMenuBookmarkSource* BookmarkSource() override;
  void OpenUrlInShellWindow(const std::string& url) override;
  bool Confirm(const std::wstring& title, const std::wstring& message, const wchar_t* confirmLabel,
               bool destructive) override;
  void NewTab() override;
  void FocusAddressBar() override;
  HWND AddressBarEdit() override;
  // The flag is part of the interface, but this implementation does not use it.
  void ToggleSidebar(bool fromAccelerator) override;
  void ToggleChatBar() override;
  void NewSpace() override;
  void ChangeSpaceIcon() override;
  void EditSpaceTheme() override;
  void SplitWithNewTab() override { host().SplitWithNewTab(); }
  void SelectTabOffset(int offset) override;
  void ToggleSearchTabs() override;
  void ShowDownloads() override;
  void OpenFeedback() override;
  void ToggleReaderView(bool fromAccelerator) override;
  void CloseIncognitoSpace() override { host().CloseCurrentIncognitoSpace(); }
  void ToggleLibrary() override;
  void CaptureScreenshot(bool area) override;
  bool CloseSelectedTabs() override;
  bool CopySelectedTabUrls() override;
  // Despite reading like a setting, this asks the host to carry out the closing and returns its
  // result.
  bool CloseIncognitoSpaceOnLastTab() override { return host().CloseLastIncognitoTab(); }
  void RequestAbout() override;
  void OpenSettings() override;
  void OpenBrowserImport() override;
  bool QuitApplication() override;
  void NewWindow() override;
  void NewIncognitoSpace() override;
  void OpenUrlRules() override;
  void StartArcMigration() override;
  void ClearAllTabs() override;
  void UndoClearAllTabs() override;
  void RedoClearAllTabs() override;
  bool UpdaterUserAction() override;
  void ShowMessage(const std::wstring& title, const std::wstring& message) override;
  bool CloseSplitOfTab(int32_t tab) override;
  void RequestBookmarkActiveTab(ixo_framework::WindowId window) override;
  std::string CreateBookmarkFolder(const std::string& name) override;
  std::string AddBookmark(const std::string& parentId, const std::string& title,
                          const std::string& url) override;
  void FolioSaveTab(int32_t tab) override;
  void OpenFolio() override;
  bool ChatAvailable() override;
  bool PromptText(const wchar_t* title, const wchar_t* message, std::wstring* text,
                  const wchar_t* confirmLabel) override;
  std::optional<std::wstring> ChooseExportPath() override;

 private:
  // Returned by reference, so it is used without a null test, unlike Commands below. It is fetched
  // through the menus on each use and not kept.
  IxoShellAppMenuHost& host() { return menus_.app_menu_host(); }
  // Null when the window was given no commands host; test it on each use.
  ShellCommandsHost* Commands();
  // The active tab of the window's Space; null when the engine has none.
  const ixo_framework::WindowSnapshotTab* ActiveTab();
};

}  // namespace ixo_client
