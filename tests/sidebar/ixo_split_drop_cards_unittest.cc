/*
 * Checks the overlay that shows where a dragged item would drop, first as pure pixels and then as
 * a live window. The pixel tests build a state, render it off screen at 96 dpi and sample alpha at
 * chosen points. The comparison test covers which state differences count as a change. The last
 * test drives one overlay through show, repeat, change, move and hide, so its steps depend on each
 * other and must keep their order.
 */
#include "ixo_split_drop_cards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_pixel_images.h"
#include "ixo_popup_owner.h"

namespace ixo_client {
namespace {

using ixo_sidebar_test::At;

IxoPalette Palette() {
  IxoPalette palette;
  palette.accent = RGB(30, 100, 230);
  palette.popupBackground = RGB(250, 250, 250);
  palette.border = RGB(200, 200, 200);
  palette.divider = RGB(220, 220, 220);
  palette.textSecondary = RGB(110, 110, 110);
  return palette;
}

// Takes the top byte of the pixel that At returns, so 0 means fully see-through and 255 opaque.
int Alpha(const PixelImage& image, int x, int y) { return At(image, x, y) >> 24; }

// The premultiplied overlay over a white page, saved as a PNG: layered child
// windows show without their alpha on the test screen.
bool SaveOverWhitePng(const PixelImage& image, const std::wstring& path) {
  // Works on a copy because the image is const and the GDI+ bitmap below uses this buffer in
  // place, so it must outlive the bitmap.
  std::vector<uint8_t> bytes = image.bytes;
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
    const int alpha = bytes[i + 3];
    // A premultiplied channel is at most its alpha, so the sum stays within 255. With alpha 36 and
    // a channel of 4, the result is 4 + 255 - 36 = 223.
    for (size_t c = 0; c < 3; ++c) bytes[i + c] = static_cast<uint8_t>(bytes[i + c] + 255 - alpha);
    bytes[i + 3] = 255;
  }
  CLSID png{};
  // GDI+ has to be started before the encoder lookup, and the short circuit keeps that order.
  if (!GdiplusStartupOnce() || !FindPngEncoder(&png)) return false;
  Gdiplus::Bitmap bitmap(image.width, image.height, image.width * 4, PixelFormat32bppARGB,
                         bytes.data());
  return bitmap.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

// A 1000 x 600 content area at (0, 0): the five-card strip is 336..664 x 8..64.
SplitDropCardsState Unsplit(int zone) {
  SplitDropCardsState state;
  state.area = {0, 0, 1000, 600};
  state.zone = zone;
  return state;
}

TEST(SplitDropCardsTest, TheZonesHalfIsHighlightedAndItsCardSelected) {
  const PixelImage left = RenderSplitDropCards(Unsplit(kSplitZoneLeft), Palette(), 96);
  // The size checks are fatal, so no pixel is sampled from an image of the wrong size.
  ASSERT_EQ(left.width, 1000);
  ASSERT_EQ(left.height, 600);
  // The left half, 8 px in: accent at alpha 36; the right half is see-through.
  EXPECT_EQ(Alpha(left, 250, 300), 36);
  // Row 300 is far below the strip, which ends at y 64, so only the highlight can add alpha here.
  EXPECT_EQ(Alpha(left, 750, 300), 0);
  EXPECT_EQ(Alpha(left, 4, 300), 0) << "the highlight keeps 8 px off the edge";
  // The strip is nearly opaque; card 0 (344..400) is tinted, card 1 not.
  EXPECT_EQ(Alpha(left, 660, 36), 247);
  // Both samples lie 4 px inside their card, at 344 + 4 and 408 + 4, so only the selection can
  // make them differ.
  const int selectedCard = Alpha(left, 348, 20);
  const int plainCard = Alpha(left, 412, 20);
  EXPECT_GT(selectedCard, plainCard);
  EXPECT_NE(At(left, 348, 20), At(left, 412, 20));

  const PixelImage whole = RenderSplitDropCards(Unsplit(kSplitZoneWhole), Palette(), 96);
  EXPECT_EQ(Alpha(whole, 250, 300), 0) << "the whole area has no highlight";
  // The cards repeat every 64 px, so the fifth starts at 344 + 4 * 64 = 600 and x 604 is again 4
  // px inside.
  EXPECT_NE(At(whole, 604, 20), At(left, 604, 20)) << "the fifth card is selected";
  EXPECT_TRUE(RenderSplitDropCards(SplitDropCardsState{}, Palette(), 96).empty());
  ASSERT_TRUE(SaveOverWhitePng(left, ixo_test::ExeDir() + L"\\split_drop_cards_left.png"));
}

TEST(SplitDropCardsTest, OverASplitThePaneOrTheInsertionBandIsHighlighted) {
  SplitDropCardsState state;
  state.area = {0, 0, 1000, 600};
  state.splitMode = true;
  // Equal fractions put the boundary at x 500, so pane 1 is centred on 750 and pane 0 on 250.
  state.fractions = {0.5, 0.5};
  state.canAddPane = true;
  state.zone = kSplitZonePane;
  state.paneIndex = 1;
  const PixelImage pane = RenderSplitDropCards(state, Palette(), 96);
  EXPECT_EQ(Alpha(pane, 250, 300), 0);
  EXPECT_EQ(Alpha(pane, 750, 300), 36);
  // Inserting between the panes covers a quarter on each side of the boundary.
  state.zone = kSplitZoneInsert;
  const PixelImage insert = RenderSplitDropCards(state, Palette(), 96);
  // paneIndex is still 1, so the band straddles the boundary at 500; x 480 shows that it reaches
  // into pane 0.
  EXPECT_EQ(Alpha(insert, 480, 300), 36);
  EXPECT_EQ(Alpha(insert, 250, 300), 0);
  EXPECT_EQ(Alpha(insert, 750, 300), 0);
  ASSERT_TRUE(SaveOverWhitePng(insert, ixo_test::ExeDir() + L"\\split_drop_cards_insert.png"));
}

TEST(SplitDropCardsTest, StatesCompareByEverythingButTheExactFlag) {
  SplitDropCardsState a = Unsplit(kSplitZoneTop);
  SplitDropCardsState b = a;
  b.panesExact = !a.panesExact;
  EXPECT_TRUE(SameSplitDropCards(a, b));
  b.zone = kSplitZoneBottom;
  EXPECT_FALSE(SameSplitDropCards(a, b));
  // Starts again from a, so the extra pane rectangle is the only difference.
  b = a;
  b.paneRects.push_back({0, 0, 5, 5});
  EXPECT_FALSE(SameSplitDropCards(a, b));
  a.fractions = {std::numeric_limits<double>::quiet_NaN(), 0.5};
  EXPECT_FALSE(SameSplitDropCards(a, a)) << "a NaN never equals";
}

TEST(SplitDropCardsTest, TheOverlayRepaintsOnlyOnChangeAndMovesBetweenShells) {
  const RECT bounds{50, 50, 1050, 650};
  HWND shell = ixo_sidebar_test::CreatePopupOwner(&bounds);
  HWND other = ixo_sidebar_test::CreatePopupOwner(&bounds);
  ASSERT_TRUE(shell && other);
  SplitDropCardsState state = Unsplit(kSplitZoneRight);
  // The area is relative to the shell and starts 100 px in, which leaves a width of 1000 - 100 =
  // 900 and a screen left of 50 + 100 = 150.
  state.area = {100, 40, 1000, 600};
  ShowSplitDropCards(shell, Palette(), state);
  HWND overlay = SplitDropCardsWindowForTesting();
  ASSERT_TRUE(overlay);
  EXPECT_EQ(GetParent(overlay), shell);
  EXPECT_TRUE(GetWindowLongW(overlay, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  RECT r{};
  GetWindowRect(overlay, &r);
  EXPECT_EQ(r.left, bounds.left + 100);
  EXPECT_EQ(r.right - r.left, 900);
  // The earlier tests only render and never show a window, so this is the first paint they leave
  // to count.
  EXPECT_EQ(SplitDropCardsPaintsForTesting(), 1);
  ShowSplitDropCards(shell, Palette(), state);
  EXPECT_EQ(SplitDropCardsPaintsForTesting(), 1);
  // The second window, made later at the same place, is above the first:
  // the picture is of the window with the cards.
  SetWindowPos(shell, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_TRUE(ixo_test::WaitForPainted(shell));
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(bounds, nullptr,
                                          ixo_test::ExeDir() + L"\\split_drop_cards.png"));
  state.zone = kSplitZoneBottom;
  ShowSplitDropCards(shell, Palette(), state);
  EXPECT_EQ(SplitDropCardsPaintsForTesting(), 2);
  ShowSplitDropCards(other, Palette(), state);
  ASSERT_TRUE(SplitDropCardsWindowForTesting());
  // The move replaces the window instead of reparenting it, so a handle kept from before is dead.
  EXPECT_FALSE(IsWindow(overlay));
  EXPECT_EQ(GetParent(SplitDropCardsWindowForTesting()), other);
  // The overlay goes with its shell window.
  DestroyWindow(other);
  // Windows destroys child windows with their parent, so this show must make a new overlay and not
  // reuse the old handle.
  ShowSplitDropCards(shell, Palette(), state);
  ASSERT_TRUE(SplitDropCardsWindowForTesting());
  EXPECT_EQ(GetParent(SplitDropCardsWindowForTesting()), shell);
  HideSplitDropCards();
  EXPECT_EQ(SplitDropCardsWindowForTesting(), nullptr);
  DestroyWindow(shell);
}

}  // namespace
}  // namespace ixo_client
