// The clear-tabs button's trash can, drawn from strokes so that it can
// animate: over the clear animation's progress the lid tips open and
// back, the can squashes toward its bottom and its stripes fade out and
// back. Rasterised into an anti-aliased coverage mask by its own stroke
// renderer, so the result is the same on every machine. UI thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <vector>

namespace ixo_client {

struct TrashGlyphPose {
  double lidAngleDegrees = 0;
  double lidPivot = 17.8125;
  double canScale = 1;
  double stripeOpacity = 1;
};

struct TrashPoint {
  double x = 0;
  double y = 0;
};

// Progress below 0 (idle), at 0 or from 1 on gives the rest pose.
TrashGlyphPose TrashGlyphPoseAt(double progress);
// CSS cubic-bezier(0.42, 0, 0.58, 1) of p in [0, 1].
double TrashEase(double p);
// n x n coverage bytes, rows top-down; empty for n <= 0.
std::vector<uint8_t> RasterizeTrashGlyph(double progress, int n);
// Raises the n x n coverage under a stroke of half width `halfWidth`.
void StrokePolyline(std::vector<double>* coverage, int n, const std::vector<TrashPoint>& line,
                    double halfWidth, double opacity);
// Blends the glyph, the box's width wide, into the box in one colour.
void DrawTrashGlyph(HDC dc, const RECT& box, COLORREF colour, double progress);

}  // namespace ixo_client
