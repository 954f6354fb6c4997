/*
 * Reads the Spaces strip's running motion into a plain struct and paints sidebar passes shifted
 * sideways. Both painters save the DC, clip it to the column and run their callbacks through
 * PassAt, which lets a pass draw at its usual coordinates.
 */
#include "ixo_sidebar_swap_slide.h"

#include "ixo_spaces_strip.h"

#include <algorithm>

namespace ixo_client {
namespace {

// The shift is added to the origin the caller already had, which is put back for the next pass.
void PassAt(HDC dc, POINT origin, int dx, const std::function<void()>& pass) {
  SetViewportOrgEx(dc, origin.x + dx, origin.y, nullptr);
  if (pass) pass();
  SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
}

}  // namespace

SidebarStripMotion ReadStripMotion(IxoSpacesStrip* strip) {
  SidebarStripMotion motion;
  if (!strip) return motion;
  motion.swapping = strip->swapStart() != 0;
  if (motion.swapping) {
    motion.progress = strip->SwapProgress();
    motion.forward = strip->targetAfter();
    motion.outgoing = strip->outgoingPalette();
  }
  motion.bounce = strip->BounceOffset();
  motion.flyoutOpen = strip->panelOpen();
  return motion;
}

void FinishStripSwap(IxoSpacesStrip* strip) {
  if (strip) strip->FinishSwap();
}

bool StripWheel(IxoSpacesStrip* strip, int delta) { return strip && strip->OnWheel(delta); }

// Adding 0.5 before truncation rounds: 301 at 0.5 gives 151.
int SidebarSlideDistance(int width, double progress) {
  return static_cast<int>(width * std::clamp(progress, 0.0, 1.0) + 0.5);
}

void PaintSidebarSlide(HDC dc, const SidebarSlide& slide, const std::function<void()>& outgoing,
                       const std::function<void()>& incoming) {
  const int w = slide.width;
  const int d = SidebarSlideDistance(w, slide.progress);
  const int saved = SaveDC(dc);
  // The clip is set before the origin moves, so it stays on the column while the passes slide.
  IntersectClipRect(dc, 0, slide.top, w, slide.bottom);
  POINT origin{};
  GetViewportOrgEx(dc, &origin);
  // At width 300 and distance 75, a forward slide puts the old pass at -75 and the new one at 225.
  PassAt(dc, origin, slide.forward ? -d : d, outgoing);
  PassAt(dc, origin, slide.forward ? w - d : d - w, incoming);
  RestoreDC(dc, saved);
}

void PaintSidebarBounce(HDC dc, const SidebarSlide& area, int offset,
                        const std::function<void()>& pass) {
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, 0, area.top, area.width, area.bottom);
  POINT origin{};
  GetViewportOrgEx(dc, &origin);
  PassAt(dc, origin, offset, pass);
  RestoreDC(dc, saved);
}

}  // namespace ixo_client
