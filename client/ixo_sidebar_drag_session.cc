// The sidebar's tab drag: threshold, bands, targets, hover-open, label, end.
#include "ixo_sidebar_drag_session.h"

#include <cstdlib>

namespace ixo_client {

namespace {

// Runs one drag of a sidebar item from the press to its drop, cancellation or destruction. Update
// does the work on each pointer move: past the threshold it starts the drag image, then finds the
// band under the pointer, the slot within that band and, when either changes, new make-way
// offsets. Drop copies that state, puts the drag to rest with EndDrag and then applies the copy.
// Drop, Cancel and the destructor share finished_, so the first to run ends the drag and the
// others leave it alone. Layout, timers and drawing are reached through env_.
constexpr char kIncognitoSpacePrefix[] = "space.incognito.";

bool StartsWith(const std::string& text, const char* prefix) {
  // Searching backwards from position 0 can match at the very start alone, so the rest of the text
  // is not scanned.
  return text.rfind(prefix, 0) == 0;
}

bool Contains(const RECT& r, POINT p) {
  // Right and bottom are exclusive, so a point on the edge between two touching rectangles belongs
  // to one of them.
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// RecomputeMakeWay uses this to tell rows that are in the list but take no space on screen.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

int IndexOfKey(const std::vector<SidebarRowGeometry>& rows, const SidebarItemKey& key) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

// A dpi of 0 or less counts as 96, which leaves the value unscaled. At 144, 24 becomes 36.
int ScaleBy(int value, int dpi) { return MulDiv(value, dpi > 0 ? dpi : 96, 96); }

}  // namespace

// The make-way clock captures this, so the animation relies on the object staying at its address.
SidebarTabDrag::SidebarTabDrag(SidebarDragEnvironment& env, const SidebarItemKey& item,
                               POINT press)
    : env_(env), item_(item), press_(press), last_(press),
      makeWay_([this] { return env_.NowMs(); }) {
  const std::string space = env_.CurrentSpaceId();
  incognito_ = env_.Incognito() || (space.size() >= 16 && StartsWith(space, kIncognitoSpacePrefix));
  switch (item.kind) {
    case SidebarItemKind::kTab:
    case SidebarItemKind::kSplit:
      source_ = DragSourceKind::kTab;
      break;
    case SidebarItemKind::kCell:
    case SidebarItemKind::kFolder:
      // Cells and folders can sit in the pinned grid or in the bookmark tree, so the kind alone
      // does not tell. Membership of the grid at the press decides, and the source then holds
      // until EndDrag.
      source_ = IndexOfKey(env_.PinnedCells(), item) >= 0 ? DragSourceKind::kPin
                                                          : DragSourceKind::kBookmark;
      break;
    case SidebarItemKind::kSpace:
      source_ = DragSourceKind::kChip;
      break;
    default:
      source_ = DragSourceKind::kNone;
  }
  // Remembered at the press because the active tab may change before the pointer reaches the
  // content area.
  splitTabId_ = env_.Model().activeTabId;
}

// Ends a drag that saw neither Drop nor Cancel. The image slides back if the pointer was last in
// the sidebar and is simply removed otherwise.
SidebarTabDrag::~SidebarTabDrag() {
  if (finished_) return;
  finished_ = true;
  // Read first, because EndDrag clears it.
  const bool wasDragging = dragging_;
  EndDrag();
  if (wasDragging && env_.DragImageLive()) {
    if (visuals_.pointerInSidebar()) env_.SlideBackDragImage();
    else env_.DestroyDragImage();
  }
}

void SidebarTabDrag::SetSelection(const std::vector<SidebarItemKey>& keys) {
  // Fewer than two keys is no multiple selection and leaves the stored one as it was.
  if (keys.size() >= 2) selection_ = keys;
}

bool SidebarTabDrag::DraggedFolder() const { return item_.kind == SidebarItemKind::kFolder; }

// The index is into the full list, group headers and hidden rows included, unlike the sourceIndex
// that RecomputeMakeWay counts. Drop must ask before EndDrag, which clears both source_ and item_.
int SidebarTabDrag::SourceIndex() const {
  switch (source_) {
    case DragSourceKind::kTab: return IndexOfKey(env_.TabListRows(), item_);
    case DragSourceKind::kPin: return IndexOfKey(env_.PinnedCells(), item_);
    case DragSourceKind::kBookmark: return IndexOfKey(env_.BookmarkRows(), item_);
    case DragSourceKind::kChip: {
      const std::vector<std::string> ids = env_.ChipSpaceIds();
      for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == item_.id) return static_cast<int>(i);
      }
      return -1;
    }
    default: return -1;
  }
}

DropBand SidebarTabDrag::ComputeBand(POINT pt) {
  const POINT screen = env_.ToScreen(pt);
  // The window test is in screen coordinates; the tests after it use pt as it came.
  if (!Contains(env_.WindowRect(), screen)) return DropBand::kOutside;
  const SidebarDragRects r = env_.Rects();
  const int a = ScaleBy(24, env_.Dpi());
  if (Contains(r.content, pt)) {
    // A margin along the content's left and top edges targets nothing, so crossing from the
    // sidebar does not at once offer a split. At 96 dpi with the content starting at x = 240, x
    // from 240 to 263 gives kNone and 264 is the first to count.
    if (r.content.left > 0 && pt.x < r.content.left + a) return DropBand::kNone;
    if (pt.y < r.content.top + a) return DropBand::kNone;
    return DropBand::kContent;
  }
  // With tabs in a strip, or in incognito, there are no pin or bookmark bands, so the rest of the
  // window counts as tabs.
  if (incognito_ || env_.TabsInStrip()) return DropBand::kTabs;
  if (Contains(r.pinned, pt)) return DropBand::kPins;
  // The pinned grid keeps the pointer while it grows.
  if (band_ == DropBand::kPins && pinGrowth_ > 0 && pt.x >= r.pinned.left &&
      pt.x < r.pinned.right && pt.y >= r.pinned.bottom && pt.y < r.pinned.bottom + pinGrowth_) {
    // band_ is still the band of the previous move here. With the grid's bottom at 100 and a
    // growth of 52, y from 100 to 151 stays with the pins; otherwise the pointer would fall to
    // another band, the grid would shrink and the two could alternate.
    return DropBand::kPins;
  }
  if (pt.x < r.sidebar.right && pt.y >= r.bookmarks.top && pt.y < r.bookmarks.bottom) {
    return DropBand::kBookmarks;
  }
  // What no other test claimed, such as the space below the last row, belongs to the tab list.
  return DropBand::kTabs;
}

// Stores the calculator's answer in the fields the rest of the drag reads. The whole target stays
// in placement_ for Drop, while the folder row is resolved against the current bookmark rows.
void SidebarTabDrag::Adopt(const SidebarDropTarget& target) {
  placement_ = target;
  std::vector<SidebarItemKey> keys;
  // The rows are needed just to locate a folder, so the list is not built for other targets.
  if (!target.folderKey.is_none()) {
    for (const SidebarRowGeometry& row : env_.BookmarkRows()) keys.push_back(row.key);
  }
  SidebarDragTargetState kept;
  kept.folderRow = folderRow_;
  AdoptDropTarget(&kept, target, keys);
  hasTarget_ = kept.hasTarget;
  targetRow_ = kept.folderKey;
  folderRow_ = kept.folderRow;
}

int SidebarTabDrag::ComputeTarget(POINT pt) {
  // Cleared before the early returns, so none of them leaves the target of an earlier position
  // behind.
  hasTarget_ = false;
  targetRow_ = {};
  folderRow_ = -1;
  if (source_ == DragSourceKind::kChip) return env_.StripInsertionIndex(pt);
  if (band_ == DropBand::kNone) return -1;
  // Slot 0 is no position here. A gap that is not negative makes ListMakeWay close the row the tab
  // leaves; with -1 the other sources keep their place.
  if (band_ == DropBand::kOutside) return source_ == DragSourceKind::kTab ? 0 : -1;
  const bool own = (source_ == DragSourceKind::kTab && band_ == DropBand::kTabs) ||
                   (source_ == DragSourceKind::kPin && band_ == DropBand::kPins) ||
                   (source_ == DragSourceKind::kBookmark && band_ == DropBand::kBookmarks);
  // Over its own list the dragged row is named to the calculator as the one to skip. Over a
  // foreign list the key is empty.
  const SidebarItemKey skip = own ? item_ : SidebarItemKey{};
  SidebarDropTarget target;
  if (band_ == DropBand::kTabs) {
    const std::vector<SidebarRowGeometry> rows = env_.TabListRows();
    if (source_ == DragSourceKind::kTab && env_.TabsInStrip()) {
      const int index = IndexOfKey(rows, item_);
      if (index < 0) return -1;
      const RECT row = rows[index].rect;
      int minLeft = 0;
      int rightLimit = 0;
      env_.StripLimits(&minLeft, &rightLimit);
      const int dpi = env_.Dpi();
      const RECT at =
          StripDragRect(pt.x, row, grab_, minLeft, rightLimit, ScaleBy(6, dpi), ScaleBy(8, dpi));
      // The slot follows the edges of the tab as drawn, held within the strip's limits, and not
      // the raw pointer.
      target = StripReorderTarget(rows, index, at.left, at.right);
      // The strip slot is the layout index the scan stopped at, chips included.
      stripSlot_ = target.stopIndex;
    } else {
      target = TabListDropTarget(rows, pt.x, pt.y, env_.TabsInStrip(), skip);
    }
  } else if (band_ == DropBand::kPins) {
    target = PinnedDropTarget(env_.PinnedCells(), pt.x, pt.y, skip);
  } else {
    target = env_.BookmarkDropTargetAt(pt.y, skip);
  }
  // Must come before Update goes on, since it reads hasTarget_, folderRow_ and placement_ right
  // after this call.
  Adopt(target);
  return target.slot;
}

void SidebarTabDrag::SetHoverOpen(const SidebarItemKey& candidate) {
  // Moving about over the same header or folder must not restart the delay, or it would never run
  // out under a moving pointer.
  if (candidate == hoverOpen_) return;
  if (!hoverOpen_.is_none()) {
    hoverOpen_ = {};
    env_.KillTimer(kHoverOpenTimerId);
  }
  if (!candidate.is_none()) {
    hoverOpen_ = candidate;
    env_.SetTimer(kHoverOpenTimerId, kHoverOpenDelayMs);
  }
}

void SidebarTabDrag::UpdateHoverOpen(POINT pt) {
  SidebarItemKey candidate;
  if (band_ == DropBand::kTabs) {
    for (const SidebarDragGroupHeader& header : env_.GroupHeaders()) {
      // An open group has nothing to open, so just a collapsed header arms the timer.
      if (header.collapsed && Contains(header.rect, pt)) {
        candidate = SidebarItemKey::Group(header.groupId);
        break;
      }
    }
  } else if (band_ == DropBand::kBookmarks && folderRow_ >= 0) {
    const std::vector<SidebarRowGeometry> rows = env_.BookmarkRows();
    if (folderRow_ < static_cast<int>(rows.size())) candidate = rows[folderRow_].key;
  }
  // With no candidate this disarms a running timer.
  SetHoverOpen(candidate);
}

void SidebarTabDrag::HoverOpenFired() {
  // The key is copied and cleared before anything opens, so the same header or folder can be armed
  // again later.
  const SidebarItemKey key = hoverOpen_;
  hoverOpen_ = {};
  // A timer that fires after the drag has ended opens nothing.
  if (!dragging_) return;
  if (key.kind == SidebarItemKind::kGroup) {
    env_.ExpandGroup(key.id);
  } else if (key.kind == SidebarItemKind::kFolder) {
    env_.OpenFolder(key.id);
    env_.RefreshSidebar();
  }
}

// Gathers the layout into the plain input of StripMakeWay or ListMakeWay and starts the slide to
// the result. It has to run after gapSlot_, stripSlot_, folderRow_ and targetContainer_ are
// settled, and it sets pinGrowth_, which the next ComputeBand reads.
void SidebarTabDrag::RecomputeMakeWay() {
  if (dragging_ && env_.TabsInStrip()) {
    // The strip: every laid-out item but the dragged tab slides sideways.
    MakeWayStripInput strip;
    const std::vector<SidebarRowGeometry> rows = env_.TabListRows();
    const std::vector<SidebarDragGroupHeader> headers = env_.GroupHeaders();
    const bool toTarget = band_ == DropBand::kTabs && stripSlot_ >= 0;
    strip.targetIndex = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
      const SidebarRowGeometry& row = rows[i];
      if (IsEmpty(row.rect)) continue;
      // stripSlot_ counts all rows, while targetIndex counts laid-out items without the dragged
      // tab. For rows A, B, C and D with B dragged and slot 3, the items before D are A and C, so
      // the index is 2.
      if (toTarget && strip.targetIndex < 0 && static_cast<int>(i) >= stripSlot_) {
        strip.targetIndex = static_cast<int>(strip.items.size());
      }
      if (row.key == item_) {
        strip.sourceIndex = static_cast<int>(strip.items.size());
        strip.width = row.rect.right - row.rect.left;
        // The dragged tab is left out of the items; its position and width are all StripMakeWay
        // needs.
        continue;
      }
      MakeWayStripItem item{row.isGroupHeader, row.groupId,
                            env_.Model().PaneTabId(row.key, 0), row.rect};
      if (row.isGroupHeader) {
        item.runRight = static_cast<int>(row.rect.right);
        for (const SidebarDragGroupHeader& header : headers) {
          // The run ends at the group's last tab, not at the chip, so the header's value replaces
          // the chip's edge.
          if (header.groupId == row.groupId) item.runRight = header.stripRight;
        }
      }
      strip.items.push_back(std::move(item));
    }
    // A slot at the end, or none at all, puts the target after the last item, so the others close
    // the gap.
    if (strip.targetIndex < 0) strip.targetIndex = static_cast<int>(strip.items.size());
    strip.targetContainer = targetContainer_;
    pinGrowth_ = 0;
    makeWay_.Retarget(StripMakeWay(strip));
    if (makeWay_.HasTargets()) env_.SetTimer(kMakeWayTimerId, kMakeWayFrameMs);
    return;
  }
  // Left at its defaults when no drag is running. The gap of -1 then yields empty targets and the
  // rows slide home.
  MakeWayInput in;
  if (dragging_ && !env_.TabsInStrip()) {
    const int dpi = env_.Dpi();
    in.source = source_;
    in.band = band_;
    in.gapSlot = gapSlot_;
    in.folderTargeted = folderRow_ >= 0;
    in.pitch = ScaleBy(kMakeWayRowPitch, dpi);
    in.gridRowHeight = ScaleBy(kMakeWayGridRowHeight, dpi);
    const SidebarModel& model = env_.Model();
    for (const SidebarRowGeometry& row : env_.TabListRows()) {
      if (source_ == DragSourceKind::kTab && row.key == item_ && IsEmpty(row.rect)) {
        // The dragged tab has no visible row to index, yet the grid and bookmarks should still
        // open for it.
        in.sourceHidden = true;
      }
      // Hidden rows and group headers stay out of tabRows, so sourceIndex counts visible tabs.
      if (IsEmpty(row.rect) || row.isGroupHeader) continue;
      if (row.key == item_) in.sourceIndex = static_cast<int>(in.tabRows.size());
      in.tabRows.push_back({model.PaneTabId(row.key, 0), row.rect.top, row.groupId});
    }
    const std::vector<SidebarRowGeometry> cells = env_.PinnedCells();
    for (size_t i = 0; i < cells.size(); ++i) {
      const SidebarModelRow* row = model.FindRowByGuid(cells[i].key.id);
      // A split cell is two columns wide; a cell without a model row counts as plain.
      in.pinnedCells.push_back({cells[i].key.id, row && row->isSplit ? 2 : 1, cells[i].rect});
      if (source_ == DragSourceKind::kPin && cells[i].key == item_) {
        in.sourceIndex = static_cast<int>(i);
      }
    }
    in.pinnedGridRows = env_.PinnedGridRows();
    for (const SidebarDragGroupHeader& header : env_.GroupHeaders()) {
      in.groups.push_back({header.groupId, header.rect.top});
    }
    in.targetContainer = targetContainer_;
    in.layoutGrid = [this](const std::vector<int>& sizes, int* rows) {
      return env_.LayoutPinnedGrid(sizes, rows);
    };
    const std::vector<SidebarRowGeometry> bookmarks = env_.BookmarkRows();
    for (size_t i = 0; i < bookmarks.size(); ++i) {
      in.bookmarkGuids.push_back(bookmarks[i].key.id);
      if (source_ == DragSourceKind::kBookmark && bookmarks[i].key == item_) {
        in.sourceIndex = static_cast<int>(i);
        const SidebarModelRow* row = model.FindRowByGuid(item_.id);
        in.sourceSize = row && row->isSplit ? 2 : 1;
      }
    }
  }
  makeWay_.Retarget(ListMakeWay(in, &pinGrowth_));
  // Rows sliding back to 0 are targets too, so the frames also run when a gap closes.
  if (makeWay_.HasTargets()) env_.SetTimer(kMakeWayTimerId, kMakeWayFrameMs);
}

std::wstring SidebarTabDrag::LabelText(POINT screen) const {
  // Comes first because hovering a space chip sets the band to kNone, which has no label of its
  // own.
  if (!targetSpaceId_.empty()) return L"Move to " + targetSpaceName_;
  switch (band_) {
    case DropBand::kTabs:
      if (source_ == DragSourceKind::kPin) return L"Unpin";
      if (source_ == DragSourceKind::kBookmark) return L"Open as tab";
      return L"Move";
    case DropBand::kPins:
      return source_ == DragSourceKind::kPin ? L"Move" : L"Pin";
    case DropBand::kBookmarks:
      return source_ == DragSourceKind::kBookmark ? L"Move" : L"Bookmark";
    case DropBand::kOutside:
      return env_.OtherShellUnder(screen) ? L"Move to window" : L"New window";
    case DropBand::kContent:
      switch (splitZone_) {
        case 1: return L"Split left";
        case 2: return L"Split right";
        case 3: return L"Split top";
        case 4: return L"Split bottom";
        case 5: return L"New window";
        case 6:
        case 7: return env_.SplitHint(splitZone_, splitIndex_);
        default: return L"";
      }
    default:
      return L"";
  }
}

void SidebarTabDrag::ShowLabel(POINT pt) {
  // Before the threshold is passed there is nothing to label, so a badge left over is hidden.
  if (!dragging_) {
    env_.HideBadge();
    return;
  }
  const POINT screen = env_.ToScreen(pt);
  label_ = LabelText(screen);
  env_.ShowBadge(screen, label_);
}

void SidebarTabDrag::Update(POINT pt) {
  // EndDrag sets the source to kNone, so moves that arrive after the end do nothing.
  if (source_ == DragSourceKind::kNone) return;
  if (!dragging_) {
    const POINT limit = env_.DragThreshold();
    // Either axis is enough. With limits of 4 by 4, a move of 3 and 3 does not start the drag, but
    // 4 and 0 does.
    if (std::abs(pt.x - press_.x) < limit.x && std::abs(pt.y - press_.y) < limit.y) return;
    dragging_ = true;
    env_.SetCapture(true);
    // The row is held where the pointer is in it as the drag starts.
    if (source_ == DragSourceKind::kTab) {
      const std::vector<SidebarRowGeometry> rows = env_.TabListRows();
      const int index = IndexOfKey(rows, item_);
      if (index >= 0) grab_ = {pt.x - rows[index].rect.left, pt.y - rows[index].rect.top};
    }
    if (source_ != DragSourceKind::kChip) {
      const bool many = source_ == DragSourceKind::kTab && selection_.size() >= 2;
      // The image gets a count when several tabs move together and 0 for a single item.
      env_.StartDragImage(item_, pt, many ? static_cast<int>(selection_.size()) : 0);
      visuals_.Start();
    }
    // Must come before RevealPinsOnHover, which relies on the flags set here.
    PrepareReveal();
    // A dragged folder is shown collapsed.
    if (DraggedFolder()) env_.RefreshSidebar();
  }
  // Kept for Refresh, which replays this position, and for Drop, which lands there.
  last_ = pt;
  // Runs before the band is computed, so a pinned area revealed by this move can already count in
  // ComputeBand.
  RevealPinsOnHover(pt);
  DropBand band = ComputeBand(pt);
  if (source_ == DragSourceKind::kChip) {
    band = DropBand::kTabs;
  } else if (source_ == DragSourceKind::kBookmark && DraggedFolder() &&
             (band == DropBand::kTabs || band == DropBand::kPins)) {
    // Folders stay in the bookmark tree.
    band = DropBand::kBookmarks;
  }
  std::string spaceId;
  std::wstring spaceName;
  SidebarDragChip chip;
  if (source_ == DragSourceKind::kTab && env_.ChipAt(pt, &chip)) {
    // No drop is offered from incognito to an ordinary space, on an agent's chip, or on the space
    // already shown.
    const bool refused = (incognito_ && !StartsWith(chip.spaceId, kIncognitoSpacePrefix)) ||
                         chip.agent || chip.spaceId == env_.CurrentSpaceId();
    if (!refused) {
      spaceId = chip.spaceId;
      spaceName = chip.name;
    }
  }
  const bool spaceChanged = spaceId != targetSpaceId_;
  targetSpaceId_ = spaceId;
  targetSpaceName_ = spaceName;
  // A space chip wins over the band beneath it, so no list slot competes with it.
  if (!targetSpaceId_.empty()) band = DropBand::kNone;
  const bool changed = spaceChanged || band != band_;
  band_ = band;
  if (source_ != DragSourceKind::kChip) {
    if (SidebarDragVisualHost* host = env_.VisualHost()) {
      // gapSlot_ is still the slot of the previous move here; the new one is worked out below.
      visuals_.Update(*host, source_, band_, gapSlot_, pt);
    }
  }

  // Stays true where the pointer has no slot, and the block at the end then closes the gap. The
  // branch that computes a slot does its own update.
  bool retarget = true;
  if (band_ == DropBand::kContent) {
    SetHoverOpen({});
    // The tab the press found active, or the one active now.
    const int withTab = splitTabId_ > 0 ? splitTabId_ : env_.Model().activeTabId;
    splitZone_ = env_.SplitZoneAt(pt, withTab, changed, &splitTarget_, &splitId_, &splitIndex_);
  } else {
    env_.HideSplitCards();
    splitZone_ = 0;
    if (!targetSpaceId_.empty()) {
    } else if (band_ == DropBand::kNone) {
      SetHoverOpen({});
      hasTarget_ = false;
      targetRow_ = {};
      folderRow_ = -1;
      stripSlot_ = -1;
      targetContainer_.clear();
    } else {
      retarget = false;
      // Saved before ComputeTarget overwrites them, so the change test can compare old with new.
      const int oldStrip = stripSlot_;
      const int oldFolder = folderRow_;
      const std::string oldContainer = targetContainer_;
      const int slot = ComputeTarget(pt);
      // Joining a group makes sense just in the tab list; a group left from an earlier position
      // must not stretch over other bands.
      targetContainer_ = band_ == DropBand::kTabs && hasTarget_ ? placement_.groupId : "";
      UpdateHoverOpen(pt);
      // The slot alone is not enough: the same slot can lie inside or outside a group, or on a
      // folder. If nothing differs, the running slide is not restarted on every move.
      if (slot != gapSlot_ || folderRow_ != oldFolder || targetContainer_ != oldContainer ||
          stripSlot_ != oldStrip || changed) {
        gapSlot_ = slot;
        // Dragging a space chip moves no tab, pin or bookmark rows.
        if (source_ != DragSourceKind::kChip) RecomputeMakeWay();
        env_.Invalidate();
      }
    }
  }
  // Once the gap is closed, further moves within the same band cost no new animation or repaint.
  if (retarget && (gapSlot_ != -1 || changed)) {
    gapSlot_ = -1;
    RecomputeMakeWay();
    env_.Invalidate();
  }
  ShowLabel(pt);
}

void SidebarTabDrag::PrepareReveal() {
  // Starts from a clean state before the early return, so a mode without saved areas reveals
  // nothing.
  revealPinsOnHover_ = pinsRevealed_ = bookmarksEmpty_ = false;
  if (incognito_ || env_.TabsInStrip() || !env_.ShowsSavedAreas()) return;
  const bool pinsEmpty = env_.PinnedCells().empty();
  const bool noBookmarks = env_.Model().bookmarkRows.empty();
  if (source_ == DragSourceKind::kTab || source_ == DragSourceKind::kPin) {
    // Just a tab drag waits to reveal an empty grid: a dragged pin comes from a grid that already
    // has a cell.
    revealPinsOnHover_ = source_ == DragSourceKind::kTab && pinsEmpty;
    bookmarksEmpty_ = noBookmarks;
    if (bookmarksEmpty_) {
      placeholdersShown_ = true;
      // The empty bookmark section is shown at once, while the pinned area waits for the pointer.
      env_.ShowDropPlaceholders(false, true);
      env_.RefreshSidebar();
    }
  } else if (source_ == DragSourceKind::kBookmark) {
    // Folders cannot be pinned, so dragging one never reveals the grid.
    revealPinsOnHover_ = pinsEmpty && !DraggedFolder();
  }
}

void SidebarTabDrag::RevealPinsOnHover(POINT pt) {
  // The reveal happens at most once per drag and then stays until EndDrag.
  if (!revealPinsOnHover_ || pinsRevealed_) return;
  const RECT pinned = env_.Rects().pinned;
  // The pointer went above the empty pinned area, which has no height yet.
  if (pinned.right <= pinned.left || pt.x < pinned.left || pt.x >= pinned.right || pt.y < 0 ||
      pt.y >= pinned.top) {
    return;
  }
  pinsRevealed_ = true;
  placeholdersShown_ = true;
  // Passes the bookmark flag along, so revealing the pins does not hide a bookmark placeholder
  // already shown.
  env_.ShowDropPlaceholders(true, bookmarksEmpty_);
  env_.RefreshSidebar();
}

// Replays the last position when the layout changes under a pointer that is not moving, so band
// and slot match the new rows.
void SidebarTabDrag::Refresh() {
  if (dragging_ && source_ != DragSourceKind::kChip) Update(last_);
}

void SidebarTabDrag::EndDrag() {
  // Both are read before the fields behind them are cleared; the folder test needs item_.
  const bool wasDragging = dragging_;
  const bool folder = DraggedFolder();
  SetHoverOpen({});
  // After the timer has fired, hoverOpen_ is already empty and SetHoverOpen returns early, so the
  // timer is killed here as well.
  env_.KillTimer(kHoverOpenTimerId);
  revealPinsOnHover_ = false;
  pinsRevealed_ = false;
  if (placeholdersShown_) {
    placeholdersShown_ = false;
    env_.ShowDropPlaceholders(false, false);
    env_.RefreshSidebar();
  }
  // Left standing, the growth would keep widening the pinned band in ComputeBand.
  pinGrowth_ = 0;
  source_ = DragSourceKind::kNone;
  band_ = DropBand::kNone;
  item_ = {};
  dragging_ = false;
  gapSlot_ = -1;
  stripSlot_ = -1;
  hasTarget_ = false;
  targetRow_ = {};
  folderRow_ = -1;
  splitTabId_ = 0;
  clickTabId_ = 0;
  clickRowId_.clear();
  splitZone_ = 0;
  splitTarget_ = false;
  splitId_.clear();
  splitIndex_ = -1;
  env_.HideSplitCards();
  env_.HideBadge();
  targetSpaceId_.clear();
  targetSpaceName_.clear();
  makeWay_.Clear();
  // Clear has dropped the targets, so no frame is left to draw.
  env_.KillTimer(kMakeWayTimerId);
  if (wasDragging) {
    env_.SetCapture(false);
    env_.Invalidate();
    // The folder was drawn collapsed during the drag. With item_ cleared, this refresh can show it
    // as it was.
    if (folder) env_.RefreshSidebar();
  }
}

bool SidebarTabDrag::Drop() {
  if (finished_) return false;
  const bool wasDragging = dragging_;
  // Worked out while the band and target space still hold; EndDrag clears them.
  const bool slideBack =
      visuals_.pointerInSidebar() || (band_ == DropBand::kNone && targetSpaceId_.empty());
  finished_ = true;
  // The whole state is copied before EndDrag wipes it, since ApplySidebarDrop works from the copy.
  // A field added to the drop has to be filled in here too.
  SidebarDropState s;
  s.item = item_;
  s.source = source_;
  s.band = band_;
  s.gapSlot = gapSlot_;
  s.dragging = dragging_;
  s.lastScreen = env_.ToScreen(last_);
  s.placement = placement_;
  s.hasTarget = hasTarget_;
  s.splitZone = splitZone_;
  s.splitTarget = splitTarget_;
  s.splitId = splitId_;
  s.splitIndex = splitIndex_;
  s.splitTabId = splitTabId_;
  s.clickTabId = clickTabId_;
  s.clickRowId = clickRowId_;
  s.sourceIndex = SourceIndex();
  s.targetSpaceId = targetSpaceId_;
  s.selection = selection_;
  if (source_ == DragSourceKind::kChip) {
    s.stripChipCount = static_cast<int>(env_.ChipSpaceIds().size());
    s.stripFirstChipOffset = env_.FirstChipOffset();
  }
  // The landing position uses the same limits and margins as ComputeTarget, so the tab settles
  // from where it was last drawn.
  if (dragging_ && source_ == DragSourceKind::kTab && band_ == DropBand::kTabs &&
      env_.TabsInStrip()) {
    const std::vector<SidebarRowGeometry> rows = env_.TabListRows();
    const int index = IndexOfKey(rows, item_);
    if (index >= 0) {
      int minLeft = 0;
      int rightLimit = 0;
      env_.StripLimits(&minLeft, &rightLimit);
      const RECT row = rows[index].rect;
      const int dpi = env_.Dpi();
      s.hasLanding = true;
      s.landingX = StripDragRect(last_.x, row, grab_, minLeft, rightLimit, ScaleBy(6, dpi),
                                 ScaleBy(8, dpi))
                       .left;
    }
  }
  // The drag is at rest before the drop is applied, so a sidebar refresh caused by the drop does
  // not find it still running.
  EndDrag();
  const bool applied = ApplySidebarDrop(env_.DropContext(), s);
  if (wasDragging && env_.DragImageLive()) {
    // The image slides back just when nothing was applied; after a successful drop the item is
    // already in its new place.
    if (slideBack && !applied) env_.SlideBackDragImage();
    else env_.DestroyDragImage();
  }
  return applied;
}

void SidebarTabDrag::Cancel() {
  // Noted even when the drag has already finished, unlike the rest of the method.
  visuals_.NoteCancelled();
  if (finished_) return;
  finished_ = true;
  // EndDrag puts the drag to rest, so whether it was dragging is read first.
  const bool wasDragging = dragging_;
  EndDrag();
  // Slides back wherever the pointer is, while the destructor does so just inside the sidebar.
  if (wasDragging && env_.DragImageLive()) env_.SlideBackDragImage();
}

}  // namespace ixo_client
