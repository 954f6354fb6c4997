#include "ixo_sidebar_paint.h"

#include "ixo_group_overview.h"
#include "ixo_i18n.h"
#include "ixo_shapes.h"
#include "ixo_sidebar_badges.h"
#include "ixo_sidebar_cell_icons.h"
#include "ixo_sidebar_scrolling.h"
#include "ixo_sidebar_selection.h"
#include "ixo_text_draw.h"
#include "ixo_trash_glyph.h"

#include <algorithm>

namespace ixo_client {
namespace {

// The hot kind the shell reports while the pointer is on the clear-tabs button.
constexpr int kClearTabsHotKind = 9;
constexpr UINT kTitleFlags = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;

struct Painter {
  HDC dc;
  const SidebarPaintContext& c;
  // The group whose overview is open gets an outline.
  std::string overview = OpenGroupOverviewGroupId();
  int Scale(int dip) const { return SidebarScale(dip, c.dpi); }
  const IxoPalette& p() const { return c.palette; }
  bool Hot(int kind, size_t index) const {
    return c.hot.kind == kind && c.hot.index == static_cast<int>(index);
  }

  void Text(const std::wstring& text, RECT box, COLORREF colour, HFONT font, UINT flags) const {
    if (box.right <= box.left || text.empty()) return;
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &box, flags);
    if (old) SelectObject(dc, old);
  }

  void Fill(const RECT& r, int radius, COLORREF colour) const {
    if (c.shapes) {
      c.shapes->FillRoundRect(dc, r, radius, colour);
    } else {
      FillRoundRect(dc, &r, radius, colour);
    }
  }
  void Stroke(const RECT& r, int radius, COLORREF colour, int width) const {
    if (c.shapes) {
      c.shapes->StrokeRoundRect(dc, r, radius, colour, width);
    } else {
      StrokeRoundRect(dc, &r, radius, colour, width);
    }
  }
  // Circles and pills: the radius is half the shorter side.
  void Round(const RECT& r, COLORREF colour) const {
    Fill(r, std::min(r.right - r.left, r.bottom - r.top) / 2, colour);
  }
  void Favicon(const RECT& box, const SidebarPixels& favicon, const std::wstring& title) const {
    DrawFaviconBitmap(dc, box, favicon, title, p().textSecondary, c.shapes);
  }

  void Line(int left, int top, int right, COLORREF colour) const {
    RECT line{left, top, right, top + std::max(1, Scale(1))};
    FillSolidRect(dc, &line, colour);
  }

  RECT IconBox(const RECT& row, int left) const {
    const int cy = (row.top + row.bottom) / 2;
    return RECT{left, cy - Scale(8), left + Scale(16), cy + Scale(8)};
  }

  // One pane of a row: favicon and title, dimmed when unloaded.
  void Pane(const RECT& pane, const SidebarPixels& favicon, const std::wstring& title,
            bool unloaded, int right) const {
    const RECT icon = IconBox(pane, pane.left + Scale(6));
    Favicon(icon, favicon, title);
    RECT text{icon.right + Scale(8), pane.top, right, pane.bottom};
    Text(title, text, unloaded ? p().textSecondary : p().text, c.fonts.regular, kTitleFlags);
  }

  void Badge(const RECT& box, int kind, bool hot, COLORREF under, int tabId, int size) const {
    if (kind == kSurfaceNone || box.right <= box.left) return;
    SidebarPixels favicon;
    if (kind == kSurfacePeek && c.surfaceFavicon && !c.surfaceFavicon(tabId, &favicon)) {
      favicon = SidebarPixels{};
    }
    PaintSurfaceBadge(dc, box, SidebarBadge{kind, hot && c.badgeHovered, under, &favicon, size},
                      p(), c.dpi, c.shapes);
  }

  void PinnedCells() const {
    const auto& s = c.state;
    for (size_t i = 0; i < s.pinnedCells.size(); ++i) {
      const SidebarCellRecord& cell = s.pinnedCells[i];
      if (!RectHasArea(cell.visibleRect) || !RectVisible(dc, &cell.layoutRect)) continue;
      const RECT& r = cell.layoutRect;
      COLORREF fill = cell.active ? p().raised : (Hot(2, i) ? p().pressed : p().hover);
      Fill(r, Scale(6), fill);
      // The raised fill alone can match a light sidebar: the outline marks it.
      if (cell.active) Stroke(r, Scale(6), p().border, 1);
      // A saved split shows each pane's icon in one row.
      const int panes = cell.is_split() ? 2 + static_cast<int>(cell.panes.size()) : 1;
      const std::vector<RECT> boxes = PinnedTileIconBoxes(r, panes, s.stripPresentation, c.dpi);
      Favicon(boxes[0], cell.favicon, cell.title);
      if (boxes.size() > 1) Favicon(boxes[1], cell.faviconB, cell.titleB);
      for (size_t k = 2; k < boxes.size(); ++k) {
        Favicon(boxes[k], cell.panes[k - 2].favicon, cell.panes[k - 2].title);
      }
      Badge(cell.surfaceBox, cell.surface, Hot(2, i), fill, cell.tabId, 18);
      if (cell.open && !cell.active) {
        // The open bar under a tile with a live tab.
        const int cx = (r.left + r.right) / 2;
        RECT bar{cx - Scale(6), r.bottom - Scale(5), cx + Scale(6), r.bottom - Scale(3)};
        Round(bar, p().textTertiary);
      }
    }
  }

  // A small filled triangle: pointing down when open, right when closed.
  void Chevron(const RECT& box, bool open, COLORREF colour) const {
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    const int h = Scale(4);
    POINT points[3];
    if (open) {
      points[0] = {cx - h, cy - h / 2};
      points[1] = {cx + h, cy - h / 2};
      points[2] = {cx, cy + h / 2 + 1};
    } else {
      points[0] = {cx - h / 2, cy - h};
      points[1] = {cx - h / 2, cy + h};
      points[2] = {cx + h / 2 + 1, cy};
    }
    HBRUSH brush = CreateSolidBrush(colour);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polygon(dc, points, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }

  void SpaceRoot() const {
    const auto& s = c.state;
    if (!s.spaceRootShown || !RectHasArea(s.spaceRootRect)) return;
    const RECT& r = s.spaceRootLayoutRect;
    if (Hot(4, 0)) Fill(r, Scale(6), p().hover);
    const RECT chevron = IconBox(r, r.left + Scale(6));
    Chevron(chevron, s.spaceRootExpanded, p().textTertiary);
    RECT title{chevron.right + Scale(8), r.top, r.right - Scale(32), r.bottom};
    Text(s.spaceName, title, p().textSecondary, c.fonts.semibold, kTitleFlags);
  }

  void BookmarkRows() const {
    const auto& s = c.state;
    for (size_t i = 0; i < s.bookmarkRows.size(); ++i) {
      const SidebarCellRecord& row = s.bookmarkRows[i];
      if (!RectHasArea(row.visibleRect) || !RectVisible(dc, &row.layoutRect)) continue;
      const RECT& r = row.layoutRect;
      const bool selected = IsCellSelected(s, row);
      if (row.active) {
        Fill(r, Scale(6), p().raised);
      } else if (selected) {
        Fill(r, Scale(6), p().pressed);
      } else if (Hot(3, i)) {
        Fill(r, Scale(6), p().hover);
      }
      const int depth = std::clamp(row.depth + (s.spaceRootShown ? 1 : 0), 0, 8);
      const int left = std::min(r.left + depth * Scale(10), r.right - Scale(28));
      const RECT icon = IconBox(r, left + Scale(6));
      RECT text{icon.right + Scale(8), r.top, r.right - Scale(8), r.bottom};
      if (row.folder) {
        DrawSidebarFolderIcon(dc, icon, row.folderIcon, p().textSecondary, row.expanded);
      } else {
        Favicon(icon, row.favicon, row.title);
      }
      if (row.is_split()) {
        // Each further pane's icon another 24 DIP to the right.
        RECT more = icon;
        const SidebarPixels* favicons[3] = {&row.faviconB, nullptr, nullptr};
        for (size_t k = 0; k < row.panes.size() && k < 2; ++k) favicons[k + 1] = &row.panes[k].favicon;
        for (const SidebarPixels* favicon : favicons) {
          if (!favicon) break;
          OffsetRect(&more, Scale(24), 0);
          Favicon(more, *favicon, L"");
          text.left += Scale(24);
        }
      }
      if (row.surface != kSurfaceNone && row.surfaceBox.right > row.surfaceBox.left) {
        text.right = std::min<LONG>(text.right, row.surfaceBox.left - Scale(4));
      }
      Text(SplitRowLabel(row), text, row.open || row.folder ? p().text : p().textSecondary,
           c.fonts.regular, kTitleFlags);
      Badge(row.surfaceBox, row.surface, Hot(3, i), row.active ? p().raised : p().background,
            row.tabId, 20);
    }
  }

  void Separator() const {
    const RECT& r = c.rects.headerButtonRect;
    if (r.right <= r.left) return;
    const RECT& button = c.clearTabsButton;
    const bool shown = button.right > button.left;
    Line(r.left, (r.top + r.bottom) / 2, shown ? r.right - Scale(36) : r.right, p().divider);
    if (!shown) return;
    if (c.hot.kind == kClearTabsHotKind) Fill(button, Scale(4), p().hover);
    DrawTrashGlyph(dc, button, p().textSecondary, std::max(c.clearTabsPhase, 0.0));
  }

  void NewTabRow() const {
    const auto& s = c.state;
    const RECT& r = s.newTabRect;
    if (r.right <= r.left) return;
    if (s.newTabDivider) {
      Line(r.left, c.rects.newTabRowFollowsList ? r.top : r.bottom - Scale(1), r.right,
           p().divider);
    }
    if (c.hot.kind == 8) {
      RECT fill{r.left, r.top + Scale(2), r.right, r.bottom - Scale(2)};
      Fill(fill, Scale(6), p().hover);
    }
    const RECT glyph = IconBox(r, r.left + Scale(6));
    if (!DrawGlyph(dc, &glyph, L"\uE710", Scale(16), p().text)) {
      Text(L"+", glyph, p().text, c.fonts.bold, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    RECT title{glyph.right + Scale(8), r.top, r.right, r.bottom};
    Text(I18nString("sidebar.newTabRow.title"), title, p().text, c.fonts.regular,
         DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }

  void GroupHeaders() const {
    const auto& s = c.state;
    for (size_t i = 0; i < s.groupRows.size(); ++i) {
      const SidebarGroupHeader& group = s.groupRows[i];
      if (group.chip) continue;
      if (!group.collapsed && RectHasArea(group.run)) {
        Fill(group.run, Scale(8), p().hover);
      }
      if (!RectHasArea(group.headerRect)) continue;
      const RECT& r = group.headerRect;
      if (overview == group.groupId) Stroke(r, Scale(6), group.color, 1);
      const int cy = (r.top + r.bottom) / 2;
      RECT dot{r.left + Scale(10), cy - Scale(5), r.left + Scale(20), cy + Scale(5)};
      Round(dot, group.color);
      RECT text{dot.right + Scale(10), r.top, r.right - Scale(8), r.bottom};
      Text(group.label, text, p().textSecondary, c.fonts.semibold, kTitleFlags);
    }
  }

  void TabRows() const {
    const auto& s = c.state;
    for (size_t i = 0; i < s.tabRows.size(); ++i) {
      const SidebarListRow& row = s.tabRows[i];
      if (!RectHasArea(row.rowRect) || !RectVisible(dc, &row.rowRect)) continue;
      const RECT& r = row.rowRect;
      const bool active = RowShowsActive(row);
      const bool hot = Hot(1, i);
      if (active) {
        Fill(r, Scale(6), s.stripPresentation ? p().surface : p().raised);
        Stroke(r, Scale(6), p().border, 1);
      } else if (IsRowSelected(s, row)) {
        Fill(r, Scale(6), p().pressed);
      } else if (hot) {
        Fill(r, Scale(6), p().hover);
      }
      const bool surface = row.surface != kSurfaceNone && RectHasArea(row.surfaceBox);
      const int closeLeft = RectHasArea(row.closeBox) && hot && !surface
                                ? row.closeBox.left
                                : (surface ? row.surfaceBox.left : r.right - Scale(8));
      if (!row.is_split()) {
        Pane(r, row.favicon, row.title, row.unloaded, closeLeft);
      } else {
        const int n = row.pane_count();
        const int width = r.right - r.left;
        for (int k = 0; k < n; ++k) {
          const RECT pane{r.left + k * width / n, r.top, r.left + (k + 1) * width / n, r.bottom};
          if (k > 0) {
            RECT divider{pane.left, r.top + Scale(8), pane.left + 1, r.bottom - Scale(8)};
            FillSolidRect(dc, &divider, p().divider);
          }
          const int right = k + 1 == n ? std::min<int>(pane.right, closeLeft) : pane.right - Scale(4);
          if (k == 0) {
            Pane(pane, row.favicon, row.title, row.unloaded, right);
          } else if (k == 1) {
            Pane(pane, row.faviconB, row.titleB, false, right);
          } else {
            const SidebarListPane& more = row.panes[k - 2];
            Pane(pane, more.favicon, more.title, more.unloaded, right);
          }
        }
      }
      if (hot && !surface && RectHasArea(row.closeBox)) {
        Text(L"\u00D7", row.closeBox, p().textSecondary, c.fonts.bold,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      }
      const COLORREF under = active ? p().raised : (row.groupId.empty() ? p().background : p().hover);
      if (surface) Badge(row.surfaceBox, row.surface, hot, under, row.tabId, 20);
    }
  }

  void StripChips() const {
    for (const SidebarGroupHeader& group : c.state.groupRows) {
      if (!group.chip || !RectHasArea(group.headerRect)) continue;
      Fill(group.headerRect, Scale(8), group.color);
      if (overview == group.groupId) Stroke(group.headerRect, Scale(8), p().text, 1);
      Text(group.label, group.textRect, RGB(255, 255, 255), c.fonts.semibold, kTitleFlags);
      if (RectHasArea(group.countBox)) {
        Round(group.countBox, RGB(255, 255, 255));
        Text(std::to_wstring(group.memberCount), group.countBox, group.color, c.fonts.bold,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      }
      if (RectHasArea(group.run)) {
        RECT underline{group.run.left, group.run.bottom - Scale(2), group.run.right,
                       group.run.bottom};
        FillSolidRect(dc, &underline, group.color);
      }
    }
  }

  void Scrollbar(const RECT& track, int offset, int maximum, bool held) const {
    const double visibility = held ? 1.0 : c.scrollbarVisibility;
    if (visibility <= 0.0) return;
    const RECT thumb = SidebarScrollThumb(track, offset, maximum, c.dpi);
    if (thumb.right <= thumb.left) return;
    Fill(thumb, (thumb.right - thumb.left) / 2, SidebarScrollThumbColour(p(), visibility));
  }

  // The round button pointing at the active tab out of view.
  void ActiveArrow() const {
    const auto& s = c.state;
    if (s.activeArrowEdge == 0 || !RectHasArea(s.activeArrowRect)) return;
    const int cx = (s.activeArrowRect.left + s.activeArrowRect.right) / 2;
    const int cy = (s.activeArrowRect.top + s.activeArrowRect.bottom) / 2;
    const int d = Scale(24);
    const RECT circle{cx - d / 2, cy - d / 2, cx - d / 2 + d, cy - d / 2 + d};
    Round(circle, p().ink);
    auto contrast = [&](int channel) { return p().dark ? channel * 38 / 255 : channel / 5 + 204; };
    const COLORREF glyph = RGB(contrast(GetRValue(p().ink)), contrast(GetGValue(p().ink)),
                               contrast(GetBValue(p().ink)));
    if (!DrawGlyph(dc, &circle, s.activeArrowEdge < 0 ? L"\uE74A" : L"\uE74B", Scale(14), glyph)) {
      Chevron(circle, /*open=*/s.activeArrowEdge > 0, glyph);
    }
  }

  void FocusRing() const {
    const auto& s = c.state;
    if (!s.focusRingShown) return;
    RECT r = SidebarKeyRect(s, s.focusedKey);
    const bool pinned = std::any_of(s.pinnedCells.begin(), s.pinnedCells.end(),
                                    [&](const SidebarCellRecord& cell) {
                                      return cell.key == s.focusedKey;
                                    });
    if (!pinned && !s.stripPresentation) InflateRect(&r, 0, -Scale(2));
    if (r.right > r.left) Stroke(r, Scale(6), p().accent, Scale(2));
  }
};

}  // namespace

void DrawFaviconBitmap(HDC dc, const RECT& box, const SidebarPixels& favicon,
                       const std::wstring& title, COLORREF fallback, SidebarShapeCache* shapes) {
  if (box.right <= box.left || box.bottom <= box.top) return;
  if (!favicon.empty()) {
    // An image of the box's own size needs no scaling.
    const bool exact = favicon.width == box.right - box.left &&
                       favicon.height == box.bottom - box.top;
    if (exact ? BlendPixels(dc, &box, favicon.pixels.data(), favicon.width, favicon.height)
              : DrawPixelsScaled(dc, &box, favicon.pixels.data(), favicon.width,
                                 favicon.height)) {
      return;
    }
  }
  // No image (or no Direct2D): a round placeholder with the title's initial.
  if (shapes) {
    shapes->FillRoundRect(dc, box, std::min(box.right - box.left, box.bottom - box.top) / 2,
                          fallback);
  } else {
    FillEllipse(dc, &box, fallback);
  }
  if (title.empty()) return;
  RECT text = box;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  // A title that is an address shows its host's initial, not the scheme's.
  const size_t scheme = title.find(L"://");
  size_t at = scheme == std::wstring::npos ? 0 : scheme + 3;
  if (title.compare(at, 4, L"www.") == 0) at += 4;
  if (at >= title.size()) at = 0;
  const wchar_t initial[2] = {static_cast<wchar_t>(towupper(title[at])), 0};
  IxoDrawText(dc, initial, 1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

RECT SidebarKeyRect(const SidebarViewState& state, const SidebarItemKey& key) {
  for (const auto* list : {&state.pinnedCells, &state.bookmarkRows}) {
    for (const SidebarCellRecord& cell : *list) {
      if (cell.key == key) return cell.visibleRect;
    }
  }
  if (key.kind == SidebarItemKind::kSpace && state.spaceRootShown) return state.spaceRootRect;
  for (const SidebarGroupHeader& group : state.groupRows) {
    if (SidebarItemKey::Group(group.groupId) == key) return group.headerRect;
  }
  for (const SidebarListRow& row : state.tabRows) {
    if (row.key == key) return row.rowRect;
  }
  return RECT{};
}

void PaintSidebar(HDC dc, const SidebarPaintContext& c) {
  const SidebarLayoutRects& r = c.rects;
  if (!r.stripLayout && r.listRect.right <= r.listRect.left) return;
  const Painter painter{dc, c};
  const int upperHeight = r.upperViewport.bottom - r.upperViewport.top;
  const bool upperClip = !r.stripLayout && upperHeight > 0;
  int saved = 0;
  if (upperClip) {
    saved = SaveDC(dc);
    IntersectClipRect(dc, r.upperViewport.left, r.upperViewport.top, r.upperViewport.right,
                      r.upperViewport.bottom);
  }
  painter.PinnedCells();
  painter.SpaceRoot();
  painter.BookmarkRows();
  if (upperClip) {
    painter.Scrollbar(r.upperViewport, c.state.upperScroll, c.state.upperScrollLimit,
                      c.hot.kind == 2 || c.hot.kind == 3);
    RestoreDC(dc, saved);
  }
  painter.Separator();
  painter.NewTabRow();
  if (!r.stripLayout) {
    saved = SaveDC(dc);
    IntersectClipRect(dc, 0, r.tabAreaTop, r.listRect.right, c.state.listViewportBottom);
  }
  painter.GroupHeaders();
  painter.TabRows();
  if (!r.stripLayout) {
    RestoreDC(dc, saved);
    const RECT track{r.listRect.left, r.tabAreaTop, r.listRect.right, c.state.listViewportBottom};
    painter.Scrollbar(track, c.state.listScroll, c.state.listScrollLimit,
                      c.hot.kind == 1 || c.hot.kind == 5);
    if (!c.snapshotPass) painter.ActiveArrow();
  }
  painter.FocusRing();
  if (r.stripLayout) painter.StripChips();
}

}  // namespace ixo_client
