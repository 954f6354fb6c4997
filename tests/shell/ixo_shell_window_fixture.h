// Shell windows around the in-process stand-in engine's windows, with
// coordinator services that record what the window asks of them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_animator.h"
#include "ixo_engine_window_cache.h"
#include "ixo_frame_clock.h"
#include "ixo_shell_services.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_stand_in_framework.h"

namespace ixo_client {

// The thread's animator on the test's clock: frames come only when a test
// advances it.
class ManualFrames {
 public:
  ManualFrames() {
    IxoFrameClock::SetManualTicksForTesting(true);
    IxoFrameClock::SetTimeSourceForTesting(&Now);
    now_ = 1000;
  }
  ~ManualFrames() {
    IxoFrameClock::SetTimeSourceForTesting(nullptr);
    IxoFrameClock::SetManualTicksForTesting(false);
  }
  ManualFrames(const ManualFrames&) = delete;
  ManualFrames& operator=(const ManualFrames&) = delete;
  void Advance(double ms) {
    now_ += ms;
    IxoAnimator::Current().Tick(now_);
  }

 private:
  static double Now() { return now_; }
  static inline double now_ = 0;
};

class RecordingShellServices final : public ShellSpaceServices,
                                     public ShellPresentationServices,
                                     public ShellAppServices {
 public:
  void ListSpaceIds(std::vector<std::string>* out) override { *out = spaces; }
  void RequestSpaceSwitch(int64_t slot, const std::string& space) override {
    requested.push_back(std::to_string(slot) + ":" + space);
  }
  void SaveSpace(const std::string& space) override { saved.push_back(space); }
  void NoteSpaceBrowser(const std::string& space, int64_t browser) override {
    noted.push_back(space + "=" + std::to_string(browser));
  }
  void OpenItemInUserWindow(const std::string& space, const std::string& item,
                            const std::string& url) override {
    opened_elsewhere.push_back(space + " " + item + " " + url);
  }
  void AgentSummaries(std::vector<AgentSpaceSummary>* out, int64_t) override { *out = agents; }
  void WatchAgentSpace(const AgentSpaceSummary& summary, int64_t slot) override {
    watched.push_back(summary.taskId + "@" + std::to_string(slot));
  }
  int SwitchFromAgentSpace(const std::string& space) override {
    switched_from_agent.push_back(space);
    return 7;
  }
  void HandOverSpaceWindow(const std::string& space, HWND window) override {
    handed_over.push_back(space);
    handed_windows.push_back(window);
  }
  void FinishAgentTask(const std::string& task) override { finished_tasks.push_back(task); }
  void TrackSpaceSwitched() override { ++tracked; }
  void ShowBrowserSpace(int64_t browser) override { shown_browsers.push_back(browser); }
  void OpenFeedback(int64_t shell, const std::string& page) override {
    feedback.push_back(std::to_string(shell) + " " + page);
  }
  bool HasUserAccount() override { return has_account; }

  ShellServices Services() { return ShellServices{this, this, this}; }

  bool has_account = false;
  std::vector<std::string> spaces;
  std::vector<AgentSpaceSummary> agents;
  std::vector<std::string> requested, saved, noted, watched, switched_from_agent, handed_over,
      finished_tasks, feedback, opened_elsewhere;
  std::vector<HWND> handed_windows;
  std::vector<int64_t> shown_browsers;
  int tracked = 0;
};

class ShellWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ixo_engine::IxoStandInFramework::Options options;
    options.show_windows = false;
    options.pageless_history = pageless_history_;
    engine_ = std::make_unique<ixo_engine::IxoStandInFramework>(options, nullptr);
    ASSERT_TRUE(engine_->Start());
    // Kept as the coordinator keeps its cache: read at a window's creation,
    // read again on each report of it, dropped when it closes.
    engine_->SetWindowReportsForTesting(
        [this](ixo_framework::WindowId window,
               ixo_engine::IxoStandInFramework::WindowReport report) {
          using Report = ixo_engine::IxoStandInFramework::WindowReport;
          if (report == Report::kWindowClosing) {
            reported_.Erase(window);
          } else if (report == Report::kWindowCreated || reported_.Contains(window)) {
            reported_.Refresh(engine_.get(), window);
          }
        });
  }
  // Set before SetUp: the engine's tabs keep a history without a Chromium
  // page behind them.
  bool pageless_history_ = false;
  // The windows as the engine has reported them; a shell given it reads them
  // as the coordinator's windows read its cache.
  EngineWindowCache reported_;
  void TearDown() override {
    shell_.reset();
    if (engine_) engine_->SetWindowReportsForTesting({});
    engine_.reset();
  }
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // Pumps until `done` holds (at most `ms`); answers whether it does.
  bool WaitFor(const std::function<bool()>& done, int ms = 4000) {
    const ULONGLONG until = GetTickCount64() + ms;
    while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
    return done();
  }
  ixo_framework::WindowId OpenEngineWindow() {
    const auto before = engine_->window_ids();
    std::string error;
    EXPECT_TRUE(engine_->RunControlCommand(R"({"cmd":"openWindow"})", &error)) << error;
    for (ixo_framework::WindowId id : engine_->window_ids()) {
      if (std::find(before.begin(), before.end(), id) == before.end()) return id;
    }
    return 0;
  }
  HWND TopOf(ixo_framework::WindowId id) {
    const auto* w = engine_->FindWindow(id);
    return w ? w->top : nullptr;
  }
  ShellWindowParams ParamsFor(ixo_framework::WindowId first, const std::string& space) {
    ShellWindowParams params;
    params.shell_id = first;
    params.first_window = first;
    params.handle = TopOf(first);
    params.framework = engine_.get();
    params.space_id = space;
    params.on_window_gone = [this](int64_t id) { gone_ = id; };
    return params;
  }
  void MakeShell(ixo_framework::WindowId first, const std::string& space,
                 const std::function<void(ShellWindowParams*)>& adjust = {}) {
    ShellWindowParams params = ParamsFor(first, space);
    if (adjust) adjust(&params);
    if (params.cache == &reported_) {
      // The coordinator hosts a window once it has arrived, and read it then;
      // here the shell is made before the engine's posted arrival.
      for (ixo_framework::WindowId id : engine_->window_ids()) {
        if (!reported_.Contains(id)) reported_.Refresh(engine_.get(), id);
      }
    }
    shell_ = std::make_unique<IxoShellWindow>(params);
    ASSERT_NE(shell_->window_handle(), nullptr);
    // The window waits for the engine to show it; here it is shown in front.
    ShowWindow(shell_->window_handle(), SW_SHOWNORMAL);
  }
  // Engine window b (and c) attached in the background as Spaces "b" ("c").
  void MakeShellWithSpaces(const std::vector<std::string>& spaces,
                           const std::function<void(ShellWindowParams*)>& adjust = {}) {
    std::vector<ixo_framework::WindowId> ids;
    for (size_t i = 0; i < spaces.size(); ++i) ids.push_back(OpenEngineWindow());
    MakeShell(ids[0], spaces[0], adjust);
    for (size_t i = 1; i < spaces.size(); ++i) {
      shell_->AttachSpaceBrowserInBackground(spaces[i], ids[i], TopOf(ids[i]));
    }
    browsers_ = ids;
  }
  // The window's client area made exactly width x height.
  void SetClientSize(int width, int height) {
    HWND hwnd = shell_->window_handle();
    RECT window{}, client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    const int extra_w = (window.right - window.left) - client.right;
    const int extra_h = (window.bottom - window.top) - client.bottom;
    SetWindowPos(hwnd, nullptr, 0, 0, width + extra_w, height + extra_h,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  }
  // A 1000 x 640 client area at (20, 20), in front and painted, as the
  // pointer tests click it.
  void Front() {
    SetClientSize(1000, 640);
    SetWindowPos(shell_->window_handle(), HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE);
    SetForegroundWindow(shell_->window_handle());
    UpdateWindow(shell_->window_handle());
    ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  }
  IxoSidebarViewAccess* View() { return shell_->hosts()->sidebar_view(); }
  // The sidebar view reads the engine again and the window repaints.
  void Resync() {
    View()->Refresh();
    InvalidateRect(shell_->window_handle(), nullptr, FALSE);
    UpdateWindow(shell_->window_handle());
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  }
  RECT PlacedRect(ixo_framework::WindowId id) {
    RECT placed{};
    GetWindowRect(TopOf(id), &placed);
    MapWindowPoints(nullptr, shell_->window_handle(), reinterpret_cast<POINT*>(&placed), 2);
    return placed;
  }

  std::unique_ptr<ixo_engine::IxoStandInFramework> engine_;
  std::unique_ptr<IxoShellWindow> shell_;
  std::vector<ixo_framework::WindowId> browsers_;
  RecordingShellServices services_;
  int64_t gone_ = 0;
};

// The window told that it moved to a monitor of that DPI, keeping its place.
inline void ChangeDpiForTest(HWND hwnd, int dpi) {
  RECT window{};
  GetWindowRect(hwnd, &window);
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&window));
}

}  // namespace ixo_client

// Found by the argument types, which live in the global namespace.
inline bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

