// Links from other applications: queueing, the drain's waits, routing by the
// engine's decision, kiosks and their fallbacks, and the run-after-restore gate.
// A link that arrives behind the first run's gate waits for the grant of
// access. One that arrives while a window opened incognito is in front opens
// in the person's regular window, which comes forward; one that arrives while
// a window shows an agent's lent browser opens in that window's own Space.
#include "ixo_coordinator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/ixo_state_waits.h"
#include "common/ixo_when_window_shows.h"
#include "ixo_agent_spaces_access.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_fixture.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_external_link.h"
#include "ixo_onboarding_window.h"
#include "ixo_shell_window.h"
#include "ixo_space_kinds.h"
#include "onboarding/ixo_onboarding_test_driver.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

size_t CountOf(const std::string& text, const std::string& needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class IxoCoordinatorLinksTest : public IxoCoordinatorTest {
 protected:
  // Ready, settled and past the access gate, with the URL rules loaded.
  void ReadyAndRunning(int32_t access_mode = 2) {
    Ready();
    services_->has_space_manager = true;
    coordinator_->MoveLifecycle(static_cast<int32_t>(Lifecycle::kRunning), "settled");
    coordinator_->set_access_mode_for_testing(access_mode);
  }
  // An engine window of the stand-in, known to the coordinator's cache.
  WindowId EngineWindow(const std::string& profile = "Default") {
    const WindowId id = engine_->OpenWindowForTesting(0, profile, "", "");
    Pump();
    return id;
  }
  // A shell window listed live, showing `space` in `window`.
  TestShell* Shell(int64_t id, const std::string& space, WindowId window) {
    return AddLinkedShell(id, space, window);
  }
  void Links(const std::vector<std::string>& urls, bool cold_start) {
    bool handled = false;
    coordinator_->engine_events().OnExternalLinks(urls, cold_start, &handled);
    EXPECT_TRUE(handled);
  }
  void FireDrain() {
    SendMessageW(coordinator_->control_window(), WM_TIMER, kTimerExternalLinks, 0);
  }
  // The URLs of the engine window's tabs after its first.
  std::vector<std::string> OpenedIn(WindowId window) const {
    std::vector<std::string> urls;
    const auto* model = engine_->FindWindow(window);
    if (!model) return urls;
    for (size_t i = 1; i < model->tabs.size(); ++i) urls.push_back(model->tabs[i].url);
    return urls;
  }
  // The kiosk windows the engine opened, as the windows they opened over.
  std::vector<WindowId> KiosksOver() const {
    std::vector<WindowId> over;
    for (WindowId id : engine_->window_ids()) {
      const auto* model = engine_->FindWindow(id);
      if (model->kind == ixo_framework::kKiosk) over.push_back(model->opened_over);
    }
    return over;
  }
};

// --- Queueing and the drain --------------------------------------------------------------

TEST_F(IxoCoordinatorLinksTest, LinksBeforeTheControlWindowOrAnEmptyListAreLeftToTheEngine) {
  bool handled = false;
  coordinator_->engine_events().OnExternalLinks({"https://a.example/"}, true, &handled);
  EXPECT_FALSE(handled) << "no control window yet";
  EXPECT_TRUE(coordinator_->window_lifecycle().external_urls().empty());

  Ready();
  coordinator_->engine_events().OnExternalLinks({}, false, &handled);
  EXPECT_FALSE(handled);
  EXPECT_FALSE(timers_.IsArmed(kTimerExternalLinks));
}

// Behind the first run's gate a link has nowhere to open: the drain holds it
// without spending its waits. The grant drains again, and with no window yet
// the drain waits eight times for one, then opens without waiting longer.
TEST_F(IxoCoordinatorLinksTest, DrainWaitsEightTimesThenOpensWithoutWaitingLonger) {
  Ready();
  services_->has_space_manager = true;
  services_->default_space = "default-space";
  services_->space_profiles = {{"default-space", "Default"}};
  // The link opens where the drain sends it, not behind a windowless restore.
  coordinator_->preferences().SetRestoreLastSession(false);
  ASSERT_EQ(coordinator_->access_mode(), 0) << "a fresh start is at the gate";
  Links({"https://a.example/"}, /*cold_start=*/true);
  EXPECT_EQ(timers_.armed.at(kTimerExternalLinks), 500u);

  {
    ScopedLogCapture log;
    // More drains than the waits would allow.
    for (int drain = 1; drain <= 12; ++drain) FireDrain();
    EXPECT_FALSE(timers_.IsArmed(kTimerExternalLinks)) << "the gate's hold is not a wait";
    EXPECT_EQ(coordinator_->window_lifecycle().external_urls().size(), 1u) << "the link was lost";
    EXPECT_TRUE(services_->routes.empty()) << "the link was routed behind the gate";
    EXPECT_NE(log.Text().find("[ExternalLinks] 1 link(s) wait for access to be granted"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(log.Text().find("[ExternalLinks] opening"), std::string::npos) << log.Text();
  }

  // What the first-run window's "Continue as guest" runs.
  coordinator_->account().ContinueAsGuest(false);
  ASSERT_EQ(coordinator_->access_mode(), 1);
  ASSERT_TRUE(timers_.IsArmed(kTimerExternalLinks)) << "the grant did not drain the held link";
  EXPECT_EQ(timers_.armed.at(kTimerExternalLinks), 1u);
  FireDrain();
  for (int wait = 1; wait <= 8; ++wait) {
    ASSERT_TRUE(timers_.IsArmed(kTimerExternalLinks)) << "wait " << wait;
    EXPECT_EQ(timers_.armed.at(kTimerExternalLinks), 500u);
    EXPECT_EQ(coordinator_->window_lifecycle().external_urls().size(), 1u);
    if (wait < 8) FireDrain();
  }
  EXPECT_TRUE(services_->routes.empty()) << "nothing opens while the drain waits";

  ScopedLogCapture log;
  const int published = services_->rules_published;
  FireDrain();
  EXPECT_FALSE(timers_.IsArmed(kTimerExternalLinks)) << "one-shot: not armed again";
  EXPECT_TRUE(coordinator_->window_lifecycle().external_urls().empty());
  EXPECT_NE(log.Text().find("[ExternalLinks] opening 1 link(s) without waiting longer"),
            std::string::npos)
      << log.Text();
  EXPECT_EQ(services_->rules_published, published + 1) << "rules reach the engine before the link";
  // No window yet: the link goes to the Space the start lands on.
  EXPECT_EQ(services_->routes,
            std::vector<std::string>{"route default-space https://a.example/ 0 0"});

  // Later links find the counter spent and do not wait again.
  Links({"https://b.example/"}, false);
  EXPECT_EQ(timers_.armed.at(kTimerExternalLinks), 1u);
  FireDrain();
  EXPECT_EQ(services_->routes.size(), 2u);
}

TEST_F(IxoCoordinatorLinksTest, ThreeLinksAtColdStartAreLoggedAsOneLineAndOpenedInOrder) {
  ReadyAndRunning();
  const WindowId window = EngineWindow();
  TestShell* shell = Shell(1, "work", window);
  ScopedLogCapture log;
  Links({"https://1.example/", "https://2.example/", "https://3.example/"}, true);
  EXPECT_TRUE(OpenedIn(window).empty()) << "links wait for the drain";
  FireDrain();

  const std::string text = log.Text();
  EXPECT_EQ(CountOf(text, "link(s) from another application"), 1u) << text;
  EXPECT_NE(text.find("[ExternalLinks] 3 link(s) from another application at cold start"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[ExternalLinks] opening 3 link(s)\n"), std::string::npos) << text;
  EXPECT_EQ(OpenedIn(window), (std::vector<std::string>{"https://1.example/", "https://2.example/",
                                                        "https://3.example/"}));
  // The first refresh is the engine's report of the new tab.
  ASSERT_GE(shell->calls.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(shell->calls.begin(), shell->calls.begin() + 4),
            (std::vector<std::string>{"invalidate", "reselect " + std::to_string(window),
                                      "invalidate", "front"}));
}

TEST(IxoExternalLinkTest, ScriptAndControlCharactersNeverReachTheEngine) {
  const struct {
    const char* in;
    const char* out;  // null: refused
  } kCases[] = {
      {"https://a.example/", "https://a.example/"},
      {"  https://a.example/ \r\n", "https://a.example/"},
      {"https://a.exa\tmple/p\nath", "https://a.example/path"},
      {"javascript:alert(1)", nullptr},
      {"JavaScript:alert(1)", nullptr},
      {" \x01\x1f javascript:alert(1)", nullptr},
      {"java\tscript:alert(1)", nullptr},
      {"jav\r\nascript:alert(1)", nullptr},
      {"vbscript:msgbox(1)", nullptr},
      {"https://a.example/\x07" "bell", nullptr},
      {"https://a.example/\x07", "https://a.example/"},  // trailing, so trimmed
      {"https://a.example/\x7f", nullptr},
      {"https://a.example/\x1b[31m", nullptr},
      {"", nullptr},
      {" \t\n", nullptr},
      {"https://a.example/?q=javascript:x", "https://a.example/?q=javascript:x"},
      {"mailto:a@b.example", "mailto:a@b.example"},
  };
  for (const auto& c : kCases) {
    const std::optional<std::string> link = ExternalLinkToOpen(c.in);
    if (!c.out) {
      EXPECT_FALSE(link) << c.in;
    } else {
      EXPECT_EQ(link.value_or("(refused)"), c.out) << c.in;
    }
  }
}

TEST_F(IxoCoordinatorLinksTest, ScriptLinksFromAnotherApplicationAreRefusedNotRunInThePage) {
  ReadyAndRunning();
  const WindowId window = EngineWindow();
  Shell(1, "work", window);
  ScopedLogCapture log;
  Links({"javascript:document.title='owned'", "java\tscript:alert(1)", " \x01javascript:x",
         "https://ok.example/\n", "https://a.example/\x07" "x"},
        false);
  FireDrain();
  EXPECT_EQ(OpenedIn(window), std::vector<std::string>{"https://ok.example/"});
  const auto* model = engine_->FindWindow(window);
  ASSERT_NE(model, nullptr);
  for (const auto& tab : model->tabs) EXPECT_EQ(tab.url.find("script"), std::string::npos) << tab.url;
  EXPECT_NE(log.Text().find("[ExternalLinks] refused 4 link(s)"), std::string::npos) << log.Text();
  EXPECT_EQ(log.Text().find("owned"), std::string::npos) << "the text stays out of the log";

  // Only refused links: handled, so the engine does not open them either,
  // and nothing is queued.
  bool handled = false;
  coordinator_->engine_events().OnExternalLinks({"javascript:alert(2)"}, false, &handled);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(coordinator_->window_lifecycle().external_urls().empty());
}

TEST_F(IxoCoordinatorLinksTest, LinksBeforeTheRulesLoadOpenInTheFrontWindowUndecided) {
  Ready();
  coordinator_->MoveLifecycle(static_cast<int32_t>(Lifecycle::kRunning), "settled");
  coordinator_->set_access_mode_for_testing(2);
  const WindowId window = EngineWindow();
  Shell(1, "work", window);
  engine_->SetExternalLinkDecisionForTesting(R"({"kind":"kiosk"})");
  ScopedLogCapture log;
  Links({"https://a.example/"}, false);
  FireDrain();
  EXPECT_NE(log.Text().find("opening 1 link(s), URL rules not loaded"), std::string::npos);
  EXPECT_EQ(log.Text().find("decision="), std::string::npos) << "the engine is not asked";
  EXPECT_EQ(OpenedIn(window), std::vector<std::string>{"https://a.example/"});
  EXPECT_EQ(services_->rules_published, 0);
}

TEST_F(IxoCoordinatorLinksTest, LinkWithNoWindowAndNoStartupSpaceIsDroppedWithAWarning) {
  ReadyAndRunning();
  // No shell window, and no Space the next start would open.
  ScopedLogCapture log;
  coordinator_->window_lifecycle().OpenLinkInFrontWindow("https://a.example/?token=secret");
  EXPECT_TRUE(services_->routes.empty());
  EXPECT_NE(log.Text().find("[ExternalLinks] no window and no start-up Space: link dropped"),
            std::string::npos);
  EXPECT_EQ(log.Text().find("secret"), std::string::npos);

  services_->default_space = "home";
  services_->space_profiles = {{"home", "Default"}};
  coordinator_->window_lifecycle().OpenLinkInFrontWindow("https://b.example/");
  ASSERT_EQ(services_->routes.size(), 1u);
  EXPECT_NE(services_->routes[0].find("home"), std::string::npos) << services_->routes[0];
}

// --- Routing by the engine's decision --------------------------------------------------------

struct RouteCase {
  const char* name;
  const char* decision;  // the engine's answer; "" = refused (null)
  bool kiosk_preference;
  bool refuse_kiosk;
  // Expected; {W1} and {W2} stand for the two engine windows.
  std::vector<std::string> routes;
  int tab_in;      // 0, or which window got the URL as a tab
  int kiosk_over;  // 0, or which window a kiosk opened over
  const char* pending_space;
  int front_shell;  // 0, or which shell was brought to the front
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class IxoCoordinatorLinkRoutingTest : public IxoCoordinatorLinksTest,
                                      public ::testing::WithParamInterface<RouteCase> {};

TEST_P(IxoCoordinatorLinkRoutingTest, DecisionRoutesTheLink) {
  const RouteCase& c = GetParam();
  ReadyAndRunning();
  services_->space_profiles = {{"work", "Default"}, {"home", "Default"}};
  const WindowId w1 = EngineWindow();
  const WindowId w2 = EngineWindow();
  // Shell 1 is the front window (no window of the test is in the foreground).
  TestShell* s1 = Shell(1, "work", w1);
  TestShell* s2 = Shell(2, "home", w2);
  auto ids = [&](const std::string& text) {
    return Replace(Replace(text, "{W1}", std::to_string(w1)), "{W2}", std::to_string(w2));
  };
  coordinator_->preferences().SetOpenExternalLinksInKiosk(c.kiosk_preference);
  engine_->SetExternalLinkDecisionForTesting(ids(c.decision));
  engine_->SetRefuseExternalUrlsForTesting(c.refuse_kiosk);
  now_ = 50000;

  ScopedLogCapture log;
  Links({"https://x.example/"}, false);
  FireDrain();
  Pump();

  std::vector<std::string> expected_routes;
  for (const std::string& route : c.routes) expected_routes.push_back(ids(route));
  EXPECT_EQ(services_->routes, expected_routes);
  const std::vector<std::string> url = {"https://x.example/"};
  EXPECT_EQ(OpenedIn(w1), c.tab_in == 1 ? url : std::vector<std::string>());
  EXPECT_EQ(OpenedIn(w2), c.tab_in == 2 ? url : std::vector<std::string>());
  const WindowId over[] = {0, w1, w2};
  EXPECT_EQ(KiosksOver(), c.kiosk_over ? std::vector<WindowId>{over[c.kiosk_over]}
                                       : std::vector<WindowId>());
  EXPECT_EQ(coordinator_->window_lifecycle().pending_kiosk_space(), c.pending_space);
  EXPECT_EQ(coordinator_->window_lifecycle().pending_kiosk_deadline(), *c.pending_space ? 55000u : 0u);
  auto fronted = [](const TestShell* shell) {
    return std::find(shell->calls.begin(), shell->calls.end(), "front") != shell->calls.end();
  };
  EXPECT_EQ(fronted(s1), c.front_shell == 1);
  EXPECT_EQ(fronted(s2), c.front_shell == 2);
  EXPECT_EQ(log.Text().find("Kiosk open failed") != std::string::npos, c.refuse_kiosk);
  EXPECT_NE(log.Text().find(std::string(" kioskPreference=") +
                            (c.kiosk_preference ? "true" : "false")),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Decisions, IxoCoordinatorLinkRoutingTest,
    ::testing::Values(
        RouteCase{"WindowNotInFront", R"({"kind":"window","windowId":{W2}})", false, false, {},
                  2, 0, "", 2},
        RouteCase{"WindowWithoutIdOpensInFront", R"({"kind":"window"})", false, false, {}, 1, 0,
                  "", 1},
        RouteCase{"Kiosk", R"({"kind":"kiosk"})", false, false, {}, 0, 1, "", 0},
        RouteCase{"KioskRefusedOpensInFront", R"({"kind":"kiosk"})", false, true, {}, 1, 0, "",
                  1},
        RouteCase{"SpaceWithoutPreference", R"({"kind":"space","spaceId":"home"})", false, false,
                  {"route home https://x.example/ {W2} 0"}, 0, 0, "", 0},
        // The kiosk's arrival takes the pending Space (the arrival tests check it).
        RouteCase{"SpaceWithPreferenceOpensKioskOverItsWindow",
                  R"({"kind":"space","spaceId":"home"})", true, false, {}, 0, 2, "", 0},
        RouteCase{"SpaceKioskRefusedOpensInTheSpace", R"({"kind":"space","spaceId":"home"})",
                  true, true, {"route home https://x.example/ {W2} 0"}, 0, 0, "", 0},
        RouteCase{"IncognitoSpaceWithPreference",
                  R"({"kind":"space","spaceId":"space.incognito.7"})", true, false,
                  {"route space.incognito.7 https://x.example/ {W1} 0"}, 0, 0, "", 0},
        RouteCase{"BareIncognitoSpaceUsesTheFrontWindow",
                  R"({"kind":"space","spaceId":"space.incognito"})", true, false,
                  {"route space.incognito https://x.example/ {W1} 0"}, 0, 0, "", 0},
        RouteCase{"Ask", R"({"kind":"ask","spaceId":"home"})", false, false,
                  {"ask https://x.example/ home {W1}"}, 0, 0, "", 0},
        RouteCase{"SpaceWithEmptyIdIsNone", R"({"kind":"space","spaceId":""})", false, false, {},
                  1, 0, "", 1},
        RouteCase{"SpaceWithEmptyIdAndPreferenceIsKiosk", R"({"kind":"space","spaceId":""})",
                  true, false, {}, 0, 1, "", 0},
        RouteCase{"None", R"({"kind":"none"})", false, false, {}, 1, 0, "", 1},
        RouteCase{"NoneWithPreference", R"({"kind":"none"})", true, false, {}, 0, 1, "", 0},
        RouteCase{"UnparsableIsNone", R"({"kind":"space",)", false, false, {}, 1, 0, "", 1},
        RouteCase{"ArrayIsNone", R"(["space"])", false, false, {}, 1, 0, "", 1},
        RouteCase{"RefusedIsNone", "", false, false, {}, 1, 0, "", 1}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST_F(IxoCoordinatorLinksTest, KioskForASpaceWithoutAWindowOpensOverAnotherSpaceOfItsProfile) {
  ReadyAndRunning();
  services_->space_profiles = {
      {"other", "Profile 2"}, {"work", "Profile 1"}, {"home", "Profile 1"}};
  const WindowId w1 = EngineWindow("Profile 2");
  const WindowId w2 = EngineWindow("Profile 1");
  Shell(1, "other", w1);  // the front window, in another profile
  Shell(2, "work", w2);
  coordinator_->preferences().SetOpenExternalLinksInKiosk(true);
  engine_->SetExternalLinkDecisionForTesting(R"({"kind":"space","spaceId":"home"})");
  Links({"https://x.example/"}, false);
  FireDrain();
  EXPECT_EQ(KiosksOver(), std::vector<WindowId>{w2});
  EXPECT_EQ(coordinator_->window_lifecycle().pending_kiosk_space(), "home");

  // A Space the manager does not know falls back to the front window.
  engine_->SetExternalLinkDecisionForTesting(R"({"kind":"space","spaceId":"gone"})");
  Links({"https://y.example/"}, false);
  FireDrain();
  EXPECT_EQ(KiosksOver(), (std::vector<WindowId>{w2, w1}));
}

TEST_F(IxoCoordinatorLinksTest, SpaceLinkPrefersTheFrontWindowShowingTheSpaceOverClosingOnes) {
  ReadyAndRunning();
  const WindowId w1 = EngineWindow();
  const WindowId w2 = EngineWindow();
  const WindowId w3 = EngineWindow();
  TestShell* closing = Shell(1, "home", w1);
  closing->is_closing = true;
  TestShell* hosting = Shell(2, "work", w2);
  hosting->order.push_back("home");
  hosting->browsers["home"] = w3;
  EXPECT_EQ(coordinator_->window_lifecycle().WindowForSpaceLink("home"), hosting)
      << "a closing window is skipped; one hosting the Space is taken";
  TestShell* showing = Shell(3, "home", w3);
  EXPECT_EQ(coordinator_->window_lifecycle().WindowForSpaceLink("home"), showing)
      << "a window showing the Space wins over one only hosting it";
  EXPECT_EQ(coordinator_->window_lifecycle().WindowForSpaceLink("elsewhere"),
            coordinator_->windows().ForegroundShellWindow());
}

// --- Run after restore -----------------------------------------------------------------------

struct GateCase {
  const char* name;
  int32_t access_mode;
  bool restore_last_session;
  bool user_window;
  bool restores;  // else the callback runs at once
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class IxoCoordinatorRunAfterRestoreTest : public IxoCoordinatorLinksTest,
                                          public ::testing::WithParamInterface<GateCase> {};

TEST_P(IxoCoordinatorRunAfterRestoreTest, RunsAtOnceOrStartsAWindowlessRestore) {
  const GateCase& c = GetParam();
  Ready();
  coordinator_->set_access_mode_for_testing(c.access_mode);
  coordinator_->preferences().SetRestoreLastSession(c.restore_last_session);
  if (c.user_window) Shell(1, "work", EngineWindow());
  ScopedLogCapture log;
  int runs = 0;
  coordinator_->restore_host().RunAfterRestore("external link", [&runs] { ++runs; });
  EXPECT_EQ(runs, c.restores ? 0 : 1);
  EXPECT_EQ(coordinator_->restore_host().windowless_restore_active(), c.restores);
  EXPECT_EQ(timers_.IsArmed(kTimerWindowlessRestore), c.restores);
  EXPECT_EQ(log.Text().find("[IxoClient] external link with no user window: restoring") !=
                std::string::npos,
            c.restores)
      << log.Text();
  EXPECT_EQ(log.Text().find("windowless restore: armed=") != std::string::npos, c.restores)
      << "the session restore is asked to bring the windows back";
  if (c.restores) {
    EXPECT_EQ(timers_.armed.at(kTimerWindowlessRestore), 15000u);
    coordinator_->restore_host().EndWindowlessRestore("timer");
    EXPECT_EQ(runs, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Gate, IxoCoordinatorRunAfterRestoreTest,
    ::testing::Values(GateCase{"AccessModeZeroRunsAtOnce", 0, true, false, false},
                      GateCase{"GuestWithoutWindowRestores", 1, true, false, true},
                      GateCase{"AccountWithoutWindowRestores", 2, true, false, true},
                      GateCase{"NoRestoreOfTheLastSessionRunsAtOnce", 2, false, false, false},
                      GateCase{"UserWindowRunsAtOnce", 2, true, true, false}),
    [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

TEST_F(IxoCoordinatorLinksTest, RunAfterRestoreQueuesBehindAnActiveWindowlessRestore) {
  Ready();
  coordinator_->set_access_mode_for_testing(2);
  std::vector<std::string> order;
  coordinator_->restore_host().RunAfterRestore("agent open", [&order] { order.push_back("first"); });
  ASSERT_TRUE(coordinator_->restore_host().windowless_restore_active());
  // A user window meanwhile does not let a later callback jump the queue.
  Shell(1, "work", EngineWindow());
  ScopedLogCapture log;
  coordinator_->restore_host().RunAfterRestore("external link", [&order] { order.push_back("second"); });
  EXPECT_TRUE(order.empty());
  EXPECT_NE(log.Text().find("[IxoClient] external link waits for the session restore"),
            std::string::npos)
      << log.Text();
  SendMessageW(coordinator_->control_window(), WM_TIMER, kTimerWindowlessRestore, 0);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(coordinator_->restore_host().windowless_restore_active());
}

TEST_F(IxoCoordinatorLinksTest, RunAfterRestoreWithAnEmptyCallbackIsAProgrammingError) {
  Ready();
  EXPECT_THROW(coordinator_->restore_host().RunAfterRestore("external link", std::function<void()>()),
               std::bad_function_call);
}

TEST_F(IxoCoordinatorLinksTest, LinksWithNoWindowWaitForTheWindowlessRestoreAndOpenInItsWindow) {
  ReadyAndRunning(/*access_mode=*/1);
  Links({"https://a.example/"}, true);
  for (int wait = 0; wait < 9; ++wait) FireDrain();
  EXPECT_TRUE(coordinator_->window_lifecycle().external_urls().empty());
  ASSERT_TRUE(coordinator_->restore_host().windowless_restore_active()) << "the drain started a restore";
  EXPECT_TRUE(services_->routes.empty());

  // The restored window arrives; the restore ends and the link opens in it.
  const WindowId window = EngineWindow();
  Shell(1, "work", window);
  coordinator_->restore_host().EndWindowlessRestore("window");
  EXPECT_EQ(OpenedIn(window), std::vector<std::string>{"https://a.example/"});
}

// At the first run's gate a window the engine opened waits out of sight; a
// link another application hands over waits with it, and must not take the
// foreground from the first-run window a person types into. Once the person
// passes the gate (real clicks, as a guest) the link opens in that window,
// which comes out.
TEST(IxoCoordinatorBuiltInLinksTest, ALinkAtTheFirstRunGateLeavesTheFirstRunWindowInFront) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  built.KeepSignInGate();
  IxoCoordinator& coordinator = built.coordinator();
  HWND gate = nullptr;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        gate = FindWindowW(L"IxoOnboardingWindow", nullptr);
        return gate && IsWindowVisible(gate);
      },
      "the first-run window to show"));
  const WindowId window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default",
                                                              "Start", "https://start.example/");
  IxoShellWindow* shell = nullptr;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        shell = dynamic_cast<IxoShellWindow*>(coordinator.shell_table().FindByKey(window));
        return shell && shell->window_handle();
      },
      "the engine's window to get its shell window"));
  EXPECT_TRUE(shell->hold_hidden()) << "a window made at the gate shows";
  SetForegroundWindow(gate);
  ASSERT_TRUE(ixo_test::WaitForForeground(gate));

  const std::string link = "https://from-another-app.example/";
  const auto shows_link = [&] {
    const auto* model = built.engine().FindWindow(window);
    return model && std::any_of(model->tabs.begin(), model->tabs.end(),
                                [&](const auto& tab) { return tab.url == link; });
  };
  ScopedLogCapture log;
  ASSERT_TRUE(built.engine().DeliverExternalLinks({link}, /*cold_start=*/false));
  // The drain decides: it opens the link, or holds it for the grant.
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        const std::string text = log.Text();
        return shows_link() ||
               text.find("[ExternalLinks] 1 link(s) wait for access") != std::string::npos;
      },
      "the drain to take the link"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(shows_link()) << "the link opened behind the gate";
  EXPECT_FALSE(IsWindowVisible(shell->window_handle())) << "the window came out past the gate";
  EXPECT_EQ(GetForegroundWindow(), gate) << "the window behind the gate took the foreground";

  auto* onboarding = dynamic_cast<IxoOnboardingWindow*>(coordinator.services().onboarding());
  ASSERT_NE(onboarding, nullptr);
  ixo_test::OnboardingDriver driver(onboarding);
  ASSERT_TRUE(driver.Click(kControlContinueAsGuest));
  ASSERT_TRUE(driver.ClickCheckBox(kControlLegalCheckbox));
  ASSERT_TRUE(driver.Click(kControlContinueButton));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return coordinator.access_mode() == 1; },
                                     "access granted to the guest"));
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] { return shows_link() && IsWindowVisible(shell->window_handle()); },
      "the link to open in the window the gate held"))
      << log.Text();
}

// The shell window of a regular engine window once it is on screen; null when
// it does not come.
IxoShellWindow* RegularWindowOnScreen(IxoCoordinator& coordinator, WindowId window) {
  IxoShellWindow* shell = nullptr;
  const bool shown = ixo_test::WaitForState(
      [&] {
        shell = dynamic_cast<IxoShellWindow*>(coordinator.shell_table().FindByKey(window));
        return shell && shell->window_handle() && IsWindowVisible(shell->window_handle());
      },
      "the regular window on screen");
  return shown ? shell : nullptr;
}

// With agent access on and access granted: a regular window on screen and an
// agent's task window; null (with the reason logged) when either does not come.
IxoShellWindow* RegularWindowBesideATask(BuiltInCoordinator& built, const std::string& task_id,
                                         WindowId* regular, WindowId* task_window) {
  IxoCoordinator& coordinator = built.coordinator();
  coordinator.preferences().SetCdpAgentAccessEnabled(true);
  coordinator.set_access_mode_for_testing(2);
  *regular = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Start",
                                                 "https://start.example/");
  IxoShellWindow* shell = RegularWindowOnScreen(coordinator, *regular);
  if (!shell) {
    ADD_FAILURE() << "the regular window did not come on screen";
    return nullptr;
  }
  *task_window = OpenAgentTaskWindow(coordinator, task_id, "codex");
  if (*task_window <= 0) {
    ADD_FAILURE() << "the agent's task window did not come";
    return nullptr;
  }
  return shell;
}

TEST(IxoCoordinatorBuiltInLinksTest, WithAWindowOpenedIncognitoInFrontALinkOpensInTheRegularOne) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  const WindowId regular = built.engine().OpenWindowForTesting(
      ixo_framework::kUser, "Default", "Start", "https://start.example/");
  IxoShellWindow* shell = RegularWindowOnScreen(coordinator, regular);
  ASSERT_NE(shell, nullptr) << "the regular window did not come on screen";
  const HWND regular_hwnd = shell->window_handle();
  SetForegroundWindow(regular_hwnd);
  ASSERT_TRUE(ixo_test::WaitForFocusIn(regular_hwnd));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+shift+n"));
  IxoShellWindow* incognito = nullptr;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        for (WindowId id : built.engine().window_ids()) {
          auto* other = dynamic_cast<IxoShellWindow*>(coordinator.shell_table().FindByKey(id));
          if (other && other != shell && other->IsIncognito() && other->window_handle() &&
              GetForegroundWindow() == other->window_handle()) {
            incognito = other;
            return true;
          }
        }
        return false;
      },
      "the window opened incognito in front"));
  const WindowId private_window = incognito->ActiveBrowserId();

  const std::string link = "https://link-from-another-app.example/";
  const auto shows_link = [&](WindowId window) {
    const auto* model = built.engine().FindWindow(window);
    return model && std::any_of(model->tabs.begin(), model->tabs.end(),
                                [&](const auto& tab) { return tab.url == link; });
  };
  ASSERT_TRUE(built.engine().DeliverExternalLinks({link}, /*cold_start=*/false));
  ASSERT_TRUE(
      ixo_test::WaitForState([&] { return shows_link(regular); }, "the link in the regular window"));
  EXPECT_FALSE(shows_link(private_window))
      << "the link opened in the private window";
  EXPECT_TRUE(ixo_test::WaitForForeground(regular_hwnd))
      << "the regular window stayed behind the private one";
}

// A window watching an agent's task shows the task's browser, lent to it. A
// link another application hands over while that window is in front is the
// person's: it opens in the window's own Space, which the window shows again,
// never in the agent's browser, and the agent keeps its browser. So with no
// decision of the engine's, when the engine asks where it goes and the person
// keeps it where they are, when the engine names the window's own Space, and
// in a kiosk, which opens over the window's own browser in its profile, not
// over the agent's.
TEST(IxoCoordinatorBuiltInLinksTest, WithAWindowWatchingATaskInFrontALinkOpensInItsOwnSpace) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  WindowId regular = 0;
  WindowId task_window = 0;
  IxoShellWindow* shell = RegularWindowBesideATask(built, "link-task", &regular, &task_window);
  ASSERT_NE(shell, nullptr);
  const std::string own_space = shell->CurrentSpaceId();
  const std::string task_space = coordinator.shell_table().Find(task_window)->CurrentSpaceId();
  IxoAgentSpacesAccess& agents = coordinator.services().agent_spaces();

  const struct {
    const char* name;
    const char* decision;  // the engine's answer, as the control command's text
    bool asked;
    bool kiosk;  // the link opens in a kiosk over the window, not in it
    const char* link;
    bool incognito = false;  // the link opens in an incognito Space the window shows
  } cases[] = {{"no decision of the engine's", R"({\"kind\":\"none\"})", false, false,
                "https://link-while-watching.example/none"},
               {"kept where it is when asked", R"({\"kind\":\"ask\"})", true, false,
                "https://link-while-watching.example/ask"},
               // The window's own Space, which it hosts behind the task.
               {"in the window's own Space", R"({\"kind\":\"space\",\"spaceId\":\"OWN\"})",
                false, false, "https://link-while-watching.example/own"},
               {"in an incognito Space",
                R"({\"kind\":\"space\",\"spaceId\":\"space.incognito\"})", false, false,
                "https://link-while-watching.example/incognito", true},
               // Last: the kiosk stays in front of the window.
               {"in a kiosk", R"({\"kind\":\"kiosk\"})", false, true,
                "https://link-while-watching.example/kiosk"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string decision = c.decision;
    if (const size_t own = decision.find("OWN"); own != std::string::npos) {
      decision.replace(own, 3, own_space);
    }
    std::string error;
    ASSERT_TRUE(built.engine().RunControlCommand(
        std::string(R"({"cmd":"linkDecision","json":")") + decision + "\"}", &error))
        << error;
    coordinator.agents().WatchTask("link-task", coordinator.agents().ShellIdOf(shell));
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return agents.WatchHandedOver() && shell->CurrentSpaceId() == task_space; },
        "the task's browser to be handed into the window"));
    SetForegroundWindow(shell->window_handle());
    ASSERT_TRUE(ixo_test::WaitForForeground(shell->window_handle()));

    const std::string link = c.link;
    const auto shows_link = [&](WindowId window) {
      const auto* model = built.engine().FindWindow(window);
      return model && std::any_of(model->tabs.begin(), model->tabs.end(),
                                  [&](const auto& tab) { return tab.url == link; });
    };
    const auto kiosk_with_link = [&]() -> WindowId {
      for (WindowId id : built.engine().window_ids()) {
        const auto* model = built.engine().FindWindow(id);
        if (model && model->kind == ixo_framework::kKiosk && shows_link(id)) return id;
      }
      return 0;
    };
    const auto in_incognito_space = [&] {
      return IsIncognitoSpaceId(shell->CurrentSpaceId()) && shows_link(shell->ActiveBrowserId());
    };
    {
      // The question where the link goes runs a loop of its own.
      std::optional<WhenWindowShows> prompt;
      if (c.asked) {
        prompt.emplace(L"IxoPrompt", std::wstring(),
                       [](HWND) { ixo_test::RunXdotool(L"key Escape"); });
      }
      ASSERT_TRUE(built.engine().DeliverExternalLinks({link}, /*cold_start=*/false));
      ASSERT_TRUE(ixo_test::WaitForState(
          [&] {
            return shows_link(regular) || shows_link(task_window) || kiosk_with_link() ||
                   in_incognito_space();
          },
          "the link to open"));
      if (prompt) {
        EXPECT_TRUE(prompt->shown()) << "the engine's question was never asked";
      }
    }
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    if (c.kiosk) {
      const WindowId kiosk = kiosk_with_link();
      ASSERT_GT(kiosk, 0) << "the link opened in no kiosk";
      const auto* model = built.engine().FindWindow(kiosk);
      EXPECT_EQ(model->opened_over, regular) << "the kiosk opened over the agent's browser";
      EXPECT_EQ(model->profile, built.engine().FindWindow(regular)->profile)
          << "the kiosk opened in the agent's profile";
      EXPECT_FALSE(shows_link(regular));
    } else if (c.incognito) {
      EXPECT_TRUE(in_incognito_space()) << "the window shows no incognito Space with the link";
      EXPECT_FALSE(shows_link(regular));
    } else {
      EXPECT_TRUE(shows_link(regular)) << "the link is not in the window's own browser";
    }
    EXPECT_FALSE(shows_link(task_window)) << "the link opened in the agent's browser";
    if (!c.incognito) {
      EXPECT_EQ(shell->CurrentSpaceId(), own_space) << "the window still shows the agent's Space";
    }
    EXPECT_TRUE(shell->HandedOverTask().empty());
    EXPECT_TRUE(agents.WatchedTaskId().empty()) << "the watch went on over the link";
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] {
          const IxoHostedShell* holder = coordinator.shell_table().FindByKey(task_window);
          return holder && holder->IsAgentShell();
        },
        "the agent's browser to go back to the agent's window"));
    if (!c.kiosk) {
      EXPECT_TRUE(ixo_test::WaitForForeground(shell->window_handle()));
    }
    if (c.incognito) {
      // The next watch starts from the window's own Space.
      shell->SwitchSpace(own_space);
      ASSERT_TRUE(ixo_test::WaitForState([&] { return shell->CurrentSpaceId() == own_space; },
                                         "the window back on its own Space"));
    }
  }
}

// Ctrl+Alt+N typed into a window watching an agent's task opens the incognito
// Space in that window: the watch ends and the agent's browser goes back to
// the agent's window, never into the person's private Space.
TEST(IxoCoordinatorBuiltInLinksTest, TheIncognitoChordInAWindowWatchingATaskEndsTheWatch) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  WindowId regular = 0;
  WindowId task_window = 0;
  IxoShellWindow* shell = RegularWindowBesideATask(built, "chord-task", &regular, &task_window);
  ASSERT_NE(shell, nullptr);
  const std::string task_space = coordinator.shell_table().Find(task_window)->CurrentSpaceId();
  IxoAgentSpacesAccess& agents = coordinator.services().agent_spaces();
  coordinator.agents().WatchTask("chord-task", coordinator.agents().ShellIdOf(shell));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return agents.WatchHandedOver() && shell->CurrentSpaceId() == task_space; },
      "the task's browser to be handed into the window"));
  SetForegroundWindow(shell->window_handle());
  ASSERT_TRUE(ixo_test::WaitForFocusIn(shell->window_handle()));

  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+alt+n"));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        return IsIncognitoSpaceId(shell->CurrentSpaceId()) && shell->ActiveBrowserId() > 0 &&
               shell->ActiveBrowserId() != task_window;
      },
      "the window to show an incognito Space of its own"));
  EXPECT_TRUE(shell->HandedOverTask().empty());
  EXPECT_TRUE(agents.WatchedTaskId().empty()) << "the watch went on under the private Space";
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] {
        const IxoHostedShell* holder = coordinator.shell_table().FindByKey(task_window);
        return holder && holder->IsAgentShell();
      },
      "the agent's browser to go back to the agent's window"));
}

}  // namespace
}  // namespace ixo_client
