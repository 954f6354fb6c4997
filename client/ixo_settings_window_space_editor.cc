// The Space editor of the settings window's Spaces page: the selected
// Space's colour band, which opens its theme panel, and the icon picker with
// its icon and emoji tabs, search field and grid of eight columns, of which
// only the visible rows become items.
#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "ixo_i18n.h"
#include "ixo_icon_picker_catalog.h"
#include "ixo_preferences.h"
#include "ixo_settings_window.h"
#include "ixo_space_manager.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

// Lays out the editor as a flat run of items, from the colour band down through the tabs and
// search field to the icon cells, and applies the commands of the tabs and cells. Its state is in
// the window's picker fields: a negative pickerTab_ or pickerFirstRow_ means nothing is chosen
// yet, and the build then goes by the Space's current icon. Each build stores the clamped first
// row, the row counts and the grid's rectangle back into those fields. A tab change clears the
// search and the first row, so the next build opens the grid afresh.
constexpr int kColumns = 8;

// Per channel: the base moved 8/255 of the way towards the contrast.
uint32_t EditorPanelColour(bool dark) {
  const int base = dark ? 0x2B : 0xFF;
  const int contrast = dark ? 0xFF : 0x00;
  // The weights 247 and 8 add up to 255, so the result stays within a byte: dark gives (43 * 247 +
  // 255 * 8) / 255 = 49, light gives 247.
  const int c = (base * 247 + contrast * 8) / 255;
  return static_cast<uint32_t>(RGB(c, c, c));
}

}  // namespace

void IxoSettingsWindow::BuildSpaceEditor(const RECT& area, const SpaceEntry& space) {
  const auto S = [this](int n) { return Scale(n); };
  IxoPreferences* prefs = host_ ? host_->Preferences() : nullptr;
  const int32_t panel = static_cast<int32_t>(EditorPanelColour(prefs && prefs->Palette().dark));
  const RECT& R = area;
  const int C = (R.left + R.right) / 2;
  auto add = [&](Item item) {
    item.color = panel;
    Append(std::move(item));
  };

  // The colour band.
  const RECT band{R.left, R.top, R.right, R.top + S(42)};
  Item header;
  header.kind = Panel;
  header.rect = band;
  add(std::move(header));
  Item swatches;
  swatches.kind = ColorSwatches;
  swatches.rect = band;
  swatches.values = SpaceColorChoices(space.id);
  swatches.note = I18nString("settings.spaces.theme.colorLabel");
  swatches.command = "spacecolor";
  swatches.arg = space.id;
  add(std::move(swatches));
  Item caption;
  caption.kind = PanelText;
  caption.text = I18nString("settings.spaces.theme.colorLabel");
  caption.rect = RECT{R.left + S(12), R.top,
                      std::max(R.right - S(12) - S(42) - S(8), R.left + S(12)), R.top + S(42)};
  add(std::move(caption));

  // The body panel's scroll figures are known only once the matches are counted, so its index is
  // kept and they are filled in further down. An index stays right through the appends in between,
  // where a reference could dangle.
  const size_t body = items_.size();
  Item bodyPanel;
  bodyPanel.kind = Panel;
  bodyPanel.rect = RECT{R.left, R.top + S(42) + S(16), R.right, R.bottom};
  add(std::move(bodyPanel));

  // Until a tab is clicked, the Space's icon decides: a name that starts with "emoji:" opens the
  // emoji tab.
  const bool emoji = pickerTab_ < 0 ? space.iconName.rfind("emoji:", 0) == 0 : pickerTab_ == 1;

  // The tab strip, centred.
  const std::wstring iconTitle = I18nString("common.iconPicker.iconTabTitle");
  const std::wstring emojiTitle = I18nString("common.iconPicker.emojiTabTitle");
  int iconWidth = 0, emojiWidth = 0;
  if (!measureDc_) measureDc_ = CreateCompatibleDC(nullptr);
  // Without a device context both widths stay 0 and the tabs shrink to their padding.
  if (measureDc_) {
    HGDIOBJ old = SelectObject(measureDc_, Font(12, 400));
    for (auto [title, width] : {std::pair{&iconTitle, &iconWidth}, {&emojiTitle, &emojiWidth}}) {
      RECT r{0, 0, 0, 0};
      IxoDrawText(measureDc_, title->c_str(), static_cast<int>(title->size()), &r,
                  DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
      *width = r.right - r.left;
    }
    SelectObject(measureDc_, old);
  }
  const int Wi = iconWidth + 2 * S(16);
  const int We = emojiWidth + 2 * S(16);
  const int strip = Wi + We + S(4) + 2 * S(2);
  const int G = C - strip / 2;
  const int K = R.top + S(42) + S(16) + S(12);
  Item stripItem;
  stripItem.kind = PickerTab;
  stripItem.rect = RECT{G, K, G + strip, K + S(26)};
  stripItem.focusable = false;
  add(std::move(stripItem));
  Item iconTab;
  iconTab.kind = PickerTab;
  iconTab.text = iconTitle;
  iconTab.selected = !emoji;
  iconTab.value = 0;
  iconTab.command = "icontab";
  iconTab.arg = "icon";
  iconTab.rect = RECT{G + S(2), K + S(2), G + S(2) + Wi, K + S(26) - S(2)};
  add(std::move(iconTab));
  Item emojiTab;
  emojiTab.kind = PickerTab;
  emojiTab.text = emojiTitle;
  emojiTab.selected = emoji;
  emojiTab.value = 1;
  emojiTab.command = "icontab";
  emojiTab.arg = "emoji";
  emojiTab.rect = RECT{G + S(2) + Wi + S(4), K + S(2), G + S(2) + Wi + S(4) + We, K + S(26) - S(2)};
  add(std::move(emojiTab));

  const int O = std::min(static_cast<int>(R.right - R.left) - 2 * S(12), S(231));
  const int U = K + S(26) + S(12);
  Item search;
  search.kind = PickerSearch;
  search.text = pickerSearch_;
  search.detail = I18nString(emoji ? "common.iconPicker.emojiSearchPlaceholder"
                                   : "common.iconPicker.iconsSearchPlaceholder");
  search.rect = RECT{C - O / 2, U, C - O / 2 + O, U + S(24)};
  add(std::move(search));

  // The matches, in catalogue order.
  std::wstring query;
  for (wchar_t c : pickerSearch_) query.push_back(static_cast<wchar_t>(towlower(c)));
  // The pointers are used after the loops below, so the catalogue's entries must outlive them.
  std::vector<const IconPickerEntry*> matches;
  for (const IconPickerGroup& group : IconPickerCatalog(emoji)) {
    for (const IconPickerEntry& entry : group.entries) {
      if (query.empty() || entry.searchKey.find(query) != std::wstring::npos) {
        matches.push_back(&entry);
      }
    }
  }
  const int N = static_cast<int>(matches.size());
  const int T = U + S(24) + S(16);
  const int P = S(24) + S(6);
  // The gap of 6 is added back because the last row needs none below it. Before scaling, an area
  // 403 high leaves 403 - 148 - 12 + 6 = 249, and 249 / 30 gives 8 rows. A tiny area still gets
  // one.
  const int V = std::max(1, (static_cast<int>(R.bottom) - T - S(12) + S(6)) / P);
  const int rows = (N + kColumns - 1) / kColumns;
  const int M = std::max(rows - V, 0);
  int first = pickerFirstRow_;
  if (first < 0) {
    // Opened afresh: the Space's own icon in view.
    int k = 0;
    for (int i = 0; i < N; ++i) {
      if (matches[i]->ref == space.iconName) k = i;
    }
    const int r = k / kColumns;
    // With 8 visible rows, an icon in row 12 gives 12 - 4 = 8 and so sits mid-grid, while one in
    // rows 0 to 7 leaves the grid at its top. An icon that is not among the matches counts as cell
    // 0.
    first = r < V ? 0 : r - V / 2;
  }
  pickerFirstRow_ = std::max(std::min(first, M), 0);
  pickerRows_ = rows;
  pickerVisibleRows_ = V;
  pickerCellCount_ = N;
  pickerRect_ = RECT{R.left, T, R.right, T + V * P - S(6)};
  items_[body].value = pickerFirstRow_;
  items_[body].total = rows;
  items_[body].visible = V;

  const int A = static_cast<int>(R.left) + S(24);
  const int Z = static_cast<int>(R.right) - S(24);
  const int span = std::max(Z - A, S(24)) - S(24);
  if (N == 0) {
    Item empty;
    empty.kind = PanelText;
    empty.text = I18nString("common.iconPicker.searchEmptyMessage");
    empty.value = 1;
    empty.rect = RECT{A, T, Z, T + P};
    add(std::move(empty));
    return;
  }
  const int last = std::min(pickerFirstRow_ * kColumns + V * kColumns, N);
  for (int i = pickerFirstRow_ * kColumns; i < last; ++i) {
    const int c = i % kColumns;
    const int r = i / kColumns;
    // Multiplying before dividing keeps rounding from adding up across the columns. With a span of
    // 200, column 3 starts at 600 / 7 = 85 and column 7 at exactly 200, so its right edge meets Z.
    const int x = A + c * span / (kColumns - 1);
    const int y = T + (r - pickerFirstRow_) * P;
    Item cell;
    cell.kind = PickerCell;
    cell.text = matches[i]->text;
    cell.note = matches[i]->name;
    cell.selected = matches[i]->ref == space.iconName;
    cell.value = i;
    cell.command = "spaceicon";
    cell.arg = matches[i]->ref;
    cell.secondArg = space.id;
    cell.rect = RECT{x, y, x + S(24), y + S(24)};
    add(std::move(cell));
  }
}

bool IxoSettingsWindow::ApplySpaceEditorCommand(const Item& item) {
  if (item.command == "icontab") {
    // While pickerTab_ is still -1, a click on the tab already shown counts as a change too: it
    // fixes the choice and clears the search.
    if (item.value != pickerTab_) {
      pickerTab_ = item.value;
      pickerSearch_.clear();
      pickerFirstRow_ = -1;
    }
    return true;
  }
  if (item.command == "spaceicon") {
    if (host_) host_->SetSpaceIcon(item.secondArg, item.arg);
    return true;
  }
  return false;
}

}  // namespace ixo_client
