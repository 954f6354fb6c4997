// What the shell window does when the engine opens a tab in one of its
// browsers or a tab arrives there: the background-tab toast, the sidebar's
// arrival mark, the link groups and the placement at the top or bottom of
// the tab list.
#include <string>

#include "ixo_engine_window_cache.h"
#include "ixo_group_overview.h"
#include "ixo_i18n.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_row_commands.h"
#include "ixo_sidebar_snapshot_tabs.h"
#include "ixo_space_kinds.h"
#include "ixo_toast.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowSnapshot;
using ixo_framework::WindowSnapshotTab;

// Accepts null, so callers can pass the result of a tab lookup straight in; a tab missing from the
// snapshot is then simply no candidate. The active tab is left out because the user already sees
// it.
bool IsArrivedCandidate(const WindowSnapshotTab* tab) {
  return tab && !tab->active && !IsBoundTab(*tab) && !IsSurfaceTab(*tab);
}

}  // namespace

void IxoShellWindow::OnTabRequest(ixo_framework::WindowId window, TabId tab, TabId opener,
                                  const std::string& text) {
  if (hosts_) hosts_->OnTabOpenedFromOpener(window, tab, opener, text);
}

// Falls back to "normal" whenever the sidebar can't tell: no view, an id of zero or less, or a tab
// without a binding. The bookmark test comes first, so a binding with both flags set is reported
// as "bookmark".
std::string IxoShellWindow::TabKindName(TabId tab) const {
  const IxoSidebarViewAccess* view = hosts_ ? hosts_->sidebar_view() : nullptr;
  if (!view || tab <= 0) return "normal";
  const SidebarTabBinding binding = view->BindingForTab(static_cast<int>(tab));
  if (!binding.found) return "normal";
  if (binding.bookmark) return "bookmark";
  return binding.pinnedCell ? "pinned" : "normal";
}

void IxoShellWindow::PlaceArrivingTab(ixo_framework::WindowId window, TabId tab) {
  if (hosts_) hosts_->PlaceArrivingTab(window, tab);
}

void IxoShellWindow::PickSuccessorTab(ixo_framework::WindowId window, TabId tab) {
  if (menus_) menus_->row_commands().PickSuccessorTab(window, tab);
}

void IxoShellWindow::PlaceActiveTab(ixo_framework::WindowId window) {
  if (hosts_) hosts_->PlaceActiveTab(window);
}

// The cache is refreshed before the view, so that the rows are not rebuilt from the snapshot that
// still holds the closed tab. For a browser other than the active one only the cache is brought up
// to date, as its rows are not the ones on show.
void IxoShellWindow::ReselectAfterTabClose(ixo_framework::WindowId window) {
  // The engine has already chosen its active tab; the rows follow it now
  // rather than at the next refresh pass.
  if (window <= 0 || !host_.HandleOf(window) || !params_.cache || !params_.framework) return;
  (void)params_.cache->Refresh(params_.framework, window);
  if (window != ActiveBrowserId() || !hosts_) return;
  // Laid out where the rows are seen, as the refresh pass lays them out.
  IxoShellWindowHosts::FloatingLayoutScope floating(hosts_.get());
  if (IxoSidebarViewAccess* view = hosts_->sidebar_view()) view->Refresh();
}

bool IxoShellWindow::CloseSidebarPopup() { return hosts_ && hosts_->CloseOpenSidebarPopup(); }

bool IxoShellWindow::HasSidebarPopup() const { return hosts_ && hosts_->HasOpenSidebarPopup(); }

bool IxoShellWindow::HasSidebarDrag() const { return hosts_ && hosts_->HasSidebarDrag(); }

bool IxoShellWindow::CancelSidebarDrag() { return hosts_ && hosts_->CancelSidebarDrag(); }

bool IxoShellWindow::HasOverlay() const {
  const IxoGroupOverview* open = OpenGroupOverview();
  return open && open->shell() == this;
}

// OpenGroupOverview takes no window, so the overview it returns may belong to another shell.
// Comparing the shell keeps this window from closing that one, and false tells the caller that
// nothing was closed here.
bool IxoShellWindow::CloseOverlay() {
  const IxoGroupOverview* open = OpenGroupOverview();
  if (!open || open->shell() != this) return false;
  CloseGroupOverview();
  return true;
}

// Asks the engine for a snapshot at the moment of the call instead of reading the cache. A
// snapshot that can't be had counts as "not a background tab", so no toast appears.
bool IxoShellWindowHosts::IsPlainBackgroundTab(ixo_framework::WindowId window, TabId tab) {
  ixo_framework::WindowSnapshot snapshot;
  if (!params_.framework || !GetEngineWindowSnapshot(params_.framework, window, &snapshot)) {
    return false;
  }
  return IsArrivedCandidate(FindSnapshotTab(snapshot, tab));
}

// Stands in for the sidebar row the user can't see, hence only with the sidebar hidden. IsIconic
// is needed besides IsWindowVisible, because a minimized window still counts as visible. The
// snapshot test comes last, so the cheaper tests can spare the engine request.
void IxoShellWindowHosts::ShowBackgroundTabToast(ixo_framework::WindowId window, TabId tab) {
  if (!params_.framework || !sidebar_hidden() ||
      shell_.layout_mode() == kIxoShellLayoutComfortable || window != shell_.ActiveBrowserId() ||
      !hwnd_ || !IsWindowVisible(hwnd_) || IsIconic(hwnd_) || !IsPlainBackgroundTab(window, tab)) {
    return;
  }
  const IxoPalette palette = CurrentPalette();
  ixo_framework::IxoFramework* framework = params_.framework;
  // The click handler holds the framework pointer and the two ids by value and not `this`, so it
  // does not depend on this object when it runs. The framework itself must still exist then.
  ShowClickableToast(hwnd_, &palette, I18nString("tabs.backgroundCreation.confirmation"), 3000,
                     [framework, window, tab] { framework->ActivateTab(window, tab); });
}

// The counterpart of the toast for rows that are on screen, either docked or floated out. With a
// hidden sidebar that is floated out, both the toast and the mark can appear for the same tab.
void IxoShellWindowHosts::RevealOpenedTab(ixo_framework::WindowId window, TabId tab) {
  if (!view_ || shell_.layout_mode() == kIxoShellLayoutComfortable) return;
  if (sidebar_hidden() && !floating_.revealed()) return;
  if (window != shell_.ActiveBrowserId()) return;
  ixo_framework::WindowSnapshot snapshot;
  if (!params_.framework || !GetEngineWindowSnapshot(params_.framework, window, &snapshot)) return;
  if (IsArrivedCandidate(FindSnapshotTab(snapshot, tab))) {
    view_->MarkArrivedTab(static_cast<int>(tab));
  }
}

// The toast and the mark come before the tests for grouping, so they work with link grouping
// turned off too. Agent windows and windows with a temporary Space get no link groups.
void IxoShellWindowHosts::OnTabOpenedFromOpener(ixo_framework::WindowId window, TabId tab, TabId opener,
                                                const std::string& groupName) {
  ShowBackgroundTabToast(window, tab);
  RevealOpenedTab(window, tab);
  if (!params_.framework || !tabPreferences_ || !tabPreferences_->GroupTabsOpenedFromLinks() ||
      params_.agent || !shell_.temporary_space().empty()) {
    return;
  }
  // The map goes from Space to browser, so finding the Spaces of this browser takes a scan. One
  // agent Space among them is enough to leave the tab ungrouped.
  for (const auto& [space, browser] : shell_.host().spaces()) {
    if (browser == window && IsAgentSpaceId(space)) return;
  }
  ixo_framework::WindowSnapshot snapshot;
  if (!GetEngineWindowSnapshot(params_.framework, window, &snapshot)) return;
  // Plan and Apply run back to back on the same grouper: Plan may drop entries from its memory and
  // Apply may add one. An empty plan means the tab stays where the engine put it.
  const std::optional<LinkGroupPlan> plan = linkGrouper_.Plan(snapshot, tab, opener, groupName);
  if (plan) linkGrouper_.Apply(params_.framework, window, opener, *plan);
}

// The preference for new tabs at the top has no effect in the comfortable layout; the tab then
// goes after the last normal tab, as it does without the preference.
void IxoShellWindowHosts::PlaceArrivingTab(ixo_framework::WindowId window, TabId tab) {
  if (tab <= 0 || window <= 0 || !params_.framework) return;
  ixo_framework::WindowSnapshot snapshot;
  if (!GetEngineWindowSnapshot(params_.framework, window, &snapshot)) return;
  const bool top = tabPreferences_ && tabPreferences_->NewTabsAtTop() &&
                   shell_.layout_mode() != kIxoShellLayoutComfortable;
  const std::optional<TabPlacement> place = PlanArrivingTab(snapshot, tab, top);
  if (!place) return;
  if (place->before) {
    params_.framework->MoveTabIntoGroupAt(window, place->tab, place->anchor, "");
  } else {
    params_.framework->MoveTabIntoGroupAfter(window, place->tab, place->anchor, "");
  }
}

// The two branches identify the tab differently. At the top it goes by index, and PlanNewTabAtTop
// turns down bound, grouped and split tabs itself. Otherwise it goes by id, and the bound and
// split tests are made here because PlanArrivingTab does not apply them to the tab being placed.
void IxoShellWindowHosts::PlaceActiveTab(ixo_framework::WindowId window) {
  if (window <= 0 || !params_.framework) return;
  ixo_framework::WindowSnapshot snapshot;
  if (!GetEngineWindowSnapshot(params_.framework, window, &snapshot)) return;
  // Points into `snapshot`, so it is valid only as long as that local is left unchanged.
  const WindowSnapshotTab* active = nullptr;
  for (const WindowSnapshotTab& t : snapshot.tabs) {
    if (t.active) {
      active = &t;
      break;
    }
  }
  if (!active) return;
  if (tabPreferences_ && tabPreferences_->NewTabsAtTop() &&
      shell_.layout_mode() != kIxoShellLayoutComfortable) {
    PlaceNewTab(window, active->index);
  } else if (!IsBoundTab(*active) && active->split_id.empty()) {
    PlaceArrivingTab(window, active->tab_id);
  }
}

// Tests the preference and the layout itself, so a call has no effect when new tabs don't go to
// the top. `tabIndex` is matched against the index the engine reports in the snapshot and is not a
// tab id.
void IxoShellWindowHosts::PlaceNewTab(ixo_framework::WindowId window, int tabIndex) {
  if (tabIndex < 0 || !params_.framework || window <= 0 || !tabPreferences_ ||
      !tabPreferences_->NewTabsAtTop() || shell_.layout_mode() == kIxoShellLayoutComfortable) {
    return;
  }
  ixo_framework::WindowSnapshot snapshot;
  if (!GetEngineWindowSnapshot(params_.framework, window, &snapshot)) return;
  // There is no plan when the tab already stands before the other normal tabs, which makes a
  // repeated call harmless.
  const std::optional<TabPlacement> place = PlanNewTabAtTop(snapshot, tabIndex);
  if (place) params_.framework->Op147(window, place->tab, place->anchor);
}

}  // namespace ixo_client
