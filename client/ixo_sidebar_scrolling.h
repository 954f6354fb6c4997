// Scrolling of the sidebar: the wheel over the tab list, the upper region
// and the strip; the automatic-scroll bands a drag rests in; and the overlay
// scrollbar thumbs with their fade. Pure functions of the view's state; UI
// thread.
#pragma once

#include "ixo_sidebar_layout.h"
#include "ixo_theme.h"

#include <cstdint>

namespace ixo_client {

inline constexpr int kScrollZoneList = 0;
inline constexpr int kScrollZoneUpper = 1;
inline constexpr int kScrollZoneStrip = 2;

// True when the wheel was consumed; *changed tells whether a scroll moved.
bool SidebarWheel(SidebarViewState& state, const SidebarLayoutRects& rects, POINT point,
                  int delta, int dpi, bool* changed);

struct SidebarAutoScroll {
  int direction = 0;  // -1, 0, +1
  int zone = kScrollZoneList;
  int depth = 0;
};
SidebarAutoScroll SidebarAutoScrollZone(const SidebarViewState& state,
                                        const SidebarLayoutRects& rects, POINT point, int dpi);
// One step of automatic scrolling at the zone; true when a scroll moved.
bool SidebarAutoScrollStep(SidebarViewState& state, const SidebarAutoScroll& at, int dpi,
                           uint64_t nowMs, uint64_t* stripStepTick);

// 1 until 900 ms after the scroll, fading to 0 at 1200 ms; 0 when never.
double SidebarScrollbarVisibility(uint64_t shownTick, uint64_t nowMs);
// The thumb of a track; empty when there is nothing to show.
RECT SidebarScrollThumb(const RECT& track, int offset, int maximum, int dpi);
COLORREF SidebarScrollThumbColour(const IxoPalette& palette, double visibility);

}  // namespace ixo_client
