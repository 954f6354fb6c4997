// The advanced page of the settings window: site previews per service, how
// tabs close and group, history retention, picture-in-picture, the sidebar's
// media player, developer mode and the engine's own settings, read from the
// preferences at every rebuild and changed through the host.
#include <string>
#include <vector>

#include "ixo_i18n.h"
#include "ixo_preferences.h"
#include "ixo_settings_window.h"
#include "ixo_site_preview_records.h"

namespace ixo_client {
namespace {

// Every row of this page passes the same indent. The service rows, which have no icon of their
// own, therefore line up with the rows that do.
constexpr int kIndent = 36;

std::wstring Text(const char* key) { return I18nString(key); }

// Joins a row's title to the service it switches. The kind serves twice: to read the current state
// and to get the name that travels in the item's arg.
struct PreviewService {
  const char* titleKey;
  SitePreviewServiceKind kind;
};

// Page order, not the order of the stored record.
constexpr PreviewService kPreviewServices[] = {
    {"settings.advanced.sitePreviews.site.gmail", SitePreviewServiceKind::kGmail},
    {"settings.advanced.sitePreviews.site.googleCalendar", SitePreviewServiceKind::kGoogleCalendar},
    {"settings.advanced.sitePreviews.site.linear", SitePreviewServiceKind::kLinear},
    {"settings.advanced.sitePreviews.site.notion", SitePreviewServiceKind::kNotion},
};

// Menu order of the history retention choices; 0 keeps history forever.
constexpr int kRetentionDays[] = {30, 90, 360, 0};
// Runs parallel to kRetentionDays: the same index must mean the same choice in both, because the
// menu shows these labels and the chosen position picks the day count. Reorder or extend the two
// together, along with the bounds of 4 in ApplyAdvancedCommand.
constexpr const char* kRetentionKeys[] = {
    "settings.advanced.historyRetention.option.30Days",
    "settings.advanced.historyRetention.option.90Days",
    "settings.advanced.historyRetention.option.360Days",
    "settings.advanced.historyRetention.option.forever",
};

// The position is the menu entry less one, so entry 3, park at edge, stores "parked". The order
// must match the labels given to RunMenu.
constexpr const char* kPipModes[] = {"off", "normal", "parked"};
// The menu puts its off entry before these, so they start at entry 2: "alwaysExpanded" at index 1
// is entry 3.
constexpr const char* kMediaModes[] = {"dynamic", "alwaysExpanded", "alwaysCompact"};

// Works on the four service flags alone and ignores the main switch and the dot.
// ApplyAdvancedCommand uses it to keep the main switch and the services in step, so a further
// service has to be counted here too.
bool AllServicesOff(const SitePreviewSettings& s) {
  return !s.gmail && !s.notion && !s.linear && !s.google_calendar;
}

}  // namespace

// Appends the page's groups from *y downwards. Each row carries a command string that
// ApplyAdvancedCommand compares literally, so the two methods must be changed together. Without
// preferences nothing is added and *y stays put; past that test host_ is known to be set, which
// the later direct uses rely on.
void IxoSettingsWindow::BuildAdvancedSection(int* y) {
  IxoPreferences* prefs = host_ ? host_->Preferences() : nullptr;
  if (!prefs) return;
  const IxoPreferencesData& data = prefs->data();
  const SitePreviewSettings& previews = data.site_preview;

  BeginGroup(y, nullptr);
  const std::wstring previewHint = Text("settings.advanced.sitePreviews.description");
  AddToggleRow(y, Text("settings.advanced.sitePreviews.title"), previews.enabled, true,
               "sitepreviews", &previewHint, kIndent, 0xE8A1, -1);
  // The service rows and the dot row exist only while previews are on. Switching the main toggle
  // therefore changes how many rows the group has, not just their state.
  if (previews.enabled) {
    AddDivider(y);
    for (const PreviewService& service : kPreviewServices) {
      const size_t before = items_.size();
      AddToggleRow(y, Text(service.titleKey), SitePreviewServiceEnabled(previews, service.kind),
                   true, "sitepreviewsite", nullptr, kIndent, 0, -1);
      // A row that the search hides may add no items, and back() would then be the previous row's
      // item. The size test keeps the service name from being written there. It also relies on the
      // item that carries the command being the last one AddToggleRow appends.
      if (items_.size() > before) items_.back().arg = SitePreviewServiceName(service.kind);
      AddDivider(y);
    }
    const std::wstring dotHint = Text("settings.advanced.sitePreviews.dotDescription");
    AddToggleRow(y, Text("settings.advanced.sitePreviews.dotToggle"), previews.shows_dot, true,
                 "sitepreviewdot", &dotHint, kIndent, 0xEA8F, -1);
  }
  EndGroup(y);

  BeginGroup(y, nullptr);
  const std::wstring doubleClickHint = Text("settings.advanced.tabs.doubleClickToCloseDescription");
  AddToggleRow(y, Text("settings.advanced.tabs.doubleClickToCloseToggle"),
               data.double_click_to_close_tabs, true, "doubleclickclose", &doubleClickHint,
               kIndent, 0xE962, -1);
  AddDivider(y);
  const std::wstring directionalHint =
      Text("settings.advanced.tabs.directionalClosingDescription");
  AddToggleRow(y, Text("settings.advanced.tabs.directionalClosingToggle"),
               data.directional_tab_closing_enabled, true, "directionalclose", &directionalHint,
               kIndent, 0xE711, -1);
  AddDivider(y);
  const std::wstring groupHint =
      Text("settings.advanced.tabs.groupTabsOpenedFromLinksDescriptionCtrl");
  AddToggleRow(y, Text("settings.advanced.tabs.groupTabsOpenedFromLinksToggle"),
               data.group_tabs_opened_from_links, true, "linkgroups", &groupHint, kIndent, 0xF168,
               -1);
  AddDivider(y);
  const std::wstring pinnedHint = Text("settings.advanced.keepPinnedTabsLoaded.description");
  AddToggleRow(y, Text("settings.advanced.keepPinnedTabsLoaded.toggle"),
               data.keep_pinned_tabs_loaded, true, "keeppinnedloaded", &pinnedHint, kIndent,
               0xE718, -1);
  EndGroup(y);

  BeginGroup(y, nullptr);
  const int days = host_->HistoryRetentionDays();
  // Starts from "forever" and is replaced only by an exact match with 30, 90 or 360. The hint
  // follows the same three numbers through limited, so label and hint agree.
  const char* retentionKey = "settings.advanced.historyRetention.option.forever";
  if (days == 360) retentionKey = "settings.advanced.historyRetention.option.360Days";
  if (days == 90) retentionKey = "settings.advanced.historyRetention.option.90Days";
  if (days == 30) retentionKey = "settings.advanced.historyRetention.option.30Days";
  const bool limited = days == 30 || days == 90 || days == 360;
  const std::wstring retentionHint =
      Text(limited ? "settings.advanced.historyRetention.limitedHint"
                   : "settings.advanced.historyRetention.foreverHint");
  AddDropdownRow(y, Text("settings.advanced.historyRetention.title"), Text(retentionKey),
                 "historyretention", &retentionHint, kIndent, 0xE81C);
  EndGroup(y);

  BeginGroup(y, nullptr);
  const std::string& pip = data.auto_picture_in_picture_mode;
  // The normal mode doubles as the fallback: a stored text other than "parked" or "off" is shown
  // as normal.
  const char* pipOption = "settings.advanced.pictureInPicture.normalOption";
  const char* pipHintKey = "settings.advanced.pictureInPicture.normalDescription";
  if (pip == "parked") {
    pipOption = "settings.advanced.pictureInPicture.parkAtEdgeOption";
    pipHintKey = "settings.advanced.pictureInPicture.parkAtEdgeDescription";
  } else if (pip == "off") {
    pipOption = "settings.advanced.pictureInPicture.offOption";
    pipHintKey = "settings.advanced.pictureInPicture.offDescription";
  }
  const std::wstring pipHint = Text(pipHintKey);
  AddDropdownRow(y, Text("settings.advanced.pictureInPicture.title"), Text(pipOption), "autopip",
                 &pipHint, kIndent, 0xE8A7);
  AddDivider(y);
  const std::string& media = data.sidebar_media_presentation_mode;
  const char* mediaOption = "settings.general.sidebarMedia.dynamicOption";
  // The switch is tested before the mode because a mode stays stored while the player is off. With
  // the player off and "alwaysCompact" stored, the row reads off.
  if (!data.sidebar_media_player_enabled) {
    mediaOption = "settings.advanced.miniPlayer.offOption";
  } else if (media == "alwaysCompact") {
    mediaOption = "settings.general.sidebarMedia.alwaysCompactOption";
  } else if (media == "alwaysExpanded") {
    mediaOption = "settings.general.sidebarMedia.alwaysExpandedOption";
  }
  const std::wstring mediaHint = Text("settings.advanced.sidebarMedia.hint");
  AddDropdownRow(y, Text("settings.advanced.miniPlayer.title"), Text(mediaOption), "miniplayer",
                 &mediaHint, kIndent, 0xE8D6);
  EndGroup(y);

  BeginGroup(y, nullptr);
  const std::wstring devHint = Text(data.developer_mode_enabled
                                        ? "settings.advanced.developerMode.enabledHintWin"
                                        : "settings.advanced.developerMode.disabledHint");
  AddToggleRow(y, Text("settings.general.developerMode.enableToggle"),
               data.developer_mode_enabled, true, "devmode", &devHint, kIndent, 0xEC7A, -1);
  EndGroup(y);

  BeginGroup(y, nullptr);
  // The link is appended before the row it covers, but its rectangle is known only once AddRow has
  // placed the chevron. Its index is kept instead of a reference, since an index stays valid while
  // further items are appended.
  const size_t link = items_.size();
  Item rowLink;
  rowLink.kind = RowLink;
  rowLink.command = "browsersettings";
  Append(std::move(rowLink));
  const RECT chevron = AddRow(y, Text("settings.general.additionalBrowserSettings.title"), 19, 20,
                              nullptr, kIndent, 0xE713, -1);
  Item glyph;
  glyph.kind = Glyph;
  glyph.text = std::wstring(1, static_cast<wchar_t>(0xE76C));
  glyph.value = 12;
  glyph.rect = chevron;
  Append(std::move(glyph));
  // A row the search filtered out leaves its link without a place.
  items_[link].rect = rowFiltered_ ? RECT{}
                                   : RECT{contentLeft_ + Scale(4), chevron.top - Scale(6),
                                          contentRight_ - Scale(4), chevron.bottom + Scale(6)};
  EndGroup(y);
}

// Carries out a click on an item built by BuildAdvancedSection. True means the command belongs to
// this page, even when a menu was dismissed or preferences were lacking; false means it is not
// known here or there is no host.
bool IxoSettingsWindow::ApplyAdvancedCommand(const Item& item) {
  if (!host_) return false;
  IxoPreferences* prefs = host_->Preferences();
  const std::string& c = item.command;
  // The item still holds the state it was built with, so the wanted state is its opposite. The
  // menu and link branches make no use of this.
  const bool on = !item.checked;
  if (c == "doubleclickclose") {
    host_->SetDoubleClickToCloseTabs(on);
  } else if (c == "directionalclose") {
    host_->SetDirectionalTabClosing(on);
  } else if (c == "linkgroups") {
    host_->SetGroupTabsOpenedFromLinks(on);
  } else if (c == "keeppinnedloaded") {
    host_->SetKeepPinnedTabsLoaded(on);
  } else if (c == "devmode") {
    host_->SetDeveloperMode(on);
  } else if (c == "browsersettings") {
    host_->OpenEngineSettings();
  } else if (c == "sitepreviews" || c == "sitepreviewsite" || c == "sitepreviewdot") {
    if (!prefs) return true;
    // Works on a copy and hands the whole record to the host, so the flags that were not clicked
    // keep their values.
    SitePreviewSettings s = prefs->data().site_preview;
    if (c == "sitepreviews") {
      s.enabled = on;
      // Previews switched on with no service selected would show nothing, so all four are turned
      // on. If at least one is already on, say only Linear, the selection is left alone.
      if (on && AllServicesOff(s)) s.gmail = s.notion = s.linear = s.google_calendar = true;
    } else if (c == "sitepreviewdot") {
      s.shows_dot = on;
    } else {
      // Turns the name stored in the item's arg back into the flag it stands for. A name that
      // matches none of the four leaves the settings untouched, though the command still counts as
      // handled.
      bool* flag = item.arg == "gmail"            ? &s.gmail
                   : item.arg == "notion"         ? &s.notion
                   : item.arg == "linear"         ? &s.linear
                   : item.arg == "googleCalendar" ? &s.google_calendar
                                                  : nullptr;
      if (!flag) return true;
      *flag = on;
      // Switching off the last service also switches off previews as a whole. If only Notion was
      // on, a click on it leaves everything off, and the next click on the main toggle brings back
      // all four.
      if (AllServicesOff(s)) s.enabled = false;
    }
    host_->SetSitePreviewSettings(s);
  } else if (c == "historyretention") {
    const int days = host_->HistoryRetentionDays();
    std::vector<std::wstring> labels;
    // Menu entries count from 1, and entry 4, forever, is checked unless one of the three limits
    // matches. For 90 days the match is at i = 1, so entry 2 is checked; picking entry 2 leads
    // back to kRetentionDays[1], again 90.
    int checked = 4;
    for (int i = 0; i < 4; ++i) {
      labels.push_back(Text(kRetentionKeys[i]));
      if (i < 3 && days == kRetentionDays[i]) checked = i + 1;
    }
    const int choice = RunMenu(item, labels, checked, 0);
    // A result outside the entries means nothing was picked, so the stored value stays and the
    // page is not rebuilt. The test also keeps choice - 1 inside the array.
    if (choice < 1 || choice > 4) return true;
    host_->SetHistoryRetentionDays(kRetentionDays[choice - 1]);
    RebuildAndRepaint();
  } else if (c == "autopip") {
    if (!prefs) return true;
    const std::string& current = prefs->data().auto_picture_in_picture_mode;
    // Stays 0, which is no entry's number, when the stored mode is none of the three. "parked" is
    // found at i = 2 and checks entry 3.
    int checked = 0;
    for (int i = 0; i < 3; ++i) {
      if (current == kPipModes[i]) checked = i + 1;
    }
    const int choice = RunMenu(item,
                               {Text("settings.advanced.pictureInPicture.offOption"),
                                Text("settings.advanced.pictureInPicture.normalOption"),
                                Text("settings.advanced.pictureInPicture.parkAtEdgeOption")},
                               checked, 0);
    if (choice < 1 || choice > 3) return true;
    host_->SetAutoPictureInPictureMode(kPipModes[choice - 1]);
    RebuildAndRepaint();
  } else if (c == "miniplayer") {
    if (!prefs) return true;
    const IxoPreferencesData& data = prefs->data();
    // A player that is switched off counts as having no mode, so entry 1 is checked whatever mode
    // is stored. Otherwise the match is shifted by two: "alwaysCompact" at i = 2 checks entry 4.
    const std::string current =
        data.sidebar_media_player_enabled ? data.sidebar_media_presentation_mode : std::string();
    int checked = current.empty() ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
      if (current == kMediaModes[i]) checked = i + 2;
    }
    const int choice = RunMenu(item,
                               {Text("settings.advanced.miniPlayer.offOption"),
                                Text("settings.general.sidebarMedia.dynamicOption"),
                                Text("settings.general.sidebarMedia.alwaysExpandedOption"),
                                Text("settings.general.sidebarMedia.alwaysCompactOption")},
                               checked, 0);
    if (choice < 1 || choice > 4) return true;
    if (choice == 1) {
      // The stored mode is passed along unchanged, so switching the player off does not lose the
      // way it was last shown.
      host_->SetSidebarMediaPlayer(false, data.sidebar_media_presentation_mode);
    } else {
      host_->SetSidebarMediaPlayer(true, kMediaModes[choice - 2]);
    }
    RebuildAndRepaint();
  } else {
    return false;
  }
  return true;
}

}  // namespace ixo_client
