// The sidebar view's side of the drag picture: whether the pointer counts as
// over the sidebar, the preview sizes and pictures, and the card of the
// dragged item.
#include "ixo_sidebar_drag_view.h"

#include <algorithm>

#include "ixo_app_icon.h"
#include "ixo_i18n.h"
#include "ixo_sidebar_drag_make_way.h"
#include "ixo_split_member_id.h"

namespace ixo_client {

namespace {

// Supplies what the drag picture needs from the live sidebar: whether the pointer still counts as
// over it, how large a tile or row preview would be, and the titles, icons and page pictures to
// show. The dragged item is held only as a key and a source kind, so its row or cell is looked up
// again on each use, and a missing one gives an empty result or no action.
// SidebarDragVisuals::Update asks for a size first and passes it back for the picture;
// BuildDragCard gathers a card's whole content in one call.
bool In(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The pixel count must equal width times height before the copy, since readers of the image index
// its bytes by those dimensions; a mismatch gives an empty image. Each pixel becomes four bytes,
// so a 16 x 16 icon yields 1024.
PixelImage ImageOf(const SidebarPixels& pixels) {
  PixelImage out;
  if (pixels.empty() ||
      pixels.pixels.size() != static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height)) {
    return out;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(pixels.pixels.data());
  out.bytes.assign(bytes, bytes + pixels.pixels.size() * 4);
  out.width = pixels.width;
  out.height = pixels.height;
  return out;
}

// The tab the snapshot binds to `member`, else `recorded`: a saved row keeps
// no binding of a tab the engine has put in a split.
int BoundTab(const ixo_framework::WindowSnapshot& snapshot, const std::string& member,
             int recorded) {
  // An empty member skips the search, so it cannot match a tab whose tag is empty too.
  if (!member.empty()) {
    for (const ixo_framework::WindowSnapshotTab& tab : snapshot.tabs) {
      if (tab.tag == member) return tab.tab_id;
    }
  }
  return recorded;
}

// The engine's picture of a tab, copied at once.
PixelImage TabPicture(ixo_framework::IxoFramework* framework, int64_t window, int tab) {
  PixelImage out;
  if (!framework || tab <= 0) return out;
  int32_t w = 0;
  int32_t h = 0;
  const uint32_t* pixels = framework->GetTabImagePixels(window, tab, &w, &h);
  if (!pixels || w <= 0 || h <= 0) return out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
  out.bytes.assign(bytes, bytes + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  out.width = w;
  out.height = h;
  return out;
}

}  // namespace

// The pointer reaches into state_.tabRows, so it holds only until the rows are rebuilt. Callers
// fetch it afresh and must expect null when no row has the key.
const SidebarListRow* SidebarViewDragEnvironment::DraggedTabRow() const {
  for (const SidebarListRow& row : state_.tabRows) {
    if (row.key == item_) return &row;
  }
  return nullptr;
}

const SidebarCellRecord* SidebarViewDragEnvironment::DraggedCell(bool pinned) const {
  for (const SidebarCellRecord& cell : pinned ? state_.pinnedCells : state_.bookmarkRows) {
    if (cell.key == item_) return &cell;
  }
  return nullptr;
}

// The leading true is set only when the lookup succeeds; both preview renderers return an empty
// picture for an item not marked as found.
SidebarDragVisualItem SidebarViewDragEnvironment::DraggedVisualItem() const {
  SidebarDragVisualItem item;
  if (source_ == DragSourceKind::kTab) {
    if (const SidebarListRow* row = DraggedTabRow()) {
      item = {true, row->title, row->favicon, row->is_split(), row->titleB, row->faviconB};
    }
  } else if (source_ == DragSourceKind::kPin || source_ == DragSourceKind::kBookmark) {
    if (const SidebarCellRecord* cell = DraggedCell(source_ == DragSourceKind::kPin)) {
      item = {true, cell->title, cell->favicon, cell->is_split(), cell->titleB, cell->faviconB};
    }
  }
  return item;
}

bool SidebarViewDragEnvironment::IsOverSidebar(POINT client) {
  // A folder stays in the bookmark tree wherever it is dragged.
  if (source_ == DragSourceKind::kBookmark && item_.kind == SidebarItemKind::kFolder) return true;
  const IxoSidebarRects hostRects = host_.SidebarRects();
  // The horizontal strip's tabs run in the title band.
  RECT area = hostRects.titleBand;
  if (!hostRects.stripWide) {
    // The column from where its items start (the pinned area, else the row
    // above the tabs), above its bottom bar: the header rows, a Spaces strip
    // at the top and an address row are no drop area.
    area = hostRects.sidebar;
    const RECT& items = hostRects.pinnedArea.bottom > hostRects.pinnedArea.top
                            ? hostRects.pinnedArea
                            : hostRects.separatorRow;
    // Empty rectangles are ignored and the top can only move down. With a sidebar from 0 to 900, a
    // pinned area starting at 80 and a bottom bar at 860, the area runs from 80 to 860.
    if (items.bottom > items.top && items.top > area.top) area.top = items.top;
    if (hostRects.bottomBar.bottom > hostRects.bottomBar.top) area.bottom = hostRects.bottomBar.top;
  }
  if (In(area, client)) return true;
  // Outside the area but within this window the answer is no, and the picture becomes a card.
  // Beyond the window, another shell under the pointer counts as a sidebar, so the row picture
  // stays. WindowRect is in screen coordinates, hence the conversion first.
  const POINT screen = ToScreen(client);
  const RECT window = WindowRect();
  if (In(window, screen)) return false;
  return OtherShellUnder(screen);
}

// Lays out the pinned grid as if the item already sat in gapSlot and measures that cell. A dragged
// pin gets false, as does the wide strip, and Update then keeps the plain row picture.
bool SidebarViewDragEnvironment::TilePreviewSize(int gapSlot, int* width, int* height) {
  const IxoSidebarRects hostRects = host_.SidebarRects();
  if (hostRects.stripWide) return false;
  bool split = false;
  if (source_ == DragSourceKind::kTab) {
    const SidebarListRow* row = DraggedTabRow();
    if (!row) return false;
    split = row->is_split();
  } else if (source_ == DragSourceKind::kBookmark) {
    const SidebarCellRecord* cell = DraggedCell(false);
    if (!cell) return false;
    split = cell->is_split();
  } else {
    return false;
  }
  std::vector<int> sizes;
  for (const SidebarCellRecord& cell : state_.pinnedCells) sizes.push_back(cell.is_split() ? 2 : 1);
  // The clamp keeps the insertion inside the vector: with three cells, slot -1 becomes 0 and slot
  // 5 becomes 3, after the last.
  const int slot = std::clamp(gapSlot, 0, static_cast<int>(sizes.size()));
  sizes.insert(sizes.begin() + slot, split ? 2 : 1);
  int rows = 0;
  const std::vector<RECT> cells = LayoutPinnedGrid(sizes, &rows);
  if (slot >= static_cast<int>(cells.size())) return false;
  const RECT& cell = cells[slot];
  if (cell.right <= cell.left || cell.bottom <= cell.top) return false;
  *width = TilePreviewWidth(hostRects.sidebar.right - hostRects.sidebar.left, split,
                            cell.right - cell.left, host_.Dpi());
  *height = cell.bottom - cell.top;
  return *width > 0 && *height > 0;
}

// The width is the sidebar's less the same inset on both sides, with 8 scaled units standing in
// when the two left edges give none. At a scale of one, a 240 px sidebar with an inset of 8 gives
// 224 x 32.
bool SidebarViewDragEnvironment::RowPreviewSize(int* width, int* height) {
  const IxoSidebarRects hostRects = host_.SidebarRects();
  if (hostRects.stripWide) return false;
  int inset = Rects().sidebar.left - hostRects.sidebar.left;
  if (inset <= 0) inset = host_.Scale(8);
  *width = hostRects.sidebar.right - hostRects.sidebar.left - 2 * inset;
  *height = host_.Scale(36) - 2 * host_.Scale(2);
  return *width > 0 && *height > 0;
}

PixelImage SidebarViewDragEnvironment::TilePreview(int width, int height) {
  if (source_ != DragSourceKind::kTab && source_ != DragSourceKind::kBookmark) return {};
  return RenderTilePreview(DraggedVisualItem(), width, height, host_.Palette(),
                           host_.SemiboldFont(), host_.Dpi());
}

PixelImage SidebarViewDragEnvironment::RowPreview(int width, int height) {
  if (source_ != DragSourceKind::kPin) return {};
  return RenderRowPreview(DraggedVisualItem(), width, height, host_.Palette(), host_.TextFont(),
                          host_.Dpi());
}

bool SidebarViewDragEnvironment::InTabStrip(POINT client) {
  const IxoSidebarRects rects = host_.SidebarRects();
  return rects.stripWide && In(rects.titleBand, client);
}

void SidebarViewDragEnvironment::PlaceInStrip(POINT client) {
  const SidebarListRow* row = DraggedTabRow();
  if (!row) return;
  int minLeft = 0;
  int rightLimit = 0;
  StripLimits(&minLeft, &rightLimit);
  // The tab keeps the strip's line, where its drop target and its landing
  // put it.
  const int dpi = host_.Dpi();
  // Only the pointer's x goes in, so moving up or down within the title band does not shift the
  // picture.
  const RECT at = StripDragRect(client.x, row->rowRect, grabOffset_, minLeft, rightLimit,
                                MulDiv(6, dpi, 96), MulDiv(8, dpi, 96));
  PlaceDragImage(ToScreen({at.left, at.top}));
}

// Fills titles and icons first, then picks the page picture: a screen capture when a dragged tab
// is the active one, else the engine's pictures. The out flag becomes true only for a single tab,
// never for a split, pin or bookmark.
DragCard SidebarViewDragEnvironment::BuildDragCard(bool* sourceIsActiveTab) {
  DragCard card;
  *sourceIsActiveTab = false;
  const int64_t window = host_.ActiveBrowserId();
  ixo_framework::WindowSnapshot snapshot;
  // A failed snapshot does not stop the card: the searches below find nothing, saved items keep
  // their recorded tab ids, and no capture is tried.
  if (!host_.WindowSnapshot(window, &snapshot)) snapshot = {};
  int first = 0;
  int second = 0;
  if (source_ == DragSourceKind::kTab) {
    const SidebarListRow* row = DraggedTabRow();
    if (!row) return card;
    card.first.title = row->title;
    card.first.icon = ImageOf(row->favicon);
    first = row->tabId;
    if (row->is_split()) {
      card.split = true;
      for (const ixo_framework::WindowSnapshotSplit& split : snapshot.splits) {
        if (!row->splitId.empty() && split.split_id == row->splitId) card.stacked = split.layout == 1;
      }
      second = row->tabIdB;
      card.second.title = row->titleB;
      card.second.icon = ImageOf(row->faviconB);
    }
    // The tab active at the press takes precedence: if that was 7 and the model now says 9,
    // dragging tab 7 still counts as dragging the active tab.
    const int active = activeTabAtPress_ > 0 ? activeTabAtPress_ : state_.model.activeTabId;
    *sourceIsActiveTab = !row->is_split() && row->tabId > 0 && row->tabId == active;
  } else if (source_ == DragSourceKind::kPin || source_ == DragSourceKind::kBookmark) {
    const SidebarCellRecord* cell = DraggedCell(source_ == DragSourceKind::kPin);
    if (!cell) return card;
    card.first.title = cell->title;
    card.first.icon = ImageOf(cell->favicon);
    first = BoundTab(snapshot, cell->guid, cell->tabId);
    if (cell->is_split()) {
      card.split = true;
      card.stacked = cell->splitLayout == "horizontal";
      card.second.title = cell->titleB;
      card.second.icon = ImageOf(cell->faviconB);
      second = BoundTab(snapshot, SplitMemberIdAt(cell->guid, 1), cell->tabIdB);
    }
  } else {
    return card;
  }
  // A capture shows the page on screen, so it is only right when the active tab is being dragged.
  // For a split, either of its tabs being active is enough.
  for (const ixo_framework::WindowSnapshotTab& tab : snapshot.tabs) {
    if (tab.active && tab.tab_id > 0 && (tab.tab_id == first || (second > 0 && tab.tab_id == second))) {
      card.capture = CaptureWindowPixels(host_.ContentWindow(), host_.SidebarWindow(), host_.Dpi());
      break;
    }
  }
  // The capture is also empty when it failed, for example with a minimised window or a page of one
  // colour, so the engine's pictures serve as fallback, one per pane.
  if (card.capture.empty() && framework_) {
    card.first.thumbnail = TabPicture(framework_, window, first);
    if (card.split && second > 0) card.second.thumbnail = TabPicture(framework_, window, second);
  }
  return card;
}

DragCard SidebarViewDragEnvironment::NewTabCard() {
  DragCard card;
  card.first.title = I18nString("sidebar.newTabRow.title");
  const std::vector<uint8_t>& icon = AppIconPixels256();
  // The declared size must match the data: 256 x 256 x 4 is 262144 bytes. With any other length
  // the card keeps its title and goes without an icon.
  if (icon.size() == static_cast<size_t>(256) * 256 * 4) {
    card.first.icon.bytes = icon;
    card.first.icon.width = 256;
    card.first.icon.height = 256;
  }
  return card;
}

}  // namespace ixo_client
