// The hidden sidebar's floating panel brought out as a person does it: a real
// click on the top bar's toggle hides the docked sidebar, the pointer rests
// at the window's left edge until the panel has slid in, then moves onto it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_floating_sidebar.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"

namespace ixo_client {

// The panel; null, with a failure added, when any step failed.
inline HWND HideSidebarAndRevealPanel(IxoShellWindow* shell) {
  const HWND window = shell->window_handle();
  IxoShellWindowHosts& hosts = *shell->hosts();
  auto at = [](POINT client, HWND from) {
    ClientToScreen(from, &client);
    return std::to_wstring(client.x) + L" " + std::to_wstring(client.y);
  };
  const RECT toggle = hosts.ComputeLayout(false).sidebarToggle;
  const POINT middle{(toggle.left + toggle.right) / 2, (toggle.top + toggle.bottom) / 2};
  if (toggle.right <= toggle.left || toggle.bottom <= toggle.top ||
      !ixo_test::RunXdotool(L"mousemove " + at(middle, window) + L" click 1") ||
      !ixo_test::PumpMessagesUntil([&] { return hosts.sidebar_hidden(); }, 2000)) {
    ADD_FAILURE() << "the toggle did not hide the sidebar";
    return nullptr;
  }
  HWND panel = hosts.floating().window();
  RECT client{};
  GetClientRect(window, &client);
  if (!panel || !ixo_test::RunXdotool(L"mousemove " + at({2, client.bottom / 2}, window)) ||
      !ixo_test::PumpMessagesUntil(
          [&] { return hosts.floating().revealed() && !hosts.floating().sliding(); }, 3000)) {
    ADD_FAILURE() << "the panel did not slide in";
    return nullptr;
  }
  RECT area{};
  GetClientRect(panel, &area);
  if (!ixo_test::SendInputAndWait(L"mousemove " + at({area.right / 2, 12}, panel)) ||
      !ixo_test::WaitForPainted(window)) {
    ADD_FAILURE() << "the pointer did not come onto the panel";
    return nullptr;
  }
  return panel;
}

}  // namespace ixo_client
