/*
 * Runs the page colour fade against a hand-set clock, so that every colour and amount is exact.
 * The fade reads the time through a callback; a test calls Update() to start a fade or switch at
 * once, moves now_ forward, then reads PageColor() and Amount(). Tick() is what closes a fade once
 * its time is up.
 */
#include <gtest/gtest.h>

#include "ixo_page_color.h"

namespace ixo_client {
namespace {

class PageColorFadeTest : public ::testing::Test {
 protected:
  // Declared before fade_, because members are initialised in order and the callback reads this
  // one. The callback captures this, so a later change of now_ is seen at the next call.
  uint64_t now_ = 10000;
  IxoPageColorFade fade_{[this] { return now_; }};
  const COLORREF surface_ = RGB(250, 250, 250);
};

TEST_F(PageColorFadeTest, ColourOnAVisibleWindowFadesInOver250Ms) {
  EXPECT_FALSE(fade_.PageColor(surface_).has_value());
  EXPECT_TRUE(fade_.Update(RGB(0, 100, 200), false, /*visible=*/true, surface_));
  // Each channel moves linearly. At 125 ms the amount is 0.5, so red is 250 - 250 * 0.5 = 125,
  // green 250 - 150 * 0.5 = 175 and blue 250 - 50 * 0.5 = 225.
  struct Step {
    uint64_t at;
    COLORREF colour;
    double amount;
  };
  // From the surface (no colour before) to the page colour, channel by channel.
  const Step steps[] = {{0, RGB(250, 250, 250), 0.0},
                        {125, RGB(125, 175, 225), 0.5},
                        {200, RGB(50, 130, 210), 0.8},
                        {250, RGB(0, 100, 200), 1.0}};
  const uint64_t start = now_;
  for (const Step& s : steps) {
    now_ = start + s.at;
    EXPECT_EQ(fade_.PageColor(surface_), std::optional<COLORREF>(s.colour)) << s.at;
    EXPECT_DOUBLE_EQ(fade_.Amount(), s.amount) << s.at;
  }
  now_ = start + 240;
  // 10 ms before the end Tick() still reports false; at exactly 250 ms it reports true and the
  // fade is over.
  EXPECT_FALSE(fade_.Tick());
  now_ = start + 250;
  EXPECT_TRUE(fade_.Tick());
  EXPECT_FALSE(fade_.fading());
}

TEST_F(PageColorFadeTest, HiddenWindowSwitchesAtOnce) {
  EXPECT_FALSE(fade_.Update(RGB(10, 20, 30), false, /*visible=*/false, surface_));
  EXPECT_EQ(fade_.PageColor(surface_), std::optional<COLORREF>(RGB(10, 20, 30)));
  EXPECT_DOUBLE_EQ(fade_.Amount(), 1.0);
  EXPECT_FALSE(fade_.fading());
}

TEST_F(PageColorFadeTest, FadeEndingWithoutColourReturnsToTheSurface) {
  // The hidden window takes black at once, so the next fade starts from a settled colour with
  // amount 1.
  fade_.Update(RGB(0, 0, 0), false, false, surface_);
  EXPECT_TRUE(fade_.Update(std::nullopt, false, true, surface_));
  const uint64_t start = now_;
  now_ = start + 125;
  EXPECT_EQ(fade_.PageColor(surface_), std::optional<COLORREF>(RGB(125, 125, 125)));
  EXPECT_DOUBLE_EQ(fade_.Amount(), 0.5);
  now_ = start + 300;
  // After the end the colour is dropped altogether: PageColor() is empty rather than equal to the
  // surface.
  EXPECT_TRUE(fade_.Tick());
  EXPECT_FALSE(fade_.PageColor(surface_).has_value());
  EXPECT_DOUBLE_EQ(fade_.Amount(), 0.0);
}

TEST_F(PageColorFadeTest, ChangeDuringAFadeRestartsFromWhatShows) {
  fade_.Update(RGB(200, 0, 0), false, true, surface_);  // from the surface
  const uint64_t start = now_;
  now_ = start + 125;  // halfway: amount 0.5, colour halfway to red
  const COLORREF halfway = *fade_.PageColor(surface_);
  EXPECT_TRUE(fade_.Update(std::nullopt, false, true, surface_));
  EXPECT_EQ(fade_.PageColor(surface_), std::optional<COLORREF>(halfway));
  EXPECT_DOUBLE_EQ(fade_.Amount(), 0.5);
  // The new fade runs from 0.5 down to 0 over a full 250 ms, so half of it leaves 0.25.
  now_ += 125;
  EXPECT_DOUBLE_EQ(fade_.Amount(), 0.25);
  EXPECT_FALSE(fade_.Update(std::nullopt, false, true, surface_));  // no change, no restart
}

}  // namespace
}  // namespace ixo_client
