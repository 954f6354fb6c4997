// The new tab page a person opens with the incognito Space's chord, shown in
// the performance layout, rounds its corners in its own dark colour: no light
// pixel of the page beneath shows at its corners on the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_new_tab_page.h"
#include "ixo_pane_chrome.h"
#include "ixo_shell_window.h"
#include "ixo_space_kinds.h"

namespace ixo_client {
namespace {

// The page over the whole content, shown; null when none is.
IxoNewTabPage* WholePage(IxoShellWindow* shell) {
  PaneChrome* panes = shell->pane_chrome();
  if (!panes) return nullptr;
  for (int i = 0; i < 4; ++i) {
    IxoNewTabPage* page = panes->pane_page(i);
    if (page && page->Hwnd() && IsWindowVisible(page->Hwnd()) && page->tab_id() == 0) return page;
  }
  return nullptr;
}

bool Light(uint32_t p) {
  return ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0;
}

class NewTabCornersTest : public CoordinatorWorkShellTest {
 protected:
  void SwitchLayout(IxoShellLayoutMode mode) {
    coordinator_->SetLayoutMode(mode);
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return shell_->layout_mode() == mode; }, 15000));
  }
  // The page over the content, shown and at rest (its fades over: ten reads
  // of its pixels alike), in `area` with its pixels in `pixels`.
  void PageAtRest(RECT* area, std::vector<uint32_t>* pixels) {
    IxoNewTabPage* page = nullptr;
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] {
          page = WholePage(shell_);
          return page != nullptr;
        },
        15000))
        << "the incognito Space shows its new tab page";
    GetWindowRect(page->Hwnd(), area);
    int alike = 0;
    pixels->clear();
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] {
          std::vector<uint32_t> now = ixo_test::ScreenAreaPixels(*area);
          alike = !now.empty() && now == *pixels ? alike + 1 : 0;
          *pixels = std::move(now);
          return alike >= 10;
        },
        15000));
  }
  // The page over the content at rest shows no light pixel at its corners.
  void ExpectNoLightCorners() {
    RECT area{};
    std::vector<uint32_t> last;
    ASSERT_NO_FATAL_FAILURE(PageAtRest(&area, &last));
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    const uint32_t fill = last[static_cast<size_t>(h / 2) * w + 4];
    ASSERT_FALSE(Light(fill)) << "the incognito page is dark";
    RECT window{};
    GetWindowRect(hwnd_, &window);
    ixo_test::SaveXScreenAreaPng(window, ixo_test::ExeDir() + L"\\incognito_new_tab_corners.png");
    const int side = 16;
    struct Corner { const char* name; int x0, y0; };
    const Corner corners[] = {{"top left", 0, 0}, {"top right", w - side, 0},
                              {"bottom left", 0, h - side}, {"bottom right", w - side, h - side}};
    for (const Corner& c : corners) {
      int light = 0;
      for (int y = c.y0; y < c.y0 + side; ++y) {
        for (int x = c.x0; x < c.x0 + side; ++x) {
          if (Light(last[static_cast<size_t>(y) * w + x])) ++light;
        }
      }
      EXPECT_EQ(light, 0) << "light pixels at the page's " << c.name << " corner";
    }
  }
  // Ctrl+Alt+N pressed on the window in the layout `at`, then each of
  // `then` chosen in turn, the page at rest in each.
  void OpenIncognitoSpace(IxoShellLayoutMode at, std::vector<IxoShellLayoutMode> then) {
    SwitchLayout(at);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(
        ixo_test::PumpMessagesUntil([&] { return GetForegroundWindow() == hwnd_; }, 15000));
    ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+alt+n"));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return IsIncognitoSpaceId(shell_->CurrentSpaceId()); }, 15000))
        << "the chord opened an incognito Space";
    for (IxoShellLayoutMode mode : then) {
      RECT area{};
      std::vector<uint32_t> pixels;
      ASSERT_NO_FATAL_FAILURE(PageAtRest(&area, &pixels));
      SwitchLayout(mode);
    }
  }
};

TEST_F(NewTabCornersTest, ThePageOfAnIncognitoSpaceOpenedInThePerformanceLayoutHasDarkCorners) {
  OpenIncognitoSpace(kIxoShellLayoutPerformance, {});
  ExpectNoLightCorners();
}

// The comfortable layout's page has a margin and rounds other corners: its
// corner windows are made anew for the performance layout.
TEST_F(NewTabCornersTest, ThePageOfAnIncognitoSpaceKeepsDarkCornersInTheLayoutChosenAfter) {
  OpenIncognitoSpace(kIxoShellLayoutComfortable, {kIxoShellLayoutPerformance});
  ExpectNoLightCorners();
}

TEST_F(NewTabCornersTest, ThePageOfAnIncognitoSpaceHasDarkCornersBackInThePerformanceLayout) {
  OpenIncognitoSpace(kIxoShellLayoutPerformance,
                     {kIxoShellLayoutComfortable, kIxoShellLayoutPerformance});
  ExpectNoLightCorners();
}

}  // namespace
}  // namespace ixo_client
