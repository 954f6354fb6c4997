// The agent overlay over the coordinator's own shell window on the stand-in
// engine: the pill's buttons, clicked with the real pointer, reach the agent
// tasks through the coordinator; the fog takes the page's clicks while the
// agent drives; the cursor and effects are drawn where the agent points.
#include <gtest/gtest.h>

#include <algorithm>

#include "ixo_agent_cursor.h"
#include "ixo_agent_overlay.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_frame_clock.h"
#include "ixo_handoff_prompt.h"
#include "ixo_i18n.h"

namespace ixo_client {
namespace {

// Until the frame clock has run two frames from now: every animation that
// runs has drawn a frame since.
::testing::AssertionResult WaitForFrames() {
  IxoFrameClock& clock = IxoFrameClock::ForCurrentThread();
  int frames = 0;
  const int id = clock.Subscribe([&frames](double) { ++frames; });
  ::testing::AssertionResult drawn =
      ixo_test::WaitForState([&] { return frames >= 2; }, "two frames of the frame clock");
  clock.Unsubscribe(id);
  return drawn;
}

// A frame clock that can run ahead of the tick count the effects are timed by.
double g_frame_clock_ahead_ms = 0;
double FrameClockAhead() {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER now{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart) +
         g_frame_clock_ahead_ms;
}

class IxoCoordinatorAgentOverlayTest : public IxoCoordinatorRealShellTest {
 protected:
  void TearDown() override {
    IxoFrameClock::SetTimeSourceForTesting(nullptr);
    g_frame_clock_ahead_ms = 0;
    CloseAgentOverlay();
    if (AgentHandoffPrompt* prompt = CurrentHandoffPrompt()) prompt->Destroy();
    IxoCoordinatorRealShellTest::TearDown();
  }
  bool HasStep(const std::string& step) const {
    const auto& steps = services_->steps;
    return std::find(steps.begin(), steps.end(), step) != steps.end();
  }
  bool StepStartsWith(const std::string& prefix) const {
    for (const std::string& step : services_->steps) {
      if (step.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  // The screen point of a point in the pill's client coordinates.
  POINT PillPoint(POINT in_pill) const {
    Overlay* overlay = CurrentAgentOverlay();
    POINT p{overlay->pill_layout().pill.left + in_pill.x, overlay->pill_layout().pill.top + in_pill.y};
    ClientToScreen(shell_->window_handle(), &p);
    return p;
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  void ClickScreen(POINT p) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(p.x) + L" " +
                                           std::to_wstring(p.y) + L" click 1"));
  }
  // Second clicks wait out the double-click time.
  void ClickPill(POINT in_pill) {
    ixo_test::PumpMessagesFor(static_cast<int>(GetDoubleClickTime()) + 50);
    ClickScreen(PillPoint(in_pill));
  }
  void ShowRunning(bool agent_in_control, const wchar_t* status) {
    ShowAgentOverlay(shell_, "task-7", L"Claude", L"Filling in the checkout form",
                     agent_in_control, L"", status, /*needs_attention=*/false);
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  }
  void XScreenshot(const wchar_t* name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
    RECT area{};
    GetWindowRect(shell_->window_handle(), &area);
    EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(area, ixo_test::ExeDir() + L"\\" + name));
  }
  static bool Near(COLORREF a, COLORREF b, int tolerance) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
  }
};

TEST_F(IxoCoordinatorAgentOverlayTest, PillButtonsClickedByHandReachTheAgentTasks) {
  MakeShell();
  ShowRunning(true, L"Running");
  Overlay* overlay = CurrentAgentOverlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->collapsed());
  EXPECT_TRUE(IsWindowVisible(overlay->fog_window()));
  EXPECT_TRUE(IsWindowVisible(overlay->ring_window()));
  EXPECT_TRUE(IsWindowVisible(overlay->pill_window()));

  // A click on the collapsed pill only opens it.
  ClickPill(Centre(RECT{0, 0, overlay->pill_layout().pill.right - overlay->pill_layout().pill.left,
                        overlay->pill_layout().pill.bottom - overlay->pill_layout().pill.top}));
  EXPECT_FALSE(overlay->collapsed());
  EXPECT_FALSE(StepStartsWith("take-control"));
  EXPECT_FALSE(IsRectEmpty(&overlay->pill_layout().main));
  EXPECT_TRUE(IsRectEmpty(&overlay->pill_layout().finish));

  ClickPill(Centre(overlay->pill_layout().main));
  EXPECT_TRUE(HasStep("take-control task-7"));
  XScreenshot(L"agent_overlay_agent_control.png");

  // The manager answers: the user has control now.
  ShowRunning(false, L"You have control");
  EXPECT_EQ(CurrentAgentOverlay(), overlay) << "the same task keeps its overlay";
  EXPECT_FALSE(IsWindowVisible(overlay->fog_window()));
  EXPECT_FALSE(IsWindowVisible(overlay->ring_window()));
  EXPECT_FALSE(overlay->collapsed());
  ASSERT_FALSE(IsRectEmpty(&overlay->pill_layout().finish));
  ClickPill(Centre(overlay->pill_layout().main));
  EXPECT_TRUE(HasStep("return-control task-7"));
  ClickPill(Centre(overlay->pill_layout().finish));
  EXPECT_TRUE(HasStep("complete-task task-7"));
  XScreenshot(L"agent_overlay_user_control.png");

  // The chevron folds the pill again; no action.
  const size_t before = services_->steps.size();
  ClickPill(Centre(overlay->pill_layout().chevron));
  EXPECT_TRUE(overlay->collapsed());
  for (size_t i = before; i < services_->steps.size(); ++i) {
    EXPECT_EQ(services_->steps[i].find("control"), std::string::npos) << services_->steps[i];
  }
}

TEST_F(IxoCoordinatorAgentOverlayTest, FogTakesThePagesMouseOnlyWhileTheAgentDrives) {
  MakeShell();
  RECT content{};
  shell_->ContentBounds(&content);
  POINT middle = Centre(content);
  ClientToScreen(shell_->window_handle(), &middle);
  const HWND page_before = WindowFromPoint(middle);

  ShowRunning(true, L"Running");
  Overlay* overlay = CurrentAgentOverlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(WindowFromPoint(middle), overlay->fog_window());
  // A press there is eaten: the shell window stays as it was.
  ClickScreen(middle);
  EXPECT_EQ(CurrentAgentOverlay(), overlay);
  EXPECT_EQ(SendMessageW(overlay->fog_window(), WM_MOUSEACTIVATE,
                         reinterpret_cast<WPARAM>(shell_->window_handle()),
                         MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATEANDEAT);

  ShowRunning(false, L"You have control");
  EXPECT_EQ(WindowFromPoint(middle), page_before) << "the page is the user's again";
}

TEST_F(IxoCoordinatorAgentOverlayTest, ClosingTheWindowTakesItsOverlayAlong) {
  MakeShell();
  ShowRunning(true, L"Running");
  ASSERT_NE(CurrentAgentOverlay(), nullptr);
  engine_->CloseWindow(window_);
  ASSERT_TRUE(PumpUntil([this] { return CurrentAgentOverlay() == nullptr; }));
  // Later calls find no overlay and touch nothing.
  MoveAgentCursor("task-7", 10, 10);
  RelayoutAgentOverlay();
}

TEST_F(IxoCoordinatorAgentOverlayTest, AnotherTaskReplacesTheOverlayCollapsed) {
  MakeShell();
  ShowRunning(true, L"Running");
  Overlay* first = CurrentAgentOverlay();
  ASSERT_NE(first, nullptr);
  const HWND first_pill = first->pill_window();
  ShowAgentOverlay(shell_, "task-8", L"Codex", L"", true, L"", L"Done", false);
  Overlay* second = CurrentAgentOverlay();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->task_id(), "task-8");
  EXPECT_FALSE(IsWindow(first_pill));
  EXPECT_TRUE(second->collapsed());
  EXPECT_EQ(second->ring_colour(), RGB(0x1E, 0x9E, 0x4A));
  // Calls for the old task change nothing.
  MoveAgentCursor("task-7", 40, 40);
  EXPECT_FALSE(second->cursor().placed);
}

TEST_F(IxoCoordinatorAgentOverlayTest, NeedsAttentionOpensThePillAndKeepsItOpen) {
  MakeShell();
  ShowRunning(true, L"Running");
  Overlay* overlay = CurrentAgentOverlay();
  ASSERT_NE(overlay, nullptr);
  ASSERT_TRUE(overlay->collapsed());
  ShowAgentOverlay(shell_, "task-7", L"Claude", L"Which card should I use?", true, L"",
                   L"Waiting for you", /*needs_attention=*/true);
  EXPECT_FALSE(overlay->collapsed());
  EXPECT_EQ(overlay->ring_colour(), RGB(0xF0, 0xA0, 0x20));
  // The pointer passes over the pill and leaves: no collapse is armed.
  const POINT inside = PillPoint(POINT{10, 10});
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(inside.x) + L" " +
                                         std::to_wstring(inside.y)));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 5 5"));
  overlay->OnPillTimer(Overlay::kCollapseTimer);
  EXPECT_FALSE(overlay->collapsed());
}

TEST_F(IxoCoordinatorAgentOverlayTest, PointerOnTheFoldedPillOpensItAfterAPause) {
  MakeShell();
  ShowRunning(true, L"Running");
  Overlay* overlay = CurrentAgentOverlay();
  ASSERT_NE(overlay, nullptr);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 5 5"));
  const POINT inside = PillPoint(POINT{12, 12});
  ASSERT_TRUE(overlay->collapsed());
  // Timed from before the move, so a slow machine can only lengthen it.
  const uint64_t moved = GetTickCount64();
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(inside.x) + L" " +
                                   std::to_wstring(inside.y)));
  ASSERT_TRUE(PumpUntil([overlay] { return !overlay->collapsed(); }, 10000));
  EXPECT_GE(GetTickCount64() - moved, 300u) << "not before 300 ms";
}

TEST_F(IxoCoordinatorAgentOverlayTest, CursorAndEffectsAreDrawnWhereTheAgentPoints) {
  MakeShell();
  ShowRunning(true, L"Running");
  Overlay* overlay = CurrentAgentOverlay();
  ASSERT_NE(overlay, nullptr);
  RECT content{};
  shell_->ContentBounds(&content);
  POINT origin{content.left, content.top};
  ClientToScreen(shell_->window_handle(), &origin);
  RECT window{};
  GetWindowRect(shell_->window_handle(), &window);
  const int ox = origin.x - window.left;
  const int oy = origin.y - window.top;
  const std::wstring before = ixo_test::ExeDir() + L"\\agent_overlay_no_cursor.png";
  ASSERT_TRUE(ixo_test::SaveXScreenAreaPng(window, before));

  MoveAgentCursor("task-7", 520, 160);
  EXPECT_EQ(overlay->cursor().glideStart, 0u) << "the first move places the cursor";
  MoveAgentCursor("task-7", 220, 160);
  EXPECT_EQ(overlay->cursor().glideDuration, 300u) << "300 DIPs glide for 300 ms";
  const uint64_t glide_end = overlay->cursor().glideStart + overlay->cursor().glideDuration;
  // The glide is the overlay's own clock; the frame after its end draws the cursor there.
  ASSERT_TRUE(ixo_test::WaitForState([&] { return GetTickCount64() > glide_end; },
                                     "the cursor's glide to run its time"));
  ASSERT_TRUE(WaitForFrames());
  AddAgentEffect("task-7", "type", true, 420, 300, 200, 30, 1);
  AddAgentEffect("task-7", "click", false, 0, 0, 0, 0, 1);
  ASSERT_EQ(overlay->effects().size(), 2u);
  EXPECT_FLOAT_EQ(overlay->effects()[1].x, 220) << "a click without a point lands on the cursor";
  ASSERT_TRUE(WaitForFrames()) << "the effects drawn";
  const std::wstring shot = ixo_test::ExeDir() + L"\\agent_overlay_cursor.png";
  ASSERT_TRUE(ixo_test::SaveXScreenAreaPng(window, shot));
  const IxoPalette palette = shell_->CurrentPalette();
  // Inside the arrow, below and right of its tip: the page no longer shows.
  const POINT body{ox + 220 + 4, oy + 160 + 9};
  EXPECT_NE(ixo_test::PngPixel(shot, body.x, body.y), ixo_test::PngPixel(before, body.x, body.y));
  // The name label's capsule, left of its text, is the accent.
  const POINT label{ox + 220 + 19, oy + 160 + 27};
  const COLORREF capsule = ixo_test::PngPixel(shot, label.x, label.y);
  EXPECT_TRUE(Near(capsule, palette.accent, 24)) << std::hex << capsule;
  // Far from everything the page shows through unchanged.
  const POINT away{ox + 60, oy + 420};
  EXPECT_EQ(ixo_test::PngPixel(shot, away.x, away.y), ixo_test::PngPixel(before, away.x, away.y));

  // The user takes over: the cursor goes, the effects run out.
  ShowRunning(false, L"You have control");
  const std::wstring user = ixo_test::ExeDir() + L"\\agent_overlay_cursor_user.png";
  ASSERT_TRUE(ixo_test::SaveXScreenAreaPng(window, user));
  EXPECT_TRUE(
      ixo_test::WaitForState([overlay] { return overlay->effects().empty(); }, "the effects to run out"));
  const std::wstring page = ixo_test::ExeDir() + L"\\agent_overlay_page.png";
  CloseAgentOverlay();
  ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  ASSERT_TRUE(ixo_test::SaveXScreenAreaPng(window, page));
  EXPECT_EQ(ixo_test::PngPixel(user, label.x, label.y), ixo_test::PngPixel(page, label.x, label.y))
      << "no cursor while the user has control";
}

TEST_F(IxoCoordinatorAgentOverlayTest, AnEffectGoesWhenTheFrameClockEndsItsRunEarly) {
  MakeShell();
  ShowRunning(true, L"Running");
  Overlay* overlay = CurrentAgentOverlay();
  ASSERT_NE(overlay, nullptr);
  IxoFrameClock::SetTimeSourceForTesting(&FrameClockAhead);
  AddAgentEffect("task-7", "click", true, 200, 200, 0, 0, 1);
  ASSERT_EQ(overlay->effects().size(), 1u);
  // The animator's run is over at its next frame, while the tick count still has the
  // click alive.
  g_frame_clock_ahead_ms = 60000;
  EXPECT_TRUE(
      ixo_test::WaitForState([overlay] { return overlay->effects().empty(); }, "the effects to run out"));
}

// --- The hand-off prompt ------------------------------------------------------------

TEST_F(IxoCoordinatorAgentOverlayTest, HandoffSwitchClickedByHandWatchesTheTaskInThatWindow) {
  MakeShell();
  SetForegroundWindow(shell_->window_handle());
  ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
  coordinator_->agents().ShowHandoffPrompt("task-3", "Please sign in\r\n\r\nthen press Continue");
  ASSERT_TRUE(ixo_test::WaitForState(
      [] {
        return CurrentHandoffPrompt() && ixo_test::IsShownWhole(CurrentHandoffPrompt()->Hwnd());
      },
      "the hand-off prompt to show"));
  AgentHandoffPrompt* prompt = CurrentHandoffPrompt();
  ASSERT_NE(prompt, nullptr);
  const HWND hwnd = prompt->Hwnd();
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_NE(GetForegroundWindow(), hwnd) << "the prompt never takes the focus";
  EXPECT_EQ(GetWindow(hwnd, GW_OWNER), shell_->window_handle());
  EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(prompt->message(), L"Please sign in\nthen press Continue");
  // Shown is not yet drawn: the picture waits for its paint.
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(area, ixo_test::ExeDir() + L"\\agent_handoff_prompt.png"));

  RECT button{};
  GetWindowRect(prompt->switch_button(), &button);
  const POINT p{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  ClickScreen(p);
  EXPECT_EQ(CurrentHandoffPrompt(), nullptr);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(HasStep("watch task-3 in " + std::to_string(shell_->shell_id())));
}

// A sign-out takes the window behind the gate, and with it the agent's
// question anchored to it; a task handed over while the window is held asks
// nothing over the gate. Neither may watch a task in the hidden window.
TEST_F(IxoCoordinatorAgentOverlayTest, HandoffPromptsStayOffTheSignInGate) {
  MakeShell();
  coordinator_->agents().ShowHandoffPrompt("task-5", "Please check the basket");
  ASSERT_TRUE(ixo_test::WaitForState(
      [] {
        return CurrentHandoffPrompt() && ixo_test::IsShownWhole(CurrentHandoffPrompt()->Hwnd());
      },
      "the hand-off prompt to show"));
  const HWND asked = CurrentHandoffPrompt()->Hwnd();
  ASSERT_EQ(GetWindow(asked, GW_OWNER), shell_->window_handle());

  coordinator_->SignOut();
  ASSERT_EQ(coordinator_->access_mode(), 0);
  ASSERT_FALSE(IsWindowVisible(shell_->window_handle())) << "the window stayed out";
  EXPECT_FALSE(IsWindow(asked) && IsWindowVisible(asked)) << "the question stayed over the gate";
  EXPECT_EQ(CurrentHandoffPrompt(), nullptr);

  coordinator_->agents().ShowHandoffPrompt("task-6", "");
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(CurrentHandoffPrompt(), nullptr) << "a question stands over the gate";
  EXPECT_FALSE(StepStartsWith("watch ")) << "a task was watched in the hidden window";
}

TEST_F(IxoCoordinatorAgentOverlayTest, HandoffLaterClosesAndAnotherTaskReplacesThePrompt) {
  MakeShell();
  coordinator_->agents().ShowHandoffPrompt("task-1", "");
  ASSERT_TRUE(ixo_test::WaitForState(
      [] {
        return CurrentHandoffPrompt() && ixo_test::IsShownWhole(CurrentHandoffPrompt()->Hwnd());
      },
      "the first task's hand-off prompt to show"));
  AgentHandoffPrompt* first = CurrentHandoffPrompt();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->message(), I18nString("agent.handoffPrompt.message"));
  const HWND first_window = first->Hwnd();
  coordinator_->agents().ShowHandoffPrompt("task-2", "   \n  ");
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        return CurrentHandoffPrompt() && CurrentHandoffPrompt()->Hwnd() != first_window &&
               ixo_test::IsShownWhole(CurrentHandoffPrompt()->Hwnd());
      },
      "the second task's prompt to replace the first"));
  AgentHandoffPrompt* second = CurrentHandoffPrompt();
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(IsWindow(first_window));
  EXPECT_EQ(second->message(), L"") << "a blank message stays blank";
  // Closing the first task's prompt leaves the second one open.
  coordinator_->agents().CloseHandoffPrompt("task-1");
  EXPECT_EQ(CurrentHandoffPrompt(), second);
  RECT button{};
  GetWindowRect(second->later_button(), &button);
  ClickScreen(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  EXPECT_EQ(CurrentHandoffPrompt(), nullptr);
  EXPECT_FALSE(StepStartsWith("watch "));
  coordinator_->agents().ShowHandoffPrompt("task-4", "done?");
  ASSERT_NE(CurrentHandoffPrompt(), nullptr);
  coordinator_->agents().CloseHandoffPrompt("task-4");
  EXPECT_EQ(CurrentHandoffPrompt(), nullptr);
}

}  // namespace
}  // namespace ixo_client
