/*
 * Pins down small layout and visibility rules of the shell's chrome: label and button widths, the
 * bookmark bar, the reader button and the agent pill. They are free functions that need no window,
 * so the tests pass in plain state, or text widths in pixels with a dpi, and compare the result.
 * Measured widths are scaled to 96 dpi before limits and margins apply, and a missing measurement
 * has a fallback.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ixo_shell_chrome_metrics.h"

namespace ixo_client {
namespace {

// The result is the scaled width, at most 120, plus 54: 150 px at 144 dpi is 100, which gives 154,
// while 200 px is 133 and stops at 174. No measurement leaves just the 54.
TEST(ShellChromeMetricsTest, SpaceLabelWidthFromTheMeasuredName) {
  EXPECT_EQ(SpaceLabelWidth(200, 144), 174);  // w = 133: the cap
  EXPECT_EQ(SpaceLabelWidth(150, 144), 154);  // w = 100
  EXPECT_EQ(SpaceLabelWidth(60, 96), 114);
  EXPECT_EQ(SpaceLabelWidth(180, 144), 174);  // w = 120 is no longer below the cap
  EXPECT_EQ(SpaceLabelWidth(std::nullopt, 96), 54);
}

// A floor instead of a cap: the scaled width, at least 40, plus 16. Rounding up keeps a fraction
// of a pixel of text from being cut off.
TEST(ShellChromeMetricsTest, UpdateButtonWidthFromTheMeasuredLabel) {
  EXPECT_EQ(UpdateButtonWidth(61, 144), 57);  // w = 40.67 rounds up to 41: its width + 16
  EXPECT_EQ(UpdateButtonWidth(60, 144), 56);  // w = 40: the floor
  EXPECT_EQ(UpdateButtonWidth(50, 96), 66);
  EXPECT_EQ(UpdateButtonWidth(std::nullopt, 96), 56);
}

TEST(ShellChromeMetricsTest, BookmarkBarRules) {
  // The base is an ordinary page with no reason for the bar, and each case changes its own copy,
  // so cases do not build on each other. Where alwaysShow is set and the bar is still refused, the
  // other input outranks it.
  BookmarkBarInputs base;
  base.hasPreferences = true;
  base.comfortable = true;
  base.showOnNewTabPage = true;
  base.activeUrl = "https://example.com/";
  const struct {
    // Lambdas without captures convert to this plain function pointer.
    void (*tweak)(BookmarkBarInputs*);
    bool want;
    const char* label;
  } cases[] = {
      {[](BookmarkBarInputs*) {}, false, "ordinary page"},
      {[](BookmarkBarInputs* in) { in->activeUrl = "chrome://newtab/"; }, true, "new tab page"},
      {[](BookmarkBarInputs* in) { in->busy = true; }, true, "busy browser"},
      {[](BookmarkBarInputs* in) { in->alwaysShow = true; }, true, "always shown"},
      {[](BookmarkBarInputs* in) {
         in->alwaysShow = true;
         in->comfortable = false;
       },
       false, "not comfortable"},
      {[](BookmarkBarInputs* in) {
         in->alwaysShow = true;
         in->incognito = true;
       },
       false, "incognito"},
      {[](BookmarkBarInputs* in) {
         in->alwaysShow = true;
         in->contentFullscreen = true;
       },
       false, "page fullscreen"},
      {[](BookmarkBarInputs* in) {
         in->activeUrl = "chrome://newtab/";
         in->showOnNewTabPage = false;
       },
       false, "not on the new tab page"},
      {[](BookmarkBarInputs* in) {
         in->alwaysShow = true;
         in->hasPreferences = false;
       },
       false, "no preferences"},
  };
  for (const auto& c : cases) {
    BookmarkBarInputs in = base;
    c.tweak(&in);
    EXPECT_EQ(WantsBookmarkBar(in), c.want) << c.label;
  }
}

TEST(ShellChromeMetricsTest, ReaderButtonNeedsAnOrdinaryPageTheReaderCanShow) {
  const struct {
    int tab;
    const char* url;
    bool distillable, offered, readerTab;
    bool want;
  } cases[] = {
      {7, "https://example.com/a", true, false, false, true},
      {7, "https://example.com/a", false, false, false, false},
      {7, "https://example.com/a", false, true, false, true},
      {7, "https://example.com/a", false, false, true, true},
      {0, "https://example.com/a", true, true, true, false},
      {7, "", true, true, true, false},
      {7, "chrome://newtab/", true, true, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WantsReaderButton(c.tab, c.url, c.distillable, c.offered, c.readerTab), c.want)
        << c.tab << " " << c.url << " d=" << c.distillable << " o=" << c.offered
        << " r=" << c.readerTab;
  }
}

AgentSpaceSummary Summary(const char* task, const char* space, int state) {
  AgentSpaceSummary s;
  s.taskId = task;
  s.spaceId = space;
  s.state = state;
  return s;
}

TEST(ShellChromeMetricsTest, AgentPillPicksAndLooks) {
  // t1 is running and t2 is done, yet t2 wins: in the current Space position decides, not state.
  const std::vector<AgentSpaceSummary> here = {Summary("t1", "s1", 0), Summary("t2", "s1", 3)};
  ASSERT_NE(PickAgentPillSummary(here, "s1"), nullptr);
  EXPECT_EQ(PickAgentPillSummary(here, "s1")->taskId, "t2");  // the later one
  // From another Space only a running task, state 0, earns the pill.
  const std::vector<AgentSpaceSummary> elsewhere = {Summary("t3", "s2", 2),
                                                    Summary("t4", "s3", 0)};
  ASSERT_NE(PickAgentPillSummary(elsewhere, "s1"), nullptr);
  EXPECT_EQ(PickAgentPillSummary(elsewhere, "s1")->taskId, "t4");  // the running one
  EXPECT_EQ(PickAgentPillSummary({Summary("t3", "s2", 2)}, "s1"), nullptr);  // waiting elsewhere
  EXPECT_EQ(PickAgentPillSummary({}, "s1"), nullptr);

  const struct {
    int state;
    const wchar_t* label;
    COLORREF colour;
  } looks[] = {
      {0, L"Running", RGB(0x1E, 0x9E, 0x4A)},       {1, L"Idle", RGB(0x8E, 0x8E, 0x93)},
      {2, L"Waiting for you", RGB(0xF0, 0xA0, 0x20)}, {3, L"Done", RGB(0x1E, 0x9E, 0x4A)},
      {4, L"Error", RGB(0xE0, 0x46, 0x3A)},
  };
  for (const auto& look : looks) {
    const AgentPill pill = AgentPillFor(Summary("t", "s1", look.state), "s1");
    EXPECT_EQ(pill.statusLabel, look.label);
    EXPECT_EQ(pill.statusColor, look.colour);
    EXPECT_FALSE(pill.otherSpace);
    EXPECT_EQ(pill.title, L"Agent");
  }
  EXPECT_TRUE(AgentPillFor(Summary("t", "s2", 0), "s1").otherSpace);

  EXPECT_EQ(AgentPillWidth(true, true, 50, 30, 96), 40);
  EXPECT_EQ(AgentPillWidth(false, false, 50, 30, 96), 200);
  EXPECT_EQ(AgentPillWidth(false, true, 50, 30, 96), 50 + 92 + 30);
  // At 144 dpi both 300 px widths become 200, but 332 less the fixed 92 leaves 240 for the two
  // together, so they are capped.
  EXPECT_EQ(AgentPillWidth(false, true, 300, 300, 144), 212 + 120);
  EXPECT_EQ(AgentPillWidth(false, true, std::nullopt, std::nullopt, 96), 152 + 48);
}

}  // namespace
}  // namespace ixo_client
