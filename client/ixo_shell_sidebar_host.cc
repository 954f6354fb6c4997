/*
 * Gives the sidebar view its geometry, fonts, Space data and preview states, mostly by forwarding
 * to the hosts object or the shell. The main work of its own is choosing between two coordinate
 * systems, since the same view is shown in the shell window and in the floating panel;
 * dragFromFloating_ and floatingNesting_ decide which one applies. Data also flows back: the view
 * hands over row counts, drop areas and hit rectangles, which are stored in the hosts object.
 * Services that may be absent are tested on each call and replaced by a neutral answer such as
 * false, zero or an empty string.
 */
#include "ixo_shell_sidebar_host.h"

#include <algorithm>
#include <utility>

#include "ixo_agent_tab_source.h"
#include "ixo_engine_window_cache.h"
#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_menu_model.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_preferences.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_space_kinds.h"
#include "ixo_space_manager.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// Shared by all items of the overflow menu; the tile that was picked is told by the item's two
// values.
constexpr char kPinnedOverflowOpen[] = "pinnedOverflow.open";

}  // namespace

int IxoShellSidebarHost::Scale(int value) { return hosts_.Scale(value); }

int IxoShellSidebarHost::Dpi() { return hosts_.Dpi(); }

int IxoShellSidebarHost::SidebarWidth() { return hosts_.SidebarWidth(); }

IxoPalette IxoShellSidebarHost::Palette() { return hosts_.CurrentPalette(); }

HFONT IxoShellSidebarHost::GlyphFont() { return hosts_.GlyphFont(); }

HFONT IxoShellSidebarHost::SemiboldFont() { return hosts_.SemiboldFont(); }

HFONT IxoShellSidebarHost::TextFont() { return hosts_.TextFont(); }

bool IxoShellSidebarHost::IsOverRowAction() { return hosts_.overRowAction_; }

bool IxoShellSidebarHost::SitePreviewsEnabled() {
  IxoShellSitePreviewStore* store = hosts_.SitePreviews();
  return store && store->Enabled();
}

IxoSpacesStrip* IxoShellSidebarHost::SpacesStrip() { return hosts_.strip_.get(); }

IxoChromeImage IxoShellSidebarHost::RenderChrome(const RECT& region) {
  return hosts_.RenderChrome(region);
}

HWND IxoShellSidebarHost::SidebarWindow() {
  // A tab drag begun on the floating panel paints, captures and converts there.
  HWND panel = hosts_.floating_.window();
  // Falls back to the shell window if the panel has gone while the drag flag is still set.
  return hosts_.dragFromFloating_ && panel ? panel : hosts_.hwnd_;
}

IxoSidebarRects IxoShellSidebarHost::SidebarRects() {
  // The panel's layout while it paints or routes input, and between the
  // messages of a tab drag begun there; otherwise the window's own.
  HWND panel = hosts_.floating_.window();
  // With floatingNesting_ above zero, ComputeLayout already answers for the panel. Between the
  // messages of a drag the count is zero, so the panel's layout has to be asked for explicitly.
  const bool onPanel = hosts_.floatingNesting_ == 0 && hosts_.dragFromFloating_ && panel;
  const IxoShellLayout l = onPanel ? hosts_.FloatingLayout() : hosts_.ComputeLayout(true);
  RECT content = l.content;
  if (panel && (onPanel || hosts_.floatingNesting_ > 0)) {
    // The page stays where the window placed it; in the panel's points, and
    // only where the panel leaves it uncovered.
    const int nesting = std::exchange(hosts_.floatingNesting_, 0);
    // With the count at zero, ComputeLayout gives the window's own layout. The saved count is put
    // back straight after, because the panel's painting or input routing that raised it is still
    // under way.
    content = hosts_.ComputeLayout(true).content;
    hosts_.floatingNesting_ = nesting;
    // A RECT is passed as two points, so both corners are converted from the shell window to the
    // panel.
    MapWindowPoints(hosts_.hwnd_, panel, reinterpret_cast<POINT*>(&content), 2);
    RECT area{};
    GetClientRect(panel, &area);
    // With a panel 300 wide, content from 8 to 1200 becomes 300 to 1200. Content that ends at 300
    // or before is fully covered and becomes an empty rectangle, not one with its edges reversed.
    content.left = std::max(content.left, area.right);
    if (content.right <= content.left) content = RECT{};
  }
  IxoSidebarRects r;
  r.sidebar = l.sidebar;
  r.titleBand = l.titleBand;
  r.content = content;
  r.pinnedGrid = l.pinnedGrid;
  r.band = l.band;
  r.pinnedArea = l.pinnedArea;
  r.separatorRow = l.separatorRow;
  r.newTabRow = l.newTabRow;
  r.newTabRowAtBottom = l.newTabRowAtBottom;
  r.bottomBar = l.bottomBar;
  r.stripRow = l.stripRow;
  // One header slot serves two buttons. The update button takes it only when it has a rectangle
  // and the tabs run horizontally; in all other cases the slot is the tab search button's.
  r.headerButtonIsUpdate = !IsRectEmpty(&l.update) && l.horizontalTabs;
  r.headerButton = r.headerButtonIsUpdate ? l.update : l.searchTabs;
  r.tabsLeft = l.tabsLeft;
  r.tabsTop = l.tabsTop;
  r.tabsLimit = l.tabsLimit;
  // What the sidebar reads from this flag: its tabs run as a horizontal strip.
  r.stripWide = l.horizontalTabs;
  return r;
}

// Only stores the counts; no layout or repaint is started from here. The same holds for the drop
// areas below.
void IxoShellSidebarHost::SetLayoutRows(int pinnedRows, int bandRows) {
  hosts_.pinnedRows_ = pinnedRows;
  hosts_.bandRows_ = bandRows;
}

void IxoShellSidebarHost::SetLayoutDropAreas(bool dropAreaA, bool dropAreaB) {
  hosts_.dropAreaA_ = dropAreaA;
  hosts_.dropAreaB_ = dropAreaB;
}

void IxoShellSidebarHost::RefreshMetrics() { shell_.RefreshChromeMetrics(); }

int64_t IxoShellSidebarHost::ActiveBrowserId() { return hosts_.ActiveBrowserId(); }

std::string IxoShellSidebarHost::SpaceId() { return shell_.CurrentSpaceId(); }

std::wstring IxoShellSidebarHost::SpaceTitle() {
  if (hosts_.params_.spaces) {
    const std::string id = shell_.CurrentSpaceId();
    for (const SpaceListEntry& e : hosts_.params_.spaces->ListSpaces()) {
      if (e.id == id) return Utf8ToWide(e.name);
    }
  }
  // Reached when there is no Space list or the current Space is not in it, so the sidebar still
  // has a heading.
  return I18nString("appMenu.bookmarks");
}

bool IxoShellSidebarHost::WindowSnapshot(int64_t windowId, ixo_framework::WindowSnapshot* out) {
  if (windowId <= 0) return false;
  return GetEngineWindowSnapshot(hosts_.params_.framework, windowId, out);
}

bool IxoShellSidebarHost::TabItemFlag(int tabId) {
  const int64_t active = hosts_.ActiveBrowserId();
  if (active == 0 || !hosts_.params_.cache || tabId <= 0) return false;
  const WindowSnapshotSplit* entry = hosts_.params_.cache->FindEntryForTab(active, tabId);
  // A tab without an entry in the active browser's cached record answers false, as does an entry
  // with another layout value.
  return entry && entry->layout == 1;
}

std::vector<RECT> IxoShellSidebarHost::SplitPaneRects(int, int) {
  std::vector<RECT> rects;
  for (const SplitPaneInfo& pane : hosts_.access_.SplitPanes()) {
    // All or nothing: if one of three panes has no rectangle yet, the result is empty and not the
    // other two. A single pane gives an empty result too, so a caller sees either no rectangles or
    // at least two. The two parameters are not used.
    if (IsRectEmpty(&pane.rect)) return {};
    rects.push_back(pane.rect);
  }
  return rects.size() >= 2 ? rects : std::vector<RECT>();
}

int IxoShellSidebarHost::HighlightedElementKind() {
  // The shell's hover kinds are the sidebar's but for its two own buttons: the
  // show-active-tab button has no hot look, the clear-tabs button is 9 here.
  switch (const int kind = hosts_.HighlightedElementKind()) {
    case kHoverActiveArrow:
      return kHoverNone;
    case kHoverClearTabs:
      return kSidebarHotClearTabs;
    default:
      return kind;
  }
}

int IxoShellSidebarHost::HighlightedElementIndex() { return hosts_.HighlightedElementIndex(); }

void IxoShellSidebarHost::SitePreviewState(int* state, const std::string& url) {
  if (!state) return;
  IxoShellSitePreviewStore* store = hosts_.SitePreviews();
  // The profile stays empty without a store, so the single test of the profile below also protects
  // the use of `store`. It is empty as well for agent and incognito windows, which therefore
  // report state 0.
  const std::string profile = store ? hosts_.CurrentSpaceProfile() : std::string();
  *state = profile.empty() ? 0 : store->State(url, profile);
}

std::wstring IxoShellSidebarHost::SitePreviewActivityLabel(const std::string& url) {
  IxoShellSitePreviewStore* store = hosts_.SitePreviews();
  // Unlike SitePreviewState, this asks the store even when the profile is empty.
  return store ? store->ActivityLabel(url, hosts_.CurrentSpaceProfile()) : std::wstring();
}

bool IxoShellSidebarHost::AgentTracksTab(int tabId) {
  IxoAgentTabSource* agents = hosts_.params_.agent_tabs;
  return tabId > 0 && agents && agents->AgentTracksTab(tabId);
}

bool IxoShellSidebarHost::AgentTabLeased(int tabId) {
  IxoAgentTabSource* agents = hosts_.params_.agent_tabs;
  return tabId > 0 && agents && agents->AgentTabLeased(tabId);
}

bool IxoShellSidebarHost::ItemIcon(int tabId, std::vector<uint8_t>* pixels, int* width,
                                   int* height) {
  // The favicon of the page the tab's side surface shows.
  ShellSurfaceServices* surfaces = hosts_.params_.services.surfaces;
  if (tabId <= 0 || !pixels || !width || !height || !surfaces) return false;
  int32_t w = 0, h = 0;
  // Width and height go through locals and are written only on success. The pixel vector is handed
  // on directly, so a caller should not rely on its contents after false.
  if (!surfaces->TabFavicon(tabId, pixels, &w, &h)) return false;
  *width = w;
  *height = h;
  return true;
}

void IxoShellSidebarHost::InvalidateModel() { shell_.InvalidateModel(); }

HWND IxoShellSidebarHost::ContentWindow() { return shell_.host().presented_handle(); }

void IxoShellSidebarHost::NewTab() {
  // The address field's own command: it may open the field rather than a tab.
  if (IxoOmniboxSessionAccess* session = shell_.omnibox_session()) session->NewTabCommand();
}

void IxoShellSidebarHost::ShowSpaceAreaMenuAt(const RECT& anchor) {
  hosts_.ShowSpaceAreaMenu(POINT{anchor.left, anchor.bottom + hosts_.Scale(4)}, false,
                           std::string(), true);
}

void IxoShellSidebarHost::ShowPinnedOverflowMenu(const RECT& anchor) {
  IxoShellWindowMenus* menus = shell_.menus();
  if (!hosts_.view_ || !hosts_.hwnd_ || !menus || hosts_.view_->PinnedTiles().empty()) return;
  std::vector<IxoMenuItem> items;
  for (const SidebarItemRow& tile : hosts_.view_->PinnedTiles()) {
    // Lists only the tiles that did not fit: with 8 visible, the tile at position 7 is skipped and
    // the one at 8 is listed.
    if (tile.position < hosts_.view_->VisiblePinnedCount()) continue;
    const std::wstring label = tile.title.empty() ? Utf8ToWide(tile.url) : tile.title;
    IxoMenuItem item(kPinnedOverflowOpen, EscapeMenuText(label));
    item.value = tile.itemId;
    item.value2 = tile.url;
    item.imagePixels = tile.favicon;
    item.imageWidth = tile.faviconWidth;
    item.imageHeight = tile.faviconHeight;
    items.push_back(std::move(item));
  }
  // All tiles fit, so no empty menu is opened.
  if (items.empty()) return;
  // Converted through the floating panel while it routes the press.
  const IxoMenuPick pick =
      menus->ShowItems(items, POINT{anchor.left, anchor.bottom + hosts_.Scale(4)}, 0);
  hosts_.menuGuard_.Arm(anchor, GetTickCount());
  // Messages run while the menu is open, so the view is tested again. The pick carries an item id
  // and a URL, not an index, and so does not depend on the rows keeping their order meanwhile.
  if (pick.id == kPinnedOverflowOpen && hosts_.view_) hosts_.view_->RevealRow(pick.value, pick.value2);
}

void IxoShellSidebarHost::SetHitRects(std::vector<HitRect> rects) {
  // The view's list replaces the old one, buttons included, before the bottom bar's buttons are
  // added. Repeated calls therefore don't pile up buttons, and the view's own rectangles keep
  // their indexes because the buttons follow them.
  hosts_.hitRects_ = std::move(rects);
  const IxoShellLayout l = hosts_.ComputeLayout(false);
  // In an incognito window or Space the archive button is still listed, but as disabled.
  const bool archive = !hosts_.params_.incognito && !IsIncognitoSpaceId(shell_.CurrentSpaceId());
  // The table points into `l`, which has to stay alive and unchanged until the loop is done.
  const struct {
    const RECT* rect;
    int id;
    const char* key;
    bool enabled;
  } buttons[] = {
      {&l.profile, 0x5000, "profile.button.accessibilityLabel", true},
      {&l.downloads, 0x5001, "app.downloads", true},
      {&l.archive, 0x5004, "app.historyMenu.viewArchive", archive},
      {&l.chat, 0x5002, "sidebar.chat", true},
      {&l.feedback, 0x5003, "appMenu.reportIssue", true},
  };
  for (const auto& b : buttons) {
    RECT overlap{};
    // Buttons the layout left out or placed outside the bottom bar are skipped. One that overlaps
    // the bar only in part is kept with its full bounds, since `overlap` serves just as the test.
    if (IsRectEmpty(b.rect) || !IntersectRect(&overlap, b.rect, &l.bottomBar)) continue;
    HitRect hit;
    hit.bounds = *b.rect;
    hit.id = b.id;
    hit.name = TooltipLabel(b.key);
    hit.role = 1;
    hit.enabled = b.enabled;
    hosts_.hitRects_.push_back(std::move(hit));
  }
  // Comes last, so that whoever reads the list on this notice finds the buttons in it.
  shell_.NoteHitRectsChanged();
}

void IxoShellSidebarHost::NotifyFocusedRect(int index, bool raise) {
  shell_.NotifySidebarFocus(index, raise);
}

}  // namespace ixo_client
