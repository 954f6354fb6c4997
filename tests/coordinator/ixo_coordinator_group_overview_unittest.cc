// A double click on a tab group's header in the vertical sidebar of a shell
// window the coordinator made opens the group's overview over the page, and
// the header is outlined while it is open.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_group_overview.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"

namespace ixo_client {
namespace {

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

// The pixels of a screen rectangle, row by row.
std::vector<COLORREF> Pixels(const RECT& r) {
  std::vector<COLORREF> out;
  HDC dc = GetDC(nullptr);
  for (int y = r.top; y < r.bottom; y += 1) {
    for (int x = r.left; x < r.right; x += 3) out.push_back(GetPixel(dc, x, y));
  }
  ReleaseDC(nullptr, dc);
  return out;
}

TEST(CoordinatorGroupOverviewTest, ADoubleClickOnAGroupHeaderOpensItsOverviewAndOutlinesIt) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  auto& engine = built.engine();
  const ixo_framework::WindowId window = engine.OpenWindowForTesting(
      ixo_framework::kUser, "Default", "", "https://one.example/");
  ASSERT_GT(window, 0);
  IxoShellWindow* shell = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] {
        shell = dynamic_cast<IxoShellWindow*>(built.coordinator().shell_table().FindByKey(window));
        return shell != nullptr;
      },
      5000));
  HWND hwnd = shell->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  shell->SetLayoutMode(kIxoShellLayoutBalanced);
  ixo_framework::TabId second = 0, third = 0;
  engine.OpenTab(&second, window, "https://two.example/");
  engine.OpenTab(&third, window, "https://three.example/");
  const auto& tabs = engine.FindWindow(window)->tabs;
  ASSERT_EQ(tabs.size(), 3u);
  const std::string ids = "[" + std::to_string(tabs[0].id) + "," + std::to_string(second) + "]";
  const char* made = engine.CreateTabGroup(window, ids.c_str());
  ASSERT_NE(made, nullptr);
  const std::string group = made;
  IxoSidebarViewAccess* view = shell->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(PumpUntil(
      [&] {
        shell->InvalidateModel();
        view->Refresh();
        return !view->GroupHeaders().empty();
      },
      5000))
      << "the sidebar lists the group";
  ixo_test::PumpMessagesFor(300);
  SidebarGroupHeaderInfo header = view->GroupHeaders().front();
  ASSERT_EQ(header.groupId, group);
  RECT screen = header.rect;
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&screen), 2);
  EXPECT_FALSE(IsGroupOverviewOpen());

  const POINT at{screen.left + (screen.right - screen.left) * 2 / 3,
                 (screen.top + screen.bottom) / 2};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                   std::to_wstring(at.y) + L" click --repeat 2 --delay 80 1"));
  ASSERT_TRUE(PumpUntil(IsGroupOverviewOpen, 3000)) << "the double click opens the overview";
  EXPECT_EQ(OpenGroupOverviewGroupId(), group);
  IxoGroupOverview* overview = OpenGroupOverview();
  ASSERT_NE(overview, nullptr);
  EXPECT_EQ(overview->cards().size(), 3u) << "two tabs of the group and the add card";
  ixo_test::PumpMessagesFor(400);
  // The header (wherever the two presses left it) is outlined now.
  header = view->GroupHeaders().front();
  screen = header.rect;
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&screen), 2);
  UpdateWindow(hwnd);
  const std::vector<COLORREF> outlined = Pixels(screen);
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\coordinator_group_dblclick.png"));

  // Escape closes it and the outline goes.
  SetFocus(overview->Hwnd());
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  EXPECT_TRUE(PumpUntil([] { return !IsGroupOverviewOpen(); }, 3000));
  ixo_test::PumpMessagesFor(300);
  UpdateWindow(hwnd);
  ASSERT_FALSE(view->GroupHeaders().empty());
  EXPECT_TRUE(EqualRect(&view->GroupHeaders().front().rect, &header.rect));
  EXPECT_NE(Pixels(screen), outlined) << "the header loses its outline with the overview";
  ixo_test::RunXdotool(L"mousemove 1 1");
}

}  // namespace
}  // namespace ixo_client
