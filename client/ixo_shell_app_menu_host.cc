/*
 * Connects one shell window's application menu to the objects that do the work: the shell and its
 * hosts, the engine framework, the window cache and the services in the shell's params. Pointers
 * are looked up when a method runs and tested before use, so a command without its service does
 * nothing. Queries about tabs have several answers: the sidebar's active tab, the tab of a focused
 * side surface, or that of the focused pane. Commands that change tabs ask the matching Can method
 * again when they run, since the state may have changed after the menu read it.
 */
#include "ixo_shell_app_menu_host.h"

#include "ixo_bookmark_manager.h"
#include "ixo_engine_window_cache.h"
#include "ixo_history_page.h"
#include "ixo_incognito_close.h"
#include "ixo_json_value.h"
#include "ixo_json_writer.h"
#include "ixo_library_overlay.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_page_screenshot.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_address_field.h"
#include "ixo_shell_services.h"
#include "ixo_shell_surface_services.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_popovers.h"
#include "ixo_shell_window_press.h"
#include "ixo_shell_window_row_commands.h"
#include "ixo_shell_window_space_commands.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_space_manager.h"
#include "ixo_text_conversion.h"
#include "ixo_updater.h"
#include "ixo_url_display.h"

namespace ixo_client {

using ixo_framework::TabId;

namespace {

// Null covers both a shell without hosts and hosts without a sidebar view, so callers need a
// single test.
IxoSidebarViewAccess* ViewOf(IxoShellWindow& shell) {
  return shell.hosts() ? shell.hosts()->sidebar_view() : nullptr;
}

}  // namespace

IxoShellAppMenuHost::IxoShellAppMenuHost(IxoShellWindowMenus& menus) : IxoShellMenuShared(menus) {}

// This is the shell's own id, the one undo, redo and the agent list are asked with. Engine and
// cache calls take ActiveBrowserId() or SpaceEngineWindow() instead, so the two must not be
// swapped.
void IxoShellAppMenuHost::WindowId(int64_t* out) { *out = shell().shell_id(); }

bool IxoShellAppMenuHost::IsIncognito() { return shell().IsIncognito(); }

void IxoShellAppMenuHost::ShowSpaceTheme() { shell().ShowCurrentSpaceTheme(); }

bool IxoShellAppMenuHost::NavigateSurface(bool forward) { return shell().NavigateSurface(forward); }

ShellSurfaceServices* IxoShellAppMenuHost::SurfaceServices() {
  return shell().params().services.surfaces;
}

ShellPreferencesHost* IxoShellAppMenuHost::PreferenceServices() {
  return shell().params().services.preferences;
}

HWND IxoShellAppMenuHost::AddressFieldWindow() {
  IxoOmniboxSessionAccess* session = shell().omnibox_session();
  return session ? session->MainField() : nullptr;
}

void IxoShellAppMenuHost::FocusOmnibox() {
  // Runs before the popup test, so the remembered side surface is dropped even when the method
  // returns early with the suggestions left open.
  shell().ForgetSurfaceFocus();
  // The keys already in the field stay with its open suggestions.
  IxoOmniboxSessionAccess* session = shell().omnibox_session();
  if (session && session->IsPopupVisible(true)) return;
  shell().FocusOmnibox();
}

// Without a view the tab is 0, and the tab > 0 test ends the expression before view->CurrentUrl()
// is reached. Keep that order, since it is the only null check on view here.
bool IxoShellAppMenuHost::IsReaderTab() {
  ShellSurfaceServices* surfaces = SurfaceServices();
  IxoSidebarViewAccess* view = ViewOf(shell());
  const int tab = view ? view->ActiveTabId() : 0;
  return surfaces && tab > 0 && surfaces->IsReaderTab(tab, view->CurrentUrl());
}

void IxoShellAppMenuHost::ToggleSidecar() {
  ShellSurfaceServices* surfaces = SurfaceServices();
  // SidebarActiveTab() can fall back to the window cache, so this works without a sidebar view.
  // ToggleReader needs the view because it also passes the URL.
  const int tab = SidebarActiveTab();
  if (!shell().ChatAvailable() || !surfaces || tab <= 0) return;
  surfaces->ToggleSidecar(tab);
}

bool IxoShellAppMenuHost::DismissActiveTabSurface() { return shell().DismissActiveTabSurface(); }

void IxoShellAppMenuHost::ToggleReader(bool fromAccelerator) {
  // The tab the sidebar shows as active, as the view menu's reader state reads it.
  ShellSurfaceServices* surfaces = SurfaceServices();
  IxoSidebarViewAccess* view = ViewOf(shell());
  // A missing view gives tab 0, and the return below then also protects the view->CurrentUrl()
  // call. Tab and URL come from the same view so that they describe the same page.
  const int tab = view ? view->ActiveTabId() : 0;
  if (!surfaces || tab <= 0) return;
  surfaces->ToggleReaderView(tab, view->CurrentUrl(), fromAccelerator ? "shortcut" : "view_menu");
}

void IxoShellAppMenuHost::ToggleDownloads() {
  menus_.popovers().ToggleDownloads();
}

void IxoShellAppMenuHost::ToggleLibrary() { ToggleLibraryOverlay(&shell()); }

void IxoShellAppMenuHost::ToggleSearchTabs() {
  menus_.popovers().access().ToggleSearchTabs(shell().window_handle());
}

bool IxoShellAppMenuHost::CloseSelectedTabs() {
  return menus_.row_commands().CloseSelectedTabs();
}

bool IxoShellAppMenuHost::CopySelectedLinks() {
  return menus_.row_commands().CopySelectedTabUrls();
}

// Needs a window to anchor to and a current Space; without either nothing opens. The same spaceId
// is used to find the pip and to open the picker.
void IxoShellAppMenuHost::PickSpaceIcon() {
  const std::string spaceId = shell().CurrentSpaceId();
  if (!shell().window_handle() || spaceId.empty()) return;
  // Over the Space's pip when the strip shows it, else at the menu's button.
  RECT anchor{};
  const bool fromPip = menus_.spaces().SpacePipScreenRect(spaceId, &anchor);
  // The layout's rectangle is converted because the picker is given a screen rectangle on both
  // paths. fromPip tells it which of the two anchors it got.
  if (!fromPip) anchor = menus_.ToScreen(menus_.Layout().appMenu);
  menus_.spaces().PickSpaceIcon(spaceId, anchor, fromPip);
}

ShellSpaceServices* IxoShellAppMenuHost::SpaceServices() { return shell().params().services.spaces; }

ShellAppServices* IxoShellAppMenuHost::AppServices() { return shell().params().services.app; }

EngineWindowCache* IxoShellAppMenuHost::WindowCache() { return shell().params().cache; }

void IxoShellAppMenuHost::ActiveBrowserId(int64_t* out) { *out = shell().ActiveBrowserId(); }

// The cache is asked only when there is no sidebar view. A view that reports 0 is taken at its
// word, so 0 means no active tab and callers test for tab <= 0.
int IxoShellAppMenuHost::SidebarActiveTab() {
  if (IxoSidebarViewAccess* view = ViewOf(shell())) return view->ActiveTabId();
  EngineWindowCache* cache = WindowCache();
  const WindowSnapshotTab* tab = cache ? cache->ActiveTab(shell().ActiveBrowserId()) : nullptr;
  return tab ? static_cast<int>(tab->tab_id) : 0;
}

void IxoShellAppMenuHost::SidebarActiveTabId(int* out) { *out = SidebarActiveTab(); }

void IxoShellAppMenuHost::FocusedWindowId(int64_t* out) { *out = shell().FocusedSurfaceId(); }

// Fills in the tab of whichever surface has the focus. With active browser 5 and focused surface 5
// the sidebar answers; with focused surface 8 the cache is asked for window 8's active tab, and an
// unknown window gives 0.
void IxoShellAppMenuHost::ActiveTabId(int* out) {
  // A focused side surface is what the tab commands act on.
  const int64_t active = shell().ActiveBrowserId();
  const int64_t focused = shell().FocusedSurfaceId();
  if (focused == active) {
    *out = SidebarActiveTab();
    return;
  }
  EngineWindowCache* cache = WindowCache();
  const WindowSnapshotTab* tab = cache ? cache->ActiveTab(focused) : nullptr;
  *out = tab ? static_cast<int>(tab->tab_id) : 0;
}

// Forwards to the overload above so that both forms give the same tab. ActivePageTabId()
// deliberately calls the base class's version instead.
int32_t IxoShellAppMenuHost::ActiveTabId() {
  int tab = 0;
  ActiveTabId(&tab);
  return tab;
}

void IxoShellAppMenuHost::SpaceId(std::string* out) { *out = shell().CurrentSpaceId(); }

void IxoShellAppMenuHost::Palette(IxoPalette* out) { shell().CurrentPalette(out); }

int IxoShellAppMenuHost::Scale(int px) { return shell().Scale(px); }

void IxoShellAppMenuHost::FocusPage() {
  // The Library over the window keeps the keys (its search field, when shown).
  if (FocusLibrarySearch(&shell())) return;
  const int64_t active = shell().ActiveBrowserId();
  // With the focus on a side surface the shell moves it back to the page. The steps below are for
  // the case where the active browser is already the focused surface.
  if (shell().FocusedSurfaceId() != active) {
    shell().FocusPage();
    return;
  }
  ixo_framework::IxoFramework* framework = Framework();
  HWND page = shell().host().presented_handle();
  // The presented handle may belong to a window that has been destroyed, so IsWindow is asked
  // before the focus is moved to it.
  if (!framework || !page || !IsWindow(page)) return;
  // The flag is set before SetFocus because SetFocus sends focus messages synchronously, and
  // handlers that run during the call then already find it set. The engine is told last, once the
  // focus has moved.
  shell().set_focus_in_active_browser(true);
  SetFocus(page);
  framework->NotifyWindowFocus(active, true);
}

void IxoShellAppMenuHost::SyncAddressField() {
  if (IxoShellAddressField* field = shell().address_field()) field->Sync();
}

// The output is reset first, so without a session the caller gets a cleared state and not what the
// struct held before. The struct keyword is needed because the method's name hides the type's.
void IxoShellAppMenuHost::AddressState(struct AddressState* out) {
  *out = {};
  IxoOmniboxSessionAccess* session = shell().omnibox_session();
  if (!session) return;
  out->pageUrl = session->PageUrl();
  // Back, forward and loading, as the toolbar shows them.
  EngineWindowCache* cache = WindowCache();
  // The slots are 0 for back, 1 for forward and 2 for loading; NavigationState() reads the first
  // two by the same positions. A window the cache does not hold leaves them cleared.
  if (const ixo_framework::WindowSnapshot* page =
          cache ? cache->Find(shell().ActiveBrowserId()) : nullptr) {
    out->flags[0] = page->can_go_back;
    out->flags[1] = page->can_go_forward;
    out->flags[2] = page->loading;
  }
  // Loading is true when either source says so: a cached false with a session that reports loading
  // gives true.
  out->flags[2] = out->flags[2] || session->IsActiveTabLoading();
}

// Gives one entry for each row that has panes, not one for each tab. A split row with panes 7 and
// 9 is listed once, as tab 7 with that pane's title.
void IxoShellAppMenuHost::SidebarTabs(std::vector<SidebarTabEntry>* out) {
  out->clear();
  IxoSidebarViewAccess* view = ViewOf(shell());
  if (!view) return;
  for (const SidebarTabRow& row : view->TabRows()) {
    if (row.panes.empty()) continue;
    out->push_back({row.panes.front().tabId, row.panes.front().title, row.active});
  }
}

// Judges by the active tab's URL alone and does not look at the page's content. The ActiveTabId()
// test keeps an empty sidebar from counting as readable.
bool IxoShellAppMenuHost::IsReadablePage() {
  IxoSidebarViewAccess* view = ViewOf(shell());
  return view && view->ActiveTabId() > 0 && IsReaderCandidateUrl(view->CurrentUrl());
}

// The list is emptied before the early return, so a window that lists no agents hands back an
// empty list and not the caller's old entries.
void IxoShellAppMenuHost::AgentTasks(std::vector<AgentSpaceSummary>* out) {
  out->clear();
  ShellPresentationServices* presentation = shell().params().services.presentation;
  // An incognito window lists none; an incognito Space in a regular window
  // keeps the window's agents.
  if (shell().IsAgentWindow() || shell().params().incognito || !presentation) return;
  presentation->AgentSummaries(out, shell().shell_id());
}

bool IxoShellAppMenuHost::SwitchSpace(const std::string& spaceId) {
  return shell().SwitchSpace(spaceId) != 0;
}

void IxoShellAppMenuHost::NewTab() {
  // The address field's command: with "new tab opens the field" it opens the
  // floating field, else the tab it opens is placed and noted for undo.
  if (IxoOmniboxSessionAccess* session = shell().omnibox_session()) session->NewTabCommand();
}

bool IxoShellAppMenuHost::CanAddToSplit() {
  // The ixo_client:: qualifier reaches the free function. Unqualified, the name would find this
  // member, which takes no arguments.
  return ixo_client::CanAddToSplit(IsAgentDriven(), WindowCache(), shell().ActiveBrowserId(),
                                   SidebarActiveTab());
}

// ClearAllTabs() asks this again before it acts, so the menu item and the command follow one rule:
// not in an agent-driven window, and only with an active browser.
bool IxoShellAppMenuHost::CanClearTabs() {
  ShellCommandsHost* commands = shell().commands();
  const int64_t active = shell().ActiveBrowserId();
  return !IsAgentDriven() && commands && active > 0 && commands->CanClearTabs(active);
}

bool IxoShellAppMenuHost::CanUndo() {
  ShellCommandsHost* commands = shell().commands();
  return !IsAgentDriven() && commands && commands->CanUndo(shell().shell_id());
}

void IxoShellAppMenuHost::PlaceTabById(ixo_framework::WindowId window,
                                       ixo_framework::TabId tab) {
  ixo_framework::IxoFramework* framework = Framework();
  IxoShellWindowHosts* hosts = shell().hosts();
  if (!framework || !hosts || window <= 0 || tab <= 0) return;
  ixo_framework::WindowSnapshot snapshot;
  // Takes a snapshot from the engine and not from the window cache, which may not hold a tab
  // opened a moment ago.
  if (!GetEngineWindowSnapshot(framework, window, &snapshot)) return;
  for (const ixo_framework::WindowSnapshotTab& record : snapshot.tabs) {
    if (record.tab_id == tab) {
      // PlaceNewTab takes the tab's index in the window, not its id, which is why the snapshot is
      // searched. A tab that is no longer there is left alone.
      hosts->PlaceNewTab(window, record.index);
      return;
    }
  }
}

bool IxoShellAppMenuHost::CanRedo() {
  ShellCommandsHost* commands = shell().commands();
  return !IsAgentDriven() && commands && commands->CanRedo(shell().shell_id());
}

void IxoShellAppMenuHost::UndoMenuText(std::wstring* out, bool redo) {
  ShellCommandsHost* commands = shell().commands();
  *out = commands ? commands->UndoRedoMenuLabel(shell().shell_id(), redo) : std::wstring();
}

bool IxoShellAppMenuHost::CaptureFullPage() {
  // The page an agent drives is not the user's to take.
  return !IsAgentDriven() && CanCapturePage(&shell()) &&
         StartPageCapture(&shell(), kCaptureModeFull);
}

void IxoShellAppMenuHost::CaptureArea(bool mode) {
  if (IsAgentDriven() || !CanCapturePage(&shell())) return;
  // True selects the area capture and false the full page, so CaptureArea(false) starts the same
  // capture as CaptureFullPage().
  StartPageCapture(&shell(), mode ? kCaptureModeArea : kCaptureModeFull);
}

void IxoShellAppMenuHost::SplitWithNewTab() {
  ixo_framework::IxoFramework* framework = Framework();
  IxoSidebarViewAccess* view = ViewOf(shell());
  const int64_t active = shell().ActiveBrowserId();
  if (!CanAddToSplit() || !framework) return;
  // Read before OpenTab, because the new tab may become the active one and the split has to be
  // made with the tab that was showing until then.
  const int tab = SidebarActiveTab();
  // With new tabs opening the address bar, the floating bar opens and the
  // tab it commits joins the split.
  IxoOmniboxSessionAccess* session = shell().omnibox_session();
  if (session && session->OpenFloatingForSplit(tab)) return;
  if (!view || active <= 0) return;
  // Starts at 0 so that a failed open, which leaves no valid id, is caught by the test below and
  // the split stays untouched.
  ixo_framework::TabId opened = 0;
  framework->OpenTab(&opened, active, "");
  if (opened <= 0) return;
  // The original tab is activated again before the panes are joined, so the split is built around
  // it and not around the tab just opened.
  framework->ActivateTab(active, tab);
  view->MoveSplitPane(active, tab, opened);
}

void IxoShellAppMenuHost::SelectAdjacentTab(int direction) {
  if (IxoSidebarViewAccess* view = ViewOf(shell())) view->SelectAdjacentTab(direction);
}

// With revealFloating false this is a plain toggle. With true, a hidden sidebar is shown, while a
// shown one is hidden and may then come back as the floating sidebar.
void IxoShellAppMenuHost::ToggleSidebar(bool revealFloating) {
  IxoShellWindowHosts* hosts = shell().hosts();
  if (!hosts) return;
  const bool hidden = hosts->sidebar_hidden();
  if (!revealFloating || hidden) {
    hosts->SetSidebarHidden(!hidden);
    return;
  }
  // Asked before hiding, because afterwards the sidebar is no longer under the pointer and the
  // answer would be lost.
  const bool over = shell().IsCursorOverSidebar();
  hosts->SetSidebarHidden(true);
  // The pointer was over the sidebar: it stays reachable where it was.
  if (over && hosts->sidebar_hidden() && hosts->floating().window() &&
      !hosts->floating().revealed()) {
    hosts->floating().SetRevealed(true, false);
  }
}

void IxoShellAppMenuHost::OpenFeedback() {
  ShellAppServices* app = AppServices();
  // A report is about the page the window shows.
  if (!app || SpaceEngineWindow() <= 0) return;
  IxoSidebarViewAccess* view = menus_.SidebarView();
  std::string url;
  std::string title;
  if (view) {
    // Only the active row's first pane is used, so for a split the report names that pane. The
    // loop stops at the first active row that has panes.
    for (const SidebarTabRow& row : view->TabRows()) {
      if (!row.active || row.panes.empty()) continue;
      url = WideToUtf8(row.panes.front().url);
      title = WideToUtf8(row.panes.front().title);
      break;
    }
    // Covers a sidebar with no active row and an active pane without a URL. The title is not
    // filled in here, so it may stay empty beside a URL.
    if (url.empty()) url = view->CurrentUrl();
  }
  base::DictValue page;
  // The dictionary has no 64-bit integer type, so the id travels as a double, which is exact for
  // whole numbers up to 2 to the 53rd.
  page.Set("browserId", static_cast<double>(SpaceEngineWindow()));
  page.Set("url", url);
  page.Set("title", title);
  page.Set("incognito", IsIncognito());
  // If the page cannot be written as JSON, an empty object is sent, so the form still opens, only
  // without page details.
  app->OpenFeedback(ShellWindowId(), WriteJsonToString(page, kJsonDepthLimit).value_or("{}"));
}

bool IxoShellAppMenuHost::CloseLastIncognitoTab() { return shell().CloseIncognitoIfLastTab(); }

void IxoShellAppMenuHost::CloseCurrentIncognitoSpace() { shell().CloseCurrentIncognitoSpace(); }

void IxoShellAppMenuHost::OpenCreateSpace() {
  IxoShellWindowHosts* hosts = shell().hosts();
  if (hosts && hosts->strip()) hosts->strip()->OpenCreateSpaceFlyout();
}

// No menu item carries an engine action: the extensions submenu runs the
// extension's own action (ShowExtensionAction).
void IxoShellAppMenuHost::RunEngineMenuAction(const std::string& action) {
  ixo_framework::IxoFramework* framework = Framework();
  HWND hwnd = shell().window_handle();
  const int64_t focused = shell().FocusedSurfaceId();
  // The action goes to the focused surface, which may be a side surface and not the page. Without
  // a valid one nothing runs.
  if (!framework || !hwnd || focused <= 0) return;
  const RECT button = menus_.ToScreen(menus_.Layout().appMenu);
  // The engine is given left, top, width and height, not the four edges: a button from x 100 to x
  // 132 is passed as 100 with width 32.
  framework->Op87(focused, action.c_str(), button.left, button.top, button.right - button.left,
                  button.bottom - button.top);
}

bool IxoShellAppMenuHost::IsSidebarShown() {
  IxoShellWindowHosts* hosts = shell().hosts();
  // The hosts' state wins when they exist; the shell's own flag is used only without them. Both
  // say hidden, so both are negated.
  return hosts ? !hosts->sidebar_hidden() : !shell().sidebar_hidden();
}


// --- What the menu and the commands read and run besides

ShellCommandsHost* IxoShellAppMenuHost::Commands() { return menus_.shell().commands(); }

// A side panel beside the page is a pane of its own: what it shows has the
// focus, so the page commands act on it.
ixo_framework::WindowId IxoShellAppMenuHost::FocusedPaneWindow() {
  IxoShellWindow& shell = menus_.shell();
  const ixo_framework::WindowId page = SpaceEngineWindow();
  ShellSurfaceServices* surfaces = shell.params().services.surfaces;
  // Returns the page's window, which may itself be 0 or less, unless a side panel has the focus.
  // Callers therefore still check the result.
  if (page <= 0 || !surfaces || !shell.IsSidePanelFocused()) return page;
  const ixo_framework::WindowId panel = surfaces->VisiblePanelWindowFor(page);
  // The panel can have the focus without a visible engine window of its own; the page then stays
  // the target.
  return panel > 0 ? panel : page;
}

int32_t IxoShellAppMenuHost::ActivePageTabId() {
  const ixo_framework::WindowId pane = FocusedPaneWindow();
  // The page's own active tab, as the engine has it.
  if (pane == SpaceEngineWindow()) return IxoShellMenuShared::ActiveTabId();
  const ixo_framework::WindowSnapshot* snapshot = CachedWindow(pane);
  if (!snapshot) return 0;
  // For a side panel the active tab is searched for in the cached snapshot. A window that is not
  // cached, or has no active tab, gives 0.
  for (const auto& tab : snapshot->tabs) {
    if (tab.active) return tab.tab_id;
  }
  return 0;
}

bool IxoShellAppMenuHost::PaneBackForward(bool forward) {
  // Closing an open peek uses up the command, whichever direction was asked for, so nothing
  // navigates in the same step.
  if (menus_.ClosePartnerPanePeek()) return true;
  ixo_framework::IxoFramework* framework = Framework();
  const ixo_framework::WindowId pane = FocusedPaneWindow();
  // False means nothing was done here. That includes the case where the page itself is the focused
  // pane, so only a side panel is navigated by this method.
  if (!framework || pane <= 0 || pane == SpaceEngineWindow()) return false;
  if (forward) {
    framework->GoForward(pane);
  } else {
    framework->GoBack(pane);
  }
  return true;
}

void IxoShellAppMenuHost::SyncTabs() {
  const ixo_framework::WindowId window = SpaceEngineWindow();
  // Refreshes only the page's window, so later cache reads see its present tabs. Other windows'
  // entries are not asked for.
  if (EngineWindowCache* cache = menus_.shell().params().cache; cache && window > 0) {
    cache->Refresh(Framework(), window);
  }
}

std::optional<std::wstring> IxoShellAppMenuHost::CommandShortcutText(int command) {
  ShellPreferencesHost* preferences = PreferenceServices();
  if (!preferences) return std::nullopt;
  std::wstring chord = preferences->ShortcutForCommand(command);
  // An unassigned shortcut comes back as an empty string and is turned into nullopt, so callers
  // have a single case for having no text to show.
  if (chord.empty()) return std::nullopt;
  return chord;
}

bool IxoShellAppMenuHost::FolioCanSaveTab(int32_t tab) {
  SidebarModelHost* rows = menus_.SavedRows();
  return rows && rows->CanSaveForLater(SpaceEngineWindow(), tab);
}

void IxoShellAppMenuHost::FolioSaveTab(int32_t tab) {
  if (SidebarModelHost* rows = menus_.SavedRows()) rows->SaveForLater(SpaceEngineWindow(), tab);
}

void IxoShellAppMenuHost::OpenFolio() {
  if (SidebarModelHost* rows = menus_.SavedRows()) rows->OpenFolioLibrary(menus_.shell().shell_id());
}

void IxoShellAppMenuHost::ShowExtensionAction(const std::string& extensionId) {
  IxoShellWindow& shell = menus_.shell();
  ixo_framework::IxoFramework* framework = Framework();
  const ixo_framework::WindowId window = SpaceEngineWindow();
  if (!framework || window <= 0 || extensionId.empty()) return;
  // Anchored at the toolbar's extensions button, on the screen.
  RECT button = menus_.Layout().extensions;
  // A RECT is laid out as two POINTs, so a count of 2 maps both corners. The null target window
  // means screen coordinates.
  MapWindowPoints(shell.window_handle(), nullptr, reinterpret_cast<POINT*>(&button), 2);
  framework->RunExtensionAction(window, extensionId.c_str(), button.left, button.top,
                                button.right - button.left, button.bottom - button.top);
}

// Tries the Library first, then the history page's field, then the bookmark manager's. True means
// one of them took the command and the engine's find bar should not open as well.
bool IxoShellAppMenuHost::OfferFindToOverlay() {
  if (FocusLibrarySearch(&menus_.shell())) return true;
  // The history page and the bookmark manager cover the engine's page, whose
  // find bar would open out of sight; their own search is the find there.
  IxoHistoryPage* history = menus_.shell().history_page();
  IxoBookmarkManager* bookmarks = menus_.shell().bookmark_manager();
  for (HWND field : {history ? history->search_field() : nullptr,
                     bookmarks ? bookmarks->search_field() : nullptr}) {
    // A page that does not exist gives a null field, and one that is built but not showing has an
    // invisible field. Both are passed over so that the focus never lands out of sight.
    if (!field || !IsWindowVisible(field)) continue;
    SetFocus(field);
    // The range 0 to -1 selects the field's whole text, so typing replaces the last search.
    SendMessageW(field, EM_SETSEL, 0, -1);
    return true;
  }
  return false;
}

bool IxoShellAppMenuHost::OfferReloadToOverlay() {
  // F5 on the history page reloads its list: the engine's page under it
  // would reload out of sight, and the list would stay as it was.
  IxoHistoryPage* history = menus_.shell().history_page();
  // The page's own window must hold the focus. With the focus in any other window, a child such as
  // an edit field included, this returns false and the list is not reloaded.
  if (!history || !history->Hwnd() || !history->IsVisible() || GetFocus() != history->Hwnd()) {
    return false;
  }
  history->Reload();
  return true;
}

bool IxoShellAppMenuHost::IsEngineWindowCached(ixo_framework::WindowId window) {
  EngineWindowCache* cache = WindowCache();
  return cache && cache->Contains(window);
}

// What the address field shows: its page (none on the new tab page) and the
// toolbar's back and forward.
IxoAppMenuHost::NavigationStateInfo IxoShellAppMenuHost::NavigationState() {
  // The struct keyword is required, since the plain name means the method inside this class.
  // Without a session the result is an empty state with both directions off.
  struct AddressState state;
  AddressState(&state);
  NavigationStateInfo info;
  info.url = state.pageUrl;
  info.canGoBack = state.flags[0];
  info.canGoForward = state.flags[1];
  return info;
}

// The tab rows the sidebar lists.
bool IxoShellAppMenuHost::HasTabs() {
  // Built from the same list the menu shows, so rows without panes do not count and a missing
  // sidebar view means no tabs.
  std::vector<SidebarTabEntry> tabs;
  SidebarTabs(&tabs);
  return !tabs.empty();
}

// Tests the commands host, not AppServices(), because About, Settings, import, migration and
// quitting go through it.
bool IxoShellAppMenuHost::HasAppServices() { return Commands() != nullptr; }

bool IxoShellAppMenuHost::ImportOrMigrationBusy() {
  ShellCommandsHost* commands = Commands();
  return commands && commands->IsImportRunning();
}

bool IxoShellAppMenuHost::CanStartArcMigration() {
  ShellCommandsHost* commands = Commands();
  return commands && commands->CanStartArcMigration();
}

// The qualifier is what keeps this from calling itself, as the free function has the same name and
// parameters.
bool IxoShellAppMenuHost::IsUpdaterAvailable() { return ixo_client::IsUpdaterAvailable(); }

bool IxoShellAppMenuHost::UpdaterUserAction() { return CheckForUpdates(); }

void IxoShellAppMenuHost::RequestAbout() {
  if (ShellCommandsHost* commands = Commands()) commands->RequestAbout(menus_.Hwnd());
}

void IxoShellAppMenuHost::OpenSettings() {
  if (ShellCommandsHost* commands = Commands()) commands->OpenSettings();
}

bool IxoShellAppMenuHost::ChatAvailable() { return menus_.shell().ChatAvailable(); }

void IxoShellAppMenuHost::OpenBrowserImport() {
  if (ShellCommandsHost* commands = Commands()) commands->OpenImportWindow(menus_.Hwnd());
}

void IxoShellAppMenuHost::StartArcMigration() {
  if (ShellCommandsHost* commands = Commands()) commands->OpenBrowserMigration(menus_.Hwnd());
}

bool IxoShellAppMenuHost::QuitApplication() {
  ShellCommandsHost* commands = Commands();
  // False tells the caller that no quit was requested, as opposed to one that is under way.
  if (!commands) return false;
  commands->QuitForExit();
  return true;
}

void IxoShellAppMenuHost::NewWindow() {
  if (ShellCommandsHost* commands = Commands()) commands->NewWindowFromSlot(ShellWindowId());
}

void IxoShellAppMenuHost::NewIncognitoSpace() {
  if (SpaceOperationsHost* operations = menus_.Operations()) {
    operations->OpenIncognitoSpace(ShellWindowId());
  }
}

void IxoShellAppMenuHost::ShowMessage(const std::wstring& title, const std::wstring& message) {
  // The prompt needs an owner window, so a message that arrives when the window is gone is
  // dropped.
  if (HWND owner = menus_.Hwnd()) ShowMessagePrompt(owner, title.c_str(), message.c_str());
}

void IxoShellAppMenuHost::ClearAllTabs() {
  ShellCommandsHost* commands = menus_.shell().commands();
  // CanClearTabs() is asked again here because a shortcut or an open menu can reach this after the
  // answer has changed, for instance once an agent drives the window.
  if (commands && CanClearTabs()) commands->ClearAllTabs(SpaceEngineWindow());
}

void IxoShellAppMenuHost::UndoClearAllTabs() {
  ShellCommandsHost* commands = menus_.shell().commands();
  // Undoes the latest step the commands host holds for this shell window, as CanUndo() reports it;
  // no check ties it to clearing tabs.
  if (commands && CanUndo()) commands->Undo(ShellWindowId());
}

void IxoShellAppMenuHost::RedoClearAllTabs() {
  ShellCommandsHost* commands = menus_.shell().commands();
  if (commands && CanRedo()) commands->Redo(ShellWindowId());
}

void IxoShellAppMenuHost::OpenUrlRules() {
  if (ShellCommandsHost* commands = menus_.shell().commands()) {
    commands->OpenUrlRules(menus_.Hwnd());
  }
}

// --- Preferences

std::optional<IxoAppMenuHost::PreferenceState> IxoShellAppMenuHost::Preferences() {
  ShellPreferencesHost* preferences = PreferenceServices();
  // Nullopt lets the menu tell a missing service from preferences that are all off.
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

void IxoShellAppMenuHost::SetLayoutMode(int32_t mode) {
  // The range is checked before the cast to the enum below. A mode of 3 or -1 is neither stored
  // nor applied.
  if (mode < 0 || mode > 2) return;
  if (ShellPreferencesHost* preferences = PreferenceServices()) {
    preferences->SetLayoutMode(mode);
  }
  // Applied to this window even without a preferences service; the choice is then simply not
  // stored.
  menus_.shell().SetLayoutMode(static_cast<IxoShellLayoutMode>(mode));
}

void IxoShellAppMenuHost::SetAppearanceChoice(int32_t choice) {
  if (ShellPreferencesHost* preferences = PreferenceServices()) {
    preferences->SetAppearanceChoice(choice);
  }
}

void IxoShellAppMenuHost::SetAlwaysShowBookmarkBar(bool on) {
  if (ShellPreferencesHost* preferences = PreferenceServices()) {
    preferences->SetAlwaysShowBookmarkBar(on);
  }
}

void IxoShellAppMenuHost::SetShowBookmarkBarOnNewTabPage(bool on) {
  if (ShellPreferencesHost* preferences = PreferenceServices()) {
    preferences->SetShowBookmarkBarOnNewTabPage(on);
  }
}

void IxoShellAppMenuHost::SetAgentSpaceAutoView(bool on) {
  if (ShellPreferencesHost* preferences = PreferenceServices()) {
    preferences->SetAgentSpaceAutoView(on);
  }
}

// --- Spaces and profiles

std::vector<AppMenuSpaceRecord> IxoShellAppMenuHost::ListSpaceRecords() {
  std::vector<AppMenuSpaceRecord> records;
  // Lists the Spaces the menus show. StoredSpaceProfiles() asks the operations host, whose list
  // may be longer.
  for (const SpaceSummary& s : menus_.SpaceList()) {
    // The values are matched by position, so a change to the order of the record's fields has to
    // be repeated here.
    records.push_back({s.id, s.name, s.profile_id, s.icon_text});
  }
  return records;
}

std::vector<std::string> IxoShellAppMenuHost::StoredSpaceProfiles() {
  std::vector<std::string> profiles;
  SpaceOperationsHost* operations = menus_.Operations();
  if (!operations) return profiles;
  // The operations' own list: the visible Spaces and those sync hid.
  for (const SpaceSummary& s : operations->AllSpaces()) profiles.push_back(s.profile_id);
  return profiles;
}

std::string IxoShellAppMenuHost::DefaultSpaceId() {
  SpaceOperationsHost* operations = menus_.Operations();
  return operations ? operations->DefaultSpaceId() : std::string();
}

bool IxoShellAppMenuHost::CanDeleteSpace(const std::string& spaceId) {
  SpaceOperationsHost* operations = menus_.Operations();
  // False stands both for a refusal and for missing operations. The rename, delete and profile
  // calls below answer the same way.
  return operations && operations->CanDeleteSpace(spaceId);
}

std::vector<std::string> IxoShellAppMenuHost::ProfileLines() {
  SpaceOperationsHost* operations = menus_.Operations();
  return operations ? operations->ProfileLines() : std::vector<std::string>();
}

bool IxoShellAppMenuHost::RenameSpace(const std::string& spaceId, const std::string& name) {
  SpaceOperationsHost* operations = menus_.Operations();
  return operations && operations->RenameSpace(spaceId, name);
}

bool IxoShellAppMenuHost::DeleteSpace(const std::string& spaceId) {
  SpaceOperationsHost* operations = menus_.Operations();
  return operations && operations->DeleteSpace(spaceId);
}

bool IxoShellAppMenuHost::SetSpaceProfile(const std::string& spaceId,
                                            const std::string& profileId) {
  SpaceOperationsHost* operations = menus_.Operations();
  // Binds the Space to another profile; the profile itself is not changed.
  return operations && operations->RebindSpaceToProfile(spaceId, profileId);
}

bool IxoShellAppMenuHost::DeleteProfile(const std::string& profileId) {
  SpaceOperationsHost* operations = menus_.Operations();
  return operations && operations->DeleteProfile(profileId);
}

// --- Tabs, the sidebar and the page

// The engine opens a tab in front; a menu command's tab then goes where new
// tabs go.
void IxoShellAppMenuHost::ShowOpenedTab(ixo_framework::WindowId window, TabId tab) {
  // The tab has to exist in the engine before this runs, because its place is found by looking it
  // up in a snapshot of the window.
  PlaceTabById(window, tab);
}

void IxoShellAppMenuHost::ClosedTabReopened(ixo_framework::WindowId window, const std::vector<TabId>& before) {
  if (ShellCommandsHost* commands = Commands()) commands->ClosedTabReopened(window, before);
}

bool IxoShellAppMenuHost::CanCaptureScreenshot() { return CanCapturePage(&menus_.shell()); }

bool IxoShellAppMenuHost::CloseSplitOfTab(int32_t tab) {
  // Only a saved split's panes go together: they come back from its row. A
  // pane of a split made on the fly closes alone, to be reopened.
  SidebarModelHost* rows = menus_.SavedRows();
  const ixo_framework::WindowId window = SpaceEngineWindow();
  // False when the tab is not in a saved split as well as when the rows or ids are missing, so the
  // caller can go on to close the tab alone.
  return rows && window > 0 && tab > 0 && rows->CloseSplitTabs(window, tab);
}

// --- Bookmarks, prompts and files through the row commands

IxoMenuBookmarkSource* IxoShellAppMenuHost::BookmarkSource() {
  // From here on the calls go to the row commands object, so the menu and the tab rows share one
  // implementation of bookmarks, prompts and the export path.
  return menus_.row_commands().BookmarkSource();
}

void IxoShellAppMenuHost::OpenUrlInShellWindow(const std::string& url) {
  menus_.row_commands().OpenUrlInShellWindow(url);
}

void IxoShellAppMenuHost::RequestBookmarkActiveTab(ixo_framework::WindowId window) {
  menus_.row_commands().RequestBookmarkActiveTab(window);
}

std::string IxoShellAppMenuHost::CreateBookmarkFolder(const std::string& name) {
  return menus_.row_commands().CreateBookmarkFolder(std::string(), name);
}

std::string IxoShellAppMenuHost::AddBookmark(const std::string& parentId,
                                               const std::string& title, const std::string& url) {
  return menus_.row_commands().AddBookmark(parentId, title, url);
}

bool IxoShellAppMenuHost::Confirm(const std::wstring& title, const std::wstring& message,
                                    const wchar_t* confirmLabel, bool destructive) {
  return menus_.row_commands().Confirm(title, message, confirmLabel, destructive);
}

bool IxoShellAppMenuHost::PromptText(const wchar_t* title, const wchar_t* message,
                                       std::wstring* text, const wchar_t* confirmLabel) {
  return menus_.row_commands().PromptText(title, message, text, confirmLabel);
}

std::optional<std::wstring> IxoShellAppMenuHost::ChooseExportPath() {
  // Nullopt is the answer without a path, so callers must test it before writing a file.
  return menus_.row_commands().ChooseExportPath();
}

}  // namespace ixo_client
