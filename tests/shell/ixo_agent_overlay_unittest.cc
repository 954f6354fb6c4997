// The agent overlay's arithmetic: the pill's size and hit areas, the status
// colours and headline, the cursor's glide and the typing box; and the
// hand-off prompt's message cleaning.
#include <gtest/gtest.h>

#include <string>

#include "ixo_agent_cursor.h"
#include "ixo_agent_overlay.h"
#include "ixo_handoff_prompt.h"

namespace ixo_client {
namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// At 96 dpi the open pill is 440 wide unless the content minus 32 is less, as with 400 - 32 = 368.
// Content and title widths are already in pixels, so at 192 dpi the fixed parts double but the
// title does not: 2 * 57 + 100 = 214.
TEST(IxoAgentPillLayoutTest, SizesFollowTheContentWidth) {
  struct Case {
    int content_width;
    int dpi;
    bool collapsed;
    int title_width;
    int want_width;
    int want_height;
  } cases[] = {
      {1000, 96, false, 50, 440, 44},
      {400, 96, false, 50, 368, 44},   // narrower than 472: content - 32
      {1000, 96, true, 50, 107, 36},   // 57 + title
      {1000, 96, true, -1, 137, 36},   // unmeasured title: 80
      {200, 96, true, 900, 168, 36},   // never wider than content - 32
      {1000, 192, false, 50, 880, 88},
      {1000, 192, true, 100, 214, 72},
  };
  for (const Case& c : cases) {
    // The content starts away from the origin, so a layout that confuses its width with its right
    // edge fails the margin checks below.
    const RECT content{100, 50, 100 + c.content_width, 750};
    const AgentPillLayout l =
        ComputeAgentPillLayout(content, c.dpi, c.collapsed, true, c.title_width);
    EXPECT_EQ(Width(l.pill), c.want_width) << c.content_width << " " << c.dpi;
    EXPECT_EQ(Height(l.pill), c.want_height) << c.content_width << " " << c.dpi;
    EXPECT_EQ(l.pill.right, content.right - MulDiv(24, c.dpi, 96));
    EXPECT_EQ(l.pill.bottom, content.bottom - MulDiv(16, c.dpi, 96));
  }
}

// Button rectangles are relative to the pill, not to the content: the pill itself starts at 1000 -
// 24 - 440 = 536, yet the chevron's left edge is 408. The other buttons are laid out leftwards
// from B, 6 pixels before the chevron.
TEST(IxoAgentPillLayoutTest, ButtonsDependOnWhoHasControl) {
  const RECT content{0, 0, 1000, 700};
  const AgentPillLayout folded = ComputeAgentPillLayout(content, 96, true, true, 60);
  EXPECT_TRUE(IsRectEmpty(&folded.main));
  EXPECT_TRUE(IsRectEmpty(&folded.finish));
  const AgentPillLayout agent = ComputeAgentPillLayout(content, 96, false, true, 60);
  // B = 440 - 32 - 6 = 402.
  EXPECT_EQ(agent.chevron.left, 408);
  EXPECT_EQ(agent.chevron.right, 430);
  EXPECT_EQ(agent.chevron.top, 22 - 14);
  EXPECT_EQ(agent.main.left, 402 - 104);
  EXPECT_EQ(agent.main.right, 402);
  EXPECT_TRUE(IsRectEmpty(&agent.finish));
  // With the user in control, the finish button takes 330 to 402 and pushes the main button left,
  // past a gap of 8, to 230 to 322.
  const AgentPillLayout user = ComputeAgentPillLayout(content, 96, false, false, 60);
  EXPECT_EQ(user.finish.left, 402 - 72);
  EXPECT_EQ(user.finish.right, 402);
  EXPECT_EQ(user.main.right, 402 - 72 - 8);
  EXPECT_EQ(user.main.left, 402 - 72 - 8 - 92);
}

// Running turns the headline into a sentence, another status is set after a dot, and an empty
// status leaves just the name.
TEST(IxoAgentPillLayoutTest, StatusSetsColourAndHeadline) {
  EXPECT_EQ(AgentStatusColour(L"Error"), RGB(0xE0, 0x46, 0x3A));
  EXPECT_EQ(AgentStatusColour(L"Waiting for you"), RGB(0xF0, 0xA0, 0x20));
  EXPECT_EQ(AgentStatusColour(L"Idle"), RGB(0x8E, 0x8E, 0x93));
  EXPECT_EQ(AgentStatusColour(L"You have control"), RGB(0x8E, 0x8E, 0x93));
  EXPECT_EQ(AgentStatusColour(L"Running"), RGB(0x1E, 0x9E, 0x4A));
  EXPECT_EQ(AgentStatusColour(L"Done"), RGB(0x1E, 0x9E, 0x4A));
  EXPECT_EQ(AgentPillHeadline(L"Claude", L"Running"), L"Claude is working");
  EXPECT_EQ(AgentPillHeadline(L"Claude", L"Done"), L"Claude \x00B7 Done");
  EXPECT_EQ(AgentPillHeadline(L"Claude", L""), L"Claude");
}

// The distance is passed in pixels but judged in dips: 1.5 dips at 192 dpi are 3 pixels and still
// too short for a glide. From 2 dips on the time stays within 180 to 450 ms, so 50 dips give 180
// and 1000 give 450.
TEST(IxoAgentCursorTest, GlideTimeFollowsTheDistance) {
  struct Case {
    double dips;
    int dpi;
    uint32_t want;
  } cases[] = {
      {300, 96, 300}, {1000, 96, 450}, {50, 96, 180}, {1, 96, 0},
      {300, 144, 300}, {1.5, 192, 0},  {2, 96, 180},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AgentCursorGlideMs(c.dips * c.dpi / 96, c.dpi), c.want) << c.dips << " @" << c.dpi;
  }
}

TEST(IxoAgentCursorTest, GlideEasesFromStartToTarget) {
  AgentCursorState cursor;
  cursor.placed = true;
  cursor.startX = 0;
  cursor.startY = 0;
  cursor.targetX = 100;
  cursor.targetY = 200;
  cursor.glideStart = 1000;
  cursor.glideDuration = 400;
  float x = -1;
  float y = -1;
  // The easing matches u * u * (3 - 2 * u): for u = 0.25 that is 0.0625 * 2.5 = 0.15625, or 15.625
  // of the 100 pixels.
  AgentCursorPosition(cursor, 1200, &x, &y);  // u = 0.5: s = 0.5
  EXPECT_FLOAT_EQ(x, 50);
  EXPECT_FLOAT_EQ(y, 100);
  AgentCursorPosition(cursor, 1100, &x, &y);  // u = 0.25: s = 0.15625
  EXPECT_NEAR(x, 15.625, 1e-3);
  // The glide ended at 1000 + 400 = 1400, so a later time stays on the target instead of
  // overshooting.
  AgentCursorPosition(cursor, 1500, &x, &y);
  EXPECT_FLOAT_EQ(x, 100);
  EXPECT_FLOAT_EQ(y, 200);
  cursor.glideStart = 0;
  AgentCursorPosition(cursor, 1100, &x, &y);
  EXPECT_FLOAT_EQ(x, 100);
}

// A missing size (0, 0) gives the default box, while a tiny one is raised to the 48 x 30 floor.
// The default doubles at 192 dpi.
TEST(IxoAgentCursorTest, TypingBoxHasItsFloorAndDefault) {
  double w = 0;
  double h = 0;
  AgentTypingBoxSize(0, 0, 96, &w, &h);
  EXPECT_DOUBLE_EQ(w, 168);
  EXPECT_DOUBLE_EQ(h, 40);
  AgentTypingBoxSize(10, 10, 96, &w, &h);
  EXPECT_DOUBLE_EQ(w, 48);
  EXPECT_DOUBLE_EQ(h, 30);
  AgentTypingBoxSize(0, 0, 192, &w, &h);
  EXPECT_DOUBLE_EQ(w, 336);
  EXPECT_DOUBLE_EQ(h, 80);
  EXPECT_EQ(AgentEffectLifetimeMs(0), 700u);
  EXPECT_EQ(AgentEffectLifetimeMs(1), 1950u);
  EXPECT_EQ(AgentEffectLifetimeMs(2), 850u);
}

// Runs of line breaks, in whichever style, shrink to one newline, and blank edges go. Tabs survive
// but other control characters are dropped. The NUL case passes an explicit length because a plain
// literal would end at the NUL, and "\x1b" stands apart because the e of "esc" would be read as
// another hex digit.
TEST(IxoHandoffPromptTest, MessageIsCleanedAsShown) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"a\r\n\r\nb", "a\nb"},
      {"  \n \r\n  ", ""},
      {"tab\there", "tab\there"},
      {std::string("n\0ul", 4) + "\x1b" + "esc", "nulesc"},
      {"\n\n  Done.  \n", "Done."},
      {"line one\rline two", "line one\nline two"},
  };
  for (const Case& c : cases) EXPECT_EQ(SanitizeHandoffMessage(c.in), c.want) << c.in;

  // The limit is 500 bytes of text, and the three-byte ellipsis comes on top of it.
  const std::string ascii(600, 'x');
  EXPECT_EQ(SanitizeHandoffMessage(ascii), std::string(500, 'x') + "\xE2\x80\xA6");
  std::string wide;
  // 250 characters make 750 bytes. 500 bytes would end inside a character, so the cut falls back
  // to 166 * 3 = 498, and the ellipsis brings the result to 501.
  for (int i = 0; i < 250; ++i) wide += "\xE2\x82\xAC";  // three bytes each
  const std::string cut = SanitizeHandoffMessage(wide);
  EXPECT_EQ(cut.size(), 498u + 3u);
  EXPECT_EQ(cut.substr(0, 498), wide.substr(0, 498));
  EXPECT_EQ(cut.substr(498), "\xE2\x80\xA6");
}

}  // namespace
}  // namespace ixo_client
