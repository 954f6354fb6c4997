#include "ixo_fonts.h"
#include "ixo_logging.h"
#include "ixo_text_draw.h"
#include "ixo_text_wrap.h"
#include "ixo_toolkit_canvas.h"

#include "common/ixo_test_util.h"

#include <gtest/gtest.h>

namespace ixo_client {
namespace {

TEST(IxoFontsTest, UiLogFontPicksFaceAndHeight) {
  const bool variable = IsUiVariableFontInstalled();
  const LOGFONTW small = UiLogFont(96, 19, 400);
  const LOGFONTW large = UiLogFont(96, 20, 400);
  EXPECT_STREQ(small.lfFaceName, variable ? L"Segoe UI Variable Text" : L"Segoe UI");
  EXPECT_STREQ(large.lfFaceName, variable ? L"Segoe UI Variable Display" : L"Segoe UI");
  EXPECT_STREQ(UiLogFont(96, 13, 600).lfFaceName,
               variable ? L"Segoe UI Variable Text" : L"Segoe UI Semibold");
  EXPECT_EQ(UiLogFont(144, 13, 400).lfHeight, -20);
  EXPECT_EQ(small.lfHeight, -19);
  EXPECT_EQ(small.lfWeight, 400);
  EXPECT_EQ(small.lfCharSet, DEFAULT_CHARSET);
  EXPECT_EQ(small.lfQuality, CLEARTYPE_QUALITY);
  EXPECT_STREQ(UiFontFace(true), variable ? L"Segoe UI Variable Display" : L"Segoe UI");
  HFONT font = CreateUiFont(96, 12, 400);
  EXPECT_NE(font, nullptr);
  DeleteObject(font);
}

TEST(IxoFontsTest, IconLogFontUsesTheIconFace) {
  const LOGFONTW icon = IconLogFont(192, 16);
  EXPECT_EQ(icon.lfHeight, -32);
  EXPECT_EQ(icon.lfWeight, FW_NORMAL);
  EXPECT_STREQ(icon.lfFaceName, IconFontFace());
  const std::wstring face = IconFontFace();
  EXPECT_TRUE(face == L"Segoe Fluent Icons" || face == L"Segoe MDL2 Assets");
  HFONT font = CreateIconFont(96, 16);
  EXPECT_NE(font, nullptr);
  DeleteObject(font);
}

TEST(IxoFontsTest, LatinOnlyText) {
  EXPECT_TRUE(IsLatinOnlyText(L""));
  EXPECT_TRUE(IsLatinOnlyText(L"Stra\x00DF" L"e \x2013 \x201C" L"d\x00E9j\x00E0 vu\x201D\t\x2026"));
  EXPECT_TRUE(IsLatinOnlyText(L"\x024F"));
  EXPECT_FALSE(IsLatinOnlyText(L"\x0250"));
  EXPECT_FALSE(IsLatinOnlyText(L"abc \x03B1"));
  EXPECT_FALSE(IsLatinOnlyText(L"\x0416"));
  EXPECT_FALSE(IsLatinOnlyText(L"\x4E2D"));
  EXPECT_FALSE(IsLatinOnlyText(L"\xD83D\xDE00"));
  EXPECT_FALSE(IsLatinOnlyText(L"\x2028"));
  EXPECT_TRUE(IsLatinOnlyText(L"\x2010"));
}

TEST(IxoFontsTest, EachMissingPrivateFontLogsOneWarningAndTheRestAreTried) {
  ixo_test::TempDir dir;
  const std::wstring log = dir.Child(L"fonts.log");
  LoggingSettings settings;
  settings.destinations = kLogToFile;
  settings.log_file_path = log;
  ASSERT_TRUE(InitLogging(settings));
  EXPECT_EQ(AddPrivateFontsFrom(L"C:\\no\\such\\dir\\"), 0);
  InitLogging(LoggingSettings{});
  const std::string text = ixo_test::ReadFileBytes(log);
  for (const char* file : {"IvyPrestoDisplay-SemiBoldItalic.otf", "IvyPrestoHeadline-SemiBold.otf",
                           "IvyPrestoHeadline-Light.otf", "ShareTechMono-Regular.ttf"}) {
    const std::string line =
        std::string("[IxoFonts] private font not loaded: C:\\no\\such\\dir\\") + file + "\n";
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << file;
    EXPECT_EQ(text.find(line, at + 1), std::string::npos) << file;
    EXPECT_NE(text.rfind("WARNING", at), std::string::npos);
  }
}

TEST(IxoFontsTest, PrivateFontsLoadFromTheFontDirectory) {
  // A free font from the host under one of the private names.
  ixo_test::TempDir dir;
  const std::wstring source = L"Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSansMono.ttf";
  if (GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no DejaVu";
  ASSERT_TRUE(CopyFileW(source.c_str(), dir.Child(L"ShareTechMono-Regular.ttf").c_str(), FALSE));
  EXPECT_EQ(AddPrivateFontsFrom(dir.path() + L"\\"), 1);
  AddPrivateFonts();
  AddPrivateFonts();  // only the first call works; neither fails
}

TEST(IxoTextDrawTest, PreWrapLineLimitFollowsTheFormat) {
  ixo_test::Canvas canvas(10, 10);
  LOGFONTW wanted{};
  wanted.lfHeight = 16;  // cell height: the text-metric height is 16
  wcscpy_s(wanted.lfFaceName, L"DejaVu Sans");
  HFONT font = CreateFontIndirectW(&wanted);
  HGDIOBJ old = SelectObject(canvas.dc(), font);
  TEXTMETRICW tm{};
  GetTextMetricsW(canvas.dc(), &tm);
  const int h = tm.tmHeight;
  ASSERT_GT(h, 0);
  const UINT wrap = DT_WORDBREAK | DT_NOPREFIX;
  const RECT tall{0, 0, 100, 2 * h + h / 2};
  const RECT low{0, 0, 100, h / 2};
  EXPECT_EQ(PreWrapLineLimit(canvas.dc(), &tall, wrap | DT_END_ELLIPSIS), 2);
  EXPECT_EQ(PreWrapLineLimit(canvas.dc(), &low, wrap | DT_END_ELLIPSIS), 1);
  EXPECT_EQ(PreWrapLineLimit(canvas.dc(), &tall, wrap), 0);
  EXPECT_EQ(PreWrapLineLimit(canvas.dc(), &tall, wrap | DT_END_ELLIPSIS | DT_CALCRECT), 0);
  EXPECT_EQ(PreWrapLineLimit(canvas.dc(), &tall, wrap | DT_SINGLELINE), -1);
  EXPECT_EQ(PreWrapLineLimit(canvas.dc(), &tall, DT_WORDBREAK), -1);
  EXPECT_EQ(PreWrapLineLimit(canvas.dc(), nullptr, wrap), -1);
  SelectObject(canvas.dc(), old);
  DeleteObject(font);
}

// Text the line breaker handles is drawn as the breaker wrapped it: a key
// chord narrower than its line is not split at a plus sign, as GDI would.
TEST(IxoTextDrawTest, EligibleTextIsDrawnAsTheLineBreakerWrappedIt) {
  const std::wstring chord = L"Strg+Umschalt+\u00C4";
  const std::wstring text = L"Dr\u00FCcken Sie " + chord + L" jetzt";
  auto draw = [&](int mode, ixo_test::Canvas& canvas) {
    HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                             L"DejaVu Sans");
    HGDIOBJ old = SelectObject(canvas.dc(), font);
    SetBkMode(canvas.dc(), TRANSPARENT);
    SIZE extent{};
    GetTextExtentPoint32W(canvas.dc(), chord.c_str(), static_cast<int>(chord.size()), &extent);
    const int width = extent.cx / 2;
    RECT r{0, 0, width, 200};
    const UINT format = DT_WORDBREAK | DT_NOPREFIX;
    if (mode == 0) {
      IxoDrawText(canvas.dc(), text.c_str(), -1, &r, format);
    } else if (mode == 1) {
      const std::wstring wrapped = WrapTextForWidth(canvas.dc(), text, width, 0);
      ASSERT_FALSE(wrapped.empty());
      DrawTextW(canvas.dc(), wrapped.c_str(), -1, &r, format);
    } else {
      DrawTextW(canvas.dc(), text.c_str(), -1, &r, format);
    }
    SelectObject(canvas.dc(), old);
    DeleteObject(font);
  };
  ixo_test::Canvas ours(300, 200), wrapped(300, 200), plain(300, 200);
  draw(0, ours);
  draw(1, wrapped);
  draw(2, plain);
  bool same_as_wrapped = true, same_as_plain = true;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      same_as_wrapped &= ours.Rgb(x, y) == wrapped.Rgb(x, y);
      same_as_plain &= ours.Rgb(x, y) == plain.Rgb(x, y);
    }
  }
  EXPECT_TRUE(same_as_wrapped);
  EXPECT_FALSE(same_as_plain);
}

TEST(IxoTextDrawTest, IconGlyphBoxAlignsAnSSizedSquare) {
  const RECT r{10, 20, 110, 70};
  const RECT tl = IconGlyphBox(r, DT_LEFT, 16);
  EXPECT_EQ(tl.left, 10);
  EXPECT_EQ(tl.right, 26);
  EXPECT_EQ(tl.top, 20);
  EXPECT_EQ(tl.bottom, 36);
  const RECT br = IconGlyphBox(r, DT_RIGHT | DT_BOTTOM, 16);
  EXPECT_EQ(br.left, 94);
  EXPECT_EQ(br.top, 54);
  const RECT centred = IconGlyphBox(r, DT_CENTER | DT_VCENTER, 16);
  EXPECT_EQ(centred.left, 10);
  EXPECT_EQ(centred.bottom, 70);
  const RECT small{0, 0, 8, 8};
  EXPECT_EQ(IconGlyphBox(small, DT_RIGHT, 16).left, 0);
}

TEST(IxoTextDrawTest, EmojiSizeFitsTheLargerInkSide) {
  TextInk ink;
  ink.inkWidth = 28;
  ink.inkHeight = 20;
  EXPECT_EQ(FittedEmojiSize(24, ink), 21);  // 576 / 28 = 20.57
  ink.inkWidth = ink.inkHeight = 0.4f;
  EXPECT_EQ(FittedEmojiSize(24, ink), 24);
  ink.inkWidth = 1;
  EXPECT_EQ(FittedEmojiSize(24, ink), 96);  // capped at 4 x size
}

TEST(IxoTextDrawTest, IxoDrawTextFallsBackToDrawText) {
  ixo_test::Canvas canvas(100, 30);
  RECT r{0, 0, 100, 30};
  SetBkMode(canvas.dc(), TRANSPARENT);
  EXPECT_GT(IxoDrawText(canvas.dc(), L"Hello", -1, &r, DT_LEFT | DT_SINGLELINE), 0);
  bool inked = false;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x) inked |= canvas.Rgb(x, y) != 0xFFFFFF;
  EXPECT_TRUE(inked);
  // A private-use character in a non-icon font goes to DrawTextW as well.
  RECT calc{0, 0, 100, 30};
  EXPECT_GT(IxoDrawText(canvas.dc(), L"\xE713", 1, &calc, DT_CALCRECT), 0);
}

TEST(IxoTextDrawTest, SampleBackgroundStaysInsideTheClip) {
  ixo_test::Canvas canvas(20, 20);
  const RECT left{0, 0, 10, 20};
  FillSolidRect(canvas.dc(), &left, RGB(10, 20, 30));
  const RECT r{0, 0, 20, 20};
  EXPECT_EQ(SampleBackgroundColor(canvas.dc(), &r, false), RGB(10, 20, 30));
  EXPECT_EQ(SampleBackgroundColor(canvas.dc(), &r, true), RGB(255, 255, 255));
  HRGN clip = CreateRectRgn(0, 0, 5, 20);
  SelectClipRgn(canvas.dc(), clip);
  EXPECT_EQ(SampleBackgroundColor(canvas.dc(), &r, true), RGB(10, 20, 30));
  SelectClipRgn(canvas.dc(), nullptr);
  DeleteObject(clip);
}

TEST(IxoTextDrawTest, ScaledPixelsFillTheRectOverTheSampledBackground) {
  if (!EnsureGdiTarget()) GTEST_SKIP() << "no Direct2D target on this display";
  ixo_test::Canvas canvas(40, 40);
  const RECT backdrop{0, 0, 40, 40};
  FillSolidRect(canvas.dc(), &backdrop, RGB(0, 0, 255));
  // 2 x 2 image: opaque red on the left, transparent on the right.
  const uint32_t px[4] = {0xFFFF0000, 0x00000000, 0xFFFF0000, 0x00000000};
  const RECT r{4, 4, 36, 36};
  ASSERT_TRUE(DrawPixelsScaled(canvas.dc(), &r, px, 2, 2));
  EXPECT_EQ(canvas.Rgb(8, 20), 0xFF0000u);   // red, scaled up
  EXPECT_EQ(canvas.Rgb(32, 20), 0x0000FFu);  // the colour at (left + 1, top + 1)
  EXPECT_EQ(canvas.Rgb(2, 2), 0x0000FFu);    // outside the rect untouched
  const RECT off{-40, -40, -20, -20};
  EXPECT_TRUE(DrawPixelsScaled(canvas.dc(), &off, px, 2, 2));
}

TEST(IxoTextDrawTest, EmptyArgumentsAreRefused) {
  ixo_test::Canvas canvas(20, 20);
  const RECT r{0, 0, 20, 20};
  const RECT empty{5, 5, 5, 5};
  EXPECT_FALSE(DrawTextRunD2D(canvas.dc(), &r, L"", 12, 0));
  EXPECT_FALSE(DrawTextRunD2D(canvas.dc(), &empty, L"x", 12, 0));
  EXPECT_FALSE(DrawEmoji(canvas.dc(), &r, L"x", 0, 0));
  EXPECT_FALSE(DrawGlyph(canvas.dc(), &r, L"", 12, 0));
  EXPECT_FALSE(DrawGlyph(canvas.dc(), &r, L"\xE713", 0, 0));
  const uint32_t px = 0xFF000000;
  EXPECT_FALSE(DrawPixelsScaled(canvas.dc(), &r, nullptr, 1, 1));
  EXPECT_FALSE(DrawPixelsScaled(canvas.dc(), &empty, &px, 1, 1));
}

}  // namespace
}  // namespace ixo_client
