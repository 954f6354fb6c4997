// The card of a Space's pip in a second shell window the coordinator made,
// with the real pointer: resting on a pip of the window in front opens that
// window's card, owned by it, while the first window shows none; a click on
// the pip switches the window to its Space and takes the card away, and it
// stays away while the pointer stays on the pip; leaving the pip and coming
// back opens it again. A right click on the pip of another Space switches
// there before its menu opens, and a cancel Wine sends while the window stays
// in front does not end that menu. An incognito Space a regular window shows
// comes after the stored Spaces, and its card names it incognito.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_popup_watch.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_i18n.h"
#include "ixo_space_kinds.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_spaces_strip.h"
#include "ixo_themed_menu.h"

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
  // A second window in front, of the profile of a Space added now that no
  // window shows yet; that Space's pip in its strip, on the screen.
  void FrontWindowWithANewSpacesPip(IxoShellWindow** other, std::string* id, POINT* on) {
    *id = AddDefaultProfileSpace("Trip");
    ASSERT_FALSE(id->empty());
    ixo_framework::WindowId second = 0;
    *other = OpenDefaultProfileWindow(&second);
    ASSERT_NE(*other, nullptr);
    const HWND front = (*other)->window_handle();
    SetWindowPos(front, HWND_TOP, 120, 90, 1000, 640, SWP_SHOWWINDOW);
    SetForegroundWindow(front);
    ASSERT_TRUE(ixo_test::WaitForForeground(front));
    IxoSpacesStrip* strip = (*other)->hosts()->strip();
    ASSERT_NE(strip, nullptr);
    RECT pip{};
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          for (size_t i = 0; i < strip->pips().size(); ++i) {
            if (strip->pips()[i].id != *id) continue;
            pip = strip->PipRect(static_cast<int32_t>(i));
            return pip.left < pip.right;
          }
          return false;
        },
        "the front window's strip to show the new Space's pip"));
    *on = POINT{(pip.left + pip.right) / 2, (pip.top + pip.bottom) / 2};
    ClientToScreen(front, on);
    ASSERT_EQ(GetAncestor(WindowFromPoint(*on), GA_ROOT), front);
  }
};

TEST_F(CoordinatorSpaceHoverCardTest, TheFrontWindowsPipCardGoesWithAClickAndComesBack) {
  std::string id;
  POINT on{};
  IxoShellWindow* other = nullptr;
  ASSERT_NO_FATAL_FAILURE(FrontWindowWithANewSpacesPip(&other, &id, &on));
  const HWND front = other->window_handle();
  IxoSpacesStrip* strip = other->hosts()->strip();
  IxoSpacesStrip* behind = shell_->hosts()->strip();
  ASSERT_TRUE(strip && behind);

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

// A real right click on the pip of a Space the window does not show switches
// the window to that Space first and opens the menu of that one Space: its
// Space commands only, not the tab area's.
TEST_F(CoordinatorSpaceHoverCardTest, ARightClickOnAnotherSpacesPipSwitchesThereAndOpensItsMenu) {
  std::string tripId;
  POINT on{};
  IxoShellWindow* other = nullptr;
  ASSERT_NO_FATAL_FAILURE(FrontWindowWithANewSpacesPip(&other, &tripId, &on));
  ASSERT_NE(other->CurrentSpaceId(), tripId);
  IxoShellWindowMenus* menus = other->menus();
  ASSERT_NE(menus, nullptr);
  const int shown = menus->menus_shown();
  std::string showingWhenOpen;
  ixo_test::PopupWatch watch(10000);
  watch.onOpen = [&](HWND) {
    showingWhenOpen = other->CurrentSpaceId();
    EndMenu();
  };
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + Args(on) + L" click 3"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return watch.openings() == 1 && !watch.open(); },
                                     "the right click to open a menu and the watch to close it"));
  EXPECT_EQ(showingWhenOpen, tripId) << "the menu opened before the window showed the Space";
  ASSERT_EQ(menus->menus_shown(), shown + 1);
  const std::vector<IxoMenuItem>& items = menus->last_items();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front().id, "area.renameSpace");
  for (const IxoMenuItem& item : items) EXPECT_NE(item.id, "area.newTab");
}

// Wine sends the window in front a cancel whenever its X focus leaves, also
// when the new Space's engine window takes the focus on its way into the
// window: the pip's menu stays while the window stays in front and enabled,
// and goes when another window comes to the front or the window is disabled
// (a prompt's). Each case's cancel comes as the menu opens, as Wine's does.
TEST_F(CoordinatorSpaceHoverCardTest, AFocusCancelEndsThePipsMenuOnlyWhenTheWindowLeftTheFront) {
  std::string tripId;
  POINT on{};
  IxoShellWindow* other = nullptr;
  ASSERT_NO_FATAL_FAILURE(FrontWindowWithANewSpacesPip(&other, &tripId, &on));
  const HWND front = other->window_handle();
  const HWND behind = hwnd_;
  enum class Then { kNothing, kDisabled, kOtherInFront };
  const struct {
    const char* name;
    Then then;
    bool menuStays;
  } cases[] = {
      {"the window stays in front (the pip's Space not shown yet)", Then::kNothing, true},
      {"the window disabled after the cancel", Then::kDisabled, false},
      {"another window in front after the cancel", Then::kOtherInFront, false},
  };
  // Handled once the messages posted up to the cancel's sender are.
  struct Marker {
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
      if (m != WM_APP) return DefWindowProcW(w, m, wp, lp);
      auto* self = reinterpret_cast<Marker*>(GetWindowLongPtrW(w, GWLP_USERDATA));
      self->seen = true;
      self->menuRan = MenuRunsFor(self->owner);
      EndMenu();
      return 0;
    }
    HWND owner = nullptr;
    bool seen = false;
    bool menuRan = false;
  } marker;
  marker.owner = front;
  WNDCLASSW wc{};
  wc.lpfnWndProc = &Marker::Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"IxoTestCancelMarker";
  RegisterClassW(&wc);
  const HWND markerWindow = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                            nullptr, wc.hInstance, nullptr);
  ASSERT_NE(markerWindow, nullptr);
  SetWindowLongPtrW(markerWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&marker));

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetForegroundWindow(front);
    ASSERT_TRUE(ixo_test::WaitForForeground(front));
    marker.seen = marker.menuRan = false;
    bool inFrontAtOpen = false;
    ixo_test::PopupWatch watch(15000);
    watch.onOpen = [&](HWND) {
      inFrontAtOpen = GetForegroundWindow() == front;
      // What Wine's X driver sends the window in front on a focus-out.
      SendMessageW(front, WM_CANCELMODE, 0, 0);
      if (c.then == Then::kDisabled) EnableWindow(front, FALSE);
      if (c.then == Then::kOtherInFront) SetForegroundWindow(behind);
      PostMessageW(markerWindow, WM_APP, 0, 0);
    };
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + Args(on) + L" click 3"));
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return marker.seen && watch.openings() == 1 && !watch.open(); },
        "the right click to open the pip's menu and the marker to close it"));
    EnableWindow(front, TRUE);
    EXPECT_TRUE(inFrontAtOpen);
    EXPECT_EQ(other->CurrentSpaceId(), tripId);
    EXPECT_EQ(marker.menuRan, c.menuStays)
        << (c.menuStays ? "the cancel ended the menu" : "the menu outlived the cancel");
  }
  DestroyWindow(markerWindow);
}

// Ctrl+Alt+N in a regular window shows an incognito Space there; its pip
// follows every stored Space's, and resting the real pointer on it opens a
// card with the incognito name in place of a profile and the digit of its
// place in the strip.
TEST_F(CoordinatorSpaceHoverCardTest, AnIncognitoSpacesPipFollowsTheStoredOnesAndItsCardSaysIncognito) {
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+alt+n"));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return IsIncognitoSpaceId(shell_->CurrentSpaceId()) && shell_->ActiveBrowserId() > 0; },
      "the chord to show an incognito Space in the window"));
  const std::string incognito = shell_->CurrentSpaceId();
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  const size_t stored = manager_->spaces.size();
  ASSERT_GE(stored, 2u);
  RECT pip{};
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        const std::vector<SpacePip>& pips = strip->pips();
        if (pips.size() != stored + 1 || pips.back().id != incognito) return false;
        pip = pips.back().rect;
        return pip.left < pip.right;
      },
      "the strip to show the incognito Space's pip after the stored ones"));
  for (size_t i = 0; i < stored; ++i) EXPECT_EQ(strip->pips()[i].id, manager_->spaces[i].id);

  POINT on{(pip.left + pip.right) / 2, (pip.top + pip.bottom) / 2};
  ClientToScreen(hwnd_, &on);
  ASSERT_EQ(GetAncestor(WindowFromPoint(on), GA_ROOT), hwnd_);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + Args(on)));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return CardShownFor(strip, incognito); },
                                     "the resting pointer to open the incognito pip's card"))
      << strip->HoverCardJson();
  EXPECT_EQ(strip->card_content().profile,
            std::wstring(I18nString("spaces.builtIn.incognito.singleSpaceName")));
  EXPECT_EQ(strip->card_content().keycap, L"Ctrl+" + std::to_wstring(stored + 1));
}

}  // namespace
}  // namespace ixo_client
