// The settings window's hit regions: one per clickable item, carrying the
// item's index as its id, clipped to the page below the caption band, with
// the accessible name and role UI Automation and the tooltips show.
#include <algorithm>
#include <string>

#include "ixo_glyphs.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_settings_window.h"

namespace ixo_client {
namespace {

using Item = IxoSettingsWindow::Item;

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

int RoleOf(const Item& item) {
  switch (item.kind) {
    case IxoSettingsWindow::RailEntry:
    case IxoSettingsWindow::AccountCard:
    case IxoSettingsWindow::PickerTab:
      return kRoleTabItem;
    case IxoSettingsWindow::ChoiceTile:
    case IxoSettingsWindow::RowLink:
    case IxoSettingsWindow::LayoutOption:
    case IxoSettingsWindow::SpaceRow:
    case IxoSettingsWindow::PickerCell:
      return kRoleListItem;
    case IxoSettingsWindow::Toggle:
      return kRoleCheckBox;
    case IxoSettingsWindow::Slider:
      return kRoleSlider;
    case IxoSettingsWindow::ProfileCard:
      return kRoleImage;
    case IxoSettingsWindow::TextField:
      return item.command.empty() ? kRoleCustom : kRoleButton;
    case IxoSettingsWindow::PickerSearch:
      return kRoleCustom;
    default:
      return kRoleButton;
  }
}

// The text of the nearest row title before `index`, never looking past the
// start of the item's card.
const std::wstring* RowTitleBefore(const std::vector<Item>& items, size_t index) {
  for (size_t i = index; i-- > 0;) {
    if (items[i].kind == IxoSettingsWindow::Card) return nullptr;
    if (items[i].kind == IxoSettingsWindow::RowTitle) return &items[i].text;
  }
  return nullptr;
}

// A later row title lying within the item's own vertical extent: the title
// of the row a control sits in when the title comes after it.
const std::wstring* RowTitleWithin(const std::vector<Item>& items, size_t index) {
  const RECT& own = items[index].rect;
  for (size_t i = index + 1; i < items.size(); ++i) {
    if (items[i].kind == IxoSettingsWindow::Card) return nullptr;
    if (items[i].kind != IxoSettingsWindow::RowTitle) continue;
    if (items[i].rect.top >= own.top && items[i].rect.bottom <= own.bottom) return &items[i].text;
  }
  return nullptr;
}

std::wstring NameOf(const std::vector<Item>& items, size_t index) {
  const Item& item = items[index];
  std::wstring name = item.text.empty() ? item.detail : item.text;
  if (!item.note.empty()) name = item.note;
  const std::wstring* before = RowTitleBefore(items, index);
  switch (item.kind) {
    case IxoSettingsWindow::Slider: {
      const std::wstring label = !item.note.empty() ? item.note
                                 : before           ? *before
                                                    : std::wstring();
      name = I18nFormat("settings.a11y.sliderValue", {label, I18nFormatInteger(item.value)});
      break;
    }
    case IxoSettingsWindow::Dropdown:
      if (before && !before->empty()) {
        name = I18nFormat("settings.a11y.labelValue", {*before, item.text});
      }
      break;
    case IxoSettingsWindow::Button:
      // A glyph in front of the label is not read out.
      if (!name.empty() && IsPrivateUseGlyph(name.substr(0, 1))) {
        const size_t space = name.find(L' ', 1);
        name = space == std::wstring::npos ? std::wstring() : name.substr(space);
      }
      break;
    case IxoSettingsWindow::TextField:
      if (!item.command.empty()) {
        name = I18nFormat("settings.a11y.labelValue", {before ? *before : std::wstring(),
                                                       item.text});
      } else {
        name = item.detail;
      }
      break;
    case IxoSettingsWindow::PickerSearch:
      name = item.detail;
      break;
    default:
      break;
  }
  if (name.empty()) {
    if (const std::wstring* within = RowTitleWithin(items, index)) {
      name = *within;
    } else if (before) {
      name = *before;
    }
  }
  return name;
}

}  // namespace

void IxoSettingsWindow::RebuildHitRects() {
  ClearHitRects();
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  const int top = Scale(32) + 1;
  const int bottom = client.bottom;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    const bool field = item.kind == PickerSearch || (item.kind == TextField && item.command.empty());
    if ((item.command.empty() && !field) || Empty(item.rect)) continue;
    RECT rect = item.rect;
    if (item.kind != RailEntry) {
      rect.top = std::max<LONG>(rect.top, top);
      rect.bottom = std::min<LONG>(rect.bottom, bottom);
      // Scrolled under the caption band or off the bottom: present, not hittable.
      if (rect.top >= rect.bottom) rect = RECT{item.rect.left, item.rect.top, item.rect.right,
                                               item.rect.top};
    }
    AddHitRect(rect, static_cast<int>(i), NameOf(items_, i), RoleOf(item),
               item.kind == Toggle ? item.checked : item.selected, item.enabled, false);
  }
}

}  // namespace ixo_client
