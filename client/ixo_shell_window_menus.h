// The menus of one shell window: its application menu, the context menus of
// its painted chrome and the commands its buttons run. The owner routes the
// window's menu and mouse messages and holds what its parts share (the menu
// popup, the layout, the engine snapshot); each part answers one concern:
//   IxoShellAppMenuHost        the application menu's and the commands' host
//   IxoShellWindowRowCommands  row, bookmark and prompt commands (IxoMenuCommands)
//   IxoShellWindowPress        the left button's dispatch over the chrome
//   IxoShellWindowRightClick   the right button's dispatch and the row menus
//   IxoShellWindowSpaceCommands the Space, profile and Space-area menus
//   IxoShellWindowBookmarksBar the bookmarks bar's chips and folder menus
//   IxoShellWindowSiteMenu     the address field's site menu
//   IxoShellWindowPopovers     the popovers the buttons open
// Owned by the shell window, created once its window exists and destroyed
// before it. UI thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ixo_app_menu.h"
#include "ixo_bookmarks_bar.h"
#include "ixo_menu_commands.h"
#include "ixo_menu_bookmark_source.h"
#include "ixo_menu_model.h"
#include "ixo_shell_layout.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_shell_popovers_access.h"
#include "ixo_tab_selection_entry.h"
#include "ixo_window_commands.h"

namespace ixo_client {

class IxoShellWindow;
class SpaceOperationsHost;
class ShellPreferencesHost;
struct SpaceAreaMenuItem;
struct SpacePip;
struct SpaceSummary;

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
  bool paneSuggestionsOpen = false;  // the suggestion list under a pane's field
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
// shown buttons, and not while the sidebar, the strip or a pane's
// suggestion list holds the input.
bool IsAddressFieldPressAt(const ChromeScene& scene, POINT p);
// The "feature_entry_tapped" properties: exactly "button" and "surface".
std::string FeatureEntryJson(const char* button, const char* surface);

class IxoShellAppMenuHost;
class IxoShellWindowRowCommands;
class IxoShellWindowPress;
class IxoShellWindowRightClick;
class IxoShellWindowSpaceCommands;
class IxoShellWindowBookmarksBar;
class IxoShellWindowSiteMenu;
class IxoShellWindowPopovers;

class IxoShellWindowMenus final {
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
  // The window's numbered commands: what the menu, the shortcuts, the
  // buttons and the context menus run. Lives as long as the menus.
  IxoWindowCommands& commands() { return *commands_; }
  // A new application menu in place of the old one (the language or the
  // shortcuts changed); the old one is gone first.
  void RebuildAppMenu();
  // The window's application-menu host; the menu's and the commands'
  // answers come from it.
  IxoShellAppMenuHost& app_menu_host() { return *app_menu_host_; }
  // The application menu under its button (or at the window's top right).
  void ShowAppMenu();

  // Menu and mouse messages of the shell's window procedure; true when taken.
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);

  // The parts, each over this window.
  IxoShellWindowRowCommands& row_commands() { return *row_commands_; }
  IxoShellWindowPress& press() { return *press_; }
  IxoShellWindowRightClick& right_click() { return *right_click_; }
  IxoShellWindowSpaceCommands& spaces() { return *spaces_; }
  IxoShellWindowBookmarksBar& bookmarks_bar() { return *bookmarks_bar_; }
  IxoShellWindowSiteMenu& site_menu() { return *site_menu_; }
  IxoShellWindowPopovers& popovers() { return *popovers_; }

  // --- What the parts share.
  IxoShellWindow& shell() const { return shell_; }
  HWND Hwnd() const;
  ixo_framework::IxoFramework* Framework() const;
  int64_t ShellWindowId() const;
  bool IsAgentDriven() const;
  bool IsIncognito();
  // The engine's snapshot of a window; null when the engine has none. Valid
  // until the next call.
  const ixo_framework::WindowSnapshot* CachedWindow(ixo_framework::WindowId window);
  // The coordinator's cached record of a window; null when not cached.
  const ixo_framework::WindowSnapshot* CoordinatorWindow(ixo_framework::WindowId window) const;
  // The engine still holds the tab in the window.
  bool EngineHasTab(ixo_framework::WindowId window, ixo_framework::TabId tab);
  int32_t ActiveTabId();
  // The engine window of the split pane beside the page while that pane has
  // the keyboard focus; 0 while the page's own pane has it.
  ixo_framework::WindowId MapToFocusedPane(ixo_framework::WindowId active);
  // Back or forward on a split pane first closes the peek another pane of
  // its split opened; true when it closed one (the step is then taken).
  bool ClosePartnerPanePeek();
  bool CopyText(const std::wstring& text);
  void ShowToast(const std::wstring& title);
  bool CloseTabsReopenable(ixo_framework::WindowId window, const std::vector<int32_t>& tabs);
  // One undo step over the saved rows of the window's Space.
  void BeginUndo(const char* labelKey);
  void EndUndo();
  // The coordinator's hosts from the window's services; null when absent.
  SpaceOperationsHost* Operations() const;
  // The Spaces the strip shows, incognito ones among them, as every menu
  // lists them; empty without the Space operations.
  std::vector<SpaceSummary> SpaceList() const;
  ShellPreferencesHost* StoredPreferences() const;
  // The sidebar view and the coordinator's sidebar host; null when absent.
  IxoSidebarViewAccess* SidebarView() const;
  SidebarModelHost* SavedRows() const;
  IxoShellLayout Layout() const;
  ChromeScene Scene(const IxoShellLayout& layout) const;
  // Client points and rectangles on the screen, through the floating panel
  // while it routes input.
  POINT ToScreen(POINT client) const;
  RECT ToScreen(const RECT& client) const;
  // A popup menu at a client point, in the window's palette.
  IxoMenuPick ShowItems(const std::vector<IxoMenuItem>& items, POINT client, UINT flags);
  bool SidebarCollapsed() const;
  // The collapse that leaves the floating sidebar; the bare hide without it.
  void SetSidebarCollapsed(bool collapsed);
  // A menu or popup opened by a press: the click that closes it does not
  // open it again.
  void ArmPressGuard(const RECT& client);

  // The rows the sidebar shows; until the sidebar view offers them the
  // dispatchers see none.
  void SetRows(ChromeRows rows) { rows_ = std::move(rows); }
  const ChromeRows& rows() const { return rows_; }
  void ClearRowSelection() { rows_.anySelected = false; }

  // The picks the last menus returned (empty when cancelled); for the tests.
  const IxoMenuPick& last_pick() const { return last_pick_; }
  const std::vector<IxoMenuItem>& last_items() const { return last_items_; }
  int menus_shown() const { return menus_shown_; }

 private:
  IxoShellWindow& shell_;
  std::unique_ptr<IxoShellWindowRowCommands> row_commands_;
  std::unique_ptr<IxoShellAppMenuHost> app_menu_host_;
  std::unique_ptr<IxoWindowCommands> commands_;
  std::unique_ptr<IxoShellWindowSpaceCommands> spaces_;
  std::unique_ptr<IxoShellWindowRightClick> right_click_;
  std::unique_ptr<IxoShellWindowPress> press_;
  std::unique_ptr<IxoShellWindowBookmarksBar> bookmarks_bar_;
  std::unique_ptr<IxoShellWindowSiteMenu> site_menu_;
  std::unique_ptr<IxoShellWindowPopovers> popovers_;
  std::unique_ptr<IxoAppMenu> app_menu_;
  ChromeRows rows_;
  IxoPalette palette_{};  // Copied for each menu; outlives ShowMenuModel.
  ixo_framework::WindowSnapshot snapshot_;
  IxoMenuPick last_pick_;
  std::vector<IxoMenuItem> last_items_;
  int menus_shown_ = 0;
};

// The slots both menu hosts share, answered once by the window's menus.
template <typename Host>
class IxoShellMenuShared : public Host {
 public:
  explicit IxoShellMenuShared(IxoShellWindowMenus& menus) : menus_(menus) {}

  HWND Hwnd() override { return menus_.Hwnd(); }
  ixo_framework::IxoFramework* Framework() override { return menus_.Framework(); }
  int64_t ShellWindowId() override { return menus_.ShellWindowId(); }
  int32_t ActiveTabId() override { return menus_.ActiveTabId(); }
  bool IsAgentDriven() override { return menus_.IsAgentDriven(); }
  const ixo_framework::WindowSnapshot* CachedWindow(ixo_framework::WindowId window) override {
    return menus_.CachedWindow(window);
  }
  const ixo_framework::WindowSnapshot* CoordinatorWindow(ixo_framework::WindowId window) override {
    return menus_.CoordinatorWindow(window);
  }
  void BeginUndo(const char* labelKey) override { menus_.BeginUndo(labelKey); }
  void EndUndo() override { menus_.EndUndo(); }
  bool CopyText(const std::wstring& text) override { return menus_.CopyText(text); }
  void ShowToast(const std::wstring& title) override { menus_.ShowToast(title); }
  bool CloseTabsReopenable(ixo_framework::WindowId window,
                           const std::vector<int32_t>& tabs) override {
    return menus_.CloseTabsReopenable(window, tabs);
  }

 protected:
  ~IxoShellMenuShared() = default;
  IxoShellWindowMenus& menus_;
};

}  // namespace ixo_client
