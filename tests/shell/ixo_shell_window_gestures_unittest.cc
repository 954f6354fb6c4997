#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/ixo_screen_capture.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_space_manager.h"
#include "ixo_spaces_strip.h"
#include "ixo_shell_window_fixture.h"

namespace ixo_client {
namespace {

// The Spaces the window's strip shows, the same as the window's list.
struct StripSpaces final : IxoSpacesHost {
  std::vector<SpaceListEntry> entries;
  std::vector<SpaceListEntry> ListSpaces() override { return entries; }
  std::string SpaceThemeId(const std::string&) override { return {}; }
  std::vector<std::string> ListProfiles() override { return {"Default\tPersonal"}; }
  std::string CreateSpaceAndSwitch(int64_t, const NewSpaceRequest&, const std::string&) override {
    return {};
  }
};

struct StripAppearance final : IxoAppearanceSource {
  int32_t LayoutMode() override { return 1; }
  std::string CurrentThemeId() override { return "pure"; }
  int32_t AppearanceChoice() override { return 1; }
  int32_t Saturation() override { return 50; }
};

class ShellGesturesTest : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    services_.spaces = {"space-a", "space-b", "space-c"};
  }
  void Make(bool incognito = false, bool strip = false) {
    for (const std::string& id : services_.spaces) {
      SpaceListEntry entry;
      entry.id = id;
      entry.name = id;
      strip_spaces_.entries.push_back(entry);
    }
    MakeShellWithSpaces(services_.spaces, [this, incognito, strip](ShellWindowParams* p) {
      p->services = services_.Services();
      p->incognito = incognito;
      if (strip) {
        p->spaces = &strip_spaces_;
        p->appearance = &strip_appearance_;
      }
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
  StripSpaces strip_spaces_;
  StripAppearance strip_appearance_;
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

// While the strip still carries a switch through, no gesture starts another:
// each is sent straight to the window, so nothing of the switch runs between.
TEST_F(ShellGesturesTest, NoGestureStartsASecondSwitchWhileTheStripSwitches) {
  Make(/*incognito=*/false, /*strip=*/true);
  const POINT p = InSidebar();
  HWND h = shell_->window_handle();
  const auto send_wheel = [&](UINT msg, int delta, WORD keys) {
    POINT screen = p;
    ClientToScreen(h, &screen);
    SendMessageW(h, msg, MAKEWPARAM(keys, static_cast<WORD>(delta)),
                 MAKELPARAM(screen.x, screen.y));
  };
  const struct {
    const char* gesture;
    std::function<void()> back;
  } cases[] = {
      {"side button",
       [&] { SendMessageW(h, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON1), MAKELPARAM(p.x, p.y)); }},
      {"Shift+wheel", [&] { send_wheel(WM_MOUSEWHEEL, 120, MK_SHIFT); }},
      {"swipe",
       [&] {
         for (int i = 0; i < 6; ++i) send_wheel(WM_MOUSEHWHEEL, -40, 0);
       }},
  };
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  const auto settled = [&] { return strip->swapStart() == 0 && !strip->commitPending(); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gesture);
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(settled, 5000));
    ASSERT_EQ(Current(), "space-b");
    SendMessageW(h, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON2), MAKELPARAM(p.x, p.y));
    ASSERT_EQ(Current(), "space-c");
    ASSERT_FALSE(settled()) << "the strip carries the switch through";
    c.back();
    EXPECT_EQ(Current(), "space-c") << "a second switch started during the first";
    EXPECT_FALSE(shell_->SwitchSpaceBy(-1));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(settled, 5000));
    shell_->PresentSpace("space-b");
  }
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
