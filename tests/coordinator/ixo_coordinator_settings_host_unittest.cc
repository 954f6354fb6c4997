// The coordinator's settings interface over this build's own neighbours and
// the stand-in engine: what each setter stores, which change it reports to
// the window's listener, and what it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ixo_built_in_coordinator.h"
#include "ixo_preferences.h"

namespace ixo_client {
namespace {

// Keeps the raw event numbers in arrival order. The tests empty the list through Forget, so what
// it holds is what the window's listener was told since the last Forget.
class RecordingListener final : public IxoSettingsWindowHost::Listener {
 public:
  void OnHostChanged(int event) override { events.push_back(event); }
  std::vector<int> events;
};

// The change ids the preferences report, in order.
class RecordingObserver final : public IxoPreferencesObserver {
 public:
  // The change is kept as a plain int so that the tables below can name it by number.
  void OnPreferencesChanged(IxoPreferencesChange change) override {
    changes.push_back(static_cast<int>(change));
  }
  std::vector<int> changes;
};

// Runs each test against a started coordinator, with one recorder on the settings host and one on
// the preferences. The member order matters: members are destroyed in reverse, so `listener_` goes
// before `built_` and `observer_` after it.
class CoordinatorSettingsHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    host().AddListener(&listener_);
    prefs().AddObserver(&observer_);
  }
  // The listener is destroyed before the coordinator, so it has to be taken off the host here;
  // otherwise the host would be left with a pointer to a dead object.
  void TearDown() override { host().RemoveListener(&listener_); }
  IxoSettingsWindowHost& host() { return built_.coordinator().settings_controller(); }
  IxoPreferences& prefs() { return built_.coordinator().preferences(); }
  // The preferences reported the change and the window heard of it.
  bool Heard(int change) const {
    // Both halves are needed: the observer tells which preference changed, while the listener gets
    // only kEventPreferences, whichever it was. This is a membership test, so extra changes or a
    // different order do not make it fail.
    return std::find(observer_.changes.begin(), observer_.changes.end(), change) !=
               observer_.changes.end() &&
           std::find(listener_.events.begin(), listener_.events.end(), kEventPreferences) !=
               listener_.events.end();
  }
  // Call it before the step under test. A change left from an earlier step would satisfy Heard
  // without cause, or break a check that nothing was reported.
  void Forget() {
    listener_.events.clear();
    observer_.changes.clear();
  }

  // Outlives the preferences, which cannot drop an observer.
  RecordingObserver observer_;
  BuiltInCoordinator built_;
  RecordingListener listener_;
};

// One setter call with the way to read its result back. The cases of a table share one
// coordinator, so each starts from the values the cases before it left.
struct TextCase {
  const char* what;
  std::function<void(IxoSettingsWindowHost&)> set;
  std::function<std::string(const IxoPreferences&)> read;
  // Held as a std::string, so a value taken from the preferences is copied when the table is built
  // and does not follow later changes.
  std::string want;  // the stored value after `set`
  int change;        // the change heard, 0 for none
};

TEST_F(CoordinatorSettingsHostTest, TextChoicesOutsideTheirSetChangeNothingAndNotifyNothing) {
  // The whole table is built before the first setter runs. The refused picture-in-picture and
  // media modes therefore expect the value from before the test, and a refused peek size expects
  // "large", the value it starts with. Each accepted case follows the refused one for the same
  // preference, which shows that the setter does work for a valid word.
  const TextCase cases[] = {
      {"peek size huge", [](auto& h) { h.SetPeekPanelSize("huge"); },
       [](const IxoPreferences& p) { return p.data().peek_panel_size; }, "large", 0},
      {"peek size small", [](auto& h) { h.SetPeekPanelSize("small"); },
       [](const IxoPreferences& p) { return p.data().peek_panel_size; }, "small", 20},
      {"pip sometimes", [](auto& h) { h.SetAutoPictureInPictureMode("sometimes"); },
       [](const IxoPreferences& p) { return p.data().auto_picture_in_picture_mode; },
       prefs().data().auto_picture_in_picture_mode, 0},
      {"pip off", [](auto& h) { h.SetAutoPictureInPictureMode("off"); },
       [](const IxoPreferences& p) { return p.data().auto_picture_in_picture_mode; }, "off", 33},
      {"media bogus", [](auto& h) { h.SetSidebarMediaPlayer(false, "floating"); },
       [](const IxoPreferences& p) { return p.data().sidebar_media_presentation_mode; },
       prefs().data().sidebar_media_presentation_mode, 0},
      {"media compact", [](auto& h) { h.SetSidebarMediaPlayer(true, "alwaysCompact"); },
       [](const IxoPreferences& p) { return p.data().sidebar_media_presentation_mode; },
       "alwaysCompact", 35},
  };
  for (const TextCase& c : cases) {
    Forget();
    c.set(host());
    EXPECT_EQ(c.read(prefs()), c.want) << c.what;
    // The two branches differ in strictness: a listed change only has to be among those heard,
    // while 0 demands that both recorders stayed empty. For "huge" nothing may arrive at all; for
    // "small" change 20 must.
    if (c.change) {
      EXPECT_TRUE(Heard(c.change)) << c.what;
    } else {
      EXPECT_TRUE(observer_.changes.empty() && listener_.events.empty()) << c.what;
    }
  }
}

TEST_F(CoordinatorSettingsHostTest, SwitchesReachTheirPreferenceWithTheirChange) {
  struct Switch {
    const char* what;
    std::function<void(IxoSettingsWindowHost&, bool)> set;
    std::function<bool(const IxoPreferencesData&)> read;
    // Several switches share a number, such as 10 for double-click close, the switcher and
    // directional closing. The number alone cannot show that the right preference moved, so `read`
    // checks the field as well.
    int change;
  };
  const Switch switches[] = {
      {"double-click close", [](auto& h, bool on) { h.SetDoubleClickToCloseTabs(on); },
       [](const IxoPreferencesData& d) { return d.double_click_to_close_tabs; }, 10},
      {"keep pinned loaded", [](auto& h, bool on) { h.SetKeepPinnedTabsLoaded(on); },
       [](const IxoPreferencesData& d) { return d.keep_pinned_tabs_loaded; }, 13},
      {"switcher all Spaces", [](auto& h, bool on) { h.SetTabSwitcherIncludesAllSpaces(on); },
       [](const IxoPreferencesData& d) { return d.tab_switcher_includes_all_spaces; }, 10},
      {"directional closing", [](auto& h, bool on) { h.SetDirectionalTabClosing(on); },
       [](const IxoPreferencesData& d) { return d.directional_tab_closing_enabled; }, 10},
      {"group link tabs", [](auto& h, bool on) { h.SetGroupTabsOpenedFromLinks(on); },
       [](const IxoPreferencesData& d) { return d.group_tabs_opened_from_links; }, 11},
      {"peek", [](auto& h, bool on) { h.SetPeekViewEnabled(on); },
       [](const IxoPreferencesData& d) { return d.peek_view_enabled; }, 19},
      {"auto peek same site", [](auto& h, bool on) { h.SetAutoPeekSameSiteLinks(on); },
       [](const IxoPreferencesData& d) { return d.auto_peek_same_site_links_enabled; }, 19},
      {"kiosk on click", [](auto& h, bool on) { h.SetOpenKioskOnCommandOptionClick(on); },
       [](const IxoPreferencesData& d) { return d.open_kiosk_on_command_option_click; }, 21},
      {"external in kiosk", [](auto& h, bool on) { h.SetOpenExternalLinksInKiosk(on); },
       [](const IxoPreferencesData& d) { return d.open_external_links_in_kiosk; }, 21},
      {"user Spaces", [](auto& h, bool on) { h.SetAgentUserSpaceOperations(on); },
       [](const IxoPreferencesData& d) { return d.agent_user_space_operations_enabled; }, 30},
  };
  for (const Switch& s : switches) {
    // Taking the opposite of the stored value makes the first call a real change whatever the
    // default is; a fixed true would do nothing for a switch that is already on.
    const bool flipped = !s.read(prefs().data());
    Forget();
    s.set(host(), flipped);
    EXPECT_EQ(s.read(prefs().data()), flipped) << s.what;
    EXPECT_TRUE(Heard(s.change)) << s.what;
    // Setting the same value again is no change.
    Forget();
    s.set(host(), flipped);
    EXPECT_TRUE(observer_.changes.empty() && listener_.events.empty()) << s.what;
  }
}

TEST_F(CoordinatorSettingsHostTest, DeveloperModeOffTurnsAgentControlOffAfterIt) {
  host().SetDeveloperMode(true);
  host().SetAgentControlEnabled(true);
  // Without this the later check for false would prove nothing, as agent access might never have
  // been on.
  ASSERT_TRUE(prefs().CdpAgentAccessEnabled());
  Forget();
  host().SetDeveloperMode(false);
  EXPECT_FALSE(prefs().data().developer_mode_enabled);
  EXPECT_FALSE(prefs().CdpAgentAccessEnabled());
  const std::vector<int>& seen = observer_.changes;
  const auto developer = std::find(seen.begin(), seen.end(), 27);
  const auto agents = std::find(seen.begin(), seen.end(), 28);
  // Both must be found before their places are compared. With only 27 in the list, the missing 28
  // would sit at end(), offset 1, and 0 < 1 would pass wrongly.
  ASSERT_NE(developer, seen.end());
  ASSERT_NE(agents, seen.end());
  EXPECT_LT(developer - seen.begin(), agents - seen.begin());
  // Turning it on again leaves agent control as the user set it.
  host().SetDeveloperMode(true);
  EXPECT_FALSE(prefs().CdpAgentAccessEnabled());
}

TEST_F(CoordinatorSettingsHostTest, AgentProfilesAndShortcutsAreStoredThroughTheHost) {
  host().SetAgentAllowedForProfile("Default", false);
  EXPECT_FALSE(prefs().IsAgentAllowedProfile("Default"));
  EXPECT_TRUE(Heard(30));
  host().SetAgentAllowedForProfile("Default", true);
  EXPECT_TRUE(prefs().IsAgentAllowedProfile("Default"));

  // A missing row records a failure of its own, because the false returned for it would otherwise
  // satisfy the checks that expect a shortcut not to be customised.
  auto customised = [&](const char* name) {
    for (const IxoShortcutRow& row : prefs().ShortcutRows()) {
      if (row.command_name == name) return row.customised;
    }
    ADD_FAILURE() << "no row " << name;
    return false;
  };
  Forget();
  host().SetShortcut("newWindow", 'J', true, true, false);
  EXPECT_TRUE(customised("newWindow"));
  // The page that set it rebuilds itself; the window's listener is not told.
  EXPECT_NE(std::find(observer_.changes.begin(), observer_.changes.end(), 26),
            observer_.changes.end());
  host().RestoreShortcut("newWindow");
  EXPECT_FALSE(customised("newWindow"));
  // The first shortcut was just restored, so it is set again beside a second one; restoring all
  // then has two commands to clear, not one.
  host().SetShortcut("newWindow", 'J', true, true, false);
  host().SetShortcut("newTab", 'K', true, true, false);
  host().RestoreAllShortcuts();
  EXPECT_FALSE(customised("newWindow"));
  EXPECT_FALSE(customised("newTab"));
}

TEST_F(CoordinatorSettingsHostTest, SpaceOperationsReachTheSpaceManager) {
  IxoSpaceManagerService& spaces = built_.coordinator().services().space_manager();
  const std::string first = spaces.DefaultSpaceId();
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(host().RenameSpace(first, "Renamed here"));
  std::string name;
  // Read back through the host's own list. If the Space is not in it, `name` stays empty and the
  // comparison fails.
  for (const SpaceSummary& space : host().VisibleSpaces()) {
    if (space.id == first) name = space.name;
  }
  EXPECT_EQ(name, "Renamed here");
  host().SetSpaceIcon(first, "ixo:ixo-icon-star");
  EXPECT_EQ(spaces.manager()->FindSpace(first)->iconName, "ixo:ixo-icon-star");
  // "Default" is never deleted, and the agent profile's name is reserved.
  EXPECT_FALSE(host().DeleteProfile("Default"));
  EXPECT_FALSE(host().RenameProfile("Default", "Ixo Agent (reserved)"));
}

// Uses a bare coordinator instead of the fixture, so nothing has been started behind the host. The
// setters must simply return, and the Mv2 getter still answers true after being set to false.
TEST(CoordinatorSettingsHostWithoutEngineTest, ForwardersAnswerTheirFixedValues) {
  IxoCoordinator coordinator;
  IxoSettingsWindowHost& host = coordinator.settings_controller();
  EXPECT_TRUE(host.Mv2Support());
  EXPECT_TRUE(host.Mv2SupportAtLaunch());
  EXPECT_EQ(host.HistoryRetentionDays(), 0);
  host.SetMv2Support(false);
  host.SetHistoryRetentionDays(30);
  host.MakeDefaultBrowser();
  EXPECT_TRUE(host.Mv2Support());
}

}  // namespace
}  // namespace ixo_client
