// A real drag over the long tab list of a shell window made from the
// coordinator's parameters: resting near an edge of the list scrolls it that
// way, leaving the band stops it, the window reports the drag and its drop
// target meanwhile, and the release ends both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_menus_fixture.h"
#include "ixo_json_value.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_sidebar_view_probe.h"
#include "ixo_sidebar_test_waits.h"

namespace ixo_client {
namespace {

class IxoCoordinatorSidebarDragScrollTest : public IxoCoordinatorShellMenusTest {
 protected:
  IxoSidebarViewAccess* View() { return shell_->hosts()->sidebar_view(); }
  void Xdo(const std::wstring& command) {
    ASSERT_TRUE(ixo_test::RunXdotool(command)) << command;
  }
  void MoveTo(POINT client) {
    ClientToScreen(shell_->window_handle(), &client);
    Xdo(L"mousemove " + std::to_wstring(client.x) + L" " + std::to_wstring(client.y));
    ASSERT_TRUE(PumpUntilPointerRests(shell_->window_handle(), client)) << "the pointer moves";
  }
  int ListScroll() { return SidebarListScroll(View()); }
  // The visible row nearest to `y`.
  RECT RowNear(int y) {
    RECT best{};
    for (const auto& row : View()->TabRows()) {
      if (IsRectEmpty(&row.rect)) continue;
      if (IsRectEmpty(&best) || std::abs((row.rect.top + row.rect.bottom) / 2 - y) <
                                    std::abs((best.top + best.bottom) / 2 - y)) {
        best = row.rect;
      }
    }
    return best;
  }
  bool PumpUntilScroll(int wanted, int ms) {
    return ixo_test::PumpMessagesUntil([&] { return ListScroll() == wanted; }, ms);
  }
  void Screenshot(const std::wstring& name) {
    RECT screen{};
    GetWindowRect(shell_->window_handle(), &screen);
    ASSERT_TRUE(ixo_test::SaveScreenAreaPng(screen, nullptr, ixo_test::ExeDir() + L"\\" + name,
                                            nullptr, POINT{}));
  }
};

TEST_F(IxoCoordinatorSidebarDragScrollTest, ADragRestingNearAnEdgeOfALongListScrollsIt) {
  MakeShell();
  for (int i = 1; i < 40; ++i) OpenTab("https://site" + std::to_string(i) + ".example/");
  Sync();
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return View() && View()->TabRows().size() >= 40 && NothingLeftToPaint(shell_->window_handle()); },
      10000))
      << "the sidebar lists the forty tabs";
  ASSERT_NE(View(), nullptr);
  ASSERT_GE(ListScroll(), 0) << "not the product's sidebar view";
  ASSERT_GE(View()->TabRows().size(), 40u);
  IxoSidebarRects rects = shell_->hosts()->sidebar_host().SidebarRects();
  ASSERT_GT(rects.tabsLimit, rects.tabsTop);
  const int middle = (rects.tabsTop + rects.tabsLimit) / 2;
  const RECT pressed = RowNear(middle);
  ASSERT_FALSE(IsRectEmpty(&pressed));
  const int x = pressed.left + (pressed.right - pressed.left) / 3;
  const int start = ListScroll();
  ASSERT_GT(start, 0) << "the newest tab was brought into view at the list's end";

  // Press a row in the middle and drag it a little: no band yet.
  MoveTo({x, (pressed.top + pressed.bottom) / 2});
  Xdo(L"mousedown 1");
  ASSERT_TRUE(PumpUntilButtonDown()) << "the press is handled";
  // A failed check must not leave the button held for the next test.
  struct Release {
    ~Release() { ixo_test::RunXdotool(L"mouseup 1"); }
  } release;
  for (int step = 1; step <= 4; ++step) MoveTo({x, (pressed.top + pressed.bottom) / 2 + step * 6});
  ASSERT_TRUE(View()->IsDragActive());
  {
    // What the window reports of the drag: a tab row over the tab list.
    const base::DictValue drag = shell_->SidebarDragJson();
    const std::string* kind = drag.FindString("kind");
    const std::string* band = drag.FindString("band");
    const std::string* key = drag.FindString("key");
    ASSERT_TRUE(kind && band && key);
    EXPECT_EQ(*kind, "tab");
    EXPECT_EQ(*band, "tabs");
    EXPECT_EQ(key->rfind("tab:", 0), 0u) << *key;
    EXPECT_GE(drag.FindInt("gapSlot").value_or(-1), 0);
    EXPECT_EQ(drag.FindString("dropFolder") ? *drag.FindString("dropFolder") : "?", "");
  }
  // The list's bounds as the drag lays it out.
  rects = shell_->hosts()->sidebar_host().SidebarRects();
  // The list is to stay: the scroll steps in the animator's frames, so a few
  // of them past the resting pointer show a wrong one.
  ASSERT_TRUE(PumpUntilAnimatorRan(shell_->window_handle(), 1, 3)) << "the animator ran no frame";
  EXPECT_EQ(ListScroll(), start) << "the middle of the list is outside the bands";

  // Resting in the top band scrolls up to the start of the list and stops there.
  MoveTo({x, rects.tabsTop + 4});
  EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] { return ListScroll() < start; }, 10000))
      << "resting in the top band scrolls the list up";
  EXPECT_LT(ListScroll(), start) << "resting in the top band scrolls the list up";
  ASSERT_TRUE(PumpUntilScroll(0, 6000)) << "scroll " << ListScroll();
  // The list is to stop at its start: frames of the scroll's animation past it
  // show it does not go on.
  ASSERT_TRUE(PumpUntilAnimatorRan(shell_->window_handle(), 1, 3)) << "the animator ran no frame";
  EXPECT_EQ(ListScroll(), 0);

  // Back in the middle the list stays where it is.
  MoveTo({x, middle});
  const int settled = ListScroll();
  // The list is to stay: frames of the animator past the resting pointer
  // show a scroll that goes on.
  ASSERT_TRUE(PumpUntilAnimatorRan(shell_->window_handle(), 1, 3)) << "the animator ran no frame";
  EXPECT_EQ(ListScroll(), settled) << "outside the bands the scroll stops";
  EXPECT_FALSE(SidebarAutoScrolling(View()));

  // The bottom band scrolls down again.
  MoveTo({x, rects.tabsLimit - 4});
  EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] { return ListScroll() > settled; }, 10000))
      << "resting in the bottom band scrolls the list down";
  EXPECT_GT(ListScroll(), settled) << "resting in the bottom band scrolls the list down";
  Screenshot(L"coordinator_sidebar_drag_scroll.png");
  Xdo(L"mouseup 1");
  ASSERT_TRUE(PumpUntilButtonUp()) << "the release is handled";
  EXPECT_FALSE(View()->IsDragActive());
  EXPECT_TRUE(shell_->SidebarDragJson().empty()) << "no drag, nothing reported";
  EXPECT_FALSE(shell_->SidebarRowsJson().empty());
  const int dropped = ListScroll();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // The scroll steps in the animator's frames: a few of them past the release
  // show it stopped.
  ASSERT_TRUE(PumpUntilAnimatorRan(shell_->window_handle(), 1, 3)) << "the animator ran no frame";
  EXPECT_EQ(ListScroll(), dropped) << "the release stops the scroll";
  EXPECT_FALSE(SidebarAutoScrolling(View()));
}

}  // namespace
}  // namespace ixo_client
