// The refresh pass that brings everything derived from the window's model in
// line after a change, and the window's tab most-recently-used map.
#include "ixo_shell_window.h"

#include "ixo_engine_window_cache.h"
#include "ixo_group_overview.h"
#include "ixo_library_overlay.h"
#include "ixo_shell_surface_services.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"

namespace ixo_client {
namespace {

constexpr UINT_PTR kTimerSplitHover = 1318;
constexpr UINT kSplitHoverMs = 60;

}  // namespace

int IxoShellWindow::SidebarActiveTabId() const {
  IxoSidebarViewAccess* view = hosts_ ? hosts_->sidebar_view() : nullptr;
  return view ? view->ActiveTabId() : 0;
}

int IxoShellWindow::CurrentTabId() const {
  const ixo_framework::WindowId browser = host_.current_browser();
  if (browser < 1 || !params_.cache) return 0;
  const WindowSnapshotTab* tab = params_.cache->ActiveTab(browser);
  return tab ? static_cast<int>(tab->tab_id) : 0;
}

void IxoShellWindow::NoteTabActivated(int tab) { tab_recency_.Stamp(tab); }

bool IxoShellWindow::TabSwitcherIncludesAllSpaces() const {
  ShellPreferencesHost* preferences = params_.services.preferences;
  return preferences && preferences->TabSwitcherIncludesAllSpaces();
}

void IxoShellWindow::RefreshTabRecency() {
  const ixo_framework::WindowId browser = ActiveBrowserId();
  const WindowSnapshot* snapshot =
      browser != 0 && params_.cache ? params_.cache->Find(browser) : nullptr;
  // New tabs are stamped below the tab the sidebar shows as active.
  tab_recency_.Refresh(browser, snapshot, SidebarActiveTabId());
}

void IxoShellWindow::ScheduleSplitHover() {
  if (!window_handle()) return;
  const ixo_framework::WindowId browser = host_.current_browser();
  const int tab = SidebarActiveTabId();
  if (browser != 0 && params_.cache && tab > 0 &&
      params_.cache->FindEntryForTab(browser, tab)) {
    // The active tab is in a split: its chip follows the pointer.
    SetTimer(hwnd_, kTimerSplitHover, kSplitHoverMs, nullptr);
    return;
  }
  KillTimer(hwnd_, kTimerSplitHover);
  HideSplitChrome();
}

void IxoShellWindow::SyncChildWindows() {
  IxoSidebarViewAccess* view = hosts_ ? hosts_->sidebar_view() : nullptr;
  const std::string metricsUrl = view ? view->CurrentUrl() : std::string();
  RefreshChromeMetrics();
  ScheduleSplitHover();
  if (media_card_) media_card_->Refresh();
  if (address_field_) address_field_->Sync();
  RefreshExtensionShelf();
  {
    // While the floating panel exists the strip and the rows are laid out
    // for it: it is where they are seen.
    IxoShellWindowHosts::FloatingLayoutScope floating(hosts_.get());
    // Spaces may have come, gone or been renamed since the strip was laid out.
    if (IxoSpacesStrip* strip = hosts_ ? hosts_->strip() : nullptr) strip->Rebuild();
    model_dirty_ = false;
    RefreshSidebarView();
  }
  // The metrics read the active address the sidebar knew before its refresh;
  // when the refresh moved it (a tab closed onto a new tab page), the bars
  // that follow the address are decided again.
  if (view && view->CurrentUrl() != metricsUrl) RefreshChromeMetrics();
  if (hosts_) hosts_->SyncSitePreviewWatch();
  ScheduleSplitHover();
  RefreshGroupOverview(this);
  RefreshLibraryForShell(this);
  // The tab the sidebar shows as active: a reader's page while the reader is.
  const int tab = SidebarActiveTabId();
  if (tab > 0 && tab != tab_recency_.last_active()) NoteTabActivated(tab);
  RefreshTabRecency();
  // The reader view shows its own colours, not the page's.
  ShellSurfaceServices* surfaces = params_.services.surfaces;
  const bool readerShown = surfaces && tab > 0 && surfaces->IsReaderTab(tab, view->CurrentUrl());
  SyncPageColor(tab, readerShown);
  IxoShellLayout layout;
  // The active tab joined or left a split or group: the look follows.
  if (ActiveTabInEntry(host_.current_browser()) != page_themed_) {
    ApplyWindowAppearance();
    ComputeLayout(&layout, false);
    PlaceBrowser(layout);
    if (hosts_) hosts_->SyncWindowColors();
    InvalidateRect(hwnd_, nullptr, FALSE);
  }
  ComputeLayout(&layout, true);
  if (layout.stripWide != last_strip_wide_) {
    last_strip_wide_ = layout.stripWide;
    ApplyLayout();
  }
  if (!IsRectEmpty(&last_content_)) {
    ComputeLayout(&layout, false);
    // The model moved the page (a bar came or went): place it again.
    if (!EqualRect(&layout.content, &last_content_)) ApplyLayout();
  }
  // The tab count may have changed under a resting pointer.
  if (hosts_) hosts_->UpdateClearTabsButton();
  RefreshWindowTitle();
}

}  // namespace ixo_client
