/*
 * Computes the pixel geometry for dropping a tab on the page content: the card row, the zone under
 * the pointer, the panes and the insertion bands. SplitDropZoneAt answers for a plain content area
 * and SplitDropHitTest for a list of panes, and both test the cards of SplitCardLayout before
 * anything beneath them. The hit test and the insertion band both take their panes from
 * SplitPaneRects, so they agree on where a pane ends. Nothing is kept between calls; a caller that
 * wants a steady zone passes the current one back in.
 */
#include "ixo_sidebar_split_drop_zones.h"

#include <algorithm>

namespace ixo_client {
namespace {

// 96 dpi is scale 1, so S(56, 144) is 84.
int S(int dip, int dpi) { return MulDiv(dip, dpi, 96); }

// An empty rectangle matches no point, so cards left at zero by the layout can be tested like the
// others.
bool In(const RECT& r, POINT p) {
  return r.right > r.left && r.bottom > r.top && PtInRect(&r, p);
}

// Start and end of a rectangle along the split axis.
int Start(const RECT& r, bool stacked) { return stacked ? r.top : r.left; }
int End(const RECT& r, bool stacked) { return stacked ? r.bottom : r.right; }

}  // namespace

// Two panes give 3 cards, three give 4, any other count gives 5. At 96 dpi with n = 2 the strip is
// 3 * 56 + 2 * 8 + 16 = 200 wide; centred in an area from 0 to 1000 it starts at 400 and its cards
// at 408, 472 and 536.
SplitCards SplitCardLayout(const SplitDropCardsState& state, int dpi, int n) {
  SplitCards out;
  const int c = n == 2 ? 3 : (n == 3 ? 4 : 5);
  const int card = S(56, dpi);
  const int height = S(40, dpi);
  const int gap = S(8, dpi);
  const int pad = S(8, dpi);
  const int margin = S(8, dpi);
  const RECT& a = state.area;
  const int width = card * c + gap * (c - 1) + 2 * pad;
  const int left = (a.left + a.right - width) / 2;
  out.strip = RECT{left, a.top + margin, left + width, a.top + margin + height + 2 * pad};
  const int top = a.top + margin + pad;
  for (int i = 0; i < c; ++i) {
    const int x = left + pad + i * (card + gap);
    const RECT r{x, top, x + card, top + height};
    // The last position is the fifth card, the whole area.
    out.cards[i == c - 1 ? 4 : i] = r;
  }
  return out;
}

// A pane count of 0 yields all five cards, and card i stands for zone i + 1. The left and right
// thirds come before the top and bottom ones, so a corner counts as left or right.
SplitDropZone SplitDropZoneAt(const RECT& area, POINT p, int current, int dpi) {
  if (!In(area, p)) return kSplitZoneNone;
  SplitDropCardsState state;
  state.area = area;
  const SplitCards cards = SplitCardLayout(state, dpi, 0);
  for (int i = 0; i < 5; ++i) {
    if (In(cards.cards[i], p)) return static_cast<SplitDropZone>(i + 1);
  }
  // Between the cards the zone stays as it was, so it does not flicker as the pointer crosses a
  // gap.
  if (In(cards.strip, p)) return static_cast<SplitDropZone>(current);
  const int w3 = static_cast<int>((area.right - area.left) * 0.3333333333333333);
  const int h3 = static_cast<int>((area.bottom - area.top) * 0.3333333333333333);
  const RECT thirds[4] = {{area.left, area.top, area.left + w3, area.bottom},
                          {area.right - w3, area.top, area.right, area.bottom},
                          {area.left, area.top, area.right, area.top + h3},
                          {area.left, area.bottom - h3, area.right, area.bottom}};
  // The current third is tested first and 12 pixels larger: in an area from 0 to 1000 the left
  // third ends at 333 but holds until x reaches 345.
  if (current >= 1 && current <= 4) {
    RECT grown = thirds[current - 1];
    InflateRect(&grown, 12, 12);
    if (PtInRect(&grown, p)) return static_cast<SplitDropZone>(current);
  }
  for (int i = 0; i < 4; ++i) {
    if (PtInRect(&thirds[i], p)) return static_cast<SplitDropZone>(i + 1);
  }
  return kSplitZoneWhole;
}

// Fractions share the length left after one pixel between neighbours: 0.5 and 0.5 over 1001 pixels
// give 0 to 500 and 501 to 1001.
std::vector<RECT> SplitPaneRects(const SplitDropCardsState& state) {
  if (state.panesExact && state.paneRects.size() >= 2) return state.paneRects;
  const RECT& a = state.area;
  const int width = std::max<int>(0, a.right - a.left);
  const int height = std::max<int>(0, a.bottom - a.top);
  const std::vector<double> fractions =
      state.fractions.size() >= 2 ? state.fractions : std::vector<double>{0.5, 0.5};
  const int n = static_cast<int>(fractions.size());
  const int length = state.stacked ? height : width;
  const int avail = std::max(0, length - n + 1);
  std::vector<RECT> panes;
  int s = 0;
  for (int i = 0; i < n; ++i) {
    // The last pane takes the rest, so truncated fractions leave no strip uncovered.
    const int size = i + 1 == n ? length - s
                                : static_cast<int>(std::clamp(fractions[i], 0.0, 1.0) * avail);
    RECT pane = state.stacked ? RECT{a.left, a.top + s, a.left + width, a.top + s + size}
                              : RECT{a.left + s, a.top, a.left + s + size, a.top + height};
    panes.push_back(pane);
    s += size + 1;
  }
  return panes;
}

// Boundary k lies before pane k, and k = n after the last. With panes 0 to 500 and 501 to 1001,
// boundary 1 spans 375 to 626, a quarter of each neighbour.
RECT SplitInsertionRect(const SplitDropCardsState& state, int k) {
  const std::vector<RECT> panes = SplitPaneRects(state);
  const int n = static_cast<int>(panes.size());
  if (k < 0 || k > n || n == 0) return RECT{};
  const bool v = state.stacked;
  auto length = [&](const RECT& r) { return End(r, v) - Start(r, v); };
  const int start = k == 0 ? Start(panes[0], v) : End(panes[k - 1], v) - length(panes[k - 1]) / 4;
  const int end = k == n ? End(panes[n - 1], v) : Start(panes[k], v) + length(panes[k]) / 4;
  const RECT& across = panes[0];
  return v ? RECT{across.left, start, across.right, end}
           : RECT{start, across.top, end, across.bottom};
}

// The index is a pane for kSplitZonePane, a boundary for kSplitZoneInsert and -1 for
// kSplitZoneWhole. Below the cards only the position along the split axis counts.
SplitDropZone SplitDropHitTest(const SplitDropCardsState& state, POINT p, int dpi,
                               int* paneIndex) {
  int index = -1;
  const std::vector<RECT> panes = SplitPaneRects(state);
  const int n = static_cast<int>(panes.size());
  const SplitCards cards = SplitCardLayout(state, dpi, n);
  SplitDropZone zone = kSplitZoneNone;
  for (int i = 0; i < std::min(n, 4) && zone == kSplitZoneNone; ++i) {
    if (In(cards.cards[i], p)) {
      index = i;
      zone = kSplitZonePane;
    }
  }
  if (zone == kSplitZoneNone && In(cards.cards[4], p)) zone = kSplitZoneWhole;
  if (zone == kSplitZoneNone && n > 0) {
    const bool v = state.stacked;
    const int at = v ? p.y : p.x;
    int g = n - 1;
    for (int i = 0; i + 1 < n; ++i) {
      if (End(panes[i], v) >= at) {
        g = i;
        break;
      }
      if (at < Start(panes[i + 1], v)) {
        g = -1;
        if (state.canAddPane) {
          index = i + 1;
          zone = kSplitZoneInsert;
        } else {
          zone = kSplitZoneWhole;
        }
        break;
      }
    }
    if (g >= 0) {
      const int a = Start(panes[g], v);
      const int b = End(panes[g], v);
      // In a pane from 0 to 500 a position under 125 inserts before it, one under 375 takes the
      // pane, and the rest inserts after it.
      const int q = (b - a) / 4;
      if (!state.canAddPane) {
        index = g;
        zone = kSplitZonePane;
      } else if (at < a + q) {
        index = g;
        zone = kSplitZoneInsert;
      } else if (at < b - q) {
        index = g;
        zone = kSplitZonePane;
      } else {
        index = g + 1;
        zone = kSplitZoneInsert;
      }
    }
  }
  if (paneIndex) *paneIndex = index;
  return zone;
}

const char* SplitLayoutName(int zone) {
  return zone == kSplitZoneTop || zone == kSplitZoneBottom ? "horizontal" : "vertical";
}

bool NewPaneFirst(int zone) { return zone == kSplitZoneLeft || zone == kSplitZoneTop; }

}  // namespace ixo_client
