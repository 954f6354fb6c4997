// Keyboard focus of the settings window: one index into the item list, the
// Tab order of groups, the key that finds the same item after a rebuild,
// scrolling the focused item into view, and the focus ring's painting.
#include <algorithm>

#include "ixo_hit_rect_automation.h"
#include "ixo_preferences.h"
#include "ixo_settings_window.h"
#include "ixo_shapes.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

using Item = IxoSettingsWindow::Item;

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool IsRail(const Item& item) {
  return item.kind == IxoSettingsWindow::RailEntry || item.kind == IxoSettingsWindow::AccountCard;
}

bool IsTextLike(const Item& item) {
  return item.kind == IxoSettingsWindow::PickerSearch ||
         (item.kind == IxoSettingsWindow::TextField && item.command.empty());
}

bool TakesFocus(const Item& item) {
  return IsTextLike(item) || (!item.command.empty() && item.kind != IxoSettingsWindow::ProfileCard);
}

bool CanFocus(const Item& item) { return item.enabled && !Empty(item.rect) && TakesFocus(item); }

bool SameGroup(const Item& a, const Item& b) {
  if (IsRail(a) && IsRail(b)) return true;
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case IxoSettingsWindow::ChoiceTile:
    case IxoSettingsWindow::LayoutOption:
    case IxoSettingsWindow::SpaceRow:
    case IxoSettingsWindow::PickerTab:
    case IxoSettingsWindow::PickerCell:
      return a.command == b.command && a.secondArg == b.secondArg;
    default:
      return false;
  }
}

}  // namespace

void IxoSettingsWindow::BuildFocusOrder(std::vector<int>* order, std::vector<int>* groups) const {
  order->clear();
  groups->clear();
  int group = -1;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    if (!CanFocus(item) || !item.focusable) continue;
    if (order->empty() || !SameGroup(items_[order->back()], item)) ++group;
    order->push_back(static_cast<int>(i));
    groups->push_back(group);
  }
}

void IxoSettingsWindow::FocusItem(int index, bool keyboard) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  focusedItem_ = index;
  focusKey_ = MakeFocusKey(index);
  if (keyboard) focusVisible_ = true;
  if (!ScrollIntoView(index)) Invalidate();
  NotifyHitRectFocus(this, HitIndexOfItem(focusedItem_), true);
}

bool IxoSettingsWindow::ScrollIntoView(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size()) || !Hwnd()) return false;
  const Item& item = items_[index];
  if (IsRail(item) || (IsTextLike(item) && item.checked)) return false;
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const int topLimit = Scale(32) + Scale(8);
  const int bottomLimit = static_cast<int>(client.bottom) - Scale(8);
  int delta = 0;
  if (item.rect.top < topLimit) {
    delta = item.rect.top - topLimit;
  } else if (item.rect.bottom > bottomLimit) {
    // A tall item shows its top rather than its bottom.
    delta = std::min<int>(item.rect.bottom - bottomLimit, item.rect.top - topLimit);
  }
  const int before = scroll_;
  CancelGlide();
  ScrollTo(scroll_ + delta);
  return scroll_ != before;
}

void IxoSettingsWindow::MoveFocusByTab(bool backward) {
  std::vector<int> order;
  std::vector<int> groups;
  BuildFocusOrder(&order, &groups);
  if (order.empty()) return;
  const int n = groups.back() + 1;
  const auto at = std::find(order.begin(), order.end(), focusedItem_);
  int group = 0;
  if (at != order.end()) {
    const int k = static_cast<int>(at - order.begin());
    group = backward ? (groups[k] + n - 1) % n : (groups[k] + 1) % n;
  } else if (focusedItem_ < 0) {
    group = backward ? n - 1 : 0;
  } else if (backward) {
    group = n - 1;
    for (size_t k = order.size(); k-- > 0;) {
      if (order[k] < focusedItem_) {
        group = groups[k];
        break;
      }
    }
  } else {
    group = 0;
    for (size_t k = 0; k < order.size(); ++k) {
      if (order[k] > focusedItem_) {
        group = groups[k];
        break;
      }
    }
  }
  // A group is entered at its chosen option.
  int target = -1;
  for (size_t k = 0; k < order.size(); ++k) {
    if (groups[k] != group) continue;
    if (target < 0) target = order[k];
    if (items_[order[k]].selected) {
      target = order[k];
      break;
    }
  }
  FocusItem(target, /*keyboard=*/true);
}

void IxoSettingsWindow::MoveFocusInGroup(int delta) {
  std::vector<int> order;
  std::vector<int> groups;
  BuildFocusOrder(&order, &groups);
  const auto at = std::find(order.begin(), order.end(), focusedItem_);
  if (at == order.end()) return;
  const int k = static_cast<int>(at - order.begin());
  const int j = k + delta;
  if (j < 0 || j >= static_cast<int>(order.size()) || groups[j] != groups[k]) return;
  FocusItem(order[j], /*keyboard=*/true);
}

IxoSettingsWindow::FocusKey IxoSettingsWindow::MakeFocusKey(int index) const {
  FocusKey key;
  if (index < 0 || index >= static_cast<int>(items_.size())) return key;
  const Item& item = items_[index];
  key.kind = item.kind;
  key.command = item.command;
  key.arg = item.arg;
  key.secondArg = item.secondArg;
  if (item.kind == ChoiceTile || item.kind == LayoutOption) key.value = item.value;
  if (item.kind == TextField) key.value = item.checked ? 1 : 0;
  for (int i = 0; i < index; ++i) {
    if (FocusKeyMatches(items_[i], key)) ++key.occurrence;
  }
  return key;
}

bool IxoSettingsWindow::FocusKeyMatches(const Item& item, const FocusKey& key) const {
  if (item.kind != key.kind || item.command != key.command || item.arg != key.arg ||
      item.secondArg != key.secondArg) {
    return false;
  }
  if (item.kind == ChoiceTile || item.kind == LayoutOption) return item.value == key.value;
  if (item.kind == TextField) return (item.checked ? 1 : 0) == key.value;
  return true;
}

void IxoSettingsWindow::RestoreFocus() {
  if (focusedItem_ == -1) {
    NotifyHitRectFocus(this, -1, false);
    return;
  }
  const int count = static_cast<int>(items_.size());
  int candidate = -1;
  int seen = 0;
  for (int i = 0; i < count; ++i) {
    if (!FocusKeyMatches(items_[i], focusKey_)) continue;
    if (seen++ == focusKey_.occurrence) {
      candidate = i;
      break;
    }
  }
  if (candidate >= 0 && CanFocus(items_[candidate])) {
    focusedItem_ = candidate;
  } else {
    // The nearest item that can take focus at or after the old place.
    int found = -1;
    for (int i = std::min(focusedItem_, count - 1); i >= 0 && i < count; ++i) {
      if (CanFocus(items_[i])) {
        found = i;
        break;
      }
    }
    for (int i = count - 1; found < 0 && i >= 0; --i) {
      if (CanFocus(items_[i])) found = i;
    }
    focusedItem_ = found;
    focusKey_ = MakeFocusKey(found);
  }
  NotifyHitRectFocus(this, HitIndexOfItem(focusedItem_), false);
}

int IxoSettingsWindow::HitIndexOfItem(int index) const {
  if (index < 0) return -1;
  const std::vector<HitRect>& rects = HitRects();
  for (size_t i = 0; i < rects.size(); ++i) {
    if (rects[i].id == index) return static_cast<int>(i);
  }
  return -1;
}

int IxoSettingsWindow::FindSearchField(bool pinned) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    if (item.kind == TextField && item.command.empty() && item.checked == pinned) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool IxoSettingsWindow::InvokeHitRect(int index) {
  const int item = ItemOfHit(index);
  if (item >= 0 && ScrollIntoView(item)) {
    // The scroll rebuilt the regions; the item's region has a new place.
    return IxoFramedWindow::InvokeHitRect(HitIndexOfItem(item));
  }
  return IxoFramedWindow::InvokeHitRect(index);
}

void IxoSettingsWindow::PaintFocusRing(HDC dc, const RECT& dirty, const RECT& client) {
  if (!focusVisible_ || !active_ || focusedItem_ < 0 ||
      focusedItem_ >= static_cast<int>(items_.size())) {
    return;
  }
  const Item& item = items_[focusedItem_];
  // Fields show their own caret and underline.
  if (IsTextLike(item)) return;
  const int saved = SaveDC(dc);
  SelectClipRgn(dc, nullptr);
  IntersectClipRect(dc, dirty.left, dirty.top, dirty.right, dirty.bottom);
  if (IsRail(item)) {
    IntersectClipRect(dc, 0, Scale(32), railWidth_, client.bottom);
  } else {
    IntersectClipRect(dc, railWidth_, Scale(32), client.right, client.bottom);
  }
  RECT ring = item.rect;
  const int h = ring.bottom - ring.top;
  int outset = Scale(3);
  int radius = Scale(4);
  switch (item.kind) {
    case RailEntry:
    case RowLink:
    case EntityRow:
    case AccountCard:
    case UrlRulesCard:
      outset = 0;
      break;
    case SpaceRow:
      outset = 0;
      radius = Scale(5);
      break;
    case ChoiceTile:
      ring.bottom = ring.top + Scale(72);
      radius = Scale(5);
      break;
    case PickerCell:
      radius = Scale(5);
      break;
    case LayoutOption:
      ring.bottom = ring.top + Scale(110);
      radius = Scale(6);
      break;
    case KeyCap:
    case ProfileChip:
      radius = Scale(6);
      break;
    case Toggle:
    case PickerTab:
      radius = h / 2;
      break;
    case Slider:
      radius = item.checked ? h / 2 : Scale(4);
      break;
    case TextLink:
      // The ring hugs the right-aligned link text, not its whole box.
      if (measureDc_ || (measureDc_ = CreateCompatibleDC(nullptr))) {
        HGDIOBJ old = SelectObject(measureDc_, Font(14, 600));
        ring.left = std::max<LONG>(ring.left, ring.right - SingleLineTextWidth(measureDc_, item.text));
        SelectObject(measureDc_, old);
      }
      break;
    default:
      break;
  }
  InflateRect(&ring, outset, outset);
  const int outer = Scale(2) < 2 ? 1 : Scale(2);
  const int inner = std::max(1, Scale(1));
  const bool dark = host_ && host_->Preferences() && host_->Preferences()->Palette().dark;
  const COLORREF ink = dark ? RGB(0xFF, 0xFF, 0xFF) : RGB(0, 0, 0);
  const COLORREF contrast = dark ? RGB(0, 0, 0) : RGB(0xFF, 0xFF, 0xFF);
  RECT inside = ring;
  InflateRect(&inside, -outer, -outer);
  if (item.kind == Avatar) {
    // The round picture gets round rings.
    StrokeEllipse(dc, &ring, ink, outer);
    StrokeEllipse(dc, &inside, contrast, inner);
  } else {
    StrokeRoundRect(dc, &ring, radius + outset, ink, outer);
    StrokeRoundRect(dc, &inside, std::max(0, radius + outset - outer), contrast, inner);
  }
  RestoreDC(dc, saved);
}

}  // namespace ixo_client
