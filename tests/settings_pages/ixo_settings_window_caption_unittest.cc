// The settings window the application menu's Settings opens, with the real
// pointer resting on one of its caption buttons: the button stays lit while
// the page under it is rebuilt (another section shown), since the page's own
// hover refresh leaves a pointer on the caption to the caption.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "ixo_coordinator_app_menu_click.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_settings_window.h"
#include "ixo_settings_window_service.h"

namespace ixo_client {
namespace {

int Distance(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
         std::abs(GetBValue(a) - GetBValue(b));
}

class SettingsCaptionHoverTest : public CoordinatorWorkShellTest {
 protected:
  void TearDown() override {
    (void)ixo_test::RunXdotool(L"mousemove 1 1");
    CoordinatorWorkShellTest::TearDown();
  }
  IxoSettingsWindowService& Service() {
    return static_cast<IxoSettingsWindowService&>(coordinator_->services().settings_window());
  }
};

TEST_F(SettingsCaptionHoverTest, ARestingPointerKeepsACaptionButtonLitWhileThePageIsRebuilt) {
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  ClickAppMenuCommand(shell_, 1002);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return Service().window() && ixo_test::IsShownWhole(Service().window()->Hwnd()); },
      "the settings window to show"));
  IxoSettingsWindow* settings = Service().window();
  const HWND hwnd = settings->Hwnd();
  SetWindowPos(hwnd, HWND_TOP, 60, 20, 1000, 700, SWP_SHOWWINDOW);
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));

  struct ButtonCase {
    const char* name;
    int kind;  // As the frame's button rectangles count them.
    int part;
    COLORREF lit;
  };
  const ButtonCase cases[] = {
      {"close", 4, HTCLOSE, RGB(196, 43, 28)},
      {"maximize", 3, HTMAXBUTTON, settings->frame_style().buttonPressed},
  };
  const COLORREF band = settings->frame_style().background;
  const char* sections[] = {"appearance", "general"};
  int shown = 0;
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(Distance(c.lit, band), 24) << "a lit button in the band's colour shows nothing";
    const RECT button = settings->frame().ButtonRect(c.kind);
    ASSERT_FALSE(IsRectEmpty(&button));
    POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    ClientToScreen(hwnd, &at);
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(at.x) + L" " +
                                           std::to_wstring(at.y)));
    ASSERT_TRUE(ixo_test::WaitForState([&] { return settings->frame().hovered_part() == c.part; },
                                       "the pointer to light the button"));
    // The page changes under the still pointer, as the coordinator shows a section.
    const char* section = sections[shown++ % 2];
    Service().ShowSection(section);
    ASSERT_EQ(settings->section(), section);
    ASSERT_TRUE(ixo_test::WaitForInputHandled());
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
    EXPECT_EQ(settings->frame().hovered_part(), c.part) << "the rebuilt page put the button out";
    // A corner of the button, clear of its glyph, shows the lit fill.
    const POINT corner{button.left + 3, button.top + 3};
    EXPECT_LT(Distance(ixo_test::ScreenPixelAt(hwnd, corner), c.lit), 24) << "the button is drawn lit";
  }
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(RECT{60, 20, 1060, 120}, nullptr,
                                          ixo_test::ExeDir() + L"\\settings-caption-hover.png"));
}

}  // namespace
}  // namespace ixo_client
