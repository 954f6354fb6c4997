// Keyboard commands of the settings window: Tab through groups, arrows
// within one, Enter and Space activate (posted, so a rebuild or a hidden
// window never happens inside the key handler), slider and scrolling keys,
// typing into the rail search, and Escape backing out one level at a time.
#include <algorithm>
#include <memory>

#include "ixo_hit_rect_automation.h"
#include "ixo_settings_window.h"

namespace ixo_client {
namespace {

using Item = IxoSettingsWindow::Item;

bool IsTextLike(const Item& item) {
  return item.kind == IxoSettingsWindow::PickerSearch ||
         (item.kind == IxoSettingsWindow::TextField && item.command.empty());
}

bool Held(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

bool IxoSettingsWindow::OnKey(WPARAM key, LPARAM data, bool systemKey) {
  spaceKeyConsumed_ = false;
  if (focusedItem_ >= static_cast<int>(items_.size())) focusedItem_ = -1;
  const Item* focused = focusedItem_ >= 0 ? &items_[focusedItem_] : nullptr;
  const bool textLike = focused && IsTextLike(*focused);
  auto showFocus = [this] {
    if (focusVisible_) return;
    focusVisible_ = true;
    Invalidate();
  };
  // Auto-repeats are swallowed: holding Enter activates once.
  auto postActivation = [this, data] {
    if ((data & (1 << 30)) == 0) PostMessageW(Hwnd(), kActivateFocusedMessage, 0, 0);
  };
  const bool menuLike = focused && (focused->kind == Dropdown || focused->kind == ProfileChip);
  if (systemKey) {
    if (key == VK_DOWN && menuLike) {
      showFocus();
      postActivation();
      return true;
    }
    return false;
  }
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const int line = Scale(40);
  auto scrollBy = [&](int delta) {
    CancelGlide();
    ScrollTo(scroll_ + delta);
  };
  switch (key) {
    case VK_TAB:
      if (Held(VK_CONTROL)) return false;
      MoveFocusByTab(/*backward=*/Held(VK_SHIFT));
      return true;
    case VK_RETURN:
      if (!focused || textLike) return true;
      // Renaming the selected Space waits for the Spaces page.
      showFocus();
      postActivation();
      return true;
    case VK_SPACE:
      if (!focused || textLike) return false;
      spaceKeyConsumed_ = true;
      showFocus();
      postActivation();
      return true;
    case VK_F4:
      if (!menuLike) return false;
      showFocus();
      postActivation();
      return true;
    case VK_PRIOR:
    case VK_NEXT: {
      const int page =
          std::max(static_cast<int>(client.bottom) - Scale(32) - Scale(60), Scale(40));
      scrollBy(key == VK_PRIOR ? -page : page);
      return true;
    }
    case VK_HOME:
      CancelGlide();
      ScrollTo(0);
      return true;
    case VK_END:
      CancelGlide();
      ScrollTo(MaxScroll());
      return true;
    case VK_LEFT:
    case VK_RIGHT: {
      const int delta = key == VK_LEFT ? -1 : 1;
      if (!focused) return false;
      // Reordering handles wait for the Spaces page.
      if (focused->kind == DragHandle) return true;
      if (focused->kind == Slider) {
        showFocus();
        NudgeSlider(*focused, delta * 5);
        return true;
      }
      if (focused->kind == RailEntry || focused->kind == AccountCard) return false;
      if (textLike && focused->checked) return false;
      showFocus();
      MoveFocusInGroup(delta);
      return true;
    }
    case VK_UP:
    case VK_DOWN: {
      const int delta = key == VK_UP ? -1 : 1;
      if (!focused) {
        scrollBy(delta * line);
        return true;
      }
      if (focused->kind == RailEntry || focused->kind == AccountCard) {
        showFocus();
        MoveFocusInGroup(delta);
        return true;
      }
      if (focused->kind == Slider) {
        showFocus();
        NudgeSlider(*focused, -delta * 5);
        return true;
      }
      // Space rows, their handles and the icon picker wait for the Spaces pages.
      if (focused->kind == SpaceRow || focused->kind == DragHandle ||
          focused->kind == PickerCell) {
        showFocus();
        return true;
      }
      scrollBy(delta * line);
      return true;
    }
    default:
      return false;
  }
}

void IxoSettingsWindow::ActivateFocusedItem() {
  if (focusedItem_ < 0 || focusedItem_ >= static_cast<int>(items_.size())) return;
  const Item item = items_[focusedItem_];
  if (!item.enabled || item.command.empty() || item.kind == Slider || item.kind == ProfileCard) {
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  Apply(item, (item.rect.left + item.rect.right) / 2);
  if (alive.expired()) return;
  RebuildAndRepaint();
}

void IxoSettingsWindow::NudgeSlider(const Item& item, int delta) {
  if (!item.enabled || !host_) return;
  const int value = std::clamp(item.value + delta, 0, 100);
  if (item.command == "sidebartransparency") host_->SetSidebarTransparency(value);
  RebuildAndRepaint();
}

void IxoSettingsWindow::OnChar(wchar_t c) {
  // The shortcuts page types into its own filter; every other page into the
  // rail search.
  std::wstring& target = section_ == "shortcuts" ? shortcutSearch_ : searchText_;
  if (c == 8) {
    if (!target.empty()) target.pop_back();
  } else if (c == 27) {
    return;
  } else if (c == L' ' && spaceKeyConsumed_) {
    spaceKeyConsumed_ = false;
    return;
  } else if (c < 32) {
    return;
  } else {
    target.push_back(c);
  }
  scroll_ = 0;
  const int field = FindSearchField(/*pinned=*/true);
  if (field < 0) {
    RebuildAndRepaint();
    return;
  }
  focusedItem_ = field;
  focusKey_ = MakeFocusKey(field);
  RebuildAndRepaint();
  NotifyHitRectFocus(this, HitIndexOfItem(focusedItem_), true);
}

void IxoSettingsWindow::OnEscape() {
  // A Space drag, the icon picker's search and an expanded profile back out
  // first once the Spaces and profiles pages exist.
  if (!searchText_.empty()) {
    searchText_.clear();
    scroll_ = 0;
    RebuildAndRepaint();
    return;
  }
  ShowWindow(Hwnd(), SW_HIDE);
}

}  // namespace ixo_client
