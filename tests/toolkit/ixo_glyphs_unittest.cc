/*
 * Checks the path from a glyph name or character to pixels: table rows, run-length coded masks,
 * scaling and tinting, drawing into a device context, and bitmaps for menus. Small hand-made masks
 * give exact expected numbers, while the shipped masks are checked for consistency with the table.
 * Drawing tests paint on a Canvas and read coverage or colours back from it. They turn Direct2D
 * shapes off first, so that the results come from one fixed drawing path.
 */
#include "ixo_builtin_icons.h"
#include "ixo_glyph_masks.h"
#include "ixo_glyphs.h"
#include "ixo_shapes.h"
#include "ixo_toolkit_canvas.h"

#include <gtest/gtest.h>

#include <set>

namespace ixo_client {
namespace {

using ixo_test::Canvas;

TEST(IxoGlyphTableTest, RowsHaveUniqueNamesAliasesAndCodePoints) {
  const auto& rows = GlyphTable::Get();
  std::set<std::string> names, aliases;
  std::set<wchar_t> codes;
  for (const GlyphEntry& row : rows) {
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(row.name.rfind("ixo-icon-", 0), 0u) << row.name;
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_TRUE(aliases.insert(row.alias).second) << row.alias;
    EXPECT_TRUE(codes.insert(row.codePoint).second) << row.name;
    EXPECT_NE(GlyphMasks().Find(row.name), nullptr) << row.name;
  }
  // The mask table holds exactly the table's names.
  const MaskTable& table = GlyphMaskTable();
  // Comparing whole sets catches both directions: a row without a mask and a mask that no row
  // uses.
  std::set<std::string> mask_names;
  for (size_t i = 0; i < table.count; ++i) mask_names.insert(table.records[i].name);
  EXPECT_EQ(mask_names, names);
  // The samples pin the row order, which callers may index. Digits run from 1 at 118 to 0 at 127,
  // and the letters follow from A at 128 to Z at 128 + 25 = 153.
  EXPECT_EQ(rows.at(0).name, "ixo-icon-mail");
  EXPECT_EQ(rows.at(0).codePoint, 0xE715);
  EXPECT_EQ(rows.at(19).alias, "cog");
  EXPECT_EQ(rows.at(47).codePoint, 0xE707);
  EXPECT_EQ(rows.at(48).name, "ixo-icon-home");
  EXPECT_EQ(rows.at(48).codePoint, 0xE600);
  EXPECT_EQ(rows.at(117).name, "ixo-icon-globe-asia-australia");
  EXPECT_EQ(rows.at(117).codePoint, 0xE645);
  EXPECT_EQ(rows.at(118).alias, "1");
  EXPECT_EQ(rows.at(127).name, "ixo-icon-number-0");
  EXPECT_EQ(rows.at(128).codePoint, L'A');
  EXPECT_EQ(rows.at(153).alias, "Z");
  EXPECT_EQ(rows.at(154).codePoint, 0xE897);
  EXPECT_EQ(rows.at(157).codePoint, L'`');
}

TEST(IxoGlyphTableTest, GlyphTextAndPrivateUseTest) {
  // The result is UTF-8: code point U+E897 becomes the three bytes EE A2 97. An unknown name, or
  // one without the prefix, gives an empty string.
  EXPECT_EQ(GlyphText("ixo-icon-question-mark"), "\xEE\xA2\x97");
  EXPECT_EQ(GlyphText("ixo-icon-letter-q"), "Q");
  EXPECT_EQ(GlyphText("ixo-icon-nothing"), "");
  EXPECT_EQ(GlyphText("question-mark"), "");
  // The range is E000 to F8FF with both ends included, so DFFF and F900 lie just outside. Only the
  // first character decides: trailing text does no harm, and a private-use character in second
  // place does not count.
  EXPECT_FALSE(IsPrivateUseGlyph(L"\xDFFF"));
  EXPECT_FALSE(IsPrivateUseGlyph(L"\xF900"));
  EXPECT_TRUE(IsPrivateUseGlyph(L"\xE000"));
  EXPECT_TRUE(IsPrivateUseGlyph(L"\xF8FFxyz"));
  EXPECT_FALSE(IsPrivateUseGlyph(L""));
  EXPECT_FALSE(IsPrivateUseGlyph(L"a\xE000"));
}

TEST(IxoGlyphTableTest, MaskLookupByCharacter) {
  // Pointers are compared, so both lookups must return the same stored mask and not a copy. The
  // text has to be exactly one character, and case matters: A has a mask, a has none.
  EXPECT_EQ(GlyphMaskForText(L"A"), GlyphMasks().Find("ixo-icon-letter-a"));
  EXPECT_EQ(GlyphMaskForText(L"\xE713"), GlyphMasks().Find("ixo-icon-cog"));
  EXPECT_EQ(GlyphMaskForText(L""), nullptr);
  EXPECT_EQ(GlyphMaskForText(L"AB"), nullptr);
  EXPECT_EQ(GlyphMaskForText(L"a"), nullptr);
  EXPECT_EQ(GlyphMaskForText(L"\xF8E3"), nullptr);
  const CoverageMask* a = GlyphMaskForText(L"A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->width, 48);
  EXPECT_EQ(a->height, 48);
}

TEST(IxoMaskSetTest, DecodesRecordsAndRejectsBadOnes) {
  // 2 x 2 masks: one good, one short, one reaching past the run bytes, one
  // that would overflow its declared size.
  const uint8_t runs[] = {2, 10, 2, 200, /*short*/ 3, 7, /*overflow*/ 5, 1};
  // A record is a name, an offset into the run bytes and a length; the bytes are pairs of count
  // and value. The good one gives 2 + 2 = 4 pixels. The others give 3 pixels, end at byte 14 of 8,
  // give 5 pixels, or have an odd length that splits a pair. A bad record is left out without
  // spoiling the good one.
  const MaskRecord records[] = {
      {"good", 0, 4}, {"short", 4, 2}, {"past-end", 6, 8}, {"too-long", 6, 2}, {"odd", 0, 3}};
  const MaskTable table{records, 5, runs, sizeof(runs)};
  const MaskSet set(table, 2, 2);
  const CoverageMask* good = set.Find("good");
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->pixels[0], 10);
  EXPECT_EQ(good->pixels[1], 10);
  EXPECT_EQ(good->pixels[2], 200);
  EXPECT_EQ(good->pixels[3], 200);
  for (const char* name : {"short", "past-end", "too-long", "odd", "GOOD", ""})
    EXPECT_EQ(set.Find(name), nullptr) << name;
  std::vector<uint8_t> out;
  // No run bytes means 0 of the 4 required pixels, which is a failure and not a blank mask.
  const MaskRecord zero_counts{"z", 0, 0};
  EXPECT_FALSE(DecodeMaskRecord(table, zero_counts, 4, &out));
  // A run with count 0 is legal and adds nothing; the second pair then fills all four pixels with
  // 3. The table's record count is 0 here, so decoding depends only on the record passed in and
  // the run bytes.
  const uint8_t with_zero[] = {0, 9, 4, 3};
  const MaskTable t2{records, 0, with_zero, sizeof(with_zero)};
  const MaskRecord whole{"w", 0, 4};
  ASSERT_TRUE(DecodeMaskRecord(t2, whole, 4, &out));
  EXPECT_EQ(out, (std::vector<uint8_t>{3, 3, 3, 3}));
}

TEST(IxoScaleGlyphMaskTest, AreaAverageAndReplication) {
  // The four values set below form the top left 2 x 2 block, since index 48 starts the second row.
  std::vector<uint8_t> px(48 * 48, 0);
  px[0] = 255;
  px[1] = 101;
  px[48] = 0;
  px[49] = 50;
  const CoverageMask mask{48, 48, px.data()};
  const auto same = ScaleGlyphMask(mask, RGB(255, 255, 255), 48);
  ASSERT_EQ(same.size(), 48u * 48 * 4);
  // Output is four bytes per pixel in the order blue, green, red, alpha, so alpha of pixel i is at
  // i * 4 + 3. Size 0 gives the same result as 48.
  EXPECT_EQ(same[3], 255);
  EXPECT_EQ(same[7], 101);
  EXPECT_EQ(same[49 * 4 + 3], 50);
  EXPECT_EQ(ScaleGlyphMask(mask, RGB(255, 255, 255), 0), same);
  const auto half = ScaleGlyphMask(mask, RGB(255, 255, 255), 24);
  ASSERT_EQ(half.size(), 24u * 24 * 4);
  // Halving averages each 2 x 2 block: 406 / 4 = 101.5, which rounds to 102.
  EXPECT_EQ(half[3], static_cast<int>((255 + 101 + 0 + 50) / 4.0 + 0.5));
  const auto twice = ScaleGlyphMask(mask, RGB(255, 0, 0), 96);
  ASSERT_EQ(twice.size(), 96u * 96 * 4);
  // Doubling repeats each source pixel as a 2 x 2 block. In a row of 96, the first block covers
  // indices 0, 1, 96 and 97, and index 2 already belongs to the second source pixel.
  for (int i : {0, 1, 96, 97}) {
    EXPECT_EQ(twice[i * 4 + 3], 255) << i;
    EXPECT_EQ(twice[i * 4 + 2], 255) << i;  // red
    EXPECT_EQ(twice[i * 4 + 0], 0) << i;
  }
  EXPECT_EQ(twice[2 * 4 + 3], 101);
  const auto coloured = ScaleGlyphMask(mask, RGB(200, 100, 50), 48);
  // Colours are premultiplied by coverage with truncating division: 200 * 101 / 255 = 79, then 39
  // and 19. Rounding would give 40 and 20 for the last two.
  EXPECT_EQ(coloured[4 + 2], 200 * 101 / 255);
  EXPECT_EQ(coloured[4 + 1], 100 * 101 / 255);
  EXPECT_EQ(coloured[4 + 0], 50 * 101 / 255);
}

TEST(IxoBuiltinMasksTest, FourToolkitMasksArePictures) {
  for (const CoverageMask* m :
       {BirdGlyphMask(), BugGlyphMask(), GhostGlyphMask(), DownloadGlyphMask()}) {
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->width, 48);
    const InkBox& ink = InkBounds(*m);
    EXPECT_GT(ink.maxX - ink.minX, 20);  // a real drawing, not an empty box
    EXPECT_LT(ink.maxX - ink.minX, 48);
  }
  EXPECT_NE(BugGlyphMask()->pixels, GhostGlyphMask()->pixels);
}

TEST(IxoInkBoundsTest, EmptyMasksCountAsAllInk) {
  // Static storage matters because bounds are cached by pixel address: a freed buffer could hand
  // its address to another mask, which would then get the wrong box. A coverage of 32 does not
  // count as ink, 33 does, so this mask has none and gets the full box from 0 to 47.
  static std::vector<uint8_t> px(48 * 48, 32);
  const CoverageMask faint{48, 48, px.data()};
  const InkBox& all = InkBounds(faint);
  EXPECT_EQ(all.minX, 0);
  EXPECT_EQ(all.maxY, 47);
  static std::vector<uint8_t> dot(48 * 48, 0);
  dot[10 * 48 + 12] = 33;
  dot[30 * 48 + 20] = 255;
  const CoverageMask spot{48, 48, dot.data()};
  const InkBox& b = InkBounds(spot);
  // The limits are inclusive: they name the outermost ink pixels themselves, not one past them.
  EXPECT_EQ(b.minX, 12);
  EXPECT_EQ(b.minY, 10);
  EXPECT_EQ(b.maxX, 20);
  EXPECT_EQ(b.maxY, 30);
}

class IxoGlyphDrawTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetDirect2DShapesEnabledForTesting(false); }
};

TEST_F(IxoGlyphDrawTest, DrawGlyphMaskCentresWithTruncation) {
  Canvas canvas(60, 60);
  const RECT cell{10, 10, 35, 35};
  // The cell is 25 wide and the glyph 20, so the margin is 5 / 2 = 2 after truncation. The glyph
  // box therefore runs from 12 to 32 on both axes. A false result means that no mask was drawn, as
  // for empty text, two characters, an unknown character or size 0.
  ASSERT_TRUE(DrawGlyphMask(canvas.dc(), cell, L"\xE600", 20, 0x000000));  // home
  const RECT painted = canvas.InkBounds();
  EXPECT_GE(painted.left, 12);
  EXPECT_LE(painted.right, 32);
  EXPECT_GE(painted.top, 12);
  EXPECT_LE(painted.bottom, 32);
  EXPECT_FALSE(DrawGlyphMask(canvas.dc(), cell, L"", 20, 0));
  EXPECT_FALSE(DrawGlyphMask(canvas.dc(), cell, L"AB", 20, 0));
  EXPECT_FALSE(DrawGlyphMask(canvas.dc(), cell, L"\xF8E5", 20, 0));
  EXPECT_FALSE(DrawGlyphMask(canvas.dc(), cell, L"A", 0, 0));
}

TEST_F(IxoGlyphDrawTest, DrawGlyphMaskPaintsTheMaskPixelsExactlyAtItsOwnSize) {
  Canvas canvas(48, 48);
  const RECT cell{0, 0, 48, 48};
  ASSERT_TRUE(DrawGlyphMask(canvas.dc(), cell, L"A", 48, 0x000000));
  const CoverageMask* a = GlyphMaskForText(L"A");
  // At size 48 the mask maps one to one, so coverage can be compared with the source pixel
  // directly. The tolerance of 1 allows for rounding in the blend. A fatal assertion stops at the
  // first mismatch instead of reporting up to 256.
  for (int y = 0; y < 48; y += 3)
    for (int x = 0; x < 48; x += 3) ASSERT_NEAR(canvas.Coverage(x, y), a->pixels[y * 48 + x], 1);
}

TEST_F(IxoGlyphDrawTest, AgentLogosComeFromTheInstalledProvider) {
  static std::vector<uint8_t> logo(48 * 48, 255);
  // Static, so that the lambda below can use the mask without capturing it.
  static const CoverageMask mask{48, 48, logo.data()};
  SetAgentGlyphMaskProvider([](const std::wstring& g) -> const CoverageMask* {
    return g == L"\xF8E1" ? &mask : nullptr;
  });
  Canvas canvas(40, 40);
  const RECT cell{0, 0, 40, 40};
  EXPECT_TRUE(DrawGlyphMask(canvas.dc(), cell, L"\xF8E1", 20, 0x000000));
  EXPECT_EQ(canvas.Coverage(20, 20), 255);
  EXPECT_FALSE(DrawGlyphMask(canvas.dc(), cell, L"\xF8E2", 20, 0));
  // Removes the provider again, so that later tests do not find this mask.
  SetAgentGlyphMaskProvider(nullptr);
}

// Ink bounds are cached by pixel pointer for the life of the process, as for
// the shipped masks, so test masks live as long.
TEST_F(IxoGlyphDrawTest, CroppedSizeScalesInkOrSingleCharacters) {
  static std::vector<uint8_t> px(48 * 48, 0);
  for (int y = 12; y < 36; ++y)
    for (int x = 12; x < 36; ++x) px[y * 48 + x] = 255;  // ink spans 24
  const CoverageMask half{48, 48, px.data()};
  // A private-use glyph is scaled until the longer side of its ink has the wanted size: 16 * 48 /
  // 24 = 32.
  EXPECT_EQ(CroppedGlyphSize(L"\xE600", half, 16), 32);
  // Single characters use a fixed divisor of 25 instead, so letters keep their relative sizes;
  // 30.72 is truncated to 30. The ink is then 15 tall, above the minimum of 8.8, so no correction
  // follows.
  EXPECT_EQ(CroppedGlyphSize(L"A", half, 16), 30);  // 16 * 48 / 25
  static std::vector<uint8_t> narrow(48 * 48, 0);
  for (int y = 20; y < 28; ++y) narrow[y * 48 + 24] = 255;  // ink 8 tall
  const CoverageMask thin{48, 48, narrow.data()};
  // 30 * 8 / 48 = 5 < 0.55 * 16 = 8.8: s = r(8.8 * 48 / 8) = 53.
  EXPECT_EQ(CroppedGlyphSize(L"A", thin, 16), 53);
  static std::vector<uint8_t> none(48 * 48, 0);
  const CoverageMask blank{48, 48, none.data()};
  // A mask without ink counts as full, so the size stays 16 * 48 / 48 = 16. The next case shows
  // that the result never drops below 1.
  EXPECT_EQ(CroppedGlyphSize(L"\xE600", blank, 16), 16);
  EXPECT_EQ(CroppedGlyphSize(L"\xE600", half, 0), 1);
}

TEST_F(IxoGlyphDrawTest, CroppedGlyphCentresItsInk) {
  Canvas canvas(64, 64);
  const RECT cell{0, 0, 64, 64};
  ASSERT_TRUE(DrawCroppedGlyph(canvas.dc(), cell, L"\xE600", 30, 0x000000));
  const RECT painted = canvas.InkBounds();
  // The ink itself is centred, not the 48 x 48 box around it, so a drawing that sits off centre in
  // its mask still lands in the middle. The tolerances cover rounding of scale and position and
  // faint edge pixels.
  EXPECT_NEAR((painted.left + painted.right) / 2.0, 32, 1.5);
  EXPECT_NEAR((painted.top + painted.bottom) / 2.0, 32, 1.5);
  EXPECT_NEAR(std::max(painted.right - painted.left, painted.bottom - painted.top), 30, 2);
  EXPECT_FALSE(DrawCroppedGlyph(canvas.dc(), cell, L"", 30, 0));
  EXPECT_FALSE(DrawCroppedGlyph(canvas.dc(), cell, L"\xE600", 0, 0));
}

TEST(IxoBuiltinIconsTest, LookupIsExact) {
  EXPECT_NE(LookupBuiltinIcon("folder-open"), nullptr);
  EXPECT_NE(LookupBuiltinIcon("folder-open-front-stroke"), nullptr);
  EXPECT_NE(LookupBuiltinIcon("default"), nullptr);
  EXPECT_EQ(LookupBuiltinIcon("Folder-Open"), nullptr);
  // The lookup itself returns null for an unknown name and does not fall back to the default
  // entry.
  EXPECT_EQ(LookupBuiltinIcon(""), nullptr);
  EXPECT_NE(LookupBuiltinIcon("folder-open")->pixels, LookupBuiltinIcon("folder-closed")->pixels);
}

TEST(IxoBuiltinIconsTest, TileColoursPerStyle) {
  IxoPalette p;
  MakePalette(&p, FindTheme("mint"), 1, 50);
  const COLORREF c = RGB(10, 120, 200);
  EXPECT_EQ(GlyphTileColour(1, p, c), c);
  // Styles 2 and 3 mix the given colour with the palette background, while style 4 ignores it and
  // uses the accent. Values outside 1 to 4 return the colour unchanged.
  EXPECT_EQ(GlyphTileColour(2, p, c), BlendRgb(c, p.background, 191));
  EXPECT_EQ(GlyphTileColour(3, p, c), BlendRgb(c, p.background, 92));
  EXPECT_EQ(GlyphTileColour(4, p, c), p.accent);
  EXPECT_EQ(GlyphTileColour(0, p, c), c);
  EXPECT_EQ(GlyphTileColour(5, p, c), c);
}

TEST(IxoBuiltinIconsTest, TileFillsFollowTheStyle) {
  SetDirect2DShapesEnabledForTesting(false);
  IxoPalette p;
  MakePalette(&p, FindTheme("coral"), 1, 80);
  const RECT tile{2, 2, 30, 30};
  struct Case {
    int style;
    bool filled;
    COLORREF fill;
  } cases[] = {{1, true, p.hover}, {2, true, p.pressedAlt}, {3, false, 0}, {4, true, p.accentWash},
               {0, false, 0},      {5, false, 0}};
  for (const Case& c : cases) {
    // A fresh white canvas for each case, so an unfilled tile shows as white and no earlier fill
    // can be mistaken for this one.
    Canvas canvas(32, 32);
    FillGlyphTile(canvas.dc(), tile, c.style, p, 6);
    const uint32_t centre = canvas.Rgb(16, 16);
    if (c.filled) {
      // COLORREF keeps red in the low byte, while the canvas returns red in the high one, so the
      // channels are put together again in that order.
      EXPECT_EQ(centre, (GetRValue(c.fill) << 16) | (GetGValue(c.fill) << 8) | GetBValue(c.fill))
          << c.style;
    } else {
      EXPECT_EQ(centre, 0xFFFFFFu) << c.style;
    }
    EXPECT_EQ(canvas.Rgb(2, 2), 0xFFFFFFu) << c.style;  // rounded corner
  }
}

TEST(IxoGlyphBitmapTest, BlackWhiteCombinationGivesPremultipliedAlpha) {
  // Full coverage in red, empty, and half coverage in white.
  const uint8_t black[] = {0, 0, 255, 0, /**/ 0, 0, 0, 0, /**/ 128, 128, 128, 0};
  // The same three pixels drawn over black and over white. Where the background shows through, the
  // two differ: alpha is 255 minus the average difference. Equal pixels give 255, a difference of
  // 255 gives 0, and 255 - 128 = 127 gives 128. The colour over black is already multiplied by
  // alpha, so it must not exceed it.
  const uint8_t white[] = {0, 0, 255, 0, /**/ 255, 255, 255, 0, /**/ 255, 255, 255, 0};
  uint8_t out[12] = {};
  CombineBlackWhitePixels(black, white, out, 3);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], 255);
  EXPECT_EQ(out[3], 255);
  EXPECT_EQ(out[4], 0);
  EXPECT_EQ(out[7], 0);
  EXPECT_EQ(out[11], 255 - (3 * 127) / 3);
  EXPECT_LE(out[8], out[11]);
  EXPECT_LE(out[10], out[11]);
}

TEST(IxoGlyphBitmapTest, MaskGlyphRendersWithAlpha) {
  EXPECT_EQ(RenderGlyphBitmapWithAlpha(L"A", 0, 0), nullptr);
  EXPECT_EQ(RenderGlyphBitmapWithAlpha(L"", 16, 0), nullptr);
  HBITMAP bmp = RenderGlyphBitmapWithAlpha(L"\xE600", 48, RGB(255, 0, 0));
  ASSERT_NE(bmp, nullptr);
  DIBSECTION dib{};
  // GetObject returns the full DIBSECTION size only for a DIB section, so this also proves that
  // bmBits can be read directly.
  ASSERT_EQ(GetObjectW(bmp, sizeof(dib), &dib), static_cast<int>(sizeof(dib)));
  EXPECT_EQ(dib.dsBm.bmWidth, 48);
  EXPECT_EQ(dib.dsBm.bmBitsPixel, 32);
  const auto* px = static_cast<const uint8_t*>(dib.dsBm.bmBits);
  const CoverageMask* home = GlyphMaskForText(L"\xE600");
  // Index of the first fully covered and the first empty pixel, -1 until found. At size 48 the
  // same index is valid in the mask and in the bitmap.
  int opaque = -1, empty = -1;
  for (int i = 0; i < 48 * 48; ++i) {
    if (home->pixels[i] == 255 && opaque < 0) opaque = i;
    if (home->pixels[i] == 0 && empty < 0) empty = i;
  }
  ASSERT_GE(opaque, 0);
  ASSERT_GE(empty, 0);
  EXPECT_EQ(px[opaque * 4 + 3], 255);
  EXPECT_EQ(px[opaque * 4 + 2], 255);
  EXPECT_EQ(px[opaque * 4 + 0], 0);
  EXPECT_EQ(px[empty * 4 + 3], 0);
  EXPECT_EQ(px[empty * 4 + 2], 0);
  // Premultiplied red can never be larger than alpha; a larger value would overflow when blended.
  for (int i = 0; i < 48 * 48; ++i) ASSERT_LE(px[i * 4 + 2], px[i * 4 + 3]);
  DeleteObject(bmp);
}

TEST(IxoGlyphBitmapTest, MenuItemBitmapIsSet) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 42, L"Item");
  HBITMAP bmp = RenderGlyphBitmapWithAlpha(L"A", 16, 0);
  SetMenuItemBitmap(menu, 42, bmp);
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  // Only the fields named in fMask are filled in, so hbmpItem needs this flag.
  info.fMask = MIIM_BITMAP;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 42, FALSE, &info));
  EXPECT_EQ(info.hbmpItem, bmp);
  SetMenuItemBitmap(nullptr, 42, bmp);
  SetMenuItemBitmap(menu, 42, nullptr);
  // Destroying the menu does not free an item's bitmap. The caller still owns it and deletes it
  // afterwards.
  DestroyMenu(menu);
  DeleteObject(bmp);
}

}  // namespace
}  // namespace ixo_client
