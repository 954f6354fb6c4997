// What the shell window's chrome shows, as signatures with rectangles, and the
// repaint of only what changed between two such snapshots.
#include "ixo_shell_window.h"

#include <algorithm>
#include <set>

#include "ixo_engine_window_cache.h"
#include "ixo_group_overview.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

namespace {

// Turns what the chrome draws into a ChromeSnapshot and uses the difference between two of them to
// decide what to repaint. TakeChromeSnapshot gathers the sidebar view, the strip, the paint input
// and the engine cache into signatures. RefreshModelChrome takes the remembered snapshot out of
// last_chrome_, syncs the child windows, then has InvalidateChromeChanges compare it with a fresh
// one. RememberChromeShown stores the next baseline last, so each refresh is measured against the
// one before it.
std::string Utf8(const std::wstring& text) { return WideToUtf8(text); }

// Shared by pinned tiles and bookmark rows. The second pane adds its favicon, its URL and whether
// it has a title, but not the title's text.
void AddItem(ChromeSignature* s, const SidebarItemRow& item) {
  s->Number(item.folder).Number(item.liveTab)
      .Hash(item.favicon.data(), item.favicon.size())
      .Hash(item.secondPane.favicon.data(), item.secondPane.favicon.size())
      .Number(item.tabId).Number(item.position)
      .Text(Utf8(item.title)).Text(item.url).Text(item.icon).Text(item.secondUrl)
      .Flag('o', item.split).Flag('a', item.active).Flag('e', !item.secondPane.title.empty())
      .Text(item.itemId).Rect(item.rect).Number(item.surface);
  // Closes the item's part before the caller appends its own marks, such as the selected flag.
  s->Text("|");
}

}  // namespace

// Rebuilds `out` from nothing; without hosts or a sidebar view its rows stay empty. A newly drawn
// state has to be added to one of the signatures here, or a change in it alone goes unnoticed by
// the comparison.
void IxoShellWindow::TakeChromeSnapshot(ChromeSnapshot* out) {
  *out = ChromeSnapshot{};
  IxoSidebarViewAccess* view = hosts_ ? hosts_->sidebar_view() : nullptr;
  const ixo_framework::WindowId browser = ActiveBrowserId();
  if (view) {
    // Selected rows and the group whose overview is open are drawn marked.
    const SidebarMultiSelection selection = view->MultiSelection();
    // Counted rows and the keys of tab rows go into one set as text, so the same lookup serves tab
    // rows, pinned tiles and bookmark rows.
    std::set<std::string> selected(selection.countedRows.begin(), selection.countedRows.end());
    for (const SidebarItemKey& key : selection.tabRows) selected.insert(key.ToString());
    const std::string overview = OpenGroupOverviewGroupId();
    for (const SidebarTabRow& row : view->TabRows()) {
      ChromeSignature s;
      s.Number(row.split).Number(row.active).Number(row.focusedPane)
          .Number(static_cast<int64_t>(row.panes.size())).Rect(row.actionRect)
          .Number(row.surface);
      for (const SidebarPane& pane : row.panes) {
        s.Hash(pane.favicon.data(), pane.favicon.size()).Number(pane.tabId)
            .Text(Utf8(pane.title)).Text(Utf8(pane.url));
        // Loading, sound and the other marks the engine reports for the tab.
        const WindowSnapshotTab* tab =
            params_.cache && browser > 0 ? params_.cache->FindTab(browser, pane.tabId) : nullptr;
        // Without a cache, an active browser or a cached tab, the pane is described by the view's
        // data alone.
        if (tab) {
          s.Flag('a', tab->flag2).Flag('b', tab->flag3).Flag('u', tab->flag4)
              .Flag('v', tab->flag5).Text(tab->tag).Text(tab->text6).Text(tab->group_token);
        }
      }
      s.Flag('s', selected.count(row.key.ToString()) != 0);
      for (const RECT& r : row.paneRects) s.Rect(r);
      s.Text(row.key.ToString());
      // A tab row's full rectangle is kept beside the signature, not in it; only its action and
      // pane rectangles are part of the text.
      out->rows.push_back({s.Take(), row.rect});
    }
    for (const SidebarGroupHeaderInfo& group : view->GroupHeaders()) {
      ChromeSignature s;
      s.Text(group.groupId).Rect(group.rect).Text(Utf8(group.title))
          .Flag('o', !overview.empty() && overview == group.groupId);
      // The prefix keeps a header from equalling another kind of row in the same list. Tiles use
      // "p:", the root row "r:" and both bookmark lists "b:"; tab rows have none.
      out->rows.push_back({"g:" + s.Take(), group.rect});
    }
    for (const SidebarItemRow& tile : view->PinnedTiles()) {
      ChromeSignature s;
      AddItem(&s, tile);
      s.Flag('s', selected.count(tile.itemId) != 0);
      // Written into each tile, so a change in the visible count, say from 4 to 5, alters the
      // tiles whose own content stayed the same too.
      s.Number(view->VisiblePinnedCount());
      out->rows.push_back({"p:" + s.Take(), tile.rect});
    }
    if (view->HasRootRow()) {
      ChromeSignature s;
      s.Text(Utf8(view->RootRowTitle()));
      out->rows.push_back({"r:" + s.Take(), view->RootRowRect()});
    }
    for (const SidebarItemRow& row : view->BookmarkRows()) {
      ChromeSignature s;
      AddItem(&s, row);
      s.Flag('s', selected.count(row.itemId) != 0);
      out->rows.push_back({"b:" + s.Take(), row.rect});
    }
    // The bookmarks bar's entries have no row of their own: a change
    // repaints the bar.
    for (const SidebarBookmarkEntry& entry : view->BookmarkEntries()) {
      ChromeSignature s;
      s.Text(Utf8(entry.title)).Number(entry.folder).Text(entry.iconRef).Number(entry.depth)
          .Hash(entry.favicon.data(), entry.favicon.size());
      out->rows.push_back({"b:" + s.Take(), RECT{}});
    }
  }
  // Filled in stages: the current Space's name, the address states, the active tab, then the agent
  // pill. It is taken only after the last of these, and the order must stay fixed for two
  // snapshots to compare.
  ChromeSignature header;
  if (IxoSpacesStrip* strip = hosts_ ? hosts_->strip() : nullptr) {
    const std::string& current = host_.current_space();
    for (const SpacePip& pip : strip->pips()) {
      ChromeSignature s;
      s.Text(pip.id).Text(Utf8(pip.label)).Text(Utf8(pip.iconText))
          .Flag('o', pip.presented).Flag('g', pip.isAgent).Number(pip.status)
          .Flag('*', pip.id == current);
      out->strip.push_back({s.Take(), pip.rect});
      // The current Space's name also labels the title band.
      if (pip.id == current) header.Text(Utf8(pip.label));
    }
    ChromeSignature s;
    s.Number(strip->PipCount());
    // The pip count is an entry of its own with an empty rectangle, since it belongs to no single
    // pip.
    out->strip.push_back({"+" + s.Take(), RECT{}});
  }
  // What the painter is handed, less the hover and the page colour, which
  // repaint on their own.
  IxoPalette palette;
  CurrentPalette(&palette);
  const IxoShellLayout layout = PaintLayout();
  const ShellPaintInput paint = PaintInputFor(layout, palette);
  out->addressText = paint.address.displayText;
  out->backEnabled = paint.address.canGoBack;
  out->forwardEnabled = paint.address.canGoForward;
  out->toolbarFlag = paint.address.loading;
  if (omnibox_session_) {
    if (HWND field = omnibox_session_->MainField()) {
      wchar_t text[2048] = {};
      GetWindowTextW(field, text, 2048);
      // The field's text is only a fallback for an empty display text, and the view's current URL
      // is the next one after it. The buffer holds 2047 characters and the terminator, so longer
      // text is compared by its beginning.
      if (out->addressText.empty()) out->addressText = text;
    }
    out->toolbarFlag = out->toolbarFlag || omnibox_session_->IsActiveTabLoading();
  }
  if (out->addressText.empty() && view) out->addressText = Utf8ToWide(view->CurrentUrl());
  header.Number(paint.address.hasFocus).Number(paint.address.linkCopied)
      .Number(paint.address.keywordMode).Number(paint.address.leadingChipWidth)
      .Number(paint.address.trailingChipWidth).Number(paint.readerShown);
  ChromeSignature chrome;
  chrome.Number(paint.incognito).Text(paint.spaceId).Number(paint.highContrast)
      .Number(paint.siteInfoOpen).Number(paint.securityCue).Number(paint.danger)
      .Number(paint.presentedMarked).Number(paint.readerPanelShown).Number(paint.appMenuOpen)
      .Number(paint.hasMediaCard).Number(paint.agentFallback).Number(paint.avatarSuppressed)
      .Number(paint.avatarSize).Hash(paint.avatarPixels.data(), paint.avatarPixels.size());
  // Icons are added in shelf order, so swapping two of them changes the signature even though the
  // set is the same.
  for (const PinnedExtensionIcon& icon : paint.pinnedExtensions) {
    chrome.Hash(icon.pixels.data(), icon.pixels.size()).Number(icon.width).Number(icon.height)
        .Number(icon.greyed).Text(Utf8(icon.badge)).Number(icon.badgeFill).Number(icon.badgeText);
  }
  out->chrome = chrome.Take();
  if (params_.cache && browser > 0) {
    if (const WindowSnapshotTab* tab = params_.cache->ActiveTab(browser)) {
      // The tab id tells apart two tabs with the same title and URL, so switching between them
      // still changes the header.
      header.Number(tab->tab_id).Text(tab->title).Text(tab->url);
    }
  }
  const AgentPill& pill = chrome_metrics_.agentPill;
  // The Space's id is added at the end besides its name above, so moving between two Spaces with
  // the same name still counts as a change.
  header.Number(host_.IsPresentedBrowserMarked()).Number(security_known_).Text(Utf8(pill.title))
      .Text(Utf8(pill.statusLabel)).Text(Utf8(pill.displayLabel)).Number(pill.statusColor)
      .Text(host_.current_space());
  out->header = header.Take();
  if (hosts_) {
    const HoverTarget& hover = hosts_->hover();
    out->hover = hover.kind == kHoverChromeButton;
    // Set only while a chrome button is hovered; for other hover kinds it keeps its initial value.
    if (out->hover) out->hoverId = hover.index;
  }
  FillLayoutInput(&out->input, true);
}

void IxoShellWindow::RefreshModelChrome() {
  // Compared with the last refresh rather than a snapshot taken now: the
  // states read live (an overview closing, a selection) have already moved.
  std::optional<ChromeSnapshot> before = std::move(last_chrome_);
  // Moving out of an optional leaves it engaged with a moved-from value, so it is emptied here. If
  // the window turns out to be gone after the sync, the next refresh finds no baseline and
  // repaints everything.
  last_chrome_.reset();
  SyncChildWindows();
  if (!window_handle()) return;
  if (before) {
    InvalidateChromeChanges(*before);
  } else {
    InvalidateRect(hwnd_, nullptr, FALSE);
  }
  // Taken after the invalidation, so the baseline includes what the child sync changed.
  RememberChromeShown();
}

// Without a window the earlier baseline is left as it is.
void IxoShellWindow::RememberChromeShown() {
  if (!window_handle()) return;
  ChromeSnapshot now;
  TakeChromeSnapshot(&now);
  last_chrome_ = std::move(now);
}

// `previous` must describe what was last shown. The fresh snapshot and the layout are both taken
// now, so the band below is where the tabs lie after the change.
void IxoShellWindow::InvalidateChromeChanges(const ChromeSnapshot& previous) {
  if (!window_handle()) return;
  ChromeSnapshot fresh;
  TakeChromeSnapshot(&fresh);
  IxoShellLayout layout;
  ComputeLayout(&layout, true);
  ChromeInvalidation plan = PlanChromeInvalidation(previous, fresh, layout, false);
  // Tabs laid out across the title band repaint with it when the rows moved
  // (the rows' region lies below the band); a row that only changed what it
  // shows repaints alone.
  const RECT& band = layout.titleBand;
  // True only for a rectangle wholly inside the band: with a band from 0 to 40, one from 8 to 36
  // is in, and one from 30 to 60 is not.
  auto inBand = [&](const RECT& r) {
    return r.left >= band.left && r.right <= band.right && r.top >= band.top &&
           r.bottom <= band.bottom;
  };
  // The band is added once at least one changed rectangle reaches outside it. A whole repaint
  // covers it already, and an empty plan must stay empty, or an unchanged window would repaint its
  // band.
  if (!plan.whole && layout.horizontalTabs && !plan.rects.empty() && band.right > band.left &&
      !std::all_of(plan.rects.begin(), plan.rects.end(), inBand)) {
    plan.rects.push_back(band);
  }
  InvalidateChromePlan(hwnd_, plan);
  // The address field is a window of its own, so invalidating the shell does not move it; it has
  // to be laid out separately.
  if (plan.relayoutAddress && omnibox_session_) omnibox_session_->LayoutField();
}

}  // namespace ixo_client
