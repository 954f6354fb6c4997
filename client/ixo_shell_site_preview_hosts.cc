// The shell window's side of site previews: the card request for a sidebar
// item and the watch list of the sidebar's sites.
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_site_preview_store.h"
#include "ixo_space_kinds.h"
#include "ixo_space_manager.h"

namespace ixo_client {

// A store set on this object wins over the shared instance. Callers test the result for null.
IxoShellSitePreviewStore* IxoShellWindowHosts::SitePreviews() const {
  return sitePreviews_ ? sitePreviews_ : IxoSitePreviewStore::Instance();
}

void IxoShellWindowHosts::SitePreviewsChanged() {
  // The card's update asks the store again, which may notify at once.
  if (previewsChanging_) return;
  previewsChanging_ = true;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
  if (floating_.window()) InvalidateRect(floating_.window(), nullptr, FALSE);
  if (cards_) cards_->RefreshSiteCard();
  // Only the items a site card stands for follow the store; their rows stay put.
  const int kind = tracker_.target().kind;
  if (kind == kSidebarElementPinnedTile || kind == kSidebarElementBookmarkRow) {
    UpdateHoverPreviews();
  }
  // No path between setting and clearing the flag returns early. One that did would leave it set
  // and silence every later change.
  previewsChanging_ = false;
}

void IxoShellWindowHosts::NoteSitePreviewWindowActivated() {
  IxoShellSitePreviewStore* store = SitePreviews();
  // Uses the browser recorded by the last SyncSitePreviewWatch, which is the one the store knows
  // from this window.
  if (store && watchedBrowser_ > 0) store->WindowActivated(watchedBrowser_);
}

// An empty result means that previews don't apply: SitePreviewRequestFor then refuses, and
// SyncSitePreviewWatch sends an empty site list. A Space missing from the list counts the same as
// an agent or incognito window.
std::string IxoShellWindowHosts::CurrentSpaceProfile() {
  const std::string space = shell_.CurrentSpaceId();
  if (params_.agent || params_.incognito || IsIncognitoSpaceId(space) || !params_.spaces) {
    return {};
  }
  for (const SpaceListEntry& e : params_.spaces->ListSpaces()) {
    if (e.id == space) return e.profileId;
  }
  return {};
}

bool IxoShellWindowHosts::SitePreviewRequestFor(int kind, int index, SitePreviewRequest* out) {
  if (!out || !view_ || (kind != kSidebarElementPinnedTile && kind != kSidebarElementBookmarkRow)) {
    return false;
  }
  if (view_->IsDragActive() || view_->PressDragPending() || index < 0) return false;
  const std::vector<SidebarItemRow>& rows =
      kind == kSidebarElementPinnedTile ? view_->PinnedTiles() : view_->BookmarkRows();
  if (index >= static_cast<int>(rows.size())) return false;
  const SidebarItemRow& item = rows[index];
  if (item.folder || item.split || item.url.empty()) return false;
  const std::string profile = CurrentSpaceProfile();
  const int64_t browser = ActiveBrowserId();
  if (!SitePreviews() || profile.empty() || browser <= 0 ||
      !SitePreviews()->ServesUrl(item.url, browser)) {
    return false;
  }
  RECT anchor{};
  // The last check that can fail. `*out` is not touched before it passes, so on false the caller's
  // request is unchanged.
  if (!ItemScreenRect(item.rect, &anchor)) return false;
  *out = SitePreviewRequest{};
  out->profile = profile;
  out->url = item.url;
  out->pinned = kind == kSidebarElementPinnedTile;
  out->itemId = item.itemId;
  out->browserId = browser;
  out->anchor = anchor;
  out->compact = out->pinned || shell_.layout_mode() == kIxoShellLayoutComfortable;
  return true;
}

void IxoShellWindowHosts::SyncSitePreviewWatch() {
  if (!SitePreviews() || !view_) return;
  const int64_t browser = ActiveBrowserId();
  const std::string profile = CurrentSpaceProfile();
  // Going from browser 5 to 7 unwatches 5 here and watches 7 below. Going from 5 to 0 only
  // unwatches.
  if (watchedBrowser_ != 0 && watchedBrowser_ != browser) SitePreviews()->Unwatch(watchedBrowser_);
  watchedBrowser_ = browser;
  if (browser != 0) {
    std::vector<SitePreviewSite> sites;
    if (!profile.empty()) {
      for (const SidebarItemRow& tile : view_->PinnedTiles()) {
        if (!tile.split && !tile.url.empty()) sites.push_back({profile, tile.url});
      }
      for (const SidebarItemRow& row : view_->BookmarkRows()) {
        if (!row.folder && !row.split && !row.url.empty()) sites.push_back({profile, row.url});
      }
    }
    // Called even with no sites, because Watch replaces the list: moving to a Space without a
    // profile thereby drops the earlier sites.
    SitePreviews()->Watch(browser, sites);
  }
  const int tab = view_->ActiveTabId();
  if (tab != watchedTab_) {
    // The view already reports the new tab's address here, so the page that was left is known only
    // from watchedUrl_, saved by the previous call. That is why it is updated last.
    if (watchedTab_ > 0 && !watchedUrl_.empty() && !profile.empty()) {
      SitePreviews()->NotePageLeft(watchedUrl_, profile);
    }
    watchedTab_ = tab;
  }
  watchedUrl_ = view_->CurrentUrl();
}

}  // namespace ixo_client
