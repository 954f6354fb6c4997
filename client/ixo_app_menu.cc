/*
 * Builds the application's popup menu tree, refreshes each popup as it opens, and turns chosen ids
 * into host or window commands. Dynamic rows (Spaces, profiles, bookmarks, extensions) get the id
 * base plus index, and a parallel vector filled in the same pass maps the index back when
 * ExecuteCommand runs. Keyboard shortcuts take another path: a record of the state at the key
 * press is stored under a token, posted to the shell window, and acted on only if that state still
 * holds. Attach or AttachToOwnDispatch must run before the menu can be shown.
 */
#include "ixo_app_menu.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>

#include "ixo_bookmark_export.h"
#include "ixo_command_ids.h"
#include "ixo_extension_shelf_model.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_logging.h"
#include "ixo_menu_automation.h"
#include "ixo_menu_bookmark_source.h"
#include "ixo_modal_loop.h"
#include "ixo_new_tab_url.h"
#include "ixo_text_conversion.h"
#include "ixo_themed_menu.h"
#include "ixo_window_boundary.h"
#include "ixo_window_subclass.h"

namespace ixo_client {
namespace {

constexpr int32_t kRootMinWidth = 320;
constexpr int kSpaceBase = kSpaceCommandBase;
// The caps on dynamic rows keep base plus index inside the id range that ExecuteCommand tests for
// each kind; rows beyond a cap are not added.
constexpr size_t kMaxSpaces = 100;
constexpr int kChangeProfileBase = kChangeProfileCommandBase;
constexpr int kDeleteProfileBase = kDeleteProfileCommandBase;
constexpr size_t kMaxProfiles = 99;
constexpr int kExtensionBase = kExtensionCommandBase;
constexpr size_t kMaxExtensions = 200;
constexpr int kBookmarkBase = kBookmarkCommandBase;
constexpr size_t kMaxBookmarks = 500;
constexpr int kMaxBookmarkMenuDepth = 5;

// One row of a fixed submenu. A glyph of 0 means no icon, and a separator row has a null key that
// is never looked up.
struct StaticItem {
  IxoCommand id;  // IxoCommand{}: separator.
  const char* key;
  wchar_t glyph;
};

constexpr StaticItem kZoomItems[] = {{IxoCommand::kZoomIn, "appMenu.zoomIn", L'\xE8A3'},
                                     {IxoCommand::kZoomOut, "appMenu.zoomOut", L'\xE71F'},
                                     {IxoCommand::kActualSize, "appMenu.actualSize", 0},
                                     {IxoCommand{}, nullptr, 0},
                                     {IxoCommand::kFullScreen, "appMenu.fullScreen", L'\xE740'}};
// Build turns the kRecentlyClosed row into a header after the table has been added.
constexpr StaticItem kHistoryItems[] = {
    {IxoCommand::kBack, "appMenu.back", L'\xE72B'},
    {IxoCommand::kForward, "appMenu.forward", L'\xE72A'},
    {IxoCommand::kHome, "appMenu.home", L'\xE80F'},
    {IxoCommand{}, nullptr, 0},
    {IxoCommand::kRecentlyClosed, "appMenu.recentlyClosed", 0},
    {IxoCommand::kReopenClosedTab, "appMenu.reopenClosedTab", L'\xE823'},
    {IxoCommand{}, nullptr, 0},
    {IxoCommand::kShowFullHistory, "appMenu.showFullHistory", L'\xE81C'},
    {IxoCommand::kViewArchive, "app.historyMenu.viewArchive", 0}};
constexpr StaticItem kMoreToolsItems[] = {
    {IxoCommand::kOpenFile, "appMenu.openFile", L'\xE8E5'},
    {IxoCommand::kSavePageAs, "appMenu.savePageAs", L'\xE74E'},
    {IxoCommand::kTaskManager, "appMenu.taskManager", L'\xE9F9'},
    {IxoCommand{}, nullptr, 0},
    {IxoCommand::kViewSource, "appMenu.viewSource", L'\xE943'},
    {IxoCommand::kDevTools, "appMenu.developerTools", L'\xEC7A'},
    {IxoCommand::kJsConsole, "appMenu.javascriptConsole", 0},
    {IxoCommand::kInspectElements, "appMenu.inspectElements", 0},
    {IxoCommand{}, nullptr, 0},
    {IxoCommand::kDeleteBrowsingData, "appMenu.deleteBrowsingData", L'\xE75C'},
    {IxoCommand::kImportFromBrowser, "appMenu.importFromBrowser", L'\xE8B5'},
    {IxoCommand::kMigrateFromArc, "appMenu.migrateFromArc", 0},
    {IxoCommand::kExportUserData, "appMenu.exportUserData", L'\xEDE1'},
    {IxoCommand::kImportUserData, "appMenu.importUserData", 0},
    {IxoCommand{}, nullptr, 0},
    {IxoCommand::kAgentAutoview, "appMenu.agentAutoview", L'\xE99A'}};
constexpr StaticItem kHelpItems[] = {
    {IxoCommand::kAbout, "appMenu.about", L'\xE946'},
    {IxoCommand::kCheckForUpdate, "appMenu.checkForUpdate", L'\xE895'},
    {IxoCommand::kWhatsNew, "appMenu.whatsNew", L'\xEA80'},
    {IxoCommand{}, nullptr, 0},
    {IxoCommand::kReportIssue, "appMenu.reportIssue", 0}};

std::wstring Glyph(wchar_t glyph) { return glyph ? std::wstring(1, glyph) : std::wstring(); }

// Runs the clicked item's command in the call; `may_run` (when set) may
// refuse its id first.
class AppMenuClickHost final : public IxoMenuClickHost {
 public:
  // Both arguments are held by reference, so this object must not outlive the ClickByPath call
  // that creates it.
  AppMenuClickHost(IxoAppMenu& menu, const std::function<bool(int)>& may_run)
      : menu_(menu), may_run_(may_run) {}
  // Gives a popup the same refresh it gets when opened on screen, so a scripted click meets
  // current rows and enabled states.
  void OnInitMenuPopup(HMENU popup) override { menu_.OnInitMenuPopup(popup); }
  bool ExecuteCommand(UINT id) override {
    // An empty function counts as permission; a refusal reports false and runs nothing.
    if (may_run_ && !may_run_(static_cast<int>(id))) return false;
    return menu_.ExecuteCommand(static_cast<int>(id), /*fromAccelerator=*/false);
  }

 private:
  IxoAppMenu& menu_;
  const std::function<bool(int)>& may_run_;  // Not owned; outlives the click.
};

// Splits a profile line into id and label at the first tab: "p1\tWork" gives "p1" and "Work". A
// line without a tab is all id, and callers that show a name then fall back to the id.
std::pair<std::string, std::string> SplitProfileLine(const std::string& line) {
  const size_t tab = line.find('\t');
  if (tab == std::string::npos) return {line, std::string()};
  return {line.substr(0, tab), line.substr(tab + 1)};
}

// Window property holding the raw IxoAppMenu pointer, which is how PostAttributedAccelerator gets
// from a window to its menu. It has to be removed before either the window or the menu goes away.
constexpr wchar_t kAppMenuProperty[] = L"IxoAppMenu";
// The engine's own number of find on page.
constexpr int32_t kEngineFindCommand = 37000;

// Tokens start at 1 and are shared by all menus in the process, so no two pending records have the
// same one. The counter is not synchronised; calls must come from one thread.
uint64_t NextAcceleratorToken() {
  static uint64_t counter = 0;
  return ++counter;
}

// Receives the posted shortcut tokens and ends the link between menu and window when the window is
// destroyed. The body runs inside CatchAtWindowBoundary because the procedure is noexcept: an
// exception leaving it would end the process.
LRESULT CALLBACK AppMenuSubclassProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp, UINT_PTR id,
                                     DWORD_PTR data) noexcept {
  return CatchAtWindowBoundary(
      "IxoAppMenu", message,
      [&]() -> LRESULT {
        auto* menu = reinterpret_cast<IxoAppMenu*>(data);
        // Registration yields 0 on failure, and 0 is also WM_NULL, so a failed registration must
        // not match here.
        if (message != 0 && message == AttributedAcceleratorMessage()) {
          menu->OnAttributedAccelerator(static_cast<uint64_t>(wp));
          return 0;
        }
        // This is the last message a window gets. The menu forgets the window first, so its
        // destructor will not touch a dead handle; the message is then still passed down the
        // chain.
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
  // The high word 1 marks the command as coming from an accelerator, not from a menu choice. The
  // send is synchronous: the command has run when this returns.
  SendMessageW(shell, WM_COMMAND, MAKEWPARAM(command, 1), 0);
}

}  // namespace

// Registered by name once and then reused; 0 when registration failed, which callers check.
UINT AttributedAcceleratorMessage() {
  static const UINT message = RegisterWindowMessageW(L"Ixo.AppMenu.AttributedAccelerator");
  return message;
}

// Queues a shortcut for the shell together with the state it was pressed in. True means the
// message was posted, not that the command will run: OnAttributedAccelerator may still drop it.
// False means there was no menu on the window, no message number, or a failed post.
bool PostAttributedAccelerator(HWND shell, int command, int64_t engineWindow) {
  // The property is set while the subclass is installed.
  auto* menu = shell ? static_cast<IxoAppMenu*>(GetPropW(shell, kAppMenuProperty)) : nullptr;
  if (!menu) return false;
  const UINT message = AttributedAcceleratorMessage();
  if (message == 0) return false;
  // The empty and zero fields are filled by StorePendingAccelerator from the host. Focus is taken
  // here, at the time of the key, to be compared when the message arrives.
  const uint64_t token = menu->StorePendingAccelerator(
      PendingAccelerator{command, "", 0, 0, engineWindow, GetFocus()});
  // Only the token travels in the message. A token whose record is gone simply finds nothing,
  // where a posted pointer could dangle or leak.
  if (PostMessageW(shell, message, static_cast<WPARAM>(token), 0)) return true;
  // No message will come to collect the record, so it is removed here.
  menu->ErasePendingAccelerator(token);
  return false;
}

IxoAppMenu::IxoAppMenu(IxoAppMenuHost* host, IxoWindowCommands* commands)
    : host_(host), commands_(commands) {}

// Stamps the record with the Space, engine window and active tab of this moment, then files it
// under a new token. OnAttributedAccelerator compares these same three values.
uint64_t IxoAppMenu::StorePendingAccelerator(PendingAccelerator record) {
  record.spaceId = host_->CurrentSpaceId();
  record.spaceEngineWindow = host_->SpaceEngineWindow();
  record.activeTabId = host_->ActiveTabId();
  const uint64_t token = NextAcceleratorToken();
  pending_[token] = std::move(record);
  return token;
}

// Called when the window is being destroyed. Messages still queued for it will not arrive, so
// their records are dropped; a null shell_ then makes the destructor, ShowAt and late shortcuts
// skip the window.
void IxoAppMenu::DetachWindow() {
  pending_.clear();
  shell_ = nullptr;
}

void IxoAppMenu::OnAttributedAccelerator(uint64_t token) {
  auto it = pending_.find(token);
  if (it == pending_.end()) return;
  // Taken out of the map before anything is dispatched, so a token works once and a command that
  // changes pending_ cannot invalidate the record in use.
  const PendingAccelerator record = std::move(it->second);
  pending_.erase(it);
  // Another Space, engine window or active tab since the key: the shortcut
  // was meant for what is no longer shown.
  if (record.spaceId != host_->CurrentSpaceId() ||
      record.spaceEngineWindow != host_->SpaceEngineWindow() ||
      record.activeTabId != host_->ActiveTabId() || !shell_) {
    return;
  }
  // Commands other than find need no target beyond the shell and go through its normal WM_COMMAND
  // handling.
  if (record.command != ToInt(IxoCommand::kFind)) {
    SendCommand(shell_, record.command);
    return;
  }
  // Find depends on where the user was typing: if focus has moved since the key, it is dropped.
  // Otherwise the overlay gets the first chance, and the page is searched only when it declines.
  if (GetFocus() != record.focus) return;
  if (host_->OfferFindToOverlay()) return;
  const ixo_framework::WindowSnapshot* target = host_->CachedWindow(record.targetEngineWindow);
  // The window's own command says why the new tab page has nothing to find.
  if (record.targetEngineWindow <= 0 || (target && IsNewTabPageUrl(target->url))) {
    SendCommand(shell_, record.command);
    return;
  }
  ixo_framework::IxoFramework* framework = host_->Framework();
  // The engine window may have closed between key and message, so it must still be in the host's
  // cache. It is told it has focus before the find command is sent to it.
  if (framework && host_->IsEngineWindowCached(record.targetEngineWindow)) {
    framework->NotifyWindowFocus(record.targetEngineWindow, true);
    framework->ExecuteCommand(record.targetEngineWindow, kEngineFindCommand);
  }
}

IxoAppMenu::~IxoAppMenu() {
  // shell_ is already null if the window was destroyed first. Otherwise the property and the
  // subclass, both of which hold this pointer, must go before the object does.
  if (shell_) {
    RemovePropW(shell_, kAppMenuProperty);
    if (subclassed_) IxoRemoveWindowSubclass(shell_, &AppMenuSubclassProc, kAppMenuSubclassId);
  }
  // The root takes every submenu with it; the records go with items_.
  if (root_) DestroyMenu(root_);
}

// Binds the menu to its window and builds it. An existing root makes a second call a no-op, so the
// window cannot be changed later. If the subclass fails, the menu is still built, but no property
// is set and PostAttributedAccelerator returns false for this window.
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

// Variant for a shell that routes messages itself. No subclass is installed, so the shell has to
// pass on attributed accelerators and window destruction, and the destructor has only the property
// to remove.
void IxoAppMenu::AttachToOwnDispatch(HWND shell) {
  if (root_) return;
  shell_ = shell;
  if (shell_) SetPropW(shell_, kAppMenuProperty, this);
  CreateMenus();
}

void IxoAppMenu::CreateMenus() {
  root_ = CreatePopupMenu();
  if (!root_) return;
  // These handles stay the same for the life of the menu. Later rebuilds empty and refill the
  // popups, which keeps the handle comparisons in OnInitMenuPopup valid.
  for (HMENU* menu : {&spaces_, &changeProfile_, &deleteProfile_, &history_, &bookmarks_,
                      &extensions_, &zoom_, &layout_, &appearance_, &moreTools_, &help_}) {
    *menu = CreatePopupMenu();
  }
  Build();
}

// Joins the translated label and the shortcut with a tab. Only the shortcut text before its own
// first tab is used: "Ctrl+A\tCtrl+B" adds just "Ctrl+A". No shortcut, or an empty one, leaves the
// label bare.
std::wstring IxoAppMenu::CommandLabel(int id, const char* key) {
  std::wstring label = I18nString(key);
  const std::optional<std::wstring> shortcut = host_->CommandShortcutText(id);
  if (!shortcut) return label;
  const std::wstring text = shortcut->substr(0, shortcut->find(L'\t'));
  if (!text.empty()) label += L"\t" + text;
  return label;
}

// Items start enabled; each popup asks the window's commands as it opens.
MenuItemData* IxoAppMenu::Add(HMENU menu, IxoCommand id, const char* key, wchar_t glyph,
                              bool plain) {
  // A plain row skips the shortcut lookup and shows the translated text alone.
  const std::wstring label = plain ? std::wstring(I18nString(key)) : CommandLabel(ToInt(id), key);
  const std::wstring icon = Glyph(glyph);
  MenuItemData* item = items_.AddItem(menu, static_cast<UINT>(id), label,
                                      icon.empty() ? nullptr : icon.c_str(), /*enabled=*/true);
  if (menu == root_) item->minWidth = kRootMinWidth;
  return item;
}

// Fills the whole tree once. Popups are attached to the root while still empty, which works
// because the handle does not change as rows are added. The lists that depend on host data are
// built at the end and again whenever their popup opens.
void IxoAppMenu::Build() {
  auto submenu = [&](HMENU popup, const char* key, wchar_t glyph) {
    const std::wstring icon = Glyph(glyph);
    MenuItemData* item = items_.AddSubmenu(root_, popup, I18nString(key),
                                           icon.empty() ? nullptr : icon.c_str(), true);
    item->minWidth = kRootMinWidth;
  };
  auto fill = [&](HMENU menu, const auto& table) {
    for (const StaticItem& row : table) {
      if (row.id == IxoCommand{}) {
        items_.AddSeparator(menu);
      } else {
        Add(menu, row.id, row.key, row.glyph);
      }
    }
  };
  Add(root_, IxoCommand::kNewTab, "appMenu.newTab", L'\xE710');
  Add(root_, IxoCommand::kSplitWithNewTab, "app.tabMenu.splitWithNewTab", L'\xE90C');
  Add(root_, IxoCommand::kNewWindow, "appMenu.newWindow", L'\xE78B');
  Add(root_, IxoCommand::kNewIncognitoWindow, "appMenu.newIncognitoWindow", L'\xED1A');
  Add(root_, IxoCommand::kNewIncognitoSpace, "appMenu.newIncognitoSpace", L'\xED1A');
  Add(root_, IxoCommand::kClearAllTabs, "appMenu.clearAllTabs", L'\xE74D');
  Add(root_, IxoCommand::kUndoClearAllTabs, "appMenu.undoClearAllTabs", 0);
  Add(root_, IxoCommand::kRedoClearAllTabs, "appMenu.redoClearAllTabs", 0);
  items_.AddSeparator(root_);
  submenu(spaces_, "appMenu.spaces", L'\xE8F9');
  submenu(history_, "appMenu.history", L'\xE81C');
  submenu(bookmarks_, "appMenu.bookmarks", L'\xE734');
  Add(root_, IxoCommand::kDownloads, "appMenu.downloads", L'\xE896');
  submenu(extensions_, "appMenu.extensions", L'\xEA86');
  items_.AddSeparator(root_);
  submenu(zoom_, "appMenu.zoom", L'\xE8A3');
  Add(root_, IxoCommand::kCaptureFullPage, "app.fileMenu.copyFullPageScreenshot", L'\xE722');
  Add(root_, IxoCommand::kCaptureArea, "app.fileMenu.capturePageArea", L'\xE7A8');
  Add(root_, IxoCommand::kPrint, "appMenu.print", L'\xE749');
  Add(root_, IxoCommand::kFind, "appMenu.findOnPage", L'\xE721');
  Add(root_, IxoCommand::kToggleReader, "appMenu.readerView", L'\xE736');
  Add(root_, IxoCommand::kLibrary, "library.navigation.title", L'\xE7C4');
  submenu(layout_, "appMenu.layout", L'\xE890');
  submenu(moreTools_, "appMenu.moreTools", L'\xEC7A');
  items_.AddSeparator(root_);
  Add(root_, IxoCommand::kOpenSettings, "appMenu.settings", L'\xE713');
  submenu(help_, "appMenu.help", L'\xE897');
  Add(root_, IxoCommand::kExit, "appMenu.exit", L'\xE7E8');

  fill(zoom_, kZoomItems);
  fill(history_, kHistoryItems);
  MenuItemData* header = MenuItemDataById(history_, ToInt(IxoCommand::kRecentlyClosed));
  // Found by id, so the history table must have been filled before this.
  if (header) header->isHeader = true;
  items_.AddSubmenu(layout_, appearance_, I18nString("app.viewMenu.appearance"), nullptr, true);
  const struct {
    HMENU menu;
    IxoCommand id;
    const char* key;
  } radios[] = {
      {appearance_, IxoCommand::kAppearanceSystem, "settings.general.appearance.useSystemOption"},
      {appearance_, IxoCommand::kAppearanceLight, "themes.appearance.lightOption"},
      {appearance_, IxoCommand::kAppearanceDark, "themes.appearance.darkOption"},
      {layout_, IxoCommand::kLayoutBalanced, "oobe.layoutSelection.balancedOption"},
      {layout_, IxoCommand::kLayoutPerformance, "oobe.layoutSelection.performanceOption"},
      {layout_, IxoCommand::kLayoutComfortable, "oobe.layoutSelection.comfortableOption"}};
  items_.AddSeparator(layout_);
  for (const auto& radio : radios) Add(radio.menu, radio.id, radio.key, 0)->isRadio = true;
  items_.AddSeparator(layout_);
  Add(layout_, IxoCommand::kToggleSidebar, "appMenu.showSidebar", L'\xE89F');
  Add(layout_, IxoCommand::kToggleBookmarkBar, "appMenu.showBookmarksBar", 0);
  fill(moreTools_, kMoreToolsItems);
  fill(help_, kHelpItems);
  if (MenuItemData* report = MenuItemDataById(help_, ToInt(IxoCommand::kReportIssue))) {
    report->glyphMask = BugGlyphMask();
  }
  // Needs the Library row in place, as the two rows are inserted after it. They are added for
  // every window here; RefreshRoot takes them out again for an incognito one.
  SyncFolioItems(true);
  BuildSpacesMenu();
  BuildBookmarksMenu();
  BuildExtensionsMenu();
}

// Works by command id within the given menu. Some ids, such as kToggleBookmarkBar, occur in more
// than one popup, so the caller must name the popup it means.
void IxoAppMenu::SetChecked(HMENU menu, IxoCommand id, bool checked) {
  CheckMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

// Asks the window's commands about each fixed row and greys it or enables it. It does not descend
// into submenus; each popup is refreshed on its own.
void IxoAppMenu::RefreshEnabled(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    const UINT id = GetMenuItemID(menu, i);
    // A row that opens a submenu has no id and reports -1. Rows outside the fixed commands, such
    // as bookmarks and Spaces, keep the state they were added with.
    if (id == static_cast<UINT>(-1) || !IsFixedCommand(static_cast<int>(id))) continue;
    const bool enabled = commands_->IsEnabled(static_cast<IxoCommand>(id));
    // Set by position because the index is at hand and an id need not be unique across popups.
    EnableMenuItem(menu, static_cast<UINT>(i), MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
  }
}

// Adds or removes the two folio rows as a pair; the presence of the first stands for both. Calling
// it again with the same value changes nothing.
void IxoAppMenu::SyncFolioItems(bool present) {
  const bool has = MenuItemDataById(root_, ToInt(IxoCommand::kSaveToFolio)) != nullptr;
  if (has == present) return;
  if (!present) {
    items_.DeleteItem(root_, ToInt(IxoCommand::kSaveToFolio));
    items_.DeleteItem(root_, ToInt(IxoCommand::kOpenFolio));
    return;
  }
  // Defaults to the end of the menu if the Library row is not found.
  int position = GetMenuItemCount(root_);
  for (int i = 0; i < GetMenuItemCount(root_); ++i) {
    if (GetMenuItemID(root_, i) == ToInt(IxoCommand::kLibrary)) position = i + 1;
  }
  const struct {
    IxoCommand id;
    const char* key;
    const wchar_t* glyph;
  } folio[] = {{IxoCommand::kSaveToFolio, "appMenu.saveToFolio", L"\xE78C"},
               {IxoCommand::kOpenFolio, "appMenu.openFolio", L"\xE8F1"}};
  for (const auto& item : folio) {
    MenuItemData* row =
        items_.InsertItemAt(root_, position++, static_cast<UINT>(item.id),
                            CommandLabel(ToInt(item.id), item.key), item.glyph, true);
    if (row) row->minWidth = kRootMinWidth;
  }
}

// Brings the top level up to date before it is shown. The host syncs its tabs before the reader
// and enabled states are queried, and the folio rows are settled before RefreshEnabled, since
// inserted rows start enabled.
void IxoAppMenu::RefreshRoot() {
  host_->SyncTabs();
  SyncFolioItems(!host_->IsIncognito());
  for (const auto& [id, redo] : {std::pair<IxoCommand, bool>{IxoCommand::kUndoClearAllTabs, false},
                                 {IxoCommand::kRedoClearAllTabs, true}}) {
    if (MenuItemData* item = MenuItemDataById(root_, static_cast<UINT>(id))) {
      std::wstring label;
      host_->UndoMenuText(&label, redo);
      // The label is replaced on the stored record, so the undo and redo rows show the host's
      // current wording instead of the text from Build.
      item->label = EscapeMenuText(label);
    }
  }
  // The tab the sidebar shows in front, which the reader toggle acts on.
  SetChecked(root_, IxoCommand::kToggleReader, host_->IsReaderTab());
  RefreshEnabled(root_);
}

void IxoAppMenu::RefreshHistory() {
  host_->SyncTabs();
  RefreshEnabled(history_);
}

void IxoAppMenu::RefreshLayoutMenu() {
  const std::optional<IxoAppMenuHost::PreferenceState> preferences = host_->Preferences();
  // With no preferences available, the checks fall back to the balanced layout and the system
  // appearance.
  const int32_t mode = preferences ? preferences->layoutMode : 1;
  const int32_t appearance = preferences ? preferences->appearance : 0;
  SetChecked(appearance_, IxoCommand::kAppearanceSystem, appearance == 0);
  SetChecked(appearance_, IxoCommand::kAppearanceLight, appearance == 1);
  SetChecked(appearance_, IxoCommand::kAppearanceDark, appearance == 2);
  SetChecked(layout_, IxoCommand::kLayoutBalanced, mode == 1);
  SetChecked(layout_, IxoCommand::kLayoutPerformance, mode == 0);
  SetChecked(layout_, IxoCommand::kLayoutComfortable, mode == 2);
  // The bookmarks submenu holds the bar's item too; this one is the layout's.
  SetChecked(layout_, IxoCommand::kToggleSidebar, mode != 2 && host_->IsSidebarShown());
  SetChecked(layout_, IxoCommand::kToggleBookmarkBar,
             mode == 2 && preferences && preferences->alwaysShowBookmarkBar);
  RefreshEnabled(layout_);
}

void IxoAppMenu::RefreshMoreTools() {
  if (const std::optional<IxoAppMenuHost::PreferenceState> preferences = host_->Preferences()) {
    SetChecked(moreTools_, IxoCommand::kAgentAutoview, preferences->agentSpaceAutoView);
  }
  RefreshEnabled(moreTools_);
}

// Rebuilds the Spaces popup and its two profile submenus from the host's current data. The id
// vectors are cleared together with the rows, because a row's id is only meaningful against the
// vector built with it.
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

  Add(spaces_, IxoCommand::kNewSpace, "appMenu.newSpace", L'\xE710', /*plain=*/true);
  items_.AddSeparator(spaces_);
  Add(spaces_, IxoCommand::kRenameSpace, "appMenu.renameSpace", L'\xE8AC', true);
  Add(spaces_, IxoCommand::kChangeSpaceIcon, "appMenu.changeIcon", L'\xE899', true);
  Add(spaces_, IxoCommand::kEditSpaceTheme, "appMenu.editTheme", L'\xE790', true);

  if (services) {
    const std::set<std::string> inUse = ProfilesInUse();
    std::string currentProfile;
    for (const AppMenuSpaceRecord& record : host_->ListSpaceRecords()) {
      if (record.id == current) currentProfile = record.profile;
    }
    // The profile can be changed only for a known Space that is neither incognito nor the default
    // one; otherwise the rows are shown greyed.
    const bool changeAllowed = !incognito && !current.empty() && current != host_->DefaultSpaceId();
    for (const std::string& line : host_->ProfileLines()) {
      const auto [id, label] = SplitProfileLine(line);
      // Skipped lines take no number, because the index comes from the accepted profiles and not
      // from the line count.
      if (id.empty() || profileIds_.size() >= kMaxProfiles) continue;
      const std::wstring name = Utf8ToWide(label.empty() ? id : label);
      const std::wstring display = EscapeMenuText(name);
      // The same index serves both submenus: the third accepted profile is base plus 2 in each,
      // and both ids lead back to profileIds_[2].
      const int n = static_cast<int>(profileIds_.size());
      MenuItemData* change =
          items_.AddItem(changeProfile_, kChangeProfileBase + n, display, nullptr, changeAllowed);
      change->isRadio = true;
      if (id == currentProfile) CheckMenuItem(changeProfile_, kChangeProfileBase + n, MF_CHECKED);
      profileIds_.push_back(id);
      // The unescaped name is kept for the confirmation prompt; the escaped form is for menu text
      // only.
      profileNames_.push_back(name);
      const bool used = inUse.count(id) != 0;
      // A profile used by any Space, and the one named "Default", cannot be deleted. The row stays
      // visible but disabled, and a used one says so.
      const bool deletable = !used && id != "Default";
      MenuItemData* remove = items_.AddItem(
          deleteProfile_, kDeleteProfileBase + n,
          used ? I18nFormat("menuBar.profileInUse", {display}) : display, nullptr, deletable);
      remove->isDanger = deletable;
    }
  }
  // Reached when the host has no Space services or no usable profile. Each submenu gets a disabled
  // row with id 0, which stands for no command.
  if (profileIds_.empty()) {
    items_.AddItem(changeProfile_, 0, I18nString("menuBar.noProfiles"), nullptr, false);
    items_.AddItem(deleteProfile_, 0, I18nString("app.spacesMenu.deleteProfile.emptyPlaceholder"),
                   nullptr, false);
  }
  // Attached again after the detaching above; by now its rows are complete.
  items_.AddSubmenu(spaces_, changeProfile_, I18nString("appMenu.changeProfile"), L"\xE77B", true);
  Add(spaces_, IxoCommand::kDeleteSpace, "appMenu.deleteSpace", L'\xE74D', true)->isDanger = true;
  if (incognito) {
    items_.AddSeparator(spaces_);
    Add(spaces_, IxoCommand::kCloseActiveIncognitoSpace, "app.spacesMenu.closeActiveIncognitoSpace",
        0, true);
  }
  items_.AddSeparator(spaces_);
  const std::vector<AppMenuSpaceEntry> entries = commands_->ListSpaceEntries();
  Add(spaces_, IxoCommand::kNextSpace, "appMenu.nextSpace", 0);
  Add(spaces_, IxoCommand::kPreviousSpace, "appMenu.previousSpace", 0);
  items_.AddSeparator(spaces_);
  bool agentSeparator = false;
  for (size_t i = 0; i < entries.size() && i < kMaxSpaces; ++i) {
    const AppMenuSpaceEntry& entry = entries[i];
    // One separator goes before the first agent entry. Entries in the order user, user, agent,
    // agent get a single line after the second.
    if (entry.agent && !agentSeparator) {
      items_.AddSeparator(spaces_);
      agentSeparator = true;
    }
    std::wstring label = EscapeMenuText(entry.name);
    // Indexes 0 to 8 show Ctrl+1 to Ctrl+9; later Spaces have no number key to show.
    if (i <= 8) label += L"\tCtrl+" + std::to_wstring(i + 1);
    const int id = kSpaceBase + static_cast<int>(i);
    MenuItemData* item = items_.AddItem(spaces_, id, label, nullptr, true);
    item->iconRef = entry.iconText;
    if (entry.id == current) CheckMenuItem(spaces_, id, MF_CHECKED);
    // Every entry up to the cap is added without skipping, so i is also its index in spaceIds_.
    spaceIds_.push_back(entry.id);
  }
  items_.AddSeparator(spaces_);
  Add(spaces_, IxoCommand::kUrlRules, "appMenu.urlRules", L'\xE71B', true);
  items_.AddSeparator(spaces_);
  Add(spaces_, IxoCommand::kNewProfile, "appMenu.newProfile", L'\xE716', true);
  items_.AddSubmenu(spaces_, deleteProfile_, I18nString("appMenu.deleteProfile"), nullptr, true);
  RefreshEnabled(spaces_);
}

// Adds the children of one folder and calls itself for subfolders. Calls at a depth of 6 or more
// return at once, which bounds the nesting.
void IxoAppMenu::AddBookmarkFolderItems(HMENU menu, const std::string& folderId, int depth) {
  IxoMenuBookmarkSource* source = host_->BookmarkSource();
  if (depth > kMaxBookmarkMenuDepth || !source) return;
  for (const IxoBookmarkRow& row : source->ListBookmarkChildren(host_->ShellWindowId(), folderId)) {
    const std::wstring label = EscapeMenuText(Utf8ToWide(row.title.empty() ? row.url : row.title));
    if (row.isFolder) {
      HMENU popup = CreatePopupMenu();
      if (!popup) continue;
      // The subfolder is filled before it is attached, so its row count can be checked and an
      // empty one given a disabled placeholder.
      AddBookmarkFolderItems(popup, row.id, depth + 1);
      if (GetMenuItemCount(popup) == 0) {
        items_.AddItem(popup, 0, I18nString("app.bookmarksMenu.emptyFolderPlaceholder"), nullptr,
                       false);
      }
      // Once attached, the popup belongs to the parent menu and is destroyed with it.
      items_.AddSubmenu(menu, popup, label, L"\xE8B7", true);
    } else if (!row.url.empty() && bookmarkUrls_.size() < kMaxBookmarks) {
      // All levels share bookmarkUrls_, so ids stay unique across folders: the next bookmark after
      // three others is base plus 3, wherever it sits.
      items_.AddItem(menu, kBookmarkBase + static_cast<int>(bookmarkUrls_.size()), label, L"\xE774",
                     true);
      bookmarkUrls_.push_back(row.url);
    }
  }
}

// Rebuilds the fixed rows, then appends the bookmark tree starting from an empty folder id.
void IxoAppMenu::BuildBookmarksMenu() {
  items_.Clear(bookmarks_);
  bookmarkUrls_.clear();
  host_->SyncTabs();
  Add(bookmarks_, IxoCommand::kBookmarkThisTab, "appMenu.bookmarkThisTab", L'\xE734');
  Add(bookmarks_, IxoCommand::kBookmarkAllTabs, "appMenu.bookmarkAllTabs", 0);
  items_.AddSeparator(bookmarks_);
  const std::optional<IxoAppMenuHost::PreferenceState> preferences = host_->Preferences();
  // The bar's row exists here only in layout mode 2; the Layout submenu has its own copy in every
  // mode.
  if (preferences && preferences->layoutMode == 2) {
    Add(bookmarks_, IxoCommand::kToggleBookmarkBar, "appMenu.showBookmarksBar", 0);
    SetChecked(bookmarks_, IxoCommand::kToggleBookmarkBar, preferences->alwaysShowBookmarkBar);
  }
  Add(bookmarks_, IxoCommand::kBookmarkManager, "appMenu.bookmarkManager", 0);
  Add(bookmarks_, IxoCommand::kImportFromBrowser, "appMenu.importBookmarks", L'\xE8B5', true);
  Add(bookmarks_, IxoCommand::kExportBookmarks, "appMenu.exportBookmarks", L'\xEDE1', true);
  RefreshEnabled(bookmarks_);
  // Remembers where the tree starts. A separator is inserted there afterwards, and only if
  // bookmarks were added, so the menu never ends in a stray line.
  const int before = GetMenuItemCount(bookmarks_);
  AddBookmarkFolderItems(bookmarks_, std::string(), 0);
  if (GetMenuItemCount(bookmarks_) > before) {
    const UINT first = GetMenuItemID(bookmarks_, before);
    // A first row with a real id can be addressed by that id; a folder reports -1 and needs the
    // position instead.
    if (first != 0 && first != static_cast<UINT>(-1)) {
      items_.InsertSeparatorBefore(bookmarks_, first);
    } else {
      // A folder (no command) comes first; the separator is still drawn as ours.
      items_.InsertSeparatorAt(bookmarks_, before);
    }
  }
}

// Lists the extensions the engine reports for the current Space's window. The manage row is added
// before any check can return early, so the popup has at least that row.
void IxoAppMenu::BuildExtensionsMenu() {
  items_.Clear(extensions_);
  extensionIds_.clear();
  ixo_framework::IxoFramework* framework = host_->Framework();
  const ixo_framework::WindowId window = host_->SpaceEngineWindow();
  Add(extensions_, IxoCommand::kManageExtensions, "appMenu.manageExtensions", L'\xE713', true);
  RefreshEnabled(extensions_);
  if (!framework || window <= 0) return;
  const char* text = framework->ListExtensionsJson(window);
  // A null answer is read as an empty list. parsed must stay alive through the loop, because list
  // and the strings found below point into it.
  std::optional<base::Value> parsed = ParseJson(text ? text : "[]", 0, kJsonDepthLimit);
  const base::ListValue* list = parsed ? base::GetIfList(&*parsed) : nullptr;
  if (!list) return;
  for (const base::Value& element : *list) {
    const base::DictValue* extension = base::GetIfDict(&element);
    if (!extension || extensionIds_.size() >= kMaxExtensions) continue;
    const std::string* id = extension->FindString("id");
    if (!id || id->empty() || BuiltinExtensionIds(*id)) continue;
    // A missing "visible" counts as visible, and below a missing "enabled" counts as enabled; a
    // disabled extension is listed but greyed.
    if (extension->FindBool("visible").value_or(true) == false) continue;
    const std::string* name = extension->FindString("name");
    // Added just before the first accepted extension, so a list whose entries are all skipped
    // leaves no separator behind.
    if (extensionIds_.empty()) items_.AddSeparator(extensions_);
    const std::wstring label = EscapeMenuText(Utf8ToWide(name && !name->empty() ? *name : *id));
    items_.AddItem(extensions_, kExtensionBase + static_cast<int>(extensionIds_.size()), label,
                   L"\xEA86", extension->FindBool("enabled").value_or(true));
    extensionIds_.push_back(*id);
  }
}

// Refreshes a popup just before it is shown. The profile and appearance submenus have no branch of
// their own because their parent's refresh sets them; bookmark folders likewise are filled with
// the bookmarks popup. Rebuilding renumbers dynamic rows, so an id belongs to the latest build.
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
  } else if (menu == help_ || menu == zoom_) {
    RefreshEnabled(menu);
  }
}

void IxoAppMenu::ShowAt(int x, int y, bool alignRight) {
  // Showing the menu runs a nested message loop in which another request can arrive; showing_
  // turns that one away.
  if (!root_ || !shell_ || showing_) return;
  IxoPalette palette;
  host_->Palette(&palette);
  ApplyMenuBackground(root_, palette);
  SetMenuDarkMode(palette.dark);
  ModalLoopScope scope = ModalLoopScope::ForActiveWindow();
  showing_ = true;
  // No TPM_RETURNCMD is passed and the result is unused, so this method runs no command itself;
  // shell_ is passed as the owner window.
  TrackThemedPopupMenu(root_, TPM_VERTICAL | (alignRight ? TPM_RIGHTALIGN : 0), x, y, 0, shell_,
                       nullptr);
  showing_ = false;
}

// Describes the whole tree as JSON. No popup opens here, so nothing would trigger OnInitMenuPopup;
// each one is refreshed by hand first. As a side effect the dynamic ids are renumbered.
std::string IxoAppMenu::MenuModelJson() {
  RefreshRoot();
  BuildSpacesMenu();
  RefreshHistory();
  BuildBookmarksMenu();
  BuildExtensionsMenu();
  RefreshLayoutMenu();
  RefreshMoreTools();
  RefreshEnabled(help_);
  RefreshEnabled(zoom_);
  return MenuJsonText(root_);
}

// Walks the path as a user would, with the click host refreshing popups and running the command.
// may_run can veto the id that was found.
bool IxoAppMenu::ClickByPath(const std::vector<std::string>& path,
                             const std::function<bool(int)>& may_run) {
  AppMenuClickHost click(*this, may_run);
  return ClickMenuByPath(root_, path, click);
}

// index must be valid for profileIds_; ExecuteCommand checks it. Name and id are copied before the
// prompt, because its message loop may let the menu be rebuilt and the vectors cleared.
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

// Collects the profiles that must not be deleted, from the listed Spaces and from the stored ones;
// duplicates collapse in the set.
std::set<std::string> IxoAppMenu::ProfilesInUse() const {
  std::set<std::string> inUse;
  for (const AppMenuSpaceRecord& record : host_->ListSpaceRecords()) inUse.insert(record.profile);
  // A Space sync hid keeps its profile, which the coordinator will not delete.
  for (const std::string& profile : host_->StoredSpaceProfiles()) inUse.insert(profile);
  return inUse;
}

void IxoAppMenu::DeleteProfileCommand(size_t index) {
  // Copied ahead of the prompt for the same reason as in ChangeProfileCommand, with the same
  // precondition on index.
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
  if (profile == "Default" || !host_->HasSpaceServices() || ProfilesInUse().count(profile)) {
    return;
  }
  // The profile must also still be in the host's list; if it vanished while the prompt was open,
  // nothing is deleted.
  bool listed = false;
  for (const std::string& line : host_->ProfileLines()) {
    listed = listed || SplitProfileLine(line).first == profile;
  }
  if (listed) host_->DeleteProfile(profile);
}

// Sorts an id into the dynamic ranges first and hands the rest to the window's commands. An id
// inside a dynamic range returns true even when it no longer matches a row: with three Spaces,
// base plus 2 switches to the third, while base plus 5 does nothing and still counts as handled.
bool IxoAppMenu::ExecuteCommand(int id, bool fromAccelerator) {
  // Turns an id into a vector index, or nothing when it lies below the base or past the current
  // rows.
  auto indexIn = [&](int base, size_t size) -> std::optional<size_t> {
    if (id < base) return std::nullopt;
    const size_t index = static_cast<size_t>(id - base);
    return index < size ? std::optional<size_t>(index) : std::nullopt;
  };
  if (id >= kSpaceBase && id < kSpaceBase + 100) {
    if (auto index = indexIn(kSpaceBase, spaceIds_.size())) host_->SwitchSpace(spaceIds_[*index]);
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
  return commands_->Execute(id, fromAccelerator);
}

}  // namespace ixo_client
