// Times the full repaint of a 1440 x 900 shell window: the chrome (with a
// sidebar of 500 tab rows and 500 top-level bookmarks) into the back buffer,
// then each backdrop pass. Run by hand: out/x64/bench/ixo_shell_paint_bench.exe
#include "ixo_shapes.h"
#include "ixo_shell_backdrop.h"
#include "ixo_shell_paint.h"
#include "ixo_space_theme.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace ixo_client;

namespace {

// Times drawing a shell frame in memory, without a window. Run prepares one layout, palette and
// back buffer, then reuses them for every round. Its chrome step paints the frame and leaves its
// findings in a shared result, which the backdrop step reads, so chrome has to run before each
// pass. TimeMs gives the average per round, and main does the whole set twice, the second time
// with Direct2D shapes switched off.
constexpr int kW = 1440;
constexpr int kH = 900;
constexpr int kTabs = 500;

// Lays out every tab row and paints those inside the sidebar, as a list view does.
class TabRows : public IxoChromeParts {
 public:
  TabRows() {
    for (int i = 0; i < kTabs; ++i) titles_.push_back(L"Tab number " + std::to_wstring(i));
  }
  void PaintSidebar(HDC dc, const IxoShellLayout& l, const IxoPalette& p,
                    const IxoPalette*) override {
    // Rows are 32 pixels high and start 34 apart, so 500 of them span about 17,000 pixels and most
    // fall outside the 900 pixel frame.
    int y = l.urlField.bottom + 8;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, p.text);
    for (const std::wstring& title : titles_) {
      const RECT row{l.sidebar.left + 8, y, l.sidebar.right - 8, y + 32};
      // Advanced before the visibility test, so a skipped row still takes up its place.
      y += 34;
      if (row.bottom < l.sidebar.top || row.top > l.bottomBar.top) continue;
      // A 16 pixel square with 8 pixels above and below it, which centres it in the 32 pixel row.
      const RECT icon{row.left + 8, row.top + 8, row.left + 24, row.top + 24};
      FillRoundRect(dc, &icon, 4, p.accent);
      RECT text{icon.right + 10, row.top, row.right - 8, row.bottom};
      DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &text,
                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
  }

 private:
  std::vector<std::wstring> titles_;
};

// Returns the mean, so a single stall is spread over the rounds: 60 ms extra in one of 60 rounds
// adds 1 ms. The round count must be above zero.
template <typename F>
double TimeMs(int rounds, F&& f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
             .count() / rounds;
}

}  // namespace

void Run(const char* path) {
  ShellLayoutInput li;
  li.layoutMode = kIxoShellLayoutBalanced;
  li.clientWidth = kW;
  li.clientHeight = kH;
  li.bookmarkBar = true;
  const IxoShellLayout layout = ShellLayoutCalculator{}(li);
  IxoPalette palette;
  MakeSpacePalette(&palette, FindTheme("pure"), 1,
                   SpaceTheme::FromPresetColor(RGB(40, 110, 200)).WithNoise(0.6));
  // Together with the noise check below, this makes sure the palette has several stops and some
  // noise whatever the theme gave. Both come before the palette is handed to the chrome and
  // backdrop inputs, so the two agree.
  if (palette.stopCount < 2) palette.stopCount = 3;
  if (!(palette.noise > 0)) palette.noise = 0.6;

  IxoShellBackBuffer buffer;
  HDC dc = buffer.Ensure(nullptr, kW, kH);
  // Without a back buffer the run ends here and prints no figures.
  if (!dc) return;
  ShellPaintFonts fonts;
  TabRows rows;
  std::vector<BookmarkBarEntry> bookmarks(kTabs);
  for (int i = 0; i < kTabs; ++i) bookmarks[i].title = L"Bookmark " + std::to_wstring(i);

  ShellPaintInput in;
  in.layout = &layout;
  in.palette = palette;
  in.fonts = fonts.For(96);
  in.parts = &rows;
  in.pageColor = RGB(236, 244, 255);
  in.hasPageColor = true;
  in.pageAmount = 1;
  in.address.displayText = L"https://example.com/a/long/path?with=query";
  in.bookmarks = bookmarks;
  const RECT all{0, 0, kW, kH};
  ShellChromeResult result;
  auto chrome = [&] {
    // Covers the previous round's pixels, so each chrome paint starts from the same plain surface.
    FillSolidRect(dc, &all, palette.surface);
    result = PaintShellChrome(dc, in);
  };
  BackdropInput back;
  back.layout = &layout;
  back.palette = palette;
  auto pass = [&](bool translucent, bool tinted) {
    back.translucent = translucent;
    back.headerTinted = tinted;
    // These come from the latest chrome paint and are read again on every pass.
    back.avatarRect = result.avatarRect;
    back.pageAmount = result.pageAmount;
    back.chromePageColor = result.pageColor;
    back.barPageColor = result.bookmarks.pageColor;
    ComposeShellBackdrop(buffer.bits(), kW, kH, back);
  };
  constexpr int kRounds = 60;
  // GDI may batch its calls; the flush makes the batched drawing finish inside the timed span.
  // This single paint has to stay ahead of the averaged rounds, which would otherwise have warmed
  // things up for it.
  const double firstMs = TimeMs(1, [&] { chrome(); GdiFlush(); });
  // Each pass runs on a freshly painted chrome, as in a repaint.
  const double chromeMs = TimeMs(kRounds, [&] { chrome(); GdiFlush(); });
  const double opaqueMs = TimeMs(kRounds, [&] { chrome(); pass(false, false); });
  const double cardMs = TimeMs(kRounds, [&] { chrome(); pass(true, false); });
  const double tintedMs = TimeMs(kRounds, [&] { chrome(); pass(true, true); });
  std::printf("1440x900, %d tabs, %d bookmarks, %s (ms per frame)\n", kTabs, kTabs, path);
  std::printf("  first chrome paint           %.3f\n", firstMs);
  std::printf("  chrome alone                 %.3f\n", chromeMs);
  // The backdrop share is the full time minus the chrome average: 5 ms against 3 ms prints 2. As a
  // difference of separate measurements it can shift with noise, even below zero.
  std::printf("  full repaint, opaque         %.3f (backdrop %.3f)\n", opaqueMs,
              opaqueMs - chromeMs);
  std::printf("  full repaint, card pass      %.3f (backdrop %.3f)\n", cardMs, cardMs - chromeMs);
  std::printf("  full repaint, header-tinted  %.3f (backdrop %.3f)\n", tintedMs,
              tintedMs - chromeMs);
}

int main() {
  // The chrome keeps its shapes on the processor either way; the second run
  // shows nothing else in the frame depends on Direct2D.
  Run("as the shell window paints");
  // Nothing turns the shapes back on, so the ordinary run has to come first.
  SetDirect2DShapesEnabledForTesting(false);
  Run("Direct2D shapes off");
  return 0;
}
