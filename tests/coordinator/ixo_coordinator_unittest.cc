/*
 * Drives one coordinator through boot, saves, publishing, session end and teardown, and compares
 * what its services, timers and listeners recorded with what is expected. A test usually calls
 * Ready first, changes the recorded state behind services_, then sends a message or calls a host
 * interface and reads services_->steps. Timers are only recorded, so a test plays a tick by
 * sending WM_TIMER to the control window. SendMessageW runs the handler inside the call, while
 * work that the coordinator posts shows up only after Pump. Helper windows and listeners stand in
 * where a handle or a callback order matters.
 */
#include "ixo_coordinator.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ixo_coordinator_fixture.h"
#include "ixo_modal_loop.h"

namespace ixo_client {
namespace {

// Nothing calls OnFrameworkReady here, so whatever this test sees comes from construction alone.
// Lifecycle 0 is booting; a window, hook or timer made this early would exist before there is a
// framework to serve.
TEST_F(IxoCoordinatorTest, ConstructorCreatesNoWindowsHooksOrTimers) {
  EXPECT_EQ(coordinator_->control_window(), nullptr);
  EXPECT_EQ(coordinator_->session_end_window(), nullptr);
  EXPECT_FALSE(coordinator_->mouse_hook_installed());
  EXPECT_TRUE(timers_.arms.empty());
  EXPECT_EQ(coordinator_->lifecycle(), 0);
  EXPECT_TRUE(services_->steps.empty());
}

// Calls OnFrameworkReady itself instead of the Ready helper, so that the whole list of boot steps
// can be compared.
TEST_F(IxoCoordinatorTest, ReadySequenceRunsInOrder) {
  coordinator_->OnFrameworkReady(engine_.get(), WideToUtf8(dir_.path()).c_str());
  // The comparison covers the full list, so a step that is added, dropped or moved fails here.
  // Some entries carry their arguments after the name, which pins those values too.
  const std::vector<std::string> expected = {
      "modal",  "telemetry",   "dispatcher",  "surfaces",      "spaces",
      "spaces-observer", "rules",  "profiles",    "history",     "content-blocking", "keyboard-hook",
      "agents", "credentials", "account 3",   "sync-bridge",   "arc-close-window", "archive-dir", "spaces-load",
      "space-palettes", "usage-watcher 18 control", "usage-watcher-arm", "telemetry-consent off",
      "control-server", "cards", "updater 12,14", "fonts",
      "sync-identity"};
  EXPECT_EQ(services_->steps, expected);

  // Each recorded step also has a snapshot of what existed when it ran. The words after the
  // lifecycle name build up as boot goes on, so two neighbouring snapshots show between which
  // steps a window, a hook or the restore came into being.
  const auto& seen = services_->seen;
  // The framework goes to the modal scope before the windows exist.
  EXPECT_EQ(seen.at("modal"), "lifecycle=booting");
  // Both helper windows are made between the modal and dispatcher steps, so later steps can
  // already post to the control window.
  EXPECT_EQ(seen.at("dispatcher"), "lifecycle=booting control session-end");
  // The session restore comes after the router and before the profile service.
  EXPECT_EQ(seen.at("rules"), "lifecycle=booting control session-end");
  EXPECT_EQ(seen.at("profiles"), "lifecycle=booting control session-end restore");
  EXPECT_EQ(seen.at("keyboard-hook"), "lifecycle=booting control session-end restore");
  // The mouse hook is new here compared with the keyboard-hook snapshot, so it is installed after
  // the keyboard hook and before the agents.
  EXPECT_EQ(seen.at("agents"), "lifecycle=booting control session-end mouse-hook restore");
  EXPECT_EQ(seen.at("credentials"),
            "lifecycle=booting control session-end mouse-hook restore dir");
  // Stores load and the consent is followed before the lifecycle moves.
  EXPECT_EQ(seen.at("telemetry-consent off"),
            "lifecycle=booting control session-end mouse-hook restore dir");
  // The consent step still saw booting and this one sees storesLoaded, so the lifecycle moves
  // between the two and the control server starts only once the stores are in.
  EXPECT_EQ(seen.at("control-server"),
            "lifecycle=storesLoaded control session-end mouse-hook restore dir");
  // The agent sweep is armed during boot itself, at 2000 ms, without waiting for an agent to
  // appear.
  EXPECT_EQ(timers_.armed.at(kTimerAgentSweep), 2000u);
  EXPECT_EQ(services_->content_blocking_dir, dir_.path());
  EXPECT_EQ(coordinator_->framework(), engine_.get());
}

// A null directory does not stop the boot: the telemetry step is left out, content blocking still
// gets its call with an empty path, and the lifecycle reaches storesLoaded all the same.
TEST_F(IxoCoordinatorTest, NullDirectorySkipsTelemetryAndGivesContentBlockingNoDirectory) {
  coordinator_->OnFrameworkReady(engine_.get(), nullptr);
  EXPECT_EQ(std::count(services_->steps.begin(), services_->steps.end(), "telemetry"), 0);
  EXPECT_EQ(services_->content_blocking_dir, L"");
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kStoresLoaded));
}

TEST_F(IxoCoordinatorTest, ReadySequenceLoadsRealStoresAndOpensTheLocalStore) {
  // The file has to be on disk before Ready, because the preferences are read during the boot.
  ixo_test::WriteFileBytes(StoreFile(L"IxoPreferences.json"),
                           R"({"schema":1,"autoPictureInPictureMode":"parked"})");
  Ready();
  EXPECT_TRUE(coordinator_->local_store().is_open());
  EXPECT_TRUE(ixo_test::FileExists(
      dir_.Child(L"Ixo\\users\\default-account-id\\localDB\\LocalStore.sqlite")));
  // Both flags start as false, so a true can come only from the query. The single stored mode
  // "parked" answers both of them: the feature is on, and it is in its parked form.
  bool enabled = false, parked = false;
  coordinator_->delegate()->QueryAutoPictureInPicture(&enabled, &parked);
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(parked) << "the preferences file was loaded";
}

// States compare by number. From 0 a jump to 5 is allowed although it skips states, a second 5 is
// turned down without a log line, and 3 after 5 is turned down with a warning. The state stays 5
// after both refusals.
TEST_F(IxoCoordinatorTest, LifecycleMovesOnlyForwardAndLogsRefusals) {
  ScopedLogCapture log;
  EXPECT_TRUE(coordinator_->MoveLifecycle(5, "settled"));
  EXPECT_FALSE(coordinator_->MoveLifecycle(5, "again"));
  EXPECT_FALSE(coordinator_->MoveLifecycle(3, "window"));
  EXPECT_EQ(coordinator_->lifecycle(), 5);
  const std::string text = log.Text();
  EXPECT_NE(text.find("[IxoLifecycle] booting -> running (settled)"), std::string::npos) << text;
  EXPECT_NE(text.find("WARNING"), std::string::npos);
  EXPECT_NE(text.find("[IxoLifecycle] refused running -> restoring (window)"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("again"), std::string::npos) << "a move to the same state is silent";
  // Reaching running touches no service. The next move, to 6 (closing), is the one that stops the
  // archive timers.
  EXPECT_TRUE(services_->steps.empty());
  EXPECT_TRUE(coordinator_->MoveLifecycle(6, "lastwindow"));
  EXPECT_EQ(services_->steps, std::vector<std::string>{"archive-timers-stopped"});
}

TEST_F(IxoCoordinatorTest, LifecycleNamesCoverEveryStateAndUnknown) {
  const char* kNames[] = {"booting", "storesLoaded", "restorePlanned", "restoring",
                          "settled", "running",      "closing",        "flushed"};
  // The number of a state is its place in this list, 0 for booting up to 7 for flushed, so a new
  // state in the middle would shift the numbers that other tests pass to MoveLifecycle.
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(LifecycleStateName(i), kNames[i]);
  EXPECT_STREQ(LifecycleStateName(8), "unknown");
  EXPECT_STREQ(LifecycleStateName(-1), "unknown");
}

TEST_F(IxoCoordinatorTest, MarksWithinTheDelayArmOneTimerAndOneSave) {
  Ready();
  // Boot arms timers of its own; they are forgotten here so that the list below holds only what
  // the marks cause.
  timers_.arms.clear();
  // Ten marks leave one entry in arms. A mark that armed the timer again would add entries and,
  // with steady changes, keep pushing the save back.
  for (int i = 0; i < 10; ++i) coordinator_->MarkStoreDirty(kStorePreferences);
  EXPECT_EQ(timers_.arms, std::vector<UINT>{kTimerDeferredSaves});
  EXPECT_EQ(timers_.armed.at(kTimerDeferredSaves), 250u);
  EXPECT_FALSE(ixo_test::FileExists(StoreFile(L"IxoPreferences.json")));

  // The tick writes the file, clears the dirty bits and stops its own timer, so an idle
  // coordinator does not wake every 250 ms.
  SendMessageW(coordinator_->control_window(), WM_TIMER, kTimerDeferredSaves, 0);
  EXPECT_TRUE(ixo_test::FileExists(StoreFile(L"IxoPreferences.json")));
  EXPECT_FALSE(timers_.IsArmed(kTimerDeferredSaves));
  EXPECT_EQ(coordinator_->dirty_stores(), 0u);
}

// After flushed, a mark must not rely on the 250 ms timer, since the process may be gone before it
// fires. The file is there as soon as MarkStoreDirty returns, and no timer is armed.
TEST_F(IxoCoordinatorTest, AfterFlushedAMarkSavesAtOnce) {
  Ready();
  coordinator_->MoveLifecycle(7, "flushed");
  timers_.arms.clear();
  coordinator_->MarkStoreDirty(kStorePreferences);
  EXPECT_TRUE(timers_.arms.empty());
  EXPECT_TRUE(ixo_test::FileExists(StoreFile(L"IxoPreferences.json")));
}

TEST_F(IxoCoordinatorTest, SpacesBitSavesSpacesThenPublishes) {
  Ready();
  services_->has_space_manager = true;
  // The save runs inside the call, but publishing is posted. That is why steps holds only the save
  // here and the publish counts are read after Pump.
  coordinator_->SaveStoreNow(kStoreSpaces);
  EXPECT_EQ(services_->steps, std::vector<std::string>{"save-spaces"});
  Pump();
  EXPECT_EQ(services_->spaces_published, 1);
  EXPECT_EQ(services_->rules_published, 1);
}

// Requests collect as bits until the posted message is handled. The two full requests set both
// bits, giving 3, and the rules-only request adds nothing new, so one pass publishes each kind
// once and clears the flags.
TEST_F(IxoCoordinatorTest, TwoPublishRequestsPostOneMessageAndPublishOnce) {
  Ready();
  services_->has_space_manager = true;
  coordinator_->PublishSpacesAndRules();
  coordinator_->PublishSpacesAndRules();
  coordinator_->PublishRules();
  EXPECT_EQ(coordinator_->publish_flags(), 3u);
  Pump();
  EXPECT_EQ(services_->spaces_published, 1);
  EXPECT_EQ(services_->rules_published, 1);
  EXPECT_EQ(coordinator_->publish_flags(), 0u);

  // With the flags back at 0, a later request has to start a fresh round. Only the rules count
  // goes up, from 1 to 2, which shows that the two kinds are tracked apart.
  coordinator_->PublishRules();
  Pump();
  EXPECT_EQ(services_->spaces_published, 1) << "a rules-only publish leaves the Spaces alone";
  EXPECT_EQ(services_->rules_published, 2);
}

// Writes its name and the event code to a log shared with other listeners, so one list shows both
// who was called and in which order. It can also add another listener from inside the callback, to
// test a change of the list during a notification. It owns none of the pointers it is given.
class RecordingListener final : public IxoCoordinatorListener {
 public:
  explicit RecordingListener(std::vector<std::string>* log, const char* name,
                             IxoCoordinator* add_during = nullptr,
                             IxoCoordinatorListener* added = nullptr)
      : log_(log), name_(name), add_during_(add_during), added_(added) {}
  void OnCoordinatorEvent(uint32_t event) override {
    log_->push_back(name_ + std::to_string(event));
    // Runs on every event, so a second notification would register the added listener once more.
    if (add_during_) add_during_->AddListener(added_);
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
  IxoCoordinator* add_during_;
  IxoCoordinatorListener* added_;
};

TEST_F(IxoCoordinatorTest, ListenersAreCalledInOrderFromACopy) {
  std::vector<std::string> log;
  RecordingListener late(&log, "late");
  // a registers late while the round is running. If the coordinator walked its live list, late
  // would be called in the same round, or the walk could break when the list grows.
  RecordingListener a(&log, "a", coordinator_.get(), &late);
  RecordingListener b(&log, "b");
  coordinator_->AddListener(&a);
  coordinator_->AddListener(&b);
  // b is registered twice on purpose: duplicates are kept, and each registration brings a call of
  // its own.
  coordinator_->AddListener(&b);
  coordinator_->NotifyListeners(kEventSpacesOrRules);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "b1"}));
  log.clear();
  // One removal takes out both registrations of b, as the next round has no b entry. late, added
  // during the first round, is now the only listener left.
  coordinator_->RemoveListener(&b);
  coordinator_->RemoveListener(&a);
  coordinator_->NotifyListeners(kEventCredentialAccess);
  EXPECT_EQ(log, std::vector<std::string>{"late5"});
}

// A request waiting for its window is answered with an error once its deadline is reached. The
// clock is now_, so the test sets the exact millisecond instead of waiting.
TEST_F(IxoCoordinatorTest, HousekeepingExpiresRequestsAtTheInjectedTime) {
  Ready();
  WindowRequest request;
  request.kind = WindowRequestKind::kSpaceBrowser;
  request.deadline = 21000;
  request.reply_id = 7;
  request.space_id = "space-a";
  // The request goes straight into the table, past the code that would normally create it, so the
  // timer has to be asked for by hand on the next line.
  coordinator_->shell_table().AddRequest(4, request);
  coordinator_->UpdateHousekeepingTimer();
  EXPECT_EQ(timers_.armed.at(kTimerHousekeeping), 10000u);

  // One millisecond before the deadline of 21000 nothing is answered, and the timer stays on for
  // the next 10000 ms check.
  now_ = 20999;
  SendMessageW(coordinator_->control_window(), WM_TIMER, kTimerHousekeeping, 0);
  EXPECT_TRUE(services_->replies.empty());
  EXPECT_TRUE(timers_.IsArmed(kTimerHousekeeping));

  // At exactly 21000 the request expires, so the deadline itself counts as too late. Its reply_id
  // 7 picks the call that gets the error.
  now_ = 21000;
  ScopedLogCapture log;
  SendMessageW(coordinator_->control_window(), WM_TIMER, kTimerHousekeeping, 0);
  ASSERT_EQ(services_->replies.size(), 1u);
  EXPECT_EQ(services_->replies[0].first, 7);
  EXPECT_EQ(services_->replies[0].second, R"({"ok":false,"error":"create_timeout"})");
  // The text is compared above; its length of 37 bytes is pinned as well, so no extra byte such as
  // a trailing terminator can slip into the reply.
  EXPECT_EQ(services_->replies[0].second.size(), 37u);
  EXPECT_FALSE(timers_.IsArmed(kTimerHousekeeping)) << "nothing pending any more";
  EXPECT_NE(log.Text().find("window request timed out (kind 1, profile '', space 'space-a'"),
            std::string::npos);
}

// Callbacks queued for after the restore also have to run when no window ever comes. A 15000 ms
// timer is the way out: its tick runs what is queued and then stops it.
TEST_F(IxoCoordinatorTest, WindowlessRestoreTimerRunsQueuedCallbacksOnce) {
  Ready();
  coordinator_->set_access_mode_for_testing(1);
  int runs = 0;
  coordinator_->restore_host().RunAfterRestore("first", [&runs] { ++runs; });
  coordinator_->restore_host().RunAfterRestore("second", [&runs] { runs += 10; });
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(timers_.armed.at(kTimerWindowlessRestore), 15000u);
  SendMessageW(coordinator_->control_window(), WM_TIMER, kTimerWindowlessRestore, 0);
  // The second tick must find an empty queue. One run gives 1 + 10 = 11; callbacks left in the
  // queue would bring runs to 22.
  SendMessageW(coordinator_->control_window(), WM_TIMER, kTimerWindowlessRestore, 0);
  EXPECT_EQ(runs, 11);
  EXPECT_FALSE(timers_.IsArmed(kTimerWindowlessRestore));
}

// The session restore's "planned" step answers whether the lifecycle moved:
// once from the loaded stores, never again or backwards.
TEST_F(IxoCoordinatorTest, PlanningTheRestoreAnswersWhetherTheLifecycleMoved) {
  // Ready leaves the lifecycle at storesLoaded, the state from which planning is a step forward.
  // The result of PlanRestore tells its caller whether this call was the one that moved it.
  Ready();
  ASSERT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kStoresLoaded));
  EXPECT_TRUE(coordinator_->restore_host().PlanRestore("armed"));
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kRestorePlanned));
  EXPECT_FALSE(coordinator_->restore_host().PlanRestore("armed")) << "already planned";
  coordinator_->restore_host().BeginRestoring();
  EXPECT_FALSE(coordinator_->restore_host().PlanRestore("unfiltered")) << "a step back";
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kRestoring));
}

// WM_QUERYENDSESSION only asks, and another program may still stop the logoff. So the marked store
// is written at once and the answer is 1, but the lifecycle stays where it was, because the
// session may go on.
TEST_F(IxoCoordinatorTest, QueryEndSessionSavesMarkedStoresAndAllowsTheEnd) {
  Ready();
  coordinator_->MarkStoreDirty(kStorePreferences);
  EXPECT_EQ(SendMessageW(coordinator_->session_end_window(), WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_TRUE(ixo_test::FileExists(StoreFile(L"IxoPreferences.json")));
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kStoresLoaded));
}

// WM_ENDSESSION with a wParam of 0 says that the session is not ending after all. It must not
// flush or stop a service, or the program would run on with its parts switched off.
TEST_F(IxoCoordinatorTest, EndSessionThatDoesNotEndChangesNothing) {
  Ready();
  EXPECT_EQ(SendMessageW(coordinator_->session_end_window(), WM_ENDSESSION, 0, 0), 0);
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kStoresLoaded));
  EXPECT_TRUE(services_->steps.empty());
}

TEST_F(IxoCoordinatorTest, EndSessionReachesFlushedAfterSavingAndStoppingServices) {
  Ready();
  coordinator_->MoveLifecycle(5, "settled");
  // Drops whatever the move to running recorded, so the list below starts with the end of the
  // session.
  services_->steps.clear();
  EXPECT_EQ(SendMessageW(coordinator_->session_end_window(), WM_ENDSESSION, 1, 0), 0);
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kFlushed));
  // The order matters as well as the members. The archive timers are stopped both at the start and
  // at the end, so that call has to bear being repeated.
  const std::vector<std::string> expected = {
      "archive-timers-stopped", "onboarding-end", "usage-watcher-stop", "telemetry-stop",
      "feedback-stop",          "arc-wait 5000",  "updater-stop", "archive-timers-stopped"};
  EXPECT_EQ(services_->steps, expected);
  EXPECT_TRUE(ixo_test::FileExists(StoreFile(L"Ixo\\users\\default-account-id\\IxoRestore.json")));
}

TEST_F(IxoCoordinatorTest, EndSessionSavesTheSpaceTheNextSessionLandsIn) {
  // The Spaces are set up before Ready so that the whole boot sees them. s1 is both the only
  // visible Space and the default one.
  services_->has_space_manager = true;
  services_->visible_spaces = {"s1"};
  services_->space_profiles["s1"] = "Default";
  services_->default_space = "s1";
  Ready();
  coordinator_->MoveLifecycle(5, "settled");
  ASSERT_NE(coordinator_->session_restore(), nullptr);
  // Notes a Space that is not among the visible ones, as when it was deleted during the session.
  // The saved file must fall back to s1, or the next start would try to land in a Space that does
  // not exist.
  coordinator_->session_restore()->NoteActiveSpace("deleted-meanwhile");
  SendMessageW(coordinator_->session_end_window(), WM_ENDSESSION, 1, 0);
  const std::string saved =
      ixo_test::ReadFileBytes(StoreFile(L"Ixo\\users\\default-account-id\\IxoRestore.json"));
  EXPECT_NE(saved.find("\"lastActiveSpaceId\":\"s1\""), std::string::npos) << saved;
}

// The state is already closing when the session ends. The handler has to go forward from there to
// flushed without logging a refused step, which would put a warning in the log of a normal
// shutdown.
TEST_F(IxoCoordinatorTest, EndSessionAfterClosingStillFlushesWithoutARefusal) {
  Ready();
  coordinator_->MoveLifecycle(6, "lastwindow");
  ScopedLogCapture log;
  SendMessageW(coordinator_->session_end_window(), WM_ENDSESSION, 1, 0);
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kFlushed));
  EXPECT_EQ(log.Text().find("refused"), std::string::npos);
}

// Windows of the end-of-session forwarding test, each noting what it got.
std::map<HWND, int>* g_end_sessions = nullptr;

// Counts WM_ENDSESSION for each window while a test has put its map in g_end_sessions, and
// otherwise does nothing special. A window's first message creates its entry at 0 before adding 1.
// Each message still goes on to the default handling.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ENDSESSION && g_end_sessions) (*g_end_sessions)[hwnd] += 1;
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Makes a hidden 10 by 10 window, a child if a parent is given and a top-level window if not. The
// caller destroys the top-level ones; their children go with them.
HWND MakeWindow(const wchar_t* cls, HWND parent) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = RecordingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls;
  // The result is not looked at: a class name that is already registered makes this call fail, and
  // the window is then made from the earlier class, which has the same procedure.
  RegisterClassExW(&wc);
  return CreateWindowExW(0, cls, L"", parent ? WS_CHILD : WS_OVERLAPPED, 0, 0, 10, 10, parent,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Builds two window trees to show which windows the session end is passed on to. A window needs
// both a class name of the engine's widget form and a parent; depth, and the kind of its top-level
// window, do not matter.
TEST_F(IxoCoordinatorTest, EndSessionIsForwardedOnlyToChromeWidgetChildWindows) {
  Ready();
  std::map<HWND, int> received;
  g_end_sessions = &received;
  HWND top = MakeWindow(L"Chrome_WidgetWin_8", nullptr);
  HWND child = MakeWindow(L"Chrome_WidgetWin_5", top);
  HWND grandchild = MakeWindow(L"Chrome_WidgetWin_2", child);
  HWND other = MakeWindow(L"IxoTestOtherChild", top);
  // Close to the engine's class name but without its "Win_" part, so a match on the shorter prefix
  // would count it by mistake.
  HWND short_name = MakeWindow(L"Chrome_Widget", top);
  HWND other_top = MakeWindow(L"IxoTestTop", nullptr);
  HWND child_of_other = MakeWindow(L"Chrome_WidgetWin_7", other_top);
  ASSERT_TRUE(top && child && grandchild && other && short_name && other_top && child_of_other);

  SendMessageW(coordinator_->session_end_window(), WM_ENDSESSION, 1, ENDSESSION_LOGOFF);
  // The map is a local, so the global pointer is cleared before the map goes out of scope. The
  // window procedure checks for null, so later messages are simply not counted.
  g_end_sessions = nullptr;
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kFlushed));
  // Indexing the map adds a 0 for a window that was never told, so the same form works for the
  // windows that must stay at 0.
  EXPECT_EQ(received[child], 1);
  EXPECT_EQ(received[grandchild], 1);
  EXPECT_EQ(received[child_of_other], 1);
  EXPECT_EQ(received[top], 0) << "top-level engine windows are not told";
  EXPECT_EQ(received[other], 0);
  EXPECT_EQ(received[short_name], 0);
  EXPECT_EQ(received[other_top], 0);
  DestroyWindow(top);
  DestroyWindow(other_top);
}

TEST_F(IxoCoordinatorTest, ShellForwardingSlotsAnswerNeutrallyWithoutAShell) {
  Ready();
  // Starts as the opposite of the expected answer, here and before the next call, so the checks
  // prove that the slot writes its result even with no shell to ask.
  bool out = true;
  coordinator_->delegate()->OnWindowTabEvent(3, 1, &out);
  EXPECT_FALSE(out);
  out = true;
  coordinator_->delegate()->OnWindowFullscreenChanged(3, 1, 0, 0, 5, 5, &out);
  EXPECT_FALSE(out);
  EXPECT_EQ(coordinator_->delegate()->FocusAddressField(3), 0);
  EXPECT_EQ(coordinator_->delegate()->OnWindowValue15(3, 2), 0);
}

TEST_F(IxoCoordinatorTest, EngineWindowArrivesIsCachedAndClosingItFlushes) {
  Ready();
  const ixo_framework::WindowId id =
      engine_->OpenWindowForTesting(0, "Default", "Start", "https://start.example/");
  Pump();
  ASSERT_TRUE(coordinator_->window_cache().Contains(id));
  EXPECT_EQ(coordinator_->window_cache().Find(id)->profile, "Default");
  // Hosted, and its first change report ends the restore.
  ASSERT_NE(coordinator_->shell_table().FindByKey(id), nullptr);
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kRunning));

  // This was the only window, so its close takes the lifecycle all the way to flushed and writes
  // the restore file, with no session end involved.
  engine_->RequestClose(id);
  Pump();
  EXPECT_FALSE(coordinator_->window_cache().Contains(id));
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kFlushed));
  EXPECT_TRUE(ixo_test::FileExists(StoreFile(L"Ixo\\users\\default-account-id\\IxoRestore.json")));
}

// Messages the control window got, read without dispatching them.
std::vector<MSG> TakePosted(HWND window) {
  // Takes messages from WM_APP to WM_APP + 0x20 out of the queue, in the order they were posted.
  // As they are removed, a second call returns just what was posted in between.
  std::vector<MSG> out;
  MSG msg;
  while (PeekMessageW(&msg, window, WM_APP, WM_APP + 0x20, PM_REMOVE)) out.push_back(msg);
  return out;
}

// Builds the data that Windows gives a mouse hook. The side button's number goes in the high word
// of mouseData, so XBUTTON1, which is 1, becomes 0x00010000; other buttons leave it at 0.
MOUSEHOOKSTRUCTEX MouseAt(HWND window, LONG x, LONG y, WORD xbutton = 0) {
  MOUSEHOOKSTRUCTEX info{};
  info.pt = POINT{x, y};
  info.hwnd = window;
  info.mouseData = static_cast<DWORD>(xbutton) << 16;
  return info;
}

// Even a click over no window ends a pending Alt tap, since Alt was then used together with the
// mouse. Without surfaces nobody needs the press, so no message is posted.
TEST_F(IxoCoordinatorTest, ClickWithoutSurfacesPostsNothingButCancelsTheAltTap) {
  Ready();
  EXPECT_FALSE(IxoCoordinator::MouseHookSwallowsForTesting(WM_LBUTTONDOWN, MouseAt(nullptr, 5, 6)));
  EXPECT_EQ(services_->steps, std::vector<std::string>{"alt-tap-cancelled"});
  EXPECT_TRUE(TakePosted(coordinator_->control_window()).empty());
}

TEST_F(IxoCoordinatorTest, ClickWithSurfacesPostsWindowAndSignedPoint) {
  Ready();
  services_->has_surfaces = true;
  // A handle that is sure to exist is all that is needed here; the session-end window plays no
  // other part.
  HWND target = coordinator_->session_end_window();
  EXPECT_FALSE(
      IxoCoordinator::MouseHookSwallowsForTesting(WM_NCRBUTTONDOWN, MouseAt(target, -20, 300)));
  std::vector<MSG> posted = TakePosted(coordinator_->control_window());
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, static_cast<UINT>(kMsgMousePress));
  EXPECT_EQ(reinterpret_cast<HWND>(posted[0].wParam), target);
  // Each coordinate travels as 16 bits. On a screen left of the main one x is negative: -20 is
  // packed as 0xFFEC, and only the signed cast brings back -20 instead of 65516.
  EXPECT_EQ(static_cast<int16_t>(LOWORD(posted[0].lParam)), -20);
  EXPECT_EQ(static_cast<int16_t>(HIWORD(posted[0].lParam)), 300);
}

// When the open peek takes a side button, the window below must see neither the press nor its
// release, as a lone release could still trigger its own back step. The hook therefore remembers a
// swallowed press until the next release.
TEST_F(IxoCoordinatorTest, BackButtonTakenByPeekIsSwallowedWithItsRelease) {
  Ready();
  services_->peek = true;
  services_->peek_takes = true;
  HWND target = coordinator_->session_end_window();
  EXPECT_TRUE(IxoCoordinator::MouseHookSwallowsForTesting(WM_XBUTTONDOWN,
                                                          MouseAt(target, 7, 8, XBUTTON1)));
  EXPECT_TRUE(IxoCoordinator::MouseHookSwallowsForTesting(WM_XBUTTONUP,
                                                          MouseAt(target, 7, 8, XBUTTON1)));
  EXPECT_FALSE(IxoCoordinator::MouseHookSwallowsForTesting(WM_XBUTTONUP,
                                                           MouseAt(target, 7, 8, XBUTTON1)))
      << "only the release of the swallowed press";
  std::vector<MSG> posted = TakePosted(coordinator_->control_window());
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, static_cast<UINT>(kMsgSideButton));
  EXPECT_EQ(posted[0].lParam, 0) << "the first side button is back";

  // Windows reports a second quick press as a double-click message, which has to count as a press
  // too. The other side button gives an lParam of 1.
  EXPECT_TRUE(IxoCoordinator::MouseHookSwallowsForTesting(WM_XBUTTONDBLCLK,
                                                          MouseAt(target, 7, 8, XBUTTON2)));
  posted = TakePosted(coordinator_->control_window());
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].lParam, 1);
  // This release carries no button number and is still swallowed, so here the remembered press
  // decides, not the button in the message.
  EXPECT_TRUE(IxoCoordinator::MouseHookSwallowsForTesting(WM_XBUTTONUP, MouseAt(target, 7, 8)));
}

// A press that the peek turns down goes on to the window, and so must its release; swallowing only
// one of the two would leave the window with half a click.
TEST_F(IxoCoordinatorTest, SideButtonThePeekDeclinesIsPassedOnWithItsRelease) {
  Ready();
  services_->peek = true;
  services_->peek_takes = false;
  EXPECT_FALSE(IxoCoordinator::MouseHookSwallowsForTesting(WM_XBUTTONDOWN,
                                                           MouseAt(nullptr, 1, 2, XBUTTON1)));
  EXPECT_FALSE(IxoCoordinator::MouseHookSwallowsForTesting(WM_XBUTTONUP,
                                                           MouseAt(nullptr, 1, 2, XBUTTON1)));
  EXPECT_TRUE(TakePosted(coordinator_->control_window()).empty());
  // With no peek open, a side button leaves no step at all, not even the cancelled Alt tap that a
  // left click gives.
  services_->peek = false;
  services_->steps.clear();
  EXPECT_FALSE(IxoCoordinator::MouseHookSwallowsForTesting(WM_XBUTTONDOWN,
                                                           MouseAt(nullptr, 1, 2, XBUTTON1)));
  EXPECT_TRUE(services_->steps.empty()) << "no open peek: the peek is not asked";
}

// Deleting a shell while its menu still runs a modal loop would pull the object from under code
// that has yet to return. Closed windows are therefore handed to a list, and a 50 ms timer deletes
// each one when its loop is over.
TEST_F(IxoCoordinatorTest, ClosedShellInsideAModalLoopIsDestroyedOnlyAfterTheLoop) {
  Ready();
  HWND window = MakeWindow(L"IxoTestClosedShell", nullptr);
  ASSERT_NE(window, nullptr);
  bool shell_destroyed = false;
  bool kiosk_destroyed = false;
  {
    // Marks the window as being inside a modal loop until the end of this block, so the first tick
    // falls inside the loop and the one after the block falls outside.
    ModalLoopScope menu(window);
    ShellTable::Entry entry;
    entry.shell = std::make_unique<HandleShell>(window, &shell_destroyed);
    // The entry is moved in, so from here on the list owns the shell and decides when it dies.
    coordinator_->window_lifecycle().DeferDestruction(std::move(entry));
    coordinator_->window_lifecycle().DeferDestruction(std::make_unique<HandleKiosk>(&kiosk_destroyed));
    EXPECT_EQ(timers_.armed.at(kTimerReapClosedWindows), 50u);
    SendMessageW(coordinator_->control_window(), WM_TIMER, kTimerReapClosedWindows, 0);
    EXPECT_FALSE(shell_destroyed) << "its menu is still open";
    EXPECT_TRUE(kiosk_destroyed) << "a kiosk without a window goes at once";
    // One entry could go and one could not, so the timer has to keep running for the one that is
    // left.
    EXPECT_TRUE(timers_.IsArmed(kTimerReapClosedWindows));
  }
  SendMessageW(coordinator_->control_window(), WM_TIMER, kTimerReapClosedWindows, 0);
  EXPECT_TRUE(shell_destroyed);
  EXPECT_EQ(coordinator_->window_lifecycle().deferred_destructions(), 0u);
  EXPECT_FALSE(timers_.IsArmed(kTimerReapClosedWindows));
  DestroyWindow(window);
}

TEST_F(IxoCoordinatorTest, EngineEventsReachTheShellLinkedToTheEngineWindow) {
  Ready();
  bool destroyed = false;
  HWND window = MakeWindow(L"IxoTestLinkedShell", nullptr);
  // The table owns the shell; this plain pointer is good only until Remove(40), which is why the
  // recorded calls are compared before that.
  auto* shell = static_cast<HandleShell*>(coordinator_->shell_table().Add(
      40, std::make_unique<HandleShell>(window, &destroyed), nullptr, false, false));
  // Engine window 41 now leads to the shell stored under 40. Events carry the engine's number, so
  // without the link they would find no shell, as 42 shows below.
  coordinator_->shell_table().Link(41, 40);
  bool out = false;
  coordinator_->delegate()->OnWindowTabEvent(41, 6, &out);
  EXPECT_TRUE(out);
  EXPECT_EQ(coordinator_->delegate()->FocusAddressField(41), 9);
  EXPECT_EQ(coordinator_->delegate()->FocusAddressField(42), 0) << "unlinked window";
  EXPECT_TRUE(coordinator_->delegate()->OnWindowData35(3, nullptr, 0, 0));
  EXPECT_FALSE(coordinator_->delegate()->OnWindowData35(4, nullptr, 0, 0));

  // Refresh of frames, side buttons and presses go to the shell whose window is the root.
  HWND child = MakeWindow(L"IxoTestShellChild", window);
  // These posts wait in the queue until Pump, so clearing steps after the second one loses nothing
  // that they cause.
  PostMessageW(coordinator_->control_window(), kMsgRefreshFrames, 0, 0);
  PostMessageW(coordinator_->control_window(), kMsgSideButton, reinterpret_cast<WPARAM>(child), 1);
  services_->steps.clear();
  PostMessageW(coordinator_->control_window(), kMsgMousePress, reinterpret_cast<WPARAM>(child),
               MAKELPARAM(static_cast<WORD>(-5), 7));
  Pump();
  // The press arrives as a point packed into lParam and comes out as -5,7 with its sign. Peeks are
  // dismissed first, then the pane is activated and the sidecar gets its focus.
  EXPECT_EQ(services_->steps, (std::vector<std::string>{"dismiss-peeks root -5,7", "activate-pane",
                                                        "focus-sidecar"}));
  coordinator_->OnThemeChanged();
  const std::vector<std::string> expected = {"tab event 41 6", "chrome", "sync forward",
                                             "focus flag", "layout"};
  EXPECT_EQ(shell->calls, expected);
  coordinator_->shell_table().Remove(40);
  EXPECT_TRUE(destroyed);
  DestroyWindow(window);
}

// Sends each message straight to the control window and checks which component it reaches. A wrong
// number in the handler's table would send work to the wrong part or drop it.
TEST_F(IxoCoordinatorTest, ControlMessagesReachTheirComponents) {
  Ready();
  // The agent auto-view surfaces a running task.
  coordinator_->preferences().SetCdpAgentAccessEnabled(true);
  coordinator_->preferences().SetAgentSpaceAutoView(true);
  // The preference reactions (and the auto-view the setter asks for) are over.
  Pump();
  services_->steps.clear();
  services_->agent_space_list = {{"task-a", "running", 0, 5, 1}};
  // One row for each message. The wParam is a different number where the component needs one, so
  // the recorded step proves that it was passed through.
  struct {
    UINT message;
    WPARAM wparam;
    const char* step;  // null: not handled here
  } const kCases[] = {
      {WM_APP + 0x03, 5, "profile-fetched 5"},   {WM_APP + 0x04, 0, nullptr},
      {WM_APP + 0x05, 12, "surface-deferred 12"}, {WM_APP + 0x06, 13, "surface-refresh 13"},
      {WM_APP + 0x07, 0, nullptr},                {WM_APP + 0x09, 0, "open-in-space-menu"},
      {WM_APP + 0x0A, 0, "watch task-a in 0"},       {WM_APP + 0x0B, 2, "onboarding 2"},
      {WM_APP + 0x0F, 0, "cards-refresh"},        {WM_APP + 0x10, 0, "surface-closes"},
      {WM_APP + 0x12, 0, "usage-watcher-arm"},        {WM_APP + 0x13, 0, "arc-watch"},
  };
  for (const auto& c : kCases) {
    services_->steps.clear();
    SendMessageW(coordinator_->control_window(), c.message, c.wparam, 0);
    if (c.step) {
      // A failing row prints its offset in decimal, so 0x0A appears as 10.
      EXPECT_EQ(services_->steps, std::vector<std::string>{c.step}) << c.message - WM_APP;
    } else {
      EXPECT_TRUE(services_->steps.empty()) << c.message - WM_APP;
    }
  }
}

// Each tick must reach its component, and a one-shot timer must also be stopped, since a Windows
// timer keeps firing until it is killed.
TEST_F(IxoCoordinatorTest, ControlTimersReachTheirComponentsAndOneShotsStop) {
  Ready();
  struct {
    UINT id;
    const char* step;
    bool killed;
  } const kCases[] = {{3, "agent-sweep", false},    {11, "arc-timer 11", true},
                      {12, "arc-timer 12", true},   {14, "arc-timer 14", false},
                      {15, "arc-timer 15", false},  {16, "arc-timer 16", true},
                      {17, "arc-timer 17", true},   {1, nullptr, false},
                      {4, nullptr, false},          {99, nullptr, false}};
  for (const auto& c : kCases) {
    services_->steps.clear();
    // Marks the timer as running by hand, so that a kill in the handler can be seen as its absence
    // afterwards.
    timers_.armed[c.id] = 1;
    SendMessageW(coordinator_->control_window(), WM_TIMER, c.id, 0);
    if (c.step) {
      EXPECT_EQ(services_->steps, std::vector<std::string>{c.step}) << c.id;
    } else {
      EXPECT_TRUE(services_->steps.empty()) << c.id;
    }
    EXPECT_EQ(timers_.IsArmed(c.id), !c.killed) << c.id;
  }
}

TEST_F(IxoCoordinatorTest, PressWhoseWindowClosesStopsAtTheClose) {
  Ready();
  HWND window = MakeWindow(L"IxoTestPressed", nullptr);
  // Dismissing the peeks now closes the pressed window as a side effect. The handler has to check
  // the window again after that step, or it would activate a pane of a window that is gone.
  services_->close_on_dismiss = true;
  SendMessageW(coordinator_->control_window(), kMsgMousePress, reinterpret_cast<WPARAM>(window), 0);
  EXPECT_EQ(services_->steps, std::vector<std::string>{"dismiss-peeks root 0,0"});
  services_->steps.clear();
  // The same handle is used once more, now dead, as when a posted press arrives after its window
  // closed. The handler stops before its first step.
  SendMessageW(coordinator_->control_window(), kMsgMousePress, reinterpret_cast<WPARAM>(window), 0);
  EXPECT_TRUE(services_->steps.empty()) << "no window, no press";
}

TEST_F(IxoCoordinatorTest, OpenInSpaceMenuIsPostedToTheRouter) {
  Ready();
  ASSERT_NE(services_->router_host, nullptr);
  // The request only posts, so the menu opens from the message loop and not inside the router's
  // own call.
  services_->router_host->PostOpenInSpaceMenu();
  Pump();
  EXPECT_EQ(services_->steps, std::vector<std::string>{"open-in-space-menu"});
}


TEST_F(IxoCoordinatorTest, ComponentsAreHandedTheCoordinatorsHostInterfaces) {
  // The surface coordinator, agent Spaces and credentials get theirs at
  // construction; the surfaces' is the coordinator's surface host, the agent
  // Spaces' the agents controller.
  EXPECT_EQ(services_->surface_host,
            static_cast<IxoSurfaceCoordinatorService::Host*>(&coordinator_->surface_host()));
  // The cast matters: when a class has several bases, the address of one base can differ from that
  // of the object, and the services hold the base pointer.
  EXPECT_EQ(services_->agent_host,
            static_cast<IxoAgentSpacesAccess::Host*>(&coordinator_->agents()));
  EXPECT_EQ(services_->credential_host,
            static_cast<CredentialServiceHost*>(&coordinator_->account().consent()));
  // These two are still null because their services get a host only during the boot, not at
  // construction.
  EXPECT_EQ(services_->router_host, nullptr);
  EXPECT_EQ(services_->profiles_host, nullptr);
  Ready();
  ASSERT_NE(services_->router_host, nullptr);
  EXPECT_EQ(&services_->router_host->RouterShellTable(), &coordinator_->shell_table());
  EXPECT_EQ(services_->profiles_host,
            static_cast<IxoEngineProfilesService::Host*>(&coordinator_->profiles_host()));
}

TEST_F(IxoCoordinatorTest, HostSlotsNotifyListenersWithTheirEventCodes) {
  Ready();
  std::vector<std::string> log;
  RecordingListener listener(&log, "l");
  coordinator_->AddListener(&listener);
  // Both calls notify straight through, so no Pump is needed. The codes are fixed numbers, 5 for
  // credential access and 2 for changed profiles, and a listener tells events apart by them alone.
  services_->credential_host->NotifyCredentialAccess();
  services_->profiles_host->ProfilesChanged();
  EXPECT_EQ(log, (std::vector<std::string>{"l5", "l2"}));
}

TEST_F(IxoCoordinatorTest, CredentialHostAnswersTheFirstShellWindowWithAHandle) {
  Ready();
  EXPECT_EQ(services_->credential_host->AnyShellWindowHandle(), nullptr);
  bool first_destroyed = false;
  bool second_destroyed = false;
  HWND window = MakeWindow(L"IxoTestCredentialShell", nullptr);
  // The first shell has no window handle and must be passed over; stopping at it would answer null
  // although shell 4 has a usable window.
  coordinator_->shell_table().Add(3, std::make_unique<HandleShell>(nullptr, &first_destroyed),
                                  nullptr, false, false);
  coordinator_->shell_table().Add(4, std::make_unique<HandleShell>(window, &second_destroyed),
                                  nullptr, false, false);
  EXPECT_EQ(services_->credential_host->AnyShellWindowHandle(), window);
  coordinator_->shell_table().Remove(3);
  coordinator_->shell_table().Remove(4);
  DestroyWindow(window);
}

// One timer serves several components, so it must run while at least one of them has work and stop
// when none has. The rows try the four combinations.
TEST_F(IxoCoordinatorTest, HousekeepingTimerFollowsPendingWorkOfEveryComponent) {
  Ready();
  struct {
    bool agents;
    bool creations;
    bool armed;
  } const kCases[] = {
      {false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
  for (const auto& c : kCases) {
    services_->pending_agent_work = c.agents;
    services_->pending_creations = c.creations;
    // Both hosts reach the same timer.
    timers_.armed.erase(kTimerHousekeeping);
    // The timer was just removed, so seeing it armed proves that this host arms it. For the second
    // host it is set by hand, so a missing timer proves that the host stops it.
    services_->agent_host->UpdateHousekeepingTimer();
    EXPECT_EQ(timers_.IsArmed(kTimerHousekeeping), c.armed) << c.agents << c.creations;
    timers_.armed[kTimerHousekeeping] = 1;
    services_->profiles_host->UpdateRequestTimer();
    EXPECT_EQ(timers_.IsArmed(kTimerHousekeeping), c.armed) << c.agents << c.creations;
    if (c.armed) {
      EXPECT_EQ(timers_.armed.at(kTimerHousekeeping), 10000u);
    }
  }
}

// A tick passes the same injected time to both components, agents first, and only then decides
// whether the timer is still needed. Pending creations keep it on; once they are gone, the next
// tick turns it off.
TEST_F(IxoCoordinatorTest, HousekeepingTickExpiresAgentsAndCreationsAtTheInjectedClock) {
  Ready();
  now_ = 777000;
  services_->pending_creations = true;
  SendMessageW(coordinator_->control_window(), WM_TIMER, kTimerHousekeeping, 0);
  EXPECT_EQ(services_->steps,
            (std::vector<std::string>{"expire-agents 777000", "expire-creations 777000"}));
  EXPECT_TRUE(timers_.IsArmed(kTimerHousekeeping)) << "creations still pending";
  services_->pending_creations = false;
  SendMessageW(coordinator_->control_window(), WM_TIMER, kTimerHousekeeping, 0);
  EXPECT_FALSE(timers_.IsArmed(kTimerHousekeeping));
}

// The surface coordinator asks for deferred work through its host and gets it back from the
// message loop. This keeps the work out of the call that asked for it, and the order of the
// requests is kept.
TEST_F(IxoCoordinatorTest, SurfaceHostPostsComeBackToTheSurfaceCoordinator) {
  Ready();
  IxoSurfaceCoordinatorService::Host* host = services_->surface_host;
  host->PostRunDeferredForTab(21);
  host->PostRefreshTabSurface(22);
  host->PostRunDeferredCloses();
  EXPECT_TRUE(services_->steps.empty()) << "posted, not run inside the caller";
  Pump();
  EXPECT_EQ(services_->steps, (std::vector<std::string>{"surface-deferred 21",
                                                        "surface-refresh 22", "surface-closes"}));
}

TEST_F(IxoCoordinatorTest, SurfaceHostPostsNothingBeforeTheControlWindowExists) {
  services_->surface_host->PostRunDeferredForTab(1);
  services_->surface_host->PostRunDeferredCloses();
  services_->agent_host->PostAutoView();
  // A post without a window would land in the thread's own queue.
  MSG msg;
  // A handle of -1 makes PeekMessageW return only messages that belong to the thread and to no
  // window, which is where PostMessageW puts a post with a null window.
  EXPECT_FALSE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), WM_APP, WM_APP + 0x20, PM_REMOVE));
  Pump();
  EXPECT_TRUE(services_->steps.empty());
}

TEST_F(IxoCoordinatorTest, AgentHostAutoViewArrivesThroughTheControlWindow) {
  Ready();
  coordinator_->preferences().SetCdpAgentAccessEnabled(true);
  coordinator_->preferences().SetAgentSpaceAutoView(true);
  // The preference reactions (and the auto-view the setter asks for) are over.
  Pump();
  services_->steps.clear();
  services_->agent_space_list = {{"task-a", "running", 0, 5, 1}};
  // Only asks for the auto-view. The choice of the task is made when the message is handled, so it
  // uses the list as it is at that time.
  services_->agent_host->PostAutoView();
  EXPECT_TRUE(services_->steps.empty());
  Pump();
  EXPECT_EQ(services_->steps, std::vector<std::string>{"watch task-a in 0"});
}

TEST_F(IxoCoordinatorTest, SurfaceHostLooksUpShellsAndForwardsPendingCalls) {
  Ready();
  IxoSurfaceCoordinatorService::Host* host = services_->surface_host;
  bool destroyed = false;
  coordinator_->shell_table().Add(8, std::make_unique<HandleShell>(nullptr, &destroyed), nullptr,
                                  false, false);
  // Shell 8 is found through engine window 80 because of this link. The unlinked 81 gives 0, the
  // value for no shell.
  coordinator_->shell_table().Link(80, 8);
  EXPECT_EQ(host->ShellIdForWindow(80), 8);
  EXPECT_EQ(host->ShellIdForWindow(81), 0);

  // The two flags differ, and the variables below start with the opposite values, so swapped or
  // unwritten results would be noticed. Call 6 is unknown, and the answer is false.
  services_->pending_calls[5] = {true, false};
  bool first = false;
  bool second = true;
  EXPECT_TRUE(host->PendingCallFlags(5, &first, &second));
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_FALSE(host->PendingCallFlags(6, &first, &second));

  host->CompletePendingReply(5, R"({"ok":true})");
  ASSERT_EQ(services_->replies.size(), 1u);
  EXPECT_EQ(services_->replies[0], (std::pair<int64_t, std::string>(5, R"({"ok":true})")));
  coordinator_->shell_table().Remove(8);
}

TEST_F(IxoCoordinatorTest, SurfaceHostStoresReaderSettingsInThePreferences) {
  Ready();
  ReaderSettings settings;
  settings.font_size = 27;
  settings.theme = "dark";
  // The host returns what the preferences hold after the change, so the caller can show the stored
  // values instead of its own.
  const ReaderSettings stored = services_->surface_host->SetReaderSettings(settings);
  EXPECT_EQ(stored.font_size, 27);
  EXPECT_EQ(stored.theme, "dark");
  EXPECT_EQ(coordinator_->preferences().data().reader, stored);
  // The store's constant is a bit position, not a mask, so it has to be shifted before it is
  // compared with dirty_stores. The change is marked here and written later.
  EXPECT_NE(coordinator_->dirty_stores() & (1u << kStorePreferences), 0u);
}

TEST_F(IxoCoordinatorTest, TheStoredReaderStyleReachesTheSurfacesOnceThePreferencesLoad) {
  {
    // Plays an earlier session: separate preferences write the file and are gone at the end of the
    // block, before the coordinator reads the same file in Ready.
    IxoPreferences earlier(nullptr);
    earlier.Load(dir_.path());
    ReaderSettings settings;
    settings.font_size = 31;
    settings.typeface = "sans";
    earlier.SetReaderSettings(settings);
    ASSERT_TRUE(earlier.Save());
  }
  Ready();
  // Exactly one call, so the surfaces are not first given a default style and then the stored one.
  ASSERT_EQ(services_->reader_style_sets, 1);
  EXPECT_EQ(services_->reader_style.font_size, 31);
  EXPECT_EQ(services_->reader_style.typeface, "sans");
}

TEST_F(IxoCoordinatorTest, CardResponseGoesOnlyToTheAgentsConnections) {
  Ready();
  ASSERT_TRUE(services_->cards.response);
  // helper has two connections, and the one message goes to both 4 and 9. stranger has none, so
  // its answer is dropped instead of being sent to somebody else.
  services_->agent_connections["helper"] = {4, 9};
  services_->cards.response("helper", R"({"choice":"yes"})");
  services_->cards.response("stranger", R"({"choice":"no"})");
  EXPECT_EQ(services_->sent,
            std::vector<std::string>{R"(notification.response {"choice":"yes"} 4 9)"});
}

// The anchor is chosen in two steps: the shell window in front, or else the first live one. Only
// then is it checked for being visible.
TEST_F(IxoCoordinatorTest, CardAnchorIsTheForegroundShellElseTheFirstAndNullWhenHidden) {
  Ready();
  ASSERT_TRUE(services_->cards.anchor);
  EXPECT_EQ(services_->cards.anchor(), nullptr) << "no shell window";
  bool a_destroyed = false;
  bool b_destroyed = false;
  HWND first = MakeWindow(L"IxoTestCardShellA", nullptr);
  HWND second = MakeWindow(L"IxoTestCardShellB", nullptr);
  coordinator_->shell_table().Add(1, std::make_unique<HandleShell>(first, &a_destroyed), nullptr,
                                  false, false);
  coordinator_->shell_table().Add(2, std::make_unique<HandleShell>(second, &b_destroyed), nullptr,
                                  false, false);
  // MakeWindow creates hidden windows, so a shell is found here but cannot carry a card.
  EXPECT_EQ(services_->cards.anchor(), nullptr) << "the chosen window is hidden";
  ShowWindow(first, SW_SHOWNOACTIVATE);
  ShowWindow(second, SW_SHOW);
  SetForegroundWindow(second);
  // Wine: another test process on the same display may hold the foreground.
  if (GetForegroundWindow() != second) {
    // GTEST_SKIP leaves the test at once, so the shells and windows have to be cleaned up before
    // it.
    coordinator_->shell_table().Remove(1);
    coordinator_->shell_table().Remove(2);
    DestroyWindow(first);
    DestroyWindow(second);
    GTEST_SKIP() << "the foreground could not be taken";
  }
  EXPECT_EQ(services_->cards.anchor(), second) << "the foreground shell window";
  HWND stranger = MakeWindow(L"IxoTestCardStranger", nullptr);
  ShowWindow(stranger, SW_SHOW);
  SetForegroundWindow(stranger);
  // The rest is checked only if the other window really came to the front; if not, the second
  // shell may still be the foreground window and the expected anchor would differ.
  if (GetForegroundWindow() == stranger) {
    EXPECT_EQ(services_->cards.anchor(), first) << "no shell in front: the first live one";
    ShowWindow(first, SW_HIDE);
    // The second shell is still visible, yet the answer is null: a hidden choice ends the search
    // and does not move on to the next shell.
    EXPECT_EQ(services_->cards.anchor(), nullptr) << "the first live one is hidden";
  }
  DestroyWindow(stranger);
  coordinator_->shell_table().Remove(1);
  coordinator_->shell_table().Remove(2);
  DestroyWindow(first);
  DestroyWindow(second);
}

TEST_F(IxoCoordinatorTest, CardPaletteIsThePreferencesPalette) {
  Ready();
  ASSERT_TRUE(services_->cards.palette);
  const IxoPalette card = services_->cards.palette();
  const IxoPalette& own = coordinator_->preferences().Palette();
  // Two empty palettes would also be equal, so this first makes sure that there is something to
  // compare.
  ASSERT_NE(own.text, own.background) << "a computed palette, not an empty one";
  EXPECT_EQ(card.dark, own.dark);
  EXPECT_EQ(card.background, own.background);
  EXPECT_EQ(card.text, own.text);
  EXPECT_EQ(card.accent, own.accent);
}

TEST_F(IxoCoordinatorTest, CardActionIsRecordedAsAnAnalyticsEventWithEscapedName) {
  Ready();
  ASSERT_TRUE(services_->cards.action);
  // The name holds quotes, which would end the JSON string early if they were written as they are.
  // The event must carry them with a backslash.
  services_->cards.action("open \"details\"");
  ASSERT_FALSE(coordinator_->recent_events().empty());
  EXPECT_EQ(TrackedEventLine(coordinator_->recent_events().back()),
            R"(notifications/notification_card_action {"action":"open \"details\""})");
}

TEST_F(IxoCoordinatorTest, SyncIdentityFollowsTheAccountsSignIn) {
  // The sign-in is set before the boot, whose last step hands the identity to sync; a later change
  // would need a refresh of its own.
  services_->signed_in = true;
  coordinator_->OnFrameworkReady(engine_.get(), WideToUtf8(dir_.path()).c_str());
  EXPECT_EQ(services_->sync_states,
            std::vector<std::string>{"1 'server-id' 'account@example.org'"});
  services_->sync_states.clear();
  services_->signed_in = false;
  // Signing out does not reach sync by itself here, so the refresh is called. State 2 comes with
  // both names empty, so nothing of the former account stays with sync.
  coordinator_->RefreshSyncIdentity();
  EXPECT_EQ(services_->sync_states, std::vector<std::string>{"2 '' ''"});
}

TEST_F(IxoCoordinatorTest, SyncBridgeTokenAndContentBlockingProfilesComeFromTheirOwners) {
  Ready();
  ASSERT_TRUE(services_->bearer_token);
  // The callback asks for the token at each call and keeps no copy. While a refresh runs there is
  // none, and an empty string is passed on instead of the old token.
  services_->access_token = "token-1";
  EXPECT_EQ(services_->bearer_token(), "token-1");
  services_->access_token.clear();
  EXPECT_EQ(services_->bearer_token(), "") << "a refresh is running";

  ASSERT_TRUE(services_->profile_set);
  // The ids hold a duplicate and are out of order; the set drops the second "Profile 2" and sorts
  // the rest.
  services_->profile_ids = {"Profile 2", "Default", "Profile 2"};
  EXPECT_EQ(services_->profile_set(), (std::set<std::string>{"Default", "Profile 2"}));
}

// The menus follow the palette that the preferences have just computed, and the Space palettes
// come after it. Without a Space manager the second step is left out and the menus still change.
TEST_F(IxoCoordinatorTest, ThemeChangeSetsMenusFromThePaletteBeforeTheSpacePalettes) {
  Ready();
  services_->has_space_manager = true;
  coordinator_->OnThemeChanged();
  const std::string menus =
      coordinator_->preferences().Palette().dark ? "menus dark" : "menus light";
  EXPECT_EQ(services_->steps, (std::vector<std::string>{menus, "space-palettes"}));
  services_->steps.clear();
  services_->has_space_manager = false;
  coordinator_->OnThemeChanged();
  EXPECT_EQ(services_->steps, std::vector<std::string>{menus}) << "no Space manager";
}

TEST_F(IxoCoordinatorTest, AgentAutoViewSurfacesTheLowestRunningTaskOnlyWhenTheWatchedOneIsDone) {
  Ready();
  using Space = IxoAgentSpacesAccess::AgentSpace;
  // The fields are the task's name, its status, whether the user holds it, its window and its
  // ordinal. After the first three drop out, the ordinals left are 4, 2 and 2; the lowest wins,
  // and on a tie the earlier entry, so early is chosen.
  const std::vector<Space> kMixed = {
      {"done", "completed", 0, 7, 0},   // not running
      {"held", "running", 1, 8, 0},     // the user holds it
      {"hidden", "running", 0, 0, 0},   // no window
      {"late", "running", 0, 9, 4},
      {"early", "running", 0, 10, 2},
      {"tie", "running", 0, 11, 2},     // same ordinal, later in the map
  };
  struct {
    const char* name;
    bool control;
    bool auto_view;
    std::string watched;
    std::vector<Space> spaces;
    const char* step;  // null: nothing surfaced
  } const kCases[] = {
      {"agent control off", false, true, "", kMixed, nullptr},
      {"auto-view off", true, false, "", kMixed, nullptr},
      {"nothing watched", true, true, "", kMixed, "watch early in 0"},
      {"watched one still running", true, true, "late", kMixed, nullptr},
      {"watched one held by the user", true, true, "held", kMixed, nullptr},
      {"watched one finished", true, true, "done", kMixed, "watch early in 0"},
      {"watched one gone", true, true, "vanished", kMixed, "watch early in 0"},
      {"no candidate", true, true, "", {kMixed[0], kMixed[1], kMixed[2]}, nullptr},
  };
  for (const auto& c : kCases) {
    coordinator_->preferences().SetCdpAgentAccessEnabled(c.control);
    coordinator_->preferences().SetAgentSpaceAutoView(c.auto_view);
    services_->watched_task = c.watched;
    services_->agent_space_list = c.spaces;
    // The setters above may leave steps of their own, so the list is cleared after them and right
    // before the direct call to AutoView.
    services_->steps.clear();
    coordinator_->agents().AutoView();
    if (c.step) {
      EXPECT_EQ(services_->steps, std::vector<std::string>{c.step}) << c.name;
    } else {
      EXPECT_TRUE(services_->steps.empty()) << c.name;
    }
  }
}

TEST_F(IxoCoordinatorTest, AgentAutoViewUsesTheFirstLiveShellWindowWithAHandle) {
  Ready();
  coordinator_->preferences().SetCdpAgentAccessEnabled(true);
  coordinator_->preferences().SetAgentSpaceAutoView(true);
  Pump();
  services_->steps.clear();
  services_->agent_space_list = {{"task-b", "running", 0, 3, 0}};
  bool destroyed[4] = {};
  HWND window = MakeWindow(L"IxoTestAutoViewShell", nullptr);
  HWND agent_window = MakeWindow(L"IxoTestAutoViewAgent", nullptr);
  ShellTable& table = coordinator_->shell_table();
  // Entry 1 has a good handle but is added as an agent's window, entry 2 has no handle, and 3 and
  // 4 would both do. The answer 3 shows that the first two are passed over and the order of the
  // table decides.
  table.Add(1, std::make_unique<HandleShell>(agent_window, &destroyed[0]), nullptr, true, false);
  table.Add(2, std::make_unique<HandleShell>(nullptr, &destroyed[1]), nullptr, false, false);
  table.Add(3, std::make_unique<HandleShell>(window, &destroyed[2]), nullptr, false, false);
  table.Add(4, std::make_unique<HandleShell>(window, &destroyed[3]), nullptr, false, false);
  coordinator_->agents().AutoView();
  EXPECT_EQ(services_->steps, std::vector<std::string>{"watch task-b in 3"});
  for (int64_t id = 1; id <= 4; ++id) table.Remove(id);
  DestroyWindow(window);
  DestroyWindow(agent_window);
}

// Owned parts can call each other while they go down, so their order of destruction is part of the
// contract; moving a member in the class changes it and fails here.
TEST_F(IxoCoordinatorTest, TeardownStopsOwnedComponentsInReverseMemberOrder) {
  Ready();
  // The services go away with the coordinator, so the test takes its own share of the journal to
  // be able to read it afterwards. before marks where the boot entries end.
  std::shared_ptr<std::vector<std::string>> journal = services_->journal;
  const size_t before = journal->size();
  coordinator_.reset();
  services_ = nullptr;
  const std::vector<std::string> tail(journal->begin() + static_cast<std::ptrdiff_t>(before),
                                      journal->end());
  // The first-run window the fresh profile opened goes first, let go of its
  // login browser before it is released.
  EXPECT_EQ(tail, (std::vector<std::string>{"onboarding-detach", "onboarding-released",
                                            "keyboard-hook-removed", "credentials-stop",
                                            "rules-shutdown", "spaces-shutdown",
                                            "control-server-stop"}));
}

TEST_F(IxoCoordinatorTest, KeyboardHookHostAnswersTheFocusedShellWindow) {
  Ready();
  ASSERT_EQ(services_->keyboard_host, static_cast<KeyboardHookHost*>(&coordinator_->windows()));
  bool destroyed = false;
  HWND shell_window = MakeWindow(L"IxoTestFocusShell", nullptr);
  HWND inner = MakeWindow(L"IxoTestFocusInner", shell_window);
  HWND other = MakeWindow(L"IxoTestFocusOther", nullptr);
  coordinator_->shell_table().Add(6, std::make_unique<HandleShell>(shell_window, &destroyed),
                                  nullptr, false, false);
  ShowWindow(shell_window, SW_SHOW);
  ShowWindow(other, SW_SHOW);
  SetActiveWindow(shell_window);
  // The focus sits in a child, as it does when the user types into a page. The host has to climb
  // to the top-level window before it looks in the shell table.
  SetFocus(inner);
  ASSERT_EQ(GetFocus(), inner);
  EXPECT_EQ(services_->keyboard_host->FocusedShellHwnd(), shell_window);
  SetActiveWindow(other);
  SetFocus(other);
  ASSERT_EQ(GetFocus(), other);
  EXPECT_EQ(services_->keyboard_host->FocusedShellHwnd(), nullptr) << "not a shell window";
  SetFocus(nullptr);
  ASSERT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(services_->keyboard_host->FocusedShellHwnd(), nullptr) << "no focus";
  coordinator_->shell_table().Remove(6);
  DestroyWindow(other);
  DestroyWindow(shell_window);
}

TEST_F(IxoCoordinatorTest, UrlRuleRouterHostPublishesThroughTheCoordinator) {
  Ready();
  services_->has_space_manager = true;
  // The rules-only request comes first and the full one widens it while both wait, so a single
  // Pump still publishes each kind once.
  services_->router_host->PublishRules();
  services_->router_host->PublishSpacesAndRules();
  Pump();
  EXPECT_EQ(services_->spaces_published, 1);
  EXPECT_EQ(services_->rules_published, 1);
  services_->router_host->PostOpenInSpaceMenu();
  Pump();
  EXPECT_EQ(services_->steps, std::vector<std::string>{"open-in-space-menu"});
}

}  // namespace
}  // namespace ixo_client
