// The coordinator's Space operations, shell preferences and shell commands,
// reached only through their interfaces as a shell window reaches them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ixo_saved_rows_fixture.h"

namespace ixo_client {
namespace {

// These tests drive the coordinator through its three host interfaces and then, where they can,
// confirm the effect by a second route: the stored preferences, the saved rows, the engine's tab
// list or the events the test services captured. The accessors fetch the interface from the
// fixture's coordinator on each call and keep no state of their own. The inputs come from the
// fixture's services_ and engine_, so a test sets those fields before it asks a host for an
// answer.
class IxoCoordinatorShellHostsTest : public IxoSavedRowsFixture {
 protected:
  SpaceOperationsHost& spaces() { return coordinator_->space_operations_host(); }
  ShellPreferencesHost& prefs() { return coordinator_->settings_controller().shell_preferences(); }
  ShellCommandsHost& commands() { return coordinator_->shell_commands_host(); }
};

// One row of the table below. The setter runs first, then two independent reads: through_host asks
// the same interface, while stored asks the preferences object, so a host that only remembered the
// value itself would fail the second.
struct PreferenceCase {
  const char* slots;
  std::function<void(ShellPreferencesHost&)> set;
  std::function<bool(ShellPreferencesHost&)> through_host;
  std::function<bool(const IxoPreferences&)> stored;
};

TEST_F(IxoCoordinatorShellHostsTest, PreferenceSettersStoreWhatTheGettersAndThePreferencesRead) {
  // The two clamped rows expect the limit from both reads: 900 comes back as 500 and 10 as 300.
  // The bottom bar row also ties the host's plain number 5 to kBottomBarArchive, so renumbering
  // either side breaks it.
  const std::vector<PreferenceCase> cases = {
      {"2/1 layout mode", [](ShellPreferencesHost& p) { p.SetLayoutMode(2); },
       [](ShellPreferencesHost& p) { return p.LayoutMode() == 2; },
       [](const IxoPreferences& s) { return s.data().layout_mode == 2; }},
      {"9/8 bottom bar archive", [](ShellPreferencesHost& p) { p.SetBottomBarShows(5, false); },
       [](ShellPreferencesHost& p) { return !p.BottomBarShows(5); },
       [](const IxoPreferences& s) { return !s.BottomBarShows(kBottomBarArchive); }},
      {"15/14 bookmark root collapsed",
       [](ShellPreferencesHost& p) { p.SetBookmarkRootCollapsed("s1", true); },
       [](ShellPreferencesHost& p) {
         // The second id shows that the collapsed state is kept per Space: collapsing s1 must
         // leave s2 open.
         return p.IsBookmarkRootCollapsed("s1") && !p.IsBookmarkRootCollapsed("s2");
       },
       [](const IxoPreferences& s) { return s.IsBookmarkRootCollapsed("s1"); }},
      {"23/22 agent auto-view", [](ShellPreferencesHost& p) { p.SetAgentSpaceAutoView(false); },
       [](ShellPreferencesHost& p) { return !p.AgentSpaceAutoView(); },
       [](const IxoPreferences& s) { return !s.AgentSpaceAutoView(); }},
      {"26/25 sidebar width clamped to 500", [](ShellPreferencesHost& p) { p.SetSidebarWidth(900); },
       [](ShellPreferencesHost& p) { return p.SidebarWidth() == 500; },
       [](const IxoPreferences& s) { return s.LastKnownSidebarWidth() == 500; }},
      {"28/27 sidecar width clamped to 300",
       [](ShellPreferencesHost& p) { p.SetSidecarPaneWidth(10); },
       [](ShellPreferencesHost& p) { return p.SidecarPaneWidth() == 300; },
       [](const IxoPreferences& s) { return s.SidecarPaneWidth() == 300; }},
      {"33/32 bookmark bar", [](ShellPreferencesHost& p) { p.SetAlwaysShowBookmarkBar(true); },
       [](ShellPreferencesHost& p) { return p.AlwaysShowBookmarkBar(); },
       [](const IxoPreferences& s) { return s.AlwaysShowBookmarkBar(); }},
      {"35/34 bookmark bar on the new tab page",
       [](ShellPreferencesHost& p) { p.SetShowBookmarkBarOnNewTabPage(false); },
       [](ShellPreferencesHost& p) { return !p.ShowBookmarkBarOnNewTabPage(); },
       [](const IxoPreferences& s) { return !s.ShowBookmarkBarOnNewTabPage(); }},
      {"37/36 URL path", [](ShellPreferencesHost& p) { p.SetAlwaysShowUrlPath(true); },
       [](ShellPreferencesHost& p) { return p.AlwaysShowUrlPath(); },
       [](const IxoPreferences& s) { return s.AlwaysShowUrlPath(); }},
      {"39/38 incognito close warning",
       [](ShellPreferencesHost& p) { p.SetSuppressCloseIncognitoWarning(true); },
       [](ShellPreferencesHost& p) { return p.SuppressCloseIncognitoWarning(); },
       [](const IxoPreferences& s) { return s.SuppressCloseIncognitoSpaceWarning(); }},
  };
  // The rows run in order on one coordinator with no reset between them, so each must touch a
  // preference of its own. The checks are EXPECT, so one failing row does not hide the others.
  for (const PreferenceCase& c : cases) {
    SCOPED_TRACE(c.slots);
    c.set(prefs());
    EXPECT_TRUE(c.through_host(prefs()));
    EXPECT_TRUE(c.stored(coordinator_->preferences()));
  }
}

TEST_F(IxoCoordinatorShellHostsTest, PreferenceEdgeCases) {
  EXPECT_TRUE(prefs().BottomBarShows(6)) << "an unknown item answers true";
  prefs().SetBottomBarShows(6, false);
  // The write to the unknown item is dropped: 6 was set to false just above and still answers
  // true.
  EXPECT_TRUE(prefs().BottomBarShows(6));
  EXPECT_FALSE(prefs().WindowMaterialIsMica()) << "the default material is not mica";
  EXPECT_EQ(prefs().CommandForKeys(0, false, false, false), 0);
  // Compared with the stored value instead of a fixed id, so a change of the default theme does
  // not break the test.
  EXPECT_EQ(prefs().CurrentThemeId(), coordinator_->preferences().CurrentThemeId());
}

TEST_F(IxoCoordinatorShellHostsTest, SpaceOperationsAnswerFromTheSpaceManager) {
  services_->visible_spaces = {"s1", "s2"};
  const std::vector<SpaceSummary> all = spaces().AllSpaces();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].id, "s1");
  EXPECT_EQ(spaces().DefaultSpaceId(), "s1");
  // An unknown id has a distinct answer in each call: -1 for the saturation, an empty colour, and
  // false for a rename.
  EXPECT_EQ(spaces().SpaceSaturation("no-such-space"), -1);
  EXPECT_EQ(spaces().SpaceColor("no-such-space"), "");
  EXPECT_FALSE(spaces().RenameSpace("no-such-space", "X"));
  spaces().OpenSettingsAtSection("spaces");  // no settings window here: nothing happens

  std::vector<std::string> ids;
  // The window's service bundle is a second way to the same list and must give the same ids in the
  // same order.
  coordinator_->ShellServicesBundle().spaces->ListSpaceIds(&ids);
  EXPECT_EQ(ids, (std::vector<std::string>{"s1", "s2"}));
}

TEST_F(IxoCoordinatorShellHostsTest, UndoSlotsFollowTheWindowsSpaceUndoStack) {
  ShellCommandsHost& c = commands();
  EXPECT_FALSE(c.CanUndo(kShell));
  SidebarModel model;
  // The item key carries the tab id as decimal text, not as a number.
  const SidebarItemKey tab{SidebarItemKind::kTab, std::to_string(FirstTab())};
  ASSERT_TRUE(coordinator_->saved_rows().ApplySidebarEdit(kShell, SidebarMoveItem{tab, {1, "", "", {}}}, model));
  EXPECT_TRUE(c.CanUndo(kShell));
  // The pair is undo count first, redo count second: {1, 0} after the edit and {0, 1} once it is
  // undone.
  EXPECT_EQ(c.UndoRedoCounts(kShell), (std::pair<int, int>{1, 0}));
  EXPECT_EQ(c.UndoRedoLabels(kShell, false), std::vector<std::string>{"spaceUndo.action.pinTab"});
  EXPECT_FALSE(c.UndoRedoMenuLabel(kShell, false).empty());
  c.Undo(kShell);
  Pump();
  EXPECT_EQ(c.UndoRedoCounts(kShell), (std::pair<int, int>{0, 1}));
  EXPECT_TRUE(c.CanRedo(kShell));
  // The rows are checked as well as the counts, because an undo that only moved its entry between
  // the stacks would still give {0, 1}.
  EXPECT_TRUE(coordinator_->saved_rows().PinnedRowsOfWindow(kShell).empty());
  c.Redo(kShell);
  Pump();
  EXPECT_EQ(coordinator_->saved_rows().PinnedRowsOfWindow(kShell).size(), 1u);
}

TEST_F(IxoCoordinatorShellHostsTest, CommandSlots) {
  ShellCommandsHost& c = commands();
  // 15: the close is recorded for undo.
  TabId second = 0;
  engine_->OpenTab(&second, window_, "https://second.example/");
  Pump();
  c.CloseTabs(window_, {second});
  Pump();
  // The window is back to one tab, so only the tab opened above was closed.
  EXPECT_EQ(engine_->FindWindow(window_)->tabs.size(), 1u);
  // This has to stop the test on failure, since back() on an empty vector is undefined.
  ASSERT_FALSE(c.UndoRedoLabels(kShell, false).empty());
  EXPECT_EQ(c.UndoRedoLabels(kShell, false).back(), "spaceUndo.action.closeTab");

  // 24: guest mode is access mode 1.
  coordinator_->set_access_mode_for_testing(1);
  EXPECT_TRUE(c.IsGuestMode());
  coordinator_->set_access_mode_for_testing(2);
  EXPECT_FALSE(c.IsGuestMode());

  // 33/34: the hand-over value is taken once.
  c.StashHandOverValue(42);
  int64_t value = 0;
  EXPECT_TRUE(c.TakeHandOverValue(&value));
  EXPECT_EQ(value, 42);
  EXPECT_FALSE(c.TakeHandOverValue(&value));

  // 23: the account's display identity, not its sync identity; signed out,
  // nothing is written.
  std::string name = "stale", email = "stale";
  services_->signed_in = false;
  // Both strings start as "stale" so that a write while signed out would show; empty strings could
  // not reveal one that stored nothing.
  EXPECT_EQ(c.DisplayIdentity(&name, &email), 0);
  EXPECT_EQ(name, "stale");
  services_->signed_in = true;
  services_->subject = "auth0|subject";
  services_->display_name = "Ada Lovelace";
  EXPECT_EQ(c.DisplayIdentity(&name, &email), 1);
  EXPECT_EQ(name, "Ada Lovelace");
  EXPECT_EQ(email, "account@example.org");
  services_->signed_in = false;

  // 4 and the window's app services: one "space_switched" with the number
  // of Spaces in the strip (a Space the sync hides is not counted).
  services_->visible_spaces = {"s1", "s2"};
  services_->hidden_spaces = {"s3"};
  // Dropping earlier events makes the count of one below belong to this call alone.
  services_->captured.clear();
  coordinator_->ShellServicesBundle().app->TrackSpaceSwitched();
  ASSERT_EQ(services_->captured.size(), 1u);
  EXPECT_NE(services_->captured[0].find("spaces/space_switched"), std::string::npos);
  EXPECT_NE(services_->captured[0].find("\"total_spaces\":2"), std::string::npos);
  services_->hidden_spaces.clear();

  // Windows not in this build: nothing happens, nothing is offered.
  c.OpenSettings();
  c.RequestAbout(nullptr);
  EXPECT_FALSE(c.CanStartArcMigration());
  EXPECT_TRUE(c.Avatar(32).empty());
}

TEST_F(IxoCoordinatorShellHostsTest, FeedbackIdentityIsASessionOrAFeedbackContact) {
  struct Case {
    const char* what;
    bool signed_in;
    const char* contact;
    bool expected;
  };
  const Case cases[] = {
      {"signed out, no contact", false, "", false},
      {"signed in", true, "", true},
      {"signed out with a contact name", false, "rig", true},
      {"signed in with a contact name", true, "rig", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    services_->signed_in = c.signed_in;
    services_->feedback_override_id = c.contact;
    // An empty contact points at its terminating zero, so the address is set only together with a
    // contact name. Each pass assigns all three fields, and nothing carries over from the row
    // before.
    services_->feedback_override_email = *c.contact ? "rig@example.org" : "";
    EXPECT_EQ(commands().HasFeedbackIdentity(), c.expected);
  }
}

}  // namespace
}  // namespace ixo_client
