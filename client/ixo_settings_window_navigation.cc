// The navigation page of the settings window: where links open. The kiosk
// window's switches and auto-archive interval, the peek panel's switches and
// size, and the way to the URL rules that send sites to Spaces.
#include <string>
#include <vector>

#include "ixo_analytics_properties.h"
#include "ixo_i18n.h"
#include "ixo_preferences.h"
#include "ixo_settings_window.h"
#include "ixo_tab_archive.h"

namespace ixo_client {
namespace {

constexpr int kIndent = 36;

std::wstring Text(const char* key) { return I18nString(key); }

// Menu order of the kiosk auto-archive choices, in minutes.
constexpr int kKioskMinutes[] = {0, 60, 360, 720};
// Shares its index with the minutes above, and the menu relies on that order too: entries must be
// added or moved in both arrays together.
constexpr const char* kKioskKeys[] = {
    "settings.navigations.kiosk.autoArchive.off",
    "settings.navigations.kiosk.autoArchive.oneHour",
    "settings.navigations.kiosk.autoArchive.sixHours",
    "settings.navigations.kiosk.autoArchive.twelveHours",
};

// These are the values stored in the preferences. Their order has to match the labels given to the
// size menu, where choice 2 stores the entry at index 1, medium.
constexpr const char* kPeekSizes[] = {"large", "medium", "small"};

}  // namespace

// A number outside the table is shown as bare digits, so 45 gives "45".
std::wstring IxoSettingsWindow::KioskAutoArchiveLabel(int minutes) {
  for (int i = 0; i < 4; ++i) {
    if (kKioskMinutes[i] == minutes) return Text(kKioskKeys[i]);
  }
  return std::to_wstring(minutes);
}

// Lays out the page from top to bottom, with y carried from row to row. The command given to each
// row is the string that ApplyNavigationCommand compares later, so the two must stay in step.
// Without preferences the page stays empty.
void IxoSettingsWindow::BuildNavigationSection(int* y) {
  IxoPreferences* prefs = host_ ? host_->Preferences() : nullptr;
  if (!prefs) return;
  const IxoPreferencesData& data = prefs->data();

  AddSubsectionHeader(y, I18nString("settings.navigations.kiosk.sectionTitle"),
                      I18nString("settings.navigations.kiosk.sectionDescription"));
  BeginGroup(y, nullptr);
  // The hints are passed by address, so each needs a named variable that lives through the call.
  const std::wstring externalHint = Text("settings.navigations.kiosk.externalLinks.description");
  AddToggleRow(y, Text("settings.navigations.kiosk.externalLinks.title"),
               data.open_external_links_in_kiosk, true, "kioskexternal", &externalHint, kIndent,
               0xE8A7, -1);
  AddDivider(y);
  const std::wstring ctrlAltHint = Text("settings.navigations.kiosk.ctrlAlt.description");
  AddToggleRow(y, Text("settings.navigations.kiosk.ctrlAlt.title"),
               data.open_kiosk_on_command_option_click, true, "kioskctrlalt", &ctrlAltHint,
               kIndent, 0xE765, -1);
  AddDivider(y);
  // The row names only the offered intervals; anything else reads as off.
  IxoTabArchive* archive = IxoTabArchive::Instance();
  const int minutes = archive ? archive->DefaultIdleMinutes() : 0;
  // With 360 stored the row reads six hours; with 90 it falls back to the label for 0.
  const bool offered = minutes == 60 || minutes == 360 || minutes == 720;
  AddDropdownRow(y, Text("settings.navigations.kiosk.autoArchive.title"),
                 KioskAutoArchiveLabel(offered ? minutes : 0), "kioskautoarchive", nullptr,
                 kIndent, 0xE7B8);
  AddDivider(y);
  AddCardNote(y, I18nString("settings.navigations.kiosk.otherEntryPoints"));
  EndGroup(y);

  // The peek rows depend on each other: automatic peek can be used only while peek is on, and the
  // same-site switch only while both are. A row that is disabled this way still shows its stored
  // setting.
  const bool peek = data.peek_view_enabled;
  const bool autoPeek = data.auto_peek_view_enabled;
  AddSubsectionHeader(y, I18nString("settings.navigations.peek.sectionTitle"),
                      I18nString("settings.navigations.peek.sectionDescription"));
  BeginGroup(y, nullptr);
  const std::wstring peekHint = Text("settings.navigations.peek.enableToggle.descriptionWindows");
  AddToggleRow(y, Text("settings.navigations.peek.enableToggle.title"), peek, true, "peekview",
               &peekHint, kIndent, 0xE7B3, -1);
  AddDivider(y);
  const std::wstring autoHint = Text("settings.navigations.peek.autoToggle.description");
  AddToggleRow(y, Text("settings.navigations.peek.autoToggle.title"), autoPeek, peek, "autopeek",
               &autoHint, kIndent, 0xE718, -1);
  AddDivider(y);
  const std::wstring sameSiteHint = Text("settings.navigations.peek.sameSiteToggle.description");
  AddToggleRow(y, Text("settings.navigations.peek.sameSiteToggle.title"),
               data.auto_peek_same_site_links_enabled, peek && autoPeek, "autopeeksamesite",
               &sameSiteHint, kIndent, 0xE71B, -1);
  AddDivider(y);
  const std::string& size = data.peek_panel_size;
  // A size other than small or medium is shown as large.
  const char* sizeKey = size == "small"    ? "settings.navigations.peek.size.smallOption"
                        : size == "medium" ? "settings.navigations.peek.size.mediumOption"
                                           : "settings.navigations.peek.size.largeOption";
  // The search can filter the row out. Comparing the count before and after makes sure that the
  // last item, disabled below, belongs to this row and not to an earlier one.
  const size_t before = items_.size();
  AddDropdownRow(y, Text("settings.navigations.peek.size.title"), Text(sizeKey),
                 peek ? "peeksize" : "", nullptr, kIndent, 0xE740);
  if (!peek && items_.size() > before) items_.back().enabled = false;
  EndGroup(y);

  AddUrlRulesGroup(y);
}

// The link covering the row is appended before the row's content, when its height is not yet
// known, and gets its rectangle at the end.
void IxoSettingsWindow::AddUrlRulesGroup(int* y) {
  BeginGroup(y, I18nString("settings.navigations.urlRules.sectionTitle"));
  // An index and not a reference, because the items added below may move the list in memory.
  const size_t link = items_.size();
  Item rowLink;
  rowLink.kind = RowLink;
  rowLink.command = "urlrules";
  Append(std::move(rowLink));
  const int Y0 = *y;
  const std::wstring description = Text("settings.navigations.urlRules.sectionDescription");
  const RECT chevron = AddRow(y, Text("settings.navigations.urlRules.openButton"), 19, 20,
                              &description, kIndent, 0xE71B, -1);
  // At a scale of 1, a row running from 100 to 160 gives a link from 100 + 2 - 12 = 90 to 160 - 2
  // = 158.
  const int Y1 = *y;
  Item glyph;
  glyph.kind = Glyph;
  glyph.text = std::wstring(1, static_cast<wchar_t>(0xE76C));
  glyph.value = 12;
  glyph.rect = chevron;
  Append(std::move(glyph));
  // A row the search filtered out leaves its link without a place.
  items_[link].rect = rowFiltered_ ? RECT{}
                                   : RECT{contentLeft_ + Scale(2), Y0 + Scale(2) - Scale(12),
                                          contentRight_ - Scale(2), Y1 - Scale(2)};
  EndGroup(y);
}

// Returns true when the command belongs to this page, even if a menu was closed without a choice,
// and false when it is not one of them or there is no host.
bool IxoSettingsWindow::ApplyNavigationCommand(const Item& item) {
  if (!host_) return false;
  IxoPreferences* prefs = host_->Preferences();
  const std::string& c = item.command;
  // The item still holds the state that was on screen, so a switch is set to its opposite.
  const bool on = !item.checked;
  if (c == "kioskexternal") {
    host_->SetOpenExternalLinksInKiosk(on);
  } else if (c == "kioskctrlalt") {
    host_->SetOpenKioskOnCommandOptionClick(on);
  } else if (c == "autopeeksamesite") {
    host_->SetAutoPeekSameSiteLinks(on);
    RebuildAndRepaint();
  } else if (c == "peekview") {
    // With peek and automatic peek both on, switching off finds the automatic setting equal to the
    // old state and tracks both events. If automatic peek was off already, only the first event is
    // sent.
    const bool old = item.checked;
    host_->Track("peek", "peek_view_setting_changed", AnalyticsBoolProp("enabled", on));
    host_->SetPeekViewEnabled(on);
    // Automatic peek follows the switch; its event only when it changes.
    if (prefs && prefs->data().auto_peek_view_enabled == old) {
      host_->Track("peek", "peek_view_auto_setting_changed", AnalyticsBoolProp("enabled", on));
    }
    // Switching peek on also switches automatic peek on, even if it had been turned off separately
    // before.
    host_->SetAutoPeekViewEnabled(on);
  } else if (c == "autopeek") {
    host_->Track("peek", "peek_view_auto_setting_changed", AnalyticsBoolProp("enabled", on));
    host_->SetAutoPeekViewEnabled(on);
  } else if (c == "peeksize") {
    if (!prefs) return true;
    const std::string& current = prefs->data().peek_panel_size;
    // Menu positions count from 1, and 0 means that no entry is ticked, as happens when the stored
    // size is none of the three.
    int checked = 0;
    for (int i = 0; i < 3; ++i) {
      if (current == kPeekSizes[i]) checked = i + 1;
    }
    const int choice = RunMenu(item,
                               {Text("settings.navigations.peek.size.largeOption"),
                                Text("settings.navigations.peek.size.mediumOption"),
                                Text("settings.navigations.peek.size.smallOption")},
                               checked, 0);
    // A result outside 1 to 3 changes nothing, and the command still counts as handled.
    if (choice < 1 || choice > 3) return true;
    host_->SetPeekPanelSize(kPeekSizes[choice - 1]);
    RebuildAndRepaint();
  } else if (c == "kioskautoarchive") {
    IxoTabArchive* archive = IxoTabArchive::Instance();
    if (!archive) return true;
    const int current = archive->DefaultIdleMinutes();
    std::vector<std::wstring> labels;
    int checked = 0;
    for (int i = 0; i < 4; ++i) {
      labels.push_back(KioskAutoArchiveLabel(kKioskMinutes[i]));
      // A stored interval that is not offered, such as 90, leaves every entry unticked, although
      // the row itself reads as off.
      if (current == kKioskMinutes[i]) checked = i + 1;
    }
    const int choice = RunMenu(item, labels, checked, 0);
    if (choice < 1 || choice > 4) return true;
    // Choice 3 takes the entry at index 2 and stores 360 minutes. The rebuild then shows the new
    // label in the row.
    archive->SetDefaultIdleMinutes(kKioskMinutes[choice - 1]);
    RebuildAndRepaint();
  } else if (c == "urlrules") {
    host_->ShowUrlRules(Hwnd());
  } else {
    return false;
  }
  return true;
}

}  // namespace ixo_client
