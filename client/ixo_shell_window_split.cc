/*
 * Answers the questions the split chip and the pane grip ask about one shell window, and carries
 * out the changes they want. Rows, the active tab and split edits go through the sidebar view when
 * there is one, and otherwise through the engine window cache and the framework. Pane rectangles
 * come from the engine and are turned into client coordinates. At the end is the shell window's
 * side: it makes the host on first use once it has a window handle, then feeds cursor samples to
 * the chip's hover and the grip's handoff.
 */
#include "ixo_shell_window_split.h"

#include <algorithm>
#include <set>

#include "ixo_engine_window_cache.h"
#include "ixo_group_overview.h"
#include "ixo_library_overlay.h"
#include "ixo_logging.h"
#include "ixo_shell_window.h"
#include "ixo_shell_surface_services.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

namespace {

using ixo_framework::WindowSnapshotSplit;
using ixo_framework::WindowSnapshotTab;

// Pane tabs in pane order; older records only name the first two.
std::vector<int32_t> PaneTabs(const WindowSnapshotSplit& split) {
  // Fewer than two listed panes counts as no list. With an empty list, primary 7 and secondary 9,
  // the result is {7, 9}.
  if (split.pane_tabs.size() >= 2) return split.pane_tabs;
  return {static_cast<int32_t>(split.primary_tab), static_cast<int32_t>(split.secondary_tab)};
}

// A null tab still gives a pane with its id and no url or title, so a split keeps its pane count
// and order when the cache lacks one of its tabs.
SplitRowPane PaneOf(const WindowSnapshotTab* tab, int id) {
  SplitRowPane pane;
  pane.tab = id;
  if (tab) {
    pane.url = Utf8ToWide(tab->url);
    pane.title = Utf8ToWide(tab->title);
  }
  return pane;
}

}  // namespace

IxoShellSplitHost::IxoShellSplitHost(IxoShellWindow& shell, EngineWindowCache* cache)
    : shell_(shell), cache_(cache) {
  // Both members are already constructed when this body runs. The raw pointers stay good because
  // the chip and the grip live and die together inside a host that cannot be copied.
  chip_.set_grip(&grip_);
  grip_.set_chip(&chip_);
}

// Looked up on each call, since the hosts may not exist yet. Null tells callers to fall back to
// the cache or the engine, or to do nothing.
IxoSidebarViewAccess* IxoShellSplitHost::View() const {
  return shell_.hosts() ? shell_.hosts()->sidebar_view() : nullptr;
}

HWND IxoShellSplitHost::SplitShellWindow() const { return shell_.window_handle(); }

int IxoShellSplitHost::SplitDpi() const { return shell_.Dpi(); }

IxoPalette IxoShellSplitHost::SplitPalette() const {
  IxoPalette palette;
  shell_.CurrentPalette(&palette);
  return palette;
}

ixo_framework::WindowId IxoShellSplitHost::SplitWindowId() const {
  return shell_.ActiveBrowserId();
}

int IxoShellSplitHost::SidebarActiveTab() const {
  // A negative id becomes 0, which SplitPanes reads as no active tab. The cache is not asked when
  // a view exists, even if the view answers 0.
  if (IxoSidebarViewAccess* view = View()) return std::max(0, view->ActiveTabId());
  const WindowSnapshotTab* tab = cache_ ? cache_->ActiveTab(SplitWindowId()) : nullptr;
  return tab ? static_cast<int>(tab->tab_id) : 0;
}

// Gives the panes of the split that holds the active tab; the result is empty when that tab is in
// no split.
std::vector<SplitPane> IxoShellSplitHost::SplitPanes() const {
  std::vector<SplitPane> panes;
  const ixo_framework::WindowId window = SplitWindowId();
  const int active = SidebarActiveTab();
  ixo_framework::IxoFramework* framework = shell_.Framework();
  const HWND hwnd = shell_.window_handle();
  if (window == 0 || active <= 0 || !cache_ || !framework || !hwnd) return panes;
  const WindowSnapshotSplit* split = cache_->FindEntryForTab(window, active);
  if (!split) return panes;
  for (int32_t id : PaneTabs(*split)) {
    SplitPane pane;
    pane.tab = id;
    if (const WindowSnapshotTab* tab = cache_->FindTab(window, id)) pane.text = Utf8ToWide(tab->url);
    int32_t l = 0, t = 0, r = 0, b = 0;
    // When the engine has no rectangle for a tab, the pane is still added with its default one, so
    // positions in the result keep matching the split's pane order.
    if (framework->GetTabPaneRect(window, id, &l, &t, &r, &b)) {
      pane.rect = RECT{l, t, r, b};
      // The engine's rectangle is in screen coordinates. Both corners are mapped as two points:
      // with the client origin at screen (100, 50), {300, 150, 700, 650} becomes {200, 100, 600,
      // 600}.
      MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&pane.rect), 2);
    }
    panes.push_back(std::move(pane));
  }
  return panes;
}

std::vector<SplitRow> IxoShellSplitHost::SidebarRows() const {
  std::vector<SplitRow> rows;
  if (IxoSidebarViewAccess* view = View()) {
    for (const SidebarTabRow& tabRow : view->TabRows()) {
      SplitRow row;
      row.key = tabRow.key;
      row.split = tabRow.split >= 0;
      row.rect = tabRow.rect;
      for (const SidebarPane& p : tabRow.panes) {
        row.panes.push_back({p.tabId, p.url, p.title, p.favicon, p.faviconWidth, p.faviconHeight});
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }
  // No sidebar view: the engine's own order, one row per split.
  const ixo_framework::WindowId window = SplitWindowId();
  const ixo_framework::WindowSnapshot* snapshot = cache_ ? cache_->Find(window) : nullptr;
  if (!snapshot) return rows;
  // Sorted as a copy, so the cached snapshot keeps its own order.
  std::vector<WindowSnapshotTab> tabs = snapshot->tabs;
  std::stable_sort(tabs.begin(), tabs.end(),
                   [](const WindowSnapshotTab& a, const WindowSnapshotTab& b) { return a.index < b.index; });
  std::set<std::string> listed;
  for (const WindowSnapshotTab& tab : tabs) {
    const WindowSnapshotSplit* split = cache_->FindEntryForTab(window, tab.tab_id);
    SplitRow row;
    if (!split) {
      row.key = SidebarItemKey::Tab(static_cast<int>(tab.tab_id));
      row.panes.push_back(PaneOf(&tab, static_cast<int>(tab.tab_id)));
    } else {
      // A split is met once for each of its tabs. The first one met places the row and the later
      // ones are skipped: tabs 4, 5 and 6 with 5 and 6 split give two rows, 4 and then 5 with 6.
      if (!listed.insert(split->split_id).second) continue;
      row.key = {SidebarItemKind::kSplit, split->split_id};
      row.split = true;
      // Panes follow the split's own order, which may differ from the tab order used for the rows.
      for (int32_t id : PaneTabs(*split)) row.panes.push_back(PaneOf(cache_->FindTab(window, id), id));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// `stacked` is written only when the tab is in a split; on false it keeps the caller's value.
bool IxoShellSplitHost::SplitOfTab(int tab, bool* stacked) const {
  const ixo_framework::WindowId window = SplitWindowId();
  const WindowSnapshotSplit* split =
      cache_ && window != 0 ? cache_->FindEntryForTab(window, tab) : nullptr;
  if (!split) return false;
  if (stacked) *stacked = split->layout == 1;
  return true;
}

// False has two meanings, which `known` tells apart: the cache has no record of the tab, or it has
// one with an empty tag.
bool IxoShellSplitHost::TabBound(int tab, bool* known) const {
  const WindowSnapshotTab* record = cache_ ? cache_->FindTab(SplitWindowId(), tab) : nullptr;
  if (known) *known = record != nullptr;
  return record && !record->tag.empty();
}

// On false `out` is left as it was. On true it was cleared first, so an empty map means that no
// tab has a surface.
bool IxoShellSplitHost::SurfaceKinds(std::map<int, int>* out) const {
  ShellSurfaceServices* surfaces = shell_.params().services.surfaces;
  const ixo_framework::WindowId window = SplitWindowId();
  if (!surfaces || !out || window == 0) return false;
  out->clear();
  for (const auto& [tab, kind] : surfaces->SurfaceKindsByTab(window)) {
    (*out)[static_cast<int>(tab)] = kind;
  }
  return true;
}

bool IxoShellSplitHost::FloatingSidebarRevealed() const {
  return shell_.hosts() && shell_.hosts()->floating().revealed();
}

bool IxoShellSplitHost::IsAgentDriven() const { return shell_.IsAgentDriven(); }

bool IxoShellSplitHost::NotchCovers(const RECT& paneClient) const {
  // The drag notch takes the pane's top centre: its grip would sit there too.
  return shell_.hosts() && shell_.hosts()->caption().NotchCovers(paneClient);
}

bool IxoShellSplitHost::ShellViewCovers(POINT screen) const {
  HWND hwnd = shell_.window_handle();
  if (!hwnd) return false;
  // A tab group's overview lies over the page.
  const IxoGroupOverview* overview = OpenGroupOverview();
  RECT over{};
  // The open overview may belong to another shell window, so it counts only if it is this shell's
  // and visible.
  if (overview && overview->shell() == &shell_ && overview->Hwnd() &&
      IsWindowVisible(overview->Hwnd()) && GetWindowRect(overview->Hwnd(), &over) &&
      PtInRect(&over, screen)) {
    return true;
  }
  // Converted only now, because the overview test above compares against a window rectangle in
  // screen coordinates.
  ScreenToClient(hwnd, &screen);
  // The test takes a rectangle, so the point becomes one pixel: (40, 60) is asked as {40, 60, 41,
  // 61}.
  return LibraryDimsRect(&shell_, RECT{screen.x, screen.y, screen.x + 1, screen.y + 1});
}

IxoShellLayout IxoShellSplitHost::SplitLayout() const {
  IxoShellLayout layout;
  shell_.ComputeLayout(&layout, false);
  return layout;
}

bool IxoShellSplitHost::SidebarHidden() const { return shell_.sidebar_hidden(); }

bool IxoShellSplitHost::HasFramework() const { return shell_.Framework() != nullptr; }

void IxoShellSplitHost::ActivateTab(ixo_framework::WindowId window, int tab) {
  if (ixo_framework::IxoFramework* framework = shell_.Framework()) framework->ActivateTab(window, tab);
}

void IxoShellSplitHost::CloseTab(ixo_framework::WindowId window, int tab) {
  if (ixo_framework::IxoFramework* framework = shell_.Framework()) framework->CloseTab(window, tab);
}

void IxoShellSplitHost::ReleaseSplitBindings(ixo_framework::WindowId window, int tab) {
  // The panes left of a saved split are no longer that split: they stay open
  // as plain tabs.
  if (SidebarModelHost* rows = shell_.params().sidebar_model) rows->UnbindSplitTabs(window, tab);
}

// With a sidebar view its answer is final: a move it refuses is not tried again on the engine.
bool IxoShellSplitHost::ApplySidebarMove(const SidebarMove& move) {
  if (IxoSidebarViewAccess* view = View()) {
    SidebarPaneMove paneMove;
    paneMove.kind = static_cast<int>(move.kind);
    paneMove.key = move.key;
    paneMove.from = move.from;
    paneMove.to = move.to;
    paneMove.byPaneDrag = move.dragFlag;
    paneMove.layout = move.layout;
    return view->ApplyMove(paneMove);
  }
  return ApplyMoveToEngine(move);
}

bool IxoShellSplitHost::ApplyMoveToEngine(const SidebarMove& move) {
  ixo_framework::IxoFramework* framework = shell_.Framework();
  const ixo_framework::WindowId window = SplitWindowId();
  // The engine path can only edit splits, so a move keyed to anything else is refused here.
  if (!framework || !cache_ || window == 0 || move.key.kind != SidebarItemKind::kSplit) {
    LOG(WARNING) << "[IxoClient] split move " << static_cast<int>(move.kind) << " on "
                 << move.key.ToString() << " refused: no sidebar view and no engine split";
    return false;
  }
  const WindowSnapshotSplit* split = cache_->FindSplit(window, move.key.id);
  if (!split) return false;
  // The panes and the id below are copies, so the engine calls do not lean on the cache record
  // while they run.
  const std::vector<int32_t> panes = PaneTabs(*split);
  const std::string id = split->split_id;
  // An index outside the split gives 0, which the pane cases below refuse before calling the
  // engine. With panes {7, 9}, index 1 gives 9 and index 2 gives 0.
  auto paneAt = [&panes](int i) { return i >= 0 && i < static_cast<int>(panes.size()) ? panes[i] : 0; };
  switch (move.kind) {
    case SidebarMoveKind::kUnsplit:
      return framework->RemoveSplit(window, id.c_str());
    case SidebarMoveKind::kReversePanes:
      return framework->SwapSplit(window, id.c_str());
    case SidebarMoveKind::kConvertSplit:
      return framework->UpdateSplit(window, id.c_str(), move.layout.c_str(), -1.0);
    case SidebarMoveKind::kRemovePane:
      return paneAt(move.from) != 0 && framework->RemoveTabFromSplit(window, paneAt(move.from));
    case SidebarMoveKind::kMovePane:
      return paneAt(move.from) != 0 && framework->MoveSplitPane(window, paneAt(move.from), move.to);
  }
  // Reached by move kinds that have no engine counterpart above.
  return false;
}

std::string IxoShellSplitHost::ShowSplitMenu(const std::vector<SplitMenuItem>& items, POINT screen,
                                             const IxoPalette& palette) {
  // The menu is handed a pointer, so it gets the member copy and does not depend on how long the
  // caller's palette lives.
  menuPalette_ = palette;
  return RunSplitPaneMenu(shell_.window_handle(), items, screen, &menuPalette_);
}

// Without a window the point comes back unconverted.
POINT IxoShellSplitHost::ScreenPointForMenu(POINT client) const {
  if (HWND hwnd = shell_.window_handle()) ClientToScreen(hwnd, &client);
  return client;
}

bool IxoShellSplitHost::SidebarDragExists() const {
  IxoSidebarViewAccess* view = View();
  return view && view->HasDragSession();
}

bool IxoShellSplitHost::SidebarDragActive() const {
  IxoSidebarViewAccess* view = View();
  return view && view->IsDragActive();
}

void IxoShellSplitHost::BeginSidebarTabDrag(const SidebarItemKey& key, POINT pressClient) {
  if (IxoSidebarViewAccess* view = View()) view->BeginTabDrag(key, pressClient);
}

void IxoShellSplitHost::SidebarDragTo(POINT client) {
  if (IxoSidebarViewAccess* view = View()) view->DragTo(client);
}

// --- The shell window's side -------------------------------------------------

IxoShellSplitHost* IxoShellWindow::split_host() {
  // Null until the window has a handle, so callers check the result. Once made, the same host is
  // returned on later calls.
  if (!split_ && window_handle()) split_ = std::make_unique<IxoShellSplitHost>(*this, params_.cache);
  return split_.get();
}

void IxoShellWindow::UpdateSplitHover() {
  IxoShellSplitHost* split = split_host();
  if (!split) return;
  if (IsAgentDriven()) {
    // No split changes while an agent drives: a pane drag under way ends
    // with nothing applied, as a lost capture ends it.
    split->grip().End(false);
    // Must follow End: HideSplitChrome leaves a grip that is still dragging on screen.
    HideSplitChrome();
    return;
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  // The chip takes the cursor in screen coordinates, while the grip's HandoffTick below takes
  // client ones.
  split->chip().UpdateHover(cursor, GetTickCount64());
}

void IxoShellWindow::HideSplitChrome() {
  // Reads the member and not split_host(), so hiding does not create a host just to hide it.
  if (!split_) return;
  split_->chip().Hide();
  // A grip in mid-drag stays, since the user is still holding it.
  if (!split_->grip().dragging()) split_->grip().Hide();
}

void IxoShellWindow::SidebarHandoffTick() {
  IxoShellSplitHost* split = split_host();
  if (!split) {
    KillTimer(window_handle(), kTimerSidebarHandoff);
    return;
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(window_handle(), &cursor);
  // The value is negative while its high bit is set, which means the left button is down now. It
  // is polled because this runs from a timer and not from a mouse message.
  split->grip().HandoffTick(GetTickCount64(), GetAsyncKeyState(VK_LBUTTON) < 0, cursor);
}

}  // namespace ixo_client
