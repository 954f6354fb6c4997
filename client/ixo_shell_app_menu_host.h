// The shell window as its application menu and its commands reach it
// (IxoAppMenuHost): the window's state, its engine and the coordinator
// services the window was given; what none of them offers answers as a
// missing service does (false, empty, nothing). A class of its own beside
// the window because the window's SwitchSpace answers an int where the
// menu's answers a bool. Owned by the window's menus. UI thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ixo_app_menu_host.h"
#include "ixo_shell_window_menus.h"

namespace ixo_client {

// A forward declaration is enough here, as this header only names a pointer to it. Code that calls
// through the pointer needs the full type.
class ShellCommandsHost;

// Holds no fields of its own. The menus_ member, Framework(), SpaceEngineWindow(), ShellWindowId()
// and IsAgentDriven() come through the base, and all else is read through them at each call, so
// nothing here can go stale between two menu openings.
class IxoShellAppMenuHost final : public IxoShellMenuShared<IxoAppMenuHost> {
 public:
  explicit IxoShellAppMenuHost(IxoShellWindowMenus& menus);
  IxoShellAppMenuHost(const IxoShellAppMenuHost&) = delete;
  IxoShellAppMenuHost& operator=(const IxoShellAppMenuHost&) = delete;

  // The out-parameter getters write their result on every path, so callers need not initialise the
  // variable. Ids of 0 or less mean there is none.
  void WindowId(int64_t* out) override;
  bool IsIncognito() override;
  // The service getters return borrowed pointers from the shell's params. They may be null, so
  // test them on each use.
  ShellSurfaceServices* SurfaceServices() override;
  ShellSpaceServices* SpaceServices() override;
  // The coordinator's preferences, which the menu's preference items set.
  ShellPreferencesHost* PreferenceServices() override;
  ShellAppServices* AppServices() override;
  EngineWindowCache* WindowCache() override;
  void ActiveBrowserId(int64_t* out) override;
  void SidebarActiveTabId(int* out) override;
  void FocusedWindowId(int64_t* out) override;
  // Zero means no tab. This overload and the returning one below must keep giving the same answer.
  void ActiveTabId(int* out) override;
  // The same tab: the one the sidebar shows in front, or the focused side
  // surface's.
  int32_t ActiveTabId() override;
  void SpaceId(std::string* out) override;
  void Palette(IxoPalette* out) override;
  int Scale(int px) override;
  HWND AddressFieldWindow() override;
  void FocusPage() override;
  // Leaves the field as it is while its suggestions are open, so pressing the shortcut again does
  // not disturb what has been typed.
  void FocusOmnibox() override;
  void SyncAddressField() override;
  // Written with the struct keyword because the method and its parameter type share a name;
  // without it the declaration would not compile.
  void AddressState(struct AddressState* out) override;
  void SidebarTabs(std::vector<SidebarTabEntry>* out) override;
  bool IsReaderTab() override;
  bool IsReadablePage() override;
  bool DismissActiveTabSurface() override;
  bool NavigateSurface(bool forward) override;
  // Replaces the list's contents and does not append to them.
  void AgentTasks(std::vector<AgentSpaceSummary>* out) override;
  // True for any nonzero answer from the shell's own SwitchSpace.
  bool SwitchSpace(const std::string& spaceId) override;
  void NewTab() override;
  bool CanAddToSplit() override;
  bool CanClearTabs() override;
  bool CanUndo() override;
  // Moves an already opened tab to where new tabs go. Does nothing if the window no longer has the
  // tab.
  void PlaceTabById(ixo_framework::WindowId window, ixo_framework::TabId tab) override;
  bool CanRedo() override;
  void UndoMenuText(std::wstring* out, bool redo) override;
  bool CaptureFullPage() override;
  // True captures a chosen area, false the full page.
  void CaptureArea(bool mode) override;
  void SplitWithNewTab() override;
  void SelectAdjacentTab(int direction) override;
  // Pass true to keep the sidebar within reach as a floating one when the pointer was over it;
  // false only flips shown and hidden.
  void ToggleSidebar(bool revealFloating) override;
  void ToggleReader(bool fromAccelerator) override;
  void ToggleSidecar() override;
  void ToggleDownloads() override;
  void ToggleSearchTabs() override;
  void ToggleLibrary() override;
  void OpenFeedback() override;
  bool CloseLastIncognitoTab() override;
  bool CloseSelectedTabs() override;
  bool CopySelectedLinks() override;
  void CloseCurrentIncognitoSpace() override;
  void OpenCreateSpace() override;
  void ShowSpaceTheme() override;
  void PickSpaceIcon() override;
  void RunEngineMenuAction(const std::string& action) override;
  bool IsSidebarShown() override;

  // The engine window page commands should act on: a focused side panel's when it has one, else
  // the page's.
  ixo_framework::WindowId FocusedPaneWindow() override;
  // This and the reload offer return true when an overlay took the command, and the caller must
  // then not send it to the engine too.
  bool OfferFindToOverlay() override;
  bool OfferReloadToOverlay() override;
  bool IsEngineWindowCached(ixo_framework::WindowId window) override;
  void ShowExtensionAction(const std::string& extensionId) override;
  // Nullopt when the command has no shortcut or the preferences are missing.
  std::optional<std::wstring> CommandShortcutText(int command) override;
  void SyncTabs() override;
  NavigationStateInfo NavigationState() override;
  bool HasTabs() override;
  bool CanCaptureScreenshot() override;
  // Follows FocusedPaneWindow() and the engine's view of the active tab, whereas ActiveTabId()
  // follows the sidebar and the focused surface. The two can differ, so choose by what the command
  // acts on.
  int32_t ActivePageTabId() override;
  bool IsUpdaterAvailable() override;
  bool ChatAvailable() override;
  bool HasAppServices() override;
  bool ImportOrMigrationBusy() override;
  bool CanStartArcMigration() override;
  bool FolioCanSaveTab(int32_t tab) override;
  // A snapshot of the values at the time of the call. Agent access is only read here; this class
  // has no setter for it.
  std::optional<PreferenceState> Preferences() override;
  // Accepts 0 to 2 and ignores other values. Unlike the other preference setters it also changes
  // this window at once.
  void SetLayoutMode(int32_t mode) override;
  void SetAppearanceChoice(int32_t choice) override;
  void SetAlwaysShowBookmarkBar(bool on) override;
  void SetShowBookmarkBarOnNewTabPage(bool on) override;
  void SetAgentSpaceAutoView(bool on) override;
  // Returns true when it closed a peek or navigated a side panel. On false the page's own history
  // has not been touched.
  bool PaneBackForward(bool forward) override;
  void ShowOpenedTab(ixo_framework::WindowId window, ixo_framework::TabId tab) override;
  void ClosedTabReopened(ixo_framework::WindowId window,
                         const std::vector<ixo_framework::TabId>& before) override;
  // Looks at the operations host and not at SpaceServices(), because the Space and profile edits
  // below run through it.
  bool HasSpaceServices() override { return menus_.Operations() != nullptr; }
  std::vector<AppMenuSpaceRecord> ListSpaceRecords() override;
  std::vector<std::string> StoredSpaceProfiles() override;
  std::string DefaultSpaceId() override;
  bool CanDeleteSpace(const std::string& spaceId) override;
  std::vector<std::string> ProfileLines() override;
  bool RenameSpace(const std::string& spaceId, const std::string& name) override;
  bool DeleteSpace(const std::string& spaceId) override;
  bool SetSpaceProfile(const std::string& spaceId, const std::string& profileId) override;
  bool DeleteProfile(const std::string& profileId) override;
  IxoMenuBookmarkSource* BookmarkSource() override;
  void OpenUrlInShellWindow(const std::string& url) override;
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
  // Acts only on saved splits, so a false answer still leaves the tab to be closed on its own.
  bool CloseSplitOfTab(int32_t tab) override;
  void RequestBookmarkActiveTab(ixo_framework::WindowId window) override;
  std::string CreateBookmarkFolder(const std::string& name) override;
  std::string AddBookmark(const std::string& parentId, const std::string& title,
                          const std::string& url) override;
  void FolioSaveTab(int32_t tab) override;
  void OpenFolio() override;
  void ShowMessage(const std::wstring& title, const std::wstring& message) override;
  bool Confirm(const std::wstring& title, const std::wstring& message, const wchar_t* confirmLabel,
               bool destructive) override;
  bool PromptText(const wchar_t* title, const wchar_t* message, std::wstring* text,
                  const wchar_t* confirmLabel) override;
  std::optional<std::wstring> ChooseExportPath() override;

  // The sidebar's active tab, else the presented browser's active tab.
  int SidebarActiveTab();

 private:
  // Goes through menus_ each time and does not store a second reference, so both always name the
  // same window.
  IxoShellWindow& shell() { return menus_.shell(); }
  // May be null. Callers test it in the same statement or right after fetching it.
  ShellCommandsHost* Commands();
};

}  // namespace ixo_client
