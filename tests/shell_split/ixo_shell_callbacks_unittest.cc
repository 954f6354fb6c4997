/*
 * Checks the small state changes behind the shell's download cue and its clear-tabs button. The
 * tests call the frame and done callbacks directly with chosen progress values, so no animation
 * runs.
 */
#include <gtest/gtest.h>

#include "ixo_shell_callbacks.h"

namespace ixo_client {
namespace {

TEST(DownloadCueTest, ContentRectangleCornersGoThroughTheMenuMapping) {
  const RECT content{240, 44, 1000, 700};
  const RECT screen = DownloadCueContentRect(
      content, [](POINT p) { return POINT{p.x + 100, p.y + 50}; });
  EXPECT_EQ(screen.left, 340);
  EXPECT_EQ(screen.top, 94);
  EXPECT_EQ(screen.right, 1100);
  EXPECT_EQ(screen.bottom, 750);
}

TEST(DownloadCueTest, PulseAndRevealFrames) {
  DownloadsWatchState s;
  s.pulseAnimation = 4;
  // A progress of -1 means nothing to draw. The last frame sets it, but the animation id stays
  // until DownloadPulseDone.
  DownloadPulseFrame(&s, 0.4);
  EXPECT_DOUBLE_EQ(s.pulse, 0.4);
  DownloadPulseFrame(&s, 1.0);
  EXPECT_DOUBLE_EQ(s.pulse, -1);
  DownloadPulseDone(&s);
  EXPECT_EQ(s.pulseAnimation, 0);
  s.reveal = s.revealStart = 0.2;
  s.downloadsShown = false;
  DownloadRevealFrame(&s, 0.5);
  // Moves from revealStart towards 0 or 1 by the shown flag: 0.2 to 0 at half time gives 0.1, and
  // 0.2 to 1 below gives 0.6.
  EXPECT_DOUBLE_EQ(s.reveal, 0.1);
  s.revealStart = 0.2;
  s.downloadsShown = true;
  DownloadRevealFrame(&s, 0.5);
  EXPECT_DOUBLE_EQ(s.reveal, 0.6);
}

TEST(ClearTabsTest, DoneClearsOnlyWhenAllowedAndNeverForAnAgent) {
  struct Case {
    bool destroying, agent, can, cleared;
  };
  const Case cases[] = {{false, false, true, true},
                        {false, true, true, false},
                        {true, false, true, false},
                        {false, false, false, false}};
  for (const Case& c : cases) {
    ClearTabsState s{0.7, 3};
    int clears = 0, refreshes = 0;
    ClearTabsDoneContext context;
    context.destroying = c.destroying;
    context.agentDriven = c.agent;
    context.canClear = [&] { return c.can; };
    context.clear = [&] { ++clears; };
    context.refreshButton = [&] { ++refreshes; };
    EXPECT_EQ(ClearTabsDone(&s, context), c.cleared);
    EXPECT_EQ(clears, c.cleared ? 1 : 0);
    // The button is refreshed even when nothing was cleared, because its progress has been reset
    // either way.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(s.animation, 0);
    EXPECT_DOUBLE_EQ(s.progress, -1);
  }
  ClearTabsState s;
  ClearTabsFrame(&s, 0.3);
  EXPECT_DOUBLE_EQ(s.progress, 0.3);
  ClearTabsFrame(&s, 1.0);
  EXPECT_DOUBLE_EQ(s.progress, -1);
}

}  // namespace
}  // namespace ixo_client
