// Keyboard commands of the settings window: Tab through groups, arrows
// within one, Enter and Space activate (posted, so a rebuild or a hidden
// window never happens inside the key handler), slider and scrolling keys,
// typing into the rail search, and Escape backing out one level at a time.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ixo_hit_rect_automation.h"
#include "ixo_settings_window.h"

namespace ixo_client {
namespace {

using Item = IxoSettingsWindow::Item;

// A TextField counts as typing only while its command is empty. PlaceNameEdit empties the command
// of the account and profile rows under edit, so a profile field being renamed turns text-like and
// Enter no longer activates it.
bool IsTextLike(const Item& item) {
  return item.kind == IxoSettingsWindow::PickerSearch ||
         (item.kind == IxoSettingsWindow::TextField && item.command.empty());
}

// The high bit means the key is down; the low bit, masked out here, is the toggle state.
bool Held(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

// Returns true when the key was consumed here and false when the caller should go on with it.
// Space in a text field returns false for that reason: its character has to arrive in OnChar.
bool IxoSettingsWindow::OnKey(WPARAM key, LPARAM data, bool systemKey) {
  // Cleared on each key down, so the mark set by Space covers no more than the character that
  // belongs to that same key press.
  spaceKeyConsumed_ = false;
  // A rebuild may have shortened the list since focus was set, so a stale index is dropped before
  // a pointer is taken. That pointer refers into items_ and must not be used after a call that
  // rebuilds the list.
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
    // Bit 30 of the key data is set when the key was already down. The repeat still counts as
    // handled by the cases below.
    if ((data & (1 << 30)) == 0) PostMessageW(Hwnd(), kActivateFocusedMessage, 0, 0);
  };
  const bool menuLike = focused && (focused->kind == Dropdown || focused->kind == ProfileChip);
  // With systemKey set, just Down on a menu-like item is taken. F4 returns false here and does not
  // reach its own case further down.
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
      // Enter without focus or in a text field is swallowed with no action, unlike Space, which is
      // passed on as a character to type.
      if (!focused || textLike) return true;
      // Enter on the Space that is already selected starts its rename; on another Space row it
      // falls through to the normal activation.
      if (focused->kind == SpaceRow && focused->arg == selectedSpaceId_) {
        StartNameEdit("space", selectedSpaceId_);
        return true;
      }
      showFocus();
      postActivation();
      return true;
    case VK_SPACE:
      if (!focused || textLike) return false;
      // OnChar sees this mark and drops the blank that follows, which would otherwise be typed
      // into the search.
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
      // At a scale of 1, a client height of 600 pages by 600 - 32 - 60 = 508. A height of 120
      // would leave 28 and is raised to 40, so a small window still moves forward.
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
      // Consumed without effect, because these two kinds answer to Up and Down.
      if (focused->kind == SpaceRow || focused->kind == DragHandle) return true;
      if (focused->kind == PickerCell) {
        showFocus();
        MovePickerSelection(delta);
        return true;
      }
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
      // With nothing focused the arrows scroll the page by one 40-unit line.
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
        // The sign is turned round because Up has a delta of -1 and should raise the value: -(-1)
        // * 5 = +5.
        NudgeSlider(*focused, -delta * 5);
        return true;
      }
      if (focused->kind == SpaceRow) {
        showFocus();
        SelectAdjacentSpace(delta);
        return true;
      }
      if (focused->kind == DragHandle) {
        showFocus();
        MoveFocusedSpace(delta);
        return true;
      }
      if (focused->kind == PickerCell) {
        showFocus();
        // The picker has eight cells to a row, so Down from cell 10 goes to cell 18, straight
        // below it.
        MovePickerSelection(delta * 8);
        return true;
      }
      scrollBy(delta * line);
      return true;
    }
    default:
      return false;
  }
}

// Runs after the key handler has returned, when the list may differ from the one the key saw, so
// the index is checked again.
void IxoSettingsWindow::ActivateFocusedItem() {
  if (focusedItem_ < 0 || focusedItem_ >= static_cast<int>(items_.size())) return;
  // A copy, because Apply can rebuild items_ and a reference into it would dangle.
  const Item item = items_[focusedItem_];
  if (!item.enabled || item.command.empty() || item.kind == Slider || item.kind == ProfileCard) {
    return;
  }
  // Applying a command can end with this window destroyed. The weak pointer is a local, so it can
  // still be asked afterwards, and no member may be touched once it has expired.
  std::weak_ptr<bool> alive = alive_;
  // A key press has no pointer position, so the middle of the item stands in for it.
  Apply(item, (item.rect.left + item.rect.right) / 2);
  if (alive.expired()) return;
  RebuildAndRepaint();
}

// Stops at both ends without wrapping. A selected id that is not in the list leaves i at -1;
// without the test for that, Down would compute j = 0 and select the first Space.
void IxoSettingsWindow::SelectAdjacentSpace(int delta) {
  IxoSpaceManager* manager = host_ ? host_->SpaceManager() : nullptr;
  if (!manager) return;
  const std::vector<SpaceEntry> entries = manager->SpaceEntries();
  int i = -1;
  for (size_t k = 0; k < entries.size(); ++k) {
    if (entries[k].id == selectedSpaceId_) i = static_cast<int>(k);
  }
  const int j = i + delta;
  if (i < 0 || j < 0 || j >= static_cast<int>(entries.size())) return;
  const std::string id = entries[j].id;
  SelectSpace(id, true);
  RebuildAndRepaint();
  // The rebuild replaced the items, so the row is found again by kind and id, not by its former
  // index.
  for (size_t k = 0; k < items_.size(); ++k) {
    if (items_[k].kind == SpaceRow && items_[k].arg == id) {
      FocusItem(static_cast<int>(k), true);
      break;
    }
  }
}

// Expects focusedItem_ to lie within items_, which OnKey has made sure of before it calls. The
// position is looked up in the manager's list, since indexes in items_ also count other kinds of
// rows.
void IxoSettingsWindow::MoveFocusedSpace(int delta) {
  IxoSpaceManager* manager = host_ ? host_->SpaceManager() : nullptr;
  if (!manager || focusedItem_ < 0) return;
  const std::string id = items_[focusedItem_].arg;
  const std::vector<SpaceEntry> entries = manager->SpaceEntries();
  int i = -1;
  for (size_t k = 0; k < entries.size(); ++k) {
    if (entries[k].id == id) i = static_cast<int>(k);
  }
  const int j = i + delta;
  if (i < 0 || j < 0 || j >= static_cast<int>(entries.size())) return;
  SelectSpace(id, true);
  // MoveSpace may lead to the window's end, so the members are used again only if it is still
  // alive.
  std::weak_ptr<bool> alive = alive_;
  host_->MoveSpace(id, j);
  if (alive.expired()) return;
  RebuildAndRepaint();
  // Focus follows the handle to its new place, so pressing the arrow again moves the same Space
  // further.
  for (size_t k = 0; k < items_.size(); ++k) {
    if (items_[k].kind == DragHandle && items_[k].arg == id) {
      FocusItem(static_cast<int>(k), true);
      break;
    }
  }
}

void IxoSettingsWindow::MovePickerSelection(int delta) {
  // Without cells the upper bound below would be -1, and std::clamp is undefined when its upper
  // bound is under the lower one.
  if (focusedItem_ < 0 || focusedItem_ >= static_cast<int>(items_.size()) ||
      pickerCellCount_ <= 0) {
    return;
  }
  const int old = items_[focusedItem_].value;
  const int now = std::clamp(old + delta, 0, pickerCellCount_ - 1);
  if (now == old) return;
  // Scrolls just far enough to show the new cell. With three visible rows starting at row 0, cell
  // 26 is in row 3, so the first row becomes 3 - 3 + 1 = 1.
  const int row = now / 8;
  if (row < pickerFirstRow_) pickerFirstRow_ = row;
  if (row >= pickerFirstRow_ + pickerVisibleRows_) pickerFirstRow_ = row - pickerVisibleRows_ + 1;
  RebuildAndRepaint();
  for (size_t k = 0; k < items_.size(); ++k) {
    if (items_[k].kind == PickerCell && items_[k].value == now) {
      FocusItem(static_cast<int>(k), true);
      break;
    }
  }
}

// The item may be a reference into items_, so its value and command are read before the rebuild. A
// value of 98 nudged by 5 ends at 100.
void IxoSettingsWindow::NudgeSlider(const Item& item, int delta) {
  if (!item.enabled || !host_) return;
  const int value = std::clamp(item.value + delta, 0, 100);
  if (item.command == "sidebartransparency") host_->SetSidebarTransparency(value);
  RebuildAndRepaint();
}

void IxoSettingsWindow::OnChar(wchar_t c) {
  if (focusedItem_ >= 0 && focusedItem_ < static_cast<int>(items_.size()) &&
      items_[focusedItem_].kind == PickerSearch) {
    // Character 8 is Backspace; the other codes below 32 are control characters and are not typed.
    if (c == 8) {
      if (pickerSearch_.empty()) return;
      pickerSearch_.pop_back();
    } else if (c < 32) {
      return;
    } else {
      pickerSearch_.push_back(c);
    }
    // The text changed, so the results are shown from their first row again.
    pickerFirstRow_ = 0;
    RebuildAndRepaint();
    return;
  }
  // The shortcuts page types into its own filter; every other field into
  // the rail search.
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
  // The shortcuts page's filter is its own field, not the rail's.
  const int field = FindSearchField(/*pinned=*/section_ != "shortcuts");
  // Without a field to focus the new text still filters the page, and focus stays where it was.
  if (field < 0) {
    RebuildAndRepaint();
    return;
  }
  focusedItem_ = field;
  // The key is made from the item at this index, so it has to be taken before the rebuild replaces
  // the list.
  focusKey_ = MakeFocusKey(field);
  RebuildAndRepaint();
  NotifyHitRectFocus(this, HitIndexOfItem(focusedItem_), true);
}

void IxoSettingsWindow::OnEscape() {
  // One level at a time: a Space drag, the icon picker's search, an expanded
  // profile, the searches; only then does the window hide.
  if (spaceDragging_) {
    FinishSpaceDrag(/*commit=*/false);
    return;
  }
  // This level applies only while the picker's search has focus; otherwise Escape goes on to the
  // next one with the text kept.
  if (!pickerSearch_.empty() && focusedItem_ >= 0 &&
      focusedItem_ < static_cast<int>(items_.size()) && items_[focusedItem_].kind == PickerSearch) {
    pickerSearch_.clear();
    pickerFirstRow_ = -1;
    RebuildAndRepaint();
    return;
  }
  // The first checked entity row decides. If its command is not the profile one the loop ends, and
  // Escape moves on to the searches.
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& row = items_[i];
    if (row.kind != EntityRow || !row.checked) continue;
    if (row.command != "selectprofile") break;
    selectedProfileId_.clear();
    focusedItem_ = static_cast<int>(i);
    focusKey_ = MakeFocusKey(focusedItem_);
    RebuildAndRepaint();
    NotifyHitRectFocus(this, HitIndexOfItem(focusedItem_), true);
    return;
  }
  // Both searches are cleared by one press, even when just one of them holds text.
  if (!searchText_.empty() || !shortcutSearch_.empty()) {
    searchText_.clear();
    shortcutSearch_.clear();
    scroll_ = 0;
    RebuildAndRepaint();
    return;
  }
  ShowWindow(Hwnd(), SW_HIDE);
}

}  // namespace ixo_client
