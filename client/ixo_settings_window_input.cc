// Pointer input of the settings window: a press focuses the item under it
// and starts a slider drag; a click is a press and a release on the same
// item; moves drive the drags; the cursor shows what a field does.
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "ixo_hit_rect_automation.h"
#include "ixo_settings_window.h"

namespace ixo_client {
namespace {

using Item = IxoSettingsWindow::Item;

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// A search field types in place; no page's field opens a command.
bool IsTextLike(const Item& item) {
  return item.kind == IxoSettingsWindow::PickerSearch ||
         (item.kind == IxoSettingsWindow::TextField && item.command.empty());
}

}  // namespace

// Turns a position in the hit region list into an index into items_. The two differ because items
// without a command or a place get no region: if items_[0] is a bare card and items_[1] a toggle,
// hit 0 carries id 1. Returns -1 when nothing is hit.
int IxoSettingsWindow::ItemOfHit(int hitIndex) const {
  if (hitIndex < 0 || hitIndex >= static_cast<int>(HitRects().size())) return -1;
  const int id = HitRects()[hitIndex].id;
  return id >= 0 && id < static_cast<int>(items_.size()) ? id : -1;
}

void IxoSettingsWindow::OnLButtonDown(int hitIndex, POINT point) {
  pressedItem_ = -1;
  sliderDragging_ = false;
  const int index = ItemOfHit(hitIndex);
  if (index < 0) {
    lastClickedSpaceId_.clear();
    return;
  }
  const Item& item = items_[index];
  if (item.kind == SpaceRow) {
    // Windows sends no double click to this class; a quick second press on
    // the same row renames its Space.
    const bool twice = item.arg == lastClickedSpaceId_ &&
                       GetTickCount() - lastClickTick_ <= GetDoubleClickTime() &&
                       std::abs(point.x - lastClickPoint_.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                       std::abs(point.y - lastClickPoint_.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
    if (twice) {
      lastClickedSpaceId_.clear();
      const std::string id = item.arg;
      SelectSpace(id, false);
      StartNameEdit("space", id);
      return;
    }
    lastClickedSpaceId_ = item.arg;
    lastClickTick_ = GetTickCount();
    lastClickPoint_ = point;
  } else {
    lastClickedSpaceId_.clear();
  }
  // Leaves pressedItem_ at -1, so the release that follows cannot count as a click.
  if (!item.enabled) return;
  const bool focusKind = IsTextLike(item) || (!item.command.empty() && item.kind != ProfileCard);
  if (!Empty(item.rect) && focusKind && focusedItem_ != index) {
    focusedItem_ = index;
    focusKey_ = MakeFocusKey(index);
    NotifyHitRectFocus(this, hitIndex, true);
  }
  pressedItem_ = index;
  Invalidate();
  if (item.kind == DragHandle) {
    StartSpaceDrag(item.arg);
    return;
  }
  if (item.kind == Slider) {
    // Apply and the rebuild can replace items_, so the drag works from a copy; sliderItem_ keeps
    // it for the moves that follow. The press itself already sets the value under the pointer.
    const Item copy = item;
    sliderDragging_ = true;
    sliderItem_ = copy;
    capture_ = MouseCapture(this);
    // Apply may end with this window destroyed. The weak pointer lives on the stack, so it can be
    // asked before any member is touched again.
    std::weak_ptr<bool> alive = alive_;
    Apply(copy, point.x);
    if (alive.expired()) return;
    RebuildAndRepaint();
  }
}

void IxoSettingsWindow::OnLButtonUp(int hitIndex, POINT point) {
  // Cleared on every path, so a press is used up by one release. The drags are settled first and
  // never count as clicks.
  const int pressed = std::exchange(pressedItem_, -1);
  if (spaceDragging_) {
    FinishSpaceDrag(/*commit=*/true);
    return;
  }
  if (sliderDragging_) {
    // The value was applied while dragging.
    sliderDragging_ = false;
    capture_.Release();
    return;
  }
  const int index = ItemOfHit(hitIndex);
  // Releasing over another item, or over none, cancels the click.
  if (index < 0 || index != pressed) return;
  const Item item = items_[index];
  if (item.command.empty() || !item.enabled) {
    Invalidate();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  Apply(item, point.x);
  // A prompt's nested loop may have seen the window go.
  if (alive.expired()) return;
  RebuildAndRepaint();
}

// True means a drag used the move. The thumb comes first, then a dragged Space, then a slider.
bool IxoSettingsWindow::OnMouseMove(WPARAM keys, POINT point) {
  if (synthesizingMove_) return false;
  if (thumbDragging_) {
    DragThumb(point);
    return true;
  }
  if ((keys & MK_LBUTTON) && spaceDragging_) {
    const int row = SpaceDragRowAt(point.y);
    auto at = std::find(dragOrder_.begin(), dragOrder_.end(), draggedSpaceId_);
    // With A B C D and B dragged to row 3, erasing leaves A C D and inserting at 3 gives A C D B.
    // The row is at most count - 1, which is the length after the erase, so the insert stays in
    // range.
    if (at != dragOrder_.end() && at - dragOrder_.begin() != row) {
      dragOrder_.erase(at);
      dragOrder_.insert(dragOrder_.begin() + row, draggedSpaceId_);
    }
    RebuildAndRepaint();
    SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
    return true;
  }
  if ((keys & MK_LBUTTON) && sliderDragging_) {
    const Item copy = sliderItem_;
    std::weak_ptr<bool> alive = alive_;
    // With the mouse captured, the pointer can be left of the client area. The cast restores the
    // sign of a 16-bit coordinate: 65531 becomes -5.
    Apply(copy, static_cast<int16_t>(point.x));
    if (alive.expired()) return true;
    RebuildAndRepaint();
    return true;
  }
  return false;
}

// A slider keeps the value its last move applied, whereas a Space's order was only a preview in
// dragOrder_ and is thrown away.
void IxoSettingsWindow::OnCaptureLost() {
  thumbDragging_ = false;
  sliderDragging_ = false;
  if (spaceDragging_) {
    // Abandoned (Alt+Tab, another window took the mouse): the Space stays.
    spaceDragging_ = false;
    dragOrder_.clear();
    draggedSpaceId_.clear();
    dragFromIndex_ = -1;
    RebuildAndRepaint();
    return;
  }
  Invalidate();
}

// Takes a snapshot of the Space ids, which the moves then reorder; the manager's own order is
// untouched until FinishSpaceDrag. An id that is not among the entries starts no drag.
void IxoSettingsWindow::StartSpaceDrag(const std::string& spaceId) {
  IxoSpaceManager* manager = host_ ? host_->SpaceManager() : nullptr;
  dragOrder_.clear();
  dragFromIndex_ = -1;
  if (!manager) return;
  for (const SpaceEntry& e : manager->SpaceEntries()) {
    if (e.id == spaceId) dragFromIndex_ = static_cast<int>(dragOrder_.size());
    dragOrder_.push_back(e.id);
  }
  if (dragFromIndex_ < 0) {
    dragOrder_.clear();
    return;
  }
  spaceDragging_ = true;
  draggedSpaceId_ = spaceId;
  SelectSpace(spaceId, false);
  capture_ = MouseCapture(this);
  SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
  RebuildAndRepaint();
}

int IxoSettingsWindow::SpaceDragRowAt(int y) {
  const int count = static_cast<int>(dragOrder_.size());
  if (count == 0 || spaceListRowHeight_ <= 0) return 0;
  // Above the list is its own case because integer division rounds toward zero: 5 pixels above
  // with rows of 40 would give 0, the first visible row, not the one before it. Inside, 90 pixels
  // down with first row 2 gives 2 + 2 = 4.
  int r = y < spaceListRect_.top ? spaceListFirstRow_ - 1
                                 : spaceListFirstRow_ + (y - spaceListRect_.top) / spaceListRowHeight_;
  r = std::clamp(r, 0, count - 1);
  // The list follows the pointer past its ends.
  if (r < spaceListFirstRow_) spaceListFirstRow_ = r;
  // With 5 rows visible from row 2, reaching row 7 moves the first row to 3, so that 7 is the last
  // one shown.
  if (r >= spaceListFirstRow_ + spaceListVisibleRows_) {
    spaceListFirstRow_ = r - spaceListVisibleRows_ + 1;
  }
  return r;
}

void IxoSettingsWindow::FinishSpaceDrag(bool commit) {
  if (!spaceDragging_) return;
  // Cleared before the capture is released: should that lead to OnCaptureLost, it would otherwise
  // take the drag for abandoned and empty dragOrder_ before the new position is read.
  spaceDragging_ = false;
  capture_.Release();
  auto at = std::find(dragOrder_.begin(), dragOrder_.end(), draggedSpaceId_);
  const bool found = at != dragOrder_.end();
  const int index = static_cast<int>(at - dragOrder_.begin());
  const std::string id = draggedSpaceId_;
  dragOrder_.clear();
  draggedSpaceId_.clear();
  const int from = std::exchange(dragFromIndex_, -1);
  revealSelectedSpace_ = true;
  std::weak_ptr<bool> alive = alive_;
  // A drop on the starting row makes no call. The move may also end with the window gone, hence
  // the check after it.
  if (commit && found && index != from && host_) host_->MoveSpace(id, index);
  if (alive.expired()) return;
  RebuildAndRepaint();
}

// False leaves the cursor to the caller.
bool IxoSettingsWindow::OnSetCursor() {
  const int index = ItemOfHit(hover_index());
  if (index < 0) return false;
  const Item& item = items_[index];
  const wchar_t* shape = nullptr;
  if (item.kind == TextLink && item.enabled) shape = IDC_HAND;
  if (IsTextLike(item)) shape = IDC_IBEAM;
  if (!shape) return false;
  SetCursor(LoadCursorW(nullptr, shape));
  return true;
}

// Replays a mouse move at the pointer's present place, so the hover can catch up when the page
// changed under a still pointer. It does nothing during a drag or when another window covers that
// point.
void IxoSettingsWindow::RefreshHover() {
  if (synthesizingMove_ || sliderDragging_ || spaceDragging_ || thumbDragging_ || !Hwnd()) return;
  POINT cursor{};
  if (!GetCursorPos(&cursor) || WindowFromPoint(cursor) != Hwnd()) return;
  // On a caption button or the frame the pointer is not over the page: a
  // client move there would end the caption button's own hover.
  const LPARAM screen = MAKELPARAM(static_cast<WORD>(cursor.x), static_cast<WORD>(cursor.y));
  if (SendMessageW(Hwnd(), WM_NCHITTEST, 0, screen) != HTCLIENT) return;
  ScreenToClient(Hwnd(), &cursor);
  // SendMessageW returns only after the move is handled, so the flag covers all of it: OnMouseMove
  // leaves the drags alone and a nested RefreshHover returns at once.
  synthesizingMove_ = true;
  SendMessageW(Hwnd(), WM_MOUSEMOVE, 0,
               MAKELPARAM(static_cast<WORD>(cursor.x), static_cast<WORD>(cursor.y)));
  synthesizingMove_ = false;
}

}  // namespace ixo_client
