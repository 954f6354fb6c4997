// Screenshots of the shell menus as a user sees them, opened by a real right
// click in a test window; the PNGs are written beside the test executable.
#include <gtest/gtest.h>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_menu_model.h"
#include "ixo_menus_test_window.h"
#include "ixo_tab_menu.h"

namespace ixo_client {
namespace {

// Opens `items` at a real right click, saves the popup and dismisses it.
bool ScreenshotAtRightClick(const std::vector<IxoMenuItem>& items, const std::wstring& name,
                            IxoMenuPick* pick) {
  MenusTestWindow window(520, 420);
  window.ShowInFront();
  PumpPending();
  bool saved = false;
  bool shown = false;
  window.rightClick = [&](POINT client) {
    POINT screen = client;
    ClientToScreen(window.hwnd(), &screen);
    window.After(350, [&] {
      HWND popup = FindWindowW(L"#32768", nullptr);
      RECT area{};
      if (popup && GetWindowRect(popup, &area)) {
        saved = ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name);
      }
      EndMenu();  // Dismissal is not what is checked here; a key could be lost.
    });
    IxoMenuAnchor anchor{window.hwnd(), screen.x, screen.y, TPM_RIGHTBUTTON, &window.palette};
    *pick = ShowMenuModel(items, anchor);
    shown = true;
  };
  POINT target{40, 30};
  ClientToScreen(window.hwnd(), &target);
  if (!ixo_test::RunXdotool(L"mousemove " + std::to_wstring(target.x) + L" " +
                            std::to_wstring(target.y) + L" click 3")) {
    return false;
  }
  const ULONGLONG until = GetTickCount64() + 5000;
  while (!shown && GetTickCount64() < until) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    PumpPending();
  }
  return shown && saved;
}

TEST(IxoMenusScreenshotTest, TabMenuOfAPlainTab) {
  TabMenuState state;
  state.mediaState = 1;
  state.foldersAllowed = true;
  state.folderChoices = {{"f1", L"Reading & Research", L"", L"", L""}};
  state.spaceChoices = {{"s2", L"Home", L"", L"", L""}};
  state.groupChoices = {{"g2", L"Travel", L"", L"", L""}};
  state.closeFlags = {true, false, true, false};
  IxoMenuPick pick;
  const std::wstring path = ixo_test::ExeDir() + L"\\ixo_tab_menu.png";
  DeleteFileW(path.c_str());
  EXPECT_TRUE(ScreenshotAtRightClick(BuildTabMenu(state), L"ixo_tab_menu.png", &pick));
  EXPECT_TRUE(pick.id.empty());
  EXPECT_TRUE(ixo_test::FileExists(path));
}

TEST(IxoMenusScreenshotTest, TabMenuOfAFourPaneSplit) {
  TabMenuState state;
  state.isSplit = true;
  state.paneCount = 4;
  state.activePane = 1;
  state.mediaState = 2;
  state.inGroup = true;
  state.closeFlags = {true, true, true, true};
  IxoMenuPick pick;
  EXPECT_TRUE(ScreenshotAtRightClick(BuildTabMenu(state), L"ixo_tab_menu_split.png", &pick));
  EXPECT_TRUE(pick.id.empty());
}

}  // namespace
}  // namespace ixo_client
