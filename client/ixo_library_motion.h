// The Library's motion and placement as arithmetic: the zoom of the overlay
// out of and back into the sidebar, the scrim's opacity over the zoom, the
// cards' slide, and the normal rectangle the standalone window remembers.
// UI thread only.
#pragma once

#include "ixo_windows.h"

namespace ixo_client {

// A rectangle of `view`'s proportions at scale s = (1 - s0) t + s0 around a
// centre moving from `anchor`'s centre to `view`'s; s0 is the smaller of the
// anchor's height and width ratios to the view (a side below 2 pixels
// counting as 1), kept in 0.02..0.12. Never
// narrower or lower than 1 pixel; `view` itself at t = 1.
RECT LibraryZoomRect(const RECT& view, const RECT& anchor, double t);
double LibraryZoomStartScale(const RECT& view, const RECT& anchor);

// The scrim dims fully from t = 0.8 of the opening on; it fades linearly
// while closing.
double LibraryOpeningScrimOpacity(double t);
double LibraryClosingScrimOpacity(double t);

// Card slide durations and easing are the animator's; a card slides from its
// start x to its target x by the slide progress.
inline constexpr int kLibraryOpenMs = 200;
inline constexpr int kLibraryCloseMs = 160;
inline constexpr int kLibrarySlideMs = 150;
int LibrarySlideX(int start_x, int target_x, double progress);

// The standalone Library window's normal (restored) rectangle in screen
// coordinates; false for a minimised window or one without a rectangle.
bool NormalRectOfWindow(HWND window, RECT* out);

}  // namespace ixo_client
