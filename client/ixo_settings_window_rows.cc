// The row builders with layouts of their own: notes inside a card, headings
// with a caption above a group, the tall entity rows of the profiles list and
// the labelled fields of the profile details.
#include <algorithm>

#include "ixo_settings_window.h"

namespace ixo_client {

int IxoSettingsWindow::MeasureSmallText(const std::wstring& text, int width) {
  if (width <= 0) return 0;
  return MeasureHeight(Font(12, 400), text, width);
}

void IxoSettingsWindow::AddCardNote(int* y, const wchar_t* text) {
  if (!searchQuery_.empty() && rowFiltered_) return;
  const std::wstring note = text ? text : L"";
  const int width = contentRight_ - contentLeft_ - 2 * Scale(16);
  int top = *y;
  // Under a row the note moves up to sit with it.
  if (rowsInGroup_ > 0) top = *y + Scale(4) - Scale(12);
  const int height = std::max(Scale(16), MeasureSmallText(note, width));
  Item item;
  item.kind = Description;
  item.text = note;
  item.wrap = true;
  item.rect = RECT{contentLeft_ + Scale(16), top, contentRight_ - Scale(16), top + height};
  Append(std::move(item));
  *y = top + height + Scale(12);
  ++rowsInGroup_;
}

void IxoSettingsWindow::AddSubsectionHeader(int* y, const wchar_t* heading,
                                            const wchar_t* caption) {
  // The group that follows rolls back to here, so a search that empties it
  // takes this header away too.
  pendingGroupStart_ = true;
  pendingGroupStartItem_ = items_.size();
  pendingGroupStartY_ = *y;
  Item title;
  title.kind = GroupHeading;
  title.text = heading ? heading : L"";
  title.rect = RECT{contentLeft_, *y, contentRight_, *y + Scale(24)};
  Append(std::move(title));
  *y += Scale(24) + Scale(4);
  Item text;
  text.kind = GroupDescription;
  text.text = caption ? caption : L"";
  text.wrap = true;
  const int height =
      std::max(Scale(16), MeasureSmallText(text.text, contentRight_ - contentLeft_));
  text.rect = RECT{contentLeft_, *y, contentRight_, *y + height};
  Append(std::move(text));
  *y += height + Scale(6);
}

void IxoSettingsWindow::AddEntityRow(int* y, const std::wstring& name, const std::wstring& second,
                                     const std::wstring& third, uint8_t style, uint32_t colour,
                                     bool checked, bool selected, const std::string& command,
                                     const std::string& arg) {
  Item item;
  item.kind = EntityRow;
  item.rect = RECT{contentLeft_ + Scale(4), *y + Scale(2), contentRight_ - Scale(4),
                   *y + Scale(68) - Scale(2)};
  item.text = name;
  item.detail = second;
  item.icon = third;
  item.value = style;
  item.tint = colour;
  item.checked = checked;
  item.selected = selected;
  item.command = command;
  item.arg = arg;
  Append(std::move(item));
  *y += Scale(68);
  ++rowsInGroup_;
}

void IxoSettingsWindow::AddLabeledFieldRow(RECT* control, int* y, const wchar_t* title,
                                           int height, int width) {
  const int rowHeight = std::max(Scale(height) + Scale(12), Scale(44));
  const int column = contentLeft_ + Scale(52);
  Item item;
  item.kind = RowTitle;
  item.text = title ? title : L"";
  item.rect = RECT{column, *y, column + Scale(136) - Scale(8), *y + rowHeight - Scale(12)};
  Append(std::move(item));
  if (control) {
    control->left = column + Scale(136);
    control->top = *y + (rowHeight - Scale(12) - Scale(height)) / 2;
    control->right = control->left + Scale(width);
    control->bottom = control->top + Scale(height);
  }
  *y += rowHeight;
  ++rowsInGroup_;
}

}  // namespace ixo_client
