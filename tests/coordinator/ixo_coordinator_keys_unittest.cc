#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_fixture.h"
#include "ixo_keyboard_hook.h"

namespace ixo_client {
namespace {

HWND MakeKeyWindow(const wchar_t* cls, HWND parent) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls;
  RegisterClassExW(&wc);
  return CreateWindowExW(0, cls, L"", parent ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE, 0,
                         0, 50, 50, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

class IxoCoordinatorKeysTest : public IxoCoordinatorTest {
 protected:
  void SetUp() override {
    IxoCoordinatorTest::SetUp();
    shell_window_ = MakeKeyWindow(L"IxoKeysShell", nullptr);
    page_ = MakeKeyWindow(L"Chrome_WidgetWin_0", shell_window_);
    edit_ = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, shell_window_,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    auto shell = std::make_unique<TestShell>(shell_window_);
    shell_ = shell.get();
    coordinator_->shell_table().Add(2, std::move(shell), nullptr, false, false);
    SetForegroundWindow(shell_window_);
  }
  void TearDown() override {
    coordinator_->shell_table().Remove(2);
    DestroyWindow(shell_window_);
    IxoCoordinatorTest::TearDown();
  }
  KeyboardHookHost& host() { return coordinator_->windows(); }

  HWND shell_window_ = nullptr;
  HWND page_ = nullptr;
  HWND edit_ = nullptr;
  TestShell* shell_ = nullptr;
};

TEST_F(IxoCoordinatorKeysTest, OnlyAFocusedEngineWindowThatWantsTheKeyTakesIt) {
  shell_->presented = 5;
  SetFocus(page_);
  ASSERT_EQ(GetFocus(), page_);
  engine_->SetWindowTakesKeysForTesting(5, true);
  EXPECT_FALSE(host().FocusedWindowTakesKeys(shell_window_, false)) << "no framework yet";
  Ready();
  // The ready sequence may host a start-up window; the page keeps the focus.
  SetFocus(page_);
  ASSERT_EQ(GetFocus(), page_);
  EXPECT_TRUE(host().FocusedWindowTakesKeys(shell_window_, false));
  engine_->SetWindowTakesKeysForTesting(5, false);
  EXPECT_FALSE(host().FocusedWindowTakesKeys(shell_window_, true));

  // A focused peek answers for itself.
  services_->focused_peek = 9;
  engine_->SetWindowTakesKeysForTesting(9, true);
  EXPECT_TRUE(host().FocusedWindowTakesKeys(shell_window_, false));
  EXPECT_EQ(host().FocusedFindBrowser(shell_window_), 9);
  services_->focused_peek = 0;

  // The client's own edit control never takes the engine's keys.
  engine_->SetWindowTakesKeysForTesting(5, true);
  SetFocus(edit_);
  EXPECT_FALSE(host().FocusedWindowTakesKeys(shell_window_, false));
  SetFocus(page_);
  EXPECT_FALSE(host().FocusedWindowTakesKeys(nullptr, false)) << "not a shell window";
  shell_->presented = 0;
  shell_->order = {"a"};
  shell_->browsers = {{"a", -1}};
  engine_->SetWindowTakesKeysForTesting(0, true);
  engine_->SetWindowTakesKeysForTesting(-1, true);
  EXPECT_FALSE(host().FocusedWindowTakesKeys(shell_window_, false)) << "no engine window";
}

// The hook learns at once whether the shell window takes the Escape key;
// what it closes closes from the control window's message, outside the hook:
// the popup, else the overlay, else the window's peeks.
TEST_F(IxoCoordinatorKeysTest, EscapeClosesThePopupThenTheOverlayThenThePeeksAfterTheHook) {
  Ready();
  shell_->popup_open = true;
  shell_->overlay_open = true;
  EXPECT_TRUE(host().EscapeOnShellWindow(shell_window_));
  EXPECT_TRUE(shell_->calls.empty()) << "closed inside the hook";
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return !shell_->calls.empty(); }, 10000));
  EXPECT_EQ(shell_->calls, std::vector<std::string>{"close popup"});
  EXPECT_TRUE(host().EscapeOnShellWindow(shell_window_));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return shell_->calls.size() >= 3; }, 10000));
  EXPECT_EQ(shell_->calls,
            (std::vector<std::string>{"close popup", "close popup", "close overlay"}));
  EXPECT_TRUE(services_->steps.empty());
  // Nothing open: the key goes on and nothing is asked to close.
  EXPECT_FALSE(host().EscapeOnShellWindow(shell_window_));
  services_->peek_to_dismiss = true;
  EXPECT_TRUE(host().EscapeOnShellWindow(shell_window_));
  EXPECT_TRUE(services_->steps.empty()) << "dismissed inside the hook";
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return !services_->steps.empty(); }, 10000));
  EXPECT_EQ(services_->steps, std::vector<std::string>{"dismiss-peeks 0,0"});
  // The peeks were asked only after the popup and the overlay had nothing.
  EXPECT_EQ(shell_->calls, (std::vector<std::string>{"close popup", "close popup", "close overlay",
                                                     "close popup", "close overlay"}));
}

// A sidebar tab drag takes Escape first: the drag is dropped after the hook
// and the popup stays open for the next Escape.
TEST_F(IxoCoordinatorKeysTest, EscapeDropsARunningSidebarDragBeforeItClosesAnything) {
  Ready();
  shell_->dragging = true;
  shell_->popup_open = true;
  EXPECT_TRUE(host().EscapeOnShellWindow(shell_window_));
  EXPECT_TRUE(shell_->calls.empty()) << "dropped inside the hook";
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return !shell_->calls.empty(); }, 10000));
  EXPECT_EQ(shell_->calls, std::vector<std::string>{"cancel drag"});
  EXPECT_TRUE(shell_->popup_open);
  shell_->popup_open = false;
  EXPECT_FALSE(host().EscapeOnShellWindow(shell_window_)) << "nothing left to take the key";
}

TEST_F(IxoCoordinatorKeysTest, PageMenuCommandsGoToTheKeyboardHook) {
  Ready();
  coordinator_->delegate()->OnPageMenuCommand(3, 4, "capture.page");
  EXPECT_EQ(services_->steps, std::vector<std::string>{"page-menu capture.page"});
}

TEST(IxoCoordinatorBuiltInKeysTest, TheReadySequenceInstallsTheRealKeyboardHook) {
  BuiltInCoordinator built_in;
  ASSERT_TRUE(built_in.started());
  auto& keys =
      static_cast<IxoBuiltInKeyboardHook&>(built_in.coordinator().services().keyboard_hook());
  ASSERT_NE(keys.hook(), nullptr);
  EXPECT_TRUE(keys.hook()->installed());
}

}  // namespace
}  // namespace ixo_client
