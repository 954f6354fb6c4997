/*
 * Answers seven control verbs that read and change the layout, the theme and the settings. One
 * shared object serves them all and reaches the preferences, shell table, framework and services
 * through the windows controller, keeping no state of its own. A set verb applies the members it
 * finds one after another, notes in `changed` whether one was applied, and normally answers with
 * values read back afterwards, so the caller sees what is stored rather than what it sent. History
 * retention, the default search engine and the download folder are written to the framework
 * instead of the preferences.
 */
#include "ixo_verbs_settings.h"

#include <cstdint>
#include <string>

#include "ixo_agent_connections.h"
#include "ixo_coordinator_context.h"
#include "ixo_neighbour_services.h"
#include "ixo_shell_table.h"
#include "ixo_windows_controller.h"
#include "ixo_framework.h"
#include "ixo_json_reader.h"
#include "ixo_preferences.h"
#include "ixo_settings_window.h"
#include "ixo_settings_window_service.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window.h"
#include "ixo_theme.h"
#include "ixo_verb_access.h"
#include "ixo_verb_registry.h"

namespace ixo_client {
namespace {

// 1 is light and 2 is dark; 0 and all other numbers read as system. ThemeSet maps the three names
// back to the same numbers.
const char* AppearanceName(int choice) {
  return choice == 1 ? "light" : choice == 2 ? "dark" : "system";
}

// A window the user closed is only hidden: it counts as not open.
IxoSettingsWindow* OpenSettingsWindowOf(IxoWindowsController& windows) {
  // window() belongs to the concrete service and not to the interface, so a service of another
  // type also counts as having no open window.
  auto* service =
      dynamic_cast<IxoSettingsWindowService*>(&windows.context().services.settings_window());
  IxoSettingsWindow* window = service ? service->window() : nullptr;
  return window && IsWindowVisible(window->Hwnd()) ? window : nullptr;
}

// The members settings.set applies, by the name it reports them under.
void SetSharedMembers(const IxoPreferencesData& d, base::DictValue& out) {
  out.Set("developerMode", d.developer_mode_enabled);
  out.Set("saturation", d.saturation);
  out.Set("alwaysShowFullUrl", d.always_show_url_path);
  out.Set("showTabPreviews", d.show_tab_previews);
  out.Set("showOpenTabIndicators", d.show_open_tab_indicators);
  out.Set("tabSwitcherIncludesAllSpaces", d.tab_switcher_includes_all_spaces);
  out.Set("dimUnloadedTabIcons", d.dim_unloaded_tab_icons);
  out.Set("keepPinnedTabsLoaded", d.keep_pinned_tabs_loaded);
  out.Set("sidebarBottomBarShowsProfile", d.bottom_bar.shows_profile);
  out.Set("sidebarBottomBarShowsDownloads", d.bottom_bar.shows_downloads);
  out.Set("sidebarBottomBarShowsFeedback", d.bottom_bar.shows_feedback);
  out.Set("sidebarBottomBarShowsChat", d.bottom_bar.shows_chat);
  out.Set("sidebarBottomBarShowsArchive", d.bottom_bar.shows_archive);
  out.Set("topBarShowsChat", d.bottom_bar.top_bar_shows_chat);
  out.Set("sidebarTransparency", d.sidebar_transparency);
  out.Set("translucentFrame", d.translucent_frame);
  out.Set("pageMargin", d.page_margin);
  // Stored as a flag but reported as the word that settings.set accepts, so a value read here can
  // be sent back unchanged.
  out.Set("sidebarSpaceStripPosition", d.space_strip_at_bottom ? "bottom" : "top");
  out.Set("windowMaterial", d.window_material);
  out.Set("restoreLastSession", d.restore_last_session);
  out.Set("peekViewEnabled", d.peek_view_enabled);
  out.Set("autoPeekViewEnabled", d.auto_peek_view_enabled);
  out.Set("autoPeekSameSiteLinksEnabled", d.auto_peek_same_site_links_enabled);
  out.Set("peekPanelSize", d.peek_panel_size);
  out.Set("openKioskOnCtrlAltClick", d.open_kiosk_on_command_option_click);
  out.Set("openExternalLinksInKiosk", d.open_external_links_in_kiosk);
  out.Set("newTabsAtTop", d.new_tabs_at_top);
  // Mode 1 is the omnibox and all other modes read as the new tab page; settings.set writes 1 or
  // 0.
  out.Set("newTabBehavior", d.command_t_mode == 1 ? "omnibox" : "newTabPage");
}

// Lives in a shared pointer that each handler copies, so it lasts as long as the handlers do. The
// windows controller is held by reference and must last at least as long.
class SettingsVerbs {
 public:
  explicit SettingsVerbs(IxoWindowsController& windows) : windows_(windows) {}

  IxoVerbResult LayoutGet(const IxoVerbContext&) {
    base::DictValue answer;
    answer.Set("mode", ShellLayoutModeName(prefs().LayoutMode()));
    return IxoVerbResult::Ok(std::move(answer));
  }

  // Mode, sidebarWidth and sidebar are each optional. A value that is not understood is passed
  // over, and the answer is a failure only when none of the three was applied; the current layout
  // is sent either way.
  IxoVerbResult LayoutSet(const IxoVerbContext& context) {
    // Seeded with the mode in force, because the write further down also runs when a mode text was
    // given but only the width or the sidebar was applied.
    IxoShellLayoutMode mode = prefs().LayoutMode();
    bool changed = false;
    const std::string* mode_text = context.args.FindString("mode");
    if (mode_text && ParseShellLayoutMode(*mode_text, &mode)) changed = true;
    if (std::optional<int32_t> width = OptionalInt(context, "sidebarWidth")) {
      prefs().SetLastKnownSidebarWidth(*width);
      changed = true;
    }
    if (const std::string* sidebar = context.args.FindString("sidebar")) {
      // Docking or hiding acts on one window, unlike the mode and the width, which are
      // preferences. Without a shell this member is passed over.
      IxoShellWindow* shell = ShellForLayout(context);
      if (shell && (*sidebar == "docked" || *sidebar == "hidden")) {
        shell->SetSidebarHidden(*sidebar == "hidden");
        changed = true;
      }
    }
    if (mode_text && changed) prefs().SetLayoutMode(mode);
    base::DictValue answer;
    answer.Set("mode", ShellLayoutModeName(prefs().LayoutMode()));
    answer.Set("sidebarWidth", prefs().LastKnownSidebarWidth());
    return IxoVerbResult::Make(changed, std::move(answer));
  }

  IxoVerbResult ThemeGet(const IxoVerbContext&) {
    // Starts from the same state that ThemeSet answers with, then adds the built-in themes to
    // choose from.
    base::DictValue answer = ThemeState();
    base::ListValue themes;
    for (const IxoTheme& theme : BuiltinThemes()) {
      base::DictValue entry;
      entry.Set("id", theme.id);
      entry.Set("name", theme.name);
      themes.Append(std::move(entry));
    }
    answer.Set("themes", std::move(themes));
    return IxoVerbResult::Ok(std::move(answer));
  }

  IxoVerbResult ThemeSet(const IxoVerbContext& context) {
    bool changed = false;
    if (const std::string* id = context.args.FindString("themeId")) {
      // The lookup falls back to the first theme for an unknown id.
      if (FindTheme(*id).id == *id) {
        prefs().SetCurrentThemeId(*id);
        changed = true;
      }
    }
    if (const std::string* appearance = context.args.FindString("appearance")) {
      // -1 marks an unknown word, which is then ignored. The test below has to be >= 0, since 0 is
      // a real choice: "system" gives 0 and "dark" gives 2.
      const int choice = *appearance == "system" ? 0
                         : *appearance == "light" ? 1
                         : *appearance == "dark"  ? 2
                                                  : -1;
      if (choice >= 0) {
        prefs().SetUserAppearanceChoice(choice);
        changed = true;
      }
    }
    // The state is sent on failure too, so a caller with an unknown theme id still learns which
    // theme is in force.
    return IxoVerbResult::Make(changed, ThemeState());
  }

  IxoVerbResult SettingsGet(const IxoVerbContext& context) {
    const IxoPreferencesData& d = prefs().data();
    base::DictValue answer;
    IxoSettingsWindow* window = OpenSettingsWindowOf(windows_);
    // An empty section means that the settings window is not open; a hidden one counts as such.
    answer.Set("section", window ? window->section() : std::string());
    if (window) {
      // The window hands over its state as JSON text. If that does not parse, `scroll` is left out
      // and the rest is still answered.
      if (std::optional<base::Value> scroll = ParseJson(window->AutomationState(), 0, kJsonDepthLimit)) {
        answer.Set("scroll", std::move(*scroll));
      }
    }
    base::ListValue sections;
    for (const char* s : {"account", "general", "appearance", "spaces", "profiles", "navigation",
                          "ai", "shortcuts", "advanced"}) {
      sections.Append(s);
    }
    // Sits between "advanced" and "about", and only in developer mode. SettingsSet uses the same
    // condition before it selects that section, so keep the two in step.
    if (d.developer_mode_enabled) sections.Append("developer");
    sections.Append("about");
    answer.Set("sections", std::move(sections));
    SetSharedMembers(d, answer);
    // Of the members from here on, settings.set repeats only historyRetentionDays in its answer.
    answer.Set("sidebarMediaPlayerEnabled", d.sidebar_media_player_enabled);
    answer.Set("sidebarMediaPresentationMode", d.sidebar_media_presentation_mode);
    answer.Set("allowAgentControl", d.cdp_agent_access_enabled);
    answer.Set("allowAgentUserSpaces", d.agent_user_space_operations_enabled);
    base::ListValue disallowed;
    for (const std::string& id : d.agent_disallowed_profile_ids) disallowed.Append(id);
    answer.Set("disallowedAgentProfileIds", std::move(disallowed));
    answer.Set("themeId", d.current_theme_id);
    answer.Set("appearance", AppearanceName(d.user_appearance_choice));
    answer.Set("layout", ShellLayoutModeName(prefs().LayoutMode()));
    answer.Set("historyRetentionDays", HistoryRetentionDays());
    answer.Set("analyticsEnabled", d.analytics_enabled);
    answer.Set("pinScope", PinnedTabScopeName(static_cast<PinnedScope>(d.pinned_tab_scope)));
    // Search engines and the download folder belong to a profile, so they are reported only when
    // the caller names one.
    if (const std::string* profile = context.args.FindString("profileId")) {
      base::ListValue engines;
      for (const SearchEngineEntry& engine : windows_.context().services.profiles().ListSearchEngines(*profile)) {
        // Each engine is one string of three parts joined by tabs: keyword, name, and 1 or 0 for
        // the default. Keyword "ex" with name "Example" as the default ends in 1. The keyword is
        // what settings.set takes as `searchEngine`.
        engines.Append(engine.keyword + "\t" + engine.name + "\t" + (engine.is_default ? "1" : "0"));
      }
      answer.Set("searchEngines", std::move(engines));
      answer.Set("downloadDirectory", windows_.context().services.profiles().DownloadDirectory(*profile));
    }
    return IxoVerbResult::Ok(std::move(answer));
  }

  // Members are applied in the order of this code, not in the caller's, and nothing is rolled
  // back: a return in the middle leaves the members handled before it applied. New members that
  // can be refused are therefore sensitive to where they are placed.
  IxoVerbResult SettingsSet(const IxoVerbContext& context) {
    const IxoVerbArgs& a = context.args;
    // For origin 1 the mere presence of a reserved member refuses the whole call, whatever its
    // value. The check comes first so that nothing has been applied by then.
    if (context.origin == 1) {
      for (const char* reserved : {"developerMode", "allowAgentControl", "allowAgentUserSpaces",
                                   "testRig", "analyticsEnabled", "disallowedAgentProfileIds"}) {
        if (a.Has(reserved)) return IxoVerbResult::Error(IxoVerbErrorCode::kPrefNotAgentSettable);
      }
    }
    IxoPreferences& p = prefs();
    bool changed = false;
    // Takes a preference setter as a member pointer and calls it only when the argument is there,
    // so an omitted member keeps its value. A value equal to the stored one still counts as a
    // change.
    const auto apply_bool = [&](const char* name, auto setter) {
      if (std::optional<bool> on = a.GetOptionalBool(name)) {
        (p.*setter)(*on);
        changed = true;
      }
    };
    if (std::optional<int32_t> saturation = OptionalInt(context, "saturation")) {
      // No range is checked here; the answer reads the stored number back.
      p.SetSaturation(*saturation);
      changed = true;
    }
    apply_bool("alwaysShowFullUrl", &IxoPreferences::SetAlwaysShowUrlPath);
    apply_bool("showTabPreviews", &IxoPreferences::SetShowTabPreviews);
    apply_bool("tabSwitcherIncludesAllSpaces", &IxoPreferences::SetTabSwitcherIncludesAllSpaces);
    apply_bool("showOpenTabIndicators", &IxoPreferences::SetShowOpenTabIndicators);
    apply_bool("keepPinnedTabsLoaded", &IxoPreferences::SetKeepPinnedTabsLoaded);
    // These six share one setter that takes the item to change, so they are paired with an item
    // here instead of going through apply_bool.
    const std::pair<const char*, BottomBarItem> bar[] = {
        {"sidebarBottomBarShowsProfile", kBottomBarProfile},
        {"sidebarBottomBarShowsDownloads", kBottomBarDownloads},
        {"sidebarBottomBarShowsFeedback", kBottomBarFeedback},
        {"sidebarBottomBarShowsChat", kBottomBarChat},
        {"sidebarBottomBarShowsArchive", kBottomBarArchive},
        {"topBarShowsChat", kBottomBarTopBarChat}};
    for (const auto& [name, item] : bar) {
      if (std::optional<bool> on = a.GetOptionalBool(name)) {
        p.SetBottomBarShows(item, *on);
        changed = true;
      }
    }
    std::optional<bool> player = a.GetOptionalBool("sidebarMediaPlayerEnabled");
    const std::string* presentation = a.FindString("sidebarMediaPresentationMode");
    // One setter takes both values, so the one not given is filled from the current data: sending
    // only sidebarMediaPlayerEnabled false keeps the presentation mode as it is.
    if (player || presentation) {
      p.SetSidebarMediaPlayer(player.value_or(p.data().sidebar_media_player_enabled),
                              presentation ? *presentation
                                           : p.data().sidebar_media_presentation_mode);
      changed = true;
    }
    apply_bool("dimUnloadedTabIcons", &IxoPreferences::SetDimUnloadedTabIcons);
    if (std::optional<int32_t> transparency = OptionalInt(context, "sidebarTransparency")) {
      p.SetSidebarTransparency(*transparency);
      changed = true;
    }
    apply_bool("translucentFrame", &IxoPreferences::SetTranslucentFrame);
    apply_bool("pageMargin", &IxoPreferences::SetPageMargin);
    if (const std::string* position = a.FindString("sidebarSpaceStripPosition")) {
      // An unknown word ends the call with a failure here and for windowMaterial, whereas an
      // unknown newTabBehavior is merely passed over.
      if (*position != "bottom" && *position != "top") return IxoVerbResult::Make(false);
      p.SetSpaceStripAtBottom(*position == "bottom");
      changed = true;
    }
    if (const std::string* material = a.FindString("windowMaterial")) {
      if (*material != "mica" && *material != "acrylic") return IxoVerbResult::Make(false);
      p.SetUsesMica(*material == "mica");
      changed = true;
    }
    apply_bool("restoreLastSession", &IxoPreferences::SetRestoreLastSession);
    if (std::optional<int32_t> days = OptionalInt(context, "historyRetentionDays")) {
      // From origin 1 the connection also needs the kHost access bit. This is tested before the
      // value, so a caller without it gets this error even for a number that would be refused
      // anyway.
      if (context.origin == 1 && !(context.connection.access & ixo_access::kHost)) {
        return IxoVerbResult::Error(IxoVerbErrorCode::kTestRigOnly);
      }
      // Only these four values pass; 60, for example, fails the call.
      if (*days != 0 && *days != 30 && *days != 90 && *days != 360) {
        return IxoVerbResult::Make(false);
      }
      if (ixo_framework::IxoFramework* framework = windows_.context().framework) {
        framework->SetHistoryRetentionDays(*days);
      }
      changed = true;
    }
    // Switches automatic peeking along with peeking itself. It must stay ahead of
    // autoPeekViewEnabled below so that an explicit value wins: peekViewEnabled true with
    // autoPeekViewEnabled false ends with peeking on and automatic peeking off.
    if (std::optional<bool> peek = a.GetOptionalBool("peekViewEnabled")) {
      p.SetPeekViewEnabled(*peek);
      p.SetAutoPeekViewEnabled(*peek);
      changed = true;
    }
    apply_bool("autoPeekViewEnabled", &IxoPreferences::SetAutoPeekViewEnabled);
    apply_bool("autoPeekSameSiteLinksEnabled", &IxoPreferences::SetAutoPeekSameSiteLinksEnabled);
    if (const std::string* size = a.FindString("peekPanelSize")) {
      p.SetPeekPanelSize(*size);
      changed = true;
    }
    apply_bool("openKioskOnCtrlAltClick", &IxoPreferences::SetOpenKioskOnCommandOptionClick);
    apply_bool("openExternalLinksInKiosk", &IxoPreferences::SetOpenExternalLinksInKiosk);
    apply_bool("newTabsAtTop", &IxoPreferences::SetNewTabsAtTop);
    if (const std::string* behavior = a.FindString("newTabBehavior")) {
      if (*behavior == "newTabPage" || *behavior == "omnibox") {
        p.SetCommandTMode(*behavior == "omnibox" ? 1 : 0);
        changed = true;
      }
    }
    // Applied before `section`, so a single call can turn developer mode on and then select its
    // section.
    apply_bool("developerMode", &IxoPreferences::SetDeveloperModeEnabled);
    if (const std::string* section = a.FindString("section")) {
      IxoSettingsWindow* window = OpenSettingsWindowOf(windows_);
      // SelectSection stands last because it acts on the window: it runs only if the window is
      // open and the section is allowed. A section that is not selected leaves `changed` as it
      // was.
      if (window && (*section != "developer" || p.data().developer_mode_enabled) &&
          window->SelectSection(*section)) {
        changed = true;
      }
    }
    // Both members below need a profile to act on; without profileId they are ignored.
    if (const std::string* profile = a.FindString("profileId")) {
      ixo_framework::IxoFramework* framework = windows_.context().framework;
      if (const std::string* keyword = a.FindString("searchEngine")) {
        if (framework && framework->SetDefaultSearchEngine(profile->c_str(), keyword->c_str())) {
          changed = true;
        }
        // Runs whether or not the framework took the keyword, so an open settings window is
        // rebuilt in both cases.
        RefreshSettingsWindow();
      }
      if (const std::string* folder = a.FindString("downloadDirectory")) {
        if (framework && framework->SetDownloadDirectory(profile->c_str(), folder->c_str())) {
          changed = true;
        }
        RefreshSettingsWindow();
      }
    }
    base::DictValue answer;
    // Read after the last setter has run, and sent even when nothing was changed.
    SetSharedMembers(p.data(), answer);
    answer.Set("historyRetentionDays", HistoryRetentionDays());
    IxoSettingsWindow* window = OpenSettingsWindowOf(windows_);
    answer.Set("section", window ? window->section() : std::string());
    return IxoVerbResult::Make(changed, std::move(answer));
  }

  IxoVerbResult SettingsOpen(const IxoVerbContext&) {
    windows_.OpenSettingsWindow();
    // Asked for only after the window was told to open; a null handle is what turns the answer
    // into a failure.
    const HWND hwnd = windows_.context().services.settings_window().Handle();
    base::DictValue answer;
    // The answer carries numbers as doubles, and a pointer cannot be cast to one directly, hence
    // the step through intptr_t.
    answer.Set("hwnd", static_cast<double>(reinterpret_cast<intptr_t>(hwnd)));
    return IxoVerbResult::Make(hwnd != nullptr, std::move(answer));
  }

 private:
  IxoPreferences& prefs() { return windows_.context().preferences; }

  static std::optional<int32_t> OptionalInt(const IxoVerbContext& context, const char* name) {
    return context.args.GetOptionalInt(name);
  }

  // Gives 0 without a framework, which is also one of the values that settings.set accepts.
  int HistoryRetentionDays() {
    ixo_framework::IxoFramework* framework = windows_.context().framework;
    return framework ? framework->HistoryRetentionDays() : 0;
  }

  base::DictValue ThemeState() {
    base::DictValue state;
    state.Set("themeId", prefs().data().current_theme_id);
    state.Set("appearance", AppearanceName(prefs().data().user_appearance_choice));
    // Taken from the palette in use, because the choice "system" alone does not tell whether the
    // colours are dark.
    state.Set("dark", prefs().Palette().dark);
    return state;
  }

  // The window of a present, non-zero `windowId`, else the first with a handle.
  IxoShellWindow* ShellForLayout(const IxoVerbContext& context) {
    const ShellTable& table = windows_.context().shell_table;
    std::optional<double> id = context.args.GetOptionalDouble("windowId");
    // The id is cut to a whole number first, so 0.5 counts as 0 and leads to the search below.
    if (id && static_cast<int64_t>(*id) != 0) {
      // An id that does not resolve gives null instead of falling back to another window, so the
      // sidebar of a window the caller did not name stays untouched.
      return dynamic_cast<IxoShellWindow*>(table.Resolve(static_cast<int64_t>(*id)));
    }
    for (IxoHostedShell* shell : table.All()) {
      // The first shell with a handle settles the result, even if the cast then gives null.
      if (shell->window_handle()) return dynamic_cast<IxoShellWindow*>(shell);
    }
    return nullptr;
  }

  void RefreshSettingsWindow() {
    // Does nothing while the settings window is closed or hidden.
    if (IxoSettingsWindow* window = OpenSettingsWindowOf(windows_)) window->RebuildAndRepaint();
  }

  IxoWindowsController& windows_;
};

}  // namespace

void RegisterSettingsVerbs(IxoControlDispatcher& dispatcher, IxoWindowsController& windows) {
  auto verbs = std::make_shared<SettingsVerbs>(windows);
  using Method = IxoVerbResult (SettingsVerbs::*)(const IxoVerbContext&);
  const std::pair<const char*, Method> table[] = {
      {"agentSpace.layout.get", &SettingsVerbs::LayoutGet},
      {"agentSpace.layout.set", &SettingsVerbs::LayoutSet},
      {"agentSpace.theme.get", &SettingsVerbs::ThemeGet},
      {"agentSpace.theme.set", &SettingsVerbs::ThemeSet},
      {"agentSpace.settings.get", &SettingsVerbs::SettingsGet},
      {"agentSpace.settings.set", &SettingsVerbs::SettingsSet},
      {"agentSpace.settings.open", &SettingsVerbs::SettingsOpen},
  };
  // The lambda copies the shared pointer and the method pointer, so the local table may go out of
  // scope once the loop is done.
  for (const auto& [name, method] : table) {
    (void)RegisterRegistryVerb(dispatcher, name, [verbs, method](const IxoVerbContext& c) {
      return ((*verbs).*method)(c);
    });
  }
}

}  // namespace ixo_client
