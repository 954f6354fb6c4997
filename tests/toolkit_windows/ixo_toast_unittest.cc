/*
 * Tests the small notification window shown over an owner: its size and place, its timed life, and
 * what clicks on it do. One toast exists at a time and is reached through CurrentToast, so showing
 * another ends the one before. The frame clock is ticked by hand with a fake time, and the display
 * timer is triggered by sending its message, so fades can be held or finished at will. A toast
 * goes away by timer and fade, by a click that runs its action, by replacement or with its owner;
 * afterwards tests use only the saved window handle.
 */
#include "ixo_toast.h"

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_animator.h"
#include "ixo_frame_clock.h"
#include "ixo_layered.h"
#include "ixo_theme.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ixo_client {
namespace {

double g_clockNow = 0;
double ClockNow() { return g_clockNow; }

class OwnerWindow : public IxoWindow {
 public:
  ~OwnerWindow() override { Destroy(); }
  void Paint(HDC, const RECT&) override {}
};

class ToastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With manual ticks a fade stands still until a test moves it, which the click-during-fade
    // test depends on.
    IxoFrameClock::SetManualTicksForTesting(true);
    IxoFrameClock::SetTimeSourceForTesting(&ClockNow);
    g_clockNow = 1000;
  }
  void TearDown() override {
    // The current toast is shared state; one left by a failed test would still be there for the
    // next.
    if (Toast* t = CurrentToast()) t->Destroy();
    IxoFrameClock::SetTimeSourceForTesting(nullptr);
    IxoFrameClock::SetManualTicksForTesting(false);
  }
  // Top left corner and height are fixed, so horizontal expectations follow from the width: 400
  // gives an owner from 100 to 500.
  HWND MakeOwner(OwnerWindow* owner, int width) {
    WindowClassSpec spec;
    spec.className = L"IxoToastOwner";
    return owner->Create(spec, 0, WS_POPUP | WS_VISIBLE, RECT{100, 100, 100 + width, 400},
                         nullptr, L"");
  }
  static void FinishAnimations() {
    // Far longer than a fade lasts, so a single tick carries it to its end and runs what follows,
    // such as destroying a toast that was fading out.
    g_clockNow += 100000;
    IxoAnimator::Current().Tick(g_clockNow);
  }
  static LRESULT HitAt(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    // WM_NCHITTEST carries screen coordinates, hence the conversion from the client point.
    return SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
  }
  const std::wstring kLong =
      L"A rather long toast title that certainly needs more room than any narrow owner "
      L"window is able to offer it on one line";
};

TEST_F(ToastTest, NarrowOwnersLimitTheWidthButLeaveTheTextEightyPixels) {
  OwnerWindow wide;
  ASSERT_NE(MakeOwner(&wide, 300), nullptr);
  ShowToast(wide.Hwnd(), nullptr, kLong, L"", 3000);
  Toast* toast = CurrentToast();
  ASSERT_NE(toast, nullptr);
  // The limit is 96 less than the owner's width: 300 - 96 = 204.
  EXPECT_EQ(toast->text_limit(), 204);
  // Wrapped lines may end short of the limit; the limit itself holds.
  const int width = toast->size().cx;
  // The 204 pixels for text plus 48 around it make 252. The lower bound shows that the long title
  // really uses most of that room.
  EXPECT_LE(width, 252);
  EXPECT_GT(width, 252 - 48);
  RECT r{};
  GetWindowRect(toast->Hwnd(), &r);
  EXPECT_EQ(r.right - r.left, width);
  // Centred on the owner, 56 pixels below its top.
  EXPECT_EQ(r.left, (100 + 400) / 2 - width / 2);
  EXPECT_EQ(r.top, 100 + 56);

  OwnerWindow narrow;
  ASSERT_NE(MakeOwner(&narrow, 100), nullptr);
  ShowToast(narrow.Hwnd(), nullptr, kLong, L"", 3000);
  ASSERT_NE(CurrentToast(), nullptr);
  // Taking 96 from an owner of 100 would leave 4 pixels, so the minimum of 80 applies.
  EXPECT_EQ(CurrentToast()->text_limit(), 80);
}

TEST_F(ToastTest, TitleIsCutToTwoLinesAndMessageToThree) {
  OwnerWindow owner;
  ASSERT_NE(MakeOwner(&owner, 300), nullptr);
  // Three copies of the long text need more lines than either limit allows, so both cuts come into
  // play.
  const std::wstring manyLines = kLong + L" " + kLong + L" " + kLong;
  ShowToast(owner.Hwnd(), nullptr, manyLines, manyLines, 3000);
  Toast* toast = CurrentToast();
  ASSERT_NE(toast, nullptr);
  HDC dc = GetDC(nullptr);
  TEXTMETRICW tm{};
  // Line heights are measured with the toast's own fonts, because they differ with the installed
  // fonts and cannot be written down as numbers.
  SelectObject(dc, toast->fonts().GetUiFont(13, 600));
  GetTextMetricsW(dc, &tm);
  const int titleLine = tm.tmHeight;
  SelectObject(dc, toast->fonts().GetUiFont(12, 400));
  GetTextMetricsW(dc, &tm);
  const int messageLine = tm.tmHeight;
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(toast->title_height(), 2 * titleLine);
  EXPECT_EQ(toast->message_height(), 3 * messageLine);
  // Two title lines, a gap of 2, three message lines and 20 around them. With line heights of 17
  // and 15 that is 34 + 2 + 45 + 20 = 101.
  EXPECT_EQ(toast->size().cy, 2 * titleLine + 2 + 3 * messageLine + 20);
}

TEST_F(ToastTest, ShortDurationStillShowsHalfASecondThenFadesOutAndDies) {
  OwnerWindow owner;
  ASSERT_NE(MakeOwner(&owner, 400), nullptr);
  ShowToast(owner.Hwnd(), nullptr, L"Copied", L"", 100);
  Toast* toast = CurrentToast();
  ASSERT_NE(toast, nullptr);
  HWND hwnd = toast->Hwnd();
  // The requested 100 ms is raised to the minimum of 500.
  EXPECT_EQ(toast->display_ms(), 500u);
  EXPECT_GE(toast->timer_id(), 1536u);
  EXPECT_EQ(toast->size().cy, 40);  // The minimum without a message.
  wchar_t cls[16] = {};
  GetClassNameW(hwnd, cls, 16);
  EXPECT_STREQ(cls, L"IxoToast");
  const LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
  // A toast must not take the foreground from the window the user is working in.
  EXPECT_NE(GetForegroundWindow(), hwnd);
  FinishAnimations();  // The fade-in ends at full alpha.
  EXPECT_EQ(toast->alpha(), 255);
  EXPECT_FALSE(toast->closing());
  // The display timer fires: fade out, then the window goes.
  SendMessageW(hwnd, WM_TIMER, toast->timer_id(), 0);
  EXPECT_TRUE(toast->closing());
  FinishAnimations();
  // The object may be gone with its window by now, so the check goes through the handle.
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(CurrentToast(), nullptr);
}

// What the screen shows, not what the window reports: where top-level
// per-pixel alpha never reaches the display, the toast is an ordinary
// rounded window whose card is on the screen.
TEST_F(ToastTest, TheToastsCardIsOnTheScreen) {
  OwnerWindow owner;
  ASSERT_NE(MakeOwner(&owner, 400), nullptr);
  IxoPalette palette;
  // A known palette gives the test an exact card colour to look for in the picture.
  MakePalette(&palette, FindTheme("pure"), 0, 10);
  ShowToast(owner.Hwnd(), &palette, L"Bookmark added", L"", 3000);
  Toast* toast = CurrentToast();
  ASSERT_NE(toast, nullptr);
  FinishAnimations();
  // Without composition the toast must fall back to ordinary painting, so the expected mode
  // depends on the desktop the test runs on.
  EXPECT_EQ(toast->layered_rendering(), DesktopComposes());
  RECT r{};
  GetWindowRect(toast->Hwnd(), &r);
  // A point inside the card, clear of the rounded corners and the centred title.
  const POINT inside{r.left + 20, r.top + 6};
  const std::wstring shot = ixo_test::ExeDir() + L"\\toast_on_screen.png";
  const ULONGLONG end = GetTickCount64() + 3000;
  // Stays invalid if no capture succeeds, so the final comparison fails instead of passing by
  // chance.
  COLORREF seen = CLR_INVALID;
  // Painting reaches the screen some time after the window exists, so the test pumps messages and
  // captures again for up to three seconds. The last colour seen is kept for the failure message.
  while (GetTickCount64() < end) {
    ixo_test::PumpMessagesFor(20);
    if (ixo_test::SaveXScreenAreaPng(r, shot)) {
      // The picture starts at the toast's corner, so the screen point is taken back to 20,6 within
      // it.
      seen = ixo_test::PngPixel(shot, inside.x - r.left, inside.y - r.top);
      if (seen == palette.card) break;
    }
  }
  EXPECT_EQ(seen, palette.card);
}

TEST_F(ToastTest, SecondToastReplacesTheFirstImmediately) {
  OwnerWindow owner;
  ASSERT_NE(MakeOwner(&owner, 400), nullptr);
  ShowToast(owner.Hwnd(), nullptr, L"First", L"", 3000);
  HWND first = CurrentToast()->Hwnd();
  ShowToast(owner.Hwnd(), nullptr, L"Second", L"", 3000);
  EXPECT_FALSE(IsWindow(first));  // Gone at once, no fade-out.
  ASSERT_NE(CurrentToast(), nullptr);
  EXPECT_NE(CurrentToast()->Hwnd(), first);
}

// A toast for a second window replaces the first window's toast, stands
// centred over its own owner, and goes with that owner: its action never runs.
TEST_F(ToastTest, AToastOfAnotherWindowReplacesTheFirstAndEndsWithItsOwner) {
  OwnerWindow first;
  ASSERT_NE(MakeOwner(&first, 400), nullptr);
  ShowToast(first.Hwnd(), nullptr, L"Copied", L"", 3000);
  ASSERT_NE(CurrentToast(), nullptr);
  HWND firstToast = CurrentToast()->Hwnd();
  auto second = std::make_unique<OwnerWindow>();
  WindowClassSpec spec;
  spec.className = L"IxoToastOwner";
  // Away from the first owner, so a toast placed over the wrong window is noticed: the centre is
  // (600 + 1000) / 2 = 800 and the top 150 + 56 = 206.
  const RECT secondRect{600, 150, 1000, 450};
  ASSERT_NE(second->Create(spec, 0, WS_POPUP | WS_VISIBLE, secondRect, nullptr, L""), nullptr);
  bool ran = false;
  ShowToastWithAction(second->Hwnd(), nullptr, L"Tab archived", L"", 6000, L"Undo",
                      [&ran] { ran = true; });
  EXPECT_FALSE(IsWindow(firstToast));
  Toast* toast = CurrentToast();
  ASSERT_NE(toast, nullptr);
  HWND secondToast = toast->Hwnd();
  EXPECT_EQ(GetWindow(secondToast, GW_OWNER), second->Hwnd());
  RECT placed{};
  GetWindowRect(secondToast, &placed);
  const int width = placed.right - placed.left;
  EXPECT_EQ(placed.left, (secondRect.left + secondRect.right) / 2 - width / 2);
  EXPECT_EQ(placed.top, secondRect.top + 56);
  second.reset();  // Destroys the owner, and the toast with it.
  EXPECT_FALSE(IsWindow(secondToast));
  EXPECT_EQ(CurrentToast(), nullptr);
  EXPECT_FALSE(ran);
}

TEST_F(ToastTest, ToastWithoutActionLetsClicksThrough) {
  OwnerWindow owner;
  ASSERT_NE(MakeOwner(&owner, 400), nullptr);
  ShowToast(owner.Hwnd(), nullptr, L"Saved", L"To Folio", 3000);
  Toast* toast = CurrentToast();
  ASSERT_NE(toast, nullptr);
  // With nothing to click, the toast leaves the pointer to the window below and offers no hit
  // rectangles.
  EXPECT_EQ(HitAt(toast->Hwnd(), 10, 10), HTTRANSPARENT);
  EXPECT_TRUE(toast->HitRects().empty());
}

TEST_F(ToastTest, ActionButtonTakesClicksOnlyOnTheButtonAndRunsOnce) {
  OwnerWindow owner;
  ASSERT_NE(MakeOwner(&owner, 400), nullptr);
  auto runs = std::make_shared<int>(0);
  ShowToastWithAction(owner.Hwnd(), nullptr, L"Tab archived", L"", 6000, L"Undo",
                      [runs] { ++*runs; });
  Toast* toast = CurrentToast();
  ASSERT_NE(toast, nullptr);
  ASSERT_TRUE(toast->has_action_button());
  HWND hwnd = toast->Hwnd();
  // With an action the toast takes part in hit testing outside its button too, so a click there is
  // absorbed and does not reach the window below.
  EXPECT_NE(HitAt(hwnd, 5, 5), HTTRANSPARENT);
  RECT client{};
  GetClientRect(hwnd, &client);
  const RECT& button = toast->action_button_rect();
  EXPECT_EQ(button.right, client.right - 16);
  EXPECT_EQ(button.bottom - button.top, 26);
  ASSERT_EQ(toast->HitRects().size(), 1u);
  EXPECT_EQ(toast->HitRects()[0].name, L"Undo");
  // A click beside the button does nothing.
  SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(*runs, 0);
  EXPECT_TRUE(IsWindow(hwnd));
  // Runs the action and closes the toast within the call, so the toast pointer is not used from
  // here on.
  EXPECT_TRUE(toast->InvokeHitRect(0));
  EXPECT_EQ(*runs, 1);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(CurrentToast(), nullptr);
}

TEST_F(ToastTest, ClickableToastSitsAtTheOwnersRightAndClicksAnywhere) {
  OwnerWindow owner;
  ASSERT_NE(MakeOwner(&owner, 400), nullptr);
  auto runs = std::make_shared<int>(0);
  ShowClickableToast(owner.Hwnd(), nullptr, L"Switch to tab", 3000, [runs] { ++*runs; });
  Toast* toast = CurrentToast();
  ASSERT_NE(toast, nullptr);
  RECT r{};
  GetWindowRect(toast->Hwnd(), &r);
  RECT frame{};
  GetWindowRect(owner.Hwnd(), &frame);
  // Unlike the centred toasts, this one is set 16 pixels in from the owner's right edge: 500 - 16
  // = 484.
  EXPECT_EQ(r.right, frame.right - 16);
  HWND hwnd = toast->Hwnd();
  // Near the corner on purpose, as the whole surface counts as the button.
  SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(*runs, 1);
  EXPECT_FALSE(IsWindow(hwnd));
  // A clickable toast without something to run would be pointless, so none appears. The earlier
  // one has already closed, so a current toast could only be this one.
  ShowClickableToast(owner.Hwnd(), nullptr, L"No action", 3000, nullptr);
  EXPECT_EQ(CurrentToast(), nullptr);
}

// Once the display time is over, the toast is on its way out: a click on
// it while the fade runs does nothing, and the fade still ends it.
TEST_F(ToastTest, AClickOnAFadingToastDoesNothing) {
  struct Case {
    const char* name;
    bool clickable;  // clicks anywhere, else only on the action button
  };
  for (const Case& c : {Case{"action button", false}, Case{"clickable toast", true}}) {
    SCOPED_TRACE(c.name);
    OwnerWindow owner;
    ASSERT_NE(MakeOwner(&owner, 400), nullptr);
    auto runs = std::make_shared<int>(0);
    if (c.clickable) {
      ShowClickableToast(owner.Hwnd(), nullptr, L"Switch to tab", 3000, [runs] { ++*runs; });
    } else {
      ShowToastWithAction(owner.Hwnd(), nullptr, L"Bookmarked", L"", 3000, L"Edit",
                          [runs] { ++*runs; });
    }
    Toast* toast = CurrentToast();
    ASSERT_NE(toast, nullptr);
    HWND hwnd = toast->Hwnd();
    // Ends the fade-in first, so the later tick can only finish the fade-out.
    FinishAnimations();
    // The display time is over: the fade-out starts, and the frame clock,
    // driven by hand, holds it there.
    SendMessageW(hwnd, WM_TIMER, toast->timer_id(), 0);
    ASSERT_TRUE(toast->closing());
    ASSERT_TRUE(IsWindowVisible(hwnd));
    // The press and release reach the toast's own handling before this returns.
    EXPECT_TRUE(toast->InvokeHitRect(0));
    EXPECT_EQ(*runs, 0) << "the click during the fade-out acted";
    ASSERT_TRUE(IsWindow(hwnd));
    // The ignored click must not have stopped the fade either, so one tick still ends the toast.
    FinishAnimations();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(CurrentToast(), nullptr);
    EXPECT_EQ(*runs, 0);
  }
}

TEST_F(ToastTest, DeadOwnerShowsNothing) {
  ShowToast(nullptr, nullptr, L"x", L"", 3000);
  EXPECT_EQ(CurrentToast(), nullptr);
  OwnerWindow owner;
  ASSERT_NE(MakeOwner(&owner, 400), nullptr);
  // Kept past Destroy to get a handle that is not null but no longer names a window, the second
  // kind of dead owner.
  HWND gone = owner.Hwnd();
  owner.Destroy();
  ShowToastWithAction(gone, nullptr, L"x", L"", 3000, L"Undo", [] {});
  EXPECT_EQ(CurrentToast(), nullptr);
}

TEST(ToastAnnouncementTest, TitleAndMessageAreJoinedByOneLineFeed) {
  EXPECT_EQ(ToastAnnouncementText(L"Saved", L"To Folio"), L"Saved\nTo Folio");
  // An empty message adds no line feed, so the announcement does not end in an empty line.
  EXPECT_EQ(ToastAnnouncementText(L"Saved", L""), L"Saved");
}

}  // namespace
}  // namespace ixo_client
