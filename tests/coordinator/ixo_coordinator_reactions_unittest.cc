// The coordinator's reactions to preference changes, Space events and the
// Space manager's calls, and the two refreshes the engine drives.
#include <algorithm>
#include <string>
#include <vector>

#include "ixo_coordinator_fixture.h"
#include "ixo_i18n.h"

namespace ixo_client {
namespace {

using Change = IxoPreferencesChange;
using Steps = std::vector<std::string>;

// Notes each listener event among the component steps, so the order shows.
class StepListener final : public IxoCoordinatorListener {
 public:
  explicit StepListener(RecordingServices* services) : services_(services) {}
  // Writes into the same list as the services' own steps. With one shared list, a plain comparison
  // checks both what ran and in which order.
  void OnCoordinatorEvent(uint32_t event) override {
    services_->Step("listener " + std::to_string(event));
  }

 private:
  RecordingServices* services_;
};

class IxoCoordinatorReactionsTest : public IxoCoordinatorTest {
 protected:
  void SetUp() override {
    IxoCoordinatorTest::SetUp();
    listener_ = std::make_unique<StepListener>(services_);
    coordinator_->AddListener(listener_.get());
  }
  void TearDown() override {
    // The coordinator is given a bare pointer to the listener, so the listener is taken out while
    // both objects still exist and before the base fixture is torn down.
    coordinator_->RemoveListener(listener_.get());
    IxoCoordinatorTest::TearDown();
  }

  // A shell window whose change callback is noted as "callback <id>".
  TestShell* AddShell(int64_t id, const std::string& space = "space-a", HWND hwnd = nullptr) {
    auto shell = std::make_unique<TestShell>(hwnd);
    shell->current_space = space;
    shell->order = {space};
    // Copies the pointer into a local, so the callback captures that and the id by value and does
    // not depend on the fixture's this pointer.
    RecordingServices* services = services_;
    return static_cast<TestShell*>(coordinator_->shell_table().Add(
        id, std::move(shell),
        [services, id](IxoHostedShell*) { services->Step("callback " + std::to_string(id)); },
        false, false));
  }
  // Announces a change without changing any value. The reaction therefore works with whatever the
  // preferences hold at that moment, which for an untouched setting is its default.
  void Fire(Change change) { coordinator_->preferences().NotifyChanged(change); }
  SpacesObserver* Observer() const {
    return services_->space_observers.empty() ? nullptr : services_->space_observers.front();
  }
  std::string Pushed(const std::string& name) const {
    auto it = engine_->preferences().find(name);
    return it == engine_->preferences().end() ? "<none>" : it->second;
  }

  std::unique_ptr<StepListener> listener_;
};

// --- Registration -------------------------------------------------------------

TEST_F(IxoCoordinatorReactionsTest, ConstructorRegistersThePreferencesObserver) {
  // Before the engine is ready: the observer already hears the preferences.
  coordinator_->preferences().SetShowOpenTabIndicators(true);
  // Comparing the whole list also shows that the observer is registered once, since a second
  // registration would add another "listener 0".
  EXPECT_EQ(services_->steps, Steps({"listener 0"}));
}

TEST_F(IxoCoordinatorReactionsTest, ReadySequenceHandsTheSpaceManagerItsHostThenTheObserver) {
  coordinator_->OnFrameworkReady(engine_.get(), WideToUtf8(dir_.path()).c_str());
  // One reactions object plays both parts. The casts give the address of the matching base class,
  // which is what the services were handed.
  EXPECT_EQ(services_->space_host, static_cast<SpaceManagerHost*>(&coordinator_->reactions()));
  ASSERT_EQ(services_->space_observers.size(), 1u);
  EXPECT_EQ(services_->space_observers[0],
            static_cast<SpacesObserver*>(&coordinator_->reactions()));
  const Steps& steps = services_->steps;
  auto created = std::find(steps.begin(), steps.end(), "spaces");
  auto observed = std::find(steps.begin(), steps.end(), "spaces-observer");
  auto rules = std::find(steps.begin(), steps.end(), "rules");
  ASSERT_NE(observed, steps.end());
  // The observer has to follow the creation of the Space manager directly, with no step in
  // between, and must be in place before the rules start.
  EXPECT_EQ(observed, created + 1);
  EXPECT_LT(observed, rules);
}

// --- The change table ----------------------------------------------------------

struct ChangeCase {
  Change change;
  Steps shell_calls;  // of each of the two shell windows
  bool callbacks;     // every shell window's change callback ran
  bool listeners;     // NotifyListeners(0) ended the reaction
  Steps component_steps;
};

TEST_F(IxoCoordinatorReactionsTest, EachChangeIdHasItsReactionAndListenerNotification) {
  // Since Fire changes no value, the expected steps reflect the values in force during the test.
  // That is why analytics reports its consent as off, and why the id for agent access to user
  // Spaces ends the tasks: both settings are off here. A change to a default therefore shows up in
  // this table.
  const std::vector<ChangeCase> cases = {
      {Change::kAccountState, {}, false, false, {}},
      {Change::kLayoutMode, {"layout mode 0"}, false, true, {}},
      {Change::kSidebarWidth, {"chrome"}, true, false, {}},
      // The re-theme runs the theme listeners: the coordinator's own one sets
      // the menus and lays every shell window out again.
      {Change::kTheme, {"layout"}, false, true, {"menus light"}},
      {Change::kSaturation, {"layout"}, false, true, {"menus light"}},
      {Change::kCommandTMode, {}, false, true, {}},
      {Change::kAlwaysShowUrlPath, {"address text"}, true, true, {}},
      {Change::kTabPreviews, {}, false, true,
       {"clear-pending-admission", "clear-admitted-agents"}},
      {Change::kOpenTabIndicators, {}, true, true, {}},
      {Change::kDimUnloadedTabIcons, {}, true, true, {}},
      {Change::kTabBehaviour, {}, false, true, {}},
      {Change::kGroupTabsOpenedFromLinks, {}, false, true, {}},
      {Change::kNewTabsAtTop, {"chrome"}, true, false, {}},
      {Change::kKeepPinnedTabsLoaded, {"invalidate"}, false, true, {}},
      {Change::kSitePreview, {}, false, true, {}},
      {Change::kBottomBar, {"chrome"}, true, false, {}},
      {Change::kSpaceStripPosition, {"chrome", "invalidate"}, true, true, {}},
      {Change::kBookmarkRootCollapsed, {"invalidate"}, false, true, {}},
      {Change::kWindowLook, {"layout", "chrome"}, true, true, {}},
      {Change::kPeekView, {}, false, true, {}},
      {Change::kPeekPanelSize, {}, false, true, {"peek-size large", "reposition-peeks"}},
      {Change::kKiosk, {}, false, true, {}},
      {Change::kRestoreLastSession, {}, false, true, {}},
      {Change::kBookmarkBar, {"chrome"}, true, false, {}},
      {Change::kAppLanguagePreference, {}, false, true, {}},
      {Change::kUiLanguage, {"app menu"}, true, false, {}},
      {Change::kCustomShortcuts, {"app menu"}, false, false, {}},
      {Change::kDeveloperMode, {}, false, true, {}},
      {Change::kCdpAgentAccess, {}, false, true,
       {"clear-pending-admission", "clear-admitted-agents"}},
      {Change::kAgentSpaceAutoView, {}, false, true, {}},
      {Change::kAgentUserSpaces, {}, false, true,
       {"end-agent-tasks agent user-Space access off"}},
      {Change::kAnalytics, {}, false, true, {"telemetry-consent off"}},
      {Change::kPinnedTabScope, {}, false, true, {}},
      {Change::kGeneralOptions, {}, false, true, {}},
      {Change::kSaveForLater, {}, false, true, {"folio-rebroadcast"}},
      {Change::kSidebarMediaPlayer, {"media player on dynamic"}, false, true, {}},
  };
  Ready();
  TestShell* first = AddShell(1);
  TestShell* second = AddShell(2);
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE("change id " + std::to_string(static_cast<int>(c.change)));
    // Both shell windows live through all the cases, so their calls and the steps are emptied each
    // time, and a failure belongs to the id in the trace.
    first->calls.clear();
    second->calls.clear();
    services_->steps.clear();
    Fire(c.change);
    EXPECT_EQ(first->calls, c.shell_calls);
    EXPECT_EQ(second->calls, c.shell_calls);
    // Builds the one allowed order: the component steps, then the callbacks in the order of the
    // shell windows, and the listeners last. The id kAlwaysShowUrlPath, for one, has no component
    // steps and gives "callback 1", "callback 2", "listener 0", while kSidebarWidth stops after
    // the two callbacks.
    Steps expected = c.component_steps;
    if (c.callbacks) {
      expected.push_back("callback 1");
      expected.push_back("callback 2");
    }
    if (c.listeners) expected.push_back("listener 0");
    EXPECT_EQ(services_->steps, expected);
  }
}

TEST_F(IxoCoordinatorReactionsTest, AnUnknownChangeIdOnlyNotifiesTheListeners) {
  Ready();
  TestShell* shell = AddShell(1);
  // The number 99 belongs to no entry of the table above. It must not touch a shell window, but
  // the listeners still hear that something changed.
  Fire(static_cast<Change>(99));
  EXPECT_TRUE(shell->calls.empty());
  EXPECT_EQ(services_->steps, Steps({"listener 0"}));
}

TEST_F(IxoCoordinatorReactionsTest, SyncedSettingsReachTheSyncKeyServiceFirst) {
  Ready();
  services_->has_sync_keys = true;
  for (Change change : {Change::kLayoutMode, Change::kTheme, Change::kCommandTMode,
                        Change::kAlwaysShowUrlPath, Change::kBookmarkBar,
                        Change::kPinnedTabScope, Change::kGeneralOptions}) {
    const int id = static_cast<int>(change);
    SCOPED_TRACE("change id " + std::to_string(id));
    services_->steps.clear();
    Fire(change);
    // Guards the call to front() below, which is undefined on an empty list. Being in front means
    // that the sync service hears the change before any component or listener acts on it.
    ASSERT_FALSE(services_->steps.empty());
    EXPECT_EQ(services_->steps.front(), "sync-keys setting " + std::to_string(id));
  }
  for (Change change : {Change::kAccountState, Change::kSidebarWidth, Change::kAnalytics,
                        Change::kSaveForLater}) {
    SCOPED_TRACE("change id " + std::to_string(static_cast<int>(change)));
    services_->steps.clear();
    Fire(change);
    // Searching backwards from position 0 finds the text only at the very start, so a result of 0
    // means that the step begins with "sync-keys". Account state makes no step at all, which
    // satisfies the loop as well.
    for (const std::string& step : services_->steps) EXPECT_NE(step.rfind("sync-keys", 0), 0u);
  }
}

TEST_F(IxoCoordinatorReactionsTest, SitePreviewFlagsReachTheStoreWhenItExists) {
  Ready();
  services_->has_site_previews = true;
  SitePreviewSettings settings;
  // Two flags are cleared and the rest keep their defaults. They arrive as the two zeros in
  // "110110".
  settings.notion = false;
  settings.shows_dot = false;
  coordinator_->preferences().SetSitePreviewSettings(settings);
  EXPECT_EQ(services_->steps, Steps({"site-previews 110110", "listener 0"}));
}

// --- Engine pushes ---------------------------------------------------------------

TEST_F(IxoCoordinatorReactionsTest, EngineSettingsArePushedWithTheNewValues) {
  Ready();
  IxoPreferences& prefs = coordinator_->preferences();
  // This one setter reaches two engine settings: a pair joined by a comma, and the setting for
  // links to the same site. The latter can still be turned on by its own setter afterwards.
  prefs.SetAutoPeekViewEnabled(false);
  EXPECT_EQ(Pushed("peekView"), "true,false");
  EXPECT_EQ(Pushed("autoPeekSameSiteLinks"), "false");
  prefs.SetAutoPeekSameSiteLinksEnabled(true);
  EXPECT_EQ(Pushed("autoPeekSameSiteLinks"), "true");
  // The preference is a number but the engine receives a truth value: 1 becomes "true" and 0
  // becomes "false". The appearance below is passed on as the number itself.
  prefs.SetCommandTMode(1);
  EXPECT_EQ(Pushed("ctrlTMode"), "true");
  prefs.SetCommandTMode(0);
  EXPECT_EQ(Pushed("ctrlTMode"), "false");
  prefs.SetOpenKioskOnCommandOptionClick(false);
  EXPECT_EQ(Pushed("openKioskOnCommandClick"), "false");
  prefs.SetUserAppearanceChoice(2);
  EXPECT_EQ(Pushed("appearance"), "2");
}

TEST_F(IxoCoordinatorReactionsTest, WithoutTheFrameworkNothingIsPushedToTheEngine) {
  // Ready() is not called, so the coordinator has no framework yet. The setters must still work
  // then, and each reaction has to leave out its push to the engine.
  IxoPreferences& prefs = coordinator_->preferences();
  prefs.SetAutoPeekViewEnabled(false);
  prefs.SetCommandTMode(1);
  prefs.SetOpenKioskOnCommandOptionClick(false);
  prefs.SetUserAppearanceChoice(2);
  prefs.SetAnalyticsEnabled(true);
  prefs.SetSidebarMediaPlayer(false, "alwaysCompact");
  prefs.SetRestoreLastSession(false);
  EXPECT_TRUE(engine_->preferences().empty());
  // Telemetry hears the consent all the same.
  EXPECT_NE(std::find(services_->steps.begin(), services_->steps.end(), "telemetry-consent on"),
            services_->steps.end());
}

TEST_F(IxoCoordinatorReactionsTest, UsageConsentReachesTheEngineOnlyWhileTheGuardIsClear) {
  Ready();
  coordinator_->preferences().SetAnalyticsEnabled(true);
  EXPECT_EQ(Pushed("usageStatsConsent"), "true");
  EXPECT_EQ(services_->steps, Steps({"telemetry-consent on", "listener 0"}));

  // A value copied from the registry goes to telemetry but not back to the engine.
  services_->steps.clear();
  // The reaction runs inside the setter, so the guard needs to be up only around that one call.
  // The engine keeps the "true" from the first push although the preference is now off, which
  // proves that the value did not travel back.
  coordinator_->reactions().set_consent_guard(true);
  coordinator_->preferences().SetAnalyticsEnabled(false);
  coordinator_->reactions().set_consent_guard(false);
  EXPECT_EQ(Pushed("usageStatsConsent"), "true");
  EXPECT_EQ(services_->steps, Steps({"telemetry-consent off", "listener 0"}));
}

TEST_F(IxoCoordinatorReactionsTest, TheLanguagePreferenceSetsTheEnginesDisplayLanguage) {
  Ready();
  // Counts the events and leaves the value aside, because the start may already have sent the same
  // language. Only one more event than before proves that this change caused a push.
  auto sent = [this] {
    return std::count_if(engine_->events().begin(), engine_->events().end(),
                         [](const std::string& e) {
                           return e.find("\"displayLanguage\"") != std::string::npos;
                         });
  };
  const auto before = sent();
  coordinator_->preferences().NotifyChanged(Change::kAppLanguagePreference);
  EXPECT_EQ(sent(), before + 1);
  EXPECT_EQ(Pushed("displayLanguage"), I18nUserLocale());
}

TEST_F(IxoCoordinatorReactionsTest, MediaPlayerSettingsReachTheEngineAndEveryShell) {
  Ready();
  TestShell* first = AddShell(1);
  TestShell* second = AddShell(2);
  // The two values part ways: the engine learns only whether the player is on, while each shell
  // window also gets the display mode.
  coordinator_->preferences().SetSidebarMediaPlayer(false, "alwaysCompact");
  EXPECT_EQ(Pushed("sidebarMediaPlayer"), "false");
  EXPECT_EQ(first->calls, Steps({"media player off alwaysCompact"}));
  EXPECT_EQ(second->calls, Steps({"media player off alwaysCompact"}));
}

TEST_F(IxoCoordinatorReactionsTest, RestoreFlagGoesOnlyToLoadedProfiles) {
  Ready();
  std::string error;
  ASSERT_TRUE(engine_->RunControlCommand(
      R"({"cmd":"addProfile","id":"Asleep","name":"Asleep","loaded":false})", &error))
      << error;
  ASSERT_TRUE(engine_->RunControlCommand(
      R"({"cmd":"addProfile","id":"Work","name":"Work","loaded":true})", &error))
      << error;
  coordinator_->preferences().SetRestoreLastSession(false);
  EXPECT_EQ(Pushed("restoreLastSession:Work"), "false");
  EXPECT_EQ(Pushed("restoreLastSession:Asleep"), "<none>");
  // Goes through all the engine's profiles, so the ones that were there before this test added its
  // two are covered too. Each loaded profile has a key of its own, made of the setting's name and
  // the profile id.
  for (const auto& profile : engine_->profiles()) {
    if (profile.loaded) {
      EXPECT_EQ(Pushed("restoreLastSession:" + profile.id), "false") << profile.id;
    }
  }
  coordinator_->preferences().SetRestoreLastSession(true);
  EXPECT_EQ(Pushed("restoreLastSession:Work"), "true");
}

// --- Agent access ------------------------------------------------------------------

TEST_F(IxoCoordinatorReactionsTest, TabPreviewsWithAgentAccessOnKeepTheAdmittedAgents) {
  Ready();
  coordinator_->preferences().SetCdpAgentAccessEnabled(true);
  // Any change of agent access drops the admission that is still pending. Agents already admitted
  // lose their place only when access is off, so turning it on leaves them alone.
  EXPECT_EQ(services_->steps, Steps({"clear-pending-admission", "listener 0"}));
  services_->steps.clear();
  // A change of tab previews leads to the same agent steps, decided by the access setting and not
  // by the previews. With access on, only the pending admission goes.
  coordinator_->preferences().SetShowTabPreviews(false);
  EXPECT_EQ(services_->steps, Steps({"clear-pending-admission", "listener 0"}));
}

TEST_F(IxoCoordinatorReactionsTest, TabPreviewsWithAgentAccessOffClearTheAdmittedAgents) {
  Ready();
  coordinator_->preferences().SetShowTabPreviews(false);
  EXPECT_EQ(services_->steps,
            Steps({"clear-pending-admission", "clear-admitted-agents", "listener 0"}));
}

TEST_F(IxoCoordinatorReactionsTest, AgentUserSpaceAccessOffEndsTasksAndOnOnlyNotifies) {
  Ready();
  // Switching access on has nothing to stop. Only switching it off ends the running tasks, with
  // the reason passed along as text, and this happens before the listeners are told.
  coordinator_->preferences().SetAgentUserSpaceOperationsEnabled(true);
  EXPECT_EQ(services_->steps, Steps({"listener 0"}));
  services_->steps.clear();
  coordinator_->preferences().SetAgentUserSpaceOperationsEnabled(false);
  EXPECT_EQ(services_->steps,
            Steps({"end-agent-tasks agent user-Space access off", "listener 0"}));
}

TEST_F(IxoCoordinatorReactionsTest, AgentAutoViewChangeActsOnceTheSetterIsOver) {
  Ready();
  coordinator_->preferences().SetCdpAgentAccessEnabled(true);
  services_->agent_space_list = {{"task-a", "running", 0, 5, 1}};
  services_->steps.clear();
  coordinator_->preferences().SetAgentSpaceAutoView(true);
  // At this point only the listeners have been told. The watch on the task appears after Pump, so
  // it is queued work that runs when the setter has returned, not a call from inside it.
  EXPECT_EQ(services_->steps, Steps({"listener 0"}));
  Pump();
  EXPECT_EQ(services_->steps, Steps({"listener 0", "watch task-a in 0"}));
}

// --- Space events ---------------------------------------------------------------------

TEST_F(IxoCoordinatorReactionsTest, SpacesAddedOrRemovedShowTheDefaultSpaceWhereOneIsNeeded) {
  Ready();
  services_->default_space = "space-d";
  services_->space_profiles["space-d"] = "Default";
  AddShell(1);
  TestShell* emptied = AddShell(2);
  // Only the second shell window lacks a Space to show. The event refreshes both, but the request
  // for the default Space must be filed under window 2 and not under window 1.
  emptied->needs_default_space = true;
  ASSERT_NE(Observer(), nullptr);
  Observer()->OnSpacesChanged(SpacesObserver::kAddedOrRemoved);
  EXPECT_EQ(services_->steps, Steps({"callback 1", "callback 2", "listener 1"}));
  EXPECT_NE(coordinator_->shell_table().FindRecord(2, "space-d"), nullptr)
      << "the emptied window asks for the default Space's browser";
  EXPECT_EQ(coordinator_->shell_table().FindRecord(1, "space-d"), nullptr);
}

TEST_F(IxoCoordinatorReactionsTest, EachSpaceEventRefreshesAndNotifiesListeners) {
  Ready();
  // Set for the sake of the last known event, whose publishing of Spaces and rules is checked
  // below.
  services_->has_space_manager = true;
  TestShell* shell = AddShell(1);
  ASSERT_NE(Observer(), nullptr);

  Observer()->OnSpacesChanged(SpacesObserver::kDetails);
  EXPECT_EQ(services_->steps, Steps({"callback 1", "listener 1"}));
  EXPECT_TRUE(shell->calls.empty());

  services_->steps.clear();
  // A new appearance needs a fresh layout but no callbacks, just the reverse of changed details.
  // Space events reach the listeners as event 1, whereas preference changes arrive as event 0.
  Observer()->OnSpacesChanged(SpacesObserver::kAppearance);
  EXPECT_EQ(services_->steps, Steps({"listener 1"}));
  EXPECT_EQ(shell->calls, Steps({"layout"}));

  services_->steps.clear();
  shell->calls.clear();
  Observer()->OnSpacesChanged(SpacesObserver::kOrderOrDefault);
  EXPECT_EQ(services_->steps, Steps({"callback 1", "listener 1"}));
  // Publishing is put off until the queue runs, so the counters are read after Pump. Only a value
  // above zero is asked for, not an exact number of rounds.
  Pump();
  EXPECT_GT(services_->spaces_published, 0);
  EXPECT_GT(services_->rules_published, 0);

  for (unsigned other : {4u, 17u}) {
    services_->steps.clear();
    Observer()->OnSpacesChanged(other);
    EXPECT_EQ(services_->steps, Steps({"listener 1"})) << other;
  }
  // The calls were last emptied before the change of order, so this covers that event and both
  // unknown ones: none of them lays the window out again.
  EXPECT_TRUE(shell->calls.empty());
}

TEST_F(IxoCoordinatorReactionsTest, SpaceEventsUpdateTheStartupProfile) {
  Ready();
  // Set after Ready(), so the profile is new to the coordinator and the event below is what makes
  // it look again.
  services_->space_profiles = {{"space-d", "Work"}};
  services_->default_space = "space-d";
  ASSERT_NE(Observer(), nullptr);
  Observer()->OnSpacesChanged(SpacesObserver::kDetails);
  EXPECT_EQ(coordinator_->spaces().startup_profile(), "Work");
}

TEST_F(IxoCoordinatorReactionsTest, SpaceEventsReachTheSyncKeyServiceUnlessFromSync) {
  Ready();
  services_->has_sync_keys = true;
  Observer()->OnSpacesChanged(SpacesObserver::kDetails);
  EXPECT_EQ(services_->steps, Steps({"sync-keys spaces", "listener 1"}));
  services_->steps.clear();
  // While a change from sync is being applied, the event must not go back to the sync service, or
  // the change would be sent out again by the side that received it. The listeners are told either
  // way.
  services_->applying_remote = true;
  Observer()->OnSpacesChanged(SpacesObserver::kDetails);
  EXPECT_EQ(services_->steps, Steps({"listener 1"}));
}

// --- The Space manager's calls ------------------------------------------------------

class IxoCoordinatorSpaceHostTest : public IxoCoordinatorReactionsTest {
 protected:
  static constexpr int64_t kParked = 7;

  // A local Space "space-a" of profile Work with a parked window, and a second
  // Space whose parked window stays.
  void SetUpSpaceWithParkedWindow() {
    // The file lists windows 7 and 8 in two Spaces of the same profile, so a test can check that
    // clearing goes by Space and not by profile. Only window 7 is parked in the engine and only
    // "space-a" is in the local store. The steps are emptied at the end, leaving just those of the
    // call under test.
    ixo_test::WriteFileBytes(
        dir_.Child(L"IxoRestore.json"),
        R"({"schema":2,"groups":[{"activeSpaceId":"space-a","windows":[)"
        R"({"spaceId":"space-a","profile":"Work","windowId":7},)"
        R"({"spaceId":"space-b","profile":"Work","windowId":8}]}]})");
    Ready();
    std::string error;
    ASSERT_TRUE(engine_->RunControlCommand(R"({"cmd":"parkWindow","id":7,"profile":"Work"})",
                                           &error))
        << error;
    ASSERT_TRUE(coordinator_->local_store().AddSpace("space-a", "Work", "A", "#112233", "",
                                                     std::nullopt));
    coordinator_->engine_events().OnColdStartParked(R"([{"profile":"Work","windowIds":[7,8]}])",
                                                    "Work");
    ASSERT_NE(coordinator_->session_restore()->model().FindParked(kParked), nullptr);
    ASSERT_NE(coordinator_->session_restore()->model().FindParked(8), nullptr);
    services_->steps.clear();
  }
  // Looks for one engine event that holds both the drop command and the id. This checks the
  // engine's side, which is separate from whether the restore model still knows the window.
  bool DroppedFromEngine(int64_t id) const {
    const std::string needle = "\"id\":" + std::to_string(id);
    for (const std::string& e : engine_->events()) {
      if (e.find("\"dropParked\"") != e.npos && e.find(needle) != e.npos) return true;
    }
    return false;
  }
};

TEST_F(IxoCoordinatorSpaceHostTest, SpaceDeletedClearsStoreRulesAndParkedWindowsThenTellsSync) {
  SetUpSpaceWithParkedWindow();
  services_->has_sync_keys = true;
  const LocalStore& store = coordinator_->local_store();
  RestoreModel& model = coordinator_->session_restore()->model();
  // What each step finds already done.
  std::vector<std::string> seen;
  // Runs at every step and writes down the state at that moment. The list then shows that the
  // store loses the Space first, while the window is still parked. The rules go next, and sync
  // hears of the deletion only after the window is gone from both the model and the engine.
  services_->on_step = [&](const std::string& step) {
    seen.push_back(step + (store.spaces().count("space-a") ? " store-has-space" : "") +
                   (model.FindParked(kParked) ? " parked" : "") +
                   (DroppedFromEngine(kParked) ? " engine-dropped" : ""));
  };
  services_->space_host->SpaceDeleted("space-a");
  // The hook refers to local variables of this test, so it must be gone before they are.
  services_->on_step = nullptr;
  // The store's save of the removed rows asks for a round of its own.
  EXPECT_EQ(seen, Steps({"sync-keys rows parked", "drop-rules space-a parked",
                         "sync-keys deleted space-a engine-dropped"}));
  EXPECT_EQ(model.FindParked(kParked), nullptr);
  // Another Space's parked window stays.
  EXPECT_NE(model.FindParked(8), nullptr);
  EXPECT_FALSE(DroppedFromEngine(8));
}

TEST_F(IxoCoordinatorSpaceHostTest, SpaceDeletedFromSyncIsNotReportedBack) {
  SetUpSpaceWithParkedWindow();
  services_->has_sync_keys = true;
  services_->applying_remote = true;
  services_->space_host->SpaceDeleted("space-a");
  // The deletion is not reported back; the save of the removed rows still
  // asks for a round, as any save outside the sync's own landing does.
  EXPECT_EQ(services_->steps, Steps({"sync-keys rows", "drop-rules space-a"}));
  // Where the deletion came from changes only the report to sync. The parked window is dropped
  // from the engine all the same.
  EXPECT_TRUE(DroppedFromEngine(kParked));
}

TEST_F(IxoCoordinatorSpaceHostTest, SpaceProfileChangeRebindsTheStoreAndForgetsParkedEntries) {
  SetUpSpaceWithParkedWindow();
  services_->space_host->SpaceProfileChanged("space-a", "Home");
  const LocalStore& store = coordinator_->local_store();
  // The Space must still be there, because at() throws on a missing key. One entry also shows that
  // it was bound to the new profile and not deleted.
  ASSERT_EQ(store.spaces().count("space-a"), 1u);
  EXPECT_EQ(store.spaces().at("space-a").profileId, "Home");
  RestoreModel& model = coordinator_->session_restore()->model();
  EXPECT_EQ(model.FindParked(kParked), nullptr);
  EXPECT_NE(model.FindParked(8), nullptr);
  // The engine keeps the window: only the model forgets it.
  EXPECT_FALSE(DroppedFromEngine(kParked));
  // Unlike a deletion, the change of profile leaves the rules of the Space alone, so no step is
  // noted.
  EXPECT_TRUE(services_->steps.empty());
}

// A Space the window hosts is presented; another one is asked for in that
// window with the request's URLs; a missing window or Space does nothing.
TEST_F(IxoCoordinatorSpaceHostTest, ShowSpaceInWindowPresentsOrAsksForTheSpacesBrowser) {
  Ready();
  services_->space_profiles["space-b"] = "Default";
  services_->space_profiles["space-c"] = "Default";
  services_->space_profiles["space-a"] = "Default";
  // Shell window 4 shows "space-c" and also holds a browser for "space-a", while "space-b" has a
  // profile but no browser here. These are the two cases: present what is there, or ask for what
  // is missing.
  TestShell* shell = AddShell(4, "space-c");
  shell->browsers["space-c"] = 40;
  shell->browsers["space-a"] = 41;
  WindowRequest request;
  request.urls = {"https://b.example/"};
  services_->space_host->ShowSpaceInWindow(4, "space-b", &request);
  const WindowRequest* filed = coordinator_->shell_table().FindRecord(4, "space-b");
  ASSERT_NE(filed, nullptr);
  EXPECT_EQ(filed->urls, std::vector<std::string>{"https://b.example/"});
  bool joined = false;
  bool requested = false;
  EXPECT_TRUE(
      coordinator_->windows().ShowSpaceInWindow(4, "space-b", &joined, &requested, nullptr));
  // A second ask while the first is pending must not open another browser. Both flags come back
  // true, and the count of requests stays at 1.
  EXPECT_TRUE(joined && requested) << "the second ask joins the pending request";
  EXPECT_EQ(BrowserRequests().size(), 1u);

  EXPECT_TRUE(
      coordinator_->windows().ShowSpaceInWindow(4, "space-a", &joined, &requested, nullptr));
  // Both flags were true after the call before, so this also shows that the call writes them when
  // nothing had to be requested.
  EXPECT_FALSE(joined || requested);
  EXPECT_EQ(shell->calls.back(), "present space-a");
  // Three refusals follow: shell window 5 does not exist, "space-zz" has no profile, and a closing
  // window is turned down even for a Space it holds. The two flags are optional and may be null.
  EXPECT_FALSE(coordinator_->windows().ShowSpaceInWindow(5, "space-a", nullptr, nullptr, nullptr));
  EXPECT_FALSE(coordinator_->windows().ShowSpaceInWindow(4, "space-zz", nullptr, nullptr, nullptr));
  shell->is_closing = true;
  EXPECT_FALSE(coordinator_->windows().ShowSpaceInWindow(4, "space-a", nullptr, nullptr, nullptr));
}

// --- Engine-driven refreshes ------------------------------------------------------------

TEST_F(IxoCoordinatorReactionsTest, MediaSessionsRefreshOnlyTheMediaCards) {
  Ready();
  TestShell* with_card = AddShell(1);
  with_card->has_media_card = true;
  TestShell* without_card = AddShell(2);
  TestShell* second_card = AddShell(3);
  second_card->has_media_card = true;
  coordinator_->engine_events().RefreshMediaCards();
  EXPECT_EQ(with_card->calls, Steps({"media card"}));
  EXPECT_TRUE(without_card->calls.empty());
  EXPECT_EQ(second_card->calls, Steps({"media card"}));
  // A media refresh stays inside the windows that have a card. It runs no change callback and
  // tells no listener.
  EXPECT_TRUE(services_->steps.empty());
}

TEST_F(IxoCoordinatorReactionsTest, FeedbackOpensInTheForegroundShellWindow) {
  Ready();
  // The foreground window can only be a real one, so this test makes a visible window where the
  // others use shells without a handle.
  HWND front = CreateWindowExW(0, L"STATIC", L"front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                               100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(front, nullptr);
  SetForegroundWindow(front);
  // Added before the foreground one, so it comes first in the table. The feedback can reach the
  // second window only if the foreground counts for more than the order.
  TestShell* other = AddShell(1);
  TestShell* foreground = AddShell(2, "space-a", front);
  // Windows may refuse to bring a window to the front, for instance when another program has the
  // focus. The skip leaves the test at once, so the window is destroyed before it.
  if (GetForegroundWindow() != front) {
    DestroyWindow(front);
    GTEST_SKIP() << "the window did not come to the foreground";
  }
  coordinator_->engine_events().OnFeedbackRequested();
  EXPECT_EQ(foreground->calls, Steps({"feedback"}));
  EXPECT_TRUE(other->calls.empty());

  // A closing foreground window gives way to the first live one.
  foreground->calls.clear();
  // The window is still in the foreground but on its way out, so the choice falls back to the
  // first shell window that is not closing.
  foreground->is_closing = true;
  coordinator_->engine_events().OnFeedbackRequested();
  DestroyWindow(front);
  EXPECT_TRUE(foreground->calls.empty());
  EXPECT_EQ(other->calls, Steps({"feedback"}));
}

TEST_F(IxoCoordinatorReactionsTest, FeedbackWithoutAForegroundShellGoesToTheFirstLiveOne) {
  Ready();
  // Neither shell has a window handle, so neither can match the foreground window, and the order
  // in which they were added decides.
  TestShell* first = AddShell(1);
  TestShell* second = AddShell(2);
  coordinator_->engine_events().OnFeedbackRequested();
  EXPECT_EQ(first->calls, Steps({"feedback"}));
  EXPECT_TRUE(second->calls.empty());
}

TEST_F(IxoCoordinatorReactionsTest, FeedbackSkipsClosingWindowsAndNeedsAShell) {
  Ready();
  coordinator_->engine_events().OnFeedbackRequested();  // no shell window: nothing to open
  TestShell* closing = AddShell(1);
  // The closing window is the first in the table, so a choice by order alone would pick it. The
  // request has to pass on to the second one.
  closing->is_closing = true;
  TestShell* open = AddShell(2);
  coordinator_->engine_events().OnFeedbackRequested();
  EXPECT_TRUE(closing->calls.empty());
  EXPECT_EQ(open->calls, Steps({"feedback"}));
}

}  // namespace
}  // namespace ixo_client
