// The screenshot editor's canvas under its chrome, kept as pixels: the
// background, the image's shadow, the image and its annotations at the
// current zoom and origin, drawn through Direct2D into a DIB of the window's
// size and copied into every frame with GDI, so that frames in which only the
// selection, the marquee, the crop frame or the toolbar change draw no scene.
// Another image, annotation, zoom, origin, size, canvas, background or
// left-out annotation draws it all again. Owned by the editor window; UI
// thread only. Without Direct2D, Update answers false.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "ixo_screenshot_document.h"

struct ID2D1Bitmap;
struct ID2D1DCRenderTarget;
struct ID2D1RenderTarget;

namespace ixo_client {

class AnnotationRenderer;

// How the canvas shows the document.
struct SceneView {
  int width = 0;  // the window's client size
  int height = 0;
  double zoom = 1;
  PointD origin;  // where the image's top-left lands, in client pixels
  // The image and its annotations show only inside it; the shadow reaches
  // 4 pixels past it. Client pixels.
  RECT canvas{};
  COLORREF background = 0;
  uint64_t excludedId = 0;  // the annotation being edited in place, not drawn
};

class ScreenshotSceneCache {
 public:
  ScreenshotSceneCache() = default;
  ScreenshotSceneCache(const ScreenshotSceneCache&) = delete;
  ScreenshotSceneCache& operator=(const ScreenshotSceneCache&) = delete;
  ~ScreenshotSceneCache();

  // Brings the pixels up to `document` seen through `view`; false when they
  // could not be drawn (then the next Update draws them all).
  bool Update(const AnnotationRenderer* renderer, const ScreenshotDocument& document,
              const SceneView& view);
  // A memory DC holding the pixels, or null before a successful Update.
  HDC dc() const { return dc_; }
  // The window-sized pixels, top row first, BGRX; null before an Update.
  const uint8_t* pixels() const { return static_cast<const uint8_t*>(bits_); }
  // `rect` of the pixels as a bitmap of `target`, or null; the caller
  // releases it.
  ID2D1Bitmap* CopyForTarget(ID2D1RenderTarget* target, const RECT& rect) const;
  // What the last Update drew, in client pixels; empty when it drew nothing.
  const RECT& last_drawn() const { return lastDrawn_; }
  // The last Update failed because the device was lost; the next starts over.
  bool lost_device() const { return lostDevice_; }
  // Lets go of the pixels and every Direct2D object (a lost device).
  void Release();

 private:
  bool Draw(const AnnotationRenderer* renderer, const ScreenshotDocument& document,
            const SceneView& view);

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  void* bits_ = nullptr;
  ID2D1DCRenderTarget* target_ = nullptr;
  ID2D1Bitmap* imageBitmap_ = nullptr;
  // What the pixels show; `valid_` false when they show nothing known.
  bool valid_ = false;
  SceneView view_;
  std::shared_ptr<const BgraImage> image_;
  std::vector<ScreenshotAnnotation> drawn_;
  RECT lastDrawn_{};
  bool lostDevice_ = false;
};

}  // namespace ixo_client
