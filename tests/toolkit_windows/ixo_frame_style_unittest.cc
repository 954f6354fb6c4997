/*
 * Checks the toolkit's colour arithmetic and its button painting by comparing exact colours. A
 * style is built from a dark flag and an accent, a button is painted with it into an in-memory
 * Canvas, and single pixels are read back and compared with that style's own colours. Colours are
 * COLORREF values, so a hex literal reads blue, green, red from the left. Most of the state is
 * local to a test; the exception is the palette registered as the source of the default style,
 * which stays registered after its test.
 */
#include "ixo_frame_style.h"

#include "ixo_shapes.h"
#include "ixo_theme.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace ixo_client {
namespace {

// A 32-bit top-down DIB to paint into and read back.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateTopDownDib(w, h, &bits_);
    old_ = SelectObject(dc_, bitmap_);
  }
  // The old bitmap is selected back first, because GDI does not delete a bitmap that is still
  // selected into a device context.
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const {
    // GDI may batch drawing calls, so they are flushed before the bitmap memory is read directly.
    GdiFlush();
    // Rows run from the top and hold w_ pixels of 32 bits without padding. Coordinates are not
    // range checked. Red and blue change places on the way out: the stored pixel 0x3AA4D5 comes
    // back as COLORREF 0xD5A43A.
    const uint32_t p = bits_[y * w_ + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

 private:
  int w_, h_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  uint32_t* bits_ = nullptr;
};

TEST(FrameStyleTest, AccentHoverBlendsTowardsInkPerAppearance) {
  IxoFrameStyle dark;
  MakeFrameStyle(&dark, true, 0x99701E);
  // Dark styles brighten the accent towards white and light ones darken it towards black. The
  // numbers fit an accent weight of 229 of 255: here blue is (153 * 229 + 255 * 26) / 255 = 163 =
  // 0xA3, and in the light style 213 * 229 / 255 = 191 = 0xBF.
  EXPECT_EQ(dark.accentHover, 0xA37E34u);
  IxoFrameStyle light;
  MakeFrameStyle(&light, false, 0xD5A43A);
  EXPECT_EQ(light.accentHover, 0xBF9334u);
  EXPECT_EQ(light.background, 0xF3F3F3u);
  EXPECT_EQ(dark.background, 0x202020u);
  EXPECT_EQ(light.buttonPressed, light.buttonHover);
  EXPECT_EQ(light.text, BlendColor(0x000000, 0xF3F3F3, 222));
  EXPECT_EQ(dark.text, BlendColor(0xFFFFFF, 0x202020, 230));
  EXPECT_EQ(dark.dangerHover, BlendColor(0x3A46E0, 0x202020, 209));
}

TEST(FrameStyleTest, BlendColorUsesIntegerDivisionPerChannel) {
  // Alpha is the weight of the first colour: (a * alpha + b * (255 - alpha)) / 255 in each
  // channel. For red over green at 128, red gives 128 and green 255 * 127 / 255 = 127. The ends
  // 255 and 0 return one input unchanged.
  struct Case {
    COLORREF a, b;
    int alpha;
    COLORREF expected;
  } cases[] = {
      {0xFFFFFF, 0x000000, 255, 0xFFFFFF},
      {0xFFFFFF, 0x000000, 0, 0x000000},
      {0x0000FF, 0x00FF00, 128, RGB(128, 127, 0)},
      {0x010203, 0x000000, 254, RGB(2, 1, 0)},  // 3*254/255 = 2, 2*254/255 = 1.
  };
  for (const Case& c : cases) EXPECT_EQ(BlendColor(c.a, c.b, c.alpha), c.expected);
}

TEST(FrameStyleTest, DefaultStyleFollowsTheRegisteredPalette) {
  static IxoPalette palette;  // Must outlive later calls.
  palette.dark = true;
  palette.accent = 0x123456;
  SetFrameStyleSource(&palette);
  IxoFrameStyle style;
  DefaultFrameStyle(&style);
  EXPECT_TRUE(style.dark);
  EXPECT_EQ(style.accent, 0x123456u);
  // The palette is edited in place without registering it again, so the next call must read it
  // through the stored pointer and not from a copy.
  palette.dark = false;
  DefaultFrameStyle(&style);
  EXPECT_FALSE(style.dark);
  EXPECT_EQ(style.background, 0xF3F3F3u);
}

TEST(FrameStyleTest, ButtonFillsFollowKindAndState) {
  IxoFrameStyle style;
  MakeFrameStyle(&style, false, 0xD5A43A);
  const RECT rect{0, 0, 80, 30};
  // In these rows a disabled fill keeps 140 parts of 255 of its colour and a pressed one 199, the
  // rest being background. A link at rest has no fill of its own.
  struct Case {
    int kind;
    bool hot, pressed, enabled;
    COLORREF centre;
  } cases[] = {
      {kButtonPrimary, false, false, true, style.accent},
      {kButtonPrimary, true, false, true, style.accentHover},
      {kButtonSecondary, true, false, true, style.faceHover},
      {kButtonDanger, false, false, false, BlendColor(style.danger, style.background, 140)},
      {kButtonDanger, true, true, true, BlendColor(style.dangerHover, style.background, 199)},
      // Hot does not change the disabled blend of the base colour.
      {kButtonSecondary, true, false, false, BlendColor(style.faceHover, style.background, 140)},
      {kButtonLink, false, false, true, style.background},
  };
  for (const Case& c : cases) {
    // A new canvas for each row keeps the pixels of one button out of the next check. The empty
    // label leaves the centre pixel showing the plain fill.
    Canvas canvas(80, 30);
    PaintButton(canvas.dc(), rect, L"", c.kind, c.hot, c.pressed, c.enabled, style, nullptr, 96);
    EXPECT_EQ(canvas.At(40, 15), c.centre) << "kind " << c.kind;
    // Corners blend into the dialog background.
    EXPECT_EQ(canvas.At(0, 0), style.background) << "kind " << c.kind;
  }
}

TEST(FrameStyleTest, LinkIsUnderlinedOnlyWhileHotAndEnabled) {
  IxoFrameStyle style;
  MakeFrameStyle(&style, false, 0x0000C0);
  const RECT rect{0, 0, 120, 30};
  HFONT font = CreateFontW(-14, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
  auto underlineRowHasAccent = [&](bool hot, bool enabled) {
    Canvas canvas(120, 30);
    PaintButton(canvas.dc(), rect, L"Link", kButtonLink, hot, false, enabled, style, font, 96);
    // The text extent depends on the selected font, so the font the button was painted with has to
    // be selected before measuring.
    SelectObject(canvas.dc(), font);
    SIZE size{};
    GetTextExtentPoint32W(canvas.dc(), L"Link", 4, &size);
    // The label is centred, so its exclusive bottom is half of the button height plus the text
    // height: a 17 pixel text gives (30 + 17) / 2 = 23 and the row tested is 22. Letters alone
    // leave gaps in that row; only an unbroken underline passes for the full width.
    const int bottom = (30 + size.cy) / 2;
    const int left = (120 - size.cx) / 2;
    // The full underline row is in the accent colour.
    for (int x = left; x < left + size.cx; ++x) {
      if (canvas.At(x, bottom - 1) != style.accent) return false;
    }
    return true;
  };
  EXPECT_TRUE(underlineRowHasAccent(true, true));
  EXPECT_FALSE(underlineRowHasAccent(false, true));
  EXPECT_FALSE(underlineRowHasAccent(true, false));
  // Each canvas, with the font still selected into it, is gone when the lambda returns, so the
  // font can be deleted here.
  DeleteObject(font);
}

TEST(FrameStyleTest, OwnerDrawButtonSetupAndNonButtonItems) {
  HWND button = CreateWindowExW(0, L"BUTTON", L"Go", WS_POPUP | BS_PUSHBUTTON, 0, 0, 80, 30,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(button, nullptr);
  MakeOwnerDrawButton(button, kButtonDanger);
  // The low four bits of the style hold the button type. The button started as BS_PUSHBUTTON,
  // which is 0, so the value shows that the type was replaced.
  EXPECT_EQ(GetWindowLongPtrW(button, GWL_STYLE) & 0xF, BS_OWNERDRAW);
  EXPECT_EQ(SendMessageW(button, WM_ERASEBKGND, 0, 0), 1);

  IxoFrameStyle style;
  MakeFrameStyle(&style, false, 0xD5A43A);
  Canvas canvas(80, 30);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_LISTBOX;
  item.hwndItem = button;
  item.hDC = canvas.dc();
  item.rcItem = RECT{0, 0, 80, 30};
  // An item that is not a button must be refused and leave the canvas as it was, so a pixel is
  // remembered for comparison.
  const COLORREF before = canvas.At(40, 5);
  EXPECT_FALSE(DrawOwnerButton(&item, style, nullptr));
  EXPECT_EQ(canvas.At(40, 5), before);

  // The subclass data makes it paint as danger; disabled blends it.
  item.CtlType = ODT_BUTTON;
  item.itemState = ODS_DISABLED;
  EXPECT_TRUE(DrawOwnerButton(&item, style, nullptr));
  // Row 3 lies near the top edge, above the centred label, so the fill is read and not a glyph.
  EXPECT_EQ(canvas.At(40, 3), BlendColor(style.danger, style.background, 140));
  DestroyWindow(button);
  MakeOwnerDrawButton(nullptr, kButtonPrimary);  // Ignored.
  ApplyControlTheme(nullptr, true);              // Ignored.
}

TEST(FrameStyleTest, FocusRingIsDrawnUnlessNoFocusRect) {
  IxoFrameStyle style;
  MakeFrameStyle(&style, false, 0xD5A43A);
  HWND button = CreateWindowExW(0, L"BUTTON", L"", WS_POPUP, 0, 0, 80, 30, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  auto ringPixel = [&](UINT state) {
    Canvas canvas(80, 30);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.hwndItem = button;
    item.hDC = canvas.dc();
    item.rcItem = RECT{0, 0, 80, 30};
    item.itemState = state;
    DrawOwnerButton(&item, style, nullptr);
    return canvas.At(40, 2);  // Top edge of the black ring, 2 pixels in.
  };
  EXPECT_EQ(ringPixel(ODS_FOCUS), 0x000000u);
  // With both bits set, the one that hides the focus ring wins over the focus itself.
  EXPECT_NE(ringPixel(ODS_FOCUS | ODS_NOFOCUSRECT), 0x000000u);
  DestroyWindow(button);
}

}  // namespace
}  // namespace ixo_client
