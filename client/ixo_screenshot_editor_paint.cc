// The editor's frame: canvas, the image's shadow, the scene, the selection,
// the marquee and the crop overlay, drawn with Direct2D into the toolkit's
// back buffer; the toolbar band last.
#include "ixo_screenshot_editor.h"

#include <d2d1.h>

#include <algorithm>

#include "ixo_screenshot_annotation_renderer.h"
#include "ixo_shapes.h"

namespace ixo_client {
namespace {

constexpr HRESULT kRecreateTarget = static_cast<HRESULT>(0x8899000CL);

D2D1_COLOR_F Colour(COLORREF c, float alpha = 1.0f) {
  return D2D1::ColorF(GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f, alpha);
}

D2D1_RECT_F NormalRect(float x0, float y0, float x1, float y1) {
  return D2D1::RectF(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
}

}  // namespace

void IxoScreenshotEditor::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  ID2D1Factory* factory = renderer ? renderer->d2dFactory : nullptr;
  if (!renderTarget && factory) {
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT,
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), 96.0f, 96.0f);
    if (SUCCEEDED(factory->CreateDCRenderTarget(&properties, &renderTarget))) {
      if (imageBitmap) imageBitmap->Release();
      imageBitmap = nullptr;
      bitmapSource.reset();
    } else {
      renderTarget = nullptr;
    }
  }
  if (!renderTarget || FAILED(renderTarget->BindDC(dc, &client))) {
    // Without Direct2D the editor shows only its background.
    FillSolidRect(dc, &client, palette().frameBackground);
    return;
  }
  ID2D1DCRenderTarget* target = renderTarget;
  target->BeginDraw();
  target->SetTransform(D2D1::Matrix3x2F::Identity());
  target->Clear(palette().dark ? Colour(RGB(28, 28, 30)) : Colour(RGB(228, 228, 231)));

  const DocumentState& state = document->Current();
  if (bitmapSource != state.image) {
    if (imageBitmap) imageBitmap->Release();
    imageBitmap = CreateImageBitmap(target, *state.image);
    bitmapSource = state.image;
  }
  ID2D1SolidColorBrush* brush = nullptr;
  if (FAILED(target->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0, 1), &brush))) brush = nullptr;

  const float left = static_cast<float>(origin.x);
  const float top = static_cast<float>(origin.y);
  const float right = static_cast<float>(origin.x + zoom * state.image->width);
  const float bottom = static_cast<float>(origin.y + zoom * state.image->height);
  if (brush) {
    // Three overlapping rectangles make a soft shadow below the image.
    static const float kGrow[3][4] = {{1, 0, 1, 2}, {2, 1, 2, 3}, {3, 2, 3, 4}};
    brush->SetColor(D2D1::ColorF(0, 0, 0, 0.05f));
    for (const auto& g : kGrow)
      target->FillRectangle(D2D1::RectF(left - g[0], top - g[1], right + g[2], bottom + g[3]),
                            brush);
  }

  target->SetTransform(D2D1::Matrix3x2F::Scale(static_cast<float>(zoom), static_cast<float>(zoom)) *
                       D2D1::Matrix3x2F::Translation(left, top));
  DrawScene(renderer.get(), target, imageBitmap, *document, editingId);
  target->SetTransform(D2D1::Matrix3x2F::Identity());

  if (brush) {
    const D2D1_COLOR_F accent = Colour(palette().accent);
    auto toClient = [&](PointD p) {
      return D2D1::Point2F(static_cast<float>(origin.x + zoom * p.x),
                           static_cast<float>(origin.y + zoom * p.y));
    };
    const float r = static_cast<float>(Scale(8) / 2);
    for (uint64_t id : selection) {
      const ScreenshotAnnotation* a = document->Find(id);
      if (!a || id == editingId) continue;
      const RectD v = AnnotationVisualBounds(*a);
      const D2D1_POINT_2F p0 = toClient({v.left, v.top});
      const D2D1_POINT_2F p1 = toClient({v.right, v.bottom});
      D2D1_RECT_F box = NormalRect(p0.x, p0.y, p1.x, p1.y);
      box = D2D1::RectF(box.left - 2, box.top - 2, box.right + 2, box.bottom + 2);
      brush->SetColor(accent);
      target->DrawRectangle(box, brush, 1.0f);
    }
    if (selection.size() == 1) {
      const ScreenshotAnnotation* a = document->Find(selection[0]);
      if (a && a->id != editingId) {
        for (POINT h : HandlePoints(*a)) {
          const D2D1_ELLIPSE dot = D2D1::Ellipse(
              D2D1::Point2F(static_cast<float>(h.x), static_cast<float>(h.y)), r, r);
          brush->SetColor(D2D1::ColorF(1, 1, 1, 1));
          target->FillEllipse(dot, brush);
          brush->SetColor(accent);
          target->DrawEllipse(dot, brush, 1.5f);
        }
      }
    }
    if (gesture == kGestureMarquee) {
      const D2D1_POINT_2F p0 = toClient({marquee.left, marquee.top});
      const D2D1_POINT_2F p1 = toClient({marquee.right, marquee.bottom});
      const D2D1_RECT_F box = NormalRect(p0.x, p0.y, p1.x, p1.y);
      brush->SetColor(Colour(palette().accent, 0.12f));
      target->FillRectangle(box, brush);
      brush->SetColor(accent);
      target->DrawRectangle(box, brush, 1.0f);
    }
    if (tool == kEditorToolCrop && crop) {
      const D2D1_POINT_2F c0 = toClient({crop->left, crop->top});
      const D2D1_POINT_2F c1 = toClient({crop->right, crop->bottom});
      const D2D1_RECT_F c = NormalRect(c0.x, c0.y, c1.x, c1.y);
      const D2D1_RECT_F i = NormalRect(left, top, right, bottom);
      brush->SetColor(D2D1::ColorF(0, 0, 0, 0.5f));
      target->FillRectangle(D2D1::RectF(i.left, i.top, i.right, c.top), brush);
      target->FillRectangle(D2D1::RectF(i.left, c.bottom, i.right, i.bottom), brush);
      target->FillRectangle(D2D1::RectF(i.left, c.top, c.left, c.bottom), brush);
      target->FillRectangle(D2D1::RectF(c.right, c.top, i.right, c.bottom), brush);
      brush->SetColor(D2D1::ColorF(1, 1, 1, 0.55f));
      const float w = c.right - c.left;
      const float h = c.bottom - c.top;
      for (int k = 1; k <= 2; ++k) {
        target->DrawLine(D2D1::Point2F(c.left + k * w / 3, c.top),
                         D2D1::Point2F(c.left + k * w / 3, c.bottom), brush, 1.0f);
        target->DrawLine(D2D1::Point2F(c.left, c.top + k * h / 3),
                         D2D1::Point2F(c.right, c.top + k * h / 3), brush, 1.0f);
      }
      brush->SetColor(D2D1::ColorF(1, 1, 1, 1));
      target->DrawRectangle(c, brush, 1.5f);
      const float mx = (c.left + c.right) / 2;
      const float my = (c.top + c.bottom) / 2;
      const D2D1_POINT_2F handles[8] = {{c.left, c.top},     {mx, c.top},  {c.right, c.top},
                                        {c.right, my},       {c.right, c.bottom},
                                        {mx, c.bottom},      {c.left, c.bottom},
                                        {c.left, my}};
      for (const D2D1_POINT_2F& p : handles)
        target->FillRectangle(D2D1::RectF(p.x - r, p.y - r, p.x + r, p.y + r), brush);
    }
    // The toolbar's hit rectangles are made anew; the hovered one keeps its look.
    const int hover = hover_index();
    ClearHitRects();
    RestoreHoverIndex(hover);
    PaintEditorToolbar(brush);
  }

  const HRESULT ended = target->EndDraw();
  if (brush) brush->Release();
  if (ended == kRecreateTarget) {
    ReleaseDrawing();
    Invalidate();
  }
}

}  // namespace ixo_client
