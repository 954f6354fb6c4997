// Icon-glyph paths. They need an icon font under the name the toolkit asks
// for; the test prefix carries the project's own (resources/test-fonts).
#include "ixo_builtin_icons.h"
#include "ixo_fonts.h"
#include "ixo_text_draw.h"
#include "ixo_toolkit_canvas.h"

#include <dwrite.h>
#include <gtest/gtest.h>

#include <thread>

#include "common/ixo_thread_exit_check.h"

namespace ixo_client {
namespace {

using ixo_test::Canvas;

// Asks DirectWrite, not GDI, whether the system collection holds the family the toolkit draws
// icons with. Any failed call leaves the answer at false, so the tests skip instead of failing on
// a machine where they could not draw.
bool IconFontInDirectWrite() {
  IDWriteFactory* factory = nullptr;
  if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                 reinterpret_cast<IUnknown**>(&factory))))
    return false;
  IDWriteFontCollection* fonts = nullptr;
  BOOL exists = FALSE;
  UINT32 index = 0;
  if (SUCCEEDED(factory->GetSystemFontCollection(&fonts, FALSE))) {
    fonts->FindFamilyName(IconFontFace(), &index, &exists);
    fonts->Release();
  }
  factory->Release();
  return exists != FALSE;
}

// GTEST_SKIP in SetUp also keeps the test body from running, so the bodies may take a drawing
// target and the icon font for granted.
class IxoIconFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnsureGdiTarget()) GTEST_SKIP() << "no Direct2D target on this display";
    if (!IconFontInDirectWrite()) GTEST_SKIP() << "no icon font installed";
  }
};

TEST_F(IxoIconFontTest, DrawGlyphPaintsTheGlyphCentredInGrey) {
  Canvas canvas(40, 40);
  const RECT r{0, 0, 40, 40};
  ASSERT_TRUE(DrawGlyph(canvas.dc(), &r, L"\xE713", 24, 0x000000));
  const RECT ink = canvas.InkBounds();
  ASSERT_LT(ink.left, ink.right);
  // A 24-pixel glyph centred in a 40-pixel box has its ink centre near 20; the slack of 3 allows
  // for uneven side bearings in the font.
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 20, 3);
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 20, 3);
  EXPECT_LE(ink.right - ink.left, 26);
  // Grey-scale: the three channels of every pixel are equal.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const uint32_t p = canvas.Rgb(x, y);
      ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF);
      ASSERT_EQ(p & 0xFF, (p >> 16) & 0xFF);
    }
}

// A window's thread may end before the program does (a window of its own
// thread, a worker painting a picture): what drawing caches must not be a
// thread_local with a destructor (tests/common/ixo_thread_exit_check.h).
TEST_F(IxoIconFontTest, AGlyphDrawnOnAThreadThatEndsLeavesItNothingToDestroy) {
  bool drawn = false;
  // Starts at -1 so that a thread which never took the count cannot pass for one that counted
  // zero.
  int registered = -1;
  std::thread([&] {
    Canvas canvas(40, 40);
    const RECT r{0, 0, 40, 40};
    drawn = DrawGlyph(canvas.dc(), &r, L"\xE713", 24, 0x000000) &&
            canvas.InkBounds().left < canvas.InkBounds().right;
    // Counted on the drawing thread itself and after the drawing, because thread_local
    // registrations belong to the thread that made them. The expectations wait until after the
    // join.
    registered = ixo_test::ThreadLocalDestructorsRegisteredHere();
  }).join();
  EXPECT_TRUE(drawn);
  EXPECT_EQ(registered, 0) << "drawing left a thread_local to destroy at the thread's end";
}

TEST_F(IxoIconFontTest, MissingGlyphsAnswerFalse) {
  Canvas canvas(20, 20);
  const RECT r{0, 0, 20, 20};
  EXPECT_FALSE(DrawGlyph(canvas.dc(), &r, L"\xE001", 16, 0));
  // A right edge of -1 is how InkBounds reports a blank canvas: the refused glyph left no fallback
  // box behind.
  EXPECT_EQ(canvas.InkBounds().right, -1);
}

TEST_F(IxoIconFontTest, IxoDrawTextDrawsAnIconCharacterInItsBox) {
  Canvas canvas(100, 60);
  HFONT font = CreateIconFont(96, 16);
  HGDIOBJ old = SelectObject(canvas.dc(), font);
  SetTextColor(canvas.dc(), 0x000000);
  RECT r{10, 10, 90, 50};
  // The returned height is the font's 16 pixels, so the ink must stay within 10 to 26 both ways
  // although the rectangle is far larger.
  EXPECT_EQ(IxoDrawText(canvas.dc(), L"\xE713", 1, &r, DT_LEFT), 16);
  const RECT ink = canvas.InkBounds();
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 26);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.bottom, 26);
  RECT calc{10, 10, 90, 50};
  const int height = IxoDrawText(canvas.dc(), L"\xE713", 1, &calc, DT_CALCRECT);
  EXPECT_GT(height, 0);
  // Measuring pulls the right edge in from 90 to the width of the character.
  EXPECT_LT(calc.right, 90);
  // The font has to leave the DC before it is deleted, since GDI objects must not be deleted while
  // selected.
  SelectObject(canvas.dc(), old);
  DeleteObject(font);
}

TEST_F(IxoIconFontTest, GlyphTileDrawsTheIconOnItsFill) {
  IxoPalette p;
  MakePalette(&p, FindTheme("pure"), 1, 0);
  Canvas canvas(40, 40);
  const RECT tile{0, 0, 40, 40};
  DrawGlyphTile(canvas.dc(), tile, L"\xE713", kGlyphTileAccent, p, 0x000000, 24, 8);
  const uint32_t accent = p.accent;
  // Somewhere inside, the glyph is drawn in the accent colour over the wash.
  bool accent_seen = false;
  // Canvas pixels are 0xRRGGBB while a COLORREF keeps red in the low byte, so the accent is
  // reassembled before comparing. The scan from 8 to 31 is the 24-pixel glyph box centred in the
  // 40-pixel tile.
  for (int y = 8; y < 32; ++y)
    for (int x = 8; x < 32; ++x)
      accent_seen |= canvas.Rgb(x, y) == static_cast<uint32_t>((GetRValue(accent) << 16) |
                                                               (GetGValue(accent) << 8) |
                                                               GetBValue(accent));
  EXPECT_TRUE(accent_seen);
}

TEST_F(IxoIconFontTest, BitmapOfAPrivateUseGlyphWithoutMaskUsesTheIconFont) {
  HBITMAP bmp = RenderGlyphBitmapWithAlpha(L"\xE8BB", 32, RGB(255, 255, 255));
  ASSERT_NE(bmp, nullptr);
  DIBSECTION dib{};
  // GetObject fills a whole DIBSECTION just for a DIB section; the size check proves bmBits points
  // at readable pixels before the loop uses it.
  ASSERT_EQ(GetObjectW(bmp, sizeof(dib), &dib), static_cast<int>(sizeof(dib)));
  const auto* px = static_cast<const uint8_t*>(dib.dsBm.bmBits);
  int max_alpha = 0;
  for (int i = 0; i < 32 * 32; ++i) {
    max_alpha = std::max<int>(max_alpha, px[i * 4 + 3]);
    // Premultiplied pixels cannot have a colour channel above their alpha. Bytes run blue, green,
    // red, alpha, so this compares red with alpha.
    ASSERT_LE(px[i * 4 + 2], px[i * 4 + 3]);
  }
  EXPECT_EQ(max_alpha, 255);
  EXPECT_EQ(px[3], 0);  // the corner is empty
  DeleteObject(bmp);
}

}  // namespace
}  // namespace ixo_client
