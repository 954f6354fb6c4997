// The cards the hover target opens: the tab hover card or the site-preview
// card for a sidebar row, and the folder preview for a folder header or row.
#include <utility>

#include "ixo_engine_window_cache.h"
#include "ixo_new_tab_url.h"
#include "ixo_preferences.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_site_preview_card.h"
#include "ixo_tab_preview.h"
#include "ixo_text_conversion.h"
#include "ixo_url_display.h"

namespace ixo_client {
namespace {

constexpr uint64_t kSiteCardAfterTabCardMs = 300;

// The tab preview and the site-preview card over this shell window: the
// shell owns them, their palette and its engine window.
class ShellHoverCards final : public IxoShellHoverCards, public IxoTabPreviewHost {
 public:
  explicit ShellHoverCards(IxoShellWindowHosts& hosts) : hosts_(hosts) {}
  ~ShellHoverCards() override = default;
  void PresentTabCard(const TabHoverInfo& info) override { cards_.PresentTabCard(info); }
  void HideTabCard() override { cards_.HideTabCard(); }
  void HideTabCardNow() override { cards_.HideTabCardNow(); }
  bool TabCardVisible() override { return cards_.TabCardVisible(); }
  bool TabCardPending() override { return cards_.preview() && cards_.preview()->show_armed(); }
  void SuppressTabCardFirst() override {
    cards_.SuppressTabCard();
    cards_.HoldForMenu(true);
  }
  void SuppressTabCard() override {
    cards_.SuppressTabCard();
    cards_.HoldForMenu(false);
    siteCard_.SuppressCurrent();
  }
  bool TabCardSuppressed() override { return cards_.suppressed(); }
  bool SiteCardHasData(const SitePreviewRequest& r) override { return siteCard_.IsTargetActive(r); }
  void ShowSiteCard(const SitePreviewRequest& r, uint64_t at) override {
    siteCard_.SetHoverTarget(&r, at);
  }
  void HideSiteCard() override { siteCard_.SetHoverTarget(nullptr); }
  void DismissSiteCard() override { siteCard_.Dismiss(); }
  const SitePreviewRequest* ShownSiteCard() override {
    return siteCard_.IsShowing() ? &siteCard_.Shown() : nullptr;
  }
  void RefreshSiteCard() override { siteCard_.Refresh(); }
  std::string ShownSiteCardUrl() override {
    return siteCard_.IsShowing() ? siteCard_.Shown().url : std::string();
  }
  HWND PreviewOwner() override { return hosts_.Hwnd(); }
  IxoPalette PreviewPalette() override { return hosts_.CurrentPalette(); }
  ixo_framework::IxoFramework* PreviewFramework() override { return hosts_.framework(); }
  ixo_framework::WindowId PreviewEngineWindow() override { return hosts_.ActiveBrowserId(); }

 private:
  IxoShellWindowHosts& hosts_;
  IxoTabPreviewCards cards_{this};
  IxoSitePreview siteCard_{&hosts_.preview_hosts()};
};

}  // namespace

std::unique_ptr<IxoShellHoverCards> MakeShellHoverCards(IxoShellWindowHosts& hosts) {
  return std::make_unique<ShellHoverCards>(hosts);
}

void IxoShellWindowHosts::UpdateHoverPreviews() {
  if (!cards_) return;
  const bool enabled = params_.preferences && params_.preferences->ShowTabPreviews();
  if (!enabled || !view_ || view_->IsDragActive()) {
    cards_->HideTabCard();
    cards_->HideSiteCard();
    return;
  }
  const HoverTarget target = tracker_.target();
  SitePreviewRequest request;
  if (SitePreviewRequestFor(target.kind, target.index, &request)) {
    // Never both cards at once; the site card waits when the tab card was up.
    const bool tabCardWasUp = cards_->TabCardVisible();
    cards_->HideTabCard();
    const bool hasData = cards_->SiteCardHasData(request);
    cards_->ShowSiteCard(request, tabCardWasUp ? GetTickCount64() + kSiteCardAfterTabCardMs : 0);
    if (!hasData && SitePreviews()) SitePreviews()->Request(request, request.browserId);
    return;
  }
  cards_->HideSiteCard();
  TabHoverInfo info;
  RECT anchor{};
  const int index = target.index;
  if (target.kind == kSidebarElementTabRow && index >= 0 &&
      index < static_cast<int>(view_->TabRows().size()) &&
      !view_->TabRows()[index].panes.empty() && view_->TabRows()[index].panes[0].tabId >= 1) {
    const SidebarTabRow& row = view_->TabRows()[index];
    const SidebarPane& first = row.panes[0];
    info.identifier = "tab:" + std::to_string(first.tabId);
    info.tabId = first.tabId;
    info.title = first.title;
    info.url = first.url;
    info.firstPaneActive = row.active && row.split < 0;
    if (row.split >= 0 && row.panes.size() > 1 && row.panes[1].tabId > 0) {
      info.secondTabId = row.panes[1].tabId;
      info.secondTitle = row.panes[1].title;
      info.secondUrl = row.panes[1].url;
      info.firstPaneActive = row.active && row.focusedPane != 1;
      info.secondPaneActive = row.focusedPane == 1;
    }
    anchor = row.rect;
  } else if ((target.kind == kSidebarElementPinnedTile ||
              target.kind == kSidebarElementBookmarkRow) &&
             index >= 0) {
    const std::vector<SidebarItemRow>& rows = target.kind == kSidebarElementPinnedTile
                                                  ? view_->PinnedTiles()
                                                  : view_->BookmarkRows();
    if (index >= static_cast<int>(rows.size()) || rows[index].folder || !rows[index].liveTab ||
        rows[index].tabId < 1) {
      cards_->HideTabCard();
      return;
    }
    const SidebarItemRow& item = rows[index];
    info.identifier = "row:" + item.itemId;
    info.tabId = item.tabId;
    info.title = item.title;
    info.url = Utf8ToWide(item.url);
    info.firstPaneActive = item.active;
    if (item.secondPane.tabId > 0) {
      info.secondTabId = item.secondPane.tabId;
      info.secondTitle = item.secondPane.title;
      info.secondUrl = item.secondPane.url;
    }
    anchor = item.rect;
  } else {
    cards_->HideTabCard();
    return;
  }
  // The same test as the pane chrome's for showing our own page over the tab.
  const auto ownNewTabPage = [this](int tab, const std::wstring& url) {
    return tab > 0 && IsNewTabPageUrl(WideToUtf8(url)) && access_.SidebarExtensionState(tab) == 0;
  };
  info.newTabPage = ownNewTabPage(info.tabId, info.url);
  info.secondNewTabPage = ownNewTabPage(info.secondTabId, info.secondUrl);
  info.incognito = shell_.IsIncognito();
  HoverUrlText(&info.url, &info.urlLine);
  if (info.secondTabId > 0) {
    HoverUrlText(&info.secondUrl, &info.urlLine);
    info.secondBoundItem = sidebarHost_.TabItemFlag(info.secondTabId);
    // The card lays its panes out as the split shows them.
    if (const EngineWindowCache* cache = shell_.params().cache) {
      const WindowSnapshotSplit* split = cache->FindEntryForTab(ActiveBrowserId(), info.tabId);
      info.stacked = split && split->layout == 1;
    }
  }
  if (!ItemScreenRect(anchor, &info.anchor)) {
    cards_->HideTabCard();
    return;
  }
  info.compact = target.kind == kSidebarElementPinnedTile ||
                 shell_.layout_mode() == kIxoShellLayoutComfortable;
  // A tile, or a tab beside others along the top, has its neighbours to
  // either side: the card hangs below it.
  if (info.compact) info.placement = 1;
  cards_->PresentTabCard(info);
}

void IxoShellWindowHosts::HoverRowsRefreshed() {
  // The hovered row may have gone with its tab, or another tab's row moved
  // under the pointer: the card follows what the row holds now.
  const HoverTarget before = tracker_.target();
  const int kind = before.kind;
  if (kind == kSidebarElementTabRow || kind == kSidebarElementPinnedTile ||
      kind == kSidebarElementBookmarkRow) {
    // The rows may have moved under a pointer that did not: the card is for
    // what the pointer is over now, and stands beside it.
    if (lastPointer_.x >= 0 && view_ && !sidebar_hidden() && floatingNesting_ == 0) {
      UpdateHover(lastPointer_);
      if (!(tracker_.target() == before)) return;
    }
    UpdateHoverPreviews();
  }
}

void IxoShellWindowHosts::UpdateFolderPreview(const HoverTarget& target) {
  if (!view_ || params_.agent) return;
  FolderPreviewRequest request;
  bool wanted = false;
  if (!view_->IsDragActive() && !view_->PressDragPending()) {
    const auto& rows = view_->BookmarkRows();
    if (target.kind == kSidebarElementRootRow && view_->HasRootRow()) {
      request.kind = 1;
      request.title = view_->RootRowTitle();
      wanted = true;
    } else if (target.kind == kSidebarElementBookmarkRow && target.index >= 0 &&
               target.index < static_cast<int>(rows.size()) && rows[target.index].folder) {
      request.kind = 0;
      request.folderId = rows[target.index].itemId;
      request.title = rows[target.index].title;
      wanted = true;
    }
  }
  if (!wanted && !folderPreview_) return;
  if (!folderPreview_) folderPreview_ = std::make_unique<FolderPreviewController>(&previewHosts_);
  folderPreview_->Request(wanted ? &request : nullptr);
}

void IxoShellWindowHosts::TabCardMenuClosed() {
  if (!cards_ || !hwnd_ || !cards_->TabCardSuppressed()) return;
  POINT cursor{};
  if (!GetCursorPos(&cursor)) return;
  const HWND under = WindowFromPoint(cursor);
  const HWND panel = floating_.window();
  const bool onPanel = under && panel && under == panel && floating_.revealed();
  if (under == hwnd_ || onPanel) {
    // The hover was cleared for the menu: what the pointer is over now, in
    // the points of the window it is over (a menu of the panel routes still).
    POINT client = cursor;
    ScreenToClient(under, &client);
    const int nesting = std::exchange(floatingNesting_, 0);
    if (onPanel) {
      floatingHost_.OnPanelMouseMove(client);
    } else {
      UpdateHover(client);
    }
    floatingNesting_ = nesting;
    const int kind = tracker_.target().kind;
    if (kind == kSidebarElementTabRow || kind == kSidebarElementPinnedTile ||
        kind == kSidebarElementBookmarkRow) {
      return;
    }
  }
  cards_->HideTabCard();
}

bool IxoShellWindowHosts::ItemScreenRect(RECT client, RECT* out) {
  if (!hwnd_ || !IsWindowVisible(hwnd_) || IsIconic(hwnd_) || IsRectEmpty(&client)) return false;
  HWND from = hwnd_;
  if (sidebar_hidden()) {
    if (!floating_.window() || !IsWindowVisible(floating_.window())) return false;
    from = floating_.window();
  }
  MapWindowPoints(from, nullptr, reinterpret_cast<POINT*>(&client), 2);
  *out = client;
  return true;
}

}  // namespace ixo_client
