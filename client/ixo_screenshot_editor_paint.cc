// The editor's frame: canvas, the image's shadow, the scene, the selection,
// the marquee and the crop overlay, drawn with Direct2D into the toolkit's
// back buffer; the toolbar band last.
#include "ixo_screenshot_editor.h"

#include <d2d1.h>

#include <algorithm>
#include <cmath>

#include "ixo_screenshot_annotation_renderer.h"
#include "ixo_shapes.h"

namespace ixo_client {
namespace {

// Composes the editor's window from a cached picture of the scene plus the marks and toolbar that
// change more often. Paint copies the cached scene to the device context, works out which pixels
// the marks and toolbar touch, and redraws only those areas through a render target bound to each
// in turn. Both the cache and the marks use the same origin and zoom, so they line up. The render
// target is created on demand and dropped when EndDraw returns the code below, after which the
// next frame builds it again.
constexpr HRESULT kRecreateTarget = static_cast<HRESULT>(0x8899000CL);

D2D1_COLOR_F Colour(COLORREF c, float alpha = 1.0f) {
  return D2D1::ColorF(GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f, alpha);
}

D2D1_RECT_F NormalRect(float x0, float y0, float x1, float y1) {
  return D2D1::RectF(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
}

}  // namespace

// Collects what the scene cache needs to draw the current view. The annotation being edited is
// left out through excludedId, so its text does not appear twice while the text box shows it.
SceneView IxoScreenshotEditor::CurrentSceneView() const {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  SceneView view;
  view.width = client.right - client.left;
  view.height = client.bottom - client.top;
  view.zoom = zoom;
  view.origin = origin;
  // A zoomed image reaches into the margins and under the floating bars.
  view.canvas = client;
  view.background = palette().dark ? RGB(28, 28, 30) : RGB(228, 228, 231);
  view.excludedId = editingId;
  return view;
}

// Ignores the update rectangle and composes the whole client area each time. The order is fixed:
// scene first, then marks, then toolbar.
void IxoScreenshotEditor::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  ID2D1Factory* factory = renderer ? renderer->d2dFactory : nullptr;
  if (!renderTarget && factory) {
    // At 96 DPI one Direct2D unit is one pixel, so client coordinates can be used for drawing
    // without conversion.
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT,
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), 96.0f, 96.0f);
    if (FAILED(factory->CreateDCRenderTarget(&properties, &renderTarget))) renderTarget = nullptr;
  }
  const DocumentState& state = document->Current();
  const SceneView view = CurrentSceneView();
  if (!renderTarget || !sceneCache.Update(renderer.get(), *document, view)) {
    // Without Direct2D the editor shows only its background.
    FillSolidRect(dc, &client, palette().frameBackground);
    // A lost device may work again on the next try, so another frame is requested; other failures
    // wait for the next ordinary repaint.
    if (sceneCache.lost_device()) Invalidate();
    return;
  }
  // After a zoom, the annotations scaled for now are drawn again over the
  // next frames.
  if (!sceneCache.settled()) Invalidate();
  // The scene comes from its kept pixels; Direct2D draws only the marks and
  // the toolbar, each over a copy of the pixels under it, since a DC render
  // target does not keep what its rectangle held before.
  BitBlt(dc, 0, 0, view.width, view.height, sceneCache.dc(), 0, 0, SRCCOPY);

  const float left = static_cast<float>(origin.x);
  const float top = static_cast<float>(origin.y);
  const float right = static_cast<float>(origin.x + zoom * state.image->width);
  const float bottom = static_cast<float>(origin.y + zoom * state.image->height);
  const float r = static_cast<float>(Scale(8) / 2);
  auto toClient = [&](PointD p) {
    return D2D1::Point2F(static_cast<float>(origin.x + zoom * p.x),
                         static_cast<float>(origin.y + zoom * p.y));
  };

  // Where the marks reach: selection outlines and handles, the marquee, the
  // crop's shade over the whole image.
  D2D1_RECT_F marks{};
  // Needed because an empty rectangle at (0, 0) would otherwise be joined in and stretch the area
  // to the window's corner.
  bool anyMarks = false;
  // Grows each box to cover line widths and handles that stick out of it, then joins it to the
  // area so far. A box from 10 to 50 grown by 6 and one from 100 to 120 grown by 2 give 4 to 122.
  auto reach = [&](const D2D1_RECT_F& box, float grow) {
    const D2D1_RECT_F g = D2D1::RectF(box.left - grow, box.top - grow, box.right + grow,
                                      box.bottom + grow);
    if (!anyMarks) {
      marks = g;
      anyMarks = true;
      return;
    }
    marks = D2D1::RectF(std::min(marks.left, g.left), std::min(marks.top, g.top),
                        std::max(marks.right, g.right), std::max(marks.bottom, g.bottom));
  };
  // A selected annotation's outline: its visual bounds on screen, grown by 2.
  auto outline = [&](const ScreenshotAnnotation& a) {
    const RectD v = AnnotationVisualBounds(a);
    const D2D1_POINT_2F p0 = toClient({v.left, v.top});
    const D2D1_POINT_2F p1 = toClient({v.right, v.bottom});
    // Sorted after conversion, since the outline below assumes left and top are the smaller
    // values.
    const D2D1_RECT_F box = NormalRect(p0.x, p0.y, p1.x, p1.y);
    return D2D1::RectF(box.left - 2, box.top - 2, box.right + 2, box.bottom + 2);
  };
  for (uint64_t id : selection) {
    const ScreenshotAnnotation* a = document->Find(id);
    // Handles are circles of radius r around points on the bounds, so the area is widened by r and
    // a little for their border.
    if (a && id != editingId) reach(outline(*a), r + 2);
  }
  if (gesture == kGestureMarquee) {
    const D2D1_POINT_2F p0 = toClient({marquee.left, marquee.top});
    const D2D1_POINT_2F p1 = toClient({marquee.right, marquee.bottom});
    reach(NormalRect(p0.x, p0.y, p1.x, p1.y), 2);
  }
  if (tool == kEditorToolCrop && crop) {
    const D2D1_POINT_2F c0 = toClient({crop->left, crop->top});
    const D2D1_POINT_2F c1 = toClient({crop->right, crop->bottom});
    // The shade covers the whole image, so the area must include it. The crop is added separately
    // because its corner handles can reach beyond the image edge.
    reach(NormalRect(left, top, right, bottom), 2);
    reach(NormalRect(c0.x, c0.y, c1.x, c1.y), r + 2);
  }
  // Rounds outwards so that partly covered pixels are included: 10.3 to 20.2 becomes 10 to 21. The
  // box is first cut to the window, and one wholly outside collapses to an empty rectangle, which
  // the pass below skips.
  auto pixels = [&](const D2D1_RECT_F& box) {
    RECT out{static_cast<LONG>(std::floor(std::max(box.left, 0.0f))),
             static_cast<LONG>(std::floor(std::max(box.top, 0.0f))),
             static_cast<LONG>(std::ceil(std::min(box.right, static_cast<float>(client.right)))),
             static_cast<LONG>(std::ceil(std::min(box.bottom, static_cast<float>(client.bottom))))};
    if (out.right < out.left) out.right = out.left;
    if (out.bottom < out.top) out.bottom = out.top;
    return out;
  };
  // The toolbar, the property bar above it and the zoom control lie in this
  // band, whichever of them shows.
  const RECT band{client.left, std::max(client.top, client.bottom - Scale(150)), client.right,
                  client.bottom};
  RECT marksRect = anyMarks ? pixels(marks) : RECT{};
  RECT chromeRect = band;
  RECT joined{};
  // Each pass begins by laying the scene over its area, so a toolbar pass would wipe out marks
  // already drawn in the overlap. When the two areas meet they are therefore joined and drawn in
  // one pass, and the marks' own rectangle is emptied as the sign for that.
  if (!IsRectEmpty(&marksRect) && IntersectRect(&joined, &marksRect, &band)) {
    UnionRect(&chromeRect, &marksRect, &band);
    marksRect = RECT{};
  }

  bool lost = false;
  // Draws one area: the scene beneath it, then whatever the callback adds in client coordinates.
  // Once a pass has found the target lost, later passes are skipped.
  auto pass = [&](const RECT& area, auto&& draw) {
    if (IsRectEmpty(&area) || lost) return;
    ID2D1DCRenderTarget* target = renderTarget;
    if (FAILED(target->BindDC(dc, &area))) return;
    target->BeginDraw();
    target->SetTransform(D2D1::Matrix3x2F::Identity());
    // The copy covers exactly this area and is drawn from its own corner, hence the identity
    // transform. It belongs to this pass, which releases it.
    if (ID2D1Bitmap* under = sceneCache.CopyForTarget(target, area)) {
      target->DrawBitmap(under,
                         D2D1::RectF(0, 0, static_cast<float>(area.right - area.left),
                                     static_cast<float>(area.bottom - area.top)),
                         1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
      under->Release();
    }
    // A bound target has its origin at the area's top left. For an area starting at (200, 650),
    // client point (210, 660) has to land on (10, 10), which this shift does for everything the
    // callback draws.
    target->SetTransform(D2D1::Matrix3x2F::Translation(static_cast<float>(-area.left),
                                                       static_cast<float>(-area.top)));
    ID2D1SolidColorBrush* brush = nullptr;
    if (FAILED(target->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0, 1), &brush))) brush = nullptr;
    if (brush) draw(brush);
    target->SetTransform(D2D1::Matrix3x2F::Identity());
    // EndDraw must be reached even when no brush could be made, as it closes BeginDraw; it is also
    // where drawing errors are reported.
    const HRESULT ended = target->EndDraw();
    if (brush) brush->Release();
    if (ended == kRecreateTarget) lost = true;
  };

  // Can run in either pass, because it draws in client coordinates and the target clips it to the
  // area. It changes the shared brush's colour before each kind of mark.
  auto drawMarks = [&](ID2D1SolidColorBrush* brush) {
    ID2D1DCRenderTarget* target = renderTarget;
    const D2D1_COLOR_F accent = Colour(palette().accent);
    for (uint64_t id : selection) {
      const ScreenshotAnnotation* a = document->Find(id);
      if (!a || id == editingId) continue;
      brush->SetColor(accent);
      target->DrawRectangle(outline(*a), brush, 1.0f);
    }
    // Handles appear for a single selection only, the same condition under which OnLButtonDown
    // lets them be grabbed.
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
      // The four shade rectangles meet without overlapping: top and bottom span the image's width,
      // and the side ones only the height of the crop. An overlap would show as a darker patch,
      // since the black is half transparent.
      target->FillRectangle(D2D1::RectF(i.left, i.top, i.right, c.top), brush);
      target->FillRectangle(D2D1::RectF(i.left, c.bottom, i.right, i.bottom), brush);
      target->FillRectangle(D2D1::RectF(i.left, c.top, c.left, c.bottom), brush);
      target->FillRectangle(D2D1::RectF(c.right, c.top, i.right, c.bottom), brush);
      brush->SetColor(D2D1::ColorF(1, 1, 1, 0.55f));
      const float w = c.right - c.left;
      const float h = c.bottom - c.top;
      // Two lines each way divide the crop into thirds: with left at 100 and a width of 300 they
      // stand at 200 and 300.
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
      // The same eight positions that OnLButtonDown tests for the crop, so what is drawn is what
      // can be grabbed.
      const D2D1_POINT_2F handles[8] = {{c.left, c.top},     {mx, c.top},  {c.right, c.top},
                                        {c.right, my},       {c.right, c.bottom},
                                        {mx, c.bottom},      {c.left, c.bottom},
                                        {c.left, my}};
      for (const D2D1_POINT_2F& p : handles)
        target->FillRectangle(D2D1::RectF(p.x - r, p.y - r, p.x + r, p.y + r), brush);
    }
  };

  pass(marksRect, drawMarks);
  pass(chromeRect, [&](ID2D1SolidColorBrush* brush) {
    // An empty rectangle means the marks were joined to this area, or that there are none in view.
    // They go beneath the toolbar.
    if (IsRectEmpty(&marksRect)) drawMarks(brush);
    // The toolbar's hit rectangles are made anew; the hovered one keeps its look.
    const int hover = hover_index();
    // The hover index is read before this call and restored after it, since the areas are listed
    // afresh on each frame while the toolbar is painted.
    ClearHitRects();
    RestoreHoverIndex(hover);
    PaintEditorToolbar(brush);
  });
  // Handled after both passes, because they still use the render target. Releasing the drawing
  // objects and asking for a new frame makes the next Paint create them again.
  if (lost) {
    ReleaseDrawing();
    Invalidate();
  }
}

}  // namespace ixo_client
