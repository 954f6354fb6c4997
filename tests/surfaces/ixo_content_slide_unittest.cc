#include "ixo_content_slide.h"

#include <gtest/gtest.h>

#include <vector>

#include "ixo_layer_window.h"

namespace ixo_client {
namespace {

// A screen-compatible picture of one colour.
HBITMAP SolidPicture(int w, int h, COLORREF colour) {
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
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

uint32_t Rgb(uint32_t pixel) { return pixel & 0x00FFFFFFu; }

class ContentSlideTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateDibCanvas(&canvas_, 1000, 20); }
  void TearDown() override { ReleaseDibCanvas(&canvas_); }
  uint32_t At(int x) {
    GdiFlush();
    return Rgb(canvas_.pixels[5 * canvas_.width + x]);
  }

  int64_t now_ = 5000;
  IxoContentSlide slide_{[this] { return now_; }};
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
  slide_.Start();
  now_ += 50;  // t = 0.25: e = 0.125, offset 875
  EXPECT_FALSE(slide_.Tick());
  EXPECT_DOUBLE_EQ(slide_.progress(), 0.125);
  EXPECT_EQ(slide_.offset(), 875);
  slide_.Paint(canvas_.dc);
  EXPECT_EQ(At(874), 0xFF0000u);
  EXPECT_EQ(At(875), 0x0000FFu);

  now_ += 150;
  EXPECT_TRUE(slide_.Tick());
  EXPECT_FALSE(slide_.running());
  EXPECT_FALSE(slide_.armed());
  EXPECT_EQ(slide_.FrameDC(), nullptr);
}

TEST_F(ContentSlideTest, BackwardSlideAtHalfwayPutsTheFramesEitherSide) {
  slide_.Arm(SolidPicture(1000, 20, RGB(255, 0, 0)), 1000, 20, /*forward=*/false);
  FillFrame(slide_.FrameDC(), 1000, 20, RGB(0, 0, 255));
  slide_.Start();
  now_ += 100;
  EXPECT_FALSE(slide_.Tick());
  EXPECT_EQ(slide_.offset(), -500);
  slide_.Paint(canvas_.dc);
  EXPECT_EQ(At(499), 0x0000FFu);
  EXPECT_EQ(At(500), 0xFF0000u);
}

TEST_F(ContentSlideTest, BadInputLeavesItIdleAndANewArmEndsTheRunningSlide) {
  HBITMAP picture = SolidPicture(10, 10, RGB(1, 2, 3));
  slide_.Arm(picture, 0, 10, true);
  EXPECT_FALSE(slide_.armed());
  EXPECT_EQ(GetObjectType(picture), 0u);
  slide_.Arm(nullptr, 10, 10, true);
  EXPECT_FALSE(slide_.armed());
  EXPECT_TRUE(slide_.Tick());
  slide_.Start();
  EXPECT_FALSE(slide_.running());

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
  now_ += 200;
  // Paint the last frame before it ends: offset 0 shows only the frame.
  now_ -= 1;
  slide_.Tick();
  slide_.Paint(canvas_.dc);
  const int shift = slide_.offset();
  EXPECT_EQ(At(120 + shift), 0x00FF00u);
  EXPECT_EQ(At(350 + shift), 0x00FF00u);
  EXPECT_EQ(At(200 + shift), 0x000000u);
}

}  // namespace
}  // namespace ixo_client
