// The shell window as its application menu and its numbered commands see it:
// the window's ids, state and services first, in this order, then what the
// menu's items read and the coordinator services its commands run. Every
// service may be missing (false, empty, null answers). Operations that act
// on the window refuse while an agent drives it. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_shell_host_services.h"
#include "ixo_theme.h"

namespace ixo_client {

class IxoMenuBookmarkSource;

struct SidebarTabEntry {
  int tabId = 0;
  std::wstring title;
  bool active = false;
};

struct AddressState {
  std::wstring pageUrl;
  bool flags[3] = {false, false, false};
};

struct AppMenuSpaceRecord {
  std::string id;
  std::string name;  // UTF-8; empty for an unnamed Space.
  std::string profile;
  std::string icon;  // the icon's drawn text: an emoji or an icon-font glyph.
};

class IxoAppMenuHost {
 public:
  virtual HWND Hwnd() = 0;
  virtual void WindowId(int64_t* out) = 0;
  virtual bool IsIncognito() = 0;
  virtual ShellSurfaceServices* SurfaceServices() = 0;
  virtual ShellSpaceServices* SpaceServices() = 0;
  virtual ShellPreferencesHost* PreferenceServices() = 0;
  virtual ShellAppServices* AppServices() = 0;
  virtual ixo_framework::IxoFramework* Framework() = 0;
  virtual EngineWindowCache* WindowCache() = 0;
  virtual void ActiveBrowserId(int64_t* out) = 0;
  virtual void SidebarActiveTabId(int* out) = 0;
  virtual void FocusedWindowId(int64_t* out) = 0;
  virtual void ActiveTabId(int* out) = 0;
  virtual void SpaceId(std::string* out) = 0;
  virtual void Palette(IxoPalette* out) = 0;
  virtual int Scale(int px) = 0;
  virtual HWND AddressFieldWindow() = 0;
  virtual void FocusPage() = 0;
  virtual void FocusOmnibox() = 0;
  virtual void SyncAddressField() = 0;
  // The operation shares the record's name; callers write `struct AddressState`.
  virtual void AddressState(struct AddressState* out) = 0;
  virtual void SidebarTabs(std::vector<SidebarTabEntry>* out) = 0;
  virtual bool IsReaderTab() = 0;
  virtual bool IsReadablePage() = 0;
  virtual bool DismissActiveTabSurface() = 0;
  virtual bool NavigateSurface(bool forward) = 0;
  virtual bool IsAgentDriven() = 0;
  virtual void AgentTasks(std::vector<AgentSpaceSummary>* out) = 0;
  virtual bool SwitchSpace(const std::string& spaceId) = 0;
  virtual void NewTab() = 0;
  virtual bool CanAddToSplit() = 0;
  virtual bool CanClearTabs() = 0;
  virtual bool CanUndo() = 0;
  virtual void PlaceTabById(ixo_framework::WindowId window, ixo_framework::TabId tab) = 0;
  virtual bool CanRedo() = 0;
  virtual void UndoMenuText(std::wstring* out, bool redo) = 0;
  virtual bool CaptureFullPage() = 0;
  virtual void CaptureArea(bool mode) = 0;
  virtual void SplitWithNewTab() = 0;
  virtual void SelectAdjacentTab(int direction) = 0;
  virtual void ToggleSidebar(bool revealFloating) = 0;
  virtual void ToggleReader(bool fromShortcut) = 0;
  virtual void ToggleSidecar() = 0;
  virtual void ToggleDownloads() = 0;
  virtual void ToggleSearchTabs() = 0;
  virtual void ToggleLibrary() = 0;
  virtual void OpenFeedback() = 0;
  virtual bool CloseLastIncognitoTab() = 0;
  virtual bool CloseSelectedTabs() = 0;
  virtual bool CopySelectedLinks() = 0;
  virtual void CloseCurrentIncognitoSpace() = 0;
  virtual void OpenCreateSpace() = 0;
  virtual void ShowSpaceTheme() = 0;
  virtual void PickSpaceIcon() = 0;
  virtual void RunEngineMenuAction(const std::string& action) = 0;
  virtual bool IsSidebarShown() = 0;
  // Of the slots above, WindowId, the four service getters, WindowCache,
  // SidebarActiveTabId, FocusedWindowId, Scale, SyncAddressField,
  // DismissActiveTabSurface, CaptureFullPage and RunEngineMenuAction have no
  // caller: the menu and its commands read the window through the operations
  // below, CaptureArea takes both kinds of screenshot, and no menu item
  // carries an engine action.

  // --- What the menu's items and the window's commands read besides.
  virtual int64_t ShellWindowId() = 0;
  // The engine window of the split pane with the focus, else the Space's.
  virtual ixo_framework::WindowId FocusedPaneWindow() = 0;
  // Find on page offered to an overlay over the window first; true when it
  // took the command, which then does nothing else.
  virtual bool OfferFindToOverlay() = 0;
  // Reload offered to a page of the client over the window's page first;
  // true when it took the command, which then does nothing else.
  virtual bool OfferReloadToOverlay() = 0;
  // The window's active tab: the one its sidebar shows in front, or the
  // focused side surface's as the coordinator's window cache has it.
  virtual int32_t ActiveTabId() = 0;
  // The coordinator's engine window cache holds the window.
  virtual bool IsEngineWindowCached(ixo_framework::WindowId window) = 0;
  virtual void ShowExtensionAction(const std::string& extensionId) = 0;
  // The formatted shortcut of a command the shortcut table names; nothing
  // for other commands or without the preference services.
  virtual std::optional<std::wstring> CommandShortcutText(int command) = 0;
  struct NavigationStateInfo {
    std::wstring url;
    bool canGoBack = false;
    bool canGoForward = false;
  };
  // Refreshes the coordinator's record of the window from the engine.
  virtual void SyncTabs() = 0;
  // The address field's page (empty on the new tab page) and the back and
  // forward the toolbar shows.
  virtual NavigationStateInfo NavigationState() = 0;
  // The sidebar lists a tab row.
  virtual bool HasTabs() = 0;
  virtual bool CanCaptureScreenshot() = 0;
  // The tab of the focused pane.
  virtual int32_t ActivePageTabId() = 0;
  virtual bool IsUpdaterAvailable() = 0;
  // The chat bar's extension is installed (without it the bar has no page).
  virtual bool ChatAvailable() = 0;

  // The coordinator's app services (import, migration, settings) and Folio.
  virtual bool HasAppServices() = 0;
  // A browser-data import or an Arc migration runs.
  virtual bool ImportOrMigrationBusy() = 0;
  virtual bool CanStartArcMigration() = 0;
  virtual bool FolioCanSaveTab(int32_t tab) = 0;

  // The coordinator's preferences; nothing without them.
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

  // Back and forward a split pane takes first: closing the peek another pane
  // of the split opened, else the step of a focused secondary pane.
  virtual bool PaneBackForward(bool forward) = 0;
  // The engine's record of the window; null when none.
  virtual const ixo_framework::WindowSnapshot* CachedWindow(ixo_framework::WindowId window) = 0;
  // The coordinator's cached record of the window, which trails the engine
  // until its next report; null when not cached.
  virtual const ixo_framework::WindowSnapshot* CoordinatorWindow(ixo_framework::WindowId window) = 0;
  virtual void ShowOpenedTab(ixo_framework::WindowId window, ixo_framework::TabId tab) = 0;
  // The engine reopened the window's last closed tab; `before` were its tabs
  // until then.
  virtual void ClosedTabReopened(ixo_framework::WindowId window,
                                 const std::vector<ixo_framework::TabId>& before) = 0;

  // The coordinator's Space services.
  virtual bool HasSpaceServices() = 0;
  virtual std::vector<AppMenuSpaceRecord> ListSpaceRecords() = 0;
  // The profiles of the stored Spaces, those sync hid on this device too:
  // still in use, though the list above leaves hidden Spaces out.
  virtual std::vector<std::string> StoredSpaceProfiles() = 0;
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

  // The window's prompts, clipboard and toasts.
  virtual void ShowMessage(const std::wstring& title, const std::wstring& message) = 0;
  // The modal confirmation prompt (destructive style when asked).
  virtual bool Confirm(const std::wstring& title, const std::wstring& message,
                       const wchar_t* confirmLabel, bool destructive) = 0;
  // The modal text prompt (trimmed, at most 100 code points).
  virtual bool PromptText(const wchar_t* title, const wchar_t* message, std::wstring* text,
                          const wchar_t* confirmLabel) = 0;
  // Where the bookmark export writes; nothing when cancelled.
  virtual std::optional<std::wstring> ChooseExportPath() = 0;
  // True once the text is on the clipboard.
  virtual bool CopyText(const std::wstring& text) = 0;
  virtual void ShowToast(const std::wstring& title) = 0;

  // The slot operations in the form the menu's code reads best.
  std::string CurrentSpaceId() {
    std::string id;
    SpaceId(&id);
    return id;
  }
  ixo_framework::WindowId SpaceEngineWindow() {
    int64_t window = 0;
    ActiveBrowserId(&window);
    return window;
  }

 protected:
  ~IxoAppMenuHost() = default;
};

inline constexpr int kMaxSplitPanes = 4;

// Panes of the split holding `tab` in `window`: 0 when there is none, at
// least 2 for a split entry.
int SplitPaneCount(const EngineWindowCache* cache, int64_t window, int tab);

// Another pane fits beside the active tab: refused while an agent drives the
// window or without an active tab, and once the split has four panes.
bool CanAddToSplit(bool agentDriven, const EngineWindowCache* cache, int64_t activeBrowser,
                   int sidebarActiveTab);

}  // namespace ixo_client
