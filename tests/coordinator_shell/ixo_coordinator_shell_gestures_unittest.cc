// The Space gestures of a shell window the coordinator made over the stand-in
// engine, with a real Shift+wheel and the mouse's forward button over the
// sidebar: they step through the Spaces as the window's strip shows them, so
// past the last visible Space they go to the incognito Space the window
// opened, never to a Space the sync hides, which the strip does not show.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_space_kinds.h"
#include "ixo_space_manager.h"
#include "ixo_spaces_strip.h"

namespace ixo_client {
namespace {

class CoordinatorShellGesturesTest : public CoordinatorWorkShellTest {
 protected:
  IxoSpacesStrip* Strip() { return shell_->hosts()->strip(); }
  bool StripSettled() {
    IxoSpacesStrip* strip = Strip();
    return strip && strip->swapStart() == 0 && !strip->commitPending();
  }
  // The id of the pip after the current Space's in the strip; empty at its end.
  std::string NextPipId() {
    IxoSpacesStrip* strip = Strip();
    strip->Rebuild();
    const auto& pips = strip->pips();
    for (size_t i = 0; i + 1 < pips.size(); ++i) {
      if (pips[i].id == shell_->CurrentSpaceId()) return pips[i + 1].id;
    }
    return {};
  }
  bool StripShows(const std::string& id) {
    for (const SpacePip& pip : Strip()->pips()) {
      if (pip.id == id) return true;
    }
    return false;
  }
  POINT OverTheSidebar() {
    IxoShellLayout layout;
    shell_->ComputeLayout(&layout, false);
    POINT over{(layout.sidebar.left + layout.sidebar.right) / 2,
               layout.sidebar.top + (layout.sidebar.bottom - layout.sidebar.top) / 3};
    ClientToScreen(hwnd_, &over);
    return over;
  }
  void Over(const std::wstring& input) {
    const POINT over = OverTheSidebar();
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(over.x) + L" " +
                                           std::to_wstring(over.y) + L" " + input));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  // One notch toward the user with Shift held, over the sidebar: the next Space.
  void ShiftWheelTowardsTheUser() {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"keydown shift"));
    ASSERT_NO_FATAL_FAILURE(Over(L"click 5"));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"keyup shift"));
  }
  // The mouse's forward button over the sidebar: the next Space too.
  void ForwardButton() { ASSERT_NO_FATAL_FAILURE(Over(L"click 9")); }
};

TEST_F(CoordinatorShellGesturesTest, TheGesturesStepThroughTheSpacesTheStripShows) {
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return shell_->layout_mode() == kIxoShellLayoutBalanced && Strip(); },
      "the balanced layout with its strip"));
  // A Space after the window's, then hidden by the sync: it leaves the strip.
  IxoSpace later;
  later.name = "Later";
  later.profileId = "Profile 2";
  const std::string hidden = manager_->AddRestoredSpace(later);
  ASSERT_FALSE(hidden.empty());
  manager_->SetHiddenSpaceIds(std::set<std::string>{hidden});
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        Strip()->Rebuild();
        return !StripShows(hidden) && StripSettled();
      },
      "the strip without the hidden Space"));
  ASSERT_EQ(shell_->CurrentSpaceId(), space_);
  ASSERT_TRUE(NextPipId().empty()) << "the window's Space is the strip's last";

  // At the strip's end the wheel shakes the strip and stays.
  const int bounces = Strip()->bounceCount();
  ASSERT_NO_FATAL_FAILURE(ShiftWheelTowardsTheUser());
  EXPECT_TRUE(ixo_test::WaitForState([&] { return Strip()->bounceCount() == bounces + 1; },
                                     "the strip to shake at its end"));
  EXPECT_EQ(shell_->CurrentSpaceId(), space_);

  // An incognito Space opened in the window follows the visible Spaces there.
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+alt+n"));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return IsIncognitoSpaceId(shell_->CurrentSpaceId()) && shell_->ActiveBrowserId() > 0; },
      "the chord to open an incognito Space in the window"));
  const std::string incognito = shell_->CurrentSpaceId();
  ASSERT_TRUE(ixo_test::WaitForState([&] { return StripSettled(); }, "the strip's switch to settle"));
  const struct {
    const char* name;
    std::function<void()> turn;
  } gestures[] = {{"Shift+wheel", [&] { ShiftWheelTowardsTheUser(); }},
                  {"forward button", [&] { ForwardButton(); }}};
  for (const auto& gesture : gestures) {
    SCOPED_TRACE(gesture.name);
    shell_->SwitchSpace(space_);
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return shell_->CurrentSpaceId() == space_ && StripSettled(); },
        "the window back in its own Space"));
    ASSERT_EQ(NextPipId(), incognito) << "the strip shows the incognito Space next";
    ASSERT_NO_FATAL_FAILURE(gesture.turn());
    EXPECT_TRUE(ixo_test::WaitForState([&] { return shell_->CurrentSpaceId() == incognito; },
                                       "the gesture to switch to the incognito Space"));
    EXPECT_NE(shell_->CurrentSpaceId(), hidden);
    ASSERT_TRUE(ixo_test::WaitForState([&] { return StripSettled(); },
                                       "the strip's switch to settle"));
  }
  EXPECT_TRUE(ixo_test::WaitForPainted(hwnd_));
  RECT area{};
  GetWindowRect(hwnd_, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\shell_gestures_incognito_next.png"));
}

}  // namespace
}  // namespace ixo_client
