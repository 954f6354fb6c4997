// Split drop zones over the page content as worked examples: the card row,
// the halves with their hysteresis, panes from fractions, insertion bands and
// hit tests over an existing split.
#include "ixo_sidebar_split_drop_zones.h"

#include <gtest/gtest.h>

namespace ixo_client {
namespace {

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

const RECT kArea{0, 0, 1000, 600};

TEST(SplitDropZonesTest, CardRowIsCentredAtTheTop) {
  SplitDropCardsState state;
  state.area = kArea;
  // Five cards: 5 * 56 + 4 * 8 + 16 = 328 wide, from (1000 - 328) / 2 = 336.
  SplitCards five = SplitCardLayout(state, 96, 0);
  EXPECT_TRUE(Same(five.strip, RECT{336, 8, 664, 64}));
  EXPECT_TRUE(Same(five.cards[0], RECT{344, 16, 400, 56}));
  EXPECT_TRUE(Same(five.cards[4], RECT{600, 16, 656, 56}));
  // Two panes: three cards, the whole-area card in the third place.
  SplitCards three = SplitCardLayout(state, 96, 2);
  EXPECT_TRUE(Same(three.cards[2], RECT{}));
  EXPECT_EQ(three.cards[4].left, three.cards[1].right + 8);
}

TEST(SplitDropZonesTest, ZonesWithoutASplit) {
  struct Case {
    POINT point;
    int current;
    int zone;
  } cases[] = {
      {{1200, 10}, 0, kSplitZoneNone},  {{370, 30}, 0, kSplitZoneLeft},
      {{620, 30}, 0, kSplitZoneWhole},  {{340, 30}, 3, 3},  // strip between cards: kept
      {{100, 300}, 0, kSplitZoneLeft},  {{900, 300}, 0, kSplitZoneRight},
      {{500, 100}, 0, kSplitZoneTop},   {{500, 500}, 0, kSplitZoneBottom},
      {{500, 300}, 0, kSplitZoneWhole}, {{340, 300}, 1, kSplitZoneLeft},  // hysteresis
      {{340, 300}, 0, kSplitZoneWhole},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitDropZoneAt(kArea, c.point, c.current, 96), c.zone)
        << c.point.x << "," << c.point.y << " from " << c.current;
  }
  EXPECT_STREQ(SplitLayoutName(kSplitZoneTop), "horizontal");
  EXPECT_STREQ(SplitLayoutName(kSplitZoneRight), "vertical");
  EXPECT_TRUE(NewPaneFirst(kSplitZoneLeft));
  EXPECT_FALSE(NewPaneFirst(kSplitZoneBottom));
}

TEST(SplitDropZonesTest, PanesFromFractionsAndInsertionBands) {
  SplitDropCardsState state;
  state.area = kArea;
  state.splitMode = true;
  state.fractions = {0.25, 0.75};
  // avail = 1000 - 1 = 999: 249 for the first, the rest after a 1-pixel gap.
  std::vector<RECT> panes = SplitPaneRects(state);
  ASSERT_EQ(panes.size(), 2u);
  EXPECT_TRUE(Same(panes[0], RECT{0, 0, 249, 600}));
  EXPECT_TRUE(Same(panes[1], RECT{250, 0, 1000, 600}));
  EXPECT_TRUE(Same(SplitInsertionRect(state, 1), RECT{187, 0, 437, 600}));
  EXPECT_TRUE(Same(SplitInsertionRect(state, 0), RECT{0, 0, 62, 600}));
  EXPECT_TRUE(Same(SplitInsertionRect(state, 3), RECT{}));
  state.stacked = true;
  panes = SplitPaneRects(state);
  EXPECT_TRUE(Same(panes[0], RECT{0, 0, 1000, 149}));
}

TEST(SplitDropZonesTest, HitTestOverASplit) {
  SplitDropCardsState state;
  state.area = kArea;
  state.splitMode = true;
  state.canAddPane = true;
  int index = 0;
  // Quarters of pane 0 (0..499): insert before, onto, insert after.
  EXPECT_EQ(SplitDropHitTest(state, POINT{50, 300}, 96, &index), kSplitZoneInsert);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(SplitDropHitTest(state, POINT{250, 300}, 96, &index), kSplitZonePane);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(SplitDropHitTest(state, POINT{450, 300}, 96, &index), kSplitZoneInsert);
  EXPECT_EQ(index, 1);
  state.canAddPane = false;
  EXPECT_EQ(SplitDropHitTest(state, POINT{450, 300}, 96, &index), kSplitZonePane);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(SplitDropHitTest(state, POINT{800, 300}, 96, &index), kSplitZonePane);
  EXPECT_EQ(index, 1);
  // The first card is pane 0; the last position the whole area.
  const SplitCards cards = SplitCardLayout(state, 96, 2);
  EXPECT_EQ(SplitDropHitTest(state, POINT{cards.cards[0].left + 2, 20}, 96, &index),
            kSplitZonePane);
  EXPECT_EQ(SplitDropHitTest(state, POINT{cards.cards[4].left + 2, 20}, 96, &index),
            kSplitZoneWhole);
}

}  // namespace
}  // namespace ixo_client
