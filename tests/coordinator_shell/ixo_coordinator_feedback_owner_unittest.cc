// The feedback form opened from a shell window the coordinator made over the
// stand-in engine, with a real click on the window's feedback button: the form
// is a window of its own on that window's monitor, and closing the window
// (Alt+F4) leaves the form open with the report being written. Input is real
// (xdotool).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_feedback_window.h"
#include "ixo_shell_hover.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

std::wstring TextOf(HWND control) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  const int length = GetWindowTextW(control, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(length));
  return text;
}

class CoordinatorFeedbackOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    // A second window keeps the run going once the first one closes.
    other_ = Open("https://other.example/");
    ASSERT_NE(Shell(other_), nullptr);
    SetWindowPos(Shell(other_)->window_handle(), HWND_BOTTOM, 200, 80, 700, 500,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    window_ = Open("https://first.example/");
    ASSERT_NE(Shell(window_), nullptr);
    shell_ = Shell(window_);
    hwnd_ = shell_->window_handle();
    SetWindowPos(hwnd_, HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
    UpdateWindow(hwnd_);
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return GetForegroundWindow() == hwnd_; }, 3000));
  }
  void TearDown() override {
    ixo_test::RunXdotool(L"mousemove 1 1");
    if (HWND form = FeedbackWindowHwnd()) DestroyWindow(form);
  }

  WindowId Open(const std::string &url) {
    const WindowId window =
        built_.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "", url);
    ixo_test::PumpMessagesUntil([&] { return Shell(window) && Shell(window)->window_handle(); },
                                5000);
    return window;
  }
  IxoShellWindow *Shell(WindowId window) {
    return dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window));
  }
  void Click(POINT p) { ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(p) + L" click 1")); }
  // A real click on the feedback button of `shell`; the form it opened in
  // front, or null.
  HWND ClickFeedbackButton(IxoShellWindow* shell, IxoShellLayout* layout) {
    shell->ComputeLayout(layout, true);
    RECT button = ChromeButtonRect(*layout, 8, shell->hosts()->sidebar_view());
    EXPECT_FALSE(IsRectEmpty(&button)) << "the window shows its feedback button";
    MapWindowPoints(shell->window_handle(), nullptr, reinterpret_cast<POINT*>(&button), 2);
    Click({(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    HWND form = nullptr;
    EXPECT_TRUE(ixo_test::PumpMessagesUntil(
        [&] {
          form = FeedbackWindowHwnd();
          return form && IsWindowVisible(form) && GetForegroundWindow() == form;
        },
        5000))
        << "the feedback button opened no form in front";
    return form && GetForegroundWindow() == form ? form : nullptr;
  }

  BuiltInCoordinator built_;
  IxoCoordinator* coordinator_ = &built_.coordinator();
  WindowId window_ = 0, other_ = 0;
  IxoShellWindow* shell_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(CoordinatorFeedbackOwnerTest, TheFormIsAWindowOfItsOwnAndOutlivesTheWindowItCameFrom) {
  ASSERT_EQ(FeedbackWindowHwnd(), nullptr);
  IxoShellLayout layout{};
  const HWND form = ClickFeedbackButton(shell_, &layout);
  ASSERT_NE(form, nullptr);
  // The window it was asked from only chose its monitor.
  EXPECT_EQ(GetWindow(form, GW_OWNER), nullptr);
  EXPECT_EQ(GetWindowLongPtrW(form, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
  EXPECT_EQ(MonitorFromWindow(form, MONITOR_DEFAULTTONULL),
            MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONULL));
  IxoFeedbackWindow* window = CurrentFeedbackWindow();
  ASSERT_NE(window, nullptr);
  HWND description = window->Control(IxoFeedbackWindow::kDescription);
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return GetFocus() == description; }, 3000));

  // The report being written.
  const std::wstring report = L"The page stops scrolling";
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 20 '" + report + L"'"));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return TextOf(description) == report; }, 5000))
      << "the description reads \"" << WideToUtf8(TextOf(description)) << "\"";

  // The form over the window's right side; a click on the page's left side
  // brings the window forward.
  RECT box{};
  GetWindowRect(form, &box);
  RECT shell_box{};
  GetWindowRect(hwnd_, &shell_box);
  const int width = box.right - box.left;
  SetWindowPos(form, nullptr, shell_box.right - width + 80, shell_box.top + 60, 0, 0,
               SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
  GetWindowRect(form, &box);
  RECT content = layout.content;
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&content), 2);
  const POINT page{content.left + 60, (content.top + content.bottom) / 2};
  ASSERT_LT(page.x, box.left - 20) << "the form leaves the page's left side free";
  Click(page);
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return GetForegroundWindow() == hwnd_; }, 5000))
      << "the click did not bring the window forward";
  const std::wstring dir = ixo_test::ExeDir() + L"\\";
  RECT both{};
  UnionRect(&both, &box, &shell_box);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(both, dir + L"feedback_and_window.png"));

  // Alt+F4 on the window: it goes, the form and its report stay.
  ASSERT_TRUE(ixo_test::RunXdotool(L"key alt+F4"));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return !IsWindow(hwnd_) && Shell(window_) == nullptr; }, 10000))
      << "the window did not close";
  ASSERT_TRUE(IsWindow(form)) << "closing the window closed the form and lost the report";
  EXPECT_EQ(FeedbackWindowHwnd(), form);
  EXPECT_TRUE(IsWindowVisible(form));
  EXPECT_EQ(TextOf(description), report);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(box, dir + L"feedback_after_owner_closed.png"));
}

// The feedback button of a regular window names its page in the form; that
// of a window opened incognito with a real Ctrl+Shift+N leaves the page out.
TEST_F(CoordinatorFeedbackOwnerTest, TheFormNamesThePageOfARegularWindowOnly) {
  const struct {
    const char* what;
    bool incognito;
    const wchar_t* page;
    const wchar_t* shot;
  } cases[] = {
      {"a regular window", false, L"https://first.example/", L"feedback_regular_window.png"},
      {"a window opened incognito", true, L"", L"feedback_incognito_window.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IxoShellWindow* shell = shell_;
    if (c.incognito) {
      ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+n"));
      shell = AwaitIncognitoWindow(*coordinator_, shell_);
      ASSERT_NE(shell, nullptr) << "no incognito window came";
      SetWindowPos(shell->window_handle(), HWND_TOP, 60, 40, 1100, 700, SWP_SHOWWINDOW);
      SetForegroundWindow(shell->window_handle());
      ASSERT_TRUE(ixo_test::PumpMessagesUntil(
          [&] { return GetForegroundWindow() == shell->window_handle(); }, 5000));
      ASSERT_EQ(built_.engine().NavigateForTesting(shell->ActiveBrowserId(),
                                                   "https://private.example/"),
                "");
      ASSERT_TRUE(ixo_test::PumpMessagesUntil(
          [&] {
            const auto* w = built_.engine().FindWindow(shell->ActiveBrowserId());
            return w && w->active < w->tabs.size() &&
                   w->tabs[w->active].url == "https://private.example/";
          },
          10000));
      ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    }
    IxoShellLayout layout{};
    const HWND form = ClickFeedbackButton(shell, &layout);
    ASSERT_NE(form, nullptr);
    IxoFeedbackWindow* window = CurrentFeedbackWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TextOf(window->Control(IxoFeedbackWindow::kPage)), c.page);
    RECT box{};
    GetWindowRect(form, &box);
    EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(box, ixo_test::ExeDir() + L"\\" + c.shot));
    DestroyWindow(form);
    ASSERT_EQ(FeedbackWindowHwnd(), nullptr);
  }
}

}  // namespace
}  // namespace ixo_client
