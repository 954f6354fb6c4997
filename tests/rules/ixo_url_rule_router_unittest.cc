/*
 * Drives the router through its public calls and checks where each page ends up. A test lays out
 * engine windows and shell windows, routes a URL, and then looks at the tabs of the engine
 * windows, the call log of the shell and the requests that reached the host. A page is either
 * opened in an existing window or kept in a request for a browser that does not exist yet. Later
 * tests cover the bounded queue for the prompt, the notifications after rule edits, and the JSON
 * document given to the engine.
 */
#include "ixo_url_rule_router.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_url_rule_router_test_support.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

// Joins the shared setup to the test framework. Every test gets a new engine, host and rule list,
// so counters start at 0. If the engine does not start, the assertion in SetUp() keeps the test
// body from running.
class IxoUrlRuleRouterTest : public ::testing::Test, public RouterTestBase {
 protected:
  void SetUp() override { ASSERT_TRUE(Start()); }
};

// --- Routing into a window that holds the Space.

TEST_F(IxoUrlRuleRouterTest, ANavigationLandsInTheSourceWindowsBrowserOfTheSpace) {
  const WindowId home = OpenEngineWindow();
  const WindowId work = OpenEngineWindow();
  RouterShell* shell = host_.AddShell(1, {{"home", home}, {"work", work}}, "home");

  // RouteNavigation takes the source window first and the Space second, while RouteNavigation2
  // takes the Space first and the source last.
  router_.RouteNavigation(home, "work", "https://work.example/a");

  EXPECT_TRUE(HasUrl(work, "https://work.example/a"));
  EXPECT_FALSE(HasUrl(home, "https://work.example/a"));
  // The whole log is compared, so the order counts as well: the Space is presented, then the tab
  // is reselected in its engine window, then the model is invalidated. An extra or repeated call
  // fails the test.
  EXPECT_EQ(shell->calls, (std::vector<std::string>{"present work",
                                                     "reselect " + std::to_string(work), "invalidate"}));
  EXPECT_TRUE(host_.requested.empty());
  EXPECT_EQ(host_.spaces_published, 1);
}

// The source shell holds only "home" and the other shell only "work". A normal source does not
// borrow the other window but asks for a browser in its own, hence slot 1, its shell id. An agent
// or incognito source uses the other window if that is a normal one, and otherwise makes a request
// with slot 0, which names no existing shell.
TEST_F(IxoUrlRuleRouterTest, WhichWindowServesDependsOnTheSourceWindow) {
  // Agent and incognito windows are not live user windows: they never serve.
  const struct {
    const char* name;
    bool agent;
    bool incognito;
    bool other_agent;
    bool other_incognito;
    bool other_window_serves;
    int64_t slot;  // of the request when no window serves
  } kCases[] = {
      {"normal source", false, false, false, false, false, 1},
      {"incognito source", false, true, false, false, true, 0},
      {"agent source", true, false, false, false, true, 0},
      {"agent source, the other an incognito window", true, false, false, true, false, 0},
      {"incognito source, the other an agent window", false, true, true, false, false, 0},
  };
  for (const auto& c : kCases) {
    // Each row needs its own host and router, because shell ids 1 and 2 are used again and a
    // request still pending from an earlier row would be shared. The engine is common to all rows,
    // so every row opens new windows in it.
    FakeRouterHost host;
    host.spaces = &spaces_;
    IxoUrlRuleRouter router(spaces_);
    // No save callback is given, since no rule is edited in this test.
    router.Create(&engine_, &host, nullptr);
    const WindowId source = OpenEngineWindow();
    const WindowId other_work = OpenEngineWindow();
    host.AddShell(1, {{"home", source}}, "home", c.agent, c.incognito);
    host.AddShell(2, {{"work", other_work}}, "work", c.other_agent, c.other_incognito);
    const std::string url = std::string("https://work.example/") + c.name;

    router.RouteNavigation2("work", url, source);

    EXPECT_EQ(HasUrl(other_work, url), c.other_window_serves) << c.name;
    if (c.other_window_serves) {
      EXPECT_TRUE(host.requested.empty()) << c.name;
    } else {
      // Must be an assertion that stops the test, because the first element is read right after
      // it.
      ASSERT_EQ(host.requested.size(), 1u) << c.name;
      const WindowRequest& request = host.requested[0].request;
      // The profile is the one stored with the Space "work", not the one the source window was
      // opened with.
      EXPECT_EQ(host.requested[0].profile, "Work");
      EXPECT_EQ(request.kind, WindowRequestKind::kSpaceBrowser);
      EXPECT_EQ(request.slot, c.slot) << c.name;
      EXPECT_EQ(request.space_id, "work");
      EXPECT_EQ(request.urls, (std::vector<std::string>{url}));
    }
  }
}

TEST_F(IxoUrlRuleRouterTest, TwoRoutesBeforeTheBrowserArrivesShareOneRequest) {
  const WindowId home = OpenEngineWindow();
  host_.AddShell(1, {{"home", home}}, "home");
  router_.Route("work", "https://w/1", home, 0);
  // The last argument is a kiosk window to close once the page has arrived. The first route passes
  // 0, meaning none, and 0 must not end up in the list of windows to close. The 42 is only carried
  // along, so no such window has to exist.
  router_.Route("work", "https://w/2", home, 42);
  ASSERT_EQ(host_.requested.size(), 1u);
  // The pending request is looked up by the slot, here the shell id 1, and the Space. It is read
  // from the table because the host's own copy was taken before the second URL was added.
  const WindowRequest* pending = host_.table.FindRecord(1, "work");
  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(pending->urls, (std::vector<std::string>{"https://w/1", "https://w/2"}));
  EXPECT_EQ(pending->kiosk_windows_to_close, (std::vector<WindowId>{42}));
}

TEST_F(IxoUrlRuleRouterTest, CloseAfterClosesTheKioskOnceThePageIsInItsSpace) {
  const WindowId home = OpenEngineWindow();
  const WindowId work = OpenEngineWindow();
  host_.AddShell(1, {{"home", home}, {"work", work}}, "home");
  // A kiosk is made the way the engine makes one for an external URL. The new window is then taken
  // to be the last in the list of ids, so no other window may be opened in between.
  ASSERT_TRUE(engine_.OpenExternalUrl(home, "https://kiosk.example/"));
  const WindowId kiosk = engine_.window_ids().back();
  ASSERT_NE(engine_.FindWindow(kiosk), nullptr);

  router_.Route("work", "https://kiosk.example/", home, kiosk);

  EXPECT_TRUE(HasUrl(work, "https://kiosk.example/"));
  // Closing is only marked here. The window must still be found after the route, with its flag
  // set.
  ASSERT_NE(engine_.FindWindow(kiosk), nullptr);
  EXPECT_TRUE(engine_.FindWindow(kiosk)->close_pending);  // the engine closes it next
}

// --- The two targets that are not Spaces.

TEST_F(IxoUrlRuleRouterTest, TheKioskTargetOpensAKioskAndFallsBackWhenTheEngineRefuses) {
  const WindowId home = OpenEngineWindow();
  host_.AddShell(1, {{"home", home}}, "home");
  // Counting windows before and after shows whether a kiosk was opened, since its id is not
  // returned by the route.
  const size_t windows = engine_.window_ids().size();
  router_.RouteNavigation(home, "__ixo_kiosk__", "https://k.example/1");
  EXPECT_EQ(engine_.window_ids().size(), windows + 1);
  EXPECT_FALSE(HasUrl(home, "https://k.example/1"));

  engine_.SetRefuseExternalUrlsForTesting(true);
  router_.RouteNavigation(home, "__ixo_kiosk__", "https://k.example/2");
  // The count stays where the first, successful kiosk left it. The refused page becomes a tab of
  // the source window instead.
  EXPECT_EQ(engine_.window_ids().size(), windows + 1);
  EXPECT_TRUE(HasUrl(home, "https://k.example/2"));
}

TEST_F(IxoUrlRuleRouterTest, TheIncognitoTargetUsesTheOldestIncognitoSpaceOrMakesOne) {
  const WindowId home = OpenEngineWindow();
  const WindowId private_window = OpenEngineWindow();
  spaces_.incognito = {"space.incognito.a", "space.incognito.b"};
  // Only the older of the two incognito Spaces has an engine window here, so finding the page
  // there proves that the first entry was picked.
  host_.AddShell(1, {{"home", home}, {"space.incognito.a", private_window}}, "home");
  router_.Route("space.incognito", "https://p.example/", home, 0);
  EXPECT_TRUE(HasUrl(private_window, "https://p.example/"));

  // With no incognito Space left the host has to create one. The shell still lists
  // "space.incognito.a", but that id is no longer offered, so the page goes into a request.
  spaces_.incognito.clear();
  router_.Route("space.incognito", "https://p.example/new", home, 0);
  ASSERT_EQ(host_.requested.size(), 1u);
  // The new incognito Space is not among the visible Spaces, so FindSpace cannot be the source of
  // this profile.
  EXPECT_EQ(host_.requested[0].profile, "Default");
  EXPECT_EQ(host_.requested[0].request.space_id, "space.incognito.new-1");
}

// --- Pages never vanish and never go to window 0.

// The Space a rule (or the prompt) names was deleted meanwhile. Before, the
// page was dropped.
TEST_F(IxoUrlRuleRouterTest, ARouteToASpaceThatIsGoneOpensInTheSourceWindow) {
  const WindowId home = OpenEngineWindow();
  host_.AddShell(1, {{"home", home}}, "home");
  // No visible Space has this id, so there is no profile to request a browser with. The page must
  // stay in the source window and no request may be made.
  router_.RouteNavigation(home, "deleted-space", "https://gone.example/");
  EXPECT_TRUE(HasUrl(home, "https://gone.example/"));
  EXPECT_TRUE(host_.requested.empty());
}

// A link from another application has no source window (0). Before, the
// fallbacks sent it to engine window 0, which is no window.
TEST_F(IxoUrlRuleRouterTest, FallbacksWithoutASourceWindowUseTheFirstLiveWindow) {
  const WindowId home = OpenEngineWindow();
  host_.AddShell(1, {{"home", home}}, "home");
  engine_.SetRefuseExternalUrlsForTesting(true);
  // Both routes have source 0 and fail for different reasons: the engine refuses the kiosk, and
  // the second Space does not exist. The exact tab list shows that each page was opened once and
  // in order.
  router_.Route("__ixo_kiosk__", "https://k.example/", 0, 0);
  router_.Route("deleted-space", "https://gone.example/", 0, 0);
  EXPECT_EQ(Urls(home), (std::vector<std::string>{"about:blank", "https://k.example/",
                                                  "https://gone.example/"}));
}

// A window that lists the Space but has no engine window for it yet.
// Before, the page was opened in engine window 0.
TEST_F(IxoUrlRuleRouterTest, AWindowWithoutAnEngineBrowserOfTheSpaceGetsARequest) {
  const WindowId home = OpenEngineWindow();
  RouterShell* shell = host_.AddShell(1, {{"home", home}, {"work", 0}}, "home");
  router_.Route("work", "https://w/", home, 0);
  // The shell answers that it holds "work", yet its engine window is 0. The router must not
  // present the Space before there is a browser to show, and the request carries slot 1 so that
  // the browser joins this window.
  EXPECT_TRUE(shell->calls.empty());
  ASSERT_EQ(host_.requested.size(), 1u);
  EXPECT_EQ(host_.requested[0].request.slot, 1);
  EXPECT_EQ(Urls(home), (std::vector<std::string>{"about:blank"}));
}

TEST_F(IxoUrlRuleRouterTest, EmptyTextsFromTheEngineDoNothing) {
  const WindowId home = OpenEngineWindow();
  host_.AddShell(1, {{"home", home}}, "home");
  // One text is empty in each call: the Space in the first, the URL in the other two. None may
  // open a tab, make a request, join the queue or post the menu.
  router_.RouteNavigation(home, "", "https://x/");
  router_.RouteNavigation2("work", "", home);
  router_.QueueRouteRequest("", "work", home, false);
  EXPECT_EQ(Urls(home), (std::vector<std::string>{"about:blank"}));
  EXPECT_TRUE(host_.requested.empty());
  EXPECT_EQ(router_.queued_requests(), 0u);
  EXPECT_EQ(host_.menus_posted, 0);
}

// --- The request queue.

TEST_F(IxoUrlRuleRouterTest, QueuedRequestsPostOnceEachAndTheQueueIsBounded) {
  const WindowId home = OpenEngineWindow();
  host_.AddShell(1, {{"home", home}}, "home");
  // Fills the queue exactly to its limit. Every accepted request posts the menu once, so the two
  // counts must agree.
  for (size_t i = 0; i < IxoUrlRuleRouter::kMaxQueuedRequests; ++i) {
    router_.QueueRouteRequest("https://q/" + std::to_string(i), "work", home, false);
  }
  EXPECT_EQ(router_.queued_requests(), IxoUrlRuleRouter::kMaxQueuedRequests);
  EXPECT_EQ(host_.menus_posted, static_cast<int>(IxoUrlRuleRouter::kMaxQueuedRequests));
  // One more keeps its page instead of waiting.
  router_.QueueRouteRequest("https://q/extra", "work", home, false);
  EXPECT_EQ(router_.queued_requests(), IxoUrlRuleRouter::kMaxQueuedRequests);
  // A full queue must not lose the page. It opens at once in the source window, without a prompt.
  EXPECT_TRUE(HasUrl(home, "https://q/extra"));

  // From here on there is no Space to offer in a prompt. The new request is not queued, and the
  // older ones are still waiting.
  spaces_.visible.clear();
  router_.QueueRouteRequest("https://q/none", "work", home, false);
  EXPECT_EQ(router_.queued_requests(), IxoUrlRuleRouter::kMaxQueuedRequests);
  // Processing while no Space exists drops the request without a prompt.
  router_.OpenInSpaceMenu();
  // One call to the menu takes exactly one request off the queue, in line with one post for each
  // request.
  EXPECT_EQ(router_.queued_requests(), IxoUrlRuleRouter::kMaxQueuedRequests - 1);
}

// --- Rule list operations notify the save and the push.

TEST_F(IxoUrlRuleRouterTest, ListEditsNotifyOnlyWhenTheListChanged) {
  router_.AddRule("work", "Work.Example", "", false);
  EXPECT_EQ(rules_saved_, 1);
  EXPECT_EQ(host_.rules_published, 1);
  // Five edits that change nothing follow: a host of only wildcards, an index past the end, an
  // empty target, another index past the end, and a replacement with the same list. Both counters
  // must stay at 1.
  router_.AddRule("work", "*.", "", false);
  router_.UpdateRuleMatch(5, "x.example", "");
  router_.SetRuleTarget(0, "", false);
  router_.RemoveRule(3);
  router_.ReplaceRules(spaces_.rules.rules());
  EXPECT_EQ(rules_saved_, 1);
  EXPECT_EQ(host_.rules_published, 1);
  // Two real changes, each with its own save and push, which takes the count from 1 to 3.
  router_.SetRuleTarget(0, "home", true);
  router_.UpdateRuleMatch(0, "y.example", "p");
  EXPECT_EQ(rules_saved_, 3);
  const std::vector<IxoUrlRuleEntry> entries = router_.RuleEntries();
  ASSERT_EQ(entries.size(), 1u);
  // The path "p" has gained its leading slash, and target and ask come from the edit before. The
  // id equals the reference because a rule added through the list has an id of its own.
  EXPECT_EQ(entries[0].rule, (IxoUrlRule{"home", "y.example", "/p", true, entries[0].ref}));
  // Removing a Space's rules notifies also when it had none.
  router_.DropRulesForSpace("nobody");
  EXPECT_EQ(rules_saved_, 4);
  EXPECT_EQ(host_.rules_published, 4);
  router_.RemoveRule(0);
  // The index 0 removal leaves nothing behind, since the list held one rule throughout.
  EXPECT_TRUE(router_.RuleEntries().empty());
}

// --- The rules document.

TEST_F(IxoUrlRuleRouterTest, TheDocumentListsSendableRulesInOrderWithAsciiHosts) {
  // Load() takes rules that AddRule would refuse, so the filter has to work when the document is
  // built. B has no target, C is an application rule, D has no host, E and E2 match every site,
  // and E3 is too long. Only A, F and G remain.
  spaces_.rules.Load({
      {"work", "*.b\xC3\xBC" "cher.de", "", false, "A"},
      {"", "no-target.example", "", false, "B"},
      {"home", "app:Notes", "", false, "C"},
      {"home", "", "", false, "D"},
      {"work", "*.", "", false, "E"},  // a catch-all stored before it was refused
      {"work", "*\xE3\x80\x82*", "", false, "E2"},  // the same, written with a stop
      {"work", std::string(300 * 1024, 'x'), "", false, "E3"},  // no DNS name is that long
      {"__ixo_kiosk__", "*m\xC3\xBCnchen*", "/docs", true, "F"},
      {"space.incognito", "Plain.Example", "", false, "G"},
  });
  router_.RulesJson();
  // sortOrder counts the rules that are sent, so F gets 1 although it is eighth in the list. An
  // empty path is left out instead of being written as "". Asterisks stay outside the encoded
  // name, as in "*xn--mnchen-3ya*". The third host keeps its capitals, because loading did not
  // fold it and it is already ASCII.
  EXPECT_EQ(engine_.url_rules_json(),
            "{\"rules\":["
            "{\"ask\":false,\"host\":\"*.xn--bcher-kva.de\",\"sortOrder\":0,\"spaceId\":\"work\"},"
            "{\"ask\":true,\"host\":\"*xn--mnchen-3ya*\",\"pathPrefix\":\"/docs\",\"sortOrder\":1,"
            "\"spaceId\":\"__ixo_kiosk__\"},"
            "{\"ask\":false,\"host\":\"Plain.Example\",\"sortOrder\":2,"
            "\"spaceId\":\"space.incognito\"}],"
            "\"spaceWindows\":{}}");
}

TEST_F(IxoUrlRuleRouterTest, AnEmptyListStillSendsTheDocument) {
  // Called for its effect on the engine, from which the document is then read back. Both keys are
  // present even with nothing to list.
  router_.RulesJson();
  EXPECT_EQ(engine_.url_rules_json(), "{\"rules\":[],\"spaceWindows\":{}}");
}

TEST_F(IxoUrlRuleRouterTest, SpaceWindowsNamesTheFirstNormalWindowShowingAnIncognitoSpace) {
  // No engine window is opened in this test, and the ids 11 to 16 exist only in the shell table.
  // Shell 1 is an incognito window, 2 shows no incognito Space, 3 has no engine window, and 6 is
  // an agent window. Shells 4 and 5 both qualify and the first wins, so the answer is 14.
  host_.AddShell(1, {{"space.incognito.x", 11}}, "space.incognito.x", false, /*incognito=*/true);
  host_.AddShell(2, {{"home", 12}}, "home");
  host_.AddShell(3, {{"space.incognito.y", 0}}, "space.incognito.y");  // no engine window yet
  host_.AddShell(4, {{"space.incognito.z", 14}}, "space.incognito.z");
  host_.AddShell(5, {{"space.incognito.w", 15}}, "space.incognito.w");
  host_.AddShell(6, {{"space.incognito.v", 16}}, "space.incognito.v", /*agent=*/true);
  const std::string document = router_.BuildRulesDocument();
  // The document is parsed here and not compared as text, so the test depends on this one entry
  // only.
  const std::optional<base::DictValue> parsed = ParseJsonDict(document, 0, 200);
  ASSERT_TRUE(parsed) << document;
  const base::DictValue* windows = parsed->FindDict("spaceWindows");
  ASSERT_NE(windows, nullptr);
  EXPECT_EQ(windows->FindDouble("space.incognito"), 14.0) << document;
}

}  // namespace
}  // namespace ixo_client
