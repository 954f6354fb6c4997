// Window requests, arrival, closing and window events of the coordinator,
// against the stand-in engine opening real windows.
#include <string>
#include <vector>

#include "ixo_coordinator_fixture.h"
#include "ixo_shell_tab_placement.h"
#include "ixo_shell_width_drags.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

// Helpers shared by the coordinator tests below. The engine has a window as soon as one is asked
// for, but the coordinator hears of it only when messages are pumped. That gap is what many tests
// use: they look at the pending request first, call Pump(), and then look at the hosted window and
// the answer.
class IxoCoordinatorWindowsTest : public IxoCoordinatorTest {
 protected:
  void ReadyWithAccess() {
    Ready();
    // Access mode 2 lets requests through. With mode 0 a routed open is dropped and the
    // default-window rescue is put off, so tests of the gate set it back to 0 after this call.
    coordinator_->set_access_mode_for_testing(2);
    // Replaces the whole map, so "work" and "home" are the Spaces known at the start, both on
    // profile Default. A test that needs another Space adds its entry before requesting it, since
    // a Space without a profile is refused.
    services_->space_profiles = {{"work", "Default"}, {"home", "Default"}};
    services_->default_space = "work";
  }
  // Asks for kSettled and then kRunning directly, so that a test has a running session without
  // going through restore_host().Settle() or a cold start.
  void Settled() {
    coordinator_->MoveLifecycle(static_cast<int32_t>(Lifecycle::kSettled), "test");
    coordinator_->MoveLifecycle(static_cast<int32_t>(Lifecycle::kRunning), "test");
  }
  // Has the engine open a window that no client request asked for, then pumps, so the coordinator
  // has already dealt with it when the id is returned. Depending on the kind it may then be in a
  // shell window, in a kiosk or with no owner.
  WindowId Arrive(uint8_t kind, const std::string& profile = "Default") {
    const WindowId id = engine_->OpenWindowForTesting(kind, profile, "", "");
    Pump();
    return id;
  }
  // Builds a request without sending it. A reply of 0 means that nobody waits for an answer, and
  // slot 0 means a shell window of its own rather than a place in an existing one.
  WindowRequest SpaceRequest(const std::string& space, const std::string& url = "",
                             int64_t reply = 0, int64_t slot = 0) {
    WindowRequest request;
    request.kind = WindowRequestKind::kSpaceBrowser;
    request.space_id = space;
    request.slot = slot;
    request.reply_id = reply;
    // An empty address adds no entry, so such a request has an empty list of URLs rather than a
    // list with one empty string.
    if (!url.empty()) request.urls.push_back(url);
    return request;
  }
  // The pages opened in the window: its tabs but the empty new tab it was
  // made with (the first page opened as it arrives takes that tab's place).
  std::vector<std::string> OpenedIn(WindowId window) const {
    std::vector<std::string> urls;
    const auto* model = engine_->FindWindow(window);
    // A window the engine no longer has gives an empty list, so a test expecting pages fails on
    // the comparison instead of on a null pointer.
    if (!model) return urls;
    for (const auto& tab : model->tabs)
      if (tab.url != ixo_engine::kDefaultNewTabUrl) urls.push_back(tab.url);
    return urls;
  }
  // The newest engine window.
  WindowId LastWindow() const {
    // Relies on the engine listing its windows in the order they were opened. It reads the engine
    // and not the shell table, so it also finds a window that has not reached the coordinator yet;
    // tests use that to take the id before Pump(). Without windows it gives 0.
    const std::vector<WindowId> ids = engine_->window_ids();
    return ids.empty() ? 0 : ids.back();
  }
  // Joins every answer sent for the id with "|", in the order sent. Comparing the result with one
  // JSON text therefore also proves that the answer came once: two answers A and B give "A|B", and
  // none gives an empty string.
  std::string ReplyTo(int64_t id) const {
    std::string out;
    for (const auto& [reply, json] : services_->replies) {
      if (reply == id) out += (out.empty() ? "" : "|") + json;
    }
    return out;
  }
  // Matches a whole step, not a part of one. Steps pile up over a test, so a test clears the list
  // first when it matters which action caused the step.
  bool HasStep(const std::string& step) const {
    return std::find(services_->steps.begin(), services_->steps.end(), step) !=
           services_->steps.end();
  }
  // A running session with a user window and a shell window of its own on
  // "home"; answers the "home" engine window.
  WindowId HomeWindowBesideAUserWindow() {
    // The user window keeps the session running when the test later closes the "home" window;
    // without it that close would be the last one and would end the run.
    Arrive(ixo_framework::kUser);
    Settled();
    EXPECT_TRUE(coordinator_->window_hosting().RequestSpaceBrowser(SpaceRequest("home")));
    Pump();
    const WindowId window = LastWindow();
    engine_->SetWindowSpace(window, "home");
    return window;
  }
  // The answer is compared as text, so the order of the keys and the lack of spaces count. Ok(12,
  // false) is {"ok":true,"windowId":12,"windowOpened":false}; false means that the request was
  // served by a window that was already there or was brought back.
  std::string Ok(WindowId window, bool opened) const {
    return R"({"ok":true,"windowId":)" + std::to_string(window) + R"(,"windowOpened":)" +
           (opened ? "true" : "false") + "}";
  }
};

// --- Requests -------------------------------------------------------------------

TEST_F(IxoCoordinatorWindowsTest, SpaceBrowserIsMatchedByTokenHostedAndAnswered) {
  ReadyWithAccess();
  ScopedLogCapture log;
  ASSERT_TRUE(coordinator_->window_hosting().RequestSpaceBrowser(
      SpaceRequest("home", "https://h.example/", 7)));
  // The request is filed and the window has not arrived yet, so the housekeeping timer must be
  // running: its tick is what ends a request whose window does not come.
  EXPECT_TRUE(coordinator_->shell_table().HasPendingRequests());
  EXPECT_EQ(timers_.armed[kTimerHousekeeping], kHousekeepingIntervalMs);
  EXPECT_NE(log.Text().find("RequestBrowser token=1 kind=1 profile='Default' slot=0 space='home'"),
            std::string::npos)
      << log.Text();

  Pump();
  const WindowId window = LastWindow();
  IxoHostedShell* shell = coordinator_->shell_table().FindByKey(window);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->CurrentSpaceId(), "home");
  EXPECT_EQ(OpenedIn(window), std::vector<std::string>{"https://h.example/"});
  EXPECT_EQ(ReplyTo(7), Ok(window, true));
  // The arrival uses the request up. With nothing left to expire, the housekeeping timer is
  // stopped as well.
  EXPECT_FALSE(coordinator_->shell_table().HasPendingRequests());
  EXPECT_FALSE(timers_.IsArmed(kTimerHousekeeping));
}

TEST_F(IxoCoordinatorWindowsTest, RefusedRequestFilesNothingAndAnswersCreateFailed) {
  ReadyWithAccess();
  ScopedLogCapture log;
  WindowRequest request;
  request.reply_id = 4;
  // RequestBrowser gives back the token the request is filed under, and 0 when the engine refuses.
  // Here the engine has no such profile, so there is no token to match a window with and nothing
  // may stay pending.
  EXPECT_EQ(coordinator_->window_hosting().RequestBrowser(WindowRequestKind::kUser, "NoSuchProfile",
                                                          false, 0, std::move(request)),
            0u);
  EXPECT_EQ(coordinator_->window_hosting().RequestBrowser(WindowRequestKind::kUser, "NoSuchProfile",
                                                          false, 0, WindowRequest()),
            0u);
  EXPECT_FALSE(coordinator_->shell_table().HasPendingRequests());
  // Two requests were refused and one answer was sent: the second request had no reply id, so
  // there was nobody to tell.
  EXPECT_EQ(services_->replies.size(), 1u);
  EXPECT_EQ(ReplyTo(4), R"({"ok":false,"error":"create_failed"})");
  EXPECT_NE(log.Text().find("RequestBrowser refused (kind 0, profile 'NoSuchProfile')"),
            std::string::npos);
  // A Space the manager does not know is refused the same way.
  EXPECT_FALSE(coordinator_->window_hosting().RequestSpaceBrowser(SpaceRequest("gone", "", 5)));
  EXPECT_EQ(ReplyTo(5), R"({"ok":false,"error":"create_failed"})");
}

TEST_F(IxoCoordinatorWindowsTest, SecondRequesterOfOneWindowJoinsIt) {
  ReadyWithAccess();
  // All three requests name Space "home" and slot 0. The later two find the first one pending for
  // that pair and add their URLs to it, which is why the pages open in one window and in the order
  // of the requests.
  ASSERT_TRUE(coordinator_->window_hosting().RequestSpaceBrowser(
      SpaceRequest("home", "https://1.example/", 1)));
  ASSERT_TRUE(coordinator_->window_hosting().RequestSpaceBrowser(
      SpaceRequest("home", "https://2.example/", 2)));
  ASSERT_TRUE(coordinator_->window_hosting().RequestSpaceBrowser(
      SpaceRequest("home", "https://3.example/")));
  // The second waiting requester is told at once; its URL still opens.
  EXPECT_EQ(ReplyTo(2), R"({"ok":false,"error":"create_failed"})");
  const size_t windows_before = engine_->window_ids().size();
  Pump();
  EXPECT_EQ(engine_->window_ids().size(), windows_before) << "one engine request";
  const WindowId window = LastWindow();
  EXPECT_EQ(OpenedIn(window), (std::vector<std::string>{"https://1.example/",
                                                        "https://2.example/",
                                                        "https://3.example/"}));
  // The requester that was first keeps its place and gets the window's id; the later one was
  // already turned down above, so each id has one answer.
  EXPECT_EQ(ReplyTo(1), Ok(window, true));

  // Without a reply of its own, the first request takes the second's.
  ASSERT_TRUE(coordinator_->window_hosting().RequestSpaceBrowser(SpaceRequest("work")));
  // The pending request for "work" has no reply id, so it can adopt 9 from this one. The answer
  // then comes on arrival and reports a newly opened window.
  ASSERT_TRUE(coordinator_->window_hosting().RequestSpaceBrowser(SpaceRequest("work", "", 9)));
  Pump();
  EXPECT_EQ(ReplyTo(9), Ok(LastWindow(), true));
}

TEST_F(IxoCoordinatorWindowsTest, IncognitoSpaceIdsAskForIncognitoWindows) {
  ReadyWithAccess();
  struct Case {
    const char* space;
    // The test is for the prefix "space.incognito." with its final dot. The prefix alone, with
    // nothing after it, still counts as incognito, while "space.incognito" without the dot is an
    // ordinary Space.
    bool incognito;
  } cases[] = {{"space.incognito.7", true}, {"space.incognito.", true}, {"space.incognito", false}};
  for (const Case& c : cases) {
    services_->space_profiles[c.space] = "Default";
    ASSERT_TRUE(coordinator_->window_hosting().RequestSpaceBrowser(SpaceRequest(c.space)));
    // Read before Pump(), so the flag on the engine's window comes from the request itself and not
    // from anything done on arrival.
    const WindowId window = LastWindow();
    ASSERT_NE(engine_->FindWindow(window), nullptr);
    EXPECT_EQ(engine_->FindWindow(window)->incognito, c.incognito) << c.space;
    // Lets this window arrive before the next case, so that one case's request is not still
    // pending during the next.
    Pump();
  }
}

TEST_F(IxoCoordinatorWindowsTest, RequestExpiresAt20SecondsAndItsLateWindowIsStillHosted) {
  ReadyWithAccess();
  now_ = 5000;
  ASSERT_TRUE(coordinator_->window_hosting().RequestSpaceBrowser(
      SpaceRequest("home", "https://late.example/", 3)));
  const WindowId window = LastWindow();
  // The request was made at 5000 and lives 20000 ms, so its deadline is 25000. At 24999 it must
  // still be pending and unanswered; the tick at exactly 25000 expires it.
  now_ = 5000 + 19999;
  coordinator_->OnHousekeepingTick();
  EXPECT_TRUE(services_->replies.empty());
  EXPECT_TRUE(coordinator_->shell_table().HasPendingRequests());

  ScopedLogCapture log;
  now_ = 5000 + 20000;
  coordinator_->OnHousekeepingTick();
  EXPECT_EQ(ReplyTo(3), R"({"ok":false,"error":"create_timeout"})");
  EXPECT_NE(log.Text().find("window request timed out (kind 1, profile 'Default', space 'home'"),
            std::string::npos);
  // The expired request no longer counts as pending, so the timer stops. Its Space and URL are
  // still remembered for the window, as the arrival below shows.
  EXPECT_FALSE(timers_.IsArmed(kTimerHousekeeping));

  // Until now no messages were pumped, so the engine's window was waiting all along. It arrives
  // after the requester was told of the timeout and is still hosted with its page.
  Pump();
  IxoHostedShell* shell = coordinator_->shell_table().FindByKey(window);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->CurrentSpaceId(), "home");
  EXPECT_EQ(OpenedIn(window), std::vector<std::string>{"https://late.example/"});
  EXPECT_EQ(services_->replies.size(), 1u) << "a late window answers nobody";
  EXPECT_NE(log.Text().find("arrived after its request expired; hosting it with 1 url(s)"),
            std::string::npos);
}

TEST_F(IxoCoordinatorWindowsTest, SeventeenthLateRequestPushesTheOldestOut) {
  ReadyWithAccess();
  std::vector<WindowId> windows;
  for (int i = 0; i < 17; ++i) {
    // The slots run from 100 to 116 so that each request stands alone; with one slot they would
    // all be joined into a single request for "home".
    ASSERT_TRUE(coordinator_->window_hosting().RequestSpaceBrowser(
        SpaceRequest("home", "https://" + std::to_string(i) + ".example/", 0, 100 + i)));
    windows.push_back(LastWindow());
  }
  // One tick expires all 17 requests together. Sixteen of them can be remembered as late, so the
  // seventeenth pushes out number 0, while 1 to 16 still find their Space and URL when their
  // windows arrive.
  now_ += 20000;
  coordinator_->OnHousekeepingTick();
  Pump();
  // The oldest late request is gone: its window is closed, never listed.
  EXPECT_EQ(coordinator_->shell_table().FindByKey(windows[0]), nullptr);
  // A window under a token that nothing remembers is closed in the engine too. Leaving it out of
  // the shell table alone would leave an engine window that no shell shows.
  EXPECT_EQ(engine_->FindWindow(windows[0]), nullptr);
  for (int i = 1; i < 17; ++i) {
    EXPECT_NE(coordinator_->shell_table().FindByKey(windows[i]), nullptr) << i;
    EXPECT_EQ(OpenedIn(windows[i]).size(), 1u) << i;
  }
}

TEST_F(IxoCoordinatorWindowsTest, ExpiredRequestEndsAWaitingWindowlessRestore) {
  ReadyWithAccess();
  coordinator_->set_access_mode_for_testing(2);
  coordinator_->preferences().SetRestoreLastSession(true);
  bool ran = false;
  // There is no window at this point, so asking for work after the restore makes a windowless
  // restore active. The callback sets the flag that shows whether the restore was let go in the
  // end.
  coordinator_->restore_host().RunAfterRestore("test", [&] { ran = true; });
  ASSERT_TRUE(coordinator_->restore_host().windowless_restore_active());
  // The restore settles while the default window is still asked for.
  ASSERT_TRUE(coordinator_->window_hosting().RequestSpaceBrowser(SpaceRequest("work")));
  coordinator_->restore_host().Settle("test");
  // Settling does not finish the restore while a request is pending, because its window may still
  // come. The restore waits for the arrival or, as here, for the expiry.
  ASSERT_TRUE(coordinator_->restore_host().windowless_restore_waiting());
  now_ += 20000;
  // Expiring the last pending request has to release the waiting restore as an arrival would;
  // otherwise the callback would be held with nothing left to trigger it.
  coordinator_->OnHousekeepingTick();
  EXPECT_TRUE(ran) << "a request that never gets its window must not keep the restore waiting";
  EXPECT_FALSE(coordinator_->restore_host().windowless_restore_active());
}

TEST_F(IxoCoordinatorWindowsTest, LastWindowWaitsForAPendingRequestAndEndsWhenItExpires) {
  ReadyWithAccess();
  const WindowId window = Arrive(ixo_framework::kUser);
  Settled();
  // A request the engine answered but whose window never comes.
  WindowRequest request = SpaceRequest("home");
  // The request goes straight into the table under token 99, without RequestBrowser, so the test
  // sets the deadline itself. The engine has no window for that token, which makes expiry the one
  // way out.
  request.deadline = now_ + 20000;
  coordinator_->shell_table().AddRequest(99, request);
  // This closes the one window there is. The pending request counts as a window to come, so the
  // run goes on.
  engine_->RequestClose(window);
  Pump();
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kRunning))
      << "a window is still on its way";
  now_ += 20000;
  // Expiry has to repeat the last-window check that the close above put off. With no window and no
  // request left, the lifecycle moves on to kFlushed.
  coordinator_->OnHousekeepingTick();
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kFlushed));
}

// A parked window 7 of Space "space-a" (profile Work) from the last session;
// the engine keeps it unless told otherwise, refusing it `refusals` times.
class IxoCoordinatorParkedTest : public IxoCoordinatorWindowsTest {
 protected:
  // Sets up the client's side and the engine's side separately, so a test can make them disagree:
  // the client's record always has window 7 parked, and engine_keeps decides whether the engine
  // has it too.
  void SetUpParked(bool engine_keeps, int refusals) {
    // Written before Ready(), so that the session file is in place when the coordinator starts.
    ixo_test::WriteFileBytes(
        dir_.Child(L"IxoRestore.json"),
        R"({"schema":2,"groups":[{"activeSpaceId":"space-a","windows":[)"
        R"({"spaceId":"space-a","profile":"Work","windowId":7}]}]})");
    Ready();
    coordinator_->set_access_mode_for_testing(2);
    services_->space_profiles = {{"space-a", "Work"}};
    std::string error;
    // The engine must know profile Work before the parked window can be put in it and before a new
    // window of that profile can be requested.
    ASSERT_TRUE(engine_->RunControlCommand(R"({"cmd":"addProfile","id":"Work"})", &error));
    if (engine_keeps) {
      ASSERT_TRUE(engine_->RunControlCommand(
          R"({"cmd":"parkWindow","id":7,"profile":"Work","refuse":)" + std::to_string(refusals) +
              "}",
          &error))
          << error;
    }
    coordinator_->engine_events().OnColdStartParked(R"([{"profile":"Work","windowIds":[7]}])",
                                                    "Work");
    // Every parked test depends on the client believing that window 7 is parked. Checking it here
    // keeps a broken setup from looking like a failure of the request.
    ASSERT_NE(coordinator_->session_restore()->model().FindParked(7), nullptr);
  }
};

TEST_F(IxoCoordinatorParkedTest, ParkedWindowIsRebuiltForTheRequestAndAnswersNotOpened) {
  SetUpParked(/*engine_keeps=*/true, 0);
  ASSERT_TRUE(coordinator_->window_hosting().RequestSpaceBrowser(
      SpaceRequest("space-a", "https://p.example/", 5)));
  // A request for a parked Space is filed as a takeover, looked up by slot and Space, and not as a
  // plain window request. The rebuild is also noted as in flight until the window arrives.
  EXPECT_NE(coordinator_->shell_table().FindTakeover(0, "space-a"), nullptr);
  EXPECT_EQ(coordinator_->session_restore()->model().RebuildsInFlight().size(), 1u);
  Pump();
  const WindowId window = LastWindow();
  // The rebuilt window has an id of its own and names the parked window it came from. The request
  // is matched to it on that path.
  ASSERT_EQ(engine_->FindWindow(window)->restored_from, 7);
  IxoHostedShell* shell = coordinator_->shell_table().FindByKey(window);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->CurrentSpaceId(), "space-a");
  EXPECT_EQ(OpenedIn(window), std::vector<std::string>{"https://p.example/"});
  // The user had this window before, so bringing it back is reported as not opened although the
  // engine made a new window for it.
  EXPECT_EQ(ReplyTo(5), Ok(window, false));
  EXPECT_FALSE(coordinator_->shell_table().HasPendingRequests());
  EXPECT_TRUE(coordinator_->session_restore()->model().RebuildsInFlight().empty());
}

TEST_F(IxoCoordinatorParkedTest, RefusedRebuildAnswersCreateFailedAndKeepsItParked) {
  SetUpParked(/*engine_keeps=*/true, 1);
  // The engine refuses on the spot, so the call fails and the answer is sent without a Pump(). The
  // parked window stays in the model so that a later request can try again, and no takeover is
  // left pending.
  EXPECT_FALSE(coordinator_->window_hosting().RequestSpaceBrowser(SpaceRequest("space-a", "", 5)));
  EXPECT_EQ(ReplyTo(5), R"({"ok":false,"error":"create_failed"})");
  EXPECT_NE(coordinator_->session_restore()->model().FindParked(7), nullptr);
  EXPECT_FALSE(coordinator_->shell_table().HasPendingRequests());
}

TEST_F(IxoCoordinatorParkedTest, ParkedWindowTheEngineLostGivesWayToANewWindow) {
  SetUpParked(/*engine_keeps=*/false, 0);
  // The client tries the parked window first and learns that the engine does not have it. It then
  // drops the window from its model and asks for a new one within the same call, so the requester
  // sees a success.
  ASSERT_TRUE(coordinator_->window_hosting().RequestSpaceBrowser(
      SpaceRequest("space-a", "https://n.example/", 5)));
  EXPECT_EQ(coordinator_->session_restore()->model().FindParked(7), nullptr);
  Pump();
  const WindowId window = LastWindow();
  // The new window takes the profile the Space is bound to, Work, and not Default. Its answer says
  // opened, unlike that of a rebuilt window.
  EXPECT_EQ(engine_->FindWindow(window)->profile, "Work");
  EXPECT_EQ(OpenedIn(window), std::vector<std::string>{"https://n.example/"});
  EXPECT_EQ(ReplyTo(5), Ok(window, true));
}

TEST_F(IxoCoordinatorWindowsTest, RoutedOpenNeedsASlotOrAccess) {
  ReadyWithAccess();
  coordinator_->set_access_mode_for_testing(0);
  UrlRuleRouterHost* router = services_->router_host;
  ASSERT_NE(router, nullptr);
  // This request and the later one are the same and both have slot 0, so access alone decides.
  // With mode 0 the request is dropped without being filed, so it does not come up later when
  // access is given.
  router->RequestSpaceBrowser("Default", SpaceRequest("home", "https://r.example/"));
  EXPECT_FALSE(coordinator_->shell_table().HasPendingRequests());
  coordinator_->set_access_mode_for_testing(2);
  router->RequestSpaceBrowser("Default", SpaceRequest("home", "https://r.example/"));
  Pump();
  EXPECT_EQ(OpenedIn(LastWindow()), std::vector<std::string>{"https://r.example/"});
}

// --- Arrival --------------------------------------------------------------------

enum class Owner { kShell, kKiosk, kSurface, kNobody, kClosed, kAgent };

// One row of the arrival table: how a window is announced, and who must own it afterwards. The
// kind is the raw byte the engine reports, so a row can hold a value with no named kind. A row
// with pending set gets its token from a real request, and its stray_token is not looked at.
struct ArrivalCase {
  const char* name;
  uint8_t kind;
  bool pending;          // the window answers a pending request
  uint64_t stray_token;  // else a token that is not pending (0: none)
  Owner owner;
  const char* log;  // expected in the log; "" = nothing particular
};

// GoogleTest finds this function by its argument's type and prints the case's name in messages
// instead of the bytes of the struct.
void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }

class IxoCoordinatorArrivalTest : public IxoCoordinatorWindowsTest,
                                  public ::testing::WithParamInterface<ArrivalCase> {};

// A window can be announced in three ways here: as the answer to a request, by a report built by
// hand, or by the engine alone without a token. One set of owner checks then covers all three.
TEST_P(IxoCoordinatorArrivalTest, KindAndTokenChooseTheOwner) {
  const ArrivalCase& c = GetParam();
  ReadyWithAccess();
  Settled();
  // An opener for surfaces.
  const WindowId opener = Arrive(ixo_framework::kUser);
  services_->surfaces_attach = true;
  services_->steps.clear();
  ScopedLogCapture log;

  WindowId window = 0;
  if (c.pending) {
    WindowRequest request = SpaceRequest("home");
    request.task_id = "task-1";
    request.kind = static_cast<WindowRequestKind>(c.kind);
    ASSERT_NE(coordinator_->window_hosting().RequestBrowser(static_cast<WindowRequestKind>(c.kind),
                                                            "Default", false, 0, request),
              0u);
    window = LastWindow();
    Pump();
  } else if (c.stray_token != 0 || c.kind == ixo_framework::kPeek ||
             c.kind == ixo_framework::kReaderPanel) {
    // The engine reports the window itself: under a token the client never
    // filed, or as a surface naming its opener.
    window = engine_->OpenWindowForTesting(ixo_framework::kNotHosted, "Default", "", "");
    // Delivers the window's own arrival first. It was opened as not hosted, so nobody takes it,
    // and the report built below is what decides the owner.
    Pump();
    ixo_framework::BrowserWindowCreatedInfo info = {};
    info.window_id = window;
    info.hwnd = engine_->FindWindow(window)->top;
    info.kind = c.kind;
    info.profile = "Default";
    info.token = c.stray_token;
    // A surface belongs to the window and tab that opened it, so the report names a real user
    // window and a tab in it. In the rows with a stray token these fields are filled in just the
    // same.
    info.opener = opener;
    info.opener_tab = 1;
    coordinator_->engine_events().OnBrowserWindowCreated(info);
    Pump();
  } else {
    window = Arrive(c.kind);
  }

  // Each kind of owner is looked up by itself, so a row can also show where the window must not
  // be. An agent window has a shell and the agent mark; a kiosk or a surface has no shell.
  IxoHostedShell* shell = coordinator_->shell_table().FindByKey(window);
  const bool kiosk = coordinator_->shell_table().FindKiosk(window) != nullptr;
  const bool surface = services_->surface_windows.count(window) != 0;
  const bool agent = coordinator_->shell_table().IsAgent(window);
  switch (c.owner) {
    case Owner::kShell:
      EXPECT_NE(shell, nullptr);
      EXPECT_FALSE(agent);
      break;
    case Owner::kAgent:
      EXPECT_NE(shell, nullptr);
      EXPECT_TRUE(agent);
      EXPECT_EQ(services_->agent_windows.count(window), 1u);
      break;
    case Owner::kKiosk:
      EXPECT_TRUE(kiosk);
      EXPECT_EQ(shell, nullptr);
      break;
    case Owner::kSurface:
      EXPECT_TRUE(surface);
      EXPECT_EQ(shell, nullptr);
      break;
    case Owner::kNobody:
      EXPECT_EQ(shell, nullptr);
      EXPECT_FALSE(kiosk || surface);
      // The window is still open in the engine here; that is what separates a window left alone
      // from the closed one in the next case, since neither has a shell.
      EXPECT_NE(engine_->FindWindow(window), nullptr);
      break;
    case Owner::kClosed:
      EXPECT_EQ(shell, nullptr);
      EXPECT_EQ(engine_->FindWindow(window), nullptr) << "closed";
      break;
  }
  if (*c.log) {
    EXPECT_NE(log.Text().find(c.log), std::string::npos) << log.Text();
  }
}

// Kinds 1 and 2 are meant to answer a request. Without a token they are hosted as user windows and
// the oddity is logged; with an unknown token, 77, a kind 1 window is closed, while a kind 0
// window is hosted anyway. Kind 9 lies above the last known value, 7, and falls back to a user
// window.
INSTANTIATE_TEST_SUITE_P(
    Kinds, IxoCoordinatorArrivalTest,
    ::testing::Values(
        ArrivalCase{"UserWindow", 0, false, 0, Owner::kShell, "hosted in a new shell window"},
        ArrivalCase{"KindAboveSevenIsAUserWindow", 9, false, 0, Owner::kShell, ""},
        ArrivalCase{"SpaceBrowserWithoutTokenIsAUserWindow", 1, false, 0, Owner::kShell,
                    "announced as requested kind 1 without a token"},
        ArrivalCase{"AgentTaskWithoutTokenIsAUserWindow", 2, false, 0, Owner::kShell,
                    "announced as requested kind 2 without a token"},
        ArrivalCase{"RequestedSpaceBrowser", 1, true, 0, Owner::kShell, ""},
        ArrivalCase{"SpaceBrowserWithUnknownTokenIsClosed", 1, false, 77, Owner::kClosed, ""},
        ArrivalCase{"UserWindowWithUnknownTokenIsHosted", 0, false, 77, Owner::kShell,
                    "carries token 77 that is not pending; hosting as a user window"},
        ArrivalCase{"AgentTask", 2, true, 0, Owner::kAgent, ""},
        ArrivalCase{"AgentShadow", 3, true, 0, Owner::kAgent, ""},
        ArrivalCase{"Kiosk", 4, false, 0, Owner::kKiosk, ""},
        ArrivalCase{"Peek", 5, false, 0, Owner::kSurface, "peek "},
        ArrivalCase{"ReaderPanel", 6, false, 0, Owner::kSurface, "reader panel "},
        ArrivalCase{"NotHosted", 7, false, 0, Owner::kNobody, ""}));

TEST_F(IxoCoordinatorWindowsTest, RequestedSpaceBrowserJoinsItsSlotOrANewShell) {
  ReadyWithAccess();
  Settled();
  const WindowId first = Arrive(ixo_framework::kUser);
  ASSERT_NE(coordinator_->shell_table().Find(first), nullptr);
  // A new shell window gets the id of the engine window it was made for, so `first` is also a
  // valid slot. The second engine window is linked to that same shell, which then shows "home".
  ASSERT_TRUE(
      coordinator_->window_hosting().RequestSpaceBrowser(SpaceRequest("home", "", 0, first)));
  Pump();
  const WindowId second = LastWindow();
  EXPECT_EQ(coordinator_->shell_table().IdForKey(second), first);
  EXPECT_EQ(coordinator_->shell_table().Find(first)->CurrentSpaceId(), "home");

  // A slot that is gone: a new shell window, with a warning.
  ScopedLogCapture log;
  ASSERT_TRUE(coordinator_->window_hosting().RequestSpaceBrowser(SpaceRequest("home", "", 0, 555)));
  Pump();
  // Slot 555 belongs to no shell, so the window gets a shell of its own, under its own id. A lost
  // slot costs the requester the place it asked for, not the window.
  EXPECT_EQ(coordinator_->shell_table().IdForKey(LastWindow()), LastWindow());
  EXPECT_NE(log.Text().find("arrived for slot 555, which is gone"), std::string::npos);
}

TEST_F(IxoCoordinatorWindowsTest, SlotRequestWhoseSpaceVanishedClosesTheWindow) {
  ReadyWithAccess();
  const WindowId first = Arrive(ixo_framework::kUser);
  ASSERT_TRUE(
      coordinator_->window_hosting().RequestSpaceBrowser(SpaceRequest("home", "", 6, first)));
  // The id is taken while the window still exists in the engine, because after the Pump() below
  // there is nothing left to read it from.
  const WindowId window = LastWindow();
  // The Space is bound to another profile before the window comes.
  services_->space_profiles["home"] = "Other";
  Pump();
  // The window was opened in profile Default and "home" now belongs to Other, so the match is
  // checked again on arrival. Showing it anyway would put a page of one profile under a Space of
  // another; it is closed and the requester is told.
  EXPECT_EQ(engine_->FindWindow(window), nullptr);
  EXPECT_EQ(ReplyTo(6), R"({"ok":false,"error":"create_failed"})");
}

TEST_F(IxoCoordinatorWindowsTest, RefusedShadowWindowIsClosedAndTheAgentTold) {
  ReadyWithAccess();
  WindowRequest request;
  request.user_space_check = true;
  request.task_id = "t";
  request.reply_id = 12;
  coordinator_->window_hosting().RequestBrowser(WindowRequestKind::kAgentShadow, "Default", false,
                                                0, request);
  // The engine does open the window; the refusal comes on its arrival. Both parts must then
  // happen: the window is closed, and the agent gets an error that says why.
  const WindowId window = LastWindow();
  Pump();
  EXPECT_EQ(engine_->FindWindow(window), nullptr);
  EXPECT_EQ(ReplyTo(12), R"({"ok":false,"error":"user_space_operations_disabled"})");

  // The same request without the check is let through. Its answer has another form than that for a
  // Space window: it names the task and the agent profile and has no windowOpened.
  request.user_space_check = false;
  request.reply_id = 13;
  request.agent_profile = true;
  coordinator_->window_hosting().RequestBrowser(WindowRequestKind::kAgentTask, "Default", false, 0,
                                                request);
  Pump();
  EXPECT_EQ(ReplyTo(13), R"({"ok":true,"windowId":)" + std::to_string(LastWindow()) +
                             R"(,"task":"t","agentProfile":true})");
}

TEST_F(IxoCoordinatorWindowsTest, TheFirstTaskWindowEverIsReportedAsAFirstTimeAction) {
  ReadyWithAccess();
  // Drops what the setup captured, so the list below holds events caused by the two tasks.
  services_->captured.clear();
  for (const char* task : {"t1", "t2"}) {
    WindowRequest request;
    request.task_id = task;
    coordinator_->window_hosting().RequestBrowser(WindowRequestKind::kAgentTask, "Default", false,
                                                  0, request);
    Pump();
  }
  std::vector<std::string> agent_task_events;
  for (const std::string& line : services_->captured) {
    // An rfind from position 0 is a test for a prefix. The first-time event has a different name,
    // so it is picked out by its action instead.
    if (line.rfind("agent/agent_task_started", 0) == 0 ||
        line.find("\"action\":\"agent_task\"") != std::string::npos) {
      // Keeps the name up to the first space and drops the JSON after it, because the properties
      // of the events are not the point here.
      agent_task_events.push_back(line.substr(0, line.find(' ')));
    }
  }
  // Task t1 gives a start and a first-time action, and t2 gives a start alone. The exact list also
  // fixes the order: the start is reported before the first-time action.
  EXPECT_EQ(agent_task_events,
            (std::vector<std::string>{"agent/agent_task_started", "app/first_time_action",
                                      "agent/agent_task_started"}));
}

TEST_F(IxoCoordinatorWindowsTest, LoginBrowserIsTaggedAndHandedToOnboarding) {
  ReadyWithAccess();
  WindowRequest request;
  request.login_browser = true;
  coordinator_->window_hosting().RequestBrowser(WindowRequestKind::kSpaceBrowser, "Default", true,
                                                0, request);
  const WindowId window = LastWindow();
  // Cleared after the request and before the window arrives, so the attach step found below must
  // come from the arrival.
  services_->steps.clear();
  Pump();
  EXPECT_EQ(coordinator_->account().login_browser_window(), window);
  // The engine's window is tagged with a Space of its own, and the window goes to onboarding
  // instead of the shell table. It must not turn up as a normal browser window.
  EXPECT_EQ(engine_->FindWindow(window)->space_id, "space.agent");
  EXPECT_TRUE(HasStep("onboarding-attach " + std::to_string(window)));
  EXPECT_EQ(coordinator_->shell_table().FindByKey(window), nullptr);
}

TEST_F(IxoCoordinatorWindowsTest, ALoginBrowserArrivingAfterTheFirstRunEndedIsClosed) {
  ReadyWithAccess();
  services_->onboarding_released = true;
  WindowRequest request;
  request.login_browser = true;
  coordinator_->window_hosting().RequestBrowser(WindowRequestKind::kSpaceBrowser, "Default", true,
                                                0, request);
  const WindowId window = LastWindow();
  Pump();
  // With onboarding already released there is nobody to show the window, so it is neither noted as
  // the login browser nor attached.
  EXPECT_EQ(coordinator_->account().login_browser_window(), 0);
  EXPECT_FALSE(HasStep("onboarding-attach " + std::to_string(window)));
  EXPECT_EQ(coordinator_->shell_table().FindByKey(window), nullptr);
  // The engine may have finished the close or still have it pending, and either is accepted. What
  // must not happen is a window that stays open without an owner.
  const auto* model = engine_->FindWindow(window);
  EXPECT_TRUE(model == nullptr || model->close_pending) << "the window stays open unseen";
}

TEST_F(IxoCoordinatorWindowsTest, KioskTakesThePendingSpaceOnlyBeforeItsDeadline) {
  ReadyWithAccess();
  ASSERT_TRUE(coordinator_->window_hosting().RequestSpaceBrowser(SpaceRequest("home")));
  Pump();
  coordinator_->window_lifecycle().OpenLinkInKiosk("https://k.example/", "home");
  // The Space is kept aside until the kiosk window arrives, because the arriving window does not
  // say which Space its link came from. The next Pump() delivers the kiosk, which takes the Space
  // and clears it.
  ASSERT_EQ(coordinator_->window_lifecycle().pending_kiosk_space(), "home");
  Pump();
  WindowId kiosk = LastWindow();
  auto* placed = static_cast<IxoStandInKiosk*>(coordinator_->shell_table().FindKiosk(kiosk));
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->target_space(), "home");
  EXPECT_EQ(coordinator_->window_lifecycle().pending_kiosk_space(), "");
  EXPECT_EQ(TrackedEventLine(coordinator_->recent_events().back()), "kiosk/kiosk_opened {}");

  coordinator_->window_lifecycle().OpenLinkInKiosk("https://k.example/", "home");
  // 5001 ms puts the arrival past the deadline. This kiosk opens without a target Space, and the
  // pending Space is cleared all the same, so it cannot go to some later kiosk.
  now_ += 5001;
  Pump();
  kiosk = LastWindow();
  placed = static_cast<IxoStandInKiosk*>(coordinator_->shell_table().FindKiosk(kiosk));
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->target_space(), "");
  EXPECT_EQ(coordinator_->window_lifecycle().pending_kiosk_space(), "");
}

TEST_F(IxoCoordinatorWindowsTest, UserWindowOfAnotherProfileLandsOnASpaceOfItsProfile) {
  ReadyWithAccess();
  engine_->RunControlCommand(R"({"cmd":"addProfile","id":"P2"})", nullptr);
  // Both p2-a and p2-b belong to P2, and this order decides between them: the window lands on
  // p2-a, the first match. The default Space "work" is passed over because its profile is Default.
  services_->space_order = {"work", "home", "p2-a", "p2-b"};
  services_->space_profiles["p2-a"] = "P2";
  services_->space_profiles["p2-b"] = "P2";
  WindowId window = Arrive(ixo_framework::kUser, "P2");
  EXPECT_EQ(coordinator_->shell_table().FindByKey(window)->CurrentSpaceId(), "p2-a");

  ScopedLogCapture log;
  engine_->RunControlCommand(R"({"cmd":"addProfile","id":"P3"})", nullptr);
  window = Arrive(ixo_framework::kUser, "P3");
  // A profile without a Space still gets its window hosted, with an empty Space id and a line in
  // the log. The window is not closed and is not put on a Space of another profile.
  EXPECT_EQ(coordinator_->shell_table().FindByKey(window)->CurrentSpaceId(), "");
  EXPECT_NE(log.Text().find("a user window of profile P3 has no Space of its profile"),
            std::string::npos);
}

// --- Closing --------------------------------------------------------------------

TEST_F(IxoCoordinatorWindowsTest, ClosingTheLastWindowEndsTheRunAndARefusedCloseKeepsIt) {
  ReadyWithAccess();
  const WindowId window = Arrive(ixo_framework::kUser);
  ASSERT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kRunning));
  std::string error;
  ASSERT_TRUE(engine_->RunControlCommand(
      R"({"cmd":"setCloseBehaviour","window":)" + std::to_string(window) + R"(,"mode":"refuse"})",
      &error))
      << error;
  // The close starts at the shell window, as it does when the user closes it, and the engine then
  // refuses. The shell must wait for the engine's word, so it is still in the table and the run
  // goes on.
  PostMessageW(coordinator_->shell_table().Find(window)->window_handle(), WM_CLOSE, 0, 0);
  Pump();
  EXPECT_NE(coordinator_->shell_table().Find(window), nullptr);
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kRunning));

  ASSERT_TRUE(engine_->RunControlCommand(
      R"({"cmd":"setCloseBehaviour","window":)" + std::to_string(window) +
          R"(,"mode":"delay","ms":100})",
      &error))
      << error;
  // This time the close starts in the engine and is held back for 100 ms. Pump() returns before
  // that time is up, so the shell window must still be there just after it.
  engine_->RequestClose(window);
  Pump();
  EXPECT_NE(coordinator_->shell_table().Find(window), nullptr) << "the close is delayed";
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !coordinator_->shell_table().Find(window); },
                                     "the delayed close to take the shell window"));
  EXPECT_EQ(coordinator_->shell_table().Find(window), nullptr);
  // The lifecycle moves once the window is really gone, not when the close is asked for. It was
  // the last window and nothing was pending, so the run ends.
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kFlushed));
}

TEST_F(IxoCoordinatorWindowsTest, AShellWindowGoneOnItsOwnLeavesTheTableAndIsDeletedLater) {
  ReadyWithAccess();
  const WindowId keeper = Arrive(ixo_framework::kUser);
  Settled();
  ASSERT_TRUE(coordinator_->window_hosting().RequestSpaceBrowser(SpaceRequest("work")));
  Pump();
  const WindowId window = LastWindow();
  // window_gone names the shell window and not the engine window in it, so the engine window's id
  // is first turned into the shell's.
  const int64_t shell_id = *coordinator_->shell_table().IdForKey(window);
  // The coordinator must have set this callback. Calling it here plays a shell window that goes
  // away without the coordinator having closed it.
  ASSERT_TRUE(services_->window_gone);
  // Told from inside the shell's own window procedure: out of the table at
  // once, deleted only by the reaping timer.
  services_->window_gone(shell_id);
  EXPECT_EQ(coordinator_->shell_table().Find(shell_id), nullptr);
  // The link from the engine window must go together with the shell. Left behind, it would lead
  // later events for that window to a shell that is no longer listed.
  EXPECT_FALSE(coordinator_->shell_table().IdForKey(window).has_value());
  EXPECT_TRUE(timers_.IsArmed(kTimerReapClosedWindows));
  EXPECT_NE(coordinator_->shell_table().Find(keeper), nullptr);
  // A second report of the same window changes nothing.
  services_->window_gone(shell_id);
  EXPECT_NE(coordinator_->shell_table().Find(keeper), nullptr);
}

TEST_F(IxoCoordinatorWindowsTest, UndoCloseBringsTheWindowsBackIntoOneShell) {
  ReadyWithAccess();
  const WindowId keeper = Arrive(ixo_framework::kUser);  // keeps the run going
  Settled();
  ASSERT_TRUE(coordinator_->window_hosting().RequestSpaceBrowser(SpaceRequest("work")));
  Pump();
  const WindowId a = LastWindow();
  // Passing `a` as the slot puts "home" into the shell that already has "work". Undo has to bring
  // back this grouping and not just two windows.
  ASSERT_TRUE(coordinator_->window_hosting().RequestSpaceBrowser(SpaceRequest("home", "", 0, a)));
  Pump();
  const WindowId b = LastWindow();
  ASSERT_EQ(coordinator_->shell_table().IdForKey(b), a);
  // The engine's windows are given their Spaces before the close is recorded, so that undo knows
  // where each one belongs.
  engine_->SetWindowSpace(a, "work");
  engine_->SetWindowSpace(b, "home");

  ScopedLogCapture log;
  // Both windows go into one record under one close id, with `b` as the front one. It is recorded
  // before the windows are closed, while the engine still has them.
  coordinator_->window_hosting().RecordWindowClose({a, b}, b);
  ASSERT_EQ(engine_->close_records().size(), 1u);
  const std::string close_id = engine_->close_records().begin()->first;
  EXPECT_EQ(close_id.size(), 36u);
  EXPECT_NE(log.Text().find("window close " + close_id + ": 2 window(s), front " +
                            std::to_string(b) + ", parked none"),
            std::string::npos)
      << log.Text();
  engine_->RequestClose(a);
  engine_->RequestClose(b);
  Pump();
  EXPECT_EQ(coordinator_->shell_table().Find(a), nullptr);
  EXPECT_NE(coordinator_->shell_table().Find(keeper), nullptr);

  ASSERT_EQ(engine_->UndoClose(close_id), 2);
  Pump();
  const std::vector<WindowId> ids = engine_->window_ids();
  // The windows come back under new ids, in the order they were recorded: the last but one is the
  // old `a` and the last is the old `b`.
  const WindowId new_a = ids[ids.size() - 2];
  const WindowId new_b = ids.back();
  const std::optional<int64_t> shell_id = coordinator_->shell_table().IdForKey(new_a);
  ASSERT_TRUE(shell_id.has_value());
  // The windows arrive one after the other, and the close id they share is what leads the second
  // into the shell made for the first.
  EXPECT_EQ(coordinator_->shell_table().IdForKey(new_b), shell_id);
  IxoHostedShell* shell = coordinator_->shell_table().Find(*shell_id);
  EXPECT_TRUE(shell->HostsSpace("work"));
  EXPECT_TRUE(shell->HostsSpace("home"));
  EXPECT_EQ(shell->ActiveBrowserId(), new_b) << "the front window is presented";
  EXPECT_NE(log.Text().find("Undo Close window " + std::to_string(new_b) +
                            " on Space home close='" + close_id + "' front=1"),
            std::string::npos);

  coordinator_->engine_events().OnWindowCloseSettled(close_id);
  // Once the close is settled, the note of which shell belongs to it is dropped and the lookup
  // gives 0. Until then it has to stay, since more windows of the group may arrive.
  EXPECT_EQ(coordinator_->shell_table().CloseGroupShell(close_id), 0);
}

TEST_F(IxoCoordinatorWindowsTest, VetoedCloseTakesTheRecordBack) {
  ReadyWithAccess();
  const WindowId window = Arrive(ixo_framework::kUser);
  coordinator_->window_hosting().RecordWindowClose({window}, window);
  ASSERT_EQ(engine_->close_records().begin()->second.windows.size(), 1u);
  ScopedLogCapture log;
  coordinator_->window_hosting().TakeBackWindowClose({window}, window);
  // Taking back empties the list of windows but leaves the record itself with the engine, so the
  // first record can still be read here.
  EXPECT_TRUE(engine_->close_records().begin()->second.windows.empty());
  EXPECT_NE(log.Text().find("window close record taken back (vetoed): 1 window(s)"),
            std::string::npos);
}

TEST_F(IxoCoordinatorWindowsTest, UndoneWindowWithoutItsSpaceIsClosedWithoutARecord) {
  ReadyWithAccess();
  const WindowId window = HomeWindowBesideAUserWindow();
  coordinator_->window_hosting().RecordWindowClose({window}, window);
  const std::string close_id = engine_->close_records().begin()->first;
  engine_->RequestClose(window);
  Pump();
  // Forgetting the Space after the close and before the undo leaves the returning window with a
  // Space id that leads nowhere.
  services_->space_profiles.erase("home");
  ScopedLogCapture log;
  ASSERT_EQ(engine_->UndoClose(close_id), 1);
  const WindowId undone = LastWindow();
  Pump();
  // The window is marked as forgotten before it goes. Closed in the ordinary way it would be
  // recorded again, and the next undo would bring back the same window without a Space.
  EXPECT_EQ(engine_->forgotten_windows().count(undone), 1u);
  EXPECT_EQ(engine_->FindWindow(undone), nullptr);
  EXPECT_NE(log.Text().find("has no Space to return to (home); closing it without recording"),
            std::string::npos);
}

TEST_F(IxoCoordinatorWindowsTest, ClosingAnIncognitoWindowEndsItsSpaceUnlessARequestNeedsIt) {
  ReadyWithAccess();
  Arrive(ixo_framework::kUser);
  Settled();
  services_->space_profiles["space.incognito.1"] = "Default";
  auto* shell = new TestShell();
  // The table owns the shell from here on. The plain pointer is kept so that its browsers can be
  // filled in below, once the engine window's id is known.
  coordinator_->shell_table().Add(50, std::unique_ptr<IxoHostedShell>(shell), nullptr, false,
                                  false);
  const WindowId window = engine_->OpenWindowForTesting(ixo_framework::kNotHosted, "Default", "", "");
  Pump();
  // "work" with window 9999 gives the shell a second Space, so closing the incognito window does
  // not leave it empty. What is seen is the end of that one Space.
  shell->browsers = {{"space.incognito.1", window}, {"work", 9999}};
  // The window was opened as not hosted, so the coordinator made no shell for it. This link is
  // what leads the closing window to shell 50.
  coordinator_->shell_table().Link(window, 50);
  engine_->RequestClose(window);
  Pump();
  EXPECT_TRUE(HasStep("close-incognito space.incognito.1"));
}

// --- Window events --------------------------------------------------------------

TEST_F(IxoCoordinatorWindowsTest, WindowEventsGoToTheOneOwner) {
  ReadyWithAccess();
  const WindowId user = Arrive(ixo_framework::kUser);
  const WindowId kiosk = Arrive(ixo_framework::kKiosk);
  auto* kiosk_shell = static_cast<IxoStandInKiosk*>(coordinator_->shell_table().FindKiosk(kiosk));
  ASSERT_NE(kiosk_shell, nullptr);
  auto* shell = static_cast<IxoStandInShellWindow*>(coordinator_->shell_table().Find(user));
  const int kiosk_changes = kiosk_shell->changes();
  const int shell_refreshes = shell->model_invalidations();
  services_->steps.clear();

  // The kiosk sees the change at once, without a Pump(). It counts one change and the user's shell
  // none, which shows that the event goes to the owner and is not sent around.
  engine_->OpenUrlInWindow(kiosk, "https://k.example/");
  EXPECT_EQ(kiosk_shell->changes(), kiosk_changes + 1);
  EXPECT_EQ(shell->model_invalidations(), shell_refreshes);
  EXPECT_TRUE(services_->steps.empty()) << "a kiosk's pane bindings are not repaired";

  // Change codes 5 to 7 skip the pane repair (the coordinator's own) and the
  // surface reconciliation.
  struct Case {
    uint8_t code;
    bool repairs;
  } cases[] = {{1, true}, {5, false}, {6, false}, {7, false}, {8, true}};
  for (const Case& c : cases) {
    services_->steps.clear();
    // Works on a copy of the cached state, so the event differs from the last one in its change
    // code alone.
    ixo_framework::WindowSnapshot snapshot = *coordinator_->window_cache().Find(user);
    coordinator_->engine_events().OnWindowChanged(snapshot, c.code);
    EXPECT_EQ(HasStep("reconcile " + std::to_string(user)), c.repairs) << int(c.code);
  }
  // Five events, five refreshes: codes 5 to 7 skip the repair, but the shell must still redraw
  // from its model for them.
  EXPECT_EQ(shell->model_invalidations(), shell_refreshes + 5);
}

TEST_F(IxoCoordinatorWindowsTest, OnlyTheShownEngineWindowOfAUserShellNotesTheSpace) {
  ReadyWithAccess();
  const WindowId first = Arrive(ixo_framework::kUser);
  Settled();
  ASSERT_TRUE(
      coordinator_->window_hosting().RequestSpaceBrowser(SpaceRequest("home", "", 0, first)));
  Pump();
  const WindowId home = LastWindow();
  auto* shell = coordinator_->shell_table().Find(first);
  // Two engine windows share this shell and "home" is the one on show, so an event for `first` is
  // an event from the background. If it were noted, a restore would start on a Space the user was
  // not looking at.
  ASSERT_EQ(shell->ActiveBrowserId(), home);
  coordinator_->session_restore()->NoteActiveSpace("home");
  // A change of the Space in the background leaves the active Space alone.
  coordinator_->engine_events().OnWindowChanged(*coordinator_->window_cache().Find(first), 1);
  EXPECT_EQ(coordinator_->session_restore()->record().last_active_space_id, "home");
}

TEST_F(IxoCoordinatorWindowsTest, DistillableReportsReachTheHostingShell) {
  ReadyWithAccess();
  const WindowId window = Arrive(ixo_framework::kUser);
  ScopedLogCapture log;
  coordinator_->engine_events().OnDistillable(window, 4, true);
  // No shell has window 777. The report is logged with routed=0 and must not reach another shell,
  // so the set checked below holds tab 4 once, from the first call.
  coordinator_->engine_events().OnDistillable(777, 4, true);
  auto* shell = static_cast<IxoStandInShellWindow*>(coordinator_->shell_table().Find(window));
  EXPECT_EQ(shell->distillable_tabs(), std::set<ixo_framework::TabId>{4});
  EXPECT_NE(log.Text().find("Distillable win=" + std::to_string(window) + " tab=4 d=1 routed=1"),
            std::string::npos);
  EXPECT_NE(log.Text().find("Distillable win=777 tab=4 d=1 routed=0"), std::string::npos);
}

TEST_F(IxoCoordinatorWindowsTest, SurfaceFaviconIsReadFromTheSurfacesPage) {
  ReadyWithAccess();
  const WindowId window = Arrive(ixo_framework::kUser);
  const ixo_framework::TabId tab = engine_->FindWindow(window)->tabs[0].id;
  ASSERT_TRUE(engine_->SetTabFaviconForTesting(window, tab, 2, 1, {0x11223344u, 0x55667788u}));
  // Surface 30 shows a real page, while 31 is known but has no page tab. Surface 29 is not listed
  // at all; the failing calls below use the last two.
  services_->surface_pages[30] = {window, tab};
  services_->surface_pages[31] = {window, 0};
  // The outputs start with junk, so a call that leaves them untouched would be noticed.
  std::vector<uint8_t> pixels = {9};
  int32_t width = 5;
  int32_t height = 5;
  ASSERT_TRUE(coordinator_->sidebar_model_host().SurfaceFaviconPixels(30, &pixels, &width, &height));
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 1);
  // Two pixels by one at four bytes each are 8 bytes. The first byte is 0x44, the lowest byte of
  // 0x11223344, because the 32-bit values are copied in little-endian order.
  EXPECT_EQ(pixels.size(), 8u);
  EXPECT_EQ(pixels[0], 0x44);
  // No surface, a surface without a page tab, a page without a favicon.
  for (ixo_framework::TabId origin : {29, 31}) {
    EXPECT_FALSE(coordinator_->sidebar_model_host().SurfaceFaviconPixels(origin, &pixels, &width, &height));
    // A failed call clears the outputs. The first failure follows a success, so without the
    // clearing a caller would go on drawing the previous surface's icon.
    EXPECT_TRUE(pixels.empty());
    EXPECT_EQ(width, 0);
  }
  // An engine answer too large to be a favicon is refused, not copied.
  ASSERT_TRUE(engine_->SetTabFaviconForTesting(window, tab, 100000, 100000, {1u}));
  // 100000 by 100000 pixels at four bytes each would be 40,000,000,000 bytes, more than 32 bits
  // can count, and the engine was given a single pixel. The size has to be turned down before it
  // is used for a copy.
  EXPECT_FALSE(coordinator_->sidebar_model_host().SurfaceFaviconPixels(30, &pixels, &width, &height));
}

TEST_F(IxoCoordinatorWindowsTest, ForwardingSlotsReachTheirComponent) {
  ReadyWithAccess();
  coordinator_->sidebar_model_host().CloseSurfacesOfTab(12);
  coordinator_->sidebar_model_host().RaiseReaderPanels(3);
  coordinator_->spaces().MoveSpace("home", 0);
  coordinator_->settings_controller().OpenFolioTriggers();
  EXPECT_EQ(coordinator_->CancelLoneAlt(), &services_->keyboard_hook());
  // The whole list is compared, so each call must reach its component once and in this order, and
  // the setup must have logged no step of its own.
  EXPECT_EQ(services_->steps,
            (std::vector<std::string>{"close-surfaces 12 0 closed flag", "raise-readers 3",
                                      "move-space home 0", "folio-triggers",
                                      "alt-tap-cancelled"}));
  coordinator_->settings_controller().SetSettingsWindowSize(0, 500);
  EXPECT_EQ(coordinator_->preferences().data().settings_window_width, 0);
  coordinator_->settings_controller().SetSettingsWindowSize(700, 500);
  EXPECT_EQ(coordinator_->preferences().data().settings_window_height, 500);
}

// --- Cold start and the user windows the restore records --------------------------

TEST_F(IxoCoordinatorWindowsTest, SettlingWithoutAWindowRequestsOneDefaultWindowOnce) {
  ReadyWithAccess();
  services_->space_profiles["work"] = "Default";
  ScopedLogCapture log;
  coordinator_->restore_host().Settle("nothingrestored");
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kRunning));
  EXPECT_TRUE(HasStep("archive-start"));
  // The window is requested for the default Space "work" in slot 0 and is still pending here.
  // Settling does not wait for it to arrive before the lifecycle goes on to kRunning.
  ASSERT_NE(coordinator_->shell_table().FindRecord(0, "work"), nullptr);
  EXPECT_NE(log.Text().find("no user window after restore (nothingrestored); opening a default "
                            "shell in Default"),
            std::string::npos);
  services_->steps.clear();
  // A second settle must change nothing. Started again, the archive would be doubled, and since
  // the first window has not arrived yet, a check for open windows alone would ask for another
  // one.
  coordinator_->restore_host().Settle("again");
  EXPECT_FALSE(HasStep("archive-start"));
  EXPECT_EQ(engine_->window_ids().size(), 1u) << "one request only";
  Pump();
  EXPECT_EQ(coordinator_->shell_table().FindByKey(LastWindow())->CurrentSpaceId(), "work");
}

// The engine's cold start with no last session: the client asks for its first
// window, and the window that arrives with that token is the one hosted.
TEST_F(IxoCoordinatorWindowsTest, ColdStartWithNothingRestoredRequestsTheFirstWindowByToken) {
  ReadyWithAccess();
  ScopedLogCapture log;
  engine_->RunColdStart(/*send_receipt=*/true);
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kRunning));
  // The exact list shows one request, of kind 1. The first window is asked for as a Space window,
  // which gives it a token and a Space, instead of waiting for the engine to open a user window.
  ASSERT_EQ(BrowserRequests(), std::vector<std::string>{BrowserRequest(1, "Default", false, 0)});
  ASSERT_NE(coordinator_->shell_table().FindRecord(0, "work"), nullptr);
  EXPECT_EQ(coordinator_->shell_table().FirstLiveId(), 0) << "nothing hosted before it arrives";
  const WindowId window = LastWindow();
  ASSERT_GT(window, 0);
  EXPECT_NE(engine_->FindWindow(window)->token, 0u);
  Pump();
  // Arrival must remove the request. Left in place it would time out later, or a new request for
  // "work" would be joined to it.
  EXPECT_EQ(coordinator_->shell_table().FindRecord(0, "work"), nullptr) << "the request is used up";
  IxoHostedShell* shell = coordinator_->shell_table().FindByKey(window);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->CurrentSpaceId(), "work");
  EXPECT_TRUE(HasStep("new-shell " + std::to_string(window) + " 'work'"));
  const std::string text = log.Text();
  const std::string token = std::to_string(engine_->FindWindow(window)->token);
  size_t at = 0;
  for (const std::string& line :
       {"RequestBrowser token=" + token + " kind=1 profile='Default' slot=0 space='work'",
        "OnBrowserWindowCreated windowId=" + std::to_string(window) + " kind=1 token=" + token,
        "window " + std::to_string(window) + " matches request token=" + token +
            " kind=1 slot=0 space='work'",
        "engine window " + std::to_string(window) + " hosted in a new shell window"}) {
    // Each search starts where the previous line was found, so the lines must appear in this
    // order: requested, announced, matched, hosted. After a line that is not found the loop ends,
    // since every later search would fail too.
    at = text.find(line, at);
    EXPECT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << text;
    if (at == std::string::npos) break;
  }
  EXPECT_EQ(text.find("not pending"), std::string::npos);
  EXPECT_EQ(text.find("without a token"), std::string::npos);
}

// The replay report's line gives the count the engine sent, also when the
// ids that should come with it are missing.
TEST_F(IxoCoordinatorWindowsTest, ReplayReportsAreLoggedWithTheCountTheEngineSent) {
  ReadyWithAccess();
  {
    // A window of the last session the engine cannot bring back: its
    // profile's report names none.
    ixo_engine::IxoStandInFramework::SessionWindowModel lost;
    lost.id = 31;
    // The engine has one window of the last session and cannot bring it back. The profile is still
    // reported, with a count of 0, so the client can tell that its replay is over.
    lost.lost = true;
    engine_->AddSessionWindow(lost);
    ScopedLogCapture log;
    engine_->RunColdStart(/*send_receipt=*/true);
    EXPECT_NE(log.Text().find("ColdStartReplayed profile=Default count=0"), std::string::npos)
        << log.Text();
  }
  // Id 41 is listed twice on purpose: the line must give the 3 that was sent and not the 2
  // different ids.
  const int32_t ids[] = {41, 41, 42};
  const struct {
    const char* profile;
    const int32_t* ids;
    int32_t count;
    const char* line;
  } kCases[] = {
      {"Work", ids, 3, "ColdStartReplayed profile=Work count=3"},
      {"Home", nullptr, 2, "ColdStartReplayed profile=Home count=2"},
      {"Other", ids, -1, "ColdStartReplayed profile=Other count=-1"},
      {nullptr, nullptr, 5, "ColdStartReplayed profile= count=5"},
  };
  for (const auto& c : kCases) {
    ScopedLogCapture report;
    // Calls the delegate as the engine does. A null list with a count of 2 must not be read, a
    // count of -1 must not start a loop or an allocation, and a null profile is logged as an empty
    // name.
    coordinator_->delegate()->OnColdStartReplayed(c.profile, c.ids, c.count);
    EXPECT_NE(report.Text().find(c.line), std::string::npos) << c.line << "\n" << report.Text();
  }
}

// A closing peek reports how long it was open; its opener window is gone, so
// the shell window showing the opener tab is refreshed instead.
TEST_F(IxoCoordinatorWindowsTest, ClosingPeekEndsItsTelemetryAndRefreshesTheOpenerTabsShell) {
  ReadyWithAccess();
  const WindowId user = Arrive(ixo_framework::kUser);
  Settled();
  auto* shell = static_cast<IxoStandInShellWindow*>(coordinator_->shell_table().Find(user));
  ASSERT_NE(shell, nullptr);
  const ixo_framework::TabId opener_tab = engine_->FindWindow(user)->tabs.front().id;
  const WindowId peek = Arrive(ixo_framework::kNotHosted);
  // An id above the newest window belongs to no window, so the lookup by opener window fails and
  // the search by opener tab has to find the shell.
  const WindowId gone_opener = peek + 100;
  now_ = 60000;
  struct Case {
    std::string reason;
    // With the clock at 60000, the first peek was opened at 55001: 4999 ms are reported as 4 whole
    // seconds. The second was opened at 60005, after the present time; the unsigned difference
    // would wrap to a huge number, so 0 is reported.
    uint64_t opened;
    std::string event;
  } cases[] = {
      {"", now_ - 4999, R"(peek/peek_view_ended {"duration_seconds":4,"reason":"page_closed"})"},
      {"escape", now_ + 5, R"(peek/peek_view_ended {"duration_seconds":0,"reason":"escape"})"},
  };
  for (const Case& c : cases) {
    services_->captured.clear();
    // Set anew for each case, because the call below forgets the window. An empty reason is
    // reported as "page_closed".
    services_->surface_windows[peek] = {gone_opener, opener_tab};
    services_->peeks[peek] = {c.reason, c.opened};
    const int refreshes = shell->model_invalidations();
    coordinator_->window_hosting().ForgetClosedWindow(peek);
    EXPECT_EQ(services_->captured, std::vector<std::string>{c.event});
    EXPECT_EQ(shell->model_invalidations(), refreshes + 1) << c.event;
  }
  EXPECT_EQ(coordinator_->windows().ShellForTab(opener_tab), shell);
  // A tab that no shell has gives null, so callers must check before they refresh.
  EXPECT_EQ(coordinator_->windows().ShellForTab(opener_tab + 1000), nullptr);
}

TEST_F(IxoCoordinatorWindowsTest, RepairBehindTheGateWaitsForAccess) {
  ReadyWithAccess();
  coordinator_->set_access_mode_for_testing(0);
  ScopedLogCapture log;
  // Without access the repair opens nothing, and the log says that it was put off and for which
  // reason. No window may appear ahead of the gate.
  coordinator_->window_hosting().RepairColdStart("test");
  EXPECT_TRUE(engine_->window_ids().empty());
  EXPECT_NE(log.Text().find("default-shell rescue deferred by the gate (test)"), std::string::npos);
}

TEST_F(IxoCoordinatorWindowsTest, UserWindowsForTheRestoreLeadWithTheFrontWindow) {
  ReadyWithAccess();
  services_->space_profiles["space.incognito.2"] = "Default";
  services_->space_profiles["agentspace-x"] = "Default";
  // Makes a shell with the given id, its Spaces in order and the engine window of each. Window 0
  // means that the Space is listed in the shell but has no engine window.
  auto add = [&](int64_t id, std::vector<std::pair<std::string, WindowId>> spaces,
                 std::string current) {
    auto shell = std::make_unique<TestShell>();
    for (const auto& [space, window] : spaces) {
      shell->order.push_back(space);
      shell->browsers[space] = window;
    }
    shell->current_space = current;
    coordinator_->shell_table().Add(id, std::move(shell), nullptr, false, false);
  };
  // Shell 1 has an incognito Space and an agent Space, neither of which is to be restored, so it
  // gives no group. In shell 2, "work" has no window and "gone" is an unknown Space, which leaves
  // "home" with window 21. Shell 3 is kept as it is.
  add(1, {{"space.incognito.2", 11}, {"agentspace-x", 12}}, "space.incognito.2");
  add(2, {{"home", 21}, {"work", 0}, {"gone", 23}}, "work");
  add(3, {{"work", 31}}, "work");
  std::vector<CapturedGroup> groups;
  ASSERT_TRUE(coordinator_->restore_host().CaptureWindowGroups(&groups));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].slot, 2);
  // The current Space of shell 2 was "work", which was dropped for want of a window. The active
  // Space has to be one of those recorded, so "home" takes its place.
  EXPECT_EQ(groups[0].active_space_id, "home");
  ASSERT_EQ(groups[0].windows.size(), 1u);
  EXPECT_EQ(groups[0].windows[0].window_id, 21);
  EXPECT_EQ(groups[1].slot, 3);
}

// --- Space windows on request -------------------------------------------------------

TEST_F(IxoCoordinatorWindowsTest, OpenUserSpaceWindowReusesRefusesOrRequests) {
  ReadyWithAccess();
  const WindowId window = Arrive(ixo_framework::kUser);  // hosted on "" (default)
  ASSERT_TRUE(
      coordinator_->window_hosting().RequestSpaceBrowser(SpaceRequest("home", "", 0, window)));
  Pump();
  const WindowId home = LastWindow();

  // "home" already has a window, so the page opens there and the answer comes at once, without a
  // Pump(), with windowOpened false.
  coordinator_->window_hosting().OpenUserSpaceWindowNow("home", "https://o.example/", false, 1);
  coordinator_->window_hosting().OpenUserSpaceWindowNow("home", "ixo://newtab/", false, 2);
  EXPECT_EQ(ReplyTo(1), Ok(home, false));
  EXPECT_EQ(OpenedIn(home), std::vector<std::string>{"https://o.example/"});

  services_->space_profiles["space.incognito.5"] = "Default";
  services_->space_profiles["agentspace-5"] = "Default";
  // The first two Spaces do have a profile, so they are refused for what they are and not because
  // they are unknown. All three get the same error and use reply id 3, which is why ReplyTo joins
  // three answers.
  for (const char* space : {"space.incognito.5", "agentspace-5", "nowhere"}) {
    coordinator_->window_hosting().OpenUserSpaceWindowNow(space, "", false, 3);
  }
  EXPECT_EQ(ReplyTo(3), R"({"ok":false,"error":"unknown_space"}|{"ok":false,"error":"unknown_space"}|{"ok":false,"error":"unknown_space"})");

  coordinator_->window_hosting().OpenUserSpaceWindowNow("work", "", false, 4);
  const WindowRequest* pending = coordinator_->shell_table().FindRecord(0, "work");
  ASSERT_NE(pending, nullptr);
  // The window was asked for without activation, and the request carries that as `background`
  // until the window arrives. Lost on the way, it would let the new window take the foreground.
  EXPECT_TRUE(pending->background);
  Pump();
  EXPECT_EQ(ReplyTo(4), Ok(LastWindow(), true));
}

TEST_F(IxoCoordinatorWindowsTest, GoneParkedWindowOpensTheSpaceFresh) {
  ReadyWithAccess();
  Arrive(ixo_framework::kUser);
  Settled();
  WindowRequest request = SpaceRequest("home", "https://p.example/", 8);
  request.profile_id = "Default";
  request.reused = true;
  // The takeover is filed under 42, the id of the parked window. The failed rebuild reports that
  // id, and by it the waiting request is found.
  coordinator_->shell_table().AddTakeover(42, request);
  // Code 3 says that the engine does not have the window at all, so trying again is pointless and
  // the Space is opened fresh. The requester hears nothing until the new window arrives, and is
  // then told that it was opened, although the request was marked as reused.
  coordinator_->engine_events().OnParkedRebuildFailed("Default", 42, 3);
  EXPECT_TRUE(services_->replies.empty());
  Pump();
  EXPECT_EQ(OpenedIn(LastWindow()), std::vector<std::string>{"https://p.example/"});
  EXPECT_EQ(ReplyTo(8), Ok(LastWindow(), true));

  // Refused for now: the requester is told, nothing opens.
  coordinator_->shell_table().AddTakeover(43, request);
  const size_t windows = engine_->window_ids().size();
  // Code 2 is a refusal for the moment. Opening a new window now would leave the Space with two
  // once the parked one came back, so the requester is told of the failure instead.
  coordinator_->engine_events().OnParkedRebuildFailed("Default", 43, 2);
  EXPECT_EQ(engine_->window_ids().size(), windows);
  EXPECT_EQ(ReplyTo(8), Ok(LastWindow(), true) + R"(|{"ok":false,"error":"create_failed"})");
}

TEST_F(IxoCoordinatorWindowsTest, EveryFailedRebuildIsRecordedWithItsReason) {
  ReadyWithAccess();
  IxoSessionRestore* restore = coordinator_->session_restore();
  ASSERT_NE(restore, nullptr);
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {1, "profileNotLoaded"}, {2, "refusedForNow"}, {3, "noSuchGhost"},
      {0, "noSuchGhost"},      {9, "noSuchGhost"},
  };
  // Codes 1 and 2 have reasons of their own; 3 and the unlisted 0 and 9 are all recorded as
  // noSuchGhost. No takeover is filed for windows 60 to 69, so a failure is recorded even when
  // nobody waits for it.
  for (const auto& [code, reason] : cases) {
    SCOPED_TRACE(code);
    const size_t before = restore->rebuild_failures().size();
    coordinator_->engine_events().OnParkedRebuildFailed("Default", 60 + code, code);
    ASSERT_EQ(restore->rebuild_failures().size(), before + 1);
    EXPECT_EQ(restore->rebuild_failures().back().window_id, 60 + code);
    EXPECT_EQ(restore->rebuild_failures().back().reason, reason);
  }
}

TEST_F(IxoCoordinatorWindowsTest, EveryShellWindowIsCreatedWithTheCoordinatorsInterfaces) {
  ReadyWithAccess();
  services_->visible_spaces = {"s1", "s2"};
  Arrive(ixo_framework::kUser);
  ASSERT_FALSE(services_->shell_params.empty());
  const ShellWindowParams& p = services_->shell_params.back();
  // Compares addresses: the shell works on the coordinator's own objects, so a change made through
  // either side is seen by both.
  EXPECT_EQ(p.sidebar_model, &coordinator_->sidebar_model_host());
  EXPECT_EQ(p.preferences, &coordinator_->preferences());
  EXPECT_EQ(p.commands, &coordinator_->shell_commands_host());
  ASSERT_NE(p.services.spaces, nullptr);
  ASSERT_NE(p.services.presentation, nullptr);
  ASSERT_NE(p.services.app, nullptr);
  std::vector<std::string> ids;
  p.services.spaces->ListSpaceIds(&ids);
  EXPECT_EQ(ids, (std::vector<std::string>{"s1", "s2"}));
  // The list starts with one entry, so finding it empty shows that the call cleared it and did not
  // merely add nothing.
  std::vector<AgentSpaceSummary> agents(1);
  p.services.presentation->AgentSummaries(&agents, 0);
  EXPECT_TRUE(agents.empty()) << "no agent tasks to present in this build";
}

// The width drags and tab events of every shell window read and store the
// coordinator's preferences.
TEST_F(IxoCoordinatorWindowsTest, ShellWindowsGetWidthAndTabPreferences) {
  ReadyWithAccess();
  Arrive(ixo_framework::kUser);
  ASSERT_FALSE(services_->shell_params.empty());
  const ShellWindowParams& p = services_->shell_params.back();
  ASSERT_NE(p.width_preferences, nullptr);
  ASSERT_NE(p.tab_preferences, nullptr);
  IxoPreferences& preferences = coordinator_->preferences();
  EXPECT_EQ(p.width_preferences->SidecarWidth(), preferences.SidecarPaneWidth());
  // 900 is stored as 600, so the width is limited on the way into the preferences and a drag
  // cannot store more. The sidebar's 310 lies within its limits and is stored unchanged.
  p.width_preferences->SetSidecarWidth(900);
  EXPECT_EQ(preferences.SidecarPaneWidth(), 600);
  p.width_preferences->SetSidebarWidth(310);
  EXPECT_EQ(preferences.LastKnownSidebarWidth(), 310);
  // The two switches are set to opposite values and then swapped, so an interface that mixed them
  // up, or kept a copy of the old value, would fail in one of the rounds.
  for (bool on : {true, false}) {
    preferences.SetNewTabsAtTop(on);
    preferences.SetGroupTabsOpenedFromLinks(!on);
    EXPECT_EQ(p.tab_preferences->NewTabsAtTop(), on);
    EXPECT_EQ(p.tab_preferences->GroupTabsOpenedFromLinks(), !on);
  }
}

}  // namespace
}  // namespace ixo_client
