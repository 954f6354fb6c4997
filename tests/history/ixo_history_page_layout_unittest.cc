// The history page's layout as arithmetic: where the header's controls sit and
// which of them show, how the rows stack under the header at each DPI, how far
// the list scrolls, and what fits in the visits-around card. No window.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "ixo_history_page_layout.h"
#include "common/ixo_test_rects.h"

namespace ixo_client {
namespace {

using ixo_test::BlankRect;
using ixo_test::RectInside;
using ixo_test::RectsOverlap;
using ixo_test::RectText;
using ixo_test::SameRect;

// Labels as a font of that DPI would measure them.
IxoHistoryLabelWidths Widths(int dpi) {
  // MulDiv rounds to the nearest pixel: 45 at 144 dpi is 67.5 and becomes 68, where plain integer
  // division would give 67.
  auto s = [dpi](int v) { return MulDiv(v, dpi, 96); };
  IxoHistoryLabelWidths w;
  w.visitsTab = s(40);
  w.archivesTab = s(60);
  w.clear = s(90);
  w.refresh = s(100);
  const int ranges[5] = {20, 30, 50, 40, 45};
  for (int i = 0; i < 5; ++i) w.ranges[i] = s(ranges[i]);
  w.group = s(70);
  w.source = s(60);
  w.open = s(30);
  w.remove = s(40);
  return w;
}

IxoHistoryLayoutInput Input(int width, int height, int dpi) {
  IxoHistoryLayoutInput in;
  in.client = RECT{0, 0, width, height};
  in.dpi = dpi;
  in.widths = Widths(dpi);
  // Not scaled, and narrower than the time column the tests expect, 56 px scaled to the DPI, so
  // the measured text does not set the column's width here.
  in.timeText = 30;
  in.usable = true;
  return in;
}

// Each day is a header row followed by its visits, so Rows(10, 8) makes 10 * 9 = 90 rows.
std::vector<IxoHistoryRowKind> Rows(int days, int visitsPerDay) {
  std::vector<IxoHistoryRowKind> rows;
  for (int d = 0; d < days; ++d) {
    rows.push_back(kHistoryRowDay);
    for (int v = 0; v < visitsPerDay; ++v) rows.push_back(kHistoryRowVisit);
  }
  return rows;
}

// A button's width is its label plus a fixed padding. On the right of the first line, clear ends
// at 1100 - 24 = 1076 and starts at 1076 - (90 + 24) = 962; search ends 10 px before that and is
// 240 px wide, and refresh ends 10 px before search.
TEST(HistoryPageLayout, TheHeaderPlacesEachControlOnItsLineAt96Dpi) {
  IxoHistoryLayoutInput in = Input(1100, 700, 96);
  in.newActivity = true;
  in.hasSelection = true;
  in.hasMessage = true;
  const IxoHistoryLayout l = LayoutHistoryPage(in);
  EXPECT_RECT(l.title, 24, 0, 134, 56);
  EXPECT_RECT(l.visitsTab, 134, 15, 198, 41);
  EXPECT_RECT(l.archivesTab, 198, 15, 282, 41);
  EXPECT_RECT(l.clear, 962, 15, 1076, 41);
  EXPECT_RECT(l.search, 712, 14, 952, 42);
  EXPECT_RECT(l.refresh, 582, 15, 702, 41);
  // The range chips run from the left margin, each its label plus 20 px, with gaps of 6 px: the
  // first ends at 24 + 20 + 20 = 64 and the next starts at 70.
  EXPECT_RECT(l.ranges[0], 24, 63, 64, 89);
  EXPECT_RECT(l.ranges[1], 70, 63, 120, 89);
  EXPECT_RECT(l.ranges[2], 126, 63, 196, 89);
  EXPECT_RECT(l.ranges[3], 202, 63, 262, 89);
  EXPECT_RECT(l.ranges[4], 268, 63, 333, 89);
  EXPECT_RECT(l.website, 345, 62, 515, 90);
  EXPECT_RECT(l.group, 525, 63, 615, 89);
  EXPECT_PRED1(BlankRect, l.source) << "the source chip belongs to the archives tab";
  // The selection controls run leftwards from the right margin: dismiss ends at 1076, remove ends
  // 6 px before it, open 6 px before remove, and count 8 px before open.
  EXPECT_RECT(l.dismiss, 1048, 63, 1076, 89);
  EXPECT_RECT(l.remove, 982, 63, 1042, 89);
  EXPECT_RECT(l.open, 926, 63, 976, 89);
  EXPECT_RECT(l.count, 766, 63, 918, 89);
  // The divider is the last pixel row of the 96 px header, which is the 56 px title line plus the
  // 40 px filter line.
  EXPECT_RECT(l.divider, 24, 95, 1076, 96);
  EXPECT_RECT(l.message, 24, 96, 1076, 122);
  EXPECT_EQ(l.listTop, 122) << "the status line pushes the list down";
  EXPECT_EQ(l.timeColumn, 56);
}

TEST(HistoryPageLayout, ControlsShowOnlyWhereTheirTabStateAndRoomAllow) {
  struct Case {
    const char* name;
    int width;
    int tab;
    bool usable;
    bool newActivity;
    bool selection;
    // The expected visibility. The open flag also stands for remove and dismiss, which appear
    // together with it.
    bool clear, refresh, group, source, open, count;
  };
  const Case cases[] = {
      {"visits, all on", 1100, 0, true, true, true, true, true, true, false, true, true},
      {"visits, quiet", 1100, 0, true, false, false, true, false, true, false, false, false},
      {"archives", 1100, 1, true, true, true, false, false, false, true, true, true},
      {"no history service", 1100, 0, false, true, false, false, true, true, false, false, false},
      // The search field takes the room the refresh suggestion would need; the
      // count keeps its place beside the open button.
      {"narrow", 520, 0, true, true, true, true, false, true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IxoHistoryLayoutInput in = Input(c.width, 700, 96);
    in.tab = c.tab;
    in.usable = c.usable;
    in.newActivity = c.newActivity;
    in.hasSelection = c.selection;
    const IxoHistoryLayout l = LayoutHistoryPage(in);
    // A hidden control is a blank rectangle, so visibility is read from the rectangle itself.
    EXPECT_EQ(!BlankRect(l.clear), c.clear);
    EXPECT_EQ(!BlankRect(l.refresh), c.refresh);
    EXPECT_EQ(!BlankRect(l.group), c.group);
    EXPECT_EQ(!BlankRect(l.source), c.source);
    EXPECT_EQ(!BlankRect(l.open), c.open);
    EXPECT_EQ(!BlankRect(l.remove), c.open);
    EXPECT_EQ(!BlankRect(l.dismiss), c.open);
    EXPECT_EQ(!BlankRect(l.count), c.count);
    EXPECT_PRED1(BlankRect, l.message) << "no status line without a message";
  }
}

TEST(HistoryPageLayout, NoHeaderControlsOverlapAndAllSitAboveTheList) {
  struct Case {
    int width, height, dpi;
    int tab;
  };
  const Case cases[] = {{1100, 700, 96, 0},  {1100, 700, 96, 1},   {1600, 900, 144, 0},
                        {1600, 900, 144, 1}, {1920, 1080, 192, 0}, {1400, 800, 120, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                 std::to_string(c.dpi) + " dpi, tab " + std::to_string(c.tab));
    IxoHistoryLayoutInput in = Input(c.width, c.height, c.dpi);
    in.tab = c.tab;
    in.newActivity = true;
    in.hasSelection = true;
    in.hasMessage = true;
    const IxoHistoryLayout l = LayoutHistoryPage(in);
    const RECT controls[] = {l.title,     l.visitsTab, l.archivesTab, l.clear, l.refresh, l.search,
                             l.ranges[0], l.ranges[1],   l.ranges[2], l.ranges[3], l.ranges[4],
                             l.website,   l.group,       l.source, l.count,   l.open,
                             l.remove,    l.dismiss};
    for (size_t i = 0; i < std::size(controls); ++i) {
      // Blank rectangles pass, since each tab hides some controls: the source chip on visits, and
      // clear, refresh and group on archives.
      EXPECT_TRUE(RectInside(controls[i], in.client) || BlankRect(controls[i])) << i << " " << RectText(controls[i]);
      // The divider closes the header: nothing of it reaches below the line.
      if (!BlankRect(controls[i])) {
        EXPECT_LE(controls[i].bottom, l.divider.top) << i;
      }
      for (size_t j = i + 1; j < std::size(controls); ++j) {
        EXPECT_FALSE(RectsOverlap(controls[i], controls[j]))
            << i << " " << RectText(controls[i]) << " and " << j << " " << RectText(controls[j]);
      }
    }
    // The two header lines are scaled separately and then added, 84 + 60 = 144 px at 144 dpi, so
    // rounding applies to each line.
    const int header = MulDiv(56, c.dpi, 96) + MulDiv(40, c.dpi, 96);
    EXPECT_RECT(l.message, MulDiv(24, c.dpi, 96), header, c.width - MulDiv(24, c.dpi, 96),
                header + MulDiv(26, c.dpi, 96));
    EXPECT_EQ(l.listTop, l.message.bottom) << "the status line sits between the divider and the list";
    EXPECT_EQ(l.divider.bottom, l.message.top);
    // Not scaled: the line stays one pixel thick at each DPI in the table.
    EXPECT_EQ(l.divider.bottom - l.divider.top, 1);
    EXPECT_EQ(l.title.bottom, MulDiv(56, c.dpi, 96)) << "the title fills the first line";
    // The margins scale with the DPI on both sides.
    const int pad = MulDiv(24, c.dpi, 96);
    EXPECT_EQ(l.title.left, pad);
    EXPECT_EQ(l.divider.left, pad);
    EXPECT_EQ(l.divider.right, c.width - pad);
    EXPECT_EQ(l.visitsTab.left, pad + MulDiv(110, c.dpi, 96));
    EXPECT_EQ(l.ranges[0].left, pad);
    EXPECT_EQ(l.dismiss.right, c.width - pad);
    // With clear hidden on the archives tab, the search field takes its place at the right margin.
    EXPECT_EQ((c.tab == 0 ? l.clear : l.search).right, c.width - pad);
  }
}

TEST(HistoryPageLayout, RowsStackFromTheListTopWithTheirOwnHeights) {
  struct Case {
    int dpi;
    bool message;
    int scroll;
    std::vector<IxoHistoryRowKind> rows;
  };
  // Covers the row kinds that Rows() does not make: a group, its expanded visits and an archive
  // entry.
  const std::vector<IxoHistoryRowKind> mixed = {kHistoryRowDay, kHistoryRowGroup,
                                                kHistoryRowGroupVisit, kHistoryRowGroupVisit,
                                                kHistoryRowDay, kHistoryRowArchive};
  const Case cases[] = {
      {96, false, 0, {}},
      {96, false, 0, mixed},
      {96, true, 0, mixed},
      {144, false, 0, mixed},
      {96, false, 300, Rows(10, 8)},
      {120, true, 1000, Rows(30, 5)},
      {192, false, 50, Rows(4, 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows.size()) + " rows at " + std::to_string(c.dpi) +
                 " dpi, scroll " + std::to_string(c.scroll));
    auto s = [&c](int v) { return MulDiv(v, c.dpi, 96); };
    IxoHistoryLayoutInput in = Input(1100, 700, c.dpi);
    in.hasMessage = c.message;
    in.rowKinds = c.rows;
    in.scroll = c.scroll;
    const IxoHistoryLayout l = LayoutHistoryPage(in);
    ASSERT_EQ(l.rows.size(), c.rows.size());
    EXPECT_EQ(l.listTop, s(56) + s(40) + (c.message ? s(26) : 0));
    // Starts from the offset the layout returned, not the one requested, because the layout may
    // clamp it. In a scrolled list the first rows therefore lie above the list's top.
    int top = l.listTop - l.scroll;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const IxoHistoryRowBoxes& b = l.rows[i];
      const int height = c.rows[i] == kHistoryRowDay ? s(30) : s(34);
      EXPECT_RECT(b.row, s(24), top, 1100 - s(24), top + height);
      // Only the expanded visits under a group are indented. Their time and icon are measured from
      // the check box, so they move along with it.
      const int indent = c.rows[i] == kHistoryRowGroupVisit ? s(24) : 0;
      EXPECT_EQ(b.check.left, b.row.left + indent + s(8)) << i;
      EXPECT_EQ(b.check.right - b.check.left, s(14)) << i;
      // Halving and doubling gives an even height: 14 scales to 21 px at 144 dpi, which makes the
      // box 21 wide but 20 high.
      EXPECT_EQ(b.check.bottom - b.check.top, s(14) / 2 * 2) << i;
      EXPECT_TRUE(RectInside(b.check, b.row)) << i << " " << RectText(b.check);
      if (c.rows[i] == kHistoryRowDay) {
        EXPECT_RECT(b.label, b.row.left + s(4), top + s(6), b.row.right, top + height);
      } else {
        EXPECT_RECT(b.time, b.check.right + s(12), top, b.check.right + s(12) + l.timeColumn,
                    top + height);
        EXPECT_EQ(b.icon.left, b.time.right) << i;
        EXPECT_EQ(b.icon.right - b.icon.left, s(16)) << i;
        EXPECT_EQ(b.icon.bottom - b.icon.top, s(16)) << i;
        EXPECT_TRUE(RectInside(b.icon, b.row)) << i << " " << RectText(b.icon);
      }
      top += height;
    }
    // Checked with and without rows, so the empty-state boxes must be filled in even when the list
    // has entries.
    EXPECT_GE(l.emptyTitle.top, l.listTop) << "the empty state sits in the list's space";
    EXPECT_EQ(l.emptyTitle.bottom - l.emptyTitle.top, s(24));
    EXPECT_EQ(l.emptyBody.top - l.emptyTitle.bottom, s(4));
    EXPECT_EQ(l.timeColumn, s(56)) << "the measured time is narrower than the column";
    EXPECT_EQ(l.rowMetrics.iconAdvance, s(16) + s(6));
    EXPECT_EQ(l.rowMetrics.badge, s(84));
    EXPECT_EQ(l.rowMetrics.hostMax, s(240));
  }
}

TEST(HistoryPageLayout, TheScrollOffsetClampsToTheListsEnd) {
  struct Case {
    int dpi;
    bool message;
    int visits;
    int scroll;
    // The largest offset is the total row height minus the height below the list's top: 20 * 34 -
    // (700 - 96) = 76, or 102 once the message takes 26 px. At 144 dpi it is 20 * 51 - (700 - 144)
    // = 464. A list that fits, like 5 * 34 = 170 px, stays at 0.
    int expected;
  };
  // 96 dpi, 700 px: the list starts at 96 (122 with a message); rows are 34 px.
  const Case cases[] = {
      {96, false, 20, -50, 0},     {96, false, 20, 40, 40},      {96, false, 20, 76, 76},
      {96, false, 20, 500, 76},    {96, true, 20, 500, 102},     {96, false, 5, 100, 0},
      {144, false, 20, 5000, 464}, {96, false, 100000, 1000000, 1000000},
      {96, false, 100000, 2000000000, 3399396},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.visits) + " visits at " + std::to_string(c.dpi) +
                 " dpi asking " + std::to_string(c.scroll));
    IxoHistoryLayoutInput in = Input(1100, 700, c.dpi);
    in.hasMessage = c.message;
    in.rowKinds.assign(c.visits, kHistoryRowVisit);
    in.scroll = c.scroll;
    EXPECT_EQ(ClampHistoryScroll(in), c.expected);
    const IxoHistoryLayout l = LayoutHistoryPage(in);
    // The layout clamps by itself and reports the offset it used, so it must agree with
    // ClampHistoryScroll.
    EXPECT_EQ(l.scroll, c.expected);
    if (!l.rows.empty()) {
      EXPECT_EQ(l.rows.front().row.top, l.listTop - c.expected);
    }
  }
}

TEST(HistoryPageLayout, TheCardKeepsItsVisitsAndLinksInsideIt) {
  struct Case {
    int width, height, dpi;
    size_t visits;
    bool later, earlier;
    // Each link takes one line of the card. With both, the 520 px card holds 15 visits; without
    // the later link that line goes to a visit, and 16 fit. In the 400 px window the card is 400 -
    // 96 - 20 = 284 px high, which leaves room for 6.
    size_t fitting;
  };
  const Case cases[] = {
      {1100, 700, 96, 3, false, false, 3},
      {1100, 700, 96, 41, true, true, 15},
      {1100, 700, 96, 41, false, true, 16},
      {1100, 400, 96, 41, true, true, 6},
      {500, 700, 96, 1, false, false, 1},
      // Lines of 39 px under a 144 px header: the card is 780 px high and 900 wide.
      {1600, 1050, 144, 41, true, true, 15},
      {1600, 1050, 144, 41, false, true, 16},
      {700, 600, 144, 41, true, true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.visits) + " visits in " + std::to_string(c.width) + "x" +
                 std::to_string(c.height) + " at " + std::to_string(c.dpi) + " dpi");
    auto s = [&c](int v) { return MulDiv(v, c.dpi, 96); };
    IxoHistoryLayoutInput in = Input(c.width, c.height, c.dpi);
    in.rowKinds = Rows(1, 3);
    in.contextVisits = c.visits;
    in.contextLater = c.later;
    in.contextEarlier = c.earlier;
    // The visits are already set here, so the open flag alone decides whether the card is laid
    // out.
    EXPECT_PRED1(BlankRect, LayoutHistoryPage(in).contextCard) << "no card while it is closed";
    in.contextOpen = true;
    const IxoHistoryLayout l = LayoutHistoryPage(in);
    const RECT& card = l.contextCard;
    // Nine tenths of the window or 600 scaled px, whichever is less: 1100 px gives 990 and so 600,
    // while 500 px gives 450.
    EXPECT_EQ(card.right - card.left, std::min(c.width * 9 / 10, s(600)));
    EXPECT_EQ(card.left - in.client.left, in.client.right - card.right) << "centred";
    EXPECT_EQ(card.top, l.listTop + s(10));
    // The 20 is not scaled, unlike the 520: at 144 dpi a 600 px window leaves 600 - 144 - 20 = 436
    // px, below the limit of 780.
    EXPECT_EQ(card.bottom - card.top, std::min<int>(c.height - l.listTop - 20, s(520)));
    for (const RECT& row : l.contextRows) EXPECT_EQ(row.bottom - row.top, s(26));
    EXPECT_LE(card.bottom, in.client.bottom);
    EXPECT_EQ(l.contextRows.size(), c.fitting);
    EXPECT_EQ(!BlankRect(l.contextLater), c.later);
    EXPECT_EQ(!BlankRect(l.contextEarlier), c.earlier);
    // Listed from top to bottom, so comparing each line with the one before it is enough to show
    // that none overlap.
    std::vector<RECT> lines = {l.contextTitle, l.contextSubtitle};
    if (c.later) lines.push_back(l.contextLater);
    lines.insert(lines.end(), l.contextRows.begin(), l.contextRows.end());
    if (c.earlier) lines.push_back(l.contextEarlier);
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(RectInside(lines[i], card)) << i << " " << RectText(lines[i]) << " in " << RectText(card);
      if (i > 0) {
        EXPECT_GE(lines[i].top, lines[i - 1].bottom) << i;
      }
    }
    EXPECT_TRUE(RectInside(l.contextClose, card));
    // The close button is not among the ordered lines, so its overlap with the title is checked on
    // its own.
    EXPECT_FALSE(RectsOverlap(l.contextClose, l.contextTitle));
  }
}

}  // namespace
}  // namespace ixo_client
