// The appearance page of the settings window: the shell layout as three
// preview tiles, light or dark, the Space's colour, sidebar transparency,
// the frame, the Spaces strip, the window material and how tabs are drawn.
// Every row is read from the preferences at each rebuild and changed through
// the host, whose change event rebuilds the page.
#include <algorithm>
#include <string>
#include <vector>

#include "ixo_i18n.h"
#include "ixo_preferences.h"
#include "ixo_settings_window.h"
#include "ixo_space_manager.h"
#include "ixo_space_theme.h"
#include "ixo_theme.h"
#include "ixo_window_effects.h"

namespace ixo_client {
namespace {

constexpr int kIndent = 36;

std::wstring Text(const char* key) { return I18nString(key); }

// Describes one preview tile. The value has to equal the layout mode's number, because it is
// compared with the current mode to mark the selected tile and cast back to that mode when the
// tile is clicked.
struct LayoutTile {
  const char* key;
  const char* arg;
  int value;
};

// The order here is the order on the page from left to right, which differs from the order of the
// values.
constexpr LayoutTile kLayoutTiles[] = {
    {"oobe.layoutSelection.balancedOption", "balanced", 1},
    {"oobe.layoutSelection.performanceOption", "performance", 0},
    {"oobe.layoutSelection.comfortableOption", "comfortable", 2},
};

}  // namespace

// Both the material row and its menu ask this, so they agree on whether Mica can be offered on the
// running build of Windows.
bool IxoSettingsWindow::MicaAvailable() { return IsWindows11Build(); }

// Returns the colours to show for one Space. Its own palette wins and gives all its colours in the
// light or dark variant; otherwise the list holds just the base colour of a theme. Without
// preferences the light variant is used.
std::vector<uint32_t> IxoSettingsWindow::SpaceColorChoices(const std::string& spaceId) {
  IxoPreferences* prefs = host_ ? host_->Preferences() : nullptr;
  const bool dark = prefs && prefs->Palette().dark;
  IxoSpaceManager* spaces = host_ ? host_->SpaceManager() : nullptr;
  const IxoSpace* space = spaces ? spaces->FindSpace(spaceId) : nullptr;
  std::vector<uint32_t> colours;
  if (space && space->themePalette) {
    for (int i = 0; i < space->themePalette->ColorCount(); ++i) {
      colours.push_back(space->themePalette->ColorAt(i, dark));
    }
    return colours;
  }
  std::string id = space ? space->themeId : std::string();
  // A Space that is not found or has no theme of its own falls back to the theme in use for the
  // whole program.
  if (id.empty() && prefs) id = prefs->CurrentThemeId();
  const IxoTheme& theme = FindTheme(id);
  colours.push_back(dark ? theme.dark.base : theme.light.base);
  return colours;
}

// Appends the page's three groups from *y downwards, each item carrying the command that
// ApplyAppearanceCommand looks for. Without preferences nothing is added and *y is left as it was.
void IxoSettingsWindow::BuildAppearanceSection(int* y) {
  IxoPreferences* prefs = host_ ? host_->Preferences() : nullptr;
  if (!prefs) return;
  const IxoPreferencesData& data = prefs->data();
  const int mode = static_cast<int>(prefs->LayoutMode());
  const auto S = [this](int n) { return Scale(n); };

  BeginGroup(y, I18nString("appMenu.layout"));
  const std::wstring layoutOptions = Text("oobe.layoutSelection.comfortableOption") + L" " +
                                     Text("oobe.layoutSelection.balancedOption") + L" " +
                                     Text("oobe.layoutSelection.performanceOption");
  // The tiles are placed by hand and not through AddRow, so the search test and both row counters
  // have to be kept here. A match on the title or on one of the option names shows all three tiles
  // together.
  if (searchQuery_.empty() || MatchesSearch(Text("appMenu.layout")) ||
      MatchesSearch(layoutOptions)) {
    ++matchedRows_;
    const int L = contentLeft_, R = contentRight_;
    // Four gaps are taken off: one at each edge and two between the tiles. With unscaled gaps and
    // a width of 640, each tile gets (640 - 64) / 3 = 192, and they start at 16, 224 and 432. A
    // remainder of the division is left at the right edge.
    const int W = (R - L - 4 * S(16)) / 3;
    for (int i = 0; i < 3; ++i) {
      const LayoutTile& tile = kLayoutTiles[i];
      Item item;
      item.kind = LayoutOption;
      item.text = Text(tile.key);
      item.arg = tile.arg;
      item.value = tile.value;
      item.selected = mode == tile.value;
      item.command = "layout";
      const int left = L + S(16) + i * (W + S(16));
      item.rect = RECT{left, *y, left + W, *y + S(138)};
      Append(std::move(item));
    }
    *y += S(138) + S(12);
    ++rowsInGroup_;
  }
  EndGroup(y);

  BeginGroup(y, I18nString("settings.general.theme.colorTitle"));
  const int choice = prefs->UserAppearanceChoice();
  const std::wstring appearanceHint = Text("settings.general.appearance.hint");
  AddDropdownRow(y, Text("settings.general.appearance.title"),
                 Text(choice == 1   ? "themes.appearance.lightOption"
                      : choice == 2 ? "themes.appearance.darkOption"
                                    : "settings.general.appearance.useSystemOption"),
                 "appearancemenu", &appearanceHint, kIndent, 0xE7B3);
  AddDivider(y);
  AddSpaceColorRow(y);
  AddDivider(y);

  // Transparency has something to act on in modes 0 and 1, and in mode 2 only with the translucent
  // frame or the page margin. If none of these holds, the row stays visible but is disabled and
  // its hint changes.
  const bool sidebarPresent = mode != 2 || data.translucent_frame || data.page_margin;
  {
    const size_t first = items_.size();
    const std::wstring hint = Text(sidebarPresent
                                       ? "settings.appearance.sidebarTransparency.hint"
                                       : "settings.appearance.sidebarTransparency.noSidebarHint");
    const RECT c = AddRow(y, Text("settings.appearance.sidebarTransparency.title"), 20, 248, &hint,
                          kIndent, 0xE8A0, -1);
    // The slider and its number are extra items beside the row, so they must be left out when the
    // search hides it; otherwise they would stand there without their title.
    if (RowShown()) {
      Item slider;
      slider.kind = Slider;
      slider.value = std::clamp(data.sidebar_transparency, 0, 100);
      slider.command = "sidebartransparency";
      // The right 48 units are kept for the percentage, which starts after a gap of 12. An
      // unscaled control area 248 wide gives a slider of 200 and 36 for the number.
      slider.rect = RECT{c.left, c.top, c.right - S(48), c.bottom};
      Append(std::move(slider));
      Item number;
      number.kind = Description;
      number.text = std::wstring(I18nFormatInteger(data.sidebar_transparency)) + L"%";
      number.rect = RECT{c.right - S(48) + S(12), c.top, c.right, c.bottom};
      Append(std::move(number));
    }
    // Everything appended since first belongs to this row, however many items AddRow made, so the
    // title, slider and number are switched together. If the search hid the row and nothing was
    // added, the loop does not run.
    for (size_t i = first; i < items_.size(); ++i) items_[i].enabled = sidebarPresent;
  }
  AddDivider(y);
  const std::wstring frameHint = Text("settings.appearance.translucentFrame.hint");
  AddToggleRow(y, Text("settings.appearance.translucentFrame.toggle"), data.translucent_frame,
               data.sidebar_transparency > 0, "translucentframe", &frameHint, kIndent, 0xE737, -1);
  AddDivider(y);
  const std::wstring marginHint = Text("settings.appearance.pageMargin.hint");
  AddToggleRow(y, Text("settings.appearance.pageMargin.toggle"), data.page_margin, true,
               "pagemargin", &marginHint, kIndent, 0xE73F, -1);
  AddDivider(y);
  {
    const size_t first = items_.size();
    AddDropdownRow(y, Text("settings.general.spaceSwitcherPosition.title"),
                   Text(data.space_strip_at_bottom ? "settings.general.spaceSwitcherPosition.bottom"
                                                   : "settings.general.spaceSwitcherPosition.top"),
                   "spaceswitchermenu", nullptr, kIndent, 0xE90E);
    // In layout mode 2 the whole row is disabled, using the same index range as the transparency
    // row. The stored position is still shown.
    for (size_t i = first; i < items_.size(); ++i) items_[i].enabled = mode != 2;
  }
  AddDivider(y);
  const bool mica = MicaAvailable();
  const std::wstring materialHint = Text(mica ? "settings.appearance.windowMaterial.hint"
                                              : "settings.appearance.windowMaterial.win10Hint");
  AddDropdownRow(y, Text("settings.appearance.windowMaterial.title"),
                 Text(prefs->UsesMica() && mica ? "settings.appearance.windowMaterial.mica"
                                                : "settings.appearance.windowMaterial.acrylic"),
                 "materialmenu", &materialHint, kIndent, 0xE771);
  EndGroup(y);

  BeginGroup(y, I18nString("sidebar.section.tabs"));
  AddToggleRow(y, Text("settings.advanced.tabPreview.showToggle"), data.show_tab_previews, true,
               "tabpreviews", nullptr, kIndent, 0xE7C4, -1);
  AddDivider(y);
  const std::wstring indicatorsHint = Text("settings.appearance.openTabIndicators.hint");
  AddToggleRow(y, Text("settings.advanced.openTabIndicators.showToggle"),
               data.show_open_tab_indicators, true, "openindicators", &indicatorsHint, kIndent,
               0xE73E, -1);
  AddDivider(y);
  const std::wstring dimHint = Text("settings.appearance.dimUnloadedTabIcons.hint");
  AddToggleRow(y, Text("settings.appearance.dimUnloadedTabIcons.toggle"),
               data.dim_unloaded_tab_icons, true, "dimunloaded", &dimHint, kIndent, 0xE7B3, -1);
  AddDivider(y);
  AddToggleRow(y, Text("settings.general.addressBar.showFullURLToggle"),
               data.always_show_url_path, true, "fullurl", nullptr, kIndent, 0xE774, -1);
  EndGroup(y);
}

// With several Spaces there is no single colour to show, so the row only links to the Spaces page.
// With one Space its swatches are shown, and with none the row has a title and no control.
void IxoSettingsWindow::AddSpaceColorRow(int* y) {
  const std::vector<SpaceSummary> entries =
      host_ ? host_->VisibleSpaces() : std::vector<SpaceSummary>{};
  const std::wstring title = Text("settings.general.theme.spaceColorTitle");
  if (entries.size() < 2) {
    const RECT c = AddRow(y, title, 32, 66, nullptr, kIndent, 0xE790, -1);
    // This comes after AddRow so that the title takes its place even when no Space exists. It also
    // protects entries.front(), which must not be called on an empty list.
    if (entries.empty() || !RowShown()) return;
    Item swatches;
    swatches.kind = ColorSwatches;
    swatches.values = SpaceColorChoices(entries.front().id);
    swatches.command = "spacecolor";
    // The Space's id travels with the item, so a click opens the theme panel for the Space whose
    // colours were shown.
    swatches.arg = entries.front().id;
    swatches.note = title;
    swatches.rect = c;
    Append(std::move(swatches));
    return;
  }
  const std::wstring hint = Text("settings.general.theme.perSpaceHint");
  const RECT c = AddRow(y, title, 19, 170, &hint, kIndent, 0xE790, -1);
  Item link;
  link.kind = TextLink;
  link.text = Text("settings.general.pinnedTabScope.openSpacesSettingsLink");
  link.command = "gospaces";
  link.rect = c;
  Append(std::move(link));
}

// Carries out a click on an item of this page and returns false for a command it does not know or
// when there is no host. Only the transparency slider uses x, which must be in the same
// coordinates as the item's rectangle.
bool IxoSettingsWindow::ApplyAppearanceCommand(const Item& item, int x) {
  if (!host_) return false;
  const std::string& c = item.command;
  IxoPreferences* prefs = host_->Preferences();
  if (c == "layout") {
    host_->SetLayoutMode(static_cast<IxoShellLayoutMode>(item.value));
  } else if (c == "appearancemenu") {
    // The stored choice counts from 0 (system, light, dark) and the menu from 1, hence the +1 here
    // and the -1 below. Dark is stored as 2 and is entry 3. A result outside 1 to 3 changes
    // nothing.
    const int current = prefs ? prefs->UserAppearanceChoice() : 0;
    const int choice = RunMenu(item,
                               {Text("settings.general.appearance.useSystemOption"),
                                Text("themes.appearance.lightOption"),
                                Text("themes.appearance.darkOption")},
                               current + 1, 0);
    if (choice >= 1 && choice <= 3) host_->SetAppearanceChoice(choice - 1);
  } else if (c == "sidebartransparency") {
    const int width = item.rect.right - item.rect.left;
    // Guards the division below against a slider without width.
    if (width < 1) return true;
    // Turns the pointer's place along the slider into a percentage. On a slider 200 wide, 50 from
    // the left gives 25. A drag can run past either end: 230 gives 115, which is clamped to 100,
    // and -10 gives -5, which becomes 0.
    const int percent = static_cast<int>((x - item.rect.left) * 100 / width);
    host_->SetSidebarTransparency(std::clamp(percent, 0, 100));
  } else if (c == "translucentframe") {
    host_->SetTranslucentFrame(!item.checked);
  } else if (c == "pagemargin") {
    host_->SetPageMargin(!item.checked);
  } else if (c == "spaceswitchermenu") {
    const bool bottom = prefs && prefs->data().space_strip_at_bottom;
    const int choice = RunMenu(item,
                               {Text("settings.general.spaceSwitcherPosition.top"),
                                Text("settings.general.spaceSwitcherPosition.bottom")},
                               bottom ? 2 : 1, 0);
    if (choice >= 1) host_->SetSpaceStripAtBottom(choice == 2);
  } else if (c == "materialmenu") {
    const bool mica = MicaAvailable();
    const bool usesMica = prefs && prefs->UsesMica() && mica;
    // The last argument is 2, the number of the Mica entry, only where Mica is unavailable; there
    // the check mark also falls on acrylic, whatever is stored.
    const int choice =
        RunMenu(item,
                {Text("settings.appearance.windowMaterial.acrylic"),
                 Text("settings.appearance.windowMaterial.mica")},
                usesMica ? 2 : 1, 0, mica ? 0 : 2);
    if (choice >= 1) host_->SetWindowMaterialMica(choice == 2);
  } else if (c == "tabpreviews") {
    host_->SetShowTabPreviews(!item.checked);
  } else if (c == "openindicators") {
    host_->SetShowOpenTabIndicators(!item.checked);
  } else if (c == "dimunloaded") {
    host_->SetDimUnloadedTabIcons(!item.checked);
  } else if (c == "fullurl") {
    host_->SetAlwaysShowUrlPath(!item.checked);
  } else if (c == "spacecolor") {
    // The panel is placed in screen coordinates while the item's rectangle is relative to this
    // window. A copy is converted, its two corners passed as two points, so the item itself keeps
    // its place.
    RECT anchor = item.rect;
    MapWindowPoints(Hwnd(), nullptr, reinterpret_cast<POINT*>(&anchor), 2);
    host_->OpenSpaceThemePanel(item.arg, Hwnd(), anchor);
  } else if (c == "theme") {
    // Waits for a page of theme tiles; the appearance page picks none yet.
    host_->SetThemeId(item.arg);
  } else if (c == "gospaces") {
    SelectSection("spaces");
  } else if (c == "gonavigation") {
    // Waits for a link to the navigation page; no page builds one yet.
    SelectSection("navigation");
  } else {
    return false;
  }
  return true;
}

}  // namespace ixo_client
