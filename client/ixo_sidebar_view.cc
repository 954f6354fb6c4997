/*
 * Turns the cached window snapshot into laid-out sidebar rows, publishes and paints them, and
 * routes keys, presses, wheel turns and drags. Refresh is the centre: it fills state_, which
 * painting, hit rectangles, accessibility and the input handlers then read, and most input ends in
 * another Refresh or a request for one. A press fills drag_, the first move builds session_ from
 * it, and EndDrag, CancelDrag or DiscardDrag clear both. The animations call back into the view,
 * so the destructor cancels them before its members go.
 */
#include "ixo_sidebar_view.h"
#include "ixo_drag_image.h"

#include "ixo_animator.h"
#include "ixo_group_overview.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_search_tabs_panel.h"
#include "ixo_sidebar_drag_make_way.h"
#include "ixo_sidebar_focus.h"
#include "ixo_sidebar_scrolling.h"
#include "ixo_sidebar_selection.h"
#include "ixo_sidebar_snapshot_json.h"
#include "ixo_sidebar_snapshot_tabs.h"
#include "ixo_sidebar_swap_slide.h"
#include "ixo_sidebar_upper_press.h"
#include "ixo_text_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ixo_client {
namespace {

// Asks the shell window to hand the keyboard focus back to the page.
constexpr UINT kMsgFocusToPage = WM_APP + 27;
constexpr WPARAM kFocusToPage = 2;

// What a pass reads from the passes before it and spends or moves: a pass
// laid out again in the rectangles its new row counts give starts from it.
struct PassCarry {
  // The declaration order is part of the contract: Of fills the struct by position, and several
  // neighbours are plain ints that would swap without a compile error. A new field has to be added
  // here, in Of and in Into.
  int listScroll, upperScroll, stripFirst;
  std::map<std::string, SidebarScrollMemory> scrollMemory;
  std::string lastSpaceId;
  int lastRevealedUpper, lastListActive, lastListBandEnd, lastListCount;
  SidebarItemKey revealTarget;
  int revealTabId;
  uint64_t revealTick;
  SidebarItemKey armedLandingKey;

  static PassCarry Of(const SidebarViewState& s) {
    return {s.listScroll,     s.upperScroll,       s.stripFirst,     s.scrollMemory,
            s.lastSpaceId,    s.lastRevealedUpper, s.lastListActive, s.lastListBandEnd,
            s.lastListCount,  s.revealTarget,      s.revealTabId,    s.revealTick,
            s.armedLandingKey};
  }
  // Puts back only the carried fields; whatever else the first pass wrote to the state stays as it
  // is.
  void Into(SidebarViewState& s) const {
    s.listScroll = listScroll;
    s.upperScroll = upperScroll;
    s.stripFirst = stripFirst;
    s.scrollMemory = scrollMemory;
    s.lastSpaceId = lastSpaceId;
    s.lastRevealedUpper = lastRevealedUpper;
    s.lastListActive = lastListActive;
    s.lastListBandEnd = lastListBandEnd;
    s.lastListCount = lastListCount;
    s.revealTarget = revealTarget;
    s.revealTabId = revealTabId;
    s.revealTick = revealTick;
    s.armedLandingKey = armedLandingKey;
  }
};

// Four bytes per pixel. The empty check keeps memcpy away from the null pointers an empty vector
// may return.
std::vector<uint8_t> Bytes(const SidebarPixels& pixels) {
  std::vector<uint8_t> bytes(pixels.pixels.size() * 4);
  if (!bytes.empty()) std::memcpy(bytes.data(), pixels.pixels.data(), bytes.size());
  return bytes;
}

// The first pane fills the row's own fields, the second fills secondPane, and further panes bring
// only their tab ids and addresses. `position` is the index in the caller's list; SelectedRows
// passes 0 for all its rows.
SidebarItemRow ItemRowOf(const SidebarCellRecord& cell, int position) {
  SidebarItemRow row;
  row.itemId = cell.guid;
  row.title = cell.title;
  row.url = cell.url;
  row.folder = cell.folder;
  row.liveTab = cell.open;
  row.tabId = cell.tabId;
  row.active = cell.active;
  row.split = cell.is_split();
  row.secondPane.tabId = cell.tabIdB;
  row.secondPane.title = cell.titleB;
  row.secondPane.url = Utf8ToWide(cell.urlB);
  row.secondPane.favicon = Bytes(cell.faviconB);
  row.secondPane.faviconWidth = cell.faviconB.width;
  row.secondPane.faviconHeight = cell.faviconB.height;
  row.favicon = Bytes(cell.favicon);
  row.faviconWidth = cell.favicon.width;
  row.faviconHeight = cell.favicon.height;
  row.position = position;
  row.rect = cell.visibleRect;
  // Where a surface badge takes the button's place, the badge is the action.
  row.actionRect = cell.surface != kSurfaceNone && RectHasArea(cell.surfaceBox)
                       ? cell.surfaceBox
                       : cell.hoverButtonBox;
  row.surface = cell.surface;
  row.secondUrl = cell.urlB;
  for (const SidebarCellPane& pane : cell.panes) {
    row.furtherTabIds.push_back(pane.tabId);
    row.furtherUrls.push_back(pane.url);
  }
  row.layout = cell.splitLayout;
  row.icon = cell.folderIcon;
  return row;
}

SidebarPane PaneOf(int tabId, const std::wstring& title, const std::wstring& url,
                   const SidebarPixels& favicon) {
  return SidebarPane{tabId, title, url, Bytes(favicon), favicon.width, favicon.height};
}

// A negative lfHeight asks GDI for the character height without internal leading. Weight 600 in
// Segoe UI lives in a family of its own, so the face name is switched; other faces get the weight
// alone.
HFONT FontFrom(const LOGFONTW& base, int height, int weight) {
  LOGFONTW font = base;
  font.lfHeight = -height;
  font.lfWeight = weight;
  if (weight == 600 && std::wcscmp(font.lfFaceName, L"Segoe UI") == 0) {
    wcsncpy_s(font.lfFaceName, LF_FACESIZE, L"Segoe UI Semibold", _TRUNCATE);
  }
  return CreateFontIndirectW(&font);
}

// The slot owns its font. When creation failed the old font stays, so text is still drawn with
// something usable.
void Replace(HFONT* slot, HFONT font) {
  if (!font) return;
  if (*slot) DeleteObject(*slot);
  *slot = font;
}

}  // namespace

// Some names cross over here: the host's `pinnedArea` becomes `upperViewport`, while `pinnedArea`
// on this side comes from the host's `pinnedGrid`. Likewise `headerButtonRect` is filled from
// `separatorRow`, and the host's `headerButton` becomes `stripLimitRect`. Check this mapping
// before using a rectangle by its name.
SidebarLayoutRects SidebarRectsFromHost(const IxoSidebarRects& r) {
  SidebarLayoutRects out;
  out.listRect = r.sidebar;
  out.topBarRect = r.titleBand;
  out.contentRect = r.content;
  out.pinnedArea = r.pinnedGrid;
  out.bookmarkArea = r.band;
  out.upperViewport = r.pinnedArea;
  out.headerButtonRect = r.separatorRow;
  out.newTabRowRect = r.newTabRow;
  out.newTabRowFollowsList = r.newTabRowAtBottom;
  out.spacesStripRect = r.stripRow;
  out.stripLimitRect = r.headerButton;
  out.tabAreaLeft = r.tabsLeft;
  out.tabAreaTop = r.tabsTop;
  out.tabAreaEnd = r.tabsLimit;
  out.stripLayout = r.stripWide;
  return out;
}

IxoSidebarView::IxoSidebarView(IxoSidebarHost& host, const SidebarViewParams& params,
                               IxoSidebarActions* actions)
    : host_(host), params_(params), actions_(actions) {}

IxoSidebarView::~IxoSidebarView() {
  // A running drag ends first, while the rows it reads are still here; ended
  // by the members' destruction it would refresh a half-destroyed view.
  if (dragEnv_) dragEnv_->Detach();
  session_.reset();
  if (scrollbarAnimation_) IxoAnimator::Current().Cancel(scrollbarAnimation_);
  if (landingAnimation_) IxoAnimator::Current().Cancel(landingAnimation_);
  if (arrowAnimation_) IxoAnimator::Current().Cancel(arrowAnimation_);
  StopDragAutoScroll();
  // Only the three fonts made by EnsureFonts are deleted. The ones PaintFonts adds come from the
  // host and are not the view's to free.
  for (HFONT font : {fonts_.regular, fonts_.bold, fonts_.semibold}) {
    if (font) DeleteObject(font);
  }
}

// The factory keeps the plain `actions` pointer and hands it to each view it makes, so the object
// must outlive them. It may be null; the view tests for that before use.
SidebarViewFactory IxoSidebarView::Factory(IxoSidebarActions* actions) {
  return [actions](IxoSidebarHost& host, const SidebarViewParams& params) {
    return std::unique_ptr<IxoSidebarViewAccess>(new IxoSidebarView(host, params, actions));
  };
}

// Fonts are rebuilt only when one is missing or the dpi has changed. If the host has no readable
// base font yet, nothing is touched and the next refresh or paint tries again.
void IxoSidebarView::EnsureFonts() {
  const int dpi = host_.Dpi();
  if (fonts_.regular && fonts_.bold && fonts_.semibold && dpi == fontsDpi_) return;
  HFONT base = host_.TextFont();
  LOGFONTW logfont{};
  if (!base || !GetObjectW(base, sizeof(logfont), &logfont)) return;
  Replace(&fonts_.bold, FontFrom(logfont, host_.Scale(10), 700));
  Replace(&fonts_.semibold, FontFrom(logfont, host_.Scale(8), 600));
  Replace(&fonts_.regular, FontFrom(logfont, host_.Scale(9), 400));
  fontsDpi_ = dpi;
}

// The palette is copied, so the caller's object may go away after the call.
void IxoSidebarView::SetPagePalette(const IxoPalette* palette) {
  if (palette) {
    pagePalette_ = *palette;
  } else {
    pagePalette_.reset();
  }
}

// Works on a copy of fonts_, so the host's two handles never end up among the fonts that the
// destructor deletes.
SidebarFonts IxoSidebarView::PaintFonts() {
  SidebarFonts fonts = fonts_;
  fonts.groupTitle = host_.SemiboldFont();
  fonts.icon = host_.GlyphFont();
  return fonts;
}

// Gathers what one layout pass needs except the snapshot, which Refresh adds. The measuring
// callback captures the view, so the input must not be kept beyond it.
SidebarPassInput IxoSidebarView::PassInput() {
  SidebarPassInput in;
  in.shellWindowId = params_.slotId;
  in.presentedWindowId = host_.ActiveBrowserId();
  in.windowCache = params_.cache;
  in.framework = params_.framework;
  in.actions = actions_;
  in.spaceId = host_.SpaceId();
  in.spaceTitle = host_.SpaceTitle();
  in.sidebarWidthDip = host_.SidebarWidth();
  in.dpi = host_.Dpi();
  in.rects = SidebarRectsFromHost(host_.SidebarRects());
  in.incognitoWindow = params_.incognito;
  in.agentWindow = params_.agent;
  in.createSpaceFlyoutOpen = ReadStripMotion(host_.SpacesStrip()).flyoutOpen;
  in.nowMs = GetTickCount64();
  in.measureText = [this](bool bold, const std::wstring& text) {
    HWND window = host_.SidebarWindow();
    HDC dc = GetDC(window);
    if (!dc) return 0;
    // Measured in the fonts the chips are painted with.
    HFONT font = bold ? fonts_.bold : host_.SemiboldFont();
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    RECT box{};
    // DT_CALCRECT only computes the box and draws nothing; DT_NOPREFIX keeps an ampersand as a
    // character, so it counts towards the width.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
              DT_NOPREFIX | DT_CALCRECT | DT_SINGLELINE);
    if (old) SelectObject(dc, old);
    ReleaseDC(window, dc);
    return static_cast<int>(box.right - box.left);
  };
  return in;
}

// Lays out the rows from the cached snapshot and then brings everything that depends on them up to
// date. The order matters: the host learns the row counts before its rectangles are read again,
// the focus and selection are settled before the rows are published, and a running drag follows
// last, when the new rows are in place. An exception is logged and ends the pass, leaving state_
// as far as it got.
void IxoSidebarView::Refresh() {
  try {
    EnsureFonts();
    SidebarPassInput in = PassInput();
    // Only the coordinator's cache: a window it has not heard of yet shows
    // empty until its first report refreshes the sidebar.
    in.snapshot = params_.cache ? params_.cache->Find(in.presentedWindowId) : nullptr;
    // A vertical sidebar without width counts as hidden; the strip layout never does.
    const bool hidden = !in.rects.stripLayout && in.rects.listRect.right <= in.rects.listRect.left;
    // A drag whose context changed is dropped before the layout, so the drag fields set next
    // describe only a session that goes on.
    if (DragContextChanged(drag_, in.spaceId, in.rects.stripLayout, hidden)) DiscardDrag();
    // The layout follows a started drag: its folder shows closed, and the
    // list neither scrolls to a tab nor shows the active-tab arrow.
    state_.dragStarted = session_ && session_->dragging();
    state_.draggedKey = state_.dragStarted ? session_->item() : SidebarItemKey{};
    spaceId_ = in.spaceId;
    // The layout consumes the armed landing; it starts after the layout.
    const SidebarItemKey armedLanding = state_.armedLandingKey;
    const int armedX = state_.armedLandingX;
    const uint64_t armedTick = state_.armedLandingTick;
    const int pinnedRowsBefore = state_.reportedPinnedRows;
    const int bookmarkRowsBefore = state_.reportedBookmarkRows;
    // Taken before the first pass, because that pass overwrites these fields and spends the
    // one-shot requests among them.
    const PassCarry carry = PassCarry::Of(state_);
    RunSidebarRefresh(state_, in);
    if (!params_.framework || in.presentedWindowId < 1) {
      // Nothing presents the Space yet: the selection, the focus ring, the
      // arrow and a running drag wait for a pass that has the window.
      PublishRows();
      RebuildAccessibility();
      return;
    }
    // The counts let the host move its rectangles. If bookmark rows go from 3 to 4, the pass
    // reports 4, the host is told, and the comparison with the old count starts a second pass in
    // the new rectangles. There is no third pass, so two layouts that disagree cannot loop.
    host_.SetLayoutRows(state_.reportedPinnedRows, state_.reportedBookmarkRows);
    if (state_.reportedPinnedRows != pinnedRowsBefore ||
        state_.reportedBookmarkRows != bookmarkRowsBefore) {
      // A tile row or bookmark row came or went: the window's rectangles moved
      // with it, so the rows are laid out again in them.
      // The first layout scrolled and revealed in the old rectangles; the
      // scrolls and the one-shot requests are taken up again in the new ones.
      in.rects = SidebarRectsFromHost(host_.SidebarRects());
      carry.Into(state_);
      RunSidebarRefresh(state_, in);
      host_.SetLayoutRows(state_.reportedPinnedRows, state_.reportedBookmarkRows);
    }
    StartStripLanding(in.rects, armedLanding, armedX, armedTick);
    SetActiveArrowEdge(state_.activeArrowEdge, ArrowMayAnimate(in.rects));
    host_.SyncPaneChrome();
    if (state_.focusRingShown) {
      const std::vector<SidebarItemKey> order = SidebarFocusOrder(state_, spaceId_);
      // When the ring's item is gone, the ring moves to the active item if that can take focus,
      // else to the first item, and to no item when the order is empty.
      if (std::find(order.begin(), order.end(), state_.focusedKey) == order.end()) {
        const bool active = std::find(order.begin(), order.end(), state_.model.activeKey) !=
                            order.end();
        state_.focusedKey =
            active ? state_.model.activeKey : (order.empty() ? SidebarItemKey{} : order[0]);
      }
    }
    // Without an actions object the mode follows the rectangles: 2 for the strip, 1 for the
    // column.
    SyncSelection(state_, actions_ ? actions_->LayoutMode() : (in.rects.stripLayout ? 2 : 1));
    PublishRows();
    // The shell's bars and buttons follow the active tab the new rows show.
    host_.RefreshMetrics();
    RebuildAccessibility();
    // The drag session can call Refresh again through the callback given to its environment. The
    // flag lets such a nested pass lay out the rows without entering the session a second time.
    // The handler below clears it as well; otherwise one exception would stop later refreshes from
    // moving the drop target.
    if (session_ && !sessionRefreshing_) {
      // The rows moved under the pointer: a started drag's target follows them.
      sessionRefreshing_ = true;
      session_->Refresh();
      sessionRefreshing_ = false;
    }
  } catch (const std::exception& e) {
    sessionRefreshing_ = false;
    LOG(ERROR) << "[sidebar] refresh failed: " << e.what();
  }
}

// Rebuilds the lists handed out to callers. tabRowsOut_ gets one entry per state_.tabRows entry in
// the same order, and SelectedRows pairs the two by index, so no row may be skipped here.
void IxoSidebarView::PublishRows() {
  tabRowsOut_.clear();
  for (const SidebarListRow& row : state_.tabRows) {
    SidebarTabRow out;
    out.key = row.key;
    out.split = row.is_split() ? 0 : -1;
    out.panes.push_back(PaneOf(row.tabId, row.title, row.urlText, row.favicon));
    if (row.is_split()) {
      out.panes.push_back(PaneOf(row.tabIdB, row.titleB, row.urlTextB, row.faviconB));
      // paneRects starts with the second pane: paneRects[0] belongs to panes[1], and a row of
      // three panes has two rectangles. The first pane has none of its own.
      out.paneRects.push_back(row.paneBRect);
      // The pane holding the window's active tab is the focused one.
      if (row.activeB) out.focusedPane = 1;
      for (const SidebarListPane& pane : row.panes) {
        // At most four panes are published. The size before the push is the index of the pane
        // about to be added, so the first further pane gets 2. An active pane found earlier keeps
        // the focus, since only a value of 0 is replaced.
        if (out.panes.size() < 4) {
          if (pane.active && out.focusedPane == 0) {
            out.focusedPane = static_cast<int>(out.panes.size());
          }
          out.panes.push_back(PaneOf(pane.tabId, pane.title, pane.urlText, pane.favicon));
          out.paneRects.push_back(pane.paneRect);
        }
      }
    }
    out.active = RowShowsActive(row);
    out.rect = row.rowRect;
    // A surface badge with an area takes the close button's place as the action, as in ItemRowOf.
    out.actionRect = row.surface != kSurfaceNone && RectHasArea(row.surfaceBox) ? row.surfaceBox
                                                                                : row.closeBox;
    out.surface = row.surface;
    tabRowsOut_.push_back(std::move(out));
  }
  pinnedOut_.clear();
  for (size_t i = 0; i < state_.pinnedCells.size(); ++i) {
    pinnedOut_.push_back(ItemRowOf(state_.pinnedCells[i], static_cast<int>(i)));
  }
  bookmarksOut_.clear();
  for (size_t i = 0; i < state_.bookmarkRows.size(); ++i) {
    bookmarksOut_.push_back(ItemRowOf(state_.bookmarkRows[i], static_cast<int>(i)));
  }
  groupsOut_.clear();
  for (const SidebarGroupHeader& group : state_.groupRows) {
    groupsOut_.push_back({group.groupId, group.label, group.headerRect});
  }
}

// Builds the accessible rectangles and the host's hit rectangles from one pass over the state, so
// both describe the same elements. Call it after any change to the rows, the focus ring, the hover
// buttons or the clear-tabs button.
void IxoSidebarView::RebuildAccessibility() {
  SidebarAccessibility built =
      BuildSidebarAccessibility(state_, spaceId_, host_.Dpi(), ClearTabsRect());
  // Copied before the next statement moves the list into the host.
  accessibleRects_ = built.rects;
  host_.SetHitRects(std::move(built.rects));
  // The focus event is raised only when the ring moved; once the ring has
  // gone, UI Automation hears of it once.
  if (state_.focusRingShown) {
    host_.NotifyFocusedRect(built.focusIndex, state_.focusDirty);
  } else if (state_.focusWasShown) {
    host_.NotifyFocusedRect(-1, false);
  } else {
    return;
  }
  state_.focusWasShown = state_.focusRingShown;
  state_.focusDirty = false;
}

// Cells without visible width are in the list too, so its size would count too many.
int IxoSidebarView::VisiblePinnedCount() const {
  int count = 0;
  for (const SidebarCellRecord& cell : state_.pinnedCells) {
    if (cell.visibleRect.right > cell.visibleRect.left) ++count;
  }
  return count;
}

std::vector<SidebarBookmarkEntry> IxoSidebarView::BookmarkEntries() const {
  std::vector<SidebarBookmarkEntry> entries;
  for (const SidebarCellRecord& row : state_.bookmarkRows) {
    entries.push_back({row.title, row.folder, row.folderIcon, Bytes(row.favicon),
                       row.favicon.width, row.favicon.height, row.depth});
  }
  return entries;
}

// Gives the area to repaint for an element, which can be larger than the element itself. Use
// ListedElementRect for its plain bounds.
RECT IxoSidebarView::ElementRect(int kind, int index) const {
  // An index out of range comes back as an empty rectangle and ends the method, so the indexed
  // lookup for group headers further down only meets rows that exist.
  RECT r = ListedElementRect(kind, index);
  if (!RectHasArea(r)) return r;
  // The thumb of a scrolling area shows while its rows are hot, so their
  // repaints take in its column.
  const SidebarLayoutRects layout = SidebarRectsFromHost(host_.SidebarRects());
  const bool list = kind == kSidebarElementTabRow || kind == kSidebarElementGroupHeader;
  if (!layout.stripLayout && (list ? state_.listScrollLimit : state_.upperScrollLimit) > 0) {
    // The column runs along the whole scrolling area, since a thumb may stand beside other rows
    // than the hot one.
    const RECT column{layout.listRect.right - host_.Scale(10),
                      list ? layout.tabAreaTop : layout.upperViewport.top, layout.listRect.right,
                      list ? layout.tabAreaEnd : layout.upperViewport.bottom};
    UnionRect(&r, &r, &column);
  }
  // A chip's separators lie just outside it.
  if (kind == kSidebarElementGroupHeader && state_.groupRows[index].chip) {
    InflateRect(&r, host_.Scale(4) + 1, 0);
  }
  return r;
}

RECT IxoSidebarView::ListedElementRect(int kind, int index) const {
  if (index < 0) return RECT{};
  const size_t i = static_cast<size_t>(index);
  switch (kind) {
    case kSidebarElementTabRow:
      return i < state_.tabRows.size() ? state_.tabRows[i].rowRect : RECT{};
    case kSidebarElementPinnedTile:
      return i < state_.pinnedCells.size() ? state_.pinnedCells[i].visibleRect : RECT{};
    case kSidebarElementBookmarkRow:
      return i < state_.bookmarkRows.size() ? state_.bookmarkRows[i].visibleRect : RECT{};
    case kSidebarElementRootRow:
      return state_.spaceRootRect;
    case kSidebarElementGroupHeader:
      return i < state_.groupRows.size() ? state_.groupRows[i].headerRect : RECT{};
    default:
      return RECT{};
  }
}

RECT IxoSidebarView::ActiveArrowRect() const {
  return state_.activeArrowEdge != 0 ? state_.activeArrowRect : RECT{};
}

// Empty unless the separator is hovered and has width. At scale 1, a separator from 0 to 240
// across and 100 to 130 down gives a 24-pixel square with left 212, top 103, right 236 and bottom
// 127.
RECT IxoSidebarView::ClearTabsRect() const {
  const RECT& s = state_.separatorRect;
  if (!separatorHover_ || s.right <= s.left) return RECT{};
  const int size = host_.Scale(24);
  const int right = s.right - host_.Scale(4);
  const int top = (s.top + s.bottom - size) / 2;
  return RECT{right - size, top, right, top + size};
}

// Any kind other than the pinned tile is looked up among the bookmark rows. An item that is found
// without visible width still writes `out` but returns false.
bool IxoSidebarView::ItemRect(int itemKind, const std::string& itemId, RECT* out) const {
  const auto& list = itemKind == kSidebarElementPinnedTile ? state_.pinnedCells : state_.bookmarkRows;
  for (const SidebarCellRecord& cell : list) {
    if (cell.guid != itemId) continue;
    if (out) *out = cell.visibleRect;
    return cell.visibleRect.right > cell.visibleRect.left;
  }
  return false;
}

// `found` says that some item owns the tab. If the model has no row for that owner, both kind
// flags stay false although the id is set.
SidebarTabBinding IxoSidebarView::BindingForTab(int tabId) const {
  SidebarTabBinding binding;
  auto owner = state_.model.tabOwners.find(tabId);
  if (owner == state_.model.tabOwners.end()) return binding;
  binding.found = true;
  binding.itemId = owner->second.id;
  const SidebarModelRow* row = state_.model.FindRowByGuid(owner->second.id);
  binding.pinnedCell = row && row->itemKind == kSidebarItemPinned;
  binding.bookmark = row && row->itemKind != kSidebarItemPinned;
  return binding;
}

// Paints from the last layout and computes none itself. The strip layout and a column without
// width are painted directly; the column otherwise goes through the Space slide, the bounce or a
// plain pass, in that order of preference. Exceptions are logged here and do not leave the paint
// call.
void IxoSidebarView::Paint(HDC dc, const IxoSidebarRects& rects, const IxoPalette& palette) {
  try {
    EnsureFonts();
    const SidebarLayoutRects layout = SidebarRectsFromHost(rects);
    // While a drag runs the rows are painted where the make-way puts them.
    SidebarViewState moved;
    const bool dragging = session_ && session_->dragging();
    // The drag offsets go into a copy, so state_ keeps the positions of the layout.
    if (dragging) moved = OffsetForDrag(state_, *session_);
    const SidebarViewState& shown = dragging ? moved : state_;
    SidebarPaintContext context{shown, layout, palette, host_.Dpi(), PaintFonts(),
                                {host_.HighlightedElementKind(), host_.HighlightedElementIndex()},
                                &shapes_};
    if (pagePalette_) context.activeTabPalette = &*pagePalette_;
    // Badges are in the colours of the Space the window shows, also on the
    // outgoing Space's rows of a switch.
    std::optional<IxoPalette> windowPalette;
    // Declared outside the condition because the context stores a pointer to the palette, which
    // has to live until painting is done.
    if (params_.windowPalette) windowPalette = params_.windowPalette(params_.slotId);
    if (windowPalette) context.badgePalette = &*windowPalette;
    context.scrollbarVisibility = SidebarScrollbarVisibility(scrollbarTick_, GetTickCount64());
    context.badgeHovered = host_.IsOverRowAction();
    if (actions_) {
      context.openIndicators = actions_->ShowOpenTabIndicators();
      context.dimUnloaded = actions_->DimUnloadedTabIcons();
    }
    context.clearTabsButton = ClearTabsRect();
    context.clearTabsPhase = clearTabsProgress_;
    if (dragging) {
      context.drag.active = true;
      context.drag.band = static_cast<int>(session_->band());
      const SidebarDropTarget& target = session_->placement();
      // The placement is read for folders only while the session has a target. The parent guid is
      // passed on for bookmark targets alone, while the test for the Space root compares the
      // folder key.
      if (session_->hasTarget()) {
        // The folder the item lands in, between its rows or into it closed.
        if (target.targetKind == kDropTargetBookmarks) context.drag.folderGuid = target.parentGuid;
        context.drag.intoSpaceRoot = target.folderKey == SidebarItemKey::Space(host_.SpaceId());
      }
      context.drag.gapIndex = session_->gapSlot();
      context.drag.capture = state_.dragCapture;
      LiftedItem(*session_, layout.stripLayout, &context.drag.liftedKind,
                 &context.drag.liftedIndex);
      if (!layout.stripLayout) {
        context.drag.bandOffset = static_cast<int>(session_->ItemOffset(kMakeWayBandKey).dy);
      }
    }
    // With site previews off the kind callback stays unset, whereas the label callback is set
    // either way.
    if (host_.SitePreviewsEnabled()) {
      context.siteActivityKind = [this](const std::string& url) { return SiteActivityKind(url); };
    }
    context.siteActivityLabel = [this](const std::string& url) {
      return host_.SitePreviewActivityLabel(url);
    };
    context.agentDot = [this](int tabId) {
      // 0 means no dot. For a tracked tab a lease takes precedence over the working state.
      if (tabId <= 0 || !host_.AgentTracksTab(tabId)) return 0;
      return host_.AgentTabLeased(tabId) ? kAgentDotLeased : kAgentDotWorking;
    };
    context.surfaceFavicon = [this](int tabId, SidebarPixels* out) {
      std::vector<uint8_t> bytes;
      int width = 0;
      int height = 0;
      // The icon is accepted only with exactly four bytes per pixel: 16 by 16 needs 1024 bytes.
      // Otherwise `out` is left untouched, and the copy below cannot run past either buffer.
      if (!host_.ItemIcon(tabId, &bytes, &width, &height) || width <= 0 || height <= 0 ||
          bytes.size() != static_cast<size_t>(width) * height * 4) {
        return false;
      }
      out->width = width;
      out->height = height;
      out->pixels.resize(bytes.size() / 4);
      std::memcpy(out->pixels.data(), bytes.data(), bytes.size());
      return true;
    };
    if (layout.stripLayout || layout.listRect.right <= layout.listRect.left) {
      PaintSidebar(dc, context);
      return;
    }
    IxoSpacesStrip* strip = host_.SpacesStrip();
    const SidebarStripMotion motion = ReadStripMotion(strip);
    SidebarSlide area;
    // Slide and bounce are clipped to this span, from the top of the pinned area to the end of the
    // tabs, so nothing outside it is redrawn while they run.
    area.width = host_.Scale(host_.SidebarWidth());
    area.top = layout.pinnedArea.top;
    area.bottom = layout.tabAreaEnd;
    // The slide needs the old Space's rows. When none are held, a running switch is painted as a
    // plain pass of the new rows, or as a bounce if there is one.
    if (motion.swapping && staged_.held) {
      area.progress = motion.progress;
      area.forward = motion.forward;
      const IxoPalette& outgoing = motion.outgoing;
      PaintSidebarSlide(
          dc, area,
          [&] {
            // The outgoing Space's lists, painted in its palette, then put back.
            SwapListsWithStaged();
            // This context gets the hover, badge and icon settings of the current one but no drag
            // state and no page palette for the active tab.
            SidebarPaintContext old{state_, layout, outgoing, context.dpi, context.fonts,
                                    context.hot, &shapes_};
            old.snapshotPass = true;
            old.badgeHovered = context.badgeHovered;
            old.scrollbarVisibility = context.scrollbarVisibility;
            old.clearTabsButton = context.clearTabsButton;
            old.clearTabsPhase = context.clearTabsPhase;
            old.siteActivityKind = context.siteActivityKind;
            old.siteActivityLabel = context.siteActivityLabel;
            old.agentDot = context.agentDot;
            old.surfaceFavicon = context.surfaceFavicon;
            old.badgePalette = context.badgePalette;
            old.openIndicators = context.openIndicators;
            old.dimUnloaded = context.dimUnloaded;
            PaintSidebar(dc, old);
            // Brings the current Space's lists back into state_. Without this second swap, later
            // paints and hit tests would work on the old Space's rows.
            SwapListsWithStaged();
          },
          [&] { PaintSidebar(dc, context); });
      // The switch is ended by the paint that shows its last frame, after both passes have been
      // drawn.
      if (area.progress >= 1.0) FinishStripSwap(strip);
    } else if (motion.bounce != 0) {
      PaintSidebarBounce(dc, area, motion.bounce, [&] { PaintSidebar(dc, context); });
    } else {
      PaintSidebar(dc, context);
    }
  } catch (const std::exception& e) {
    LOG(ERROR) << "[sidebar] paint failed: " << e.what();
  }
}

// Kind 1 is a tab row, 2 a pinned cell and 3 a bookmark row, with the index in that list. Kind 0
// with index -1 means nothing is lifted, as for pins and bookmarks in the strip layout or an item
// whose row is gone.
void IxoSidebarView::LiftedItem(const SidebarTabDrag& drag, bool strip, int* kind,
                                int* index) const {
  *kind = 0;
  *index = -1;
  auto find = [&](const auto& list, int liftedKind) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].key == drag.item()) {
        *kind = liftedKind;
        *index = static_cast<int>(i);
        return;
      }
    }
  };
  if (drag.source() == DragSourceKind::kTab) {
    find(state_.tabRows, 1);
  } else if (drag.source() == DragSourceKind::kPin && !strip) {
    find(state_.pinnedCells, 2);
  } else if (drag.source() == DragSourceKind::kBookmark && !strip) {
    find(state_.bookmarkRows, 3);
  }
}

void IxoSidebarView::PaintAfterChrome(HDC dc) {
  if (session_ && dragEnv_ && session_->dragging()) dragEnv_->PaintDropLine(dc, *session_);
}

void IxoSidebarView::RequestRepaint() {
  HWND window = host_.SidebarWindow();
  if (window) InvalidateRect(window, nullptr, FALSE);
}

// The flag is set before the rebuild because ClearTabsRect reads it to decide whether the button
// exists.
void IxoSidebarView::SetClearTabsButton(bool shown) {
  if (shown == separatorHover_) return;
  separatorHover_ = shown;
  RebuildAccessibility();
}

// The return value tells whether the hover changed; the accessible rectangles are rebuilt only
// when the buttons changed with it.
bool IxoSidebarView::SetAltHoverRow(int row, POINT pointer) {
  bool buttonsChanged = false;
  const bool changed = SetHoveredRow(state_, row, pointer, host_.Dpi(), &buttonsChanged);
  if (buttonsChanged) RebuildAccessibility();
  return changed;
}

// Gives the new tab the item binding of the old one, which must still be in the window's snapshot.
// An old tab that is missing or unbound leaves the new tab as it is.
void IxoSidebarView::TransferBinding(int64_t windowId, int oldTabId, int newTabId) {
  if (!params_.framework || windowId < 1 || newTabId <= 0) return;
  ixo_framework::WindowSnapshot snapshot;
  if (!host_.WindowSnapshot(windowId, &snapshot)) return;
  const auto* old = FindSnapshotTab(snapshot, oldTabId);
  if (old && !old->tag.empty()) {
    params_.framework->SetTabBinding(windowId, newTabId, old->tag.c_str());
  }
}

// Only records the request and asks for a new pass. PassCarry includes both fields, so the reveal
// survives a second layout.
void IxoSidebarView::MarkArrivedTab(int tabId) {
  state_.revealTabId = tabId;
  state_.revealTick = GetTickCount64();
  host_.InvalidateModel();
}

// A first call sets the current lists aside and marks them as held, which lets Paint run the
// slide; another call swaps them back and clears the mark.
void IxoSidebarView::SwapStagedRows() {
  SwapListsWithStaged();
  staged_.held = !staged_.held;
}

// Exchanges the four row lists without copying rows and leaves `held` alone, so Paint can swap and
// swap back within a frame. Everything else in state_, such as the model and the scroll positions,
// stays that of the current Space.
void IxoSidebarView::SwapListsWithStaged() {
  std::swap(staged_.tabRows, state_.tabRows);
  std::swap(staged_.groupRows, state_.groupRows);
  std::swap(staged_.pinnedCells, state_.pinnedCells);
  std::swap(staged_.bookmarkRows, state_.bookmarkRows);
}

void IxoSidebarView::DropStagedRows() { staged_ = Staged{}; }

// Returns false, with the window focus unchanged, when the sidebar is hidden or the focus code
// finds nothing to enter.
bool IxoSidebarView::TakeKeyboardFocus() {
  const SidebarLayoutRects rects = SidebarRectsFromHost(host_.SidebarRects());
  const bool shown = rects.stripLayout || rects.listRect.right > rects.listRect.left;
  if (!EnterSidebarFocus(state_, spaceId_, shown)) return false;
  if (HWND window = host_.SidebarWindow()) SetFocus(window);
  RebuildAccessibility();
  RequestRepaint();
  host_.InvalidateModel();
  return true;
}

void IxoSidebarView::LeaveKeyboardFocus() {
  if (!state_.focusRingShown) return;
  state_.focusRingShown = false;
  RebuildAccessibility();
  RequestRepaint();
}

// Runs the key through the focus code and compares the ring before and after. A moved or ended
// ring rebuilds the accessible rectangles, any handled key repaints, and a new pass is requested
// only if the ring moved or ended.
bool IxoSidebarView::OnKey(UINT virtualKey) {
  SidebarKeyEffects effects;
  effects.activate = [this](const SidebarItemKey& key) { ActivateItem(key); };
  effects.apply = [this](const SidebarActionRequest& action) { Apply(action); };
  effects.leave = [this] {
    if (HWND window = host_.SidebarWindow()) {
      // Posted, not sent, so the focus moves only after this key has been dealt with.
      PostMessageW(window, kMsgFocusToPage, kFocusToPage, 0);
    }
  };
  bool moved = false;
  effects.moved = [&moved] { moved = true; };
  const SidebarItemKey before = state_.focusedKey;
  const bool ringBefore = state_.focusRingShown;
  const bool handled = SidebarKeyDown(state_, spaceId_, virtualKey, effects);
  const bool ringEnded = ringBefore && !state_.focusRingShown;
  // Escape ends the ring: UI Automation hears of that too.
  if (ringEnded || (handled && !(before == state_.focusedKey))) RebuildAccessibility();
  if (handled) RequestRepaint();
  // The next pass brings the ring's item into view (or drops the ring).
  if (moved || ringEnded) host_.InvalidateModel();
  return handled;
}

// Gives the centre of the focused item. It returns false without a ring, without an output pointer
// or when the item has no area.
bool IxoSidebarView::FocusedRowAnchor(POINT* out) const {
  if (!state_.focusRingShown || !out) return false;
  const RECT r = SidebarFocusKeyRect(state_, state_.focusedKey);
  if (r.right <= r.left || r.bottom <= r.top) return false;
  *out = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  return true;
}

// In the column layout a wheel turn over the Spaces strip goes to the strip alone. Elsewhere
// `changed` and the return value are separate: the layout is redone only when a scroll position
// moved, while the caller learns whether the turn was taken.
bool IxoSidebarView::ScrollBy(POINT client, int delta) {
  if (delta == 0 || !actions_) return false;
  const SidebarLayoutRects rects = SidebarRectsFromHost(host_.SidebarRects());
  if (!rects.stripLayout && PtInRect(&rects.spacesStripRect, client)) {
    return StripWheel(host_.SpacesStrip(), delta);
  }
  bool changed = false;
  const bool consumed = SidebarWheel(state_, rects, client, delta, host_.Dpi(), &changed);
  if (changed) {
    if (!state_.stripPresentation) ShowScrollbars();
    Refresh();
    RequestRepaint();
  }
  return consumed;
}

// Each call restarts the full 1200 ms, so the thumbs stay up while scrolling goes on. The old
// animation is cancelled first, otherwise its end would clear the id of the new one.
void IxoSidebarView::ShowScrollbars() {
  scrollbarTick_ = GetTickCount64();
  HWND window = host_.SidebarWindow();
  if (!window) return;
  const RECT list = SidebarRectsFromHost(host_.SidebarRects()).listRect;
  const RECT band{list.right - host_.Scale(10), list.top, list.right, list.bottom};
  IxoAnimator& animator = IxoAnimator::Current();
  if (scrollbarAnimation_) animator.Cancel(scrollbarAnimation_);
  scrollbarAnimation_ = 0;
  InvalidateRect(window, &band, FALSE);
  // The thumbs stay for 900 ms, then fade out over the last 300.
  scrollbarAnimation_ = animator.Start(
      window, 1200, kLinear,
      [band](double progress, RECT* repaint) {
        // 0.75 of 1200 ms is 900 ms; until then the thumbs look the same and need no repaint.
        if (progress >= 0.75) *repaint = band;
      },
      [this, window, band] {
        scrollbarAnimation_ = 0;
        InvalidateRect(window, &band, FALSE);
      });
}

// A target with a row key is activated through the actions, one without a live tab is opened from
// its address, and an item with a live tab is activated in the engine after the opening has been
// noted.
void IxoSidebarView::SelectAdjacentTab(int direction) {
  const int64_t window = host_.ActiveBrowserId();
  if (!params_.framework || window < 1) return;
  const SidebarCycleTarget target = SidebarCycleTab(state_, direction);
  if (!target.found) return;
  if (!target.rowKey.is_none()) {
    Apply({SidebarActionKind::kActivate, target.rowKey, target.pane});
  } else if (target.tabId <= 0) {
    OpenItem(target.guid, target.url);
  } else {
    if (actions_) actions_->NoteItemOpened(target.guid);
    params_.framework->ActivateTab(window, target.tabId);
  }
}

bool IxoSidebarView::ClearMultiSelection() {
  // The namespace is needed here: the member of the same name hides the free function.
  const bool cleared = ixo_client::ClearMultiSelection(state_);
  if (cleared) RequestRepaint();
  return cleared;
}

SidebarMultiSelection IxoSidebarView::MultiSelection() const {
  SidebarMultiSelection out;
  out.any = !state_.selectedTabIds.empty() || !state_.selectedItemGuids.empty();
  if (!out.any) return out;
  out.tabRows = ixo_client::SelectedRows(state_);
  for (const SidebarCellRecord& row : SelectedBookmarkRows(state_)) out.savedRows.push_back(row.guid);
  for (const SidebarCellRecord& row : state_.bookmarkRows) {
    if (IsCellSelected(state_, row)) out.countedRows.push_back(row.guid);
  }
  return out;
}

void IxoSidebarView::RevealRow(const std::string& itemId, const std::string& detail) {
  const SidebarModelRow* row = state_.model.FindRowByGuid(itemId);
  // Set before the opening, whose engine calls may already refresh the rows.
  if (row) state_.revealTarget = row->key;
  // Revealed and opened: its live tab comes to the front, else it opens at
  // its own address (the caller's when the view has none for it).
  std::string url;
  for (const auto* list : {&state_.pinnedCells, &state_.bookmarkRows}) {
    for (const SidebarCellRecord& cell : *list) {
      if (url.empty() && cell.guid == itemId) url = cell.url;
    }
  }
  OpenItem(itemId, url.empty() ? detail : url);
}

void IxoSidebarView::OpenItemUrl(const std::string& itemId, const std::string& url) {
  OpenItem(itemId, url);
}

// Tries three ways in order: a split item opens as a split, an item with a bound tab in the window
// brings that tab forward, and otherwise a new tab is opened at `url` and bound to the item. The
// binding lets the next call find the tab and not open a second one. Without a framework or a guid
// nothing happens.
void IxoSidebarView::OpenItem(const std::string& guid, const std::string& url) {
  if (!params_.framework || guid.empty()) return;
  if (actions_) actions_->NoteItemOpened(guid);
  for (const auto* list : {&state_.pinnedCells, &state_.bookmarkRows}) {
    for (const SidebarCellRecord& cell : *list) {
      // A copy: engine calls may refresh the records under it.
      if (cell.guid == guid && cell.is_split()) return OpenSplitCell(SidebarCellRecord(cell));
    }
  }
  const int64_t window = host_.ActiveBrowserId();
  if (window < 1) return;
  ixo_framework::WindowSnapshot snapshot;
  if (host_.WindowSnapshot(window, &snapshot)) {
    if (const auto* tab = FindSnapshotTabByItem(snapshot, guid)) {
      params_.framework->ActivateTab(window, tab->tab_id);
      return;
    }
  }
  // With neither a live tab nor an address there is nothing to open.
  if (url.empty()) return;
  // Starts at 0, so when the engine reports no new tab the binding is skipped.
  ixo_framework::TabId tab = 0;
  params_.framework->OpenTab(&tab, window, url.c_str());
  if (tab > 0) params_.framework->SetTabBinding(window, tab, guid.c_str());
}

void IxoSidebarView::ActivateItem(const SidebarItemKey& key) {
  switch (key.kind) {
    case SidebarItemKind::kTab:
    case SidebarItemKind::kSplit:
      Apply({SidebarActionKind::kActivate, key, 0});
      return;
    case SidebarItemKind::kGroup: {
      const int64_t window = host_.ActiveBrowserId();
      if (!params_.framework || window < 1) return;
      for (const SidebarGroupHeader& group : state_.groupRows) {
        if (group.groupId == key.id) {
          params_.framework->SetTabGroupCollapsed(window, key.id.c_str(), !group.collapsed);
        }
      }
      return;
    }
    case SidebarItemKind::kCell:
      for (const auto* list : {&state_.pinnedCells, &state_.bookmarkRows}) {
        for (const SidebarCellRecord& cell : *list) {
          if (cell.key == key && !cell.url.empty()) return OpenItem(cell.guid, cell.url);
        }
      }
      return;
    case SidebarItemKind::kFolder:
      // erase returns how many entries it removed; 0 means the folder was closed, so it is
      // inserted and thereby opened.
      if (!state_.openFolderGuids.erase(key.id)) state_.openFolderGuids.insert(key.id);
      Refresh();
      RequestRepaint();
      return;
    case SidebarItemKind::kSpace:
      // Two buttons share the Space kind with the root row. Their fixed keys are tested first; any
      // other key of this kind toggles the bookmark root.
      if (key == StripOverflowKey()) {
        ToggleSearchTabsPanel(host_.Shell());
        return;
      }
      if (key == PinnedOverflowKey()) {
        host_.ShowPinnedOverflowMenu(state_.pinnedOverflowRect);
      } else if (actions_) {
        actions_->SetBookmarkRootCollapsed(spaceId_, state_.spaceRootExpanded);
      }
      Refresh();
      RequestRepaint();
      return;
    default:
      return;
  }
}

void IxoSidebarView::Apply(const SidebarActionRequest& action) {
  if (actions_) actions_->ApplySidebarAction(params_.slotId, action, state_.model);
}

// Built anew for each event, since the modifier keys, the time and the presented window are fixed
// at this moment. The state and the press are the view's own, so what a handler writes there
// remains after the context is gone.
SidebarInputContext IxoSidebarView::InputContext(bool ctrl, bool shift, bool alt) {
  SidebarInputContext c{state_, drag_};
  c.actions = actions_;
  c.framework = params_.framework;
  c.windowId = params_.slotId;
  c.presentedWindowId = host_.ActiveBrowserId();
  c.dpi = host_.Dpi();
  c.ctrl = ctrl;
  c.shift = shift;
  c.alt = alt;
  c.nowMs = GetTickCount64();
  c.showGroupOverview = [this](const std::string& groupId) {
    ShowGroupOverview(host_.Shell(), groupId);
  };
  c.toggleSearchTabs = [this] {
    // The press that closed the open panel by taking its activation.
    if (!WasSearchTabsPanelJustClosed(host_.Shell())) ToggleSearchTabsPanel(host_.Shell());
  };
  c.refresh = [this] { Refresh(); };
  return c;
}

bool IxoSidebarView::OnTabListPress(POINT point, bool ctrl, bool shift, bool alt) {
  SidebarInputContext context = InputContext(ctrl, shift, alt);
  // Reset before the handler runs, because the handler may arm a new press whose movement has to
  // count from zero.
  dragMoved_ = false;
  const bool handled = ixo_client::OnTabListPress(context, point);
  RequestRepaint();
  return handled;
}

bool IxoSidebarView::OnPinnedAreaPress(POINT point, bool ctrl, bool shift, bool alt) {
  // Read before the press, which always clears the ring; the rectangles are rebuilt below only if
  // there was one to clear.
  const bool ringShown = state_.focusRingShown;
  SidebarInputContext context = InputContext(ctrl, shift, alt);
  dragMoved_ = false;
  SidebarUpperPressEffects effects;
  effects.showSpaceMenu = [this](const RECT& anchor) {
    // The button stays pressed while its menu is open.
    state_.spaceRootMorePressed = true;
    RequestRepaint();
    host_.ShowSpaceAreaMenuAt(anchor);
    state_.spaceRootMorePressed = false;
    RequestRepaint();
  };
  effects.showPinnedOverflow = [this](const RECT& anchor) { host_.ShowPinnedOverflowMenu(anchor); };
  effects.openItem = [this](const std::string& guid, const std::string& url) { OpenItem(guid, url); };
  effects.refresh = [this] { Refresh(); };
  const bool handled = ixo_client::OnPinnedAreaPress(context, point, effects);
  if (ringShown && !state_.focusRingShown) RebuildAccessibility();
  RequestRepaint();
  return handled;
}

bool IxoSidebarView::OnMiddlePress(POINT point) {
  SidebarInputContext context = InputContext(false, false, false);
  return ixo_client::OnMiddlePress(context, point);
}

base::ListValue IxoSidebarView::LayoutSnapshotJson() const {
  SidebarSnapshotContext context;
  context.spaceId = spaceId_;
  context.dpi = host_.Dpi();
  context.siteActivityEnabled = host_.SitePreviewsEnabled();
  context.siteActivityKind = [this](const std::string& url) { return SiteActivityKind(url); };
  context.siteActivityLabel = [this](const std::string& url) {
    return host_.SitePreviewActivityLabel(url);
  };
  return SidebarLayoutSnapshotJson(state_, context);
}

base::DictValue IxoSidebarView::DragStateJson() const {
  SidebarDragReport report;
  if (session_ && session_->dragging()) {
    report.started = true;
    report.dragKind = static_cast<int>(session_->source());
    report.key = session_->item();
    report.band = static_cast<int>(session_->band());
    report.gapSlot = session_->gapSlot();
    report.folderRow = session_->folderRow();
    const SidebarDropTarget& target = session_->placement();
    // A folder key with a slot below 0 means into the folder itself; a slot of 0 or more is a
    // place between rows.
    report.dropIntoFolder = session_->hasTarget() && !target.folderKey.is_none() && target.slot < 0;
    report.dropFolderGuid = target.folderKey.id;
  }
  return SidebarDropTargetJson(report);
}

void IxoSidebarView::BeginTabDrag(const SidebarItemKey& key, POINT press) {
  StopDragAutoScroll();
  SidebarInputContext context = InputContext(false, false, false);
  dragMoved_ = false;
  ixo_client::BeginTabDrag(context, key, press);
}

// dragMoved_ only ever turns on here. A pointer that passed the threshold and came back still does
// not end in a click.
void IxoSidebarView::DragTo(POINT client) {
  if (drag_.armed && DragPastThreshold(drag_, client)) dragMoved_ = true;
  UpdateDragSession(client);
}

// Builds the session at the first move after a press, not at the press, so a plain click creates
// none. The environment is made once and serves all later sessions; its callbacks are what let a
// session refresh the view, create ordered splits and stop a landing glide.
void IxoSidebarView::UpdateDragSession(POINT client) {
  // A press the view dropped (its context changed) ends without a drop.
  if (!drag_.armed) {
    StopDragAutoScroll();
    session_.reset();
    return;
  }
  if (!session_) {
    if (!dragEnv_) {
      dragEnv_ = std::make_unique<SidebarViewDragEnvironment>(
          host_, state_, actions_, params_.framework, params_.slotId, params_.incognito, [this] {
            Refresh();
            RequestRepaint();
          });
      dragEnv_->SetDragWindows(params_.dragWindows);
      dragEnv_->SetSpaceOrder(params_.spaceOrder);
      dragEnv_->SetOrderedSplit([this](ixo_framework::WindowId window, int32_t first,
                                       int32_t second, const std::string& layout,
                                       int32_t anchor) {
        return CreateOrderedSplit(window, first, second, layout, anchor);
      });
      dragEnv_->SetLandingCancel([this] { CancelStripLanding(); });
    }
    // The session starts from the point of the press, not from the current pointer. The
    // environment is told the dragged item afterwards because the source kind is known only to the
    // finished session.
    session_ = std::make_unique<SidebarTabDrag>(*dragEnv_, drag_.key, drag_.point);
    dragEnv_->SetDraggedItem(session_->source(), drag_.key, drag_.activeTabId);
    session_->SetSplitTab(drag_.activeTabId);
    session_->SetClickTab(drag_.tabId);
    if (!drag_.folderGuid.empty()) session_->SetClickRow(drag_.folderGuid);
    session_->SetSelection(drag_.keys);
  }
  // The session moves the drag picture.
  session_->Update(client);
  // The session is tested again because its update may refresh the view, and a refresh can discard
  // the drag.
  if (session_ && session_->dragging()) UpdateDragAutoScroll(client);
}

// One animation serves the whole stay in a scroll zone. Further moves only store the new pointer
// position, which the ticks read, and leaving the zone stops it.
void IxoSidebarView::UpdateDragAutoScroll(POINT client) {
  lastDragPoint_ = client;
  const SidebarAutoScroll at = SidebarAutoScrollZone(
      state_, SidebarRectsFromHost(host_.SidebarRects()), client, host_.Dpi());
  if (at.direction == 0) {
    StopDragAutoScroll();
    return;
  }
  HWND window = host_.SidebarWindow();
  if (!window || autoScrollAnimation_) return;
  autoScrollPhase_ = 0;
  // The animation is used as a ticker, and its progress is ignored. When the 60 seconds run out
  // the id returns to 0, and the next pointer move inside the zone starts another.
  autoScrollAnimation_ = IxoAnimator::Current().Start(
      window, 60000, kLinear, [this](double, RECT*) { AutoScrollTick(); },
      [this] { autoScrollAnimation_ = 0; });
}

// The zone is worked out again on each tick from the last pointer position, so scrolling goes on
// while the pointer rests. A step that moves nothing ends the tick before the costly refresh.
void IxoSidebarView::AutoScrollTick() {
  if (!session_ || !session_->dragging()) return;
  const SidebarAutoScroll at = SidebarAutoScrollZone(
      state_, SidebarRectsFromHost(host_.SidebarRects()), lastDragPoint_, host_.Dpi());
  if (!SidebarAutoScrollStep(state_, at, host_.Dpi(), GetTickCount64(), &autoScrollPhase_)) {
    return;
  }
  if (at.zone != kScrollZoneStrip) ShowScrollbars();
  Refresh();
  // The rows moved under a resting pointer: the drop target follows them.
  if (session_ && session_->dragging()) session_->Update(lastDragPoint_);
  RequestRepaint();
}

// Lets a dropped tab glide from the drop position to its place in the strip. With x = 300 and a
// row laid out at 260, the offset starts at 40 and is 20 at half the eased progress. There is no
// glide outside the strip layout, more than 500 ms after the drop, for a row without area or for
// less than one pixel.
void IxoSidebarView::StartStripLanding(const SidebarLayoutRects& rects,
                                       const SidebarItemKey& armed, int x, uint64_t armedTick) {
  // Cleared whatever follows, so one drop gives at most one glide.
  state_.armedLandingKey = {};
  if (armed.is_none()) return;
  if (!rects.stripLayout || GetTickCount64() - armedTick > 500) return;
  const SidebarListRow* row = nullptr;
  for (const SidebarListRow& candidate : state_.tabRows) {
    if (candidate.key == armed && RectHasArea(candidate.rowRect)) {
      row = &candidate;
      break;
    }
  }
  if (!row) return;
  const double offset = static_cast<double>(x) - row->rowRect.left;
  if (std::fabs(offset) < 1.0) return;
  HWND window = host_.SidebarWindow();
  if (!window) return;
  // A newer drop ends the glide of an earlier one.
  CancelStripLanding();
  // Set after the cancel above, which resets these same fields.
  state_.landingKey = armed;
  landingStartOffset_ = state_.landingOffset = offset;
  const RECT band{rects.tabAreaLeft, rects.tabAreaTop, rects.tabAreaEnd,
                  rects.tabAreaTop + host_.Scale(34)};
  landingAnimation_ = IxoAnimator::Current().Start(
      window, 180, kEaseInOut,
      [this, band](double eased, RECT* repaint) {
        state_.landingOffset = (1.0 - eased) * landingStartOffset_;
        *repaint = band;
      },
      [this, band] {
        landingAnimation_ = 0;
        state_.landingKey = {};
        state_.landingOffset = 0.0;
        if (HWND done = host_.SidebarWindow()) InvalidateRect(done, &band, FALSE);
      });
}

// Also drops a landing that is armed but not yet started, so the next pass does not begin it.
void IxoSidebarView::CancelStripLanding() {
  state_.armedLandingKey = {};
  if (landingAnimation_) IxoAnimator::Current().Cancel(landingAnimation_);
  landingAnimation_ = 0;
  state_.landingKey = {};
  state_.landingOffset = 0.0;
}

bool IxoSidebarView::ArrowMayAnimate(const SidebarLayoutRects& rects) {
  HWND window = host_.SidebarWindow();
  const bool shown = rects.stripLayout || rects.listRect.right > rects.listRect.left;
  if (!window || !shown || !IsWindowVisible(window)) return false;
  BOOL on = TRUE;
  // A setting that cannot be read counts as on.
  return !SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &on, 0) || on;
}

// arrowTarget_ is the edge asked for, and arrowShownEdge is the one being painted. They differ
// while the arrow fades out: the target is 0 at once, but the shown edge stays until the fade
// ends. Without animation both change at once.
void IxoSidebarView::SetActiveArrowEdge(int edge, bool animate) {
  // Done before the early return, so an arrow whose edge stays the same still follows its new
  // rectangle. For edge 0 the old rectangle is kept, since the fading arrow needs a place.
  if (edge != 0) state_.arrowRect = state_.activeArrowRect;
  if (edge == arrowTarget_) return;
  arrowTarget_ = edge;
  if (arrowAnimation_) IxoAnimator::Current().Cancel(arrowAnimation_);
  arrowAnimation_ = 0;
  if (edge != 0) {
    // Another edge starts at 0, while the same edge returning during a fade goes on from where it
    // is: from 0.4 towards 1 it stands at 0.7 at half the eased progress.
    if (edge != state_.arrowShownEdge) state_.arrowProgress = 0.0;
    state_.arrowShownEdge = edge;
  }
  const double goal = edge != 0 ? 1.0 : 0.0;
  HWND window = host_.SidebarWindow();
  const RECT clip = state_.listViewport;
  if (window && RectHasArea(clip)) InvalidateRect(window, &clip, FALSE);
  if (window && animate && state_.arrowShownEdge != 0) {
    const double start = state_.arrowProgress;
    arrowAnimation_ = IxoAnimator::Current().Start(
        window, 200, edge != 0 ? kEaseOut : kEaseIn,
        [this, start, goal, clip](double eased, RECT* repaint) {
          state_.arrowProgress = start + (goal - start) * eased;
          *repaint = clip;
        },
        [this] {
          arrowAnimation_ = 0;
          // Only a finished fade-out clears the shown edge; after a fade-in the arrow remains.
          if (arrowTarget_ == 0) state_.arrowShownEdge = 0;
        });
    return;
  }
  state_.arrowProgress = goal;
  if (edge == 0) state_.arrowShownEdge = 0;
}

void IxoSidebarView::StopDragAutoScroll() {
  if (autoScrollAnimation_) IxoAnimator::Current().Cancel(autoScrollAnimation_);
  autoScrollAnimation_ = 0;
}

// Ends a press in one of two ways. A started drag is dropped and the view refreshed. Anything else
// is treated as a click, which activates a tab row or toggles a folder, provided that the press is
// still armed and the pointer never passed the threshold.
void IxoSidebarView::EndDrag() {
  StopDragAutoScroll();
  if (session_ && drag_.armed && session_->dragging()) {
    // The drop may refresh the view; the session is off the view by then.
    std::unique_ptr<SidebarTabDrag> session = std::move(session_);
    // Cleared before the drop, so a refresh caused by it finds no armed press.
    DropDragState();
    session->Drop();
    session.reset();
    Refresh();
    RequestRepaint();
    return;
  }
  session_.reset();
  // A press that never became a drag is a click: it activates the row, or
  // opens or closes the pressed folder. A click on a selected row ends the
  // selection.
  const bool tabRow =
      drag_.key.kind == SidebarItemKind::kTab || drag_.key.kind == SidebarItemKind::kSplit;
  if (drag_.armed && !dragMoved_ && tabRow) {
    if (drag_.keys.size() >= 2) ClearMultiSelection();
    Apply({SidebarActionKind::kActivate, drag_.key, 0});
  }
  // The guid is copied out before DropDragState wipes the press that holds it.
  const std::string folder = drag_.armed && !dragMoved_ ? drag_.folderGuid : std::string();
  DropDragState();
  if (!folder.empty()) {
    if (!state_.openFolderGuids.erase(folder)) state_.openFolderGuids.insert(folder);
    Refresh();
    RequestRepaint();
  }
}

// Called from Refresh when the drag's context has changed. It ends the session by destroying it,
// without Drop or Cancel.
void IxoSidebarView::DiscardDrag() {
  StopDragAutoScroll();
  // Off the view first: ending the session may refresh the view.
  std::unique_ptr<SidebarTabDrag> session = std::move(session_);
  // The press is cleared before the session ends, so a refresh coming from the session meets
  // neither of them.
  DropDragState();
  session.reset();
  // The press held the mouse for its moves and release; nothing is left to take them.
  HWND window = host_.SidebarWindow();
  // Capture is released only if this window holds it; another window's capture is left alone.
  if (window && GetCapture() == window) ReleaseCapture();
}

void IxoSidebarView::DropDragState() {
  drag_ = SidebarDragPress{};
  dragMoved_ = false;
}

// Returns whether a drag was active, which has to be read before the session and the press are
// cleared. The session is taken off the view before Cancel, so a refresh during it does not reach
// the session again.
bool IxoSidebarView::CancelDrag() {
  StopDragAutoScroll();
  const bool active = IsDragActive();
  if (session_) {
    std::unique_ptr<SidebarTabDrag> session = std::move(session_);
    session->Cancel();
  }
  DropDragState();
  return active;
}

// `kind` is cast straight to SidebarActionKind, so the sender has to use that enum's values. The
// result is that of the action, and false without an actions object.
bool IxoSidebarView::ApplyMove(const SidebarPaneMove& move) {
  if (!actions_) return false;
  SidebarActionRequest action;
  action.kind = static_cast<SidebarActionKind>(move.kind);
  action.key = move.key;
  action.pane = move.from;
  action.toPane = move.to;
  action.layout = move.layout;
  return actions_->ApplySidebarAction(params_.slotId, action, state_.model);
}

void IxoSidebarView::MoveSplitPane(int64_t windowId, int tabId, int otherTabId) {
  // The other tab (a split's new tab) joins the tab's split beside it, or the
  // two become a split of their own.
  PutTabBesideInSplit(windowId, tabId, otherTabId);
}

bool IxoSidebarView::ApplyEdit(const SidebarEdit& edit) {
  return actions_ && actions_->ApplySidebarEdit(params_.slotId, edit, state_.model);
}

// Both output pointers must be valid, and the results are appended to what they hold. Tab rows
// come from the published copies by index; the double bound covers lists of different lengths.
void IxoSidebarView::SelectedRows(std::vector<SidebarTabRow>* tabs,
                                  std::vector<SidebarItemRow>* saved) const {
  for (size_t i = 0; i < state_.tabRows.size() && i < tabRowsOut_.size(); ++i) {
    if (IsRowSelected(state_, state_.tabRows[i])) tabs->push_back(tabRowsOut_[i]);
  }
  for (const SidebarCellRecord& cell : SelectedBookmarkRows(state_)) {
    saved->push_back(ItemRowOf(cell, 0));
  }
}

// Only opens, never closes. insert reports false for a folder that is already open, and then no
// refresh is spent.
void IxoSidebarView::ExpandFolder(const std::string& guid) {
  if (guid.empty() || !state_.openFolderGuids.insert(guid).second) return;
  Refresh();
  RequestRepaint();
}

}  // namespace ixo_client
