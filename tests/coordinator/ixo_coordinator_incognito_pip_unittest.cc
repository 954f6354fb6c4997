// The incognito Space a person opens with its chord (real keys through the
// coordinator's keyboard hook) shows its own mark in its pip on the screen,
// though no font here has the emoji it names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_space_kinds.h"
#include "ixo_spaces_strip.h"

namespace ixo_client {
namespace {

using IncognitoPipTest = CoordinatorWorkShellTest;

TEST_F(IncognitoPipTest, TheNewIncognitoSpacesPipShowsItsMark) {
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return GetForegroundWindow() == hwnd_; }, 3000));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+alt+n"));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return IsIncognitoSpaceId(shell_->CurrentSpaceId()); }, 10000))
      << "the chord opened an incognito Space";
  IxoSpacesStrip* strip = shell_->hosts() ? shell_->hosts()->strip() : nullptr;
  ASSERT_NE(strip, nullptr);
  RECT pip{};
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        for (const SpacePip& p : strip->pips()) {
          if (p.id == shell_->CurrentSpaceId() && !p.iconText.empty() && !IsRectEmpty(&p.rect)) {
            pip = p.rect;
            return true;
          }
        }
        return false;
      },
      5000));
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&pip), 2);
  // The pip at rest: the Space switch's glide over, ten reads in a row alike.
  std::vector<uint32_t> last;
  int alike = 0;
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        std::vector<uint32_t> now = ixo_test::ScreenAreaPixels(pip);
        alike = !now.empty() && now == last ? alike + 1 : 0;
        last = std::move(now);
        return alike >= 10;
      },
      5000));
  // The mark's square in the middle of the pip, on the fill of its box.
  const POINT centre{(pip.left + pip.right) / 2, (pip.top + pip.bottom) / 2};
  const RECT mark{centre.x - 8, centre.y - 8, centre.x + 8, centre.y + 8};
  const int ink = ixo_test::InkPixels(mark, POINT{centre.x - 12, centre.y}, 150);
  RECT window{};
  GetWindowRect(hwnd_, &window);
  ixo_test::SaveXScreenAreaPng(window, ixo_test::ExeDir() + L"\\incognito_pip.png");
  EXPECT_GE(ink, 20) << "pixels of the mark";
}

}  // namespace
}  // namespace ixo_client
