/*
 * Paints the sidebar, as a vertical column or as a horizontal strip, from state that is already
 * laid out. PaintSidebar wraps the device context and the paint context in one Painter and calls
 * its parts back to front, so a later call covers an earlier one and their order is part of the
 * picture. The rects come from the layout; the Painter adds drag, scroll and landing shifts and
 * skips much of what the clip, read once at the start, cannot show. A lifted item is left out of
 * its list unless the pass is a drag capture. Favicon images go through DrawFaviconBitmap, which
 * falls back step by step to a lettered disc.
 */
#include "ixo_sidebar_paint.h"

#include "ixo_app_icon.h"
#include "ixo_builtin_icons.h"
#include "ixo_emoji.h"
#include "ixo_glyphs.h"
#include "ixo_group_overview.h"
#include "ixo_i18n.h"
#include "ixo_shapes.h"
#include "ixo_sidebar_badges.h"
#include "ixo_sidebar_cell_icons.h"
#include "ixo_sidebar_focus.h"
#include "ixo_sidebar_geometry.h"
#include "ixo_sidebar_input.h"
#include "ixo_sidebar_scrolling.h"
#include "ixo_sidebar_selection.h"
#include "ixo_sidebar_snapshot_json.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_trash_glyph.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ixo_client {
namespace {

// DT_NOPREFIX keeps an ampersand in a page title from turning into an underlined mnemonic, and
// DT_VCENTER takes effect only together with DT_SINGLELINE.
constexpr UINT kTitleFlags = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
constexpr UINT kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
// Hot indices of the shell buttons the strip paints.
constexpr int kShellButtonHotKind = 7;
// OverflowButtons matches these two indices only together with hot kind 7; the same number under
// another kind is a position in a list.
constexpr int kStripOverflowHot = 21;
constexpr int kPinnedOverflowHot = 23;

// Directions of the drawn arrowheads that stand in for missing icon glyphs.
enum class Point { kDown, kRight, kLeft, kUp };

// Per channel (a * x + b * y) / d.
COLORREF Mix(COLORREF x, int a, COLORREF y, int b, int d) {
  // The weights are expected to satisfy a + b <= d, which keeps a channel within 255; beyond that
  // RGB would cut it to a byte. Division truncates: Mix(fill, 49, ink, 2, 51) with a fill channel
  // of 255 and an ink channel of 0 gives 12495 / 51 = 245.
  return RGB((a * GetRValue(x) + b * GetRValue(y)) / d, (a * GetGValue(x) + b * GetGValue(y)) / d,
             (a * GetBValue(x) + b * GetBValue(y)) / d);
}

// Text between the background and the full text colour.
COLORREF DimText(const IxoPalette& palette) {
  // Goes 55 percent of the way from background to text. Adding 0.5 before the cast rounds to the
  // nearest value, which works because the result lies between two channels and so is not
  // negative: background 255 and text 0 give 255 - 140.25 + 0.5, cut to 115.
  auto channel = [](int back, int text) {
    return static_cast<int>(back + 0.55 * (text - back) + 0.5);
  };
  const COLORREF b = palette.background;
  const COLORREF t = palette.text;
  return RGB(channel(GetRValue(b), GetRValue(t)), channel(GetGValue(b), GetGValue(t)),
             channel(GetBValue(b), GetBValue(t)));
}

// The outline of a raised fill on a dark palette: raised mixed with white.
COLORREF RaisedOutline(const IxoPalette& palette) {
  // The weights 204 and 51 add up to the divisor 255, so this is four fifths of the raised fill
  // and one fifth white. A raised channel of 40 becomes (8160 + 13005) / 255 = 83.
  return Mix(palette.raised, 204, RGB(255, 255, 255), 51, 255);
}

// Narrows a DC's clip to a rectangle and puts the clip back after. Only the
// clip: a saved DC's restore selects its font again, which Wine realizes anew.
class ScopedClip {
 public:
  // GetClipRgn copies into a region that must exist already, hence the empty one created first. It
  // returns 1 only when the DC has a clip region of its own; for 0 (none) or -1 (failure) had_
  // stays false, and the destructor then removes the clip instead of selecting a region.
  ScopedClip(HDC dc, const RECT& r) : dc_(dc), before_(CreateRectRgn(0, 0, 0, 0)) {
    had_ = before_ && GetClipRgn(dc_, before_) == 1;
    IntersectClipRect(dc_, r.left, r.top, r.right, r.bottom);
  }
  // Selecting a null region takes the clip away, which is how the DC was when had_ is false.
  // SelectClipRgn works on a copy, so the region still belongs to this object and has to be
  // deleted here.
  ~ScopedClip() {
    SelectClipRgn(dc_, had_ ? before_ : nullptr);
    if (before_) DeleteObject(before_);
  }
  // A copy would restore the clip a second time and delete the same region twice.
  ScopedClip(const ScopedClip&) = delete;
  ScopedClip& operator=(const ScopedClip&) = delete;

 private:
  HDC dc_;
  HRGN before_;
  bool had_ = false;
};

// Lives for one paint. It keeps the paint context by reference, so the context must outlive it.
// The members are initialised in the order they stand, and the clip is read through dc, so dc must
// stay declared before clip. The methods are const: they change the device context, not the
// painter.
struct Painter {
  HDC dc;
  const SidebarPaintContext& c;
  // The group whose overview is open gets an outline.
  std::string overview = OpenGroupOverviewGroupId();
  // What the paint may touch, read once: a repaint of one row then passes
  // over the other rows without asking the DC about each.
  RECT clip = ClipBoxOf(dc);
  static RECT ClipBoxOf(HDC dc) {
    RECT box{};
    return GetClipBox(dc, &box) == NULLREGION ? RECT{} : box;
  }
  // Whether `r`, in the DC's coordinates as the paint began, meets the clip.
  bool Shows(const RECT& r) const {
    // Edges are half open, so rectangles that merely touch do not meet, and an empty one does not
    // show. The clip box is a value taken at the start and does not follow a later shift of the
    // viewport origin; GroupHeaders, which runs under such a shift, therefore makes no use of this
    // test.
    return r.left < clip.right && clip.left < r.right && r.top < clip.bottom &&
           clip.top < r.bottom && r.left < r.right && r.top < r.bottom;
  }
  // Whether `r`, a row of the upper region, shows: its rows are drawn inside
  // its viewport (reaching a drag's band further down), so a row the
  // viewport cuts off meets the clip only with what it shows.
  bool ShowsInUpper(const RECT& r) const {
    // Without an upper viewport, or in the strip, PaintSidebar sets no region clip and the plain
    // test is enough. Otherwise the row is cut first: with a viewport ending at 300 and no drag, a
    // row from 290 to 330 counts as 290 to 300, so a repaint starting at 310 skips it although the
    // full row would meet the clip.
    const SidebarLayoutRects& rects = c.rects;
    const RECT& port = rects.upperViewport;
    if (rects.stripLayout || port.bottom <= port.top) return Shows(r);
    const RECT drawn{std::max(r.left, port.left), std::max(r.top, port.top),
                     std::min(r.right, port.right),
                     std::min<LONG>(r.bottom, port.bottom + c.drag.bandOffset)};
    return Shows(drawn);
  }
  int Scale(int dip) const { return SidebarScale(dip, c.dpi); }
  const IxoPalette& p() const { return c.palette; }
  // The kinds passed here are 1 for a tab row, 2 for a pinned tile, 3 for a bookmark row and 5 for
  // a group header or chip; the index counts within that kind's list. A negative hot index matches
  // nothing.
  bool Hot(int kind, size_t index) const {
    return c.hot.kind == kind && c.hot.index == static_cast<int>(index);
  }
  bool Lifted(int kind, size_t index) const {
    return c.drag.active && c.drag.liftedKind == kind &&
           c.drag.liftedIndex == static_cast<int>(index);
  }
  // Paints the list in order; the lifted item only in a capture pass, last.
  template <typename PaintOne>
  void InListOrder(int kind, size_t first, size_t end, const PaintOne& paint) const {
    // Lifted can match one index at most, so a single integer is enough to hold it back. In an
    // ordinary pass its place stays unpainted here. An item outside [first, end) is not found, so
    // even a capture pass does not paint it.
    int lifted = -1;
    for (size_t i = first; i < end; ++i) {
      if (Lifted(kind, i)) {
        lifted = static_cast<int>(i);
        continue;
      }
      paint(i, false);
    }
    if (lifted >= 0 && c.drag.capture) paint(static_cast<size_t>(lifted), true);
  }

  // The box is taken by value because the drawing call wants a writable rectangle. A null font
  // means the font already selected in the DC, so titles drawn that way depend on what the caller
  // of PaintSidebar has selected. Empty text or a box without width returns before the DC is
  // touched, which lets callers narrow a title box without checking it.
  void Text(const std::wstring& text, RECT box, COLORREF colour, HFONT font, UINT flags) const {
    if (box.right <= box.left || text.empty()) return;
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &box, flags);
    if (old) SelectObject(dc, old);
  }

  // The shape cache is optional: with one, Fill and Stroke go through it, otherwise they call the
  // free drawing functions with the same radius and colour.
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
  // The thickness is kept to at least one pixel, so a line does not vanish where the scaled DIP
  // rounds to zero. The clip test is made here, so callers need none for the line.
  void Line(int left, int top, int right, COLORREF colour) const {
    RECT line{left, top, right, top + std::max(1, Scale(1))};
    if (Shows(line)) FillSolidRect(dc, &line, colour);
  }

  RECT IconBox(const RECT& row, int left) const {
    const int cy = (row.top + row.bottom) / 2;
    return RECT{left, cy - Scale(8), left + Scale(16), cy + Scale(8)};
  }

  // One pane of a row: favicon and title, dimmed when the row is unloaded.
  void Pane(const RECT& pane, const SidebarPixels& favicon, const std::wstring& title,
            const SidebarListRow& row, COLORREF under, int right, const RECT& mute,
            bool muted, const IxoPalette& palette) const {
    // A 14 px icon centred in the 16 px column the title aligns to.
    const RECT column = IconBox(pane, pane.left + Scale(6));
    // Half of what the icon leaves free in its column: when the two sizes scale to 16 and 14
    // pixels, the icon starts 1 pixel in. The title is placed from the column's right edge, so
    // titles line up whatever the icon's size.
    const int inset = (Scale(16) - Scale(14)) / 2;
    const int cy = (pane.top + pane.bottom) / 2;
    const RECT icon{column.left + inset, cy - Scale(14) / 2, column.left + inset + Scale(14),
                    cy - Scale(14) / 2 + Scale(14)};
    // The title dims for an unloaded, inactive row in every case, while the icon fades only if
    // dimUnloaded is set as well, because IconAlpha asks for that too.
    const bool dimmed = row.unloaded && !row.active;
    // The app icon stands in only for an internal page without a favicon, and only if its buffer
    // holds exactly 256 x 256 x 4 = 262144 bytes. Drawing it is the last operand of the test
    // below, so it is not tried before the other conditions hold, and a failed draw still ends in
    // PaneIcon.
    const std::vector<uint8_t>& app = AppIconPixels256();
    if (!favicon.empty() || !row.internalPage || app.size() != 256u * 256u * 4u ||
        !DrawPixelsScaled(dc, &icon, app.data(), 256, 256)) {
      PaneIcon(icon, favicon, title, under, IconAlpha(row.unloaded, row.active),
               palette.textSecondary);
    }
    RECT text{column.right + Scale(8), pane.top, right, pane.bottom};
    // A speaker takes the place directly after the icon column and pushes the title right. If that
    // leaves no width, Text draws nothing.
    if (RectHasArea(mute)) {
      AudioGlyph(mute, muted, palette.textSecondary);
      text.left = mute.right + Scale(4);
    }
    Text(title, text, dimmed ? palette.textSecondary : palette.text, nullptr, kTitleFlags);
  }

  void Badge(const RECT& box, int kind, bool hot, COLORREF under, int tabId, int size) const {
    if (kind == kSurfaceNone || box.right <= box.left) return;
    SidebarPixels favicon;
    // The image is looked up for a peek badge alone. When the lookup answers false the image is
    // reset, so that whatever the callback may have written does not reach the badge. The badge
    // gets a pointer to this local, valid for the length of the call.
    if (kind == kSurfacePeek && c.surfaceFavicon && !c.surfaceFavicon(tabId, &favicon)) {
      favicon = SidebarPixels{};
    }
    // badgeHovered is one flag for the whole paint; joining it with the row's own hot state keeps
    // the hover look to the row under the pointer.
    PaintSurfaceBadge(dc, box, SidebarBadge{kind, hot && c.badgeHovered, under, &favicon, size},
                      c.badgePalette ? *c.badgePalette : p(), c.dpi, c.shapes);
  }

  // #FFFFFF on dark palettes, else #000000, whatever the palette's ink.
  COLORREF PassInk() const { return p().dark ? RGB(255, 255, 255) : RGB(0, 0, 0); }
  // A straight blend: t = 0 gives `from`, t = 1 gives `to`. With t between them the sum is not
  // negative, so adding 0.5 rounds to nearest; from 240 towards 0 at 0.6 is 96.5, cut to 96.
  static COLORREF Toward(COLORREF from, COLORREF to, double t) {
    auto channel = [t](int a, int b) { return static_cast<int>(a + (b - a) * t + 0.5); };
    return RGB(channel(GetRValue(from), GetRValue(to)), channel(GetGValue(from), GetGValue(to)),
               channel(GetBValue(from), GetBValue(to)));
  }
  // Three conditions together fade an icon: the pane is unloaded, its item is not active, and the
  // context asks for dimming. Callers also compare the result with 1.0 to learn whether a pane is
  // dimmed.
  float IconAlpha(bool unloaded, bool active) const {
    return unloaded && !active && c.dimUnloaded ? 0.3f : 1.0f;
  }
  // The pixel size of glyphs drawn as text in the icon font; 0 without one.
  int IconFontSize() const {
    LOGFONTW font{};
    if (!c.fonts.icon || !GetObjectW(c.fonts.icon, sizeof(font), &font)) return 0;
    return std::abs(font.lfHeight);
  }
  // A pane's favicon over `under`; the globe without pixels (Wine has no
  // icon font: the lettered placeholder then).
  void PaneIcon(const RECT& box, const SidebarPixels& favicon, const std::wstring& title,
                COLORREF under, float alpha) const {
    PaneIcon(box, favicon, title, under, alpha, p().textSecondary);
  }
  void PaneIcon(const RECT& box, const SidebarPixels& favicon, const std::wstring& title,
                COLORREF under, float alpha, COLORREF secondary) const {
    // Without an image the globe glyph is tried first. If that fails, DrawFaviconBitmap gets the
    // empty image and paints its lettered disc, with the background sampled from the DC instead of
    // taken from `under`.
    if (favicon.empty()) {
      const int size = IconFontSize();
      if (size <= 0 || !DrawGlyph(dc, &box, L"\uE774", size, secondary)) {
        DrawFaviconBitmap(dc, box, favicon, title, secondary,
                          SampleBackgroundColor(dc, &box, /*centre=*/false), c.shapes);
      }
      return;
    }
    // The image is handed on as a bare pointer with a width and a height, so a pixel count that
    // disagrees with them must stop here; the pane then shows no icon at all. The cast makes the
    // multiplication run in size_t instead of int.
    if (favicon.pixels.size() != static_cast<size_t>(favicon.width) * favicon.height) return;
    DrawFaviconBitmap(dc, box, favicon, title, secondary, under, c.shapes, alpha);
  }
  // The bar under the icon of an open item that is not the active one.
  void OpenBar(const RECT& icon, int cx, COLORREF base, bool dimmed, int gapDip) const {
    const int width = Scale(8);
    const int top = icon.bottom + Scale(gapDip);
    const RECT bar{cx - width / 2, top, cx - width / 2 + width, top + Scale(2)};
    // The bar's colour is its background moved towards white or black: 60 percent for a loaded
    // item, 18 percent for a dimmed one. The radius stays at least 1 where half the scaled height
    // would round to zero.
    Fill(bar, std::max(1, Scale(2) / 2), Toward(base, PassInk(), dimmed ? 0.18 : 0.6));
  }
  // A pinned item's own icon in place of its favicon.
  bool IconRefGlyph(const SidebarCellRecord& cell, const RECT& box) const {
    // False means that nothing was drawn and tells PinnedCell to go on to the favicon or the
    // initial. The text is tried as a cropped glyph first and as an emoji only if that fails.
    if (cell.folderIcon.empty()) return false;
    const std::wstring text = Utf8ToWide(IconRefText(cell.folderIcon));
    if (text.empty()) return false;
    const int size = box.bottom - box.top;
    return DrawCroppedGlyph(dc, box, text, size, p().text) ||
           DrawEmoji(dc, &box, text, size, p().text);
  }

  void PinnedCells() const {
    InListOrder(2, 0, c.state.pinnedCells.size(),
                [this](size_t i, bool lifted) { PinnedCell(i, lifted); });
  }

  void PinnedCell(size_t i, bool lifted) const {
    const auto& s = c.state;
    const bool strip = s.stripPresentation;
    const SidebarCellRecord& cell = s.pinnedCells[i];
    // Culled by the clip alone: a drag that opens the grid reaches the clip
    // below the region, where tiles hidden before come into sight.
    if (!ShowsInUpper(cell.layoutRect)) return;
    const RECT& r = cell.layoutRect;
    // The first state that applies wins: lifted, active, hot, then the resting fill. The same
    // colour is passed on as the background of the icons, the open bar and the badge, so they
    // blend into what is really behind them.
    const COLORREF fill = lifted        ? p().pressed
                          : cell.active ? p().raised
                          : Hot(2, i)   ? p().pressed
                                        : p().hover;
    Fill(r, Scale(6), fill);
    // The raised fill alone can match a light sidebar: the outline marks it.
    if (lifted || (cell.active && !p().dark)) Stroke(r, Scale(6), p().border, 1);
    const bool dimA = IconAlpha(cell.unloaded, cell.active) < 1.0f;
    const bool dimB = IconAlpha(cell.unloadedB, cell.active) < 1.0f;
    // A saved split shows each pane's icon in one row.
    const int panes = cell.is_split() ? 2 + static_cast<int>(cell.panes.size()) : 1;
    // The code below relies on at least one box coming back, and on no more boxes than panes asked
    // for. A split of four panes has two entries in cell.panes, so boxes 2 and 3 read entries 0
    // and 1; a fifth box would read past them.
    const std::vector<RECT> boxes = PinnedTileIconBoxes(r, panes, strip, c.dpi);
    if (boxes.size() > 1) {
      PaneIcon(boxes[0], cell.favicon, cell.title, fill, dimA ? 0.3f : 1.0f);
      PaneIcon(boxes[1], cell.faviconB, cell.titleB, fill, dimB ? 0.3f : 1.0f);
      for (size_t k = 2; k < boxes.size(); ++k) {
        const SidebarCellPane& pane = cell.panes[k - 2];
        PaneIcon(boxes[k], pane.favicon, pane.title, fill,
                 IconAlpha(pane.unloaded, cell.active));
      }
    } else if (!IconRefGlyph(cell, boxes[0])) {
      if (!cell.favicon.empty()) {
        PaneIcon(boxes[0], cell.favicon, cell.title, fill, dimA ? 0.3f : 1.0f);
      } else {
        // The first character, both halves of a surrogate pair.
        const size_t length =
            cell.title.size() > 1 && IS_HIGH_SURROGATE(cell.title[0]) ? 2 : 1;
        const std::wstring initial = cell.title.empty() ? L"?" : cell.title.substr(0, length);
        Text(initial, r, p().text, nullptr, kCentred);
      }
    }
    // The bar is centred on the tile and not on the first icon, so under a split it sits in the
    // middle of the row of icons. It is drawn faint as soon as either of the first two panes is
    // dimmed.
    if (c.openIndicators && cell.open && !cell.active) {
      OpenBar(boxes[0], (r.left + r.right) / 2, fill, dimA || dimB, strip ? 2 : 3);
    }
    SiteDot(cell, r);
    Badge(cell.surfaceBox, cell.surface, Hot(2, i) && !lifted, fill, cell.tabId, 18);
  }

  // Shares its name with the GDI function, which is why the call inside is written with the global
  // scope. The pen has the brush's colour, so the outline adds the edge pixels that a fill alone
  // leaves out.
  void Polygon(const POINT* points, int count, COLORREF colour) const {
    HBRUSH brush = CreateSolidBrush(colour);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    ::Polygon(dc, points, count);
    // The old pen and brush must go back first, since GDI does not delete an object properly while
    // it is selected into a DC.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }

  // A small filled triangle pointing the given way.
  void Arrowhead(const RECT& box, Point to, COLORREF colour) const {
    // The tip reaches one pixel further than the base is set back. With the centre at (10, 10) and
    // h = 4, pointing down gives (6, 8), (14, 8) and (10, 13).
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    const int h = Scale(4);
    POINT points[3];
    switch (to) {
      case Point::kDown: points[0] = {cx - h, cy - h / 2}; points[1] = {cx + h, cy - h / 2};
                         points[2] = {cx, cy + h / 2 + 1}; break;
      case Point::kUp: points[0] = {cx - h, cy + h / 2}; points[1] = {cx + h, cy + h / 2};
                       points[2] = {cx, cy - h / 2 - 1}; break;
      case Point::kRight: points[0] = {cx - h / 2, cy - h}; points[1] = {cx - h / 2, cy + h};
                          points[2] = {cx + h / 2 + 1, cy}; break;
      case Point::kLeft: points[0] = {cx + h / 2, cy - h}; points[1] = {cx + h / 2, cy + h};
                         points[2] = {cx - h / 2 - 1, cy}; break;
    }
    Polygon(points, 3, colour);
  }
  void Chevron(const RECT& box, bool open, COLORREF colour) const {
    Arrowhead(box, open ? Point::kDown : Point::kRight, colour);
  }
  // An icon-font chevron; where the font is missing (Wine has none), an
  // arrowhead pointing the same way.
  void ChevronGlyph(const RECT& box, const wchar_t* code, int size, Point to, COLORREF colour) const {
    if (size <= 0 || !DrawGlyph(dc, &box, code, size, colour)) Arrowhead(box, to, colour);
  }

  // The speaker of a pane playing sound (U+E767), crossed out when muted
  // (U+E74F); drawn from shapes where the icon font is missing.
  void AudioGlyph(const RECT& box, bool muted, COLORREF colour) const {
    if (DrawGlyph(dc, &box, muted ? L"\uE74F" : L"\uE767", Scale(12), colour)) return;
    // The shapes are built from the unit u. With u = 2 the body runs from cx - 4 to cx, and the
    // cone opens from 2 pixels above and below the middle to 6 at cx + 4. The sound waves or the
    // cross reach further right than the body does left, so the centre is moved left first.
    const int cx = (box.left + box.right) / 2 - Scale(2);
    const int cy = (box.top + box.bottom) / 2;
    const int u = std::max(1, Scale(2));
    const RECT body{cx - 2 * u, cy - u, cx, cy + u};
    FillSolidRect(dc, &body, colour);
    const POINT cone[4] = {{cx, cy - u}, {cx + 2 * u, cy - 3 * u}, {cx + 2 * u, cy + 3 * u},
                           {cx, cy + u}};
    Polygon(cone, 4, colour);
    if (muted) {
      const RECT cross{cx + 3 * u, cy - 2 * u, cx + 7 * u, cy + 2 * u};
      FillRotatedCapsule(dc, &cross, std::max(1, u / 2 + 1), 45.0, colour);
      FillRotatedCapsule(dc, &cross, std::max(1, u / 2 + 1), -45.0, colour);
    } else {
      const RECT wave{cx + 3 * u, cy - 2 * u, cx + 3 * u + std::max(1, u / 2 + 1), cy + 2 * u};
      FillSolidRect(dc, &wave, colour);
      const RECT outer{cx + 5 * u, cy - 3 * u, cx + 5 * u + std::max(1, u / 2 + 1), cy + 3 * u};
      FillSolidRect(dc, &outer, colour);
    }
  }

  // A tile of a site with news for the user carries a red dot at its corner.
  void SiteDot(const SidebarCellRecord& cell, const RECT& tile) const {
    // A split tile holds several pages, so one address cannot speak for it and it gets no dot. The
    // callback is optional and is tested before it is called.
    if (cell.is_split() || cell.url.empty() || !c.siteActivityKind) return;
    const int kind = c.siteActivityKind(cell.url);
    if (kind != 1 && kind != 4) return;
    const bool strip = c.state.stripPresentation;
    const int d = Scale(strip ? 4 : 6);
    const int inset = Scale(strip ? 3 : 6);
    // Measured inwards from the bottom right corner. In the grid with 6 pixel steps, a tile ending
    // at (100, 100) has its dot from 88 to 94 both ways.
    const RECT dot{tile.right - inset - d, tile.bottom - inset - d, tile.right - inset,
                   tile.bottom - inset};
    FillEllipse(dc, &dot, p().dark ? RGB(0xFF, 0x45, 0x3A) : RGB(0xFF, 0x3B, 0x30));
  }

  // While something is dragged, an empty pinned grid invites the drop.
  void EmptyPinnedHint() const {
    const RECT& area = c.rects.pinnedArea;
    if (!c.drag.active || c.rects.stripLayout || !c.state.pinnedCells.empty() ||
        area.bottom <= area.top) {
      return;
    }
    // The area is in content coordinates, so the scroll offset is taken off. The drag's band
    // offset is not added here, whereas BookmarkDropHint adds it.
    RECT r = area;
    OffsetRect(&r, 0, -c.state.upperScroll);
    InflateRect(&r, -Scale(16), -Scale(8));
    PaintHintTile(dc, r, c.drag.band == 2, L"\uE734", 28,
                  I18nString("sidebar.pinnedTabs.emptyHint"), /*stacked=*/true, p(), c.dpi,
                  nullptr);
  }

  // Likewise an empty bookmark section.
  void BookmarkDropHint() const {
    // The test asks the model's bookmark rows and not the laid-out list, so the hint depends on
    // there being no bookmarks and not on what happens to be laid out.
    const RECT& area = c.rects.bookmarkArea;
    if (!c.drag.active || c.rects.stripLayout || !c.state.model.bookmarkRows.empty() ||
        area.bottom <= area.top) {
      return;
    }
    RECT r = area;
    OffsetRect(&r, 0, c.drag.bandOffset - c.state.upperScroll);
    r.top += Scale(2);
    // The tile has the height of a 36 DIP row less 2 DIP at either end, however tall the empty
    // area is.
    r.bottom = r.top + Scale(36) - 2 * Scale(2);
    PaintHintTile(dc, r, c.drag.band == 3, L"\uE8A4", 16,
                  I18nString("sidebar.bookmarks.dropHint"), /*stacked=*/false, p(), c.dpi,
                  nullptr);
  }

  // The folder a drop would enter, with its open contents, is outlined.
  void DropFolderHighlight() const {
    const auto& rows = c.state.bookmarkRows;
    if (!c.drag.active || c.drag.folderGuid.empty()) return;
    // Finds the folder by its guid, then takes in the rows after it as long as they are deeper,
    // which relies on children following their parent directly. With depths 0, 1, 2, 1, 0 and the
    // folder first, the first four rows are covered and the fifth ends the walk. PaintSidebar
    // calls this before BookmarkRows, so the outline lies behind the rows.
    int depth = 0;
    int last = -1;
    RECT area{};
    for (size_t i = 0; i < rows.size(); ++i) {
      const SidebarCellRecord& row = rows[i];
      if (last < 0) {
        if (!row.folder || row.guid != c.drag.folderGuid) continue;
        depth = row.depth;
        area = row.layoutRect;
        last = static_cast<int>(i);
        continue;
      }
      if (row.depth <= depth) break;
      UnionRect(&area, &area, &row.layoutRect);
      last = static_cast<int>(i);
    }
    if (last < 0) return;
    // A drop gap directly after the last covered row belongs to the folder as well, so the outline
    // grows to take in its 38 DIP.
    if (c.drag.gapIndex == last + 1) area.bottom += Scale(38);
    area.top += Scale(2);
    area.bottom -= Scale(2);
    // The indent follows the rule of BookmarkRow so that the outline lines up with the folder's
    // row: one extra level when the space root is shown, held to 0 to 8, at 10 DIP a level. A
    // folder at depth 2 under a shown root starts 30 DIP in. At least 16 DIP of width is kept.
    const int level = std::min(std::max(depth + (c.state.spaceRootShown ? 1 : 0), 0), 8);
    area.left = std::min<LONG>(area.right - Scale(16), area.left + level * Scale(10));
    Fill(area, Scale(6), p().pressed);
    Stroke(area, Scale(6), p().accent, 1);
  }

  void SpaceRoot() const {
    const auto& s = c.state;
    // Two rects with separate jobs: spaceRootRect says whether there is anything to show, while
    // the layout rect below gives the place to draw, with the upper region's clip cutting off what
    // does not fit.
    if (!s.spaceRootShown || !RectHasArea(s.spaceRootRect)) return;
    RECT r = s.spaceRootLayoutRect;
    if (!Shows(r)) return;
    r.top += Scale(2);
    r.bottom -= Scale(2);
    const bool holdsActive = !s.spaceRootExpanded && s.collapsedRootHoldsActive;
    // The row is hot under the pointer and while it anchors the open folder
    // preview, which names it without an index.
    const bool hot = c.hot.kind == kSidebarElementRootRow;
    // Being the drop target outranks holding the active tab, which outranks hovering. A collapsed
    // root that hides the active tab therefore looks the same with the pointer over it, apart from
    // its more button.
    if (c.drag.active && c.drag.intoSpaceRoot) {
      Fill(r, Scale(6), p().pressed);
      Stroke(r, Scale(6), p().accent, 1);
    } else if (holdsActive) {
      Fill(r, Scale(6), p().pressed);
    } else if (hot) {
      Fill(r, Scale(6), p().hover);
    }
    const COLORREF label = holdsActive ? p().text : DimText(p());
    const int cy = (r.top + r.bottom) / 2;
    const int left = r.left + Scale(6) + (Scale(16) - Scale(10)) / 2;
    const RECT chevron{left, cy - Scale(10) / 2, left + Scale(10), cy - Scale(10) / 2 + Scale(10)};
    ChevronGlyph(chevron, s.spaceRootExpanded ? L"\uE70D" : L"\uE76C", Scale(10),
                 s.spaceRootExpanded ? Point::kDown : Point::kRight, label);
    RECT title{r.left + Scale(6) + Scale(16) + Scale(8), r.top, r.right - Scale(8), r.bottom};
    const RECT& more = s.spaceRootMoreRect;
    // A pressed button stays visible after the pointer has left the row, and a drag hides it. The
    // title is shortened only while the button is drawn.
    if (!c.drag.active && RectHasArea(more) && (s.spaceRootMorePressed || hot)) {
      if (s.spaceRootMorePressed) Fill(more, Scale(6), p().pressed);
      DrawGlyph(dc, &more, L"\uE712", Scale(14), DimText(p()));
      title.right = more.left - Scale(4);
    }
    Text(s.spaceName, title, label, nullptr, kTitleFlags);
  }

  // The fill of a bookmark or vertical tab row by its state.
  void RowFill(const RECT& r, bool lifted, bool active, bool selected, bool hot) const {
    // One fill at most, the first that applies: lifted, active, selected, hot. Hovering a selected
    // or active row changes nothing here, and a row in none of these states is left to its
    // background.
    if (lifted) {
      Fill(r, Scale(6), p().pressed);
      Stroke(r, Scale(6), p().border, 1);
    } else if (active) {
      Fill(r, Scale(6), p().raised);
      // On a light sidebar the raised fill alone can match the background.
      Stroke(r, Scale(6), p().dark ? RaisedOutline(p()) : p().border, 1);
    } else if (selected) {
      Fill(r, Scale(6), p().pressed);
    } else if (hot) {
      Fill(r, Scale(6), p().hover);
    }
  }

  void BookmarkRows() const {
    // The span limits the walk to the rows in view, yet the indices stay those of the full list,
    // which the hot and lifted comparisons depend on.
    const auto [first, end] = c.state.bookmarkRowsShown.Span(c.state.bookmarkRows);
    InListOrder(3, first, end, [this](size_t i, bool lifted) { BookmarkRow(i, lifted); });
  }

  // Works from left to right with two running positions: `icon` for the next picture and
  // `text.left` for the title, which moves right as further icons, speakers and the slash take
  // their room. The right end is then set by the folder's chevron, the badge and the close button
  // in turn, the last one that applies winning.
  void BookmarkRow(size_t i, bool lifted) const {
    const auto& s = c.state;
    const SidebarCellRecord& row = s.bookmarkRows[i];
    if (!RectHasArea(row.visibleRect) || !ShowsInUpper(row.layoutRect)) return;
    // Inset at top and bottom and indented by its depth.
    RECT r = row.layoutRect;
    r.top += Scale(2);
    r.bottom -= Scale(2);
    const int depth = std::clamp(row.depth + (s.spaceRootShown ? 1 : 0), 0, 8);
    // Leaves at least 28 DIP of the row, so a deep indent in a narrow sidebar does not turn the
    // rectangle inside out.
    r.left = std::min<LONG>(r.right - (Scale(16) + Scale(12)), r.left + depth * Scale(10));
    const bool selected = IsCellSelected(s, row);
    const bool hot = Hot(3, i) && !lifted;
    RowFill(r, lifted, row.active, selected, hot);
    const COLORREF base = row.active ? p().raised : (selected ? p().pressed : p().background);
    const bool dimA = IconAlpha(row.unloaded, row.active) < 1.0f;
    const bool dimB = IconAlpha(row.unloadedB, row.active) < 1.0f;
    const int m = (r.top + r.bottom) / 2;
    // A folder's icon is a 16 DIP square; any other row's a 14 DIP one
    // centred in that column.
    const int side = Scale(row.folder ? 16 : 14);
    const int iconLeft = row.folder ? r.left + Scale(6)
                                    : r.left + Scale(6) + (Scale(16) - Scale(14)) / 2;
    RECT icon{iconLeft, m - side / 2, iconLeft + side, m - side / 2 + side};
    // Kept because `icon` moves on for speakers and further panes, while the open bar belongs
    // under the first icon.
    const RECT firstIcon = icon;
    RECT text{r.left + Scale(6) + Scale(16) + Scale(8), r.top, r.right, r.bottom};
    if (row.folder) {
      DrawSidebarFolderIcon(dc, icon, row.folderIcon, p().textSecondary, row.expanded);
    } else {
      PaneIcon(icon, row.favicon, row.title, base, dimA ? 0.3f : 1.0f);
    }
    // A pane playing sound shows its speaker after its icon; what follows
    // moves right to make room.
    auto audio = [&](int pane) {
      if (!RectHasArea(row.muteBoxes[pane])) return;
      AudioGlyph(row.muteBoxes[pane], row.audio[pane] == kAudioMuted, p().textSecondary);
      OffsetRect(&icon, Scale(20) + Scale(4), 0);
      text.left += Scale(20) + Scale(4);
    };
    // Must run before the second pane's icon is placed, so that the icon lands after the speaker.
    // In a two-pane row whose first pane plays sound, the title moves 24 DIP for the speaker and
    // 24 DIP for the second icon, 48 in all.
    audio(0);
    if (row.is_split()) {
      // Each further pane's icon another 24 DIP to the right.
      OffsetRect(&icon, Scale(24), 0);
      PaneIcon(icon, row.faviconB, row.titleB, base, dimB ? 0.3f : 1.0f);
      text.left += Scale(24);
      audio(1);
      for (const SidebarCellPane& pane : row.panes) {
        OffsetRect(&icon, Scale(24), 0);
        PaneIcon(icon, pane.favicon, pane.title, base, IconAlpha(pane.unloaded, row.active));
        text.left += Scale(24);
      }
    }
    if (row.navigated) {
      // The live tab shows another page than the bookmark.
      const int x = text.left - Scale(3) / 2;
      const RECT slash{x - Scale(4), m - Scale(7), x + Scale(4), m + Scale(7)};
      FillRotatedCapsule(dc, &slash, std::max(1, Scale(2)), 15.0, p().textTertiary);
      text.left += Scale(6);
    }
    if (c.openIndicators && !row.folder && row.open && !row.active) {
      OpenBar(firstIcon, (firstIcon.left + firstIcon.right) / 2, base, dimA || dimB, 3);
    }
    if (row.folder) {
      const RECT chevron{r.right - Scale(12) - Scale(10), m - Scale(12) / 2, r.right - Scale(10),
                         m - Scale(12) / 2 + Scale(12)};
      ChevronGlyph(chevron, row.expanded ? L"\uE70D" : L"\uE76C", Scale(12),
                   row.expanded ? Point::kDown : Point::kRight, p().textTertiary);
      text.right = chevron.left - Scale(4);
    }
    // The close button, when shown, sets the title's end over the badge's.
    if (row.surface != kSurfaceNone && row.surfaceBox.right > row.surfaceBox.left) {
      text.right = row.surfaceBox.left - Scale(4);
    }
    const bool closeShown = hot && !c.drag.active && RectHasArea(row.hoverButtonBox);
    if (closeShown) text.right = row.hoverButtonBox.left - Scale(4);
    const COLORREF colour =
        !row.active && (row.unloaded || row.unloadedB) ? p().textSecondary : p().text;
    // A second line is asked for only on a plain, inactive bookmark with an address, and only if
    // the context supplies the callback. An empty answer keeps the single, centred title.
    const std::wstring activity = !row.folder && !row.is_split() && !row.active &&
                                          !row.url.empty() && c.siteActivityLabel
                                      ? c.siteActivityLabel(row.url)
                                      : std::wstring();
    if (activity.empty()) {
      Text(SplitRowLabel(row), text, colour, nullptr, kTitleFlags);
    } else {
      RECT upper = text;
      OffsetRect(&upper, 0, -Scale(7));
      Text(SplitRowLabel(row), upper, colour, nullptr, kTitleFlags);
      // The font is selected here merely to measure its height; Text selects it again to draw. The
      // line has no DT_VCENTER, so its top is worked out by hand: a row middle of 100, an 8 pixel
      // drop and a height of 16 put it at 108 - 8 = 100.
      HGDIOBJ old = c.fonts.regular ? SelectObject(dc, c.fonts.regular) : nullptr;
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc, &metrics);
      if (old) SelectObject(dc, old);
      const int top = m + Scale(8) - metrics.tmHeight / 2;
      const RECT line{text.left, top, text.right, top + metrics.tmHeight};
      Text(activity, line, p().textTertiary, c.fonts.regular,
           DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE);
    }
    // Under a drag no badge offers its close.
    Badge(row.surfaceBox, row.surface, hot && !c.drag.active,
          row.active ? p().raised : p().background, row.tabId, 20);
    if (closeShown) {
      // Closes the row's live tabs: a minus.
      const RECT& box = row.hoverButtonBox;
      if (!DrawGlyph(dc, &box, L"\uE738", Scale(12), p().text)) {
        const int cx = (box.left + box.right) / 2;
        const int cy = (box.top + box.bottom) / 2;
        const RECT bar{cx - Scale(5), cy - std::max(1, Scale(1)) / 2, cx + Scale(5),
                       cy - std::max(1, Scale(1)) / 2 + std::max(1, Scale(1))};
        FillSolidRect(dc, &bar, p().text);
      }
    }
  }

  void Separator() const {
    RECT r = c.rects.headerButtonRect;
    if (r.right <= r.left) return;
    OffsetRect(&r, 0, c.drag.bandOffset);
    RECT button = c.clearTabsButton;
    OffsetRect(&button, 0, c.drag.bandOffset);
    const bool shown = button.right > button.left;
    // The line stops 36 DIP short of the end to leave room for the clear button when there is one.
    // Line makes its own clip test, so what follows tests the button alone, and a repaint that
    // misses the button can still draw the line.
    Line(r.left, (r.top + r.bottom) / 2, shown ? r.right - Scale(36) : r.right, p().divider);
    if (!shown || !Shows(button)) return;
    if (c.hot.kind == kSidebarHotClearTabs) Fill(button, Scale(4), p().hover);
    DrawTrashGlyph(dc, button, DimText(p()), std::max(c.clearTabsPhase, 0.0));
  }

  void NewTabRow() const {
    const auto& s = c.state;
    RECT r = s.newTabRect;
    if (r.right <= r.left) return;
    OffsetRect(&r, 0, c.drag.bandOffset);
    if (!Shows(r)) return;
    // The divider lies on the side that faces the tab list: the top edge when the row comes after
    // the list, the bottom edge when it comes before.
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
      Text(L"+", glyph, p().text, nullptr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    RECT title{glyph.right + Scale(8), r.top, r.right, r.bottom};
    Text(I18nString("sidebar.newTabRow.title"), title, p().text, nullptr,
         DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }

  void GroupHeaders() const {
    const auto& s = c.state;
    // Handles the groups of the vertical list; those marked as chips are left to StripChips. The
    // container is drawn before the header is tested, so a group whose header is out of view still
    // has its background behind its tabs. The rects are used without the band offset because
    // PaintSidebar shifts the viewport origin around this call.
    for (size_t i = 0; i < s.groupRows.size(); ++i) {
      const SidebarGroupHeader& group = s.groupRows[i];
      if (group.chip) continue;
      if (RectHasArea(group.run)) {
        Fill(group.run, Scale(6), p().hover);
        Stroke(group.run, Scale(6), p().border, 1);
      }
      if (!RectHasArea(group.headerRect)) continue;
      const RECT& r = group.headerRect;
      if (Hot(5, i)) Fill(r, Scale(6), p().pressed);
      const int cy = (r.top + r.bottom) / 2;
      const RECT chevron{r.left + Scale(4), cy - Scale(10), r.left + Scale(4) + Scale(20),
                         cy + Scale(10)};
      ChevronGlyph(chevron, group.collapsed ? L"\uE76C" : L"\uE70D", IconFontSize(),
                   group.collapsed ? Point::kRight : Point::kDown, p().textSecondary);
      // The colour dot sits on a white ring so dark group colours still read.
      const int dx = chevron.right + Scale(5);
      Round(RECT{dx - Scale(5), cy - Scale(5), dx + Scale(5), cy + Scale(5)}, RGB(255, 255, 255));
      Round(RECT{dx - Scale(4), cy - Scale(4), dx + Scale(4), cy + Scale(4)}, group.color);
      const RECT text{dx + Scale(5) + Scale(6), r.top, r.right - Scale(6), r.bottom};
      Text(group.label, text, p().text, c.fonts.groupTitle, kTitleFlags);
    }
  }

  bool Landing(const SidebarListRow& row) const {
    return c.state.stripPresentation && !c.state.landingKey.is_none() &&
           row.key == c.state.landingKey;
  }
  // The sideways shift of a strip cell gliding into place after a drop.
  int LandingDx(const SidebarListRow& row) const {
    return Landing(row) ? static_cast<int>(std::lround(c.state.landingOffset)) : 0;
  }
  RECT Moved(RECT box, int dx, int dy) const {
    if (RectHasArea(box)) OffsetRect(&box, dx, dy);
    return box;
  }
  // A strip tab: only its top corners are round.
  void TabShape(const RECT& r, COLORREF colour) const {
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    // The shape is made 6 DIP taller than the tab, so its rounded bottom corners fall outside the
    // clip and the tab ends square on the strip's line. OpenOutline uses the same trick to lose
    // the bottom edge of its stroke.
    RECT shape = r;
    shape.bottom += Scale(6);
    Fill(shape, Scale(6), colour);
    RestoreDC(dc, saved);
  }
  // The outline of a strip tab that opens into what lies below `bottom`.
  void OpenOutline(const RECT& tab, int bottom, COLORREF colour) const {
    // The outline may reach a pixel outside the tab, so both this test and the clip below are one
    // pixel larger on the left, top and right.
    if (!Shows(RECT{tab.left - 1, tab.top - 1, tab.right + 1, bottom})) return;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, tab.left - 1, tab.top - 1, tab.right + 1, bottom);
    RECT shape = tab;
    shape.bottom += Scale(6);
    Stroke(shape, Scale(6), colour, 1);
    RestoreDC(dc, saved);
  }
  // A horizontal line from left to right, left open over [gapLeft, gapRight).
  void LineAround(int left, int right, int top, int gapLeft, int gapRight, COLORREF colour) const {
    // With left 0, right 100 and a gap from 40 to 60 this draws 0 to 40 and 60 to 100. Callers
    // that want no gap pass the right end for both gap edges: the first part then spans everything
    // and the second has no width.
    const RECT before{left, top, std::min(right, gapLeft), top + 1};
    const RECT after{std::max(left, gapRight), top, right, top + 1};
    if (before.right > before.left && Shows(before)) FillSolidRect(dc, &before, colour);
    if (after.right > after.left && Shows(after)) FillSolidRect(dc, &after, colour);
  }

  void TabRows() const {
    const auto& s = c.state;
    // Holds back the index of the gliding cell; -1 means none. It is painted either just before
    // the lifted row or after the loop, and is reset in the first case so that it is not painted
    // twice.
    int landing = -1;
    const auto [first, end] = s.tabRowsShown.Span(s.tabRows);
    InListOrder(1, first, end, [&](size_t i, bool lifted) {
      if (!lifted && Landing(s.tabRows[i])) {
        landing = static_cast<int>(i);
        return;
      }
      // The landing cell glides over its neighbours; the lifted row of a
      // capture pass comes after it.
      if (lifted && landing >= 0) {
        TabRow(static_cast<size_t>(landing), false);
        landing = -1;
      }
      TabRow(i, lifted);
    });
    if (landing >= 0) TabRow(static_cast<size_t>(landing), false);
  }

  // Fills the row, then draws its panes side by side, then the buttons, the badge and the agent
  // dot over them. The fill, the separator and the background colour depend on the presentation;
  // the layout of the panes is the same for both.
  void TabRow(size_t i, bool lifted) const {
    const auto& s = c.state;
    const SidebarListRow& row = s.tabRows[i];
    if (!RectHasArea(row.rowRect)) return;
    const bool strip = s.stripPresentation;
    const bool landing = Landing(row);
    const int dx = LandingDx(row);
    // Vertical rows add the drag's offset to their own coordinates instead of relying on a shifted
    // origin, which keeps them comparable with the clip box that Shows tests.
    const int dy = strip ? 0 : c.drag.bandOffset;
    RECT r = Moved(row.rowRect, dx, dy);
    if (!Shows(r)) return;
    if (!strip) InflateRect(&r, 0, -Scale(2));
    const bool active = RowShowsActive(row);
    const bool hot = Hot(1, i) && !lifted;
    const bool selected = IsRowSelected(s, row);
    // An active strip tab may have a palette of its own for its fill, titles and glyphs; without
    // one, and for every other row, the sidebar's palette applies.
    const IxoPalette& rp = strip && active && c.activeTabPalette ? *c.activeTabPalette : p();
    if (strip) {
      if (active) {
        TabShape(r, rp.surface);
      } else if (selected) {
        TabShape(r, p().pressed);
      } else if (hot || landing || lifted) {
        TabShape(r, p().hover);
      }
      // A cell that stands out by itself gets no separator at its right edge, nor does one
      // directly before a hovered chip.
      if (!active && !landing && !lifted && !HotChipStartsAt(r.right)) {
        const RECT separator{r.right - 1, r.top + Scale(6), r.right, r.bottom - Scale(6)};
        FillSolidRect(dc, &separator, p().divider);
      }
    } else {
      RowFill(r, lifted, active, selected, hot);
    }
    // What the favicons are composited on and the surface badge rings.
    COLORREF under;
    if (strip) {
      under = active     ? rp.surface
              : selected ? p().pressed
              : landing || lifted || !row.groupId.empty() ? p().hover
                                                          : p().background;
    } else {
      // Follows the order of RowFill, where active comes before selected: a row that is both has
      // the raised colour behind its icons. A resting row in a group lies on the container that
      // GroupHeaders filled with the hover colour, not on the sidebar's background.
      under = lifted     ? p().pressed
              : selected ? (active ? p().raised : p().pressed)
              : active ? p().raised
              : row.groupId.empty() ? p().background
                                    : p().hover;
    }
    const bool surface = row.surface != kSurfaceNone && RectHasArea(row.surfaceBox);
    const RECT closeBox = Moved(row.closeBox, dx, dy);
    const RECT surfaceBox = Moved(row.surfaceBox, dx, dy);
    const bool closeShown = hot && !surface && RectHasArea(closeBox);
    // Over a split row each pane offers to leave the split instead of a close.
    const bool lift = hot && !surface && ShowsRemovePaneButtons(s, static_cast<int>(i));
    std::vector<RECT> liftBoxes;
    if (lift) {
      for (const RECT& box : SidebarLiftBoxes(s, i, c.dpi)) liftBoxes.push_back(Moved(box, dx, dy));
    }
    // The right end for the last pane's title: the close button, else the badge, else the row's
    // edge. The two do not compete, since a row with a surface shows no close button.
    const int limit = closeShown ? closeBox.left : (surface ? surfaceBox.left : r.right);
    const int n = row.pane_count();
    const int width = r.right - r.left;
    for (int k = 0; k < n; ++k) {
      // Both edges come from the same formula, so neighbouring panes meet exactly and the
      // remainder is spread out: 100 pixels in three panes give edges at 0, 33, 66 and 100.
      const RECT pane{r.left + k * width / n, r.top, r.left + (k + 1) * width / n, r.bottom};
      if (k > 0) {
        RECT divider{pane.left, r.top + Scale(6), pane.left + 1, r.bottom - Scale(6)};
        FillSolidRect(dc, &divider, p().divider);
      }
      int right = (k + 1 == n ? limit : pane.right) - Scale(4);
      if (lift && k < static_cast<int>(liftBoxes.size()) && RectHasArea(liftBoxes[k])) {
        right = std::min<int>(right, liftBoxes[k].left);
      }
      // Speaker boxes and sound states are read for the first four panes; a later pane is drawn
      // without a speaker.
      const RECT mute = k < 4 ? Moved(row.muteBoxes[k], dx, dy) : RECT{};
      const bool muted = k < 4 && row.audio[k] == kAudioMuted;
      if (k == 0) {
        Pane(pane, row.favicon, row.title, row, under, right, mute, muted, rp);
      } else if (k == 1) {
        Pane(pane, row.faviconB, row.titleB, row, under, right, mute, muted, rp);
      } else {
        const SidebarListPane& more = row.panes[k - 2];
        Pane(pane, more.favicon, more.title, row, under, right, mute, muted, rp);
      }
    }
    if (closeShown && !lift) {
      // In the font the device context already has.
      Text(L"\u00D7", closeBox, rp.textSecondary, nullptr, kCentred);
    }
    for (size_t k = 0; k < liftBoxes.size(); ++k) RemovePaneButton(liftBoxes[k], s.hoveredRemovePane == static_cast<int>(k));
    if (surface) Badge(surfaceBox, row.surface, hot, under, row.tabId, 20);
    // Over everything else of the row.
    const int dot = row.tabId > 0 && c.agentDot ? c.agentDot(row.tabId) : 0;
    if (dot != 0) {
      // In the strip the dot sits in the tab's top right corner. In a vertical row it is centred
      // 10 DIP before the limit found above, so it keeps clear of the close button or badge.
      const POINT centre = strip ? POINT{r.right - Scale(4), r.top + Scale(4)}
                                 : POINT{limit - Scale(10), (r.top + r.bottom) / 2};
      const int d = Scale(8);
      const RECT circle{centre.x - d / 2, centre.y - d / 2, centre.x - d / 2 + d,
                        centre.y - d / 2 + d};
      FillEllipse(dc, &circle, dot == kAgentDotLeased ? p().textTertiary : p().accent);
    }
  }

  // A hovered chip starting at x hides the separator before it.
  bool HotChipStartsAt(int x) const {
    const auto& groups = c.state.groupRows;
    // The index is checked against the current list before it is used, and rows that are not chips
    // do not count. A start up to 2 DIP after x is still taken as directly following.
    if (c.hot.kind != 5 || c.hot.index < 0 || c.hot.index >= static_cast<int>(groups.size())) {
      return false;
    }
    const SidebarGroupHeader& chip = groups[c.hot.index];
    return chip.chip && RectHasArea(chip.headerRect) && chip.headerRect.left >= x &&
           chip.headerRect.left <= x + Scale(2);
  }

  // Takes a pane out of its split: an arrow pointing down and left.
  void RemovePaneButton(const RECT& box, bool hovered) const {
    if (!RectHasArea(box)) return;
    if (hovered) Fill(box, Scale(6), p().pressed);
    const COLORREF ink = p().textSecondary;
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    const int size = Scale(9);
    const int t = std::max(2, Scale(3) / 2);
    // The shaft is drawn as a capsule turned by 45 degrees, so it needs the diagonal of the
    // arrow's square, about 1.41 times its side, plus the stroke. With size 9 and t = 2 that is 2
    // + 1269 / 100 = 14.
    const int side = t + size * 141 / 100;
    const RECT diagonal{cx - side / 2, cy - side / 2, cx - side / 2 + side, cy - side / 2 + side};
    FillRotatedCapsule(dc, &diagonal, t, 45.0, ink);
    const RECT foot{cx - size / 2 - t / 2, cy + size / 2 - t / 2, cx - size / 2 + size * 3 / 5,
                    cy + size / 2 + t - t / 2};
    FillPill(dc, &foot, ink);
    const RECT leg{cx - size / 2 - t / 2, cy + size / 2 - size * 3 / 5, cx - size / 2 - t / 2 + t,
                   cy + size / 2 + t / 2};
    FillPill(dc, &leg, ink);
  }

  // The first active tab of the strip, where it is drawn; false when none.
  bool ActiveStripTab(const std::string* groupId, RECT* out) const {
    // A null groupId accepts a tab of any group. The lifted tab is passed over because it is not
    // drawn in its place, and the landing shift is added so that an outline follows a gliding
    // cell. On false *out is left as it was.
    const auto& rows = c.state.tabRows;
    const auto [first, end] = c.state.tabRowsShown.Span(rows);
    for (size_t i = first; i < end; ++i) {
      const SidebarListRow& row = rows[i];
      if (!RowShowsActive(row) || !RectHasArea(row.rowRect) || Lifted(1, i)) continue;
      if (groupId && row.groupId != *groupId) continue;
      *out = Moved(row.rowRect, LandingDx(row), 0);
      return true;
    }
    return false;
  }

  // The band's bottom line, open under the active tab, whose outline joins it.
  void StripBottomLine() const {
    const SidebarLayoutRects& r = c.rects;
    if (!RectHasArea(r.topBarRect)) return;
    const int y = r.tabAreaTop + Scale(34);
    RECT tab{};
    const bool active = ActiveStripTab(nullptr, &tab);
    // The line is drawn only if the content does not start to the right of the bar's left edge;
    // the active tab's outline is drawn either way. Without an active tab the gap collapses to the
    // right end, which gives an unbroken line.
    if (r.contentRect.left <= r.topBarRect.left) {
      LineAround(r.topBarRect.left, r.topBarRect.right, y - 1, active ? tab.left : r.topBarRect.right,
                 active ? tab.right : r.topBarRect.right, p().border);
    }
    if (active) OpenOutline(tab, y, p().border);
  }

  void GroupUnderline(const SidebarGroupHeader& group, int bottom) const {
    const int left = group.run.left + Scale(2);
    const int right = group.run.right - Scale(2);
    RECT tab{};
    // With the active tab in this group, the line opens under it and the tab is outlined in the
    // group's colour. StripChips runs after StripBottomLine, so this covers the plain outline
    // drawn there.
    if (group.containsActive && ActiveStripTab(&group.groupId, &tab)) {
      LineAround(left, right, bottom - 1, tab.left, tab.right, group.color);
      OpenOutline(tab, bottom, group.color);
      return;
    }
    LineAround(left, right, bottom - 1, right, right, group.color);
  }

  // A collapsed chip shows up to three members' icons and a count of the rest.
  void Mosaic(const SidebarGroupHeader& group, COLORREF fill) const {
    const MosaicRects cells =
        MosaicQuadrants(group.mosaic.left, group.mosaic.top, Scale(10), Scale(2), Scale(3));
    const PaneSlots slots = SplitPaneSlots(group.memberCount);
    for (int k = 0; k < 4; ++k) {
      const RECT& cell = cells.quadrant[k];
      const PaneSlot& slot = slots.slot[k];
      if (slot.kind == kPaneSlotCounter) {
        // Counts up to 9 are written out, such as \"+3\"; larger ones become three dots, as the
        // cell has little room.
        const std::wstring count =
            slot.hiddenCount > 9 ? L"..." : L"+" + std::to_wstring(slot.hiddenCount);
        Text(count, cell, Mix(p().ink, 77, fill, 178, 255), c.fonts.semibold, kCentred);
        continue;
      }
      if (slot.kind == kPaneSlotPane && slot.paneIndex >= 0 &&
          slot.paneIndex < static_cast<int>(group.favicons.size())) {
        const SidebarGroupFavicon& favicon = group.favicons[slot.paneIndex];
        if (!favicon.favicon.empty()) {
          const SidebarPixels& px = favicon.favicon;
          if (px.pixels.size() == static_cast<size_t>(px.width) * px.height) {
            DrawFaviconBitmap(dc, cell, px, L"", fill, fill, c.shapes);
          }
          continue;
        }
        const std::vector<uint8_t>& app = AppIconPixels256();
        if (favicon.internalPage && app.size() == 256u * 256u * 4u &&
            DrawPixelsScaled(dc, &cell, app.data(), 256, 256)) {
          continue;
        }
      }
      Fill(cell, Scale(2), Mix(fill, 49, p().ink, 2, 51));
    }
  }

  // The line after a chip, unless the tab or chip right after it is hovered
  // or active, or the chip itself is hovered.
  void ChipSeparator(size_t index, int bottom) const {
    const auto& s = c.state;
    const SidebarGroupHeader& chip = s.groupRows[index];
    if (Hot(5, index)) return;
    const int end = chip.headerRect.right;
    bool draw = false;
    bool decided = false;
    // Takes the first tab at or after the chip's end and lets it decide only when it starts within
    // 4 DIP; a tab further off leaves the choice to the next chip. With the end at 100 and those
    // steps in pixels, a tab at 103 decides, while one at 140 does not and a chip at 105 can. If
    // nothing adjoins, no line is drawn.
    for (size_t i = 0; i < s.tabRows.size(); ++i) {
      const SidebarListRow& row = s.tabRows[i];
      if (!RectHasArea(row.rowRect) || Lifted(1, i)) continue;
      const int left = row.rowRect.left + LandingDx(row);
      if (left < end) continue;
      if (left - end <= Scale(4)) {
        decided = true;
        draw = !Hot(1, i) && !RowShowsActive(row);
      }
      break;
    }
    if (!decided && index + 1 < s.groupRows.size()) {
      const SidebarGroupHeader& next = s.groupRows[index + 1];
      if (next.chip && RectHasArea(next.headerRect) && next.headerRect.left >= end &&
          next.headerRect.left <= end + Scale(4) + Scale(2)) {
        draw = !Hot(5, index + 1);
      }
    }
    if (!draw) return;
    const int x = end + Scale(4) / 2;
    const RECT line{x, c.rects.tabAreaTop + Scale(6), x + 1, bottom - Scale(6)};
    FillSolidRect(dc, &line, p().divider);
  }

  void StripChips() const {
    const auto& s = c.state;
    SetBkMode(dc, TRANSPARENT);
    // The same 34 DIP as in StripBottomLine, so the group underlines fall exactly on the strip's
    // bottom line.
    const int bottom = c.rects.tabAreaTop + Scale(34);
    for (size_t i = 0; i < s.groupRows.size(); ++i) {
      const SidebarGroupHeader& group = s.groupRows[i];
      if (!group.chip) continue;
      if (!RectHasArea(group.headerRect)) {
        // The chip scrolled out while some of its tabs are still shown.
        if (!group.collapsed && RectHasArea(group.run)) GroupUnderline(group, bottom);
        continue;
      }
      const bool hot = Hot(5, i);
      // Also the colour that the mosaic and the count pill are mixed with, so both follow the
      // chip's hover state.
      const COLORREF fill = hot ? p().hover : p().background;
      if (hot) Fill(group.headerRect, Scale(6), p().hover);
      if (overview == group.groupId) Stroke(group.headerRect, Scale(6), group.color, 1);
      if (RectHasArea(group.iconBox)) FillEllipse(dc, &group.iconBox, group.color);
      Text(group.label, group.textRect, p().text, c.fonts.groupTitle, kTitleFlags);
      if (RectHasArea(group.collapseBox)) {
        ChevronGlyph(group.collapseBox, group.collapsed ? L"\uE76C" : L"\uE76B", IconFontSize(),
                     group.collapsed ? Point::kRight : Point::kLeft, p().textSecondary);
      }
      if (group.collapsed) {
        Mosaic(group, fill);
      } else if (group.hasTitle && RectHasArea(group.countBox)) {
        // The weights 71 and 184 add up to 255: a bit over a quarter of the group's colour in the
        // chip's own fill.
        FillPill(dc, &group.countBox, Mix(group.color, 71, fill, 184, 255));
        Text(std::to_wstring(group.memberCount), group.countBox, p().textSecondary, c.fonts.bold,
             kCentred);
      }
      ChipSeparator(i, bottom);
      // The underline is drawn only when the run goes on past the chip, that is when there is
      // something after it to underline.
      if (!group.collapsed && RectHasArea(group.run) && group.run.right > group.headerRect.right) {
        GroupUnderline(group, bottom);
      }
    }
  }

  // The strip's buttons for what does not fit: more tabs, more pinned items.
  void OverflowButtons() const {
    const auto& s = c.state;
    auto button = [&](const RECT& r, const wchar_t* glyph, int hotIndex, int size, int radius,
                      Point to) {
      if (!RectHasArea(r)) return;
      // Both the kind and the index have to match, because the two buttons share one kind and
      // differ in the index.
      const bool hot = c.hot.kind == kShellButtonHotKind && c.hot.index == hotIndex;
      FillGlyphTile(dc, r, hot ? kGlyphTilePlain : 0, p(), radius);
      ChevronGlyph(r, glyph, size, to, p().text);
    };
    button(s.stripOverflowRect, L"\uE70D", kStripOverflowHot, Scale(16), Scale(4), Point::kDown);
    button(s.pinnedOverflowRect, L"\uE76C", kPinnedOverflowHot, Scale(10), Scale(6),
           Point::kRight);
  }

  void Scrollbar(const RECT& track, int offset, int maximum, bool held) const {
    // `held` shows the thumb at full strength whatever the fade has reached; PaintSidebar passes
    // it while a row of that region is hot. Otherwise a visibility of 0 draws nothing.
    const double visibility = held ? 1.0 : c.scrollbarVisibility;
    if (visibility <= 0.0) return;
    const RECT thumb = SidebarScrollThumb(track, offset, maximum, c.dpi);
    if (thumb.right <= thumb.left || !Shows(thumb)) return;
    Fill(thumb, (thumb.right - thumb.left) / 2, SidebarScrollThumbColour(p(), visibility));
  }

  // The round button pointing at the active tab out of view; it slides in
  // from the edge of the list it points to.
  void ActiveArrow() const {
    const auto& s = c.state;
    // This local hides the member of the same name: here it means the list's viewport, while Shows
    // below still tests against the clip of the paint.
    const RECT& clip = s.listViewport;
    if (s.arrowShownEdge == 0 || s.arrowProgress <= 0.0 || !RectHasArea(clip) ||
        !RectHasArea(s.arrowRect)) {
      return;
    }
    const RECT& rest = s.arrowRect;
    // The distance from the resting place to just outside the edge, negative for the top. With the
    // viewport's bottom at 500 and the button's top at 460 it is 40: at progress 0.25 the button
    // is still 30 pixels low, at 1 it is in place. The clip set below hides the part outside the
    // list.
    const int distance = s.arrowShownEdge > 0 ? clip.bottom - rest.top : clip.top - rest.bottom;
    const int shift = static_cast<int>(std::lround(distance * (1.0 - s.arrowProgress)));
    const int cx = (rest.left + rest.right) / 2;
    const int cy = (rest.top + rest.bottom) / 2 + shift;
    const int d = Scale(24);
    const RECT circle{cx - d / 2, cy - d / 2, cx - d / 2 + d, cy - d / 2 + d};
    RECT drawn{};
    if (!IntersectRect(&drawn, &circle, &clip) || !Shows(drawn)) return;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    FillEllipse(dc, &circle, p().ink);
    // Takes the glyph to the far side of the disc's ink. On a dark palette the channel shrinks to
    // about 15 percent, 255 becoming 38; on a light one it is lifted by 204, so 0 becomes 204 and
    // 255 becomes 51 + 204 = 255, which cannot overflow.
    auto contrast = [&](int channel) { return p().dark ? channel * 38 / 255 : channel / 5 + 204; };
    const COLORREF glyph = RGB(contrast(GetRValue(p().ink)), contrast(GetGValue(p().ink)),
                               contrast(GetBValue(p().ink)));
    ChevronGlyph(circle, s.arrowShownEdge < 0 ? L"\uE74A" : L"\uE74B", Scale(14),
                 s.arrowShownEdge < 0 ? Point::kUp : Point::kDown, glyph);
    RestoreDC(dc, saved);
  }

  void FocusRing() const {
    const auto& s = c.state;
    if (!s.focusRingShown) return;
    // The overflow buttons take the ring too.
    RECT r = SidebarFocusKeyRect(s, s.focusedKey);
    const bool pinned = std::any_of(s.pinnedCells.begin(), s.pinnedCells.end(),
                                    [&](const SidebarCellRecord& cell) {
                                      return cell.key == s.focusedKey;
                                    });
    // Bookmark and tab rows in the vertical layout are filled 2 DIP inside their rect at top and
    // bottom, and the ring follows that; pinned tiles and strip cells use their full rect. A key
    // with no rect on screen has no width, so no ring is drawn.
    if (!pinned && !s.stripPresentation) InflateRect(&r, 0, -Scale(2));
    if (r.right > r.left) Stroke(r, Scale(6), p().accent, Scale(2));
  }
};

}  // namespace

namespace {

// Without Direct2D: the image composed over the background and stretched.
bool StretchComposed(HDC dc, const RECT& place, const SidebarPixels& favicon,
                     COLORREF background) {
  if (favicon.pixels.size() != static_cast<size_t>(favicon.width) * favicon.height) return false;
  std::vector<uint32_t> composed(favicon.pixels.size());
  // The pixels hold blue in their lowest byte, while a COLORREF holds red there, so the background
  // is put in the pixels' order and one shift serves both in the loop.
  const uint32_t under[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
  for (size_t i = 0; i < composed.size(); ++i) {
    const uint32_t v = favicon.pixels[i];
    const uint32_t alpha = v >> 24;
    uint32_t out = 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
      const uint32_t channel = (v >> (8 * k)) & 0xFF;
      // The image is premultiplied, so its channel is added as it is and only the background is
      // weighted. With alpha 128, channel 128 and a background of 255 the sum is 127 + 128 = 255.
      // The cap keeps a larger sum from spilling into the next channel's byte.
      out |= std::min<uint32_t>(255, under[k] * (255 - alpha) / 255 + channel) << (8 * k);
    }
    composed[i] = out;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = favicon.width;
  // A negative height marks the rows as running from top to bottom, as they are stored; a positive
  // one would show the image upside down.
  info.bmiHeader.biHeight = -favicon.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const int oldMode = SetStretchBltMode(dc, HALFTONE);
  const int lines = StretchDIBits(dc, place.left, place.top, place.right - place.left,
                                  place.bottom - place.top, 0, 0, favicon.width, favicon.height,
                                  composed.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  // SetStretchBltMode answers 0 on failure, so the mode is put back only when there is an earlier
  // one to return to.
  if (oldMode) SetStretchBltMode(dc, oldMode);
  return lines > 0;
}

}  // namespace

// Tries the image first, at its own size or scaled, then the composed stretch; when there is no
// image or both draws fail it ends in the disc with an initial. A box without area draws nothing.
void DrawFaviconBitmap(HDC dc, const RECT& box, const SidebarPixels& favicon,
                       const std::wstring& title, COLORREF fallback, COLORREF background,
                       SidebarShapeCache* shapes, float opacity) {
  if (box.right <= box.left || box.bottom <= box.top) return;
  if (!favicon.empty() && opacity < 1.0f &&
      favicon.pixels.size() == static_cast<size_t>(favicon.width) * favicon.height) {
    // Every channel, alpha too, scaled: the copy stays premultiplied.
    const uint32_t a = static_cast<uint32_t>(std::max(opacity, 0.0f) * 256);
    SidebarPixels faded = favicon;
    for (uint32_t& v : faded.pixels) {
      uint32_t out = 0;
      for (int k = 0; k < 4; ++k) out |= ((((v >> (8 * k)) & 0xFF) * a) >> 8) << (8 * k);
      v = out;
    }
    DrawFaviconBitmap(dc, box, faded, title, fallback, background, shapes, 1.0f);
    return;
  }
  if (!favicon.empty()) {
    const int w = favicon.width;
    const int h = favicon.height;
    const int bw = box.right - box.left;
    const int bh = box.bottom - box.top;
    // An image not larger than its box and at least 7/8 of it keeps its
    // pixels, centred; any other is stretched to the box.
    const bool unscaled = w <= bw && h <= bh && 8 * w >= 7 * bw && 8 * h >= 7 * bh;
    RECT place = box;
    if (unscaled) {
      place.left += (bw - w) / 2;
      place.top += (bh - h) / 2;
      place.right = place.left + w;
      place.bottom = place.top + h;
    }
    // The operands run in order until one succeeds: the direct draw, then the GDI stretch into the
    // same place. Only if both fail does the code go on to the placeholder.
    if ((unscaled ? BlendPixels(dc, &place, favicon.pixels.data(), w, h)
                  : DrawPixelsScaled(dc, &place, favicon.pixels.data(), w, h)) ||
        StretchComposed(dc, place, favicon, background)) {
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

// Looks through the pinned tiles, the bookmark rows, the space root, the groups and the tab rows,
// and returns the first match. For tiles and bookmark rows this is the visible rect and not the
// layout rect they are drawn from. An unknown key gives an empty rect, so callers should test for
// area.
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

void PaintHintTile(HDC dc, const RECT& rect, bool highlighted, const wchar_t* glyph,
                   int glyphSize, const std::wstring& label, bool stacked,
                   const IxoPalette& palette, int dpi, HFONT font) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  auto scale = [dpi](int dip) { return SidebarScale(dip, dpi); };
  const int radius = scale(6);
  FillRoundRect(dc, &rect, radius, highlighted ? palette.pressed : palette.hover);
  COLORREF ink = palette.textTertiary;
  if (highlighted) {
    // The outline is stroked inside the fill by 1 DIP, so its 2 DIP width does not spread far over
    // the tile's edge. At rest a dashed outline is used instead.
    RECT inner = rect;
    InflateRect(&inner, -scale(1), -scale(1));
    StrokeRoundRect(dc, &inner, radius, palette.accent, scale(2));
    ink = palette.accent;
  } else {
    StrokeDashedRoundRect(dc, &rect, radius, palette.border, scale(1), scale(4), scale(3));
  }
  const int g = scale(glyphSize);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ink);
  RECT glyphBox{};
  RECT labelBox{};
  UINT flags = 0;
  if (stacked) {
    // Measures how high the label gets when wrapped to the width it will be drawn in. The font
    // must be selected before this, or the height would belong to another font and the centring
    // below would be off.
    RECT measure{rect.left + scale(12), 0, rect.right - scale(12), 0};
    IxoDrawText(dc, label.c_str(), static_cast<int>(label.size()), &measure,
                DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    const int height = measure.bottom - measure.top;
    // Centres the glyph, the gap and the label as one block. With a tile from 0 to 100, a glyph of
    // 28, a gap of 6 and a label of 32, the block is 66 high: the glyph starts at 17 and the label
    // at 51, ending at 83.
    const int top = (rect.top + rect.bottom - (g + scale(6) + height)) / 2;
    const int cx = (rect.left + rect.right) / 2;
    glyphBox = RECT{cx - g / 2, top, cx - g / 2 + g, top + g};
    labelBox = RECT{rect.left + scale(12), top + g + scale(6), rect.right - scale(12),
                    top + g + scale(6) + height};
    flags = DT_WORDBREAK | DT_CENTER | DT_NOPREFIX;
  } else {
    const int cy = (rect.top + rect.bottom) / 2;
    glyphBox = RECT{rect.left + scale(6), cy - g / 2, rect.left + scale(6) + g, cy - g / 2 + g};
    labelBox = RECT{glyphBox.right + scale(8), rect.top, rect.right - scale(6), rect.bottom};
    flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  }
  DrawGlyph(dc, &glyphBox, glyph, g, ink);
  if (!label.empty()) {
    IxoDrawText(dc, label.c_str(), static_cast<int>(label.size()), &labelBox, flags);
  }
  if (old) SelectObject(dc, old);
}

// A capture pass adds the lifted item and leaves out the scrollbars, the strip's bottom line and
// the focus ring. The DC should come with the title font selected, since many titles are drawn
// with a null font.
void PaintSidebar(HDC dc, const SidebarPaintContext& c) {
  const SidebarLayoutRects& r = c.rects;
  if (!r.stripLayout && r.listRect.right <= r.listRect.left) return;
  const Painter painter{dc, c};
  // The strip does not move with a drag, so its offset is fixed at 0 and the code shared by both
  // layouts needs no further test.
  const int band = r.stripLayout ? 0 : c.drag.bandOffset;
  const int upperHeight = r.upperViewport.bottom - r.upperViewport.top;
  const bool upperClip = !r.stripLayout && upperHeight > 0;
  const RECT upper{r.upperViewport.left, r.upperViewport.top, r.upperViewport.right,
                   r.upperViewport.bottom + band};
  // What the upper region draws stays inside it: a repaint elsewhere passes over it.
  if (!upperClip || painter.Shows(upper)) {
    std::optional<ScopedClip> clip;
    // The clip lasts to the end of this block, so the region's scrollbar is still held inside it
    // while the separator below is not. In the strip the optional stays empty and nothing is
    // clipped.
    if (upperClip) clip.emplace(dc, upper);
    painter.EmptyPinnedHint();
    painter.PinnedCells();
    painter.BookmarkDropHint();
    // Comes before the root and the rows because it fills an area; drawn later it would cover
    // them.
    painter.DropFolderHighlight();
    painter.SpaceRoot();
    painter.BookmarkRows();
    if (upperClip && !c.drag.capture) {
      painter.Scrollbar(r.upperViewport, c.state.upperScroll, c.state.upperScrollLimit,
                        c.hot.kind == 2 || c.hot.kind == 3);
    }
  }
  painter.Separator();
  painter.NewTabRow();
  // The tab list draws inside its viewport, as the upper region does.
  const RECT list{0, r.tabAreaTop + std::min(band, 0), r.listRect.right,
                  c.state.listViewportBottom};
  if (r.stripLayout || painter.Shows(list)) {
    std::optional<ScopedClip> clip;
    // Set before the origin is shifted, because IntersectClipRect reads its rectangle in the
    // coordinates of the moment; after the shift the clip would move with the band as well.
    if (!r.stripLayout) clip.emplace(dc, list);
    // Group containers move with the band; the tab rows add it themselves.
    POINT origin{};
    // The earlier origin is saved and set again before TabRows, whose rows add the band to their
    // own coordinates. Without that step they would move twice as far as the groups that hold
    // them.
    OffsetViewportOrgEx(dc, 0, band, &origin);
    painter.GroupHeaders();
    SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    painter.TabRows();
  }
  if (!r.stripLayout) {
    const RECT track{r.listRect.left, r.tabAreaTop, r.listRect.right, c.state.listViewportBottom};
    if (!c.drag.capture) {
      painter.Scrollbar(track, c.state.listScroll, c.state.listScrollLimit,
                        c.hot.kind == 1 || c.hot.kind == 5);
    }
    if (!c.snapshotPass && !c.drag.active) painter.ActiveArrow();
  } else if (!c.drag.capture) {
    painter.StripBottomLine();
  }
  if (!c.drag.capture) painter.FocusRing();
  if (r.stripLayout) {
    // The chips come after the tabs and the bottom line, because their coloured underlines replace
    // parts of that line. Here they also cover the focus ring where the two meet.
    painter.StripChips();
    painter.OverflowButtons();
  }
}

}  // namespace ixo_client
