/*
 * Checks how the preferences record is turned into JSON and back, both directly and through the
 * store's file. One helper builds a record of non-default values and another compares two records
 * field by field; the round-trip tests are made of these two. A table of small JSON texts covers
 * what reading does with unknown names, wrong types and values out of range. The last test saves,
 * loads, resets and saves again through separate stores, so that what it finds can only have come
 * from the file. A preference added to the record needs a line in both helpers, or the round trips
 * will not notice when it is lost.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_preferences.h"
#include "ixo_stores_test_util.h"

namespace ixo_client {
namespace {

using ixo_stores_test::ReadJsonFile;
using ixo_test::TempDir;
using ixo_test::WriteFileBytes;

// RECT is a plain Windows struct without operator==, so the four edges are compared by hand.
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right &&
         a.bottom == b.bottom;
}

// A record in which every field read from the file differs from its default.
IxoPreferencesData EveryMemberChanged() {
  // The values must also be ones the reader accepts. An unknown theme id, for example, is read
  // back as "pure", and the round trip would then fail although nothing was lost.
  IxoPreferencesData d;
  d.layout_mode = kIxoShellLayoutComfortable;
  // Width and height have to be above zero together: with a height of 0 the writer leaves out
  // both.
  d.settings_window_width = 900;
  d.settings_window_height = 700;
  d.sidecar_pane_width = 450;
  // Each entry is a lookup rectangle followed by a frame. Negative coordinates are valid, since
  // Windows places monitors left of or above the primary one there.
  d.shell_frames = {{{1, 2, 300, 400}, {5, 6, 310, 410}},
                    {{-50, -40, 20, 30}, {-60, -45, 25, 35}}};
  d.current_theme_id = "coral";
  d.user_appearance_choice = 2;
  d.saturation = 77;
  // The file holds this as the boolean openNewTabPageOnCmdT, where false corresponds to 1.
  d.command_t_mode = 1;
  d.always_show_url_path = true;
  d.show_tab_previews = false;
  d.show_open_tab_indicators = true;
  d.dim_unloaded_tab_icons = false;
  d.keep_pinned_tabs_loaded = false;
  // Filled by position, as are bottom_bar and reader below. Reordering the struct's fields would
  // move these values to other fields without a compile error if the types still match.
  d.site_preview = {false, false, true, false, true, false};
  d.bottom_bar = {false, true, false, true, true, false};
  d.double_click_to_close_tabs = true;
  d.tab_switcher_includes_all_spaces = true;
  d.directional_tab_closing_enabled = false;
  d.group_tabs_opened_from_links = true;
  d.new_tabs_at_top = true;
  d.collapsed_bookmark_roots = {"s2", "s1"};
  d.sidebar_transparency = 12;
  d.translucent_frame = false;
  d.page_margin = true;
  d.space_strip_at_bottom = true;
  d.window_material = "mica";
  d.peek_view_enabled = false;
  d.auto_peek_view_enabled = false;
  d.auto_peek_same_site_links_enabled = true;
  d.peek_panel_size = "medium";
  d.open_kiosk_on_command_option_click = false;
  d.open_external_links_in_kiosk = true;
  d.kiosk_auto_archive_interval = 30;
  // Too large for a 32-bit integer, whose maximum is 2147483647, so a narrowing anywhere on the
  // way shows up as a different number.
  d.kiosk_auto_archive_enabled_at = 1700000000123;
  // The backslash has to be escaped in the file's text and restored on reading.
  d.save_for_later_folder = "D:\\Saved";
  d.save_for_later_profile_folders = {{"p1", "E:\\One"}, {"p2", "E:\\Two"}};
  d.auto_save_on_site_actions = true;
  d.restore_last_session = false;
  d.always_show_bookmark_bar = true;
  d.show_bookmark_bar_on_new_tab_page = false;
  // The font size must lie within 15 to 39, the limits applied on reading; 24 comes back
  // unchanged.
  d.reader = {24, "wide", "sepia", "mono", "loose", "wider", false, false};
  d.app_language_preference = "de-DE";
  d.developer_mode_enabled = true;
  d.cdp_agent_access_enabled = true;
  d.agent_user_space_operations_enabled = true;
  d.agent_space_auto_view = true;
  d.agent_disallowed_profile_ids = {"b", "a", "b"};
  d.agent_only_profile_ids = {"agent"};
  d.agent_fallback_profile_id = "agent";
  d.test_rig = true;
  // The record keeps the scope as an int while the file spells it as a name. kApp is used because
  // an unrecognised name is read as kProfile, which would hide a failed lookup.
  d.pinned_tab_scope = static_cast<int>(PinnedScope::kApp);
  d.analytics_enabled = true;
  d.guest_mode_enabled = true;
  d.login_phase = 4;
  d.suppress_close_incognito_space_warning = true;
  d.auto_picture_in_picture_mode = "parked";
  d.sidebar_media_player_enabled = false;
  d.sidebar_media_presentation_mode = "alwaysCompact";
  d.selection_tint_enabled = false;
  d.skip_onboarding = true;
  return d;
}

// Fields are compared one at a time so that a failure names the preference concerned.
void ExpectSameFileFields(const IxoPreferencesData& a, const IxoPreferencesData& b) {
  EXPECT_EQ(a.layout_mode, b.layout_mode);
  EXPECT_EQ(a.settings_window_width, b.settings_window_width);
  EXPECT_EQ(a.settings_window_height, b.settings_window_height);
  EXPECT_EQ(a.sidecar_pane_width, b.sidecar_pane_width);
  // The sizes must match before the loop indexes both lists. ASSERT_EQ returns from this helper
  // only, so after a mismatch the remaining fields go unchecked while the calling test carries on.
  ASSERT_EQ(a.shell_frames.size(), b.shell_frames.size());
  for (size_t i = 0; i < a.shell_frames.size(); ++i) {
    EXPECT_TRUE(SameRect(a.shell_frames[i].lookup, b.shell_frames[i].lookup));
    EXPECT_TRUE(SameRect(a.shell_frames[i].frame, b.shell_frames[i].frame));
  }
  EXPECT_EQ(a.current_theme_id, b.current_theme_id);
  EXPECT_EQ(a.user_appearance_choice, b.user_appearance_choice);
  EXPECT_EQ(a.saturation, b.saturation);
  EXPECT_EQ(a.command_t_mode, b.command_t_mode);
  EXPECT_EQ(a.always_show_url_path, b.always_show_url_path);
  EXPECT_EQ(a.show_tab_previews, b.show_tab_previews);
  EXPECT_EQ(a.show_open_tab_indicators, b.show_open_tab_indicators);
  EXPECT_EQ(a.dim_unloaded_tab_icons, b.dim_unloaded_tab_icons);
  EXPECT_EQ(a.keep_pinned_tabs_loaded, b.keep_pinned_tabs_loaded);
  EXPECT_TRUE(a.site_preview == b.site_preview);
  EXPECT_EQ(a.bottom_bar.shows_profile, b.bottom_bar.shows_profile);
  EXPECT_EQ(a.bottom_bar.shows_downloads, b.bottom_bar.shows_downloads);
  EXPECT_EQ(a.bottom_bar.shows_feedback, b.bottom_bar.shows_feedback);
  EXPECT_EQ(a.bottom_bar.shows_chat, b.bottom_bar.shows_chat);
  EXPECT_EQ(a.bottom_bar.shows_archive, b.bottom_bar.shows_archive);
  EXPECT_EQ(a.bottom_bar.top_bar_shows_chat, b.bottom_bar.top_bar_shows_chat);
  EXPECT_EQ(a.double_click_to_close_tabs, b.double_click_to_close_tabs);
  EXPECT_EQ(a.tab_switcher_includes_all_spaces, b.tab_switcher_includes_all_spaces);
  EXPECT_EQ(a.directional_tab_closing_enabled, b.directional_tab_closing_enabled);
  EXPECT_EQ(a.group_tabs_opened_from_links, b.group_tabs_opened_from_links);
  EXPECT_EQ(a.new_tabs_at_top, b.new_tabs_at_top);
  EXPECT_EQ(a.collapsed_bookmark_roots, b.collapsed_bookmark_roots);
  EXPECT_EQ(a.sidebar_transparency, b.sidebar_transparency);
  EXPECT_EQ(a.translucent_frame, b.translucent_frame);
  EXPECT_EQ(a.page_margin, b.page_margin);
  EXPECT_EQ(a.space_strip_at_bottom, b.space_strip_at_bottom);
  EXPECT_EQ(a.window_material, b.window_material);
  EXPECT_EQ(a.peek_view_enabled, b.peek_view_enabled);
  EXPECT_EQ(a.auto_peek_view_enabled, b.auto_peek_view_enabled);
  EXPECT_EQ(a.auto_peek_same_site_links_enabled, b.auto_peek_same_site_links_enabled);
  EXPECT_EQ(a.peek_panel_size, b.peek_panel_size);
  EXPECT_EQ(a.open_kiosk_on_command_option_click, b.open_kiosk_on_command_option_click);
  EXPECT_EQ(a.open_external_links_in_kiosk, b.open_external_links_in_kiosk);
  EXPECT_EQ(a.kiosk_auto_archive_interval, b.kiosk_auto_archive_interval);
  EXPECT_EQ(a.kiosk_auto_archive_enabled_at, b.kiosk_auto_archive_enabled_at);
  EXPECT_EQ(a.save_for_later_folder, b.save_for_later_folder);
  EXPECT_EQ(a.save_for_later_profile_folders, b.save_for_later_profile_folders);
  EXPECT_EQ(a.auto_save_on_site_actions, b.auto_save_on_site_actions);
  EXPECT_EQ(a.restore_last_session, b.restore_last_session);
  EXPECT_EQ(a.always_show_bookmark_bar, b.always_show_bookmark_bar);
  EXPECT_EQ(a.show_bookmark_bar_on_new_tab_page, b.show_bookmark_bar_on_new_tab_page);
  EXPECT_TRUE(a.reader == b.reader);
  EXPECT_EQ(a.app_language_preference, b.app_language_preference);
  EXPECT_EQ(a.developer_mode_enabled, b.developer_mode_enabled);
  EXPECT_EQ(a.cdp_agent_access_enabled, b.cdp_agent_access_enabled);
  EXPECT_EQ(a.agent_user_space_operations_enabled, b.agent_user_space_operations_enabled);
  EXPECT_EQ(a.agent_space_auto_view, b.agent_space_auto_view);
  EXPECT_EQ(a.agent_disallowed_profile_ids, b.agent_disallowed_profile_ids);
  EXPECT_EQ(a.agent_only_profile_ids, b.agent_only_profile_ids);
  EXPECT_EQ(a.agent_fallback_profile_id, b.agent_fallback_profile_id);
  EXPECT_EQ(a.test_rig, b.test_rig);
  EXPECT_EQ(a.pinned_tab_scope, b.pinned_tab_scope);
  EXPECT_EQ(a.analytics_enabled, b.analytics_enabled);
  EXPECT_EQ(a.guest_mode_enabled, b.guest_mode_enabled);
  EXPECT_EQ(a.login_phase, b.login_phase);
  EXPECT_EQ(a.suppress_close_incognito_space_warning,
            b.suppress_close_incognito_space_warning);
  EXPECT_EQ(a.auto_picture_in_picture_mode, b.auto_picture_in_picture_mode);
  EXPECT_EQ(a.sidebar_media_player_enabled, b.sidebar_media_player_enabled);
  EXPECT_EQ(a.sidebar_media_presentation_mode, b.sidebar_media_presentation_mode);
  EXPECT_EQ(a.selection_tint_enabled, b.selection_tint_enabled);
  EXPECT_EQ(a.skip_onboarding, b.skip_onboarding);
}

// Parses the text and reads it into a default record. A bad member must not make FromJson() fail,
// so success is expected for all texts passed here.
IxoPreferencesData Read(const std::string& text) {
  std::optional<base::DictValue> json = ParseJsonDict(text, 0, 200);
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns one. If parsing fails, the caller gets the defaults and the text is printed.
  EXPECT_TRUE(json.has_value()) << text;
  IxoPreferencesData data;
  if (json) {
    EXPECT_TRUE(IxoPreferencesData::FromJson(*json, data));
  }
  return data;
}

TEST(IxoPreferencesDataTest, EveryMemberSurvivesAWriteAndRead) {
  IxoPreferencesData original = EveryMemberChanged();
  base::DictValue json = IxoPreferencesData::ToJson(original);
  IxoPreferencesData read;
  ASSERT_TRUE(IxoPreferencesData::FromJson(json, read));
  ExpectSameFileFields(original, read);
  // Writing the read record again must give the same JSON. This also catches a member that is
  // written but is not compared in the helper.
  EXPECT_TRUE(IxoPreferencesData::ToJson(read) == json);
}

TEST(IxoPreferencesDataTest, EveryMemberSurvivesTheStoreFile) {
  TempDir dir;
  IxoPreferencesStore store;
  // The path is a directory; the store puts its own file, IxoPreferences.json, inside it.
  store.SetPath(dir.path());
  IxoPreferencesData original = EveryMemberChanged();
  // Unlike the direct round trip, this one passes through JSON text, so escaping and number
  // formatting take part as well.
  ASSERT_TRUE(store.Save(original));
  IxoPreferencesData loaded;
  ASSERT_EQ(store.Load(loaded), JsonFileLoadResult::kLoaded);
  ExpectSameFileFields(original, loaded);
}

TEST(IxoPreferencesDataTest, EveryWrittenMemberIsOneTheWriterOwns) {
  // Two records are needed because the set of written members depends on the values: the settings
  // window's size, for one, appears only when both sides are above zero.
  for (const IxoPreferencesData& d : {IxoPreferencesData(), EveryMemberChanged()}) {
    for (const auto& [key, value] : IxoPreferencesData::ToJson(d)) {
      EXPECT_TRUE(IxoPreferencesData::IsWrittenMember(key)) << key;
    }
  }
  // Names the writer does not own must answer false. The last test shows the purpose: a member set
  // by a newer build stays in the file across a save.
  EXPECT_FALSE(IxoPreferencesData::IsWrittenMember("schema"));
  EXPECT_FALSE(IxoPreferencesData::IsWrittenMember("someFutureMember"));
}

TEST(IxoPreferencesDataTest, ReadRulesClampNormaliseAndRefuse) {
  // Each case pairs a JSON text with a check on the resulting record. Members not named in the
  // text keep their defaults, which several checks rely on.
  struct Case {
    const char* json;
    std::function<void(const IxoPreferencesData&)> check;
  };
  const Case cases[] = {
      {R"({"IxoCurrentThemeId":"default"})",
       [](const auto& d) { EXPECT_EQ(d.current_theme_id, "pure"); }},
      {R"({"IxoCurrentThemeId":"mint"})",
       [](const auto& d) { EXPECT_EQ(d.current_theme_id, "mint"); }},
      {R"({"IxoCurrentThemeId":"nope"})",
       [](const auto& d) { EXPECT_EQ(d.current_theme_id, "pure"); }},
      {R"({"IxoUserAppearanceChoice":2})",
       [](const auto& d) { EXPECT_EQ(d.user_appearance_choice, 2); }},
      {R"({"IxoUserAppearanceChoice":7})",
       [](const auto& d) { EXPECT_EQ(d.user_appearance_choice, 0); }},
      {R"({"IxoUserAppearanceChoice":-1})",
       [](const auto& d) { EXPECT_EQ(d.user_appearance_choice, 0); }},
      {R"({"openNewTabPageOnCmdT":false})",
       [](const auto& d) { EXPECT_EQ(d.command_t_mode, 1); }},
      {R"({"sidebarTransparency":150})",
       [](const auto& d) { EXPECT_EQ(d.sidebar_transparency, 100); }},
      {R"({"sidebarTransparency":-5})",
       [](const auto& d) { EXPECT_EQ(d.sidebar_transparency, 0); }},
      {R"({"saturation":150})",
       [](const auto& d) { EXPECT_EQ(d.saturation, 150); }},
      {R"({"settingsWindowWidth":900,"settingsWindowHeight":0})",
       [](const auto& d) {
         // The half-valid size is read as it stands, 900 by 0, but is not written back: one usable
         // side is not enough to restore a window.
         EXPECT_EQ(d.settings_window_width, 900);
         EXPECT_EQ(d.settings_window_height, 0);
         base::DictValue out = IxoPreferencesData::ToJson(d);
         EXPECT_EQ(out.Find("settingsWindowWidth"), nullptr);
         EXPECT_EQ(out.Find("settingsWindowHeight"), nullptr);
       }},
      {R"({"settingsWindowWidth":-3,"sidecarPaneWidth":0})",
       [](const auto& d) {
         // A negative width is raised to 0. There is no matching upper limit for the sidecar pane:
         // the next case keeps 5000.
         EXPECT_EQ(d.settings_window_width, 0);
         EXPECT_EQ(d.sidecar_pane_width, 0);
       }},
      {R"({"sidecarPaneWidth":5000})",
       [](const auto& d) { EXPECT_EQ(d.sidecar_pane_width, 5000); }},
      {R"({"sidebarSpaceStripPosition":"Bottom"})",
       [](const auto& d) { EXPECT_FALSE(d.space_strip_at_bottom); }},
      {R"({"sidebarSpaceStripPosition":"bottom"})",
       [](const auto& d) { EXPECT_TRUE(d.space_strip_at_bottom); }},
      {R"({"windowMaterial":"glass","peekPanelSize":"huge"})",
       [](const auto& d) {
         // Names outside the known set fall back to a fixed choice instead of being kept as text.
         EXPECT_EQ(d.window_material, "acrylic");
         EXPECT_EQ(d.peek_panel_size, "large");
       }},
      {R"({"layoutMode":"Balanced","IxoPinnedTabScope":"everywhere"})",
       [](const auto& d) {
         // Names are matched with their case: "Balanced" is unknown and gives the performance
         // layout, while "balanced" in the next case is accepted.
         EXPECT_EQ(d.layout_mode, kIxoShellLayoutPerformance);
         EXPECT_EQ(d.pinned_tab_scope, static_cast<int>(PinnedScope::kProfile));
       }},
      {R"({"layoutMode":"balanced","IxoPinnedTabScope":"space"})",
       [](const auto& d) {
         EXPECT_EQ(d.layout_mode, kIxoShellLayoutBalanced);
         EXPECT_EQ(d.pinned_tab_scope, static_cast<int>(PinnedScope::kSpace));
       }},
      {R"({"appLanguagePreference":"system"})",
       [](const auto& d) {
         // "system" is not kept as a language tag. The record has its own value for it, and the
         // writer turns that value back into "system".
         EXPECT_EQ(d.app_language_preference, "");
         EXPECT_EQ(*IxoPreferencesData::ToJson(d).FindString("appLanguagePreference"),
                   "system");
       }},
      {R"({"appLanguagePreference":"fr-CA"})",
       [](const auto& d) { EXPECT_EQ(d.app_language_preference, "fr-CA"); }},
      {R"({"IxoSaveForLaterProfileFolders":{"a":"","":"X:\\f","c":3,"d":"Y:\\g"}})",
       [](const auto& d) {
         // Folder entries are judged singly: the number under "c" is dropped and the valid "d" is
         // still kept.
         EXPECT_EQ(d.save_for_later_profile_folders,
                   (std::map<std::string, std::string>{{"d", "Y:\\g"}}));
       }},
      {R"({"IxoReaderFontSize":12,"IxoReaderTheme":"neon"})",
       [](const auto& d) {
         // A size below the range is raised to 15, whereas an unknown theme name has no nearest
         // value and takes the default.
         EXPECT_EQ(d.reader.font_size, 15);
         EXPECT_EQ(d.reader.theme, "matchBrowser");
       }},
      {R"({"IxoReaderFontSize":60,"IxoReaderWidth":"full","IxoReaderShowsImages":0})",
       [](const auto& d) {
         // 60 is lowered to 39. The 0 given for the image switch is a number and not a boolean, so
         // it does not turn images off.
         EXPECT_EQ(d.reader.font_size, 39);
         EXPECT_EQ(d.reader.width, "full");
         EXPECT_TRUE(d.reader.shows_images);
       }},
      {R"({"kioskAutoArchiveEnabledAt":1700000000123.9})",
       [](const auto& d) {
         // The fraction is cut off, not rounded: .9 would otherwise give ...124. In the next case
         // 1e300 does not fit in 64 bits and is read as 0 instead of being converted, which C++
         // leaves undefined.
         EXPECT_EQ(d.kiosk_auto_archive_enabled_at, 1700000000123LL);
       }},
      {R"({"kioskAutoArchiveEnabledAt":1e300})",
       [](const auto& d) { EXPECT_EQ(d.kiosk_auto_archive_enabled_at, 0); }},
      {R"({"showTabPreviews":"false","saturation":12.0,"testRig":1})",
       [](const auto& d) {
         // Types are not converted: the text "false", the number 12.0 and the number 1 are all
         // refused for these members, and the defaults true, 10 and false remain.
         EXPECT_TRUE(d.show_tab_previews);
         EXPECT_EQ(d.saturation, 10);
         EXPECT_FALSE(d.test_rig);
       }},
      {R"({"IxoAgentOnlyProfileIds":["a",1,"a",null,"b"]})",
       [](const auto& d) {
         // Entries that are not strings are skipped, but order and duplicates stay as in the file.
         // This list is a vector and nothing sorts it.
         EXPECT_EQ(d.agent_only_profile_ids, (std::vector<std::string>{"a", "a", "b"}));
       }},
      {R"({"SidebarCollapsedBookmarkRootSpaceIds":["z","a",false,"z"]})",
       [](const auto& d) {
         // This member is a set, so the second "z" disappears and the order in the file does not
         // matter.
         EXPECT_EQ(d.collapsed_bookmark_roots, (std::set<std::string>{"a", "z"}));
       }},
      {R"({"sitePreview":{"gmail":false,"enabled":"no"}})",
       [](const auto& d) {
         // The nested object is read member by member: gmail is taken, the text for enabled is
         // refused, and notion, which is absent, stays true.
         EXPECT_FALSE(d.site_preview.gmail);
         EXPECT_TRUE(d.site_preview.enabled);
         EXPECT_TRUE(d.site_preview.notion);
       }},
      {R"({"autoPictureInPictureMode":"Off","sidebarMediaPresentationMode":"alwaysExpanded"})",
       [](const auto& d) {
         // The unknown "Off" becomes "normal" without affecting the valid member beside it.
         EXPECT_EQ(d.auto_picture_in_picture_mode, "normal");
         EXPECT_EQ(d.sidebar_media_presentation_mode, "alwaysExpanded");
       }},
  };
  for (const Case& c : cases) {
    // Adds the case's JSON to any failure message; the line number inside a check would not show
    // which input was read.
    SCOPED_TRACE(c.json);
    c.check(Read(c.json));
  }
}

TEST(IxoPreferencesDataTest, ShellFramesSkipInvalidEntriesAndKeepAtMostSixteen) {
  // Three invalid entries come first: one too short, one with text among its eight numbers, and
  // one whose second rectangle has no width, as left and right are both 5.
  std::string text = R"({"shellFrames":[[1,2,3],[0,0,10,10,0,0,"x",10],)"
                     R"([0,0,10,10,5,0,5,10],)";
  for (int i = 0; i < 20; ++i) {
    // The text so far already ends in a comma, so the first entry of the loop must not add
    // another.
    if (i) text += ",";
    text += "[" + std::to_string(i) + ",0," + std::to_string(i + 10) +
            ",10,0,0,100,100]";
  }
  text += "]}";
  IxoPreferencesData d = Read(text);
  // The invalid entries use up none of the 16 places.
  ASSERT_EQ(d.shell_frames.size(), 16u);
  EXPECT_EQ(d.shell_frames.front().lookup.left, 0);
  // Of the 20 valid entries, numbered by their left edge, the first 16 are kept, so the last one
  // is 15 and entries 16 to 19 are dropped.
  EXPECT_EQ(d.shell_frames.back().lookup.left, 15);
}

TEST(IxoPreferencesDataTest, ResetMembersDoNotComeBackAfterTheNextStart) {
  TempDir dir;
  IxoPreferencesData data = EveryMemberChanged();
  {
    // This store lives only in the inner scope, so the one used later has to take its values from
    // the file.
    IxoPreferencesStore store;
    store.SetPath(dir.path());
    ASSERT_TRUE(store.Save(data));
  }
  // A newer build's member sits in the file too.
  base::DictValue file = ReadJsonFile(dir.Child(L"IxoPreferences.json"));
  // Added by editing the file directly, because the record has no field that could carry it.
  file.Set("memberOfANewerBuild", "keep me");
  std::string text;
  ASSERT_TRUE(WriteJson(file, &text));
  WriteFileBytes(dir.Child(L"IxoPreferences.json"), text);

  IxoPreferencesStore store;
  store.SetPath(dir.path());
  // The file is loaded before the save, as at a normal start, and only then are the members reset.
  ASSERT_EQ(store.Load(data), JsonFileLoadResult::kLoaded);
  data.agent_fallback_profile_id.clear();
  data.save_for_later_folder.clear();
  data.save_for_later_profile_folders.clear();
  data.kiosk_auto_archive_interval = 0;
  data.kiosk_auto_archive_enabled_at = 0;
  data.shell_frames.clear();
  data.sidecar_pane_width = 0;
  // Saving keeps members it does not own, so it cannot simply replace the file. An owned member
  // that the writer now leaves out must still be removed, or the old value, such as the pane width
  // of 450, would return at the next start.
  ASSERT_TRUE(store.Save(data));

  // A third store with a new record: neither can remember the old values, so anything that returns
  // was still in the file.
  IxoPreferencesStore next_start;
  next_start.SetPath(dir.path());
  IxoPreferencesData reloaded;
  ASSERT_EQ(next_start.Load(reloaded), JsonFileLoadResult::kLoaded);
  EXPECT_EQ(reloaded.agent_fallback_profile_id, "");
  EXPECT_EQ(reloaded.save_for_later_folder, "");
  EXPECT_TRUE(reloaded.save_for_later_profile_folders.empty());
  EXPECT_EQ(reloaded.kiosk_auto_archive_interval, 0);
  EXPECT_EQ(reloaded.kiosk_auto_archive_enabled_at, 0);
  EXPECT_TRUE(reloaded.shell_frames.empty());
  EXPECT_EQ(reloaded.sidecar_pane_width, 0);
  base::DictValue saved = ReadJsonFile(dir.Child(L"IxoPreferences.json"));
  // FindString() gives null when the member is absent, so this check must come before the value is
  // dereferenced.
  ASSERT_NE(saved.FindString("memberOfANewerBuild"), nullptr);
  EXPECT_EQ(*saved.FindString("memberOfANewerBuild"), "keep me");
}

}  // namespace
}  // namespace ixo_client
