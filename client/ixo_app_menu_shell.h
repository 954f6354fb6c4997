// What the application menu asks of its shell window and, through it, of the
// coordinator's Space and bookmark services. The shell window implements it
// and hands it to its IxoAppMenu; every service may be missing (false,
// empty, null answers). UI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_theme.h"
#include "ixo_windows.h"

namespace ixo_client {

class IxoMenuBookmarkSource;

struct AppMenuSpaceRecord {
  std::string id;
  std::string name;  // UTF-8; empty for an unnamed Space.
  std::string profile;
  std::string icon;  // "ixo:" glyph name or "emoji:" code point.
};

struct AppMenuAgentSummary {
  std::string spaceId;
  std::string agentName;  // UTF-8; empty: "Agent".
  int32_t number = 0;
  std::wstring iconText;  // Empty: the robot face.
};

class IxoAppMenuShell {
 public:
  virtual HWND Hwnd() = 0;
  virtual void Palette(IxoPalette* out) = 0;
  virtual ixo_framework::IxoFramework* Framework() = 0;
  virtual int64_t ShellWindowId() = 0;
  virtual std::string CurrentSpaceId() = 0;
  virtual ixo_framework::WindowId SpaceEngineWindow() = 0;
  // The engine window of the split pane with the focus, else SpaceEngineWindow.
  virtual ixo_framework::WindowId FocusedPaneWindow() = 0;
  // Gives the focused pane's page the keyboard focus.
  virtual void FocusPage() = 0;
  // Find on page offered to an overlay over the window first; true when it
  // took the command, which then does nothing else.
  virtual bool OfferFindToOverlay() { return false; }
  virtual int32_t ActiveTabId() = 0;
  virtual bool IsIncognito() = 0;
  virtual bool IsAgentDriven() = 0;
  // The coordinator's engine window cache holds the window.
  virtual bool IsEngineWindowCached(ixo_framework::WindowId window) = 0;
  virtual void SwitchSpace(const std::string& spaceId) = 0;
  virtual void ShowExtensionAction(const std::string& extensionId) = 0;
  // The formatted shortcut of a command the shortcut table names; nothing
  // for other commands or without the preference services.
  virtual std::optional<std::wstring> CommandShortcutText(int command) = 0;

  // The state the menu's refreshers read when a popup opens.
  struct NavigationStateInfo {
    std::wstring url;
    bool canGoBack = false;
    bool canGoForward = false;
  };
  virtual void SyncTabs() = 0;
  virtual NavigationStateInfo NavigationState() = 0;
  virtual bool HasTabs() = 0;
  virtual bool CanSplitWithNewTab() = 0;
  virtual bool CanClearAllTabs() = 0;
  virtual bool CanUndoClearAllTabs() = 0;
  virtual bool CanRedoClearAllTabs() = 0;
  virtual std::wstring ClearTabsHistoryLabel(bool redo) = 0;
  virtual bool CanCaptureScreenshot() = 0;
  virtual bool ReaderViewActive() = 0;
  virtual bool ReaderViewAvailable() = 0;
  virtual bool SidebarVisible() = 0;
  virtual int32_t ActivePageTabId() = 0;
  virtual bool IsUpdaterAvailable() = 0;

  // The coordinator's app services (import, migration, settings) and Folio.
  virtual bool HasAppServices() = 0;
  virtual bool ImportOrMigrationBusy() = 0;
  virtual bool CanStartArcMigration() = 0;
  virtual bool FolioCanSaveTab(int32_t tab) = 0;

  // The coordinator's preference services; nothing without them.
  struct PreferenceState {
    int32_t layoutMode = 1;  // 0 performance, 1 balanced, 2 comfortable.
    int32_t appearance = 0;  // 0 follow Windows, 1 light, 2 dark.
    bool alwaysShowBookmarkBar = false;
    bool showBookmarkBarOnNewTabPage = false;
    bool agentAccessEnabled = false;
    bool agentSpaceAutoView = false;
  };
  virtual std::optional<PreferenceState> Preferences() = 0;
  virtual void SetLayoutMode(int32_t mode) = 0;
  virtual void SetAppearanceChoice(int32_t appearance) = 0;
  virtual void SetAlwaysShowBookmarkBar(bool on) = 0;
  virtual void SetShowBookmarkBarOnNewTabPage(bool on) = 0;
  virtual void SetAgentSpaceAutoView(bool on) = 0;

  // Navigation that side surfaces and secondary split panes take first.
  virtual bool PaneBackForward(bool forward) = 0;
  virtual bool SurfaceConsumesNavigation(bool forward) = 0;
  // The coordinator's cached record of the engine window; null when none.
  virtual const ixo_framework::WindowSnapshot* CachedWindow(ixo_framework::WindowId window) = 0;
  virtual void ShowOpenedTab(ixo_framework::WindowId window, ixo_framework::TabId tab) = 0;
  // The engine reopened the window's last closed tab; `before` were its tabs
  // until then.
  virtual void ClosedTabReopened(ixo_framework::WindowId window,
                                 const std::vector<ixo_framework::TabId>& before) = 0;

  // The agent Spaces of the window (none for incognito and special windows).
  virtual std::vector<AppMenuAgentSummary> AgentSpaceSummaries() = 0;

  // The coordinator's Space services.
  virtual bool HasSpaceServices() = 0;
  virtual std::vector<AppMenuSpaceRecord> ListSpaceRecords() = 0;
  virtual std::string DefaultSpaceId() = 0;
  virtual bool CanDeleteSpace(const std::string& spaceId) = 0;
  // "id" or "id" TAB "label" per profile.
  virtual std::vector<std::string> ProfileLines() = 0;
  virtual bool RenameSpace(const std::string& spaceId, const std::string& name) = 0;
  virtual bool DeleteSpace(const std::string& spaceId) = 0;
  virtual bool SetSpaceProfile(const std::string& spaceId, const std::string& profileId) = 0;
  virtual bool DeleteProfile(const std::string& profileId) = 0;

  // The coordinator's bookmark services; null when missing.
  virtual IxoMenuBookmarkSource* BookmarkSource() = 0;
  virtual void OpenUrlInShellWindow(const std::string& url) = 0;

  // The modal confirmation prompt (destructive style when asked).
  virtual bool Confirm(const std::wstring& title, const std::wstring& message,
                       const wchar_t* confirmLabel, bool destructive) = 0;
  // Window actions the commands run.
  virtual void NewTab() = 0;
  virtual void FocusAddressBar() = 0;
  virtual HWND AddressBarEdit() = 0;
  virtual void ToggleSidebar(bool fromAccelerator) = 0;
  virtual void ToggleChatBar() = 0;
  virtual void NewSpace() = 0;
  virtual void ChangeSpaceIcon() = 0;
  virtual void EditSpaceTheme() = 0;
  virtual void SplitWithNewTab() = 0;
  virtual void SelectTabOffset(int offset) = 0;
  virtual void ToggleSearchTabs() = 0;
  virtual void ShowDownloads() = 0;
  virtual void OpenFeedback() = 0;
  virtual void ToggleReaderView(bool fromAccelerator) = 0;
  virtual void CloseIncognitoSpace() = 0;
  virtual void ToggleLibrary() = 0;
  virtual void CaptureScreenshot(bool area) = 0;
  virtual bool CloseSelectedTabs() = 0;
  virtual bool CopySelectedTabUrls() = 0;
  virtual bool CloseIncognitoSpaceOnLastTab() = 0;

  // The coordinator's app services; each does nothing without them.
  virtual void RequestAbout() = 0;
  virtual void OpenSettings() = 0;
  virtual void OpenBrowserImport() = 0;
  // False without the app services (the window then closes by itself).
  virtual bool QuitApplication() = 0;
  virtual void NewWindow() = 0;
  virtual void NewIncognitoSpace() = 0;
  virtual void OpenUrlRules() = 0;
  virtual void StartArcMigration() = 0;
  virtual void ClearAllTabs() = 0;
  virtual void UndoClearAllTabs() = 0;
  virtual void RedoClearAllTabs() = 0;
  virtual bool CloseTabsReopenable(ixo_framework::WindowId window,
                                   const std::vector<int32_t>& tabs) = 0;
  // Runs a cached installer or the updater's check; false when it has not started.
  virtual bool UpdaterUserAction() = 0;
  virtual void ShowMessage(const std::wstring& title, const std::wstring& message) = 0;

  // The coordinator's bookmark services and Folio.
  virtual bool CloseSplitOfTab(int32_t tab) = 0;
  virtual void BeginUndo(const char* labelKey) = 0;
  virtual void EndUndo() = 0;
  virtual void RequestBookmarkActiveTab(ixo_framework::WindowId window) = 0;
  virtual std::string CreateBookmarkFolder(const std::string& name) = 0;
  virtual std::string AddBookmark(const std::string& folderId, const std::string& title,
                                  const std::string& url) = 0;
  virtual void FolioSaveTab(int32_t tab) = 0;
  virtual void OpenFolio() = 0;
  // The chat bar's extension is installed (without it the bar has no page).
  virtual bool ChatAvailable() = 0;
  // True once the text is on the clipboard.
  virtual bool CopyText(const std::wstring& text) = 0;

  // The modal text prompt (trimmed, at most 100 code points).
  virtual bool PromptText(const wchar_t* title, const wchar_t* message, std::wstring* text,
                          const wchar_t* confirmLabel) = 0;
  // Where the bookmark export writes; nothing when cancelled.
  virtual std::optional<std::wstring> ChooseExportPath() = 0;
  virtual void ShowToast(const std::wstring& title) = 0;

 protected:
  ~IxoAppMenuShell() = default;
};

}  // namespace ixo_client
