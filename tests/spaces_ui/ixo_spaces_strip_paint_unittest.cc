// Strip painting drawn into a memory bitmap, checked at pixels of the parts we
// own: the current-Space highlight, hover, agent badges and their separator,
// the add button, and the expanded row's dots and edge fades.
#include "ixo_frame_style.h"
#include "ixo_shapes.h"
#include "ixo_spaces_strip_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace ixo_client {
namespace {

using ixo_test::TestClock;

// Large enough for the layouts used below, which are at most 300 wide and end at y 96.
constexpr int kWidth = 320;
constexpr int kHeight = 120;

::testing::AssertionResult Near(COLORREF actual, COLORREF expected) {
  // Adds up the differences of the three channels, leaving room for rounding: 2 off in each gives
  // 6 and passes, 3 off in each gives 9 and fails.
  const int d = std::abs(GetRValue(actual) - GetRValue(expected)) +
                std::abs(GetGValue(actual) - GetGValue(expected)) +
                std::abs(GetBValue(actual) - GetBValue(expected));
  if (d <= 6) return ::testing::AssertionSuccess();
  char text[96];
  snprintf(text, sizeof(text), "got #%02X%02X%02X, want #%02X%02X%02X", GetRValue(actual),
           GetGValue(actual), GetBValue(actual), GetRValue(expected), GetGValue(expected),
           GetBValue(expected));
  return ::testing::AssertionFailure() << text;
}

// Paints without a window into a bitmap whose pixels can be read directly. The strip runs on
// TestClock, so fades move only when a test advances it, and it gets no create surfaces.
class SpacesStripPaintTest : public ::testing::Test, public ixo_test::StripTestBed {
 protected:
  SpacesStripPaintTest()
      : strip(&host, &spaces, &appearance, &agents, nullptr, TestClock::Clock()) {
    host.strip = &strip;
    bitmap = CreateTopDownDib(kWidth, kHeight, &pixels);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
    palette = ixo_test::TestPalette();
    // Clearly different colours, far beyond the tolerance of Near, so a pixel tells which palette
    // entry was used. They are passed to Paint and don't touch host.palette.
    palette.background = RGB(240, 240, 240);
    palette.raised = RGB(200, 220, 255);
    palette.hover = RGB(255, 210, 200);
    palette.text = RGB(20, 20, 20);
    palette.border = RGB(90, 90, 90);
  }
  ~SpacesStripPaintTest() override {
    // The bitmap has to leave the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }

  void PaintStrip() {
    RECT all{0, 0, kWidth, kHeight};
    // Wipes the previous picture, so a pixel that equals the background afterwards means that
    // nothing visible was drawn there.
    FillSolidRect(dc, &all, palette.background);
    strip.Paint(dc, host.layout, palette);
    // GDI may hold drawing back in a batch; without the flush the pixel memory could still show
    // the old picture.
    GdiFlush();
  }

  COLORREF At(int x, int y) const {
    // Rows run from the top, so y needs no flipping. The memory holds red in the high byte while
    // COLORREF holds it in the low one: 0x00FFD2C8 becomes RGB(255, 210, 200), the hover colour.
    const uint32_t p = pixels[y * kWidth + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

  IxoSpacesStrip strip;
  IxoPalette palette;
  uint32_t* pixels = nullptr;
  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
};

TEST_F(SpacesStripPaintTest, CurrentPipIsRaisedAndAHoveredPipGetsTheHoverFill) {
  for (int i = 0; i < 3; ++i) spaces.Add("s" + std::to_string(i), "Space " + std::to_string(i));
  host.current = "s1";
  host.SetSidebar(/*sidebarWidth=*/300, /*top=*/8, /*atBottom=*/false);
  // Set directly in the host, where the strip asks for it while painting; no mouse message is
  // involved.
  host.hoveredPip = 2;
  strip.Rebuild();
  PaintStrip();
  // Inside each 28 box, left of the 22 px icon box.
  auto probe = [&](int index) {
    const RECT r = strip.pips()[index].rect;
    return At(r.left + 2, (r.top + r.bottom) / 2);
  };
  EXPECT_TRUE(Near(probe(1), palette.raised));
  EXPECT_TRUE(Near(probe(2), palette.hover));
  EXPECT_TRUE(Near(probe(0), palette.background));
  // An agent window highlights no Space pip.
  host.agentWindow = true;
  // No Rebuild is needed: the strip asks the host about the agent window when it paints.
  PaintStrip();
  EXPECT_TRUE(Near(probe(1), palette.background));
}

TEST_F(SpacesStripPaintTest, AgentPipsGetStatusBadgesAndOneSeparatorAfterTheSpaces) {
  spaces.Add("s0", "Zero");
  agents.Add("agentspace-a", /*state=*/0);  // running
  agents.Add("agentspace-b", /*state=*/2);  // held
  agents.Add("agentspace-c", /*state=*/3);  // completed: green like running
  host.current = "s0";
  host.SetSidebar(300, 8, false);
  strip.Rebuild();
  // One Space and three agents, with the Space first, so indices 1 to 3 are the agents in the
  // order added.
  ASSERT_EQ(strip.pips().size(), 4u);
  PaintStrip();
  auto badge = [&](int index) {
    const RECT r = strip.pips()[index].rect;
    // A point near the lower right corner, where the badge lies over the icon.
    return At(r.right - 6, r.bottom - 6);
  };
  EXPECT_TRUE(Near(badge(1), RGB(0x34, 0xC7, 0x59)));
  EXPECT_TRUE(Near(badge(2), RGB(0xFF, 0x95, 0x00)));
  EXPECT_TRUE(Near(badge(3), RGB(0x34, 0xC7, 0x59)));
  auto separator = [&](int index) {
    const RECT r = strip.pips()[index].rect;
    // Three pixels left of the pip, in the gap to its neighbour. Index 1 is the first agent and
    // has the line before it; index 2 must show plain background there.
    return At(r.left - 3, (r.top + r.bottom) / 2);
  };
  EXPECT_TRUE(Near(separator(1), BlendColor(palette.text, palette.background, 64)));
  EXPECT_TRUE(Near(separator(2), palette.background));
}

TEST_F(SpacesStripPaintTest, AddButtonShowsPlusWhenFadedInAndThreeDotsWhenOverflowing) {
  for (int i = 0; i < 3; ++i) spaces.Add("s" + std::to_string(i), "Space " + std::to_string(i));
  host.current = "s0";
  host.SetSidebar(300, 8, false);
  strip.Rebuild();
  const RECT button = strip.addButtonRect();
  // Counts the pixels that differ visibly from the background, so 0 means the area looks empty.
  auto inked = [&](const RECT& area) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        if (!Near(At(x, y), palette.background)) ++count;
      }
    }
    return count;
  };
  PaintStrip();
  EXPECT_EQ(inked(button), 0);  // Hidden until the pointer comes.
  strip.StartFade(true);
  // Moves the clock past the fade without any real waiting.
  TestClock::Advance(150);
  PaintStrip();
  EXPECT_GT(inked(button), 0);

  // Fourteen pips of 28 px need 392 px even without gaps, but the row from 8 to 260 offers 252, so
  // it has to overflow.
  for (int i = 3; i < 14; ++i) spaces.Add("s" + std::to_string(i), "Space " + std::to_string(i));
  // Fades the plus out again, so that any ink found below belongs to the overflow dots, which show
  // without hovering.
  strip.StartFade(false);
  TestClock::Advance(150);
  strip.Rebuild();
  ASSERT_TRUE(strip.overflow());
  PaintStrip();
  // With the button at {264,12,292,40} the centre is (278, 26), so the dots are probed at x 273,
  // 278 and 283 and a gap at 275.
  const int cx = (button.left + button.right) / 2;
  const int cy = (button.top + button.bottom) / 2;
  // Dots at the centre and 5 px either side; gaps between them.
  EXPECT_FALSE(Near(At(cx, cy), palette.background));
  EXPECT_FALSE(Near(At(cx - 5, cy), palette.background));
  EXPECT_FALSE(Near(At(cx + 5, cy), palette.background));
  EXPECT_TRUE(Near(At(cx - 3, cy), palette.background));
  EXPECT_TRUE(Near(At(cx, cy - 4), palette.background));
}

TEST_F(SpacesStripPaintTest, ExpandedDotsAreMixedCirclesAndScrolledEdgesFade) {
  for (int i = 0; i < 30; ++i) spaces.Add("s" + std::to_string(i), "Space " + std::to_string(i));
  host.current = "s15";
  host.SetSidebar(/*sidebarWidth=*/240, /*top=*/60, /*atBottom=*/true);
  strip.Rebuild();
  ASSERT_TRUE(strip.dots());
  // Space s15 sits in the middle of thirty, so the row is scrolled away from both ends and both
  // edges have something to fade.
  ASSERT_GT(strip.scrollOffset(), 0);
  ASSERT_LT(strip.scrollOffset(), strip.maxScrollOffset());
  PaintStrip();
  // Two parts text to three parts background: (2 * 20 + 3 * 240) / 5 = 152 in each channel.
  const COLORREF dot = RGB((2 * GetRValue(palette.text) + 3 * 240) / 5,
                           (2 * GetGValue(palette.text) + 3 * 240) / 5,
                           (2 * GetBValue(palette.text) + 3 * 240) / 5);
  const SpacePip& middle = strip.pips()[10];
  const int cy = (middle.rect.top + middle.rect.bottom) / 2;
  EXPECT_TRUE(Near(At((middle.rect.left + middle.rect.right) / 2, cy), dot));
  // Both edges fade into the background copy: full strength at the edge.
  const SpacesStripLayout& l = host.layout;
  // The first and last column of the row, x 8 and 231, over the full strip height; ASSERT stops at
  // the first bad pixel instead of reporting a whole column.
  for (int x : {l.rowLeft, l.rowRight - 1}) {
    for (int y = l.stripRect.top; y < l.stripRect.bottom; ++y) {
      ASSERT_TRUE(Near(At(x, y), palette.background)) << x << "," << y;
    }
  }
  // Nothing is drawn outside the row.
  EXPECT_TRUE(Near(At(l.rowLeft - 1, cy), palette.background));
}

TEST_F(SpacesStripPaintTest, ExpandedIconsHighlightTheCurrentSpacesIconBox) {
  for (int i = 0; i < 4; ++i) spaces.Add("s" + std::to_string(i), "");
  host.current = "s2";
  host.SetSidebar(240, 60, true);
  strip.Rebuild();
  ASSERT_FALSE(strip.dots());
  PaintStrip();
  const RECT r = strip.pips()[2].rect;
  const int cx = (r.left + r.right) / 2;
  const int cy = (r.top + r.bottom) / 2;
  // Inside the 30 px icon box, outside the 22 px icon square.
  EXPECT_TRUE(Near(At(cx - 13, cy), palette.raised));
  const RECT other = strip.pips()[1].rect;
  EXPECT_TRUE(Near(At((other.left + other.right) / 2 - 13, cy), palette.background));
}

TEST_F(SpacesStripPaintTest, TheIncognitoSpacesMarkShowsInItsPip) {
  spaces.Add("work", "Work");
  // The incognito Space's own mark, the ninja emoji, which no font here has.
  spaces.Add("incognito", "Incognito", "\xF0\x9F\xA5\xB7");
  // The same name without a mark shows its first letter.
  spaces.Add("plain", "Incognito");
  // Keeps the highlight on the first pip, so the two pips compared below differ only by their
  // marks.
  host.current = "work";
  host.SetSidebar(240, 60, true);
  strip.Rebuild();
  ASSERT_FALSE(strip.dots());
  PaintStrip();
  // Which pixels of a pip are drawn over the strip's background.
  auto inked = [&](const RECT& r) {
    std::vector<bool> drawn;
    // Clamped to the bitmap, since a pip's rectangle may reach past it and At doesn't check its
    // coordinates.
    for (int y = std::max(0, static_cast<int>(r.top)); y < r.bottom && y < kHeight; ++y) {
      for (int x = std::max(0, static_cast<int>(r.left)); x < r.right && x < kWidth; ++x) {
        drawn.push_back(!static_cast<bool>(Near(At(x, y), palette.background)));
      }
    }
    return drawn;
  };
  // Both masks list pixels in the same row order. The names are equal, so a fallback to the first
  // letter would give the same mask twice.
  const std::vector<bool> mark = inked(strip.pips()[1].rect);
  const std::vector<bool> letter = inked(strip.pips()[2].rect);
  // A minimum number of drawn pixels, because an empty pip would also differ from the letter and
  // pass the next check.
  EXPECT_GE(std::count(mark.begin(), mark.end(), true), 20) << "the pip is empty";
  EXPECT_NE(mark, letter) << "the pip shows the letter, not the mark";
}

}  // namespace
}  // namespace ixo_client
