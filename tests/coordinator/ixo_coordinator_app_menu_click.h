// The application menu of a real shell window, driven by real input.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "common/ixo_popup_watch.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_menu.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"

namespace ixo_client {

// Whether `menu` is open on screen (its own popup window shown).
inline bool MenuIsOpen(HMENU menu) {
  for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w;
       w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
    if (IsWindowVisible(w) && reinterpret_cast<HMENU>(SendMessageW(w, MN_GETHMENU, 0, 0)) == menu)
      return true;
  }
  return false;
}

// Waits on the menu's own thread's behalf (from the user thread) for `done`.
inline bool WaitFromUserThread(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) Sleep(30);
  return done();
}

// The position of the item labelled `label` in `menu`; -1 when none.
inline int IndexOfLabel(HMENU menu, const std::wstring& label) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    const MenuItemData* item = MenuItemDataAt(menu, i);
    if (item && item->label == label) return i;
  }
  return -1;
}

// Opens `shell`'s application menu with a real click on its button and clicks
// the item of `command`; `enabled` (may be null) tells whether it was enabled.
inline void ClickAppMenuCommand(IxoShellWindow* shell, int command, bool* enabled = nullptr) {
  const IxoShellLayout layout = shell->hosts()->ComputeLayout(false);
  POINT at{(layout.appMenu.left + layout.appMenu.right) / 2,
           (layout.appMenu.top + layout.appMenu.bottom) / 2};
  ClientToScreen(shell->window_handle(), &at);
  if (enabled) *enabled = false;
  bool clicked = false;
  ixo_test::PopupWatch watch(6000);
  watch.onOpen = [&](HWND popup) {
    // Clicked once its reveal is over, not a set time after it opened.
    ixo_test::PumpMessagesUntil([&] { return ixo_test::IsShownWhole(popup); }, 5000);
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      if (GetMenuItemID(menu, i) != static_cast<UINT>(command)) continue;
      if (enabled) {
        *enabled = (GetMenuState(menu, i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) == 0;
      }
      RECT item{};
      if (!GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &item)) break;
      clicked = ixo_test::RunXdotool(
          L"mousemove " + std::to_wstring((item.left + item.right) / 2) + L" " +
          std::to_wstring((item.top + item.bottom) / 2) + L" click 1");
      return;
    }
    EndMenu();
  };
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                   std::to_wstring(at.y) + L" click 1"));
  const ULONGLONG until = GetTickCount64() + 6000;
  while ((watch.openings() == 0 || watch.open()) && GetTickCount64() < until) {
    ixo_test::PumpMessagesFor(20);
  }
  ASSERT_EQ(watch.openings(), 1);
  ASSERT_TRUE(clicked) << command;
}

// Runs `open`, which opens a popup menu with a real click, and clicks the
// menu's item labelled `label` (the text before any tab) for real. False when
// no menu opened or it has no such item; `seen` (may be null) gets the
// labels the menu had.
inline bool PickFromPopup(const std::function<bool()>& open, const std::wstring& label,
                          std::wstring* seen = nullptr) {
  bool picked = false;
  ixo_test::PopupWatch watch(6000);
  watch.onOpen = [&](HWND popup) {
    ixo_test::PumpMessagesUntil([&] { return ixo_test::IsShownWhole(popup); }, 5000);
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      const MenuItemData* data = MenuItemDataAt(menu, i);
      const std::wstring shown = data ? data->label.substr(0, data->label.find(L'\t')) : L"?";
      if (seen) *seen += shown + L"|";
      RECT item{};
      if (shown != label || !GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &item)) {
        continue;
      }
      picked = ixo_test::RunXdotool(L"mousemove " + std::to_wstring((item.left + item.right) / 2) +
                                    L" " + std::to_wstring((item.top + item.bottom) / 2) +
                                    L" click 1");
      return;
    }
    EndMenu();
  };
  if (!open()) return false;
  const ULONGLONG until = GetTickCount64() + 6000;
  while ((watch.openings() == 0 || watch.open()) && GetTickCount64() < until) {
    ixo_test::PumpMessagesFor(20);
  }
  return picked;
}

}  // namespace ixo_client
