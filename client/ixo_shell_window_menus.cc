#include "ixo_shell_window_menus.h"

#include <windowsx.h>

#include <cstring>

#include "ixo_engine_window_cache.h"
#include "ixo_i18n.h"
#include "ixo_incognito_close.h"
#include "ixo_logging.h"
#include "ixo_shell_surface_services.h"
#include "ixo_menu.h"
#include "ixo_navigation_menus.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_hover.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_space_area_menu.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_space_kinds.h"
#include "ixo_space_manager.h"
#include "ixo_space_menus.h"
#include "ixo_tab_menu.h"
#include "ixo_tab_menu_commands.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

bool In(const RECT& r, POINT p) {
  return r.left < r.right && r.top < r.bottom && p.x >= r.left && p.x < r.right &&
         p.y >= r.top && p.y < r.bottom;
}

ChromeHit Hit(ChromeRightClickTarget target, int index = -1) {
  return ChromeHit{static_cast<int>(target), index};
}

template <typename Row>
int RowIndexAt(const std::vector<Row>& rows, POINT p) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (In(rows[i].rowRect, p)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

ChromeHit ChromeRightClickAt(const ChromeScene& scene, POINT p) {
  using T = ChromeRightClickTarget;
  const IxoShellLayout& l = *scene.layout;
  if (In(l.sidebarToggle, p)) return Hit(T::kSidebarToggle);
  if (In(l.reload, p)) return Hit(T::kReloadMenu);
  if (In(l.back, p)) return Hit(T::kHistoryMenu, 0);
  if (In(l.forward, p)) return Hit(T::kHistoryMenu, 1);
  if (In(l.bookmarksBar, p)) return Hit(T::kBookmarksBar);
  for (int i = 0; i < scene.shelfEntries; ++i) {
    if (In(ShelfIconRect(l, i, scene.shelfEntries), p)) return Hit(T::kExtensionSlot, i);
  }
  if (scene.sidebarCollapsed && !scene.sidebarFloating) return Hit(T::kNone);
  if (scene.pipAt) {
    if (const int pip = scene.pipAt(p); pip >= 0) return Hit(T::kSpacePip, pip);
  }
  if (scene.agentDriven) return Hit(T::kNone);
  if (const ChromeRows* rows = scene.rows) {
    for (size_t i = 0; i < rows->groupHeaders.size(); ++i) {
      if (In(rows->groupHeaders[i], p)) return Hit(T::kGroupHeader, static_cast<int>(i));
    }
    if (int i = RowIndexAt(rows->tabRows, p); i >= 0) return Hit(T::kTabRow, i);
    if (int i = RowIndexAt(rows->pinnedRows, p); i >= 0) return Hit(T::kPinnedRow, i);
    if (int i = RowIndexAt(rows->bookmarkRows, p); i >= 0) return Hit(T::kBookmarkRow, i);
  }
  const bool area = l.horizontalTabs ? In(l.stripRow, p)
                                     : (p.x < l.sidebar.right && p.x >= l.sidebar.left &&
                                        p.y >= l.sidebar.top && p.y < l.sidebar.bottom);
  return area ? Hit(T::kSidebarArea) : Hit(T::kNone);
}

// The window's Space-area menu over the coordinator's Space operations and
// preferences; made only when the window has the Space operations.
class IxoShellWindowMenus::AreaServices final : public IxoSpaceAreaMenuServices,
                                                public IxoIncognitoCloseServices {
 public:
  AreaServices(IxoShellWindowMenus& menus, SpaceOperationsHost& operations)
      : menus_(menus), operations_(operations) {}

  std::vector<SpaceListEntry> ListSpaces() override {
    std::vector<SpaceListEntry> out;
    for (const SpaceSummary& s : operations_.AllSpaces()) {
      out.push_back({s.id, s.name, s.profile_id, s.icon, s.icon_text, s.incognito});
    }
    return out;
  }
  std::vector<std::string> ListProfiles() override { return operations_.ProfileLines(); }
  // The Space whose profile stays as it is, as the application menu has it.
  std::string CurrentSpaceId() override { return operations_.DefaultSpaceId(); }
  bool CanDeleteSpace(const std::string& spaceId) override {
    return operations_.CanDeleteSpace(spaceId);
  }
  void SetSpaceProfile(const std::string& spaceId, const std::string& profileId) override {
    operations_.RebindSpaceToProfile(spaceId, profileId);
  }
  bool HasPreferences() override { return menus_.StoredPreferences() != nullptr; }
  bool BarButtonShown(int index) override {
    ShellPreferencesHost* preferences = menus_.StoredPreferences();
    return !preferences || preferences->BottomBarShows(index);
  }
  void SetBarButtonShown(int index, bool shown) override {
    if (ShellPreferencesHost* preferences = menus_.StoredPreferences()) {
      preferences->SetBottomBarShows(index, shown);
      menus_.shell_.RefreshLayout();
    }
  }
  void SetLayoutMode(int mode) override { menus_.SetLayoutMode(mode); }
  void NewTab() override { menus_.NewTab(); }

  bool SuppressIncognitoCloseWarning() override {
    ShellPreferencesHost* preferences = menus_.StoredPreferences();
    return preferences && preferences->SuppressCloseIncognitoWarning();
  }
  void SetSuppressIncognitoCloseWarning(bool suppress) override {
    if (ShellPreferencesHost* preferences = menus_.StoredPreferences()) {
      preferences->SetSuppressCloseIncognitoWarning(suppress);
    }
  }
  void CloseIncognitoSpace(const std::string& spaceId) override {
    operations_.CloseIncognitoSpace(spaceId);
  }

 private:
  IxoShellWindowMenus& menus_;
  SpaceOperationsHost& operations_;
};

IxoShellWindowMenus::IxoShellWindowMenus(IxoShellWindow& shell)
    : shell_(shell),
      app_menu_host_(shell),
      app_menu_(std::make_unique<IxoAppMenu>(static_cast<IxoAppMenuShell*>(this))) {
  if (SpaceOperationsHost* operations = Operations()) {
    area_services_ = std::make_unique<AreaServices>(*this, *operations);
  }
}

IxoShellWindowMenus::~IxoShellWindowMenus() {
  IxoShellWindowHosts* hosts = shell_.hosts();
  if (hosts && area_services_) hosts->SetMenuServices(nullptr, nullptr);
}

void IxoShellWindowMenus::Attach(HWND shell) {
  app_menu_->Attach(shell);
  if (IxoShellWindowHosts* hosts = shell_.hosts(); hosts && area_services_) {
    hosts->SetMenuServices(area_services_.get(), area_services_.get());
  }
}

SpaceOperationsHost* IxoShellWindowMenus::Operations() const {
  return shell_.params().services.operations;
}

ShellPreferencesHost* IxoShellWindowMenus::StoredPreferences() const {
  return shell_.params().services.preferences;
}

bool IxoShellWindowMenus::RunAreaMenuCommand(const SpaceAreaMenuItem& pick,
                                             const std::string& spaceId) {
  static constexpr struct {
    const char* id;
    int command;
  } kCommands[] = {{"area.reopen", 1011}, {"area.newSpace", 1052}, {"area.bookmarkAll", 1076}};
  for (const auto& c : kCommands) {
    if (pick.id != c.id) continue;
    app_menu_->ExecuteCommand(c.command, false);
    return true;
  }
  if (pick.id == "area.renameSpace") {
    app_menu_->RenameSpaceDialog(spaceId);
    return true;
  }
  if (pick.id == "area.deleteSpace") {
    app_menu_->ConfirmDeleteSpace(spaceId);
    return true;
  }
  if (pick.id == "area.changeIcon") {
    PickSpaceIcon(spaceId);
    return true;
  }
  if (pick.id == "area.newRootFolder") {
    NewRootFolder();
    return true;
  }
  return false;
}

void IxoShellWindowMenus::RebuildAppMenu() {
  HWND hwnd = shell_.window_handle();
  if (!hwnd || !IsWindow(hwnd)) return;
  app_menu_.reset();
  app_menu_ = std::make_unique<IxoAppMenu>(static_cast<IxoAppMenuShell*>(this));
  app_menu_->Attach(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void IxoShellWindow::RebuildAppMenu() {
  if (menus_) menus_->RebuildAppMenu();
}

bool IxoShellWindowMenus::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  switch (msg) {
    // The window owns every popup its menus open, so it measures and draws them.
    case WM_MEASUREITEM:
      if (wp != 0 || !MeasureMenuItem(shell_.window_handle(),
                                      reinterpret_cast<MEASUREITEMSTRUCT*>(lp))) {
        return false;
      }
      *result = TRUE;
      return true;
    case WM_DRAWITEM:
      if (wp != 0) return false;
      shell_.CurrentPalette(&palette_);
      if (!DrawMenuItem(shell_.window_handle(), reinterpret_cast<const DRAWITEMSTRUCT*>(lp),
                        palette_)) {
        return false;
      }
      *result = TRUE;
      return true;
    case WM_MENUCHAR:
      *result = MenuCharToItem(reinterpret_cast<HMENU>(lp), LOWORD(wp));
      return *result != 0;
    case WM_INITMENUPOPUP:
      app_menu_->OnInitMenuPopup(reinterpret_cast<HMENU>(wp));
      return false;
    case WM_COMMAND:
      // Menu commands only (no control, not an accelerator of another window).
      if (lp != 0 || HIWORD(wp) > 1) return false;
      if (!app_menu_->ExecuteCommand(LOWORD(wp), HIWORD(wp) == 1)) return false;
      *result = 0;
      return true;
    case WM_RBUTTONUP:
      OnChromeRightClick(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      *result = 0;
      return true;
    case WM_CONTEXTMENU:
      // From the keyboard only; a mouse's right click is taken on button up.
      if (lp != -1 || !OnContextMenuKey()) return false;
      *result = 0;
      return true;
    case WM_NCRBUTTONUP:
      if (wp != HTCAPTION || !OnCaptionRightClick({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)})) {
        return false;
      }
      *result = 0;
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
      return HandlePressMessage(msg, wp, lp, result);
    default:
      return false;
  }
}

// The floating panel's layout while it routes a click, else the window's.
IxoShellLayout IxoShellWindowMenus::Layout() const {
  IxoShellLayout layout;
  shell_.ComputeLayout(&layout, true);
  return layout;
}

ChromeScene IxoShellWindowMenus::Scene(const IxoShellLayout& layout) const {
  ChromeScene scene;
  scene.layout = &layout;
  scene.rows = &rows_;
  IxoShellWindowHosts* hosts = shell_.hosts();
  scene.sidebarCollapsed = SidebarCollapsed();
  scene.sidebarFloating = hosts && hosts->floating().revealed();
  scene.agentDriven = shell_.IsAgentDriven();
  scene.shelfEntries = shell_.ShelfShownCount();
  return scene;
}

POINT IxoShellWindowMenus::ToScreen(POINT client) const {
  if (IxoShellWindowHosts* hosts = shell_.hosts()) return hosts->ClientPointToScreen(client);
  ClientToScreen(shell_.window_handle(), &client);
  return client;
}

IxoMenuPick IxoShellWindowMenus::ShowItems(const std::vector<IxoMenuItem>& items, POINT client,
                                           UINT flags) {
  shell_.CurrentPalette(&palette_);
  const POINT screen = ToScreen(client);
  const IxoMenuAnchor anchor{shell_.window_handle(), screen.x, screen.y, flags, &palette_};
  last_items_ = items;
  ++menus_shown_;
  last_pick_ = ShowMenuModel(items, anchor);
  return last_pick_;
}

void IxoShellWindowMenus::ShowSidebarToggleMenu(POINT client) {
  const bool collapsed = SidebarCollapsed();
  IxoMenuItem show = MakeCatalogItem("sidebar.show", "appMenu.showSidebar");
  show.checked = !collapsed;
  IxoMenuItem hide = MakeCatalogItem("sidebar.hide", "sidebar.hide");
  hide.checked = collapsed;
  const IxoMenuPick pick = ShowItems({show, hide}, client, TPM_RIGHTBUTTON);
  if (!shell_.window_handle()) return;
  if (pick.id == "sidebar.show") SetSidebarCollapsed(false);
  if (pick.id == "sidebar.hide") SetSidebarCollapsed(true);
}

void IxoShellWindowMenus::ShowSidebarAreaMenu(POINT client) {
  if (IxoShellWindowHosts* hosts = shell_.hosts()) {
    hosts->ShowSpaceAreaMenu(client, false, std::string(), false);
  }
}

void IxoShellWindowMenus::ShowTabMenu(const TabSelectionEntry& row, POINT client) {
  const WindowId window = shell_.ActiveBrowserId();
  TabMenuState state;
  state.incognito = IsIncognito();
  state.isSplit = row.isSplit;
  state.paneCount = static_cast<int32_t>(row.RowTabs().size());
  state.inGroup = !row.groupToken.empty();
  if (const ixo_framework::WindowSnapshot* snapshot = CachedWindow(window)) {
    for (const auto& tab : snapshot->tabs) {
      if (tab.tab_id != row.firstTabId) continue;
      state.inGroup = state.inGroup || !tab.group_token.empty();
    }
    FillSplitMenuState(*snapshot, row, &state);
  }
  state.spaceChoices = OtherSpaceChoices();
  const IxoMenuPick pick = ShowItems(BuildTabMenu(state), client, TPM_RIGHTBUTTON);
  if (pick.id.empty() || !shell_.window_handle()) return;
  RunTabMenuCommand(*this, window, row, state, pick);
}

std::vector<IxoMenuChoice> IxoShellWindowMenus::OtherSpaceChoices() {
  if (!HasSpaceServices() || !shell_.params().sidebar_model) return {};
  std::vector<SpaceMenuRecord> spaces;
  for (const AppMenuSpaceRecord& r : ListSpaceRecords()) {
    spaces.push_back({r.id, r.name, r.profile, r.icon, IsIncognitoSpaceId(r.id)});
  }
  return SpaceChoices(spaces, CurrentSpaceId(), false);
}

bool IxoShellWindowMenus::SurfaceConsumesNavigation(bool forward) {
  return shell_.NavigateSurface(forward);
}

void IxoShellWindowMenus::ShowAppMenu() {
  HWND hwnd = shell_.window_handle();
  if (!hwnd || app_menu_->showing()) return;
  const IxoShellLayout layout = Layout();
  POINT at{layout.appMenu.right, layout.appMenu.bottom};
  if (layout.appMenu.left >= layout.appMenu.right) {
    RECT client{};
    GetClientRect(hwnd, &client);
    at = POINT{client.right - shell_.Scale(8), shell_.Scale(44)};
  }
  ClientToScreen(hwnd, &at);
  app_menu_->ShowAt(at.x, at.y, true);
}

// --- Shared answers

HWND IxoShellWindowMenus::Hwnd() { return shell_.window_handle(); }

ixo_framework::IxoFramework* IxoShellWindowMenus::Framework() { return shell_.Framework(); }

int64_t IxoShellWindowMenus::ShellWindowId() { return shell_.shell_id(); }

int32_t IxoShellWindowMenus::ActiveTabId() {
  const ixo_framework::WindowSnapshot* snapshot = CachedWindow(shell_.ActiveBrowserId());
  if (!snapshot) return 0;
  for (const auto& tab : snapshot->tabs) {
    if (tab.active) return tab.tab_id;
  }
  return 0;
}

bool IxoShellWindowMenus::IsAgentDriven() { return shell_.IsAgentDriven(); }

const ixo_framework::WindowSnapshot* IxoShellWindowMenus::CachedWindow(WindowId window) {
  if (window <= 0 || !GetEngineWindowSnapshot(Framework(), window, &snapshot_)) return nullptr;
  return &snapshot_;
}

bool IxoShellWindowMenus::CopyText(const std::wstring& text) {
  HWND owner = shell_.window_handle();
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  bool copied = false;
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* data = GlobalLock(memory)) {
      std::memcpy(data, text.c_str(), bytes);
      GlobalUnlock(memory);
      // The clipboard owns the memory once it takes it.
      copied = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
      if (!copied) GlobalFree(memory);
    } else {
      GlobalFree(memory);
    }
  }
  CloseClipboard();
  return copied;
}

// --- IxoAppMenuShell

void IxoShellWindowMenus::Palette(IxoPalette* out) { shell_.CurrentPalette(out); }

std::string IxoShellWindowMenus::CurrentSpaceId() { return shell_.CurrentSpaceId(); }

WindowId IxoShellWindowMenus::SpaceEngineWindow() { return shell_.ActiveBrowserId(); }

void IxoShellWindowMenus::FocusPage() { app_menu_host_.FocusPage(); }

bool IxoShellWindowMenus::IsIncognito() { return app_menu_host_.IsIncognito(); }

bool IxoShellWindowMenus::IsEngineWindowCached(WindowId window) {
  return CachedWindow(window) != nullptr;
}

void IxoShellWindowMenus::SwitchSpace(const std::string& spaceId) {
  app_menu_host_.SwitchSpace(spaceId);
}

IxoAppMenuShell::NavigationStateInfo IxoShellWindowMenus::NavigationState() {
  NavigationStateInfo info;
  if (const ixo_framework::WindowSnapshot* snapshot = CachedWindow(shell_.ActiveBrowserId())) {
    info.url = Utf8ToWide(snapshot->url);
    info.canGoBack = snapshot->can_go_back;
    info.canGoForward = snapshot->can_go_forward;
  }
  return info;
}

bool IxoShellWindowMenus::HasTabs() {
  const ixo_framework::WindowSnapshot* snapshot = CachedWindow(shell_.ActiveBrowserId());
  return snapshot && !snapshot->tabs.empty();
}

bool IxoShellWindowMenus::SidebarVisible() { return app_menu_host_.IsSidebarShown(); }

std::wstring IxoShellWindowMenus::ClearTabsHistoryLabel(bool redo) {
  std::wstring label;
  app_menu_host_.UndoMenuText(&label, redo);
  return label;
}

void IxoShellWindowMenus::ClearAllTabs() {
  ShellCommandsHost* commands = shell_.commands();
  if (commands && app_menu_host_.CanClearTabs()) commands->ClearAllTabs(shell_.ActiveBrowserId());
}

void IxoShellWindowMenus::UndoClearAllTabs() {
  ShellCommandsHost* commands = shell_.commands();
  if (commands && app_menu_host_.CanUndo()) commands->Undo(shell_.shell_id());
}

void IxoShellWindowMenus::RedoClearAllTabs() {
  ShellCommandsHost* commands = shell_.commands();
  if (commands && app_menu_host_.CanRedo()) commands->Redo(shell_.shell_id());
}

void IxoShellWindowMenus::SetLayoutMode(int32_t mode) {
  if (mode < 0 || mode > 2) return;
  if (ShellPreferencesHost* preferences = StoredPreferences()) preferences->SetLayoutMode(mode);
  shell_.SetLayoutMode(static_cast<IxoShellLayoutMode>(mode));
}

std::optional<IxoAppMenuShell::PreferenceState> IxoShellWindowMenus::Preferences() {
  ShellPreferencesHost* preferences = StoredPreferences();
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

void IxoShellWindowMenus::SetAppearanceChoice(int32_t choice) {
  if (ShellPreferencesHost* preferences = StoredPreferences()) preferences->SetAppearanceChoice(choice);
}

void IxoShellWindowMenus::SetAlwaysShowBookmarkBar(bool on) {
  if (ShellPreferencesHost* preferences = StoredPreferences()) preferences->SetAlwaysShowBookmarkBar(on);
}

void IxoShellWindowMenus::SetShowBookmarkBarOnNewTabPage(bool on) {
  if (ShellPreferencesHost* preferences = StoredPreferences()) {
    preferences->SetShowBookmarkBarOnNewTabPage(on);
  }
}

void IxoShellWindowMenus::SetAgentSpaceAutoView(bool on) {
  if (ShellPreferencesHost* preferences = StoredPreferences()) preferences->SetAgentSpaceAutoView(on);
}

std::vector<AppMenuSpaceRecord> IxoShellWindowMenus::ListSpaceRecords() {
  std::vector<AppMenuSpaceRecord> records;
  if (SpaceOperationsHost* operations = Operations()) {
    for (const SpaceSummary& s : operations->AllSpaces()) {
      records.push_back({s.id, s.name, s.profile_id, s.icon});
    }
  }
  return records;
}

std::string IxoShellWindowMenus::DefaultSpaceId() {
  SpaceOperationsHost* operations = Operations();
  return operations ? operations->DefaultSpaceId() : std::string();
}

bool IxoShellWindowMenus::CanDeleteSpace(const std::string& spaceId) {
  SpaceOperationsHost* operations = Operations();
  return operations && operations->CanDeleteSpace(spaceId);
}

std::vector<std::string> IxoShellWindowMenus::ProfileLines() {
  SpaceOperationsHost* operations = Operations();
  return operations ? operations->ProfileLines() : std::vector<std::string>();
}

bool IxoShellWindowMenus::RenameSpace(const std::string& spaceId, const std::string& name) {
  SpaceOperationsHost* operations = Operations();
  return operations && operations->RenameSpace(spaceId, name);
}

bool IxoShellWindowMenus::DeleteSpace(const std::string& spaceId) {
  SpaceOperationsHost* operations = Operations();
  return operations && operations->DeleteSpace(spaceId);
}

bool IxoShellWindowMenus::SetSpaceProfile(const std::string& spaceId,
                                          const std::string& profileId) {
  SpaceOperationsHost* operations = Operations();
  return operations && operations->RebindSpaceToProfile(spaceId, profileId);
}

bool IxoShellWindowMenus::DeleteProfile(const std::string& profileId) {
  SpaceOperationsHost* operations = Operations();
  return operations && operations->DeleteProfile(profileId);
}

bool IxoShellWindowMenus::Confirm(const std::wstring& title, const std::wstring& message,
                                  const wchar_t* confirmLabel, bool destructive) {
  HWND owner = shell_.window_handle();
  return owner && ConfirmPrompt(owner, title.c_str(), message.c_str(), confirmLabel, destructive);
}

bool IxoShellWindowMenus::PromptText(const wchar_t* title, const wchar_t* message,
                                     std::wstring* text, const wchar_t* confirmLabel) {
  // The application menu asks only for names: trimmed, at most 100 characters.
  HWND owner = shell_.window_handle();
  return owner &&
         PromptTextWithOptions(owner, title, message, text, confirmLabel, kNamePromptOptions);
}

void IxoShellWindowMenus::ShowOpenedTab(WindowId window, TabId tab) {
  if (ixo_framework::IxoFramework* framework = Framework(); framework && window > 0 && tab > 0) {
    framework->ActivateTab(window, tab);
  }
}

void IxoShellWindowMenus::OpenUrlInShellWindow(const std::string& url) {
  const WindowId active = shell_.ActiveBrowserId();
  if (ixo_framework::IxoFramework* framework = Framework(); framework && active > 0) {
    framework->OpenUrlInNewTab(active, url.c_str());
  }
}

void IxoShellWindowMenus::NewTab() { app_menu_host_.NewTab(); }

void IxoShellWindowMenus::ToggleSidebar(bool) { app_menu_host_.ToggleSidebar(false); }

void IxoShellWindowMenus::ToggleReaderView(bool fromAccelerator) {
  ToggleActiveReader(fromAccelerator ? "shortcut" : "view_menu");
}

bool IxoShellWindowMenus::SidebarCollapsed() const {
  IxoShellWindowHosts* hosts = shell_.hosts();
  return hosts && hosts->sidebar_hidden();
}

// The collapse that leaves the floating sidebar; the bare hide without it.
void IxoShellWindowMenus::SetSidebarCollapsed(bool collapsed) {
  if (IxoShellWindowHosts* hosts = shell_.hosts()) {
    hosts->SetSidebarHidden(collapsed);
  } else {
    shell_.SetSidebarHidden(collapsed);
  }
}

void IxoShellWindowMenus::SelectTabOffset(int offset) { app_menu_host_.SelectAdjacentTab(offset); }

void IxoShellWindowMenus::OpenFeedback() { app_menu_host_.OpenFeedback(); }

// --- IxoMenuCommands

bool IxoShellWindowMenus::HostsBrowser(WindowId window) {
  return window > 0 && shell_.host().HandleOf(window) != nullptr;
}

void IxoShellWindowMenus::InvalidateModel() { shell_.InvalidateModel(); }

void IxoShellWindowMenus::OpenUrlRules() {
  if (ShellCommandsHost* commands = shell_.commands()) commands->OpenUrlRules(shell_.window_handle());
}

}  // namespace ixo_client
