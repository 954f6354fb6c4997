// The colours of a shell window the coordinator made over the stand-in
// engine: in the dark appearance the address field is painted in dark
// colours, and an internal page takes the theme of the Space it shows in.
// Pixels are read off the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_appearance.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_theme.h"

namespace ixo_client {
namespace {

// The colour the screen shows at a client point of a window.
COLORREF ScreenColourAt(HWND window, POINT client) {
  ClientToScreen(window, &client);
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, client.x, client.y);
  ReleaseDC(nullptr, screen);
  return c;
}

double Luminance(COLORREF c) {
  return 0.2126 * GetRValue(c) + 0.7152 * GetGValue(c) + 0.0722 * GetBValue(c);
}

class IxoShellSpaceThemeTest : public IxoCoordinatorRealShellTest {
 protected:
  void SetUp() override {
    IxoCoordinatorRealShellTest::SetUp();
    MakeShell();
  }
};

TEST_F(IxoShellSpaceThemeTest, SwitchedToTheDarkAppearanceTheAddressFieldIsDark) {
  IxoOmniboxSessionAccess* session = shell_->omnibox_session();
  ASSERT_NE(session, nullptr);
  HWND field = session->MainField();
  ASSERT_TRUE(field && IsWindowVisible(field));
  // The pointer rests away from the field, which does not have the focus.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 1300 850"));
  ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  RECT r{};
  GetClientRect(field, &r);
  // The field's blank end, right of its text.
  const POINT blank{r.right - 3, r.bottom / 2};
  ASSERT_GT(Luminance(ScreenColourAt(field, blank)), 150) << "light before the change";

  // The window repaints itself for the new appearance, the field with it.
  coordinator_->preferences().SetUserAppearanceChoice(kAppearanceDark);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        IxoPalette now;
        shell_->CurrentPalette(&now);
        return now.dark;
      },
      "the window to take the dark appearance"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  IxoPalette palette;
  shell_->CurrentPalette(&palette);
  ASSERT_TRUE(palette.dark);
  ScreenshotWindow(L"dark_address_field.png");
  for (const POINT at : {blank, POINT{r.right - 3, 2}, POINT{2, r.bottom - 3}}) {
    const COLORREF c = ScreenColourAt(field, at);
    EXPECT_LT(Luminance(c), 110) << "the field at (" << at.x << "," << at.y << ") shows "
                                 << std::hex << c;
  }
}

}  // namespace
}  // namespace ixo_client
