#include "ixo_app_menu.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>

#include "ixo_bookmark_export.h"
#include "ixo_extension_shelf_model.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_logging.h"
#include "ixo_menu_automation.h"
#include "ixo_menu_bookmark_source.h"
#include "ixo_modal_loop.h"
#include "ixo_text_conversion.h"
#include "ixo_themed_menu.h"
#include "ixo_window_boundary.h"
#include "ixo_window_subclass.h"

namespace ixo_client {
namespace {

constexpr int32_t kRootMinWidth = 320;
constexpr int kSpaceBase = 2000;
constexpr size_t kMaxSpaces = 100;
constexpr int kChangeProfileBase = 2200;
constexpr int kDeleteProfileBase = 2300;
constexpr size_t kMaxProfiles = 99;
constexpr int kExtensionBase = 2500;
constexpr size_t kMaxExtensions = 200;
constexpr int kBookmarkBase = 3000;
constexpr size_t kMaxBookmarks = 500;
constexpr int kMaxBookmarkMenuDepth = 5;
constexpr int kExportBookmarksCommand = 1077;

struct StaticItem {
  int id;  // 0: separator.
  const char* key;
  wchar_t glyph;
  bool enabled;
};

constexpr StaticItem kZoomItems[] = {{1037, "appMenu.zoomIn", L'\xE8A3', false},
                                     {1038, "appMenu.zoomOut", L'\xE71F', false},
                                     {1036, "appMenu.actualSize", 0, false},
                                     {0, nullptr, 0, false},
                                     {1035, "appMenu.fullScreen", L'\xE740', false}};
constexpr StaticItem kHistoryItems[] = {{1071, "appMenu.back", L'\xE72B', true},
                                        {1072, "appMenu.forward", L'\xE72A', true},
                                        {1070, "appMenu.home", L'\xE80F', false},
                                        {0, nullptr, 0, false},
                                        {1073, "appMenu.recentlyClosed", 0, false},
                                        {1011, "appMenu.reopenClosedTab", L'\xE823', false},
                                        {0, nullptr, 0, false},
                                        {1074, "appMenu.showFullHistory", L'\xE81C', false},
                                        {1114, "app.historyMenu.viewArchive", 0, false}};
constexpr StaticItem kMoreToolsItems[] = {{1012, "appMenu.openFile", L'\xE8E5', false},
                                          {1017, "appMenu.savePageAs", L'\xE74E', false},
                                          {1091, "appMenu.taskManager", L'\xE9F9', false},
                                          {0, nullptr, 0, false},
                                          {1039, "appMenu.viewSource", L'\xE943', false},
                                          {1040, "appMenu.developerTools", L'\xEC7A', false},
                                          {1042, "appMenu.javascriptConsole", 0, false},
                                          {1041, "appMenu.inspectElements", 0, false},
                                          {0, nullptr, 0, false},
                                          {1004, "appMenu.deleteBrowsingData", L'\xE75C', false},
                                          {1005, "appMenu.importFromBrowser", L'\xE8B5', true},
                                          {1115, "appMenu.migrateFromArc", 0, true},
                                          {1095, "appMenu.exportUserData", L'\xEDE1', false},
                                          {1096, "appMenu.importUserData", 0, false},
                                          {0, nullptr, 0, false},
                                          {1098, "appMenu.agentAutoview", L'\xE99A', true}};
constexpr StaticItem kHelpItems[] = {{1001, "appMenu.about", L'\xE946', true},
                                     {1003, "appMenu.checkForUpdate", L'\xE895', false},
                                     {1093, "appMenu.whatsNew", L'\xEA80', true},
                                     {0, nullptr, 0, false},
                                     {1092, "appMenu.reportIssue", 0, true}};

// The item of `id` within `menu` and its submenus, the first one found.
void SetItemStateIn(HMENU menu, int id, bool enabled, std::optional<bool> checked) {
  EnableMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  if (checked) {
    CheckMenuItem(menu, static_cast<UINT>(id),
                  MF_BYCOMMAND | (*checked ? MF_CHECKED : MF_UNCHECKED));
  }
}

std::wstring Glyph(wchar_t glyph) { return glyph ? std::wstring(1, glyph) : std::wstring(); }

class AppMenuClickHost final : public IxoMenuClickHost {
 public:
  explicit AppMenuClickHost(IxoAppMenu& menu) : menu_(menu) {}
  void OnInitMenuPopup(HMENU popup) override { menu_.OnInitMenuPopup(popup); }
  bool ExecuteCommand(UINT id) override {
    return menu_.ExecuteCommand(static_cast<int>(id), /*fromAccelerator=*/false);
  }

 private:
  IxoAppMenu& menu_;
};

// Checks the item as a click does and posts its command to the window.
class PostingClickHost final : public IxoMenuClickHost {
 public:
  PostingClickHost(IxoAppMenu& menu, HWND window, const std::function<bool(int)>& may_run)
      : menu_(menu), window_(window), may_run_(may_run) {}
  void OnInitMenuPopup(HMENU popup) override { menu_.OnInitMenuPopup(popup); }
  bool ExecuteCommand(UINT id) override {
    if (may_run_ && !may_run_(static_cast<int>(id))) return false;
    return window_ && PostMessageW(window_, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  }

 private:
  IxoAppMenu& menu_;
  HWND window_;
  const std::function<bool(int)>& may_run_;  // Not owned; outlives the click.
};

std::pair<std::string, std::string> SplitProfileLine(const std::string& line) {
  const size_t tab = line.find('\t');
  if (tab == std::string::npos) return {line, std::string()};
  return {line.substr(0, tab), line.substr(tab + 1)};
}

constexpr EngineCommandRow kEngineCommands[] = {
    {1004, 40013, false}, {1009, 34001, false}, {1011, 34028, false}, {1012, 40000, false},
    {1017, 35004, true},  {1018, 35003, true},  {1029, 37000, true},  {1036, 38002, true},
    // Full screen is the engine's own, as F11 in the page is.
    {1035, 34030, true},
    {1037, 38001, true},  {1038, 38003, true},  {1039, 35002, true},  {1040, 40004, true},
    {1041, 40023, true},  {1042, 40005, true},  {1070, 33003, false}, {1083, 34027, false},
    {1084, 35012, false}, {1091, 40006, false}};
// The tab commands an agent-driven window ignores.
constexpr int kAgentGuardedCommands[] = {1007, 1011, 1012, 1013, 1015, 1016, 1070, 1071,
                                         1072, 1075, 1076, 1079, 1080, 1083, 1108, 1109};
constexpr int kReopenClosedTabCommand = 1011;
constexpr char kReleaseNotesUrl[] = "https://ixobrowser.com/release-notes";
// Ids of the fixed range that are taken and do nothing here.
constexpr int kQuietCommands[] = {1020, 1025, 1028, 1030, 1031, 1043, 1051,
                                  1073, 1088, 1090, 1094, 1095, 1096, 1099};
constexpr int kFindOnPageCommand = 1029;
constexpr wchar_t kAppMenuProperty[] = L"IxoAppMenu";
constexpr int32_t kEngineFindCommand = 37000;

uint64_t NextAcceleratorToken() {
  static uint64_t counter = 0;
  return ++counter;
}

LRESULT CALLBACK AppMenuSubclassProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp, UINT_PTR id,
                                     DWORD_PTR data) noexcept {
  return CatchAtWindowBoundary(
      "IxoAppMenu", message,
      [&]() -> LRESULT {
        auto* menu = reinterpret_cast<IxoAppMenu*>(data);
        if (message != 0 && message == AttributedAcceleratorMessage()) {
          menu->OnAttributedAccelerator(static_cast<uint64_t>(wp));
          return 0;
        }
        if (message == WM_NCDESTROY) {
          menu->DetachWindow();
          RemovePropW(hwnd, kAppMenuProperty);
          IxoRemoveWindowSubclass(hwnd, &AppMenuSubclassProc, id);
        }
        return IxoDefSubclassProc(hwnd, message, wp, lp);
      },
      [&] { return IxoDefSubclassProc(hwnd, message, wp, lp); });
}

void SendCommand(HWND shell, int command) {
  SendMessageW(shell, WM_COMMAND, MAKEWPARAM(command, 1), 0);
}

}  // namespace

UINT AttributedAcceleratorMessage() {
  static const UINT message = RegisterWindowMessageW(L"Ixo.AppMenu.AttributedAccelerator");
  return message;
}

const EngineCommandRow* EngineCommandFor(int id) {
  if (id < 1004 || id > 1091) return nullptr;
  for (const EngineCommandRow& row : kEngineCommands) {
    if (row.appCommand == id) return &row;
  }
  return nullptr;
}

bool PostAttributedAccelerator(HWND shell, int command, int64_t engineWindow) {
  // The property is set while the subclass is installed.
  auto* menu = shell ? static_cast<IxoAppMenu*>(GetPropW(shell, kAppMenuProperty)) : nullptr;
  if (!menu) return false;
  const UINT message = AttributedAcceleratorMessage();
  if (message == 0) return false;
  const uint64_t token = menu->StorePendingAccelerator(
      PendingAccelerator{command, "", 0, 0, engineWindow, GetFocus()});
  if (PostMessageW(shell, message, static_cast<WPARAM>(token), 0)) return true;
  menu->ErasePendingAccelerator(token);
  return false;
}

IxoAppMenu::IxoAppMenu(IxoAppMenuShell* host) : host_(host) {}

uint64_t IxoAppMenu::StorePendingAccelerator(PendingAccelerator record) {
  record.spaceId = host_->CurrentSpaceId();
  record.spaceEngineWindow = host_->SpaceEngineWindow();
  record.activeTabId = host_->ActiveTabId();
  const uint64_t token = NextAcceleratorToken();
  pending_[token] = std::move(record);
  return token;
}

void IxoAppMenu::DetachWindow() {
  pending_.clear();
  shell_ = nullptr;
}

void IxoAppMenu::OnAttributedAccelerator(uint64_t token) {
  auto it = pending_.find(token);
  if (it == pending_.end()) return;
  const PendingAccelerator record = std::move(it->second);
  pending_.erase(it);
  // Another Space, engine window or active tab since the key: the shortcut
  // was meant for what is no longer shown.
  if (record.spaceId != host_->CurrentSpaceId() ||
      record.spaceEngineWindow != host_->SpaceEngineWindow() ||
      record.activeTabId != host_->ActiveTabId() || !shell_) {
    return;
  }
  if (record.command != kFindOnPageCommand) {
    SendCommand(shell_, record.command);
    return;
  }
  if (GetFocus() != record.focus) return;
  if (host_->OfferFindToOverlay()) return;
  if (record.targetEngineWindow <= 0) {
    SendCommand(shell_, record.command);
    return;
  }
  ixo_framework::IxoFramework* framework = host_->Framework();
  if (framework && host_->IsEngineWindowCached(record.targetEngineWindow)) {
    framework->NotifyWindowFocus(record.targetEngineWindow, true);
    framework->ExecuteCommand(record.targetEngineWindow, kEngineFindCommand);
  }
}

IxoAppMenu::~IxoAppMenu() {
  if (shell_) {
    RemovePropW(shell_, kAppMenuProperty);
    if (subclassed_) IxoRemoveWindowSubclass(shell_, &AppMenuSubclassProc, kAppMenuSubclassId);
  }
  // The root takes every submenu with it; the records go with items_.
  if (root_) DestroyMenu(root_);
}

void IxoAppMenu::Attach(HWND shell) {
  if (root_) return;
  shell_ = shell;
  if (shell_) {
    if (IxoSetWindowSubclass(shell_, &AppMenuSubclassProc, kAppMenuSubclassId,
                             reinterpret_cast<DWORD_PTR>(this))) {
      subclassed_ = true;
      SetPropW(shell_, kAppMenuProperty, this);
    } else {
      LOG(WARNING) << "[IxoAppMenu] The shortcut subclass could not be installed";
    }
  }
  CreateMenus();
}

void IxoAppMenu::AttachToOwnDispatch(HWND shell) {
  if (root_) return;
  shell_ = shell;
  if (shell_) SetPropW(shell_, kAppMenuProperty, this);
  CreateMenus();
}

void IxoAppMenu::CreateMenus() {
  root_ = CreatePopupMenu();
  if (!root_) return;
  for (HMENU* menu : {&spaces_, &changeProfile_, &deleteProfile_, &history_, &bookmarks_,
                      &extensions_, &zoom_, &layout_, &appearance_, &moreTools_, &help_}) {
    *menu = CreatePopupMenu();
  }
  Build();
}

std::wstring IxoAppMenu::CommandLabel(int id, const char* key) {
  std::wstring label = I18nString(key);
  const std::optional<std::wstring> shortcut = host_->CommandShortcutText(id);
  if (!shortcut) return label;
  const std::wstring text = shortcut->substr(0, shortcut->find(L'\t'));
  if (!text.empty()) label += L"\t" + text;
  return label;
}

MenuItemData* IxoAppMenu::Add(HMENU menu, int id, const char* key, wchar_t glyph, bool enabled,
                              bool plain) {
  const std::wstring label = plain ? std::wstring(I18nString(key)) : CommandLabel(id, key);
  const std::wstring icon = Glyph(glyph);
  MenuItemData* item = items_.AddItem(menu, static_cast<UINT>(id), label,
                                      icon.empty() ? nullptr : icon.c_str(), enabled);
  if (menu == root_) item->minWidth = kRootMinWidth;
  return item;
}

void IxoAppMenu::Build() {
  auto submenu = [&](HMENU popup, const char* key, wchar_t glyph) {
    const std::wstring icon = Glyph(glyph);
    MenuItemData* item = items_.AddSubmenu(root_, popup, I18nString(key),
                                           icon.empty() ? nullptr : icon.c_str(), true);
    item->minWidth = kRootMinWidth;
  };
  auto fill = [&](HMENU menu, const auto& table) {
    for (const StaticItem& row : table) {
      if (row.id == 0) {
        items_.AddSeparator(menu);
      } else {
        Add(menu, row.id, row.key, row.glyph, row.enabled);
      }
    }
  };
  Add(root_, 1007, "appMenu.newTab", L'\xE710', true);
  Add(root_, 1080, "app.tabMenu.splitWithNewTab", L'\xE90C', false);
  Add(root_, 1008, "appMenu.newWindow", L'\xE78B', true);
  Add(root_, 1009, "appMenu.newIncognitoWindow", L'\xED1A', false);
  Add(root_, 1010, "appMenu.newIncognitoSpace", L'\xED1A', true);
  Add(root_, 1016, "appMenu.clearAllTabs", L'\xE74D', true);
  Add(root_, 1108, "appMenu.undoClearAllTabs", 0, false);
  Add(root_, 1109, "appMenu.redoClearAllTabs", 0, false);
  items_.AddSeparator(root_);
  submenu(spaces_, "appMenu.spaces", L'\xE8F9');
  submenu(history_, "appMenu.history", L'\xE81C');
  submenu(bookmarks_, "appMenu.bookmarks", L'\xE734');
  Add(root_, 1089, "appMenu.downloads", L'\xE896', true);
  submenu(extensions_, "appMenu.extensions", L'\xEA86');
  items_.AddSeparator(root_);
  submenu(zoom_, "appMenu.zoom", L'\xE8A3');
  Add(root_, 1112, "app.fileMenu.copyFullPageScreenshot", L'\xE722', false);
  Add(root_, 1113, "app.fileMenu.capturePageArea", L'\xE7A8', false);
  Add(root_, 1018, "appMenu.print", L'\xE749', false);
  Add(root_, 1029, "appMenu.findOnPage", L'\xE721', false);
  Add(root_, 1097, "appMenu.readerView", L'\xE736', true);
  Add(root_, 1104, "library.navigation.title", L'\xE7C4', true);
  submenu(layout_, "appMenu.layout", L'\xE890');
  submenu(moreTools_, "appMenu.moreTools", L'\xEC7A');
  items_.AddSeparator(root_);
  Add(root_, 1002, "appMenu.settings", L'\xE713', true);
  submenu(help_, "appMenu.help", L'\xE897');
  Add(root_, 1006, "appMenu.exit", L'\xE7E8', true);

  fill(zoom_, kZoomItems);
  fill(history_, kHistoryItems);
  MenuItemData* header = MenuItemDataById(history_, 1073);
  if (header) header->isHeader = true;
  items_.AddSubmenu(layout_, appearance_, I18nString("app.viewMenu.appearance"), nullptr, true);
  const struct {
    HMENU menu;
    int id;
    const char* key;
  } radios[] = {{appearance_, 1105, "settings.general.appearance.useSystemOption"},
                {appearance_, 1106, "themes.appearance.lightOption"},
                {appearance_, 1107, "themes.appearance.darkOption"},
                {layout_, 1044, "oobe.layoutSelection.balancedOption"},
                {layout_, 1045, "oobe.layoutSelection.performanceOption"},
                {layout_, 1046, "oobe.layoutSelection.comfortableOption"}};
  items_.AddSeparator(layout_);
  for (const auto& radio : radios) Add(radio.menu, radio.id, radio.key, 0, true)->isRadio = true;
  items_.AddSeparator(layout_);
  Add(layout_, 1049, "appMenu.showSidebar", L'\xE89F', true);
  Add(layout_, 1047, "appMenu.showBookmarksBar", 0, true);
  fill(moreTools_, kMoreToolsItems);
  fill(help_, kHelpItems);
  SyncFolioItems(true);
  BuildSpacesMenu();
  BuildBookmarksMenu();
  BuildExtensionsMenu();
}

void IxoAppMenu::SetItemState(int id, bool enabled, std::optional<bool> checked) {
  SetItemStateIn(root_, id, enabled, checked);
}

void IxoAppMenu::SyncFolioItems(bool present) {
  const bool has = MenuItemDataById(root_, 1102) != nullptr;
  if (has == present) return;
  if (!present) {
    items_.DeleteItem(root_, 1102);
    items_.DeleteItem(root_, 1103);
    return;
  }
  int position = GetMenuItemCount(root_);
  for (int i = 0; i < GetMenuItemCount(root_); ++i) {
    if (GetMenuItemID(root_, i) == 1104) position = i + 1;
  }
  const struct {
    int id;
    const char* key;
    const wchar_t* glyph;
  } folio[] = {{1102, "appMenu.saveToFolio", L"\xE78C"}, {1103, "appMenu.openFolio", L"\xE8F1"}};
  for (const auto& item : folio) {
    MenuItemData* row = items_.InsertItemAt(root_, position++, static_cast<UINT>(item.id),
                                            CommandLabel(item.id, item.key), item.glyph, true);
    if (row) row->minWidth = kRootMinWidth;
  }
}

void IxoAppMenu::RefreshRoot() {
  host_->SyncTabs();
  const bool incognito = host_->IsIncognito();
  SyncFolioItems(!incognito);
  MarkUnbuilt(root_, 1103);
  SetItemState(1080, host_->CanSplitWithNewTab());
  SetItemState(1016, host_->CanClearAllTabs());
  SetItemState(1108, host_->CanUndoClearAllTabs());
  SetItemState(1109, host_->CanRedoClearAllTabs());
  for (const auto& [id, redo] : {std::pair<int, bool>{1108, false}, {1109, true}}) {
    if (MenuItemData* item = MenuItemDataById(root_, static_cast<UINT>(id))) {
      item->label = EscapeMenuText(host_->ClearTabsHistoryLabel(redo));
    }
  }
  SetItemState(1112, host_->CanCaptureScreenshot());
  SetItemState(1113, host_->CanCaptureScreenshot());
  SetItemState(1002, host_->HasAppServices());
  const bool readerActive = host_->ReaderViewActive();
  SetItemState(1097, readerActive || host_->ReaderViewAvailable(), readerActive);
  const int32_t tab = host_->ActivePageTabId();
  SetItemState(1102, host_->BookmarkSource() && tab > 0 && host_->FolioCanSaveTab(tab));
}

void IxoAppMenu::RefreshHistory() {
  host_->SyncTabs();
  const IxoAppMenuShell::NavigationStateInfo state = host_->NavigationState();
  SetItemState(1071, state.canGoBack);
  SetItemState(1072, state.canGoForward);
  SetItemState(1074, host_->Framework() != nullptr);
  SetItemState(1114, !host_->IsIncognito());
}

void IxoAppMenu::RefreshLayoutMenu() {
  const std::optional<IxoAppMenuShell::PreferenceState> preferences = host_->Preferences();
  const int32_t mode = preferences ? preferences->layoutMode : 1;
  const int32_t appearance = preferences ? preferences->appearance : 0;
  SetItemState(1105, true, appearance == 0);
  SetItemState(1106, true, appearance == 1);
  SetItemState(1107, true, appearance == 2);
  SetItemState(1044, true, mode == 1);
  SetItemState(1045, true, mode == 0);
  SetItemState(1046, true, mode == 2);
  // The bookmarks submenu holds 1047 too, and a search from the root would
  // reach that one first.
  if (mode == 2) {
    SetItemState(1049, false, false);
    SetItemStateIn(layout_, 1047, true, preferences && preferences->alwaysShowBookmarkBar);
  } else {
    SetItemState(1049, true, host_->SidebarVisible());
    SetItemStateIn(layout_, 1047, false, false);
  }
}

void IxoAppMenu::RefreshMoreTools() {
  const bool busy = host_->HasAppServices() && host_->ImportOrMigrationBusy();
  const bool incognito = host_->IsIncognito();
  const bool framework = host_->Framework() != nullptr;
  // 1005 stands in the bookmarks submenu too, which a search by command from
  // the root would reach first.
  EnableMenuItem(moreTools_, 1005,
                 MF_BYCOMMAND | (framework && !busy && !incognito ? MF_ENABLED : MF_GRAYED));
  MarkUnbuilt(moreTools_, 1005);
  SetItemState(1115,
               framework && host_->HasAppServices() && !incognito && host_->CanStartArcMigration());
  if (const std::optional<IxoAppMenuShell::PreferenceState> preferences = host_->Preferences()) {
    SetItemState(1098, preferences->agentAccessEnabled, preferences->agentSpaceAutoView);
  }
}

void IxoAppMenu::RefreshHelp() {
  SetItemState(1003, host_->IsUpdaterAvailable());
  MarkUnbuilt(help_, 1001);
  MarkUnbuilt(help_, 1092);
}

void IxoAppMenu::MarkUnbuilt(HMENU menu, int id) {
  MenuItemData* item = MenuItemDataById(menu, static_cast<UINT>(id));
  if (!item) return;
  const bool built = host_->CommandWindowBuilt(id);
  item->subtitle = built ? std::wstring() : I18nString("appMenu.comesInALaterVersion");
  item->height = built ? 34 : 44;
  if (!built) EnableMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | MF_GRAYED);
}

std::vector<AppMenuSpaceEntry> IxoAppMenu::ListSpaceEntries() {
  std::vector<AppMenuSpaceEntry> entries;
  if (!host_->HasSpaceServices()) return entries;
  for (const AppMenuSpaceRecord& record : host_->ListSpaceRecords()) {
    AppMenuSpaceEntry entry;
    entry.id = record.id;
    entry.name = record.name.empty()
                     ? I18nFormat("sidebar.createSpace.defaultName", {Utf8ToWide(record.id)})
                     : Utf8ToWide(record.name);
    entry.iconText = Utf8ToWide(record.icon);
    entries.push_back(std::move(entry));
  }
  for (const AppMenuAgentSummary& summary : host_->AgentSpaceSummaries()) {
    AppMenuSpaceEntry entry;
    entry.id = summary.spaceId;
    entry.name =
        L"R" + std::to_wstring(summary.number) + L" \x00B7 " +
        (summary.agentName.empty() ? std::wstring(L"Agent") : Utf8ToWide(summary.agentName));
    entry.iconText = summary.iconText.empty() ? std::wstring(L"\xD83E\xDD16") : summary.iconText;
    entry.agent = true;
    entries.push_back(std::move(entry));
  }
  return entries;
}

void IxoAppMenu::BuildSpacesMenu() {
  // The two profile popups live across rebuilds: detach them before the
  // Spaces popup is cleared, which would destroy attached submenus.
  for (int position = GetMenuItemCount(spaces_) - 1; position >= 0; --position) {
    HMENU sub = GetSubMenu(spaces_, position);
    if (sub && (sub == changeProfile_ || sub == deleteProfile_)) {
      items_.Release(MenuItemDataAt(spaces_, position));
      RemoveMenu(spaces_, static_cast<UINT>(position), MF_BYPOSITION);
    }
  }
  for (HMENU menu : {spaces_, changeProfile_, deleteProfile_}) items_.Clear(menu);
  spaceIds_.clear();
  profileIds_.clear();
  profileNames_.clear();
  const bool services = host_->HasSpaceServices();
  const std::string current = host_->CurrentSpaceId();
  const bool incognito = current.size() > 15 && current.rfind("space.incognito.", 0) == 0;

  Add(spaces_, 1052, "appMenu.newSpace", L'\xE710', services, /*plain=*/true);
  items_.AddSeparator(spaces_);
  Add(spaces_, 1053, "appMenu.renameSpace", L'\xE8AC', services && !incognito, true);
  Add(spaces_, 1054, "appMenu.changeIcon", L'\xE899', services, true);
  Add(spaces_, 1055, "appMenu.editTheme", L'\xE790', services && !current.empty() && !incognito,
      true);

  if (services) {
    std::set<std::string> inUse;
    std::string currentProfile;
    for (const AppMenuSpaceRecord& record : host_->ListSpaceRecords()) {
      inUse.insert(record.profile);
      if (record.id == current) currentProfile = record.profile;
    }
    const bool changeAllowed = !incognito && !current.empty() && current != host_->DefaultSpaceId();
    for (const std::string& line : host_->ProfileLines()) {
      const auto [id, label] = SplitProfileLine(line);
      if (id.empty() || profileIds_.size() >= kMaxProfiles) continue;
      const std::wstring name = Utf8ToWide(label.empty() ? id : label);
      const std::wstring display = EscapeMenuText(name);
      const int n = static_cast<int>(profileIds_.size());
      MenuItemData* change =
          items_.AddItem(changeProfile_, kChangeProfileBase + n, display, nullptr, changeAllowed);
      change->isRadio = true;
      if (id == currentProfile) CheckMenuItem(changeProfile_, kChangeProfileBase + n, MF_CHECKED);
      profileIds_.push_back(id);
      profileNames_.push_back(name);
      const bool used = inUse.count(id) != 0;
      const bool deletable = !used && id != "Default";
      MenuItemData* remove = items_.AddItem(
          deleteProfile_, kDeleteProfileBase + n,
          used ? I18nFormat("menuBar.profileInUse", {display}) : display, nullptr, deletable);
      remove->isDanger = deletable;
    }
  }
  if (profileIds_.empty()) {
    items_.AddItem(changeProfile_, 0, I18nString("menuBar.noProfiles"), nullptr, false);
    items_.AddItem(deleteProfile_, 0, I18nString("app.spacesMenu.deleteProfile.emptyPlaceholder"),
                   nullptr, false);
  }
  items_.AddSubmenu(spaces_, changeProfile_, I18nString("appMenu.changeProfile"), L"\xE77B", true);
  Add(spaces_, 1056, "appMenu.deleteSpace", L'\xE74D', services && host_->CanDeleteSpace(current),
      true)
      ->isDanger = true;
  if (incognito) {
    items_.AddSeparator(spaces_);
    Add(spaces_, 1101, "app.spacesMenu.closeActiveIncognitoSpace", 0, services, true);
  }
  items_.AddSeparator(spaces_);
  const std::vector<AppMenuSpaceEntry> entries = ListSpaceEntries();
  Add(spaces_, 1057, "appMenu.nextSpace", 0, entries.size() > 1);
  Add(spaces_, 1058, "appMenu.previousSpace", 0, entries.size() > 1);
  items_.AddSeparator(spaces_);
  bool agentSeparator = false;
  for (size_t i = 0; i < entries.size() && i < kMaxSpaces; ++i) {
    const AppMenuSpaceEntry& entry = entries[i];
    if (entry.agent && !agentSeparator) {
      items_.AddSeparator(spaces_);
      agentSeparator = true;
    }
    std::wstring label = EscapeMenuText(entry.name);
    if (i <= 8) label += L"\tCtrl+" + std::to_wstring(i + 1);
    const int id = kSpaceBase + static_cast<int>(i);
    MenuItemData* item = items_.AddItem(spaces_, id, label, nullptr, true);
    item->iconRef = entry.iconText;
    if (entry.id == current) CheckMenuItem(spaces_, id, MF_CHECKED);
    spaceIds_.push_back(entry.id);
  }
  items_.AddSeparator(spaces_);
  Add(spaces_, 1068, "appMenu.urlRules", L'\xE71B', true, true);
  items_.AddSeparator(spaces_);
  Add(spaces_, 1069, "appMenu.newProfile", L'\xE716', host_->Framework() != nullptr, true);
  items_.AddSubmenu(spaces_, deleteProfile_, I18nString("appMenu.deleteProfile"), nullptr, true);
}

void IxoAppMenu::AddBookmarkFolderItems(HMENU menu, const std::string& folderId, int depth) {
  IxoMenuBookmarkSource* source = host_->BookmarkSource();
  if (depth > kMaxBookmarkMenuDepth || !source) return;
  for (const IxoBookmarkRow& row : source->ListBookmarkChildren(host_->ShellWindowId(), folderId)) {
    const std::wstring label = EscapeMenuText(Utf8ToWide(row.title.empty() ? row.url : row.title));
    if (row.isFolder) {
      HMENU popup = CreatePopupMenu();
      if (!popup) continue;
      AddBookmarkFolderItems(popup, row.id, depth + 1);
      if (GetMenuItemCount(popup) == 0) {
        items_.AddItem(popup, 0, I18nString("app.bookmarksMenu.emptyFolderPlaceholder"), nullptr,
                       false);
      }
      items_.AddSubmenu(menu, popup, label, L"\xE8B7", true);
    } else if (!row.url.empty() && bookmarkUrls_.size() < kMaxBookmarks) {
      items_.AddItem(menu, kBookmarkBase + static_cast<int>(bookmarkUrls_.size()), label, L"\xE774",
                     true);
      bookmarkUrls_.push_back(row.url);
    }
  }
}

void IxoAppMenu::BuildBookmarksMenu() {
  items_.Clear(bookmarks_);
  bookmarkUrls_.clear();
  host_->SyncTabs();
  const bool services = host_->BookmarkSource() != nullptr;
  const bool incognito = host_->IsIncognito();
  Add(bookmarks_, 1075, "appMenu.bookmarkThisTab", L'\xE734',
      services && !incognito && !host_->NavigationState().url.empty());
  Add(bookmarks_, 1076, "appMenu.bookmarkAllTabs", 0, services && !incognito && host_->HasTabs());
  items_.AddSeparator(bookmarks_);
  const std::optional<IxoAppMenuShell::PreferenceState> preferences = host_->Preferences();
  if (preferences && preferences->layoutMode == 2) {
    Add(bookmarks_, 1047, "appMenu.showBookmarksBar", 0, true);
    if (preferences->alwaysShowBookmarkBar) CheckMenuItem(bookmarks_, 1047, MF_CHECKED);
  }
  const bool busy = host_->HasAppServices() && host_->ImportOrMigrationBusy();
  Add(bookmarks_, 1078, "appMenu.bookmarkManager", 0, host_->Framework() && !incognito);
  Add(bookmarks_, 1005, "appMenu.importBookmarks", L'\xE8B5',
      host_->Framework() && !incognito && !busy, true);
  MarkUnbuilt(bookmarks_, 1005);
  Add(bookmarks_, kExportBookmarksCommand, "appMenu.exportBookmarks", L'\xEDE1', services, true);
  const int before = GetMenuItemCount(bookmarks_);
  AddBookmarkFolderItems(bookmarks_, std::string(), 0);
  if (GetMenuItemCount(bookmarks_) > before) {
    const UINT first = GetMenuItemID(bookmarks_, before);
    if (first != 0 && first != static_cast<UINT>(-1)) {
      items_.InsertSeparatorBefore(bookmarks_, first);
    } else {
      // A folder (no command) comes first; the separator is still drawn as ours.
      items_.InsertSeparatorAt(bookmarks_, before);
    }
  }
}

void IxoAppMenu::BuildExtensionsMenu() {
  items_.Clear(extensions_);
  extensionIds_.clear();
  ixo_framework::IxoFramework* framework = host_->Framework();
  const ixo_framework::WindowId window = host_->SpaceEngineWindow();
  Add(extensions_, 1100, "appMenu.manageExtensions", L'\xE713', framework && window > 0, true);
  if (!framework || window <= 0) return;
  const char* text = framework->ListExtensionsJson(window);
  std::optional<base::Value> parsed = ParseJson(text ? text : "[]", 0, kJsonDepthLimit);
  const base::ListValue* list = parsed ? base::GetIfList(&*parsed) : nullptr;
  if (!list) return;
  for (const base::Value& element : *list) {
    const base::DictValue* extension = base::GetIfDict(&element);
    if (!extension || extensionIds_.size() >= kMaxExtensions) continue;
    const std::string* id = extension->FindString("id");
    if (!id || id->empty() || BuiltinExtensionIds(*id)) continue;
    if (extension->FindBool("visible").value_or(true) == false) continue;
    const std::string* name = extension->FindString("name");
    if (extensionIds_.empty()) items_.AddSeparator(extensions_);
    const std::wstring label = EscapeMenuText(Utf8ToWide(name && !name->empty() ? *name : *id));
    items_.AddItem(extensions_, kExtensionBase + static_cast<int>(extensionIds_.size()), label,
                   L"\xEA86", extension->FindBool("enabled").value_or(true));
    extensionIds_.push_back(*id);
  }
}

void IxoAppMenu::OnInitMenuPopup(HMENU menu) {
  if (!menu) return;
  if (menu == root_) {
    RefreshRoot();
  } else if (menu == spaces_) {
    BuildSpacesMenu();
  } else if (menu == history_) {
    RefreshHistory();
  } else if (menu == bookmarks_) {
    BuildBookmarksMenu();
  } else if (menu == extensions_) {
    BuildExtensionsMenu();
  } else if (menu == layout_) {
    RefreshLayoutMenu();
  } else if (menu == moreTools_) {
    RefreshMoreTools();
  } else if (menu == help_) {
    RefreshHelp();
  } else if (menu != zoom_) {
    return;
  }
  RefreshEngineCommandStates();
}

void IxoAppMenu::RefreshEngineCommandStates() {
  if (!root_) return;
  ixo_framework::IxoFramework* framework = host_->Framework();
  for (const EngineCommandRow& row : kEngineCommands) {
    const ixo_framework::WindowId window =
        row.focusedPane ? host_->FocusedPaneWindow() : host_->SpaceEngineWindow();
    bool enabled =
        framework && window > 0 && framework->IsCommandEnabled(window, row.engineCommand);
    if (row.appCommand == kReopenClosedTabCommand) enabled = enabled && !host_->IsIncognito();
    EnableMenuItem(root_, static_cast<UINT>(row.appCommand),
                   MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  }
}

void IxoAppMenu::ShowAt(int x, int y, bool alignRight) {
  if (!root_ || !shell_ || showing_) return;
  IxoPalette palette;
  host_->Palette(&palette);
  ApplyMenuBackground(root_, palette);
  SetMenuDarkMode(palette.dark);
  ModalLoopScope scope = ModalLoopScope::ForActiveWindow();
  showing_ = true;
  TrackThemedPopupMenu(root_, TPM_VERTICAL | (alignRight ? TPM_RIGHTALIGN : 0), x, y, 0, shell_,
                       nullptr);
  showing_ = false;
}

std::string IxoAppMenu::MenuModelJson() {
  RefreshRoot();
  BuildSpacesMenu();
  RefreshHistory();
  BuildBookmarksMenu();
  BuildExtensionsMenu();
  RefreshLayoutMenu();
  RefreshMoreTools();
  SetItemState(1003, host_->IsUpdaterAvailable());
  RefreshEngineCommandStates();
  return MenuJsonText(root_);
}

bool IxoAppMenu::ClickByPath(const std::vector<std::string>& path) {
  AppMenuClickHost click(*this);
  return ClickMenuByPath(root_, path, click);
}

bool IxoAppMenu::ClickByPathPosted(const std::vector<std::string>& path,
                                   const std::function<bool(int)>& may_run) {
  PostingClickHost click(*this, host_->Hwnd(), may_run);
  return ClickMenuByPath(root_, path, click);
}

std::wstring IxoAppMenu::SpaceName(const std::string& spaceId) {
  for (const AppMenuSpaceRecord& record : host_->ListSpaceRecords()) {
    if (record.id == spaceId) return Utf8ToWide(record.name);
  }
  return std::wstring();
}

void IxoAppMenu::RenameSpaceDialog(const std::string& spaceId) {
  if (!host_->HasSpaceServices() || spaceId.empty()) return;
  std::wstring name = SpaceName(spaceId);
  if (host_->PromptText(I18nString("app.renameSpaceDialog.title"),
                        I18nString("app.renameSpaceDialog.message"), &name,
                        I18nString("prompt.ok"))) {
    host_->RenameSpace(spaceId, WideToUtf8(name));
  }
}

void IxoAppMenu::ConfirmDeleteSpace(const std::string& spaceId) {
  if (!host_->HasSpaceServices() || spaceId.empty()) return;
  const std::wstring name = SpaceName(spaceId);
  const std::wstring title = name.empty() ? std::wstring(I18nString("dialog.deleteSpace.title"))
                                          : I18nFormat("dialog.deleteNamedSpace.title", {name});
  if (host_->Confirm(title, I18nString("menuBar.deleteSpaceConfirmBody"),
                     I18nString("settings.spaces.deleteConfirmation.deleteButton"),
                     /*destructive=*/true)) {
    host_->DeleteSpace(spaceId);
  }
}

void IxoAppMenu::StepSpace(bool forward) {
  const std::vector<AppMenuSpaceEntry> entries = ListSpaceEntries();
  if (entries.size() <= 1) return;
  const std::string current = host_->CurrentSpaceId();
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

void IxoAppMenu::OpenPage(const char* url, bool present) {
  ixo_framework::IxoFramework* framework = host_->Framework();
  const ixo_framework::WindowId window = host_->SpaceEngineWindow();
  if (!framework || window <= 0) return;
  ixo_framework::TabId tab = 0;
  framework->OpenTab(&tab, window, url);
  if (present) host_->ShowOpenedTab(window, tab);
}

void IxoAppMenu::OpenHistoryPage(bool archived) {
  ixo_framework::IxoFramework* framework = host_->Framework();
  const ixo_framework::WindowId window = host_->SpaceEngineWindow();
  if (!framework || window < 1) return;
  if (!archived && !host_->IsIncognito()) {
    if (const ixo_framework::WindowSnapshot* cached = host_->CachedWindow(window)) {
      for (const ixo_framework::WindowSnapshotTab& tab : cached->tabs) {
        bool history = false;
        for (const char* prefix : {"chrome://history", "ixo://history"}) {
          const size_t n = strlen(prefix);
          history = history || (tab.url.compare(0, n, prefix) == 0 &&
                                (tab.url.size() == n || strchr("/?#", tab.url[n]) != nullptr));
        }
        if (!tab.reader_surface && history &&
            tab.url.find("://history/archived") == std::string::npos) {
          framework->ActivateTab(window, tab.tab_id);
          return;
        }
      }
    }
  }
  OpenPage(archived ? "chrome://history/archived" : "chrome://history/", /*present=*/true);
}

bool IxoAppMenu::RunFixedCommand(int id) {
  if (std::find(std::begin(kQuietCommands), std::end(kQuietCommands), id) !=
      std::end(kQuietCommands)) {
    return true;
  }
  ixo_framework::IxoFramework* framework = host_->Framework();
  const ixo_framework::WindowId window = host_->SpaceEngineWindow();
  const std::optional<IxoAppMenuShell::PreferenceState> preferences = host_->Preferences();
  switch (id) {
    case 1014:
      if (shell_) PostMessageW(shell_, WM_CLOSE, 0, 0);
      return true;
    case 1032:
    case 1033:
    case 1034: {
      const ixo_framework::WindowId pane = host_->FocusedPaneWindow();
      if (!framework || pane <= 0) return true;
      if (id == 1032) {
        framework->Stop(pane);
      } else {
        framework->Reload(pane, /*bypass_cache=*/id == 1034);
      }
      return true;
    }
    case 1044:
    case 1045:
    case 1046:
      if (preferences) host_->SetLayoutMode(id == 1044 ? 1 : id == 1045 ? 0 : 2);
      return true;
    case 1047:
      if (preferences && preferences->layoutMode == 2) {
        host_->SetAlwaysShowBookmarkBar(!preferences->alwaysShowBookmarkBar);
      }
      return true;
    case 1048:
      if (preferences && preferences->layoutMode == 2) {
        host_->SetShowBookmarkBarOnNewTabPage(!preferences->showBookmarkBarOnNewTabPage);
      }
      return true;
    case 1053:
      RenameSpaceDialog(host_->CurrentSpaceId());
      return true;
    case 1056:
      ConfirmDeleteSpace(host_->CurrentSpaceId());
      return true;
    case 1057:
    case 1058:
      StepSpace(/*forward=*/id == 1057);
      return true;
    case 1069: {
      if (!framework) return true;
      std::wstring name;
      if (host_->PromptText(I18nString("settings.profiles.createDialog.title"),
                            I18nString("menuBar.newProfilePromptBody"), &name,
                            I18nString("settings.profiles.createDialog.createButton"))) {
        framework->CreateProfile(WideToUtf8(name).c_str());
      }
      return true;
    }
    case 1071:
    case 1072: {
      const bool forward = id == 1072;
      if (host_->PaneBackForward(forward) || host_->SurfaceConsumesNavigation(forward)) return true;
      if (!framework || window < 1) return true;
      if (forward) {
        framework->GoForward(window);
      } else {
        framework->GoBack(window);
      }
      return true;
    }
    case 1074:
    case 1114:
      OpenHistoryPage(/*archived=*/id == 1114);
      return true;
    case 1078:
      OpenPage("chrome://bookmarks/", /*present=*/true);
      return true;
    case 1079: {
      if (!framework || window <= 0) return true;
      ixo_framework::TabId tab = 0;
      framework->OpenTab(&tab, window, "");
      const int32_t active = host_->ActiveTabId();
      if (tab > 0 && active > 0) framework->PlaceTabBeside(window, tab, active, "");
      return true;
    }
    case 1086:
      if (shell_) ShowWindow(shell_, SW_MINIMIZE);
      return true;
    case 1087:
      if (shell_) ShowWindow(shell_, IsZoomed(shell_) ? SW_RESTORE : SW_MAXIMIZE);
      return true;
    case 1098:
      if (preferences) host_->SetAgentSpaceAutoView(!preferences->agentSpaceAutoView);
      return true;
    case 1100:
      OpenPage("chrome://extensions", /*present=*/false);
      return true;
    case 1105:
    case 1106:
    case 1107:
      if (preferences) host_->SetAppearanceChoice(id - 1105);
      return true;
    default:
      return false;
  }
}

void IxoAppMenu::CloseActiveTab() {
  if (host_->CloseSelectedTabs() || host_->CloseIncognitoSpaceOnLastTab()) return;
  ixo_framework::IxoFramework* framework = host_->Framework();
  const ixo_framework::WindowId window = host_->SpaceEngineWindow();
  const int32_t tab = host_->ActiveTabId();
  const ixo_framework::WindowSnapshot* cached = host_->CachedWindow(window);
  if (framework && window > 0 && tab > 0) {
    if (host_->BookmarkSource() && host_->CloseSplitOfTab(tab)) return;
    if (cached && host_->HasAppServices()) {
      for (const ixo_framework::WindowSnapshotTab& record : cached->tabs) {
        if (record.tab_id == tab && record.tag.empty()) {
          host_->CloseTabsReopenable(window, {tab});
          return;
        }
      }
    }
    framework->CloseTab(window, tab);
    return;
  }
  if (window > 0 && cached && cached->tabs.empty() && shell_) PostMessageW(shell_, WM_CLOSE, 0, 0);
}

void IxoAppMenu::CopyUrls() {
  if (host_->CopySelectedTabUrls()) {
    host_->ShowToast(I18nString("app.copyTabURLsToast.multiple"));
    return;
  }
  const std::wstring url = host_->NavigationState().url;
  // Nothing copied, nothing to announce.
  if (url.empty() || !host_->CopyText(url)) return;
  host_->ShowToast(I18nString("app.copyTabURLsToast.single"));
}

void IxoAppMenu::BookmarkAllTabs() {
  if (!host_->BookmarkSource() || host_->IsIncognito()) return;
  std::wstring name = I18nString("menuBar.savedTabs");
  if (!host_->PromptText(I18nString("common.tabAreaContextMenu.bookmarkAllTabsAction"),
                         I18nString("menuBar.bookmarkAllTabsPromptBody"), &name,
                         I18nString("prompt.ok")) ||
      name.empty()) {
    return;
  }
  const std::string folder = host_->CreateBookmarkFolder(WideToUtf8(name));
  const ixo_framework::WindowId window = host_->SpaceEngineWindow();
  const ixo_framework::WindowSnapshot* cached = host_->CachedWindow(window);
  if (folder.empty() || !cached || window <= 0) return;
  int count = 0;
  for (const ixo_framework::WindowSnapshotTab& tab : cached->tabs) {
    if (tab.url.empty()) continue;
    if (!host_->AddBookmark(folder, tab.title, tab.url).empty()) ++count;
  }
  host_->ShowToast(I18nFormat("menuBar.tabsBookmarkedToast", {std::to_wstring(count)}));
}

bool IxoAppMenu::RunWindowCommand(int id, bool fromAccelerator) {
  // A chord reaches a command whose window is not built as the menu does not.
  if (!host_->CommandWindowBuilt(id)) return true;
  const bool app = host_->HasAppServices();
  const bool bookmarks = host_->BookmarkSource() != nullptr;
  const bool incognito = host_->IsIncognito();
  switch (id) {
    case 1001:
      if (app) host_->RequestAbout();
      return true;
    case 1002:
      if (app) host_->OpenSettings();
      return true;
    case 1003:
      if (!host_->UpdaterUserAction()) {
        host_->ShowMessage(I18nString("menuBar.checkForUpdate"),
                           I18nString("menuBar.updaterUnavailableBody"));
      }
      return true;
    case 1005:
      if (app) host_->OpenBrowserImport();
      return true;
    case 1006:
      if (!host_->QuitApplication() && shell_) PostMessageW(shell_, WM_CLOSE, 0, 0);
      return true;
    case 1007:
      host_->NewTab();
      return true;
    case 1008:
      if (app) host_->NewWindow();
      return true;
    case 1010:
      if (host_->HasSpaceServices()) host_->NewIncognitoSpace();
      return true;
    case 1013:
      host_->FocusAddressBar();
      return true;
    case 1015:
      CloseActiveTab();
      return true;
    case 1016:
      if (host_->CanClearAllTabs() && app) host_->ClearAllTabs();
      return true;
    case 1019:
    case 1021:
    case 1022:
    case 1024:
    case 1026:
    case 1027: {
      HWND field = host_->AddressBarEdit();
      if (!field || GetFocus() != field) return true;
      if (id == 1027) {
        SendMessageW(field, EM_SETSEL, 0, -1);
      } else {
        const UINT message = id == 1019   ? WM_UNDO
                             : id == 1021 ? WM_CUT
                             : id == 1022 ? WM_COPY
                             : id == 1024 ? WM_PASTE
                                          : WM_CLEAR;
        SendMessageW(field, message, 0, 0);
      }
      return true;
    }
    case 1023:
      CopyUrls();
      return true;
    case 1049:
      host_->ToggleSidebar(fromAccelerator);
      return true;
    case 1050:
      host_->ToggleChatBar();
      return true;
    case 1052:
      host_->NewSpace();
      return true;
    case 1054:
      host_->ChangeSpaceIcon();
      return true;
    case 1055:
      host_->EditSpaceTheme();
      return true;
    case 1068:
      if (app) host_->OpenUrlRules();
      return true;
    case 1075:
      if (bookmarks && !incognito) {
        host_->BeginUndo("spaceUndo.action.addBookmark");
        host_->RequestBookmarkActiveTab(host_->FocusedPaneWindow());
        host_->EndUndo();
      }
      return true;
    case 1076:
      BookmarkAllTabs();
      return true;
    case 1080:
      host_->SplitWithNewTab();
      return true;
    case 1081:
      host_->SelectTabOffset(1);
      return true;
    case 1082:
      host_->SelectTabOffset(-1);
      return true;
    case 1085:
      host_->ToggleSearchTabs();
      return true;
    case 1089:
      host_->ShowDownloads();
      return true;
    case 1092:
      host_->OpenFeedback();
      return true;
    case 1093:
      OpenPage(kReleaseNotesUrl, /*present=*/false);
      return true;
    case 1097:
      host_->ToggleReaderView(fromAccelerator);
      return true;
    case 1101:
      host_->CloseIncognitoSpace();
      return true;
    case 1102: {
      const int32_t tab = host_->ActivePageTabId();
      if (bookmarks && !incognito && tab > 0) host_->FolioSaveTab(tab);
      return true;
    }
    case 1103:
      if (bookmarks && !incognito) host_->OpenFolio();
      return true;
    case 1104:
      host_->ToggleLibrary();
      return true;
    case 1108:
      if (host_->CanUndoClearAllTabs() && app) host_->UndoClearAllTabs();
      return true;
    case 1109:
      if (host_->CanRedoClearAllTabs() && app) host_->RedoClearAllTabs();
      return true;
    case 1110:
    case 1111:
      if (shell_) PostMessageW(shell_, WM_APP + (id == 1110 ? 0x14 : 0x15), 0, 0);
      return true;
    case 1112:
    case 1113:
      host_->CaptureScreenshot(/*area=*/id == 1113);
      return true;
    case 1115:
      if (app) host_->StartArcMigration();
      return true;
    default:
      // The rest of the fixed range is taken and does nothing.
      return id >= 1001 && id <= 1104;
  }
}

void IxoAppMenu::ChangeProfileCommand(size_t index) {
  const std::wstring name = index < profileNames_.size() ? profileNames_[index] : std::wstring();
  const std::string profile = profileIds_[index];
  if (!host_->Confirm(I18nFormat("app.changeSpaceProfileConfirmation.title", {name}),
                      I18nString("app.changeSpaceProfileConfirmation.profileScopedMessage"),
                      I18nString("prompt.ok"), /*destructive=*/false)) {
    return;
  }
  host_->SetSpaceProfile(host_->CurrentSpaceId(), profile);
}

void IxoAppMenu::DeleteProfileCommand(size_t index) {
  const std::string profile = profileIds_[index];
  if (!host_->Confirm(I18nString("dialog.deleteProfile.title"),
                      I18nString("menuBar.deleteProfileConfirmBody"),
                      I18nString("settings.profiles.deleteConfirmation.deleteButton"),
                      /*destructive=*/true)) {
    return;
  }
  // The prompt ran a nested loop, and the item was built before the menu
  // opened: a Space may have taken the profile meanwhile. Its data is
  // dropped with it, so the rules are checked again on what holds now.
  if (profile == "Default" || !host_->HasSpaceServices()) return;
  for (const AppMenuSpaceRecord& record : host_->ListSpaceRecords()) {
    if (record.profile == profile) return;
  }
  bool listed = false;
  for (const std::string& line : host_->ProfileLines()) {
    listed = listed || SplitProfileLine(line).first == profile;
  }
  if (listed) host_->DeleteProfile(profile);
}

bool IxoAppMenu::ExecuteCommand(int id, bool fromAccelerator) {
  if (host_->IsAgentDriven() &&
      std::find(std::begin(kAgentGuardedCommands), std::end(kAgentGuardedCommands), id) !=
          std::end(kAgentGuardedCommands)) {
    return true;
  }
  auto indexIn = [&](int base, size_t size) -> std::optional<size_t> {
    if (id < base) return std::nullopt;
    const size_t index = static_cast<size_t>(id - base);
    return index < size ? std::optional<size_t>(index) : std::nullopt;
  };
  if (id >= kSpaceBase && id < kSpaceBase + 100) {
    if (auto index = indexIn(kSpaceBase, spaceIds_.size())) host_->SwitchSpace(spaceIds_[*index]);
    return true;
  }
  if (id >= 1059 && id <= 1067) {
    const std::vector<AppMenuSpaceEntry> entries = ListSpaceEntries();
    const size_t index = static_cast<size_t>(id - 1059);
    if (index < entries.size()) host_->SwitchSpace(entries[index].id);
    return true;
  }
  if (id >= kExtensionBase && id < kExtensionBase + 200) {
    if (auto index = indexIn(kExtensionBase, extensionIds_.size())) {
      host_->ShowExtensionAction(extensionIds_[*index]);
    }
    return true;
  }
  if (id >= kBookmarkBase && id < kBookmarkBase + 500) {
    auto index = indexIn(kBookmarkBase, bookmarkUrls_.size());
    if (index && host_->BookmarkSource()) host_->OpenUrlInShellWindow(bookmarkUrls_[*index]);
    return true;
  }
  if (id >= kChangeProfileBase && id < kChangeProfileBase + 100) {
    auto index = indexIn(kChangeProfileBase, profileIds_.size());
    if (index && host_->HasSpaceServices()) ChangeProfileCommand(*index);
    return true;
  }
  if (id >= kDeleteProfileBase && id < kDeleteProfileBase + 100) {
    auto index = indexIn(kDeleteProfileBase, profileIds_.size());
    if (index && host_->HasSpaceServices()) DeleteProfileCommand(*index);
    return true;
  }
  if (const EngineCommandRow* row = EngineCommandFor(id)) {
    const ixo_framework::WindowId window =
        row->focusedPane ? host_->FocusedPaneWindow() : host_->SpaceEngineWindow();
    ixo_framework::IxoFramework* framework = host_->Framework();
    if (id == kFindOnPageCommand && host_->OfferFindToOverlay()) return true;
    if (window > 0 && framework) {
      if (id == kFindOnPageCommand) host_->FocusPage();
      // The tabs before a reopen tell which tab came back.
      std::vector<ixo_framework::TabId> before;
      if (id == kReopenClosedTabCommand) {
        if (const ixo_framework::WindowSnapshot* snapshot = host_->CachedWindow(window)) {
          for (const ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) {
            before.push_back(tab.tab_id);
          }
        }
      }
      if (framework->ExecuteCommand(window, row->engineCommand) &&
          id == kReopenClosedTabCommand) {
        host_->ClosedTabReopened(window, before);
      }
    }
    return true;
  }
  if (id == kExportBookmarksCommand) {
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
    return true;
  }
  return RunFixedCommand(id) || RunWindowCommand(id, fromAccelerator);
}

}  // namespace ixo_client
