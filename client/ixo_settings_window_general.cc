// The general page of the settings window: the display language, how new
// tabs behave, session restore, usage statistics and Folio, each row read
// from the preferences at every rebuild and changed through the host.
#include <string>
#include <vector>

#include "ixo_analytics_properties.h"
#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_preferences.h"
#include "ixo_settings_window.h"
#include "ixo_settings_window_folder.h"
#include "ixo_text_conversion.h"
#include "ixo_themed_menu.h"

namespace ixo_client {
namespace {

// Lays out the general page as groups of rows and turns a clicked row back into a call on the
// host. BuildGeneralSection gives each control a command string and ApplyGeneralCommand matches on
// the same strings, so the two must change together. The language and folder rows first open a
// menu or dialog and change nothing when it is dismissed.
constexpr int kIndent = 36;

std::wstring Text(const char* key) { return I18nString(key); }

std::wstring LanguageLabel(const std::string& locale) {
  return locale.empty() ? Text("settings.languageSystemDefault")
                        : std::wstring(I18nLocaleDisplayName(locale));
}

}  // namespace

void IxoSettingsWindow::BuildGeneralSection(int* y) {
  IxoPreferences* prefs = host_ ? host_->Preferences() : nullptr;
  if (!prefs) return;
  const IxoPreferencesData& data = prefs->data();

  BeginGroup(y, I18nString("settings.general.language.sectionTitle"));
  const std::wstring languageHint = Text("settings.languageHint");
  AddDropdownRow(y, Text("settings.displayLanguage"), LanguageLabel(I18nUserLocale()), "language",
                 &languageHint, kIndent, 0xE774);
  EndGroup(y);

  BeginGroup(y, I18nString("settings.general.browsing.sectionTitle"));
  AddChoiceRow(y, Text("settings.general.newTabShortcut.title"), "newtab", 0xE710,
               {"settings.general.newTabShortcut.newTabPageOption",
                "settings.general.newTabShortcut.addressBarOption"},
               {"ntp", "omnibox"}, {0, 1}, data.command_t_mode);
  AddDivider(y);
  // The tiles run top then bottom while their values run 1 then 0, because the value is the answer
  // to "at top?". Clicking the bottom tile therefore carries 0, which ApplyGeneralCommand turns
  // into SetNewTabsAtTop(false).
  AddChoiceRow(y, Text("settings.general.newTabPosition.title"), "newtabposition", 0xE74A,
               {"settings.general.newTabPosition.topOption",
                "settings.general.newTabPosition.bottomOption"},
               {"newtab-top", "newtab-bottom"}, {1, 0}, data.new_tabs_at_top ? 1 : 0);
  AddDivider(y);
  const std::wstring restoreHint =
      Text(data.restore_last_session ? "settings.general.restoreLastSession.enabledHint"
                                     : "settings.advanced.restoreLastSession.disabledHint");
  AddToggleRow(y, Text("settings.general.restoreLastSession.toggle"), data.restore_last_session,
               true, "restoresession", &restoreHint, kIndent, 0xE823, -1);
  AddDivider(y);
  const std::wstring analyticsHint = Text("settings.general.analytics.hint");
  AddToggleRow(y, Text("settings.general.analytics.toggle"), data.analytics_enabled, true,
               "analytics", &analyticsHint, kIndent, 0xE9D9, -1);
  EndGroup(y);

  BeginGroup(y, I18nString("settings.general.folio.sectionTitle"));
  const std::wstring folderHint = Text("settings.general.folio.folderHint");
  AddDropdownRow(y, Text("settings.general.folio.folderTitle"),
                 FolderDisplayName(prefs->SaveForLaterFolder()), "foliofolder", &folderHint,
                 kIndent, 0xE8B7);
  AddDivider(y);
  const std::wstring autoSaveHint = Text("settings.general.folio.autoSaveHintWindows");
  AddToggleRow(y, Text("settings.general.folio.autoSaveToggle"), data.auto_save_on_site_actions,
               true, "folioautosave", &autoSaveHint, kIndent, 0xEB51, -1);
  AddDivider(y);
  // The link is kept by index, not by reference, because the appends below can move the vector's
  // storage. Its rect is filled in last, as it is derived from the one AddRow returns. It has no
  // text of its own: the hit regions name it after the row title that follows it and lies within
  // its height, so the rect must enclose that title.
  const size_t link = items_.size();
  Item rowLink;
  rowLink.kind = RowLink;
  rowLink.command = "foliosites";
  // While auto-save is off the link stays visible but disabled, and the pointer code ignores a
  // press on it.
  rowLink.enabled = data.auto_save_on_site_actions;
  Append(std::move(rowLink));
  const RECT chevron =
      AddRow(y, Text("settings.general.folio.autoSaveSites"), 19, 20, nullptr, kIndent, 0, -1);
  // The chevron carries no command, so it gets no hit region and a click on it lands on the link.
  Item glyph;
  glyph.kind = Glyph;
  glyph.text = std::wstring(1, static_cast<wchar_t>(0xE76C));
  glyph.value = 12;
  glyph.rect = chevron;
  glyph.enabled = data.auto_save_on_site_actions;
  Append(std::move(glyph));
  // A row the search filtered out leaves its link without a place.
  items_[link].rect = rowFiltered_ ? RECT{}
                                   : RECT{contentLeft_ + Scale(4), chevron.top - Scale(6),
                                          contentRight_ - Scale(4), chevron.bottom + Scale(6)};
  EndGroup(y);
  AddProfileSummary(y);
}

// Two tiles 122 wide, set 138 apart, leave a gap of 16 and end at 138 + 122 = 260, the control
// width asked of AddRow; the height of 97 is repeated below as well. Change these numbers
// together.
void IxoSettingsWindow::AddChoiceRow(int* y, const std::wstring& title, const char* command,
                                     wchar_t glyph, const char* const (&keys)[2],
                                     const char* const (&args)[2], const int (&values)[2],
                                     int current) {
  const RECT control = AddRow(y, title, 97, 260, nullptr, kIndent, glyph, -1);
  for (int i = 0; i < 2; ++i) {
    Item tile;
    tile.kind = ChoiceTile;
    const int left = control.left + Scale(138) * i;
    if (!rowFiltered_) tile.rect = RECT{left, control.top, left + Scale(122), control.top + Scale(97)};
    tile.text = Text(keys[i]);
    tile.arg = args[i];
    tile.value = values[i];
    // A current value that matches neither entry leaves both tiles unselected.
    tile.selected = current == values[i];
    tile.command = command;
    Append(std::move(tile));
  }
}

// True means the command belongs to this page, even if the user then cancelled; false means there
// is no host or the command is not one of these. For toggles, item.checked is the state at the
// last rebuild, so its negation is the new value.
bool IxoSettingsWindow::ApplyGeneralCommand(const Item& item) {
  if (!host_) return false;
  const std::string& c = item.command;
  if (c == "newtab") {
    host_->SetCommandTMode(item.value);
  } else if (c == "newtabposition") {
    host_->SetNewTabsAtTop(item.value != 0);
  } else if (c == "restoresession") {
    host_->SetRestoreLastSession(!item.checked);
  } else if (c == "analytics") {
    // Reported before the switch, so that turning analytics off is handed over while the old
    // setting still holds.
    host_->Track("settings", "metrics_reporting_changed",
                 AnalyticsBoolProp("enabled", !item.checked));
    host_->SetAnalyticsEnabled(!item.checked);
  } else if (c == "folioautosave") {
    host_->SetFolioAutoSave(!item.checked);
  } else if (c == "foliofolder") {
    const std::wstring folder = PickFolder(Hwnd(), I18nString("settings.general.folio.pickerMessage"));
    // An empty result is a cancel or a failure, and the folder already set stays.
    if (!folder.empty()) host_->SetFolioFolder(WideToUtf8(folder));
  } else if (c == "foliosites") {
    host_->OpenFolioTriggers();
  } else if (c == "language") {
    ApplyLanguage(item);
  } else {
    return false;
  }
  return true;
}

void IxoSettingsWindow::ApplyLanguage(const Item& item) {
  const std::string old = I18nUserLocale();
  const std::vector<std::string>& locales = I18nAvailableLocales();
  std::vector<std::wstring> labels{Text("settings.languageSystemDefault")};
  // Menu entries count from 1: entry 1 is the system default and locales[i] is entry i + 2. If the
  // stored locale is not in the list, checked stays 0, which matches no entry, and nothing is
  // ticked.
  int checked = old.empty() ? 1 : 0;
  for (size_t i = 0; i < locales.size(); ++i) {
    labels.push_back(I18nLocaleDisplayName(locales[i]));
    if (locales[i] == old) checked = static_cast<int>(i) + 2;
  }
  const int choice = RunMenu(item, labels, checked, 1);
  // 0 means the menu was dismissed or could not be made. With three locales the valid choices are
  // 1 to 4, and 4 maps to locales[2].
  if (choice < 1 || choice > static_cast<int>(locales.size()) + 1) return;
  const std::string chosen = choice == 1 ? std::string() : locales[choice - 2];
  // Choosing the current language again is not reported as a change, but is still passed to the
  // host.
  if (chosen != old) {
    host_->Track("settings", "language_changed", AnalyticsLanguageChangeProps(old, chosen));
  }
  host_->SetLanguage(chosen);
}

// Returns the 1-based position of the chosen label, or 0 for none. The arguments checked,
// separatorAfter and grayed use the same numbering, so 0 in any of them matches no label.
int IxoSettingsWindow::RunMenu(const Item& item, const std::vector<std::wstring>& labels,
                               int checked, int separatorAfter, int grayed) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  for (size_t i = 0; i < labels.size(); ++i) {
    // Ids start at 1 because TPM_RETURNCMD answers 0 when nothing is chosen. The separator takes
    // no number, so it does not shift the ids after it.
    const UINT id = static_cast<UINT>(i) + 1;
    AppendMenuW(menu,
                MF_STRING | (static_cast<int>(id) == checked ? MF_CHECKED : 0) |
                    (static_cast<int>(id) == grayed ? MF_GRAYED : 0),
                id,
                EscapeMenuText(labels[i]).c_str());
    if (static_cast<int>(id) == separatorAfter) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  }
  // The item's rect is in client coordinates and the menu wants screen ones; it is placed at the
  // control's lower left corner.
  POINT at{item.rect.left, item.rect.bottom};
  ClientToScreen(Hwnd(), &at);
  const int choice =
      static_cast<int>(TrackThemedPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, Hwnd(), nullptr));
  // The menu belongs to no window, so nothing else would destroy it.
  DestroyMenu(menu);
  return choice;
}

}  // namespace ixo_client
