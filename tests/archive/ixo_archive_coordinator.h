// The coordinator with this build's own neighbours (the real tab archive
// among them) on the stand-in engine, its engine windows shown so that
// screenshots see the pages, and a user window hosted in a real shell window.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "common/ixo_screen_capture.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_shell_window.h"
#include "ixo_tab_archive.h"

namespace ixo_client {

class ArchiveCoordinator : public BuiltInCoordinator {
 public:
  explicit ArchiveCoordinator(const std::function<void(const std::wstring&)>& prepare = nullptr)
      : BuiltInCoordinator(ixo_engine::IxoStandInFramework::Options(), prepare) {}
  // The client's monotonic clock is the test's; timers stay real.
  explicit ArchiveCoordinator(std::function<uint64_t()> tick_clock)
      : BuiltInCoordinator(ixo_engine::IxoStandInFramework::Options(), std::move(tick_clock)) {}
  // The engine makes its windows hidden, for its shell window to show: a
  // Space's new browser takes the foreground from nothing, a popover included.
  struct HiddenEngineWindowsTag {};
  explicit ArchiveCoordinator(HiddenEngineWindowsTag)
      : BuiltInCoordinator(HiddenEngineWindows()) {}

  // Where the account's databases live.
  static std::wstring AccountDb(const std::wstring& user_data) {
    return user_data + L"\\Ixo\\users\\default-account-id\\localDB";
  }

  IxoTabArchive* archive() {
    return dynamic_cast<IxoTabArchive*>(&coordinator().services().tab_archive());
  }

  IxoShellWindow* OpenShellWindow(ixo_framework::WindowId* window,
                                  const std::string& url = "https://page.test/") {
    *window = engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Page", url);
    IxoShellWindow* shell = nullptr;
    const bool shown = PumpUntil(
        [&] {
          shell = dynamic_cast<IxoShellWindow*>(coordinator().shell_table().FindByKey(*window));
          return shell && IsWindowVisible(shell->window_handle());
        },
        10000);
    EXPECT_TRUE(shown) << "the shell window never showed";
    return shell;
  }

  ixo_framework::TabId OpenTab(ixo_framework::WindowId window, const std::string& url) {
    ixo_framework::TabId tab = 0;
    engine().OpenTab(&tab, window, url.c_str());
    EXPECT_TRUE(PumpUntil([&] { return FindTab(window, tab) != nullptr; }, 10000))
        << "tab " << tab << " never reached the window's snapshot";
    return tab;
  }

  const ixo_framework::WindowSnapshot* Snapshot(ixo_framework::WindowId window) {
    return coordinator().window_cache().Find(window);
  }

  const ixo_framework::WindowSnapshotTab* FindTab(ixo_framework::WindowId window,
                                                  ixo_framework::TabId tab) {
    const ixo_framework::WindowSnapshot* snapshot = Snapshot(window);
    if (!snapshot) return nullptr;
    for (const ixo_framework::WindowSnapshotTab& t : snapshot->tabs) {
      if (t.tab_id == tab) return &t;
    }
    return nullptr;
  }

  // Activates `tab` and waits until the window's snapshot shows it active.
  bool ActivateTab(ixo_framework::WindowId window, ixo_framework::TabId tab) {
    if (!engine().ActivateTab(window, tab)) return false;
    return PumpUntil(
        [&] {
          const ixo_framework::WindowSnapshotTab* t = FindTab(window, tab);
          return t && t->active;
        },
        10000);
  }

  // Pumps until `done` holds or `ms` passed; answers `done`.
  static bool PumpUntil(const std::function<bool()>& done, int ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
    return done();
  }
};

}  // namespace ixo_client
