// Direct2D paths (checked by properties: Wine's Direct2D does not
// anti-alias), a rendered sample of every primitive written as a PNG, and the
// on-demand benchmarks (run with --gtest_also_run_disabled_tests).
#include "ixo_animator.h"
#include "ixo_appearance.h"
#include "ixo_builtin_icons.h"
#include "ixo_frame_clock.h"
#include "ixo_glyphs.h"
#include "ixo_layered.h"
#include "ixo_placement.h"
#include "ixo_shapes.h"
#include "ixo_space_theme.h"
#include "ixo_text_draw.h"
#include "ixo_toolkit_canvas.h"

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace ixo_client {
namespace {

using ixo_test::Canvas;

// Keeps the trailing backslash, so a file name can be appended directly. With no backslash in the
// path, find_last_of returns npos, adding 1 wraps it to 0, and the result is empty, meaning the
// current directory.
std::wstring ExeDirectory() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path);
  return dir.substr(0, dir.find_last_of(L'\\') + 1);
}

// Wraps the canvas memory in a GDI+ bitmap and encodes that. Returns false when there is no PNG
// encoder, or when the bitmap cannot be created or saved.
bool SavePng(const Canvas& canvas, const std::wstring& path) {
  using namespace Gdiplus::DllExports;
  CLSID png{};
  if (!FindPngEncoder(&png)) return false;
  // GDI may still hold batched drawing; it has to reach the memory before GDI+ reads the pixels
  // directly.
  GdiFlush();
  Gdiplus::GpBitmap* bitmap = nullptr;
  // GDI+ uses this memory in place, so the canvas must outlive the bitmap. The stride is 4 bytes
  // per pixel and positive because the rows run top down; the RGB format ignores the fourth byte.
  if (GdipCreateBitmapFromScan0(canvas.width(), canvas.height(), canvas.width() * 4,
                                PixelFormat32bppRGB, reinterpret_cast<BYTE*>(canvas.pixels()),
                                &bitmap) != Gdiplus::Ok)
    return false;
  // The result is held in a variable so that the bitmap is disposed of whether or not saving
  // worked.
  const bool ok = GdipSaveImageToFile(bitmap, path.c_str(), &png, nullptr) == Gdiplus::Ok;
  GdipDisposeImage(bitmap);
  return ok;
}

// Runs each test with the Direct2D path switched on and skips it where no render target can be
// made. GoogleTest calls TearDown after a skip too, so the process-wide switch is off again for
// later tests.
class IxoDirect2DShapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDirect2DShapesEnabledForTesting(true);
    if (!EnsurePremultipliedTarget()) GTEST_SKIP() << "no Direct2D target on this display";
  }
  void TearDown() override { SetDirect2DShapesEnabledForTesting(false); }
};

// The points avoid partly covered edge pixels. The top left arc has its centre at (22, 22) and
// radius 12: the middle of pixel (17, 17) is about 6.4 away and inside, that of (10, 10) about
// 16.3 away and outside.
TEST_F(IxoDirect2DShapesTest, RoundRectCornersKeepInsideAndOutside) {
  Canvas canvas(100, 60);
  const RECT r{10, 10, 90, 50};
  ASSERT_TRUE(FillRoundRect(canvas.dc(), &r, 12, 0x000000));
  EXPECT_EQ(canvas.Coverage(50, 30), 255);
  EXPECT_EQ(canvas.Coverage(10, 30), 255);
  EXPECT_EQ(canvas.Coverage(17, 17), 255);  // inside the corner arc
  EXPECT_EQ(canvas.Coverage(10, 10), 0);    // outside the corner arc
  EXPECT_EQ(canvas.Coverage(89, 49), 0);
  EXPECT_EQ(canvas.Coverage(9, 30), 0);
}

TEST_F(IxoDirect2DShapesTest, EllipseAndStrokeProperties) {
  Canvas canvas(60, 60);
  const RECT r{0, 0, 60, 60};
  ASSERT_TRUE(FillEllipse(canvas.dc(), &r, 0x000000));
  EXPECT_EQ(canvas.Coverage(30, 30), 255);
  EXPECT_EQ(canvas.Coverage(1, 1), 0);
  // Wipes the filled ellipse; otherwise the hollow middle expected of the stroke would still be
  // black.
  canvas.Fill(0x00FFFFFF);
  ASSERT_TRUE(StrokeEllipse(canvas.dc(), &r, 0x000000, 4));
  EXPECT_EQ(canvas.Coverage(30, 30), 0);
  // The middle of this pixel is 28.5 from the centre of a circle of radius 30, so it lies within
  // the 4-pixel stroke.
  EXPECT_GT(canvas.Coverage(30, 1), 128);
}

// Points 12 pixels left and right of the middle are ink and those 12 above and below are not, so
// the long axis has turned to horizontal.
TEST_F(IxoDirect2DShapesTest, RotatedCapsuleAtNinetyDegreesIsHorizontal) {
  Canvas canvas(40, 40);
  const RECT r{0, 0, 40, 40};
  ASSERT_TRUE(FillRotatedCapsule(canvas.dc(), &r, 8, 90.0, 0x000000));
  EXPECT_EQ(canvas.Coverage(20, 20), 255);
  EXPECT_EQ(canvas.Coverage(8, 20), 255);
  EXPECT_EQ(canvas.Coverage(32, 20), 255);
  EXPECT_EQ(canvas.Coverage(20, 8), 0);
  EXPECT_EQ(canvas.Coverage(20, 32), 0);
  // A capsule without thickness is refused with false instead of being drawn as nothing.
  EXPECT_FALSE(FillRotatedCapsule(canvas.dc(), &r, 0, 0.0, 0));
}

// Wine's Direct2D strokes custom dashes solid, so only the outline's place is
// checked here; the dash pattern is checked on the software path.
TEST_F(IxoDirect2DShapesTest, DashedOutlinesUseStrokeStyles) {
  // The same pair returns the same object, so styles are shared and this test does not release
  // them. The order of the two lengths matters: 2 and 3 is another style than 3 and 2.
  ID2D1StrokeStyle* a = DashStrokeStyle(2.0f, 3.0f);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(DashStrokeStyle(2.0f, 3.0f), a);
  EXPECT_NE(DashStrokeStyle(3.0f, 2.0f), a);
  Canvas canvas(80, 40);
  const RECT r{0, 0, 80, 40};
  ASSERT_TRUE(StrokeDashedRoundRect(canvas.dc(), &r, 8, 0x000000, 2, 4, 4));
  EXPECT_EQ(canvas.Coverage(40, 20), 0);
  EXPECT_EQ(canvas.Coverage(40, 4), 0);
  bool dash = false;
  // Starts and stops 10 pixels from the ends to stay clear of the corners of radius 8, and asks
  // for one dark pixel anywhere along the top edge.
  for (int x = 10; x < 70; ++x) dash |= canvas.Coverage(x, 0) > 200;
  EXPECT_TRUE(dash);
}

// Whichever path draws them, a dashed outline has gaps a person sees: along
// the middle of its top edge some pixels are ink and some are background.
TEST_F(IxoDirect2DShapesTest, DashedOutlinesShowTheirGaps) {
  struct Case {
    const char* name;
    bool ellipse;
  };
  const Case cases[] = {{"rounded rectangle", false}, {"ellipse", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(80, 40);
    const RECT r{0, 0, 80, 40};
    ASSERT_TRUE(c.ellipse ? StrokeDashedEllipse(canvas.dc(), &r, 0x000000, 2, 4, 4)
                          : StrokeDashedRoundRect(canvas.dc(), &r, 8, 0x000000, 2, 4, 4));
    bool ink = false, gap = false;
    // The 24 pixels around the middle suit both shapes. They miss the rounded corners, and the
    // ellipse drops by less than one pixel over this stretch (20 - 20 * sqrt(1 - 0.3 * 0.3) =
    // 0.92), so row 1 stays within the 2-pixel stroke.
    for (int x = 28; x < 52; ++x) {
      ink |= canvas.Coverage(x, 1) > 200;
      // The limits of 200 and 50 leave room for soft dash ends while still telling ink from
      // background.
      gap |= canvas.Coverage(x, 1) < 50;
    }
    EXPECT_TRUE(ink);
    EXPECT_TRUE(gap);
  }
}

// Lays every sample out on a fixed grid meant for an 800 x 520 canvas. The drawing results are not
// checked here; the picture is for looking at.
void PaintSample(Canvas& canvas) {
  HDC dc = canvas.dc();
  IxoPalette palette;
  MakeSpacePalette(&palette, FindTheme("pure"), kAppearanceLight,
                   SpaceTheme::Make(0.58, 0.55, 1, kHarmonySplitComplementary, 0.6, 0.8));
  // Paints the three-colour background one row at a time. The position y / height starts at 0 and
  // stays just below 1.
  for (int y = 0; y < canvas.height(); ++y) {
    const RECT row{0, y, canvas.width(), y + 1};
    FillSolidRect(dc, &row, palette.BackgroundAt(static_cast<double>(y) / canvas.height()));
  }
  RECT r{16, 16, 136, 64};
  FillRoundRect(dc, &r, 12, palette.accent);
  r = {152, 16, 272, 64};
  StrokeRoundRect(dc, &r, 12, palette.text, 2);
  r = {288, 16, 408, 64};
  FillPill(dc, &r, palette.danger);
  r = {424, 16, 544, 64};
  StrokePill(dc, &r, palette.warning, 3);
  r = {560, 16, 608, 64};
  FillEllipse(dc, &r, palette.error);
  r = {624, 16, 672, 64};
  StrokeEllipse(dc, &r, palette.text, 3);
  r = {688, 16, 784, 64};
  // The order matters: the square is filled first, then its corners are painted over in the
  // background colour, which leaves it looking rounded.
  FillSolidRect(dc, &r, palette.text);
  PaintCornerMask(dc, &r, 16, palette.background);
  r = {16, 80, 136, 128};
  StrokeDashedRoundRect(dc, &r, 10, palette.text, 2, 6, 4);
  r = {152, 80, 200, 128};
  StrokeDashedEllipse(dc, &r, palette.accent, 3, 5, 4);
  r = {216, 80, 264, 128};
  FillRotatedCapsule(dc, &r, 10, 45.0, palette.accent);
  // Without this, GDI would fill a box in the background colour behind the text and hide the
  // gradient.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, palette.text);
  r = {288, 80, 560, 128};
  IxoDrawText(dc, L"Ixo draws text, glyphs and shapes", -1, &r,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  r = {576, 80, 784, 128};
  DrawTextRunD2D(dc, &r, L"Direct2D run", 18, palette.accent);
  // Every glyph of the table, then the built-in icons and the toolkit masks.
  const auto& rows = GlyphTable::Get();
  // 24 cells of 32 pixels starting at 16 end at 784. From y = 144 there is room for seven full
  // rows, 168 glyphs, before the icons at 384; an eighth row would reach into them.
  for (size_t i = 0; i < rows.size(); ++i) {
    const int col = static_cast<int>(i % 24), line = static_cast<int>(i / 24);
    const RECT cell{16 + col * 32, 144 + line * 32, 48 + col * 32, 176 + line * 32};
    DrawCroppedGlyph(dc, cell, std::wstring(1, rows[i].codePoint), 20, palette.text);
  }
  const char* icons[] = {"default", "github", "discord", "x", "reddit", "facebook",
                         "emoji-happy", "emoji-sad", "key", "download", "thumb-up", "chart-bar",
                         "location-marker", "currency-dollar", "shield-check", "heart",
                         "bookmark", "refresh", "chat", "fire", "puzzle", "variable", "save",
                         "backspace", "folder-closed", "folder-open", "folder-closed-back",
                         "folder-closed-back-stroke", "folder-closed-front",
                         "folder-closed-front-stroke", "folder-open-back",
                         "folder-open-back-stroke", "folder-open-front",
                         "folder-open-front-stroke"};
  int i = 0;
  for (const char* name : icons) {
    const CoverageMask* mask = LookupBuiltinIcon(name);
    // An unknown name is skipped without advancing i, so it leaves no hole in the grid.
    if (!mask) continue;
    // The mask is scaled to 24 x 24, and the size passed to BlendPixels and the cell must match
    // it. The 34 names fill two rows, ending at y = 440, above the masks at 456.
    const auto image = ScaleGlyphMask(*mask, palette.text, 24);
    const RECT cell{16 + (i % 24) * 32, 384 + (i / 24) * 32, 40 + (i % 24) * 32,
                    408 + (i / 24) * 32};
    BlendPixels(dc, &cell, image.data(), 24, 24);
    ++i;
  }
  const CoverageMask* masks[] = {BirdGlyphMask(), BugGlyphMask(), GhostGlyphMask(),
                                 DownloadGlyphMask()};
  for (int k = 0; k < 4; ++k) {
    const auto image = ScaleGlyphMask(*masks[k], palette.accent, 48);
    const RECT cell{16 + k * 64, 456, 64 + k * 64, 504};
    BlendPixels(dc, &cell, image.data(), 48, 48);
  }
  // Tiles are 56 pixels apart and start at 288, to the right of the four masks, which end at 256.
  for (int style = 1; style <= 4; ++style) {
    const RECT tile{288 + (style - 1) * 56, 456, 336 + (style - 1) * 56, 504};
    DrawGlyphTile(dc, tile, L"\xE713", style, palette, palette.text, 24, 10);
    const RECT cell{tile.left, tile.top, tile.right, tile.bottom};
    // Goes after the tile so the glyph lands on top, and takes its colour from the same style,
    // palette and ink as that tile.
    DrawCroppedGlyph(dc, cell, L"\xE713", 24, GlyphTileColour(style, palette, palette.text));
  }
}

TEST(IxoToolkitSampleTest, RendersEveryPrimitiveToAPng) {
  SetDirect2DShapesEnabledForTesting(true);
  Canvas canvas(800, 520);
  PaintSample(canvas);
  // Switched off before the second canvas, so the comparison below runs on the software path.
  SetDirect2DShapesEnabledForTesting(false);
  // Anti-aliased edges of the software path appear next to the Direct2D ones.
  Canvas soft(160, 60);
  const RECT r{10, 10, 150, 50};
  FillRoundRect(soft.dc(), &r, 16, 0x000000);
  // The middle of pixel (14, 14) is (4.5, 4.5) measured from the rectangle's corner. It is 16.26
  // from the arc centre, so d is 0.26 outside the edge and the coverage is (0.5 - 0.26) * 255,
  // about 60.
  const double d = RoundRectDistance(4.5, 4.5, 140, 40, 16);
  EXPECT_NEAR(soft.Coverage(14, 14), static_cast<int>((0.5 - d) * 255 + 0.5), 1);
  EXPECT_GT(soft.Coverage(14, 14), 0);
  const std::wstring path = ExeDirectory() + L"ixo_toolkit_sample.png";
  ASSERT_TRUE(SavePng(canvas, path)) << "PNG encoder";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Zeroed, so a failed read leaves bytes that cannot pass the checks. A PNG file has the letters
  // P, N, G in its second to fourth bytes.
  unsigned char head[4] = {};
  DWORD read = 0;
  ReadFile(file, head, 4, &read, nullptr);
  CloseHandle(file);
  EXPECT_EQ(head[1], 'P');
  EXPECT_EQ(head[3], 'G');
}

// Turns two performance counter readings into milliseconds. At 10 million ticks a second, 25000
// ticks give 2.5. Multiplying by 1000.0 first makes the division a floating-point one.
double Ms(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return (b.QuadPart - a.QuadPart) * 1000.0 / f.QuadPart;
}

TEST(IxoToolkitBenchmark, DISABLED_ShapesOnTheSoftwarePath) {
  SetDirect2DShapesEnabledForTesting(false);
  Canvas canvas(1300, 1300);
  for (int size : {32, 200, 1200}) {
    const RECT r{10, 10, 10 + size, 10 + size};
    // Larger shapes get fewer repetitions to keep the run short; the printed figure is a mean per
    // shape, so the sizes remain comparable.
    const int reps = size >= 1200 ? 5 : (size >= 200 ? 50 : 500);
    struct {
      const char* name;
      // A plain function pointer suffices because the lambdas capture nothing; radius, colour and
      // width are fixed inside each one.
      bool (*draw)(HDC, const RECT*);
    } shapes[] = {
        {"FillRoundRect", [](HDC dc, const RECT* r) { return FillRoundRect(dc, r, 12, 0x336699); }},
        {"StrokeRoundRect",
         [](HDC dc, const RECT* r) { return StrokeRoundRect(dc, r, 12, 0x336699, 2); }},
        {"FillEllipse", [](HDC dc, const RECT* r) { return FillEllipse(dc, r, 0x336699); }},
    };
    for (const auto& shape : shapes) {
      LARGE_INTEGER a, b;
      QueryPerformanceCounter(&a);
      for (int i = 0; i < reps; ++i) shape.draw(canvas.dc(), &r);
      // Belongs inside the timed span, so that drawing GDI has batched is counted.
      GdiFlush();
      QueryPerformanceCounter(&b);
      std::printf("%s %dpx: %.3f ms\n", shape.name, size, Ms(a, b) / reps);
    }
  }
}

TEST(IxoToolkitBenchmark, DISABLED_FullRepaintOf500RectsAnd500Texts) {
  SetDirect2DShapesEnabledForTesting(false);
  Canvas canvas(1440, 900);
  HFONT font = CreateFontW(-13, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Segoe UI");
  HGDIOBJ old = SelectObject(canvas.dc(), font);
  SetBkMode(canvas.dc(), TRANSPARENT);
  LARGE_INTEGER a, b;
  const int frames = 20;
  QueryPerformanceCounter(&a);
  for (int f = 0; f < frames; ++f) {
    const RECT all{0, 0, 1440, 900};
    FillSolidRect(canvas.dc(), &all, 0xF3F3F3);
    for (int i = 0; i < 500; ++i) {
      // 20 columns of 72 and 25 rows of 36 cover the 1440 x 900 canvas exactly.
      const int x = (i % 20) * 72, y = (i / 20) * 36;
      const RECT cell{x + 2, y + 2, x + 70, y + 34};
      FillRoundRect(canvas.dc(), &cell, 8, 0xFFFFFF);
      RECT text{x + 8, y + 4, x + 66, y + 32};
      IxoDrawText(canvas.dc(), L"Tab title", -1, &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    // Flushed once per frame, so each frame pays for its own batched work.
    GdiFlush();
  }
  QueryPerformanceCounter(&b);
  std::printf("full repaint 1440x900, 500 rounded rects + 500 texts: %.3f ms\n",
              Ms(a, b) / frames);
  // A font must not be deleted while selected into a device context, so the previous one goes back
  // first.
  SelectObject(canvas.dc(), old);
  DeleteObject(font);
}

TEST(IxoToolkitBenchmark, DISABLED_RenderLayeredWindow1200x800) {
  HWND window = ixo_test::CreateLayeredPopup(L"IxoBenchLayered", 1200, 800);
  ASSERT_TRUE(window);
  LARGE_INTEGER a, b;
  const int reps = 10;
  QueryPerformanceCounter(&a);
  for (int i = 0; i < reps; ++i) {
    // Each repetition does the whole job: the first callback paints the content, the second gives
    // the coverage at a point, here of a rectangle with corner radius 12.
    RenderLayeredWindow(
        window, 1200, 800,
        [](HDC dc) {
          const RECT r{0, 0, 1200, 800};
          FillSolidRect(dc, &r, 0x202020);
        },
        [](double x, double y) { return RoundRectCoverage(x, y, 1200, 800, 12, 15); }, 255);
  }
  QueryPerformanceCounter(&b);
  std::printf("RenderLayeredWindow 1200x800: %.3f ms\n", Ms(a, b) / reps);
  DestroyWindow(window);
}

// Prints figures about tick spacing and idle cost. What it asserts is merely that subscribing
// works and that enough ticks arrive.
TEST(IxoToolkitBenchmark, DISABLED_FrameClockJitterAt60HzAndIdleCpu) {
  IxoFrameClock& clock = IxoFrameClock::ForCurrentThread();
  std::vector<double> stamps;
  const int id = clock.Subscribe([&](double t) { stamps.push_back(t); });
  ASSERT_GT(id, 0);
  const DWORD end = GetTickCount() + 10000;
  while (GetTickCount() < end) {
    // Wakes for a message or after 20 ms at the latest, so the deadline is checked even when the
    // queue stays quiet. The inner loop then empties the queue, which keeps this thread's clock
    // served.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  // The callback refers to the local stamps, so it must be removed before the vector is read and
  // goes out of scope.
  clock.Unsubscribe(id);
  // At least three stamps give two intervals, so the mean never divides by zero.
  ASSERT_GT(stamps.size(), 2u);
  double sum = 0, sq = 0, worst = 0;
  for (size_t i = 1; i < stamps.size(); ++i) {
    const double d = stamps[i] - stamps[i - 1];
    sum += d;
    sq += d * d;
    worst = std::max(worst, d);
  }
  const double n = static_cast<double>(stamps.size() - 1);
  const double mean = sum / n;
  // The spread is the root of the mean square minus the squared mean. Rounding can push that
  // difference slightly below 0 when the ticks are very even, so it is held at 0 before the root.
  std::printf("frame clock: %zu ticks in 10 s, mean %.3f ms, sd %.3f ms, worst %.3f ms\n",
              stamps.size(), mean, std::sqrt(std::max(sq / n - mean * mean, 0.0)), worst);
  FILETIME c, e, k0, u0, k1, u1;
  GetProcessTimes(GetCurrentProcess(), &c, &e, &k0, &u0);
  // Sleeps without handling messages, so the CPU time counted is that of the whole process while
  // idle.
  Sleep(3000);
  GetProcessTimes(GetCurrentProcess(), &c, &e, &k1, &u1);
  // Joins the two halves into one 64-bit count of 100 ns units, so differences carry correctly
  // from the low half. Dividing by 10000 gives milliseconds.
  auto t = [](FILETIME f) { return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  std::printf("idle 3 s after unsubscribing: %.3f ms CPU\n",
              ((t(k1) - t(k0)) + (t(u1) - t(u0))) / 10000.0);
}

}  // namespace
}  // namespace ixo_client
