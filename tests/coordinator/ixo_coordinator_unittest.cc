#include "ixo_coordinator.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_modal_loop.h"
#include "ixo_stand_in_framework.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

class FakeTimers final : public IxoCoordinator::Timers {
 public:
  void Arm(UINT id, UINT milliseconds) override {
    armed[id] = milliseconds;
    arms.push_back(id);
  }
  void Kill(UINT id) override { armed.erase(id); }
  bool IsArmed(UINT id) const { return armed.count(id) != 0; }
  std::map<UINT, UINT> armed;
  std::vector<UINT> arms;
};

// Records each call with what the coordinator looked like at that moment.
class RecordingServices final : public IxoNeighbourServices {
 public:
  IxoCoordinator* coordinator = nullptr;
  std::vector<std::string> steps;
  std::map<std::string, std::string> seen;  // step -> observation
  bool space_manager = false;
  int spaces_published = 0;
  int rules_published = 0;
  std::vector<std::pair<int64_t, std::string>> replies;
  std::wstring content_blocking_dir = L"<unset>";

  void Step(const std::string& name) {
    steps.push_back(name);
    if (!coordinator) return;
    std::string state = std::string("lifecycle=") + LifecycleStateName(coordinator->lifecycle());
    state += coordinator->control_window() ? " control" : "";
    state += coordinator->session_end_window() ? " session-end" : "";
    state += coordinator->mouse_hook_installed() ? " mouse-hook" : "";
    state += coordinator->session_restore() ? " restore" : "";
    state += coordinator->user_data_dir().empty() ? "" : " dir";
    seen[name] = state;
  }

  void SetModalLoopFramework(Framework*) override { Step("modal"); }
  void InitTelemetry(const std::wstring&) override { Step("telemetry"); }
  void CreateControlDispatcher(Framework*) override { Step("dispatcher"); }
  void SetSurfaceFramework(Framework*) override { Step("surfaces"); }
  void CreateSpaceManager(Framework*, std::function<void()>) override { Step("spaces"); }
  void CreateUrlRuleRouter(Framework*, std::function<void()>) override { Step("rules"); }
  void CreateProfileService(Framework*) override { Step("profiles"); }
  void SetHistoryFramework(Framework*) override { Step("history"); }
  void SetContentBlocking(Framework*, const std::wstring& dir) override {
    content_blocking_dir = dir;
    Step("content-blocking");
  }
  bool InstallKeyboardHook() override {
    Step("keyboard-hook");
    return false;
  }
  void InitAgentSpaces(Framework*) override { Step("agents"); }
  void StartCredentials(const std::wstring&) override { Step("credentials"); }
  void InitAccount(Framework*, const std::wstring&, HWND, UINT message) override {
    Step("account " + std::to_string(message - WM_APP));
  }
  void BindSyncBridge(Framework*) override { Step("sync-bridge"); }
  void CleanOrphanProfiles() override { Step("orphans"); }
  void StartControlServer(const std::wstring&, Framework*) override { Step("control-server"); }
  void CreateNotificationCards() override { Step("cards"); }
  void RegisterUpdater(HWND, UINT quit, UINT refresh) override {
    Step("updater " + std::to_string(quit - WM_APP) + "," + std::to_string(refresh - WM_APP));
  }
  void AddPrivateFonts() override { Step("fonts"); }
  void ApplyAccessMode() override { Step("access"); }
  void RefreshSyncIdentity() override { Step("sync-identity"); }
  void UpdateSyncKeyService() override { Step("sync-keys"); }

  bool HasSpaceManager() const override { return space_manager; }
  bool SaveSpaces() override {
    Step("save-spaces");
    return true;
  }
  void PublishSpaces() override { ++spaces_published; }
  void PublishRules() override { ++rules_published; }
  void CompletePendingReply(int64_t id, const std::string& json) override {
    replies.emplace_back(id, json);
  }
  void StopTabArchiveTimers() override { Step("archive-timers-stopped"); }
  void CancelAltTap() override { Step("alt-tap-cancelled"); }
  bool HasSurfaces() const override { return surfaces; }
  bool HasOpenPeek() const override { return peek; }
  bool PeekTakesSideButton(HWND, POINT point) override {
    Step("peek-asked " + std::to_string(point.x) + "," + std::to_string(point.y));
    return peek_takes;
  }
  void OnAccountProfileFetched(WPARAM w, LPARAM) override { Step("profile-fetched " + std::to_string(w)); }
  void SurfaceRunDeferredForTab(int32_t tab) override { Step("surface-deferred " + std::to_string(tab)); }
  void SurfaceRefreshTabSurface(int32_t tab) override { Step("surface-refresh " + std::to_string(tab)); }
  void SurfaceRunDeferredCloses() override { Step("surface-closes"); }
  void DismissPeeksForShell(HWND root, HWND window, POINT point) override {
    Step(std::string("dismiss-peeks") + (root == GetAncestor(window, GA_ROOT) ? " root" : "") +
         " " + std::to_string(point.x) + "," + std::to_string(point.y));
    if (close_on_dismiss) DestroyWindow(window);
  }
  void ActivatePaneUnderPress(HWND) override { Step("activate-pane"); }
  void FocusSidecarUnderPress(HWND) override { Step("focus-sidecar"); }
  bool close_on_dismiss = false;
  void OpenInSpaceMenu() override { Step("open-in-space-menu"); }
  void AutoViewAgentTask() override { Step("agent-autoview"); }
  void OpenOnboarding(int page) override { Step("onboarding " + std::to_string(page)); }
  void RefreshNotificationCards() override { Step("cards-refresh"); }
  void OnUsageStatsConsentChanged() override { Step("usage-consent"); }
  void ArcMigrationWatchAccount() override { Step("arc-watch"); }
  void ArcMigrationTimer(UINT id) override { Step("arc-timer " + std::to_string(id)); }
  void AgentIdleSweep() override { Step("agent-sweep"); }
  bool surfaces = false;
  bool peek = false;
  bool peek_takes = false;

  void NoteOnboardingSessionEnd() override { Step("onboarding-end"); }
  void StopUsageStatsWatcher() override { Step("usage-watcher-stop"); }
  void ShutdownTelemetry() override { Step("telemetry-stop"); }
  void ShutdownFeedbackOutbox() override { Step("feedback-stop"); }
  bool WaitArcJournalIdle(uint32_t timeout_ms) override {
    Step("arc-wait " + std::to_string(timeout_ms));
    return true;
  }
  void ShutdownUpdater() override { Step("updater-stop"); }
};

class IxoCoordinatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto services = std::make_unique<RecordingServices>();
    services_ = services.get();
    IxoCoordinator::Options options;
    options.services = std::move(services);
    options.tick_clock = [this] { return now_; };
    options.timers = &timers_;
    coordinator_ = std::make_unique<IxoCoordinator>(std::move(options));
    services_->coordinator = coordinator_.get();
    ixo_engine::IxoStandInFramework::Options engine_options;
    engine_options.show_windows = false;
    engine_ = std::make_unique<ixo_engine::IxoStandInFramework>(engine_options,
                                                                 coordinator_->delegate());
    ASSERT_TRUE(engine_->Start());
  }
  void TearDown() override {
    coordinator_.reset();
    engine_.reset();
    RestoreTestLogging();
  }

  void Ready() {
    coordinator_->OnFrameworkReady(engine_.get(), WideToUtf8(dir_.path()).c_str());
    Pump();
    services_->steps.clear();
    services_->spaces_published = services_->rules_published = 0;
  }
  void Pump() {
    MSG msg;
    for (int i = 0; i < 50; ++i) {
      bool any = false;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        any = true;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      if (!any) break;
    }
  }
  std::wstring StoreFile(const wchar_t* name) const { return dir_.Child(name); }

  ixo_test::TempDir dir_;
  uint64_t now_ = 1000;
  FakeTimers timers_;
  RecordingServices* services_ = nullptr;
  std::unique_ptr<IxoCoordinator> coordinator_;
  std::unique_ptr<ixo_engine::IxoStandInFramework> engine_;
};

TEST_F(IxoCoordinatorTest, ConstructorCreatesNoWindowsHooksOrTimers) {
  EXPECT_EQ(coordinator_->control_window(), nullptr);
  EXPECT_EQ(coordinator_->session_end_window(), nullptr);
  EXPECT_FALSE(coordinator_->mouse_hook_installed());
  EXPECT_TRUE(timers_.arms.empty());
  EXPECT_EQ(coordinator_->lifecycle(), 0);
  EXPECT_TRUE(services_->steps.empty());
}

TEST_F(IxoCoordinatorTest, ReadySequenceRunsInOrder) {
  coordinator_->OnFrameworkReady(engine_.get(), WideToUtf8(dir_.path()).c_str());
  const std::vector<std::string> expected = {
      "modal",  "telemetry",   "dispatcher",  "surfaces",      "spaces",
      "rules",  "profiles",    "history",     "content-blocking", "keyboard-hook",
      "agents", "credentials", "account 3",   "sync-bridge",   "orphans",
      "control-server", "cards", "updater 12,14", "fonts",      "access",
      "sync-identity", "sync-keys"};
  EXPECT_EQ(services_->steps, expected);

  const auto& seen = services_->seen;
  // The framework goes to the modal scope before the windows exist.
  EXPECT_EQ(seen.at("modal"), "lifecycle=booting");
  EXPECT_EQ(seen.at("dispatcher"), "lifecycle=booting control session-end");
  // The session restore comes after the router and before the profile service.
  EXPECT_EQ(seen.at("rules"), "lifecycle=booting control session-end");
  EXPECT_EQ(seen.at("profiles"), "lifecycle=booting control session-end restore");
  EXPECT_EQ(seen.at("keyboard-hook"), "lifecycle=booting control session-end restore");
  EXPECT_EQ(seen.at("agents"), "lifecycle=booting control session-end mouse-hook restore");
  EXPECT_EQ(seen.at("credentials"),
            "lifecycle=booting control session-end mouse-hook restore dir");
  // Stores load before the orphan clean-up; the lifecycle moves after it.
  EXPECT_EQ(seen.at("orphans"), "lifecycle=booting control session-end mouse-hook restore dir");
  EXPECT_EQ(seen.at("control-server"),
            "lifecycle=storesLoaded control session-end mouse-hook restore dir");
  EXPECT_EQ(timers_.armed.at(kTimerAgentSweep), 2000u);
  EXPECT_EQ(services_->content_blocking_dir, dir_.path());
  EXPECT_EQ(coordinator_->framework(), engine_.get());
}

TEST_F(IxoCoordinatorTest, NullDirectorySkipsTelemetryAndGivesContentBlockingNoDirectory) {
  coordinator_->OnFrameworkReady(engine_.get(), nullptr);
  EXPECT_EQ(std::count(services_->steps.begin(), services_->steps.end(), "telemetry"), 0);
  EXPECT_EQ(services_->content_blocking_dir, L"");
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kStoresLoaded));
}

TEST_F(IxoCoordinatorTest, ReadySequenceLoadsRealStoresAndOpensTheLocalStore) {
  ixo_test::WriteFileBytes(StoreFile(L"IxoPreferences.json"),
                           R"({"schema":1,"autoPictureInPictureMode":"parked"})");
  Ready();
  EXPECT_TRUE(coordinator_->local_store().is_open());
  EXPECT_TRUE(ixo_test::FileExists(
      dir_.Child(L"Ixo\\users\\default-account-id\\localDB\\LocalStore.sqlite")));
  bool enabled = false, parked = false;
  coordinator_->delegate()->QueryAutoPictureInPicture(&enabled, &parked);
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(parked) << "the preferences file was loaded";
}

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
  EXPECT_TRUE(services_->steps.empty());
  EXPECT_TRUE(coordinator_->MoveLifecycle(6, "lastwindow"));
  EXPECT_EQ(services_->steps, std::vector<std::string>{"archive-timers-stopped"});
}

TEST_F(IxoCoordinatorTest, LifecycleNamesCoverEveryStateAndUnknown) {
  const char* kNames[] = {"booting", "storesLoaded", "restorePlanned", "restoring",
                          "settled", "running",      "closing",        "flushed"};
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(LifecycleStateName(i), kNames[i]);
  EXPECT_STREQ(LifecycleStateName(8), "unknown");
  EXPECT_STREQ(LifecycleStateName(-1), "unknown");
}

TEST_F(IxoCoordinatorTest, MarksWithinTheDelayArmOneTimerAndOneSave) {
  Ready();
  timers_.arms.clear();
  for (int i = 0; i < 10; ++i) coordinator_->MarkStoreDirty(kStorePreferences);
  EXPECT_EQ(timers_.arms, std::vector<UINT>{kTimerDeferredSaves});
  EXPECT_EQ(timers_.armed.at(kTimerDeferredSaves), 250u);
  EXPECT_FALSE(ixo_test::FileExists(StoreFile(L"IxoPreferences.json")));

  SendMessageW(coordinator_->control_window(), WM_TIMER, kTimerDeferredSaves, 0);
  EXPECT_TRUE(ixo_test::FileExists(StoreFile(L"IxoPreferences.json")));
  EXPECT_FALSE(timers_.IsArmed(kTimerDeferredSaves));
  EXPECT_EQ(coordinator_->dirty_stores(), 0u);
}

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
  services_->space_manager = true;
  coordinator_->SaveStoreNow(kStoreSpaces);
  EXPECT_EQ(services_->steps, std::vector<std::string>{"save-spaces"});
  Pump();
  EXPECT_EQ(services_->spaces_published, 1);
  EXPECT_EQ(services_->rules_published, 1);
}

TEST_F(IxoCoordinatorTest, TwoPublishRequestsPostOneMessageAndPublishOnce) {
  Ready();
  services_->space_manager = true;
  coordinator_->PublishSpacesAndRules();
  coordinator_->PublishSpacesAndRules();
  coordinator_->PublishRules();
  EXPECT_EQ(coordinator_->publish_flags(), 3u);
  Pump();
  EXPECT_EQ(services_->spaces_published, 1);
  EXPECT_EQ(services_->rules_published, 1);
  EXPECT_EQ(coordinator_->publish_flags(), 0u);

  coordinator_->PublishRules();
  Pump();
  EXPECT_EQ(services_->spaces_published, 1) << "a rules-only publish leaves the Spaces alone";
  EXPECT_EQ(services_->rules_published, 2);
}

class RecordingListener final : public IxoCoordinatorListener {
 public:
  explicit RecordingListener(std::vector<std::string>* log, const char* name,
                             IxoCoordinator* add_during = nullptr,
                             IxoCoordinatorListener* added = nullptr)
      : log_(log), name_(name), add_during_(add_during), added_(added) {}
  void OnCoordinatorEvent(uint32_t event) override {
    log_->push_back(name_ + std::to_string(event));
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
  RecordingListener a(&log, "a", coordinator_.get(), &late);
  RecordingListener b(&log, "b");
  coordinator_->AddListener(&a);
  coordinator_->AddListener(&b);
  coordinator_->AddListener(&b);
  coordinator_->NotifyListeners(kEventSpacesOrRules);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "b1"}));
  log.clear();
  coordinator_->RemoveListener(&b);
  coordinator_->RemoveListener(&a);
  coordinator_->NotifyListeners(kEventCredentialAccess);
  EXPECT_EQ(log, std::vector<std::string>{"late5"});
}

TEST_F(IxoCoordinatorTest, HousekeepingExpiresRequestsAtTheInjectedTime) {
  Ready();
  WindowRequest request;
  request.kind = WindowRequestKind::kSpaceBrowser;
  request.deadline = 21000;
  request.reply_id = 7;
  request.space_id = "space-a";
  coordinator_->shell_table().AddRequest(4, request);
  coordinator_->UpdateHousekeepingTimer();
  EXPECT_EQ(timers_.armed.at(kTimerHousekeeping), 10000u);

  now_ = 20999;
  SendMessageW(coordinator_->control_window(), WM_TIMER, kTimerHousekeeping, 0);
  EXPECT_TRUE(services_->replies.empty());
  EXPECT_TRUE(timers_.IsArmed(kTimerHousekeeping));

  now_ = 21000;
  ScopedLogCapture log;
  SendMessageW(coordinator_->control_window(), WM_TIMER, kTimerHousekeeping, 0);
  ASSERT_EQ(services_->replies.size(), 1u);
  EXPECT_EQ(services_->replies[0].first, 7);
  EXPECT_EQ(services_->replies[0].second, R"({"ok":false,"error":"create_timeout"})");
  EXPECT_EQ(services_->replies[0].second.size(), 37u);
  EXPECT_FALSE(timers_.IsArmed(kTimerHousekeeping)) << "nothing pending any more";
  EXPECT_NE(log.Text().find("window request timed out (kind 1, profile '', space 'space-a'"),
            std::string::npos);
}

TEST_F(IxoCoordinatorTest, WindowlessRestoreTimerRunsQueuedCallbacksOnce) {
  Ready();
  int runs = 0;
  coordinator_->RunAfterRestoreForTesting([&runs] { ++runs; });
  coordinator_->RunAfterRestoreForTesting([&runs] { runs += 10; });
  EXPECT_EQ(timers_.armed.at(kTimerWindowlessRestore), 15000u);
  SendMessageW(coordinator_->control_window(), WM_TIMER, kTimerWindowlessRestore, 0);
  SendMessageW(coordinator_->control_window(), WM_TIMER, kTimerWindowlessRestore, 0);
  EXPECT_EQ(runs, 11);
  EXPECT_FALSE(timers_.IsArmed(kTimerWindowlessRestore));
}

TEST_F(IxoCoordinatorTest, QueryEndSessionSavesMarkedStoresAndAllowsTheEnd) {
  Ready();
  coordinator_->MarkStoreDirty(kStorePreferences);
  EXPECT_EQ(SendMessageW(coordinator_->session_end_window(), WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_TRUE(ixo_test::FileExists(StoreFile(L"IxoPreferences.json")));
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kStoresLoaded));
}

TEST_F(IxoCoordinatorTest, EndSessionThatDoesNotEndChangesNothing) {
  Ready();
  EXPECT_EQ(SendMessageW(coordinator_->session_end_window(), WM_ENDSESSION, 0, 0), 0);
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kStoresLoaded));
  EXPECT_TRUE(services_->steps.empty());
}

TEST_F(IxoCoordinatorTest, EndSessionReachesFlushedAfterSavingAndStoppingServices) {
  Ready();
  coordinator_->MoveLifecycle(5, "settled");
  services_->steps.clear();
  EXPECT_EQ(SendMessageW(coordinator_->session_end_window(), WM_ENDSESSION, 1, 0), 0);
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kFlushed));
  const std::vector<std::string> expected = {
      "archive-timers-stopped", "onboarding-end", "usage-watcher-stop", "telemetry-stop",
      "feedback-stop",          "arc-wait 5000",  "updater-stop", "archive-timers-stopped"};
  EXPECT_EQ(services_->steps, expected);
  EXPECT_TRUE(ixo_test::FileExists(StoreFile(L"IxoRestore.json")));
}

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

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ENDSESSION && g_end_sessions) (*g_end_sessions)[hwnd] += 1;
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND MakeWindow(const wchar_t* cls, HWND parent) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = RecordingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls;
  RegisterClassExW(&wc);
  return CreateWindowExW(0, cls, L"", parent ? WS_CHILD : WS_OVERLAPPED, 0, 0, 10, 10, parent,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

TEST_F(IxoCoordinatorTest, EndSessionIsForwardedOnlyToChromeWidgetChildWindows) {
  Ready();
  std::map<HWND, int> received;
  g_end_sessions = &received;
  HWND top = MakeWindow(L"Chrome_WidgetWin_8", nullptr);
  HWND child = MakeWindow(L"Chrome_WidgetWin_5", top);
  HWND grandchild = MakeWindow(L"Chrome_WidgetWin_2", child);
  HWND other = MakeWindow(L"IxoTestOtherChild", top);
  HWND short_name = MakeWindow(L"Chrome_Widget", top);
  HWND other_top = MakeWindow(L"IxoTestTop", nullptr);
  HWND child_of_other = MakeWindow(L"Chrome_WidgetWin_7", other_top);
  ASSERT_TRUE(top && child && grandchild && other && short_name && other_top && child_of_other);

  SendMessageW(coordinator_->session_end_window(), WM_ENDSESSION, 1, ENDSESSION_LOGOFF);
  g_end_sessions = nullptr;
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kFlushed));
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
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kRestoring));

  engine_->RequestClose(id);
  Pump();
  EXPECT_FALSE(coordinator_->window_cache().Contains(id));
  EXPECT_EQ(coordinator_->lifecycle(), static_cast<int32_t>(Lifecycle::kFlushed));
  EXPECT_TRUE(ixo_test::FileExists(StoreFile(L"IxoRestore.json")));
}

// Messages the control window got, read without dispatching them.
std::vector<MSG> TakePosted(HWND window) {
  std::vector<MSG> out;
  MSG msg;
  while (PeekMessageW(&msg, window, WM_APP, WM_APP + 0x20, PM_REMOVE)) out.push_back(msg);
  return out;
}

MOUSEHOOKSTRUCTEX MouseAt(HWND window, LONG x, LONG y, WORD xbutton = 0) {
  MOUSEHOOKSTRUCTEX info{};
  info.pt = POINT{x, y};
  info.hwnd = window;
  info.mouseData = static_cast<DWORD>(xbutton) << 16;
  return info;
}

TEST_F(IxoCoordinatorTest, ClickWithoutSurfacesPostsNothingButCancelsTheAltTap) {
  Ready();
  EXPECT_FALSE(IxoCoordinator::MouseHookSwallowsForTesting(WM_LBUTTONDOWN, MouseAt(nullptr, 5, 6)));
  EXPECT_EQ(services_->steps, std::vector<std::string>{"alt-tap-cancelled"});
  EXPECT_TRUE(TakePosted(coordinator_->control_window()).empty());
}

TEST_F(IxoCoordinatorTest, ClickWithSurfacesPostsWindowAndSignedPoint) {
  Ready();
  services_->surfaces = true;
  HWND target = coordinator_->session_end_window();
  EXPECT_FALSE(
      IxoCoordinator::MouseHookSwallowsForTesting(WM_NCRBUTTONDOWN, MouseAt(target, -20, 300)));
  std::vector<MSG> posted = TakePosted(coordinator_->control_window());
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, static_cast<UINT>(kMsgMousePress));
  EXPECT_EQ(reinterpret_cast<HWND>(posted[0].wParam), target);
  EXPECT_EQ(static_cast<int16_t>(LOWORD(posted[0].lParam)), -20);
  EXPECT_EQ(static_cast<int16_t>(HIWORD(posted[0].lParam)), 300);
}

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

  EXPECT_TRUE(IxoCoordinator::MouseHookSwallowsForTesting(WM_XBUTTONDBLCLK,
                                                          MouseAt(target, 7, 8, XBUTTON2)));
  posted = TakePosted(coordinator_->control_window());
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].lParam, 1);
  EXPECT_TRUE(IxoCoordinator::MouseHookSwallowsForTesting(WM_XBUTTONUP, MouseAt(target, 7, 8)));
}

TEST_F(IxoCoordinatorTest, SideButtonThePeekDeclinesIsPassedOnWithItsRelease) {
  Ready();
  services_->peek = true;
  services_->peek_takes = false;
  EXPECT_FALSE(IxoCoordinator::MouseHookSwallowsForTesting(WM_XBUTTONDOWN,
                                                           MouseAt(nullptr, 1, 2, XBUTTON1)));
  EXPECT_FALSE(IxoCoordinator::MouseHookSwallowsForTesting(WM_XBUTTONUP,
                                                           MouseAt(nullptr, 1, 2, XBUTTON1)));
  EXPECT_TRUE(TakePosted(coordinator_->control_window()).empty());
  services_->peek = false;
  services_->steps.clear();
  EXPECT_FALSE(IxoCoordinator::MouseHookSwallowsForTesting(WM_XBUTTONDOWN,
                                                           MouseAt(nullptr, 1, 2, XBUTTON1)));
  EXPECT_TRUE(services_->steps.empty()) << "no open peek: the peek is not asked";
}

// A closed shell window with a real window handle; notes its destruction.
class HandleShell final : public IxoHostedShell {
 public:
  HandleShell(HWND hwnd, bool* destroyed) : hwnd_(hwnd), destroyed_(destroyed) {}
  ~HandleShell() override { *destroyed_ = true; }
  HWND window_handle() const override { return hwnd_; }
  void RefreshLayout() override { calls.push_back("layout"); }
  void RefreshChrome() override { calls.push_back("chrome"); }
  void SyncActiveBrowser(bool forward) override {
    calls.push_back(forward ? "sync forward" : "sync back");
  }
  bool FocusInActiveBrowser() const override { return true; }
  void set_focus_in_active_browser(bool) override { calls.push_back("focus flag"); }
  bool OnWindowTabEvent(ixo_framework::WindowId window, int32_t value) override {
    calls.push_back("tab event " + std::to_string(window) + " " + std::to_string(value));
    return true;
  }
  void OnFullscreenChanged(ixo_framework::WindowId, bool, const RECT&) override {}
  int32_t FocusAddressField(ixo_framework::WindowId) override { return 9; }
  void OnStatusText(ixo_framework::WindowId, const std::wstring&) override {}
  void OnSuggestionsText(ixo_framework::WindowId, const std::string&) override {}
  void OnBusyChanged(ixo_framework::WindowId, int32_t) override {}
  int64_t OnWindowValue(ixo_framework::WindowId, int32_t) override { return 0; }
  void OnContentsChanged(ixo_framework::WindowId) override {}
  bool QueryFrame(ixo_framework::WindowId, RECT*) override { return false; }
  bool OnWindowData(int32_t id, const void*, int32_t, int32_t) override { return id == 3; }
  void OnTabRequest(ixo_framework::WindowId, ixo_framework::TabId, ixo_framework::TabId,
                    const std::string&) override {}
  std::vector<std::string> calls;

 private:
  HWND hwnd_;
  bool* destroyed_;
};

class HandleKiosk final : public IxoHostedKiosk {
 public:
  explicit HandleKiosk(bool* destroyed) : destroyed_(destroyed) {}
  ~HandleKiosk() override { *destroyed_ = true; }
  HWND window_handle() const override { return nullptr; }

 private:
  bool* destroyed_;
};

TEST_F(IxoCoordinatorTest, ClosedShellInsideAModalLoopIsDestroyedOnlyAfterTheLoop) {
  Ready();
  HWND window = MakeWindow(L"IxoTestClosedShell", nullptr);
  ASSERT_NE(window, nullptr);
  bool shell_destroyed = false;
  bool kiosk_destroyed = false;
  {
    ModalLoopScope menu(window);
    ShellTable::Entry entry;
    entry.shell = std::make_unique<HandleShell>(window, &shell_destroyed);
    coordinator_->DeferDestruction(std::move(entry));
    coordinator_->DeferDestruction(std::make_unique<HandleKiosk>(&kiosk_destroyed));
    EXPECT_EQ(timers_.armed.at(kTimerReapClosedWindows), 50u);
    SendMessageW(coordinator_->control_window(), WM_TIMER, kTimerReapClosedWindows, 0);
    EXPECT_FALSE(shell_destroyed) << "its menu is still open";
    EXPECT_TRUE(kiosk_destroyed) << "a kiosk without a window goes at once";
    EXPECT_TRUE(timers_.IsArmed(kTimerReapClosedWindows));
  }
  SendMessageW(coordinator_->control_window(), WM_TIMER, kTimerReapClosedWindows, 0);
  EXPECT_TRUE(shell_destroyed);
  EXPECT_EQ(coordinator_->deferred_destructions(), 0u);
  EXPECT_FALSE(timers_.IsArmed(kTimerReapClosedWindows));
  DestroyWindow(window);
}

TEST_F(IxoCoordinatorTest, EngineEventsReachTheShellLinkedToTheEngineWindow) {
  Ready();
  bool destroyed = false;
  HWND window = MakeWindow(L"IxoTestLinkedShell", nullptr);
  auto* shell = static_cast<HandleShell*>(coordinator_->shell_table().Add(
      40, std::make_unique<HandleShell>(window, &destroyed), nullptr, false, false));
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
  PostMessageW(coordinator_->control_window(), kMsgRefreshFrames, 0, 0);
  PostMessageW(coordinator_->control_window(), kMsgSideButton, reinterpret_cast<WPARAM>(child), 1);
  services_->steps.clear();
  PostMessageW(coordinator_->control_window(), kMsgMousePress, reinterpret_cast<WPARAM>(child),
               MAKELPARAM(static_cast<WORD>(-5), 7));
  Pump();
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

TEST_F(IxoCoordinatorTest, ControlMessagesReachTheirComponents) {
  Ready();
  struct {
    UINT message;
    WPARAM wparam;
    const char* step;  // null: not handled here
  } const kCases[] = {
      {WM_APP + 0x03, 5, "profile-fetched 5"},   {WM_APP + 0x04, 0, nullptr},
      {WM_APP + 0x05, 12, "surface-deferred 12"}, {WM_APP + 0x06, 13, "surface-refresh 13"},
      {WM_APP + 0x07, 0, nullptr},                {WM_APP + 0x09, 0, "open-in-space-menu"},
      {WM_APP + 0x0A, 0, "agent-autoview"},       {WM_APP + 0x0B, 2, "onboarding 2"},
      {WM_APP + 0x0F, 0, "cards-refresh"},        {WM_APP + 0x10, 0, "surface-closes"},
      {WM_APP + 0x12, 0, "usage-consent"},        {WM_APP + 0x13, 0, "arc-watch"},
  };
  for (const auto& c : kCases) {
    services_->steps.clear();
    SendMessageW(coordinator_->control_window(), c.message, c.wparam, 0);
    if (c.step) {
      EXPECT_EQ(services_->steps, std::vector<std::string>{c.step}) << c.message - WM_APP;
    } else {
      EXPECT_TRUE(services_->steps.empty()) << c.message - WM_APP;
    }
  }
}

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
  services_->close_on_dismiss = true;
  SendMessageW(coordinator_->control_window(), kMsgMousePress, reinterpret_cast<WPARAM>(window), 0);
  EXPECT_EQ(services_->steps, std::vector<std::string>{"dismiss-peeks root 0,0"});
  services_->steps.clear();
  SendMessageW(coordinator_->control_window(), kMsgMousePress, reinterpret_cast<WPARAM>(window), 0);
  EXPECT_TRUE(services_->steps.empty()) << "no window, no press";
}

TEST_F(IxoCoordinatorTest, OpenInSpaceMenuIsPostedToTheRouter) {
  Ready();
  coordinator_->PostOpenInSpaceMenu();
  Pump();
  EXPECT_EQ(services_->steps, std::vector<std::string>{"open-in-space-menu"});
}

}  // namespace
}  // namespace ixo_client
