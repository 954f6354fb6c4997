// The coordinator makes the product's own shell window for an arriving user
// window of the stand-in engine and owns it, as in the running product; the
// real keyboard hook turns chords pressed with xdotool into its commands.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_fixture.h"
#include "ixo_keyboard_hook.h"
#include "ixo_local_store.h"
#include "ixo_shell_window.h"
#include "ixo_tab_rows.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

// Runs the coordinator with a shell window it builds itself, so that simulated key presses travel
// through the keyboard hook to its commands. A test calls MakeShell() before the helpers that read
// shell_ or window_, since it alone fills both. Tabs are opened straight in the engine, and Sync()
// then carries the change through the window cache into the shell's model. Results are read from
// the engine's window model, the screen or a second store opened on the same directory.
class IxoCoordinatorRealShellTest : public IxoCoordinatorTest {
 protected:
  // The hook was installed with a pointer to the coordinator's windows, so it is removed before
  // the base class tears anything down.
  void TearDown() override {
    keys_.Uninstall();
    IxoCoordinatorTest::TearDown();
  }
  // The window of the "Default" profile shows the Space "work".
  void MakeShell() {
    // The factory must be in place before the engine window opens. It keeps a plain pointer in
    // shell_ while ownership goes to the caller, so shell_ stays null if the factory never runs.
    services_->make_shell = [this](const ShellWindowParams& p) -> std::unique_ptr<IxoHostedShell> {
      auto shell = std::make_unique<IxoShellWindow>(p);
      shell_ = shell.get();
      return shell;
    };
    Ready();
    coordinator_->set_access_mode_for_testing(2);
    services_->space_profiles = {{"work", "Default"}, {"home", "Other"}};
    services_->default_space = "home";
    services_->visible_spaces = {"work", "home"};
    ASSERT_TRUE(coordinator_->local_store().AddSpace("work", "Default", "Work", "#000000", "", 1));
    ASSERT_TRUE(coordinator_->local_store().AddSpace("home", "Other", "Home", "#000000", "", 1));
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "First",
                                            "https://first.example/");
    Pump();
    ASSERT_NE(shell_, nullptr) << "the coordinator made the window";
    ASSERT_NE(shell_->window_handle(), nullptr);
    SetWindowPos(shell_->window_handle(), HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(shell_->window_handle());
    UpdateWindow(shell_->window_handle());
    // Simulated keys go to whichever window has the focus, so the shell must really be in front
    // before a test types.
    ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
    ASSERT_TRUE(keys_.Install(&coordinator_->windows(),
                              coordinator_->preferences()));
  }
  // The first pump lets pending engine events land before the cache is read again; the second lets
  // the shell act on its invalidated model.
  void Sync() {
    Pump();
    coordinator_->window_cache().Refresh(engine_.get(), window_);
    shell_->InvalidateModel();
    Pump();
  }
  ixo_framework::TabId OpenTab(const std::string& url) {
    ixo_framework::TabId tab = 0;
    engine_->OpenTab(&tab, window_, url.c_str());
    Sync();
    return tab;
  }
  const ixo_engine::IxoStandInFramework::WindowModel& Engine() const {
    return *engine_->FindWindow(window_);
  }
  // Returns 0 when the window has no tabs. Otherwise the engine's active index must lie within the
  // list, as it is used unclamped.
  ixo_framework::TabId ActiveTab() const {
    const auto& w = Engine();
    return w.tabs.empty() ? 0 : w.tabs[w.active].id;
  }
  // The condition is tested once more after the loop, so it may run again after it has held and
  // must bear repeating.
  bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms = 4000) {
    const ULONGLONG until = GetTickCount64() + ms;
    while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
    return done();
  }
  // Keys as a person presses them, into the focused window.
  void Keys(const std::wstring& chord) { ASSERT_TRUE(ixo_test::SendInputAndWait(L"key " + chord)); }
  void Type(const std::wstring& text) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 30 '" + text + L"'"));
  }
  std::wstring At(POINT client) const {
    ClientToScreen(shell_->window_handle(), &client);
    return std::to_wstring(client.x) + L" " + std::to_wstring(client.y);
  }
  void ScreenshotWindow(const wchar_t* name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
    RECT area{};
    GetWindowRect(shell_->window_handle(), &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }
  // The Space's bookmarks as a fresh store reads them from the database file.
  std::vector<LocalStoreTabRow> StoredFolder(const std::string& folder) {
    LocalStore store(LocalStoreHooks{UnixTimeMs, nullptr});
    EXPECT_EQ(store.Open(coordinator_->local_store().directory()), 0);
    return ListFolderRows(store, "Default", "work", folder, RowFaviconForm::kNone);
  }
  std::vector<std::string> StoredTitles(const std::string& folder) {
    std::vector<std::string> titles;
    for (const LocalStoreTabRow& row : StoredFolder(folder)) titles.push_back(row.title);
    return titles;
  }

  IxoShellWindow* shell_ = nullptr;  // Owned by the coordinator.
  ixo_framework::WindowId window_ = 0;
  IxoBuiltInKeyboardHook keys_;
};

}  // namespace ixo_client
