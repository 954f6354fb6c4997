/*
 * Drives popover windows through opening, placement, showing and dismissal, mostly by sending them
 * the window messages that activation, keys and clicks would cause. Time comes from a fake tick
 * source, so the grace period after showing is crossed by adding to a counter instead of waiting.
 * The fixture owns two plain windows, one that owns the popovers and one that stands apart, while
 * popovers opened through its helpers delete themselves with their window. Tests therefore keep
 * the window handle and stop using the object once a dismissal may have happened. A few tests use
 * the real pointer and foreground, and wait for the resulting state.
 */
#include "ixo_popover.h"

#include "common/ixo_state_waits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace ixo_client {
namespace {

// Milliseconds as the popover code sees them. Tests add to it, and SetUp puts it back to 1000.
uint64_t g_fakeNow = 1000;
uint64_t FakeNow() { return g_fakeNow; }

class PlainWindow : public IxoWindow {
 public:
  // Destroy is called here and not left to the base destructor, because virtual calls made during
  // base destruction would no longer reach the overrides of this class.
  ~PlainWindow() override { Destroy(); }
  void Paint(HDC, const RECT&) override {}
};

class TestPopover : public IxoPopover {
 public:
  explicit TestPopover(int* dismissals = nullptr) : dismissals_(dismissals) {}
  ~TestPopover() override { Destroy(); }
  void Paint(HDC, const RECT&) override {}
  // The count and the note come before the base call, which closes the window and with it may
  // delete this object; no member may be touched afterwards.
  void OnDismissRequested() override {
    if (dismissals_) ++*dismissals_;
    NoteDismissedPopover(this);
    IxoPopover::OnDismissRequested();
  }

 private:
  int* dismissals_;
};

// Turns a client point into a pointer script in screen coordinates. For the owner window at
// 100,100 the point 350,50 gives "mousemove 450 150 click 1".
std::wstring ClickOn(HWND window, int x, int y) {
  POINT p{x, y};
  ClientToScreen(window, &p);
  return L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y) + L" click 1";
}

WindowClassSpec PopoverSpec() {
  WindowClassSpec spec;
  spec.className = L"IxoTestPopover";
  spec.cursor = IDC_ARROW;
  return spec;
}

class PopoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before a window is made, so each show time and each later comparison use the same
    // clock.
    IxoPopover::SetTickSourceForTesting(&FakeNow);
    g_fakeNow = 1000;
    WindowClassSpec spec;
    spec.className = L"IxoPopoverOwner";
    ASSERT_NE(owner_.Create(spec, 0, WS_POPUP | WS_VISIBLE, RECT{100, 100, 500, 400}, nullptr, L""),
              nullptr);
    // Lies 100 pixels to the right of the owner, so a click in it cannot land on the owner.
    ASSERT_NE(third_.Create(spec, 0, WS_POPUP | WS_VISIBLE, RECT{600, 100, 700, 200}, nullptr, L""),
              nullptr);
  }
  void TearDown() override { IxoPopover::SetTickSourceForTesting(nullptr); }

  IxoPopupAnchor Below(RECT rect) {
    IxoPopupAnchor anchor;
    anchor.rect = rect;
    // Side 0 is the placement below the anchor, as the placement test confirms.
    anchor.side = 0;
    // Given unscaled; the popover applies its own scale, so expected positions use Scale(4) and
    // not 4.
    anchor.gap = 4;
    anchor.flip = true;
    anchor.clamp = true;
    return anchor;
  }
  // Opens a self-deleting popover; the pointer is valid while its window lives.
  TestPopover* OpenPopover(HWND owner, int* dismissals, IxoPopoverOptions options = {}) {
    auto* popover = new TestPopover(dismissals);
    if (!popover->Open(PopoverSpec(), owner, SIZE{120, 80}, Below(RECT{150, 150, 190, 170}),
                       options)) {
      // Open failed, so there is no window whose destruction could free the object.
      delete popover;
      return nullptr;
    }
    // Set only after Open has succeeded: the failure path deletes by hand, and from here on the
    // window's destruction does it, so the object is freed once on either path.
    popover->deleteOnDestroy = true;
    return popover;
  }
  // A shown popover of the owner and, shown after it, a popover of that
  // one (placed at `innerBounds` when given), counting their dismissals.
  bool OpenNested(int* outerDismissals, int* innerDismissals, HWND* outer, HWND* inner,
                  const RECT* innerBounds = nullptr) {
    TestPopover* first = OpenPopover(owner_.Hwnd(), outerDismissals);
    if (!first) return false;
    *outer = first->Hwnd();
    first->Show();
    // Owned by the first popover's window and not by owner_, which is what makes the two a chain
    // that a dismissal can climb.
    TestPopover* second = OpenPopover(*outer, innerDismissals);
    if (!second) return false;
    *inner = second->Hwnd();
    // OpenPopover uses one fixed anchor and size, so without bounds the inner popover covers the
    // outer one. Tests that click on the outer one with the pointer must move the inner aside.
    if (innerBounds) second->SetBounds(*innerBounds);
    second->Show();
    return true;
  }
  // Delivers the deactivation message directly, naming the window that gains activation in lParam
  // as the system would. No real foreground change is needed, so this also works without an
  // interactive desktop.
  static void Deactivate(HWND popover, HWND activated) {
    SendMessageW(popover, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(activated));
  }

  PlainWindow owner_;
  PlainWindow third_;
};

TEST_F(PopoverTest, OpenRefusesADeadOwnerAndPlacesBelowTheAnchorWithScaledGap) {
  TestPopover refused;
  // The null owner must be turned down before a window is created, which the null handle on the
  // next line shows.
  EXPECT_FALSE(refused.Open(PopoverSpec(), nullptr, SIZE{10, 10}, Below(RECT{}), {}));
  EXPECT_EQ(refused.Hwnd(), nullptr);

  int dismissals = 0;
  TestPopover* popover = OpenPopover(owner_.Hwnd(), &dismissals);
  ASSERT_NE(popover, nullptr);
  HWND hwnd = popover->Hwnd();
  EXPECT_FALSE(IsWindowVisible(hwnd));  // Opened, not shown.
  EXPECT_TRUE(IsPopoverWindow(hwnd));
  EXPECT_FALSE(IsPopoverWindow(owner_.Hwnd()));
  EXPECT_EQ(GetWindow(hwnd, GW_OWNER), owner_.Hwnd());
  EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  RECT r{};
  GetWindowRect(hwnd, &r);
  // 170 is the bottom of the anchor. The left edges line up at 150, and the requested width of 120
  // is used as given, without scaling.
  EXPECT_EQ(r.top, 170 + popover->Scale(4));
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.right - r.left, 120);
  EXPECT_TRUE(popover->has_anchor_centre());
  // Centre of the anchor rectangle: (150 + 190) / 2 = 170 and (150 + 170) / 2 = 160. The reveal
  // effect starts from this point.
  EXPECT_EQ(popover->anchor_centre().x, 170);
  EXPECT_EQ(popover->anchor_centre().y, 160);
  DestroyWindow(hwnd);
}

TEST_F(PopoverTest, AnchorOnTheBottomEdgeFlipsAbove) {
  TestPopover popover;
  ASSERT_TRUE(popover.Open(PopoverSpec(), owner_.Hwnd(), SIZE{100, 60},
                           Below(RECT{100, 100, 140, 120}), {}));
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // The anchor's bottom is the bottom of the work area, so nothing fits below it and the placement
  // has to change sides.
  IxoPopupAnchor anchor = Below(RECT{200, work.bottom - 20, 240, work.bottom});
  const RECT placed = popover.PlaceRect(anchor, SIZE{100, 60});
  // Above the anchor, the gap is measured from the anchor's top. With a work area ending at 1040
  // and a scale of 1, the anchor starts at 1020, the popover ends at 1016 and begins at 956.
  EXPECT_EQ(placed.bottom, work.bottom - 20 - popover.Scale(4));
  EXPECT_EQ(placed.bottom - placed.top, 60);
}

TEST_F(PopoverTest, DeactivationWithinGraceIsIgnoredAfterItDismisses) {
  int dismissals = 0;
  TestPopover* popover = OpenPopover(owner_.Hwnd(), &dismissals);
  ASSERT_NE(popover, nullptr);
  // Taken while the object lives; after the dismissal it is the one thing left to ask about.
  HWND hwnd = popover->Hwnd();
  popover->Show();
  // Shown at 1000, so this is 1499, the last millisecond of the grace. One more makes 1500, where
  // the elapsed time is exactly 500 and the deactivation counts.
  g_fakeNow += 499;
  Deactivate(hwnd, owner_.Hwnd());
  EXPECT_EQ(dismissals, 0);
  EXPECT_TRUE(IsWindow(hwnd));
  g_fakeNow += 1;
  Deactivate(hwnd, owner_.Hwnd());
  EXPECT_EQ(dismissals, 1);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(PopoverTest, NestedPopoverCascadeClosesBothWhenAThirdWindowIsActivated) {
  int outerDismissals = 0;
  int innerDismissals = 0;
  HWND outerHwnd = nullptr;
  HWND innerHwnd = nullptr;
  ASSERT_TRUE(OpenNested(&outerDismissals, &innerDismissals, &outerHwnd, &innerHwnd));
  // Past the grace of both popovers, so what follows is decided by the activated window and not by
  // time.
  g_fakeNow += 1000;
  // The nested popover becoming active does not dismiss the outer one.
  Deactivate(outerHwnd, innerHwnd);
  EXPECT_EQ(outerDismissals, 0);
  // A click on the third window: the inner closes and cascades to the outer.
  Deactivate(innerHwnd, third_.Hwnd());
  EXPECT_EQ(innerDismissals, 1);
  EXPECT_EQ(outerDismissals, 1);
  EXPECT_FALSE(IsWindow(innerHwnd));
  EXPECT_FALSE(IsWindow(outerHwnd));
}

TEST_F(PopoverTest, ClickingTheOwningPopoverClosesOnlyTheNestedOne) {
  int outerDismissals = 0;
  int innerDismissals = 0;
  HWND outerHwnd = nullptr;
  HWND innerHwnd = nullptr;
  ASSERT_TRUE(OpenNested(&outerDismissals, &innerDismissals, &outerHwnd, &innerHwnd));
  g_fakeNow += 1000;
  // The window gaining activation is the outer popover itself, so the cascade must stop there
  // instead of climbing on to it.
  Deactivate(innerHwnd, outerHwnd);
  EXPECT_EQ(innerDismissals, 1);
  EXPECT_EQ(outerDismissals, 0);
  EXPECT_TRUE(IsWindow(outerHwnd));
  // The outer popover is still open; destroying its window also frees the object.
  DestroyWindow(outerHwnd);
}

TEST_F(PopoverTest, RealActivationOfAnotherWindowDismissesAfterGrace) {
  int dismissals = 0;
  TestPopover* popover = OpenPopover(owner_.Hwnd(), &dismissals);
  ASSERT_NE(popover, nullptr);
  HWND hwnd = popover->Hwnd();
  popover->Show();
  // Show should have brought the popover to the front. If it did not, the test has nothing to
  // observe, and the window must be destroyed before skipping because GTEST_SKIP returns at once.
  if (GetForegroundWindow() != hwnd) {
    DestroyWindow(hwnd);
    GTEST_SKIP() << "no foreground activation (no virtual desktop)";
  }
  g_fakeNow += 600;
  SetForegroundWindow(third_.Hwnd());
  // Checked without pumping messages: the popover must have been dismissed by the time
  // SetForegroundWindow returns.
  EXPECT_EQ(dismissals, 1);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(PopoverTest, NonActivatingAndClickThroughAnswers) {
  IxoPopoverOptions options;
  options.activate = false;
  options.clickThrough = true;
  // Lives on the stack, so deleteOnDestroy must stay unset; the destructor destroys the window.
  TestPopover popover;
  ASSERT_TRUE(popover.Open(PopoverSpec(), owner_.Hwnd(), SIZE{50, 50},
                           Below(RECT{100, 100, 140, 120}), options));
  EXPECT_TRUE(GetWindowLongPtrW(popover.Hwnd(), GWL_EXSTYLE) & WS_EX_NOACTIVATE);
  EXPECT_EQ(SendMessageW(popover.Hwnd(), WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
  // HTTRANSPARENT makes the system pass the pointer on to the window of the same thread that lies
  // underneath.
  EXPECT_EQ(SendMessageW(popover.Hwnd(), WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  popover.Show();
  EXPECT_TRUE(IsWindowVisible(popover.Hwnd()));
  EXPECT_NE(GetForegroundWindow(), popover.Hwnd());
}

// A popover that does not activate, clicked with the real pointer: the
// click reaches it while the owner stays in front.
TEST_F(PopoverTest, ARealClickOnANonActivatingPopoverLeavesTheOwnerInFront) {
  class Clicked : public TestPopover {
   public:
    void OnLButtonDown(int, POINT) override { ++downs; }
    int downs = 0;
  };
  // The effects are shared by the whole process, so they are put back to their defaults before a
  // popover is shown here.
  SetPopoverEffects(PopoverEffects{});
  // A real click brings the owner to the front before the popover exists; without it the final
  // foreground check would prove nothing.
  ASSERT_TRUE(ixo_test::SendInputAndWait(ClickOn(owner_.Hwnd(), 350, 50)));
  ASSERT_TRUE(ixo_test::WaitForForeground(owner_.Hwnd()));
  IxoPopoverOptions options;
  options.activate = false;
  Clicked popover;
  ASSERT_TRUE(popover.Open(PopoverSpec(), owner_.Hwnd(), SIZE{120, 80},
                           Below(RECT{150, 150, 190, 170}), options));
  popover.Show();
  ASSERT_TRUE(ixo_test::WaitForVisible(popover.Hwnd()));
  // Client point 20,20 is well inside the 120 by 80 popover.
  ASSERT_TRUE(ixo_test::SendInputAndWait(ClickOn(popover.Hwnd(), 20, 20)));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return popover.downs == 1; },
                                     "the click to reach the popover"));
  // An activation caused by the click could still be queued. Letting the queue run first keeps the
  // foreground check from passing too early.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(GetForegroundWindow(), owner_.Hwnd());
  EXPECT_NE(GetActiveWindow(), popover.Hwnd());
  EXPECT_TRUE(IsWindowVisible(popover.Hwnd()));
}

TEST_F(PopoverTest, EscapeDismissesOnlyWhenAsked) {
  int dismissals = 0;
  IxoPopoverOptions keep;
  keep.dismissOnEscape = false;
  TestPopover* stays = OpenPopover(owner_.Hwnd(), &dismissals, keep);
  ASSERT_NE(stays, nullptr);
  HWND staysHwnd = stays->Hwnd();
  // The key is sent straight to a popover that was never shown, and the clock does not move, so
  // the outcome rests on the option alone.
  SendMessageW(staysHwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(dismissals, 0);
  DestroyWindow(staysHwnd);
  TestPopover* goes = OpenPopover(owner_.Hwnd(), &dismissals);
  ASSERT_NE(goes, nullptr);
  HWND goesHwnd = goes->Hwnd();
  SendMessageW(goesHwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(dismissals, 1);
  EXPECT_FALSE(IsWindow(goesHwnd));
}

TEST_F(PopoverTest, EscapeOnAForegroundPopoverAfterGraceDismissesExactlyOnce) {
  int dismissals = 0;
  TestPopover* popover = OpenPopover(owner_.Hwnd(), &dismissals);
  ASSERT_NE(popover, nullptr);
  HWND hwnd = popover->Hwnd();
  popover->Show();
  // Beyond the grace period, so that the deactivation during the dismissal would really count and
  // the guard against a second one is put to the test.
  g_fakeNow += 1000;
  // Giving the foreground back to the owner deactivates the popover inside
  // its own dismissal; that must not dismiss (and delete) it a second time.
  SendMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(dismissals, 1);
  EXPECT_FALSE(IsWindow(hwnd));
}

// The effects are plain function pointers without a context argument, so what they record has to
// live in statics. These outlast a test, which is why the counters are cleared at its start.
struct EffectLog {
  static inline int fadeIns = 0;
  static inline bool hadOrigin = false;
  static inline POINT origin{};
  static inline int flyOuts = 0;
  static void FadeIn(HWND, const POINT* at) {
    ++fadeIns;
    // Tells a missing origin from a real one, because origin keeps its old value when the pointer
    // is null.
    hadOrigin = at != nullptr;
    if (at) origin = *at;
  }
  static void FlyOut(HWND) { ++flyOuts; }
};

TEST_F(PopoverTest, ActivatingPopoverRevealsFromTheAnchorCentreAndFliesOutOnDismiss) {
  EffectLog::fadeIns = 0;
  EffectLog::flyOuts = 0;
  PopoverEffects effects;
  effects.fadeIn = &EffectLog::FadeIn;
  effects.flyOut = &EffectLog::FlyOut;
  SetPopoverEffects(effects);
  TestPopover* popover = OpenPopover(owner_.Hwnd(), nullptr);
  ASSERT_NE(popover, nullptr);
  popover->Show();
  EXPECT_EQ(EffectLog::fadeIns, 1);
  EXPECT_TRUE(EffectLog::hadOrigin);
  // The same anchor centre as in the placement test, (150 + 190) / 2 and (150 + 170) / 2, in
  // screen coordinates.
  EXPECT_EQ(EffectLog::origin.x, 170);
  EXPECT_EQ(EffectLog::origin.y, 160);
  popover->Show();  // Already visible: no second reveal.
  EXPECT_EQ(EffectLog::fadeIns, 1);
  popover->Dismiss();
  EXPECT_EQ(EffectLog::flyOuts, 1);

  // Non-activating and layered popovers never fade in.
  IxoPopoverOptions quiet;
  quiet.activate = false;
  TestPopover* silent = OpenPopover(owner_.Hwnd(), nullptr, quiet);
  ASSERT_NE(silent, nullptr);
  silent->Show();
  IxoPopoverOptions layered;
  layered.layered = true;
  TestPopover* layeredPopover = OpenPopover(owner_.Hwnd(), nullptr, layered);
  ASSERT_NE(layeredPopover, nullptr);
  layeredPopover->Show();
  // Still the single reveal of the first popover; the count was not cleared in between.
  EXPECT_EQ(EffectLog::fadeIns, 1);
  // Taken out before the last windows go, so that neither their closing nor a later test calls
  // into the log.
  SetPopoverEffects(PopoverEffects{});
  DestroyWindow(silent->Hwnd());
  DestroyWindow(layeredPopover->Hwnd());
}

TEST_F(PopoverTest, JustDismissedNoteMatchesOnlyItsTagWithinTheTime) {
  int tag = 0;
  int other = 0;
  // Noted at 1000. At 1299 the age is 299 and below the limit of 300; at 1300 it equals the limit
  // and no longer matches, so the bound is exclusive.
  NoteDismissedPopover(&tag);
  g_fakeNow += 299;
  EXPECT_TRUE(WasPopoverJustDismissed(&tag, 300));
  EXPECT_FALSE(WasPopoverJustDismissed(&other, 300));
  // A null tag must not match, even while a fresh note exists.
  EXPECT_FALSE(WasPopoverJustDismissed(nullptr, 300));
  g_fakeNow += 1;
  EXPECT_FALSE(WasPopoverJustDismissed(&tag, 300));
}

// Real clicks while a popover and the popover it opened are open, the
// nested one in front: a click in a third window closes both, a click on
// the outer popover only the nested one, and a click on the owner within
// the grace period neither.
TEST_F(PopoverTest, RealClicksCloseThePopoversTheyLeave) {
  SetPopoverEffects(PopoverEffects{});
  enum Target { kOwner, kThird, kOuter };
  struct Case {
    const char* name;
    // Added to the fake clock after both popovers are shown: 1000 lies beyond the 500 ms grace,
    // 100 within it.
    int laterMs;
    Target target;
    bool innerStays, outerStays;
  } cases[] = {
      {"a click in a third window", 1000, kThird, false, false},
      {"a click on the outer popover", 1000, kOuter, false, true},
      {"a click on the owner within the grace", 100, kOwner, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int outerDismissals = 0;
    int innerDismissals = 0;
    HWND outerHwnd = nullptr;
    HWND innerHwnd = nullptr;
    // Spans 300 to 420 across, while the outer one spans 150 to 270, so a click on the outer one
    // cannot hit the inner.
    const RECT beside{300, 300, 420, 380};  // Beside the outer one.
    ASSERT_TRUE(OpenNested(&outerDismissals, &innerDismissals, &outerHwnd, &innerHwnd, &beside));
    // The inner popover must really be in front, or the click would not deactivate it.
    ASSERT_TRUE(ixo_test::WaitForForeground(innerHwnd));
    g_fakeNow += c.laterMs;

    const HWND target = c.target == kOwner ? owner_.Hwnd()
                        : c.target == kThird ? third_.Hwnd()
                                             : outerHwnd;
    // The owner's point lies beside both popovers.
    const POINT at = c.target == kOwner ? POINT{350, 50} : POINT{20, 20};
    ASSERT_TRUE(ixo_test::SendInputAndWait(ClickOn(target, at.x, at.y)));
    // When both popovers are to stay, this holds at once and proves little. The wait for posted
    // messages and the repeated checks below are what would catch a late closing.
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          return (IsWindow(innerHwnd) != FALSE) == c.innerStays &&
                 (IsWindow(outerHwnd) != FALSE) == c.outerStays;
        },
        "the popovers the click leaves to close"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(IsWindow(innerHwnd) != FALSE, c.innerStays);
    EXPECT_EQ(IsWindow(outerHwnd) != FALSE, c.outerStays);
    EXPECT_EQ(innerDismissals, c.innerStays ? 0 : 1);
    EXPECT_EQ(outerDismissals, c.outerStays ? 0 : 1);
    // Survivors are removed so the next case starts without popovers. Inner goes first, and the
    // second IsWindow check is needed because a handle may have died meanwhile.
    if (IsWindow(innerHwnd)) DestroyWindow(innerHwnd);
    if (IsWindow(outerHwnd)) DestroyWindow(outerHwnd);
  }
}

}  // namespace
}  // namespace ixo_client
