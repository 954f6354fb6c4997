// What the editor draws its scene with until the annotation renderer is
// here: the image alone, and the image alone flattened for an export.
#pragma once

#include "ixo_screenshot_document.h"

struct ID2D1Bitmap;
struct ID2D1Factory;
struct ID2D1RenderTarget;
struct IDWriteFactory;

namespace ixo_client {

// Waits for the annotation renderer.
class AnnotationRenderer {
 public:
  AnnotationRenderer();
  ~AnnotationRenderer();
  AnnotationRenderer(const AnnotationRenderer&) = delete;
  AnnotationRenderer& operator=(const AnnotationRenderer&) = delete;

  ID2D1Factory* d2dFactory = nullptr;
  IDWriteFactory* dwriteFactory = nullptr;
};

ID2D1Bitmap* CreateImageBitmap(ID2D1RenderTarget* target, const BgraImage& image);
double TextBoxHeight(const AnnotationRenderer* renderer, const ScreenshotAnnotation& annotation);
void DrawScene(const AnnotationRenderer* renderer, ID2D1RenderTarget* target, ID2D1Bitmap* image,
               const ScreenshotDocument& document, uint64_t excludedId);
bool RenderFlattened(const AnnotationRenderer* renderer, const ScreenshotDocument& document,
                     BgraImage* out);

}  // namespace ixo_client
