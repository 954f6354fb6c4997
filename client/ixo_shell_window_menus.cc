/*
 * Routes a shell window's menu and mouse messages to the parts that handle them, and answers the
 * questions those parts have in common. HandleMessage is the entry: it has popup items measured
 * and drawn, passes commands to the application menu and clicks to the press and right-click
 * parts. The parts are given a reference to this object and come through it for layout, screen
 * points, engine snapshots, undo, clipboard and toasts. Two members are shared scratch: snapshot_
 * is refilled by engine lookups, palette_ by menus shown and items drawn. Attach has to run once
 * the window exists, since it ties the application menu to it.
 */
#include "ixo_shell_window_menus.h"

#include <windowsx.h>

#include <cstring>

#include "ixo_emoji.h"
#include "ixo_engine_window_cache.h"
#include "ixo_logging.h"
#include "ixo_menu.h"
#include "ixo_shell_window.h"
#include "ixo_shell_app_menu_host.h"
#include "ixo_shell_window_bookmarks_bar.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_popovers.h"
#include "ixo_shell_window_row_commands.h"
#include "ixo_shell_window_press.h"
#include "ixo_shell_window_right_click.h"
#include "ixo_shell_window_site_menu.h"
#include "ixo_shell_window_space_commands.h"
#include "ixo_space_manager.h"
#include "ixo_spaces_strip_host.h"
#include "ixo_toast.h"

namespace ixo_client {

using ixo_framework::WindowId;

constexpr int kToastMs = 3000;

// Members are built in the order the header declares them, whatever the order here. The host must
// precede commands_ and app_menu_, which take its raw pointer; destruction runs in reverse, so the
// menu goes before both. The parts receive *this half built: rows_, palette_ and snapshot_ come
// after them, so a part's constructor or destructor must not reach for those.
IxoShellWindowMenus::IxoShellWindowMenus(IxoShellWindow& shell)
    : shell_(shell),
      row_commands_(std::make_unique<IxoShellWindowRowCommands>(*this)),
      app_menu_host_(std::make_unique<IxoShellAppMenuHost>(*this)),
      commands_(std::make_unique<IxoWindowCommands>(app_menu_host_.get())),
      spaces_(std::make_unique<IxoShellWindowSpaceCommands>(*this)),
      right_click_(std::make_unique<IxoShellWindowRightClick>(*this)),
      press_(std::make_unique<IxoShellWindowPress>(*this)),
      bookmarks_bar_(std::make_unique<IxoShellWindowBookmarksBar>(*this)),
      site_menu_(std::make_unique<IxoShellWindowSiteMenu>(*this)),
      popovers_(std::make_unique<IxoShellWindowPopovers>(*this)),
      app_menu_(std::make_unique<IxoAppMenu>(app_menu_host_.get(), commands_.get())) {}

// Defined here because the header only forward-declares most parts, and unique_ptr needs the
// complete type to delete one.
IxoShellWindowMenus::~IxoShellWindowMenus() = default;

void IxoShellWindowMenus::Attach(HWND shell) {
  app_menu_->AttachToOwnDispatch(shell);
  spaces_->Attach();
}

// Only the menu object is replaced. The host and commands_ stay, so references handed out by
// commands() and app_menu_host() remain valid. Without a live window the old menu is kept.
void IxoShellWindowMenus::RebuildAppMenu() {
  HWND hwnd = shell_.window_handle();
  if (!hwnd || !IsWindow(hwnd)) return;
  auto rebuilt = std::make_unique<IxoAppMenu>(app_menu_host_.get(), commands_.get());
  // Has to run while the old menu still exists, so accelerators it has pending carry over to the
  // new one.
  rebuilt->TakePendingAcceleratorsFrom(*app_menu_);
  // The old menu is destroyed before the new one attaches, so the two are not attached to the
  // window together.
  app_menu_.reset();
  app_menu_ = std::move(rebuilt);
  app_menu_->AttachToOwnDispatch(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void IxoShellWindow::RebuildAppMenu() {
  if (menus_) menus_->RebuildAppMenu();
}

void IxoShellWindowMenus::ShowAppMenu() {
  HWND hwnd = shell_.window_handle();
  if (!hwnd || !app_menu_ || app_menu_->showing()) return;
  const IxoShellLayout layout = Layout();
  const RECT button = layout.appMenu;
  POINT at{};
  // An empty button rectangle means the layout has no button to hang the menu from. With a button
  // of {900, 8, 932, 40} the menu is anchored at client point (932, 40); without one, at the
  // client area's top right corner.
  if (button.left < button.right) {
    at = ToScreen(POINT{button.right, button.bottom});
  } else {
    RECT client{};
    GetClientRect(hwnd, &client);
    at = POINT{client.right, client.top};
    ClientToScreen(hwnd, &at);
  }
  // The button is drawn pressed while its menu is up.
  InvalidateRect(hwnd, &button, FALSE);
  app_menu_->ShowAt(at.x, at.y, true);
  InvalidateRect(hwnd, &button, FALSE);
  // The click on the button that closed the menu opens nothing.
  ArmPressGuard(button);
  if (IxoShellWindowHosts* hosts = shell_.hosts()) hosts->ClearClientHover();
}

// On true the window procedure returns *result; on false it carries on with the message and must
// ignore *result, which WM_MENUCHAR may have written anyway.
bool IxoShellWindowMenus::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  switch (msg) {
    // The window owns every popup its menus open, so it measures and draws them.
    case WM_MEASUREITEM:
      // For this message and WM_DRAWITEM, wp is the control's id, and 0 means the sender is a
      // menu.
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
      // Zero means no item matched the typed character, so the message is left to the default
      // handling.
      return *result != 0;
    case WM_INITMENUPOPUP:
      app_menu_->OnInitMenuPopup(reinterpret_cast<HMENU>(wp));
      // Reported as not taken, so the default handling of the popup still runs after the menu has
      // seen it.
      return false;
    case WM_COMMAND:
      // Menu commands only (no control, not an accelerator of another window).
      if (lp != 0 || HIWORD(wp) > 1) return false;
      // The high word is 0 for a menu pick and 1 for an accelerator. A wp of 0x00010028 therefore
      // runs command 40 as a shortcut. An id the application menu does not run is left for the
      // rest of the window procedure.
      if (!app_menu_->ExecuteCommand(LOWORD(wp), HIWORD(wp) == 1)) return false;
      *result = 0;
      return true;
    case WM_RBUTTONUP:
      right_click_->OnChromeRightClick(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      *result = 0;
      return true;
    case WM_CONTEXTMENU:
      // From the keyboard only; a mouse's right click is taken on button up.
      if (lp != -1 || !right_click_->OnContextMenuKey()) return false;
      *result = 0;
      return true;
    case WM_NCRBUTTONDOWN: {
      // The default procedure tracks a right press on the caption itself and
      // swallows its release, so the caption's menu below would never open.
      POINT client{};
      // Non-client messages carry screen coordinates, unlike the client ones of WM_RBUTTONUP. The
      // signed macros matter here: on a monitor left of the primary one x can be -5, which LOWORD
      // would read as 65531.
      if (wp != HTCAPTION ||
          !right_click_->TakesCaptionPoint({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, &client)) {
        return false;
      }
      *result = 0;
      return true;
    }
    case WM_NCRBUTTONUP:
      if (wp != HTCAPTION ||
          !right_click_->OnCaptionRightClick({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)})) {
        return false;
      }
      *result = 0;
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
      return press_->HandleMessage(msg, wp, lp, result);
    default:
      return false;
  }
}

// --- What the parts share

HWND IxoShellWindowMenus::Hwnd() const { return shell_.window_handle(); }

ixo_framework::IxoFramework* IxoShellWindowMenus::Framework() const { return shell_.Framework(); }

int64_t IxoShellWindowMenus::ShellWindowId() const { return shell_.shell_id(); }

bool IxoShellWindowMenus::IsAgentDriven() const { return shell_.IsAgentDriven(); }

bool IxoShellWindowMenus::IsIncognito() { return shell_.IsIncognito(); }

// Each successful lookup refills the one snapshot_, so the returned pointer is a view and not a
// copy to keep. EngineHasTab, ActiveTabId and ClosePartnerPanePeek all come through here: after a
// lookup of window 7, calling EngineHasTab for window 9 leaves the first pointer showing window 9.
const ixo_framework::WindowSnapshot* IxoShellWindowMenus::CachedWindow(WindowId window) {
  if (window <= 0 || !GetEngineWindowSnapshot(Framework(), window, &snapshot_)) return nullptr;
  return &snapshot_;
}

// Points into the coordinator's cache and leaves snapshot_ alone, so calling this does not disturb
// a pointer from CachedWindow.
const ixo_framework::WindowSnapshot* IxoShellWindowMenus::CoordinatorWindow(WindowId window) const {
  const EngineWindowCache* cache = shell_.params().cache;
  return cache ? cache->Find(window) : nullptr;
}

bool IxoShellWindowMenus::EngineHasTab(WindowId window, ixo_framework::TabId tab) {
  const ixo_framework::WindowSnapshot* snapshot = CachedWindow(window);
  if (!snapshot || tab <= 0) return false;
  for (const auto& record : snapshot->tabs) {
    if (record.tab_id == tab) return true;
  }
  return false;
}

// Returns 0 both when the engine has no snapshot of the active window and when no tab in it is
// marked active.
int32_t IxoShellWindowMenus::ActiveTabId() {
  const ixo_framework::WindowSnapshot* snapshot = CachedWindow(shell_.ActiveBrowserId());
  if (!snapshot) return 0;
  for (const auto& tab : snapshot->tabs) {
    if (tab.active) return tab.tab_id;
  }
  return 0;
}

ixo_framework::WindowId IxoShellWindowMenus::MapToFocusedPane(ixo_framework::WindowId active) {
  if (active <= 0 || !app_menu_host_) return 0;
  const ixo_framework::WindowId pane = app_menu_host_->FocusedPaneWindow();
  // With page window 4 and focused pane 9 this gives 9; with focused pane 4 or 0 it gives 0, which
  // callers read as "stay with the page's window".
  return pane > 0 && pane != active ? pane : 0;
}

bool IxoShellWindowMenus::ClosePartnerPanePeek() {
  SidebarModelHost* rows = SavedRows();
  const ixo_framework::WindowId active = shell_.ActiveBrowserId();
  if (!rows || active <= 0) return false;
  const ixo_framework::WindowId focused = MapToFocusedPane(active);
  // The focused split pane is the one navigating; without one it is the page's own window.
  const ixo_framework::WindowId window = focused > 0 ? focused : active;
  const ixo_framework::WindowSnapshot* snapshot = CachedWindow(window);
  if (!snapshot) return false;
  for (const auto& tab : snapshot->tabs) {
    // An active tab outside a split has no partner pane, so the search ends in false and no peek
    // is touched.
    if (tab.active && !tab.split_id.empty()) {
      return rows->ClosePeekOnPaneNavigation(window, tab.tab_id);
    }
  }
  return false;
}

bool IxoShellWindowMenus::CopyText(const std::wstring& text) {
  HWND owner = shell_.window_handle();
  // Fails while another window holds the clipboard open; nothing has been changed by then.
  if (!OpenClipboard(owner)) return false;
  // Also makes the owner window the clipboard's owner. The previous contents are gone from here
  // on, even if the allocation below fails.
  EmptyClipboard();
  bool copied = false;
  // Counts the terminating null that CF_UNICODETEXT requires: "abc" takes 4 characters of 2 bytes,
  // 8 in all.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  // SetClipboardData requires movable memory, hence the lock around the copy.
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

// This member hides the free function of the same name, so the call below has to spell out the
// namespace.
void IxoShellWindowMenus::ShowToast(const std::wstring& title) {
  HWND owner = shell_.window_handle();
  if (!owner || title.empty()) return;
  IxoPalette palette;
  shell_.CurrentPalette(&palette);
  ::ixo_client::ShowToast(owner, &palette, title, std::wstring(), kToastMs);
}

bool IxoShellWindowMenus::CloseTabsReopenable(WindowId window, const std::vector<int32_t>& tabs) {
  ShellCommandsHost* commands = shell_.commands();
  if (!commands || window <= 0 || tabs.empty()) return false;
  commands->CloseTabs(window, tabs);
  // True means the request was handed over, not that the tabs have closed.
  return true;
}

// The step is keyed by the shell's id, and EndUndo closes it with the same id, so calls must come
// in pairs. A null label becomes an empty one.
void IxoShellWindowMenus::BeginUndo(const char* labelKey) {
  if (SidebarModelHost* rows = SavedRows()) {
    rows->BeginSpaceUndo(shell_.shell_id(), labelKey ? labelKey : "", {});
  }
}

void IxoShellWindowMenus::EndUndo() {
  if (SidebarModelHost* rows = SavedRows()) rows->EndSpaceUndo(shell_.shell_id());
}

SpaceOperationsHost* IxoShellWindowMenus::Operations() const {
  return shell_.params().services.operations;
}

std::vector<SpaceSummary> IxoShellWindowMenus::SpaceList() const {
  SpaceOperationsHost* operations = Operations();
  if (!operations) return {};
  IxoSpacesHost* spaces = shell_.params().spaces;
  // The operations' own list holds the Spaces sync hid and no incognito
  // Space; it stands only for a window given no list of the strip's.
  if (!spaces) {
    std::vector<SpaceSummary> all = operations->AllSpaces();
    for (SpaceSummary& s : all) {
      // The operations' list may lack the icon's text form, so it is derived from the icon
      // reference.
      if (s.icon_text.empty()) s.icon_text = IconRefText(s.icon);
    }
    return all;
  }
  std::vector<SpaceSummary> out;
  for (const SpaceListEntry& e : spaces->ListSpaces()) {
    // The values are matched by position, so reordering the fields of SpaceSummary would mix them
    // up without an error wherever the types agree.
    out.push_back(SpaceSummary{e.id, e.name, e.profileId, e.iconName, e.iconText, e.isIncognito});
  }
  return out;
}

ShellPreferencesHost* IxoShellWindowMenus::StoredPreferences() const {
  return shell_.params().services.preferences;
}

IxoSidebarViewAccess* IxoShellWindowMenus::SidebarView() const {
  IxoShellWindowHosts* hosts = shell_.hosts();
  return hosts ? hosts->sidebar_view() : nullptr;
}

SidebarModelHost* IxoShellWindowMenus::SavedRows() const { return shell_.params().sidebar_model; }

// The floating panel's layout while it routes a click, else the window's.
IxoShellLayout IxoShellWindowMenus::Layout() const {
  IxoShellLayout layout;
  shell_.ComputeLayout(&layout, true);
  return layout;
}

// The scene borrows the layout by address, so the caller must keep it alive as long as the scene;
// passing the result of Layout() directly would leave a dangling pointer. It also points at rows_,
// so a later SetRows shows through. The fields not set here, such as the media card and the
// bookmark chips, keep their defaults.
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

// Converts the two corners separately. With the client origin at screen (100, 50), {10, 20, 30,
// 40} becomes {110, 70, 130, 90}.
RECT IxoShellWindowMenus::ToScreen(const RECT& client) const {
  const POINT topLeft = ToScreen(POINT{client.left, client.top});
  const POINT bottomRight = ToScreen(POINT{client.right, client.bottom});
  return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

IxoMenuPick IxoShellWindowMenus::ShowItems(const std::vector<IxoMenuItem>& items, POINT client,
                                           UINT flags) {
  // The anchor carries this member's address for as long as the menu is up. WM_DRAWITEM refreshes
  // the same member, so items drawn later use the current palette.
  shell_.CurrentPalette(&palette_);
  const POINT screen = ToScreen(client);
  const IxoMenuAnchor anchor{shell_.window_handle(), screen.x, screen.y, flags, &palette_};
  last_items_ = items;
  // Counted before the menu opens, so a cancelled menu counts too.
  ++menus_shown_;
  last_pick_ = ShowMenuModel(items, anchor);
  // Runs whether an item was picked or the menu was cancelled.
  if (IxoShellWindowHosts* hosts = shell_.hosts()) hosts->TabCardMenuClosed();
  return last_pick_;
}

bool IxoShellWindowMenus::SidebarCollapsed() const {
  IxoShellWindowHosts* hosts = shell_.hosts();
  return hosts && hosts->sidebar_hidden();
}

void IxoShellWindowMenus::SetSidebarCollapsed(bool collapsed) {
  if (IxoShellWindowHosts* hosts = shell_.hosts()) {
    hosts->SetSidebarHidden(collapsed);
  } else {
    shell_.SetSidebarHidden(collapsed);
  }
}

// Takes client coordinates. Without the hosts no guard is armed.
void IxoShellWindowMenus::ArmPressGuard(const RECT& client) {
  if (IxoShellWindowHosts* hosts = shell_.hosts()) hosts->ArmPressGuard(client);
}

}  // namespace ixo_client
