// Reader and writer of "IxoPreferences.json", member by member.
#include <algorithm>
#include <initializer_list>

#include "ixo_preferences.h"

namespace ixo_client {
namespace {

// Members the writer may produce; the store drops any of them that the writer
// left out, so a reset value stays reset.
constexpr std::string_view kWrittenMembers[] = {
    "IxoAgentDisallowedProfileIds",
    "IxoAgentFallbackProfileId",
    "IxoAgentOnlyProfileIds",
    "IxoAgentSpaceAutoView",
    "IxoAgentUserSpaceOperationsEnabled",
    "IxoCDPAgentAccessEnabled",
    "IxoCurrentThemeId",
    "IxoDeveloperModeEnabled",
    "IxoPinnedTabScope",
    "IxoReaderFontSize",
    "IxoReaderHighlightsLinks",
    "IxoReaderLetterSpacing",
    "IxoReaderLineHeight",
    "IxoReaderShowsImages",
    "IxoReaderTheme",
    "IxoReaderTypeface",
    "IxoReaderWidth",
    "IxoSaveForLaterAutoSaveOnSiteActions",
    "IxoSaveForLaterFolder",
    "IxoSaveForLaterProfileFolders",
    "IxoSelectionTintEnabled",
    "IxoUserAppearanceChoice",
    "SidebarCollapsedBookmarkRootSpaceIds",
    "alwaysShowBookmarkBar",
    "alwaysShowURLPath",
    "analyticsEnabled",
    "appLanguagePreference",
    "autoPeekSameSiteLinksEnabled",
    "autoPeekViewEnabled",
    "autoPictureInPictureMode",
    "dimUnloadedTabIcons",
    "directionalTabClosingEnabled",
    "doubleClickToCloseTabs",
    "groupTabsOpenedFromLinks",
    "guestModeEnabled",
    "ixoLoginPhase",
    "keepPinnedTabsLoaded",
    "kioskAutoArchiveEnabledAt",
    "kioskAutoArchiveInterval",
    "layoutMode",
    "newTabsAtTop",
    "openExternalLinksInKiosk",
    "openKioskOnCommandOptionClick",
    "openNewTabPageOnCmdT",
    "pageMargin",
    "peekPanelSize",
    "peekViewEnabled",
    "restoreLastSession",
    "saturation",
    "settingsWindowHeight",
    "settingsWindowWidth",
    "shellFrames",
    "showBookmarkBarOnNewTabPage",
    "showOpenTabIndicators",
    "showTabPreviews",
    "sidebarBottomBarShowsArchive",
    "sidebarBottomBarShowsChat",
    "sidebarBottomBarShowsDownloads",
    "sidebarBottomBarShowsFeedback",
    "sidebarBottomBarShowsProfile",
    "sidebarMediaPlayerEnabled",
    "sidebarMediaPresentationMode",
    "sidebarSpaceStripPosition",
    "sidebarTransparency",
    "sidecarPaneWidth",
    "sitePreview",
    "skipOnboarding",
    "suppressCloseIncognitoSpaceWarning",
    "tabSwitcherIncludesAllSpaces",
    "testRig",
    "topBarShowsChat",
    "translucentFrame",
    "windowMaterial",
};

void ReadBool(const base::DictValue& json, const char* key, bool* field) {
  if (std::optional<bool> value = json.FindBool(key)) *field = *value;
}

void ReadInt(const base::DictValue& json, const char* key, int* field) {
  if (std::optional<int> value = json.FindInt(key)) *field = *value;
}

void ReadString(const base::DictValue& json, const char* key,
                std::string* field) {
  if (const std::string* value = json.FindString(key)) *field = *value;
}

void ReadChoice(const base::DictValue& json, const char* key,
                std::initializer_list<std::string_view> allowed,
                std::string* field) {
  const std::string* value = json.FindString(key);
  if (!value) return;
  if (std::find(allowed.begin(), allowed.end(), *value) != allowed.end()) {
    *field = *value;
  }
}

void ReadStringList(const base::DictValue& json, const char* key,
                    std::vector<std::string>* field) {
  const base::ListValue* list = json.FindList(key);
  if (!list) return;
  field->clear();
  for (const base::Value& item : *list) {
    if (const std::string* text = item.GetIfString()) field->push_back(*text);
  }
}

int NormalisedAppearance(int choice) {
  return choice == 1 || choice == 2 ? choice : 0;
}

bool IsValidRect(const RECT& r) { return r.left < r.right && r.top < r.bottom; }

void ReadShellFrames(const base::DictValue& json,
                     std::vector<IxoShellFrame>* frames) {
  const base::ListValue* list = json.FindList("shellFrames");
  if (!list) return;
  frames->clear();
  for (const base::Value& item : *list) {
    const base::ListValue* entry = item.GetIfList();
    if (!entry || entry->size() != 8) continue;
    int v[8];
    bool all_ints = true;
    for (size_t i = 0; i < 8; ++i) {
      std::optional<int> n = (*entry)[i].GetIfInt();
      if (!n) {
        all_ints = false;
        break;
      }
      v[i] = *n;
    }
    if (!all_ints) continue;
    IxoShellFrame frame;
    frame.lookup = RECT{v[0], v[1], v[2], v[3]};
    frame.frame = RECT{v[4], v[5], v[6], v[7]};
    if (!IsValidRect(frame.lookup) || !IsValidRect(frame.frame)) continue;
    if (frames->size() >= static_cast<size_t>(kMaxShellFrames)) continue;
    frames->push_back(frame);
  }
}

}  // namespace

bool IxoPreferencesData::IsWrittenMember(std::string_view name) {
  return std::binary_search(std::begin(kWrittenMembers),
                            std::end(kWrittenMembers), name);
}

bool IxoPreferencesData::FromJson(const base::DictValue& json,
                                  IxoPreferencesData& d) {
  if (const std::string* name = json.FindString("layoutMode")) {
    IxoShellLayoutMode mode;
    if (ParseShellLayoutMode(*name, &mode)) d.layout_mode = mode;
  }
  if (std::optional<int> w = json.FindInt("settingsWindowWidth")) {
    d.settings_window_width = *w < 1 ? 0 : *w;
  }
  if (std::optional<int> h = json.FindInt("settingsWindowHeight")) {
    d.settings_window_height = *h < 1 ? 0 : *h;
  }
  if (std::optional<int> w = json.FindInt("sidecarPaneWidth")) {
    d.sidecar_pane_width = *w < 1 ? 0 : *w;
  }
  ReadShellFrames(json, &d.shell_frames);
  if (const std::string* id = json.FindString("IxoCurrentThemeId")) {
    d.current_theme_id = FindTheme(*id == "default" ? "pure" : *id).id;
  }
  if (std::optional<int> choice = json.FindInt("IxoUserAppearanceChoice")) {
    d.user_appearance_choice = NormalisedAppearance(*choice);
  }
  ReadInt(json, "saturation", &d.saturation);
  if (std::optional<bool> ntp = json.FindBool("openNewTabPageOnCmdT")) {
    d.command_t_mode = *ntp ? 0 : 1;
  }
  ReadBool(json, "alwaysShowURLPath", &d.always_show_url_path);
  ReadBool(json, "showTabPreviews", &d.show_tab_previews);
  ReadBool(json, "showOpenTabIndicators", &d.show_open_tab_indicators);
  ReadBool(json, "dimUnloadedTabIcons", &d.dim_unloaded_tab_icons);
  ReadBool(json, "keepPinnedTabsLoaded", &d.keep_pinned_tabs_loaded);
  if (const base::DictValue* sp = json.FindDict("sitePreview")) {
    ReadBool(*sp, "enabled", &d.site_preview.enabled);
    ReadBool(*sp, "showsDot", &d.site_preview.shows_dot);
    ReadBool(*sp, "gmail", &d.site_preview.gmail);
    ReadBool(*sp, "googleCalendar", &d.site_preview.google_calendar);
    ReadBool(*sp, "linear", &d.site_preview.linear);
    ReadBool(*sp, "notion", &d.site_preview.notion);
  }
  ReadBool(json, "sidebarBottomBarShowsProfile", &d.bottom_bar.shows_profile);
  ReadBool(json, "sidebarBottomBarShowsDownloads",
           &d.bottom_bar.shows_downloads);
  ReadBool(json, "sidebarBottomBarShowsFeedback", &d.bottom_bar.shows_feedback);
  ReadBool(json, "sidebarBottomBarShowsChat", &d.bottom_bar.shows_chat);
  ReadBool(json, "sidebarBottomBarShowsArchive", &d.bottom_bar.shows_archive);
  ReadBool(json, "topBarShowsChat", &d.bottom_bar.top_bar_shows_chat);
  ReadBool(json, "doubleClickToCloseTabs", &d.double_click_to_close_tabs);
  ReadBool(json, "tabSwitcherIncludesAllSpaces",
           &d.tab_switcher_includes_all_spaces);
  ReadBool(json, "directionalTabClosingEnabled",
           &d.directional_tab_closing_enabled);
  ReadBool(json, "groupTabsOpenedFromLinks", &d.group_tabs_opened_from_links);
  ReadBool(json, "newTabsAtTop", &d.new_tabs_at_top);
  if (const base::ListValue* ids =
          json.FindList("SidebarCollapsedBookmarkRootSpaceIds")) {
    d.collapsed_bookmark_roots.clear();
    for (const base::Value& item : *ids) {
      if (const std::string* id = item.GetIfString()) {
        d.collapsed_bookmark_roots.insert(*id);
      }
    }
  }
  if (std::optional<int> t = json.FindInt("sidebarTransparency")) {
    d.sidebar_transparency = std::clamp(*t, 0, 100);
  }
  ReadBool(json, "translucentFrame", &d.translucent_frame);
  ReadBool(json, "pageMargin", &d.page_margin);
  if (const std::string* pos = json.FindString("sidebarSpaceStripPosition")) {
    d.space_strip_at_bottom = *pos == "bottom";
  }
  ReadChoice(json, "windowMaterial", {"mica", "acrylic"}, &d.window_material);
  ReadBool(json, "peekViewEnabled", &d.peek_view_enabled);
  ReadBool(json, "autoPeekViewEnabled", &d.auto_peek_view_enabled);
  ReadBool(json, "autoPeekSameSiteLinksEnabled",
           &d.auto_peek_same_site_links_enabled);
  ReadChoice(json, "peekPanelSize", {"small", "medium", "large"},
             &d.peek_panel_size);
  ReadBool(json, "openKioskOnCommandOptionClick",
           &d.open_kiosk_on_command_option_click);
  ReadBool(json, "openExternalLinksInKiosk", &d.open_external_links_in_kiosk);
  ReadInt(json, "kioskAutoArchiveInterval", &d.kiosk_auto_archive_interval);
  if (std::optional<double> at = json.FindDouble("kioskAutoArchiveEnabledAt")) {
    // Millisecond times exceed 32 bits, so the member may be a double;
    // values outside the 64-bit range are left at the default.
    if (*at > -9.2e18 && *at < 9.2e18) {
      d.kiosk_auto_archive_enabled_at = static_cast<int64_t>(*at);
    }
  }
  ReadString(json, "IxoSaveForLaterFolder", &d.save_for_later_folder);
  if (const base::DictValue* folders =
          json.FindDict("IxoSaveForLaterProfileFolders")) {
    for (const auto& [profile, value] : *folders) {
      const std::string* folder = value.GetIfString();
      if (folder && !profile.empty() && !folder->empty()) {
        d.save_for_later_profile_folders[profile] = *folder;
      }
    }
  }
  ReadBool(json, "IxoSaveForLaterAutoSaveOnSiteActions",
           &d.auto_save_on_site_actions);
  ReadBool(json, "restoreLastSession", &d.restore_last_session);
  ReadBool(json, "alwaysShowBookmarkBar", &d.always_show_bookmark_bar);
  ReadBool(json, "showBookmarkBarOnNewTabPage",
           &d.show_bookmark_bar_on_new_tab_page);

  base::DictValue reader;
  if (std::optional<int> size = json.FindInt("IxoReaderFontSize")) {
    reader.Set("fontSize", *size);
  }
  static constexpr std::pair<const char*, const char*> kReaderStrings[] = {
      {"IxoReaderWidth", "width"},
      {"IxoReaderTheme", "theme"},
      {"IxoReaderTypeface", "typeface"},
      {"IxoReaderLineHeight", "lineHeight"},
      {"IxoReaderLetterSpacing", "letterSpacing"},
  };
  for (const auto& [file_key, reader_key] : kReaderStrings) {
    if (const std::string* value = json.FindString(file_key)) {
      reader.Set(reader_key, *value);
    }
  }
  if (std::optional<bool> b = json.FindBool("IxoReaderShowsImages")) {
    reader.Set("showsImages", *b);
  }
  if (std::optional<bool> b = json.FindBool("IxoReaderHighlightsLinks")) {
    reader.Set("highlightsLinks", *b);
  }
  ReaderSettings settings = d.reader;
  settings.ApplyDict(reader);
  d.reader = settings;

  if (const std::string* lang = json.FindString("appLanguagePreference")) {
    d.app_language_preference = *lang == "system" ? std::string() : *lang;
  }
  ReadBool(json, "IxoDeveloperModeEnabled", &d.developer_mode_enabled);
  ReadBool(json, "IxoCDPAgentAccessEnabled", &d.cdp_agent_access_enabled);
  ReadBool(json, "IxoAgentUserSpaceOperationsEnabled",
           &d.agent_user_space_operations_enabled);
  ReadBool(json, "IxoAgentSpaceAutoView", &d.agent_space_auto_view);
  ReadStringList(json, "IxoAgentDisallowedProfileIds",
                 &d.agent_disallowed_profile_ids);
  ReadStringList(json, "IxoAgentOnlyProfileIds", &d.agent_only_profile_ids);
  ReadString(json, "IxoAgentFallbackProfileId", &d.agent_fallback_profile_id);
  ReadBool(json, "testRig", &d.test_rig);
  if (const std::string* name = json.FindString("IxoPinnedTabScope")) {
    PinnedScope scope;
    if (ParsePinnedTabScope(*name, scope)) {
      d.pinned_tab_scope = static_cast<int>(scope);
    }
  }
  ReadBool(json, "analyticsEnabled", &d.analytics_enabled);
  ReadBool(json, "guestModeEnabled", &d.guest_mode_enabled);
  ReadInt(json, "ixoLoginPhase", &d.login_phase);
  ReadBool(json, "suppressCloseIncognitoSpaceWarning",
           &d.suppress_close_incognito_space_warning);
  ReadChoice(json, "autoPictureInPictureMode", {"normal", "parked", "off"},
             &d.auto_picture_in_picture_mode);
  ReadBool(json, "sidebarMediaPlayerEnabled", &d.sidebar_media_player_enabled);
  ReadChoice(json, "sidebarMediaPresentationMode",
             {"alwaysExpanded", "alwaysCompact", "dynamic"},
             &d.sidebar_media_presentation_mode);
  ReadBool(json, "IxoSelectionTintEnabled", &d.selection_tint_enabled);
  ReadBool(json, "skipOnboarding", &d.skip_onboarding);
  return true;
}

base::DictValue IxoPreferencesData::ToJson(const IxoPreferencesData& d) {
  base::DictValue j;
  j.Set("layoutMode",
        ShellLayoutModeName(static_cast<IxoShellLayoutMode>(d.layout_mode)));
  if (d.settings_window_width > 0 && d.settings_window_height > 0) {
    j.Set("settingsWindowWidth", d.settings_window_width);
    j.Set("settingsWindowHeight", d.settings_window_height);
  }
  if (d.sidecar_pane_width > 0) j.Set("sidecarPaneWidth", d.sidecar_pane_width);
  if (!d.shell_frames.empty()) {
    base::ListValue frames;
    for (const IxoShellFrame& f : d.shell_frames) {
      base::ListValue entry;
      for (LONG v : {f.lookup.left, f.lookup.top, f.lookup.right,
                     f.lookup.bottom, f.frame.left, f.frame.top, f.frame.right,
                     f.frame.bottom}) {
        entry.Append(static_cast<int>(v));
      }
      frames.Append(std::move(entry));
    }
    j.Set("shellFrames", std::move(frames));
  }
  j.Set("IxoCurrentThemeId", d.current_theme_id);
  j.Set("IxoUserAppearanceChoice", NormalisedAppearance(d.user_appearance_choice));
  j.Set("saturation", d.saturation);
  j.Set("openNewTabPageOnCmdT", d.command_t_mode == 0);
  j.Set("alwaysShowURLPath", d.always_show_url_path);
  j.Set("showTabPreviews", d.show_tab_previews);
  j.Set("showOpenTabIndicators", d.show_open_tab_indicators);
  j.Set("dimUnloadedTabIcons", d.dim_unloaded_tab_icons);
  j.Set("keepPinnedTabsLoaded", d.keep_pinned_tabs_loaded);
  base::DictValue sp;
  sp.Set("enabled", d.site_preview.enabled);
  sp.Set("showsDot", d.site_preview.shows_dot);
  sp.Set("gmail", d.site_preview.gmail);
  sp.Set("googleCalendar", d.site_preview.google_calendar);
  sp.Set("linear", d.site_preview.linear);
  sp.Set("notion", d.site_preview.notion);
  j.Set("sitePreview", std::move(sp));
  j.Set("sidebarBottomBarShowsProfile", d.bottom_bar.shows_profile);
  j.Set("sidebarBottomBarShowsDownloads", d.bottom_bar.shows_downloads);
  j.Set("sidebarBottomBarShowsFeedback", d.bottom_bar.shows_feedback);
  j.Set("sidebarBottomBarShowsChat", d.bottom_bar.shows_chat);
  j.Set("sidebarBottomBarShowsArchive", d.bottom_bar.shows_archive);
  j.Set("topBarShowsChat", d.bottom_bar.top_bar_shows_chat);
  j.Set("doubleClickToCloseTabs", d.double_click_to_close_tabs);
  j.Set("tabSwitcherIncludesAllSpaces", d.tab_switcher_includes_all_spaces);
  j.Set("directionalTabClosingEnabled", d.directional_tab_closing_enabled);
  j.Set("groupTabsOpenedFromLinks", d.group_tabs_opened_from_links);
  j.Set("newTabsAtTop", d.new_tabs_at_top);
  base::ListValue collapsed;
  for (const std::string& id : d.collapsed_bookmark_roots) collapsed.Append(id);
  j.Set("SidebarCollapsedBookmarkRootSpaceIds", std::move(collapsed));
  j.Set("sidebarTransparency", d.sidebar_transparency);
  j.Set("translucentFrame", d.translucent_frame);
  j.Set("pageMargin", d.page_margin);
  j.Set("sidebarSpaceStripPosition", d.space_strip_at_bottom ? "bottom" : "top");
  j.Set("windowMaterial", d.window_material);
  j.Set("peekViewEnabled", d.peek_view_enabled);
  j.Set("autoPeekViewEnabled", d.auto_peek_view_enabled);
  j.Set("autoPeekSameSiteLinksEnabled", d.auto_peek_same_site_links_enabled);
  j.Set("peekPanelSize", d.peek_panel_size);
  j.Set("openKioskOnCommandOptionClick", d.open_kiosk_on_command_option_click);
  j.Set("openExternalLinksInKiosk", d.open_external_links_in_kiosk);
  if (d.kiosk_auto_archive_interval != 0) {
    j.Set("kioskAutoArchiveInterval", d.kiosk_auto_archive_interval);
    j.Set("kioskAutoArchiveEnabledAt",
          static_cast<double>(d.kiosk_auto_archive_enabled_at));
  }
  if (!d.save_for_later_folder.empty()) {
    j.Set("IxoSaveForLaterFolder", d.save_for_later_folder);
  }
  if (!d.save_for_later_profile_folders.empty()) {
    base::DictValue folders;
    for (const auto& [profile, folder] : d.save_for_later_profile_folders) {
      folders.Set(profile, folder);
    }
    j.Set("IxoSaveForLaterProfileFolders", std::move(folders));
  }
  j.Set("IxoSaveForLaterAutoSaveOnSiteActions", d.auto_save_on_site_actions);
  j.Set("restoreLastSession", d.restore_last_session);
  j.Set("alwaysShowBookmarkBar", d.always_show_bookmark_bar);
  j.Set("showBookmarkBarOnNewTabPage", d.show_bookmark_bar_on_new_tab_page);
  j.Set("IxoReaderFontSize", d.reader.font_size);
  j.Set("IxoReaderWidth", d.reader.width);
  j.Set("IxoReaderTheme", d.reader.theme);
  j.Set("IxoReaderTypeface", d.reader.typeface);
  j.Set("IxoReaderLineHeight", d.reader.line_height);
  j.Set("IxoReaderLetterSpacing", d.reader.letter_spacing);
  j.Set("IxoReaderShowsImages", d.reader.shows_images);
  j.Set("IxoReaderHighlightsLinks", d.reader.highlights_links);
  j.Set("appLanguagePreference", d.app_language_preference.empty()
                                     ? std::string("system")
                                     : d.app_language_preference);
  j.Set("IxoDeveloperModeEnabled", d.developer_mode_enabled);
  j.Set("IxoCDPAgentAccessEnabled", d.cdp_agent_access_enabled);
  j.Set("IxoAgentUserSpaceOperationsEnabled",
        d.agent_user_space_operations_enabled);
  j.Set("IxoAgentSpaceAutoView", d.agent_space_auto_view);
  base::ListValue disallowed;
  for (const std::string& id : d.agent_disallowed_profile_ids) {
    disallowed.Append(id);
  }
  j.Set("IxoAgentDisallowedProfileIds", std::move(disallowed));
  base::ListValue agent_only;
  for (const std::string& id : d.agent_only_profile_ids) agent_only.Append(id);
  j.Set("IxoAgentOnlyProfileIds", std::move(agent_only));
  if (!d.agent_fallback_profile_id.empty()) {
    j.Set("IxoAgentFallbackProfileId", d.agent_fallback_profile_id);
  }
  j.Set("testRig", d.test_rig);
  j.Set("IxoPinnedTabScope",
        PinnedTabScopeName(static_cast<PinnedScope>(d.pinned_tab_scope)));
  j.Set("analyticsEnabled", d.analytics_enabled);
  j.Set("guestModeEnabled", d.guest_mode_enabled);
  j.Set("ixoLoginPhase", d.login_phase);
  j.Set("suppressCloseIncognitoSpaceWarning",
        d.suppress_close_incognito_space_warning);
  j.Set("autoPictureInPictureMode", d.auto_picture_in_picture_mode);
  j.Set("sidebarMediaPlayerEnabled", d.sidebar_media_player_enabled);
  j.Set("sidebarMediaPresentationMode", d.sidebar_media_presentation_mode);
  j.Set("IxoSelectionTintEnabled", d.selection_tint_enabled);
  j.Set("skipOnboarding", d.skip_onboarding);
  return j;
}

}  // namespace ixo_client
