// The sidebar view's rows and window as a tab drag reads them.
#include "ixo_sidebar_drag_view.h"

#include "ixo_drag_image.h"
#include "ixo_drop_badge.h"
#include "ixo_sidebar_drag_geometry.h"
#include "ixo_i18n.h"
#include "ixo_sidebar_split_drop_zones.h"
#include "ixo_sidebar_view.h"
#include "ixo_sidebar_drag_chips.h"
#include "ixo_split_drop_cards.h"

#include <algorithm>
#include <cmath>

namespace ixo_client {

namespace {

// A RECT is laid out as two POINTs, so the array goes to the call as pairs: three rectangles are
// passed as six points. Both corners are converted in place.
void MapRects(HWND from, HWND to, std::vector<RECT>* rects) {
  if (rects->empty()) return;
  MapWindowPoints(from, to, reinterpret_cast<POINT*>(rects->data()),
                  static_cast<UINT>(rects->size() * 2));
}

// A rectangle without area is left alone, so a box the row does not show keeps its empty
// coordinates whatever offset the row gets.
void Shift(RECT* r, int dx, int dy) {
  if (r->right <= r->left || r->bottom <= r->top) return;
  OffsetRect(r, dx, dy);
}

}  // namespace

SidebarViewDragEnvironment::SidebarViewDragEnvironment(
    IxoSidebarHost& host, SidebarViewState& state, IxoSidebarActions* actions,
    ixo_framework::IxoFramework* framework, int64_t windowId, bool incognito,
    std::function<void()> refresh)
    : host_(host), state_(state), actions_(actions), framework_(framework), windowId_(windowId),
      incognito_(incognito), refresh_(std::move(refresh)) {}

// GA_ROOTOWNER follows both the parent and the owner chain, so a sidebar that is a child window
// and one in the floating panel lead to the same shell window. The result is null while there is
// no sidebar window, and callers have to test for that.
HWND SidebarViewDragEnvironment::ShellWindow() {
  // The floating panel is owned by the shell window, which owns nothing.
  HWND window = host_.SidebarWindow();
  return window ? GetAncestor(window, GA_ROOTOWNER) : nullptr;
}

// The shell window's edges, also for a drag from the floating panel: the
// page beside the panel is inside the window.
RECT SidebarViewDragEnvironment::WindowRect() {
  // Stays all zero when there is no shell window, which callers see as a window without area.
  RECT r{};
  if (HWND window = ShellWindow()) GetWindowRect(window, &r);
  return r;
}

POINT SidebarViewDragEnvironment::ToScreen(POINT client) {
  if (HWND window = host_.SidebarWindow()) ClientToScreen(window, &client);
  return client;
}

POINT SidebarViewDragEnvironment::DragThreshold() {
  return {GetSystemMetrics(SM_CXDRAG), GetSystemMetrics(SM_CYDRAG)};
}

// The rectangles are in the sidebar window's client pixels with the scroll offset already applied,
// so they compare directly with a pointer position.
SidebarDragRects SidebarViewDragEnvironment::Rects() {
  const SidebarLayoutRects r = ScrolledSidebarRects(state_, SidebarRectsFromHost(host_.SidebarRects()));
  SidebarDragRects out;
  out.sidebar = r.listRect;
  out.content = r.contentRect;
  out.pinned = r.pinnedArea;
  out.bookmarks = r.bookmarkArea;
  if (out.pinned.right <= out.pinned.left && !r.stripLayout && !state_.upperHidden &&
      r.listRect.right > r.listRect.left) {
    // An empty grid still has its place, at the top of the saved areas: the
    // pointer moving above it reveals the grid as a drop area.
    const int top = r.bookmarkArea.bottom > r.bookmarkArea.top ? r.bookmarkArea.top
                                                                : r.headerButtonRect.top;
    // Top and bottom are equal, so PtInRect never hits this rectangle; it gives a full-width line
    // to compare the pointer's y with. With a bookmark area starting at y 180, the line lies at
    // 180.
    out.pinned = RECT{r.listRect.left, top, r.listRect.right, top};
  }
  return out;
}

std::vector<SidebarRowGeometry> SidebarViewDragEnvironment::TabListRows() {
  return TabListGeometry(state_);
}

std::vector<SidebarRowGeometry> SidebarViewDragEnvironment::PinnedCells() {
  return PinnedCellGeometry(state_);
}

std::vector<SidebarRowGeometry> SidebarViewDragEnvironment::BookmarkRows() {
  return BookmarkRowGeometry(state_);
}

// Adds the Space root row to the plain bookmark rows. A point at or below the root's bottom edge,
// or a layout without the root, goes to the general row search.
SidebarDropTarget SidebarViewDragEnvironment::BookmarkDropTargetAt(int y,
                                                                  const SidebarItemKey& dragged) {
  if (!state_.spaceRootShown || y >= state_.spaceRootLayoutRect.bottom) {
    return BookmarkDropTarget(BookmarkRows(), y, dragged);
  }
  // Over the Space root row: the head of the tree, or into the collapsed root.
  SidebarDropTarget target;
  target.targetKind = kDropTargetBookmarks;
  target.inTabList = false;
  // The anchor is the first top-level row other than the dragged one: an item cannot be placed
  // relative to itself. When the first row is being dragged, the second top-level row becomes the
  // anchor; with no other row the anchor stays empty.
  for (const SidebarModelRow& row : state_.model.bookmarkRows) {
    if (row.depth == 0 && row.key != dragged) {
      target.anchorKey = row.key;
      target.parentGuid = row.parentGuid;
      break;
    }
  }
  // An expanded root shows a gap at slot 0, before its first row. A collapsed one has no visible
  // rows to part, so the target names the root itself as the folder and the slot keeps its
  // default.
  if (state_.spaceRootExpanded) {
    target.slot = 0;
  } else {
    target.folderKey = SidebarItemKey::Space(host_.SpaceId());
  }
  return target;
}

std::vector<SidebarDragGroupHeader> SidebarViewDragEnvironment::GroupHeaders() {
  std::vector<SidebarDragGroupHeader> out;
  for (const SidebarGroupHeader& header : state_.groupRows) {
    out.push_back({header.groupId, header.headerRect, header.collapsed,
                   static_cast<int>(header.run.right)});
  }
  return out;
}

// Hands over the host's rectangles as they are, without the scroll step that Rects() applies, and
// reports the number of grid rows through the out parameter.
std::vector<RECT> SidebarViewDragEnvironment::LayoutPinnedGrid(const std::vector<int>& sizes,
                                                               int* rows) {
  const SidebarLayoutRects r = SidebarRectsFromHost(host_.SidebarRects());
  return PinnedGridSlots(state_, sizes, r, host_.SidebarWidth(), host_.Dpi(), rows);
}

void SidebarViewDragEnvironment::StripLimits(int* minLeft, int* rightLimit) {
  // The leftmost shown tab or group chip bounds the drag: a chip that opens
  // the strip sits a little right of the strip's start.
  int left = state_.stripUsableEnd;
  // Rows without area are skipped, since their left edge would otherwise pull the limit to a place
  // where nothing is shown. Tabs at 120 and 200 with a chip at 96 give a left limit of 96. With
  // nothing shown both limits equal stripUsableEnd.
  for (const SidebarListRow& row : state_.tabRows) {
    if (RectHasArea(row.rowRect)) left = std::min<int>(left, row.rowRect.left);
  }
  for (const SidebarGroupHeader& group : state_.groupRows) {
    if (group.chip && RectHasArea(group.headerRect)) left = std::min<int>(left, group.headerRect.left);
  }
  *minLeft = left;
  *rightLimit = state_.stripUsableEnd;
}

bool SidebarViewDragEnvironment::ChipAt(POINT client, SidebarDragChip* out) {
  return StripChipAt(host_.SpacesStrip(), client, out);
}

int SidebarViewDragEnvironment::StripInsertionIndex(POINT client) {
  return StripChipInsertionIndex(host_.SpacesStrip(), client);
}

std::vector<std::string> SidebarViewDragEnvironment::ChipSpaceIds() {
  return StripChipSpaceIds(host_.SpacesStrip());
}

// A scrolled strip lays out its chips from a later Space on.
int SidebarViewDragEnvironment::FirstChipOffset() {
  return StripFirstChipOffset(host_.SpacesStrip());
}

void SidebarViewDragEnvironment::SetTimer(int id, int ms) {
  // The global qualifier is needed because the method hides the Win32 function of the same name.
  // With a null callback the timer arrives as WM_TIMER at the sidebar window, and setting a
  // running id again restarts it.
  if (HWND window = host_.SidebarWindow()) ::SetTimer(window, id, ms, nullptr);
}

void SidebarViewDragEnvironment::KillTimer(int id) {
  if (HWND window = host_.SidebarWindow()) ::KillTimer(window, id);
}

void SidebarViewDragEnvironment::Invalidate() {
  // After detaching, a late call from the drag must not ask for another paint of the sidebar.
  if (detached_) return;
  if (HWND window = host_.SidebarWindow()) InvalidateRect(window, nullptr, FALSE);
}

void SidebarViewDragEnvironment::RefreshSidebar() {
  if (refresh_) refresh_();
}

// Asks the framework to clear the collapsed state and does not touch the local rows. Without a
// framework or a valid browser window the request is dropped.
void SidebarViewDragEnvironment::ExpandGroup(const std::string& groupId) {
  const int64_t window = host_.ActiveBrowserId();
  if (framework_ && window > 0) framework_->SetTabGroupCollapsed(window, groupId.c_str(), false);
}

// Capture is released only while the sidebar window holds it, so ending a drag does not take the
// mouse from a window that captured it meanwhile.
void SidebarViewDragEnvironment::SetCapture(bool captured) {
  HWND window = host_.SidebarWindow();
  if (!window) return;
  if (captured) ::SetCapture(window);
  else if (GetCapture() == window) ReleaseCapture();
}

void SidebarViewDragEnvironment::ShowBadge(POINT screen, const std::wstring& text) {
  ShowDropBadge(host_.SidebarWindow(), host_.Dpi(), screen, text, host_.Palette());
}

void SidebarViewDragEnvironment::HideBadge() { HideDropBadge(); }

// Returns the zone under the pointer, 0 for none. Entering the page reads the split once through
// ReadSplitTarget(); later moves reuse that result, hit-test against it and show the cards again
// with the new zone.
int SidebarViewDragEnvironment::SplitZoneAt(POINT client, int withTab, bool changed,
                                            bool* splitTarget, std::string* splitId,
                                            int* paneIndex) {
  // No split drop here: no cards either.
  auto none = [&] {
    // This also resets the remembered zone and the shown flag, so the next entry does not start
    // from an old zone.
    HideSplitCards();
    splitTarget_ = false;
    splitId_.clear();
    *splitTarget = false;
    splitId->clear();
    *paneIndex = -1;
    return 0;
  };
  const int dpi = host_.Dpi();
  const RECT content = Rects().content;
  if (!PtInRect(&content, client)) return none();
  if (changed) {
    splitCardsShown_ = false;
    if (!ReadSplitTarget(withTab)) return none();
  } else if (!splitCardsShown_) {
    // The cards are not up, either because the read on entry refused the split or because they
    // were hidden since. The read is not repeated on every move, and the out parameters keep the
    // values the caller already has.
    return 0;
  }
  // While the pointer stays over the page, the split read on entering it
  // holds; only the zone under the pointer follows the moves.
  split_.area = content;
  int index = -1;
  if (splitTarget_) {
    // An existing split is tested pane by pane and also yields a pane index. A page that is not
    // split is tested as one area, with the previous zone as an input, and the index stays -1.
    splitZone_ = SplitDropHitTest(split_, client, dpi, &index);
  } else {
    splitZone_ = SplitDropZoneAt(content, client, splitZone_, dpi);
  }
  split_.paneIndex = index;
  split_.zone = splitZone_;
  splitCardsShown_ = true;
  *splitTarget = splitTarget_;
  *splitId = splitId_;
  *paneIndex = index;
  // The cards lie over the shell window's page, also during a drag from
  // the floating panel, which would clip them.
  HWND shell = ShellWindow();
  // Converts a copy: split_ has to stay in the sidebar window's points, because the next move
  // hit-tests the pointer against it.
  SplitDropCardsState shown = split_;
  MapWindowPoints(host_.SidebarWindow(), shell, reinterpret_cast<POINT*>(&shown.area), 2);
  MapRects(host_.SidebarWindow(), shell, &shown.paneRects);
  ShowSplitDropCards(shell, host_.Palette(), shown);
  return splitZone_;
}

// Decides whether the dragged item may be split with the given tab and fills split_ for the hit
// test. False means no split drop. True with splitTarget_ unset means the page is not split yet
// and a drop would make a new split.
bool SidebarViewDragEnvironment::ReadSplitTarget(int withTab) {
  ixo_framework::WindowSnapshot snapshot;
  const int64_t window = host_.ActiveBrowserId();
  int32_t live = 0;
  std::string url;
  std::string guid;
  const int active = withTab;
  // The snapshot comes last in the chain, so it is fetched only once there is a framework, a
  // window, a tab to split with and a live tab behind the dragged item.
  if (!framework_ || window <= 0 || active <= 0 ||
      !LiveTabOf(state_.model, state_.pinnedCells, state_.bookmarkRows, source_, item_, &live,
                 &url, &guid) ||
      !host_.WindowSnapshot(window, &snapshot)) {
    return false;
  }
  const ixo_framework::WindowSnapshotTab* activeTab = nullptr;
  int32_t dragged = live;
  // The loop runs to the end because the two tabs can come in either order. A tab tagged with the
  // saved item's guid takes precedence over the live id found above.
  for (const auto& tab : snapshot.tabs) {
    if (tab.tab_id == active) activeTab = &tab;
    if (!guid.empty() && tab.tag == guid) dragged = tab.tab_id;
  }
  if (!activeTab) return false;
  for (const auto& tab : snapshot.tabs) {
    // A tab already in a split is not split again.
    if (tab.tab_id == dragged && !tab.split_id.empty()) return false;
  }
  // The result of the previous entry is cleared here, before the loop, so a page without a split
  // does not keep old panes or an old split id.
  splitTarget_ = false;
  splitId_.clear();
  split_ = SplitDropCardsState{};
  for (const auto& split : snapshot.splits) {
    // Skips every split when the active tab belongs to none, and otherwise all but the one it
    // belongs to.
    if (activeTab->split_id.empty() || split.split_id != activeTab->split_id) continue;
    const std::vector<int> panes = SplitTabIds(split);
    if (!panes.empty() && panes[0] == dragged) return false;
    // A pinned split's panes are changed through its entry, not by a drop.
    if (SplitBoundToPinnedEntry(snapshot, split, state_.model)) return false;
    split_.splitMode = true;
    split_.stacked = split.layout == 1;
    // Missing fractions are read as two equal panes, so the pane count taken from this vector is
    // never 0 for an existing split.
    split_.fractions = split.fractions.empty() ? std::vector<double>{0.5, 0.5} : split.fractions;
    split_.paneRects = host_.SplitPaneRects(0, 0);
    // The panes are laid out in the shell window; the pointer is in the
    // sidebar window's points.
    MapRects(ShellWindow(), host_.SidebarWindow(), &split_.paneRects);
    // The rectangles count as exact only when there is one for each fraction; three fractions with
    // two rectangles leave this false.
    split_.panesExact = split_.paneRects.size() == split_.fractions.size();
    // Four panes are the limit: a split of three can still take one more, a split of four cannot.
    split_.canAddPane = split_.fractions.size() < 4;
    splitTarget_ = true;
    splitId_ = split.split_id;
  }
  return true;
}

void SidebarViewDragEnvironment::HideSplitCards() {
  splitZone_ = 0;
  splitCardsShown_ = false;
  HideSplitDropCards();
}

// Relies on split_ as the last read left it; for a page that is not split the pane count is 0. An
// empty key gives an empty hint.
std::wstring SidebarViewDragEnvironment::SplitHint(int zone, int paneIndex) {
  const int panes = static_cast<int>(split_.fractions.size());
  const char* key = SplitDropHintKey(zone, paneIndex, panes, split_.stacked);
  return *key ? I18nString(key) : L"";
}

// Finds the item among tabs, then pinned cells, then bookmarks, renders that part of the sidebar
// and makes the floating picture from it. When the item has no visible rectangle or the rendering
// is empty, no picture is started.
void SidebarViewDragEnvironment::StartDragImage(const SidebarItemKey& item, POINT client,
                                                int count) {
  HWND window = host_.SidebarWindow();
  if (!window) return;
  const int dpi = host_.Dpi();
  auto scaled = [dpi](int v) { return MulDiv(v, dpi, 96); };
  auto find = [&item](const std::vector<SidebarRowGeometry>& rows) -> const SidebarRowGeometry* {
    for (const SidebarRowGeometry& row : rows) {
      if (row.key == item) return &row;
    }
    return nullptr;
  };
  RECT rect{};
  bool found = false;
  const std::vector<SidebarRowGeometry> tabs = TabListRows();
  const std::vector<SidebarRowGeometry> cells = PinnedCells();
  const std::vector<SidebarRowGeometry> marks = BookmarkRows();
  if (const SidebarRowGeometry* row = find(tabs)) {
    rect = row->rect;
    // Trims the top and bottom of a vertical row by 2 units at 96 DPI, which is 3 pixels at 144
    // DPI. Tabs in the horizontal strip keep their full height.
    if (!TabsInStrip()) InflateRect(&rect, 0, -scaled(2));
    found = true;
  } else if (const SidebarRowGeometry* cell = find(cells)) {
    rect = cell->rect;
    found = true;
  } else if (const SidebarRowGeometry* mark = find(marks)) {
    // The picture is of what shows of the row.
    rect = mark->rect;
    for (const SidebarCellRecord& row : state_.bookmarkRows) {
      if (row.key == item) rect = row.visibleRect;
    }
    InflateRect(&rect, 0, -scaled(2));
    // Indented as the layout indents the row: one step more under the Space root.
    const int steps = std::clamp(mark->depth + (state_.spaceRootShown ? 1 : 0), 0, 8);
    // The left edge stops 28 scaled pixels short of the right one, so a deep row in a narrow
    // sidebar still leaves a picture with some width.
    rect.left = std::min<LONG>(rect.right - scaled(16 + 12), rect.left + steps * scaled(10));
    found = true;
  }
  if (!found || rect.right <= rect.left || rect.bottom <= rect.top) return;
  // The paint this takes shows the lifted item, which drags leave out.
  state_.dragCapture = true;
  const IxoChromeImage captured = host_.RenderChrome(rect);
  // Cleared before the check for an empty picture, so a failed rendering does not leave later
  // paints in capture mode.
  state_.dragCapture = false;
  PixelImage pixels;
  pixels.bytes = captured.pixels;
  pixels.width = captured.width;
  pixels.height = captured.height;
  if (pixels.empty()) return;
  const IxoPalette palette = host_.Palette();
  DrawDragCountBadge(&pixels, count, dpi, host_.TextFont(), palette.accent, palette.onAccent);
  // Kept for the end of the drag: converted to screen coordinates below, this is the place
  // SlideBackDragImage() returns the picture to.
  screenRowRect_ = rect;
  grabOffset_ = {client.x - rect.left, client.y - rect.top};
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&screenRowRect_), 2);
  ixo_client::CreateDragImage(window, dpi, pixels, scaled(6),
                              {client.x - rect.left, client.y - rect.top}, ToScreen(client));
  Invalidate();
}

bool SidebarViewDragEnvironment::DragImageLive() { return IsDragImageLive(); }

void SidebarViewDragEnvironment::SlideBackDragImage() {
  // Once detached there is no row to slide back to, so the picture goes away at once.
  if (detached_) return ixo_client::DestroyDragImage();
  ixo_client::SlideBackDragImage(screenRowRect_);
}

void SidebarViewDragEnvironment::DestroyDragImage() { ixo_client::DestroyDragImage(); }

// The context carries raw pointers to this object and into the view state. Use it for the drop at
// hand and do not keep it past a change to those rows.
SidebarDropContext SidebarViewDragEnvironment::DropContext() {
  SidebarDropContext c;
  c.view = this;
  c.model = &state_.model;
  c.pinnedCells = &state_.pinnedCells;
  c.bookmarkCells = &state_.bookmarkRows;
  c.framework = framework_;
  c.window = host_.ActiveBrowserId();
  c.shellId = windowId_;
  c.windows = windows_;
  c.spaces = spaceOrder_;
  return c;
}

// Returns false when there are no actions to apply the edit, the same as a refused edit.
bool SidebarViewDragEnvironment::ApplyMove(const SidebarEdit& edit) {
  return actions_ && actions_->ApplySidebarEdit(windowId_, edit, state_.model);
}

void SidebarViewDragEnvironment::BeginUndo(const std::string& labelKey) {
  if (actions_) actions_->BeginSidebarUndo(windowId_, labelKey);
}

void SidebarViewDragEnvironment::EndUndo() {
  if (actions_) actions_->EndSidebarUndo(windowId_);
}

void SidebarViewDragEnvironment::ClearMultiSelection() {
  state_.selectedTabIds.clear();
  state_.selectedItemGuids.clear();
}

void SidebarViewDragEnvironment::ToggleFolder(const std::string& guid) {
  // The erase returns the number of entries removed, so 0 means the folder was closed and its guid
  // is inserted to open it.
  if (!state_.openFolderGuids.erase(guid)) state_.openFolderGuids.insert(guid);
  RefreshSidebar();
}

// Slot n lies before item n, and a slot at or past the count lies after the last item. With width
// 2, an item starting at 100 gets a line from 98 to 100; after a last item ending at 300 it runs
// from 300 to 302. No items or a negative slot give an empty rectangle.
RECT DropLineRect(const std::vector<RECT>& items, int gapSlot, int width) {
  if (items.empty() || gapSlot < 0) return {};
  if (gapSlot < static_cast<int>(items.size())) {
    const RECT& r = items[gapSlot];
    return {r.left - width, r.top, r.left, r.bottom};
  }
  const RECT& last = items.back();
  return {last.right, last.top, last.right + width, last.bottom};
}

// Draws the line for Space chips and for pinned tiles in the horizontal strip. For other drags the
// item list stays empty, the line has no width and nothing is painted.
void SidebarViewDragEnvironment::PaintDropLine(HDC dc, const SidebarTabDrag& drag) {
  if (!dc || !drag.dragging() || drag.gapSlot() < 0) return;
  std::vector<RECT> items;
  if (drag.source() == DragSourceKind::kChip) {
    items = StripChipRects(host_.SpacesStrip());
  } else if (drag.source() == DragSourceKind::kPin && drag.band() == DropBand::kPins &&
             TabsInStrip()) {
    for (const SidebarCellRecord& cell : state_.pinnedCells) items.push_back(cell.layoutRect);
  }
  const RECT line = DropLineRect(items, drag.gapSlot(), host_.Scale(2));
  if (line.right <= line.left) return;
  HBRUSH brush = CreateSolidBrush(host_.Palette().accent);
  FillRect(dc, &line, brush);
  DeleteObject(brush);
}

// Moves each group's header parts and its run by the make-way offset stored under the group's key.
// Movement follows one axis only: sideways in the strip, up or down in the vertical list.
void OffsetGroupBoxes(std::vector<SidebarGroupHeader>* groups, bool horizontal,
                      const std::function<RowOffset(const std::string&)>& offsetOf) {
  for (SidebarGroupHeader& group : *groups) {
    const RowOffset o = offsetOf(SidebarItemKey::Group(group.groupId).ToString());
    const int dx = static_cast<int>(std::lround(o.dx));
    const int dy = static_cast<int>(std::lround(o.dy));
    const int dw = static_cast<int>(std::lround(o.dw));
    const int dh = static_cast<int>(std::lround(o.dh));
    if (dx == 0 && dy == 0 && dw == 0 && dh == 0) continue;
    for (RECT* r : {&group.headerRect, &group.iconBox, &group.textRect, &group.countBox,
                    &group.mosaic, &group.collapseBox}) {
      Shift(r, horizontal ? dx : 0, horizontal ? 0 : dy);
    }
    // The run also changes length, when a tab leaves or joins it. Its near edge moves by the
    // offset and its far edge by offset plus growth: a run from 100 to 300 with offset 20 and
    // growth -40 ends up from 120 to 280.
    if (group.run.right <= group.run.left || group.run.bottom <= group.run.top) continue;
    if (horizontal) {
      group.run.left += dx;
      group.run.right += dx + dw;
    } else {
      group.run.top += dy;
      group.run.bottom += dy + dh;
    }
  }
}

// Builds a shifted copy for painting. The given state is not changed, so the real layout stays
// available to code that measures rows, and offsets do not add up from one animation frame to the
// next.
SidebarViewState OffsetForDrag(const SidebarViewState& state, const SidebarTabDrag& drag) {
  SidebarViewState out = state;
  // Tab offsets run sideways in the horizontal strip.
  const bool horizontal = state.stripPresentation;
  for (SidebarListRow& row : out.tabRows) {
    // The dragged row stays where it was: painting leaves it out but for the
    // picture the drag takes of it.
    if (drag.source() == DragSourceKind::kTab && row.key == drag.item()) continue;
    // Offsets are rounded to whole pixels once per row, so all boxes of the row move by the same
    // amount and do not drift apart during the animation.
    const int d = static_cast<int>(std::lround(drag.TabOffset(row.tabId)));
    if (d == 0) continue;
    for (RECT* r : {&row.rowRect, &row.paneBRect, &row.closeBox, &row.surfaceBox}) {
      Shift(r, horizontal ? d : 0, horizontal ? 0 : d);
    }
    for (RECT& r : row.muteBoxes) Shift(&r, horizontal ? d : 0, horizontal ? 0 : d);
  }
  // In the vertical layout; pinned tiles also take the size of the slot
  // they move to.
  auto shiftCells = [&](std::vector<SidebarCellRecord>& cells, DragSourceKind kind, bool grow) {
    // Saved items do not make way in the horizontal strip; PaintDropLine() marks the landing place
    // of a pinned tile there instead.
    if (horizontal) return;
    for (SidebarCellRecord& cell : cells) {
      if (drag.source() == kind && cell.key == drag.item()) continue;
      const RowOffset o = drag.ItemOffset(cell.guid);
      const int dx = static_cast<int>(std::lround(o.dx));
      const int dy = static_cast<int>(std::lround(o.dy));
      const int dw = grow ? static_cast<int>(std::lround(o.dw)) : 0;
      const int dh = grow ? static_cast<int>(std::lround(o.dh)) : 0;
      if (dx == 0 && dy == 0 && dw == 0 && dh == 0) continue;
      Shift(&cell.layoutRect, dx, dy);
      Shift(&cell.visibleRect, dx, dy);
      for (RECT* r : {&cell.layoutRect, &cell.visibleRect}) {
        // Growth is added after the shift, so the left and top edges show pure movement. A tile
        // from 10 to 60 with offset 54 and growth 20 ends up from 64 to 134. The width test keeps
        // a hidden rectangle from gaining an area.
        if (r->right <= r->left) continue;
        r->right += dw;
        r->bottom += dh;
      }
      // The badge keeps to the tile's top right corner.
      Shift(&cell.surfaceBox, dx + dw, dy);
      Shift(&cell.hoverButtonBox, dx, dy);
      for (RECT& r : cell.muteBoxes) Shift(&r, dx, dy);
    }
  };
  shiftCells(out.pinnedCells, DragSourceKind::kPin, true);
  shiftCells(out.bookmarkRows, DragSourceKind::kBookmark, false);
  OffsetGroupBoxes(&out.groupRows, horizontal,
                   [&drag](const std::string& key) { return drag.ItemOffset(key); });
  // The bookmarks section header moves with the rows around it.
  const RowOffset root = drag.ItemOffset(kMakeWayRootKey);
  const int rootDx = static_cast<int>(std::lround(root.dx));
  const int rootDy = static_cast<int>(std::lround(root.dy));
  if (rootDx != 0 || rootDy != 0) {
    for (RECT* r : {&out.spaceRootLayoutRect, &out.spaceRootRect, &out.spaceRootMoreRect}) {
      Shift(r, rootDx, rootDy);
    }
  }
  return out;
}

}  // namespace ixo_client
