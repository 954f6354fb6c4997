#include "ixo_shell_app_menu_host.h"

#include "ixo_engine_window_cache.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_shell_services.h"
#include "ixo_incognito_close.h"
#include "ixo_pane_chrome.h"
#include "ixo_shell_address_field.h"
#include "ixo_shell_surface_services.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_app_menu.h"
#include "ixo_shell_window_popovers.h"
#include "ixo_shell_window_row_commands.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_press.h"
#include "ixo_shell_window_space_commands.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_library_overlay.h"
#include "ixo_page_screenshot.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_text_conversion.h"
#include "ixo_url_display.h"

namespace ixo_client {


namespace {

IxoSidebarViewAccess* ViewOf(IxoShellWindow& shell) {
  return shell.hosts() ? shell.hosts()->sidebar_view() : nullptr;
}

}  // namespace

HWND IxoShellAppMenuHost::Hwnd() { return shell_.window_handle(); }

void IxoShellAppMenuHost::WindowId(int64_t* out) { *out = shell_.shell_id(); }

bool IxoShellAppMenuHost::IsIncognito() { return shell_.IsIncognito(); }

void IxoShellAppMenuHost::ShowSpaceTheme() { shell_.ShowCurrentSpaceTheme(); }

bool IxoShellAppMenuHost::NavigateSurface(bool forward) { return shell_.NavigateSurface(forward); }

ShellSurfaceServices* IxoShellAppMenuHost::SurfaceServices() {
  return shell_.params().services.surfaces;
}

ShellPreferencesHost* IxoShellAppMenuHost::PreferenceServices() {
  return shell_.params().services.preferences;
}

HWND IxoShellAppMenuHost::AddressFieldWindow() {
  IxoOmniboxSessionAccess* session = shell_.omnibox_session();
  if (HWND field = session ? session->MainField() : nullptr; field && GetFocus() == field) {
    return field;
  }
  PaneChrome* panes = shell_.pane_chrome();
  return panes ? panes->AddressFieldHwnd() : nullptr;
}

void IxoShellAppMenuHost::FocusOmnibox() { shell_.address_field().BeginEdit(); }

bool IxoShellAppMenuHost::IsReaderTab() {
  EngineWindowCache* cache = WindowCache();
  const WindowSnapshotTab* tab = cache ? cache->ActiveTab(shell_.ActiveBrowserId()) : nullptr;
  return tab && tab->reader_surface;
}

void IxoShellAppMenuHost::ToggleSidecar() {
  ShellSurfaceServices* surfaces = SurfaceServices();
  const int tab = SidebarActiveTab();
  if (!shell_.ChatAvailable() || !surfaces || tab <= 0) return;
  surfaces->ToggleSidecar(tab);
}

bool IxoShellAppMenuHost::DismissActiveTabSurface() {
  ShellSurfaceServices* surfaces = SurfaceServices();
  const ixo_framework::WindowId browser = shell_.ActiveBrowserId();
  const ixo_framework::WindowId surface =
      surfaces && browser > 0 ? surfaces->FocusedSurfaceWindow(browser) : 0;
  return surface > 0 && surface != browser && surfaces->DismissSurface(surface);
}

void IxoShellAppMenuHost::ToggleReader(bool fromAccelerator) {
  if (IxoShellWindowMenus* menus = shell_.menus()) {
    menus->press().ToggleActiveReader(fromAccelerator ? "shortcut" : "view_menu");
  }
}

void IxoShellAppMenuHost::ToggleDownloads() {
  if (IxoShellWindowMenus* menus = shell_.menus()) menus->popovers().ToggleDownloads();
}

void IxoShellAppMenuHost::ToggleLibrary() { ToggleLibraryOverlay(&shell_); }

void IxoShellAppMenuHost::ToggleSearchTabs() {
  if (IxoShellWindowMenus* menus = shell_.menus()) {
    menus->popovers().access().ToggleSearchTabs(shell_.window_handle());
  }
}

bool IxoShellAppMenuHost::CloseSelectedTabs() {
  IxoShellWindowMenus* menus = shell_.menus();
  return menus && menus->row_commands().CloseSelectedTabs();
}

bool IxoShellAppMenuHost::CopySelectedLinks() {
  IxoShellWindowMenus* menus = shell_.menus();
  return menus && menus->row_commands().CopySelectedTabUrls();
}

void IxoShellAppMenuHost::PickSpaceIcon() {
  if (IxoShellWindowMenus* menus = shell_.menus()) {
    menus->spaces().PickSpaceIcon(shell_.CurrentSpaceId());
  }
}

ShellSpaceServices* IxoShellAppMenuHost::SpaceServices() { return shell_.params().services.spaces; }

ShellAppServices* IxoShellAppMenuHost::AppServices() { return shell_.params().services.app; }

ixo_framework::IxoFramework* IxoShellAppMenuHost::Framework() { return shell_.Framework(); }

EngineWindowCache* IxoShellAppMenuHost::WindowCache() { return shell_.params().cache; }

void IxoShellAppMenuHost::ActiveBrowserId(int64_t* out) { *out = shell_.ActiveBrowserId(); }

int IxoShellAppMenuHost::SidebarActiveTab() {
  if (IxoSidebarViewAccess* view = ViewOf(shell_)) return view->ActiveTabId();
  EngineWindowCache* cache = WindowCache();
  const WindowSnapshotTab* tab = cache ? cache->ActiveTab(shell_.ActiveBrowserId()) : nullptr;
  return tab ? static_cast<int>(tab->tab_id) : 0;
}

void IxoShellAppMenuHost::SidebarActiveTabId(int* out) { *out = SidebarActiveTab(); }

void IxoShellAppMenuHost::FocusedWindowId(int64_t* out) { *out = shell_.FocusedSurfaceId(); }

void IxoShellAppMenuHost::ActiveTabId(int* out) { *out = SidebarActiveTab(); }

void IxoShellAppMenuHost::SpaceId(std::string* out) { *out = shell_.CurrentSpaceId(); }

void IxoShellAppMenuHost::Palette(IxoPalette* out) { shell_.CurrentPalette(out); }

int IxoShellAppMenuHost::Scale(int px) { return shell_.Scale(px); }

void IxoShellAppMenuHost::FocusPage() {
  // The Library over the window keeps the keys (its search field, when shown).
  if (FocusLibrarySearch(&shell_)) return;
  if (HWND page = shell_.host().presented_handle()) {
    shell_.set_focus_in_active_browser(true);
    SetFocus(page);
    ixo_framework::IxoFramework* framework = Framework();
    const int64_t active = shell_.ActiveBrowserId();
    if (framework && active > 0) framework->NotifyWindowFocus(active, true);
  }
}

void IxoShellAppMenuHost::SyncAddressField() { shell_.address_field().Sync(); }

void IxoShellAppMenuHost::AddressState(struct AddressState* out) {
  *out = {};
  if (IxoSidebarViewAccess* view = ViewOf(shell_)) out->pageUrl = Utf8ToWide(view->CurrentUrl());
}

void IxoShellAppMenuHost::SidebarTabs(std::vector<SidebarTabEntry>* out) {
  out->clear();
  IxoSidebarViewAccess* view = ViewOf(shell_);
  if (!view) return;
  for (const SidebarTabRow& row : view->TabRows()) {
    if (row.panes.empty()) continue;
    out->push_back({row.panes.front().tabId, row.panes.front().title, row.active});
  }
}

bool IxoShellAppMenuHost::IsReadablePage() {
  IxoSidebarViewAccess* view = ViewOf(shell_);
  return view && view->ActiveTabId() > 0 && IsReaderCandidateUrl(view->CurrentUrl());
}

bool IxoShellAppMenuHost::IsAgentDriven() { return shell_.IsAgentDriven(); }

void IxoShellAppMenuHost::AgentTasks(std::vector<AgentSpaceSummary>* out) {
  out->clear();
  ShellPresentationServices* presentation = shell_.params().services.presentation;
  if (shell_.IsAgentWindow() || IsIncognito() || !presentation) return;
  presentation->AgentSummaries(out, shell_.shell_id());
}

bool IxoShellAppMenuHost::SwitchSpace(const std::string& spaceId) {
  return shell_.SwitchSpace(spaceId) != 0;
}

void IxoShellAppMenuHost::NewTab() {
  // The address field's command: with "new tab opens the field" it opens the
  // floating field, else the tab it opens is placed and noted for undo.
  if (IxoOmniboxSessionAccess* session = shell_.omnibox_session()) {
    session->NewTabCommand();
    return;
  }
  const int64_t active = shell_.ActiveBrowserId();
  if (ixo_framework::IxoFramework* framework = Framework(); framework && active > 0) {
    // An engine without its own new-tab operation opens the new tab page.
    if (framework->NewTab(active, nullptr) <= 0) {
      framework->OpenUrlInNewTab(active, "chrome://newtab/");
    }
  }
}

bool IxoShellAppMenuHost::CanAddToSplit() {
  return ixo_client::CanAddToSplit(IsAgentDriven(), WindowCache(), shell_.ActiveBrowserId(),
                                   SidebarActiveTab());
}

bool IxoShellAppMenuHost::CanClearTabs() {
  ShellCommandsHost* commands = shell_.commands();
  const int64_t active = shell_.ActiveBrowserId();
  return !IsAgentDriven() && commands && active > 0 && commands->CanClearTabs(active);
}

bool IxoShellAppMenuHost::CanUndo() {
  ShellCommandsHost* commands = shell_.commands();
  return !IsAgentDriven() && commands && commands->CanUndo(shell_.shell_id());
}

void IxoShellAppMenuHost::PlaceTabById(ixo_framework::WindowId window,
                                       ixo_framework::TabId tab) {
  ixo_framework::IxoFramework* framework = Framework();
  IxoShellWindowHosts* hosts = shell_.hosts();
  if (!framework || !hosts || window <= 0 || tab <= 0) return;
  ixo_framework::WindowSnapshot snapshot;
  if (!GetEngineWindowSnapshot(framework, window, &snapshot)) return;
  for (size_t i = 0; i < snapshot.tabs.size(); ++i) {
    if (snapshot.tabs[i].tab_id == tab) {
      hosts->PlaceNewTab(window, static_cast<int>(i));
      return;
    }
  }
}

bool IxoShellAppMenuHost::CanRedo() {
  ShellCommandsHost* commands = shell_.commands();
  return !IsAgentDriven() && commands && commands->CanRedo(shell_.shell_id());
}

void IxoShellAppMenuHost::UndoMenuText(std::wstring* out, bool redo) {
  ShellCommandsHost* commands = shell_.commands();
  *out = commands ? commands->UndoRedoMenuLabel(shell_.shell_id(), redo) : std::wstring();
}

bool IxoShellAppMenuHost::CaptureFullPage() {
  return CanCapturePage(&shell_) && StartPageCapture(&shell_, kCaptureModeFull);
}

void IxoShellAppMenuHost::CaptureArea(bool mode) {
  if (CanCapturePage(&shell_)) StartPageCapture(&shell_, mode ? kCaptureModeArea : kCaptureModeFull);
}

void IxoShellAppMenuHost::SplitWithNewTab() {
  ixo_framework::IxoFramework* framework = Framework();
  IxoSidebarViewAccess* view = ViewOf(shell_);
  const int64_t active = shell_.ActiveBrowserId();
  if (!CanAddToSplit() || !framework || !view || active <= 0) return;
  const int tab = SidebarActiveTab();
  ixo_framework::TabId opened = 0;
  framework->OpenTab(&opened, active, "");
  if (opened <= 0) return;
  framework->ActivateTab(active, tab);
  view->MoveSplitPane(active, tab, opened);
}

void IxoShellAppMenuHost::SelectAdjacentTab(int direction) {
  if (IxoSidebarViewAccess* view = ViewOf(shell_)) {
    view->SelectAdjacentTab(direction);
    return;
  }
  // Without a sidebar view: the engine's tab order.
  ixo_framework::IxoFramework* framework = Framework();
  ixo_framework::WindowSnapshot snapshot;
  if (!framework || !GetEngineWindowSnapshot(framework, shell_.ActiveBrowserId(), &snapshot) ||
      snapshot.tabs.empty()) {
    return;
  }
  const int count = static_cast<int>(snapshot.tabs.size());
  int current = 0;
  for (int i = 0; i < count; ++i) {
    if (snapshot.tabs[i].active) current = i;
  }
  const int next = ((current + direction) % count + count) % count;
  framework->ActivateTab(snapshot.window_id, snapshot.tabs[next].tab_id);
}

void IxoShellAppMenuHost::ToggleSidebar(bool revealFloating) {
  IxoShellWindowHosts* hosts = shell_.hosts();
  if (!hosts) return;
  const bool hidden = hosts->sidebar_hidden();
  if (!revealFloating || hidden) {
    hosts->SetSidebarHidden(!hidden);
    return;
  }
  POINT cursor{};
  RECT sidebar = hosts->ComputeLayout(false).sidebar;
  HWND hwnd = shell_.window_handle();
  bool over = false;
  if (hwnd && GetCursorPos(&cursor)) {
    ScreenToClient(hwnd, &cursor);
    over = PtInRect(&sidebar, cursor) != FALSE;
  }
  hosts->SetSidebarHidden(true);
  // The pointer was over the sidebar: it stays reachable where it was.
  if (over && hosts->sidebar_hidden() && hosts->floating().window() &&
      !hosts->floating().revealed()) {
    hosts->floating().SetRevealed(true, false);
  }
}

void IxoShellAppMenuHost::OpenFeedback() { shell_.OpenFeedback(); }

bool IxoShellAppMenuHost::CloseLastIncognitoTab() { return shell_.CloseIncognitoIfLastTab(); }

void IxoShellAppMenuHost::CloseCurrentIncognitoSpace() { shell_.CloseCurrentIncognitoSpace(); }

void IxoShellAppMenuHost::OpenCreateSpace() {
  IxoShellWindowHosts* hosts = shell_.hosts();
  if (hosts && hosts->strip()) hosts->strip()->OpenCreateSpaceFlyout();
}

void IxoShellAppMenuHost::RunEngineMenuAction(const std::string& action) {
  ixo_framework::IxoFramework* framework = Framework();
  HWND hwnd = shell_.window_handle();
  const int64_t focused = shell_.ActiveBrowserId();
  IxoShellWindowHosts* hosts = shell_.hosts();
  if (!framework || !hwnd || focused <= 0 || !hosts) return;
  RECT button = hosts->ComputeLayout(false).appMenu;
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&button), 2);
  framework->Op87(focused, action.c_str(), button.left, button.top, button.right - button.left,
                  button.bottom - button.top);
}

bool IxoShellAppMenuHost::IsSidebarShown() {
  IxoShellWindowHosts* hosts = shell_.hosts();
  return hosts ? !hosts->sidebar_hidden() : !shell_.sidebar_hidden();
}

}  // namespace ixo_client
