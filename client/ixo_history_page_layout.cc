// The history page's geometry. The header sits on two lines (tabs, search and
// clear; date chips, website field and filters); the list starts under them
// and the status line; rows have two heights, so the list's length is a sum.
#include "ixo_history_page_layout.h"

#include <algorithm>

namespace ixo_client {
namespace {

// Computes the rectangles of the whole page from one input struct, without touching a window, so
// the same input gives the same layout. LayoutHistoryPage runs the steps in a needed order: list
// top, clamped scroll and time column are stored in the result first, because the rows and the
// card read them from there. ClampHistoryScroll repeats the list top and row heights to find the
// scroll limit, so heights must change in both places. Distances are written for 96 dpi and
// converted by Metrics: 34 becomes 51 at 144 dpi.
struct Metrics {
  int dpi;
  int operator()(int value) const { return MulDiv(value, dpi, 96); }
};

// The two header lines and the optional status line: 96 pixels at 96 dpi, or 122 with a message.
// LayoutHeader computes the same header bottom for its divider, so the two must agree.
int ListTop(const IxoHistoryLayoutInput& in, const Metrics& scale) {
  return in.client.top + scale(56) + scale(40) + (in.hasMessage ? scale(26) : 0);
}

void LayoutHeader(const IxoHistoryLayoutInput& in, const Metrics& scale, IxoHistoryLayout& out) {
  const RECT& c = in.client;
  const IxoHistoryLabelWidths& w = in.widths;
  const int pad = scale(24);
  // Centre lines of the two header lines. At 96 dpi, with the client area starting at 0, these are
  // 28 and 76; controls reach 13 pixels up and down from them, fields 14.
  const int y1 = c.top + scale(56) / 2;
  const int y2 = c.top + scale(56) + scale(40) / 2;
  const int ch = scale(26) / 2;
  const int fh = scale(28) / 2;
  auto control = [&](int left, int width, int y) { return RECT{left, y - ch, left + width, y + ch}; };

  out.title = RECT{c.left + pad, c.top, c.left + pad + scale(110), c.top + scale(56)};
  int x = c.left + pad + scale(110);
  out.visitsTab = control(x, w.visitsTab + scale(24), y1);
  out.archivesTab = control(out.visitsTab.right, w.archivesTab + scale(24), y1);
  // The right side of the first line is filled from right to left; limit is the edge that the next
  // control may reach.
  int limit = c.right - pad;
  if (in.tab == 0 && in.usable) {
    const int width = w.clear + scale(24);
    out.clear = control(limit - width, width, y1);
    limit = out.clear.left - scale(10);
  }
  // Right-aligned and up to 240 wide, but it gives way to the tabs on a narrow window. With a
  // limit of 1000 it spans 760 to 1000, unless the archives tab ends past 748. LONG is spelled out
  // because the two arguments differ in type.
  out.search = RECT{std::max<LONG>(limit - scale(240), out.archivesTab.right + scale(12)), y1 - fh,
                    limit, y1 + fh};
  if (in.newActivity && in.tab == 0) {
    const int width = w.refresh + scale(20);
    const int right = out.search.left - scale(10);
    // The refresh button is left out when it would come closer than 8 pixels to the tabs.
    if (right - width >= out.archivesTab.right + scale(8)) out.refresh = control(right - width, width, y1);
  }

  x = c.left + pad;
  for (int i = 0; i < 5; ++i) {
    out.ranges[i] = control(x, w.ranges[i] + scale(20), y2);
    x = out.ranges[i].right + scale(6);
  }
  out.website = RECT{out.ranges[4].right + scale(12), y2 - fh,
                     out.ranges[4].right + scale(12) + scale(170), y2 + fh};
  x = out.website.right + scale(10);
  if (in.tab == 0) {
    out.group = control(x, w.group + scale(20), y2);
  } else {
    out.source = control(x, w.source + scale(20), y2);
  }
  // Placed from right to left, each button measured from the one before, so a longer label moves
  // its neighbours left.
  if (in.hasSelection) {
    out.dismiss = control(c.right - pad - scale(28), scale(28), y2);
    const int removeWidth = w.remove + scale(20);
    out.remove = control(out.dismiss.left - scale(6) - removeWidth, removeWidth, y2);
    const int openWidth = w.open + scale(20);
    out.open = control(out.remove.left - scale(6) - openWidth, openWidth, y2);
    // Right-aligned against the open button; like the buttons it may run
    // over the filter controls on a narrow window.
    out.count = RECT{out.open.left - scale(160), out.open.top, out.open.left - scale(8),
                     out.open.bottom};
  }
  // A one-pixel line along the header's bottom edge, under the filter line.
  const int headerBottom = c.top + scale(56) + scale(40);
  out.divider = RECT{c.left + pad, headerBottom - 1, c.right - pad, headerBottom};
  if (in.hasMessage) {
    out.message = RECT{c.left + pad, headerBottom, c.right - pad, headerBottom + scale(26)};
  }
}

void LayoutRows(const IxoHistoryLayoutInput& in, const Metrics& scale, IxoHistoryLayout& out) {
  const RECT& c = in.client;
  const int pad = scale(24);
  const int box = scale(14);
  // The first row starts above the list top by the scrolled amount. Rows out of view get boxes
  // too, so a box has the same index as its row.
  int y = out.listTop - out.scroll;
  out.rows.reserve(in.rowKinds.size());
  for (const IxoHistoryRowKind kind : in.rowKinds) {
    const int h = kind == kHistoryRowDay ? scale(30) : scale(34);
    IxoHistoryRowBoxes boxes;
    boxes.row = RECT{c.left + pad, y, c.right - pad, y + h};
    // Visits of an opened group are set in under it; their time and icon move along, as both are
    // measured from the check box.
    const int indent = kind == kHistoryRowGroupVisit ? scale(24) : 0;
    const int left = boxes.row.left + indent + scale(8);
    boxes.check = RECT{left, y + h / 2 - box / 2, left + box, y + h / 2 + box / 2};
    if (kind == kHistoryRowDay) {
      boxes.label = RECT{boxes.row.left + scale(4), y + scale(6), boxes.row.right, y + h};
    } else {
      const int timeLeft = boxes.check.right + scale(12);
      boxes.time = RECT{timeLeft, y, timeLeft + out.timeColumn, y + h};
      const int icon = scale(16);
      // Adding the full size to the top keeps the icon's height exact even when the scaled size is
      // odd and its half is rounded down.
      boxes.icon = RECT{boxes.time.right, y + h / 2 - icon / 2, boxes.time.right + icon,
                        y + h / 2 - icon / 2 + icon};
    }
    out.rows.push_back(boxes);
    y += h;
  }
  // The texts for an empty list meet around the middle of the space between list top and window
  // bottom.
  const int mid = (out.listTop + c.bottom) / 2;
  out.emptyTitle = RECT{c.left, mid - scale(24), c.right, mid};
  out.emptyBody = RECT{c.left, mid + scale(4), c.right, mid + scale(28)};
}

// Distances inside a row, the same for all rows and therefore stored once. The icon advance is the
// 16 pixel icon plus a gap of 6.
IxoHistoryRowMetrics RowMetrics(const Metrics& scale) {
  IxoHistoryRowMetrics m;
  m.iconAdvance = scale(16) + scale(6);
  m.titleGap = scale(4);
  m.hostGap = scale(12);
  m.hostMax = scale(240);
  m.hostInset = scale(8);
  m.badge = scale(84);
  m.badgeGap = scale(6);
  m.badgeHeight = scale(20);
  m.cardInset = scale(8);
  return m;
}

void LayoutContextCard(const IxoHistoryLayoutInput& in, const Metrics& scale, IxoHistoryLayout& out) {
  if (!in.contextOpen) return;
  const RECT& c = in.client;
  const int line = scale(26);
  const int margin = scale(10);
  // Nine tenths of the window up to 600: a window 500 wide gives a card of 450.
  const int width = std::min(static_cast<int>((c.right - c.left) * 9 / 10), scale(600));
  // The card keeps 20 plain pixels below it at every DPI.
  const int height = std::min(static_cast<int>(c.bottom - out.listTop - 20), scale(520));
  const int left = (c.left + c.right - width) / 2;
  const RECT card{left, out.listTop + margin, left + width, out.listTop + margin + height};
  out.contextCard = card;
  const int inset = scale(16);
  out.contextTitle =
      RECT{card.left + inset, card.top + scale(8), card.right - scale(40), card.top + scale(32)};
  out.contextSubtitle = RECT{out.contextTitle.left, out.contextTitle.bottom, out.contextTitle.right,
                             out.contextTitle.bottom + scale(18)};
  out.contextClose = RECT{card.right - scale(34), card.top + margin, card.right - margin,
                          card.top + scale(34)};
  int y = out.contextSubtitle.bottom + scale(6);
  if (in.contextLater) {
    out.contextLater = RECT{card.left + inset, y, card.right - inset, y + line};
    y += line;
  }
  // The last line stays free for "show earlier".
  const int rowInset = scale(8);
  // Visits without room get no rectangle. At 96 dpi, with the list top at 96, a full 520 high card
  // ends at 626 and its lines start at 162, so 16 visits fit without a "later" line, and "show
  // earlier" follows at 578.
  for (size_t i = 0; i < in.contextVisits && y + line <= card.bottom - rowInset - line; ++i) {
    out.contextRows.push_back(RECT{card.left + rowInset, y, card.right - rowInset, y + line});
    y += line;
  }
  if (in.contextEarlier) out.contextEarlier = RECT{card.left + inset, y, card.right - inset, y + line};
}

}  // namespace

int ClampHistoryScroll(const IxoHistoryLayoutInput& in) {
  const Metrics scale{in.dpi};
  // Day and visit rows each have one height: count them instead of walking.
  const int visitH = scale(34), dayH = scale(30);
  // Summed in 64 bits, so that a very long list cannot overflow.
  int64_t content = 0;
  for (const IxoHistoryRowKind kind : in.rowKinds) content += kind == kHistoryRowDay ? dayH : visitH;
  // The limit puts the last row at the window's bottom, and is 0 when everything fits. At 96 dpi,
  // one day and 20 visits take 710 pixels; in a window 600 high that gives 96 + 710 - 600 = 206,
  // so a scroll of 500 becomes 206.
  const int64_t max = std::max<int64_t>(0, ListTop(in, scale) + content - in.client.bottom);
  return static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(in.scroll, max)));
}

IxoHistoryLayout LayoutHistoryPage(const IxoHistoryLayoutInput& in) {
  const Metrics scale{in.dpi};
  IxoHistoryLayout out;
  LayoutHeader(in, scale, out);
  out.listTop = ListTop(in, scale);
  out.scroll = ClampHistoryScroll(in);
  // All rows share one time column, at least 56 wide, so that icons and titles line up. A time
  // text measured at 60 makes it 66 at 96 dpi.
  out.timeColumn = std::max(scale(56), in.timeText + scale(6));
  out.rowMetrics = RowMetrics(scale);
  LayoutRows(in, scale, out);
  LayoutContextCard(in, scale, out);
  return out;
}

}  // namespace ixo_client
