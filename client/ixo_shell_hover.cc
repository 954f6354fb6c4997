/*
 * Turns a pointer position into a hover target and a tooltip text, using rectangles the layout and
 * the sidebar view have already worked out. HoverHitTest tries the elements in a fixed order and
 * returns the first hit, which IxoHoverTracker stores while it repaints the element left and the
 * one reached. Tooltip text is looked up straight from the point, not from that target, and
 * IxoTooltipDelay holds it back until the wait is over. The caller passes in the point and the
 * time.
 */
#include "ixo_shell_hover.h"

#include "ixo_i18n.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_space_kinds.h"

namespace ixo_client {
namespace {

// PtInRect leaves out the right and bottom edges, so rectangles that touch never share a point and
// an empty RECT{} never matches.
bool In(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

template <typename Rows>
int FirstContaining(const Rows& rows, POINT p) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (In(rows[i].rect, p)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

RECT ChromeButtonRect(const IxoShellLayout& l, int index) {
  switch (index) {
    case 0: return l.back;
    case 1: return l.forward;
    case 2: return l.reload;
    case 3: return l.searchTabs;
    case 5: return l.appMenu;
    case 7: return l.auxButton;
    case 8: return l.feedback;
    case 9: return l.chat;
    case 10: return l.extensions;
    case 13: return l.reader;
    case 14: return l.sidebarToggle;
    case 16: return l.agentStatus;
    case 17: return l.downloads;
    case 18: return l.copyLink;
    case 19: return l.siteInfo;
    case 20: return l.update;
    case 22: return l.profile;
    case 24: return l.archive;
    default: return RECT{};
  }
}

RECT ChromeButtonRect(const IxoShellLayout& l, int index, const IxoSidebarViewAccess* view) {
  if (!view) return ChromeButtonRect(l, index);
  switch (index) {
    case 4: return view->NewTabButtonRect();
    case 21: return view->StripOverflowRect();
    case 23: return view->PinnedOverflowRect();
    default: return ChromeButtonRect(l, index);
  }
}

RECT ShelfIconRect(const IxoShellLayout& l, int j, int shelfEntries) {
  if (j < 0 || j >= shelfEntries) return RECT{};
  if (l.narrowSidebar) {
    return j < static_cast<int>(l.extensionCells.size()) ? l.extensionCells[j] : RECT{};
  }
  const RECT& area = l.pinnedExtensions;
  // Entries the toolbar had no room for lie past pinnedExtensionCount and get no rectangle.
  if (area.left >= area.right || j >= l.pinnedExtensionCount) return RECT{};
  // With size 28 and gap 2, entry 2 spans 60 to 88 from the area's left edge.
  const int left = area.left + (l.pinnedExtensionSize + l.pinnedExtensionGap) * j;
  return RECT{left, area.top, left + l.pinnedExtensionSize, area.bottom};
}

HoverTarget HoverHitTest(const HoverScene& s, POINT p) {
  const IxoShellLayout& l = *s.layout;
  for (int i = 0; i < kChromeButtonCount; ++i) {
    if (In(ChromeButtonRect(l, i, s.view), p)) return {kHoverChromeButton, i};
  }
  // A null v switches off both view blocks below when the sidebar is not live; the chrome buttons
  // above use s.view either way.
  const IxoSidebarViewAccess* v = s.sidebarLive ? s.view : nullptr;
  if (s.sidebarLive) {
    const int pip = s.pipAt ? s.pipAt(p) : -1;
    if (pip >= 0) return {kHoverPip, pip};
    if (In(s.addSpaceButton, p)) return {kHoverAddSpace, 0};
  }
  if (v) {
    if (int i = FirstContaining(v->PinnedTiles(), p); i >= 0) return {kSidebarElementPinnedTile, i};
    if (v->HasRootRow() && In(v->RootRowRect(), p)) {
      return {kSidebarElementRootRow, 0};
    }
    if (int i = FirstContaining(v->BookmarkRows(), p); i >= 0) return {kSidebarElementBookmarkRow, i};
    if (int i = FirstContaining(v->GroupHeaders(), p); i >= 0) return {kSidebarElementGroupHeader, i};
    if (In(v->ClearTabsRect(), p)) return {kHoverClearTabs, 0};
    if (In(v->ActiveArrowRect(), p)) return {kHoverActiveArrow, 0};
    if (In(v->NewTabRowRect(), p)) return {kHoverNewTabRow, 0};
  }
  // Tested even without a live sidebar, because the shelf can stand in the toolbar, and before the
  // tab rows so that an icon wins over a row.
  for (int j = 0; j < s.shelfEntries; ++j) {
    if (In(ShelfIconRect(l, j, s.shelfEntries), p)) return {kHoverShelfIcon, j};
  }
  if (v) {
    if (int i = FirstContaining(v->TabRows(), p); i >= 0) return {kSidebarElementTabRow, i};
  }
  return {};
}

bool IxoHoverTracker::Set(HoverTarget target) {
  if (target == target_) return false;
  // The old rectangle is asked for now, not remembered, so the repaint covers where the element
  // lies at present.
  const RECT old = elementRect_(target_.kind, target_.index);
  target_ = target;
  const RECT now = elementRect_(target_.kind, target_.index);
  if (!IsRectEmpty(&old)) invalidate_(old);
  if (!IsRectEmpty(&now)) invalidate_(now);
  return true;
}

bool IxoTooltipDelay::SetText(const std::wstring& text, uint64_t now) {
  // Repeating the same text neither restarts the wait nor shows it again after Due or Cancel;
  // another text, even an empty one, must come between.
  if (text == text_) return false;
  text_ = text;
  since_ = now;
  pending_ = !text_.empty();
  return true;
}

std::wstring IxoTooltipDelay::Due(uint64_t now) {
  // With a delay of 500 and a text set at 1000, 1499 gives nothing and 1500 the text. `now` must
  // not run backwards, or the unsigned difference wraps and the wait ends at once.
  if (!pending_ || now - since_ < delayMs_) return {};
  pending_ = false;
  return text_;
}

std::wstring TooltipLabel(const char* key) {
  std::wstring text = I18nString(key);
  const size_t tab = text.find(L'\t');
  if (tab != std::wstring::npos) text.resize(tab);
  return text;
}

std::wstring CaptionButtonTooltip(int code, bool maximized) {
  switch (code) {
    case HTCLOSE: return TooltipLabel("contextMenu.close");
    case HTMAXBUTTON:
      return TooltipLabel(maximized ? "shell.captionButton.restore" : "shell.captionButton.maximize");
    case HTMINBUTTON: return TooltipLabel("menuBar.minimize");
    default: return {};
  }
}

std::wstring TooltipTextAt(const IxoShellLayout& l, POINT p, const TooltipContext& c) {
  // The maximize button is not answered here; its point goes on to the rectangles below.
  if (c.captionHit == HTMINBUTTON || c.captionHit == HTCLOSE) {
    return CaptionButtonTooltip(c.captionHit, c.maximized);
  }
  const bool archive = !c.incognitoWindow && !IsIncognitoSpaceId(c.spaceId);
  const struct { const RECT* rect; const char* key; } table[] = {
      {&l.back, "appMenu.back"},
      {&l.forward, "appMenu.forward"},
      {&l.reload, "app.reloadThisPage"},
      {&l.sidebarToggle, "app.toggleSidebar"},
      {&l.searchTabs, "searchTabs.searchField.placeholder"},
      {&l.appMenu, "shell.toolbar.appMenu"},
      {&l.extensions, "appMenu.extensions"},
      {&l.copyLink, "contextMenu.copyLink"},
      {&l.siteInfo, "shell.toolbar.siteInfo"},
      {&l.reader, "appMenu.readerView"},
      {&l.profile, "profile.button.accessibilityLabel"},
      {&l.downloads, "app.downloads"},
      {&l.archive, archive ? "app.historyMenu.viewArchive" : nullptr},
      {&l.feedback, "appMenu.reportIssue"},
      {&l.chat, "sidebar.chat"},
  };
  for (const auto& row : table) {
    if (row.rect->left < row.rect->right && In(*row.rect, p)) {
      // A null key ends the search without text, so the incognito archive button does not fall
      // through to hitRects.
      if (!row.key) return std::wstring();
      return TooltipLabel(row.key);
    }
  }
  if (c.hitRects) {
    // The window's own hit test: the last enabled rectangle added there.
    const int index = HitTestHitRects(*c.hitRects, p.x, p.y);
    if (index >= 0) {
      const HitRect& hit = (*c.hitRects)[index];
      // The new-tab button is recognised by its catalogue text, so its hit rectangle must carry
      // exactly that name to stay without a tooltip.
      if (hit.role != 1 || hit.name == I18nString("app.newTab")) return {};
      return hit.name;
    }
  }
  return {};
}

bool IsOnSidebarResizeEdge(const IxoShellLayout& l, POINT p, int sidebarWidthDip, int dpi) {
  if (l.mode == kIxoShellLayoutComfortable || p.y < l.titleBand.bottom) return false;
  const int w = MulDiv(sidebarWidthDip, dpi, 96);
  // A 240 DIP sidebar at 144 dpi ends at 360 and the edge is 12 pixels wide, so x from 348 to 360
  // counts, both ends included.
  return p.x >= w - MulDiv(8, dpi, 96) && p.x <= w;
}

}  // namespace ixo_client
