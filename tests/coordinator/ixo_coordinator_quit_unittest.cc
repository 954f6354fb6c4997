// The quit and its watchdog, the active Space and the start-up profile, and
// the start-up take-over of fresh windows by parked ones.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ixo_coordinator_fixture.h"
#include "ixo_local_store.h"
#include "ixo_new_tab_url.h"
#include "ixo_sql.h"
#include "ixo_startup_profile.h"

namespace ixo_client {
namespace {

// A top-level window that notes the WM_CLOSE posted to it.
struct CloseCounter {
  // Counts each WM_CLOSE under its window handle and returns 0, so DefWindowProcW never gets the
  // message and does not destroy the window. The window therefore survives its own close, which
  // lets a test see a second close arrive as a count of 2, and lets it stand in for a window that
  // refuses to go.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CLOSE) {
      ++closes()[hwnd];
      return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  // Proc is a static callback with no object to keep state in, so the counts live in one map
  // shared by the whole process. They outlast a test, and Windows can hand out a used handle
  // again, which is why TearDown empties the map.
  static std::map<HWND, int>& closes() {
    static std::map<HWND, int> counts;
    return counts;
  }
  static HWND Make() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"IxoTestCloseCounter";
    // Only the first call in the process registers the class. Later calls fail because the name is
    // taken, and the result is ignored since CreateWindowExW then finds the class from the first
    // call.
    RegisterClassExW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                           nullptr, wc.hInstance, nullptr);
  }
};

class IxoCoordinatorQuitTest : public IxoCoordinatorTest {
 protected:
  void TearDown() override {
    // DestroyWindow sends WM_DESTROY and not WM_CLOSE, so the cleanup adds no counts. A handle
    // whose window is already gone, as after the onboarding test, only makes the call fail. The
    // base fixture is torn down last.
    for (HWND hwnd : windows_) DestroyWindow(hwnd);
    CloseCounter::closes().clear();
    IxoCoordinatorTest::TearDown();
  }
  HWND NewWindow() {
    HWND hwnd = CloseCounter::Make();
    windows_.push_back(hwnd);
    return hwnd;
  }
  // The shell table takes ownership of the shell, and the returned pointer is a borrowed one for
  // setting fields and reading calls. The new shell shows and lists just the one given Space, and
  // gets no change callback.
  TestShell* AddShell(int64_t id, HWND hwnd, const std::string& space, bool agent = false,
                      bool incognito = false) {
    auto shell = std::make_unique<TestShell>(hwnd);
    shell->current_space = space;
    shell->order = {space};
    auto* raw = static_cast<TestShell*>(coordinator_->shell_table().Add(
        id, std::move(shell), nullptr, agent, incognito));
    return raw;
  }
  // Looks the handle up with find, because operator[] would add an entry on a mere read. A window
  // that never got a WM_CLOSE has no entry and gives 0.
  int Closes(HWND hwnd) const {
    auto it = CloseCounter::closes().find(hwnd);
    return it == CloseCounter::closes().end() ? 0 : it->second;
  }
  // Counts the engine events that mention windowClosing, adding each comparison as 0 or 1. The
  // event list keeps growing during a test, so a caller takes the count before the action and
  // compares the difference.
  int EngineCloses() const {
    int n = 0;
    for (const std::string& e : engine_->events()) n += e.find("\"windowClosing\"") != e.npos;
    return n;
  }
  std::vector<HWND> windows_;
};

TEST_F(IxoCoordinatorQuitTest, WhileTheGateIsUpQuitOnlyClosesTheOnboarding) {
  // The access mode is left as Ready() leaves it, which is what keeps the gate up. The tests of a
  // normal quit set mode 2 first.
  Ready();
  HWND hwnd = NewWindow();
  AddShell(1, hwnd, "space-a");
  ScopedLogCapture log;
  coordinator_->window_lifecycle().Quit("exit");
  Pump();
  // Closing the gate is the quit: the first-run window goes with its login
  // browser, and the shell windows are left to the engine's closing.
  EXPECT_EQ(services_->steps,
            (std::vector<std::string>{"onboarding-detach", "onboarding-released"}));
  EXPECT_NE(log.Text().find("[IxoClient] onboarding closed behind the gate; quitting"),
            std::string::npos);
  // Pump has already delivered whatever was posted, so a count of 0 means that no WM_CLOSE was
  // posted to the shell window at all, not that one is still waiting.
  EXPECT_EQ(Closes(hwnd), 0);
  EXPECT_FALSE(coordinator_->window_lifecycle().quit_in_progress());
  EXPECT_FALSE(timers_.IsArmed(kTimerQuitWatchdog));
  EXPECT_NE(log.Text().find("[IxoClient] quitting the app (exit)"), std::string::npos);
}

TEST_F(IxoCoordinatorQuitTest, QuitAfterTheLastWindowClosedDoesNothing) {
  Ready();
  coordinator_->set_access_mode_for_testing(2);
  coordinator_->MoveLifecycle(static_cast<int32_t>(Lifecycle::kClosing), "test");
  ASSERT_GE(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kClosing));
  // Drops the steps noted during the start and the lifecycle move, so the empty list checked below
  // speaks for the Quit call alone.
  services_->steps.clear();
  ScopedLogCapture log;
  coordinator_->window_lifecycle().Quit("exit");
  EXPECT_EQ(log.Text().find("quitting"), std::string::npos);
  EXPECT_TRUE(services_->steps.empty());
  EXPECT_FALSE(timers_.IsArmed(kTimerQuitWatchdog));
}

TEST_F(IxoCoordinatorQuitTest, QuitClosesShellsKiosksAndUnhostedEngineWindows) {
  Ready();
  coordinator_->set_access_mode_for_testing(2);
  services_->space_profiles = {{"space-a", "Default"}};
  // Three engine windows with different owners: this one is linked to shell window 1 below, the
  // second belongs to a kiosk, and the third is linked to nothing. The quit has to tell them
  // apart, because a window with a host goes by way of the host's WM_CLOSE.
  const ixo_framework::WindowId hosted =
      engine_->OpenWindowForTesting(0, "Default", "Hosted", "https://a.example/");
  const ixo_framework::WindowId kiosk_window =
      engine_->OpenWindowForTesting(4, "Default", "Kiosk", "https://k.example/");
  const ixo_framework::WindowId loose =
      engine_->OpenWindowForTesting(ixo_framework::kNotHosted, "Default", "Loose",
                                    "https://b.example/");
  Pump();
  HWND user = NewWindow(), agent = NewWindow(), incognito = NewWindow(), kiosk = NewWindow();
  AddShell(1, user, "space-a");
  AddShell(2, agent, "agentspace-task", /*agent=*/true);
  AddShell(3, incognito, "space.incognito.1", false, /*incognito=*/true);
  coordinator_->shell_table().Link(hosted, 1);
  coordinator_->shell_table().PutKiosk(kiosk_window, std::make_unique<HandleKiosk>(nullptr, kiosk));
  // Taken after the set-up and before the quit, so that closes noted earlier do not count.
  const int closes_before = EngineCloses();

  coordinator_->window_lifecycle().Quit("exit");
  Pump();

  EXPECT_TRUE(coordinator_->window_lifecycle().quit_in_progress());
  // Agent, incognito and kiosk windows are closed just like the user's own, with one WM_CLOSE
  // each.
  for (HWND hwnd : {user, agent, incognito, kiosk}) EXPECT_EQ(Closes(hwnd), 1);
  // Only the window no shell window hosts is closed through the engine.
  EXPECT_EQ(EngineCloses() - closes_before, 1);
  EXPECT_FALSE(coordinator_->window_cache().Contains(loose));
  // These two stay in the cache because their hosts only count the WM_CLOSE and never act on it.
  // Had the quit closed them through the engine as well, the difference above would be 3 and not
  // 1.
  EXPECT_TRUE(coordinator_->window_cache().Contains(hosted));
  EXPECT_TRUE(coordinator_->window_cache().Contains(kiosk_window));
  EXPECT_EQ(timers_.armed[kTimerQuitWatchdog], kQuitWatchdogMs);
  // Where the user was is kept before the windows go.
  EXPECT_EQ(coordinator_->session_restore()->record().last_active_space_id, "space-a");

  // A second quit closes again and re-arms the watchdog.
  timers_.armed.clear();
  coordinator_->window_lifecycle().Quit("exit");
  Pump();
  EXPECT_EQ(Closes(user), 2);
  EXPECT_TRUE(timers_.IsArmed(kTimerQuitWatchdog));
}

TEST_F(IxoCoordinatorQuitTest, NormalQuitWritesTheLocalStoreWhenTheLastWindowCloses) {
  Ready();
  coordinator_->set_access_mode_for_testing(2);
  // The cache must start empty, so that the window opened next is the only one. Closing it is then
  // the close of the last window, which takes the run on to kFlushed.
  ASSERT_TRUE(coordinator_->window_cache().WindowIds().empty());
  const ixo_framework::WindowId loose =
      engine_->OpenWindowForTesting(0, "Default", "Loose", "https://b.example/");
  Pump();
  ASSERT_TRUE(coordinator_->window_cache().Contains(loose));
  LocalStore& store = coordinator_->local_store();
  ASSERT_TRUE(store.is_open());
  // A change still waiting for its save when the user quits.
  LocalStoreItem row;
  row.guid = "unsaved";
  row.title = "Unsaved";
  row.url = "https://unsaved.example/";
  // No Pump follows before the quit, so the row is still only a pending change when Quit runs, and
  // the write checked below has to come from the closing itself.
  store.PutItem(row);

  coordinator_->window_lifecycle().Quit("exit");
  Pump();
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kFlushed));
  EXPECT_TRUE(store.dirty().empty());
  // Reads the file through a connection of its own, so the row has to be on disk and not just in
  // the store's memory. A count of 1 also shows that it was written once.
  IxoSqlDatabase db;
  ASSERT_EQ(db.Open(store.directory() + "/LocalStore.sqlite"), kSqlOk);
  IxoSqlStatement count(db, "SELECT count(*) FROM tab WHERE guid = 'unsaved'");
  ASSERT_EQ(count.Step(), kSqlRow);
  EXPECT_EQ(count.ColumnText(0), "1");
}

TEST_F(IxoCoordinatorQuitTest, QuitEndsTheOnboardingWindowAndItsLoginBrowser) {
  Ready();
  coordinator_->set_access_mode_for_testing(2);
  const ixo_framework::WindowId login = engine_->OpenWindowForTesting(
      ixo_framework::kNotHosted, "Default", "Sign in", "https://login.example/");
  Pump();
  HWND onboarding = NewWindow();
  services_->onboarding_window = onboarding;
  // Ties the engine window to the sign-in. The quit must close it and also clear this id, which is
  // why 0 is expected at the end.
  coordinator_->account().set_login_browser_window(login);
  services_->steps.clear();

  coordinator_->window_lifecycle().Quit("exit");
  Pump();

  // Then the login browser closes, the last engine window, and the run ends.
  ASSERT_GE(services_->steps.size(), 2u);
  // The order matters: the onboarding is detached before it is released. Only these first two
  // steps are fixed, and further ones may follow.
  EXPECT_EQ(services_->steps[0], "onboarding-detach");
  EXPECT_EQ(services_->steps[1], "onboarding-released");
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kFlushed));
  // A CloseCounter window outlives a WM_CLOSE, so this holds only when the window was really
  // destroyed and not merely asked to close.
  EXPECT_FALSE(IsWindow(onboarding));
  EXPECT_EQ(services_->onboarding(), nullptr);
  EXPECT_EQ(coordinator_->account().login_browser_window(), 0);
  EXPECT_FALSE(coordinator_->window_cache().Contains(login));
}

TEST_F(IxoCoordinatorQuitTest, UpdaterMessageQuitsWithTheUpdateReason) {
  Ready();
  coordinator_->set_access_mode_for_testing(2);
  ScopedLogCapture log;
  // The message is posted, not sent, so nothing happens until Pump dispatches it to the control
  // window. The reason in the log line is what sets this quit apart from one made with "exit".
  PostMessageW(coordinator_->control_window(), kMsgQuitForUpdate, 0, 0);
  Pump();
  EXPECT_NE(log.Text().find("[IxoClient] quitting the app (update)"), std::string::npos);
  EXPECT_TRUE(coordinator_->window_lifecycle().quit_in_progress());
}

TEST_F(IxoCoordinatorQuitTest, WatchdogAbandonsAQuitThatLeftAWindowOpen) {
  Ready();
  coordinator_->set_access_mode_for_testing(2);
  services_->space_profiles = {{"space-a", "Default"}, {"space-b", "Default"}};
  TestShell* shell = AddShell(1, NewWindow(), "space-a");
  coordinator_->window_lifecycle().Quit("exit");
  // The window refused; meanwhile it moved to another Space.
  shell->current_space = "space-b";
  // Quit has already kept "space-a" as the last active Space. A note that arrives while the quit
  // runs must not replace it, or the Spaces shown as windows go down would overwrite where the
  // user was.
  coordinator_->spaces().NoteActiveSpace("space-b");
  EXPECT_EQ(coordinator_->session_restore()->record().last_active_space_id, "space-a")
      << "no active Space is noted while quitting";

  ScopedLogCapture log;
  // The test calls the watchdog's handler itself, so no real time has to pass. Shell window 1 is
  // still in the table, which makes the quit count as failed. Nobody notes a Space after this
  // call, so the change of the record from "space-a" to "space-b" is the handler's own work.
  coordinator_->window_lifecycle().OnQuitWatchdog();
  EXPECT_FALSE(timers_.IsArmed(kTimerQuitWatchdog));
  EXPECT_NE(log.Text().find("[IxoClient] quit abandoned: a window stayed open"),
            std::string::npos);
  EXPECT_FALSE(coordinator_->window_lifecycle().quit_in_progress());
  EXPECT_EQ(coordinator_->session_restore()->record().last_active_space_id, "space-b");
}

TEST_F(IxoCoordinatorQuitTest, WatchdogLeavesAQuitThatWentThrough) {
  Ready();
  coordinator_->set_access_mode_for_testing(2);
  AddShell(2, NewWindow(), "agentspace-x", /*agent=*/true);  // not a live window
  coordinator_->window_lifecycle().Quit("exit");
  ScopedLogCapture log;
  // The one shell window left is an agent's, and it does not count as a window that stayed open.
  // The quit therefore remains in progress, where a user's window in the same place would have
  // ended it.
  coordinator_->window_lifecycle().OnQuitWatchdog();
  EXPECT_EQ(log.Text().find("abandoned"), std::string::npos);
  EXPECT_TRUE(coordinator_->window_lifecycle().quit_in_progress());
}

TEST_F(IxoCoordinatorQuitTest, ActiveSpaceSkipsAgentAndIncognitoIds) {
  Ready();
  // The ids are told apart by prefix, with the closing dash or dot as part of it. So "agentspace-"
  // with nothing after it is still skipped, while "space.incognito" without its last dot is an
  // ordinary id and is noted.
  const struct {
    const char* id;
    bool noted;
  } cases[] = {
      {"space-a", true},
      {"agentspace-1", false},
      {"agentspace-", false},
      {"space.incognito.7", false},
      {"space.incognito.", false},
      {"space.incognito", true},
  };
  for (const auto& c : cases) {
    // Puts a known value in the record before each case, so a skipped id shows as "before" and not
    // as what the previous case left.
    coordinator_->spaces().NoteActiveSpace("before");
    coordinator_->spaces().NoteActiveSpace(c.id);
    EXPECT_EQ(coordinator_->session_restore()->record().last_active_space_id,
              c.noted ? c.id : "before")
        << c.id;
  }
}

TEST_F(IxoCoordinatorQuitTest, StartupProfileFollowsTheSpaceTheNextStartOpens) {
  services_->default_space = "home";
  services_->space_profiles = {{"home", "Profile 1"}, {"work", "Profile 2"}};
  // The file names only existing profile directories.
  CreateDirectoryW(dir_.Child(L"Profile 1").c_str(), nullptr);
  CreateDirectoryW(dir_.Child(L"Profile 2").c_str(), nullptr);
  // The file already names the default profile: the first update writes anyway.
  ASSERT_TRUE(WriteStartupProfileFile(dir_.path(), "Profile 1"));
  ScopedLogCapture log;
  Ready();
  coordinator_->preferences().SetRestoreLastSession(false);
  // The last active Space is "work", whose profile is Profile 2, yet with restoring off the
  // default Space "home" decides and gives Profile 1. The log line shows that the update ran even
  // though the file already held that name.
  coordinator_->spaces().NoteActiveSpace("work");
  // Without restoring the last session the next start opens the default Space.
  EXPECT_EQ(coordinator_->spaces().startup_profile(), "Profile 1");
  EXPECT_EQ(ReadStartupProfileFile(dir_.path()), "Profile 1");
  EXPECT_NE(log.Text().find("[IxoClient] startup profile -> Profile 1"), std::string::npos);

  coordinator_->preferences().SetRestoreLastSession(true);
  // The same Space is noted again with restoring on. Now the last active Space decides, and both
  // the remembered profile and the file move from Profile 1 to Profile 2.
  coordinator_->spaces().NoteActiveSpace("work");
  EXPECT_EQ(coordinator_->spaces().startup_profile(), "Profile 2");
  EXPECT_EQ(ReadStartupProfileFile(dir_.path()), "Profile 2");
}

TEST_F(IxoCoordinatorQuitTest, RefusedStartupProfileKeepsTheRememberedOne) {
  services_->default_space = "home";
  // The profile of "bad" steps out of its parent directory, so it is not the name of a profile
  // directory and the update refuses it.
  services_->space_profiles = {{"home", "Profile 1"}, {"bad", "..\\evil"}};
  CreateDirectoryW(dir_.Child(L"Profile 1").c_str(), nullptr);
  Ready();
  coordinator_->spaces().UpdateStartupProfile();
  // Fixes the starting value. Without it, the checks below could not tell a kept profile from one
  // that was never set.
  ASSERT_EQ(coordinator_->spaces().startup_profile(), "Profile 1");
  coordinator_->spaces().NoteActiveSpace("bad");
  EXPECT_EQ(coordinator_->spaces().startup_profile(), "Profile 1");
  EXPECT_EQ(ReadStartupProfileFile(dir_.path()), "Profile 1");
}

TEST(IxoNewTabUrlTest, KnowsTheNewTabPages) {
  // A trailing slash, a query or an empty "#/" route does not stop an address from being a new tab
  // page, but a real route such as "#/settings" does. The match starts at the front, so the same
  // text further inside an address does not count. A blank page is not a new tab page here, though
  // a take-over accepts both.
  const struct {
    const char* url;
    bool new_tab;
  } cases[] = {
      {"chrome://newtab/", true},
      {"chrome://new-tab-page", true},
      {"ixo://newtab?x=1", true},
      {"chrome-extension://mhjfbmdgcfjbbpaeojofohoefgiehjai/index.html", true},
      {"chrome-extension://mhjfbmdgcfjbbpaeojofohoefgiehjai/index.html#/", true},
      {"chrome-extension://mhjfbmdgcfjbbpaeojofohoefgiehjai/index.html#/settings", false},
      {"chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/index.html", false},
      {"about:blank", false},
      {"https://chrome://newtab", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNewTabPageUrl(c.url), c.new_tab) << c.url;
}

// A fresh window of Space "space-a" in shell window 50, and a parked window of
// that Space from the last session.
class IxoStartupTakeoverTest : public IxoCoordinatorQuitTest {
 protected:
  // Must equal the windowId in the restore file and the ids in the engine calls below, which are
  // written out as 7 in their JSON text.
  static constexpr int kParked = 7;

  // The restore file is written before Ready(), so it is there when the start looks for it. The
  // engine parks window 7 before the client is told of it, and only then does the fresh window
  // open and get its shell. With engine_knows false the client believes in a parked window that
  // the engine does not have.
  void SetUpTakeover(const std::string& url, int engine_refusals, bool engine_knows = true) {
    ixo_test::WriteFileBytes(
        dir_.Child(L"IxoRestore.json"),
        R"({"schema":2,"groups":[{"activeSpaceId":"space-a","windows":[)"
        R"({"spaceId":"space-a","profile":"Work","windowId":7}]}]})");
    Ready();
    services_->space_profiles = {{"space-a", "Work"}};
    if (engine_knows) {
      std::string error;
      ASSERT_TRUE(engine_->RunControlCommand(
          R"({"cmd":"parkWindow","id":7,"profile":"Work","refuse":)" +
              std::to_string(engine_refusals) + "}",
          &error))
          << error;
    }
    coordinator_->engine_events().OnColdStartParked(R"([{"profile":"Work","windowIds":[7]}])",
                                                    "Work");
    ASSERT_NE(coordinator_->session_restore()->model().FindParked(kParked), nullptr);
    fresh_ = engine_->OpenWindowForTesting(0, "Work", "", url);
    Pump();
    shell_ = AddShell(50, NewWindow(), "space-a");
    shell_->browsers = {{"space-a", fresh_}};
    coordinator_->shell_table().Link(fresh_, 50);
    // Forgets the timers armed during the set-up, so a take-over timer found later comes from the
    // call below.
    timers_.armed.clear();
    coordinator_->window_lifecycle().ScheduleStartupTakeover(fresh_);
  }
  // Counts the requests to rebuild a window, whether or not the engine grants them, so refused
  // tries are included.
  int Materializations() const {
    int n = 0;
    for (const std::string& e : engine_->events()) n += e.find("\"materialize\"") != e.npos;
    return n;
  }

  ixo_framework::WindowId fresh_ = 0;
  TestShell* shell_ = nullptr;
};

TEST_F(IxoStartupTakeoverTest, BlankStartupWindowGivesWayToTheParkedWindow) {
  SetUpTakeover("about:blank", 0);
  EXPECT_EQ(timers_.armed[kTimerStartupTakeover], kTakeoverRetryMs);
  ScopedLogCapture log;
  coordinator_->window_lifecycle().TryStartupTakeover();
  EXPECT_FALSE(timers_.IsArmed(kTimerStartupTakeover));
  EXPECT_EQ(Materializations(), 1);
  // The request is filed under the shell window and the Space together. It names the fresh window
  // as the one to replace, and its deadline is the test clock's present value plus
  // kTakeoverDeadlineMs.
  const WindowRequest* request = coordinator_->shell_table().FindTakeover(50, "space-a");
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->kind, WindowRequestKind::kSpaceBrowser);
  EXPECT_EQ(request->profile_id, "Work");
  EXPECT_TRUE(request->reused);
  EXPECT_EQ(request->replaced_window, fresh_);
  EXPECT_EQ(request->deadline, now_ + kTakeoverDeadlineMs);
  EXPECT_TRUE(timers_.IsArmed(kTimerHousekeeping)) << "the request can time out";
  // The parked window is now being rebuilt.
  EXPECT_EQ(coordinator_->session_restore()->model().FindParked(kParked), nullptr);
  // Between the request and the arrival the window is held: no longer parked, so it cannot be
  // offered again, but not yet open. Once it has arrived, the held set is empty again.
  EXPECT_EQ(coordinator_->session_restore()->model().held().count(kParked), 1u);
  EXPECT_NE(log.Text().find("[IxoClient] startup window " + std::to_string(fresh_) +
                            " on Space space-a: parked window 7 takes over, outcome=0"),
            std::string::npos);

  // The rebuilt window arrives and takes the fresh window's place in its shell.
  Pump();
  // The newest engine window is the last in the list, and restored_from confirms that it is window
  // 7 rebuilt and not some other one.
  const ixo_framework::WindowId rebuilt = engine_->window_ids().back();
  ASSERT_EQ(engine_->FindWindow(rebuilt)->restored_from, kParked);
  EXPECT_EQ(coordinator_->shell_table().IdForKey(rebuilt), 50);
  EXPECT_EQ(shell_->browsers["space-a"], rebuilt);
  EXPECT_EQ(std::count(shell_->calls.begin(), shell_->calls.end(), "drop space-a"), 1);
  EXPECT_EQ(coordinator_->shell_table().FindTakeover(50, "space-a"), nullptr);
  EXPECT_TRUE(coordinator_->session_restore()->model().held().empty());
}

TEST_F(IxoStartupTakeoverTest, StartupWindowWithAPageKeepsIt) {
  SetUpTakeover("https://news.example/", 0);
  ScopedLogCapture log;
  coordinator_->window_lifecycle().TryStartupTakeover();
  EXPECT_EQ(Materializations(), 0);
  EXPECT_EQ(coordinator_->shell_table().FindTakeover(50, "space-a"), nullptr);
  EXPECT_NE(log.Text().find("has a page open; Space space-a keeps its parked window"),
            std::string::npos);
  EXPECT_NE(coordinator_->session_restore()->model().FindParked(kParked), nullptr);
}

TEST_F(IxoStartupTakeoverTest, RefusedTakeoverIsTriedTwentyTimesAtMost) {
  // The engine is set to refuse 100 times, more than the number of tries allowed, so every try
  // here fails and only the limit can end them.
  SetUpTakeover("chrome://newtab/", 100);
  int runs = 0;
  // The timer being armed again is the sign that another try is due. The cap of 50 ends the loop
  // even if the limit were lost, and the count of runs would then differ from
  // kMaxTakeoverAttempts.
  while (timers_.IsArmed(kTimerStartupTakeover) && runs < 50) {
    EXPECT_EQ(timers_.armed[kTimerStartupTakeover], kTakeoverRetryMs);
    coordinator_->window_lifecycle().TryStartupTakeover();
    ++runs;
  }
  EXPECT_EQ(runs, kMaxTakeoverAttempts);
  EXPECT_EQ(Materializations(), kMaxTakeoverAttempts);
  EXPECT_EQ(coordinator_->window_lifecycle().takeover_attempts(), kMaxTakeoverAttempts);
  EXPECT_EQ(coordinator_->shell_table().FindTakeover(50, "space-a"), nullptr);
  EXPECT_FALSE(timers_.IsArmed(kTimerHousekeeping));
  // Abandoned: the window stays parked.
  EXPECT_NE(coordinator_->session_restore()->model().FindParked(kParked), nullptr);
}

TEST_F(IxoStartupTakeoverTest, TakeoverOfAWindowTheEngineNoLongerKeepsForgetsIt) {
  SetUpTakeover("about:blank", 0, /*engine_knows=*/false);
  coordinator_->window_lifecycle().TryStartupTakeover();
  // One request is enough to learn that the engine lacks the window. Unlike a refusal, this arms
  // no retry and removes the entry, since later tries could not succeed either.
  EXPECT_EQ(Materializations(), 1);
  EXPECT_EQ(coordinator_->shell_table().FindTakeover(50, "space-a"), nullptr);
  EXPECT_EQ(coordinator_->session_restore()->model().FindParked(kParked), nullptr);
  EXPECT_FALSE(timers_.IsArmed(kTimerStartupTakeover));
}

TEST_F(IxoStartupTakeoverTest, NoTakeoverWhenTheSpaceOrItsProfileDoNotMatch) {
  SetUpTakeover("about:blank", 0);
  // First the Space has profile "Other" while the parked window belongs to "Work", then the Space
  // has no profile at all. Neither case may reach the engine, and the parked entry has to survive
  // both.
  services_->space_profiles = {{"space-a", "Other"}};
  coordinator_->window_lifecycle().TryStartupTakeover();
  services_->space_profiles.clear();
  coordinator_->window_lifecycle().ScheduleStartupTakeover(fresh_);
  coordinator_->window_lifecycle().TryStartupTakeover();
  EXPECT_EQ(Materializations(), 0);
  EXPECT_NE(coordinator_->session_restore()->model().FindParked(kParked), nullptr);
}

}  // namespace
}  // namespace ixo_client
