/*
 * Paints the shell chrome into a memory bitmap and checks single pixels against colours taken from
 * the palette. A test computes a layout, wraps it with palette and fonts through Input(), changes
 * the state it is about, calls PaintShellChrome() and probes points derived from the layout's
 * rectangles. The parameterised tests repeat this for the light, dark and tinted palettes. The
 * last two tests stand alone and cover the card's shadow with a page margin and the avatar ring's
 * arithmetic.
 */
#include <gtest/gtest.h>

#include "ixo_shell_paint.h"
#include "ixo_shell_paint_fixture.h"
#include "ixo_text_util.h"

namespace ixo_client {
namespace {

constexpr int kW = 1000;
constexpr int kH = 700;

class ShellChromePaintTest : public ::testing::TestWithParam<int> {
 protected:
  NamedPalette Palette() const { return ThreePalettes()[GetParam()]; }
  // Takes the address of the layout, so a temporary must not be passed; each test keeps the layout
  // in a local.
  ShellPaintInput Input(const IxoShellLayout& layout, const IxoPalette& palette) const {
    ShellPaintInput in;
    in.layout = &layout;
    in.palette = palette;
    in.fonts = fonts_.For(96);
    return in;
  }
  // Mutable because the const Input() asks it for fonts. As a fixture member it lives through the
  // whole test.
  mutable ShellPaintFonts fonts_;
};

TEST_P(ShellChromePaintTest, BackgroundFillsAroundTheCardAndLeavesThePageAlone) {
  const NamedPalette p = Palette();
  const IxoShellLayout layout = LayoutFor(kIxoShellLayoutBalanced, kW, kH);
  MemoryDib dib(kW, kH);
  // A marker colour for the page area: if painting touched the page, the centre pixel would no
  // longer be 0x123456.
  dib.Fill(0x123456);
  PaintShellChrome(dib.dc(), Input(layout, p.palette));
  // Empty sidebar space is the flat background; the page is untouched.
  EXPECT_EQ(dib.Colour(4, kH / 2), p.palette.background) << p.name;
  const POINT page = Centre(layout.content);
  EXPECT_EQ(dib.Colour(page.x, page.y), 0x123456u) << p.name;
  // The card's outline and shadow sit just outside the page.
  EXPECT_NE(dib.Colour(layout.content.left - 1, page.y), p.palette.background) << p.name;
}

TEST_P(ShellChromePaintTest, HeaderRowTakesThePageColourOutsideThePerformanceLayout) {
  const NamedPalette p = Palette();
  const COLORREF page = RGB(200, 40, 60);
  // The two modes differ in their header: the balanced layout has a header row to tint, while the
  // performance layout's header rectangle is empty, which the else branch confirms.
  for (int mode : {kIxoShellLayoutBalanced, kIxoShellLayoutPerformance}) {
    const IxoShellLayout layout = LayoutFor(mode, kW, kH, /*bookmarks=*/true);
    MemoryDib dib(kW, kH);
    ShellPaintInput in = Input(layout, p.palette);
    in.pageColor = page;
    in.hasPageColor = true;
    PaintShellChrome(dib.dc(), in);
    // The bookmarks bar follows the page colour in every layout.
    EXPECT_EQ(dib.Colour(layout.bookmarksBar.right - 4, layout.bookmarksBar.top + 2), page)
        << p.name << " mode " << mode;
    if (mode == kIxoShellLayoutBalanced) {
      // Between the toolbar tiles, above the address field.
      const int x = (layout.forward.right + layout.urlField.left) / 2 + 20;
      EXPECT_EQ(dib.Colour(x, layout.contentHeader.top + 2), page) << p.name;
      // The header's divider is the page palette's.
      IxoPalette pagePalette;
      // Derives the expected divider from the page colour with the same helper, since a divider
      // from the window's palette need not match on a coloured header. It occupies the header's
      // last row, bottom - 1.
      PaletteOnBackground(&pagePalette, p.palette, page);
      EXPECT_EQ(dib.Colour(x, layout.contentHeader.bottom - 1), pagePalette.divider) << p.name;
    } else {
      EXPECT_TRUE(layout.contentHeader.left >= layout.contentHeader.right);
    }
  }
}

TEST_P(ShellChromePaintTest, AddressFieldFillFollowsFocusAndHover) {
  const NamedPalette p = Palette();
  const IxoShellLayout layout = LayoutFor(kIxoShellLayoutBalanced, kW, kH);
  // The field's top rows, clear of its glyphs and buttons.
  const POINT probe{Centre(layout.urlField).x, layout.urlField.top + 2};
  struct Case {
    bool focus;
    bool hover;
    COLORREF expected;
  };
  // At rest the field has hoverAlt, under the pointer a light blend of ink over the card colour,
  // and with focus the plain card colour.
  const Case cases[] = {
      {false, false, p.palette.hoverAlt},
      {false, true, BlendRgb(p.palette.ink, p.palette.card, 18)},
      {true, false, p.palette.card},
  };
  for (const Case& c : cases) {
    // A new bitmap per case keeps pixels of the previous state out of the comparison.
    MemoryDib dib(kW, kH);
    ShellPaintInput in = Input(layout, p.palette);
    in.address.hasFocus = c.focus;
    in.address.pointerOverField = c.hover;
    PaintShellChrome(dib.dc(), in);
    EXPECT_EQ(dib.Colour(probe.x, probe.y), c.expected)
        << p.name << " focus " << c.focus << " hover " << c.hover;
  }
}

TEST_P(ShellChromePaintTest, NotSecureChipShowsOnlyUnfocusedWithText) {
  const NamedPalette p = Palette();
  const IxoShellLayout layout = LayoutFor(kIxoShellLayoutBalanced, kW, kH);
  // The chip is placed by the caller, not by the layout: 110 px wide from the page icon's left
  // edge and inset 4 px from the field's top and bottom.
  const RECT chip{layout.pageIcon.left, layout.urlField.top + 4, layout.pageIcon.left + 110,
                  layout.urlField.bottom - 4};
  // Inside the chip, right of its label: the chip's own fill.
  const POINT probe{chip.right - 5, Centre(chip).y};
  const COLORREF chipFill =
      p.palette.dark ? BlendRgb(0xFFFFFF, p.palette.card, 52) : 0xFFFFFF;
  struct Case {
    bool focus;
    std::wstring text;
    bool shown;
  };
  const Case cases[] = {{false, L"http://example.com/", true},
                        {true, L"http://example.com/", false},
                        {false, L"", false}};
  for (const Case& c : cases) {
    MemoryDib dib(kW, kH);
    ShellPaintInput in = Input(layout, p.palette);
    // The cue is on and the chip has a rectangle in all three cases, so only focus and text decide
    // whether it shows.
    in.securityCue = true;
    in.notSecureChip = chip;
    in.address.hasFocus = c.focus;
    in.address.displayText = c.text;
    PaintShellChrome(dib.dc(), in);
    // Where no chip is drawn the field's own fill must show, and that fill itself depends on
    // focus.
    const COLORREF field = c.focus ? p.palette.card : p.palette.hoverAlt;
    // The chip's outline at its right edge, its fill just inside.
    const COLORREF edge = dib.Colour(chip.right - 1, probe.y);
    if (c.shown) {
      EXPECT_EQ(dib.Colour(probe.x, probe.y), chipFill) << p.name;
      EXPECT_NE(edge, field) << p.name;
    } else {
      EXPECT_EQ(edge, field) << p.name << " focus " << c.focus << " text " << c.text.size();
      EXPECT_EQ(dib.Colour(probe.x, probe.y), field) << p.name;
    }
  }
}

TEST_P(ShellChromePaintTest, AvatarRingIsDrawnAndRecorded) {
  const NamedPalette p = Palette();
  const IxoShellLayout layout = LayoutFor(kIxoShellLayoutBalanced, kW, kH);
  MemoryDib dib(kW, kH);
  ShellPaintInput in = Input(layout, p.palette);
  in.avatarSize = 24;
  // Four bytes per pixel in the order blue, green, red, alpha, 2304 bytes in all. The loop sets
  // blue and alpha only, which reads back as RGB(0, 0, 200).
  in.avatarPixels.assign(24 * 24 * 4, 0);
  for (size_t i = 0; i < in.avatarPixels.size(); i += 4) {
    in.avatarPixels[i] = 200;  // opaque blue
    in.avatarPixels[i + 3] = 255;
  }
  const ShellChromeResult result = PaintShellChrome(dib.dc(), in);
  const POINT c = Centre(layout.profile);
  EXPECT_EQ(result.avatarRect.right - result.avatarRect.left, 24) << p.name;
  EXPECT_EQ(dib.Colour(c.x, c.y), RGB(0, 0, 200)) << p.name;
  // The outermost ring pixel is the avatar mixed a little towards the ink.
  const COLORREF edge = dib.Colour(result.avatarRect.left + 12, result.avatarRect.top);
  EXPECT_NE(edge, RGB(0, 0, 200)) << p.name;

  // The avatar pixels are still supplied, so the flag alone must hold the picture back. An empty
  // avatarRect then tells the caller that no avatar was drawn.
  in.avatarSuppressed = true;
  MemoryDib suppressed(kW, kH);
  const ShellChromeResult glyph = PaintShellChrome(suppressed.dc(), in);
  EXPECT_TRUE(glyph.avatarRect.right <= glyph.avatarRect.left) << p.name;
  EXPECT_NE(suppressed.Colour(c.x, c.y), RGB(0, 0, 200)) << p.name;
}

INSTANTIATE_TEST_SUITE_P(Palettes, ShellChromePaintTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return ThreePalettes()[info.param].name;
                         });

TEST(ShellChromeCardTest, WithAPageMarginTheShadowFollowsThePane) {
  const IxoPalette palette = ThemePalette(1);
  {
    // The margin of 8 sets the pane apart from the page, so the shadow has to be looked for around
    // the pane.
    const IxoShellLayout layout = LayoutFor(kIxoShellLayoutComfortable, kW, kH, false, 8);
    MemoryDib dib(kW, kH);
    ShellPaintInput in;
    in.layout = &layout;
    in.palette = palette;
    PaintShellChrome(dib.dc(), in);
    const int y = Centre(layout.pane).y;
    EXPECT_NE(dib.Colour(layout.pane.left - 1, y), palette.background);
    // The right edge is exclusive, so this is the first column outside the pane, matching left - 1
    // on the other side.
    EXPECT_NE(dib.Colour(layout.pane.right, y), palette.background);
    // Six pixels out the shadow must have ended and the flat background returned.
    EXPECT_EQ(dib.Colour(layout.pane.left - 6, y), palette.background);
  }
}

TEST(ShellChromeAvatarTest, RingFormulaBlendsTheInkOnlyAtTheEdge) {
  // The input is fully transparent, so whatever appears in the result comes from the ring alone.
  std::vector<uint8_t> pixels(24 * 24 * 4, 0);
  const std::vector<uint8_t> ringed = AvatarWithRing(pixels, 24, 96, 0xFFFFFF, /*dark=*/true);
  // Centre: untouched. Edge midpoint (11.5 from the centre): full coverage,
  // a = 20/255 of white over transparent black.
  EXPECT_EQ(ringed[(12 * 24 + 12) * 4 + 3], 0);
  // Pixel (12, 0) starts at byte 48, with blue first and alpha at + 3. White at 20/255 leaves 255
  // * 20 / 255 = 20 in the colour and the same in the alpha.
  const size_t edge = (0 * 24 + 12) * 4;
  EXPECT_EQ(ringed[edge + 3], 20);
  EXPECT_EQ(ringed[edge + 0], 20);
}

}  // namespace
}  // namespace ixo_client
