// A shell window the coordinator made over the stand-in engine, in front and
// focused, with the coordinator's own keyboard hook: keys pressed on the X
// server reach it as a person's would.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "coordinator/ixo_coordinator_test_util.h"
#include "ixo_i18n.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_toast.h"

namespace ixo_client {

class IxoKeyboardShortcutsTest : public ::testing::Test {
 protected:
  using WindowId = ixo_framework::WindowId;

  void SetUp() override {
    ASSERT_TRUE(built_.started());
    window_ = engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "First",
                                            "https://first.example/");
    ASSERT_GT(window_, 0);
    shell_ = ShownShellOf(window_);
    ASSERT_NE(shell_, nullptr) << "the coordinator never showed the product's shell window";
    hwnd_ = shell_->window_handle();
    // Room left of the menu button for the right-aligned menu.
    SetWindowPos(hwnd_, HWND_TOP, 200, 40, 1000, 640, SWP_SHOWWINDOW);
    TakeFocus();
  }

  IxoCoordinator& coordinator() { return built_.coordinator(); }
  // A second user window beside the first, shown by the coordinator; null
  // when none showed.
  IxoShellWindow* OpenSecondWindow(WindowId* window) {
    *window = engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Second",
                                            "https://second.example/");
    IxoShellWindow* second = ShownShellOf(*window);
    if (second) SetWindowPos(second->window_handle(), HWND_TOP, 260, 80, 1000, 640, SWP_SHOWWINDOW);
    return second;
  }
  // The keys go to `shell` from here on.
  void FocusOn(IxoShellWindow* shell) {
    shell_ = shell;
    hwnd_ = shell->window_handle();
    TakeFocus();
  }
  // The product's shell window the coordinator shows for `window`; null when
  // none showed.
  IxoShellWindow* ShownShellOf(WindowId window) {
    const bool shown = ixo_test::PumpMessagesUntil(
        [&] {
          IxoHostedShell* hosted = coordinator().shell_table().FindByKey(window);
          return hosted && IsWindowVisible(hosted->window_handle());
        },
        10000);
    return shown ? dynamic_cast<IxoShellWindow*>(coordinator().shell_table().FindByKey(window))
                 : nullptr;
  }
  ixo_engine::IxoStandInFramework& engine() { return built_.engine(); }
  // Ctrl+Shift+N pressed in the window; the window it opened incognito
  // becomes the one the test drives. The regular window, or null when none
  // came.
  IxoShellWindow* SwitchToIncognitoWindowByKeys() {
    IxoShellWindow* const regular = shell_;
    Press(L"ctrl+shift+n");
    IxoShellWindow* incognito = AwaitIncognitoWindow(coordinator(), regular);
    if (!incognito) return nullptr;
    shell_ = incognito;
    window_ = shell_->ActiveBrowserId();
    hwnd_ = shell_->window_handle();
    TakeFocus();
    return regular;
  }

  void TakeFocus() {
    SetForegroundWindow(hwnd_);
    SetFocus(hwnd_);
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] {
          return GetForegroundWindow() == hwnd_ &&
                 coordinator().windows().FocusedShellHwnd() == hwnd_;
        },
        10000))
        << "the shell window never took the focus";
    ASSERT_EQ(coordinator().windows().FocusedShellHwnd(), hwnd_);
  }

  // Presses the keys as a person would, while this thread runs its messages
  // (the hook sees keys only as the thread takes them); then lets what they
  // posted arrive. `during`, when given, runs on the pressing thread after
  // the keys, while this thread keeps running its messages (a menu's loop);
  // returns once the keys came through and what they posted is handled.
  void Press(const std::wstring& keys, const std::function<void()>& during = nullptr) {
    Input(L"key " + keys, during);
  }
  // Any xdotool input, the same way.
  void Input(const std::wstring& xdotool, const std::function<void()>& during = nullptr) {
    if (GetForegroundWindow() != hwnd_) TakeFocus();
    std::atomic<bool> done{false};
    std::thread user([&] {
      ixo_test::RunXdotool(xdotool);
      if (during) during();
      done = true;
    });
    const ULONGLONG end = GetTickCount64() + 15000;
    while (!done && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
    user.join();
    ASSERT_TRUE(ixo_test::WaitForInputHandled());
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }

  // The window's first tab and three more; their addresses in tab order.
  std::vector<std::string> OpenFourTabs() {
    const std::vector<std::string> urls = {"https://first.example/", "https://b.example/",
                                           "https://c.example/", "https://d.example/"};
    for (size_t i = 1; i < urls.size(); ++i) {
      ixo_framework::TabId tab = 0;
      engine().OpenTab(&tab, window_, urls[i].c_str());
    }
    return urls;
  }
  // The addresses of the window's tabs in tab order; none for a window gone.
  std::vector<std::string> UrlsOf(WindowId window) {
    std::vector<std::string> out;
    if (const auto* w = engine().FindWindow(window)) {
      for (const auto& t : w->tabs) out.push_back(t.url);
    }
    return out;
  }
  // The clear-all confirmation shows, owned by `owner`.
  void ExpectClearedToastOver(HWND owner) {
    ASSERT_TRUE(ixo_test::WaitForState([] { return CurrentToast() != nullptr; }, "the toast"));
    EXPECT_EQ(GetWindow(CurrentToast()->Hwnd(), GW_OWNER), owner);
    EXPECT_EQ(CurrentToast()->title(), I18nFormat("tabs.clearAll.confirmation", {L"Ctrl+Z"}));
  }
  std::vector<std::string> EngineUrls() {
    std::vector<std::string> out;
    for (const auto& t : engine().FindWindow(window_)->tabs) out.push_back(t.url);
    return out;
  }

  size_t EventsMatching(const std::string& text) {
    size_t n = 0;
    for (const std::string& e : built_.engine().events()) n += e.find(text) != std::string::npos;
    return n;
  }
  // The switches to another Space the window started.
  size_t SpaceSwitches() {
    size_t n = 0;
    for (const std::string& e : TrackedEventLines(coordinator().recent_events())) {
      n += e.rfind("spaces/space_switched", 0) == 0;
    }
    return n;
  }
  size_t CommandsRun(int32_t command) {
    return EventsMatching("{\"event\":\"command\",\"window\":" + std::to_string(window_) +
                          ",\"command\":" + std::to_string(command) + "}");
  }

  // Two more tabs, and the last two rows of the sidebar selected with real
  // Ctrl+clicks.
  void SelectTheLastTwoRows() {
    for (const char* url : {"https://b.example/", "https://c.example/"}) {
      ixo_framework::TabId tab = 0;
      engine().OpenTab(&tab, window_, url);
    }
    IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] {
          view->Refresh();
          return view->TabRows().size() >= 3;
        },
        10000))
        << "the sidebar never listed the opened tabs";
    view->Refresh();
    const std::vector<SidebarTabRow> rows = view->TabRows();
    ASSERT_GE(rows.size(), 3u);
    std::wstring clicks;
    for (size_t i = rows.size() - 2; i < rows.size(); ++i) {
      POINT centre{(rows[i].rect.left + rows[i].rect.right) / 2,
                   (rows[i].rect.top + rows[i].rect.bottom) / 2};
      ClientToScreen(hwnd_, &centre);
      clicks += L" mousemove " + std::to_wstring(centre.x) + L" " + std::to_wstring(centre.y) +
                L" click 1";
    }
    Input(L"keydown ctrl" + clicks + L" keyup ctrl");
    ASSERT_GE(SelectedTabRows(), 2u) << "Ctrl+clicks selected the rows";
  }
  size_t SelectedTabRows() {
    std::vector<SidebarTabRow> tabs;
    std::vector<SidebarItemRow> saved;
    shell_->hosts()->sidebar_view()->SelectedRows(&tabs, &saved);
    return tabs.size();
  }

  BuiltInCoordinator built_;
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  HWND hwnd_ = nullptr;
};

}  // namespace ixo_client
