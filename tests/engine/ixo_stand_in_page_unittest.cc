// The stand-in's page shows the tab's title on one line and its URL under it.
#include <gtest/gtest.h>

#include <string>

#include "ixo_stand_in_framework.h"

namespace ixo_engine {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 120;

// Draws the page into a 32-bit DIB and answers, per row, whether the row holds
// any pixel that differs from the page background.
std::vector<bool> InkRows(const std::string& title, const std::string& url) {
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = kWidth;
  bi.bmiHeader.biHeight = -kHeight;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<bool> rows(kHeight, false);
  if (!dc || !bmp || !bits) {
    ADD_FAILURE() << "no DIB";
    return rows;
  }
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT rc = {0, 0, kWidth, kHeight};
  PaintStandInPage(dc, rc, title, url);
  GdiFlush();
  const uint32_t* px = static_cast<const uint32_t*>(bits);
  const uint32_t background = px[(kHeight - 1) * kWidth + kWidth - 1];
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (px[y * kWidth + x] != background) rows[y] = true;
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return rows;
}

bool AnyInk(const std::vector<bool>& rows, int from, int to) {
  for (int y = from; y < to; ++y)
    if (rows[y]) return true;
  return false;
}

TEST(IxoStandInPageTest, TitleLineAndUrlLineAreDrawnApart) {
  std::vector<bool> both = InkRows("Example Domain", "https://example.com/");
  EXPECT_FALSE(AnyInk(both, 0, 24));
  EXPECT_TRUE(AnyInk(both, 24, 52));
  EXPECT_TRUE(AnyInk(both, 52, 80));
  EXPECT_FALSE(AnyInk(both, 84, kHeight));

  std::vector<bool> no_url = InkRows("Example Domain", "");
  EXPECT_TRUE(AnyInk(no_url, 24, 52));
  EXPECT_FALSE(AnyInk(no_url, 52, kHeight));
}

TEST(IxoStandInPageTest, EmptyTitleStillDrawsALine) {
  EXPECT_TRUE(AnyInk(InkRows("", "https://example.com/"), 24, 52));
}

}  // namespace
}  // namespace ixo_engine
