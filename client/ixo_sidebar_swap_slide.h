// The horizontal slide of a Space switch and the Spaces strip's edge bounce
// as the sidebar paints them: passes run under a clip of the sidebar's column
// with the viewport origin moved, so no layout is recomputed. Drawing only;
// UI thread.
#pragma once

#include "ixo_theme.h"
#include "ixo_windows.h"

#include <functional>

namespace ixo_client {

class IxoSpacesStrip;

// What the Spaces strip has running; all off for a null strip.
struct SidebarStripMotion {
  bool swapping = false;
  double progress = 1.0;
  bool forward = true;
  IxoPalette outgoing;
  int bounce = 0;
  // The create-Space flyout is open.
  bool flyoutOpen = false;
};
SidebarStripMotion ReadStripMotion(IxoSpacesStrip* strip);
void FinishStripSwap(IxoSpacesStrip* strip);
// A wheel turn over the Spaces strip; false for a null strip or one that
// did not take it.
bool StripWheel(IxoSpacesStrip* strip, int delta);

struct SidebarSlide {
  // The sidebar's width in pixels and the clip's vertical extent.
  int width = 0;
  int top = 0;
  int bottom = 0;
  // 0 (outgoing in place) to 1 (incoming in place).
  double progress = 0.0;
  // Set: the old Space leaves to the left and the new one enters from the right.
  bool forward = true;
};

// width x progress, rounded.
int SidebarSlideDistance(int width, double progress);
// The outgoing and incoming passes, exactly one sidebar width apart.
void PaintSidebarSlide(HDC dc, const SidebarSlide& slide, const std::function<void()>& outgoing,
                       const std::function<void()>& incoming);
// One pass moved right by `offset` pixels (left when negative).
void PaintSidebarBounce(HDC dc, const SidebarSlide& area, int offset,
                        const std::function<void()>& pass);

}  // namespace ixo_client
