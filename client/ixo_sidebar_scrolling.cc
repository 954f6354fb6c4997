/*
 * Moves the sidebar's scroll offsets for the wheel and for a pointer held near an edge, and
 * computes the fade, place and colour of scrollbar thumbs. SidebarAutoScrollZone only reads the
 * state; its result is the input of SidebarAutoScrollStep, which, like SidebarWheel, writes an
 * offset clamped to the limits held in the state. Nothing here repaints: callers learn from the
 * bool results whether an offset moved.
 */
#include "ixo_sidebar_scrolling.h"

#include <algorithm>

namespace ixo_client {

// Returns true when the wheel is consumed, even at the end of the range where the offset stays
// put; `changed` alone tells whether it moved.
bool SidebarWheel(SidebarViewState& s, const SidebarLayoutRects& r, POINT point, int delta,
                  int dpi, bool* changed) {
  *changed = false;
  if (delta == 0) return false;
  if (r.stripLayout) {
    if (s.stripPageMax < 1 || !PtInRect(&r.topBarRect, point) || point.x < r.tabAreaLeft ||
        point.x >= r.stripLimitRect.left) {
      return false;
    }
    // One step per call whatever the size of delta, since stripFirst counts positions, not pixels.
    const int first = std::clamp(s.stripFirst + (delta > 0 ? -1 : 1), 0, s.stripPageMax);
    *changed = first != s.stripFirst;
    s.stripFirst = first;
    return true;
  }
  if (!PtInRect(&r.listRect, point)) return false;
  const int amount = -(delta * SidebarScale(38, dpi)) / 120;
  int* scroll = nullptr;
  int maximum = 0;
  if (s.upperScrollLimit > 0 && PtInRect(&r.upperViewport, point)) {
    scroll = &s.upperScroll;
    maximum = s.upperScrollLimit;
  } else {
    // Also reached over the upper viewport when that has nothing to scroll, so the wheel there
    // moves the list.
    if (s.listScrollLimit < 1) return false;
    scroll = &s.listScroll;
    maximum = s.listScrollLimit;
  }
  const int next = std::clamp(*scroll + amount, 0, maximum);
  *changed = next != *scroll;
  *scroll = next;
  return true;
}

SidebarAutoScroll SidebarAutoScrollZone(const SidebarViewState& s, const SidebarLayoutRects& r,
                                        POINT p, int dpi) {
  SidebarAutoScroll out;
  const int b = SidebarScale(28, dpi);
  // The band reaches b to either side of an edge, so depth can grow to 2b; the final min caps it
  // at b.
  auto band = [&](int e, int f, int v) {
    if (v >= e - b && v < e + b) {
      out.direction = -1;
      out.depth = e + b - v;
    } else if (v > f - b && v <= f + b) {
      out.direction = 1;
      out.depth = v + b - f;
    }
  };
  if (r.stripLayout) {
    out.zone = kScrollZoneStrip;
    if (s.stripPageMax < 1 || p.y < r.topBarRect.top || p.y >= r.topBarRect.bottom) return out;
    band(s.stripStartX, s.stripUsableEnd, p.x);
  } else {
    if (IsRectEmpty(&r.listRect) || p.x < r.listRect.left || p.x >= r.listRect.right) return out;
    const RECT& v = r.upperViewport;
    if (s.upperScrollLimit > 0 && p.y >= v.top && p.y < v.bottom) {
      out.zone = kScrollZoneUpper;
      // These bands lie only inside the viewport.
      if (p.y < v.top + b) {
        out.direction = -1;
        out.depth = v.top + b - p.y;
      } else if (p.y > v.bottom - b) {
        out.direction = 1;
        out.depth = p.y - (v.bottom - b);
      }
    } else if (s.listScrollLimit >= 1) {
      out.zone = kScrollZoneList;
      band(r.tabAreaTop, r.tabAreaEnd, p.y);
    }
  }
  out.depth = std::min(out.depth, b);
  return out;
}

bool SidebarAutoScrollStep(SidebarViewState& s, const SidebarAutoScroll& at, int dpi,
                           uint64_t nowMs, uint64_t* stripStepTick) {
  if (at.direction == 0) return false;
  if (at.zone == kScrollZoneStrip) {
    // Limits the strip to one step per 250 ms; the tick is taken even if the clamp then stops the
    // move. A null tick means no limit.
    if (stripStepTick && nowMs - *stripStepTick < 250) return false;
    if (stripStepTick) *stripStepTick = nowMs;
    const int first = std::clamp(s.stripFirst + at.direction, 0, s.stripPageMax);
    const bool moved = first != s.stripFirst;
    s.stripFirst = first;
    return moved;
  }
  // Speed grows with depth: for scaled sizes 14 and 28, depth 14 gives 7 pixels and depth 28 gives
  // 14. The outer max keeps shallow depths moving.
  const int step =
      std::max(1, SidebarScale(14, dpi) * std::max(at.depth, 1) / SidebarScale(28, dpi));
  int& scroll = at.zone == kScrollZoneUpper ? s.upperScroll : s.listScroll;
  const int maximum = at.zone == kScrollZoneUpper ? s.upperScrollLimit : s.listScrollLimit;
  const int next = std::clamp(scroll + at.direction * step, 0, maximum);
  const bool moved = next != scroll;
  scroll = next;
  return moved;
}

// Full for 900 ms, then a linear fade over 300 ms: 1050 ms gives 0.5. Tick 0 means hidden.
double SidebarScrollbarVisibility(uint64_t shownTick, uint64_t nowMs) {
  if (shownTick == 0) return 0.0;
  const uint64_t elapsed = nowMs - shownTick;
  if (elapsed < 900) return 1.0;
  if (elapsed >= 1200) return 0.0;
  return 1.0 - static_cast<double>(elapsed - 900) / 300.0;
}

RECT SidebarScrollThumb(const RECT& track, int offset, int maximum, int dpi) {
  const int h = track.bottom - track.top;
  if (maximum < 1 || h < SidebarScale(24, dpi)) return RECT{};
  // Length is the visible share of the content: height 400 and maximum 600 give 160, and offset
  // 300 then puts the top 120 down. The 64-bit products avoid overflow.
  const int length =
      std::min(h, std::max(SidebarScale(24, dpi), static_cast<int>(int64_t{h} * h / (h + maximum))));
  const int top = track.top + static_cast<int>(int64_t{std::clamp(offset, 0, maximum)} *
                                               (h - length) / maximum);
  const int right = track.right - SidebarScale(3, dpi);
  return RECT{right - SidebarScale(4, dpi), top, right, top + length};
}

COLORREF SidebarScrollThumbColour(const IxoPalette& palette, double visibility) {
  // Blends ink into the background to get an opaque colour; visibility 0 yields the plain
  // background.
  const int a = static_cast<int>(std::min(visibility, 1.0) * (palette.dark ? 110 : 90));
  auto mix = [&](int ink, int background) { return (ink * a + background * (255 - a)) / 255; };
  return RGB(mix(GetRValue(palette.ink), GetRValue(palette.background)),
             mix(GetGValue(palette.ink), GetGValue(palette.background)),
             mix(GetBValue(palette.ink), GetBValue(palette.background)));
}

}  // namespace ixo_client
