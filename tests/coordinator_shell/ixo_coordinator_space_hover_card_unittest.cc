// The card of a Space's pip in a second shell window the coordinator made,
// with the real pointer: resting on a pip of the window in front opens that
// window's card, owned by it, while the first window shows none; a click on
// the pip switches the window to its Space and takes the card away, and it
// stays away while the pointer stays on the pip; leaving the pip and coming
// back opens it again.
#include <gtest/gtest.h>

#include <string>

#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_spaces_strip.h"

namespace ixo_client {
namespace {

class CoordinatorSpaceHoverCardTest : public CoordinatorWorkShellTest {
 protected:
  void TearDown() override {
    (void)ixo_test::RunXdotool(L"mousemove 1 1");
    CoordinatorWorkShellTest::TearDown();
  }
  static bool CardShownFor(IxoSpacesStrip* strip, const std::string& id) {
    const HWND card = strip->card_hwnd();
    return strip->shownId() == id && card && IsWindowVisible(card);
  }
  static std::wstring Args(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }
};

TEST_F(CoordinatorSpaceHoverCardTest, TheFrontWindowsPipCardGoesWithAClickAndComesBack) {
  // A Space of the second window's profile that no window shows yet.
  const std::string tripId = AddDefaultProfileSpace("Trip");
  ASSERT_FALSE(tripId.empty());
  ixo_framework::WindowId second = 0;
  IxoShellWindow* other = OpenDefaultProfileWindow(&second);
  ASSERT_NE(other, nullptr);
  const HWND front = other->window_handle();
  SetWindowPos(front, HWND_TOP, 120, 90, 1000, 640, SWP_SHOWWINDOW);
  SetForegroundWindow(front);
  ASSERT_TRUE(ixo_test::WaitForForeground(front));

  IxoSpacesStrip* strip = other->hosts()->strip();
  IxoSpacesStrip* behind = shell_->hosts()->strip();
  ASSERT_TRUE(strip && behind);
  std::string id;
  RECT pip{};
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        for (size_t i = 0; i < strip->pips().size(); ++i) {
          if (strip->pips()[i].id != tripId) continue;
          id = tripId;
          pip = strip->PipRect(static_cast<int32_t>(i));
          return pip.left < pip.right;
        }
        return false;
      },
      "the front window's strip to show the new Space's pip"));
  POINT on{(pip.left + pip.right) / 2, (pip.top + pip.bottom) / 2};
  ClientToScreen(front, &on);
  ASSERT_EQ(GetAncestor(WindowFromPoint(on), GA_ROOT), front);

  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + Args(on)));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return CardShownFor(strip, id); },
                                     "the resting pointer to open the pip's card"))
      << strip->HoverCardJson();
  EXPECT_EQ(GetWindow(strip->card_hwnd(), GW_OWNER), front);
  EXPECT_TRUE(behind->shownId().empty()) << "the window behind opened a card too";

  ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 1"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return other->CurrentSpaceId() == id; },
                                     "the click to switch the window to the pip's Space"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(strip->shownId().empty()) << "the card stayed after the click";
  EXPECT_FALSE(IsWindowVisible(strip->card_hwnd()));
  // Still on the pip: no card waits for its timer.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + Args(POINT{on.x + 1, on.y})));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(strip->pendingId().empty()) << "a card of the clicked pip is on its way";
  EXPECT_TRUE(strip->shownId().empty());

  // Off the pip onto the page, and back: the card opens again.
  const RECT page = other->content_rect();
  POINT off{(page.left + page.right) / 2, (page.top + page.bottom) / 2};
  ClientToScreen(front, &off);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + Args(off)));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + Args(on)));
  EXPECT_TRUE(ixo_test::WaitForState([&] { return CardShownFor(strip, id); },
                                     "the card to open again once the pointer came back"))
      << strip->HoverCardJson();
}

}  // namespace
}  // namespace ixo_client
