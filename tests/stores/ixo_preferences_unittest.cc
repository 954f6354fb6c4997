/*
 * Drives the preferences object through its setters, getters, Load and Save, and checks three
 * effects side by side: the value held, the run of the hook given to the constructor, and the
 * change id sent to observers. The shared fixture counts hooks and records ids, so a silent
 * change, a signalled change and a refused call can be told apart. Account tests first load the
 * preferences from a temporary base directory and then bind an account storage, whose width and
 * shortcuts take the place of those held before. Where persistence matters, a fresh object reads
 * the files again. Thread ownership is checked in child processes, because a call from a second
 * thread ends the process.
 */
#include "ixo_preferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ixo_account_storage.h"
#include "ixo_folio_folder.h"
#include "ixo_i18n.h"
#include "ixo_stores_test_util.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using ixo_stores_test::LogCapture;
using ixo_stores_test::ReadJsonFile;
using ixo_test::FileExists;
using ixo_test::ReadFileBytes;
using ixo_test::TempDir;
using ixo_test::WriteFileBytes;

// The palette the toolkit builds for these settings.
IxoPalette PaletteFor(const char* theme, int appearance, int saturation) {
  IxoPalette palette;
  // Built from the toolkit functions alone, so the expected palette does not depend on anything
  // the preferences object has cached.
  MakePalette(&palette, FindTheme(theme), appearance, saturation);
  return palette;
}

// Compares member by member, so a member added to IxoPalette goes unnoticed by these tests until
// it is added here. All three gradient entries are compared whatever stopCount says, so entries
// beyond the count have to match as well.
bool SamePalette(const IxoPalette& a, const IxoPalette& b) {
  return a.background == b.background &&
         a.backgroundStrong == b.backgroundStrong &&
         a.card == b.card &&
         a.raised == b.raised &&
         a.hover == b.hover &&
         a.pressed == b.pressed &&
         a.surfaceHover == b.surfaceHover &&
         a.surfacePressed == b.surfacePressed &&
         a.text == b.text &&
         a.textSecondary == b.textSecondary &&
         a.textTertiary == b.textTertiary &&
         a.border == b.border &&
         a.divider == b.divider &&
         a.surface == b.surface &&
         a.accent == b.accent &&
         a.ink == b.ink &&
         a.frameBackground == b.frameBackground &&
         a.onAccent == b.onAccent &&
         a.accentHover == b.accentHover &&
         a.danger == b.danger &&
         a.dangerHover == b.dangerHover &&
         a.warning == b.warning &&
         a.error == b.error &&
         a.shade == b.shade &&
         a.popupBackground == b.popupBackground &&
         a.sunken == b.sunken &&
         a.borderStrong == b.borderStrong &&
         a.accentWash == b.accentWash &&
         a.hoverAlt == b.hoverAlt &&
         a.pressedAlt == b.pressedAlt &&
         a.stopCount == b.stopCount &&
         a.noise == b.noise &&
         a.dark == b.dark &&
         a.gradient[0] == b.gradient[0] && a.gradient[1] == b.gradient[1] &&
         a.gradient[2] == b.gradient[2];
}

// Keeps the ids in arrival order, which lets a test compare the whole sequence with one vector and
// so catch extra or reordered notifications too.
class RecordingObserver : public IxoPreferencesObserver {
 public:
  void OnPreferencesChanged(IxoPreferencesChange change) override {
    ids.push_back(static_cast<int>(change));
    // Runs after the id is recorded, so a callback that looks at ids already sees the notification
    // it is being called for.
    if (on_change) on_change();
  }
  std::vector<int> ids;
  std::function<void()> on_change;
};

// Gives each test a fresh preferences object holding its defaults, with no Load and so no file
// behind it unless the test loads one.
class IxoPreferencesTest : public testing::Test {
 protected:
  IxoPreferencesTest() : prefs_([this] { ++hooks_; }) {
    prefs_.AddObserver(&observer_);
  }
  // Forgets the calls seen so far but leaves the preference values and on_change alone, so later
  // checks count only what follows.
  void ClearCalls() {
    hooks_ = 0;
    observer_.ids.clear();
  }

  // Declared before prefs_ on purpose: members are destroyed in reverse order, so the counter and
  // the observer that prefs_ refers to outlive it.
  int hooks_ = 0;
  RecordingObserver observer_;
  IxoPreferences prefs_;
};

// Each case has to pass a value that differs from the default, because an equal value would run no
// hook and send no id. A new setter that stores, hooks and signals in the usual way needs only a
// new row.
TEST_F(IxoPreferencesTest, EachSetterStoresHooksAndSendsItsIdOnceOnlyOnChange) {
  struct Case {
    const char* name;
    std::function<void(IxoPreferences&)> set;
    int id;  // -1: none sent
    // Reads the value back through a getter or data(), which shows what was really kept when the
    // setter clamps its argument.
    std::function<bool(const IxoPreferences&)> stored;
  };
  // Ids are shared by related setters; 18, for example, covers transparency, the translucent
  // frame, the page margin and mica. Three rows go out of range: saturation 150 is kept as 100,
  // transparency -20 as 0, and pane width 800 is answered as 600. As the same raw value is passed
  // twice, the setter must compare after clamping: comparing 150 with the held 100 would look like
  // a second change.
  const Case cases[] = {
      {"layout", [](auto& p) { p.SetLayoutMode(kIxoShellLayoutBalanced); }, 1,
       [](auto& p) { return p.LayoutMode() == kIxoShellLayoutBalanced; }},
      {"theme", [](auto& p) { p.SetCurrentThemeId("iris"); }, 3,
       [](auto& p) { return p.CurrentThemeId() == "iris"; }},
      {"appearance", [](auto& p) { p.SetUserAppearanceChoice(2); }, 3,
       [](auto& p) { return p.UserAppearanceChoice() == 2; }},
      {"saturation", [](auto& p) { p.SetSaturation(150); }, 4,
       [](auto& p) { return p.Saturation() == 100; }},
      {"ctrl+t", [](auto& p) { p.SetCommandTMode(1); }, 5,
       [](auto& p) { return p.IsCommandTAlternate(); }},
      {"url path", [](auto& p) { p.SetAlwaysShowUrlPath(true); }, 6,
       [](auto& p) { return p.AlwaysShowUrlPath(); }},
      {"previews", [](auto& p) { p.SetShowTabPreviews(false); }, 7,
       [](auto& p) { return !p.ShowTabPreviews(); }},
      {"indicators", [](auto& p) { p.SetShowOpenTabIndicators(true); }, 8,
       [](auto& p) { return p.ShowOpenTabIndicators(); }},
      {"dim", [](auto& p) { p.SetDimUnloadedTabIcons(false); }, 9,
       [](auto& p) { return !p.DimUnloadedTabIcons(); }},
      {"switcher", [](auto& p) { p.SetTabSwitcherIncludesAllSpaces(true); }, 10,
       [](auto& p) { return p.TabSwitcherIncludesAllSpaces(); }},
      {"double click", [](auto& p) { p.SetDoubleClickToCloseTabs(true); }, 10,
       [](auto& p) { return p.DoubleClickToCloseTabs(); }},
      {"directional", [](auto& p) { p.SetDirectionalTabClosingEnabled(false); }, 10,
       [](auto& p) { return !p.DirectionalTabClosingEnabled(); }},
      {"group links", [](auto& p) { p.SetGroupTabsOpenedFromLinks(true); }, 11,
       [](auto& p) { return p.GroupTabsOpenedFromLinks(); }},
      {"top", [](auto& p) { p.SetNewTabsAtTop(true); }, 12,
       [](auto& p) { return p.NewTabsAtTop(); }},
      {"pinned loaded", [](auto& p) { p.SetKeepPinnedTabsLoaded(false); }, 13,
       [](auto& p) { return !p.KeepPinnedTabsLoaded(); }},
      {"site preview",
       [](auto& p) {
         // Only linear is moved away from the struct's defaults, so this one member has to be
         // enough for the setter to see a change.
         SitePreviewSettings s;
         s.linear = false;
         p.SetSitePreviewSettings(s);
       },
       14, [](auto& p) { return !p.data().site_preview.linear; }},
      {"bottom bar", [](auto& p) { p.SetBottomBarShows(kBottomBarArchive, true); }, 15,
       [](auto& p) { return p.BottomBarShows(kBottomBarArchive); }},
      {"strip", [](auto& p) { p.SetSpaceStripAtBottom(true); }, 16,
       [](auto& p) { return p.SpaceStripAtBottom(); }},
      {"collapsed", [](auto& p) { p.SetBookmarkRootCollapsed("s1", true); }, 17,
       [](auto& p) { return p.IsBookmarkRootCollapsed("s1"); }},
      {"transparency", [](auto& p) { p.SetSidebarTransparency(-20); }, 18,
       [](auto& p) { return p.SidebarTransparency() == 0; }},
      {"translucent", [](auto& p) { p.SetTranslucentFrame(false); }, 18,
       [](auto& p) { return !p.TranslucentFrame(); }},
      {"margin", [](auto& p) { p.SetPageMargin(true); }, 18,
       [](auto& p) { return p.PageMargin(); }},
      {"mica", [](auto& p) { p.SetUsesMica(true); }, 18,
       [](auto& p) { return p.UsesMica(); }},
      {"peek", [](auto& p) { p.SetPeekViewEnabled(false); }, 19,
       [](auto& p) { return !p.data().peek_view_enabled; }},
      {"auto peek", [](auto& p) { p.SetAutoPeekViewEnabled(false); }, 19,
       [](auto& p) { return !p.data().auto_peek_view_enabled; }},
      {"same site", [](auto& p) { p.SetAutoPeekSameSiteLinksEnabled(true); }, 19,
       [](auto& p) { return p.data().auto_peek_same_site_links_enabled; }},
      {"peek size", [](auto& p) { p.SetPeekPanelSize("small"); }, 20,
       [](auto& p) { return p.data().peek_panel_size == "small"; }},
      {"kiosk click", [](auto& p) { p.SetOpenKioskOnCommandOptionClick(false); }, 21,
       [](auto& p) { return !p.data().open_kiosk_on_command_option_click; }},
      {"kiosk links", [](auto& p) { p.SetOpenExternalLinksInKiosk(true); }, 21,
       [](auto& p) { return p.data().open_external_links_in_kiosk; }},
      {"restore", [](auto& p) { p.SetRestoreLastSession(false); }, 22,
       [](auto& p) { return !p.data().restore_last_session; }},
      {"bookmark bar", [](auto& p) { p.SetAlwaysShowBookmarkBar(true); }, 23,
       [](auto& p) { return p.AlwaysShowBookmarkBar(); }},
      {"ntp bar", [](auto& p) { p.SetShowBookmarkBarOnNewTabPage(false); }, 23,
       [](auto& p) { return !p.ShowBookmarkBarOnNewTabPage(); }},
      {"developer", [](auto& p) { p.SetDeveloperModeEnabled(true); }, 27,
       [](auto& p) { return p.data().developer_mode_enabled; }},
      {"cdp", [](auto& p) { p.SetCdpAgentAccessEnabled(true); }, 28,
       [](auto& p) { return p.CdpAgentAccessEnabled(); }},
      {"auto view", [](auto& p) { p.SetAgentSpaceAutoView(true); }, 29,
       [](auto& p) { return p.AgentSpaceAutoView(); }},
      {"user spaces", [](auto& p) { p.SetAgentUserSpaceOperationsEnabled(true); }, 30,
       [](auto& p) { return p.data().agent_user_space_operations_enabled; }},
      {"refuse profile", [](auto& p) { p.SetAgentAllowedInProfile("p", false); }, 30,
       [](auto& p) { return !p.IsAgentAllowedProfile("p"); }},
      {"analytics", [](auto& p) { p.SetAnalyticsEnabled(true); }, 31,
       [](auto& p) { return p.data().analytics_enabled; }},
      {"scope", [](auto& p) { p.SetPinnedTabScope(PinnedScope::kSpace); }, 32,
       [](auto& p) { return p.data().pinned_tab_scope == 0; }},
      {"incognito warning",
       [](auto& p) { p.SetSuppressCloseIncognitoSpaceWarning(true); }, 33,
       [](auto& p) { return p.SuppressCloseIncognitoSpaceWarning(); }},
      {"pip", [](auto& p) { p.SetAutoPictureInPictureMode("off"); }, 33,
       [](auto& p) { return p.data().auto_picture_in_picture_mode == "off"; }},
      {"tint", [](auto& p) { p.SetSelectionTintEnabled(false); }, 33,
       [](auto& p) { return !p.data().selection_tint_enabled; }},
      {"folder", [](auto& p) { p.SetSaveForLaterFolder("Q:\\x"); }, 34,
       [](auto& p) { return p.SaveForLaterFolder() == "Q:\\x"; }},
      {"folder for", [](auto& p) { p.SetSaveForLaterFolderFor("p", "Q:\\y"); }, 34,
       [](auto& p) { return p.EffectiveSaveForLaterFolder("p") == "Q:\\y"; }},
      {"auto save", [](auto& p) { p.SetAutoSaveOnSiteActions(true); }, 34,
       [](auto& p) { return p.data().auto_save_on_site_actions; }},
      {"media", [](auto& p) { p.SetSidebarMediaPlayer(true, "alwaysCompact"); }, 35,
       [](auto& p) {
         // The player is already enabled by default, so the mode is the part that changes in this
         // case.
         return p.data().sidebar_media_presentation_mode == "alwaysCompact";
       }},
      {"guest", [](auto& p) { p.SetGuestModeEnabled(true); }, 0,
       [](auto& p) { return p.data().guest_mode_enabled; }},
      {"sidecar", [](auto& p) { p.SetSidecarPaneWidth(800); }, -1,
       [](auto& p) { return p.SidecarPaneWidth() == 600; }},
      {"settings size", [](auto& p) { p.SetSettingsWindowSize(800, 600); }, -1,
       [](auto& p) {
         // Starting from zero makes sure that the sizes come from the getter and not from
         // leftovers, and the bool result tells whether a size has been stored.
         int w = 0, h = 0;
         return p.SettingsWindowSize(&w, &h) && w == 800 && h == 600;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Locals are used in place of the fixture's members so that each case starts from the
    // defaults, untouched by earlier rows. They are declared before prefs, which refers to both.
    int hooks = 0;
    RecordingObserver observer;
    IxoPreferences prefs([&hooks] { ++hooks; });
    prefs.AddObserver(&observer);
    c.set(prefs);
    EXPECT_TRUE(c.stored(prefs));
    EXPECT_EQ(hooks, 1);
    // Comparing the whole vector also fails on an extra id, not just on a missing or wrong one.
    EXPECT_EQ(observer.ids, c.id < 0 ? std::vector<int>{} : std::vector<int>{c.id});
    // Repeating the same call must change nothing, so both counts stay where the first call left
    // them.
    c.set(prefs);
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(observer.ids.size(), c.id < 0 ? 0u : 1u);
  }
}

// Every call here breaks one rule, such as an enum value outside its range, an unknown name, a
// zero width or an empty profile id. A refused call must leave the old value and run neither hook
// nor observer.
TEST_F(IxoPreferencesTest, SetterArgumentsOutsideTheirRangesAreRefused) {
  prefs_.SetLayoutMode(static_cast<IxoShellLayoutMode>(7));
  prefs_.SetCommandTMode(5);
  prefs_.SetPinnedTabScope(static_cast<PinnedScope>(-1));
  prefs_.SetPeekPanelSize("Large");
  prefs_.SetSidebarMediaPlayer(false, "tiny");
  prefs_.SetAutoPictureInPictureMode("PARKED");
  prefs_.SetSettingsWindowSize(0, 500);
  prefs_.SetSaveForLaterFolderFor("", "Z:\\");
  // The frame runs from x 5 to x 5, so it has no width and is refused, although the engine
  // rectangle is a proper one.
  prefs_.RememberShellFrame({}, RECT{0, 0, 10, 10}, RECT{5, 0, 5, 10});
  EXPECT_EQ(prefs_.LayoutMode(), kIxoShellLayoutPerformance);
  EXPECT_FALSE(prefs_.IsCommandTAlternate());
  EXPECT_EQ(prefs_.data().pinned_tab_scope, 1);
  EXPECT_EQ(prefs_.data().peek_panel_size, "large");
  // The refusal covers the whole call: false came with the unknown mode "tiny", and the enabled
  // flag still keeps its default of true.
  EXPECT_TRUE(prefs_.data().sidebar_media_player_enabled);
  EXPECT_EQ(prefs_.data().auto_picture_in_picture_mode, "normal");
  EXPECT_TRUE(prefs_.data().shell_frames.empty());
  // Also covers the refused window size and the empty profile id, which are not read back above.
  EXPECT_EQ(hooks_, 0);
  EXPECT_TRUE(observer_.ids.empty());

  // An out-of-range appearance is normalised as the file reader does.
  prefs_.SetUserAppearanceChoice(2);
  // The choice is moved to 2 first because 0 is the default; otherwise the fallback from 9 to 0
  // could not be told from a refused call.
  prefs_.SetUserAppearanceChoice(9);
  EXPECT_EQ(prefs_.UserAppearanceChoice(), 0);
}

TEST_F(IxoPreferencesTest, ThemeResolvesThroughTheBuiltInsAndRebuildsThePalette) {
  prefs_.SetCurrentThemeId("default");
  prefs_.SetCurrentThemeId("unknown");
  EXPECT_EQ(hooks_, 0);  // both resolve to the stored "pure"
  // Shows the starting point for the steps below: theme "pure", appearance 0 and saturation 10.
  // Each later step changes one setting and expects the other two to be carried over into the new
  // palette.
  EXPECT_TRUE(SamePalette(prefs_.Palette(), PaletteFor("pure", 0, 10)));
  prefs_.SetCurrentThemeId("amber");
  EXPECT_TRUE(SamePalette(prefs_.Palette(), PaletteFor("amber", 0, 10)));
  prefs_.SetUserAppearanceChoice(2);
  EXPECT_TRUE(SamePalette(prefs_.Palette(), PaletteFor("amber", 2, 10)));
  prefs_.SetUserAppearanceChoice(1);
  EXPECT_TRUE(SamePalette(prefs_.Palette(), PaletteFor("amber", 1, 10)));
  prefs_.SetSaturation(90);
  EXPECT_TRUE(SamePalette(prefs_.Palette(), PaletteFor("amber", 1, 90)));
  // The three settings each change the palette, so a missed rebuild shows.
  EXPECT_FALSE(SamePalette(PaletteFor("amber", 2, 10), PaletteFor("amber", 1, 10)));
  EXPECT_FALSE(SamePalette(PaletteFor("amber", 1, 90), PaletteFor("amber", 1, 10)));
  EXPECT_FALSE(SamePalette(PaletteFor("amber", 0, 10), PaletteFor("pure", 0, 10)));
}

// The second rectangle is the key an entry is looked up by, and the third is the frame handed
// back. The first names the key the same window had before, and is empty when there is none.
TEST_F(IxoPreferencesTest, ShellFramesAreRememberedReplacedAndCapped) {
  RECT frame{0, 0, 500, 500};
  for (int i = 0; i < 17; ++i) {
    // Seventeen distinct keys go in, with left edges 0 to 16, which is one more than the list
    // holds.
    prefs_.RememberShellFrame({}, RECT{i, 0, i + 100, 100}, frame);
  }
  ASSERT_EQ(prefs_.data().shell_frames.size(), 16u);
  RECT found{};
  // The first key recorded has dropped out to make room, while the latest one, with left edge 16,
  // is still found.
  EXPECT_FALSE(prefs_.FindShellFrame(RECT{0, 0, 100, 100}, &found));
  EXPECT_TRUE(prefs_.FindShellFrame(RECT{16, 0, 116, 100}, &found));
  EXPECT_EQ(found.right, 500);

  // The same engine window moved: its previous entry is replaced.
  int hooks = hooks_;
  prefs_.RememberShellFrame(RECT{16, 0, 116, 100}, RECT{30, 30, 130, 130},
                            RECT{1, 1, 9, 9});
  EXPECT_EQ(prefs_.data().shell_frames.size(), 16u);
  // This is the check that proves the replacement. The size alone would not, since a full list
  // stays at 16 even when a new entry pushes out an old one.
  EXPECT_FALSE(prefs_.FindShellFrame(RECT{16, 0, 116, 100}, &found));
  EXPECT_TRUE(prefs_.FindShellFrame(RECT{30, 30, 130, 130}, &found));
  EXPECT_EQ(hooks_, hooks + 1);
  // Recording the front entry again changes nothing.
  prefs_.RememberShellFrame({}, RECT{30, 30, 130, 130}, RECT{1, 1, 9, 9});
  EXPECT_EQ(hooks_, hooks + 1);
  // Frames are saved through the hook but announced to nobody, so observers hear nothing in this
  // whole test.
  EXPECT_TRUE(observer_.ids.empty());
}

// The clamp is checked on values read from a file, which never passed through the setter.
TEST_F(IxoPreferencesTest, SidecarWidthAnswersDefaultAndClampsStoredValues) {
  TempDir dir;
  // A stored 0 means that no width was chosen and is answered with the default 400, so it must be
  // caught before clamping, which would turn it into 300. The other pairs show the limits: 800
  // becomes 600 and 120 becomes 300. The first element spells out std::pair so that the type of
  // the list can be deduced.
  for (auto [stored, answer] : {std::pair{0, 400}, {800, 600}, {120, 300}}) {
    WriteFileBytes(dir.Child(L"IxoPreferences.json"),
                   "{\"schema\":1,\"sidecarPaneWidth\":" + std::to_string(stored) + "}");
    IxoPreferences prefs(nullptr);
    prefs.Load(dir.path());
    EXPECT_EQ(prefs.SidecarPaneWidth(), answer) << stored;
  }
}

TEST_F(IxoPreferencesTest, AutoArchiveIntervalInSecondsSwitchesItOn) {
  // A negative interval counts as on, and its sign is kept. As the setting was off before, the
  // second argument, 5000, becomes the start time.
  prefs_.SetKioskAutoArchiveInterval(-30, 5000);
  EXPECT_EQ(prefs_.data().kiosk_auto_archive_interval, -30);
  EXPECT_EQ(prefs_.data().kiosk_auto_archive_enabled_at, 5000);
}

TEST_F(IxoPreferencesTest, AutoArchiveIntervalKeepsItsStartTimeWhileOn) {
  prefs_.SetKioskAutoArchiveInterval(30, 1000);
  EXPECT_EQ(prefs_.data().kiosk_auto_archive_enabled_at, 1000);
  // Going from 30 to 60 changes the interval while it is on, so the start time stays 1000 and does
  // not move to 2000. Restarting it here would put off the archiving with each change.
  prefs_.SetKioskAutoArchiveInterval(60, 2000);
  EXPECT_EQ(prefs_.data().kiosk_auto_archive_enabled_at, 1000);
  EXPECT_EQ(prefs_.data().kiosk_auto_archive_interval, 60);
  // The interval is already 60, so this call does nothing; its 3000 is not taken as a start time,
  // and it is missing from the counts below.
  prefs_.SetKioskAutoArchiveInterval(60, 3000);
  // Zero switches the interval off and clears the start time as well, so that switching it on
  // again begins from a new time.
  prefs_.SetKioskAutoArchiveInterval(0, 4000);
  EXPECT_EQ(prefs_.data().kiosk_auto_archive_interval, 0);
  EXPECT_EQ(prefs_.data().kiosk_auto_archive_enabled_at, 0);
  EXPECT_EQ(observer_.ids, (std::vector<int>{21, 21, 21}));
  EXPECT_EQ(hooks_, 3);
}

TEST_F(IxoPreferencesTest, DocumentsFolderIsStoredAsEmptyAndStillAnswered) {
  std::string documents = FolioDocumentsFolder();
  // Stops the test here if the folder cannot be found, because the checks below would mean nothing
  // with an empty path.
  ASSERT_FALSE(documents.empty());
  // Moves the setting away from its default first, so that choosing the documents folder next is a
  // real change and is signalled.
  prefs_.SetSaveForLaterFolder("Q:\\elsewhere");
  prefs_.SetSaveForLaterFolder(documents);
  // The empty string stands for the documents folder: the path is worked out when it is asked for
  // and is not fixed in the record.
  EXPECT_EQ(prefs_.data().save_for_later_folder, "");
  EXPECT_EQ(prefs_.SaveForLaterFolder(), documents);
  // A profile without a folder of its own falls back to the general one.
  EXPECT_EQ(prefs_.EffectiveSaveForLaterFolder("none"), documents);
  prefs_.SetSaveForLaterFolderFor("p", "Q:\\p");
  // An empty folder for a known profile takes its own choice away again. That is a change too,
  // which makes it the fourth 34 below.
  prefs_.SetSaveForLaterFolderFor("p", "");
  EXPECT_EQ(prefs_.SaveForLaterFolderFor("p"), "");
  EXPECT_EQ(observer_.ids, (std::vector<int>{34, 34, 34, 34}));
}

TEST_F(IxoPreferencesTest, LanguageChoiceActsOnEveryCallAndSignalsARealSwitch) {
  // A catalogue with a second language, so the choice can really switch.
  I18nSetSystemLanguagesForTesting(std::vector<std::string>{"en-US"});
  I18nLoadCatalogTextForTesting(
      R"({"locales":["en","de"],"strings":{"k":{"en":"Key","de":"Schluessel"}}})");
  // With the system language pinned to en-US, "de" is both a choice and a real switch, so two ids
  // arrive: 24 for the call and 25 for the switch, in that order.
  prefs_.SetAppLanguage("de");
  EXPECT_EQ(observer_.ids, (std::vector<int>{24, 25}));
  EXPECT_EQ(prefs_.AppLanguage(), "de");
  EXPECT_EQ(prefs_.data().app_language_preference, "de");
  ClearCalls();
  // The same choice again still runs the hook and sends 24, unlike the setters that drop an equal
  // value. Only 25 is held back, as the language in use did not change.
  prefs_.SetAppLanguage("de");
  EXPECT_EQ(observer_.ids, (std::vector<int>{24}));
  EXPECT_EQ(hooks_, 1);
  prefs_.SetAppLanguage("");
  EXPECT_EQ(prefs_.data().app_language_preference, "");
  // The languages and the catalogue belong to the whole process, so both are put back for the
  // tests that follow. The checks above are EXPECT and not ASSERT, so a failed one does not skip
  // this.
  I18nSetSystemLanguagesForTesting(std::nullopt);
  I18nLoadCatalogFileForTesting();
}

TEST_F(IxoPreferencesTest, ReaderSettingsAreStoredOnEveryCallWithoutAnId) {
  ReaderSettings settings;
  settings.typeface = "mono";
  prefs_.SetReaderSettings(settings);
  // An equal value is not filtered out here: the second call runs the hook again, which gives the
  // count of 2.
  prefs_.SetReaderSettings(settings);
  EXPECT_EQ(prefs_.data().reader.typeface, "mono");
  EXPECT_EQ(hooks_, 2);
  EXPECT_TRUE(observer_.ids.empty());
}

TEST_F(IxoPreferencesTest, ReaderSettingsOutsideTheReaderRulesAreNotKept) {
  ReaderSettings settings;
  settings.font_size = 99;
  settings.theme = "neon";
  settings.width = "wide";
  prefs_.SetReaderSettings(settings);
  // Each member is corrected on its own: size 99 comes down to 39 and the unknown theme becomes
  // "matchBrowser", while the valid width "wide" is kept.
  EXPECT_EQ(prefs_.data().reader.font_size, 39);
  EXPECT_EQ(prefs_.data().reader.theme, "matchBrowser");
  EXPECT_EQ(prefs_.data().reader.width, "wide");
}

TEST_F(IxoPreferencesTest, BottomBarItemsOutsideTheTableAnswerShownAndChangeNothing) {
  // The value is cast from outside the table at both ends, 6 above and -1 below, so the lookup has
  // to check its range before it uses the item.
  EXPECT_TRUE(prefs_.BottomBarShows(static_cast<BottomBarItem>(6)));
  EXPECT_TRUE(prefs_.BottomBarShows(static_cast<BottomBarItem>(-1)));
  prefs_.SetBottomBarShows(static_cast<BottomBarItem>(6), false);
  EXPECT_EQ(hooks_, 0);
  // Items inside the table answer with their own defaults, and these differ: the archive is hidden
  // and the top bar chat is shown.
  EXPECT_FALSE(prefs_.BottomBarShows(kBottomBarArchive));
  EXPECT_TRUE(prefs_.BottomBarShows(kBottomBarTopBarChat));
}

TEST_F(IxoPreferencesTest, ObserverAddedDuringANotificationWaitsForTheNextOne) {
  RecordingObserver late;
  observer_.on_change = [&] {
    // The id is recorded before this runs, so a size of 1 means the first notification. The test
    // keeps the second one from adding the same observer again.
    if (observer_.ids.size() == 1) prefs_.AddObserver(&late);
  };
  prefs_.SetNewTabsAtTop(true);
  EXPECT_TRUE(late.ids.empty());
  // Set back to false so that there is a second change to send; this is the first one that reaches
  // the late observer.
  prefs_.SetNewTabsAtTop(false);
  EXPECT_EQ(late.ids, (std::vector<int>{12}));
}

TEST_F(IxoPreferencesTest, UnreadableFileKeepsSettersWorkingButRefusesSaves) {
  TempDir dir;
  std::wstring file = dir.Child(L"IxoPreferences.json");
  WriteFileBytes(file, "{\"schema\":1,\"saturation\":55}");
  // A share mode of 0 refuses every other open while this handle exists, so the Load below finds
  // the file present but cannot read it.
  HANDLE lock = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  prefs_.Load(dir.path());
  // The lock is gone before Save is called, so the refusal below comes from the failed load being
  // remembered and not from the file still being locked.
  CloseHandle(lock);
  // The default 10 is in force and not the 55 in the file. Saving now would replace settings that
  // were never read, which is what the refusal prevents.
  EXPECT_EQ(prefs_.Saturation(), 10);
  prefs_.SetSaturation(30);
  EXPECT_EQ(hooks_, 1);
  EXPECT_FALSE(prefs_.Save());
  EXPECT_EQ(ReadFileBytes(file), "{\"schema\":1,\"saturation\":55}");
}

// Agent profile policy.

TEST_F(IxoPreferencesTest, ReservedNameIsAgentOnlyWhateverTheId) {
  EXPECT_TRUE(prefs_.IsAgentOnlyProfile("any", "Ixo Agent (reserved)"));
  EXPECT_TRUE(prefs_.IsAgentOnlyProfile("", "Ixo Agent (reserved)"));
  // The reserved name must match in case as well; with other letters the answer depends on the id
  // alone.
  EXPECT_FALSE(prefs_.IsAgentOnlyProfile("any", "ixo agent (reserved)"));
  EXPECT_FALSE(prefs_.IsAgentOnlyProfile("", "Work"));
  prefs_.MarkAgentOnlyProfile("a1", false);
  // Once the id is marked, the profile is agent-only under any name, even one that just failed to
  // match.
  EXPECT_TRUE(prefs_.IsAgentOnlyProfile("a1", "ixo agent (reserved)"));
}

TEST_F(IxoPreferencesTest, RefusingAProfileTwiceAppendsOnceAndAllowingRemovesAll) {
  LogCapture log;
  prefs_.SetAgentAllowedInProfile("p", false);
  prefs_.SetAgentAllowedInProfile("p", false);
  EXPECT_EQ(prefs_.data().agent_disallowed_profile_ids,
            std::vector<std::string>{"p"});
  EXPECT_EQ(hooks_, 1);
  EXPECT_TRUE(log.Contains("[IxoAgent] agent Spaces in profile p refused"));

  TempDir dir;
  // The file lists "q" twice, which the setter itself would not do, so that allowing "q" has to
  // remove every copy and not stop at the first. "x" must survive.
  WriteFileBytes(dir.Child(L"IxoPreferences.json"),
                 R"({"schema":1,"IxoAgentDisallowedProfileIds":["q","x","q"]})");
  IxoPreferences prefs(nullptr);
  prefs.Load(dir.path());
  prefs.SetAgentAllowedInProfile("q", true);
  EXPECT_EQ(prefs.data().agent_disallowed_profile_ids,
            std::vector<std::string>{"x"});
  // An empty id cannot be refused, so it is still answered as allowed.
  prefs.SetAgentAllowedInProfile("", false);
  EXPECT_TRUE(prefs.IsAgentAllowedProfile(""));
}

TEST_F(IxoPreferencesTest, MarkingAndRemovingAgentOnlyProfiles) {
  LogCapture log;
  prefs_.MarkAgentOnlyProfile("a", false);
  EXPECT_EQ(hooks_, 1);
  prefs_.MarkAgentOnlyProfile("a", false);
  EXPECT_EQ(hooks_, 1);
  // The profile is already in the agent-only list, but making it the dedicated one sets the
  // fallback id, so this counts as a change and runs the hook.
  prefs_.MarkAgentOnlyProfile("a", true);
  EXPECT_EQ(hooks_, 2);
  EXPECT_EQ(prefs_.data().agent_fallback_profile_id, "a");
  EXPECT_TRUE(log.Contains("[IxoAgent] profile a is agent-only (the dedicated agent profile)"));
  EXPECT_TRUE(observer_.ids.empty());

  // Removal has to clear both places, the list and the fallback id; an id left in either would
  // keep pointing at the removed profile.
  prefs_.RemoveAgentOnlyProfile("a");
  EXPECT_EQ(prefs_.data().agent_fallback_profile_id, "");
  EXPECT_TRUE(prefs_.data().agent_only_profile_ids.empty());
  EXPECT_EQ(hooks_, 3);
  // There is nothing left to remove, so the hook does not run again.
  prefs_.RemoveAgentOnlyProfile("a");
  EXPECT_EQ(hooks_, 3);
  EXPECT_FALSE(prefs_.IsAgentOnlyProfile("a", "Work"));
}

TEST_F(IxoPreferencesTest, ClearedDedicatedProfileStaysClearedAfterRestart) {
  TempDir dir;
  {
    IxoPreferences prefs(nullptr);
    prefs.Load(dir.path());
    prefs.MarkAgentOnlyProfile("agent", true);
    // Saved once with the profile set, so that the file really holds the id that the second save
    // has to take out again.
    ASSERT_TRUE(prefs.Save());
    prefs.RemoveAgentOnlyProfile("agent");
    ASSERT_TRUE(prefs.Save());
  }
  IxoPreferences next(nullptr);
  next.Load(dir.path());
  // "Work" is not the reserved name, so only what was read from the file can decide the answer.
  EXPECT_FALSE(next.IsAgentOnlyProfile("agent", "Work"));
}

TEST_F(IxoPreferencesTest, AgentSwitchesLogOnlyOnChange) {
  LogCapture log;
  prefs_.SetCdpAgentAccessEnabled(false);
  // Checked before anything is switched on, because the capture keeps every message and would
  // later contain this text.
  EXPECT_FALSE(log.Contains("agent control"));
  prefs_.SetCdpAgentAccessEnabled(true);
  prefs_.SetAgentUserSpaceOperationsEnabled(true);
  prefs_.SetAgentUserSpaceOperationsEnabled(false);
  EXPECT_TRUE(log.Contains("[IxoAgent] agent control enabled"));
  EXPECT_TRUE(log.Contains("[IxoAgent] agent access to user Spaces enabled"));
  EXPECT_TRUE(log.Contains("[IxoAgent] agent access to user Spaces disabled"));
  EXPECT_EQ(observer_.ids, (std::vector<int>{28, 30, 30}));
}

// Account-scoped values.

class IxoAccountScopedTest : public IxoPreferencesTest {
 protected:
  // Loading gives the preferences their base directory, under which accounts that are not bound
  // are found. It is done in SetUp because base_ belongs to this class and does not exist yet
  // while the parent's constructor runs.
  void SetUp() override { prefs_.Load(base_.path()); }

  // A loaded storage for `account` under the base directory.
  std::unique_ptr<IxoAccountStorage> Account(const std::string& account,
                                             const std::string& defaults,
                                             const std::string& shortcuts) {
    // The directory comes first and the files next, as Load reads them at the end. An empty text
    // writes no file at all, which is how a test gets an account without saved values.
    std::wstring dir = EnsureAccountDirectory(base_.path(), account);
    EXPECT_FALSE(dir.empty());
    if (!defaults.empty()) {
      WriteFileBytes(dir + L"\\defaults\\account_defaults.json", defaults);
    }
    if (!shortcuts.empty()) WriteFileBytes(dir + L"\\CustomShortcuts.json", shortcuts);
    auto storage = std::make_unique<IxoAccountStorage>();
    storage->Load(dir);
    return storage;
  }

  TempDir base_;
};

TEST_F(IxoAccountScopedTest, BindingClampsAndTruncatesTheSidebarWidth) {
  // Fractions are cut off and not rounded, so 320.9 gives 320. The limits are 193 and 500, which
  // is why 150 and 900.7 end up there.
  for (auto [stored, width] : {std::pair{"900.7", 500}, {"150", 193}, {"320.9", 320}}) {
    // The stored text is made part of the account name, so each round works in a directory of its
    // own.
    auto storage = Account(std::string("w") + stored,
                           std::string("{\"lastKnownSidebarWidth\":") + stored + "}", "");
    prefs_.LoadAccountScoped(storage.get());
    EXPECT_EQ(prefs_.LastKnownSidebarWidth(), width) << stored;
  }
  ClearCalls();
  auto same = Account("same", "{\"lastKnownSidebarWidth\":320}", "");
  // The last round left the width at 320, and this account holds 320 as well, so binding it
  // changes nothing and sends no id.
  prefs_.LoadAccountScoped(same.get());
  EXPECT_TRUE(observer_.ids.empty());
  // Binding null leaves the account, and the width returns to its default of 240.
  prefs_.LoadAccountScoped(nullptr);
  EXPECT_EQ(prefs_.LastKnownSidebarWidth(), 240);
  // Account values are not part of the preferences file, so binding does not run the hook that
  // asks for it to be saved.
  EXPECT_EQ(hooks_, 0);
}

TEST_F(IxoAccountScopedTest, CustomShortcutsFileIsParsedLeniently) {
  auto storage = Account("s", "",
                         R"([{"name":"newTab","vk":78,"ctrl":true},)"
                         R"({"vk":5},{"name":"print","vk":78.5,"alt":true},)"
                         R"({"name":"find","vk":70,"ctrl":true},)"
                         R"({"name":"find","vk":71,"ctrl":true},3])");
  prefs_.LoadAccountScoped(storage.get());
  // The whole set is announced with one id per binding and not one per shortcut.
  EXPECT_EQ(observer_.ids, (std::vector<int>{26}));
  EXPECT_EQ(prefs_.CommandForChord(0x4E, true, false, false), 1007);
  const auto& map = prefs_.data().custom_shortcuts;
  // Five entries and a bare number leave three names: the entry without a name and the 3 are
  // skipped, and the two "find" entries share one place.
  ASSERT_EQ(map.size(), 3u);
  // 78.5 is not a whole number, so vk becomes 0 while the rest of the entry, alt, is still kept.
  EXPECT_EQ(map.at("print"), (IxoShortcutChord{0, false, false, true}));
  // For a repeated name the later entry wins, so 71 replaces 70.
  EXPECT_EQ(map.at("find").vk, 71);

  ClearCalls();
  // Copying the file to another account gives an equal set, and sets are compared by content, so
  // the change of account alone sends nothing.
  auto same = Account("s2", "", ReadFileBytes(storage->directory() + L"\\CustomShortcuts.json"));
  prefs_.LoadAccountScoped(same.get());
  EXPECT_TRUE(observer_.ids.empty());
  auto guest = Account("guest", "", "");
  // This account has no shortcuts file, so the previous set must be dropped and not carried over,
  // and that loss is signalled.
  prefs_.LoadAccountScoped(guest.get());
  EXPECT_EQ(observer_.ids, (std::vector<int>{26}));
  EXPECT_FALSE(prefs_.HasCustomShortcuts());
}

TEST_F(IxoAccountScopedTest, ShortcutsFileThatIsNotAnArrayIsIgnoredAndOverwritten) {
  auto storage = Account("n", "", "{\"name\":\"newTab\"}");
  prefs_.LoadAccountScoped(storage.get());
  EXPECT_FALSE(prefs_.HasCustomShortcuts());
  // The file could be read, only its shape was wrong, so saving stays on and the new list replaces
  // the object.
  prefs_.SetCustomShortcut("newTab", 0x59, true, false, false);
  std::string written = ReadFileBytes(storage->directory() + L"\\CustomShortcuts.json");
  // The vk is written in decimal, so 0x59 appears as 89, and the members come out in alphabetical
  // order.
  EXPECT_EQ(written,
            R"([{"alt":false,"ctrl":true,"name":"newTab","shift":false,"vk":89}])");
}

TEST_F(IxoAccountScopedTest, UnreadableShortcutsFileStopsWritesForTheBinding) {
  auto storage = Account("locked", "", "[]");
  std::wstring file = storage->directory() + L"\\CustomShortcuts.json";
  HANDLE lock = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  LogCapture log;
  prefs_.LoadAccountScoped(storage.get());
  // Released before the setter is called, so the file stays untouched because of the remembered
  // read failure and not because of the lock.
  CloseHandle(lock);
  EXPECT_TRUE(prefs_.shortcuts_saves_off());
  EXPECT_TRUE(log.Contains("[IxoClient] shortcuts could not be read; saves off"));
  prefs_.SetCustomShortcut("newTab", 0x59, true, false, false);
  // The shortcut works in memory although nothing was written.
  EXPECT_EQ(prefs_.CommandForChord(0x59, true, false, false), 1007);
  EXPECT_EQ(ReadFileBytes(file), "[]");
}

TEST_F(IxoAccountScopedTest, SidebarWidthGoesToTheAccountNotThePreferencesFile) {
  auto storage = Account("a", "", "");
  prefs_.LoadAccountScoped(storage.get());
  ClearCalls();
  // Clamped to 500 before it is stored, so the getter, the account file and the observers agree on
  // the same width.
  prefs_.SetLastKnownSidebarWidth(1000);
  EXPECT_EQ(prefs_.LastKnownSidebarWidth(), 500);
  EXPECT_EQ(observer_.ids, (std::vector<int>{2}));
  EXPECT_EQ(hooks_, 0);
  // No Save is called in between: the setter itself has already brought the value to the account's
  // file, as a double.
  base::DictValue defaults =
      ReadJsonFile(storage->directory() + L"\\defaults\\account_defaults.json");
  EXPECT_EQ(defaults.FindDouble("lastKnownSidebarWidth"), 500.0);

  prefs_.LoadAccountScoped(nullptr);
  ClearCalls();
  // Without a bound account the width is still held and announced.
  prefs_.SetLastKnownSidebarWidth(300);
  EXPECT_EQ(prefs_.LastKnownSidebarWidth(), 300);
  EXPECT_EQ(observer_.ids, (std::vector<int>{2}));
}

TEST_F(IxoAccountScopedTest, LoginPhaseOfAnotherAccountReadsWithoutCreatingAndWritesWithCreating) {
  std::wstring other = AccountDirectoryPath(base_.path(), "other");
  // Reading an unknown account answers 0 and must leave no trace on disk, while the write below
  // creates its directories.
  EXPECT_EQ(prefs_.LoginPhaseFor("other"), 0);
  EXPECT_FALSE(FileExists(other));
  prefs_.SetLoginPhaseFor("other", 3);
  EXPECT_TRUE(FileExists(other + L"\\localDB"));
  EXPECT_EQ(prefs_.LoginPhaseFor("other"), 3);
  // The phase is also copied into the preferences record, although this account is not the bound
  // one. That copy is why the hook runs here.
  EXPECT_EQ(prefs_.data().login_phase, 3);
  EXPECT_EQ(hooks_, 1);
  EXPECT_EQ(observer_.ids, (std::vector<int>{0}));
  // The same phase again is not a change, and an empty account id is refused altogether.
  prefs_.SetLoginPhaseFor("other", 3);
  EXPECT_EQ(hooks_, 1);
  prefs_.SetLoginPhaseFor("", 5);
  EXPECT_EQ(prefs_.data().login_phase, 3);
}

TEST_F(IxoAccountScopedTest, AccountIdsCannotLeaveTheUsersDirectory) {
  std::wstring dir = AccountDirectoryPath(base_.path(), "..\\..\\evil:x/..");
  // 11 is the length of the part added to the base path, the separators included, so the cut lands
  // exactly where the account's own name begins.
  EXPECT_EQ(dir.substr(0, base_.path().size() + 11), base_.path() + L"\\Ixo\\users\\");
  // No separator may follow, so the id, with all its slashes and dots, has become one single
  // directory name.
  EXPECT_EQ(dir.find(L'\\', base_.path().size() + 11), std::wstring::npos);
  EXPECT_EQ(AccountDirectoryPath(L"B", ".."),
            L"B\\Ixo\\users\\" + Utf8ToWide(AccountDirectoryName("..")));
  // Searching with rfind from position 0 only tests the start of the name. An id of ".." must not
  // come out unchanged, since that would name the parent directory.
  EXPECT_EQ(AccountDirectoryName("..").rfind("._-", 0), 0u);
}

TEST_F(IxoAccountScopedTest, ProfileCardStyleUsesTheBoundStorageOrATemporaryOne) {
  auto storage = Account("bound", "", "");
  prefs_.LoadAccountScoped(storage.get());
  std::map<std::string, std::string> style{{"color", "blue"}};
  EXPECT_TRUE(prefs_.SetProfileCardStyleFor("bound", style));
  // Read from the storage object itself, which shows that the write went through the bound storage
  // and not through a second copy of the same account.
  EXPECT_EQ(storage->GetStringMap("profileCardStyle"), style);
  EXPECT_TRUE(prefs_.SetProfileCardStyleFor("elsewhere", style));
  // This account is not bound, so the value has to come back from what the call before left in
  // that account's directory.
  EXPECT_EQ(prefs_.ProfileCardStyleFor("elsewhere"), style);
  EXPECT_FALSE(prefs_.SetProfileCardStyleFor("", style));
  EXPECT_TRUE(prefs_.ProfileCardStyleFor("").empty());
  EXPECT_TRUE(observer_.ids.empty());
  EXPECT_EQ(hooks_, 0);
}

}  // namespace
}  // namespace ixo_client

namespace ixo_client {
namespace {

// The preferences, the store files and the account's defaults belong to the
// thread that first reached them: in the test programs a call from any other thread ends the
// process at once and names what was reached, before it can race the
// owner's saves.
TEST(IxoPreferencesThreadDeathTest, AnotherThreadReachingThePreferencesEndsTheProcess) {
  struct Owned {
    IxoPreferences prefs{nullptr};
    IxoPreferencesStore store;
    IxoPreferencesData record;
    IxoAccountStorage account;
  };
  struct Case {
    const char* what;
    // A plain function pointer is enough, because the lambdas capture nothing and get the objects
    // as their argument.
    void (*elsewhere)(Owned&);
    const char* message;
  };
  const Case cases[] = {
      {"a setter", [](Owned& o) { o.prefs.SetShowTabPreviews(true); },
       "IxoPreferences reached on thread"},
      {"a getter", [](Owned& o) { (void)o.prefs.CurrentThemeId(); },
       "IxoPreferences reached on thread"},
      {"a save", [](Owned& o) { (void)o.prefs.Save(); }, "IxoPreferences reached on thread"},
      {"a window frame looked up",
       [](Owned& o) {
         RECT frame{};
         (void)o.prefs.FindShellFrame(RECT{0, 0, 800, 600}, &frame);
       },
       "IxoPreferences reached on thread"},
      {"a window frame remembered",
       [](Owned& o) {
         o.prefs.RememberShellFrame(RECT{}, RECT{0, 0, 800, 600}, RECT{10, 10, 500, 400});
       },
       "IxoPreferences reached on thread"},
      {"the shortcut rows", [](Owned& o) { (void)o.prefs.ShortcutRows(); },
       "IxoPreferences reached on thread"},
      {"a shortcut's command",
       [](Owned& o) { (void)o.prefs.CommandForChord(0x54, true, false, false); },
       "IxoPreferences reached on thread"},
      {"the layout mode", [](Owned& o) { (void)o.prefs.LayoutMode(); },
       "IxoPreferences reached on thread"},
      {"a bottom bar item", [](Owned& o) { (void)o.prefs.BottomBarShows(kBottomBarChat); },
       "IxoPreferences reached on thread"},
      {"a collapsed bookmark root", [](Owned& o) { (void)o.prefs.IsBookmarkRootCollapsed("s"); },
       "IxoPreferences reached on thread"},
      {"an observer added",
       [](Owned& o) {
         struct Quiet : IxoPreferencesObserver {
           void OnPreferencesChanged(IxoPreferencesChange) override {}
         };
         // Static because AddObserver is given a bare pointer, which would otherwise point at a
         // local of this lambda.
         static Quiet quiet;
         o.prefs.AddObserver(&quiet);
       },
       "IxoPreferences reached on thread"},
      {"a store's save", [](Owned& o) { (void)o.store.Save(o.record); },
       "IxoPreferences.json reached on thread"},
      {"the account's defaults", [](Owned& o) { o.account.SetInt("loginPhase", 6); },
       "IxoAccountStorage reached on thread"},
  };
  // Windows reports a fast fail with this status. The cast is needed because the exit code is
  // compared as an int.
  const int kFastFail = static_cast<int>(STATUS_STACK_BUFFER_OVERRUN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The block runs in a child process. There the main thread uses each object first and so
    // becomes its owner; then the second thread makes the one call under test. Should that call
    // return, exit(0) ends the child with the wrong code and the case fails. The message is
    // matched against what the child wrote to stderr.
    EXPECT_EXIT(
        {
          TempDir dir;
          Owned owned;
          owned.prefs.Load(dir.path());
          owned.prefs.SetShowTabPreviews(false);
          owned.store.SetPath(dir.path());
          (void)owned.store.Load(owned.record);
          owned.account.Load(dir.path());
          owned.account.SetInt("loginPhase", 2);
          std::thread other([&] { c.elsewhere(owned); });
          other.join();
          std::exit(0);
        },
        testing::ExitedWithCode(kFastFail), c.message);
  }
}

TEST(IxoPreferencesPersistenceTest, ChangesSavedByTheOwnerAreThereAtTheNextStart) {
  TempDir dir;
  // futureMember is a name this code does not know. It is there to check that a load and a save
  // carry unknown members along and do not drop them.
  WriteFileBytes(dir.Child(L"IxoPreferences.json"),
                 R"({"schema":1,"IxoCurrentThemeId":"mint","futureMember":[1]})");
  {
    IxoPreferences prefs(nullptr);
    prefs.Load(dir.path());
    EXPECT_EQ(prefs.CurrentThemeId(), "mint");
    EXPECT_TRUE(SamePalette(prefs.Palette(), PaletteFor("mint", 0, 10)));
    prefs.SetPeekPanelSize("small");
    prefs.SetUserAppearanceChoice(2);
    // The save is called outright, because this object was built without a hook.
    ASSERT_TRUE(prefs.Save());
  }
  // The first object is gone by now, so everything checked below comes from the file.
  IxoPreferences prefs(nullptr);
  prefs.Load(dir.path());
  EXPECT_EQ(prefs.data().peek_panel_size, "small");
  EXPECT_EQ(prefs.UserAppearanceChoice(), 2);
  // Theme and appearance were stored separately, and the palette has to be rebuilt from both on
  // loading, with the saturation still at 10.
  EXPECT_TRUE(SamePalette(prefs.Palette(), PaletteFor("mint", 2, 10)));
  base::DictValue saved = ReadJsonFile(dir.Child(L"IxoPreferences.json"));
  EXPECT_NE(saved.FindList("futureMember"), nullptr);
}

}  // namespace
}  // namespace ixo_client
