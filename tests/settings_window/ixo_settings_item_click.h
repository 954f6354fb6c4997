// A real click on an item of the settings window, as a person makes it.
#pragma once

#include <windows.h>

#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_settings_window.h"

namespace ixo_client {

// A real click at the middle of the item, the page first scrolled with the
// wheel until the item is inside the window.
inline bool ClickSettingsItem(IxoSettingsWindow* w, const IxoSettingsWindow::Item& start) {
  if (!w) return false;
  // Copied first: the pump below may rebuild the items `start` belongs to.
  const std::string command = start.command;
  const std::string arg = start.arg;
  const int value = start.value;
  const uint32_t kind = start.kind;
  SetForegroundWindow(w->Hwnd());
  EXPECT_TRUE(ixo_test::WaitForForeground(w->Hwnd()));
  auto again = [&]() -> const IxoSettingsWindow::Item* {
    for (const IxoSettingsWindow::Item& item : w->items()) {
      if (item.kind == kind && item.command == command && item.arg == arg &&
          item.value == value) {
        return &item;
      }
    }
    return nullptr;
  };
  RECT client{};
  GetClientRect(w->Hwnd(), &client);
  for (int i = 0; i < 40; ++i) {
    const IxoSettingsWindow::Item* now = again();
    if (!now) return false;
    // The rail (the account card at 40 among it) never scrolls.
    if (now->rect.bottom + 8 < client.bottom && now->rect.top >= 40) break;
    POINT middle{client.right / 2, client.bottom / 2};
    ClientToScreen(w->Hwnd(), &middle);
    EXPECT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(middle.x) + L" " +
                                           std::to_wstring(middle.y) + L" click " +
                                           (now->rect.top <= 40 ? L"4" : L"5")));
    // A notch glides; the item is looked for once it rests.
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] { return w->AutomationState().find("\"gliding\":false") != std::string::npos; },
        "the page's glide to end"));
  }
  const IxoSettingsWindow::Item* found = again();
  if (!found) return false;
  const IxoSettingsWindow::Item item = *found;
  POINT p{(item.rect.left + item.rect.right) / 2, (item.rect.top + item.rect.bottom) / 2};
  ClientToScreen(w->Hwnd(), &p);
  const ::testing::AssertionResult sent = ixo_test::SendInputAndWait(
      L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y) + L" click 1");
  EXPECT_TRUE(sent);
  return static_cast<bool>(sent);
}

}  // namespace ixo_client
