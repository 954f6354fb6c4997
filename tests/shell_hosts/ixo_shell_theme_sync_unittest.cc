/*
 * Checks how a palette becomes the theme JSON for pages and the ARGB colours for a window, and
 * that a cache sends each result only when it changed. The two conversions are compared by value,
 * while the cache is judged by its return value and by the operations the engine recorded. Entries
 * are kept per window id, separately for colours and theme.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "ixo_engine_events.h"
#include "ixo_shell_theme_sync.h"
#include "ixo_stand_in_framework.h"

namespace ixo_client {
namespace {

// Nearly every channel differs, so a swapped field or byte order shows up. A COLORREF keeps red in
// its lowest byte: RGB(0x10, 0x20, 0x30) is 0x00302010 and must still be written as #102030.
IxoPalette DarkPalette() {
  IxoPalette p;
  p.background = RGB(0x10, 0x20, 0x30);
  p.card = RGB(0x1a, 0x1b, 0x1c);
  p.text = RGB(0xf0, 0xf1, 0xf2);
  p.textSecondary = RGB(0xa0, 0xa1, 0xa2);
  p.border = RGB(0x33, 0x34, 0x35);
  p.accent = RGB(0xAB, 0xCD, 0xEF);
  p.gradient[0] = RGB(1, 2, 3);
  p.gradient[1] = RGB(4, 5, 6);
  p.gradient[2] = RGB(7, 8, 9);
  // The third gradient colour is filled in but not counted, so the golden text must list two.
  p.stopCount = 2;
  p.dark = true;
  return p;
}

TEST(ShellThemeSyncTest, ThemeJsonGolden) {
  // The whole string is compared, so key order and the number format of "12.0" count as well as
  // the values.
  EXPECT_EQ(ThemeJsonFor(DarkPalette(), 12),
            R"({"selectionTintEnabled":false,"theme":{"accent":"#abcdef","appearance":"dark",)"
            R"("border":"#333435","contentBackground":"#1a1b1c","contentForeground":"#f0f1f2",)"
            R"("foreground":"#f0f1f2","navigationColors":["#010203","#040506"],)"
            R"("surfaceScrimOpacity":0.8,"textPrimary":"#f0f1f2","textSecondary":"#a0a1a2",)"
            R"("windowBackground":"#102030"},"windowId":12.0})");
}

TEST(ShellThemeSyncTest, NavigationColorsHoldOneToThreeStops) {
  IxoPalette p = DarkPalette();
  // The count is clamped to 1..3: 0 still gives the first colour, and 4 does not read past the
  // third.
  const struct { int stops; const char* array; } cases[] = {
      {0, R"("navigationColors":["#010203"])"},
      {1, R"("navigationColors":["#010203"])"},
      {3, R"("navigationColors":["#010203","#040506","#070809"])"},
      {4, R"("navigationColors":["#010203","#040506","#070809"])"},
  };
  for (const auto& c : cases) {
    p.stopCount = c.stops;
    EXPECT_NE(ThemeJsonFor(p, 1).find(c.array), std::string::npos) << c.stops;
  }
  p.dark = false;
  EXPECT_NE(ThemeJsonFor(p, 1).find(R"("appearance":"light")"), std::string::npos);
}

TEST(ShellThemeSyncTest, WindowColorsFollowThePaletteKind) {
  IxoPalette dark = DarkPalette();
  const auto d = WindowColorsFor(dark, 0.5, false, false);
  // Here alpha is the top byte and red follows it, unlike in a COLORREF, so 0x0F is a faint white.
  EXPECT_EQ(d.argb[1], 0x0FFFFFFFu);
  EXPECT_EQ(d.argb[2], 0xFFABCDEFu);
  EXPECT_EQ(d.argb[3], 0u);
  EXPECT_EQ(d.argb[4], 0xFF102030u);
  EXPECT_EQ(d.argb[0] >> 24, 0xFFu);
  // Only the flag differs from the dark palette, so the changed values come from the palette kind
  // and not from its colours.
  IxoPalette light = dark;
  light.dark = false;
  const auto l = WindowColorsFor(light, 0.5, false, false);
  EXPECT_EQ(l.argb[1], 0x0A000000u);
  EXPECT_EQ(l.argb[4], 0xFFFAFAFAu);
  // With the last argument set, entries 1 and 4 return to the palette's own border and background,
  // both opaque, even for a light palette.
  const auto hc = WindowColorsFor(light, 0.5, false, true);
  EXPECT_EQ(hc.argb[1], 0xFF333435u);
  EXPECT_EQ(hc.argb[4], 0xFF102030u);
  // A width of 801 has 800 steps from first to last pixel, so 792 gives 788 / 800 = 0.985;
  // positions past the end stop at 1.
  EXPECT_DOUBLE_EQ(ThemeSampleT(792, 801, 96), (792 - 4) / 800.0);
  EXPECT_DOUBLE_EQ(ThemeSampleT(2000, 801, 96), 1.0);
}

TEST(ShellThemeSyncTest, EachChangeIsPushedOnce) {
  ixo_engine::IxoStandInFramework::Options options;
  options.show_windows = false;
  ixo_engine::IxoStandInFramework engine(options, nullptr);
  IxoThemeSyncCache cache;
  IxoPalette p = DarkPalette();
  const auto colors = WindowColorsFor(p, 0.5, false, false);
  EXPECT_TRUE(cache.PushColors(&engine, 4, colors));
  EXPECT_FALSE(cache.PushColors(&engine, 4, colors));
  EXPECT_TRUE(cache.PushColors(&engine, 5, colors));  // another window has its own entry
  EXPECT_EQ(CountEngineOps(engine, "SetWindowColors"), 2);
  // The accent feeds entry 2, so one changed colour is enough for window 4 to be sent its set
  // again.
  p.accent = RGB(1, 1, 1);
  EXPECT_TRUE(cache.PushColors(&engine, 4, WindowColorsFor(p, 0.5, false, false)));
  EXPECT_EQ(CountEngineOps(engine, "SetWindowColors"), 3);

  EXPECT_TRUE(cache.PushTheme(&engine, 4, ThemeJsonFor(p, 4)));
  EXPECT_FALSE(cache.PushTheme(&engine, 4, ThemeJsonFor(p, 4)));
  EXPECT_TRUE(cache.PushTheme(&engine, 9, ThemeJsonFor(p, 9)));  // a side surface of the browser
  EXPECT_EQ(CountEngineOps(engine, "SendToExtension"), 2);
  // Window 4 last received the changed accent, so these older colours would count as new; the
  // false comes from having no engine.
  EXPECT_FALSE(cache.PushColors(nullptr, 4, colors));
}

}  // namespace
}  // namespace ixo_client
