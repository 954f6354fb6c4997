#include <gtest/gtest.h>

#include <string>

#include "ixo_shell_window.h"
#include "ixo_shell_window_fixture.h"

namespace ixo_client {
namespace {

class ShellGesturesTest : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    services_.spaces = {"space-a", "space-b", "space-c"};
  }
  void Make(bool incognito = false) {
    MakeShellWithSpaces(services_.spaces, [this, incognito](ShellWindowParams* p) {
      p->services = services_.Services();
      p->incognito = incognito;
    });
    SetClientSize(1200, 800);
    shell_->PresentSpace("space-b");
  }
  POINT InSidebar() {
    IxoShellLayout layout;
    shell_->ComputeLayout(&layout, false);
    return POINT{(layout.sidebar.left + layout.sidebar.right) / 2,
                 layout.sidebar.top + (layout.sidebar.bottom - layout.sidebar.top) / 3};
  }
  POINT InPage() {
    const RECT content = shell_->content_rect();
    return POINT{(content.left + content.right) / 2, (content.top + content.bottom) / 2};
  }
  void SideButton(POINT client, bool forward) {
    PostMessageW(shell_->window_handle(), WM_XBUTTONDOWN,
                 MAKEWPARAM(0, forward ? XBUTTON2 : XBUTTON1), MAKELPARAM(client.x, client.y));
    Pump();
  }
  void Wheel(UINT msg, POINT client, int delta, WORD keys) {
    POINT screen = client;
    ClientToScreen(shell_->window_handle(), &screen);
    PostMessageW(shell_->window_handle(), msg, MAKEWPARAM(keys, static_cast<WORD>(delta)),
                 MAKELPARAM(screen.x, screen.y));
    Pump();
  }
  std::string Current() { return shell_->CurrentSpaceId(); }
};

TEST_F(ShellGesturesTest, SideButtonsOverTheSidebarStepThroughTheSpacesWithoutWrapping) {
  Make();
  SideButton(InSidebar(), true);
  EXPECT_EQ(Current(), "space-c");
  // At the end of the list nothing wraps round.
  SideButton(InSidebar(), true);
  EXPECT_EQ(Current(), "space-c");
  SideButton(InSidebar(), false);
  EXPECT_EQ(Current(), "space-b");
  // Over the page the buttons are the page's.
  SideButton(InPage(), false);
  EXPECT_EQ(Current(), "space-b");
  EXPECT_TRUE(shell_->OnSideButton(InPage(), false, /*anywhere=*/true));
  EXPECT_EQ(Current(), "space-a");
  EXPECT_TRUE(shell_->SwitchSpaceBy(-1));
  EXPECT_EQ(Current(), "space-a");
  // The comfortable layout has no sidebar to press over.
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  EXPECT_FALSE(shell_->OnSideButton(POINT{10, 300}, true, true));
  EXPECT_EQ(Current(), "space-a");
}

TEST_F(ShellGesturesTest, ShiftWheelSwitchesOnceAWholeNotchHasTurnedOneWay) {
  Make();
  const POINT p = InSidebar();
  Wheel(WM_MOUSEWHEEL, p, 60, MK_SHIFT);
  EXPECT_EQ(Current(), "space-b");
  Wheel(WM_MOUSEWHEEL, p, 60, MK_SHIFT);
  EXPECT_EQ(Current(), "space-a");  // away from the user: the previous Space
  // Half a notch each way: the count restarts and nothing switches.
  Wheel(WM_MOUSEWHEEL, p, -60, MK_SHIFT);
  Wheel(WM_MOUSEWHEEL, p, 60, MK_SHIFT);
  Wheel(WM_MOUSEWHEEL, p, -60, MK_SHIFT);
  EXPECT_EQ(Current(), "space-a");
  Wheel(WM_MOUSEWHEEL, p, -60, MK_SHIFT);
  EXPECT_EQ(Current(), "space-b");
  // Without Shift alone, or over the page, the wheel scrolls.
  Wheel(WM_MOUSEWHEEL, p, -120, MK_SHIFT | MK_CONTROL);
  Wheel(WM_MOUSEWHEEL, p, -120, 0);
  Wheel(WM_MOUSEWHEEL, InPage(), -120, MK_SHIFT);
  EXPECT_EQ(Current(), "space-b");
}

TEST_F(ShellGesturesTest, ASidewaysSwipeSwitchesOncePerGesture) {
  Make();
  const POINT p = InSidebar();
  for (int i = 0; i < 6; ++i) Wheel(WM_MOUSEHWHEEL, p, 40, 0);
  EXPECT_EQ(Current(), "space-c");
  Sleep(200);  // the gesture ends
  for (int i = 0; i < 6; ++i) Wheel(WM_MOUSEHWHEEL, p, -40, 0);
  EXPECT_EQ(Current(), "space-b");
  Sleep(200);
  // A gesture that starts vertically never becomes a Space swipe.
  Wheel(WM_MOUSEWHEEL, p, -40, 0);
  for (int i = 0; i < 6; ++i) Wheel(WM_MOUSEHWHEEL, p, -40, 0);
  EXPECT_EQ(Current(), "space-b");
}

TEST_F(ShellGesturesTest, AnIncognitoWindowNeverSwitchesByGesture) {
  Make(/*incognito=*/true);
  const POINT p = InSidebar();
  SideButton(p, true);
  Wheel(WM_MOUSEWHEEL, p, 120, MK_SHIFT);
  for (int i = 0; i < 6; ++i) Wheel(WM_MOUSEHWHEEL, p, 40, 0);
  EXPECT_EQ(Current(), "space-b");
  EXPECT_FALSE(shell_->SwitchSpaceBy(1));
}

}  // namespace
}  // namespace ixo_client
