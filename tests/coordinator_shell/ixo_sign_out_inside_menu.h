// A shell window the coordinator made for a user window of the stand-in
// engine, placed and in front; and a sign-out run from inside an open popup
// menu's loop, where the test's own code cannot run but an account event may
// arrive (or from inside another window's own loop). Once the menu is up and
// has finished flying in, the coordinator signs out; a menu still open well
// after that is closed with Escape so that the test goes on. One run at a time; UI thread.
#pragma once

#include <gtest/gtest.h>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_shell_window.h"
#include "ixo_themed_menu.h"

namespace ixo_client {

// The window "First" of the "Default" profile, in its shell window.
inline void OpenPlacedShell(BuiltInCoordinator& built, ixo_framework::WindowId* window,
                            IxoShellWindow** shell) {
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ASSERT_TRUE(PassSignInGate(coordinator));
  *window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "First",
                                                "https://first.example/");
  ASSERT_GT(*window, 0);
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return coordinator.shell_table().FindByKey(*window) != nullptr; }, 5000));
  *shell = dynamic_cast<IxoShellWindow*>(coordinator.shell_table().FindByKey(*window));
  ASSERT_NE(*shell, nullptr);
  const HWND hwnd = (*shell)->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));
}

struct SignOutInsideMenuRun {
  IxoCoordinator* coordinator = nullptr;
  HMENU menu = nullptr;  // the popup that was open at the sign-out
  // Another window's own loop in place of a popup menu's: how to find that
  // window, which is destroyed (a common dialog cancelled), not escaped, when
  // it stays.
  HWND (*find)() = nullptr;
  HWND window = nullptr;  // the window that was open at the sign-out
  UINT_PTR timer = 0;
  bool signedOut = false;
  bool stayedOpen = false;
  uint64_t deadline = 0;
};
inline SignOutInsideMenuRun g_sign_out_run;

inline void CALLBACK SignOutInsideTheMenu(HWND, UINT, UINT_PTR id, DWORD) {
  SignOutInsideMenuRun& run = g_sign_out_run;
  HWND popup = run.find ? run.find() : FindWindowW(L"#32768", nullptr);
  const bool open = popup && IsWindowVisible(popup);
  if (!run.signedOut) {
    if (!open || (!run.find && IsRevealing(popup))) return;
    run.window = popup;
    if (!run.find) run.menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    run.signedOut = true;
    run.deadline = GetTickCount64() + 3000;
    run.coordinator->SignOut();
    return;
  }
  if (open && GetTickCount64() <= run.deadline) return;
  run.stayedOpen = open;
  KillTimer(nullptr, id);
  run.timer = 0;
  wchar_t name[16] = {};
  if (open && run.find && GetClassNameW(popup, name, 16) && lstrcmpW(name, L"#32770") == 0) {
    // A common dialog ends its own loop on Cancel.
    PostMessageW(popup, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  } else if (open && run.find) {
    DestroyWindow(popup);
  } else if (open) {
    ixo_test::RunXdotool(L"key Escape");
  }
}

// Resets the run for `coordinator`; the input that opens the menu comes next.
inline void ArmSignOutInsideMenu(IxoCoordinator* coordinator) {
  g_sign_out_run = SignOutInsideMenuRun{};
  g_sign_out_run.coordinator = coordinator;
  g_sign_out_run.timer = SetTimer(nullptr, 0, 50, &SignOutInsideTheMenu);
}

// A timer left by a menu that never opened would sign out in a later test.
inline void DisarmSignOutInsideMenu() {
  if (g_sign_out_run.timer) KillTimer(nullptr, g_sign_out_run.timer);
  g_sign_out_run = SignOutInsideMenuRun{};
}

// Signed out, and no popup menu shows any more.
inline bool SignedOutAndMenuGone() {
  const HWND popup = FindWindowW(L"#32768", nullptr);
  return g_sign_out_run.signedOut && (!popup || !IsWindowVisible(popup));
}

}  // namespace ixo_client
