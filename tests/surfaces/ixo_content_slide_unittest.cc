/*
 * Drives a slide between an old picture and a newly painted frame on a hand-moved clock, and reads
 * the resulting pixels back from a memory canvas. A slide passes through Arm, painting into
 * FrameDC, Start and then its end, while the host counts repaints and ends. Time moves only
 * through Advance, which shifts the global that the frame clock reads and then ticks the animator.
 * The tests compare colours on both sides of the seam, or check which handles, flags and counts
 * are left once a slide has ended.
 */
#include "ixo_content_slide.h"

#include <gtest/gtest.h>

#include <vector>

#include "ixo_animator.h"
#include "ixo_frame_clock.h"
#include "ixo_layer_window.h"

namespace ixo_client {
namespace {

// A screen-compatible picture of one colour.
HBITMAP SolidPicture(int w, int h, COLORREF colour) {
  // The bitmap is made from the screen DC because a fresh memory DC holds a one-pixel monochrome
  // bitmap and would yield a monochrome picture. The tests hand the result to Arm, which takes
  // over its deletion.
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  // A bitmap cannot be deleted or selected elsewhere while a DC holds it, so it is taken out
  // before the handle is passed on.
  SelectObject(dc, previous);
  DeleteDC(dc);
  return bitmap;
}

void FillFrame(HDC dc, int w, int h, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
}

// Drops the top byte, which carries no colour. What remains reads 0xRRGGBB while a COLORREF is
// 0x00BBGGRR, so RGB(255, 0, 0) comes back as 0xFF0000.
uint32_t Rgb(uint32_t pixel) { return pixel & 0x00FFFFFFu; }

// The frame clock is given a plain function, so the time it returns lives in a global and not in
// the fixture.
double g_frameNow = 0;
double FrameNow() { return g_frameNow; }

// The shell's side: a window for the animation, the repaints and the ends.
class Host final : public IxoContentSlideHost {
 public:
  Host() {
    window_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  }
  ~Host() { DestroyWindow(window_); }
  HWND AnimationWindow() override { return withWindow ? window_ : nullptr; }
  void RepaintSlide() override { ++repaints; }
  void SlideEnded() override { ++ends; }

  bool withWindow = true;
  int repaints = 0;
  int ends = 0;

 private:
  HWND window_ = nullptr;
};

class ContentSlideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IxoFrameClock::SetManualTicksForTesting(true);
    IxoFrameClock::SetTimeSourceForTesting(&FrameNow);
    g_frameNow = 5000;
    CreateDibCanvas(&canvas_, 1000, 20);
  }
  void TearDown() override {
    ReleaseDibCanvas(&canvas_);
    IxoFrameClock::SetTimeSourceForTesting(nullptr);
    IxoFrameClock::SetManualTicksForTesting(false);
  }
  uint32_t At(int x) {
    // GDI batches drawing calls, so they are flushed before the canvas memory is read directly;
    // otherwise a pixel could still hold an older picture.
    GdiFlush();
    return Rgb(canvas_.pixels[5 * canvas_.width + x]);
  }
  void Advance(double ms) {
    g_frameNow += ms;
    IxoAnimator::Current().Tick(g_frameNow);
  }

  // Declared before slide_, which is given a pointer to it, so that the host is destroyed after
  // the slide.
  Host host_;
  IxoContentSlide slide_{&host_};
  DibCanvas canvas_;
};

TEST_F(ContentSlideTest, ForwardSlideShowsTheOldPictureFirstAndEasesInTheNewFrame) {
  slide_.Arm(SolidPicture(1000, 20, RGB(255, 0, 0)), 1000, 20, /*forward=*/true);
  ASSERT_TRUE(slide_.armed());
  ASSERT_NE(slide_.FrameDC(), nullptr);
  FillFrame(slide_.FrameDC(), 1000, 20, RGB(0, 0, 255));
  slide_.Paint(canvas_.dc);
  EXPECT_EQ(At(0), 0xFF0000u);
  EXPECT_EQ(At(999), 0xFF0000u);

  slide_.Start();
  // A second Start on a running slide must not add another animation; the single repaint counted
  // below shows that it did not.
  slide_.Start();
  Advance(50);  // t = 0.25: e = 0.125, offset 875
  EXPECT_EQ(host_.repaints, 1) << "one animation, one repaint a step";
  EXPECT_DOUBLE_EQ(slide_.progress(), 0.125);
  EXPECT_EQ(slide_.offset(), 875);
  slide_.Paint(canvas_.dc);
  EXPECT_EQ(At(874), 0xFF0000u);
  EXPECT_EQ(At(875), 0x0000FFu);
  EXPECT_EQ(host_.ends, 0);

  // 50 + 150 reaches the full 200 ms, so the slide lets go of its frame and reports the end.
  Advance(150);
  EXPECT_FALSE(slide_.running());
  EXPECT_FALSE(slide_.armed());
  EXPECT_EQ(slide_.FrameDC(), nullptr);
  EXPECT_EQ(host_.ends, 1);
}

TEST_F(ContentSlideTest, BackwardSlideAtHalfwayPutsTheFramesEitherSide) {
  slide_.Arm(SolidPicture(1000, 20, RGB(255, 0, 0)), 1000, 20, /*forward=*/false);
  FillFrame(slide_.FrameDC(), 1000, 20, RGB(0, 0, 255));
  slide_.Start();
  Advance(100);
  EXPECT_TRUE(slide_.running());
  // Halfway, e = 0.5 and a backward slide has a negative offset: the 1000-wide frame starts at
  // -500 and covers columns up to 499, with the old picture from 500 on.
  EXPECT_EQ(slide_.offset(), -500);
  slide_.Paint(canvas_.dc);
  EXPECT_EQ(At(499), 0x0000FFu);
  EXPECT_EQ(At(500), 0xFF0000u);
}

// Each way a slide can end reports the end once; an idle slide reports nothing.
TEST_F(ContentSlideTest, EveryEndOfASlideIsReportedOnce) {
  const struct {
    const char* name;
    bool start;
    int end;  // 0 Cancel, 1 a new Arm, 2 the animation's own end
    bool armedAfter;  // the new Arm leaves the next slide prepared
  } cases[] = {
      {"armed, then stopped", false, 0, false},
      {"running, then stopped", true, 0, false},
      {"running, then armed again", true, 1, true},
      {"run to its end", true, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    IxoContentSlide slide(&host);
    slide.Arm(SolidPicture(100, 20, RGB(255, 0, 0)), 100, 20, true);
    ASSERT_TRUE(slide.armed());
    if (c.start) slide.Start();
    EXPECT_EQ(host.ends, 0);
    if (c.end == 0) slide.Cancel();
    if (c.end == 1) slide.Arm(SolidPicture(100, 20, RGB(0, 255, 0)), 100, 20, true);
    if (c.end == 2) Advance(IxoContentSlide::kDurationMs);
    EXPECT_EQ(host.ends, 1);
    EXPECT_FALSE(slide.running());
    EXPECT_EQ(slide.armed(), c.armedAfter);
    // In the re-armed case a slide is still prepared, so this Cancel is a second end; in the
    // others nothing is left to end and the count stays at 1.
    slide.Cancel();
    EXPECT_EQ(host.ends, c.armedAfter ? 2 : 1) << "an idle slide ended again";
  }
}

TEST_F(ContentSlideTest, BadInputLeavesItIdleAndANewArmEndsTheRunningSlide) {
  HBITMAP picture = SolidPicture(10, 10, RGB(1, 2, 3));
  slide_.Arm(picture, 0, 10, true);
  EXPECT_FALSE(slide_.armed());
  // Type 0 means the handle is no longer a GDI object: Arm owns the picture from the call on and
  // deletes it even when it refuses to slide.
  EXPECT_EQ(GetObjectType(picture), 0u);
  slide_.Arm(nullptr, 10, 10, true);
  EXPECT_FALSE(slide_.armed());
  slide_.Start();
  EXPECT_FALSE(slide_.running());
  // Without a window to animate on there is no slide.
  host_.withWindow = false;
  picture = SolidPicture(10, 10, RGB(1, 2, 3));
  slide_.Arm(picture, 10, 10, true);
  EXPECT_FALSE(slide_.armed());
  EXPECT_EQ(GetObjectType(picture), 0u);
  host_.withWindow = true;
  // A refused Arm never began a slide, so it reports no end either.
  EXPECT_EQ(host_.ends, 0);

  HBITMAP first = SolidPicture(100, 20, RGB(255, 0, 0));
  slide_.Arm(first, 100, 20, true);
  slide_.Start();
  slide_.Arm(SolidPicture(100, 20, RGB(0, 255, 0)), 100, 20, true);
  EXPECT_EQ(GetObjectType(first), 0u);
  EXPECT_TRUE(slide_.armed());
  EXPECT_FALSE(slide_.running());
  slide_.Cancel();
  EXPECT_FALSE(slide_.armed());
}

TEST_F(ContentSlideTest, IncomingImageIsCopiedOrStretchedIntoItsPlace) {
  slide_.Arm(SolidPicture(1000, 20, RGB(255, 0, 0)), 1000, 20, true);
  FillFrame(slide_.FrameDC(), 1000, 20, RGB(0, 0, 0));
  std::vector<uint32_t> green(50 * 20, 0x0000FF00u);
  slide_.SetIncomingImage(green.data(), 50, 20, RECT{100, 0, 150, 20});
  slide_.DrawIncomingImage();
  slide_.SetIncomingImage(green.data(), 50, 20, RECT{300, 0, 400, 20});
  slide_.DrawIncomingImage();
  slide_.Start();
  // Paint the last frame before it ends: offset 0 shows only the frame.
  Advance(199);
  slide_.Paint(canvas_.dc);
  // At 199 of 200 ms the offset is almost zero. The probes add it: 120 lies in the unscaled image
  // (100 to 150), 350 in the one stretched from 50 to 100 pixels (300 to 400), and 200 between
  // them, where the black frame shows.
  const int shift = slide_.offset();
  EXPECT_EQ(At(120 + shift), 0x00FF00u);
  EXPECT_EQ(At(350 + shift), 0x00FF00u);
  EXPECT_EQ(At(200 + shift), 0x000000u);
}

}  // namespace
}  // namespace ixo_client
