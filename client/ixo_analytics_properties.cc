#include "ixo_analytics_properties.h"

#include "ixo_agent_identity.h"
#include "ixo_i18n.h"
#include "ixo_product_version.h"
#include "ixo_shell_layout_mode.h"

#include <algorithm>

namespace ixo_client {

namespace {

const char* LayoutName(int mode) {
  return ShellLayoutModeName(static_cast<IxoShellLayoutMode>(mode));
}

// The switch of one site-preview service (0 Gmail, 1 Notion, 2 Linear,
// 3 Google Calendar), without the master switch.
bool SitePreviewServiceEnabled(const SitePreviewSettings& settings, int kind) {
  switch (kind) {
    case 0: return settings.gmail;
    case 1: return settings.notion;
    case 2: return settings.linear;
    case 3: return settings.google_calendar;
    default: return false;
  }
}

}  // namespace

base::ListValue SortedUniqueList(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  base::ListValue list;
  for (std::string& name : names) list.Append(std::move(name));
  return list;
}

std::string AnalyticsAgentName(std::string_view agent) {
  if (agent.find_first_not_of(" \t") == std::string_view::npos) return "unknown";
  AgentIdentity identity = IdentifyAgent(agent);
  return identity.id.empty() ? std::string("other") : std::move(identity.displayName);
}

bool IsTrackedAgentCommand(std::string_view verb) {
  static constexpr std::string_view kReadOnly[] = {
      "credentials.status",        "agentSpace.shadow.list",    "agentSpace.shadow.ping",
      "agentSpace.spaces.list",    "agentSpace.urlRules.list",  "agentSpace.bookmarks.list",
      "agentSpace.pinnedTabs.list", "agentSpace.spaces.listTabs",
  };
  return std::find(std::begin(kReadOnly), std::end(kReadOnly), verb) == std::end(kReadOnly);
}

base::DictValue AnalyticsAppOpenedProps(const IxoPreferencesData& prefs) {
  base::DictValue p;
  p.Set("from_background", false);
  p.Set("version", kIxoProductVersion);
  p.Set("layout_mode", LayoutName(prefs.layout_mode));
  p.Set("ai_enabled", false);
  p.Set("is_guest_mode", prefs.guest_mode_enabled);
  return p;
}

base::DictValue AnalyticsBoolProp(std::string_view key, bool value) {
  base::DictValue p;
  p.Set(key, value);
  return p;
}

base::DictValue AnalyticsLibrarySectionProps(std::string_view section, bool standalone) {
  base::DictValue p;
  p.Set("section", section);
  p.Set("is_standalone_window", standalone);
  return p;
}

base::DictValue AnalyticsSettingsSnapshotProps(const IxoPreferencesData& prefs,
                                               bool is_default_browser) {
  const SitePreviewSettings& previews = prefs.site_preview;
  auto service = [&](int kind) { return previews.enabled && SitePreviewServiceEnabled(previews, kind); };
  const char* appearance = prefs.user_appearance_choice == 1   ? "light"
                           : prefs.user_appearance_choice == 2 ? "dark"
                                                               : "system";
  base::DictValue p;
  p.Set("new_tab_behavior", prefs.command_t_mode == 0 ? "ntp" : "omnibox");
  p.Set("layout_mode", LayoutName(prefs.layout_mode));
  p.Set("app_language", I18nActiveLocale());
  p.Set("appearance", appearance);
  p.Set("is_ixo_default_browser", is_default_browser);
  p.Set("peek_view_enabled", prefs.peek_view_enabled);
  p.Set("always_show_full_url", prefs.always_show_url_path);
  p.Set("show_tab_previews", prefs.show_tab_previews);
  p.Set("show_open_tab_indicators", prefs.show_open_tab_indicators);
  p.Set("dim_unloaded_tab_icons", prefs.dim_unloaded_tab_icons);
  p.Set("restore_last_session_enabled", prefs.restore_last_session);
  p.Set("developer_mode_enabled", prefs.developer_mode_enabled);
  p.Set("cdp_agent_access_enabled", prefs.cdp_agent_access_enabled);
  p.Set("open_kiosk_on_command_option_click", prefs.open_kiosk_on_command_option_click);
  p.Set("auto_picture_in_picture_mode", prefs.auto_picture_in_picture_mode);
  p.Set("auto_tab_groups_enabled", prefs.group_tabs_opened_from_links);
  p.Set("sidebar_space_switcher_position", prefs.space_strip_at_bottom ? "bottom" : "top");
  p.Set("kiosk_auto_archive_enabled", prefs.kiosk_auto_archive_interval != 0);
  p.Set("site_previews_enabled", previews.enabled);
  p.Set("site_previews_dot_enabled", previews.shows_dot);
  p.Set("site_previews_gmail_enabled", service(0));
  p.Set("site_previews_google_calendar_enabled", service(3));
  p.Set("site_previews_linear_enabled", service(2));
  p.Set("site_previews_notion_enabled", service(1));
  p.Set("agent_user_spaces_enabled", prefs.agent_user_space_operations_enabled);
  p.Set("always_show_bookmark_bar", prefs.always_show_bookmark_bar);
  return p;
}

base::DictValue AnalyticsSpaceCreatedProps(int total_spaces, bool non_default_profile,
                                           std::string_view surface) {
  base::DictValue p;
  p.Set("total_spaces", total_spaces);
  p.Set("non_default_profile", non_default_profile);
  p.Set("surface", surface);
  return p;
}

base::DictValue AnalyticsTotalSpacesProps(int total_spaces) {
  base::DictValue p;
  p.Set("total_spaces", total_spaces);
  return p;
}

base::DictValue AnalyticsAgentProps(std::string_view origin, bool persistent,
                                    std::string_view agent) {
  base::DictValue p;
  p.Set("origin", origin);
  p.Set("persistent", persistent);
  p.Set("agent_name", AnalyticsAgentName(agent));
  return p;
}

base::DictValue AnalyticsAgentTaskCompletedProps(std::string_view origin, bool persistent,
                                                 std::string_view agent, bool success) {
  base::DictValue p = AnalyticsAgentProps(origin, persistent, agent);
  p.Set("success", success);
  return p;
}

base::DictValue AnalyticsAgentCommandProps(std::string_view command, std::string_view agent) {
  base::DictValue p;
  p.Set("command", command);
  p.Set("agent_name", AnalyticsAgentName(agent));
  return p;
}

base::DictValue AnalyticsShadowWindowProps(std::string_view origin, bool incognito) {
  base::DictValue p;
  p.Set("origin", origin);
  p.Set("incognito", incognito);
  return p;
}

base::DictValue AnalyticsCredentialRequestProps(std::string_view kind, bool approved,
                                                bool prompted, std::string_view agent) {
  base::DictValue p;
  p.Set("kind", kind);
  p.Set("approved", approved);
  p.Set("prompted", prompted);
  p.Set("agent_name", AnalyticsAgentName(agent));
  return p;
}

base::DictValue AnalyticsCredentialApprovalProps(std::string_view kind,
                                                 std::string_view approval_type,
                                                 std::string_view agent) {
  base::DictValue p;
  p.Set("kind", kind);
  p.Set("approval_type", approval_type);
  p.Set("agent_name", AnalyticsAgentName(agent));
  return p;
}

base::DictValue AnalyticsTotalProfilesProps(int total_profiles) {
  base::DictValue p;
  p.Set("total_profiles", total_profiles);
  return p;
}

base::DictValue AnalyticsPeekOpenedProps(std::string_view entry_point,
                                         std::string_view opener_kind) {
  base::DictValue p;
  p.Set("entry_point", entry_point);
  p.Set("opener_kind", opener_kind);
  return p;
}

base::DictValue AnalyticsPeekEndedProps(std::string_view reason, int seconds) {
  base::DictValue p;
  p.Set("reason", reason);
  p.Set("duration_seconds", seconds);
  return p;
}

base::DictValue AnalyticsEntryPointProps(std::string_view entry_point) {
  base::DictValue p;
  p.Set("entry_point", entry_point);
  return p;
}

base::DictValue AnalyticsReaderFailedProps(std::string_view entry_point, std::string_view reason) {
  base::DictValue p = AnalyticsEntryPointProps(entry_point);
  p.Set("reason", reason);
  return p;
}

base::DictValue AnalyticsOobeProps(const OobeAnalyticsInput& input) {
  const std::string_view event = input.event ? input.event : "";
  base::DictValue p;
  p.Set("is_guest", input.is_guest);
  if (event == "oobe_interrupted") {
    p.Set("last_step", input.step);
    p.Set("step_index", input.step_index);
    p.Set("total_duration_seconds", input.total_duration_seconds);
    p.Set("reason", input.reason);
  } else if (event == "oobe_finished") {
    p.Set("steps_completed", input.steps_completed);
    p.Set("total_duration_seconds", input.total_duration_seconds);
  } else {
    p.Set("step", input.step);
    p.Set("step_index", input.step_index);
    if (event == "oobe_step_completed") p.Set("duration_seconds", input.duration_seconds);
  }
  return p;
}

base::DictValue AnalyticsTriggerProps(std::string_view trigger) {
  base::DictValue p;
  p.Set("trigger", trigger);
  return p;
}

base::DictValue AnalyticsLanguageChangeProps(std::string_view from, std::string_view to) {
  base::DictValue p;
  p.Set("from", from.empty() ? std::string_view("system") : from);
  p.Set("to", to.empty() ? std::string_view("system") : to);
  return p;
}

base::DictValue AnalyticsFeatureTapProps(std::string_view button, std::string_view surface) {
  base::DictValue p;
  p.Set("button", button);
  p.Set("surface", surface);
  return p;
}

base::DictValue AnalyticsActionProps(std::string_view action) {
  base::DictValue p;
  p.Set("action", action);
  return p;
}

base::DictValue AnalyticsImportViewedProps() { return AnalyticsEntryPointProps("menu"); }

base::DictValue AnalyticsImportTypesProps(std::string_view source_browser,
                                          std::vector<std::string> types) {
  base::DictValue p;
  p.Set("source_browser", source_browser);
  p.Set("types", SortedUniqueList(std::move(types)));
  return p;
}

base::DictValue AnalyticsImportStartedProps(std::vector<std::string> source_browsers) {
  base::DictValue p;
  p.Set("source_browsers", SortedUniqueList(std::move(source_browsers)));
  return p;
}

base::DictValue AnalyticsImportFinishedProps(std::vector<std::string> source_browsers,
                                             std::vector<std::string> failed_sources,
                                             int seconds, std::string_view error_code) {
  base::DictValue p = AnalyticsImportStartedProps(std::move(source_browsers));
  p.Set("success", failed_sources.empty());
  p.Set("failed_sources", SortedUniqueList(std::move(failed_sources)));
  p.Set("duration_seconds", seconds > 0 ? seconds : 0);
  if (!error_code.empty()) p.Set("error_code", error_code);
  return p;
}

}  // namespace ixo_client
