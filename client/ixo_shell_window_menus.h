// The menus of one shell window: its application menu, the context menus of
// its painted chrome and the commands its buttons run. It is the menus' view
// of the window (IxoAppMenuShell, IxoMenuCommands), answering from the shell
// window, its engine and the coordinator services the window was given (its
// Space operations and preferences among them, which also serve the window's
// Space-area menu); what none of them offers answers as a missing service
// does (false, empty, nothing). Owned by the shell window, created once its
// window exists and destroyed before it. UI thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ixo_app_menu.h"
#include "ixo_app_menu_shell.h"
#include "ixo_bookmarks_bar.h"
#include "ixo_menu_commands.h"
#include "ixo_menu_bookmark_source.h"
#include "ixo_menu_model.h"
#include "ixo_shell_app_menu_host.h"
#include "ixo_shell_layout.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_shell_popovers_access.h"
#include "ixo_tab_selection_entry.h"

namespace ixo_client {

class IxoShellWindow;
class SpaceOperationsHost;
class ShellPreferencesHost;
struct SpaceAreaMenuItem;
struct SpacePip;

// What a right click on the chrome opens, in the order the regions are tried.
enum class ChromeRightClickTarget {
  kNone,
  kSidebarToggle,
  kReloadMenu,
  kHistoryMenu,
  kBookmarksBar,
  kExtensionSlot,
  kGroupHeader,
  kTabRow,
  kPinnedRow,
  kBookmarkRow,
  kSidebarArea,
  // Tried after the extension slots, before the rows.
  kSpacePip,
};

// What a left press on the chrome runs.
enum class ChromePressTarget {
  kNone,
  kBack,
  kForward,
  kReload,
  kSearchTabs,
  kUpdate,
  kSidebarToggle,
  kProfile,
  kDownloads,
  kArchive,
  kFeedback,
  kChat,
  kExtensions,
  kExtensionSlot,
  kAppMenu,
  kMediaCard,
  kAgentChip,
  kReader,
  kCopyLink,
  kSiteMenu,
  kAddressField,
  kBookmarkChip,
  kNewTab,
  kStripPip,
};

// The sidebar rows as the dispatchers see them (client coordinates).
struct ChromeRows {
  std::vector<RECT> groupHeaders;
  std::vector<TabSelectionEntry> tabRows;
  std::vector<TabSelectionEntry> pinnedRows;
  std::vector<TabSelectionEntry> bookmarkRows;
  // The multi-selection is not empty.
  bool anySelected = false;
};

struct ChromeScene {
  const IxoShellLayout* layout = nullptr;
  const ChromeRows* rows = nullptr;  // May be null.
  bool sidebarCollapsed = false;
  bool sidebarFloating = false;
  bool agentDriven = false;
  int shelfEntries = 0;
  // What the press order reads beyond the layout (ixo_shell_window_press.cc).
  bool mediaCard = false;   // the card is shown in layout->miniPlayer
  RECT agentChip{};         // the top bar's task chip; empty: none
  bool busy = false;        // the presented engine window is marked busy
  bool siteMenuOpen = false;
  bool readerOfferable = false;
  bool sidebarFocus = false;  // the sidebar holds the keyboard focus cycle
  bool stripBusy = false;
  const std::vector<BookmarkBarHit>* bookmarkChips = nullptr;  // May be null.
  RECT newTabRow{};
  RECT newTabButton{};
  std::function<int(POINT)> pipAt;  // Empty: no strip.
};

struct ChromeHit {
  int target = 0;  // A ChromeRightClickTarget or ChromePressTarget value.
  int index = -1;  // The row or slot; -1 when the region has none.
};

ChromeHit ChromeRightClickAt(const ChromeScene& scene, POINT p);
ChromeHit ChromePressAt(const ChromeScene& scene, POINT p);
// A press that starts editing the address: in the field, in none of its
// shown buttons, and not while the sidebar or the strip holds the input.
bool IsAddressFieldPressAt(const ChromeScene& scene, POINT p);
// The "feature_entry_tapped" properties: exactly "button" and "surface".
std::string FeatureEntryJson(const char* button, const char* surface);

class IxoShellWindowMenus final : public IxoAppMenuShell, public IxoMenuCommands {
 public:
  explicit IxoShellWindowMenus(IxoShellWindow& shell);
  ~IxoShellWindowMenus();
  IxoShellWindowMenus(const IxoShellWindowMenus&) = delete;
  IxoShellWindowMenus& operator=(const IxoShellWindowMenus&) = delete;

  // Once the shell's window exists: builds the application menu on it and,
  // with the coordinator's Space operations, gives the window's Space-area
  // menu its services.
  void Attach(HWND shell);
  IxoAppMenu& app_menu() { return *app_menu_; }
  // A new application menu in place of the old one (the language or the
  // shortcuts changed); the old one is gone first.
  void RebuildAppMenu();
  // The window's application-menu host; the menu's answers below come from it.
  IxoShellAppMenuHost& app_menu_host() { return app_menu_host_; }

  // Mouse messages of the shell's window procedure; true when taken.
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  void OnChromeRightClick(int x, int y);
  // True when the press hit a region of the chrome and ran its command.
  bool OnChromePress(int x, int y);
  // The left button's companions (ixo_shell_window_press.cc).
  // A press in the navigation row takes the keyboard focus from a pane's
  // address field to the window.
  void TakeFocusOnChromePress(POINT client);
  void RecordRowPress(POINT client);
  void OnPinnedDoubleClick(POINT client, bool ctrl, bool shiftOrAlt);
  void OnTabRowDoubleClick(POINT client, bool modified);
  void OnRowRelease(POINT client, bool dragWasActive);
  void HideFloatingSidebar(bool animate);
  bool IsAddressFieldPress(const IxoShellLayout& layout, POINT client);
  // Opens the active tab's history entry in a duplicate; false when the
  // plain step is to run instead.
  bool NavigateHistoryInNewTab(bool forward, bool shiftHeld);
  void ShowProfileMenu();
  void ShowSpaceMenu(POINT client, bool fromSpacesButton);
  void ShowSiteMenu(const RECT& siteButton);
  void ShowBookmarkBarFolderMenu(const RECT& chip, const std::string& folderId, int firstEntry);
  std::vector<BookmarkMenuEntry> BookmarkBarEntries(const std::string& parent, int depth);
  // The downloads and archive popovers, tab search and the library.
  IxoShellPopoversAccess& popovers();
  void set_popovers(std::unique_ptr<IxoShellPopoversAccess> popovers);
  bool site_menu_open() const { return site_menu_open_; }
  // The application menu under its button (or at the window's top right).
  void ShowAppMenu();
  // The tab menu of a row; the pick runs on the window's active engine window.
  void ShowTabMenu(const TabSelectionEntry& row, POINT client);
  // The context-menu key: the menu of the sidebar's keyboard-focused row;
  // false when no row has the focus (ixo_shell_window_right_click.cc).
  bool OnContextMenuKey();
  // A right button released over the caption at a screen point: true when the
  // point is in the strip (or the title band with horizontal tabs) and the
  // chrome's menu ran.
  bool OnCaptionRightClick(POINT screen);

  // The Space-area picks that run through the application menu (reopen, new,
  // rename and delete Space, bookmark all) or ask for an icon or a folder
  // name; false for any other pick.
  bool RunAreaMenuCommand(const SpaceAreaMenuItem& pick, const std::string& spaceId);

  // The rows the sidebar shows; until the sidebar view offers them the
  // dispatchers see none.
  void SetRows(ChromeRows rows) { rows_ = std::move(rows); }

  // --- IxoAppMenuShell and IxoMenuCommands (shared slots answer once).
  HWND Hwnd() override;
  ixo_framework::IxoFramework* Framework() override;
  int64_t ShellWindowId() override;
  int32_t ActiveTabId() override;
  bool IsAgentDriven() override;
  const ixo_framework::WindowSnapshot* CachedWindow(ixo_framework::WindowId window) override;
  void BeginUndo(const char* labelKey) override;
  void EndUndo() override;
  bool CopyText(const std::wstring& text) override;
  void ShowToast(const std::wstring& title) override;
  bool CloseTabsReopenable(ixo_framework::WindowId window,
                           const std::vector<int32_t>& tabs) override;

  // --- IxoAppMenuShell
  void Palette(IxoPalette* out) override;
  std::string CurrentSpaceId() override;
  ixo_framework::WindowId SpaceEngineWindow() override;
  ixo_framework::WindowId FocusedPaneWindow() override { return SpaceEngineWindow(); }
  void FocusPage() override;
  bool IsIncognito() override;
  bool IsEngineWindowCached(ixo_framework::WindowId window) override;
  void SwitchSpace(const std::string& spaceId) override;
  void ShowExtensionAction(const std::string&) override {}
  std::optional<std::wstring> CommandShortcutText(int) override { return std::nullopt; }
  void SyncTabs() override {}
  NavigationStateInfo NavigationState() override;
  bool HasTabs() override;
  bool CanSplitWithNewTab() override { return app_menu_host_.CanAddToSplit(); }
  bool CanClearAllTabs() override { return app_menu_host_.CanClearTabs(); }
  bool CanUndoClearAllTabs() override { return app_menu_host_.CanUndo(); }
  bool CanRedoClearAllTabs() override { return app_menu_host_.CanRedo(); }
  std::wstring ClearTabsHistoryLabel(bool redo) override;
  bool CanCaptureScreenshot() override { return false; }
  bool ReaderViewActive() override { return false; }
  bool ReaderViewAvailable() override { return false; }
  bool SidebarVisible() override;
  int32_t ActivePageTabId() override { return ActiveTabId(); }
  bool IsUpdaterAvailable() override { return false; }
  bool HasAppServices() override { return false; }
  bool ImportOrMigrationBusy() override { return false; }
  bool CanStartArcMigration() override { return false; }
  bool FolioCanSaveTab(int32_t) override { return false; }
  std::optional<PreferenceState> Preferences() override;
  void SetLayoutMode(int32_t mode) override;
  void SetAppearanceChoice(int32_t choice) override;
  void SetAlwaysShowBookmarkBar(bool on) override;
  void SetShowBookmarkBarOnNewTabPage(bool on) override;
  void SetAgentSpaceAutoView(bool on) override;
  bool PaneBackForward(bool) override { return false; }
  bool SurfaceConsumesNavigation(bool forward) override;
  void ShowOpenedTab(ixo_framework::WindowId window, ixo_framework::TabId tab) override;
  std::vector<AppMenuAgentSummary> AgentSpaceSummaries() override { return {}; }
  bool HasSpaceServices() override { return Operations() != nullptr; }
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
  void FocusAddressBar() override {}
  HWND AddressBarEdit() override { return nullptr; }
  void ToggleSidebar(bool fromAccelerator) override;
  void ToggleChatBar() override {}
  void NewSpace() override;
  void ChangeSpaceIcon() override;
  void EditSpaceTheme() override;
  void SplitWithNewTab() override { app_menu_host_.SplitWithNewTab(); }
  void SelectTabOffset(int offset) override;
  void ToggleSearchTabs() override {}
  void ShowDownloads() override {}
  void OpenFeedback() override;
  void ToggleReaderView(bool fromAccelerator) override;
  void CloseIncognitoSpace() override { app_menu_host_.CloseCurrentIncognitoSpace(); }
  void ToggleLibrary() override {}
  void CaptureScreenshot(bool) override {}
  bool CloseSelectedTabs() override;
  bool CopySelectedTabUrls() override;
  bool CloseIncognitoSpaceOnLastTab() override { return app_menu_host_.CloseLastIncognitoTab(); }
  void RequestAbout() override {}
  void OpenSettings() override {}
  void OpenBrowserImport() override {}
  bool QuitApplication() override { return false; }
  void NewWindow() override {}
  void NewIncognitoSpace() override {}
  void OpenUrlRules() override;
  void StartArcMigration() override {}
  void ClearAllTabs() override;
  void UndoClearAllTabs() override;
  void RedoClearAllTabs() override;
  bool UpdaterUserAction() override { return false; }
  void ShowMessage(const std::wstring&, const std::wstring&) override {}
  bool CloseSplitOfTab(int32_t) override { return false; }
  void RequestBookmarkActiveTab(ixo_framework::WindowId window) override;
  std::string CreateBookmarkFolder(const std::string& name) override;
  std::string AddBookmark(const std::string& parentId, const std::string& title,
                          const std::string& url) override;
  void FolioSaveTab(int32_t) override {}
  void OpenFolio() override {}
  bool PromptText(const wchar_t* title, const wchar_t* message, std::wstring* text,
                  const wchar_t* confirmLabel) override;
  std::optional<std::wstring> ChooseExportPath() override;

  // --- IxoMenuCommands
  bool HostsBrowser(ixo_framework::WindowId window) override;
  bool PinRow(const std::string& key) override;
  bool ClosePaneTabs(const std::string& key) override;
  bool MakeSplit(int32_t firstTab, const std::string& key, const std::string& layout) override;
  bool Unsplit(const std::string& key) override;
  bool ReversePanes(const std::string& key) override;
  bool MovePane(const std::string& key, int32_t from, int32_t to) override;
  bool SetSplitLayout(const std::string& key, const std::string& layout) override;
  bool AddToGroup(const std::string& key, const std::string& groupToken) override;
  bool RemoveFromGroup(const std::string& key) override;
  bool BookmarkRow(const std::string& key) override;
  bool MoveToSpace(const std::string& key, const std::string& spaceId, bool copy) override;
  bool SplitTabWith(ixo_framework::WindowId window, ixo_framework::TabId tab,
                    ixo_framework::TabId other) override;
  void UnbindTab(ixo_framework::WindowId window, ixo_framework::TabId tab) override;
  bool HasBookmarkServices() override;
  std::string CreateBookmarkFolder(const std::string& parentId, const std::string& name) override;
  bool HasAgentServices() override { return false; }
  void HandBackToAgent(ixo_framework::TabId) override {}
  void TakeControl(ixo_framework::TabId) override {}
  void OpenItem(const std::string&, const std::string& url) override;
  bool DeleteRow(const std::string& key) override;
  bool RenameItem(const std::string& guid, const std::string& title) override;
  bool SetItemIcon(const std::string& guid, const std::string& icon) override;
  bool SetItemUrl(const std::string& guid, const std::string& url) override;
  std::vector<SplitPane> SplitPanes(const std::string& guid) override;
  bool SetSplitPanes(const std::string& guid, const std::vector<SplitPane>& panes) override;
  void PickSuccessorTab(ixo_framework::WindowId, ixo_framework::TabId) override {}
  bool DuplicateItem(const std::string& guid) override;
  void ClearMultiSelection() override;
  bool MoveRowToFolder(const std::string& key, const std::string& folderId) override;
  bool MoveManyToSpace(const std::vector<std::string>& keys, const std::string& spaceId,
                       bool copy) override;
  void InvalidateModel() override;
  void ExpandFolder(const std::string& guid) override;
  bool PromptName(const wchar_t* title, const wchar_t* label, std::wstring* text) override;
  bool PromptAddress(const wchar_t* title, const wchar_t* label, std::wstring* text) override;
  bool PromptPaneFields(const wchar_t* title, const wchar_t* subtitle,
                        std::vector<PaneField>* fields) override;
  bool ConfirmDestructive(const std::wstring& title, const std::wstring& message,
                          const wchar_t* confirmLabel) override;
  std::string ChooseIcon(const RECT& rowRectInClient, const std::string& current) override;

  // The picks the last menus returned (empty when cancelled); for the tests.
  const IxoMenuPick& last_pick() const { return last_pick_; }
  const std::vector<IxoMenuItem>& last_items() const { return last_items_; }
  int menus_shown() const { return menus_shown_; }
  int last_press() const { return last_press_; }

 private:
  class AreaServices;
  struct RightClickRows;

  // The coordinator's hosts from the window's services; null when absent.
  SpaceOperationsHost* Operations() const;
  ShellPreferencesHost* StoredPreferences() const;
  IxoShellLayout Layout() const;
  ChromeScene Scene(const IxoShellLayout& layout) const;
  POINT ToScreen(POINT client) const;
  IxoMenuPick ShowItems(const std::vector<IxoMenuItem>& items, POINT client, UINT flags);
  void ShowSidebarToggleMenu(POINT client);
  void ShowSidebarAreaMenu(POINT client);
  // The row menus of a right click (ixo_shell_window_right_click.cc).
  RightClickRows RowsNow();
  void DismissBeforeRightClick();
  bool OnBookmarksBarRightClick(POINT client);
  void OnSpacePipRightClick(const SpacePip& pip, POINT client);
  void ShowFinishTaskMenu(POINT client, const std::string& taskId);
  void ShowGroupMenu(POINT client, const std::string& token, const std::wstring& title,
                     COLORREF color);
  void ShowMultiSelectionMenu(const RightClickRows& now, POINT client);
  void ShowPinnedMenu(const TabSelectionEntry& row, POINT client);
  void ShowBookmarkMenu(const TabSelectionEntry& row, POINT client);
  // The Spaces a row may move to: the others, never an incognito one.
  std::vector<IxoMenuChoice> OtherSpaceChoices();
  bool SidebarCollapsed() const;
  void SetSidebarCollapsed(bool collapsed);
  void RunPress(const ChromeHit& hit, const IxoShellLayout& layout, POINT client);
  // The sidebar view and the coordinator's sidebar host; null when absent.
  IxoSidebarViewAccess* SidebarView() const;
  SidebarModelHost* SavedRows() const;
  // One edit of the sidebar through the view, for the row with the key text.
  bool ApplyEdit(const SidebarEdit& edit);
  // The Space-area picks that ask for an icon or a folder name.
  void PickSpaceIcon(const std::string& spaceId);
  void NewRootFolder();

  IxoShellWindow& shell_;
  IxoShellAppMenuHost app_menu_host_;
  std::unique_ptr<AreaServices> area_services_;
  std::unique_ptr<IxoAppMenu> app_menu_;
  std::unique_ptr<IxoSidebarModelBookmarkSource> bookmark_source_;
  ChromeRows rows_;
  IxoPalette palette_{};  // Copied for each menu; outlives ShowMenuModel.
  ixo_framework::WindowSnapshot snapshot_;
  IxoMenuPick last_pick_;
  std::vector<IxoMenuItem> last_items_;
  int menus_shown_ = 0;
  int last_press_ = 0;
  // The press dispatch's state (ixo_shell_window_press.cc).
  bool HandlePressMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  void StepHistory(bool forward, bool ctrl, bool shift);
  void PressBookmarkChip(int index);
  void PressStripPip(int index, POINT client);
  void TrackFeatureEntry(const char* button, const char* surface);
  void ToggleActiveReader(const char* entryPoint);
  class SpaceMenuCommands;
  void ArmPressGuard(const RECT& client);
  struct RowPress {
    int tabId = 0;
    std::string rowKey;
    std::string pinnedId;
    int pinnedSlot = -1;
  };
  struct PendingRowClose {
    int tabId = 0;
    std::string rowKey;
    int pane = -1;
    POINT at{};
  };
  RowPress row_press_;
  std::optional<PendingRowClose> pending_close_;
  bool site_menu_open_ = false;
  std::unique_ptr<IxoShellPopoversAccess> popovers_;
};

}  // namespace ixo_client
