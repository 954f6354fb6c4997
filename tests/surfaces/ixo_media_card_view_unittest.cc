/*
 * Drives one media card through layout, hit testing, drags, tooltips, JSON state and painting,
 * using a fake engine, a fake host and a hand-set clock. The fixture gives the engine a JSON list
 * of sessions, and Show sets the presentation and refreshes the card, so a test that wants other
 * sessions replaces that JSON before calling Show. Mouse points and part rectangles share the
 * coordinates of the band passed to each call, so one gesture must keep one band. The last test
 * paints into a bitmap to check single pixels, then in a real window that finds the card through
 * static pointers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_layer_window.h"
#include "ixo_media_card.h"
#include "ixo_media_card_fakes.h"

namespace ixo_client {
namespace {

// Fixed colours make exact pixel comparisons possible: the painting test looks for background,
// raised and accent, which must therefore stay different from one another.
IxoPalette LightPalette() {
  IxoPalette p;
  p.background = RGB(0xEE, 0xEC, 0xE8);
  p.raised = RGB(0xFF, 0xFF, 0xFF);
  p.hover = RGB(0xE4, 0xE2, 0xDE);
  p.pressed = RGB(0xD8, 0xD6, 0xD2);
  p.text = RGB(0x1C, 0x1C, 0x1E);
  p.textSecondary = RGB(0x6B, 0x6B, 0x70);
  p.border = RGB(0xD0, 0xCE, 0xCA);
  p.borderStrong = RGB(0xA0, 0xA0, 0xA0);
  p.accent = RGB(0x2F, 0x6F, 0xD6);
  p.accentWash = RGB(0xDD, 0xE7, 0xF8);
  p.pressedAlt = RGB(0xD8, 0xD6, 0xD2);
  return p;
}

// Paints the card under test in its window.
struct Painter {
  // A window procedure has no object of its own, so the card, palette and brush come from the
  // statics below. They must be set before the window is created, because a paint can arrive as
  // soon as it is visible. The rectangle matches the client size of the demo window.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // The card leaves a margin around itself, so the background has to be laid down first.
    // EndPaint then ends a cycle in which BeginPaint cleared the update region, which is what the
    // test waits for.
    FillRect(dc, &ps.rcPaint, brush);
    card->Paint(dc, RECT{0, 0, 248, 168}, *palette);
    EndPaint(hwnd, &ps);
    return 0;
  }
  static inline IxoMediaCard* card = nullptr;
  static inline const IxoPalette* palette = nullptr;
  static inline HBRUSH brush = nullptr;
};

// The last two numbers are the right and bottom edges, not a size: 110, 96, 138, 124 is a button
// 28 wide and 28 high.
bool Same(const RECT& r, int l, int t, int rr, int b) {
  return r.left == l && r.top == t && r.right == rr && r.bottom == b;
}

class MediaCardViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.framework = &engine_;
    engine_.json = "[" +
                   SessionJson(2, "b", true,
                               R"(,"canPause":true,"canNextTrack":true,"canSeek":true,)"
                               R"("currentTime":83,"duration":245,"volume":0.6,"canSetVolume":true,)"
                               R"("canEnterPictureInPicture":true)") +
                   "]";
  }
  // The card is constructed before SetUp has filled in the engine, so this is the step that brings
  // the sessions to it.
  void Show(MediaPresentationMode mode) {
    card_.SetPresentation(true, mode);
    card_.Refresh();
  }

  // Time stands still unless a test changes this value, which keeps the reported playback position
  // exact. The card is declared last because it is built from the host and reads the clock, and
  // members are destroyed in reverse order.
  uint64_t now_ = 50000;
  MediaEngine engine_;
  MediaHost host_;
  IxoMediaCard card_{host_, [this] { return now_; }};
};

TEST_F(MediaCardViewTest, ExpandedAndCompactLayoutsAtNinetySixDpi) {
  Show(MediaPresentationMode::kAlwaysExpanded);
  // A margin of 8 on each side turns the band of 248 by 134 into a card of 232 by 118. The play
  // button is centred across it: (110 + 138) / 2 is 124, half of 248.
  MediaCardLayout l = card_.Layout(RECT{0, 0, 248, 134});
  EXPECT_TRUE(Same(l.card, 8, 8, 240, 126));
  EXPECT_TRUE(Same(l.playPause, 110, 96, 138, 124));
  EXPECT_TRUE(Same(l.dismiss, 208, 16, 230, 38));
  EXPECT_EQ(l.title.left, 18);
  EXPECT_TRUE(Same(l.timeline, 18, 56, 230, 74));
  EXPECT_EQ(l.positionLabel.top, 76);
  EXPECT_EQ(l.durationLabel.bottom, 89);
  EXPECT_DOUBLE_EQ(l.expansion, 1.0);
  EXPECT_EQ(MediaCardHitTest(l, POINT{220, 20}), MediaCardPart::kDismiss);
  EXPECT_EQ(MediaCardHitTest(l, POINT{100, 60}), MediaCardPart::kTimeline);
  EXPECT_EQ(MediaCardHitTest(l, POINT{124, 110}), MediaCardPart::kPlayPause);
  EXPECT_EQ(MediaCardHitTest(l, POINT{60, 45}), MediaCardPart::kBody);
  EXPECT_EQ(MediaCardHitTest(l, POINT{2, 2}), MediaCardPart::kNone);

  // At 48 high, less the two margins, 32 remain for the card. Parts that have no room become empty
  // rectangles, so the checks compare their edges instead of looking for a flag.
  l = card_.Layout(RECT{0, 0, 248, 48});
  EXPECT_TRUE(Same(l.card, 8, 8, 240, 40));
  EXPECT_DOUBLE_EQ(l.expansion, 0.0);
  EXPECT_FALSE(l.title.right > l.title.left);
  EXPECT_FALSE(l.dismiss.right > l.dismiss.left);
  // The card keeps its bottom margin and grows upwards: 130 less 8 is 122, and 122 less 32 gives
  // the top of 90. A band only 10 high yields no card at all.
  l = card_.Layout(RECT{0, 100, 248, 130});
  EXPECT_EQ(l.card.top, 90);  // 32 DIP high, sticking out above the band
  EXPECT_FALSE(card_.Layout(RECT{0, 0, 248, 10}).card.right > 0);

  // Half-expanded: the upper parts exist but take no hits yet.
  l = card_.Layout(RECT{0, 0, 248, 110});
  EXPECT_GT(l.expansion, 0.0);
  EXPECT_LT(l.expansion, 0.95);
  EXPECT_EQ(MediaCardHitTest(l, POINT{(l.dismiss.left + l.dismiss.right) / 2, l.dismiss.top + 2}),
            MediaCardPart::kBody);

  // The volume row under the controls of the compact card.
  Show(MediaPresentationMode::kAlwaysCompact);
  // Activating the volume part opens a row 34 high. The band grows from 48 to 82 and the card from
  // 32 to 66, with the row at 40 to 74 and its middle at 57, where the hit test aims.
  card_.Activate(MediaCardPart::kVolume, false);
  l = card_.Layout(RECT{0, 0, 248, 82});
  EXPECT_EQ(l.card.bottom - l.card.top, 66);
  EXPECT_TRUE(Same(l.volumeRow, 18, 40, 230, 74));
  EXPECT_EQ(MediaCardHitTest(l, POINT{100, 57}), MediaCardPart::kVolumeTrack);
}

// Fractions are cut off, not rounded, so 3599.9 stays at 59:59. Negative and non-finite values
// read as zero. Huge values are capped before they become integers: the expected
// 277777777777:46:40 is exactly 1e15 seconds.
TEST(MediaTimeTextTest, WritesMinutesOrHours) {
  struct Case {
    double seconds;
    const wchar_t* text;
  } cases[] = {{3599.9, L"59:59"}, {3600, L"1:00:00"}, {-5, L"0:00"}, {61, L"1:01"},
               {std::numeric_limits<double>::quiet_NaN(), L"0:00"},
               {std::numeric_limits<double>::infinity(), L"0:00"}, {1e300, L"277777777777:46:40"}};
  for (const Case& c : cases) EXPECT_EQ(MediaTimeText(c.seconds), c.text) << c.seconds;
}

TEST_F(MediaCardViewTest, SeekDragSendsThePreviewUnlessTheCaptureIsLost) {
  Show(MediaPresentationMode::kAlwaysExpanded);
  const RECT band{0, 0, 248, 134};
  ASSERT_TRUE(card_.OnMouseDown(band, POINT{124, 60}, false));
  EXPECT_EQ(card_.drag(), MediaCardDrag::kSeek);
  EXPECT_EQ(host_.captures, (std::vector<bool>{true}));
  // The timeline runs from 18 to 230, so it is 212 wide. 106 along it is one half, and half of 245
  // is 122.5.
  card_.OnMouseMove(band, POINT{18 + 106, 60});  // half the bar
  EXPECT_DOUBLE_EQ(card_.seek_preview(), 122.5);
  ASSERT_TRUE(card_.OnMouseUp(band, POINT{18 + 106, 60}));
  // Must stop the test here, since calling back() on an empty vector is undefined.
  ASSERT_FALSE(engine_.actions.empty());
  EXPECT_EQ(std::get<1>(engine_.actions.back()), 2);
  EXPECT_DOUBLE_EQ(std::get<3>(engine_.actions.back()), 122.5);
  const size_t sent = engine_.actions.size();
  ASSERT_TRUE(card_.OnMouseDown(band, POINT{124, 60}, false));
  // Losing the capture ends the drag without sending anything, so the mouse-up that follows is not
  // handled and the count of actions stays the same.
  card_.OnCaptureLost();
  EXPECT_FALSE(card_.OnMouseUp(band, POINT{200, 60}));
  EXPECT_EQ(engine_.actions.size(), sent);
  EXPECT_FALSE(card_.OnMouseUp(band, POINT{200, 60}));
}

TEST_F(MediaCardViewTest, SwipeNeedsFortyPixelsMostlySideways) {
  engine_.json = "[" + SessionJson(1, "a", true) + "," + SessionJson(2, "b", true) + "," +
                 SessionJson(3, "c", true) + "]";
  Show(MediaPresentationMode::kAlwaysCompact);
  const RECT band{0, 0, 248, 48};
  ASSERT_EQ(card_.shown()->tabId, 1);
  // The rows share one card and their order matters. From x 70, a move of 39 is too short, and 20
  // across with 50 down is too steep. 40 to the right steps back from tab 1 and wraps to 3, then
  // 40 to the left steps forward and wraps to 1.
  struct Case {
    POINT to;
    int shown;
  } cases[] = {{{109, 20}, 1}, {{90, 70}, 1}, {{110, 20}, 3}, {{30, 22}, 1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(card_.OnMouseDown(band, POINT{70, 20}, false));
    EXPECT_EQ(card_.drag(), MediaCardDrag::kSwipe);
    EXPECT_TRUE(card_.OnMouseUp(band, c.to));
    EXPECT_EQ(card_.shown()->tabId, c.shown);
  }
}

TEST_F(MediaCardViewTest, TooltipsAndStateFollowThePartUnderThePointer) {
  Show(MediaPresentationMode::kAlwaysExpanded);
  const RECT band{0, 0, 248, 134};
  EXPECT_EQ(card_.TooltipAt(band, POINT{124, 110}), I18nString("sidebar.media.pause"));
  EXPECT_EQ(card_.TooltipAt(band, POINT{220, 20}), I18nString("sidebar.media.dismiss"));
  EXPECT_TRUE(card_.TooltipAt(band, POINT{60, 45}).empty());
  card_.OnMouseMove(band, POINT{124, 110});
  EXPECT_EQ(card_.hot_part(), MediaCardPart::kPlayPause);
  card_.OnMouseLeave();
  EXPECT_EQ(card_.hot_part(), MediaCardPart::kNone);

  auto state = ParseJsonDict(card_.StateJson(band), 0, 20);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(*state->FindString("mode"), "alwaysExpanded");
  EXPECT_EQ(state->FindInt("reservedDip"), 134);
  EXPECT_EQ(state->FindInt("tabId"), 2);
  EXPECT_EQ(state->FindDouble("windowId"), 12.0);
  EXPECT_EQ(state->FindBool("expanded"), true);
  EXPECT_EQ(state->FindDouble("duration"), 245.0);
  EXPECT_EQ(state->FindDouble("position"), 83.0 + 0);  // received at this very tick
  const base::DictValue* parts = state->FindDict("parts");
  ASSERT_NE(parts, nullptr);
  EXPECT_EQ(parts->FindDict("playPause")->FindInt("left"), 110);
  // With the volume row closed its track is still listed, as an empty rectangle. After a dismissal
  // the whole parts entry is left out instead.
  EXPECT_EQ(parts->FindDict("volumeTrack")->FindInt("right"), 0);
  card_.Activate(MediaCardPart::kDismiss, false);
  state = ParseJsonDict(card_.StateJson(band), 0, 20);
  EXPECT_EQ(state->FindBool("visible"), false);
  EXPECT_EQ(state->Find("parts"), nullptr);
}

TEST_F(MediaCardViewTest, PaintsTheCardAndItsProgressAndIsScreenshotted) {
  Show(MediaPresentationMode::kAlwaysExpanded);
  // The open volume row accounts for the band height here: 134 plus 34 is 168.
  card_.Activate(MediaCardPart::kVolume, false);
  const IxoPalette palette = LightPalette();
  const RECT band{0, 0, 248, 168};
  DibCanvas canvas;
  CreateDibCanvas(&canvas, 248, 168);
  ASSERT_NE(canvas.pixels, nullptr);
  HBRUSH bg = CreateSolidBrush(palette.background);
  FillRect(canvas.dc, &band, bg);
  card_.Paint(canvas.dc, band, palette);
  // GDI may batch its drawing, so the bitmap's memory must not be read before this flush.
  GdiFlush();
  // A pixel holds red in its third byte, while a COLORREF holds it in the lowest, so the accent is
  // stored as 0x2F6FD6 and compared as 0xD66F2F. Rows are counted from the top.
  const auto at = [&](int x, int y) {
    const uint32_t p = canvas.pixels[y * canvas.width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  };
  const MediaCardLayout l = card_.Layout(band);
  EXPECT_EQ(at(2, 2), palette.background);
  EXPECT_EQ(at(l.card.left + 60, l.timeline.top - 3), palette.raised);
  // The played part of the seek bar is darker than the rest of the bar.
  const int bar = (l.timeline.top + l.timeline.bottom) / 2;
  // 83 of 245 seconds fills about 71 of the 212 pixels, so 20 from the left is played and 20 from
  // the right is not.
  EXPECT_LT(GetRValue(at(l.timeline.left + 20, bar)), GetRValue(at(l.timeline.right - 20, bar)));
  // The volume fill in the accent colour, left of the knob.
  const int row = (l.volumeTrack.top + l.volumeTrack.bottom) / 2;
  EXPECT_EQ(at(l.volumeTrack.left + 20, row), palette.accent);
  ReleaseDibCanvas(&canvas);

  // The same card on screen, painted by its window, saved for a person to look at.
  Painter::card = &card_;
  // The palette is a local and the brush is deleted below, so the window has to be destroyed
  // before either goes away.
  Painter::palette = &palette;
  Painter::brush = bg;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &Painter::Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"IxoMediaCardDemo";
  RegisterClassExW(&wc);
  HWND window = CreateWindowExW(WS_EX_TOPMOST, L"IxoMediaCardDemo", L"", WS_POPUP | WS_VISIBLE,
                                10, 10, 248, 168, nullptr, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
  ASSERT_NE(window, nullptr);
  // Painting happens while messages are pumped on this thread. An empty update region means the
  // last paint request has been served.
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return IsWindowVisible(window) && !GetUpdateRect(window, nullptr, FALSE); }, 10000))
      << "the demo window never showed painted";
  RECT area{};
  GetWindowRect(window, &area);
  COLORREF probe = 0;
  // The area is in screen coordinates, so the probe adds the window's corner to the point (2, 2),
  // which lies in the card's margin. The topmost style helps keep other windows out of the
  // picture.
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\ixo_media_card.png", &probe,
                                          POINT{area.left + 2, area.top + 2}));
  EXPECT_EQ(probe, palette.background);
  DestroyWindow(window);
  DeleteObject(bg);
}

}  // namespace
}  // namespace ixo_client
