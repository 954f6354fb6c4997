// The cards the shell window's hover opens: the tab hover card and the
// site-preview card (the folder preview is the hosts' own popover), reached
// through this small interface so the real cards replace a window without them (no cards: the
// hover shows nothing) without touching the hover model. UI thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>

#include "ixo_preview_hosts.h"

namespace ixo_client {

// What the tab hover card presents: "tab:<id>" for a tab row, "row:<item id>"
// for a pinned tile or bookmark row; the anchor in screen coordinates.
struct TabHoverInfo {
  std::string identifier;
  int tabId = 0;
  std::wstring title;
  std::wstring url;
  bool firstPaneActive = false;
  // Cleared for the bookmarks page: our own manager covers what the engine
  // holds, so the card has no picture of it.
  bool urlLine = true;
  int secondTabId = 0;
  std::wstring secondTitle;
  std::wstring secondUrl;
  bool secondPaneActive = false;
  bool secondBoundItem = false;
  // The pane shows our own new tab page, of which the engine has no picture.
  bool newTabPage = false;
  bool secondNewTabPage = false;
  bool incognito = false;
  // The split's panes lie one above the other (else side by side).
  bool stacked = false;
  RECT anchor{};
  bool compact = false;
  int placement = 0;  // 0 beside the anchor, 1 below it, centred (when compact)
};

class IxoShellHoverCards {
 public:
  virtual ~IxoShellHoverCards() = default;
  virtual void PresentTabCard(const TabHoverInfo& info) = 0;
  virtual void HideTabCard() = 0;
  // Gone at once, with no short hide delay and no quick return after it.
  virtual void HideTabCardNow() { HideTabCard(); }
  virtual bool TabCardVisible() = 0;
  // A card waits out its show delay (a state the window itself never reads;
  // the tests wait on it); a window without cards has none waiting.
  virtual bool TabCardPending() { return false; }
  // A context menu opens: no tab card for the item until the pointer reaches another.
  virtual void SuppressTabCard() {}
  // The same for the tab card alone, taken before the hover is cleared for
  // the menu, while a card still waiting to show is known.
  virtual void SuppressTabCardFirst() {}
  // A suppression no hover has ended yet.
  virtual bool TabCardSuppressed() { return false; }
  // The card already holds the preview of the request's site.
  virtual bool SiteCardHasData(const SitePreviewRequest& request) = 0;
  // `showAt` (GetTickCount64) delays the card; 0 shows it at once.
  virtual void ShowSiteCard(const SitePreviewRequest& request, uint64_t showAt) = 0;
  virtual void HideSiteCard() = 0;
  // Closes an open site card now (a press, or the sidebar's hover reset).
  virtual void DismissSiteCard() = 0;
  // The row of the open site card; null while none is open.
  virtual const SitePreviewRequest* ShownSiteCard() = 0;
  // The site-preview store changed: an open site card follows it.
  virtual void RefreshSiteCard() {}
  // The saved URL of the row whose site card is open; "" none.
  virtual std::string ShownSiteCardUrl() { return {}; }
};

}  // namespace ixo_client
