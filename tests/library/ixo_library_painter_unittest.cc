// The Library's painting into memory bitmaps: a Space card's theme pass
// (gradient from top to bottom, corners left alone, drawn shapes kept, only
// on 32-bit DIB sections) and the favicon drawer's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ixo_layer_window.h"
#include "ixo_library_view.h"
#include "ixo_shapes.h"

namespace ixo_client {
namespace {

constexpr COLORREF kFill = RGB(200, 200, 200);

// A canvas painted in `background`, with the card's flat fill over `card`.
struct Canvas {
  DibCanvas dib;
  Canvas(int w, int h, COLORREF background, const RECT& card) {
    CreateDibCanvas(&dib, w, h);
    const RECT all{0, 0, w, h};
    FillSolidRect(dib.dc, &all, background);
    FillSolidRect(dib.dc, &card, kFill);
    GdiFlush();
  }
  ~Canvas() { ReleaseDibCanvas(&dib); }
  COLORREF At(int x, int y) const {
    const uint32_t p = dib.pixels[static_cast<size_t>(y) * dib.width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
};

IxoPalette TwoStops(COLORREF top, COLORREF bottom) {
  IxoPalette theme;
  theme.background = top;
  theme.stopCount = 2;
  theme.gradient[0] = top;
  theme.gradient[1] = bottom;
  theme.gradient[2] = bottom;
  return theme;
}

TEST(LibraryPainterTest, ThemePassTurnsTheFlatFillIntoTheGradient) {
  const RECT card{10, 10, 110, 210};
  Canvas canvas(120, 220, RGB(255, 255, 255), card);
  const IxoPalette theme = TwoStops(RGB(255, 0, 0), RGB(0, 0, 255));
  ApplyCardThemePass(canvas.dib.dc, card, 18, kFill, theme);
  EXPECT_EQ(canvas.At(60, 10), theme.BackgroundAt(0.0));
  EXPECT_EQ(canvas.At(60, 209), theme.BackgroundAt(1.0));
  EXPECT_EQ(canvas.At(60, 110), theme.BackgroundAt(100.0 / 199.0));
  // Outside the corner curve nothing changes; outside the card neither.
  EXPECT_EQ(canvas.At(10, 10), kFill);
  EXPECT_EQ(canvas.At(109, 209), kFill);
  EXPECT_EQ(canvas.At(5, 100), RGB(255, 255, 255));
  EXPECT_EQ(canvas.At(60, 215), RGB(255, 255, 255));
}

// A card scrolled half out of the strip, or with its centre under the
// pane's clip, takes its theme on the part that is shown.
TEST(LibraryPainterTest, ThemePassColoursTheShownPartOfACardHalfOutOfView) {
  struct Case {
    const char* what;
    RECT card;
    RECT clip;  // empty: no clip
  };
  const Case cases[] = {
      {"centre right of the bitmap", RECT{70, 10, 250, 210}, RECT{}},
      {"centre left of the bitmap", RECT{-130, 10, 50, 210}, RECT{}},
      {"centre under the clip", RECT{10, 10, 110, 210}, RECT{0, 0, 40, 220}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas canvas(120, 220, RGB(255, 255, 255), c.card);
    if (c.clip.right > c.clip.left) {
      HRGN rgn = CreateRectRgnIndirect(&c.clip);
      SelectClipRgn(canvas.dib.dc, rgn);
      DeleteObject(rgn);
    }
    const IxoPalette theme = TwoStops(RGB(255, 0, 0), RGB(0, 0, 255));
    ApplyCardThemePass(canvas.dib.dc, c.card, 18, kFill, theme);
    SelectClipRgn(canvas.dib.dc, nullptr);
    const int x = std::max<int>(c.card.left, 0) + 25;
    EXPECT_EQ(canvas.At(x, 110), theme.BackgroundAt(100.0 / 199.0));
    EXPECT_EQ(canvas.At(x, 10), theme.BackgroundAt(0.0));
  }
}

TEST(LibraryPainterTest, ThemePassKeepsWhatWasDrawnOverTheFill) {
  const RECT card{0, 0, 100, 100};
  Canvas canvas(100, 100, RGB(0, 0, 0), card);
  // Black text-like ink over the fill stays black; the fill around it takes
  // the theme's colour.
  const RECT ink{40, 40, 60, 60};
  FillSolidRect(canvas.dib.dc, &ink, RGB(0, 0, 0));
  GdiFlush();
  IxoPalette theme = TwoStops(RGB(30, 160, 90), RGB(30, 160, 90));
  ApplyCardThemePass(canvas.dib.dc, card, 18, kFill, theme);
  EXPECT_EQ(canvas.At(50, 50), RGB(0, 0, 0));
  EXPECT_EQ(canvas.At(20, 50), RGB(30, 160, 90));
}

TEST(LibraryPainterTest, ThemePassNeedsA32BitDibSection) {
  // A device-dependent bitmap is left as it was.
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP ddb = CreateCompatibleBitmap(screen, 50, 50);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(memory, ddb);
  const RECT card{0, 0, 50, 50};
  FillSolidRect(memory, &card, kFill);
  ApplyCardThemePass(memory, card, 18, kFill, TwoStops(RGB(255, 0, 0), RGB(0, 0, 255)));
  EXPECT_EQ(GetPixel(memory, 25, 25), kFill);
  SelectObject(memory, old);
  DeleteObject(ddb);
  DeleteDC(memory);
}

TEST(LibraryPainterTest, FaviconPixelsAreDrawnAndMissingOnesShowAGlyph) {
  const RECT box{0, 0, 16, 16};
  {
    Canvas canvas(16, 16, RGB(255, 255, 255), RECT{});
    // Opaque premultiplied green.
    std::vector<uint8_t> green(16 * 16 * 4);
    for (size_t i = 0; i < green.size(); i += 4) {
      green[i + 1] = 200;
      green[i + 3] = 255;
    }
    DrawFavicon(canvas.dib.dc, box, green, 16, 16, RGB(255, 0, 0));
    GdiFlush();
    const COLORREF c = canvas.At(8, 8);
    EXPECT_GE(GetGValue(c), 180);
    EXPECT_LE(GetRValue(c), 30);
    EXPECT_LE(GetBValue(c), 30);
  }
  {
    // Opaque blue, one pixel short for the size: the fallback glyph in its
    // red (where the icon font has it), never the bytes.
    Canvas canvas(16, 16, RGB(255, 255, 255), RECT{});
    std::vector<uint8_t> shortBuffer(16 * 16 * 4 - 4);
    for (size_t i = 0; i < shortBuffer.size(); i += 4) {
      shortBuffer[i] = 255;
      shortBuffer[i + 3] = 255;
    }
    DrawFavicon(canvas.dib.dc, box, shortBuffer, 16, 16, RGB(255, 0, 0));
    GdiFlush();
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const COLORREF c = canvas.At(x, y);
        EXPECT_EQ(GetGValue(c), GetBValue(c)) << x << "," << y << " is tinted red only";
        EXPECT_GE(GetRValue(c), GetGValue(c));
      }
    }
  }
}

}  // namespace
}  // namespace ixo_client
