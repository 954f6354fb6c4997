// The look of the history page: its header, rows, empty states and the
// visits-around card, drawn from the stored layout into the window's buffer.
#include "ixo_history_page.h"

#include <algorithm>

#include "ixo_history_page_internal.h"
#include "ixo_i18n.h"
#include "ixo_prompt_variants.h"
#include "ixo_shapes.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

using namespace history_page;

namespace {

// DT_NOPREFIX keeps an ampersand in a page title or URL as a plain character; without it GDI would
// drop the sign and underline the next letter.
constexpr UINT kLeftLine = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
constexpr UINT kCentredLine = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
constexpr UINT kRightLine = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;

// Plain GDI shapes: the anti-aliased ones cost milliseconds each under Wine,
// and a list repaints dozens of them on every wheel notch.
void RoundFill(HDC dc, const RECT* r, int radius, COLORREF colour) {
  // Parts the layout hides come as empty rectangles, so the shape helpers skip them and callers
  // need no check of their own. The nullopt in the outline's place gives a fill alone.
  if (!Empty(*r)) GdiRoundRectFallback(dc, r, radius, colour, std::nullopt, 0);
}
void RoundStroke(HDC dc, const RECT* r, int radius, COLORREF colour, int width) {
  if (!Empty(*r)) GdiRoundRectFallback(dc, r, radius, std::nullopt, colour, width);
}

// Draws nothing for an empty rectangle or empty text, which lets callers pass hidden parts and
// blank messages straight in. The rectangle is taken by value because DrawTextW wants a writable
// one, and the stored layout must not change.
void DrawLine(HDC dc, HFONT font, COLORREF colour, const std::wstring& text, RECT r, UINT flags) {
  if (Empty(r) || text.empty()) return;
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, colour);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
  // Puts the earlier font back, so the device context does not keep this one selected after the
  // call.
  SelectObject(dc, old);
}

}  // namespace

// Draws one button or chip in a single line. The active flag changes fill, border and text colour
// together; some callers pass true just to make a button stand out, not to show a state.
void IxoHistoryPage::DrawPill(HDC dc, const RECT& r, const std::wstring& text, bool active,
                              const IxoPalette& p) {
  if (Empty(r)) return;
  RoundFill(dc, &r, 6, active ? p.pressed : p.hover);
  RoundStroke(dc, &r, 6, active ? p.accent : p.border, 1);
  DrawLine(dc, fonts().GetUiFont(12, 400), active ? p.text : p.textSecondary, text, r,
           kCentredLine | DT_END_ELLIPSIS);
}

// Repaints the whole client area whatever the dirty rectangle is, reading positions from layout_
// alone. The layout must therefore be current before a paint. The order is background, header,
// rows, then the card on top.
void IxoHistoryPage::Paint(HDC dc, const RECT&) {
  if (!shell_) return;
  IxoPalette p;
  ResolvePalette(&p);
  RECT c{};
  GetClientRect(Hwnd(), &c);
  FillSolidRect(dc, &c, p.surface);
  SetBkMode(dc, TRANSPARENT);
  PaintHeader(dc, p);
  const int listTop = layout_.listTop;
  if (!rows_.empty()) {
    // The clip keeps a row that is half scrolled out from painting over the header. It is undone
    // before the card is drawn, so the card is not cut at the list's top.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, c.left, listTop, c.right, c.bottom);
    const auto begin = layout_.rows.begin();
    const auto end = begin + LaidOutRows();
    // Binary search for the first row whose bottom lies below the list's top, which relies on the
    // boxes running top to bottom. With listTop 120 and bottoms 88, 120 and 152 it finds the
    // third: a row ending exactly at 120 shows nothing.
    auto first = std::upper_bound(begin, end, listTop,
                                  [](int y, const IxoHistoryRowBoxes& b) { return y < b.row.bottom; });
    for (auto it = first; it != end && it->row.top <= c.bottom; ++it) {
      // The box's position doubles as the index into rows_, so both vectors must keep the same
      // order.
      PaintRow(dc, rows_[it - begin], *it, p);
    }
    RestoreDC(dc, saved);
    if (contextOpen_) PaintContextCard(dc, p);
    return;
  }
  PaintEmptyState(dc, p);
}

// Picks one message by the first condition that holds, so the order matters: an unusable page is
// reported before loading, a failed load before filters, and filters before a history that is
// really empty.
void IxoHistoryPage::PaintEmptyState(HDC dc, const IxoPalette& p) {
  const char* title = nullptr;
  const char* body = nullptr;
  if (!Usable()) {
    title = "history.unavailable.title";
    body = "history.unavailable.message";
  } else if (loading_) {
    // Nothing is drawn while loading, so an empty-history text does not flash up before the
    // answer. This is also the one branch that leaves title null, and it must return before the
    // title is used.
    return;
  } else if (loadFailed_) {
    // A keyword of blanks alone does not count as a filter, and the source counts on the archives
    // tab only, since the visits tab has no such chip.
    title = "history.loadError.title";
  } else if (!TrimWhitespace(keyword_).empty() || !host_.empty() || hostInvalid_ || range_ != 0 ||
             (tab_ == 1 && !source_.empty())) {
    title = "history.noResults.title";
    if (!host_.empty()) body = "history.noResults.websiteFilterHint";
  } else if (tab_ == 0) {
    title = "history.empty.title.visits";
    body = "history.empty.message.visits";
  } else {
    title = "history.empty.title.archives";
    body = "history.empty.message.archives";
  }
  // The title sits at the bottom of its box and the body at the top of its own, so the two lines
  // stay close together whatever the boxes' heights.
  DrawLine(dc, fonts().GetUiFont(15, 600), p.textSecondary, I18nString(title), layout_.emptyTitle,
           DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
  if (body) {
    DrawLine(dc, fonts().GetUiFont(12, 400), p.textTertiary, I18nString(body), layout_.emptyBody,
             DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  }
}

void IxoHistoryPage::PaintHeader(HDC dc, const IxoPalette& p) {
  const IxoHistoryLayout& l = layout_;
  DrawLine(dc, fonts().GetUiFont(20, 600), p.text, I18nString("history.title"), l.title,
           kLeftLine | DT_END_ELLIPSIS);
  // An unusable page keeps its title and gets no controls; the reason is given by the empty state.
  if (!Usable()) return;
  // One strip lies behind both tabs, from the left of the first to the right of the second. It
  // must be painted before the active tab, whose surface-coloured box lies 2 pixels inside it: a
  // tab from 100 to 180 is filled from 102 to 178.
  const RECT strip{l.visitsTab.left, l.visitsTab.top, l.archivesTab.right, l.visitsTab.bottom};
  RoundFill(dc, &strip, 6, p.hover);
  RoundStroke(dc, &strip, 6, p.border, 1);
  const RECT* tabs[2] = {&l.visitsTab, &l.archivesTab};
  const char* tabKeys[2] = {"history.tab.visits", "history.tab.archives"};
  for (int i = 0; i < 2; ++i) {
    const bool active = tab_ == i;
    if (active) {
      RECT inner = *tabs[i];
      InflateRect(&inner, -2, -2);
      RoundFill(dc, &inner, 5, p.surface);
      RoundStroke(dc, &inner, 5, p.border, 1);
    }
    DrawLine(dc, fonts().GetUiFont(13, active ? 600 : 400), active ? p.text : p.textSecondary,
             I18nString(tabKeys[i]), *tabs[i], kCentredLine);
  }
  DrawPill(dc, l.clear, I18nString("history.clearHistory.openButton"), false, p);
  if (!Empty(l.refresh)) DrawPill(dc, l.refresh, I18nString("history.refreshSuggestion"), true, p);
  // The edits are child windows that draw their own text; the page paints only the rounded frame
  // around them. A host that could not be accepted turns the website frame red.
  for (Edit* e : {&search_, &website_}) {
    if (!e->hwnd) continue;
    const RECT& r = e == &search_ ? l.search : l.website;
    RoundFill(dc, &r, 6, p.pressed);
    RoundStroke(dc, &r, 6, e == &website_ && hostInvalid_ ? RGB(215, 58, 58) : p.border, 1);
    // A new palette shows up here as a difference between the edit's last background and the
    // current fill. The edit is then asked to repaint, or it would keep the old colour inside a
    // new frame. A value of -1 is left alone.
    if (e->lastBackground != static_cast<COLORREF>(-1) && e->lastBackground != p.pressed) {
      ::InvalidateRect(e->hwnd, nullptr, FALSE);
    }
  }
  for (int i = 0; i < 5; ++i) DrawPill(dc, l.ranges[i], RangeLabel(i), range_ == i, p);
  DrawPill(dc, l.group, I18nString("history.options.groupVisits"), grouped_, p);
  // The check spares building the source label on the visits tab, where this rectangle is empty.
  if (!Empty(l.source)) DrawPill(dc, l.source, SourceLabel(), !source_.empty(), p);
  if (!selection_.empty()) {
    DrawLine(dc, fonts().GetUiFont(12, 600), p.text,
             I18nFormat("history.selection.count",
                        {I18nFormatInteger(static_cast<int64_t>(selection_.size()))}),
             l.count, kRightLine);
    DrawPill(dc, l.open,
             I18nString(tab_ == 1 ? "history.selection.restore" : "history.selection.open"), true, p);
    DrawPill(dc, l.remove, I18nString("history.delete.confirmButton"), false, p);
    DrawPill(dc, l.dismiss, L"\u2715", false, p);
  }
  FillSolidRect(dc, &l.divider, p.divider);
  DrawLine(dc, fonts().GetUiFont(12, 400), p.textSecondary, message_, l.message,
           kLeftLine | DT_END_ELLIPSIS);
}

void IxoHistoryPage::PaintRow(HDC dc, const IxoHistoryRow& row, const IxoHistoryRowBoxes& boxes,
                              const IxoPalette& p) {
  const RECT& b = boxes.row;
  const RECT& x = boxes.check;
  const IxoHistoryRowMetrics& m = layout_.rowMetrics;
  const int mid = (b.top + b.bottom) / 2;
  // A day row is only a heading: it leaves before the selection, time and icon steps.
  if (row.kind == kHistoryRowDay) {
    DrawLine(dc, fonts().GetUiFont(12, 600), p.textSecondary, row.dayLabel, boxes.label, kLeftLine);
    return;
  }
  // Selection is looked up by the row's key, not by its index, so the mark does not depend on
  // where the row stands in the list.
  const bool selected = selection_.count(row.Key()) > 0;
  if (selected) RoundFill(dc, &b, 6, p.pressed);
  if (row.kind == kHistoryRowGroup) {
    // A group has no check box; its expand arrow takes that place, pointing down when open and
    // right when closed.
    DrawLine(dc, fonts().GetUiFont(13, 400), p.textSecondary,
             expandedGroups_.count(row.group.id) ? L"\u25BE" : L"\u25B8", x, kCentredLine);
  } else {
    RoundFill(dc, &x, 3, selected ? p.accent : p.surface);
    RoundStroke(dc, &x, 3, selected ? p.accent : p.border, 1);
    if (selected) DrawLine(dc, fonts().GetUiFont(12, 600), RGB(255, 255, 255), L"\u2713", x, kCentredLine);
  }
  double t = row.visit.time;
  if (row.kind == kHistoryRowGroup) t = row.group.latest.time;
  // Archive times are divided by 1000 to match the seconds used by visits: 1700000000500 becomes
  // 1700000000.5.
  if (row.kind == kHistoryRowArchive) t = static_cast<double>(row.archive.archivedAt) / 1000.0;
  DrawLine(dc, fonts().GetUiFont(12, 400), p.textTertiary, LocalTimeText(t), boxes.time, kLeftLine);
  std::vector<std::string> icons;
  std::wstring title;
  std::wstring right;
  if (row.kind == kHistoryRowArchive) {
    // Inside this loop m is an archive member and hides the row metrics of the same name. All
    // members share one row: an icon each, and their titles joined by bars, with the URL standing
    // in for a missing title.
    for (const IxoTabArchiveMember& m : row.archive.members) {
      icons.push_back(m.url);
      if (!title.empty()) title += L"  |  ";
      title += Wide(m.title.empty() ? m.url : m.title);
    }
    right = Wide(row.archive.spaceName);
    IxoTabArchiveAccess* archive = CurrentTabArchive();
    // Without archive access the space name stays plain, because nothing can tell whether the
    // space still exists.
    if (archive && !archive->IsRestoreTarget(row.archive.spaceId, CurrentProfileId())) {
      right = I18nFormat("history.archive.deletedSpaceName", {right});
    }
    // Runs after the deleted-space wording, so the kiosk label stands in front of the finished
    // name and outside that format.
    if (row.archive.fromKiosk) {
      right = std::wstring(I18nString("history.archiveFilter.kiosk")) + L" \u00B7 " + right;
    }
  } else {
    const IxoHistoryVisit& v = row.kind == kHistoryRowGroup ? row.group.latest : row.visit;
    icons.push_back(v.url);
    title = Wide(v.title.empty() ? v.url : v.title);
    right = Wide(HistoryUrlHost(v.url));
  }
  // The square moves on for each URL, with or without a favicon, so a missing icon gets a grey
  // placeholder and the title does not shift. Three icons from x 100 with an advance of 20 leave
  // the square at 160.
  RECT square = boxes.icon;
  for (const std::string& url : icons) {
    int w = 0, h = 0;
    if (const uint32_t* pixels = FaviconFor(url, &w, &h)) {
      BlendPixels(dc, &square, pixels, w, h);
    } else {
      RoundFill(dc, &square, 4, p.hover);
    }
    OffsetRect(&square, m.iconAdvance, 0);
  }
  const int fx = square.left;
  // The right column takes a third of the space after the icons, up to hostMax. With b.right 800,
  // fx 140 and titleGap 8, a third of 652 is 217, so a hostMax of 200 wins; with b.right 500 it is
  // 117.
  const int column = std::min(static_cast<int>((b.right - (fx + m.titleGap)) / 3), m.hostMax);
  // A group holding a single visit shows no count, and its title gets the badge's room.
  const int badge = row.kind == kHistoryRowGroup && row.group.count >= 2 ? m.badge : 0;
  const RECT titleRect{fx + m.titleGap, b.top, b.right - (m.hostGap + badge + column), b.bottom};
  DrawLine(dc, fonts().GetUiFont(13, 400), p.text, title, titleRect, kLeftLine | DT_END_ELLIPSIS);
  if (badge) {
    // The pill ends up badge minus hostGap wide: 48 pixels for a badge of 60 and a gap of 12.
    const RECT pill{titleRect.right + m.badgeGap, mid - m.badgeHeight / 2,
                    titleRect.right + badge + m.badgeGap - m.hostGap, mid + m.badgeHeight / 2};
    RoundFill(dc, &pill, 10, p.hover);
    DrawLine(dc, fonts().GetUiFont(12, 400), p.textSecondary,
             I18nFormat("history.list.visitCount", {I18nFormatInteger(row.group.count)}), pill,
             kCentredLine);
  }
  DrawLine(dc, fonts().GetUiFont(12, 400), p.textSecondary, right,
           RECT{b.right - column, b.top, b.right - m.hostInset, b.bottom}, kRightLine | DT_END_ELLIPSIS);
}

void IxoHistoryPage::PaintContextCard(HDC dc, const IxoPalette& p) {
  const IxoHistoryLayout& l = layout_;
  const RECT& card = l.contextCard;
  RoundFill(dc, &card, 10, p.surface);
  RoundStroke(dc, &card, 10, p.border, 1);
  DrawLine(dc, fonts().GetUiFont(13, 600), p.text, I18nString("history.context.title"),
           l.contextTitle, kLeftLine);
  DrawLine(dc, fonts().GetUiFont(12, 400), p.textSecondary, I18nString("history.context.subtitle"),
           l.contextSubtitle, kLeftLine | DT_END_ELLIPSIS);
  DrawLine(dc, fonts().GetUiFont(12, 400), p.textSecondary, L"\u2715", l.contextClose,
           kCentredLine);
  // The layout leaves this link's rectangle empty when there is nothing to offer, and then nothing
  // is drawn.
  DrawLine(dc, fonts().GetUiFont(12, 400), p.accent, I18nString("history.context.showLater"),
           l.contextLater, kCentredLine);
  const std::vector<const IxoHistoryVisit*> order = ContextOrder();
  const int timeColumn = l.timeColumn;
  const int inset = l.rowMetrics.cardInset;
  // Bounded by both lists: the layout holds only the rows that fit, and row i must show visit i of
  // the same order.
  for (size_t i = 0; i < l.contextRows.size() && i < order.size(); ++i) {
    const RECT& r = l.contextRows[i];
    const IxoHistoryVisit* v = order[i];
    // The anchor is recognised by address, not by id, so ContextOrder has to hand out a pointer to
    // contextAnchor_ itself; a copy would lose the highlight.
    if (v == &contextAnchor_) RoundFill(dc, &r, 5, p.pressed);
    DrawLine(dc, fonts().GetUiFont(12, 400), p.textTertiary, LocalTimeText(v->time),
             RECT{r.left + inset, r.top, r.left + inset + timeColumn, r.bottom}, kLeftLine);
    DrawLine(dc, fonts().GetUiFont(12, 400), p.text,
             Wide(v->title.empty() ? v->url : v->title) + L"  \u00B7  " + Wide(HistoryUrlHost(v->url)),
             RECT{r.left + inset + timeColumn, r.top, r.right - inset, r.bottom}, kLeftLine | DT_END_ELLIPSIS);
  }
  DrawLine(dc, fonts().GetUiFont(12, 400), p.accent, I18nString("history.context.showEarlier"),
           l.contextEarlier, kCentredLine);
}

}  // namespace ixo_client
