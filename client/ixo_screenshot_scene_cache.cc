#include "ixo_screenshot_scene_cache.h"

#include <d2d1.h>

#include <algorithm>
#include <cmath>

#include "ixo_screenshot_annotation_renderer.h"
#include "ixo_shapes.h"

namespace ixo_client {
namespace {

constexpr HRESULT kRecreateTarget = static_cast<HRESULT>(0x8899000CL);

bool Same(PointD a, PointD b) { return a.x == b.x && a.y == b.y; }

bool SameDrawing(const ScreenshotAnnotation& a, const ScreenshotAnnotation& b) {
  if (a.kind != b.kind || !Same(a.corner1, b.corner1) || !Same(a.corner2, b.corner2) ||
      !Same(a.start, b.start) || !Same(a.end, b.end) || a.color != b.color ||
      a.stroke != b.stroke || a.fill != b.fill || a.fontSize != b.fontSize || a.text != b.text ||
      a.points.size() != b.points.size())
    return false;
  for (size_t i = 0; i < a.points.size(); ++i)
    if (!Same(a.points[i], b.points[i])) return false;
  return true;
}

bool SameView(const SceneView& a, const SceneView& b) {
  return a.width == b.width && a.height == b.height && a.zoom == b.zoom &&
         Same(a.origin, b.origin) && EqualRect(&a.canvas, &b.canvas) &&
         a.background == b.background && a.excludedId == b.excludedId;
}

bool SameAnnotations(const std::vector<ScreenshotAnnotation>& a,
                     const std::vector<ScreenshotAnnotation>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].id != b[i].id || !SameDrawing(a[i], b[i])) return false;
  return true;
}

}  // namespace

ScreenshotSceneCache::~ScreenshotSceneCache() { Release(); }

void ScreenshotSceneCache::Release() {
  if (imageBitmap_) imageBitmap_->Release();
  imageBitmap_ = nullptr;
  if (target_) target_->Release();
  target_ = nullptr;
  if (dc_) {
    SelectObject(dc_, oldBitmap_);
    DeleteDC(dc_);
  }
  dc_ = nullptr;
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  bits_ = nullptr;
  valid_ = false;
  image_.reset();
  drawn_.clear();
}

bool ScreenshotSceneCache::Update(const AnnotationRenderer* renderer,
                                  const ScreenshotDocument& document, const SceneView& view) {
  const DocumentState& state = document.Current();
  lastDrawn_ = RECT{};
  lostDevice_ = false;
  if (!renderer || !renderer->d2dFactory || !state.image || view.width <= 0 || view.height <= 0)
    return false;
  if (dc_ && (view.width != view_.width || view.height != view_.height)) Release();
  if (!dc_) {
    uint32_t* pixels = nullptr;
    bitmap_ = CreateTopDownDib(view.width, view.height, &pixels);
    bits_ = pixels;
    dc_ = bitmap_ ? CreateCompatibleDC(nullptr) : nullptr;
    if (!dc_) {
      Release();
      return false;
    }
    oldBitmap_ = SelectObject(dc_, bitmap_);
  }
  if (!target_) {
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT,
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), 96.0f, 96.0f);
    if (FAILED(renderer->d2dFactory->CreateDCRenderTarget(&properties, &target_))) {
      target_ = nullptr;
      return false;
    }
    valid_ = false;
  }
  if (image_ != state.image) {
    if (imageBitmap_) imageBitmap_->Release();
    imageBitmap_ = CreateImageBitmap(target_, *state.image);
  }

  if (valid_ && image_ == state.image && SameView(view, view_) &&
      SameAnnotations(drawn_, state.annotations))
    return true;
  // Any change draws it all: Wine's Direct2D draws a part bound on its own a
  // little differently (strokes near the part's edges, the image's
  // sampling) from the same part of a whole frame.
  const RECT client{0, 0, view.width, view.height};
  valid_ = false;
  if (!Draw(renderer, document, view)) return false;
  valid_ = true;
  view_ = view;
  image_ = state.image;
  drawn_ = state.annotations;
  lastDrawn_ = client;
  return true;
}

bool ScreenshotSceneCache::Draw(const AnnotationRenderer* renderer,
                                const ScreenshotDocument& document, const SceneView& view) {
  const DocumentState& state = document.Current();
  const RECT area{0, 0, view.width, view.height};
  if (FAILED(target_->BindDC(dc_, &area))) return false;
  const D2D1_COLOR_F background =
      D2D1::ColorF(GetRValue(view.background) / 255.0f, GetGValue(view.background) / 255.0f,
                   GetBValue(view.background) / 255.0f, 1.0f);
  target_->BeginDraw();
  target_->SetTransform(D2D1::Matrix3x2F::Identity());
  target_->Clear(background);
  const float left = static_cast<float>(view.origin.x);
  const float top = static_cast<float>(view.origin.y);
  const float right = static_cast<float>(view.origin.x + view.zoom * state.image->width);
  const float bottom = static_cast<float>(view.origin.y + view.zoom * state.image->height);
  // A zoomed image ends at the canvas's edges, off the toolbar band below
  // it and the margins round it.
  const D2D1_RECT_F canvas = D2D1::RectF(static_cast<float>(view.canvas.left),
                                         static_cast<float>(view.canvas.top),
                                         static_cast<float>(view.canvas.right),
                                         static_cast<float>(view.canvas.bottom));
  target_->PushAxisAlignedClip(D2D1::RectF(canvas.left - 4, canvas.top - 4, canvas.right + 4,
                                           canvas.bottom + 4),
                               D2D1_ANTIALIAS_MODE_ALIASED);
  ID2D1SolidColorBrush* brush = nullptr;
  if (SUCCEEDED(target_->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0, 0.05f), &brush))) {
    // Three overlapping rectangles make a soft shadow below the image.
    static const float kGrow[3][4] = {{1, 0, 1, 2}, {2, 1, 2, 3}, {3, 2, 3, 4}};
    for (const auto& g : kGrow)
      target_->FillRectangle(D2D1::RectF(left - g[0], top - g[1], right + g[2], bottom + g[3]),
                             brush);
    brush->Release();
  }
  target_->PushAxisAlignedClip(canvas, D2D1_ANTIALIAS_MODE_ALIASED);
  const float zoom = static_cast<float>(view.zoom);
  target_->SetTransform(D2D1::Matrix3x2F::Scale(zoom, zoom) *
                        D2D1::Matrix3x2F::Translation(left, top));
  DrawScene(renderer, target_, imageBitmap_, document, view.excludedId);
  target_->SetTransform(D2D1::Matrix3x2F::Identity());
  target_->PopAxisAlignedClip();
  target_->PopAxisAlignedClip();
  target_->SetTransform(D2D1::Matrix3x2F::Identity());
  const HRESULT ended = target_->EndDraw();
  if (FAILED(ended)) {
    // A lost device takes every object made on it; the next Update starts over.
    if (ended == kRecreateTarget) {
      Release();
      lostDevice_ = true;
    }
    return false;
  }
  GdiFlush();
  return true;
}

ID2D1Bitmap* ScreenshotSceneCache::CopyForTarget(ID2D1RenderTarget* target,
                                                 const RECT& rect) const {
  if (!target || !bits_ || rect.left < 0 || rect.top < 0 || rect.right > view_.width ||
      rect.bottom > view_.height || rect.right <= rect.left || rect.bottom <= rect.top)
    return nullptr;
  const UINT32 stride = static_cast<UINT32>(view_.width) * 4;
  const uint8_t* first = pixels() + static_cast<size_t>(rect.top) * stride +
                         static_cast<size_t>(rect.left) * 4;
  const D2D1_BITMAP_PROPERTIES props = D2D1::BitmapProperties(
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), 96.0f, 96.0f);
  ID2D1Bitmap* bitmap = nullptr;
  if (FAILED(target->CreateBitmap(
          D2D1::SizeU(static_cast<UINT32>(rect.right - rect.left),
                      static_cast<UINT32>(rect.bottom - rect.top)),
          first, stride, props, &bitmap)))
    return nullptr;
  return bitmap;
}

}  // namespace ixo_client
