// Drawing of a screenshot and its annotations with Direct2D and DirectWrite:
// into the editor's canvas on any render target, and flattened into an opaque
// image for export. The editor window owns one renderer; UI thread only (the
// Direct2D factory is single-threaded). A renderer whose factories failed
// draws nothing; a failed brush, geometry or layout skips that one drawing.
#pragma once

#include "ixo_windows.h"

#include <d2d1.h>
#include <dwrite.h>

#include <cstdint>
#include <vector>

#include "ixo_screenshot_document.h"

namespace ixo_client {

class AnnotationRenderer {
 public:
  AnnotationRenderer();
  AnnotationRenderer(const AnnotationRenderer&) = delete;
  AnnotationRenderer& operator=(const AnnotationRenderer&) = delete;
  ~AnnotationRenderer();

  // Both factories exist.
  bool usable() const { return d2dFactory && dwriteFactory; }
  // Releases the stroke style, then the DirectWrite and Direct2D factories.
  void Release();

  // Round caps and joins; every stroked line, outline and arrow head. Null
  // without the Direct2D factory.
  ID2D1StrokeStyle* strokeStyle = nullptr;
  IDWriteFactory* dwriteFactory = nullptr;
  ID2D1Factory* d2dFactory = nullptr;
};

// A block of a pixelated area: its rectangle (x0, y0)-(x1, y1) in image
// pixels and its opaque average colour.
struct MosaicCell {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  uint8_t blue = 0, green = 0, red = 0, alpha = 255;
};

// A premultiplied 96-dpi bitmap of `image` for `target`, or null (empty image,
// or larger than the target takes). The caller releases it.
ID2D1Bitmap* CreateImageBitmap(ID2D1RenderTarget* target, const BgraImage& image);
// The wrapped layout of a text annotation ("Segoe UI", its font size, wrapped
// at the box width; a space when empty), or null. The caller releases it.
IDWriteTextLayout* CreateTextLayout(const AnnotationRenderer* renderer,
                                    const ScreenshotAnnotation& annotation);
// The laid-out height of a text annotation, at least its font size; 1.4 times
// the font size when no layout can be made.
double TextBoxHeight(const AnnotationRenderer* renderer, const ScreenshotAnnotation& annotation);
// Draws one annotation in image pixels through the target's transform; a
// blur samples `image`, never other annotations.
void DrawAnnotation(const AnnotationRenderer* renderer, ID2D1RenderTarget* target,
                    const BgraImage& image, const ScreenshotAnnotation& annotation);
// White under the image, the image (when `imageBitmap` is given), then every
// annotation but `excludedId` bottom first, clipped to the image.
void DrawScene(const AnnotationRenderer* renderer, ID2D1RenderTarget* target,
               ID2D1Bitmap* imageBitmap, const ScreenshotDocument& document, uint64_t excludedId);
// The scene at the image's size as opaque pixels; false when anything needed
// could not be made or drawing failed. The calling thread has COM initialised.
bool RenderFlattened(const AnnotationRenderer* renderer, const ScreenshotDocument& document,
                     BgraImage* out);
// min(32 * max(stroke / 2.5, 1), 0.3 * length).
double ArrowHeadLength(const ScreenshotAnnotation& arrow, double length);
// The control and end points of a chain of quadratic segments through the
// recorded points: P0, then Pi and the midpoint to Pi+1, ..., then the last.
void SmoothStrokePoints(const std::vector<PointD>& points, std::vector<PointD>* out);
// The cells of `blockSize` pixels that pixelate the rectangle from `corner1`
// to `corner2`, anchored at its top-left; only cells over the image.
void MosaicCells(const BgraImage& image, PointD corner1, PointD corner2, double blockSize,
                 std::vector<MosaicCell>* out);

}  // namespace ixo_client
