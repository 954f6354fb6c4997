// The strip's pips and layouts as arithmetic: compact row fit, peeks and
// scrolling, the expanded row's icons and dots, hit testing, the add button's
// fade, ordinals and the automation snapshot.
#include "ixo_spaces_strip_fixture.h"

#include "ixo_json_reader.h"

#include <gtest/gtest.h>

namespace ixo_client {
namespace {

using ixo_test::TestClock;

// Tests fill the fakes, choose a row with Compact() or Expanded(), call Rebuild() and then read
// the geometry back from the strip. pips() holds the result of the last layout pass, so a test
// that changes the fakes afterwards calls Rebuild() again before it looks. No window is created
// here; the rectangles are plain numbers.
class SpacesStripTest : public ::testing::Test, public ixo_test::StripTestBed {
 protected:
  // The bases are constructed before this class's own member, so the host and the fakes already
  // exist when the strip takes their addresses. The test clock lets the fade tests move time by
  // exact steps.
  SpacesStripTest()
      : strip(&host, &spaces, &appearance, &agents, &surfaces, TestClock::Clock()) {
    // The link back from host to strip can only be made by hand, once both exist. A test that
    // builds its own host and strip has to repeat this.
    host.strip = &strip;
  }

  void AddSpaces(int n) {
    // Id and index agree, so "s2" is the Space at index 2. Entries are appended, so a test that
    // fills the list repeatedly must clear it first.
    for (int i = 0; i < n; ++i) spaces.Add("s" + std::to_string(i), "Space " + std::to_string(i));
  }

  // A compact row from x 0 to `avail`, pips at y 0.
  void Compact(int avail, int pipSize = 28) {
    // The host's layout is replaced as a whole. Flags such as singleSpace have to be set after
    // this call, or they are lost.
    SpacesStripLayout l;
    l.visible = true;
    l.pipSize = pipSize;
    l.rowLeft = 0;
    l.rowRight = avail;
    l.rowTop = 0;
    l.stripRect = RECT{0, 0, avail + 40, 36};
    l.paintRect = l.stripRect;
    // A 28 px button, 4 px beyond the row's end, so it takes no width from the pips: with 150 px
    // available it spans 154 to 182.
    l.addButtonRect = RECT{avail + 4, 0, avail + 32, 28};
    host.layout = l;
  }

  void Expanded(int avail) {
    SpacesStripLayout l;
    l.visible = true;
    l.atBottom = true;
    l.rowLeft = 0;
    l.rowRight = avail;
    l.stripRect = RECT{0, 100, avail, 136};
    l.paintRect = l.stripRect;
    host.layout = l;
  }

  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    for (const SpacePip& pip : strip.pips()) ids.push_back(pip.id);
    return ids;
  }

  // Being a member of the derived class, the strip is destroyed before the host and fakes it was
  // given pointers to.
  IxoSpacesStrip strip;
};

TEST_F(SpacesStripTest, CompactRowThatFitsLaysOutEveryPipWithoutPeeksOrClip) {
  AddSpaces(3);
  host.current = "s1";
  Compact(150);
  strip.Rebuild();
  ASSERT_EQ(Ids(), (std::vector<std::string>{"s0", "s1", "s2"}));
  EXPECT_FALSE(strip.overflow());
  EXPECT_TRUE(IsRectEmpty(&strip.clipRect()));
  EXPECT_EQ(strip.scrollIndex(), 0);
  // Pips step by 28 + 4 = 32 px, so they start at 0, 32 and 64 and the last ends at 92, inside the
  // 150 px row.
  EXPECT_EQ(strip.pips()[1].rect.left, 32);
  EXPECT_EQ(strip.pips()[2].rect.right, 92);
  EXPECT_EQ(strip.addButtonRect().left, 154);
}

// Six 28 px pips with 4 px gaps in 150 px: four whole pips at an end (146 px),
// three between two peeks (136 px), so the scroll runs 0..2.
TEST_F(SpacesStripTest, SixPipsIn150PxScrollToKeepTheCurrentPipWhole) {
  struct Case {
    const char* current;
    int scroll;
    std::vector<std::string> laidOut;
    int firstLeft;
    // The clip ends with the last peek, not at the row's edge. At either end of the scroll that is
    // 22 + 4 * 28 + 3 * 4 = 146; the remaining 4 px stay empty.
    int clipRight;
  };
  // At scroll 0 the whole pips are s0 to s3. Scroll 1 would show only s1 to s3 whole, so s4 needs
  // scroll 2, where s2 starts at 22 and the peeking s1 one step earlier, at -10.
  const Case cases[] = {
      {"s0", 0, {"s0", "s1", "s2", "s3", "s4"}, 0, 22 + 4 * 28 + 3 * 4},
      // Whole at scroll 0 already: the scroll stays nearest the previous one.
      {"s3", 0, {"s0", "s1", "s2", "s3", "s4"}, 0, 146},
      {"s4", 2, {"s1", "s2", "s3", "s4", "s5"}, 22 - 32, 146},
      {"s5", 2, {"s1", "s2", "s3", "s4", "s5"}, -10, 146},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    // A new host and strip for each case start from scroll 0. With a shared strip the expected
    // scroll would depend on the case before, because the scroll moves no further than it must.
    ixo_test::FakeStripHost fresh;
    IxoSpacesStrip s(&fresh, &spaces, &appearance, nullptr);
    fresh.strip = &s;
    spaces.entries.clear();
    AddSpaces(6);
    fresh.current = c.current;
    host.current = c.current;
    Compact(150);
    // Compact() writes to the fixture's host, so the layout has to be copied to the host this
    // strip reads.
    fresh.layout = host.layout;
    s.Rebuild();
    EXPECT_TRUE(s.overflow());
    EXPECT_EQ(s.scrollIndex(), c.scroll);
    std::vector<std::string> ids;
    for (const SpacePip& pip : s.pips()) ids.push_back(pip.id);
    EXPECT_EQ(ids, c.laidOut);
    EXPECT_EQ(s.pips().front().rect.left, c.firstLeft);
    EXPECT_EQ(s.clipRect().left, 0);
    EXPECT_EQ(s.clipRect().right, c.clipRight);
  }
}

TEST_F(SpacesStripTest, WheelScrollsOnePipPerNotchAndAlwaysReportsHandled) {
  AddSpaces(6);
  host.current = "s0";
  Compact(150);
  strip.Rebuild();
  ASSERT_TRUE(strip.OnWheel(-120));  // Toward the user: later pips.
  EXPECT_EQ(strip.scrollIndex(), 1);
  // A peek on each side of three whole pips.
  EXPECT_EQ(Ids(), (std::vector<std::string>{"s0", "s1", "s2", "s3", "s4"}));
  EXPECT_EQ(strip.firstLaidOutIndex(), 0);
  // Index 1 is s1, the first whole pip; index 0 is the peek of s0. The 22 px in front of s1
  // include the 4 px gap, leaving 18 px of s0 in view.
  EXPECT_EQ(strip.pips()[1].rect.left, 22);
  EXPECT_EQ(strip.clipRect().right, 22 + 22 + 3 * 28 + 2 * 4);
  // One notch that moves the row drops the hover once and invalidates the model once. The pips
  // have shifted under the pointer, so the old hover index no longer fits.
  EXPECT_EQ(host.Count("clearHover"), 1);
  EXPECT_EQ(host.Count("invalidateModel"), 1);
  EXPECT_TRUE(strip.OnWheel(-120));
  EXPECT_TRUE(strip.OnWheel(-120));  // At the end: nothing moves, still handled.
  EXPECT_EQ(strip.scrollIndex(), 2);
  EXPECT_TRUE(strip.OnWheel(120));
  EXPECT_EQ(strip.scrollIndex(), 1);
}

TEST_F(SpacesStripTest, ScrollingIsOffWhileTheSidebarIsBusy) {
  AddSpaces(6);
  host.current = "s0";
  Compact(150);
  strip.Rebuild();
  // Set only after Rebuild(), so the row does overflow and ScrollBy(1) would otherwise go to index
  // 1.
  host.sidebarBusy = true;
  strip.ScrollBy(1);
  EXPECT_EQ(strip.scrollIndex(), 0);
}

TEST_F(SpacesStripTest, ExpandedRowOfFourIn200PxShowsCentredIcons) {
  AddSpaces(4);
  host.current = "s2";
  Expanded(200);
  strip.Rebuild();
  ASSERT_TRUE(strip.expanded());
  EXPECT_FALSE(strip.dots());
  EXPECT_FALSE(strip.overflow());
  EXPECT_TRUE(IsRectEmpty(&strip.addButtonRect()));
  ASSERT_EQ(strip.pips().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    // Four 32 px slots take 128 px of the 200, and half of the remaining 72 px goes in front: the
    // first slot starts at 36.
    EXPECT_EQ(strip.pips()[i].rect.left, 36 + 32 * i);
    EXPECT_EQ(strip.pips()[i].rect.right, 68 + 32 * i);
    // Expanded() sets no rowTop; 100 is the top of the strip's own rectangle.
    EXPECT_EQ(strip.pips()[i].rect.top, 100);
  }
  EXPECT_EQ(strip.iconBox(), 30);
  EXPECT_EQ(strip.glyphBox(), 28);
  EXPECT_EQ(strip.expandedDotIndex(), -1);
}

TEST_F(SpacesStripTest, ExpandedRowOfTenIn200PxShowsDotsWithTheHoveredOrCurrentOneOpen) {
  AddSpaces(10);
  host.current = "s7";
  Expanded(200);
  strip.Rebuild();
  ASSERT_TRUE(strip.dots());
  // Ten 32 px slots would need 320 px, so the row falls back to dots. With no pip hovered, the
  // current Space's dot is the open one.
  EXPECT_EQ(strip.expandedDotIndex(), 7);
  // Slots of 22 px stepping 178 / 9 px, so neighbours overlap.
  EXPECT_EQ(strip.pips()[2].rect.left, 40);
  // Pip 2 starts at 2 * 178 / 9 = 39.6, rounded to 40, and pip 3 at 59.3, rounded to 59. They
  // share 59 to 62, where the nearer centre decides: 51 against 70, so x 60 goes to pip 2 and x 61
  // to pip 3.
  EXPECT_EQ(strip.pips()[2].rect.right, 62);
  EXPECT_EQ(strip.pips()[3].rect.left, 59);
  EXPECT_EQ(strip.PipAt(POINT{60, 110}), 2);  // Nearer pip 2's centre.
  EXPECT_EQ(strip.PipAt(POINT{61, 110}), 3);
  EXPECT_EQ(strip.PipAt(POINT{21, 110}), 0);  // A tie: the earlier pip.
  host.hoveredPip = 3;
  strip.Rebuild();
  EXPECT_EQ(strip.expandedDotIndex(), 3);
}

TEST_F(SpacesStripTest, ExpandedRowNarrowerThanItsDotsScrollsToTheCurrentAndByWheel) {
  AddSpaces(20);
  host.current = "s19";
  Expanded(200);
  strip.Rebuild();
  // 14 px steps: 19 x 14 + 22 = 288 px in 200 px.
  EXPECT_EQ(strip.maxScrollOffset(), 88);
  EXPECT_EQ(strip.scrollOffset(), 88);
  EXPECT_TRUE(strip.overflow());
  EXPECT_EQ(strip.clipRect().right, 200);
  EXPECT_TRUE(strip.OnWheel(120));
  // A notch moves three 14 px steps, 42 px, giving 88, 46 and 4. The next one would reach -38 and
  // stops at 0.
  EXPECT_EQ(strip.scrollOffset(), 88 - 42);
  EXPECT_TRUE(strip.OnWheel(120));
  EXPECT_EQ(strip.scrollOffset(), 4);
  EXPECT_TRUE(strip.OnWheel(120));
  EXPECT_EQ(strip.scrollOffset(), 0);
  EXPECT_TRUE(strip.OnWheel(120));  // Unchanged, still handled.
  EXPECT_EQ(strip.pips()[0].rect.left, 0);
  // The same key keeps the offset on a rebuild.
  strip.Rebuild();
  // The current dot, s19, lies at 266 to 288 and is out of view now. Rebuilding for the same Space
  // must not pull the row back from where the user scrolled it.
  EXPECT_EQ(strip.scrollOffset(), 0);

  spaces.entries.resize(4);
  host.current = "s0";
  strip.Rebuild();
  // Four icons fit, so the wheel is reported as unhandled. That differs from an overflowing row at
  // its end, which still answers true.
  EXPECT_FALSE(strip.OnWheel(-120));  // Nothing to scroll.
}

TEST_F(SpacesStripTest, IncognitoWindowAndHiddenLayoutListNothing) {
  AddSpaces(3);
  Compact(150);
  host.incognito = true;
  EXPECT_EQ(strip.PipCount(), 0);
  strip.Rebuild();
  EXPECT_TRUE(strip.pips().empty());
  EXPECT_TRUE(IsRectEmpty(&strip.addButtonRect()));
  // Lifted before the layout is hidden, so that each condition is seen to empty the strip by
  // itself.
  host.incognito = false;
  host.layout.visible = false;
  strip.Rebuild();
  EXPECT_TRUE(strip.pips().empty());
  std::optional<base::DictValue> state = ParseJsonDict(strip.StateJson(host.layout), 0, 10);
  ASSERT_TRUE(state);
  EXPECT_EQ(*state->FindString("mode"), "none");
  EXPECT_EQ(state->FindList("pips")->size(), 0u);
}

TEST_F(SpacesStripTest, PipsListSpacesThenAgentSpacesWithTheirLabels) {
  spaces.Add("a", "");
  spaces.Add("b", "Work", "\xF0\x9F\x8C\xB3");
  agents.Add("agentspace-1", 2, L"", 3);
  Compact(300);
  strip.Rebuild();
  ASSERT_EQ(strip.pips().size(), 3u);
  EXPECT_EQ(strip.pips()[0].label, L"Space a");
  // The icon arrives as UTF-8 and is kept as wide text; with 16-bit wchar_t this one character
  // takes two units.
  EXPECT_EQ(strip.pips()[1].iconText, L"\U0001F333");
  EXPECT_TRUE(strip.pips()[2].isAgent);
  EXPECT_EQ(strip.pips()[2].label, L"R3 \u00B7 Agent");
  EXPECT_EQ(strip.pips()[2].status, 3);
  EXPECT_EQ(strip.PipCount(), 3);
  // back() is the filter of the latest query to the agent list: 7 for this window, 0 once the host
  // reports an agent window.
  EXPECT_EQ(agents.filters.back(), 7);
  host.agentWindow = true;
  strip.Rebuild();
  EXPECT_EQ(agents.filters.back(), 0);
  // One Space and no agents: the shell hides the strip.
  agents.summaries.clear();
  spaces.entries.resize(1);
  // There is no Rebuild() after the lists shrink, so PipCount() reads the sources themselves and
  // not the three pips laid out earlier.
  EXPECT_EQ(strip.PipCount(), 1);
}

TEST_F(SpacesStripTest, SingleSpaceChipRunsToTheRowEnd) {
  AddSpaces(3);
  agents.Add("agentspace-1", 0);
  host.current = "s1";
  Compact(150);
  host.layout.singleSpace = true;
  strip.Rebuild();
  ASSERT_EQ(Ids(), (std::vector<std::string>{"s1"}));
  // The chip is stretched to rowRight, 150, instead of the usual 28 px; the other Spaces and the
  // agent are left out.
  EXPECT_EQ(strip.pips()[0].rect.right, 150);
}

TEST_F(SpacesStripTest, OrdinalCountsSpacesThenAgentsThenTheEnd) {
  AddSpaces(3);
  agents.Add("agentspace-x", 0);
  agents.Add("agentspace-y", 0);
  EXPECT_EQ(strip.SpaceOrdinal("s2"), 2);
  EXPECT_EQ(strip.SpaceOrdinal("agentspace-y"), 4);
  // An unknown id gets the position after the last entry, 3 Spaces + 2 agents = 5, not a negative
  // value.
  EXPECT_EQ(strip.SpaceOrdinal("gone"), 5);
  // With neither list present the end position is 0, and the null sources must not be
  // dereferenced.
  IxoSpacesStrip bare(&host, nullptr, nullptr, nullptr);
  EXPECT_EQ(bare.SpaceOrdinal("s2"), 0);
}

TEST_F(SpacesStripTest, InsertionIndexCountsPipCentresLeftOfX) {
  AddSpaces(3);
  Compact(150);
  strip.Rebuild();
  EXPECT_EQ(strip.InsertionIndexAt(14), 0);
  // Centres lie at 14, 46 and 78, and only those strictly left of x count: 14 itself still gives
  // 0, 15 gives 1.
  EXPECT_EQ(strip.InsertionIndexAt(15), 1);
  EXPECT_EQ(strip.InsertionIndexAt(1000), 3);
  // Valid indexes are 0 to 2; one past the end yields an empty rectangle instead of reading
  // outside the list.
  EXPECT_EQ(strip.PipRect(3).right, 0);
}

// The add button eases in over 150 ms; a reversal after 60 ms starts from the
// level reached and ends 60 ms later.
TEST_F(SpacesStripTest, AddButtonFadeReversesFromTheLevelReached) {
  AddSpaces(2);
  Compact(150);
  strip.Rebuild();
  strip.StartFade(true);
  EXPECT_EQ(strip.AddButtonAlpha(), 0);
  TestClock::Advance(60);
  const int reached = strip.AddButtonAlpha();
  // 60 of 150 ms is 0.4 of the way, passed through the easing curve and cut to a whole alpha
  // value.
  EXPECT_EQ(reached, static_cast<int>(255 * StripSmoothstep(0.4)));
  strip.StartFade(false);
  // No time has passed since the reversal, so the level may differ only by rounding. A jump to 255
  // or 0 here would be visible as a flicker.
  EXPECT_NEAR(strip.AddButtonAlpha(), reached, 1);
  TestClock::Advance(30);
  EXPECT_LT(strip.AddButtonAlpha(), reached);
  TestClock::Advance(30);
  EXPECT_EQ(strip.AddButtonAlpha(), 0);
  strip.StartFade(false);  // Same target: nothing restarts.
  EXPECT_EQ(strip.AddButtonAlpha(), 0);
}

TEST_F(SpacesStripTest, OverflowingStripShowsTheAddButtonFullyOpaque) {
  AddSpaces(8);
  Compact(150);
  strip.Rebuild();
  ASSERT_TRUE(strip.overflow());
  // No fade was started: overflow alone makes the button opaque.
  EXPECT_EQ(strip.AddButtonAlpha(), 255);
}

TEST_F(SpacesStripTest, SnapshotDescribesModeScrollFadesAndPips) {
  AddSpaces(20);
  host.current = "s19";
  Expanded(200);
  strip.Rebuild();
  std::optional<base::DictValue> state = ParseJsonDict(strip.StateJson(host.layout), 0, 10);
  ASSERT_TRUE(state);
  EXPECT_EQ(*state->FindString("position"), "bottom");
  EXPECT_EQ(*state->FindString("mode"), "dots");
  EXPECT_EQ(state->FindInt("scroll"), 88);
  // An offset of 88 is the furthest scroll, so dots are hidden only on the leading side.
  EXPECT_EQ(state->FindBool("fadeLeading"), true);
  EXPECT_EQ(state->FindBool("fadeTrailing"), false);
  EXPECT_EQ(state->FindInt("expanded"), 19);
  const base::ListValue& pips = *state->FindList("pips");
  // The expanded row lists all 20 pips, including those scrolled out of view, so index and Space
  // number agree.
  ASSERT_EQ(pips.size(), 20u);
  EXPECT_EQ(pips[19].GetDict().FindBool("active"), true);
  EXPECT_EQ(pips[19].GetDict().FindBool("icon"), true);
  EXPECT_EQ(pips[0].GetDict().FindBool("icon"), false);
  // The first dot lies left of the row: its visible part is clipped to nothing.
  EXPECT_EQ(pips[0].GetDict().FindDict("visible")->FindInt("width"), 0);
}

// Ids come from sync; quotes and backslashes must not break the snapshot.
TEST_F(SpacesStripTest, SnapshotKeepsIdsWithQuotesAndBackslashesIntact) {
  const std::string odd = "sp\"ace\\1\",\"agent\":true";
  spaces.Add(odd, "Odd");
  spaces.Add("plain", "Plain");
  host.current = odd;
  Compact(150);
  strip.Rebuild();
  std::optional<base::DictValue> state = ParseJsonDict(strip.StateJson(host.layout), 0, 10);
  ASSERT_TRUE(state);
  const base::ListValue& pips = *state->FindList("pips");
  ASSERT_EQ(pips.size(), 2u);
  EXPECT_EQ(*pips[0].GetDict().FindString("id"), odd);
  // Copied without escaping, the id would end early and bring in its own "agent" member set to
  // true. False shows that the text stayed inside the id.
  EXPECT_EQ(pips[0].GetDict().FindBool("agent"), false);
  EXPECT_EQ(pips[0].GetDict().FindBool("active"), true);
  EXPECT_EQ(*state->FindString("mode"), "pips");
}

}  // namespace
}  // namespace ixo_client
